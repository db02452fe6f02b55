// The twin-claw enemy of stage 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include "game/enemies/kinds/twin_claw.h"
#include "game/enemies/shots/homing_missile.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/motion/motion.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/runtime/game_state.h"
#include "tests/support/kind_harness.h"

namespace {

class TwinClaw : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage3);
        model_file(kTwinClawRows[kTwinClawStage3].model_file, kTwinClawModels);
        model_file(kHomingMissileModelFile, 1);
        player_at(0, -30000);
    }
    TwinClawRecord* twin_claw(u32 parameter = 0) {
        auto* t = spawn<TwinClawRecord>(kind_type_id(kTwinClawRows[kTwinClawStage3]), {}, parameter);
        frame(2);  // the init, then its first frame
        return t;
    }
    // Frames until the hover step has run its frame of timer `timer`.
    void to_hover(TwinClawRecord* t, i16 timer) {
        ASSERT_TRUE(frames_until("the hover frame", 400, [&] {
            return alive(t) && t->cursor.step == twinclaw_step_hover && t->step_timer == timer + 1;
        })) << timer;
    }
    static std::vector<ShotRecord*> missiles() { return shots(stage_type_id(kHomingMissileShotRow)); }
    // A node's turn about z (4,096 a turn) in its local rotation.
    static double turn_z(const CoordNode& n) {
        return std::atan2(double(n.local.m[1][0]), double(n.local.m[0][0])) * 4096 / (2 * M_PI);
    }
};

TEST_F(TwinClaw, HoverEventsComeOnTheirFrames) {
    TwinClawRecord* t = twin_claw();
    std::vector<i16> bursts, fires, salvos, opens;
    u32 turret = t->turret_flags, claw = t->arms[0].claw.flags;
    const auto hover_frame = [&] {
        frame();
        if (t->cursor.step != twinclaw_step_hover) return;
        const i16 at = i16(t->step_timer - 1);
        const u32 now_t = t->turret_flags, now_c = t->arms[0].claw.flags;
        if ((now_t & kTurretBurst) && !(turret & kTurretBurst)) bursts.push_back(at);
        if ((now_t & kTurretSalvo) && !(turret & kTurretSalvo)) salvos.push_back(at);
        if ((now_c & kClawFire) && !(claw & kClawFire)) fires.push_back(at);
        if ((now_t & kTurretTracking) && !(turret & kTurretTracking)) opens.push_back(at);
        turret = now_t;
        claw = now_c;
    };
    ASSERT_TRUE(frames_until("the leave", 3000, [&] { return !alive(t) || t->cursor.step == twinclaw_step_leave; },
                             hover_frame));
    EXPECT_EQ(opens, (std::vector<i16>{0}));
    EXPECT_EQ(bursts, (std::vector<i16>{60, 225, 285}));
    EXPECT_EQ(fires, (std::vector<i16>{75, 210}));
    EXPECT_EQ(salvos, (std::vector<i16>{410}));
    EXPECT_FALSE(t->arms[0].claw.flags & kClawFire);  // stopped at 410
    EXPECT_TRUE(t->arms[1].claw.flags & kClawClose || t->arms[1].claw.state == twinclaw_claw_close);
}

// Never destroyed, it flies out on the far side and counts as escaped.
TEST_F(TwinClaw, LeavesOnceItsTrailingEndPassesTheEdge) {
    for (u32 side : {0u, 1u}) {
        stage(kStage3);
        TwinClawRecord* t = twin_claw(side);
        ASSERT_EQ(g_enemy_tallies.appeared, 1);
        // It comes in banked toward its side.
        EXPECT_EQ(t->header.angles[0], side ? u16(-2304) : 2304) << side;
        int frames = 0, leaving = 0;
        ASSERT_TRUE(frames_until("the end of its flight", 3000, [&] { return t->header.state != twinclaw_run; }, [&] {
            const i16 bank = i16(t->header.angles[0]);
            frame();
            ++frames;
            if (t->cursor.step != twinclaw_step_leave) return;
            ++leaving;
            // Leaving, it banks toward its side at most 128 a frame.
            ASSERT_LE(std::abs(i16(t->header.angles[0]) - bank), 128) << side << " " << leaving;
        })) << side;
        EXPECT_EQ(i16(t->header.angles[0]), side ? -1792 : 1792) << side;
        ASSERT_EQ(t->header.state, twinclaw_end) << side;
        EXPECT_EQ(t->cursor.step, twinclaw_step_leave);
        EXPECT_EQ(leaving, side ? 191 : 192) << side;
        if (side == 0) {
            EXPECT_GT(t->screen[0][0], 208);
        } else {
            EXPECT_LT(t->screen[1][0], -208);
        }
        EXPECT_EQ(g_enemy_tallies.escaped, 1) << side;
        EXPECT_EQ(g_enemy_tallies.destroyed, 0) << side;
        frame();
        EXPECT_FALSE(alive(t));
    }
}

TEST_F(TwinClaw, EndsUnreportedWhereItCannotBePlacedOrOutsideStage3) {
    const i32 depth = g_camera_state.eye_depth;
    g_camera_state.eye_depth = -1000;  // the screen's points lie behind the eye
    TwinClawRecord* t = twin_claw();
    EXPECT_EQ(t->header.state, twinclaw_end);
    frame();
    EXPECT_FALSE(alive(t));
    g_camera_state.eye_depth = depth;

    auto* other = spawn<TwinClawRecord>(kind_type_id(kTwinClawRows[kTwinClawStage3]));
    g_stage_id = kStage2;
    frame();
    EXPECT_FALSE(alive(other));
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
}

// A build failing on any of the eleven models frees those built and ends
// the record before it is counted.
TEST_F(TwinClaw, AFailedModelBuildEndsItUncounted) {
    for (u32 k : {1u, 6u, 11u}) {
        fail_allocation(k);
        auto* t = spawn<TwinClawRecord>(kind_type_id(kTwinClawRows[kTwinClawStage3]));
        frame();
        EXPECT_FALSE(alive(t)) << k;
        EXPECT_FALSE(t->turret_model.packets) << k;
        EXPECT_FALSE(t->tail.segments[2].packets) << k;
    }
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
}

TEST_F(TwinClaw, TheTurretKeepsWithinItsReach) {
    TwinClawRecord* t = twin_claw();
    const i32 xs[] = {-300000, 300000, 0, 0}, ys[] = {0, 0, 300000, -300000};
    for (int i = 0; i < 500 && t->header.state == twinclaw_run; ++i) {
        player_at(xs[(i / 37) % 4], ys[(i / 37) % 4]);
        frame();
        ASSERT_LE(std::abs(i16(t->turret_angle)), kTwinClawTurretLimit) << i;
    }
}

// Once it stops tracking, the turret swings back to straight ahead and
// stays there; tracking again, it turns to the player once more.
TEST_F(TwinClaw, TheTurretSwingsBackWhenItStopsTracking) {
    TwinClawRecord* t = twin_claw();
    t->turret_flags |= kTurretTracking;
    t->turret_state = twinclaw_turret_idle;  // past its first burst
    player_at(300000, 0);
    frame(40);
    const u16 aimed = t->turret_angle;
    ASSERT_GT(std::abs(i16(aimed)), 256);
    t->turret_flags &= ~kTurretTracking;
    frame();
    EXPECT_EQ(t->turret_state, twinclaw_turret_return);
    i32 previous = std::abs(i16(t->turret_angle));
    ASSERT_TRUE(frames_until("the turret straight ahead", 600, [&] { return t->turret_angle == 0; }, [&] {
        t->turret_flags &= ~kTurretTracking;  // held off (the hover's events would set it)
        frame();
        const i32 now = std::abs(i16(t->turret_angle));
        EXPECT_LE(now, previous);
        previous = now;
    }));
    EXPECT_EQ(t->turret_angle, 0);
    for (int i = 0; i < 5; ++i) {
        t->turret_flags &= ~kTurretTracking;
        frame();
    }
    EXPECT_EQ(t->turret_angle, 0);
    t->turret_flags |= kTurretTracking;
    frame(40);
    EXPECT_EQ(t->turret_state, twinclaw_turret_idle);
    EXPECT_EQ(i16(t->turret_angle) > 0, i16(aimed) > 0) << "back onto the player";
}

// With the aim never settling, a burst waits 60 frames and fires.
TEST_F(TwinClaw, ABurstWaitsAtMost60Frames) {
    TwinClawRecord* t = twin_claw();
    t->turret_flags |= kTurretTracking | kTurretBurst;
    int frames = 0;
    ASSERT_TRUE(frames_until("the burst", 200, [&] { return t->turret_state == twinclaw_turret_burst; }, [&] {
        player_at(frames % 2 ? 400000 : -400000, 0);
        frame();
        ++frames;
    }));
    EXPECT_EQ(frames, 60);
}

TEST_F(TwinClaw, AKillIsReportedOnceByTheTurret) {
    TwinClawRecord* t = twin_claw(0x20000000);
    to_hover(t, 100);
    const u32 score = g_players[0].score;
    lock_hit(&t->turret_target, kTwinClawTurretHitPoints + 1);
    frame();
    EXPECT_EQ(g_enemy_tallies.destroyed, 1);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    EXPECT_EQ(g_shot_pool.cancel, 1);
    EXPECT_GT(g_players[0].score, score);
    EXPECT_EQ(items().size(), 1u);
    EXPECT_EQ(t->header.state, twinclaw_core_death);
    // The other parts are sealed now.
    lock_hit(&t->arms[0].target, 5000);
    lock_hit(&t->arms[1].claw.target, 5000);
    frame();
    int frames = 1;
    ASSERT_TRUE(frames_until("the end of its death", 399, [&] { return !alive(t); }, [&] {
        frame();
        ++frames;
    }));
    EXPECT_EQ(frames, 196);  // 195 frames of its death, then the end
    EXPECT_EQ(g_enemy_tallies.destroyed, 1);
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
}

TEST_F(TwinClaw, AnArmKillIsReportedOnceAndTheArmIsOpenOnlyOnceItsClawIsBroken) {
    TwinClawRecord* t = twin_claw();
    to_hover(t, 100);
    TwinClawArm& left = t->arms[0];
    EXPECT_EQ(left.target.x, 0);  // never updated: nothing can lock it
    EXPECT_EQ(left.target.y, 0);
    const u32 score = g_players[0].score;
    shot_hit(&left.claw.sphere, kTwinClawClawHitPoints + 1);
    frame();
    EXPECT_EQ(left.claw.broken, 1);
    EXPECT_EQ(g_players[0].score - score, 1000u);
    EXPECT_EQ(g_enemy_tallies.destroyed, 0);
    frame();
    EXPECT_NE(left.target.x, 0);
    lock_hit(&left.target, kTwinClawArmHitPoints + 1);
    frame();
    EXPECT_EQ(g_enemy_tallies.destroyed, 1);
    EXPECT_EQ(t->header.state, twinclaw_arm_loss_death);
    lock_hit(&t->turret_target, 100000);
    frame();
    EXPECT_TRUE(frames_until("the end of its death", 400, [&] { return !alive(t); }));
    EXPECT_EQ(g_enemy_tallies.destroyed, 1);
}

TEST_F(TwinClaw, ClawsFireByRankAndParameter) {
    struct Case {
        u16 rank;
        u32 parameter;
        bool fires;
    } cases[] = {{95, 0, false}, {96, 0, true}, {0, kTwinClawEarlyMissiles, true},
                 {200, kTwinClawNoMissiles, false}, {0, kTwinClawEarlyMissiles | kTwinClawNoMissiles, false}};
    for (const Case& c : cases) {
        stage(kStage3);
        model_file(kHomingMissileModelFile, 1);
        g_rank = c.rank;
        TwinClawRecord* t = twin_claw(c.parameter);
        to_hover(t, 100);
        EXPECT_EQ(!missiles().empty(), c.fires) << c.rank << " " << c.parameter;
    }
}

// Each claw's fire request fans out rank_lerp_split(1, 1, 3, 6) missiles:
// the left claw's from 34588 turning by +910 a missile, the right claw's
// from 63716 by -910, each telling its index as 3 x index + 25.
TEST_F(TwinClaw, EachClawFansOutItsMissiles) {
    for (u16 rank : {96, 255}) {
        stage(kStage3);
        model_file(kHomingMissileModelFile, 1);
        g_rank = rank;
        TwinClawRecord* t = twin_claw();
        to_hover(t, 200);  // the first request (hover frame 75) has fired out
        const i32 n = rank_lerp_split(1, 1, 3, 6);
        std::vector<u32> expected, fired;
        for (i32 i = 0; i < n; ++i) {
            expected.push_back(u32(u16(34588 + 910 * i) & 0xFF00) | u32(3 * i + 25));
            expected.push_back(u32(u16(63716 - 910 * i) & 0xFF00) | u32(3 * i + 25));
        }
        for (ShotRecord* m : missiles()) fired.push_back(m->parameter);
        std::sort(expected.begin(), expected.end());
        std::sort(fired.begin(), fired.end());
        EXPECT_EQ(fired, expected) << rank;
    }
}

TEST_F(TwinClaw, AClawKillInTheHoverDipsTheBodyAndBringsItBack) {
    // Outside the hover, coming in or leaving: no dip.
    for (StepFunction* step : {twinclaw_step_enter, twinclaw_step_leave}) {
        stage(kStage3);
        TwinClawRecord* t = twin_claw();
        ASSERT_TRUE(frames_until("its step", 600, [&] { return t->cursor.step == step; }));
        frame(5);
        shot_hit(&t->arms[1].claw.sphere, kTwinClawClawHitPoints + 1);
        frame();
        EXPECT_EQ(t->arms[1].claw.broken, 1);
        EXPECT_EQ(t->recoil_phase, 0);
        EXPECT_EQ(t->height_frames, 0);
    }

    stage(kStage3);
    TwinClawRecord* t = twin_claw();
    to_hover(t, 150);
    ASSERT_EQ(t->header.position[2], -4096);
    shot_hit(&t->arms[0].claw.sphere, kTwinClawClawHitPoints + 1);
    frame();
    EXPECT_EQ(t->recoil_phase, 2);  // the left claw
    i32 lowest = 0, risen_to = 0;
    i16 bank = 0;
    int frames = 0;
    const auto dip_frame = [&] {
        const i32 z = t->header.position[2];
        frame();
        ++frames;
        if (frames == 40 + 42 + 1) risen_to = z;
        lowest = std::min(lowest, t->header.position[2]);
        bank = std::min(bank, i16(t->header.angles[0]));
    };
    dip_frame();
    ASSERT_TRUE(frames_until("the end of the dip", 300, [&] { return !t->recoil_phase && !t->height_frames; },
                             dip_frame));
    EXPECT_EQ(frames, 40 + 42 + 55);
    EXPECT_NEAR(t->header.position[2], -4096, 8);  // within the rounding of the last acceleration
    // 40 frames down from -46413 / 256 a frame, slowing by 1146 / 256: the
    // bottom, then 42 frames up from rest at 594 / 256 a frame a frame.
    EXPECT_EQ(lowest, (-4096 * 256 - 40 * 46413 + 1146 * 40 * 41 / 2) >> 8);
    EXPECT_EQ(risen_to, (lowest * 256 + 594 * 42 * 43 / 2) >> 8);
    // It leans toward the lost claw's side, and is coming back level.
    EXPECT_LT(bank, -1200);
    EXPECT_GT(i16(t->header.angles[0]), -400);
    EXPECT_LE(i16(t->header.angles[0]), 0);
}

// The claws and the turret are locked and shot where they are drawn: each
// claw at the tip of its jaw 0, (-220, +-40, 0) of it (the jaws open), the
// turret 80 up from its node.
TEST_F(TwinClaw, TheClawsAndTheTurretAreHitWhereTheyAreDrawn) {
    TwinClawRecord* t = twin_claw();
    to_hover(t, 100);
    g_shape_buffer.used = 0;
    frame();
    EXPECT_EQ(g_shape_buffer.used, 3 * sizeof(SphereEntry)) << "both claws and the turret";
    // How far the target lies from the node it hangs on, and that the lock
    // target is there too.
    auto offset = [](const LockTarget& target, const i32 at[3], const CoordNode& node) {
        EXPECT_EQ(target.x, at[0]);
        EXPECT_EQ(target.y, at[1]);
        EXPECT_EQ(target.z, at[2]);
        double d2 = 0;
        for (int i = 0; i < 3; ++i) d2 += std::pow(double(at[i] - node.world.t[i] * 32), 2);
        return std::sqrt(d2);
    };
    for (TwinClawArm& a : t->arms) {
        const TwinClawClaw& c = a.claw;
        EXPECT_NEAR(offset(c.target, c.position, c.jaw_nodes[0]), 32 * std::hypot(220.0, 40.0), 32);
        // Open, each jaw turned by its angle.
        for (int k = 0; k < 2; ++k) {
            EXPECT_NE(c.jaw_angle[k], 0) << k;
            EXPECT_NEAR(turn_z(c.jaw_nodes[k]), i16(c.jaw_angle[k]) / 16, 1) << k;
        }
    }
    EXPECT_NEAR(offset(t->turret_target, t->turret_position, t->turret_node), 32 * 80, 32);
}

// Each tail segment swings about z over 64 frames, 32, 48 and 64 steps
// (of 4,096 a turn) either way, on and on; on top of that the whole tail
// sways against the body's sideways speed.
TEST_F(TwinClaw, TheTailSwingsOnAndSwaysAgainstTheSidewaysSpeed) {
    TwinClawRecord* t = twin_claw();
    auto turn = [t](int k) { return turn_z(t->tail.nodes[k]); };
    // Coming in fast, the sway is near its fullest.
    ASSERT_TRUE(frames_until("the hover", 2000, [&] { return t->cursor.step != twinclaw_step_enter; }));
    for (int k = 0; k < 3; ++k) {
        const i16 sway = i16(t->tail.angle[k]);
        ASSERT_LT(sway, -1000) << k;
        EXPECT_NEAR(turn(k), sway / 16, 16 * (k + 2) + 1) << k;
    }
    // Long into the hover, no sway: the swing alone, still going.
    to_hover(t, 200);
    double low[3] = {1e9, 1e9, 1e9}, high[3] = {-1e9, -1e9, -1e9};
    for (int f = 0; f < 64; ++f) {
        frame();
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(t->tail.angle[k], 0) << k;
            low[k] = std::min(low[k], turn(k));
            high[k] = std::max(high[k], turn(k));
        }
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(high[k], 16 * (k + 2), 2) << k;
        EXPECT_NEAR(low[k], -16 * (k + 2), 2) << k;
    }
}

// Losing an arm, the body rolls toward the lost side, sinks while it
// turns, and from its final blast on stays where it burst.
TEST_F(TwinClaw, AnArmLossWreckRollsTowardTheLostSideSinksAndHoldsItsPlace) {
    for (int lost : {0, 1}) {
        stage(kStage3);
        g_camera_state.rotation = g_identity_matrix;  // the world is the playfield
        TwinClawRecord* t = twin_claw();
        to_hover(t, 100);
        TwinClawArm& arm = t->arms[lost];
        shot_hit(&arm.claw.sphere, kTwinClawClawHitPoints + 1);
        frame(2);
        lock_hit(&arm.target, kTwinClawArmHitPoints + 1);
        frame();
        ASSERT_EQ(t->header.state, twinclaw_arm_loss_death) << lost;
        const u16 roll0 = t->header.angles[2], turn0 = t->header.angles[1];
        const i32 y0 = t->header.position[1], z0 = t->header.position[2];
        i32 held[3] = {};
        int frames = 0, held_from = 0, hidden_from = 0;
        const auto dying_frame = [&] {
            frame();
            ++frames;
            if (!held_from && (t->body_flags & kPartWorldHeld)) {
                held_from = frames;
                // It sank and turned before it burst.
                const i16 roll = i16(t->header.angles[2] - roll0);
                EXPECT_EQ(roll, lost == 0 ? 632 : -632) << lost;
                EXPECT_EQ(i16(t->header.angles[1] - turn0), -16 * 23) << lost;
                EXPECT_LT(t->header.position[1], y0 - 1000) << lost;
                EXPECT_LT(t->header.position[2], z0 - 20000) << lost;
                for (int i = 0; i < 3; ++i) held[i] = t->header.position[i];
            } else if (held_from && !hidden_from) {
                for (int i = 0; i < 3; ++i) EXPECT_EQ(t->header.position[i], held[i]) << lost << " " << frames;
            }
            if (!hidden_from && (t->body_flags & kPartHidden)) hidden_from = frames;
        };
        ASSERT_TRUE(frames_until("the end of its death", 400, [&] { return !alive(t); }, dying_frame)) << lost;
        EXPECT_EQ(held_from, 114) << lost;
        EXPECT_EQ(hidden_from, 118) << lost;
        EXPECT_EQ(frames, 170) << lost;
    }
}

// In the core death each arm breaks off in turn and falls away outward
// on its own side, spinning, until it bursts where it is and vanishes.
TEST_F(TwinClaw, ACoreDeathFlingsEachArmOutwardAndDown) {
    g_camera_state.rotation = g_identity_matrix;  // the world is the playfield
    TwinClawRecord* t = twin_claw();
    to_hover(t, 100);
    lock_hit(&t->turret_target, kTwinClawTurretHitPoints + 1);
    frame();
    ASSERT_EQ(t->header.state, twinclaw_core_death);
    struct Watch {
        i32 from[3];
        u16 spin;
        int released = 0, held = 0, hidden = 0;
    } w[2];
    for (int f = 1; f < 190 && alive(t); ++f) {
        frame();
        for (int k = 0; k < 2; ++k) {
            TwinClawArm& a = t->arms[k];
            if (!w[k].released && a.phase >= 2) {
                w[k].released = f;
                for (int i = 0; i < 3; ++i) w[k].from[i] = a.position[i];
                w[k].spin = a.angles[0];
            }
            if (w[k].released) {  // drawn where it falls, then where it is held in the world
                i32 at[3] = {a.position[0], a.position[1], a.position[2]};
                if (a.flags & kPartWorldHeld) world_to_camera(at, a.world_held);
                for (int i = 0; i < 3; ++i) EXPECT_EQ(a.node.world.t[i], at[i] >> 5) << k << " " << f;
            }
            if (!w[k].held && (a.flags & kPartWorldHeld)) {
                w[k].held = f;
                g_camera_matrix.t[0] += 100;  // the camera moves on
                const i32 dx = a.position[0] - w[k].from[0];
                EXPECT_TRUE(k == 0 ? dx < -200 : dx > 200) << k << " " << dx;  // outward
                EXPECT_LT(a.position[1] - w[k].from[1], -1000) << k;
                EXPECT_LT(a.position[2] - w[k].from[2], -2000) << k;
                const i16 spun = i16(a.angles[0] - w[k].spin);
                EXPECT_EQ(spun, 12 * (f - w[k].released) * (k == 0 ? 1 : -1)) << k;
            }
            if (!w[k].hidden && (a.flags & kPartHidden)) w[k].hidden = f;
        }
    }
    for (int k = 0; k < 2; ++k) {
        EXPECT_GT(w[k].released, 60) << k;
        EXPECT_GT(w[k].held, w[k].released + 10) << k;
        EXPECT_EQ(w[k].hidden, w[k].held + 5) << k;
    }
    EXPECT_EQ(w[1].released - w[0].released, 4);
}

// The turret's shots: three bursts of rank_lerp3(2, 6, 10) in the hover,
// then a salvo of volleys of rank_lerp(2, 4) shots four frames apart, each
// after a wait of at least 40 frames (the escape cuts it short).
TEST_F(TwinClaw, TheTurretsBurstsAndSalvoFireTheirShotsByRank) {
    struct Case {
        u16 rank;
        size_t first_burst, bursts, volley;
    } cases[] = {{0, 2, 6, 2}, {255, 10, 30, 4}};
    for (const Case& c : cases) {
        stage(kStage3);
        g_rank = c.rank;
        TwinClawRecord* t = twin_claw(kTwinClawNoMissiles);
        to_hover(t, 224);
        EXPECT_EQ(shots(0).size(), c.first_burst) << c.rank;
        ASSERT_TRUE(frames_until("the leave", 4000, [&] { return !alive(t) || t->cursor.step != twinclaw_step_hover; }))
            << c.rank;
        EXPECT_EQ(shots(0).size(), c.bursts) << c.rank;
        std::vector<size_t> volleys;
        size_t seen = shots(0).size();
        int last = -100, f = 0;
        const auto leaving_frame = [&] {
            frame();
            ++f;
            if (shots(0).size() == seen) return;
            ASSERT_EQ(shots(0).size(), seen + 1) << c.rank;
            seen = shots(0).size();
            if (f - last == 4) {
                ++volleys.back();
            } else {
                EXPECT_GE(f - last, 40) << c.rank;
                volleys.push_back(1);
            }
            last = f;
        };
        ASSERT_TRUE(frames_until("the twin-claw enemy's end", 4000,
                                 [&] { return !alive(t) || t->header.state != twinclaw_run; }, leaving_frame))
            << c.rank;
        ASSERT_GE(volleys.size(), 2u) << c.rank;
        EXPECT_EQ(volleys[0], c.volley) << c.rank;
        EXPECT_EQ(volleys[1], c.volley) << c.rank;
    }
}

}  // namespace
