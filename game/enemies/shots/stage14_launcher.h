// Stage 14's launchers and their drive lines.
//
// The stage-14 boss sends out four launchers at once (spawn parameters 0 to
// 3, one per path; aim mode 10, speed class 7, extra -320) and keeps their
// handles. A launcher flies out from the boss along a curved path, trailing
// a flickering blue cable, the drive line, that unreels behind it from its
// anchor point; it lays mines while the cable unreels, waits once the cable
// is fully out, then sends its mines at the player and is reeled back home
// along the cable in 20 frames, after which it vanishes (the boss waits for
// its first launcher's state to become object_end_next_frame). A launcher
// survives the shot pool's cancel mode.
//
// The drive line is a fed effect: it lives while its launcher sets it once a
// frame, and ends two passes after the first run without a set.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/pools/object_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr i32 kLauncherMines = 28;
// The launcher's model: entry 6,620 of the stage's boss file.
inline constexpr i32 kStage14BossFile = 85;  // r14/boss4.bin
inline constexpr u32 kLauncherModelEntry = 6620;

struct LauncherRecord {
    ShotRecord header;          // speed: the target speed
    ModelInstance model;
    ObjectHandle line;          // its drive line (slot -1: none could be made)
    u16 home_heading;           // the heading at the start
    i16 step;                   // mine-laying frames (out), return steps 0..20
    i32 speed;                  // the current speed
    i16 phase;                  // 0 out, 1 return
    i16 wait;                   // frames since the cable is fully out
    i32 anchor[3];              // the cable's fixed end (world)
    i32 release[3];             // the position as the return began
    i32 start[3];               // the position after the start's conversion
    ObjectHandle mines[kLauncherMines];
    i16 mine_count;
    u8 pad[14];
};
static_assert(offsetof(LauncherRecord, model) == 52 && offsetof(LauncherRecord, line) == 68 &&
              offsetof(LauncherRecord, speed) == 76 && offsetof(LauncherRecord, anchor) == 84 &&
              offsetof(LauncherRecord, mines) == 120 && offsetof(LauncherRecord, mine_count) == 232 &&
              sizeof(LauncherRecord) == 248);

inline constexpr i32 kDriveStrands = 2, kDriveSegments = 28;
enum DriveLineState : i16 { kDriveStart = 0, kDriveUnreeling = 1, kDriveOut = 2, kDrivePulling = 3 };

struct DriveLineRecord {
    Fn32<ObjectState> state;    // the effect header up to its type id
    u16 slot;
    u16 serial;
    u32 work;
    i32 position[3];
    i32 second[3];
    u16 angles[3];
    u16 type_id;
    PacketLF2 segments[2][kDriveStrands][kDriveSegments];  // [buffer][strand][segment]
    i32 nodes[kDriveSegments][4];  // node 0 the near end; 1..n the laid points
    i32 a[4];                   // the near end: the anchor on the playfield
    i32 b[4];                   // the far end: the launcher's tail
    i16 n;                      // nodes laid, 0..27
    i16 timer;                  // growth timer, then pull-in step
    i16 phase;                  // DriveLineState
    i16 unfed;                  // 1 after each run; a set clears it
    i32 bias;
};
static_assert(offsetof(DriveLineRecord, type_id) == 42 && offsetof(DriveLineRecord, segments) == 44 &&
              offsetof(DriveLineRecord, nodes) == 1836 && offsetof(DriveLineRecord, a) == 2284 &&
              offsetof(DriveLineRecord, n) == 2316 && sizeof(DriveLineRecord) == 2328);

i32 launcher_init(void* record);
i32 launcher_run(void* record);
void launcher_draw(LauncherRecord* launcher);

// A drive line into the handle (its effect row): 0, or -1 with slot -1 when
// the effect pool is full.
i32 drive_line_create(ObjectHandle* out);
// Feeds the line for this frame with its ends (world units, four words
// each) and depth bias: its state (DriveLineState), or -1 when the handle
// is stale ("ERORR OF DRIVE" is printed).
i32 drive_line_set(ObjectHandle* handle, const i32 a[4], const i32 b[4], i32 bias);
// Starts the pull-in: the record, or null (with the same message) when the
// handle is stale.
DriveLineRecord* drive_line_release(ObjectHandle* handle);
i32 drive_line_init(void* record);
i32 drive_line_run(void* record);
