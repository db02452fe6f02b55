// The LOADING and GENERATING screens: their rows by the next stage, the
// hand-over with the flow, the recurring sound and the fade-out.
#include <string>

#include "game/frontend/loading_screens.h"
#include "game/draw2d/sprite_pair.h"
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

TEST_F(LoadingScreens, TheScreensShowUntilTheStageIsLoadedThenFadeAndHandOver) {
    const u8 sequence[kStageSequenceLength] = {1, 2, 12, 4, 14, 6, 16, 8, 9, 19};
    std::memcpy(g_stage_sequence, sequence, sizeof sequence);
    for (TaskEntry* screen : {&loading_screen_task, &generating_screen_task}) {
        g_stage_index = 7;  // after stage 8: the next is 9
        const i32 end = run(screen, 120);
        // Set-up 3 frames, 120 of showing, 62 of fading; the state goes back to 0.
        EXPECT_GE(end, 120 + 62) << (screen == &loading_screen_task);
        EXPECT_LE(end, 120 + 62 + 4);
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
    }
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

}  // namespace
}  // namespace frontend_test
