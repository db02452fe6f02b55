// The warp strafer of stage 3: the flicker of its warp-in, the leader's
// hit points and colours, the formation of three, and the crash that falls
// out of the screen untallied.
#include <gtest/gtest.h>

#include <vector>
#include "game/enemies/kinds/enemy_warp_strafer.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "tests/support/kind_harness.h"

namespace {

class WarpStrafer : public test_support::KindHarness {
protected:
    WarpStraferRecord* strafer(u32 parameter) {
        stage(kStage3);
        model_entries(kWarpStraferModelFile, {{.entry = 2, .objects = 1, .clut = 0x413C}});
        auto* w = spawn<WarpStraferRecord>(kind_type_id(kWarpStraferRows[kWarpStraferStage3]), {}, parameter);
        frame();  // init
        return w;
    }
};

// During the warp-in the ship registers its shape (and moves) only on the
// flicker frames.
TEST_F(WarpStrafer, WarpInFlickers) {
    WarpStraferRecord* w = strafer(1);
    std::vector<i16> shown;
    for (int i = 0; i < kWarpInFrames; ++i) {
        const i32 y = w->header.position[1];
        frame();
        EXPECT_EQ(w->header.state.get(), enemy_warp_strafer_state_warp_in);
        if (g_shape_buffer.used > 0) {
            shown.push_back(w->timer);
            EXPECT_EQ(w->header.position[1], y - 192);
        } else {
            EXPECT_EQ(w->header.position[1], y);
        }
    }
    EXPECT_EQ(shown, (std::vector<i16>{12, 22, 30, 36, 40, 42, 48, 50}));
    frame();
    EXPECT_EQ(w->header.state.get(), enemy_warp_strafer_state_settle);
}

// The leader has 1535 hit points (three locks) and wears the leader's
// colours with or without an item; an escort has 511.
TEST_F(WarpStrafer, LeaderHitPointsAndColours) {
    struct Case {
        u32 parameter;
        i32 hit_points;
        u16 clut;
    } cases[] = {{0, 1535, 0x41BC}, {0x30000000, 1535, 0x41BC}, {1, 511, 0x413C}, {2, 511, 0x413C}};
    for (const Case& c : cases) {
        WarpStraferRecord* w = strafer(c.parameter);
        EXPECT_EQ(w->target.hit_points, c.hit_points) << c.parameter;
        EXPECT_EQ(packet_cluts(w->model, 0), std::vector<u16>(packet_cluts(w->model, 0).size(), c.clut));
        frame(kWarpInFrames + 1);
        ASSERT_EQ(w->header.state.get(), enemy_warp_strafer_state_settle);
        lock_hit(&w->target, c.hit_points);
        frame();
        EXPECT_EQ(w->target.hit_points, 0);
        EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 0);
        lock_hit(&w->target, 1);
        frame();
        EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1) << c.parameter;
    }
}

// The strafe's fans: the leader's at once and every 72 frames at rank 128,
// six guns of straight shots; an escort's after 104, two aimed shots. Then
// the leader leaves with four single aimed shots, 19 frames apart.
TEST_F(WarpStrafer, StrafeFansAndTheLeadersLeaveShots) {
    g_rank = 128;
    player_at(0, -30000);
    struct Case {
        u32 parameter;
        u16 type;
        size_t per_fan;
        i16 interval;
        std::vector<int> fans;
    } cases[] = {{0, 6, 6, 72, {-1, 71, 143}}, {1, 5, 2, 104, {103}}};
    for (const Case& c : cases) {
        WarpStraferRecord* w = strafer(c.parameter);
        EXPECT_EQ(w->shot_interval, c.interval);
        frame(kWarpInFrames + 1);
        ASSERT_TRUE(frames_until("the strafe", 60, [&] { return w->header.state == enemy_warp_strafer_state_strafe; }))
            << c.parameter;
        ASSERT_EQ(w->header.state, enemy_warp_strafer_state_strafe) << c.parameter;
        // Frame -1: the frame the strafe began in.
        std::vector<int> fans;
        size_t seen = shots(c.type).size();
        if (seen) fans.push_back(-1);
        EXPECT_EQ(seen % c.per_fan, 0u);
        int i = 0;
        ASSERT_TRUE(frames_until("the strafe's end", 200, [&] { return w->header.state != enemy_warp_strafer_state_strafe; },
                                 [&] {
                                     w->header.position[0] = 0;
                                     w->header.position[1] = 16384;
                                     frame();
                                     const size_t n = shots(c.type).size();
                                     if (n != seen) {
                                         EXPECT_EQ(n - seen, c.per_fan) << c.parameter;
                                         fans.push_back(i);
                                     }
                                     seen = n;
                                     ++i;
                                 }))
            << c.parameter;
        EXPECT_EQ(fans, c.fans) << c.parameter;
        if (c.parameter != 0) continue;
        ASSERT_EQ(w->header.state, enemy_warp_strafer_state_leave);
        EXPECT_EQ(w->shot_count, 4);
        std::vector<int> singles;
        for (int i = 0; i < 120 && alive(w); ++i) {
            w->header.position[0] = 0;
            w->header.position[1] = 16384;
            screen_at(&w->target, 0, 0);
            const size_t before = shots(8).size();
            frame();
            if (shots(8).size() > before) singles.push_back(i);
        }
        ASSERT_EQ(singles.size(), 4u);
        for (size_t k = 1; k < singles.size(); ++k) EXPECT_EQ(singles[k] - singles[k - 1], 19);
    }
}

// The generator's three: the leader (with the item bits) and variants 1, 2.
TEST_F(WarpStrafer, FormationOfThree) {
    stage(kStage3);
    model_entries(kWarpStraferModelFile, {{.entry = 2, .objects = 1, .clut = 0x413C}});
    spawn(kind_generator_id(kWarpStraferRows[kWarpStraferStage3]), {}, 4 | 0x20000000, 1);
    frame(12);
    std::vector<u32> parameters;
    for (EnemyRecord* e : enemies(kind_type_id(kWarpStraferRows[kWarpStraferStage3])))
        parameters.push_back(e->parameter);
    EXPECT_EQ(parameters, (std::vector<u32>{0x20000000, 1, 2}));
}

// A tumbling strafer that falls out of the screen is neither tallied as
// escaped nor scored again.
TEST_F(WarpStrafer, CrashFallsOutUntallied) {
    // The crash comes with even chance: try spawns until one crashes.
    for (int attempt = 0; attempt < 16; ++attempt) {
        WarpStraferRecord* w = strafer(1);
        frame(kWarpInFrames + 1);
        lock_hit(&w->target, kWarpStraferHitPoints + 1);
        frame();
        if (w->header.state != enemy_warp_strafer_state_crash) continue;
        const u32 score = g_players[0].score;
        screen_at(&w->target, 0, 200);
        frame(3);
        EXPECT_FALSE(alive(w));
        EXPECT_EQ(g_enemy_tallies.escaped, 0);
        EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
        EXPECT_EQ(g_players[0].score, score);
        return;
    }
    FAIL() << "no crash in 16 kills";
}

}  // namespace
