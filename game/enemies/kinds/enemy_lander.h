// The lander: a stage-4 enemy on the two-object craft of family F6. It
// comes down onto the playfield under two jet flames, either dropping from
// above the plane (mode 0) or rising from a point fixed in the scrolling
// world (world mode), turns its moving part to 0, and charges along the
// direction in which player 1 stood when it landed, accelerating until it
// leaves the bottom of the screen (one charging upward never does). Its
// generator drops a line of up to four from one of three start lines. One
// copy (stage 4).
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"

enum LanderCopy { kLanderStage4, kLanderCopyCount };
struct LanderRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
};
inline constexpr LanderRow kLanderRows[] = {{.stage = kStage4, .enemy_row = 8}};
static_assert(std::size(kLanderRows) == kLanderCopyCount);

inline constexpr i32 kLanderHitPoints = 263;
inline constexpr i16 kLanderMaxChildren = 4;
inline constexpr i16 kLanderStartLines = 3;

struct LanderRecord {
    EnemyRecord header;
    ModelInstance models[2];  // body, moving part (each instance's node word names its node)
    CoordNode nodes[2];       // the part's node is a child of the body's
    CollisionShape shape;
    LockTarget target;
    i32 speed;                // the charge's speed
    i16 flash_state;
    i16 timer;
    i16 descent_step;         // -1 waiting (world mode), then 0, 1, 2: each step lights the flames
    AngleApproach pitch_turn, heading_turn, part_turn;
    ObjectHandle exhaust[2];  // the jet flames; slot -1 none
    i32 world_anchor[3];      // world mode: the spawn point in the world
};
static_assert(offsetof(LanderRecord, shape) == 224 && offsetof(LanderRecord, target) == 256 &&
              offsetof(LanderRecord, speed) == 292 && sizeof(LanderRecord) == 348);

// Spawn parameter: bits 0-3 1 = the moving part starts at 0 (else at
// 0xC000); bits 8-11 nonzero = world mode, which waits (parameter >> 16,
// signed) frames before it rises. Generator: bits 0-7 interval, 8-15 count
// (at most 4), 16-19 the start line (0-2; others end it unseen).
i32 enemy_lander_init(void* record, LanderCopy copy);
i32 enemy_lander_generator_init(void* record, LanderCopy copy);

i32 enemy_lander_state_descend(void* record);
i32 enemy_lander_state_rise(void* record);
i32 enemy_lander_state_charge(void* record);
i32 enemy_lander_generator_run(void* record);
// 1 alive, 0 destroyed this frame.
i32 enemy_lander_hit_check(LanderRecord* l);
void enemy_lander_move_draw(LanderRecord* l);

// Its tail (enemy_kind.h); the hit check is its own, the bounds only the
// bottom edge (a lander charging upward is never ended by them).
KindLook enemy_lander_look(const LanderRecord& l);
inline constexpr KindTail<LanderRecord> kLanderTail{.look = enemy_lander_look,
                                                   .bounds = {-32768, 32767, -32768, 136},
                                                   .free = object_end_free_models2, .timer = &LanderRecord::timer};

extern const std::array<EnemyKindRows, kLanderCopyCount> g_enemy_lander_rows;
