/*
 * Allocates, animates, draws and ends two kinds of large effect, and collects their screen-space
 * damage circles for lock targets. A start call puts a heap record in a free slot, and
 * large_effects_run then calls the record's state function, which moves on by storing another
 * function in the record. The beam goes through init, step and end; the burn through init, reset,
 * run and end. Both project their centre, link packets into the current ordering table and publish
 * a circle through damage_circle_add. Each run empties the circle list first, so damage_circles_at
 * sees this frame's circles only after it.
 */
#include "game/play/weapons/large_effects.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/gauges/feedback.h"
#include "game/play/gauges/gauge_attack_draw.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

Ptr32<LargeEffect> g_large_effects[kLargeEffectSlots];
DamageCircles g_damage_circles;
u8 g_large_sound_timer = 0;

namespace {

// The square of 320 pixels, the largest radius a stored circle can have.
constexpr u32 kMaxRadius2 = 102400;
constexpr u8 kSoundGap = 20;

LongVector eye_view(const LargeEffect& e) { return eye_view_point({e.x, e.y, e.z}); }

u8 saturate(i32 v) { return u8(std::clamp(v, 0, 255)); }

// g is a brightness in 4,096ths: 4096 keeps the base colour, 2048 turns 176 into 88.
void colour_scaled(u8 out[3], const u8 base[3], i32 g) {
    for (i32 k = 0; k < 3; ++k) out[k] = saturate(base[k] * g / 4096);
}

void fan_colours(PacketG3* tris, u32 n, const u8 centre[3], const u8 rim[3]) {
    for (u32 k = 0; k < n; ++k) {
        tris[k].r = centre[0], tris[k].g = centre[1], tris[k].b = centre[2];
        set_rgb_bytes(&tris[k].rgb1, rim);
        set_rgb_bytes(&tris[k].rgb2, rim);
    }
}

// Returns 0, with the owner untouched, when every slot is taken or the allocation fails. The owner
// must not be null. Just the header is filled here; the init state must set up the rest when
// large_effects_run reaches the slot.
i32 take_slot(PlayerRecord* owner, const LongVector* position, u32 size, LargeEffectState* init) {
    for (Ptr32<LargeEffect>& slot : g_large_effects) {
        if (slot) continue;
        auto* e = static_cast<LargeEffect*>(mem_alloc(size));
        if (!e) return 0;
        e->owner = owner;
        e->x = position->x >> 5, e->y = position->y >> 5, e->z = position->z >> 5;
        owner->attack.beam_running = 1;
        e->state = init;
        slot = e;
        return 1;
    }
    return 0;
}

// ---- The large beam -----------------------------------------------------------------

constexpr u32 kBeamFans = 5;
constexpr u32 kBeamRingQuads = 12;
// One size for each frame of a fan's life, indexed by its counter: it peaks at 48 on frame 2, then
// drops to 17 and swells again to 30.
constexpr i16 kFanSizes[20] = {8, 18, 48, 17, 25, 29, 30, 30, 30, 29, 29, 29, 28, 27, 26, 24, 22, 19, 11, 5};
constexpr u8 kBright[3] = {96, 176, 144}, kDim[3] = {0, 64, 0};

// One burst of twelve triangles. A negative counter is a delay, 0 to 19 is the visible life, and
// from 20 on the fan is finished; it does not restart.
struct BeamFan {
    i16 counter;
    // Despite the name, the full position: the effect's centre plus a random displacement.
    i16 offset[3];
    PacketG3 tris[2][12];
    u32 mode[2][2];
};

struct LargeBeam {
    // Must stay the first member, because the states cast the LargeEffect pointer to the whole
    // record.
    LargeEffect head;
    i16 counter;
    // Set at the start of each step and cleared by any fan still in its visible life; the next
    // step reads it to decide whether the beam is over.
    u8 idle;
    u8 pad;
    // Ring radii in 16.16 fixed point.
    i32 outer, inner;
    BeamFan fans[kBeamFans];
    PacketG4 ring[2][kBeamRingQuads];
    u32 ring_mode[2][2];
};

i32 large_beam_step(u32 slot, LargeEffect* e);

i32 large_beam_end(u32 slot, LargeEffect* e) { return large_effect_end(slot, e); }

i32 large_beam_init(u32, LargeEffect* e) {
    auto& b = *reinterpret_cast<LargeBeam*>(e);
    const u8 ring_grey[3] = {0x10, 0x10, 0x10}, fan_grey[3] = {0x50, 0x50, 0x50};
    for (u32 buffer = 0; buffer < 2; ++buffer) {
        for (PacketG4& q : b.ring[buffer]) {
            // In PlayStation packet codes 0x3A is a gouraud quad with semi-transparency on, and
            // 0x32 below the triangle; draw mode 32 makes the blending additive.
            init_gouraud_quad_packet(&q)->code = 0x3A;
            q.r = q.g = q.b = 0x10;
            set_rgb_bytes(&q.rgb1, ring_grey);
            set_rgb_bytes(&q.rgb2, ring_grey);
            set_rgb_bytes(&q.rgb3, ring_grey);
        }
        set_draw_mode_prim(b.ring_mode[buffer], 32);
    }
    // Staggers the fans five frames apart. Counting starts when the beam's counter reaches 0, so
    // the last fan shows at counters 4 to 23 and the first at 24 to 43, with no gap between them.
    static constexpr i16 kStarts[kBeamFans] = {-25, -20, -15, -10, -5};
    for (u32 f = 0; f < kBeamFans; ++f) {
        BeamFan& fan = b.fans[f];
        for (u32 buffer = 0; buffer < 2; ++buffer) {
            for (PacketG3& t : fan.tris[buffer]) init_gouraud_triangle_packet(&t)->code = 0x32;
            fan_colours(fan.tris[buffer], 12, fan_grey, fan_grey);
            set_draw_mode_prim(fan.mode[buffer], 32);
        }
        fan.counter = kStarts[f];
        const i32 r1 = library_rand(), r2 = library_rand();
        // Maps seven random bits to -253..258, so one random number can serve two axes.
        auto axis = [](i32 bits) { return i16(((bits & 127) - 63) * 512 / 127); };
        fan.offset[0] = i16(b.head.x + axis(r1));
        fan.offset[1] = i16(b.head.y + axis(r1 >> 8));
        fan.offset[2] = i16(b.head.z + axis(r2));
    }
    b.counter = -16;
    b.outer = b.inner = 0;
    b.idle = 0;
    e->state = large_beam_step;
    return 1;
}

// Draws the ring and publishes its damage circle. From counter 30 on it does neither, while the
// remaining fans play out. Depth is held at 88 or more, which also keeps the divisions valid.
void beam_ring(LargeBeam& b) {
    const LongVector v = eye_view(b.head);
    if (v.z > 65535 || b.counter >= 30) return;
    const i32 d = std::max<i32>(v.z, 88);
    const i16 sx = i16(176 * v.x / d), sy = i16(176 * v.y / d);
    // 1408 is 8 x 176, so a ring radius counts in steps of eight position units: at depth 1408 a
    // radius of 64 covers 64 pixels.
    const i32 outer = (b.outer >> 16) * 1408 / d;
    // Keeps the ring at least 3 pixels thick, and the inner radius from going negative.
    const i32 inner = std::max(std::min((b.inner >> 16) * 1408 / d, outer - 3), 0);
    const u32 buffer = g_packet_buffer_index & 1;
    ring_quads_set(b.ring[buffer], kBeamRingQuads, inner, outer, sx, sy);
    PacketTag* entry = &g_current_ot[std::clamp((d - 768) >> 4, 4, kSceneOtSize - 1)];
    for (PacketG4& q : b.ring[buffer]) ot_add_packet(entry, &q);
    // Packets are linked at the front of an entry, so the draw mode, added last, takes effect
    // before the quads.
    ot_add_packet(entry, b.ring_mode[buffer]);
    // Counters 3 to 29 give 27 damaging frames: a target inside the ring's outer edge throughout
    // takes 27 x 38 = 1,026.
    if (b.counter >= 3) damage_circle_add(0, b.head.owner.get(), 38, sx, sy, outer * outer);
}

i32 large_beam_step(u32, LargeEffect* e) {
    auto& b = *reinterpret_cast<LargeBeam*>(e);
    // The counter test carries the beam over its opening frames, when no fan is visible yet and
    // idle stays set. The end state runs on the next frame.
    if (b.idle && b.counter > 10) {
        e->state = large_beam_end;
        return 1;
    }
    b.idle = 1;
    // The ring swells slowly towards 48 for 16 frames, jumps through 16, 32 and 80, restarts at
    // 32, then both radii close in on 64, which thins the ring.
    if (b.counter < 0) {
        b.outer += (0x300000 - b.outer) >> 5;
        b.inner = 0;
    } else if (b.counter <= 2) {
        static constexpr i32 kSizes[3] = {16, 32, 80};
        b.outer = kSizes[b.counter] << 16;
    } else if (b.counter == 3) {
        b.outer = 0x200000;
    } else {
        b.outer += (0x400000 - b.outer) / 16;
        b.inner += (0x400000 - b.inner) / 16;
    }
    if (b.counter >= 3 && b.counter <= 29) {
        // Full brightness at counter 3, falling to 546/4096 at counter 29. Just the current
        // display buffer's packets are recoloured, since the other set may still be in use.
        const i32 g = (33 - b.counter) * 4096 / 30;
        u8 outer[3], inner[3];
        colour_scaled(outer, kBright, g);
        colour_scaled(inner, kDim, g);
        for (PacketG4& q : b.ring[g_packet_buffer_index & 1]) {
            q.r = outer[0], q.g = outer[1], q.b = outer[2];
            set_rgb_bytes(&q.rgb1, outer);
            set_rgb_bytes(&q.rgb2, inner);
            set_rgb_bytes(&q.rgb3, inner);
        }
    }
    beam_ring(b);
    // The timer is shared by all beams, so several reaching this point together give one sound and
    // one vibration.
    if (b.counter == 3 && g_large_sound_timer == 0) {
        se_play(1, 34);
        vibration_request(0, 16);
        g_large_sound_timer = kSoundGap;
    }
    // The fans wait during the build-up; their delays count from the beam's counter 0.
    if (b.counter < 0) {
        ++b.counter;
        return 1;
    }
    load_eye_matrix();
    const u32 buffer = g_packet_buffer_index & 1;
    for (BeamFan& fan : b.fans) {
        ++fan.counter;
        if (fan.counter < 0 || fan.counter > 19) continue;
        // Cleared before the depth test, so a fan that cannot be drawn still keeps the beam alive.
        b.idle = 0;
        const ShortVector v{fan.offset[0], fan.offset[1], fan.offset[2], 0};
        ScreenXY xy{};
        i32 cue = 0;
        u32 flag = 0;
        project_vertex(&v, &xy, &cue, &flag);
        // The depth left by the projection just made; read it before anything else is projected.
        // The range test also rules out a zero divisor.
        const i32 d = g_depth_queue.SZ3;
        if (d < 22 || d > 16382) continue;
        // This depth is handled as a quarter of the scale beam_ring uses, hence the / 4 here and
        // the shift by 2 instead of 4 below. Size 30 at depth 352 gives 30 pixels.
        triangle_fan_set(12, kFanSizes[fan.counter] * 1408 / 4 / d, xy.x, xy.y, fan.tris[buffer]);
        // The first three frames keep the grey set by large_beam_init; the fade then runs from
        // 4096 down to 819.
        if (fan.counter >= 3) {
            const i32 g = (23 - fan.counter) * 4096 / 20;
            u8 centre[3], rim[3];
            colour_scaled(centre, kBright, g);
            colour_scaled(rim, kDim, g);
            fan_colours(fan.tris[buffer], 12, centre, rim);
        }
        PacketTag* entry = &g_current_ot[std::clamp((d - 192) >> 2, 4, kSceneOtSize - 1)];
        for (PacketG3& t : fan.tris[buffer]) ot_add_packet(entry, &t);
        ot_add_packet(entry, fan.mode[buffer]);
    }
    ++b.counter;
    return 1;
}

// ---- The burn -------------------------------------------------------------------------

constexpr u32 kBurnSegments = 16;
constexpr u32 kRays = 8;
constexpr u32 kRayHistory = 14;

// One past point of a ray. The radius and twists place the drawn point off the ray's path, and
// ray_draw keeps changing them after the entry is stored.
struct RayEntry {
    i16 offset[3];
    i16 radius;
    u16 twist_a, twist_b;
};

// A streak thrown out from the burn. While it lives, life is also the number of history entries
// written so far, counting past 14 as the ring buffer wraps; offsets are relative to origin.
struct BurnRay {
    i16 life;            // negative = free
    i16 offset[3];
    i16 velocity[3];
    u16 twist_a, twist_b, heading;
    i16 radius;
    i32 origin[3];
    u8 newest;
    u8 pad[3];
    RayEntry history[kRayHistory];
    PacketG4 quads[2][12];
};

struct LargeBurn {
    LargeEffect head;
    i16 strength;
    i16 counter;
    // 0 grows for 16 frames, 1 holds and throws rays for 96, 2 collapses until both discs are
    // gone.
    u16 phase;
    u16 pad;
    // All in 16.16 fixed point, the speeds per frame.
    i32 radius, radius_speed, inner, inner_speed, goal, glow;
    PacketG3 discs[2][3][kBurnSegments];  // per buffer: outer, inner, glow
    u32 modes[2][3][2];
    BurnRay rays[kRays];
};

i32 large_burn_run(u32 slot, LargeEffect* e);

i32 large_burn_end(u32 slot, LargeEffect* e) { return large_effect_end(slot, e); }

// Returns 0, so large_burn_run follows within the same frame.
i32 large_burn_reset(u32, LargeEffect* e) {
    auto& b = *reinterpret_cast<LargeBurn*>(e);
    b.counter = 0;
    b.phase = 0;
    b.radius = b.radius_speed = b.inner = b.inner_speed = b.glow = 0;
    // In 16.16 this is (strength + 16) x 32: a strength of 8 gives a radius of 768.
    b.goal = (b.strength + 16) << 21;
    e->state = large_burn_run;
    return 0;
}

i32 large_burn_init(u32 slot, LargeEffect* e) {
    auto& b = *reinterpret_cast<LargeBurn*>(e);
    // Taken once at the start, so later changes to the owner's lock count do not alter a running
    // burn.
    b.strength = i16(b.head.owner ? b.head.owner->attack.locks_used : 1);
    const u8 black[3] = {0, 0, 0}, white[3] = {255, 255, 255};
    const u8 blue[3] = {0, 0, 255}, magenta[3] = {255, 0, 255};
    for (u32 buffer = 0; buffer < 2; ++buffer)
        for (u32 d = 0; d < 3; ++d) {
            for (PacketG3& t : b.discs[buffer][d]) init_gouraud_triangle_packet(&t)->code = 0x32;
            // The outer disc's centre is blue in one display buffer and magenta in the other, so
            // it flickers between them as the buffers alternate.
            fan_colours(b.discs[buffer][d], kBurnSegments, d == 0 ? (buffer == 0 ? blue : magenta) : white, black);
            // 0x40 selects subtractive blending, so the inner disc darkens what lies behind it;
            // the other two add light.
            set_draw_mode_prim(b.modes[buffer][d], d == 1 ? 0x40 : 0x20);
        }
    // Marks all rays free. Their quads need no set-up here, as ray_draw initialises each one it
    // uses.
    for (BurnRay& r : b.rays) r.life = -1;
    e->state = large_burn_reset;
    return large_burn_reset(slot, e);
}

// Starts a ray at a random point at the inner disc's radius from the centre; length is its
// starting speed. When all eight rays are busy the request is dropped.
void ray_add(LargeBurn& b, i32 length) {
    const i32 r = library_rand() + i32(g_random_value) + (library_rand() << 16);
    const i32 a = (r >> 16) & 4095, bb = r & 4095;
    BurnRay* ray = nullptr;
    for (BurnRay& c : b.rays)
        if (c.life < 0) {
            ray = &c;
            break;
        }
    // Drawn before the check for a free ray, so a dropped request uses up as many random numbers
    // as a successful one.
    const i32 r3 = library_rand();
    if (!ray) return;
    Matrix m{};
    rot_matrix_zy(a, bb, &m);
    const LongVector out{b.inner >> 16, 0, 0};
    LongVector o{};
    apply_matrix_long(&m, &out, &o);
    ray->origin[0] = b.head.x + o.x, ray->origin[1] = b.head.y + o.y, ray->origin[2] = b.head.z + o.z;
    // Turns the heading by -255 to 256, about 22 degrees either way.
    const i32 heading = a + ((r >> 5) & 511) - 255;
    ray->heading = u16(heading);
    rot_matrix_zy(heading, (r & 0x80) ? bb + 2048 : bb - 2048, &m);
    const LongVector fwd{length, 0, 0};
    apply_matrix_long(&m, &fwd, &o);
    ray->velocity[0] = i16(o.x), ray->velocity[1] = i16(o.y), ray->velocity[2] = i16(o.z);
    ray->offset[0] = ray->offset[1] = ray->offset[2] = 0;
    ray->radius = 192;
    ray->twist_a = u16((r3 & 255) * 16);
    ray->twist_b = u16(((r3 >> 6) & 255) * 16);
    ray->newest = 0;
    ray->history[0] = {};
    ray->life = 1;
}

// Must run before ray_draw each frame: it advances life and stores the matching history entry
// together.
void ray_step(BurnRay& ray) {
    ++ray.life;
    for (i32 k = 0; k < 3; ++k) {
        // Loses a tenth of the speed per frame: 224 becomes 202, then 182. The integer division
        // stops slowing a component once it is below 10.
        ray.velocity[k] = i16(ray.velocity[k] - ray.velocity[k] / 10);
        ray.offset[k] = i16(ray.offset[k] + ray.velocity[k]);
    }
    ray.newest = u8((ray.newest + 1) % kRayHistory);
    ray.history[ray.newest] = {{ray.offset[0], ray.offset[1], ray.offset[2]}, ray.radius, ray.twist_a, ray.twist_b};
    const i32 r = library_rand();
    ray.radius = i16(ray.radius - 6);
    ray.twist_a = u16(ray.twist_a + 256 + (r & 511));
    ray.twist_b = u16(ray.twist_b + 256 + ((r >> 3) & 511));
}

// Joins the stored points into a ribbon of quads, oldest point first. It also ages the history
// entries it visits, so it must run once per frame.
void ray_draw(BurnRay& ray) {
    if (ray.life < 3) return;
    const i32 k0 = std::max(ray.life - 9, 0);
    i32 n = std::min<i32>(ray.life, kRayHistory);
    // Shortens the tail late in life. At life 16 all 14 points are still used, at 17 there are 13,
    // at 27 three; at 28 two would remain, so the ray is freed.
    if (k0 + n - 2 >= 19) n = 21 - k0;
    if (n < 3) {
        ray.life = -1;
        return;
    }
    struct P {
        ScreenXY xy;
        i32 depth;
        bool marked;
    } pts[kRayHistory];
    Matrix eye = g_eye_matrix;
    const LongVector origin{ray.origin[0], ray.origin[1], ray.origin[2]};
    LongVector t{};
    apply_matrix_long(&g_eye_matrix, &origin, &t);
    // Moves the ray's origin into the eye translation, so that the points projected below are
    // small offsets that fit 16 bits.
    eye.t[0] += t.x, eye.t[1] += t.y, eye.t[2] += t.z;
    for (i32 i = 0; i < n; ++i) {
        RayEntry& h = ray.history[(ray.newest + kRayHistory - (n - 1 - i)) % kRayHistory];
        Matrix m{};
        rot_matrix_zyx(ray.heading, h.twist_b, h.twist_a, &m);
        const LongVector up{0, h.radius, 0};
        LongVector o{};
        apply_matrix_long(&m, &up, &o);
        // The twists keep turning and the radius keeps shrinking after the point is stored, so the
        // whole trail writhes rather than just its head.
        h.twist_a = u16(h.twist_a + 51);
        h.twist_b = u16(h.twist_b - 51);
        h.radius = i16(h.radius - 2);
        set_rotation(&eye);
        set_translation(&eye);
        const ShortVector v{i16(h.offset[0] + o.x), i16(h.offset[1] + o.y), i16(h.offset[2] + o.z), 0};
        i32 cue = 0;
        u32 flag = 0;
        project_vertex(&v, &pts[i].xy, &cue, &flag);
        const i32 d = g_depth_queue.SZ3;
        pts[i].marked = d < 22 || d > 16382;
        // Clamped even for marked points, because half divides by the depth.
        pts[i].depth = std::clamp(d, 22, 16383);
    }
    const u32 buffer = g_packet_buffer_index & 1;
    const i32 w0 = (32 - ray.life) / 2;
    // Half the ribbon's width, a quarter fixed and three quarters perspective, at least 2. At life
    // 12, point 0 and depth 88: w0 is 10, k / depth is 40, and the result is 10 + 90 / 4 = 32.
    auto half = [&](i32 i) {
        const i32 k = (32 - ray.life) * 176 - 176 * i;
        return std::max(w0 + 3 * (k / pts[i].depth - w0) / 4, 2);
    };
    // Fades from light violet-blue to dark blue as j grows with the ray's age and the point's
    // place: j = 10 gives 144, 80, 192. Callers cap j at 19.
    auto colour = [](i32 j, u8 out[3]) {
        const i32 dim = 8 * std::max(j - 4, 0);
        out[0] = u8(std::max(192 - dim, 0));
        out[1] = u8(std::max(128 - dim, 0));
        out[2] = u8(j <= 2 ? 255 : std::max(256 - 8 * (j - 2), 128));
    };
    auto outside = [](const ScreenXY& p) { return p.x < -176 || p.x > 176 || p.y < -128 || p.y > 128; };
    // There are twelve quads per buffer, so with 14 points the newest segment is left out.
    for (i32 i = 0; i + 1 < n && i < 12; ++i) {
        const P &a = pts[i], &c = pts[i + 1];
        if (a.marked || c.marked || (outside(a.xy) && outside(c.xy))) continue;
        // A quarter turn from the segment's direction, so the corners lie to either side of it.
        const i32 dir = fixed_atan2(c.xy.y - a.xy.y, c.xy.x - a.xy.x) + 1024;
        const i32 wa = half(i), wc = half(i + 1);
        PacketG4& q = ray.quads[buffer][i];
        q.xy0 = {i16(a.xy.x + (fixed_cos(dir) * wa >> 12)), i16(a.xy.y + (fixed_sin(dir) * wa >> 12))};
        q.xy1 = {i16(a.xy.x - (fixed_cos(dir) * wa >> 12)), i16(a.xy.y - (fixed_sin(dir) * wa >> 12))};
        q.xy2 = {i16(c.xy.x + (fixed_cos(dir) * wc >> 12)), i16(c.xy.y + (fixed_sin(dir) * wc >> 12))};
        q.xy3 = {i16(c.xy.x - (fixed_cos(dir) * wc >> 12)), i16(c.xy.y - (fixed_sin(dir) * wc >> 12))};
        u8 ca[3], cc[3];
        colour(std::min(k0 + i, 19), ca);
        colour(std::min(k0 + i + 1, 19), cc);
        init_gouraud_quad_packet(&q)->code = 0x3A;
        q.r = ca[0], q.g = ca[1], q.b = ca[2];
        set_rgb_bytes(&q.rgb1, ca);
        set_rgb_bytes(&q.rgb2, cc);
        set_rgb_bytes(&q.rgb3, cc);
        ot_add_packet(&g_current_ot[std::clamp((a.depth - 128) >> 2, 4, kSceneOtSize - 1)], &q);
    }
}

// A burn nearer than 88 or beyond 65535 draws no discs and publishes no damage circle that frame.
void burn_draw(LargeBurn& b) {
    const LongVector v = eye_view(b.head);
    if (v.z < 88 || v.z > 65535) return;
    const i32 d = v.z;
    const i16 sx = i16(176 * v.x / d), sy = i16(176 * v.y / d);
    const u32 buffer = g_packet_buffer_index & 1;
    auto disc = [&](u32 k, i32 radius, i32 entry) {
        triangle_fan_set(kBurnSegments, radius, sx, sy, b.discs[buffer][k]);
        PacketTag* e = &g_current_ot[std::clamp(entry, 4, kSceneOtSize - 1)];
        for (PacketG3& t : b.discs[buffer][k]) ot_add_packet(e, &t);
        ot_add_packet(e, b.modes[buffer][k]);
    };
    const i32 outer = (b.radius >> 16) * 176 / d;
    // The bias sets the stacking: away from the clamp, the inner disc lands 32 entries nearer than
    // the outer disc and the glow 16 entries farther.
    disc(0, outer, (d - 512) >> 4);
    // With strength 8 the centre deals 56 per frame, falling off towards the edge.
    damage_circle_add(1, b.head.owner.get(), u16(7 * b.strength), sx, sy, outer * outer);
    // On even counts, with a one in four chance, the inner disc flashes bright instead of dark.
    const bool adds = (b.counter & 1) == 0 && (g_random_value & 3) == 0;
    set_draw_mode_prim(b.modes[buffer][1], adds ? 0x20 : 0x40);
    disc(1, (b.inner >> 16) * 176 / d, (d - 1024) >> 4);
    if (b.glow > 0) disc(2, (b.glow >> 16) * 176 / d, (d - 256) >> 4);
}

i32 large_burn_run(u32, LargeEffect* e) {
    auto& b = *reinterpret_cast<LargeBurn*>(e);
    switch (b.phase) {
        case 0:
            b.radius += (0x1000000 - b.radius) / 16;
            // Overwritten with two thirds of the radius in phase 1, so the inner disc jumps in
            // size as the burst begins.
            b.inner = b.radius / 4;
            b.glow += (0x1000000 - b.glow) / 16;
            if (++b.counter >= 16) {
                b.phase = 1;
                b.counter = 0;
                // Restarts the glow at a third more than the final radius, as the burst's flash.
                b.glow = i32(i64(b.goal) * 4 / 3);
                se_play(1, 34);
                vibration_request(0, 32);
            }
            break;
        case 1:
            // Kept in radius_speed so that the collapse starts from the speed the disc already
            // has.
            b.radius_speed = (b.goal - b.radius) / 16;
            b.radius += b.radius_speed;
            b.inner = b.radius * 2 / 3;
            // Aims below zero, because a quarter step towards zero itself would round to nothing
            // and leave a tiny glow behind.
            b.glow = std::max(b.glow + (-65536 - b.glow) / 4, 0);
            if (b.counter % 3 == 0) ray_add(b, b.strength * 8 + 160);
            if (++b.counter >= 96) {
                b.phase = 2;
                b.inner_speed = 0;
            }
            break;
        default:
            // The outer disc speeds up towards -192 per frame and the inner more slowly towards
            // -160.
            b.radius_speed += (-0xC00000 - b.radius_speed) / 32;
            b.inner_speed += (-0xA00000 - b.inner_speed) / 64;
            b.radius = std::max(b.radius + b.radius_speed, 0);
            b.inner = std::max(b.inner + b.inner_speed, 0);
            ++b.counter;
            if (b.radius == 0 && b.inner == 0) {
                // Returning 0 runs large_burn_end at once, in this same frame; rays still alive go
                // with the record.
                e->state = large_burn_end;
                return 0;
            }
            break;
    }
    burn_draw(b);
    for (BurnRay& r : b.rays) {
        if (r.life < 0) continue;
        ray_step(r);
        ray_draw(r);
    }
    return 1;
}

}  // namespace

// No end state runs here, so single_target_attack_check is not called for the cleared effects.
void large_effects_clear() {
    for (Ptr32<LargeEffect>& slot : g_large_effects) slot = nullptr;
    g_damage_circles.count = 0;
    g_large_sound_timer = 0;
}

void large_effects_run() {
    g_damage_circles.count = 0;
    for (u32 i = 0; i < kLargeEffectSlots; ++i) {
        // The slot is read again on each pass, since a state may have freed its record.
        while (LargeEffect* e = g_large_effects[i].get()) {
            if (e->state(i, e)) break;
        }
    }
    if (g_large_sound_timer > 0) --g_large_sound_timer;
}

i32 large_beam_start(PlayerRecord* owner, const LongVector* position) {
    return take_slot(owner, position, sizeof(LargeBeam), large_beam_init);
}

i32 large_burn_start(PlayerRecord* owner, const LongVector* position) {
    return take_slot(owner, position, sizeof(LargeBurn), large_burn_init);
}

i32 large_effect_owned_by(const PlayerRecord* owner) {
    for (const Ptr32<LargeEffect>& slot : g_large_effects)
        if (slot && slot->owner.get() == owner) return 1;
    return 0;
}

// Ignored when the list is full or the radius is zero. A null owner counts as player 1.
void damage_circle_add(u8 falloff, const PlayerRecord* owner, u16 damage, i16 x, i16 y, i32 radius2) {
    if (g_damage_circles.count >= kDamageCircleMax || radius2 <= 0) return;
    const u16 flags = u16((falloff ? kCircleFalloff : 0) | (owner && owner->index != 0 ? kCircleOtherPlayer : 0));
    g_damage_circles.entries[g_damage_circles.count++] = {flags, damage, x, y, u32(std::min<i32>(radius2, kMaxRadius2))};
}

// Overlapping circles add up, separately for each side. A point exactly on the edge is still
// inside.
void damage_circles_at(const LockTarget* t, i32 out[2]) {
    out[0] = out[1] = 0;
    for (u32 i = 0; i < g_damage_circles.count; ++i) {
        const DamageCircle& c = g_damage_circles.entries[i];
        const i64 dx = t->screen_x - c.x, dy = t->screen_y - c.y;
        const i64 d2 = dx * dx + dy * dy;
        if (i64(c.radius2) < d2) continue;
        i32 damage = c.damage;
        if (c.flags & kCircleFalloff) {
            // Linear falloff by the ratio of the two roots: damage 56 at half the radius leaves
            // 28.
            const i32 root = fixed_sqrt(i32(c.radius2));
            damage = root == 0 ? 0 : std::max(c.damage - c.damage * fixed_sqrt(i32(d2)) / root, 0);
        }
        out[(c.flags & kCircleOtherPlayer) ? 1 : 0] += damage;
    }
}

i32 large_effect_end(u32 slot, LargeEffect* e) {
    // Cleared before the owner is told, so large_effect_owned_by no longer counts this effect
    // during that call.
    g_large_effects[slot & (kLargeEffectSlots - 1)] = nullptr;
    if (PlayerRecord* owner = e->owner.get()) single_target_attack_check(owner);
    mem_free(e);
    return 1;
}
