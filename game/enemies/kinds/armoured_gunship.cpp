/*
 * Flies a four-model gunship through a chain of states: approach, re-entry, attack and exit, with
 * a spin and a fall once its hit points run out. The states set velocity, angles and counters and
 * hand over to armoured_gunship_move_draw, which moves the record, submits its collision shape and
 * draws it. While the armour flag is set, the damage check is skipped; breaking off the side parts
 * clears the flag. Several fields change meaning along the way: spin is first an angle and later a
 * roll rate, swing_counter times the break-up and then the swing, and volley_count ends as a flag,
 * so the resets between states matter.
 */
#include "game/enemies/kinds/armoured_gunship.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/gunship_common.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/motion/steering.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

// In position units, because the rotated offsets are added straight to header.position; kPivot and
// the glow segments are in geometry units, 32 times coarser.
constexpr LongVector kGunOffsets[2] = {{0, 13312, 0}, {0, -13312, 0}};
constexpr LongVector kPivot = {405, 0, 0};
// Start and end point of eight glow lines lying in the plane of the side parts. The last four are
// the first four negated, and the drawing reads just x and y.
constexpr i32 kGlowSegments[8][2][4] = {
    {{132, -495, 0, 0}, {182, -626, 0, 0}},   {{450, -255, 0, 0}, {570, -308, 0, 0}},
    {{506, 117, 0, 0}, {630, 170, 0, 0}},     {{270, 444, 0, 0}, {360, 569, 0, 0}},
    {{-132, 495, 0, 0}, {-182, 626, 0, 0}},   {{-450, 255, 0, 0}, {-570, 308, 0, 0}},
    {{-506, -117, 0, 0}, {-630, -170, 0, 0}}, {{-270, -444, 0, 0}, {-360, -569, 0, 0}},
};
constexpr u8 kGlowColourA[4] = {0xFF, 0x7F, 0x18, 0};
constexpr u8 kGlowColourB[4] = {0x3F, 0x1F, 0x06, 0};
// Models 0 and 2, the two that are still drawn after side parts 1 and 3 have gone.
constexpr i8 kFlashParts[] = {0, 2, -1};
constexpr u32 kFinalColour[2] = {debris_rgb(0xA0, 0x98, 0xE0), debris_rgb(0xB0, 0x90, 0x48)};
constexpr u32 kSilent = u32(kEffectSilent) << 16;
constexpr u32 kScore = 2000;
// One whole sine period of the sideways swing, and thereby the length of the attack once the
// opening sweeps are over.
constexpr i32 kSwingFrames = 384;

// The drift of the first side part's debris pieces: three rings of eight
// (x, z) steps, flat and then rising.
struct Drift {
    i8 x, y, z;
};
constexpr i8 kRings[3][8][2] = {
    {{-12, -10}, {-16, 0}, {-12, 10}, {0, 16}, {12, 10}, {16, 0}, {12, -10}, {0, -16}},
    {{-18, -16}, {-36, 0}, {-18, 16}, {0, 36}, {18, 16}, {36, 0}, {18, -16}, {0, -36}},
    {{-36, -34}, {-44, 0}, {-36, 34}, {0, 44}, {36, 34}, {44, 0}, {36, -34}, {0, -44}},
};
constexpr i8 kRingRise[3] = {8, 12, 16};
// Piece 24 gets ring 0, step 0 with a rise: (-12, 8, -10). Piece 47 gets ring 2, step 7: (0, 16,
// -44). An index of 48 or more would read past kRingRise, so the caller reduces it first.
constexpr Drift drift(u32 i) {
    const u32 ring = (i % 24) / 8, k = i % 8;
    return {kRings[ring][k][0], i8(i < 24 ? 0 : kRingRise[ring]), kRings[ring][k][1]};
}
constexpr u32 kDriftCount = 48;

constexpr FallBursts kFallBursts{.period = 4, .offset_mask = 0x1F00, .loud_period = 16, .burst_scale = 8192,
                                 .burst_bias = -64, .flash_scale = 2560, .flash_bias = -32, .mirrored_flash = false};
constexpr FinalBlast kFinalBlast{.flash_scale = 10240, .burst_scale = 20480, .bias = 0, .debris_size = 8192,
                                 .debris_speed = 8192, .debris_packed = 12};

ArmouredGunshipRecord& rec(void* record) { return *static_cast<ArmouredGunshipRecord*>(record); }
LongVector* position_of(ArmouredGunshipRecord& g) { return reinterpret_cast<LongVector*>(g.header.position); }
LongVector* velocity_of(ArmouredGunshipRecord& g) { return reinterpret_cast<LongVector*>(g.header.velocity); }
u32 variant_of(const ArmouredGunshipRecord& g) { return g.header.parameter; }
i32 max_hit_points(const ArmouredGunshipRecord& g) {
    return variant_of(g) == kArmouredPlain ? kArmouredHitPointsPlain : kArmouredHitPoints;
}

// gun_points holds offsets from the ship, so the muzzle keeps up with the moving ship between two
// calls of armoured_gunship_aim_guns.
LongVector gun_point(ArmouredGunshipRecord& g, i32 k) {
    return {g.header.position[0] + g.gun_points[k][0], g.header.position[1] + g.gun_points[k][1],
            g.header.position[2] + g.gun_points[k][2]};
}

// Later pairs of a sweep fly faster: index 0 gives 320, and from index 15 on the speed stays at
// 1280.
void fire_pair(ArmouredGunshipRecord& g, u16 a0, u16 a1, i32 index) {
    const i16 speed = i16(320 + 64 * std::min(index, 15));
    const u16 angles[2] = {a0, a1};
    for (i32 k = 0; k < 2; ++k) {
        const LongVector p = gun_point(g, k);
        const AnglePair pair{angles[k], 0};
        spawn_shot(0, &p, 0, &pair, speed, u16(-128), 0);
    }
}

// Fires one step of the opening sweep: gun 0 goes from 10752 below its aim upwards while gun 1
// mirrors it. With n = 4 the offsets of gun 0 are -10752, -5376, 0 and 5376. It also restarts
// fire_timer, which fire() relies on for the spacing of the pairs. The lower bound of 1 on n
// guards the division.
void first_sweep_pair(ArmouredGunshipRecord& g) {
    const i32 i = g.first_sweep, n = std::max<i32>(g.volley_count, 1);
    const i32 d = i * 21504 / n;
    fire_pair(g, u16(g.gun_angles[0] + d - 10752), u16(g.gun_angles[1] - d + 10752), i);
    g.fire_timer = 0;
    ++g.first_sweep;
}

// Called when fire_timer has passed volley_interval. Phases 0 and 1 are the two crossing sweeps,
// phase 2 the volleys during the swing, and phase 3 fires nothing here.
void fire(ArmouredGunshipRecord& g) {
    const i32 n = std::max<i32>(g.volley_count, 1);
    switch (g.attack_phase) {
        case 0: {
            const u16 old = g.first_sweep;
            first_sweep_pair(g);
            // The second sweep joins once the first is about half done: with n = 4, pairs 0, 1 and
            // 2 go out alone.
            if (old == (n >> 1)) g.attack_phase = 1;
            break;
        }
        case 1: {
            const i32 j = g.second_sweep;
            // The half step h puts this sweep's directions between those of the first, running the
            // other way. With n = 4, s is 5376 and h is 2688, so gun 0 gets +13440, +8064, +2688,
            // -2688 and -8064.
            const i32 s = 21504 / n, d = j * s, h = s >> 1;
            fire_pair(g, u16(g.gun_angles[0] - d + 10752 + h), u16(g.gun_angles[1] - h - 10752 + d), j);
            ++g.second_sweep;
            // The test uses the index before the increment, so the second sweep has n + 1 pairs.
            // Both sweep counters must return to zero here, because phase 2 counts its volleys in
            // first_sweep.
            if (j == n) {
                g.attack_phase = 2;
                g.first_sweep = g.second_sweep = 0;
                g.fire_timer = 0;
                // At rank 0 this gives 25 to 27, doubled below to 50 to 54; at rank 64 it gives 24
                // to 26 and is not doubled.
                g.volley_interval = u16(((library_rand() % 5) - (i32(g_rank) >> 5) + 50) >> 1);
                if (g_rank >= 64) {
                    g.volley_count = 7;
                } else {
                    g.volley_count = 3;
                    g.volley_interval = u16(g.volley_interval * 2);
                }
                // With player 1 at or left of the ship's x, side is 1 and the swing goes to
                // positive x first.
                g.side = g_players[0].x <= g.header.position[0] ? 1 : -1;
            } else if (g.first_sweep < n) {
                // This call is what restarts fire_timer in phase 1. When the first sweep has
                // reached n, the timer stays above the interval and the remaining pairs of the
                // second sweep go out on consecutive frames.
                first_sweep_pair(g);
            }
            break;
        }
        case 2: {
            // The ship is now swinging and rolling, so the guns must be aimed afresh for each
            // volley, unlike in the sweeps, which keep the aim taken on entering the attack.
            armoured_gunship_aim_guns(&g);
            const i32 i = g.first_sweep;
            // Odd volleys are turned by 4096, a sixteenth of a turn, in opposite directions for
            // the two guns.
            const u16 shift = (i & 1) ? 4096 : 0;
            const u16 angles[2] = {u16(g.gun_angles[0] - shift), u16(g.gun_angles[1] + shift)};
            const i16 selector = i16((i32(g_rank) - 1) >> 5);
            const u16 w = u16((i32(g_rank) >> 2) + 160);
            for (i32 k = 0; k < 2; ++k) {
                const LongVector p = gun_point(g, k);
                const AnglePair pair{angles[k], 0};
                spawn_shot_ex(2, nullptr, &p, 0, &pair, selector, w, u16(-32), 0);
            }
            g.fire_timer = 0;
            ++g.first_sweep;
            // Compared before the increment, so a volley_count of 7 gives eight volleys and 3
            // gives four.
            if (i == g.volley_count) {
                g.attack_phase = 3;
                g.volley_interval = 100;
                // From here volley_count is a flag: 1 means the guns show a charging effect and
                // armoured_gunship_leave fires a last pair. Glow handles 1 and 2 are free for that
                // effect because the side parts they belonged to are gone.
                g.volley_count = 0;
                if (g_rank >= 64) {
                    spawn_effect_type27(&g.glows[1], 0);
                    spawn_effect_type27(&g.glows[2], 0);
                    g.volley_count = 1;
                }
            }
            break;
        }
        default: break;
    }
}

// A piece drawn where it lies (its centroid, geometry units, in the
// playfield).
void draw_piece(DebrisPiece& p) {
    Matrix m = g_identity_matrix;
    m.t[0] = p.centroid[0];
    m.t[1] = p.centroid[1];
    m.t[2] = p.centroid[2];
    setup_object_play(&m);
    debris_piece_draw(&p);
}

// t counts frames since the break-up. Pieces are drawn before they move, so the first frame shows
// them in place; at t = 30 the odd-numbered ones turn into bursts instead.
void debris_first(ArmouredGunshipRecord& g, u32 t) {
    DebrisList* list = g.debris[0];
    if (!list) return;
    for (u32 i = 0; i < list->piece_count; ++i) {
        DebrisPiece& p = list->pieces()[i];
        if (t != 30) {
            draw_piece(p);
            // The table has 48 steps; a side part of more pieces reuses them.
            const Drift d = drift(i % kDriftCount);
            p.centroid[0] += d.x;
            p.centroid[1] += d.y;
            p.centroid[2] += d.z - 24;
            vibration_request(96, 1);
        } else if (i & 1) {
            // Centroids are in geometry units and effects take position units, hence the factor
            // 32.
            const LongVector at{p.centroid[0] * 32, p.centroid[1] * 32, p.centroid[2] * 32};
            spawn_effect_at(kEffectShotBurst, &at, &g_zero_vector, 6144, 0);
            se_play(3, 2);
            vibration_request(128, 12);
        }
    }
}

// The pieces sink for 19 frames and then burst on t = 19, 20 and 21, after which the caller frees
// the list.
void debris_second(ArmouredGunshipRecord& g, u32 t) {
    DebrisList* list = g.debris[1];
    if (!list) return;
    for (u32 i = 0; i < list->piece_count; ++i) {
        DebrisPiece& p = list->pieces()[i];
        if (t < 19) {
            draw_piece(p);
            p.centroid[1] -= 48;
            continue;
        }
        const i32 y1 = p.vertices[1].y, y3 = p.vertices[3].y;
        // The burst point steps from vertex 1 towards vertex 3 and beyond: halfway at t = 19, at
        // vertex 3 at t = 20 and half the distance past it at t = 21.
        const i32 y = y1 - ((y1 - y3) / 2) * (i32(t) - 18);
        const LongVector at{p.centroid[0] * 32, y * 32, p.centroid[2] * 32};
        const LongVector v{0, (i32(t) - 22) * 512, 0};
        spawn_effect_at(kEffectShotBurst | (i == 0 ? kSilent : 0), &at, &v, 3072, 0);
        se_play(3, 2);
    }
}

// Clearing the pointer makes a second call harmless and tells the drawing code that the list is
// gone.
void free_debris(ArmouredGunshipRecord& g, i32 k) {
    if (!g.debris[k]) return;
    mem_free(g.debris[k].get());
    g.debris[k] = nullptr;
}

}  // namespace

const std::array<EnemyKindRows, kArmouredCopyCount> g_armoured_gunship_rows =
    kind_copy_rows_weighted<ArmouredGunshipRecord, kArmouredRows, armoured_gunship_init>();

bool armoured_gunship_armoured(const ArmouredGunshipRecord& g) { return g.shape.flags & kShapeArmoured; }

// The debris lists belong to this record, so they are freed before the state that releases the
// models takes over. Both pointers may be null by then.
i32 armoured_gunship_end(void* record) {
    ArmouredGunshipRecord& g = rec(record);
    free_debris(g, 0);
    free_debris(g, 1);
    g.header.state = object_end_free_models4;
    return 0;
}

// ---- Init ----------------------------------------------------------------------------------------

i32 armoured_gunship_init(void* record, ArmouredCopy copy) {
    ArmouredGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kArmouredRows[copy].model_file, 2));
    if (!kind_models_build(&e, g.models, 4, model)) return 0;
    const bool plain = variant_of(g) == kArmouredPlain;
    coord_init(nullptr, &g.nodes[0]);
    for (i32 k = 0; k < 4; ++k) g.models[k].node = &g.nodes[k];
    coord_init(&g.nodes[0], &g.nodes[2]);
    // The plain variant leaves nodes 1 and 3 uninitialised although its models point at them. That
    // holds because side_parts_gone starts at 1 for it, which keeps those models from being drawn.
    if (!plain) {
        coord_init(&g.nodes[0], &g.nodes[1]);
        coord_init(&g.nodes[0], &g.nodes[3]);
    }
    shape_init_sphere(&g.shape, position_of(g), 8192);
    if (!plain) g.shape.flags |= kShapeArmoured;
    target_init(&g.target, position_of(g), max_hit_points(g), 32);
    // A spawn x other than zero marks a position that is offset by the camera's, converted to
    // position units, and then turned by the camera matrix. With x = 0 the ship starts on the
    // centre line at a fixed y and z.
    if (e.position[0] != 0) {
        const LongVector local{e.position[0] + g_camera_state.position_gu[0] * 32,
                               e.position[1] + g_camera_state.position_gu[1] * 32,
                               e.position[2] + g_camera_state.position_gu[2] * 32};
        apply_matrix_long(&g_camera_matrix, &local, position_of(g));
    } else {
        e.position[1] = -49152;
        e.position[2] = -32768;
    }
    e.angles[0] = e.angles[1] = 0;
    e.angles[2] = 16384;
    e.velocity[0] = e.velocity[2] = 0;
    // The plain variant starts slowly and gains 32 a frame in the approach, reaching 1792 after 52
    // frames; the others enter at that speed.
    e.velocity[1] = plain ? 128 : 1792;
    g.flash_state = -1;
    clut_level_init(&g.damage_level, max_hit_points(g), max_hit_points(g));
    for (ObjectHandle& h : g.glows) {
        // The handle is marked empty first, so a glow that isn't spawned, as in the plain variant,
        // is skipped when drawing.
        h.slot = kNoSlot;
        if (!plain) spawn_effect_type6(&h, 8);
    }
    g.frame_counter = g.fire_timer = g.first_sweep = g.second_sweep = g.volley_count = 0;
    g.gun_angles[0] = g.gun_angles[1] = 0;
    g.swing_counter = g.rotor_angle = g.attack_phase = 0;
    g.spin = g.side = 0;
    // Since firing needs a timer above 6 and each sweep pair restarts it, the opening pairs come
    // seven frames apart.
    g.volley_interval = 6;
    g.side_parts_gone = plain ? 1 : 0;
    g.debris[0] = g.debris[1] = nullptr;
    enemy_appeared(&e);
    e.state = armoured_gunship_approach;
    return 0;
}

// ---- Live states ---------------------------------------------------------------------------------

i32 armoured_gunship_approach(void* record) {
    ArmouredGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    // The armour test comes first so that armoured_gunship_damage isn't run at all while the
    // armour holds.
    if (!armoured_gunship_armoured(g) && !armoured_gunship_damage(&g)) return armoured_gunship_death_start(&g);
    // screen_y was set by the previous frame's move_draw, which projects the position even while
    // the ship is armoured; without that the exit would go unnoticed.
    if (g.target.screen_y < -160) {
        target_release_locks(&g.target);
        if (variant_of(g) == kArmouredFlyBy) {
            enemy_escaped_gauge(&e);
            e.state = armoured_gunship_end;
            return 1;
        }
        // Puts the ship at the far end of y for its second pass and clears the counters, since
        // armoured_gunship_return counts its script from frame 0.
        e.position[1] = 163840;
        e.position[2] = 0;
        g.frame_counter = g.fire_timer = g.swing_counter = 0;
        g.spin = 0;
        g.attack_phase = 0;
        e.state = armoured_gunship_return;
        return 1;
    }
    if (e.velocity[1] < 1792) e.velocity[1] += 32;
    ++g.frame_counter;
    armoured_gunship_move_draw(&g);
    return 0;
}

i32 armoured_gunship_return(void* record) {
    ArmouredGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!armoured_gunship_armoured(g) && !armoured_gunship_damage(&g)) return armoured_gunship_death_start(&g);
    const u16 f = g.frame_counter++;
    if (f <= 180) {
        // Frames 0-30 neither move nor draw it; the last of them sets it
        // going and lights its glows again.
        if (f < 30) return 0;
        if (f == 30) {
            e.velocity[1] = -4096;
            for (ObjectHandle& h : g.glows)
                if (variant_of(g) != kArmouredPlain) spawn_effect_type6(&h, 8);
            return 0;
        }
        // Loses a 32nd of its speed each frame, so the fast re-entry at -4096 eases off.
        e.velocity[1] -= e.velocity[1] >> 5;
        if (f == 150 && variant_of(g) != kArmouredPlain) {
            const LongVector at{e.position[0], e.position[1] + 405, e.position[2]};
            spawn_effect_at(kEffectFlashShort, &at, velocity_of(g), 0x2000, 0);
            se_play(3, 12);
            // Uses the node matrices that move_draw stored when it last drew the side parts, so
            // the pieces start exactly where the whole parts were.
            g.debris[0] = model_build_debris(&g.models[1], &g.nodes[1].local);
            g.debris[1] = model_build_debris(&g.models[3], &g.nodes[3].local);
            // From here swing_counter is the clock of the break-up. Clearing the armour flag on
            // the same frame opens the ship to damage from the next one.
            g.swing_counter = 0;
            g.shape.flags &= u8(~kShapeArmoured);
        }
        armoured_gunship_move_draw(&g);
        return 0;
    }
    e.velocity[1] >>= 1;
    // The aim taken here serves both opening sweeps, which fan out around these two angles.
    armoured_gunship_aim_guns(&g);
    // Up to now spin was the turning angle of the side parts; the attack uses it as the roll per
    // frame, so the old angle must not carry over.
    g.spin = 0;
    g.base_y = e.position[1];
    // Rank 63 gives 9, halved to 4; rank 64 gives 9 unhalved, so the sweeps get about twice as
    // dense at that step.
    i32 count = ((i32(g_rank) - 1) >> 5) + 8;
    if (g_rank < 64) count >>= 1;
    g.volley_count = u16(count);
    g.frame_counter = 0;
    e.state = armoured_gunship_attack;
    return 1;
}

i32 armoured_gunship_attack(void* record) {
    ArmouredGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!armoured_gunship_damage(&g)) return armoured_gunship_death_start(&g);
    // swing_counter advances here from phase 2 on, so the exit waits for the sweeps to end and
    // then for one full swing.
    if (g.swing_counter >= kSwingFrames) {
        e.state = armoured_gunship_leave;
        g.frame_counter = 0;
        return 1;
    }
    if (g.fire_timer > g.volley_interval) fire(g);
    ++g.fire_timer;
    ++g.frame_counter;
    if (g.attack_phase < 2) {
        // One bob of up to 256 units per firing interval, as fire_timer restarts with the volley.
        // base_y carries the drift apart from the bob, so the bob doesn't add up; its step matches
        // the velocity that move_draw adds to the position below.
        const i32 s = g_sincos_table[(g.fire_timer * 4096 / std::max<i32>(g.volley_interval, 1)) & 4095].sin;
        e.position[1] = g.base_y + ((256 * s) >> 12);
        g.base_y += e.velocity[1];
    } else {
        // x is set outright from the sine, centred on 0: after 96 of the 384 frames u is 1024 and
        // the ship is 20480 out, then it crosses to the other side.
        const i32 u = g.swing_counter * 4096 / kSwingFrames;
        const i32 s = g_sincos_table[u & 4095].sin;
        e.position[0] = g.side * ((20480 * s) >> 12);
        // At the sine's peak of 4096 this is 65,536, a whole turn, which wraps to 0. The ship thus
        // rolls once on the way out and back again on the return.
        const u16 roll = u16(g.side * 16 * s);
        // Keeps the roll made this frame, so that the exit or the death spin can carry on at the
        // same rate.
        g.spin = i16(roll - e.angles[0]);
        e.angles[0] = roll;
        ++g.swing_counter;
    }
    armoured_gunship_move_draw(&g);
    if (g.attack_phase == 3 && g.volley_count == 1) {
        // Done after move_draw so that the charging effects sit on the guns at this frame's
        // position and roll.
        Matrix m{};
        kind_matrix(e, &m);
        for (i32 k = 0; k < 2; ++k) {
            LongVector p;
            apply_matrix_long(&m, &kGunOffsets[k], &p);
            p = {p.x + e.position[0], p.y + e.position[1], p.z + e.position[2]};
            effect27_set(&g.glows[1 + k], &p, 4096, -64);
        }
    }
    return 0;
}

i32 armoured_gunship_leave(void* record) {
    ArmouredGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!armoured_gunship_damage(&g)) return armoured_gunship_death_start(&g);
    if (!armoured_gunship_offscreen(&g)) return 1;
    // Fires once, on the first frame of the exit. The guns are aimed for the sake of their muzzle
    // points; the directions are fixed at three eighths and one eighth of a turn.
    if (g.frame_counter++ == 0 && g.volley_count == 1) {
        armoured_gunship_aim_guns(&g);
        const i16 selector = i16(((i32(g_rank) - 1) >> 6) + 2);
        const u16 w = u16((i32(g_rank) >> 3) + 30);
        constexpr u16 kAngles[2] = {24576, 8192};
        for (i32 k = 0; k < 2; ++k) {
            const LongVector p = gun_point(g, k);
            const AnglePair pair{kAngles[k], 0};
            spawn_shot_ex(3, nullptr, &p, 0, &pair, selector, w, 0, 0x30006);
        }
    }
    if (e.velocity[1] < 2049) e.velocity[1] += 32;
    g.spin = i16(g.spin - (g.spin >> 6));
    e.angles[0] = u16(e.angles[0] + g.spin);
    armoured_gunship_move_draw(&g);
    return 0;
}

// It leaves over the top edge.
i32 armoured_gunship_offscreen(ArmouredGunshipRecord* g) {
    return kind_bounds_check(g->header, g->target, {-32768, 32767, -160, 32767}, armoured_gunship_end);
}

// Turns the gun offsets with the ship, projects them and stores the result relative to the ship's
// position, together with the angle from there to the player. The factor 16 brings the aim to
// record angles of 65,536 a turn.
void armoured_gunship_aim_guns(ArmouredGunshipRecord* g) {
    Matrix m{};
    kind_matrix(g->header, &m);
    for (i32 k = 0; k < 2; ++k) {
        LongVector p;
        apply_matrix_long(&m, &kGunOffsets[k], &p);
        p = {p.x + g->header.position[0], p.y + g->header.position[1], p.z + g->header.position[2]};
        project_to_playfield_screen(&p, &p);
        AimPoint a{p.x, p.y, p.z, 0};
        g->gun_angles[k] = u16(aim_at_player(3, &a) * 16);
        g->gun_points[k][0] = p.x - g->header.position[0];
        g->gun_points[k][1] = p.y - g->header.position[1];
        g->gun_points[k][2] = p.z - g->header.position[2];
    }
    // As the ship rolls, the guns change sides. Sorting by x keeps gun 0 on the low side, which
    // the mirrored angles of the sweeps, volleys and last pair depend on.
    if (g->gun_points[0][0] > g->gun_points[1][0]) {
        for (i32 i = 0; i < 4; ++i) std::swap(g->gun_points[0][i], g->gun_points[1][i]);
        std::swap(g->gun_angles[0], g->gun_angles[1]);
    }
}

// ---- Motion and drawing --------------------------------------------------------------------------

void armoured_gunship_move_draw(ArmouredGunshipRecord* g) {
    EnemyRecord& e = g->header;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    shape_submit_sphere(&g->shape);
    if (armoured_gunship_armoured(*g)) {
        // Seen but not lockable: only the screen point, for the exit tests.
        ScreenPoint sp{};
        if (project_point(&sp, 0, e.position, 0) < 0) {
            g->target.screen_x = g->target.screen_y = kTargetOffScreen;
        } else {
            g->target.screen_x = sp.x;
            g->target.screen_y = sp.y;
        }
    } else if (g->target.hit_points >= 0) {
        target_update(&g->target);
    }
    Matrix body{};
    kind_matrix(e, &body);
    g->nodes[0].local = body;
    setup_object_play_depthlit_due_b(&body, &g->models[0]);
    model_draw_biased(&g->models[0], 0);
    if (!g->side_parts_gone && !g->debris[0] && !g->debris[1]) {
        Matrix side = body, turn{};
        // Here spin is an angle, advanced by 64 a frame further down, and it turns the side parts
        // about the body's x axis.
        rot_matrix_x(g->spin, &turn);
        multiply_matrix_left(&side, &turn);
        LongVector pivot;
        // The pivot offset has to be turned with the body before it is added, so that the side
        // parts stay attached at the same place while the ship rolls.
        apply_matrix_long(&body, &kPivot, &pivot);
        side.t[0] = body.t[0] + pivot.x;
        side.t[1] = body.t[1] + pivot.y;
        side.t[2] = body.t[2] + pivot.z;
        for (i32 k : {1, 3}) {
            setup_object_play_depthlit_due_b(&side, &g->models[k]);
            model_draw_biased(&g->models[k], 0);
            // Kept for armoured_gunship_return, which builds the debris from these matrices.
            g->nodes[k].local = side;
        }
        for (i32 k = 0; k < 8; ++k) {
            if (g->glows[k].slot < 0) continue;
            i32 a[4] = {}, b[4] = {};
            LongVector pa, pb;
            const LongVector va{kGlowSegments[k][0][0], kGlowSegments[k][0][1], 0};
            const LongVector vb{kGlowSegments[k][1][0], kGlowSegments[k][1][1], 0};
            apply_matrix_long(&side, &va, &pa);
            apply_matrix_long(&side, &vb, &pb);
            a[0] = pa.x + side.t[0], a[1] = pa.y + side.t[1], a[2] = pa.z + side.t[2];
            b[0] = pb.x + side.t[0], b[1] = pb.y + side.t[1], b[2] = pb.z + side.t[2];
            effect6_set(&g->glows[k], a, kGlowColourA, b, kGlowColourB, 0);
        }
        g->spin = i16(g->spin + 64);
    } else if (!g->side_parts_gone) {
        const u32 t = g->swing_counter;
        debris_first(*g, t);
        debris_second(*g, t);
        // The second list goes ten frames before the first; the first list's pointer keeps this
        // branch chosen meanwhile.
        if (t > 20) free_debris(*g, 1);
        if (t > 30) {
            free_debris(*g, 0);
            // Must be set together with the freeing of the first list: with both pointers null and
            // the flag still 0, the whole side parts would be drawn again. The counter goes back
            // to 0 because the attack measures its swing with it.
            g->side_parts_gone = 1;
            g->swing_counter = 0;
        } else {
            ++g->swing_counter;
        }
    }
    Matrix rotor = body, turn{};
    rot_matrix_y(g->rotor_angle, &turn);
    multiply_matrix_left(&rotor, &turn);
    setup_object_play_depthlit_due_b(&rotor, &g->models[2]);
    model_draw_biased(&g->models[2], 0);
    g->rotor_angle = u16(g->rotor_angle + 32);
    if (g_end_flag) g->shape.flags &= u8(~kShapeArmoured);
}

// ---- Damage and destruction ----------------------------------------------------------------------

i32 armoured_gunship_damage(ArmouredGunshipRecord* g) {
    u8 hit = 0;
    if (!gunship_body_damage(g->header, g->target, g->shape, kScore, 0x2000, -256, &hit)) return 0;
    model_parts_flash(&g->flash_state, g->models, hit, kArmouredFlashClut, kFlashParts);
    clut_level_apply(&g->damage_level, &g->models[0], g_packet_buffer_index);
    if (hit) clut_level_set(&g->damage_level, g->target.hit_points, max_hit_points(*g));
    return 1;
}

// Cancels the shots and throws the wreck sideways in the direction it was rolling, with vx between
// 896 and 1407 and vy between -640 and 383.
i32 armoured_gunship_death_start(ArmouredGunshipRecord* g) {
    EnemyRecord& e = g->header;
    spawn_effect_at(kEffectBurstSprite, position_of(*g), velocity_of(*g), 12288, 32);
    spawn_effect_at(kEffectFlashShort, position_of(*g), velocity_of(*g), 6144, 32);
    shot_pool_cancel_all();
    // side is still 0 if the ship dies before phase 2. It needs a sign here, as a ship without
    // spin takes both its throw direction and its roll from it.
    if (g->side == 0) g->side = g_camera_state.follow_value < 1 ? -1 : 1;
    const i32 direction = g->spin > 0 ? 1 : g->spin < 0 ? -1 : g->side;
    const i32 vx = (library_rand() & 0x1FF) + 896;
    const i32 vy = (library_rand() & 0x3FF) - 640;
    e.velocity[0] = vx * direction;
    e.velocity[1] = vy;
    e.velocity[2] = -384;
    // Raises a slow roll to at least 256 a frame, keeping its direction; a ship that wasn't
    // rolling gets 512.
    if (g->spin > 0 && g->spin < 256) g->spin = 256;
    else if (g->spin < 0 && g->spin > -256) g->spin = -256;
    else if (g->spin == 0) g->spin = i16(g->side * 512);
    g->frame_counter = 0;
    e.state = armoured_gunship_death_spin;
    vibration_request(144, 16);
    return 1;
}

// Sixteen frames of fast roll in which the throw loses a sixteenth of its speed per frame, then a
// flash and the fall.
i32 armoured_gunship_death_spin(void* record) {
    ArmouredGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (g.frame_counter >= 16) {
        spawn_effect_at(kEffectFlashShort, position_of(g), velocity_of(g), 4096, 0);
        g.frame_counter = 0;
        e.state = armoured_gunship_death_fall;
        return 1;
    }
    // The damage check no longer runs in this state, so the hit result is cleared here by hand.
    g.shape.result = 0;
    for (i32& v : e.velocity) v -= v >> 4;
    e.angles[0] = u16(e.angles[0] + g.spin);
    model_parts_flash(&g.flash_state, g.models, g.target.frame_flags & kTargetKillerMask, kArmouredFlashClut,
                      kFlashParts);
    ++g.frame_counter;
    armoured_gunship_move_draw(&g);
    return 0;
}

// Falls for 128 frames with bursts along the way, then sets off the final blast and goes to the
// end state.
i32 armoured_gunship_death_fall(void* record) {
    ArmouredGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (g.frame_counter >= 128) {
        gunship_final_blast(e, kFinalBlast, &kFinalColour[g_game_mode != 0 ? 1 : 0]);
        e.state = armoured_gunship_end;
        return 0;
    }
    gunship_fall_bursts(e, g.frame_counter, kFallBursts);
    model_parts_flash(&g.flash_state, g.models, 0, kArmouredFlashClut, kFlashParts);
    e.angles[0] = u16(e.angles[0] + g.spin);
    // The roll dies down by a 64th a frame while the second angle grows steadily, 8192 or an
    // eighth of a turn over the whole fall.
    g.spin = i16(g.spin - (g.spin >> 6));
    e.angles[1] = u16(e.angles[1] + 64);
    e.velocity[0] -= e.velocity[0] >> 7;
    e.velocity[1] -= 1;
    e.velocity[2] -= 3;
    ++g.frame_counter;
    armoured_gunship_move_draw(&g);
    return 0;
}
