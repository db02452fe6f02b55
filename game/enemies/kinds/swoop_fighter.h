// The swooping fighter: the small, weak fighter of every stage of the
// six-stage route. Formations of it drop in from the top edge, dive toward
// player 1 while banking, turn about and climb away, firing one or two aimed
// shots when the rank allows. The six copies share every table; only their
// rows in the stages' lists differ.
//
// Its generator is the pattern of the formation kinds here: a wave script
// starts the generator row (the one after the enemy row) on the generator
// heap; each frame it counts down its delay and, when due, releases one
// fighter of the row before its own on the stage heap, into the wave's
// group; after the last one it reports itself issued to the group and
// ends. Generator spawn parameter: bits 0-7 spacing s (256 world units;
// 128 and up: random sides, 128 the side away from player 1, 129-255
// alternating), bits 8-15 delay minus one, bits 16-23 count, bits 28-31
// the item kind of the last fighter.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"

struct PlayerRecord;

enum SwoopCopy { kSwoopStage1, kSwoopStage2, kSwoopStage3, kSwoopStage4, kSwoopStage5, kSwoopStage6, kSwoopCopyCount };
struct SwoopRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
};
inline constexpr SwoopRow kSwoopRows[] = {
    {.stage = kStage1, .enemy_row = 0}, {.stage = kStage2, .enemy_row = 5},
    {.stage = kStage3, .enemy_row = 4},   {.stage = kStage4, .enemy_row = 0},
    {.stage = kStage5, .enemy_row = 8},   {.stage = kStage6, .enemy_row = 4},
};
static_assert(std::size(kSwoopRows) == kSwoopCopyCount);

inline constexpr i32 kSwoopModelFile = 13;
inline constexpr i32 kSwoopHitPoints = 63;
inline constexpr u16 kSwoopClut = 0x4032;
inline constexpr u16 kSwoopCarrierClut = 0x40B2;
inline constexpr i32 kSwoopUnarmed = 0x7FFFFFFF;

// Headings and the bank are 16.16 angles: 4,096 per turn in the high half.
struct SwoopFighterRecord {
    EnemyRecord header;
    ModelInstance model;
    Matrix matrix;
    CollisionShape shape;  // sphere of 2,560 on the position
    LockTarget target;     // 63 hit points; its screen point is the fighter's
    ClutLevel clut_level;
    i16 flash_state;
    u8 right_side;         // 1: created right of the follow x / 2
    u8 near;               // once within 384 x 256 units of the player
    u16 frames;            // frames drawn
    u16 pass_frames;
    i32 shot_timer;        // 16.16 frames; kSwoopUnarmed until armed
    i32 bank, bank_velocity;
    i32 draw_heading, draw_heading_velocity;
    i32 heading, heading_velocity;  // the motion heading
    i32 target_heading;
    Ptr32<PlayerRecord> target_player;
    u32 distance2;         // ((dy >> 8)^2 + (dx >> 8)^2) to the target player
    u8 unused[12];
};
static_assert(offsetof(SwoopFighterRecord, model) == 48 && offsetof(SwoopFighterRecord, shape) == 96 &&
              offsetof(SwoopFighterRecord, target) == 128 && offsetof(SwoopFighterRecord, shot_timer) == 180 &&
              offsetof(SwoopFighterRecord, distance2) == 216 && sizeof(SwoopFighterRecord) == 232);

struct SwoopGeneratorRecord {
    EnemyRecord header;  // position x: the next release x; velocity x: the spacing
    u16 remaining;
    i16 delay;
    u8 unused[4];
};
static_assert(sizeof(SwoopGeneratorRecord) == 56);

i32 swoop_fighter_init(void* record, SwoopCopy copy);
i32 swoop_generator_init(void* record, SwoopCopy copy);

// States and steps, shared by all copies.
i32 swoop_generator_run(void* record);
i32 swoop_fighter_start(void* record);
i32 swoop_fighter_approach(void* record);
i32 swoop_fighter_pass_start(void* record);
i32 swoop_fighter_pass(void* record);
i32 swoop_fighter_shot_kill(void* record);
i32 swoop_fighter_lock_kill(void* record);
i32 swoop_fighter_escape(void* record);
// 1 when it installed another state (run it at once).
i32 swoop_fighter_damage(SwoopFighterRecord* f);
void swoop_fighter_retarget(SwoopFighterRecord* f);
void swoop_fighter_retarget_due(SwoopFighterRecord* f);
void swoop_fighter_draw(SwoopFighterRecord* f);

extern const std::array<EnemyKindRows, kSwoopCopyCount> g_swoop_fighter_rows;
