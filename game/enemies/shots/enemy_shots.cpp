// The straight-flying enemy shots: the spinning bullet (0), the bullet from
// the depth (1), the stretching beam (2), the destructible bullet (4) and the
// spread shell (10), with the operations all shot types share.
#include "game/enemies/shots/enemy_shots.h"
#include "game/play/lock/collision_pass.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/enemies/shots/enemy_shot_parts.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/motion/steering.h"
#include "game/render/camera.h"
#include "game/runtime/random.h"

using namespace shot_parts;

// ---- Shared operations -----------------------------------------------------------

i32 shot_off_screen(const PacketFT4* q) {
    const i32 cx = (q->xy0.x + q->xy1.x + q->xy2.x + q->xy3.x) / 4;
    const i32 cy = (q->xy0.y + q->xy1.y + q->xy2.y + q->xy3.y) / 4;
    // The half size comes from the first corner alone. A quad centred at x 190 with that corner 10
    // away is off screen, since 190 exceeds 176 + 10; with the corner 20 away it still counts as
    // visible.
    const i32 hw = std::abs(q->xy0.x - cx), hh = std::abs(q->xy0.y - cy);
    return cx < -176 - hw || cx > 176 + hw || cy < -128 - hh || cy > 136 + hh;
}

// One geometry unit is 32 position units, so 10 becomes 320. The beam's shifts by 5 below go the
// other way.
void vec_from_short3(LongVector* out, const i16 v[3]) { *out = {v[0] * 32, v[1] * 32, v[2] * 32}; }

namespace {

// Takes void* because its two wrappers serve as states and cancel states. Position and velocity
// are copied out before end(s) gives up the record.
i32 explode_puff(void* record, u16 scale) {
    auto* s = static_cast<ShotRecord*>(record);
    const LongVector p = position_of(s), v = velocity_of(s);
    spawn_smoke_puff(&p, &v, scale, depth_of(s));
    se_play(1, 50);
    return end(s);
}

}  // namespace

i32 shot_explode_small(void* shot) { return explode_puff(shot, 3072); }
i32 shot_explode_puff(void* shot) { return explode_puff(shot, 4096); }

i32 shot_explode_large(void* record) {
    auto* s = static_cast<ShotRecord*>(record);
    const LongVector p = position_of(s), v = velocity_of(s);
    spawn_effect_at(kSilentBurst, &p, &v, 4096, -16);
    return end(s);
}

namespace {

// The sprite of a corner-table shot drawn at its projected point.
void draw_sprite(AnimSprite* sprite, const ScreenPoint& sp, i16 corner_set) {
    sprite_anim_step(sprite, &sp.x, sp.ot_entry, u16(sp.scale), corner_set);
}

// A box of the given size centred on the shot (z = 0), set for this frame.
void place_box(CollisionShape* box, const ShotRecord* s, i32 half) {
    // The box is given by its low corner, so half must be half the edge passed to shape_init_box:
    // 640 for the 1280 boxes of types 4 and 10.
    box->box.x = s->position[0] - half;
    box->box.y = s->position[1] - half;
    box->box.z = 0;
}

// A player's weapon hit the shape in the last collision pass.
bool weapon_hit(const CollisionShape* shape) { return (shape->result & 3) != 0; }

// ---- Type 0: spinning bullet ------------------------------------------------------

i32 spinning_bullet_run(void* record) {
    auto* e = static_cast<SpinningBulletShot*>(record);
    ShotRecord& s = e->shot;
    s.position[0] += s.velocity[0];
    s.position[1] += s.velocity[1];
    const LongVector p = position_of(&s);
    // The player test comes before the window test, so a shot that reaches the player in the frame
    // it leaves the window still counts as a hit.
    if (tallied(point_hits_player(&p))) {
        burst_at(p, velocity_of(&s), 2048);
        return end(e);
    }
    ScreenPoint sp{};
    if (project_point(&sp, 0, s.position, depth_of(&s)) != 0) return end(e);
    // Grace frames suspend the window test, which lets a shot be fired from outside the screen. A
    // failed projection ends the shot even during grace.
    if (e->grace > 0) --e->grace;
    else if (!inside(sp, -176, 176, -128, 136)) return end(e);
    ++e->counter;
    // The corner set runs through 1 to 16: counter 15 gives 16, counter 16 wraps to 1. Set 0 is
    // not used here.
    draw_sprite(&e->sprite, sp, i16((e->counter & 15) + 1));
    return 0;
}

// ---- Type 1: bullet from the depth ------------------------------------------------

constexpr i32 kPlaneDepth = 1408;

// Scale in 4096ths, full size at kPlaneDepth: sz 2816 gives 2048, half size. A zero sz gets a
// small fixed scale instead of a division by zero.
i32 perspective_of(i32 sz) { return sz ? kPlaneDepth * 4096 / sz : 100; }

void set_grey(AnimSprite* sprite, u8 grey) {
    // Both quads are set because drawing alternates between them by buffer; changing one would
    // make the shot flicker.
    for (PacketFT4& q : sprite->quads) q.r = q.g = q.b = grey;
}

// The screen point of (x, y, 0) and the perspective of (x, y, z).
struct DepthView {
    effect_draw::Projected plane, body;
};
DepthView view_of(const ShotRecord& s) {
    // Both projections below use this matrix, so it has to be loaded first.
    load_eye_matrix();
    const i32 flat[3] = {s.position[0], s.position[1], 0};
    return {effect_draw::project(effect_draw::geometry_point(flat)),
            effect_draw::project(effect_draw::geometry_point(s.position))};
}

// The shot starts at a negative z and closes in on z = 0, while x and y are kept as the point on
// the play plane where it appears on screen. The plane point therefore places the picture and the
// body point supplies size and sorting depth.
i32 depth_bullet_run(void* record) {
    auto* e = static_cast<DepthBulletShot*>(record);
    ShotRecord& s = e->shot;
    // Far from the plane the sideways motion is scaled by the perspective left by the previous
    // frame or the entry, so the shot seems slower in the distance: velocity 400 at perspective
    // 2048 moves 200.
    if (s.position[2] < -512 && e->perspective < 4096) {
        s.position[0] += (s.velocity[0] * e->perspective) >> 12;
        s.position[1] += (s.velocity[1] * e->perspective) >> 12;
    } else {
        s.position[0] += s.velocity[0];
        s.position[1] += s.velocity[1];
    }
    if (s.position[2] != 0) {
        // The step is at most a quarter of the distance left. With velocity 600, z -2000 moves by
        // 500, and z -640 moves by 160 to -480, which is inside the 512 band and snaps to 0.
        // Without the snap the shift would round the step down to nothing just short of the plane.
        s.position[2] += std::min(s.velocity[2], -s.position[2] >> 2);
        if (s.position[2] >= -512) {
            s.position[2] = 0;
            s.velocity[2] = 0;
            set_grey(&e->sprite, 224);
        }
    }
    const DepthView view = view_of(s);
    LongVector hit_point = position_of(&s);
    // Until the shot reaches the plane its x and y do not describe its place in depth, so the hit
    // point is worked out from the screen point and the current z. The conversion works in
    // geometry units, hence the division and the multiplications by 32.
    if (s.position[2] < 0) {
        i32 out[3];
        if (!view.plane.ok() ||
            !screen_point_to_playfield(view.plane.xy.x, view.plane.xy.y, s.position[2] / 32,
                                       g_camera_state.eye_offset_x_gu, out))
            return end(e);
        hit_point = {out[0] * 32, out[1] * 32, out[2] * 32};
    }
    if (tallied(point_hits_player_near(&hit_point))) {
        burst_at(hit_point, velocity_of(&s), 2048);
        return end(e);
    }
    const ScreenXY at = view.plane.xy;
    // The tested point is the one on the plane, and the window is wider than that of the other
    // bullets because the streak extends to both sides of it.
    if (!view.plane.ok() || at.x < -184 || at.x > 184 || at.y < -136 || at.y > 152) return end(e);
    // Refreshed here for two users: the quad below and the sideways motion of the next frame.
    e->perspective = u16(perspective_of(view.body.sz));
    sprite_anim_advance(&e->sprite);
    const LongVector p = position_of(&s);
    const i32 angle = -heading_screen_angle(&p, i16(s.angle));
    // A 17 by 3 streak at full scale, in the order top left, top right, bottom left, bottom right.
    // At perspective 2048 the x offsets -9 and 8 become -5 and 4, as the shift rounds down.
    const i32 xs[4] = {-9, 8, -9, 8}, ys[4] = {-2, -2, 1, 1};
    PacketFT4* q = &e->sprite.quads[effect_draw::buffer()];
    ScreenXY* corners[4] = {&q->xy0, &q->xy1, &q->xy2, &q->xy3};
    for (int i = 0; i < 4; ++i)
        *corners[i] = effect_draw::turned(at.x, at.y, (xs[i] * e->perspective) >> 12, (ys[i] * e->perspective) >> 12,
                                          angle);
    effect_draw::link_clamped((view.body.sz >> 2) + depth_of(&s) - 128, view.body.flag, q);
    return 0;
}

// ---- Type 2: stretching beam ------------------------------------------------------

u16& beam_length(StretchingBeamShot* e) { return e->ex.extra2; }
// Shares the aim-kind word, so once the entry has stored the grace the aim kind is gone.
u16& beam_grace(StretchingBeamShot* e) { return e->ex.aim_kind; }

// The beam's half length (geometry units) and its half width vector.
i32 half_length(const StretchingBeamShot* e) { return e->extension / 32 + 56 + 2 * e->widening; }

// Builds a rectangle around the shot's position, turned to its heading. Corners 0 and 2 are the
// tail end, 1 and 3 the head; 0 and 1 share a long side. The factor 16 gives the square root and
// arctangent more precision and is divided out of r again: extension 640 with hx 56 makes a half
// length of 76, so vx is 1216.
void build_corners(StretchingBeamShot* e, i32 hx, i32 hy) {
    const ShotRecord& s = e->ex.shot;
    const i32 vx = (e->extension / 32 + hx) * 16, vy = hy * 16;
    const i32 a = fixed_atan2(vy, vx);
    const i32 r = fixed_sqrt(vx * vx + vy * vy) / 16;
    const i32 heading = s.angle >> 4;
    const i32 angles[4] = {heading + 2048 - a, heading + a, heading + 2048 + a, heading - a};
    const ShortVector c = effect_draw::geometry_point(s.position);
    for (int i = 0; i < 4; ++i)
        e->corners[i] = effect_draw::short_vector(c.x + ((effect_draw::cos_of(angles[i]) * r) >> 12),
                                                  c.y + ((effect_draw::sin_of(angles[i]) * r) >> 12), c.z);
}

i32 beam_break(void* record) {
    auto* e = static_cast<StretchingBeamShot*>(record);
    ShotRecord& s = e->ex.shot;
    // One burst per 1024 of speed, at least one, so a speed of 2048 gives two.
    const i32 n = std::max(s.speed >> 10, 1);
    const i32 span = 2 * half_length(e) * 32;
    const LongVector v = velocity_of(&s);
    for (i32 i = 0; i < n; ++i) {
        // Places each burst in the middle of one of n equal parts of the beam. For n = 2 the
        // offsets are a quarter of the span behind and ahead of the centre; for n = 1 the offset
        // is 0.
        const i32 offset = span * (2 * i + 1 - n) / (2 * n);
        burst_at({s.position[0] + along_x(s.angle, offset), s.position[1] + along_y(s.angle, offset), s.position[2]},
                 v, 2048);
    }
    return end(e);
}

i32 stretching_beam_run(void* record) {
    auto* e = static_cast<StretchingBeamShot*>(record);
    ShotRecord& s = e->ex.shot;
    auto* anchor = from32<EffectRecord>(e->ex.anchor);
    // The anchor can end before the beam does, so its state is checked each frame before its
    // position is used. Once released, the beam goes on from its own last position.
    if (e->anchored && anchor && !anchor->state) {
        e->anchored = 0;
        e->ex.anchor = 0;
        anchor = nullptr;
    }
    i32 base[2] = {s.position[0], s.position[1]};
    if (e->anchored && anchor) {
        base[0] = anchor->position[0] + e->ex.base[0];
        base[1] = anchor->position[1] + e->ex.base[1];
    }
    const i32 length = beam_length(e);
    if (e->phase == kBeamGrowing) {
        e->extension = i16(e->extension + s.speed);
        // Growth stops at half the length; the widening phase adds the other half. The velocity is
        // first set here, as the growing phase moves by heading and speed alone.
        if (e->extension > length / 2) {
            e->extension = i16(length / 2);
            e->phase = kBeamWidening;
            velocity_from_angle(&s);
        }
        // An anchored beam is placed afresh from its anchor and needs the whole extension; a free
        // one adds one step to where it was. Either way the centre advances as fast as the half
        // length grows, so the tail stays at the muzzle.
        const i32 reach = e->anchored ? e->extension : s.speed;
        s.position[0] = base[0] + along_x(s.angle, reach);
        s.position[1] = base[1] + along_y(s.angle, reach);
        build_corners(e, 56, -36);
    } else if (e->phase == kBeamWidening) {
        e->extension = i16(std::min<i32>(e->extension + s.speed, length));
        // Both the length and the twelve widening steps must be complete, because the free phase
        // no longer rebuilds the corners. Doubling speed and velocity together undoes the halving
        // made in the entry.
        if (e->extension >= length && e->widening >= 12) {
            e->phase = kBeamFree;
            s.speed = i16(s.speed * 2);
            for (i32& v : s.velocity) v *= 2;
        }
        for (int i = 0; i < 3; ++i) s.position[i] += s.velocity[i];
        // As widening goes from 0 to 12 the half length gains 24 units, while hy goes from -36 to
        // -12, so the quad gets longer and slimmer. half_length adds the same 2 * widening and
        // must be kept in step with this.
        build_corners(e, 56 + 2 * e->widening, -36 + 2 * e->widening);
        if (e->widening < 12) ++e->widening;
    } else {
        for (int i = 0; i < 3; ++i) s.position[i] += s.velocity[i];
        // The shape is final, so the corners are shifted with the shot instead of being
        // recomputed.
        for (ShortVector& c : e->corners) {
            c.x = i16(c.x + (s.velocity[0] >> 5));
            c.y = i16(c.y + (s.velocity[1] >> 5));
            c.z = i16(c.z + (s.velocity[2] >> 5));
        }
    }
    sprite_anim_advance(&e->sprite);
    PacketFT4* q = &e->sprite.quads[effect_draw::buffer()];
    load_eye_matrix();
    i32 cue = 0;
    u32 flag = 0;
    const i32 depth = project_four_average_depth(&e->corners[0], &e->corners[1], &e->corners[2], &e->corners[3],
                                                 &q->xy0, &q->xy1, &q->xy2, &q->xy3, &cue, &flag);
    if (beam_grace(e) > 0) --beam_grace(e);
    else if (shot_off_screen(q)) return end(e);
    const i32 hl = half_length(e) * 32;
    // The deadly part runs from a quarter of the half length behind the centre to three quarters
    // ahead, leaving out both ends of the quad. A half length of 2560 covers -640 to 1920.
    const LongVector a{s.position[0] - along_x(s.angle, hl / 4), s.position[1] - along_y(s.angle, hl / 4), s.position[2]};
    const LongVector b{s.position[0] + along_x(s.angle, hl * 3 / 4), s.position[1] + along_y(s.angle, hl * 3 / 4),
                       s.position[2]};
    // A hit that by_special rejects is still tallied, but the beam flies on. One it accepts hands
    // over to beam_break.
    if (by_special(tallied(segment_hits_player(&a, &b)))) {
        s.state = beam_break;
        return 1;
    }
    effect_draw::link_clamped(depth + depth_of(&s) - 128, effect_draw::failure_marked(flag), q);
    return 0;
}

// ---- Type 4: destructible bullet ---------------------------------------------------

i32 destructible_bullet_run(void* record) {
    auto* e = static_cast<DestructibleBulletShot*>(record);
    ShotRecord& s = e->shot;
    s.position[0] += s.velocity[0];
    s.position[1] += s.velocity[1];
    place_box(&e->box, &s, 640);
    // The result read here belongs to the box submitted last frame, so it is checked before this
    // frame's submit. A shot destroyed by a weapon is also not tested against the player any more.
    if (weapon_hit(&e->box)) {
        encroachment_target_add(-655);
        shape_award_score(&e->box, 10);
        return shot_explode_small(e);
    }
    const LongVector p = position_of(&s);
    if (tallied(point_hits_player(&p))) return shot_explode_small(e);
    ScreenPoint sp{};
    if (project_point(&sp, 0, s.position, depth_of(&s)) != 0 || !inside(sp, -176, 176, -128, 136)) return end(e);
    // Submitted after every test that can end the shot, so an ended shot leaves no box for the
    // next collision pass.
    shape_submit_box(&e->box);
    ++e->counter;
    draw_sprite(&e->sprite, sp, i16((e->counter & 15) + 1));
    return 0;
}

// ---- Type 10: spread shell --------------------------------------------------------

i32 spread_shell_run(void* record) {
    auto* e = static_cast<SpreadShellShot*>(record);
    ShotRecord& s = e->shot;
    for (int i = 0; i < 3; ++i) s.position[i] += s.velocity[i];
    place_box(&e->box, &s, 640);
    if (weapon_hit(&e->box)) {
        encroachment_target_add(-655);
        shape_award_score(&e->box, 10);
        return shot_explode_puff(e);
    }
    const LongVector p = position_of(&s);
    if (tallied(point_hits_player(&p))) return shot_explode_puff(e);
    ScreenPoint sp{};
    if (project_point(&sp, 0, s.position, depth_of(&s)) != 0 || !inside(sp, -176, 176, -128, 136)) return end(e);
    shape_submit_box(&e->box);
    // The counter goes up once per surviving frame and is compared for equality, so it must not
    // skip a value.
    if (e->counter == e->fuse) {
        AimPoint from{p.x, p.y, p.z, 0};
        // The aim has 4096 units per turn; shot angles have 65536, hence the 16.
        const i32 aim = aim_at_player(4, &from) * 16;
        const i32 n = e->count;
        for (i32 k = 0; k < n; ++k) {
            // Centres the fan on the aim. With 3 bullets and step 4096 the offsets are -4096, 0
            // and 4096. The halving is in integers, so 4 bullets lie at -1, 0, 1 and 2 steps. The
            // cast wraps the angle within one turn.
            const AnglePair pair{u16(aim - (n - 1) / 2 * e->step + k * e->step), 0};
            spawn_shot(kShotSpinningBullet, &p, 5, &pair, s.speed, 0, 2);
        }
        return shot_explode_puff(e);
    }
    draw_sprite(&e->sprite, sp, 1);
    ++e->counter;
    return 0;
}

}  // namespace

// ---- Entries ---------------------------------------------------------------------

i32 shot_spinning_bullet_init(void* record) {
    auto* e = static_cast<SpinningBulletShot*>(record);
    ShotRecord& s = e->shot;
    velocity_from_angle(&s);
    u32 variant = s.parameter & 15;
    // Variants above 4 fall back to 0 before they select a script and corner table.
    if (variant > 4) variant = 0;
    corner_sprite(&e->sprite, bullet_script(variant), bullet_corners(variant));
    e->grace = u16((s.parameter >> 8) & 0xFF);
    fire_with_spark(s, -64, 49);
    return shot_under_way(s, spinning_bullet_run, shot_explode);
}

i32 shot_depth_bullet_init(void* record) {
    auto* e = static_cast<DepthBulletShot*>(record);
    ShotRecord& s = e->shot;
    velocity_from_angle_to_plane(&s);
    corner_sprite(&e->sprite, streak_script(s.parameter & 15), nullptr);
    sprite_quad_init(&e->sprite);
    // A shot from the depth starts dark; the run state raises the grey to 224 when it reaches the
    // plane.
    if (s.position[2] != 0) set_grey(&e->sprite, 104);
    fire_at_muzzle(s, 49, [&s](const LongVector& p) {
        spawn_spark_toward(&p, i16(s.angle), 6144, i16(depth_of(&s) - 512));
    });
    load_eye_matrix();
    const effect_draw::Projected at = effect_draw::project(effect_draw::geometry_point(s.position));
    e->perspective = u16(perspective_of(at.sz));
    i32 out[3];
    // Replaces x and y by the point of the play plane seen at the same screen spot, which is what
    // the run state expects, while z keeps the real depth. The muzzle effect above needs the true
    // start point and so has to come first.
    if (!screen_point_to_playfield(at.xy.x, at.xy.y, 0, g_camera_state.eye_offset_x_gu, out)) return end(e);
    s.position[0] = out[0] * 32 + s.velocity[0];
    s.position[1] = out[1] * 32 + s.velocity[1];
    return shot_under_way(s, depth_bullet_run, shot_explode);
}

i32 shot_stretching_beam_init(void* record) {
    auto* e = static_cast<StretchingBeamShot*>(record);
    ShotRecord& s = e->ex.shot;
    corner_sprite(&e->sprite, beam_script(s.parameter & 1), nullptr, true);
    // The spawner gives the length in geometry units and the same word then holds it in position
    // units: 64 becomes 2048, and 0 selects 5120. The extension it limits is an i16, so the given
    // value should not exceed 1023.
    beam_length(e) = e->ex.extra2 ? u16(e->ex.extra2 * 32) : 5120;
    e->anchored = e->ex.anchor != 0;
    beam_grace(e) = u16((s.parameter >> 8) & 0xFF);
    e->phase = kBeamGrowing;
    // Only x and y are offsets from the anchor; base z is taken as it is.
    if (e->anchored) {
        const auto* anchor = from32<EffectRecord>(e->ex.anchor);
        s.position[0] = anchor->position[0] + e->ex.base[0];
        s.position[1] = anchor->position[1] + e->ex.base[1];
        s.position[2] = e->ex.base[2];
    }
    const LongVector p = position_of(&s);
    if (muzzle_on(&s)) spawn_effect_type33(&p, 4096, i16(depth_of(&s) - 256), 0);
    // Moves the centre 2560 units along the heading. An anchored beam is placed from its anchor
    // again in the run state, so this matters for free ones.
    s.position[0] += (effect_draw::cos_of(s.angle >> 4) * 5) >> 3;
    s.position[1] += (effect_draw::sin_of(s.angle >> 4) * 5) >> 3;
    // While the beam stretches, its centre and its half length each advance by speed, so at half
    // speed the tip already travels at the speed the spawner asked for.
    s.speed = i16(s.speed / 2);
    fire_sound(&s, 52);
    return shot_under_way(s, stretching_beam_run, beam_break);
}

i32 shot_destructible_bullet_init(void* record) {
    auto* e = static_cast<DestructibleBulletShot*>(record);
    ShotRecord& s = e->shot;
    velocity_from_angle(&s);
    corner_sprite(&e->sprite, destructible_script(), destructible_corners());
    shape_init_box(&e->box, 1280, 1280, 0);
    // The run state tests the player itself with point_hits_player, so the box stays out of the
    // body test.
    e->box.flags = kShapeNoBodyTest;
    fire_with_spark(s, -64, 49);
    return shot_under_way(s, destructible_bullet_run, shot_explode_small);
}

i32 shot_spread_shell_init(void* record) {
    auto* e = static_cast<SpreadShellShot*>(record);
    ShotRecord& s = e->shot;
    // Bits 0-3 hold the bullet count, 4-15 the angle step, 16-19 the speed class and 20-27 the
    // fuse. A zero field selects its default: 3 bullets, step 256, speed 2 and a random fuse of 29
    // to 92 frames.
    const u32 parameter = s.parameter;
    velocity_from_angle(&s);
    corner_sprite(&e->sprite, shell_script(), shell_corners());
    shape_init_box(&e->box, 1280, 1280, 0);
    e->box.flags = kShapeNoBodyTest;
    e->count = u8(parameter & 15 ? parameter & 15 : 3);
    const u32 step = (parameter >> 4) & 0xFFF;
    // From 4096 to 65536 units per turn: the default 256 becomes 4096, a sixteenth of a turn.
    e->step = u16((step ? step : 256) * 16);
    const u32 speed_class = (parameter >> 16) & 15;
    // From here on speed is the value handed to the bullets, classes 1 to 15 giving 0 to 14. The
    // shell's own velocity was derived from the old speed above, so that call must stay first.
    s.speed = i16(speed_class ? speed_class - 1 : 2);
    const u32 fuse = (parameter >> 20) & 0xFF;
    e->fuse = u8(fuse ? fuse : 29 + (library_rand() & 63));
    // The sound comes before the muzzle spark here.
    fire_sound(&s, 49);
    const LongVector p = position_of(&s);
    if (muzzle_on(&s)) spawn_spark(&p, i16(depth_of(&s) - 64));
    return shot_under_way(s, spread_shell_run, shot_explode_puff);
}
