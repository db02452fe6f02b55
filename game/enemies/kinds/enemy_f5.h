// Family F5: a small craft that always comes as a formation of eight. The
// generator places all eight at once out of sight near the camera; each
// member comes down to the plane on a sine curve while climbing the
// screen, hovers and drifts about the view centre firing a spread shot at
// player 1, then runs on and curves out toward its own side, rolling,
// until it leaves the screen. Copies in stages 2 and 4.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"

enum F5Copy { kF5Stage2, kF5Stage4, kF5CopyCount };
struct F5Row {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
    u16 clut;          // the normal CLUT, also the flash CLUT
    u16 carrier_clut;
};
inline constexpr F5Row kF5Rows[] = {
    {.stage = kStage2, .enemy_row = 9, .model_file = 118, .clut = 0x4230, .carrier_clut = 0x42B0},
    {.stage = kStage4, .enemy_row = 4, .model_file = 153, .clut = 0x413D, .carrier_clut = 0x41BD},
};
static_assert(std::size(kF5Rows) == kF5CopyCount);

inline constexpr i16 kF5HitPoints = 255;
inline constexpr u32 kF5Members = 8;
inline constexpr u32 kF5Formations = 3;

enum F5Phase : i16 { kF5Rise = 1, kF5Hover = 2, kF5Run = 3 };

struct F5Record {
    EnemyRecord header;
    u32 copy;           // F5Copy; the model follows this one word
    ModelInstance model;
    LockTarget target;
    CollisionShape shape;
    i16 hit_points;     // the target's hit points are kept equal
    i16 phase;          // F5Phase
    i16 timer;
    i16 brake;          // the rise: climb deceleration; the hover: shot interval; the run: side (+1, -1)
    i32 drift;          // counts up; drifts toward the view centre while <= 0. The run: the swoop speed
    i32 climb;          // the y speed
    i32 range_left;     // the rise: start depth; the run: the straight run still to fly
    ClutLevel clut_level;
    i16 flash_state;
    Ptr32<const u32> debris_colour;
};
static_assert(offsetof(F5Record, model) == 52 && offsetof(F5Record, target) == 68 &&
              offsetof(F5Record, shape) == 104 && offsetof(F5Record, clut_level) == 156 &&
              sizeof(F5Record) == 168);

struct F5GeneratorRecord {
    EnemyRecord header;
    i16 formation;  // 1-3
    u8 copy;        // F5Copy
};
static_assert(sizeof(F5GeneratorRecord) == 52);

// Spawn parameter: bits 28-31 item; the generator writes each member's
// position. Generator: bits 0-3 formation (0: one of the three at random;
// above 3 ends it unseen), bits 28-31 item (the eighth member).
i32 enemy_f5_init(void* record, F5Copy copy);
i32 enemy_f5_generator_init(void* record, F5Copy copy);

i32 enemy_f5_state_run(void* record);
i32 enemy_f5_generator_run(void* record);
// Always 0; on a death the state is already the end-next-frame state.
i32 enemy_f5_hit_check(F5Record* f);
void enemy_f5_rise(F5Record* f);
void enemy_f5_hover(F5Record* f);
void enemy_f5_shoot(F5Record* f);
void enemy_f5_swoop(F5Record* f);
void enemy_f5_draw(F5Record* f);

// Its tail (enemy_kind.h); the hit check keeps hit points of its own.
inline constexpr KindTail<F5Record> kF5Tail{.parts = kind_parts<F5Record>, .bounds = {-176, 176, -136, 136},
                                           .free = object_end_free_model_after_word};

extern const std::array<EnemyKindRows, kF5CopyCount> g_enemy_f5_rows;
