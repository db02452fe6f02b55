// What the lock-only kinds of the world frame share: the turret's aim at
// player 1, its turn and its fire window, the muzzle's shot, and the death
// by lock-on damage alone.
//
// These kinds live in the stage's world frame (drawn through the world-eye
// matrix) and set flag bit 0 of their LockTarget, so target_update turns
// their world position into the camera's frame; they register no collision
// shape, so only lock-on weapons reach them. Their hit points are a kind
// field of their own, with the target's word kept equal while they live.
#pragma once
#include "game/enemies/kit/enemy_kind.h"

// The turret's wanted angle: the record's place on the playfield (its
// position through the camera, projected onto the plane), then
// (atan2 toward player 1 - 1024) x 16, a heading-style 16-bit angle.
u16 world_kind_aim_angle(const EnemyRecord& e);
// The turret's turn relative to the hull's heading, stepped toward the
// wanted angle (minimum step 0x100, rate 0x300), 16-bit arithmetic.
void world_kind_turn_turret(const EnemyRecord& e, u16* turret_z, u16 wanted);
// The fire window: the target's screen y in -110 .. (g_rank >> 12) + top.
bool world_kind_may_fire(const LockTarget& t, i32 top);

// A shot from a muzzle point of a node: the point through the node's world
// matrix, into the camera's frame and onto the playfield at the plane
// height (a failed projection keeps the point it held); then
// spawn_shot(type, muzzle, aim 0, {angle, 0}, speed class, extra, 0).
struct WorldMuzzle {
    i32 type;
    i32 plane;  // geometry units
    i16 speed_class;
    i16 extra;
};
void world_kind_fire(const Matrix& node_world, const i32 point[3], const WorldMuzzle& muzzle, u16 angle);

// What the lock-only death spawns and awards, and how a hit flashes.
struct LockOnlyLook {
    u32 base_score;
    u16 effect_scale;   // spawn_destruction_effect (0x10011)
    i16 effect_bias;
    u16 debris_gravity;  // spawn_sprite_effect_sized_moving
    u16 debris_size;
    u16 debris_speed;
    u16 flash_clut;  // model_parts_flash on the kind's instances
    const i8* flash_parts;
};
inline constexpr u32 kLockOnlyDebrisPacked = 0xFFE01004u;
// This frame's lock damage (the target's, 16-bit): above 0 it comes off
// *hit_points; below 0 the kind dies: destruction effect, debris of the
// colour, the chain score, the lock tally, the locks released and the item
// dropped at the world position; 0 returned and the caller installs its
// dying state. Surviving, the target's hit points lose the damage too:
// 1. *damage receives the damage taken (0 for none).
i32 lock_only_damage(EnemyRecord& e, LockTarget& t, i16* hit_points, const u32* debris_colour,
                     const LockOnlyLook& look, i32* damage);
// The hit check of a lock-only kind with a tail row (enemy_kind.h): nothing
// once it lingers in end-next-frame; lock_only_damage on its hit points,
// and a death installs end-next-frame. A survivor's instances flash while
// hit and its target is updated: true, the damage taken in *damage.
template <auto& Tail>
bool lock_only_hit_check(KindTailRecord<Tail>& r, const u32* debris_colour, const LockOnlyLook& look,
                         i32* damage = nullptr) {
    if (r.header.state == kind_end_next_frame<Tail>) return false;
    i32 d = 0;
    if (!lock_only_damage(r.header, r.target, &r.hit_points, debris_colour, look, &d)) {
        r.header.state = kind_end_next_frame<Tail>;
        return false;
    }
    model_parts_flash(&r.flash_state, kind_parts_detail::first_model(r), d, look.flash_clut, look.flash_parts);
    target_update(&r.target);
    if (damage) *damage = d;
    return true;
}
