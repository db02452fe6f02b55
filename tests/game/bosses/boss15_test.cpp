// The stage-15 boss with scripted hits: its phases' damage rules, the side
// units, the time limit of phase E, and its attacks (the lightning volley
// and its curves, the missiles, the drone summon, the pod ring, the grid).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/stage15/boss15.h"
#include "game/bosses/boss_defeat.h"
#include "game/enemies/shots/stage15_funnel.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/lock/lock_on.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "host/debug.h"
#include "tests/support/boss_harness.h"
#include "tests/support/boss_task_parts.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/target_checks.h"
#include "tests/support/bounded_wait.h"

namespace {

using test_support::boss15_frame;
using test_support::boss15_release;

// A frame of the command slots alone, the body held where it is.
i32 boss15_commands_frame(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    command_slots_run(b->commands.array());
    boss15_body_update(b, kBoss15DrawShaded);
    return 1;
}

class Boss15Test : public test_support::BossHarness {
protected:
    void SetUp() override {
        BossHarness::SetUp();
        stage(kStage15);
        model_entries(kBoss15ModelFile, {{.entry = kBoss15DroneEntry, .objects = 1},
                                         {.entry = kBoss15ModelEntry, .objects = 10, .clut = 0x4200},
                                         {.entry = kBoss15MissileEntry, .objects = 1}});
        player_at(0, -8192);
    }
    void start(BossState* state) {
        b = start_boss<Boss15Work>({{sizeof(Boss15Work), boss15_init, state, boss15_frame}, boss15_release}, state);
        ASSERT_NE(b, nullptr);
    }
    Boss15Part& part(i32 i) { return b->parts[i]; }
    // The parts the last frame drew (on a scene table cleared before it).
    std::vector<i32> parts_drawn() const {
        std::vector<i32> out;
        for (i32 i = 0; i < kBoss15Parts; ++i)
            if (packets_linked(b->instances[i], g_packet_buffer_index ^ 1)) out.push_back(i);
        return out;
    }
    // The boss still at its start, heading up, its nodes placed; only its
    // command slots run.
    void start_commands() {
        start(boss15_commands_frame);
        run();
    }
    // The shots of a type spawned by the next n frames, in order, with the
    // frame (from 0) each came on.
    std::vector<std::pair<i32, ShotRecord*>> new_shots(u16 type, i32 n) {
        std::vector<std::pair<i32, ShotRecord*>> out;
        std::vector<ShotRecord*> seen = shots(type);
        for (i32 f = 0; f < n; ++f) {
            run();
            for (ShotRecord* s : shots(type))
                if (std::find(seen.begin(), seen.end(), s) == seen.end()) out.push_back({f, s}), seen.push_back(s);
        }
        return out;
    }
    // Player 1 at (x, y), collidable, its body and segment rectangles 512
    // around it.
    static void player_boxes(i32 x, i32 y) {
        PlayerRecord& p = g_players[0];
        p.x = x, p.y = y;
        p.body_right = x + 512, p.body_top = y + 512, p.body_width = p.body_height = 1024;
        p.segment_x = x - 512, p.segment_y = y - 512, p.segment_width = p.segment_height = 1024;
        p.body_hit = 1;
        p.hit_flags = 0;
    }

    Boss15Work* b = nullptr;
};

// ---- Damage and the flow of the phases -------------------------------------------

// Built, every part of the body has the centroid list its fades are taken
// from.
TEST_F(Boss15Test, EveryPartHasItsCentroidsOnceBuilt) {
    start_commands();
    for (i32 i = 0; i < kBoss15Instances; ++i) EXPECT_TRUE(b->centroids[i]) << i;
}

// Without memory for its record or a model, or without its model, the boss
// cannot start: the stage ends at once, and of what it built only the
// record (when it got one) stays behind.
TEST_F(Boss15Test, WhenItCannotBeBuiltTheStageEnds) {
    struct Case {
        const char* what;
        u32 failing_allocation;  // 0: none
        bool record;
    };
    const Case cases[] = {
        {"no memory for its record", 1, false},
        {"no memory for its second model", 3, true},
        {"a model it cannot get", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_stage_end_state = 0;
        g_boss_work = nullptr;
        if (!c.failing_allocation) fail_model(kBoss15ModelFile);
        const int live = test_support::g_alloc_live;
        if (c.failing_allocation) fail_allocation(c.failing_allocation);
        host::DebugCapture log;
        boss_task_stage15(nullptr, 0);
        EXPECT_EQ(g_stage_end_state, -1);
        EXPECT_EQ(log.count("the boss cannot start"), 1) << log.text();
        EXPECT_EQ(test_support::g_alloc_live, live + (c.record ? 1 : 0)) << "the models built are freed";
        EXPECT_EQ(g_boss_work.get() != nullptr, c.record);
        if (g_boss_work) mem_free(g_boss_work.get());
        g_boss_work = nullptr;
    }
}

// Every part that is not hidden is drawn, shaded from its centroid list or,
// without one, plainly.
TEST_F(Boss15Test, EveryShownPartIsDrawnWithOrWithoutItsCentroidList) {
    start_commands();
    mem_free(b->centroids[kBoss15SideA].get());
    b->centroids[kBoss15SideA] = nullptr;
    part(kBoss15FirstPod + 2).hidden = 1;
    clear_ordering_tables();
    run();
    std::vector<i32> expected;
    for (i32 i = 0; i < kBoss15Parts; ++i)
        if (i != kBoss15FirstPod + 2) expected.push_back(i);
    EXPECT_EQ(parts_drawn(), expected);
}

// Phase B draws only the parts showing their flash this frame: a part hit
// frame after frame shows on every other one.
TEST_F(Boss15Test, PhaseBDrawsOnlyThePartsFlashingThisFrame) {
    start(boss15_phase_b_setup);
    run();
    b->head.position[2] = 0;  // in front of the identity camera's eye
    std::vector<std::vector<i32>> drawn;
    for (i32 f = 0; f < 4; ++f) {
        shot_hit(&part(kBoss15SideA).shape, 100);
        if (f == 0) lock_hit(&part(kBoss15FirstPod).target, 100);
        clear_ordering_tables();
        run();
        drawn.push_back(parts_drawn());
    }
    EXPECT_EQ(drawn, (std::vector<std::vector<i32>>{{kBoss15SideA, kBoss15FirstPod}, {}, {kBoss15SideA}, {}}));
}

TEST_F(Boss15Test, PhaseBOnlyFlashesTheHitPartsAndPhaseATakesTheDamage) {
    struct Case {
        BossState* phase;
        i32 hull_after;
        i32 side_after;
    };
    const i32 hull = 76799;
    for (const Case& c : {Case{boss15_phase_b_setup, hull, 16383},
                          Case{boss15_phase_a_setup, hull - 700, 16383 - 300}}) {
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
        shot_hit(&part(kBoss15SideA).shape, 16383 + 1);
        run();
        EXPECT_EQ(b->sides[0].lost, 1);
        EXPECT_EQ(part(kBoss15SideA).hit_points, 16383);
        EXPECT_EQ(b->side_lost_last, kBoss15SideA);
        run();
        EXPECT_TRUE(b->flags & kBoss15NoAttacks) << "no more attacks in this run";
        EXPECT_EQ(command_slots_count_busy(b->commands.array()), 0);
        EXPECT_LT(b->velocity[2], 0) << "the boss drops";
        EXPECT_GT(b->roll2, 4096) << "and tilts away from unit 4";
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

// The hull's outline on the play plane: the player's body over it touches
// the hull, away from the boss nothing.
TEST_F(Boss15Test, TheHullIsTouchedOverItsOutline) {
    start_commands();
    for (const i32 away : {0, 60000}) {
        const Matrix& at = b->nodes[kBoss15Hull].world;
        player_boxes(at.t[0] * 32 + away, at.t[1] * 32);
        shape_buffer_reset();
        boss15_body_update(b, kBoss15DrawShaded);
        collision_run();
        EXPECT_EQ((part(kBoss15Hull).shape.result & kShapeHitBody1) != 0, away == 0) << away;
        if (away) {
            for (i32 i : {kBoss15SideA, kBoss15SideB}) EXPECT_EQ(part(i).shape.result & kShapeHitBody1, 0) << i;
        }
    }
}

// While it fights the boss raises the encroachment target by 180 a frame
// (360 in the special mode), and not at all once the stage is ending.
TEST_F(Boss15Test, TheGaugeRisesWhileItFights) {
    expect_gauge_rise_while_fighting("stage-15 boss", [&] { start(boss15_phase_a_setup); });
}

TEST_F(Boss15Test, TheHullsLifeByModeAndAreaLevel) {
    struct Case {
        u8 mode;
        i16 level;
        i32 hull;
    };
    for (const Case& c : {Case{kGameModeOriginal, 0, 76799}, Case{kGameModeOriginal, 1, 76799},
                          Case{kGameModeOriginal, 2, 76799}, Case{kGameModeOriginal, 3, 81919},
                          Case{kGameModeOriginal, 4, 102399}, Case{kGameModeOriginal, 5, 102399},
                          Case{kGameModeSpecial, 7, 81919}}) {
        g_game_mode = c.mode;
        g_area_level = c.level;
        start(boss15_phase_a_setup);
        EXPECT_EQ(part(kBoss15Hull).hit_points, c.hull)
            << "stage-15 boss, mode " << int(c.mode) << ", area level " << c.level;
        stop();
    }
    g_game_mode = kGameModeOriginal;
}

// Every target of the boss takes a lock in the sight (the hull, shots
// only, does not) and takes its damage in phase A: the core target's goes
// to the hull; a side unit lives at exactly 16,383 and one more by a lock
// or a shot blows it off for 1,000; a pod lives at exactly 4,607 and one
// more by a lock shoots it off for 200.
TEST_F(Boss15Test, EveryTargetLocksAndTakesItsDamage) {
    struct Case {
        const char* what;
        i32 part;
        i32 hit_points;  // 0: the core target, whose damage goes to the hull
        bool shots;
        u32 score;
    };
    std::vector<Case> cases = {{"core", kBoss15Head, 0, false, 0},
                               {"side unit 4", kBoss15SideA, 16383, true, 1000},
                               {"side unit 5", kBoss15SideB, 16383, true, 1000}};
    for (i32 pod = kBoss15FirstPod; pod < kBoss15FirstPod + kBoss15Pods; ++pod) cases.push_back({"pod", pod, 4607, false, 200});
    for (const Case& c : cases) {
        for (const bool lock : {true, false}) {
            if (!lock && !c.shots) continue;
            SCOPED_TRACE(std::string("stage-15 boss, ") + c.what + " (part " + std::to_string(c.part) + ")" +
                         (lock ? ", lock" : ", shot"));
            start(boss15_phase_a_setup);
            run();
            Boss15Part& p = part(c.part);
            EXPECT_TRUE(test_support::locks_in_sight(&p.target, [&] { run(); })) << "locked in the sight";
            EXPECT_FALSE(test_support::locks_in_sight(&part(kBoss15Hull).target, [&] { run(); })) << "the hull takes no locks";
            EXPECT_EQ(boss_submitted(&p.shape), c.shots) << "shootable";
            EXPECT_TRUE(boss_submitted(&part(kBoss15Hull).shape)) << "the hull is shootable";
            const auto hit = [&](i32 damage) {
                if (lock) lock_hit(&p.target, damage);
                else shot_hit(&p.shape, damage);
            };
            if (c.hit_points == 0) {
                const i32 hull = part(kBoss15Hull).hit_points;
                hit(500);
                run();
                EXPECT_EQ(part(kBoss15Hull).hit_points, hull - 500);
                stop();
                continue;
            }
            EXPECT_EQ(p.hit_points, c.hit_points);
            const auto lost = [&] { return c.score == 1000 ? b->sides[c.part - kBoss15SideA].lost == 1 : p.hidden == 1; };
            g_players[0].score = 0;
            hit(c.hit_points);
            run();
            EXPECT_FALSE(lost()) << "alive at exactly its hit points";
            EXPECT_EQ(p.hit_points, 0);
            hit(1);
            run();
            EXPECT_TRUE(lost());
            EXPECT_EQ(g_players[0].score, c.score);
            stop();
        }
    }
}

// The boss held at a depth while it runs (world units; unheld: its own).
class Boss15DepthTest : public Boss15Test {
protected:
    void run_objects() override {
        if (held) b->head.position[2] = depth, b->velocity[2] = 0;
        Boss15Test::run_objects();
    }
    // The depth range (geometry units) of a part's outline as the last frame
    // turned it; none (1, 1) without one.
    std::pair<i32, i32> outline_depths(i32 part) const {
        const CollisionShape& s = b->parts[part].shape;
        const Matrix& m = *from32<const Matrix>(s.matrix_polygons.matrix);
        const auto* list = from32<const CollisionPolygonList>(s.matrix_polygons.polygons);
        if (!list || list->count < 1) return {1, 1};
        const CollisionPolygon& outline = list->polygons[0];
        i32 low = 0x7FFFFFFF, high = -0x7FFFFFFF;
        for (i32 k = 0; k < outline.vertex_count; ++k) {
            LongVector v;
            apply_matrix(&m, &outline.vertices[k], &v);
            low = std::min(low, v.z + m.t[2]), high = std::max(high, v.z + m.t[2]);
        }
        return {low, high};
    }
    // The boss held where the play plane cuts the part's outline: the side
    // units' squares stand 140 above the hull's, out of the plane while the
    // boss flies level.
    void to_the_plane(i32 part) {
        for (i32 tries = 0; tries < 4; ++tries) {
            const auto [low, high] = outline_depths(part);
            if (low <= 0 && 0 <= high) return;
            held = true;
            depth = b->head.position[2] - (low > 0 ? low : high) * 32;
            play_frame();
        }
        ADD_FAILURE() << "stage-15 boss, part " << part << ": not brought to the play plane";
    }
    bool held = false;
    i32 depth = 0;
};

// The player's own bolts and lasers, through the collision pass and the
// lock-on system, in phase A: the hull and the side units are hit by shots
// where the play plane cuts them (the side units held there), the core,
// the side units and the pods take locks, and each hit lowers the hit
// points of what it belongs to (the core's go to the hull); below 0 a side
// unit pays 1,000, a pod 200.
TEST_F(Boss15DepthTest, EveryTargetTakesRealShotsAndLocks) {
    struct Case {
        std::string what;
        i32 part;
        i32 life_part;
        i32 hit_points;
        bool shots, locks;
        u32 score;
    };
    std::vector<Case> cases = {{"stage-15 boss, hull", kBoss15Hull, kBoss15Hull, 76799, true, false, 0},
                               {"stage-15 boss, core", kBoss15Head, kBoss15Hull, 76799, false, true, 0},
                               {"stage-15 boss, side unit 4", kBoss15SideA, kBoss15SideA, 16383, true, true, 1000},
                               {"stage-15 boss, side unit 5", kBoss15SideB, kBoss15SideB, 16383, true, true, 1000}};
    for (i32 pod = kBoss15FirstPod; pod < kBoss15FirstPod + kBoss15Pods; ++pod)
        cases.push_back({"stage-15 boss, pod " + std::to_string(pod), pod, pod, 4607, false, true, 200});
    for (const Case& c : cases) {
        expect_real_hits([&] {
            stop();
            held = false;
            start(boss15_phase_a_setup);
            play_frame(2);
            if (c.shots) to_the_plane(c.part);
            Boss15Part& p = part(c.part);
            return RealTarget{c.what.c_str(), c.shots ? &p.shape : nullptr, c.locks ? &p.target : nullptr,
                              &part(c.life_part).hit_points, c.hit_points, c.score, c.life_part != kBoss15Hull};
        });
    }
}

TEST_F(Boss15Test, ASideUnitPays1000ToALockOrAShot) {
    for (const bool lock : {true, false}) {
        start(boss15_phase_a_setup);
        run();
        g_players[0].score = 0;
        if (lock)
            lock_hit(&part(kBoss15SideB).target, 16383 + 1);
        else
            shot_hit(&part(kBoss15SideB).shape, 16383 + 1);
        run();
        EXPECT_EQ(b->sides[1].lost, 1);
        EXPECT_EQ(g_players[0].score, 1000u) << lock;
        stop();
    }
}

TEST_F(Boss15Test, APodShotOffHidesAndPaysPhaseCShowsItAgain) {
    start(boss15_phase_a_setup);
    run();
    g_players[0].score = 0;
    lock_hit(&part(9).target, 4607 + 1);
    run();
    EXPECT_EQ(part(9).hidden, 1);
    EXPECT_EQ(part(9).lockable, 0);
    EXPECT_EQ(part(9).hit_points, 4607) << "ready to grow back";
    EXPECT_EQ(g_players[0].score, 200u) << "a large target: no chain multiplier";
    // Phase C: once its lightning is over the pods are back.
    b->head.state = boss15_phase_c_setup;
    run_until([&] { return b->flags & kBoss15NoAttacks; }, 300);
    EXPECT_EQ(part(9).hidden, 0);
    EXPECT_EQ(part(9).lockable, 1);
}

TEST_F(Boss15Test, PhaseDThrowsThePodsAwayThenRegrowsThemOneBy8Frames) {
    start(boss15_phase_d_setup);
    part(10).hidden = 1;  // shot off already: nothing to throw
    std::vector<i32> thrown, shown;
    for (i32 t = 0; t <= 320; ++t) {
        bool was_active[kBoss15Pods], was_hidden[kBoss15Pods];
        for (i32 k = 0; k < kBoss15Pods; ++k)
            was_active[k] = b->ejected[k].active, was_hidden[k] = part(kBoss15FirstPod + k).hidden;
        run();
        for (i32 k = 0; k < kBoss15Pods; ++k) {
            if (!was_active[k] && b->ejected[k].active) thrown.push_back(t);
            if (was_hidden[k] && !part(kBoss15FirstPod + k).hidden) shown.push_back(t);
            if (t == 30) {
                EXPECT_EQ(part(kBoss15FirstPod + k).hidden, 1) << k;
                EXPECT_EQ(b->pod_scales[k], 0) << k;
            }
        }
        if (t == 40) {
            // Thrown half a turn at 512, pod 0 tumbles and falls as it slows.
            const Boss15EjectedPod& e = b->ejected[0];
            EXPECT_GT(e.velocity[0], -512) << "slowing sideways";
            EXPECT_LT(e.velocity[0], -100);
            EXPECT_LT(e.velocity[2], 0) << "falling";
            EXPECT_NE(e.spin, 0) << "tumbling";
        }
        if (t == 181 + 7 * 8 + 60) {
            EXPECT_EQ(b->pod_scales[7], 4096) << "grown at 68 a frame";
            EXPECT_EQ(part(15).lockable, 1);
        }
    }
    EXPECT_EQ(thrown, (std::vector<i32>{0, 3, 9, 12, 15, 18, 21})) << "pod 2 was gone";
    EXPECT_EQ(shown, (std::vector<i32>{181, 189, 197, 205, 213, 221, 229, 237}));
    // The thrown pods fall away below the floor and are done.
    run(400);
    for (const Boss15EjectedPod& e : b->ejected) EXPECT_EQ(e.active, 0);
}

TEST_F(Boss15Test, TheDefeatBlowsTheSideUnitsAt60And180AndCallsThePresentationAt120) {
    start(boss15_defeat_setup);
    const u16 presentation = u16(kBoss15EffectDefeat);
    std::vector<std::pair<i32, i32>> blown;  // frame, part
    i32 called = -1;
    for (i32 t = 0; t <= 200; ++t) {
        const bool a = part(kBoss15SideA).hidden, bside = part(kBoss15SideB).hidden;
        const size_t before = effects(presentation).size();
        run();
        if (!a && part(kBoss15SideA).hidden) blown.push_back({t, kBoss15SideA});
        if (!bside && part(kBoss15SideB).hidden) blown.push_back({t, kBoss15SideB});
        if (called < 0 && effects(presentation).size() > before) called = t;
    }
    EXPECT_EQ(blown, (std::vector<std::pair<i32, i32>>{{60, kBoss15SideB}, {180, kBoss15SideA}}));
    EXPECT_EQ(called, 120);
    EXPECT_LT(b->head.position[2], -10000) << "it sinks as it spins";
}

// The defeat sinks the body through the plane: the centroids crossing it
// give off smoke puffs at the body's depth, and a frame with puffs is
// followed by 16 without (then the next crossing puffs at once).
TEST_F(Boss15Test, TheSinkingBodyGivesOffPuffsWhereItCrossesThenRests16Frames) {
    start(boss15_defeat_setup);
    std::vector<EffectRecord*> seen;
    std::vector<i32> puff_frames;
    for (i32 t = 0; t <= 300; ++t) {
        run();
        i32 puffs = 0;
        for (EffectRecord* e : effects(u16(kBoss15EffectDust))) {
            if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
            seen.push_back(e);
            const auto* puff = reinterpret_cast<const BossDefeatPuff*>(e);
            if (puff->position[2] == b->floor) continue;  // the dust below the body
            ++puffs;
            EXPECT_NEAR(puff->position[2], b->head.position[2], 2048) << t;
        }
        if (puffs) puff_frames.push_back(t);
    }
    ASSERT_GE(puff_frames.size(), 3u);
    std::vector<i32> gaps;
    for (size_t i = 1; i < puff_frames.size(); ++i) gaps.push_back(puff_frames[i] - puff_frames[i - 1]);
    EXPECT_GE(*std::min_element(gaps.begin(), gaps.end()), 17);
    EXPECT_NE(std::find(gaps.begin(), gaps.end(), 17), gaps.end());
}

TEST_F(Boss15Test, TheLeapRisesFromFrame30AndComesBackDown) {
    start(boss15_leap_setup);
    std::vector<i32> z;
    for (i32 t = 0; t <= 210; ++t) {
        run();
        z.push_back(b->head.position[2]);
    }
    EXPECT_EQ(z[29], 0) << "still until frame 30";
    EXPECT_EQ(z[30], 1280);
    EXPECT_EQ(z[31], 1280 + 1248) << "slowing by 32 a frame";
    const auto top = std::max_element(z.begin(), z.end());
    EXPECT_EQ(top - z.begin(), 69) << "the top when the climb has run out";
    EXPECT_LT(z.back(), 0) << "down again past the start";
    run();
    EXPECT_EQ(b->head.state.get(), nullptr) << "the leap is over after frame 210";
}

TEST_F(Boss15Test, PhaseCLeavesLateOnlyWithTheCoreBrokenAndTheBossShown) {
    struct Case {
        bool broken, shown;
        u16 leave;
    };
    for (const Case& c : {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}}) {
        start(boss15_phase_c_setup);
        run();
        b->phase_timer = 370;
        if (c.broken) b->flags |= kBoss15CoreBroken;
        if (c.shown) b->flags |= kBoss15NoAttacks;
        run();
        EXPECT_EQ(b->leave_rounds, 0) << "not before frame 371";
        run();
        EXPECT_EQ(b->leave_rounds, c.leave) << c.broken << c.shown;
        stop();
    }
}

TEST_F(Boss15Test, TheDefeatCancelsTheShotsAndTheStageEndsAfter240Or360Frames) {
    struct Case {
        u8 mode;
        i32 wait;
    };
    for (const Case& c : {Case{0, 240}, Case{kGameModeSpecial, 360}}) {
        g_game_mode = c.mode;
        g_stage_end_state = 0;
        start(boss15_defeat_setup);
        run();
        EXPECT_NE(g_shot_pool.cancel, 0) << "the shots on the screen are cancelled";
        b->head.state = boss15_bonus;
        b->no_bonus = 1;
        run(u32(c.wait));
        EXPECT_EQ(g_stage_end_state, 1) << c.wait;
        run();
        EXPECT_EQ(g_stage_end_state, -1) << c.wait;
        stop();
    }
    g_game_mode = 0;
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
    part(kBoss15Hull).hit_points = 76799 / 4;
    run();
    EXPECT_EQ(b->leave_rounds, 0) << "a quarter is not yet below it";
    part(kBoss15Hull).hit_points = 76799 / 4 - 1;
    run();
    EXPECT_EQ(b->leave_rounds, 1);
}

// The commands each phase starts, by the frame of its own clock.
TEST_F(Boss15Test, EachPhaseStartsItsAttacksOnItsFrames) {
    struct Start {
        i32 frame;
        CommandHandler* handler;
        bool operator==(const Start&) const = default;
    };
    struct Case {
        const char* phase;
        BossState* setup;
        u16 rank;
        i32 frames;
        i32 Boss15Work::*clock;
        std::vector<Start> starts;
        std::function<void(Boss15Work*)> prepare;
    };
    auto* sweep = boss15_sweep_step;
    auto* stream = boss15_stream_step;
    auto* missiles = boss15_missiles_step;
    const Case cases[] = {
        // A's runs: sweeps of unit 4 at 100 and 190, of unit 5 at 120 and
        // 210, streams at 130 and 137 from rank 64; after phase frame 100 a
        // run opens with a missile volley.
        {"A", boss15_phase_a_setup, 64, 272, &Boss15Work::cycle_timer,
         {{100, sweep}, {120, sweep}, {130, stream}, {137, stream}, {190, sweep}, {210, sweep}}, nullptr},
        {"A, low rank", boss15_phase_a_setup, 32, 272, &Boss15Work::cycle_timer,
         {{100, sweep}, {120, sweep}, {190, sweep}, {210, sweep}}, nullptr},
        {"A, second run", boss15_phase_a_setup, 32, 2, &Boss15Work::cycle_timer, {{1, missiles}},
         [](Boss15Work* b) { b->phase_timer = 300; }},
        // E's cycles: sweeps as in A, the pod ring at 130, streams at 220.
        {"E", boss15_phase_e_setup, 64, 300, &Boss15Work::cycle_timer,
         {{100, sweep}, {120, sweep}, {130, boss15_ring_step}, {190, sweep}, {210, sweep}, {220, stream},
          {220, stream}},
         nullptr},
        // With a side unit gone E adds a missile volley at 220.
        {"E, one unit", boss15_phase_e_setup, 64, 300, &Boss15Work::cycle_timer,
         {{100, sweep}, {130, boss15_ring_step}, {190, sweep}, {220, stream}, {220, missiles}},
         [](Boss15Work* b) { b->sides[1].lost = 1; }},
        // C: the lightning at 120, the sharp volley at 210.
        {"C", boss15_phase_c_setup, 64, 212, &Boss15Work::phase_timer,
         {{120, boss15_lightning_step}, {210, missiles}}, nullptr},
        {"leap", boss15_leap_setup, 64, 200, &Boss15Work::phase_timer, {{120, boss15_summon_step}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        g_rank = c.rank;
        start(c.setup);
        run();
        if (c.prepare) c.prepare(b);
        std::vector<Start> started;
        CommandSlotArray* slots = b->commands.array();
        for (i32 f = 0; f < c.frames; ++f) {
            std::vector<CommandHandler*> before;
            for (i32 i = 0; i < slots->count; ++i) before.push_back(slots->slot(i)->handler.get());
            const i32 t = b->*c.clock;
            run();
            for (i32 i = 0; i < slots->count; ++i) {
                CommandHandler* h = slots->slot(i)->handler.get();
                if (h && h != before[size_t(i)] && h != boss15_bolt_grow && h != boss15_bolt_hold &&
                    h != boss15_summon_wait)
                    started.push_back({t, h});
            }
        }
        EXPECT_EQ(started, c.starts);
        stop();
    }
}

// ---- Lightning --------------------------------------------------------------------------

TEST_F(Boss15Test, TheLightningVolleyLaysEightBoltsNineFramesApartAndEnds25Later) {
    start(boss15_phase_b_setup);
    run();
    u16& done = b->lightning_done;
    ASSERT_NE(boss15_lightning_start(b, &done), nullptr);
    std::vector<i32> bolt_frames;
    i32 end = -1, laid = 0;
    i32 f_next = 1;
    ASSERT_TRUE(test_support::wait_for("the bolts' end", 120 + 1, [&] { return end >= 0; }, [&] {
        const i32 f = f_next++;
        run();
        if (b->bolts.laid != laid) bolt_frames.push_back(f), laid = b->bolts.laid;
        if (done) end = f;
    }));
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

TEST_F(Boss15Test, AReleasedBoltHurtsAlongItsCurveUntilItFades) {
    struct Case {
        bool released;
        i32 from, to;  // frames of the bolt in which the player is tested
        bool hurts;
    };
    // A straight bolt up the x = 0 line through the player, all on the plane.
    const LongVector muzzle{0, -16384, 0}, target{0, 0, 0};
    for (const Case& c : {Case{false, 0, 60, false}, Case{true, 0, 40, true}, Case{true, 122, 137, false}}) {
        SCOPED_TRACE(::testing::Message() << c.released << " " << c.from);
        start_commands();
        player_boxes(0, -8192);
        CommandSlot* slot = boss15_bolt_start(b, muzzle, target, 1024, 16384, 0);
        ASSERT_NE(slot, nullptr);
        command_fields<Boss15Bolt>(slot)->released = c.released;
        bool hurt = false;
        for (i32 f = 0; f <= c.to; ++f) {
            g_players[0].hit_flags = 0;
            run();
            if (f >= c.from) hurt |= (g_players[0].hit_flags & kPlayerHitBody) != 0;
        }
        EXPECT_EQ(hurt, c.hurts);
        stop();
    }
}

TEST_F(Boss15Test, TheAurasMiddleSlicesComeFirstAndBrightenFromBlack) {
    start(boss15_phase_c_setup);
    // Slices 29 and 30 have no start delay, slices 28 and 31 one frame.
    for (i32 f = 0; f < 4; ++f) {
        const u32 buffer = g_packet_buffer_index & 1;
        for (Boss15AuraSlice& s : b->aura) s.packets[buffer].prim.r = 0xEE;
        run();
        for (const auto& [k, grey] : {std::pair{29, f}, {30, f}, {28, f - 1}, {31, f - 1}})
            EXPECT_EQ(b->aura[k].packets[buffer].prim.r, grey < 0 ? 0xEE : grey) << "slice " << k << " frame " << f;
    }
}

TEST_F(Boss15Test, AReleasedBoltFadesFromFrame120AndGoesAfter136) {
    struct Case {
        i32 c;
        u8 colour;
        u16 strength;
    };
    start_commands();
    CommandSlot* slot = boss15_bolt_start(b, {0, -16384, 0}, {0, 0, 0}, 1024, 16384, 0);
    ASSERT_NE(slot, nullptr);
    Boss15Bolt& bolt = *command_fields<Boss15Bolt>(slot);
    bolt.released = 1;
    for (const Case& c : {Case{0, 128, 256}, Case{119, 128, 256}, Case{120, 128, 256}, Case{128, 64, 128},
                          Case{132, 18, 37}, Case{136, 0, 0}}) {
        run_until([&] { return bolt.frame > c.c; }, 140, "the bolt's frame");
        EXPECT_EQ(bolt.colour[0], c.colour) << c.c;
        EXPECT_EQ(bolt.strength, c.strength) << c.c;
        EXPECT_NE(slot->handler.get(), nullptr);
    }
    run();
    EXPECT_EQ(slot->handler.get(), nullptr) << "freed after frame 136";
}

// ---- Sweeps, streams, volleys -------------------------------------------------------------

TEST_F(Boss15Test, ASweepFansItsShotsFromTheStartOffsetAcrossTheSweep) {
    struct Case {
        i32 node, start, sweep;
    };
    for (const Case& c : {Case{kBoss15SideA, 0x18000, -0x30000}, Case{kBoss15SideB, -0x18000, 0x30000}}) {
        SCOPED_TRACE(c.node);
        start_commands();
        ASSERT_NE(boss15_sweep_start(b, c.node, c.start, c.sweep, 5, 8, 576), nullptr);
        const auto fired = new_shots(0, 40);
        ASSERT_EQ(fired.size(), 5u);
        for (i32 k = 0; k < 5; ++k) {
            EXPECT_EQ(fired[k].first, 8 * k);
            const i32 offset = c.start + k * c.sweep / 4;  // the last shot at the sweep's end
            EXPECT_EQ(fired[k].second->angle, u16((0x40000 + offset) >> 4)) << k;
            EXPECT_EQ(fired[k].second->speed, 576);
        }
        EXPECT_EQ(command_slots_count_busy(b->commands.array()), 0) << "freed after its last shot";
        stop();
    }
}

TEST_F(Boss15Test, AStreamFiresByRankUntilTheCommandsStop) {
    struct Case {
        u16 rank;
        std::vector<i32> frames;
    };
    for (const Case& c : {Case{64, {0, 20, 40, 60}}, Case{128, {0, 16, 32, 48, 64}}}) {
        g_rank = c.rank;
        start_commands();
        ASSERT_NE(boss15_stream_start(b, kBoss15SideB), nullptr);
        std::vector<i32> frames;
        for (const auto& [f, shot] : new_shots(0, 70)) {
            frames.push_back(f);
            EXPECT_EQ(shot->pair_second, 1) << "the angle record {1, 1}";
            EXPECT_EQ(shot->speed, g_shot_speeds.rows[c.rank >> 4][c.rank * 3 / 256 + 2]);
        }
        EXPECT_EQ(frames, c.frames) << c.rank;
        LongVector muzzle;
        ASSERT_TRUE(boss15_muzzle(b, kBoss15SideB, kBoss15MuzzleSideB, &muzzle));
        project_to_playfield_screen(&muzzle, &muzzle);
        EXPECT_EQ(shots(0).back()->position[0], muzzle.x) << "from side unit 5's muzzle";
        EXPECT_EQ(command_slots_count_busy(b->commands.array()), 1) << "it never ends by itself";
        boss15_commands_stop(b->commands.array());
        EXPECT_TRUE(new_shots(0, 25).empty());
        stop();
    }
}

// In phase A the body turns toward the ship and its head aims at it: with
// the ship to the left of the boss both swing left of straight up, to the
// right both swing right.
TEST_F(Boss15Test, TheBodyAndTheHeadTurnToTheShip) {
    for (const i32 side : {-1, 1}) {
        SCOPED_TRACE(side < 0 ? "stage-15 boss, the ship to the left" : "stage-15 boss, the ship to the right");
        start(boss15_phase_a_setup);
        run();
        const i32 heading = b->angles[2];
        const i32 aim = b->head_aim;
        player_at(side * 50000, -32768 + 8192);
        run(60);
        EXPECT_LT(side * (b->angles[2] - heading), -0x2000) << "the body turns to the ship";
        EXPECT_LT(side * (b->head_aim - aim), -0x2000) << "the head aims at the ship";
        stop();
    }
}

TEST_F(Boss15Test, AMissileVolleyLaunchesItsCountAlongTheHeadsAimThenEnds) {
    start_commands();
    player_at(24576, 8192);  // well away from the head's muzzle
    b->head_aim = 0x10000;  // a quarter of the way to the aim limit
    ASSERT_NE(boss15_missiles_start(b, 10, 4, 1100, 1, 0), nullptr);
    std::vector<i32> frames;
    for (const auto& [f, shot] : new_shots(u16(kBoss15ShotMissile), 45)) {
        frames.push_back(f);
        const auto* m = reinterpret_cast<const Boss15Missile*>(shot);
        EXPECT_EQ(m->heading, (0x40000 + 0x10000) >> 8);
        EXPECT_EQ(m->speed, 1100);
        EXPECT_EQ(m->sharp, 1);
    }
    EXPECT_EQ(frames, (std::vector<i32>{0, 10, 20, 30}));
    EXPECT_EQ(command_slots_count_busy(b->commands.array()), 0);
    // With the spread flag the headings scatter up to 384 either side.
    ASSERT_NE(boss15_missiles_start(b, 1, 40, 1100, 0, 1), nullptr);
    std::vector<i32> offsets;
    for (const auto& [f, shot] : new_shots(u16(kBoss15ShotMissile), 40)) {
        const auto* m = reinterpret_cast<const Boss15Missile*>(shot);
        offsets.push_back(m->heading - ((0x40000 + 0x10000) >> 8));
        EXPECT_EQ(m->depth_bias, i16(shot->extra));
    }
    ASSERT_FALSE(offsets.empty());
    EXPECT_GE(*std::min_element(offsets.begin(), offsets.end()), -384);
    EXPECT_LT(*std::max_element(offsets.begin(), offsets.end()), 384);
    EXPECT_GT(*std::max_element(offsets.begin(), offsets.end()) - *std::min_element(offsets.begin(), offsets.end()), 256);
}

TEST_F(Boss15Test, ShotsFromAMuzzleOffThePlaneCarryItsViewDepthOffset) {
    // The game's camera looks down on the plane at a slant: a muzzle's view
    // depth is not its world depth.
    game_camera({0, 0, 0});
    start_commands();
    b->head.position[2] = 16384;  // the boss above the plane
    run();
    ASSERT_NE(boss15_sweep_start(b, kBoss15SideA, 0, 0, 2, 1, 576), nullptr);
    const auto fired = new_shots(0, 1);
    ASSERT_EQ(fired.size(), 1u);
    LongVector muzzle, at;
    ASSERT_TRUE(boss15_muzzle(b, kBoss15SideA, kBoss15MuzzleSideA, &muzzle));
    at = muzzle;
    project_to_playfield_screen(&at, &at);
    auto view_depth = [](const LongVector& p) { return eye_view_point({p.x >> 5, p.y >> 5, p.z >> 5}).z; };
    const i32 expected = (view_depth(muzzle) - view_depth(at)) / 4;
    EXPECT_NE(expected, ((muzzle.z - at.z) >> 5) / 4) << "the fixture tells the two apart";
    EXPECT_NEAR(i16(fired[0].second->extra), expected, 1);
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

TEST_F(Boss15MissileTest, HomingRunsFromFrame21ToFrame119Sharp149Plain) {
    struct Case {
        u16 sharp;
        i32 first, last;
    };
    for (const Case& c : {Case{0, 21, 149}, Case{1, 21, 119}}) {
        Boss15Missile* m = launch(1024, c.sharp);
        ASSERT_NE(m, nullptr);
        m->speed = 8;  // slow: it stays on the screen
        shot_frame();  // init and its first flight
        std::vector<i32> turned;
        for (i32 f = m->frame; f <= c.last + 1; ++f) {
            ASSERT_EQ(m->frame, f);
            // The player always a quarter turn off its heading.
            const i32 side = (m->heading + 1024) & 4095;
            player_at(m->header.position[0] + fixed_cos(side) * 4, m->header.position[1] + fixed_sin(side) * 4);
            const u16 before = m->heading;
            shot_frame();
            if (m->heading != before) turned.push_back(f);
        }
        ASSERT_FALSE(turned.empty());
        EXPECT_EQ(turned.front(), c.first) << c.sharp;
        EXPECT_EQ(turned.back(), c.last) << c.sharp;
        m->header.state = boss15_missile_end;
        shot_frame(8);
    }
}

TEST_F(Boss15MissileTest, AMissileFliesAlongItsHeadingAndLeavingTheScreenFreesAll) {
    const int live = test_support::g_alloc_live;
    Boss15Missile* m = launch(512, 0);  // an eighth of a turn: up and to the right
    ASSERT_NE(m, nullptr);
    m->speed = 1024;
    shot_frame();  // init: the model and the ribbon
    EXPECT_GT(test_support::g_alloc_live, live);
    const i32 x = m->header.position[0], y = m->header.position[1];
    shot_frame(10);
    const i32 step = fixed_cos(512) * 1024 / 4096;
    EXPECT_EQ(m->header.position[0], x + 10 * step);
    EXPECT_EQ(m->header.position[1], y + 10 * step);
    ASSERT_TRUE(frames_until("the missile's leave", 200,
                             [&] { return !alive(m) || m->header.state.get() != boss15_missile_fly; }, [&] { shot_frame(); }));
    EXPECT_EQ(m->header.state.get(), boss15_missile_end) << "off the screen";
    EXPECT_GT(m->target.screen_x, 192);
    shot_frame(8);  // the ribbon shrinks away
    EXPECT_FALSE(alive(m));
    EXPECT_EQ(test_support::g_alloc_live, live);
}

// ---- Drones ---------------------------------------------------------------------------------

class Boss15DroneTest : public Boss15Test {
protected:
    // A drone on the plane at (x, y), past its descent.
    Boss15Drone* drone(i32 x = 0, i32 y = 0) {
        auto* d = spawn<Boss15Drone>(kind_type_id(kBoss15DroneRow), {x, y, 0});
        frame();
        EXPECT_EQ(d->header.state.get(), boss15_drone_active);
        return d;
    }
};

TEST_F(Boss15DroneTest, AtFrame50ItFiresItsBeamTowardThePlayer) {
    struct Case {
        i32 px, py;
        i32 direction;  // 4096 a turn
    };
    for (const Case& c : {Case{20000, 0, 0}, Case{0, 20000, 1024}, Case{-20000, 0, 2048}}) {
        player_at(c.px, c.py);
        Boss15Drone* d = drone();
        const u16 beam = u16(kBoss15EffectDroneShot);
        run_until([&] { return d->timer == 50; }, 60);
        EXPECT_TRUE(effects(beam).empty()) << "not before frame 50";
        frame();
        const std::vector<EffectRecord*> beams = effects(beam);
        ASSERT_EQ(beams.size(), 1u);
        const auto* shot = reinterpret_cast<const FunnelSpawnerEffect*>(beams[0]);
        EXPECT_GE(shot->angle, c.direction - 256) << c.direction;
        EXPECT_LE(shot->angle, c.direction + 252) << c.direction;
        EXPECT_EQ(shot->stop.get(), &d->dead) << "it stops when the drone dies";
        EXPECT_EQ(shot->position[0], d->muzzle.x);
        d->header.state = boss15_drone_effect_end;
        frame();
        effect_frame(400);
    }
}

TEST_F(Boss15DroneTest, ShotDownOnOrNearThePlaneItFansAQuarterTurnAtThePlayer) {
    struct Case {
        i32 z;
        size_t shots;
    };
    player_at(36000, -20000);  // to the drone's right, not too near
    g_rank = 64;          // five shots
    for (const Case& c : {Case{0, 5}, Case{-12288, 5}, Case{-12289, 0}}) {
        Boss15Drone* d = drone(0, -20000);
        d->header.position[2] = c.z;
        const size_t before = shots(0).size();
        lock_hit(&d->target, 1024);
        frame(2);
        std::vector<ShotRecord*> fan = shots(0);
        fan.erase(fan.begin(), fan.begin() + i64(before));
        ASSERT_EQ(fan.size(), c.shots) << c.z;
        if (fan.empty()) continue;
        EXPECT_EQ(fan.front()->angle, u16(-8192));
        EXPECT_EQ(fan[1]->angle, u16(-4096));
        EXPECT_EQ(fan.back()->angle, u16(8192));
        EXPECT_EQ(fan.front()->speed, g_shot_speeds.rows[4][3]);
    }
}

// It tells the boss on its frame 150 (the boss's summon waits for it), and
// lives on at exactly 0 hit points.
TEST_F(Boss15DroneTest, ItSignalsTheBossOnItsFrame150AndDiesBelowZero) {
    auto* signal = fake_owner<u16>();
    Boss15Drone* d = drone();
    d->signal = signal;
    run_until([&] { return d->timer == 150; }, 200);
    EXPECT_EQ(*signal, 0);
    frame();
    EXPECT_EQ(*signal, 1);
    d->target.hit_points = 100;
    lock_hit(&d->target, 100);
    frame();
    EXPECT_EQ(d->header.state.get(), boss15_drone_active) << "exactly 0 lives";
    lock_hit(&d->target, 1);
    frame();
    EXPECT_TRUE(d->dead);
    frame(2);
    effect_frame(400);
}

TEST_F(Boss15DroneTest, DronesAndMissilesPayTheirScoreToLocksAndShots) {
    struct Case {
        bool missile, lock;
        u32 score;
    };
    g_rank = 0;
    // A lock's first kill doubles a small target's score; the drone, with
    // 1,023 hit points, is a large one.
    for (const Case& c : {Case{false, true, 500}, Case{false, false, 500}, Case{true, true, 100}, Case{true, false, 50}}) {
        SCOPED_TRACE(::testing::Message() << c.missile << " " << c.lock);
        LockTarget* target;
        CollisionShape* shape;
        if (c.missile) {
            const LongVector at{0, 16384, 0};
            auto* m = reinterpret_cast<Boss15Missile*>(spawn_shot(i32(kBoss15ShotMissile), &at, 10, nullptr, 0, 0, 0));
            ASSERT_NE(m, nullptr);
            shot_frame();
            target = &m->target, shape = &m->shape;
        } else {
            Boss15Drone* d = drone();
            target = &d->target, shape = &d->shape;
        }
        g_players[0].score = 0;
        if (c.lock)
            lock_hit(target, 2000);
        else
            shot_hit(shape, 2000);
        if (c.missile)
            shot_frame();
        else
            frame();
        EXPECT_EQ(g_players[0].score, c.score);
        shot_frame(10);
        frame(2);
    }
}

TEST_F(Boss15DroneTest, ItsGlowGrowsFromBlackToItsKeysAndBackAfterFrame200) {
    struct Case {
        i32 t;
        i32 size;      // in packet buffer 0
        u32 white;     // the second key's colour word
    };
    Boss15Drone* d = drone();  // at its frame 0
    const Case cases[] = {{0, 0, 0x01000000}, {25, 8, 0x017F7F7F}, {49, 15, 0x01FDFDFD}, {50, 16, 0x01FFFFFF},
                          {220, 32, 0x017F7F7F}, {240, 48, 0x01000000}};
    for (const Case& c : cases) {
        run_until([&] { return d->timer >= c.t; }, 250, "the drone's frame");
        const u32 buffer = g_packet_buffer_index & 1;
        frame();
        const i32 size = buffer ? c.size + c.size / 12 : c.size;
        EXPECT_EQ(d->glow_radii[0], size * 32) << c.t;
        EXPECT_EQ(d->glow_radii[1], size * 16) << c.t;
        EXPECT_NEAR(i32(d->colours[2 + buffer] & 0xFF), i32(c.white & 0xFF), 1) << c.t;
        EXPECT_EQ(d->colours[2 + buffer] & 0xFF000000u, 0x01000000u);
        EXPECT_EQ(d->glow_position.x, d->muzzle.x) << "the glow sits at the muzzle";
    }
}

TEST_F(Boss15DroneTest, After240FramesItFallsAwayUntargetedAndIsFreed) {
    const int live = test_support::g_alloc_live;
    Boss15Drone* d = drone();
    run_until([&] { return d->header.state.get() == boss15_drone_leave; }, 300);
    EXPECT_EQ(d->targets_on, 0);
    const i32 z = d->header.position[2];
    frame(10);
    EXPECT_LT(d->header.position[2], z) << "it falls";
    lock_hit(&d->target, 5000);
    frame();
    EXPECT_EQ(d->header.state.get(), boss15_drone_leave) << "no longer hit";
    run_until([&] { return !alive(d); }, 400);
    EXPECT_LT(d->header.position[2], -65536);
    EXPECT_EQ(test_support::g_alloc_live, live);
}

TEST_F(Boss15DroneTest, ShotDownItExplodesAndIsFreed) {
    const int live = test_support::g_alloc_live;
    Boss15Drone* d = drone();
    const size_t blasts = effects(1).size();
    shot_hit(&d->shape, 2000);
    frame();
    EXPECT_EQ(d->dead, 1);
    EXPECT_EQ(effects(1).size(), blasts + 1) << "the explosion";
    frame(2);
    EXPECT_FALSE(alive(d));
    EXPECT_EQ(test_support::g_alloc_live, live);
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

TEST_F(Boss15Test, TheRingFiresEachPodOnItsFrameSidewaysUnlessThePodIsHidden) {
    start(boss15_phase_a_setup);
    run();
    b->flags |= kBoss15NoAttacks;  // the phase's own attacks aside
    ASSERT_NE(boss15_ring_start(b), nullptr);
    part(13).hidden = 1;  // its row fires at frame 90, pod 12's at 30
    std::vector<i32> fired;
    for (i32 f = 0; f <= 90; ++f) {
        const std::vector<ShotRecord*> before = shots(3);
        run();
        for (ShotRecord* shot : shots(3)) {
            if (std::find(before.begin(), before.end(), shot) != before.end()) continue;
            fired.push_back(f);
            // Pods 8-11 fire a quarter turn to one side of the heading, 12-15 to the other.
            const i32 side = f % 60 == 0 ? -16384 : 16384;
            EXPECT_EQ(shot->angle, u16((b->angles[2] >> 4) + side)) << f;
        }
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
