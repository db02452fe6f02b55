// The diving turn fighter of stage 2 and its generator.
#include <gtest/gtest.h>

#include <algorithm>
#include "game/enemies/kinds/dive_fighter.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

// Flies the stage 2 fighter through its dive, its turn and its escape, and checks its generator
// and its kills. The spawn parameter picks the row of the flight table, and fighter() runs the
// first frame so that the dive is under way when a test begins. The flight tests wait on the state
// function and compare values around each frame, which pins down the frame on which a stage hands
// over to the next.
class DiveFighter : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        model_file(kDiveRows[kDiveStage2].model_file, 1, kDiveRows[kDiveStage2].clut);
        stage(kStage2);
    }
    static u32 fighter_type() { return kind_type_id(kDiveRows[kDiveStage2]); }
    static u32 generator_type() { return kind_generator_id(kDiveRows[kDiveStage2]); }
    DiveFighterRecord* fighter(u32 row) {
        auto* f = spawn<DiveFighterRecord>(fighter_type(), {0, 0, -40000}, row);
        frame();
        return f;
    }
};

TEST_F(DiveFighter, DivesAtAFixedPitchAndClimbRateForItsRowsFrames) {
    // Each row is flown in turn, since only the length of the dive may differ between them, not
    // its pitch or its rate.
    for (u32 row = 0; row < u32(kDiveFlights); ++row) {
        stage(kStage2);
        auto* f = fighter(row);
        u32 n = 0;
        ASSERT_TRUE(frames_until("the turn", 2000, [&] { return f->header.state != dive_fighter_descend; }, [&] {
            EXPECT_EQ(f->header.velocity[2], -720) << row;
            EXPECT_EQ(f->header.angles[1], 8192) << row;
            const i32 z = f->header.position[2];
            frame();
            // The frame that switches to the turn is left out, because the steady step of 720 is
            // promised only while the dive goes on.
            if (f->header.state == dive_fighter_descend) {
                EXPECT_EQ(f->header.position[2], z - 720) << row;
            }
            ++n;
        })) << row;
        // The dive's frames, then the frame that starts the turn.
        EXPECT_EQ(n, g_dive_flights[row].dive_frames + 1u) << row;
        EXPECT_TRUE(f->header.state == dive_fighter_turn) << row;
    }
}

// The turn closes on a heading and a pitch that need not arrive together. It must go on while
// either is still off its target.
TEST_F(DiveFighter, TheTurnEndsOnlyOnBothExactTargets) {
    auto* f = fighter(1);
    ASSERT_TRUE(frames_until("the turn", 2000, [&] { return f->header.state != dive_fighter_descend; }));
    u32 n = 0;
    ASSERT_TRUE(frames_until("the escape", 2000, [&] { return f->header.state != dive_fighter_turn; }, [&] {
        // Read before the frame because the turn tests the values it begins with: the escape
        // starts one frame after both have arrived, not in the frame that brings them there.
        const bool both = f->heading.current == kDiveTurnHeading && f->pitch.current == 0;
        frame();
        ++n;
        EXPECT_EQ(f->header.state == dive_fighter_escape, both) << n;
    }));
    ASSERT_TRUE(f->header.state == dive_fighter_escape);
    // The pitch has come down to 0, so nothing is left of the vertical speed.
    EXPECT_EQ(f->header.velocity[2], 0);
    // The escape ends once the screen y passes -152; 0x7FFF is not above it.
    screen_at(&f->target, 0, 0x7FFF);
    frame();
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
    // One past the limit of -152, so this is the first value that ends the escape.
    screen_at(&f->target, 0, -153);
    frame();
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
}

// In 0x40C the digit 4 is the count and the low byte, 12, gives a release every 13 frames, one
// more than its value. The fighters then come 0, 13, 26 and 39 frames after the first, well within
// the 80 frames watched.
TEST_F(DiveFighter, CountsAboveFourReleaseNoneAndZeroReleasesOne) {
    struct Case {
        u32 parameter;
        u32 fighters;
        u32 spacing;
    } cases[] = {{0x000, 1, 0}, {0x40C, 4, 13}, {0x50C, 0, 0}};
    for (const Case& c : cases) {
        stage(kStage2);
        auto* g = spawn(generator_type(), {}, c.parameter, 1);
        // The frame number is kept with each record so that the spacing can be checked as well as
        // the count.
        std::vector<std::pair<u32, EnemyRecord*>> seen;
        for (u32 frame_no = 1; frame_no <= 80; ++frame_no) {
            frame();
            for (EnemyRecord* e : enemies(fighter_type()))
                if (std::none_of(seen.begin(), seen.end(), [&](auto& s) { return s.second == e; }))
                    seen.push_back({frame_no, e});
        }
        EXPECT_FALSE(alive(g));
        ASSERT_EQ(seen.size(), c.fighters) << std::hex << c.parameter;
        for (u32 k = 0; k < seen.size(); ++k) {
            // Each fighter gets its place in the release as its parameter, and so its own row of
            // the flight table.
            EXPECT_EQ(seen[k].second->parameter, k);
            EXPECT_EQ(seen[k].first - seen[0].first, k * c.spacing);
        }
    }
}

// Weight 0: neither the appearance nor the kill moves the gauge; no item,
// even with a nibble.
TEST_F(DiveFighter, KillsLeaveTheGaugeAloneAndDropNothing) {
    EXPECT_EQ(g_dive_fighter_rows[kDiveStage2].weight, 0u);
    for (bool lock : {true, false}) {
        stage(kStage2);
        const i32 gauge = g_encroachment_target;
        // Row 2 with an item digit on top, to show that the digit changes neither the score nor
        // what is dropped.
        auto* f = spawn<DiveFighterRecord>(fighter_type(), {0, 0, -40000}, 0x10000002);
        frame();
        EXPECT_EQ(g_encroachment_target, gauge) << lock;
        const u32 score = g_players[0].score;
        // The same 512 points are dealt by a lock in one pass and by a shot in the other, and
        // either is enough to destroy it.
        if (lock) lock_hit(&f->target, 512);
        else shot_hit(&f->shape, 512);
        frame();
        if (!lock) {
            EXPECT_EQ(g_players[0].score - score, 200u);  // plain, whatever the nibble
            EXPECT_EQ(g_encroachment_target, gauge);      // (a lock chain moves it by its own rule)
            EXPECT_EQ(g_enemy_tallies.destroyed_by_shots, 1);
        } else {
            EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
        }
        EXPECT_TRUE(items().empty()) << lock;
        frame(2);
        EXPECT_FALSE(alive(f)) << lock;
        // The debris flies from where it died.
        const std::vector<EffectRecord*> debris = effects(kEffectDebris);
        ASSERT_FALSE(debris.empty()) << lock;
        EXPECT_EQ(debris.back()->position[2], f->header.position[2]) << lock;
        EXPECT_EQ(debris.back()->position[0], f->header.position[0]) << lock;
    }
}

}  // namespace
