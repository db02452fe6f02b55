/*
 * Steps and draws a beam made of two side-by-side halves and four strips, all kept in the player's
 * Ship1Beam. Each frame beam_step changes the halves' lengths and width, then derives tips,
 * columns and strip points from them. The draw functions read those values back later, so a length
 * or tip shortened in between shows on screen. half_width is the on/off switch: at zero the
 * drawing returns at once, and so does a step without the button. beam_packets_init has to run
 * before the first drawing, because drawing fills in only corners and, for the strips, colours.
 */
#include "game/play/weapons/beam.h"

#include <algorithm>
#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/projection.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/sound_effects.h"

namespace {

constexpr i32 kBaseOffset = 4096;
constexpr i32 kBeamTop = 97280;
constexpr i32 kGrowth = 16384;
// Reloaded on every held frame, so the countdown starts only at the release; the beam still grows
// while it runs.
constexpr u8 kReleaseDelay = 10;
constexpr i32 kWidthStep = 128;
// Amplitude step and number of waves along the beam, by level; the last row gives 13 * 32 = 416
// units and 4 waves.
constexpr u8 kRipples[7][2] = {{3, 1}, {6, 2}, {9, 2}, {12, 3}, {13, 3}, {13, 4}, {13, 4}};
constexpr i8 kOuterPoints = 13, kInnerPoints = 4;
// Strip widths (world units) and the ripple's world units per amplitude step.
constexpr i32 kOuterStripWidth = 384, kInnerStripWidth = 256;
constexpr i32 kRippleUnit = 32;
constexpr u16 kRipplePhaseStep = 320;

// Core colours: bright along the centre line, dim at the outer edge.
constexpr u8 kCoreCentre[3] = {176, 208, 255};
constexpr u8 kCoreEdge[3] = {24, 48, 160};
constexpr u8 kFlare[3] = {255, 255, 255};

// Capped at 6, the last index of both seven-entry tables.
u32 level_of(const PlayerRecord& p) { return std::min<u32>(p.shot_level, 6); }

// The player's index picks the even or odd program of each pair, so stopping one player's beam
// leaves the other's sounds alone.
void beam_sounds(const PlayerRecord& p, bool start) {
    const i32 second = p.index & 1;
    if (start) {
        se_play(1, 14 + second);
        se_play(1, 12 + second);
    } else {
        se_stop(1, 14 + second);
        se_stop(1, 18 + second);
    }
}

void muzzle_start(Ship1Beam& b) {
    const LongVector at{0, 0, 0};
    const u16 angles[3] = {0, 0, 0};
    EffectRecord* e = spawn_effect_at_rotated(kEffectMuzzleCrown, &at, nullptr, angles, 1024, 0);
    if (!e) {
        // Without a free effect record the beam runs on without its crown; muzzle_follow skips a
        // negative slot.
        b.muzzle.slot = kNoSlot;
        return;
    }
    e->scale = 4096;
    effect_handle_store(&b.muzzle, e);
}

void muzzle_follow(Ship1Beam& b, const PlayerRecord& p) {
    if (b.muzzle.slot < 0) return;
    EffectRecord* e = effect_from_handle(&b.muzzle);
    // The effect may have ended by itself. Dropping the handle stops further lookups, and a new
    // crown comes only when the beam starts again.
    if (!e) {
        b.muzzle.slot = kNoSlot;
        return;
    }
    e->position[0] = p.x;
    e->position[1] = b.base;
    e->position[2] = 0;
}

// The width moves to the level's width linearly, 128 a frame.
void width_step(Ship1Beam& b, u16 level_width) {
    if (b.half_width == 0) return;
    if (b.target_width != level_width) {
        // A level change during a move starts a new move from the width reached so far.
        b.target_width = level_width;
        b.width_difference = i16(level_width - b.half_width);
        // From 1,280 to 2,048 the difference of 768 takes 6 steps. The lower bound of 1 avoids a
        // division by zero below, the upper one keeps the count within a byte.
        b.width_steps = u8(std::clamp(std::abs(b.width_difference) / kWidthStep, 1, 255));
        b.width_steps_left = b.width_steps;
    }
    if (b.width_steps_left == 0) return;
    --b.width_steps_left;
    // Counted back from the target, so rounding can't add up and the last step lands exactly on
    // it: 1,280 to 2,048 passes 1,408, 1,536 and so on.
    b.half_width = u16(b.target_width - b.width_difference * b.width_steps_left / b.width_steps);
}

// Sets the geometry only; the point's hit and marker keep their values.
void strip_point(StripPoint& pt, i32 base, i32 centre, i32 width, i32 y) {
    pt.base = base;
    pt.right = centre + width / 2;
    pt.width = width;
    pt.tip = y;
    pt.length = y - base;
}

// The frame is the half widened by one strip width on both sides, and its height is that of the
// uncut half.
void strip_frame(EdgeStrip& s, StripPoint* points, i8 count, const BeamHalf& h, i32 width) {
    s.points = points;
    s.count = count;
    s.top = h.tip;
    s.height = h.length;
    s.right = h.right + width;
    s.width = h.width + 2 * width;
}

// The outer strips ripple inside the beam's outer edges with a sine along
// the beam.
void beam_strip_wave(Ship1Beam& b, u32 k, const BeamHalf& h, i32 edge, i32 inward) {
    EdgeStrip& s = b.strips[k];
    strip_frame(s, b.points[k], kOuterPoints, h, kOuterStripWidth);
    const i32 amplitude = b.ripple[0] * kRippleUnit;
    for (i32 i = 0; i < kOuterPoints; ++i) {
        // The points lie 12 intervals apart, so with 3 waves each is 1,024, a quarter turn, ahead
        // of the one before.
        const i32 a = b.phase + i * b.ripple[1] * 4096 / (kOuterPoints - 1);
        // Half of (amplitude + amplitude * sine) runs from 0 to the amplitude, never below, so the
        // strip doesn't cross the beam's outer edge. At most it reaches 416 + 384 = 800 units
        // inward, less than the narrowest half.
        const i32 offset = (amplitude + ((amplitude * fixed_sin(a)) >> 12)) / 2;
        // Point 0 sits on the base and the last point on the half's tip.
        const i32 y = b.base + h.length * i / (kOuterPoints - 1);
        strip_point(b.points[k][i], b.base, edge + inward * (offset + kOuterStripWidth / 2), kOuterStripWidth, y);
    }
}

// The inner strips run straight half-way across each half.
void beam_strip_straight(Ship1Beam& b, u32 k, const BeamHalf& h) {
    EdgeStrip& s = b.strips[k];
    strip_frame(s, b.points[k], kInnerPoints, h, kInnerStripWidth);
    const i32 centre = h.right - h.width / 2;
    for (i32 i = 0; i < kInnerPoints; ++i)
        strip_point(b.points[k][i], b.base, centre, kInnerStripWidth, b.base + h.length * i / (kInnerPoints - 1));
}

void strips_clear(Ship1Beam& b) {
    for (u32 k = 0; k < kEdgeStrips; ++k) {
        // The null points pointer makes beam_draw_edges skip the strip until the next step fills
        // it again.
        b.strips[k] = EdgeStrip{};
        for (StripPoint& pt : b.points[k]) pt = StripPoint{0, 0, 0, 0, 0, nullptr, {kNoSlot, 0}};
    }
}

// The ship's x is the seam between the halves. Only the lengths carry over from frame to frame;
// tips are rebuilt here because the base moves with the ship.
void halves_frame(Ship1Beam& b, const PlayerRecord& p) {
    const i32 w = b.half_width;
    b.halves[0].right = p.x, b.halves[0].width = w;
    b.halves[1].right = p.x + w, b.halves[1].width = w;
    for (BeamHalf& h : b.halves) h.tip = b.base + h.length;
    b.right = p.x + w;
    b.width = 2 * w;
    // The column reaches as high as the longer half, since the two can be cut at different
    // heights.
    b.top = std::max(b.halves[0].tip, b.halves[1].tip);
    b.covered = b.top - b.base;
}

}  // namespace

const u16 g_beam_widths[7] = {1280, 1280, 1280, 1472, 1664, 1856, 2048};

// Turns the beam off by zeroing half_width. The muzzle effect's handle is only forgotten, the
// record itself isn't touched, and of the sound bits just the blocked one is cleared.
void beam_reset(PlayerRecord* p) {
    Ship1Beam& b = p->ship1.beam;
    for (BeamHalf& h : b.halves) {
        h.hit = nullptr;
        h.length = 0;
        h.marker.slot = kNoSlot;
    }
    strips_clear(b);
    b.half_width = b.target_width = 0;
    b.width_steps_left = 0;
    b.release_delay = 0;
    b.muzzle.slot = kNoSlot;
    b.sounds = u8(b.sounds & ~kBeamSoundBlocked);
    beam_sounds(*p, false);
}

// The button or the running release delay lets the beam grow; after that it shrinks until both
// halves are gone. Pressing again during the shrinking grows it from the length it has, without a
// new crown or start sound, because half_width is still set.
void beam_step(PlayerRecord* p, u32 held) {
    Ship1Beam& b = p->ship1.beam;
    const u32 level = level_of(*p);
    b.ripple[0] = kRipples[level][0], b.ripple[1] = kRipples[level][1];
    b.base = p->y + kBaseOffset;
    bool grow = true;
    if (held) {
        b.release_delay = kReleaseDelay;
    } else if (b.half_width == 0) {
        return;
    } else if (b.release_delay > 0) {
        --b.release_delay;
    } else {
        for (BeamHalf& h : b.halves) h.length = std::max(h.length - kGrowth, 0);
        // A half that was cut short reaches zero first and waits there for the other one.
        if (b.halves[0].length == 0 && b.halves[1].length == 0) {
            beam_reset(p);
            return;
        }
        // While shrinking, the width stays as it is, but frames, strips and ripple are still
        // updated below.
        grow = false;
    }
    if (grow) {
        if (b.half_width == 0) {
            // A new beam has its full width at once; only later level changes go through
            // width_step.
            b.half_width = b.target_width = g_beam_widths[level];
            b.width_steps_left = 0;
            muzzle_start(b);
            beam_sounds(*p, true);
        } else {
            width_step(b, g_beam_widths[level]);
        }
        // The limit is a fixed height, so a higher ship has a shorter beam. With the ship at y 0
        // the base is 4,096 and the limit 93,184, reached in the sixth frame. The inner max keeps
        // the clamp's bounds in order when the base is above the limit.
        for (BeamHalf& h : b.halves) h.length = std::clamp(h.length + kGrowth, 0, std::max(kBeamTop - b.base, 0));
    }
    // Has to follow the length and width changes and precede the strips, which copy each half's
    // tip, length and right edge.
    halves_frame(b, *p);
    muzzle_follow(b, *p);
    // One ripple cycle takes 12.8 frames.
    b.phase = u16((b.phase + kRipplePhaseStep) & 4095);
    const i32 w = b.half_width;
    beam_strip_wave(b, 0, b.halves[0], p->x - w, 1);
    beam_strip_straight(b, 1, b.halves[0]);
    beam_strip_straight(b, 2, b.halves[1]);
    beam_strip_wave(b, 3, b.halves[1], p->x + w, -1);
}

// ---- Drawing ----------------------------------------------------------------------

namespace {

struct BeamPoint {
    ScreenXY xy;
    i32 depth;
    bool ok;
};

// Coordinates are divided by 32 to fit the 16-bit vertex. The depth has to be read straight after
// the projection, before another one replaces it.
BeamPoint project_beam_point(i32 x, i32 y) {
    const ShortVector v{i16(x >> 5), i16(y >> 5), 0, 0};
    BeamPoint bp{};
    i32 cue = 0;
    u32 flag = 0;
    project_vertex(&v, &bp.xy, &cue, &flag);
    bp.depth = g_depth_queue.SZ3;
    bp.ok = !(flag & kProjectionFailMask) && bp.depth > 0;
    return bp;
}

void link_quad(LaserQuad& q, const BeamPoint& a, const BeamPoint& b, const BeamPoint& c, const BeamPoint& d) {
    q.quad.xy0 = {a.xy.x, a.xy.y};
    q.quad.xy1 = {b.xy.x, b.xy.y};
    q.quad.xy2 = {c.xy.x, c.xy.y};
    q.quad.xy3 = {d.xy.x, d.xy.y};
    const i32 depth = (a.depth + b.depth + c.depth + d.depth) / 4;
    // The mean depth / 16 picks the table entry, so depth 1,600 goes to entry 100; the clamp keeps
    // out of entry 0 and inside the table.
    ot_link_pair(&g_current_ot[std::clamp(depth >> 4, 1, kSceneOtSize - 1)], &q);
}

void beam_draw_core(PlayerRecord& p, u32 buffer) {
    Ship1Beam& b = p.ship1.beam;
    for (u32 k = 0; k < 2; ++k) {
        const BeamHalf& h = b.halves[k];
        if (h.length <= 0) continue;
        // Each half runs from the outer edge to the centre line.
        const i32 outer = k == 0 ? h.right - h.width : h.right, centre = p.x;
        BeamPoint prev[2] = {project_beam_point(outer, b.base), project_beam_point(centre, b.base)};
        for (u32 i = 1; i <= kBeamSegments; ++i) {
            const i32 y = b.base + h.length * i32(i) / i32(kBeamSegments);
            const BeamPoint next[2] = {project_beam_point(outer, y), project_beam_point(centre, y)};
            // A row that fails to project drops the quads on both sides of it, not the whole half.
            if (prev[0].ok && prev[1].ok && next[0].ok && next[1].ok)
                link_quad(b.core[buffer][k][i - 1], prev[0], prev[1], next[0], next[1]);
            prev[0] = next[0], prev[1] = next[1];
        }
    }
}

// A strip point's colour by its place along its strip: blue-white at the
// ship, black at the top.
void strip_colour(i32 i, u8 out[3]) {
    out[0] = out[1] = u8(32 - 2 * i);
    // Steps run from 0 to 16. Step 0 is special because 256 would wrap to 0 in a byte; step 8
    // gives 16, 16, 128 and step 16 is black.
    out[2] = u8(i == 0 ? 255 : 256 - 16 * i);
}

void beam_draw_edges(PlayerRecord& p, u32 buffer) {
    Ship1Beam& b = p.ship1.beam;
    for (u32 k = 0; k < kEdgeStrips; ++k) {
        const EdgeStrip& s = b.strips[k];
        if (!s.points || s.count < 2) continue;
        const StripPoint* pts = s.points.get();
        const i32 first = pts[0].tip, span = pts[s.count - 1].tip - first;
        auto place = [&](const StripPoint& pt) {
            // The place is measured between the strip's present end tips, so a shortened strip
            // still fades to black at its end. A strip without height returns 0 instead of
            // dividing by zero.
            return span <= 0 ? 0 : std::clamp(i32(i64(16) * (pt.tip - first) / span), 0, 16);
        };
        for (i32 i = 0; i + 1 < s.count; ++i) {
            const StripPoint &a = pts[i], &c = pts[i + 1];
            // Points can be cut separately, so the next one may be level with this one or lower;
            // such a piece isn't drawn.
            if (c.tip <= a.tip) continue;
            const i32 half = a.width / 2;
            const i32 ax = a.right - half, cx = c.right - c.width / 2;
            const BeamPoint q0 = project_beam_point(ax - half, a.tip), q1 = project_beam_point(ax + half, a.tip);
            const BeamPoint q2 = project_beam_point(cx - half, c.tip), q3 = project_beam_point(cx + half, c.tip);
            if (!q0.ok || !q1.ok || !q2.ok || !q3.ok) continue;
            LaserQuad& q = b.strip_quads[buffer][k][i];
            u8 lower[3], upper[3];
            strip_colour(place(a), lower);
            strip_colour(place(c), upper);
            q.quad.r = lower[0], q.quad.g = lower[1], q.quad.b = lower[2];
            set_rgb_bytes(&q.quad.rgb1, lower);
            set_rgb_bytes(&q.quad.rgb2, upper);
            set_rgb_bytes(&q.quad.rgb3, upper);
            link_quad(q, q0, q1, q2, q3);
        }
    }
}

// A small diamond flare where a half was cut.
void beam_draw_flares(PlayerRecord& p, u32 buffer) {
    Ship1Beam& b = p.ship1.beam;
    for (u32 k = 0; k < 2; ++k) {
        const BeamHalf& h = b.halves[k];
        if (!h.hit || h.length <= 0) continue;
        const i32 x = h.right - h.width / 2, r = h.width / 2;
        const BeamPoint l = project_beam_point(x - r, h.tip), rt = project_beam_point(x + r, h.tip);
        const BeamPoint lo = project_beam_point(x, h.tip - r), hi = project_beam_point(x, h.tip + r);
        // The side corners are in the middle of the order, so the quad's two triangles share the
        // horizontal diagonal and form a diamond.
        if (l.ok && rt.ok && lo.ok && hi.ok) link_quad(b.flares[buffer][k], lo, l, rt, hi);
    }
}

// Colour a goes to corners 0 and 2, colour b to 1 and 3, the two sides of a quad built row by row.
void quad_colours(LaserQuad& q, const u8 a[3], const u8 b[3]) {
    q.quad.r = a[0], q.quad.g = a[1], q.quad.b = a[2];
    set_rgb_bytes(&q.quad.rgb1, b);
    set_rgb_bytes(&q.quad.rgb2, a);
    set_rgb_bytes(&q.quad.rgb3, b);
}

void prepare(LaserQuad& q) {
    set_draw_mode_prim_linked(q.mode, 0x20, addr32(&q.quad));
    init_gouraud_quad_packet(&q.quad)->code = 0x3A;
}

}  // namespace

void beam_draw_ship1(PlayerRecord* p) {
    if (p->ship1.beam.half_width == 0) return;
    // Each display buffer has its own packets, so the ones being drawn aren't overwritten while
    // the next frame is built.
    const u32 buffer = g_packet_buffer_index & 1;
    load_eye_matrix();
    beam_draw_edges(*p, buffer);
    beam_draw_core(*p, buffer);
    beam_draw_flares(*p, buffer);
}

void beam_packets_init(PlayerRecord* p) {
    Ship1Beam& b = p->ship1.beam;
    for (u32 buffer = 0; buffer < 2; ++buffer) {
        for (u32 k = 0; k < 2; ++k) {
            for (LaserQuad& q : b.core[buffer][k]) {
                prepare(q);
                // Outer edge first, then the centre line: xy0/xy2 outer.
                quad_colours(q, kCoreEdge, kCoreCentre);
            }
            prepare(b.flares[buffer][k]);
            quad_colours(b.flares[buffer][k], kFlare, kFlare);
        }
        for (auto& strip : b.strip_quads[buffer])
            for (LaserQuad& q : strip) prepare(q);
    }
    // Clears the cutting bit too, which beam_reset leaves set.
    b.sounds = 0;
    beam_reset(p);
}
