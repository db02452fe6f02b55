#include "game/enemies/a/boss_shots.h"

#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/collision_shapes.h"
#include "game/play/effect_pool.h"
#include "game/play/lock_on.h"
#include "game/play/steering.h"
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/sound_effects.h"

namespace {

constexpr u16 clut(u32 x, u32 y) { return u16(y * 64 + x / 16); }
constexpr i16 uv(u32 u, u32 v) { return i16(u | v << 8); }
constexpr i16 offset(i32 x, i32 y) { return i16(u8(i8(x)) | u8(i8(y)) << 8); }

// One frame held for ever.
constexpr AnimScriptEntry kShotScript[] = {
    {{i16(clut(880, 286)), 0x2F, uv(96, 0), uv(159, 31), offset(-32, -16), 0}},
    {{-1, kAnimJump, 0, 0, 0, 0}},
};
constexpr AnimScriptEntry kGlowScript[] = {
    {{i16(clut(880, 287)), 0x0F, uv(192, 0), uv(255, 15), offset(-32, -8), 0}},
    {{-1, kAnimJump, 0, 0, 0, 0}},
};

constexpr i32 kSilent = i32(0x80000000u);
constexpr i16 kScreenLeft = -176, kScreenRight = 176, kScreenTop = -128, kScreenBottom = 136;
constexpr u32 kSpecialHitBits = 0x30;
constexpr u32 kBurstEffect = u32(kEffectSilent) << 16 | kEffectShotBurst;

BitSpriteShot& rec(void* record) { return *static_cast<BitSpriteShot*>(record); }

// A point of the shot's frame on screen: scaled, turned, moved to the
// screen point.
struct ScreenFrame {
    i32 cos, sin, scale;
    i16 x, y;
    PacketXY apply(i32 px, i32 py) const {
        const i32 rx = (cos * px - sin * py) >> 12, ry = (sin * px + cos * py) >> 12;
        return {i16(x + (rx * scale >> 12)), i16(y + (ry * scale >> 12))};
    }
};

PacketXY midpoint(const PacketXY& a, const PacketXY& b) { return {i16((a.x + b.x) / 2), i16((a.y + b.y) / 2)}; }

// The screen point back on the playfield, world units (false off the plane).
bool screen_to_world(const PacketXY& p, LongVector* out) {
    i32 w[3];
    if (!screen_point_to_playfield(p.x, p.y, 0, g_camera_state.eye_offset_x_gu, w)) return false;
    *out = {w[0] * 32, w[1] * 32, w[2] * 32};
    return true;
}

}  // namespace

i32 bit_shot_init_body(void* record, BossStageCopy copy) {
    BitSpriteShot& s = rec(record);
    s.copy = copy;
    anim_sprite_init(&s.sprite, kShotScript);
    sprite_quad_init(&s.sprite);
    anim_sprite_init(&s.glow, kGlowScript);
    sprite_quad_init(&s.glow);
    for (AnimSprite* a : {&s.sprite, &s.glow})
        for (PacketFT4& q : a->quads) set_packet_semi_transparent(&q, 1);
    velocity_from_angle(&s.shot);
    s.scale = 1024;
    g_clut_rotate_index[kBossStageRows[copy].clut_rotate] = 14;
    if (!(s.shot.parameter & u32(kSilent))) se_play(12, 4);
    s.shot.state = bit_shot_fly;
    s.shot.cancel_state = bit_shot_burst;
    return 1;
}

i32 bit_shot_fly(void* record) {
    BitSpriteShot& s = rec(record);
    ShotRecord& h = s.shot;
    if (s.scale < 4096) s.scale = i16(s.scale + 64);
    h.position[0] += h.velocity[0];
    h.position[1] += h.velocity[1];
    sprite_anim_advance(&s.sprite);
    ScreenPoint at, glow_at;
    const bool seen = project_point(&at, 0, h.position, i16(h.extra)) == 0 &&
                      project_point(&glow_at, 0, h.position, i16(i16(h.extra) - 256)) == 0;
    sprite_anim_advance(&s.sprite);
    if (!seen || at.x < kScreenLeft || at.x > kScreenRight || at.y < kScreenTop || at.y > kScreenBottom) {
        h.state = nullptr;
        return 0;
    }
    const LongVector position{h.position[0], h.position[1], h.position[2]};
    const i32 turn = (-(heading_screen_angle(&position, i16(h.angle)) + 16384) >> 4) & 0xFFF;
    const ScreenFrame f{g_sincos_table[turn].cos, g_sincos_table[turn].sin, s.scale, at.x, at.y};

    const u32 b = g_packet_buffer_index;
    PacketFT4& q = s.sprite.quads[b];
    q.xy0 = f.apply(16, -10);
    q.xy1 = f.apply(-16, -10);
    q.xy2 = f.apply(16, 10);
    q.xy3 = f.apply(-16, 10);
    PacketFT4& g = s.glow.quads[b];
    g.xy0 = midpoint(q.xy0, q.xy2);
    g.xy1 = midpoint(q.xy1, q.xy3);
    g.xy2 = q.xy2;
    g.xy3 = q.xy3;

    LongVector tip, left, right;
    if (screen_to_world(f.apply(0, 8), &tip) && screen_to_world(f.apply(12, 5), &left) &&
        screen_to_world(f.apply(-12, 5), &right)) {
        const u32 hit = segment_hits_player(&tip, &left) | segment_hits_player(&tip, &right);
        if (hit) special_tally_add(hit, 1);
        if (hit & kSpecialHitBits) {
            h.state = bit_shot_burst;
            return 1;
        }
    }
    ot_link_if_drawable(&g_current_ot[at.ot_entry], &q);
    ot_link_if_drawable(&g_current_ot[glow_at.ot_entry], &g);
    return 0;
}

i32 bit_shot_burst(void* record) {
    BitSpriteShot& s = rec(record);
    ShotRecord& h = s.shot;
    const LongVector position{h.position[0], h.position[1], h.position[2]};
    const LongVector velocity{h.velocity[0], h.velocity[1], h.velocity[2]};
    spawn_effect_at_world(kBurstEffect, &position, &velocity, u16(s.scale), 0);
    h.state = nullptr;
    return 0;
}

namespace {

template <BossStageCopy C>
std::array<ObjectTypeEntry, kBossShotRowCount> shot_rows() {
    return {{{}, {}, {bit_shot_init_n<C>, sizeof(BitSpriteShot)}, {}}};
}

}  // namespace

const std::array<ObjectTypeEntry, kBossShotRowCount> g_boss_shot_rows[kBossStageCopyCount] = {
    shot_rows<kBossStage12>(), shot_rows<kBossStage16>()};
