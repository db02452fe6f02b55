// Ship type 2's missiles: the lock button's launches with their chain
// numbers, the drift, homing and burst of a missile at a lock, the free
// missile that rises off the screen, and the launch smoke (effect type 31).
#include "game/play/weapons/ship2_weapons.h"

#include <algorithm>
#include <iterator>
#include "game/play/effects/effect_draw.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/motion/heading_steer.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/weapons/homing_laser.h"
#include "game/render/ot_links.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

// lock_fire_ship2 reads this at its start and writes it back at its end, so one call's last chain
// number is where the next call goes on. It is a global, not part of PlayerRecord, so the players
// share one count.
u8 g_chain2_counter = 0;

namespace {

constexpr u8 kChainMax = 255;
constexpr i32 kLaunchDrop = 2723;     // below the ship
constexpr i32 kLaunchSpeed = 1194;
// A random 0..255 is added at launch, so a free missile leaves at 2944..3199, about 11 degrees
// either side of straight down (3072 of 4096 a turn).
constexpr i32 kFreeAngle = 2944;
constexpr i32 kDriftSpeed = 1792, kHomingSpeed = 8192;
constexpr i32 kHitDistance = 384;
constexpr i32 kHitDepthRange = 64 * 256;
constexpr i32 kHitPoints = 10;
constexpr i32 kHitGauge = 3584;
constexpr i32 kFreeLift = 224;
constexpr i32 kTop = 97280;
constexpr u8 kGrowthFrames = 32;
constexpr u8 kBurstFrames = 90;
// The glow's half-size in pixels times the screen depth, and its colours.
constexpr i32 kGlowSize = 7 * 1408;
constexpr u8 kGlowColours[4][3] = {{255, 176, 64}, {255, 224, 128}, {255, 128, 48}, {255, 240, 192}};

using effect_draw::Projected;

void missile_drift(PlayerRecord* p, Missile* m);
void missile_home(PlayerRecord* p, Missile* m);
void missile_burst(PlayerRecord* p, Missile* m);
void missile_free_rise(PlayerRecord* p, Missile* m);

// The null state marks the record free: missile_launch searches for it and missiles_run skips it.
// The pointers are just dropped; the lock slot itself is left as it was.
void free_missile(Missile& m) {
    m.state = nullptr;
    m.slot = nullptr;
    m.target = nullptr;
    m.mode = kMissileHoming;
}

bool slot_in_use(const Missile& m) { return m.slot && m.slot->state != kSlotFree; }

// The conversion points into a temporary that dies at the end of the calling expression, so the
// pointer may be passed on but not kept.
struct Position {
    i32 p[3];
    operator const i32*() const { return p; }
};
Position position(const Missile& m) { return {{m.x, m.y, m.z}}; }

LongVector target_point(const Missile& m) { return {m.target->x, m.target->y, m.target->z}; }

void move(Missile& m) {
    m.x += m.vx;
    m.y += m.vy;
    m.z += m.vz;
}

// Lays the glow (a diamond of the given half-size) around the screen point
// and links it at the entry.
void glow(Missile& m, const Projected& at, i32 half, i32 entry, u32 shade) {
    LaserQuad& g = m.sprites[effect_draw::buffer()];
    PacketG4& q = g.quad;
    u8 c[3];
    for (i32 k = 0; k < 3; ++k) c[k] = u8(kGlowColours[g_frame_counter & 3][k] * shade / 256);
    q.r = c[0], q.g = c[1], q.b = c[2];
    set_rgb_bytes(&q.rgb1, c);
    set_rgb_bytes(&q.rgb2, c);
    set_rgb_bytes(&q.rgb3, c);
    // Top, right, left, bottom: a four-corner packet is drawn as two triangles sharing its second
    // and third corners, so outline order would not fill the diamond.
    q.xy0 = {at.xy.x, i16(at.xy.y - half)};
    q.xy1 = {i16(at.xy.x + half), at.xy.y};
    q.xy2 = {i16(at.xy.x - half), at.xy.y};
    q.xy3 = {at.xy.x, i16(at.xy.y + half)};
    ot_link_pair(&g_current_ot[std::clamp(entry, 1, kSceneOtSize - 1)], &g);
}

// Grows over the first 32 frames of each phase (an eased start).
void missile_draw(Missile& m) {
    if (m.growth < kGrowthFrames) ++m.growth;
    const Projected at = effect_draw::project_position(position(m), false);
    if (!at.ok() || at.sz <= 0) return;
    // The angle covers half a turn. At growth 16 the cosine is 0 and ease is 2048, half size; at
    // 32 ease is 4096, full size.
    const i32 ease = (4096 - fixed_cos(m.growth * 2048 / kGrowthFrames)) / 2;
    glow(m, at, kGlowSize / at.sz * ease / 4096 + 1, at.sz >> 4, 256);
}

// The bursting mode is neither homing nor free, so missiles_run counts such a missile both in
// flying_weapons and in its return value.
void missile_burst_init(Missile& m) {
    m.mode = kMissileBursting;
    m.burst = 0;
    m.state = missile_burst;
}

void missile_wait_init(PlayerRecord* p, Missile* m) {
    m->growth = 0;
    m->state = missile_drift;
    missile_drift(p, m);
}

// With a live lock the step is left to heading_steer; without one the missile coasts on its launch
// velocity until the drift runs out.
void missile_drift(PlayerRecord*, Missile* m) {
    if (slot_in_use(*m) && m->target) {
        heading_aim(*m, target_point(*m));
        heading_steer(*m, kDriftSpeed, 6);
    } else {
        move(*m);
    }
    missile_draw(*m);
    // Counted after the step, so a drift of 15 gives 15 drifting frames and homing starts on the
    // 16th.
    if (m->drift > 0) --m->drift;
    if (m->drift == 0) {
        m->growth = 0;
        m->state = missile_home;
    }
}

// Close enough, or over the target's screen point at about its depth.
bool missile_hits(const Missile& m, i32 distance) {
    if (distance < kHitDistance) return true;
    const Projected at = effect_draw::project_position(position(m), false);
    if (!at.ok()) return false;
    const i32 t[3] = {m.target->x, m.target->y, m.target->z};
    const Projected target = effect_draw::project_position(t, false);
    if (std::abs(at.sz - target.sz) > kHitDepthRange) return false;
    // The radius is compared with a squared distance, so it acts as a square: 400 accepts a point
    // 12 across and 16 down.
    const i64 dx = at.xy.x - m.target->screen_x, dy = at.xy.y - m.target->screen_y;
    return dx * dx + dy * dy <= m.target->radius;
}

void missile_home(PlayerRecord* p, Missile* m) {
    // In dummy mode each homing missile is redirected here on each frame, whatever lock it was
    // launched at.
    if (g_lock_dummy_mode) {
        m->slot = &g_lock_dummy_slot;
        m->target = &g_lock_dummy_target;
    }
    if (!slot_in_use(*m) || !m->target) {
        // The target is gone: no damage.
        m->slot = nullptr;
        m->target = nullptr;
        missile_burst_init(*m);
        missile_burst(p, m);
        return;
    }
    const i32 distance = heading_aim(*m, target_point(*m));
    heading_steer(*m, kHomingSpeed, 4);
    if (!missile_hits(*m, distance)) {
        missile_draw(*m);
        return;
    }
    LockSlot* slot = m->slot.get();
    // The chain number is read from the slot, so the damage has to come before the unlink.
    target_add_damage(m->target.get(), p->index, kLockHitPoints, slot->chain, 0);
    special_gauge_add(p, kHitGauge);
    lock_slot_unlink(p, slot);
    // With the slot cleared, the end of the burst 90 frames later does not unlink it a second
    // time.
    m->slot = nullptr;
    m->target = nullptr;
    player_add_score(p, kHitPoints);
    p->ship2.kill_tally += kHitPoints;
    se_play(1, p->index == 0 ? 32 : 33);
    missile_burst_init(*m);
    missile_burst(p, m);
}

// Swells and shrinks over 90 frames, then frees the record.
void missile_burst(PlayerRecord* p, Missile* m) {
    ++m->burst;
    const Projected at = effect_draw::project_position(position(*m), false);
    if (at.ok() && at.sz > 0) {
        // burst is 1..90 here: at 45 the angle is 1024 and the sine peaks, at 90 it is 0 and
        // nothing is drawn. At depth 1408 the peak half-size is 14080 / 384 = 36 pixels.
        const i32 s = fixed_sin((kBurstFrames - m->burst) * 2048 / kBurstFrames);
        const i32 entry = at.sz / 4 + 32;
        const i32 half = i32(i64(11) * 1280 * s / (i64(4096) * entry));
        if (half > 0) glow(*m, at, half, entry, u32(64 + s * 192 / 4096));
    }
    if (m->burst < kBurstFrames) return;
    if (m->slot) lock_slot_unlink(p, m->slot.get());
    free_missile(*m);
}

void missile_free_init(PlayerRecord* p, Missile* m) {
    m->growth = 0;
    m->state = missile_free_rise;
    missile_free_rise(p, m);
}

void missile_free_rise(PlayerRecord*, Missile* m) {
    // The launch points down at about 1194 a frame, so with 224 added each frame the missile sinks
    // for some five frames before it climbs.
    m->vy += kFreeLift;
    move(*m);
    if (m->y >= kTop) {
        free_missile(*m);
        return;
    }
    missile_draw(*m);
}

// One press's launches: k counts them, n is the number of unfired locks and
// the parity mirrors the fan on every other press.
struct Launch {
    i32 k = 0;
    i32 unfired = 0;
    i32 parity = 0;
};

// Takes the first free record and returns false when all are in use, which ends the launch loops
// of lock_fire_ship2. A null slot makes a free missile.
bool missile_launch(PlayerRecord* p, Launch& press, LockSlot* slot, i32 launch_index) {
    Missile* m = std::find_if(std::begin(p->ship2.missiles), std::end(p->ship2.missiles),
                              [](const Missile& c) { return !c.state; });
    if (m == std::end(p->ship2.missiles)) return false;
    ++press.k;
    if (slot) {
        // The index plus one, so that player 0's mark is nonzero too; lock_fire_ship2 passes over
        // slots with a mark.
        slot->weapon = u8(p->index + 1);
        // Each later place in the lock list drifts two frames longer: place 0 gets 15 frames,
        // place 3 gets 21.
        m->drift = slot == &g_lock_dummy_slot ? 1 : u8(2 * launch_index + 15);
        m->slot = slot;
        m->target = slot->target;
        m->mode = kMissileHoming;
        m->state = missile_wait_init;
    } else {
        m->slot = nullptr;
        m->target = nullptr;
        m->mode = kMissileFree;
        m->state = missile_free_init;
    }
    m->x = p->x;
    m->y = p->y - kLaunchDrop;
    m->z = 0;
    i32 a = 0;
    if (press.unfired > 0) {
        const i32 n = press.unfired, k = press.k;
        // Launches alternate between the two ends of the fan and work inwards: with n = 4 the
        // steps are 1, 4, 2, 3, giving angles 2457, 3686, 2867 and 3276, all in the downward half
        // turn.
        const i32 step = (k & 1) ? k / 2 + 1 : (n + 1) - k / 2;
        a = step * 2048 / (n + 1) + 2048;
        // Mirrors left and right: 2457 becomes -409, the same as 3687, which has the same sine and
        // the opposite cosine.
        if (press.parity) a = 2048 - a;
        a += (library_rand() & 255) - 128;
    } else {
        a = kFreeAngle + (library_rand() & 255);
    }
    m->yaw = i16(a & 4095);
    m->pitch = 0;
    m->vx = fixed_cos(a) * kLaunchSpeed / 4096;
    m->vy = fixed_sin(a) * kLaunchSpeed / 4096;
    m->vz = 0;
    m->growth = 0;
    m->burst = 0;
    const LongVector at{m->x, m->y, m->z}, v{m->vx, m->vy, m->vz};
    spawn_effect_at(kEffectMissileSmoke, &at, &v, 4096, 0);
    return true;
}

// The next chain number: it stops at 255, and reaching it counts one full
// lock.
u8 chain_advance(PlayerRecord* p, u8 chain) {
    // Leaving early at 255 keeps full_lock_count from rising again; only the step from 254 to 255
    // counts.
    if (chain == kChainMax) return chain;
    if (++chain == kChainMax) ++p->full_lock_count;
    return chain;
}

}  // namespace

// Works in two passes. The first, from the list's head, numbers the unfired locks; the second,
// from its tail, launches. A launch also fires the unfired locks nearer the head on the same
// target, with its own chain number. With the count at 5 and locks A, B, C on targets 1, 2, 1, the
// numbers are 6, 7, 8; C fires first, then A, now also 8, then B with 7.
void lock_fire_ship2(PlayerRecord* p) {
    u8 chain = g_chain2_counter;
    LockSlot* order[kShip2Slots] = {};
    Launch press;
    for (LockSlot* s = p->lock_head.get(); s; s = s->next.get()) {
        if (s->weapon) continue;
        if (press.unfired < i32(kShip2Slots)) order[press.unfired] = s;
        ++press.unfired;
        chain = chain_advance(p, chain);
        s->chain = chain;
    }
    auto launch_index = [&](const LockSlot* s) {
        return i32(std::find(std::begin(order), std::end(order), s) - std::begin(order));
    };
    // Without an unfired lock the press still launches one missile: at the dummy in dummy mode,
    // which uses up a chain number, otherwise a free one, which does not.
    if (press.unfired == 0) {
        LockSlot* slot = nullptr;
        if (g_lock_dummy_mode) {
            slot = &g_lock_dummy_slot;
            chain = chain_advance(p, chain);
            slot->chain = chain;
        }
        missile_launch(p, press, slot, 0);
    } else {
        press.parity = ++p->launch_counter & 1;
        bool room = true;
        for (LockSlot* s = p->lock_tail.get(); s && room; s = s->prev.get()) {
            // Tested again because the inner loop may already have fired this lock along with one
            // nearer the tail.
            if (s->weapon) continue;
            room = missile_launch(p, press, s, launch_index(s));
            for (LockSlot* e = s->prev.get(); e && room; e = e->prev.get()) {
                if (e->weapon || e->target != s->target) continue;
                e->chain = s->chain;
                room = missile_launch(p, press, e, launch_index(e));
            }
        }
    }
    g_chain2_counter = chain;
    if (press.k > 0) se_play(1, p->index == 0 ? 30 : 31);
}

i32 missiles_run(PlayerRecord* p) {
    i32 flying = 0;
    i32 at_locks = 0;
    for (Missile& m : p->ship2.missiles) {
        if (!m.state) continue;
        m.state(p, &m);
        // The state just run may have freed the record, which must then not be counted.
        if (!m.state) continue;
        if (m.mode != kMissileHoming) ++flying;
        if (m.mode != kMissileFree) at_locks = 1;
    }
    p->flying_weapons = u8(flying);
    return at_locks;
}

void missiles_reset(PlayerRecord* p) {
    for (Missile& m : p->ship2.missiles) free_missile(m);
}

void missiles_packets_init(PlayerRecord* p) {
    for (Missile& m : p->ship2.missiles)
        for (LaserQuad& g : m.sprites) laser_quad_init(&g, kGlowColours[0], kGlowColours[0]);
}

// ---- Effect type 31: the launch smoke ----------------------------------------------

namespace {

constexpr u16 kSmokeFrames = 12;
constexpr i32 kSmokeScale = 768, kSmokeGrowth = 64;

// Small puffs along the missile's first path every third frame, slowing
// down.
i32 missile_smoke_run(void* record) {
    auto& s = *static_cast<MissileSmoke*>(record);
    EffectRecord& e = s.effect;
    for (i32 k = 0; k < 3; ++k) {
        // Moves first, then drops a quarter of the speed: 1194, 896, 672 and so on.
        e.position[k] += e.second[k];
        e.second[k] -= e.second[k] / 4;
    }
    // Puffs come at frames 0, 3, 6 and 9, with scales 768, 960, 1152 and 1344.
    if (s.frame % 3 == 0) {
        const LongVector at{e.position[0], e.position[1], e.position[2]}, still{0, 0, 0};
        spawn_smoke_puff(&at, &still, u16(kSmokeScale + s.frame * kSmokeGrowth), 0);
    }
    if (++s.frame >= kSmokeFrames) return effect_draw::end(record);
    return 0;
}

}  // namespace

// position and second are not set here; missile_smoke_run relies on the spawn having filled them.
i32 missile_smoke_init(void* record) {
    auto& s = *static_cast<MissileSmoke*>(record);
    s.frame = 0;
    s.effect.state = missile_smoke_run;
    return 1;
}
