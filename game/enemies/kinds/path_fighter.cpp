/*
 * Releases a squad of fighters on a timed schedule and flies each along its own script. A fighter
 * begins as a growing light in world space, then shows its model, is converted to play space,
 * takes a station around a shared x reference, opens its wings, fires at player 1 and backs out of
 * the screen. The flags in its record tell drawing, effects and item drops which space its
 * position is in, so the conversion and the flag must change in the same step. The hull runs a
 * small script of its own that swings the wings. Each fighter reports its end to the launcher,
 * which stays until the last one has gone.
 */
#include "game/enemies/kinds/path_fighter.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/motion/motion.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

// Frames must not decrease from entry to entry: the launcher waits for an exact match with its
// counter, so an entry earlier than the one before it would hold up the rest. The low bits of the
// parameter pick the script, and the top four mark the one fighter that may carry the item.
const PathLaunch g_path_schedule[8] = {{0, 1},   {0, 2},   {0, 3},   {0, 0xF0000004},
                                       {0, 5},   {120, 6}, {120, 7}, {kPathScheduleEnd, 0}};

namespace {

struct Station {
    i32 x_offset, y, leave;
};
// Station 0 is the middle, 1 to 3 fan out toward -x and 4 to 6 mirror them. The leave angles have
// 65,536 to a turn: 16,384 is straight along +y, 27,306 is 150 degrees and its mirror 5,461 is 30,
// so the squad spreads as it goes.
constexpr Station kStations[kPathStations] = {
    {0, 37376, 16384},       {-10922, 32256, 20024}, {-24149, 24064, 23665}, {-32768, 11776, 27306},
    {10922, 32256, 12743},   {24149, 24064, 9102},   {32768, 11776, 5461},
};
constexpr u32 kExplosion[2] = {debris_rgb(40, 120, 48), debris_rgb(48, 160, 64)};  // ordinary, carrier
constexpr i8 kFlashParts[] = {0, -1};
constexpr ScreenBounds kBounds{-184, 184, -128, 128};
constexpr i32 kStartHeight = -21790720;
constexpr u16 kLightPage = 0x4874;
constexpr u32 kScreenLocal = kEffectIdWorld;
// About -20 degrees at 65,536 to a turn.
constexpr i16 kStationPitch = -3640;

using S = ScriptStep;
// The three angles come after the position; the last is the heading, 49,152, three quarters of a
// turn.
constexpr S place(i32 x, i32 y) { return script_step(path_step_place, x, y, kStartHeight, 0, 0, 49152); }
constexpr S bias(i32 b) { return script_step(path_step_bias, b); }
// The frame counter of a move starts at 0 and rises, so the default of -1 never matches and the
// bias is left alone.
constexpr S move(i32 x, i32 y, i32 speed, i32 a = -1, i32 b = -1) { return script_step(path_step_move, x, y, speed, a, b); }
constexpr S drop(i32 heading) { return script_step(path_step_drop, heading); }
constexpr S station(i32 row, i32 speed, i32 a, i32 d) { return script_step(path_step_station, row, speed, a, d); }
constexpr S approach(i32 row, i32 speed, i32 delay, i32 divisor) {
    return script_step(path_step_approach, row, speed, delay, divisor);
}
constexpr S chase() { return script_step(path_step_chase); }
constexpr S leave(i32 row) { return script_step(path_step_leave, row); }

// The scripts share one shape: moves as a light, then either an approach or a drop followed by a
// station, then chase and leave. The approach turns the light off itself, while a station relies
// on the drop before it to do so. The row given to leave matches the station taken.
constexpr S kScript1[] = {place(-311808, 1114112),   bias(-35),
                          move(-285696, 1152256, 1600), move(-313600, 1207808, 1600),
                          move(-357632, 1234688, 1216), move(-369152, 1310976, 1600),
                          move(-383488, 1319424, 1728), bias(-50),
                          move(-379392, 1441792, 2304), approach(3, 2304, 30, 33),
                          chase(),                    leave(3)};
constexpr S kScript2[] = {place(-304128, 1110272),   bias(-35),
                          move(-296704, 1132544, 1792), move(-297728, 1199872, 1792),
                          move(-349696, 1273088, 1792), move(-388608, 1340416, 1792),
                          bias(-50),                  move(-379392, 1441792, 2304),
                          approach(1, 1536, 3, 40),   chase(),
                          leave(0)};
constexpr S kScript3[] = {place(-311808, 1117184),   bias(-35),
                          move(-300032, 1161216, 2048), move(-349952, 1224192, 2048),
                          move(-374272, 1297920, 2048), move(-377856, 1319424, 2048),
                          move(-386048, 1483264, 3072), drop(52792),
                          station(2, 2048, 5, 20),    chase(),
                          leave(2)};
constexpr S kScript4[] = {place(-362752, 1178112),   bias(-35),
                          move(-337408, 1182976, 2048), move(-366080, 1237504, 2048),
                          move(-371968, 1287680, 2048), move(-377856, 1319424, 2048),
                          move(-386048, 1483264, 2560), drop(52792),
                          station(0, 2048, 5, 20),    chase(),
                          leave(0)};
constexpr S kScript5[] = {place(-350464, 1159424),         bias(-30),
                          move(-312320, 1181952, 2048),       move(-219136, 1348608, 2048, 30, 40),
                          move(-257024, 1394944, 2048),       move(-259328, 1437952, 2048),
                          drop(41870),                        station(4, 2048, 12, 30),
                          chase(),                            leave(4)};
constexpr S kScript6[] = {place(-146432, 1315328),   bias(-35),
                          move(-187648, 1300224, 2048), move(-247552, 1384960, 2048),
                          move(-262656, 1462272, 2560), approach(5, 1792, 12, 33),
                          chase(),                    leave(5)};
constexpr S kScript7[] = {place(-151808, 1312000),   bias(-35),
                          move(-204288, 1304832, 2048), move(-235520, 1346816, 2560),
                          move(-252672, 1401600, 2304), move(-244480, 1399296, 2048),
                          move(-262656, 1462272, 2560), bias(-55),
                          approach(6, 1792, 5, 33),   chase(),
                          leave(6)};
// These two run on the hull's cursor, beside the flight script, so the wings can move while the
// fighter flies on.
constexpr S kOpenWings[] = {script_step(path_step_wings, 0)};
constexpr S kCloseWings[] = {script_step(path_step_wings, 1)};
StepScriptWords<kScript1> g_script1;
StepScriptWords<kScript2> g_script2;
StepScriptWords<kScript3> g_script3;
StepScriptWords<kScript4> g_script4;
StepScriptWords<kScript5> g_script5;
StepScriptWords<kScript6> g_script6;
StepScriptWords<kScript7> g_script7;
StepScriptWords<kOpenWings> g_open_wings;
StepScriptWords<kCloseWings> g_close_wings;

Fn32<StepFunction>* script_start(u32 n) {
    switch (n) {
        case 1: return g_script1.start();
        case 2: return g_script2.start();
        case 3: return g_script3.start();
        case 4: return g_script4.start();
        case 5: return g_script5.start();
        case 6: return g_script6.start();
        case 7: return g_script7.start();
        default: return step_script_empty();
    }
}

PathFighterRecord& rec(void* record) { return *static_cast<PathFighterRecord*>(record); }
PathPartRecord& part_of(void* part) { return *static_cast<PathPartRecord*>(part); }
LongVector* position_of(PathFighterRecord& f) { return reinterpret_cast<LongVector*>(f.header.position); }
LongVector* velocity_of(PathFighterRecord& f) { return reinterpret_cast<LongVector*>(f.header.velocity); }
i16& heading(PathFighterRecord& f) { return reinterpret_cast<i16&>(f.header.angles[2]); }
i16& pitch(PathFighterRecord& f) { return reinterpret_cast<i16&>(f.header.angles[1]); }
// Angles have 65,536 to a turn and the table 4,096 entries, hence the shift by 4.
const SinCos& sincos(u16 angle) { return g_sincos_table[(angle >> 4) & 4095]; }
i32 isqrt(i64 v) { return i32(fixed_sqrt_wide(v)); }

void lower_alive(PathFighterRecord& f) {
    // A fighter without a launcher has nobody to report to. The pointer is good for as long as the
    // fighter is counted, because the launcher does not end before its count reaches zero.
    if (!f.launcher) return;
    auto& l = *reinterpret_cast<PathLauncherRecord*>(f.launcher.get());
    if (l.alive > 0) --l.alive;
}

u16 direction_to_player(const PathFighterRecord& f) {
    const PlayerRecord& p = g_players[0];
    // The arctangent gives 4,096 to a turn, and the shift brings it to the record's 65,536: a
    // player straight along +y gives 1,024, stored as 16,384.
    return u16(fixed_atan2(p.y - f.header.position[1], p.x - f.header.position[0]) << 4);
}

// The turn toward player 1 and the station pitch of the station and
// approach steps.
void face_player(PathFighterRecord& f) {
    heading(f) = approach_value_limited(heading(f), i16(direction_to_player(f)), &f.heading_speed, 0x200);
    pitch(f) = approach_value_limited(pitch(f), kStationPitch, &f.pitch_speed, 0x180);
}

void station_target(PathFighterRecord& f, i32 row) {
    // The row must already be in range; the steps that call this clamp it first.
    const Station& s = kStations[row];
    f.step.target[0] = path_fighter_x_reference(&f) + s.x_offset;
    f.step.target[1] = s.y;
}

void restart_hull(PathFighterRecord& f, Fn32<StepFunction>* script) {
    PathPartRecord& hull = f.parts[0];
    // Replaces whatever the hull's cursor was doing, so the wing step starts over with its first
    // frame.
    step_script_init(&hull.cursor, script);
    hull.wing_phase = 0;
}

}  // namespace

void path_part_draw(PathPartRecord* part, PathFighterRecord* fighter, ModelInstance* model) {
    PathPartRecord& p = *part;
    const PathFighterRecord& f = *fighter;
    ModelInstance& m = *model;
    // While the fighter is still a light, its parts keep running but show nothing.
    if (f.flags & kPathLight) return;
    rot_matrix_zyx(p.angles[2] >> 4, p.angles[1] >> 4, p.angles[0] >> 4, &p.node.local);
    for (int i = 0; i < 3; ++i) p.node.local.t[i] = p.position[i] >> 5;
    // The placement was just rewritten, so the node must not pass as up to date. This matters for
    // the wings as well, whose parent is the hull's node.
    p.node.valid = 0;
    if (f.flags & kPathWorld) setup_node_world_lit_due(&p.node, &m);
    else setup_node_play_lit_due(&p.node, &m);
    // Parts use the body's bias, so the whole ship sorts together.
    model_draw_biased(&m, f.bias * 16);
}

namespace {

void part_start(PathPartRecord& p, PathFighterRecord& f, CoordNode* parent, i32 x, i32 z) {
    p.owner = &f;
    p.position[0] = x;
    p.position[1] = 0;
    p.position[2] = z;
    for (u16& a : p.angles) a = 0;
    p.turn_speed = 0;
    coord_init(parent, &p.node);
    // Marks the part as started. path_fighter_run clears the bit on the fighter's first frame,
    // which makes each part set itself up once.
    p.flags |= 1;
}

}  // namespace

const std::array<EnemyKindRows, kPathCopyCount> g_path_fighter_rows =
    kind_copy_rows<PathFighterRecord, PathLauncherRecord, 0x10000, kPathRows, path_fighter_init, path_launcher_init>();

// ---- Speed profile -------------------------------------------------------------------------------

i32 speed_profile_init(i32 a, i32 b, i32 d, i32 v, SpeedProfile* p) {
    // A zero top speed or frame count (never in the scripts) moves nothing
    // instead of dividing by zero.
    const i32 cruise = v != 0 ? std::max(0, ((2 * d / v) - a - b) / 2) : 0;
    // The cruise comes from distance = v x (a/2 + cruise + b/2). For the first move of script 1, d
    // = 2,889, v = 100 and both ramps are 8: 2 x 2889 / 100 = 57, less 16 is 41, halved is 20, so
    // 36 frames in all. If the distance is too short for a cruise, both ramps still run in full.
    p->accelerate = i16(a);
    p->decelerate = i16(b);
    p->cruise = i16(cruise);
    p->speed = 0;
    // The division truncates, so the top speed can fall a little short: 100 over 8 frames rises by
    // 12 and peaks at 96.
    p->step_up = i16(a != 0 ? v / a : 0);
    p->step_down = i16(b != 0 ? -(v / b) : 0);
    return cruise + a + b;
}

i32 speed_profile_step(SpeedProfile* p) {
    // Each call spends one frame of the current phase and returns a nonzero phase number. Zero
    // means that all the frames init returned are used up, and the steps take it as their end.
    if (p->accelerate > 0) {
        --p->accelerate;
        p->speed = i16(p->speed + p->step_up);
        return 1;
    }
    if (p->cruise > 0) {
        --p->cruise;
        return 2;
    }
    if (p->decelerate > 0) {
        --p->decelerate;
        p->speed = i16(p->speed + p->step_down);
        return 3;
    }
    return 0;
}

// ---- Launcher ------------------------------------------------------------------------------------

i32 path_launcher_init(void* record, PathCopy copy) {
    auto& l = *static_cast<PathLauncherRecord*>(record);
    if (g_stage_id != kPathRows[copy].stage) {
        // Ends the launcher before any fighter is released.
        l.header.state = nullptr;
        return 0;
    }
    l.position = 0;
    l.frame = 0;
    l.alive = 0;
    l.reference_set = 0;
    l.header.state = path_launcher_run;
    return 1;
}

// Entries of one frame all leave on that frame. A fighter's item needs the
// item on both its entry and the launcher.
i32 path_launcher_run(void* record) {
    auto& l = *static_cast<PathLauncherRecord*>(record);
    EnemyRecord& e = l.header;
    for (;;) {
        const PathLaunch& entry = g_path_schedule[l.position];
        if (entry.frame == kPathScheduleEnd) break;
        // The counter advances only on a frame that finds nothing due, so the first five entries
        // go out together at 0 and the last two at 120.
        if (entry.frame != l.frame) {
            ++l.frame;
            return 0;
        }
        // The low 28 bits pass unchanged, while the top four survive only where both have them:
        // 0xF0000004 under a launcher parameter of 0x30000000 gives 0x30000004. The other entries
        // have zeros there and so never bring an item.
        const u32 parameter = entry.parameter & (e.parameter | 0x0FFFFFFFu);
        const LongVector at{e.position[0], e.position[1], e.position[2]};
        // A release that yields no child is not counted, and its entry is passed over all the
        // same, so the schedule does not wait for it.
        if (EnemyRecord* child = generator_release(&e, generator_sibling_type(e), &at, parameter)) {
            ++l.alive;
            reinterpret_cast<PathFighterRecord*>(child)->launcher = &e;
        }
        ++l.position;
    }
    enemy_group_count_issued(e.group_id);
    e.state = path_launcher_wait;
    return 1;
}

i32 path_launcher_wait(void* record) {
    auto& l = *static_cast<PathLauncherRecord*>(record);
    // Fighters keep a pointer to this record for the x reference and the count, so it must outlive
    // them.
    if (l.alive == 0) l.header.state = nullptr;
    return 0;
}

i32 path_fighter_x_reference(PathFighterRecord* f) {
    // Without a launcher the camera is read on each call, and nothing is shared.
    if (!f->launcher) return g_camera_state.follow_value / 2;
    auto& l = *reinterpret_cast<PathLauncherRecord*>(f->launcher.get());
    // The first fighter to ask fixes the value for the whole squad. Later arrivals then line up
    // with it even if the camera has moved sideways since.
    if (!l.reference_set) {
        l.x_reference = g_camera_state.follow_value / 2;
        l.reference_set = 1;
    }
    return l.x_reference;
}

// ---- Fighter -------------------------------------------------------------------------------------

i32 path_fighter_init(void* record, PathCopy copy) {
    PathFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    const PathRow& row = kPathRows[copy];
    if (g_stage_id != row.stage || (e.parameter & 15) >= u32(kPathScripts)) {
        // The launcher has already counted this fighter; without this it would wait for it for
        // good. The same goes for the failed model build below.
        lower_alive(f);
        e.state = nullptr;  // another stage or no such script: ends unseen and uncounted
        return 0;
    }
    auto* model = reinterpret_cast<ModelData*>(resource_entry(row.model_file, 2));
    if (!kind_models_build(&e, f.models, 4, model)) {
        lower_alive(f);
        return 0;
    }
    f.models[0].node = &f.node;
    // Model 0 is the body, and 1 to 3 follow the order of the parts: hull, left wing, right wing.
    for (int k = 0; k < 3; ++k) f.models[k + 1].node = &f.parts[k].node;
    f.flags = 0;
    for (i32& v : e.velocity) v = 0;
    for (u16& a : e.angles) a = 0;
    // The sphere is centred on the target's point rather than the record's position, so it serves
    // both spaces, but the target has to be updated before the sphere is submitted.
    shape_init_sphere(&f.shape, reinterpret_cast<LongVector*>(&f.target.x), 3200);
    target_init(&f.target, position_of(f), kPathHitPoints, 16);
    f.target.flags |= kTargetCameraRelative;
    f.flash_state = -1;
    if (is_item_carrier(e.parameter))
        for (ModelInstance& m : f.models)
            for (u32 b = 0; b < 2; ++b) model_replace_clut(&m, row.clut, row.carrier_clut, b);
    // One quad for each of the two packet buffers, so that writing the current one leaves the
    // other alone.
    for (PacketFT4& q : f.light) {
        q = {};
        q.code = 0x2E;
        q.tpage = kLightPage;
        q.uv0 = {128, 0};
        q.uv1 = {255, 0};
        q.uv2 = {128, 127};
        q.uv3 = {255, 127};
    }
    f.light_state = 0;
    e.state = path_fighter_run;
    return 1;
}

i32 path_fighter_run(void* record) {
    PathFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    // Init clears all flags, so this block runs on the first frame only. A kill or an escape
    // clears the bit again but also installs another state, so the block is not entered a second
    // time.
    if (!(f.flags & kPathAlive)) {
        f.flags |= kPathAlive;
        step_script_init(&f.cursor, script_start(e.parameter & 15));
        enemy_appeared(&e);
        f.flags |= kPathLight | kPathWorld;
        f.frames = 0;
        f.bias = -10;
        f.parts[0].state = path_hull_run;
        f.parts[1].state = path_wing_left_run;
        f.parts[2].state = path_wing_right_run;
        for (PathPartRecord& p : f.parts) p.flags = 0;
    }
    if (path_fighter_damage(&f)) return 1;
    if ((f.flags & kPathLeaving) && !path_fighter_onscreen(&f)) return 1;
    // The order matters: the script sets the position, the draw writes the body's node from it,
    // and the parts then build on that node, hull before wings because the wings hang from the
    // hull.
    step_script_run(&f.cursor, &f);
    path_fighter_draw(&f);
    for (PathPartRecord& p : f.parts) run_object_states(&p, &f);
    ++f.frames;
    return 0;
}

i32 path_fighter_damage(PathFighterRecord* f) {
    EnemyRecord& e = f->header;
    // Holds for one frame; the chase step reads it later in the same run and withholds its shot.
    f->flags &= ~kPathHit;
    const u32 base = score_double_if_flagged(100, e.parameter);
    const u8 killer = f->target.frame_flags & kTargetKillerMask;
    const u8 weapon = f->shape.result & 3;
    // The common end of both kinds of kill. The score is worked out before this is called, while
    // the locks it may depend on are still held.
    auto killed = [&](u32 score) {
        path_fighter_item_drop(f, score);
        target_release_locks(&f->target);
        f->flags &= ~kPathAlive;
        e.state = path_fighter_explode;
        return 1;
    };
    if (killer) {
        f->target.hit_points -= f->target.damage;
        // Reaching exactly zero does not kill; the count has to go below. Locks are settled first,
        // so a fighter hit by both in one frame goes to the lock.
        if (f->target.hit_points < 0) {
            enemy_destroyed_by_lock(&e, f->target.frame_flags, 0);
            f->flags |= kPathLockKill;
            return killed(target_award_score(&f->target, base));
        }
    }
    if (weapon) {
        f->target.hit_points -= f->shape.damage;
        if (f->target.hit_points < 0) {
            enemy_destroyed_by_shot(&e, f->shape.result, 0);
            return killed(shape_award_score(&f->shape, base));
        }
    }
    if (killer | weapon) f->flags |= kPathHit;
    // One flash state for the four instances: the first three work on a copy.
    const u16 clut = flash_clut_of(kPathRows[kPathStage6], e.parameter);
    for (int k = 0; k < 3; ++k) {
        // Each call may advance the state it is given, so the copies keep four calls from counting
        // as four frames.
        i16 copy = f->flash_state;
        model_parts_flash(&copy, &f->models[k], killer | weapon, clut, kFlashParts);
    }
    model_parts_flash(&f->flash_state, &f->models[3], killer | weapon, clut, kFlashParts);
    return 0;
}

void path_fighter_item_drop(PathFighterRecord* f, u32 score) {
    // The position means world or play space depending on the flag, and the matching call has to
    // be used or the item appears in the wrong place.
    if (f->flags & kPathWorld) item_drop_world(position_of(*f), f->header.parameter, i32(score));
    else item_drop(position_of(*f), f->header.parameter, i32(score));
}

i32 path_fighter_explode(void* record) {
    PathFighterRecord& f = rec(record);
    const i16 depth = i16(f.bias * 4);
    const u32* colour = debris_of(kExplosion, f.header.parameter);
    LongVector* p = position_of(f);
    LongVector* v = velocity_of(f);
    const bool lock = (f.flags & kPathLockKill) != 0;
    // The same choice for the effects: the position is handed over as it stands, and the flag
    // kEffectIdWorld goes only with the world one.
    if (f.flags & kPathWorld) {
        if (lock) spawn_destruction_effect(&f.target, kEffectExplosionSprite2 | kScreenLocal, p, v, 5324, depth);
        else spawn_effect_at_world(kEffectExplosionSprite1b | kScreenLocal, p, v, 5324, depth);
        spawn_sprite_effect_moving(p, v, 16, colour, 0);
    } else {
        if (lock) spawn_destruction_effect_world(&f.target, kEffectExplosionSprite2, p, v, 5324, depth);
        else spawn_effect_at_world(kEffectExplosionSprite1b, p, v, 5324, depth);
        spawn_effect_at_point_moving(p, v, 16, colour, 0);
    }
    f.header.state = path_fighter_release;
    return 0;
}

i32 path_fighter_onscreen(PathFighterRecord* f) {
    if (target_in_bounds(f->target, kBounds)) return 1;
    target_release_locks(&f->target);
    enemy_escaped(&f->header);
    f->flags &= ~kPathAlive;
    // An escape takes one frame more than a kill's path: wait, release, free. Both meet in
    // path_fighter_release.
    f->header.state = path_fighter_release_wait;
    return 0;
}

i32 path_fighter_release_wait(void* record) {
    rec(record).header.state = path_fighter_release;
    return 0;
}

i32 path_fighter_release(void* record) {
    PathFighterRecord& f = rec(record);
    target_release_locks(&f.target);
    f.header.state = path_fighter_free;
    return 0;
}

void path_fighter_free_models(PathFighterRecord* f) { model_instances_free(f->models, 4); }

i32 path_fighter_free(void* record) {
    PathFighterRecord& f = rec(record);
    path_fighter_free_models(&f);
    f.header.state = nullptr;
    // Each fighter that got through init comes here once, killed or escaped, so the squad's count
    // drops once for each. It comes last, when the record no longer needs its launcher.
    lower_alive(f);
    return 0;
}

void path_fighter_draw(PathFighterRecord* f) {
    EnemyRecord& e = f->header;
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &f->node.local);
    for (int i = 0; i < 3; ++i) f->node.local.t[i] = e.position[i] >> 5;
    coord_set_root(&f->node);
    if (f->flags & kPathWorld) {
        setup_node_world_lit_due(&f->node, &f->models[0]);
        // Set or cleared every frame, because the position changes space partway through the
        // script and the target must follow.
        f->target.flags |= kTargetCameraRelative;
    } else {
        setup_node_play_lit_due(&f->node, &f->models[0]);
        f->target.flags &= u8(~kTargetCameraRelative);
    }
    if (f->flags & kPathLight) path_fighter_draw_light(f);
    else model_draw_biased(&f->models[0], f->bias * 16);
    target_update(&f->target);
    shape_submit_sphere(&f->shape);
}

void path_fighter_draw_light(PathFighterRecord* f) {
    if (f->light_state == 0) {
        f->brightness = 0;
        f->countdown = 127;
        f->light_state = 1;
    }
    if (f->light_state < 2) {
        f->brightness = u8(f->brightness + 2);
        // Runs 127 times, adding 2 each time, so the brightness stops at 254 and does not wrap its
        // byte.
        if (f->countdown-- == 1) f->light_state = 2;
    }
    const ShortVector corners[4] = {{-256, 256, 0, 0}, {256, 256, 0, 0}, {-256, -256, 0, 0}, {256, -256, 0, 0}};
    PacketFT4& q = f->light[g_packet_buffer_index & 1];
    i32 cue = 0;
    u32 flag = 0;
    // Uses the transform that path_fighter_draw set up for the body's node just before, so the
    // corners are in the fighter's own space.
    const i32 depth = project_four_average_depth(&corners[0], &corners[1], &corners[2], &corners[3], &q.xy0, &q.xy1,
                                                 &q.xy2, &q.xy3, &cue, &flag);
    // Bit 31 of the flag word reports a projection error. The packet is then left out for this
    // frame.
    if (i32(flag) < 0 || depth <= 0) return;
    // The odd buffer gets five eighths of the brightness, 158 against 254, so the light flickers
    // as the buffers alternate.
    const u32 level = g_packet_buffer_index & 1 ? f->brightness * 5u / 8u : f->brightness;
    q.r = u8(level);
    q.g = q.b = 0;
    q.code = 0x2E;
    // The negative biases of the scripts could push a near light below the table; the clamp keeps
    // the index between 1 and 4,095.
    ot_add_packet(&g_current_ot[std::clamp((depth >> 2) + f->bias, 1, 4095)], &q);
}

void path_fighter_to_play_space(PathFighterRecord* f) {
    EnemyRecord& e = f->header;
    coord_set_root(&f->node);
    const ShortVector ahead{128, 0, 0, 0};
    LongVector r;
    // Takes a point 128 model units ahead of the nose, using the rotation the last draw left in
    // the node, so the fighter must have been drawn at its present angles beforehand.
    apply_matrix(&f->node.local, &ahead, &r);
    const i32 point[3] = {r.x * 32 + e.position[0], r.y * 32 + e.position[1], r.z * 32 + e.position[2]};
    i32 d[3], here[3];
    world_to_camera(d, point);
    // Both points go through the camera before the position is overwritten. Their difference is
    // the nose direction in play space, from which heading and pitch are taken, so the ship does
    // not appear to jump round.
    world_to_camera(here, e.position);
    for (int i = 0; i < 3; ++i) {
        e.position[i] = here[i];
        d[i] -= here[i];
    }
    heading(*f) = i16(fixed_atan2(d[1], d[0]) << 4);
    pitch(*f) = i16(fixed_atan2(-d[2], isqrt(i64(d[0]) * d[0] + i64(d[1]) * d[1])) << 4);
}

// ---- Parts ---------------------------------------------------------------------------------------

i32 path_hull_run(void* part, void* fighter) {
    PathPartRecord& p = part_of(part);
    PathFighterRecord& f = rec(fighter);
    if (!(p.flags & 1)) {
        part_start(p, f, &f.node, 0, 0);
        // The hull idles on an empty script until the chase step gives it the opening one.
        step_script_init(&p.cursor, step_script_empty());
    }
    step_script_run(&p.cursor, &p);
    path_part_draw(&p, &f, &f.models[1]);
    return 0;
}

i32 path_wing_left_run(void* part, void* fighter) {
    PathPartRecord& p = part_of(part);
    PathFighterRecord& f = rec(fighter);
    // The hull's node is the parent, so when the hull swivels it takes the wings with it. The
    // right wing differs only in the sign of z.
    if (!(p.flags & 1)) part_start(p, f, &f.parts[0].node, 2016, 1216);
    path_part_draw(&p, &f, &f.models[2]);
    return 0;
}

i32 path_wing_right_run(void* part, void* fighter) {
    PathPartRecord& p = part_of(part);
    PathFighterRecord& f = rec(fighter);
    if (!(p.flags & 1)) part_start(p, f, &f.parts[0].node, 2016, -1216);
    path_part_draw(&p, &f, &f.models[3]);
    return 0;
}

// Mode 0 opens: the hull swivels over, then both wings spread; mode 1
// folds the wings back.
i32 path_step_wings(StepScriptCursor* cursor, void* record) {
    // The hull's cursor passes the part as the record, not the fighter, unlike the flight steps
    // below.
    PathPartRecord& hull = part_of(record);
    PathFighterRecord& f = *hull.owner;
    PathPartRecord& left = f.parts[1];
    PathPartRecord& right = f.parts[2];
    if (step_first_frame(cursor)) {
        hull.wing_mode = u8(step_operand(cursor));
        hull.wing_phase = 0;
        hull.turn_speed = left.turn_speed = right.turn_speed = 0;
    }
    auto turn = [](PathPartRecord& p, i16 target, i32 packed) {
        p.angles[1] = u16(approach_value_limited(i16(p.angles[1]), target, &p.turn_speed, packed));
        // True only on exact arrival, which the phases wait for.
        return i16(p.angles[1]) == target;
    };
    if (hull.wing_mode == 0) {
        if (hull.wing_phase == 0) {
            hull.angles[1] = left.angles[1] = right.angles[1] = 0;
            hull.wing_phase = 1;
        } else if (hull.wing_phase == 1) {
            // The hull goes to 0x7E93, about 178 degrees, and the wings do not start before it is
            // there.
            if (turn(hull, 0x7E93, 0xF0400)) hull.wing_phase = 2;
        } else {
            // Both wings are turned before the results are combined. Written as one condition, the
            // right wing would stand still until the left had arrived. The targets are plus and
            // minus 30 degrees.
            const bool l = turn(left, 0x1555, 0xE0300);
            const bool r = turn(right, i16(0xEAAB), 0xE0300);
            if (l && r) {
                f.flags |= kPathWingsOpen;
                step_end(cursor);
            }
        }
        return 0;
    }
    const bool l = turn(left, 0, 0xE0300);
    const bool r = turn(right, 0, 0xE0300);
    if (l && r) {
        // Closing leaves the hull swivelled; only the wings return to 0.
        f.flags &= ~kPathWingsOpen;
        step_end(cursor);
    }
    return 0;
}

// ---- Flight steps --------------------------------------------------------------------------------

i32 path_step_place(StepScriptCursor* cursor, void* record) {
    PathFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    for (i32& p : e.position) p = step_operand(cursor);
    for (u16& a : e.angles) a = u16(step_operand(cursor));
    for (i32& v : e.velocity) v = 0;
    step_end(cursor);
    return 0;
}

i32 path_step_bias(StepScriptCursor* cursor, void* record) {
    rec(record).bias = i16(step_operand(cursor));
    step_end(cursor);
    return 0;
}

i32 path_step_move(StepScriptCursor* cursor, void* record) {
    PathFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    PathStepLocals& s = f.step;
    if (step_first_frame(cursor)) {
        const i32 x = step_operand(cursor), y = step_operand(cursor), top = step_operand(cursor);
        s.frame_a = i16(step_operand(cursor));
        s.frame_b = i16(step_operand(cursor));
        // Distances and speeds are cut to sixteenths so that they fit the profile's 16-bit fields;
        // the velocity below multiplies by 16 again.
        const i32 dx = (x - e.position[0]) >> 4, dy = (y - e.position[1]) >> 4;
        speed_profile_init(8, 8, isqrt(i64(dx) * dx + i64(dy) * dy), top >> 4, &s.profile);
        s.direction = u16(fixed_atan2(dy, dx) << 4);
        s.frame = 0;
        s.saved_bias = f.bias;
    }
    // In script 5 the second move has 30 and 40 here: the light is drawn without bias on frames 30
    // to 39 and then gets its earlier bias back.
    if (s.frame == s.frame_a) f.bias = 0;
    if (s.frame == s.frame_b) f.bias = s.saved_bias;
    if (speed_profile_step(&s.profile) == 0) {
        step_end(cursor);
        return 0;
    }
    const SinCos& sc = sincos(s.direction);
    // Easing by an eighth rounds the corners between moves, as the velocity carries over from one
    // to the next. The fighter therefore does not hit each point exactly, but the next move
    // measures from where it really is, so the errors do not add up.
    e.velocity[0] += ((sc.cos * (s.profile.speed * 16)) / 4096 - e.velocity[0]) / 8;
    e.velocity[1] += ((sc.sin * (s.profile.speed * 16)) / 4096 - e.velocity[1]) / 8;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    ++s.frame;
    return 0;
}

i32 path_step_drop(StepScriptCursor* cursor, void* record) {
    PathFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    PathStepLocals& s = f.step;
    if (step_first_frame(cursor)) {
        f.flags &= ~kPathLight;
        heading(f) = i16(step_operand(cursor));
        // 0xF8E4 is -1,820, about -10 degrees.
        pitch(f) = i16(0xF8E4);
        // In 64 bits: a camera far above the squad (some 67,000 geometry
        // units) would overflow the products.
        const i64 q = ((i64(g_camera_state.position[2]) - e.position[2]) * 2) / 3;
        // A climb that slows to almost nothing in 60 frames, in 1/256 units, covering two thirds
        // of the height gap to the camera. For a gap of 5,400, q is 3,600 and the acceleration
        // -512; the climb starts at 30,976 and the 60 frames sum to 921,600, which is 3,600 after
        // the shift.
        s.acceleration = i32((-q * 512) / 3600);
        s.climb = -60 * s.acceleration - s.acceleration / 2;
        s.accumulator = 0;
        s.start_height = e.position[2];
        s.frame = 60;
    }
    s.climb += s.acceleration;
    s.accumulator += s.climb;
    e.velocity[2] = s.climb >> 8;
    // Rebuilt from the start height and the full sum, so the fractions dropped from the velocity
    // do not pile up.
    e.position[2] = i32((s.accumulator >> 8) + s.start_height);
    if (--s.frame <= 0) step_end(cursor);
    return 0;
}

i32 path_step_station(StepScriptCursor* cursor, void* record) {
    PathFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    PathStepLocals& s = f.step;
    if (step_first_frame(cursor)) {
        s.station = i16(std::clamp(step_operand(cursor), 0, kPathStations - 1));
        const i32 top = step_operand(cursor), a = step_operand(cursor), d = step_operand(cursor);
        station_target(f, s.station);
        // Stations are play space points, so the position has to be converted before the distance
        // to one is measured, and the flag cleared so that drawing follows.
        f.flags &= ~kPathWorld;
        path_fighter_to_play_space(&f);
        f.heading_speed = f.pitch_speed = 0;
        const i32 dx = (s.target[0] - e.position[0]) >> 2, dy = (s.target[1] - e.position[1]) >> 2;
        s.direction = u16(fixed_atan2(dy, dx) << 4);
        const i32 total = speed_profile_init(a, d, isqrt(i64(dx) * dx + i64(dy) * dy), top >> 2, &s.profile);
        e.velocity[0] = e.velocity[1] = 0;
        // Spreads the sinking evenly over the profile's frames. The division can leave less than
        // one unit a frame, which the chase step takes up.
        e.velocity[2] = total != 0 ? -(e.position[2] / total) : 0;
        f.target_player = &g_players[0];
    }
    if (speed_profile_step(&s.profile) == 0) {
        // The ramps need not cancel: at 512, five frames up by 102 and twenty down by 25 leave a
        // speed of 10, so the stop is made explicit.
        e.velocity[0] = e.velocity[1] = 0;
        step_end(cursor);
        return 0;
    }
    const SinCos& sc = sincos(s.direction);
    // Set directly, not eased as in a move, so that the fighter ends close to its station.
    e.velocity[0] = (sc.cos * s.profile.speed * 4) / 4096;
    e.velocity[1] = (sc.sin * s.profile.speed * 4) / 4096;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    face_player(f);
    return 0;
}

i32 path_step_approach(StepScriptCursor* cursor, void* record) {
    PathFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    PathStepLocals& s = f.step;
    if (step_first_frame(cursor)) {
        s.station = i16(std::clamp(step_operand(cursor), 0, kPathStations - 1));
        const i32 top = step_operand(cursor);
        s.delay = i16(step_operand(cursor));
        // At least 1, since the sinking divides by it every frame.
        s.divisor = i16(std::max(1, step_operand(cursor)));
        f.flags &= ~(kPathLight | kPathWorld);
        for (i32& v : e.velocity) v = 0;
        path_fighter_to_play_space(&f);
        f.heading_speed = f.pitch_speed = 0;
        station_target(f, s.station);
        f.target_player = &g_players[0];
        const i32 dx = (s.target[0] - e.position[0]) >> 4, dy = (s.target[1] - e.position[1]) >> 4;
        speed_profile_init(15, 40, isqrt(i64(dx) * dx + i64(dy) * dy), top >> 4, &s.profile);
        s.direction = u16(fixed_atan2(dy, dx) << 4);
        s.frame = 0;
    }
    // The frame the profile ends still sinks and turns (in place).
    e.velocity[2] = -(e.position[2] / s.divisor);
    // A delay of 3 gives three frames of sinking and turning in place; the sideways flight begins
    // on the fourth.
    if (--s.delay < 0) {
        if (speed_profile_step(&s.profile) == 0) {
            e.velocity[0] = e.velocity[1] = 0;
            step_end(cursor);
        } else {
            const SinCos& sc = sincos(s.direction);
            e.velocity[0] = (sc.cos * s.profile.speed * 16) / 4096;
            e.velocity[1] = (sc.sin * s.profile.speed * 16) / 4096;
        }
    }
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    face_player(f);
    ++s.frame;
    return 0;
}

// Counts its frames only while the wings are open; fires every
// rank_lerp3 (33, 25, 18) counted frames, not in a frame it was hit.
i32 path_step_chase(StepScriptCursor* cursor, void* record) {
    PathFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    PathStepLocals& s = f.step;
    if (step_first_frame(cursor)) {
        s.frame = 0;
        restart_hull(f, g_open_wings.start());
    }
    heading(f) = approach_value_limited(heading(f), i16(direction_to_player(f)), &f.heading_speed, 0xF0300);
    pitch(f) = approach_value_limited(pitch(f), 0, &f.pitch_speed, 0x180);
    e.velocity[0] -= e.velocity[0] >> 4;
    e.velocity[1] -= e.velocity[1] >> 4;
    e.velocity[2] = -e.position[2] / 20;
    // Below 20 a frame, that is within 400 units of the play plane, the height snaps to 0.
    // Otherwise the truncated division would leave the fighter hanging slightly off it.
    if (std::abs(e.velocity[2]) < 20) {
        e.velocity[2] = 0;
        e.position[2] = 0;
    }
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    if (!(f.flags & kPathWingsOpen)) return 0;
    // The limit is 90 plus a rank share of 0 to 15. With an interval of 33 and a limit of 90 the
    // shots fall on frames 33 and 66; with 18 and 105, on 18, 36, 54, 72 and 90.
    if (++s.frame > rank_lerp(0, 15) + 90) {
        step_end(cursor);
        return 0;
    }
    // A shot missed through a hit is lost, not put off, because the next multiple of the interval
    // must come round first.
    if (!(f.flags & kPathHit) && s.frame % rank_lerp3(33, 25, 18) == 0) {
        const AnglePair pair{0, 0};
        spawn_shot(0, position_of(f), 3, &pair, i16(5 + ((library_rand() * 2) >> 15)), 0, 0);
    }
    return 0;
}

// Never ends: only the screen test or a kill removes the fighter.
i32 path_step_leave(StepScriptCursor* cursor, void* record) {
    PathFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    PathStepLocals& s = f.step;
    if (step_first_frame(cursor)) {
        const i32 row = std::clamp(step_operand(cursor), 0, kPathStations - 1);
        restart_hull(f, g_close_wings.start());
        // From here on leaving the screen counts as an escape; earlier the fighter may be outside
        // the bounds without ending.
        f.flags |= kPathLeaving;
        s.pitch_speed = 0;
        f.heading_speed = 0;
        s.direction = u16(kStations[row].leave);
    }
    // The nose is turned opposite to the course, so the fighter backs away: station 0 leaves along
    // 16,384 with its heading going to 49,152.
    heading(f) = approach_value_limited(heading(f), i16(u16(s.direction + 0x8000)), &f.heading_speed, 0x800);
    pitch(f) = approach_value_limited(pitch(f), kStationPitch, &s.pitch_speed, 0x200);
    const SinCos& sc = sincos(s.direction);
    // Eases toward 2,048 units a frame by a sixth at a time: straight along +y from rest, the
    // first frame gives 341.
    e.velocity[0] += ((sc.cos * 2048) / 4096 - e.velocity[0]) / 6;
    e.velocity[1] += ((sc.sin * 2048) / 4096 - e.velocity[1]) / 6;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    return 0;
}
