// The folding gunship: a body and six pods on child nodes. It flies in from
// a screen edge below the play plane, rises to the plane steering to a point
// ahead of the player with its nose on him, unfolds four pods, fires one of
// three volley patterns, folds up and leaves sideways with a last pair of
// shots by rank. In stage 6 it first wanders as a world-fixed object, seen
// only by its three jet sprites (lockable and hittable already). Destroyed,
// it flings its six pods, which spin away, fall and burst. Copies in stages
// 5 and 6 (what differs between them is chosen by the stage id); no
// generator row.
//
// Spawn parameter: bits 0-7 the variant v (pattern v mod 3; the stage-6
// random turns only for v < 3); bits 8-11 the entry side outside stage 6
// (1 right, 2 left, 0 the side away from player 1).
#pragma once
#include <cstddef>
#include <iterator>
#include "game/draw2d/anim_sprite.h"
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/object_pool.h"

enum FoldingCopy { kFoldingStage5, kFoldingStage6, kFoldingCopyCount };
struct FoldingRow {
    StageId stage;
    u16 enemy_row;
    i16 model_file;
};
inline constexpr FoldingRow kFoldingRows[] = {
    {.stage = kStage5, .enemy_row = 21, .model_file = 18},
    {.stage = kStage6, .enemy_row = 27, .model_file = 18},
};
static_assert(std::size(kFoldingRows) == kFoldingCopyCount);

inline constexpr i32 kFoldingHitPoints = 5119;

// A flung pod's flight, set at the death.
struct FoldingPodFlight {
    i32 life;  // frames; -1 once it has burst
    i32 spin;
    i32 speed;
};

struct FoldingJet {
    AnimSprite sprite;
    u8 colour[4];
};

struct FoldingGunshipRecord {
    EnemyRecord header;
    ModelInstance models[7];  // body, six pods
    CoordNode body_node;
    CoordNode pods[6];        // children of the body node; after the death each flung pod's own matrix
    CollisionShape shape;     // sphere of 6,144 on the position
    LockTarget target;
    FoldingJet jets[3];       // stage 6
    i32 speed;
    i16 flash_state;
    i16 frame_counter;
    i16 fire_timer;
    i16 shot_count;      // shots of the volley; the leave pairs left
    i16 volley_interval;
    i16 shots_left;
    i16 pod_angle;       // 4,096 per turn: 0 folded, -2048 open
    i16 pod_extension;   // 0-48
    i16 alive;           // 1 while turning to a new heading; -1 after the death
    u16 travel_heading;  // after the death the spin direction, +-1
    i16 jet_fade;
    u8 variant;
    u8 unused0;
    AngleApproach tilt_x, tilt_y, facing;
    i32 anchor[3];       // stage 6: the world point the wander moves
    ObjectHandle glows[2];
    FoldingPodFlight flights[6];
};
static_assert(offsetof(FoldingGunshipRecord, shape) == 664 && offsetof(FoldingGunshipRecord, jets) == 732 &&
              sizeof(FoldingGunshipRecord) == 1188);

i32 folding_gunship_init(void* record, FoldingCopy copy);

// States, one body for both copies.
i32 folding_gunship_wander(void* record);
i32 folding_gunship_enter(void* record);
i32 folding_gunship_rise(void* record);
i32 folding_gunship_attack(void* record);
i32 folding_gunship_leave(void* record);
i32 folding_gunship_death_fall(void* record);
i32 folding_gunship_explode_now(void* record);
// The end: object_end_free_models7 from the next frame on.
i32 folding_gunship_end(void* record);

// 0 when destroyed.
i32 folding_gunship_damage(FoldingGunshipRecord* g);
i32 folding_gunship_death_start(FoldingGunshipRecord* g);
// With the body's screen point beyond the sides: the locks released, the
// escape counted, the end state; 0. Else 1.
i32 folding_gunship_offscreen(FoldingGunshipRecord* g);
void folding_gunship_steer(FoldingGunshipRecord* g);
void folding_gunship_muzzle_point(FoldingGunshipRecord* g, LongVector* out, i32 muzzle);
void folding_gunship_jets_update(FoldingGunshipRecord* g);
void folding_gunship_move_draw(FoldingGunshipRecord* g);

// The jets' looping frames.
extern const AnimScriptEntry kFoldingJetScript[];

// Its tail (enemy_kind.h): the bounds (it leaves by the sides of the
// screen) and the end-next-frame state.
inline constexpr KindTail<FoldingGunshipRecord> kFoldingTail{.bounds = {-184, 184, -32768, 32767},
                                                            .free = object_end_free_models7};

extern const std::array<EnemyKindRows, kFoldingCopyCount> g_folding_gunship_rows;
