// The launch task around the flight (a recording fake here): the palette
// rows it saves and restores, the hand-over word, copy B's set-up and the
// fade tiles; the texture pack of a ship choice; the ship's drawing modes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/play/player.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "game/scene/launch.h"
#include "game/scene/scene_player.h"
#include "tests/game/scene/launch_flight_fake.h"
#include "tests/game/scene/scene_fixture.h"
#include "tools/corridor_models.h"

namespace {

using namespace scene_test;

TEST(Launch, TexturePackOfTheShipChoice) {
    // A choice c is ship type c % 3 of set c >= 3.
    const i16 packs[5] = {22, 23, 24, 25, 26};
    for (i32 choice = 0; choice < 5; ++choice)
        EXPECT_EQ(launch_texture_pack(choice % 3, choice >= 3), packs[choice]) << choice;
    EXPECT_EQ(launch_texture_pack(2, 1), 0);
    EXPECT_EQ(launch_texture_pack(-4, 0), 0);
}

class LaunchTask : public SchedulerTest {
protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        saved_state_ = g_launch_state;
        saved_hooks_ = g_launch_hooks;
        std::memcpy(&saved_scene_, &g_scene_b, sizeof g_scene_b);
        for (u32 i = 0; i < kLaunchPalettes; ++i) {
            const VramRect& r = g_launch_palette_rects[i];
            for (i32 x = 0; x < 16; ++x) g_vram[r.y * kVramWidth + r.x + x] = u16(0x1000 + 16 * i + x);
        }
        rows_ = rows();
        g_launch_hooks.area_results_phase_clear = [] { ++phase_clears; };
        phase_clears = 0;
    }
    void TearDown() override {
        SchedulerTest::TearDown();
        g_flight_body = nullptr;
        g_launch_state = saved_state_;
        g_launch_hooks = saved_hooks_;
        std::memcpy(&g_scene_b, &saved_scene_, sizeof g_scene_b);
    }
    // The seven rows (two of them overlap) as they are now.
    static std::vector<u16> rows() {
        std::vector<u16> out;
        for (const VramRect& r : g_launch_palette_rects)
            for (i32 x = 0; x < 16; ++x) out.push_back(g_vram[r.y * kVramWidth + r.x + x]);
        return out;
    }
    bool palettes_as_saved() const { return rows() == rows_; }
    // Runs frames until the flight has returned; the frames it took.
    static u32 run_until_returned(const bool& returned) {
        u32 n = 0;
        while (!returned && n < 50) {
            frame();
            ++n;
        }
        return n;
    }
    static bool launch_task_alive() {
        for (u32 i = 0; i < kTaskSlotCount; ++i)
            if (TaskSlot* s = g_task_active[i]; s && s->task_id == kTaskLaunchCutscene) return true;
        return false;
    }

    static inline int phase_clears = 0;
    i8 saved_state_ = 0;
    LaunchHooks saved_hooks_{};
    ScenePlayerState saved_scene_;
    std::vector<u16> rows_;
};

// The flight fades the palettes and hands over at 1 and 3; two frames
// after it returns the rows are as they were, a frame later the word is 4
// and the task has ended.
TEST_F(LaunchTask, PalettesComeBackAfterTheFlight) {
    bool returned = false;
    g_flight_body = [&](LaunchContext* c) {
        // What the task did before: the saved rows, the tiles, copy B.
        EXPECT_EQ(c->saved_palettes[3][5], u16(0x1000 + 16 * 3 + 5));
        EXPECT_EQ(c->fade_tiles[1][1], 0xE1000440u);
        EXPECT_EQ(c->fade_tiles[0][5], 0x00F00140u);
        EXPECT_EQ(g_scene_b.near, kSceneSetupNear);
        EXPECT_EQ(g_scene_b.distance, 0);
        EXPECT_EQ(phase_clears, 1);
        g_ot_layer_mode = 2;
        for (const VramRect& r : g_launch_palette_rects) fill_vram_rect(&r, 255, 0, 0);
        g_launch_state = 1;
        task_wait(1);
        g_launch_state = 3;
        returned = true;
    };
    g_scene_b.near = 7;
    g_launch_state = 0;
    task_create(kTaskLaunchCutscene, u32(-1), 0);
    run_until_returned(returned);
    EXPECT_EQ(g_ot_layer_mode, 0);
    EXPECT_FALSE(palettes_as_saved());
    frame();
    EXPECT_FALSE(palettes_as_saved());
    frame();
    EXPECT_TRUE(palettes_as_saved());
    EXPECT_EQ(g_launch_state, 3);
    frame();
    EXPECT_EQ(g_launch_state, 4);
    frame();
    EXPECT_FALSE(launch_task_alive());
}

// Cut short: the rows come back as soon as the flight returns, and the
// word is never 4.
TEST_F(LaunchTask, ACutShortLaunchRestoresAtOnce) {
    bool returned = false;
    g_flight_body = [&](LaunchContext*) {
        g_ot_layer_mode = 1;
        for (const VramRect& r : g_launch_palette_rects) fill_vram_rect(&r, 0, 255, 0);
        task_wait(1);
        g_launch_state = -1;
        returned = true;
    };
    task_create(kTaskLaunchCutscene, u32(-1), 0);
    run_until_returned(returned);
    EXPECT_TRUE(palettes_as_saved());
    EXPECT_EQ(g_ot_layer_mode, 0);
    for (int n = 0; n < 4; ++n) {
        frame();
        EXPECT_EQ(g_launch_state, -1);
    }
    EXPECT_FALSE(launch_task_alive());
}

class ShipDraw : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_view_ = g_launch_view;
        std::memcpy(&saved_scene_, &g_scene_b, sizeof g_scene_b);
        ModelData* model = place<ModelData>(tools::write_model({tools::corridor_model_desc(11)}));
        instances_ = alloc<ModelInstance>(3);
        for (u32 i = 0; i < 3; ++i) ASSERT_EQ(model_instance_build(&instances_[i], model, 0), 1);
        player_ = alloc<PlayerRecord>();
        player_->ship_type = 0;
        player_->model = &instances_[0];
        g_eye_matrix.t[2] = 3000;
        scene_slots_setup_copy2();
        g_scene_b.near = kSceneNoNear;
    }
    void TearDown() override {
        model_instances_free(instances_, 3);
        g_launch_view = saved_view_;
        std::memcpy(&g_scene_b, &saved_scene_, sizeof g_scene_b);
        SceneTest::TearDown();
    }
    // Which of the three instances were drawn, into which table.
    struct Drawn {
        u32 second, current;
        bool relit[3];
    };
    Drawn draw(u8 view) {
        clear_tables();
        for (u32 i = 0; i < 3; ++i) instances_[i].refresh_flags = 1;
        g_launch_view = view;
        // The model lies in its x-z plane: turned to face the eye.
        const Matrix facing{{{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}, 0, {0, 0, 0}};
        ship_model_draw(player_, &facing);
        Drawn d{u32(linked(second_).size()), u32(linked(ot_).size()), {}};
        for (u32 i = 0; i < 3; ++i) d.relit[i] = instances_[i].refresh_flags & 0x80;
        return d;
    }
    u8 saved_view_ = 0;
    ScenePlayerState saved_scene_;
    ModelInstance* instances_ = nullptr;
    PlayerRecord* player_ = nullptr;
};

TEST_F(ShipDraw, ModesChooseTheShipOrItsParts) {
    const u32 one = draw(2).second;
    ASSERT_GT(one, 0u);
    // Modes 1 and 3 read the part instances, and draw nothing without them.
    for (u8 view : {1, 3}) {
        const Drawn d = draw(view);
        EXPECT_EQ(d.second, 0u) << int(view);
        EXPECT_FALSE(d.relit[1]);
    }
    player_->parts = &instances_[1];
    struct Case {
        u8 view;
        u32 second;
        bool relit[3];
    };
    const Case cases[] = {
        {0, 0, {false, false, false}}, {1, 2 * one, {false, true, true}}, {2, one, {true, false, false}},
        {3, 2 * one, {false, true, true}}, {4, 0, {false, false, false}},
    };
    for (const Case& c : cases) {
        const Drawn d = draw(c.view);
        EXPECT_EQ(d.second, c.second) << int(c.view);
        EXPECT_EQ(d.current, 0u) << int(c.view);
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(d.relit[i], c.relit[i]) << int(c.view) << " " << i;
    }
    // Ship type 3 has no parts.
    player_->ship_type = 3;
    EXPECT_EQ(draw(3).second, 0u);
}

}  // namespace
