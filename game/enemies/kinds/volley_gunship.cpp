/*
 * Runs a gunship enemy as a chain of states: roll in, open the arms and aim, fire volleys, close
 * the arms, leave. Each live state first applies damage and, if that destroys the gunship, hands
 * over to the destroyed and dying states. Otherwise it either changes state and returns 1 without
 * drawing, or sets angles and velocity and finishes in the shared move-and-draw step. The timer is
 * shared, so a state clears it before handing over to one that counts from zero. The aim state
 * runs twice, and the dying state reuses the volley counters for its blasts.
 */
#include "game/enemies/kinds/volley_gunship.h"

#include <algorithm>
#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/gunship_common.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

static_assert(ends_through<ModelsAfterHeader<5>>(offsetof(VolleyGunshipRecord, models)),
              "the end state frees the instances through this prefix");

namespace {

// Geometry units.
constexpr LongVector kArmOffsets[4] = {{-24, 0, 37}, {-24, 0, 37}, {-24, 0, -37}, {-24, 0, -37}};
constexpr LongVector kMuzzles[4] = {{-156, 133, 0}, {-80, 133, 0}, {-156, -133, 0}, {-80, -133, 0}};
// Read as rows of two, picked by shot_count while dying: rows 0 and 1 lie at x 144, rows 2 and 3
// at x 288, so the second half of the cycle sits further along the arms.
constexpr LongVector kBlastPoints[8] = {{144, -136, 0}, {144, 136, 0}, {144, -136, 0}, {144, 136, 0},
                                        {288, -136, 0}, {288, 136, 0}, {288, -136, 0}, {288, 136, 0}};
constexpr LongVector kJets[2] = {{-276, 195, 0}, {-276, -195, 0}};
constexpr i16 kJetTurn[2] = {3968, 128};
constexpr u32 kFinalColour[2] = {debris_rgb(80, 120, 216), debris_rgb(176, 160, 72)};
constexpr u8 kJetFlame[8] = {64, 255, 192, 0, 0, 0, 0, 0};
constexpr i8 kFlashParts[] = {0, 1, 2, 3, 4, -1};
constexpr u32 kSilent = u32(kEffectSilent) << 16;
constexpr i16 kRollInFrames = 90;
constexpr i16 kArmFrames = 48;
constexpr i16 kDyingFrames = 96;
constexpr i16 kJetFrames = 32;
constexpr u32 kScore = 800;
constexpr FinalBlast kFinalBlast{.flash_scale = 6144, .burst_scale = 16384, .bias = 0, .debris_size = 8192,
                                 .debris_speed = 8192, .debris_packed = 8};

VolleyGunshipRecord& rec(void* record) { return *static_cast<VolleyGunshipRecord*>(record); }
LongVector* position_of(VolleyGunshipRecord& v) { return reinterpret_cast<LongVector*>(v.header.position); }
LongVector* velocity_of(VolleyGunshipRecord& v) { return reinterpret_cast<LongVector*>(v.header.velocity); }

// Player 1 within the turning range: the gunship turns to face him.
bool in_turning_range(u16 target) { return target >= 4097 && target <= 28671; }

u16 aimed_heading(VolleyGunshipRecord& v) {
    // The added 2048 is half of a 4096-unit turn and the factor 16 converts to 65536 units, so the
    // heading points opposite to the aim. An aim of 3072 becomes 5120 * 16, which wraps to 16384;
    // fire_pair takes the half turn off again.
    AimPoint a{v.header.position[0], v.header.position[1], v.header.position[2], 0};
    return u16((aim_at_player(3, &a) + 2048) * 16);
}

void turn_toward(VolleyGunshipRecord& v) {
    // The range is 12287 to either side of 16384. With a target outside it the gunship holds its
    // present angle, and fire_pair switches to its other shot type.
    if (!in_turning_range(v.heading.target)) return;
    approach_angle(&v.heading);
    v.header.angles[2] = v.heading.current;
}

// A point of a node's frame (rotation only), x 32, at the position.
LongVector node_point(VolleyGunshipRecord& v, i32 node, const LongVector& offset) {
    LongVector p;
    apply_matrix_long(&v.nodes[node].world, &offset, &p);
    return {p.x * 32 + v.header.position[0], p.y * 32 + v.header.position[1], p.z * 32 + v.header.position[2]};
}

void fire_pair(VolleyGunshipRecord& v) {
    // The fan angle is zero at the fourth pair. With 6 volley shots, half is 3 and the step 4096,
    // so the pairs open at 12288, 8192 and 4096. With 16 the step is 1536 and f runs from -4608 to
    // 6144, so the two shots swap sides after the fourth pair. The division needs at least 2
    // volley shots; init gives 6 or more.
    const i32 half = v.volley_shots / 2;
    const i32 f = (12288 / half) * (v.shot_count - 3);
    const i32 m = v.shot_count % 4;
    i32 speed, parameter;
    // Before the last volley, slower and faster pairs are mixed, with fewer slow ones each time.
    // With 4 volleys, the first has pairs 1 to 3 of every four slow, the second pairs 2 and 3, the
    // third only pair 3. The last volley uses one speed throughout.
    if (v.volley < v.volleys - 1) {
        if (v.volley < v.shot_count % v.volleys) {
            speed = i32(g_rank) + 384;
            parameter = 2;
        } else {
            speed = 3 * i32(g_rank) + 512;
            parameter = 1;
        }
    } else {
        speed = 2 * (i32(g_rank) + 256);
        parameter = 0;
    }
    // The target does not change while a volley is being fired, so the whole volley is of one
    // type. A wide volley advances shot_count by two per pair, which halves the number of pairs
    // and, as the count stays even, leaves nodes 3 and 4 silent.
    const bool wide = !in_turning_range(v.heading.target);
    for (i32 i = 0; i < 2; ++i) {
        const u16 angle = u16(v.header.angles[2] - 32768 + (i == 0 ? -f : f));
        // Even pairs come from nodes 1 and 2, odd ones from 3 and 4. Bit 1 of the count picks the
        // muzzle, so pairs 0 and 1 use x -156 and pairs 2 and 3 use x -80.
        const i32 node = (m % 2 == 0 ? 1 : 3) + i;
        const Matrix& w = v.nodes[node].world;
        LongVector p;
        apply_matrix_long(&w, &kMuzzles[(m >> 1) + 2 * i], &p);
        // Positions carry five fraction bits while the matrices are in whole units, hence the
        // factor 32. The matrices are those of the last drawn frame, because firing comes before
        // move_draw.
        p = {(p.x + w.t[0]) * 32, (p.y + w.t[1]) * 32, (p.z + w.t[2]) * 32};
        project_to_playfield_screen(&p, &p);
        const AnglePair pair{angle, 0};
        if (wide)
            spawn_shot(6, &p, 0, &pair, i16(speed), u16(-256), 0);
        else
            spawn_shot(0, &p, 0, &pair, i16(speed), u16(-128), u32(parameter));
    }
    if (wide) ++v.shot_count;
    ++v.shot_count;
}

}  // namespace

const std::array<EnemyKindRows, kVolleyCopyCount> g_volley_gunship_rows =
    kind_copy_rows_weighted<VolleyGunshipRecord, kVolleyRows, volley_gunship_init>();

// ---- Init ----------------------------------------------------------------------------------------

i32 volley_gunship_init(void* record, VolleyCopy copy) {
    VolleyGunshipRecord& v = rec(record);
    EnemyRecord& e = v.header;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kVolleyRows[copy].model_file, 2));
    if (!kind_models_build(&e, v.models, 5, model)) return 0;
    coord_init(nullptr, &v.nodes[0]);
    for (i32 i = 0; i < 5; ++i) {
        v.models[i].node = &v.nodes[i];
        if (i > 0) coord_init(&v.nodes[0], &v.nodes[i]);
    }
    shape_init_sphere(&v.shape, position_of(v), 7168);
    target_init(&v.target, position_of(v), kVolleyHitPoints, 28);
    v.side = (e.parameter & 1) ? -1 : 1;
    i32 at[3];
    // If the conversion fails, the position the record already holds stays in use.
    if (screen_point_to_playfield(i16(v.side > 0 ? -256 : 256), -16, e.position[2] >> 5,
                                  g_camera_state.eye_offset_x_gu, at))
        for (i32 i = 0; i < 3; ++i) e.position[i] = at[i] * 32;
    e.angles[0] = 0x8000;
    e.angles[1] = 4096;
    e.angles[2] = 16384;
    e.velocity[0] = 896 * v.side;
    e.velocity[1] = 512;
    e.velocity[2] = 0;
    v.heading = {16384, 0, 0, 256};
    v.flash_state = -1;
    v.timer = v.shot_count = v.arm_open = v.closing = v.volley = v.side_speed = v.roll_step = 0;
    const i32 r = g_rank;
    // The count jumps at rank 64: rank 63 gives 9 shots, fired as 4 pairs, while rank 65 gives 16,
    // fired as 8.
    v.volley_shots = i16(r < 64 ? (r >> 4) + 6 : ((r - 1) >> 4) + 12);
    v.volley_pause = i16(90 - ((r - 1) >> 4));
    const i32 count = (e.parameter >> 8) & 0xFF;
    v.volleys = i16(count != 0 ? count : std::min<i32>(g_area_level, 4));
    for (ObjectHandle& j : v.jets) j.slot = kNoSlot;
    enemy_appeared(&e);
    e.state = volley_gunship_roll_in;
    return 0;
}

// ---- Live states ---------------------------------------------------------------------------------

i32 volley_gunship_roll_in(void* record) {
    VolleyGunshipRecord& v = rec(record);
    EnemyRecord& e = v.header;
    if (!volley_gunship_damage(&v)) return volley_gunship_destroyed(&v);
    if (v.timer >= kRollInFrames) {
        v.timer = 0;
        v.roll_step = 0;
        se_play(3, 3);
        e.state = volley_gunship_aim;
        return 1;
    }
    // Integer division stops the braking once the speeds fall below 16 and 8, so a slow drift
    // remains while it aims and fires.
    if (v.timer >= 46) {
        e.velocity[0] -= e.velocity[0] / 16;
        e.velocity[1] -= e.velocity[1] / 8;
    }
    // The table index covers a quarter turn over the 90 frames (timer 45 gives 512), so the roll
    // is fastest at first and eases out. The side sets its direction.
    const i32 s = g_sincos_table[(v.timer * 1024 / kRollInFrames) & 4095].sin;
    const u16 roll = u16(-32768 + 8 * v.side * s);
    v.roll_step = i16(roll - e.angles[0]);
    e.angles[0] = roll;
    ++v.timer;
    volley_gunship_move_draw(&v);
    return 0;
}

i32 volley_gunship_aim(void* record) {
    VolleyGunshipRecord& v = rec(record);
    EnemyRecord& e = v.header;
    if (!volley_gunship_damage(&v)) return volley_gunship_destroyed(&v);
    // Serves both passes. After the first the arms stand at 48, so the volleys follow, and closing
    // is set for the next visit; after the second they are back at 0 and the gunship leaves. The
    // 49 frames cover the 48 steps of the arms.
    if (v.timer > kArmFrames) {
        v.timer = 0;
        v.closing = 1;
        if (v.arm_open == 0) {
            e.state = volley_gunship_leave;
            v.heading.speed = 0;
            v.heading.max_speed = 1024;
            for (ObjectHandle& j : v.jets) spawn_effect_type25(&j, kJetFlame, 6144, 0);
        } else {
            e.state = volley_gunship_volleys;
        }
        return 1;
    }
    if (!v.closing) {
        v.arm_open = i16(std::min(v.arm_open + 1, 48));
        v.heading.target = aimed_heading(v);
    } else {
        v.arm_open = i16(std::max(v.arm_open - 1, 0));
    }
    turn_toward(v);
    ++v.timer;
    volley_gunship_move_draw(&v);
    return 0;
}

i32 volley_gunship_volleys(void* record) {
    VolleyGunshipRecord& v = rec(record);
    EnemyRecord& e = v.header;
    if (!volley_gunship_damage(&v)) return volley_gunship_destroyed(&v);
    if (v.volley >= v.volleys) {
        v.timer = 0;
        v.heading.target = 16384;
        v.heading.speed = 0;
        // The limit scales with the angle still to turn, so the return to 16384 takes about as
        // long from anywhere: 8192 away gives 256 a frame, or 32 frames at full speed.
        v.heading.max_speed = u16(std::abs(i32(i16(e.angles[2] - 16384))) >> 5);
        e.state = volley_gunship_aim;
        se_play(3, 3);
        return 1;
    }
    // One pair goes out per frame. The timer also runs during these frames, so volley_pause is
    // counted from the start of the volley and not from its last shot.
    if (v.shot_count < v.volley_shots / 2) {
        fire_pair(v);
    } else {
        v.heading.target = aimed_heading(v);
        turn_toward(v);
        if (v.timer > v.volley_pause) {
            ++v.volley;
            v.shot_count = 0;
            v.timer = 0;
            v.heading.speed = 0;
        }
    }
    ++v.timer;
    volley_gunship_move_draw(&v);
    return 0;
}

i32 volley_gunship_leave(void* record) {
    VolleyGunshipRecord& v = rec(record);
    EnemyRecord& e = v.header;
    if (!volley_gunship_damage(&v)) return volley_gunship_destroyed(&v);
    if (!kind_bounds_check<kVolleyTail>(v)) return 1;
    // The heading's speed, cleared on entry, now drives the roll. It and side_speed both grow by
    // 32 a frame and settle at 1056.
    i16& roll_speed = v.heading.speed;
    if (roll_speed <= 1024) roll_speed = i16(roll_speed + 32);
    v.roll_step = roll_speed;
    if (v.side_speed < 1025) v.side_speed = i16(v.side_speed + 32);
    e.angles[0] = u16(e.angles[0] + v.side * roll_speed);
    e.velocity[0] = v.side * v.side_speed;
    if (e.velocity[1] < 512) e.velocity[1] += 5;
    ++v.timer;
    volley_gunship_move_draw(&v);
    return 0;
}

// ---- Motion and drawing --------------------------------------------------------------------------

void volley_gunship_move_draw(VolleyGunshipRecord* v) {
    EnemyRecord& e = v->header;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    // A destroyed gunship is still drawn while it tumbles, but can no longer be hit or locked.
    if (v->target.hit_points >= 0) {
        shape_submit_sphere(&v->shape);
        target_update(&v->target);
    }
    Matrix m{};
    kind_matrix(e, &m);
    v->nodes[0].local = m;
    coord_set_root(&v->nodes[0]);
    for (i32 k = 1; k < 5; ++k) {
        v->nodes[k].valid = 0;
        Matrix& arm = v->nodes[k].local;
        // The arms on nodes 1 and 2 swing one way, those on 3 and 4 the other, up to 12 * 48 =
        // 576.
        rot_matrix_y(k < 3 ? 12 * v->arm_open : -12 * v->arm_open, &arm);
        arm.t[0] = kArmOffsets[k - 1].x;
        arm.t[1] = kArmOffsets[k - 1].y;
        arm.t[2] = kArmOffsets[k - 1].z;
    }
    const i32 level = depth_light_level(m.t[2]);
    for (i32 k = 4; k >= 0; --k) {
        setup_node_play_levellit_due(&v->nodes[k], &v->models[k], level);
        model_draw_biased(&v->models[k], 0);
    }
    // The flames live while they are placed every frame: they go out once
    // the first 32 frames of the leave are past.
    if (e.state == volley_gunship_leave && v->timer < kJetFrames)
        for (i32 j = 0; j < 2; ++j) {
            if (v->jets[j].slot < 0) continue;
            LongVector p;
            apply_matrix_long(&m, &kJets[j], &p);
            p = {p.x * 32 + e.position[0], p.y * 32 + e.position[1], p.z * 32 + e.position[2]};
            Matrix flame = m, turn{};
            rot_matrix_z(kJetTurn[j], &turn);
            multiply_matrix_left(&flame, &turn);
            effect25_set(&v->jets[j], &p, &flame, -32);
        }
}

// ---- Damage and destruction ----------------------------------------------------------------------

i32 volley_gunship_damage(VolleyGunshipRecord* v) {
    u8 hit = 0;
    if (!gunship_body_damage(v->header, v->target, v->shape, kScore, 6144, -128, &hit)) return 0;
    model_parts_flash(&v->flash_state, v->models, hit, kVolleyFlashClut, kFlashParts);
    return 1;
}

i32 volley_gunship_destroyed(void* record) {
    VolleyGunshipRecord& v = rec(record);
    shot_pool_cancel_all();
    vibration_request(144, 16);
    // From here shot_count and volley_shots are the row and column of the blasts, so both must
    // start at 0.
    v.timer = v.shot_count = v.volley_shots = 0;
    v.header.state = volley_gunship_dying;
    spawn_effect_at(kEffectFlashShort, position_of(v), velocity_of(v), 4096, -32);
    spawn_effect_at(kEffectBurstSprite, position_of(v), velocity_of(v), 6144, -32);
    return 1;
}

i32 volley_gunship_dying(void* record) {
    VolleyGunshipRecord& v = rec(record);
    EnemyRecord& e = v.header;
    if (v.timer > kDyingFrames) {
        gunship_final_blast(e, kFinalBlast, &kFinalColour[g_game_mode != 0 ? 1 : 0]);
        v.timer = 0;
        e.state = kind_end_next_frame<kVolleyTail>;
        return 0;
    }
    if (v.timer % 4 == 0) {
        if (v.timer >= 64) {
            // The column picks the arm within a pair and the row's parity picks the pair. Row 0
            // blasts nodes 1 and 2, row 1 nodes 3 and 4, then rows 2 and 3 repeat this further
            // out. Frames 64 to 96 give nine blasts, the ninth back at the first point.
            const i32 node = 1 + v.volley_shots + 2 * (v.shot_count % 2);
            const LongVector p = node_point(v, node, kBlastPoints[v.volley_shots + 2 * v.shot_count]);
            spawn_effect_at(kEffectFlashShort | kSilent, &p, velocity_of(v), 2048, -192);
            spawn_effect_at(kEffectBurstSprite | kSilent, &p, velocity_of(v), 6144, -96);
            if (++v.volley_shots == 2) {
                v.volley_shots = 0;
                if (++v.shot_count == 4) v.shot_count = 0;
            }
        } else {
            const i32 dx = gunship_random_offset(0x1F00);
            const i32 dy = gunship_random_offset(0x1F00);
            const LongVector at{e.position[0] + dx, e.position[1] + dy, e.position[2]};
            // Only one burst in four is heard.
            spawn_effect_at(kEffectBurstSprite | (v.timer % 16 == 0 ? 0 : kSilent), &at, velocity_of(v), 4096, 0);
        }
        vibration_request(96, 1);
    }
    model_parts_flash(&v.flash_state, v.models, 0, kVolleyFlashClut, kFlashParts);
    e.angles[1] = u16(e.angles[1] + 64);
    i32 step = v.side * v.roll_step;
    // Keeps the tumble at 64 or more a frame. A gunship killed while aiming or firing has a
    // roll_step of 0 and so turns at -64.
    if (step > 0 && step < 64) step = 64;
    if (step <= 0 && step > -64) step = -64;
    e.angles[0] = u16(e.angles[0] + step);
    e.velocity[0] -= e.velocity[0] / 64;
    e.velocity[2] -= 8;
    v.roll_step = i16(v.roll_step - v.roll_step / 64);
    ++v.timer;
    volley_gunship_move_draw(&v);
    return 0;
}
