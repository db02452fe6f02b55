// The rocker and families F9, F10 and F11: their rank gates, F10's passes
// and F11's shot budget, landing and wings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "game/enemies/kinds/enemy_f10.h"
#include "game/enemies/kinds/enemy_f11.h"
#include "game/enemies/kinds/enemy_f9.h"
#include "game/enemies/kinds/enemy_rocker.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/shots.h"
#include "game/runtime/game_state.h"
#include "tests/support/kind_harness.h"

namespace {

class Flyers : public test_support::KindHarness {};

constexpr u32 kRocker = kind_type_id(kRockerRows[kRockerStage3]);
constexpr u32 kF9 = kind_type_id(kF9Rows[kF9Stage4]);
constexpr u32 kF10 = kind_type_id(kF10Rows[kF10Stage2]);
constexpr u32 kF11 = kind_type_id(kF11Rows[kF11Stage2]);

// Below rank 64 none of the three fires: the rocker's one shot as it
// passes its trigger height, F9's aimed pair in the attack, F10's weave
// shots.
TEST_F(Flyers, NoShotsBelowRank64) {
    struct Case {
        const char* name;
        StageId stage;
        i32 file;
        u32 type;
        LongVector at;
        u32 parameter;
        u32 frames;
        u16 shot;
        size_t shots_at_64;
    } cases[] = {
        {"rocker", kStage3, 137, kRocker, {256, 20000, 0}, 0, 60, kShotDepthBullet, 1},
        {"F9", kStage4, 150, kF9, {-80000, 10000, 0}, 0, 120, kShotSpinningBullet, 2},
        {"F10", kStage2, 113, kF10, {256, 0, 0}, 0, 200, kShotSpinningBullet, 0},
    };
    for (const Case& c : cases) {
        for (u16 rank : {63, 64}) {
            stage(c.stage);
            model_file(c.file, 1);
            g_rank = rank;
            player_at(0, 60000);
            auto* e = spawn(c.type, c.at, c.parameter);
            frame(c.frames);
            EXPECT_TRUE(alive(e)) << c.name << " " << rank;
            const size_t n = shots(c.shot).size();
            if (rank < 64) EXPECT_EQ(n, 0u) << c.name;
            else if (c.shots_at_64) EXPECT_EQ(n, c.shots_at_64) << c.name;
            else EXPECT_GT(n, 0u) << c.name;
            if (c.type == kF9 && n == 2) {  // F9's pair: one to each side of the aim, 512 to 1,535 off
                const i16 apart = i16(shots(c.shot)[0]->angle - shots(c.shot)[1]->angle);
                EXPECT_GE(std::abs(apart), 2 * 512) << c.name;
                EXPECT_LE(std::abs(apart), 2 * 1535) << c.name;
            }
        }
    }
}

// F10: passes of 0 mean three. The first weave pass starts at its midpoint,
// so it slows first; after the passes it climbs away. It fires at a steady
// interval meanwhile.
TEST_F(Flyers, F10PassesFromTheFirstMidpoint) {
    struct Case {
        u32 passes_bits;
        i16 passes;
    } cases[] = {{0, 3}, {2, 2}};
    for (const Case& c : cases) {
        stage(kStage2);
        model_file(113, 1);
        auto* f = spawn<F10Record>(kF10, {256, 0, 0}, c.passes_bits << 8);
        frame();
        EXPECT_EQ(f->passes, c.passes);
        f->speed = 400;
        frame();  // reaches the plane: the weave starts this frame
        ASSERT_EQ(f->header.state, enemy_f10_state_weave);
        EXPECT_EQ(f->timer, (f->half_period >> 1) + 1);
        EXPECT_LT(f->speed, 400 + 8) << "the first frame brakes";
        i16 flips = 0;
        i16 side = f->side;
        i16 half_period = f->half_period;
        int pass_frames = 0;
        std::vector<int> shot_frames;
        int i = 0;
        ASSERT_TRUE(frames_until("the leave", 1000, [&] { return f->header.state != enemy_f10_state_weave; }, [&] {
            const i16 shot_timer = f->shot_timer;
            frame();
            ++pass_frames;
            if (f->shot_timer < shot_timer) shot_frames.push_back(i);  // fired (a shot off screen never leaves)
            if (f->side != side) {
                // A whole pass after the first: its half period + 1 frames.
                if (flips > 0) {
                    EXPECT_EQ(pass_frames, half_period + 1) << flips;
                }
                ++flips;
                pass_frames = 0;
                half_period = f->half_period;
            }
            side = f->side;
            ++i;
        }));
        EXPECT_EQ(f->header.state, enemy_f10_state_leave);
        EXPECT_EQ(flips, c.passes);
        // Rank 64: a shot each interval + 1 frames (interval 57-72).
        EXPECT_FALSE(shots(kShotSpinningBullet).empty());
        EXPECT_GE(shot_frames.size(), 2u);
        for (size_t k = 1; k < shot_frames.size(); ++k) EXPECT_EQ(shot_frames[k] - shot_frames[k - 1], f->shot_interval + 1);
        EXPECT_GE(f->shot_interval, 57);
        EXPECT_LE(f->shot_interval, 72);
    }
}

// The shot budget: interval 32 - rank / 16 and rank / 64 + 4 shots in the
// original mode, the other modes half the shots at twice the interval, and
// below rank 64 the same again.
TEST_F(Flyers, F11ShotBudget) {
    struct Case {
        u16 rank;
        u8 mode;
        i16 interval, shots;
    } cases[] = {{0, kGameModeOriginal, 64, 2},   {63, kGameModeOriginal, 58, 2}, {64, kGameModeOriginal, 28, 5},
                 {128, kGameModeOriginal, 24, 6}, {0, 1, 128, 1},              {128, 1, 48, 3}};
    for (const Case& c : cases) {
        stage(kStage2);
        model_file(114, 4);
        g_rank = c.rank;
        g_game_mode = c.mode;
        auto* f = spawn<F11Record>(kF11, {0, 0, 0}, 1);
        frame();
        EXPECT_EQ(f->shot_interval, c.interval) << c.rank << " " << int(c.mode);
        EXPECT_EQ(f->shots_left, c.shots) << c.rank << " " << int(c.mode);
    }
}

// After its 65 entry frames an F11 fires its budget, one missile each
// interval + 1 frames, then turns away from the side of the screen it is on
// and leaves; a lethal lock ends it in any of the three.
TEST_F(Flyers, F11AttackAndLeave) {
    g_rank = 64;  // 5 shots, interval 28
    stage(kStage2);
    model_file(114, 4);
    auto* f = spawn<F11Record>(kF11, {0, 0, 0}, 1);
    frame();  // init
    frame(65);
    EXPECT_EQ(f->header.state, enemy_f11_state_enter);
    frame();
    EXPECT_EQ(f->header.state, enemy_f11_state_attack);
    int attack = 0;
    ASSERT_TRUE(frames_until("the leave", 400, [&] { return f->header.state != enemy_f11_state_attack; }, [&] {
        frame();
        ++attack;
    }));
    EXPECT_EQ(shots(kShotMissile).size(), 5u);
    EXPECT_EQ(attack, 5 * 29 + 1) << "a missile every 29 frames, the leave on the next";
    EXPECT_EQ(f->header.state, enemy_f11_state_leave);

    for (const i16 screen_x : {-50, 50}) {
        stage(kStage2);
        auto* l = spawn<F11Record>(kF11, {0, 0, 0}, 1);
        frame();
        l->header.state = enemy_f11_state_attack;
        l->shots_left = 0;
        screen_at(&l->target, screen_x, 0);
        frame();
        EXPECT_EQ(l->side, screen_x <= 0 ? 1 : -1) << screen_x;
        EXPECT_EQ(i16(l->heading.target - l->heading.current) > 0, screen_x <= 0) << screen_x;
    }
    ObjectState* const states[] = {enemy_f11_state_enter, enemy_f11_state_attack, enemy_f11_state_leave};
    for (ObjectState* state : states) {
        stage(kStage2);
        auto* k = spawn<F11Record>(kF11, {0, 0, 0}, 1);
        frame();
        k->header.state = state;
        screen_at(&k->target, 0, 0);
        lock_hit(&k->target, kF11HitPoints + 1);
        frame();
        EXPECT_EQ(k->header.state, kind_end_next_frame<kF11Tail>);
    }
}

// Patterns 2 and 3 enter from 16,384 above the plane and land on it (z
// clamped to 0), counting as 0 and 1 from then on.
TEST_F(Flyers, F11HighPatternsLand) {
    for (u32 pattern : {2u, 3u}) {
        stage(kStage2);
        model_file(114, 4);
        auto* f = spawn<F11Record>(kF11, {0, 0, 0}, 1 | pattern << 4);
        frame();
        EXPECT_EQ(f->header.position[2], 16384);
        EXPECT_TRUE(frames_until("the plane", 64, [&] { return f->header.position[2] == 0; })) << pattern;
        EXPECT_EQ(f->pattern, i16(pattern - 2)) << pattern;
        EXPECT_EQ(f->header.velocity[2], 0) << pattern;
        frame(3);
        EXPECT_EQ(f->header.position[2], 0) << pattern;
    }
}

// While the wings are open the closed body is not drawn; the open body and
// the wings are (a drawn instance loses its re-light mark).
TEST_F(Flyers, F11WingsOpenHideTheClosedBody) {
    stage(kStage2);
    model_file(114, 4);
    auto* f = spawn<F11Record>(kF11, {0, 0, 0}, 1);
    frame(36);
    ASSERT_GT(f->wing, 0);
    for (ModelInstance& m : f->models) m.refresh_flags = kRefreshNow;
    frame();
    EXPECT_EQ(f->models[kF11ClosedBody].refresh_flags, kRefreshNow);
    for (int p : {kF11OpenBody, kF11WingA, kF11WingB}) EXPECT_EQ(f->models[p].refresh_flags, 0) << p;
    // Closed again in the leave: only the closed body.
    f->shots_left = 0;
    ASSERT_TRUE(frames_until("the wings closed in the leave", 100,
                             [&] { return f->header.state == enemy_f11_state_leave && f->wing == 0; }));
    ASSERT_EQ(f->header.state, enemy_f11_state_leave);
    ASSERT_EQ(f->wing, 0);
    for (ModelInstance& m : f->models) m.refresh_flags = kRefreshNow;
    frame();
    EXPECT_EQ(f->models[kF11ClosedBody].refresh_flags, 0);
    for (int p : {kF11OpenBody, kF11WingA, kF11WingB}) EXPECT_EQ(f->models[p].refresh_flags, kRefreshNow) << p;
}

// Generators past their tables end unseen: F10 side patterns above 3, F11
// start sets above 2 or a first point past the set.
TEST_F(Flyers, GeneratorTablesAreChecked) {
    struct Case {
        StageId stage;
        i32 file;
        u32 objects;
        u32 type;
        u32 parameter;
        size_t children;
    } cases[] = {
        {kStage2, 113, 1, kF10, 2u << 8 | 3u << 16, 2},
        {kStage2, 113, 1, kF10, 2u << 8 | 4u << 16, 0},
        {kStage2, 114, 4, kF11, 2u << 8 | 2u << 20, 2},
        {kStage2, 114, 4, kF11, 2u << 8 | 3u << 20, 0},
        {kStage2, 114, 4, kF11, 0u << 8 | 4u << 24, 0},
        {kStage2, 114, 4, kF11, 4u << 8 | 1u << 24, 0},
    };
    for (const Case& c : cases) {
        stage(c.stage);
        model_file(c.file, c.objects);
        spawn(c.type + 1, {0, 0, 0}, c.parameter, 1);
        frame(4);
        EXPECT_EQ(enemies(c.type).size(), c.children) << std::hex << c.parameter;
    }
}

// F9's generator: patterns 0-3 start on a side of the upper edge heading
// inward (side 2; 3 on the side away from player 1), 4 from any start row,
// 5 from rows 6-9, each with its row's heading; others spawn a child that
// picks its own side. Only the last child carries the item bits.
TEST_F(Flyers, F9GeneratorStartPatterns) {
    struct Row {
        i32 x, y;
        u16 heading;
    };
    constexpr Row kRows[10] = {{-192, -64, 0x0000},  {192, -64, 0x8000},  {-192, -96, 0xF800}, {192, -96, 0x8800},
                               {-144, -136, 0xF000}, {144, -136, 0x9000}, {-96, -136, 0xE800}, {96, -136, 0x9800},
                               {-48, -136, 0xE000},  {48, -136, 0xA000}};
    struct Case {
        u32 pattern;
        i32 player_x;
        i32 side_x;     // patterns 0-3: the side's x (0: either)
        u32 first_row;  // patterns 4 and 5: the lowest row they start from
    } cases[] = {{0, 0, -176, 0}, {1, 0, 176, 0}, {2, 0, 0, 0}, {3, -5000, 176, 0},
                 {3, 5000, -176, 0}, {4, 0, 0, 0}, {5, 0, 0, 6}, {6, 0, 0, 0}};
    for (const Case& c : cases) {
        stage(kStage4);
        model_file(150, 1);
        player_at(c.player_x, 0);
        spawn(kF9 + 1, {0, 0, 0}, 0x30000000u | c.pattern << 16 | 8u << 8 | 1u, 1);
        std::vector<EnemyRecord*> seen;
        std::vector<u32> rows_seen;
        for (int i = 0; i < 20; ++i) {
            frame();
            for (EnemyRecord* e : enemies(kF9)) {
                if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
                seen.push_back(e);
                const u32 side = e->parameter & 0xFF;
                const u16 heading = u16(e->parameter >> 8);
                const std::string at = "pattern " + std::to_string(c.pattern) + " child " + std::to_string(seen.size());
                EXPECT_EQ(e->parameter & 0xF0000000, seen.size() == 8 ? 0x30000000u : 0u) << at;
                if (c.pattern <= 3) {
                    EXPECT_EQ(side, 2u) << at;
                    const i32 x = c.side_x ? c.side_x : (e->position[0] > 0 ? 176 : -176);
                    EXPECT_EQ(heading, x > 0 ? 0x8000 : 0) << at;
                    EXPECT_NEAR(e->position[0], x * 256, 1200) << at;
                    EXPECT_GE(e->position[1], 72 * 256 - 1200) << at;
                    EXPECT_LE(e->position[1], 103 * 256 + 1200) << at;
                } else if (c.pattern <= 5) {
                    EXPECT_EQ(side, 0u) << at;
                    const Row* row = std::find_if(std::begin(kRows) + c.first_row, std::end(kRows),
                                                  [&](const Row& r) { return r.heading == heading; });
                    ASSERT_NE(row, std::end(kRows)) << at << std::hex << " heading " << heading;
                    rows_seen.push_back(u32(row - kRows));
                    EXPECT_NEAR(e->position[0], row->x * 256, 1200) << at;
                    EXPECT_NEAR(e->position[1], -row->y * 256, 1200) << at;
                } else {
                    EXPECT_EQ(side, 0u) << at;
                    EXPECT_EQ(heading, 0) << at;
                    EXPECT_NEAR(std::abs(e->position[0]), 176 * 256, 1200) << at;  // placed by its own init
                }
            }
        }
        ASSERT_EQ(seen.size(), 8u) << c.pattern;
        if (c.pattern == 5) {
            EXPECT_NE(std::find(rows_seen.begin(), rows_seen.end(), 6u), rows_seen.end());
        }
        if (c.pattern == 4) {
            EXPECT_LT(*std::min_element(rows_seen.begin(), rows_seen.end()), 6u);
        }
    }
}

// F9 glides 76 frames turning 4 a frame inward while its speed rises to
// 1024, then turns down the screen toward its heading, rolling against the
// turn, and can still be shot down there.
TEST_F(Flyers, F9GlidesThenBanksIntoItsTurn) {
    struct Case {
        const char* name;
        LongVector at;
        u32 parameter;
        i32 turn;  // per glide frame
    } cases[] = {{"right", {45056, 0, 0}, 0x800002, 4},
                 {"right, its side by its x", {45056, 0, 0}, 0x800000, 4},
                 {"left", {-45056, 0, 0}, 0, -4},
                 {"left, side 2 from the generator", {-45056, 0, 0}, 2, 4}};
    for (const Case& c : cases) {
        stage(kStage4);
        model_file(150, 1);
        g_enemy_tallies = {};
        player_at(0, 60000);
        auto* f = spawn<F9Record>(kF9, c.at, c.parameter);
        frame();
        const u16 start = f->header.angles[2];
        EXPECT_EQ(start, u16(c.parameter >> 8)) << c.name;
        frame(10);
        EXPECT_EQ(f->speed, 512 + 8 * 10) << c.name;
        EXPECT_EQ(f->header.angles[2], u16(start + 10 * c.turn)) << c.name;
        frame(66);
        EXPECT_EQ(f->header.state.get(), enemy_f9_state_glide) << c.name;
        EXPECT_EQ(f->speed, 1024) << c.name;
        EXPECT_EQ(f->header.angles[2], u16(start + 76 * c.turn)) << c.name;
        // The attack fires its pair on its 32nd frame (here at the screen's
        // edge, where the shots are refused).
        i32 fired_at = 0;
        for (i32 i = 1; i <= 20; ++i) {
            frame();
            if (!fired_at && f->shot_done) fired_at = i;
        }
        EXPECT_EQ(f->header.state.get(), enemy_f9_state_attack) << c.name;
        // It flies along its heading, drawn where it is.
        const i32 x = f->header.position[0], y = f->header.position[1];
        frame();
        const double a = f->header.angles[2] * std::numbers::pi / 32768;
        EXPECT_NEAR(f->header.position[0] - x, std::cos(a) * 1024, 40) << c.name;
        EXPECT_NEAR(f->header.position[1] - y, std::sin(a) * 1024, 40) << c.name;
        expect_drawn_at(f->model, f->header.position);
        for (i32 i = 22; i <= 33; ++i) {
            frame();
            if (!fired_at && f->shot_done) fired_at = i;
        }
        EXPECT_EQ(fired_at, 32) << c.name;
        const i16 turned = i16(f->header.angles[2] - u16(start + 76 * c.turn));
        EXPECT_GT(std::abs(turned), 0x1000) << c.name;
        const i16 roll = i16(f->header.angles[0]);
        EXPECT_GT(std::abs(roll), 0x100) << c.name;
        EXPECT_EQ(roll < 0, turned > 0) << c.name;  // rolls against the turn
        lock_hit(&f->target, kF9HitPoints + 1);
        frame();
        EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1) << c.name;
        frame(3);
        EXPECT_FALSE(alive(f)) << c.name;
    }
    // Spawned at x 0 it picks a point on a side itself: side 1 the left,
    // 2 the right, high up the playfield.
    for (u32 side : {1u, 2u}) {
        auto* f = spawn<F9Record>(kF9, {0, 0, 0}, side);
        frame();
        EXPECT_NEAR(f->header.position[0], side == 2 ? 45056 : -45056, 600) << side;
        EXPECT_GE(f->header.position[1], 40960) << side;
        EXPECT_LT(f->header.position[1], 40960 + 0x4000 + 600) << side;
    }
}

}  // namespace
