// Stage 4's whip and spark sprites.
//
// The whip is a long glowing tentacle that a stage-4 enemy shoots out from a
// point of its body: it rises from below the play plane, curls toward one of
// six fixed points laying joints behind its tip, thickens, then sweeps around
// its root as its owner turns, hurting the player with its outer half, and
// fades. The owner stores a pointer to its root point into the whip right
// after the spawn, writes the sweep angle into a sweeping whip every frame,
// writes phase 5 to make it fade, and ends its whips with owner_children_end
// when it ends itself (stage_shots.h).
//
// The spark sprites (effect rows 0 and 1) are short flashes spawned with a
// rotation, keeping that rotation's on-screen direction while they drift.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/draw2d/anim_sprite.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/effects/effects.h"
#include "game/play/pools/shots.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr i32 kWhipJoints = 27;
inline constexpr i32 kWhipTargets = 6;
// The whip's sound, started with it and stopped as it ends.
inline constexpr i32 kWhipSoundBank = 16, kWhipSoundProgram = 3;

enum WhipPhase : u8 {
    kWhipRise = 0,
    kWhipBrake = 1,
    kWhipReach = 2,
    kWhipThicken = 3,
    kWhipSweep = 4,
    kWhipFade = 5,
};

// A joint: a position relative to the root (world units) and a spare word.
struct WhipJoint {
    i32 p[3];
    i32 spare;
};
static_assert(sizeof(WhipJoint) == 16);

struct WhipRecord {
    ShotRecord header;
    i32 target[3];                  // where the tip reaches to
    i16 spare;                      // 512
    i16 pad;
    AnimSprite segments[kWhipJoints];  // the textured quad of each strip piece
    WhipJoint joints[kWhipJoints];
    Ptr32<const i32> root;          // the owner's root point (three i32)
    ShortVector edges[kWhipJoints][2];  // geometry units, relative to the root
    i16 colour_level;               // 128, lowered by 4 a frame while fading
    i16 frame;
    i16 joint_count;
    i16 width_timer;                // half width = 32 x this
    i16 sweep_angle;                // heading the owner wants (65,536 a turn)
    u8 phase;                       // WhipPhase
    u8 pad2;
};
static_assert(offsetof(WhipRecord, target) == 52 && offsetof(WhipRecord, segments) == 68 &&
              offsetof(WhipRecord, joints) == 2768 && offsetof(WhipRecord, root) == 3200 &&
              offsetof(WhipRecord, edges) == 3204 && offsetof(WhipRecord, colour_level) == 3636 &&
              offsetof(WhipRecord, phase) == 3646 && sizeof(WhipRecord) == 3648);

// What the whip and the lash beam share: both hang from an owner's root
// point and lay joints relative to it behind their moving tip.
//
// The root point (three i32), or the origin while the owner has not set it.
const i32* strip_root(Ptr32<const i32> root);
// Joint `count` at the shot's position relative to the root while the table
// of `capacity` has room (a strip that rose from deep below stops laying at
// its end), then the shot moves by its velocity, never above the plane. The
// new joint count.
i32 strip_lay_joint(ShotRecord* shot, WhipJoint* joints, i32 count, i32 capacity, const i32* root);
// The two edge points of a joint (geometry units): joint + w and joint - w
// for the half-width vector w (world units); the fourth words stay.
void strip_edges(const WhipJoint& joint, const LongVector& w, ShortVector edges[2]);
// The half-width vector of joint k (world units): (0, half, 0) turned by the
// direction from joint k - 1 to joint k on the x-y plane (none for joint 0);
// the turn goes to *rz.
LongVector strip_across(const WhipJoint* joints, i32 k, i32 half, Matrix* rz);
// Makes the root's translation current (no rotation) with the playfield
// lights: the strip's pieces are drawn relative to it.
void strip_setup_root(const i32* root);
// A joint plus the root, projected onto the playfield.
LongVector strip_joint_on_playfield(const WhipJoint& joint, const i32* root);

// The target points by the spawn parameter's low nibble (x, y; z = 0).
extern const i32 g_whip_targets[kWhipTargets][2];

i32 whip_init(void* record);
i32 whip_run(void* record);
void whip_edges(WhipRecord* whip, i32 k);

// The spark sprites: a sprite effect, as the global sprite family's.
using SparkSpriteRecord = SpriteEffect;
template <Stage4EffectRow Row>
i32 spark_sprite_init_n(void* record);
inline constexpr auto& spark_sprite_init = spark_sprite_init_n<kS4SparkShort>;
inline constexpr auto& spark_sprite_init_copy2 = spark_sprite_init_n<kS4SparkLong>;
// Drifts (each velocity axis loses a sixteenth a frame), draws at the third
// angle, ends with its script or a failed projection.
inline constexpr auto& spark_sprite_run = effect_sprite_drift_run;
