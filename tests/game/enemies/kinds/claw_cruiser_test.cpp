// The claw cruiser of stage 6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include "game/enemies/kinds/claw_cruiser.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/runtime/game_state.h"
#include "tests/support/copies.h"
#include "game/play/lock/collision_shapes.h"
#include "game/runtime/display.h"
#include "tests/support/kind_harness.h"
#include "tests/support/bounded_wait.h"

namespace {

// Plays the claw cruiser of stage 6 on a harness that runs the object pools frame by frame without
// the rest of the game. Setup picks the stage, supplies the model entries and parks the player far
// off before anything is spawned. Each test then lets the course clock carry the cruiser to a
// known frame or strikes one of its parts, and reads the record, the tallies, the score and the
// sounds. Beams and bursts live in the shot and effect pools, so tests that watch them must
// advance all three pools, while tests of the hull and its parts can run the enemy pool alone.
class Cruiser : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage6);
        // These must stand before any spawn, since the record builds its models in its first
        // frame.
        model_entries(kClawCruiserRows[kClawCruiserStage6].model_file,
                      {{.entry = kBeamModelEntry, .objects = 1},
                       {.entry = kClawCruiserFirstEntry, .objects = 16},
                       {.entry = kClawCruiserSecondEntry, .objects = 16}});
        player_at(0, -30000);
    }
    static u32 type() { return kind_type_id(kClawCruiserRows[kClawCruiserStage6]); }
    // The record comes back with one frame already run, so a test's own frame counts start from
    // its second.
    ClawCruiserRecord* cruiser() {
        auto* c = spawn<ClawCruiserRecord>(type(), {20000, 0, 20000}, 0);
        frame();
        return c;
    }
    // Frames of the enemy, shot and effect pools together (beams and
    // bursts run in theirs).
    void all(u32 n = 1) {
        // The enemy pool goes first, so a beam or burst the cruiser starts or stops is seen by its
        // own pool in the same pass.
        for (u32 i = 0; i < n; ++i) {
            frame();
            shot_frame();
            effect_frame();
        }
    }
    // Until the course clock shows `f`.
    void until_frame(ClawCruiserRecord* c, i16 f) {
        // Waiting also ends if the cruiser is gone, so an early death fails at once rather than
        // after 2000 passes. The exact comparison that follows catches a clock that was already
        // beyond the wanted frame.
        ASSERT_TRUE(frames_until("the course frame", 2000, [&] { return !alive(c) || c->frame >= f; }, [&] { all(); }));
        ASSERT_EQ(c->frame, f);
    }
    // One point more than the target has left, so its total goes below zero and does not rest on
    // it.
    static void kill(LockTarget* t) { lock_hit(t, t->hit_points + 1); }
};

// Records the mode, height and heading at each change of mode and compares the whole course at the
// end, so one run covers each row, the climb, the descent, the turn and the escape.
TEST_F(Cruiser, TheCourseRowsPickTheModesAndItEscapesAtFrame1621) {
    auto* c = cruiser();
    std::vector<i16> modes{c->mode};
    // The hull rises 55 x 352 as its arms open and sinks as they close.
    std::vector<i32> heights{c->header.position[2]};
    // Each row turns it toward its heading.
    std::vector<i16> headings{i16(c->heading.target)};
    const auto course_frame = [&] {
        all();
        // Only a change is logged. Two rows in succession with the same mode would leave a single
        // entry.
        if (c->mode != modes.back()) {
            modes.push_back(c->mode);
            heights.push_back(c->header.position[2] - heights[0]);
            headings.push_back(i16(c->heading.target));
            // The pods open for their volleys and close as the arms open.
            if (c->mode == 1 || c->mode == 3)
                for (i16 pod : c->pod_state) {
                    EXPECT_EQ(pod, c->mode == 1 ? kCruiserUnfolded : kCruiserFolded);
                }
        }
        // Frame 1620 is the last before the escape, so the tally must still be empty here.
        if (c->frame == 1620) {
            EXPECT_EQ(g_enemy_tallies.escaped, 0);
        }
    };
    ASSERT_TRUE(frames_until("the cruiser's leave", 2000,
                             [&] { return !alive(c) || c->header.state != claw_cruiser_run; }, course_frame));
    EXPECT_EQ(modes, (std::vector<i16>{0, 1, 2, 3, 4, 5, 3, 6, 1, 7}));
    // Until now the first entry held the absolute starting height that the others were measured
    // from. Zero makes it relative like the rest.
    heights[0] = 0;
    // The climb moves in steps of 352. One step is already done in the frame that enters mode 2,
    // and 55 of them, 19360, by the time mode 3 begins. The descent mirrors this: one step is gone
    // on entering mode 6, and the hull is back at its start height for the second mode 1.
    EXPECT_EQ(heights, (std::vector<i32>{0, 0, 352, 19360, 19360, 19360, 19360, 19360 - 352, 0, 0}));
    // A full turn is 65536, so the signed reading of -16384 is a quarter turn. The cast is needed
    // because angles past the half turn would otherwise read as large positive numbers.
    EXPECT_EQ(headings, (std::vector<i16>{-2048, -10240, -16384, -16384, -16384, -11264, -11264, -16384, -16384,
                                          -16384}));
    EXPECT_EQ(i16(c->header.angles[2]), -16384) << "its nose came round";
    EXPECT_EQ(c->frame, kClawCruiserEscapeFrame);
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    EXPECT_EQ(c->header.state, object_end_free_models32);
    EXPECT_EQ(c->row, 9) << "the last row never applies";
    // The bursts' and the beams' sounds stop once at the end of each of
    // their two modes.
    auto stops = [](i32 bank, i32 program) {
        return std::count(sounds().begin(), sounds().end(), test_support::SoundCall{bank, program, true});
    };
    EXPECT_EQ(stops(1, 56), 2);
    EXPECT_EQ(stops(13, 0), 2);
    // The end state set above does its work on the following frame, so the record is freed only
    // now.
    frame();
    EXPECT_FALSE(alive(c));
}

// With the frame run by cruiser(), the markers last through three frames and are overwritten in
// the fourth. Tests that strike a part early therefore run three frames first.
TEST_F(Cruiser, NoTargetIsUpdatedBeforeFrame3) {
    auto* c = cruiser();
    c->target.screen_x = 1234;
    c->pod_target[0].screen_x = 1234;
    frame(2);
    EXPECT_EQ(c->target.screen_x, 1234);
    EXPECT_EQ(c->pod_target[0].screen_x, 1234);
    frame();
    EXPECT_NE(c->target.screen_x, 1234);
    EXPECT_NE(c->pod_target[0].screen_x, 1234);
}

// The hull moves by its velocity and is drawn where it is, its parts with
// it; the models drawn are those of the arms' present shape.
TEST_F(Cruiser, TheHullIsDrawnWhereItMovesWithItsArmsPresentShape) {
    auto* c = cruiser();
    frame(3);
    // Gives the draw bits of one arm as a pair, the folded model first and the shoulder of the
    // unfolded one second. Just one of the two may be set at the times checked here.
    auto arm_bits = [c](i32 k) {
        return std::pair{(c->draw_mask >> cruiser_folded_node(k)) & 1, (c->draw_mask >> cruiser_shoulder_node(k)) & 1};
    };
    for (i32 k = 0; k < 2; ++k) EXPECT_EQ(arm_bits(k), (std::pair{1u, 0u})) << "folded " << k;
    // Bit 0 is the hull itself. With the top plate and the base and lid of each pod it makes up
    // the parts that are drawn whatever shape the arms have.
    u32 always = 1u | 1u << kTopPlateNode;
    for (i32 k = 0; k < kHullPods; ++k) always |= 1u << pod_base_node(k) | 1u << pod_lid_node(k);
    EXPECT_EQ(c->draw_mask & always, always);
    // Its lock point, the core, high over the hull.
    EXPECT_NEAR(c->core_point[2], c->header.position[2] + kHullCoreHeight, 32);
    const auto hull_points = [c] { return packet_first_points(c->models[0], g_packet_buffer_index ^ 1); };
    const auto drawn = hull_points();
    // The plate's height over the hull, taken once so that the loop can show the two move as one
    // body.
    const i32 plate = c->nodes[kTopPlateNode].world.t[2] - c->nodes[0].world.t[2];
    for (int f = 0; f < 2; ++f) {
        i32 from[3], pod_from[kHullPods][3];
        std::copy(c->header.position, c->header.position + 3, from);
        for (i32 k = 0; k < kHullPods; ++k) std::copy(c->pod_point[k], c->pod_point[k] + 3, pod_from[k]);
        frame();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c->header.position[i] - from[i], c->header.velocity[i]) << i;
            // Nodes work in units of 32 positions, hence the shift: a position of 20000 is 625 in
            // its node.
            EXPECT_EQ(c->nodes[0].world.t[i], c->header.position[i] >> 5) << i;
        }
        // The pods' lock points go with it (while the pods move a little).
        for (i32 k = 0; k < kHullPods; ++k) {
            EXPECT_NEAR(c->pod_point[k][0] - pod_from[k][0], c->header.velocity[0], 128) << "pod " << k;
        }
        EXPECT_EQ(c->nodes[kTopPlateNode].world.t[2] - c->nodes[0].world.t[2], plate);
    }
    // A guard for the comparison below: at over 512 a frame the hull shifts more than 16 node
    // units each time, enough to show in the drawn points.
    ASSERT_LT(c->header.velocity[0], -512);
    const auto moved = hull_points();
    ASSERT_EQ(moved.size(), drawn.size());
    // Drawn moving left (faces turned away would keep their points).
    size_t left = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        // No point may go right, but a point may stay, so the count of those that did move left is
        // checked separately after the loop.
        EXPECT_LE(moved[i].first, drawn[i].first) << i;
        left += moved[i].first < drawn[i].first;
    }
    EXPECT_GT(left, 0u);
    until_frame(c, 602);
    ASSERT_EQ(c->arm_state[0], kCruiserUnfolded);
    for (i32 k = 0; k < 2; ++k) EXPECT_EQ(arm_bits(k), (std::pair{0u, 1u})) << "unfolded " << k;
}

// Each arm offers its lock target and its sphere every frame, at its lock
// point: (0, +-228, 114) of its folded model.
TEST_F(Cruiser, EachArmOffersItsTargetAndSphereAtItsArm) {
    auto* c = spawn<ClawCruiserRecord>(type(), {20000, 0, -18848}, 0);  // the arms on the plane
    frame(4);
    // Marks both targets with a position that the next frame has to replace.
    for (LockTarget& t : c->arm_target) screen_at(&t, 3, 3);
    frame();
    // The buffer counts bytes. Room for two spheres and no more means that the arms put in one
    // each and the hull and pods none.
    EXPECT_EQ(g_shape_buffer.used, 2 * sizeof(SphereEntry));
    for (i32 k = 0; k < 2; ++k) {
        // A change in either coordinate is enough, since one of the two could land on 3 by chance.
        EXPECT_TRUE(c->arm_target[k].screen_x != 3 || c->arm_target[k].screen_y != 3) << k;
        const CoordNode& n = c->nodes[cruiser_folded_node(k)];
        double d2 = 0;
        for (int i = 0; i < 3; ++i) d2 += std::pow(double(c->arm_point[k][i] - n.world.t[i] * 32), 2);
        // Distance from the node is compared, not the offset itself, because turning the arm
        // changes the offset's direction but not its length. The length is about 254.9 node units,
        // or 8157 in positions, and 64 allows two node units of rounding.
        EXPECT_NEAR(std::sqrt(d2), 32 * std::hypot(228.0, 114.0), 64) << k;
    }
}

// The guns have targets of their own, but what they take is charged to the hull once a frame, and
// a special hit on the hull in that frame cancels the charge.
TEST_F(Cruiser, ASpecialHitOnTheHullVoidsThatFramesGunDamage) {
    auto* c = cruiser();
    frame(3);
    lock_hit(&c->gun_target[0], 100);
    special_hit(&c->target);
    frame();
    EXPECT_EQ(c->target.hit_points, kClawCruiserHullHitPoints);
    lock_hit(&c->gun_target[1], 100);
    frame();
    EXPECT_EQ(c->target.hit_points, kClawCruiserHullHitPoints - 100) << "a gun's damage counts against the hull";
    // The hull is 100 short of full here, so a hit of its full points on a gun takes it to -100
    // and kills it.
    lock_hit(&c->gun_target[0], kClawCruiserHullHitPoints);
    frame();
    EXPECT_EQ(c->header.state, claw_cruiser_dying);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
}

// Calls the step functions directly, without frames, so that the counts measure the parts' own
// motion and nothing from the course interferes.
TEST_F(Cruiser, ArmsUnfoldIn104StepsPodsOpenIn42And49AndClose) {
    auto* c = cruiser();
    // A part has to be marked as moving first: the counting loop stops as soon as the state is
    // anything else, so it would otherwise end with no steps.
    c->arm_state[0] = c->pod_state[0] = c->pod_state[2] = kCruiserMoving;
    i32 arm = 0, pod0 = 0, pod2 = 0;
    // Steps of one part until it stops moving.
    const auto steps_until_still = [](const char* what, const i16& state, i32& steps, const auto& step) {
        return test_support::wait_for(what, 200, [&] { return state != kCruiserMoving; }, [&] { step(), ++steps; });
    };
    // The last argument gives the direction: 0 opens the part and 1, used further down, closes it.
    ASSERT_TRUE(steps_until_still("the arm unfolded", c->arm_state[0], arm, [&] { claw_cruiser_arm_step(c, 0, 0); }));
    ASSERT_TRUE(steps_until_still("pod 0 open", c->pod_state[0], pod0, [&] { claw_cruiser_pod_step(c, 0, 0); }));
    ASSERT_TRUE(steps_until_still("pod 2 open", c->pod_state[2], pod2, [&] { claw_cruiser_pod_step(c, 2, 0); }));
    // Unfolding takes 104 steps in all, and folding must take as many.
    EXPECT_EQ(arm, 48 + 24 + 32);
    EXPECT_EQ(c->elbow_open[0], 48);
    EXPECT_EQ(c->hand_open[0], 48);
    EXPECT_EQ(c->claw_open[0], 64);
    EXPECT_EQ(pod0, 42);
    EXPECT_EQ(pod2, 49);
    // Back to moving from the unfolded end, with the counter cleared so that the fold is counted
    // alone.
    c->arm_state[0] = kCruiserMoving;
    arm = 0;
    ASSERT_TRUE(steps_until_still("the arm folded", c->arm_state[0], arm, [&] { claw_cruiser_arm_step(c, 0, 1); }));
    EXPECT_EQ(arm, 104);
    EXPECT_EQ(c->arm_state[0], kCruiserFolded);
    c->pod_state[0] = kCruiserMoving;
    pod0 = 0;
    ASSERT_TRUE(steps_until_still("pod 0 closed", c->pod_state[0], pod0, [&] { claw_cruiser_pod_step(c, 0, 1); }));
    EXPECT_EQ(pod0, 42);
    EXPECT_EQ(c->pod_open[0], 0);
    EXPECT_EQ(c->pod_state[0], kCruiserFolded);
}

// At rank 128 the interval is 104 - 16 = 88 frames. A second shot from the same gun would need
// 176, more than the 158 run here, so two shots mean one from each gun.
TEST_F(Cruiser, AtRank63TheBeamModesGunsTrackButNeverFire) {
    // With no beam a gun fires every 104 - rank / 8 frames: at rank 128
    // once each in the 158 frames.
    struct Case {
        u16 rank;
        size_t shots;
    } cases[] = {{63, 0}, {128, 2}};
    for (const Case& k : cases) {
        stage(kStage6);
        g_rank = k.rank;
        auto* c = cruiser();
        frame(3);
        // With both arms gone no beam can start, which leaves the guns on their interval without
        // one.
        kill(&c->arm_target[0]);
        kill(&c->arm_target[1]);
        until_frame(c, 602);  // the first frame of mode 3 has run
        ASSERT_EQ(c->mode, 3);
        // Counted before the watched stretch so that shots fired earlier do not enter the sum.
        const size_t before = shots(3).size();
        const u16 gun = c->gun_aim[0].current;
        for (int i = 0; i < 158; ++i) {
            // Held in view, as the scrolling camera would keep it.
            c->header.position[0] = 0;
            c->header.position[1] = 10000;
            all();
        }
        EXPECT_EQ(c->mode, 3);
        EXPECT_EQ(shots(3).size() - before, k.shots) << k.rank;
        EXPECT_NE(c->gun_aim[0].current, gun) << "tracking";
        // The gun's model turns with its aim.
        const Matrix& m = c->nodes[cruiser_gun_node(0)].local;
        // The matrix angle is scaled to 4096 a turn and the aim, 65536 a turn, is divided by 16 to
        // match: an aim of 16384 gives 1024 on both sides. The signed cast puts it in the same
        // half-turn range as the arctangent.
        EXPECT_NEAR(std::atan2(double(m.m[1][0]), double(m.m[0][0])) * 4096 / (2 * M_PI),
                    i16(c->gun_aim[0].current) / 16, 2);
    }
}

TEST_F(Cruiser, BeamsGrowHurtOnlyInPhase3AndStopAtModeTimer150) {
    g_rank = 128;
    auto* c = cruiser();
    until_frame(c, 602);
    ASSERT_EQ(c->arm_state[0], kCruiserUnfolded);
    EXPECT_EQ(c->beam_count, 2);
    std::vector<ShotRecord*> beams = shots(u16(beam_type_id(kBeamStage6)));
    ASSERT_EQ(beams.size(), 2u);
    // Beams are kept in the shot pool, so the list hands them out as shots and the beam's own
    // fields need this view.
    auto* b = reinterpret_cast<BeamRecord*>(beams[0]);
    EXPECT_EQ(b->harmless, 1);
    ASSERT_TRUE(frames_until("the beams' firing phase", 600, [&] { return c->beam_phase == 3; }, [&] { all(); }));
    EXPECT_EQ(c->beam_width, 2048);
    // The flag is read one pass after the phase becomes 3, when the beam has run with it.
    all();
    EXPECT_EQ(b->harmless, 0) << "the firing phase";
    // Waits a few frames past 150 so that the stopped beams have also left the shot pool.
    ASSERT_TRUE(frames_until("the beams' end", 600, [&] { return c->mode_timer > 153; }, [&] { all(); }));
    EXPECT_EQ(shots(u16(beam_type_id(kBeamStage6))).size(), 0u);
    EXPECT_EQ(c->beam_count, -1) << "none left, the beam sound stopped";
}

// Strikes one arm during the bursts and the other during the beams, to show that each loses only
// what it was holding and that the shared counts follow.
TEST_F(Cruiser, AnUnfoldedArmsKillStopsItsBeamAndDropsItsBurst) {
    g_rank = 128;
    auto* c = cruiser();
    until_frame(c, 522);  // mode 2 from frame 421: bursts held since its frame 100
    EXPECT_EQ(c->burst_count, 2);
    EXPECT_GE(c->bursts[1].slot, 0);
    kill(&c->arm_target[1]);
    all();
    EXPECT_EQ(c->arm_state[1], kCruiserLostUnfolded);
    all(20);
    // The kill's frame already adds the first 8, so with the 20 that follow the step is 21 x 8 =
    // 168. The folded model is not in use and must stay at 0.
    EXPECT_EQ(c->falls[cruiser_shoulder_node(1)].fall_step, 8 * 21) << "the unfolded arm falls away whole";
    EXPECT_EQ(c->falls[cruiser_folded_node(1)].fall_step, 0);
    EXPECT_EQ(c->bursts[1].slot, kNoSlot);
    EXPECT_EQ(c->burst_count, 1);
    until_frame(c, 602);
    EXPECT_EQ(c->beam_count, 1) << "only the live arm fires";
    ASSERT_GE(c->beams[0].slot, 0);
    kill(&c->arm_target[0]);
    all();
    EXPECT_EQ(c->beams[0].slot, kNoSlot);
    // Losing the last beam takes the count from 1 to -1, not to 0, the same end value as when the
    // beams run out by themselves.
    EXPECT_EQ(c->beam_count, -1);
    all();
    EXPECT_EQ(shots(u16(beam_type_id(kBeamStage6))).size(), 0u);
    frame(kClawCruiserBurnFrames + 1);
    EXPECT_EQ(c->arm_state[0], kCruiserBurntOut);
}

TEST_F(Cruiser, ShotsOnAnArmsSphereDestroyItTooButPodsOnlyTakeLocks) {
    auto* c = cruiser();
    frame(3);
    shot_hit(&c->arm_shape[0], kClawCruiserArmHitPoints + 1);
    frame();
    EXPECT_EQ(c->arm_state[0], kCruiserLost) << "a folded arm: its one model comes off";
    const u32 score = g_players[0].score;
    EXPECT_GT(score, 0u);
    kill(&c->pod_target[1]);
    frame();
    EXPECT_EQ(c->pod_state[1], kCruiserLost);
    // The arm's model and the pod's lid fall away, ever faster.
    frame(20);
    // The arm was struck one frame before the pod, so it has fallen for 22 frames and the pod's
    // lid for 21: 176 against 168.
    EXPECT_EQ(c->falls[cruiser_folded_node(0)].fall_step, 8 * 22);
    EXPECT_EQ(c->falls[pod_lid_node(1)].fall_step, 8 * 21);
    // Takes off the 20 frames already run, so the pod has had its burn time and one frame more
    // since its kill, and the arm one beyond that.
    frame(kClawCruiserBurnFrames + 1 - 20);
    EXPECT_EQ(c->pod_state[1], -2);
    EXPECT_EQ(c->arm_state[0], kCruiserBurntOut);
}

// Scored at their bases (large targets, no chain factor): a pod 300, an
// arm 800 by lock or by shots, the hull 3,000.
TEST_F(Cruiser, EachPartScoresItsOwn) {
    enum Part { kPod, kArmByLock, kArmByShot, kHull };
    struct Case {
        Part part;
        u32 score;
    } cases[] = {{kPod, 300}, {kArmByLock, 800}, {kArmByShot, 800}, {kHull, 3000}};
    for (const Case& k : cases) {
        stage(kStage6);
        auto* c = cruiser();
        frame(3);
        // Each case is measured as a gain, so it does not matter what the player already had.
        const u32 before = g_players[0].score;
        switch (k.part) {
            case kPod:
                // Has to be set before the hit, as the score is worked out in the frame that
                // follows.
                c->pod_target[2].flags |= kTargetLarge;
                kill(&c->pod_target[2]);
                break;
            case kArmByLock:
                c->arm_target[1].flags |= kTargetLarge;
                kill(&c->arm_target[1]);
                break;
            case kArmByShot: shot_hit(&c->arm_shape[1], kClawCruiserArmHitPoints + 1); break;
            case kHull:
                c->target.flags |= kTargetLarge;
                kill(&c->target);
                break;
        }
        frame();
        EXPECT_EQ(g_players[0].score - before, k.score) << k.part;
    }
}

TEST_F(Cruiser, TheHullFallsApartIn192Frames) {
    auto* c = cruiser();
    frame(3);
    kill(&c->target);
    frame();
    EXPECT_EQ(c->header.state, claw_cruiser_dying);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    // The hull takes its pods and guns with it: none of them can be left as a live target while it
    // falls.
    for (i16 s : c->pod_state) EXPECT_EQ(s, kCruiserLost);
    for (const LockTarget& t : c->gun_target) EXPECT_EQ(t.hit_points, -1);
    ASSERT_TRUE(frames_until("the end of its fall", 400, [&] { return c->header.state != claw_cruiser_dying; },
                             [&] { all(); }));
    EXPECT_EQ(c->header.state, kind_end_next_frame<kClawCruiserTail>);
    frame(2);
    EXPECT_FALSE(alive(c));
}

// Spawns the record directly because the failure must be armed before its first frame, which
// cruiser() would already have run. The twentieth allocation fails partway through the build, and
// a cruiser that never got built must not count as having appeared.
TEST_F(Cruiser, AModelThatFailsFreesTheRecord) {
    auto* c = spawn<ClawCruiserRecord>(type(), {}, 0);
    fail_allocation(20);
    frame();
    EXPECT_FALSE(alive(c));
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    test_support::expect_distinct_addresses({{"claw cruiser", g_claw_cruiser_rows}});
}

}  // namespace
