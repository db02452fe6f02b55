// What the large pod-carrying hulls share (the payload gunship of stage 4
// and the claw cruiser of stage 6): four pods on the hull's back, each a
// base node and a lid that slides open along y, and the parts that come off
// when they are destroyed, fall away spinning and burn out.
//
// Both hulls are trees of coordinate nodes in the world frame: node 0 the
// hull, pod k on nodes 1+3k (closed) and 2+3k (open) with its lid 3+3k, and
// node 13 the top plate. The pods' placement is the same in both; the kinds
// differ in the constants of their falling parts and debris, handed in as a
// PartFallLook.
//
// A detached part keeps its own motion in a FallingPart beside its node:
// the node's local matrix is then its world placement, no longer resolved
// through its parent.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/lock/lock_on.h"
#include "game/render/model.h"
#include "game/render/transform.h"
#include "host/types.h"

inline constexpr i32 kHullPods = 4;
// Node of pod k: the closed base, the open base, the lid.
constexpr i32 pod_closed_node(i32 k) { return 1 + 3 * k; }
constexpr i32 pod_base_node(i32 k) { return 2 + 3 * k; }
constexpr i32 pod_lid_node(i32 k) { return 3 + 3 * k; }
inline constexpr i32 kTopPlateNode = 13;

// Geometry units.
extern const LongVector g_pod_base_offset[kHullPods];
extern const LongVector g_pod_lid_offset[kHullPods];
extern const LongVector g_pod_burn_point[kHullPods];
extern const LongVector g_pod_target_point[kHullPods];
extern const i16 g_pod_initial_tilt[kHullPods][3];
inline constexpr LongVector kTopPlateOffset{0, 0, 122};
// The hull's lock-on point: this far above the position (world units).
inline constexpr i32 kHullCoreHeight = 15616;
// Pods 0 and 1 open to 84, pods 2 and 3 to 98.
constexpr i16 pod_open_full(i32 k) { return k < 2 ? 84 : 98; }

// The motion of a part that has come off.
struct FallingPart {
    i32 velocity[3];  // world units a frame x 32
    i16 spin_x, spin_y;
    i16 fall_step;
    i16 pad;
};
static_assert(sizeof(FallingPart) == 20);

// The constants of one hull's falling parts.
struct PartFallLook {
    i32 speed_mask, speed_base;  // the push away: (rand & mask) + base
    i32 burn_frames;             // the part explodes at this count
    u16 blast_scale;             // its explosions
};

// The part comes off at `point` (camera space, world units): its local
// matrix takes its world placement (its parent's when the node was not
// resolved this frame) with the point as translation (geometry units);
// its motion points away from `centre` in x and y and upward; random
// spins; a short rumble.
void part_detach(CoordNode* node, FallingPart* fall, const i32 point[3], const i32 centre[3],
                 const PartFallLook& look);
// One frame of a falling part at its burn counter: below burn_frames it
// spins, drifts, drops faster and is drawn, with a small burst every eighth
// count; at burn_frames it explodes (debris of the colour word). Nothing
// later.
void part_fall(CoordNode* node, ModelInstance* instance, FallingPart* fall, i32 counter, const PartFallLook& look,
               const u32* colour);

// The smoke trail sparks of a burning part (spawn_debris_effect): speed
// (rand & 0x3FF) + speed_base, turn (rand & 0x1FFF) + turn_base (or
// 2 x rand when turn_base is negative), size (rand & 0x7FF) + size_base.
struct PartDebrisLook {
    i32 speed_base;
    i32 turn_base;
    i32 size_base;
};
void part_debris(const i32 point[3], const PartDebrisLook& look);

// A point of a node (geometry units) through its world matrix, x 32, into
// camera space.
void node_point_camera(const CoordNode& node, const LongVector& offset, i32 out[3]);
// The same from the translation part only (the rotation of `rotation`).
void node_point_camera_rotated(const Matrix& rotation, const i32 origin_world[3], const LongVector& offset,
                               i32 out[3]);

// The hull's root node, the pods' nodes and the top plate, linked.
void pod_hull_tree_init(CoordNode* nodes);
// A point on pod k's base (resolved now), x mirrored for the rear pods 2
// and 3: where the dying hull's blasts go. Camera space.
void pod_base_blast_point(CoordNode* nodes, i32 k, LongVector offset, i32 out[3]);

// Pod k's base nodes: Rz Ry Rx of the tilt (>> 4) at the base offset.
void pod_place_base(CoordNode* nodes, i32 k, const i16 tilt[3]);
// Pod k's lid slid open by `open`; the target point on the lid (as last
// resolved) goes to `point` (camera space).
void pod_place_lid(CoordNode* nodes, i32 k, i16 open, i32 point[3]);
// The burning point on pod k's base (camera space).
void pod_burn_point(CoordNode* nodes, i32 k, i32 point[3]);

// A local matrix: rotation of `m` (or the identity) with the offset.
void node_set(CoordNode* node, const Matrix& rotation, const LongVector& offset);
