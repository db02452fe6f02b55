// Golden frames of the mode menu, the map page and the ship page, drawn by
// the real game frame headless over the project's own pictures.
#include <gtest/gtest.h>

#include <string>
#include "game/draw2d/transition.h"
#include "game/frontend/mode_menu.h"
#include "game/frontend/select_screen.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/resource_sets.h"
#include "tests/game/frontend/screens_fixture.h"
#include "tests/support/golden_frame.h"
#include "tools/resource_writer.h"

namespace frontend_test {
namespace {

std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/frontend/golden/" + name + ".png";
}

void menu_body() {
    task_create(-kTaskTransition, 0, 0);
    resource_set_load(g_resource_set_title);
    mode_menu();
}

void select_body() {
    task_create(-kTaskTransition, 0, 0);
    resource_set_load(g_resource_set_select);
    g_players[0].present = 1;
    g_select_running = 1;
    select_screen_task(nullptr, 0);
}

class SelectFrames : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        saved_player_ = g_players[0];
        // The screen clears its record when its task starts; the waits on
        // its pages must not see an earlier screen's.
        g_select_screen = {};
    }
    void TearDown() override {
        g_players[0] = saved_player_;
        RecordsTest::TearDown();
    }
    static void write_files(ScreenRunner& r) {
        ASSERT_TRUE(tools::write_resource_files(r.folder(), {57, tools::data_layout::kTitleFile, 56,
                                                             tools::data_layout::kSelectFile,
                                                             tools::sound_bank_header_file(5)}));
    }
    // Frames until `done` holds (false after max).
    static bool run_until(ScreenRunner& r, bool (*done)(), u32 max) {
        for (u32 i = 0; i < max; ++i) {
            if (done()) return true;
            r.frames(1);
        }
        return done();
    }

private:
    PlayerRecord saved_player_{};
};

// The second item lit, its bars drawn together.
TEST_F(SelectFrames, ModeMenu) {
    ScreenRunner r(menu_body);
    write_files(r);
    r.frames(24);
    r.press(key::Down);
    r.frames(6);
    EXPECT_EQ(g_mode_menu.cursor, 1);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("mode_menu")));
}

// The route picture in place, the first area suggested and a move to the
// next one.
TEST_F(SelectFrames, MapPage) {
    g_game_mode = kGameModeOriginal;
    ScreenRunner r(select_body);
    write_files(r);
    r.frames(130);
    r.press(key::Right);
    r.frames(20);
    EXPECT_EQ(g_select_screen.map.step, 1);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("map_page")));
}

// The ship page with the first ship turning over the globe.
TEST_F(SelectFrames, ShipPage) {
    g_game_mode = kGameModeSpecial;
    ScreenRunner r(select_body);
    write_files(r);
    ASSERT_TRUE(run_until(r, [] { return g_select_screen.title_page == 1; }, 200));
    r.frames(90);
    EXPECT_EQ(g_select_screen.ship.view.state, kViewIdle);
    EXPECT_GT(g_select_screen.ship.view.slots[g_select_screen.ship.view.slot].part_count, 0);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("ship_page")));
}

}  // namespace
}  // namespace frontend_test
