// A fixture wave script spawning fixture enemies through the real frame
// callback: the wave task runs among the game's tasks, the enemies in the
// pool that a stand-in for the stage update runs each frame, and a cleared
// group starts its follow-up script.
#include <gtest/gtest.h>

#include <vector>
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/waves.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "host/arena.h"
#include "tests/support/frame_runner.h"
#include "tools/model_writer.h"
#include "tools/wave_script.h"

namespace {

using tools::WaveScript;

struct Seen {
    u32 parameter;
    u32 frame;  // g_frame_counter of the enemy's first turn
};
std::vector<Seen> g_seen;
u32 g_script = 0;

// A fixture enemy: appears, lives (parameter & 0xFF) frames, then is
// destroyed.
i32 enemy_live(void* record) {
    auto* e = static_cast<EnemyRecord*>(record);
    if (e->cleared-- == 0) {
        enemy_destroyed_by_shot(e, 1, 0);
        e->state = nullptr;
    }
    return 0;
}
i32 enemy_entry(void* record) {
    auto* e = static_cast<EnemyRecord*>(record);
    g_seen.push_back({e->parameter, g_frame_counter});
    enemy_appeared(e);
    e->cleared = u8(e->parameter);
    e->state = enemy_live;
    return 1;
}
const EnemyTypeEntry kStageEnemies[] = {{enemy_entry, sizeof(EnemyRecord), 65536}};

// The stand-in root flow: a stage's pools and its first wave task, then the
// enemy pool and the groups every frame.
void wave_flow(void*, u32) {
    g_stage_id = 1;
    g_game_mode = kGameModeOriginal;
    enemy_pool_stage_init();
    enemy_groups_reset();
    encroachment_reset();
    task_create(kTaskWave, g_script, 0);
    for (;;) {
        enemy_pool_run();
        enemy_groups_update();
        task_wait(1);
    }
}

TEST(WaveFrames, AFixtureScriptSpawnsFixtureEnemies) {
    const TaskTableEntry saved_flow = g_task_table[kTaskGameFlow];
    const EnemyTypeList saved_list = g_enemy_type_lists[1];
    g_task_table[kTaskGameFlow].entry = wave_flow;
    g_enemy_type_lists[1] = {kStageEnemies, 1};
    g_seen.clear();

    void* follow_up = tools::place_bytes(WaveScript().spawn(0, 4096, 30, {0, 0, 0}).end().bytes());
    void* script = tools::place_bytes(WaveScript()
                                          .spawn_at_origin(2, 4096, 1)
                                          .group_open()
                                          .spawn_at_origin(5, 4096, 3)
                                          .spawn_at_origin(5, 4096, 4)
                                          .group_end(600, addr32(follow_up))
                                          .wait(10)
                                          .spawn_at_origin(12, 4096, 20)
                                          .end()
                                          .bytes());
    g_script = addr32(script);
    {
        test_support::FrameRunner runner;
        runner.run(40);
    }
    // Frames counted from the wave task's first frame: an enemy spawned in
    // frame n has its first turn in the pool run at the start of frame n + 1.
    // The group's members (spawned last member first, so 4 lies before 3 in
    // the heap) are destroyed 3 and 4 frames after that turn; the group
    // completes in the frame of the second death and the follow-up task
    // spawns in the next.
    ASSERT_EQ(g_seen.size(), 5u);
    const u32 base = g_seen[0].frame - 3;
    const std::vector<std::pair<u32, u32>> want = {{1, 2}, {4, 5}, {3, 5}, {30, 5 + 1 + 4 + 1}, {20, 12}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(g_seen[i].parameter, want[i].first) << i;
        EXPECT_EQ(g_seen[i].frame - base - 1, want[i].second) << i;
    }

    g_task_table[kTaskGameFlow] = saved_flow;
    g_enemy_type_lists[1] = saved_list;
    g_stage_id = 0;
    enemy_pool_init_empty();
    host::arena_free(script);
    host::arena_free(follow_up);
}

}  // namespace
