// The trail fighter of stage 6 and its generator.
#include <gtest/gtest.h>

#include <algorithm>
#include "game/enemies/kinds/trail_fighter.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

// Flies the stage 6 trail fighter through its patterns and runs its generator, checking when
// segments switch, when the cruise begins, how many shots a death lets out and which children a
// parameter yields. Fighter tests mostly start from fighter(), which spawns one with a pattern
// number and runs its first frame; generator tests step frame by frame and collect children by
// address as they turn up. Tests that loop over cases call stage() again for each, since their
// exact counts must not include the round before.
class TrailFighter : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        model_file(kTrailRows[kTrailStage6].model_file, 1, kTrailRows[kTrailStage6].clut);
        stage(kStage6);
        player_at(0, -60000);
    }
    static u32 fighter_type() { return kind_type_id(kTrailRows[kTrailStage6]); }
    static u32 generator_type() { return kind_generator_id(kTrailRows[kTrailStage6]); }
    TrailFighterRecord* fighter(u32 pattern, LongVector at = {4096, 20000, -4096}) {
        auto* f = spawn<TrailFighterRecord>(fighter_type(), at, pattern);
        frame();
        return f;
    }
};

TEST_F(TrailFighter, PatternSixSwitchesOncePerFrameThenCruisesFrom200) {
    auto* f = fighter(6);
    std::vector<u32> switches;
    u32 cruise_at = 0;
    // The counter and segment are read before frame() runs, so each noted value is the count with
    // which the switching frame began: a switch at 90 happens in the frame entered with frames at
    // 90.
    ASSERT_TRUE(frames_until("the cruise", 260, [&] { return f->header.state != trail_fighter_manoeuvre; }, [&] {
        const u16 segment = f->segment, frames = f->frames;
        // Holds the target at the middle of the screen, so that the manoeuvre cannot be cut short
        // by an escape.
        screen_at(&f->target, 0, 0);
        frame();
        EXPECT_LE(f->segment - segment, 1) << frames;
        if (f->segment != segment) switches.push_back(frames);
        // The wait ends on any state other than the manoeuvre. If that state is not the cruise,
        // cruise_at stays 0 and the check for 200 fails.
        if (f->header.state == trail_fighter_cruise) cruise_at = frames;
    }));
    EXPECT_EQ(switches, (std::vector<u32>{90, 120, 150}));
    EXPECT_EQ(cruise_at, 200u);
    // Both trails run from the switch to the cruise; the fighter stays at
    // or below the plane.
    EXPECT_GE(f->trails[0].slot, 0);
    EXPECT_GE(f->trails[1].slot, 0);
    EXPECT_LE(f->header.position[2], 0);
}

// Patterns 10 and 11 fill all five rows: the fifth row's end starts the
// cruise without a sixth row being read.
TEST_F(TrailFighter, TheFifthSegmentEndsInTheCruise) {
    for (u32 pattern : {10u, 11u}) {
        stage(kStage6);
        auto* f = fighter(pattern);
        EXPECT_TRUE(frames_until("the manoeuvre's end", 500, [&] { return f->header.state != trail_fighter_manoeuvre; },
                                 [&] {
                                     screen_at(&f->target, 0, 0);
                                     frame();
                                 }))
            << pattern;
        // Segments count from 0, so 4 is the fifth row; a 5 here would mean the fighter had
        // stepped on to a sixth.
        EXPECT_EQ(f->segment, 4) << pattern;
    }
}

// (rank >> 6) + 1 shots: one to three up to rank 191, more above it.
TEST_F(TrailFighter, DeathBurstByRank) {
    // At rank 128 the shift gives 2, hence three shots; at 256 it gives 4, hence five.
    struct Case {
        u16 rank;
        size_t shots;
    } cases[] = {{0, 1}, {64, 2}, {128, 3}, {256, 5}};
    for (const Case& c : cases) {
        stage(kStage6);
        player_at(0, -60000);
        g_rank = c.rank;
        auto* f = fighter(6);
        // A single lock hit of 512 kills the fighter, and the burst and the tally must both show
        // in that same frame.
        lock_hit(&f->target, 512);
        frame();
        EXPECT_EQ(shots(4).size(), c.shots) << c.rank;
        EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1) << c.rank;
        frame(2);
        EXPECT_FALSE(alive(f)) << c.rank;
    }
}

TEST_F(TrailFighter, PatternsAndPlacementsPastTheTablesReleaseNothing) {
    // The first and last cases do release fighters, which shows that the zeros between them come
    // from the parameters and not from the set-up. The 0xC in the second is 12, one past pattern
    // 11, the highest flown above.
    struct Case {
        u32 parameter;
        u32 fighters;
    } cases[] = {{0x00060318, 3}, {0x000C0100, 0}, {0x00330100, 0}, {0x00000900, 0}, {0x00210200, 2}};
    for (const Case& c : cases) {
        stage(kStage6);
        auto* g = spawn(generator_type(), {}, c.parameter, 1);
        std::vector<EnemyRecord*> seen;
        for (int n = 0; n < 100; ++n) {
            frame();
            for (EnemyRecord* e : enemies(fighter_type()))
                if (std::find(seen.begin(), seen.end(), e) == seen.end()) seen.push_back(e);
        }
        // The generator has to end even when it released nothing.
        EXPECT_FALSE(alive(g));
        EXPECT_EQ(seen.size(), c.fighters) << std::hex << c.parameter;
    }
    // Pattern 12 given straight to a fighter ends it in its first frame, without the generator's
    // help.
    auto* f = spawn(fighter_type(), {}, 12);
    frame();
    EXPECT_FALSE(alive(f));
}

// Placement mode 2, pattern 1: each child at its own point of the pattern's
// placement row, the last with the generator's item bits.
TEST_F(TrailFighter, PlacedChildrenAndTheLastCarriesTheItem) {
    spawn(generator_type(), {}, 0x10210200, 1);
    // Children are kept in the order they are first seen, with their place in that frame, so
    // seen[1] is the last one.
    std::vector<EnemyRecord*> seen;
    std::vector<std::pair<i32, i32>> at;
    for (int n = 0; n < 10; ++n) {
        frame();
        for (EnemyRecord* e : enemies(fighter_type()))
            if (std::find(seen.begin(), seen.end(), e) == seen.end()) {
                seen.push_back(e);
                at.push_back({e->position[0], e->position[1]});
            }
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]->parameter, 1u);
    // The last child's parameter is the pattern, 1, joined with the generator's top bits,
    // 0x10000000; the first child gets the pattern alone.
    EXPECT_EQ(seen[1]->parameter, 0x10000001u);
    EXPECT_NE(at[0], at[1]);
}

}  // namespace
