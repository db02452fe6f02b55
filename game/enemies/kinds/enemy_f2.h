// Family F2: a one-model enemy that comes in groups from the upper edge and
// the sides, hunts player 1 for a while and flies off. Mode 0 flies a fixed
// sequence (approach the upper centre, chase and shoot, leave); modes 1 and
// 2 run one of two step scripts of the kind's own steps (enter from a
// side, then turn after the player and shoot). Its generator spawns a
// group at an interval, each child from a point of a nine-point table.
// Copies in stages 2, 3, 4 and 6.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/render/ot_links.h"

struct PlayerRecord;

enum F2Copy { kF2Stage2, kF2Stage3, kF2Stage4, kF2Stage6, kF2CopyCount };
struct F2Row {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
    u16 clut;          // the flash CLUT
    u16 carrier_clut;  // the carrier's CLUT, also its flash CLUT
};
inline constexpr F2Row kF2Rows[] = {
    {.stage = kStage2, .enemy_row = 37, .model_file = 111, .clut = 0x413D, .carrier_clut = 0x41BD},
    {.stage = kStage3, .enemy_row = 20, .model_file = 134, .clut = 0x413D, .carrier_clut = 0x41BD},
    {.stage = kStage4, .enemy_row = 42, .model_file = 148, .clut = 0x413B, .carrier_clut = 0x41BB},
    {.stage = kStage6, .enemy_row = 42, .model_file = 189, .clut = 0x413C, .carrier_clut = 0x41BC},
};
static_assert(std::size(kF2Rows) == kF2CopyCount);

inline constexpr i32 kF2HitPoints = 511;
inline constexpr u32 kF2StartPoints = 9;
inline constexpr u32 kF2Modes = 3;  // 0 the state sequence, 1 and 2 the scripts

// F2Record::flags.
inline constexpr u32 kF2EntryDone = 0x02;   // the current state has run its entry work
inline constexpr u32 kF2SeenLow = 0x04;     // has been in the bottom band (sticky)
inline constexpr u32 kF2OnScreen = 0x08;    // inside the screen bounds
inline constexpr u32 kF2LockKilled = 0x10;  // destroyed by a lock-on weapon

// The step locals of a script, shared by its steps so that one step's
// settings reach the next.
struct F2StepLocals {
    u16 aim_heading;
    u16 heading;
    i32 speed;          // world units a frame x 16
    i16 cruise;         // the step's cruise speed, world units a frame
    i16 step_timer;
    i16 step_shot_timer;
    i16 step_shots_left;
    i16 step_turn_rate;
    i16 step_roll_rate;
};
// The cursor of modes 1 and 2 with its step locals after it.
struct F2Script {
    StepScriptCursor cursor;
    F2StepLocals locals;
    u8 spare[20];       // the rest of the cursor's room for step locals
};
static_assert(offsetof(F2Script, locals) == 12 && sizeof(F2Script) == 52);

struct F2Record {
    EnemyRecord header;
    ModelInstance model;
    CoordNode node;
    CollisionShape shape;
    LockTarget target;
    i16 flash_state;
    u32 flags;          // kF2*
    i16 base_speed;     // mode 0: speed = (base + chase) >> 4 along the local x axis
    i16 chase_speed;
    Ptr32<PlayerRecord> target_player;
    i16 timer;
    i16 shots_left;     // chase shots still to fire
    i16 shot_timer;
    i16 shot_interval;
    i16 rank_index;     // 0..15, the chase table's entry
    i16 decel;          // base_speed's change a frame in the approach
    ClutLevel clut_level;
    i16 turn_rate;      // the heading's turn speed
    F2Script script;
    u8 copy;            // F2Copy
};
static_assert(offsetof(F2Record, model) == 48 && offsetof(F2Record, target) == 168 &&
              offsetof(F2Record, flags) == 208 && offsetof(F2Record, clut_level) == 232 &&
              offsetof(F2Record, script) == 240 && sizeof(F2Record) == 296);

struct F2GeneratorRecord {
    EnemyRecord header;
    i16 remaining;  // children still to spawn
    i16 index;      // position in the spawn order
    i16 wait;       // frames to the next spawn
    u8 order_row;   // 0..2
    u8 side;        // the children's low bits when no order is used
    u8 pattern;
    u8 copy;        // F2Copy
};
static_assert(sizeof(F2GeneratorRecord) == 60);

// Spawn parameter: bits 0-3 in mode 0 the start point (0-8, used when the
// position is 0), in modes 1-2 the side (0 left, 15 away from player 1,
// others right); bits 16-19 the scripts' shot count (15 none, 0 by rank);
// bits 24-27 the mode (0-2); bits 28-31 item. An unknown mode or start
// point ends the enemy unseen and uncounted.
// Generator: bits 0-3 count, 4-7 pattern (14: mode 0 an order row, modes
// 1-2 alternating sides; 15: modes 1-2 away from player 1; else the side
// or start point), 8-15 interval, 16-27 copied to every child, 28-31 item
// (the last child).
i32 enemy_f2_init(void* record, F2Copy copy);
i32 enemy_f2_generator_init(void* record, F2Copy copy);

i32 enemy_f2_state_approach(void* record);
i32 enemy_f2_state_chase(void* record);
i32 enemy_f2_state_leave(void* record);
i32 enemy_f2_state_scripted(void* record);
i32 enemy_f2_state_explode(void* record);
i32 enemy_f2_state_escaped(void* record);
i32 enemy_f2_state_end(void* record);
i32 enemy_f2_generator_run(void* record);
// 1 when destroyed this frame (the state is then the explode state).
i32 enemy_f2_hit_check(F2Record* f);
// 1 when it left the screen (the state is then the escaped state).
i32 enemy_f2_bounds_check(F2Record* f);
void enemy_f2_move_draw(F2Record* f);
void enemy_f2_steer(F2Record* f);
void enemy_f2_shoot(F2Record* f);

// The steps of the scripts.
i32 enemy_f2_step_setup(StepScriptCursor* cursor, void* record);
i32 enemy_f2_step_enter_side(StepScriptCursor* cursor, void* record);
i32 enemy_f2_step_enter_low(StepScriptCursor* cursor, void* record);
i32 enemy_f2_step_attack(StepScriptCursor* cursor, void* record);
void enemy_f2_step_turn(StepScriptCursor* cursor, void* record);
void enemy_f2_step_move(StepScriptCursor* cursor, void* record, i32 cruise);

// Eases a 16-bit angle toward the target the shorter way round: the step
// is the limit from eight limits away, else an eighth of the distance (at
// least limit / 256), never past the target. *out (when given) takes the
// signed step.
u16 angle_ease_toward(u16 current, u16 target, u16 limit, i16* out);

extern const std::array<EnemyKindRows, kF2CopyCount> g_enemy_f2_rows;
