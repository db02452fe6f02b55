// Family F11: a four-part flyer (a closed body, an open body and two wing
// parts) that enters from a side of the screen in a rolling arc while
// opening its wings, hovers and fires a rank-dependent number of shots from
// a muzzle point (steering toward player 1 in odd patterns), then closes
// its wings and leaves along a quarter turn, spinning faster and faster.
// Its generator places up to four from one of three start sets. Copies in
// stages 2 to 6.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"

enum F11Copy { kF11Stage2, kF11Stage3, kF11Stage4, kF11Stage5, kF11Stage6, kF11CopyCount };
struct F11Row {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
    u16 clut;          // the flash CLUT
    u16 carrier_clut;  // the carrier's CLUT, also its flash CLUT
};
inline constexpr F11Row kF11Rows[] = {
    {.stage = kStage2, .enemy_row = 15, .model_file = 114, .clut = 0x4233, .carrier_clut = 0x42B3},
    {.stage = kStage3, .enemy_row = 12, .model_file = 138, .clut = 0x4231, .carrier_clut = 0x42B1},
    {.stage = kStage4, .enemy_row = 17, .model_file = 151, .clut = 0x4233, .carrier_clut = 0x42B3},
    {.stage = kStage5, .enemy_row = 16, .model_file = 172, .clut = 0x4232, .carrier_clut = 0x42B2},
    {.stage = kStage6, .enemy_row = 15, .model_file = 192, .clut = 0x4231, .carrier_clut = 0x42B1},
};
static_assert(std::size(kF11Rows) == kF11CopyCount);

inline constexpr i32 kF11HitPoints = 511;
inline constexpr u32 kF11Parts = 4;
inline constexpr i16 kF11StartPoints = 4;  // a start set's points
inline constexpr i16 kF11MaxStartSet = 2;

enum F11Part { kF11ClosedBody, kF11OpenBody, kF11WingA, kF11WingB };

struct F11Record {
    EnemyRecord header;
    ModelInstance models[kF11Parts];  // F11Part
    CoordNode nodes[kF11Parts];       // 0 and 1 roots, the wings children of 1
    CollisionShape shape;
    LockTarget target;
    i16 flash_state;
    i16 timer;
    i16 wing;           // 0..32 opening; 0 draws the closed body
    i16 shot_timer;
    i16 shots_left;
    i16 shot_interval;
    i16 side;           // +1 entered from the left, -1 from the right
    i16 pattern;        // above 1: enters from above the plane; odd: aims at player 1
    i16 speed;          // leave speed
    AngleApproach roll;     // drives angle x
    AngleApproach heading;  // drives angle z
    u8 copy;            // F11Copy
};
static_assert(offsetof(F11Record, models) == 48 && offsetof(F11Record, shape) == 400 &&
              offsetof(F11Record, target) == 432 && sizeof(F11Record) == 504);

struct F11GeneratorRecord {
    GeneratorRecord g;
    i16 start_set;  // 0..2
    u8 copy;
};
static_assert(sizeof(F11GeneratorRecord) == 60);

// Spawn parameter: bits 0-3 side (nonzero from the left), 4-7 pattern,
// 28-31 item; a position x of 0 starts beyond the side. Generator: bits 0-7
// interval, 8-15 count, 16-19 pattern, 20-23 start set (0-2), 24-27 first
// start point (0-3); count + first point at most 4.
i32 enemy_f11_init(void* record, F11Copy copy);
i32 enemy_f11_generator_init(void* record, F11Copy copy);

i32 enemy_f11_state_enter(void* record);
i32 enemy_f11_state_attack(void* record);
i32 enemy_f11_state_leave(void* record);
i32 enemy_f11_generator_run(void* record);

// Its tail (enemy_kind.h).
KindLook enemy_f11_look(const F11Record& f);
inline constexpr KindTail<F11Record> kF11Tail{.parts = kind_parts_unshaded<F11Record>, .look = enemy_f11_look,
                                             .bounds = {-184, 184, -144, 144}, .free = object_end_free_models4,
                                             .timer = &F11Record::timer};

extern const std::array<EnemyKindRows, kF11CopyCount> g_enemy_f11_rows;
