// Family F9: a flyer that enters at a side of the screen, glides for 76
// frames while its speed rises, then turns down the screen with a banking
// roll and fires one pair of shots at player 1 (from rank 64). Its
// generator sends up to eight from the screen's sides or upper edge.
// Copies in stages 4 and 6.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"

enum F9Copy { kF9Stage4, kF9Stage6, kF9CopyCount };
struct F9Row {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
    u16 clut;          // the flash CLUT
    u16 carrier_clut;  // the carrier's CLUT, also its flash CLUT
};
inline constexpr F9Row kF9Rows[] = {
    {.stage = kStage4, .enemy_row = 12, .model_file = 150, .clut = 0x4231, .carrier_clut = 0x42B1},
    {.stage = kStage6, .enemy_row = 11, .model_file = 191, .clut = 0x4230, .carrier_clut = 0x42B0},
};
static_assert(std::size(kF9Rows) == kF9CopyCount);

inline constexpr i32 kF9HitPoints = 219;
inline constexpr i16 kF9MaxChildren = 8;

struct F9Record {
    EnemyRecord header;
    ModelInstance model;
    CoordNode node;
    CollisionShape shape;
    LockTarget target;
    i32 speed;
    i16 flash_state;
    i16 timer;
    i16 unused;       // written at init, never read
    u16 side;         // nonzero: entered on the right, turns left
    u8 shot_done;     // 1 once the pair has been fired (or below rank 64)
    u8 copy;          // F9Copy
    AngleApproach roll;     // drives angle x
    AngleApproach heading;  // drives angle z in the attack
};
static_assert(offsetof(F9Record, model) == 48 && offsetof(F9Record, target) == 168 &&
              offsetof(F9Record, speed) == 204 && sizeof(F9Record) == 236);

// Spawn parameter: bits 0-7 the side (0: by the position; 2 from the
// generator's side points), bits 8-23 the start heading (angle z), bits
// 28-31 item. A position x of 0 picks a point on a side. Generator: bits
// 0-7 interval, 8-15 count (at most 8), 16-23 pattern (0 left, 1 right, 2
// either, 3 away from player 1, 4 a start row, 5 one of rows 6-9).
i32 enemy_f9_init(void* record, F9Copy copy);

i32 enemy_f9_state_glide(void* record);
i32 enemy_f9_state_attack(void* record);
i32 enemy_f9_generator_run(void* record);

// Its tail (enemy_kind.h).
KindLook enemy_f9_look(const F9Record& f);
inline constexpr KindTail<F9Record> kF9Tail{.parts = kind_parts_unshaded<F9Record>, .look = enemy_f9_look,
                                           .bounds = {-184, 184, -32768, 144}, .free = object_end_free_models1,
                                           .timer = &F9Record::timer};

extern const std::array<EnemyKindRows, kF9CopyCount> g_enemy_f9_rows;
