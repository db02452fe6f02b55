// The enemy shots that draw a trail: the homing trail shot (3), which
// re-aims at a player at intervals, and the accelerating trail shot (7).
// Both may rise from below the play plane first.
#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/enemies/shots/enemy_shot_parts.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/motion/steering.h"
#include "game/runtime/game_state.h"

using namespace shot_parts;

namespace {

// Moves two kinds of trailing shot and draws the strip behind them. A rise state carries a shot
// launched below the play plane up to depth zero and hands over to the run state. Both states
// update speed, heading and position, then call a shared frame step that pushes the new position,
// tests the newest points for a hit and draws the strip. A special attack's blast there switches
// to a break state, which bursts along the stored points; cancelling the shot uses the same state.
void push_position(Trail* trail, const ShotRecord& s) { trail_push_converted(trail, s.position); }

// The trail's hit test over its newest points: true when the shot breaks
// (the special attack's blast).
bool trail_hit(Trail* trail, i32 points) { return by_special(tallied(u32(trail_hit_test(trail, points)))); }

// Draws the trail; false when the shot ends (a projection error, or both
// ends of the strip off screen).
bool trail_shown(Trail* trail) {
    // The drawing has to come first, since the off-screen tests below look at the quads of the
    // current buffer.
    if (i32(trail_draw(trail)) < 0) return false;
    // With no segment yet there is no quad to test, so a new shot counts as shown.
    if (trail->segment_count < 1) return true;
    const PacketFT4* q = trail->quads[effect_draw::buffer()].get();
    return !(shot_off_screen(&q[0]) && shot_off_screen(&q[trail->segment_count - 1]));
}

// Steers the velocity toward unit(angle) x speed by 1 / 2^shift and moves.
void steer(ShotRecord& s, i32 shift) {
    // A shift of 3 closes an eighth of the gap each frame. The position then moves by the updated
    // velocity, not the old one.
    s.velocity[0] += (along_x(s.angle, s.speed) - s.velocity[0]) >> shift;
    s.velocity[1] += (along_y(s.angle, s.speed) - s.velocity[1]) >> shift;
    s.position[0] += s.velocity[0];
    s.position[1] += s.velocity[1];
}

// ---- Type 3: homing trail shot --------------------------------------------------

u16& homing_time(HomingTrailShot* e) { return e->ex.extra2; }
// Returned by reference so the init can store a resolved value: 3 keeps re-targeting the first
// player, and other values are masks against the targetable players.
u16& selector(HomingTrailShot* e) { return e->ex.aim_kind; }
constexpr u8 kPhaseHoming = 0, kPhaseClose = 1, kPhaseGone = 2;

i64 distance2(const HomingTrailShot* e) {
    const PlayerRecord* t = e->target.get();
    // The shifts by 4 and then 8 divide the squared distance by 65,536, so the result is in
    // squared steps of 256 position units. A limit of 2048 is thus about 11,585 units away. The
    // target must not be null.
    const i64 dx = (t->x - e->ex.shot.position[0]) >> 4, dy = (t->y - e->ex.shot.position[1]) >> 4;
    return (dx * dx + dy * dy) >> 8;
}

// Turns the heading toward the target by at most the turn limit.
void turn_to_target(HomingTrailShot* e) {
    const PlayerRecord* t = e->target.get();
    ShotRecord& s = e->ex.shot;
    const i32 want = fixed_atan2(t->y - s.position[1], t->x - s.position[0]) & 4095;
    // Wraps the difference into -2048..2047 for the shorter turn: heading 4000 and wanted 100 give
    // 196. A limit of 128 then yields 32, while a limit of 196 or more lands on 100.
    const i32 diff = ((want - e->heading + 2048) & 4095) - 2048;
    if (std::abs(diff) > e->turn_limit) e->heading = u16((e->heading + (diff < 0 ? -e->turn_limit : e->turn_limit)) & 4095);
    else e->heading = u16(want);
    s.angle = u16(e->heading * 16);
}

void draw_heads(HomingTrailShot* e) {
    const i32 ring = e->trail.n + 1;
    // The three heads sit on the newest points, and a young trail shows only as many as it has
    // stored.
    for (i32 k = 0; k < 3 && k <= e->trail.segment_count; ++k) {
        const ShortVector& p = e->trail.points[(e->trail.head - k + ring) % ring];
        const i32 at[3] = {p.x * 32, p.y * 32, p.z * 32};
        ScreenPoint sp{};
        // A failed projection drops this head alone; the shot and the other heads go on.
        if (project_point(&sp, 0, at, depth_of(&e->ex.shot)) != 0) continue;
        sprite_anim_step(&e->heads[k], &sp.x, sp.ot_entry, u16(sp.scale), 1);
    }
}

i32 homing_trail_break(void* record) {
    auto* e = static_cast<HomingTrailShot*>(record);
    return break_along_trail(&e->ex.shot, &e->trail);
}

// The trail, its hit test and the head sprites, after the move.
i32 trail_frame(HomingTrailShot* e) {
    // The new position must be in the trail before the hit test, or the test would lag a frame
    // behind the shot.
    push_position(&e->trail, e->ex.shot);
    if (trail_hit(&e->trail, 5)) {
        e->ex.shot.state = homing_trail_break;
        return 1;
    }
    if (!trail_shown(&e->trail)) return end(e);
    draw_heads(e);
    return 0;
}

i32 homing_trail_run(void* record) {
    auto* e = static_cast<HomingTrailShot*>(record);
    ShotRecord& s = e->ex.shot;
    const u16 who = selector(e);
    if (who != 3 && !(g_players_targetable & who)) {
        // For these selectors nothing sets the target again, so the shot flies on along its last
        // heading in the normal colours.
        e->target = nullptr;
        trail_recolour(&e->trail, homing_trail_look().style);
    }
    i64 d2 = 0;
    if (e->target) {
        d2 = distance2(e);
        if (e->phase != kPhaseClose && d2 >= 2049 && d2 <= 18432) {
            // Shifts the head colour as the shot closes in: k is 0 at 18432 and 127 at 2049. The
            // range test above keeps all three channels within a byte.
            const i32 k = i32((18432 - d2) >> 7);
            TrailStyle near = homing_trail_look().style;
            near.head_r = u8(64 + k), near.head_g = u8(255 - k), near.head_b = u8(192 - k);
            trail_recolour(&e->trail, near);
        }
    }
    if (e->phase != kPhaseGone) {
        // Testing the interval first avoids a remainder by zero. Between these frames the heading
        // stays fixed, so the path bends in steps that steer smooths.
        if (e->interval && e->counter % e->interval == 0) {
            if (who == 3) e->target = &g_players[0];
            if (e->target) turn_to_target(e);
        }
        if (e->phase == kPhaseHoming && e->target && d2 < 2048) {
            e->phase = kPhaseClose;
            // The counter restarts because it now also times the close phase against homing_time.
            e->counter = 1;
            s.speed = i16(s.speed - s.speed / 4);
            // Re-aims more often when close: an interval of 8 becomes 5. The added 1 keeps it
            // above zero.
            e->interval = u8(e->interval / 2 + 1);
        } else if (e->phase == kPhaseClose && e->counter > homing_time(e)) {
            // Doubling the reduced speed gives one and a half times the original: 2048 fell to
            // 1536 and now becomes 3072. The last phase does no more turning.
            s.speed = i16(s.speed * 2);
            e->phase = kPhaseGone;
            trail_recolour(&e->trail, homing_trail_late_look().style);
        }
    }
    ++e->counter;
    steer(s, 3);
    return trail_frame(e);
}

i32 homing_trail_rise(void* record) {
    auto* e = static_cast<HomingTrailShot*>(record);
    ShotRecord& s = e->ex.shot;
    if (s.position[2] >= 0) {
        s.position[2] = 0;
        s.velocity[2] = 0;
        s.state = homing_trail_run;
        return 1;
    }
    // Deeper than this the shot only climbs. Near the plane it turns on every frame, without
    // waiting for the interval.
    if (s.position[2] > -6145) {
        if (e->target) turn_to_target(e);
        steer(s, 3);
        // The climb slows by 128 a frame but not below 128, so the shot is sure to reach the
        // plane.
        s.velocity[2] = std::max(s.velocity[2] - 128, 128);
    }
    s.position[2] = std::min(s.position[2] + s.velocity[2], 0);
    return trail_frame(e);
}

// ---- Type 7: accelerating trail shot -------------------------------------------

constexpr u16 kModeAimed = 2;

i32 accel_trail_break(void* record) {
    auto* e = static_cast<AcceleratingTrailShot*>(record);
    return break_along_trail(&e->shot, &e->trail);
}

i32 accel_trail_frame(AcceleratingTrailShot* e) {
    push_position(&e->trail, e->shot);
    if (trail_hit(&e->trail, 4)) {
        e->shot.state = accel_trail_break;
        return 1;
    }
    if (!trail_shown(&e->trail)) return end(e);
    return 0;
}

i32 accel_trail_run(void* record) {
    auto* e = static_cast<AcceleratingTrailShot*>(record);
    ShotRecord& s = e->shot;
    if (e->mode == kModeAimed) {
        // The limit is checked before adding, so the final speed can pass it by less than one
        // step.
        if (s.speed < 5376) s.speed = i16(s.speed + e->acceleration / 2);
    } else if (s.speed < 3584) {
        s.speed = i16(s.speed + e->acceleration);
    }
    // Modes 1 and 2 fly exactly along their angle; the others ease toward it, which rounds off the
    // change of direction.
    if (e->mode == 1 || e->mode == kModeAimed) {
        s.velocity[0] = along_x(s.angle, s.speed);
        s.velocity[1] = along_y(s.angle, s.speed);
        s.position[0] += s.velocity[0];
        s.position[1] += s.velocity[1];
    } else {
        steer(s, 3);
    }
    e->counter = u16((e->counter + 1) & 7);
    return accel_trail_frame(e);
}

i32 accel_trail_rise(void* record) {
    auto* e = static_cast<AcceleratingTrailShot*>(record);
    ShotRecord& s = e->shot;
    if (s.position[2] >= 0) {
        // The climb speed becomes the flight speed, so it must be read before the depth velocity
        // is cleared.
        s.speed = i16(std::min(s.velocity[2], 3584));
        s.position[2] = 0;
        s.velocity[2] = 0;
        if (e->mode == kModeAimed) {
            AimPoint from{s.position[0], s.position[1], 0, 0};
            // An aimed shot picks its direction once, on reaching the plane, and starts at half
            // speed. The factor 16 converts 4,096 units per turn to 65,536.
            s.angle = u16(aim_at_player(3, &from) * 16);
            s.speed = i16(s.speed / 2);
        }
        const LongVector p = position_of(&s);
        spawn_effect_type33(&p, 4096, i16(depth_of(&s) - 64), 1);
        s.state = accel_trail_run;
        return 1;
    }
    s.velocity[2] += e->acceleration / 4;
    s.position[2] = std::min(s.position[2] + s.velocity[2], 0);
    if (e->mode == kModeAimed) {
        // An aimed shot drifts along its launch direction while it climbs. The other modes stay
        // put and keep turning toward the first player, so their last angle is the one they leave
        // on.
        s.position[0] += s.velocity[0];
        s.position[1] += s.velocity[1];
    } else {
        const PlayerRecord& p = g_players[0];
        s.angle = u16(fixed_atan2(p.y - s.position[1], p.x - s.position[0]) * 16);
    }
    return accel_trail_frame(e);
}

}  // namespace

i32 shot_homing_trail_init(void* record) {
    auto* e = static_cast<HomingTrailShot*>(record);
    ShotRecord& s = e->ex.shot;
    velocity_from_angle(&s);
    e->target = &g_players[0];
    if (selector(e) == 4) selector(e) = u16(g_players[0].index + 1);
    const TrailLook& look = homing_trail_look();
    trail_init(&e->trail, &look.style, look.textures, e->points, e->quads);
    // Stores the starting point, so the first moved position already has one to join to.
    push_position(&e->trail, s);
    for (u32 k = 0; k < 3; ++k) corner_sprite(&e->heads[k], trail_head_script(), trail_head_corners(k), true);
    if (homing_time(e) == 0) homing_time(e) = 60;
    e->interval = u8(s.parameter & 0xFF ? s.parameter & 0xFF : 8);
    // A speed of 1000 gives 232 units per re-aim, out of 4,096 per turn; slow shots still get 128
    // and fast ones at most 1024.
    e->turn_limit = u16(std::clamp(s.speed - 768, 128, 1024));
    e->heading = u16((s.angle >> 4) & 4095);
    fire_sound(&s, 53);
    const LongVector p = position_of(&s);
    if (muzzle_on(&s)) spawn_effect_type33(&p, 4096, i16(depth_of(&s) - 256), 0);
    if (s.position[2] >= 0) {
        s.state = homing_trail_run;
    } else {
        s.velocity[2] = s.speed;
        s.state = homing_trail_rise;
    }
    s.cancel_state = homing_trail_break;
    return 1;
}

i32 shot_accelerating_trail_init(void* record) {
    auto* e = static_cast<AcceleratingTrailShot*>(record);
    ShotRecord& s = e->shot;
    velocity_from_angle(&s);
    const TrailLook& look = accelerating_trail_look(((s.parameter >> 16) & 15) != 0);
    trail_init(&e->trail, &look.style, look.textures, e->points, e->quads);
    push_position(&e->trail, s);
    // Grows with the rank: rank 8 gives 8 per frame, which an aimed shot halves in flight and the
    // climb quarters.
    e->acceleration = u16((g_rank >> 1) + 4);
    e->mode = u16(s.parameter & 15);
    fire_sound(&s, 52);
    const LongVector p = position_of(&s);
    if (muzzle_on(&s)) spawn_effect_type33(&p, 4096, depth_of(&s), 0);
    if (s.position[2] >= 0) {
        s.state = accel_trail_run;
    } else {
        // Aimed shots climb from a fixed 1152, whatever their launch speed, which still sets their
        // sideways drift.
        s.velocity[2] = e->mode == kModeAimed ? 1152 : s.speed;
        s.state = accel_trail_rise;
    }
    s.cancel_state = accel_trail_break;
    return 1;
}
