// The scripts of stages 4, 5, 6, 8 and 9 on fixture tracks: their timed
// side tasks, fog and clear colours, end signals and hand-overs.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_scripts.h"
#include "tests/game/stage/stage_fixture.h"

namespace stage_test {
namespace {

using tools::StageContentDesc;

// Runs whole stage scripts frame by frame on small made-up tracks and checks what they leave in
// shared globals: fog, clear colour, camera, end state and live tasks. A test loads its track
// first, then starts the script and steps frames until the stage clock or a condition is reached.
// Where a value matters at a particular clock, a per-frame hook records it in a map, so one run
// can be checked at many clocks afterwards. Stage 9 is started without a track.
class AreaScripts : public StageTest {
protected:
    // A path along y up to `last` at `last`, its last step exactly one unit
    // (32 world units).
    void content(i32 stage, i32 bank, i32 last) {
        StageContentDesc desc;
        desc.stage = u16(stage);
        // The middle key sits one step before the end, so the final step moves exactly 1 unit
        // whatever the length. With last = 5460 the keys are 0, 5459 and 5460, and the hand-over
        // velocity comes out as 32.
        desc.path = tools::StageTrackDesc{
            {key(0, 0, 0, 0), key(u16(last - 1), 0, last - 1, 0), key(u16(last), 0, last, 0)}, -1};
        load_content(desc);
        // A negative bank number loads none.
        if (bank >= 0) load_bank(bank, {});
    }
    // Stops on the first frame whose clock has reached the value, so the entry recorded for the
    // clock before it is complete.
    void until_clock(i32 clock) {
        frames_until([=] { return g_stage_clock >= clock; });
    }
};

TEST_F(AreaScripts, Stage4ClosesAndOpensItsFogAndHandsOver360StepsOn) {
    content(4, 164, 5460);
    std::map<i32, std::pair<i32, i32>> fog;
    std::map<i32, u8> clear_red;
    // Set before the script starts, so that early clocks such as 100 are recorded too. If several
    // frames share a clock, the last one wins.
    each = [&] {
        fog[g_stage_clock] = {g_fog_near, g_fog_far};
        clear_red[g_stage_clock] = g_clear_colour[0];
    };
    start_script(4);
    until_clock(4600);
    EXPECT_EQ(clear_red[100], 208);
    EXPECT_EQ(clear_red[2840], 0);
    EXPECT_EQ(clear_red[4400], 144);
    EXPECT_EQ(fog[2800].first, kFogDepthMax) << "no fog before";
    EXPECT_LT(fog[3000].first, 28672);
    EXPECT_EQ(fog[3440], std::make_pair(4096, 8191));
    EXPECT_GT(fog[4300].first, 4096);
    EXPECT_EQ(fog[4500].first, 28672) << "open on 4500";
    EXPECT_EQ(fog[4501].first, kFogDepthMax) << "then reset";
    EXPECT_TRUE(side_task_alive(stage4_clut_cycle_task));
    until_clock(5280);
    EXPECT_EQ(g_stage_end_state, -1);
    frames_until([] { return g_boss_camera_velocity[1] != 0; });
    // The last step was at 5459; the camera jumps 360 steps on, then takes
    // its first linear step in the same frame.
    EXPECT_EQ(g_boss_camera_velocity[1], 32);
    EXPECT_EQ(g_boss_camera_position[1], 5460 * 32);
    // 5459 + 360 + 1 = 5820 steps of 32, or 186240. The boss camera position above lacks the jump:
    // 5460 * 32 = 174720.
    EXPECT_EQ(g_camera_state.position[1], 5459 * 32 + 361 * 32);
    EXPECT_FALSE(task_alive(kTaskStageEvents));
    frames(2);
    EXPECT_FALSE(side_task_alive(stage4_debris_task)) << "started after the end signal: it ends at once";
    // Two more frames add two more steps, 361 to 363.
    EXPECT_EQ(g_camera_state.position[1], 5459 * 32 + 363 * 32);
}

TEST_F(AreaScripts, Stage5FlashesTintsAndReturnsAfterItsLastRun) {
    content(5, 182, 6000);
    std::map<i32, std::array<u8, 3>> clear;
    each = [&] { clear[g_stage_clock] = {g_clear_colour[0], g_clear_colour[1], g_clear_colour[2]}; };
    start_script(5);
    frames(4);
    EXPECT_EQ(g_stage5_animating, 1);
    EXPECT_EQ(g_fog_near, 4096);
    EXPECT_EQ(g_fog_far, 10239);
    until_clock(4358);
    // 40 of 90 equal steps toward 60: 2400 / 90 gives 26 in integer division.
    EXPECT_EQ(clear[2500][1], 60 * 40 / 90) << "tinting";
    EXPECT_EQ(clear[2551], (std::array<u8, 3>{0, 60, 60}));
    EXPECT_TRUE(side_task_alive(stage5_frames_task));
    EXPECT_TRUE(side_task_alive(area5_flash_task)) << "as task 20 at 4357";
    until_clock(4389);
    EXPECT_EQ(clear[4388], (std::array<u8, 3>{64, 96, 104}));
    until_clock(5400);
    EXPECT_EQ(g_stage_end_state, -1);
    frames_until([] { return !task_alive(kTaskStageScript); });
    EXPECT_EQ(g_stage_clock, 6001) << "the inclusive run to 6000, then the task ended";
}

TEST_F(AreaScripts, Stage6StartsItsLightsAndHandsOverAtTheEnd) {
    content(6, 203, 5220);
    start_script(6);
    until_clock(2700);
    frame();
    EXPECT_TRUE(side_task_alive(area6_lights_task));
    EXPECT_FALSE(side_task_alive(stage6_frames_task)) << "its frames end at 2680";
    frames_until([] { return g_stage_end_state == -1; });
    // The end signal comes on the path's last step itself, not one past it as in the inclusive
    // runs that end at 6001 and 321.
    EXPECT_EQ(g_stage_clock, 5220);
    EXPECT_EQ(g_boss_camera_velocity[1], 32);
    const i32 y = g_camera_state.position[1];
    frame();
    EXPECT_EQ(g_camera_state.position[1], y + 32);
}

TEST_F(AreaScripts, Stage8RunsItsPathOrWaitsWhenTheGaugeEndedTheGame) {
    for (i8 end_flag : {0, 1}) {
        // Both passes share one SetUp, so tasks, fake counters and end state are reset by hand, or
        // the first pass would leak into the second.
        task_system_init();
        g_fakes = {};
        g_end_flag = end_flag;
        // Neither 0 nor -1, so a script that leaves the end state alone can be told from one that
        // writes it.
        g_stage_end_state = 1;
        content(8, 210, 320);
        // Must exist beforehand, or finding it gone in the second pass would prove nothing.
        ASSERT_NE(task_create(kTaskStageEvents, 0, 0), nullptr);
        start_script(8);
        // Longer than the 320-step path, so the run has finished and the clock rests at 321.
        frames(400);
        if (end_flag == 0) {
            EXPECT_EQ(g_stage_end_state, -1);
            EXPECT_EQ(g_fakes.panel_grids, 1u);
            EXPECT_EQ(g_stage_clock, 321);
            EXPECT_TRUE(g_stage_tracks[0].active);
        } else {
            EXPECT_EQ(g_stage_end_state, 1) << "left alone";
            EXPECT_EQ(g_fakes.panel_grids, 0u);
            EXPECT_FALSE(task_alive(kTaskStageEvents));
            EXPECT_FALSE(g_stage_tracks[0].active);
            EXPECT_EQ(g_stage_clock, 0);
        }
        EXPECT_TRUE(task_alive(kTaskStageScript));
    }
}

TEST_F(AreaScripts, Stage9StartsTheFinalBossAndEnds) {
    // Starts nonzero so that the 0 checked below must have been written during the run.
    g_stage_end_state = 2;
    start_script(9);
    frames(4);  // the boss task runs from the frame after its start
    ASSERT_EQ(g_fakes.boss_starts.size(), 1u);
    EXPECT_EQ(g_fakes.boss_starts[0].stage, 9);
    EXPECT_EQ(g_stage_end_state, 0);
    EXPECT_EQ(g_fog_near, 2047);
    EXPECT_EQ(g_fog_far, 5119);
    frames(60);
    EXPECT_FALSE(task_alive(kTaskStageScript));
}

}  // namespace
}  // namespace stage_test
