/*
 * Stores recent positions in a ring and draws them as a strip of textured quads, and scatters dots
 * from a centre along fixed velocities. A trail must be initialised before it is pushed, tested or
 * drawn: that step fixes widths, colours and textures by age, so a push moves only the head and
 * later walks go back in time from there. A spark burst fixes its velocities once, and its steps
 * derive positions from the frame number.
 */
#include "game/draw2d/trail.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"
#include "game/render/projection.h"
#include "game/runtime/random.h"

namespace {

constexpr i32 kFailed = i32(0x80000000u);
inline i32 sin12(i32 a) { return g_sincos_table[a & 4095].sin; }
inline i32 cos12(i32 a) { return g_sincos_table[a & 4095].cos; }

PacketUV uv_of(u16 w) { return {u8(w), u8(w >> 8)}; }

u32 mark_failure(u32 flag) { return (flag & kProjectionFailMask) ? flag | 0x80000000u : flag; }

}  // namespace

void trail_init(Trail* trail, const TrailStyle* style, const Ptr32<const TrailTexture>* textures, ShortVector* points,
                PacketFT4* quads) {
    const i32 n = std::clamp<i32>(style->segments, 0, 127);
    trail->quads[0] = quads;
    trail->quads[1] = quads + n;
    trail->points = points;
    trail->last_point = points + n;
    trail->n = i8(n);
    // -1 means no point at all; the first push makes it 0, one point and no segment, which is why
    // trail_draw works on segment_count + 1 points.
    trail->segment_count = -1;
    trail->head = 0;
    if (n == 0) return;
    // Element 0 gets the full head width and element n - 1 stops one step short of the tail width:
    // head 16, tail 4 and n 4 give 16, 13, 10, 7. Element n gets no width, and trail_draw reads
    // none from it.
    for (i32 i = 0; i < n; ++i) points[i].pad = i16(style->tail_width + (style->head_width - style->tail_width) * (n - i) / n);
    auto channel = [n](u8 head, u8 tail, i32 j) {
        // A trail of one segment has only the head colour.
        if (n == 1) return head;
        return u8(tail + (head - tail) * (n - 1 - j) / (n - 1));
    };
    for (i32 b = 0; b < 2; ++b) {
        for (i32 j = 0; j < n; ++j) {
            PacketFT4* q = init_textured_quad_packet(&quads[b * n + j]);
            q->tag = 9u << 24;
            q->r = channel(style->head_r, style->tail_r, j);
            q->g = channel(style->head_g, style->tail_g, j);
            q->b = channel(style->head_b, style->tail_b, j);
            const TrailTexture& t = *textures[j];
            q->uv0 = uv_of(t.uv0);
            q->clut = t.clut;
            q->uv1 = uv_of(t.uv1);
            q->tpage = t.tpage;
            q->uv2 = uv_of(t.uv2);
            q->uv3 = uv_of(t.uv3);
        }
    }
}

void trail_push(Trail* trail, const i16 position[3]) {
    // The ring has n + 1 places, so head wraps after n, not n - 1. A push leaves the pad field
    // alone because the width there belongs to an age, not to the position stored beside it.
    trail->head = i8(trail->head + 1 > trail->n ? 0 : trail->head + 1);
    trail->segment_count = i8(std::min<i32>(trail->segment_count + 1, trail->n));
    ShortVector& p = trail->points[trail->head];
    p.x = position[0];
    p.y = position[1];
    p.z = position[2];
}

void trail_push_converted(Trail* trail, const i32 world[3]) {
    // The shift rounds down, so -1 stays -1 and 1000 becomes 31; the hit test multiplies back and
    // sees 992.
    const i16 p[3] = {i16(world[0] >> 5), i16(world[1] >> 5), i16(world[2] >> 5)};
    trail_push(trail, p);
}

TrailHooks g_trail_hooks;

i32 trail_hit_test(Trail* trail, i32 n) {
    // Before the first push the head point holds no position yet: nothing
    // is tested.
    if (trail->segment_count < 0 || !g_trail_hooks.segment_hits_player) return 0;
    const auto hits = g_trail_hooks.segment_hits_player;
    auto world = [&](i32 index) {
        const ShortVector& p = trail->points[index];
        return LongVector{p.x * 32, p.y * 32, p.z * 32};
    };
    i32 index = trail->head;
    LongVector a = world(index);
    if (i32 r = hits(&a, &a)) return r;
    // Limiting n to the segments pushed so far keeps the walk off ring places that hold no
    // position yet.
    const i32 segments = std::min<i32>(n, trail->segment_count);
    for (i32 s = 0; s < segments; ++s) {
        const i32 older = index == 0 ? trail->n : index - 1;
        LongVector b = world(older);
        if (i32 r = hits(&a, &b)) return r;
        a = b;
        index = older;
    }
    return 0;
}

u32 trail_draw(Trail* trail) {
    load_eye_matrix();
    const i32 count = trail->segment_count;
    if (count < 0) return 0;
    const i32 ring = trail->n + 1, total = count + 1;
    ScreenXY xy[128];
    i32 depth[128];
    u32 flags[128];
    const ShortVector* pts = trail->points;
    // Age 0 is the head. Adding ring before the remainder keeps the index from going negative:
    // head 1, age 3 and ring 9 give place 7.
    auto point = [&](i32 age) { return &pts[(trail->head - age + ring) % ring]; };
    i32 cue = 0;
    i32 k = 0;
    for (; total - k >= 3; k += 3) {
        u32 flag = 0;
        project_three(point(k), point(k + 1), point(k + 2), &xy[k], &xy[k + 1], &xy[k + 2], &cue, &flag);
        depth[k] = g_depth_queue.SZ1, depth[k + 1] = g_depth_queue.SZ2, depth[k + 2] = g_depth_queue.SZ3;
        // The three share the flag word of the one projection.
        flags[k] = flags[k + 1] = flags[k + 2] = mark_failure(flag);
    }
    for (; k < total; ++k) {
        u32 flag = 0;
        project_vertex(point(k), &xy[k], &cue, &flag);
        depth[k] = g_depth_queue.SZ3;
        flags[k] = mark_failure(flag);
    }
    auto failed = [&](i32 i) { return i32(flags[i]) < 0; };
    // Half-width offsets across the direction from point `from` toward
    // point `to`, for a width word at a depth.
    auto offsets = [&](i32 from, i32 to, i32 width, i32 at_depth, i32* ox, i32* oy) {
        // A quarter turn (1024) makes the direction perpendicular. With cosine 4096, width 16 and
        // depth 1000 the offset is 92274 >> 15, or 2 pixels to either side.
        const i32 a = (fixed_atan2(xy[to].y - xy[from].y, xy[to].x - xy[from].x) + 1024) & 4095;
        const i64 d = std::max(at_depth, 1);  // a zero depth would divide by zero
        *ox = i32((i64(cos12(a)) * width * 1408 / d) >> 15);
        *oy = i32((i64(sin12(a)) * width * 1408 / d) >> 15);
    };
    PacketFT4* q = trail->quads[g_packet_buffer_index & 1];
    u32 last_flag = flags[0];
    if (total < 2) return last_flag;
    i32 ox, oy;
    if (!failed(0)) {
        offsets(1, 0, pts[0].pad, depth[0], &ox, &oy);
        q[0].xy0 = {i16(xy[0].x + ox), i16(xy[0].y + oy)};
        q[0].xy1 = {i16(xy[0].x - ox), i16(xy[0].y - oy)};
    }
    for (k = 1; k <= count; ++k) {
        last_flag = flags[k];
        if (failed(k)) break;
        // The angle runs from the older to the newer point, as it does at the head, which keeps
        // xy2 and xy3 on the same sides as xy0 and xy1 so the strip does not twist.
        offsets(k, k - 1, pts[k - 1].pad, depth[k], &ox, &oy);
        q[k - 1].xy2 = {i16(xy[k].x + ox), i16(xy[k].y + oy)};
        q[k - 1].xy3 = {i16(xy[k].x - ox), i16(xy[k].y - oy)};
        // Sharing the joint leaves no gap between neighbours. The oldest quad has no successor,
        // and q[n] would lie beyond this buffer's quads.
        if (k < trail->n) {
            q[k].xy0 = q[k - 1].xy2;
            q[k].xy1 = q[k - 1].xy3;
        }
        // The sum shifted by 5 is the mean depth over 16: 1000 and 1100 give entry 65.
        if (!failed(k - 1)) ot_link_if_drawable(&g_current_ot[(depth[k - 1] + depth[k]) >> 5], &q[k - 1]);
    }
    return last_flag;
}

namespace {

// rand mod range; a zero range gives 0 (the draw is still taken).
i32 random_below(i32 range) {
    const i32 r = library_rand();
    return range == 0 ? 0 : r % range;
}

}  // namespace

void spark_burst_init(SparkBurst* burst, SparkParticle* particles, const SparkStyle* style, const i32 world[3],
                      const u16 angles[2]) {
    burst->colours = Ptr32<const u32>::from_word(style->colours.addr - 4);
    for (int i = 0; i < 3; ++i) burst->centre[i] = i16(world[i] >> 5);
    burst->count = style->count;
    burst->duration = style->duration;
    burst->frame = 0;
    for (i32 i = 0; i < style->count; ++i) {
        SparkParticle& p = particles[i];
        // Angle a tilts the velocity toward z and b turns the rest in the x-y plane: a = 1024
        // sends the whole speed along z. Reordering the random draws would change the pattern.
        const i32 a = (random_below(style->angle_a_range) + angles[1] + style->angle_a_base) & 4095;
        const i32 speed = random_below(style->speed_range) + style->speed_base;
        const i32 vz = (sin12(a) * speed) >> 12;
        const i32 h = (cos12(a) * speed) >> 12;
        const i32 b = (random_below(style->angle_b_range) + style->angle_b_base + angles[0]) & 4095;
        p.velocity[0] = i16((sin12(b) * h) >> 12);
        p.velocity[1] = i16((cos12(b) * h) >> 12);
        p.velocity[2] = i16(vz);
        for (PacketTile1& dot : p.dot) dot.tag = 2u << 24;
    }
}

i32 spark_burst_step(SparkBurst* burst, SparkParticle* particles) {
    // The frame stops one past the duration, so a finished burst keeps
    // answering -1 instead of wrapping its 8-bit counter.
    if (burst->frame > burst->duration) return -1;
    burst->frame = u8(burst->frame + 1);
    // A zero duration leaves here, before the division by it.
    if (burst->frame > burst->duration) return -1;
    // A quarter sine slows the dots as they spread: with duration 8, frame 4 gives 2896, about 71
    // percent of the way, and frame 8 gives 4096. The velocity is thus the total displacement, not
    // a per-frame step.
    const i32 f = sin12(burst->frame * 1024 / burst->duration);
    load_eye_matrix();
    const u32 colour = burst->colours[burst->frame];
    for (i32 i = 0; i < burst->count; ++i) {
        SparkParticle& p = particles[i];
        ShortVector v;
        v.x = i16(burst->centre[0] + ((p.velocity[0] * f) >> 12));
        v.y = i16(burst->centre[1] + ((p.velocity[1] * f) >> 12));
        v.z = i16(burst->centre[2] + ((p.velocity[2] * f) >> 12));
        v.pad = 0;
        ScreenXY xy;
        i32 cue = 0;
        u32 flag = 0;
        i32 depth = project_vertex(&v, &xy, &cue, &flag);
        if (clamp_ot_depth(&depth, i32(mark_failure(flag))) != 0) continue;
        PacketTile1& dot = p.dot[g_packet_buffer_index & 1];
        set_word1(&dot, colour);
        dot.xy = xy;
        ot_add_packet(&g_current_ot[depth / 4], &dot);
    }
    return burst->frame >= burst->duration ? 1 : 0;
}
