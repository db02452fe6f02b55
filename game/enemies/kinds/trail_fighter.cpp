/*
 * Flies a fighter through a scripted list of timed segments, then lets it speed away until it
 * leaves the bounds. A generator releases the fighters one at a time and passes each its pattern
 * number, which selects the start angles and the row of segments. Each frame the flying states
 * settle last frame's hits first, then steer, and only then move, submit for collision and draw. A
 * destroyed fighter goes straight to the shot burst and from there to the explosion. State
 * functions return 1 after installing another state and 0 when they are done for the frame.
 */
#include "game/enemies/kinds/trail_fighter.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/items.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"

namespace {

// Arguments are the end frame, four target angles (roll, pitch, yaw, heading), their four maximum
// speeds in the same order, then speed, climb and the trail flag. The initializer is positional,
// so this order must match the fields of TrailSegment.
constexpr TrailSegment seg(u16 end, i16 roll, i16 pitch, i16 yaw, i16 heading, u16 rs, u16 ps, u16 ys, u16 hs,
                           i16 speed, i16 climb, u8 trails) {
    return {end, roll, pitch, yaw, heading, rs, ps, ys, hs, speed, climb, trails};
}

}  // namespace

// Angles are 65,536 to a turn, so -32768 is half a turn. End frames count from creation and must
// rise along a pattern. Rows left out are zero, and their end frame of 0 marks the end of the
// list. Odd patterns largely mirror the even one before them: a heading h becomes 32768 - h, as
// 12288 becomes 20480 in patterns 0 and 1. Not every value is an exact mirror, so change both by
// hand.
const TrailSegment g_trail_segments[kTrailPatterns][kTrailSegments] = {
    {// pattern 0
     seg(60, -14336, 0, 0, 0, 128, 256, 64, 64, 1152, 128, 0),
     seg(90, -24576, -12288, 6144, 12288, 256, 512, 128, 512, 256, 320, 1),
     seg(150, -26624, -32768, 0, -32768, 256, 512, 128, 256, 384, 128, 0)},
    {// pattern 1
     seg(60, 18432, 0, -32768, -32768, 128, 256, 64, 64, 1152, 128, 0),
     seg(90, 24576, -12288, 26624, 20480, 256, 512, 128, 512, 256, 320, 1),
     seg(150, 26624, -32768, -32768, 0, 256, 512, 128, 256, 384, 128, 0)},
    {// pattern 2
     seg(30, -16384, 0, 0, 0, 0, 128, 0, 0, 1152, 32, 0),
     seg(80, 4096, -2048, -14336, -12288, 256, 128, 256, 256, 1152, 96, 0),
     seg(150, 24576, -4096, -32768, -32768, 512, 128, 512, 512, 1280, 96, 1),
     seg(210, -4096, 0, 8192, 8192, 768, 256, 512, 512, 1024, 64, 1)},
    {// pattern 3
     seg(30, 16384, 0, -32768, -32768, 0, 128, 0, 0, 1152, 32, 0),
     seg(80, -4096, -2048, -18432, -20480, 256, 128, 256, 256, 1152, 96, 0),
     seg(150, -24576, -4096, 0, 0, 512, 128, 512, 512, 1280, 96, 1),
     seg(210, 4096, 0, 24576, 24576, 768, 256, 512, 512, 1024, 64, 1)},
    {// pattern 4
     seg(60, -14336, -2048, 6144, 6144, 128, 128, 256, 256, 1024, 128, 0),
     seg(90, -24576, -12288, 0, 16384, 384, 512, 256, 512, 192, 256, 1),
     seg(120, 28672, -32768, 12288, -20480, 384, 384, 512, 1024, 256, 128, 0),
     seg(190, -24576, -32768, 10240, -22528, 128, 256, 256, 384, 576, 64, 1)},
    {// pattern 5
     seg(60, 18432, -2048, 26624, 26624, 128, 128, 256, 256, 1024, 128, 0),
     seg(90, 24576, -12288, -32768, 16384, 384, 512, 256, 512, 192, 256, 1),
     seg(120, -28672, -32768, 20480, -8192, 384, 384, 512, 1024, 256, 128, 0),
     seg(190, 24576, -32768, 22528, -10240, 128, 256, 256, 384, 576, 64, 1)},
    {// pattern 6
     seg(90, 4096, -4096, 0, 0, 256, 128, 0, 0, 896, 128, 0),
     seg(120, 0, -16384, 0, 10240, 256, 384, 128, 384, 640, 384, 1),
     seg(150, -12288, -24576, -4096, 20480, 256, 512, 128, 384, 640, 256, 0),
     seg(200, 28672, -32768, 0, -32768, 1024, 256, 256, 384, 768, 128, 1)},
    {// pattern 7
     seg(90, -4096, -4096, -32768, -32768, 256, 128, 0, 0, 896, 128, 0),
     seg(120, 0, -16384, -32768, 22528, 256, 384, 128, 384, 640, 384, 1),
     seg(150, 20480, -24576, 28672, 12288, 256, 512, 128, 384, 640, 256, 0),
     seg(200, -28672, -32768, -32768, 0, 1024, 256, 256, 384, 768, 128, 1)},
    {// pattern 8
     seg(180, 0, 0, -12288, -12288, 0, 0, 32, 32, 896, 64, 0),
     seg(210, -8192, -2048, 0, 0, 512, 256, 512, 512, 768, 128, 0),
     seg(270, -6144, -4096, 8192, 8192, 128, 128, 256, 256, 704, 256, 1),
     seg(330, -8192, 0, -32768, -32768, 256, 256, 512, 512, 768, 256, 1)},
    {// pattern 9
     seg(180, 0, 0, -20480, -20480, 0, 0, 32, 32, 896, 64, 0),
     seg(210, 8192, -2048, -32768, -32768, 512, 256, 512, 512, 768, 128, 0),
     seg(270, 6144, -4096, 24576, 24576, 128, 128, 256, 256, 704, 256, 1),
     seg(330, 8192, 0, 0, 0, 256, 256, 512, 512, 768, 256, 0)},
    {// pattern 10
     seg(40, 0, 0, 10240, 10240, 0, 0, 256, 256, 768, 64, 0),
     seg(150, -32768, 0, 10240, 10240, 384, 0, 0, 0, 768, 64, 0),
     seg(180, -32768, -16384, 20480, 14336, 0, 1024, 256, 512, 640, 256, 1),
     seg(270, -32768, -32768, 16384, -16384, 0, 512, 512, 768, 768, 128, 1),
     seg(400, -28672, -32768, -6144, 26624, 128, 128, 192, 192, 640, 128, 1)},
    {// pattern 11
     seg(40, 0, 0, 22528, 22528, 0, 0, 256, 256, 768, 64, 0),
     seg(150, -32768, 0, 22528, 22528, 384, 0, 0, 0, 768, 64, 0),
     seg(180, -32768, -16384, 12288, 18432, 0, 1024, 256, 512, 640, 256, 1),
     seg(270, -32768, -32768, 16384, -16384, 0, 512, 512, 768, 768, 128, 1),
     seg(400, 28672, -32768, -26624, 6144, 128, 128, 192, 192, 640, 128, 1)},};

namespace {

// Roll, pitch and yaw at creation, one row per pattern. The yaw is also the first direction of
// flight.
constexpr i16 kInitialAngles[kTrailPatterns][3] = {
    {-16384, 0, 0},  {16384, 0, -32768}, {-16384, 0, 0}, {16384, 0, -32768}, {-16384, 0, 0}, {16384, 0, -32768},
    {0, 0, 0},       {0, 0, -32768},     {0, 0, -16384}, {0, 0, -16384},     {0, 0, 16384},  {0, 0, 16384},
};
// Playfield points by placement pattern and row.
constexpr i16 kPlacements[kTrailPlacements][4][2] = {
    {{-192, -48}, {192, -48}, {-256, -24}, {256, -24}},
    {{-192, -32}, {192, -40}, {-256, -24}, {256, -48}},
    {{-192, -40}, {192, -32}, {-256, -48}, {256, -24}},
};
constexpr u32 kExplosion[2] = {debris_rgb(152, 136, 224), debris_rgb(232, 96, 72)};  // ordinary, carrier
constexpr u8 kTrailColour[3] = {255, 128, 192};
// Attachment points of the two trails in model coordinates, in the order of the record's handles.
constexpr i16 kTrailPoints[2][3] = {{-136, 56, 0}, {-136, -56, 0}};
constexpr i8 kFlashParts[] = {0, -1};

TrailFighterRecord& rec(void* record) { return *static_cast<TrailFighterRecord*>(record); }
LongVector* position_of(TrailFighterRecord& f) { return reinterpret_cast<LongVector*>(f.header.position); }
LongVector* velocity_of(TrailFighterRecord& f) { return reinterpret_cast<LongVector*>(f.header.velocity); }
const TrailSegment& segment_of(const TrailFighterRecord& f) { return g_trail_segments[f.pattern][f.segment]; }

// Only the targets and maximum speeds change. The current angles stay, so a new segment bends the
// flight on from wherever the last one left it, even if its targets were not reached.
void set_targets(TrailFighterRecord& f, const TrailSegment& s) {
    f.roll.target = u16(s.roll);
    f.pitch.target = u16(s.pitch);
    f.yaw.target = u16(s.yaw);
    f.heading.target = u16(s.heading);
    f.roll.max_speed = s.roll_speed;
    f.pitch.max_speed = s.pitch_speed;
    f.yaw.max_speed = s.yaw_speed;
    f.heading.max_speed = s.heading_speed;
}

// Starts both trails together. A segment whose flag is 0 merely skips this call; it does not stop
// trails that are already running.
void start_trails(TrailFighterRecord& f, i16 scale) {
    for (ObjectHandle& t : f.trails) spawn_effect_type25(&t, kTrailColour, scale, 0);
}

void follow(AngleApproach& a) {
    if (a.current != a.target) approach_angle(&a);
}

// Steps toward the target by target / 16 a frame, never past it.
i32 step_toward(i32 value, i32 target) {
    // The step depends on the target alone, so the change is linear. From 1152 to 256 it is 16 a
    // frame and needs 56 frames; a segment of 30 frames gets only to 672. A target from 0 to 15
    // gives a step of 0 and would never be reached.
    const i32 step = std::abs(target >> 4);
    if (value < target) return std::min(value + step, target);
    return std::max(value - step, target);
}

void flight_velocity(TrailFighterRecord& f) { velocity_along(f.header.velocity, f.heading.current, f.speed); }

// The fighter never rises above the player's plane.
void hold_below_plane(EnemyRecord& e) {
    // Tests the position left by the last move, before this frame's velocity is added. Heights
    // below the plane are negative, so a climbing fighter ends at 0 with no vertical velocity.
    if (e.position[2] <= 0) return;
    e.position[2] = 0;
    e.velocity[2] = 0;
}

}  // namespace

const std::array<EnemyKindRows, kTrailCopyCount> g_trail_fighter_rows =
    kind_copy_rows<TrailFighterRecord, TrailGeneratorRecord, 0x10000, kTrailRows, trail_fighter_init,
                   trail_generator_init>();

// ---- Generator -----------------------------------------------------------------------------------

i32 trail_generator_init(void* record, TrailCopy) {
    auto& t = *static_cast<TrailGeneratorRecord*>(record);
    GeneratorRecord& g = t.base;
    generator_setup(&g, 0xF, kFirstSlotFromParameter);
    // A mode other than 0 makes the run state index the placement table by pattern, so the
    // condition below demands a pattern under 3 for it. Mode 0 never reads that table and admits
    // all twelve.
    t.placement_mode = u16((g.header.parameter >> 20) & 15);
    // Patterns and placement points past the tables end it quietly.
    generator_begin(g.header,
                    g.remaining <= 8 && g.pattern < kTrailPatterns &&
                        (t.placement_mode == 0 || g.pattern < kTrailPlacements),
                    trail_generator_run);
    return 0;
}

i32 trail_generator_run(void* record) {
    auto& t = *static_cast<TrailGeneratorRecord*>(record);
    GeneratorRecord& g = t.base;
    EnemyRecord& e = g.header;
    // Nothing is due this frame.
    if (!generator_turn(&g)) return 0;
    // A placement row past the pattern's four keeps the last position.
    if (t.placement_mode != 0 && g.index < 4) {
        const i16* point = kPlacements[g.pattern][g.index];
        // 0x4000 world units are 512 after the shift by 5.
        const i32 depth = t.placement_mode == 1 ? 0 : 0x4000;
        i32 out[3];
        // If the conversion fails, the position is left as it was and the fighter is still
        // released.
        if (screen_point_to_playfield(point[0], point[1], depth >> 5, g_camera_state.eye_offset_x_gu, out)) {
            geometry_to_world_units(out);
            for (int i = 0; i < 3; ++i) e.position[i] = out[i];
        }
    }
    // The fighter reads its pattern from the low byte. The item bits are added only when one
    // fighter remains, so the rest of the group carries nothing.
    u32 parameter = u32(g.pattern);
    if (g.remaining == 1) parameter |= e.parameter & kItemBitsMask;
    generator_spawn(&g, generator_sibling_type(e), parameter);
    return 0;
}

// ---- Fighter -------------------------------------------------------------------------------------

i32 trail_fighter_init(void* record, TrailCopy copy) {
    TrailFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    const TrailRow& row = kTrailRows[copy];
    // The pattern indexes the angle and segment tables below, so this test has to come before
    // them.
    if ((e.parameter & 0xFF) >= u32(kTrailPatterns)) {
        e.state = nullptr;  // no such pattern: ends unseen and uncounted
        return 0;
    }
    auto* model = reinterpret_cast<ModelData*>(resource_entry(row.model_file, 2));
    if (!kind_models_build(&e, &f.model, 1, model)) return 0;
    if (is_item_carrier(e.parameter))
        for (u32 b = 0; b < 2; ++b) model_replace_clut(&f.model, row.clut, row.carrier_clut, b);
    shape_init_sphere(&f.shape, position_of(f), 3072);
    target_init(&f.target, position_of(f), kTrailHitPoints, 12);
    f.pattern = u16(e.parameter & 0xFF);
    // An x of exactly 0 means that no position was given; y and z are not looked at. Even patterns
    // then start 32,768 units left of the follow value and odd ones the same distance right, all
    // well below the plane.
    if (e.position[0] == 0) {
        e.position[0] = g_camera_state.follow_value + ((f.pattern & 1) ? 32768 : -32768);
        e.position[1] = -12288;
        e.position[2] = -32768;
    }
    for (int i = 0; i < 3; ++i) e.angles[i] = u16(kInitialAngles[f.pattern][i]);
    const TrailSegment& first = g_trail_segments[f.pattern][0];
    // Speed and climb start at the first segment's values, so there is no ramp until the second
    // segment.
    f.speed = first.speed;
    e.velocity[0] = e.velocity[1] = 0;
    e.velocity[2] = first.climb;
    // Each follower starts at the angle shown, and heading shares the yaw, so the fighter first
    // flies the way it faces. These assignments clear the other fields, so set_targets must come
    // after them.
    f.roll = {e.angles[0], 0, 0, 0};
    f.pitch = {e.angles[1], 0, 0, 0};
    f.yaw = {e.angles[2], 0, 0, 0};
    f.heading = {e.angles[2], 0, 0, 0};
    set_targets(f, first);
    f.flash_state = -1;
    f.frames = 0;
    f.segment = 0;
    // Slot 0 would count as a live trail in the drawing step, so the handles must be set to none
    // before the first frame.
    f.trails[0] = f.trails[1] = {kNoSlot, 0};
    enemy_appeared(&e);
    e.state = trail_fighter_manoeuvre;
    return 0;
}

i32 trail_fighter_manoeuvre(void* record) {
    TrailFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    // A fighter destroyed by last frame's hits fires its burst at once, without moving or being
    // drawn again.
    if (!trail_fighter_damage(&f)) return trail_fighter_death_burst(&f);
    // The end frame is exclusive: with an end of 60, frames 0 to 59 belong to the segment and the
    // change comes at 60.
    if (f.frames >= segment_of(f).end_frame) {
        // The last segment is the fifth or the one before an empty row
        // (the index is tested first: row 4's next would be past the
        // pattern).
        if (f.segment + 1 >= kTrailSegments || g_trail_segments[f.pattern][f.segment + 1].end_frame == 0) {
            start_trails(f, 4096);
            e.state = trail_fighter_cruise;
            f.frames = 0;
            return 1;
        }
        ++f.segment;
        set_targets(f, segment_of(f));
        if (segment_of(f).trails) start_trails(f, 3072);
    }
    // Read again here because the segment may just have advanced.
    const TrailSegment& s = segment_of(f);
    follow(f.roll);
    follow(f.pitch);
    follow(f.yaw);
    follow(f.heading);
    e.angles[0] = f.roll.current;
    e.angles[1] = f.pitch.current;
    e.angles[2] = f.yaw.current;
    f.speed = i16(step_toward(f.speed, s.speed));
    // At height 0 the climb is left alone. Otherwise the stepping would give a fighter held on the
    // plane a new upward velocity every frame.
    if (e.position[2] != 0) e.velocity[2] = step_toward(e.velocity[2], s.climb);
    flight_velocity(f);
    hold_below_plane(e);
    ++f.frames;
    trail_fighter_move_draw(&f);
    return 0;
}

i32 trail_fighter_cruise(void* record) {
    TrailFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    if (!trail_fighter_damage(&f)) return trail_fighter_death_burst(&f);
    // Only this state tests the bounds, so a manoeuvre may start or stray outside them without
    // ending the fighter.
    if (!kind_bounds_check<kTrailTail>(f)) return 1;
    // Gains 16 a frame up to 1280: from 1024 that takes 16 frames. A faster fighter keeps its
    // speed.
    if (f.speed < 1280) f.speed = i16(f.speed + 16);
    flight_velocity(f);
    // Heading still closes on the last segment's target, while roll, pitch and yaw stay frozen.
    // The velocity above used the heading before this step.
    follow(f.heading);
    hold_below_plane(e);
    ++f.frames;
    trail_fighter_move_draw(&f);
    return 0;
}

void trail_fighter_move_draw(TrailFighterRecord* f) {
    EnemyRecord& e = f->header;
    // Moving comes first, so the collision shape, the lock target and the model are all handled at
    // the new position.
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    if (f->target.hit_points >= 0) {
        shape_submit_sphere(&f->shape);
        target_update(&f->target);
    }
    Matrix body{};
    // The shift turns 65,536 to a turn into the library's 4,096: 16384 becomes 1024, a quarter
    // turn. Roll, pitch and yaw are combined in this order, and another order would give a
    // different attitude.
    rot_matrix_x(e.angles[0] >> 4, &body);
    rotate_matrix_y(e.angles[1] >> 4, &body);
    rotate_matrix_z(e.angles[2] >> 4, &body);
    for (int i = 0; i < 3; ++i) body.t[i] = e.position[i] >> 5;
    setup_object_play_depthlit_due_b(&body, &f->model);
    model_draw_biased(&f->model, -128);
    for (int k = 0; k < 2; ++k) {
        if (f->trails[k].slot < 0) continue;
        const LongVector local{kTrailPoints[k][0], kTrailPoints[k][1], kTrailPoints[k][2]};
        LongVector at;
        // This applies the rotation without the translation, so the world position is added
        // afterwards. The factor 32 undoes the shift by 5: unrotated, the point (-136, 56, 0) lies
        // (-4352, 1792, 0) world units from the fighter.
        apply_matrix_long(&body, &local, &at);
        at.x = at.x * 32 + e.position[0];
        at.y = at.y * 32 + e.position[1];
        at.z = at.z * 32 + e.position[2];
        effect25_set(&f->trails[k], &at, &body, 0);
    }
}

i32 trail_fighter_damage(TrailFighterRecord* f) {
    EnemyRecord& e = f->header;
    const u32 base = score_double_if_flagged(100, e.parameter);
    // Lock hits are settled before shots. If they destroy the fighter the function returns here,
    // so a shot landing in the same frame cannot count or score the kill a second time.
    const u8 killer = f->target.frame_flags & kTargetKillerMask;
    if (killer) {
        f->target.hit_points -= f->target.damage;
        // Zero hit points is still alive: from 511, damage of 511 leaves 0 and the fighter
        // survives, while 512 destroys it.
        if (f->target.hit_points < 0) {
            target_release_locks(&f->target);
            enemy_destroyed_by_lock(&e, f->target.frame_flags, 0);
            item_drop(position_of(*f), e.parameter, i32(target_award_score(&f->target, base)));
            return 0;
        }
    }
    const u8 result = f->shape.result;
    // A fighter that survived a lock hit takes the shot's damage too in the same frame. Unlike a
    // lock kill, a kill here also spawns an explosion sprite.
    if (result) {
        f->target.hit_points -= f->shape.damage;
        if (f->target.hit_points < 0) {
            target_release_locks(&f->target);
            enemy_destroyed_by_shot(&e, result, 0);
            const u32 score = shape_award_score(&f->shape, base);
            spawn_effect_at_world(kEffectExplosionSprite1b, position_of(*f), velocity_of(*f), 4096, -32);
            item_drop(position_of(*f), e.parameter, i32(score));
            return 0;
        }
    }
    // Runs every frame the fighter survives, also with no hit. The palette comes from the stage 6
    // row by name, so a second copy would need its own row chosen here.
    model_parts_flash(&f->flash_state, &f->model, killer | result,
                      flash_clut_of(kTrailRows[kTrailStage6], e.parameter), kFlashParts);
    return 1;
}

// (g_rank >> 6) + 1 shots from the fighter's point on the plane, spread
// about the aim at player 1: 1 at rank 0, 5 at 256.
i32 trail_fighter_death_burst(void* record) {
    TrailFighterRecord& f = rec(record);
    f.frames = 0;
    LongVector at = *position_of(f);
    // The fighter may be below the plane, so the aim and the shots start from its projected point
    // rather than its real position.
    project_to_playfield_screen(&at, position_of(f));
    AimPoint aim_point{at.x, at.y, at.z, 0};
    const i32 aim = aim_at_player(3, &aim_point);
    const i32 shots = (g_rank >> 6) + 1;
    for (i32 n = 0; n < shots; ++n) {
        // The aim has 4,096 steps to a turn, and times 16 gives 65,536. The random part runs from
        // -4095 to 4096, about 22.5 degrees to either side, and is drawn anew for each shot, so
        // shots may bunch together.
        const u16 angle = u16(aim * 16 + (library_rand() & 0x1FFF) - 4095);
        const AnglePair pair{angle, 0};
        spawn_shot(4, &at, 0, &pair, i16(2 + (library_rand() & 3)), u16(-128), 0);
    }
    f.header.state = trail_fighter_explode;
    return 1;
}

i32 trail_fighter_explode(void* record) {
    TrailFighterRecord& f = rec(record);
    // Debris takes the carrier's colour when the parameter holds an item. The end state is
    // installed for the next frame, which is why this returns 0 and not 1.
    kind_explode(f.header, nullptr, debris_of(kExplosion, f.header.parameter), kind_end_next_frame<kTrailTail>);
    return 0;
}
