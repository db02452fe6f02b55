/*
 * Checks that rankings, profiles and settings survive the trip into the fixed-layout save image,
 * onto a memory card and back, and that a bad image or an interrupted write leaves the earlier
 * records alone. The SaveImage tests call save_image_store and save_image_accept directly on the
 * global records and compare them with images built by the separate writer in tools. The CardTasks
 * tests start a card operation, run the task system frame by frame until g_card_status stops being
 * negative, and then look at the files and the globals. Their requests go through g_card_port,
 * which holds a scripted port that can refuse requests or fake a card state while real files are
 * used underneath. The last tests fork a child and kill it during a save, then load what it left
 * on disk.
 */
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
#include "game/runtime/data_files.h"
#include "game/runtime/pads.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "host/le_bytes.h"
#include "host/run_options.h"
#include "host/sound.h"
#include "platform/audio/voices.h"
#include "game/runtime/music_queue.h"
#include "platform/audio/sound_bank.h"
#include "platform/card/memcard.h"
#include "tests/game/frontend/records_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/temp_dir.h"
#include "tools/save_image_writer.h"
#include "tests/support/bounded_wait.h"

namespace {

namespace layout = tools::save_image_layout;
using frontend_test::player1;
using frontend_test::set_player1;
using frontend_test::RecordsTest;
using testing_support::CurrentDir;
using testing_support::TempDir;

// Relative to the current directory, so a test must have moved into its temporary directory before
// using it; CardTasks does this through cwd_.
const std::string kSavePath = std::string("A/") + layout::kFileName;

// Everything a load may change, as bytes.
std::vector<u8> records_snapshot() {
    // The kept copy of the image, g_save_image, is part of the snapshot, so a refused load that
    // had already copied the new image there would show up as a difference.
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

// A small save with distinct, non-default values, so that a field read from the wrong offset shows
// up. Tests alter single fields of the result before turning it into bytes; the writer then
// computes a checksum that matches the altered fields.
tools::SaveImageFields sample_fields() {
    tools::SaveImageFields fields;
    // Two entries far apart in the table catch a wrong mode, ship or place stride. The places not
    // listed here come out with score 0.
    fields.rankings = {{.mode = 0, .ship = 0, .place = 0, .score = 777777, .name = "TOP", .profile = 1},
                     {.mode = 1, .ship = 4, .place = 13, .score = 123, .name = "LOW", .profile = 255}};
    tools::SaveProfile p;
    p.index = 1;
    p.name = "JOE";
    p.best_by_mode[1][2] = 4242;
    p.best_by_ship[2] = 4242;
    p.medals = 0x05;
    p.launches = 17;
    p.last_route = 100;
    // Routes are kept as a bit set: route n is bit n % 8 of byte n / 8. Route 100 is bit 4 of byte
    // 12 and route 124 is bit 4 of byte 15, so both bytes read 0x10.
    p.routes_flown = {0, 100, 124};
    fields.profiles = {p};
    fields.settings.profile = 1;
    fields.settings.lives = 5;
    fields.settings.se_volume = 40;
    fields.settings.flags = layout::kFlagAutoSave;
    fields.settings.pda_best = 99;
    // The highest and lowest bits are both set, so a load that drops a byte or swaps the byte
    // order changes the value.
    fields.settings.gallery_viewed = 0x80000001;
    fields.settings.key_config[7] = 18;
    return fields;
}

class SaveImage : public RecordsTest {};

TEST_F(SaveImage, LoadReadsEachRecordAtItsOffset) {
    const std::vector<u8> image = tools::save_image_bytes(sample_fields());
    // With false as the second argument the save is taken whatever its auto-save flag says; true
    // takes it only when that flag is set.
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
    EXPECT_EQ(g_settings.gallery_viewed, 0x80000001u);
    EXPECT_EQ(g_settings.key_config[7], 18);
    EXPECT_EQ(g_settings.flags, kSettingsAutoSave);
    // A volume in percent is scaled to 4096 with integer division: 40 * 4096 / 100 is 1638.
    EXPECT_EQ(g_se_master_volume, 40 * 4096 / 100) << "the loaded volume is applied";
    // The header and checksum are taken, the filler is not.
    EXPECT_EQ(std::memcmp(g_save_image, image.data(), kSaveKeptBytes), 0);
}

// Compares a stored image with offsets from the tools layout rather than with the game's own
// reader. A mistake made alike in storing and loading would pass the round trip at the end, but
// not the byte checks before it.
TEST_F(SaveImage, StoreWritesTheDocumentedLayoutAndLoadsBack) {
    // The four score bytes all differ, so the little-endian read below also proves the byte order.
    g_ranking_tables[1][4][13] = {.score = 0x01020304, .name = {'X', 'Y', 'Z'}, .profile = 6};
    ProfileRecord& p = g_profiles[7];
    std::memcpy(p.name, "QQQ", 3);
    std::memcpy(p.passwords[4], "ABCDEFGHJK", 10);
    // 1000 does not fit in one byte, so the 16-bit read below would catch a launch count stored as
    // a single byte.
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
    // The tables lie flat, mode by mode, then ship, then place. For mode 1, ship 4, place 13 the
    // index is (1 * ships + 4) * places + 13, and that many entries are skipped.
    const u32 entry = layout::kRankingsAt + ((1 * layout::kShips + 4) * layout::kPlaces + 13) * layout::kEntryBytes;
    EXPECT_EQ(host::load_le32(&image[entry]), 0x01020304u);
    EXPECT_EQ(std::string(image.begin() + entry + 4, image.begin() + entry + 7), "XYZ");
    EXPECT_EQ(image[entry + 7], 6);
    const u32 profile = layout::kProfilesAt + 7 * layout::kProfileBytes;
    EXPECT_EQ(std::string(image.begin() + profile + layout::kNameAt, image.begin() + profile + layout::kNameAt + 3), "QQQ");
    // Each password takes 10 bytes with no terminator, so password 4 starts 40 bytes into the
    // password area and ends at 50.
    EXPECT_EQ(std::string(image.begin() + profile + layout::kPasswordsAt + 40, image.begin() + profile + layout::kPasswordsAt + 50),
              "ABCDEFGHJK");
    EXPECT_EQ(host::load_le16(&image[profile + layout::kLaunchesAt]), 1000);
    EXPECT_EQ(image[profile + layout::kLastRouteAt], 124);
    EXPECT_EQ(image[layout::kSettingsAt + layout::kLivesAt], 9);
    EXPECT_EQ(image[layout::kSettingsAt + layout::kFlagsAt], kSettingsAutoSave | kSettingsMono);
    EXPECT_EQ(host::load_le32(&image[layout::kChecksumAt]), tools::save_image_sum(image));

    // Take the snapshot before the records are reset: the load then has to rebuild the same bytes
    // from the image alone.
    const std::vector<u8> before = records_snapshot();
    std::memset(g_profiles, 0, sizeof g_profiles);
    ranking_tables_init();
    g_settings = kSettingsDefaults;
    ASSERT_EQ(save_image_accept(image.data(), false), 0);
    EXPECT_EQ(records_snapshot(), before);
}

TEST_F(SaveImage, ChecksumSkipsTheLastFourSettingsBytesAndTheFiller) {
    tools::SaveImageFields fields = sample_fields();
    std::vector<u8> image = tools::save_image_bytes(fields);
    // 2616 to 2619 are settings bytes 24 to 27, which reach from reserved0 to reserved1 with the
    // flags between them; 2624 and 2687 are filler. Changing them must not make the load fail.
    for (u32 at : {2616u, 2617u, 2618u, 2619u, 2624u, 2687u}) image[at] ^= 0x5A;
    ASSERT_EQ(save_image_accept(image.data(), false), 0);
    EXPECT_EQ(g_settings.flags, kSettingsAutoSave ^ 0x5A) << "the flags byte is read although unchecked";

    // A changed word inside the sum, or a wrong checksum word: refused,
    // nothing in memory changes.
    for (u32 at : {0u, 384u, 1600u, 2615u, 2620u}) {
        SCOPED_TRACE(at);
        image = tools::save_image_bytes(fields);
        image[at] ^= 0x01;
        const std::vector<u8> before = records_snapshot();
        // The volume in use lies outside the snapshot, so it is compared separately: a refused
        // load must not apply sound settings either.
        const u16 volume = g_se_master_volume;
        EXPECT_EQ(save_image_accept(image.data(), false), kCardBadChecksum);
        EXPECT_EQ(records_snapshot(), before);
        EXPECT_EQ(g_se_master_volume, volume);
    }
}

// Skipping a save because auto-save is off still returns 0, so the result alone does not tell a
// caller whether the records were replaced.
TEST_F(SaveImage, OnlyAutoSaveKeepsTheBuiltInRecordsWhenItIsOff) {
    tools::SaveImageFields fields = sample_fields();
    fields.settings.flags = 0;
    const std::vector<u8> before = records_snapshot();
    EXPECT_EQ(save_image_accept(tools::save_image_bytes(fields).data(), true), 0);
    EXPECT_EQ(records_snapshot(), before);
    fields.settings.flags = layout::kFlagAutoSave;
    EXPECT_EQ(save_image_accept(tools::save_image_bytes(fields).data(), true), 0);
    EXPECT_EQ(g_settings.lives, 5);
}

// A save with a valid checksum whose fields point outside their tables.
TEST_F(SaveImage, IndexesOutsideTheirRangeAreClamped) {
    tools::SaveImageFields fields = sample_fields();
    fields.rankings[0].profile = 12;
    fields.profiles[0].last_route = 200;
    // Clears the sample's settings, auto-save flag included. The load still goes through because
    // it is asked for with false.
    fields.settings = {};
    fields.settings.profile = 9;
    fields.settings.gallery_level = 9;
    fields.settings.lives = 0;
    fields.settings.difficulty = 200;
    fields.settings.vibration = 3;
    fields.settings.se_volume = 255;
    fields.settings.display_x = -100;
    fields.settings.display_y = 100;
    ASSERT_EQ(save_image_accept(tools::save_image_bytes(fields).data(), false), 0);
    // An index that refers to something is not moved to the nearest valid one, which would credit
    // another profile: it becomes "none", or route 0 for last_route. Plain quantities such as
    // lives or volume go to the nearest bound instead.
    EXPECT_EQ(g_ranking_tables[0][0][0].profile, kNoProfile);
    EXPECT_EQ(g_profiles[1].last_route, 0);
    EXPECT_EQ(g_settings.profile, -1);
    EXPECT_EQ(g_settings.gallery_level, 4);
    EXPECT_EQ(g_settings.lives, 1);
    EXPECT_EQ(g_settings.difficulty, 4);
    EXPECT_EQ(g_settings.vibration, 2);
    EXPECT_EQ(g_settings.se_volume, 100);
    // The display offsets are signed: -100 comes back as -15 and 100 as 16. Read as unsigned, -100
    // would be 156 and would end at an upper bound.
    EXPECT_EQ(g_settings.display_x, -15);
    EXPECT_EQ(g_settings.display_y, 16);
}

// The first value outside each range is brought back; the last inside and
// the lower ends stay.
TEST_F(SaveImage, ClampsStartAtTheirBounds) {
    struct Ranged {
        // Signed, because -1 is the valid "no profile" value and -2 has to be storable to test the
        // value just below it.
        i8 profile;
        u8 lives, difficulty, vibration, volume, gallery;  // both volumes
        i8 display_x, display_y;
    };
    struct Case {
        const char* what;
        u8 ranking_profile, last_route;
        // What goes into the image and what the settings must hold after the load; the two are
        // equal for values inside the range.
        Ranged stored, loaded;
        u8 ranking_profile_after, last_route_after;
    };
    constexpr i8 kLastProfile = i8(kProfileCount - 1);
    // In the "just past them" row, lives 10 becomes 9, display_x 16 becomes 15 and volume 101
    // becomes 100, while the profile index goes to -1 and the route to 0. In the "just below them"
    // row, lives 0 becomes 1 and display_y -1 becomes 0.
    const Case cases[] = {
        {"the lower ends", 0, 0, {-1, 1, 0, 0, 0, 0, -15, 0}, {-1, 1, 0, 0, 0, 0, -15, 0}, 0, 0},
        {"the upper ends", u8(kLastProfile), u8(kRouteCount - 1), {kLastProfile, 9, 4, 2, 100, 4, 15, 16},
         {kLastProfile, 9, 4, 2, 100, 4, 15, 16}, u8(kLastProfile), u8(kRouteCount - 1)},
        {"just past them", u8(kProfileCount), u8(kRouteCount), {i8(kProfileCount), 10, 5, 3, 101, 5, 16, 17},
         {-1, 9, 4, 2, 100, 4, 15, 16}, kNoProfile, 0},
        {"just below them", kNoProfile, 0, {-2, 0, 0, 0, 0, 0, -16, -1}, {-1, 1, 0, 0, 0, 0, -15, 0}, kNoProfile, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tools::SaveImageFields fields = sample_fields();
        fields.rankings[0].profile = c.ranking_profile;
        fields.profiles[0].last_route = c.last_route;
        tools::SaveSettings& t = fields.settings;
        t.profile = c.stored.profile;
        t.lives = c.stored.lives;
        t.difficulty = c.stored.difficulty;
        t.vibration = c.stored.vibration;
        // Both volumes take the same stored value, since they share one range; each is checked on
        // its own after the load.
        t.se_volume = t.bgm_volume = c.stored.volume;
        t.gallery_level = c.stored.gallery;
        t.display_x = c.stored.display_x;
        t.display_y = c.stored.display_y;
        ASSERT_EQ(save_image_accept(tools::save_image_bytes(fields).data(), false), 0);
        EXPECT_EQ(g_ranking_tables[0][0][0].profile, c.ranking_profile_after);
        EXPECT_EQ(g_profiles[1].last_route, c.last_route_after);
        const SettingsBlock& s = g_settings;
        const Ranged& r = c.loaded;
        EXPECT_EQ(s.profile, r.profile);
        EXPECT_EQ(s.display_x, r.display_x);
        EXPECT_EQ(s.display_y, r.display_y);
        EXPECT_EQ(s.lives, r.lives);
        EXPECT_EQ(s.difficulty, r.difficulty);
        EXPECT_EQ(s.vibration, r.vibration);
        EXPECT_EQ(s.se_volume, r.volume);
        EXPECT_EQ(s.bgm_volume, r.volume);
        EXPECT_EQ(s.gallery_level, r.gallery);
    }
}

// Every settings field is written at its place, and a load applies the
// sound settings: mono or stereo, both volumes.
TEST_F(SaveImage, EverySettingIsStoredAndTheSoundOnesApplied) {
    // Nearly every field has a value of its own, so two fields swapped in the store are noticed.
    const SettingsBlock s = {.key_config = {1, 2, 3, 4, 5, 6, 7, 8},
                             .pda_best = 0x01020304,
                             .gallery_viewed = 0x0A0B0C0D,
                             .display_x = -3,
                             .display_y = 7,
                             .profile = 5,
                             .lives = 6,
                             .difficulty = 4,
                             .vibration = 1,
                             .se_volume = 33,
                             .bgm_volume = 44,
                             .reserved0 = 55,
                             .flags = kSettingsMono,
                             .gallery_level = 3,
                             .reserved1 = 66};
    g_settings = s;
    save_image_store();
    const u8* at = g_save_image + layout::kSettingsAt;
    EXPECT_EQ(std::memcmp(at + layout::kKeyConfigAt, s.key_config, 8), 0);
    EXPECT_EQ(host::load_le32(at + layout::kPdaBestAt), s.pda_best);
    EXPECT_EQ(host::load_le32(at + layout::kGalleryViewedAt), s.gallery_viewed);
    // The image is read as unsigned bytes, in which -3 is 253, so the cast back to i8 is needed
    // before comparing.
    EXPECT_EQ(i8(at[layout::kDisplayXAt]), -3);
    EXPECT_EQ(at[layout::kDisplayYAt], 7);
    EXPECT_EQ(at[layout::kProfileAt], 5);
    EXPECT_EQ(at[layout::kLivesAt], 6);
    EXPECT_EQ(at[layout::kDifficultyAt], 4);
    EXPECT_EQ(at[layout::kVibrationAt], 1);
    EXPECT_EQ(at[layout::kSeVolumeAt], 33);
    EXPECT_EQ(at[layout::kBgmVolumeAt], 44);
    // The reserved bytes are carried through to the image as they are, at settings bytes 24 and
    // 27.
    EXPECT_EQ(at[24], 55);
    EXPECT_EQ(at[layout::kFlagsAt], kSettingsMono);
    EXPECT_EQ(at[layout::kGalleryLevelAt], 3);
    EXPECT_EQ(at[27], 66);

    // A copy, because the loop changes its flags byte and each load may overwrite g_save_image.
    std::vector<u8> image(g_save_image, g_save_image + kSaveImageSize);
    // The sound system, started headless as game start-up starts it.
    const host::RunOptions saved_options = host::run_options();
    // Only the headless option differs from the options in force; those are put back at the end so
    // that later tests run as they were started.
    host::RunOptions headless = saved_options;
    headless.headless = true;
    host::set_run_options(headless);
    host::reset_sound_test_controls();
    ASSERT_EQ(sound_system_init(1, 128, 16000, 1, 16), 1);
    sound_bank_init(16000, 1, 16);
    // Mono and stereo both have to be set by a load. With mono alone, a load that ignored a
    // cleared flag would pass.
    for (const u8 flags : {u8(kSettingsMono), u8(0)}) {
        SCOPED_TRACE(int(flags));
        image[layout::kSettingsAt + layout::kFlagsAt] = flags;  // outside the checksum
        g_settings = kSettingsDefaults;
        // Emptied before each load, so the count of 1 below means that this load queued exactly
        // one music command.
        g_bgm_queue.count = 0;
        ASSERT_EQ(save_image_accept(image.data(), false), 0);
        EXPECT_EQ(g_speaker_mode, flags ? 2 : 1) << "2 mono, 1 stereo";
        // In integers, 33 percent of 4096 is 1351, and 44 percent of 32767 is 14417 for the music
        // below.
        EXPECT_EQ(g_se_master_volume, 33 * 4096 / 100);
        EXPECT_EQ(g_bgm_music_volume, 44 * 32767 / 100);
        ASSERT_EQ(g_bgm_queue.count, 1);
        EXPECT_EQ(g_bgm_queue.command[0], kBgmSetVolume);
    }
    sound_bank_shutdown();
    sound_system_shutdown();
    host::reset_sound_test_controls();
    host::set_run_options(saved_options);
    g_bgm_queue.count = 0;
}

TEST(CardRecordCrc, CheckValueAndEmptyInput) {
    // "123456789" is the customary check input for CRC algorithms, and 0x906E is the known result
    // for the X.25 variant of CRC-16.
    EXPECT_EQ(card_record_crc(reinterpret_cast<const u8*>("123456789"), 9), 0x906E);
    EXPECT_EQ(card_record_crc(nullptr, 0), 0x0000);
    // A negative length counts as empty. The null pointer would crash the call if a byte were
    // read.
    EXPECT_EQ(card_record_crc(nullptr, -3), 0x0000);
}

TEST_F(SaveImage, SecondFileRecordNeedsItsCrc) {
    // Builds a record with the value at byte 0, the unlock mark at byte 8 and the CRC at byte 12.
    // The CRC covers the first 12 bytes, so it must be computed after both fields are stored. With
    // good false, its lowest bit is flipped.
    auto block = [](u32 value, u8 unlock, bool good) {
        // The 0xEE fill puts nonzero bytes in the places between the fields, which the CRC covers
        // as well.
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
    // The same contents as the refused record just before, now with a correct CRC: the CRC alone
    // decides whether the value and the unlock are taken.
    pda_record_apply(block(60, 1, true).data());
    EXPECT_EQ(g_settings.pda_best, 60u);
    EXPECT_EQ(g_settings.flags, kSettingsUnlockCard | kSettingsUnlockNew);
    g_settings.flags = kSettingsUnlockCard;  // the new mark acknowledged
    // The "new" mark is set only when the card was not unlocked before, so applying the same
    // record again does not bring the mark back.
    pda_record_apply(block(60, 1, true).data());
    EXPECT_EQ(g_settings.flags, kSettingsUnlockCard);
}

// ---- The card tasks -------------------------------------------------------------

// A card as the card services report it: the real card files, with the
// card check's result, the card type and refused requests scripted.
struct ScriptedCard {
    i32 check = 0;        // result of the card check (0 ready, 3 a new card)
    bool pda = false;     // the card-type query reports a PDA card
    u32 refusals = 0;     // each request is refused this many times before it is taken
    std::vector<std::string> calls;  // requests taken, in order
    // Refusals since the last request that was taken. It returns to 0 on each taken request, so
    // the next one is refused afresh.
    u32 refused = 0;

    // Decides whether a request goes through and logs it only if it does. With refusals at 1, the
    // first try returns false and the second is logged, so calls lists the same requests however
    // often they had to be repeated.
    bool take(const std::string& call) {
        if (refused < refusals) {
            ++refused;
            return false;
        }
        refused = 0;
        calls.push_back(call);
        return true;
    }
};
// The port's functions are lambdas without captures, so they reach the script through this
// pointer. It must be set for as long as kScriptedPort is installed.
ScriptedCard* g_card = nullptr;

// A refused request returns 0 without touching the real card services. Creating, closing and
// erasing go straight through and are not logged, which is why the expected call lists below do
// not mention them.
const CardPort kScriptedPort = {
    .report_ready = [](i32 slot) { return g_card->take("check") ? memcard_report_ready(slot) : 0; },
    .last_result =
        [](i32 slot, i32* command, i32* result) {
            // The real result is fetched first and replaced only for the card check, so reads and
            // writes still report what happened to their files.
            memcard_last_result(slot, command, result);
            if (*command == kCardCmdCheck) *result = g_card->check;
            return 1;
        },
    .create = [](i32 slot, const char* name, i32 blocks) { return memcard_create(slot, name, blocks); },
    .read = [](i32 slot, const char* name, void* buffer, i32 offset, i32 size) {
        return g_card->take(std::string("read ") + name) ? memcard_read(slot, name, buffer, offset, size) : 0;
    },
    .write = [](i32 slot, const char* name, const void* buffer, i32 offset, i32 size) {
        return g_card->take(std::string("write ") + name) ? memcard_write(slot, name, buffer, offset, size) : 0;
    },
    .close = [] { memcard_close(); },
    .type_query = [] { return g_card->take("type") ? card_request_done_19() : 0; },
    .poll_result =
        [](i32 mode, u32* command, u32* word) {
            // The real poll runs first so that its result and command stay genuine; only the type
            // word is replaced, 0 for a PDA card and 2 for another one.
            const i32 r = card_poll_result(mode, command, word);
            *word = g_card->pda ? 0 : 2;
            return r;
        },
    .indication_on = [] { return g_card->take("on") ? 1 : 0; },
    .indication_off = [] { return g_card->take("off") ? 1 : 0; },
    .erase_slot = memcard_erase_slot,
};

// Runs the card tasks against real files in a temporary directory of its own. The members exist
// before SetUp runs, so the card folders are created in that directory and not where the tests
// were started.
class CardTasks : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        task_system_init();
        memcard_create_folders();
        g_card = &card_;
        g_card_port = kScriptedPort;
    }
    void TearDown() override {
        // The real port goes back before g_card is cleared, so no scripted function can run with a
        // null script. Starting the task system again then drops tasks that a test left
        // unfinished.
        g_card_port = kCardPortReal;
        g_card = nullptr;
        task_system_init();
        memcard_close();
        RecordsTest::TearDown();
    }
    // Runs frames until the operation reports; the statuses seen on the way.
    std::vector<i32> finish(void* started) {
        EXPECT_NE(started, nullptr);
        // The start call has already set a status, so the list begins with that one rather than
        // with the first frame's.
        std::vector<i32> seen = {g_card_status};
        EXPECT_TRUE(test_support::wait_for("the card operation's report", 60, [] { return g_card_status >= 0; }, [&] {
            task_run_all();
            task_tidy();
            // The status is sampled once a frame and noted only when it changed. Waiting frames
            // add nothing, and a status that comes and goes within one frame is not seen.
            if (seen.back() != g_card_status) seen.push_back(g_card_status);
        }));
        return seen;
    }
    i32 write(u8 flags) { return finish(card_write_start(flags)).back(); }
    i32 read(u8 flags) { return finish(card_read_start(flags)).back(); }
    // The lives byte of the saved file, 0 when the file holds none.
    u8 saved_lives() {
        const std::string f = dir_.read(kSavePath);
        // The size is checked first, so a short or missing file gives 0 instead of a read past its
        // end.
        return f.size() == kSaveImageSize ? u8(f[layout::kSettingsAt + layout::kLivesAt]) : 0;
    }

    ScriptedCard card_;
    TempDir dir_;
    // Declared after dir_, because it needs the directory's path when it is built and has to be
    // destroyed before the directory is.
    CurrentDir cwd_{dir_.path()};
};

TEST_F(CardTasks, WriteFlags) {
    struct Case {
        const char* what;
        i32 check;
        bool exists;
        u8 flags;
        i32 status;
        bool written;
        // What g_card_op_flags holds at the end: the task itself adds kCardMayOverwrite when an
        // old save may be replaced.
        u8 flags_after;
    };
    // kCardOverwriteOld turns into kCardMayOverwrite only when the check reports 0. For a new card
    // (3) it does not, so a file found there stops the write with kCardExists.
    const Case cases[] = {
        {"a new file", 0, false, 0, 0, true, 0},
        {"no overwriting allowed", 0, true, 0, kCardExists, false, 0},
        {"overwriting allowed", 0, true, kCardMayOverwrite, 0, true, kCardMayOverwrite},
        {"overwriting an old save", 0, true, kCardOverwriteOld, 0, true, kCardOverwriteOld | kCardMayOverwrite},
        {"a new card grants no overwriting", 3, false, kCardOverwriteOld, 0, true, kCardOverwriteOld},
        {"a new card holding the file", 3, true, kCardOverwriteOld, kCardExists, false, kCardOverwriteOld},
        {"a failed card check", 2, true, kCardMayOverwrite, kCardIoFailed, false, kCardMayOverwrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(dir_.file(kSavePath).c_str());
        // An old file of full size, filled with 'o', has 'o' as its lives byte. A kept file
        // therefore reads back as 'o' and a replaced one as 7.
        if (c.exists) dir_.write(kSavePath, std::string(kSaveImageSize, 'o'));
        card_.check = c.check;
        g_settings.lives = 7;
        EXPECT_EQ(write(c.flags), c.status);
        EXPECT_EQ(g_card_op_flags, c.flags_after);
        EXPECT_EQ(dir_.read(kSavePath).size(), c.exists || c.written ? kSaveImageSize : 0u);
        EXPECT_EQ(saved_lives(), c.written ? 7 : c.exists ? 'o' : 0);
    }
}

// Every refused request is repeated on the next frame; the status steps
// from requested through checking and writing (or reading) to the result.
TEST_F(CardTasks, RefusedRequestsWaitAFrameAndStatusesStep) {
    card_.refusals = 1;
    EXPECT_EQ(finish(card_write_start(0)), (std::vector<i32>{-4, -3, -2, 0}));
    EXPECT_EQ(card_.calls, (std::vector<std::string>{"check", "type", std::string("write ") + kSaveFileName}));
    card_.calls.clear();
    // Finds the save that the write above has just made; on an empty card the list of statuses
    // would be shorter.
    EXPECT_EQ(finish(card_read_start(0)), (std::vector<i32>{-4, -3, -1, 0}));
    EXPECT_EQ(card_.calls, (std::vector<std::string>{"check", "type", std::string("read ") + kSaveFileName}));
}

TEST_F(CardTasks, SecondFileGoesToPdaCardsOnly) {
    // "opt/pda.bin" in the resource area: 12 bytes, then a count of 3 words.
    u32* area = resource_area_start();
    const Ptr32<u32> saved_data = g_resource_files[36].data;
    // The third word, at byte 8, is the count. It covers the next three words, 12 bytes; the word
    // after them must not reach the file.
    const u32 words[] = {0xAAAAAAAA, 0xBBBBBBBB, 3, 0x11223344, 0x55667788, 0x99AABBCC, 0xDEADBEEF};
    std::memcpy(area, words, sizeof words);
    g_resource_files[36].data = area;
    const std::string pda_path = std::string("A/") + kPdaFileName;

    EXPECT_EQ(write(kCardSecondFile), 0) << "not a PDA card: nothing to do";
    EXPECT_FALSE(dir_.exists(pda_path));
    EXPECT_EQ(g_card_pda, 0);

    card_.pda = true;
    card_.calls.clear();
    EXPECT_EQ(write(kCardSecondFile), 0);
    EXPECT_EQ(g_card_pda, 1);
    EXPECT_EQ(g_card_op_flags, 0) << "the second-file bit is taken by the task";
    const std::string written = dir_.read(pda_path);
    // The 12 data bytes are filled up to a file of 128.
    ASSERT_EQ(written.size(), 128u);
    EXPECT_EQ(host::load_le32(reinterpret_cast<const u8*>(written.data())), 0x11223344u);
    EXPECT_EQ(host::load_le32(reinterpret_cast<const u8*>(written.data()) + 8), 0x99AABBCCu);
    EXPECT_EQ(written[12], 0) << "padded with zeros, not with the data that follows";
    // The transfer indication is switched on before the write and off after it, and both requests
    // go through the same refusable path as the write.
    EXPECT_EQ(card_.calls, (std::vector<std::string>{"check", "type", "on", std::string("write ") + kPdaFileName, "off"}));

    // The main file on a PDA card: no transfer indication.
    card_.calls.clear();
    EXPECT_EQ(write(kCardMayOverwrite), 0);
    EXPECT_EQ(card_.calls, (std::vector<std::string>{"check", "type", std::string("write ") + kSaveFileName}));
    // The resource table is shared with other tests, so its pointer must not stay on this test's
    // data.
    g_resource_files[36].data = saved_data;
}

// A good record of the second file counts even when the save is damaged.
TEST_F(CardTasks, PdaRecordIsReadBesideTheSave) {
    card_.pda = true;
    // In the file the record starts at byte 768; from there it has the form tested above: value at
    // 0, unlock mark at 8, CRC at 12.
    std::vector<u8> file(768 + 128, 0);
    host::store_le32(file, 768, 5000);
    file[768 + 8] = 1;
    host::store_le16(file, 768 + 12, card_record_crc(&file[768], 12));
    dir_.write(std::string("A/") + kPdaFileName, file);
    std::vector<u8> damaged = tools::save_image_bytes(sample_fields());
    // Byte 500 lies inside the sum, so this single changed bit makes the save fail its checksum.
    damaged[500] ^= 1;
    dir_.write(kSavePath, damaged);
    EXPECT_EQ(read(0), kCardBadChecksum);
    EXPECT_EQ(g_settings.pda_best, 5000u);
    EXPECT_EQ(g_settings.flags, kSettingsUnlockCard | kSettingsUnlockNew);
    EXPECT_EQ(g_settings.lives, kSettingsDefaults.lives);
    // With a good save, the record is applied over the loaded settings.
    dir_.write(kSavePath, tools::save_image_bytes(sample_fields()));
    // The order matters: the load replaces pda_best with 99 and drops the earlier unlock flags,
    // and the record then raises it to 5000 and sets the flags again. The other way round, the
    // saved values would win.
    EXPECT_EQ(read(0), 0);
    EXPECT_EQ(g_settings.lives, 5);
    EXPECT_EQ(g_settings.pda_best, 5000u) << "above the saved 99";
    EXPECT_EQ(g_settings.flags, kSettingsAutoSave | kSettingsUnlockCard | kSettingsUnlockNew);
}

TEST_F(CardTasks, AFailedWriteKeepsTheOldSave) {
    ASSERT_EQ(write(0), 0);
    const std::string old = dir_.read(kSavePath);
    // The disk fills up: the new save cannot be written whole.
    g_settings.lives = 1;
    {
        // 1024 bytes is less than one image, so the write fails partway through. The limit ends
        // with this block, before the files are read again.
        testing_support::FileSizeLimit full(1024);
        EXPECT_NE(write(kCardMayOverwrite), 0);
    }
    EXPECT_EQ(dir_.read(kSavePath), old);

    // A slot whose folder cannot be made (a file stands in its place): no
    // card, so not saved; never an unformatted card, which offers to format.
    TempDir other;
    // Moves to a directory without card folders, so the write finds "A" as a plain file where its
    // folder should be.
    CurrentDir in_other(other.path());
    other.write("A", "not a folder");
    EXPECT_EQ(write(0), kCardNoFolder);
}

void parked_task(void*, u32) {
    // It does not return, so its slot stays taken until TearDown starts the task system again.
    for (;;) task_wait(1);
}

// With every task slot taken a card operation cannot start: it reports a
// failed card at once, so that a dialog waiting on the status goes on.
TEST_F(CardTasks, NoFreeTaskSlotReportsAFailedCard) {
    // The condition does the work here: each check creates one more parked task, until creation
    // fails. No frames are run in between.
    ASSERT_TRUE(test_support::wait_for("every task slot taken", 1000,
                                       [] { return !task_create(kTaskCallOverlay, fn_addr32(&parked_task), 0); }, [] {}));
    // Cleared first, and again before the read, so the failed status must come from the call under
    // test and not from an earlier one.
    g_card_status = 0;
    EXPECT_EQ(card_write_start(0), nullptr);
    EXPECT_EQ(g_card_status, kCardIoFailed);
    g_card_status = 0;
    EXPECT_EQ(card_read_start(0), nullptr);
    EXPECT_EQ(g_card_status, kCardIoFailed);
}

// A read gives its buffer back on every road; without memory for it, it
// says so and reads nothing.
TEST_F(CardTasks, AReadKeepsNoMemoryAndSaysWhenThereIsNone) {
    dir_.write(kSavePath, tools::save_image_bytes(sample_fields()));
    // The number of live allocations before the first read. Success, a failed check and a failed
    // allocation must each bring it back to this value.
    const int live = test_support::g_alloc_live;
    EXPECT_EQ(read(0), 0);
    EXPECT_EQ(test_support::g_alloc_live, live);
    card_.check = 2;
    EXPECT_EQ(read(0), kCardIoFailed);
    EXPECT_EQ(test_support::g_alloc_live, live);
    card_.check = 0;
    // Differs from the 5 in the file, so an unchanged 2 proves that nothing was loaded.
    g_settings.lives = 2;
    test_support::g_alloc_failures = 1;
    EXPECT_EQ(read(0), kCardNoMemory);
    test_support::g_alloc_failures = 0;
    EXPECT_EQ(g_settings.lives, 2);
    EXPECT_EQ(test_support::g_alloc_live, live);
}

TEST_F(CardTasks, ReadStatuses) {
    EXPECT_EQ(finish(card_read_start(0)), (std::vector<i32>{-4, 5})) << "no save on the card";

    dir_.write(kSavePath, tools::save_image_bytes(sample_fields()));
    EXPECT_EQ(read(0), 0);
    EXPECT_EQ(g_settings.lives, 5);
    EXPECT_EQ(std::memcmp(g_profiles[1].name, "JOE", 3), 0);

    g_settings.lives = 2;
    std::vector<u8> damaged = tools::save_image_bytes(sample_fields());
    // Byte 1000 lies inside the sum, and the file keeps its full size, so the read itself succeeds
    // and the checksum refuses it.
    damaged[1000] ^= 0x80;
    dir_.write(kSavePath, damaged);
    EXPECT_EQ(read(0), kCardBadChecksum);
    EXPECT_EQ(g_settings.lives, 2);

    tools::SaveImageFields no_auto = sample_fields();
    no_auto.settings.flags = 0;
    dir_.write(kSavePath, tools::save_image_bytes(no_auto));
    EXPECT_EQ(read(kCardOnlyAutoSave), 0);
    EXPECT_EQ(g_settings.lives, 2) << "start-up keeps the built-in records";
    EXPECT_EQ(read(0), 0);
    EXPECT_EQ(g_settings.lives, 5);

    // A file of the wrong length is reported as a failed read, not as a bad checksum.
    dir_.write(kSavePath, std::string(1000, 'x'));
    EXPECT_EQ(read(0), kCardIoFailed) << "a short file";

    dir_.write(kSavePath, tools::save_image_bytes(sample_fields()));
    g_settings.lives = 2;
    card_.check = 2;
    EXPECT_EQ(read(0), kCardIoFailed) << "a failed card check";
    EXPECT_EQ(g_settings.lives, 2);
}

TEST_F(CardTasks, RecordsSurviveASaveAndALoad) {
    select_profile(2, "AMY");
    profile_load();
    set_player1({.ship_type = 0, .second_ship_set = 0, .active = 1, .continues_used = 0, .score = 95000, .game_best = 0});
    profile_note_best_score();
    // Route 17 is bit 1 of byte 2 (17 / 8 is 2, remainder 1), hence the 0x02 at the end.
    route_set_last(17);
    profile_store();
    g_settings.bgm_volume = 33;
    ASSERT_EQ(write(0), 0);
    const std::vector<u8> saved = records_snapshot();

    // Everything is put back to its built-in state, so what the snapshot comparison finds below
    // can only have come from the card.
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

// A child that waited for its kill (or a save's report) in vain ends with
// this code after so many frames, instead of running on.
constexpr int kChildWaitedInVain = 42;
constexpr u32 kChildFrames = 10000;
// Frames of the card tasks in a child until its kill comes; it ends with
// kChildWaitedInVain when none does.
[[noreturn]] void run_until_killed(const char* kill) {
    // The condition stays false, so only the kill or the frame limit ends this loop.
    test_support::wait_for(kill, kChildFrames, [] { return false; }, [] {
        task_run_all();
        task_tidy();
    });
    ::_exit(kChildWaitedInVain);
}

// Runs child(ready) in a child process that must end by SIGKILL: it kills
// itself, or, given a delay, the parent kills it that long after the child
// has written a byte to the pipe `ready`.
template <class Child>
void killed_child(Child child, u32 kill_after_us = 0) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        child(ready[1]);
        ::_exit(0);
    }
    ::close(ready[1]);
    if (kill_after_us) {
        char c;
        // The parent has closed its own writing end by now, so if the child dies without
        // reporting, the read returns 0 instead of blocking for good.
        EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the child reports before it ends";
        ::usleep(useconds_t(kill_after_us));
        ::kill(pid, SIGKILL);
    }
    ::close(ready[0]);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    // Tested before the signal, so that a child that gave up waiting fails with a message of its
    // own.
    ASSERT_FALSE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == kChildWaitedInVain)
        << "the child's kill or its save's report never came within " << kChildFrames << " frames";
    ASSERT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL);
}

// The writer dies with the new save written but not yet in place of the
// old one: the old save loads.
TEST_F(CardTasks, AWriterKilledBeforeItsFileIsInPlaceLeavesTheOldSave) {
    g_settings.lives = 3;
    ASSERT_EQ(write(0), 0);
    const std::string old = dir_.read(kSavePath);
    killed_child([](int) {
        g_settings.lives = 9;
        // Replaces the close in the child only. The process dies before the real close runs, with
        // the new data already written, so the old save survives only if the new file is not put
        // in place earlier than that.
        g_card_port.close = [] { ::raise(SIGKILL); };
        card_write_start(kCardMayOverwrite);
        run_until_killed("the kill at the save's close");
    });
    EXPECT_EQ(dir_.read(kSavePath), old);
    // A value that neither save holds, so the 3 below must come from the file.
    g_settings.lives = 0;
    EXPECT_EQ(read(0), 0);
    EXPECT_EQ(g_settings.lives, 3);
}

// The very first save dies before its file is in place: the card holds no
// save (as before it), never an empty file that cannot be read.
TEST_F(CardTasks, AFirstSaveKilledBeforeItsFileIsInPlaceLeavesNoFile) {
    // Shows that the card really starts empty, so the same status after the kill means that the
    // child left nothing behind.
    ASSERT_EQ(read(0), kCardCannotOpen) << "no save on the card";
    killed_child([](int) {
        g_card_port.close = [] { ::raise(SIGKILL); };
        card_write_start(kCardMayOverwrite);
        run_until_killed("the kill at the save's close");
    });
    EXPECT_FALSE(dir_.exists(kSavePath));
    EXPECT_EQ(read(0), kCardCannotOpen);
}

// The writer is killed at random moments while it saves again and again:
// whatever the moment, the card holds a whole save that loads.
TEST_F(CardTasks, AWriterKilledMidWriteLeavesASaveThatLoads) {
    g_settings.lives = 3;
    ASSERT_EQ(write(0), 0);
    for (u32 attempt = 0; attempt < 12; ++attempt) {
        SCOPED_TRACE(attempt);
        // Each child saves every number of lives but 3 and reports its first save.
        killed_child([](int ready) {
            // Has no end of its own; the parent's kill stops it.
            for (u32 n = 0;; ++n) {
                // 3 is left out because the parent uses it as its marker: reading any other number
                // proves that the save came from a child.
                static const u8 kLives[] = {1, 2, 4, 5, 6, 7, 8, 9};
                g_settings.lives = kLives[n % 8];
                // Changes the contents from save to save, so a file mixed from two of them would
                // fail its checksum.
                std::memset(g_profiles[n % kProfileCount].name, 'A' + n % 26, 3);
                card_write_start(kCardMayOverwrite);
                if (!test_support::wait_for("the save's report", kChildFrames, [] { return g_card_status >= 0; }, [] {
                        task_run_all();
                        task_tidy();
                    }))
                    ::_exit(kChildWaitedInVain);
                // Only the first save is reported, and only once it is finished. The parent's
                // delay starts from there, so at least one save of this child is in place when the
                // kill comes.
                if (n == 0 && ::write(ready, "s", 1) != 1) ::_exit(1);
            }
        }, 100 + attempt * 700);
        g_settings.lives = 3;
        // Status 0 means that the file had its full length and a matching checksum, so a
        // half-written save would fail here.
        ASSERT_EQ(read(0), 0);
        EXPECT_NE(g_settings.lives, 3) << "the child's first save is in place";
        EXPECT_GE(g_settings.lives, 1);
        EXPECT_LE(g_settings.lives, 9);
    }
}

}  // namespace
