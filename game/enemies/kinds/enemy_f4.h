// Family F4: a one-model craft with four exhaust flames that comes up from
// below the playfield. It flies at depth (locks can reach it there, shots
// and contact cannot) toward a destination, then either climbs to the
// plane, closes in beside the player, hovers there firing and turns away,
// or (variants 16 and up) stays at depth, fires along its heading and turns
// away. Variant 255 waits at a world point until the scrolling brings it
// into view. Its generator places up to four children on playfield edge
// points at depth. Copies in stages 1, 2, 4 and 6.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"

struct PlayerRecord;

enum F4Copy { kF4Stage1, kF4Stage2, kF4Stage4, kF4Stage6, kF4CopyCount };
struct F4Row {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
    u16 clut;       // the base CLUT of the pair lists
};
inline constexpr F4Row kF4Rows[] = {
    {.stage = kStage1, .enemy_row = 2, .model_file = 61, .clut = 0x413B},
    {.stage = kStage2, .enemy_row = 7, .model_file = 112, .clut = 0x413F},
    {.stage = kStage4, .enemy_row = 2, .model_file = 149, .clut = 0x413C},
    {.stage = kStage6, .enemy_row = 6, .model_file = 190, .clut = 0x413D},
};
static_assert(std::size(kF4Rows) == kF4CopyCount);

inline constexpr i32 kF4HitPoints = 264;
inline constexpr u8 kF4FarEntry = 255;

struct F4Record {
    EnemyRecord header;
    ModelInstance model;
    CoordNode node;
    CollisionShape shape;
    LockTarget target;
    i32 speed;
    i32 range;           // squared distance to the aim point / 256 (16-unit steps)
    i32 dest_x, dest_y;  // a world point while approaching, an offset from the player in the attack
    i16 flash_state;
    i16 timer;
    i16 shot_count;
    i16 shot_interval;
    i16 exhaust_tilt[4];
    u16 variant;         // the parameter's low byte
    i16 rock_dir;
    AngleApproach roll_approach, pitch_approach, heading_approach, course_approach;
    i32 anchor[3];       // variant 255's world point
    Ptr32<PlayerRecord> target_player;
    ObjectHandle exhaust[4];
    ClutLevel clut_level;
    u8 copy;             // F4Copy
};
static_assert(offsetof(F4Record, model) == 48 && offsetof(F4Record, target) == 168 &&
              offsetof(F4Record, speed) == 204 && offsetof(F4Record, clut_level) == 304 && sizeof(F4Record) == 312);

struct F4GeneratorRecord {
    GeneratorRecord g;
    i16 order_row;  // 0 none, 1-13
    u8 copy;
};
static_assert(sizeof(F4GeneratorRecord) == 60);

i32 enemy_f4_init(void* record, F4Copy copy);
i32 enemy_f4_generator_init(void* record, F4Copy copy);

// States, shared by all copies.
i32 enemy_f4_state_approach(void* record);
i32 enemy_f4_state_wait(void* record);
i32 enemy_f4_state_rise(void* record);
i32 enemy_f4_state_strafe(void* record);
i32 enemy_f4_state_attack(void* record);
i32 enemy_f4_state_hover(void* record);
i32 enemy_f4_state_leave(void* record);
i32 enemy_f4_generator_run(void* record);

// Its tail (enemy_kind.h).
KindLook enemy_f4_look(const F4Record& f);
inline constexpr KindTail<F4Record> kF4Tail{.parts = kind_parts<F4Record>, .look = enemy_f4_look,
                                           .bounds = {-224, 224, -184, 184}, .free = object_end_free_models1,
                                           .timer = &F4Record::timer};

// The family's rows in its stages' lists.
extern const std::array<EnemyKindRows, kF4CopyCount> g_enemy_f4_rows;
