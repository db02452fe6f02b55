// The lander (its charge, its generator's lines) and the looper (its
// generator's sound and slots, its weave's shots by rank).
#include <gtest/gtest.h>

#include <algorithm>
#include "game/enemies/kinds/enemy_lander.h"
#include "game/enemies/kinds/enemy_looper.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/runtime/random.h"
#include "game/play/pools/waves.h"
#include "tests/support/kind_harness.h"

namespace {

constexpr u32 kLander = kind_type_id(kLanderRows[kLanderStage4]);
constexpr u32 kLanderGenerator = kind_generator_id(kLanderRows[kLanderStage4]);

class Lander : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage4);
        model_file(154, 2);
    }
};

// Landed, it charges toward player 1, faster by 24 a frame below rank 64
// and 32 from it, up to (rank + 640) x 2, passed by less than a step. One
// charging up the screen is not ended by the bounds, however far above the
// top it flies (while it still projects).
TEST_F(Lander, ChargeSpeedCapByRank) {
    struct Case {
        u16 rank;
        i32 top;
    } cases[] = {{0, 1280}, {63, 1424}, {128, 1552}};
    for (const Case& c : cases) {
        stage(kStage4);
        g_rank = c.rank;
        player_at(0, -200000);
        auto* l = spawn<LanderRecord>(kLander, {0, 0, 0}, 0);
        frame(2);
        ASSERT_EQ(l->header.state, enemy_lander_state_charge) << c.rank;
        i32 top = 0;
        for (int i = 0; i < 120; ++i) {
            frame();
            top = std::max(top, l->speed);
        }
        EXPECT_EQ(top, c.top) << c.rank;
        EXPECT_EQ(l->header.state, enemy_lander_state_charge) << c.rank;
        EXPECT_LT(l->target.screen_y, -400) << c.rank;
    }
}

// Mode 0 drops under its flames, lit at the start (above the plane), below
// 0x4000 and below 0x2000, and once more as it lands and turns to charge
// at player 1.
TEST_F(Lander, DropsUnderFlamesAndCharges) {
    player_at(0, -60000);
    auto* l = spawn<LanderRecord>(kLander, {0, 0, 0x6000}, 0);
    frame();
    EXPECT_EQ(effects(kEffectExplosion).size(), 2u);
    EXPECT_EQ(l->header.velocity[2], -640);
    std::vector<size_t> flames;
    i32 frames = 0;
    ASSERT_TRUE(frames_until("the landing", 200, [&] { return l->header.state != enemy_lander_state_descend; }, [&] {
        const size_t before = effects(kEffectExplosion).size();
        frame();
        ++frames;
        if (effects(kEffectExplosion).size() != before) flames.push_back(l->descent_step);
    }));
    EXPECT_EQ(l->header.state, enemy_lander_state_charge);
    EXPECT_EQ(flames, (std::vector<size_t>{1, 2, 0})) << "at the steps' first frames, then landing";
    EXPECT_EQ(l->header.position[2], 0);
    EXPECT_EQ(l->heading_turn.target, 0xC000) << "toward player 1, straight down the playfield's y";
    EXPECT_EQ(l->speed, 80 + 32) << "its first charge frame, at rank 64";
}

// Count 0 still spawns one lander (the count is tested after the spawn),
// 5 none; every child comes in mode 0 with the pattern as its parameter, so
// only line 1's start their moving part at 0.
TEST_F(Lander, GeneratorLines) {
    struct Case {
        u32 count, line;
        size_t children;
        u16 part;
    } cases[] = {{0, 0, 1, 0xC000}, {5, 0, 0, 0}, {4, 0, 4, 0xC000}, {2, 1, 2, 0}, {2, 2, 2, 0xC000}, {2, 3, 0, 0}};
    for (const Case& c : cases) {
        stage(kStage4);
        auto* g = spawn(kLanderGenerator, {0, 0, 0}, c.count << 8 | c.line << 16, 1);
        frame(c.children + 1);
        EXPECT_FALSE(alive(g)) << c.count << " " << c.line;
        const std::vector<EnemyRecord*> all = enemies(kLander);
        ASSERT_EQ(all.size(), c.children) << c.count << " " << c.line;
        for (EnemyRecord* e : all) {
            auto* l = reinterpret_cast<LanderRecord*>(e);
            EXPECT_EQ(e->parameter, c.line);
            EXPECT_EQ(l->part_turn.current, c.part) << c.line;
            EXPECT_EQ(l->descent_step, 0) << c.line;
        }
    }
}

// A world-mode lander rises on the first frame its timer passes the wait
// (parameter >> 16); the wait is signed, so one whose bit 31 is set (a
// carrier's bits) rises at once. It lands on the plane and charges.
TEST_F(Lander, WorldModeWait) {
    struct Case {
        u32 parameter;
        i16 rises_after;
    } cases[] = {{0x00030100, 5}, {0x80000100, 1}};
    for (const Case& c : cases) {
        stage(kStage4);
        auto* l = spawn<LanderRecord>(kLander, {0, 0, -40000}, c.parameter);
        frame();
        ASSERT_EQ(l->descent_step, -1);
        i16 frames = 0;
        ASSERT_TRUE(frames_until("the rise", 100, [&] { return l->descent_step >= 0; }, [&] {
            frame();
            ++frames;
        })) << std::hex << c.parameter;
        EXPECT_EQ(frames, c.rises_after) << std::hex << c.parameter;
        // Then up, ever faster from the depths, braking near the plane, to
        // land and charge.
        i32 vz = l->header.velocity[2];
        for (int i = 0; i < 10; ++i) {
            frame();
            EXPECT_EQ(l->header.velocity[2], vz + 32) << i;
            vz = l->header.velocity[2];
        }
        ASSERT_TRUE(frames_until("the landing", 400, [&] { return l->header.state.get() != enemy_lander_state_rise; }, [&] {
            screen_at(&l->target, 0, 0);
            frame();
        })) << std::hex << c.parameter;
        EXPECT_EQ(l->header.state.get(), enemy_lander_state_charge) << std::hex << c.parameter;
        EXPECT_EQ(l->header.position[2], 0);
    }
}

constexpr u32 kLooper = kind_type_id(kLooperRows[kLooperStage5]);
constexpr u32 kLooperGenerator = kind_generator_id(kLooperRows[kLooperStage5]);

class Looper : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage5);
        model_file(171, 1);
    }
    // A looper at the start of its weave, at the origin and at rest.
    LooperRecord* weaving() {
        auto* l = spawn<LooperRecord>(kLooper, {0, 0, -60000}, 0);
        frame();
        l->header.state = enemy_looper_state_weave;
        l->timer = 1;
        l->anchor_x = 0;
        for (i32& p : l->header.position) p = 0;
        for (i32& v : l->header.velocity) v = 0;
        return l;
    }
    static std::vector<LooperRecord*> children() {
        std::vector<LooperRecord*> out;
        for (EnemyRecord* e : enemies(kLooper)) out.push_back(reinterpret_cast<LooperRecord*>(e));
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->header.serial < b->header.serial; });
        return out;
    }
};

// The generator's looping sound starts with it and stops on the frame it
// finds no child left in the loops: one destroyed, the other out of them.
TEST_F(Looper, LoopingSoundWhileAChildLoops) {
    using test_support::SoundCall;
    const SoundCall play{kLooperSoundBank, kLooperSoundProgram, false};
    const SoundCall stop{kLooperSoundBank, kLooperSoundProgram, true};
    auto* g = spawn(kLooperGenerator, {0, 0, -60000}, 2u << 8, 1);
    frame();
    EXPECT_EQ(sounds(), std::vector<SoundCall>{play});
    frame(4);
    std::vector<LooperRecord*> c = children();
    ASSERT_EQ(c.size(), 2u);
    lock_hit(&c[0]->target, 600);
    frame(3);
    EXPECT_TRUE(alive(g));
    EXPECT_EQ(sounds(), std::vector<SoundCall>{play});
    c[1]->timer = 512;  // the loops are over: it descends
    frame();
    EXPECT_EQ(c[1]->header.state, enemy_looper_state_descend);
    EXPECT_TRUE(alive(g));
    frame();
    EXPECT_FALSE(alive(g));
    const SoundCall out_of_the_loops{8, 0, false};
    const std::vector<SoundCall> all = {play, out_of_the_loops, stop};
    EXPECT_EQ(sounds(), all);
}

// The handle slots: from first index 3 two children at most, from 0 five;
// a first index past the slots spawns nothing.
TEST_F(Looper, FirstIndexLimitsTheChildren) {
    struct Case {
        u32 first, count;
        size_t children;
    } cases[] = {{3, 2, 2}, {3, 3, 0}, {0, 5, 5}, {0, 6, 0}, {4, 0, 1}, {5, 0, 0}};
    for (const Case& c : cases) {
        stage(kStage5);
        const u16 group = enemy_group_alloc();
        auto* g = spawn(kLooperGenerator, {0, 0, -60000}, c.count << 8 | c.first << 24, 1);
        g->group_id = group;
        frame(8);
        const std::vector<LooperRecord*> ch = children();
        ASSERT_EQ(ch.size(), c.children) << c.first << " " << c.count;
        // The group learns the generator has issued all it will.
        EXPECT_EQ(enemy_group_find(group)->issued, c.children ? 1 : 0) << c.first << " " << c.count;
        for (size_t i = 0; i < ch.size(); ++i) EXPECT_EQ(ch[i]->variant, c.first + i) << c.first << " " << i;
    }
}

// Below rank 64 the weave fires four times more rarely: the interval
// (rand % 10 - rank / 8 + 60) is taken four times.
TEST_F(Looper, WeaveShotsFourTimesRarerBelowRank64) {
    i16 intervals[2] = {};
    size_t fired[2] = {};
    for (u16 rank : {63, 64}) {
        stage(kStage5);
        library_srand(1);
        g_rank = rank;
        player_at(0, -60000);
        LooperRecord* l = weaving();
        frame(359);
        EXPECT_EQ(l->header.state, enemy_looper_state_weave);
        intervals[rank - 63] = l->shot_interval;
        fired[rank - 63] = shots(kShotStretchingBeam).size();
    }
    EXPECT_EQ(intervals[0], 4 * (intervals[1] + 1));  // the rank / 8 differs by one
    EXPECT_EQ(fired[0], size_t(359 / intervals[0]));
    EXPECT_EQ(fired[1], size_t(359 / intervals[1]));
    EXPECT_GE(fired[1], 4 * fired[0]);
}

// After 360 frames of weaving it leaves upward: x carried on from its last
// sweep step and losing a 16th a frame, y gaining 32 a frame up to 1280,
// pitching up toward 4096; past the top of the screen it escapes.
TEST_F(Looper, TheWeaveEndsInAClimbOffTheTop) {
    stage(kStage5);
    LooperRecord* l = weaving();
    ASSERT_TRUE(frames_until("the leave", 360, [&] { return l->header.state != enemy_looper_state_weave; }, [&] {
        screen_at(&l->target, 0, 0);
        frame();
    }));
    ASSERT_EQ(l->header.state, enemy_looper_state_leave);
    EnemyRecord& e = l->header;
    // Its first climbing step ran in the weave's last frame.
    i32 vx = l->sweep - (l->sweep >> 4), vy = 32;
    ASSERT_NE(vx, 0);
    EXPECT_EQ(e.velocity[0], vx);
    EXPECT_EQ(e.velocity[1], vy);
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        const i32 x = e.position[0], y = e.position[1];
        screen_at(&l->target, 0, 0);
        frame();
        vx -= vx >> 4;
        if (vy < 1280) vy += 32;
        EXPECT_EQ(e.velocity[0], vx);
        EXPECT_EQ(e.velocity[1], vy);
        EXPECT_EQ(e.position[0] - x, vx);
        EXPECT_EQ(e.position[1] - y, vy);
    }
    EXPECT_EQ(e.velocity[1], 1280);
    EXPECT_GT(e.angles[1], 3900) << "pitched up, closing on 4096";
    EXPECT_LE(e.angles[1], 4096);
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
    screen_at(&l->target, 0, -145);
    frame(2);
    EXPECT_FALSE(alive(l));
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
}

}  // namespace
