// The encroachment warning squad: its spawner and its flyers.
#include <gtest/gtest.h>

#include "game/enemies/kinds/warning_squad.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/render/model.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "tests/support/kind_harness.h"
#include "tests/support/bounded_wait.h"

namespace {

// Follows a spawner that releases flyers at a steady beat, and the flyers as they fade in or out
// and are shot, leave the screen or are blown up by the stage's end or a full gauge. Spawner and
// flyers share g_warning_squad_alive, a counter for each slot. The tests fill it by hand, and a
// flyer that goes, or never comes, lowers its slot's count. A flyer's side sets whether it starts
// hidden or visible, and its mode whether a hit lands.
constexpr u16 kClut = 0x4031;

class Squad : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        model_entries(kWarningModelFile, {{kWarningBodyEntry, 1, kClut}, {kWarningWingEntry, 1, kClut}});
    }
    // A flyer of the side and slot, through its init.
    WarningFlyerRecord* flyer(u32 side, u32 slot, LongVector at = {1000, 20000, 0}) {
        // The side goes above bit 8 and the slot below it, so side 1 and slot 1 make 0x101. The
        // frame that follows runs the init and already moves the flyer once by its velocity.
        auto* f = spawn<WarningFlyerRecord>(kEnemyWarningMember, at, side << 8 | slot);
        frame();
        return f;
    }
};

TEST_F(Squad, ReleasesFiveFlyersNineFramesApartFromOnePoint) {
    g_warning_squad_alive[0] = kWarningSquadSize;
    auto* s = spawn<WarningSquadRecord>(kEnemyWarningGenerator, {}, kWarningParameterA);
    std::vector<u32> released;
    std::vector<const EnemyRecord*> known;
    LongVector from{};
    for (u32 f = 1; f <= 60; ++f) {
        // The spawner has its place after the init in frame 1, and the first flyer comes in frame
        // 2, so the place is read between the two.
        if (f == 2) from = {s->header.position[0], s->header.position[1], s->header.position[2]};
        frame();
        for (EnemyRecord* e : enemies(kEnemyWarningMember)) {
            // Flyers are told apart by address, which works while no record is freed and used
            // again. The counter, still full at the end, shows that none of the five went.
            if (std::find(known.begin(), known.end(), e) != known.end()) continue;
            known.push_back(e);
            released.push_back(f);
            auto* r = reinterpret_cast<WarningFlyerRecord*>(e);
            EXPECT_EQ(r->slot, 0);
            EXPECT_EQ(r->side, 0);
        }
    }
    EXPECT_FALSE(alive(s));
    ASSERT_EQ(released.size(), 5u);
    // The releases fall on frames 2, 11, 20, 29 and 38. A sixth would come on frame 47, well
    // within the 60 frames watched.
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(released[i], 2 + 9 * i) << i;  // the init's frame, then every ninth
    // From the side's point: left of the follow, in the upper field.
    EXPECT_GE(from.x, -16384 - 6144);
    EXPECT_LT(from.x, -16384 + 6144);
    EXPECT_GE(from.y, 16384);
    // The upper field starts at 16384, the same line below which an odd side hides.
    EXPECT_LE(from.y, 24575);
    EXPECT_EQ(g_warning_squad_alive[0], kWarningSquadSize);
}

// A flyer spawned without a place takes its side's: a quarter field left
// (sides 0, 1) or right (2, 3) of the follow, high in the field.
TEST_F(Squad, AFlyerWithoutAPlaceTakesItsSides) {
    follow_x(4096);
    for (u32 side = 0; side < 4; ++side) {
        stage(kStage1);
        g_warning_squad_alive[0] = kWarningSquadSize;
        WarningFlyerRecord* f = flyer(side, 0, {0, 0, 0});
        // Taking off the velocity undoes the move of the first frame. With the follow at 4096,
        // sides 0 and 1 start at -12288, sides 2 and 3 at 20480.
        EXPECT_EQ(f->header.position[0] - f->header.velocity[0], 4096 + (side < 2 ? -16384 : 16384)) << side;
        EXPECT_EQ(f->header.position[1] - f->header.velocity[1], 24576) << side;
        EXPECT_EQ(f->header.position[2], 0) << side;
    }
}

TEST_F(Squad, MoreThanFiveReleasesNothing) {
    // The count sits above bit 8, so 0x608 asks for 6 flyers. The spawner ends without releasing
    // even the first five.
    auto* s = spawn(kEnemyWarningGenerator, {}, 0x608);
    frame(20);
    EXPECT_FALSE(alive(s));
    EXPECT_TRUE(enemies(kEnemyWarningMember).empty());
}

TEST_F(Squad, AnEvenSideFadesInOver62FramesHittableFromTheStart) {
    auto* f = flyer(0, 0);
    EXPECT_EQ(f->mode, kWarningHidden);
    EXPECT_EQ(f->fade, kWarningFadeMax);
    frame();
    ASSERT_EQ(f->mode, kWarningFadingIn);
    EXPECT_EQ(f->shape.flags & kShapeNoWeaponTest, 0);
    // Blended grey while it fades: the command words of the buffer just drawn.
    frame();
    // The fade counts down to 0, so the brightness is what has gone from it. Multiplying by
    // 0x010101 puts it in all three colour bytes: 4 becomes 0x040404.
    const u32 c = kWarningFadeMax - f->fade;
    // The index already points at the buffer to be filled next; flipping its low bit gives the one
    // just drawn.
    const std::vector<u32> words = packet_commands(f->models[1], g_packet_buffer_index ^ 1);
    EXPECT_EQ(words.size(), 6u);
    for (u32 w : words)
        EXPECT_TRUE(w == (0x26000000u | c * 0x010101u) || w == (0x2E000000u | c * 0x010101u)) << std::hex << w;
    frame(60);
    EXPECT_EQ(f->mode, kWarningFadingIn);
    EXPECT_EQ(f->fade, 4);
    frame();
    EXPECT_EQ(f->mode, kWarningVisible);
    EXPECT_EQ(f->fade, 0);
    // A hit while fading in lands.
    auto* g = flyer(2, 0, {-1000, 20000, 0});
    frame(2);
    ASSERT_EQ(g->mode, kWarningFadingIn);
    shot_hit(&g->shape, 100);
    frame();
    // The flyer had 256 hit points, and the shot took 100.
    EXPECT_EQ(g->target.hit_points, 156);
}

TEST_F(Squad, AnOddSideStartsVisibleAndHidesBelowTheLine) {
    // It starts at 17000, only 616 above the line at 16384, so it soon sinks past it.
    auto* f = flyer(1, 0, {1000, 17000, 0});
    EXPECT_EQ(f->mode, kWarningVisible);
    EXPECT_EQ(f->fade, 8);
    ASSERT_TRUE(frames_until("the lower field", 2000, [&] { return f->header.position[1] < 16384; }));
    frame();
    EXPECT_EQ(f->mode, kWarningFadingOut);
    EXPECT_NE(f->shape.flags & kShapeNoWeaponTest, 0);
    frame(30);
    EXPECT_EQ(f->mode, kWarningHidden);
    EXPECT_EQ(f->fade, kWarningFadeMax);
    // Hidden: no damage taken.
    shot_hit(&f->shape, 1000);
    // The shot is far stronger than the flyer, yet its hit points stay full: while hidden it
    // cannot be hurt.
    frame();
    EXPECT_TRUE(alive(f));
    EXPECT_EQ(f->target.hit_points, kWarningFlyerHitPoints);
}

TEST_F(Squad, TheRevengeShotComesFromRank128) {
    // The player stands 80000 below the flyer's start, so that a revenge shot is not cancelled for
    // being too near.
    player_at(0, -60000);
    for (u16 rank : {127, 128}) {
        g_rank = rank;
        auto* f = flyer(1, 0);
        const u32 score = g_players[0].score;
        // Shots from an earlier pass may still be flying, so only the difference is counted.
        const size_t shots_before = shots(0).size();
        shot_hit(&f->shape, 1000);
        frame();
        EXPECT_EQ(f->header.state, warning_flyer_end_wait) << rank;
        EXPECT_EQ(shots(0).size() - shots_before, rank >= 128 ? 1u : 0u) << rank;
        EXPECT_GT(g_players[0].score, score) << rank;
        frame(2);
        EXPECT_FALSE(alive(f)) << rank;
    }
}

TEST_F(Squad, OffScreenItIsFreedTwoFramesLaterUnscored) {
    struct Case {
        i32 x, y;
    } cases[] = {{74000, 20000}, {-74000, 20000}, {1000, 48500}, {1000, -47400}};
    for (const Case& c : cases) {
        g_warning_squad_alive[1] = 1;
        // The flyer belongs to slot 1, so its end must take that slot's counter from 1 to 0.
        auto* f = flyer(1, 1, {c.x, c.y, 0});
        const u32 score = g_players[0].score;
        frame();  // projected off the screen
        ASSERT_TRUE(alive(f));
        frame();
        EXPECT_EQ(f->header.state, warning_flyer_free) << c.x << "," << c.y;
        frame();
        EXPECT_FALSE(alive(f)) << c.x << "," << c.y;
        EXPECT_EQ(g_players[0].score, score);
        EXPECT_EQ(g_enemy_tallies.escaped, 0);
        EXPECT_EQ(g_warning_squad_alive[1], 0);
    }
    // Just inside, it stays.
    auto* f = flyer(1, 1, {73000, 20000, 0});
    // The side limit lies between 73000, which stays, and 74000, which is freed above.
    frame(3);
    EXPECT_EQ(f->header.state, warning_flyer_run);
}

TEST_F(Squad, TheStageEndOrAFullGaugeExplodesItUnscored) {
    for (int full = 0; full < 2; ++full) {
        auto* f = flyer(1, 0);
        const u32 score = g_players[0].score;
        if (full) {
            gauge_percent(100);
        } else {
            g_stage_end_state = 1;
        }
        frame();
        EXPECT_EQ(f->header.state, warning_flyer_end_wait) << full;
        frame(2);
        EXPECT_FALSE(alive(f));
        EXPECT_EQ(g_players[0].score, score);
        // Both causes are undone after each pass; a stage end left set would explode the second
        // flyer whatever the gauge did.
        g_stage_end_state = 0;
        gauge_percent(0);
    }
}

// A flyer that never comes still leaves its slot: one whose model cannot
// be built, and one the stage heap has no room for. The counter never
// falls below 0.
TEST_F(Squad, AFlyerThatNeverCameLowersItsSlot) {
    // Starting from 2 shows that the failed flyer lowers the count by exactly one.
    g_warning_squad_alive[0] = 2;
    fail_allocation(2);  // the first wing
    auto* f = spawn(kEnemyWarningMember, {1000, 20000, 0}, 0);
    frame();
    EXPECT_FALSE(alive(f));
    EXPECT_EQ(g_warning_squad_alive[0], 1);

    g_warning_squad_alive[1] = 1;
    auto* s = spawn(kEnemyWarningGenerator, {}, 0x01000108);  // one flyer, slot 1
    frame();
    LongVector at{};
    // The heap is filled with spawners that ask for 6 flyers and so release none. No frame runs
    // during the filling, so none of them is freed before the spawner under test tries its
    // release.
    ASSERT_TRUE(test_support::wait_for("a full stage heap", 100000,
                                       [&] { return !spawn_enemy_at(kEnemyWarningGenerator, &at, 0x600, 0); }, [] {}));
    frame();
    EXPECT_FALSE(alive(s));
    EXPECT_TRUE(enemies(kEnemyWarningMember).empty());
    EXPECT_EQ(g_warning_squad_alive[1], 0);

    frame();  // the spawners that filled the heap are gone
    // The slot is already at 0 when this flyer ends, so an unguarded decrement would show as a
    // value other than 0.
    g_warning_squad_alive[0] = 0;
    auto* g = flyer(0, 0);
    frame();
    g->header.state = warning_flyer_end_wait;
    frame(2);
    EXPECT_FALSE(alive(g));
    EXPECT_EQ(g_warning_squad_alive[0], 0);
}

}  // namespace
