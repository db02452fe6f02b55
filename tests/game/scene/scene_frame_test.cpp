// Golden frames of the scenes and backgrounds, drawn by the game's own frame
// (the frame runner): a stand-in root flow sets the view and runs the scene
// or starts the background tasks as their owners do, and the display
// framework chains the tables and the walk draws them on the software
// device. Regenerate with VANTERROW_REGEN_GOLDEN=1 and look at every image
// before checking it in.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/render/rotation.h"
#include "game/runtime/task.h"
#include "game/scene/scene_player.h"
#include "host/arena.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"
#include "tools/corridor_models.h"

namespace {

std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/scene/golden/" + name + ".png";
}

using Scene = std::function<void(u32 frame)>;
Scene* g_scene = nullptr;

void scene_flow(void*, u32) {
    for (u32 f = 0;; ++f) {
        (*g_scene)(f);
        task_wait(1);
    }
}

class SceneFrames : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_task_table[kTaskGameFlow];
        g_task_table[kTaskGameFlow].entry = scene_flow;
        std::memcpy(saved_models_, g_scene_a_models, sizeof saved_models_);
    }
    void TearDown() override {
        g_task_table[kTaskGameFlow] = saved_;
        std::memcpy(g_scene_a_models, saved_models_, sizeof saved_models_);
        for (void* p : blocks_) host::arena_free(p);
        fog_reset();
    }
    void install_corridor_models() {
        ModelData* models[kSceneModelCount];
        for (u32 n = 1; n <= kSceneModelCount; ++n) {
            models[n - 1] = tools::place_model<ModelData>(tools::write_model({tools::corridor_model_spec(n)}));
            blocks_.push_back(models[n - 1]);
        }
        scene_content_install(kSceneOpening, models);
    }
    // Runs the scene for `frames` game frames and compares the last one.
    std::vector<test_support::FrameRecord> run(const char* name, u32 frames, const Scene& scene) {
        Scene s = scene;
        g_scene = &s;
        std::vector<test_support::FrameRecord> records;
        {
            test_support::FrameRunner runner;
            runner.run(frames);
            records = runner.frames();
            EXPECT_TRUE(test_support::matches_golden_frame(golden(name)));
        }
        g_scene = nullptr;
        return records;
    }

    TaskTableEntry saved_{};
    SceneContentRow saved_models_[kSceneSlots];
    std::vector<void*> blocks_;
};

// The eye looks down the corridor (along the world's y axis), tilted a
// little and turned a little, at projection distance 176.
void corridor_view(u32 frame) {
    set_projection_distance(176);
    Matrix tilt{};
    rot_matrix_xy(i32(-64), i32(frame * 6), &tilt);  // a slow roll about the corridor
    const Matrix look{{{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}, 0, {0, 0, 0}};
    multiply_matrix(&tilt, &look, &g_eye_matrix);
    g_eye_matrix.t[0] = g_eye_matrix.t[1] = g_eye_matrix.t[2] = 0;
}

// The opening's corridor after a dozen frames of travel: rings, spokes and
// cores turning, the line walls, fogged to black into the distance.
TEST_F(SceneFrames, CorridorWalk) {
    install_corridor_models();
    const auto frames = run("scene_corridor", 14, [](u32 f) {
        corridor_view(f);
        if (f == 0) scene_player_start();
        scene_player_frame();
    });
    EXPECT_TRUE(frames[1].draws.empty() || frames[1].draws.size() < frames[3].draws.size())
        << "the first walk only marks";
    EXPECT_GT(frames.back().draws.size(), 100u);
    EXPECT_NE(frames[12].image_hash, frames[13].image_hash) << "it moves";
}

}  // namespace
