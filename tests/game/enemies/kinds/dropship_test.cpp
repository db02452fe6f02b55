// The dropship of stages 2 and 3.
#include <gtest/gtest.h>

#include <vector>
#include "game/enemies/kinds/dropship.h"
#include "game/enemies/kinds/item_carrier.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "tests/support/kind_harness.h"

namespace {

// Fixture for the dropship tests. SetUp registers the models for both copies and for the carrier,
// use() picks a copy together with its stage, and dropship() spawns that copy and runs its first
// frame, so a test starts from a ship that has already been through its init.
class Dropship : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        // Both copies take their models from the one file named by row 0, each under its own
        // entry, so the two entries are registered together.
        model_entries(kDropshipRows[0].model_file, {{u32(kDropshipRows[kDropshipStage3].model_entry), 1},
                                                    {u32(kDropshipRows[kDropshipStage2].model_entry), 1}});
        model_file(kCarrierModelFile, 2);  // what it releases in stage 2
        use(kDropshipStage2);
    }
    // Call this before dropship(): the spawn takes its type from copy_, and the stage has to match
    // that copy.
    void use(DropshipCopy c) {
        copy_ = c;
        stage(kDropshipRows[c].stage);
    }
    // Entry mode 1 keeps the spawn point: here at stage 2's hover height.
    DropshipRecord* dropship(u32 parameter, LongVector at = {1000, 0, -16384}) {
        auto* d = spawn<DropshipRecord>(kind_type_id(kDropshipRows[copy_]), at, parameter);
        frame();
        return d;
    }
    // Packs the release fields of the spawn parameter: count from bit 8, table row from bit 16,
    // interval from bit 20, item from bit 28. carrying(3, 0, 1, 2) gives 0x20010300. The low bits
    // stay clear for the caller to OR in the entry mode.
    static u32 carrying(u32 count, u32 interval, u32 row = 0, u32 item = 0) {
        return count << 8 | interval << 20 | row << 16 | item << 28;
    }
    DropshipCopy copy_ = kDropshipStage2;
};

// Coming up from far below, tilted: near the plane it starts to drift up
// the screen and levels out before it reaches its hover height.
TEST_F(Dropship, ItDescendsDriftsAndLevelsOutIntoItsHover) {
    DropshipRecord* d = dropship(1, {1000, 0, -120000});
    ASSERT_EQ(d->header.angles[1], u16(-6144));
    int frames = 0;
    ASSERT_TRUE(frames_until("the hover", 1000, [&] { return d->header.state != dropship_descend; }, [&] {
        // Pinned to the screen's centre before each frame, so the ship cannot count as gone while
        // it is still far from its hover height.
        screen_at(&d->target, 0, 0);
        frame();
        ++frames;
        // Below -50048 the ship must only rise toward the plane; the drift up the screen may start
        // from there on.
        if (d->header.position[2] < -49152 - 896) {
            EXPECT_EQ(d->header.velocity[1], 0) << frames;
        }
    }));
    ASSERT_EQ(d->header.state, dropship_hover);
    EXPECT_EQ(d->header.position[2], kDropshipRows[kDropshipStage2].hover_height);
    EXPECT_EQ(d->header.angles[1], 0);
    EXPECT_EQ(d->header.velocity[1], 288 + 8);  // and the hover's first climb step
}

TEST_F(Dropship, ShotsMakeItFlashButNeverHurt) {
    DropshipRecord* d = dropship(1);
    frame(2);
    ASSERT_EQ(d->header.state, dropship_hover);
    // Shots land on the sphere, while the lock hit that kills the ship in a later test goes to the
    // target.
    shot_hit(&d->sphere, 100000);
    frame();
    EXPECT_EQ(d->target.hit_points, kDropshipRows[kDropshipStage2].hit_points);
    EXPECT_NE(d->flash_state, -1);
    EXPECT_EQ(d->header.state, dropship_hover);
}

TEST_F(Dropship, ReleasesAfterHoverFrame300ThenEveryIntervalPlusOne) {
    for (u32 interval : {10u, 45u}) {
        use(kDropshipStage2);
        // An interval field of 0 stands for the default of 45, so the second pass checks that
        // default.
        DropshipRecord* d = dropship(1 | carrying(3, interval == 45 ? 0 : interval));
        std::vector<i16> at;
        for (int i = 0; i < 600 && alive(d); ++i) {
            // Both are read before the frame, so a release is logged under the hover time at which
            // its frame began.
            const i16 carried = d->carried, hover = d->hover_timer;
            screen_at(&d->target, 0, 0);
            frame();
            if (d->carried != carried) at.push_back(hover);
        }
        // With interval 10 the releases fall at 301, 312 and 323; with the default 45 at 301, 347
        // and 393.
        const i16 first = 301, step = i16(interval + 1);
        EXPECT_EQ(at, (std::vector<i16>{first, i16(first + step), i16(first + 2 * step)})) << interval;
    }
}

TEST_F(Dropship, TheLastReleasedEnemyCarriesTheItemBits) {
    struct Case {
        u32 parameter;
        i32 carried;
        // The second argument is how many enemies are still aboard. With item 2, three aboard
        // gives 0xB800 without item bits, while the last one gives 0x2000B400.
        u32 value;
    } cases[] = {
        {carrying(3, 0, 1, 2), 3, 0xB800},          {carrying(3, 0, 1, 2), 1, 0x2000B400},
        {carrying(2, 0, 0, 3), 1, 0x30000000},      {carrying(6, 0, 4, 0), 6, 0xB400},
        {carrying(7, 0, 5, 1), 7, 0xC000},          {carrying(1, 0, 3, 4), 1, 0x4000C001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dropship_release_parameter(c.parameter, c.carried), c.value) << std::hex << c.parameter;
}

TEST_F(Dropship, ALockKillScoresAndBurnsFor80Frames) {
    DropshipRecord* d = dropship(1);
    frame();
    const u32 score = g_players[0].score;
    lock_hit(&d->target, 5000);
    frame();
    EXPECT_EQ(d->header.state, dropship_dying);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    EXPECT_GT(g_players[0].score, score);
    // The burn is counted from the frame after the kill: 79 frames leave it dying, the 80th hands
    // over to the state that frees the model, and one more ends the record.
    frame(79);
    EXPECT_EQ(d->header.state, dropship_dying);
    frame();
    EXPECT_EQ(d->header.state, object_end_free_models1);
    frame();
    EXPECT_FALSE(alive(d));
}

// Reaching its hover before it was ever drawn, it has no screen point yet:
// it does not count as gone.
TEST_F(Dropship, AShipHoveringAtOnceStays) {
    DropshipRecord* d = dropship(0, {1000, 0, 0});  // entry mode 0: the hover at once
    // The off-screen marker means no screen point yet and must not count as an escape; a real
    // point at y -141 does.
    screen_at(&d->target, kTargetOffScreen, kTargetOffScreen);
    frame();
    EXPECT_EQ(d->header.state, dropship_hover);
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
    screen_at(&d->target, 0, -141);
    frame();
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
}

TEST_F(Dropship, AReleaseRowPastTheTableEndsItUncounted) {
    // Row 6 is refused during the first frame, before the ship is added to the appeared tally.
    DropshipRecord* d = dropship(carrying(2, 0, 6));
    EXPECT_FALSE(alive(d));
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
}

// Rings come only in stage 3, at hover frame 120, while enemies remain.
TEST_F(Dropship, RingsOnlyInStage3) {
    for (DropshipCopy c : {kDropshipStage2, kDropshipStage3}) {
        use(c);
        DropshipRecord* d = dropship(1 | carrying(2, 0), {1000, 0, -200000});
        // Waiting until the timer passes 121 puts the ring frame, 120, safely behind, so an empty
        // slot in stage 2 means no rings rather than rings still to come.
        ASSERT_TRUE(frames_until(
            "hover frame 122", 600, [&] { return d->header.state == dropship_hover && d->hover_timer > 121; },
            [&] {
                screen_at(&d->target, 0, 0);
                frame();
            }))
            << c;
        ASSERT_EQ(d->header.state, dropship_hover) << c;
        // A negative slot means no ring is held, so one comparison checks presence in stage 3 and
        // absence in stage 2.
        EXPECT_EQ(d->rings[0].slot >= 0, c == kDropshipStage3) << c;
        EXPECT_EQ(d->rings[1].slot >= 0, c == kDropshipStage3) << c;
    }
}

}  // namespace
