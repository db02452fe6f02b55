/*
 * Runs a long enemy: a head followed by a chain of segments, all placed along one spline that a
 * movement script extends point by point. Each frame the head settles its hits, the script moves
 * the path, the segments take hits and draw, and the head draws last. While linked, segments add
 * their damage to a shared total that the head subtracts on its next frame. The final script step
 * converts positions from world to playfield and releases the segments, which then run their own
 * script with their own hit points. The record and its models are freed only once no segment has a
 * state left.
 */
#include "game/enemies/kinds/serpent.h"

#include <algorithm>
#include <limits>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"

namespace {

constexpr u32 kFlashPairs[] = {clut_pair(0x42B6, 0x42F6), clut_pair(0x4237, 0x4277), clut_pair(0x42B7, 0x42F7), 0};
constexpr i8 kSegmentParts[] = {0, 1, 2, -1};
constexpr i8 kHeadParts[] = {0, 1, 2, 3, -1};
constexpr u32 kBurstStyle[2] = {0x00884050, 0x005060A0};  // by game mode: red, green, blue, code
constexpr ScreenBounds kSegmentBounds{-224, 224, -152, 152};
// Covers two adjacent result bits, the named one and the one above it, so a hit flagged by either
// counts as a weapon hit.
constexpr u8 kWeaponBits = kShapeHitWeapon1 | kShapeHitWeapon1 << 1;
constexpr u32 kCrossingEffect = 0x11002;  // stage effect 4098, flag 1 in the high half
constexpr i32 kSegmentScore = 100, kCarrierSegmentScore = 200, kHeadScore = 2500;
constexpr u32 kReleasedGauge = 32768;

// ---- The movement scripts -------------------------------------------------------------------------

using S = ScriptStep;
constexpr S start(i32 speed) { return script_step(serpent_step_start, speed); }
constexpr S bias(i32 b) { return script_step(serpent_step_bias, b); }
constexpr S origin(i32 x, i32 y, i32 z) { return script_step(serpent_step_origin, x, y, z); }
// The speed is the path parameter to gain per frame, a and b turn the new piece about z and y, and
// d is its length in path units. The step passes d through an i16, so it must stay below 32768.
constexpr S glide(i32 speed, i32 a, i32 b, i32 d) { return script_step(serpent_step_glide, speed, a, b, d); }
constexpr S leave() { return script_step(serpent_step_leave); }

// Angles are 65,536 to a turn: 16384 is 90 degrees, -2730 about -15 and 5461 about 30. Each glide
// appends one control point, and a lower speed near the end slows the head before the release.
constexpr S kScript0[] = {
    start(300), bias(-200), origin(303104, 3763200, 616448), glide(300, 0, -2730, 512), glide(300, 0, -546, 512),
    glide(300, 0, -546, 512), glide(300, 0, 0, 512), glide(300, 0, 5461, 512), glide(300, 0, 10922, 512),
    glide(300, 5461, 3640, 512), glide(150, 16384, -14563, 512), glide(150, 16384, -10012, 512),
    glide(100, 16384, -7281, 512), glide(75, 16384, -1820, 128), leave()};
constexpr S kScript1[] = {
    start(300), bias(-200), origin(289024, 3719168, 616448), glide(300, 0, -1820, 768), glide(300, 0, -1820, 768),
    glide(300, 0, -1820, 512), glide(300, 0, 1274, 512), glide(300, 0, 5461, 512), glide(300, 0, 9102, 512),
    glide(300, 6371, 1820, 512), glide(300, 8192, 0, 512), glide(300, 10922, 0, 512), glide(300, 16384, 0, 512),
    glide(350, 16384, -12743, 512), glide(350, 16384, -8192, 256), glide(350, 16384, -5461, 256),
    glide(87, 16384, -1820, 170), leave()};
constexpr S kScript2[] = {
    start(200), bias(-250), origin(272384, 3743744, 595968), glide(200, 0, -5461, 512), glide(200, 0, -2730, 512),
    glide(200, 0, 0, 512), glide(200, 0, 2730, 512), glide(200, 0, 5461, 512), glide(200, 0, 0, 512),
    glide(200, 0, -14563, 512), glide(200, 0, -9102, 512), glide(200, 0, 0, 512), glide(200, 0, 0, 512), leave()};
StepScriptSet<kScript0, kScript1, kScript2> g_scripts;

// A released segment: wait (operand 0: index x 5 frames), scatter, attack.
constexpr S kSegmentScript[] = {script_step(serpent_seg_step_wait, 0), script_step(serpent_seg_step_scatter),
                                script_step(serpent_seg_step_attack)};
StepScriptWords<kSegmentScript> g_segment_script;

// ---- Small helpers --------------------------------------------------------------------------------

SerpentRecord& rec(void* record) { return *static_cast<SerpentRecord*>(record); }
SerpentSegment& seg(void* segment) { return *static_cast<SerpentSegment*>(segment); }
// Views three consecutive values as a vector without copying, so the array must hold x, y and z in
// that order and outlive the pointer.
LongVector* as_vector(i32* p) { return reinterpret_cast<LongVector*>(p); }
const LongVector* as_vector(const i32* p) { return reinterpret_cast<const LongVector*>(p); }

i16 saturate16(i64 v) {
    // A plain cast would wrap: 40000 would come out negative and swing the wings the wrong way.
    // Here it becomes 32767.
    return i16(std::clamp<i64>(v, std::numeric_limits<i16>::min(), std::numeric_limits<i16>::max()));
}
u16 approach_angle16(u16 angle, i32 target, i16* speed, i32 limit) {
    // Both angles are read as signed, so 65000 counts as -536 and reaches 0 by a small step up
    // instead of almost a full turn down. The caller keeps the speed from frame to frame.
    return u16(approach_value_limited(i16(angle), i16(u16(target)), speed, limit));
}

// Heading and pitch of the direction from b to a (65,536 a turn).
void serpent_aim_angles(const i32 a[3], const i32 b[3], u16 angles[3]) {
    // 64-bit differences keep the squares below from overflowing. Only heading and pitch are
    // written; angles[0], the roll, stays as it was, and serpent_path_update relies on that to
    // accumulate the segments' spin.
    const i64 dx = i64(a[0]) - b[0], dy = i64(a[1]) - b[1];
    angles[2] = u16(fixed_atan2(i32(dy), i32(dx)) * 16);
    // The root takes an i32, so the squared distance is capped at 2147483647, a horizontal
    // distance of about 46340. Beyond that the pitch comes out steeper than the true one. A climb
    // from b to a gives a negative pitch.
    const i64 d2 = std::min<i64>(dx * dx + dy * dy, std::numeric_limits<i32>::max());
    angles[1] = u16(fixed_atan2(b[2] - a[2], fixed_sqrt(i32(d2))) * 16);
}

// Rz(heading) Ry(pitch) Rx(roll) of the angles.
void part_rotation(const u16 angles[3], Matrix* m) { rot_matrix_zyx(angles[2] >> 4, angles[1] >> 4, angles[0] >> 4, m); }

// The point at the offset along the part's x axis.
void point_ahead(const Matrix& m, i16 offset, const i32 position[3], i32 out[3]) {
    const ShortVector v{offset, 0, 0, 0};
    LongVector r;
    apply_matrix(&m, &v, &r);
    out[0] = r.x + position[0];
    out[1] = r.y + position[1];
    out[2] = r.z + position[2];
}

// The box about a part's point, and its lock target: in the world they are
// turned through the camera.
void place_box_and_target(CollisionShape& shape, LockTarget& target, const i32 box_point[3], bool world) {
    i32 c[3] = {box_point[0], box_point[1], box_point[2]};
    if (world) {
        world_to_camera(c, box_point);
        target.flags |= kTargetCameraRelative;
    } else {
        target.flags &= u8(~kTargetCameraRelative);
    }
    // The box is stored by its low corner and is 4096 wide on every axis, as set in serpent_init,
    // so half of that is taken off to centre it. A change of size must be made in both places.
    shape.box.x = c[0] - 2048;
    shape.box.y = c[1] - 2048;
    shape.box.z = c[2] - 2048;
    shape_submit_box(&shape);
    target_update(&target);
}

void draw_part(CoordNode& node, ModelInstance& model, bool world, i32 bias) {
    if (world) setup_node_world_lit_due(&node, &model);
    else setup_node_play_lit_due(&node, &model);
    model_draw_biased(&model, bias);
}

// The surface plane: state 2 decides without an effect; a crossing counts
// and, when the mask asks for its direction, shows the splash at the owner.
void serpent_surface_check(const i32 position[3], u8* state, u8 mask, u8* dives, u8* surfacings, const SerpentRecord& owner) {
    const bool below = position[2] < kSerpentSurface;
    auto splash = [&] {
        const LongVector zero{0, 0, 0};
        spawn_effect_at(kCrossingEffect, as_vector(owner.header.position), &zero, 4096, -132);
        vibration_request(104, 8);
    };
    if (*state == kSurfaceUndecided) {
        *state = below ? kSurfaceBelow : kSurfaceAbove;
    } else if (*state == kSurfaceAbove && below) {
        *state = kSurfaceBelow;
        ++*dives;
        // Bit 2 of the mask asks for a splash on diving and bit 4 on surfacing. The head uses 6
        // for both, while linked segments use 0 and only count their crossings, so one serpent
        // does not splash once per segment.
        if (mask & 2) splash();
    } else if (*state == kSurfaceBelow && !below) {
        *state = kSurfaceAbove;
        ++*surfacings;
        if (mask & 4) splash();
    }
}

void serpent_item_drop(const SerpentRecord& s, u32 score) {
    const LongVector* at = as_vector(s.header.position);
    // The head's position is in world coordinates until serpent_step_leave converts it, so the
    // flag has to pick the matching drop call.
    if (s.flags & kSerpentWorld) item_drop_world(at, s.header.parameter, i32(score));
    else item_drop(at, s.header.parameter, i32(score));
}

bool segments_alive(const SerpentRecord& s) {
    for (const SerpentSegment& g : s.segments)
        if (g.state) return true;
    return false;
}

// Each segment's state, again while it returns nonzero. True while any
// segment still has a state.
bool serpent_run_segments(SerpentRecord& s) {
    for (SerpentSegment& g : s.segments) run_object_states(&g, &s);
    return segments_alive(s);
}

void serpent_segment_draw(SerpentSegment& g) {
    const bool world = (g.flags & kSerpentWorld) != 0;
    CoordNode& body = g.nodes[0];
    part_rotation(g.angles, &body.local);
    // Positions carry 32 units to one model unit, the same scale by which serpent_path_point
    // multiplies the spline, hence the shift by 5.
    for (int i = 0; i < 3; ++i) body.local.t[i] = g.position[i] >> 5;
    coord_set_root(&body);
    // Only the flap angle changes here, 341 being 30 degrees at 4096 to a turn. The wings' offsets
    // from the body were set once in serpent_init and must survive this call.
    rot_matrix_zy(341, g.wing_angle >> 4, &g.nodes[1].local);
    rot_matrix_zy(-342, g.wing_angle >> 4, &g.nodes[2].local);
    g.nodes[1].valid = g.nodes[2].valid = 0;
    // A segment that is below the surface or still undecided is not drawn, but its box and target
    // are still placed further down.
    if (g.surface == kSurfaceAbove) {
        draw_part(g.nodes[2], g.models[2], world, g.draw_bias);
        draw_part(g.nodes[1], g.models[1], world, g.draw_bias);
        draw_part(body, g.models[0], world, g.draw_bias);
    }
    // A dead segment submits no box and no target, so it can be drawn during the delay before its
    // burst without taking part in hits.
    if (g.flags & kSerpentDead) return;
    point_ahead(body.local, -2880, g.position, g.target_point);
    // On the path the box centres on the segment's own position. Once released it centres on
    // target_point, 2880 back along the x axis, which is the leading side in flight because a
    // released segment travels against its x axis.
    place_box_and_target(g.shape, g.target, world ? g.position : g.target_point, world);
}

void serpent_segment_wings(SerpentSegment& g) {
    i64 s;
    if (!g.free) {
        i64 v[3];
        for (int i = 0; i < 3; ++i) {
            // A linked segment is placed by the path and has no velocity of its own, so one is
            // derived from the distance moved since the last frame. The burst effects also use it.
            v[i] = (i64(g.position[i]) - g.previous[i]) / 32;
            g.velocity[i] = i32(v[i]);
            g.previous[i] = g.position[i];
        }
        // The wings open with the square of the speed. A move of 1200 along one axis gives 37
        // after the division, and 1369 * 3584 / 768 = 6388, already past the 2560 limit applied
        // below.
        s = (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) * 3584 / 768;
    } else {
        const i64 vx = g.velocity[0], vy = g.velocity[1], vz = g.velocity[2];
        // The negated value makes a released segment's wings fold the other way the faster it
        // flies.
        s = -((vx * vx + vy * vy + vz * vz) * 3584 / 768);
    }
    g.wing_angle = approach_value_limited(g.wing_angle, saturate16(s), &g.wing_speed, 512);
    if (g.wing_angle > 2560) g.wing_angle = 2560;
    else if (g.wing_angle < -1024) g.wing_angle = -2048;
}

// The segment's hits: linked, they count against the head; free, against
// its own hit points. True when a free segment was destroyed.
bool serpent_segment_damage(SerpentSegment& g, SerpentRecord& s) {
    LockTarget& t = g.target;
    CollisionShape& box = g.shape;
    const u8 killer = t.frame_flags & kTargetKillerMask;
    const u8 weapon = box.result & kWeaponBits;
    bool killed = false;
    if (!(g.flags & kSerpentDead)) {
        if (!g.own_damage) {
            // The head's parameter, which is also handed to the item drop, decides the worth of a
            // kill through a linked segment: 200 points from 0x10000000 up, otherwise 100.
            const u32 score = s.header.parameter >= 0x10000000u ? kCarrierSegmentScore : kSegmentScore;
            // The head's hit points are not reduced until its next frame, so the pending total has
            // to be weighed here. With 10 points left, a total of 10 is not enough and 11 is. The
            // flag stops a second segment hit in the same frame from scoring the kill again.
            auto head_dies = [&] { return s.target.hit_points - s.segment_damage < 0 && !(s.flags & kSerpentSegmentKill); };
            if (killer) {
                s.segment_damage += t.damage;
                if (head_dies()) {
                    enemy_destroyed_by_lock(&s.header, t.frame_flags, 0);
                    target_award_score(&t, score);
                    target_release_locks(&t);
                    // This runs inside the loop over the segments in serpent_run, which compares
                    // the head's state afterwards and skips drawing once it has changed.
                    s.header.state = serpent_head_death;
                    s.flags |= kSerpentSegmentKill;
                }
            }
            if (weapon) {
                s.segment_damage += box.damage;
                if (head_dies()) {
                    enemy_destroyed_by_shot(&s.header, box.result, 0);
                    shape_award_score(&box, score);
                    target_release_locks(&t);
                    s.header.state = serpent_head_death;
                    s.flags |= kSerpentSegmentKill;
                }
            }
        } else {
            if (killer) {
                t.hit_points -= t.damage;
                if (t.hit_points < 0) {
                    // Remembered for serpent_segment_burst, which picks a different explosion for
                    // a lock kill than for a shot.
                    g.flags |= kSerpentLockKill;
                    target_award_score(&t, kSegmentScore);
                    target_release_locks(&t);
                    g.state = serpent_segment_burst;
                    killed = true;
                }
            }
            // A lock kill in this frame shuts out the weapon hit, so the segment cannot be scored
            // twice.
            if (!killed && weapon) {
                t.hit_points -= box.damage;
                if (t.hit_points < 0) {
                    shape_award_score(&box, kSegmentScore);
                    target_release_locks(&t);
                    g.state = serpent_segment_burst;
                    killed = true;
                }
            }
        }
    }
    // Called on frames without a hit too, since flash_state carries the flash from one frame to
    // the next.
    model_parts_flash_pairs(&g.flash_state, g.models, killer || weapon, kFlashPairs, kSegmentParts);
    return killed;
}

// A node's translation (x, y, z) and rotation Rz(c) Ry(b) Rx(a).
void serpent_node_set(CoordNode& n, i32 x, i32 y, i32 z, i32 a, i32 b, i32 c) {
    rot_matrix_zyx(c, b, a, &n.local);
    n.local.t[0] = x;
    n.local.t[1] = y;
    n.local.t[2] = z;
}

void serpent_seg_relax(SerpentSegment& g) {
    g.angles[1] = approach_angle16(g.angles[1], 0, &g.angle_speeds[1], 512);
    g.angles[0] = approach_angle16(g.angles[0], 0, &g.angle_speeds[0], 768);
    // Heading 16384 is the one the leaving head turns to as well, so released segments line up
    // with it while pitch and roll level out.
    g.angles[2] = approach_angle16(g.angles[2], 16384, &g.angle_speeds[2], 512);
}

// Out of its screen window, a released segment ends: true with the end
// installed.
bool serpent_segment_offscreen(SerpentSegment& g) {
    // The target is judged as the previous draw left it, because the segment is moved and drawn
    // only after this check.
    if (target_in_bounds(g.target, kSegmentBounds)) return false;
    g.state = serpent_segment_end;
    return true;
}

// The head, once leaving, out of the same window.
bool serpent_offscreen(const SerpentRecord& s) {
    // The leaving flag is needed because the scripted path may take the head outside the window
    // and back without ending it.
    return (s.flags & kSerpentLeaving) && !target_in_bounds(s.target, kSegmentBounds);
}

void serpent_free(SerpentRecord& s) {
    // serpent_init also comes here after a failed build, so this loop can meet instances that were
    // not built successfully.
    for (ModelInstance& m : s.models) model_instance_free(&m);
    for (SerpentSegment& g : s.segments)
        for (ModelInstance& m : g.models) model_instance_free(&m);
    if (s.path) {
        mem_free(s.path.get());
        s.path = nullptr;
    }
}

void serpent_path_reset(SerpentRecord& s) {
    PointList* p = s.path.get();
    p->count = kSerpentPathPoints;
    const LongVector at{s.header.position[0], s.header.position[1], s.header.position[2]};
    // The loop writes one point more than the count, which the allocation allows for. With all
    // points equal, the head and segments start out on one spot, and each later glide draws them
    // apart.
    for (i32 k = 0; k <= kSerpentPathPoints; ++k) p->points[k] = at;
    s.last_point[0] = at.x;
    s.last_point[1] = at.y;
    s.last_point[2] = at.z;
    s.path_parameter = kSerpentPathEnd - 1;
}

// The newest point joins the end; the oldest drops out. The point after the
// last (which the open spline reads at its very end) repeats the last.
void serpent_path_push(SerpentRecord& s, const LongVector& point) {
    PointList* p = s.path.get();
    for (i32 k = 0; k + 1 < kSerpentPathPoints; ++k) p->points[k] = p->points[k + 1];
    p->points[kSerpentPathPoints - 1] = point;
    p->points[kSerpentPathPoints] = point;
    s.last_point[0] = point.x;
    s.last_point[1] = point.y;
    s.last_point[2] = point.z;
    // Every point has moved down one index and one index is 4096 of parameter, so stepping back by
    // 4096 keeps the head at the same place on the curve. Any overshoot from the previous glide is
    // kept.
    s.path_parameter -= 4096;
}

// The segments' states on release and their entry.
void release_segments(SerpentRecord& s) {
    for (SerpentSegment& g : s.segments) {
        g.state = serpent_segment_free;
        g.surface = kSurfaceAbove;
        // Clearing the entered flag makes serpent_segment_free run its setup on its first call.
        // The world flag goes because serpent_step_leave has just converted the positions to the
        // playfield.
        g.flags &= ~(kSerpentEntered | kSerpentWorld);
    }
}

}  // namespace

const std::array<EnemyKindRows, 1> g_serpent_rows = {
    EnemyKindRows{kSerpentStage, kSerpentRow, serpent_init, kSerpentRecordSize, kSerpentWeight, nullptr, 0}};

// ---- Path ------------------------------------------------------------------------------------------

void serpent_path_point(const SerpentRecord* s, i32 parameter, bool to_playfield, i32 out[3]) {
    LongVector p;
    bspline_point(parameter, s->path.get(), &p, 0);
    // Control points are relative to the origin in units of 32, so a point at 512 lies 16384
    // beyond it. Unsigned arithmetic lets an overflow wrap, which is undefined for signed values.
    const i32 world[3] = {i32(u32(p.x) * 32u + u32(s->origin[0])), i32(u32(p.y) * 32u + u32(s->origin[1])),
                          i32(u32(p.z) * 32u + u32(s->origin[2]))};
    if (to_playfield) world_to_camera(out, world);
    else std::copy(world, world + 3, out);
}

void serpent_path_update(SerpentRecord* s, bool to_playfield) {
    i32 a[3], b[3];
    serpent_path_point(s, s->path_parameter, to_playfield, a);
    // A point 1536 back on the curve gives the direction in which the head faces.
    serpent_path_point(s, s->path_parameter - 1536, to_playfield, b);
    std::copy(a, a + 3, s->header.position);
    serpent_aim_angles(a, b, s->header.angles);
    i32 previous[3] = {a[0], a[1], a[2]};
    for (i32 k = 0; k < kSerpentSegments; ++k) {
        SerpentSegment& g = s->segments[k];
        std::copy(previous, previous + 3, g.position);
        i32 next[3];
        // Each segment sits at the point the previous one was aimed from, and faces it from the
        // next point back. The first sits on the head itself, the second 3584 of parameter behind,
        // and each further one 2048 more.
        serpent_path_point(s, s->path_parameter - 3584 - 2048 * k, to_playfield, next);
        serpent_aim_angles(previous, next, g.angles);
        // Adds about 2 degrees of roll a frame, a full turn in some 180 frames.
        g.angles[0] = u16(g.angles[0] + 364);
        std::copy(next, next + 3, previous);
    }
}

// ---- Init and the head's run -------------------------------------------------------------------

i32 serpent_init(void* record) {
    SerpentRecord& s = rec(record);
    EnemyRecord& e = s.header;
    // The low two bits of the parameter choose the script, so a value at or above the number of
    // scripts has to be refused before it is used as an index.
    if (g_stage_id != kSerpentStage || (e.parameter & 3) >= u32(kSerpentScripts)) {
        e.state = nullptr;  // no such script: ends unseen and uncounted
        return 0;
    }
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kSerpentModelFile, 2));
    bool built = true;
    // The build call stands to the left of the && so that every instance is attempted even after
    // one has failed. Swapping the operands would leave the rest untouched for serpent_free to
    // walk over.
    for (u32 k = 0; k < 4; ++k) built = model_instance_build(&s.models[k], model, k) && built;
    for (i32 k = 0; k < kSerpentSegments; ++k)
        for (u32 w = 0; w < 3; ++w) built = model_instance_build(&s.segments[k].models[w], model, 4 + w) && built;
    // One word for the count and three for each point, plus the extra point that repeats the last.
    s.path = static_cast<PointList*>(mem_alloc_words(1 + 3 * (kSerpentPathPoints + 1)));
    if (!built || !s.path) {
        serpent_free(s);
        e.state = nullptr;
        return 0;
    }
    coord_init(nullptr, &s.nodes[0]);
    for (u32 k = 1; k < 4; ++k) coord_init(&s.nodes[0], &s.nodes[k]);
    serpent_node_set(s.nodes[3], -7, 0, -54, 0, 0, 0);
    for (u32 k = 0; k < 4; ++k) s.models[k].node = &s.nodes[k];
    for (i32 k = 0; k < kSerpentSegments; ++k) {
        SerpentSegment& g = s.segments[k];
        g.flags = 0;
        g.spare = 0;
        g.flash_state = -1;
        g.wing_angle = g.wing_speed = 0;
        g.index = u8(k);
        g.draw_bias = 0;
        g.owner = &s;
        target_init(&g.target, as_vector(g.target_point), kSerpentSegmentHitPoints, 20);
        shape_init_box(&g.shape, 4096, 4096, 4096);
        coord_init(nullptr, &g.nodes[0]);
        coord_init(&g.nodes[0], &g.nodes[1]);
        coord_init(&g.nodes[0], &g.nodes[2]);
        // The wings, turned 30 degrees back from the body either way.
        serpent_node_set(g.nodes[1], -116, -99, -36, 0, 0, -341);
        serpent_node_set(g.nodes[2], -116, 99, -36, 0, 0, 341);
        for (int w = 0; w < 3; ++w) g.models[w].node = &g.nodes[w];
        g.state = serpent_segment_linked;
    }
    // The spawn point becomes the origin and the position restarts at zero, because
    // serpent_step_start fills the path from the position and path points are relative to the
    // origin. The script's origin step then replaces this origin.
    std::copy(e.position, e.position + 3, s.origin);
    for (i32& v : e.position) v = 0;
    for (i32& v : e.velocity) v = 0;
    for (u16& a : e.angles) a = 0;
    target_init(&s.target, as_vector(s.target_point), kSerpentHeadHitPoints, 20);
    shape_init_box(&s.shape, 4096, 4096, 4096);
    s.flash_state = -1;
    s.draw_bias = 0;
    s.frames = 0;
    s.flags = 0;
    e.state = serpent_run;
    return 0;
}

namespace {

// The head's hits; true when they destroyed it.
bool serpent_head_damage(SerpentRecord& s) {
    LockTarget& t = s.target;
    const u8 killer = t.frame_flags & kTargetKillerMask;
    const u8 weapon = s.shape.result & kWeaponBits;
    if (!(s.flags & kSerpentDead)) {
        if (killer) {
            t.hit_points -= t.damage;
            if (t.hit_points < 0) {
                enemy_destroyed_by_lock(&s.header, t.frame_flags, 0);
                s.flags |= kSerpentLockKill;
                serpent_item_drop(s, target_award_score(&t, kHeadScore));
                target_release_locks(&t);
                s.header.state = serpent_head_death;
                return true;
            }
        }
        if (weapon) {
            t.hit_points -= s.shape.damage;
            if (t.hit_points < 0) {
                enemy_destroyed_by_shot(&s.header, s.shape.result, 0);
                serpent_item_drop(s, shape_award_score(&s.shape, kHeadScore));
                target_release_locks(&t);
                s.header.state = serpent_head_death;
                return true;
            }
        }
    }
    const bool carried = s.segment_damage != 0;
    // Damage passed on by segments leaves at least 1 point: with 5 left, a total of 5 gives 1.
    // Only a direct hit kills in this method; a kill through a segment is settled in
    // serpent_segment_damage.
    if (carried) t.hit_points = std::max(1, t.hit_points - s.segment_damage);
    s.segment_damage = 0;
    model_parts_flash_pairs(&s.flash_state, s.models, killer || weapon || carried, kFlashPairs, kHeadParts);
    return false;
}

void serpent_draw(SerpentRecord& s) {
    const bool world = (s.flags & kSerpentWorld) != 0;
    CoordNode& root = s.nodes[0];
    part_rotation(s.header.angles, &root.local);
    for (int i = 0; i < 3; ++i) root.local.t[i] = s.header.position[i] >> 5;
    coord_set_root(&root);
    // The root has just moved, so what the three child nodes hold from the last frame is marked
    // stale.
    for (int k = 1; k < 4; ++k) s.nodes[k].valid = 0;
    if (s.surface == kSurfaceAbove)
        for (int k = 0; k < 4; ++k) draw_part(s.nodes[k], s.models[k], world, s.draw_bias);
    ++s.frames;
    if (s.flags & kSerpentDead) return;
    // The aim point lies 2880 ahead of the head, where the segments have theirs the same distance
    // behind.
    point_ahead(root.local, 2880, s.header.position, s.target_point);
    place_box_and_target(s.shape, s.target, s.target_point, world);
}

}  // namespace

i32 serpent_run(void* record) {
    SerpentRecord& s = rec(record);
    EnemyRecord& e = s.header;
    if (!(s.flags & kSerpentEntered)) {
        s.flags |= kSerpentEntered | kSerpentWorld;
        enemy_appeared(&e);
        s.surface = kSurfaceUndecided;
        s.crossing_mask = 6;
        s.dives = s.surfacings = 0;
        step_script_init(&s.cursor, g_scripts.start(e.parameter & 3));
        s.segment_damage = 0;
    }
    if (serpent_head_damage(s)) return 1;
    if (!(s.flags & kSerpentNoSurface)) serpent_surface_check(e.position, &s.surface, s.crossing_mask, &s.dives, &s.surfacings, s);
    // The script must run before the segments, because it places them on the path. They then take
    // hits and draw at this frame's position, and on the release frame they already run their free
    // state.
    const bool script_ended = step_script_run(&s.cursor, &s) != 0;
    const bool segments = serpent_run_segments(s);
    if (e.state != serpent_run) return 0;  // a segment's hit destroyed the head
    // The head waits for its last segment even when it is off screen itself, since ending frees
    // the segments' models. Leaving this way counts as an escape, not a kill.
    if (!segments && (serpent_offscreen(s) || script_ended)) {
        target_release_locks(&s.target);
        enemy_escaped(&e);
        e.state = serpent_end;
        return 1;
    }
    serpent_draw(s);
    return 0;
}

i32 serpent_head_death(void* record) {
    SerpentRecord& s = rec(record);
    EnemyRecord& e = s.header;
    if (!(s.flags & kSerpentDead)) {
        target_release_locks(&s.target);
        // Linked segments burst one after another once the head dies. Released ones keep their own
        // state and fly on until shot down or out of the window.
        if (!(s.flags & kSerpentReleased))
            for (SerpentSegment& g : s.segments)
                if (g.state) {
                    g.state = serpent_segment_delayed_burst;
                    g.counter = 0;
                }
        s.step_frames = 0;
        s.flags |= kSerpentDead;
    }
    // step_frames was zeroed just above, so the explosion appears only on the first frame. The
    // head is no longer drawn; this state lives on to run the remaining segments.
    if (s.step_frames++ == 0) {
        const LongVector* at = as_vector(e.position);
        const LongVector* v = as_vector(e.velocity);
        if (s.flags & kSerpentLockKill) spawn_destruction_effect_world(&s.target, kEffectExplosionSprite2, at, v, 4096, 0);
        else spawn_effect_at_world(0, at, v, 4096, 0);
        spawn_effect_at_point_moving(at, v, 16, &kBurstStyle[g_game_mode != 0 ? 1 : 0], 0);
    }
    const bool segments = serpent_run_segments(s);
    model_parts_flash_pairs(&s.flash_state, s.models, 0, kFlashPairs, kHeadParts);
    if (segments) return 0;
    e.state = serpent_end;
    return 1;
}

i32 serpent_end(void* record) {
    SerpentRecord& s = rec(record);
    target_release_locks(&s.target);
    serpent_free(s);
    s.header.state = nullptr;
    return 0;
}

// ---- Movement script steps ----------------------------------------------------------------------

i32 serpent_step_start(StepScriptCursor* cursor, void* record) {
    SerpentRecord& s = rec(record);
    const i32 speed = step_operand(cursor);
    serpent_path_reset(s);
    // Staggers the roll by 13 degrees per segment: index 1 starts at 2366. The path update then
    // turns all of them at the same rate, so the twist along the body stays.
    for (i32 k = 0; k < kSerpentSegments; ++k) s.segments[k].angles[0] = u16(k * 13 * 65536 / 360);
    s.path_speed = i16(speed);
    step_end(cursor);
    return 0;
}

i32 serpent_step_bias(StepScriptCursor* cursor, void* record) {
    SerpentRecord& s = rec(record);
    s.draw_bias = i16(step_operand(cursor));
    for (SerpentSegment& g : s.segments) g.draw_bias = s.draw_bias;
    step_end(cursor);
    return 0;
}

i32 serpent_step_origin(StepScriptCursor* cursor, void* record) {
    SerpentRecord& s = rec(record);
    // Moving the origin shifts the whole path at once, because the stored control points are
    // relative to it and need no change.
    for (i32& o : s.origin) o = step_operand(cursor);
    step_end(cursor);
    return 0;
}

i32 serpent_step_glide(StepScriptCursor* cursor, void* record) {
    SerpentRecord& s = rec(record);
    if (step_first_frame(cursor)) {
        s.path_speed_target = i16(step_operand(cursor));
        // Declarators are evaluated left to right, so the operands leave the cursor in script
        // order. Reading them inside one argument list would not guarantee that.
        const i32 a = step_operand(cursor), b = step_operand(cursor), d = step_operand(cursor);
        Matrix m{};
        rot_matrix_zy(a >> 4, b >> 4, &m);
        const ShortVector v{i16(d), 0, 0, 0};
        LongVector r;
        apply_matrix(&m, &v, &r);
        serpent_path_push(s, {s.last_point[0] + r.x, s.last_point[1] + r.y, s.last_point[2] + r.z});
        s.step_frames = 0;
    } else {
        // Closes a fortieth of the gap each frame. The division truncates, so a gap under 40
        // stays: heading from 300 to 150, the speed goes to 297 first and can get no lower than
        // 189.
        s.path_speed = i16(s.path_speed + (s.path_speed_target - s.path_speed) / 40);
        s.path_parameter += s.path_speed;
    }
    // A new piece starts up to 4097 short of the end, so at a steady 300 a frame it takes about 14
    // advances before the step finishes.
    if (s.path_parameter < kSerpentPathEnd) {
        serpent_path_update(&s, false);
        ++s.step_frames;
        return 0;
    }
    step_end(cursor);
    return 0;
}

i32 serpent_step_leave(StepScriptCursor* cursor, void* record) {
    SerpentRecord& s = rec(record);
    EnemyRecord& e = s.header;
    if (step_first_frame(cursor)) {
        // Places head and segments one last time, now in playfield coordinates. This has to come
        // before the release and before the world flag is cleared, or the new states would read
        // world positions as playfield ones.
        serpent_path_update(&s, true);
        s.step_frames = 0;
        release_segments(s);
        s.flags = (s.flags & ~kSerpentWorld) | kSerpentLeaving | kSerpentReleased | kSerpentNoSurface;
        s.target.hit_points = std::min(s.target.hit_points, kSerpentReleasedHitPoints);
        for (i16& a : s.angle_speeds) a = 0;
        for (i32& v : e.velocity) v = 0;
    }
    e.angles[1] = approach_angle16(e.angles[1], 0, &s.angle_speeds[1], 384);
    e.angles[2] = approach_angle16(e.angles[2], 16384, &s.angle_speeds[2], 384);
    // Eases towards a speed of 512 along the heading, a 32nd of the gap each frame: from rest and
    // facing straight along x, the first step is 16.
    e.velocity[0] += (fixed_cos(e.angles[2] >> 4) * 512 / 4096 - e.velocity[0]) / 32;
    e.velocity[1] += (fixed_sin(e.angles[2] >> 4) * 512 / 4096 - e.velocity[1]) / 32;
    // Below height 0 the head rises towards a speed of 256; once at or above 0 the vertical motion
    // stops at once.
    if (e.position[2] < 0) e.velocity[2] += (256 - e.velocity[2]) / 12;
    else e.velocity[2] = 0;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    if (++s.step_frames >= u16(kSerpentLeaveFrames)) step_end(cursor);
    return 0;
}

// ---- Segments ----------------------------------------------------------------------------------

i32 serpent_segment_linked(void* segment, void* owner) {
    SerpentSegment& g = seg(segment);
    SerpentRecord& s = rec(owner);
    if (!(g.flags & kSerpentEntered)) {
        g.flags |= kSerpentEntered | kSerpentWorld;
        g.surface = kSurfaceUndecided;
        g.crossing_mask = g.dives = g.surfacings = 0;
        g.free = g.own_damage = 0;
        g.wing_angle = 0;
        // Starting from the current position makes the first measured movement zero, so the wings
        // do not jump on the first frame.
        std::copy(g.position, g.position + 3, g.previous);
    }
    serpent_surface_check(g.position, &g.surface, g.crossing_mask, &g.dives, &g.surfacings, s);
    serpent_segment_damage(g, s);
    serpent_segment_wings(g);
    serpent_segment_draw(g);
    return 0;
}

i32 serpent_segment_free(void* segment, void* owner) {
    SerpentSegment& g = seg(segment);
    SerpentRecord& s = rec(owner);
    if (!(g.flags & kSerpentEntered)) {
        g.flags |= kSerpentEntered;
        step_script_init(&g.cursor, g_segment_script.start());
        // From here the segment loses its own hit points instead of the head's, and its wings fold
        // by its own velocity.
        g.free = g.own_damage = 1;
        for (i16& a : g.angle_speeds) a = 0;
    }
    // Returning 1 has the burst state run in the same pass, so a destroyed segment is neither
    // moved nor drawn again as a live one.
    if (serpent_segment_damage(g, s)) {
        encroachment_lower(kReleasedGauge);
        return 1;
    }
    if (serpent_segment_offscreen(g)) return 1;
    step_script_run(&g.cursor, &g);
    serpent_segment_wings(g);
    serpent_segment_draw(g);
    return 0;
}

i32 serpent_segment_delayed_burst(void* segment, void*) {
    SerpentSegment& g = seg(segment);
    if (!(g.flags & kSerpentDead)) {
        g.flags |= kSerpentDead;
        target_release_locks(&g.target);
    }
    serpent_segment_draw(g);
    // The delay grows by 5 frames per index, so the bursts run down the body. Index 0 bursts on
    // the first call; index 3 waits out 15 calls and goes on the 16th.
    if (g.counter++ < g.index * 5) return 0;
    g.state = serpent_segment_burst;
    return 1;
}

i32 serpent_segment_burst(void* segment, void*) {
    SerpentSegment& g = seg(segment);
    g.flags |= kSerpentDead;
    target_release_locks(&g.target);
    const LongVector* at = as_vector(g.position);
    const LongVector* v = as_vector(g.velocity);
    const u32* style = &kBurstStyle[g_game_mode != 0 ? 1 : 0];
    const bool world = (g.flags & kSerpentWorld) != 0;
    if (g.flags & kSerpentLockKill) {
        if (world) {
            spawn_destruction_effect(&g.target, 0x10015, at, v, 3686, 0);
            spawn_sprite_effect_moving(at, v, 16, style, 0);
        } else {
            spawn_destruction_effect_world(&g.target, kEffectExplosionSprite2, at, v, 3686, 0);
            spawn_effect_at_point_moving(at, v, 16, style, 0);
        }
    } else if (world) {
        spawn_effect_at(0x10000, at, v, 3686, 0);
        spawn_sprite_effect_moving(at, v, 16, style, 0);
    } else {
        spawn_effect_at_world(0, at, v, 3686, 0);
        spawn_effect_at_point_moving(at, v, 16, style, 0);
    }
    vibration_request(96, 1);
    g.state = serpent_segment_end;
    return 1;
}

i32 serpent_segment_end(void* segment, void*) {
    SerpentSegment& g = seg(segment);
    // Ending takes two calls: the first releases the locks, the second clears the state. The owner
    // therefore still counts the segment as alive for one more frame.
    if (!(g.flags & kSegmentEnding)) {
        g.flags |= kSegmentEnding;
        target_release_locks(&g.target);
        return 0;
    }
    g.state = nullptr;
    return 0;
}

// ---- A released segment's steps ------------------------------------------------------------------

i32 serpent_seg_step_wait(StepScriptCursor* cursor, void* segment) {
    SerpentSegment& g = seg(segment);
    if (step_first_frame(cursor)) {
        const i32 mode = step_operand(cursor);
        // Operand 0 releases the segments from the front, any other value from the back. Index 2
        // with operand 0 gets 10, and since the step ends below zero it lasts 11 frames.
        g.step.wait = (mode == 0 ? g.index : 5 - g.index) * 5;
    }
    serpent_seg_relax(g);
    if (--g.step.wait < 0) step_end(cursor);
    return 0;
}

i32 serpent_seg_step_scatter(StepScriptCursor* cursor, void* segment) {
    SerpentSegment& g = seg(segment);
    SerpentScatter& c = g.step.scatter;
    if (step_first_frame(cursor)) {
        encroachment_raise(kReleasedGauge);
        i32 d = (6 - g.index) * 4096;
        if (g.index & 1) d = -d;
        // Each axis brakes evenly to a stop after 26 frames, and 676 is 26 squared. The distance
        // covered is -338 times the acceleration, in 256ths, which comes to d. Index 0 moves 24576
        // along x and index 1 moves 20480 the other way, fanning the segments out.
        c.accel[0] = (-d * 512) / 676;
        c.accel[1] = ((-12288 - library_rand() / 8) * 512) / 676 + 1;
        // Aims for a displacement of minus the current height, so the segment ends the scatter at
        // about z 0, where the attack keeps it.
        c.accel[2] = (g.position[2] * 512) / 676;
        for (int i = 0; i < 3; ++i) {
            // The start speed is -26.5 times the acceleration, the half being added apart to stay
            // in integers. The speed thus crosses zero between frames 26 and 27, when the step
            // ends.
            c.speed[i] = -26 * c.accel[i] - c.accel[i] / 2;
            c.accum[i] = g.position[i] * 256;
        }
        c.frames = 0;
    }
    for (int i = 0; i < 3; ++i) {
        c.speed[i] += c.accel[i];
        c.accum[i] += c.speed[i];
        g.position[i] = c.accum[i] >> 8;
    }
    serpent_seg_relax(g);
    if (++c.frames >= 27) step_end(cursor);
    return 0;
}

i32 serpent_seg_step_attack(StepScriptCursor* cursor, void* segment) {
    SerpentSegment& g = seg(segment);
    SerpentAttack& a = g.step.attack;
    const PlayerRecord& player = g_players[0];
    auto toward_player = [&] {
        return u16(fixed_atan2(player.y - g.position[1], player.x - g.position[0]) * 16);
    };
    if (step_first_frame(cursor)) {
        a.wanted = toward_player();
        // The direction of travel is half a turn from the body's heading, so the segment flies
        // with its x axis pointing backwards. The body heading is derived back from it each frame.
        a.turn = u16(g.angles[2] + 32768);
        a.turn_speed = a.roll_speed = 0;
        a.homing = 150;
        // Higher indices wait 10 frames longer each, with a random part on top. With a random part
        // of 0, index 0 fires on frame 30 and index 5 on frame 80.
        a.shot_timer = i16(((library_rand() >> 13) + g.index + 3) * 10);
        a.shots = i16(rank_lerp_split(0, 0, 2, 10));
        for (i32& v : g.velocity) v = 0;
    }
    g.angles[1] = approach_angle16(g.angles[1], 0, &g.angle_speeds[1], 512);
    if (a.shots > 0 && --a.shot_timer <= 0) {
        const LockTarget& t = g.target;
        // This window is narrower than the one that ends the segment. Outside it no shot appears,
        // yet the timer restarts and one of the shots is still used up.
        if (t.screen_x >= -160 && t.screen_x <= 160 && t.screen_y >= -100 && t.screen_y <= 64) {
            const AnglePair pair{1, 0};
            spawn_shot(0, as_vector(g.position), 1, &pair, i16(rank_lerp(4, 6)), u16(-20), 0);
        }
        a.shot_timer = i16((library_rand() * 5) / 8192 + rank_lerp(100, 20));
        --a.shots;
    }
    // The player is tracked for 150 frames. After that the wanted direction is frozen and the
    // segment flies on towards it; this step never ends itself, so only a kill or the screen
    // window stops it.
    if (a.homing > 0) {
        --a.homing;
        a.wanted = toward_player();
    }
    a.turn = approach_angle16(a.turn, a.wanted, &a.turn_speed, 896);
    g.angles[2] = u16(a.turn - 32768);
    // The body banks in proportion to how fast it turns: a turn speed of 100 asks for a roll of
    // 1300, about 7 degrees.
    g.angles[0] = approach_angle16(g.angles[0], a.turn_speed * 13, &a.roll_speed, 320);
    // Eases towards a speed of 1280 in the direction of travel, so a sharp turn swings wide. The
    // vertical velocity stays at the zero set on entry.
    g.velocity[0] += (fixed_cos(a.turn >> 4) * 1280 / 4096 - g.velocity[0]) / 40;
    g.velocity[1] += (fixed_sin(a.turn >> 4) * 1280 / 4096 - g.velocity[1]) / 40;
    for (int i = 0; i < 3; ++i) g.position[i] += g.velocity[i];
    return 0;
}
