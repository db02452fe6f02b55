/*
 * Aims, turns and fires a turret that lives in the world frame, and takes lock-on damage off its
 * owner until it dies. The aim angle is found on the playfield and is the kind of angle the turn
 * expects as its wanted one. A hit works on two hit point counters, of which only the caller's
 * decides death.
 */
#include "game/enemies/kit/world_kind.h"

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/projection.h"

u16 world_kind_aim_angle(const EnemyRecord& e) {
    LongVector p{};
    world_to_camera(&p.x, e.position);
    project_to_playfield_screen(&p, &p);
    const PlayerRecord& player = g_players[0];
    // Taking off 1024 shifts the angle by a quarter turn, and x 16 spreads a turn over 16 bits: an
    // atan2 of 1024 gives 0, and one of 0 wraps to 49,152.
    return u16((fixed_atan2((player.y - p.y) >> 4, (player.x - p.x) >> 4) - 1024) * 16);
}

void world_kind_turn_turret(const EnemyRecord& e, u16* turret_z, u16 wanted) {
    // The stored angle is relative to the hull, so the heading is added for the turn and taken off
    // again afterwards.
    const u16 heading = e.angles[2];
    *turret_z = u16(turn_toward_angle(u16(heading + *turret_z), wanted, 0x100, 0x300) - heading);
}

bool world_kind_may_fire(const LockTarget& t, i32 top) {
    return t.screen_y >= -110 && t.screen_y <= (i32(g_rank) >> 12) + top;
}

void world_kind_fire(const Matrix& node_world, const i32 point[3], const WorldMuzzle& muzzle, u16 angle) {
    LongVector m{};
    matrix_point_to_world(&node_world, point, &m.x);
    world_to_camera(&m.x, &m.x);
    project_to_playfield(&m, &m, muzzle.plane);
    const AnglePair pair{angle, 0};
    spawn_shot(muzzle.type, &m, 0, &pair, muzzle.speed_class, u16(muzzle.extra), 0);
}

i32 lock_only_damage(EnemyRecord& e, LockTarget& t, i16* hit_points, const u32* debris_colour,
                     const LockOnlyLook& look, i32* damage) {
    const i16 d = i16(t.damage);
    *damage = d;
    if (d <= 0) return 1;
    *hit_points = i16(*hit_points - d);
    // Exactly 0 left survives; the target's own counter is reduced only on this path, not by the
    // killing hit.
    if (*hit_points >= 0) {
        t.hit_points -= d;
        return 1;
    }
    auto* position = reinterpret_cast<LongVector*>(e.position);
    auto* velocity = reinterpret_cast<LongVector*>(e.velocity);
    spawn_destruction_effect(&t, 0x10011, position, velocity, look.effect_scale, look.effect_bias);
    spawn_sprite_effect_sized_moving(position, velocity, look.debris_gravity, debris_colour, look.debris_size,
                                     look.debris_speed, kLockOnlyDebrisPacked);
    // The award comes before the drop because the score it returns is passed on to
    // item_drop_world.
    const u32 score = target_award_score(&t, score_double_if_flagged(look.base_score, e.parameter));
    enemy_destroyed_by_lock(&e, t.frame_flags, 0x10000);
    target_release_locks(&t);
    item_drop_world(position, e.parameter, i32(score));
    return 0;
}
