// The final boss's homing object: launch, homing flight with its tail, the
// glow at its start point, the end and the parameter error.
#include "game/bosses/final/final_boss_homing.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/lock/collision_shapes.h"
#include "game/render/projection.h"
#include "game/runtime/debug_text.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/sound_effects.h"

namespace {

HomingObject& homing_object_of(void* record) { return *static_cast<HomingObject*>(record); }

constexpr u32 kGlowType = fx_type_number(kFxStage9, kFxGlowRing);
constexpr u8 kSegmentCode = 0x2F;
constexpr u16 kSegmentClut = 0x4832, kSegmentPage = 0x2F;
// Headings carry 8 fraction bits below the 4,096 steps of a turn, so that small steering
// corrections can add up between frames.
constexpr i32 kHalfTurn = 2048 * 256;

// The two colour sets the glow blends between (MODE_F4, then two MODE_G4
// bands: ten words).
constexpr u32 kGlowBright[10] = {0x3A000000 | 0xFFE0C0, 0x3A000000 | 0xFFE0C0, 0x3A000000 | 0xFFC080,
                                 0x3A000000 | 0xFFC080, 0x3A000000 | 0x804020, 0x3A000000 | 0x804020,
                                 0x3A000000 | 0x804020, 0x3A000000 | 0x804020, 0x3A000000 | 0x000000,
                                 0x3A000000 | 0x000000};
// The last two words are black in both sets, so that edge stays black at whatever blend.
constexpr u32 kGlowDim[10] = {0x3A000000 | 0x402010, 0x3A000000 | 0x402010, 0x3A000000 | 0x201008,
                              0x3A000000 | 0x201008, 0x3A000000 | 0x100804, 0x3A000000 | 0x100804,
                              0x3A000000 | 0x100804, 0x3A000000 | 0x100804, 0x3A000000 | 0x000000,
                              0x3A000000 | 0x000000};

// The top byte comes from a unblended. Between 255 and 64 with k = 2048 a channel becomes 64 + 191
// / 2 = 159.
u32 blend_colour(u32 a, u32 b, i32 k) {  // k: 4096 = all a
    u32 out = a & 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        const i32 ca = i32(a >> s & 0xFF), cb = i32(b >> s & 0xFF);
        out |= u32(std::clamp(cb + (ca - cb) * k / 4096, 0, 255)) << s;
    }
    return out;
}

// Pointers are cleared as they are freed, so a second call does nothing. homing_init clears both
// first, which lets its failure paths come here before anything is allocated.
void free_all(HomingObject& h) {
    if (EffectInstance* fx = h.fx.get()) {
        fx->term.get()(fx->work.get());
        mem_free(fx->work.get());
        mem_free(fx);
        h.fx = nullptr;
    }
    if (h.segments) mem_free(h.segments.get()), h.segments = nullptr;
}

// With both states null the object has no further step to run, so the memory has to be released
// first.
i32 end(HomingObject& h) {
    free_all(h);
    h.header.state = nullptr;
    h.header.cancel_state = nullptr;
    return 0;
}

// Restarts launch_counter, which the error state uses to time its message. It frees nothing; a
// caller that has already allocated must call free_all first.
i32 error(HomingObject& h) {
    h.launch_counter = 0;
    h.header.state = homing_parameter_error;
    h.header.cancel_state = homing_parameter_error;
    return 1;
}

// Needs target to be set. The factor 256 puts the angle into the heading's fixed-point form.
void aim_at_player(HomingObject& h) {
    const PlayerRecord& p = *h.target;
    h.heading = fixed_atan2(p.y - h.header.position[1], p.x - h.header.position[0]) * 256;
}

// Projects a segment and lays its sprite along its ribbon.
void segment_draw(HomingObjectSegment& s, bool head) {
    const effect_draw::Projected p = effect_draw::project_position(s.position, false);
    s.screen = p.xy;
    // Stored even when the projection fails, because homing_fly reads the sign of flags to decide
    // whether a segment is still visible.
    s.flags = p.flag;
    s.depth = p.sz / 4;
    if (!p.ok()) return;
    // One packet per display buffer, so the packet of the other buffer is left untouched.
    PacketFT4& q = s.sprites[effect_draw::buffer()];
    const u8 u0 = head ? 0xE0 : 0xE8;
    // The four corners lie 4 away from the centre on each axis and are turned by the ribbon angle,
    // making an 8 by 8 sprite that follows the tail's direction.
    q.xy0 = effect_draw::turned(p.xy.x, p.xy.y, -4, -4, s.ribbon);
    q.xy1 = effect_draw::turned(p.xy.x, p.xy.y, 4, -4, s.ribbon);
    q.xy2 = effect_draw::turned(p.xy.x, p.xy.y, -4, 4, s.ribbon);
    q.xy3 = effect_draw::turned(p.xy.x, p.xy.y, 4, 4, s.ribbon);
    q.uv0 = {u0, 0x78}, q.uv1 = {u8(u0 + 7), 0x78}, q.uv2 = {u0, 0x7F}, q.uv3 = {u8(u0 + 7), 0x7F};
    effect_draw::link_clamped(s.depth, s.flags, &q);
}

}  // namespace

// Slow for 20 frames, then a ramp of 50 up to rank + 1,536, where the last branch takes over
// without a jump. With rank 0, age 45 gives 256 + 1280 * 25 / 50 = 896.
i32 homing_object_speed(i32 age, i32 rank) {
    if (age < 20) return 256;
    if (age < 70) return 256 + (rank + 1280) * (age - 20) / 50;
    return rank + 1536;
}

// A larger divisor means slower turning. It falls from 64 at age 0 to 40 at 45, is 12 from 90 to
// 119, where the object turns hardest, then rises again: 16 at 120, 40 at 150. homing_fly stops
// asking at age 180.
i32 homing_object_turn_divisor(i32 age) {
    if (age < 90) return 64 - age * 48 / 90;
    if (age < 120) return 12;
    return 16 + (3 * age - 360) * 16 / 60;
}

i32 homing_init(void* record) {
    HomingObject& h = homing_object_of(record);
    h.launch_counter = 0;
    h.age = 0;
    h.homing = h.ending = h.released = 0;
    h.segments = nullptr;
    h.fx = nullptr;
    // Bit 31 marks a parameter that was really given; without it the default is used. Byte 0 is
    // the segment count, byte 1 the launch rate and byte 2 a signed y offset.
    const u32 parameter = (h.header.parameter & 0x80000000u) ? h.header.parameter : kHomingObjectDefaultParameter;
    h.parameter = parameter;
    h.n = u8(parameter);
    const i32 s = i32(parameter >> 8 & 0xFF);
    const i32 y_offset = i8(parameter >> 16);
    // Each segment needs a neighbour for its angle, so one alone is refused, and s is a divisor
    // below.
    if (h.n <= 1 || s == 0) return error(h);
    auto* segments = static_cast<HomingObjectSegment*>(mem_alloc_words(u32(h.n) * sizeof(HomingObjectSegment) / 4));
    if (!segments) return end(h);
    h.segments = segments;
    for (i32 k = 0; k < h.n; ++k) {
        HomingObjectSegment& seg = segments[k];
        seg = {};
        // The whole tail starts folded onto the head. It unrolls as homing_fly passes positions
        // down the row.
        for (int i = 0; i < 3; ++i) seg.position[i] = h.header.position[i];
        const u8 u0 = k == 0 ? 0xE0 : 0xE8;
        for (PacketFT4& q : seg.sprites) {
            q.code = kSegmentCode;
            q.r = q.g = q.b = 0x80;
            q.clut = kSegmentClut;
            q.tpage = kSegmentPage;
            q.uv0 = {u0, 0x78}, q.uv1 = {u8(u0 + 7), 0x78}, q.uv2 = {u0, 0x7F}, q.uv3 = {u8(u0 + 7), 0x7F};
        }
    }
    for (int i = 0; i < 3; ++i) h.launch_point[i] = h.header.position[i];
    h.launch_point[3] = 0;
    h.target = &g_players[0];
    // The launch covers the z distance at this step. With s = 16 the step is -4,096, and a z of
    // -40,960 takes 10 frames.
    const i32 step = -65536 / s;
    h.launch_frames = i16(h.header.position[2] / step);
    // Less than one step from the plane: the launch is skipped and homing starts here, with the
    // current position as start point.
    if (h.launch_frames == 0) {
        aim_at_player(h);
        for (int i = 0; i < 3; ++i) h.start_point[i] = h.header.position[i];
        h.homing = 1;
    } else {
        // The launch point's screen position moved in y, back onto the
        // playfield's plane.
        LongVector at = {h.launch_point[0], h.launch_point[1], h.launch_point[2]};
        LongVector out{};
        if (!project_to_playfield(&out, &at, 0)) {
            free_all(h);
            return error(h);
        }
        h.start_point[0] = out.x;
        // One unit of the parameter's offset moves the start point by 128 in y.
        h.start_point[1] = out.y + y_offset * 32 * 4;
        h.start_point[2] = out.z;
    }
    h.start_point[3] = 0;
    EffectInstance* fx = effect_instance_create_copy7(kGlowType);
    if (!fx) return end(h);
    h.fx = fx;
    auto* w = reinterpret_cast<FxGlowRingWork*>(fx->work.get());
    // The glow keeps pointers into this object for its position, shape, colours, flags and depth,
    // so the object must not move while the effect exists.
    h.fx_position = {h.start_point[0], h.start_point[1], h.start_point[2]};
    w->position = &h.fx_position;
    w->shape = &h.shape;
    w->colors = h.colours;
    w->textures = nullptr;
    w->kinds[0] = 5, w->kinds[1] = 7, w->kinds[2] = 7;
    w->count = 24;
    h.fx_flags = FX_FLAG_COLORS;
    w->flags = &h.fx_flags;
    w->depth_bias = &h.depth;
    // end frees the segments and the effect together, so no separate clean-up is needed here.
    if (!fx->init.get()(w)) return end(h);
    h.shape = {0, 0, 0, 0};
    h.scale = 1024;
    h.depth = -40;
    std::fill(std::begin(h.colours), std::end(h.colours), 0x3A000000u);
    se_play(1, 53);
    // The states are set last: cancelling goes through homing_finish, which relies on the segments
    // and effect being in place.
    h.header.state = homing_fly;
    h.header.cancel_state = homing_finish;
    return 1;
}

i32 homing_fly(void* record) {
    HomingObject& h = homing_object_of(record);
    HomingObjectSegment* seg = h.segments.get();
    const i32 n = h.n;
    // Nothing is moved or drawn any more. The wait keeps the segments' packets allocated for a few
    // calls after they were last linked for drawing.
    if (h.ending) {
        if (++h.end_wait >= 3) return end(h);
        return 0;
    }
    // Runs from the tail forward so that each segment takes its neighbour's old position. The
    // other direction would copy the head into the whole row.
    for (i32 k = n - 1; k > 0; --k)
        for (int i = 0; i < 3; ++i) seg[k].position[i] = seg[k - 1].position[i];
    i32* pos = h.header.position;
    if (!h.homing) {
        // Counted up before use, so the last frame has counter equal to launch_frames and lands
        // exactly on start_point. The product is formed in 64 bits, as distance times frame could
        // overflow 32.
        ++h.launch_counter;
        for (int i = 0; i < 3; ++i)
            pos[i] = h.launch_point[i] +
                     i32(i64(h.start_point[i] - h.launch_point[i]) * h.launch_counter / h.launch_frames);
        if (h.launch_counter >= h.launch_frames) {
            // Aimed on arrival, so the first heading follows where the player is now and not where
            // he was at launch.
            aim_at_player(h);
            h.homing = 1;
        }
    } else {
        if (h.age == 0) se_play(1, 52);
        const i32 speed = homing_object_speed(h.age, g_rank);
        const i32 a = h.heading >> 8;
        pos[0] += fixed_cos(a) * speed / 4096;
        pos[1] += fixed_sin(a) * speed / 4096;
        // The move above used the old heading; a correction made here shows on the next frame.
        // From age 180, or once released, the object flies straight on.
        if (h.age < 180 && !h.released) {
            const PlayerRecord& p = *h.target;
            const i32 want = fixed_atan2(p.y - pos[1], p.x - pos[0]) * 256;
            i32 diff = want - h.heading;
            // Wraps the difference to the shorter way round. Leaving out the 8 fraction bits, from
            // 100 to 4,000 is 3,900, which becomes -196.
            diff = ((diff + kHalfTurn) & (4096 * 256 - 1)) - kHalfTurn;
            h.heading += diff / homing_object_turn_divisor(h.age);
        }
        // The glow at the start point.
        const u32 buffer = g_packet_buffer_index & 1;
        // The size alternates between 192 and 208 with the display buffer, which makes the glow
        // flicker.
        i32 scale = (12 + i32(buffer)) * 16;
        if (h.age < 5) {
            // Half a cosine from 4,096 downwards: at age 0 the colours are fully bright, and they
            // fade towards the dim set while the ring grows from 0.
            const i32 k = fixed_cos(h.age * 2048 / 5);
            for (int c = 0; c < 10; ++c) h.colours[c] = blend_colour(kGlowBright[c], kGlowDim[c], (4096 + k) / 2);
            scale = 192 * h.age / 5;
            if (buffer) scale = scale * 13 / 12;
        } else if (h.age >= 13 && h.age < 33) {
            // The way back from dim to bright over 20 frames, with the scale climbing from 192 to
            // 556. Outside the two ranges the colours keep their last blend.
            const i32 k = fixed_cos((h.age - 13) * 2048 / 20);
            for (int c = 0; c < 10; ++c) h.colours[c] = blend_colour(kGlowDim[c], kGlowBright[c], (4096 + k) / 2);
            scale = 192 + 384 * (h.age - 13) / 20;
        }
        h.scale = i16(scale);
        h.shape = {0, i16(scale), 0, i16(scale / 2)};
        if (h.fx) h.fx->draw.get()(h.fx->work.get());
    }
    // The ends: gone from the screen, or old; loose once it leaves the middle.
    if (h.homing && h.age >= 1) {
        bool seen = false;
        for (i32 k = 0; k < n; ++k)
            if (i32(seg[k].flags) >= 0 && std::abs(seg[k].screen.x) < 180 && std::abs(seg[k].screen.y) < 130)
                seen = true;
        // One visible segment keeps the object alive. ending takes effect on the next call, so
        // this frame is still drawn.
        if (!seen || h.age > 1200) h.ending = 1;
        if (h.age > 60 && (std::abs(seg[0].screen.x) > 160 || std::abs(seg[0].screen.y) > 128)) h.released = 1;
    }
    if (h.homing && h.age >= 26) {
        // The part near the head and the end of the tail don't hit. With 24 segments k runs from 5
        // to 16, testing the stretches between segments 5 and 17.
        for (i32 k = n / 6 + 1; k < n - n / 4 - 1; ++k) {
            const LongVector a = {seg[k].position[0], seg[k].position[1], seg[k].position[2]};
            const LongVector b = {seg[k + 1].position[0], seg[k + 1].position[1], seg[k + 1].position[2]};
            segment_hits_player_near(&a, &b);
        }
    }
    // The head joins the row after the shift and before the angles, which need its new position.
    for (int i = 0; i < 3; ++i) seg[0].position[i] = pos[i];
    for (i32 k = 0; k < n; ++k) {
        // The last segment has none behind it and takes the one in front, so its angle points the
        // opposite way. This needs the two segments that homing_init insists on.
        const i32 j = k + 1 < n ? k + 1 : k - 1;
        const i32 dx = seg[k].position[0] - seg[j].position[0], dy = seg[k].position[1] - seg[j].position[1];
        // Times 16 makes a full turn 65,536, so the angle wraps cleanly in 16 bits.
        seg[k].ribbon = i16(fixed_atan2(dy, dx) * 16);
        segment_draw(seg[k], k == 0);
    }
    if (h.homing) ++h.age;
    return 0;
}

// A cancel joins the normal ending in homing_fly instead of freeing at once. With cancel_state
// cleared, a second cancel has no state to enter.
i32 homing_finish(void* record) {
    HomingObject& h = homing_object_of(record);
    h.ending = 1;
    h.header.state = homing_fly;
    h.header.cancel_state = nullptr;
    return 1;
}

// Shows the rejected parameter until launch_counter, set to 0 by error, reaches the limit, then
// clears both states.
i32 homing_parameter_error(void* record) {
    HomingObject& h = homing_object_of(record);
    if (h.launch_counter >= kHomingObjectErrorFrames) {
        h.header.state = nullptr;
        h.header.cancel_state = nullptr;
        return 0;
    }
    g_debug_text_x = -112, g_debug_text_y = -56;
    debug_text("RIVOVOV: PARAMETER ERROR.");
    g_debug_text_x = -112, g_debug_text_y = -48;
    debug_text("PARM:");
    // Falls back to the header's word when the stored parameter is 0.
    debug_hex32(h.parameter ? h.parameter : h.header.parameter);
    ++h.launch_counter;
    return 0;
}
