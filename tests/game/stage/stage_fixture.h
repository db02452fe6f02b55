// Shared by the stage tests: a fresh current folder for the stage's files
// (its program file with the stage content, its model banks), the game
// state and camera as a stage start finds them, recording fakes of the
// neighbours that are not built yet, and a frame loop over the scheduler.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/pools/object_pool.h"
#include "game/runtime/task.h"
#include "host/debug.h"
#include "tests/support/temp_cwd.h"
#include "tools/model_writer.h"
#include "tools/stage_content_writer.h"

namespace stage_test {

// What the fakes saw.
struct BossStart {
    i32 stage;
    i32 clock;
    i32 position[3], velocity[3], angles[3], eye[3];  // the hand-over words then
    i32 camera[3];                                     // the CameraState position then
};
struct Fakes {
    std::vector<BossStart> boss_starts;
    LongVector boss_vector{};
    u32 panel_grids = 0;
    u32 particle_inits = 0;
    // The ending presentation's fake: frames until it reports done, and the
    // g_stage_id it ran with.
    i32 presentation_frames = 3;
    i32 presentation_mode = -1;
    i32 presentation_stage = -1;
};
extern Fakes g_fakes;

// Keyframe descriptions: a key at the frame with the six channels.
tools::SplineKeyDesc key(u16 frame, i32 x, i32 y, i32 z, i32 ax = 0, i32 ay = 0, i32 az = 0, bool linear = true);
// A straight track of linear keys from `from` at 0 to `to` at `last`.
tools::StageTrackDesc line(u16 last, std::vector<i32> from, std::vector<i32> to);
// A still track of one key.
tools::StageTrackDesc still(std::vector<i32> channels, i32 last_frame = -1);

// A flat square model of half-size s in the x/y plane (one unlit quad).
tools::ModelObjectDesc square(i16 s, u32 colour);

// Blocks of the game's allocator in use.
u32 listed_blocks();
// The packets linked into g_current_ot (followed from every entry).
std::vector<u32> linked_packets();
// The world-eye view straight along +z from the origin, no offset.
void look_straight();
// Row 0 of the world light matrix as the direction at strength 3328 gives
// it, and as it stands.
std::array<i16, 3> light_row0(i16 x, i16 y, i16 z);
std::array<i16, 3> world_light_row0();

class StageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The stage content written as the stage's program file and loaded.
    void load_content(const tools::StageContentDesc& desc);
    // A model bank file: one header word, then the models one after the
    // other; returns the models' offsets in words from the bank's entry 0.
    std::vector<i32> load_bank(i32 file, const std::vector<std::vector<tools::ModelObjectDesc>>& models);
    void load_file(i32 file, const std::vector<u8>& bytes);

    // Creates the task and runs the two frames to its first turn's end.
    void start_task(i32 id, u32 arg = 0);
    // Creates task 7 for the stage (g_stage_id = stage).
    void start_script(i32 stage);
    // One game frame of the framework: the frame counters, the tables, the
    // tasks; `each` (when set) runs after every frame.
    void frame();
    void frames(i32 n);
    // Frames until the predicate holds (at most `limit`); the frames run.
    i32 frames_until(const std::function<bool()>& done, i32 limit = 20000);
    // The task with the id is alive.
    static bool task_alive(i32 id);
    // A function task (kTaskCallScript or kTaskCallScene) running the body
    // is alive.
    static bool side_task_alive(TaskEntry* body);

    std::function<void()> each;
    test_support::TempCwd cwd_;
    host::DebugCapture debug_;
    std::vector<i32> loaded_;
    Fn32<TaskEntry> saved_boss_tasks_[kStageIdCount] = {};
};

}  // namespace stage_test
