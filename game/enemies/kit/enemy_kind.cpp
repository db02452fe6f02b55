/*
 * Does the per-frame work that enemy kinds have in common, on parts handed over as pointers in
 * KindParts. A kind's state first runs a hit check, which takes the damage found in the shape and
 * target, then usually a bounds check, and ends by moving, submitting both for collision and
 * drawing. A kill or an escape releases the target's locks. Some functions install the next state
 * themselves, while others only report the result and leave the state to the caller. The generator
 * functions decode a spawn parameter, count down between spawns and add each child to the
 * generator's group.
 */
#include "game/enemies/kit/enemy_kind.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/items.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/waves.h"
#include "game/render/model_draw.h"
#include "game/runtime/display.h"

u32 score_double_if_flagged(u32 score, u32 parameter) { return is_item_carrier(parameter) ? score * 2 : score; }

void velocity_along(i32 velocity[3], u16 heading, i32 speed) {
    // Dropping four bits turns the 65,536-unit heading into an index of 0-4095: 0x4000 gives 1024,
    // a quarter turn. The two shifts by 6 divide by 4096 in all while keeping the product smaller;
    // a table value of 4096 at speed 512 yields 512.
    const SinCos& sc = g_sincos_table[heading >> 4];
    velocity[0] = ((sc.cos >> 6) * speed) >> 6;
    velocity[1] = ((sc.sin >> 6) * speed) >> 6;
}

void run_object_states(void* part, void* argument) {
    auto* word = static_cast<Fn32<EmbeddedState>*>(part);
    // The word is read again on each pass because a state may replace or clear it. A state that
    // returns nonzero without changing it runs again at once.
    while (*word && (*word)(part, argument)) {
    }
}

bool kind_model_init(const KindParts& k, ModelData* model, u32 object, const u32* patch_pairs) {
    if (!model_instance_build(k.model, model, object)) {
        model_instance_free(k.model);
        k.enemy->state = nullptr;
        return false;
    }
    k.model->node = k.node;
    // Both packet buffers need the patch, or the model would alternate between two sets of colours
    // as the buffers swap.
    if (patch_pairs) {
        model_patch_clut(k.model, patch_pairs, 0);
        model_patch_clut(k.model, patch_pairs, 1);
    }
    coord_init(nullptr, k.node);
    return true;
}

bool kind_models_build(EnemyRecord* e, ModelInstance* first, i32 count, ModelData* model) {
    i32 built = 1;
    // The &= does not stop early: each instance goes through the build even after one has failed,
    // so the free below covers only instances that were attempted.
    for (i32 k = 0; k < count; ++k) built &= model_instance_build(&first[k], model, u32(k));
    if (built) return true;
    model_instances_free(first, count);
    e->state = nullptr;
    return false;
}

i32 kind_hit_check(const KindParts& k, const KindLook& look) {
    EnemyRecord& e = *k.enemy;
    auto* position = reinterpret_cast<LongVector*>(e.position);
    auto* velocity = reinterpret_cast<LongVector*>(e.velocity);
    const LongVector* at = look.effects_at ? look.effects_at : position;
    const u32 base = look.fixed_score ? look.base_score : score_double_if_flagged(look.base_score, e.parameter);
    const u8 lock_hit = k.target->frame_flags & kTargetKillerMask;
    const u8 shot_hit = k.shape->result;
    // Lock damage comes first and a lock kill returns at once, so one frame cannot award both
    // scores. With 10 hit points, lock damage 6 leaves 4, and shot damage 5 then makes it a shot
    // kill.
    if (lock_hit) {
        k.target->hit_points -= k.target->damage;
        if (k.target->hit_points < 0) {
            target_release_locks(k.target);
            enemy_destroyed_by_lock(&e, k.target->frame_flags, 0x10000);
            const u32 score = target_award_score(k.target, base);
            spawn_destruction_effect_world(k.target, kEffectExplosionSprite2, at, velocity, 4096, -32);
            // The item gets the score actually awarded, which can differ from the base.
            if (!look.no_item) item_drop(look.item_at_effects ? at : position, e.parameter, i32(score));
            return 0;
        }
    }
    if (shot_hit) {
        k.target->hit_points -= k.shape->damage;
        if (k.target->hit_points < 0) {
            target_release_locks(k.target);
            enemy_destroyed_by_shot(&e, shot_hit, 0x10000);
            const u32 score = shape_award_score(k.shape, base);
            spawn_effect_at_world(kEffectExplosionSprite1b, at, velocity, 4096, -32);
            if (!look.no_item) item_drop(look.item_at_effects ? at : position, e.parameter, i32(score));
            return 0;
        }
    }
    const i32 on = lock_hit | shot_hit;
    // The level set here is applied by the next call, since the apply comes first.
    if (k.clut_level) {
        clut_level_apply(k.clut_level, k.model, g_packet_buffer_index);
        if (on) clut_level_set(k.clut_level, k.target->hit_points, look.max_hit_points);
    }
    if (look.flash_pairs) model_parts_flash_pairs(k.flash_state, k.model, on, look.flash_pairs, look.flash_parts);
    else model_parts_flash(k.flash_state, k.model, on, look.flash_clut, look.flash_parts);
    return 1;
}

// Installs no state and touches no shading or flash; the caller chooses the death state from the
// result. The hit bits are stored before any return, so they are valid after a kill too.
KindDamage kind_damage_quiet(const KindParts& k, u32 base_score, i32* hit) {
    EnemyRecord& e = *k.enemy;
    auto* position = reinterpret_cast<LongVector*>(e.position);
    const u32 base = score_double_if_flagged(base_score, e.parameter);
    const u8 lock_hit = k.target->frame_flags & kTargetKillerMask;
    const u8 shot_hit = k.shape->result;
    *hit = lock_hit | shot_hit;
    if (lock_hit) {
        k.target->hit_points -= k.target->damage;
        if (k.target->hit_points < 0) {
            target_release_locks(k.target);
            enemy_destroyed_by_lock(&e, k.target->frame_flags, 0x10000);
            item_drop(position, e.parameter, i32(target_award_score(k.target, base)));
            return kKindKilledByLock;
        }
    }
    if (shot_hit) {
        k.target->hit_points -= k.shape->damage;
        if (k.target->hit_points < 0) {
            target_release_locks(k.target);
            enemy_destroyed_by_shot(&e, shot_hit, 0x10000);
            item_drop(position, e.parameter, i32(shape_award_score(k.shape, base)));
            return kKindKilledByShot;
        }
    }
    return kKindAlive;
}

void kind_hit_check_own(const KindParts& k, i16* hit_points, const OwnHitLook& look) {
    EnemyRecord& e = *k.enemy;
    // Without this, a record already dying could be scored, counted and made to drop its item a
    // second time.
    if (e.state == look.dying) return;
    auto* position = reinterpret_cast<LongVector*>(e.position);
    auto* velocity = reinterpret_cast<LongVector*>(e.velocity);
    const u32 base = score_double_if_flagged(look.base_score, e.parameter);
    auto died = [&](u32 score) {
        target_release_locks(k.target);
        e.state = look.dying;
        item_drop(position, e.parameter, i32(score));
    };
    // Keeps the target's count in step with the kind's own count, which alone decides death and
    // shading. A killing blow does not reach the target's count.
    auto survived = [&](i32 damage) {
        k.target->hit_points -= damage;
        if (k.clut_level) clut_level_set(k.clut_level, *hit_points, look.max_hit_points);
    };
    // The test is on the damage itself, not on the killer bits the other hit checks use. Read as
    // signed 16 bits, so a negative value is ignored instead of adding hit points.
    const i32 lock_damage = i16(k.target->damage);
    if (lock_damage > 0) {
        *hit_points = i16(*hit_points - lock_damage);
        if (*hit_points < 0) {
            spawn_destruction_effect_world(k.target, kEffectExplosionSprite2, position, velocity, 5120, 0);
            spawn_effect_at_point_moving(position, velocity, 16, look.debris_colour, 4);
            const u32 score = target_award_score(k.target, base);
            enemy_destroyed_by_lock(&e, k.target->frame_flags, 0x10000);
            died(score);
            return;
        }
        survived(lock_damage);
    }
    const u8 shot_hit = k.shape->result & 7;  // weapons of either player, player 1's body;
    // Starts from what the lock damage left: 20 hit points less 15 leave 5, and a shot of 5 leaves
    // 0, which still lives.
    if (shot_hit) {
        *hit_points = i16(*hit_points - k.shape->damage);
        if (*hit_points < 0) {
            const u32 score = shape_award_score(k.shape, base);
            spawn_effect_at_world(kEffectExplosionSprite1b, position, velocity, 5120, 0);
            spawn_effect_at_point_moving(position, velocity, 16, look.debris_colour, 4);
            enemy_destroyed_by_shot(&e, k.shape->result, 0x10000);
            died(score);
            return;
        }
        survived(k.shape->damage);
    }
    // The OR serves only as a nonzero test, not as a sum. Both deaths return before this point, so
    // a dying enemy is not submitted again.
    model_parts_flash(k.flash_state, k.model, k.shape->damage | lock_damage, look.flash_clut, look.flash_parts);
    target_update(k.target);
    shape_submit_sphere(k.shape);
}

void kind_explode(EnemyRecord& e, const LongVector* at, const u32* debris_colour, ObjectState* end_next_frame) {
    if (!at) at = reinterpret_cast<LongVector*>(e.position);
    spawn_effect_at_point(at, reinterpret_cast<LongVector*>(e.velocity), 16, debris_colour, 4096, 4096, 4);
    e.state = end_next_frame;
}

i32 kind_bounds_check(EnemyRecord& e, LockTarget& t, const ScreenBounds& b, ObjectState* end_next_frame) {
    if (target_in_bounds(t, b)) return 1;
    target_release_locks(&t);
    enemy_escaped(&e);
    e.state = end_next_frame;
    return 0;
}

void kind_submit(const KindParts& k) {
    shape_submit_sphere(k.shape);
    target_update(k.target);
}

// The first rotation fills the matrix and the next two build on it, so their order is part of the
// result. The shifts convert units: an angle of 0x4000 becomes 1024 of 4096, and a position of
// 16,384 becomes 512.
void kind_matrix(const EnemyRecord& e, Matrix* m) {
    rot_matrix_x(e.angles[0] >> 4, m);
    rotate_matrix_y(e.angles[1] >> 4, m);
    rotate_matrix_z(e.angles[2] >> 4, m);
    for (int i = 0; i < 3; ++i) m->t[i] = e.position[i] >> 5;
}

void kind_draw(const KindParts& k, const Matrix& m, i32 bias) {
    k.node->local = m;
    setup_object_play_depthlit_due_b(&m, k.model);
    model_draw_biased(k.model, bias);
}

void kind_move_draw(const KindParts& k, i32 bias) {
    EnemyRecord& e = *k.enemy;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    // Follows the position update so that collision and drawing use the same place.
    kind_submit(k);
    Matrix m{};
    kind_matrix(e, &m);
    kind_draw(k, m, bias);
}

// ---- Generators --------------------------------------------------------------------------------

void generator_setup(GeneratorRecord* g, u32 pattern_mask, GeneratorFirstSlot first) {
    // For example 0x02010504 gives count 5, pattern 1 under mask 0xFF, and first slot 2 where the
    // kind takes it from the parameter. A mask wider than 0xFF would let the slot bits into the
    // pattern.
    const u32 p = g->header.parameter;
    g->wait = 0;
    g->remaining = i16((p >> 8) & 0xFF);
    g->index = first == kFirstSlotFromParameter ? i16((p >> 24) & 0xF) : i16(0);
    g->pattern = i16((p >> 16) & pattern_mask);
}

bool generator_begin(EnemyRecord& generator, bool valid, ObjectState* run) {
    generator.state = valid ? run : nullptr;
    return valid;
}

bool generator_start(GeneratorRecord* g, i32 max_count, i32 max_pattern, ObjectState* run) {
    generator_setup(g, 0xFF, kFirstSlotZero);
    // Both limits are inclusive.
    return generator_begin(g->header, g->remaining <= max_count && g->pattern <= max_pattern, run);
}

bool generator_turn(GeneratorRecord* g) {
    // Setup leaves wait at 0, so the first call is already a spawning turn. With interval 4 the
    // next four calls return false and the fifth spawns.
    if (g->wait != 0) {
        --g->wait;
        return false;
    }
    g->wait = u16(g->header.parameter & 0xFF);
    return true;
}

EnemyRecord* generator_release(EnemyRecord* generator, u32 type_id, const LongVector* at, u32 parameter) {
    EnemyRecord* child = at ? spawn_enemy_at(type_id, at, parameter, 0) : spawn_enemy(type_id);
    // A failed spawn is not added to the group, so the group counts only children that exist.
    if (!child) return nullptr;
    child->parameter = parameter;
    enemy_group_add(generator->group_id, child);
    return child;
}

EnemyRecord* generator_spawn(GeneratorRecord* g, u32 type_id, u32 parameter) {
    EnemyRecord* child =
        generator_release(&g->header, type_id, reinterpret_cast<LongVector*>(g->header.position), parameter);
    // Advanced after the release: a caller that builds the parameter from index must do so before
    // this call, since afterwards index already names the next child.
    ++g->index;
    // A count of 0 still spends one turn, as the test follows the release: remaining goes to -1
    // and the generator ends.
    if (--g->remaining <= 0) {
        g->header.state = nullptr;
        enemy_group_count_issued(g->header.group_id);
    }
    return child;
}
