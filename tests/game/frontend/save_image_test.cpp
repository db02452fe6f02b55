#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include <vector>
#include "game/frontend/records.h"
#include "game/frontend/records/memory_card.h"
#include "game/frontend/records/save_image.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "host/le_bytes.h"
#include "platform/card/memcard.h"
#include "tests/game/frontend/records_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/save_image_writer.h"

namespace {

namespace layout = tools::save_image_layout;
using frontend_test::g_player;
using frontend_test::RecordsTest;
using testing_support::CurrentDir;
using testing_support::TempDir;

const std::string kSavePath = std::string("A/") + layout::kFileName;

// Everything a load may change, as bytes.
std::vector<u8> records_snapshot() {
    std::vector<u8> out;
    auto add = [&](const void* p, std::size_t n) {
        const u8* b = static_cast<const u8*>(p);
        out.insert(out.end(), b, b + n);
    };
    add(g_ranking_tables, sizeof g_ranking_tables);
    add(g_profiles, sizeof g_profiles);
    add(&g_settings, sizeof g_settings);
    add(g_save_image, sizeof g_save_image);
    return out;
}

tools::SaveImageSpec sample_spec() {
    tools::SaveImageSpec spec;
    spec.rankings = {{.mode = 0, .ship = 0, .place = 0, .score = 777777, .name = "TOP", .profile = 1},
                     {.mode = 1, .ship = 4, .place = 13, .score = 123, .name = "LOW", .profile = 255}};
    tools::SaveProfile p;
    p.index = 1;
    p.name = "JOE";
    p.best_by_mode[1][2] = 4242;
    p.best_by_ship[2] = 4242;
    p.medals = 0x05;
    p.launches = 17;
    p.last_route = 100;
    p.routes_flown = {0, 100, 124};
    spec.profiles = {p};
    spec.settings.profile = 1;
    spec.settings.lives = 5;
    spec.settings.se_volume = 40;
    spec.settings.flags = layout::kFlagAutoSave;
    spec.settings.pda_best = 99;
    return spec;
}

class SaveImage : public RecordsTest {};

TEST_F(SaveImage, LoadReadsEachRecordAtItsOffset) {
    const std::vector<u8> image = tools::save_image_bytes(sample_spec());
    ASSERT_EQ(save_image_accept(image.data(), false), 0);
    EXPECT_EQ(g_ranking_tables[0][0][0].score, 777777u);
    EXPECT_EQ(std::memcmp(g_ranking_tables[0][0][0].name, "TOP", 3), 0);
    EXPECT_EQ(g_ranking_tables[0][0][0].profile, 1);
    EXPECT_EQ(g_ranking_tables[1][4][13].score, 123u);
    EXPECT_EQ(g_ranking_tables[0][0][1].score, 0u) << "the loaded tables replace the built-in ones";
    const ProfileRecord& p = g_profiles[1];
    EXPECT_EQ(std::memcmp(p.name, "JOE", 3), 0);
    EXPECT_EQ(p.best_by_mode[1][2], 4242u);
    EXPECT_EQ(p.best_by_ship[2], 4242u);
    EXPECT_EQ(p.medals, 0x05);
    EXPECT_EQ(p.launches, 17);
    EXPECT_EQ(p.last_route, 100);
    EXPECT_EQ(p.routes_flown[0], 0x01);
    EXPECT_EQ(p.routes_flown[12], 0x10);
    EXPECT_EQ(p.routes_flown[15], 0x10);
    EXPECT_EQ(g_settings.profile, 1);
    EXPECT_EQ(g_settings.lives, 5);
    EXPECT_EQ(g_settings.pda_best, 99u);
    EXPECT_EQ(g_settings.flags, kSettingsAutoSave);
    EXPECT_EQ(g_se_master_volume, 40 * 4096 / 100) << "the loaded volume is applied";
    // The header and checksum are taken, the filler is not.
    EXPECT_EQ(std::memcmp(g_save_image, image.data(), kSaveKeptBytes), 0);
}

TEST_F(SaveImage, StoreWritesTheDocumentedLayoutAndLoadsBack) {
    g_ranking_tables[1][4][13] = {.score = 0x01020304, .name = {'X', 'Y', 'Z'}, .profile = 6};
    ProfileRecord& p = g_profiles[7];
    std::memcpy(p.name, "QQQ", 3);
    std::memcpy(p.passwords[4], "ABCDEFGHJK", 10);
    p.launches = 1000;
    p.last_route = 124;
    g_settings.lives = 9;
    g_settings.flags = kSettingsAutoSave | kSettingsMono;
    save_image_store();
    const std::vector<u8> image(g_save_image, g_save_image + kSaveImageSize);

    EXPECT_EQ(std::string(image.begin(), image.begin() + 2), "SC");
    EXPECT_EQ(image[2], 0x11);
    EXPECT_EQ(image[3], 1);
    EXPECT_EQ(host::load_le16(&image[80]), 1);
    EXPECT_EQ(std::string(image.begin() + 82, image.begin() + 86), "CRD0");
    const u32 entry = layout::kRankingsAt + ((1 * layout::kShips + 4) * layout::kPlaces + 13) * layout::kEntryBytes;
    EXPECT_EQ(host::load_le32(&image[entry]), 0x01020304u);
    EXPECT_EQ(std::string(image.begin() + entry + 4, image.begin() + entry + 7), "XYZ");
    EXPECT_EQ(image[entry + 7], 6);
    const u32 profile = layout::kProfilesAt + 7 * layout::kProfileBytes;
    EXPECT_EQ(std::string(image.begin() + profile + layout::kNameAt, image.begin() + profile + layout::kNameAt + 3), "QQQ");
    EXPECT_EQ(std::string(image.begin() + profile + layout::kPasswordsAt + 40, image.begin() + profile + layout::kPasswordsAt + 50),
              "ABCDEFGHJK");
    EXPECT_EQ(host::load_le16(&image[profile + layout::kLaunchesAt]), 1000);
    EXPECT_EQ(image[profile + layout::kLastRouteAt], 124);
    EXPECT_EQ(image[layout::kSettingsAt + layout::kLivesAt], 9);
    EXPECT_EQ(image[layout::kSettingsAt + layout::kFlagsAt], kSettingsAutoSave | kSettingsMono);
    EXPECT_EQ(host::load_le32(&image[layout::kChecksumAt]), tools::save_image_sum(image));

    const std::vector<u8> before = records_snapshot();
    std::memset(g_profiles, 0, sizeof g_profiles);
    ranking_tables_init();
    g_settings = kSettingsDefaults;
    ASSERT_EQ(save_image_accept(image.data(), false), 0);
    EXPECT_EQ(records_snapshot(), before);
}

TEST_F(SaveImage, ChecksumSkipsTheLastFourSettingsBytesAndTheFiller) {
    tools::SaveImageSpec spec = sample_spec();
    std::vector<u8> image = tools::save_image_bytes(spec);
    for (u32 at : {2616u, 2617u, 2618u, 2619u, 2624u, 2687u}) image[at] ^= 0x5A;
    ASSERT_EQ(save_image_accept(image.data(), false), 0);
    EXPECT_EQ(g_settings.flags, kSettingsAutoSave ^ 0x5A) << "the flags byte is read although unchecked";

    // A changed word inside the sum, or a wrong checksum word: refused,
    // nothing in memory changes.
    for (u32 at : {0u, 384u, 1600u, 2615u, 2620u}) {
        SCOPED_TRACE(at);
        image = tools::save_image_bytes(spec);
        image[at] ^= 0x01;
        const std::vector<u8> before = records_snapshot();
        const u16 volume = g_se_master_volume;
        EXPECT_EQ(save_image_accept(image.data(), false), kCardBadChecksum);
        EXPECT_EQ(records_snapshot(), before);
        EXPECT_EQ(g_se_master_volume, volume);
    }
}

TEST_F(SaveImage, OnlyAutoSaveKeepsTheBuiltInRecordsWhenItIsOff) {
    tools::SaveImageSpec spec = sample_spec();
    spec.settings.flags = 0;
    const std::vector<u8> before = records_snapshot();
    EXPECT_EQ(save_image_accept(tools::save_image_bytes(spec).data(), true), 0);
    EXPECT_EQ(records_snapshot(), before);
    spec.settings.flags = layout::kFlagAutoSave;
    EXPECT_EQ(save_image_accept(tools::save_image_bytes(spec).data(), true), 0);
    EXPECT_EQ(g_settings.lives, 5);
}

// A save with a valid checksum whose fields point outside their tables.
TEST_F(SaveImage, IndexesOutsideTheirRangeAreClamped) {
    tools::SaveImageSpec spec = sample_spec();
    spec.rankings[0].profile = 12;
    spec.profiles[0].last_route = 200;
    spec.settings = {};
    spec.settings.profile = 9;
    spec.settings.gallery_level = 9;
    spec.settings.lives = 0;
    spec.settings.difficulty = 200;
    spec.settings.vibration = 3;
    spec.settings.se_volume = 255;
    spec.settings.display_x = -100;
    spec.settings.display_y = 100;
    ASSERT_EQ(save_image_accept(tools::save_image_bytes(spec).data(), false), 0);
    EXPECT_EQ(g_ranking_tables[0][0][0].profile, kNoProfile);
    EXPECT_EQ(g_profiles[1].last_route, 0);
    EXPECT_EQ(g_settings.profile, -1);
    EXPECT_EQ(g_settings.gallery_level, 4);
    EXPECT_EQ(g_settings.lives, 1);
    EXPECT_EQ(g_settings.difficulty, 4);
    EXPECT_EQ(g_settings.vibration, 2);
    EXPECT_EQ(g_settings.se_volume, 100);
    EXPECT_EQ(g_settings.display_x, -15);
    EXPECT_EQ(g_settings.display_y, 16);
}

TEST(CardRecordCrc, CheckValueAndEmptyInput) {
    EXPECT_EQ(card_record_crc(reinterpret_cast<const u8*>("123456789"), 9), 0x906E);
    EXPECT_EQ(card_record_crc(nullptr, 0), 0x0000);
    EXPECT_EQ(card_record_crc(nullptr, -3), 0x0000);
}

TEST_F(SaveImage, SecondFileRecordNeedsItsCrc) {
    auto block = [](u32 value, u8 unlock, bool good) {
        std::vector<u8> b(128, 0xEE);
        host::store_le32(b, 0, value);
        b[8] = unlock;
        host::store_le16(b, 12, card_record_crc(b.data(), 12) ^ (good ? 0 : 1));
        return b;
    };
    g_settings.pda_best = 50;
    pda_record_apply(block(40, 0, true).data());
    EXPECT_EQ(g_settings.pda_best, 50u) << "kept as a maximum";
    pda_record_apply(block(60, 1, false).data());
    EXPECT_EQ(g_settings.pda_best, 50u);
    EXPECT_EQ(g_settings.flags, 0);
    pda_record_apply(block(60, 1, true).data());
    EXPECT_EQ(g_settings.pda_best, 60u);
    EXPECT_EQ(g_settings.flags, kSettingsUnlockCard | kSettingsUnlockNew);
    g_settings.flags = kSettingsUnlockCard;  // the new mark acknowledged
    pda_record_apply(block(60, 1, true).data());
    EXPECT_EQ(g_settings.flags, kSettingsUnlockCard);
}

// ---- The card tasks -------------------------------------------------------------

class CardTasks : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        task_system_init();
        memcard_create_folders();
    }
    void TearDown() override {
        task_system_init();
        memcard_close();
        RecordsTest::TearDown();
    }
    // Runs frames until the operation reports; the statuses seen on the way.
    std::vector<i32> finish(void* started) {
        EXPECT_NE(started, nullptr);
        std::vector<i32> seen = {g_card_status};
        for (int frame = 0; frame < 60 && g_card_status < 0; ++frame) {
            task_run_all();
            task_tidy();
            if (seen.back() != g_card_status) seen.push_back(g_card_status);
        }
        return seen;
    }
    i32 write(u8 flags) { return finish(card_write_start(flags)).back(); }
    i32 read(u8 flags) { return finish(card_read_start(flags)).back(); }

    TempDir dir_;
    CurrentDir cwd_{dir_.path()};
};

TEST_F(CardTasks, WriteFlagsAndStatuses) {
    g_settings.lives = 7;
    EXPECT_EQ(finish(card_write_start(0)), (std::vector<i32>{-4, 0})) << "a new card: created and written";
    const std::string first = dir_.read(kSavePath);
    EXPECT_EQ(first.size(), kSaveImageSize);
    EXPECT_EQ(u8(first[layout::kSettingsAt + layout::kLivesAt]), 7);

    g_settings.lives = 8;
    EXPECT_EQ(write(0), kCardExists);
    EXPECT_EQ(dir_.read(kSavePath), first);
    EXPECT_EQ(g_card_op_flags, 0);
    EXPECT_EQ(write(kCardOverwriteOld), 0);
    EXPECT_EQ(g_card_op_flags, kCardOverwriteOld | kCardMayOverwrite);
    EXPECT_EQ(u8(dir_.read(kSavePath)[layout::kSettingsAt + layout::kLivesAt]), 8);
    g_settings.lives = 9;
    EXPECT_EQ(write(kCardMayOverwrite), 0);
    EXPECT_EQ(u8(dir_.read(kSavePath)[layout::kSettingsAt + layout::kLivesAt]), 9);
    EXPECT_EQ(g_card_pda, 0);

    // The second file is written only to a PDA card; this card is none.
    EXPECT_EQ(write(kCardSecondFile | kCardMayOverwrite), 0);
    EXPECT_EQ(g_card_op_flags, kCardMayOverwrite);
    EXPECT_FALSE(dir_.exists(std::string("A/") + kPdaFileName));
}

TEST_F(CardTasks, AFailedWriteKeepsTheOldSave) {
    ASSERT_EQ(write(0), 0);
    const std::string old = dir_.read(kSavePath);
    // The temporary file cannot be made: a folder stands in its place.
    ASSERT_EQ(::mkdir(dir_.file(kSavePath + ".tmp").c_str(), 0755), 0);
    g_settings.lives = 1;
    EXPECT_NE(write(kCardMayOverwrite), 0);
    EXPECT_EQ(dir_.read(kSavePath), old);
    ASSERT_EQ(::rmdir(dir_.file(kSavePath + ".tmp").c_str()), 0);

    // A card that cannot hold the file: its folder is a file.
    TempDir other;
    CurrentDir in_other(other.path());
    other.write("A", "not a folder");
    EXPECT_EQ(write(0), kCardCannotCreate);
}

TEST_F(CardTasks, ReadStatuses) {
    EXPECT_EQ(finish(card_read_start(0)), (std::vector<i32>{-4, 5})) << "no save on the card";

    dir_.write(kSavePath, tools::save_image_bytes(sample_spec()));
    EXPECT_EQ(read(0), 0);
    EXPECT_EQ(g_settings.lives, 5);
    EXPECT_EQ(std::memcmp(g_profiles[1].name, "JOE", 3), 0);

    g_settings.lives = 2;
    std::vector<u8> damaged = tools::save_image_bytes(sample_spec());
    damaged[1000] ^= 0x80;
    dir_.write(kSavePath, damaged);
    EXPECT_EQ(read(0), kCardBadChecksum);
    EXPECT_EQ(g_settings.lives, 2);

    tools::SaveImageSpec no_auto = sample_spec();
    no_auto.settings.flags = 0;
    dir_.write(kSavePath, tools::save_image_bytes(no_auto));
    EXPECT_EQ(read(kCardOnlyAutoSave), 0);
    EXPECT_EQ(g_settings.lives, 2) << "start-up keeps the built-in records";
    EXPECT_EQ(read(0), 0);
    EXPECT_EQ(g_settings.lives, 5);

    dir_.write(kSavePath, std::string(1000, 'x'));
    EXPECT_EQ(read(0), kCardIoFailed) << "a short file";
}

TEST_F(CardTasks, RecordsSurviveASaveAndALoad) {
    select_profile(2, "AMY");
    profile_load();
    g_player = {.ship_type = 0, .second_ship_set = 0, .active = 1, .continues_used = 0, .score = 95000, .game_best = 0};
    profile_note_best_score();
    route_set_last(17);
    profile_store();
    g_settings.bgm_volume = 33;
    ASSERT_EQ(write(0), 0);
    const std::vector<u8> saved = records_snapshot();

    std::memset(g_profiles, 0, sizeof g_profiles);
    ranking_tables_init();
    g_settings = kSettingsDefaults;
    ASSERT_EQ(read(kCardOnlyAutoSave), 0);
    EXPECT_EQ(g_settings.bgm_volume, 75) << "auto-save is off: nothing taken at start-up";
    ASSERT_EQ(read(0), 0);
    EXPECT_EQ(records_snapshot(), saved);
    EXPECT_EQ(g_ranking_tables[0][0][5].score, 95000u);
    EXPECT_EQ(g_profiles[2].routes_flown[2], 0x02);
}

// The writer is killed at random moments while it saves again and again:
// whatever the moment, the card holds a whole save that loads.
TEST_F(CardTasks, AWriterKilledMidWriteLeavesASaveThatLoads) {
    g_settings.lives = 3;
    ASSERT_EQ(write(0), 0);
    for (u32 attempt = 0; attempt < 12; ++attempt) {
        SCOPED_TRACE(attempt);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (u32 n = 0;; ++n) {
                g_settings.lives = u8(1 + n % 9);
                std::memset(g_profiles[n % kProfileCount].name, 'A' + n % 26, 3);
                card_write_start(kCardMayOverwrite);
                while (g_card_status < 0) {
                    task_run_all();
                    task_tidy();
                }
            }
        }
        ::usleep(useconds_t(1000 + attempt * 1700));
        ::kill(pid, SIGKILL);
        int wstatus = 0;
        ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(wstatus));
        g_settings.lives = 0;
        ASSERT_EQ(read(0), 0);
        EXPECT_GE(g_settings.lives, 1);
        EXPECT_LE(g_settings.lives, 9);
    }
}

}  // namespace
