// The tank of stage 2: a ground vehicle of the world frame. Its body
// follows one of the stage's motion scripts; its turret, a part with a
// state machine of its own, turns along the body's heading or toward
// player 1 and fires single shots in 1/64-turn directions while the script
// allows it. Only lock-on weapons destroy it (it registers no collision
// shape). One copy; no generator row.
//
// The script's control bits (the cursor's flag word): 2 the tank may
// escape when it leaves the screen, 3 the script is finished (the tank
// escapes), 4 the tank may fire, 16 the turret aims at player 1.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"

enum TankCopy { kTankStage2, kTankCopyCount };
struct TankRow {
    StageId stage;
    u16 enemy_row;
};
inline constexpr TankRow kTankRows[] = {{.stage = kStage2, .enemy_row = 2}};
static_assert(std::size(kTankRows) == kTankCopyCount);

inline constexpr i32 kTankModelFile = 110;
inline constexpr i16 kTankHitPoints = 511;

// The cursor's control bits.
inline constexpr u32 kTankMayEscape = 1u << 2;
inline constexpr u32 kTankScriptDone = 1u << 3;
inline constexpr u32 kTankMayFire = 1u << 4;
inline constexpr u32 kTankAimAtPlayer = 1u << 16;
// Spawn parameter bits: 0-6 the script row; 16 a tank that never aims nor
// fires; 20-23 a signed depth bias (x 256) in place of the row's.
inline constexpr u32 kTankScriptRowMask = 0x7F;
inline constexpr u32 kTankHoldsFire = 1u << 16;

// tank_flags.
inline constexpr u32 kTankStarted = 0x1, kTankOnScreen = 0x2, kTankDestroyed = 0x4, kTankHitNow = 0x8;
// turret_flags: bit 0 started, bit 1 aim at the player, bits 2-4 block firing.
inline constexpr u8 kTurretStarted = 0x1, kTurretAim = 0x2;

// The stage's script rows.
struct TankScriptRow {
    const u32* script;  // motion byte-code
    i16 depth_bias;
    i16 extra;
};
inline constexpr i32 kTankStage2Scripts = 14;
// The script table of a stage id, or null (count out: its rows).
const TankScriptRow* tank_script_table(i32 stage_id, i32* count);

struct TankTurret {
    Fn32<EmbeddedState> state;
    ModelInstance model;  // object 1
    LockTarget target;    // set up, never updated
    i16 aim_point[2];     // the aim target's screen point
    i16 flash_state;
    u16 angle;            // 65,536 a turn
    i16 turn_speed;       // approach_value_limited's speed word
    u16 wanted;
    u8 turret_flags;
    u8 pad[3];
};
static_assert(sizeof(TankTurret) == 72);

struct TankRecord {
    EnemyRecord header;
    ModelInstance model;  // the body: object 0
    CoordNode node;
    LockTarget target;
    i16 flash_state;
    i16 counter;          // frames of the death
    u32 tank_flags;
    ClutLevel clut_level;
    LongVector base;      // the spawn position
    LongVector offset;    // the script's displacement
    MotionScriptCursor cursor;
    i16 depth_bias;       // both draws
    Ptr32<PlayerRecord> aim_target;
    i16 fire_timer;
    i16 hold_rank;        // at this rank or below a lock holds the fire
    i16 retarget_timer;
    u8 shots_left;
    TankTurret turret;
    u8 pad[12];           // the row's record size
};
static_assert(offsetof(TankRecord, model) == 48 && offsetof(TankRecord, target) == 136 &&
              offsetof(TankRecord, clut_level) == 180 && offsetof(TankRecord, cursor) == 212 &&
              offsetof(TankRecord, turret) == 260 && sizeof(TankRecord) == 344);

i32 enemy_tank_init(void* record, TankCopy copy);
i32 enemy_tank_state_run(void* record);
// 1 when the tank died this frame (the state already changed).
i32 enemy_tank_hit_check(TankRecord* t);
// 1 when the tank left the screen and escaped (escape allowed).
i32 enemy_tank_screen_check(TankRecord* t, bool escape);
void enemy_tank_draw(TankRecord* t);
void enemy_tank_fire_control(TankRecord* t);
const TankScriptRow* enemy_tank_script_row(const TankRecord* t);
i32 enemy_tank_state_dying(void* record);
i32 enemy_tank_state_release(void* record);
i32 enemy_tank_state_free(void* record);

// The turret's states (part, the tank's record) and steps.
i32 enemy_tank_turret_init(void* part, void* record);
i32 enemy_tank_turret_run(void* part, void* record);
void enemy_tank_turret_follow(TankRecord* t);
void enemy_tank_turret_aim(TankRecord* t);
void enemy_tank_turret_draw(TankRecord* t);
// 1 when a shot left.
i32 enemy_tank_turret_fire(TankRecord* t);

extern const std::array<EnemyKindRows, kTankCopyCount> g_enemy_tank_rows;
