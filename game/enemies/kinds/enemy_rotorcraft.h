// The rotorcraft of stage 4: a hull of the world frame carrying a turret
// with two spinning rotor pods. It approaches unseen for a number of frames
// at the camera's pace with the shared engine sound, shows itself and
// levels out trailing smoke, then hovers (drifting back at a set rate, or
// at rest), turns its turret toward player 1 and fires paired shots from
// its pods in short bursts. Only lock-on weapons destroy it. One copy; no
// generator row.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"

enum RotorcraftCopy { kRotorcraftStage4, kRotorcraftCopyCount };
struct RotorcraftRow {
    StageId stage;
    u16 enemy_row;
};
inline constexpr RotorcraftRow kRotorcraftRows[] = {{.stage = kStage4, .enemy_row = 11}};
static_assert(std::size(kRotorcraftRows) == kRotorcraftCopyCount);

inline constexpr i16 kRotorcraftHitPoints = 511;
inline constexpr i32 kRotorcraftModelFile = 156;
// The engine sound of the approach (bank, program).
inline constexpr i32 kRotorcraftSoundBank = 16, kRotorcraftSoundProgram = 5;

struct RotorcraftRecord {
    EnemyRecord header;
    u32 unused;               // the instances follow one word (object_end_free_models4_after_word)
    ModelInstance models[4];  // hull, turret, two rotor pods
    CoordNode nodes[4];       // hull a root, turret its child, the pods the turret's
    LockTarget target;
    i16 hit_points;
    i16 timer;                // the approach's frames left, then frames since it ended
    i16 flash_state;
    i16 approach_speed;
    u16 turret_angles[3];     // x, y stay 0; z relative to the heading
    u16 rotor_angles[2];      // the pods' turns about x
    Ptr32<const u32> debris_colour;
    u8 pad[4];                // the row's record size
};
static_assert(offsetof(RotorcraftRecord, models) == 52 && offsetof(RotorcraftRecord, nodes) == 116 &&
              offsetof(RotorcraftRecord, target) == 404 && offsetof(RotorcraftRecord, hit_points) == 440 &&
              offsetof(RotorcraftRecord, debris_colour) == 460 && sizeof(RotorcraftRecord) == 468);

i32 enemy_rotorcraft_init(void* record, RotorcraftCopy copy);

i32 enemy_rotorcraft_state_approach(void* record);
i32 enemy_rotorcraft_state_level_out(void* record);
i32 enemy_rotorcraft_state_attack(void* record);
u16 enemy_rotorcraft_aim_angle(RotorcraftRecord* r);
// 0 when the volley left, -1 when the screen position allowed none.
i32 enemy_rotorcraft_fire(RotorcraftRecord* r);
void enemy_rotorcraft_draw(RotorcraftRecord* r);

// Its tail (enemy_kind.h): the bounds and the end (the dying state); the
// hit check is the lock-only kinds' (world_kind.h).
inline constexpr KindTail<RotorcraftRecord> kRotorcraftTail{.bounds = {-224, 224, -184, 184},
                                                           .free = object_end_free_models4_after_word};

extern const std::array<EnemyKindRows, kRotorcraftCopyCount> g_enemy_rotorcraft_rows;
