#include <gtest/gtest.h>

#include "game/draw2d/transition.h"
#include "game/flow/game_flow.h"
#include "game/frontend/hud.h"
#include "game/frontend/records.h"
#include "game/play/gauges/laser_volley.h"
#include "game/play/play_hooks.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/runtime/task.h"
#include "game/scene/launch.h"

namespace {

// The table the top floor installs (the tests' main installs it as the
// program's entry does): rows at their ids, with their classes.
TEST(TaskTable, RowsSitAtTheirIds) {
    struct Case {
        TaskId id;
        TaskEntry* entry;
        u32 priority_class;
    };
    const Case cases[] = {
        {kTaskGameFlow, game_flow_task, 0},       {kTaskLaserVolley, laser_volley_task, 10},
        {kTaskStageUpdate, nullptr, 14},          {kTaskCallScript, task_call, 18},
        {kTaskCallScene, task_call, 64},          {kTaskCallOverlay, task_call, 64},
        {kTaskTransition, transition_task, 126},  {kTaskEmpty26, nullptr, 127},
    };
    EXPECT_FALSE(g_task_table[kTaskNone].entry);
    for (const Case& c : cases) {
        EXPECT_TRUE(g_task_table[c.id].entry) << c.id;
        if (c.entry) {
            EXPECT_EQ(g_task_table[c.id].entry.get(), c.entry) << c.id;
        }
        EXPECT_EQ(g_task_table[c.id].priority_class, c.priority_class) << c.id;
    }
    for (u32 id = 1; id < kTaskTableRows; ++id) EXPECT_TRUE(g_task_table[id].entry) << id;
}

// A null hook does nothing, silently: every one the gameplay core calls is
// filled in.
TEST(Hooks, TheGameplayCoreReachesTheLayersAbove) {
    EXPECT_EQ(g_camera_hooks.follow_player1, &camera_follow_player1);
    EXPECT_EQ(g_play_hooks.hud_popup_chain_bonus, &hud_popup_chain_bonus);
    EXPECT_EQ(g_play_hooks.profile_count_launch, &profile_count_launch);
    EXPECT_EQ(g_play_hooks.profile_note_best_score, &profile_note_best_score);
    EXPECT_EQ(g_play_hooks.ship_model_draw, &ship_model_draw);
}

}  // namespace
