/*
 * Runs the timed effects of the boss stages: rings, beams, flashes, sparks and a target marker.
 * Most entries fill a record, create a library drawing instance and point it at fields of that
 * record; each run then changes the fields and draws, so the record must stay in place while its
 * instance lives. Once the timer passes the last step the instance is released, in most cases
 * after a short delay. Sparks and the marker use no instance. Effects that read an owner's data
 * through pointers need boss_effect_detach before that owner goes.
 */
#include "game/enemies/shots/boss_effects.h"

#include <array>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/kind_common.h"
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"

namespace {

constexpr i32 kReleaseDelay = 3;

// VRAM (x, y) of a 16-colour CLUT as the packets' CLUT field.
constexpr u16 clut(u32 x, u32 y) { return u16(y * 64 + x / 16); }

// The CLUT field of (896, 287) is 287 x 64 + 896 / 16 = 18,424. x has to be a multiple of 16, as
// the division drops any rest.
constexpr TextureRect kShockBand0{0x2A, clut(896, 287), 72, 0, 119, 47};
constexpr TextureRect kShockBand1{0x2A, clut(864, 275), 120, 0, 167, 47};
// The head goes from 255 to 225, the body holds 225 at both ends and the tail goes back to 255, so
// the three pieces agree where they meet.
constexpr TextureRect kBeamHead{0x2F, clut(800, 289), 255, 128, 225, 159};
constexpr TextureRect kBeamBody{0x2F, clut(800, 289), 225, 128, 225, 159};
constexpr TextureRect kBeamTail{0x2F, clut(800, 289), 225, 128, 255, 159};
constexpr TextureRect kCrashTexture{0x2A, clut(896, 286), 72, 0, 119, 47};
constexpr TextureRect kWaveTexture{0x2A, clut(864, 275), 72, 0, 119, 47};

constexpr u32 colour(u32 r, u32 g, u32 b, u32 code) { return r | g << 8 | b << 16 | code << 24; }

// A beam's key: {half width, first, last, brightness}.
struct BeamKey {
    i16 half_width, first, last;
    u8 brightness;
};
constexpr i32 kBeamKeys = 25;
// Holds 768 for three keys, jumps to 2,304 and 3,840, then loses 192 a key: key 5 is 3,648 and key
// 24 is 3,648 - 192 x 19 = 0.
constexpr i16 beam_half_width(i32 k) {
    return k < 3 ? 768 : k == 3 ? 2304 : k == 4 ? 3840 : i16(3648 - 192 * (k - 5));
}
// Full up to key 17, then 32 less per key: 224 at key 18 and 32 at key 24. The beam therefore
// vanishes by its width reaching 0, not by its colour.
constexpr u8 beam_brightness(i32 k) { return k <= 17 ? 255 : u8(255 - 32 * (k - 17) + 1); }
struct BeamKeys {
    BeamKey keys[kBeamKeys];
};
// first stays 0 while last climbs through 1, 4, 7, 10 and 13 to 15, so this beam grows out of its
// start and then keeps its full length.
constexpr BeamKeys world_beam_keys() {
    BeamKeys t{};
    constexpr i16 kLast[5] = {1, 4, 7, 10, 13};
    for (i32 k = 0; k < kBeamKeys; ++k)
        t.keys[k] = {beam_half_width(k), 0, k < 5 ? kLast[k] : i16(15), beam_brightness(k)};
    return t;
}
// This beam opens at the far end and reaches 0 at key 6, stays whole to key 19, then draws in
// towards its start as last falls from 13 to 1. beam_run relies on first dropping from a non-zero
// value to 0 exactly once.
constexpr BeamKeys strike_beam_keys() {
    BeamKeys t{};
    constexpr i16 kFirst[6] = {15, 13, 10, 7, 4, 1};
    constexpr i16 kLast[5] = {13, 10, 7, 4, 1};
    for (i32 k = 0; k < kBeamKeys; ++k)
        t.keys[k] = {beam_half_width(k), k < 6 ? kFirst[k] : i16(0), k < 20 ? i16(15) : kLast[k - 20],
                     beam_brightness(k)};
    return t;
}
constexpr BeamKeys kWorldBeamKeys = world_beam_keys();
constexpr BeamKeys kStrikeBeamKeys = strike_beam_keys();
static_assert(kWorldBeamKeys.keys[24].half_width == 0 && kWorldBeamKeys.keys[18].brightness == 224 &&
              kWorldBeamKeys.keys[24].brightness == 32 && kStrikeBeamKeys.keys[6].first == 0 &&
              kStrikeBeamKeys.keys[20].last == 13);

// Flash base colours [slot][buffer]: band 1 inner, band 1 outer, band 2 inner.
constexpr u8 kFlashRingBase[3][2][3] = {
    {{239, 239, 239}, {255, 255, 255}}, {{207, 0, 0}, {223, 0, 0}}, {{112, 0, 0}, {128, 0, 0}}};
constexpr u8 kSplitFlashBase[3][2][3] = {
    {{239, 239, 239}, {255, 255, 255}}, {{207, 63, 63}, {223, 47, 47}}, {{111, 31, 31}, {128, 15, 15}}};

// Spring constants (4.12 factors).
constexpr i32 kShockSpringStart = 24576, kShockDampHeight = 3712, kShockDampVelocity = 3904;
// The wave's height peaks at about 560,000, and times 3,200 that is about 1.8 billion, not far
// below the 32-bit limit. A larger start or damping factor can overflow the product in
// ground_wave_run.
constexpr i32 kWaveSpringStart = 131072, kWaveDampHeight = 3200, kWaveDampVelocity = 4080;

// ---- The library instance ----------------------------------------------------------------------

void release(Ptr32<EffectInstance>& slot) { effect_instance_release(slot); }

// Creates the copy's instance of the type and lets `fill` point its work at
// the record; false (nothing kept) when there is none or its init fails.
template <class Work, class Fill>
bool start(Ptr32<EffectInstance>& slot, u8 copy, FxType type, Fill fill) {
    const FxCopy fx_copy = kBossStageRows[copy].effects;
    return effect_instance_start<Work>(
        slot, boss_stage_effect_create(BossStageCopy(copy), fx_type_number(fx_copy, type)), fill);
}

// Needs a live instance. The run states can count on one because an init whose start fails ends
// the record instead of setting a run state.
void draw(const Ptr32<EffectInstance>& slot) {
    EffectInstance* fx = slot.get();
    fx->draw.get()(fx->work.get());
}

template <class R>
R& rec(void* record) {
    return *static_cast<R*>(record);
}

i32 end_now(EffectRecord& h) {
    h.state = nullptr;
    return 0;
}

// The delayed release: the timer counts down from 3 and the instance goes
// on the run that finds it 0.
template <class R>
i32 delayed_release(R& r, ObjectState* end) {
    // The effect's own timer becomes the countdown, so its frame count is gone from here on.
    r.timer = kReleaseDelay;
    r.header.state = end;
    return 0;
}
// Returns true on the releasing run alone; the state is null by then, which lets beam_end report
// the end just once.
template <class R>
bool delayed_release_due(R& r) {
    if (r.timer != 0) {
        --r.timer;
        return false;
    }
    release(r.instance);
    r.header.state = nullptr;
    return true;
}

// The current buffer's colour word of a slot pair, its r, g and b set.
void set_rgb(u32* pair, u8 r, u8 g, u8 b) {
    // Colour words come in pairs, one per packet buffer. Only the current buffer's word changes,
    // and its top byte, the packet code, is kept; the other word still holds what an earlier frame
    // wrote.
    u32& w = pair[g_packet_buffer_index];
    w = (w & 0xFF000000u) | colour(r, g, b, 0);
}

}  // namespace

// ---- Row 0: shock ring -----------------------------------------------------------------------------

i32 shock_ring_init_body(void* record, BossStageCopy copy) {
    auto& r = rec<BossShockRingEffect>(record);
    r.header.work = 0;
    r.header.scale = 0;
    r.count = 12;
    r.ring = {.radius = 0, .height0 = 0, .width2 = 200, .height1 = 0, .offset0 = 0, .height2 = 0, .width3 = 100,
              .height3 = 0};
    r.spring_height = 0;
    r.spring_velocity = kShockSpringStart;
    rot_matrix_x(0, &r.rotation);
    r.rotation.t[0] = r.rotation.t[1] = r.rotation.t[2] = 0;
    r.flags = FX_FLAG_COLORS;
    const u32 white = colour(255, 255, 255, 0x2E);
    const u32 colors[8] = {white, white, white, white, colour(255, 255, 255, 0x3A), colour(255, 255, 255, 0x3A),
                           colour(0, 0, 0, 0x3A), colour(0, 0, 0, 0x3A)};
    std::memcpy(r.colors, colors, sizeof colors);
    r.textures[0] = &kShockBand0;
    r.textures[1] = &kShockBand1;
    // The third band is shaded from white to black without a texture, so its entry is null.
    r.textures[2] = nullptr;
    shape_init_sphere(&r.shape, reinterpret_cast<const LongVector*>(r.header.position), 4096);
    r.timer = 0;
    if (!start<FxTieredRingWork>(r.instance, copy, kFxTieredRing, [&](FxTieredRingWork& w) {
            // The instance gets the address of the position, not a copy, which is why beam_run can
            // spawn this ring first and write its place afterwards.
            w.position = reinterpret_cast<const LongVector*>(r.header.position);
            w.shape = &r.ring;
            w.colors = r.colors;
            w.textures = r.textures;
            w.kinds[0] = FX_KIND_FT4;
            w.kinds[1] = FX_KIND_FT4;
            w.kinds[2] = FX_KIND_MODE_G4;
            w.count = u8(r.count);
            w.rotation = &r.rotation;
            w.flags = &r.flags;
        }))
        return end_now(r.header);
    r.header.state = shock_ring_run;
    return 1;
}

i32 shock_ring_run(void* record) {
    auto& r = rec<BossShockRingEffect>(record);
    if (r.timer > 120) return delayed_release(r, shock_ring_end);
    // Over the 121 drawn runs the radius grows from 0 to 726, and offset0 follows it as its
    // negative.
    r.ring.radius = i16(r.ring.radius + 6);
    r.ring.width2 = i16(r.ring.width2 - 3);
    r.ring.height0 = 0;
    r.ring.height1 = i16(r.spring_height >> 8);
    r.ring.offset0 = i16(-r.ring.radius);
    // The height carries 8 fraction bits and is drawn one run late: 0, then 24,576 >> 8 = 96, then
    // 45,696 >> 8 = 178. Both values start at 0 or above and are damped by positive factors, so
    // the ring rises and sinks back without going below 0.
    r.spring_height = (r.spring_height * kShockDampHeight >> 12) + r.spring_velocity;
    r.spring_velocity = r.spring_velocity * kShockDampVelocity >> 12;
    if (r.timer >= 90) {
        // The fade takes 30 steps: timer 90 gives 30 x 255 / 30 = 255 and timer 120 gives 0. Slot
        // 6 is left out because it is black already.
        const u8 c = u8((120 - r.timer) * 255 / 30);
        for (u32 slot : {0u, 2u, 4u}) set_rgb(&r.colors[slot], c, c, c);
    }
    draw(r.instance);
    if (r.timer < 80) {
        // The contact sphere is four fifths of the ring, as 128 / 5 is 32 world units x 0.8: at
        // timer 79 the radius of 480 gives 12,288. From timer 80 it is no longer submitted, ten
        // steps before the fade begins.
        r.shape.sphere.radius = r.ring.radius * 128 / 5;
        // The shape is not initialised again, so radius2 has to be renewed along with radius. It
        // is the square shifted down by 10, formed in 64 bits: 12,288 gives 147,456.
        r.shape.sphere.radius2 = i32(i64(r.shape.sphere.radius) * r.shape.sphere.radius >> 10);
        shape_submit_sphere(&r.shape);
    }
    ++r.timer;
    return 0;
}

i32 shock_ring_end(void* record) {
    delayed_release_due(rec<BossShockRingEffect>(record));
    return 0;
}

// ---- Rows 1 and 2: beams ------------------------------------------------------------------------------

namespace {

// Leaves base, length and done as they are. They must be filled in before this runs, since a
// failed start writes through done at once so that a waiting owner is not left hanging.
i32 beam_init(BossBeamEffect& r, BossStageCopy copy, u32 flags) {
    r.header.work = 0;
    r.header.scale = 0;
    r.count = 16;
    r.span = {16, 0, 0};
    r.flags = flags;
    r.colors[0] = r.colors[1] = colour(255, 0, 0, 0x2E);
    r.textures[0] = &kBeamHead;
    r.textures[1] = &kBeamBody;
    r.textures[2] = &kBeamTail;
    r.timer = 0;
    if (!start<FxBeamWork>(r.instance, copy, kFxBeam, [&](FxBeamWork& w) {
            w.ends = &r.ends;
            w.span = &r.span;
            w.colors = r.colors;
            w.textures = r.textures;
            w.flags = &r.flags;
            w.count = u8(r.count);
        })) {
        if (r.done) *r.done = 1;
        return end_now(r.header);
    }
    r.header.state = beam_run;
    return 1;
}

// No kind is stored: a missing world flag is what marks a strike beam. Changing the flags either
// entry passes would also switch the key table and the shock ring.
bool is_strike(const BossBeamEffect& r) { return (r.flags & FX_FLAG_WORLD) == 0; }

}  // namespace

i32 world_beam_init_body(void* record, BossStageCopy copy) {
    return beam_init(rec<BossBeamEffect>(record), copy, FX_FLAG_WORLD | FX_FLAG_COLORS);
}
i32 strike_beam_init_body(void* record, BossStageCopy copy) {
    return beam_init(rec<BossBeamEffect>(record), copy, FX_FLAG_COLORS);
}

i32 beam_run(void* record) {
    auto& r = rec<BossBeamEffect>(record);
    if (r.timer > 24) return delayed_release(r, beam_end);
    const BeamKey& k = (is_strike(r) ? kStrikeBeamKeys : kWorldBeamKeys).keys[r.timer];
    // Saved before the span is overwritten, to catch the step where a strike beam reaches its
    // start. At key 6 first goes from 1 to 0 and the ring is spawned; at key 0 the saved value is
    // the init's 0, so nothing is spawned then.
    const i16 first_before = r.span.first;
    r.span = {k.half_width, k.first, k.last};
    set_rgb(r.colors, k.brightness, 0, 0);
    // Read afresh in each run, so the beam follows a base that moves. A null base stands for the
    // origin.
    const LongVector base = r.base ? *r.base : LongVector{};
    r.ends.start = base;
    r.ends.end = {base.x, base.y, base.z + r.length};
    draw(r.instance);
    if (is_strike(r) && first_before != 0 && r.span.first == 0) {
        // The spawn can give null; the beam then carries on without a ring.
        if (EffectRecord* ring = spawn_effect(stage_type_id(kBossEffectShockRing))) {
            ring->position[0] = r.ends.start.x;
            ring->position[1] = r.ends.start.y;
            ring->position[2] = r.ends.start.z;
        }
    }
    ++r.timer;
    return 0;
}

i32 beam_end(void* record) {
    auto& r = rec<BossBeamEffect>(record);
    // The done flag is raised at the release, not at the last picture: 25 runs draw, one sets the
    // delay, three count it down and the 30th run releases.
    if (delayed_release_due(r) && r.done) *r.done = 1;
    return 0;
}

// ---- Rows 3 and 7: flashes ----------------------------------------------------------------------------

namespace {

i32 flash_init(BossFlashEffect& r, BossStageCopy copy, u32 flags, const LongVector* centre, ObjectState* run) {
    r.header.work = 0;
    r.header.scale = 0;
    r.count = 16;
    r.ring = {0, 0, 0, 512};
    r.depth_bias = -32;
    r.flags = flags;
    r.colors[0] = r.colors[1] = colour(0, 0, 0, 0x2A);
    // flash_colours animates slots 2 to 7; slots 0, 1, 8 and 9 stay black throughout.
    for (u32 i = 2; i < 10; ++i) r.colors[i] = colour(0, 0, 0, 0x3A);
    r.timer = 0;
    if (!start<FxGlowRingWork>(r.instance, copy, kFxGlowRing, [&](FxGlowRingWork& w) {
            w.position = centre;
            w.shape = &r.ring;
            w.colors = r.colors;
            w.textures = nullptr;
            w.kinds[0] = FX_KIND_MODE_F4;
            w.kinds[1] = FX_KIND_MODE_G4;
            w.kinds[2] = FX_KIND_MODE_G4;
            w.count = u8(r.count);
            w.flags = &r.flags;
            w.depth_bias = &r.depth_bias;
        }))
        return end_now(r.header);
    r.header.state = run;
    return 1;
}

// Each animated colour at the fraction f (4.12) of its base.
void flash_colours(BossFlashEffect& r, const u8 (&base)[3][2][3], i32 cos_value, bool rising) {
    const u32 b = g_packet_buffer_index;
    for (u32 slot = 0; slot < 3; ++slot) {
        u8 out[3];
        for (u32 c = 0; c < 3; ++c) {
            // A base of 255 has the half 127. As the cosine goes 4,096, 0, -4,096, a rising colour
            // goes 0, 127, 254 and a falling one the other way; halving drops the odd bit, so the
            // peak is 254.
            const i32 half = base[slot][b][c] / 2;
            const i32 swing = cos_value * half >> 12;
            out[c] = u8(rising ? half - swing : half + swing);
        }
        set_rgb(&r.colors[2 + 2 * slot], out[0], out[1], out[2]);
    }
}

}  // namespace

i32 flash_ring_init_body(void* record, BossStageCopy copy) {
    auto& r = rec<BossFlashEffect>(record);
    // Without a centre from the owner the flash uses its own position. The instance keeps this
    // pointer, so a centre from outside must stay valid until the release or until
    // boss_effect_detach replaces it.
    if (!r.centre) r.centre = reinterpret_cast<const LongVector*>(r.header.position);
    return flash_init(r, copy, FX_FLAG_WORLD | FX_FLAG_DEPTH_SCALE | FX_FLAG_COLORS, r.centre.get(), flash_ring_run);
}

i32 split_flash_init_body(void* record, BossStageCopy copy) {
    auto& r = rec<BossFlashEffect>(record);
    return flash_init(r, copy, FX_FLAG_DEPTH_SCALE | FX_FLAG_COLORS,
                      reinterpret_cast<const LongVector*>(r.header.position), split_flash_run);
}

i32 flash_ring_run(void* record) {
    auto& r = rec<BossFlashEffect>(record);
    const i32 t = r.timer;
    if (t > 24) return delayed_release(r, flash_ring_end);
    // This width holds for steps 5 to 12, switching between 128 and 144 with the packet buffer. No
    // colours are written in those steps, so each buffer keeps the last one it got during the
    // rise.
    r.ring.width_bc = i16((g_packet_buffer_index + 8) * 16);
    if (t < 5) {
        const i32 c = fixed_cos(t * 2048 / 5);
        flash_colours(r, kFlashRingBase, c, true);
        // The width opens with the colour: the cosine of 4,096 at step 0 gives 0, and the curve
        // heads for 128, where the hold takes over.
        r.ring.width_bc = i16((1024 - (c * 1024 >> 12)) >> 4);
        if (g_packet_buffer_index == 1) r.ring.width_bc = i16(r.ring.width_bc + r.ring.width_bc / 12);
    } else if (t > 12 && t < 25) {
        flash_colours(r, kFlashRingBase, fixed_cos((t - 13) * 2048 / 12), false);
        // Spreads from 2,048 >> 4 = 128 at step 13 to 362 at step 24 while the colours fall.
        r.ring.width_bc = i16(((t - 13) * 4096 / 12 + 2048) >> 4);
    }
    draw(r.instance);
    ++r.timer;
    return 0;
}

i32 flash_ring_end(void* record) {
    delayed_release_due(rec<BossFlashEffect>(record));
    return 0;
}

i32 split_flash_run(void* record) {
    auto& r = rec<BossFlashEffect>(record);
    const i32 t = r.timer;
    if (t > 24) {
        // Released at once, without the delay of the other rows.
        release(r.instance);
        return end_now(r.header);
    }
    // Five steps of rise run straight into twenty of fall, with no hold. The width grows evenly
    // over both, from 64 at step 0 to 248 at step 24.
    if (t < 5) flash_colours(r, kSplitFlashBase, fixed_cos(t * 2048 / 5), true);
    else flash_colours(r, kSplitFlashBase, fixed_cos((t - 5) * 2048 / 20), false);
    r.ring.width_bc = i16((t * 3072 / 25 + 1024) >> 4);
    draw(r.instance);
    ++r.timer;
    return 0;
}

// ---- Row 4: spark spawner -----------------------------------------------------------------------------

i32 spark_spawner_init_body(void* record, BossStageCopy) {
    // Only the counters are set here; the pointers, rate, spread, mode and threshold stay as the
    // spawning code left them.
    auto& r = rec<SparkSpawnerEffect>(record);
    r.header.work = 0;
    r.header.scale = 0;
    r.accumulator = 0;
    r.frame = 0;
    r.header.state = spark_spawner_run;
    return 1;
}

i32 spark_spawner_run(void* record) {
    auto& r = rec<SparkSpawnerEffect>(record);
    // A null pointer counts as a stop, which is how boss_effect_detach ends the spawner. With no
    // instance to release, the record can end at once.
    if (!r.stop || *r.stop || !r.end_a || !r.end_b) return end_now(r.header);
    // The rate is sparks per run in 4.12, and the remainder carries over: 6,144 gives 1 spark,
    // then 2, then 1 again. The sum is kept in 16 bits, so with up to 4,095 left over the rate
    // must not exceed 28,672.
    r.accumulator = i16(r.accumulator + r.rate);
    const LongVector a = *r.end_a, b = *r.end_b;
    const i32 av[3] = {a.x >> 5, a.y >> 5, a.z >> 5}, bv[3] = {b.x >> 5, b.y >> 5, b.z >> 5};
    i32 p[3];
    // Mode 0 uses one random fraction for all three axes, which puts the point on the line between
    // the ends. Other modes draw one per axis, which puts it anywhere in the box the ends span.
    // All sparks of a run share this point and differ by their jitter.
    if (r.mode == 0) {
        const i32 t = library_rand();
        for (int i = 0; i < 3; ++i) p[i] = av[i] + i32(i64(bv[i] - av[i]) * t / 32768);
    } else {
        for (int i = 0; i < 3; ++i) p[i] = av[i] + i32(i64(bv[i] - av[i]) * library_rand() / 32768);
    }
    u32 silence = g_frame_counter % 15 == 0 ? 0 : 0x80000000u;
    while (r.accumulator >= 4096) {
        r.accumulator = i16(r.accumulator - 4096);
        LongVector at;
        i32* axes[3] = {&at.x, &at.y, &at.z};
        for (int i = 0; i < 3; ++i) {
            // A spread of 100 gives a jitter of 0 to 99 whole geometry units in world scale;
            // taking off half the spread centres it, from -50 to +49 around the point.
            const i32 jitter = (library_rand() * r.spread >> 10) & ~31;
            *axes[i] = jitter + (p[i] - r.spread / 2) * 32;
        }
        // The threshold is the share of type 21 out of 4,096: at 0 every spark is type 32, at
        // 4,096 every one is type 21.
        const u32 id = ((library_rand() & 4095) >= r.threshold ? 32u : 21u) | silence | kEffectIdWorld;
        const LongVector zero{};
        spawn_effect_at_world(id, &at, &zero, u16(r.parameter), r.scale);
        silence = 0;
    }
    ++r.frame;
    return 0;
}

// The crash ring and the ground wave: a flat ring of the library around the
// record's position, drawn from the record's own ring, colours, texture,
// rotation and flags.
template <class R>
bool start_plane_ring(R& r, BossStageCopy copy, FxPacketKind kind) {
    return start<FxPlaneRingWork>(r.instance, copy, kFxPlaneRing, [&](FxPlaneRingWork& w) {
        w.position = reinterpret_cast<const LongVector*>(r.header.position);
        w.shape = &r.ring;
        w.colors = r.colors;
        w.texture = &r.texture;
        w.kind = kind;
        w.count = u8(r.count);
        w.rotation = &r.rotation;
        w.flags = &r.flags;
    });
}

// ---- Row 5: crash ring --------------------------------------------------------------------------------

i32 crash_ring_init_body(void* record, BossStageCopy copy) {
    auto& r = rec<CrashRingEffect>(record);
    r.header.work = 0;
    r.header.scale = 0;
    r.count = 12;
    r.ring = {256, 0, 224, 0};
    rot_matrix_x(0, &r.rotation);
    r.rotation.t[0] = r.rotation.t[1] = r.rotation.t[2] = 0;
    r.flags = FX_FLAG_WORLD | FX_FLAG_COLORS;
    for (u32& c : r.colors) c = colour(0, 0, 0, 0x3A);
    r.texture = &kCrashTexture;
    r.timer = 0;
    if (!start_plane_ring(r, copy, FX_KIND_MODE_G4)) return end_now(r.header);
    r.header.state = crash_ring_run;
    return 1;
}

i32 crash_ring_run(void* record) {
    auto& r = rec<CrashRingEffect>(record);
    // While the delay lasts nothing is drawn and the timer stands still, so the whole animation
    // moves back by that many runs.
    if (r.start_delay > 0) {
        --r.start_delay;
        return 0;
    }
    const i32 t = r.timer;
    if (t > 36) return delayed_release(r, crash_ring_end);
    r.ring.radius = i16(r.ring.radius + 44);
    // Blue climbs for ten steps, holds 255 for steps 10 to 12 and then falls: step 24 gives 255 -
    // 12 x 255 / 24 = 128 and step 36, the last one drawn, gives 0. Just the blue byte of the
    // outer colour is replaced; the inner colour stays black.
    const i32 blue = t < 10 ? t * 255 / 10 : t < 12 ? 255 : 255 + (12 - t) * 255 / 24;
    u32& outer = r.colors[2 + g_packet_buffer_index];
    outer = (outer & 0xFF00FFFFu) | u32(blue & 0xFF) << 16;
    draw(r.instance);
    ++r.timer;
    return 0;
}

i32 crash_ring_end(void* record) {
    delayed_release_due(rec<CrashRingEffect>(record));
    return 0;
}

void boss_crash_ring_set_delay(EffectRecord* ring, i32 delay) {
    // The cast is not checked, so the record must be a crash ring. A null ring, as a failed spawn
    // gives, is ignored.
    if (ring) reinterpret_cast<CrashRingEffect*>(ring)->start_delay = delay;
}

// ---- Row 8: ground wave -------------------------------------------------------------------------------

i32 ground_wave_init_body(void* record, BossStageCopy copy) {
    auto& r = rec<GroundWaveEffect>(record);
    r.header.work = 0;
    r.header.scale = 0;
    r.count = 12;
    r.ring = {1800, 0, 600, 0};
    r.spring_height = 0;
    r.spring_velocity = kWaveSpringStart;
    rot_matrix_x(0, &r.rotation);
    r.rotation.t[0] = r.rotation.t[1] = r.rotation.t[2] = 0;
    r.flags = FX_FLAG_WORLD | FX_FLAG_COLORS;
    // Stored once, so a later change of rank does not recolour a wave under way. The fade reads it
    // too, to keep green and blue at 0.
    r.red_only = g_rank == 256 ? 1 : 0;
    r.colors[0] = r.colors[1] = r.red_only ? colour(255, 0, 0, 0x2E) : colour(255, 255, 255, 0x2E);
    r.texture = &kWaveTexture;
    r.timer = 0;
    if (!start_plane_ring(r, copy, FX_KIND_FT4)) return end_now(r.header);
    r.header.state = ground_wave_run;
    return 1;
}

i32 ground_wave_run(void* record) {
    auto& r = rec<GroundWaveEffect>(record);
    if (r.timer > 120) return delayed_release(r, ground_wave_end);
    // Radius and width grow together, to 9,060 and 2,415 by the last drawn run, so the wave widens
    // as it travels out.
    r.ring.radius = i16(r.ring.radius + 60);
    r.ring.width = i16(r.ring.width + 15);
    r.ring.height_inner = 0;
    // Drawn before the spring moves on: 0 in the first run, then 131,072 >> 8 = 512, then 232,960
    // >> 8 = 910.
    r.ring.height_outer = i16(r.spring_height >> 8);
    r.spring_height = (r.spring_height * kWaveDampHeight >> 12) + r.spring_velocity;
    r.spring_velocity = r.spring_velocity * kWaveDampVelocity >> 12;
    if (r.timer >= 30) {
        // The fade covers the last 90 steps, from 255 at timer 30 to 0 at timer 120.
        const u8 c = u8((120 - r.timer) * 255 / 90);
        if (r.red_only) set_rgb(r.colors, c, 0, 0);
        else set_rgb(r.colors, c, c, c);
    }
    draw(r.instance);
    ++r.timer;
    return 0;
}

i32 ground_wave_end(void* record) {
    delayed_release_due(rec<GroundWaveEffect>(record));
    return 0;
}

// ---- Row 6: target marker -----------------------------------------------------------------------------

namespace {

constexpr u16 kMarkerPage = 0x2F;
constexpr u16 kMarkerClut = clut(880, 283);
constexpr i32 kMarkerHalf = 64;
// The timeline: the marks swing in over 30 frames, turn faster from frame 4
// and pulse from frame 31.
constexpr i32 kMarkerSwingFrames = 30;
constexpr i32 kMarkerTurnStart = 4;
constexpr i32 kMarkerPulseFrame = 31;
constexpr i32 kMarkerPulseStep = 256;

void marker_draw(TargetMarkerEffect& r) {
    const i32* p = r.header.position;
    const u32 b = g_packet_buffer_index;
    // Full red at pulse 0, black at 2,048, half a turn on, and full again at 4,096.
    const u8 red = u8((fixed_cos(r.pulse) + 4096) / 2 * 255 >> 12);
    for (i32 k = 0; k < 4; ++k) {
        // The phase has 8 fraction bits and 4,096 steps make a turn, so the starting 131,072 is
        // step 512, or 45 degrees. Adding 1,024 per mark sets the four a quarter turn apart.
        const i32 angle = (r.phase >> 8) + 1024 * k;
        const SinCos& sc = g_sincos_table[angle & 0xFFF];
        Matrix m;
        rot_matrix_z(angle, &m);
        // Position and radius are in world units; the shift by 5 comes after the sum and brings
        // them to the matrix's geometry units.
        m.t[0] = (p[0] + (sc.cos * r.radius >> 12)) >> 5;
        m.t[1] = (p[1] + (sc.sin * r.radius >> 12)) >> 5;
        m.t[2] = p[2] >> 5;
        setup_object_play(&m);
        const ShortVector c[4] = {{-kMarkerHalf, -kMarkerHalf, 0, 0},
                                  {-kMarkerHalf, kMarkerHalf, 0, 0},
                                  {kMarkerHalf, -kMarkerHalf, 0, 0},
                                  {kMarkerHalf, kMarkerHalf, 0, 0}};
        PacketFT4& q = r.packets[k][b];
        i32 cue = 0;
        u32 flag = 0;
        const i32 depth = project_four(&c[0], &c[1], &c[2], &c[3], &q.xy0, &q.xy1, &q.xy2, &q.xy3, &cue, &flag);
        // A mark whose projection reports an error, or whose depth falls outside the ordering
        // table, is left unlinked for this frame; the other marks are still drawn.
        if (i32(flag) < 0 || (flag & 0x7F87E000u)) continue;
        q.r = red;
        q.g = 0;
        q.b = 0;
        const i32 slot = depth / 4;
        if (slot < 0 || slot >= kSceneOtSize) continue;
        ot_link_if_drawable(&g_current_ot[slot], &q);
    }
}

}  // namespace

i32 target_marker_init_body(void* record, BossStageCopy) {
    auto& r = rec<TargetMarkerEffect>(record);
    for (auto& mark : r.packets) {
        // The packets of both buffers get their fixed fields once here; marker_draw later writes
        // just corners and colour before linking them.
        for (PacketFT4& q : mark) {
            q = {};
            q.tag = 9u << 24;
            q.code = 0x2E;
            q.clut = kMarkerClut;
            q.tpage = kMarkerPage;
            // The 16 x 16 texture, upside down.
            q.uv0 = {192, 31};
            q.uv1 = {192, 16};
            q.uv2 = {207, 31};
            q.uv3 = {207, 16};
        }
    }
    r.radius = 0;
    r.phase = 131072;
    r.pulse_on = 0;
    r.pulse = 0;
    r.timer = 0;
    r.header.state = target_marker_run;
    return 1;
}

i32 target_marker_run(void* record) {
    auto& r = rec<TargetMarkerEffect>(record);
    // Without a stop pointer the marker keeps running until boss_effect_detach turns it to fading.
    if (r.stop && *r.stop) {
        r.timer = 0;
        r.header.state = target_marker_fade;
        return 1;
    }
    const i32 t = r.timer;
    // The radius starts at 20,480 + 12,288 = 32,768 and ends near -8,077 at frame 29, then stays
    // there. A negative radius puts each mark on the far side of the centre, so the marks cross it
    // on the way in.
    if (t < kMarkerSwingFrames) r.radius = (fixed_cos(t * 2048 / kMarkerSwingFrames) * 20480 >> 12) + 12288;
    // At frame 4 the formula gives -262,144 + 393,216 = 131,072, the value set by the init, so the
    // turn starts without a jump. By frame 29 the angle has gone from 512 to about 2,552, nearly
    // half a turn.
    if (t >= kMarkerTurnStart && t < kMarkerSwingFrames)
        r.phase = (fixed_cos((t - kMarkerTurnStart) * 2048 / (kMarkerSwingFrames - kMarkerTurnStart)) * -262144 >> 12) +
                  393216;
    if (t == kMarkerPulseFrame) r.pulse_on = 1;
    if (r.pulse_on) r.pulse += kMarkerPulseStep;
    marker_draw(r);
    ++r.timer;
    return 0;
}

i32 target_marker_fade(void* record) {
    auto& r = rec<TargetMarkerEffect>(record);
    // The pulse gains 256 a frame, so bit 11 flips every 8 frames, as from 1,792 to 2,048. After
    // 31 drawn frames the marker waits for the next flip, within 8 runs, and ends there without
    // drawing.
    if (r.timer > kMarkerSwingFrames && (((r.pulse + kMarkerPulseStep) ^ r.pulse) & 2048)) {
        r.header.state = object_end;
        return 0;
    }
    // Fading, the marks pulse even when the stop came before the pulse began.
    r.pulse_on = 1;
    r.pulse += kMarkerPulseStep;
    marker_draw(r);
    ++r.timer;
    return 0;
}

// ---- Owners that end first ---------------------------------------------------------------------------

void boss_effect_detach(EffectRecord* effect) {
    // Called by an owner about to go away, while its data can still be read. A record with a null
    // state has already ended and is left alone.
    if (!effect || !effect->state) return;
    auto* position = reinterpret_cast<LongVector*>(effect->position);
    switch (effect->type_id - kStageTypeBase) {
    case kBossEffectWorldBeam:
    case kBossEffectStrikeBeam: {
        auto& r = *reinterpret_cast<BossBeamEffect*>(effect);
        // The last base is copied into the record and the beam reads it from there, so it plays on
        // where it was. Clearing done keeps beam_end from writing into an owner that is gone.
        if (r.base) *position = *r.base;
        r.base = position;
        r.done = nullptr;
        break;
    }
    case kBossEffectFlashRing: {
        auto& r = *reinterpret_cast<BossFlashEffect*>(effect);
        if (r.centre) *position = *r.centre;
        r.centre = position;
        // The instance holds its own pointer to the centre, so changing r.centre alone would leave
        // it reading the old owner. The beams need no such step because beam_run copies from base
        // itself.
        if (EffectInstance* fx = r.instance.get()) reinterpret_cast<FxGlowRingWork*>(fx->work.get())->position = position;
        break;
    }
    case kBossEffectSparks: {
        auto& r = *reinterpret_cast<SparkSpawnerEffect*>(effect);
        // Sparks have nothing worth keeping without their ends, so the null pointers make the next
        // run end the record.
        r.end_a = r.end_b = nullptr;
        r.stop = nullptr;
        break;
    }
    case kBossEffectTargetMarker: {
        auto& r = *reinterpret_cast<TargetMarkerEffect*>(effect);
        r.stop = nullptr;
        // A running marker starts its fade from frame 0; one already fading keeps its timer, so
        // the fade is not drawn out.
        if (r.header.state == target_marker_run) {
            r.timer = 0;
            r.header.state = target_marker_fade;
        }
        break;
    }
    // The remaining effects are drawn around the position in their own record and hold no pointer
    // to an owner.
    default: break;
    }
}

// ---- The rows ---------------------------------------------------------------------------------------

namespace {

template <BossStageCopy C>
std::array<ObjectTypeEntry, kBossEffectRowCount> effect_rows() {
    // The order is the row number that the kBossEffect values stand for, so a new effect must go
    // in at its own index. Each size has to match the record its init casts to; the two beams
    // share one type and the two flashes another.
    return {{
        {kind_copy_entry<shock_ring_init_body, C>, sizeof(BossShockRingEffect)},
        {kind_copy_entry<world_beam_init_body, C>, sizeof(BossBeamEffect)},
        {kind_copy_entry<strike_beam_init_body, C>, sizeof(BossBeamEffect)},
        {kind_copy_entry<flash_ring_init_body, C>, sizeof(BossFlashEffect)},
        {kind_copy_entry<spark_spawner_init_body, C>, sizeof(SparkSpawnerEffect)},
        {kind_copy_entry<crash_ring_init_body, C>, sizeof(CrashRingEffect)},
        {kind_copy_entry<target_marker_init_body, C>, sizeof(TargetMarkerEffect)},
        {kind_copy_entry<split_flash_init_body, C>, sizeof(BossFlashEffect)},
        {kind_copy_entry<ground_wave_init_body, C>, sizeof(GroundWaveEffect)},
    }};
}

}  // namespace

const std::array<ObjectTypeEntry, kBossEffectRowCount> g_boss_effect_rows[kBossStageCopyCount] = {
    effect_rows<kBossStage12>(), effect_rows<kBossStage16>()};
