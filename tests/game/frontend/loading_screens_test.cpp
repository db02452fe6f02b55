// The LOADING and GENERATING screens: their rows by the next stage, the
// hand-over with the flow, the recurring sound and the fade-out.
#include <string>
#include <vector>

#include "game/frontend/loading_screens.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/sprite_pair.h"
#include "game/runtime/sound_effects.h"
#include "tests/game/frontend/play_screen_fixture.h"

namespace frontend_test {
namespace {

class LoadingScreens : public PlayScreenTest {
protected:
    void SetUp() override {
        PlayScreenTest::SetUp();
        task_system_init();
        std::memcpy(saved_sequence_, g_stage_sequence, sizeof saved_sequence_);
        saved_index_ = g_stage_index;
    }
    void TearDown() override {
        std::memcpy(g_stage_sequence, saved_sequence_, sizeof saved_sequence_);
        g_stage_index = saved_index_;
        g_interstitial_state = 0;
        PlayScreenTest::TearDown();
    }
    InterstitialWork& work() { return *static_cast<InterstitialWork*>(screen_work_area()); }
    // Every front-table entry ends within a sane number of packets.
    static bool chains_end() {
        for (u32 e = 0; e < kFrontOtSize; ++e) {
            u32 a = g_front_ot[e];
            u32 n = 0;
            while (!is_end_tag(a) && !ot_is_table_entry(a)) {
                if (a == 0 || ++n > 4096) return false;
                a = *from32<u32>(a);
            }
        }
        return true;
    }
    // Runs the screen: the flow reports the stage loaded `ready` frames in;
    // the frames until its task ended (-1 if it did not within the limit).
    i32 run(TaskEntry* screen, i32 ready) {
        g_interstitial_state = 1;
        void* p = task_create(kTaskCallOverlay, fn_addr32(screen), 0);
        EXPECT_NE(p, nullptr);
        for (i32 f = 0; f < 600; ++f) {
            now_ = f;
            if (f == ready) g_interstitial_state = 2;
            tables();
            task_run_all();
            task_tidy();
            EXPECT_TRUE(chains_end()) << f;
            bool alive = false;
            for (const Ptr32<TaskSlot>& slot : g_task_active) alive |= slot && slot->task_id == kTaskCallOverlay;
            if (!alive) return f;
        }
        return -1;
    }
    static inline i32 now_ = 0;  // the frame run() is in
    u8 saved_sequence_[kStageSequenceLength]{};
    u8 saved_index_ = 0;
};

TEST_F(LoadingScreens, TheRowsNameTheNextStage) {
    struct Case {
        u8 next;
        const char* loading;
        const char* boss;
    } cases[] = {{2, "INTELLIGENCE", "ERROR 2"}, {8, "AWARENESS", "ERROR 8"}, {9, "ERROR 9", "\"ant-maxim\""},
                 {19, "ERROR 19", "\"infinity\""}, {12, "ERROR 12", "\"Pro-tor\""}, {0, "ERROR 0", "ERROR 0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(loading_stage_name(c.next)), c.loading);
        EXPECT_EQ(std::string(generating_boss_name(c.next)), c.boss);
    }
    const u8 special[kStageSequenceLength] = {1, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16, 8, 9, 19};
    std::memcpy(g_stage_sequence, special, sizeof special);
    g_stage_index = 10;  // after stage 16 in the special mode
    EXPECT_EQ(interstitial_next_stage(), 8);
    g_stage_index = 13;
    EXPECT_EQ(interstitial_next_stage(), 0);
}

// Bank 1's requests: the frame of each play, the volumes asked for.
std::vector<std::pair<i32, i32>> g_plays;  // frame, program
std::vector<i32> g_volumes;

TEST_F(LoadingScreens, TheScreensShowUntilTheStageIsLoadedThenFadeAndHandOver) {
    const u8 sequence[kStageSequenceLength] = {1, 2, 12, 4, 14, 6, 16, 8, 9, 19};
    std::memcpy(g_stage_sequence, sequence, sizeof sequence);
    struct Sound {
        i32 program, period;
    };
    const Sound sounds[] = {{63, 180}, {62, 90}};
    const SoundRequestHook saved_hook = g_se_request_hook;
    const SoundVolumeHook saved_volume_hook = g_se_volume_hook;
    g_se_request_hook = [](i32 bank, i32 program, SoundRequest request) {
        if (bank == 1) g_plays.emplace_back(request == SoundRequest::kPlay ? now_ : -1, program);
    };
    g_se_volume_hook = [](i32 bank, i32, i32 volume) {
        if (bank == 1) g_volumes.push_back(volume);
    };
    for (TaskEntry* screen : {&loading_screen_task, &generating_screen_task}) {
        const Sound& sound = sounds[screen == &generating_screen_task];
        g_plays.clear();
        g_volumes.clear();
        g_stage_index = 7;  // after stage 8: the next is 9
        const i32 end = run(screen, 200);
        // The screen's sound recurs every period from its first frame.
        ASSERT_GE(g_plays.size(), 2u);
        for (std::size_t k = 0; k < g_plays.size(); ++k) {
            EXPECT_EQ(g_plays[k].second, sound.program);
            EXPECT_EQ(g_plays[k].first, g_plays[0].first + i32(k) * sound.period) << k;
        }
        EXPECT_EQ(g_plays.size(), std::size_t((end - g_plays[0].first - 1) / sound.period + 1));
        // Set-up 3 frames, 200 of showing, 62 of fading; the state goes back to 0.
        EXPECT_GE(end, 200 + 62) << (screen == &loading_screen_task);
        EXPECT_LE(end, 200 + 62 + 4);
        EXPECT_EQ(g_interstitial_state, 0);
        for (const InterstitialBlock& b : work().blocks) EXPECT_EQ(b.state, kBlockDone);
        // The fade-out task lives 39 frames more.
        i32 exit_frames = 0;
        for (; exit_frames < 60; ++exit_frames) {
            bool alive = false;
            for (const Ptr32<TaskSlot>& slot : g_task_active) alive |= slot && slot->task_id == kTaskCallScript;
            if (!alive) break;
            tables();
            task_run_all();
            task_tidy();
        }
        EXPECT_GE(exit_frames, 39);
        EXPECT_LE(exit_frames, 41);
        // The exit fades the sound out in 39 steps, then stops it.
        ASSERT_EQ(g_volumes.size(), 39u);
        for (std::size_t k = 0; k < g_volumes.size(); ++k)
            EXPECT_EQ(g_volumes[k], (159744 - 4096 * i32(k)) / 40) << k;
        EXPECT_EQ(g_plays.back(), (std::pair<i32, i32>{-1, sound.program})) << "stopped";
    }
    g_se_request_hook = saved_hook;
    g_se_volume_hook = saved_volume_hook;
}

TEST_F(LoadingScreens, ARowWhosePanelNeverOpenedStillFadesAndReports) {
    g_stage_index = 0;
    const i32 end = run(&loading_screen_task, 3);
    EXPECT_GT(end, 0);
    EXPECT_LT(end, 80);
    EXPECT_EQ(work().blocks[3].counter < 70, true);
    EXPECT_EQ(work().panels[3].state, -1);  // never opened
    EXPECT_EQ(g_interstitial_state, 0);
}

// Each screen's parts by name: its set-up (the GENERATING boss row in the
// large glyphs), the title's step opening its panel above the plate, the
// rows' step opening theirs beside the rows, and the shared fade.
TEST_F(LoadingScreens, ThePartsOfEachScreen) {
    const u8 sequence[kStageSequenceLength] = {1, 2, 12, 4, 14, 6, 16, 8, 9, 19};
    std::memcpy(g_stage_sequence, sequence, sizeof sequence);
    g_stage_index = 7;  // the next stage is 9
    InterstitialWork& w = work();
    struct Case {
        void (*setup)(InterstitialWork*);
        void (*title_step)(InterstitialBlock*, WindowPanel*);
        void (*rows_step)(InterstitialBlock*, WindowPanel*, i32);
        u16 third_row_page;
        i32 row_panel_dx, row_panel_dy;
    };
    const Case cases[] = {{loading_screen_setup, loading_title_step, loading_rows_step, kFontPage, -58, 28},
                          {generating_screen_setup, generating_title_step, generating_rows_step, kLargeFontPage, 20, 8}};
    for (const Case& c : cases) {
        c.setup(&w);
        EXPECT_EQ(w.blocks[0].count, 1) << "the plate";
        EXPECT_EQ(w.blocks[3].page, c.third_row_page);
        tables();
        c.title_step(&w.blocks[0], &w.panels[0]);
        EXPECT_EQ(w.panels[0].state, 0) << "opened on counter 0";
        EXPECT_EQ(w.panels[0].centre_x, w.blocks[0].x + 2);
        EXPECT_EQ(w.panels[0].centre_y, w.blocks[0].y - 46);
        for (i32 f = 0; f < 10; ++f) c.rows_step(&w.blocks[1], &w.panels[1], 3);
        EXPECT_EQ(w.panels[1].state, -1) << "the first row opens ten frames later";
        c.rows_step(&w.blocks[1], &w.panels[1], 3);
        EXPECT_EQ(w.panels[1].state, 0);
        EXPECT_EQ(w.panels[1].centre_x, w.blocks[1].x + c.row_panel_dx);
        EXPECT_EQ(w.panels[1].centre_y, w.blocks[1].y + c.row_panel_dy);
        EXPECT_EQ(w.panels[2].state, -1);
    }
    PacketSprite run[2] = {};
    for (const auto& [step, grey] : {std::pair{0, 96u}, {30, 48u}, {60, 0u}, {61, 0u}}) {
        interstitial_row_fade(run, step, 2);
        for (const PacketSprite& g : run) {
            EXPECT_EQ(g.r, grey) << step;
            EXPECT_EQ(g.b, grey) << step;
            EXPECT_EQ(g.code, 0x64) << step;
        }
    }
}

// The next after-stage screen starts while the last one still shows (a
// stage shorter than the fade): the earlier screen ends, and the work area
// they share is taken a frame later, so that nothing it linked into the
// frame's tables is overwritten before the frame is drawn.
TEST_F(LoadingScreens, AScreenThatTakesOverLeavesTheFramesChainsWhole) {
    g_stage_index = 0;
    g_interstitial_state = 1;
    ASSERT_NE(task_create(kTaskCallOverlay, fn_addr32(&loading_screen_task), 0), nullptr);
    for (i32 f = 0; f < 80; ++f) {
        if (f == 40) g_interstitial_state = 2;
        // The new screen's first run follows the old screen's in the frame.
        if (f == 50) task_create(kTaskCallOverlay, fn_addr32(&generating_screen_task), 0);
        tables();
        task_run_all();
        task_tidy();
        ASSERT_TRUE(chains_end()) << f;
    }
    u32 screens = 0;
    for (const Ptr32<TaskSlot>& slot : g_task_active) screens += slot && slot->task_id == kTaskCallOverlay;
    EXPECT_EQ(screens, 1u);
}

}  // namespace
}  // namespace frontend_test
