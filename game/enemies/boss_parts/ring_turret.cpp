/*
 * Runs a turret that rides a ring it does not own, reading the ring's matrix and radius through
 * pointers while attached. ring_turret_run works out the muzzle, looks at `mode` for a break-off,
 * fires when the muzzle crosses z = 0, then draws. ring_turret_draw also refreshes the header's
 * position and velocity from the ring. After ring_turret_detach the ring is no longer read for
 * placement, and ring_turret_dying spends the position and velocity left in the header on the
 * final blast.
 */
#include "game/enemies/boss_parts/ring_turret.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/game_state.h"

namespace {

// on_ring scales both radii by the ring radius over 4,096: at a ring radius of 2,048 the muzzle
// lies 167 x 2,048 / 4,096 = 83 units out and the body 55.
constexpr i32 kMuzzleRadius = 167;  // x the ring radius / 4,096, geometry units
constexpr i32 kBodyRadius = 111;
constexpr i32 kSphereRadius = 1024;
constexpr i32 kFacingWindow = 256;  // 4,096 per turn
constexpr i16 kDyingFrames = 20;
constexpr ScreenRect kScreen{-192, 192, -152, 152};
constexpr u32 kShotSpawnParameter = 0x3C00;
constexpr u8 kFixedAim = 10;
constexpr u32 kBlast = 0x80000000u | kEffectShotBurst;

RingTurretRecord& rec(void* record) { return *static_cast<RingTurretRecord*>(record); }

// The owner's ring turned to the turret's place, `radius` x the ring radius
// / 4,096 out from its centre.
Matrix on_ring(const RingTurretRecord& t, i32 radius) {
    Matrix m{};
    rot_matrix_z(t.ring_angle, &m);
    const ShortVector out{i16(radius * *t.ring_radius.get() / 4096), 0, 0, 0};
    LongVector at;
    apply_matrix(&m, &out, &at);
    m.t[0] = at.x;
    m.t[1] = at.y;
    m.t[2] = at.z;
    compose_matrix_precise(t.ring.get(), &m, &m);
    return m;
}

void fire(i32 angle, i16 speed_index, const LongVector& at) {
    // The cast to u16 wraps the angle, so a fan that spreads past either end of the turn needs no
    // range check.
    const AnglePair pair{u16(angle), 0};
    spawn_shot(kShotSpinningBullet, &at, kFixedAim, &pair, speed_index, 0, kShotSpawnParameter);
}

// The fan around the outward angle a (65,536 per turn): an odd count has a
// centre shot, an even one its pairs half a spread further out.
void fire_fan(const RingTurretRecord& t, const Matrix& muzzle, i32 a) {
    LongVector at{muzzle.t[0] * 32, muzzle.t[1] * 32, muzzle.t[2] * 32};
    project_to_playfield_screen(&at, &at);
    const i32 n = ring_turret_fan_size();
    const i32 s = t.spread;
    // With n = 3 the shots leave at a, a + s and a - s, the centre one with speed index 6 and the
    // sides with 5. With n = 2 the pair leaves at a + 1.5s and a - 1.5s, both with index 5.
    if (n & 1) {
        fire(a, 6, at);
        for (i32 i = 1; i <= n / 2; ++i) {
            fire(a + i * s, 5, at);
            fire(a - i * s, 5, at);
        }
    } else {
        for (i32 i = 1; i <= n / 2; ++i) {
            fire(a + s / 2 + i * s, i16(6 - i), at);
            fire(a - s / 2 - i * s, i16(6 - i), at);
        }
    }
}

}  // namespace

const std::array<EnemyKindRows, 1> g_ring_turret_rows = {kRingTurretKindRow};

// The division truncates: rank 85 gives 255 / 256 + 2 = 2, rank 86 gives 258 / 256 + 2 = 3.
i32 ring_turret_fan_size() { return i32(g_rank) * 3 / 256 + 2; }

i32 ring_turret_init(void* record) {
    RingTurretRecord& t = rec(record);
    ModelData* model = model_in_file(kRingTurretModelFile, kRingTurretModelEntry + 1);
    if (!model || !model_instance_build(&t.model, model, 0)) {
        model_instance_free(&t.model);
        t.header.state = nullptr;
        return 0;
    }
    shape_init_sphere(&t.sphere, reinterpret_cast<const LongVector*>(t.header.position), kSphereRadius);
    t.header.velocity[0] = t.header.velocity[1] = t.header.velocity[2] = 0;
    t.detached = 0;
    t.header.state = ring_turret_start;
    return 1;
}

i32 ring_turret_start(void* record) {
    RingTurretRecord& t = rec(record);
    t.first_frame = 1;
    t.timer = 0;
    t.header.state = ring_turret_run;
    return 1;
}

i32 ring_turret_run(void* record) {
    RingTurretRecord& t = rec(record);
    const Matrix& ring = *t.ring.get();
    const Matrix muzzle = on_ring(t, kMuzzleRadius);
    const i32 a = 16 * fixed_atan2(muzzle.t[1] - ring.t[1], muzzle.t[0] - ring.t[0]);

    if (t.mode == kRingBreakOffNow) {
        t.header.state = ring_turret_detach;
        return 1;
    }
    if (t.mode == kRingBreakOffFacingShip) {
        const PlayerRecord& ship = g_players[0];
        const i32 b = fixed_atan2(ship.y - 32 * muzzle.t[1], ship.x - 32 * muzzle.t[0]);
        // Without the wrap, directions on either side of the turn's end would seem far apart:
        // 4,000 - 100 = 3,900 becomes -196, which is inside the window.
        const i32 off = i32(u32(b - a / 16) << 20) >> 20;  // a signed 12-bit angle
        if (off > -kFacingWindow && off < kFacingWindow) {
            t.header.state = ring_turret_detach;
            return 1;
        }
    }

    const u8 below = muzzle.t[2] < 0;
    // below_plane holds nothing usable on the first frame, so that frame only records the side.
    // Recording goes on under hold_fire too, so a crossing made while held does not fire later.
    if (t.first_frame) t.first_frame = 0;
    else if (!t.hold_fire && below != t.below_plane) fire_fan(t, muzzle, a);
    t.below_plane = below;
    ring_turret_draw(&t);
    ++t.timer;
    return 0;
}

void ring_turret_draw(RingTurretRecord* turret) {
    RingTurretRecord& t = *turret;
    EnemyRecord& h = t.header;
    if (!t.detached) {
        t.transform = on_ring(t, kBodyRadius);
        for (i32 i = 0; i < 3; ++i) {
            const i32 now = t.transform.t[i] * 32;
            // The velocity is the change since the last frame, so it must be taken before the
            // position is overwritten.
            h.velocity[i] = i < 2 ? now - h.position[i] : 0;
            h.position[i] = now;
        }
    } else {
        for (i32 i = 0; i < 3; ++i) t.transform.t[i] = h.position[i] / 32;
    }
    setup_object_play_lit(&t.transform);
    model_draw(&t.model);
    shape_submit_sphere(&t.sphere);
}

i32 ring_turret_detach(void* record) {
    RingTurretRecord& t = rec(record);
    t.timer = 0;
    t.detached = 1;
    t.header.state = ring_turret_dying;
    return 1;
}

i32 ring_turret_dying(void* record) {
    RingTurretRecord& t = rec(record);
    EnemyRecord& h = t.header;
    // The timer restarts at detach and counts drawn frames, so the blast comes after 20 of them. A
    // nonzero result from either screen test below ends the turret earlier, without a blast.
    if (t.timer == kDyingFrames) {
        const LongVector at{h.position[0], h.position[1], h.position[2]};
        const LongVector velocity{h.velocity[0], h.velocity[1], h.velocity[2]};
        spawn_effect_at(kBlast, &at, &velocity, 3072, -16);
        h.state = object_end_free_model;
        return 0;
    }
    ScreenPoint p{};
    if (project_point(&p, 0, h.position, 0) != 0) {
        h.state = object_end_free_model;
        return 0;
    }
    const i16 point[2] = {p.x, p.y};
    if (point_in_rect(point, &kScreen) != 0) {
        h.state = object_end_free_model;
        return 0;
    }
    ring_turret_draw(&t);
    ++t.timer;
    return 0;
}
