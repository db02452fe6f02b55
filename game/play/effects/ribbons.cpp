// Ribbons: the point ring, its drift, the strip drawing and the two ways
// of stopping (shrink from the tail, fade from the head).
#include "game/play/effects/ribbons.h"

#include <algorithm>
#include "game/play/effects/effect_draw.h"
#include "game/render/ot_links.h"
#include "game/runtime/heap.h"
#include "game/runtime/packet_words.h"

namespace {

constexpr u16 kNewBrightness = 255;
constexpr i32 kMinPoints = 3;
// The last ten segments toward the tail fade out (x / 128); the tail-most
// drawn one is black.
constexpr i32 kTailFade[10] = {128, 115, 102, 89, 76, 64, 51, 38, 25, 0};
// Counted in points, the last one included: with 20 points in use, point 9 gets the first factor
// (unchanged) and points 18 and 19 both get 0.
constexpr i32 kTailFadeSegments = 11;
constexpr i32 kFadeSteps = 2;      // points faded a frame
constexpr i32 kFadeReach = 10;     // points after the faded one that lose an eighth

i32 ribbon_run(void* record);
i32 ribbon_shrink(void* record);
i32 ribbon_fade(void* record);

RibbonEffect& ribbon(void* record) { return *static_cast<RibbonEffect*>(record); }

// Frees whichever buffers exist, so it also serves an init in which only one allocation succeeded.
i32 ribbon_end(RibbonEffect& r) {
    if (r.points) mem_free(r.points.get());
    if (r.packets) mem_free(r.packets.get());
    r.points = nullptr;
    r.packets = nullptr;
    return effect_draw::end(&r);
}

// Index 0 is the newest point. Adding max_points keeps the dividend positive for i up to
// max_points - 1: with head 1 and 8 points, i = 3 gives slot 6.
i32 ring_index(const RibbonEffect& r, i32 i) { return (r.head - i + r.max_points) % r.max_points; }
RibbonPoint& point(RibbonEffect& r, i32 i) { return r.points.get()[ring_index(r, i)]; }
const RibbonPoint& point(const RibbonEffect& r, i32 i) { return r.points.get()[ring_index(r, i)]; }

// The ribbon behind a handle, or null (gone, or not a ribbon).
RibbonEffect* ribbon_from(ObjectHandle* handle) {
    EffectRecord* e = effect_from_handle(handle);
    if (!e || e->type_id != kEffectRibbon) {
        handle->slot = kNoSlot;
        return nullptr;
    }
    // The cast relies on the EffectRecord being the first member of RibbonEffect.
    return reinterpret_cast<RibbonEffect*>(e);
}

// Point i from the head, its two edges projected; false on a projection
// error.
bool project_edges(const RibbonEffect& r, const RibbonPoint& p, effect_draw::Projected out[2]) {
    const bool world = r.effect.work & 1;
    i32 offset[3] = {0, 0, 0};
    if (world) {
        load_world_eye_rotation();
        for (i32 k = 0; k < 3; ++k) offset[k] = g_world_eye_matrix.t[k];
    } else {
        load_eye_matrix();
    }
    for (i32 e = 0; e < 2; ++e) {
        const ShortVector& d = p.edges[e];
        out[e] = effect_draw::project(effect_draw::short_vector(p.geometry.x + d.x + offset[0],
                                                                p.geometry.y + d.y + offset[1],
                                                                p.geometry.z + d.z + offset[2]));
        if (!out[e].ok()) return false;
    }
    return true;
}

// Segment i's colour (counted from the head).
void segment_colour(const RibbonEffect& r, i32 i, u8 out[3]) {
    const RibbonPoint& p = point(r, i);
    for (i32 k = 0; k < 3; ++k) {
        const i32 head = r.head_colour[k], tail = r.tail_colour[k];
        // The blend runs over the ring's capacity, not the points in use, so a ribbon still
        // filling shows only the start of it: with 5 points of 20 the last is 4/20 of the way to
        // the tail colour.
        i32 c = (head + (tail - head) * i / r.max_points) * p.brightness / 256;
        const i32 f = i - (r.count - kTailFadeSegments);
        // The last point gives f = 10, hence the limit. Below 11 points even the head lies inside
        // the fade: with 3 points it gets 25 / 128, and with 2 the whole strip is black.
        if (f >= 0) c = c * kTailFade[std::min(f, 9)] / 128;
        out[k] = u8(std::clamp(c >> 8, 0, 255));
    }
}

void ribbon_draw(RibbonEffect& r) {
    const u32 buffer = effect_draw::buffer();
    effect_draw::Projected near[2], far[2];
    if (r.count < 2 || !project_edges(r, point(r, 0), near)) return;
    for (i32 i = 0; i + 1 < r.count; ++i) {
        // Each point is projected once, since far becomes the next near. A failed projection
        // leaves the rest of the strip toward the tail undrawn this frame.
        if (!project_edges(r, point(r, i + 1), far)) return;
        // The packet goes with the ring slot of the segment's newer point, one for each display
        // buffer, so building this frame leaves the other buffer's quads alone.
        LaserQuad& q = r.packets.get()[ring_index(r, i) * 2 + buffer];
        u8 a[3], b[3];
        segment_colour(r, i, a);
        segment_colour(r, i + 1, b);
        q.quad.r = a[0], q.quad.g = a[1], q.quad.b = a[2];
        set_rgb_bytes(&q.quad.rgb1, a);
        set_rgb_bytes(&q.quad.rgb2, b);
        set_rgb_bytes(&q.quad.rgb3, b);
        q.quad.xy0 = {near[0].xy.x, near[0].xy.y};
        q.quad.xy1 = {near[1].xy.x, near[1].xy.y};
        q.quad.xy2 = {far[0].xy.x, far[0].xy.y};
        q.quad.xy3 = {far[1].xy.x, far[1].xy.y};
        // Four depths of 1600 give 400 here and table entry 100 below; entry 0 is never used.
        const i32 depth = (near[0].sz + near[1].sz + far[0].sz + far[1].sz) / 4 / 4;
        ot_link_pair(&g_current_ot[std::clamp(depth / 4, 1, kSceneOtSize - 1)], &q);
        near[0] = far[0], near[1] = far[1];
    }
}

// Every point drifts; a full ring pulls its oldest point halfway toward its
// neighbour on odd frames. Then the strip is drawn.
void ribbon_move_and_draw(RibbonEffect& r) {
    const LongVector drift{r.effect.second[0], r.effect.second[1], r.effect.second[2]};
    // Drift adds up in position at full resolution and geometry is derived afresh below. A drift
    // of 8 would vanish if shifted by 5 first; this way it moves geometry one unit every fourth
    // frame.
    for (i32 i = 0; i < r.count; ++i) {
        RibbonPoint& p = point(r, i);
        p.position.x += drift.x, p.position.y += drift.y, p.position.z += drift.z;
    }
    // On the next even frame an emitting ribbon with a full ring overwrites its oldest point, and
    // the tail would jump a whole segment. This splits the jump: with the oldest at 0 and its
    // neighbour at 100, the end passes through 50.
    if (r.count == r.max_points && (r.frame & 1) && r.count >= 2) {
        RibbonPoint &oldest = point(r, r.count - 1), &next = point(r, r.count - 2);
        oldest.position.x += (next.position.x - oldest.position.x) / 2;
        oldest.position.y += (next.position.y - oldest.position.y) / 2;
        oldest.position.z += (next.position.z - oldest.position.z) / 2;
    }
    for (i32 i = 0; i < r.count; ++i) {
        RibbonPoint& p = point(r, i);
        p.geometry = {p.position.x >> 5, p.position.y >> 5, p.position.z >> 5};
    }
    ribbon_draw(r);
    ++r.frame;
}

void add_point(RibbonEffect& r) {
    // Once the ring is full, the slot the head moves to is the oldest point's, so that point is
    // dropped without shifting the others.
    r.head = i16((r.head + 1) % r.max_points);
    r.count = i16(std::min<i32>(r.count + 1, r.max_points));
    RibbonPoint& p = point(r, 0);
    p.position = {r.effect.position[0], r.effect.position[1], r.effect.position[2]};
    for (i32 e = 0; e < 2; ++e) {
        const i32 w = e == 0 ? r.half_width : -i32(r.half_width);
        const Matrix& m = r.orientation;
        // The orientation's second column, with 4096 as 1.0. The edges are fixed here, so a later
        // turn of the owner affects new points only.
        p.edges[e] = effect_draw::short_vector((m.m[0][1] * w) >> 12, (m.m[1][1] * w) >> 12, (m.m[2][1] * w) >> 12);
    }
    p.brightness = kNewBrightness;
}

// Not set since the last run: the owner is gone.
bool refreshed(RibbonEffect& r) {
    // Reading clears the mark, so call this at most once a run.
    const bool set = r.set != 0;
    r.set = 0;
    return set;
}

i32 ribbon_run(void* record) {
    RibbonEffect& r = ribbon(record);
    if (!refreshed(r)) return ribbon_end(r);
    if (r.stop_mode != kRibbonRunning) {
        r.flags = (r.flags & ~kRibbonEmitting) | kRibbonEnding;
        // The check above used up the mark and ribbon_fade tests it again, so it is renewed for
        // the change of state.
        r.set = 1;
        r.effect.state = r.stop_mode == kRibbonShrink ? ribbon_shrink : ribbon_fade;
        return 1;
    }
    // One point every other frame: a ring of 16 is full on the 31st run.
    if ((r.flags & kRibbonEmitting) && (r.frame & 1) == 0) add_point(r);
    ribbon_move_and_draw(r);
    return 0;
}

i32 ribbon_shrink(void* record) {
    RibbonEffect& r = ribbon(record);
    // The decrement sits behind the frame test, so a point goes every other frame. The owner's
    // mark is not checked here, so shrinking finishes without further trail_effect_set calls.
    if ((r.frame & 1) == 0 && --r.count <= 0) return ribbon_end(r);
    ribbon_move_and_draw(r);
    return 0;
}

i32 ribbon_fade(void* record) {
    RibbonEffect& r = ribbon(record);
    if (!refreshed(r)) return ribbon_end(r);
    // Each step blanks one point and dims the ten behind it for a soft edge: a point dimmed ten
    // times falls from 255 through 224 and 196 to 70 before it is blanked. 20 points take ten
    // runs, and the tenth ends the ribbon without drawing.
    for (i32 step = 0; step < kFadeSteps && r.fade_index < r.count; ++step, ++r.fade_index) {
        point(r, r.fade_index).brightness = 0;
        for (i32 i = r.fade_index + 1; i <= r.fade_index + kFadeReach && i < r.count; ++i) {
            RibbonPoint& p = point(r, i);
            p.brightness = u16(p.brightness - p.brightness / 8);
        }
    }
    if (r.fade_index >= r.count) return ribbon_end(r);
    ++r.fade_counter;
    ribbon_move_and_draw(r);
    return 0;
}

}  // namespace

i32 ribbon_effect_init(void* record) {
    RibbonEffect& r = ribbon(record);
    r.flags = 0;
    r.count = r.head = r.fade_counter = r.fade_index = r.frame = 0;
    if (r.max_points < kMinPoints) return ribbon_end(r);
    r.points = static_cast<RibbonPoint*>(mem_alloc(r.max_points * sizeof(RibbonPoint)));
    r.packets = static_cast<LaserQuad*>(mem_alloc(r.max_points * 2 * sizeof(LaserQuad)));
    if (!r.points || !r.packets) return ribbon_end(r);
    for (u32 i = 0; i < r.max_points * 2u; ++i) {
        LaserQuad& q = r.packets.get()[i];
        // The blend mode goes into bits 5-6 of the draw mode. Mode and quad are set up once here;
        // ribbon_draw then fills in only colours and corners.
        set_draw_mode_prim_linked(q.mode, u32(r.blend & 3) << 5, addr32(&q.quad));
        init_gouraud_quad_packet(&q.quad)->code = r.semi_transparent ? 0x3A : 0x38;
    }
    r.flags |= kRibbonEmitting;
    r.effect.state = ribbon_run;
    return 0;
}

i32 trail_effect_create(ObjectHandle* out, u16 max_points, u16 length, u8 flags) {
    EffectRecord* e = spawn_effect(kEffectRibbon);
    if (e && !(e->state == ribbon_effect_init)) {
        e->state = nullptr;  // another stage's row: not a ribbon
        e = nullptr;
    }
    if (!e) {
        out->slot = kNoSlot;
        return 0;
    }
    auto& r = *reinterpret_cast<RibbonEffect*>(e);
    r.max_points = max_points;
    r.length = length;
    // Marked in advance, so that the first ribbon_run does not take the new ribbon for an
    // abandoned one.
    r.set = 1;
    r.semi_transparent = flags & 1;
    r.blend = (flags >> 4) & 3;
    r.stop_mode = kRibbonRunning;
    effect_handle_store(out, e);
    return 1;
}

i32 trail_effect_set(ObjectHandle* handle, const LongVector* head, const LongVector* drift, const Matrix* orientation,
                     u32 head_colour, u32 tail_colour, u16 width, u32 mode_bits) {
    RibbonEffect* r = ribbon_from(handle);
    if (!r) return 0;
    r->set = 1;
    for (i32 k = 0; k < 3; ++k) {
        // 0x00804020 is stored as 0x2000, 0x4000, 0x8000. Colours are read at every draw and
        // recolour the whole strip, while head point, width and orientation shape only points
        // added later.
        r->head_colour[k] = u16(((head_colour >> (8 * k)) & 0xFF) << 8);
        r->tail_colour[k] = u16(((tail_colour >> (8 * k)) & 0xFF) << 8);
    }
    r->effect.position[0] = head->x, r->effect.position[1] = head->y, r->effect.position[2] = head->z;
    r->effect.second[0] = drift->x, r->effect.second[1] = drift->y, r->effect.second[2] = drift->z;
    r->half_width = u16(width >> 5);
    r->orientation = *orientation;
    r->effect.work = mode_bits;
    return 1;
}

i32 trail_effect_stop(ObjectHandle* handle, i32 mode) {
    RibbonEffect* r = ribbon_from(handle);
    if (!r) return 0;
    // Only a request: ribbon_run acts on it, after checking the owner's mark, so that run still
    // needs its trail_effect_set. Once the state has changed, stop_mode is not read again and a
    // second call has no effect.
    r->stop_mode = (mode & 1) ? kRibbonFade : kRibbonShrink;
    return 1;
}
