/*
 * Drives the bank, death effects and damage of a gunship's enemy record, with no state of its own.
 * The bank turns velocity into tilt angles that persist in the caller's two AngleApproach objects.
 * Damage comes off the lock target's hit points, and a return of 0 tells the caller that the kill
 * is already tallied and scored. The falling bursts and the last blast are separate calls whose
 * timing the caller decides.
 */
#include "game/enemies/kit/gunship_common.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/pools/effect_pool.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {
LongVector* position_of(EnemyRecord& e) { return reinterpret_cast<LongVector*>(e.position); }
LongVector* velocity_of(EnemyRecord& e) { return reinterpret_cast<LongVector*>(e.velocity); }
constexpr i32 kTiltLimit = 0x1200;
}  // namespace

void gunship_bank(EnemyRecord& e, const Matrix& body, AngleApproach* tilt_x, AngleApproach* tilt_y,
                  bool with_climb) {
    const LongVector v{16 * e.velocity[1], 16 * e.velocity[0], 0};
    LongVector turned;
    apply_matrix_long(&body, &v, &turned);
    // The clamp runs before the cast, while the value is still signed: a turned.x of 0x2000 gives
    // -0x1200, stored as 0xEE00. Tilt y has no such limit.
    tilt_x->target = u16(std::clamp(-turned.x, -kTiltLimit, kTiltLimit));
    tilt_y->target = u16(turned.y - (with_climb ? 16 * e.velocity[2] : 0));
    approach_angle(tilt_x);
    approach_angle(tilt_y);
    e.angles[0] = tilt_x->current;
    e.angles[1] = tilt_y->current;
}

i32 gunship_random_offset(i32 mask) {
    i32 d = library_rand() & mask;
    // The sign takes a second draw even when the size is 0, so each call uses up two random
    // numbers.
    if (library_rand() & 1) d = -d;
    return d;
}

void gunship_fall_bursts(EnemyRecord& e, i32 frame, const FallBursts& b) {
    if (frame % b.period != 0) return;
    const i32 ox = gunship_random_offset(b.offset_mask);
    const i32 oy = gunship_random_offset(b.offset_mask);
    const LongVector first{e.position[0] + ox, e.position[1] + oy, e.position[2]};
    // With a period of 4 and a loud_period of 8, frames 0 and 8 sound while 4 and 12 are silent.
    const u32 silent = frame % b.loud_period == 0 ? 0 : u32(kEffectSilent) << 16;
    spawn_effect_at(kEffectBurstSprite | silent, &first, velocity_of(e), b.burst_scale, b.burst_bias);
    // QUIRK: the kinds that write the flash at (x - ox, y - ox) put it on
    // the diagonal through the position (the twin-arm and folding
    // gunships); kept as it stands. Pinned by
    // TwinArm.AHeldGunshipDiesThroughItsBodyButItsArmsTakeNoHits.
    const LongVector second = b.mirrored_flash ? LongVector{e.position[0] - ox, e.position[1] - ox, e.position[2]} : first;
    spawn_effect_at(kEffectFlashShort, &second, velocity_of(e), b.flash_scale, b.flash_bias);
    vibration_request(96, 1);
}

void gunship_final_blast(EnemyRecord& e, const FinalBlast& b, const u32* colour) {
    spawn_effect_at_world(kEffectFlashShort, position_of(e), velocity_of(e), b.flash_scale, b.bias);
    spawn_effect_at_world(kEffectExplosionSprite1b, position_of(e), velocity_of(e), b.burst_scale, b.bias);
    spawn_effect_at_point(position_of(e), velocity_of(e), 16, colour, b.debris_size, b.debris_speed, b.debris_packed);
    se_play(1, 44);
    vibration_request(176, 8);
}

i32 gunship_body_damage(EnemyRecord& e, LockTarget& t, CollisionShape& shape, u32 score, u16 scale, i16 bias,
                        u8* hit, bool world) {
    const u8 lock_hit = t.frame_flags & kTargetKillerMask;
    const u8 shot_hit = shape.result;
    *hit = lock_hit | shot_hit;
    if (lock_hit) {
        t.hit_points -= t.damage;
        // Exactly 0 survives: 3 hit points less 3 damage still return 1.
        if (t.hit_points < 0) {
            target_release_locks(&t);
            enemy_destroyed_by_lock(&e, t.frame_flags, 0);
            target_award_score(&t, score);
            if (world)
                spawn_destruction_effect_world(&t, kEffectExplosionSprite2, position_of(e), velocity_of(e), scale, bias);
            else
                spawn_destruction_effect(&t, kEffectExplosionSprite2, position_of(e), velocity_of(e), scale, bias);
            // Returning here keeps a shot that lands in the same frame from tallying and scoring
            // the kill a second time.
            return 0;
        }
    }
    if (shot_hit) {
        t.hit_points -= shape.damage;
        if (t.hit_points < 0) {
            target_release_locks(&t);
            enemy_destroyed_by_shot(&e, shot_hit, 0);
            shape_award_score(&shape, score);
            return 0;
        }
    }
    return 1;
}
