/*
 * Drives one enemy through a chain of states that share one record, each storing its successor in
 * header.state. Stage 6 starts in wander and other stages in enter; both pass to rise, then
 * attack, leave and end. The live states take damage first, which diverts to the death path, then
 * set velocity and angles and finish in move_draw, which moves, submits the collision sphere and
 * draws. A call that changes a live state returns 1 without moving or drawing. The same counters,
 * speed and heading serve several states, so a hand-over resets the counters before the next state
 * reads them.
 */
#include "game/enemies/kinds/folding_gunship.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/gunship_common.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

static_assert(ends_through<ModelsAfterHeader<7>>(offsetof(FoldingGunshipRecord, models)),
              "the end state frees the instances through this prefix");

// Four frames of a glow, looping (texture page 42, CLUT 0x45B1).
constexpr i16 uv(i32 u, i32 v) { return i16(u | v << 8); }
// Both bytes hold -16, giving 0xF0F0. Without the casts to u8 the sign bits of the low byte would
// fill the high one: -16 | -16 << 8 comes out as 0xFFF0.
constexpr i16 kJetCorner = i16(u8(-16) | u8(-16) << 8);
const AnimScriptEntry kFoldingJetScript[] = {
    {{i16(0x45B1), 42, uv(64, 192), uv(95, 223), kJetCorner, 1}},
    {{i16(0x45B1), 42, uv(96, 192), uv(127, 223), kJetCorner, 1}},
    {{i16(0x45B1), 42, uv(128, 192), uv(159, 223), kJetCorner, 1}},
    {{i16(0x45B1), 42, uv(160, 192), uv(191, 223), kJetCorner, 1}},
    {{-4, kAnimJump, 0, 0, 0, 0}},
};

namespace {

// Offsets in the body's own axes, in geometry units. The attack volley alternates between entries
// 0 and 1 at the nose; the pairs fired while leaving use 2 and 3 at the sides.
constexpr LongVector kMuzzles[4] = {{240, 60, -54}, {240, -60, -54}, {0, 210, 0}, {0, -210, 0}};
constexpr LongVector kJets[3] = {{-80, 64, 96}, {-80, -64, 96}, {68, 0, 96}};
// Indexed by pattern. The test is "greater than" on a counter that starts at 0, so 45 gives 46
// frames of wandering before the rise.
constexpr i16 kWanderFrames[3] = {45, 150, 240};
// Indexed by the shots still to fire, counting down to 1, so entry 0 of both angle tables goes
// unread. The highest index is 20; patterns 0 and 1 load (rank >> 4) + 4 shots, which stays within
// it up to a rank of 271.
constexpr i16 kAngleA[21] = {0,     7168,  -7168, 5376,  -5376, 3584,  -3584, 1792, -1792, 0,   0,
                             -896,  896,   -2688, 2688,  -4480, 4480,  -6272, 6272, -8064, 8064};
constexpr i16 kAngleB[21] = {8064,  -6144, 6144,  -5120, 5120,  -4096, 4096,  -3072, 3072, -2048, 2048,
                             -1024, 1024,  0,     0,     -1024, 1024,  -2048, 2048,  -3072, 3072};
constexpr u32 kExplosionColour[3] = {debris_rgb(0x50, 0x98, 0x80), debris_rgb(0x80, 0x88, 0xB0),
                                     debris_rgb(0xB8, 0x88, 0xA8)};
// One row per pattern. Variant 0 is left in the model's own CLUTs, so row 0 serves the later
// variants of pattern 0, such as 3 and 6.
constexpr u32 kRecolour[3][5] = {
    {clut_pair(0x4039, 0x4075), clut_pair(0x40B9, 0x4076), clut_pair(0x403A, 0x4077), clut_pair(0x4038, 0x4078), 0},
    {clut_pair(0x4035, 0x40B5), clut_pair(0x4036, 0x40B6), clut_pair(0x4037, 0x40B7), clut_pair(0x4038, 0x40B8), 0},
    {clut_pair(0x4035, 0x4039), clut_pair(0x4036, 0x40B9), clut_pair(0x4037, 0x403A), clut_pair(0x4038, 0x4038), 0},
};
// Rows 1 and 2 begin with the CLUTs that the same rows of kRecolour put on the model (0x40B5 and
// 0x4039 in place of 0x4035), so the two tables have to change together.
constexpr u32 kFlash[3][5] = {
    {clut_pair(0x4035, 0x4075), clut_pair(0x4036, 0x4076), clut_pair(0x4037, 0x4077), clut_pair(0x4038, 0x4078), 0},
    {clut_pair(0x40B5, 0x4075), clut_pair(0x40B6, 0x4076), clut_pair(0x40B7, 0x4077), clut_pair(0x40B8, 0x4078), 0},
    {clut_pair(0x4039, 0x4075), clut_pair(0x40B9, 0x4076), clut_pair(0x403A, 0x4077), clut_pair(0x4038, 0x4078), 0},
};
constexpr i8 kFlashParts[] = {0, 1, 2, 3, 4, 5, 6, -1};
constexpr u32 kSilent = u32(kEffectSilent) << 16;
constexpr u32 kScore = 700;
// Frames between turns while wandering. Pattern 0 rises before its timer gets to 72 and so makes
// no turn; pattern 1 turns at frames 72 and 144, pattern 2 at 216 as well.
constexpr i16 kWanderInterval = 72;
constexpr FallBursts kFallBursts{.period = 10, .offset_mask = 0xFFF, .loud_period = 24, .burst_scale = 4096,
                                 .burst_bias = -512, .flash_scale = 1536, .flash_bias = -512, .mirrored_flash = true};
constexpr FinalBlast kFinalBlast{.flash_scale = 4096, .burst_scale = 8192, .bias = -256, .debris_size = 8192,
                                 .debris_speed = 6144, .debris_packed = 4};

FoldingGunshipRecord& rec(void* record) { return *static_cast<FoldingGunshipRecord*>(record); }
LongVector* position_of(FoldingGunshipRecord& g) { return reinterpret_cast<LongVector*>(g.header.position); }
LongVector* velocity_of(FoldingGunshipRecord& g) { return reinterpret_cast<LongVector*>(g.header.velocity); }
// Maps a model index to its node: 0 is the body, 1 to 6 are pods 0 to 5. The same numbering runs
// through models, so pod k is drawn with models[1 + k].
CoordNode* node_of(FoldingGunshipRecord& g, i32 k) {
    return k == 0 ? &g.body_node : &g.pods[k - 1];
}
i32 pattern(const FoldingGunshipRecord& g) { return g.variant % 3; }
bool stage6() { return g_stage_id == kStage6; }

// The speed that takes it to the point ahead of the player: about the
// distance there, plus a little. The differences and squares wrap at 32
// bits, as the original's do (a position far off, from damaged data, gives
// a wrapped speed, never a fault).
i32 approach_speed(const EnemyRecord& e) {
    // Works on the differences divided by 16 and leaves out the square root, so the speed grows
    // with the square of the distance. With 40,960 units to go, 2560 squared >> 16 is 100 and the
    // speed 356; at twice that distance it is 656.
    const i32 dy = i32(u32(40960) - u32(e.position[1])) >> 4;
    const i32 dx = i32(u32(g_camera_state.follow_value) - u32(e.position[0])) >> 4;
    return (i32(u32(dy) * u32(dy) + u32(dx) * u32(dx)) >> 16) + 256;
}

// The common exit of wander and enter. The craft first travels where its nose points, because
// travel_heading is taken from the current angle, and climbs at 64 until rise takes over the
// vertical speed. The turn limit drops from 2048 to 768, so the nose follows the player more
// slowly than it turned before.
void start_rise(FoldingGunshipRecord& g) {
    EnemyRecord& e = g.header;
    g.frame_counter = g.fire_timer = 0;
    e.velocity[2] = 64;
    g.travel_heading = e.angles[2];
    g.facing.max_speed = 768;
    g.speed = approach_speed(e);
    e.state = folding_gunship_rise;
}

void face_player(FoldingGunshipRecord& g) {
    AimPoint a{g.header.position[0], g.header.position[1], g.header.position[2], 0};
    // The aim angle is in 4,096 per turn, the record's angles in 65,536, hence the factor 16. The
    // nose gets the follower's current value and not the target, so the turn towards the player is
    // spread over frames.
    g.facing.target = u16(aim_at_player(3, &a) * 16);
    approach_angle(&g.facing);
    g.header.angles[2] = g.facing.current;
}

void fire_shot(FoldingGunshipRecord& g, i32 r) {
    LongVector p;
    // r is the number of shots left, counting down, so its lowest bit swaps the muzzle from shot
    // to shot and the angle tables are walked backwards.
    folding_gunship_muzzle_point(&g, &p, r & 1);
    const u16 z = g.header.angles[2];
    switch (pattern(g)) {
        // A fan around the nose whose sides alternate: with r = 4 the heading is z - 5376 (about
        // 30 degrees), with r = 3 it is z + 5376.
        case 0: {
            const AnglePair pair{u16(z + kAngleA[r]), 0};
            spawn_shot_ex(2, nullptr, &p, 5, &pair, 1, 1, u16(-32), 0x2010000);
            break;
        }
        // Even shots go a quarter turn to one side of the nose and odd ones to the other, with the
        // second angle mirrored to match. The last argument shrinks as the volley runs: for four
        // shots it is 48, 36, 24, 12. The max keeps a zero shot_count from dividing.
        case 1: {
            const AnglePair pair = (r & 1) == 0 ? AnglePair{u16(z + 16384), u16(-16384 - kAngleB[r])}
                                                : AnglePair{u16(z - 16384), u16(16384 - kAngleB[r])};
            spawn_shot(5, &p, 5, &pair, 3, u16(-128), u32(r * 48 / std::max<i32>(g.shot_count, 1)));
            break;
        }
        // Uses the first table doubled and negated. A volley of two fires at z + 14336 and then z
        // - 14336, nearly 79 degrees to either side.
        default: {
            const AnglePair pair{u16(z - 2 * kAngleA[r]), 0};
            spawn_shot_ex(3, nullptr, &p, 5, &pair, i16(i32(g_rank) + 640), u16((i32(g_rank) >> 4) + 16), 0,
                          0x30004);
            break;
        }
    }
}

// Moves and draws one flung pod for a frame, then bursts it once when the fall's frame counter
// reaches its life. The node's local matrix serves here as the pod's own place in geometry units
// and is carried from frame to frame, so it must not be rebuilt from the body.
void draw_pod_flight(FoldingGunshipRecord& g, i32 k) {
    CoordNode& n = g.pods[k];
    FoldingPodFlight& f = g.flights[k];
    if (f.life < 0) return;
    ModelInstance* m = &g.models[1 + k];
    if (g.frame_counter < f.life) {
        Matrix turn{};
        // The spin is drawn from 192 to 255, which makes the turn about x 0 to -63 of 4,096 per
        // frame and the turn about z half of that.
        rot_matrix_x(192 - f.spin, &turn);
        rotate_matrix_z((192 - f.spin) >> 1, &turn);
        multiply_matrix_left(&n.local, &turn);
        // The step runs along the pod's own x axis, so the path bends as the pod tumbles.
        const LongVector along{f.speed, 0, 0};
        LongVector step;
        apply_matrix_long(&n.local, &along, &step);
        n.local.t[0] += step.x;
        n.local.t[1] += step.y;
        // An upward step is cut to 0 and 16 is taken off, so a pod sinks however it is turned: a
        // step of 100 becomes -16, a step of -40 becomes -56.
        n.local.t[2] += std::min(step.z, 0) - 16;
        setup_object_play_depthlit_due_b(&n.local, m);
        model_draw_biased(m, -128);
        const LongVector at{n.local.t[0] * 32, n.local.t[1] * 32, n.local.t[2] * 32};
        if (g.frame_counter % 10 == 0) spawn_effect_at(kEffectBurstSprite | kSilent, &at, &g_zero_vector, 5120, -32);
        if (f.speed > 64) f.speed -= f.speed >> 6;
        return;
    }
    // The explosion and debris appear at the pod, the flash at the body. Setting life to -1
    // afterwards makes later calls return at once, so this part runs a single time per pod.
    const LongVector at{n.local.t[0] * 32, n.local.t[1] * 32, n.local.t[2] * 32};
    spawn_effect_at(kEffectExplosionSprite1b, &at, &g_zero_vector, 7168, -32);
    spawn_effect_at_world(kEffectFlashShort, position_of(g), velocity_of(g), 3072, -128);
    spawn_effect_at_point(&at, &g_zero_vector, 16, &kExplosionColour[pattern(g)], 4096, 4096, 4);
    f.life = -1;
}

}  // namespace

const std::array<EnemyKindRows, kFoldingCopyCount> g_folding_gunship_rows =
    kind_copy_rows<FoldingGunshipRecord, NoKindGenerator, 0x50000, kFoldingRows, folding_gunship_init, nullptr>();

// ---- Init ----------------------------------------------------------------------------------------

i32 folding_gunship_init(void* record, FoldingCopy copy) {
    FoldingGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kFoldingRows[copy].model_file, 2));
    // Without the models nothing below is set up: the state is left as it was and the enemy is not
    // reported as appeared.
    if (!kind_models_build(&e, g.models, 7, model)) return 0;
    g.variant = u8(e.parameter);
    coord_init(nullptr, &g.body_node);
    // The pods hang on the body node, so their matrices are relative to it until the death. The
    // recolouring is done for both packet buffers; patching one would make the colours alternate
    // from frame to frame.
    for (i32 k = 0; k < 7; ++k) {
        g.models[k].node = node_of(g, k);
        if (k > 0) coord_init(&g.body_node, node_of(g, k));
        if (g.variant != 0)
            for (u32 buffer = 0; buffer < 2; ++buffer) model_patch_clut(&g.models[k], kRecolour[pattern(g)], buffer);
    }
    shape_init_sphere(&g.shape, position_of(g), 6144);
    target_init(&g.target, position_of(g), kFoldingHitPoints, 24);
    u16 facing;
    if (stage6()) {
        // The spawn position is a world point here. It is kept in the anchor, and position becomes
        // the camera's view of that point, as in each later frame of the wander.
        for (i32 i = 0; i < 3; ++i) g.anchor[i] = e.position[i];
        world_to_camera(e.position, g.anchor);
        // 16384 is a quarter turn, straight up the playfield; the low variants lean 45 degrees to
        // a random side of it.
        facing = 16384;
        if (g.variant < 3) facing = u16(facing + ((library_rand() & 1) ? 8192 : -8192));
        g.speed = 1152;
    } else {
        const u32 side_bits = (e.parameter >> 8) & 15;
        i16 side;
        if (side_bits == 1) side = 184;
        else if (side_bits != 0) side = -184;
        else side = g_players[0].x >= g_camera_state.follow_value ? -184 : 184;
        // A depth of 0 stands for the default start below the play plane.
        if (e.position[2] == 0) e.position[2] = -32768;
        i32 at[3];
        // Places the craft at the chosen screen edge for its depth, scaling geometry units by 32
        // to world units. If the point cannot be mapped, the spawn position stands.
        if (screen_point_to_playfield(side, 120, e.position[2] >> 5, g_camera_state.eye_offset_x_gu, at))
            for (i32 i = 0; i < 3; ++i) e.position[i] = at[i] * 32;
        g.speed = 2048;
        // Both headings lean inwards: from the left edge 12288 (67.5 degrees) carries it to the
        // right, from the right edge 20480 (112.5 degrees) to the left.
        facing = e.position[0] < 1 ? 12288 : 20480;
    }
    e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
    e.angles[0] = e.angles[1] = 0;
    e.angles[2] = facing;
    g.travel_heading = facing;
    g.flash_state = -1;
    g.tilt_x = g.tilt_y = {0, 0, 0, 128};
    // Current and target start equal, so the nose holds still until a state sets a new target.
    g.facing = {facing, facing, 0, 2048};
    g.volley_interval = kWanderInterval;
    g.frame_counter = g.fire_timer = g.shot_count = g.shots_left = 0;
    g.pod_angle = g.pod_extension = g.alive = 0;
    for (ObjectHandle& h : g.glows) h.slot = kNoSlot;
    // The jets and their fade counter are set up for stage 6 alone, so whatever touches them has
    // to test the stage first, as move_draw does. They start black and are faded in.
    if (stage6()) {
        for (FoldingJet& j : g.jets) {
            anim_sprite_init(&j.sprite, kFoldingJetScript);
            sprite_anim_set_mode(&j.sprite, kAnimCull);
            for (PacketFT4& q : j.sprite.quads) set_packet_semi_transparent(&q, 1);
            j.colour[0] = j.colour[1] = j.colour[2] = 0;
        }
        g.jet_fade = 0;
    }
    enemy_appeared(&e);
    e.state = stage6() ? folding_gunship_wander : folding_gunship_enter;
    return 0;
}

// ---- Live states ---------------------------------------------------------------------------------

i32 folding_gunship_wander(void* record) {
    FoldingGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!folding_gunship_damage(&g)) return folding_gunship_death_start(&g);
    // Checked before the turn logic, so position still holds the last camera view of the anchor.
    // From here the rise moves position itself, and the anchor is no longer used.
    if (g.frame_counter > kWanderFrames[pattern(g)]) {
        start_rise(g);
        for (FoldingJet& j : g.jets) j.colour[0] = j.colour[1] = j.colour[2] = 128;
        spawn_effect_type37(position_of(g), 12288, -256, 0);
        se_play(13, 2);
        return 1;
    }
    if (g.fire_timer >= g.volley_interval) {
        g.fire_timer = 0;
        u16 heading = 16384;
        if (g.variant < 3) heading = u16(heading + ((library_rand() & 1) ? 8192 : -8192));
        // Takes the anchor anew from the current position, so that the side tests below see where
        // the craft is in the world. Beyond 65,536 on the right a heading of 8192 becomes -40960,
        // which is 24576 as an unsigned angle: the same lean to the left.
        camera_to_world(g.anchor, e.position);
        // Kept over the playfield: a turn outward at a side is mirrored.
        if (heading <= 16384 && g.anchor[0] > 65536) heading = u16(-32768 - heading);
        else if (heading > 16384 && g.anchor[0] < -65536) heading = u16(-32768 - heading);
        g.alive = 1;
        g.facing.target = heading;
    }
    // The velocity uses the angle drawn last frame; the new one is stored further down. Speed
    // fades by a 64th a frame (1152, 1134, ...) until a turn is finished.
    velocity_along(e.velocity, e.angles[2], g.speed);
    if (g.speed > 64) g.speed -= g.speed >> 6;
    // The mark set with a new heading makes this fire once per turn: when the follower reports 0,
    // the craft surges to 1152 again and then coasts.
    if (approach_angle(&g.facing) == 0 && g.alive == 1) {
        g.alive = 0;
        g.speed = 1152;
    }
    ++g.fire_timer;
    ++g.frame_counter;
    e.angles[2] = g.facing.current;
    folding_gunship_move_draw(&g);
    return 0;
}

i32 folding_gunship_enter(void* record) {
    FoldingGunshipRecord& g = rec(record);
    if (!folding_gunship_damage(&g)) return folding_gunship_death_start(&g);
    if (g.frame_counter > 60) {
        start_rise(g);
        return 1;
    }
    // Holds full speed for the first 31 frames and then sheds a 32nd per frame, down to about 128.
    if (g.frame_counter > 30 && g.speed > 128) g.speed -= g.speed >> 5;
    folding_gunship_steer(&g);
    ++g.frame_counter;
    folding_gunship_move_draw(&g);
    return 0;
}

i32 folding_gunship_rise(void* record) {
    FoldingGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!folding_gunship_damage(&g)) return folding_gunship_death_start(&g);
    // Arrival at the play plane. The height is snapped to 0, and the volley is spread over 80
    // frames: at rank 0 patterns 0 and 1 get 4 shots, 20 frames apart. Pattern 2 gets one shot
    // plus one for each 64 of rank.
    if (e.position[2] > 0) {
        g.frame_counter = 0;
        e.state = folding_gunship_attack;
        e.position[2] = e.velocity[2] = 0;
        g.shot_count = i16(pattern(g) == 2 ? (i32(g_rank) >> 6) + 1 : (i32(g_rank) >> 4) + 4);
        g.volley_interval = i16(80 / g.shot_count);
        g.fire_timer = 1;
        if (pattern(g) != 1)
            for (ObjectHandle& h : g.glows) spawn_effect_type27(&h, 6);
        se_play(3, 10);
        return 1;
    }
    i32& vz = e.velocity[2];
    // Climbs faster and faster up to 1024 while deep below the plane, then loses a 16th a frame
    // down to about 128, so that it settles onto the plane instead of shooting past.
    if (e.position[2] < -14336) {
        vz = std::min(vz + 32, 1024);
        if (stage6() && g.frame_counter % 4 == 0 && g.frame_counter <= 16) {
            const i32 dx = (library_rand() & 0x3FFF) - 8191;
            const i32 dy = (library_rand() & 0x3FFF) - 8191;
            const LongVector at{e.position[0] + dx, e.position[1] + dy, e.position[2]};
            const LongVector v{e.velocity[0], e.velocity[1], -vz};
            spawn_effect_at_world(kEffectSmallSprite12, &at, &v, 0x2000, -256);
        }
    } else if (vz > 128) {
        vz -= vz >> 4;
    }
    g.pod_angle = i16(std::max(g.pod_angle - 32, -2048));
    const LockTarget& t = g.target;
    // Once the lock point is within this box on the screen the craft brakes by a quarter per
    // frame. The screen point dates from the last target_update, one frame back.
    if (t.screen_x >= -32 && t.screen_x <= 32 && t.screen_y >= 16 && t.screen_y <= 80) {
        if (g.speed > 128) g.speed -= g.speed >> 2;
    } else {
        const i32 a = fixed_atan2(40960 - e.position[1], g_camera_state.follow_value - e.position[0]);
        // The difference is wrapped into -2048 to 2047, so the turn takes the shorter way. With a
        // heading of 1024 and a bearing of 1536, d is -512 and the heading gains 2048. That step
        // equals the dead zone of 128 in the coarser unit, so a correction cannot swing past the
        // bearing.
        i32 d = (g.travel_heading >> 4) - a;
        d = ((d + 2048) & 4095) - 2048;
        if (std::abs(d) > 128) g.travel_heading = u16((g.travel_heading & ~15) + (d > 0 ? -2048 : 2048));
    }
    folding_gunship_steer(&g);
    face_player(g);
    folding_gunship_move_draw(&g);
    ++g.frame_counter;
    return 0;
}

i32 folding_gunship_attack(void* record) {
    FoldingGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!folding_gunship_damage(&g)) return folding_gunship_death_start(&g);
    // Leaves for the side of the screen it is already on, while the nose turns to 0xC000, back
    // down the playfield. Timer and interval both start at 30, so the first pair of shots is due
    // in the first frame of leaving.
    if (g.frame_counter > 120) {
        g.frame_counter = 0;
        e.state = folding_gunship_leave;
        g.speed = 96;
        g.facing.target = 0xC000;
        g.travel_heading = g.target.screen_x >= 0 ? 0 : 0x8000;
        g.shot_count = i16(g_encroachment_tier + 1);
        g.volley_interval = 30;
        g.fire_timer = 30;
        se_play(3, 10);
        return 1;
    }
    g.pod_angle = i16(std::max(g.pod_angle - 32, -2048));
    g.pod_extension = i16(std::min(g.pod_extension + 2, 48));
    // The volley is armed here, after the pods have had time to open; until then shots_left is 0
    // and the modulo test fires nothing. With an interval of 20 and a timer one ahead of the frame
    // counter, four shots fall on frames 59, 79, 99 and 119, just inside the state's 120.
    if (g.frame_counter == 40) g.shots_left = g.shot_count;
    if (g.fire_timer % g.volley_interval == 0 && g.shots_left >= 1) {
        fire_shot(g, g.shots_left);
        --g.shots_left;
        // Giving up the handle ends the tracking of that glow: the branch below skips negative
        // slots. Two shots in a row release both.
        g.glows[g.shots_left & 1].slot = kNoSlot;
    } else {
        for (i32 k = 0; k < 2; ++k) {
            if (g.glows[k].slot < 0) continue;
            LongVector p;
            folding_gunship_muzzle_point(&g, &p, k);
            effect27_set(&g.glows[k], &p, 4096, -256);
        }
    }
    if (g.speed > 128) g.speed -= g.speed >> 6;
    folding_gunship_steer(&g);
    // The nose is locked while shots remain, so the fan keeps its centre; before and after the
    // volley it follows the player.
    if (g.shots_left == 0) face_player(g);
    ++g.fire_timer;
    ++g.frame_counter;
    folding_gunship_move_draw(&g);
    return 0;
}

i32 folding_gunship_leave(void* record) {
    FoldingGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!folding_gunship_damage(&g)) return folding_gunship_death_start(&g);
    if (!folding_gunship_offscreen(&g)) return 1;
    g.speed = std::min(g.speed + 8, 768);
    approach_angle(&g.facing);
    e.angles[2] = g.facing.current;
    g.pod_angle = i16(std::min(g.pod_angle + 32, 0));
    g.pod_extension = i16(std::max(g.pod_extension - 2, 0));
    e.velocity[2] += 2;
    folding_gunship_steer(&g);
    // The test is for equality: at rank 0 or 1 the timer runs past 30 without a pair. Later pairs
    // come 30 frames apart and open wider: with 3 left the spread is 2048, then 4096, then 6144.
    if (g_rank > 1 && g.fire_timer == g.volley_interval && g.shot_count > 0) {
        const i32 spread = (4 - g.shot_count) * 2048;
        for (i32 k = 0; k < 2; ++k) {
            LongVector p;
            folding_gunship_muzzle_point(&g, &p, 2 + k);
            const AnglePair pair{u16(e.angles[2] + (k == 0 ? spread : -spread)), 0};
            spawn_shot(10, &p, 5, &pair, i16((i32(g_rank) >> 1) + 384), u16(-32), 0x4010000);
        }
        --g.shot_count;
        g.fire_timer = 0;
    }
    ++g.frame_counter;
    ++g.fire_timer;
    folding_gunship_move_draw(&g);
    return 0;
}

i32 folding_gunship_offscreen(FoldingGunshipRecord* g) {
    return kind_bounds_check(g->header, g->target, kFoldingTail.bounds, folding_gunship_end);
}

i32 folding_gunship_end(void* record) { return kind_end_next_frame<kFoldingTail>(record); }

// ---- Motion and drawing --------------------------------------------------------------------------

void folding_gunship_steer(FoldingGunshipRecord* g) {
    // Travel and nose are separate: the velocity follows travel_heading, while angles[2] may point
    // elsewhere. The bank is computed before move_draw, so the body matrix it gets is still last
    // frame's.
    velocity_along(g->header.velocity, g->travel_heading, g->speed);
    gunship_bank(g->header, g->body_node.local, &g->tilt_x, &g->tilt_y, true);
}

void folding_gunship_muzzle_point(FoldingGunshipRecord* g, LongVector* out, i32 muzzle) {
    LongVector p;
    // Rotates the offset by the body matrix of the last draw and scales it by 32 to world units.
    // Unrotated, muzzle 0 lies at (7680, 1920, -1728) from the position. The states call this
    // before moving, so matrix and position belong to the same frame.
    apply_matrix_long(&g->body_node.local, &kMuzzles[muzzle], &p);
    *out = {p.x * 32 + g->header.position[0], p.y * 32 + g->header.position[1], p.z * 32 + g->header.position[2]};
}

void folding_gunship_jets_update(FoldingGunshipRecord* g) {
    for (FoldingJet& j : g->jets) {
        const i32 k = i32(&j - g->jets);
        LongVector p;
        apply_matrix_long(&g->body_node.local, &kJets[k], &p);
        const i32 at[3] = {p.x * 32 + g->header.position[0], p.y * 32 + g->header.position[1],
                           p.z * 32 + g->header.position[2]};
        // The counter doubles as brightness up to 64. After that the stored colour is left alone,
        // so a value written later, such as the 128 set on leaving the wander, stays.
        if (g->jet_fade <= 64) j.colour[0] = j.colour[1] = j.colour[2] = u8(g->jet_fade);
        for (PacketFT4& q : j.sprite.quads) {
            q.r = j.colour[0];
            q.g = j.colour[1];
            q.b = j.colour[2];
        }
        ScreenPoint sp{};
        // A jet that cannot be projected is skipped for this frame, and its animation waits too.
        // The fade goes on, since it is counted once per call outside the loop.
        if (project_point(&sp, 0, at, -128) < 0) continue;
        const i16 xy[2] = {sp.x, sp.y};
        sprite_anim_step(&j.sprite, xy, sp.ot_entry, u16(sp.scale), 0);
    }
    ++g->jet_fade;
}

void folding_gunship_move_draw(FoldingGunshipRecord* g) {
    EnemyRecord& e = g->header;
    const bool wandering = e.state == folding_gunship_wander;
    if (wandering) {
        // While wandering the velocity moves the world anchor and position is derived from it, so
        // the camera's own motion shifts the craft on the screen. In the other states position is
        // moved directly.
        for (i32 i = 0; i < 3; ++i) g->anchor[i] += e.velocity[i];
        world_to_camera(e.position, g->anchor);
    } else {
        for (i32 i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    }
    if (g->target.hit_points >= 0) {
        shape_submit_sphere(&g->shape);
        target_update(&g->target);
    }
    // The body matrix has to be stored before the jets are updated, because they are placed
    // through it.
    Matrix body{};
    kind_matrix(e, &body);
    g->body_node.local = body;
    coord_set_root(&g->body_node);
    if (stage6() && e.state != folding_gunship_death_fall) folding_gunship_jets_update(g);
    if (g->alive >= 0) {
        // The wandering craft can be hit and locked, as the sphere and target were handled above,
        // but its models are not drawn.
        if (wandering) return;
        for (i32 k = 0; k < 6; ++k) {
            CoordNode& n = g->pods[k];
            // The local matrix is rewritten each frame, so the node's cached result is marked
            // stale.
            n.valid = 0;
            // Pods 0 and 1 stay fixed to the body. Pods 2 to 5 swing about y from 12 units below
            // it, and 4 and 5 also slide out, to -60 when fully extended.
            if (k < 2) {
                n.local = g_identity_matrix;
                continue;
            }
            rot_matrix_y(g->pod_angle, &n.local);
            n.local.t[0] = n.local.t[1] = 0;
            n.local.t[2] = k < 4 ? -12 : -12 - g->pod_extension;
        }
        // One light level, from the body's depth, is used for all seven models, so the parts do
        // not differ in brightness.
        const i32 level = depth_light_level(body.t[2]);
        for (i32 k = 0; k < 7; ++k) {
            setup_node_play_levellit_due(node_of(*g, k), &g->models[k], level);
            model_draw_biased(&g->models[k], -128);
        }
        return;
    }
    // After the death the body is drawn alone with its own matrix, and the pods fly on their own.
    setup_object_play_depthlit_due_b(&body, &g->models[0]);
    model_draw_biased(&g->models[0], 0);
    for (i32 k = 0; k < 6; ++k) draw_pod_flight(*g, k);
}

// ---- Damage and destruction ----------------------------------------------------------------------

i32 folding_gunship_damage(FoldingGunshipRecord* g) {
    u8 hit = 0;
    if (!gunship_body_damage(g->header, g->target, g->shape, kScore, 0x2000, -256, &hit, true)) return 0;
    // Reached only while it is still alive. The row has to match the recolouring of the variant,
    // hence the pattern.
    model_parts_flash_pairs(&g->flash_state, g->models, hit, kFlash[pattern(*g)], kFlashParts);
    return 1;
}

i32 folding_gunship_death_start(FoldingGunshipRecord* g) {
    EnemyRecord& e = g->header;
    shot_pool_cancel_all();
    vibration_request(144, 16);
    // A wandering craft has no visible models to break up, so it skips the fall and explodes in
    // the next state. The old state must be read here, before it is replaced.
    if (e.state == folding_gunship_wander) {
        g->frame_counter = 0;
        e.state = folding_gunship_explode_now;
        return 1;
    }
    spawn_effect_at(kEffectBurstSprite, position_of(*g), velocity_of(*g), 4096, -128);
    spawn_effect_at(kEffectFlashShort, position_of(*g), velocity_of(*g), 4096, -128);
    for (i32 k = 0; k < 6; ++k) {
        CoordNode& n = g->pods[k];
        FoldingPodFlight& f = g->flights[k];
        // The pods change from body-relative to absolute matrices: they start at the body's
        // position in geometry units, with a random turn about each axis.
        n.local.t[0] = e.position[0] >> 5;
        n.local.t[1] = e.position[1] >> 5;
        n.local.t[2] = e.position[2] >> 5;
        const i32 ax = library_rand() >> 3;
        rot_matrix_x(ax, &n.local);
        rotate_matrix_y(library_rand() >> 3, &n.local);
        rotate_matrix_z(library_rand() >> 3, &n.local);
        f.speed = (library_rand() & 0x3FF) + 1536;
        f.spin = (library_rand() & 0x3F) + 192;
        // A life of 32 to 63 frames ends within the 64 frames of the fall, so even the
        // longest-lived pod bursts, on frame 63, before the final blast. A longer life would let
        // it vanish without a burst.
        f.life = (library_rand() & 0x1F) + 32;
    }
    e.velocity[2] = 0;
    g->frame_counter = 0;
    // -1 switches move_draw to the broken-up drawing, which needs the pod matrices and flights
    // filled in above.
    g->alive = -1;
    // The heading field now holds the roll direction. A nose at 20480 is 4096 past straight up and
    // gives -1, stored as 0xFFFF and read back through i16; a nose at 16384 or just below gives 1.
    g->travel_heading = i16(e.angles[2] - 16384) < 1 ? 1 : u16(-1);
    e.state = folding_gunship_death_fall;
    return 1;
}

i32 folding_gunship_death_fall(void* record) {
    FoldingGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (g.frame_counter >= 64) {
        gunship_final_blast(e, kFinalBlast, &kExplosionColour[pattern(g)]);
        e.state = folding_gunship_end;
        return 0;
    }
    gunship_fall_bursts(e, g.frame_counter, kFallBursts);
    // Called with no new hit, so that a flash begun before the death can run on.
    model_parts_flash_pairs(&g.flash_state, g.models, 0, kFlash[pattern(g)], kFlashParts);
    // Rolls by 256 a frame, a quarter turn over the 64 frames, while the sideways speed fades and
    // the sinking grows by 8 a frame.
    e.angles[1] = u16(e.angles[1] + i16(g.travel_heading) * 256);
    e.velocity[0] -= e.velocity[0] >> 7;
    e.velocity[1] -= e.velocity[1] >> 6;
    e.velocity[2] -= 8;
    folding_gunship_move_draw(&g);
    ++g.frame_counter;
    return 0;
}

i32 folding_gunship_explode_now(void* record) {
    FoldingGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    spawn_effect_type37(position_of(g), 12288, -128, 1);
    spawn_effect_at_point(position_of(g), velocity_of(g), 16, nullptr, 8192, 6144, 4);
    // Six sprites start at random points up to about 16,384 to the sides and 4,096 to 20,479 above
    // the craft, then fall past it. The state replaces itself at the end, so this happens once.
    const LongVector fall{0, 0, -768};
    for (i32 k = 0; k < 6; ++k) {
        const i32 dx = (library_rand() & 0x7FFF) - 16383;
        const i32 dy = (library_rand() & 0x7FFF) - 16383;
        const i32 dz = 4096 + (library_rand() & 0x3FFF);
        const LongVector at{e.position[0] + dx, e.position[1] + dy, e.position[2] + dz};
        spawn_effect_at_world(kEffectSmallSprite12, &at, &fall, 0x2000, -256);
    }
    se_play(13, 3);
    vibration_request(176, 8);
    e.state = folding_gunship_end;
    return 0;
}
