// Stage 14's launchers, their drive lines and their mines.
#include <gtest/gtest.h>

#include <vector>
#include "game/enemies/shots/stage14_launcher.h"
#include "game/enemies/shots/stage14_mine.h"
#include "game/play/effects/effects.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "host/debug.h"
#include "tests/game/enemies/shots/stage_shot_fixture.h"

namespace {

constexpr u16 kHome = 0x4000;  // up the screen

class Launcher : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        stage(kStage14);
        models_at(kStage14BossFile, {kLauncherModelEntry});
    }
    LauncherRecord* launch(u32 parameter = 0, u16 heading = kHome) {
        return fire<LauncherRecord>(stage_type_id(kS14Launcher), {0, 0, 0}, parameter, heading, 7, u16(-320));
    }
    static DriveLineRecord* line_of(LauncherRecord* l) {
        return reinterpret_cast<DriveLineRecord*>(effect_from_handle(&l->line));
    }
    // Frames until the predicate holds, at most `limit`: the count.
    template <class P>
    int until(P p, int limit = 600) {
        int n = 0;
        EXPECT_TRUE(frames_until("the awaited launcher state", u32(limit), p, [&] {
            shots_and_effects_frame();
            ++n;
        }));
        return n;
    }
};

// The cable lays a node every third frame and is fully out after 28.
TEST_F(Launcher, TheCableLaysANodeEveryThirdFrame) {
    LauncherRecord* l = launch();
    shots_and_effects_frame();
    ASSERT_EQ(l->header.state, launcher_run);
    DriveLineRecord* d = line_of(l);
    ASSERT_NE(d, nullptr);
    std::vector<int> laid;
    int f = 0;
    ASSERT_TRUE(frames_until("the cable fully out", 100, [&] { return d->phase == kDriveOut; }, [&] {
        const i16 before = d->n;
        shots_and_effects_frame();
        if (d->n != before) laid.push_back(f);
        ++f;
    }));
    ASSERT_EQ(d->phase, kDriveOut);
    ASSERT_EQ(laid.size(), 27u);
    for (size_t k = 1; k < laid.size(); ++k) EXPECT_EQ(laid[k] - laid[k - 1], 3);
    EXPECT_EQ(d->n, 27);
}

// Mines come every 14, 13 and 12 frames at rank 0, 64 and 128, with speed
// classes 3, 4 and 5.
TEST_F(Launcher, MineIntervalAndSpeedFollowTheRank) {
    struct Case {
        u16 rank;
        int interval, speed_class;
    };
    for (const Case c : {Case{0, 14, 3}, Case{64, 13, 4}, Case{128, 12, 5}}) {
        SCOPED_TRACE(c.rank);
        stage(kStage14);
        g_rank = c.rank;
        LauncherRecord* l = launch();
        shots_and_effects_frame();
        std::vector<int> laid;
        int f = 0;
        ASSERT_TRUE(frames_until("the launcher's stop", 120, [&] { return l->header.speed == 0; }, [&] {
            const i16 before = l->mine_count;
            shots_and_effects_frame();
            if (l->mine_count != before) laid.push_back(f);
            ++f;
        }));
        ASSERT_GE(laid.size(), 3u);
        for (size_t k = 1; k < laid.size(); ++k) EXPECT_EQ(laid[k] - laid[k - 1], c.interval);
        auto* mine = reinterpret_cast<MineRecord*>(shot_from_handle(&l->mines[0]));
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->header.speed, g_shot_speeds.rows[c.rank >> 4][c.speed_class]);
    }
}

// With the cable fully out it waits 12 frames in area level 3 and above,
// 60 below; the return takes 20 frames (the one that starts it and 19 more)
// and ends on the start's point, its mines launched; one pass later the
// launcher is gone.
TEST_F(Launcher, WaitsByTheAreaLevelThenReelsHome) {
    for (const auto& [level, wait] : {std::pair{3, 12}, std::pair{2, 60}}) {
        SCOPED_TRACE(level);
        stage(kStage14);
        g_area_level = u16(level);
        LauncherRecord* l = launch();
        shots_and_effects_frame();
        until([&] { return l->header.speed == 0; });
        ASSERT_EQ(l->header.speed, 0);
        EXPECT_EQ(until([&] { return l->phase == 1; }), wait);
        ASSERT_GT(l->mine_count, 0);
        auto* mine = reinterpret_cast<MineRecord*>(shot_from_handle(&l->mines[0]));
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(line_of(l)->phase, kDrivePulling);
        const u16 out_heading = l->header.angle;
        EXPECT_EQ(until([&] { return l->header.state != launcher_run; }), 19);
        // Reeling in, it turns back toward its home heading (path 0 left it
        // 0x6000 away), gradually: still well away when it is home.
        const i32 away_before = std::abs(i16(out_heading - kHome)), away_after = std::abs(i16(l->header.angle - kHome));
        EXPECT_LT(away_after, away_before);
        EXPECT_GT(away_after, 0x2000);
        EXPECT_EQ(mine->phase, kMineFlying);  // launched
        EXPECT_EQ(l->header.state, object_end_next_frame);
        EXPECT_EQ(l->header.position[0], l->start[0]);
        EXPECT_EQ(l->header.position[1], l->start[1]);
        shots_and_effects_frame(2);
        EXPECT_FALSE(alive(l));
    }
}

// The parameter's nibble picks the path: 0 to 3 turn toward home - 0x6000,
// - 0x2000, + 0x2000, + 0x6000; another toward heading 0.
TEST_F(Launcher, TheParameterPicksThePath) {
    constexpr u16 kStart = 0x1000;
    struct Case {
        u32 parameter;
        u16 heading;
    };
    for (const Case c : {Case{0, u16(kStart - 0x6000)}, Case{1, u16(kStart - 0x2000)}, Case{2, u16(kStart + 0x2000)},
                         Case{3, u16(kStart + 0x6000)}, Case{7, 0}}) {
        stage(kStage14);
        LauncherRecord* l = launch(c.parameter, kStart);
        shots_and_effects_frame(80);
        EXPECT_EQ(l->home_heading, kStart);
        EXPECT_EQ(l->header.angle, c.heading) << c.parameter;
    }
}

// Without a drive line it takes the cable as fully out on the frame a real
// line would report it and lays at most 28 mines; without its model it
// waits in its start.
TEST_F(Launcher, WithoutALineItStillReturnsAndCapsItsMines) {
    LauncherRecord* lined = launch();
    shots_and_effects_frame();
    const int out = until([&] { return lined->header.speed == 0; });

    stage(kStage14);
    g_rank = 256;  // a mine every 9 frames
    ASSERT_TRUE(frames_until("a full effect pool", 100000, [] { return !spawn_effect(kEffectSpark); }, [] {}));
    LauncherRecord* l = launch();
    shots_and_effects_frame();
    EXPECT_EQ(l->line.slot, kNoSlot);
    EXPECT_EQ(until([&] { return l->header.speed == 0; }), out);
    EXPECT_LE(l->mine_count, kLauncherMines);
    until([&] { return l->phase == 1; });
    EXPECT_EQ(until([&] { return l->header.state != launcher_run; }), 19);

    // The file cut short says so on the error frame, once.
    stage(kStage14);
    display_reset_frame_state();
    host::DebugCapture log;
    file_bytes(kStage14BossFile, std::vector<u8>(16, 0));
    LauncherRecord* waiting = launch();
    shots_and_effects_frame(3);
    EXPECT_EQ(waiting->header.state, launcher_init);
    EXPECT_EQ(log.count("FILE CUT SHORT FILE: R14/BOSS4.BIN\n"), 1) << log.text();
}

class Mine : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        stage(kStage14);
    }
    MineRecord* lay() { return fire<MineRecord>(stage_type_id(kS14Mine), {0, 0, 0}, 0, 0, 4, u16(-320)); }
};

// It swells for ten frames and cannot be hit before its scale passes
// 2,048; it survives 511 damage and dies on the next hit.
TEST_F(Mine, SwellsThenTakesItsHitPoints) {
    MineRecord* m = lay();
    shot_frame();
    std::vector<bool> submitted;
    for (int f = 0; f < 10; ++f) {
        shot_frame();
        submitted.push_back(g_shape_buffer.used > 0);
        EXPECT_EQ(submitted.back(), m->scale > 2048) << f;
    }
    EXPECT_FALSE(submitted[3]);
    EXPECT_TRUE(submitted[4]);
    EXPECT_EQ(m->phase, kMineHanging);
    EXPECT_EQ(m->scale, 3072);
    shot_hit(&m->shape, 511);
    shot_frame();
    EXPECT_TRUE(alive(m));
    EXPECT_EQ(m->hit_points, 0);
    shot_hit(&m->shape, 1);
    shot_frame();
    EXPECT_EQ(effects(kEffectExplosionSprite1b).size(), 1u);
    shot_frame();
    EXPECT_FALSE(alive(m));
}

// Hanging until launched, then speeding toward the player; cancelled, it
// explodes.
TEST_F(Mine, WaitsForItsLaunchThenFlies) {
    player_at(60000, -60000);
    MineRecord* m = lay();
    shot_frame(30);
    EXPECT_EQ(m->phase, kMineHanging);
    EXPECT_EQ(m->header.position[1], 0);
    m->timer = 1;
    shot_frame(10);
    EXPECT_EQ(m->phase, kMineFlying);
    EXPECT_GT(m->header.position[0], 0);
    EXPECT_LT(m->header.position[1], 0);
    EXPECT_LE(m->current_speed, m->header.speed);
    shot_pool_cancel_all();
    shot_frame(2);
    EXPECT_EQ(effects(kEffectExplosionSprite1b).size(), 1u);
}

// A mine that flies on past the player leaves the view and ends there,
// without a blast.
TEST_F(Mine, LeavingTheViewItEnds) {
    player_at(60000, -60000);
    MineRecord* m = lay();
    shot_frame(30);
    m->timer = 1;
    EXPECT_TRUE(frames_until("the mine's end", 2000, [&] { return !alive(m); }, [&] { shot_frame(); }));
    EXPECT_TRUE(effects(kEffectExplosionSprite1b).empty());
}

}  // namespace
