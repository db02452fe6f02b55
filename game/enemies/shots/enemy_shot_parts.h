// What the enemy shot types share inside the gameplay core: the parameter
// conventions, the player test with its tally, the small effects they end
// with, and their sprite data.
#pragma once
#include "game/enemies/shots/enemy_shots.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/runtime/sound_effects.h"

namespace shot_parts {

inline LongVector position_of(const ShotRecord* s) { return {s->position[0], s->position[1], s->position[2]}; }
inline LongVector velocity_of(const ShotRecord* s) { return {s->velocity[0], s->velocity[1], s->velocity[2]}; }
inline i16 depth_of(const ShotRecord* s) { return i16(s->extra); }

inline bool muzzle_on(const ShotRecord* s) { return !(s->parameter & kShotNoSpark); }
inline void fire_sound(const ShotRecord* s, i32 program) {
    if (!(s->parameter & kShotNoSound)) se_play(1, program);
}
// A shot fired: its muzzle effect at its position, `muzzle(position)`,
// unless the parameter turns the muzzle off; then its fire sound.
template <class Muzzle>
void fire_at_muzzle(const ShotRecord& s, i32 program, Muzzle muzzle) {
    const LongVector p = position_of(&s);
    if (muzzle_on(&s)) muzzle(p);
    fire_sound(&s, program);
}
// The same with the muzzle spark most shots fire with, at the shot's depth
// + bias.
inline void fire_with_spark(const ShotRecord& s, i32 bias, i32 program) {
    fire_at_muzzle(s, program, [&s, bias](const LongVector& p) { spawn_spark(&p, i16(depth_of(&s) + bias)); });
}
// An init's end: the shot's run state and the state a cancel installs; 1.
inline i32 shot_under_way(ShotRecord& s, ObjectState* run, ObjectState* cancel) {
    s.state = run;
    s.cancel_state = cancel;
    return 1;
}

// A player test's result, counted for the special attack when nonzero.
inline u32 tallied(u32 hit) {
    if (hit) special_tally_add(hit, 1);
    return hit;
}
// The special attack's blast (result bits 4-5).
inline bool by_special(u32 hit) { return (hit & 0x30) != 0; }

inline constexpr u32 kSilentBurst = u32(kEffectSilent) << 16 | kEffectShotBurst;
inline void burst_at(const LongVector& at, const LongVector& velocity, u16 scale) {
    spawn_effect_at(kSilentBurst, &at, &velocity, scale, -16);
}

// Explosion sprite 2 at the shot (world spawn, half size): how lockable
// shots end.
inline void explode_world(const ShotRecord& s) {
    const LongVector p = position_of(&s), v = velocity_of(&s);
    spawn_effect_at_world(kEffectExplosionSprite2, &p, &v, 2048, 0);
}
// A lockable shot destroyed by the player: its locks released and the
// encroachment target lowered.
inline void lockable_destroyed(LockTarget* target) {
    target_release_locks(target);
    encroachment_target_add(-819);
}

// A projected point inside [x0, x1] x [y0, y1].
inline bool inside(const ScreenPoint& p, i32 x0, i32 x1, i32 y0, i32 y1) {
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

inline i32 end(void* shot) { return effect_draw::end(shot); }

// unit(angle) x length >> 12 per axis (angle 65,536 per turn).
inline i32 along_x(u16 angle, i32 length) { return (effect_draw::cos_of(angle >> 4) * length) >> 12; }
inline i32 along_y(u16 angle, i32 length) { return (effect_draw::sin_of(angle >> 4) * length) >> 12; }

// Sprite data of the shots.
const AnimScriptEntry* bullet_script(u32 variant);       // five spinning bullets
const AnimScriptEntry* streak_script(u32 variant);       // the bullet from the depth
const AnimScriptEntry* beam_script(u32 variant);         // the stretching beam
const AnimScriptEntry* trail_head_script();
const AnimScriptEntry* destructible_script();
const AnimScriptEntry* mine_script();
const AnimScriptEntry* shell_script();
const AnimScriptEntry* burst_core_script();
const AnimScriptEntry* missile_glow_script();
// Sixteen turning corner sets of a bullet (and of the destructible one).
const AnimCorners* bullet_corners(u32 variant);
const AnimCorners* destructible_corners();
const AnimCorners* mine_corners();
const AnimCorners* shell_corners();
const AnimCorners* trail_head_corners(u32 k);  // k = 0..2
const AnimCorners* burst_ring_corners(u32 k);  // k = 0..2
const AnimCorners* burst_core_corners();

// Starts a sprite drawn from a corner table (mode 4).
inline void corner_sprite(AnimSprite* sprite, const AnimScriptEntry* script, const AnimCorners* corners,
                          bool semi = false) {
    anim_sprite_init(sprite, script);
    sprite->flags = kAnimCornerTable;
    sprite->corners = corners;
    if (semi)
        for (PacketFT4& q : sprite->quads) set_packet_semi_transparent(&q, 1);
}

// Trails: the texture words of every segment and the two colour sets.
struct TrailLook {
    TrailStyle style;
    const Ptr32<const TrailTexture>* textures;
};
const TrailLook& homing_trail_look();
const TrailLook& homing_trail_late_look();
const TrailLook& accelerating_trail_look(bool second);
// Sets every quad's colour from the style, as trail_init does.
void trail_recolour(Trail* trail, const TrailStyle& style);

// Breaks a shot along its trail: a shot burst at each stored point, newest
// first; the shot ends.
i32 break_along_trail(ShotRecord* shot, Trail* trail);

}  // namespace shot_parts
