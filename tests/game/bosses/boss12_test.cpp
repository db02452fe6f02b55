// The stage-12 boss with scripted hit points: its phases, the core's two
// forms, the sway limit, the defeat, its parts and its motions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/boss_tasks.h"
#include "game/bosses/stage12/boss12.h"
#include "game/enemies/shots/boss_effects.h"
#include "game/frontend/records/area_results.h"
#include "game/play/effects/debris.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/play/pools/effect_pool.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/stage/stage_script.h"
#include "host/arena.h"
#include "tests/support/boss2_fixture.h"
#include "tests/support/boss_harness.h"
#include "tests/support/copies.h"
#include "tests/support/lock_slots.h"
#include "tests/support/target_checks.h"
#include "tools/keyframe_writer.h"

namespace {

// Frees what the boss's init built beside its record.
void boss12_release(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    model_instances_free(b->instances, kBoss12Models);
    for (Boss12Channel& c : b->motion.channels) mem_free(c.tracks.get());
}

class Boss12Test : public test_support::BossHarness {
protected:
    void SetUp() override {
        BossHarness::SetUp();
        stage(kStage12);
        file_bytes(kBoss12ModelFile, test_support::boss2_fixture(kBoss12Models));
    }
    // A boss past its entry, in the state, its lock targets and shapes on.
    void start(BossState* state, Boss12Copy copy = kBoss12Stage12) {
        b = start_boss<Boss12Work>({g_boss12_task_rows[copy], boss12_release}, state);
        ASSERT_NE(b, nullptr);
        b->targets_active = b->shapes_active = 1;
    }
    Boss12Part& core() { return b->parts[kBoss12Core]; }

    Boss12Work* b = nullptr;
};

TEST_F(Boss12Test, AttackCHoldsTheCoreAtZeroAndTheNextAttackBreaksIt) {
    start(boss12_attack_c_setup);
    b->phase = 3;  // attack A follows
    core().hit_points = 100;
    lock_hit(&core().target, 500);
    run();
    EXPECT_EQ(b->attack_kind, kBoss12KindC);
    EXPECT_EQ(core().hit_points, 0) << "attack C never breaks the core";
    run_until([&] { return b->attack_kind == kBoss12KindA; }, 1000);
    EXPECT_GT(b->timer, 0u);
    EXPECT_EQ(core().hit_points, 0);
    lock_hit(&core().target, 1);
    run();
    EXPECT_EQ(b->attack_kind, kBoss12KindSecondForm);
    EXPECT_EQ(core().hit_points, 35839) << "the second form's life at area level 1";
    EXPECT_EQ(b->parts[kBoss12Core].variant, 2);
    EXPECT_EQ(b->parts[kBoss12CoreCover].hidden, 1);
}

// In attacks A and B the core stands at 0 and breaks below it: the second
// form follows at once.
TEST_F(Boss12Test, AttacksAAndBBreakTheCoreBelowZero) {
    for (BossState* setup : {boss12_attack_a_setup, boss12_attack_b_setup}) {
        start(setup);
        run();
        const i16 kind = b->attack_kind;
        core().hit_points = 10;
        lock_hit(&core().target, 10);
        run();
        EXPECT_EQ(b->attack_kind, kind) << "0 stands";
        lock_hit(&core().target, 1);
        run();
        EXPECT_EQ(b->attack_kind, kBoss12KindSecondForm) << kind;
        stop();
    }
}

TEST_F(Boss12Test, TheSeventhPhaseEndBreaksTheCore) {
    struct Case {
        i16 level;
        i8 end_flag;
        i16 kind;
        i16 stage_end;
    };
    for (const Case& c : {Case{1, 0, kBoss12KindSecondForm, 0}, Case{2, 0, kBoss12KindDefeat, 1},
                          Case{2, 1, kBoss12KindDefeat, 0}}) {
        g_area_level = c.level;
        g_end_flag = c.end_flag;
        g_stage_end_state = 0;
        g_boss_timer = 100;
        start(boss12_next_phase);
        b->phase = 7;
        run();
        EXPECT_EQ(b->attack_kind, c.kind) << c.level;
        EXPECT_EQ(g_stage_end_state, c.stage_end) << "the stage end stays 0 while the end flag is set";
        if (c.kind == kBoss12KindDefeat) {
            EXPECT_EQ(g_area_results.boss_time, 100u) << "recorded at the defeat's set-up";
        }
        stop();
    }
}

TEST_F(Boss12Test, DefeatPaysTheBonusUnlessTheSwayTimedOut) {
    g_area_level = 3;
    for (bool time_out : {false, true}) {
        start(boss12_core_broken);
        b->motion.request = 4;  // walking, as the attacks leave it
        g_players[0].score = 0;
        g_stage_end_state = 0;
        if (time_out) {
            u32 sway = 0, frames = 0;
            const u32 n = run_until(
                [&] {
                    ++frames;
                    if (!sway && b->work[2]) sway = frames;
                    return b->attack_kind == kBoss12KindDefeat;
                },
                3000);
            ASSERT_GT(sway, 0u) << "the two motions run and the sway begins";
            EXPECT_EQ(n - sway, 1801u) << "1,800 frames of sway after the motions";
            EXPECT_EQ(b->timed_out, 1);
        } else {
            run(10);
            core().hit_points = 10;
            lock_hit(&core().target, 11);
            run();
            EXPECT_EQ(b->attack_kind, kBoss12KindDefeat);
        }
        EXPECT_EQ(g_stage_end_state, 1);
        EXPECT_EQ(g_special_boss_flag, 0);
        // The presentation starts 120 frames into the defeat and signals on
        // its frame 182, seen on the next; the stage ends 240 frames later.
        const u32 n = run_until([] { return g_stage_end_state == -1; }, 1000);
        EXPECT_EQ(n, 120u + 183u + 240u);
        EXPECT_EQ(g_players[0].score, time_out ? 0u : 500000u);
        stop();
    }
}

// A defeat presentation that cannot be spawned (the effect pool full) must
// not hold the stage: the boss goes on as if it had signalled at once.
TEST_F(Boss12Test, ADefeatWithoutItsPresentationStillEndsTheStage) {
    g_area_level = 3;
    start(boss12_defeat_setup);
    ASSERT_TRUE(frames_until("a full effect pool", 100000, [] { return !spawn_effect(0x100A); }, [] {}));
    g_players[0].score = 0;
    const u32 n = run_until([] { return g_stage_end_state == -1; }, 1000);
    EXPECT_EQ(n, 120u + 1u + 240u);
    EXPECT_EQ(g_players[0].score, 500000u) << "the bonus all the same";
    stop();
    g_area_level = 0;
}

// The core's life by copy, mode and area level, in the first form and in
// the second (none at area level 2: the broken core ends the fight).
TEST_F(Boss12Test, TheCoresLifeByCopyModeAndAreaLevel) {
    struct Case {
        Boss12Copy copy;
        u8 mode;
        i16 level;
        i32 first, second;  // second -1: not checked, 0: no second form
    };
    const Case cases[] = {
        {kBoss12Stage12, kGameModeOriginal, 0, 71679, 35839}, {kBoss12Stage12, kGameModeOriginal, 1, 71679, 35839},
        {kBoss12Stage12, kGameModeOriginal, 2, 71679, 0},     {kBoss12Stage12, kGameModeOriginal, 3, 81919, 35839},
        {kBoss12Stage12, kGameModeOriginal, 4, 97279, 46079}, {kBoss12Stage12, kGameModeOriginal, 5, 97279, 46079},
        {kBoss12Stage16, kGameModeOriginal, 4, 97279, 46079}, {kBoss12Stage12, kGameModeSpecial, 7, 61439, -1},
        {kBoss12Stage16, kGameModeSpecial, 7, 92159, 40959},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.copy == kBoss12Stage12 ? "stage-12" : "stage-16") + " boss, mode " +
                                 std::to_string(c.mode) + ", area level " + std::to_string(c.level);
        g_game_mode = c.mode;
        g_area_level = c.level;
        start(boss12_core_broken, c.copy);
        EXPECT_EQ(core().hit_points, c.first) << what;
        run();
        if (c.second == 0) {
            EXPECT_EQ(b->attack_kind, kBoss12KindDefeat) << what;
        } else if (c.second > 0) {
            EXPECT_EQ(core().hit_points, c.second) << what;
        }
        stop();
    }
}

// Every part the player can aim at takes a lock in the sight and lives at
// exactly its hit points; one more destroys it for 1,000 points. The pods
// and the core take locks only (their shapes never reach the collision
// pass), the arm guns shots as well; the core's life is the boss's.
TEST_F(Boss12Test, EveryTargetLocksAndTakesItsDamage) {
    struct Case {
        const char* what;
        i32 part;
        i32 hit_points;
        bool shots;
    };
    const Case cases[] = {
        {"core", kBoss12Core, 81919, false},          {"left pod", kBoss12PodLeft, 25599, false},
        {"right pod", kBoss12PodRight, 25599, false}, {"left gun", kBoss12GunLeft, 15359, true},
        {"right gun", kBoss12GunRight, 15359, true},
    };
    for (const Case& c : cases) {
        for (const bool lock : {true, false}) {
            if (!lock && !c.shots) continue;
            SCOPED_TRACE(std::string("stage-12 boss, ") + c.what + (lock ? ", lock" : ", shot"));
            g_area_level = 3;
            start(boss12_attack_b_setup);
            run();
            Boss12Part& part = b->parts[c.part];
            EXPECT_TRUE(test_support::locks_in_sight(&part.target, [&] { run(); })) << "locked in the sight";
            EXPECT_EQ(boss_submitted(&part.shape), c.shots) << "shootable";
            EXPECT_EQ(part.hit_points, c.hit_points);
            const auto hit = [&](i32 damage) {
                if (lock) lock_hit(&part.target, damage);
                else shot_hit(&part.shape, damage);
            };
            g_players[0].score = 0;
            hit(100);
            run();
            EXPECT_EQ(part.hit_points, c.hit_points - 100) << "takes the damage";
            if (c.part == kBoss12Core) {
                stop();
                continue;
            }
            hit(c.hit_points - 100);
            run();
            EXPECT_EQ(part.destroyed, 0) << "alive at exactly its hit points";
            hit(1);
            run();
            EXPECT_EQ(part.destroyed, 1);
            EXPECT_EQ(g_players[0].score, 1000u);
            stop();
        }
    }
}

// The player's own bolts and lasers, through the collision pass and the
// lock-on system: the arm guns are hit where they are by shots, every part
// takes a lock, and each hit lowers its hit points; a pod or a gun pays
// 1,000 when they go below 0, the core (the boss's life) nothing.
TEST_F(Boss12Test, EveryTargetTakesRealShotsAndLocks) {
    struct Case {
        const char* what;
        i32 part;
        i32 hit_points;
        bool shots;
        u32 score;
    };
    const Case cases[] = {
        {"stage-12 boss, core", kBoss12Core, 81919, false, 0},
        {"stage-12 boss, left pod", kBoss12PodLeft, 25599, false, 1000},
        {"stage-12 boss, right pod", kBoss12PodRight, 25599, false, 1000},
        {"stage-12 boss, left gun", kBoss12GunLeft, 15359, true, 1000},
        {"stage-12 boss, right gun", kBoss12GunRight, 15359, true, 1000},
    };
    for (const Case& c : cases) {
        expect_real_hits([&] {
            stop();
            stage(kStage12);  // without the bits of the last one
            g_area_level = 3;
            start(boss12_attack_b_setup);
            play_frame();
            Boss12Part& part = b->parts[c.part];
            return RealTarget{c.what, c.shots ? &part.shape : nullptr, &part.target, &part.hit_points, c.hit_points,
                              c.score};
        });
    }
}

// While it fights the boss raises the encroachment target by 180 a frame
// (360 in the special mode), and not at all once the stage is ending.
TEST_F(Boss12Test, TheGaugeRisesWhileItFights) {
    for (const Boss12Copy copy : {kBoss12Stage12, kBoss12Stage16})
        expect_gauge_rise_while_fighting(copy == kBoss12Stage12 ? "stage-12 boss" : "stage-16 boss",
                                         [&] { start(boss12_attack_b_setup, copy); });
}

TEST_F(Boss12Test, ArmGunsDieToShotsAndStopBeingShootable) {
    start(boss12_attack_b_setup);
    Boss12Part& gun = b->parts[kBoss12GunLeft];
    run();
    const ModelInstance* whole = gun.model.get();
    // Its explosions on the lock point (those new since the last look; the
    // fire's sparks are of the same type, scattered around it), and its
    // bursts.
    std::vector<std::pair<u16, u16>> seen;
    auto new_explosions = [&] {
        std::size_t n = 0;
        for (EffectRecord* e : effects(kEffectExplosionSprite2)) {
            const LongVector at{e->position[0], e->position[1], e->position[2]};
            if (at.x != gun.lock_point.x || at.y != gun.lock_point.y || at.z != gun.lock_point.z) continue;
            if (std::find(seen.begin(), seen.end(), std::pair(e->slot, e->serial)) == seen.end())
                seen.emplace_back(e->slot, e->serial), ++n;
        }
        return n;
    };
    auto bursts = [&] {
        std::vector<EffectRecord*> all = effects(kEffectDebris);
        EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](EffectRecord* e) {
            return reinterpret_cast<DebrisEffect*>(e)->front_colour == 0xA87868u;
        })) << "the original mode's colour";
        return all.size();
    };
    shot_hit(&gun.shape, 15360);
    run();
    EXPECT_EQ(new_explosions(), 1u);
    EXPECT_EQ(bursts(), 3u);
    EXPECT_EQ(gun.destroyed, 1);
    EXPECT_EQ(gun.shootable, 0) << "at the destruction's first frame";
    EXPECT_EQ(gun.lockable, 0);
    EXPECT_EQ(g_players[0].score, 1000u);
    // The part's fire follows its lock point until the destruction's stop
    // byte rises at 220, and goes out on its next run.
    const std::vector<EffectRecord*> fires = effects(stage_type_id(kBossEffectSparks));
    ASSERT_EQ(fires.size(), 1u);
    auto* fire = reinterpret_cast<SparkSpawnerEffect*>(fires[0]);
    EXPECT_EQ(fire->end_a.get(), &gun.lock_point);
    EXPECT_EQ(fire->end_b.get(), &gun.lock_point);
    EXPECT_EQ((std::array<i16, 6>{fire->scale, fire->parameter, fire->rate, fire->mode, fire->spread,
                                  fire->threshold}),
              (std::array<i16, 6>{-3, 0xC00, 0x800, 0, 0x200, 0x400}));
    EXPECT_EQ(fire->stop.get(), &command_fields<Boss12Destroy>(&b->commands.slots[0])->stop);
    run(179);
    EXPECT_EQ(new_explosions(), 0u);
    run();
    EXPECT_EQ(new_explosions(), 1u) << "at 180";
    run(39);
    EXPECT_TRUE(alive(fire)) << "burning until 220";
    const std::size_t before_220 = bursts();
    run();
    EXPECT_EQ(new_explosions(), 1u) << "at 220";
    EXPECT_EQ(bursts(), before_220 + 3);
    run();
    EXPECT_FALSE(alive(fire));
    run(2);
    EXPECT_EQ(gun.variant, 2) << "the destroyed model";
    EXPECT_NE(gun.model.get(), whole) << "drawn";
    EXPECT_EQ(command_slots_count_busy(b->commands.array()), 1);
    run(2);
    EXPECT_EQ(command_slots_count_busy(b->commands.array()), 0) << "freed at 225";

    // By locks: a pod at exactly 0 stands, one more and it goes, paying its
    // score once.
    Boss12Part& pod = b->parts[kBoss12PodLeft];
    const u32 before = g_players[0].score;
    lock_hit(&pod.target, pod.hit_points);
    run();
    EXPECT_EQ(pod.hit_points, 0);
    EXPECT_EQ(pod.destroyed, 0);
    EXPECT_EQ(g_players[0].score, before);
    lock_hit(&pod.target, 1);
    run();
    EXPECT_EQ(pod.destroyed, 1);
    EXPECT_GT(g_players[0].score, before);
    run();
    EXPECT_EQ(command_slots_count_busy(b->commands.array()), 1) << "the gun's slot again, from its start";
    run(225);

    // The core only loses life.
    shot_hit(&core().shape, 10);
    lock_hit(&core().target, core().hit_points + 1);
    run();
    EXPECT_EQ(core().destroyed, 0);

    // Without its fire effect a destruction ends at once.
    const StageTableDescriptor saved = g_effect_stage_tables[kStage12];
    g_effect_stage_tables[kStage12].rows = nullptr;
    g_effect_stage_tables[kStage12].row_count = 0;
    effect_pool_stage_init();
    shot_hit(&b->parts[kBoss12GunRight].shape, 15360);
    run();
    EXPECT_EQ(b->parts[kBoss12GunRight].destroyed, 1);
    EXPECT_EQ(b->parts[kBoss12GunRight].shootable, 0);
    EXPECT_EQ(command_slots_count_busy(b->commands.array()), 0);
    run(230);
    EXPECT_NE(b->parts[kBoss12GunRight].variant, 2);
    g_effect_stage_tables[kStage12] = saved;
    effect_pool_stage_init();
}

// A strike rises from its launch point until its beam reports done, then
// marks its target, strikes it and frees its slot.
TEST_F(Boss12Test, AStrikeRisesMarksItsTargetAndLands) {
    start(boss12_attack_b_setup);
    player_at(8192, -4096);
    CommandSlot* slot = boss12_strike_start(b, 2, 0x10000, 0x10000, 0);
    ASSERT_NE(slot, nullptr);
    auto* s = command_fields<Boss12Strike>(slot);
    EXPECT_EQ(s->launch_point, 2);
    const auto sounded = [&](i32 bank, i32 id) {
        return std::count(sounds().begin(), sounds().end(), test_support::SoundCall{bank, id, false});
    };
    run();
    const std::vector<EffectRecord*> glows = effects(stage_type_id(kBossEffectFlashRing));
    ASSERT_EQ(glows.size(), 1u);
    EXPECT_EQ(reinterpret_cast<BossFlashEffect*>(glows[0])->centre.get(), &s->position);
    run(5);
    const std::vector<EffectRecord*> rises = effects(stage_type_id(kBossEffectWorldBeam));
    ASSERT_EQ(rises.size(), 1u);
    auto* rise = reinterpret_cast<BossBeamEffect*>(rises[0]);
    EXPECT_EQ(rise->base.get(), &s->position);
    EXPECT_EQ(rise->length, 0x10000);
    EXPECT_EQ(sounded(12, 0), 1);
    EXPECT_EQ(b->motion.request, 9) << "the boss's launch motion";
    const u32 risen = run_until([&] { return slot->handler == boss12_strike_fall; }, 100);
    EXPECT_EQ(risen, 25u + 4u + 1u) << "the beam's 25 keys, its release, then the handler moves on";

    run();
    EXPECT_EQ(s->position.x, 8192);
    EXPECT_EQ(s->position.y, -4096);
    const std::vector<EffectRecord*> markers = effects(stage_type_id(kBossEffectTargetMarker));
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->position[0], 8192);
    EXPECT_EQ(markers[0]->position[1], -4096);
    EXPECT_EQ(sounded(12, 3), 1);
    EXPECT_EQ(reinterpret_cast<TargetMarkerEffect*>(markers[0])->stop.get(), &s->marker_stop);
    run(48);
    EXPECT_EQ(sounded(12, 1), 0);
    g_vibration = {};
    run();
    EXPECT_EQ(sounded(12, 1), 1);
    EXPECT_EQ(g_vibration.big_strength, 128) << "the impact shakes the pad";
    const std::vector<EffectRecord*> impacts = effects(stage_type_id(kBossEffectStrikeBeam));
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_EQ(reinterpret_cast<BossBeamEffect*>(impacts[0])->done.get(), &s->impact);
    run_until([&] { return s->impact != 0; }, 40);
    run_until([&] { return !alive(markers[0]); }, 150) ;
    EXPECT_GE(s->frame, 151u) << "the marker fades after its stop at 150";
    run_until([&] { return !slot->handler; }, 100);
    EXPECT_EQ(s->frame, 210u);
    // The next strike in the slot starts afresh: it rises again.
    ASSERT_EQ(boss12_strike_start(b, 2, 0x10000, 0x10000, 0), slot);
    run();
    EXPECT_EQ(slot->handler.get(), boss12_strike_launch);
    EXPECT_EQ(s->frame, 1u);
}

// Where a strike falls, by its aim mode: on the ship, near it, anywhere in
// view, 60 frames ahead of it, 60 frames to either side, 50 frames behind.
TEST_F(Boss12Test, AStrikeFallsWhereItsModeAims) {
    struct Case {
        u8 mode;
        i32 x, y;   // exact, or the centre of the range
        i32 range;  // 0: exact
    };
    const i32 px = 8192, py = -4096, vx = 100, vy = 50;
    const Case cases[] = {
        {0, px, py, 0},
        {1, px, py, 16384},
        {3, px + 60 * vx, py + 60 * vy, 0},
        {4, px + 60 * vy, py - 60 * vx, 0},
        {5, px - 60 * vy, py + 60 * vx, 0},
        {6, px - 50 * vx, py - 50 * vy, 0},
    };
    start(boss12_attack_b_setup);
    for (const Case& c : cases) {
        player_at(px, py);
        g_players[0].vx = vx, g_players[0].vy = vy;
        CommandSlot* slot = boss12_strike_start(b, 2, 0x10000, 0x10000, c.mode);
        ASSERT_NE(slot, nullptr);
        auto* s = command_fields<Boss12Strike>(slot);
        s->launch_done = 1;
        run();
        ASSERT_EQ(slot->handler.get(), boss12_strike_fall) << int(c.mode);
        EXPECT_NEAR(s->position.x, c.x, c.range) << int(c.mode);
        EXPECT_NEAR(s->position.y, c.y, c.range) << int(c.mode);
        slot->handler = nullptr;
    }
    // Mode 2: within 24,576 of the eye's x; y from -12,288 up to 36,863.
    CommandSlot* slot = boss12_strike_start(b, 2, 0x10000, 0x10000, 2);
    auto* s = command_fields<Boss12Strike>(slot);
    s->launch_done = 1;
    run();
    EXPECT_NEAR(s->position.x, g_camera_state.eye_offset[0], 24576);
    EXPECT_NEAR(s->position.y, 12288, 24576);
    g_players[0].vx = g_players[0].vy = 0;
}

TEST_F(Boss12Test, APartWithoutAFreeSlotIsNotMarkedDestroyed) {
    start(boss12_attack_b_setup);
    for (i32 i = 0; i < kBoss12Slots; ++i) b->commands.slots[i].handler = boss12_part_destroy_step;
    EXPECT_EQ(boss12_part_destroy(b, kBoss12PodLeft), nullptr);
    EXPECT_EQ(b->parts[kBoss12PodLeft].destroyed, 0);
    b->commands.slots[3].handler = nullptr;
    test_support::PlayerLockSlots locks;
    locks.lock(&b->parts[kBoss12PodLeft].target);
    ASSERT_EQ(target_lock_count(&b->parts[kBoss12PodLeft].target), 1);
    EXPECT_EQ(boss12_part_destroy(b, kBoss12PodLeft), &b->commands.slots[3]);
    EXPECT_EQ(target_lock_count(&b->parts[kBoss12PodLeft].target), 0) << "its locks let go";
    EXPECT_EQ(boss12_part_destroy(b, kBoss12PodLeft), nullptr) << "already destroyed";
}

TEST_F(Boss12Test, StrikePatternsAndTheirCommands) {
    struct Pick {
        u16 rank;
        i16 level;
        i32 low, high;
    };
    for (const Pick& p : {Pick{0, 0, 0, 0}, Pick{255, 5, 31, 31}, Pick{128, 2, 0, 7}}) {
        g_rank = p.rank;
        g_area_level = p.level;
        const i32 row = boss12_strike_pattern_pick();
        EXPECT_GE(row, p.low);
        EXPECT_LE(row, p.high);
    }
    g_area_level = 5;
    start(boss12_attack_c_setup);
    run();
    EXPECT_GE(b->work[0], 27) << "the row picked at rank 128, level 5";
    // Row 3: a strike every 15 frames from 160 by the row's aim modes, none
    // for its two 7s, each from its mode's launch point.
    b->work[0] = 3;
    run(320 - 1);
    std::vector<i32> modes, launch_points;
    for (CommandSlot& slot : b->commands.slots)
        if (slot.handler)
            modes.push_back(command_fields<Boss12Strike>(&slot)->mode),
                launch_points.push_back(command_fields<Boss12Strike>(&slot)->launch_point);
    EXPECT_EQ(modes, (std::vector<i32>{0, 1, 3, 6, 4, 5, 0, 6}));
    EXPECT_EQ(launch_points, (std::vector<i32>{2, 2, 3, 1, 4, 0, 2, 1}));
    g_area_level = 1;
    // A strike whose rise reports done falls on its target and ends 210
    // frames later.
    CommandSlot& s = b->commands.slots[0];
    command_fields<Boss12Strike>(&s)->launch_done = 1;
    run(211);
    EXPECT_FALSE(s.handler);
}

// Attack A's first volley, on its frame 60, is what its bits choose: a fan
// from each gun (rank / 16 + 8 shots), a ring from each pod, missiles from
// the core with a flash (one below rank 128, else two); a destroyed part
// fires nothing.
// (Later volleys come from wherever the motion has carried the parts on
// screen, which this fixture does not keep there.)
TEST_F(Boss12Test, AttackAOpensWithTheVolleyItsBitsChoose) {
    struct Case {
        u8 bits;
        u16 rank;
        i32 destroyed;  // a part shot off, or -1
        size_t fans, rings, missiles;
    };
    const Case cases[] = {
        {1, 0, -1, 2 * 8, 0, 0}, {1, 128, kBoss12GunLeft, 16, 0, 0}, {2, 0, -1, 0, 2, 0}, {2, 0, kBoss12PodRight, 0, 1, 0},
        {4, 0, -1, 0, 0, 1},     {4, 128, -1, 0, 0, 2},              {4, 0, kBoss12Core, 0, 0, 0}, {7, 0, -1, 16, 2, 1},
    };
    for (const Case& c : cases) {
        g_rank = c.rank;
        start(boss12_attack_a_setup);
        run();
        b->work[0] = c.bits;
        if (c.destroyed >= 0) b->parts[c.destroyed].destroyed = 1;
        run(59);
        const std::string what = std::to_string(c.bits) + " " + std::to_string(c.destroyed);
        EXPECT_TRUE(shots(0).empty() && shots(0x1001).empty() && shots(0x1000).empty()) << what;
        run();
        EXPECT_EQ(shots(0).size(), c.fans) << what;
        EXPECT_EQ(shots(0x1001).size(), c.rings) << what;
        EXPECT_EQ(shots(0x1000).size(), c.missiles) << what;
        EXPECT_EQ(effects(stage_type_id(kBossEffectSplitFlash)).size(), c.missiles ? 1u : 0u) << "the core's flash";
        // The rings turn from a quarter and three quarters of a turn; the
        // missiles' low byte is a draw of 0-63 less 32, or plus and less 64.
        std::vector<u32> rings;
        for (ShotRecord* r : shots(0x1001)) rings.push_back(r->parameter);
        std::sort(rings.begin(), rings.end());
        if (c.rings == 2) {
            EXPECT_EQ(rings, (std::vector<u32>{0x80000020u, 0x80000060u})) << "left, right";
        }
        if (c.destroyed == kBoss12PodRight) {
            EXPECT_EQ(rings, (std::vector<u32>{0x80000020u})) << "the left's";
        }
        std::vector<u8> low;
        for (ShotRecord* m : shots(0x1000)) {
            EXPECT_EQ(m->parameter & 0xFFFFFF00u, 0xC0E06000u) << what;
            low.push_back(u8(m->parameter));
        }
        std::sort(low.begin(), low.end());
        if (low.size() == 1) {
            EXPECT_TRUE(low[0] >= 224 || low[0] < 32) << int(low[0]);
        }
        if (low.size() == 2) {
            EXPECT_TRUE(low[0] >= 64 && low[0] < 128) << int(low[0]);
            EXPECT_GE(low[1], 192) << int(low[1]);
        }
        stop();
        shot_pool_clear();
    }
    g_rank = 0;
}

// Each attack sets its camera and plays its motions, whatever timer the
// state before it left, and lasts until channel 0 ends a motion past its
// time (attack C: until it plays no strike motion past 460); it then hands
// over to the next phase.
TEST_F(Boss12Test, EachAttackPlaysItsMotionsAndEndsWithOnePastItsTime) {
    struct Case {
        const char* what;
        BossState* setup;
        u8 phase;  // the phase it is (1: the fight's first)
        i16 kind;
        i32 camera_y;                             // the y-velocity target
        std::vector<std::pair<u32, u8>> motions;  // (frames run, channel 0's motion)
        u32 frames;                               // until the next attack's set-up
    };
    const Case cases[] = {
        // The opening motion (60 frames) runs into the walk (180 frames),
        // which starts again whenever it ends.
        {"A, first phase", boss12_attack_a_setup, 1, kBoss12KindA, 102400, {{1, 3}, {62, 4}, {242, 4}, {600, 4}}, 602},
        {"A, later", boss12_attack_a_setup, 4, kBoss12KindA, 102400, {{1, 4}, {181, 4}}, 721},
        {"B", boss12_attack_b_setup, 2, kBoss12KindB, 131072, {{1, 4}, {181, 4}, {901, 4}}, 1081},
        // Pattern row 0: a strike every 30 frames from 160, each asking for
        // motion 9 on its fifth frame.
        {"C", boss12_attack_c_setup, 3, kBoss12KindC, 32768, {{60, 0}, {61, 7}, {167, 9}, {350, 0}, {351, 8}}, 462},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.setup);
        const ModelInstance* shut = b->parts[kBoss12Launcher].model.get();
        b->phase = c.phase;
        b->timer = 5000;  // as a long state before it left it
        std::size_t m = 0;
        u32 frames = 0;
        const u32 n = run_until(
            [&] {
                ++frames;
                if (frames == 1) {
                    EXPECT_EQ(b->attack_kind, c.kind);
                    EXPECT_EQ(b->camera[kCamYVelocity].target, c.camera_y);
                }
                if (m < c.motions.size() && frames == c.motions[m].first) {
                    EXPECT_EQ(b->motion.channels[0].current, c.motions[m].second) << "frame " << frames;
                    ++m;
                }
                if (c.kind == kBoss12KindC && b->attack_kind == c.kind) {
                    EXPECT_EQ(b->parts[kBoss12Launcher].variant, 1) << "the launcher open";
                    EXPECT_NE(b->parts[kBoss12Launcher].model.get(), shut) << "drawn open";
                    EXPECT_EQ(b->camera[kCamZ].target, kBoss12Ground + (frames <= 400 ? 131072 : 22528)) << frames;
                }
                return b->attack_kind != c.kind;
            },
            2000);
        EXPECT_EQ(n, c.frames);
        EXPECT_EQ(b->phase, c.phase + 1) << "the next phase's attack";
        if (c.kind == kBoss12KindC) {
            EXPECT_EQ(b->parts[kBoss12Launcher].variant, 0) << "the launcher shut";
            EXPECT_EQ(b->parts[kBoss12Launcher].model.get(), shut);
        }
        stop();
    }
}

// Attack A opens the hatches of the kinds its bits choose on its first
// frame and tells them to close at 540; the others stay shut.
TEST_F(Boss12Test, AttackAOpensTheHatchesOfItsBitsUntil540) {
    struct Case {
        u8 bits;
        std::vector<i32> open;
    };
    const Case cases[] = {
        {1, {kHatchGunLeft, kHatchGunRight}},
        {2, {kHatchPodLeft, kHatchPodRight}},
        {4, {kHatchCore}},
        {5, {kHatchGunLeft, kHatchGunRight, kHatchCore}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bits));
        start(boss12_attack_a_setup);
        boss12_attack_a_setup(&b->head);
        b->work[0] = c.bits;
        auto opening = [&](i32 h) { return b->hatches[h].opening; };
        run(540);
        for (i32 h = 0; h < kHatchCover; ++h) {
            const bool chosen = std::find(c.open.begin(), c.open.end(), h) != c.open.end();
            EXPECT_EQ(opening(h), chosen ? 4096 : 0) << "hatch " << h;
        }
        run();
        for (const i32 h : c.open) EXPECT_EQ(b->hatches[h].command, -1) << "closing, hatch " << h;
        stop();
    }
}

// Attack B's cover opens at 0 and 780 and closes at 60 and 870; its bits
// fly out at 32 in the first formation, get a new one every 180 frames from
// 212 (the pair's sides swapped each time) and are called back at 750.
TEST_F(Boss12Test, AttackBOpensItsCoverAndCommandsItsBits) {
    start(boss12_attack_b_setup);
    b->bit_mode = 2;  // as an earlier attack B left it
    const Boss12Hatch& cover = b->hatches[kHatchCover];
    run(33);
    EXPECT_EQ(cover.opening, 4096) << "open in 32 frames";
    for (const BitControl& c : b->bits) {
        ASSERT_NE(c.record.get(), nullptr) << "flown out";
        EXPECT_EQ(c.formation_pair, 0) << "the launch's formation";
        EXPECT_EQ(c.mirror, 0);
    }
    run(60);
    EXPECT_EQ(cover.opening, 0) << "closed from 60";
    run(212 - 93);
    EXPECT_EQ(b->bits[0].mode, 0);
    run();
    for (const BitControl& c : b->bits) {
        EXPECT_EQ(c.mode, kBitCommandAttack);
        EXPECT_EQ(c.formation_pair, b->bits[0].formation_pair);
        EXPECT_EQ(c.mirror, 1) << "the sides swapped";
    }
    std::vector<u8> formations{b->bits[0].formation_pair};
    run(180);
    EXPECT_EQ(b->bits[1].mirror, 0) << "and back";
    formations.push_back(b->bits[1].formation_pair);
    run(180);
    formations.push_back(b->bits[1].formation_pair);
    EXPECT_LE(*std::max_element(formations.begin(), formations.end()), 2);
    EXPECT_NE(*std::max_element(formations.begin(), formations.end()), 0) << "drawn, not always the first";
    run(750 - 573);
    EXPECT_NE(b->bits[0].mode, kBitCommandReturn);
    run();
    for (const BitControl& c : b->bits) EXPECT_EQ(c.mode, kBitCommandReturn);
    run(781 - 751);
    EXPECT_GT(cover.opening, 0) << "open again from 780";
    run(870 - 781 + 33);
    EXPECT_EQ(cover.opening, 0) << "closed again from 870";
}

// The second form's core shots, by the frame of its sway: the spread from
// 450 and the aimed shots from 600, each where the frames since its start
// are a multiple of its interval (90 and 64 at first, one frame shorter
// for every 60 frames since); the spread's parameter and speed by rank.
TEST_F(Boss12Test, TheSecondFormsShotsComeFasterAsItSways) {
    struct Case {
        u32 t;
        std::size_t spread, aimed;
    };
    const Case cases[] = {
        {449, 0, 0}, {450, 1, 0},  {451, 0, 0},  {539, 1, 0},  {540, 0, 0},   // 89 from 510
        {626, 1, 0}, {599, 0, 0},  {600, 0, 1},  {663, 0, 1},  {664, 0, 0},   // 63 from 660
        {840, 0, 1}, {870, 0, 0},  {1770, 0, 1},                               // 45 from 1740
    };
    start(boss12_attack_b_setup);
    run();
    for (const Case& c : cases) {
        shot_pool_clear();
        b->timer = c.t;
        boss12_second_form_shots(b);
        EXPECT_EQ(shots(0x1003).size(), c.spread) << c.t;
        EXPECT_EQ(shots(kShotAcceleratingTrail).size(), c.aimed) << c.t;
    }
    // Bits 8-15: 12 less rank / 64; bits 0-7: 4 more rank / 32.
    i16 speed = 0;
    for (const auto& [rank, low] : {std::pair<u16, u32>{0, 0x0C04}, {128, 0x0A08}, {255, 0x090B}}) {
        g_rank = rank;
        shot_pool_clear();
        b->timer = 450;
        boss12_second_form_shots(b);
        const std::vector<ShotRecord*> spread = shots(0x1003);
        ASSERT_EQ(spread.size(), 1u);
        EXPECT_EQ(spread[0]->parameter & 0xFFFF, low) << rank;
        EXPECT_GT(spread[0]->speed, speed) << "faster with rank";
        speed = spread[0]->speed;
    }
    g_rank = 64;
}

// Each gun's fan spreads over a quarter turn about the line from the gun's
// point on the playfield to the ship, through the game's camera.
TEST_F(Boss12Test, AFanIsAimedFromTheGunOnThePlayfieldAtTheShip) {
    game_camera({0, 16384, 0});
    for (const LongVector ship : {LongVector{-40000, 8000, 0}, LongVector{30000, -20000, 0}}) {
        start(boss12_attack_a_setup);
        run();
        b->work[0] = 1;
        player_at(ship.x, ship.y);
        run(60);
        const std::vector<ShotRecord*> fans = shots(0);
        ASSERT_EQ(fans.size(), 2u * (64 / 16 + 8));
        for (ShotRecord* f : fans) {
            LongVector at{f->position[0], f->position[1], f->position[2]}, screen = at;
            project_to_playfield(&screen, &at, 0);
            const i32 aim = fixed_atan2(ship.y - screen.y, ship.x - screen.x);
            const i32 off = i32(u16(f->angle - aim * 16)) - (u16(f->angle - aim * 16) >= 0x8000 ? 0x10000 : 0);
            EXPECT_LE(std::abs(off), 512 * 16) << ship.x << ": " << f->angle / 16 << " against " << aim;
        }
        stop();
        shot_pool_clear();
    }
}

TEST_F(Boss12Test, AWalkMovesTheBodyByItsRootTrack) {
    tools::KeyframeAnimationDesc walk;
    walk.frames = 180;
    walk.nodes = {{.rotation = {}, .position = {.initial = {0, 64, 0}, .keys = {{.frames = 180}}}}};
    void* track = tools::place_keyframe_animation(walk);
    Boss12Motions& motions = boss12_motions(kBoss12Stage12);
    const void* saved = motions.walk_root;
    motions.walk_root = track;
    start(boss12_attack_b_setup);
    run();  // the body's root takes its place
    const i32 y = b->head.position[1];
    const i32 core_y = core().lock_point.y;
    run(10);
    EXPECT_EQ(b->walking, 1);
    EXPECT_EQ(b->head.position[1] - y, 10 * 64 * 32);
    EXPECT_EQ(core().lock_point.y - core_y, 10 * 64 * 32) << "the core's lock point goes with the body";
    motions.walk_root = saved;
    host::arena_free(track);
}

TEST_F(Boss12Test, HatchesOfDestroyedPartsSlowDown) {
    start(boss12_attack_b_setup);
    Boss12Hatch& h = b->hatches[kHatchPodLeft];
    b->parts[kBoss12PodLeft].destroyed = 1;
    b->parts[kBoss12PodLeft].variant = 2;
    h.command = 1;
    boss12_hatches_update(b, b->hatches);
    EXPECT_EQ(h.speed, 64 * 30 / 31);
    EXPECT_EQ(b->parts[kBoss12PodLeft].variant, 2) << "a destroyed part keeps its look";
}

}  // namespace

namespace {

TEST(Boss12Copies, EachStageHasItsOwnTaskInTheBossTable) {
    test_support::expect_distinct_addresses({
        {"boss_task_stage12", fn_addr32(&boss_task_stage12)},
        {"boss_task_stage16", fn_addr32(&boss_task_stage16)},
    });
    EXPECT_EQ(g_boss_task_table[kStage12].addr, fn_addr32(&boss_task_stage12));
    EXPECT_EQ(g_boss_task_table[kStage16].addr, fn_addr32(&boss_task_stage16));
}

}  // namespace
