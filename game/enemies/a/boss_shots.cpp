/*
 * Flies two shots, a turning sprite that grows on its way and a bomb that lands and fires a fan of
 * further shots. An init body fills the record, then installs a run state and a cancel state. The
 * run state moves the shot, tests it against the player and queues its sprites. Special hit bits
 * switch it to the burst state, which leaves an effect and ends the record with a null state. The
 * table at the end offers both shots to the two stages, whose copies share the run and burst code.
 */
#include "game/enemies/a/boss_shots.h"

#include <algorithm>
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
#include "game/runtime/game_state.h"
#include "game/runtime/sound_effects.h"

namespace {

// The PlayStation GPU's palette id: the row times 64 plus the column in steps of 16 pixels, so
// clut(880, 286) is 18304 + 55 = 18359. The low four bits of x are lost.
constexpr u16 clut(u32 x, u32 y) { return u16(y * 64 + x / 16); }
constexpr i16 uv(u32 u, u32 v) { return i16(u | v << 8); }
// Two signed bytes in one halfword. The u8 casts keep the sign bits of a negative x out of the y
// byte: offset(-32, -16) is 0xF0E0.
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
// A hit with one of these bits bursts the shot. Other hit bits are only tallied and the shot
// carries on.
constexpr u32 kSpecialHitBits = 0x30;
constexpr u32 kBurstEffect = u32(kEffectSilent) << 16 | kEffectShotBurst;

BitSpriteShot& rec(void* record) { return *static_cast<BitSpriteShot*>(record); }

// A point of the shot's frame on screen: scaled, turned, moved to the
// screen point.
struct ScreenFrame {
    i32 cos, sin, scale;
    i16 x, y;
    // Sine, cosine and scale all take 4096 as one. At scale 1024 and no turn, the point (16, -10)
    // becomes (4, -3), because the shift rounds down.
    PacketXY apply(i32 px, i32 py) const {
        const i32 rx = (cos * px - sin * py) >> 12, ry = (sin * px + cos * py) >> 12;
        return {i16(x + (rx * scale >> 12)), i16(y + (ry * scale >> 12))};
    }
};

PacketXY midpoint(const PacketXY& a, const PacketXY& b) { return {i16((a.x + b.x) / 2), i16((a.y + b.y) / 2)}; }

// The screen point back on the playfield, world units (false off the plane).
bool screen_to_world(const PacketXY& p, LongVector* out) {
    i32 w[3];
    // On failure the output stays unwritten, so a caller must test the result before it reads the
    // point.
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
    // The rotation index belongs to the stage, not to this shot, so a new shot also resets the
    // colour cycle of the glows already in flight.
    g_clut_rotate_index[kBossStageRows[copy].clut_rotate] = 14;
    if (!(s.shot.parameter & u32(kSilent))) se_play(12, 4);
    s.shot.state = bit_shot_fly;
    s.shot.cancel_state = bit_shot_burst;
    return 1;
}

i32 bit_shot_fly(void* record) {
    BitSpriteShot& s = rec(record);
    ShotRecord& h = s.shot;
    // From 1024 in steps of 64 the scale lands exactly on 4096 after 48 frames.
    if (s.scale < 4096) s.scale = i16(s.scale + 64);
    h.position[0] += h.velocity[0];
    h.position[1] += h.velocity[1];
    sprite_anim_advance(&s.sprite);
    ScreenPoint at, glow_at;
    // The second projection, with its last argument 256 lower, is used only for the glow's own
    // ordering table entry. It is skipped when the first fails, so neither point may be read
    // unless both succeeded.
    const bool seen = project_point(&at, 0, h.position, i16(h.extra)) == 0 &&
                      project_point(&glow_at, 0, h.position, i16(i16(h.extra) - 256)) == 0;
    sprite_anim_advance(&s.sprite);
    if (!seen || at.x < kScreenLeft || at.x > kScreenRight || at.y < kScreenTop || at.y > kScreenBottom) {
        h.state = nullptr;
        return 0;
    }
    const LongVector position{h.position[0], h.position[1], h.position[2]};
    // Turns a 65536-step angle into an index of the 4096-entry table, with a quarter turn added
    // and the direction reversed. A screen angle of 0 gives -16384 >> 4 = -1024, which the mask
    // wraps to 3072.
    const i32 turn = (-(heading_screen_angle(&position, i16(h.angle)) + 16384) >> 4) & 0xFFF;
    const ScreenFrame f{g_sincos_table[turn].cos, g_sincos_table[turn].sin, s.scale, at.x, at.y};

    const u32 b = g_packet_buffer_index;
    PacketFT4& q = s.sprite.quads[b];
    q.xy0 = f.apply(16, -10);
    q.xy1 = f.apply(-16, -10);
    q.xy2 = f.apply(16, 10);
    q.xy3 = f.apply(-16, 10);
    // The glow covers the half of the sprite from the middle of its sides to the xy2-xy3 edge, so
    // it follows the turn and scale without a transform of its own.
    PacketFT4& g = s.glow.quads[b];
    g.xy0 = midpoint(q.xy0, q.xy2);
    g.xy1 = midpoint(q.xy1, q.xy3);
    g.xy2 = q.xy2;
    g.xy3 = q.xy3;

    // The hit shape is a shallow V, two segments from a tip to the left and right. It is built on
    // screen, so it grows and turns with the sprite, then mapped back to the playfield. If one
    // point misses the plane, this frame has no hit test.
    LongVector tip, left, right;
    if (screen_to_world(f.apply(0, 8), &tip) && screen_to_world(f.apply(12, 5), &left) &&
        screen_to_world(f.apply(-12, 5), &right)) {
        // The bitwise or makes both segments run and merges their bits, so a shot that touches
        // with both is tallied once.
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

// Reached from a special hit and as the cancel state. The effect takes over the shot's velocity
// and present scale, so a shot cancelled early leaves a smaller burst.
i32 bit_shot_burst(void* record) {
    BitSpriteShot& s = rec(record);
    ShotRecord& h = s.shot;
    const LongVector position{h.position[0], h.position[1], h.position[2]};
    const LongVector velocity{h.velocity[0], h.velocity[1], h.velocity[2]};
    spawn_effect_at_world(kBurstEffect, &position, &velocity, u16(s.scale), 0);
    h.state = nullptr;
    return 0;
}

// ---- Scatter bomb -------------------------------------------------------------------------------------

namespace {

// Six frames of 32 x 32 in a loop, and the halo's one frame.
constexpr AnimScriptEntry kBombCoreScript[] = {
    {{i16(clut(896, 284)), 0x2F, uv(0, 64), uv(31, 95), offset(-16, -16), 0}},
    {{i16(clut(896, 284)), 0x2F, uv(32, 64), uv(63, 95), offset(-16, -16), 0}},
    {{i16(clut(896, 284)), 0x2F, uv(64, 64), uv(95, 95), offset(-16, -16), 0}},
    {{i16(clut(896, 284)), 0x2F, uv(96, 64), uv(127, 95), offset(-16, -16), 0}},
    {{i16(clut(896, 284)), 0x2F, uv(128, 64), uv(159, 95), offset(-16, -16), 0}},
    {{i16(clut(896, 284)), 0x2F, uv(160, 64), uv(191, 95), offset(-16, -16), 0}},
    {{-6, kAnimJump, 0, 0, 0, 0}},
};
constexpr AnimScriptEntry kBombHaloScript[] = {
    {{i16(clut(896, 283)), 0x0F, uv(192, 64), uv(223, 95), offset(-16, -16), 0}},
    {{-1, kAnimJump, 0, 0, 0, 0}},
};
constexpr AnimCorners kBombCorners[] = {{{{-4096, -4096}, {4096, -4096}, {-4096, 4096}, {4096, 4096}}}};

// Eight columns and four rows match the 3-bit and 2-bit masks used on the spawn parameter, so an
// index can't leave the tables.
constexpr i16 kBombColumns[8] = {-112, -80, -48, -16, 16, 48, 80, 112};
constexpr i16 kBombRows[4] = {0, -32, -64, -96};
constexpr i32 kGrowFrames = 64;
constexpr i32 kFastFallDepth = -12288;
constexpr i16 kBombTop = -132;
constexpr i32 kFanShot = 2;
constexpr u32 kBombBurstEffect = u32(kEffectSilent) << 16 | kEffectShotBurst;

ScatterBomb& bomb(void* record) { return *static_cast<ScatterBomb*>(record); }

void bomb_sprite_init(AnimSprite& a, const AnimScriptEntry* script) {
    anim_sprite_init(&a, script);
    a.flags = kAnimCornerTable;
    a.corners = kBombCorners;
    sprite_quad_init(&a);
}

// Pair n leaves at n * 1024 / burst_count table steps to either side of the burst angle. With 16
// bursts, pair 4 is 256 steps off, a sixteenth of a turn, and the last pair 960, just short of a
// quarter. In the first pair both shots share one angle.
void bomb_fire_pair(ScatterBomb& b) {
    ShotRecord& h = b.shot;
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    const i32 spread = b.fired * 1024 / b.burst_count * 16;
    // Every fourth pair, beginning with the first, leaves bit 31 clear, the bit that this file's
    // own shots read as silent.
    const u32 parameter = b.fired % 4 == 0 ? 0x40000001u : 0xC0000001u;
    for (const i32 a : {-spread, spread}) {
        const AnglePair pair{u16(b.burst_angle + a), 0};
        spawn_shot_ex(kFanShot, nullptr, &at, 5, &pair, b.stored_speed, u16((g_rank >> 4) + 16), u16(-32),
                      parameter);
    }
    ++b.fired;
}

// The drop: fast below the threshold depth, braking above it, steered
// toward the target point.
void bomb_drop(ScatterBomb& b) {
    ShotRecord& h = b.shot;
    const i32 top_speed = g_rank + 1536;
    // Depth is negative above the ground, so this branch is the high part of the drop.
    if (h.position[2] <= kFastFallDepth) {
        if (h.velocity[2] < b.max_fall_speed) h.velocity[2] += 128;
        if (h.speed < top_speed) h.speed = i16(h.speed + 128);
    } else {
        h.speed = i16(h.speed - h.speed / 16);
        // The decay stops once the fall speed is 128 or less, so braking alone does not bring it
        // to rest.
        if (h.velocity[2] > 128) h.velocity[2] -= h.velocity[2] / 8;
    }
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    aim_lead_at_player(&at, h.velocity, b.target, 5, &b.steer_angle, b.turn_rate, b.steer_shift, h.speed);
    h.position[2] += h.velocity[2];
    // Landing clamps the depth and clears the velocity, since the run state still adds x and y in
    // every phase. The player is aimed at once here, so the whole fan keeps this centre even if
    // the player moves.
    if (h.position[2] >= 0) {
        b.phase = 2;
        h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
        h.position[2] = 0;
        AimPoint p{h.position[0], h.position[1], h.position[2], 0};
        b.burst_angle = u16(aim_at_player(3, &p) * 16);
    }
}

}  // namespace

i32 scatter_bomb_init_body(void* record, BossStageCopy copy) {
    ScatterBomb& b = bomb(record);
    ShotRecord& h = b.shot;
    b.copy = copy;
    bomb_sprite_init(b.core, kBombCoreScript);
    bomb_sprite_init(b.halo, kBombHaloScript);
    for (PacketFT4& q : b.core.quads) set_packet_semi_transparent(&q, 1);
    // The defaults for zero also protect the later divisions by the burst count and the interval.
    b.burst_count = u8(h.parameter & 0xFF);
    if (b.burst_count == 0) b.burst_count = 16;
    b.burst_interval = i16((h.parameter >> 8) & 0xFF);
    if (b.burst_interval == 0) b.burst_interval = 8;
    // Saved before the drop speed replaces it, because the fan's shots use the speed the bomb was
    // spawned with.
    b.stored_speed = h.speed;
    h.speed = i16(g_rank + 1536);
    // At rank 0 this is (192 + 128) >> 1 = 160. The clamp bounds it at other ranks.
    b.turn_rate = i16(std::clamp(((i32(g_rank + 1536) >> 3) + 128) >> 1, 64, 512));
    b.steer_shift = 4;
    b.steer_angle = 0xC000;
    b.frame = b.scale = b.phase = 0;
    b.fired = 0;
    b.burst_angle = 0;
    // With 16 bursts 8 frames apart the step is 24, so 128 frames take 3072 off the full 4096. The
    // bomb is still visible when its last pair leaves.
    b.shrink_step = i16(3072 / b.burst_count / b.burst_interval);
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    if (!(h.parameter & u32(kSilent))) se_play(1, 57);
    h.state = scatter_bomb_run;
    h.cancel_state = scatter_bomb_burst;
    return 1;
}

i32 scatter_bomb_run(void* record) {
    ScatterBomb& b = bomb(record);
    ShotRecord& h = b.shot;
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    if (const u32 hit = point_hits_player(&at)) {
        special_tally_add(hit, 1);
        if (hit & kSpecialHitBits) {
            h.state = scatter_bomb_burst;
            // The burst is already installed, so the cancel state is withdrawn.
            h.cancel_state = nullptr;
            return 1;
        }
    }
    if (b.phase == 0) {
        if (b.frame < kGrowFrames) b.scale = i16(b.scale + 64);
        if (b.frame == kGrowFrames) {
            b.phase = 1;
            const u32 p = h.parameter;
            i32 w[3] = {};
            // The parameter picks a screen point, which becomes a fixed world point through the
            // camera of this frame. 0x000B0000 holds column 3 and row 1, which is (-16, -32).
            if (screen_point_to_playfield(kBombColumns[(p >> 16) & 7], kBombRows[(p >> 19) & 3], 0,
                                          g_camera_state.eye_offset_x_gu, w))
                for (int i = 0; i < 3; ++i) b.target[i] = w[i] * 32;
            // Depth is negative, so a higher start lowers the cap: from -65536 it is -256 + 1024 =
            // 768 plus the rank.
            b.max_fall_speed = (h.position[2] >> 8) + 1024 + g_rank;
            h.velocity[2] >>= 2;
        }
    } else if (b.phase == 1) {
        if (h.position[2] < 0) bomb_drop(b);
    } else {
        // The frame count runs on from the spawn, so the first pair waits for the next multiple of
        // the interval after landing.
        if (b.fired < b.burst_count && b.frame % b.burst_interval == 0) bomb_fire_pair(b);
        b.scale = i16(b.scale - b.shrink_step);
        if (b.scale <= b.shrink_step) {
            h.state = nullptr;
            return 0;
        }
    }
    h.position[0] += h.velocity[0];
    h.position[1] += h.velocity[1];
    for (AnimSprite* a : {&b.core, &b.halo}) {
        ScreenPoint sp;
        if (project_point(&sp, a->flags & 1, h.position, i16(h.extra)) != 0) continue;
        // Only the core decides whether the bomb has left the screen. It comes first in the loop,
        // so the halo isn't queued for a bomb that has just ended.
        if (a == &b.core && (sp.x < kScreenLeft || sp.x > kScreenRight || sp.y < kBombTop || sp.y > kScreenBottom)) {
            h.state = nullptr;
            return 0;
        }
        const i32 scale = std::max<i32>(b.scale, 0);
        const i16 xy[2] = {sp.x, sp.y};
        // Perspective scale times the bomb's own: 2048 and 1024 give 512.
        sprite_anim_step(a, xy, sp.ot_entry, u16(sp.scale * scale / 4096), 1);
    }
    ++b.frame;
    return 0;
}

i32 scatter_bomb_burst(void* record) {
    ScatterBomb& b = bomb(record);
    ShotRecord& h = b.shot;
    const LongVector position{h.position[0], h.position[1], h.position[2]};
    const LongVector velocity{h.velocity[0], h.velocity[1], h.velocity[2]};
    spawn_effect_at(kBombBurstEffect, &position, &velocity, u16(b.scale * 2), -16);
    h.state = nullptr;
    return 0;
}

namespace {

// The position in the list is the shot's row number, so the two empty entries must stay in front.
template <BossStageCopy C>
std::array<ObjectTypeEntry, kBossShotRowCount> shot_rows() {
    return {{{}, {}, {bit_shot_init_n<C>, sizeof(BitSpriteShot)}, {scatter_bomb_init_n<C>, sizeof(ScatterBomb)}}};
}

}  // namespace

const std::array<ObjectTypeEntry, kBossShotRowCount> g_boss_shot_rows[kBossStageCopyCount] = {
    shot_rows<kBossStage12>(), shot_rows<kBossStage16>()};
