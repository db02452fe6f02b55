// The stage script system: the camera step and its 16-bit angles, the
// hand-over forms, the task's dispatch by its argument, and the stage-end
// protocol as the opening stage runs it on fixture tracks.
#include <gtest/gtest.h>

#include "game/render/camera.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_scripts.h"
#include "tests/game/stage/stage_fixture.h"
#include "tools/wave_script.h"

namespace stage_test {
namespace {

using tools::StageContentDesc;

class StageScriptTest : public StageTest {};

// Steps the camera once in the middle of the path, then makes both hand-overs, so form B's whole
// angles stand against form A's 16-bit ones.
TEST_F(StageScriptTest, TheCameraStepWrapsAnglesAndFormBKeepsThemWhole) {
    StageContentDesc desc;
    // Path: y from 0 to 128 over 128 frames (one a frame), angle x 30,000;
    // eye pitch word 10,000 and eye angles 70,000 and -3.
    desc.path = line(128, {5, 0, -7, 30000, 100, 65536}, {5, 128, -7, 30000, 100, 65536});
    desc.eye = still({0, 0, 0, 10000, 70000, -3});
    load_content(desc);
    stage_content_open(1);
    const StageTracks t = stage_tracks();
    g_stage_clock = 50;
    stage_camera_step(t);
    const CameraState& c = g_camera_state;
    // Positions are the path's values times 32: 5, 50 and -7 at clock 50 give 160, 1600 and -224.
    EXPECT_EQ(c.position[0], 160);
    EXPECT_EQ(c.position[1], 1600);
    EXPECT_EQ(c.position[2], -224);
    // The eye pitch is the track's word plus 1,024, while the angle below takes the plain 10,000:
    // -40,000 + 65,536 is 25,536.
    EXPECT_EQ(c.eye_pitch, 11024);
    EXPECT_EQ(c.eye_angles[0], u16(70000));
    EXPECT_EQ(c.eye_angles[1], u16(-3));
    EXPECT_EQ(c.angles[0], 25536) << "-(30,000 + 10,000) in 16 bits";
    EXPECT_EQ(c.angles[1], u16(-(100 + 70000)));
    EXPECT_EQ(c.angles[2], u16(-(65536 - 3)));

    // Form B takes the path at the end clock, not at the current clock of 50, so y is 128 * 32 =
    // 4,096 instead of 1,600.
    g_stage_end_clock = 128;
    boss_camera_handover_b(t);
    EXPECT_EQ(g_boss_camera_position[1], 128 * 32);
    EXPECT_EQ(g_boss_camera_velocity[0], 0);
    EXPECT_EQ(g_boss_camera_velocity[1], 32) << "the path's last step";
    EXPECT_EQ(g_boss_camera_angles[0], -40000) << "unwrapped";
    EXPECT_EQ(g_boss_camera_angles[1], -70100);
    EXPECT_EQ(g_boss_camera_eye[0], 11024);
    EXPECT_EQ(g_boss_camera_eye[1], 70000);
    EXPECT_EQ(g_boss_camera_eye[2], -3);

    // Form A takes the moving camera's 16-bit fields as they are.
    for (int i = 0; i < 3; ++i) g_boss_camera_position[i] = g_boss_camera_angles[i] = g_boss_camera_eye[i] = 0x5A5A;
    // The filler has wiped out form B's results, so a field that form A failed to write would show
    // 0x5A5A; y is the camera's 1,600 again.
    boss_camera_handover_a();
    EXPECT_EQ(g_boss_camera_angles[0], 25536);
    EXPECT_EQ(g_boss_camera_angles[2], i32(u16(-(65536 - 3))));
    EXPECT_EQ(g_boss_camera_eye[0], 11024);
    EXPECT_EQ(g_boss_camera_eye[1], i32(u16(70000)));
    EXPECT_EQ(g_boss_camera_eye[2], i32(u16(-3)));
    EXPECT_EQ(g_boss_camera_position[1], 1600);
    EXPECT_EQ(g_boss_camera_position[2], -224);
}

// The end state turns at clock 256 - 56 = 200, yet the path itself runs on to 256.
TEST_F(StageScriptTest, TheOpeningStageRunsItsPathAndEndsBeforeIt) {
    StageContentDesc desc;
    desc.path = line(256, {0, 0, 0}, {0, 256, 0});
    desc.eye = still({0, 0, 0, -576});
    const std::vector<u8> schedule = tools::WaveScript().wait(1000).end().bytes();
    desc.waves[0] = tools::StageWavesDesc{{schedule}, {}};
    load_content(desc);
    load_bank(65, {});
    std::vector<std::pair<i32, i32>> y_at_clock;
    each = [&] { y_at_clock.emplace_back(g_stage_clock, g_camera_state.position[1]); };
    start_script(1);
    frames(3);
    EXPECT_EQ(g_stage_end_clock, 256);
    EXPECT_TRUE(task_alive(kTaskWave));
    EXPECT_TRUE(side_task_alive(stage1_clut_cycle_task));
    EXPECT_TRUE(g_stage_tracks[0].active) << "the event track";
    EXPECT_EQ(g_camera_state.eye_pitch, 448);
    frames_until([] { return g_stage_end_state == -1; });
    EXPECT_EQ(g_stage_clock, 200) << "56 frames before the path's end";
    EXPECT_TRUE(task_alive(kTaskCallOverlay)) << "the closing ground bands";
    frames(100);
    EXPECT_EQ(g_stage_clock, 257) << "the inclusive run's last step was at 256";
    EXPECT_TRUE(task_alive(kTaskStageScript)) << "then it waits";
    for (const auto& [clock, y] : y_at_clock) {
        // The clock goes on to 257, past the path's last frame, so only pairs up to 256 have to
        // match: clock 200 wants y 6,400.
        if (clock <= 256) {
            EXPECT_EQ(y, clock * 32) << clock;
        }
    }
}

// 56 - 56 leaves no frames before the end, so the state is already -1 with the clock still at 0.
TEST_F(StageScriptTest, APathOf56FramesOrLessEndsTheStageAtOnce) {
    StageContentDesc desc;
    desc.path = line(56, {0}, {0});
    load_content(desc);
    load_bank(65, {});
    start_script(1);
    frames(3);
    EXPECT_EQ(g_stage_end_state, -1);
    EXPECT_EQ(g_stage_clock, 0);
}

// With 60 frames of path the end comes at clock 4, inside the 10 frames run; the flag set
// beforehand keeps the end state at 0 but does not stop the closing task.
TEST_F(StageScriptTest, AFullGaugeLeavesTheEndStateAloneButClosesTheBands) {
    StageContentDesc desc;
    desc.path = line(60, {0}, {0});
    load_content(desc);
    load_bank(65, {});
    g_end_flag = 1;
    start_script(1);
    frames(10);
    EXPECT_EQ(g_stage_end_state, 0);
    EXPECT_TRUE(task_alive(kTaskCallOverlay));
}

TEST_F(StageScriptTest, TheTaskArgumentChoosesTheScript) {
    StageContentDesc desc;
    // The path moves y by one unit a frame, so a run of stage 1's script would leave the camera's
    // y other than 0.
    desc.path = line(300, {0}, {0, 300});
    load_content(desc);
    // Stage id 7 (and ids outside the table) run the idle script, even while
    // g_stage_id names stage 1; the objects follow g_stage_id.
    for (u32 arg : {7u, 21u, 0xFFFFFFFFu}) {
        task_system_init();
        g_stage_id = 1;
        // A value other than 0, so that the 0 expected below shows a reset and not an untouched
        // field.
        g_camera_state.position[1] = 12345;
        ASSERT_NE(task_create(kTaskStageScript, arg, 0), nullptr);
        frames(10);
        EXPECT_TRUE(task_alive(kTaskStageScript)) << arg;
        EXPECT_EQ(g_camera_state.position[1], 0) << "the camera was reset, then left alone";
        EXPECT_FALSE(g_stage_tracks[0].active) << arg;
        EXPECT_EQ(g_stage_object_count, 46) << arg;
    }
}

TEST_F(StageScriptTest, StageBlocksLeftByKilledTasksGoAtTheNextStart) {
    const u32 before = listed_blocks();
    void* kept = stage_block_alloc(64);
    void* freed = stage_block_alloc(64);
    ASSERT_TRUE(kept && freed);
    stage_block_free(freed);
    // Freeing takes a block off the list at once, so only the kept one adds to the count.
    EXPECT_EQ(listed_blocks(), before + 1);
    std::vector<void*> all;
    while (void* b = stage_block_alloc(16)) all.push_back(b);
    // The kept block still holds one of the places, hence one less than the table's size.
    EXPECT_EQ(all.size(), kStageBlockCount - 1) << "a full table gives none";
    // Starting even the idle script frees the blocks, so the test's pointers must not be used
    // after this.
    start_script(7);
    frames(2);
    EXPECT_EQ(listed_blocks(), before) << "the stage's blocks were freed";
}

}  // namespace
}  // namespace stage_test
