/*
 * Flies a two-part craft through five phases and spawns such craft from timed patterns. Init turns
 * the slot in the parameter's low byte into a start point and an aim point. The state function
 * then glides the craft in at depth, lifts it to the plane, turns it to the player, holds it and
 * flies it away. The exhaust update comes after the draw because it reads the part's node matrix,
 * whose rotation the draw sets. The generator walks one pattern and writes each member's times
 * before its init runs.
 */
#include "game/enemies/kinds/enemy_f6.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"

namespace {

// Screen points indexed by slot; the same row here and in kHoverPoints gives one member's start
// and hover place.
constexpr i16 kStartPoints[kF6Slots][2] = {
    {-260, 20},  {-220, -50}, {-210, -90}, {-180, -130}, {-150, -160}, {260, -160}, {260, -70},
    {260, 0},    {220, 100},  {200, 110},  {120, 130},   {40, 150},    {-40, 150},  {-120, 130},
    {-200, 110}, {-220, 100}, {210, -50},  {210, -20},   {210, 40},    {-210, -50}, {-210, -20},
    {-210, 40},  {110, -160}, {-110, -160}, {70, -180},  {-70, -180}};
constexpr i16 kHoverPoints[kF6Slots][2] = {
    {20, -90},  {-20, -75}, {-60, -60},  {-100, -45}, {-140, -30}, {70, -80}, {90, -50},  {110, -20}, {120, -40},
    {100, -60}, {70, -80},  {30, -90},   {-30, -95},  {-70, -80},  {-100, -60}, {-120, -40}, {-50, -70}, {-90, -55},
    {-130, -40}, {40, -70}, {80, -55},   {120, -40},  {30, -50},   {-30, -50}, {80, -70},  {-80, -70}};
constexpr u32 kDebris[2] = {debris_rgb(112, 168, 176), debris_rgb(200, 80, 64)};  // ordinary, carrier
constexpr i8 kFlashParts[] = {0, 1, -1};

// One member of a pattern; time 0xFFFF ends the pattern.
struct F6SpawnEntry {
    // The times must not fall from one entry to the next, since the generator waits for an exact
    // match. fire_time is a frame of the aim phase, which counts 0 to 40; hold_time is the frame
    // of the hold on which the craft leaves; variant 0 leaves sideways, any other value down the
    // screen.
    u16 slot, time, fire_time, hold_time, variant;
};
static_assert(sizeof(F6SpawnEntry) == 10);
constexpr u16 kPatternEnd = 0xFFFF;
constexpr F6SpawnEntry kEnd{0, kPatternEnd, 0, 0, 0};
constexpr F6SpawnEntry kPattern0[] = {{0, 0, 50, 80, 0},    {1, 20, 40, 60, 0},   {2, 40, 30, 40, 0},
                                      {3, 60, 20, 20, 0},   {4, 80, 10, 0, 0},    {5, 140, 50, 60, 0},
                                      {6, 170, 40, 30, 0},  {7, 200, 30, 0, 0},   kEnd};
constexpr F6SpawnEntry kPattern1[] = {{8, 0, 16, 45, 1},    {15, 20, 14, 40, 1},  {9, 40, 12, 35, 1},
                                      {14, 60, 10, 30, 1},  {10, 80, 8, 25, 1},   {13, 100, 6, 20, 1},
                                      {11, 120, 4, 15, 1},  {12, 140, 2, 10, 1},  kEnd};
constexpr F6SpawnEntry kPattern2[] = {{0, 0, 50, 80, 0},  {1, 20, 40, 60, 0}, {2, 40, 30, 40, 0},
                                      {3, 60, 20, 20, 0}, {4, 80, 10, 0, 0},  kEnd};
constexpr F6SpawnEntry kPattern3[] = {{5, 0, 50, 60, 0}, {6, 30, 40, 30, 0}, {7, 60, 30, 0, 0}, kEnd};
constexpr F6SpawnEntry kPattern4[] = {{16, 0, 14, 32, 1}, {17, 16, 8, 26, 1}, {18, 32, 2, 20, 1}, kEnd};
constexpr F6SpawnEntry kPattern5[] = {{19, 0, 14, 32, 1}, {20, 16, 8, 26, 1}, {21, 32, 2, 20, 1}, kEnd};
constexpr F6SpawnEntry kPattern6[] = {{22, 0, 4, 40, 1}, {23, 0, 4, 40, 1}, {24, 40, 10, 0, 1},
                                      {25, 40, 10, 0, 1}, kEnd};
constexpr F6SpawnEntry kPattern7[] = {{8, 0, 16, 45, 1},   {15, 30, 14, 40, 1}, {9, 60, 12, 35, 1},
                                      {14, 90, 10, 30, 1}, {11, 100, 4, 15, 1}, {12, 110, 2, 10, 1}, kEnd};
constexpr const F6SpawnEntry* kPatterns[kF6Patterns] = {kPattern0, kPattern1, kPattern2, kPattern3,
                                                        kPattern4, kPattern5, kPattern6, kPattern7};

// The flames' mounts in the part's frame, and the trail's (stage 5).
constexpr i32 kFlamePoints[2][3] = {{-0x8A0, -0x8A0, 0}, {-0x8A0, 0x8A0, 0}};
// The same two mounts in geometry units and in the opposite order: 0x45 * 32 = 0x8A0.
constexpr LongVector kTrailPoints[2] = {{-0x45, 0x45, 0}, {-0x45, -0x45, 0}};

F6Record& rec(void* record) { return *static_cast<F6Record*>(record); }
u16& roll(F6Record& f) { return f.header.angles[0]; }
u16& pitch(F6Record& f) { return f.header.angles[1]; }
u16& heading(F6Record& f) { return f.header.angles[2]; }
u16& part_y(F6Record& f) { return f.part_angles[1]; }
// The byte is signed: 0xF0 gives -16, which init takes as a sideways distance instead of a table
// row.
i8 slot_of(u32 parameter) { return i8(parameter & 0xFF); }
u32 fire_time_of(u32 parameter) { return (parameter >> 8) & 0xFF; }
u32 variant_of(u32 parameter) { return (parameter >> 16) & 0xFF; }
// Angles have 65536 steps to the turn and the table 4096; the mask makes negative and overrun
// angles wrap.
const SinCos& trig(u32 angle) { return g_sincos_table[(angle >> 4) & 0xFFF]; }

void turn(u16& angle, i32 wanted, i16 min_step, i16 rate) { angle = turn_toward_angle(angle, u16(wanted), min_step, rate); }

// The playfield point on the plane at the height (geometry units), in world
// units; (0, 0, 0) when the view cannot reach it.
void plane_point(const i16 (&point)[2], i32 height, i32 out[3]) {
    if (screen_point_to_playfield(point[0], point[1], height, 0, out)) geometry_to_world_units(out);
    else out[0] = out[1] = out[2] = 0;
}

void light_flames(F6Record& f, u16 strength) {
    if (g_stage_id == kStage5) return;
    for (ObjectHandle& h : f.exhaust) spawn_explosion(strength, &h);
}

// A quarter turn's sine over the phase's frames, 0 to 4096.
i32 ease(const F6Record& f, i32 length) { return g_sincos_table[(f.timer * 1024 / length) & 0xFFF].sin; }

// From the start point toward the aim point by the ease.
void glide(F6Record& f, i32 s) {
    EnemyRecord& e = f.header;
    for (int i = 0; i < 3; ++i) {
        // Each place is worked out from the two fixed ends, so rounding does not add up and s =
        // 4096 lands exactly on the aim point. The 64-bit product keeps long distances times 4096
        // from overflowing.
        const i32 at = f.start_point[i] + i32((i64(f.aim_point[i]) - f.start_point[i]) * s >> 12);
        e.velocity[i] = at - e.position[i];
        e.position[i] += e.velocity[i];
    }
}

void leave_motion(F6Record& f) {
    EnemyRecord& e = f.header;
    const SinCos& sc = trig(heading(f));
    e.velocity[0] = -sc.sin * f.speed >> 12;
    e.velocity[1] = sc.cos * f.speed >> 12;
    e.velocity[2] = 0;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    // Grows after the move, so from a speed of 0 the first frame stands still; then come 6, 12, 18
    // and on, with about 3 percent more a frame once the speed passes 32.
    f.speed = i16(f.speed + (f.speed >> 5) + 6);
}

}  // namespace

const std::array<EnemyKindRows, kF6CopyCount> g_enemy_f6_rows =
    kind_copy_rows<F6Record, F6GeneratorRecord, 0x8000, kF6Rows, enemy_f6_init, enemy_f6_generator_init>();

// ---- Init ----------------------------------------------------------------------------------------

i32 enemy_f6_init(void* record, F6Copy copy) {
    F6Record& f = rec(record);
    EnemyRecord& e = f.header;
    const u32 p = e.parameter;
    const i32 slot = slot_of(p);
    f.copy = u8(copy);
    // Guards both point tables, and comes before the models are built, so there is nothing to
    // release.
    if (slot >= kF6Slots) {
        e.state = nullptr;  // no such start point: ends unseen and uncounted
        return 0;
    }
    const F6Row& row = kF6Rows[copy];
    auto* model = reinterpret_cast<ModelData*>(resource_entry(row.model_file, 2));
    if (!kind_models_build(&e, f.models, 2, model)) return 0;
    for (int k = 0; k < 2; ++k) f.models[k].node = &f.nodes[k];
    coord_init(nullptr, &f.nodes[0]);
    coord_init(&f.nodes[0], &f.nodes[1]);
    f.hit_points = kF6HitPoints;
    auto* position = reinterpret_cast<LongVector*>(e.position);
    shape_init_sphere(&f.shape, position, 4096);
    f.phase = kF6Approach;
    for (int i = 0; i < 3; ++i) e.angles[i] = f.part_angles[i] = 0;
    e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
    if (slot >= 0) {
        // -640 geometry units are -20480 world units, the depth the aim point gets below. The
        // hover point is found on the plane and then lowered, so the approach flies level and the
        // rise goes straight up to it.
        plane_point(kStartPoints[slot], -640, e.position);
        for (int i = 0; i < 3; ++i) f.start_point[i] = e.position[i];
        plane_point(kHoverPoints[slot], 0, f.aim_point);
        f.aim_point[2] = -20480;
    } else {
        // A negative slot starts from the position already in the record and flies (slot + 32) *
        // 4096 units along x: -32 stays put, -16 goes 65536 to the right, -40 goes 32768 to the
        // left.
        world_to_camera(e.position, e.position);
        for (int i = 0; i < 3; ++i) f.start_point[i] = f.aim_point[i] = e.position[i];
        f.aim_point[0] += (slot + 32) * 4096;
        f.hold_time = 0;
    }
    // fixed_atan2 measures from +x and the heading from +y, hence the quarter turn of 1024; times
    // 16 goes from 4096 to 65536 steps. An aim point straight along +x gives 0xC000.
    heading(f) = u16((fixed_atan2(f.aim_point[1] - e.position[1], f.aim_point[0] - e.position[0]) - 1024) * 16);
    f.timer = 0;
    f.flash_state = -1;
    enemy_appeared(&e);
    target_init(&f.target, position, kF6HitPoints, 16);
    const bool carrier = is_item_carrier(p);
    if (carrier) {
        const u32 pairs[2] = {clut_pair(row.clut, row.carrier_clut), 0};
        for (ModelInstance& m : f.models) {
            model_patch_clut(&m, pairs, 0);
            model_patch_clut(&m, pairs, 1);
        }
    }
    f.debris_colour = &kDebris[carrier ? 1 : 0];
    e.state = enemy_f6_state_fly;
    return 0;
}

// ---- Flight ----------------------------------------------------------------------------------------

i32 enemy_f6_state_fly(void* record) {
    F6Record& f = rec(record);
    EnemyRecord& e = f.header;
    const bool first_frame = f.phase == kF6Approach && f.timer == 0;
    switch (f.phase) {
    case kF6Approach:
        enemy_f6_approach(&f);
        if (f.timer == 0) {
            if (g_stage_id == kStage5) f.exhaust[0].slot = f.exhaust[1].slot = kNoSlot;
            else light_flames(f, kEffectSilent | 30);
        }
        if (f.timer >= 80) {
            // At frame 80 the ease is 4096, so the craft is on its aim point. That place becomes
            // the start of the rise, with the plane straight above it as the goal.
            for (int i = 0; i < 3; ++i) f.start_point[i] = e.position[i];
            f.aim_point[0] = e.position[0];
            f.aim_point[1] = e.position[1];
            f.aim_point[2] = 0;
            f.phase = kF6Rise;
            // After the increment below, the rise starts at 1; at 0 the ease would be 0 and the
            // craft would stand still for a frame.
            f.timer = 0;
        }
        break;
    case kF6Rise:
        enemy_f6_rise(&f);
        if (f.timer == 8) light_flames(f, 60);
        if (f.timer == 20) light_flames(f, 30);
        if (f.timer >= 60) {
            for (int i = 0; i < 3; ++i) f.start_point[i] = e.position[i];
            f.phase = kF6Aim;
            // The aim phase starts at 0 after the increment, so every frame from 0 to 40 can match
            // a fire time.
            f.timer = -1;
        }
        break;
    case kF6Aim:
        enemy_f6_aim(&f);
        if (f.timer >= 40) {
            f.phase = kF6Hold;
            f.timer = -1;
        }
        break;
    case kF6Hold:
        // From here aim_point holds two plain numbers: the x distance to the view centre, whose
        // sign picks the side, and the heading at departure. Both are frozen now, so the leave
        // turns toward a fixed heading. A hold time of 0 leaves on the first frame of the phase.
        if (f.timer == f.hold_time) {
            f.aim_point[0] = g_camera_state.follow_value - e.position[0];
            f.speed = 0;
            f.aim_point[2] = i16(heading(f));
            f.phase = kF6Leave;
            f.timer = 0;
        }
        break;
    default:
        if (f.timer == 15) light_flames(f, 50);
        if (variant_of(e.parameter) != 0) enemy_f6_leave_back(&f);
        else enemy_f6_leave_aside(&f);
        // The bounds are tested in the leave alone, so a craft is not ended for being outside them
        // while it comes in.
        kind_bounds_check<kF6Tail>(f);
        break;
    }
    enemy_f6_hit_check(&f);
    enemy_f6_draw(&f);  // also in the frame of its death or escape
    if (!first_frame) enemy_f6_exhaust_update(&f);
    ++f.timer;
    return 0;
}

void enemy_f6_approach(F6Record* f) {
    const i32 s = ease(*f, 80);
    glide(*f, s);
    // Stays at 0x2000 until s passes 2048, near frame 27, then falls to -0x2000 at s = 4096, where
    // the pitch of the rise takes over.
    pitch(*f) = u16(std::min(0x6000 - 8 * s, 0x2000));
    turn(part_y(*f), -0x6000, 0x20, 0x100);
}

void enemy_f6_rise(F6Record* f) {
    const i32 s = ease(*f, 60);
    glide(*f, s);
    turn(heading(*f), angle_to_player(&f->header) - 0x4000, 0x10, 0x100);
    pitch(*f) = u16(-0x2000 + (s * 0x3A00 >> 12));
    turn(part_y(*f), -0x4000, 0x200, 0x200);
}

void enemy_f6_aim(F6Record* f) {
    turn(pitch(*f), 0, 0x10, 0x100);
    turn(heading(*f), angle_to_player(&f->header) - 0x4000, 0x180, 0x500);
    // One frame at most can match, so a member fires a single volley, and none while the rank is
    // below 64.
    if (u32(f->timer) == fire_time_of(f->header.parameter) && g_rank >= 64) enemy_f6_fire(f);
}

void enemy_f6_leave_aside(F6Record* f) {
    turn(part_y(*f), 0, 0x280, 0x300);
    turn(pitch(*f), -0x1800, 4, 0x80);
    i32 wanted = 0;
    // 0x6000 is 135 degrees. A craft on the right that faces down the screen, 0x8000, turns to
    // 0xE000 and flies up and to the right; on the left the turn goes the other way.
    if (f->aim_point[0] < 1) {  // at or right of the pan line
        turn(roll(*f), -0x1800, 4, 0x80);
        wanted = f->aim_point[2] + 0x6000;
    } else {
        turn(roll(*f), 0x1800, 0x40, 0x200);
        wanted = f->aim_point[2] - 0x6000;
    }
    turn(heading(*f), wanted, 0x100, 0x300);
    leave_motion(*f);
}

void enemy_f6_leave_back(F6Record* f) {
    turn(part_y(*f), 0, 0x280, 0x300);
    // The mask keeps less than a sixteenth of a turn, so the wanted heading lies in 0x8000 to
    // 0x8FFF, down the screen whatever way the craft faced: 0x7A34 gives 0x8A34.
    turn(heading(*f), (f->aim_point[2] & 0xFFF) - 0x8000, 0x100, 0x300);
    leave_motion(*f);
}

void enemy_f6_fire(F6Record* f) {
    EnemyRecord& e = f->header;
    const i32 a = angle_to_player(&e);
    auto fire = [&](const LongVector& muzzle, i32 angle) {
        const AnglePair pair{u16(angle), 0};
        spawn_shot(kShotSpinningBullet, &muzzle, 0, &pair, 0, u16(-20), 0);
    };
    const SinCos& sa = trig(u32(a));
    // The sine table reaches 4096, so this muzzle lies 4096 units from the centre, a quarter turn
    // counter-clockwise from the aim.
    const LongVector muzzle1{e.position[0] - sa.sin, e.position[1] + sa.cos, e.position[2]};
    // 0x200 is about 3 degrees and 0xE00 about 20; with the second pair on the other side of the
    // aim, the four shots fan over some 40 degrees.
    fire(muzzle1, a + 0x200);
    fire(muzzle1, a + 0xE00);
    const SinCos& sb = trig(u32(a + 0xE00));
    const LongVector muzzle2{e.position[0] + sb.sin, e.position[1] - sb.cos, e.position[2]};
    fire(muzzle2, a - 0x200);
    fire(muzzle2, a - 0xE00);
}

// ---- Damage, bounds, drawing -----------------------------------------------------------------------

i32 enemy_f6_hit_check(F6Record* f) {
    kind_hit_check_own<kF6Tail>(*f, {.base_score = 100, .max_hit_points = kF6HitPoints,
                                     .debris_colour = f->debris_colour, .flash_clut = kF6Rows[f->copy].clut,
                                     .flash_parts = kFlashParts});
    return 0;
}

void enemy_f6_draw(F6Record* f) {
    EnemyRecord& e = f->header;
    CoordNode& body = f->nodes[0];
    CoordNode& part = f->nodes[1];
    part.valid = 0;
    // The quarter turn of 1024 brings the model's x axis onto the direction leave_motion flies for
    // the same heading.
    rot_matrix_zyx((heading(*f) >> 4) + 1024, pitch(*f) >> 4, roll(*f) >> 4, &body.local);
    for (int i = 0; i < 3; ++i) body.local.t[i] = e.position[i] >> 5;
    coord_set_root(&body);
    rot_matrix_zyx(f->part_angles[2] >> 4, f->part_angles[1] >> 4, f->part_angles[0] >> 4, &part.local);
    for (i32& t : part.local.t) t = 0;
    const ShortVector part_point{i16(part.local.t[0]), i16(part.local.t[1]), i16(part.local.t[2]), 0};
    const ShortVector zero{0, 0, 0, 0};
    setup_node_play_depthlit_point_due(&part, &f->models[1], &part_point);
    model_draw(&f->models[1]);
    setup_node_play_depthlit_point_due(&body, &f->models[0], &zero);
    model_draw(&f->models[0]);
}

void enemy_f6_exhaust_update(F6Record* f) {
    const Matrix& part = f->nodes[1].world;
    for (int k = 0; k < 2; ++k) {
        if (f->exhaust[k].slot < 0) continue;  // slot 0 is a slot like any other
        i32 point[3] = {};
        matrix_point_to_world(&part, kFlamePoints[k], point);
        Matrix flame{};
        rot_matrix_zyx(0, 0x800, 0, &flame);
        multiply_matrix_right(&part, &flame);
        explosion_set_params(reinterpret_cast<LongVector*>(point), &flame, 0, -10, &f->exhaust[k]);
    }
    // The timer restarts with each phase, so the spacing of five frames does too.
    if (g_stage_id != kStage5 || f->timer % 5 != 0) return;
    for (const LongVector& t : kTrailPoints) {
        LongVector at{};
        apply_matrix_long(&part, &t, &at);
        // apply_matrix_long rotates without moving, so the node's translation is added here, while
        // the point is still in geometry units.
        i32 w[3] = {at.x + part.t[0], at.y + part.t[1], at.z + part.t[2]};
        geometry_to_world_units(w);
        spawn_effect_at(kEffectSmallSprite5, reinterpret_cast<LongVector*>(w), &g_zero_vector, 2048, 64);
    }
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_f6_generator_init(void* record, F6Copy copy) {
    auto& g = *static_cast<F6GeneratorRecord*>(record);
    generator_copy(g.header) = u8(copy);
    g.timer = 0;
    g.index = 0;
    // A pattern past the table: nothing spawned, nothing reported.
    g.header.state = (g.header.parameter & 0xFF) < kF6Patterns ? enemy_f6_generator_run : nullptr;
    return 0;
}

i32 enemy_f6_generator_run(void* record) {
    auto& g = *static_cast<F6GeneratorRecord*>(record);
    const u8 copy = generator_copy(g.header);
    const F6SpawnEntry* pattern = kPatterns[g.header.parameter & 0xFF];
    const F6SpawnEntry& entry = pattern[g.index];
    if (entry.time == kPatternEnd) {
        enemy_group_count_issued(g.header.group_id);
        g.header.state = nullptr;
        return 0;
    }
    // The timer stands still in a frame that spawns, so members with equal times come one frame
    // apart and each spawn delays the rest by one: in kPattern6 the two entries at 40 come 42 and
    // 43 frames after the first.
    if (entry.time != u16(g.timer)) {
        ++g.timer;
        return 0;
    }
    if (EnemyRecord* child = spawn_enemy(kind_type_id(kF6Rows[copy]))) {
        enemy_group_add(g.header.group_id, child);
        // Written before the member's init runs: only into an F6.
        if (child->state == Fn32<ObjectState>(g_enemy_f6_rows[copy].entry)) {
            // Slot, fire time and variant go into bits 0-7, 8-15 and 16-23: the first entry of
            // kPattern1 gives 0x11008. The hold time goes straight into the record, and init
            // leaves it alone when the slot is 0 or more.
            child->parameter = (u32(entry.variant) * 256 + entry.fire_time) * 256 + entry.slot;
            reinterpret_cast<F6Record*>(child)->hold_time = i16(entry.hold_time);
            // Looking one entry ahead stays inside the table because kEnd closes every pattern.
            // The last member takes the generator's item bits.
            if (pattern[g.index + 1].time == kPatternEnd) child->parameter |= g.header.parameter & kItemBitsMask;
        }
    }
    ++g.index;  // also when no record came back
    return 0;
}
