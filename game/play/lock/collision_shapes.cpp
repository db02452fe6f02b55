/*
 * Sets up collision shapes, queues them for the frame's collision pass and tests points and
 * segments against player 1. An owner first runs an init function, then a submit function per
 * frame; the submits share g_shape_buffer, which has to be reset between frames or it fills up and
 * turns shapes away. The hit tests bypass that buffer: they compare against the rectangles in
 * g_players[0] and OR a body bit with the special attack's answer. Positions are in world units,
 * while squared distances are in geometry units, 32 times coarser.
 */
#include "game/play/lock/collision_shapes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/transform.h"

namespace {

constexpr u8 kContactDamage = 10;
constexpr u8 kChainFlags = kShapeArmoured | kShapeNoWeaponTest | kShapeNoHoming | 0x04;
constexpr i32 kNearPlane = 1024;

void clear_result(CollisionShape* shape) {
    shape->result = 0;
    shape->damage = 0;
}

void store_i32(u8* at, i32 v) { std::memcpy(at, &v, 4); }

// Squares a world length into geometry units squared: 160 x 160 = 25,600, and >> 10 gives 25,
// which is 5 x 5.
i32 square_shifted(i32 v) { return i32((i64(v) * v) >> 10); }

// A segment's line: dx and dy in geometry units; vertical (dx = 0),
// horizontal (dy = 0) or general y = dy x x / dx + intercept.
struct Line {
    i32 dx, dy;
    i32 intercept;
    i32 prepared;  // dy x 32 / dx + dx x 32 / dy, for the circle test
};

// Leaves intercept and prepared at 0 for a vertical or horizontal line, so callers must branch on
// dx = 0 and dy = 0 before using them. From (320, 160) to (0, 0): dx = 10, dy = 5, intercept = 160
// - 5 x 320 / 10 = 0 and prepared = 16 + 64 = 80.
Line line_setup(const LongVector* a, const LongVector* b) {
    Line l{};
    l.dx = (a->x - b->x) >> 5;
    l.dy = (a->y - b->y) >> 5;
    if (l.dx != 0 && l.dy != 0) {
        l.intercept = i32(a->y - i64(l.dy) * a->x / l.dx);
        l.prepared = l.dy * 32 / l.dx + l.dx * 32 / l.dy;
    }
    return l;
}

i32 line_y(const Line& l, i32 x) { return i32(i64(l.dy) * x / l.dx + l.intercept); }

bool player_collidable() { return g_players[0].body_hit != 0; }

u32 body_contact() {
    PlayerRecord& p = g_players[0];
    p.hit_flags |= kPlayerHitBody;
    return 4u << (p.index & 31);
}

// The answer is 0 for a miss or 1 plus the blast's owner, so owner 0 comes back as 16, above the
// body bit that body_contact returns.
u32 special_hit(i32 x, i32 y, i32 z) {
    if (!g_special_owner) return 0;
    const LongVector point{x, y, z};
    return u32(special_point_hit(&point)) << 4;
}

u32 rect_test_on_plane(i32 x, i32 y) {
    if (!player_collidable()) return 0;
    const PlayerRecord& p = g_players[0];
    // The stored edge counts and the opposite one does not: body_right = 100 with body_width = 10
    // accepts x from 91 to 100.
    const bool inside =
        p.body_right - p.body_width < x && x <= p.body_right && p.body_top - p.body_height < y && y <= p.body_top;
    return inside ? body_contact() : 0;
}

bool near_plane(i32 z) { return -kNearPlane <= z && z <= kNearPlane; }

}  // namespace

ShapeBuffer g_shape_buffer = {};
CollisionPointSizes g_collision_point_sizes = {128, 16};

void shape_init_box(CollisionShape* shape, i32 width, i32 height, i32 depth) {
    shape->type = kShapeBox;
    shape->flags = 0;
    shape->result = 0;
    shape->contact_damage = kContactDamage;
    shape->damage = 0;
    shape->box.width = width;
    shape->box.height = height;
    shape->box.depth = depth;
}

// Keeps the address of the position, not a copy, so the owner's vector must stay in place as long
// as the shape is submitted. Flags are left as they were.
void shape_init_sphere(CollisionShape* shape, const LongVector* position, i32 radius) {
    shape->type = kShapeSphere;
    shape->contact_damage = kContactDamage;
    shape->sphere.position = addr32(position);
    shape->sphere.radius = radius;
    shape->sphere.radius2 = square_shifted(radius);
}

void shape_init_matrix_points(CollisionShape* shape, const Matrix* matrix, const CollisionPolygonList* polygons) {
    shape->type = kShapeMatrixPolygons;
    shape->matrix_polygons.matrix = addr32(matrix);
    shape->matrix_polygons.polygons = addr32(polygons);
}

void shape_init_node_points(CollisionShape* shape, const CoordNode* node, const CollisionPolygonList* polygons) {
    shape->type = kShapeNodePolygons;
    shape->node_polygons.node = addr32(node);
    shape->node_polygons.polygons = addr32(polygons);
}

void shape_init_type5(CollisionShape* shape, u16 stride) {
    shape->type = kShapeChainLong;
    shape->flags = kChainFlags;
    shape->chain.first = 0;
    shape->chain.second = 0;
    shape->chain.first_stride = stride;
    shape->chain.second_stride = stride;
}

void shape_buffer_reset() { g_shape_buffer.used = 0; }

u8* shape_buffer_append(CollisionShape* shape, u32 n) {
    // Entry sizes are multiples of four, so the buffer holds at most 2,044 bytes: at 2,020 used a
    // 24-byte sphere entry still fits, at 2,024 it is refused.
    if (g_shape_buffer.used + n > kShapeBufferSize - 1) return nullptr;
    u8* entry = g_shape_buffer.bytes + g_shape_buffer.used;
    g_shape_buffer.used += n;
    const u32 address = addr32(shape);
    // Just the address is written here; the rest of the entry holds old bytes until the submit
    // function fills it.
    std::memcpy(entry, &address, 4);
    return entry;
}

void shape_submit_box(CollisionShape* shape) {
    // Cleared before the depth test, so a shape that has left the plane also loses its old hit.
    clear_result(shape);
    // Both faces count: z = -50 with depth = 50 ends exactly on the plane and is queued.
    if (shape->box.z <= 0 && 0 <= i64(shape->box.z) + shape->box.depth)
        shape_buffer_append(shape, kShapeEntrySizes[kShapeBox]);
}

void shape_submit_sphere(CollisionShape* shape) {
    clear_result(shape);
    const i32* p = from32<const i32>(shape->sphere.position);
    const i32 r = shape->sphere.radius;
    const i32 z = p[2];
    if (z < -r || z > r) return;
    u8* entry = shape_buffer_append(shape, kShapeEntrySizes[kShapeSphere]);
    if (!entry) return;
    i32 cut = r, cut2 = shape->sphere.radius2;
    if (z != 0) {
        // Pythagoras in geometry units: radius 160 and z = 96 give 25 - 9 = 16, so c = 4, the cut
        // radius is 128 world units and its square 16. The depth test above keeps the difference
        // from going negative, provided radius2 still matches radius.
        const i32 c = fixed_sqrt(shape->sphere.radius2 - square_shifted(z));
        cut = 32 * c;
        cut2 = c * c;
    }
    // The bounding square uses the full radius, so it can be larger than the circle that is cut.
    store_i32(entry + offsetof(SphereEntry, left), p[0] - r);
    store_i32(entry + offsetof(SphereEntry, width), 2 * r);
    store_i32(entry + offsetof(SphereEntry, top), p[1] - r);
    store_i32(entry + offsetof(SphereEntry, cut_radius), cut);
    store_i32(entry + offsetof(SphereEntry, cut_radius2), cut2);
}

void shape_submit_matrix_points(CollisionShape* shape) {
    clear_result(shape);
    shape_buffer_append(shape, kShapeEntrySizes[kShapeMatrixPolygons]);
}

void shape_submit_simple(CollisionShape* shape) {
    clear_result(shape);
    shape_buffer_append(shape, 4);
}

void shape_submit_node_points(CollisionShape* shape) {
    clear_result(shape);
    u8* entry = shape_buffer_append(shape, kShapeEntrySizes[kShapeNodePolygons]);
    if (!entry) return;
    // The node's world matrix is read at submit time, so it must be up to date by then. The
    // camera's translation is added before its matrix is applied; swapping the two steps would
    // give a different point.
    const Matrix& world = from32<const CoordNode>(shape->node_polygons.node)->world;
    const LongVector v{world.t[0] + g_camera_matrix.t[0], world.t[1] + g_camera_matrix.t[1],
                       world.t[2] + g_camera_matrix.t[2]};
    LongVector camera;
    apply_matrix_long(&g_camera_matrix, &v, &camera);
    store_i32(entry + 4, camera.x);
    store_i32(entry + 8, camera.y);
    store_i32(entry + 12, camera.z);
}

void collision_set_point_sizes(i32 coarse, i32 fine) { g_collision_point_sizes = {coarse, fine}; }

bool segment_meets_rect(const LongVector* a, const LongVector* b, i32 x, i32 y, i32 width, i32 height) {
    const Line l = line_setup(a, b);
    const i64 right = i64(x) + width, bottom = i64(y) + height;
    if (l.dx == 0) {
        const i64 in = right - a->x;
        return 0 <= in && in < width && std::min(a->y, b->y) <= bottom && std::max(a->y, b->y) >= y;
    }
    if (l.dy == 0) {
        const i64 in = bottom - a->y;
        return 0 <= in && in < height && std::min(a->x, b->x) <= right && std::max(a->x, b->x) >= x;
    }
    const i64 y_high = std::max(a->y, b->y), y_low = y_high - 32 * i64(std::abs(l.dy));
    const i64 x_high = std::max(a->x, b->x), x_low = x_high - 32 * i64(std::abs(l.dx));
    // Overlapping bounds are not enough for a slanted segment, so the line's height at both sides
    // of the rectangle is checked next. (0, 0) to (320, 320) overlaps the bounds of a 50 x 50
    // rectangle at (200, 0), but the line runs from y = 200 to 250 there and misses.
    if (!(y_low < bottom && y_high >= y) || !(x_low < right && x_high >= x)) return false;
    const i64 y0 = line_y(l, x), y1 = line_y(l, i32(right));
    return std::min(y0, y1) < bottom && std::max(y0, y1) >= y;
}

bool segment_meets_circle(const LongVector* a, const LongVector* b, i32 cx, i32 cy, i32 radius2) {
    auto d2 = [](i64 dx, i64 dy) { return (dx >> 5) * (dx >> 5) + (dy >> 5) * (dy >> 5); };
    // Ends inside the circle are settled first; after that a hit needs the perpendicular foot to
    // lie between the ends, so the branches below can reject a foot outside them.
    if (d2(i64(a->x) - cx, i64(a->y) - cy) < radius2 || d2(i64(b->x) - cx, i64(b->y) - cy) < radius2) return true;
    const Line l = line_setup(a, b);
    if (l.dx == 0) {
        if (cy < std::min(a->y, b->y) || cy > std::max(a->y, b->y)) return false;
        const i64 d = (i64(cx) - a->x) >> 5;
        return d * d <= radius2;
    }
    if (l.dy == 0) {
        if (cx < std::min(a->x, b->x) || cx > std::max(a->x, b->x)) return false;
        const i64 d = (i64(cy) - b->y) >> 5;
        return d * d <= radius2;
    }
    if (l.prepared == 0) return false;
    // Foot of the perpendicular from the centre, snapped to a multiple of 32. With the line y = x
    // / 2 (dx = 10, dy = 5, prepared = 80) and centre (160, 160): (320 + 160) / 80 = 6, so xf =
    // 192, yf = 96 and the squared distance is 1 + 4 = 5.
    const i64 xf = 32 * ((i64(l.dx) * cx / l.dy - l.intercept + cy) / l.prepared);
    if (xf < std::min(a->x, b->x) || xf > std::max(a->x, b->x)) return false;
    const i64 yf = i64(l.dy) * xf / l.dx + l.intercept;
    return d2(xf - cx, yf - cy) <= radius2;
}

u32 point_in_player_rect(const LongVector* point) { return rect_test_on_plane(point->x, point->y); }

u32 point_hits_player(const LongVector* point) {
    return rect_test_on_plane(point->x, point->y) | special_hit(point->x, point->y, 0);
}

// Unlike point_hits_player, which ignores depth, this passes the point's real z to the special
// test, and that test runs even when the body test is skipped.
u32 point_hits_player_near(const LongVector* point) {
    const u32 body = near_plane(point->z) ? rect_test_on_plane(point->x, point->y) : 0;
    return body | special_hit(point->x, point->y, point->z);
}

// Uses the segment_ rectangle of the player record, which is separate from the body_ rectangle of
// the point tests and is stored by its low corner.
u32 segment_hits_player_rect(const LongVector* a, const LongVector* b) {
    if (!player_collidable()) return 0;
    const PlayerRecord& p = g_players[0];
    return segment_meets_rect(a, b, p.segment_x, p.segment_y, p.segment_width, p.segment_height) ? body_contact()
                                                                                                  : 0;
}

namespace {

// Only the middle of the segment is tested, so a blast that covers just one end is not reported.
// The sums are 64-bit so that they cannot overflow.
u32 special_at_midpoint(const LongVector* a, const LongVector* b) {
    return special_hit(i32((i64(a->x) + b->x) >> 1), i32((i64(a->y) + b->y) >> 1), 0);
}

}  // namespace

u32 segment_hits_player(const LongVector* a, const LongVector* b) {
    return segment_hits_player_rect(a, b) | special_at_midpoint(a, b);
}

i32 segment_hits_player_near(const LongVector* a, const LongVector* b) {
    const u32 body = near_plane(a->z) && near_plane(b->z) ? segment_hits_player_rect(a, b) : 0;
    return i32(body | special_at_midpoint(a, b));
}
