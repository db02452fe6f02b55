// The final boss: how its fight ends, its effective rank, its parts' damage
// and hit points, the attack loop's tail and fan, the camera's motion; its
// commands (flare, beam, net, homing launch) and the homing object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/final/final_boss.h"
#include "game/bosses/final/final_boss_homing.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/items.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "game/runtime/stage_ids.h"
#include "tests/support/boss_harness.h"
#include "tests/support/kind_models.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/target_checks.h"
#include <cstdlib>
#include "game/play/lock/collision_pass.h"
#include "game/play/lock/collision_shapes.h"
#include "game/runtime/heap.h"
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "host/le_bytes.h"
#include "tests/support/bounded_wait.h"

namespace {

class FinalBossTest : public test_support::BossHarness {
protected:
    void SetUp() override {
        BossHarness::SetUp();
        stage(kStage9);
        // r9/boss9.bin: the beam at entry 2, the boss's 38 objects at its entry.
        model_entries(kFinalBossModelFile, {{2, 1, 0}, {u32(kFinalBossModelEntry), u32(kFinalBossParts), 0}});
        g_game_mode = kGameModeOriginal;
        g_players[0].continues_used = 0;
    }
    void TearDown() override {
        g_game_mode = 0;
        g_players[0].continues_used = 0;
        g_lock_dummy_mode = 0;
        BossHarness::TearDown();
    }
    FinalBossWork* start(BossState* state = nullptr) {
        b = start_boss<FinalBossWork>({g_final_boss_task_row, final_boss_release}, state);
        return b;
    }
    CommandSlotArray* slots() { return b->commands.array(); }
    i32 busy() { return command_slots_count_busy(slots()); }
    // The command slots alone, one frame (and the pools).
    void command_frames(u32 n) {
        for (u32 i = 0; i < n; ++i) {
            command_slots_run(slots());
            shot_frame();
            effect_frame();
        }
    }

    FinalBossWork* b = nullptr;
};

// ---- The end -------------------------------------------------------------------------

TEST_F(FinalBossTest, TheEndClosesTheGameOrGoesOnToStage19) {
    struct Case {
        u8 mode;
        u8 continues;
        i8 end_flag;
        i32 first_result;  // of the end state's first frame
        i32 ends_at;       // the frame g_stage_end_state becomes -1; -1 never (in 400)
    };
    const Case cases[] = {
        {kGameModeOriginal, 5, 0, 1, 240},   // on to stage 19
        {kGameModeOriginal, 6, 0, -1, 0},    // the game is over at once
        {kGameModeOriginal, 0, -1, -1, 0},   // the final run
        {kGameModeSpecial, 9, 0, 1, 360},    // no decision
        {kGameModeSpecial, 0, 1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " continues " << int(c.continues) << " end flag "
                                        << int(c.end_flag));
        g_game_mode = c.mode;
        g_players[0].continues_used = c.continues;
        ASSERT_NE(start(final_boss_end), nullptr);
        end_flag(c.end_flag);
        b->no_bonus = 1;
        g_stage_end_state = 1;
        i32 ended = -1;
        for (i32 f = 0; f < 400; ++f) {
            const i32 r = final_boss_end(&b->head);
            if (f == 0) {
                EXPECT_EQ(r, c.first_result);
            }
            if (g_stage_end_state == -1 && ended < 0) ended = f;
            if (r < 0) break;
        }
        EXPECT_EQ(ended, c.ends_at);
        stop();
        end_flag(0);
        g_stage_end_state = 0;
    }
}

TEST_F(FinalBossTest, TheEndAwardsTheKillBonusOnceUnlessTimedOut) {
    g_area_level = 5;
    g_ending_request = 0;
    g_players[0].continues_used = 5;
    ASSERT_NE(start(final_boss_end), nullptr);
    const u32 before = g_players[0].score;
    for (int f = 0; f < 10; ++f) final_boss_end(&b->head);
    EXPECT_EQ(g_players[0].score - before, 2000000u) << "the final boss's kill bonus at area level 5";
    stop();
    ASSERT_NE(start(final_boss_end), nullptr);
    b->no_bonus = 1;
    const u32 again = g_players[0].score;
    final_boss_end(&b->head);
    EXPECT_EQ(g_players[0].score, again);
}

// In the special mode the end drops eight items from the stage-9 table, its
// row the last digit of the gauge's percent, with the kill bonus of the
// special mode.
TEST_F(FinalBossTest, TheSpecialModesEndDropsItsOwnItems) {
    struct Case {
        u16 percent;
        u32 kinds[4];  // items of kind 1, 2, 3 (none: 0)
    };
    const Case cases[] = {{10, {4, 3, 1}}, {21, {1, 1, 0}}, {32, {2, 2, 0}}, {43, {3, 2, 0}},
                          {54, {3, 3, 0}}, {65, {4, 3, 0}}, {76, {3, 3, 0}}, {97, {3, 2, 0}},
                          {98, {2, 2, 0}}, {9, {1, 1, 0}}};
    g_game_mode = kGameModeSpecial;
    g_area_level = 7;
    g_ending_request = 0;
    for (const Case& c : cases) {
        ASSERT_NE(start(final_boss_end), nullptr);
        item_pool_init();
        g_encroachment_percent = c.percent;
        g_players[0].score = 0;
        final_boss_end(&b->head);
        u32 kinds[4] = {};
        for (const auto& item : items()) ++kinds[std::min<u32>(item.kind & kItemKindMask, 3) - 1];
        for (u32 k = 0; k < 3; ++k)
            EXPECT_EQ(kinds[k], c.kinds[k]) << "final boss, percent " << c.percent << ", kind " << k + 1;
        EXPECT_EQ(g_players[0].score, 8000000u) << "the special mode's kill bonus";
        stop();
    }
    g_game_mode = kGameModeOriginal;
}

// ---- Rank, damage, hit points ------------------------------------------------------------

TEST_F(FinalBossTest, EffectiveRankFollowsTheEndFlag) {
    struct Case {
        i8 end_flag;
        u16 rank;
        i16 effective;
    };
    for (const Case& c : {Case{1, 128, 128}, Case{1, 0, 0}, Case{0, 0, 96}, Case{0, 128, 176}, Case{-1, 64, 136}}) {
        end_flag(c.end_flag);
        g_rank = c.rank;
        EXPECT_EQ(final_boss_effective_rank(), c.effective) << int(c.end_flag) << " " << c.rank;
    }
    end_flag(0);
}

TEST_F(FinalBossTest, PartsCannotBeDestroyedUntilTheBreakSetsTheirHitPoints) {
    ASSERT_NE(start(final_boss_phase4), nullptr);
    for (const FinalBossPart& p : b->parts) EXPECT_EQ(p.hit_points, kFinalBossIndestructible);
    lock_hit(&b->parts[kFbCore].target, 5000);
    final_boss_part_damage(b);
    EXPECT_EQ(b->parts[kFbCore].hit_points, kFinalBossIndestructible) << "no wear before the break";
    run_until_state(final_boss_attack_loop, 600);
    const std::pair<i32, i32> expected[] = {{0, 76799},  {6, 8703},  {7, 8703},  {8, 8703},  {9, 8703},
                                            {10, 40959}, {14, 40959}, {18, 2559}, {23, 2559}, {28, 2559},
                                            {33, 2559}};
    for (auto [part, hp] : expected) EXPECT_EQ(b->parts[part].hit_points, hp) << "part " << part;
    EXPECT_EQ(b->parts[kFbShell].destroyed, 1) << "the shell broke off";
    EXPECT_EQ(b->parts[kFbShell].hit_points, kFinalBossIndestructible);
}

// After the break a pod, a turret or a hatch shot off pays its row's score,
// to a lock or to a shot, and breaks off; a hatch's children go with it.
TEST_F(FinalBossTest, APartShotOffPaysItsScoreAndBreaksOff) {
    struct Case {
        u8 part;
        bool lock;
        u32 score;
    };
    for (const Case& c : {Case{6, true, 900}, Case{8, false, 900}, Case{kFbTurretLeft, true, 2500},
                          Case{kFbTurretRight, false, 2500}, Case{kFbHatches[0], true, 500},
                          Case{kFbHatches[3], false, 500}}) {
        ASSERT_NE(start(final_boss_phase4), nullptr);
        run_until_state(final_boss_attack_loop, 600);
        FinalBossPart& p = b->parts[c.part];
        ASSERT_EQ(p.destroyed, 0);
        const bool hatch = c.part == kFbHatches[0] || c.part == kFbHatches[3];
        if (hatch) {
            for (i32 k = 1; k <= 4; ++k) b->parts[c.part + k].lockable = 1;  // as when the hatch stands open
        }
        g_players[0].score = 0;
        ASSERT_TRUE(test_support::wait_for("the part's destruction", 4, [&] { return p.destroyed; }, [&] {
            // A shot's damage is a 16-bit word: a turret takes two.
            if (c.lock)
                lock_hit(&p.target, p.hit_points + 1);
            else
                shot_hit(&p.shape, std::min(p.hit_points + 1, 30000));
            run();
        }));
        EXPECT_EQ(p.destroyed, 1) << int(c.part);
        EXPECT_EQ(g_players[0].score, c.score) << "final boss, part " << int(c.part) << (c.lock ? ", lock" : ", shot");
        EXPECT_FALSE(test_support::locks_in_sight(&p.target, [&] { run(); })) << "final boss, part " << int(c.part) << " gone: no lock";
        EXPECT_FALSE(boss_submitted(&p.shape)) << "final boss, part " << int(c.part) << " gone: no shots";
        if (hatch) {
            // A hatch takes its four children with it: none can be locked.
            for (i32 k = 1; k <= 4; ++k) EXPECT_EQ(b->parts[c.part + k].lockable, 0) << int(c.part) << " " << k;
        }
        stop();
    }
}

// Phase 6 by frame: both pods' beams at 60, a homing round at 240, the
// beams stopped at 500 and phase 7 90 frames on (or the defeat, past the
// time limit, without the bonus).
TEST_F(FinalBossTest, PhaseSixBeamsThenHomesThenMovesOn) {
    for (const bool late : {false, true}) {
        ASSERT_NE(start(final_boss_phase6_enter), nullptr);
        if (late) b->clock = 0x7FFFFFF;
        i32 beams = -1, homing = -1, stopped = -1, next = -1;
        i32 f_next = 0;
        ASSERT_TRUE(test_support::wait_for("the next phase", 700, [&] { return next >= 0; }, [&] {
            const i32 f = f_next++;
            run();
            i32 n_beams = 0, n_homing = 0;
            for (i32 i = 0; i < slots()->count; ++i) {
                n_beams += slots()->slot(i)->handler.get() == final_boss_beam_step;
                n_homing += slots()->slot(i)->handler.get() == final_boss_homing_step;
            }
            if (beams < 0 && n_beams == 2) beams = f;
            if (homing < 0 && n_homing > 0) homing = f;
            if (stopped < 0 && b->beam_stop) stopped = f;
            if (b->head.state != final_boss_phase6) next = f;
        }));
        const i32 start_frame = beams - 60;  // the frame phase 6 began
        EXPECT_EQ(homing - start_frame, 240);
        EXPECT_EQ(stopped - start_frame, 500);
        EXPECT_EQ(next - stopped, 89) << "on the 90th frame from the stop's own";
        EXPECT_EQ(b->head.state.get() == final_boss_phase7, !late) << late;
        EXPECT_EQ(b->no_bonus, late ? 1 : 0);
        stop();
    }
}

// Which parts take locks and which reach the collision pass, by the part
// table: 0 both; 1 a shape only; 2-5 locks only; the pods, the side turrets
// and the hatches both; the turrets' and the hatches' other parts shapes
// only.
TEST_F(FinalBossTest, EveryPartLocksAndIsShootableByItsRow) {
    ASSERT_NE(start(final_boss_attack_loop), nullptr);
    final_boss_set_fight_hit_points(b);
    run(2);
    for (i32 i = 0; i < kFinalBossParts; ++i) {
        const bool lockable = i == 0 || (i >= 2 && i <= 10) || i == 14 || i == 18 || i == 23 || i == 28 || i == 33;
        const bool shape = i < 2 || i > 5;
        FinalBossPart& p = b->parts[i];
        EXPECT_EQ(test_support::locks_in_sight(&p.target, [&] { run(); }), lockable) << "final boss, part " << i << " locked";
        EXPECT_EQ(boss_submitted(&p.shape), shape) << "final boss, part " << i << " shootable";
    }
}

// The boss drives the camera: as the player task does at the start of each
// frame, the camera's matrices are built from what it wrote (no player to
// follow).
class FinalBossCameraTest : public FinalBossTest {
protected:
    void SetUp() override {
        FinalBossTest::SetUp();
        game_camera({0, 0, 0});
    }
    void run_objects() override {
        const CameraHooks hooks = g_camera_hooks;
        g_camera_hooks = {};
        camera_update();
        g_camera_hooks = hooks;
        FinalBossTest::run_objects();
    }
    // The depth range (camera space, geometry units) of a part's box as the
    // last frame's shape buffer holds it; false when it is not there.
    bool box_depths(i32 part, i32* low, i32* high) const {
        const CollisionShape* shape = &b->parts[part].shape;
        for (const test_support::ShapeEntry& e : test_support::shape_entries(g_shape_buffer)) {
            if (e.shape != shape) continue;
            Matrix turn;
            multiply_matrix(&g_camera_matrix, &b->nodes[part].world, &turn);
            const CollisionPolygon& box = from32<const CollisionPolygonList>(shape->node_polygons.polygons)->polygons[0];
            *low = 0x7FFFFFFF, *high = -0x7FFFFFFF;
            for (i32 k = 0; k < box.vertex_count; ++k) {
                LongVector v;
                apply_matrix(&turn, &box.vertices[k], &v);
                const i32 z = v.z + i32(host::load_le32(e.entry + 12));
                *low = std::min(*low, z), *high = std::max(*high, z);
            }
            return true;
        }
        return false;
    }
    // Parts above or below the play plane while the body flies level are
    // brought to it: the body's centre offset moves it along the camera's
    // depth until the part's box is cut by the plane.
    void to_the_plane(i32 part) {
        i32 low = 0, high = 0;
        ASSERT_TRUE(box_depths(part, &low, &high)) << "final boss, part " << part << " submitted";
        if (low <= 0 && 0 <= high) return;
        const i32 depth = (low + high) / 2;  // geometry units
        for (i32 i = 0; i < 3; ++i) {
            const i32 move = i32(-i64(g_camera_matrix.m[2][i]) * depth / 4096) * 32 * 256;
            b->offset[i].value += move;
            b->offset[i].target += move;
        }
        play_frame();
        ASSERT_TRUE(box_depths(part, &low, &high));
        ASSERT_TRUE(low <= 0 && 0 <= high) << "final boss, part " << part << " brought to the plane: " << low << ".." << high;
    }
};

// The player's own bolts and lasers, through the collision pass and the
// lock-on system, in the attack loop with the fight's hit points: every
// part with a shape is hit by a shot where it is cut by the play plane
// (brought to it when it lies above or below), every lockable part takes
// a lock, and each hit lowers the hit points of the part or of the part it
// is linked to (a turret's or a hatch's other parts); below 0 a pod pays
// 900, a side turret 2,500, a hatch 500, and the core, or a part whose
// linked part they take there, nothing. The shell and its four flare
// mounts cannot be destroyed: they take the hits alone.
TEST_F(FinalBossCameraTest, EveryPartTakesRealShotsAndLocks) {
    struct Row {
        i32 life_part;  // -1: cannot be destroyed
        i32 hit_points;
        u32 score;
    };
    auto row = [](i32 i) -> Row {
        if (i == kFbCore) return {i, 76799, 0};
        if (i < kFbPodFirst) return {-1, -1, 0};
        if (i < kFbTurretLeft) return {i, 8703, 900};
        if (i == kFbTurretLeft || i == kFbTurretRight) return {i, 40959, 2500};
        if (i < kFbHatchFirst) return {i < kFbTurretRight ? kFbTurretLeft : kFbTurretRight, 40959, 0};
        const i32 hatch = kFbHatchFirst + (i - kFbHatchFirst) / 5 * 5;
        return {hatch, 2559, i == hatch ? 500u : 0u};
    };
    for (i32 i = 0; i < kFinalBossParts; ++i) {
        const Row r = row(i);
        const bool lockable = i == kFbCore || (i >= kFbFlareFirst && i <= kFbTurretLeft) || i == kFbTurretRight ||
                              (i >= kFbHatchFirst && (i - kFbHatchFirst) % 5 == 0);
        const bool shape = i < kFbFlareFirst || i >= kFbPodFirst;
        const std::string what = "final boss, part " + std::to_string(i);
        expect_real_hits([&] {
            stop();
            g_stage_end_state = 0;  // as the core's defeat leaves it
            start(final_boss_attack_loop);
            final_boss_set_fight_hit_points(b);
            play_frame(2);
            if (shape) to_the_plane(i);
            FinalBossPart& p = b->parts[i];
            return RealTarget{what.c_str(), shape ? &p.shape : nullptr, lockable ? &p.target : nullptr,
                              r.life_part < 0 ? nullptr : &b->parts[r.life_part].hit_points, r.hit_points, r.score};
        });
    }
}

// While it fights the boss raises the encroachment target by 180 a frame
// (360 in the special mode), and not at all once the stage is ending.
TEST_F(FinalBossTest, TheGaugeRisesWhileItFights) {
    expect_gauge_rise_while_fighting("final boss", [&] {
        ASSERT_NE(start(final_boss_attack_loop), nullptr);
        final_boss_set_fight_hit_points(b);
    });
}

TEST_F(FinalBossTest, DamageAlsoWearsTheLinkedPart) {
    ASSERT_NE(start(final_boss_attack_loop), nullptr);
    final_boss_set_fight_hit_points(b);
    // A hatch's child by lock, a turret's barrel by shot.
    lock_hit(&b->parts[19].target, 300);
    shot_hit(&b->parts[11].shape, 200);
    final_boss_part_damage(b);
    EXPECT_EQ(b->parts[18].hit_points, 2559 - 300);
    EXPECT_EQ(b->parts[18].link_hit, 0x4);
    EXPECT_EQ(b->parts[19].hit & 1, 1);
    EXPECT_EQ(b->parts[10].hit_points, 40959 - 200);
    EXPECT_EQ(b->parts[10].link_hit, 0x8);
    // The player gone: no wear.
    g_players_targetable |= kPlayer1Gone;
    lock_hit(&b->parts[19].target, 300);
    final_boss_part_damage(b);
    EXPECT_EQ(b->parts[18].hit_points, 2559 - 300);
    g_players_targetable &= u8(~kPlayer1Gone);
}

// ---- Poses and shapes --------------------------------------------------------------------

bool same_matrix(const Matrix& a, const Matrix& b) { return std::memcmp(&a, &b, sizeof(Matrix)) == 0; }

TEST_F(FinalBossTest, APoseCuePlaysItsTracksToTheEndThenHoldsThePose) {
    ASSERT_NE(start(final_boss_phase4), nullptr);
    const FinalBossChannel& hatch = b->channels[6];
    const CoordNode& plate = b->nodes[18];
    const CoordNode& stud = b->nodes[19];
    b->cue = 9;  // hatches open (pose 4): 41 frames
    run(1);
    EXPECT_EQ(hatch.target, 4);
    EXPECT_EQ(b->cue, 0);
    run(19);
    EXPECT_GT(plate.local.t[2], 0) << "swinging open";
    EXPECT_LT(plate.local.t[2], 102);
    run(19);
    EXPECT_EQ(hatch.current, 0) << "one frame short";
    run(1);
    EXPECT_EQ(hatch.current, 4);
    Matrix open{};
    rot_matrix_zyx(0, 768, 0, &open);
    open.t[0] = 68, open.t[1] = 0, open.t[2] = 102;
    EXPECT_TRUE(same_matrix(plate.local, open)) << "the pose's last frame";
    EXPECT_EQ(stud.local.t[2], 30);
    EXPECT_TRUE(same_matrix(b->nodes[33].local, open)) << "every hatch channel";
    run(30);
    EXPECT_TRUE(same_matrix(plate.local, open)) << "held";
    // Shut again (pose 3): back to rest.
    b->cue = 10;
    run(30);
    EXPECT_EQ(hatch.current, 3);
    EXPECT_EQ(plate.local.t[0] | plate.local.t[1] | plate.local.t[2] | stud.local.t[2], 0);
}

// Each kind of channel, cue after cue: the pose is reached on the
// animation's last frame (not one before) with its node where the pose puts
// it, through the way point of a two-step move.
TEST_F(FinalBossTest, PoseCuesCarryEachChannelToItsPose) {
    ASSERT_NE(start(final_boss_phase4), nullptr);
    const Matrix core = b->nodes[kFbCore].local;
    struct Step {
        u8 cue, channel, pose, node;
        i32 frames;
        i16 turn[3];
        i32 at[3];
        i32 halfway_at[3];  // after half the frames (-1: not checked)
    };
    const Step steps[] = {
        {14, 2, 2, 6, 40, {0, 256, 0}, {0, 0, 160}, {0, 120, 100}},    // side pods out over the top
        {16, 3, 8, 7, 40, {0, 0, 0}, {0, 0, 0}, {-1, -1, -1}},         // and in again
        {15, 2, 3, 6, 40, {0, 256, 0}, {0, 0, 160}, {0, -120, 100}},   // out from under
        {17, 0, 2, 10, 30, {0, -256, 0}, {0, 0, 40}, {-1, -1, -1}},    // turrets run out
        {19, 0, 6, 10, 24, {0, -256, 384}, {0, 0, 40}, {-1, -1, -1}},  // swung
        {11, 4, 2, 8, 40, {0, 0, 0}, {60, 0, 140}, {-1, -1, -1}},      // beam pods open
        {13, 5, 8, 9, 50, {512, 0, 0}, {100, 0, 180}, {-1, -1, -1}},   // wide
        {12, 4, 3, 8, 40, {0, 0, 0}, {0, 0, 0}, {-1, -1, -1}},         // and shut
    };
    for (const Step& st : steps) {
        const FinalBossChannel& ch = b->channels[st.channel];
        const CoordNode& node = b->nodes[st.node];
        b->cue = st.cue;
        run(u32(st.frames / 2));
        for (int k = 0; k < 3 && st.halfway_at[0] >= 0; ++k)
            EXPECT_EQ(node.local.t[k], st.halfway_at[k]) << "cue " << int(st.cue);
        run(u32(st.frames - st.frames / 2 - 1));
        EXPECT_NE(ch.current, st.pose) << "cue " << int(st.cue) << ": one frame short";
        run(1);
        EXPECT_EQ(ch.current, st.pose) << "cue " << int(st.cue);
        Matrix want{};
        rot_matrix_zyx(st.turn[2], st.turn[1], st.turn[0], &want);
        for (int k = 0; k < 3; ++k) want.t[k] = st.at[k];
        EXPECT_TRUE(same_matrix(node.local, want)) << "cue " << int(st.cue);
    }
    EXPECT_EQ(b->nodes[16].local.t[0], -100) << "the barrels ran out with their turret";
    EXPECT_TRUE(same_matrix(b->nodes[kFbCore].local, core)) << "no node beyond the channels' own moves";
}

TEST_F(FinalBossTest, ADestroyedPartsChannelDoesNotPlay) {
    ASSERT_NE(start(final_boss_phase4), nullptr);
    final_boss_part_break(b, 8, false);
    const Matrix rest = b->nodes[8].local;
    b->cue = 11;  // the beam pods open (pose 2)
    run(60);
    EXPECT_EQ(b->channels[4].current, 0);
    EXPECT_TRUE(same_matrix(b->nodes[8].local, rest));
    EXPECT_EQ(b->channels[5].current, 2) << "the other pod opens";
    EXPECT_EQ(b->nodes[9].local.t[2], 140);
}

TEST_F(FinalBossTest, TheTrackBuffersGoWithTheBoss) {
    const int before = test_support::g_alloc_live;
    ASSERT_NE(start(), nullptr);
    for (const FinalBossChannel& c : b->channels) EXPECT_TRUE(c.tracks);
    const int built = test_support::g_alloc_live - before;
    stop();
    EXPECT_EQ(test_support::g_alloc_live, before);
    // No memory for the last buffer: the init fails and keeps nothing.
    auto* record = static_cast<BossWork*>(mem_alloc_words((sizeof(FinalBossWork) + 3) / 4));
    ASSERT_NE(record, nullptr);
    test_support::g_alloc_successes = built - 2;
    test_support::g_alloc_failures = 1;
    EXPECT_EQ(final_boss_init(record), 1);
    test_support::g_alloc_failures = test_support::g_alloc_successes = 0;
    EXPECT_EQ(test_support::g_alloc_live, before + 1);
    mem_free(record);
}

TEST_F(FinalBossTest, ShapedPartsSubmitTheirPointLists) {
    ASSERT_NE(start(final_boss_phase4), nullptr);
    run(1);
    const auto submitted = [](const CollisionShape& shape) {
        const u32 at = addr32(&shape);
        for (u32 i = 0; i + 4 <= g_shape_buffer.used; i += 4)
            if (std::memcmp(g_shape_buffer.bytes + i, &at, 4) == 0) return true;
        return false;
    };
    final_boss_update_parts(b);
    for (i32 part : {i32(kFbCore), 11, 18, 37}) {
        const CollisionShape& s = b->parts[part].shape;
        EXPECT_EQ(s.type, kShapeNodePolygons);
        EXPECT_EQ(s.node_polygons.node, addr32(&b->nodes[part]));
        const auto* list = from32<const CollisionPolygonList>(s.node_polygons.polygons);
        ASSERT_NE(list, nullptr) << "part " << part;
        EXPECT_EQ(list->count, 1);
        EXPECT_EQ(list->polygons[0].vertex_count, 8);
        EXPECT_EQ(list->polygons[0].edge_count, 6);
        EXPECT_TRUE(submitted(s)) << "part " << part;
    }
    // The core's box: its model's size, centred on its node.
    const ShortVector* corners = from32<const CollisionPolygonList>(b->parts[kFbCore].shape.node_polygons.polygons)
                                     ->polygons[0].vertices.get();
    EXPECT_EQ(corners[0].x, -380);
    EXPECT_EQ(corners[7].y, 280);
    EXPECT_EQ(corners[7].z, 260);
    // The flare mounts have none.
    EXPECT_EQ(b->parts[kFbFlareFirst].shape.node_polygons.polygons, 0u);
    EXPECT_FALSE(submitted(b->parts[kFbFlareFirst].shape));
}

// The core's box in the playfield: the player's body inside it touches the
// part, beside it does not, and the box turns with the part's node. Turned
// an eighth of a turn, its faces cut the corners of its screen rectangle:
// about z the sides (380 x 280 half sizes), about x the top and bottom (the
// plane meets them 260 x 1.41 = 368 from the middle, inside its 382 reach).
TEST_F(FinalBossTest, AShapedPartIsTouchedWithinItsBox) {
    ASSERT_NE(start(final_boss_phase4), nullptr);
    CollisionShape& shape = b->parts[kFbCore].shape;
    struct Case {
        i16 turn_x, turn_z;
        i32 x, y;  // geometry units
        bool touched;
    };
    const Case cases[] = {{0, 0, 300, 200, true},    {0, 0, 400, 0, false},     {0, 0, 0, 300, false},
                          {0, 1024, 200, 300, true}, {0, 1024, 300, 0, false},  {0, 0, -370, -270, true},
                          {0, 512, 150, 150, true},  {0, 512, 400, 400, false}, {0, 512, 400, -400, false},
                          {512, 0, 0, 340, true},    {512, 0, 0, 375, false},   {512, 0, 0, -375, false}};
    for (const Case& c : cases) {
        if (c.turn_x)
            rot_matrix_x(c.turn_x, &b->nodes[kFbCore].world);
        else
            rot_matrix_z(c.turn_z, &b->nodes[kFbCore].world);
        for (int k = 0; k < 3; ++k) b->nodes[kFbCore].world.t[k] = 0;
        PlayerRecord& p = g_players[0];
        p.x = c.x * 32, p.y = c.y * 32;
        p.body_right = p.x + 64, p.body_top = p.y + 64, p.body_width = p.body_height = 128;
        p.body_hit = 1;
        p.hit_flags = 0;
        shape_buffer_reset();
        shape_submit_node_points(&shape);
        collision_run();
        EXPECT_EQ((shape.result & kShapeHitBody1) != 0, c.touched)
            << c.turn_x << " " << c.turn_z << " " << c.x << " " << c.y;
    }
}

// ---- Attack loop ------------------------------------------------------------------------

TEST_F(FinalBossTest, WithBothTurretsGoneTheTailSkipsAhead) {
    ASSERT_NE(start(final_boss_attack_loop), nullptr);
    struct Case {
        i32 move;
        u8 index, whole, both_gone;
    };
    const Case cases[] = {{1, 1, 2, 8}, {0x21, 2, 3, 8}, {2, 1, 2, 6}, {0x12, 3, 4, 6}};
    for (const Case& c : cases) {
        b->parts[kFbTurretLeft].destroyed = b->parts[kFbTurretRight].destroyed = 0;
        EXPECT_EQ(final_boss_tail_index(b, c.move, c.index), c.whole);
        b->parts[kFbTurretLeft].destroyed = 1;
        EXPECT_EQ(final_boss_tail_index(b, c.move, c.index), c.whole) << "one turret left";
        b->parts[kFbTurretRight].destroyed = 1;
        EXPECT_EQ(final_boss_tail_index(b, c.move, c.index), c.both_gone) << "move " << c.move;
    }
}

TEST_F(FinalBossTest, TheLoopRunsItsListAndTheTailJumps) {
    ASSERT_NE(start(final_boss_attack_loop), nullptr);
    final_boss_set_fight_hit_points(b);
    b->parts[kFbTurretLeft].destroyed = b->parts[kFbTurretRight].destroyed = 1;
    b->flags[2] = 0;  // list 0: 0x34, 1, ...
    run(31 + 171 + 1);
    EXPECT_EQ(b->flags[0], 8) << "after move 1 the loop goes to index 8";
    EXPECT_EQ(b->flags[1], 1) << "one sweep";
}

TEST_F(FinalBossTest, TheFanIntervalNeverFallsBelowTwo) {
    struct Case {
        i32 rank, sweeps, passes, interval;
    };
    for (const Case& c : {Case{0, 0, 0, 8}, Case{96, 0, 0, 7}, Case{176, 2, 0, 4}, Case{176, 4, 3, 2},
                          Case{256, 20, 9, 2}}) {
        EXPECT_EQ(final_boss_fan_interval(c.rank, c.sweeps, c.passes), c.interval);
    }
}

TEST_F(FinalBossTest, ThePositionIsTheCamerasLastMotion) {
    ASSERT_NE(start(), nullptr);
    run(40);
    LongVector v{};
    final_boss_position(&v);
    EXPECT_EQ(v.x, b->camera_motion[0]);
    EXPECT_EQ(v.y, b->camera_motion[1]);
    EXPECT_EQ(v.z, b->camera_motion[2]);
    EXPECT_NE(v.z, 0) << "the camera moves during the rise";
    EXPECT_NE(v.z, b->head.position[2]);
    EXPECT_EQ(g_camera_state.position[2], b->camera_position[2]);
    // Another boss's record: no motion.
    auto* other = fake_owner<BossWork>();
    g_boss_work = other;
    final_boss_position(&v);
    EXPECT_EQ(v.x | v.y | v.z, 0);
    g_boss_work = &b->head;
}

// ---- Commands --------------------------------------------------------------------------

TEST_F(FinalBossTest, TheFlareFiresItsBoltAt50AndFreesItsSlotAt202) {
    ASSERT_NE(start(final_boss_rise), nullptr);
    ASSERT_NE(final_boss_flare_start(b, kFbFlareFirst, &g_final_boss_flare_rows[0], 1), nullptr);
    const u16 bolt = u16(kFbShotBolt);
    command_frames(50);
    EXPECT_TRUE(shots(bolt).empty());
    command_frames(1);
    ASSERT_EQ(shots(bolt).size(), 1u);
    EXPECT_EQ(shots(bolt)[0]->parameter >> 31, 1u) << "the lightning flag";
    command_frames(151);
    EXPECT_EQ(busy(), 1);
    command_frames(1);
    EXPECT_EQ(busy(), 0);
}

TEST_F(FinalBossTest, TwoBeamsShareTheChargeSound) {
    ASSERT_NE(start(final_boss_phase2), nullptr);
    // The flags live in low memory, as the boss's own do.
    u8& pod = b->parts[8].destroyed;
    u8& phase = b->beam_stop;
    ASSERT_NE(final_boss_beam_start(b, 8, &g_final_boss_flare_rows[0], 8, &pod, &phase, b->beam_sounds), nullptr);
    ASSERT_NE(final_boss_beam_start(b, 9, &g_final_boss_flare_rows[0], 9, &pod, &phase, b->beam_sounds), nullptr);
    const auto count = [&](test_support::SoundCall call) {
        const auto s = sounds();
        return std::count(s.begin(), s.end(), call);
    };
    EXPECT_EQ(count({18, 5, false}), 1) << "one charge sound for both";
    EXPECT_EQ(b->beam_sounds[0], 2);
    command_frames(11 + 42);
    EXPECT_EQ(count({18, 5, true}), 1) << "stopped with the last charge";
    EXPECT_EQ(b->beam_sounds[0], 0);
    command_frames(1);
    EXPECT_EQ(count({18, 6, false}), 1);
    EXPECT_EQ(b->beam_sounds[1], 2);
    phase = 1;
    command_frames(60 + 28);
    EXPECT_EQ(count({18, 6, true}), 1);
    EXPECT_EQ(b->beam_sounds[1], 0);
    EXPECT_EQ(busy(), 0);
    // A pod already stopped starts nothing.
    pod = 1;
    EXPECT_EQ(final_boss_beam_start(b, 8, &g_final_boss_flare_rows[0], 8, &pod, &phase, b->beam_sounds), nullptr);
}

TEST_F(FinalBossTest, ABeamWhosePodDiesWhileChargingFinishesItsChargeThenStops) {
    ASSERT_NE(start(final_boss_phase2), nullptr);
    u8& pod = b->parts[8].destroyed;
    u8& phase = b->beam_stop;
    CommandSlot* slot = final_boss_beam_start(b, 8, &g_final_boss_flare_rows[0], 8, &pod, &phase, b->beam_sounds);
    ASSERT_NE(slot, nullptr);
    command_frames(11 + 20);
    pod = 1;
    // The charge runs to its 103rd frame, then 27 frames of the stop.
    command_frames(103 - 20 - 1);
    EXPECT_EQ(busy(), 1);
    EXPECT_EQ(b->beam_sounds[1], 1) << "the charge ran its whole curve";
    command_frames(27);
    EXPECT_EQ(busy(), 1);
    command_frames(1);
    EXPECT_EQ(busy(), 0);
    EXPECT_EQ(b->beam_sounds[0] | b->beam_sounds[1], 0);
}

// The beam lies in the playfield, whose y runs up the screen: drawn along
// its heading it must show on the screen along the line from its source
// toward the pod's axis, wherever that axis points (also into the depth).
TEST_F(FinalBossTest, ABeamShowsOnTheScreenAlongItsPodsAxis) {
    ASSERT_NE(start(final_boss_phase2), nullptr);
    game_camera({0, 0, 0}, {0, 0, 0}, 0);  // facing the playfield
    const ShortVector muzzle = {-300, 0, 0, 0};
    struct Case {
        i16 turn_z, turn_y;
    };
    for (const Case c : {Case{0, 0}, Case{1024, 0}, Case{-1024, 0}, Case{600, 0}, Case{-1024, -500}, Case{300, -700}}) {
        CoordNode& pod = b->nodes[8];
        rot_matrix_zyx(c.turn_z, c.turn_y, 0, &pod.world);
        pod.world.t[0] = 200, pod.world.t[1] = 300, pod.world.t[2] = 0;
        const i32 heading = final_boss_beam_heading(b, 8, muzzle, 8);
        const auto screen = [](const LongVector& v) {
            ScreenPoint p{};
            const i32 at[3] = {v.x, v.y, v.z};
            EXPECT_EQ(project_point(&p, 0, at, 0), 0);
            return p;
        };
        const LongVector source = final_boss_node_playfield(b, 8, muzzle);
        const LongVector aim = final_boss_node_playfield(b, 8, ShortVector{-4096, 0, 0, 0});
        const LongVector drawn = {source.x + fixed_cos(heading) * 32 / 8, source.y + fixed_sin(heading) * 32 / 8,
                                  source.z};
        const ScreenPoint from = screen(source), to = screen(aim), along = screen(drawn);
        const i32 want = fixed_atan2(to.y - from.y, to.x - from.x);
        const i32 got = fixed_atan2(along.y - from.y, along.x - from.x);
        EXPECT_LE(std::abs(i16((got - want) * 16) / 16), 16) << c.turn_z << " " << c.turn_y;
    }
}

TEST_F(FinalBossTest, TheNetEndsAndReportsWhenDummyLockModeGoesOff) {
    ASSERT_NE(start(final_boss_phase3), nullptr);
    u8& result = b->net_result;
    g_lock_dummy_mode = 1;
    ASSERT_NE(final_boss_net_start(b, &result), nullptr);
    command_frames(20);
    ASSERT_EQ(shots(u16(kFbShotNet)).size(), 1u);
    EXPECT_EQ(result, 0);
    g_lock_dummy_mode = 0;
    command_frames(5);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(busy(), 0);
    // The collapsing net and its chains still read their anchor points,
    // which outlive the command (the sanitizers watch).
    shot_frame(60);
}

TEST_F(FinalBossTest, TheHomingLaunchWaitsForItsDelay) {
    ASSERT_NE(start(final_boss_phase3), nullptr);
    ASSERT_NE(final_boss_homing_start(b, 0, 60), nullptr);
    command_frames(60);
    EXPECT_EQ(busy(), 1);
    command_frames(1);
    EXPECT_EQ(busy(), 0);
}

// ---- Homing object ---------------------------------------------------------------------

TEST_F(FinalBossTest, TheHomingParameterDecidesSegmentsSpeedAndOffset) {
    struct Case {
        u32 parameter;
        u8 n;
        bool error;
    };
    for (const Case& c : {Case{0x00000000, 128, false}, Case{0x80D04020, 32, false}, Case{0x80E06001, 1, true},
                          Case{0x80E00080, 128, true}}) {
        const LongVector at = {0, 8000, 0};
        auto* h = reinterpret_cast<HomingObject*>(spawn_shot(kFbShotHomingObject, &at, 10, nullptr, 0, 0, c.parameter));
        ASSERT_NE(h, nullptr);
        shot_frame();
        if (c.error) {
            EXPECT_EQ(h->header.state.get(), homing_parameter_error);
            for (i32 f = 0; f < kHomingObjectErrorFrames - 1; ++f) shot_frame();
            EXPECT_TRUE(alive(h));
            shot_frame(2);
            EXPECT_FALSE(alive(h)) << "the error text shows 180 frames";
            continue;
        }
        EXPECT_EQ(h->n, c.n);
        const u32 p = c.parameter & 0x80000000u ? c.parameter : kHomingObjectDefaultParameter;
        EXPECT_EQ(p >> 8 & 0xFF, c.n == 128 ? 96u : 64u);
        EXPECT_EQ(i8(p >> 16), c.n == 128 ? -32 : -48);
        EXPECT_EQ(h->header.state.get(), homing_fly);
        EXPECT_EQ(h->header.cancel_state.get(), homing_finish);
        // Its deferred state ends it within three frames.
        h->header.state = homing_finish;
        shot_frame(4);
        EXPECT_FALSE(alive(h));
    }
}

// Launched on the ship, its body (still gathered at the launch point) hurts
// the ship on its frame of age 26, not before: only the body hurts, and only
// from then. Launched far away it is aimed at the ship; when the ship moves
// off that line it turns after it (its straight line would pass 7,400 away).
TEST_F(FinalBossTest, TheHomingObjectHomesAndHurtsWithItsBodyFromAge26) {
    PlayerRecord& p = g_players[0];
    auto ship_at = [&](i32 x, i32 y) {
        p.x = x, p.y = y;
        p.segment_x = x - 1024, p.segment_y = y - 1024, p.segment_width = p.segment_height = 2048;
        p.body_hit = 1;
        p.hit_flags = 0;
    };
    const LongVector on_ship = {0, -4000, 0};
    auto* h = reinterpret_cast<HomingObject*>(spawn_shot(kFbShotHomingObject, &on_ship, 10, nullptr, 0, 0, 0));
    ASSERT_NE(h, nullptr);
    i32 first_hit = -1;
    ASSERT_TRUE(test_support::wait_for("the first hit", 60, [&] { return first_hit >= 0; }, [&] {
        ship_at(0, -4000);
        const i32 age = h->age;
        shot_frame();
        if (p.hit_flags & kPlayerHitBody) first_hit = age;
    }));
    EXPECT_EQ(first_hit, 26);
    h->header.state = homing_finish;
    shot_frame(4);

    const LongVector far = {-20000, 12000, 0};
    h = reinterpret_cast<HomingObject*>(spawn_shot(kFbShotHomingObject, &far, 10, nullptr, 0, 0, 0));
    ASSERT_NE(h, nullptr);
    ship_at(0, -4000);
    shot_frame();  // launched at the ship
    i64 nearest = i64(1) << 62;
    for (i32 f = 0; f < 100; ++f) {
        ship_at(12000, -4000);
        shot_frame();
        const i64 dx = h->header.position[0] - 12000, dy = h->header.position[1] + 4000;
        nearest = std::min(nearest, dx * dx + dy * dy);
    }
    EXPECT_LT(nearest, i64(4000) * 4000) << "it turns after the ship";
    h->header.state = homing_finish;
    shot_frame(4);
    p.body_hit = 0;
    p.hit_flags = 0;
}

TEST_F(FinalBossTest, TheHomingSpeedAndTurnFollowItsAge) {
    EXPECT_EQ(homing_object_speed(0, 64), 256);
    EXPECT_EQ(homing_object_speed(45, 64), 256 + 1344 * 25 / 50);
    EXPECT_EQ(homing_object_speed(70, 64), 1600);
    EXPECT_EQ(homing_object_turn_divisor(0), 64);
    EXPECT_EQ(homing_object_turn_divisor(89), 64 - 89 * 48 / 90);
    EXPECT_EQ(homing_object_turn_divisor(100), 12);
    EXPECT_EQ(homing_object_turn_divisor(120), 16);
    EXPECT_EQ(homing_object_turn_divisor(150), 40);
    EXPECT_EQ(homing_object_turn_divisor(180), 64);
}

}  // namespace

namespace {

// The fight left alone from its start: the rise (701 frames), the opening
// (its second counter from frame 231, its end flag when that counter passes
// 500, the end 61 frames later), the net (stopped at 1,340 frames unless it
// ends by itself, the phase 300 frames later), the break (450 frames: the
// shell's pods break off at 20, the shell at 120), then the attack loop.
TEST_F(FinalBossTest, ThePhasesFollowOneAnotherLeftAlone) {
    ASSERT_NE(start(final_boss_start), nullptr);
    const std::vector<BossState*> phases = {final_boss_rise, final_boss_phase2, final_boss_phase3, final_boss_phase4,
                                            final_boss_attack_loop};
    std::vector<BossState*> seen;
    std::vector<i32> first;
    i32 net_from = -1, net_to = -1, shell_pods = -1, shell = -1;
    i32 f_next = 0;
    ASSERT_TRUE(test_support::wait_for("every phase", 5000, [&] { return seen.size() >= phases.size(); }, [&] {
        const i32 f = f_next++;
        run();
        if (shell_pods < 0 && b->parts[kFbFlareFirst].destroyed) shell_pods = f;
        if (shell < 0 && b->parts[kFbShell].destroyed) shell = f;
        BossState* now = b->head.state.get();
        if (seen.empty() || seen.back() != now) seen.push_back(now), first.push_back(f);
        for (i32 i = 0; i < slots()->count; ++i)
            if (slots()->slot(i)->handler.get() == final_boss_net_step) {
                if (net_from < 0) net_from = f;
                net_to = f;
            }
    }));

    ASSERT_EQ(seen, phases);
    EXPECT_EQ(first[1] - first[0], 701) << "the rise";
    EXPECT_EQ(first[2] - first[1], 791) << "the opening";
    EXPECT_EQ(first[3] - first[2], 1640) << "the net";
    EXPECT_EQ(net_from - first[2], 500) << "the net command";
    EXPECT_EQ(net_to - first[2], 1343) << "stopped at the time limit, it collapses in four frames";
    EXPECT_EQ(first[4] - first[3], 450) << "the break";
    EXPECT_EQ(shell_pods - first[3], 20) << "the shell's pods break off";
    EXPECT_EQ(shell - first[3], 120) << "then the shell";
    for (i32 i = 0; i < 4; ++i) EXPECT_TRUE(b->parts[kFbFlareFirst + i].destroyed) << i;
}

}  // namespace

namespace {

// The attack loop's sweeps: from the sweep's frame 31 the turrets fire while
// on the screen; with both gone nothing comes.
TEST_F(FinalBossTest, TheTurretsFireThroughTheSweep) {
    for (const bool gone : {false, true}) {
        ASSERT_NE(start(final_boss_attack_loop), nullptr);
        final_boss_set_fight_hit_points(b);
        if (gone) b->parts[kFbTurretLeft].destroyed = b->parts[kFbTurretRight].destroyed = 1;
        b->flags[2] = 0;  // list 0: 0x34, 1, ...
        std::vector<i32> frames;
        for (i32 f = 0; f < 31 + 171; ++f) {
            run();
            frames.insert(frames.end(), shots(2).size(), f);
            shot_pool_clear();
        }
        stop();
        if (gone) {
            EXPECT_TRUE(frames.empty());
            continue;
        }
        // Fans of three from one turret, every fan interval of the sweep's
        // own frames from its frame 31 (the sweep began on frame 31).
        const i32 every = final_boss_fan_interval(final_boss_effective_rank(), 0, 0);
        ASSERT_GE(frames.size(), 3u * 8);
        EXPECT_EQ(frames[0], 31 + (31 + every - 1) / every * every);
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i], frames[0] + i32(i / 3) * every) << i;
    }
}

// The crossing sweeps (0x12, then 0x21) fire aimed pairs (one shot at
// player 1, one turned off it) from the turret that does not fan, every
// max(1, 10 - rank x 7 / 256) frames; the return to the centre (0x10)
// holds its fire.
TEST_F(FinalBossTest, TheCrossingSweepsFireAimedPairs) {
    ASSERT_NE(start(final_boss_attack_loop), nullptr);
    final_boss_set_fight_hit_points(b);
    b->flags[2] = 0;  // list 0: 0x34, 1, 0x12, 0x21, 0x10
    b->flags[0] = 2;
    b->counter[0] = 0;
    std::vector<i32> pairs;
    for (i32 f = 0; f < 172; ++f) {
        run();
        // A pair: two shots from one muzzle (a fan is three).
        std::map<std::pair<i32, i32>, std::vector<u16>> muzzles;
        for (const ShotRecord* s : shots(2)) muzzles[{s->position[0], s->position[1]}].push_back(s->angle);
        for (const auto& [at, angles] : muzzles) {
            if (angles.size() != 2) continue;
            pairs.push_back(f);
            const PlayerRecord& p1 = g_players[0];
            const u16 aim = u16(fixed_atan2(p1.y - at.second, p1.x - at.first) * 16);
            EXPECT_EQ(angles[0], aim) << "the first at player 1, frame " << f;
        }
        shot_pool_clear();
    }
    const i32 every = std::max(1, 10 - final_boss_effective_rank() * 7 / 256);
    ASSERT_GE(pairs.size(), 4u);
    for (size_t i = 1; i < pairs.size(); ++i) EXPECT_EQ((pairs[i] - pairs[0]) % every, 0) << i;
    EXPECT_EQ(b->flags[0], 3) << "on to 0x21";
    for (i32 f = 0; f < 172; ++f) {
        run();
        shot_pool_clear();
    }
    ASSERT_EQ(b->flags[0], 4) << "on to 0x10";
    size_t quiet = 0;
    for (i32 f = 0; f < 170; ++f) {
        run();
        quiet += shots(2).size();
        shot_pool_clear();
    }
    EXPECT_EQ(quiet, 0u);
    stop();
}

}  // namespace
