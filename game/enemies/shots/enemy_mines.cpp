// The mine (8), which drifts at half speed until a trigger bursts it, and
// the burst (9), the growing blast it bursts into.
#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/enemies/shots/enemy_shot_parts.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/motion/steering.h"
#include "game/runtime/random.h"

using namespace shot_parts;

namespace {

// ---- Type 8: mine ---------------------------------------------------------------

constexpr u16 kTriggerNear = 1, kTriggerHeight = 2, kTriggerTimer = 4, kKillBursts = 8;
// 576 squared: about 9,216 world units.
constexpr i64 kNearDistance2 = 331776;

// Any one enabled condition is enough. Conditions whose mask bit is clear are ignored, so a mine
// with none of the three bits bursts only through mine_damage.
bool triggered(const MineShot* e) {
    const ShotRecord& s = e->shot;
    if (e->mask & kTriggerNear) {
        // Only player 1 counts, and z is ignored. The shift by 4 puts the distance in steps of 16
        // world units, the unit of the squared limit, and 64-bit products keep the squares from
        // overflowing. Masking the low byte rounds the sum down, so values up to 332,031 still
        // pass.
        const i64 dx = (g_players[0].x - s.position[0]) >> 4, dy = (g_players[0].y - s.position[1]) >> 4;
        if (((dx * dx + dy * dy) & ~i64(0xFF)) <= kNearDistance2) return true;
    }
    if ((e->mask & kTriggerHeight) && s.position[1] <= e->trigger_height) return true;
    return (e->mask & kTriggerTimer) && e->counter >= e->timer;
}

// The mine destroyed by the player's weapons: true when it is to end (a
// mask of 8 or more bursts it instead).
enum class Damage { kNone, kEnded, kBurst };
// Lock and weapon damage share the hit points, and a lock kill returns before the box is looked
// at, so one mine is never scored twice. A total of exactly 0 survives.
Damage mine_damage(MineShot* e) {
    ShotRecord& s = e->shot;
    LockTarget& t = e->target;
    const LongVector p = position_of(&s), v = velocity_of(&s);
    if (t.frame_flags & kTargetKillerMask) {
        t.hit_points -= t.damage;
        if (t.hit_points < 0) {
            lockable_destroyed(&t);
            target_award_score(&t, 50);
            spawn_destruction_effect_world(&t, kEffectExplosionSprite2, &p, &v, 2048, 0);
            return e->mask < kKillBursts ? Damage::kEnded : Damage::kBurst;
        }
    }
    if (e->box.result & 3) {
        t.hit_points -= e->box.damage;
        if (t.hit_points < 0) {
            lockable_destroyed(&t);
            shape_award_score(&e->box, 50);
            explode_world(s);
            return e->mask < kKillBursts ? Damage::kEnded : Damage::kBurst;
        }
    }
    return Damage::kNone;
}

i32 mine_cancel(void* record) {
    auto* e = static_cast<MineShot*>(record);
    explode_world(e->shot);
    target_release_locks(&e->target);
    return end(e);
}

i32 mine_run(void* record) {
    auto* e = static_cast<MineShot*>(record);
    ShotRecord& s = e->shot;
    // The trigger is read first but ranks last: a mine shot down without the burst bit, or
    // touching a player, ends on this pass without bursting even if it has just triggered.
    bool burst = triggered(e);
    const Damage damage = mine_damage(e);
    if (damage == Damage::kEnded) return end(e);
    burst = burst || damage == Damage::kBurst;
    const LongVector p = position_of(&s);
    if (tallied(point_hits_player(&p))) {
        explode_world(s);
        target_release_locks(&e->target);
        return end(e);
    }
    if (burst) {
        target_release_locks(&e->target);
        end(e);
        const AnglePair none{0, 0};
        // The position was copied before end, so the spawn does not rely on the record. Parameter
        // 0 gives the burst its default peak of 26. If no shot can be spawned, a plain explosion
        // is shown in its place.
        if (!spawn_shot(kShotBurst, &p, 5, &none, 0, 0, 0)) explode_world(s);
        return 0;
    }
    for (int i = 0; i < 3; ++i) s.position[i] += s.velocity[i];
    ScreenPoint sp{};
    if (project_point(&sp, 0, s.position, depth_of(&s)) != 0 || !inside(sp, -176, 176, -136, 144)) {
        target_release_locks(&e->target);
        return end(e);
    }
    // Half of the 2,048 box width centres it on the mine. The box goes in only after the exits
    // above, so a mine that ends on this pass submits none.
    e->box.box.x = s.position[0] - 1024;
    e->box.box.y = s.position[1] - 1024;
    e->box.box.z = 0;
    shape_submit_box(&e->box);
    target_update(&e->target);
    sprite_anim_step(&e->sprite, &sp.x, sp.ot_entry, u16(sp.scale), 1);
    ++e->counter;
    return 0;
}

// ---- Type 9: burst --------------------------------------------------------------

constexpr u16 kBurstGrowing = 0, kBurstHolding = 1, kBurstFading = 2;
constexpr i32 kPlaneDepth = 1408;

i32 burst_run(void* record) {
    auto* e = static_cast<BurstShot*>(record);
    ShotRecord& s = e->shot;
    // The blast can hit only while the counter is below 45, which may include part of the fade.
    // The sphere takes its radius in world units but its square in units of 32: radius 144 gives
    // 4,608 and 20,736.
    if (e->counter < 45) {
        e->sphere.sphere.radius = e->radius * 32;
        e->sphere.sphere.radius2 = e->radius * e->radius;
        shape_submit_sphere(&e->sphere);
        const LongVector p = position_of(&s);
        // Contact ends the blast early only when by_special accepts the hit; after other contact
        // it carries on.
        if (by_special(tallied(point_hits_player(&p)))) return shot_explode_large(e);
    }
    load_eye_matrix();
    const effect_draw::Projected c = effect_draw::project(effect_draw::geometry_point(s.position));
    if (!c.ok() || c.xy.x < -200 || c.xy.x > 200 || c.xy.y < -136 || c.xy.y > 168) return end(e);
    // Perspective scale, with 4,096 as full size at depth 1,408. The fixed 100 avoids dividing by
    // a depth of 0.
    const i32 f = c.sz ? kPlaneDepth * 4096 / c.sz : 100;
    i32 depth = depth_of(&s) + (c.sz >> 2) - 128;
    clamp_ot_depth(&depth, 0);
    if (e->phase == kBurstGrowing && e->counter >= 9) e->phase = kBurstHolding;
    if (e->phase == kBurstGrowing) {
        // Passes with the counter from 0 to 8 each add 16, so the radius stops at 144.
        e->radius = u16(e->radius + 16);
    } else if (e->phase == kBurstHolding) {
        // With the default peak of 26, fading starts at counter 35 and the burst ends at 47.
        if (e->counter > e->peak + 8) e->phase = kBurstFading;
    } else if (e->counter > 46) {
        return end(e);
    }
    sprite_anim_advance(&e->core);
    PacketFT4* q = &e->core.quads[effect_draw::buffer()];
    // Half the width of the core in pixels: radius 144 at full scale gives 144 * 4,096 / 64 =
    // 9,216, times 12 and shifted by 12, which is 27.
    const i32 h = (12 * (e->radius * f / 64)) >> 12;
    q->xy0 = {i16(c.xy.x - h), i16(c.xy.y - h)};
    q->xy1 = {i16(c.xy.x + h), i16(c.xy.y - h)};
    q->xy2 = {i16(c.xy.x - h), i16(c.xy.y + h)};
    q->xy3 = {i16(c.xy.x + h), i16(c.xy.y + h)};
    ot_add_packet(&g_current_ot[depth / 4], q);
    if (e->phase != kBurstFading) {
        ScreenPoint sp{};
        if (project_point(&sp, 0, s.position, depth_of(&s)) == 0) {
            i32 size = -1;
            if (e->phase == kBurstGrowing) size = sp.scale / 48 * e->radius;
            else if (e->counter < 12) size = sp.scale * ((8 - e->counter) * 32 + e->radius) / 48;
            if (size >= 0)
                for (AnimSprite& ring : e->rings) sprite_anim_step(&ring, &c.xy.x, sp.ot_entry, u16(size), 1);
        }
    }
    ++e->counter;
    return 0;
}

}  // namespace

i32 shot_mine_init(void* record) {
    auto* e = static_cast<MineShot*>(record);
    ShotRecord& s = e->shot;
    velocity_from_angle(&s);
    s.velocity[0] /= 2;
    s.velocity[1] /= 2;
    corner_sprite(&e->sprite, mine_script(), mine_corners());
    shape_init_box(&e->box, 2048, 2048, 0);
    e->box.flags = kShapeNoBodyTest;
    target_init(&e->target, reinterpret_cast<const LongVector*>(s.position), 220, 8);
    fire_with_spark(s, -64, 49);
    const u32 byte0 = s.parameter & 0xFF;
    // A zero byte enables the near and height triggers. That default lacks the timer bit and the
    // burst-when-shot bit, so such a mine does not burst when destroyed.
    e->mask = u16(byte0 ? byte0 : 3);
    const u32 timer = (s.parameter >> 8) & 0xFFFF;
    e->timer = u16(timer ? timer : 120);
    // The random height lies between -16,383 and -8,192, so mines fired together burst at
    // different heights.
    e->trigger_height = i16((e->mask & kTriggerHeight) || byte0 == 0 ? (library_rand() & 0x1FFF) - 16383 : 0);
    return shot_under_way(s, mine_run, mine_cancel);
}

i32 shot_burst_init(void* record) {
    auto* e = static_cast<BurstShot*>(record);
    ShotRecord& s = e->shot;
    corner_sprite(&e->core, burst_core_script(), burst_core_corners(), true);
    sprite_quad_init(&e->core);
    for (u32 k = 0; k < 3; ++k) corner_sprite(&e->rings[k], burst_core_script(), burst_ring_corners(k), true);
    const LongVector* centre = reinterpret_cast<const LongVector*>(s.position);
    // Radius 0 is only a placeholder, since burst_run sets the radius and its square before each
    // submission.
    shape_init_sphere(&e->sphere, centre, 0);
    const LongVector p = position_of(&s);
    if (muzzle_on(&s)) spawn_spark(&p, depth_of(&s));
    const u32 peak = s.parameter & 0xFFFF;
    e->peak = u16(peak ? peak : 26);
    e->radius = 0;
    e->phase = kBurstGrowing;
    fire_sound(&s, 41);
    vibration_request(104, 8);
    return shot_under_way(s, burst_run, shot_explode_large);
}
