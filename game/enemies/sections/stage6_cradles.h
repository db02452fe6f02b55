// The weapons platform's missile bays: an armed platform hatch, as it
// swings open, loads four missile cradles and four homing missiles into
// the platform's care.
//
// A missile cradle is a launch mount fixed to the platform, which writes
// its position, velocity x and angles every frame. It counts as an
// appeared enemy; it can be locked and destroyed (100 points) once its
// 60-frame wait, the hatch's swing, is over. Destroyed, it bursts and
// leaves its wreck drawn until it leaves the screen; the platform then
// destroys its missile if that has not launched yet.
//
// A cradle missile waits beside its cradle, held there by the platform in
// camera space. When its launch delay runs out it climbs to the ship's
// plane with a rolling spin and a burning exhaust, turns toward player 1,
// levels out and flies on until it leaves the screen or is shot down
// (lock-on or shots, 100 points either way). It is no counted enemy.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/section_burst.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/object_pool.h"

inline constexpr i32 kS6MissileCradleHitPoints = 511, kS6CradleMissileHitPoints = 131;
inline constexpr u32 kS6CradleScore = 100, kS6CradleMissileScore = 100;
// A waiting missile sits this far below its cradle point (platform y).
inline constexpr i32 kS6MissileBelowCradle = -2048;
// The cradle's wait, set by the hatch that loads it.
inline constexpr i16 kS6CradleWait = 60;

// The cradle points of each hatch (platform space, world units), k = 0..3.
extern const i32 kS6CradlePoints[4][4][3];

struct MissileCradleRecord {
    EnemyRecord header;
    LockTarget target;         // source pivot (world)
    u32 pad;
    ModelInstance models[2];   // intact, wreck
    i32 mount[4];              // the cradle point in platform space, spare word
    u16 mount_angles[8];       // all 0
    i32 pivot[3];              // world
    u16 spare[8];
    i32 ot_bias;
    i16 wait;                  // set by the hatch
    SectionBurst burst;
    i16 flash;
    u16 pad2;
    Ptr32<const i8> draw_cursor;
    u8 may_leave;              // the wait is over
    u8 destroyed;              // read by the platform
    u8 exploding;
    u8 alive;                  // target active
    u8 loaded;                 // set by the hatch
    u8 reserved[119];
};
static_assert(offsetof(MissileCradleRecord, models) == 88 && offsetof(MissileCradleRecord, mount) == 120 &&
              offsetof(MissileCradleRecord, wait) == 184 && offsetof(MissileCradleRecord, draw_cursor) == 196 &&
              sizeof(MissileCradleRecord) == 324);

struct CradleMissileRecord {
    EnemyRecord header;        // camera space; velocity (rank + 1024, 0, 0) in its own frame
    CollisionShape shape;      // matrix and point list: the draw matrix
    LockTarget target;         // source position
    Matrix draw_matrix;        // heading x roll, translation position >> 5
    ModelInstance model;
    i32 nose[3];               // the exhaust's point
    i32 spare[6];
    ObjectHandle exhaust;      // the explosion used as exhaust, slot -1 when none
    i32 ot_bias;
    i16 launch_delay;          // set by the hatch
    SectionBurst burst;        // not used beyond the init
    i16 flash;
    u16 roll_speed;            // added to the x angle every frame
    AngleApproach pitch_turn;  // x
    AngleApproach climb_turn;  // y: the climb
    AngleApproach head_turn;   // z: the heading
    u8 kill;                   // set by the platform when the cradle is gone
    u8 alive;
    u8 launched;
    u8 pad;
};
static_assert(offsetof(CradleMissileRecord, shape) == 48 && offsetof(CradleMissileRecord, target) == 80 &&
              offsetof(CradleMissileRecord, draw_matrix) == 116 && offsetof(CradleMissileRecord, model) == 148 &&
              offsetof(CradleMissileRecord, launch_delay) == 208 && offsetof(CradleMissileRecord, kill) == 244 &&
              sizeof(CradleMissileRecord) == 248);

i32 missile_cradle_init(void* record);
i32 missile_cradle_wait(void* record);
i32 missile_cradle_ready(void* record);
i32 missile_cradle_wreck(void* record);
i32 missile_cradle_drift(void* record);
i32 missile_cradle_end(void* record);
void missile_cradle_draw(MissileCradleRecord* c);
void missile_cradle_damage(MissileCradleRecord* c);
void missile_cradle_burst(MissileCradleRecord* c);
void missile_cradle_target_update(MissileCradleRecord* c);

i32 cradle_missile_init(void* record);
i32 cradle_missile_wait(void* record);
i32 cradle_missile_climb(void* record);
i32 cradle_missile_home(void* record);
i32 cradle_missile_level(void* record);
i32 cradle_missile_end(void* record);
i32 cradle_missile_free(void* record);
void cradle_missile_move(CradleMissileRecord* m);
void cradle_missile_draw(CradleMissileRecord* m);
void cradle_missile_check(CradleMissileRecord* m);
void cradle_missile_target_update(CradleMissileRecord* m);

// The missile's collision points: one box of eight corners and six faces.
const CollisionPolygonList* cradle_missile_points();
// The missile's model file (entry 2).
inline constexpr i32 kS6CradleMissileModelFile = 205;

extern const std::array<EnemyKindRows, 2> g_stage6_cradle_rows;
