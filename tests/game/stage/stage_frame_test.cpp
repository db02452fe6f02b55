// The sample data's opening stage played through the real frame callback:
// the opening stage's script drives the camera along its path, the stage
// objects task draws the posts its events place, and the stage ends with
// the closing ground bands 56 frames before the path does. Frames at three
// moments are compared with golden images: the first posts coming near, the
// corridor of posts mid-stage, and the last pair under the closing bands.
#include <gtest/gtest.h>

#include <string>

#include "game/play/pools/enemy_pool.h"
#include "game/render/camera.h"
#include "game/runtime/data_files.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/task.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_script.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"
#include "tools/resource_writer.h"
#include "tools/sample_stage.h"

namespace {

namespace S = tools::sample_stage;

// Stand-ins for the flow and the player task: the default camera view of a
// game start, the stage's files, its script, its objects, and the camera
// update every frame.
void camera_body(void*, u32) {
    for (;;) {
        camera_update();
        task_wait(1);
    }
}
void stage_flow(void*, u32) {
    g_stage_id = S::kStage;
    g_game_mode = kGameModeOriginal;
    g_end_flag = 0;
    g_stage_end_state = 0;
    camera_lights_reset();
    enemy_pool_init_empty();  // the waves' spawns find no room: the posts alone
    for (u32 file : {S::kProgramFile, S::kBankFile0}) resource_load(i32(file));
    task_create(kTaskStageScript, S::kStage, 0);
    task_create(kTaskPlayer, 0, 0);
    task_create(kTaskStageEvents, 0, 0);
    for (;;) task_wait(1);
}

std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/stage/golden/" + name + ".png";
}

TEST(StageFrames, TheSampleStagePlaysToItsEnd) {
    const TaskTableEntry saved_flow = g_task_table[kTaskGameFlow];
    const TaskTableEntry saved_player = g_task_table[kTaskPlayer];
    g_task_table[kTaskGameFlow].entry = stage_flow;
    g_task_table[kTaskPlayer].entry = camera_body;
    {
        test_support::FrameRunner runner;
        ASSERT_TRUE(tools::write_data_file(runner.folder(), "prg/prg1.bin", tools::sample_stage_content()));
        ASSERT_TRUE(tools::write_data_file(runner.folder(), "r1/scr1.bin", tools::sample_stage_bank()));
        auto run_to = [&](i32 clock) {
            for (u32 i = 0; i < 2000 && g_stage_clock < clock; ++i) runner.run(1);
            EXPECT_EQ(g_stage_clock, clock);
        };
        auto expect_frame = [&](const char* name) {
            EXPECT_FALSE(runner.frames().back().draws.empty()) << name << ": the posts are drawn";
            EXPECT_TRUE(test_support::matches_golden_frame(golden(name)));
        };
        run_to(60);
        EXPECT_TRUE(g_stage_tracks[0].active);
        EXPECT_TRUE(g_stage_objects.get()[0].active) << "the first posts are placed";
        expect_frame("stage_posts_near");
        run_to(300);
        EXPECT_EQ(g_stage_end_state, 0);
        expect_frame("stage_posts_corridor");
        run_to(S::kLastFrame - 56 + 1);
        EXPECT_EQ(g_stage_end_state, -1) << "the end signal 56 frames before the path's end";
        run_to(S::kLastFrame - 44);
        expect_frame("stage_closing_bands");
        run_to(S::kLastFrame + 1);
        EXPECT_EQ(g_camera_state.position[1], S::kLastFrame * S::kStep * 32);
        // The stage's files, records, blocks and content live in the
        // runner's heap: let them go with it.
        g_stage_id = 0;
        stage_blocks_release();
        stage_objects_create();
        stage_work_clear();
        stage_content_read(0, nullptr, 0);
        for (u32 file : {S::kProgramFile, S::kBankFile0}) {
            if (g_resource_files[file].data) mem_free(g_resource_files[file].data.get());
            g_resource_files[file].data = nullptr;
        }
    }
    g_task_table[kTaskGameFlow] = saved_flow;
    g_task_table[kTaskPlayer] = saved_player;
    g_stage_id = 0;
    g_stage_end_state = 0;
    g_stage_clock = 0;
}

}  // namespace
