/*
 * Flies a small enemy down from the top of the screen and runs the generator that feeds it in.
 * Init picks a start speed, a target speed and, for modes 1 and 2, a heading; the fly state then
 * eases the speed toward its target and sets the velocity, leaving the move itself to the shared
 * move and draw step. That step comes last, so the bounds check and the shot trigger work with the
 * screen position of the previous draw.
 */
#include "game/enemies/kinds/enemy_rocker.h"

#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"

namespace {

constexpr i32 kModelFile = 137;
constexpr u16 kFlashClut = 0x4230;
constexpr u32 kDebris = debris_rgb(104, 176, 224);
constexpr i8 kFlashParts[] = {0, -1};

RockerRecord& rec(void* record) { return *static_cast<RockerRecord*>(record); }

// The heading counts 4,096 to the turn, the helper 65,536: 2816 becomes 45,056. The mask wraps a
// heading that has run past a full turn.
void velocity_from_heading(RockerRecord& r) {
    velocity_along(r.header.velocity, u16((r.heading & 0xFFF) << 4), r.speed);
}

constexpr GeneratorStart kGenerator{kRockerMaxChildren, 0xFF, enemy_rocker_generator_run};

}  // namespace

const std::array<EnemyKindRows, kRockerCopyCount> g_enemy_rocker_rows =
    kind_copy_rows<RockerRecord, GeneratorRecord, 0x8000, kRockerRows, enemy_rocker_init,
                   kind_generator_init<kGenerator>>();

i32 enemy_rocker_init(void* record, RockerCopy) {
    RockerRecord& r = rec(record);
    EnemyRecord& e = r.header;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kModelFile, 2));
    const KindParts k = kind_parts_unshaded(r);
    if (!kind_model_init(k, model, 0, nullptr)) return 0;
    auto* position = reinterpret_cast<LongVector*>(e.position);
    shape_init_sphere(&r.shape, position, 3584);
    target_init(&r.target, position, kRockerHitPoints, 14);
    // An x of exactly 0 selects the default start, so a y and z that came with it are replaced.
    if (e.position[0] == 0) {
        e.position[1] = 65536;
        e.position[2] = -24576;
    }
    e.angles[0] = e.angles[1] = 0;
    e.angles[2] = 0x4000;
    r.mode = i16(e.parameter & 0xFF);
    if (r.mode == 0) {
        e.velocity[0] = 0;
        r.speed = -256;
        e.velocity[1] = -256;
        // The target is -512 or -640. At 8 a frame from -256 the speed lands exactly on it, after
        // 32 or 48 frames.
        r.target_speed = i16(-512 - (library_rand() & 128));
    } else if (r.mode <= 2) {
        // Gives 2816 to 3327, an eighth of a turn centred on three quarters of a turn.
        r.heading = u16((library_rand() & 0x1FF) + 2816);
        r.speed = 256;
        r.target_speed = i16((library_rand() & 128) + 512);
        velocity_from_heading(r);
    }
    // Modes 3 and up keep the velocity the record was spawned with.
    e.velocity[2] = 0;
    r.flash_state = -1;
    r.timer = 0;
    r.target.screen_y = -136;  // inside the bounds until its first draw
    // Below rank 64 it never fires. Otherwise the trigger is -64 to -33, which can't be 0, so 0 is
    // free to mean no shot.
    r.shot_trigger = i16(g_rank < 64 ? 0 : (library_rand() & 31) - 64);
    r.rock_direction = 1;
    enemy_appeared(&e);
    e.state = enemy_rocker_state_fly;
    return 0;
}

i32 enemy_rocker_state_fly(void* record) {
    RockerRecord& r = rec(record);
    EnemyRecord& e = r.header;
    if (!kind_hit_check<kRockerTail>(r)) return kind_start_explode<kRockerTail>(r);
    if (!kind_bounds_check<kRockerTail>(r)) return 1;
    e.angles[0] = u16(e.angles[0] + r.rock_direction * 64);
    // The test for equality works because the angle starts at 0 and moves in steps of 64: it meets
    // 6144 after 96 frames, then 59,392 (-6144) 192 frames later.
    if (e.angles[0] == 6144 || e.angles[0] == 59392) r.rock_direction = i16(-r.rock_direction);
    if (r.mode != 0) {
        if (r.speed < r.target_speed) r.speed = i16(r.speed + 8);
        velocity_from_heading(r);
        // The curve follows the rocking, so the heading swings back by 1,536 in each 192-frame
        // half swing. It takes effect in the next frame's velocity.
        if (r.mode == 2) r.heading = u16(r.heading + r.rock_direction * 8);
    } else {
        if (r.speed > r.target_speed) r.speed = i16(r.speed - 8);
        e.velocity[1] = r.speed;
    }
    // Screen y grows downward, so this passes once the rocker has sunk below the trigger; clearing
    // it limits the rocker to one shot.
    if (r.shot_trigger != 0 && r.shot_trigger < r.target.screen_y) {
        const AnglePair a{0, 0};
        spawn_shot(kShotDepthBullet, reinterpret_cast<LongVector*>(e.position), 3, &a, 3, u16(-64), 0);
        r.shot_trigger = 0;
    }
    ++r.timer;
    kind_move_draw(kind_parts_unshaded(r), 0);
    return 0;
}

// A fixed score, and no item.
KindLook enemy_rocker_look(const RockerRecord&) {
    return {.base_score = 200, .max_hit_points = kRockerHitPoints, .flash_clut = kFlashClut, .flash_pairs = nullptr,
            .flash_parts = kFlashParts, .fixed_score = true, .no_item = true, .debris = &kDebris};
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_rocker_generator_run(void* record) {
    auto& g = *static_cast<GeneratorRecord*>(record);
    if (!generator_turn(&g)) return 0;
    i32 x = 0;
    switch (g.pattern) {
    // The mask leaves 0, 16, 32 or 48.
    case 0: x = library_rand() & 48; break;
    case 1: x = -(library_rand() & 48); break;
    case 2: x = (library_rand() & 96) - 48; break;
    // Gives -48, -16, 16 or 48, never the centre.
    case 3:
        x = library_rand() & 48;
        // A player level with the camera's follow value counts as being on the left, so x stays
        // positive.
        if (g_players[0].x - g_camera_state.follow_value >= 1) x = -x;
        break;
    default: break;
    }
    i32* position = g.header.position;
    // Set before the projection, so a failed one still spawns at this depth, with the x and y
    // already in the record.
    position[2] = -24576;
    i32 at[3] = {};
    if (screen_point_to_playfield(i16(x), -136, -768, g_camera_state.eye_offset_x_gu, at)) {
        geometry_to_world_units(at);
        for (int i = 0; i < 3; ++i) position[i] = at[i];
    }
    // The parameter is the child's mode, 0 to 2, so generated rockers don't use the kept-velocity
    // modes.
    generator_spawn(&g, kind_type_id(kRockerRows[kRockerStage3]), u32(library_rand() % 3));
    return 0;
}
