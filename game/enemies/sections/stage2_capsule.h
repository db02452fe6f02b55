// Stage 2's bursting capsule, which releases thirty fragments
// (stage2_fragment.h).
//
// The capsule (row 35) hangs at a place of the stage-2 world given by its
// preset. Once g_stage_clock reaches its opening frame it flashes: fifteen
// billboard explosions over thirty frames, the first with a sound and a
// vibration; five frames later it breaks open and releases thirty fragments
// (row 33) at one point below it, and shows its open shell until that has
// left the view and sixty frames more have passed. It takes no hits.
//
// Spawn parameter: bits 0-15 the opening frame, bits 16-18 the preset
// (0-6; the wave scripts use 0). A capsule that names preset 7 ends at
// once, unseen. The parameter word becomes parameter >> 16 at init.
//
// The spread shared by the capsule, its fragments and the shard cloud:
// g_capsule_spread_matrix (the opening's turn) and g_capsule_random (every
// use adds library_rand() to it first).
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/sections/stage2_fragment.h"

inline constexpr u16 kStage2CapsuleRow = 35;
inline constexpr u16 kCapsuleClosedEntry = 3610;  // in r2/r2obj.bin
inline constexpr u16 kCapsuleOpenEntry = 3748;
inline constexpr u32 kCapsulePresets = 7;
inline constexpr u32 kCapsuleFragments = 30;
inline constexpr i32 kCapsuleFlashFrames = 30;
inline constexpr u16 kCapsuleReleaseDelay = 5;
inline constexpr u16 kCapsuleLinger = 60;
inline constexpr u32 kBillboardEffectType = 4096;  // stage 2's effect row 0

// Preset positions (geometry units).
inline constexpr i32 kCapsulePresetPositions[kCapsulePresets][3] = {
    {-20800, 27488, -13989}, {-20800, 35366, -15378}, {-20800, 43241, -16788}, {-20800, 51120, -18177},
    {-20800, 58998, -19566}, {-20800, 66879, -20956}, {-20800, 74752, -22344},
};
// The box the opened shell leaves the view by (model units): around its
// model.
inline constexpr i16 kCapsuleOpenBox[6] = {-2048, 2048, -2048, 2048, -4608, 2048};

extern Matrix g_capsule_spread_matrix;
extern u32 g_capsule_random;
// g_capsule_random += library_rand(), the new value.
u32 capsule_random_next();

struct CapsuleRecord {
    EnemyRecord header;
    ModelInstance closed;
    ModelInstance open;
    i16 box[6];
    i32 flash_base;      // the angle base of the flashes
    i32 flash_counter;
    u16 countdown;       // the release delay, then the linger
    u16 pad;
    i32 opening_frame;
};
static_assert(sizeof(CapsuleRecord) == 108 && offsetof(CapsuleRecord, closed) == 48);

i32 stage2_capsule_init(void* record);
i32 stage2_capsule_wait(void* record);
i32 stage2_capsule_flash(void* record);
i32 stage2_capsule_release(void* record);
i32 stage2_capsule_leave(void* record);
i32 stage2_capsule_linger(void* record);


extern const std::array<EnemyKindRows, 1> g_stage2_capsule_rows;
