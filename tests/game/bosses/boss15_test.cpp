// The stage-15 boss with scripted hits: its phases' damage rules, the side
// units, the time limit of phase E, and its attacks (the lightning volley
// and its curves, the missiles, the drone summon, the pod ring, the grid).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include "game/bosses/stage15/boss15.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "tests/support/boss_harness.h"

namespace {

void boss15_release(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    for (Ptr32<CentroidList>& c : b->centroids)
        if (c) mem_free(c.get());
    model_instances_free(b->instances, kBoss15Instances);
}

// The task's frame: one step, the clock; over when a phase has ended.
i32 boss15_frame(BossWork* boss) {
    boss15_step(boss);
    ++boss15(boss)->clock;
    return boss->state ? 0 : 1;
}

class Boss15Test : public test_support::BossHarness {
protected:
    void SetUp() override {
        BossHarness::SetUp();
        stage(kStage15);
        model_entries(kBoss15ModelFile, {{.entry = kBoss15DroneEntry, .objects = 1},
                                         {.entry = kBoss15ModelEntry, .objects = 10},
                                         {.entry = kBoss15MissileEntry, .objects = 1}});
        player_at(0, -8192);
    }
    void start(BossState* state) {
        b = start_boss<Boss15Work>({{sizeof(Boss15Work), boss15_init, state, boss15_frame}, boss15_release}, state);
        ASSERT_NE(b, nullptr);
    }
    Boss15Part& part(i32 i) { return b->parts[i]; }

    Boss15Work* b = nullptr;
};

// ---- Damage and the flow of the phases -------------------------------------------

TEST_F(Boss15Test, PhaseBOnlyFlashesTheHitPartsAndPhaseATakesTheDamage) {
    struct Case {
        BossState* phase;
        i32 hull_after;
        i32 side_after;
    };
    const i32 hull = kBoss15CoreHitPoints[1];
    for (const Case& c : {Case{boss15_phase_b_setup, hull, kBoss15SideHitPoints},
                          Case{boss15_phase_a_setup, hull - 700, kBoss15SideHitPoints - 300}}) {
        start(c.phase);
        run();
        // The core target's damage goes to the hull, as does the hull's own.
        lock_hit(&part(kBoss15Head).target, 500);
        shot_hit(&part(kBoss15Hull).shape, 200);
        shot_hit(&part(kBoss15SideA).shape, 300);
        run();
        EXPECT_EQ(part(kBoss15Hull).hit_points, c.hull_after);
        EXPECT_EQ(part(kBoss15SideA).hit_points, c.side_after);
        EXPECT_EQ(part(kBoss15SideA).flashed, 1) << "the hit part shows its flash colours";
        EXPECT_EQ(part(kBoss15Head).target.hit_points, kBoss15Unbreakable);
        stop();
    }
}

TEST_F(Boss15Test, AShotOffSideUnitStopsTheRunAndGrowsBackUnlessTheCoreIsBroken) {
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "core broken" : "core whole");
        start(boss15_phase_a_setup);
        run(101);  // past frame 100: the first sweep runs
        ASSERT_GT(command_slots_count_busy(b->commands.array()), 0);
        shot_hit(&part(kBoss15SideA).shape, kBoss15SideHitPoints + 1);
        run();
        EXPECT_EQ(b->sides[0].lost, 1);
        EXPECT_EQ(part(kBoss15SideA).hit_points, kBoss15SideHitPoints);
        EXPECT_EQ(b->side_lost_last, kBoss15SideA);
        run();
        EXPECT_TRUE(b->flags & kBoss15NoAttacks) << "no more attacks in this run";
        EXPECT_EQ(command_slots_count_busy(b->commands.array()), 0);
        EXPECT_LT(b->velocity[2], 0) << "the boss drops";
        // The unit grows back whatever the phase; phase B has no leave rule.
        b->head.state = boss15_phase_b_setup;
        if (broken) b->flags |= kBoss15CoreBroken;
        run(296);
        EXPECT_EQ(part(kBoss15SideA).hidden, 1) << "hidden for 300 frames";
        run(3);
        EXPECT_EQ(part(kBoss15SideA).hidden, 0);
        run(63);
        EXPECT_EQ(b->sides[0].lost, broken ? 1 : 0) << "grown back at 64 a frame";
        EXPECT_EQ(b->sides[0].scale, broken ? 0 : 4096);
        stop();
    }
}

TEST_F(Boss15Test, PhaseEBreaksTheCoreAtFrame1801WithoutTheBonus) {
    start(boss15_phase_e_setup);
    player_at(0, -8192);
    run();
    b->phase_timer = 1801;
    b->cycle_timer = 1;
    run();
    EXPECT_LT(part(kBoss15Hull).hit_points, 0);
    EXPECT_TRUE(b->flags & kBoss15CoreBroken);
    EXPECT_EQ(b->no_bonus, 1);
    EXPECT_EQ(b->leave_rounds, 0);
    run();
    EXPECT_EQ(b->leave_rounds, 1) << "the broken core ends the rounds";
    EXPECT_TRUE(over());
}

TEST_F(Boss15Test, PhaseAWithAWornCoreLeavesTheRounds) {
    start(boss15_phase_a_setup);
    run();
    part(kBoss15Hull).hit_points = kBoss15CoreHitPoints[1] / 4;
    run();
    EXPECT_EQ(b->leave_rounds, 0) << "a quarter is not yet below it";
    part(kBoss15Hull).hit_points = kBoss15CoreHitPoints[1] / 4 - 1;
    run();
    EXPECT_EQ(b->leave_rounds, 1);
}

// ---- Lightning --------------------------------------------------------------------------

TEST_F(Boss15Test, TheLightningVolleyLaysEightBoltsNineFramesApartAndEnds25Later) {
    start(boss15_phase_b_setup);
    run();
    u16& done = b->lightning_done;
    ASSERT_NE(boss15_lightning_start(b, &done), nullptr);
    std::vector<i32> bolt_frames;
    i32 end = -1, laid = 0;
    for (i32 f = 1; f <= 120 && end < 0; ++f) {
        run();
        if (b->bolts.laid != laid) bolt_frames.push_back(f), laid = b->bolts.laid;
        if (done) end = f;
    }
    const std::vector<i32> expected = {10, 19, 28, 37, 46, 55, 64, 73};
    EXPECT_EQ(bolt_frames, expected);
    EXPECT_EQ(end, 73 + 25);
    // Released, each bolt shoots out and is gone 137 frames on.
    run(137);
    EXPECT_EQ(command_slots_count_busy(b->commands.array()), 0);
}

TEST_F(Boss15Test, BoltCurvePointsCrowdAtTheMuzzle) {
    struct Case {
        i32 k, t;
    };
    for (const Case& c : {Case{1, 2}, Case{2, 8}, Case{3, 20}, Case{4, 40}, Case{5, 70}, Case{40, 22960}})
        EXPECT_EQ(boss15_bolt_t(c.k), c.t) << c.k;
    const LongVector muzzle{1000, 2000, 3000}, target{0, 20000, 0};
    LongVector p[8];
    boss15_bolt_controls(muzzle, target, 1024, 16384, 0, p);
    EXPECT_EQ(p[0].x, muzzle.x);
    EXPECT_EQ(p[1].y, muzzle.y);
    EXPECT_EQ(p[2].z, 1500) << "the launch point halfway down";
    EXPECT_EQ(p[2].y, muzzle.y + 16384) << "straight along the launch angle";
    // The aim point: the target with y no higher than 8,192, no bend.
    EXPECT_EQ(p[4].x, 0);
    EXPECT_EQ(p[4].y, 8192);
    EXPECT_EQ(p[5].x - p[4].x, p[4].x - p[3].x);
    EXPECT_EQ(p[7].y - p[4].y, 3 * (p[4].y - p[3].y));
}

TEST_F(Boss15Test, TheBoltPoolTakesOneVolleyAtMost) {
    start(boss15_phase_b_setup);
    run();
    const LongVector muzzle{0, 0, 0}, target{0, -8192, 0};
    for (i32 i = 0; i < kBoss15Bolts; ++i) EXPECT_NE(boss15_bolt_start(b, muzzle, target, 0, 16384, 0), nullptr);
    EXPECT_EQ(boss15_bolt_start(b, muzzle, target, 0, 16384, 0), nullptr) << "a ninth bolt finds no room";
    boss15_bolt_pool_reset(b);
    boss15_commands_stop(b->commands.array());
    EXPECT_NE(boss15_bolt_start(b, muzzle, target, 0, 16384, 0), nullptr);
}

// ---- Missiles --------------------------------------------------------------------------

class Boss15MissileTest : public Boss15Test {
protected:
    Boss15Missile* launch(u16 heading, u16 sharp) {
        const LongVector at{0, 16384, 0};
        auto* m = reinterpret_cast<Boss15Missile*>(spawn_shot(i32(kBoss15ShotMissile), &at, 10, nullptr, 0, 0, 0));
        if (!m) return nullptr;
        m->heading = heading;
        m->speed = 64;
        m->sharp = sharp;
        return m;
    }
};

TEST_F(Boss15MissileTest, AHomingAndAShotHitInOneFrameBothCount) {
    struct Case {
        i32 lock, shot;
        bool survives;
    };
    g_rank = 0;  // 88 hit points
    for (const Case& c : {Case{60, 0, true}, Case{0, 60, true}, Case{60, 60, false}, Case{89, 0, false}}) {
        Boss15Missile* m = launch(3072, 0);
        ASSERT_NE(m, nullptr);
        shot_frame();
        ASSERT_EQ(m->hit_points, 88);
        if (c.lock) lock_hit(&m->target, c.lock);
        if (c.shot) shot_hit(&m->shape, c.shot);
        shot_frame();
        EXPECT_EQ(m->header.state.get() == boss15_missile_fly, c.survives) << c.lock << " " << c.shot;
        m->header.state = boss15_missile_end;
        shot_frame(8);
    }
}

TEST_F(Boss15MissileTest, SharpHomingTurnsTwiceAsFastAndStops30FramesEarlier) {
    player_at(20000, 16384);  // to the missile's right: it turns from up to right
    Boss15Missile* plain = launch(1024, 0);
    Boss15Missile* sharp = launch(1024, 1);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(sharp, nullptr);
    auto keep_player = [&] { player_at(plain->header.position[0] + 20000, plain->header.position[1]); };
    for (i32 f = 0; f <= 21; ++f) keep_player(), shot_frame();
    const i32 plain_turn = 1024 - plain->heading, sharp_turn = 1024 - sharp->heading;
    EXPECT_GT(plain_turn, 0);
    EXPECT_NEAR(sharp_turn, 2 * plain_turn, 1);
    for (i32 f = 22; f <= 125; ++f) {
        player_at(plain->header.position[0] - 20000, plain->header.position[1]);
        shot_frame();
    }
    const u16 sharp_before = sharp->heading, plain_before = plain->heading;
    player_at(plain->header.position[0] - 20000, plain->header.position[1]);
    shot_frame();
    EXPECT_EQ(sharp->heading, sharp_before) << "the sharp one homes until frame 119";
    EXPECT_NE(plain->heading, plain_before) << "the plain one until frame 149";
}

// ---- Summon, ring, grid ------------------------------------------------------------------

TEST_F(Boss15Test, TheSummonSignalsAtTheLastDronesFrame150OrItsDeath) {
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "shot down" : "frame 150");
        g_rank = 0;  // three drones, 60 frames apart
        start(boss15_phase_b_setup);
        run();
        b->summon_done = 0;
        ASSERT_NE(boss15_summon_start(b, &b->summon_done), nullptr);
        run(121);
        const std::vector<EnemyRecord*> drones = enemies(kind_type_id(kBoss15DroneRow));
        ASSERT_EQ(drones.size(), 3u);
        auto* last = reinterpret_cast<Boss15Drone*>(drones.back());
        ASSERT_NE(last->signal.get(), nullptr);
        for (EnemyRecord* d : drones) {
            if (d == &last->header) continue;
            EXPECT_EQ(reinterpret_cast<Boss15Drone*>(d)->signal.get(), nullptr);
        }
        run_until([&] { return last->header.state.get() == boss15_drone_active; }, 600);
        EXPECT_EQ(b->summon_done, 0);
        if (kill) {
            lock_hit(&last->target, 1024);
            run(2);
            EXPECT_EQ(b->summon_done, 1) << "at its death";
        } else {
            run_until([&] { return last->timer == 150; }, 200);
            EXPECT_EQ(b->summon_done, 0);
            run(2);
            EXPECT_EQ(b->summon_done, 1) << "at its frame 150";
        }
        EXPECT_EQ(command_slots_count_busy(b->commands.array()), 0);
        stop();
        frame(400);
    }
}

TEST_F(Boss15Test, AStoppedSummonLeavesItsLastDroneWithoutASignal) {
    g_rank = 0;
    start(boss15_phase_b_setup);
    run();
    ASSERT_NE(boss15_summon_start(b, &b->summon_done), nullptr);
    run(122);
    const std::vector<EnemyRecord*> drones = enemies(kind_type_id(kBoss15DroneRow));
    ASSERT_EQ(drones.size(), 3u);
    auto* last = reinterpret_cast<Boss15Drone*>(drones.back());
    ASSERT_NE(last->signal.get(), nullptr);
    boss15_commands_stop(b->commands.array());
    EXPECT_EQ(last->signal.get(), nullptr) << "its slot may serve another command now";
}

TEST_F(Boss15Test, AHiddenPodSkipsItsRingRow) {
    start(boss15_phase_a_setup);
    run();
    b->flags |= kBoss15NoAttacks;  // the phase's own attacks aside
    ASSERT_NE(boss15_ring_start(b), nullptr);
    part(13).hidden = 1;  // its row fires at frame 90, pod 12's at 30
    std::vector<i32> fired;
    for (i32 f = 0; f <= 90; ++f) {
        const size_t before = shots(3).size();
        run();
        if (shots(3).size() > before) fired.push_back(f);
    }
    EXPECT_NE(std::find(fired.begin(), fired.end(), 30), fired.end()) << "pod 12 fires";
    EXPECT_EQ(std::find(fired.begin(), fired.end(), 90), fired.end()) << "pod 13 is hidden";
}

TEST_F(Boss15Test, TheGridPickKeepsItsDistanceElseStays) {
    for (i32 i = 0; i < 200; ++i) {
        const i32 c = boss15_grid_pick(8, 8, 4, 6, 12, 13);
        const i32 d = std::abs(c % 8 - 5) + std::abs(c / 8 - 1);
        EXPECT_TRUE(d >= 4 && d <= 6 && c != 12) << c;
    }
    EXPECT_EQ(boss15_grid_pick(8, 8, 20, 30, 12, 13), 13) << "no cell that far";
    fail_allocation(1);
    EXPECT_EQ(boss15_grid_pick(8, 8, 4, 6, 12, 13), 13) << "no memory for the list";
}

}  // namespace
