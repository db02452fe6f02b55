// The loop fighter: a stage-2 set piece of five fighters that fly in the
// world far ahead of the player (drawn with the world lights), weave
// through a scripted series of turns, light their afterburners and loop
// over, level out at a fixed height, turn and fly off. A step script flies
// it: the fighter only steers its velocity toward the heading, pitch and
// speed the script sets, and rolls as the script asks. The wave scripts
// spawn it directly (no generator); outside stage 2 it ends at once.
//
// Spawn parameter: bits 0-3 the flight script (0-4; others end the fighter
// unseen), bits 28-31 the item.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/step_script_words.h"
#include "game/play/pools/object_pool.h"

enum LoopCopy { kLoopStage2, kLoopCopyCount };
struct LoopRow {
    StageId stage;
    u16 enemy_row;
    i16 model_file;
    u16 clut;
    u16 carrier_clut;
};
inline constexpr LoopRow kLoopRows[] = {
    {.stage = kStage2, .enemy_row = 19, .model_file = 113, .clut = 0x4232, .carrier_clut = 0x42B2},
};
static_assert(std::size(kLoopRows) == kLoopCopyCount);

inline constexpr i32 kLoopHitPoints = 43;
inline constexpr i32 kLoopScripts = 5;
inline constexpr i32 kLoopLevelHeight = 46080;

// LoopFighterRecord::flags.
inline constexpr u32 kLoopAlive = 1;
inline constexpr u32 kLoopEscapeTest = 2;  // set by the script's last step
inline constexpr u32 kLoopLockKill = 4;
inline constexpr u32 kLoopBurners = 8;

// A step's words, read on its first frame.
struct LoopStepLocals {
    i32 heading_target, heading_divisor;
    i32 pitch_target, pitch_divisor;
    i32 frames;
    i32 roll_target, roll_rate;
};

// Angles are 16.16, 4,096 per turn in the high half.
struct LoopFighterRecord {
    EnemyRecord header;
    ModelInstance model;
    CoordNode node;        // a root
    LockTarget target;     // 43 hit points, radius 16, turned through the camera
    CollisionShape shape;  // a box of 6,400 x 6,400 x 12,800 about the position
    ClutLevel clut_level;
    u32 flags;             // kLoop*
    i16 flash_state;
    u16 frames;
    StepScriptCursor cursor;
    i32 speed;             // 16.16
    i16 smoothing;         // the velocity's ease divisor
    u16 step_frame;
    i16 bias;
    i32 pitch, heading, roll, roll_speed;
    i32 drawn_pitch, drawn_heading;
    ObjectHandle burners[2];
    u8 burner_status[2];   // 0: running
    LoopStepLocals step;
    u8 unused[10];
};
static_assert(offsetof(LoopFighterRecord, node) == 64 && offsetof(LoopFighterRecord, target) == 136 &&
              offsetof(LoopFighterRecord, cursor) == 220 && sizeof(LoopFighterRecord) == 320);

i32 loop_fighter_init(void* record, LoopCopy copy);

i32 loop_fighter_start(void* record);
i32 loop_fighter_run(void* record);
i32 loop_fighter_explode(void* record);
i32 loop_fighter_end(void* record);
i32 loop_fighter_escape_wait(void* record);
// 1 when it installed another state.
i32 loop_fighter_damage(LoopFighterRecord* f);
// 0 once the fighter has left the screen (counted escaped).
i32 loop_fighter_onscreen(LoopFighterRecord* f);
void loop_fighter_move(LoopFighterRecord* f);
void loop_fighter_draw(LoopFighterRecord* f);
// value + (target - value) / divisor, truncating.
i32 ease_div(i32 value, i32 target, i32 divisor);

i32 loop_step_flags(StepScriptCursor* cursor, void* record);
i32 loop_step_place(StepScriptCursor* cursor, void* record);
i32 loop_step_bias(StepScriptCursor* cursor, void* record);
i32 loop_step_turn(StepScriptCursor* cursor, void* record);
i32 loop_step_boost(StepScriptCursor* cursor, void* record);
i32 loop_step_loop(StepScriptCursor* cursor, void* record);
i32 loop_step_level(StepScriptCursor* cursor, void* record);
i32 loop_step_level_turn(StepScriptCursor* cursor, void* record);

extern const std::array<EnemyKindRows, kLoopCopyCount> g_loop_fighter_rows;
