/*
 * Flies fighters along fixed courses in world space and releases them from a generator. Init
 * installs the descent, which gives way to the turn after a set number of frames; the turn gives
 * way to the escape once heading and pitch are reached. The states rebuild the horizontal velocity
 * from heading and speed every frame, so a course is changed through those two and not through the
 * velocity. The draw step then moves the world position and derives from it the camera-relative
 * position that the hit sphere, the lock-on target and the kill effects use.
 */
#include "game/enemies/kinds/dive_fighter.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"

// Flights 0 and 1 start below the turn heading of 16,384 with positive bank, flights 2 and 3 above
// it with negative bank, so the two pairs turn in opposite directions.
const DiveFlight g_dive_flights[kDiveFlights] = {
    {.bank = 8192, .heading = 512, .speed = 576, .dive_frames = 80, .start = {-678400, 358400, 51200}},
    {.bank = 6144, .heading = 4096, .speed = 816, .dive_frames = 82, .start = {-675840, 290560, 51200}},
    {.bank = -6144, .heading = 24576, .speed = 448, .dive_frames = 70, .start = {-524800, 302080, 51200}},
    {.bank = -8192, .heading = 28672, .speed = 192, .dive_frames = 64, .start = {-522240, 348160, 51200}},
};

namespace {

constexpr u32 kExplosion = debris_rgb(104, 176, 224);
constexpr i8 kFlashParts[] = {0, -1};
constexpr u16 kDivePitch = 8192;

DiveFighterRecord& rec(void* record) { return *static_cast<DiveFighterRecord*>(record); }
LongVector* position_of(DiveFighterRecord& f) { return reinterpret_cast<LongVector*>(f.header.position); }
LongVector* velocity_of(DiveFighterRecord& f) { return reinterpret_cast<LongVector*>(f.header.velocity); }
LongVector* camera_position_of(DiveFighterRecord& f) { return reinterpret_cast<LongVector*>(f.camera_position); }
const DiveFlight& flight_of(const DiveFighterRecord& f) { return g_dive_flights[f.header.parameter & 0xFF]; }
// The pitch is reduced to 4,096 steps per turn to index the table: 8,192 picks entry 512, an
// eighth of a turn. The minus sign makes a positive dive pitch a downward speed, and pitch 0 gives
// level flight.
i32 climb_velocity(u16 pitch) { return -16 * (g_sincos_table[(pitch >> 4) & 4095].sin >> 6); }

// Copies the stepped angle into the header, which the matrix and the velocity are built from;
// calling approach_angle alone would leave the drawn angle behind.
void follow(AngleApproach& a, u16& angle) {
    approach_angle(&a);
    angle = a.current;
}

// The count is limited to the rows of g_dive_flights because the member index is used as the row.
// The run does not read the pattern, so its limit is left at 0xFF.
constexpr GeneratorStart kGenerator{kDiveFlights, 0xFF, dive_generator_run};

}  // namespace

const std::array<EnemyKindRows, kDiveCopyCount> g_dive_fighter_rows =
    kind_copy_rows<DiveFighterRecord, GeneratorRecord, 0, kDiveRows, dive_fighter_init,
                   kind_generator_init<kGenerator>>();

// ---- Generator -----------------------------------------------------------------------------------

// Fighter k of the flight takes flight row k, with no item.
i32 dive_generator_run(void* record) {
    auto* g = static_cast<GeneratorRecord*>(record);
    if (!generator_turn(g)) return 0;
    const DiveFlight& row = g_dive_flights[g->index];
    for (int i = 0; i < 3; ++i) g->header.position[i] = row.start[i];
    // The index travels in bits 0-7 of the parameter, where init checks it and flight_of reads it.
    generator_spawn(g, generator_sibling_type(g->header), u32(g->index));
    return 0;
}

// ---- Fighter -------------------------------------------------------------------------------------

i32 dive_fighter_init(void* record, DiveCopy copy) {
    DiveFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    // flight_of does not check its index, so this test has to come before its first use.
    if ((e.parameter & 0xFF) >= u32(kDiveFlights)) {
        e.state = nullptr;  // no such flight row: ends unseen and uncounted
        return 0;
    }
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kDiveRows[copy].model_file, 2));
    if (!kind_models_build(&e, &f.model, 1, model)) return 0;
    f.model.node = &f.node;
    coord_init(nullptr, &f.node);
    shape_init_sphere(&f.shape, camera_position_of(f), 3584);
    target_init(&f.target, camera_position_of(f), kDiveHitPoints, 14);
    const DiveFlight& row = flight_of(f);
    e.angles[0] = u16(row.bank);
    e.angles[1] = kDivePitch;
    e.angles[2] = row.heading;
    // At no more than 64 per frame, the 80 frames of flight 0 take at most 5,120 off its bank of
    // 8,192, so it enters the turn still banked.
    f.bank = {u16(row.bank), 0, 0, 64};
    f.pitch = {kDivePitch, 0, 0, 128};
    f.heading = {row.heading, kDiveTurnHeading, 0, 192};
    f.flash_state = -1;
    e.velocity[0] = e.velocity[1] = 0;
    // The descent does not set the vertical speed again, so this value lasts for the whole dive.
    e.velocity[2] = climb_velocity(kDivePitch);
    f.frames = 0;
    f.speed = row.speed;
    enemy_appeared(&e);
    e.state = dive_fighter_descend;
    return 0;
}

i32 dive_fighter_descend(void* record) {
    DiveFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kDiveTail>(f)) return kind_start_explode<kDiveTail>(f);
    const DiveFlight& row = flight_of(f);
    if (i16(f.frames) < i16(row.dive_frames)) {
        velocity_along(e.velocity, e.angles[2], f.speed);
        follow(f.bank, e.angles[0]);
        ++f.frames;
        dive_fighter_move_draw(&f);
        return 0;
    }
    e.state = dive_fighter_turn;
    f.frames = 0;
    f.heading.target = kDiveTurnHeading;
    // Flight 0 now rolls from its remaining positive bank toward -8,192, with the limit raised
    // from 64 to 256 per frame so that the roll shows during the turn.
    f.bank.target = u16(-row.bank);
    f.bank.max_speed = 256;
    return 1;
}

// The turn ends only once heading and pitch both stand exactly on their
// targets.
i32 dive_fighter_turn(void* record) {
    DiveFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kDiveTail>(f)) return kind_start_explode<kDiveTail>(f);
    // The slower of the two decides. Flight 1 needs at least 64 frames for both, 12,288 at 192 and
    // 8,192 at 128; flight 2 has its heading sooner and waits for the pitch. The bank is not
    // waited for, and the escape levels it.
    if (f.heading.current == f.heading.target && f.pitch.current == f.pitch.target) {
        e.state = dive_fighter_escape;
        f.bank.target = 0;
        f.frames = 0;
        // The escape does not compute a vertical speed, so it must be cleared here to fly level.
        e.velocity[2] = 0;
        return 1;
    }
    // The heading is stepped before the velocity is built from it, so nose and motion agree within
    // the frame.
    follow(f.heading, e.angles[2]);
    velocity_along(e.velocity, e.angles[2], f.speed);
    follow(f.pitch, e.angles[1]);
    e.velocity[2] = climb_velocity(e.angles[1]);
    follow(f.bank, e.angles[0]);
    ++f.frames;
    dive_fighter_move_draw(&f);
    return 0;
}

i32 dive_fighter_escape(void* record) {
    DiveFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kDiveTail>(f)) return kind_start_explode<kDiveTail>(f);
    // The bounds are tested in this state alone, so a fighter out of view during its dive or turn
    // is not ended.
    if (!kind_bounds_check<kDiveTail>(f)) return 1;
    // The last step may pass the limit: 576 lands on 1,536 after 30 frames, while 816 ends at
    // 1,552.
    if (f.speed < 1536) f.speed += 32;
    velocity_along(e.velocity, e.angles[2], f.speed);
    follow(f.bank, e.angles[0]);
    ++f.frames;
    dive_fighter_move_draw(&f);
    return 0;
}

void dive_fighter_move_draw(DiveFighterRecord* f) {
    EnemyRecord& e = f->header;
    // Adding the camera's motion carries the fighter along, so its own velocity is relative to the
    // moving view.
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i] + g_camera_state.motion[i];
    // The camera translation is in units 32 times coarser than positions. This must follow the
    // move and precede the sphere and target calls, which work on the result.
    const LongVector moved{e.position[0] + g_camera_matrix.t[0] * 32, e.position[1] + g_camera_matrix.t[1] * 32,
                           e.position[2] + g_camera_matrix.t[2] * 32};
    apply_matrix_long(&g_camera_matrix, &moved, camera_position_of(*f));
    shape_submit_sphere(&f->shape);
    target_update(&f->target);
    CoordNode& node = f->node;
    rot_matrix_x(e.angles[0] >> 4, &node.local);
    rotate_matrix_y(e.angles[1] >> 4, &node.local);
    rotate_matrix_z(e.angles[2] >> 4, &node.local);
    // The conversion works in place, so it gets a copy and the world position stays intact.
    i32 t[3] = {e.position[0], e.position[1], e.position[2]};
    world_to_geometry_units(t);
    for (int i = 0; i < 3; ++i) node.local.t[i] = t[i];
    setup_object_world_camlit_due(&node.local, &f->model);
    model_draw_biased(&f->model, -256);
}

// Kills score a plain 200 and drop nothing; the effects go where the
// camera sees the fighter.
KindLook dive_fighter_look(const DiveFighterRecord& f) {
    return {.base_score = 200, .max_hit_points = kDiveHitPoints, .flash_clut = kDiveRows[kDiveStage2].clut,
            .flash_pairs = nullptr, .flash_parts = kFlashParts, .fixed_score = true, .no_item = true,
            .effects_at = reinterpret_cast<const LongVector*>(f.camera_position)};
}

// The debris flies in the world, from the position.
i32 dive_fighter_explode(void* record) {
    DiveFighterRecord& f = rec(record);
    spawn_sprite_effect_sized_moving(position_of(f), velocity_of(f), 16, &kExplosion, 4096, 4096, 4);
    // The record is not ended here; the installed state does that on its next run.
    f.header.state = kind_end_next_frame<kDiveTail>;
    return 0;
}
