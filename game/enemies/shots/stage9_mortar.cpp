/*
 * Flies a lobbed shot through a rise and a fall, then bursts it into bullets aimed near the
 * player, and sets up a short flare sprite. The two flight states share climb and drift for the
 * motion and end in tail, which projects the shot, checks it for hits and draws it. Shot down,
 * touching the player, landed or out of view, it goes through finish, which installs the end state
 * and drops the cancel state.
 */
#include "game/enemies/shots/stage9_mortar.h"

#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/effects/effects.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/motion/motion.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

// The step to level 2 comes at index 7, a rank of 112; index 8 serves higher ranks too.
const i16 g_mortar_burst_levels[9] = {1, 1, 1, 1, 1, 1, 1, 2, 2};

namespace {

using effect_draw::script;
using effect_draw::Strip;

// The mortar's glow (a looping strip of four cells) and the flare's burst.
constexpr auto kMortarScript = script<4>(Strip{0x4530, 0x0D, 0, 208, 32, 32, 4, 2, 1, true});
constexpr auto kFlareScript = script<8>(Strip{0x4570, 0x0D, 128, 192, 32, 32, 4, 1, 1, false});

constexpr u8 kSpriteModeCull = 2;
constexpr i32 kShapeRadius = 0x500;
constexpr i32 kPeak = 8960, kTurnHeight = 6656;
constexpr u32 kBurstShotParameter = 0xC0000000;  // no sound, no muzzle flash
constexpr i16 kBurstSpread = 0x1800;

MortarShot& rec(void* record) { return *static_cast<MortarShot*>(record); }
i16 launch_speed(const MortarShot& m) { return m.header.speed; }
u16 second_value(const MortarShot& m) { return m.header.extra; }

void impact(MortarShot& m) {
    const LongVector at{m.header.position[0], m.header.position[1], m.header.position[2]};
    const LongVector v{m.header.velocity[0], m.header.velocity[1], m.header.velocity[2]};
    spawn_effect_at(kMortarImpactEffect, &at, &v, 0x1400, 0);
}

i32 finish(MortarShot& m) {
    m.header.state = shot_mortar_end;
    m.header.cancel_state = nullptr;
    return 0;
}

void climb(MortarShot& m) {
    // Position moves before velocity changes. With v = 160 the lift is -10, so y gains 160, 150
    // and so on, stops gaining after 16 frames and is back at its start after 33.
    m.header.position[1] += m.header.velocity[1];
    m.header.velocity[1] += m.lift;
}

// x toward the target point (16-bit, as stored).
void drift(MortarShot& m) {
    ease_toward_noresult(&m.header.position[0], &m.header.velocity[0], m.target_x, 25, 48, 10);
}

// False when the shot ended (shot down or touching the player).
bool hit_check(MortarShot& m) {
    if (m.shape.result & 3) {
        // The result comes from an earlier submit, since this run submits the sphere last. The
        // total must fall below zero: from 1 hit point, 1 damage leaves 0 and the shot lives, 2
        // end it.
        m.hit_points -= m.shape.damage;
        if (m.hit_points < 0) {
            shape_award_score(&m.shape, kMortarScore);
            impact(m);
            finish(m);
            return false;
        }
    }
    LongVector at{m.header.position[0], m.header.position[1], m.header.position[2]};
    LongVector ground{};
    // When the projection fails the playfield point keeps its last value, and the player test and
    // the sphere go on using it.
    if (project_to_playfield_screen(&ground, &at))
        m.playfield[0] = ground.x, m.playfield[1] = ground.y, m.playfield[2] = ground.z;
    const LongVector p{m.playfield[0], m.playfield[1], m.playfield[2]};
    if (point_hits_player_near(&p) & 0x30) {
        impact(m);
        finish(m);
        return false;
    }
    shape_submit_sphere(&m.shape);
    return true;
}

i32 tail(MortarShot& m) {
    ScreenPoint sp{};
    if (project_point(&sp, i32(m.header.parameter & 1), m.header.position, i16(second_value(m))) != 0)
        return finish(m);
    if (!hit_check(m)) return 0;
    const u16 size = u16((m.scale * sp.scale) >> 12);
    if (sprite_anim_step(&m.sprite, &sp.x, sp.ot_entry, size, i16(m.header.angle)) == 1) return finish(m);
    return 0;
}

}  // namespace

i32 shot_mortar_init(void* record) {
    MortarShot& m = rec(record);
    anim_sprite_init(&m.sprite, kMortarScript.data());
    m.sprite.flags = kSpriteModeCull;
    for (PacketFT4& q : m.sprite.quads) set_packet_semi_transparent(&q, 1);
    m.scale = 4096;
    const i16 v = launch_speed(m);
    m.header.velocity[0] = 0, m.header.velocity[1] = v, m.header.velocity[2] = 0;
    m.lift = i16(-(v / 16));
    m.height_step = i16(v >> 4);
    const i32 span = library_rand() % 288;
    // The sum is cut to 16 bits and may change sign: span 100 with x and eye offset 0 gives 212 *
    // 256 = 54,272, stored as -11,264.
    m.target_x = i16((span + 112) * 256 + i16(m.header.position[0]) + g_camera_state.eye_offset[0]);
    const LongVector* centre = reinterpret_cast<const LongVector*>(m.playfield);
    shape_init_sphere(&m.shape, centre, kShapeRadius);
    m.hit_points = 1;
    const u8 level = u8(m.header.parameter);
    m.burst_level = level ? i16(level) : g_mortar_burst_levels[std::min<u32>(g_rank >> 4, 8)];
    m.header.state = shot_mortar_state_rise;
    m.header.cancel_state = shot_explode;
    return 1;
}

i32 shot_mortar_state_rise(void* record) {
    MortarShot& m = rec(record);
    climb(m);
    ease_toward_noresult(&m.header.position[2], &m.header.velocity[2], kPeak, 10, m.height_step, 10);
    drift(m);
    // Turns back well short of the height it eases toward (6,656 of 8,960), so the shot does not
    // linger near the peak.
    if (m.header.position[2] > kTurnHeight) m.header.state = shot_mortar_state_fall;
    return tail(m);
}

i32 shot_mortar_state_fall(void* record) {
    MortarShot& m = rec(record);
    climb(m);
    ease_toward_noresult(&m.header.position[2], &m.header.velocity[2], 0, 10, m.height_step, 10);
    drift(m);
    // Landing is a test for exactly 0, so the easing has to reach its target and not just come
    // near it. The landing frame skips tail: no hit check and no drawing.
    if (m.header.position[2] == 0) {
        shot_mortar_burst(&m);
        return finish(m);
    }
    return tail(m);
}

void shot_mortar_burst(MortarShot* shot) {
    MortarShot& m = *shot;
    const LongVector at{m.header.position[0], m.header.position[1], m.header.position[2]};
    // The random part is -2,048 to 2,047 of a 65,536 turn, about 11 degrees either way. Levels 3,
    // 4 and 5 add one, two and three more such offsets, so they scatter the aim but still fire
    // three bullets.
    i32 theta = (library_rand() & 0xFFF) + shot_angle_to_player(&m.header) - 0x800;
    const i32 level = m.burst_level;
    for (i32 k = 3; k <= std::min(level, 5); ++k) theta += (library_rand() & 0xFFF) - 0x800;
    auto fire = [&](i32 angle) {
        const AnglePair pair{u16(angle), 0};
        spawn_shot(kShotSpinningBullet, &at, 5, &pair, launch_speed(m), second_value(m), kBurstShotParameter);
    };
    if (level == 1) fire(theta);
    if (level >= 2) {
        fire(theta - kBurstSpread);
        fire(theta + kBurstSpread);
        fire(theta);
    }
    // The state is left alone: ending the shot is up to the caller.
    impact(m);
}

i32 shot_mortar_end(void* record) { return object_end(record); }

i32 effect_flare_sprite_init(void* record) {
    auto* e = static_cast<SpriteEffect*>(record);
    EffectRecord& h = e->header;
    if (!(h.flags & kEffectSilent)) se_play(18, 7);
    anim_sprite_init(&e->sprite, kFlareScript.data());
    // Flags are read for the sound and for bit 0 before the next line overwrites them, so this
    // order must stay.
    e->sprite.flags = u8((h.flags & 1) + kSpriteModeCull);
    h.flags = 0xFFFF;
    for (PacketFT4& q : e->sprite.quads) set_packet_semi_transparent(&q, 1);
    h.angles[2] = 0;
    h.state = effect_sprite_drift_run;
    return 1;
}
