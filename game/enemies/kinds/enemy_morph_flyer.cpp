/*
 * Runs an enemy made of a body and two indexed parts whose vertices are reshaped by morph_weight.
 * A flyer spawned off the plane (z not 0) arrives, drifts out at one side, hides and comes back in
 * the crossing; one spawned on the plane starts with the crossing. Once it is near the view and
 * upside down, the crossing hands over to the attack, which turns it back halfway and fires.
 * Direction, +1 or -1 along x, mirrors speeds and turn targets for the two sides. The generator
 * uses the same test on z to choose between a given course and fixed entry points.
 */
#include "game/enemies/kinds/enemy_morph_flyer.h"

#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "game/enemies/kit/indexed_draw_copies.h"
#include "game/enemies/kit/indexed_model.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

namespace {

constexpr u16 kFlashClut = 0x413E, kCarrierClut = 0x41BE;
constexpr u32 kCarrierPairs[] = {clut_pair(kFlashClut, kCarrierClut), 0};
constexpr i8 kFlashParts[] = {0, 1, 2, -1};
constexpr u32 kDebris[2] = {debris_rgb(128, 152, 232), debris_rgb(184, 64, 40)};
constexpr i32 kRowHeights[4] = {20480, 32768, 45056, 57344};
constexpr i16 kSideX = 176;
constexpr u16 kRate = 96;
constexpr i32 kRollTilt = 6144;
// The crossing steps the roll by this and waits for exact equality with kUpsideDown, so a roll has
// to come in as a multiple of 2048. Init's 4096 gets there in 14 steps, the drift's target
// kRollTilt in 13: 6144 + 13 * 2048 = 32768.
constexpr i32 kSpin = 2048;
constexpr i32 kCrossSpeed = 512;
constexpr i32 kPanReach = 0xC000;
constexpr u16 kUpsideDown = 0x8000;
constexpr i16 kFullMorph = 128;

MorphFlyerRecord& rec(void* record) { return *static_cast<MorphFlyerRecord*>(record); }

LongVector* position_of(MorphFlyerRecord& r) { return reinterpret_cast<LongVector*>(r.header.position); }

// Blocks never allocated must be null here, which is why init clears all the pointers before
// anything can fail.
void free_morph_blocks(MorphFlyerRecord& r) {
    for (u32 p = 0; p < 2; ++p) morph_pairs_free(r.morph_vertices[p], r.morph_normals[p]);
}

// Counts three instances on from model, so the record must keep model and the two morph_models
// side by side, and all three must have gone through a build.
i32 end_unbuilt(MorphFlyerRecord& r) {
    model_instances_free(&r.model, 3);
    r.header.state = nullptr;
    return 0;
}

// The screen point of the position through the eye matrix.
ScreenXY project_position(const MorphFlyerRecord& r) {
    ShortVector v{};
    world_to_svector(&v, reinterpret_cast<const LongVector*>(r.header.position));
    // The projection uses the matrix loaded at that moment, so the eye matrix has to go in first.
    // Depth cue and flag are dropped.
    load_eye_matrix();
    ScreenXY xy{};
    i32 cue = 0;
    u32 flag = 0;
    project_vertex(&v, &xy, &cue, &flag);
    return xy;
}

// The course has no angle in the header, so its caller passes null and only the approach advances.
void step_angle(AngleApproach& a, u16* angle) {
    approach_angle(&a);
    if (angle) *angle = a.current;
}

}  // namespace

const std::array<EnemyKindRows, kMorphFlyerCopyCount> g_enemy_morph_flyer_rows =
    kind_copy_rows<MorphFlyerRecord, GeneratorRecord, 0x8000, kMorphFlyerRows, enemy_morph_flyer_init,
                   enemy_morph_flyer_generator_init>();

i32 enemy_morph_flyer_init(void* record, MorphFlyerCopy) {
    MorphFlyerRecord& r = rec(record);
    EnemyRecord& e = r.header;
    // The record comes from the pool as its last owner left it: no block
    // is ours until allocated.
    for (u32 p = 0; p < 2; ++p)
        for (u32 b = 0; b < 2; ++b) r.morph_vertices[p][b] = r.morph_normals[p][b] = nullptr;
    auto* body = reinterpret_cast<ModelData*>(resource_entry(kMorphFlyerModelFile, 2));
    if (!model_instance_build(&r.model, body, 0)) {
        // Only the body is freed here: the morph instances still hold what the pool left in them.
        model_instance_free(&r.model);
        e.state = nullptr;
        return 0;
    }
    // Only the two parts the record has room for, whatever the model holds.
    auto* morph = reinterpret_cast<ModelData*>(resource_entry(kMorphFlyerModelFile, kMorphFlyerMorphModelEntry));
    bool built = true;
    // Unlike &&, the &= goes on to the second part after the first has failed, so no instance is
    // left unbuilt with old pool contents when end_unbuilt frees all three.
    for (u32 p = 0; p < 2; ++p) built &= model_instance_build_indexed(&r.morph_models[p], morph, p) != 0;
    if (!built) return end_unbuilt(r);
    for (u32 p = 0; p < 2; ++p) {
        // One cleanup serves a failure at either part, since pairs not reached yet are still null.
        if (!morph_pairs_alloc(r.morph_vertices[p], r.morph_normals[p], *r.morph_models[p].object.get())) {
            free_morph_blocks(r);
            return end_unbuilt(r);
        }
    }
    ModelInstance* instances = &r.model;
    for (u32 i = 0; i < 3; ++i) {
        instances[i].node = &r.nodes[i];
        if (is_item_carrier(e.parameter)) {
            model_patch_clut(&instances[i], kCarrierPairs, 0);
            model_patch_clut(&instances[i], kCarrierPairs, 1);
        }
    }
    coord_init(nullptr, &r.nodes[0]);
    // Both parts hang on the body's node and follow its motion without angles of their own.
    coord_init(&r.nodes[0], &r.nodes[1]);
    coord_init(&r.nodes[0], &r.nodes[2]);
    shape_init_sphere(&r.shape, position_of(r), 2048);
    target_init(&r.target, position_of(r), kMorphFlyerHitPoints, 8);

    u16 course = u16(e.parameter);
    // The random course lies between 0xB001 and 0xD000. The split at 0xC000 leaves 4096 values on
    // each side, so both directions are equally likely.
    if (course == 0) course = u16((library_rand() & 0x1FFF) + 0xB001);
    r.direction = course > 0xC000 ? 1 : -1;
    e.angles[0] = u16(r.direction * 4096);
    e.angles[1] = 0;
    e.angles[2] = 0x4000;
    r.flash_state = -1;
    clut_level_init(&r.clut_level, kMorphFlyerHitPoints, kMorphFlyerHitPoints);
    r.roll = {e.angles[0], 0, 0, kRate};
    r.heading = {e.angles[2], 0, 0, kRate};
    r.course = {course, 0, 0, kRate};
    r.speed = 2048;
    r.morph_weight = 0;
    r.shot_timer = 0;
    // At rank 64, the lowest at which the attack fires, this gives 56 to 65 frames.
    r.shot_interval = i16(library_rand() % 10 - (g_rank >> 3) + 64);
    enemy_appeared(&e);

    if (e.position[2] != 0) {
        velocity_along(e.velocity, course, 2048);
        // The course acts in x and y only; z keeps the spawn depth through arrival and drift until
        // the crossing puts the flyer on the plane.
        e.velocity[2] = 0;
        r.timer = 0;
        e.state = enemy_morph_flyer_state_arrive;
    } else {
        const ScreenXY xy = project_position(r);
        // Nothing has been submitted yet, so the lock target gets its screen point here. The same
        // point replaces the direction taken from the course: a flyer at or left of the centre
        // goes toward +x, one on the right toward -x.
        r.target.screen_x = xy.x;
        r.target.screen_y = xy.y;
        e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
        // One past the hidden frames: the crossing moves a flyer to its re-entry point only when
        // the timer equals that count, so this one keeps its place and is drawn from its first
        // frame.
        r.timer = kMorphFlyerHiddenFrames + 1;
        r.direction = xy.x <= 0 ? 1 : -1;
        e.velocity[0] = r.direction * kCrossSpeed;
        e.state = enemy_morph_flyer_state_cross;
    }
    return 0;
}

i32 enemy_morph_flyer_state_arrive(void* record) {
    MorphFlyerRecord& r = rec(record);
    EnemyRecord& e = r.header;
    if (!kind_hit_check<kMorphFlyerTail>(r)) return kind_start_explode<kMorphFlyerTail>(r);
    if (r.timer >= 60) {
        r.timer = 0;
        e.velocity[0] = 0;
        r.course.current = r.direction != 1 ? 0x8000 : 0;
        r.roll.target = u16(r.direction * kRollTilt);
        e.state = enemy_morph_flyer_state_drift;
        return 1;
    }
    // The speed falls by 1/64 a frame at first and by 1/16 from frame 25 on. The morph starts at
    // that frame too and stands at 35 when the drift takes over at 60.
    const i32 shift = r.timer < 25 ? 6 : 4;
    e.velocity[0] -= e.velocity[0] >> shift;
    e.velocity[1] -= e.velocity[1] >> shift;
    if (r.timer >= 25 && r.morph_weight < kFullMorph) ++r.morph_weight;
    ++r.timer;
    enemy_morph_flyer_move_draw(&r);
    return 0;
}

i32 enemy_morph_flyer_state_drift(void* record) {
    MorphFlyerRecord& r = rec(record);
    EnemyRecord& e = r.header;
    if (!kind_hit_check<kMorphFlyerTail>(r)) return kind_start_explode<kMorphFlyerTail>(r);
    // Out of view on either side. The weight goes back to 0 so that the flyer returns in its base
    // shape, and the last screen point is kept because the crossing re-enters from it.
    if (r.target.screen_x < -kSideX || r.target.screen_x > kSideX) {
        e.velocity[0] = e.velocity[1] = 0;
        r.morph_weight = 0;
        r.timer = 0;
        e.state = enemy_morph_flyer_state_cross;
        return 1;
    }
    // 16 is still added at 1536, so the speed settles at 1552, 97 frames from rest.
    if (std::abs(e.velocity[0]) < 1537) e.velocity[0] += r.direction * 16;
    e.velocity[1] += 2;
    step_angle(r.roll, &e.angles[0]);
    if (r.morph_weight < kFullMorph) r.morph_weight = i16(r.morph_weight + 2);
    ++r.timer;
    enemy_morph_flyer_move_draw(&r);
    return 0;
}

// Up to kMorphFlyerHiddenFrames the flyer is neither moved, submitted nor drawn and only the timer
// runs. After that it spins across the view until the attack can start.
i32 enemy_morph_flyer_state_cross(void* record) {
    MorphFlyerRecord& r = rec(record);
    EnemyRecord& e = r.header;
    if (!kind_hit_check<kMorphFlyerTail>(r)) return kind_start_explode<kMorphFlyerTail>(r);
    if (r.timer > 120 && !kind_bounds_check<kMorphFlyerTail>(r)) return 1;
    // The roll comes round to 0x8000 every 32 frames, in which the flyer covers 32 * 512 = 16384
    // units. The window is 98304 wide, so under a steady pan it cannot be passed without a match.
    // The difference is 64-bit so that it cannot overflow.
    if (std::abs(i64(e.position[0]) - g_camera_state.follow_value) <= kPanReach && e.angles[0] == kUpsideDown) {
        r.timer = 0;
        r.roll.current = kUpsideDown;
        r.roll.target = u16(r.direction * kRollTilt);
        // Carries the crossing's spin into the approach, so the roll does not stop dead at the
        // handover.
        r.roll.speed = i16(e.velocity[0] <= 0 ? -kSpin : kSpin);
        r.heading.target = r.direction == 1 ? 0x3800 : 0x4800;
        r.course.current = 0;
        r.course.target = r.direction == 1 ? 0xF000 : 0x1000;
        // The speed keeps its sign, which is why the course targets above mirror each other around
        // 0 for the two directions.
        r.speed = e.velocity[0];
        // A full timer lets the first shot go as soon as height and rank allow it.
        r.shot_timer = r.shot_interval;
        e.state = enemy_morph_flyer_state_attack;
        return 1;
    }
    if (r.timer == kMorphFlyerHiddenFrames) {
        // Back at the side it left, at a new height.
        const i16 y = i16((r.target.screen_y >> 1) - 48);
        // The height is the old row halved and raised by 48: row 40 gives -28. If no point on the
        // playfield is found, the flyer keeps its old x and y but still turns round.
        i32 at[3] = {};
        if (screen_point_to_playfield(r.target.screen_x, y, 0, g_camera_state.eye_offset_x_gu, at)) {
            e.position[0] = at[0] * 32;
            e.position[1] = at[1] * 32;
        }
        e.position[2] = 0;
        r.direction = i16(-r.direction);
        e.velocity[0] = r.direction * kCrossSpeed;
    }
    if (r.timer > kMorphFlyerHiddenFrames) {
        e.angles[0] = u16(e.angles[0] + (e.velocity[0] <= 0 ? -kSpin : kSpin));
        enemy_morph_flyer_move_draw(&r);
    }
    ++r.timer;
    return 0;
}

i32 enemy_morph_flyer_state_attack(void* record) {
    MorphFlyerRecord& r = rec(record);
    EnemyRecord& e = r.header;
    if (!kind_hit_check<kMorphFlyerTail>(r)) return kind_start_explode<kMorphFlyerTail>(r);
    if (!kind_bounds_check<kMorphFlyerTail>(r)) return 1;
    if (r.morph_weight <= kFullMorph) ++r.morph_weight;
    step_angle(r.roll, &e.angles[0]);
    step_angle(r.heading, &e.angles[2]);
    step_angle(r.course, nullptr);
    // Tested true on one frame at most, and only with the first turn finished: 4096 units at up to
    // 96 a frame need at least 43 frames.
    if (r.timer == 90 && r.course.current == r.course.target) {
        // The turn back toward the other side.
        r.course.target = r.direction == 1 ? 0xA000 : 0x6000;
        r.heading.target = r.direction == 1 ? 0x4800 : 0x3800;
        // Course and heading above are chosen by the old direction, the roll below by the new one,
        // so the flip must stay between them.
        r.direction = i16(-r.direction);
        r.roll.target = u16(r.direction * kRollTilt);
        // The second course turn spans 0x5000, five times the first, at three times the rate.
        r.course.max_speed = u16(r.course.max_speed * 3);
        r.roll.max_speed = u16(r.roll.max_speed * 3);
    }
    velocity_along(e.velocity, r.course.current, r.speed);
    // The timer goes on counting while height or rank forbids a shot, so one leaves on the first
    // frame that both allow it.
    if (r.shot_timer >= r.shot_interval && e.position[1] > -4096 && g_rank >= 64) {
        const AnglePair none{0, 0};
        spawn_shot(kShotSpinningBullet, position_of(r), 3, &none, 2, u16(-128), 0);
        r.shot_timer = 0;
    }
    if (r.morph_weight < kFullMorph) ++r.morph_weight;
    ++r.shot_timer;
    ++r.timer;
    enemy_morph_flyer_move_draw(&r);
    return 0;
}

i32 enemy_morph_flyer_move_draw(MorphFlyerRecord* r) {
    EnemyRecord& e = r->header;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    const KindParts k = kind_parts(*r);
    kind_submit(k);
    Matrix m{};
    kind_matrix(e, &m);
    kind_draw(k, m, 0);
    // The parts are drawn under the geometry state the body's set-up left.
    const u32 b = g_packet_buffer_index;
    for (u32 p = 0; p < 2; ++p) {
        ModelInstance& part = r->morph_models[p];
        // Each part has one vertex copy per packet buffer. The blend writes only the copy of the
        // current buffer, as the other may still be in use for drawing.
        ShortVector* vertices = r->morph_vertices[p][b].get();
        ShortVector* normals = r->morph_normals[p][b].get();
        if (!part.packets || !vertices || !normals) continue;
        const ModelObject& o = *part.object.get();
        // A table that does not fit the part leaves it in its base shape.
        MorphTable table{};
        if (!morph_table_read(kMorphFlyerModelFile, kMorphFlyerMorphTableEntry, o, &table, p)) table = {};
        // The weight is scaled by 32: 64 goes in as 2048 and 128 as 4096.
        morph_blend(vertices, normals, o, table, r->morph_weight * 32);
        model_draw_indexed(&part, g_model_draw_tables_s3, vertices, normals);
    }
    return 1;
}

KindLook enemy_morph_flyer_look(const MorphFlyerRecord& r) {
    const u32 p = r.header.parameter;
    return {.base_score = 200, .max_hit_points = kMorphFlyerHitPoints,
            .flash_clut = is_item_carrier(p) ? kCarrierClut : kFlashClut, .flash_pairs = nullptr,
            .flash_parts = kFlashParts, .debris = debris_of(kDebris, p)};
}

// Takes init back in reverse: first the vertex blocks, then the three instances, and last the
// state.
i32 enemy_morph_flyer_free(void* record) {
    MorphFlyerRecord& r = rec(record);
    free_morph_blocks(r);
    return end_unbuilt(r);
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_morph_flyer_generator_init(void* record, MorphFlyerCopy) {
    auto& g = *static_cast<GeneratorRecord*>(record);
    // The upper half of the parameter is taken only if the start was accepted; it reaches the
    // children as their course.
    if (generator_start(&g, kMorphFlyerMaxChildren, 0xFF, enemy_morph_flyer_generator_run))
        g.pattern = i16(g.header.parameter >> 16);
    return 0;
}

i32 enemy_morph_flyer_generator_run(void* record) {
    auto& g = *static_cast<GeneratorRecord*>(record);
    if (!generator_turn(&g)) return 0;
    i32* position = g.header.position;
    // Without the cast a pattern of 0x8000 or more would be sign-extended and set the item bits of
    // every child.
    u32 child = u16(g.pattern);
    if (position[2] == 0) {
        // Children come in pairs, +176 first, then -176, with one height to a pair: index 5 gives
        // 45056 at -176. The height has to be set before x, because the unprojection depends on
        // it.
        position[1] = kRowHeights[(g.index >> 1) & 3];
        const i16 side = (g.index & 1) == 0 ? kSideX : i16(-kSideX);
        position[0] = playfield_unproject_x(side, position[1] >> 5, 0, g_camera_state.eye_offset_x_gu) * 32;
        // A course of 0 means a random one, but on the plane the child goes straight to the
        // crossing and takes its direction from its side of the screen.
        child = 0;
    }
    if (g.remaining == 1) child |= g.header.parameter & kItemBitsMask;
    generator_spawn(&g, kind_type_id(kMorphFlyerRows[kMorphFlyerStage3]), child);
    return 0;
}
