// The enemy missiles: the missile (5), which slows and then speeds up to
// 1.25 times its speed, and the homing missile (6), which turns toward a
// player for 60 frames and leaves a ribbon. Both are models the player can
// shoot down or lock on to.
#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/enemies/shots/enemy_shot_parts.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/motion/steering.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/game_state.h"
#include "game/runtime/stage_ids.h"

using namespace shot_parts;

namespace {

// Runs two enemy missiles as state functions over a shot record. An init builds the model, sets up
// the hit box and lock target, and installs the run or rise state and the cancel state. A run
// frame takes the damage step first, then moves and draws, so a missile that has ended is not
// drawn again. Drawing leaves behind the matrix from which the tail point for puffs and ribbon is
// taken, so it has to come before them. The model instance is freed in one place, which the homing
// missile reaches only after its ribbon has drained.
constexpr i32 kMissileHitPoints = 43;
constexpr u16 kMissileRadius = 2;
constexpr u16 kFlashClut = 0x463C;
constexpr i8 kAllParts[] = {0, -1};
constexpr i16 kStageUnderwater = kStage5;
constexpr i16 kTail[3] = {-72, -1, 0};
const RibbonColours kRibbonColours[2] = {{{160, 160, 224, 0}, {0, 0, 0, 0}}, {{80, 80, 112, 0}, {0, 0, 0, 0}}};

bool underwater() { return g_stage_id == kStageUnderwater; }

// The missile's model, or false when it cannot be built.
bool build_model(MissileBody& b) {
    // The entry lookup needs the file loaded, so a missing file ends the build here; both inits
    // then end the shot without a model to free.
    if (!g_resource_files[kMissileModelFile].data) return false;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kMissileModelFile, kMissileModelEntry));
    return model && model_instance_build(&b.model, model, 0);
}

void body_start(ShotRecord& s, MissileBody& b) {
    shape_init_box(&b.box, 512, 512, 0);
    target_init(&b.target, reinterpret_cast<const LongVector*>(s.position), kMissileHitPoints, kMissileRadius);
    b.flash = -1;
}

// Both missiles leave with a flash toward their heading and the same sound.
void launch(const ShotRecord& s) {
    fire_at_muzzle(s, 51, [&s](const LongVector& p) { spawn_flash_toward(&p, i16(s.angle), 4096); });
}

// The damage step of both missiles; true when the missile ended (its locks
// released, effects spawned).
bool damage_step(ShotRecord& s, MissileBody& b) {
    LockTarget& t = b.target;
    const LongVector p = position_of(&s), v = velocity_of(&s);
    const bool locked_hit = (t.frame_flags & kTargetKillerMask) != 0;
    if (locked_hit) {
        // Damage from a lock applies at any depth, unlike the box and player tests below. The
        // missile dies only below zero, so 43 points survive a total of 43 and fall to 44.
        t.hit_points -= t.damage;
        if (t.hit_points < 0) {
            lockable_destroyed(&t);
            target_award_score(&t, 50);
            spawn_destruction_effect_world(&t, kEffectExplosionSprite2, &p, &v, 2048, 0);
            return true;
        }
    }
    // The result read here belongs to a box submitted on an earlier frame, because this frame's
    // box goes in further down. Off the play plane it is ignored.
    const bool shot_hit = s.position[2] == 0 && (b.box.result & 3);
    if (s.position[2] == 0) {
        if (shot_hit) {
            t.hit_points -= b.box.damage;
            if (t.hit_points < 0) {
                lockable_destroyed(&t);
                shape_award_score(&b.box, 50);
                explode_world(s);
                return true;
            }
        }
        // Contact with the player ends the missile without a score or the encroachment change, so
        // the locks are released directly and not through lockable_destroyed.
        if (tallied(point_hits_player(&p))) {
            explode_world(s);
            target_release_locks(&t);
            return true;
        }
    }
    model_parts_flash(&b.flash, &b.model, locked_hit || shot_hit, kFlashClut, kAllParts);
    // The box is 512 on a side, so taking off 256 centres it on the missile.
    b.box.box.x = s.position[0] - 256;
    b.box.box.y = s.position[1] - 256;
    b.box.box.z = 0;
    if (s.position[2] == 0) shape_submit_box(&b.box);
    target_update(&t);
    // The bounds are tested after target_update and end the missile without an explosion. The
    // locks must still be released, since the caller only frees the model.
    if (t.screen_x < -184 || t.screen_x > 184 || t.screen_y < -136 || t.screen_y > 152) {
        target_release_locks(&t);
        return true;
    }
    return false;
}

// Draws the model lit through the eye matrix; the transform stays loaded.
void draw_model(ShotRecord& s, MissileBody& b) {
    // Record angles have 65,536 units per turn and the matrix takes 4,096, hence the division by
    // 16. Positions carry 5 fraction bits, which the shifts below drop.
    rot_matrix_zyx(s.angle / 16, s.pair_second / 16, s.zero / 16, &b.matrix);
    b.matrix.t[0] = s.position[0] >> 5, b.matrix.t[1] = s.position[1] >> 5, b.matrix.t[2] = s.position[2] >> 5;
    setup_object_play_lit(&b.matrix);
    model_draw_biased(&b.model, depth_of(&s));
}

// The tail point of the model (world units).
LongVector tail_point(const ShotRecord& s, const MissileBody& b) {
    const ShortVector tail = effect_draw::short_vector(kTail[0], kTail[1], kTail[2]);
    LongVector r;
    // Uses the matrix draw_model built this frame; called earlier, it would give the tail at the
    // previous attitude. The rotated offset is in model units, so it is scaled by 32 before being
    // added to the position.
    apply_matrix(&b.matrix, &tail, &r);
    return {s.position[0] + r.x * 32, s.position[1] + r.y * 32, s.position[2] + r.z * 32};
}

void puff(const ShotRecord& s, const MissileBody& b, u32 type) {
    const LongVector at = tail_point(s, b);
    spawn_effect_at(type, &at, nullptr, 1024, -64);
}

i32 finish(void* record, MissileBody& b) {
    // The model goes back before the record ends, because the record holds the instance.
    model_instance_free(&b.model);
    return end(record);
}

// ---- Type 5: missile ------------------------------------------------------------

i32 missile_cancel(void* record) {
    auto* e = static_cast<MissileShot*>(record);
    target_release_locks(&e->body.target);
    explode_world(e->shot);
    return finish(e, e->body);
}

i32 missile_run(void* record) {
    auto* e = static_cast<MissileShot*>(record);
    ShotRecord& s = e->shot;
    MissileBody& b = e->body;
    if (damage_step(s, b)) return finish(e, b);
    if (b.counter < e->slow_frames) {
        // Takes the same fraction off each axis: with 18 frames, 640 loses 35 and becomes 605. The
        // division truncates, so a component smaller than slow_frames stops shrinking. s.speed is
        // left alone.
        for (i32& v : s.velocity) v -= v / e->slow_frames;
    } else if (b.counter == e->slow_frames) {
        e->accelerating = 1;
    }
    if (e->accelerating) {
        // Speed resumes from the 640 set at init, not from the slowed velocity. With a final speed
        // of 2560 the step is 80, so the top is reached after 24 frames; the minimum keeps it from
        // overshooting.
        s.speed = i16(std::min<i32>(s.speed + b.final_speed / 32, b.final_speed));
        velocity_from_angle(&s);
    }
    for (int i = 0; i < 3; ++i) s.position[i] += s.velocity[i];
    draw_model(s, b);
    if ((b.counter & 1) == 0) puff(s, b, underwater() ? kEffectSmallSprite5 : kEffectFlashSprite);
    ++b.counter;
    return 0;
}

// ---- Type 6: homing missile -------------------------------------------------------

void homing_drop_target(HomingMissileShot* e) {
    // Selector 3 is exempt; other values are masks against the targetable players. Once cleared,
    // the target is not set again for them, and the missile keeps its last heading.
    if (e->selector != 3 && !(g_players_targetable & e->selector)) e->target_player = nullptr;
}

void homing_turn(HomingMissileShot* e) {
    const PlayerRecord* t = e->target_player.get();
    if (!t) return;
    ShotRecord& s = e->shot;
    const i32 want = fixed_atan2(t->y - s.position[1], t->x - s.position[0]) & 4095;
    // Wraps the difference into -2048..2047 so the turn takes the shorter way. From heading 4000
    // to 100 it gives 196, not -3900; with a turn rate of 64 the heading becomes 4064.
    const i32 diff = ((want - e->heading + 2048) & 4095) - 2048;
    const i32 step = std::clamp<i32>(diff, -e->turn_rate, e->turn_rate);
    e->heading = u16((e->heading + step) & 4095);
    s.angle = u16(e->heading * 16);
}

void homing_steer(ShotRecord& s) {
    // Closes a quarter of the gap to the wanted velocity each frame, so the path curves behind the
    // heading instead of snapping to it.
    s.velocity[0] += (along_x(s.angle, s.speed) - s.velocity[0]) >> 2;
    s.velocity[1] += (along_y(s.angle, s.speed) - s.velocity[1]) >> 2;
}

// The model, the ribbon and the engine glow.
void homing_draw(HomingMissileShot* e) {
    ShotRecord& s = e->shot;
    draw_model(s, e->body);
    const ShortVector glow[4] = {effect_draw::short_vector(0, -28, 0), effect_draw::short_vector(-60, -28, 0),
                                 effect_draw::short_vector(0, 28, 0), effect_draw::short_vector(-60, 28, 0)};
    sprite_anim_advance(&e->glow);
    PacketFT4* q = &e->glow.quads[effect_draw::buffer()];
    i32 cue = 0;
    u32 flag = 0;
    // Projects with the transform draw_model left loaded, which puts the glow in the model's
    // space, from its origin back to x = -60.
    const i32 z = project_four(&glow[0], &glow[1], &glow[2], &glow[3], &q->xy0, &q->xy1, &q->xy2, &q->xy3, &cue, &flag);
    effect_draw::link_clamped(z + depth_of(&s), effect_draw::failure_marked(flag), q);
    // There is no ribbon underwater, where puffs are used instead, so the pointer has to be
    // tested.
    if (Ribbon* r = e->ribbon.get()) {
        const LongVector tail = tail_point(s, e->body);
        const i32 at[3] = {tail.x, tail.y, tail.z};
        ribbon_push(r, at);
        ribbon_draw(r);
    }
}

i32 homing_drain(void* record) {
    auto* e = static_cast<HomingMissileShot*>(record);
    if (Ribbon* r = e->ribbon.get()) {
        // A nonzero result means the tail has run out: the ribbon is freed, the pointer cleared
        // and the record finished in the same call. Without a ribbon the missile finishes at once.
        if (!ribbon_advance_tail(r)) {
            ribbon_draw(r);
            return 0;
        }
        ribbon_free(r);
        e->ribbon = nullptr;
    }
    return finish(e, e->body);
}

// The missile is gone; its ribbon fades out first.
i32 homing_ended(HomingMissileShot* e) {
    // The normal draw was skipped on this frame, so the ribbon is drawn here to avoid a gap. The
    // model stays allocated until homing_drain finishes.
    if (Ribbon* r = e->ribbon.get()) ribbon_draw(r);
    e->shot.state = homing_drain;
    return 0;
}

i32 homing_cancel(void* record) {
    auto* e = static_cast<HomingMissileShot*>(record);
    target_release_locks(&e->body.target);
    explode_world(e->shot);
    return homing_ended(e);
}

i32 homing_run(void* record) {
    auto* e = static_cast<HomingMissileShot*>(record);
    ShotRecord& s = e->shot;
    MissileBody& b = e->body;
    if (damage_step(s, b)) return homing_ended(e);
    homing_drop_target(e);
    if (e->phase == 0) {
        // For the first 31 counts the missile coasts and slows while only its heading turns. Then
        // the turn rate is quartered and the counter restarts, which opens a fresh 60-frame homing
        // window.
        if (b.counter > 30) {
            e->turn_rate = u16(e->turn_rate / 4);
            e->phase = 1;
            b.counter = 0;
        } else {
            s.velocity[0] -= s.velocity[0] / 32;
            s.velocity[1] -= s.velocity[1] / 32;
        }
    }
    if (e->selector == 3) e->target_player = &g_players[0];
    if (b.counter < 60) homing_turn(e);
    // Rolls on until the value wraps to zero. A risen missile starts at 49152 and gains 1024 or
    // 512 at a time, so it lands on zero exactly.
    if (s.pair_second) s.pair_second = u16(s.pair_second + 512);
    if (e->phase == 1) {
        s.speed = i16(std::min<i32>(s.speed + b.final_speed / 32, b.final_speed));
        if (s.speed >= b.final_speed) e->phase = 2;
    }
    // Phase 0 leaves the direction of flight alone; from phase 1 on the velocity follows the
    // heading, even after homing stops.
    if (e->phase != 0) homing_steer(s);
    for (int i = 0; i < 3; ++i) s.position[i] += s.velocity[i];
    homing_draw(e);
    if (underwater() && (b.counter & 1) == 0) puff(s, b, kEffectSmallSprite5);
    ++b.counter;
    return 0;
}

i32 homing_rise(void* record) {
    auto* e = static_cast<HomingMissileShot*>(record);
    ShotRecord& s = e->shot;
    MissileBody& b = e->body;
    if (s.position[2] >= 0) {
        s.position[2] = 0;
        s.velocity[2] = 0;
        // Gives homing_run its full 60 frames of turning, whatever the rise took.
        b.counter = 0;
        s.state = homing_run;
        return 1;
    }
    // Sideways motion begins within 8192 of the plane; farther down the missile only climbs and
    // turns its heading. No damage step runs during the rise, so it cannot be hit yet.
    if (s.position[2] >= -8192) {
        // Slows the climb by an eighth while it is above 128. The last cut can reach 113 but not
        // zero, so the missile still arrives.
        if (s.velocity[2] > 128) s.velocity[2] -= s.velocity[2] >> 3;
        s.pair_second = u16(s.pair_second + 1024);
        if (e->phase == 0) {
            e->turn_rate = u16(e->turn_rate / 4);
            // Moving to phase 1 here quarters the turn rate once and makes homing_run skip its
            // coasting phase.
            e->phase = 1;
        }
        s.speed = i16(s.speed - s.speed / 32);
        homing_steer(s);
        s.position[0] += s.velocity[0];
        s.position[1] += s.velocity[1];
    }
    homing_turn(e);
    s.position[2] = std::min(s.position[2] + s.velocity[2], 0);
    homing_draw(e);
    if (underwater() && (b.counter & 3) == 0) puff(s, b, kEffectSmallSprite5);
    ++b.counter;
    return 0;
}

}  // namespace

i32 shot_missile_init(void* record) {
    auto* e = static_cast<MissileShot*>(record);
    ShotRecord& s = e->shot;
    MissileBody& b = e->body;
    if (!build_model(b)) return end(e);
    body_start(s, b);
    // Must be taken before the speed is replaced by 640: a speed of 2048 gives 2560.
    b.final_speed = u16(s.speed + s.speed / 4);
    s.speed = 640;
    velocity_from_angle(&s);
    // The velocity was set from the old angle, so the missile slows along its launch direction and
    // then accelerates along the turned one. Clearing the field keeps draw_model from using it as
    // a rotation.
    if (s.pair_second) {
        s.angle = u16(s.angle + s.pair_second);
        s.pair_second = 0;
        e->turn_flag = 1;
    }
    e->slow_frames = u8(s.parameter & 0xFF ? s.parameter & 0xFF : 18);
    launch(s);
    return shot_under_way(s, missile_run, missile_cancel);
}

i32 shot_homing_missile_init(void* record) {
    auto* e = static_cast<HomingMissileShot*>(record);
    ShotRecord& s = e->shot;
    MissileBody& b = e->body;
    if (!build_model(b)) return end(e);
    body_start(s, b);
    // A speed of 2048 gives (256 + 128) / 2 = 192. The floor of 64 leaves 16 after the later
    // quartering, so the missile can still turn.
    e->turn_rate = u16(std::clamp(((s.speed >> 3) + 128) / 2, 64, 512));
    e->heading = u16((s.angle >> 4) & 4095);
    u32 selector = s.parameter & 15;
    if (selector == 0) selector = 3;
    else if (selector >= 5 && selector <= 9) selector -= 5;
    if (selector == 4) selector = u32(g_players[0].index + 1);
    e->selector = u8(selector);
    e->target_player = &g_players[0];
    b.final_speed = u16(s.speed + 256);
    e->phase = 0;
    launch(s);
    if (!underwater()) e->ribbon = ribbon_create(6, 768, 3072, kRibbonColours, depth_of(&s));
    corner_sprite(&e->glow, missile_glow_script(), nullptr, true);
    sprite_quad_init(&e->glow);
    // Starting below the plane, the missile climbs at its launch speed with no sideways velocity.
    if (s.position[2] >= 0) {
        velocity_from_angle(&s);
        s.state = homing_run;
    } else {
        s.pair_second = u16(-16384);
        s.velocity[0] = s.velocity[1] = 0;
        s.velocity[2] = s.speed;
        s.state = homing_rise;
    }
    s.cancel_state = homing_cancel;
    return 1;
}
