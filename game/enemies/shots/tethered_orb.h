// Stage 9's tethered orb and its lightning chains, a weapon of the final
// boss: an energy orb held by up to four lightning chains that grow from
// anchor points on the boss toward it. When the chains have all reached it,
// the orb swells, becomes the target of every homing weapon fired without a
// lock (the dummy target), rolls toward the player and sticks to the ship
// until its time runs out; it collapses when its hit points run out, when
// fewer than three chains still hold it, or at the end of its time. It is
// drawn like the stage-19 energy sphere, with its own palette cycle.
//
// Spawn parameter of the orb: bits 0-7 the chain mask (bit k: anchor k in
// use), bits 16-31 the hold frames (300 when 0). The owner writes the anchor
// pointers right after the spawn, may clear mask bits to cut chains, and
// ends the orb with owner_children_end when it ends itself (stage_shots.h).
// A chain's spawn parameter is its delay in frames.
#pragma once
#include <cstddef>
#include "game/draw2d/anim_sprite.h"
#include "game/enemies/shots/energy_sphere.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/enemies/shots/whip.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/pools/shots.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr i32 kOrbAnchors = 4;

enum OrbPhase : i16 { kOrbWaiting = -1, kOrbSwell = 0, kOrbRoll = 1, kOrbCollapse = 2 };

struct TetheredOrbRecord {
    ShotRecord header;
    SphereLayers layers;
    CollisionShape shape;      // radius size x 32
    i16 counter;
    i16 hold_frames;
    i16 size;
    i16 phase;                 // OrbPhase
    i16 shrink_step;           // 1 at the start
    u16 chain_mask;            // bit k: anchor k in use (the owner may clear bits)
    Ptr32<const i32> anchors[kOrbAnchors];  // points on the owner (three i32)
    ObjectHandle chains[kOrbAnchors];
    ObjectHandle burst;        // the particle burst
};
static_assert(offsetof(TetheredOrbRecord, shape) == 852 && offsetof(TetheredOrbRecord, counter) == 884 &&
              offsetof(TetheredOrbRecord, anchors) == 896 && offsetof(TetheredOrbRecord, chains) == 912 &&
              sizeof(TetheredOrbRecord) == 932);

i32 tethered_orb_init(void* record);
i32 tethered_orb_spawn_chains(void* record);
i32 tethered_orb_run(void* record);
i32 tethered_orb_end(void* record);
// The orb's end without its burst, for an owner that ends: its chains
// fade, the dummy target and the sound stop.
void tethered_orb_stop(TetheredOrbRecord* orb);

inline constexpr i32 kChainJoints = 9;
inline constexpr i32 kChainPieces = 8;

enum ChainPhase : i16 { kChainDelay = -1, kChainExtend = 0, kChainHold = 1, kChainFade = 2 };

struct LightningChainRecord {
    ShotRecord header;
    i16 spare;                 // 512
    i16 pad;
    AnimSprite pieces[kChainPieces];    // piece k textures segment k + 1
    i32 target[3];             // the orb's position
    Ptr32<const i32> root;     // the anchor
    WhipJoint joints[kChainJoints];     // relative to the root's playfield point
    ShortVector edges[kChainJoints][2]; // geometry units
    i32 distance_test;
    i16 colour_level;          // 128
    i16 counter;
    i16 joint_count;           // -1 at the start
    i16 jitter;                // the jitter's width
    i16 phase;                 // ChainPhase
    u8 reached;
    u8 pad2;
};
static_assert(offsetof(LightningChainRecord, pieces) == 56 && offsetof(LightningChainRecord, target) == 856 &&
              offsetof(LightningChainRecord, joints) == 872 && offsetof(LightningChainRecord, edges) == 1016 &&
              offsetof(LightningChainRecord, distance_test) == 1160 && sizeof(LightningChainRecord) == 1176);

i32 lightning_chain_init(void* record);
i32 lightning_chain_run(void* record);
// Lays joint k toward the target: -1 while the target is out of reach,
// else the joint count that reaches it.
i32 lightning_chain_reach(LightningChainRecord* chain, i32 k);
void lightning_chain_edges(LightningChainRecord* chain, i32 k);
