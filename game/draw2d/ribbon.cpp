/*
 * Keeps a ring of world points and turns it into a strip of quads on screen. ribbon_create lays
 * out the ring and fills in widths, colours and packet headers once; ribbon_push writes at the
 * head, ribbon_advance_tail drops the oldest point, and ribbon_draw projects the points from
 * newest to oldest and writes just the corner coordinates. The one segment array is indexed in two
 * ways: positions go by head and tail, widths and quads by advance_count. The packets are linked
 * in place, so the ribbon must stay allocated until the table that holds them has been drawn.
 */
#include "game/draw2d/ribbon.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"
#include "game/render/projection.h"
#include "game/runtime/heap.h"

namespace {

// The result lies in 0..n-1 for a negative i too, where % alone would give a negative index:
// wrap(-1, 8) is 7.
i32 wrap(i32 i, i32 n) { return ((i % n) + n) % n; }

// The signed 12-bit value of an angle.
i32 signed12(i32 a) { return ((a & 4095) ^ 2048) - 2048; }

}  // namespace

Ribbon* ribbon_create(i32 n, i32 start_width, i32 end_width, const RibbonColours colours[2], i32 depth_bias) {
    // The colour ramp divides by n - 2: a ribbon needs three points.
    if (n < 3 || n > 0xFFFF) return nullptr;
    auto* r = static_cast<Ribbon*>(mem_alloc(u32(sizeof(Ribbon) + n * sizeof(RibbonSegment))));
    if (!r) return nullptr;
    r->n = u16(n);
    // The segments follow the header in the same block, so the single mem_free in ribbon_free
    // releases both.
    r->segments = reinterpret_cast<RibbonSegment*>(r + 1);
    RibbonSegment* seg = r->segments.get();
    for (i32 k = 0; k < n; ++k) seg[k].width = i16(start_width + (end_width - start_width) * k / (n - 1));
    for (int b = 0; b < 2; ++b) {
        const RibbonColours& c = colours[b];
        for (i32 k = 0; k < n; ++k) {
            auto& block = seg[k].block[b];
            set_draw_mode_prim_linked(block.mode, 0x20, addr32(&block.quad));
            init_gouraud_quad_packet(&block.quad)->code = 0x3A;
        }
        // Each step's colour also goes to the far edge of the quad before, so neighbouring quads
        // meet without a colour step. With n = 5 and red running from 0 to 90, the near edges of
        // quads 0 to 3 get 0, 30, 60 and 90.
        for (i32 k = 0; k <= n - 2; ++k) {
            u8 ck[3];
            for (int i = 0; i < 3; ++i) ck[i] = u8(c.start[i] + (c.end[i] - c.start[i]) * k / (n - 2));
            PacketG4& q = seg[k].block[b].quad;
            q.r = ck[0], q.g = ck[1], q.b = ck[2];
            set_rgb_bytes(&q.rgb1, ck);
            if (k > 0) {
                PacketG4& before = seg[k - 1].block[b].quad;
                set_rgb_bytes(&before.rgb2, ck);
                set_rgb_bytes(&before.rgb3, ck);
            }
        }
        PacketG4& last = seg[n - 2].block[b].quad;
        set_rgb_bytes(&last.rgb2, c.end);
        set_rgb_bytes(&last.rgb3, c.end);
    }
    r->advance_count = 0;
    r->head = 0;
    r->tail = -1;
    r->depth_bias = depth_bias;
    return r;
}

i32 ribbon_push(Ribbon* ribbon, const i32 world[3]) {
    RibbonSegment& s = ribbon->segments[ribbon->head];
    for (int i = 0; i < 3; ++i) s.position[i] = world[i];
    // Here head equal to tail means a full ring: the oldest point has just been overwritten, so
    // the tail moves on as well. In a new ribbon the tail goes from -1 to 0, the index just
    // written.
    if (ribbon->head == ribbon->tail || ribbon->tail < 0) ribbon->tail = i16(wrap(ribbon->tail + 1, ribbon->n));
    ribbon->head = i16(wrap(ribbon->head + 1, ribbon->n));
    return ribbon->head == 0 ? 1 : 0;
}

i32 ribbon_advance_tail(Ribbon* ribbon) {
    ribbon->advance_count = u16(ribbon->advance_count + 1);
    ribbon->tail = i16(wrap(ribbon->tail + 1, ribbon->n));
    // ribbon_draw takes equal indexes for a full ring of n points, so the caller has to act on
    // this 1 before it draws again.
    return ribbon->head == ribbon->tail ? 1 : 0;
}

void ribbon_draw(Ribbon* ribbon) {
    if (ribbon->tail < 0) return;
    const i32 n_ring = ribbon->n;
    i32 count = ribbon->head - ribbon->tail;
    // With n = 8, head 2 and tail 5, the difference of -3 becomes 5 points: 5, 6, 7, 0 and 1.
    if (count <= 0) count += n_ring;
    RibbonSegment* seg = ribbon->segments.get();
    const u32 buffer = g_packet_buffer_index & 1;

    struct Point {
        ScreenXY xy;
        i32 depth;   // screen depth / 4, 1 .. 16383
        i32 biased;  // with the ribbon's bias, 1 .. 16383
        bool failed;
    };
    Point prev{}, cur{};
    bool before_prev_failed = false;
    i32 prev_angle = 0;
    // The offset across the ribbon for a width at a depth.
    auto offset = [](i32 width, i32 depth, i32 angle, i32* ox, i32* oy) {
        // Very near points would overflow the 16-bit vector: held at its bound.
        const ShortVector v{0, i16(std::clamp(width * 176 / depth, -32768, 32767)), 0, 0};
        // The vector carries eight fraction bits, which the shifts below remove: width 2560 at
        // depth 440 gives 1024, or 4 pixels to each side of the centre line.
        Matrix m;
        rot_matrix_z(angle, &m);
        ShortVector r;
        apply_matrix_short(&m, &v, &r);
        *ox = r.x >> 8;
        *oy = r.y >> 8;
    };
    for (i32 i = 0; i < count; ++i) {
        const RibbonSegment& p = seg[wrap(ribbon->head - 1 - i, n_ring)];
        Matrix m = g_identity_matrix;
        for (int k = 0; k < 3; ++k) m.t[k] = p.position[k] >> 5;
        setup_object_play(&m);
        static const ShortVector kOrigin{0, 0, 0, 0};
        i32 cue = 0;
        u32 flag = 0;
        const i32 z = project_vertex(&kOrigin, &cur.xy, &cue, &flag);
        cur.failed = (flag & kProjectionFailMask) != 0;
        // The floor of 1 lets offset divide by the depth; the bounds on the biased depth keep the
        // table index biased / 4 within 0..4095.
        cur.depth = std::clamp(z, 1, 16383);
        cur.biased = std::clamp(cur.depth + ribbon->depth_bias, 1, 16383);
        if (i > 0) {
            const i32 a_index = wrap(ribbon->advance_count + n_ring + i - 1, n_ring);
            const i32 b_index = wrap(ribbon->advance_count + n_ring + i - 2, n_ring);
            auto& qa = seg[a_index].block[buffer];
            const i32 a = fixed_atan2(cur.xy.y - prev.xy.y, (cur.xy.x - prev.xy.x) * 5 / 8);
            i32 angle = a;
            // Halving the signed difference turns the short way round: from 4000 to 100 it is 196,
            // so the joint angle is -96 + 98 = 2, not the plain average 2050.
            if (i >= 2) angle = signed12(prev_angle) + signed12(a - prev_angle) / 2;
            prev_angle = a;
            i32 ox, oy;
            offset(seg[a_index].width, prev.depth, angle, &ox, &oy);
            qa.quad.xy0 = {i16(prev.xy.x + ox), i16(prev.xy.y + oy)};
            qa.quad.xy1 = {i16(prev.xy.x - ox), i16(prev.xy.y - oy)};
            if (i >= 2) {
                auto& qb = seg[b_index].block[buffer];
                // The near edge of this quad is the far edge of the one before, so that quad is
                // complete, and can be linked, only now.
                qb.quad.xy2 = qa.quad.xy0;
                qb.quad.xy3 = qa.quad.xy1;
                // A quad with a failed end would be drawn across the screen.
                if (!prev.failed && !before_prev_failed) ot_link_pair(&g_current_ot[prev.biased / 4], &qb);
            }
            // No later point will close the last quad, so it is closed here at the oldest point.
            // Two points give one quad; a single point draws nothing.
            if (i == count - 1) {
                offset(seg[wrap(a_index + 1, n_ring)].width, cur.depth, angle, &ox, &oy);
                qa.quad.xy2 = {i16(cur.xy.x + ox), i16(cur.xy.y + oy)};
                qa.quad.xy3 = {i16(cur.xy.x - ox), i16(cur.xy.y - oy)};
                if (!cur.failed && !prev.failed) ot_link_pair(&g_current_ot[cur.biased / 4], &qa);
            }
        }
        before_prev_failed = prev.failed;
        prev = cur;
    }
}

void ribbon_free(Ribbon* ribbon) {
    if (ribbon) mem_free(ribbon);
}
