// Golden frames of the pictures a new player meets on the sample data
// folder: a title picture, the START prompt, the ranking screen with its
// background, and the plates of the LOADING and GENERATING screens, drawn
// by the real game frame headless through the frame runner.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include "game/frontend/attract.h"
#include "game/frontend/loading_screens.h"
#include "game/frontend/ranking_display.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "host/debug.h"
#include "host/ptr32.h"
#include "tests/game/frontend/screens_fixture.h"
#include "tests/support/golden_frame.h"
#include "tools/resource_writer.h"

namespace frontend_test {
namespace {

std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/frontend/golden/" + name + ".png";
}

class AttractFrames : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        std::memcpy(saved_sequence_, g_stage_sequence, sizeof saved_sequence_);
        saved_index_ = g_stage_index;
        g_ranking_display = nullptr;
        g_ranking_cycle = 0;
    }
    void TearDown() override {
        std::memcpy(g_stage_sequence, saved_sequence_, sizeof saved_sequence_);
        g_stage_index = saved_index_;
        g_interstitial_state = 0;
        g_attract_cycle = 0;
        g_attract = {kAttractIdle, -1, -1};
        // The runner's end left it pointing into its heap.
        g_ranking_display = nullptr;
        RecordsTest::TearDown();
    }
    // The sample folder's font pack (with the plates), ranking set and title
    // pictures beside the screens' own files.
    static void add_sample_files(ScreenRunner& r) {
        EXPECT_TRUE(tools::write_resource_files(r.folder(), {28, 54, 223, 235, 236, 237}));
    }
    u8 saved_sequence_[kStageSequenceLength]{};
    u8 saved_index_ = 0;
};

// The second pass's title picture, faded in.
TEST_F(AttractFrames, TitlePicture) {
    g_attract_cycle = 1;
    ScreenRunner r([] { attract_picture_screen(); });
    add_sample_files(r);
    r.frames(60);
    EXPECT_EQ(g_attract.picture_pack, 236);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("attract_title_picture")));
}

// The START prompt in the small font with the sample folder's colour
// tables, at its brightest.
TEST_F(AttractFrames, StartPrompt) {
    ScreenRunner r([] {
        texture_pack_load(28);
        display_set_320();
        task_create(kTaskCallOverlay, fn_addr32(&attract_start_prompt_task), 0);
    });
    add_sample_files(r);
    r.frames(17);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("attract_start_prompt")));
}

// The first ranking display of the loop over its background; its page
// turns after 600 frames, and the rows rebuilt for the new page leave every
// frame's drawing whole.
TEST_F(AttractFrames, RankingScreen) {
    ScreenRunner r([] { attract_ranking_screen(0); });
    add_sample_files(r);
    r.frames(200);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("attract_ranking")));
    host::DebugCapture log;
    r.frames(500);
    ASSERT_NE(g_ranking_display, nullptr);
    EXPECT_EQ(g_ranking_display->rows[0].page, 1);
    EXPECT_EQ(log.count("walk stopped"), 0) << log.text();
}

// The plate and the rows of each screen once they have opened: after stage
// 1 the LOADING screen names stage 2, after stage 8 GENERATING names the
// final boss.
TEST_F(AttractFrames, LoadingScreenPlates) {
    struct Case {
        const char* golden;
        u8 stages[3];
        TaskEntry* screen;
    };
    static const Case cases[] = {
        {"loading_screen", {1, 2, 0}, loading_screen_task},
        {"generating_screen", {8, 9, 0}, generating_screen_task},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        std::memset(g_stage_sequence, 0, sizeof g_stage_sequence);
        std::memcpy(g_stage_sequence, c.stages, sizeof c.stages);
        g_stage_index = 0;
        static TaskEntry* screen;
        screen = c.screen;
        ScreenRunner r([] {
            texture_pack_load(28);
            display_set_320();
            g_interstitial_state = 1;
            task_create(kTaskCallOverlay, fn_addr32(screen), 0);
        });
        add_sample_files(r);
        r.frames(100);
        EXPECT_TRUE(test_support::matches_golden_frame(golden(c.golden)));
    }
}

}  // namespace
}  // namespace frontend_test
