// Family F6: a two-part craft (a body and a moving part) that arrives in
// formations. Each member swoops in from a point at the edge of the screen
// to a hover point below the playfield, rises onto the plane, turns to face
// player 1, may fire one burst of four shots, waits, and turns away and
// accelerates off the screen. Two jet flames follow the model; in stage 5 a
// trail of small effects takes their place. Its generator plays one of
// eight timed spawn patterns. Copies in stages 4, 5 and 6.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"

enum F6Copy { kF6Stage4, kF6Stage5, kF6Stage6, kF6CopyCount };
struct F6Row {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
    u16 clut;          // the flash CLUT
    u16 carrier_clut;
};
inline constexpr F6Row kF6Rows[] = {
    {.stage = kStage4, .enemy_row = 6, .model_file = 154, .clut = 0x413E, .carrier_clut = 0x41BE},
    {.stage = kStage5, .enemy_row = 12, .model_file = 178, .clut = 0x4230, .carrier_clut = 0x42B0},
    {.stage = kStage6, .enemy_row = 8, .model_file = 196, .clut = 0x413E, .carrier_clut = 0x41BE},
};
static_assert(std::size(kF6Rows) == kF6CopyCount);

inline constexpr i16 kF6HitPoints = 255;
inline constexpr i32 kF6Slots = 26;     // start and hover points
inline constexpr u32 kF6Patterns = 8;

enum F6Phase : i16 { kF6Approach = 1, kF6Rise = 2, kF6Aim = 3, kF6Hold = 4, kF6Leave = 5 };

struct F6Record {
    EnemyRecord header;
    Ptr32<const u32> debris_colour;  // the models follow this one word
    ModelInstance models[2];         // body, moving part
    CoordNode nodes[2];              // the part's node is a child of the body's
    LockTarget target;
    CollisionShape shape;
    i16 hit_points;
    i16 phase;           // F6Phase
    i16 timer;           // frames in the phase
    i16 speed;           // the leave's forward speed
    i32 aim_point[3];    // approach and rise: where it flies. Leave: x the side offset, z the heading
    i32 start_point[3];
    u16 part_angles[3];  // the moving part against the body (about x, y, z)
    ObjectHandle exhaust[2];  // the jet flames; slot -1 none
    i16 flash_state;
    i16 hold_time;       // the timer value that ends the hold (the generator writes it)
    u8 copy;             // F6Copy
};
// 348 bytes: the fields take 346 (the debris word sits before the instances,
// where object_end_free_models2_after_word looks for them), the copy byte
// and the alignment make 348. A 344-byte row could not hold them.
static_assert(offsetof(F6Record, models) == 52 && offsetof(F6Record, target) == 228 &&
              offsetof(F6Record, shape) == 264 && offsetof(F6Record, exhaust) == 334 &&
              offsetof(F6Record, hold_time) == 344 && sizeof(F6Record) == 348);

struct F6GeneratorRecord {
    EnemyRecord header;  // the copy in its spare byte (generator_copy)
    i16 timer;           // frames since the start, the spawning frames not counted
    i16 index;           // the pattern's next entry
};
static_assert(sizeof(F6GeneratorRecord) == 52);

// Spawn parameter: bits 0-7 the slot, a signed byte (0-25 the start and
// hover points; negative: the spawn position stays and the hover point lies
// (slot + 32) x 4096 beside it), bits 8-15 the phase-3 frame it fires at
// (above 40 never), bits 16-23 the leave (0 aside, else back), bits 28-31
// item. A slot above 25 ends it unseen. Generator: bits 0-7 the pattern
// (0-7; others end it unseen), bits 28-31 item (the last member).
i32 enemy_f6_init(void* record, F6Copy copy);
i32 enemy_f6_generator_init(void* record, F6Copy copy);

i32 enemy_f6_state_fly(void* record);
i32 enemy_f6_generator_run(void* record);
i32 enemy_f6_hit_check(F6Record* f);
void enemy_f6_draw(F6Record* f);
void enemy_f6_exhaust_update(F6Record* f);
void enemy_f6_fire(F6Record* f);
void enemy_f6_approach(F6Record* f);
void enemy_f6_rise(F6Record* f);
void enemy_f6_aim(F6Record* f);
void enemy_f6_leave_aside(F6Record* f);
void enemy_f6_leave_back(F6Record* f);

// Its tail (enemy_kind.h): the end is the dying state; the hit check keeps
// hit points of its own.
inline constexpr KindTail<F6Record> kF6Tail{.parts = kind_parts_unshaded<F6Record>, .bounds = {-176, 176, -136, 136},
                                           .free = object_end_free_models2_after_word};

extern const std::array<EnemyKindRows, kF6CopyCount> g_enemy_f6_rows;
