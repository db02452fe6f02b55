// The memory-card dialogs, run headless as the root flow over the real card
// files of the runner's folder, with the card check, the card type, the
// creation and the formatting scripted.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "game/frontend/card_dialogs.h"
#include "game/frontend/records/memory_card.h"
#include "game/frontend/records/save_image.h"
#include "game/runtime/pads.h"
#include "platform/card/memcard.h"
#include "tests/game/frontend/screens_fixture.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/file_permissions.h"
#include <cstddef>
#include <cstdio>
#include <sys/stat.h>

namespace frontend_test {
namespace {

// The card as the dialogs meet it.
struct Card {
    std::deque<i32> checks;   // results of the next card checks (then 0)
    std::deque<i32> creates;  // results of the next creations (then the real card's)
    i32 erase = 0;
    bool pda = false;
    std::vector<u8> write_flags;  // the operation flags of each write
};
Card* g_card = nullptr;

i32 next(std::deque<i32>& q, i32 otherwise) {
    if (q.empty()) return otherwise;
    const i32 r = q.front();
    q.pop_front();
    return r;
}

const CardPort kPort = {
    .report_ready =
        [](i32 slot) {
            // The check that starts a write (not the dialog's own check).
            if (g_card_status == kCardStatusChecking && g_card_op_flags != kCardOnlyAutoSave)
                g_card->write_flags.push_back(g_card_op_flags);
            return memcard_report_ready(slot);
        },
    .last_result =
        [](i32 slot, i32* command, i32* result) {
            memcard_last_result(slot, command, result);
            if (*command == kCardCmdCheck) *result = next(g_card->checks, 0);
            return 1;
        },
    .create =
        [](i32 slot, const char* name, i32 blocks) {
            const i32 real = memcard_create(slot, name, blocks);
            return next(g_card->creates, real);
        },
    .read = memcard_read,
    .write = memcard_write,
    .close = memcard_close,
    .type_query = card_request_done_19,
    .poll_result =
        [](i32 mode, u32* command, u32* word) {
            const i32 r = card_poll_result(mode, command, word);
            *word = g_card->pda ? 0 : 2;
            return r;
        },
    .indication_on = card_request_done_6,
    .indication_off = card_request_done_7,
    .erase_slot = [](i32) { return g_card->erase; },
};

// A file's bytes ("" when it cannot be read).
std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes below the current folder (the runner's).
void write_file(const std::string& name, const std::vector<u8>& bytes) {
    FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

class CardDialogs : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        g_card = &card_;
        g_card_port = kPort;
    }
    void TearDown() override {
        g_card_port = kCardPortReal;
        g_card = nullptr;
        RecordsTest::TearDown();
    }
    // Runs the dialog, taking every message's opening answer with cross
    // unless `answers` says otherwise ({message, keys before cross}).
    struct Answer {
        i32 message;
        std::vector<u8> keys;
    };
    std::vector<i32> run(ScreenRunner& r, MenuCopy copy, std::deque<Answer> answers = {}) {
        EXPECT_TRUE(test_support::wait_for("the dialog's return", 4000, [&] { return r.done(); }, [&] {
            i32 waiting[4];
            const i32 n = message_windows_waiting(copy, waiting, 4);
            const bool answerable = n > 0 && g_menu_copies[copy].messages[waiting[n - 1]].choices != kChoicesFromOutside;
            if (!answerable) {
                r.frames(1);
                return;
            }
            if (!answers.empty() && answers.front().message == waiting[n - 1]) {
                for (u8 k : answers.front().keys) r.press(k);
                answers.pop_front();
            }
            r.press(key::Cross);
        }));
        EXPECT_TRUE(r.done()) << "the dialog did not return";
        EXPECT_TRUE(answers.empty()) << "message " << answers.front().message << " never came";
        return r.seen(copy);
    }
    void save_file(bool damaged) {
        save_image_store();
        std::vector<u8> image(g_save_image, g_save_image + kSaveImageSize);
        image[kSaveSettingsFlagsAt] |= kSettingsAutoSave;
        if (damaged) image[kSaveChecksumAt] ^= 1;
        write_file(std::string("A/") + kSaveFileName, image);
    }
    static u8 saved_lives() {
        FILE* f = std::fopen((std::string("A/") + kSaveFileName).c_str(), "rb");
        if (!f) return 0;
        std::vector<u8> b(kSaveImageSize);
        const std::size_t n = std::fread(b.data(), 1, b.size(), f);
        std::fclose(f);
        return n == kSaveImageSize ? b[kSaveSettingsAt + offsetof(SettingsBlock, lives)] : 0;
    }
    Card card_;
};

// The start-up dialog reports the load's status with the messages of its
// table (on a PDA card its own variants) and then the closing message; no
// save, or a good one, shows neither: the reading message closes and the
// dialog ends.
TEST_F(CardDialogs, LoadStatusesBringTheirMessages) {
    struct Case {
        const char* what;
        i32 check;
        bool pda;
        int file;  // 0 none, 1 good, 2 damaged
        std::vector<i32> seen;
    };
    const Case cases[] = {
        {"no save", 0, false, 0, {5}},
        {"a good save", 0, false, 1, {5}},
        {"a damaged save", 0, false, 2, {5, 6, 3}},
        {"a read error", 2, false, 1, {5, 1, 3}},
        {"a read error on a PDA card", 2, true, 1, {5, 2, 3}},
        {"a card that cannot hold the file", 4, false, 0, {5, 0, 3}},
        {"... on a PDA card", 4, true, 0, {5, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        card_ = Card{};
        card_.checks = {c.check};
        card_.pda = c.pda;
        g_settings.lives = 3;
        ScreenRunner r(card_load_dialog);
        g_settings.lives = 7;
        if (c.file) save_file(c.file == 2);
        g_settings.lives = 3;
        EXPECT_EQ(run(r, kMenuLoadDialog), c.seen);
        EXPECT_EQ(g_settings.lives, c.file == 1 && c.check == 0 ? 7 : 3);
    }
}

// A message without a choice closes by itself after 120 frames in the card
// dialogs: the damaged-save messages pass without a key.
TEST_F(CardDialogs, MessagesCloseByThemselves) {
    ScreenRunner r(card_load_dialog);
    save_file(true);
    EXPECT_TRUE(r.finish(1200));
    EXPECT_EQ(r.seen(kMenuLoadDialog), (std::vector<i32>{5, 6, 3}));
}

TEST_F(CardDialogs, SaveStatusesBringTheirMessages) {
    struct Case {
        i32 status;
        i32 message, pda_message;
    };
    const Case cases[] = {{0, 10, 10}, {1, 12, 12}, {2, 6, 7},  {3, 11, 11},
                          {4, 2, 14},  {5, 6, 7},   {6, 8, 8},  {7, 1, 13}};
    for (const Case& c : cases) {
        EXPECT_EQ(card_save_message(c.status, false), c.message) << c.status;
        EXPECT_EQ(card_save_message(c.status, true), c.pda_message) << c.status;
    }
    EXPECT_EQ(card_format_failure_message(1, false), 12);
    EXPECT_EQ(card_format_failure_message(1, true), 12);
    EXPECT_EQ(card_format_failure_message(2, false), 6);
    EXPECT_EQ(card_format_failure_message(2, true), 7);
}

TEST_F(CardDialogs, NothingWithAutoSaveOff) {
    g_settings.flags = 0;
    ScreenRunner r(card_save_dialog);
    r.frames(2);
    EXPECT_TRUE(r.done());
    EXPECT_TRUE(card_.write_flags.empty());
}

// The first attempt may overwrite an old save (flags 8); after a failed one
// the retry writes with flags 0, so the file that is there now brings the
// question whether to overwrite it.
TEST_F(CardDialogs, RetryWritesWithoutOverwriting) {
    g_settings.flags = kSettingsAutoSave;
    card_.checks = {kCardIoFailed};
    ScreenRunner r(card_save_dialog);
    save_file(false);
    // Write error, "not saved", then the retry question (opening on "no"):
    // yes; the file exists: no; the retry question again: no.
    const std::vector<i32> seen = run(r, kMenuSaveDialog, {{0, {key::Left}}});
    EXPECT_EQ(card_.write_flags, (std::vector<u8>{kCardOverwriteOld, 0}));
    EXPECT_EQ(seen, (std::vector<i32>{16, 6, 11, 0, 16, 8, 0}));
}

TEST_F(CardDialogs, FirstAttemptOverwritesAnOldSave) {
    g_settings.flags = kSettingsAutoSave;
    g_settings.lives = 6;
    ScreenRunner r(card_save_dialog);
    save_file(false);
    EXPECT_EQ(run(r, kMenuSaveDialog), (std::vector<i32>{16, 10}));
    EXPECT_EQ(card_.write_flags, (std::vector<u8>{kCardOverwriteOld}));
    EXPECT_EQ(saved_lives(), 6);
}

// A card that cannot hold the file: declining to format goes back to the
// retry question; formatting clears the card and the save is made again at
// once.
TEST_F(CardDialogs, FormatQuestion) {
    g_settings.flags = kSettingsAutoSave;
    {
        card_.creates = {kCardCannotCreate};
        ScreenRunner r(card_save_dialog);
        const std::vector<i32> seen = run(r, kMenuSaveDialog);
        EXPECT_EQ(seen, (std::vector<i32>{16, 2, 15, 0}));
    }
    {
        card_ = Card{};
        card_.creates = {kCardCannotCreate};
        card_.checks = {0, kCardCannotCreate};
        ScreenRunner r(card_save_dialog);
        const std::vector<i32> seen = run(r, kMenuSaveDialog, {{15, {key::Right}}});
        EXPECT_EQ(seen, (std::vector<i32>{16, 2, 15, 16, 3, 16, 10}));
        EXPECT_EQ(card_.write_flags.size(), 2u);
    }
    {
        // Formatting fails with code 1: its messages, then the retry question.
        card_ = Card{};
        card_.creates = {kCardCannotCreate};
        card_.checks = {0, kCardCannotCreate};
        card_.erase = 1;
        ScreenRunner r(card_save_dialog);
        const std::vector<i32> seen = run(r, kMenuSaveDialog, {{15, {key::Right}}});
        EXPECT_EQ(seen, (std::vector<i32>{16, 2, 15, 16, 3, 12, 4, 0}));
    }
}

// A save the system refuses says that the card could not be written (or is
// not there) and that nothing was saved, then asks whether to try again:
// never the format question, however it was refused. The old save stays.
// Root passes over file permissions: the dialog runs without the
// capabilities that let it.
TEST_F(CardDialogs, ARefusedSaveSaysNotSavedAndNeverOffersToFormat) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        bool old_save, folder_is_file, file_is_folder, file_unreadable, folder_read_only;
        std::vector<i32> seen;
    };
    const std::vector<i32> write_error = {16, 6, 11, 0};
    const Case cases[] = {
        {"a file where the card folder belongs", false, true, false, false, false, {16, 12, 11, 0}},
        {"a folder where the save belongs", false, false, true, false, false, write_error},
        {"a save that cannot be read", true, false, false, true, false, write_error},
        {"a first save into a read-only folder", false, false, false, false, true, write_error},
        {"a save over an old one in a read-only folder", true, false, false, false, true, write_error},
    };
    g_settings.flags = kSettingsAutoSave;
    testing_support::PermissionCases permissions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!permissions.runs(c.file_unreadable || c.folder_read_only)) continue;
        card_ = Card{};
        ScreenRunner r(card_save_dialog);
        const std::string folder = r.folder() + "/A", save = folder + "/" + kSaveFileName;
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (c.folder_is_file) {
            write_file("A", {1, 2, 3});
        } else {
            fs::create_directory(folder);
            if (c.old_save) save_file(false);
            if (c.file_is_folder) fs::create_directory(save);
        }
        const std::string before = c.old_save ? read_bytes(save) : "";
        if (c.file_unreadable) ::chmod(save.c_str(), 0);
        if (c.folder_read_only) ::chmod(folder.c_str(), 0555);
        {
            testing_support::FilePermissionsBind bind;
            EXPECT_EQ(run(r, kMenuSaveDialog), c.seen);
        }
        ::chmod(folder.c_str(), 0755);
        if (c.old_save) {
            ::chmod(save.c_str(), 0644);
            EXPECT_EQ(read_bytes(save), before) << "the old save stays";
        }
        fs::remove_all(folder, ec);
    }
    if (permissions.left_out()) GTEST_SKIP() << testing_support::PermissionCases::kLeftOut;
}

}  // namespace
}  // namespace frontend_test
