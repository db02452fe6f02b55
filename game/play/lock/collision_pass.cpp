/*
 * Walks the shape buffer and tests each shape against player 1's weapons, body and the running
 * special; shapes flagged as dealers also damage others they touch. Hits land in the shapes as
 * damage and result bits. Wide and homing shots score at once, while the beam of ship type 1 is
 * only cut during the walk and deals its damage after it, when the cuts are final. Sounds are
 * gathered as bits and played last. homing_retarget walks the same buffer on its own to aim the
 * homing shots. Positions are in world units, 32 to the geometry unit used for polygons and
 * squared distances.
 */
#include "game/play/lock/collision_pass.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/effects/hit_effects.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/gauges/rank.h"
#include "game/play/play_hooks.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/transform.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

constexpr i32 kShotHitGauge = 308;
constexpr i32 kBeamGauge = 154;
constexpr i32 kStripGauge = 7;
constexpr i32 kHomingDamage = 44;
constexpr i32 kBeamDamageBase = 11;
constexpr i32 kHomingReach = 1024;
constexpr i32 kPointNear = 1024;
constexpr i32 kAimRange = 4095;
constexpr i32 kShapeKillGauge = 4096;
// Scratch of the polygon tests.
constexpr i32 kPolygonVertexMax = 32;
constexpr i32 kPolygonEdgeMax = 32;
constexpr i32 kChainPointMax = 64;

PlayerRecord& player1() { return g_players[0]; }

template <class T>
T load(const u8* at) {
    T v;
    // Copied by bytes because a value in the byte buffer need not be aligned for its type.
    std::memcpy(&v, at, sizeof v);
    return v;
}

// An entry opens with the 32-bit reference to its shape; what follows it depends on the shape's
// type.
CollisionShape* shape_of(const u8* entry) { return from32<CollisionShape>(load<u32>(entry)); }

// The ranges are half open: 0..10 and 10..20 only touch and do not overlap. Callers that want the
// upper end included add 1 to it.
bool overlap(i64 a_lo, i64 a_hi, i64 b_lo, i64 b_hi) { return a_lo < b_hi && b_lo < a_hi; }

i64 square(i64 v) { return v * v; }

// ---- Shapes in the plane ---------------------------------------------------------

struct Box {
    // x and y are the low corner. Width and height must not be negative, since box_meets_circle
    // hands both ends to std::clamp, which needs them in order.
    i32 x, y, w, h;
};

Box box_of(const CollisionShape& s) { return {s.box.x, s.box.y, s.box.width, s.box.height}; }

struct Circle {
    i32 left, width, top;  // the square around it
    i32 cx, cy;            // its centre
    i32 cut, cut2;         // radius (world units) and its square (geometry units)
};

// The centre comes from the middle of the entry's square, while the radius used for the tests is
// stored separately.
Circle circle_of(const u8* entry) {
    const SphereEntry e = load<SphereEntry>(entry);
    return {e.left, e.width, e.top, e.left + e.width / 2, e.top + e.width / 2, e.cut_radius, e.cut_radius2};
}

// The half-height of the circle's chord at a distance dx (world units) from
// its centre, or -1 beyond the circle.
i32 chord(const Circle& c, i64 dx) {
    // Shifting by 10 turns squared world units into squared geometry units. With cut2 100 and dx
    // 192, which is 6 geometry units, 64 remains, so the half-height is 8 x 32 = 256.
    const i64 a = i64(c.cut2) - (square(dx) >> 10);
    if (a < 0) return -1;
    return 32 * fixed_sqrt(i32(std::min<i64>(a, 0x7FFFFFFF)));
}

bool point_in_circle(const Circle& c, i32 x, i32 y) {
    // A point exactly on the circle counts as outside.
    return square((i64(x) - c.cx) >> 5) + square((i64(y) - c.cy) >> 5) < c.cut2;
}

// A box against a circle: the box's point nearest to the centre lies in it.
bool box_meets_circle(const Box& b, const Circle& c) {
    const i64 nx = std::clamp<i64>(c.cx, b.x, i64(b.x) + b.w), ny = std::clamp<i64>(c.cy, b.y, i64(b.y) + b.h);
    return square((nx - c.cx) >> 5) + square((ny - c.cy) >> 5) < c.cut2;
}

// ---- Polygons ----------------------------------------------------------------------

// One polygon turned into the player's space (geometry units), its x-y
// bounding box and its edge planes, worked out when first needed.
struct Polygon {
    // Both pointers reach into data held elsewhere, the shape's polygon list and the frame's
    // matrix, which must outlive the polygon.
    const CollisionPolygon* source = nullptr;
    const Matrix* rotation = nullptr;
    i32 vertices[kPolygonVertexMax][3];
    i32 min_x, max_x, min_y, max_y;
    // Cleared for each polygon loaded and set by the first inside test, so polygons rejected by
    // their bounding box cost no plane work.
    bool planes_ready = false;
    i32 normal[kPolygonEdgeMax][3];
    i64 constant[kPolygonEdgeMax];

    void prepare_planes() {
        if (planes_ready) return;
        planes_ready = true;
        for (i32 e = 0; e < source->edge_count; ++e) {
            const CollisionEdge& edge = source->edges[e];
            const ShortVector n{edge.nx, edge.ny, edge.nz, 0};
            LongVector turned;
            // A normal is only turned, never moved; the shape's origin enters through the vertex
            // used for the constant.
            apply_matrix(rotation, &n, &turned);
            normal[e][0] = turned.x, normal[e][1] = turned.y, normal[e][2] = turned.z;
            // The offset is in bytes, 8 to a vertex, so 24 means vertex 3. The upper limit keeps
            // it within the vertices that were turned.
            const i32* v = vertices[std::min<i32>(edge.vertex_offset / 8, source->vertex_count - 1)];
            constant[e] = i64(turned.x) * v[0] + i64(turned.y) * v[1] + i64(turned.z) * v[2];
        }
    }
    // A point of the plane z = 0 (geometry units).
    bool inside(i32 x, i32 y) {
        // The point is inside when it lies in front of no plane, so the shape has to be convex
        // with normals pointing outward. z drops out because the player's plane is z = 0. Only the
        // sign matters, so the length of the normals does not.
        prepare_planes();
        for (i32 e = 0; e < source->edge_count; ++e)
            if (i64(normal[e][0]) * x + i64(normal[e][1]) * y - constant[e] > 0) return false;
        return true;
    }
    // A quick test with both ends included, made before inside so that the planes are often not
    // needed.
    bool in_box(i32 x, i32 y) const { return min_x <= x && x <= max_x && min_y <= y && y <= max_y; }
};

// The shape's rotation and origin in the player's space.
struct PolygonFrame {
    Matrix rotation;
    i32 origin[3];
    const CollisionPolygonList* list;
};

PolygonFrame polygon_frame(const u8* entry, const CollisionShape& s) {
    PolygonFrame f{};
    // The two kinds differ in where the placement comes from: one brings a finished matrix with
    // its origin, the other a node whose rotation is combined with the camera's here and whose
    // origin is already in the buffer entry.
    if (s.type == kShapeMatrixPolygons) {
        const Matrix& m = *from32<const Matrix>(s.matrix_polygons.matrix);
        f.rotation = m;
        for (i32 k = 0; k < 3; ++k) f.origin[k] = m.t[k];
        f.list = from32<const CollisionPolygonList>(s.matrix_polygons.polygons);
    } else {
        const CoordNode& node = *from32<const CoordNode>(s.node_polygons.node);
        multiply_matrix(&g_camera_matrix, &node.world, &f.rotation);
        f.origin[0] = load<i32>(entry + 4), f.origin[1] = load<i32>(entry + 8), f.origin[2] = load<i32>(entry + 12);
        f.list = from32<const CollisionPolygonList>(s.node_polygons.polygons);
    }
    return f;
}

// Turns polygon i; false when it does not reach the plane z = 0 (or is too
// large for the scratch).
bool polygon_load(const PolygonFrame& f, i32 i, Polygon& p) {
    const CollisionPolygon& src = f.list->polygons[i];
    // The upper limits guard the fixed arrays in Polygon; a polygon that exceeds them is skipped
    // whole.
    if (src.vertex_count <= 0 || src.vertex_count > kPolygonVertexMax || src.edge_count > kPolygonEdgeMax)
        return false;
    p.source = &src;
    p.rotation = &f.rotation;
    // The same Polygon is reused for one index after another, so the planes of the last one must
    // be discarded.
    p.planes_ready = false;
    i32 min_z = 0x7FFFFFFF, max_z = -0x7FFFFFFF;
    p.min_x = p.min_y = 0x7FFFFFFF;
    p.max_x = p.max_y = -0x7FFFFFFF;
    for (i32 v = 0; v < src.vertex_count; ++v) {
        LongVector out;
        apply_matrix(&f.rotation, &src.vertices[v], &out);
        i32* t = p.vertices[v];
        t[0] = out.x + f.origin[0], t[1] = out.y + f.origin[1], t[2] = out.z + f.origin[2];
        min_z = std::min(min_z, t[2]), max_z = std::max(max_z, t[2]);
        p.min_x = std::min(p.min_x, t[0]), p.max_x = std::max(p.max_x, t[0]);
        p.min_y = std::min(p.min_y, t[1]), p.max_y = std::max(p.max_y, t[1]);
    }
    // Touching the plane with a single vertex is enough, as both comparisons include 0.
    return min_z <= 0 && 0 <= max_z;
}

// Calls f for each polygon that reaches the plane, until f returns false. The polygon is
// overwritten for the next call, so f must not keep a reference to it.
template <class F>
void for_each_polygon(const u8* entry, const CollisionShape& s, F f) {
    const PolygonFrame frame = polygon_frame(entry, s);
    if (!frame.list) return;
    Polygon p;
    for (i32 i = 0; i < frame.list->count; ++i)
        if (polygon_load(frame, i, p) && !f(p)) return;
}

// ---- Chains --------------------------------------------------------------------------

struct Chain {
    LongVector points[kChainPointMax];
    i32 count = 0;
};

void chain_add(Chain& c, const CollisionShape& s, u32 array, u16 stride, i16 segments) {
    // A run of n segments has n + 1 points, so 0 segments still add one point; a null array or a
    // negative count adds none. Points beyond the 64 of the scratch are dropped.
    if (!array || segments < 0) return;
    const u8* at = from32<const u8>(array);
    for (i32 k = 0; k <= segments && c.count < kChainPointMax; ++k, at += stride) {
        // The long form holds 32-bit world units, the short form 16-bit geometry units that are
        // multiplied by 32 here, so later code sees one unit.
        if (s.type == kShapeChainLong)
            c.points[c.count++] = {load<i32>(at), load<i32>(at + 4), load<i32>(at + 8)};
        else
            c.points[c.count++] = {load<i16>(at) * 32, load<i16>(at + 2) * 32, load<i16>(at + 4) * 32};
    }
}

// Both runs go into one list, so the last point of the first and the first point of the second
// form a segment as well: runs of 3 and 2 segments give 7 points and 6 segments.
Chain chain_of(const CollisionShape& s) {
    Chain c;
    chain_add(c, s, s.chain.first, s.chain.first_stride, s.chain.first_segments);
    chain_add(c, s, s.chain.second, s.chain.second_stride, s.chain.second_segments);
    return c;
}

// A segment takes part only when both its ends lie exactly in the plane z = 0.
bool usable(const Chain& c, i32 k) { return c.points[k].z == 0 && c.points[k + 1].z == 0; }

bool chain_has_segments(const Chain& c) {
    for (i32 k = 0; k + 1 < c.count; ++k)
        if (usable(c, k)) return true;
    return false;
}

// ---- The pass's state ----------------------------------------------------------

struct Pass {
    PlayerRecord* p;
    bool weapons;   // player 1 active
    bool body;      // player 1 collidable
};

void spark(u32 type, i32 x, i32 y) {
    // With no free effect the spark is simply left out.
    if (EffectRecord* e = spawn_effect(type)) {
        e->position[0] = x;
        e->position[1] = y;
        e->position[2] = 0;
    }
}

// ---- Ship type 0: the wide shot ------------------------------------------------

struct Part {
    u8 bit;
    i32 right, width;
};

void shot_part_hit(Pass& ps, CollisionShape& s, WideShot& shot, const Part& part) {
    // Marking the bolt spent first limits it to a single hit, so of several shapes it touches the
    // one earlier in the buffer takes it.
    shot.spent = u8(shot.spent | part.bit);
    const u8 index = u8(ps.p->index & 1);
    u32 type;
    // Armour swallows the damage and the gauge gain and changes the sound and the spark, but the
    // result bit below is set either way.
    if (s.flags & kShapeArmoured) {
        g_collision_sounds.shots |= u8(4 << index);
        type = kEffectHitFlash;
    } else {
        s.damage += shot.damage;
        g_collision_sounds.shots |= u8(1 << index);
        special_gauge_add(ps.p, kShotHitGauge);
        type = kEffectSparkBurst;
    }
    const u16 r = rand_next();
    // The spark is scattered around the bolt's middle, from -2,048 to 2,032 in x, and up to 4,095
    // behind the shot's y.
    spark(type, part.right - part.width / 2 + ((r & 255) - 128) * 16, shot.y - ((r & 0xFFFF) >> 4));
    s.result = u8(s.result | (1 << index));
}

// Each unspent bolt of each live shot, as `meets` decides; `y_range`
// filters the shots first (the box's or the square's y range).
template <class YRange, class Combined, class Meets>
void shots_against(Pass& ps, CollisionShape& s, YRange y_range, Combined combined, Meets meets) {
    void* heap = ps.p->ship0.shot_heap;
    i32 cursor = -1;
    while (WideShot* shot = wide_shot_heap_next(heap, &cursor)) {
        // Each shot carries two bolts that are spent separately; only when both are gone is it
        // passed over.
        if ((shot->spent & (kBoltLeftSpent | kBoltRightSpent)) == (kBoltLeftSpent | kBoltRightSpent)) continue;
        const i32 lo = shot->front_y - shot->length, hi = shot->front_y;
        if (!y_range(lo, hi)) continue;
        // For kind 0 a single test of the span over both bolts saves testing each of them.
        if (shot->kind == 0 && !combined(shot->span_right - shot->span_width, shot->span_right)) continue;
        const Part parts[2] = {{kBoltRightSpent, shot->right_edge, shot->right_width},
                               {kBoltLeftSpent, shot->left_edge, shot->left_width}};
        for (const Part& part : parts)
            if (!(shot->spent & part.bit) && meets(part, lo, hi)) shot_part_hit(ps, s, *shot, part);
    }
}

void ship0_box(Pass& ps, CollisionShape& s) {
    const Box b = box_of(s);
    auto x_overlap = [&](i64 lo, i64 hi) { return overlap(lo, hi, b.x, i64(b.x) + b.w); };
    shots_against(
        ps, s, [&](i32 lo, i32 hi) { return overlap(lo, hi, b.y, i64(b.y) + b.h); }, x_overlap,
        [&](const Part& part, i32, i32) { return x_overlap(i64(part.right) - part.width, part.right); });
}

void ship0_sphere(Pass& ps, CollisionShape& s, const Circle& c) {
    auto x_overlap = [&](i64 lo, i64 hi) { return overlap(lo, hi, c.left, i64(c.left) + c.width); };
    shots_against(
        ps, s, [&](i32 lo, i32 hi) { return overlap(lo, hi, c.top, i64(c.top) + c.width); }, x_overlap,
        [&](const Part& part, i32 lo, i32 hi) {
            const i64 left = i64(part.right) - part.width, right = part.right;
            if (!x_overlap(left, right)) return false;
            // A bolt covering the whole square needs no chord: the y filter has already shown that
            // the ranges meet.
            if (left <= c.left && right >= i64(c.left) + c.width) return true;
            // Distance from the centre to the bolt's nearer edge, or 0 when the bolt covers the
            // centre. The chord there is the tallest part of the circle the bolt can reach: for a
            // bolt from 100 to 200 and a centre at 260, dx is 60.
            const i64 dx = right < c.cx ? c.cx - right : left > c.cx ? left - c.cx : 0;
            const i32 h = chord(c, dx);
            return h >= 0 && overlap(lo, hi, i64(c.cy) - h, i64(c.cy) + h);
        });
}

void ship0_polygons(Pass& ps, CollisionShape& s, const u8* entry) {
    for_each_polygon(entry, s, [&](Polygon& poly) {
        // Both filters let everything through, as the corner test below does the whole work.
        shots_against(
            ps, s, [](i32, i32) { return true; }, [](i64, i64) { return true; },
            [&](const Part& part, i32 lo, i32 hi) {
                // The bolt is represented by its four corners in geometry units; it hits when one
                // of them is inside the polygon.
                const i32 xs[2] = {(part.right - part.width) >> 5, part.right >> 5};
                const i32 ys[2] = {lo >> 5, hi >> 5};
                for (i32 x : xs)
                    for (i32 y : ys)
                        if (poly.in_box(x, y) && poly.inside(x, y)) return true;
                return false;
            });
        return true;
    });
}

// ---- Ship type 1: cutting the beam -------------------------------------------------

Ship1Beam& beam_of(Pass& ps) { return ps.p->ship1.beam; }

void beam_top_update(Ship1Beam& b) {
    // The top is the higher of the two tips, so cutting one half alone may leave it where it was.
    b.top = std::max(b.halves[0].tip, b.halves[1].tip);
    b.covered = b.top - b.base;
}

// A half (or strip point) stops at the contact y.
template <class T>
void cut(T& part, i32 base, i32 y, CollisionShape* s) {
    // A contact behind the base leaves a length of 0 at the base, not a negative one. The shape is
    // remembered for beam_damage or strip_damage, and a later cut replaces it, so the last shape
    // to cut the part takes its damage.
    part.tip = y;
    part.length = y - base;
    if (part.length < 0) {
        part.length = 0;
        part.tip = base;
    }
    part.hit = s;
}

// Cuts every half and strip point the shape reaches: `contact` gives the
// contact y of an x range, or false.
template <class Contact>
void beam_against(Pass& ps, CollisionShape& s, i64 lo_x, i64 hi_x, i64 lo_y, i64 hi_y, Contact contact) {
    Ship1Beam& b = beam_of(ps);
    // A test of the whole beam first, for halves and strips alike. The added 1 makes the top
    // itself count as part of the beam.
    if (!overlap(lo_x, hi_x, i64(b.right) - b.width, b.right) || !overlap(lo_y, hi_y, b.base, i64(b.top) + 1)) return;
    for (BeamHalf& h : b.halves) {
        if (!overlap(lo_x, hi_x, i64(h.right) - h.width, h.right)) continue;
        // A half whose tip is the current top goes straight to the contact test; a shorter one
        // must have its tip within the shape's y range.
        if (h.tip != b.top && !(lo_y <= h.tip && h.tip <= hi_y)) continue;
        i32 y;
        if (contact(h.right, h.width, b.base, h.tip, &y)) {
            cut(h, b.base, y, &s);
            // Needed after each cut because the next half is compared with the top. With both tips
            // at 9,000 and a box from 5,000, the first cut leaves the top at 9,000, so the second
            // half still matches it and is cut too; only then does the top fall to 5,000.
            beam_top_update(b);
        }
    }
    for (u32 k = 0; k < kEdgeStrips; ++k) {
        EdgeStrip& strip = b.strips[k];
        if (!strip.points) continue;
        for (i32 i = 0; i < strip.count; ++i) {
            StripPoint& pt = strip.points[i];
            // Each strip point is a small beam with its own base and tip, tested apart from the
            // halves and without changing the beam's top.
            if (!overlap(lo_x, hi_x, i64(pt.right) - pt.width, pt.right)) continue;
            if (!overlap(lo_y, hi_y, pt.base, i64(pt.tip) + 1)) continue;
            i32 y;
            if (contact(pt.right, pt.width, pt.base, pt.tip, &y)) cut(pt, pt.base, y, &s);
        }
    }
}

// The beam runs toward larger y, so it meets a box at its low y edge wherever it strikes.
void ship1_box(Pass& ps, CollisionShape& s) {
    const Box b = box_of(s);
    beam_against(ps, s, b.x, i64(b.x) + b.w, b.y, i64(b.y) + b.h, [&](i32, i32, i32, i32, i32* y) {
        *y = b.y;
        return true;
    });
}

void ship1_sphere(Pass& ps, CollisionShape& s, const Circle& c) {
    beam_against(ps, s, c.left, i64(c.left) + c.width, c.top, i64(c.top) + c.width,
                 [&](i32 right, i32 width, i32, i32, i32* y) {
                     // Measured at the middle of the part's width. The contact is the circle's
                     // near side there: centre y 8,000 and half-height 256 give 7,744.
                     const i32 h = chord(c, std::abs(i64(right) - width / 2 - c.cx));
                     if (h < 0) return false;
                     *y = c.cy - h;
                     return true;
                 });
}

void ship1_polygons(Pass& ps, CollisionShape& s, const u8* entry) {
    // At least 1 each, since a step of 0 would keep the searches below from moving on.
    const i32 coarse = std::max(g_collision_point_sizes.coarse, 1), fine = std::max(g_collision_point_sizes.fine, 1);
    for_each_polygon(entry, s, [&](Polygon& poly) {
        beam_against(ps, s, i64(poly.min_x) * 32, i64(poly.max_x) * 32, i64(poly.min_y) * 32, i64(poly.max_y) * 32,
                     [&](i32 right, i32 width, i32 base, i32 tip, i32* y) {
                         const i32 x = (right - width / 2) >> 5;
                         // The search runs in geometry units over the stretch where the beam and
                         // the polygon's bounding box share y.
                         const i32 from = std::max(base >> 5, poly.min_y), to = std::min(tip >> 5, poly.max_y);
                         i32 at = from;
                         while (at <= to && !poly.inside(x, at)) at += coarse;
                         if (at > to) return false;
                         if (at != from) {
                             // Goes back one coarse step and closes in with fine ones. With steps
                             // 8 and 2 and a first inside point at 116, it tries 110, 112 and 114;
                             // if 114 is inside, the contact is 114 x 32 = 3,648.
                             i32 f = at - coarse + fine;
                             while (f < at && !poly.inside(x, f)) f += fine;
                             // The fine steps have to land on the coarse point, so coarse must be
                             // a multiple of fine: steps 8 and 3 go from 114 to 117 past 116 and
                             // give no contact.
                             if (f > at) return false;
                             at = f;
                         }
                         *y = at * 32;
                         return true;
                     });
        return true;
    });
}

// ---- Ship type 2: the homing shots --------------------------------------------------

void homing_hit(Pass& ps, CollisionShape& s, HomingShot& h) {
    // The flag takes the shot out of homing_against, so it cannot hit a second shape or another
    // polygon of the same one.
    h.flags |= kHomingBursting;
    const u8 index = u8(ps.p->index & 1);
    const bool armoured = (s.flags & kShapeArmoured) != 0;
    if (armoured) {
        g_collision_sounds.homing |= u8(4 << index);
    } else {
        s.damage += kHomingDamage;
        g_collision_sounds.homing |= u8(1 << index);
    }
    // Unlike the wide shot, a homing shot fills the gauge on armour too.
    special_gauge_add(ps.p, kShotHitGauge);
    if (armoured) {
        // Kept signed so that the y offset goes both ways, from -512 to 511.
        const i16 r = i16(rand_next());
        spark(kEffectHitFlash, h.x + ((r & 255) - 128) * 16, h.y - (r >> 6));
    } else {
        const LongVector at{h.x, h.y, h.z};
        const LongVector v{h.vx, h.vy, 0};
        // The flash is given the shot's x and y velocity.
        spawn_effect_at(kEffectDirectionalFlash, &at, &v, 0, 0);
    }
    s.result = u8(s.result | (1 << index));
}

template <class Meets>
void homing_against(Pass& ps, CollisionShape& s, Meets meets) {
    for (HomingShot& h : ps.p->ship2.shots)
        if (h.state && !(h.flags & kHomingBursting) && meets(h)) homing_hit(ps, s, h);
}

// ---- Body --------------------------------------------------------------------------

void body_box(const Pass& ps, CollisionShape& s) {
    const Box b = box_of(s);
    const PlayerRecord& p = *ps.p;
    // The body is a single point here, the player's position; the low edges belong to the box and
    // the high ones do not.
    if (b.x <= p.x && p.x < i64(b.x) + b.w && b.y <= p.y && p.y < i64(b.y) + b.h) player_body_contact(&s);
}

bool in_body_rect(const PlayerRecord& p, i32 x, i32 y) {
    // The rectangle is stored by its right and top edges, which belong to it, and extends toward
    // smaller x and y.
    const i64 dx = i64(p.body_right) - x, dy = i64(p.body_top) - y;
    return 0 <= dx && dx < p.body_width && 0 <= dy && dy < p.body_height;
}

// ---- Per type ---------------------------------------------------------------------

void test_box(Pass& ps, CollisionShape& s) {
    if (ps.weapons && !(s.flags & kShapeNoWeaponTest)) {
        const Box b = box_of(s);
        switch (ps.p->ship_type) {
            case 0: ship0_box(ps, s); break;
            case 1: ship1_box(ps, s); break;
            case 2:
                homing_against(ps, s, [&](const HomingShot& h) {
                    // The shots fly in depth, so unlike the other weapons they are tested in z as
                    // well, with the box widened by 1,024 on every side.
                    return b.x - kHomingReach <= h.x && h.x <= i64(b.x) + b.w + kHomingReach &&
                           b.y - kHomingReach <= h.y && h.y <= i64(b.y) + b.h + kHomingReach &&
                           s.box.z - kHomingReach <= h.z && h.z <= i64(s.box.z) + s.box.depth + kHomingReach;
                });
                break;
            default: break;
        }
    }
    if (ps.body && !(s.flags & kShapeNoBodyTest)) body_box(ps, s);
}

void test_sphere(Pass& ps, CollisionShape& s, const u8* entry) {
    const Circle c = circle_of(entry);
    if (ps.weapons && !(s.flags & kShapeNoWeaponTest)) {
        switch (ps.p->ship_type) {
            case 0: ship0_sphere(ps, s, c); break;
            case 1: ship1_sphere(ps, s, c); break;
            case 2: {
                const i32* centre = from32<const i32>(s.sphere.position);
                // Squared geometry units: the reach of 32 is added as a square, not to the radius.
                // A radius of 320 gives 100 + 1024 = 1124, a distance of about 33.
                const i64 reach = (square(s.sphere.radius) >> 10) + 1024;
                homing_against(ps, s, [&](const HomingShot& h) {
                    const i64 xy = square((i64(h.x) - centre[0]) >> 5) + square((i64(h.y) - centre[1]) >> 5);
                    // The x-y part is compared first, so shots far off in the plane need no depth
                    // term.
                    return xy <= reach && xy + square((i64(h.z) - centre[2]) >> 5) <= reach;
                });
                break;
            }
            default: break;
        }
    }
    if (ps.body && !(s.flags & kShapeNoBodyTest) && point_in_circle(c, ps.p->x, ps.p->y)) player_body_contact(&s);
}

void test_polygons(Pass& ps, CollisionShape& s, const u8* entry) {
    if (ps.weapons && !(s.flags & kShapeNoWeaponTest)) {
        switch (ps.p->ship_type) {
            case 0: ship0_polygons(ps, s, entry); break;
            case 1: ship1_polygons(ps, s, entry); break;
            case 2:
                // Depth is not compared here: a shot counts by its x and y where the polygon cuts
                // the plane z = 0.
                for_each_polygon(entry, s, [&](Polygon& poly) {
                    homing_against(ps, s, [&](const HomingShot& h) {
                        return poly.in_box(h.x >> 5, h.y >> 5) && poly.inside(h.x >> 5, h.y >> 5);
                    });
                    return true;
                });
                break;
            default: break;
        }
    }
    if (ps.body && !(s.flags & kShapeNoBodyTest)) {
        const i32 x = ps.p->x >> 5, y = ps.p->y >> 5;
        bool touched = false;
        for_each_polygon(entry, s, [&](Polygon& poly) {
            touched = poly.in_box(x, y) && poly.inside(x, y);
            // Stops at the first polygon that contains the player, so the shape reports one
            // contact at most.
            return !touched;
        });
        if (touched) player_body_contact(&s);
    }
}

u32 special_bits(const LongVector& at) {
    // Moved up by four, clear of the weapon bits 0 and 1 and the body bits 2 and 3. With no
    // special running nothing is asked.
    return g_special_owner ? u32(special_point_hit(&at)) << 4 : 0;
}

void test_point(Pass& ps, CollisionShape& s) {
    // For a point this flag turns off the special's test too, not just the body's. contact_pass
    // sets it on a dealer that has struck something, so a spent dealer stays out of both until the
    // flag is cleared.
    if (s.flags & kShapeNoBodyTest) return;
    const i32* at = from32<const i32>(s.point.position);
    // Here the body is a rectangle, and depths from -1,023 to 1,024 count as being in the player's
    // plane.
    if (-kPointNear + 1 <= at[2] && at[2] <= kPointNear && ps.body && in_body_rect(*ps.p, at[0], at[1]))
        player_body_contact(&s);
    s.result = u8(s.result | special_bits({at[0], at[1], at[2]}));
}

void test_chain(Pass& ps, CollisionShape& s) {
    const Chain c = chain_of(s);
    // A chain without one segment in the plane is skipped entirely, the special's test included.
    if (!chain_has_segments(c) || (s.flags & kShapeNoBodyTest)) return;
    if (ps.body) {
        const PlayerRecord& p = *ps.p;
        for (i32 k = 0; k + 1 < c.count; ++k) {
            if (!usable(c, k)) continue;
            if (segment_meets_rect(&c.points[k], &c.points[k + 1], p.segment_x, p.segment_y, p.segment_width,
                                   p.segment_height)) {
                player_body_contact(&s);
                // One touching segment is enough; going on would only report the same contact
                // again.
                break;
            }
        }
    }
    if (!g_special_owner) return;
    // The special is tested at the middle of each segment. The sums are taken in 64 bits because
    // two 32-bit coordinates can overflow.
    for (i32 k = 0; k + 1 < c.count; ++k) {
        const LongVector& a = c.points[k];
        const LongVector& b = c.points[k + 1];
        s.result = u8(s.result | special_bits({i32((i64(a.x) + b.x) >> 1), i32((i64(a.y) + b.y) >> 1),
                                               i32((i64(a.z) + b.z) >> 1)}));
    }
}

// ---- Contact damage between shapes ---------------------------------------------------

bool dealer_meets(const u8* dealer_entry, const CollisionShape& d, const u8* entry, const CollisionShape& o) {
    const bool box = o.type == kShapeBox;
    // Only boxes and spheres can take contact damage; the dealer may also be a point or a chain.
    if (!box && o.type != kShapeSphere) return false;
    const Box ob = box ? box_of(o) : Box{};
    const Circle oc = box ? Circle{} : circle_of(entry);
    switch (d.type) {
        case kShapeBox: {
            const Box db = box_of(d);
            if (box)
                return overlap(db.x, i64(db.x) + db.w, ob.x, i64(ob.x) + ob.w) &&
                       overlap(db.y, i64(db.y) + db.h, ob.y, i64(ob.y) + ob.h);
            return box_meets_circle(db, oc);
        }
        case kShapeSphere: {
            const Circle dc = circle_of(dealer_entry);
            if (box) return box_meets_circle(ob, dc);
            const i64 reach = i64(dc.cut >> 5) + (oc.cut >> 5);
            return square((i64(dc.left) - oc.left) >> 5) + square((i64(dc.top) - oc.top) >> 5) < square(reach);
        }
        case kShapePoint: {
            const i32* at = from32<const i32>(d.point.position);
            // The low edges are excluded and the high ones included, the reverse of the player's
            // body against a box.
            if (box) return ob.x < at[0] && at[0] <= i64(ob.x) + ob.w && ob.y < at[1] && at[1] <= i64(ob.y) + ob.h;
            return square((i64(at[0]) - oc.cx) >> 5) + square((i64(at[1]) - oc.cy) >> 5) <= oc.cut2;
        }
        case kShapeChainLong:
        case kShapeChainShort: {
            const Chain c = chain_of(d);
            for (i32 k = 0; k + 1 < c.count; ++k) {
                // Segments out of the plane deal nothing, just as they do not touch the player.
                if (!usable(c, k)) continue;
                const bool hit = box ? segment_meets_rect(&c.points[k], &c.points[k + 1], ob.x, ob.y, ob.w, ob.h)
                                     : segment_meets_circle(&c.points[k], &c.points[k + 1], oc.cx, oc.cy, oc.cut2);
                if (hit) return true;
            }
            return false;
        }
        default: return false;
    }
}

void contact_pass(const u8* dealer_entry, CollisionShape& d, u32 limit) {
    for (u32 at = 0; at < limit;) {
        const u8* entry = g_shape_buffer.bytes + at;
        CollisionShape& o = *shape_of(entry);
        // Moves on before any of the checks below, since their continue would otherwise stay on
        // the same entry for ever. An unknown type is stepped over with the last type's size.
        at += kShapeEntrySizes[std::min<u32>(o.type, kShapeTypeCount - 1)];
        if (&o == &d || !(o.flags & kShapeTakesContact)) continue;
        if (!dealer_meets(dealer_entry, d, entry, o)) continue;
        o.result = u8(o.result | kShapeHitContact);
        // The search goes on after a hit, so one dealer damages every shape it meets in this walk.
        o.damage += d.contact_damage;
        // The dealer's own body test has already been made when this runs, so the flag acts on
        // tests that come later.
        d.flags = u8(d.flags | kShapeNoBodyTest);
    }
}

// ---- After the walk: the beam's damage -------------------------------------------------

void beam_sound(PlayerRecord& p, u8 bit, bool on) {
    Ship1Beam& b = p.ship1.beam;
    const i32 program = (bit == kBeamSoundCutting ? 16 : 18) + (p.index & 1);
    // Starts or stops the sound only when the state changes. Called on each run with the same
    // state it does nothing, so a held sound is not restarted.
    if (on && !(b.sounds & bit)) {
        se_play(1, program);
        b.sounds = u8(b.sounds | bit);
    } else if (!on && (b.sounds & bit)) {
        se_stop(1, program);
        b.sounds = u8(b.sounds & ~bit);
    }
}

void beam_damage(PlayerRecord& p) {
    Ship1Beam& b = p.ship1.beam;
    bool damaging = false, blocked = false;
    for (BeamHalf& h : b.halves) {
        // Each half damages the one shape that last cut it. Two halves on the same shape at shot
        // level 3 deal 14 each, 28 together.
        CollisionShape* s = h.hit.get();
        if (!s) continue;
        special_gauge_add(&p, kBeamGauge);
        const i32 x = h.right - h.width / 2, y = h.tip;
        if (s->flags & kShapeArmoured) {
            // Letting go of the marker means the next unarmoured contact starts a new one instead
            // of dragging the old one over.
            h.marker.slot = kNoSlot;
            hit_spark_spawn(x, y);
            blocked = true;
        } else {
            s->damage += p.shot_level + kBeamDamageBase;
            hit_marker_update(&h.marker, x, y, h.width);
            damaging = true;
        }
    }
    // One half blocked by armour silences the cutting sound even while the other half does damage.
    beam_sound(p, kBeamSoundCutting, damaging && !blocked);
    beam_sound(p, kBeamSoundBlocked, blocked);
}

void strip_point_hit(PlayerRecord& p, StripPoint& pt) {
    special_gauge_add(&p, kStripGauge);
    CollisionShape& s = *pt.hit;
    // The result bit and the gauge gain come on armour as well; only the damage of 1 per point is
    // withheld.
    s.result = u8(s.result | (1 << (p.index & 1)));
    if (!(s.flags & kShapeArmoured)) s.damage += 1;
}

void strip_damage(PlayerRecord& p, EdgeStrip& strip) {
    const i32 n = strip.points ? strip.count : 0;
    // Points that touched nothing release their markers first, so a marker does not stay tied to
    // an ended contact.
    for (i32 i = 0; i < n; ++i)
        if (!strip.points[i].hit) strip.points[i].marker.slot = kNoSlot;
    for (i32 i = 0; i < n;) {
        StripPoint* pts = strip.points.get();
        CollisionShape* s = pts[i].hit.get();
        if (!s) {
            ++i;
            continue;
        }
        const bool armoured = (s->flags & kShapeArmoured) != 0;
        // Neighbouring points on the same shape share one effect. On an unarmoured shape a run
        // ends at three points, so seven in a row make runs of 3, 3 and 1; on armour the run may
        // be of any length and gives a single spark.
        i32 end = i + 1;
        while (end < n && pts[end].hit.get() == s && (armoured || end - i < 3)) ++end;
        i64 sum_x = 0, sum_y = 0;
        for (i32 k = i; k < end; ++k) {
            strip_point_hit(p, pts[k]);
            sum_x += pts[k].right - pts[k].width / 2;
            sum_y += pts[k].tip;
        }
        const i32 run = end - i;
        const i32 mx = i32(sum_x / run), my = i32(sum_y / run);
        if (armoured) {
            for (i32 k = i; k < end; ++k) pts[k].marker.slot = kNoSlot;
            hit_spark_spawn(mx, my);
        } else if (n > 1) {
            i32 marker = -1;
            for (i32 k = i; k < end; ++k) {
                // Keeps the first marker of the run that is still alive and releases the rest, so
                // one marker follows the run although the points in it change.
                if (marker < 0 && pts[k].marker.slot >= 0 && effect_from_handle(&pts[k].marker)) marker = k;
                else pts[k].marker.slot = kNoSlot;
            }
            // With no live marker in the run its first point's handle is used, and a new marker is
            // stored there.
            chain_marker_update(&pts[marker < 0 ? i : marker].marker, mx, my);
        }
        i = end;
    }
}

void play_sounds() {
    // The walk only sets bits, so a sound is started once however many hits asked for it. Normal
    // wide-shot hits of both players share one sound, while their armour hits have one each.
    const CollisionSounds& s = g_collision_sounds;
    if (s.shots & 3) se_play(1, 4);
    if (s.shots & 4) se_play(1, 6);
    if (s.shots & 8) se_play(1, 7);
    const i32 homing[4] = {26, 27, 28, 29};
    for (i32 k = 0; k < 4; ++k)
        if (s.homing & (1 << k)) se_play(1, homing[k]);
}

}  // namespace

CollisionSounds g_collision_sounds = {};

void collision_run() {
    // The used count is limited to the buffer's size, so the walk starts no entry beyond its end.
    const u32 limit = std::min<u32>(g_shape_buffer.used, kShapeBufferSize);
    g_collision_sounds = {};
    PlayerRecord& p = player1();
    const bool ship1 = p.active && p.ship_type == 1;
    if (ship1) {
        Ship1Beam& b = p.ship1.beam;
        // The beam's contacts from the last run have to go before the walk, because the damage
        // step afterwards treats each one still set as a hit.
        for (BeamHalf& h : b.halves) h.hit = nullptr;
        for (EdgeStrip& strip : b.strips)
            for (i32 i = 0; strip.points && i < strip.count; ++i) strip.points[i].hit = nullptr;
    }
    // Weapons work whenever the player is active; the body test also needs body_hit to be set.
    Pass ps{&p, p.active != 0, p.active != 0 && p.body_hit != 0};
    for (u32 at = 0; at < limit;) {
        const u8* entry = g_shape_buffer.bytes + at;
        CollisionShape& s = *shape_of(entry);
        const u8 type = std::min<u8>(s.type, kShapeTypeCount - 1);
        at += kShapeEntrySizes[type];
        switch (s.type) {
            case kShapeBox: test_box(ps, s); break;
            case kShapeSphere: test_sphere(ps, s, entry); break;
            case kShapeMatrixPolygons:
            case kShapeNodePolygons: test_polygons(ps, s, entry); break;
            case kShapePoint: test_point(ps, s); break;
            case kShapeChainLong:
            case kShapeChainShort: test_chain(ps, s); break;
            default: break;
        }
        // Runs after the dealer's own tests, and goes through the whole buffer again, so shapes
        // earlier in it are reached too.
        if (s.flags & kShapeDealsContact) contact_pass(entry, s, limit);
    }
    if (ship1) {
        // Waits for the end of the walk, since a later shape may cut the beam shorter and take
        // over the contact.
        beam_damage(p);
        for (EdgeStrip& strip : p.ship1.beam.strips) strip_damage(p, strip);
    }
    play_sounds();
}

// Gives a point to aim at in world units. Points and chains have none, so homing shots do not pick
// them. A box is aimed at its middle in x and y but at its stored z, and polygon shapes at their
// origin, converted from geometry units.
bool shape_aim_point(const u8* entry, const CollisionShape* s, LongVector* out) {
    switch (s->type) {
        case kShapeBox:
            *out = {s->box.x + s->box.width / 2, s->box.y + s->box.height / 2, s->box.z};
            return true;
        case kShapeSphere: {
            const i32* at = from32<const i32>(s->sphere.position);
            *out = {at[0], at[1], at[2]};
            return true;
        }
        case kShapeMatrixPolygons: {
            const Matrix& m = *from32<const Matrix>(s->matrix_polygons.matrix);
            *out = {m.t[0] * 32, m.t[1] * 32, m.t[2] * 32};
            return true;
        }
        case kShapeNodePolygons:
            *out = {load<i32>(entry + 4) * 32, load<i32>(entry + 8) * 32, load<i32>(entry + 12) * 32};
            return true;
        default: return false;
    }
}

u32 shape_award_score(CollisionShape* shape, u32 points) {
    // Points are paid only when a weapon result bit, 0 or 1, is set; body contact, contact damage
    // or the special alone pay nothing. The return value is what was actually awarded.
    if (!(shape->result & 3)) return 0;
    PlayerRecord& p = player1();
    player_add_score(&p, i32(points));
    rank_points_add(i32(points));
    special_gauge_add(&p, kShapeKillGauge);
    return points;
}

void player_body_contact(CollisionShape* shape) {
    PlayerRecord& p = player1();
    // Records the contact on both sides: bit 2 or 3 in the shape by player index, and the touched
    // flag in the player.
    shape->result = u8(shape->result | (4 << (p.index & 1)));
    p.hit_flags = u8(p.hit_flags | kPlayerBodyTouched);
}

void homing_retarget() {
    PlayerRecord& p = player1();
    if (!p.active || p.ship_type != 2) return;
    const u32 limit = std::min<u32>(g_shape_buffer.used, kShapeBufferSize);
    // An empty buffer means that no target can still be there, so every shot that had one loses it
    // without a search.
    if (limit == 0) {
        for (HomingShot& h : p.ship2.shots)
            if (h.target) {
                h.flags |= kHomingTargetLost;
                h.target = nullptr;
            }
        return;
    }
    // Compares references without reading the wanted shape, which may no longer exist when it is
    // not in the buffer. The entry is returned because a node shape's origin is stored there.
    auto find = [&](const CollisionShape* wanted, const u8** entry_out) {
        for (u32 at = 0; at < limit;) {
            const u8* entry = g_shape_buffer.bytes + at;
            const CollisionShape* s = shape_of(entry);
            at += kShapeEntrySizes[std::min<u8>(s->type, kShapeTypeCount - 1)];
            if (s == wanted) {
                *entry_out = entry;
                return true;
            }
        }
        return false;
    };
    for (HomingShot& h : p.ship2.shots) {
        // A shot whose target vanished is passed over from then on and keeps its last aim point.
        if (!h.state || (h.flags & (kHomingTargetLost | kHomingBursting))) continue;
        if (h.target) {
            const u8* entry = nullptr;
            LongVector aim;
            if (!find(h.target.get(), &entry)) {
                h.flags |= kHomingTargetLost;
                h.target = nullptr;
                continue;
            }
            // A target that is present but too far off in depth is only dropped, not marked lost,
            // so the shot looks for another in the same call.
            if (shape_aim_point(entry, h.target.get(), &aim) && -kAimRange <= aim.z && aim.z <= kAimRange) {
                h.aim[0] = aim.x, h.aim[1] = aim.y, h.aim[2] = aim.z;
                continue;
            }
            h.target = nullptr;
        }
        i64 best = -1;
        for (u32 at = 0; at < limit;) {
            const u8* entry = g_shape_buffer.bytes + at;
            CollisionShape* s = shape_of(entry);
            at += kShapeEntrySizes[std::min<u8>(s->type, kShapeTypeCount - 1)];
            // Shapes closed to weapons are no use as targets, as the shot could not hit them.
            if (s->flags & (kShapeNoHoming | kShapeNoWeaponTest)) continue;
            LongVector aim;
            if (!shape_aim_point(entry, s, &aim) || aim.z < -kAimRange - 1 || aim.z > kAimRange + 1) continue;
            const i64 dx = (i64(aim.x) - h.x) >> 5, dy = (i64(aim.y) - h.y) >> 5, dz = (i64(aim.z) - h.z) >> 5;
            if (!(h.flags & kHomingFreeAim)) {
                const i32 direction = fixed_atan2(i32(dy), i32(dx));
                // Accepts directions from yaw + offset down over the cone's width, across the wrap
                // of 4,096. With yaw 100, offset 256 and width 512, direction 4000 gives 356 -
                // 4000, masked to 452, and passes. Shots with free aim skip this.
                if (((h.yaw + h.cone_offset - direction) & 4095) >= h.cone_width) continue;
            }
            const i64 d2 = dx * dx + dy * dy + dz * dz;
            // The nearest shape wins, and at equal distance the one earlier in the buffer. If none
            // qualifies the target stays null and the search is repeated on the next call.
            if (best >= 0 && d2 >= best) continue;
            best = d2;
            h.target = s;
            h.aim[0] = aim.x, h.aim[1] = aim.y, h.aim[2] = aim.z;
        }
    }
}
