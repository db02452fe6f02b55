// The twinjet of stage 6: its one shot by rank, its side, its generator.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/enemies/kinds/enemy_twinjet.h"
#include "game/play/gauges/encroachment.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

class Twinjet : public test_support::KindHarness {
protected:
    TwinjetRecord* jet(u32 parameter) {
        stage(kStage6);
        model_file(kTwinjetModelFile, 1);
        auto* t = spawn<TwinjetRecord>(kind_type_id(kTwinjetRows[kTwinjetStage6]), {}, parameter);
        frame();
        return t;
    }
};

// One shot of type 6 at the climb's end, only at ranks above 127.
TEST_F(Twinjet, FiresOnlyAboveRank127) {
    for (u16 rank : {127, 128, 256}) {
        g_rank = rank;
        player_at(0, -80000);  // out of the shots' near cancel
        TwinjetRecord* t = jet(0x0100);
        t->header.position[0] = t->header.position[1] = t->header.position[2] = 0;
        t->view_pos[0] = t->view_pos[1] = t->view_pos[2] = 0;
        t->header.velocity[0] = t->header.velocity[1] = 0;
        t->header.state = enemy_twinjet_state_climb;
        t->timer = 61;
        frame();
        EXPECT_EQ(shots(6).size(), rank > 127 ? 1u : 0u) << rank;
        EXPECT_EQ(t->header.state.get(), enemy_twinjet_state_brake) << rank;
    }
}

// After 60 frames of braking it lights both engines and leaves, turning
// toward its side's heading and pitching up; a lethal lock explodes it in
// every state.
TEST_F(Twinjet, BrakeThenLeaveAndAKillInEveryState) {
    for (const u32 parameter : {0x0100u, 0x0200u}) {
        TwinjetRecord* t = jet(parameter);
        t->header.state = enemy_twinjet_state_brake;
        t->timer = 0;
        t->header.angles[2] = t->heading.current = 0x4000;  // as its climb left it
        frame(60);
        EXPECT_EQ(t->header.state.get(), enemy_twinjet_state_brake);
        screen_at(&t->target, 0, 0);
        frame();
        ASSERT_EQ(t->header.state.get(), enemy_twinjet_state_leave);
        EXPECT_GE(t->exhaust[0].slot, 0);
        EXPECT_GE(t->exhaust[1].slot, 0);
        EXPECT_EQ(t->heading.target, t->side ? 4096 : 28672);
        const u16 heading = t->header.angles[2];
        const i16 pitch = i16(t->header.angles[1]);
        for (int i = 0; i < 4; ++i) {
            screen_at(&t->target, 0, 0);
            frame();
        }
        EXPECT_EQ(i16(t->header.angles[1]), pitch - 4 * 256) << "pitching up";
        for (int i = 0; i < 30; ++i) {
            screen_at(&t->target, 0, 0);
            frame();
        }
        // Turned toward its side's heading.
        EXPECT_LT(std::abs(i16(t->header.angles[2] - t->heading.target)), std::abs(i16(heading - t->heading.target)));
    }
    for (ObjectState* state : {enemy_twinjet_state_enter, enemy_twinjet_state_climb, enemy_twinjet_state_brake,
                               enemy_twinjet_state_leave}) {
        TwinjetRecord* t = jet(0x0100);
        t->header.state = state;
        screen_at(&t->target, 0, 0);
        lock_hit(&t->target, kTwinjetHitPoints + 1);
        frame();
        EXPECT_EQ(t->header.state.get(), kind_end_next_frame<kTwinjetTail>);
    }
}

// Side bits 0: the side away from player 1's x sign; else bits - 1.
TEST_F(Twinjet, SideAndStartPoint) {
    struct Case {
        i32 player_x;
        u32 parameter;
        i16 side;
        i32 start_x;
    } cases[] = {{-100, 0x0000, 1, -311296}, {100, 0x0000, 0, -114688}, {-100, 0x0100, 0, -114688},
                 {100, 0x0201, 1, -311296}};
    for (const Case& c : cases) {
        player_at(c.player_x, 0);
        TwinjetRecord* t = jet(c.parameter);
        EXPECT_EQ(t->side, c.side) << c.parameter;
        EXPECT_EQ(t->header.position[0] - t->header.velocity[0], c.start_x) << c.parameter;
        EXPECT_EQ(t->header.position[1] - t->header.velocity[1], (c.parameter & 1) ? 917504 : 786432);
    }
}

// Count 0 gives one child without the item; a count of 3 gives two, the
// third's start row has no start point and ends it unseen; 5 gives none.
TEST_F(Twinjet, GeneratorCounts) {
    struct Case {
        u32 count;
        u16 appeared;
    } cases[] = {{0, 1}, {2, 2}, {3, 2}, {5, 0}};
    for (const Case& c : cases) {
        stage(kStage6);
        model_file(kTwinjetModelFile, 1);
        spawn(kind_generator_id(kTwinjetRows[kTwinjetStage6]), {}, c.count << 8 | 1u << 16 | 0x10000000u, 1);
        frame(8);
        EXPECT_EQ(g_enemy_tallies.appeared, c.appeared) << c.count;
        const auto jets = enemies(kind_type_id(kTwinjetRows[kTwinjetStage6]));
        ASSERT_EQ(jets.size(), c.appeared) << c.count;
        if (c.count == 0) {
            EXPECT_EQ(jets[0]->parameter, 0x0100u);
        }
        if (c.count == 2) {
            EXPECT_EQ(jets[1]->parameter, 0x10000101u);
        }
    }
}

TEST_F(Twinjet, LocksAndShotsBothHurt) {
    TwinjetRecord* t = jet(0x0100);
    t->header.position[0] = t->header.position[1] = t->header.position[2] = 0;
    frame();
    shot_hit(&t->shape, 300);
    frame();
    EXPECT_EQ(t->target.hit_points, kTwinjetHitPoints - 300);
    lock_hit(&t->target, 212);
    frame();
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
}

}  // namespace
