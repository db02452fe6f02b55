// Stage 4's moving scenery: three set pieces, each a spawner row that
// places its pieces and a piece row that moves on a timetable of
// g_stage_clock: two swing doors that open early in the stage, two sliding
// doors, and three closing pieces that come together later while a hum
// rises. They take no hits and have weight 0. Timetables act on exact
// clock values: a skipped frame skips its sound.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/motion.h"

inline constexpr u16 kSwingDoorSpawnerRow = 25, kSwingDoorRow = 26;
inline constexpr u16 kSlidingDoorSpawnerRow = 27, kSlidingDoorRow = 28;
inline constexpr u16 kClosingPieceSpawnerRow = 29, kClosingPieceRow = 30;

struct SwingDoorRecord {
    EnemyRecord header;
    i32 draw_bias;
    u16 swing_end_clock;
    u16 swing_step;
    ModelInstance model;
    u8 variant;
    u8 pad[3];
};
static_assert(offsetof(SwingDoorRecord, model) == 56 && sizeof(SwingDoorRecord) == 76);

// The sliding doors and the closing pieces.
struct TrackPieceRecord {
    EnemyRecord header;
    ModelInstance model;
    Ptr32<const SplineTrack> track;
    u16 unused;
    u16 end_frame;  // the track's last frame
    u8 variant;
    u8 pad[3];
};
static_assert(offsetof(TrackPieceRecord, model) == 48 && sizeof(TrackPieceRecord) == 76);

// The swing's per-frame steps: 90 frames, 12,288 (3/16 of a turn) in all.
extern const u16 g_swing_door_steps[90];
inline constexpr i32 kSwingStart = 540, kSwingFrames = 90, kSwingDoorLastClock = 800;

i32 stage4_swing_door_spawner(void* record);
i32 stage4_swing_door_init(void* record);
i32 stage4_swing_door_run(void* record);
i32 stage4_sliding_door_spawner(void* record);
i32 stage4_sliding_door_init(void* record);
i32 stage4_sliding_door_run(void* record);
i32 stage4_closing_piece_spawner(void* record);
i32 stage4_closing_piece_init(void* record);
i32 stage4_closing_piece_run(void* record);
// The ends: the swing door frees its instance itself; the others install
// object_end_free_model for the next frame.
i32 stage4_swing_door_end(void* record);
i32 stage4_track_piece_end(void* record);
// The hum of the closing pieces: its volume rises 16 a frame from 16 to
// 4,080, then 4,096, and the task ends. Task kTaskCallScript.
void stage4_hum_fade_task(void* params, u32 arg);

// The pieces' tracks (sliding doors 0 and 1, closing pieces 0 to 2).
const SplineTrack* stage4_sliding_door_track(u32 variant);
const SplineTrack* stage4_closing_piece_track(u32 variant);

extern const std::array<EnemyKindRows, 6> g_stage4_scenery_rows;
