// Family F10: a flyer that comes down from high above and in front of the
// playfield, swinging sideways, then weaves from side to side over the
// playfield for a number of passes while firing (from rank 64), and climbs
// away up the screen, banking into its sideways motion. Its generator
// sends up to eight, each placing itself left or right by the generator's
// side pattern. Copies in stages 2, 4 and 6.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"

enum F10Copy { kF10Stage2, kF10Stage4, kF10Stage6, kF10CopyCount };
struct F10Row {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
    u16 clut;          // the flash CLUT
    u16 carrier_clut;  // the carrier's CLUT, also its flash CLUT
};
inline constexpr F10Row kF10Rows[] = {
    {.stage = kStage2, .enemy_row = 13, .model_file = 113, .clut = 0x4232, .carrier_clut = 0x42B2},
    {.stage = kStage4, .enemy_row = 14, .model_file = 150, .clut = 0x4231, .carrier_clut = 0x42B1},
    {.stage = kStage6, .enemy_row = 13, .model_file = 191, .clut = 0x4230, .carrier_clut = 0x42B0},
};
static_assert(std::size(kF10Rows) == kF10CopyCount);

inline constexpr i32 kF10HitPoints = 511;
inline constexpr i16 kF10MaxChildren = 8;
inline constexpr i16 kF10MaxPattern = 3;

struct F10Record {
    EnemyRecord header;
    ModelInstance model;
    CoordNode node;
    CollisionShape shape;
    LockTarget target;
    i32 speed;          // sideways speed
    i16 flash_state;
    i16 timer;
    i16 passes;         // weave passes still to fly
    i16 variant;        // 1 starts on the right
    i16 shot_timer;
    i16 half_period;    // frames of the current pass
    i16 side;           // +1 or -1: the direction of the current pass
    i16 shot_interval;
    AngleApproach bank;        // drives angle x
    AngleApproach pitch_turn;  // drives angle y
    u8 copy;            // F10Copy
};
static_assert(offsetof(F10Record, model) == 48 && offsetof(F10Record, target) == 168 &&
              offsetof(F10Record, speed) == 204 && sizeof(F10Record) == 244);

// Spawn parameter: bits 0-7 the variant (1 right, else left; used when the
// position x is 0), bits 8-15 the passes (0: three), bits 28-31 item.
// Generator: bits 0-7 interval, 8-15 count (at most 8), 16-23 side
// pattern (0 all left, 1 all right, 2 left first, 3 right first).
i32 enemy_f10_init(void* record, F10Copy copy);

i32 enemy_f10_state_descend(void* record);
i32 enemy_f10_state_weave(void* record);
i32 enemy_f10_state_leave(void* record);
i32 enemy_f10_generator_run(void* record);
// The bank follows the sideways velocity (one body for all copies).
void enemy_f10_bank(F10Record* f);

// Its tail (enemy_kind.h).
KindLook enemy_f10_look(const F10Record& f);
inline constexpr KindTail<F10Record> kF10Tail{.parts = kind_parts_unshaded<F10Record>, .look = enemy_f10_look,
                                             .bounds = {-176, 176, -136, 32767}, .free = object_end_free_models1,
                                             .timer = &F10Record::timer};

extern const std::array<EnemyKindRows, kF10CopyCount> g_enemy_f10_rows;
