/*
 * Draws a ribbon behind a script flyer from a ring of sampled points. trail_state holds the
 * current handler: the run samples, draws and integrates, and a fade or a dissolve ends the trail.
 * The ring is read backwards from trail_head, the newest point, and trail_count tells how many
 * points are live. Drawing comes before integrating, so a moved point shows on the next frame.
 * flyer_trail_init must have succeeded before points are added or drawn, since the two blocks it
 * allocates are used without a check.
 */
#include "game/enemies/kinds/flyer_trail.h"

#include <algorithm>
#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kinds/enemy_script_flyer.h"
#include "game/render/group_draw.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"

namespace {

constexpr u32 kPointWords = 511;   // 30 points of 17 words, and one
constexpr u32 kPacketWords = 661;  // 30 segments of 22 words, and one
static_assert(kPointWords * 4 >= kFlyerTrailPoints * sizeof(FlyerTrailPoint));
static_assert(kPacketWords * 4 >= kFlyerTrailPoints * sizeof(FlyerTrailSegment));
constexpr u32 kAdditivePage = 42, kSubtractivePage = 74;
constexpr u32 kSubtractiveBit = 0x1000;
constexpr u8 kQuadCode = 0x3A;  // Gouraud quad, semi-transparent
// Half the ribbon's width in geometry units, equal to 1024 in position units.
constexpr i16 kEdge = 32;
constexpr i32 kFadeSegments = 11;
// Out of 128, for the last ten segments towards the tail; the final 0 lets the ribbon end without
// a hard edge.
constexpr i32 kFade[10] = {128, 115, 102, 89, 76, 64, 51, 38, 25, 0};
// The error summary bit of the geometry engine's flag word.
constexpr u32 kGeometryError = 0x80000000u;

struct Rgb {
    i32 r, g, b;
};
struct ColourRow {
    Rgb start, end;  // 0xFF00 = full
};
constexpr ColourRow kColourRows[kFlyerTrailColourRows] = {
    {{0, 0, 65280}, {0, 0, 65280}},
    {{65280, 0, 0}, {16384, 65280, 0}},
    {{0, 65280, 0}, {0, 0, 65280}},
    {{0, 16384, 16384}, {0, 0, 0}},
    {{20480, 0, 0}, {0, 0, 0}},
    {{12288, 12288, 0}, {0, 0, 0}},
    {{65280, 0, 0}, {65280, 0, 0}},
    {{65280, 49152, 0}, {65280, 49152, 0}},
    {{24576, 65280, 0}, {24576, 65280, 0}},
    {{0, 65280, 40960}, {0, 65280, 40960}},
    {{0, 0, 255}, {0, 0, 65280}},
    {{12288, 0, 160}, {12288, 0, 40960}},
    {{65280, 0, 255}, {65280, 0, 65280}},
    {{49152, 49152, 49152}, {49152, 49152, 49152}},
};

ScriptFlyerRecord& rec(void* record) { return *static_cast<ScriptFlyerRecord*>(record); }

// Wraps an index either way round the ring. The second modulo is for negative ones, as C++ keeps
// the sign: with 30 points, -1 gives 29.
FlyerTrailPoint& point(ScriptFlyerRecord& r, i32 index) {
    return r.trail_points[((index % kFlyerTrailPoints) + kFlyerTrailPoints) % kFlyerTrailPoints];
}

// The row of the parameter's colour bits; rows past the stored ones take
// the first.
const ColourRow& colour_row(u32 parameter) {
    const u32 row = (parameter >> 8) & 15;
    return kColourRows[row < u32(kFlyerTrailColourRows) ? row : 0];
}

// Full colour 65280 at brightness 255 gives 65280 * 255 >> 16 = 254, so a channel stays within its
// byte.
u32 colour_word(const Rgb& accumulator, i32 brightness) {
    const u32 r = u32(accumulator.r * brightness >> 16) & 0xFF;
    const u32 g = u32(accumulator.g * brightness >> 16) & 0xFF;
    const u32 b = u32(accumulator.b * brightness >> 16) & 0xFF;
    return r | g << 8 | b << 16;
}

// The point's edges relative to the head, ready to project.
void edges_from_head(const FlyerTrailPoint& p, const FlyerTrailPoint& head, ShortVector* a, ShortVector* b) {
    // Taken relative to the head because the vectors are 16-bit; the head's place goes into the
    // matrix translation instead. The differences must fit 16 bits.
    const i32 d[3] = {p.geometry[0] - head.geometry[0], p.geometry[1] - head.geometry[1],
                      p.geometry[2] - head.geometry[2]};
    *a = {i16(d[0] + p.edge_a.x), i16(d[1] + p.edge_a.y), i16(d[2] + p.edge_a.z), 0};
    *b = {i16(d[0] + p.edge_b.x), i16(d[1] + p.edge_b.y), i16(d[2] + p.edge_b.z), 0};
}

void set_corner(PacketG4& q, u32 corner, ScreenXY xy, u32 colour) {
    const u8 r = u8(colour), g = u8(colour >> 8), b = u8(colour >> 16);
    switch (corner) {
    // The first colour shares its word with the primitive code, so the code is written along with
    // it.
    case 0: q.r = r, q.g = g, q.b = b, q.code = kQuadCode, q.xy0 = xy; break;
    case 1: q.rgb1 = {r, g, b, 0}, q.xy1 = xy; break;
    case 2: q.rgb2 = {r, g, b, 0}, q.xy2 = xy; break;
    default: q.rgb3 = {r, g, b, 0}, q.xy3 = xy; break;
    }
}

}  // namespace

i32 flyer_trail_init(ScriptFlyerRecord* r) {
    r->trail_count = r->trail_head = 0;
    r->trail_points = static_cast<FlyerTrailPoint*>(mem_alloc_words(kPointWords));
    r->trail_packets = static_cast<FlyerTrailSegment*>(mem_alloc_words(kPacketWords));
    // Returns with trail_state untouched and whichever block was allocated still held;
    // flyer_trail_free accepts either one being null.
    if (!r->trail_points || !r->trail_packets) return 0;
    const u32 page = (r->header.parameter & kSubtractiveBit) ? kSubtractivePage : kAdditivePage;
    for (i32 k = 0; k < kFlyerTrailPoints; ++k) {
        for (FlyerTrailHalf& h : r->trail_packets[k].half) {
            // The blend page does not change during a trail's life, so the draw modes are built
            // once here for both display buffers.
            set_draw_mode_prim(&h.mode_tag, page);
            h.quad.code = kQuadCode;
        }
    }
    r->trail_state = flyer_trail_run;
    return 1;
}

// Clears the pointers and the state as well, so a second call does nothing and the substate loop
// stops.
void flyer_trail_free(ScriptFlyerRecord* r) {
    if (r->trail_points) mem_free(r->trail_points.get());
    if (r->trail_packets) mem_free(r->trail_packets.get());
    r->trail_points = nullptr;
    r->trail_packets = nullptr;
    r->trail_state = nullptr;
}

void flyer_trail_substate_run(ScriptFlyerRecord* r) {
    // A handler returning 1 has set another one that must run this frame, as the two start
    // functions do. One that ends the trail clears trail_state and returns 0.
    while (r->trail_state && r->trail_state(r) != 0) {
    }
}

i32 flyer_trail_run(void* record) {
    ScriptFlyerRecord& r = rec(record);
    // The new point goes in before the draw, which then holds it at the flyer's place until the
    // next sample is taken.
    if ((r.flags & kFlyerSampling) && r.frame_counter % 3 == 0) flyer_trail_add_point(&r);
    flyer_trail_draw(&r, true);
    flyer_trail_integrate(&r);
    return 0;
}

// Needs p->geometry set beforehand and equal to the draw matrix's translation; any difference
// would end up in the edges.
void flyer_trail_point_edges(ScriptFlyerRecord* r, FlyerTrailPoint* p) {
    const Matrix& m = r->draw_matrix;
    for (i16 side : {kEdge, i16(-kEdge)}) {
        const ShortVector v{0, side, 0, 0};
        LongVector out;
        apply_matrix(&m, &v, &out);
        // The draw translation is the position >> 5: the offset is the
        // rotated edge alone.
        const ShortVector edge{i16(out.x + m.t[0] - p->geometry[0]), i16(out.y + m.t[1] - p->geometry[1]),
                               i16(out.z + m.t[2] - p->geometry[2]), 0};
        (side > 0 ? p->edge_a : p->edge_b) = edge;
    }
}

void flyer_trail_add_point(ScriptFlyerRecord* r) {
    // Once the ring is full, the slot after the head is the oldest point, and the new sample
    // overwrites it.
    r->trail_head = i16((r->trail_head + 1) % kFlyerTrailPoints);
    r->trail_count = i16(std::min(r->trail_count + 1, kFlyerTrailPoints));
    FlyerTrailPoint& p = point(*r, r->trail_head);
    const EnemyRecord& e = r->header;
    for (int i = 0; i < 3; ++i) {
        p.position[i] = e.position[i];
        p.geometry[i] = e.position[i] >> 5;
        p.velocity[i] = e.velocity[i];
    }
    flyer_trail_point_edges(r, &p);
    // Brightness follows the roll: 48 when the sine is 0, and 48 + 207 = 255 at a quarter turn
    // either way. It is fixed at the sample, so a rolling flyer leaves bands along the ribbon.
    const i32 s = g_sincos_table[(e.angles[0] >> 4) & 0xFFF].sin;
    p.brightness = u16(48 + std::abs(s * 207 >> 12));
}

void flyer_trail_integrate(ScriptFlyerRecord* r) {
    for (i32 k = 0; k < r->trail_count; ++k) {
        FlyerTrailPoint& p = point(*r, r->trail_head - k);
        for (int i = 0; i < 3; ++i) {
            p.position[i] += p.velocity[i];
            // QUIRK: a velocity of -1 is left alone; others lose 1/16, so
            // small negative ones settle at -1 and drift on for good.
            if (p.velocity[i] != -1) p.velocity[i] -= p.velocity[i] >> 4;
            p.geometry[i] = p.position[i] >> 5;
        }
    }
    if (r->trail_count == kFlyerTrailPoints && r->frame_counter % 3 != 0) {
        // Between samples the oldest point moves halfway to the next newer.
        FlyerTrailPoint& oldest = point(*r, r->trail_head + 1);
        // Only geometry is blended. It is rebuilt from position on each pass, so the point sits at
        // the midpoint between samples and does not creep closer. This softens the jump when its
        // slot is reused.
        const FlyerTrailPoint& next = point(*r, r->trail_head + 2);
        for (int i = 0; i < 3; ++i) oldest.geometry[i] = (oldest.geometry[i] + next.geometry[i]) / 2;
    }
}

// Joins neighbouring points with one quad each, newest first, so count points give count - 1
// segments. Fewer than two points draw nothing.
void flyer_trail_draw(ScriptFlyerRecord* r, bool sampling) {
    const i32 count = r->trail_count;
    if (count < 2) return;
    const ColourRow& row = colour_row(r->header.parameter);
    Rgb acc = row.start;
    // The division drops the remainder towards zero and at most 28 steps reach a colour, so a
    // channel cannot overshoot its end value or go negative.
    const Rgb step{(row.end.r - row.start.r) / kFlyerTrailPoints, (row.end.g - row.start.g) / kFlyerTrailPoints,
                   (row.end.b - row.start.b) / kFlyerTrailPoints};
    FlyerTrailPoint& head = point(*r, r->trail_head);
    // While the flyer leads the trail, the head is pinned to it on each draw, undoing the drift
    // from the last integration. An ending trail passes false, and its head drifts like the other
    // points.
    if (sampling) {
        for (int i = 0; i < 3; ++i) {
            head.position[i] = r->header.position[i];
            head.geometry[i] = r->header.position[i] >> 5;
        }
        flyer_trail_point_edges(r, &head);
    }
    Matrix m = g_identity_matrix;
    for (int i = 0; i < 3; ++i) m.t[i] = head.geometry[i];
    setup_object_world(&m);
    ScreenXY previous[2];
    i32 cue = 0;
    u32 flag = 0;
    i32 previous_depth = project_two_average_depth(&head.edge_a, &head.edge_b, &previous[0], &previous[1], &cue, &flag);
    if (flag & kGeometryError) return;
    u32 previous_colour = colour_word(acc, head.brightness);
    const u32 b = g_packet_buffer_index;
    for (i32 k = 0; k <= count - 2; ++k) {
        const FlyerTrailPoint& p = point(*r, r->trail_head - 1 - k);
        ShortVector ea, eb;
        edges_from_head(p, head, &ea, &eb);
        ScreenXY now[2];
        flag = 0;
        const i32 depth_now = project_two_average_depth(&ea, &eb, &now[0], &now[1], &cue, &flag);
        // Drops the rest of the ribbon towards the tail; segments already linked are still drawn.
        if (flag & kGeometryError) return;
        // The mean depth of the segment's two ends, kept inside the ordering table and off entry
        // 0.
        const i32 depth = std::clamp(((depth_now + previous_depth) / 2) >> 4, 1, kSceneOtSize - 1);
        i32 brightness = p.brightness;
        // With 30 points, k 19 to 28 map to entries 0 to 9. With 2 points, k 0 maps to entry 9, so
        // a newly started trail is dark at its tail too.
        if (k >= count - kFadeSegments) brightness = kFade[k - count + kFadeSegments] * brightness >> 7;
        const u32 colour = colour_word(acc, brightness);
        FlyerTrailHalf& half = r->trail_packets[k].half[b];
        set_corner(half.quad, 0, previous[0], previous_colour);
        set_corner(half.quad, 1, previous[1], previous_colour);
        set_corner(half.quad, 2, now[0], colour);
        set_corner(half.quad, 3, now[1], colour);
        acc = {acc.r + step.r, acc.g + step.g, acc.b + step.b};
        ot_link_pair(&g_current_ot[depth], &half);
        // The far edge becomes the next segment's near edge with the same colour, so the quads
        // meet without a gap and each point is projected once.
        previous[0] = now[0];
        previous[1] = now[1];
        previous_depth = depth_now;
        previous_colour = colour;
    }
}

i32 flyer_trail_fade_start(void* record) {
    ScriptFlyerRecord& r = rec(record);
    r.trail_state = flyer_trail_fade;
    // Sampling stops for good here, so the ring holds still while the trail is taken apart.
    r.flags = (r.flags & ~kFlyerSampling) | kFlyerTrailEnding;
    return 1;
}

i32 flyer_trail_fade(void* record) {
    ScriptFlyerRecord& r = rec(record);
    // Drops the oldest point every third frame, the rate at which points were added; a full trail
    // of 30 takes about 90 frames to go.
    if (r.frame_counter % 3 == 0 && --r.trail_count <= 0) {
        r.trail_count = 0;
        r.trail_state = nullptr;
        return 0;
    }
    flyer_trail_draw(&r, false);
    flyer_trail_integrate(&r);
    return 0;
}

i32 flyer_trail_dissolve_start(void* record) {
    ScriptFlyerRecord& r = rec(record);
    // Unlike the fade, which shortens the trail from its tail, this works from the head towards
    // the oldest point.
    r.dissolve_index = r.trail_head;
    r.dissolve_count = 0;
    r.flags = (r.flags & ~kFlyerSampling) | kFlyerTrailEnding;
    r.trail_state = flyer_trail_dissolve;
    return 1;
}

i32 flyer_trail_dissolve(void* record) {
    ScriptFlyerRecord& r = rec(record);
    // Two points a frame, so a full trail of 30 is gone on the 15th frame, which draws nothing.
    for (int twice = 0; twice < 2; ++twice) {
        // Black changes nothing under additive or subtractive blending, so the point vanishes
        // while trail_count and the other segments stay as they are.
        point(r, r.dissolve_index).brightness = 0;
        r.dissolve_index = i16(r.dissolve_index == 0 ? kFlyerTrailPoints - 1 : r.dissolve_index - 1);
        if (++r.dissolve_count >= r.trail_count) {
            r.trail_state = nullptr;
            return 0;
        }
        // The next ten points lose an eighth on each pass, so the dark edge is soft: a point ten
        // or more behind the head goes from 255 to 70 in ten passes before it is blacked out.
        for (i32 k = 0; k < 10; ++k) {
            FlyerTrailPoint& p = point(r, r.dissolve_index - k);
            p.brightness = u16(p.brightness - (p.brightness >> 3));
        }
    }
    flyer_trail_draw(&r, false);
    flyer_trail_integrate(&r);
    return 0;
}
