// Stage 5's lash beam: a beam of light that a stage-5 enemy lashes out. Its
// tip rises from below the play plane, levels out on the plane, shoots off
// straight at four times its speed laying a chain of up to 31 joints,
// widens, holds for a set time while its visible straight part hurts the
// player, then fades. Built like the stage-4 whip, with 32 strip pieces.
//
// Spawn parameter bits 0-15: the hold frames (240 when 0). The owner stores
// a pointer to its root point into the beam right after the spawn, may set
// the abort flag to start the fade at once, and ends its beams with
// owner_children_end when it ends itself (stage_shots.h). The special attack
// or the shot pool's cancel mode bursts it into a row of small explosions.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/draw2d/anim_sprite.h"
#include "game/enemies/shots/whip.h"
#include "game/play/pools/shots.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr i32 kLashJoints = 32;

enum LashPhase : u8 {
    kLashRise = 0,
    kLashLevel = 1,
    kLashShoot = 2,
    kLashWiden = 3,
    kLashHold = 4,
    kLashFade = 5,
};

struct LashBeamRecord {
    ShotRecord header;
    i16 spare;  // 512
    i16 pad;
    AnimSprite pieces[kLashJoints];
    WhipJoint joints[kLashJoints];            // relative to the root, world units
    ShortVector edges[kLashJoints][2];        // geometry units, relative to the root
    Ptr32<const i32> root;                    // the owner's root point (three i32)
    i16 rise_speed;                           // the first vertical speed
    i16 colour_level;                         // 128
    i16 hold_counter;
    i16 joint_count;
    i16 width_timer;                          // half width = 32 x this
    i16 hold_frames;
    u8 phase;                                 // LashPhase
    u8 landing_joint;                         // the joint laid on reaching the plane
    u8 off_screen;
    u8 abort;                                 // written by the owner
};
static_assert(offsetof(LashBeamRecord, pieces) == 56 && offsetof(LashBeamRecord, joints) == 3256 &&
              offsetof(LashBeamRecord, edges) == 3768 && offsetof(LashBeamRecord, root) == 4280 &&
              offsetof(LashBeamRecord, hold_frames) == 4294 && offsetof(LashBeamRecord, abort) == 4299 &&
              sizeof(LashBeamRecord) == 4300);

i32 lash_beam_init(void* record);
i32 lash_beam_run(void* record);
i32 lash_beam_cancel(void* record);
void lash_beam_edges(LashBeamRecord* beam, i32 k);
