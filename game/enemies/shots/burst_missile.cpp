/*
 * Runs a lockable missile as a pair of flight states that share one record and one ending. The
 * init function builds the model, flame and target, unpacks the spawn parameter, then installs the
 * rise or the fly-in by the sign of the starting z. On each pass a flight state settles damage
 * first, then moves, poses and draws, so a destroyed missile neither moves nor fires. Reaching the
 * goal fires the bullets, and endings inside a flight state go through finish. The turn_rate and
 * second_turn fields change meaning between the two flights, so a helper that reads them must know
 * which state is running.
 */
#include "game/enemies/shots/burst_missile.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/shots/stage14_launcher.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/motion/steering.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

using effect_draw::script;

constexpr auto kFlameScript = script<4>({0x4679, 0x2D, 128, 64, 16, 32, 4, 1, 1, true});

constexpr u16 kFlashClut = 18431;
constexpr i8 kFlashParts[] = {0, -1};
constexpr u16 kTargetRadius = 16;
constexpr i32 kGaugeOnKill = -1638;
constexpr u32 kScore = 50;
constexpr u16 kExplosionScale = 3072;
constexpr ScreenRect kScreen{-176, 176, -128, 136};
constexpr i32 kBrakeDepth = -8192;
constexpr i32 kGridLast = 47;
constexpr u32 kBulletParameter = 3;

BurstMissileRecord& missile(void* record) { return *static_cast<BurstMissileRecord*>(record); }

LongVector position_of(const ShotRecord& h) { return {h.position[0], h.position[1], h.position[2]}; }
LongVector velocity_of(const ShotRecord& h) { return {h.velocity[0], h.velocity[1], h.velocity[2]}; }

void explode(BurstMissileRecord& m) {
    const LongVector at = position_of(m.header), v = velocity_of(m.header);
    spawn_destruction_effect_world(&m.target, kEffectExplosionSprite2, &at, &v, kExplosionScale, 0);
}

// Clears the cancel state first, so the record no longer offers burst_missile_cancel while it
// waits for its end state to run.
i32 finish(BurstMissileRecord& m) {
    m.header.cancel_state = nullptr;
    return burst_missile_end(&m);
}

// Lock damage: true when it destroyed the missile.
bool lock_kill(BurstMissileRecord& m) {
    if (!(m.target.frame_flags & kTargetKillerMask)) return false;
    m.target.hit_points -= m.target.damage;
    // Zero hit points still survives: starting from 219, it takes 220 damage in total to destroy
    // the missile.
    if (m.target.hit_points >= 0) return false;
    target_release_locks(&m.target);
    encroachment_target_add(kGaugeOnKill);
    target_award_score(&m.target, kScore);
    explode(m);
    return true;
}

// Hit flash, target and screen bounds: false once it left the screen.
bool keep_on_screen(BurstMissileRecord& m) {
    model_parts_flash(&m.flash_state, &m.model, m.target.frame_flags & kTargetKillerMask, kFlashClut, kFlashParts);
    target_update(&m.target);
    const i16 point[2] = {m.target.screen_x, m.target.screen_y};
    // A result of 0 means the point lies inside the rectangle. On leaving, the locks are released
    // here, so the caller only has to finish.
    if (point_in_rect(point, &kScreen) == 0) return true;
    target_release_locks(&m.target);
    return false;
}

// Needs the matrix that pose built on the same pass. flame_scale is 4,096 for full size, so 2,048
// halves the flame. When the projection fails, only the flame is skipped, since the model has
// already been drawn.
void draw(BurstMissileRecord& m, i32 flame_scale) {
    ShotRecord& h = m.header;
    setup_object_play_lit(&m.matrix);
    model_draw_biased(&m.model, i16(h.extra) - 224);
    ScreenPoint sp;
    if (project_point(&sp, 0, h.position, i16(h.extra)) == 0)
        sprite_anim_step(&m.flame, &sp.x, sp.ot_entry, u16(sp.scale * flame_scale / 4096), 0);
}

// Record angles run 65,536 to a turn and the matrix call takes 4,096, hence the division by 16.
// The shift by 5 turns world units into geometry units, 32 to 1. The flight states add 1,024 to
// pair_second each pass, so a full roll takes 64 passes.
void pose(BurstMissileRecord& m) {
    ShotRecord& h = m.header;
    rot_matrix_zyx(h.angle / 16, h.pair_second / 16, h.zero / 16, &m.matrix);
    for (int i = 0; i < 3; ++i) m.matrix.t[i] = h.position[i] >> 5;
}

// Angle and step are in 65,536 to a turn, and the u16 sum wraps cleanly past a full turn. It also
// releases the locks, so callers go straight to finish.
void fire_bullets(BurstMissileRecord& m, u16 angle, u16 step, u16 extra) {
    ShotRecord& h = m.header;
    const LongVector at = position_of(h);
    for (u32 i = 0; i < m.bullet_count; ++i) {
        const AnglePair pair{angle, 0};
        spawn_shot(kShotSpinningBullet, &at, 5, &pair, m.bullet_class, extra, kShotNoSound | kBulletParameter);
        angle = u16(angle + step);
    }
    const LongVector v = velocity_of(h);
    spawn_smoke_puff(&at, &v, 6144, i16(h.extra));
    target_release_locks(&m.target);
}

}  // namespace

i32 burst_missile_init(void* record) {
    BurstMissileRecord& m = missile(record);
    ShotRecord& h = m.header;
    ModelData* model = model_in_file(kStage14BossFile, kBurstMissileModelEntry + 1);
    if (!model || !model_instance_build(&m.model, model, 0)) {
        // Both failures, no model data and no instance, leave through here before the target,
        // sound or cancel state is set up, so the model is all there is to give back.
        model_instance_free(&m.model);
        h.state = nullptr;
        return 0;
    }
    anim_sprite_init(&m.flame, kFlameScript.data());
    for (PacketFT4& q : m.flame.quads) set_packet_semi_transparent(&q, 1);
    const LongVector* at = reinterpret_cast<const LongVector*>(h.position);
    target_init(&m.target, at, kBurstMissileHitPoints, kTargetRadius);
    velocity_from_angle(&h);
    h.velocity[2] = h.speed;
    const u32 p = h.parameter;
    m.aim_selector = u16(p & 0xFF);
    m.target_kind = u8((p >> 8) & 15);
    m.bullet_count = u8((p >> 16) & 7);
    if (m.bullet_count == 0) m.bullet_count = 4;
    const u32 class_field = (p >> 19) & 7;
    // The field holds the class plus one so that class 0 can be asked for: 1 gives class 0, while
    // 0 gives the default class 2.
    m.bullet_class = u8(class_field ? class_field - 1 : 2);
    const u32 spread = (p >> 22) & 0xFF;
    m.spread = u16((spread ? spread : 24) * 256);
    m.second_turn = i16((g_rank + 256) / 2);
    m.heading_store = h.angle;
    // The heading has to be turned into velocity and stored before this reset, because the pose
    // and the steering start from angle 0.
    h.angle = 0;
    m.flash_state = -1;
    m.counter = 0;
    m.slowed = 0;
    h.cancel_state = burst_missile_cancel;
    if (h.position[2] < 0) {
        // Faster missiles turn faster: speed 1,024 gives (128 + 128) / 2 = 128, and the upper
        // limit of 512 is reached at speed 7,168.
        m.turn_rate = i16(std::clamp((h.speed / 8 + 128) / 2, 64, 512));
        if (m.aim_selector < 16) {
            // From here aim_selector is a flag and no longer the parameter's value. At the burst,
            // non-zero aims the ring at a player and 0 starts it at a random angle.
            m.aim_selector = 1;
            if (m.target_kind == 0) {
                m.target_point[0] = g_players[0].x;
                m.target_point[1] = g_players[0].y;
                m.target_point[2] = 0;
                m.aim_selector = 0;
            } else {
                m.target_point[0] = m.target_point[1] = m.target_point[2] = 0;
            }
        } else {
            // The grid has 32 points; a larger selector aims at the last.
            const i32 g = std::min<i32>(m.aim_selector, kGridLast) - 16;
            m.aim_selector = 0;
            i32 w[3] = {};
            // The grid is 8 columns by 4 rows, 32 pixels apart. Selector 27 gives g = 11, column 3
            // and row 1, which is screen point (-16, -32).
            screen_point_to_playfield(i16(-112 + 32 * (g % 8)), i16(-32 * (g / 8)), 0,
                                      g_camera_state.eye_offset_x_gu, w);
            geometry_to_world_units(w);
            for (int i = 0; i < 3; ++i) m.target_point[i] = w[i];
        }
        // The turn rate and the starting z velocity were both taken from the speed before this
        // increase.
        h.speed = i16(h.speed * 3 / 2);
        spawn_effect_type37(at, 4096, i16(i16(h.extra) - 32), 0);
        if (!(p & kShotNoSound)) se_play(17, 5);
        h.state = burst_missile_rise;
        return 1;
    }
    const i32 distance = (p & 0xFFFF) ? i32(p & 0xFFFF) : 1024;
    m.turn_rate = 0x800;  // the size
    // Distance counts 32 world units each and speed is world units a pass: distance 1,024 at speed
    // 512 flies for 64 passes. Speed 0 gives no flight, so the missile fires on its first pass
    // unless something ends it sooner.
    m.second_turn = i16(h.speed ? distance * 32 / h.speed : 0);  // the flight frames
    if (!(p & kShotNoSound)) se_play(17, 5);
    shape_init_box(&m.box, m.turn_rate, m.turn_rate, 0);
    m.box.flags |= kShapeNoHoming;
    h.state = burst_missile_fly_in;
    spawn_spark_scaled(at, 6144, i16(i16(h.extra) - 128));
    return 0;
}

i32 burst_missile_rise(void* record) {
    BurstMissileRecord& m = missile(record);
    ShotRecord& h = m.header;
    if (lock_kill(m)) return finish(m);
    if (!keep_on_screen(m)) return finish(m);
    const LongVector at = position_of(h);
    aim_lead_at_player(&at, h.velocity, m.target_point, u8(m.aim_selector), &h.angle, m.turn_rate, m.second_turn,
                       h.speed);
    if (h.position[2] < 0) {
        if (h.position[2] >= kBrakeDepth) {
            // Within 8,192 world units of the plane the climb loses a sixteenth each pass. The 128
            // threshold keeps this braking from stalling the missile short of the plane.
            if (h.velocity[2] > 128) h.velocity[2] -= h.velocity[2] / 16;
            // The flag makes the quartering happen once; repeated each pass, it would soon bring
            // the turn rate to 0.
            if (!m.slowed) {
                m.slowed = 1;
                m.turn_rate = i16(m.turn_rate / 4);
            }
            h.speed = i16(h.speed - h.speed / 32);
        }
        h.pair_second = u16(h.pair_second + 1024);
        for (int i = 0; i < 3; ++i) h.position[i] += h.velocity[i];
        pose(m);
        draw(m, 4096);
        ++m.counter;
        return 0;
    }
    // Four bullets give a step of 1,024, which becomes 16,384 after the factor of 16, a quarter
    // turn. With one bullet the step wraps to 0, which is harmless as it is never used for a
    // second one.
    const u16 step = u16(4096 / m.bullet_count);
    u16 angle;
    if (m.aim_selector) {
        AimPoint a{h.position[0], h.position[1], h.position[2], 0};
        angle = u16(aim_at_player(3, &a) * 16);
    } else {
        // A start angle within one gap is enough, because the evenly spaced ring repeats after
        // each step.
        angle = u16(library_rand() % (step * 16));
    }
    fire_bullets(m, angle, u16(step * 16), h.extra);
    return finish(m);
}

i32 burst_missile_fly_in(void* record) {
    BurstMissileRecord& m = missile(record);
    ShotRecord& h = m.header;
    if (lock_kill(m)) return finish(m);
    // The box is submitted further down, so this result comes from an earlier pass. Its damage
    // draws on the same hit points as lock damage, so the two add up.
    if (m.box.result) {
        m.target.hit_points -= m.box.damage;
        if (m.target.hit_points < 0) {
            target_release_locks(&m.target);
            encroachment_target_add(kGaugeOnKill);
            shape_award_score(&m.box, kScore);
            explode(m);
            return finish(m);
        }
    }
    const LongVector at = position_of(h);
    if (const u32 hit = point_hits_player(&at)) {
        target_release_locks(&m.target);
        special_tally_add(hit, 1);
        explode(m);
        return finish(m);
    }
    // This is a quarter of the size, so the box grows with the model: 1,024 units wide at size
    // 2,048 and 2,048 wide at 4,096.
    const i32 half = m.turn_rate * 2048 / 8192;
    m.box.box.x = h.position[0] - half;
    m.box.box.y = h.position[1] - half;
    m.box.box.z = h.position[2];
    m.box.box.width = m.box.box.height = 2 * half;
    m.box.box.depth = 0;
    shape_submit_box(&m.box);
    if (!keep_on_screen(m)) return finish(m);
    if (m.counter < m.second_turn) {
        h.position[0] += h.velocity[0];
        h.position[1] += h.velocity[1];
        h.pair_second = u16(h.pair_second + 1024);
        // Over 64 passes this adds 32 each time, taking the size from 2,048 to 4,096. The divisor
        // is at least 1 here, because the counter starts at 0 and is below it.
        m.turn_rate = i16(m.turn_rate + 2048 / m.second_turn);
        pose(m);
        const LongVector size{m.turn_rate, m.turn_rate, m.turn_rate};
        // pose rebuilds the matrix each pass, so the scaling does not build up. It must come after
        // pose and before draw.
        scale_matrix(&m.matrix, &size);
        draw(m, m.turn_rate);
        ++m.counter;
        return 0;
    }
    AimPoint a{h.position[0], h.position[1], h.position[2], 0};
    // The division is whole, so one bullet flies exactly along the aim. Five bullets span -2 to +2
    // spreads; four span -1 to +2.
    const u16 angle = u16(aim_at_player(4, &a) * 16 - (m.bullet_count - 1) / 2 * m.spread);
    fire_bullets(m, angle, m.spread, 0);
    return finish(m);
}

i32 burst_missile_cancel(void* record) {
    BurstMissileRecord& m = missile(record);
    target_release_locks(&m.target);
    const LongVector at = position_of(m.header), v = velocity_of(m.header);
    spawn_effect_at_world(kEffectExplosionSprite2, &at, &v, kExplosionScale, 0);
    // The end function is installed rather than called, so the state that frees the model is set
    // one pass later than through finish.
    m.header.state = burst_missile_end;
    return 0;
}

i32 burst_missile_end(void* record) {
    // This end state expects the model at byte 52 of the record, an offset the header's
    // static_assert holds in place.
    static_cast<ShotRecord*>(record)->state = object_end_free_model_at52;
    return 0;
}
