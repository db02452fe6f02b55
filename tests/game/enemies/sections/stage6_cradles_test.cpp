// The weapons platform's missile bays: what an armed hatch loads, the
// cradles' wait, kill and wreck, the missiles' flight, window and kill, and
// the platform's fall once its cradles or missiles are spent.
#include <gtest/gtest.h>

#include <vector>
#include "game/enemies/sections/stage6_cradles.h"
#include "game/enemies/sections/stage6_panels.h"
#include "game/enemies/sections/stage6_platform.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "tests/game/enemies/sections/section_fixture.h"

namespace {

constexpr u32 kPlatform = stage_type_id(kS6PlatformRow);
constexpr u32 kHatch = stage_type_id(kS6PlatformHatchRow);
constexpr u32 kCradle = stage_type_id(kS6MissileCradleRow);
constexpr u32 kMissile = stage_type_id(kS6CradleMissileRow);

class Stage6Cradles : public test_support::SectionHarness {
protected:
    void SetUp() override {
        SectionHarness::SetUp();
        stage(kStage6);
        scene_file(kStage6SceneFile, {2, 1082, 8040, 9584, 11068, 11208, 11402, 11760, 12118});
        model_file(kS6CradleMissileModelFile, 1);
        g_stage_clock = 3720;
    }
    // A missile-mode platform, run until its first armed hatch has started
    // opening (the frame of the load).
    PlatformRecord* loaded_platform(u8 tier) {
        encroachment_tier(tier);
        auto* p = spawn<PlatformRecord>(kPlatform);
        frame(2);
        EXPECT_TRUE(frames_until("the first cradle", 300, [] { return !enemies(kCradle).empty(); }));
        return p;
    }
    static std::vector<PlatformHatchRecord*> hatches() {
        std::vector<PlatformHatchRecord*> out;
        for (EnemyRecord* e : enemies(kHatch)) out.push_back(reinterpret_cast<PlatformHatchRecord*>(e));
        return out;
    }
    static MissileCradleRecord* cradle_in(PlatformRecord* p, i32 slot) {
        return reinterpret_cast<MissileCradleRecord*>(enemy_from_handle(&p->cradles[slot]));
    }
    static CradleMissileRecord* missile_in(PlatformRecord* p, i32 slot) {
        return reinterpret_cast<CradleMissileRecord*>(enemy_from_handle(&p->missiles[slot]));
    }
    // A launched missile on its own in camera space.
    CradleMissileRecord* lone_missile(LongVector at) {
        auto* m = spawn<CradleMissileRecord>(kMissile, at);
        m->launch_delay = 0;
        frame(2);  // its init, then the launch
        return m;
    }
};

// Each armed hatch loads four pairs the frame it starts opening: cradle k
// in slot 3 - k of its group with parameter (hatch << 4) | k and a 60-frame
// wait, its missile 2,048 below the cradle point with a delay of 120..375.
// Unarmed hatches load nothing; the cradles count as appeared.
TEST_F(Stage6Cradles, ArmedHatchesLoadFourPairs) {
    for (u8 tier : {u8(0), u8(1)}) {
        SCOPED_TRACE(int(tier));
        encroachment_tier(tier);
        g_enemy_tallies = {};
        auto* p = spawn<PlatformRecord>(kPlatform);
        frame(2);
        std::vector<bool> seen(16, false);
        i32 loads = 0;
        for (int f = 0; f < 320; ++f) {
            frame();
            for (i32 slot = 0; slot < 16; ++slot) {
                CradleMissileRecord* m = missile_in(p, slot);
                if (m == nullptr || seen[slot]) continue;
                seen[slot] = true;
                ++loads;
                const i32 h = slot / 4, k = 3 - slot % 4;
                EXPECT_GE(m->launch_delay, 120);
                EXPECT_LE(m->launch_delay, 375);
                i32 at[3];
                stage6_platform_point(p->header, kS6CradlePoints[h][k], -2048, at);
                EXPECT_EQ(m->header.position[0], at[0]) << slot;
                EXPECT_EQ(m->header.position[1], at[1]) << slot;
                EXPECT_EQ(m->header.position[2], at[2]) << slot;
                MissileCradleRecord* c = cradle_in(p, slot);
                ASSERT_NE(c, nullptr) << slot;
                EXPECT_EQ(c->header.parameter, u32(h << 4 | k));
                EXPECT_EQ(c->wait, kS6CradleWait);
                EXPECT_EQ(c->loaded, 1);
            }
        }
        i32 armed = 0;
        for (PlatformHatchRecord* h : hatches()) {
            armed += h->armed;
            for (i32 j = 0; j < 4; ++j) EXPECT_EQ(seen[h->header.parameter * 4 + j], bool(h->armed));
        }
        EXPECT_EQ(armed, tier == 0 ? 2 : 4);
        EXPECT_EQ(loads, 4 * armed);
        EXPECT_EQ(i32(enemies(kCradle).size()), 4 * armed);
        EXPECT_EQ(g_enemy_tallies.appeared, 4 * armed);
        EXPECT_EQ(p->children_out, 1);
        for (MissileCradleRecord* c : {cradle_in(p, 0), cradle_in(p, 15)}) {
            if (c == nullptr) continue;
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(c->mount[i], kS6CradlePoints[c->header.parameter >> 4][c->header.parameter & 15][i]);
        }
        for (u32 type : {kCradle, kMissile, kHatch, kPlatform})
            for (EnemyRecord* e : enemies(type)) e->state = nullptr;
        frame();
    }
}

// A cradle takes no lock during its 60-frame wait; then a lock kill pays
// 100, is tallied, and the platform ends the cradle's waiting missile on
// its next frame; the cradle bursts for 60 frames and then shows its wreck.
TEST_F(Stage6Cradles, CradleWaitsThenItsKillEndsItsMissile) {
    PlatformRecord* p = loaded_platform(1);
    MissileCradleRecord* c = nullptr;
    i32 slot = 0;
    for (; slot < 16 && c == nullptr; ++slot) c = cradle_in(p, slot);
    ASSERT_NE(c, nullptr);
    CradleMissileRecord* m = missile_in(p, --slot);
    ASSERT_NE(m, nullptr);
    for (int f = 0; f < 60; ++f) {
        lock_hit(&c->target, kS6MissileCradleHitPoints + 1);
        frame();
        ASSERT_EQ(c->header.state.get(), missile_cradle_wait) << f;
        EXPECT_EQ(c->target.hit_points, kS6MissileCradleHitPoints);
    }
    frame();
    ASSERT_EQ(c->header.state.get(), missile_cradle_ready);
    EXPECT_EQ(c->may_leave, 1);
    g_players[0].score = 0;
    lock_hit(&c->target, kS6MissileCradleHitPoints + 1);
    frame();
    EXPECT_EQ(g_players[0].score, 100u * g_chain_multipliers_ship0[1]);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    EXPECT_EQ(c->destroyed, 1);
    EXPECT_EQ(c->header.state.get(), missile_cradle_wreck);
    frame(3);
    EXPECT_FALSE(alive(m));
    EXPECT_EQ(g_players[0].score, 100u * g_chain_multipliers_ship0[1]);  // the missile goes unscored
    frame(57);
    EXPECT_EQ(c->header.state.get(), missile_cradle_drift);
    EXPECT_EQ(c->draw_cursor.get()[0], 1);
    frame(30);
    EXPECT_TRUE(alive(c));  // the wreck stays until it leaves the screen
}

// A hatch that has been seen outlives its platform; opening after the
// platform is gone it loads nothing (its platform pointer is cleared, no
// write into the freed record).
TEST_F(Stage6Cradles, HatchOutlivingItsPlatformLoadsNothing) {
    encroachment_tier(1);
    auto* p = spawn<PlatformRecord>(kPlatform);
    frame(2);
    std::vector<PlatformHatchRecord*> seen = hatches();
    ASSERT_EQ(seen.size(), 4u);
    for (PlatformHatchRecord* h : seen) h->may_leave = 1;
    p->header.state = platform_end;
    frame(2);
    EXPECT_FALSE(alive(p));
    for (PlatformHatchRecord* h : seen) {
        EXPECT_TRUE(alive(h));
        EXPECT_EQ(h->platform.get(), nullptr);
    }
    frame(320);
    for (PlatformHatchRecord* h : seen) EXPECT_EQ(h->header.state.get(), platform_hatch_open);
    EXPECT_TRUE(enemies(kCradle).empty());
    EXPECT_TRUE(enemies(kMissile).empty());
}

// A cradle point that no hatch has ends the cradle before it is counted.
TEST_F(Stage6Cradles, CradleMountsBeyondTheTableEnd) {
    for (u32 parameter : {u32(4 << 4), u32(4), u32(0x33)}) {
        auto* c = spawn<MissileCradleRecord>(kCradle, {}, parameter);
        frame();
        EXPECT_EQ(alive(c), parameter == 0x33) << parameter;
        if (alive(c)) c->header.state = nullptr;
        frame();
    }
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
}

// The platform falls once all its cradles are destroyed or once all its
// missiles have launched or gone.
TEST_F(Stage6Cradles, PlatformFallsWhenCradlesOrMissilesAreSpent) {
    for (bool cradles : {true, false}) {
        SCOPED_TRACE(cradles);
        PlatformRecord* p = loaded_platform(0);
        frame(130);  // both armed hatches loaded (open timers of at most 247)
        p->header.state = platform_cruise;
        frame();
        EXPECT_EQ(p->header.state.get(), platform_cruise);
        EXPECT_EQ(p->live_a, 8);
        EXPECT_GT(p->live_b, 0);
        for (i32 slot = 0; slot < 16; ++slot) {
            if (cradles) {
                if (MissileCradleRecord* c = cradle_in(p, slot)) c->destroyed = 1;
            } else if (CradleMissileRecord* m = missile_in(p, slot)) {
                m->launched = 1;
            }
        }
        frame(2);
        EXPECT_EQ(p->header.state.get(), platform_fall);
        EXPECT_EQ(p->falling, 1);
        for (u32 type : {kCradle, kMissile, kHatch, kPlatform})
            for (EnemyRecord* e : enemies(type)) e->state = nullptr;
        frame();
    }
}

// Launched, a missile climbs to z = -0x4000, then turns toward player 1
// while it levels out, and flies on the plane z = 0.
TEST_F(Stage6Cradles, MissileClimbsTurnsAndLevels) {
    player_at(-40000, 30000);
    CradleMissileRecord* m = lone_missile({0, -20000, -0x10000});
    EXPECT_EQ(m->header.state.get(), cradle_missile_climb);
    EXPECT_EQ(m->launched, 1);
    EXPECT_EQ(m->header.velocity[0], i32(g_rank) + 1024);
    i32 last_z = m->header.position[2];
    int climb_frames = 0;
    ASSERT_TRUE(frames_until("the homing", 600, [&] { return m->header.state.get() != cradle_missile_climb; }, [&] {
        ++climb_frames;
        screen_at(&m->target, 0, 0);
        // Its lock target follows it in flight.
        m->target.z = 0x7fffffff;
        frame();
        EXPECT_NE(m->target.z, 0x7fffffff);
        if (m->header.state.get() == cradle_missile_climb) {
            EXPECT_GT(m->header.position[2], last_z);
            last_z = m->header.position[2];
        }
    }));
    EXPECT_GT(climb_frames, 10);
    ASSERT_EQ(m->header.state.get(), cradle_missile_home);
    const u16 heading = m->head_turn.current;
    ASSERT_TRUE(frames_until("the levelling", 600, [&] { return m->header.state.get() != cradle_missile_home; }, [&] {
        screen_at(&m->target, 0, 0);
        frame();
    }));
    ASSERT_EQ(m->header.state.get(), cradle_missile_level);
    EXPECT_NE(m->head_turn.current, heading);  // it turned while it dived
    EXPECT_EQ(m->header.position[2], 0);
    const i32 x0 = m->header.position[0];
    for (int f = 0; f < 120; ++f) {
        screen_at(&m->target, 0, 0);
        frame();
        EXPECT_EQ(m->header.position[2], 0);
    }
    EXPECT_LT(m->header.position[0], x0);  // toward the player on the left
    EXPECT_EQ(m->header.state.get(), cradle_missile_level);
}

// Its screen point beyond x +-176 or above y -136 ends it.
TEST_F(Stage6Cradles, MissileLeavesTheWindow) {
    struct Case {
        i16 x, y;
        bool leaves;
    };
    for (const Case c : {Case{177, 0, true}, Case{-177, 0, true}, Case{0, -137, true}, Case{176, 0, false},
                         Case{-176, -136, false}, Case{0, 5000, false}}) {
        CradleMissileRecord* m = lone_missile({0, 0, -0x10000});
        screen_at(&m->target, c.x, c.y);
        frame();
        EXPECT_EQ(m->header.state.get() == cradle_missile_end, c.leaves) << c.x << ", " << c.y;
        m->header.state = nullptr;
        frame();
    }
}

// Shot down by lock or by shots it pays 100 either way, throws its two
// effects and ends on that frame.
TEST_F(Stage6Cradles, MissileKillByLockOrShot) {
    for (bool by_lock : {true, false}) {
        SCOPED_TRACE(by_lock);
        CradleMissileRecord* m = lone_missile({0, 0, -0x10000});
        screen_at(&m->target, 0, 0);
        frame();
        const u32 before = g_players[0].score;
        screen_at(&m->target, 0, 0);
        if (by_lock)
            lock_hit(&m->target, kS6CradleMissileHitPoints + 1);
        else
            shot_hit(&m->shape, kS6CradleMissileHitPoints + 1);
        frame();
        const u32 multiplier = by_lock ? g_chain_multipliers_ship0[1] : 1;
        EXPECT_EQ(g_players[0].score - before, 100u * multiplier);
        EXPECT_EQ(m->alive, 0);
        EXPECT_EQ(m->header.state.get(), cradle_missile_end);
        frame(2);
        EXPECT_FALSE(alive(m));
    }
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
}

// A waiting missile ends without a blast when the platform marks it, even
// on the frame its delay runs out.
TEST_F(Stage6Cradles, WaitingMissileEndsOnTheKillFlag) {
    auto* m = spawn<CradleMissileRecord>(kMissile, {0, 0, -0x10000});
    m->launch_delay = 200;
    frame(3);
    EXPECT_EQ(m->header.state.get(), cradle_missile_wait);
    const u32 before = g_players[0].score;
    m->kill = 1;
    m->launch_delay = 0;
    frame();
    EXPECT_EQ(m->header.state.get(), cradle_missile_end);
    EXPECT_EQ(m->launched, 0);
    frame(2);
    EXPECT_FALSE(alive(m));
    EXPECT_EQ(g_players[0].score, before);
}

// The collision list: one polygon of eight corners and six faces.
TEST_F(Stage6Cradles, MissilePointList) {
    const CollisionPolygonList* list = cradle_missile_points();
    EXPECT_EQ(list->count, 1);
    EXPECT_EQ(list->polygons[0].vertex_count, 8);
    EXPECT_EQ(list->polygons[0].edge_count, 6);
}

}  // namespace
