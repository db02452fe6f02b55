// The continue screen under the real frame body: the countdown's pace, the
// confirm presses that speed it, the continue with its music.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/flow/overlays.h"
#include "game/play/player/player.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/task.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"
#include "tools/play_pages.h"
#include "tools/resource_writer.h"
#include "tests/support/bounded_wait.h"

namespace {

constexpr i32 kNoResult = -2;

struct ContinueStage {
    i32 result = kNoResult;
    u32 wave_frames = 0;
};
ContinueStage g_stage;

void wave_looper(void*, u32) {
    for (;;) {
        ++g_stage.wave_frames;
        task_wait(1);
    }
}

// A stage whose player has just lost the last life, with music playing;
// the tints set up as the flow's start sets them.
void continue_root(void*, u32) {
    screen_tint_init();
    bgm_play(7);
    task_create(kTaskWave, 0, 0);
    task_wait(10);
    g_stage_running = 1;
    g_players[0].present = 0;
    g_players[0].continuing = 1;
    g_players[0].active = 0;
    g_stage.result = continue_screen();
    for (;;) task_wait(1);
}

class ContinueScreen : public ::testing::Test {
protected:
    void SetUp() override {
        g_stage = {};
        g_players[0] = {};
        for (TaskId id : {kTaskGameFlow, kTaskWave}) saved_[id] = g_task_table[id];
        g_task_table[kTaskGameFlow].entry = continue_root;
        g_task_table[kTaskWave].entry = wave_looper;
    }
    void TearDown() override {
        for (TaskId id : {kTaskGameFlow, kTaskWave}) g_task_table[id] = saved_[id];
        g_players[0] = {};
        g_stage_running = 0;
    }
    // Runs until the screen returns; `each` runs ahead of every frame.
    void run(test_support::FrameRunner& r, const std::function<void(u32)>& each = {}) {
        u32 f_next = 0;
        EXPECT_TRUE(test_support::wait_for("the screen's return", 2000, [&] { return g_stage.result != kNoResult; }, [&] {
            const u32 f = f_next++;
            if (each) each(f);
            r.run(1);
            if (g_continue_active && shown_ == 0) shown_ = g_frame_counter;
            if (g_continue_active) {
                // The panel over the dark tint with its two lines, the
                // continue music.
                const ContinuePanel& p = g_continue_panels[g_ot_buffer_index & 1];
                screen_ok_ &= g_overlay_screen_on == 1 && link_target(g_top_ot[5]) == p.timer_mode &&
                              link_target(g_front_ot[5]) == g_screen_tints[g_ot_buffer_index & 1].mode &&
                              !is_end_tag(g_top_ot[3]) && !ot_is_table_entry(g_top_ot[3]) &&
                              (g_bgm_record.track_word >> 24) == 3;
            }
            if (g_continue_active && (steps_.empty() || steps_.back().first != g_continue_count) &&
                g_continue_count != kContinueCount)
                steps_.emplace_back(g_continue_count, g_frame_counter);
        }));
    }
    TaskTableEntry saved_[kTaskTableRows];
    u32 shown_ = 0;                           // the frame the count was shown first
    bool screen_ok_ = true;
    std::vector<std::pair<i16, u32>> steps_;  // count and frame of each step
};

TEST_F(ContinueScreen, TheCountStepsEverySeventyFiveFramesAndRunsOut) {
    test_support::FrameRunner r;
    u32 wave_paused = 0;
    run(r, [&](u32) { wave_paused = g_stage.wave_frames; });
    ASSERT_EQ(g_stage.result, 0);
    EXPECT_TRUE(screen_ok_);
    ASSERT_EQ(steps_.size(), 20u);  // 19 .. 0; the step to -1 ends the screen
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        EXPECT_EQ(steps_[i].first, 19 - i32(i));
        EXPECT_EQ(steps_[i].second, shown_ + 75 * (i + 1)) << i;
    }
    EXPECT_EQ(g_frame_counter, shown_ + 75 * 21);
    EXPECT_EQ(g_continue_count, -1);
    EXPECT_EQ(g_continue_active, 0);
    EXPECT_EQ(g_scene_freeze, 0);
    EXPECT_FALSE(g_bgm_pending_row);  // the music stopped
    // The stage's tasks stood still and go on again.
    EXPECT_LE(g_stage.wave_frames, 13u);
    r.run(2);
    EXPECT_GT(g_stage.wave_frames, wave_paused);
}

TEST_F(ContinueScreen, ConfirmPressesSpeedTheCountAndAContinueBringsTheMusicBack) {
    test_support::FrameRunner r;
    u32 presses = 0, joined = 0;
    bool tinted = true;
    run(r, [&](u32 f) {
        // From the first step on: cross on every other frame, five times;
        // then the player joins, and chooses a ship a few frames later.
        const bool pressing = !steps_.empty() && presses < 10;
        if (pressing) ++presses;
        r.input().set_key(host::scan::Z, pressing && (presses & 1));
        if (steps_.size() == 6 && joined == 0) {
            g_players[0].present = 1;
            joined = f;
        }
        if (joined && f == joined + 5) g_players[0].active = 1;
        if (joined && f > joined + 1 && f < joined + 5) tinted &= g_screen_tint_kind == kTintDark && !g_continue_active;
    });
    ASSERT_EQ(g_stage.result, 1);
    ASSERT_EQ(steps_.size(), 6u);
    for (std::size_t i = 1; i < steps_.size(); ++i) {
        EXPECT_EQ(steps_[i].first, 19 - i32(i));
        EXPECT_EQ(steps_[i].second - steps_[i - 1].second, 2u) << i;  // one step a press
    }
    EXPECT_TRUE(tinted);
    // The interrupted track comes back, fading in over 30 frames.
    EXPECT_EQ(g_bgm_record.track_word >> 24, 7u);
    EXPECT_EQ(g_stream_state, kStreamStart);
    EXPECT_EQ(g_bgm_fade_in, 1);
    EXPECT_EQ(g_bgm_fade_total, 30);
    EXPECT_EQ(g_screen_tint_kind, kTintNone);
    EXPECT_EQ(g_overlay_screen_on, 0);
    EXPECT_EQ(g_scene_freeze, 0);
    EXPECT_EQ(g_stage_running, 1);
    EXPECT_EQ(g_pause_request, 0);
}

// The screen as play shows it, over the sample font pack and the play pack:
// the panel, its "Continue?" and "TIMER" and the count in digits, the two
// lines of text over the dark tint.
TEST_F(ContinueScreen, TheSampleDataDrawsThePanelAndItsDigits) {
    test_support::FrameRunner r;
    // The font pack and the play pack (the countdown's digits), as a game
    // has them in video memory.
    ASSERT_TRUE(tools::write_resource_files(
        r.folder(), {tools::data_layout::kFontPackFile, tools::play_pages_layout::kPlayPackFiles[0]}));
    texture_pack_load(tools::data_layout::kFontPackFile);
    texture_pack_load(tools::play_pages_layout::kPlayPackFiles[0]);
    ASSERT_TRUE(test_support::wait_for("the count's 17", 400, [] { return g_continue_active && g_continue_count == 17; },
                                       [&] { r.run(1); }));
    ASSERT_EQ(g_continue_count, 17);
    EXPECT_TRUE(test_support::matches_golden_frame(std::string(VT_SOURCE_DIR) +
                                                   "/tests/game/flow/golden/continue_screen.png"));
}

}  // namespace
