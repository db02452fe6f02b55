/*
 * Flies fighters up from below the play plane in column patterns and through a half loop onto it.
 * The generator packs column and pattern row into the parameter of what it spawns; the fighter
 * decodes the same bytes, and a row above 4 ends in peel instead of attack. Rise flies straight,
 * loop derives the velocity from the pitch until z reaches 0, and the last state steers sideways
 * until the bounds check takes over. The states share a frame counter and a speed, and they move,
 * collide and draw through move_draw, which also places the trails.
 */
#include "game/enemies/kinds/halfloop_fighter.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"

// Each value is an index into kHalfLoopColumnX, so a row gives the order in which the columns are
// filled. Rows 0 to 4 lead to an attack, rows 5 to 9 to a peel.
const u8 g_halfloop_patterns[kHalfLoopPatternRows][kHalfLoopColumns] = {
    {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {0, 4, 1, 3, 2}, {2, 3, 1, 4, 0}, {2, 2, 2, 2, 2},
    {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 3, 2, 2, 2}, {0, 2, 2, 2, 2}, {2, 4, 2, 2, 2},
};

namespace {

constexpr i8 kFlashParts[] = {0, -1};
constexpr u8 kTrailColour[3] = {64, 96, 255};
// Trail origins in the fighter's own axes, in geometry units: one behind the middle in stage 2,
// one on either side elsewhere.
constexpr i16 kOneTrail[3] = {-144, 0, 0};
constexpr i16 kTwoTrails[2][3] = {{-136, 56, 0}, {-136, -56, 0}};
constexpr i32 kRiseFrames = 50;
// Measured the other way round this is about 117 degrees, past the vertical: the cosine turns
// negative, so the fighter heads back down the playfield while still climbing.
constexpr u16 kLoopPitch = 44288;

HalfLoopFighterRecord& rec(void* record) { return *static_cast<HalfLoopFighterRecord*>(record); }
bool outside_stage2() { return g_stage_id != kStage2; }
bool peels_off(const HalfLoopFighterRecord& f) { return ((f.header.parameter >> 8) & 0xFF) > 4; }
const HalfLoopLook& look() { return kHalfLoopLooks[outside_stage2() ? 1 : 0]; }
u16& bank_angle(HalfLoopFighterRecord& f) { return f.header.angles[0]; }
u16& pitch_angle(HalfLoopFighterRecord& f) { return f.header.angles[1]; }

void start_trail(HalfLoopFighterRecord& f, int k, i16 scale) { spawn_effect_type25(&f.trails[k], kTrailColour, scale, 0); }

void clamp_velocity_x(HalfLoopFighterRecord& f) {
    // Speed acts as the limit of the sideways velocity in the last two states. It must not be
    // negative, or the clamp's bounds would be reversed.
    f.header.velocity[0] = std::clamp(f.header.velocity[0], -f.speed, f.speed);
}

void trail_at(HalfLoopFighterRecord& f, int k, const i16 (&point)[3]) {
    // A live trail is one whose slot is not negative: slot 0 is a live
    // effect too.
    if (f.trails[k].slot < 0) return;
    EnemyRecord& e = f.header;
    const LongVector local{point[0], point[1], point[2]};
    LongVector at;
    // The matrix has to be this frame's, so move_draw calls this after rebuilding it. An offset of
    // -144 becomes -4608 world units before it is turned.
    apply_matrix_long(&f.node.local, &local, &at);
    at.x = at.x * 32 + e.position[0];
    at.y = at.y * 32 + e.position[1];
    at.z = at.z * 32 + e.position[2];
    effect25_set(&f.trails[k], &at, &f.node.local, 0);
}

}  // namespace

const std::array<EnemyKindRows, kHalfLoopCopyCount> g_halfloop_fighter_rows =
    kind_copy_rows<HalfLoopFighterRecord, GeneratorRecord, 0x10000, kHalfLoopRows, halfloop_fighter_init,
                   halfloop_generator_init>();

// ---- Generator -----------------------------------------------------------------------------------

// The generator's index is the next column.
i32 halfloop_generator_init(void* record, HalfLoopCopy) {
    auto* g = static_cast<GeneratorRecord*>(record);
    // Bits 24 to 27 give the first column. Starting at column 2 leaves 3 fighters to spawn, which
    // keeps the index inside the row; a column past the table ends the generator at once.
    const i32 column = i32((g->header.parameter >> 24) & 15);
    if (column >= kHalfLoopColumns) {
        g->header.state = nullptr;
        return 0;
    }
    if (generator_start(g, kHalfLoopColumns - column, kHalfLoopPatternRows - 1, halfloop_generator_run))
        g->index = i16(column);
    return 0;
}

i32 halfloop_generator_run(void* record) {
    auto* g = static_cast<GeneratorRecord*>(record);
    EnemyRecord& e = g->header;
    if (!generator_turn(g)) return 0;
    // The column goes in the low byte and the pattern row in the next, as the fighter's init reads
    // them. The item bits are passed on with the last fighter alone, so a group drops its item
    // once.
    u32 parameter = u32(g->index & 0xFF) | u32(g->pattern) << 8;
    if (g->remaining == 1) parameter |= e.parameter & kItemBitsMask;
    // The generator's own position is moved to the place of the next fighter. A depth of 0 is
    // replaced on the first turn and then stays.
    e.position[0] = kHalfLoopColumnX[g_halfloop_patterns[g->pattern][g->index]];
    if (e.position[2] == 0) e.position[2] = g_stage_id == kStage6 ? -51200 : -180224;
    // A row the camera cannot map keeps the last y.
    i32 y = 0;
    if (screen_row_to_playfield(136, e.position[2] >> 5, &y)) e.position[1] = y * 32;
    generator_spawn(g, generator_sibling_type(e), parameter);
    return 0;
}

// ---- Fighter -------------------------------------------------------------------------------------

i32 halfloop_fighter_init(void* record, HalfLoopCopy copy) {
    HalfLoopFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    e.pad = u8(copy);
    if (((e.parameter >> 8) & 0xFF) >= u32(kHalfLoopPatternRows) || (e.parameter & 0xFF) >= u32(kHalfLoopColumns)) {
        e.state = nullptr;  // out of the placement table: ends unseen and uncounted
        return 0;
    }
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kHalfLoopRows[copy].model_file, 2));
    if (!kind_models_build(&e, &f.model, 1, model)) return 0;
    f.model.node = &f.node;
    // Both packet buffers are recoloured, or an item carrier would flicker between two looks.
    if (is_item_carrier(e.parameter))
        for (u32 b = 0; b < 2; ++b) model_replace_clut(&f.model, look().clut, look().carrier_clut, b);
    coord_init(nullptr, &f.node);
    shape_init_sphere(&f.shape, reinterpret_cast<LongVector*>(e.position), 3584);
    target_init(&f.target, reinterpret_cast<LongVector*>(e.position), kHalfLoopHitPoints, 14);
    const bool peel = peels_off(f);
    // A depth of 0 means no place was given, and the whole position takes the default.
    if (e.position[2] == 0) {
        e.position[0] = 0;
        e.position[1] = -40960;
        e.position[2] = -180224;
    }
    e.angles[0] = e.angles[1] = 0;
    e.angles[2] = 16384;
    e.velocity[0] = e.velocity[2] = 0;
    // This forward speed carries the fighter through the rise; f.speed is not set until that state
    // ends.
    e.velocity[1] = peel ? 1280 : g_stage_id == kStage6 ? 1536 : 2560;
    f.flash_state = -1;
    f.bank = {0, 0, 0, u16(peel ? 512 : 1024)};
    f.pitch = {0, kLoopPitch, 0, 512};
    f.frames = 0;
    // At rank 256 this gives 4 shots, 32 frames apart; below rank 64 there are none. The interval
    // is a divisor in the attack, so the rank has to stay below 512.
    f.shot_interval = u8(64 - (g_rank >> 3));
    f.shots_left = u8(g_rank >> 6);
    f.roll_started = 0;
    f.trails[0] = f.trails[1] = {kNoSlot, 0};
    enemy_appeared(&e);
    e.state = halfloop_fighter_rise;
    return 0;
}

i32 halfloop_fighter_rise(void* record) {
    HalfLoopFighterRecord& f = rec(record);
    if (!kind_hit_check<kHalfLoopTail>(f)) return kind_start_explode<kHalfLoopTail>(f);
    // Flies straight for 50 frames at the velocity set by init. The speed for the loop is chosen
    // on the way out, and in stage 2 the trail already starts here.
    if (i16(f.frames) < kRiseFrames) {
        ++f.frames;
        halfloop_fighter_move_draw(&f);
        return 0;
    }
    f.header.state = halfloop_fighter_loop;
    f.frames = 0;
    f.speed = peels_off(f) ? 816 : outside_stage2() ? 1280 : 1536;
    if (!outside_stage2()) start_trail(f, 0, 8192);
    return 1;
}

i32 halfloop_fighter_loop(void* record) {
    HalfLoopFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kHalfLoopTail>(f)) return kind_start_explode<kHalfLoopTail>(f);
    const bool peel = peels_off(f);
    // On reaching the plane the height and bank are snapped to exact values, while the velocity
    // along y is kept from the loop. The frame counter restarts at 0, which lets the attack fire
    // in its first frame if it has shots.
    if (e.position[2] >= 0) {
        f.frames = 0;
        e.state = peel ? halfloop_fighter_peel : halfloop_fighter_attack;
        e.position[2] = 0;
        e.velocity[2] = 0;
        bank_angle(f) = 32768;
        f.speed = peel ? 512 : g_rank + 512;
        start_trail(f, 0, 4096);
        if (outside_stage2()) start_trail(f, 1, 4096);
        return 1;
    }
    // The velocity follows last frame's pitch; the follower moves after.
    const SinCos& sc = g_sincos_table[(pitch_angle(f) >> 4) & 4095];
    e.velocity[1] = ((sc.cos >> 6) * f.speed) >> 6;
    // The sine table is scaled to 4,096, taken off in two shifts of 6. The climb is at least 256 a
    // frame: as the pitch nears half a turn the sine goes to 0, and without this floor the fighter
    // might not reach the plane that ends the loop.
    e.velocity[2] = std::max(256, (-((sc.sin >> 6) * f.speed)) >> 6);
    approach_angle(&f.pitch);
    pitch_angle(f) = f.pitch.current;
    if (e.position[2] > -32768) {
        // Done once, within 32,768 of the plane: the pitch now aims for level flight the other way
        // and the half roll begins. The bank targets lie one unit either side of half a turn, so
        // the shorter way from 0 is a different direction for each.
        if (!f.roll_started) {
            f.pitch.target = 32768;
            f.pitch.max_speed = peel ? 384 : 512;
            f.roll_started = 1;
            f.bank.target = e.position[0] + g_camera_state.follow_value <= 0 ? 32769 : 32767;
        }
        approach_angle(&f.bank);
        bank_angle(f) = f.bank.current;
        f.speed -= f.speed >> 6;
    }
    ++f.frames;
    halfloop_fighter_move_draw(&f);
    return 0;
}

i32 halfloop_fighter_attack(void* record) {
    HalfLoopFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kHalfLoopTail>(f)) return kind_start_explode<kHalfLoopTail>(f);
    if (!kind_bounds_check<kHalfLoopTail>(f)) return 1;
    const PlayerRecord& p = g_players[0];
    // Steers towards the player only until it has passed him along y, then keeps its sideways
    // speed. The pull grows with the distance up to 32 a frame; 8192 units off gives 8.
    if (e.position[1] > p.y) {
        e.velocity[0] += std::clamp(p.x - e.position[0], -32768, 32768) >> 10;
        clamp_velocity_x(f);
    }
    // Half a turn of bank, left over from the loop, plus a lean of 8 per unit of sideways speed:
    // 512 leans it by 4096, or 22.5 degrees.
    bank_angle(f) = u16(-32768 - e.velocity[0] * 8);
    if (f.shots_left > 0 && f.frames % f.shot_interval == 0) {
        const AnglePair pair{0, 0};
        spawn_shot(0, reinterpret_cast<LongVector*>(e.position), 3, &pair, 512, u16(-128), 0);
        --f.shots_left;
    }
    ++f.frames;
    halfloop_fighter_move_draw(&f);
    return 0;
}

i32 halfloop_fighter_peel(void* record) {
    HalfLoopFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kHalfLoopTail>(f)) return kind_start_explode<kHalfLoopTail>(f);
    if (!kind_bounds_check<kHalfLoopTail>(f)) return 1;
    if (e.position[1] > 0) {
        // Pushes it outwards, away from the camera's follow value, by 8 a frame up to a sideways
        // speed of 512.
        e.velocity[0] += e.position[0] > g_camera_state.follow_value ? f.speed >> 6 : -(f.speed >> 6);
        clamp_velocity_x(f);
    }
    bank_angle(f) = u16(-32768 - e.velocity[0] * 8);
    // Gathers speed down the playfield, 3 a frame, until it is at about -768.
    if (e.velocity[1] > -768) e.velocity[1] -= 3;
    ++f.frames;
    halfloop_fighter_move_draw(&f);
    return 0;
}

void halfloop_fighter_move_draw(HalfLoopFighterRecord* f) {
    EnemyRecord& e = f->header;
    // Position moves first, so the sphere, the lock target, the matrix and the trails all use the
    // new place.
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    shape_submit_sphere(&f->shape);
    target_update(&f->target);
    CoordNode& node = f->node;
    rot_matrix_x(e.angles[0] >> 4, &node.local);
    rotate_matrix_y(e.angles[1] >> 4, &node.local);
    rotate_matrix_z(e.angles[2] >> 4, &node.local);
    i32 t[3] = {e.position[0], e.position[1], e.position[2]};
    world_to_geometry_units(t);
    for (int i = 0; i < 3; ++i) node.local.t[i] = t[i];
    setup_object_play_depthlit_due_b(&node.local, &f->model);
    model_draw_biased(&f->model, -64);
    // No trail is placed during the rise. In the loop outside stage 2 the handles are still empty,
    // and trail_at skips them.
    if (e.state == halfloop_fighter_rise) return;
    if (!outside_stage2()) {
        trail_at(*f, 0, kOneTrail);
        return;
    }
    for (int k = 0; k < 2; ++k) trail_at(*f, k, kTwoTrails[k]);
}

KindLook halfloop_fighter_look(const HalfLoopFighterRecord& f) {
    // The parameter selects the flash CLUT and the debris, and init recolours item carriers by the
    // same parameter. The hit points have to be the number that target_init was given.
    const u32 p = f.header.parameter;
    return {.base_score = 200, .max_hit_points = kHalfLoopHitPoints, .flash_clut = flash_clut_of(look(), p),
            .flash_pairs = nullptr, .flash_parts = kFlashParts, .debris = debris_of(look().debris, p)};
}
