// Family F7: a three-part craft (a body with two side parts). In sweep mode
// it enters beyond the left or right edge, curves in, rolls through a wide
// climbing turn, levels out toward the far side firing a few aimed shots at
// higher ranks, and leaves in an accelerating spiral. In path mode it flies
// one of three scripted paths from where it was spawned and carries on
// straight until it leaves the screen. Its generator launches a formation
// and, in sweep mode, launches it again whenever the last one is gone.
// Copies in stages 1 and 5.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"

enum F7Copy { kF7Stage1, kF7Stage5, kF7CopyCount };
struct F7Row {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
    u16 flash_clut;
    u32 carrier_pairs[2];
};
inline constexpr F7Row kF7Rows[] = {
    {.stage = kStage1,
     .enemy_row = 4,
     .model_file = 62,
     .flash_clut = 0x413C,
     .carrier_pairs = {clut_pair(0x413C, 0x41BC), 0}},
    {.stage = kStage5,
     .enemy_row = 14,
     .model_file = 179,
     .flash_clut = 0x4231,
     .carrier_pairs = {clut_pair(0x4231, 0x42B1), 0}},
};
static_assert(std::size(kF7Rows) == kF7CopyCount);

inline constexpr i16 kF7HitPoints = 169;

struct F7Record {
    EnemyRecord header;
    u32 unused;  // the model instances follow one word (object_end_free_models3_after_word)
    ModelInstance models[3];  // body, then the two side parts
    CoordNode nodes[3];
    LockTarget target;
    CollisionShape shape;
    i16 hit_points;
    i16 phase;       // sweep: 1, 3, 4, 5; path: the segment flown, from 1
    ClutLevel clut_level;
    i16 flash_state;
    i16 timer;
    i16 turn_rate;
    i16 shots_left;
    i16 start_roll, start_pitch, start_heading;
    i16 sweep_speed;
    i16 side;        // +1 from the left, -1 from the right
    u16 side_angles[2];
    i16 path_speed;
    i16 segment_speed;
    Ptr32<const u32> debris_colour;
    u8 copy;         // F7Copy
};
static_assert(offsetof(F7Record, models) == 52 && offsetof(F7Record, target) == 316 &&
              offsetof(F7Record, shape) == 352 && offsetof(F7Record, clut_level) == 388 && sizeof(F7Record) == 428);

struct F7GeneratorRecord {
    EnemyRecord header;
    i16 timer;     // frames since the start
    i16 count;     // children a formation
    i16 duration;  // frames
    i16 spawned;   // children of this formation so far
    ObjectHandle children[16];
    u32 alive;     // a child was found alive in this check pass
    i16 check_index;
    i16 interval;
    u8 halted;     // stage 1, path mode: no child was left alive
    u8 copy;
};
static_assert(sizeof(F7GeneratorRecord) == 132);

i32 enemy_f7_init(void* record, F7Copy copy);
i32 enemy_f7_generator_init(void* record, F7Copy copy);

// States, shared by both copies.
i32 enemy_f7_state_sweep(void* record);
i32 enemy_f7_state_path(void* record);
i32 enemy_f7_state_path_leave(void* record);
i32 enemy_f7_generator_run(void* record);
i32 enemy_f7_hit_check(F7Record* f);

// Its tail (enemy_kind.h): the bounds and the end (the dying state); the
// hit check keeps hit points of its own.
inline constexpr KindTail<F7Record> kF7Tail{.bounds = {-176, 176, -136, 136},
                                           .free = object_end_free_models3_after_word};

// The family's rows in its stages' lists.
extern const std::array<EnemyKindRows, kF7CopyCount> g_enemy_f7_rows;
