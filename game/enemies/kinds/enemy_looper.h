// The looper: a stage-5 enemy. In its main form (variants 0-4) it flies one
// or two vertical loops around its spawn point below the playfield, climbs
// to the plane steering toward a station beside the scrolling view, weaves
// there for 360 frames firing backward, and speeds off upward. In its
// second form (variants 5 and up) it swings on a vertical circle that
// touches the plane, firing once a turn, until it drops out at the bottom.
// Its generator sends up to five and plays a looping sound while any of
// them still loops. One copy (stage 5).
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"

enum LooperCopy { kLooperStage5, kLooperCopyCount };
struct LooperRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
};
inline constexpr LooperRow kLooperRows[] = {{.stage = kStage5, .enemy_row = 10}};
static_assert(std::size(kLooperRows) == kLooperCopyCount);

inline constexpr i32 kLooperHitPoints = 511;
inline constexpr i16 kLooperMaxChildren = 5;
inline constexpr u16 kLooperStations = 5;  // variants 0-4; 5 and up sweep
// The generator's looping sound.
inline constexpr i32 kLooperSoundBank = 8, kLooperSoundProgram = 3;

struct LooperRecord {
    EnemyRecord header;
    ModelInstance model;
    CoordNode node;
    CollisionShape shape;   // on view_pos
    LockTarget target;      // on view_pos
    i32 sweep;     // the loops: the last x step; the descent: the speed; the sweep: the period; the weave: the x step
    i32 anchor_x;  // the loop's centre, then the point of arrival on the plane
    i32 anchor_z;
    i16 flash_state;
    i16 timer;
    i16 shot_count;
    i16 shot_interval;
    u16 variant;   // spawn parameter bits 0-7
    i16 direction; // +1 when bits 8-15 are 0, else -1
    u16 course;    // the descent's steering angle
    i16 side;      // +1 when bits 16-23 are nonzero, else -1
    AngleApproach roll_approach, pitch_approach;
    LongVector view_pos;  // the loops: the position in camera space; else the position
};
static_assert(offsetof(LooperRecord, target) == 168 && offsetof(LooperRecord, sweep) == 204 &&
              offsetof(LooperRecord, view_pos) == 248 && sizeof(LooperRecord) == 260);

struct LooperGeneratorRecord {
    EnemyRecord header;
    i16 wait;
    i16 remaining;
    i16 index;
    i16 side;  // 0 or 1, from the camera pan at the start
    ObjectHandle children[kLooperMaxChildren];
};
static_assert(sizeof(LooperGeneratorRecord) == 76);

// Spawn parameter: bits 0-7 the variant (0-4 loops toward that station, 5
// and up sweeps), bits 8-15 the direction (0 = +1), bits 16-23 the side
// (nonzero = +1), bits 28-31 item. Generator: bits 0-7 interval, 8-15
// count, 16-23 mode (0-1 loops with that direction, 2 and up sweeps with
// direction mode - 2), 24-27 the first index (0-4; count + first at most
// 5), 28-31 item (the last child).
i32 enemy_looper_init(void* record, LooperCopy copy);
i32 enemy_looper_generator_init(void* record, LooperCopy copy);

i32 enemy_looper_state_loop(void* record);
i32 enemy_looper_state_descend(void* record);
i32 enemy_looper_state_weave(void* record);
i32 enemy_looper_state_leave(void* record);
i32 enemy_looper_state_sweep(void* record);
i32 enemy_looper_generator_run(void* record);
i32 enemy_looper_generator_watch(void* record);
void enemy_looper_move_draw(LooperRecord* l);

// Its tail (enemy_kind.h); it ends above the top (the leave) or below the
// bottom (the sweep), two boxes its states name.
KindLook enemy_looper_look(const LooperRecord& l);
inline constexpr KindTail<LooperRecord> kLooperTail{.parts = kind_parts_unshaded<LooperRecord>,
                                                   .look = enemy_looper_look, .free = object_end_free_model,
                                                   .timer = &LooperRecord::timer};

extern const std::array<EnemyKindRows, kLooperCopyCount> g_enemy_looper_rows;
