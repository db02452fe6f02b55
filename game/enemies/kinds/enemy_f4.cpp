/*
 * Runs an enemy that flies in, fights and turns away, plus the generator that picks its entry
 * points. The parameter's low byte, kept as variant, chooses the route: below 16 approach, rise,
 * attack, hover and leave; kF4FarEntry waits first and joins at rise; the others approach, strafe
 * and leave. Each state runs the hit check first, sets velocity and angles, then calls move_draw,
 * which applies them; a change of state returns 1 without drawing. Timer, range, speed and the
 * angle approaches are shared by the states, so each change must prepare what the next state tests
 * first.
 */
#include "game/enemies/kinds/enemy_f4.h"

#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"

namespace {

// The pair lists of a copy, from its base CLUT B (each list ends with 0).
struct F4Cluts {
    u32 carrier[2];        // B -> B + 0x80
    u32 variant[2];        // B -> B + 0xC0
    u32 flash[2];          // B -> B + 0x40
    u32 flash_carrier[2];  // B + 0x80 -> B + 0x40
    u32 flash_variant[2];  // B + 0xC0 -> B + 0x40
};
constexpr F4Cluts cluts_of(u32 b) {
    return {{clut_pair(b, b + 0x80), 0},
            {clut_pair(b, b + 0xC0), 0},
            {clut_pair(b, b + 0x40), 0},
            {clut_pair(b + 0x80, b + 0x40), 0},
            {clut_pair(b + 0xC0, b + 0x40), 0}};
}
constexpr F4Cluts kCluts[] = {cluts_of(kF4Rows[0].clut), cluts_of(kF4Rows[1].clut), cluts_of(kF4Rows[2].clut),
                              cluts_of(kF4Rows[3].clut)};
static_assert(std::size(kCluts) == kF4CopyCount);

constexpr u32 kDebris[4] = {debris_rgb(168, 96, 192), debris_rgb(248, 72, 72), debris_rgb(88, 176, 88),
                            debris_rgb(208, 160, 80)};
constexpr u8 kExhaustColour[4] = {63, 127, 255, 0};
constexpr i8 kFlashParts[] = {0, -1};
constexpr LongVector kExhaustMounts[4] = {{-3400, 3300, -1000}, {-3400, -3300, -1000}, {3800, 2100, -1000},
                                          {3800, -2100, -1000}};
constexpr i16 kExhaustTurn[4] = {384, -384, 0, 0};
// By destination index 1-8.
constexpr i32 kDestinations[8][2] = {{40960, 53248}, {14336, 53248},  {-14336, 53248}, {-40960, 53248},
                                     {32768, 24576}, {10240, 24576}, {-10240, 24576}, {-32768, 24576}};
constexpr i32 kMaxDestination = 8;
// By destination index 0-8.
constexpr i32 kAttackOffsets[9][2] = {{0, 0},      {16384, 8192}, {8192, 20480}, {-8192, 20480}, {-16384, 8192},
                                      {16384, 8192}, {8192, 20480}, {-8192, 20480}, {-16384, 8192}};
// Rows 1-13 of destination indexes, one per child.
constexpr u8 kOrder[14][4] = {{0, 0, 0, 0}, {1, 2, 3, 4}, {4, 3, 2, 1}, {5, 6, 7, 8}, {8, 7, 6, 5},
                              {5, 8, 2, 3}, {6, 7, 4, 1}, {1, 6, 7, 4}, {4, 7, 6, 1}, {5, 2, 3, 8},
                              {8, 3, 2, 5}, {3, 2, 7, 6}, {8, 4, 5, 1}, {1, 5, 4, 8}};
constexpr i32 kMaxOrderRow = 13;
constexpr i16 kMaxChildren = 4;

F4Record& rec(void* record) { return *static_cast<F4Record*>(record); }
const F4Row& row_of(const F4Record& f) { return kF4Rows[f.copy]; }
u32 destination_index(const F4Record& f) { return (f.header.parameter >> 8) & 0xFF; }
bool is_variant_look(const F4Record& f) { return f.variant >= 16 && f.variant < kF4FarEntry; }
i16& roll(F4Record& f) { return reinterpret_cast<i16&>(f.header.angles[0]); }
u16& pitch(F4Record& f) { return f.header.angles[1]; }
u16& heading(F4Record& f) { return f.header.angles[2]; }
i32 cut(i32 v) { return v - (v >> 4); }  // loses 1/16

i32 squared_range(i32 dx, i32 dy) {
    // The result is the squared distance over 65536, so the limits compared with it are squares of
    // distances in steps of 256: 10240 is about 25900 world units and 5120 about 18300. The 64-bit
    // product keeps distant points from overflowing.
    const i64 x = dx >> 4, y = dy >> 4;
    return i32((x * x + y * y) >> 8);
}

void exhausts_create(F4Record& f) {
    for (int i = 0; i < 4; ++i) {
        const bool front = i < 2;
        spawn_effect_type7(&f.exhaust[i], kExhaustColour, 4096, 96, front ? 32 : 24, front ? 64 : 56);
        f.exhaust_tilt[i] = 0;
    }
}

// Turns the heading toward player 1, seen from the point on the plane in
// front of an enemy below it.
void face_player(F4Record& f) {
    LongVector point{f.header.position[0], f.header.position[1], f.header.position[2]};
    if (point.z < 0) project_to_playfield_screen(&point, &point);
    const PlayerRecord& p = g_players[0];
    f.heading_approach.target = u16(fixed_atan2((p.y - point.y) / 16, (p.x - point.x) / 16) * 16);
    approach_angle(&f.heading_approach);
    heading(f) = f.heading_approach.current;
}

void move_draw(F4Record& f) {
    EnemyRecord& e = f.header;
    const bool waiting = e.state == enemy_f4_state_wait;
    if (waiting) {
        world_to_camera(e.position, f.anchor);
    } else {
        for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    }
    const KindParts k = kind_parts(f);
    kind_submit(k);
    Matrix m{};
    kind_matrix(e, &m);
    kind_draw(k, m, 0);
    const SinCos& sc = g_sincos_table[heading(f) >> 4];
    const i16 side_tilt = i16(768 + ((((sc.sin >> 6) * f.speed) >> 6) >> 2));
    const i16 rear_tilt = i16(768 + ((((sc.cos >> 6) * f.speed) >> 6) >> 2));
    f.exhaust_tilt[0] = f.exhaust_tilt[1] = side_tilt;
    f.exhaust_tilt[2] = f.exhaust_tilt[3] = rear_tilt;
    for (int i = 0; i < 4; ++i) {
        // Slots stay -1 until exhausts_create runs, which for a far entry is only when the wait
        // ends.
        if (f.exhaust[i].slot < 0) continue;
        LongVector point{};
        apply_matrix_long(&m, &kExhaustMounts[i], &point);
        for (int a = 0; a < 3; ++a) (&point.x)[a] += e.position[a];
        Matrix flame{};
        rot_matrix_y(f.exhaust_tilt[i], &flame);
        rotate_matrix_z(kExhaustTurn[i], &flame);
        multiply_matrix_right(&m, &flame);
        effect7_set(&f.exhaust[i], &point, &flame, 0);
    }
    if (!waiting && e.state != enemy_f4_state_leave) {
        // Rocks by 64 a frame and turns back at exactly 2048 either way, 32 frames from level. The
        // equality tests work only while the roll is a multiple of 64, which holds because it
        // starts from 0. The leave state is excluded because it drives the roll itself.
        roll(f) = i16(roll(f) + f.rock_dir * 64);
        if (roll(f) == 2048 || roll(f) == -2048) f.rock_dir = i16(-f.rock_dir);
    }
}

void shoot(F4Record& f, i32 type, u8 aim) {
    // shot_count is set to 0 and then raised to 1 on the frame of a shot, so an interval of 60
    // fires every 60 frames. At rank 63 or below nothing is fired, but the count keeps rising.
    if (f.shot_count >= f.shot_interval && g_rank > 63) {
        const AnglePair a{heading(f), 0};
        spawn_shot(type, reinterpret_cast<LongVector*>(f.header.position), aim, &a, 2, u16(-128), 0);
        f.shot_count = 0;
    }
    ++f.shot_count;
}

// The heading target of a turn away: one way when player 1 is to the left
// of the enemy or level with it, the other way otherwise.
bool player_left_of(const F4Record& f) { return g_players[0].x <= f.header.position[0]; }

}  // namespace

const std::array<EnemyKindRows, kF4CopyCount> g_enemy_f4_rows =
    kind_copy_rows<F4Record, F4GeneratorRecord, 0x10000, kF4Rows, enemy_f4_init, enemy_f4_generator_init>();

// ---- Init ----------------------------------------------------------------------------------------

i32 enemy_f4_init(void* record, F4Copy copy) {
    F4Record& f = rec(record);
    EnemyRecord& e = f.header;
    f.copy = u8(copy);
    f.variant = u16(e.parameter & 0xFF);
    if (destination_index(f) > kMaxDestination) {
        e.state = nullptr;  // no such destination: ends unseen and uncounted
        return 0;
    }
    const F4Cluts& c = kCluts[copy];
    const u32* patch = is_item_carrier(e.parameter) ? c.carrier : is_variant_look(f) ? c.variant : nullptr;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(row_of(f).model_file, 2));
    const KindParts k = kind_parts(f);
    if (!kind_model_init(k, model, 0, patch)) return 0;
    auto* position = reinterpret_cast<LongVector*>(e.position);
    shape_init_sphere(&f.shape, position, 3584);
    // Both collision tests stay off until the rise reaches the plane. Variants that strafe never
    // get to the code that clears these flags.
    f.shape.flags |= kShapeNoWeaponTest | kShapeNoBodyTest;
    target_init(&f.target, position, kF4HitPoints, 14);
    roll(f) = 0;
    pitch(f) = 0;
    for (ObjectHandle& h : f.exhaust) h.slot = -1;
    const i32 pan = g_camera_state.follow_value;
    if (f.variant == kF4FarEntry) {
        for (int i = 0; i < 3; ++i) f.anchor[i] = e.position[i];
        world_to_camera(e.position, e.position);
        e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
        heading(f) = u16(((e.parameter >> 16) & 0xFF) << 8);
    } else {
        // A z of 0 is taken as no spawn point given. The default lies 65536 to the +x side of the
        // camera's pan and as far below the plane.
        if (e.position[2] == 0) {
            e.position[0] = pan + 65536;
            e.position[1] = 0;
            e.position[2] = -65536;
        }
        const u32 d = destination_index(f);
        if (d == 0) {
            f.dest_x = pan + 4 * library_rand() - 65535;
            f.dest_y = 2 * library_rand() + 1;
            // The value is dropped, but the call advances the random sequence that the shot
            // interval below draws from.
            library_rand();
        } else {
            f.dest_x = kDestinations[d - 1][0];
            f.dest_y = kDestinations[d - 1][1];
        }
        if (f.variant > 16) f.dest_y += 4096;
        const i32 dx = f.dest_x - e.position[0], dy = f.dest_y - e.position[1];
        f.range = squared_range(dx, dy);
        heading(f) = u16(fixed_atan2(dy, dx) * 16);
        // Speed follows the squared distance: a start 131072 away gives a range of 262144 and a
        // speed of 1024, which would cover it in 128 frames, inside the 150 of the approach state.
        f.speed = std::clamp(f.range >> 8, 768, 2560);
        velocity_along(e.velocity, heading(f), f.speed);
        e.velocity[2] = 0;
        exhausts_create(f);
    }
    clut_level_init(&f.clut_level, kF4HitPoints, kF4HitPoints);
    f.flash_state = -1;
    f.roll_approach = {u16(roll(f)), 0, 0, 256};
    f.pitch_approach = {pitch(f), 0xE000, 0, 256};
    f.heading_approach = {heading(f), 0, 0, 256};
    f.course_approach = {heading(f), 0, 0, 1024};
    f.timer = 0;
    f.shot_count = 0;
    f.target_player = &g_players[0];
    f.rock_dir = 1;
    // At rank 64 the interval is 56 to 65 frames, at rank 128 it is 48 to 57. Strafing later takes
    // off another rank / 16.
    f.shot_interval = i16(64 + library_rand() % 10 - i32(g_rank) / 8);
    enemy_appeared(&e);
    e.state = f.variant == kF4FarEntry ? enemy_f4_state_wait : enemy_f4_state_approach;
    return 0;
}

// ---- Flight states -----------------------------------------------------------------------------

i32 enemy_f4_state_approach(void* record) {
    F4Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF4Tail>(f)) return kind_start_explode<kF4Tail>(f);
    // 150 frames end the approach whether or not the destination was reached. Variants below 16
    // stop in x and y and start to climb; the others keep half their velocity and stay at their
    // depth.
    if (f.timer >= 150) {
        if (f.variant < 16) {
            e.state = enemy_f4_state_rise;
            e.velocity[0] = e.velocity[1] = 0;
            e.velocity[2] = 64;
            f.speed = 0;
            f.range = 0;
        } else {
            e.state = enemy_f4_state_strafe;
            f.shot_interval = i16(f.shot_interval - i32(g_rank) / 16);
            e.velocity[0] >>= 1;
            e.velocity[1] >>= 1;
            f.heading_approach.max_speed = 512;
        }
        f.timer = 0;
        f.course_approach.current = 0;
        return 1;
    }
    f.range = squared_range(f.dest_x - e.position[0], f.dest_y - e.position[1]);
    if (f.range < 10240) {
        e.velocity[0] = cut(e.velocity[0]);
        e.velocity[1] = cut(e.velocity[1]);
        f.speed = cut(f.speed);
    }
    face_player(f);
    ++f.timer;
    move_draw(f);
    return 0;
}

i32 enemy_f4_state_wait(void* record) {
    F4Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF4Tail>(f)) return kind_start_explode<kF4Tail>(f);
    // Timer 0 is passed over so that move_draw has run once before the target's screen position is
    // tested.
    if (f.timer >= 1 && f.target.screen_y > -56) {
        e.state = enemy_f4_state_rise;
        f.timer = 0;
        roll(f) = 0;
        f.course_approach.current = 0;
        if (destination_index(f) < 5) {
            e.velocity[0] = e.position[0] <= 0 ? 512 : -512;
            e.velocity[1] = 0;
        } else {
            e.velocity[0] = 0;
            e.velocity[1] = -512;
        }
        e.velocity[2] = 256;
        f.speed = 0;
        exhausts_create(f);
        return 1;
    }
    ++f.timer;
    move_draw(f);
    return 0;
}

i32 enemy_f4_state_rise(void* record) {
    F4Record& f = rec(record);
    EnemyRecord& e = f.header;
    i32* v = e.velocity;
    if (!kind_hit_check<kF4Tail>(f)) return kind_start_explode<kF4Tail>(f);
    const i32 z = e.position[2];
    if (z >= 0) {
        f.timer = 0;
        // The attack bends its course from the way the enemy faces now, not from the 0 left by the
        // earlier states.
        f.course_approach.current = heading(f);
        e.state = enemy_f4_state_attack;
        e.position[2] = 0;
        v[0] = v[1] = v[2] = 0;
        f.speed = 224;
        if (f.variant <= 4 || f.variant == kF4FarEntry) {
            const u32 d = destination_index(f);
            f.dest_x = kAttackOffsets[d][0];
            f.dest_y = kAttackOffsets[d][1];
        } else {
            // The remaining variants take a point 6623 to 22528 from player 1 in x. The sign flip
            // keeps that point on the side where the enemy already is: with the player to its
            // right, the offset turns negative.
            f.dest_x = 22528 - library_rand() % 15906;
            if (g_players[0].x > e.position[0]) f.dest_x = -f.dest_x;
            f.dest_y = library_rand() % 15928;
        }
        f.shape.flags &= u8(~(kShapeNoWeaponTest | kShapeNoBodyTest));
        // The attack state tests range before it computes it, and the 0 left by the approach would
        // send the enemy straight on to hover. Any value above 5120 prevents that.
        f.range = 65536;
        return 1;
    }
    // The climb gains 32 a frame until it reaches 1024. From 16384 below the plane it loses a 16th
    // a frame, but only while above 64, or 128 for a far entry, so the enemy never stalls short of
    // the plane.
    if (z >= -16384) {
        if (f.variant == kF4FarEntry) {
            v[0] = cut(v[0]);
            v[1] = cut(v[1]);
            if (v[2] > 128) v[2] = cut(v[2]);
        } else if (v[2] > 64) {
            v[2] = cut(v[2]);
        }
        f.pitch_approach.target = 0;
    } else if (v[2] < 1024) {
        v[2] += 32;
    }
    approach_angle(&f.pitch_approach);
    pitch(f) = f.pitch_approach.current;
    face_player(f);
    ++f.timer;
    move_draw(f);
    return 0;
}

i32 enemy_f4_state_strafe(void* record) {
    F4Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF4Tail>(f)) return kind_start_explode<kF4Tail>(f);
    if (f.timer >= 120) {
        e.state = enemy_f4_state_leave;
        f.timer = 0;
        e.velocity[0] = e.velocity[1] = 0;
        f.heading_approach.target = u16(heading(f) + (player_left_of(f) ? 28672 : -28672));
        f.heading_approach.speed = 0;
        f.heading_approach.max_speed = 512;
        f.speed = 0;
        return 1;
    }
    face_player(f);
    shoot(f, 1, 0);
    ++f.timer;
    move_draw(f);
    return 0;
}

i32 enemy_f4_state_attack(void* record) {
    F4Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF4Tail>(f)) return kind_start_explode<kF4Tail>(f);
    if (f.range <= 5120) {
        e.state = enemy_f4_state_hover;
        f.timer = 0;
        f.pitch_approach.target = 0;
        e.velocity[0] >>= 1;
        e.velocity[1] >>= 1;
        f.speed >>= 1;
        // A full count lets the first shot go on the first hover frame, if the rank allows shots.
        f.shot_count = f.shot_interval;
        return 1;
    }
    const PlayerRecord& p = g_players[0];
    const i32 reach = g_camera_state.view_width - 16384;
    // Player 1's x is held within the view before the offset is added, so a player at the edge
    // does not draw the enemy further out. std::clamp needs reach to be 0 or more, that is a
    // view_width of at least 16384.
    const i32 aim_x = std::clamp(p.x, -reach, reach) + f.dest_x, aim_y = p.y + f.dest_y;
    const i32 dx = aim_x - e.position[0], dy = aim_y - e.position[1];
    f.range = squared_range(dx, dy);
    f.course_approach.target = u16(fixed_atan2(dy, dx) * 16);
    approach_angle(&f.course_approach);
    // From 224 the speed takes 42 frames to reach 896. Once the range is down to 10240 it decays
    // toward 112 instead, so the enemy is already slowing when hover takes over at 5120.
    if (f.range > 10240) {
        if (f.speed < 896) f.speed += 16;
    } else if (f.speed > 112) {
        f.speed = cut(f.speed);
    }
    f.pitch_approach.target = u16(f.speed * 8);
    approach_angle(&f.pitch_approach);
    pitch(f) = f.pitch_approach.current;
    i32 want[3] = {};
    velocity_along(want, f.course_approach.current, f.speed);
    e.velocity[0] += (want[0] - e.velocity[0]) >> 2;
    e.velocity[1] += (want[1] - e.velocity[1]) >> 2;
    face_player(f);
    ++f.timer;
    move_draw(f);
    return 0;
}

i32 enemy_f4_state_hover(void* record) {
    F4Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF4Tail>(f)) return kind_start_explode<kF4Tail>(f);
    if (!kind_bounds_check<kF4Tail>(f)) return 1;
    if (f.timer >= 240) {
        e.state = enemy_f4_state_leave;
        f.timer = 0;
        e.velocity[0] = e.velocity[1] = 0;
        // move_draw has been rocking the roll without going through roll_approach, so the current
        // value is refreshed here; otherwise the roll would jump on the first frame of leave.
        f.roll_approach.current = u16(roll(f));
        f.heading_approach.speed = 0;
        f.speed = 0;
        // Absolute headings on either side of 0xC000, which is straight toward -y. 0xD000 leans to
        // +x and 0xB000 to -x, so the enemy departs to the side away from player 1.
        f.heading_approach.target = player_left_of(f) ? 0xD000 : 0xB000;
        return 1;
    }
    const PlayerRecord& p = g_players[0];
    i32* v = e.velocity;
    // Drifts toward a quarter of player 1's velocity, closing about a 16th of the gap a frame. The
    // tests below cancel only outward motion past the limits, so the enemy can still come back in.
    v[0] += ((p.vx >> 2) - v[0]) >> 4;
    v[1] += ((p.vy >> 2) - v[1]) >> 4;
    if ((e.position[0] > 32768 && v[0] > 0) || (e.position[0] < -32768 && v[0] < 0)) v[0] = 0;
    if (e.position[1] < -4096 && v[1] < 0) v[1] = 0;
    face_player(f);
    approach_angle(&f.pitch_approach);
    pitch(f) = f.pitch_approach.current;
    shoot(f, 0, 5);
    ++f.timer;
    move_draw(f);
    return 0;
}

i32 enemy_f4_state_leave(void* record) {
    F4Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF4Tail>(f)) return kind_start_explode<kF4Tail>(f);
    if (!kind_bounds_check<kF4Tail>(f)) return 1;
    // The first 40 frames only turn. Speed then gains 16 a frame and ends at 2064, since 2048
    // still passes the test, and from there the velocity keeps its last direction.
    if (f.timer >= 40 && f.speed <= 2048) {
        f.speed += 16;
        velocity_along(e.velocity, heading(f), f.speed);
    }
    approach_angle(&f.heading_approach);
    heading(f) = f.heading_approach.current;
    // Banks in proportion to the turn: a turn speed of 256 asks for a roll of -2048, or 11.25
    // degrees, and a turn speed of 0 for level flight. The pitch target takes the same size but is
    // never positive, whichever way the enemy turns.
    f.roll_approach.target = u16(-(f.heading_approach.speed * 8));
    approach_angle(&f.roll_approach);
    roll(f) = i16(f.roll_approach.current);
    f.pitch_approach.target = u16(-std::abs(f.heading_approach.speed * 8));
    approach_angle(&f.pitch_approach);
    pitch(f) = f.pitch_approach.current;
    ++f.timer;
    move_draw(f);
    return 0;
}

// ---- The look of its hits and its end ---------------------------------------------------------

// The debris: the carrier's; in special mode stage 2's or the other
// stages'; else a variant's or the plain one.
KindLook enemy_f4_look(const F4Record& f) {
    const F4Cluts& c = kCluts[f.copy];
    const bool carrier = is_item_carrier(f.header.parameter);
    i32 debris = 0;
    if (carrier) debris = 1;
    else if (g_game_mode != 0) debris = g_stage_id == kStage2 ? 2 : 3;
    else if (is_variant_look(f)) debris = 2;
    // The flash lists start from the CLUT that init patched in, so the carrier has to be tested
    // before the variant look here as it is there.
    return {.base_score = 100,
            .max_hit_points = kF4HitPoints,
            .flash_clut = 0,
            .flash_pairs = carrier ? c.flash_carrier : is_variant_look(f) ? c.flash_variant : c.flash,
            .flash_parts = kFlashParts,
            .debris = &kDebris[debris]};
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_f4_generator_init(void* record, F4Copy copy) {
    auto& r = *static_cast<F4GeneratorRecord*>(record);
    GeneratorRecord& g = r.g;
    r.copy = u8(copy);
    generator_setup(&g, 0xFF, kFirstSlotZero);
    // Four bits can hold up to 15, past the last row 13, so the limit passed to generator_begin is
    // what keeps the kOrder lookup in range.
    r.order_row = i16((g.header.parameter >> 24) & 0xF);
    // Too many children, or an order row past the table: nothing spawned,
    // nothing reported.
    generator_begin(g.header, g.remaining <= kMaxChildren && r.order_row <= kMaxOrderRow, enemy_f4_generator_run);
    return 0;
}

i32 enemy_f4_generator_run(void* record) {
    auto& r = *static_cast<F4GeneratorRecord*>(record);
    GeneratorRecord& g = r.g;
    if (!generator_turn(&g)) return 0;
    if (g.pattern == 0) g.pattern = i16(library_rand() & 4);
    else if (g.pattern == 16) g.pattern = i16(17 + (library_rand() & 3));
    const i32 side = g.pattern & 15;
    i32 x = 0, y = 0;
    // Sides 1 and 2 fix x and draw y at random, 3 and 4 fix y and draw x, and side 0 draws both. A
    // larger side leaves x and y at 0 and the depth as it was.
    if (side <= 4) {
        if (side == 1 || side == 2) x = side == 1 ? -184 : 184;
        else x = library_rand() % 288 - 144;
        if (side == 3 || side == 4) y = side == 3 ? -136 : 144;
        else y = library_rand() % 224 - 112;
        i32& z = g.header.position[2];
        if (z == 0) z = g.pattern <= 16 ? -32768 : -12288;
    }
    i32 at[3] = {};
    // When the conversion fails, the generator keeps the position it had.
    if (screen_point_to_playfield(i16(x), i16(y), g.header.position[2] >> 5, g_camera_state.eye_offset_x_gu, at)) {
        geometry_to_world_units(at);
        for (int i = 0; i < 3; ++i) g.header.position[i] = at[i];
    }
    u32 child = u32(g.pattern);
    // Pattern 17 with order row 5 and index 2 gives 17 | 2 << 8 = 0x0211, which init reads as
    // variant 17 and destination 2. With order row 0 the byte stays 0, for which init draws a
    // random destination.
    if (r.order_row) child |= u32(kOrder[r.order_row][g.index & 3]) << 8;
    if (g.remaining == 1) child |= g.header.parameter & kItemBitsMask;
    generator_spawn(&g, kind_type_id(kF4Rows[r.copy]), child);
    return 0;
}
