// Family F2: the chase's rank gate and its end, the generator's spawn
// orders, the scripts' end and the eased angle.
#include <gtest/gtest.h>

#include <algorithm>
#include "game/enemies/kinds/enemy_f2.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/shots.h"
#include "tests/support/kind_harness.h"

namespace {

constexpr u32 kF2 = kind_type_id(kF2Rows[kF2Stage2]), kF2Generator = kind_generator_id(kF2Rows[kF2Stage2]);
constexpr u32 kMode1 = 1u << 24;

class F2 : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage2);
        model_file(kF2Rows[kF2Stage2].model_file, 1);
    }
    // The children of F2 in the order they were spawned.
    static std::vector<F2Record*> children() {
        std::vector<F2Record*> out;
        for (EnemyRecord* e : enemies(kF2)) out.push_back(reinterpret_cast<F2Record*>(e));
        std::sort(out.begin(), out.end(), [](F2Record* a, F2Record* b) { return a->header.serial < b->header.serial; });
        return out;
    }
    // An F2 of mode 0 in its chase, at the screen's centre.
    F2Record* chasing() {
        auto* f = spawn<F2Record>(kF2, {0, 0, 0}, 3);
        frame(2);
        f->header.state = enemy_f2_state_chase;
        f->flags &= ~kF2EntryDone;
        f->header.position[0] = f->header.position[1] = 0;
        return f;
    }
};

// Below rank 64 no chase shots; from 64 one, from 96 two, and no more.
TEST_F(F2, ChaseShotsByRank) {
    struct Case {
        u16 rank;
        size_t shots;
    } cases[] = {{63, 0}, {64, 1}, {95, 1}, {96, 2}};
    for (const Case& c : cases) {
        stage(kStage2);
        g_rank = c.rank;
        player_at(0, -30000);
        F2Record* f = chasing();
        EXPECT_EQ(f->shots_left, i16(c.shots)) << c.rank;
        for (int i = 0; i < 8; ++i) {
            f->shot_timer = 0;
            frame();
        }
        EXPECT_EQ(f->header.state, enemy_f2_state_chase) << c.rank;
        EXPECT_EQ(shots(kShotSpinningBullet).size(), c.shots) << c.rank;
    }
}

// Mode 0 approaches the upper centre straight, for the time its distance
// takes at the start speed, slowing, then chases at the rank's speed.
TEST_F(F2, ApproachThenChase) {
    player_at(0, 20000);  // on the approach's line, beyond its end
    auto* f = spawn<F2Record>(kF2, {0, 0, 0}, 3);  // (0, -130): 760 from the aim point (0, -35)
    frame();
    const i32 y0 = f->header.position[1];
    i32 frames = 0;
    ASSERT_TRUE(frames_until("the chase", 100, [&] { return f->header.state != enemy_f2_state_approach; }, [&] {
        frame();
        ++frames;
    }));
    EXPECT_EQ(frames, 12);  // 760 x 16 / ((10240 + 5120) / 16)
    EXPECT_EQ(f->header.angles[2], 0xC000);
    EXPECT_EQ(f->header.position[0], 0);
    // Eleven moves of (15,360 - 512 k) / 16, then the chase's first frame at
    // (4096 + 5120 + 64) / 16.
    EXPECT_EQ(y0 - f->header.position[1], 8448 + 580);
    EXPECT_EQ(f->base_speed, 4096);
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
    // Player 1 dead ahead: the chase speed rises by 64 a frame toward the
    // rank row's base (0 at rank 64) + 7680.
    const i16 chase = f->chase_speed;
    frame(3);
    EXPECT_EQ(f->chase_speed, chase + 3 * 64);
}

// Its model is drawn where it flies.
TEST_F(F2, ItIsDrawnWhereItFlies) {
    F2Record* f = chasing();
    f->header.position[0] = 12800;
    f->header.position[1] = 20480;
    frame();
    expect_drawn_at(f->model, f->header.position);
}

// The chase's screen bounds are -208..208 x -150..150; once seen in the
// bottom band (screen y above 130) it leaves the chase in that very frame,
// however much chase time is left.
TEST_F(F2, ChaseBoundsAndTheBottomBand) {
    struct Case {
        i16 x, y;
        ObjectState* after;
    } cases[] = {{208, 130, enemy_f2_state_chase}, {-208, -150, enemy_f2_state_chase}, {0, 131, enemy_f2_state_leave},
                 {209, 0, object_end_free_models1}, {0, -151, object_end_free_models1}, {0, 151, object_end_free_models1}};
    for (const Case& c : cases) {
        stage(kStage2);
        g_enemy_tallies = {};
        player_at(0, -30000);
        F2Record* f = chasing();
        frame();  // the chase's entry: 300 frames
        ASSERT_EQ(f->header.state, enemy_f2_state_chase);
        screen_at(&f->target, c.x, c.y);
        frame();
        EXPECT_EQ(f->header.state, c.after) << c.x << " " << c.y;
        EXPECT_EQ((f->flags & kF2SeenLow) != 0, c.y > 130 && c.y <= 150) << c.x << " " << c.y;
        EXPECT_EQ(g_enemy_tallies.escaped, c.after == object_end_free_models1 ? 1 : 0) << c.x << " " << c.y;
    }
}

// Mode 0, pattern 14: the children take the order row's start points and
// start it over after seven.
TEST_F(F2, Mode0OrderRowRepeatsFromItsFirstEntry) {
    constexpr u8 kOrder[3][7] = {{0, 6, 5, 1, 4, 2, 3}, {6, 0, 2, 4, 1, 3, 5}, {0, 6, 3, 2, 4, 1, 5}};
    auto* g = spawn<F2GeneratorRecord>(kF2Generator, {0, 0, 0}, 9 | 14u << 4, 1);
    frame(12);
    const std::vector<F2Record*> c = children();
    ASSERT_EQ(c.size(), 9u);
    for (u32 i = 0; i < 9; ++i) EXPECT_EQ(c[i]->header.parameter & 0xF, kOrder[g->order_row][i % 7]) << i;
    EXPECT_FALSE(alive(g));
}

// Modes 1 and 2, pattern 14: left, right, left, each entering on its side.
TEST_F(F2, ScriptedChildrenAlternateSides) {
    for (u32 mode : {1u, 2u}) {
        stage(kStage2);
        spawn(kF2Generator, {0, 0, 0}, 3 | 14u << 4 | mode << 24, 1);
        frame(6);
        const std::vector<F2Record*> c = children();
        ASSERT_EQ(c.size(), 3u) << mode;
        i32 x[3] = {};
        for (u32 i = 0; i < 3; ++i) {
            const bool right = i == 1;
            EXPECT_EQ(c[i]->header.parameter & 0xF, right ? 1u : 0u) << mode << " " << i;
            EXPECT_EQ(c[i]->header.position[0] > 0, right) << mode << " " << i;
            x[i] = c[i]->header.position[0];
        }
        // In from its side.
        frame(20);
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(c[i]->header.position[0] < x[i], i == 1) << mode << " " << i;
    }
}

// A scripted F2's attack: it turns to the player and flies at it, dropping
// its mines (here 3) 20 frames apart at rank 128 while on the upper screen.
TEST_F(F2, ScriptedAttackTurnsToThePlayerAndDropsItsMines) {
    g_rank = 128;
    player_at(0, -40000);
    auto* f = spawn<F2Record>(kF2, {0, 0, 0}, kMode1 | 3u << 16);
    ASSERT_TRUE(frames_until("the attack step", 400, [&] { return f->script.cursor.step == enemy_f2_step_attack; }));
    std::vector<int> dropped;
    for (int i = 0; i < 100; ++i) {
        f->header.position[0] = 0;
        f->header.position[1] = 20000;
        screen_at(&f->target, 0, 0);
        const size_t before = shots(kShotMine).size();
        frame();
        if (shots(kShotMine).size() > before) dropped.push_back(i);
    }
    ASSERT_EQ(dropped.size(), 3u);
    EXPECT_EQ(dropped[1] - dropped[0], 20);
    EXPECT_EQ(dropped[2] - dropped[1], 20);
    // Headed down at the player below.
    EXPECT_LT(f->header.velocity[1], -100);
    EXPECT_EQ(f->header.position[1], 20000 + f->header.velocity[1]);
}

// A generator of count 0 spawns nothing; of count 1 its child carries the
// item; the last of several too, alone.
TEST_F(F2, GeneratorCountsAndTheItem) {
    struct Case {
        u32 count;
        size_t children;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}};
    for (const Case& c : cases) {
        stage(kStage2);
        spawn(kF2Generator, {0, 0, 0}, c.count | 3u << 4 | 0x20000000u, 1);
        frame();
        EXPECT_EQ(children().size(), std::min<size_t>(c.children, 1)) << "the first child in the generator's first frame";
        frame(5);
        const std::vector<F2Record*> ch = children();
        ASSERT_EQ(ch.size(), c.children) << c.count;
        for (size_t i = 0; i < ch.size(); ++i)
            EXPECT_EQ(ch[i]->header.parameter >> 28, i + 1 == ch.size() ? 2u : 0u) << c.count << " " << i;
    }
}

// An unknown mode or a mode-0 start point past the table ends unseen and
// uncounted; a scripted side of 15 is a side, not a start point.
TEST_F(F2, OutOfTheTablesEndsQuietly) {
    struct Case {
        u32 parameter;
        bool lives;
    } cases[] = {{3u << 24, false}, {9, false}, {8, true}, {kMode1 | 15, true}};
    for (const Case& c : cases) {
        stage(kStage2);
        g_enemy_tallies = {};
        auto* f = spawn(kF2, {0, 0, 0}, c.parameter);
        frame(2);
        EXPECT_EQ(alive(f), c.lives) << std::hex << c.parameter;
        EXPECT_EQ(g_enemy_tallies.appeared, c.lives ? 1 : 0) << std::hex << c.parameter;
    }
}

// A script that runs out ends the enemy without an escape.
TEST_F(F2, AFinishedScriptEndsItUncountedAsEscaped) {
    static Fn32<StepFunction> ended[1] = {nullptr};
    auto* f = spawn<F2Record>(kF2, {0, 0, 0}, kMode1);
    frame(2);
    ASSERT_EQ(f->header.state, enemy_f2_state_scripted);
    f->script.cursor.step = nullptr;
    f->script.cursor.script = ended;
    frame();
    EXPECT_EQ(f->header.state, object_end_free_models1);
    frame(2);
    EXPECT_FALSE(alive(f));
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
}

TEST(F2Angle, EaseTowardTakesAnEighthAtMostTheLimit) {
    struct Case {
        u16 current, target, limit;
        u16 result;
        i16 step;
    } cases[] = {
        {100, 100, 128, 100, 0},      // there
        {0, 2048, 128, 128, 128},     // eight limits away: the limit
        {0, 512, 128, 64, 64},        // nearer: an eighth
        {0, 0xFE00, 128, 0xFFC0, -64},  // the shorter way round
        {0, 3, 1024, 3, 3},           // the least step (limit / 256) is cut to the distance
        {0, 0x8000, 128, 0xFF80, -128},  // half a turn counts as negative
    };
    for (const Case& c : cases) {
        i16 step = 99;
        EXPECT_EQ(angle_ease_toward(c.current, c.target, c.limit, &step), c.result) << c.target;
        EXPECT_EQ(step, c.step) << c.target;
        EXPECT_EQ(angle_ease_toward(c.current, c.target, c.limit, nullptr), c.result);
    }
}

}  // namespace
