// The option mode, run headless as the root flow would run it after the mode
// menu, driven by the keys of the default layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "game/frontend/card_dialogs.h"
#include "game/frontend/option_mode.h"
#include "game/frontend/records/memory_card.h"
#include "game/frontend/records/save_image.h"
#include "game/frontend/screens/menu_tables.h"
#include "game/frontend/screens/option_screens.h"
#include "game/runtime/display.h"
#include "game/draw2d/transition.h"
#include "game/runtime/resource_sets.h"
#include "tests/game/frontend/screens_fixture.h"
#include "tests/support/bounded_wait.h"

namespace frontend_test {
namespace {

bool file_exists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

void option_body() {
    task_create(-kTaskTransition, 0, 0);
    display_set_512();
    resource_set_load(g_resource_set_options);
    option_mode();
}

class OptionMode : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        g_settings.flags = kSettingsAutoSave;
    }
    void TearDown() override {
        r_.reset();
        RecordsTest::TearDown();
    }
    ScreenRunner& start() {
        r_ = std::make_unique<ScreenRunner>(option_body);
        return *r_;
    }
    ScreenRunner& r() { return *r_; }
    void ready(u32 screen) {
        const ::testing::AssertionResult came =
            test_support::wait_for("the screen's input", 400, [&] { return option_screen_ready(screen); },
                                   [&] { r_->frames(1); });
        if (!came) {
            for (u32 c = 0; c < kOptionClassCount; ++c)
                if (menu_object_find(kMenuOption, c)) fprintf(stderr, "live class %u\n", c);
            fprintf(stderr, "count %d item %d\n", option_object_count(), g_option_mode.main_item);
        }
        ASSERT_TRUE(came) << "screen " << screen << " does not take input";
    }
    void presses(u8 key, i32 n) {
        for (i32 i = 0; i < n; ++i) r_->press(key);
    }
    // From the main menu, the item's screen.
    void open(MainItem item) {
        ready(kClassMainMenu);
        presses(key::Down, (item - g_option_mode.main_item + kMainItemCount) % kMainItemCount);
        r_->press(key::Cross);
    }
    // Answers the waiting message: `right` steps to the right, then cross.
    void answer(i32 message, i32 right = 0) {
        ASSERT_TRUE(r_->wait_message(kMenuOption, message)) << "message " << message;
        presses(key::Right, right);
        r_->press(key::Cross);
    }
    // Leaves through the main menu's back button; success when the mode
    // ended.
    ::testing::AssertionResult leave() {
        ready(kClassMainMenu);
        r_->press(key::Triangle);
        return r_->finish(300);
    }
    bool saw(i32 message) {
        const std::vector<i32>& s = r_->seen(kMenuOption);
        return std::find(s.begin(), s.end(), message) != s.end();
    }
    std::unique_ptr<ScreenRunner> r_;
};

// Leaving with auto-save on asks to save only when a profile or setting
// differs from the start: a value changed and changed back, or the sound
// test's numbers, are no change.
TEST_F(OptionMode, ExitPromptOnlyWhenTheRecordsDiffer) {
    start();
    open(kItemGameOptions);
    ready(kClassGameOptions);
    r().press(key::Right);  // lives 4
    r().press(key::Left);   // lives 3
    r().press(key::Triangle);
    open(kItemSound);
    ready(kClassSound);
    presses(key::Right, 3);  // voice test 3
    r().press(key::Down);
    r().press(key::Right);   // music test 1
    r().press(key::Triangle);
    EXPECT_TRUE(leave());
    EXPECT_FALSE(saw(kMsgAskSave));
    EXPECT_EQ(g_settings.lives, 3);
}

// A changed setting brings the save question, which triangle cannot leave;
// "no" leaves without saving.
TEST_F(OptionMode, ExitPromptAfterAChange) {
    start();
    open(kItemGameOptions);
    ready(kClassGameOptions);
    r().press(key::Right);
    r().press(key::Triangle);
    ready(kClassMainMenu);
    r().press(key::Triangle);
    ASSERT_TRUE(r().wait_message(kMenuOption, kMsgAskSave));
    r().press(key::Triangle);
    r().frames(20);
    EXPECT_FALSE(r().done());
    r().press(key::Cross);  // the question opens on "no"
    EXPECT_TRUE(r().finish(300));
    EXPECT_EQ(g_settings.lives, 4);
    EXPECT_FALSE(file_exists(std::string("A/") + kSaveFileName));
}

// Each of the eight buttons steps its own slot (triangle too: it is a
// configurable button here); START stores slot value a of button bit k as
// k + 13 - a, no action as 32.
TEST_F(OptionMode, KeyConfigurationStoresItsSlots) {
    g_settings.flags = 0;
    start();
    open(kItemKeyConfig);
    ready(kClassKeyConfig);
    r().press(key::Triangle);  // none -> shot
    presses(key::L1, 2);       // none -> shot -> lock
    r().press(key::Cross);     // lock -> special
    r().press(key::Square);    // shot -> lock
    presses(key::Circle, 2);   // special -> none -> shot
    r().press(key::Start);
    ready(kClassMainMenu);
    const u8 expected[8] = {32, 32, 2 + 13 - 2, 32, 4 + 13 - 1, 5 + 13 - 1, 6 + 13 - 3, 7 + 13 - 2};
    EXPECT_EQ(std::vector<u8>(g_settings.key_config, g_settings.key_config + 8),
              std::vector<u8>(expected, expected + 8));
    EXPECT_TRUE(leave());
}

// Entering the game options acknowledges both unlock marks; without the
// three medals the cursor never rests on the medals row; vibration 0 starts
// no test pulse, another level does.
TEST_F(OptionMode, GameOptions) {
    select_profile(0, "BOB").medals = kMedalNewUnlock;
    g_settings.flags |= kSettingsUnlockNew;
    start();
    open(kItemGameOptions);
    ready(kClassGameOptions);
    EXPECT_EQ(g_settings.flags & kSettingsUnlockNew, 0);
    EXPECT_EQ(g_profiles[0].medals, 0);
    std::vector<i8> rows;
    for (i32 i = 0; i < 6; ++i) {
        r().press(key::Down);
        rows.push_back(g_option_mode.game_row);
    }
    EXPECT_EQ(rows, (std::vector<i8>{1, 2, 3, 5, 0, 1}));
    r().press(key::Down);  // vibration, 2
    r().press(key::Right);
    EXPECT_EQ(g_settings.vibration, 0);
    EXPECT_EQ(menu_object_find(kMenuOption, kClassVibrationPulse), nullptr);
    r().press(key::Right);
    EXPECT_EQ(g_settings.vibration, 1);
    EXPECT_NE(menu_object_find(kMenuOption, kClassVibrationPulse), nullptr);
    r().press(key::Triangle);
    ready(kClassMainMenu);
}

// The gallery opens from the main menu, shows its first picture (marked
// viewed) and gives the main menu back.
TEST_F(OptionMode, GalleryFromTheMainMenu) {
    g_settings.gallery_viewed = 0;
    start();
    open(kItemGallery);
    r().frames(20);
    EXPECT_EQ(g_settings.gallery_viewed, 1u);
    EXPECT_EQ(g_card_status, -1);
    r().press(key::Triangle);
    ready(kClassMainMenu);
    EXPECT_EQ(g_card_status, 0);
    EXPECT_EQ(g_option_mode.main_item, kItemGallery);
}

class OptionProfiles : public OptionMode {
protected:
    void SetUp() override {
        OptionMode::SetUp();
        ProfileRecord& bob = select_profile(0, "BOB");
        bob.last_route = 12;
        bob.launches = 40;
        std::memcpy(g_profiles[1].name, "AMY", 3);
        g_ranking_tables[0][1][3].profile = 0;
        g_ranking_tables[1][4][0].profile = 0;
        g_ranking_tables[0][0][5].profile = 1;
    }
    // From the data screen, the profile list, then the editor of the entry
    // `steps` to the right of the cursor's start.
    void edit(i32 steps) {
        ready(kClassData);
        presses(key::Down, (2 - g_option_mode.data_row + 4) % 4);
        r().press(key::Cross);
        r().frames(2);
        presses(key::Right, steps);
        r().press(key::Cross);
        r().frames(2);
    }
    std::string ranking_name(u32 mode, u32 ship, u32 place) {
        return std::string(reinterpret_cast<const char*>(g_ranking_tables[mode][ship][place].name), 3);
    }
};

// Renaming a profile renames its ranking entries.
TEST_F(OptionProfiles, RenameUpdatesTheRankingEntries) {
    start();
    open(kItemData);
    edit(0);  // the list is sorted by name and starts on the selected profile: BOB
    r().press(key::Right);  // OK -> the first letter
    r().press(key::Down);   // B -> C
    r().press(key::Left);   // -> OK
    r().press(key::Cross);
    r().frames(20);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_profiles[0].name), 3), "COB");
    EXPECT_EQ(ranking_name(0, 1, 3), "COB");
    EXPECT_EQ(ranking_name(1, 4, 0), "COB");
    EXPECT_NE(ranking_name(0, 0, 5), "COB");
    EXPECT_EQ(g_settings.profile, 0);
    ready(kClassData);
}

// Deleting a profile gives its ranking entries up, moves the selection to
// the lowest other named profile (none: -1) and clears the word of its name
// and last route, keeping the rest of its record.
TEST_F(OptionProfiles, DeleteClearsTheNameAndLastRoute) {
    start();
    open(kItemData);
    edit(0);  // BOB
    r().press(key::Left);  // DELETE
    r().press(key::Cross);
    answer(kMsgAskDelete, 1);
    r().frames(40);
    EXPECT_EQ(g_profiles[0].name[0] | g_profiles[0].name[1] | g_profiles[0].name[2], 0);
    EXPECT_EQ(g_profiles[0].last_route, 0);
    EXPECT_EQ(g_profiles[0].launches, 40);
    EXPECT_EQ(g_ranking_tables[0][1][3].profile, kNoProfile);
    EXPECT_EQ(g_ranking_tables[1][4][0].profile, kNoProfile);
    EXPECT_EQ(g_ranking_tables[0][0][5].profile, 1);
    EXPECT_EQ(g_settings.profile, 1);
    // The only profile left.
    edit(0);  // AMY
    r().press(key::Left);
    r().press(key::Cross);
    answer(kMsgAskDelete, 1);
    r().frames(40);
    EXPECT_EQ(g_settings.profile, -1);
    EXPECT_EQ(g_ranking_tables[0][0][5].profile, kNoProfile);
    ready(kClassData);
}

// A setting changed in the option mode and saved to the card is there after
// a restart: the start-up dialog of the next run reads it back.
TEST_F(OptionMode, SavedSettingReadBackAfterARestart) {
    g_settings.flags = 0;
    std::vector<u8> saved;
    {
        ScreenRunner& first = start();
        open(kItemGameOptions);
        ready(kClassGameOptions);
        presses(key::Right, 4);  // lives 7
        r().press(key::Triangle);
        open(kItemData);
        ready(kClassData);
        presses(key::Down, 3);   // AUTO SAVE
        r().press(key::Cross);
        answer(kMsgAskAutoSave, 1);  // opens on "off": right, to "on"
        r().frames(20);
        r().press(key::Up);       // SAVE
        r().press(key::Up);
        r().press(key::Cross);
        answer(kMsgAskSave, 1);   // opens on "no"
        ASSERT_TRUE(r().wait_message(kMenuOption, kMsgSaved));
        r().press(key::Cross);
        ready(kClassData);
        r().press(key::Triangle);
        EXPECT_TRUE(leave());
        // Saved: leaving asks nothing more.
        EXPECT_EQ(std::count(r().seen(kMenuOption).begin(), r().seen(kMenuOption).end(), kMsgAskSave), 1);
        FILE* f = std::fopen((first.folder() + "/A/" + kSaveFileName).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        saved.resize(kSaveImageSize);
        EXPECT_EQ(std::fread(saved.data(), 1, saved.size(), f), saved.size());
        std::fclose(f);
        r_.reset();
    }
    g_settings = kSettingsDefaults;
    ScreenRunner second(card_load_dialog);
    FILE* f = std::fopen((second.folder() + "/A/" + kSaveFileName).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(saved.data(), 1, saved.size(), f);
    std::fclose(f);
    EXPECT_TRUE(second.finish(1500));
    EXPECT_EQ(g_settings.lives, 7);
    EXPECT_TRUE(g_settings.flags & kSettingsAutoSave);
}

}  // namespace
}  // namespace frontend_test
