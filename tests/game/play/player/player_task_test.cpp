// The player task's sight and blinking, and the demo input task.
#include <gtest/gtest.h>

#include <vector>
#include "game/play/player/player_task.h"
#include "game/runtime/task.h"
#include "host/arena.h"
#include "tests/support/play_fixture.h"
#include "tools/demo_stream.h"
#include "tools/model_writer.h"

namespace {

class SightTest : public play_test::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        p_ = &player_in_play(0);
        p_->screen_x = p_->screen_y = p_->screen_z = 0;
    }
    PlayerRecord* p_ = nullptr;
};

TEST_F(SightTest, TheSightRectangleLeadsTheShipUpToTheRowLimit) {
    // The fixture's eye: a point (x, y) of the plane is at x / 256, y / 256
    // on screen, the sight 1,408 away: 32 x 24 pixels, its lock area 1.5
    // times as large.
    auto lead = [](i32 world_y) { return (world_y >> 5) + (world_y >> 5) * 2 / 5; };
    g_player_bounds.sight_row = 10000;
    p_->y = -11776;
    sight_frame_draw(p_);
    const i32 y_word = lead(-11776 + 20480 + 4096);
    ASSERT_EQ(y_word, 560);
    EXPECT_EQ(p_->sight_world_y, y_word << 5);
    EXPECT_EQ(p_->sight_width, 48);
    EXPECT_EQ(p_->sight_height, 36);
    EXPECT_EQ(p_->sight_right, 24);
    EXPECT_EQ(p_->sight_lower, 70 + 18);
    // At the row limit the sight stops while the ship climbs on.
    g_player_bounds.sight_row = 832;
    for (const i32 y : {0, 4000}) {
        p_->y = y;
        sight_frame_draw(p_);
        EXPECT_EQ(p_->sight_world_y, 832 << 5) << y;
        EXPECT_EQ(p_->sight_lower, 104 + 18) << y;
    }
    // Set 0 lags the bank and the pitch.
    p_->y = -11776;
    g_player_bounds.sight_row = 10000;
    p_->bank = 10;
    p_->pitch = -8;
    sight_frame_draw(p_);
    EXPECT_EQ(p_->sight_right, 40 / 8 + 24);
    EXPECT_EQ(p_->sight_world_y, lead(-11776 + 20480 - 8 * 336 + 4096) << 5);
}

TEST_F(SightTest, TheSightClosesAtTheLockLimitAndReopens) {
    p_->sight_frame = 9;
    std::vector<i32> frames;
    p_->lock_count = p_->lock_limit;
    for (i32 f = 0; f < 10; ++f) {
        sight_frame_draw(p_);
        frames.push_back(p_->sight_frame);
    }
    EXPECT_EQ(frames, (std::vector<i32>{8, 8, 8, 8, 8, 8, 8, 8, 8, 8}));
    p_->lock_count = 0;
    frames.clear();
    for (i32 f = 0; f < 10; ++f) {
        sight_frame_draw(p_);
        frames.push_back(p_->sight_frame);
    }
    EXPECT_EQ(frames, (std::vector<i32>{7, 6, 5, 4, 3, 2, 1, 0, 0, 0}));
    p_->lock_count = p_->lock_limit;
    sight_frame_draw(p_);
    EXPECT_EQ(p_->sight_frame, 1);
}

// The player task draws the ship: blinking shows it on the frames whose
// counter has bit 1 set and marks the model for re-lighting on the others.
TEST_F(SightTest, ABlinkingShipShowsOnTwoFramesOfFour) {
    tools::ModelObjectDesc o;
    o.vertices = {{0, 40, 0, 0}, {-30, -20, 0, 0}, {30, -20, 0, 0}};
    tools::ModelPrimitiveDesc t;
    t.kind = 16;
    o.primitives = {t};
    ModelData* model = tools::place_model<ModelData>(tools::write_model({o}));
    g_ship_models[0][0] = model;
    p_ = &player_in_play(0);
    ASSERT_TRUE(p_->model->packets);
    p_->display = kDisplayBlinking;
    task_create(kTaskPlayer, 0, 0);
    task_run_all();  // a task first runs in the pass after its creation's
    task_tidy();
    std::vector<u8> relight;
    for (u32 f = 0; f < 8; ++f) {
        g_frame_counter = f;
        p_->model->refresh_flags &= u8(~kRefreshNow);
        task_run_all();
        task_tidy();
        relight.push_back(p_->model->refresh_flags & kRefreshNow ? 1 : 0);
    }
    EXPECT_EQ(relight, (std::vector<u8>{1, 1, 0, 0, 1, 1, 0, 0}));
    task_system_init();
    g_ship_models[0][0] = nullptr;
    host::arena_free(model);
}

class DemoTest : public play_test::PlayTest {
protected:
    void TearDown() override {
        g_demo_streams = {};
        PlayTest::TearDown();
    }
};

TEST_F(DemoTest, PairsHoldTheirButtonsAndPressOnTheFirstFrame) {
    tools::DemoStream s;
    s.pair(0x01, 1).pair(0x11, 2).pair(0x10, 0).pair(0x00, 0);
    auto* stream = static_cast<const DemoPair*>(tools::place_bytes(s.bytes()));
    g_demo_streams.stream[0] = stream;
    library_srand(99);
    g_random_value = 1234;
    g_frame_counter = 500;
    task_create(kTaskDemoInput, 0, 0);
    task_run_all();  // a task first runs in the pass after its creation's
    task_tidy();
    std::vector<u8> held, pressed;
    for (i32 f = 0; f < 6; ++f) {
        task_run_all();
        task_tidy();
        held.push_back(g_pad_state[0].actions);
        pressed.push_back(g_pad_state[0].new_actions);
        g_pad_state[0].actions = g_pad_state[0].new_actions = 0xFF;  // what a pad update would leave
    }
    EXPECT_EQ(held, (std::vector<u8>{0x01, 0x01, 0x11, 0x11, 0x11, 0x10}));
    EXPECT_EQ(pressed, (std::vector<u8>{0x01, 0x00, 0x10, 0x00, 0x00, 0x00}));
    // The start: the frame random value and one library draw saved, the
    // demo's own seeds, the frame counters from 0.
    EXPECT_EQ(g_demo_random_value, 1234u);
    library_srand(99);
    EXPECT_EQ(g_demo_seed, u32(library_rand()));
    EXPECT_EQ(g_frame_counter, 0u);
    host::arena_free(const_cast<DemoPair*>(stream));
}

}  // namespace
