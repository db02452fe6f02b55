// The gunship of stage 4: a hull and a turret that tracks player 1,
// travelling with the camera in the world frame along one of three tracks
// chosen by its parameter: swinging from side to side along a block of sine
// segments, climbing up the screen, turning onto a diagonal and hovering,
// or sinking back before it swings. It leaves exhaust puffs and fires from
// its turret at the rank's rate in the upper part of the screen. Only
// lock-on weapons destroy it. One copy; no generator row.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"

enum GunshipCopy { kGunshipStage4, kGunshipCopyCount };
struct GunshipRow {
    StageId stage;
    u16 enemy_row;
};
inline constexpr GunshipRow kGunshipRows[] = {{.stage = kStage4, .enemy_row = 16}};
static_assert(std::size(kGunshipRows) == kGunshipCopyCount);

inline constexpr i16 kGunshipHitPoints = 511;
inline constexpr i32 kGunshipModelFile = 157;
inline constexpr i32 kGunshipSwingBlocks = 8;

enum GunshipTrack : i16 { kGunshipSwingTrack = 0, kGunshipRiseTrack = 1, kGunshipSinkTrack = 2 };

struct GunshipRecord {
    EnemyRecord header;
    u32 unused;               // the instances follow one word (object_end_free_models2_after_word)
    ModelInstance models[2];  // hull, turret
    CoordNode nodes[2];       // hull a root, turret its child at (55, 0, 0)
    LockTarget target;
    i16 hit_points;
    i16 segment;              // swing segment 0-7; the turn's first frame 0, then 1
    i16 timer;
    i16 flash_state;
    i16 swing_block;          // parameter bits 8-15
    i16 step;                 // the track's next step
    i16 forward_scale;        // 4.12 factor on the camera's y speed
    i16 track;                // GunshipTrack
    u16 turret_angles[3];     // x, y stay 0; z the aim offset from the hull's heading
    u16 saved_height;         // the spawn z (low 16 bits), or the turn's target heading
    i32 peak_y_speed;
    Ptr32<const u32> debris_colour;
    i32 frame_counter;        // every frame of the flight, across states
    u8 pad[20];               // the row's record size
};
static_assert(offsetof(GunshipRecord, models) == 52 && offsetof(GunshipRecord, target) == 228 &&
              offsetof(GunshipRecord, hit_points) == 264 && offsetof(GunshipRecord, peak_y_speed) == 288 &&
              offsetof(GunshipRecord, frame_counter) == 296 && sizeof(GunshipRecord) == 320);

i32 enemy_gunship_init(void* record, GunshipCopy copy);

i32 enemy_gunship_next_step(void* record);
i32 enemy_gunship_state_swing(void* record);
i32 enemy_gunship_state_sink(void* record);
i32 enemy_gunship_state_rise(void* record);
i32 enemy_gunship_state_turn(void* record);
i32 enemy_gunship_state_hover(void* record);
// 1 when the segment is over.
i32 enemy_gunship_first_segment(GunshipRecord* g, i32 amplitude, i32 frames);
i32 enemy_gunship_swing_segment(GunshipRecord* g, i32 amplitude, i32 frames);
u16 enemy_gunship_aim_angle(GunshipRecord* g);
void enemy_gunship_fire(GunshipRecord* g);
void enemy_gunship_move_draw(GunshipRecord* g);
// The fire period at the current rank.
i32 enemy_gunship_fire_period();

// Its tail (enemy_kind.h): the bounds and the end; the hit check is the
// lock-only kinds' (world_kind.h).
inline constexpr KindTail<GunshipRecord> kGunshipTail{.bounds = {-224, 224, -184, 184},
                                                     .free = object_end_free_models2_after_word};

extern const std::array<EnemyKindRows, kGunshipCopyCount> g_enemy_gunship_rows;
