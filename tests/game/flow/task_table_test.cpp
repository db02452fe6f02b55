#include <gtest/gtest.h>

#include "game/flow/game_flow.h"
#include "game/play/laser_volley.h"
#include "game/runtime/draw2d/transition.h"
#include "game/runtime/task.h"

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

}  // namespace
