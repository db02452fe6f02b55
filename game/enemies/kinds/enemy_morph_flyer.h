// The morph flyer of stage 3: a rigid body and two parts whose vertices and
// normals blend from their base shape toward a second shape while it flies.
// It arrives from out of the playfield and settles, drifts sideways and
// sinks until it leaves the screen at a side, reappears there at a new
// height 60 frames later and crosses back spinning about its long axis;
// near the camera's pan x, upside down, it turns into an attack pass and
// fires at player 1. The morphing parts are drawn through the indexed
// layout with this file's draw tables (g_model_draw_tables_s3). One copy.
//
// Spawn parameter: bits 0-15 the course (65,536 per turn; 0 a random one
// between 0xB001 and 0xD000) when it spawns off the playfield plane; on the
// plane (z = 0) it starts crossing at once. Bits 28-31 the item.
// Generator: bits 0-7 interval, 8-15 count (at most 8), 16-31 the
// children's course. Off the plane the children start at the generator;
// on it the generator places them at the screen sides, +176 and -176 in
// turn, two to each of four heights, on random courses.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"

enum MorphFlyerCopy { kMorphFlyerStage3, kMorphFlyerCopyCount };
struct MorphFlyerRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
};
inline constexpr MorphFlyerRow kMorphFlyerRows[] = {{.stage = kStage3, .enemy_row = 6}};
static_assert(std::size(kMorphFlyerRows) == kMorphFlyerCopyCount);

// The body at entry 2 of the file, the two morphing parts (objects 0 and 1)
// at the morph model entry, their morph table (a row per part) at its own.
inline constexpr i32 kMorphFlyerModelFile = 135;
inline constexpr i32 kMorphFlyerMorphModelEntry = 414;
inline constexpr i32 kMorphFlyerMorphTableEntry = 580;
inline constexpr i32 kMorphFlyerHitPoints = 176;
inline constexpr i16 kMorphFlyerMaxChildren = 8;
inline constexpr i16 kMorphFlyerHiddenFrames = 60;  // crossing: out of sight until its timer passes this

struct MorphFlyerRecord {
    EnemyRecord header;
    ModelInstance model;             // the rigid body (copied layout)
    ModelInstance morph_models[2];   // the morphing parts (indexed layout), right after the body
    CoordNode nodes[3];              // 0 the body; 1 and 2 the parts, children of 0
    CollisionShape shape;            // sphere of 2,048
    LockTarget target;               // 176 hit points, radius 8
    i32 speed;                       // along the course in the attack
    i16 flash_state;
    i16 timer;
    i16 shot_timer, shot_interval;
    i16 morph_weight;                // 0..129; the blend is morph_weight x 32 / 4096
    i16 direction;                   // +1 or -1, the side it moves toward
    AngleApproach roll;              // angle x
    AngleApproach heading;           // angle z
    AngleApproach course;            // the direction of travel
    ClutLevel clut_level;
    Ptr32<ShortVector> morph_vertices[2][2];  // per part and packet buffer
    Ptr32<ShortVector> morph_normals[2][2];
};
static_assert(offsetof(MorphFlyerRecord, morph_models) == 64 && offsetof(MorphFlyerRecord, shape) == 312 &&
              offsetof(MorphFlyerRecord, target) == 344 && offsetof(MorphFlyerRecord, speed) == 380 &&
              offsetof(MorphFlyerRecord, roll) == 396 && offsetof(MorphFlyerRecord, clut_level) == 420 &&
              offsetof(MorphFlyerRecord, morph_vertices) == 428 && sizeof(MorphFlyerRecord) == 460);

i32 enemy_morph_flyer_init(void* record, MorphFlyerCopy copy);
i32 enemy_morph_flyer_generator_init(void* record, MorphFlyerCopy copy);

i32 enemy_morph_flyer_state_arrive(void* record);
i32 enemy_morph_flyer_state_drift(void* record);
i32 enemy_morph_flyer_state_cross(void* record);
i32 enemy_morph_flyer_state_attack(void* record);
// Frees the morph blocks and the instances.
i32 enemy_morph_flyer_free(void* record);
i32 enemy_morph_flyer_generator_run(void* record);
i32 enemy_morph_flyer_move_draw(MorphFlyerRecord* r);

// Its tail (enemy_kind.h).
KindLook enemy_morph_flyer_look(const MorphFlyerRecord& r);
inline constexpr KindTail<MorphFlyerRecord> kMorphFlyerTail{.parts = kind_parts<MorphFlyerRecord>,
                                                           .look = enemy_morph_flyer_look,
                                                           .bounds = {-176, 176, -128, 128},
                                                           .free = enemy_morph_flyer_free,
                                                           .timer = &MorphFlyerRecord::timer};

extern const std::array<EnemyKindRows, kMorphFlyerCopyCount> g_enemy_morph_flyer_rows;
