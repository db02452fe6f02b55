// Stage 5's twin-gun turrets and their dock frames: the spawner and the
// docks each turret brings, the wait before the first volley, when a volley
// goes and the pause after it, the two bursts, and the docks' release, hold
// and burst.
#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include "game/enemies/kinds/enemy_seeker_pod.h"
#include "game/enemies/sections/stage5_turret.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/render/projection.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "tests/game/enemies/sections/section_fixture.h"

namespace {

constexpr u32 kTurret = stage_type_id(kTwinTurretRow);
constexpr u32 kDock = stage_type_id(kDockFrameRow);
constexpr u32 kFighter = stage_type_id(kSeekerPodRows[kSeekerPodStage5].enemy_row);

i32 last_rand() { return i32((g_library_rand_state >> 16) & 32767); }

class TwinTurret : public test_support::SectionHarness {
protected:
    void SetUp() override {
        SectionHarness::SetUp();
        stage(kStage5);
        scene_file(kStage5SceneFile, {2, 478, 947, 1391, 1919, 2475, 3029, 3701, 4229, 4841, 5537, 6081, 6533, 7323,
                                      8131, 8195, 8491});
        model_file(kSeekerPodModelFile, 3);
        player_at(0, 20000);
        saved_parity_ = g_frame_parity;
    }
    void TearDown() override {
        g_frame_parity = saved_parity_;
        SectionHarness::TearDown();
    }
    TwinTurretRecord* turret(u32 parameter) {
        auto* t = spawn<TwinTurretRecord>(kTurret, {}, parameter);
        frame();
        return t;
    }
    // A turret past its wait, brought to the origin (where its shots start
    // on screen).
    TwinTurretRecord* active_turret(u32 parameter = 0) {
        TwinTurretRecord* t = turret(parameter);
        for (i32& p : t->header.position) p = 0;
        t->wait = 0;
        frame();
        return t;
    }
    // Frames with the target high on the screen until the first volley
    // (at most n); the frames it took.
    u32 frames_to_volley(TwinTurretRecord* t, u32 n = 600) {
        for (u32 k = 1; k <= n; ++k) {
            screen_at(&t->target, 0, 0);
            frame();
            if (!shots(2).empty()) return k;
        }
        return 0;
    }
    static void clear(u32 type) {
        for (EnemyRecord* e : enemies(type)) e->state = nullptr;
    }
    void clear_all() {
        clear(kTurret), clear(kDock), clear(kFighter);
        for (ShotRecord* s : shots(2)) s->state = nullptr;
        for (EffectRecord* e : effects(kEffectChargeGlow)) e->state = nullptr;
        frame();
    }
    static DockFrameRecord* dock_of(TwinTurretRecord* t, int k) {
        return reinterpret_cast<DockFrameRecord*>(enemy_from_handle(&t->docks[k]));
    }
    // The fighter of a slot on its dock point in camera space, or within
    // one frame's own move of it (it runs after its dock).
    static bool near_dock_point(const DockFrameRecord& d, i32 slot) {
        const EnemyRecord* f = enemy_from_handle(&d.fighters[slot]);
        if (f == nullptr) return false;
        i32 at[3];
        world_to_camera(at, kDockPoints[d.header.parameter & 3].points[d.fighter_count - 1 - slot]);
        for (int i = 0; i < 3; ++i)
            if (std::abs(f->position[i] - at[i]) > std::abs(f->velocity[i])) return false;
        return true;
    }

private:
    u32 saved_parity_ = 0;
};

// Three turrets, parameters 2, 1, 0; turret 0 brings the docks of layouts 0
// and 3, turrets 1 and 2 those of layouts 1 and 2; layout 2 holds two
// fighters, the others one, each fighter on its dock point with parameter
// 0x7ff0. The turrets and the fighters count as appeared; the docks do not.
TEST_F(TwinTurret, SpawnerPlacesTurretsDocksAndFighters) {
    EnemyRecord* s = spawn(stage_type_id(kTwinTurretSpawnerRow), {}, 0, 1);
    frame(3);
    EXPECT_FALSE(alive(s));
    std::vector<u32> turrets, layouts;
    for (EnemyRecord* e : enemies(kTurret)) turrets.push_back(e->parameter);
    EXPECT_EQ(turrets.size(), 3u);
    std::sort(turrets.begin(), turrets.end());
    EXPECT_EQ(turrets, (std::vector<u32>{0, 1, 2}));
    u32 fighters = 0;
    for (EnemyRecord* e : enemies(kDock)) {
        auto* d = reinterpret_cast<DockFrameRecord*>(e);
        layouts.push_back(e->parameter);
        EXPECT_EQ(d->fighter_count, e->parameter == 2 ? 2 : 1) << e->parameter;
        EXPECT_EQ(d->part_count, e->parameter == 0 || e->parameter == 3 ? 5 : 7);
        for (i32 k = 0; k < d->fighter_count; ++k) {
            EXPECT_TRUE(near_dock_point(*d, k)) << e->parameter << " slot " << k;
            EXPECT_EQ(enemy_from_handle(&d->fighters[k])->parameter, kDockFighterParameter);
            ++fighters;
        }
    }
    std::sort(layouts.begin(), layouts.end());
    EXPECT_EQ(layouts, (std::vector<u32>{0, 1, 2, 3}));
    EXPECT_EQ(fighters, 5u);
    EXPECT_EQ(enemies(kFighter).size(), 5u);
    EXPECT_EQ(g_enemy_tallies.appeared, 3 + 5);
}

// A variant beyond the three, or a failed model build, ends the turret at
// once: no docks, nothing counted. A dock whose build fails spawns no
// fighters.
TEST_F(TwinTurret, EndsAtOnceOnAnUnknownVariantOrAFailedBuild) {
    EnemyRecord* e = spawn(kTurret, {}, 3);
    frame();
    EXPECT_FALSE(alive(e));
    for (u32 k = 1; k <= 3; ++k) {
        EnemyRecord* t = spawn(kTurret, {}, 0);
        fail_allocation(k);
        frame();
        EXPECT_FALSE(alive(t)) << k;
    }
    EXPECT_TRUE(enemies(kDock).empty());
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    EnemyRecord* d = spawn(kDock, {}, 2);
    fail_allocation(5);
    frame();
    EXPECT_FALSE(alive(d));
    EXPECT_TRUE(enemies(kFighter).empty());
}

// Nothing fires and no glow shows during the 180-frame wait; the glows
// come on the first active frame, and the docks may leave from then on.
TEST_F(TwinTurret, WaitsThenCharges) {
    TwinTurretRecord* t = turret(1);
    for (int k = 0; k < kTwinTurretWait; ++k) {
        screen_at(&t->target, 0, 0);
        frame();
    }
    EXPECT_EQ(t->header.state.get(), turret_wait);
    EXPECT_TRUE(effects(kEffectChargeGlow).empty());
    EXPECT_FALSE(dock_of(t, 0)->may_leave);
    screen_at(&t->target, 0, 0);
    frame();
    EXPECT_EQ(t->header.state.get(), turret_active);
    EXPECT_TRUE(dock_of(t, 0)->may_leave);
    EXPECT_TRUE(t->released);
    screen_at(&t->target, 0, 0);
    frame();
    EXPECT_EQ(effects(kEffectChargeGlow).size(), 2u);
    EXPECT_TRUE(shots(2).empty());
}

// A volley goes only once the head has stopped turning and while the
// target is above y 60; then one shot from each muzzle, and both glows are
// let go.
TEST_F(TwinTurret, FiresOnlyAtRestAndHighOnTheScreen) {
    TwinTurretRecord* t = active_turret();
    for (int k = 0; k < 400; ++k) {
        screen_at(&t->target, 0, kTwinTurretFireBelowY);
        frame();
    }
    EXPECT_TRUE(shots(2).empty());
    EXPECT_EQ(t->turning, 0);
    clear_all();

    TwinTurretRecord* u = active_turret(2);
    screen_at(&u->target, 0, 0);
    frame(2);  // the glows, then the aim
    EXPECT_EQ(u->aim_state, 2);
    const u16 aimed = u->head.target;
    u->head.current = u16(aimed + 0x8000);
    u->head.speed = 0;
    u32 turning_frames = 0;
    ASSERT_TRUE(frames_until("the pair", 600, [&] { return !shots(2).empty(); }, [&] {
        turning_frames += u->turning;
        screen_at(&u->target, 0, 0);
        frame();
    }));
    ASSERT_EQ(shots(2).size(), 2u);
    EXPECT_GT(turning_frames, 10u);
    EXPECT_EQ(u->turning, 0);
    EXPECT_EQ(u->head.current, aimed);
    EXPECT_EQ(u->head.target, aimed);  // aimed once per charge
    // The direction a quarter turn back from the head's yaw, its second
    // half the sign of that 16-bit angle.
    const u16 direction = u16(aimed - 0x4000);
    for (ShotRecord* s : shots(2)) EXPECT_EQ(s->pair_second, i16(direction) < 0 ? 0xffff : 0);
    EXPECT_EQ(u->glows[0].slot, kNoSlot);
    EXPECT_EQ(u->glows[1].slot, kNoSlot);
    // The next charge aims afresh, at where player 1 is then.
    player_at(-30000, 20000);
    u->fire_timer = 0;
    screen_at(&u->target, 0, 0);
    frame(2);
    EXPECT_NE(u->head.target, aimed);
}

// A volley's two shots leave from the muzzles either side of the head,
// turned with it: here the head at yaw 0 over a level turret, its pivot
// 39,680 above it.
TEST_F(TwinTurret, VolleyLeavesFromBothMuzzles) {
    TwinTurretRecord* t = active_turret();
    clear(kDock), clear(kFighter);
    for (u16& a : t->header.angles) a = 0;
    constexpr i32 kX = 3000, kY = -2000;
    t->header.position[0] = kX;
    t->header.position[1] = kY;
    auto on_playfield = [](i32 x, i32 y, i32 z) {
        const i32 world[3] = {x, y, z};
        i32 c[3];
        world_to_camera(c, world);
        LongVector p{c[0], c[1], c[2]};
        project_to_playfield(&p, &p, 0);
        return p;
    };
    // Player 1 straight up the screen from the pivot: the head's yaw 0.
    const LongVector pivot = on_playfield(kX, kY, 39680);
    player_at(pivot.x, pivot.y - 0x8000);
    ASSERT_NE(frames_to_volley(t), 0u);
    ASSERT_EQ(t->head.current, 0);
    std::vector<std::array<i32, 3>> fired, expected;
    for (ShotRecord* s : shots(2)) fired.push_back({s->position[0], s->position[1], s->position[2]});
    for (i32 x : {4736, -4736}) {
        const LongVector m = on_playfield(kX + x, kY - 12544, 39680 + 1280);
        expected.push_back({m.x, m.y, m.z});
    }
    std::sort(fired.begin(), fired.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fired, expected);
    clear_all();
}

// The pause after a volley, from the second draw (the first muzzle's value
// does not stand); at rank 0 the shots take speed class 0.
TEST_F(TwinTurret, PauseAfterAVolleyByRank) {
    struct Case {
        i32 rank, low, high;
    } cases[] = {{63, 201, 208}, {64, 56, 63}, {128, 40, 47}, {0, 264, 271}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        g_rank = c.rank;
        TwinTurretRecord* t = active_turret();
        clear(kDock), clear(kFighter);
        ASSERT_NE(frames_to_volley(t), 0u);
        const i32 pause = c.rank < 64 ? 264 + (last_rand() & 7) - c.rank : (last_rand() & 7) + 8 + ((256 - c.rank) >> 2);
        EXPECT_EQ(t->fire_timer, pause);
        EXPECT_GE(t->fire_timer, c.low);
        EXPECT_LE(t->fire_timer, c.high);
        if (c.rank == 0) {
            EXPECT_EQ(shots(2)[0]->speed, g_shot_ex_speeds.rows[0][0]);
        }
        clear_all();
    }
}

// Killed: scored, the head bursts for 30 frames, the base for 30 more; on
// that last frame the docks are released, and they hold their fighters on
// the dock points for 30 frames more before they end and let them fly.
TEST_F(TwinTurret, DocksReleaseSixtyFramesAfterTheKillAndHoldThirtyMore) {
    TwinTurretRecord* t = active_turret(2);
    DockFrameRecord* d = dock_of(t, 0);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->fighter_count, 2);
    const auto before = g_enemy_tallies;
    g_players[0].score = 0;
    lock_hit(&t->target, 4000, 0x04 | kTargetKindLocked);
    frame();
    EXPECT_EQ(g_enemy_tallies.destroyed, before.destroyed + 1);
    EXPECT_EQ(g_players[0].score, 100u);
    EXPECT_EQ(t->header.state.get(), turret_head_burst_state);
    u32 frames = 0;
    ASSERT_TRUE(frames_until("the release", 100, [&] { return d->release != 0; }, [&] {
        frame();
        ++frames;
    }));
    EXPECT_EQ(frames, 60u);
    EXPECT_EQ(t->header.state.get(), turret_end);
    // The dock may have seen the release on the turret's frame already.
    u32 held = u32(d->burst.frame);
    ASSERT_TRUE(frames_until("the dock's end", 100, [&] { return d->header.state.get() != dock_frame_run; }, [&] {
        EXPECT_TRUE(near_dock_point(*d, 0) && near_dock_point(*d, 1)) << held;
        frame();
        ++held;
    }));
    EXPECT_EQ(held, 30u);
    EXPECT_EQ(d->header.state.get(), dock_frame_end);
    const DockFrameRecord kept = *d;
    frame(2);
    EXPECT_FALSE(alive(d));
    EXPECT_FALSE(alive(t));
    frame(10);
    EXPECT_NE(enemy_from_handle(&kept.fighters[0]), nullptr);
    EXPECT_FALSE(near_dock_point(kept, 0));
}

// A released dock puffs on every frame from its sixth to its 29th, at part
// 0 and part 1 by the frame's parity; its row moves on only on frames of
// parity 1.
TEST_F(TwinTurret, DockBurstAdvancesItsRowOnParityOne) {
    auto* d = spawn<DockFrameRecord>(kDock, {}, 1);
    frame();
    d->release = 1;
    std::vector<u16> steps;
    std::vector<u32> puff_frames;
    for (u32 f = 1; f <= 30; ++f) {
        g_frame_parity = f & 1;
        const u16 before = d->burst.step;
        const auto spawned = traced_frame();
        if (!spawned.empty()) puff_frames.push_back(f);
        if (f < 30) {
            EXPECT_EQ(d->burst.step - before, f < 6 ? 0 : i32(f & 1)) << f;
        }
        steps.push_back(d->burst.step);
    }
    std::vector<u32> want;
    for (u32 f = 6; f < 30; ++f) want.push_back(f);
    EXPECT_EQ(puff_frames, want);
    EXPECT_EQ(d->header.state.get(), dock_frame_end);
    EXPECT_EQ(d->burst.step, 0);
}

// The turret leaves once off screen after its wait (not before), without
// releasing its docks.
TEST_F(TwinTurret, LeavesOnlyAfterItsWaitWithoutReleasingItsDocks) {
    TwinTurretRecord* t = turret(0);
    DockFrameRecord* docks[2] = {dock_of(t, 0), dock_of(t, 1)};
    ASSERT_NE(docks[1], nullptr);
    clear(kFighter);
    const auto before = g_enemy_tallies;
    // The harness camera sees none of the structure.
    frame_mod4(8);
    EXPECT_EQ(t->header.state.get(), turret_wait);
    EXPECT_TRUE(alive(docks[0]) && alive(docks[1]));
    t->wait = 0;
    for (int k = 0; k < 8; ++k) {
        frame_mod4();
        for (DockFrameRecord* d : docks)
            if (alive(d)) {
                EXPECT_FALSE(d->release);
            }
    }
    EXPECT_FALSE(alive(t));
    EXPECT_FALSE(alive(docks[0]) || alive(docks[1]));
    EXPECT_EQ(g_enemy_tallies.escaped, before.escaped + 1);
}

}  // namespace
