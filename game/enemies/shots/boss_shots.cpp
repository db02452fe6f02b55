/*
 * Moves, tests and draws four kinds of boss shot: a turning sprite shot, an orb, a homing missile
 * and a scatter bomb. An init body fills the record and stores the next function to run in the
 * shot's state, with another in cancel_state. State functions hand over by replacing that pointer,
 * and a null state ends the shot. A lobbed orb feeds back into the same kinds, as it spawns five
 * flat orbs on landing. Sprites and models keep drawing data per packet buffer, picked by
 * g_packet_buffer_index. The tables at the end bind the init bodies to both stage copies.
 */
#include "game/enemies/shots/boss_shots.h"

#include "game/enemies/shots/boss_effects.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/draw2d/ribbon.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/ot_links.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

// Palette word: the row goes above bit 6, the column counts in steps of 16 pixels. clut(880, 286)
// = 286 * 64 + 55 = 18,359.
constexpr u16 clut(u32 x, u32 y) { return u16(y * 64 + x / 16); }
constexpr i16 uv(u32 u, u32 v) { return i16(u | v << 8); }
// Each coordinate is cut to a byte first, so that a negative x cannot spill its sign bits into y:
// offset(-32, -16) gives 0xF0E0.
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

// Top bit of the spawn parameter: the sprite shot and the bomb start without their sound when it
// is set. The orb and the missile read the same bit as "parameter given".
constexpr i32 kSilent = i32(0x80000000u);
constexpr i16 kScreenLeft = -176, kScreenRight = 176, kScreenTop = -128, kScreenBottom = 136;
// A hit on the player always goes to the tally, but only these bits of the result use up the shot.
constexpr u32 kSpecialHitBits = 0x30;
// The flag sits in the high half of the word and the effect id in the low half.
constexpr u32 kBurstEffect = u32(kEffectSilent) << 16 | kEffectShotBurst;

BitSpriteShot& rec(void* record) { return *static_cast<BitSpriteShot*>(record); }

// A point of the shot's frame on screen: scaled, turned, moved to the
// screen point.
struct ScreenFrame {
    // cos, sin and scale count 4,096 as one. With no turn and scale 2,048, the point (16, -10)
    // lands 8 right of and 5 above (x, y).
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
    // The result is in geometry units; 32 world units make one, hence the factor here and the >> 5
    // where positions go into a matrix or vertex.
    i32 w[3];
    if (!screen_point_to_playfield(p.x, p.y, 0, g_camera_state.eye_offset_x_gu, w)) return false;
    *out = {w[0] * 32, w[1] * 32, w[2] * 32};
    return true;
}

}  // namespace

// Sets up both sprites and the velocity, which then stays fixed for the whole flight. Fly becomes
// the running state and burst the cancel state.
i32 bit_shot_init_body(void* record, BossStageCopy copy) {
    BitSpriteShot& s = rec(record);
    anim_sprite_init(&s.sprite, kShotScript);
    sprite_quad_init(&s.sprite);
    anim_sprite_init(&s.glow, kGlowScript);
    sprite_quad_init(&s.glow);
    for (AnimSprite* a : {&s.sprite, &s.glow})
        for (PacketFT4& q : a->quads) set_packet_semi_transparent(&q, 1);
    velocity_from_angle(&s.shot);
    // Starts at a quarter size; bit_shot_fly adds 64 a frame, so full size (4,096) comes after 48
    // frames.
    s.scale = 1024;
    g_clut_rotate_index[kBossStageRows[copy].clut_rotate] = 14;
    if (!(s.shot.parameter & u32(kSilent))) se_play(12, 4);
    s.shot.state = bit_shot_fly;
    s.shot.cancel_state = bit_shot_burst;
    return 1;
}

// Moves the shot, rebuilds this buffer's quads around its screen point, then tests the front edge
// against the player. Leaving the screen limits ends it with no burst.
i32 bit_shot_fly(void* record) {
    BitSpriteShot& s = rec(record);
    ShotRecord& h = s.shot;
    if (s.scale < 4096) s.scale = i16(s.scale + 64);
    h.position[0] += h.velocity[0];
    h.position[1] += h.velocity[1];
    sprite_anim_advance(&s.sprite);
    ScreenPoint at, glow_at;
    // The second projection serves only to get the glow's ordering table entry, 256 off the
    // sprite's. If either fails the shot ends, and the short circuit below keeps the unset points
    // from being read.
    const bool seen = project_point(&at, 0, h.position, i16(h.extra)) == 0 &&
                      project_point(&glow_at, 0, h.position, i16(i16(h.extra) - 256)) == 0;
    sprite_anim_advance(&s.sprite);
    if (!seen || at.x < kScreenLeft || at.x > kScreenRight || at.y < kScreenTop || at.y > kScreenBottom) {
        h.state = nullptr;
        return 0;
    }
    const LongVector position{h.position[0], h.position[1], h.position[2]};
    // Turns a 65,536-step angle into a 4,096-entry table index, a quarter turn on and reversed. A
    // screen angle of 0 gives -16,384 >> 4 = -1,024, which the mask wraps to 3,072.
    const i32 turn = (-(heading_screen_angle(&position, i16(h.angle)) + 16384) >> 4) & 0xFFF;
    const ScreenFrame f{g_sincos_table[turn].cos, g_sincos_table[turn].sin, s.scale, at.x, at.y};

    const u32 b = g_packet_buffer_index;
    PacketFT4& q = s.sprite.quads[b];
    q.xy0 = f.apply(16, -10);
    q.xy1 = f.apply(-16, -10);
    q.xy2 = f.apply(16, 10);
    q.xy3 = f.apply(-16, 10);
    PacketFT4& g = s.glow.quads[b];
    // The glow covers only the half of the sprite with positive local y: its upper corners are the
    // midpoints of the sprite's sides, its lower ones are shared. This fits its texture, 16 texels
    // high against 32.
    g.xy0 = midpoint(q.xy0, q.xy2);
    g.xy1 = midpoint(q.xy1, q.xy3);
    g.xy2 = q.xy2;
    g.xy3 = q.xy3;

    // The hit test uses two segments running from the tip back to either side. They pass through
    // the same frame as the quad, so the hit area grows and turns with the picture. If one point
    // misses the plane, there is no test this frame.
    LongVector tip, left, right;
    if (screen_to_world(f.apply(0, 8), &tip) && screen_to_world(f.apply(12, 5), &left) &&
        screen_to_world(f.apply(-12, 5), &right)) {
        // Both segments are tested and their bits merged, so touching the player with both still
        // tallies once.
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

// Ends the shot with a burst effect that takes over its position, velocity and current scale.
// Reached from a hit as well as through cancel_state.
i32 bit_shot_burst(void* record) {
    BitSpriteShot& s = rec(record);
    ShotRecord& h = s.shot;
    const LongVector position{h.position[0], h.position[1], h.position[2]};
    const LongVector velocity{h.velocity[0], h.velocity[1], h.velocity[2]};
    spawn_effect_at_world(kBurstEffect, &position, &velocity, u16(s.scale), 0);
    h.state = nullptr;
    return 0;
}

// ---- Orb ------------------------------------------------------------------------------------------------

namespace {

struct OrbLook {
    u16 clut;
    u8 opaque[4], glow[4];  // u left, v top, u right, v bottom
};
// The small orb's pictures are 16 texels square, the large one's 24; opaque core and glow share
// one palette.
constexpr OrbLook kSmallOrb{clut(880, 288), {208, 16, 223, 31}, {224, 16, 239, 31}};
constexpr OrbLook kLargeOrb{clut(880, 289), {120, 32, 143, 55}, {96, 32, 119, 55}};
constexpr u16 kOrbPage = 0x2F;
constexpr i16 kOrbLeft = -192, kOrbRight = 192, kOrbTop = -152, kOrbBottom = 152;
constexpr i32 kOrbSpeed = 768;
// With the second flag a lob's target bytes are offsets from the orb's own screen point, without
// it they are the screen point itself.
constexpr u32 kOrbParameterSet = 0x80000000u, kOrbFromScreen = 0x40000000u;
// Flag set, flight byte 0x30 = 48, target bytes 0: a lob to the screen point (0, 0).
constexpr u32 kOrbLobDefault = 0x80003000u;

BossOrb& orb(void* record) { return *static_cast<BossOrb*>(record); }

// Builds a textured quad from scratch. The 9 in the tag's top byte is the packet's length in words
// after the tag. Corners run left top, right top, left bottom, right bottom, the order
// boss_orb_draw writes the positions in.
void orb_quad(PacketFT4& q, u8 code, u16 clut_word, const u8 (&r)[4]) {
    q = {};
    q.tag = 9u << 24;
    q.code = code;
    q.r = q.g = q.b = 0x80;
    q.clut = clut_word;
    q.tpage = kOrbPage;
    q.uv0 = {r[0], r[1]};
    q.uv1 = {r[2], r[1]};
    q.uv2 = {r[0], r[3]};
    q.uv3 = {r[2], r[3]};
}

void orb_look(BossOrb& o, const OrbLook& look) {
    for (auto& pair : o.quads) {
        orb_quad(pair[0], 0x2D, look.clut, look.opaque);  // raw-textured
        orb_quad(pair[1], 0x2F, look.clut, look.glow);    // and semi-transparent
    }
}

// Common exit of the orb: one more run passes in the waiting state, which draws nothing, before
// the state becomes null. Clearing cancel_state keeps a cancel from entering here again.
i32 orb_wait(ShotRecord& h) {
    h.state = boss_orb_wait_free;
    h.cancel_state = nullptr;
    return 0;
}

i8 signed_byte(u32 v) { return i8(u8(v)); }

}  // namespace

// The start depth picks the behaviour: z of 0 or more gives a small orb flying flat, negative z a
// large one lobbed to a point on the plane. Only the flat orb gets a collision shape; the lob
// submits none.
i32 boss_orb_init_body(void* record, BossStageCopy) {
    BossOrb& o = orb(record);
    ShotRecord& h = o.shot;
    o.frame = 0;
    o.spin = 0;
    o.screen_x = o.screen_y = 0;
    // Without the top bit the whole parameter is replaced, low bytes included.
    if (!(h.parameter & kOrbParameterSet)) h.parameter = h.position[2] >= 0 ? kOrbParameterSet : kOrbLobDefault;
    if (h.position[2] >= 0) {
        // A start beyond the plane is moved onto it; if that projection fails the orb keeps its
        // position.
        if (h.position[2] > 0) {
            LongVector p{h.position[0], h.position[1], h.position[2]};
            if (project_to_playfield_screen(&p, &p)) {
                h.position[0] = p.x;
                h.position[1] = p.y;
                h.position[2] = p.z;
            }
        }
        o.direction = u16(h.parameter & 0xFF);
        o.spin_rate = 64;
        shape_init_sphere(&o.shape, reinterpret_cast<const LongVector*>(h.position), 1024);
        o.shape.flags |= kShapeNoBodyTest;
        orb_look(o, kSmallOrb);
        o.size = 3072;
        h.state = boss_orb_fly;
        h.cancel_state = boss_orb_cancel;
        return 1;
    }
    // A lob speed of 0 would never arrive: it lands on its first frame.
    const i32 speed = i32((h.parameter >> 8) & 0xFF);
    // The byte works as frames per 65,536 units of depth, so a larger value flies longer. With 48
    // and z = -65,536: -65,536 / 48 = -1,365, and -65,536 / -1,365 = 48 frames. The minimum of 1
    // keeps boss_orb_lob from dividing by zero.
    const i32 frames = speed ? h.position[2] / (-65536 / speed) : 1;
    o.flight_frames = i16(std::max(frames, 1));
    // Target x is the lowest byte and y the third, both signed: 0xF0 means -16.
    i32 x = signed_byte(h.parameter), y = signed_byte(h.parameter >> 16);
    if (h.parameter & kOrbFromScreen) {
        ScreenPoint sp;
        if (project_point(&sp, 0, h.position, 0) != 0) return orb_wait(h);
        x += sp.x;
        y += sp.y;
    }
    i32 w[3];
    if (!screen_point_to_playfield(i16(x), i16(y), 0, g_camera_state.eye_offset_x_gu, w)) return orb_wait(h);
    for (int i = 0; i < 3; ++i) {
        o.end[i] = w[i] * 32;
        o.start[i] = h.position[i];
    }
    o.spin_rate = -64;
    orb_look(o, kLargeOrb);
    o.size = 6144;
    h.state = boss_orb_lob;
    h.cancel_state = boss_orb_cancel;
    return 1;
}

// Projects the orb, stores its screen point for the next bounds test in boss_orb_fly, and draws an
// upright glow with a spinning core. The spin advances even when nothing is drawn.
void boss_orb_draw(BossOrb* o) {
    const ShortVector v{i16(o->shot.position[0] >> 5), i16(o->shot.position[1] >> 5), i16(o->shot.position[2] >> 5),
                        0};
    load_eye_matrix();
    ScreenXY xy;
    i32 cue = 0;
    u32 flag = 0;
    const i32 z4 = project_vertex(&v, &xy, &cue, &flag);
    const i32 turn = o->spin;
    o->spin = i16(o->spin + o->spin_rate);
    if ((flag & kProjectionFailMask) || z4 <= 0) {
        // (0, 0) lies inside the flight limits, so a failed projection does not end the orb. The
        // init body sets the same value for the first run.
        o->screen_x = o->screen_y = 0;
        return;
    }
    o->screen_x = xy.x;
    o->screen_y = xy.y;
    // Half the side in pixels with 8 fraction bits. A small orb at z4 = 264 gives 3,072 * 176 /
    // 264 = 2,048, thus 8 pixels either way.
    const i32 d = o->size * 176 / z4;
    const u32 b = g_packet_buffer_index;
    PacketFT4& core = o->quads[b][0];
    PacketFT4& glow = o->quads[b][1];
    const i16 g = i16(d >> 8);
    glow.xy0 = {i16(xy.x - g), i16(xy.y - g)};
    glow.xy1 = {i16(xy.x + g), i16(xy.y - g)};
    glow.xy2 = {i16(xy.x - g), i16(xy.y + g)};
    glow.xy3 = {i16(xy.x + g), i16(xy.y + g)};
    const SinCos& sc = g_sincos_table[turn & 0xFFF];
    const i32 corners[4][2] = {{-d, -d}, {d, -d}, {-d, d}, {d, d}};
    PacketXY* out[4] = {&core.xy0, &core.xy1, &core.xy2, &core.xy3};
    for (int i = 0; i < 4; ++i) {
        // 64 bits are needed close to the eye: a large orb at z4 = 1 has d = 1,081,344, and that
        // times 4,096 no longer fits in 32. The fraction is dropped only after the turn.
        const i64 cx = corners[i][0], cy = corners[i][1];
        const i32 rx = i32((sc.cos * cx - sc.sin * cy) >> 12), ry = i32((sc.sin * cx + sc.cos * cy) >> 12);
        *out[i] = {i16(xy.x + (rx >> 8)), i16(xy.y + (ry >> 8))};
    }
    const i32 slot = z4 / 4;
    if (slot >= kSceneOtSize) return;
    // The glow links on to the core, so the glow is drawn first and the core over it.
    set_link_word(&glow.tag, addr32(&core));
    ot_add_packet_run(&g_current_ot[slot], &glow, &core);
}

i32 boss_orb_fly(void* record) {
    BossOrb& o = orb(record);
    ShotRecord& h = o.shot;
    // Tests the point of the last draw, before this run's move.
    if (o.screen_x < kOrbLeft || o.screen_x > kOrbRight || o.screen_y < kOrbTop || o.screen_y > kOrbBottom)
        return orb_wait(h);
    // The direction byte has 256 steps a turn, hence 16 table entries each. At a cosine of 4,096
    // the step below is 64 * 768 >> 6 = 768 world units a frame.
    const SinCos& sc = g_sincos_table[(16 * o.direction) & 0xFFF];
    h.position[0] += (sc.cos >> 6) * kOrbSpeed >> 6;
    h.position[1] += (sc.sin >> 6) * kOrbSpeed >> 6;
    boss_orb_draw(&o);
    shape_submit_sphere(&o.shape);
    return 0;
}

// Places the orb on the straight line from start to end by frame count. Once it reaches the plane,
// the following run replaces it with five flat orbs and a flash, without drawing it again.
i32 boss_orb_lob(void* record) {
    BossOrb& o = orb(record);
    ShotRecord& h = o.shot;
    if (h.position[2] < 0) {
        for (int i = 0; i < 3; ++i)
            h.position[i] = o.start[i] + i32(i64(o.end[i] - o.start[i]) * o.frame / o.flight_frames);
        boss_orb_draw(&o);
        ++o.frame;
        return 0;
    }
    h.position[2] = 0;
    const i32 a = fixed_atan2(g_players[0].y - h.position[1], g_players[0].x - h.position[0]);
    const LongVector at{h.position[0], h.position[1], 0};
    // The fan is centred on player 1, its orbs a sixteenth of a turn (256 of 4,096) apart. The
    // shift and mask give the direction byte, wrapping negative angles. With z at 0 the new orbs
    // take the flat branch, so they do not split again.
    for (const i32 k : {0, 256, -256, 512, -512})
        spawn_shot(stage_type_id(kBossShotOrb), &at, 10, nullptr, 0, 0, kOrbParameterSet | (((a + k) >> 4) & 255));
    if (EffectRecord* flash = spawn_effect(stage_type_id(kBossEffectSplitFlash)))
        for (int i = 0; i < 3; ++i) flash->position[i] = h.position[i];
    return orb_wait(h);
}

i32 boss_orb_cancel(void* record) { return orb_wait(orb(record).shot); }

i32 boss_orb_wait_free(void* record) {
    orb(record).shot.state = nullptr;
    return 0;
}

// ---- Missile ---------------------------------------------------------------------------------------------

namespace {

constexpr RibbonColours kMissileTrail[2] = {{{128, 128, 255, 0}, {0, 0, 0, 0}}, {{96, 96, 255, 0}, {0, 0, 0, 0}}};
// The missile dies below zero, not at zero: 511 damage leaves it alive, 512 destroys it.
constexpr i16 kMissileHitPoints = 511;
constexpr u32 kMissileScore = 50;

BossMissile& missile(void* record) { return *static_cast<BossMissile*>(record); }

i32 missile_fade_now(BossMissile& m) {
    m.frame = 0;
    m.end_phase = 0;
    m.shot.state = boss_missile_fade;
    m.shot.cancel_state = nullptr;
    return 1;
}

// This frame's damage, as the bit takes it; true when destroyed.
bool missile_hit(BossMissile& m) {
    // Takes damage from the lock target first, then from the collision shape. The second is
    // skipped once the first has killed the missile, so the score is awarded only once.
    u8 hit = 0;
    if (m.hit_points >= 0 && (m.target.frame_flags & kTargetKillerMask)) {
        m.hit_points = i16(m.hit_points - i16(m.target.damage));
        if (m.hit_points < 0) target_award_score(&m.target, kMissileScore);
        hit = 1;
    }
    if (m.hit_points >= 0 && (m.shape.result & 3)) {
        m.hit_points = i16(m.hit_points - i16(m.shape.damage));
        if (m.hit_points < 0) shape_award_score(&m.shape, kMissileScore);
        hit = 1;
    }
    m.hit_before = m.hit_now;
    m.hit_now = hit;
    return m.hit_points < 0;
}

// Shows damage by a palette shift. Under hits in successive frames it does the opposite of the
// other buffer, which held the last frame: three hits in a row give shifted, normal, shifted.
// State is kept per buffer, and the model is touched only when that changes.
void missile_flash(BossMissile& m) {
    const u32 b = g_packet_buffer_index;
    u8 want = m.hit_now;
    if (m.hit_now && m.hit_before) want = u8(1 - m.flash_state[b ^ 1]);
    if (want == m.flash_state[b]) return;
    if (want) model_shift_clut(&m.model, b, 64);
    else model_restore_clut(&m.model, b);
    m.flash_state[b] = want;
}

}  // namespace

// The model is built before the target and the trail are made, so a failed build has only the
// model to release before the shot ends.
i32 boss_missile_init_body(void* record, BossStageCopy) {
    BossMissile& m = missile(record);
    ShotRecord& h = m.shot;
    if (!(h.parameter & 0x80000000u)) h.parameter = 0x80000000u;
    // Headings have 1,048,576 steps a turn, so a byte of 64 becomes 262,144, a quarter turn.
    // Shifted right by 8 they index the sine table.
    m.heading = i32(h.parameter & 0xFF) * 4096;
    m.wobble = i16((library_rand() >> 6) - 256);
    m.speed = 262144;
    m.speed_velocity = m.speed_target = 0;
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    ModelData* model = model_in_file(kBossStageModelFile, kBossMissileModelWord);
    if (!model || !model_instance_build(&m.model, model, 0)) {
        model_instance_free(&m.model);
        h.state = nullptr;
        return 0;
    }
    const LongVector* at = reinterpret_cast<const LongVector*>(h.position);
    shape_init_sphere(&m.shape, at, 2048);
    m.hit_points = kMissileHitPoints;
    target_init(&m.target, at, kMissileHitPoints, 8);
    m.trail = ribbon_create(8, 384, 4096, kMissileTrail, 0);
    spawn_spark_toward(at, i16(m.heading >> 4), 4096, 0);
    m.pursuit = &g_players[0];
    m.frame = 0;
    m.hit_now = m.hit_before = 0;
    m.flash_state[0] = m.flash_state[1] = 0;
    h.state = boss_missile_fly;
    h.cancel_state = boss_missile_cancel;
    se_play(1, 51);
    return 1;
}

// Checks come before movement: off screen it fades without an explosion, while a using-up hit on
// the player or lost hit points explode it. After that it eases its speed, steers, moves, draws
// and submits its shapes.
i32 boss_missile_fly(void* record) {
    BossMissile& m = missile(record);
    ShotRecord& h = m.shot;
    ScreenPoint sp;
    if (project_point(&sp, 0, h.position, 0) != 0 || sp.x < kOrbLeft || sp.x > kOrbRight || sp.y < kOrbTop ||
        sp.y > kOrbBottom)
        return missile_fade_now(m);
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    if (const u32 hit = point_hits_player(&at)) {
        special_tally_add(hit, 1);
        if (hit & kSpecialHitBits) return boss_missile_explode(&m);
    }
    if (missile_hit(m)) return boss_missile_explode(&m);
    // Launch, brake, chase: the targets are 262,144, then 57,344 from frame 5, then 200,704 plus
    // 768 per rank from frame 50. Along an axis that is 1,024, 224 and 784 + 3 * rank world units
    // a frame.
    if (m.frame == 0) m.speed_target = m.speed;
    if (m.frame == 5) m.speed_target = 57344;
    if (m.frame == 50) m.speed_target = g_rank * 768 + 200704;
    ease_toward_target(m.speed_target, &m.speed, &m.speed_velocity, 16, 16, 16);
    if (m.frame >= 5) {
        const PlayerRecord* p = m.pursuit.get();
        // From frame 120 on the aim is frozen at its last value; the missile still turns toward
        // it, but no longer follows the player.
        if (m.frame < 120 && p) m.aim_heading = fixed_atan2(p->y - h.position[1], p->x - h.position[0]) * 256;
        const i32 wanted = m.wobble * 256 + m.aim_heading;
        // Keeping 20 signed bits picks the shorter way round. From heading 1,040,000 to 10,000 the
        // difference of -1,030,000 becomes +18,576.
        const i32 diff = ((wanted - m.heading) << 12) >> 12;  // one turn: signed 20 bits
        // The share of the error turned each frame sets the homing strength: weak at first,
        // strongest in frames 20 to 119, weakest afterwards.
        m.heading += diff / (m.frame < 20 ? 96 : m.frame < 120 ? 32 : 128);
    }
    const SinCos& sc = g_sincos_table[(m.heading >> 8) & 0xFFF];
    h.velocity[0] = i32(i64(sc.cos >> 6) * m.speed >> 14);
    h.velocity[1] = i32(i64(sc.sin >> 6) * m.speed >> 14);
    h.position[0] += h.velocity[0];
    h.position[1] += h.velocity[1];
    if (Ribbon* r = m.trail.get()) {
        ribbon_push(r, h.position);
        ribbon_draw(r);
    }
    Matrix mat;
    rot_matrix_zx(m.heading >> 8, m.roll, &mat);
    mat.t[0] = h.position[0] >> 5;
    mat.t[1] = h.position[1] >> 5;
    mat.t[2] = h.position[2] >> 5;
    setup_object_play_lit(&mat);
    model_draw(&m.model);
    m.roll = i16(m.roll + 32);
    // missile_hit has already read its results in this run, so what is submitted here can count in
    // a later run at the earliest.
    shape_submit_sphere(&m.shape);
    target_update(&m.target);
    missile_flash(m);
    ++m.frame;
    return 0;
}

i32 boss_missile_explode(void* record) {
    BossMissile& m = missile(record);
    ShotRecord& h = m.shot;
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    const LongVector v{h.velocity[0], h.velocity[1], h.velocity[2]};
    spawn_effect_at(kEffectExplosionSprite2, &at, &v, 4096, -32);
    missile_fade_now(m);
    return 0;
}

// Ends the missile in steps: locks are released while the trail shrinks, then trail and model are
// freed, and one run later the state becomes null. The run that finds the trail gone frees nothing
// yet, which keeps the ribbon for a run after its last draw.
i32 boss_missile_fade(void* record) {
    BossMissile& m = missile(record);
    if (m.end_phase == 0) {
        target_release_locks(&m.target);
        Ribbon* r = m.trail.get();
        if (r && !ribbon_advance_tail(r)) {
            ribbon_draw(r);
            return 0;
        }
        m.end_phase = 1;
        m.frame = 0;
        if (!r) return 1;
        return 0;
    }
    if (m.frame == 0) {
        if (Ribbon* r = m.trail.get()) ribbon_free(r);
        m.trail = nullptr;
        model_instance_free(&m.model);
        ++m.frame;
        return 0;
    }
    m.shot.state = nullptr;
    return 0;
}

i32 boss_missile_cancel(void* record) {
    BossMissile& m = missile(record);
    m.frame = 0;
    m.end_phase = 0;
    m.shot.state = boss_missile_fade;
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

// The 32 landing points on screen, 8 columns by 4 rows, both 32 pixels apart.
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
    sprite_anim_set_mode(&a, kAnimCornerTable);
    sprite_anim_set_table(&a, kBombCorners);
    sprite_quad_init(&a);
}

// Fires two shots mirrored about burst_angle, each pair wider than the one before. With 16 bursts
// pair 0 goes straight ahead, pair 1 is 1,024 of 65,536 off the centre, and pair 15 is 15,360 off,
// just short of a quarter turn.
void bomb_fire_pair(ScatterBomb& b) {
    ShotRecord& h = b.shot;
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    const i32 spread = b.fired * 1024 / b.burst_count * 16;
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
    if (h.position[2] <= kFastFallDepth) {
        if (h.velocity[2] < b.max_fall_speed) h.velocity[2] += 128;
        if (h.speed < top_speed) h.speed = i16(h.speed + 128);
    } else {
        h.speed = i16(h.speed - h.speed / 16);
        // Loses an eighth a frame, 1,024 becoming 896, but only above 128, so braking alone never
        // halts the fall.
        if (h.velocity[2] > 128) h.velocity[2] -= h.velocity[2] / 8;
    }
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    aim_lead_at_player(&at, h.velocity, b.target, 5, &b.steer_angle, b.turn_rate, b.steer_shift, h.speed);
    // Only depth moves here; scatter_bomb_run adds x and y in each phase, and adding them here too
    // would move the bomb twice.
    h.position[2] += h.velocity[2];
}

// On the plane: the bomb stops there and aims its bursts at player 1.
void bomb_land(ScatterBomb& b) {
    ShotRecord& h = b.shot;
    b.phase = 2;
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    // Removes the overshoot of the last step, so the bursts start exactly on the plane.
    h.position[2] = 0;
    AimPoint p{h.position[0], h.position[1], h.position[2], 0};
    b.burst_angle = u16(aim_at_player(3, &p) * 16);
}

}  // namespace

i32 scatter_bomb_init_body(void* record, BossStageCopy) {
    ScatterBomb& b = bomb(record);
    ShotRecord& h = b.shot;
    bomb_sprite_init(b.core, kBombCoreScript);
    bomb_sprite_init(b.halo, kBombHaloScript);
    for (PacketFT4& q : b.core.quads) set_packet_semi_transparent(&q, 1);
    // The low byte is the number of bursts and the next the frames between them; zero selects 16
    // and 8. Both are divisors later, so neither may stay zero.
    b.burst_count = u8(h.parameter & 0xFF);
    if (b.burst_count == 0) b.burst_count = 16;
    b.burst_interval = i16((h.parameter >> 8) & 0xFF);
    if (b.burst_interval == 0) b.burst_interval = 8;
    // The speed given by the spawner belongs to the fan shots and must be saved before the bomb's
    // own speed overwrites it.
    b.stored_speed = h.speed;
    h.speed = i16(g_rank + 1536);
    // At rank 0 this gives (192 + 128) >> 1 = 160.
    b.turn_rate = i16(std::clamp(((i32(g_rank + 1536) >> 3) + 128) >> 1, 64, 512));
    b.steer_shift = 4;
    b.steer_angle = 0xC000;
    b.frame = b.scale = b.phase = 0;
    b.fired = 0;
    b.burst_angle = 0;
    // With 16 bursts 8 frames apart the step is 3,072 / 16 / 8 = 24. The bursts take about 128
    // frames and the bomb, starting from 4,096, shrinks for 170, so the last pair leaves before it
    // vanishes.
    b.shrink_step = i16(3072 / b.burst_count / b.burst_interval);
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    if (!(h.parameter & u32(kSilent))) se_play(1, 57);
    h.state = scatter_bomb_run;
    h.cancel_state = scatter_bomb_burst;
    return 1;
}

// Runs three phases: growing in place, dropping to a chosen point, then bursting while shrinking.
// A using-up hit on the player cuts any of them short.
i32 scatter_bomb_run(void* record) {
    ScatterBomb& b = bomb(record);
    ShotRecord& h = b.shot;
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    if (const u32 hit = point_hits_player(&at)) {
        special_tally_add(hit, 1);
        if (hit & kSpecialHitBits) {
            h.state = scatter_bomb_burst;
            h.cancel_state = nullptr;
            return 1;
        }
    }
    if (b.phase == 0) {
        // 64 frames of 64 bring the scale from 0 to 4,096, full size.
        if (b.frame < kGrowFrames) b.scale = i16(b.scale + 64);
        if (b.frame == kGrowFrames) {
            b.phase = 1;
            const u32 p = h.parameter;
            i32 w[3] = {};
            // Bits 16 to 18 pick the column and bits 19 and 20 the row: a parameter of 0x130000
            // gives column 3 and row 2, the screen point (-16, -64).
            if (screen_point_to_playfield(kBombColumns[(p >> 16) & 7], kBombRows[(p >> 19) & 3], 0,
                                          g_camera_state.eye_offset_x_gu, w))
                for (int i = 0; i < 3; ++i) b.target[i] = w[i] * 32;
            // A deeper start lowers the limit: z = -131,072 gives -512 + 1,024 + rank.
            b.max_fall_speed = (h.position[2] >> 8) + 1024 + g_rank;
            h.velocity[2] >>= 2;
        }
    } else if (b.phase == 1) {
        if (h.position[2] < 0) bomb_drop(b);
        // Tested again after the drop rather than in an else, so a bomb that crosses the plane
        // lands in the same run.
        if (h.position[2] >= 0) bomb_land(b);
    } else {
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
        // Only the core's point decides whether the bomb has left the screen; a halo outside the
        // limits is still drawn.
        if (a == &b.core && (sp.x < kScreenLeft || sp.x > kScreenRight || sp.y < kBombTop || sp.y > kScreenBottom)) {
            h.state = nullptr;
            return 0;
        }
        const i32 scale = std::max<i32>(b.scale, 0);
        const i16 xy[2] = {sp.x, sp.y};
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

template <BossStageCopy C>
std::array<ObjectTypeEntry, kBossShotRowCount> shot_rows() {
    // Row order is the type order that stage_type_id(kBossShotOrb) relies on, and each size must
    // belong to the record its init body casts to.
    return {{{kind_copy_entry<boss_orb_init_body, C>, sizeof(BossOrb)},
             {kind_copy_entry<boss_missile_init_body, C>, sizeof(BossMissile)},
             {kind_copy_entry<bit_shot_init_body, C>, sizeof(BitSpriteShot)},
             {kind_copy_entry<scatter_bomb_init_body, C>, sizeof(ScatterBomb)}}};
}

}  // namespace

// Indexed by BossStageCopy, so the tables must stand in the order of its values.
const std::array<ObjectTypeEntry, kBossShotRowCount> g_boss_shot_rows[kBossStageCopyCount] = {
    shot_rows<kBossStage12>(), shot_rows<kBossStage16>()};
