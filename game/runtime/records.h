// The records the runtime shares with the front end: the option settings,
// the save image and the memory-card status.
//
// The front end keeps them (settings screens, card dialogs, records and
// rankings); the runtime reads them (sound volumes and mono output, the
// vibration option, the key configuration, the display offset, the
// alternative stage packs) and writes the card title into the save image at
// start-up. They live here, at the lowest layer that reads them.
#pragma once
#include <cstddef>
#include "host/types.h"

// The option settings (28 bytes, stored at offset 2,592 of the save image).
struct SettingsBlock {
    // For pad button bit k (0 L2, 1 R2, 2 L1, 3 R1, 4 triangle, 5 circle,
    // 6 cross, 7 square): 16 + k - a gives the button game action a (4, 5
    // or 6); 32 gives it none.
    u8 key_config[8];
    u32 pda_best;        // highest value read from the second card file's record
    u32 gallery_viewed;  // bit n: gallery picture n has been viewed
    i8 display_x;        // horizontal display offset, -15..15
    i8 display_y;        // vertical display offset, 0..16
    i8 profile;          // selected profile 0..7, -1 none
    u8 lives;            // lives per credit in the original mode, 1..9
    u8 difficulty;       // 0..3, or 4 for the fixed top rank
    u8 vibration;        // 0 off, 1 soft, 2 hard
    u8 se_volume;        // 0..100
    u8 bgm_volume;       // 0..100
    u8 reserved0;        // not used; kept (100)
    u8 flags;            // kSettings* bits
    u8 gallery_level;    // 0..4
    u8 reserved1;
};
static_assert(sizeof(SettingsBlock) == 28);
static_assert(offsetof(SettingsBlock, pda_best) == 8 && offsetof(SettingsBlock, display_x) == 16 &&
              offsetof(SettingsBlock, difficulty) == 20 && offsetof(SettingsBlock, flags) == 25 &&
              offsetof(SettingsBlock, gallery_level) == 26);

// SettingsBlock::flags.
inline constexpr u8 kSettingsGaugeAssist = 0x02;   // special-gauge assist
inline constexpr u8 kSettingsMono = 0x04;          // mono sound output
inline constexpr u8 kSettingsAutoSave = 0x08;      // save after each game
inline constexpr u8 kSettingsAltPacks = 0x10;      // alternative stage packs, no kill flash
inline constexpr u8 kSettingsUnlockCard = 0x20;    // unlock read from the second card file
inline constexpr u8 kSettingsUnlockNew = 0x40;     // that unlock not yet acknowledged

// The defaults of a new save.
inline constexpr SettingsBlock kSettingsDefaults = {
    .key_config = {32, 32, 32, 32, 32, 15, 17, 19},
    .pda_best = 0,
    .gallery_viewed = 0,
    .display_x = 0,
    .display_y = 0,
    .profile = 0,
    .lives = 3,
    .difficulty = 1,
    .vibration = 2,
    .se_volume = 75,
    .bgm_volume = 75,
    .reserved0 = 100,
    .flags = 0,
    .gallery_level = 0,
    .reserved1 = 0,
};

extern SettingsBlock g_settings;

// The save image: the block written to the main memory-card file. Its card
// title (Shift-JIS) starts at offset 4.
inline constexpr u32 kSaveImageSize = 2688;
inline constexpr u32 kSaveImageTitle = 4;
extern u8 g_save_image[kSaveImageSize];

// Memory-card operation status: negative while busy, 0 done, positive on failure.
extern i8 g_card_status;
