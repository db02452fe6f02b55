// Family F3: a seven-part craft that only lock-on weapons destroy (it
// registers no collision shape). It glides in below the playfield plane
// from the bottom of the screen, slowing to a stop over 200 frames while
// its two side parts unfold, backs off for 70 frames, then lights two
// engine flames and races off up the screen until it leaves the bounds. Its
// generator launches eight, one every 24 frames, when the rank is above the
// threshold of its parameter. Copies in stages 2 and 5 (stage 5's craft has
// no flame explosions and puffs small effects instead, tested against
// g_stage_id at run time).
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"

enum F3Copy { kF3Stage2, kF3Stage5, kF3CopyCount };
struct F3Row {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
};
inline constexpr F3Row kF3Rows[] = {
    {.stage = kStage2, .enemy_row = 3, .model_file = 117},
    {.stage = kStage5, .enemy_row = 6, .model_file = 177},
};
static_assert(std::size(kF3Rows) == kF3CopyCount);

inline constexpr i16 kF3HitPoints = 255;
inline constexpr i32 kF3Parts = 7;
inline constexpr i32 kF3Children = 8;

struct F3Record {
    EnemyRecord header;
    ModelInstance models[kF3Parts];
    CoordNode nodes[kF3Parts];  // 0 the root; 3-6 its children; 1 under 5, 2 under 6
    i16 part_visible[kF3Parts];
    LockTarget target;
    i16 hit_points;
    ClutLevel clut_level;
    i16 flash_state;
    i16 timer;            // frames in the state
    i16 unfold_timer;     // frames since the unfolding
    i16 variant;          // +1, -1, 2 or 0
    ObjectHandle flame[2];
    i16 flame_status[2];  // 0 created, -1 not
    Ptr32<const u32> debris_colour;
    u8 copy;              // F3Copy
    u8 pad[15];           // the row's record size
};
static_assert(offsetof(F3Record, models) == 48 && offsetof(F3Record, nodes) == 160 &&
              offsetof(F3Record, part_visible) == 664 && offsetof(F3Record, target) == 680 &&
              offsetof(F3Record, hit_points) == 716 && offsetof(F3Record, flame) == 732 &&
              offsetof(F3Record, debris_colour) == 744 && sizeof(F3Record) == 764);

struct F3GeneratorRecord {
    EnemyRecord header;
    i16 counter;  // frames since the start
    u8 copy;
};
static_assert(sizeof(F3GeneratorRecord) == 52);

i32 enemy_f3_init(void* record, F3Copy copy);
i32 enemy_f3_generator_init(void* record, F3Copy copy);

// States, shared by both copies.
i32 enemy_f3_state_enter_turn(void* record);
i32 enemy_f3_state_enter(void* record);
i32 enemy_f3_state_back(void* record);
i32 enemy_f3_state_dive(void* record);
i32 enemy_f3_free(void* record);
i32 enemy_f3_generator_run(void* record);
// 1 when destroyed this frame (the state already changed), else 0.
i32 enemy_f3_hit_check(F3Record* f);
void enemy_f3_unfold(F3Record* f);
void enemy_f3_draw(F3Record* f);

// Its tail (enemy_kind.h): the bounds (only the dive tests them) and the
// end; the hit check keeps hit points of its own.
inline constexpr KindTail<F3Record> kF3Tail{.bounds = {-176, 176, -136, 136}, .free = enemy_f3_free};

extern const std::array<EnemyKindRows, kF3CopyCount> g_enemy_f3_rows;
