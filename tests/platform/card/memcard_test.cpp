#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <set>
#include <string>
#include <vector>
#include "host/debug.h"
#include "host/fs.h"
#include "platform/card/memcard.h"
#include "platform/display/screen_notice.h"
#include "tests/support/file_permissions.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::CurrentDir;
using testing_support::FilePermissionsBind;
using testing_support::PermissionCases;
using testing_support::open_descriptors;
using testing_support::FileSizeLimit;
using testing_support::TempDir;

// The temporary files in a card folder, by name.
using Names = std::set<std::string>;
Names temps_in(const TempDir& dir, const char* folder) {
    Names out;
    for (const auto& e : std::filesystem::directory_iterator(dir.file(folder))) {
        const std::string name = e.path().filename().string();
        if (name.ends_with(".tmp")) out.insert(name);
    }
    return out;
}

// A file held as a copy of the program holds its save under way: created
// and locked until the holder ends.
class HeldFile {
public:
    explicit HeldFile(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        EXPECT_GE(fd_, 0) << path;
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~HeldFile() { ::close(fd_); }

private:
    int fd_;
};

class Memcard : public ::testing::Test {
protected:
    void SetUp() override {
        memcard_close();
        memcard_create_folders();
    }
    void TearDown() override { memcard_close(); }
    std::pair<i32, i32> last() {
        i32 c = -1, r = -1;
        EXPECT_EQ(memcard_last_result(0, &c, &r), 1);
        return {c, r};
    }
    TempDir dir_;
    CurrentDir cwd_{dir_.path()};
};

// A new card file appears whole, by the write that follows the create: a
// kill between the two leaves no card file (never an empty one).
TEST_F(Memcard, CreateReportsNewExistingAndFailure) {
    EXPECT_EQ(memcard_create(0, "SAVE"), kCardDone);
    EXPECT_FALSE(dir_.exists("A/SAVE"));
    EXPECT_TRUE(temps_in(dir_, "A").empty());
    std::vector<u8> block(128, 0x5A);
    EXPECT_EQ(memcard_write(0, "SAVE", block.data(), 0, 128), 1);
    EXPECT_FALSE(dir_.exists("A/SAVE")) << "not before the close";
    memcard_close();
    EXPECT_EQ(dir_.read("A/SAVE"), std::string(128, 0x5A));
    EXPECT_EQ(memcard_create(0, "SAVE"), kCardExists);
    dir_.write("B/SAVE", "keep");
    EXPECT_EQ(memcard_create(16, "SAVE", 14), kCardExists);
    EXPECT_EQ(dir_.read("B/SAVE"), "keep");
    // A slot whose folder cannot exist (a file stands in its place): refused,
    // and said on standard error once.
    TempDir other;
    CurrentDir in_other(other.path());
    other.write("A", "not a folder");
    host::DebugCapture told;
    EXPECT_EQ(memcard_create(0, "SAVE"), kCardNoFolder);
    EXPECT_EQ(memcard_write(0, "SAVE", block.data(), 0, 128), 1);
    EXPECT_EQ(last(), std::make_pair(kCardCmdWrite, kCardCannotOpen));
    EXPECT_EQ(told.count("vanterrow: cannot save"), 1) << told.text();
}

// A save the system refuses fails with a result the game's messages take
// for "not saved" (never 4, an unformatted card, whose message offers to
// format the card), keeps the old card file and leaves nothing behind, and
// its reason is held on the screen. The read-only cases take away the
// capabilities with which root passes over file permissions.
TEST_F(Memcard, RefusedSavesFailAndSayWhyOnTheScreen) {
    struct Case {
        const char* what;
        const char* card_file;  // the card file's content, or null for none
        bool file_is_folder, folder_is_file, file_unreadable, folder_read_only;
        i32 created;  // memcard_create; an existing file is then written over
        std::vector<std::string> notice;
    };
    const std::vector<std::string> read_only = {"NOT SAVED: FOLDER A IS READ-ONLY"};
    const std::vector<std::string> unreadable = {"NOT SAVED: A/SAVE CANNOT BE READ"};
    const Case cases[] = {
        {"a file where the slot's folder belongs", nullptr, false, true, false, false, kCardNoFolder,
         {"NOT SAVED: A IS NOT A FOLDER"}},
        {"a folder where the card file belongs", nullptr, true, false, false, false, kCardCannotOpen, unreadable},
        {"a card file that cannot be read", "old save", false, false, true, false, kCardCannotOpen, unreadable},
        {"a first save into a read-only folder", nullptr, false, false, false, true, kCardCannotOpen, read_only},
        {"a save over a card file in a read-only folder", "old save", false, false, false, true, kCardExists,
         read_only},
    };
    std::vector<u8> block(128, 0x5A);
    PermissionCases permissions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!permissions.runs(c.file_unreadable || c.folder_read_only)) continue;
        TempDir card;
        CurrentDir in_card(card.path());
        if (c.folder_is_file) {
            card.write("A", "not a folder");
        } else {
            ASSERT_EQ(::mkdir(card.file("A").c_str(), 0755), 0);
            if (c.file_is_folder) ::mkdir(card.file("A/SAVE").c_str(), 0755);
            if (c.card_file) card.write("A/SAVE", c.card_file);
            if (c.file_unreadable) ::chmod(card.file("A/SAVE").c_str(), 0);
            if (c.folder_read_only) ::chmod(card.file("A").c_str(), 0555);
        }
        screen_notice_reset();
        {
            FilePermissionsBind bind;
            EXPECT_EQ(memcard_create(0, "SAVE"), c.created);
            if (c.created == kCardExists) {
                EXPECT_EQ(memcard_write(0, "SAVE", block.data(), 0, 128), 1);
                EXPECT_EQ(last(), std::make_pair(kCardCmdWrite, kCardCannotOpen));
                memcard_close();
            }
        }
        EXPECT_EQ(screen_notice_lines(), c.notice);
        ::chmod(card.file("A").c_str(), 0755);
        if (c.card_file) {
            ::chmod(card.file("A/SAVE").c_str(), 0644);
            EXPECT_EQ(card.read("A/SAVE"), c.card_file) << "the old card file stays";
        }
        if (!c.folder_is_file) {
            EXPECT_TRUE(temps_in(card, "A").empty());
        }
    }
    screen_notice_reset();
    if (permissions.left_out()) GTEST_SKIP() << PermissionCases::kLeftOut;
}

TEST_F(Memcard, ReadResultsOfTheTable) {
    dir_.write("A/SAVE", std::string(2688, 'x'));
    std::vector<u8> buf(2688);
    // Not a multiple of 128: refused, only the command recorded, file left open.
    EXPECT_EQ(memcard_read(0, "SAVE", buf.data(), 0, 100), 0);
    EXPECT_EQ(last().first, kCardCmdReadData);
    EXPECT_NE(g_card_file, nullptr);
    memcard_close();
    EXPECT_EQ(memcard_read(0, "MISSING", buf.data(), 0, 128), 1);
    EXPECT_EQ(last(), std::make_pair(kCardCmdRead, kCardCannotOpen));
    EXPECT_EQ(memcard_read(0, "SAVE", buf.data(), 2560, 256), 1);
    EXPECT_EQ(last(), std::make_pair(kCardCmdRead, kCardIoFailed)) << "a short read";
    EXPECT_EQ(memcard_read(0, "SAVE", buf.data(), 0, 2688 - 2688 % 128), 1);
    EXPECT_EQ(last(), std::make_pair(kCardCmdRead, kCardDone));
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(memcard_read_data(buf.data(), -128, 128), 1);
    EXPECT_EQ(last(), std::make_pair(kCardCmdReadData, kCardIoFailed)) << "a failed seek";
}

TEST_F(Memcard, WriteReplacesTheFileOnlyWhenItSucceeds) {
    dir_.write("A/SAVE", "old save");
    std::vector<u8> block(256, 0x5A);
    // A refused write keeps the old save.
    EXPECT_EQ(memcard_write(0, "SAVE", block.data(), 0, 100), 1);
    EXPECT_EQ(last().first, kCardCmdWrite);
    EXPECT_EQ(dir_.read("A/SAVE"), "old save") << "nothing replaces it before the close";
    memcard_close();
    EXPECT_EQ(dir_.read("A/SAVE"), "old save");
    EXPECT_TRUE(temps_in(dir_, "A").empty());
    // A write at an offset: the bytes before it read back as zeros.
    EXPECT_EQ(memcard_write(0, "SAVE", block.data(), 128, 256), 1);
    EXPECT_EQ(last(), std::make_pair(kCardCmdWrite, kCardDone));
    const u32 synced = host::folder_syncs();
    memcard_close();
    EXPECT_EQ(last(), std::make_pair(kCardCmdWrite, kCardDone)) << "replaced and synced";
    EXPECT_EQ(host::folder_syncs(), synced + 1);
    std::string saved = dir_.read("A/SAVE");
    ASSERT_EQ(saved.size(), 384u);
    EXPECT_EQ(saved.substr(0, 128), std::string(128, '\0'));
    EXPECT_EQ(saved[128], 0x5A);
    // A read-only save still loads.
    ::chmod(dir_.file("A/SAVE").c_str(), 0444);
    std::vector<u8> back(384);
    EXPECT_EQ(memcard_read(0, "SAVE", back.data(), 0, 384), 1);
    EXPECT_EQ(last(), std::make_pair(kCardCmdRead, kCardDone));
    EXPECT_EQ(back[383], 0x5A);
}

// The entries link to one another through 32-bit words: static storage.
CardDirEntry entries[16];

// A rename that cannot replace the old file (a folder stands at its name) is
// a failed write, reported by the close.
TEST_F(Memcard, FailedReplaceIsReportedByTheClose) {
    ::mkdir(dir_.file("A/SAVE").c_str(), 0755);
    dir_.write("A/SAVE/inner", "kept");
    std::vector<u8> block(128, 0x5A);
    EXPECT_EQ(memcard_write(0, "SAVE", block.data(), 0, 128), 1);
    EXPECT_EQ(last(), std::make_pair(kCardCmdWrite, kCardDone));
    memcard_close();
    EXPECT_EQ(last(), std::make_pair(kCardCmdWrite, kCardIoFailed));
    EXPECT_EQ(dir_.read("A/SAVE/inner"), "kept");
    EXPECT_TRUE(temps_in(dir_, "A").empty());
    // A refused block writes nothing: the close says so as well.
    memcard_report_ready(0);
    EXPECT_EQ(memcard_write(0, "OTHER", block.data(), 0, 100), 1);
    EXPECT_EQ(last(), std::make_pair(kCardCmdWrite, kCardDone));
    memcard_close();
    EXPECT_EQ(last(), std::make_pair(kCardCmdWrite, kCardIoFailed));
    EXPECT_FALSE(dir_.exists("A/OTHER"));
}

// A write killed before its rename leaves "<name>.tmp": it is no card file,
// and the next open of a card file of that slot removes it.
TEST_F(Memcard, StaleTemporaryFilesAreNotListedAndGoOnTheNextOpen) {
    dir_.write("A/SAVE", std::string(128, 's'));
    dir_.write("A/SAVE.tmp", "half a save");
    dir_.write("A/OTHER.tmp", "another");
    dir_.write("B/SAVE.tmp", "other slot");
    i32 count = 0;
    EXPECT_EQ(memcard_find_file(0, "*", entries, &count, 0, 15), 0);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(entries[0].name, "SAVE");
    EXPECT_EQ(entries[0].next.get(), nullptr);

    std::vector<u8> buf(128);
    EXPECT_EQ(memcard_read(0, "SAVE", buf.data(), 0, 128), 1);
    EXPECT_EQ(last(), std::make_pair(kCardCmdRead, kCardDone));
    EXPECT_FALSE(dir_.exists("A/SAVE.tmp"));
    EXPECT_FALSE(dir_.exists("A/OTHER.tmp"));
    EXPECT_TRUE(dir_.exists("B/SAVE.tmp")) << "only the opened slot";
    EXPECT_EQ(dir_.read("A/SAVE"), std::string(128, 's'));
}

// Another copy of the program saving into the same folder: its temporary
// file is held while its save is under way, and is left alone by the
// clearing of leftovers, by a format and by a save of the same card file.
TEST_F(Memcard, AnotherCopysSaveUnderWayIsLeftAlone) {
    const std::string own = "SAVE." + std::to_string(::getpid());
    dir_.write("A/SAVE.1.tmp", "left by a kill");
    HeldFile other(dir_.file("A/SAVE.2.tmp"));
    HeldFile same_id(dir_.file("A/" + own + ".tmp"));  // a copy of our id in another namespace
    std::vector<u8> block(128, 0x5A);
    EXPECT_EQ(memcard_create(0, "SAVE"), kCardDone);
    EXPECT_EQ(memcard_write(0, "SAVE", block.data(), 0, 128), 1);
    EXPECT_EQ(temps_in(dir_, "A"), (Names{own + "_1.tmp", own + ".tmp", "SAVE.2.tmp"}))
        << "the unheld leftover went; this write has a file of its own";
    memcard_close();
    EXPECT_EQ(last(), std::make_pair(kCardCmdWrite, kCardDone));
    EXPECT_EQ(dir_.read("A/SAVE"), std::string(128, 0x5A));
    EXPECT_EQ(temps_in(dir_, "A"), (Names{own + ".tmp", "SAVE.2.tmp"}));
    EXPECT_EQ(memcard_erase_slot(0), 0);
    EXPECT_FALSE(dir_.exists("A/SAVE"));
    EXPECT_EQ(temps_in(dir_, "A"), (Names{own + ".tmp", "SAVE.2.tmp"}));
}

// A save that the disk cannot hold fails and says whether an old card file
// is left: a first save leaves none.
TEST_F(Memcard, FullDiskSaysWhatIsLeft) {
    struct Case {
        const char* what;
        bool old_file;
        const char* said;
    } cases[] = {
        {"a first save", false, "no card file was made"},
        {"a save over an old one", true, "the old file is kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(dir_.file("A/SAVE").c_str());
        if (c.old_file) dir_.write("A/SAVE", "old save");
        host::DebugCapture told;
        screen_notice_reset();
        std::vector<u8> image(2688, 0x5A);
        {
            FileSizeLimit full(1024);
            EXPECT_EQ(memcard_create(0, "SAVE"), c.old_file ? kCardExists : kCardDone);
            EXPECT_EQ(memcard_write(0, "SAVE", image.data(), 0, 2688 - 2688 % 128), 1);
            EXPECT_EQ(last(), std::make_pair(kCardCmdWrite, kCardIoFailed));
            memcard_close();
        }
        EXPECT_EQ(last(), std::make_pair(kCardCmdWrite, kCardIoFailed));
        EXPECT_TRUE(told.contains(c.said)) << told.text();
        EXPECT_EQ(told.count("the old file is kept"), c.old_file ? 1 : 0) << told.text();
        EXPECT_EQ(dir_.read("A/SAVE"), c.old_file ? "old save" : "");
        EXPECT_EQ(dir_.exists("A/SAVE"), c.old_file);
        EXPECT_TRUE(temps_in(dir_, "A").empty());
        EXPECT_EQ(screen_notice_lines(), (std::vector<std::string>{"NOT SAVED: THE DISK IS FULL"}));
    }
    screen_notice_reset();
}

// Every save lets go of its file and of its lock, whether it lands, is
// refused or fails: saving again and again leaves no descriptor open.
TEST_F(Memcard, SavesLeaveNoDescriptorOpen) {
    std::vector<u8> image(2688 - 2688 % 128, 0x5A);
    struct Case {
        const char* what;
        const char* name;
        i32 size;
    } cases[] = {
        {"a first save and saves over it", "SAVE", i32(image.size())},
        {"a refused block", "SAVE", 100},
        {"a folder where the file belongs", "FOLDER", i32(image.size())},
    };
    ::mkdir(dir_.file("A/FOLDER").c_str(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = open_descriptors();
        for (int i = 0; i < 20; ++i) {
            memcard_report_ready(0);
            memcard_create(0, c.name, 1);
            memcard_write(0, c.name, image.data(), 0, c.size);
            memcard_close();
        }
        EXPECT_EQ(open_descriptors(), before);
    }
    EXPECT_EQ(dir_.read("A/SAVE").size(), image.size());
}

TEST_F(Memcard, NameMappingAndDelete) {
    std::vector<u8> block(128, 1);
    EXPECT_EQ(memcard_write(0, "A:B-C-D", block.data(), 0, 128), 1);
    memcard_close();
    EXPECT_TRUE(dir_.exists("A/A_B_C-D"));
    EXPECT_EQ(memcard_delete(0, "A_B_C-D"), kCardDone);
    EXPECT_EQ(memcard_delete(0, "A_B_C-D"), kCardCannotOpen);
    EXPECT_EQ(memcard_open(0, "NONE", 0), kCardCannotOpen);
}

TEST_F(Memcard, FindFileFillsAtMostLimitMinusOneAndCountsOneMore) {
    i32 count = 99;
    EXPECT_EQ(memcard_find_file(0, "*", entries, &count, 0, 15), 0);
    EXPECT_EQ(count, 99) << "an empty folder leaves the count";
    for (int i = 16; i >= 1; --i) dir_.write("A/file" + std::string(i < 10 ? "0" : "") + std::to_string(i), std::string(i, 'z'));
    ::mkdir(dir_.file("A/sub").c_str(), 0755);
    dir_.write("A/sub/inner", "z");
    EXPECT_EQ(memcard_find_file(0, "*", entries, &count, 15, 15), 0);
    EXPECT_EQ(count, 99) << "a start above 14 writes nothing";
    EXPECT_EQ(memcard_find_file(0, "*", entries, &count, 0, 15), 0);
    EXPECT_EQ(count, 15);
    EXPECT_STREQ(entries[0].name, "file01");
    EXPECT_EQ(entries[0].size, 1);
    EXPECT_EQ(entries[0].next.get(), &entries[1]);
    EXPECT_STREQ(entries[13].name, "file14");
    EXPECT_EQ(entries[13].next.get(), nullptr);
    EXPECT_EQ(entries[14].name[0], 0) << "the fifteenth file is counted, not listed";
    count = 0;
    EXPECT_EQ(memcard_find_file(0, "FILE1?", entries, &count, 2, 15), 0);
    EXPECT_EQ(count, 7);  // file10..file16
    EXPECT_STREQ(entries[0].name, "file12");
    // Erasing leaves the sub-folder alone and ends.
    EXPECT_EQ(memcard_erase_slot(0), 0);
    EXPECT_FALSE(dir_.exists("A/file01"));
    EXPECT_TRUE(dir_.exists("A/sub/inner"));
    EXPECT_EQ(memcard_erase_slot(1), 0);
    ::rmdir(dir_.file("B").c_str());
    EXPECT_EQ(memcard_erase_slot(1), 1);
}

TEST_F(Memcard, ReportReadyRecordsTheCheck) {
    EXPECT_EQ(memcard_report_ready(0), 1);
    EXPECT_EQ(last(), std::make_pair(kCardCmdCheck, kCardDone));
}

}  // namespace
