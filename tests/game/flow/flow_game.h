// Whole games through the root flow: the real frame body and flow on the
// sample data folder, the real mode menu, selection screen and end of the
// game played through the pad, and the recording fakes of the other
// screens, the launch cut-scene and the stage scripts (fakes.h).
//
//   class Games : public flow_test::FlowGame {};
//   TEST_F(Games, Special) {
//       g_fakes.menu_answers = {kMenuSpecial};
//       g_fakes.on_stage = [] { return g_stage_id != 2; };  // stage 2 runs until the test ends it
//       ASSERT_TRUE(play_until("stage 2", [] { return g_stage_id == 2 && g_stage_running; }));
//   }
//
// play_until runs frames until `done` holds, at most `limit` of them (a
// failure names `what`): START is pressed now and then while the attract
// screens wait for it (unless press_start is false), the mode menu is answered from g_fakes.menu_answers
// (then the original mode; kMenuTimeout by waiting), the map page steered
// to g_fakes.route and the ship page confirmed; `each_frame` (when set)
// runs ahead of every frame, after the driving, so that it may press keys
// of its own.
//
// The settings, profiles, rankings and the stages' enemy lists that a test
// changes are put back at its end.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "game/frontend/records.h"
#include "game/play/pools/enemy_pool.h"
#include "game/render/camera.h"
#include "game/runtime/records.h"
#include "game/runtime/task.h"
#include "host/types.h"
#include "tests/support/frame_runner.h"

namespace flow_test {

class FlowGame : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ::testing::AssertionResult play_until(const char* what, const std::function<bool()>& done, u32 limit = 3000);
    // The game's end: its records stored and the save asked for.
    ::testing::AssertionResult play_game(u32 limit = 3000);

    static const TaskSlot* task_slot(i32 id);
    host::ScriptedInput& input() { return runner_->input(); }

    std::function<void()> each_frame;
    bool press_start = true;
    u32 frame_ = 0;

private:
    void step();
    void drive_screens(bool tick);

    std::unique_ptr<test_support::FrameRunner> runner_;
    CameraState saved_camera_{};
    SettingsBlock saved_settings_{};
    ProfileRecord saved_profiles_[kProfileCount]{};
    RankingTable saved_rankings_[kGameModes][kProfileShips]{};
    EnemyTypeList saved_lists_[kStageIdCount]{};
    bool menu_seen_ = false;
    i32 answer_ = 0;
};

}  // namespace flow_test
