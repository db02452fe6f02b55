/*
 * Moves and draws a gunship through a chain of state functions, and releases flights of them from
 * a generator. Init installs the rise, the rise leads to the hover at y 16,384, and the hover to
 * the peel after 180 frames; a kill can break the chain in these three states, which test for hits
 * first. A state returns 1 right after installing the next one, without moving or drawing in that
 * call. The states share the velocity: they change it, the attitude step turns it into angles, and
 * the draw step adds it to the position.
 */
#include "game/enemies/kinds/climb_gunship.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"

// The rows hold the same four offsets and differ in release order: the outer pair first, then low
// to high x, then high to low x.
const i32 g_climb_formations[kClimbFormations][kClimbMembers] = {
    {32768, -32768, 16384, -16384},
    {-32768, -16384, 16384, 32768},
    {32768, 16384, -16384, -32768},
};

namespace {

constexpr u32 kExplosion[2] = {debris_rgb(208, 144, 96), debris_rgb(216, 48, 48)};  // ordinary, carrier
constexpr i8 kFlashParts[] = {0, 1, -1};
constexpr i32 kStartY = -32768, kStartZ = -16384;
constexpr i32 kHoverY = 16384;
constexpr u16 kHoverFrames = 180;
constexpr u16 kRotorSpin = 512;
constexpr AnglePair kAim{0, 0};

ClimbGunshipRecord& rec(void* record) { return *static_cast<ClimbGunshipRecord*>(record); }
LongVector* position_of(ClimbGunshipRecord& g) { return reinterpret_cast<LongVector*>(g.header.position); }

void fire(ClimbGunshipRecord& g, i32 type, u8 aim, i16 speed) {
    spawn_shot(type, position_of(g), aim, &kAim, speed, u16(-128), 0);
}

// Both limits come from the dimensions of g_climb_formations, which the run indexes without a
// check of its own, so table and constants must change together.
constexpr GeneratorStart kGenerator{kClimbMembers, kClimbFormations - 1, climb_generator_run};

}  // namespace

const std::array<EnemyKindRows, kClimbCopyCount> g_climb_gunship_rows =
    kind_copy_rows<ClimbGunshipRecord, GeneratorRecord, 0x10000, kClimbRows, climb_gunship_init,
                   kind_generator_init<kGenerator>>();

// ---- Generator -----------------------------------------------------------------------------------

// The first gunship leaves on the first run, the others every (bits 0-7)
// + 1 frames; the last one takes the item.
i32 climb_generator_run(void* record) {
    auto* g = static_cast<GeneratorRecord*>(record);
    EnemyRecord& e = g->header;
    if (!generator_turn(g)) return 0;
    u32 parameter = u32(g->pattern);
    // The count still includes the gunship about to leave, so 1 marks the last.
    if (g->remaining == 1) parameter |= e.parameter & kItemBitsMask;
    // The generator's own position serves as the spawn point. The follow x is read at each
    // release, so a formation shifts with the camera between members.
    e.position[0] = g_climb_formations[g->pattern][g->index] + g_camera_state.follow_value;
    e.position[1] = kStartY;
    e.position[2] = kStartZ;
    generator_spawn(g, generator_sibling_type(e), parameter);
    return 0;
}

// ---- Gunship -------------------------------------------------------------------------------------

i32 climb_gunship_init(void* record, ClimbCopy copy) {
    ClimbGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    const ClimbRow& row = kClimbRows[copy];
    auto* model = reinterpret_cast<ModelData*>(resource_entry(row.model_file, 2));
    // A failed build returns before a state is installed and before the enemy is reported as
    // appeared.
    if (!kind_models_build(&e, g.models, 2, model)) return 0;
    for (ModelInstance& m : g.models) {
        m.node = &g.node;
        if (is_item_carrier(e.parameter))
            for (u32 b = 0; b < 2; ++b) model_replace_clut(&m, row.clut, row.carrier_clut, b);
    }
    coord_init(nullptr, &g.node);
    shape_init_sphere(&g.shape, position_of(g), 3584);
    target_init(&g.target, position_of(g), kClimbHitPoints, 14);
    // An x of exactly 0 means that no place was given; the gunship then starts 32,768 beside the
    // followed x, at the generator's y and z.
    if (e.position[0] == 0) {
        e.position[0] = g_camera_state.follow_value + 32768;
        e.position[1] = kStartY;
        e.position[2] = kStartZ;
    }
    e.angles[0] = 0;
    e.angles[1] = u16(-16384);
    e.angles[2] = 49152;
    e.velocity[0] = 0;
    e.velocity[1] = 768;
    e.velocity[2] = 512;
    g.flash_state = -1;
    g.bank = {0, 0, 0, 256};
    // The current value equals u16(-16384) in the header's pitch, so the first step does not jump.
    // The attitude step overwrites the target before using it.
    g.pitch = {49152, 40960, 0, 256};
    // A higher rank shortens the interval, and a rank of 63 or less doubles it: rank 0 gives 120
    // to 138 frames, rank 64 gives 52 to 61.
    i32 interval = library_rand() % 10 - (g_rank >> 3) + 60;
    if (g_rank <= 63) interval *= 2;
    g.shot_interval = u16(interval);
    g.frames = g.shot_timer = g.rotor_angle = 0;
    g.peel_direction = 1;
    enemy_appeared(&e);
    e.state = climb_gunship_rise;
    return 0;
}

i32 climb_gunship_rise(void* record) {
    ClimbGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!kind_hit_check<kClimbTail>(g)) return kind_start_explode<kClimbTail>(g);
    if (e.position[1] >= kHoverY) {
        g.frames = 0;
        e.state = climb_gunship_hover;
        // The hover leaves the velocity alone, so the gunship keeps drifting up at half the
        // remaining speed.
        e.velocity[1] >>= 1;
        return 1;
    }
    // The climb loses 1/32 per frame, 24 of the first 768. Below 32 the shift yields 0, so the
    // speed never decays to nothing and the hover height is still reached.
    if (e.position[1] > -4096) e.velocity[1] -= e.velocity[1] >> 5;
    // Through the plane: held there, firing once when the rank allows.
    if (e.position[2] > 0) {
        // With z at 0 and no z speed left, this test stays false afterwards, which limits it to
        // one shot.
        e.position[2] = 0;
        e.velocity[2] = 0;
        if (g_rank > 63) fire(g, 8, 8, 0);
    }
    if (e.velocity[2] > 128) e.velocity[2] -= e.velocity[2] >> 5;
    climb_gunship_attitude(&g);
    ++g.frames;
    climb_gunship_move_draw(&g);
    return 0;
}

i32 climb_gunship_hover(void* record) {
    ClimbGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!kind_hit_check<kClimbTail>(g)) return kind_start_explode<kClimbTail>(g);
    if (g.frames < kHoverFrames) {
        // With an interval of 60 the shots fall on hover frames 61 and 122; the next would be 183,
        // past the end of the hover.
        if (g.shot_timer > g.shot_interval) {
            fire(g, 8, 8, 3);
            g.shot_timer = 0;
        }
        ++g.shot_timer;
        ++g.frames;
        climb_gunship_move_draw(&g);
        return 0;
    }
    g.frames = 0;
    // It peels toward the side of the screen it is on; the centre column, 0, counts as the
    // negative side.
    g.peel_direction = g.target.screen_x < 1 ? -1 : 1;
    e.state = climb_gunship_peel;
    if (g_rank >= 128) fire(g, 0, 3, 2);
    return 1;
}

i32 climb_gunship_peel(void* record) {
    ClimbGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!kind_hit_check<kClimbTail>(g)) return kind_start_explode<kClimbTail>(g);
    if (!kind_bounds_check<kClimbTail>(g)) return 1;
    // Sideways speed grows four times as fast as the climb: after 60 frames it has gained 960
    // against 240, and the bank deepens with it.
    e.velocity[0] += g.peel_direction * 16;
    e.velocity[1] += 4;
    climb_gunship_attitude(&g);
    ++g.frames;
    climb_gunship_move_draw(&g);
    return 0;
}

void climb_gunship_attitude(ClimbGunshipRecord* g) {
    EnemyRecord& e = g->header;
    // No climb gives 0x1800 * 8 = 49,152, the upright rest angle of this model's pitch; a climb of
    // 768 gives 55,296. The cast wraps the result to one turn.
    g->pitch.target = u16((u16(e.velocity[1]) + 0x1800) * 8);
    approach_angle(&g->pitch);
    e.angles[1] = g->pitch.current;
    g->bank.target = u16(-(e.velocity[0] * 8));
    approach_angle(&g->bank);
    e.angles[0] = g->bank.current;
}

void climb_gunship_move_draw(ClimbGunshipRecord* g) {
    EnemyRecord& e = g->header;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    shape_submit_sphere(&g->shape);
    target_update(&g->target);
    CoordNode& node = g->node;
    // Header angles have 65,536 units per turn and the matrix functions take 4,096, hence the
    // shift by 4.
    rot_matrix_x(e.angles[0] >> 4, &node.local);
    rotate_matrix_y(e.angles[1] >> 4, &node.local);
    rotate_matrix_z(e.angles[2] >> 4, &node.local);
    for (int i = 0; i < 3; ++i) node.local.t[i] = e.position[i] >> 5;
    setup_object_play_depthlit_due_b(&node.local, &g->models[0]);
    model_draw_biased(&g->models[0], 0);
    Matrix spin{};
    rot_matrix_z(g->rotor_angle, &spin);
    // The spin goes into a copy, because node.local has to remain the body's matrix.
    Matrix rotor = node.local;
    multiply_matrix_left(&rotor, &spin);
    setup_object_play_depthlit_due_b(&rotor, &g->models[1]);
    model_draw_biased(&g->models[1], 0);
    // An eighth of a turn per frame. The u16 wrap is a whole number of turns, so the rotor does
    // not jump there.
    g->rotor_angle = u16(g->rotor_angle + kRotorSpin);
}

// Body contact and special attacks count as shape hits.
KindLook climb_gunship_look(const ClimbGunshipRecord& g) {
    const u32 p = g.header.parameter;
    return {.base_score = 100, .max_hit_points = kClimbHitPoints,
            .flash_clut = flash_clut_of(kClimbRows[kClimbStage6], p), .flash_pairs = nullptr,
            .flash_parts = kFlashParts, .debris = debris_of(kExplosion, p)};
}
