// The turret craft: a hovering body of six parts with a twin-barrelled
// turret on top, in stages 2, 4 and 6 at three sizes. A step script chosen
// by the spawn parameter flies its course over the world; the turret turns
// along the body or tracks player 1 and fires pairs of shots. The turret
// goes first (it drops the item); only then can the body be locked and
// destroyed, upon which its parts come apart, the wreck drops with a bounce
// and a series of blasts ends it. It has no generator row.
//
// Spawn parameter: bits 0-3 the course script 0-6 (0: none, the craft stays
// where it was placed; 7-15 end the craft at once, uncounted); bits 4-7 the
// fire delay in seconds; bits 8-15 the high byte of the first heading;
// bits 16-23 a signed depth bias (x 2); bit 24 a turret that never fires;
// bits 28-31 the item the turret drops (it then scores 200, else 100).
#pragma once
#include <array>
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/step_script_words.h"
#include "game/play/player/player.h"
#include "host/ptr32.h"

enum TurretCraftCopy : u8 { kCraftStage2, kCraftStage4, kCraftStage6, kCraftCopyCount };
inline constexpr i32 kCraftParamCount = 26;
struct TurretCraftRow {
    StageId stage;
    u16 enemy_row;
    u32 weight;
    i16 model_file;                   // the models are entry 2 of it
    u16 radius;                       // body and turret targets
    u32 flash_pair;                   // body and turret
    i16 params[kCraftParamCount];     // sizes and offsets (geometry units)
};
inline constexpr TurretCraftRow kCraftRows[] = {
    {.stage = kStage2, .enemy_row = 28, .weight = 0x30000, .model_file = 123, .radius = 16,
     .flash_pair = clut_pair(16572, 16636),
     .params = {196, 189, 56, 94, 87, 35, 94, -87, 35, -94, -87, 35, -94, 87, 35, 140, 70, -161, 28, -28, 140, -140,
                161, 210, -161, -210}},
    {.stage = kStage4, .enemy_row = 23, .weight = 0x30000, .model_file = 162, .radius = 48,
     .flash_pair = clut_pair(16445, 16509),
     .params = {475, 459, 136, 229, 212, 85, 229, -212, 85, -229, -212, 85, -229, 212, 85, 340, 170, -390, 68, -68,
                340, -340, 390, 510, -390, -510}},
    {.stage = kStage6, .enemy_row = 31, .weight = 0x20000, .model_file = 202, .radius = 32,
     .flash_pair = clut_pair(16573, 16637),
     .params = {280, 270, 80, 135, 125, 50, 135, -125, 50, -135, -125, 50, -135, 125, 50, 200, 100, -229, 40, -40,
                200, -200, 229, 300, -229, -300}},
};
static_assert(std::size(kCraftRows) == kCraftCopyCount);

// The parameter block's entries.
enum CraftParam : u8 {
    kCraftMuzzleZ = 0,        // half of it is the turret's height above the body
    kCraftMuzzleX = 1,
    kCraftMuzzleY = 2,        // the barrels at -y and +y
    kCraftNodeOffsets = 3,    // nodes 1-4: x, y, z each
    kCraftBlastSpread = 15,   // x and y
    kCraftBlastDepth = 16,
    kCraftFallHeights = 17,   // 17, 18, 19: the death script's drops
    kCraftPartBlastX = 20,    // nodes 1-2; 21: nodes 3-4
    kCraftSpawnHeight = 22,
    kCraftExhaustX = 23,      // nodes 1-2; 24 z; 25 x of nodes 3-4
};

inline constexpr i32 kCraftParts = 6;
inline constexpr i32 kCraftBodyHitPoints = 511;
inline constexpr i32 kCraftTurretHitPoints = 1535;
inline constexpr u32 kCraftScriptMask = 15;
inline constexpr u32 kCraftHoldsFire = 1u << 24;
inline constexpr i32 kCraftCourseScripts = 7;  // 0 (none) to 6

// craft_flags.
inline constexpr u8 kCraftStarted = 0x01;       // first run done (in dying: its first run done)
inline constexpr u8 kCraftSeparated = 0x04;     // the parts came apart
inline constexpr u8 kCraftDestroyed = 0x08;
inline constexpr u8 kCraftExhaust = 0x20;       // stage 4's flames
inline constexpr u8 kCraftTurretHolds = 0x40;   // the turret holds fire
inline constexpr u8 kCraftTurretAlong = 0x80;   // the turret points along the body

// TurretCraftTurret::flags.
inline constexpr u8 kCraftTurretStarted = 0x01;
inline constexpr u8 kCraftTurretAims = 0x02;
inline constexpr u8 kCraftTurretDestroyed = 0x04;
inline constexpr u8 kCraftTurretGone = 0x08;
inline constexpr u8 kCraftTurretLocked = 0x10;
inline constexpr u8 kCraftTurretHit = 0x40;

struct TurretCraftTurret {
    Fn32<EmbeddedState> state;  // takes (turret, the craft's record)
    ModelInstance model;        // object 1
    LockTarget target;          // on `position`
    i16 player_screen[2];       // player 1's screen point (9999 until aimed)
    i32 position[3];            // world units: above the body
    i16 flash;
    u16 angle;                  // 65,536 a turn, on the screen
    i16 turn_speed;             // approach_value_limited's speed word
    u16 wanted;
    u8 flags;                   // kCraftTurret*
    u8 countdown;
    u8 pad[2];
};
static_assert(sizeof(TurretCraftTurret) == 84);

// The course steps' locals, right after the cursor (script_step_wait keeps
// its count there too).
struct CraftCruiseLocals {
    i32 frames;
    i32 step;  // speed change a frame
    i32 ramp;
};
struct CraftGlideLocals {
    i32 frames;
    i32 angle_step, speed_step;
    u16 angle;
    i16 speed;  // the targets
};
struct CraftDropLocals {
    i32 frames, ease;                    // ease 1: from rest; 0: to rest
    i32 acceleration, velocity, travel;  // travel: z moved << 8
    i32 start_z;
};
struct CraftBlastLocals {
    i32 count;
    i32 swap;  // the random bit: the order of the part blasts
};
struct CraftScript {
    StepScriptCursor cursor;
    union {
        i32 wait;
        CraftCruiseLocals cruise;
        CraftGlideLocals glide;
        CraftDropLocals drop;
        CraftBlastLocals blasts;
    };
};
static_assert(offsetof(CraftScript, wait) == 12 && sizeof(CraftScript) == 36);

struct TurretCraftRecord {
    EnemyRecord header;
    ModelInstance models[kCraftParts];  // objects 0, 2-6; instance k on node k
    CoordNode nodes[kCraftParts];       // 0 the body; 1-4 its corners; 5 on it
    LockTarget target;                  // the body's: on the position, only once the turret is gone
    i16 screen_x, screen_y;             // the body's screen point (exit test)
    u8 craft_flags;                     // kCraft*
    u8 copy;                            // TurretCraftCopy
    i16 flash;
    i16 alive_frames;                   // frames drawn
    i16 timer;                          // frames since the start: the fire clock
    CraftScript course;                 // also the fall after death
    CraftScript death_script;           // the blasts
    TurretCraftTurret turret;
    Ptr32<PlayerRecord> player;
    i32 fall_base;                      // z at death
    i16 depth_bias;                     // the parameter's bits 16-23 x 2
    i16 fire_delay;
    i16 speed;                          // the course speed
    u8 variant;                         // 0, 1, 2
    u8 pad[5];                          // the row's record size
};
static_assert(offsetof(TurretCraftRecord, models) == 48 && offsetof(TurretCraftRecord, nodes) == 144 &&
              offsetof(TurretCraftRecord, target) == 576 && offsetof(TurretCraftRecord, course) == 624 &&
              offsetof(TurretCraftRecord, turret) == 696 && sizeof(TurretCraftRecord) == 800);

i32 turret_craft_init(void* record, TurretCraftCopy copy);
extern const std::array<EnemyKindRows, kCraftCopyCount> g_turret_craft_rows;

// Body states, shared by the copies.
i32 turret_craft_run(void* record);
i32 turret_craft_dying(void* record);
i32 turret_craft_release(void* record);
i32 turret_craft_end(void* record);
// Turret states: (turret, the craft's record).
i32 turret_craft_turret_start(void* turret, void* record);
i32 turret_craft_turret_run(void* turret, void* record);
i32 turret_craft_turret_destroyed(void* turret, void* record);
i32 turret_craft_turret_end(void* turret, void* record);

// 1 when the body has just died (the state is dying).
i32 turret_craft_damage(TurretCraftRecord* craft);
// 1 when the craft has left the screen (escaped; the state is release).
i32 turret_craft_exit_check(TurretCraftRecord* craft);
void turret_craft_draw(TurretCraftRecord* craft);
void turret_craft_exhaust(TurretCraftRecord* craft);
void turret_craft_part_blast(TurretCraftRecord* craft, i32 node);
// The effect size for a percentage p at the craft's size (64-bit
// products: variant 1 passes 32 bits from p = 193 on).
i32 turret_craft_scale(const TurretCraftRecord* craft, i32 p);
void turret_craft_free_models(TurretCraftRecord* craft);
// 1 when the turret has just been destroyed (its state is destroyed).
i32 turret_craft_turret_damage(TurretCraftRecord* craft);
void turret_craft_turret_aim(TurretCraftRecord* craft);
void turret_craft_turret_follow_body(TurretCraftRecord* craft);
void turret_craft_turret_fire(TurretCraftRecord* craft);
void turret_craft_turret_draw(TurretCraftRecord* craft);

// The steps of the course, fall and blast scripts.
i32 craft_step_cruise(StepScriptCursor* cursor, void* record);
i32 craft_step_glide(StepScriptCursor* cursor, void* record);
i32 craft_step_set_flags(StepScriptCursor* cursor, void* record);
i32 craft_step_mask_flags(StepScriptCursor* cursor, void* record);
i32 craft_step_drop(StepScriptCursor* cursor, void* record);
i32 craft_step_blast_series(StepScriptCursor* cursor, void* record);
i32 craft_step_final_blast(StepScriptCursor* cursor, void* record);
inline constexpr auto& craft_step_wait = script_step_wait;
