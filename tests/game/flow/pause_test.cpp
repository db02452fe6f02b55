// The pause screen under the real frame body: the frozen picture and tasks,
// the press that opened it, the buttons that close it.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/flow/pause.h"
#include "game/runtime/display.h"
#include "game/draw2d/glyph_text.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music_queue.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/records.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "platform/audio/sound_bank.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"

namespace {

// A stage stand-in: a wave task that counts a step every fifth frame, a
// transition task that counts every frame, draws an orange backdrop into
// the scene and notes the music commands queued so far in the frame, and a
// root that calls the pause menu every frame as the stage loop does.
struct PauseStage {
    std::vector<u32> wave_steps;  // frame numbers of the wave task's steps
    u32 transition_frames = 0;
    u32 root_frames = 0;
    std::vector<u32> music;       // the pause and resume commands seen
};
PauseStage g_stage;
PacketTile g_backdrop[2];

void wave_looper(void*, u32) {
    for (;;) {
        g_stage.wave_steps.push_back(g_frame_counter);
        task_wait(5);
    }
}

void transition_looper(void*, u32) {
    for (;;) {
        ++g_stage.transition_frames;
        for (i32 i = 0; i < g_bgm_queue.count; ++i)
            if (g_bgm_queue.command[i] == kBgmPause || g_bgm_queue.command[i] == kBgmResume)
                g_stage.music.push_back(g_bgm_queue.command[i]);
        PacketTile& t = *init_tile_packet(&g_backdrop[g_packet_buffer_index & 1]);
        set_word1(&t, 0x6020A0F0u);  // opaque, orange
        t.xy = {-160, -120};
        t.wh = {320, 240};
        ot_add_packet(&g_current_ot[kSceneOtSize - 1], &t);
        task_wait(1);
    }
}

void stage_root(void*, u32) {
    task_create(kTaskWave, 0, 0);
    task_create(kTaskTransition, 0, 0);
    g_stage_running = 1;
    for (;;) {
        ++g_stage.root_frames;
        pause_menu(1);
    }
}

class PauseScreen : public ::testing::Test {
protected:
    void SetUp() override {
        g_stage = {};
        g_stage_running = 0;
        g_pause_request = 0;
        for (TaskId id : {kTaskGameFlow, kTaskWave, kTaskTransition}) saved_[id] = g_task_table[id];
        g_task_table[kTaskGameFlow].entry = stage_root;
        g_task_table[kTaskWave].entry = wave_looper;
        g_task_table[kTaskTransition].entry = transition_looper;
        saved_settings_ = g_settings;
        g_settings.display_x = 0;
        g_settings.display_y = 0;
        saved_voice_ = g_channel_voice[kLoopChannel];
        saved_levels_ = g_se_channel_levels[kLoopChannel];
    }
    // A looping sound channel holding a voice, played at full level (once
    // the sound system has started).
    static void loop_playing() {
        g_channel_voice[kLoopChannel] = kLoopVoice;
        g_se_channel_levels[kLoopChannel] = {0x3F80, 0x3F80};
    }
    void TearDown() override {
        for (TaskId id : {kTaskGameFlow, kTaskWave, kTaskTransition}) g_task_table[id] = saved_[id];
        g_settings = saved_settings_;
        g_channel_voice[kLoopChannel] = saved_voice_;
        g_se_channel_levels[kLoopChannel] = saved_levels_;
        g_stage_running = 0;
        g_pause_request = 0;
    }
    // The looping channel's voice level as last set.
    static i32 loop_level() { return g_voice_levels ? g_voice_levels->level(kLoopVoice).last_left : -2; }
    // Runs frames with the key held on the frames [from, to); counts the
    // frames that end with the wave task suspended.
    void run(test_support::FrameRunner& r, u32 n, u8 key = 0, u32 from = 0, u32 to = 0) {
        for (u32 i = 0; i < n; ++i) {
            if (key) r.input().set_key(key, i >= from && i < to);
            r.run(1);
            for (u32 k = 0; k < kTaskSlotCount; ++k) {
                const TaskSlot* t = g_task_active[k];
                if (t && t->task_id == kTaskWave && t->suspend_count > 0) ++suspended_frames_;
            }
        }
    }
    static bool pause_screen_linked() {
        return link_target(g_front_ot[5]) == g_pause_sets[g_ot_buffer_index & 1].mode;
    }
    static constexpr i32 kLoopChannel = 20, kLoopVoice = 120;
    TaskTableEntry saved_[kTaskTableRows];
    SettingsBlock saved_settings_;
    i32 saved_voice_ = -1;
    SoundChannelLevels saved_levels_{};
    u32 suspended_frames_ = 0;
};

TEST_F(PauseScreen, StartFreezesTheStageAndANewStartOrCrossResumesIt) {
    test_support::FrameRunner r;
    white_clut_upload();
    loop_playing();
    run(r, 12);
    ASSERT_GE(g_stage.wave_steps.size(), 2u);
    EXPECT_EQ(loop_level(), -1) << "not set yet";

    // START, held for a while: the pause comes with the next frame and the
    // press that opened it does not close it. The display offsets set since
    // start-up are applied while the pause shows.
    g_settings.display_x = -7;
    g_settings.display_y = 5;
    run(r, 40, host::scan::Return, 0, 30);
    EXPECT_EQ(g_pause_request, 1);
    EXPECT_EQ(g_scene_freeze, 1);
    EXPECT_EQ(g_overlay_screen_on, 1);
    EXPECT_TRUE(pause_screen_linked());
    EXPECT_EQ(g_display_envs[g_draw_buffer & 1].screen[0], -7);
    EXPECT_EQ(g_display_envs[g_draw_buffer & 1].screen[1], 5);
    EXPECT_EQ(g_stage.music, std::vector<u32>{kBgmPause});
    EXPECT_EQ(loop_level(), 0) << "the looping sounds are held";
    // The frozen picture under the dark tile, the word and its frame.
    EXPECT_TRUE(test_support::matches_golden_frame(std::string(VT_SOURCE_DIR) + "/tests/game/flow/golden/pause.png"));
    const std::vector<u32> steps = g_stage.wave_steps;
    const u32 paused_at = g_stage.transition_frames;

    // Other buttons do nothing.
    run(r, 10, host::scan::X, 2, 4);
    EXPECT_EQ(g_pause_request, 1);
    EXPECT_EQ(g_stage.wave_steps, steps);
    EXPECT_EQ(g_stage.transition_frames, paused_at);

    // Cross resumes; the wave task's wait goes on where it stood: its steps
    // stay five running frames apart.
    run(r, 3, host::scan::Z, 0, 1);
    EXPECT_EQ(g_pause_request, 0);
    EXPECT_EQ(g_scene_freeze, 0);
    EXPECT_EQ(g_overlay_screen_on, 0);
    EXPECT_EQ(g_stage.music, (std::vector<u32>{kBgmPause, kBgmResume}));
    EXPECT_EQ(loop_level(), 0x3F80 >> 7) << "and resumed at their level";
    run(r, 6);
    ASSERT_GT(g_stage.wave_steps.size(), steps.size());
    EXPECT_GT(suspended_frames_, 40u);
    EXPECT_EQ(g_stage.wave_steps[steps.size()] - steps.back() - suspended_frames_, 5u);
    EXPECT_GT(g_stage.transition_frames, paused_at);

    // A second pause ends with START, and that press does not pause again.
    run(r, 4, host::scan::Return, 0, 1);
    EXPECT_EQ(g_pause_request, 1);
    const u32 root = g_stage.root_frames;
    run(r, 3, host::scan::Return, 0, 1);
    run(r, 10);
    EXPECT_EQ(g_pause_request, 0);
    EXPECT_EQ(g_scene_freeze, 0);
    EXPECT_FALSE(pause_screen_linked());
    EXPECT_GE(g_stage.root_frames, root + 10);
    EXPECT_EQ(g_stage.music, (std::vector<u32>{kBgmPause, kBgmResume, kBgmPause, kBgmResume}));
}

}  // namespace
