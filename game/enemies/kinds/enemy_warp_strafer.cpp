/*
 * Runs one enemy as a chain of state functions held in its header: warp-in, settle, strafe and
 * leave, then explode or crash once it is killed. A state returns 1 to have the state it has just
 * set run in the same frame, and 0 when the frame is done. Settle, strafe and leave begin with the
 * hit check and go to the start of the explosion on a kill. Those three and the crash end in a
 * shared step that counts the timer, moves and draws. Speed, shot timer and shot count change
 * meaning between states, so a hand-over must reload what the next state reads.
 */
#include "game/enemies/kinds/enemy_warp_strafer.h"

#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

static_assert(ends_through<ModelsAfterHeader<1>>(offsetof(WarpStraferRecord, model)),
              "object_end_free_models1 frees the instances");

namespace {

constexpr u32 kLeaderPairs[] = {clut_pair(0x413C, 0x41BC), 0};
constexpr i8 kFlashParts[] = {0, -1};
// Indexed by whether the spawn parameter carries an item: the second colour is the carrier's.
constexpr u32 kDebris[2] = {debris_rgb(0xE0, 0xD0, 0xD0), debris_rgb(0xE8, 0x70, 0x38)};
// Start and end points of beams 0-2 (geometry units, about the ship).
constexpr i32 kBeamPoints[3][2][3] = {{{0, 300, 0}, {0, 180, 1000}},
                                      {{-260, -150, 0}, {-156, -120, 1000}},
                                      {{260, -150, 0}, {156, -120, 1000}}};
constexpr u8 kBeamColours[2][4] = {{0xFF, 0xA0, 0xA0, 0}, {0xC0, 0xFF, 0xC0, 0}};  // leader, escorts
constexpr u8 kBlack[4] = {0, 0, 0, 0};
// Fired in this order, so a shot_count of 1 uses the first two. Each pair mirrors in y, and its
// two entries in kGunAngles sum to 32768, half a turn at 65,536 a turn. The two tables must keep
// the same order.
constexpr i32 kGunPoints[kWarpStraferGuns][3] = {{216, 1512, -2880}, {216, -1512, -2880}, {216, 1512, 3096},
                                                 {216, -1512, 3096}, {216, 3600, -1440}, {216, -3600, -1440},
                                                 {216, 3600, 1880},  {216, -3600, 1880}};
constexpr u16 kGunAngles[kWarpStraferGuns] = {26624, 6144, 18432, 14336, 30720, 2048, 22528, 10240};
// Closed on all four sides, while the tail's bounds leave the last limit open at 0x7FFF.
constexpr ScreenBounds kFallBounds{-192, 192, -152, 152};
constexpr u32 kScore = 200;
constexpr i16 kWarpBeamSegments = 12;
constexpr i32 kViewMargin = 36864;

WarpStraferRecord& rec(void* record) { return *static_cast<WarpStraferRecord*>(record); }
bool leader(const WarpStraferRecord& w) { return w.variant == 0; }
i32 max_hit_points(const WarpStraferRecord& w) {
    return leader(w) ? kWarpStraferLeaderHitPoints : kWarpStraferHitPoints;
}
LongVector* position_of(WarpStraferRecord& w) { return reinterpret_cast<LongVector*>(w.header.position); }
LongVector* velocity_of(WarpStraferRecord& w) { return reinterpret_cast<LongVector*>(w.header.velocity); }
// A dead ship fires no more, so the crash borrows its shot fields. Nothing may read them as shot
// settings once the hit check has returned 0.
i16& death_path(WarpStraferRecord& w) { return w.shot_interval; }
i16& crash_time(WarpStraferRecord& w) { return w.shot_count; }
// While the ship lives this limits how fast the roll follows its target. In the crash it is the
// roll added per frame, and the roll approach itself is no longer stepped.
u16& rate_limit(WarpStraferRecord& w) { return w.roll.max_speed; }

// 4,096 a turn, from player 1 to the point.
i32 aim_from(const LongVector& p) {
    AimPoint at{p.x, p.y, p.z, 0};
    return aim_at_player(1, &at);
}

// Advances the approach by one frame and copies the result into the header angle, from which the
// draw matrix is built.
void step(AngleApproach& a, u16& angle) {
    approach_angle(&a);
    angle = a.current;
}

i32 finish(WarpStraferRecord& w) {
    ++w.timer;
    enemy_warp_strafer_move_draw(&w);
    return 0;
}

// Fires two guns per shot_count, capped at the eight stored. A count of 0, which escorts get at
// low rank, fires nothing.
void fire_fan(WarpStraferRecord& w) {
    for (i32 k = 0; k < std::min(2 * i32(w.shot_count), kWarpStraferGuns); ++k) {
        LongVector p{};
        // node.local is the matrix kept by the last move_draw, so the shots start from where the
        // ship was last drawn; this frame's move comes after the fan.
        matrix_point_to_world(&w.node.local, kGunPoints[k], &p.x);
        project_to_playfield_screen(&p, &p);
        AnglePair pair{kGunAngles[k], 0};
        i32 type = 6, parameter = 3;
        if (!leader(w)) {
            type = 5;
            parameter = 32;
            // The first angle is the gun's own and the second is what is missing to the aim, so
            // the two sum to the aimed direction. The factor 16 takes 4,096 a turn to 65,536, and
            // u16 wraps a negative difference correctly.
            pair.second = u16(16 * aim_from(p) - kGunAngles[k]);
        }
        spawn_shot(type, &p, 5, &pair, 640, u16(-128), u32(parameter));
    }
}

}  // namespace

const std::array<EnemyKindRows, kWarpStraferCopyCount> g_enemy_warp_strafer_rows =
    kind_copy_rows<WarpStraferRecord, GeneratorRecord, 0x20000, kWarpStraferRows, enemy_warp_strafer_init,
                   enemy_warp_strafer_generator_init>();

i32 enemy_warp_strafer_init(void* record, WarpStraferCopy) {
    WarpStraferRecord& w = rec(record);
    EnemyRecord& e = w.header;
    w.variant = u8(e.parameter & 0xFF);
    // A failed model set-up returns 0 before the shape, target and state are filled in.
    if (!kind_model_init(kind_parts(w), reinterpret_cast<ModelData*>(resource_entry(kWarpStraferModelFile, 2)), 0,
                         leader(w) ? kLeaderPairs : nullptr))
        return 0;
    shape_init_sphere(&w.shape, position_of(w), 4608);
    target_init(&w.target, position_of(w), max_hit_points(w), 18);
    // The start: on a ring about player 1, its side by the variant.
    const i32 base = leader(w) ? 768 : w.variant == 1 ? 1536 : 0;
    // Each ship gets its own eighth of the ring, at 4,096 a turn: the leader 768 to 1279, centred
    // on the quarter turn, variant 1 1536 to 2047, and the other escort 0 to 511. The three
    // therefore do not start on top of each other.
    const i32 a = (library_rand() & 511) + base;
    const i32 r = library_rand() % 12288 + 24576;
    const SinCos& sc = g_sincos_table[a & 4095];
    const PlayerRecord& p = g_players[0];
    // Player 1's x is held within this reach, so a player at the edge does not pull the ring out
    // with him. view_width must be at least kViewMargin, since std::clamp needs its low bound not
    // above the high one.
    const i32 reach = g_camera_state.view_width - kViewMargin;
    // Sine and cosine are 4096 for 1, so the two shifts by 6 give r back at full scale: (4096 >>
    // 6) * r >> 6 = r.
    e.position[0] = (((sc.cos >> 6) * r) >> 6) + std::clamp(p.x, -reach, reach);
    e.position[1] = std::max((((sc.sin >> 6) * r) >> 6) + p.y, 12288);
    e.position[2] = 0;
    e.angles[0] = e.angles[1] = 0;
    e.angles[2] = 16384;
    w.flash_state = -1;
    clut_level_init(&w.clut_level, kWarpStraferHitPoints, kWarpStraferHitPoints);
    w.roll = {0, 0, 0, 128};
    w.yaw = {0, 4096, 0, 128};
    w.heading = {16384, 0, 0, 128};
    e.velocity[0] = 0;
    e.velocity[1] = -192;
    e.velocity[2] = 0;
    for (ObjectHandle& beam : w.beams) {
        // Preset before the spawn, because the warp-in skips a beam whose slot is negative.
        beam.slot = kNoSlot;
        spawn_effect_type6(&beam, kWarpBeamSegments);
    }
    const i32 rank = g_rank;
    // At rank 200 the leader gets an interval of 80 - 12 = 68 and a count of 1 + 1 + 2 = 4, so all
    // eight guns; an escort gets 120 - 25 = 95 and 2, so four guns.
    w.shot_interval = i16(leader(w) ? 80 - (rank >> 4) : 120 - (rank >> 3));
    w.shot_count = i16(((rank - 1) >> 7) + 1 + (leader(w) ? 2 : 0));
    // At rank 32 the leader's count of 3 halves to 1 and its interval of 78 doubles to 156. An
    // escort's count of 1 halves to 0, so it holds its fire.
    if (rank < 64) {
        w.shot_count = i16(w.shot_count / 2);
        w.shot_interval = i16(w.shot_interval * 2);
    }
    w.timer = 0;
    // The first flicker divisor. It drops by one on each of eight draws and so ends at 4, well
    // clear of a division by zero.
    w.shot_timer = 12;
    w.speed = e.position[1] < 6144 ? 1024 : 4096;
    // The tumble direction for a ship killed in the settle; strafe and leave replace it with the
    // sign of the x velocity.
    w.side = (library_rand() & 1) ? 1 : -1;
    enemy_appeared(&e);
    e.state = enemy_warp_strafer_state_warp_in;
    return 0;
}

// Builds the ship up for 50 frames. No hit check is run here, so a kill is first acted on in the
// settle.
i32 enemy_warp_strafer_state_warp_in(void* record) {
    WarpStraferRecord& w = rec(record);
    EnemyRecord& e = w.header;
    if (w.timer >= kWarpInFrames) {
        e.state = enemy_warp_strafer_state_settle;
        w.timer = 0;
        // A full timer makes the leader fire on its first strafe frame, while the escorts wait one
        // whole interval.
        w.shot_timer = leader(w) ? w.shot_interval : 0;
        return 1;
    }
    ++w.timer;
    // The flicker: shown (and reachable) only on multiples of a shrinking
    // divisor, 12, 22, 30, 36, 40, 42, 48 and 50.
    if (w.timer % w.shot_timer == 0) {
        // This also applies the velocity, so the ship sinks 192 on each flicker frame, 1536 in
        // all, and stands still between them.
        enemy_warp_strafer_move_draw(&w);
        --w.shot_timer;
    }
    Matrix turn{};
    rot_matrix_z(w.timer * 128 >> 4, &turn);
    for (int b = 0; b < 3; ++b) {
        if (w.beams[b].slot < 0) continue;
        i32 start[3], end[3];
        // The far end comes in by 16 a frame, from z 1000 to 200 at frame 50, while the whole set
        // turns about z.
        i32 far[3] = {kBeamPoints[b][1][0], kBeamPoints[b][1][1], kBeamPoints[b][1][2] - w.timer * 16};
        matrix_point_transform(&turn, kBeamPoints[b][0], start);
        matrix_point_transform(&turn, far, end);
        i32 a4[4], b4[4];
        for (int i = 0; i < 3; ++i) {
            // Positions are 32 times finer than the beams' geometry units.
            a4[i] = start[i] + (e.position[i] >> 5);
            b4[i] = end[i] + (e.position[i] >> 5);
        }
        a4[3] = b4[3] = 0;
        effect6_set(&w.beams[b], a4, kBeamColours[leader(w) ? 0 : 1], b4, kBlack, 0);
    }
    return 0;
}

i32 enemy_warp_strafer_state_settle(void* record) {
    WarpStraferRecord& w = rec(record);
    EnemyRecord& e = w.header;
    if (!enemy_warp_strafer_hit_check(&w)) return enemy_warp_strafer_start_explode(&w);
    // speed is a length here: 4096 / 192 = 21 frames. The velocity needs the same 21 steps of 8 to
    // rise from -192 to -24, so the drift has just levelled off when the strafe begins.
    if (w.timer >= w.speed / 192) {
        e.state = enemy_warp_strafer_state_strafe;
        w.timer = 0;
        w.yaw.target = 0;
        // From here on speed is the upward push per frame, which the strafe doubles for the
        // leader.
        w.speed = 3;
        return 1;
    }
    // The drift down slows to -24.
    if (e.velocity[1] < -24) {
        e.velocity[1] += 8;
        step(w.yaw, e.angles[1]);
    }
    return finish(w);
}

i32 enemy_warp_strafer_state_strafe(void* record) {
    WarpStraferRecord& w = rec(record);
    EnemyRecord& e = w.header;
    if (!enemy_warp_strafer_hit_check(&w)) return enemy_warp_strafer_start_explode(&w);
    // The leader rearms for the leave with aimed single shots: at rank 200 the interval of 68
    // becomes 17 and the count 199 >> 6, plus 3, gives 6.
    if (w.timer > 180) {
        w.timer = 0;
        if (leader(w)) {
            w.shot_interval = i16(w.shot_interval >> 2);
            w.shot_timer = w.shot_interval;
            w.shot_count = i16(g_rank < 64 ? 1 : ((i32(g_rank) - 1) >> 6) + 3);
        }
        e.state = enemy_warp_strafer_state_leave;
        return 1;
    }
    const i32 push = leader(w) ? 2 * w.speed : w.speed, climb = leader(w) ? 160 : 128;
    // The limit is tested before the push, so it can be passed slightly: the leader goes from -24
    // by 6s to 162, an escort by 3s to 129.
    if (e.velocity[1] < climb) e.velocity[1] += push;
    const i32 sway = leader(w) ? 8 : 2, limit = leader(w) ? 128 : 32;
    // Sways away from player 1's column: at or below his x the velocity falls, above it the
    // velocity rises. Either kind reaches its limit from rest in 16 frames.
    if (e.position[0] - g_players[0].x < 1) {
        if (e.velocity[0] > -limit) e.velocity[0] -= sway;
    } else if (e.velocity[0] < limit) {
        e.velocity[0] += sway;
    }
    w.side = e.velocity[0] < 1 ? -1 : 1;
    step(w.yaw, e.angles[1]);
    // Banks with the sideways speed: the leader's 128 * 32 = 4096 is a sixteenth of a turn. A
    // negative speed wraps in u16 to the same bank the other way.
    w.roll.target = u16(e.velocity[0] * 32);
    step(w.roll, e.angles[0]);
    if (w.shot_timer >= w.shot_interval) {
        fire_fan(w);
        w.shot_timer = 0;
    }
    ++w.shot_timer;
    return finish(w);
}

// Curves off the screen while gathering speed, until the bounds check ends the ship; the leader
// shoots as it goes.
i32 enemy_warp_strafer_state_leave(void* record) {
    WarpStraferRecord& w = rec(record);
    EnemyRecord& e = w.header;
    if (!enemy_warp_strafer_hit_check(&w)) return enemy_warp_strafer_start_explode(&w);
    if (!kind_bounds_check<kWarpStraferTail>(w)) return 1;
    // With no player to aim at, the last heading is kept. The target is half a turn (2048 of 4096)
    // from the aim value that the leader's shots below use.
    if (g_players_targetable & 3) {
        w.heading.target = u16(16 * (aim_from(*position_of(w)) + 2048));
        approach_angle(&w.heading);
    }
    step(w.yaw, e.angles[1]);
    w.roll.target = u16(e.velocity[0] * 8);
    step(w.roll, e.angles[0]);
    i32 v[3] = {0, 0, 0};
    velocity_along(v, w.heading.current, w.speed);
    // Takes up a sixteenth of the difference per frame, so the change from strafing to leaving is
    // a curve and not a corner.
    e.velocity[0] += (v[0] - e.velocity[0]) >> 4;
    e.velocity[1] += (v[1] - e.velocity[1]) >> 4;
    // Starts from the strafe's 3: the leader stops gaining at 1283, an escort at 1027.
    if (leader(w) ? w.speed <= 1280 : w.speed <= 1024) w.speed += leader(w) ? 16 : 8;
    w.side = e.velocity[0] < 1 ? -1 : 1;
    if (leader(w) && w.shot_count > 0) {
        if (w.shot_timer > w.shot_interval) {
            // The random part runs from -255 to 256 of 4,096, about an eighth of a turn in all,
            // around the aim.
            const AnglePair pair{u16(16 * (aim_from(*position_of(w)) + (library_rand() & 511) - 255)), 0};
            spawn_shot(8, position_of(w), 5, &pair, 0, u16(-128), 0);
            --w.shot_count;
            w.shot_timer = 0;
        }
        ++w.shot_timer;
    }
    return finish(w);
}

i32 enemy_warp_strafer_hit_check(WarpStraferRecord* w) {
    i32 hit = 0;
    const KindDamage d = kind_damage_quiet(kind_parts(*w), kScore, &hit);
    if (d != kKindAlive) {
        // Must be noted now: start_explode and the explode state choose their effects by it.
        death_path(*w) = d == kKindKilledByLock ? 0 : 1;
        return 0;
    }
    clut_level_apply(&w->clut_level, &w->model, g_packet_buffer_index);
    // The colour level follows the hit points left against the ship's own maximum, so it is reset
    // only on a hit.
    if (hit) clut_level_set(&w->clut_level, w->target.hit_points, max_hit_points(*w));
    model_parts_flash(&w->flash_state, &w->model, hit, leader(*w) ? 0x41BC : 0x413C, kFlashParts);
    return 1;
}

i32 enemy_warp_strafer_fall_check(WarpStraferRecord* w) {
    if (target_in_bounds(w->target, kFallBounds)) return 1;
    w->header.state = kind_end_next_frame<kWarpStraferTail>;
    return 0;
}

// Picks one of two deaths and returns 1, so the chosen state runs in the frame of the kill.
i32 enemy_warp_strafer_start_explode(WarpStraferRecord* w) {
    w->timer = 0;
    rate_limit(*w) = 128;
    if (library_rand() & 1) {
        w->header.state = enemy_warp_strafer_state_explode;
        return 1;
    }
    w->header.state = enemy_warp_strafer_state_crash;
    if (death_path(*w) == 1)
        spawn_effect_at(kEffectFlashShort, position_of(*w), velocity_of(*w), 2048, 0);
    else
        spawn_destruction_effect(&w->target, kEffectExplosionSprite2, position_of(*w), velocity_of(*w), 4096, -32);
    // 50 to 81 frames of tumbling before the burst. This overwrites shot_count, while the death
    // path in shot_interval stays readable.
    crash_time(*w) = i16((library_rand() & 31) + 50);
    return 1;
}

i32 enemy_warp_strafer_state_explode(void* record) {
    WarpStraferRecord& w = rec(record);
    if (death_path(w) == 1)
        spawn_effect_at_world(kEffectExplosionSprite1b, position_of(w), velocity_of(w), 4096, -32);
    else
        spawn_destruction_effect_world(&w.target, kEffectExplosionSprite2, position_of(w), velocity_of(w), 4096, -32);
    kind_explode(w.header, nullptr, &kDebris[is_item_carrier(w.header.parameter) ? 1 : 0],
                 kind_end_next_frame<kWarpStraferTail>);
    return 0;
}

i32 enemy_warp_strafer_state_crash(void* record) {
    WarpStraferRecord& w = rec(record);
    EnemyRecord& e = w.header;
    // The state is already set to the end when this fails, and returning 1 runs it at once.
    if (!enemy_warp_strafer_fall_check(&w)) return 1;
    u16& limit = rate_limit(w);
    if (w.timer < crash_time(w)) {
        e.velocity[1] -= 8;
        e.velocity[2] -= 8;
        e.angles[0] = u16(e.angles[0] + w.side * limit);
    } else if (w.timer == crash_time(w)) {
        spawn_effect_at(kEffectBurstSprite, position_of(w), velocity_of(w), 6144, -32);
        spawn_effect_at(kEffectFlashShort, position_of(w), velocity_of(w), 3072, 0);
        // The burst adds a quarter to the fall speed, and the roll step goes from 128 to 160.
        // After it the step grows by 8 a frame until it reaches 1024.
        e.velocity[1] += e.velocity[1] >> 2;
        limit = u16(limit + (limit >> 2));
        model_parts_flash(&w.flash_state, &w.model, 0, leader(w) ? 0x41BC : 0x413C, kFlashParts);
    } else {
        e.angles[0] = u16(e.angles[0] + w.side * limit);
        e.velocity[1] -= 32;
        e.velocity[2] -= 8;
        if (limit < 1024) limit = u16(limit + 8);
    }
    // Starts on the crash's first frame and repeats every 16 frames.
    if ((w.timer & 15) == 0)
        spawn_effect_at(kEffectBurstSprite | 0x80000000u, position_of(w), velocity_of(w), 4096, -32);
    return finish(w);
}

void enemy_warp_strafer_move_draw(WarpStraferRecord* w) {
    EnemyRecord& e = w->header;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    // A dead ship is no longer submitted, so its screen position is refreshed here. The crash's
    // fall check relies on it; if the projection fails, the last position stands.
    if (w->target.hit_points >= 0) {
        kind_submit(kind_parts(*w));
    } else {
        ScreenPoint sp{};
        if (project_point(&sp, 0, e.position, 0) == 0) {
            w->target.screen_x = sp.x;
            w->target.screen_y = sp.y;
        }
    }
    Matrix m{};
    kind_matrix(e, &m);
    if (e.state == enemy_warp_strafer_state_warp_in) {
        // Scales the first two columns by timer / 64 and leaves the third at full length: 0.19 on
        // the first flicker at frame 12, 0.78 at frame 50. The settle then draws at full size.
        const i32 s = w->timer * 64;
        for (int j = 0; j < 3; ++j) {
            m.m[j][0] = i16((m.m[j][0] * s) >> 12);
            m.m[j][1] = i16((m.m[j][1] * s) >> 12);
        }
    }
    // Kept for fire_fan, which places the guns with it on a later frame.
    w->node.local = m;
    setup_object_play_depthlit_due_b(&m, &w->model);
    model_draw_biased(&w->model, 0);
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_warp_strafer_generator_init(void* record, WarpStraferCopy) {
    auto& g = *static_cast<GeneratorRecord*>(record);
    g.wait = 0;
    g.remaining = 3;
    g.index = 0;
    g.header.state = enemy_warp_strafer_generator_run;
    return 0;
}

i32 enemy_warp_strafer_generator_run(void* record) {
    auto& g = *static_cast<GeneratorRecord*>(record);
    if (!generator_turn(&g)) return 0;
    // The first child gets the item bits alone, so its low byte is 0 and it becomes the leader.
    // Later ones get their index as the variant and carry no item.
    const u32 child = g.index == 0 ? g.header.parameter & kItemBitsMask : u32(g.index);
    generator_spawn(&g, kind_type_id(kWarpStraferRows[kWarpStraferStage3]), child);
    return 0;
}
