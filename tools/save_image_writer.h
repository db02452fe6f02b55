// Fixture writer for the save image of the main memory-card file
// "BASLPMP52817RUVERO": 2,688 bytes, little-endian; the ranking tables at
// 384 (8-byte entries by mode, ship and place), eight 136-byte profiles at
// 1,504, the 28-byte settings at 2,592 and at 2,620 the checksum: the sum
// mod 2^32 of the 654 words at 0..2,615 (the last four settings bytes and
// the 64-byte filler from 2,624 are outside it).
#pragma once
#include <string>
#include <vector>
#include "host/types.h"

namespace tools {

namespace save_image_layout {
inline constexpr const char* kFileName = "BASLPMP52817RUVERO";
inline constexpr u32 kSize = 2688;
inline constexpr u32 kTitleAt = 4;
inline constexpr u32 kRankingsAt = 384;
inline constexpr u32 kProfilesAt = 1504;
inline constexpr u32 kSettingsAt = 2592;
inline constexpr u32 kChecksumAt = 2620;
inline constexpr u32 kChecksumWords = 654;
inline constexpr u32 kModes = 2, kShips = 5, kPlaces = 14, kProfiles = 8;
inline constexpr u32 kEntryBytes = 8;        // u32 score, name[3], u8 profile
inline constexpr u32 kProfileBytes = 136;
inline constexpr u32 kSettingsBytes = 28;
// Profile fields.
inline constexpr u32 kBestByModeAt = 0, kBestByShipAt = 40, kMedalsAt = 60, kLaunchesAt = 62, kNameAt = 64,
                     kLastRouteAt = 67, kRoutesFlownAt = 68, kPasswordsAt = 84;
// Settings fields.
inline constexpr u32 kKeyConfigAt = 0, kPdaBestAt = 8, kGalleryViewedAt = 12, kDisplayXAt = 16, kDisplayYAt = 17,
                     kProfileAt = 18, kLivesAt = 19, kDifficultyAt = 20, kVibrationAt = 21, kSeVolumeAt = 22,
                     kBgmVolumeAt = 23, kFlagsAt = 25, kGalleryLevelAt = 26;
inline constexpr u8 kFlagMono = 0x04, kFlagAutoSave = 0x08;
}  // namespace save_image_layout

struct SaveRanking {
    u32 mode = 0, ship = 0, place = 0;
    u32 score = 0;
    std::string name;  // up to three characters
    u8 profile = 255;
};

struct SaveProfile {
    u32 index = 0;
    u32 best_by_mode[2][5] = {};
    u32 best_by_ship[5] = {};
    u16 medals = 0;
    u16 launches = 0;
    std::string name;  // up to three characters; empty: the slot is empty
    u8 last_route = 0;
    std::vector<u32> routes_flown;  // route indexes whose bit is set
};

// The settings bytes as they are stored (the documented defaults).
struct SaveSettings {
    u8 key_config[8] = {32, 32, 32, 32, 32, 15, 17, 19};
    u32 pda_best = 0, gallery_viewed = 0;
    i8 display_x = 0, display_y = 0, profile = 0;
    u8 lives = 3, difficulty = 1, vibration = 2, se_volume = 75, bgm_volume = 75;
    u8 reserved0 = 100, flags = 0, gallery_level = 0, reserved1 = 0;
};

struct SaveImageFields {
    std::vector<SaveRanking> rankings;  // entries not listed are zero
    std::vector<SaveProfile> profiles;  // profiles not listed are zero
    SaveSettings settings;
};

// The image with its true checksum; the filler is zero.
std::vector<u8> save_image_bytes(const SaveImageFields& fields);
// The sum of the 654 words that the checksum covers.
u32 save_image_sum(const std::vector<u8>& image);

}  // namespace tools
