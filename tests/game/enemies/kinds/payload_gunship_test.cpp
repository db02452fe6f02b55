// The payload gunship: carried by a fake carrier, and standalone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "game/enemies/kinds/payload_gunship.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/enemies/shots/whip.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "host/ptr32.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"
#include "tests/support/bounded_wait.h"

namespace {

// What the stage-4 carrier does for the gunship it carries: it places it
// every frame, above player 1 and high over the plane.
struct FakeCarrier {
    // Kept as the first member, so the header and the whole record share one address and the cast
    // in fake_carrier_run holds.
    EnemyRecord header;
    Ptr32<PayloadGunshipRecord> cargo;
};
i32 fake_carrier_run(void* record) {
    auto& c = *static_cast<FakeCarrier*>(record);
    Matrix m{};
    rot_matrix_z(0, &m);
    const i32 position[3] = {0, 0, 20000};
    // A matrix translation counts geometry units of 32 position units: 20000 / 32 = 625 exactly.
    // The gunship is handed the same place twice, in both scales, and the two have to agree.
    for (i32 i = 0; i < 3; ++i) m.t[i] = position[i] / 32;
    if (c.cargo) payload_gunship_carry(c.cargo.get(), m, position);
    return 0;
}

class Payload : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage4);
        // The two entries supply 16 + 8 = 24 objects. Models 0 to 15 belong to the first entry and
        // 16 to 23 to the second, which is why the colour test looks at 0, 16 and 23.
        model_entries(kPayloadRows[kPayloadStage4].model_file,
                      {{.entry = kPayloadFirstEntry, .objects = 16}, {.entry = kPayloadSecondEntry, .objects = 8}});
    }
    static u32 type() { return kind_type_id(kPayloadRows[kPayloadStage4]); }
    // Spawns a gunship with parameter 0 and links it to its carrier before the first frame runs,
    // so no frame passes with an empty cargo. On return the setup frame is done and the gunship's
    // timer is still 0.
    PayloadGunshipRecord* carried() {
        auto* carrier = fake_carrier<FakeCarrier>(fake_carrier_run);
        auto* g = spawn<PayloadGunshipRecord>(type(), {0, 0, 20000}, 0);
        carrier->cargo = g;
        frame();
        return g;
    }
    // Parameter 1 makes it standalone, with no carrier to place it. Its setup frame leaves the
    // timer at 359, so it skips nearly all of the wait a carried one goes through.
    PayloadGunshipRecord* standalone() {
        auto* g = spawn<PayloadGunshipRecord>(type(), {0, 0, 20000}, 1);
        frame();
        return g;
    }
    // A failed ASSERT in a helper returns from the helper only. After a timeout the calling test
    // carries on, and its own checks then fail as well.
    void until(PayloadGunshipRecord* g, ObjectState* state) {
        ASSERT_TRUE(frames_until("the awaited state", 1200, [&] { return g->header.state == state; }));
    }
    // Frames until the state's timer shows `t` (the timer counts at the
    // end of each frame).
    void until_timer(PayloadGunshipRecord* g, i16 t) {
        ASSERT_TRUE(frames_until("the awaited timer", 1200, [&] { return g->timer == t; })) << t;
    }
    // Deals one point more than is left, taking the count below zero. The target must already
    // exist: before that its count is -1, and the hit would come to 0 points. Hence the calls to
    // until_targets first.
    void kill(LockTarget* t) { lock_hit(t, t->hit_points + 1); }
    // Frames of the enemy pool and the shot pool together, for the whips.
    void both(u32 n = 1) {
        // The order is fixed within each round: enemies, then shots, then effects. Tests that
        // follow a whip's phase or count aging effects need this instead of frame().
        for (u32 i = 0; i < n; ++i) {
            frame();
            shot_frame();
            effect_frame();
        }
    }
    // A carried gunship at rank 128 in its missiles state, its six whips out.
    PayloadGunshipRecord* whipping() {
        // The rank has to be set before the spawn, because the setup frame already derives values
        // such as the fire interval from it.
        g_rank = 128;
        auto* g = carried();
        until(g, payload_gunship_missiles);
        until_timer(g, 90);
        return g;
    }
    static std::vector<ShotRecord*> whips() { return shots(u16(stage_type_id(kS4Whip))); }
    // Until its targets exist.
    void until_targets(PayloadGunshipRecord* g) {
        // The hull's count stands in for all seven targets, which are made in the same frame. It
        // reads -1 until then, and 400 frames leave room for a carried gunship's wait of 360.
        ASSERT_TRUE(frames_until("its targets", 400, [&] { return g->target.hit_points >= 0; }));
        ASSERT_EQ(g->target.hit_points, kPayloadHullHitPoints);
    }
};

TEST_F(Payload, CannotBeLockedOrHitBeforeFrame360) {
    auto* g = carried();
    // More than enough to destroy the hull if it counted. The checks below show that it leaves no
    // trace, not even once the targets appear.
    lock_hit(&g->target, 100000);
    // The timer is compared before it is counted up. These 360 frames take it from 0 to 360
    // without making the targets, and one more frame is needed.
    frame(360);
    EXPECT_EQ(g->timer, 360);
    EXPECT_EQ(g->target.hit_points, -1);
    EXPECT_EQ(g->target.source, 0u) << "no target yet";
    for (const LockTarget& t : g->pod_target) EXPECT_EQ(t.hit_points, -1);
    frame();  // the frame that begins at 360 makes the seven targets
    EXPECT_EQ(g->target.hit_points, kPayloadHullHitPoints);
    EXPECT_EQ(g->pod_target[3].hit_points, kPayloadPodHitPoints);
    EXPECT_EQ(g->arm_target[1].hit_points, kPayloadArmHitPoints);
    lock_hit(&g->target, 19);
    frame();
    EXPECT_EQ(g->target.hit_points, kPayloadHullHitPoints - 19);
    EXPECT_TRUE(alive(g));
}

TEST_F(Payload, TheStandaloneOneStartsAFrameLateAtHalfAgainTheSize) {
    // From 359, one frame brings the timer to 360 and the next one, beginning at 360, makes the
    // targets.
    auto* g = standalone();
    EXPECT_EQ(g->timer, 359);
    frame();
    EXPECT_EQ(g->target.hit_points, -1);
    frame();
    EXPECT_EQ(g->target.hit_points, kPayloadHullHitPoints);
    // 4096 stands for 1.0 in a rotation matrix, so 1.5 times is 6144. A quarter turn moves the
    // scale off the diagonal into m[1][0], with a sign that depends on the direction of the turn.
    EXPECT_EQ(std::abs(g->nodes[0].local.m[1][0]), 6144) << "turned a quarter, 1.5 times";
    // The carried interval at rank 64 is 15 frames, and 4 * 15 = 60.
    EXPECT_EQ(g->fire_interval, 60) << "four times the carried gunship's interval at rank 64";
}

// It comes with its pods open (84 and 98 steps) and its arms folded on
// the top plate, above the hull; at frame 601 the arms start to unfold, with
// their sound, and the missiles begin.
TEST_F(Payload, ItComesWithPodsOpenAndArmsFoldedOnTopThenUnfoldsAt601) {
    auto* g = carried();
    frame();
    EXPECT_EQ(std::vector<i16>(std::begin(g->pod_open), std::end(g->pod_open)), (std::vector<i16>{84, 84, 98, 98}));
    EXPECT_TRUE(sounds().empty()) << "no whip sound to stop yet";
    for (i32 k = 0; k < 2; ++k) {
        EXPECT_EQ(g->arm_state[k], kPayloadFolded) << k;
        // An untilted node would have exactly 4096, or 1.0, here.
        EXPECT_NE(g->nodes[pod_base_node(k)].local.m[0][0], 4096) << "the pods sit tilted " << k;
        const Matrix& arm = g->nodes[payload_folded_node(k)].world;
        // World matrices are in geometry units, so the folded arms sit more than 200 * 32 = 6400
        // position units above the plate, and 175 units to either side of the hull's centre.
        EXPECT_GT(arm.t[2], g->nodes[kTopPlateNode].world.t[2] + 200) << k;
        EXPECT_NEAR(arm.t[0], g->nodes[0].world.t[0] + (k ? 175 : -175), 8) << k;
    }
    until(g, payload_gunship_missiles);
    EXPECT_EQ(g->timer, 1) << "the missiles' first frame runs in the frame of the switch";
    EXPECT_EQ(g->arm_state[0], kPayloadMoving);
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), test_support::SoundCall{3, 3, false}), 1);
}

// The standalone one wears its own colours: every CLUT of the carried
// look, in both buffers, moved to its own.
TEST_F(Payload, TheStandaloneOneWearsItsOwnColours) {
    for (u32 standalone : {0u, 1u}) {
        stage(kStage4);
        model_entries(kPayloadRows[kPayloadStage4].model_file,
                      {{.entry = kPayloadFirstEntry, .objects = 16, .clut = 16692},
                       {.entry = kPayloadSecondEntry, .objects = 8, .clut = 16692}});
        auto* g = spawn<PayloadGunshipRecord>(type(), {0, 0, 20000}, standalone);
        frame();
        for (i32 m : {0, 16, 23}) {
            for (u32 b = 0; b < 2; ++b) {
                const std::vector<u16> cluts = packet_cluts(g->models[m], b);
                // Without this check an empty list would pass the next one, which compares it with
                // a list of its own length.
                ASSERT_FALSE(cluts.empty());
                EXPECT_EQ(cluts, std::vector<u16>(cluts.size(), standalone ? 16820 : 16692)) << m << " " << b;
            }
        }
    }
}

// The expected values fit 17 less rank / 32 rounded up: rank 1 already costs a frame, 33 and 64
// both cost two, and 128 costs four, giving 13.
TEST_F(Payload, FireIntervalByRank) {
    struct Case {
        u16 rank;
        i16 interval;
    } cases[] = {{0, 17}, {1, 16}, {33, 15}, {64, 15}, {128, 13}};
    for (const Case& c : cases) {
        stage(kStage4);
        g_rank = c.rank;
        EXPECT_EQ(carried()->fire_interval, c.interval) << c.rank;
    }
}

// Ranks 63 and 64 lie on either side of the step from four to six. The charges are counted at
// timer 30 and the whips that follow them at 81.
TEST_F(Payload, FourChargesAtRank63SixAbove) {
    struct Case {
        u16 rank;
        size_t charges, whips;
    } cases[] = {{63, 4, 4}, {64, 6, 6}};
    for (const Case& c : cases) {
        stage(kStage4);
        g_rank = c.rank;
        auto* g = carried();
        until(g, payload_gunship_missiles);
        until_timer(g, 30);
        EXPECT_EQ(effects(kEffectChargeGlow).size(), c.charges) << c.rank;
        until_timer(g, 81);
        EXPECT_EQ(shots(u16(stage_type_id(kS4Whip))).size(), c.whips) << c.rank;
        // The whip count is kept on the gunship too. Each whip's root is then compared by address:
        // it must point into this very record, not at a copy of the point.
        EXPECT_EQ(g->missile_count, i16(c.whips));
        for (ShotRecord* s : shots(u16(stage_type_id(kS4Whip))))
            EXPECT_EQ(reinterpret_cast<WhipRecord*>(s)->root.get(), g->core_point);
    }
}

// After the missiles the pods take turns, one every (now doubled)
// interval: four intervals make a round.
TEST_F(Payload, InThePodsStateThePodsTakeTurns) {
    g_rank = 128;
    auto* g = carried();
    until(g, payload_gunship_pods);
    // At rank 128 the interval is 13 frames, doubled to 26 on entering this state.
    EXPECT_EQ(g->fire_interval, 26);
    const i16 round = g->pod_round;
    std::vector<i16> turns;
    for (int i = 0; i < 4 * 26; ++i) {
        // Read before the frame runs, so that a change of turn shows up as a difference
        // afterwards.
        const i16 pod = g->pod_index;
        frame();
        // The timer has already counted up when frame() returns, so one less is the value the
        // frame worked with. The turns therefore fall on exact multiples of 26.
        if (g->pod_index != pod) turns.push_back(g->timer - 1);
    }
    EXPECT_EQ(turns, (std::vector<i16>{26, 52, 78, 104}));
    // The fourth turn wraps the index from 3 back to 0 and adds one to the round count.
    EXPECT_EQ(g->pod_round, round + 1);
    EXPECT_EQ(g->pod_index, 0);
}

TEST_F(Payload, InTheMissilesStateAPodFiresOnlyOnceTheOppositeArmIsDead) {
    g_rank = 128;
    player_at(-8000, -30000);  // where every pod can reach
    auto* g = carried();
    until(g, payload_gunship_missiles);
    frame(60);
    EXPECT_EQ(shots(6).size(), 0u) << "both arms alive";
    kill(&g->arm_target[1]);
    frame();
    EXPECT_EQ(g->arm_state[1], kPayloadLostUnfolded);
    // Four intervals give every pod its turn once: 4 * 13 = 52 frames at this rank. Pods 1 and 3
    // pass theirs without firing, as arm 0 is still alive.
    frame(4 * g->fire_interval);
    std::vector<ShotRecord*> fired = shots(6);
    ASSERT_EQ(fired.size(), 2u) << "pods 0 and 2, one round";
}

// An arm opens its shoulder, then its bend, then its tip, two steps a frame,
// and folds back in the reverse order.
TEST_F(Payload, ArmsUnfoldIn56StepsAndFoldBack) {
    auto* g = carried();
    g->arm_state[0] = kPayloadMoving;
    int steps = 0;
    // Steps of arm 0 until it stops moving.
    const auto arm_steps = [&](const char* what, i32 close) {
        // Calls the arm step directly and runs no frames, so the count holds the arm's steps
        // alone, free of the gunship's own state.
        return test_support::wait_for(what, 200, [&] { return g->arm_state[0] != kPayloadMoving; },
                                      [&] { payload_gunship_arm_step(g, 0, close), ++steps; });
    };
    ASSERT_TRUE(arm_steps("the arm unfolded", 0));
    // Shoulder, bend and tip in that order, one after the other and not overlapping, which is why
    // their lengths add up to 56.
    EXPECT_EQ(steps, 24 + 20 + 12);
    EXPECT_EQ(g->arm_state[0], kPayloadUnfolded);
    // The step function leaves the moving state when it finishes, so it has to be set again before
    // the arm can fold.
    g->arm_state[0] = kPayloadMoving;
    steps = 0;
    ASSERT_TRUE(arm_steps("the arm folded", 1));
    EXPECT_EQ(steps, 56);
    EXPECT_EQ(g->arm_state[0], kPayloadFolded);
    // The OR is 0 only if all three joints are back at 0.
    EXPECT_EQ(g->arm_open[0] | g->arm_bend[0] | g->arm_tip[0], 0);
}

// In the missiles state each arm's three charges glow at its own tip: arm 0
// on the hull's -x side, arm 1 on its +x side.
TEST_F(Payload, EachArmsChargesGlowAtItsOwnTip) {
    g_rank = 128;
    auto* g = carried();
    until(g, payload_gunship_missiles);
    until_timer(g, 30);
    // Charges 0 to 2 belong to arm 0 and 3 to 5 to arm 1. The margin of 16384 is 512 geometry
    // units, so a charge glowing at the hull's centre fails on either side.
    for (int c = 0; c < 6; ++c) {
        const EffectRecord* e = effect_from_handle(&g->charges[c]);
        ASSERT_NE(e, nullptr) << c;
        if (c < 3) {
            EXPECT_LT(e->position[0], g->core_point[0] - 16384) << c;
        } else {
            EXPECT_GT(e->position[0], g->core_point[0] + 16384) << c;
        }
    }
}

TEST_F(Payload, WhipsSweepWithTheTopPlateThenFade) {
    g_rank = 128;
    // With the player on the -x side the gunship picks side 1 and a steering target of 8192, as
    // checked below.
    player_at(-20000, 0);
    auto* g = carried();
    until(g, payload_gunship_missiles);
    until_timer(g, 81);
    EXPECT_EQ(g->side, 1);
    EXPECT_EQ(g->steer.target, 8192);
    // The whips' phases advance in the shot pool, so frame() alone would not bring them to their
    // fade.
    ASSERT_TRUE(frames_until("attack frame 120", 400, [&] { return g->attack_clock >= 120; }, [&] { both(); }));
    EXPECT_EQ(g->missile_count, -1) << "all released, their sound stopped";
    EXPECT_NE(g->steer.current, 0);
    for (ShotRecord* s : shots(u16(stage_type_id(kS4Whip))))
        EXPECT_EQ(reinterpret_cast<WhipRecord*>(s)->phase, kWhipFade);
    // The gunship has let go of all its handles, although the whips may still be fading in the
    // pool.
    for (const ObjectHandle& h : g->missiles) EXPECT_EQ(h.slot, kNoSlot);
}

TEST_F(Payload, TheStandaloneArmsBlowOffAtMissilesFrame80) {
    auto* g = standalone();
    until(g, payload_gunship_missiles);
    until_timer(g, 80);
    EXPECT_EQ(g->arm_state[0], kPayloadUnfolded);
    const u32 score = g_players[0].score;
    // At timer 80 the arms are whole and this frame blows them off. A carried gunship would have
    // its whips out by timer 81, so none ever appear here.
    frame();
    EXPECT_EQ(g->arm_state[0], kPayloadLostUnfolded);
    EXPECT_EQ(g->arm_state[1], kPayloadLostUnfolded);
    EXPECT_EQ(g->arm_target[0].hit_points, -1);
    EXPECT_EQ(g_players[0].score, score) << "nothing scored";
    EXPECT_EQ(shots(u16(stage_type_id(kS4Whip))).size(), 0u) << "never a whip";
    // The frame that lost the arms and these 80 make 81, the same delay after which a lost pod
    // burns out.
    frame(80);
    EXPECT_EQ(g->arm_state[0], kPayloadBurntOut);
}

TEST_F(Payload, LandingAndDepartureEndItAsGaugeKillOrEscape) {
    struct Case {
        PayloadLanding how;
        bool destroyed;
        u16 escaped;
        bool gauge_lowered;
    } cases[] = {{kPayloadLanded, false, 1, true}, {kPayloadCarrierLeft, false, 1, false}, {kPayloadLanded, true, 0, false}};
    for (const Case& c : cases) {
        stage(kStage4);
        // Starts half full, so that a lowered gauge can be told from an unchanged one.
        gauge_percent(50);
        auto* g = carried();
        until_targets(g);
        if (c.destroyed) {
            kill(&g->target);
            frame();
            EXPECT_EQ(g->header.state, payload_gunship_dying);
        }
        // The crash comes before the landing. One frame later a living gunship is in its hold
        // state, while a destroyed one goes on dying and later counts neither as escaped nor
        // against the gauge.
        payload_gunship_crash(g);
        frame();
        if (!c.destroyed) {
            EXPECT_EQ(g->header.state, payload_gunship_hold);
        }
        // Read after the crash, so the differences below come from the landing alone.
        const u16 escaped = g_enemy_tallies.escaped;
        const i32 gauge = g_encroachment_target;
        payload_gunship_land(g, c.how);
        frame();
        EXPECT_EQ(g_enemy_tallies.escaped - escaped, c.escaped) << int(c.how) << c.destroyed;
        EXPECT_EQ(g_encroachment_target < gauge, c.gauge_lowered) << int(c.how) << c.destroyed;
        frame(2);
        EXPECT_FALSE(alive(g));
    }
}

// Its whips hold on to its core point: ending, it ends them with it, and
// frees its models.
TEST_F(Payload, ItsEndEndsTheWhipsThatHoldOnToItAndFreesItsModels) {
    auto* g = whipping();
    ASSERT_EQ(whips().size(), 6u);
    // Each whip's root points into the gunship's record. Entering the end state directly shows
    // that the end itself stops the whips, before anything can follow a pointer into a freed
    // record.
    g->header.state = object_end_free_models24;
    frame();
    EXPECT_FALSE(alive(g));
    for (ShotRecord* s : whips()) EXPECT_EQ(s->state, nullptr);
    for (const ModelInstance& m : g->models) EXPECT_FALSE(m.packets) << "its models freed";
}

TEST_F(Payload, TheCarriersCrashDropsTheWhipsAndTheTargets) {
    auto* g = whipping();
    ASSERT_EQ(whips().size(), 6u);
    payload_gunship_crash(g);
    frame();
    EXPECT_EQ(g->header.state, payload_gunship_hold);
    EXPECT_EQ(g->crash_flag, 2);
    frame();
    EXPECT_EQ(shots(u16(stage_type_id(kS4Whip))).size(), 0u);
    // Would destroy the hull if its target were still there.
    lock_hit(&g->target, 100000);
    frame();
    EXPECT_TRUE(alive(g)) << "no longer fights";
}

// Scored at their bases (large targets, no chain factor): a pod 500, an
// arm 800, the hull 2,000.
TEST_F(Payload, EachPartScoresItsOwn) {
    struct Case {
        const char* part;
        // A function and not a pointer to the target, because each case spawns its own gunship
        // after this table is built.
        LockTarget* (*target)(PayloadGunshipRecord*);
        u32 score;
    } cases[] = {{"pod", [](PayloadGunshipRecord* g) { return &g->pod_target[1]; }, 500},
                 {"arm", [](PayloadGunshipRecord* g) { return &g->arm_target[0]; }, 800},
                 {"hull", [](PayloadGunshipRecord* g) { return &g->target; }, 2000}};
    for (const Case& c : cases) {
        stage(kStage4);
        auto* g = carried();
        until_targets(g);
        LockTarget* t = c.target(g);
        t->flags |= kTargetLarge;
        const u32 before = g_players[0].score;
        kill(t);
        frame();
        EXPECT_EQ(g_players[0].score - before, c.score) << c.part;
    }
}

TEST_F(Payload, APodDiesToLocksAndItsLidFallsAway) {
    auto* g = carried();
    until_targets(g);
    kill(&g->pod_target[2]);
    frame();
    EXPECT_EQ(g->pod_state[2], kPayloadLost);
    EXPECT_GT(g_players[0].score, 0u);
    frame(20);
    const i32 z = g->nodes[pod_lid_node(2)].local.t[2];
    // The fall step grows by 8 a frame: the frame of the kill and the 20 after it give 8 * 21 =
    // 168.
    EXPECT_EQ(g->falls[pod_lid_node(2)].fall_step, 8 * 21);
    // Brings the total to 21 + 59 = 80 frames with the pod still counted as lost. The next frame
    // burns it out.
    frame(59);
    EXPECT_LT(g->nodes[pod_lid_node(2)].local.t[2], z) << "thrown up, it falls";
    EXPECT_EQ(g->pod_state[2], kPayloadLost);
    frame();
    EXPECT_EQ(g->pod_state[2], -2) << "burnt out after 80 frames";
}

TEST_F(Payload, TheHullDiesInA192FrameExplosionThatStartsAtItsPosition) {
    auto* g = standalone();
    until_targets(g);
    kill(&g->target);
    frame();
    EXPECT_EQ(g->header.state, payload_gunship_dying);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    EXPECT_EQ(g_players[0].score, 2000u);
    EXPECT_EQ(g_shot_pool.cancel, 1) << "its fall clears the enemy shots";
    for (i16 s : g->pod_state) EXPECT_EQ(s, kPayloadLost);
    // Moves the camera along y so that the hull's position and the camera's step differ, and the
    // last flash shows which one it was placed by.
    camera_step(0, 3000, 0);
    ASSERT_TRUE(frames_until("the fall's frame 192", 200, [&] { return g->timer == 192; }, [&] { both(); }));
    // Counted just before the final frame, so a larger number afterwards proves that this frame
    // added a flash.
    const size_t flashes = effects(kEffectFlashShort).size();
    frame();
    EXPECT_EQ(g->header.state, kind_end_next_frame<kPayloadTail>);
    std::vector<EffectRecord*> now = effects(kEffectFlashShort);
    ASSERT_GT(now.size(), flashes);
    const EffectRecord* last = now.back();
    EXPECT_EQ(last->position[1], g->header.position[1]) << "at the hull, not at the camera's step";
    frame(2);
    EXPECT_FALSE(alive(g));
}

TEST_F(Payload, ItLeavesAsEscapedOffTheScreenInThePodsState) {
    auto* g = standalone();
    until(g, payload_gunship_pods);
    frame();
    // 672 is the last screen x that still counts as inside, and 673 is the first at which the
    // gunship leaves.
    screen_at(&g->target, 672, 0);
    frame();
    EXPECT_EQ(g->header.state, payload_gunship_pods);
    screen_at(&g->target, 673, 0);
    frame();
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    frame(2);
    EXPECT_FALSE(alive(g));
}

TEST_F(Payload, ASecondModelThatFailsFreesTheFirst) {
    auto* g = spawn<PayloadGunshipRecord>(type(), {}, 0);
    // Each object takes one allocation, so the first model's 16 succeed and the 17th, the second
    // model's first, fails. The setup must then give back all 16 and leave the gunship uncounted.
    fail_allocation(17);
    frame();
    EXPECT_FALSE(alive(g));
    for (const ModelInstance& m : g->models) EXPECT_FALSE(m.packets);
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    test_support::expect_distinct_addresses({{"payload gunship", g_payload_gunship_rows}});
}

}  // namespace
