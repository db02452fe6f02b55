/*
 * Runs a large ship enemy through its whole life: building models and node tree, flying a timed
 * course of attack modes, taking damage, and escaping or blowing up. Control passes through the
 * state function kept in the record: init installs claw_cruiser_run, which hands over to
 * claw_cruiser_destroyed and then claw_cruiser_dying, or to the end state on escape. A live frame
 * settles damage first, then reads the course, steers, runs one attack mode and finally places and
 * draws all parts in claw_cruiser_move_draw. Aiming and damage therefore work with the part points
 * stored by the previous frame's draw.
 */
#include "game/enemies/kinds/claw_cruiser.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/gunship_common.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/particle_burst.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

// The course: from the frame after `frame`, the heading's target and
// limit, the speed and the attack mode.
struct CourseRow {
    // Compared with a strict less-than, so a row for 300 takes effect on frame 301. Rows must stay
    // in rising order, because claw_cruiser_run looks only at the next one.
    i16 frame;
    // The heading counts 65,536 to a turn, so -16384 is a quarter turn. The limit becomes
    // max_speed of the heading's approach.
    i16 heading, limit;
    // Set at once when the row starts, then blended toward the speed of the row after it.
    i16 speed;
    // Picks the mode function in claw_cruiser_run. The mode timer restarts with each row, even
    // when the mode repeats as in the last two.
    i16 mode;
};
// Until the first row, mode 0 from init holds. A mode lasts until the next row starts: mode 2
// begins on frame 421 and mode 3 on frame 601, so the arms have 180 frames for an unfolding that
// takes 104.
constexpr CourseRow kCourse[] = {
    {300, -10240, 48, 1024, 1},   {420, -16384, 96, 1024, 2},  {600, -16384, 0, 896, 3},
    {760, -16384, 0, 896, 4},     {940, -11264, 128, 896, 5},  {1060, -11264, 0, 896, 3},
    {1220, -16384, 128, 768, 6},  {1380, -16384, 0, 768, 1},   {1560, -16384, 0, 1024, 7},
    {1800, -16384, 0, 1024, 7},
};
constexpr i16 kCourseRows = i16(std::size(kCourse));
// Pod numbers 1-4, by shot count mod 4 (row) and start pod (column).
constexpr u8 kPodOrder[4][4] = {{1, 4, 2, 3}, {2, 3, 1, 4}, {3, 2, 4, 1}, {4, 1, 3, 2}};
// Lowest and highest aim of each arm relative to the hull, 65,536 per turn: arm 0 swings from -135
// to 45 degrees and arm 1 is its mirror image.
constexpr i16 kArmAimRange[2][2] = {{-24576, 8192}, {-8192, 24576}};

// Geometry units; arm 0 first.
constexpr LongVector kPodMuzzles[2][2] = {{{76, 76, 198}, {-76, 76, 198}}, {{76, -76, 198}, {-76, -76, 198}}};
constexpr LongVector kGunOffset[2] = {{296, -213, 220}, {296, 213, 220}};
// Measured from the hull and not from the gun's node, so turning a gun does not move its lock
// target. It lies 122 units above the gun's offset.
constexpr LongVector kGunTargetPoint[2] = {{296, -213, 342}, {296, 213, 342}};
constexpr LongVector kGunMuzzle{115, 38, 76};
constexpr LongVector kShoulderOffset[2] = {{0, -190, 353}, {0, 190, 353}};
constexpr LongVector kElbowOffset[2] = {{0, -38, 0}, {0, 38, 0}};
// Given for arm 0; place_arm negates y for arm 1. The index also decides the axis a claw opens
// around.
constexpr LongVector kClawOffsets[4] = {{190, -152, -30}, {190, -76, 19}, {190, -228, 19}, {190, -152, 68}};
constexpr LongVector kHandMuzzle[2] = {{304, -152, 15}, {304, 152, 15}};
// Lock and collision point of an arm, relative to the shoulder node when unfolded or moving and to
// the folded node otherwise.
constexpr LongVector kArmPointUnfolded[2] = {{0, -190, 84}, {0, 190, 84}};
constexpr LongVector kArmPointFolded[2] = {{0, -228, 114}, {0, 228, 114}};
// Points on each pod's base that blow up in turn during the last part of the death, one step every
// 10 frames from 150 to 190.
constexpr LongVector kDyingBlastPoints[5] = {{300, 0, 95}, {600, 0, 95}, {900, 0, 95}, {1200, 0, 5}, {0, 0, 122}};

// Applied once by init to each model. The second values here are the first values of the flash
// tables below, so the flash pairs only match after this remap. A 0 ends each table.
constexpr u32 kRemap[] = {clut_pair(16692, 16820), clut_pair(16693, 16821), clut_pair(16694, 16822),
                          clut_pair(16695, 16823), clut_pair(16697, 16825), clut_pair(16950, 17078), 0};
constexpr u32 kHullPairs[] = {clut_pair(16820, 16884), clut_pair(16821, 16885), clut_pair(16822, 16886),
                              clut_pair(16823, 16887), clut_pair(16825, 16889), 0};
constexpr u32 kPodPairs[] = {clut_pair(16821, 16885), clut_pair(16822, 16886), clut_pair(16823, 16887), 0};
constexpr u32 kArmPairs[] = {clut_pair(16822, 16886), clut_pair(16825, 16889), clut_pair(17078, 17142), 0};
// Model indices that flash together; -1 ends each list.
constexpr i8 kHullParts[] = {0, 13, 14, 15, -1};
constexpr i8 kLidParts[kHullPods][2] = {{3, -1}, {6, -1}, {9, -1}, {12, -1}};
constexpr i8 kArmParts[2][9] = {{16, 17, 18, 19, 20, 21, 22, 23, -1}, {24, 25, 26, 27, 28, 29, 30, 31, -1}};
constexpr u32 kHullColour = debris_rgb(184, 136, 40);
constexpr u32 kPartColours[2] = {debris_rgb(112, 96, 136), debris_rgb(152, 144, 136)};

// burn_frames is the same constant that ends the fall counters in claw_cruiser_move_draw, so both
// sides agree on how long a loose part lasts.
constexpr PartFallLook kFall{.speed_mask = 0x1FF, .speed_base = 255, .burn_frames = kClawCruiserBurnFrames,
                             .blast_scale = 6144};
constexpr PartDebrisLook kDebris{.speed_base = 1024, .turn_base = 12289, .size_base = 3072};
constexpr i16 kDyingFrames = 192;

ClawCruiserRecord& rec(void* record) { return *static_cast<ClawCruiserRecord*>(record); }
LongVector vec(const i32 p[3]) { return {p[0], p[1], p[2]}; }
LongVector* velocity_of(ClawCruiserRecord& c) { return reinterpret_cast<LongVector*>(c.header.velocity); }
i32 camera_z() { return g_camera_state.angles[2]; }
// True when any killer bit is set in this frame's flags, which is the sign that the target's
// damage field counts.
bool locked_hit(const LockTarget& t) { return (t.frame_flags & kTargetKillerMask) != 0; }

// Needed before the ship dies or leaves, so that no lock stays on a target that will not be
// updated again.
void release_all(ClawCruiserRecord& c) {
    target_release_locks(&c.target);
    for (LockTarget& t : c.pod_target) target_release_locks(&t);
    for (LockTarget& t : c.arm_target) target_release_locks(&t);
    for (LockTarget& t : c.gun_target) target_release_locks(&t);
}

void detach(ClawCruiserRecord& c, i32 node, const i32 point[3]) {
    part_detach(&c.nodes[node], &c.falls[node], point, c.core_point, kFall);
}

// The seven parts of an unfolded arm.
template <class F>
void each_unfolded_part(i32 k, F f) {
    f(cruiser_shoulder_node(k));
    f(cruiser_elbow_node(k));
    f(cruiser_hand_node(k));
    for (i32 j = 0; j < 4; ++j) f(cruiser_claw_node(k, j));
}

// The slot test makes a repeated call harmless to beam_count. When the count reaches 0,
// claw_cruiser_move_draw stops the beam sound and sets it to -1, meaning idle.
void drop_beam(ClawCruiserRecord& c, i32 k) {
    if (c.beams[k].slot < 0) return;
    boss_beam_stop_copy3(&c.beams[k]);
    c.beams[k].slot = kNoSlot;
    --c.beam_count;
}
// Forgets the handle without a stop call: feed_bursts then no longer feeds the effect. The count
// works like beam_count.
void drop_burst(ClawCruiserRecord& c, i32 k) {
    if (c.bursts[k].slot < 0) return;
    c.bursts[k].slot = kNoSlot;
    --c.burst_count;
}

// Arm k comes off: an unfolded one loses its seven parts, its beam and its
// burst, a folded one its folded model.
void lose_arm(ClawCruiserRecord& c, i32 k) {
    // An arm still in motion counts as unfolded, since place_arm draws it with the same seven
    // parts. Callers pass only arms whose state is not negative, so an arm is lost once.
    if (c.arm_state[k] != kCruiserFolded) {
        each_unfolded_part(k, [&](i32 n) { detach(c, n, c.arm_point[k]); });
        drop_beam(c, k);
        drop_burst(c, k);
        c.arm_state[k] = kCruiserLostUnfolded;
    } else {
        detach(c, cruiser_folded_node(k), c.arm_point[k]);
        c.arm_state[k] = kCruiserLost;
    }
    // From here on the counter measures the fall of the loose parts.
    c.arm_counter[k] = 0;
}

void lose_pod(ClawCruiserRecord& c, i32 k) {
    detach(c, pod_lid_node(k), c.pod_point[k]);
    c.pod_state[k] = kCruiserLost;
    // The opening value of a lid is reused as the frame counter of its fall, so it has to start
    // again at 0.
    c.pod_open[k] = 0;
}

// The hand's placement for its beam or burst: the hand muzzle on the
// playfield as translation (geometry units), the hand's world rotation
// turned by minus the camera's z angle.
void hand_placement(ClawCruiserRecord& c, i32 k, Matrix* m) {
    i32 p[3];
    // This must come before the matrix product below: it resolves the hand node, whose world
    // matrix is read there.
    claw_cruiser_muzzle_point(&c, cruiser_hand_node(k), p, 4 + k, 0);
    LongVector at = vec(p);
    project_to_playfield_screen(&at, &at);
    Matrix turn{};
    rot_matrix_z(-camera_z(), &turn);
    multiply_matrix(&turn, &c.nodes[cruiser_hand_node(k)].world, m);
    // The projected point is in units 32 times finer than geometry units.
    m->t[0] = at.x / 32;
    m->t[1] = at.y / 32;
    m->t[2] = at.z / 32;
}

void feed_bursts(ClawCruiserRecord& c, i16 bias) {
    for (i32 k = 0; k < 2; ++k) {
        if (c.bursts[k].slot < 0) continue;
        Matrix m{};
        hand_placement(c, k, &m);
        spawn_particle_burst_copy2(&c.bursts[k], &m, 12288, bias);
    }
}

// Every arm in at least the state given gets a burst; the burst sound
// when any came.
void start_bursts(ClawCruiserRecord& c, i16 from_state) {
    // Stays false when no arm qualifies or no effect could be spawned; then there is no sound to
    // start.
    bool any = false;
    for (i32 k = 0; k < 2; ++k) {
        if (c.arm_state[k] < from_state) continue;
        EffectRecord* e = spawn_effect(stage_type_id(0));
        if (!e) continue;
        effect_handle_store(&c.bursts[k], e);
        // The idle value is -1, so it is raised to 0 before counting: the first burst gives 1, the
        // second 2.
        c.burst_count = i16(std::max<i16>(c.burst_count, 0) + 1);
        any = true;
    }
    // With -1 instead of 0, claw_cruiser_move_draw does not try to stop a sound that was not
    // started.
    if (any) se_play(1, 56);
    else c.burst_count = -1;
}

void pod_fire_setup(ClawCruiserRecord& c) {
    // Higher rank fires faster, and below 64 the interval is doubled. Rank 32 gives (64 - 7) * 2 =
    // 114 frames, rank 128 gives 64 - 31 = 33. The floor of 12 also keeps the callers' modulo away
    // from zero.
    i32 interval = 64 - ((i32(g_rank) - 1) >> 2);
    if (g_rank < 64) interval *= 2;
    c.fire_interval = i16(std::max(interval, 12));
    c.shot_count = 0;
    // Takes the highest pod index that is at least 256 position units from player 1 (16 after the
    // shift, squared 256). If no pod is that far away, the previous start pod stays.
    for (i32 k = kHullPods - 1; k >= 0; --k) {
        const i64 dx = (c.pod_point[k][0] - g_players[0].x) >> 4;
        const i64 dy = (c.pod_point[k][1] - g_players[0].y) >> 4;
        if (dx * dx + dy * dy >= 256) {
            c.start_pod = i16(k);
            break;
        }
    }
}

void pod_shot(ClawCruiserRecord& c) {
    // Each column of the table names every pod once, so four shots visit all four. With start_pod
    // 1 the order is pods 4, 3, 2, 1, so the start pod selects an order and is not itself always
    // first.
    const i32 k = kPodOrder[c.shot_count % 4][c.start_pod & 3] - 1;
    // A lost lid has a negative state and does not fire.
    if (c.pod_state[k] > 0) {
        i32 p[3];
        // The mode's low bit picks the muzzle row, and the muzzle's x side changes after each
        // round of four: shots 0 to 3 use one side, 4 to 7 the other.
        claw_cruiser_muzzle_point(&c, pod_lid_node(k), p, c.mode & 1, (c.shot_count / 4) % 2);
        const LongVector at = vec(p);
        const AnglePair pair{0, 0};
        spawn_shot(6, &at, 3, &pair, 4, u16(-64), 3);
    }
    // Counted even when the pod could not fire, so a lost pod leaves a gap in the rhythm and the
    // others do not speed up.
    ++c.shot_count;
}

// Only steps the guns toward their targets; the calling mode sets target and max_speed beforehand.
void turn_guns(ClawCruiserRecord& c) {
    for (AngleApproach& g : c.gun_aim) approach_angle(&g);
}

// The angle (4,096 a turn) from a camera-space point, on the playfield, to
// player 1.
i32 aim_from(const i32 point[3]) {
    LongVector p = vec(point);
    project_to_playfield_screen(&p, &p);
    AimPoint a{p.x, p.y, p.z, 0};
    return aim_at_player(3, &a);
}

void aim_arms(ClawCruiserRecord& c) {
    const u16 z = c.header.angles[2];
    for (i32 k = 0; k < 2; ++k) {
        if (c.arm_state[k] < 0) continue;
        AngleApproach& a = c.arm_aim[k];
        // Turns the playfield angle into one relative to the hull, in 65,536 units. With the
        // camera at 0, the hull at -16384 and an aim of -1024, the result is 16384 - 16384 = 0:
        // the arm points straight ahead. The cast to u16 makes the sum wrap by whole turns.
        a.target = u16(camera_z() * 16 - z + aim_from(c.arm_point[k]) * 16);
        approach_angle(&a);
        // Compared as a signed value, because the range reaches below zero while the angle is
        // stored unsigned. The target is left unclamped, so the arm rests at its limit while the
        // player is outside the range.
        a.current = u16(std::clamp<i32>(i16(a.current), kArmAimRange[k][0], kArmAimRange[k][1]));
    }
}

// Pods tilt their y toward a target by 64 a frame.
void tilt_pods(ClawCruiserRecord& c, bool home) {
    for (i32 k = 0; k < kHullPods; ++k) {
        // Away from home, the first two pods and the last two tilt in opposite directions. The min
        // and max below stop a pod exactly on its goal; from 0 to 6144 takes 96 frames.
        const i32 to = home ? g_pod_initial_tilt[k][1] : (k < 2 ? 6144 : -6144);
        i16& y = c.pod_tilt[k][1];
        y = i16(y < to ? std::min(y + 64, to) : std::max(y - 64, to));
    }
}

// Used while dying, when the damage functions that normally update the flashes no longer run. By
// then claw_cruiser_destroyed has made every pod and arm state negative.
void flashes_off(ClawCruiserRecord& c) {
    model_parts_flash_pairs(&c.flash, c.models, 0, kHullPairs, kHullParts);
    for (i32 k = 0; k < kHullPods; ++k)
        if (c.pod_state[k] != -2) model_parts_flash_pairs(&c.pod_flash[k], c.models, 0, kPodPairs, kLidParts[k]);
    for (i32 k = 0; k < 2; ++k)
        if (c.arm_state[k] < 0) model_parts_flash_pairs(&c.arm_flash[k], c.models, 0, kArmPairs, kArmParts[k]);
}

// ---- Attack modes -----------------------------------------------------------------------------

void mode_pods(ClawCruiserRecord& c) {
    // Lids start to open 50 frames before the fire setup at 200. Only folded lids are touched, so
    // a lost one stays lost.
    if (c.mode_timer == 150) {
        for (i16& s : c.pod_state)
            if (s == kCruiserFolded) s = kCruiserMoving;
        se_play(3, 3);
    }
    for (i32 k = 0; k < kHullPods; ++k) claw_cruiser_pod_step(&c, k, 0);
    if (c.mode_timer == 200) pod_fire_setup(c);
    // The timer test has to stand first: init leaves fire_interval at 0, and it is set only at
    // 200, so the modulo would divide by zero earlier.
    if (c.mode_timer > 200 && c.mode_timer % c.fire_interval == 0) pod_shot(c);
}

void mode_pod_fire(ClawCruiserRecord& c) {
    // Also restarts the shot count. The first shot follows in the same frame, since 0 is a
    // multiple of any interval.
    if (c.mode_timer == 0) {
        pod_fire_setup(c);
        for (AngleApproach& g : c.gun_aim) {
            g.target = 0;
            g.max_speed = 256;
        }
    }
    if (c.mode_timer % c.fire_interval == 0) pod_shot(c);
    turn_guns(c);
}

// Raises the ship, unfolds the arms and closes the pods, then starts the bursts. mode_close_arms
// undoes the movement.
void mode_open_arms(ClawCruiserRecord& c) {
    if (c.mode_timer == 0) {
        bool changed = false;
        for (i16& s : c.arm_state)
            if (s == kCruiserFolded) s = kCruiserMoving, changed = true;
        for (i16& s : c.pod_state)
            if (s == kCruiserUnfolded) s = kCruiserMoving, changed = true;
        if (changed) se_play(3, 3);
        se_play(3, 1);
    }
    tilt_pods(c, false);
    // Adds 55 * 352 = 19,360 in all. mode_close_arms subtracts the same amount over the same
    // count, so the two must be changed together.
    if (c.mode_timer < 55) c.header.position[2] += 352;
    for (i32 k = 0; k < 2; ++k) claw_cruiser_arm_step(&c, k, 0);
    for (i32 k = 0; k < kHullPods; ++k) claw_cruiser_pod_step(&c, k, 1);
    // Accepts moving arms because unfolding takes 104 steps (48 elbow, 24 hand, 32 claws) and
    // completes at timer 103, just after this point.
    if (c.mode_timer == 100) start_bursts(c, kCruiserMoving);
    feed_bursts(c, -256);
}

void mode_beams(ClawCruiserRecord& c) {
    const i32 rank = g_rank;
    if (c.mode_timer == 0) {
        // Bursts left from the mode before end here, so the hands are free for the beams.
        for (i32 k = 0; k < 2; ++k) drop_burst(c, k);
        for (AngleApproach& a : c.arm_aim) {
            a.speed = i16(a.speed / 2);
            // Limits how fast a firing arm can follow the player: rank 128 gives 128, or 64 while
            // the encroachment tier is 0.
            i32 limit = rank / 2 + 64;
            if (g_encroachment_tier == 0) limit /= 2;
            a.max_speed = u16(limit);
        }
        // Interval of the guns that stand in for missing beams; rank 128 gives 88 frames.
        c.fire_interval = i16(104 - rank / 8);
        c.gun_shot_count[0] = c.gun_shot_count[1] = 0;
        c.beam_phase = 0;
        c.beam_width = 512;
        c.beam_count = 0;
        bool any = false;
        for (i32 k = 0; k < 2; ++k) {
            // Only a fully unfolded arm gets a beam. For a folded or lost arm, or after a failed
            // spawn, the slot stays empty and the gun of that side is used below.
            if (c.arm_state[k] != kCruiserUnfolded) continue;
            i32 p[3];
            claw_cruiser_muzzle_point(&c, cruiser_hand_node(k), p, 4 + k, 0);
            const LongVector at = vec(p);
            const AnglePair pair{0, 0};
            ShotRecord* s = spawn_shot(i32(beam_type_id(kBeamStage6)), &at, 10, &pair, 0, u16(-64), 0);
            if (!s) continue;
            shot_handle_store(&c.beams[k], s);
            ++c.beam_count;
            any = true;
        }
        if (any) se_play(13, 0);
    }
    aim_arms(c);
    const u16 z = c.header.angles[2];
    for (i32 k = 0; k < 2; ++k) {
        // No beam on this side: its gun follows the player and fires single shots, from rank 64
        // up. The target uses the same hull-relative conversion as aim_arms.
        if (c.beams[k].slot < 0) {
            AngleApproach& g = c.gun_aim[k];
            g.target = u16((aim_from(c.gun_point[k]) + camera_z()) * 16 - z);
            approach_angle(&g);
            if (c.gun_shot_count[k] >= c.fire_interval && rank > 63) {
                i32 p[3];
                claw_cruiser_muzzle_point(&c, cruiser_gun_node(k), p, 6 + k, 0);
                LongVector at = vec(p);
                // Reverses that conversion: taking off the camera part and adding the hull angle
                // gives back the direction on the playfield.
                const AnglePair pair{u16(g.current - camera_z() * 16 + z), 0};
                spawn_shot_ex(3, nullptr, &at, 5, &pair, 1, u16((rank >> 4) + 16), u16(-32), 0x30000);
                c.gun_shot_count[k] = 0;
            }
            ++c.gun_shot_count[k];
        } else {
            Matrix m{};
            hand_placement(c, k, &m);
            // Keeps the beam on the hand and passes on its width. A zero result means the beam is
            // gone, so the handle is dropped and the count lowered; at 0 the sound is stopped in
            // claw_cruiser_move_draw.
            if (!boss_beam_set_copy3(&c.beams[k], &m, c.beam_width, c.beam_phase != 3 ? 1 : 0)) {
                c.beams[k].slot = kNoSlot;
                --c.beam_count;
            }
        }
    }
    // Ten frames before the mode's 160 are over. The slots are kept, and the loop above clears
    // each one when its beam reports that it has ended.
    if (c.mode_timer == 150)
        for (ObjectHandle& b : c.beams) boss_beam_stop_copy3(&b);
    // The width grows from 512 by a sixteenth a frame until it passes 4096 (35 steps), shrinks to
    // 2048 (12 steps), holds until timer 120 and then shrinks again. The change shows on the next
    // frame, since the beams were already placed above.
    switch (c.beam_phase) {
        case 0:
            if (c.mode_timer >= 30) c.beam_phase = 1;
            break;
        case 1:
            c.beam_width = i16(c.beam_width + c.beam_width / 16);
            if (c.beam_width > 4096) c.beam_phase = 2;
            break;
        case 2:
            c.beam_width = i16(c.beam_width - c.beam_width / 16);
            if (c.beam_width <= 2048) {
                c.beam_width = 2048;
                c.beam_phase = 3;
            }
            break;
        case 3:
            if (c.mode_timer >= 120) c.beam_phase = 4;
            break;
        default:
            c.beam_width = i16(c.beam_width - c.beam_width / 16);
            break;
    }
    boss_beam_palette_cycle_copy3();
}

// Gives -16383 to 16384, about a quarter turn to either side of the hull's direction.
void gun_target_random(AngleApproach& g) { g.target = u16((library_rand() & 0x7FFF) - 16383); }

void mode_arm_volley(ClawCruiserRecord& c) {
    if (c.mode_timer == 0) {
        // Rank 128 gives 20 frames between shots; from rank 176 the floor of 8 applies.
        c.fire_interval = i16(std::max(52 - i32(g_rank) / 4, 8));
        c.gun_shot_count[0] = c.gun_shot_count[1] = 0;
        for (AngleApproach& g : c.gun_aim) {
            gun_target_random(g);
            // Higher rank also turns the guns faster; rank 128 allows 512.
            g.max_speed = u16((g_rank + 128) * 2);
        }
    }
    turn_guns(c);
    const u16 z = c.header.angles[2];
    for (i32 k = 0; k < 2; ++k) {
        // Counted before the test, so an interval of 20 fires on the 20th frame and the count
        // starts again at 0.
        if (++c.gun_shot_count[k] < c.fire_interval) continue;
        i32 p[3];
        claw_cruiser_muzzle_point(&c, cruiser_gun_node(k), p, 6 + k, 0);
        LongVector at = vec(p);
        project_to_playfield_screen(&at, &at);
        const AnglePair pair{u16(c.gun_aim[k].current + z), 0};
        spawn_shot_ex(2, nullptr, &at, 5, &pair, 4, 32, u16(-32), 0);
        // A new random direction is chosen after each shot, so the gun sweeps on toward it while
        // waiting for the next.
        gun_target_random(c.gun_aim[k]);
        c.gun_shot_count[k] = 0;
    }
}

void mode_bursts(ClawCruiserRecord& c) {
    if (c.mode_timer == 0) {
        for (AngleApproach& g : c.gun_aim) {
            g.target = 0;
            g.max_speed = 256;
        }
        for (AngleApproach& a : c.arm_aim) {
            a.speed = 0;
            // Rank 128 allows 384, three times the limit that mode_beams sets at the same rank
            // from encroachment tier 1.
            a.max_speed = u16(g_rank + 256);
        }
        // Moving arms are excluded here, unlike in mode_open_arms.
        start_bursts(c, kCruiserUnfolded);
        c.beam_phase = 0;
        c.beam_width = 512;
    }
    aim_arms(c);
    feed_bursts(c, -512);
    turn_guns(c);
}

// The reverse of mode_open_arms: lowers the ship, folds the arms, and opens the pods again for the
// pod fire that follows. Lost parts keep their negative states and are passed over.
void mode_close_arms(ClawCruiserRecord& c) {
    if (c.mode_timer == 0) {
        for (i16& s : c.arm_state)
            if (s == kCruiserUnfolded) s = kCruiserMoving;
        for (i16& s : c.pod_state)
            if (s == kCruiserFolded) s = kCruiserMoving;
        for (AngleApproach& a : c.arm_aim) {
            // The arms turn back to straight ahead while they fold, by the approach at the end of
            // this function.
            a.target = 0;
            a.max_speed = 256;
        }
        se_play(3, 3);
        se_play(3, 1);
    }
    tilt_pods(c, true);
    if (c.mode_timer < 55) c.header.position[2] -= 352;
    for (i32 k = 0; k < 2; ++k) claw_cruiser_arm_step(&c, k, 1);
    for (i32 k = 0; k < kHullPods; ++k) claw_cruiser_pod_step(&c, k, 0);
    for (AngleApproach& a : c.arm_aim) approach_angle(&a);
}

// Sets the velocity from travel angle and speed, then banks the pods in proportion to the sine of
// the turn still to go, so they level out as the heading is reached.
void steer(ClawCruiserRecord& c) {
    EnemyRecord& e = c.header;
    velocity_along(e.velocity, c.travel_angle, c.speed);
    const i16 diff = i16(c.heading.target - e.angles[2]);
    i32 b = ((g_sincos_table[(u16(diff) >> 4) & 4095].sin >> 4) * c.speed) >> 4;
    // Beyond a quarter turn the sign is reversed.
    if (diff > 16384 || diff < -16384) b = -b;
    // Faster flight widens the range the banks may take: at speed 1024 the lower bound is 2048, at
    // 768 it is 3072. The speed must not be negative, or the bound would pass 6144 and the clamp
    // would be invalid.
    const i32 low = 6144 - 4 * c.speed;
    for (i32 i = 0; i < 2; ++i) {
        AngleApproach& bank = c.pod_bank[i];
        bank.target = u16(2 * b);
        // Read back from the pod, so the approach continues from the clamped angle and not from
        // the unclamped one.
        bank.current = u16(c.pod_tilt[i == 0 ? 0 : 1][2]);
        approach_angle(&bank);
    }
    const i16 bank0 = i16(std::clamp<i32>(i16(c.pod_bank[0].current), low, 6144));
    const i16 bank1 = i16(std::clamp<i32>(i16(c.pod_bank[1].current), -6144, -low));
    // Pods 0 and 3 share one bank, pods 1 and 2 the opposite one.
    c.pod_tilt[0][2] = c.pod_tilt[3][2] = bank0;
    c.pod_tilt[1][2] = c.pod_tilt[2][2] = bank1;
}

}  // namespace

// The copies share all code and differ in their kClawCruiserRows entry, such as the model file.
// They have no generator.
const std::array<EnemyKindRows, kClawCruiserCopyCount> g_claw_cruiser_rows =
    kind_copy_rows<ClawCruiserRecord, NoKindGenerator, kClawCruiserWeight, kClawCruiserRows, claw_cruiser_init,
                   nullptr>();

// ---- Init and end ---------------------------------------------------------------------------------

i32 claw_cruiser_init(void* record, ClawCruiserCopy copy) {
    // Builds the models in two batches, links nodes and lock targets, and sets the starting
    // course. A failed build returns 0 before the enemy is announced or claw_cruiser_run is
    // installed.
    ClawCruiserRecord& c = rec(record);
    EnemyRecord& e = c.header;
    const ClawCruiserRow& row = kClawCruiserRows[copy];
    if (!kind_models_build(&e, c.models, kClawCruiserFirstModels,
                           reinterpret_cast<ModelData*>(resource_entry(row.model_file, kClawCruiserFirstEntry))))
        return 0;
    if (!kind_models_build(&e, c.models + kClawCruiserFirstModels, kClawCruiserModels - kClawCruiserFirstModels,
                           reinterpret_cast<ModelData*>(resource_entry(row.model_file, kClawCruiserSecondEntry)))) {
        // The first batch already exists at this point and would otherwise be leaked.
        model_instances_free(c.models, kClawCruiserFirstModels);
        return 0;
    }
    for (i32 i = 0; i < kClawCruiserModels; ++i) {
        // Model and node share one index throughout, so one draw_mask bit stands for both.
        c.models[i].node = &c.nodes[i];
        for (u32 b = 0; b < 2; ++b) model_patch_clut(&c.models[i], kRemap, b);
    }
    CoordNode* n = c.nodes;
    pod_hull_tree_init(n);
    for (i32 k = 0; k < 2; ++k) {
        coord_init(&n[kTopPlateNode], &n[cruiser_gun_node(k)]);
        coord_init(&n[kTopPlateNode], &n[cruiser_shoulder_node(k)]);
        // The folded model and the unfolded arm's shoulder both hang from the top plate, so
        // switching between them only needs a different choice of draw_mask bits.
        coord_init(&n[kTopPlateNode], &n[cruiser_folded_node(k)]);
        coord_init(&n[cruiser_shoulder_node(k)], &n[cruiser_elbow_node(k)]);
        coord_init(&n[cruiser_elbow_node(k)], &n[cruiser_hand_node(k)]);
        for (i32 j = 0; j < 4; ++j) coord_init(&n[cruiser_hand_node(k)], &n[cruiser_claw_node(k, j)]);
    }
    // Targets are given the address of their point in the record; claw_cruiser_move_draw rewrites
    // the point and then calls target_update.
    target_init(&c.target, reinterpret_cast<LongVector*>(c.core_point), kClawCruiserHullHitPoints, 20);
    c.flash = -1;
    for (i32 k = 0; k < kHullPods; ++k) {
        target_init(&c.pod_target[k], reinterpret_cast<LongVector*>(c.pod_point[k]), kClawCruiserPodHitPoints, 8);
        c.pod_flash[k] = -1;
        c.pod_state[k] = kCruiserFolded;
        c.pod_open[k] = 0;
        for (i32 i = 0; i < 3; ++i) c.pod_tilt[k][i] = g_pod_initial_tilt[k][i];
    }
    for (i32 k = 0; k < 2; ++k) {
        target_init(&c.arm_target[k], reinterpret_cast<LongVector*>(c.arm_point[k]), kClawCruiserArmHitPoints, 24);
        // A gun target's own hit points are not worn down: claw_cruiser_damage takes its damage
        // from the hull. They only mark the target as live until they are set to -1.
        target_init(&c.gun_target[k], reinterpret_cast<LongVector*>(c.gun_point[k]), kClawCruiserHullHitPoints, 4);
        c.arm_flash[k] = -1;
        c.arm_state[k] = kCruiserFolded;
        c.arm_counter[k] = 0;
        c.claw_open[k] = c.hand_open[k] = c.elbow_open[k] = 0;
        c.gun_shot_count[k] = 0;
        shape_init_sphere(&c.arm_shape[k], reinterpret_cast<LongVector*>(c.arm_point[k]), 6144);
        c.arm_aim[k] = {0, 0, 0, 128};
        c.gun_aim[k] = {0, 0, 0, 1024};
        c.pod_bank[k] = {0, 0, 0, 96};
        c.beams[k].slot = c.bursts[k].slot = kNoSlot;
    }
    for (i32& v : e.velocity) v = 0;
    e.angles[0] = e.angles[1] = 0;
    e.angles[2] = u16(-896);
    c.heading = {u16(-896), u16(-2048), 0, 16};
    c.speed = 1024;
    c.travel_angle = 32768;
    c.frame = c.mode_timer = c.shot_count = c.start_pod = c.fire_interval = c.row = c.mode = 0;
    c.beam_width = 512;
    c.beam_phase = 0;
    // -1 means idle. A 0 would make the first draw stop sounds that were not playing.
    c.beam_count = c.burst_count = -1;
    c.engine_volume = 0;
    // Starts the engine sound silent; claw_cruiser_run raises its volume.
    se_play_volume(13, 4, 0);
    enemy_appeared(&e);
    e.state = claw_cruiser_run;
    return 0;
}

// Frees both model batches in one call, as they lie one after the other in the array, and clears
// the state.
i32 object_end_free_models32(void* record) {
    ClawCruiserRecord& c = rec(record);
    model_instances_free(c.models, kClawCruiserModels);
    c.header.state = nullptr;
    return 0;
}

// ---- The live state -------------------------------------------------------------------------------

i32 claw_cruiser_run(void* record) {
    ClawCruiserRecord& c = rec(record);
    EnemyRecord& e = c.header;
    // The hull comes first: once it is destroyed, part damage is skipped and
    // claw_cruiser_destroyed takes the remaining parts off.
    if (!claw_cruiser_damage(&c)) {
        e.state = claw_cruiser_destroyed;
        return 1;
    }
    claw_cruiser_part_damage(&c);
    // The row limit is tested first, so the table is not read past its end once the last row has
    // been used.
    if (c.row < kCourseRows && kCourse[c.row].frame < c.frame) {
        const CourseRow& r = kCourse[c.row];
        c.heading.target = u16(r.heading);
        c.heading.max_speed = u16(r.limit);
        c.speed = r.speed;
        c.mode = r.mode;
        ++c.row;
        c.mode_timer = 0;
    }
    if (e.angles[2] != c.heading.target) {
        approach_angle(&c.heading);
        e.angles[2] = c.heading.current;
        // The ship travels half a turn away from the angle its model is drawn at.
        c.travel_angle = u16(c.heading.current - 32768);
    }
    {
        // The row index has already moved on, so this is the speed of the coming row, or of the
        // last one at the end. After the row for 420, speed goes 1024, 968, 912, 896 in steps of
        // 896 / 16 = 56, the last cut short at the goal.
        const i16 next = kCourse[std::min<i16>(c.row, kCourseRows - 1)].speed;
        const i16 step = i16(next >> 4);
        c.speed = i16(c.speed < next ? std::min<i32>(c.speed + step, next) : std::max<i32>(c.speed - step, next));
    }
    steer(c);
    se_set_volume(13, 4, c.engine_volume);
    // A full fade in takes 4096 / 32 = 128 frames. In mode 7 the sound fades out at the same rate
    // before the escape.
    if (c.mode < 7) c.engine_volume = i16(std::min(c.engine_volume + 32, 4096));
    else if (c.engine_volume > 0) c.engine_volume = i16(std::max(c.engine_volume - 32, 0));
    switch (c.mode) {
        case 0: mode_pods(c); break;
        case 1: mode_pod_fire(c); break;
        case 2: mode_open_arms(c); break;
        case 3: mode_beams(c); break;
        case 4: mode_arm_volley(c); break;
        case 5: mode_bursts(c); break;
        case 6: mode_close_arms(c); break;
        default:
            // On escape the frame ends here, so the ship is not moved or drawn again and no target
            // is updated after its locks were released.
            if (!claw_cruiser_escape_check(&c)) return 1;
            break;
    }
    ++c.mode_timer;
    ++c.frame;
    claw_cruiser_move_draw(&c);
    return 0;
}

// Returns 1 while the ship stays and 0 once it has left. Leaving releases the locks, reports the
// escape and stops the engine sound before the end state is installed.
i32 claw_cruiser_escape_check(ClawCruiserRecord* c) {
    if (c->frame < kClawCruiserEscapeFrame) return 1;
    release_all(*c);
    enemy_escaped(&c->header);
    se_stop(13, 4);
    c->header.state = kind_end_next_frame<kClawCruiserTail>;
    return 0;
}

// ---- Parts ------------------------------------------------------------------------------------------

void claw_cruiser_arm_step(ClawCruiserRecord* c, i32 k, i32 fold) {
    // One step per call, joint after joint: elbow 48 steps of 1, hand 24 of 2, claws 32 of 2, so
    // 104 calls in all. Folding runs the joints in reverse order. Resting and lost arms are left
    // alone.
    if (c->arm_state[k] != kCruiserMoving) return;
    // The step that completes the motion ends it.
    if (!fold) {
        if (c->elbow_open[k] < 48) ++c->elbow_open[k];
        else if (c->hand_open[k] < 48) c->hand_open[k] = i16(c->hand_open[k] + 2);
        else if (c->claw_open[k] < 64) c->claw_open[k] = i16(c->claw_open[k] + 2);
        if (c->claw_open[k] >= 64) c->arm_state[k] = kCruiserUnfolded;
    } else {
        if (c->claw_open[k] > 0) c->claw_open[k] = i16(c->claw_open[k] - 2);
        else if (c->hand_open[k] > 0) c->hand_open[k] = i16(c->hand_open[k] - 2);
        else if (c->elbow_open[k] > 0) --c->elbow_open[k];
        if (c->elbow_open[k] <= 0) c->arm_state[k] = kCruiserFolded;
    }
}

void claw_cruiser_pod_step(ClawCruiserRecord* c, i32 k, i32 close) {
    if (c->pod_state[k] != kCruiserMoving) return;
    if (!close) {
        // The min and max make the value land exactly on its end, which the tests for equality
        // rely on.
        c->pod_open[k] = i16(std::min<i32>(c->pod_open[k] + 2, pod_open_full(k)));
        if (c->pod_open[k] == pod_open_full(k)) c->pod_state[k] = kCruiserUnfolded;
    } else {
        c->pod_open[k] = i16(std::max(c->pod_open[k] - 2, 0));
        if (c->pod_open[k] == 0) c->pod_state[k] = kCruiserFolded;
    }
}

// Returns 1 while the ship lives and 0 once it is destroyed. Hull and guns drain one pool of hit
// points, and the target that empties it is credited with the kill.
i32 claw_cruiser_damage(ClawCruiserRecord* c) {
    LockTarget& hull = c->target;
    const bool hull_hit = locked_hit(hull);
    const bool gun_hit[2] = {locked_hit(c->gun_target[0]), locked_hit(c->gun_target[1])};
    LockTarget* killer = nullptr;
    if (hull_hit) {
        hull.hit_points -= hull.damage;
        // Only a value below zero kills: with 20 points left, 20 damage leaves 0 and the ship
        // survives.
        if (hull.hit_points < 0) killer = &hull;
    }
    // After a special hit on the hull, the guns' damage is not taken from the shared pool as well.
    if (!killer && !target_hit_by_special(&hull))
        for (i32 k = 0; k < 2 && !killer; ++k) {
            if (!gun_hit[k]) continue;
            hull.hit_points -= c->gun_target[k].damage;
            if (hull.hit_points < 0) killer = &c->gun_target[k];
        }
    if (!killer) {
        model_parts_flash_pairs(&c->flash, c->models, hull_hit || gun_hit[0] || gun_hit[1], kHullPairs, kHullParts);
        return 1;
    }
    release_all(*c);
    // Negative hit points keep claw_cruiser_move_draw from updating these targets during the
    // death.
    for (LockTarget& t : c->pod_target) t.hit_points = -1;
    for (LockTarget& t : c->arm_target) t.hit_points = -1;
    for (LockTarget& t : c->gun_target) t.hit_points = -1;
    enemy_destroyed_by_lock(&c->header, killer->frame_flags, 0);
    target_award_score(killer, 3000);
    const LongVector at = vec(c->header.position);
    spawn_destruction_effect_world(killer, kEffectExplosionSprite2 | kEffectIdWorld, &at, velocity_of(*c), 8192,
                                   -256);
    return 0;
}

// Pods can be hurt by lock hits only, arms also by shots through their collision shape. Losing a
// part gives score but takes nothing from the hull.
void claw_cruiser_part_damage(ClawCruiserRecord* c) {
    for (i32 k = 0; k < kHullPods; ++k) {
        LockTarget& t = c->pod_target[k];
        if (c->pod_state[k] < 0) continue;
        const bool hit = locked_hit(t);
        if (hit) {
            t.hit_points -= t.damage;
            if (t.hit_points < 0) {
                target_release_locks(&t);
                target_award_score(&t, 300);
                const LongVector at = vec(c->pod_point[k]);
                spawn_destruction_effect(&t, kEffectExplosionSprite2, &at, velocity_of(*c), 6144, -64);
                lose_pod(*c, k);
            }
        }
        model_parts_flash_pairs(&c->pod_flash[k], c->models, hit, kPodPairs, kLidParts[k]);
    }
    for (i32 k = 0; k < 2; ++k) {
        if (c->arm_state[k] < 0) continue;
        LockTarget& t = c->arm_target[k];
        CollisionShape& s = c->arm_shape[k];
        const bool lock = locked_hit(t);
        const bool shot = s.result != 0;
        bool lost = false;
        if (lock) {
            t.hit_points -= t.damage;
            if (t.hit_points < 0) {
                target_release_locks(&t);
                target_award_score(&t, 800);
                const LongVector at = vec(c->arm_point[k]);
                spawn_destruction_effect(&t, kEffectExplosionSprite2, &at, velocity_of(*c), 6144, -64);
                lost = true;
            }
        }
        // Skipped when the lock hit has already destroyed the arm, so its score and explosion come
        // only once.
        if (!lost && shot) {
            t.hit_points -= s.damage;
            if (t.hit_points < 0) {
                target_release_locks(&t);
                // Credited through the shape here, because the shot and not a lock made the kill.
                shape_award_score(&s, 800);
                const LongVector at = vec(c->header.position);
                spawn_effect_at_world(kEffectBurstSprite | kEffectIdWorld, &at, velocity_of(*c), 6144, 0);
                lost = true;
            }
        }
        if (lost) lose_arm(*c, k);
        model_parts_flash_pairs(&c->arm_flash[k], c->models, lock || shot, kArmPairs, kArmParts[k]);
    }
}

// ---- Motion and drawing -----------------------------------------------------------------------------

void claw_cruiser_muzzle_point(ClawCruiserRecord* c, i32 node, i32 out[3], i32 selector, i32 variant) {
    CoordNode& n = c->nodes[node];
    coord_resolve(&n);
    LongVector muzzle;
    if (selector < 4) muzzle = kPodMuzzles[selector & 1][variant & 1];
    else if (selector < 6) muzzle = kHandMuzzle[selector - 4];
    else muzzle = kGunMuzzle;
    node_point_camera(n, muzzle, out);
}

namespace {

// Smoke and fire at the place where a part was torn off: debris every 5th frame, a burst every
// 16th.
void burn(ClawCruiserRecord& c, const i32 point[3]) {
    if (c.frame % 5 == 0) part_debris(point, kDebris);
    if (c.frame % 16 == 0) {
        const LongVector at = vec(point);
        spawn_effect_at(kEffectBurstSprite, &at, velocity_of(c), 8192, -256);
    }
}

void fall(ClawCruiserRecord& c, i32 node, i32 counter) {
    part_fall(&c.nodes[node], &c.models[node], &c.falls[node], counter, kFall,
              &kPartColours[node < kClawCruiserFirstModels ? 0 : 1]);
}

void place_arm(ClawCruiserRecord& c, i32 k) {
    const i16 state = c.arm_state[k];
    Matrix r{};
    // From 65,536 to 4,096 units per turn.
    rot_matrix_z(c.arm_aim[k].current >> 4, &r);
    if (state == kCruiserFolded) {
        node_set(&c.nodes[cruiser_folded_node(k)], r, kShoulderOffset[k]);
        c.draw_mask |= 1u << cruiser_folded_node(k);
        return;
    }
    node_set(&c.nodes[cruiser_shoulder_node(k)], r, kShoulderOffset[k]);
    c.draw_mask |= 1u << cruiser_shoulder_node(k);
    // Fully open, 64 * 8 = 512 turns a claw by 45 degrees. Claws 1 and 2 open in opposite
    // directions around z, claws 0 and 3 around y.
    const i32 a = 8 * c.claw_open[k];
    for (i32 j = 0; j < 4; ++j) {
        LongVector offset = kClawOffsets[j];
        if (k == 1) offset.y = -offset.y;
        if (j == 1 || j == 2) {
            i32 angle = k == 1 ? -a : a;
            if (j == 2) angle = -angle;
            rot_matrix_z(angle, &r);
        } else {
            rot_matrix_y(j == 0 ? a : -a, &r);
        }
        node_set(&c.nodes[cruiser_claw_node(k, j)], r, offset);
        c.draw_mask |= 1u << cruiser_claw_node(k, j);
    }
    // Elbow and hand turn by equal amounts in opposite directions: at 48 both reach 384, about 34
    // degrees, and cancel, so the open hand lies parallel to the shoulder again.
    rot_matrix_x(k == 0 ? -8 * c.elbow_open[k] : 8 * c.elbow_open[k], &r);
    node_set(&c.nodes[cruiser_elbow_node(k)], r, kElbowOffset[k]);
    rot_matrix_x(k == 0 ? 8 * c.hand_open[k] : -8 * c.hand_open[k], &r);
    // The hand also slides outward, by up to 4 * 48 = 192 units.
    const i32 slide = 4 * c.hand_open[k];
    node_set(&c.nodes[cruiser_hand_node(k)], r, {0, k == 1 ? slide : -slide, 0});
    c.draw_mask |= 1u << cruiser_elbow_node(k) | 1u << cruiser_hand_node(k);
}

}  // namespace

// Moves the ship, places its nodes from the hull outward, draws, and only then updates lock
// targets and shapes from the new points. Also used while dying, where the negative hull hit
// points leave out the targets.
void claw_cruiser_move_draw(ClawCruiserRecord* c) {
    EnemyRecord& e = c->header;
    for (i32 i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    c->draw_mask = 0;
    Matrix m{};
    kind_matrix(e, &m);
    c->nodes[0].local = m;
    coord_set_root(&c->nodes[0]);
    c->draw_mask |= 1u;
    // Clears last frame's results, so that coord_resolve works the matrices out again from the
    // moved hull.
    for (i32 n = 1; n < kClawCruiserModels; ++n) c->nodes[n].valid = 0;

    for (i32 k = 0; k < kHullPods; ++k) {
        pod_place_base(c->nodes, k, c->pod_tilt[k]);
        c->draw_mask |= 1u << pod_base_node(k);
        if (c->pod_state[k] >= 0) {
            pod_place_lid(c->nodes, k, c->pod_open[k], c->pod_point[k]);
            c->draw_mask |= 1u << pod_lid_node(k);
            continue;
        }
        // The place of a lost lid goes on burning even after the lid's fall has ended at state -2,
        // unlike an arm's, which stops with kCruiserBurntOut.
        i32 p[3];
        pod_burn_point(c->nodes, k, p);
        burn(*c, p);
        if (c->pod_state[k] == kCruiserLost) {
            // A falling part sets no draw_mask bit, so the draw loop below passes over it.
            fall(*c, pod_lid_node(k), c->pod_open[k]);
            model_parts_flash_pairs(&c->pod_flash[k], c->models, 0, kPodPairs, kLidParts[k]);
            if (++c->pod_open[k] > kClawCruiserBurnFrames) c->pod_state[k] = -2;
        }
    }

    node_set(&c->nodes[kTopPlateNode], g_identity_matrix, kTopPlateOffset);
    c->draw_mask |= 1u << kTopPlateNode;
    {
        // The core point serves as the hull's target, as the centre of the death blasts and as the
        // depth for the lighting.
        const i32 core[3] = {e.position[0], e.position[1], e.position[2] + kHullCoreHeight};
        world_to_camera(c->core_point, core);
    }

    for (i32 k = 0; k < 2; ++k) {
        Matrix r{};
        rot_matrix_z(c->gun_aim[k].current >> 4, &r);
        node_set(&c->nodes[cruiser_gun_node(k)], r, kGunOffset[k]);
        c->draw_mask |= 1u << cruiser_gun_node(k);
        node_point_camera_rotated(m, e.position, kGunTargetPoint[k], c->gun_point[k]);
    }

    for (i32 k = 0; k < 2; ++k) {
        const i16 state = c->arm_state[k];
        if (state == kCruiserBurntOut) continue;
        if (state >= 0) {
            place_arm(*c, k);
            continue;
        }
        CoordNode& plate = c->nodes[kTopPlateNode];
        coord_resolve(&plate);
        i32 p[3];
        node_point_camera(plate, kShoulderOffset[k], p);
        burn(*c, p);
        const i32 counter = c->arm_counter[k];
        // The two lost states remember which models came off, so the same ones fall that lose_arm
        // detached.
        if (state == kCruiserLostUnfolded) each_unfolded_part(k, [&](i32 n) { fall(*c, n, counter); });
        else fall(*c, cruiser_folded_node(k), counter);
        model_parts_flash_pairs(&c->arm_flash[k], c->models, 0, kArmPairs, kArmParts[k]);
        if (++c->arm_counter[k] > kClawCruiserBurnFrames) c->arm_state[k] = kCruiserBurntOut;
    }

    // One light level, taken from the core's depth, is used for all parts, so they do not differ
    // in brightness.
    const i32 level = depth_light_level(c->core_point[2] >> 5);
    for (i32 i = kClawCruiserModels - 1; i >= 0; --i) {
        if (!(c->draw_mask >> i & 1)) continue;
        setup_node_world_camlit_level_due(&c->nodes[i], &c->models[i], level);
        model_draw_biased(&c->models[i], -128);
    }

    // The frame count is raised before drawing, so targets first appear in the third draw. Arm
    // points are written only in this block.
    if (c->target.hit_points >= 0 && c->frame >= 3) {
        target_update(&c->target);
        for (i32 k = 0; k < kHullPods; ++k)
            if (c->pod_state[k] >= 0) target_update(&c->pod_target[k]);
        for (i32 k = 0; k < 2; ++k) {
            if (c->arm_state[k] < 0) continue;
            const bool folded = c->arm_state[k] == kCruiserFolded;
            CoordNode& n = c->nodes[folded ? cruiser_folded_node(k) : cruiser_shoulder_node(k)];
            coord_resolve(&n);
            node_point_camera(n, folded ? kArmPointFolded[k] : kArmPointUnfolded[k], c->arm_point[k]);
            target_update(&c->arm_target[k]);
            shape_submit_sphere(&c->arm_shape[k]);
        }
        for (LockTarget& t : c->gun_target)
            if (t.hit_points >= 0) target_update(&t);
    }

    // 0 means the last beam ended since the previous draw: the sound is stopped once, and -1
    // prevents a repeat. The bursts below work the same way.
    if (c->beam_count == 0) {
        se_stop(13, 0);
        c->beam_count = -1;
    }
    if (c->burst_count == 0) {
        se_stop(1, 56);
        c->burst_count = -1;
    }
}

// ---- Destruction ------------------------------------------------------------------------------------

i32 claw_cruiser_destroyed(void* record) {
    // Runs once between life and death: clears the shots, takes off the remaining pods and arms,
    // which also drops their beams and bursts, and restarts the frame count as the clock of
    // claw_cruiser_dying.
    ClawCruiserRecord& c = rec(record);
    const LongVector core = vec(c.core_point);
    spawn_effect_at(kEffectBurstSprite, &core, velocity_of(c), 12288, 32);
    spawn_effect_at(kEffectFlashShort, &core, velocity_of(c), 8192, 32);
    shot_pool_cancel_all();
    vibration_request(176, 16);
    for (i32 k = 0; k < kHullPods; ++k)
        if (c.pod_state[k] >= 0) lose_pod(c, k);
    for (i32 k = 0; k < 2; ++k)
        if (c.arm_state[k] >= 0) lose_arm(c, k);
    se_stop(13, 4);
    se_play(13, 5);
    c.frame = 0;
    c.header.state = claw_cruiser_dying;
    return 1;
}

i32 claw_cruiser_dying(void* record) {
    ClawCruiserRecord& c = rec(record);
    EnemyRecord& e = c.header;
    const u32 hull_colour = kHullColour;
    // The finale: one large blast at the core and one at each pod, placed from the nodes of the
    // last draw. The ship is not drawn on this frame.
    if (c.frame >= kDyingFrames) {
        e.position[2] -= 190;
        const LongVector at = vec(e.position);
        spawn_effect_at(kEffectFlashShort | kEffectIdWorld, &at, velocity_of(c), 12288, -128);
        const LongVector core = vec(c.core_point);
        spawn_effect_at_point(&core, velocity_of(c), 16, &hull_colour, 16384, 16384, 4);
        se_play(1, 44);
        se_play(1, 45);
        for (i32 k = 0; k < kHullPods; ++k) {
            i32 p[3];
            pod_burn_point(c.nodes, k, p);
            const LongVector b = vec(p);
            spawn_effect_at(kEffectExplosionSprite1b, &b, velocity_of(c), 10240, -256);
            spawn_effect_at_point(&b, velocity_of(c), 16, &hull_colour, 8192, 8192, 4);
        }
        vibration_request(200, 16);
        c.frame = 0;
        e.state = kind_end_next_frame<kClawCruiserTail>;
        return 0;
    }
    if (c.frame % 10 == 0) {
        const i32 dx = gunship_random_offset(0x1FFF);
        const i32 dy = gunship_random_offset(0x1FFF);
        const LongVector a{c.core_point[0] + dx, c.core_point[1] + dy, c.core_point[2]};
        // Only frames divisible by both 10 and 24 are heard, which are 0 and 120; the other small
        // blasts are silent.
        const u32 quiet = c.frame % 24 == 0 ? 0 : u32(kEffectSilent) << 16;
        spawn_effect_at(kEffectBurstSprite | quiet, &a, velocity_of(c), 8192, -128);
        const LongVector b{c.core_point[0] - dx, c.core_point[1] - dx, c.core_point[2]};
        spawn_effect_at(kEffectFlashShort, &b, velocity_of(c), 2560, -128);
        vibration_request(104, 1);
    }
    if (c.frame > 140 && c.frame % 10 == 0) {
        // Frames 150, 160, 170, 180 and 190 give steps 1 to 5, each blasting one point on all four
        // pod bases.
        const i32 s = (c.frame - 140) / 10;
        if (s >= 1 && s <= 5)
            for (i32 k = 0; k < kHullPods; ++k) {
                i32 p[3];
                pod_base_blast_point(c.nodes, k, kDyingBlastPoints[s - 1], p);
                const LongVector b = vec(p);
                spawn_effect_at(kEffectExplosionSprite1b, &b, velocity_of(c), 8192, -256);
                spawn_effect_at(kEffectFlashShort, &b, velocity_of(c), 4096, -128);
            }
    }
    flashes_off(c);
    // The drift loses a 64th of its speed each frame. Integer division rounds toward zero, so a
    // speed below 64 no longer falls.
    e.velocity[0] -= e.velocity[0] / 64;
    e.velocity[1] -= e.velocity[1] / 64;
    ++c.frame;
    claw_cruiser_move_draw(&c);
    return 0;
}
