/*
 * Flies a three-part craft by easing its angles each frame and turning them into velocity, and
 * launches such craft in formations. The parameter's path number picks the flight: 0 is a sweep in
 * phases 1, 3, 4 and 5, while 1 to 3 step through a segment table and then leave straight ahead.
 * Each state moves the craft first and ends in finish_frame, which applies hits, draws and
 * advances the timer that curves and shots run on. The generator passes its children a parameter
 * and polls their handles to learn when a formation is gone.
 */
#include "game/enemies/kinds/enemy_f7.h"

#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/items.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"

namespace {

// A flown segment: eased pitch and heading changes and a target speed over
// its duration; segment 0 gives only the start pose, -1 ends the path.
struct PathSegment {
    // Angles count 65536 to a turn, so a change of 16384 is a quarter turn. Speed is in 4096ths of
    // 592 position units a frame: 6912 flies 6912 x 592 >> 12 = 999. A flown segment needs a
    // duration above 0, because the path state divides by it.
    i32 pitch_change;
    i32 heading_change;
    i16 speed;
    i16 duration;
};
constexpr PathSegment kPath1[] = {{0, 0, 0, 0},           {-4096, 16384, 5120, 30}, {0, -16384, 6144, 10},
                                  {0, -16384, 6144, 10},  {-4096, -28672, 4096, 55}, {10240, 8192, 4096, 70},
                                  {0, 0, 0, -1}};
constexpr PathSegment kPath2[] = {{-5120, 4096, 0, 0},   {-4096, -20480, 6144, 30}, {0, 4096, 6144, 15},
                                  {0, 12288, 5120, 40},  {4096, 24576, 5120, 25},   {5120, 0, 5120, 50},
                                  {0, 0, 0, -1}};
constexpr PathSegment kPath3[] = {{-5120, 4096, 0, 0}, {0, 16384, 6912, 20}, {0, 8192, 6912, 70},
                                  {5120, 24576, 6912, 50}, {0, 0, 0, -1}};
constexpr const PathSegment* kPaths[] = {nullptr, kPath1, kPath2, kPath3};
constexpr u32 kMaxPath = 3;

// Shots one craft may fire in its whole flight, by rank_row(). Only the sweep's last two phases
// spend them.
constexpr i16 kShotsByRank[9] = {0, 0, 0, 0, 0, 0, 1, 1, 2};
constexpr u32 kDebrisOrdinary = debris_rgb(104, 104, 104);
constexpr u32 kDebrisCarrier = debris_rgb(216, 176, 152);
constexpr i8 kFlashParts[] = {0, 1, 2, -1};
constexpr ShortVector kSidePoints[3] = {{0, 0, 0, 0}, {22, -62, 0, 0}, {22, 62, 0, 0}};

F7Record& rec(void* record) { return *static_cast<F7Record*>(record); }
u32 path_index(const EnemyRecord& e) { return (e.parameter >> 8) & 0xFF; }
u16& roll(F7Record& f) { return f.header.angles[0]; }
u16& pitch(F7Record& f) { return f.header.angles[1]; }
u16& heading(F7Record& f) { return f.header.angles[2]; }
i32 cosine(i32 a) { return g_sincos_table[a & 4095].cos; }
// Phases 3 to 5 turn about the heading W.
i32 level_heading(const F7Record& f) { return f.side > 0 ? -0x6000 : 0x6000; }

// Velocity = the heading and pitch turned onto (forward, 0, 0); position
// follows it.
void fly(F7Record& f, i32 forward) {
    Matrix m{};
    // The added quarter turn makes heading 0 fly along +y, and draw adds the same one so the model
    // faces its flight. Heading 0xC000, the sweep's start on the left, comes out as +x.
    rot_matrix_zyx((heading(f) >> 4) + 1024, pitch(f) >> 4, 0, &m);
    const LongVector v{forward, 0, 0};
    LongVector out{};
    apply_matrix_long(&m, &v, &out);
    EnemyRecord& e = f.header;
    e.velocity[0] = out.x;
    e.velocity[1] = out.y;
    e.velocity[2] = out.z;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
}

// Path flight stays at or below the plane.
void fly_below_plane(F7Record& f, i32 forward) {
    fly(f, forward);
    EnemyRecord& e = f.header;
    if (e.position[2] > 0) {
        // Takes the overshoot out of the velocity as well, before z is cleared, so it still
        // matches the distance moved: from z -100 with a climb of 300, z reaches 200, the velocity
        // drops to 100 and z ends at 0.
        e.velocity[2] -= e.position[2];
        e.position[2] = 0;
    }
}

void fire(F7Record& f) {
    const AnglePair a{0, 0};
    spawn_shot(1, reinterpret_cast<LongVector*>(f.header.position), 3, &a, 4, 1, 0);
}

void shot_rule(F7Record& f) {
    // A shot is due on every 30th count of the timer. If either low frame flag is set then, the
    // chance passes without using up a shot.
    if ((f.target.frame_flags & 3) == 0 && f.timer % 30 == 0 && f.shots_left != 0) {
        fire(f);
        --f.shots_left;
    }
}

// Turns the heading to 0 by a step that starts at 64 and grows by 1 a frame, capped at what is
// left so it can't overshoot. From 0xC000, read as -16384, it arrives on the 129th frame, before
// the phase ends. The speed factor falls from 704 to 256 meanwhile.
void enter(F7Record& f) {
    const i16 h = i16(heading(f));
    const i32 step = std::max<i32>(f.turn_rate, 0);
    if (h > 0) heading(f) = u16(h - std::min(step, i32(h)));
    else if (h < 0) heading(f) = u16(h + std::min(step, -i32(h)));
    ++f.turn_rate;
    fly(f, f.sweep_speed * 592 >> 8);
    f.sweep_speed = i16(std::max(f.sweep_speed - 5, 256));
}

void loop(F7Record& f) {
    // c eases from 0 to 8192 along half a cosine in 100 frames, so a product shifted by 13 grows
    // from nothing to its full value. The heading curve starts from 0 wherever the craft points,
    // so enter must have brought the heading to 0 first.
    const i32 c = 4096 - cosine(f.timer * 2048 / 100);
    roll(f) = u16(-(((c * 0x1800) >> 13) * f.side));
    pitch(f) = u16(-((c * 0xE00) >> 13));
    const i32 swing = f.start_heading + (f.side > 0 ? 0x6400 : -0x6400);
    heading(f) = u16((swing * c) >> 13);
    fly(f, 592);
}

void level_out(F7Record& f) {
    // Unwinds along a quarter cosine. Pitch and heading would arrive at timer 70, but the phase
    // ends at 61 with about a fifth of the change left; roll runs at half that pace and keeps over
    // three quarters.
    roll(f) = u16((cosine(f.timer * 512 / 70) * f.start_roll) >> 12);
    const i32 c = cosine(f.timer * 1024 / 70);
    pitch(f) = u16((f.start_pitch * c) >> 12);
    heading(f) = u16(level_heading(f) - ((f.start_heading * c) >> 12));
    fly(f, 592);
    shot_rule(f);
}

void leave(F7Record& f) {
    heading(f) = u16(heading(f) + f.side * 0x60);
    roll(f) = u16(roll(f) - f.side * 0x70);
    fly(f, f.sweep_speed * 592 >> 8);
    f.sweep_speed = i16(std::min(f.sweep_speed + 4, 1024));
    shot_rule(f);
}

void draw(F7Record& f) {
    f.nodes[1].valid = f.nodes[2].valid = 0;
    Matrix& body = f.nodes[0].local;
    rot_matrix_zyx((heading(f) >> 4) + 1024, pitch(f) >> 4, roll(f) >> 4, &body);
    for (int i = 0; i < 3; ++i) body.t[i] = f.header.position[i] >> 5;
    coord_set_root(&f.nodes[0]);
    for (int k = 1; k <= 2; ++k) {
        Matrix& side = f.nodes[k].local;
        rot_matrix_x(f.side_angles[k - 1] >> 4, &side);
        side.t[0] = kSidePoints[k].x;
        side.t[1] = kSidePoints[k].y;
        side.t[2] = 0;
    }
    for (int k = 2; k >= 0; --k) {
        setup_node_play_depthlit_point_due(&f.nodes[k], &f.models[k], &kSidePoints[k]);
        model_draw_biased(&f.models[k], -384);
    }
}

// The end of every state's frame.
i32 finish_frame(F7Record& f) {
    clut_level_apply(&f.clut_level, f.models, g_packet_buffer_index);
    // A hit that destroys the craft only changes its state, so it is still drawn this frame.
    enemy_f7_hit_check(&f);
    draw(f);
    ++f.timer;
    return 0;
}

}  // namespace

const std::array<EnemyKindRows, kF7CopyCount> g_enemy_f7_rows =
    kind_copy_rows<F7Record, F7GeneratorRecord, 0x8000, kF7Rows, enemy_f7_init, enemy_f7_generator_init>();

i32 enemy_f7_init(void* record, F7Copy copy) {
    F7Record& f = rec(record);
    EnemyRecord& e = f.header;
    f.copy = u8(copy);
    const u32 path = path_index(e);
    if (path > kMaxPath) {
        e.state = nullptr;  // no such path: ends unseen and uncounted
        return 0;
    }
    // The three objects the record has room for, whatever the model holds.
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kF7Rows[copy].model_file, 2));
    i32 built = 1;
    for (u32 k = 0; k < 3; ++k) built &= model_instance_build(&f.models[k], model, k);
    if (!built) {
        model_instances_free(f.models, 3);
        e.state = nullptr;
        return 0;
    }
    for (int k = 0; k < 3; ++k) f.models[k].node = &f.nodes[k];
    coord_init(nullptr, &f.nodes[0]);
    coord_init(&f.nodes[0], &f.nodes[2]);
    coord_init(&f.nodes[0], &f.nodes[1]);
    f.hit_points = kF7HitPoints;
    auto* position = reinterpret_cast<LongVector*>(e.position);
    shape_init_sphere(&f.shape, position, 4096);
    f.shots_left = kShotsByRank[rank_row()];
    roll(f) = 0;
    f.side = (e.parameter & 1) ? -1 : 1;
    e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
    // Both flights start at 1: the sweep's first phase, or path segment 1, because segment 0 is
    // only a pose and its duration of 0 would divide by zero.
    f.phase = 1;
    if (path == 0) {
        pitch(f) = 0;
        heading(f) = f.side > 0 ? 0xC000 : 0x4000;
        e.position[0] = f.side > 0 ? -73116 : 73116;
        e.position[1] = -13632;
        e.position[2] = -19951;
        e.state = enemy_f7_state_sweep;
    } else {
        const PathSegment& start = kPaths[path][0];
        pitch(f) = u16(start.pitch_change);
        // The side mirrors a path. The start heading takes the opposite sign to the side, the
        // later changes the same sign: path 2 with side 1 starts at -4096, then turns by -20480.
        heading(f) = u16(-f.side * i32(u16(start.heading_change)));
        f.path_speed = 4096;
        e.state = enemy_f7_state_path;
    }
    f.timer = 0;
    f.sweep_speed = 704;
    f.turn_rate = 64;
    clut_level_init(&f.clut_level, kF7HitPoints, kF7HitPoints);
    f.flash_state = -1;
    enemy_appeared(&e);
    target_init(&f.target, position, kF7HitPoints, 16);
    if (is_item_carrier(e.parameter)) {
        for (ModelInstance& m : f.models) {
            model_patch_clut(&m, kF7Rows[copy].carrier_pairs, 0);
            model_patch_clut(&m, kF7Rows[copy].carrier_pairs, 1);
        }
        f.debris_colour = &kDebrisCarrier;
    } else {
        f.debris_colour = &kDebrisOrdinary;
    }
    return 0;
}

i32 enemy_f7_state_sweep(void* record) {
    F7Record& f = rec(record);
    switch (f.phase) {
    case 1:
        enter(f);
        if (f.timer > 136) {
            f.phase = 3;
            f.timer = 0;
            f.start_heading = i16(heading(f));
        }
        break;
    case 3:
        loop(f);
        if (f.timer > 100) {
            f.start_roll = i16(roll(f));
            f.start_pitch = i16(pitch(f));
            f.phase = 4;
            f.timer = 0;
            // The gap to the level heading, cut to 16 bits so the turn goes the short way round.
            // With side 1 and a loop ending near 0x6400, -0x6000 less 0x6400 wraps to 0x3C00, and
            // the heading carries on through 0x8000 toward 0xA000.
            f.start_heading = i16(level_heading(f) - i16(heading(f)));
        }
        break;
    case 4:
        level_out(f);
        if (f.timer > 60) {
            f.sweep_speed = 256;
            f.phase = 5;
        }
        break;
    default:
        leave(f);
        // Only this phase checks the bounds: a sweep starts beyond the edge, so an earlier check
        // could end it before it arrives.
        kind_bounds_check<kF7Tail>(f);
        break;
    }
    return finish_frame(f);
}

i32 enemy_f7_state_path(void* record) {
    F7Record& f = rec(record);
    const PathSegment& s = kPaths[path_index(f.header)][f.phase];
    if (f.timer == 0) {
        if (s.duration == -1) {
            f.header.state = enemy_f7_state_path_leave;
            return 1;
        }
        f.start_roll = i16(roll(f));
        f.start_pitch = i16(pitch(f));
        f.start_heading = i16(heading(f));
        f.segment_speed = f.path_speed;
    }
    const i32 e = 4096 - cosine(f.timer * 2048 / s.duration);
    // e runs from 0 to 8192 as c does in loop. In path 1's first segment, 4096 to 5120 over 30
    // frames, timer 15 gives e = 4096 and a speed of 4096 + (4096 x 1024 >> 13) = 4608.
    f.path_speed = i16(f.segment_speed + ((e * (s.speed - f.segment_speed)) >> 13));
    // Once the craft reaches the plane the scripted pitch is dropped and the nose turns back to
    // level, while the heading keeps to the script.
    if (f.header.position[2] < 0) pitch(f) = u16(f.start_pitch + ((e * s.pitch_change) >> 13));
    else pitch(f) = turn_toward_angle(pitch(f), 0, 0x100, 0x300);
    heading(f) = u16(f.start_heading + ((e * s.heading_change * f.side) >> 13));
    fly_below_plane(f, f.path_speed * 592 >> 12);
    if (f.timer == s.duration) {
        f.timer = -1;
        ++f.phase;
    }
    return finish_frame(f);
}

i32 enemy_f7_state_path_leave(void* record) {
    F7Record& f = rec(record);
    pitch(f) = turn_toward_angle(pitch(f), 0, 0x100, 0x300);
    fly_below_plane(f, f.path_speed * 592 >> 12);
    kind_bounds_check<kF7Tail>(f);
    return finish_frame(f);
}

// Applies lock damage first, then shot damage, to the same hit points. Only a value below 0
// destroys: 169 damage leaves 0 and the craft lives, 170 ends it.
i32 enemy_f7_hit_check(F7Record* f) {
    EnemyRecord& e = f->header;
    // A craft already in its ending state takes no more damage, so it can't be destroyed and
    // scored a second time.
    if (e.state == kind_end_next_frame<kF7Tail>) return 0;
    auto* position = reinterpret_cast<LongVector*>(e.position);
    auto* velocity = reinterpret_cast<LongVector*>(e.velocity);
    const u32 base = score_double_if_flagged(100, e.parameter);
    const i16 lock_damage = i16(f->target.damage);
    if (lock_damage > 0) {
        f->hit_points = i16(f->hit_points - lock_damage);
        if (f->hit_points < 0) {
            spawn_destruction_effect_world(&f->target, kEffectExplosionSprite2, position, velocity, 4096, -16);
            spawn_effect_at_point_moving(position, velocity, 16, f->debris_colour.get(), 4);
            const u32 score = target_award_score(&f->target, base);
            enemy_destroyed_by_lock(&e, f->target.frame_flags, 0x10000);
            target_release_locks(&f->target);
            item_drop(position, e.parameter, i32(score));
            e.state = kind_end_next_frame<kF7Tail>;
            return 0;
        }
        f->target.hit_points -= lock_damage;
        clut_level_set(&f->clut_level, f->hit_points, kF7HitPoints);
    }
    if (f->shape.result & 7) {
        f->hit_points = i16(f->hit_points - f->shape.damage);
        if (f->hit_points < 0) {
            const u32 score = shape_award_score(&f->shape, base);
            target_release_locks(&f->target);
            spawn_effect_at_world(kEffectExplosionSprite1b, position, velocity, 4096, -16);
            spawn_effect_at_point_moving(position, velocity, 16, f->debris_colour.get(), 4);
            enemy_destroyed_by_shot(&e, f->shape.result, 0x10000);
            item_drop(position, e.parameter, i32(score));
            e.state = kind_end_next_frame<kF7Tail>;
            return 0;
        }
        f->target.hit_points -= f->shape.damage;
        clut_level_set(&f->clut_level, f->hit_points, kF7HitPoints);
    }
    model_parts_flash(&f->flash_state, f->models, (f->shape.damage | lock_damage) != 0, kF7Rows[f->copy].flash_clut,
                      kFlashParts);
    target_update(&f->target);
    shape_submit_sphere(&f->shape);
    return 0;
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_f7_generator_init(void* record, F7Copy copy) {
    auto& g = *static_cast<F7GeneratorRecord*>(record);
    // Bits 1-7 give the spawn interval, 8-11 the count, 12-15 the path, 16-23 the duration in
    // units of 60 frames. The count is at most 15, within the 16 handles, and 255 x 60 = 15300
    // fits an i16.
    const u32 p = g.header.parameter;
    g.copy = u8(copy);
    g.count = i16((p >> 8) & 0xF);
    g.interval = i16((p >> 1) & 0x7F);
    if (g.interval == 0) g.interval = 16;
    g.timer = g.spawned = g.check_index = 0;
    g.alive = 0;
    g.halted = 0;
    g.duration = i16(((p >> 16) & 0xFF) * 60);
    g.header.state = enemy_f7_generator_run;
    return 0;
}

namespace {

// One child of the formation a frame: false when the pass has just ended
// with no child alive.
bool check_step(F7GeneratorRecord& g) {
    // Looks up one handle a call, so four children take four frames; true before the last one
    // means only that the pass isn't finished. One living child makes the whole pass true. With
    // nothing spawned the result is false at once.
    if (g.check_index < g.spawned) g.alive |= enemy_from_handle(&g.children[g.check_index++]) ? 1 : 0;
    if (g.check_index < g.spawned) return true;
    const bool any = g.alive != 0;
    g.alive = 0;
    g.check_index = 0;
    return any;
}

}  // namespace

i32 enemy_f7_generator_run(void* record) {
    auto& g = *static_cast<F7GeneratorRecord*>(record);
    const u32 p = g.header.parameter;
    const u32 path_bits = (p >> 12) & 0xF;
    if (g.spawned < g.count) {
        // The timer runs on across formations, so a relaunch waits for the next multiple of the
        // interval. A failed spawn isn't counted and is tried again one interval later.
        if (g.timer % g.interval == 0) {
            EnemyRecord* child = spawn_enemy(kind_type_id(kF7Rows[g.copy]));
            if (child) {
                enemy_group_add(g.header.group_id, child);
                enemy_handle_store(&g.children[g.spawned], child);
                ++g.spawned;
                child->parameter = p & 0xFF;
                if (g.spawned == g.count) child->parameter |= p & kItemBitsMask;
                if (path_bits) {
                    for (int i = 0; i < 3; ++i) child->position[i] = g.header.position[i];
                    child->parameter |= path_bits << 8;
                }
            }
        }
    } else if (!path_bits) {
        // Tested only when the formation is complete, so a launch under way is finished even after
        // the time is up.
        if (g.timer > g.duration) {
            g.header.state = nullptr;
            return 0;
        }
        if (!check_step(g)) g.spawned = 0;  // the formation is gone: launch it again
    } else {
        if (g.timer > g.duration) {
            enemy_group_count_issued(g.header.group_id);
            g.header.state = nullptr;
            return 0;
        }
        // QUIRK: in stage 1 a formation that is all gone stops the clock, and
        // the generator stays.
        if (g_stage_id == kStage1 && !g.halted && !check_step(g)) g.halted = 1;
    }
    if (!g.halted) ++g.timer;
    return 0;
}
