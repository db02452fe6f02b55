// Families F5 and F6: F5's hover shot by rank and its formation's item;
// F6's spawn schedule, its burst's gates and the stage-5 trail.
#include <gtest/gtest.h>

#include <algorithm>
#include "game/enemies/kinds/enemy_f5.h"
#include "game/enemies/kinds/enemy_f6.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "tests/support/kind_harness.h"

namespace {

constexpr u32 kF5 = kind_type_id(kF5Rows[kF5Stage2]), kF5Generator = kind_generator_id(kF5Rows[kF5Stage2]);

class F5 : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage2);
        model_file(kF5Rows[kF5Stage2].model_file, 1);
    }
};

// The hover fires when t + 160 is a multiple of the rank row's interval,
// within t = 0..85: once at rank rows 4, 5, 7 and 8 (t = 20, 0, 80, 40),
// never at rows 0-3 and 6; rank 256 takes row 8.
TEST_F(F5, HoverShotByRankRow) {
    struct Case {
        u16 rank;
        i32 shot_at;  // -1: none
    } cases[] = {{0, -1}, {63, -1}, {64, 20}, {80, 0}, {96, -1}, {112, 80}, {128, 40}, {256, 40}};
    for (const Case& c : cases) {
        stage(kStage2);
        g_rank = c.rank;
        player_at(0, -40000);
        auto* f = spawn<F5Record>(kF5, {0, -10000, 0}, 0);
        frame();
        f->timer = 55;  // the rise's last frame
        frame();
        ASSERT_EQ(f->phase, kF5Hover) << c.rank;
        f->climb = 32;
        std::vector<i32> fired;
        for (i32 t = 0; t <= 85; ++t) {
            ASSERT_EQ(f->timer, t);
            const size_t before = shots(kShotSpinningBullet).size();
            frame();
            if (shots(kShotSpinningBullet).size() > before) fired.push_back(t);
        }
        EXPECT_EQ(fired, c.shot_at < 0 ? std::vector<i32>{} : std::vector<i32>{c.shot_at}) << c.rank;
        EXPECT_EQ(f->phase, kF5Run) << c.rank;
    }
}

// The flight: 56 frames rising from depth 45,056 onto the plane while
// climbing, the hover's climb slowing by 3 a frame, then the run: straight on for
// a depth's worth of frames, then a swoop away from the view's centre,
// faster each frame, until it leaves the screen.
TEST_F(F5, RiseHoverRunAndSwoopAway) {
    for (const i32 side : {-1, 1}) {
        stage(kStage2);
        player_at(0, -40000);
        auto* f = spawn<F5Record>(kF5, {side * 12000, -53300, 45056}, 0);
        frame();
        i32 y = f->header.position[1];
        for (int t = 0; t <= 55; ++t) {
            ASSERT_EQ(f->phase, kF5Rise) << t;
            frame();
            EXPECT_GT(f->header.position[1], y) << t;
            y = f->header.position[1];
            if (t == 27) {
                EXPECT_GT(f->header.position[2], 0) << side;
                EXPECT_LT(f->header.position[2], 45056) << side;
            }
        }
        EXPECT_EQ(f->phase, kF5Hover) << side;
        EXPECT_EQ(f->header.position[2], 0) << side;
        const i32 climb = f->climb;
        frame(86);
        EXPECT_EQ(f->climb, std::max(climb - 3 * 86, 32)) << side;
        EXPECT_EQ(f->phase, kF5Run) << side;
        EXPECT_EQ(f->brake, f->header.position[0] > 0 ? 1 : -1) << side;
        const i32 x = f->header.position[0];
        ASSERT_TRUE(frames_until("the brake", 2000, [&] { return !alive(f) || f->range_left < 0; })) << side;
        ASSERT_TRUE(alive(f)) << side;
        frame(10);
        EXPECT_GT((f->header.position[0] - x) * f->brake, 10 * 32) << side;
        EXPECT_TRUE(frames_until("its leave", 300, [&] { return !alive(f); })) << side;
        EXPECT_EQ(g_enemy_tallies.escaped, 1) << side;
    }
}

// The generator places all eight in one frame; only the eighth carries the
// item, wears the carrier colours and scores double.
TEST_F(F5, TheEighthMemberCarriesTheItem) {
    follow_x(8192);
    auto* g = spawn(kF5Generator, {0, 0, 0}, 2 | 0x30000000u, 1);
    frame();  // init
    EXPECT_TRUE(enemies(kF5).empty());
    frame();
    EXPECT_FALSE(alive(g));
    std::vector<EnemyRecord*> members = enemies(kF5);
    ASSERT_EQ(members.size(), kF5Members);
    std::sort(members.begin(), members.end(), [](EnemyRecord* a, EnemyRecord* b) { return a->serial < b->serial; });
    for (u32 i = 0; i < kF5Members; ++i) {
        EXPECT_EQ(members[i]->parameter >> 28, i == 7 ? 3u : 0u) << i;
        EXPECT_EQ(members[i]->position[2], 45056) << i;
    }
    // Formation 2's places, about half the camera's follow.
    const i32 places[kF5Members][2] = {{-6656, 16896}, {-14848, 5632}, {-21504, 17408}, {-23552, -3072},
                                       {6656, 16896},  {14848, 5632},  {21504, 17408},  {23552, -3072}};
    for (u32 i = 0; i < kF5Members; ++i) {
        EXPECT_EQ(members[i]->position[0], places[i][0] + 4096) << i;
        EXPECT_EQ(members[i]->position[1], places[i][1] - 53300) << i;
    }
    // A formation past the three ends the generator unseen.
    spawn(kF5Generator, {0, 0, 0}, 4, 1);
    frame(2);
    EXPECT_EQ(enemies(kF5).size(), kF5Members);
}

constexpr u32 kF6 = kind_type_id(kF6Rows[kF6Stage4]), kF6Generator = kind_generator_id(kF6Rows[kF6Stage4]);

class F6 : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage4);
        model_file(kF6Rows[kF6Stage4].model_file, 2);
        model_file(kF6Rows[kF6Stage5].model_file, 2);
    }
};

// A member swoops from its start point to its hover point below the plane
// in 81 frames, rises onto the plane in 60, turns for 41, holds for its
// hold time + 1 and leaves (aside or back) until it escapes. A negative
// slot starts where it was spawned and hovers (slot + 32) x 4096 beside it.
TEST_F(F6, PhasesFromStartToEscape) {
    struct Case {
        u32 parameter;
        LongVector at;
        i16 hold;  // the hold it keeps of the 10 written before its init
        i32 hover_x, hover_y;  // where phase 1 ends (the harness maps screen y down onto +y)
    } cases[] = {{0, {0, 0, 0}, 10, 20 * 256, 90 * 256},
                 {1u << 16 | 11, {0, 0, 0}, 10, 30 * 256, 90 * 256},
                 {0xFE, {4096, 8192, -20480}, 0, 4096 + 30 * 4096, 8192}};  // holds 0 whatever it held
    for (const Case& c : cases) {
        stage(kStage4);
        g_enemy_tallies = {};
        player_at(0, -40000);
        auto* f = spawn<F6Record>(kF6, c.at, c.parameter);
        f->hold_time = 10;  // as a generator would write it
        frame();
        frame(81);
        EXPECT_EQ(f->phase, kF6Rise) << c.parameter;
        EXPECT_EQ(f->header.position[0], c.hover_x) << c.parameter;
        EXPECT_EQ(f->header.position[1], c.hover_y) << c.parameter;
        EXPECT_EQ(f->header.position[2], c.parameter == 0xFE ? c.at.z : -20480) << c.parameter;
        frame(60);
        EXPECT_EQ(f->phase, kF6Aim) << c.parameter;
        EXPECT_EQ(f->header.position[2], 0) << c.parameter;
        frame(41);
        EXPECT_EQ(f->phase, kF6Hold) << c.parameter;
        frame(c.hold);
        EXPECT_EQ(f->phase, kF6Hold) << c.parameter;
        const i32 x = f->header.position[0], y = f->header.position[1];
        frame();
        EXPECT_EQ(f->phase, kF6Leave) << c.parameter;
        EXPECT_EQ(f->aim_point[0], -x) << "the side offset from the pan line";
        EXPECT_EQ(f->header.position[1], y) << "no speed on the first leave frame";
        EXPECT_TRUE(frames_until("its leave", 300, [&] { return !alive(f); })) << c.parameter;
        EXPECT_EQ(g_enemy_tallies.escaped, 1) << c.parameter;
    }
}

// Leaving aside turns the heading a further 0x6000 one way or the other by
// the side of the pan line (at the line itself the positive way); leaving
// back turns it to the stored heading's low bits less half a turn.
TEST_F(F6, LeaveTurns) {
    struct Case {
        u32 variant;
        i32 side_offset;
        i16 stored;
        u16 heading;
    } cases[] = {{0, 0, 0x1000, 0x7000}, {0, 5, 0x1000, 0xB000}, {0, -5, 0x1000, 0x7000}, {1, 0, 0x1234, 0x8234}};
    for (const Case& c : cases) {
        stage(kStage4);
        auto* f = spawn<F6Record>(kF6, {0, 0, 0}, c.variant << 16);
        frame();
        f->phase = kF6Leave;
        f->timer = 1;
        f->aim_point[0] = c.side_offset;
        f->aim_point[2] = c.stored;
        f->header.angles[2] = u16(c.stored);
        for (int i = 0; i < 60; ++i) {
            f->header.position[0] = f->header.position[1] = f->header.position[2] = 0;  // stay in view
            frame();
        }
        EXPECT_EQ(f->header.angles[2], c.heading) << c.variant << " " << c.side_offset;
    }
}

// Pattern 6: slots 22 and 23 on consecutive runs (both at time 0), then the
// generator counts 40 frames and 24 and 25 follow on consecutive runs: each
// spawn holds the schedule back by a run. The last carries the item.
TEST_F(F6, Pattern6Schedule) {
    auto* g = spawn(kF6Generator, {0, 0, 0}, 6 | 0x20000000u, 1);
    frame();  // init
    std::vector<std::pair<i32, u32>> spawned;  // run, slot
    for (i32 run = 0; run < 50; ++run) {
        const size_t before = enemies(kF6).size();
        frame();
        std::vector<EnemyRecord*> all = enemies(kF6);
        std::sort(all.begin(), all.end(), [](EnemyRecord* a, EnemyRecord* b) { return a->serial < b->serial; });
        if (all.size() > before) spawned.emplace_back(run, all.back()->parameter & 0xFF);
    }
    const std::vector<std::pair<i32, u32>> expected = {{0, 22}, {1, 23}, {42, 24}, {43, 25}};
    EXPECT_EQ(spawned, expected);
    EXPECT_FALSE(alive(g));
    std::vector<EnemyRecord*> all = enemies(kF6);
    std::sort(all.begin(), all.end(), [](EnemyRecord* a, EnemyRecord* b) { return a->serial < b->serial; });
    ASSERT_EQ(all.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(all[i]->parameter >> 28, i == 3 ? 2u : 0u) << i;
        EXPECT_EQ(reinterpret_cast<F6Record*>(all[i])->hold_time, i < 2 ? 40 : 0) << i;
    }
}

// The burst of four comes at the phase-3 frame of fire_time, from rank 64;
// a fire time past the 40 frames of phase 3 never fires.
TEST_F(F6, BurstGates) {
    struct Case {
        u16 rank;
        u32 fire_time;
        size_t shots;
    } cases[] = {{64, 10, 4}, {63, 10, 0}, {128, 50, 0}, {128, 40, 4}};
    for (const Case& c : cases) {
        stage(kStage4);
        g_rank = c.rank;
        player_at(0, -40000);
        auto* f = spawn<F6Record>(kF6, {0, 0, 0}, c.fire_time << 8);
        frame();
        ASSERT_TRUE(frames_until("the aim", 2000, [&] { return f->phase == kF6Aim; })) << c.rank;
        frame(41);
        EXPECT_EQ(f->phase, kF6Hold) << c.rank << " " << c.fire_time;
        EXPECT_EQ(shots(kShotSpinningBullet).size(), c.shots) << c.rank << " " << c.fire_time;
    }
}

// Stage 5 lights no flames and leaves a trail of two every fifth frame;
// the other stages fly with two flames and no trail.
TEST_F(F6, Stage5TrailsInsteadOfFlames) {
    for (F6Copy copy : {kF6Stage4, kF6Stage5}) {
        stage(kF6Rows[copy].stage);
        auto* f = spawn<F6Record>(kind_type_id(kF6Rows[copy]), {0, 0, 0}, 0);
        frame();
        std::vector<i32> trail_at;
        for (i32 t = 0; t <= 20; ++t) {
            const size_t before = effects(kEffectSmallSprite5).size();
            frame();
            const size_t added = effects(kEffectSmallSprite5).size() - before;
            if (added) {
                EXPECT_EQ(added, 2u) << t;
                trail_at.push_back(t);
            }
        }
        const bool five = copy == kF6Stage5;
        const std::vector<i32> expected = five ? std::vector<i32>{5, 10, 15, 20} : std::vector<i32>{};
        EXPECT_EQ(trail_at, expected) << copy;
        EXPECT_EQ(effects(kEffectExplosion).size(), five ? 0u : 2u) << copy;
        EXPECT_EQ(f->exhaust[0].slot < 0, five) << copy;
    }
}

// A slot past the point tables ends the member unseen and uncounted, a
// pattern past the table its generator; a negative slot places itself.
TEST_F(F6, OutOfTheTablesEndsQuietly) {
    struct Case {
        u32 type, parameter;
        bool lives;
    } cases[] = {{kF6, 26, false}, {kF6, 25, true}, {kF6, 0xF0, true}, {kF6Generator, 8, false}, {kF6Generator, 7, true}};
    for (const Case& c : cases) {
        stage(kStage4);
        g_enemy_tallies = {};
        auto* e = spawn(c.type, {4096, 0, 0}, c.parameter, c.type == kF6Generator ? 1 : 0);
        frame();
        EXPECT_EQ(alive(e), c.lives) << c.type << " " << c.parameter;
        if (c.type == kF6) {
            EXPECT_EQ(g_enemy_tallies.appeared, c.lives ? 1 : 0) << c.parameter;
        }
    }
}

}  // namespace
