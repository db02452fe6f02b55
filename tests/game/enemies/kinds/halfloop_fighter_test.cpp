// The half-loop fighter of stages 2 and 6 and its generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include "game/enemies/kinds/halfloop_fighter.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

// Drives the half-loop fighter through its states frame by frame and checks where it flies, when
// it fires, which trails it carries and how its generator releases it. Each test picks a stage,
// places the player, spawns a fighter or a generator, then steps frames until the wanted state.
// Fighters left to a generator are gathered by the releases helper. Several tests overwrite the
// fighter's position or screen point before each frame, so that one rule is seen apart from the
// flight path.
class HalfLoopFighter : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        // The models of all copies are registered here because some tests move on to another
        // copy's stage later.
        for (const HalfLoopRow& r : kHalfLoopRows) model_file(r.model_file, 1, kHalfLoopLooks[0].clut);
        stage(kStage2);
        player_at(0, -60000);
    }
    static u32 fighter_type(HalfLoopCopy c = kHalfLoopStage2) { return kind_type_id(kHalfLoopRows[c]); }
    static u32 generator_type(HalfLoopCopy c = kHalfLoopStage2) { return kind_generator_id(kHalfLoopRows[c]); }

    // The fighters a generator releases, in order, with their frame.
    std::vector<std::pair<u32, EnemyRecord*>> releases(u32 parameter, u32 frames) {
        auto* g = spawn(generator_type(), {}, parameter, 1);
        std::vector<std::pair<u32, EnemyRecord*>> seen;
        // Frames count from 1, so the number stored with a fighter is how many frames after the
        // spawn it was first seen.
        for (u32 n = 1; n <= frames; ++n) {
            frame();
            for (EnemyRecord* e : enemies(fighter_type()))
                if (std::none_of(seen.begin(), seen.end(), [&](auto& s) { return s.second == e; }))
                    seen.push_back({n, e});
        }
        // The frame count passed in must be long enough for the generator to finish, even when it
        // releases nothing.
        EXPECT_FALSE(alive(g));
        return seen;
    }
};

// 0 shots below rank 64, 1 at 64-127, 2 at 128, 48 frames apart there;
// the first on the first attack frame.
TEST_F(HalfLoopFighter, ShotsByRank) {
    // The ranks sit on both sides of each step: 63 and 64, then 127 and 128.
    struct Case {
        u16 rank;
        u32 shots;
    } cases[] = {{63, 0}, {64, 1}, {127, 1}, {128, 2}};
    for (const Case& c : cases) {
        stage(kStage2);
        player_at(0, -60000);
        g_rank = c.rank;
        auto* f = spawn<HalfLoopFighterRecord>(fighter_type(), {}, 0);
        frame();
        // Frames from the first attack frame (the loop's last) at which
        // shots leave; the fighter kept on the screen.
        std::vector<i32> fired;
        // Stays -1 until the attack begins. A shot before that would be stored as n + 1, never 0,
        // and fail the check on the first shot.
        i32 attack = -1;
        for (i32 n = 0; n < 520; ++n) {
            const size_t before = shots(0).size();
            screen_at(&f->target, 0, 0);
            // Levels out in view, where shots may leave.
            if (f->header.state == halfloop_fighter_loop) {
                // Pinned only during the loop; from the attack on the fighter moves by itself.
                f->header.position[0] = 0;
                f->header.position[1] = 20000;
            }
            frame();
            // Must come before the shot check: a shot leaving on the attack's first frame then
            // counts as offset 0.
            if (attack < 0 && f->header.state == halfloop_fighter_attack) attack = n;
            if (shots(0).size() > before) fired.push_back(n - attack);
        }
        ASSERT_GE(attack, 0) << c.rank;
        EXPECT_EQ(f->header.position[2], 0);
        ASSERT_EQ(fired.size(), c.shots) << c.rank;
        if (c.shots > 0) {
            EXPECT_EQ(fired[0], 0);
        }
        if (c.shots > 1) {
            EXPECT_EQ(fired[1] - fired[0], 48);
        }
    }
}

// Above the player the attack steers toward the player's x, 32 a frame at
// most, never faster sideways than its speed; the peel-off swerves away from
// the view's centre the same way.
TEST_F(HalfLoopFighter, AttackSteersTowardThePlayerPeelAwayFromTheCentre) {
    struct Case {
        u32 parameter;
        ObjectState* state;
        i32 player_x, fighter_x;
        // The expected direction of the sideways speed: toward the player's x for the attack, away
        // from x 0 for the peel-off.
        i32 sign;
    } cases[] = {{0, halfloop_fighter_attack, 100000, 0, 1},
                 {0, halfloop_fighter_attack, -100000, 0, -1},
                 {0x500, halfloop_fighter_peel, 0, 4096, 1},
                 {0x500, halfloop_fighter_peel, 0, -4096, -1}};
    for (const Case& c : cases) {
        stage(kStage2);
        player_at(c.player_x, -60000);
        auto* f = spawn<HalfLoopFighterRecord>(fighter_type(), {}, c.parameter);
        frame();
        ASSERT_TRUE(frames_until("the awaited state", 600, [&] { return f->header.state == c.state; }, [&] {
            screen_at(&f->target, 0, 0);
            frame();
        })) << c.parameter;
        ASSERT_TRUE(f->header.state == c.state) << c.parameter;
        f->header.position[0] = c.fighter_x;
        // Keeps the fighter above the player, who is at y -60000, which the attack's steering
        // needs.
        f->header.position[1] = 20000;
        f->header.velocity[0] = 0;
        screen_at(&f->target, 0, 0);
        frame();
        EXPECT_GT(f->header.velocity[0] * c.sign, 0) << c.parameter;
        // Starting from zero, one frame can add no more than one steering step.
        EXPECT_LE(std::abs(f->header.velocity[0]), 32);
        // Putting the position back each frame stops the fighter from crossing its target, so the
        // speed builds up in one direction until it reaches its limit.
        for (int i = 0; i < 100; ++i) {
            f->header.position[0] = c.fighter_x;
            f->header.position[1] = 20000;
            screen_at(&f->target, 0, 0);
            frame();
        }
        EXPECT_EQ(f->header.velocity[0], c.sign * f->speed) << c.parameter;
    }
}

TEST_F(HalfLoopFighter, StartColumnAndCountPickTheRowsColumns) {
    // Row 2 holds positions 0, 4, 1, 3, 2: columns 1 and 2 are x 49,152
    // and -24,576; the last carries the item.
    auto seen = releases(0x21020201, 40);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].second->parameter, 0x201u);
    EXPECT_EQ(seen[1].second->parameter, 0x20000202u);
    EXPECT_EQ(seen[0].second->position[0], 49152);
    EXPECT_EQ(seen[1].second->position[0], -24576);
    EXPECT_EQ(seen[1].first - seen[0].first, 2u);
    // Bits 24-27 give the start column, 16-23 the row and 8-15 the count. From column 1 a count of
    // 4 just fits the five columns, while 5 runs past the end and releases none. Row 10 and start
    // column 5 release none either.
    struct Case {
        u32 parameter;
        u32 fighters;
    } cases[] = {{0x01000501, 0}, {0x01000401, 4}, {0x000A0100, 0}, {0x05000100, 0}};
    for (const Case& c : cases) {
        stage(kStage2);
        EXPECT_EQ(releases(c.parameter, 40).size(), c.fighters) << std::hex << c.parameter;
    }
}

TEST_F(HalfLoopFighter, ThePeelOffVariantTurnsAwayAndSpeedsUp) {
    auto* f = spawn<HalfLoopFighterRecord>(fighter_type(), {}, 0x500);
    frame();
    EXPECT_EQ(f->header.velocity[1], 1280);
    ASSERT_TRUE(frames_until("the peel", 400, [&] { return f->header.state == halfloop_fighter_peel; }));
    ASSERT_TRUE(f->header.state == halfloop_fighter_peel);
    for (int i = 0; i < 400; ++i) {
        screen_at(&f->target, 0, 0);
        frame();
    }
    // The sign has flipped from the 1280 of the approach: the fighter now flies back the other
    // way.
    EXPECT_EQ(f->header.velocity[1], -768);
    EXPECT_TRUE(shots(0).empty());
}

// Stage 2: one trail from the loop on; elsewhere two from levelling out.
TEST_F(HalfLoopFighter, TrailsFollowFromTheLoopInStageTwo) {
    struct Case {
        HalfLoopCopy copy;
        i32 loop_trails, level_trails;
    } cases[] = {{kHalfLoopStage2, 1, 1}, {kHalfLoopStage6, 0, 2}};
    for (const Case& c : cases) {
        stage(kHalfLoopRows[c.copy].stage);
        auto* f = spawn<HalfLoopFighterRecord>(fighter_type(c.copy), {}, 0);
        frame(52);
        ASSERT_TRUE(f->header.state == halfloop_fighter_loop);
        // A trail slot of 0 or more is a live trail; a negative one means none.
        const auto live = [&] { return i32(f->trails[0].slot >= 0) + i32(f->trails[1].slot >= 0); };
        EXPECT_EQ(live(), c.loop_trails) << c.copy;
        ASSERT_TRUE(frames_until("the loop's end", 400, [&] { return f->header.state != halfloop_fighter_loop; }))
            << c.copy;
        EXPECT_EQ(live(), c.level_trails) << c.copy;
    }
}

TEST_F(HalfLoopFighter, EachCopySpawnsFromItsOwnRow) {
    for (u32 c = 0; c < kHalfLoopCopyCount; ++c) {
        const HalfLoopRow& row = kHalfLoopRows[c];
        stage(row.stage);
        // The parameter asks for a single fighter: count 1, row 0, column 0.
        spawn(kind_generator_id(row), {}, 0x100, 1);
        frame(2);  // the generator's init, then its first release
        const std::vector<EnemyRecord*> fighters = enemies(kind_type_id(row));
        ASSERT_EQ(fighters.size(), 1u) << c;
        // The fighter keeps the index of its copy's row in this field.
        EXPECT_EQ(fighters[0]->pad, c);
        EXPECT_EQ(fighters[0]->position[2], row.stage == kStage6 ? -51200 : -180224) << c;
    }
    test_support::expect_distinct_addresses({{"half-loop fighter", g_halfloop_fighter_rows}});
}

}  // namespace
