// The save image: the 2,688-byte block (g_save_image) written whole to the
// main memory-card file and read back from it, little-endian:
//
//   0     "SC", icon code 0x11, 1 card block
//   4     title, Shift-JIS (written at start-up by pad_system_init), 64 bytes
//   68    zero (12 bytes)
//   80    u16 1 (icon frames of a PDA card), "CRD0", zero (10 bytes)
//   96    icon palette, 16 colours of 16 bits
//   128   icon, 16 x 16 pixels of 4 bits
//   256   PDA icon, 32 x 32 pixels of 1 bit
//   384   g_ranking_tables (1,120 bytes)
//   1504  g_profiles (1,088 bytes)
//   2592  g_settings (28 bytes)
//   2620  u32 checksum: the sum mod 2^32 of the 654 words at 0..2,615
//   2624  filler (64 bytes), neither summed nor read back
//
// QUIRK: the checksum covers 654 words, not the 655 in front of it, so the
// last four settings bytes (the reserved byte, flags, gallery level and the
// last reserved byte) may change without breaking it; readers of existing
// saves rely on it. Test: tests/game/frontend/save_image_test.cpp.
//
// The records are written into the image and read out of it field by field;
// a loaded image is checked before it replaces anything (save_image_accept).
#pragma once
#include "host/types.h"

inline constexpr u32 kSaveRankingsAt = 384;
inline constexpr u32 kSaveProfilesAt = 1504;
inline constexpr u32 kSaveSettingsAt = 2592;
inline constexpr u32 kSaveChecksumAt = 2620;
inline constexpr u32 kSaveChecksumWords = 654;
inline constexpr u32 kSaveKeptBytes = 2624;  // what a load copies: all but the filler
inline constexpr u32 kSaveSettingsFlagsAt = kSaveSettingsAt + 25;

inline constexpr const char* kSaveFileName = "BASLPMP52817RUVERO";

// Status codes of card operations beyond the card layer's own.
inline constexpr i32 kCardNoMemory = 3;
inline constexpr i32 kCardBadChecksum = 8;

// The sum of the 654 little-endian words at the image's start.
u32 save_image_checksum(const u8* image);
// Writes the header (all but the title), the records and the checksum into
// g_save_image.
void save_image_store();
// A save image read from the card (kSaveImageSize bytes). kCardBadChecksum
// when its checksum fails, and nothing changes. Otherwise 0; with
// `only_auto_save` an image whose settings have auto-save off is not taken.
// A taken image replaces the header and checksum of g_save_image and the
// records, every field that indexes something brought into its range, and
// its sound settings are applied.
i32 save_image_accept(const u8* image, bool only_auto_save);
