// The salvo turret: a lockable gun turret that stands on a carrier or on
// the ground, waits, then fires a limited salvo of aimed shots while it is
// in the middle band of the screen; the upper part of a free-standing
// turret spins all the time. Copies in stages 2 and 4, spawned only by
// their carriers (the stage-2 hatch ship's side pod, the stage-4 carrier).
//
// A carrier that mounts a turret spawns it with parameter (slot << 16),
// keeps its handle and every frame writes `mount_matrix` and the record's
// position; when the carrier crashes it sets `crash_flag`, and the turret
// is destroyed on its next run without score.
//
// Spawn parameter: bits 0-7 the fire interval (0: 120), bits 8-15 the
// salvo size (0: 6), bits 16-19 the mount slot (0 free-standing, 1..4
// mounted), bits 24-27 the shot style (nonzero: global shot 6 and no charge
// glow; zero: global shot 7 with a charge glow).
#pragma once
#include <array>
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/kind_common.h"
#include "game/render/transform.h"

enum SalvoTurretCopy { kSalvoTurretStage2, kSalvoTurretStage4, kSalvoTurretCopyCount };
struct SalvoTurretRow {
    StageId stage;
    u16 enemy_row;
    u32 weight;
    i16 model_file;
    u16 flash_clut;
};
inline constexpr SalvoTurretRow kSalvoTurretRows[] = {
    {.stage = kStage2, .enemy_row = 29, .weight = 0x18000, .model_file = 126, .flash_clut = 0x4236},
    {.stage = kStage4, .enemy_row = 24, .weight = 0x10000, .model_file = 163, .flash_clut = 0x4235},
};
static_assert(std::size(kSalvoTurretRows) == kSalvoTurretCopyCount);
// The model entry both copies read.
inline constexpr i32 kSalvoTurretModelEntry[kSalvoTurretCopyCount] = {61, 2};

inline constexpr i32 kSalvoTurretHitPoints = 511, kSalvoTurretMountedHitPoints = 1535;

struct SalvoTurretRecord {
    EnemyRecord header;
    ModelInstance parts[2];  // 0 the spinning upper part, 1 the base
    CoordNode spin_node;     // a child of the base node
    CoordNode base_node;     // the root
    LockTarget target;       // its source: camera_position
    i32 camera_position[3];  // relative to the camera, in its axes (world units)
    i16 flash_state;
    i16 age;                 // frames since the init
    i16 shot_timer;          // frames since the last shot
    i16 shots_left;
    u16 fire_interval;
    u16 spin_angle;          // of the upper part, 65,536 a turn
    u8 crash_flag;           // the carrier's crash (the hatch ship's break-off flag): destroys the turret
    u8 mount_slot;           // 0 free-standing, 1..4 mounted
    u16 pad;
    ObjectHandle charge;     // the type-27 charge glow; slot -1 when none
    Matrix mount_matrix;     // written by the carrier every frame when mounted
    u8 copy;                 // SalvoTurretCopy
    u8 reserved[27];
};
static_assert(offsetof(SalvoTurretRecord, parts) == 48 && offsetof(SalvoTurretRecord, spin_node) == 80 &&
              offsetof(SalvoTurretRecord, base_node) == 152 && offsetof(SalvoTurretRecord, target) == 224 &&
              offsetof(SalvoTurretRecord, camera_position) == 260 && offsetof(SalvoTurretRecord, crash_flag) == 284 &&
              offsetof(SalvoTurretRecord, charge) == 288 && offsetof(SalvoTurretRecord, mount_matrix) == 292 &&
              sizeof(SalvoTurretRecord) == 352);

i32 salvo_turret_init(void* record, SalvoTurretCopy copy);
i32 salvo_turret_run(void* record);
i32 salvo_turret_death(void* record);
// 0 when the turret was destroyed this frame.
i32 salvo_turret_damage(SalvoTurretRecord* t);
// 0 when it escaped.
i32 salvo_turret_exit_check(SalvoTurretRecord* t);
void salvo_turret_draw(SalvoTurretRecord* t);
void salvo_turret_camera_position(SalvoTurretRecord* t);
// Installs object_end_free_models2 and returns 0.
i32 object_end_next_frame_models2(void* record);

extern const std::array<EnemyKindRows, kSalvoTurretCopyCount> g_salvo_turret_rows;
