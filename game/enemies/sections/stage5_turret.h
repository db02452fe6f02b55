// Stage 5's twin-gun turrets and the dock frames they carry.
//
// A spawner row places the three large turrets on the stage's structure and
// ends. Each turret waits 180 frames, then turns its gun head toward player
// 1, shows two charge glows at its muzzles and fires one global type-2 shot
// from each while it is high enough on the screen and its head is at rest.
// Destroyed, its head bursts for 30 frames, then its base for 30 more.
//
// Each turret spawns its dock frames (one or two): fixed pieces of the
// structure that hold one or two stage-5 fighters (the seeker pods) on their
// dock points, putting them back there every frame while the fighters' own
// states run. The turret writes three fields of its docks: the spawn
// parameter (the dock's layout), may_leave (after its wait: the dock may end
// once off screen) and release (when its base burst ends). A released dock
// bursts into flames for 30 frames and ends, and its fighters fly on from
// where they are. A turret that leaves the screen ends without releasing its
// docks.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/section_burst.h"
#include "game/play/lock/lock_on.h"
#include "game/play/motion/steering.h"

inline constexpr u16 kDockFrameRow = 26, kTwinTurretSpawnerRow = 27, kTwinTurretRow = 28;
inline constexpr i32 kStage5SceneFile = 182;
inline constexpr i32 kTwinTurretHitPoints = 1535;
inline constexpr u32 kTwinTurretWeight = 0x30000;
inline constexpr i32 kTwinTurretVariants = 3;
inline constexpr i16 kTwinTurretWait = 180;
// The turret fires only while its target is above this screen y.
inline constexpr i16 kTwinTurretFireBelowY = 60;
inline constexpr i32 kDockLayouts = 4;
// What a dock frame writes into each fighter it spawns.
inline constexpr u32 kDockFighterParameter = 0x7ff0;

struct TwinTurretRecord {
    EnemyRecord header;
    LockTarget target;        // source: pivot (world)
    ModelInstance models[3];  // gun head, base, a third part no list draws
    i32 pivot[3];             // the gun head's world point
    u16 head_angles[3];       // x, y, spare: all 0
    AngleApproach head;       // yaw, target yaw, turn speed, maximum turn speed
    ObjectHandle docks[2];    // slot -1 when none
    ObjectHandle glows[2];    // the charge glows A and B; slot -1 when none
    i32 ot_bias;
    i16 wait;
    i16 fire_timer;
    SectionBurst burst;
    i16 flash;
    Ptr32<const i8> draw_cursor;  // the current draw list (-1 ends it)
    u8 released;              // the wait is over: the docks and the turret may leave
    u8 turning;               // approach_angle's last result
    u8 exploding;
    u8 alive;
    u8 aim_state;             // 0 a fresh charge, 2 aimed
    u8 reserved[23];
};
static_assert(offsetof(TwinTurretRecord, target) == 48 && offsetof(TwinTurretRecord, models) == 84 &&
              offsetof(TwinTurretRecord, pivot) == 132 && offsetof(TwinTurretRecord, head) == 150 &&
              offsetof(TwinTurretRecord, docks) == 158 && offsetof(TwinTurretRecord, ot_bias) == 176 &&
              offsetof(TwinTurretRecord, burst) == 184 && offsetof(TwinTurretRecord, draw_cursor) == 192 &&
              sizeof(TwinTurretRecord) == 224);

// One piece of a dock frame, fixed in the world.
struct DockPart {
    i32 position[3];   // world units
    u16 angles[4];     // all 0
    u8 unused[8];
};
static_assert(sizeof(DockPart) == 28);

struct DockFrameRecord {
    EnemyRecord header;       // position: the frame's reference point (world)
    ModelInstance models[7];  // the first part_count are built
    DockPart parts[7];
    ObjectHandle fighters[10];  // slot -1 when empty; the first fighter_count are used
    i32 ot_bias;
    SectionBurst burst;
    i16 part_count;           // 5 or 7
    Ptr32<const i8> draw_cursor;
    u8 may_leave;             // written by the turret
    u8 exploding;
    u8 release;               // written by the turret
    u8 fighter_count;         // 1 or 2
};
static_assert(offsetof(DockFrameRecord, models) == 48 && offsetof(DockFrameRecord, parts) == 160 &&
              offsetof(DockFrameRecord, fighters) == 356 && offsetof(DockFrameRecord, burst) == 400 &&
              offsetof(DockFrameRecord, draw_cursor) == 408 && sizeof(DockFrameRecord) == 416);

i32 turret_spawner(void* record);
i32 turret_init(void* record);
i32 turret_wait(void* record);
i32 turret_active(void* record);
i32 turret_head_burst_state(void* record);
i32 turret_base_burst_state(void* record);
i32 turret_end(void* record);
i32 turret_free(void* record);

void turret_pivot_update(TwinTurretRecord* t);
void turret_draw(TwinTurretRecord* t);
void turret_damage(TwinTurretRecord* t);
void turret_target_update(TwinTurretRecord* t);
void turret_gun(TwinTurretRecord* t);
void turret_head_burst(TwinTurretRecord* t);
void turret_base_burst(TwinTurretRecord* t);

i32 dock_frame_init(void* record);
i32 dock_frame_run(void* record);
i32 dock_frame_end(void* record);
i32 dock_frame_free(void* record);

void dock_frame_draw(DockFrameRecord* d);
void dock_frame_burst(DockFrameRecord* d);

// The dock points of a layout (world units) and how many there are.
struct DockLayoutPoints {
    i32 count;
    i32 points[2][3];
};
extern const DockLayoutPoints kDockPoints[kDockLayouts];

extern const std::array<EnemyKindRows, 3> g_stage5_turret_rows;
