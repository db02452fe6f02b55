// The script flyer of stage 3 and its formation spawner.
//
// The flyer spins about its long axis and follows one of the stored step
// scripts from a start point chosen by its path row, dragging a ribbon
// trail of up to 30 points behind it. It lives in the world frame with no
// collision shape: only lock-on weapons destroy it. Destroyed, its trail
// dissolves from the newest point; once a script has turned its bounds
// check on, leaving the screen fades the trail from the oldest point, and
// it is counted as escaped when the trail is gone. While `hold` counts
// down it is frozen and unseen.
//
// Flyer spawn parameter: bits 0-5 the path row (1-32; others end it
// unseen and uncounted), bits 8-11 the trail's colour row (0-13), bit 12
// the subtractive trail (else additive), bits 28-31 the item.
// Formation spawner: bits 0-3 the formation (0: the eight swoops of rows
// 17-24 with subtractive trails; 1: the eight lines of rows 25-32 in the
// bright colours; others spawn nothing), bits 28-31 go to its first flyer.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kinds/flyer_trail.h"
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/render/ot_links.h"

enum ScriptFlyerCopy { kScriptFlyerStage3, kScriptFlyerCopyCount };
struct ScriptFlyerRow {
    StageId stage;
    u16 enemy_row;
};
inline constexpr ScriptFlyerRow kScriptFlyerRows[] = {{.stage = kStage3, .enemy_row = 9}};
static_assert(std::size(kScriptFlyerRows) == kScriptFlyerCopyCount);
inline constexpr ScriptFlyerRow kFormationSpawnerRows[] = {{.stage = kStage3, .enemy_row = 8}};
static_assert(std::size(kFormationSpawnerRows) == kScriptFlyerCopyCount);

inline constexpr i32 kScriptFlyerModelFile = 136;
inline constexpr i32 kScriptFlyerPathRows = 33;  // row 0 has no script

// ScriptFlyerRecord::flags.
inline constexpr u32 kFlyerEntered = 0x01;     // the state's first frame is done
inline constexpr u32 kFlyerBounds = 0x02;      // leaving the screen ends it
inline constexpr u32 kFlyerSampling = 0x04;    // the trail takes new points
inline constexpr u32 kFlyerTrailEnding = 0x08;
inline constexpr u32 kFlyerDestroyed = 0x10;   // by the player
inline constexpr u32 kFlyerDrawnOnce = 0x20;


struct ScriptFlyerRecord {
    EnemyRecord header;
    ModelInstance model;
    Matrix draw_matrix;          // Rz(0x400) Rx(angle x), translation = position >> 5
    LockTarget target;           // 255..509 hit points, radius 16
    ClutLevel clut_level;        // maximum 511
    u32 flags;                   // kFlyer*
    i16 flash_state;
    u16 frame_counter;           // frames of fly, explode and escape
    StepScriptCursor cursor;
    i32 step_locals[12];         // the current step's own words
    i16 angle_rates[3];          // approach_value_limited's speed words, x y z
    u16 angle_targets[3];
    i16 rate_limits[3];
    i16 speed;
    i16 target_speed;
    i16 speed_step;
    u16 hold;                    // frames to skip whole; the explosion's frame count
    Matrix base_matrix;          // the camera's rotation at the start
    u16 line_counter;            // frames until a line script turns the bounds check on
    Fn32<FlyerTrailState> trail_state;
    Ptr32<FlyerTrailPoint> trail_points;    // ring of kFlyerTrailPoints
    Ptr32<FlyerTrailSegment> trail_packets;
    i16 trail_count;
    i16 trail_head;
    i16 dissolve_count;
    i16 dissolve_index;
};
static_assert(offsetof(ScriptFlyerRecord, target) == 96 && offsetof(ScriptFlyerRecord, flags) == 140 &&
              offsetof(ScriptFlyerRecord, cursor) == 148 && offsetof(ScriptFlyerRecord, step_locals) == 160 &&
              offsetof(ScriptFlyerRecord, base_matrix) == 236 && sizeof(ScriptFlyerRecord) == 292);

struct FormationSpawnerRecord {
    EnemyRecord header;
    i16 index;  // the next row
    i16 clock;  // frames since the start
};
static_assert(sizeof(FormationSpawnerRecord) == 52);

// A spawn of a formation: at frame `time` (negative: the end), on the
// stage heap (0) or the generator heap (1).
struct FormationRow {
    i8 time;
    u8 heap;
    i16 type_id;
    i32 y;  // world units
    u32 parameter;
};
static_assert(sizeof(FormationRow) == 12);
inline constexpr i32 kFormations = 2;
inline constexpr i32 kFormationRows = 9;
extern const FormationRow g_flyer_formations[kFormations][kFormationRows];

i32 enemy_script_flyer_init(void* record, ScriptFlyerCopy copy);
i32 enemy_script_flyer_state_fly(void* record);
i32 enemy_script_flyer_state_explode(void* record);
i32 enemy_script_flyer_state_escape(void* record);
i32 enemy_script_flyer_end(void* record);
// 1 destroyed this frame, 0 alive.
i32 enemy_script_flyer_hit_check(ScriptFlyerRecord* r);
// 1 when it left the bounds.
i32 enemy_script_flyer_bounds_check(ScriptFlyerRecord* r);
void enemy_script_flyer_spin(ScriptFlyerRecord* r);
void enemy_script_flyer_move_draw(ScriptFlyerRecord* r);
// The script's start for a path row (null for rows without one).
Fn32<StepFunction>* script_flyer_path_script(u32 row);

// The steps of the flyer's scripts (the owner is the flyer's record).
namespace script_flyer {
// n (low byte; 0 is 256): stays current n frames.
i32 script_step_wait(StepScriptCursor* cursor, void* owner);
// w: speed and target speed = the camera's speed + high half (signed),
// angle z and its target = low half; the speed step 0.
i32 script_step_speed(StepScriptCursor* cursor, void* owner);
// w: the angle's target = low half, its rate limit = high half.
i32 script_step_turn_z(StepScriptCursor* cursor, void* owner);
i32 script_step_turn_y(StepScriptCursor* cursor, void* owner);
// w: hold = low half.
i32 script_step_hold(StepScriptCursor* cursor, void* owner);
// address: the script goes on there.
i32 script_step_jump(StepScriptCursor* cursor, void* owner);
// word: flags |= word.
i32 script_step_flags(StepScriptCursor* cursor, void* owner);
// x, y, z, n: placed at the world point, then it climbs 1,024 a frame
// and turns its bounds check on after n frames. Never ends.
i32 script_step_line(StepScriptCursor* cursor, void* owner);
}  // namespace script_flyer

// The camera's speed of this frame (world units) plus the offset.
i32 camera_speed_plus(i32 offset);


i32 enemy_formation_init(void* record, ScriptFlyerCopy copy);
i32 enemy_formation_run(void* record);

extern const std::array<EnemyKindRows, kScriptFlyerCopyCount> g_enemy_script_flyer_rows;
extern const std::array<EnemyKindRows, kScriptFlyerCopyCount> g_enemy_formation_rows;
