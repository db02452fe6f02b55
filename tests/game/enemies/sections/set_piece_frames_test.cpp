// Golden frames of the set pieces' effects, drawn by the game's own frame
// (the frame runner): a stand-in root flow sets a plain view, starts the
// stage's effect pool, spawns the effect as its owner would and runs the
// pool once a frame. Regenerate with VANTERROW_REGEN_GOLDEN=1 and look at
// every image before checking it in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/enemies/shots/stage15_funnel.h"
#include "game/enemies/shots/stage9_sparks.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/object_pool.h"
#include "game/render/camera.h"
#include "game/render/transform.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"

namespace {

using FirstFrame = std::function<void()>;
FirstFrame* g_setup = nullptr;

constexpr i32 kEyeDistance = 3000;

// The root flow of these tests: a plain view 3,000 units in front of the
// playfield; the stage's effects set up on the first frame, run every frame.
void set_piece_flow(void*, u32) {
    for (u32 f = 0;; ++f) {
        g_eye_matrix = g_identity_matrix;
        g_eye_matrix.t[2] = kEyeDistance;
        g_world_eye_matrix = g_eye_matrix;
        g_camera_state.eye_pitch = 0;
        set_projection_distance(176);
        if (f == 0) (*g_setup)();
        shape_buffer_reset();
        effect_pool_run();
        task_wait(1);
    }
}

std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/enemies/golden/" + name + ".png";
}

class SetPieceFrames : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_task_table[kTaskGameFlow];
        saved_stage_ = g_stage_id;
        g_task_table[kTaskGameFlow].entry = set_piece_flow;
    }
    void TearDown() override {
        g_task_table[kTaskGameFlow] = saved_;
        g_stage_id = saved_stage_;
    }
    ::testing::AssertionResult run(const char* name, StageId stage, u32 frames, FirstFrame setup) {
        FirstFrame first = [&] {
            g_stage_id = stage;
            effect_pool_stage_init();
            setup();
        };
        g_setup = &first;
        test_support::FrameRunner runner;
        runner.run(frames);
        g_setup = nullptr;
        return test_support::matches_golden_frame(golden(name));
    }

    TaskTableEntry saved_{};
    i32 saved_stage_ = 0;
};

// The funnel's fan ten frames in: opened to its 24 segments and narrowing.
TEST_F(SetPieceFrames, Funnel) {
    EXPECT_TRUE(run("funnel", kStage15, 10, [] {
        auto* s = reinterpret_cast<FunnelSpawnerEffect*>(spawn_effect(stage_type_id(kFunnelSpawnerRow)));
        ASSERT_NE(s, nullptr);
        s->position[0] = -1536 * 32;
        s->position[1] = 300 * 32;
        s->angle = -200;
    }));
}

// Variant 3's 32 sparks twelve frames after they set off.
TEST_F(SetPieceFrames, SparkSpiral) {
    EXPECT_TRUE(run("spark_spiral", kStage9, 12, [] {
        auto* e = reinterpret_cast<SparkSpiralEffect*>(spawn_effect(stage_type_id(kSparkSpiralRow)));
        ASSERT_NE(e, nullptr);
        e->header.work = 3;
    }));
}

}  // namespace
