/*
 * Handles hits, death and escape for step-script enemies through a bundle of pointers into their
 * records. A kill or an escape releases the locks, clears the alive bit and installs the next
 * state. The lock-kill bit set during damage is read later by the explosion to choose its effect,
 * so the flags word must survive in between.
 */
#include "game/enemies/kit/script_kinds.h"

#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/items.h"
#include "game/play/pools/effect_pool.h"

namespace {

constexpr u32 kAlive = 1, kLockKill = 2;

// Views the position words in place, which relies on x, y and z being consecutive 32-bit values.
LongVector* position_of(const ScriptKindParts& k) { return reinterpret_cast<LongVector*>(k.enemy->position); }
LongVector* velocity_of(const ScriptKindParts& k) { return reinterpret_cast<LongVector*>(k.enemy->velocity); }

i32 killed(const ScriptKindParts& k, u32 score, ObjectState* explode) {
    item_drop(position_of(k), k.enemy->parameter, i32(score));
    target_release_locks(k.target);
    k.enemy->state = explode;
    *k.flags &= ~kAlive;
    return 1;
}

}  // namespace

i32 script_kind_damage(const ScriptKindParts& k, u32 base_score, ObjectState* explode) {
    EnemyRecord& e = *k.enemy;
    const u8 killer = k.target->frame_flags & kTargetKillerMask;
    if (killer) {
        k.target->hit_points -= k.target->damage;
        // Exactly 0 survives: 5 hit points less 5 damage live on, less 6 is a kill. Returning here
        // keeps the weapon check from counting the same kill twice.
        if (k.target->hit_points < 0) {
            enemy_destroyed_by_lock(&e, k.target->frame_flags, 0);
            *k.flags |= kLockKill;
            return killed(k, target_award_score(k.target, base_score), explode);
        }
    }
    const u8 weapon = k.shape->result & 3;
    if (weapon) {
        k.target->hit_points -= k.shape->damage;
        if (k.target->hit_points < 0) {
            const u32 score = shape_award_score(k.shape, base_score);
            enemy_destroyed_by_shot(&e, k.shape->result, 0);
            return killed(k, score, explode);
        }
    }
    // Reached on frames without a hit too, with 0 as the hit bits.
    model_parts_flash(k.flash_state, k.model, weapon | killer, k.flash_clut, k.flash_parts);
    return 0;
}

void script_kind_explode(const ScriptKindParts& k, i16 argument) {
    if (*k.flags & kLockKill)
        spawn_destruction_effect_world(k.target, kEffectExplosionSprite2, position_of(k), velocity_of(k), 4096, argument);
    else
        spawn_effect_at_world(kEffectExplosionSprite1b, position_of(k), velocity_of(k), 4096, argument);
    // The debris follows either explosion.
    spawn_effect_at_point_moving(position_of(k), velocity_of(k), 16, k.debris, 0);
}

i32 script_kind_onscreen(const ScriptKindParts& k, const ScreenBounds& bounds, ObjectState* release_wait) {
    if (target_in_bounds(*k.target, bounds)) return 1;
    target_release_locks(k.target);
    enemy_escaped(k.enemy);
    *k.flags &= ~kAlive;
    k.enemy->state = release_wait;
    return 0;
}
