/*
 * Drives three kinds of sprite object: a bolt in the shot pool, and a glow and a flash in the
 * effect pool. Each init loads an animation script and installs the run state. The bolt takes its
 * place and heading from the shared gun matrix on its first run, then flies by itself; the glow
 * depends on its owner's mark before each run; the flash is left to the common drift routine.
 */
#include "game/enemies/shots/stage14_sprites.h"

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/motion/steering.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"

// Read on a bolt's first run, not in its init, so it must still be valid then. With null the bolt
// keeps the position and angle it was spawned with.
Ptr32<const Matrix> g_gun_matrix = nullptr;

namespace {

using effect_draw::script;

// The GPU's palette id: x counts in steps of 16, so (896, 286) gives 286 * 64 + 56 = 0x47B8.
constexpr i16 clut(u32 x, u32 y) { return i16(y * 64 + x / 16); }
constexpr i16 uv(u32 u, u32 v) { return i16(u | v << 8); }
// The inner u8 casts stop a negative x from spreading its sign into the y byte: (-16, -8) packs to
// 0xF8F0.
constexpr i16 offset(i32 x, i32 y) { return i16(u8(i8(x)) | u8(i8(y)) << 8); }
// Cells are 32 by 16 texels and the end corner is inclusive: frame 5 of row 1 spans u 160 to 191
// and v 112 to 127. The offset centres the cell on its point.
constexpr AnimScriptEntry bolt_frame(i32 i, i32 row) {
    const u32 u = 32 * u32(i), v = 96 + 16 * u32(row);
    return {{clut(896, 286), 0x2D, uv(u, v), uv(u + 31, v + 15), offset(-16, -8), 0}};
}

// Six frames looped (4 or 6 times), then six more and the end.
template <i16 Loops>
constexpr AnimScriptEntry kBoltScript[] = {
    {{Loops, kAnimSetLoop, 0, 0, 0, 0}},
    bolt_frame(0, 0), bolt_frame(1, 0), bolt_frame(2, 0), bolt_frame(3, 0), bolt_frame(4, 0), bolt_frame(5, 0),
    {{-6, kAnimLoop, 0, 0, 0, 0}},
    bolt_frame(0, 1), bolt_frame(1, 1), bolt_frame(2, 1), bolt_frame(3, 1), bolt_frame(4, 1), bolt_frame(5, 1),
    {{0, -1, 0, 0, 0, 0}},
};
// One frame held 30,000 frames, repeated.
constexpr auto kGlowScript = script<1>({clut(896, 287), 0x2D, 0, 128, 32, 32, 1, 30000, 30000, true});
// Ten frames of hold 1, then the end.
constexpr auto kFlashScript = script<10>({clut(896, 287), 0x2D, 32, 128, 16, 16, 8, 1, 1, false});

constexpr i32 kBoltRadius = 4096;
constexpr i32 kGunReach = 2048;  // the second point along the gun's axis

GunBoltRecord& bolt(void* record) { return *static_cast<GunBoltRecord*>(record); }

LongVector gun_point_on_playfield(const Matrix& m, i32 z) {
    const i32 local[3] = {0, 0, z};
    i32 w[3];
    matrix_point_to_world(&m, local, w);
    LongVector p{w[0], w[1], w[2]};
    project_to_playfield_screen(&p, &p);
    return p;
}

}  // namespace

i32 gun_bolt_init(void* record) {
    GunBoltRecord& b = bolt(record);
    ShotRecord& h = b.header;
    anim_sprite_init(&b.sprite, h.parameter & kGunBoltShort ? kBoltScript<4> : kBoltScript<6>);
    b.sprite.flags = kAnimCull;
    for (PacketFT4& q : b.sprite.quads) set_packet_semi_transparent(&q, 1);
    b.scale = 4096;
    b.counter = -1;
    shape_init_sphere(&b.shape, reinterpret_cast<const LongVector*>(h.position), kBoltRadius);
    b.shape.flags |= kShapeNoHoming;
    // The still bit is tested first and so wins over the fast bit. A spawn speed of 320 becomes
    // 160 when fast and 220 otherwise.
    if (h.parameter & kGunBoltStill) h.speed = 0;
    else if (h.parameter & kGunBoltFast) h.speed = i16(h.speed * 2048 / 4096);
    else h.speed = i16(h.speed * 2816 / 4096);
    h.state = gun_bolt_run;
    h.cancel_state = nullptr;
    return 0;
}

i32 gun_bolt_run(void* record) {
    GunBoltRecord& b = bolt(record);
    ShotRecord& h = b.header;
    // The counter leaves -1 right after this block, so the gun is sampled once and later movement
    // of it does not bend the flight.
    if (b.counter == -1 && g_gun_matrix) {
        const Matrix& m = *g_gun_matrix.get();
        const LongVector origin = gun_point_on_playfield(m, 0), ahead = gun_point_on_playfield(m, kGunReach);
        h.position[0] = origin.x;
        h.position[1] = origin.y;
        h.position[2] = origin.z;
        // Needs the position set just above. The heading is the measured direction less half a
        // turn (0x800 of 4096), times 16 for the 65,536-step angle.
        h.angle = u16((fixed_atan2(ahead.y - h.position[1], ahead.x - h.position[0]) - 0x800) * 16);
    }
    ++b.counter;
    const SinCos& sc = g_sincos_table[(h.angle >> 4) & 0xFFF];
    h.velocity[0] = sc.cos * h.speed / 4096;
    h.velocity[1] = sc.sin * h.speed / 4096;
    h.position[0] += h.velocity[0];
    h.position[1] += h.velocity[1];
    ScreenPoint sp;
    if (project_point(&sp, b.sprite.flags & 1, h.position, i16(h.extra)) != 0) {
        h.state = object_end;
        return 0;
    }
    shape_submit_sphere(&b.shape);
    if (sprite_anim_step(&b.sprite, &sp.x, sp.ot_entry, u16(b.scale * sp.scale / 4096), i16(h.angle)) == 1)
        h.state = object_end;
    return 0;
}

i32 glow_sprite_init(void* record) {
    auto& g = *static_cast<GlowSpriteRecord*>(record);
    anim_sprite_init(&g.sprite, kGlowScript.data());
    g.sprite.flags = u8(kAnimCull | (g.header.flags & kEffectWorld));
    for (PacketFT4& q : g.sprite.quads) set_packet_semi_transparent(&q, 1);
    g.fed = kGlowStarted;
    g.header.state = glow_sprite_run;
    return 0;
}

i32 glow_sprite_run(void* record) {
    auto& g = *static_cast<GlowSpriteRecord*>(record);
    EffectRecord& h = g.header;
    // A run leaves 3 behind and init leaves 2, so both a missed feed and a glow never fed end
    // here.
    if (g.fed != kGlowFed) {
        h.state = nullptr;
        return 0;
    }
    g.fed = kGlowShown;
    ScreenPoint sp;
    // Unlike the bolt, a glow that cannot be projected lives on; it is just not drawn, and its
    // animation does not step, in that frame.
    if (project_point(&sp, g.sprite.flags & 1, h.position, h.depth_bias) == 0)
        sprite_anim_step(&g.sprite, &sp.x, sp.ot_entry, u16(h.scale * sp.scale / 4096), i16(h.angles[2]));
    return 0;
}

i32 flash_sprite_init(void* record) {
    auto& f = *static_cast<FlashSpriteRecord*>(record);
    anim_sprite_init(&f.sprite, kFlashScript.data());
    f.sprite.flags = u8(kAnimCull | (f.header.flags & kEffectWorld));
    f.header.angles[2] = 0;
    f.header.state = flash_sprite_run;
    return 0;
}
