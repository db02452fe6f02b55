/*
 * Turns the ranking tables, profiles and settings into one fixed little-endian image and back.
 * save_image_store writes the header and records from the globals into g_save_image and finishes
 * with the checksum. save_image_accept goes the other way: it tests the checksum, then the
 * auto-save flag if asked, and only then replaces the globals, corrects their ranges and applies
 * the sound settings. Each store function has a load function with the same offsets, and the two
 * must change together or existing saves will be misread.
 */
#include "game/frontend/records/save_image.h"

#include <cstring>
#include "game/frontend/records.h"
#include "game/runtime/records.h"
#include "game/runtime/sound_effects.h"
#include "host/le_bytes.h"

namespace {

using host::load_le16;
using host::load_le32;
using host::store_le16;
using host::store_le32;

constexpr u32 kRankingEntryBytes = 8;
// 40 bytes of bests by mode, 20 by ship, 4 for medals and launches, 3 of name, 1 of last route, 16
// of route bits, 50 of passwords and 2 reserved.
constexpr u32 kProfileBytes = 136;
constexpr u32 kSettingsBytes = 28;
// These checks tie the record sizes to the offsets: 384 + 2 x 5 x 14 x 8 = 1,504. Changing the
// number of modes, ships, places or profiles stops the build instead of silently moving the later
// parts of the image.
static_assert(kSaveRankingsAt + kGameModes * kProfileShips * kRankingPlaces * kRankingEntryBytes == kSaveProfilesAt);
static_assert(kSaveProfilesAt + kProfileCount * kProfileBytes == kSaveSettingsAt);
static_assert(kSaveSettingsAt + kSettingsBytes == kSaveChecksumAt);
static_assert(kSaveChecksumWords * 4 == kSaveChecksumAt - 4);
static_assert(kSaveKeptBytes + 64 == kSaveImageSize);

// ---- The card's title block: icon and palette --------------------------------

// The icon: a light "V" on a blue ramp (16 colours, 15-bit, colour 0 clear).
constexpr u16 kIconPalette[16] = {0x0000, 0x2820, 0x3040, 0x3860, 0x4080, 0x48A0, 0x50C0, 0x58E0,
                                  0x6100, 0x6940, 0x7180, 0x79C0, 0x7E10, 0x7E73, 0x7EF7, 0x7FFF};

// Whether pixel (x, y) of an n x n picture lies on one of the V's strokes.
constexpr bool on_v(int x, int y, int n) {
    // For n = 16 the V fills rows 2 to 13, leaving an eighth of the height free at each end.
    const int top = n / 8, bottom = n - n / 8;
    if (y < top || y >= bottom) return false;
    // Each stroke runs from a top corner to the middle of the bottom row;
    // compare in units of 1 / (bottom - top).
    const int h = bottom - top, t = y - top;
    // Everything is multiplied by h, so the slope needs no division and loses nothing to rounding.
    // For n = 16, h is 12: the top row gives left = 12 and right = 168, which are columns 1 and
    // 14.
    const int left = (n / 16) * h + t * (n / 2 - n / 16);
    const int right = (n - 1 - n / 16) * h - t * (n / 2 - n / 16);
    const int px = x * h, width = (n / 8) * h;
    // Each stroke is n / 8 pixels wide and grows inward from its outer edge: columns 1 and 2, and
    // 13 and 14, in the top row for n = 16.
    return (px >= left && px < left + width) || (px <= right && px > right - width);
}

constexpr auto kIcon = [] {
    struct {
        u8 bytes[128];
    } icon{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The background takes colours 1 to 8, two rows each, so the clear colour 0 is never
            // used; the V takes 15, the lightest.
            const u8 c = on_v(x, y, 16) ? 15 : u8(1 + y / 2);
            // Two pixels share a byte, the even x in the low nibble: pixel (5, 3) is the high
            // nibble of byte 26. ORing works because the array starts zeroed.
            icon.bytes[y * 8 + x / 2] |= u8(c << (x & 1 ? 4 : 0));
        }
    return icon;
}();

// One bit a pixel and four bytes a row, the lowest bit for the smallest x: pixel (10, 2) is bit 2
// of byte 9. Only the V's pixels are set.
constexpr auto kPdaIcon = [] {
    struct {
        u8 bytes[128];
    } icon{};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (on_v(x, y, 32)) icon.bytes[y * 4 + x / 8] |= u8(1 << (x & 7));
    return icon;
}();

// Leaves bytes 4 to 67 alone, so the title already in the image survives each store.
void store_header(u8* image) {
    image[0] = 'S';
    image[1] = 'C';
    image[2] = 0x11;  // one icon frame
    image[3] = 1;     // card blocks
    std::memset(image + 68, 0, 12);
    store_le16(image + 80, 1);
    std::memcpy(image + 82, "CRD0", 4);
    std::memset(image + 86, 0, 10);
    for (u32 i = 0; i < 16; ++i) store_le16(image + 96 + 2 * i, kIconPalette[i]);
    std::memcpy(image + 128, kIcon.bytes, 128);
    std::memcpy(image + 256, kPdaIcon.bytes, 128);
}

// ---- Records, field by field ---------------------------------------------------

void store_ranking_entry(u8* p, const RankingEntry& e) {
    store_le32(p, e.score);
    std::memcpy(p + 4, e.name, 3);
    p[7] = e.profile;
}

RankingEntry load_ranking_entry(const u8* p) {
    RankingEntry e{};
    e.score = load_le32(p);
    std::memcpy(e.name, p + 4, 3);
    e.profile = p[7];
    return e;
}

void store_profile(u8* p, const ProfileRecord& r) {
    // The modes follow one another, each with all its ships: mode 1, ship 2 lies at 4 x (5 + 2) =
    // 28.
    for (u32 m = 0; m < kGameModes; ++m)
        for (u32 s = 0; s < kProfileShips; ++s) store_le32(p + 4 * (m * kProfileShips + s), r.best_by_mode[m][s]);
    for (u32 s = 0; s < kProfileShips; ++s) store_le32(p + 40 + 4 * s, r.best_by_ship[s]);
    store_le16(p + 60, r.medals);
    store_le16(p + 62, r.launches);
    std::memcpy(p + 64, r.name, 3);
    p[67] = r.last_route;
    std::memcpy(p + 68, r.routes_flown, 16);
    std::memcpy(p + 84, r.passwords, kProfileShips * kPasswordLength);
    // The reserved bytes are carried both ways, so loading a save and storing it again does not
    // lose them.
    std::memcpy(p + 134, r.reserved, 2);
}

ProfileRecord load_profile(const u8* p) {
    ProfileRecord r{};
    for (u32 m = 0; m < kGameModes; ++m)
        for (u32 s = 0; s < kProfileShips; ++s) r.best_by_mode[m][s] = load_le32(p + 4 * (m * kProfileShips + s));
    for (u32 s = 0; s < kProfileShips; ++s) r.best_by_ship[s] = load_le32(p + 40 + 4 * s);
    r.medals = load_le16(p + 60);
    r.launches = load_le16(p + 62);
    std::memcpy(r.name, p + 64, 3);
    r.last_route = p[67];
    std::memcpy(r.routes_flown, p + 68, 16);
    std::memcpy(r.passwords, p + 84, kProfileShips * kPasswordLength);
    std::memcpy(r.reserved, p + 134, 2);
    return r;
}

void store_settings(u8* p, const SettingsBlock& s) {
    std::memcpy(p, s.key_config, 8);
    store_le32(p + 8, s.pda_best);
    store_le32(p + 12, s.gallery_viewed);
    p[16] = u8(s.display_x);
    p[17] = u8(s.display_y);
    // A profile of -1 (none) is stored as 0xFF, and the i8 cast in load_settings turns it back
    // into -1.
    p[18] = u8(s.profile);
    p[19] = s.lives;
    p[20] = s.difficulty;
    p[21] = s.vibration;
    p[22] = s.se_volume;
    p[23] = s.bgm_volume;
    p[24] = s.reserved0;
    // save_image_accept reads this byte straight from the image through kSaveSettingsFlagsAt, so
    // moving it means changing that constant too.
    p[25] = s.flags;
    p[26] = s.gallery_level;
    p[27] = s.reserved1;
}

SettingsBlock load_settings(const u8* p) {
    SettingsBlock s{};
    std::memcpy(s.key_config, p, 8);
    s.pda_best = load_le32(p + 8);
    s.gallery_viewed = load_le32(p + 12);
    s.display_x = i8(p[16]);
    s.display_y = i8(p[17]);
    s.profile = i8(p[18]);
    s.lives = p[19];
    s.difficulty = p[20];
    s.vibration = p[21];
    s.se_volume = p[22];
    s.bgm_volume = p[23];
    s.reserved0 = p[24];
    s.flags = p[25];
    s.gallery_level = p[26];
    s.reserved1 = p[27];
    return s;
}

// Callers name T because a field and an int literal would give two different deductions. lo must
// not be above hi.
template <class T>
T clamped(T v, T lo, T hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// A save whose checksum holds may still carry values no screen can make
// (an edited or foreign file). Every field that indexes something, and
// every setting with a documented range, is brought into its range, so no
// value can reach past a table.
void bring_into_range(SettingsBlock& s) {
    // A bad index becomes "none" instead of the nearest profile, which would select a record the
    // save never named.
    if (s.profile < -1 || s.profile >= i8(kProfileCount)) s.profile = -1;
    s.display_x = clamped<i8>(s.display_x, -15, 15);
    s.display_y = clamped<i8>(s.display_y, 0, 16);
    s.lives = clamped<u8>(s.lives, 1, 9);
    s.difficulty = clamped<u8>(s.difficulty, 0, 4);
    s.vibration = clamped<u8>(s.vibration, 0, 2);
    s.se_volume = clamped<u8>(s.se_volume, 0, 100);
    s.bgm_volume = clamped<u8>(s.bgm_volume, 0, 100);
    s.gallery_level = clamped<u8>(s.gallery_level, 0, 4);
}

void bring_into_range(ProfileRecord& r) {
    if (r.last_route >= kRouteCount) r.last_route = 0;
}

void bring_into_range(RankingEntry& e) {
    if (e.profile >= kProfileCount) e.profile = kNoProfile;
}

}  // namespace

u32 save_image_checksum(const u8* image) {
    u32 sum = 0;
    // The sum takes in the header, title and icons as well as the records, so changing the title
    // after a store makes the stored checksum wrong.
    for (u32 i = 0; i < kSaveChecksumWords; ++i) sum += load_le32(image + 4 * i);
    return sum;
}

void save_image_store() {
    u8* image = g_save_image;
    store_header(image);
    // p runs through modes, ships and places in storage order; save_image_accept walks the same
    // order, and both end at kSaveProfilesAt.
    u8* p = image + kSaveRankingsAt;
    for (const auto& mode : g_ranking_tables)
        for (const RankingTable& t : mode)
            for (const RankingEntry& e : t) {
                store_ranking_entry(p, e);
                p += kRankingEntryBytes;
            }
    for (u32 i = 0; i < kProfileCount; ++i) store_profile(image + kSaveProfilesAt + i * kProfileBytes, g_profiles[i]);
    store_settings(image + kSaveSettingsAt, g_settings);
    // Comes last because the sum covers the header and records written above.
    store_le32(image + kSaveChecksumAt, save_image_checksum(image));
}

i32 save_image_accept(const u8* image, bool only_auto_save) {
    // Tested before any global is touched, so a damaged image leaves the current records as they
    // were.
    if (save_image_checksum(image) != load_le32(image + kSaveChecksumAt)) return kCardBadChecksum;
    // Reads the flag from the raw image because g_settings must stay unchanged when the image is
    // not taken. The result is 0 here as well, so it does not tell the caller whether the records
    // were replaced.
    if (only_auto_save && !(image[kSaveSettingsFlagsAt] & kSettingsAutoSave)) return 0;
    // `image` must be a buffer apart from g_save_image, as memcpy does not allow overlap. The copy
    // keeps the values as read; corrected ones reach g_save_image with the next save_image_store.
    std::memcpy(g_save_image, image, kSaveKeptBytes);
    const u8* p = image + kSaveRankingsAt;
    for (auto& mode : g_ranking_tables)
        for (RankingTable& t : mode)
            for (RankingEntry& e : t) {
                e = load_ranking_entry(p);
                bring_into_range(e);
                p += kRankingEntryBytes;
            }
    for (u32 i = 0; i < kProfileCount; ++i) {
        g_profiles[i] = load_profile(image + kSaveProfilesAt + i * kProfileBytes);
        bring_into_range(g_profiles[i]);
    }
    g_settings = load_settings(image + kSaveSettingsAt);
    // Comes before the sound calls, so they get volumes of 0 to 100 whatever the image held.
    bring_into_range(g_settings);
    sound_set_mono(g_settings.flags & kSettingsMono);
    se_set_master_volume(g_settings.se_volume);
    bgm_set_volume(g_settings.bgm_volume);
    return 0;
}
