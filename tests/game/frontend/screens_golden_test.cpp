// Golden frames of the option mode's main menu and of a card dialog's
// message, drawn by the real game frame headless.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include "game/frontend/card_dialogs.h"
#include "game/frontend/option_mode.h"
#include "game/frontend/screens/menu_tables.h"
#include "game/frontend/screens/option_screens.h"
#include "game/runtime/display.h"
#include "game/draw2d/transition.h"
#include "game/runtime/resource_sets.h"
#include "tests/game/frontend/screens_fixture.h"
#include "tests/support/golden_frame.h"
#include "tests/support/bounded_wait.h"

namespace frontend_test {
namespace {

std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/frontend/golden/" + name + ".png";
}

void option_body() {
    task_create(-kTaskTransition, 0, 0);
    display_set_512();
    resource_set_load(g_resource_set_options);
    option_mode();
}

class ScreenFrames : public RecordsTest {};

// The main menu once its opening has run, the cursor on the data item.
TEST_F(ScreenFrames, OptionMainMenu) {
    g_settings.gallery_level = 1;  // an unviewed picture: the gallery's mark
    ScreenRunner r(option_body);
    ASSERT_TRUE(test_support::wait_for("the main menu's input", 300, [] { return option_screen_ready(kClassMainMenu); },
                                       [&] { r.frames(1); }));
    r.press(key::Down);
    r.press(key::Down);
    r.frames(6);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("option_main_menu")));
}

// The data screen's save question: its window hides the menu behind it.
TEST_F(ScreenFrames, OptionSaveQuestion) {
    ScreenRunner r(option_body);
    ASSERT_TRUE(test_support::wait_for("the main menu's input", 300, [] { return option_screen_ready(kClassMainMenu); },
                                       [&] { r.frames(1); }));
    r.press(key::Down);
    r.press(key::Down);
    r.press(key::Cross);
    ASSERT_TRUE(test_support::wait_for("the data screen's input", 300, [] { return option_screen_ready(kClassData); },
                                       [&] { r.frames(1); }));
    r.press(key::Down);
    r.press(key::Cross);
    ASSERT_TRUE(r.wait_message(kMenuOption, kMsgAskSave));
    r.frames(4);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("option_save_question")));
}

// The save dialog's "saved" message after a write to an empty card.
TEST_F(ScreenFrames, SaveDialogMessage) {
    g_settings.flags = kSettingsAutoSave;
    ScreenRunner r(card_save_dialog);
    ASSERT_TRUE(r.wait_message(kMenuSaveDialog, card_save_message(0, false), 600));
    r.frames(4);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("save_dialog_saved")));
}

}  // namespace
}  // namespace frontend_test
