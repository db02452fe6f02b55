/*
 * Flies one drone through five states, drop, turn, dive, level and home; the first four hand over
 * at a position or pitch limit. Each frame runs a damage test, a move, the drawing and the
 * collision submission. Velocity is kept in the drone's own frame and rotated by heading, pitch
 * and roll each time it is used, so steering only changes angles. The hull works from the matrix
 * that drawing rewrites, which fixes the order move, draw, shape. Leaving the window or dying
 * installs the end state, whose tail frees the model.
 */
#include "game/enemies/kinds/carrier_drone.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/effects/effects.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/model_draw.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

namespace {

constexpr u32 kFlashPairs[] = {clut_pair(0x4238, 0x42B8), clut_pair(0x42F8, 0x42B8), 0};
constexpr i8 kFlashParts[] = {0, -1};
// Covers kShapeHitWeapon1 and the bit directly above it, so either one counts as a weapon hit.
constexpr u8 kWeaponBits = kShapeHitWeapon1 | kShapeHitWeapon1 << 1;
constexpr i16 kExhaustOffset = -5504;
// Limits in position units, 32 to a model unit: the y where the drop ends, the lowest y allowed
// while turning, and the z where the dive gives way to levelling out.
constexpr i32 kDropFloor = 98304, kTurnFloor = 81920, kDiveLevel = -16384;
// A quarter turn in angles of 65,536 a turn; carrier_drone_turn compares it in its signed form.
constexpr u16 kPitchDown = 49152;  // -16,384

// The box of the model, x -50..140, y and z -33..33: eight corners, and six
// faces (outward normals, 256 = 1.0, with the byte offset of a corner on
// each).
constexpr ShortVector kCorners[8] = {{-50, 33, -33, 0}, {-50, -33, 33, 0}, {-50, -33, -33, 0}, {-50, 33, 33, 0},
                                     {140, 33, -33, 0}, {140, -33, 33, 0}, {140, -33, -33, 0}, {140, 33, 33, 0}};
// A byte offset is the corner's index times 8: 40 picks corner 5, (140, -33, 33), which lies on
// the +x face.
constexpr CollisionEdge kFaces[6] = {{256, 0, 0, 40}, {-256, 0, 0, 24}, {0, 0, -256, 0},
                                     {0, -256, 0, 16}, {0, 0, 256, 8},  {0, 256, 0, 24}};
const CollisionPolygonList kHull = {1, {{8, kCorners, 6, kFaces}}};

CarrierDroneRecord& rec(void* record) { return *static_cast<CarrierDroneRecord*>(record); }
LongVector* position_of(CarrierDroneRecord& d) { return reinterpret_cast<LongVector*>(d.header.position); }

void flight_rotation(const CarrierDroneRecord& d, Matrix* m) {
    rot_matrix_zyx(d.heading.current >> 4, d.pitch.current >> 4, d.roll >> 4, m);
}
// This frame's step in playfield axes. The death effects are given the same vector, so they drift
// on with the drone.
LongVector moved_by(const CarrierDroneRecord& d) {
    Matrix r{};
    flight_rotation(d, &r);
    const LongVector v{d.header.velocity[0], d.header.velocity[1], d.header.velocity[2]};
    LongVector out;
    apply_matrix_long(&r, &v, &out);
    return out;
}
// Takes the flight rotation, without the spin. The offset of -5,504 is 172 model units behind the
// centre on the drone's x axis.
void exhaust_point(CarrierDroneRecord& d, const Matrix& r) {
    const ShortVector v{kExhaustOffset, 0, 0, 0};
    LongVector out;
    apply_matrix(&r, &v, &out);
    d.exhaust[0] = out.x + d.header.position[0];
    d.exhaust[1] = out.y + d.header.position[1];
    d.exhaust[2] = out.z + d.header.position[2];
}

}  // namespace

// Leaves the window or dies: 1 with the end installed.
i32 carrier_drone_damage(CarrierDroneRecord& d) {
    LockTarget& t = d.target;
    // Only left, right and top are tested, so a drone below the screen flies on. An exit scores
    // nothing.
    if (t.screen_x < kDroneLeftEdge || t.screen_x > kDroneRightEdge || t.screen_y < kDroneTopEdge) {
        target_release_locks(&t);
        d.header.state = carrier_drone_end_next_frame;
        return 1;
    }
    if (d.alive) {
        const LongVector v = moved_by(d);
        // The subtraction is part of the condition, so hit points drop only when a killer bit is
        // set. Death needs a result below 0: 131 points survive 131 damage and fall to 132. If the
        // lock does not kill, the weapon branch can still subtract in the same frame.
        if ((t.frame_flags & kTargetKillerMask) && (t.hit_points -= t.damage) < 0) {
            target_award_score(&t, kCarrierDroneScore);
            target_release_locks(&t);
            d.alive = 0;
            spawn_effect_at(0, position_of(d), &v, 4096, 0);
            // Only a lock kill steps the counter and passes a colour. The mask keeps the index
            // inside the 16 entries: 31 becomes 32 and picks entry 0.
            ++d.kill_counter;
            spawn_effect_at_point(position_of(d), &v, u16(-8), &g_carrier_debris_colours[d.kill_counter & 15], 4096,
                                  4096, 4);
        } else if ((d.shape.result & kWeaponBits) && (t.hit_points -= d.shape.damage) < 0) {
            shape_award_score(&d.shape, kCarrierDroneScore);
            target_release_locks(&t);
            d.alive = 0;
            spawn_effect_at(0, position_of(d), &v, 4096, 0);
            spawn_effect_at_point(position_of(d), &v, u16(-16), nullptr, 4096, 4096, 4);
        }
    }
    if (d.alive) return 0;
    d.header.state = carrier_drone_end_next_frame;
    return 1;
}

void carrier_drone_move(CarrierDroneRecord& d) {
    const LongVector v = moved_by(d);
    d.header.position[0] += v.x;
    d.header.position[1] += v.y;
    d.header.position[2] += v.z;
}

void carrier_drone_draw(CarrierDroneRecord& d) {
    const bool hit = (d.target.frame_flags & kTargetKillerMask) || (d.shape.result & kWeaponBits);
    model_parts_flash_pairs(&d.flash_state, &d.model, d.alive && hit, kFlashPairs, kFlashParts);
    d.header.angles[0] = u16(d.header.angles[0] + d.spin_speed);
    Matrix flight{}, spin{};
    flight_rotation(d, &flight);
    // The spin is multiplied in on the right of the flight rotation, so the model turns about its
    // own x axis whatever its heading.
    rot_matrix_x(d.header.angles[0] >> 4, &spin);
    multiply_matrix(&flight, &spin, &d.matrix);
    for (int i = 0; i < 3; ++i) d.matrix.t[i] = d.header.position[i] >> 5;
    exhaust_point(d, flight);
    setup_object_play_depthlit_due(&d.matrix, &d.model);
    model_draw_fogged_biased(&d.model, d.draw_bias);
    if (g_frame_mod4 == 0) {
        const LongVector zero{0, 0, 0};
        spawn_effect_at(39, reinterpret_cast<LongVector*>(d.exhaust), &zero, 3072, 0);
    }
}

void carrier_drone_shape(CarrierDroneRecord& d) {
    if (!d.alive) return;
    target_update(&d.target);
    shape_submit_matrix_points(&d.shape);
}

i32 carrier_drone_end_next_frame(void* record) { return kind_end_next_frame<kCarrierDroneTail>(record); }

namespace {

// The common end of every flying state.
i32 fly(CarrierDroneRecord& d) {
    carrier_drone_move(d);
    carrier_drone_draw(d);
    carrier_drone_shape(d);
    return 0;
}

// Advances the angle by one approach step, so it has to be called every frame until the target is
// reached.
void turn(AngleApproach& a, u16 target) {
    a.target = target;
    approach_angle(&a);
}
// While it turns and dives: the heading from the drone's depth below the
// player and its x distance.
void turn_over_depth(CarrierDroneRecord& d) {
    const PlayerRecord& p = g_players[0];
    // The arctangent counts 4,096 a turn, so times 16 gives the stored scale. With equal x and the
    // drone's z below the player's, -1,024 becomes -16,384, stored as 49,152.
    turn(d.heading, u16(fixed_atan2(d.header.position[2] - p.z, p.x - d.header.position[0]) * 16));
}
// Level with the plane, nose toward the player.
void level_toward_player(CarrierDroneRecord& d) {
    const PlayerRecord& p = g_players[0];
    turn(d.pitch, 0);
    turn(d.heading, u16(fixed_atan2(p.y - d.header.position[1], p.x - d.header.position[0]) * 16));
}

}  // namespace

const u32 g_carrier_debris_colours[16] = {0xE8F0F0, 0xE8F0F0, 0xD0D8D8, 0xB8C8C8, 0xA0B0B0, 0x889898,
                                          0x788080, 0x606868, 0x485050, 0x304040, 0x182828, 0x081010,
                                          0xB8B8B8, 0x808080, 0x505050, 0x505050};

const std::array<EnemyKindRows, 1> g_carrier_drone_rows = {EnemyKindRows{
    kCarrierDroneStage, kCarrierDroneRow, carrier_drone_init, kCarrierDroneRecordSize, 0, nullptr, 0}};

i32 carrier_drone_init(void* record) {
    CarrierDroneRecord& d = rec(record);
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kCarrierDroneModelFile, 2));
    if (!kind_models_build(&d.header, &d.model, 1, model)) return 0;
    d.model.node = nullptr;
    d.draw_bias = 0;
    Matrix r{};
    // Reads the angles and position that the spawner has already written, so the exhaust point and
    // the matrix are valid before the first move.
    flight_rotation(d, &r);
    exhaust_point(d, r);
    target_init(&d.target, position_of(d), kCarrierDroneHitPoints, 16);
    d.alive = 1;
    d.matrix = r;
    for (int i = 0; i < 3; ++i) d.matrix.t[i] = d.header.position[i] >> 5;
    shape_init_matrix_points(&d.shape, &d.matrix, &kHull);
    d.kill_counter = u16(library_rand());
    d.flash_state = -1;
    d.header.state = carrier_drone_drop;
    return 0;
}

i32 carrier_drone_drop(void* record) {
    CarrierDroneRecord& d = rec(record);
    if (carrier_drone_damage(d)) return 1;
    // The + 1 makes a y exactly on the limit count as reached.
    if (d.header.position[1] < kDropFloor + 1) {
        d.header.position[1] = kDropFloor;
        d.header.state = carrier_drone_turn;
    }
    return fly(d);
}

i32 carrier_drone_turn(void* record) {
    CarrierDroneRecord& d = rec(record);
    turn_over_depth(d);
    if (d.header.position[1] < kTurnFloor) d.header.position[1] = kTurnFloor;
    // The check comes before the step, so the dive is installed on the frame after the pitch has
    // arrived.
    if (i16(d.pitch.current) > -16384) {
        turn(d.pitch, kPitchDown);
    } else {
        d.header.state = carrier_drone_dive;
    }
    // Runs after the state change on purpose: an end installed here must replace the next flying
    // state, not be replaced by it.
    if (carrier_drone_damage(d)) return 1;
    return fly(d);
}

i32 carrier_drone_dive(void* record) {
    CarrierDroneRecord& d = rec(record);
    turn_over_depth(d);
    if (d.header.position[2] >= kDiveLevel) {
        d.header.position[2] = kDiveLevel;
        d.header.state = carrier_drone_level;
    }
    if (carrier_drone_damage(d)) return 1;
    return fly(d);
}

i32 carrier_drone_level(void* record) {
    CarrierDroneRecord& d = rec(record);
    level_toward_player(d);
    if (d.header.position[2] >= 0) {
        d.header.position[2] = 0;
        d.header.state = carrier_drone_home;
    }
    if (carrier_drone_damage(d)) return 1;
    return fly(d);
}

i32 carrier_drone_home(void* record) {
    CarrierDroneRecord& d = rec(record);
    level_toward_player(d);
    if (carrier_drone_damage(d)) return 1;
    carrier_drone_move(d);
    // The pitch may still be settling, and the move could then carry z off the plane. It is put
    // back before the matrix is built, which is why this state does not go through fly.
    d.header.position[2] = 0;
    carrier_drone_draw(d);
    carrier_drone_shape(d);
    return 0;
}

i32 carrier_drone_end(void* record) {
    CarrierDroneRecord& d = rec(record);
    model_instance_free(&d.model);
    d.header.state = nullptr;
    return 0;
}
