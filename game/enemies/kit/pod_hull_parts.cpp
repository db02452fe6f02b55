/*
 * Places the four pods of a hull through a tree of coordinate nodes and moves the parts that break
 * off it. pod_hull_tree_init links the nodes first; the placement routines then write local
 * matrices, and the point routines read world matrices, which are current only after a resolve.
 * part_detach turns a node's local matrix into a free world placement and seeds its FallingPart,
 * which part_fall advances by one frame per call. Node translations are in geometry units, 32
 * world units each.
 */
#include "game/enemies/kit/pod_hull_parts.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/hit_effects.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"

// Pods 0 and 1 sit at positive x, 2 and 3 at negative x; even pods are on the positive y side and
// odd ones mirror them.
const LongVector g_pod_base_offset[kHullPods] = {{228, 228, 0}, {228, -228, 0}, {-213, 251, 0}, {-213, -251, 0}};
// Relative to the pod's open base node, which is the lid's parent, not to the hull.
const LongVector g_pod_lid_offset[kHullPods] = {{608, 0, 0}, {608, 0, 0}, {-699, 0, 0}, {-699, 0, 0}};
const LongVector g_pod_burn_point[kHullPods] = {{608, 190, 76}, {608, -190, 76}, {-699, 190, 76}, {-699, -190, 76}};
const LongVector g_pod_target_point[kHullPods] = {{0, 76, 198}, {0, -76, 198}, {-19, 95, 274}, {-19, -95, 274}};
const i16 g_pod_initial_tilt[kHullPods][3] = {{0, 2730, 4551}, {0, 2730, -4551}, {0, -2366, -4551}, {0, -2366, 4551}};

namespace {

// A part level with the centre is pushed the positive way.
i32 away(i32 from, i32 centre, i32 magnitude) { return from < centre ? -magnitude : magnitude; }

}  // namespace

// The rotation is copied as a whole matrix, so its own translation must be overwritten afterwards.
void node_set(CoordNode* node, const Matrix& rotation, const LongVector& offset) {
    node->local = rotation;
    node->local.t[0] = offset.x;
    node->local.t[1] = offset.y;
    node->local.t[2] = offset.z;
}

// The origin comes separately in world units, so only the offset is scaled: a component of 76 adds
// 2,432 before the camera transform.
void node_point_camera_rotated(const Matrix& rotation, const i32 origin_world[3], const LongVector& offset,
                               i32 out[3]) {
    LongVector p;
    apply_matrix_long(&rotation, &offset, &p);
    const i32 world[3] = {p.x * 32 + origin_world[0], p.y * 32 + origin_world[1], p.z * 32 + origin_world[2]};
    world_to_camera(out, world);
}

void node_point_camera(const CoordNode& node, const LongVector& offset, i32 out[3]) {
    const i32 origin[3] = {node.world.t[0] * 32, node.world.t[1] * 32, node.world.t[2] * 32};
    node_point_camera_rotated(node.world, origin, offset, out);
}

// Closed and open base get the same placement, so either can stand for the pod without a jump. The
// shift rounds down: a tilt of 4551 becomes 284, but -4551 becomes -285.
void pod_place_base(CoordNode* nodes, i32 k, const i16 tilt[3]) {
    Matrix r{};
    rot_matrix_zyx(tilt[2] >> 4, tilt[1] >> 4, tilt[0] >> 4, &r);
    node_set(&nodes[pod_closed_node(k)], r, g_pod_base_offset[k]);
    node_set(&nodes[pod_base_node(k)], r, g_pod_base_offset[k]);
}

void pod_place_lid(CoordNode* nodes, i32 k, i16 open, i32 point[3]) {
    CoordNode& lid = nodes[pod_lid_node(k)];
    const LongVector base = g_pod_lid_offset[k];
    // The slide is twice the opening, outward in y: pod 0 at its full 84 moves by 168, pod 1 by
    // -168.
    const i32 slide = 2 * open;
    node_set(&lid, g_identity_matrix, {base.x, base.y + (k % 2 ? -slide : slide), base.z});
    // Reads the lid's world matrix, which the local matrix set above has not reached yet.
    node_point_camera(lid, g_pod_target_point[k], point);
}

void pod_hull_tree_init(CoordNode* nodes) {
    coord_init(nullptr, &nodes[0]);
    for (i32 k = 0; k < kHullPods; ++k) {
        coord_init(&nodes[0], &nodes[pod_closed_node(k)]);
        coord_init(&nodes[0], &nodes[pod_base_node(k)]);
        // The lid hangs on the open base, so it inherits the base's tilt and offset.
        coord_init(&nodes[pod_base_node(k)], &nodes[pod_lid_node(k)]);
    }
    coord_init(&nodes[0], &nodes[kTopPlateNode]);
}

void pod_base_blast_point(CoordNode* nodes, i32 k, LongVector offset, i32 out[3]) {
    // The offset is a copy, so the caller's vector keeps its sign.
    if (k >= 2) offset.x = -offset.x;
    CoordNode& base = nodes[pod_base_node(k)];
    coord_resolve(&base);
    node_point_camera(base, offset, out);
}

void pod_burn_point(CoordNode* nodes, i32 k, i32 point[3]) {
    CoordNode& base = nodes[pod_base_node(k)];
    coord_resolve(&base);
    node_point_camera(base, g_pod_burn_point[k], point);
}

void part_detach(CoordNode* node, FallingPart* fall, const i32 point[3], const i32 centre[3],
                 const PartFallLook& look) {
    // An unresolved node has no current world matrix, so the parent's stands in; a root has no
    // parent and uses its own.
    const CoordNode* placed = node->valid || !node->parent ? node : node->parent.get();
    Matrix m = placed->world;
    i32 world[3];
    camera_to_world(world, point);
    // The point is brought back from camera space to world units, then divided down to the
    // matrix's geometry units.
    for (i32 i = 0; i < 3; ++i) m.t[i] = world[i] / 32;
    node->local = m;
    const i32 vx = (library_rand() & look.speed_mask) + look.speed_base;
    const i32 vy = (library_rand() & look.speed_mask) + look.speed_base;
    const i32 vz = (library_rand() & look.speed_mask) + look.speed_base;
    // The signs come from comparing point with centre, so both must be in the same space.
    fall->velocity[0] = away(point[0], centre[0], vx);
    fall->velocity[1] = away(point[1], centre[1], vy);
    fall->velocity[2] = vz;
    // Gives a spin from -63 to 64.
    fall->spin_x = i16((library_rand() & 127) - 63);
    fall->spin_y = i16((library_rand() & 127) - 63);
    fall->fall_step = 0;
    vibration_request(128, 1);
}

void part_fall(CoordNode* node, ModelInstance* instance, FallingPart* fall, i32 counter, const PartFallLook& look,
               const u32* colour) {
    Matrix& m = node->local;
    // Taken before this frame's motion, so the bursts appear where the part was at the start of
    // the frame.
    const LongVector at{m.t[0] * 32, m.t[1] * 32, m.t[2] * 32};
    if (counter < look.burn_frames) {
        Matrix spin{};
        rot_matrix_y(fall->spin_y, &spin);
        multiply_matrix_left(&m, &spin);
        rot_matrix_x(fall->spin_x, &spin);
        multiply_matrix_left(&m, &spin);
        // The division truncates, so the decay stops below 32: a spin of 64 goes to 62, then 61,
        // and finally stays at 31.
        fall->spin_x = i16(fall->spin_x - fall->spin_x / 32);
        fall->spin_y = i16(fall->spin_y - fall->spin_y / 32);
        for (i32 i = 0; i < 3; ++i) m.t[i] += fall->velocity[i] / 32;
        m.t[2] -= fall->fall_step / 32;
        for (i32& v : fall->velocity) v -= v / 32;
        // Grows by 8 a frame from 0 to 768 in 96 frames, where the extra drop levels off at 24
        // geometry units a frame.
        if (fall->fall_step < 768) fall->fall_step = i16(fall->fall_step + 8);
        setup_object_world_camlit_due(&m, instance);
        model_draw_biased(instance, 0);
        if (counter % 8 == 0)
            spawn_effect_at_world(kEffectBurstSprite | 0x80010000u, &at, nullptr, look.blast_scale, -32);
    } else if (counter == look.burn_frames) {
        // Tested for equality, so the counter must pass through burn_frames exactly for the
        // explosion to happen.
        spawn_effect_at_world(kEffectExplosionSprite1b | kEffectIdWorld, &at, nullptr, look.blast_scale, -64);
        spawn_sprite_effect_sized_moving(&at, &g_zero_vector, 16, colour, 4096, 4096, 4);
    }
}

void part_debris(const i32 point[3], const PartDebrisLook& look) {
    const LongVector p{point[0], point[1], point[2]};
    const i32 speed = (library_rand() & 0x3FF) + look.speed_base;
    const i32 turn = look.turn_base < 0 ? 2 * library_rand() : (library_rand() & 0x1FFF) + look.turn_base;
    const i32 size = (library_rand() & 0x7FF) + look.size_base;
    spawn_debris_effect(&p, u16(speed), u16(turn), 0, -512, u32(size), 0x10004);
}
