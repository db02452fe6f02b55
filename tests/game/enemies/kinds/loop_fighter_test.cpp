// The loop fighter of stage 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/enemies/kinds/loop_fighter.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "tests/support/copies.h"
#include "game/render/projection.h"
#include "tests/support/kind_harness.h"

namespace {

class LoopFighter : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        const LoopRow& row = kLoopRows[kLoopStage2];
        model_file(row.model_file, 1, row.clut);
        stage(kStage2);
    }
    static u32 fighter_type() { return kind_type_id(kLoopRows[kLoopStage2]); }
    LoopFighterRecord* fighter(u32 parameter) {
        auto* f = spawn<LoopFighterRecord>(fighter_type(), {}, parameter);
        frame();
        return f;
    }
};

TEST_F(LoopFighter, FortyFourDamageKillsAndTheDamagePaletteFollowsTheHitPoints) {
    auto* f = fighter(0);
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
    // Its hit box: 200 x 200 x 400 geometry units about where the camera
    // sees it.
    frame();
    i32 seen[3];
    world_to_camera(seen, f->header.position);
    EXPECT_EQ(f->shape.box.x, seen[0] - 3200);
    EXPECT_EQ(f->shape.box.y, seen[1] - 3200);
    EXPECT_EQ(f->shape.box.z, seen[2] - 6400);
    // Its lock-on target, too, is where the camera sees it (the game's
    // camera here, which turns the world).
    game_camera({4096, -8192, 2048}, {0x100, 0, 0x80});
    frame();
    world_to_camera(seen, f->header.position);
    ASSERT_NE(seen[1], f->header.position[1]);
    EXPECT_NEAR(f->target.x, seen[0], 32);
    EXPECT_NEAR(f->target.y, seen[1], 32);
    EXPECT_NEAR(f->target.z, seen[2], 32);
    shot_hit(&f->shape, 20);
    frame();
    EXPECT_EQ(f->target.hit_points, 23);
    EXPECT_TRUE(alive(f));
    const ClutLevel hurt = f->clut_level;
    shot_hit(&f->shape, 10);
    frame();
    EXPECT_NE(std::memcmp(&hurt, &f->clut_level, sizeof hurt), 0);
    auto* g = fighter(1);
    lock_hit(&g->target, 44);
    frame();
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    frame(2);
    EXPECT_FALSE(alive(g));
}

// The escape test waits for the script's flags step, however far off the
// screen the fighter flies before it. Script 0's eleven timed steps last
// 721 frames, less 10 that each shares with the next step's first.
TEST_F(LoopFighter, NoEscapeBeforeTheScriptsFlagsStep) {
    auto* f = fighter(0);
    u32 n = 1;
    i32 fastest = 0;
    ASSERT_TRUE(frames_until("the escape test", 2000, [&] { return (f->flags & kLoopEscapeTest) != 0; }, [&] {
        EXPECT_EQ(g_enemy_tallies.escaped, 0) << n;
        frame();
        ++n;
        for (i32 v : f->header.velocity) fastest = std::max(fastest, std::abs(v));
    }));
    EXPECT_GT(fastest, 512);
    EXPECT_LT(fastest, 2048) << "eased toward its steps' speeds, never past them";
    EXPECT_EQ(n, 711u);
    EXPECT_LT(std::abs(f->header.position[2] - kLoopLevelHeight), 257) << "held at the level flight's height";
    ASSERT_TRUE(frames_until("the escape", 4, [] { return g_enemy_tallies.escaped != 0; }));
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
}

TEST_F(LoopFighter, TheCarrierScores400AndDropsThroughTheWorld) {
    struct Case {
        bool lock;
        u32 parameter;
        u32 score;
    } cases[] = {{true, 0x10000002, 0}, {false, 0x10000002, 400}, {false, 2, 200}};
    for (const Case& c : cases) {
        stage(kStage2);
        auto* f = fighter(c.parameter);
        f->header.position[0] = 1000;
        f->header.position[1] = 2000;
        const u32 score = g_players[0].score;
        const size_t dropped = items().size();
        if (c.lock) lock_hit(&f->target, 44);
        else shot_hit(&f->shape, 44);
        frame();
        if (!c.lock) {
            EXPECT_EQ(g_players[0].score - score, c.score);  // a lock kill's goes by the chain
        }
        EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, c.lock ? 1 : 0) << c.lock;
        EXPECT_EQ(g_enemy_tallies.destroyed_by_shots, c.lock ? 0 : 1) << c.lock;
        EXPECT_EQ(items().size() - dropped, is_item_carrier(c.parameter) ? 1u : 0u) << c.lock;
        const LoopRow& row = kLoopRows[kLoopStage2];
        ASSERT_FALSE(packet_cluts(f->model, 0).empty());
        for (u32 b = 0; b < 2; ++b)
            for (u16 clut : packet_cluts(f->model, b))
                EXPECT_EQ(clut, is_item_carrier(c.parameter) ? row.carrier_clut : row.clut) << "buffer " << b;
    }
}

TEST_F(LoopFighter, OnlyStageTwoAndItsFiveScripts) {
    auto* f = fighter(5);
    EXPECT_FALSE(alive(f));
    g_stage_id = kStage3;  // the list as it is, the stage another
    auto* g = fighter(0);
    EXPECT_FALSE(alive(g));
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
}

}  // namespace
