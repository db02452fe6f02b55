/*
 * Eases values toward targets, scales them by rank, evaluates curves, clips lines to a turned
 * rectangle and drives scripted movement. A script step first runs commands, which start a track,
 * heading or turn motion in the cursor's MotionState, then advances that motion by one frame. The
 * cursor's flags link the two halves: a start sets them, and the motion's last step clears them,
 * which releases a script waiting for its end. Tracks take their positions and angles from the
 * keyframe spline. Most of the math is fixed point, with 12 or 16 fraction bits.
 */
#include "game/play/motion/motion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "host/le_bytes.h"

namespace {

// v >> n for n >= 0, v << -n otherwise.
i64 shift_right(i64 v, i32 n) {
    // The cap of 62 keeps the count below the 64-bit width, where a shift would be undefined.
    if (n >= 0) return v >> std::min(n, 62);
    return v * (i64(1) << std::min(-n, 62));
}

// The approach with the near threshold 2^near x speed, the brake and floor
// limit >> brake and the acceleration limit >> accel; d is target - current.
i64 approach_step(i64 d, i64* speed, i64 limit, i32 near, i32 brake, i32 accel) {
    // A negative limit would swap the bounds, and std::clamp needs them in order.
    const i64 lo = std::min(-limit, limit), hi = std::max(-limit, limit);
    i64 s = std::clamp(*speed, lo, hi);
    const i64 brake_step = shift_right(limit, brake), accel_step = shift_right(limit, accel);
    if (d > 0) {
        // Within 2^near x speed of the target it brakes, but never below one brake step, so it
        // still arrives. A negative speed makes the threshold negative, so a value moving away is
        // turned round by the acceleration.
        if (d < shift_right(s, -near)) s = std::max(s - brake_step, brake_step);
        else s = std::min(s + accel_step, limit);
        // Lands exactly instead of overshooting; the next call then finds current equal to target
        // and clears the speed.
        if (s > d) {
            *speed = d;
            return d;
        }
    } else {
        // The mirror of the branch above: d and s are negative here, so both are negated to
        // compare distances.
        if (-d < -shift_right(s, -near)) {
            s += brake_step;
            // The shift rounds down, so this floor can be one larger than upward: limit 100 gives
            // -4 here and 3 there.
            if (std::abs(s) < brake_step) s = shift_right(-limit, brake);
        } else {
            s = std::max(s - accel_step, -limit);
        }
        if (-s > -d) s = d;
    }
    *speed = s;
    return s;
}

i32 rank() { return i16(g_rank); }

// Works in sixteenths and adds 8 to round to nearest: span 10 at 64/256 gives 40, plus 8 is 48,
// and >> 4 gives 3.
i32 lerp_rounded(i64 span, i64 numerator, i64 denominator, i64 base) {
    return i32((span * 16 * numerator / denominator + base * 16 + 8) >> 4);
}

// 32-bit wrapping products, as the original arithmetic.
i32 mul32(i32 a, i32 b) { return i32(u32(a) * u32(b)); }

// ---- Keyframe keys ----

struct Key {
    // Borrowed pointer into the track's bytes. Fields are decoded at each call, so the bytes must
    // outlive the Key.
    const u8* p;
    i32 channel(i32 c) const { return i32(host::load_le32(p + 4 * c)); }
    i64 tension() const { return i32(host::load_le32(p + kSplineKeyTensionAt)); }
    i64 continuity() const { return i32(host::load_le32(p + kSplineKeyTensionAt + 4)); }
    i64 bias() const { return i32(host::load_le32(p + kSplineKeyTensionAt + 8)); }
    bool linear() const { return host::load_le16(p + kSplineKeyLinearAt) != 0; }
    i32 frame() const { return host::load_le16(p + kSplineKeyFrameAt); }
};

Key key_at(const SplineTrack* t, i32 i) { return Key{t->keys.get() + kSplineKeyBytes * u32(i)}; }

constexpr i64 kOne = 65536;

// Dropping 16 bits after each product keeps the result in 16.16: 65,536 x 65,536 x 32,768 gives
// 32,768.
i64 product3(i64 a, i64 b, i64 c) { return (((a * b) >> 16) * c) >> 16; }

}  // namespace

// Brakes within 16 times the speed by limit / 32 and accelerates by limit / 64. From rest at 0
// toward 1,000 with limit 640, the first calls return 10 and then 30. The caller keeps the speed
// between calls.
i32 approach_value(i32 current, i32 target, i32* speed, i32 limit) {
    if (current == target) {
        *speed = 0;
        return target;
    }
    i64 s = *speed;
    const i64 step = approach_step(i64(target) - current, &s, limit, 4, 5, 6);
    *speed = i32(s);
    return i32(current + step);
}

i16 approach_value_limited(i16 current, i16 target, i16* speed, i32 packed) {
    // The difference wraps at 16 bits, so the value goes the short way round: from 30,000 to
    // -30,000 is +5,536.
    const i16 d = i16(u16(target - current));
    if (d == 0) {
        *speed = 0;
        return target;
    }
    const i16 limit = i16(packed & 0xFFFF);
    // Bits 16 to 19 are a signed shift from -8 to 7, added to all three shift counts. 0xF is -1,
    // which halves the braking distance and doubles both steps.
    i32 k = (packed >> 16) & 0xF;
    if (k & 0x8) k -= 16;
    i64 s = *speed;
    const i64 step = approach_step(d, &s, limit, k + 4, k + 5, k + 6);
    *speed = i16(s);
    return i16(u16(current + step));
}

i16 approach_value_packed(i16 current, i16 target, i16* speed, i16 limit) {
    // Without the cast, the sign bits of a negative limit would fill the shift field.
    return approach_value_limited(current, target, speed, u16(limit));
}

i32 rank_lerp(i32 low, i32 high) { return lerp_rounded(i64(high) - low, rank(), 256, low); }

// Rank 64 gives mid and rank 256 gives high, with a separate slope on each side: rank 160 lies
// halfway from mid to high.
i32 rank_lerp3(i32 low, i32 mid, i32 high) {
    const i32 r = rank();
    if (r == 64) return mid;
    if (r < 64) return lerp_rounded(i64(mid) - low, r, 64, low);
    return lerp_rounded(i64(high) - mid, r - 64, 192, mid);
}

i32 rank_lerp_split(i32 low1, i32 high1, i32 low2, i32 high2) {
    // Both pairs are still spread over 256 ranks, so the first covers only about its first quarter
    // before the switch at 64.
    return rank() < 64 ? rank_lerp(low1, high1) : rank_lerp(low2, high2);
}

// A quadratic B-spline: the low 12 bits of t are the place within a segment, the bits above choose
// its first control point.
void bspline_point(i32 t, const PointList* list, LongVector* out, i32 loop) {
    const i32 n = list->count;
    if (n <= 0) {
        *out = {0, 0, 0};
        return;
    }
    const i32 u = t & 4095, v = 4096 - u;
    i32 i = (t >> 12) % n;
    // The remainder keeps the sign of a negative t; adding n brings the index back into the list.
    if (i < 0) i += n;
    // The weights add up to about 4,096. At u = 0 they are 2,048, 2,048 and 0, the midpoint of a
    // and b; at u = 2,048 they are 512, 3,072 and 512.
    const i32 w0 = (v * v) >> 13, w1 = ((v * u) >> 12) + 2048, w2 = (u * u) >> 13;
    auto next = [&](i32 index) { return index + 1 >= n ? (loop ? 0 : n) : index + 1; };
    const i32 j = next(i), k = j >= n ? n : next(j);
    const LongVector& a = list->points[i];
    const LongVector& b = list->points[j];
    const LongVector& c = list->points[k];
    auto blend = [&](i32 pa, i32 pb, i32 pc) {
        // Wrapped partial products cancel out in the sum, but the sum itself must fit 32 bits, so
        // coordinates must stay below 524,288 in size.
        return i32(u32(mul32(pa, w0)) + u32(mul32(pb, w1)) + u32(mul32(pc, w2))) >> 12;
    };
    *out = {blend(a.x, b.x, c.x), blend(a.y, b.y, c.y), blend(a.z, b.z, c.z)};
}

// Tests only the three shape values of each key, not its frame or channels; a count of 0 passes.
bool spline_keys_in_range(const u8* keys, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const Key k{keys + kSplineKeyBytes * i};
        for (const i64 v : {k.tension(), k.continuity(), k.bias()})
            if (v < -kSplineKeyShapeLimit || v > kSplineKeyShapeLimit) return false;
    }
    return true;
}

// s runs from 0 to 65,536. At 32,768 the weights are 32,768 and 32,768 for the end values, 8,192
// and -8,192 for the tangents.
void hermite_basis(i32 s, i32* h1, i32* h2, i32* h3, i32* h4) {
    const i64 s2 = (i64(s) * s) >> 16;
    const i64 s3 = (s2 * s) >> 16;
    // Clearing the low bit makes this exactly twice s3.
    const i64 s3x2 = ((s2 * s) >> 15) & ~i64(1);
    *h1 = i32(s3x2 - 3 * s2 + kOne);
    *h2 = i32(3 * s2 - s3x2);
    *h3 = i32(s3 - 2 * s2 + s);
    *h4 = i32(s3 - s2);
}

// Finds the segment around the frame, then blends its two keys by Hermite weights, with tangents
// shaped by tension, continuity and bias. A track without keys gives zeros.
void keyframe_spline_eval(const SplineTrack* track, i16 frame, i32 out[6]) {
    const i32 n = track->key_count;
    if (n <= 0 || !track->keys) {
        std::fill(out, out + 6, 0);
        return;
    }
    i32 f = frame;
    const Key first = key_at(track, 0), last = key_at(track, n - 1);
    if (n == 1 || f <= first.frame() || f >= last.frame()) {
        // One key, or a frame at or outside an end of the track: that key.
        const Key k = n == 1 || f <= first.frame() ? first : last;
        for (i32 c = 0; c < 6; ++c) out[c] = k.channel(c);
        return;
    }
    i32 i = 0;
    while (i + 2 < n && key_at(track, i + 1).frame() < f) ++i;
    // The search stops at the first segment ending at or after f, so a frame exactly on a key is
    // the end of the segment before it (s = 65,536).
    const Key k0 = key_at(track, i), k1 = key_at(track, i + 1);
    const i32 span = k1.frame() - k0.frame();
    // Two keys on the same frame give a span of 0, which must not divide.
    const i64 s = span > 0 ? (i64(f - k0.frame()) << 16) / span : 0;
    if (k0.linear()) {
        for (i32 c = 0; c < 6; ++c) {
            const i64 d = i64(k1.channel(c)) - k0.channel(c);
            out[c] = i32(k0.channel(c) + ((s * d) >> 16));
        }
        return;
    }
    // a and b weigh the differences before and after k0 in its outgoing tangent; c1 and e do the
    // same for k1's incoming one. With all shape values 0, each is 65,536.
    const i64 a = product3(kOne - k0.tension(), kOne + k0.continuity(), kOne + k0.bias());
    const i64 b = product3(kOne - k0.tension(), kOne - k0.continuity(), kOne - k0.bias());
    const i64 c1 = product3(kOne - k1.tension(), kOne - k1.continuity(), kOne + k1.bias());
    const i64 e = product3(kOne - k1.tension(), kOne + k1.continuity(), kOne - k1.bias());
    // The keys before and after the segment count when the segment does not
    // start at frame 0 or end on the track's last frame.
    const bool has_previous = k0.frame() != 0 && i > 0;
    const bool has_next = k1.frame() != track->last_frame && i + 2 < n;
    i64 g0 = 0, g1 = 0;
    if (has_previous) {
        const i32 wide = k1.frame() - key_at(track, i - 1).frame();
        // Scales the tangent for uneven key spacing: evenly spaced keys give 32,768, the plain
        // average of both differences, while spans of 10 and then 20 frames give 43,690.
        g0 = wide > 0 ? (i64(span) << 16) / wide : 0;
    }
    if (has_next) {
        const i32 wide = key_at(track, i + 2).frame() - k0.frame();
        g1 = wide > 0 ? (i64(span) << 16) / wide : 0;
    }
    i32 h1, h2, h3, h4;
    hermite_basis(i32(s), &h1, &h2, &h3, &h4);
    for (i32 ch = 0; ch < 6; ++ch) {
        const i64 v0 = k0.channel(ch);
        const i64 d = k1.channel(ch) - v0;
        i64 out_tangent = ((a + b) * d) >> 16;
        if (has_previous) {
            const i64 back = v0 - key_at(track, i - 1).channel(ch);
            out_tangent = ((((a * back) >> 16) + ((b * d) >> 16)) * g0) >> 16;
        }
        i64 in_tangent = ((c1 + e) * d) >> 16;
        if (has_next) {
            const i64 ahead = key_at(track, i + 2).channel(ch) - i64(k1.channel(ch));
            in_tangent = ((((c1 * d) >> 16) + ((e * ahead) >> 16)) * g1) >> 16;
        }
        // h1 is not needed: h1 + h2 is exactly 65,536, so starting from v0 and adding h2 x d is
        // the same blend.
        out[ch] = i32(v0 + ((h2 * d) >> 16) + ((h3 * out_tangent) >> 16) + ((h4 * in_tangent) >> 16));
    }
}

// Finds where the line through the segment crosses the rectangle, so an end inside is extended to
// the border. Returns 1 with two chosen points, 0 when there is nothing to draw.
i32 line_clip_to_rect(ClipLine* clip) {
    const i32* seg = clip->segment.get();
    if (seg[0] == seg[4] && seg[1] == seg[5]) return 0;
    const ClipFrame& fr = *clip->frame;
    i64 x[2], y[2];
    for (int e = 0; e < 2; ++e) {
        // The offset is added before the turn; turn_back uses the opposite order.
        const LongVector in{seg[4 * e] + fr.m1.t[0], seg[4 * e + 1] + fr.m1.t[1], 0};
        LongVector turned;
        apply_matrix_long(&fr.m1, &in, &turned);
        x[e] = turned.x;
        y[e] = turned.y;
    }
    const i64 x0 = fr.x0, x1 = fr.x1, y0 = fr.y0, y1 = fr.y1;
    // Both ends beyond the same side: the segment cannot touch the rectangle.
    if ((x[0] < x0 && x[1] < x0) || (x[0] > x1 && x[1] > x1) || (y[0] < y0 && y[1] < y0) ||
        (y[0] > y1 && y[1] > y1))
        return 0;
    ClipPoint* cand = clip->candidates;
    const i64 dx = x[1] - x[0], dy = y[1] - y[0];
    i32 chosen = 0;
    auto choose = [&](i32 index) {
        // A line through a corner can fit more than two candidates; only the first two are kept.
        if (chosen < 2) clip->chosen[chosen++] = &cand[index];
    };
    auto set = [&](i32 index, i64 px, i64 py) {
        cand[index].x = i32(px);
        cand[index].y = i32(py);
    };
    // At least 256 keeps dx >> 8 from being 0 as the divisor below.
    if (std::abs(dx) >= 256) {
        const i64 m = dy * 256 / dx;
        // The height at x = 0. Each factor drops 4 bits, matching dx >> 8: (0, 512) to (1,024,
        // 1,024) gives m = 128 and b = 512.
        const i64 b = ((x[1] >> 4) * (y[0] >> 4) - (y[1] >> 4) * (x[0] >> 4)) / (dx >> 8);
        // A slope under 1/256 rounds to 0 and cannot divide, so the flat line takes both sides at
        // height b.
        if (m != 0) {
            set(0, (y0 - b) * 256 / m, y0);
            set(1, (y1 - b) * 256 / m, y1);
            set(2, x0, ((x0 * m) >> 8) + b);
            set(3, x1, ((x1 * m) >> 8) + b);
            for (i32 k = 0; k < 4; ++k) {
                // Candidates 0 and 1 lie on the y borders and need x in range; 2 and 3 lie on the
                // x borders and need y in range.
                const bool inside = k < 2 ? (x0 <= cand[k].x && cand[k].x <= x1) : (y0 <= cand[k].y && cand[k].y <= y1);
                if (inside) choose(k);
            }
            if (chosen < 2) return 0;
        } else {
            set(2, x0, b);
            set(3, x1, b);
            choose(2);
            choose(3);
        }
    } else {
        if (std::abs(dy) < 256) return 0;
        // For a steep line the axes swap roles: this is x at y = 0, used at both y borders.
        const i64 px = ((y[1] >> 4) * (x[0] >> 4) - (x[1] >> 4) * (y[0] >> 4)) / (dy >> 8);
        set(0, px, y0);
        set(1, px, y1);
        choose(0);
        choose(1);
    }
    auto turn_back = [&](ClipPoint* p) {
        const LongVector in{p->x, p->y, 0};
        LongVector out;
        apply_matrix_long(&fr.m0, &in, &out);
        p->x = out.x + fr.m0.t[0];
        p->y = out.y + fr.m0.t[1];
    };
    if (clip->flags & kClipAllCandidates) {
        // The chosen pointers refer to these same candidates, so they are turned here too and must
        // not be turned again.
        for (ClipPoint& p : clip->candidates) turn_back(&p);
    } else {
        turn_back(clip->chosen[0]);
        turn_back(clip->chosen[1]);
    }
    return 1;
}

// ---- Motions -------------------------------------------------------------------

namespace {

void track_value(const TrackMotion& m, i32 frame, i32 out[6]) { keyframe_spline_eval(from32<const SplineTrack>(m.track), i16(frame), out); }

// Moves by (speed, 0, 0) turned to the heading.
void heading_move(u16 speed, u16 heading, LongVector* position, u16 angles[3], LongVector* velocity) {
    Matrix m{};
    // Headings have 65,536 units a turn, the rotation 4,096.
    rot_matrix_z(heading >> 4, &m);
    // The speed is read as signed, so 0xFFFF moves one unit backward.
    const ShortVector v{i16(speed), 0, 0, 0};
    LongVector step;
    apply_matrix(&m, &v, &step);
    *velocity = step;
    position->x += step.x;
    position->y += step.y;
    position->z += step.z;
    angles[2] = heading;
}

}  // namespace

void motion_track_start(MotionState* state, const SplineTrack* track, u16 start, u16 end, LongVector* position) {
    TrackMotion& m = state->track;
    m = {};
    m.track = addr32(track);
    m.frame = start;
    m.end_frame = end;
    // 4,096 is one track frame per step.
    m.speed = 4096;
    i32 v[6];
    track_value(m, start, v);
    *position = {v[0] * 32, v[1] * 32, v[2] * 32};
}

i32 motion_track_step(MotionState* state, LongVector* position, u16 angles[3], LongVector* velocity) {
    TrackMotion& m = state->track;
    const i32 speed = i32(m.speed) + i16(m.acceleration);
    // Deceleration stops the track at 0 and never runs it backward.
    m.speed = u16(speed <= 0 ? 0 : speed);
    i32 fraction = m.fraction + m.speed;
    // At most one track frame passes per step.
    if (fraction >= 4096) {
        fraction -= 4096;
        if (m.frame != m.end_frame) ++m.frame;
    }
    m.fraction = u16(fraction);
    const bool finished = m.frame == m.end_frame;
    // Without this, the last position would blend toward the frame after the end.
    if (finished) m.fraction = 0;
    i32 v[6];
    track_value(m, m.frame, v);
    LongVector next{v[0] * 32, v[1] * 32, v[2] * 32};
    // Blends the position toward the next frame: from 100 to 104 at fraction 1,024 adds 32 to
    // 3,200. The angles below stay those of the whole frame.
    if (m.fraction) {
        i32 w[6];
        track_value(m, m.frame + 1, w);
        const i64 f = m.fraction;
        next.x += i32((i64(w[0] - v[0]) * f * 32) >> 12);
        next.y += i32((i64(w[1] - v[1]) * f * 32) >> 12);
        next.z += i32((i64(w[2] - v[2]) * f * 32) >> 12);
    }
    *velocity = {next.x - position->x, next.y - position->y, next.z - position->z};
    *position = next;
    for (int i = 0; i < 3; ++i) angles[i] = u16(v[3 + i] * 16);
    return finished ? 0 : 1;
}

void motion_heading_start(MotionState* state, u16 heading, u16 speed, u16 steps) {
    state->heading = {speed, steps, heading};
}

i32 motion_heading_step(MotionState* state, LongVector* position, u16 angles[3], LongVector* velocity) {
    HeadingMotion& m = state->heading;
    if (m.steps_left == 0) return 0;
    heading_move(m.speed, m.heading, position, angles, velocity);
    --m.steps_left;
    // The last step still moves the object but already returns 0.
    return m.steps_left > 0 ? 1 : 0;
}

// The 16-bit difference turns the short way round: from 0xF000 to 0x1000 in 4 steps adds 2,048 a
// step.
void motion_turn_start(MotionState* state, u16 start, u16 final, u16 speed, u16 steps) {
    TurnMotion& m = state->turn;
    m.speed = speed;
    m.heading = start;
    m.final_heading = final;
    m.steps_left = i16(steps);
    // No steps: the turn has nothing to divide and ends on its first step.
    m.step = steps ? i16(i16(u16(final - start)) / i16(steps)) : 0;
}

i32 motion_turn_step(MotionState* state, LongVector* position, u16 angles[3], LongVector* velocity) {
    TurnMotion& m = state->turn;
    if (m.steps_left <= 0) return 0;
    --m.steps_left;
    // The last step sets the final heading exactly, since the division drops a remainder: 8,192 in
    // 3 steps would reach only 8,190.
    m.heading = m.steps_left == 0 ? m.final_heading : u16(m.heading + m.step);
    heading_move(m.speed, m.heading, position, angles, velocity);
    return m.steps_left > 0 ? 1 : 0;
}

void motion_script_init(MotionScriptCursor* cursor, const u32* script) {
    cursor->next = script;
    // Makes the first step read an opcode before anything else.
    cursor->opcode = kMotionFetch;
    cursor->flags = 0;
}

namespace {

// Commands one frame may run before it ends regardless (a script of fetches
// only would otherwise never end its frame).
constexpr i32 kCommandsPerFrame = 256;

// Reads without a bounds check, so a script must hold every operand its opcodes take.
u32 operand(MotionScriptCursor* c) {
    const u32* p = c->next.get();
    c->next = p + 1;
    return *p;
}

void start_motion(MotionScriptCursor* c, MotionKind kind) {
    c->kind = kind;
    c->flags |= kMotionRuns | kMotionMoving;
}

// Runs the frame's commands.
void run_commands(MotionScriptCursor* c, LongVector* position) {
    for (i32 n = 0; n < kCommandsPerFrame; ++n) {
        if (c->opcode == kMotionFetch) {
            c->opcode = u8(operand(c));
            c->sub_state = 0;
            continue;
        }
        switch (c->opcode) {
            case kMotionTrack: {
                // Separate statements fix the reading order, which function arguments would not
                // guarantee.
                const u32 track = operand(c);
                const u32 start = operand(c);
                const u32 end = operand(c);
                motion_track_start(&c->motion, from32<const SplineTrack>(track), u16(start), u16(end), position);
                start_motion(c, kMotionKindTrack);
                c->opcode = kMotionFetch;
                continue;
            }
            case kMotionWait:
                // sub_state keeps the count from being read again each frame. A wait of 2 ends its
                // third frame, and the next command runs in the fourth.
                if (c->sub_state == 0) {
                    c->wait = i16(operand(c));
                    c->sub_state = 1;
                }
                c->wait = i16(c->wait - 1);
                if (c->wait < 0) c->opcode = kMotionFetch;
                return;
            case kMotionWaitMotion:
                // The flag is cleared after this point in the frame, so the script goes on one
                // frame after the motion's last step.
                if (c->flags & kMotionMoving) return;
                c->opcode = kMotionFetch;
                continue;
            case kMotionSetBit:
                c->flags |= 1u << (operand(c) & 31);
                c->opcode = kMotionFetch;
                return;
            case kMotionClearBit:
                c->flags &= ~(1u << (operand(c) & 31));
                c->opcode = kMotionFetch;
                return;
            case kMotionOrFlags:
                c->flags |= operand(c);
                c->opcode = kMotionFetch;
                return;
            case kMotionAndFlags:
                c->flags &= operand(c);
                c->opcode = kMotionFetch;
                return;
            case kMotionHeading: {
                const u32 heading = operand(c);
                const u32 speed = operand(c);
                const u32 steps = operand(c);
                motion_heading_start(&c->motion, u16(heading), u16(speed), u16(steps));
                start_motion(c, kMotionKindHeading);
                c->opcode = kMotionFetch;
                continue;
            }
            case kMotionTurn: {
                const u32 start = operand(c);
                const u32 final = operand(c);
                const u32 speed = operand(c);
                const u32 steps = operand(c);
                motion_turn_start(&c->motion, u16(start), u16(final), u16(speed), u16(steps));
                start_motion(c, kMotionKindTurn);
                c->opcode = kMotionFetch;
                continue;
            }
            case kMotionWaitClock:
                // The operand is only looked at until it matches, so the cursor stays on it. The
                // match is exact: a clock already past the value keeps waiting.
                if (g_stage_clock != i32(*c->next)) return;
                operand(c);
                c->opcode = kMotionFetch;
                continue;
            default:  // kMotionStop, and opcodes the data never holds: parked
                return;
        }
    }
}

}  // namespace

void motion_script_step(MotionScriptCursor* cursor, LongVector* position, u16 angles[3], LongVector* velocity) {
    // Commands come first, so a motion started this frame also makes its first step this frame.
    run_commands(cursor, position);
    *velocity = {0, 0, 0};
    if (!(cursor->flags & kMotionRuns)) return;
    i32 moving = 0;
    switch (cursor->kind) {
        case kMotionKindTrack: moving = motion_track_step(&cursor->motion, position, angles, velocity); break;
        case kMotionKindHeading: moving = motion_heading_step(&cursor->motion, position, angles, velocity); break;
        case kMotionKindTurn: moving = motion_turn_step(&cursor->motion, position, angles, velocity); break;
        default: break;
    }
    if (moving) {
        cursor->flags |= kMotionMoving;
    } else {
        *velocity = {0, 0, 0};
        // Clearing both flags stops further steps and releases a wait for the motion. The velocity
        // is zeroed even though the last step may have moved the position.
        cursor->flags &= ~(kMotionRuns | kMotionMoving);
    }
}
