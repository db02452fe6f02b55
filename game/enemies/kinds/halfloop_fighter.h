// The half-loop fighter of stages 2 and 6: it comes to the play plane from
// below, flies along +y for 50 frames, pulls over in a half loop while
// climbing, rolls upright halfway and levels out on the plane flying along
// -y. The ordinary fighter then slides toward player 1's x while still
// beyond the player and fires a few shots by rank; the peel-off variant
// slides away from the camera's x and speeds up instead. Engine trails
// follow it: in stage 2 one from the loop, elsewhere two from levelling
// out. A generator releases a group at five fixed x positions in the order
// a placement row gives.
//
// Fighter spawn parameter: bits 8-15 the placement row (5-9: peel-off),
// bits 28-31 the item. Generator spawn parameter: bits 0-7 the frames
// between fighters less one, bits 8-15 the count, bits 16-23 the placement
// row (0-9), bits 24-27 the first column; a count beyond the row's free
// columns (5 - first column) releases nothing. The last fighter takes bits
// 28-31.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/object_pool.h"

enum HalfLoopCopy { kHalfLoopStage2, kHalfLoopStage6, kHalfLoopCopyCount };
struct HalfLoopRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
};
inline constexpr HalfLoopRow kHalfLoopRows[] = {
    {.stage = kStage2, .enemy_row = 22, .model_file = 113},
    {.stage = kStage6, .enemy_row = 25, .model_file = 195},
};
static_assert(std::size(kHalfLoopRows) == kHalfLoopCopyCount);

// The look by the stage: stage 2, or any other.
struct HalfLoopLook {
    u16 clut, carrier_clut;
    u32 debris[2];  // ordinary, carrier
};
inline constexpr HalfLoopLook kHalfLoopLooks[2] = {
    {.clut = 0x4232, .carrier_clut = 0x42B2, .debris = {debris_rgb(104, 176, 224), debris_rgb(224, 112, 96)}},
    {.clut = 0x4235, .carrier_clut = 0x42B5, .debris = {debris_rgb(152, 136, 224), debris_rgb(232, 96, 72)}},
};

inline constexpr i32 kHalfLoopHitPoints = 511;
inline constexpr i32 kHalfLoopColumns = 5;
inline constexpr i32 kHalfLoopPatternRows = 10;
inline constexpr i32 kHalfLoopColumnX[kHalfLoopColumns] = {-49152, -24576, 0, 24576, 49152};
extern const u8 g_halfloop_patterns[kHalfLoopPatternRows][kHalfLoopColumns];

// Angles of the header: x the bank, y the pitch, z the heading (16,384,
// never changed). The header's spare byte holds the copy.
struct HalfLoopFighterRecord {
    EnemyRecord header;
    ModelInstance model;
    CoordNode node;        // a root
    CollisionShape shape;  // sphere of 3,584 on the position
    LockTarget target;     // 511 hit points, radius 14
    i32 speed;             // the attack's limit on velocity x
    i16 flash_state;
    u16 frames;
    u8 shot_interval;
    u8 shots_left;
    u8 roll_started;
    u8 unused;
    AngleApproach bank, pitch;
    ObjectHandle trails[2];  // slot -1: none
};
static_assert(offsetof(HalfLoopFighterRecord, speed) == 204 && sizeof(HalfLoopFighterRecord) == 240);

i32 halfloop_fighter_init(void* record, HalfLoopCopy copy);
i32 halfloop_generator_init(void* record, HalfLoopCopy copy);

i32 halfloop_generator_run(void* record);
i32 halfloop_fighter_rise(void* record);
i32 halfloop_fighter_loop(void* record);
i32 halfloop_fighter_attack(void* record);
i32 halfloop_fighter_peel(void* record);
void halfloop_fighter_move_draw(HalfLoopFighterRecord* f);

// Its tail (enemy_kind.h).
KindLook halfloop_fighter_look(const HalfLoopFighterRecord& f);
inline constexpr KindTail<HalfLoopFighterRecord, u16> kHalfLoopTail{
    .parts = kind_parts_unshaded<HalfLoopFighterRecord>, .look = halfloop_fighter_look,
    .bounds = {-184, 184, -32768, 144}, .free = object_end_free_model, .timer = &HalfLoopFighterRecord::frames};

extern const std::array<EnemyKindRows, kHalfLoopCopyCount> g_halfloop_fighter_rows;
