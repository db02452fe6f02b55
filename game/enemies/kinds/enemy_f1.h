// Family F1: the small fighter of the early stages. It flies in along one
// of five patterns, leaves the screen, comes back from a fixed point of its
// formation slot, brakes, fires one aimed volley, lights its engine and
// leaves with single aimed shots. Its generator sends formations of up to
// eight. Copies in stages 2, 3, 5 and 6 (rows 0 and 1 in each), all with
// the same values.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"

enum F1Copy { kF1Stage2, kF1Stage3, kF1Stage5, kF1Stage6, kF1CopyCount };
// Every copy's enemy row; its generator row follows.
inline constexpr u16 kF1EnemyRow = 0;
struct F1Row {
    StageId stage;
    u16 enemy_row;
};
inline constexpr F1Row kF1Rows[] = {{.stage = kStage2, .enemy_row = kF1EnemyRow},
                                    {.stage = kStage3, .enemy_row = kF1EnemyRow},
                                    {.stage = kStage5, .enemy_row = kF1EnemyRow},
                                    {.stage = kStage6, .enemy_row = kF1EnemyRow}};
static_assert(std::size(kF1Rows) == kF1CopyCount);

inline constexpr i32 kF1HitPoints = 352;
inline constexpr i32 kF1Slots = 8;

struct F1Record {
    EnemyRecord header;
    ModelInstance model;
    CoordNode node;
    CollisionShape shape;
    LockTarget target;
    i32 speed;
    i16 flash_state;
    i16 timer;
    i16 shot_timer;     // frames since the last leave shot
    i16 shot_interval;
    u16 slot;           // formation slot 0..7
    i16 pattern;        // flight pattern 0..4
    u16 hidden;         // 1: not drawn, waiting out of sight
    u8 variant;         // 0 or 1
    u8 copy;            // F1Copy
    AngleApproach roll;     // drives angle x
    AngleApproach heading;  // drives angle z
    ObjectHandle exhaust;   // variant 0's engine flame; slot -1 = none
    ClutLevel clut_level;
};
static_assert(offsetof(F1Record, model) == 48 && offsetof(F1Record, target) == 168 &&
              offsetof(F1Record, speed) == 204 && offsetof(F1Record, clut_level) == 244 && sizeof(F1Record) == 252);

i32 enemy_f1_init(void* record, F1Copy copy);
// Every copy's generator is the same; the copy only keeps the entries apart.
i32 enemy_f1_generator_init(void* record, F1Copy copy);

// States, shared by all copies.
i32 enemy_f1_state_sweep(void* record);
i32 enemy_f1_state_side(void* record);
i32 enemy_f1_state_dive(void* record);
i32 enemy_f1_state_brake(void* record);
i32 enemy_f1_state_glide(void* record);
i32 enemy_f1_state_volley(void* record);
i32 enemy_f1_state_leave(void* record);
i32 enemy_f1_generator_run(void* record);
i32 enemy_f1_hide_check(F1Record* f);

// Its tail (enemy_kind.h).
KindLook enemy_f1_look(const F1Record& f);
inline constexpr KindTail<F1Record> kF1Tail{.parts = kind_parts<F1Record>, .look = enemy_f1_look,
                                           .bounds = {-184, 184, -144, 0x7FFF}, .free = object_end_free_model,
                                           .timer = &F1Record::timer};

// The family's rows in its stages' lists.
extern const std::array<EnemyKindRows, kF1CopyCount> g_enemy_f1_rows;
