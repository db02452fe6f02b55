/*
 * Flies a large ship along a set course while a fixed programme opens its wings, launches drones
 * and fires beams, and lets its parts be shot off one by one. The init state picks course and
 * programme, fills the record and installs the run state. Each run settles damage, plays the
 * programme, moves the parts, opens the wings, draws, then steps the bursts and refreshes the
 * targets, all through the shared record. Losing the core silences the beams, but the ship flies
 * on until it leaves the screen, where the ending states release what it holds.
 */
#include "game/enemies/kinds/launch_carrier.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kinds/carrier_drone.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/stage5_loop_sound.h"
#include "game/enemies/shots/lash_beam.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/render/visibility.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

// ---- Timelines ---------------------------------------------------------------------------------

// A line of the programme: one event, or a pair that acts on the left and
// the right part in the same frame.
struct OneLine {
    // timeline() adds up kCount to size its array, so it must equal the length of entries.
    static constexpr std::size_t kCount = 1;
    CarrierTimelineEntry entries[1];
};
struct PairLine {
    static constexpr std::size_t kCount = 2;
    CarrierTimelineEntry entries[2];
};
constexpr OneLine one(i16 frame, u8 event) { return {{{frame, event, 0, 0}}}; }
// Both entries carry the same frame, so launch_carrier_timeline plays them in one call, left part
// first.
constexpr PairLine pair(i16 frame, u8 event, u32 parameter) {
    return {{{frame, event, 0, parameter}, {frame, event, 0, parameter | kRightPart}}};
}
// Joins the lines at compile time in the order given. kTier0Course5 has one single line and four
// pairs, so it gets 1 + 4 x 2 + 1 = 10 entries. Frames must not go down from line to line: the
// player waits until the clock equals an entry's frame, so an entry whose frame has passed would
// block all those behind it.
template <class... Lines>
constexpr auto timeline(const Lines&... lines) {
    std::array<CarrierTimelineEntry, (Lines::kCount + ... + 0) + 1> out{};
    std::size_t n = 0;
    (
        [&] {
            for (const CarrierTimelineEntry& e : lines.entries) out[n++] = e;
        }(),
        ...);
    // The negative frame is the end mark. The player stops there and never steps past it.
    out[n] = {-1, 0, 0, 0};
    return out;
}

// Courses 0, 4 and 6 use this list at each tier. Its single event does nothing, and the end mark
// after it gives the player a valid place to rest.
constexpr auto kIdle = timeline(one(0, kEventNone));
constexpr auto kTier0Course1 = timeline(pair(390, 6, 0x0), pair(450, 3, 0x78b000), pair(510, 7, 0x0), pair(570, 4, 0x5ae000));
constexpr auto kTier0Course2 = timeline(pair(540, 6, 0x0), pair(600, 3, 0xb4d000), pair(780, 7, 0x0), pair(840, 4, 0xf0b000));
constexpr auto kTier0Course3 = timeline(pair(690, 7, 0x0), pair(810, 4, 0x5a9000));
constexpr auto kTier0Course5 = timeline(one(180, 1), pair(420, 6, 0x0), pair(480, 3, 0x3cf000), pair(570, 7, 0x0), pair(630, 4, 0x3c1000));
constexpr auto kTier0Course7 = timeline(pair(320, 7, 0x0), pair(380, 4, 0x1e9800), pair(520, 6, 0x0), pair(580, 3, 0x28f000));
constexpr auto kTier0Course8 = timeline(pair(430, 6, 0x0), pair(490, 3, 0x1ee000), pair(520, 7, 0x0), pair(580, 4, 0x1e9800));
constexpr auto kTier0Course9 = timeline(pair(480, 6, 0x0), pair(540, 3, 0x1eb000), pair(560, 7, 0x0), pair(620, 4, 0x1e9000));
constexpr auto kTier0Course10 = timeline(pair(360, 7, 0x0), pair(420, 4, 0x14d000), pair(480, 6, 0x0), pair(560, 3, 0x148800));
constexpr auto kTier1Course1 = timeline(pair(390, 6, 0x0), pair(450, 3, 0x78b000), pair(510, 7, 0x0), pair(570, 4, 0x5ae000));
// From tier 1 on, courses 2, 3 and 5 gain a pair of event 2, placed 60 frames after their event 1.
// Tier 2 adds a second such pair 60 frames later.
constexpr auto kTier1Course2 = timeline(one(180, 1), pair(240, 2, 0x400), pair(540, 6, 0x0), pair(600, 3, 0xb4d000), pair(780, 7, 0x0), pair(840, 4, 0xf0b000));
constexpr auto kTier1Course3 = timeline(one(240, 1), pair(300, 2, 0x400), pair(690, 7, 0x0), pair(810, 4, 0x5a9000));
constexpr auto kTier1Course5 = timeline(one(180, 1), pair(240, 2, 0x400), pair(420, 6, 0x0), pair(480, 3, 0x3cf000), pair(570, 7, 0x0), pair(630, 4, 0x3c1000));
// Courses 7 to 10 keep their frames and low parameter halves at each tier; only the upper half
// grows. For event 4 of course 7 it goes 0x1e, 0x2d, 0x3c, that is 30, 45 and 60.
constexpr auto kTier1Course7 = timeline(pair(320, 7, 0x0), pair(380, 4, 0x2d9800), pair(520, 6, 0x0), pair(580, 3, 0x3cf000));
constexpr auto kTier1Course8 = timeline(pair(430, 6, 0x0), pair(490, 3, 0x23e000), pair(520, 7, 0x0), pair(580, 4, 0x239800));
constexpr auto kTier1Course9 = timeline(pair(480, 6, 0x0), pair(540, 3, 0x2db000), pair(560, 7, 0x0), pair(620, 4, 0x239000));
constexpr auto kTier1Course10 = timeline(pair(360, 7, 0x0), pair(420, 4, 0x19d000), pair(480, 6, 0x0), pair(560, 3, 0x198800));
constexpr auto kTier2Course1 = timeline(pair(390, 6, 0x0), pair(450, 3, 0x78b000), pair(510, 7, 0x0), pair(570, 4, 0x5ae000));
constexpr auto kTier2Course2 = timeline(one(180, 1), pair(240, 2, 0x400), pair(300, 2, 0x400), pair(540, 6, 0x0), pair(600, 3, 0xb4d000), pair(780, 7, 0x0), pair(840, 4, 0xf0b000));
constexpr auto kTier2Course3 = timeline(one(240, 1), pair(300, 2, 0x400), pair(360, 2, 0x400), pair(690, 7, 0x0), pair(810, 4, 0x5a9000));
constexpr auto kTier2Course5 = timeline(one(180, 1), pair(240, 2, 0x400), pair(300, 2, 0x400), pair(420, 6, 0x0), pair(480, 3, 0x3cf000), pair(570, 7, 0x0), pair(630, 4, 0x3c1000));
constexpr auto kTier2Course7 = timeline(pair(320, 7, 0x0), pair(380, 4, 0x3c9800), pair(520, 6, 0x0), pair(580, 3, 0x50f000));
constexpr auto kTier2Course8 = timeline(pair(430, 6, 0x0), pair(490, 3, 0x28e000), pair(520, 7, 0x0), pair(580, 4, 0x289800));
constexpr auto kTier2Course9 = timeline(pair(480, 6, 0x0), pair(540, 3, 0x3cb000), pair(560, 7, 0x0), pair(620, 4, 0x289000));
constexpr auto kTier2Course10 = timeline(pair(360, 7, 0x0), pair(420, 4, 0x1ed000), pair(480, 6, 0x0), pair(560, 3, 0x1e8800));

constexpr const CarrierTimelineEntry* kTimelines[kLaunchCarrierTiers][kLaunchCarrierCourses] = {
    {kIdle.data(), kTier0Course1.data(), kTier0Course2.data(), kTier0Course3.data(), kIdle.data(), kTier0Course5.data(), kIdle.data(), kTier0Course7.data(), kTier0Course8.data(), kTier0Course9.data(), kTier0Course10.data()},
    {kIdle.data(), kTier1Course1.data(), kTier1Course2.data(), kTier1Course3.data(), kIdle.data(), kTier1Course5.data(), kIdle.data(), kTier1Course7.data(), kTier1Course8.data(), kTier1Course9.data(), kTier1Course10.data()},
    {kIdle.data(), kTier2Course1.data(), kTier2Course2.data(), kTier2Course3.data(), kIdle.data(), kTier2Course5.data(), kIdle.data(), kTier2Course7.data(), kTier2Course8.data(), kTier2Course9.data(), kTier2Course10.data()},
};

// ---- Courses and parts ---------------------------------------------------------------------------

constexpr i16 kCourseSpeed[kLaunchCarrierCourses] = {0, -10, -12, -8, -16, -4, -10, 10, 8, 8, 16};
// Written to angles[2] at the start and left alone by the run, so a course is a straight line.
constexpr u16 kCourseHeading[kLaunchCarrierCourses] = {0, 49152, 49152, 0, 0, 49152, 49152, 16384, 0, 38912, 20480};
// Added straight to the world y each frame, after the rotation. It is not part of ship_velocity,
// so effects given that velocity do not share this drift.
constexpr i32 kCourseClimb[kLaunchCarrierCourses] = {0, 0, 0, 0, 0, 0, 0, 0, 224, 256, -512};

// One burst template {x, y, z, animation base, size, radius}.
struct BurstTemplate {
    // The point is in model units, scaled by 32 on its way to the world. The radius is that of the
    // circle around the point on which launch_carrier_bursts scatters the effect.
    i16 x, y, z, animation, size, radius;
};
constexpr BurstTemplate b(i16 x, i16 y, i16 z) { return {x, y, z, 4096, -32, 256}; }
constexpr BurstTemplate kBurstA[] = {b(0, 0, 281),      b(-1260, 0, 281),  b(1260, 0, 281),    b(-630, 0, 281),
                                     b(630, 0, 281),    b(-315, -185, 281), b(-315, 518, 281), b(315, -185, 281),
                                     b(315, 259, 281),  b(-945, -185, 281), b(-945, 518, 281), b(945, -185, 281),
                                     b(-158, 909, 281)};
constexpr BurstTemplate kBurstB[] = {b(0, 0, 281),     b(-1260, 0, 281),  b(1260, 0, 281),    b(-630, 0, 281),
                                     b(630, 0, 281),   b(-315, 185, 281), b(-315, -519, 281), b(315, 185, 281),
                                     b(315, -519, 281), b(-945, 185, 281), b(-945, -519, 281), b(945, 185, 281),
                                     b(-158, -909, 281)};
constexpr BurstTemplate kBurstW[] = {b(0, 0, 193),      b(-1060, 0, 193),  b(1060, 0, 193),   b(-530, 0, 193),
                                     b(530, 0, 193),    b(-265, -128, 193), b(-265, 128, 193), b(265, -128, 193),
                                     b(265, 128, 193),  b(-795, -128, 193), b(-795, 128, 193), b(795, -128, 193),
                                     b(795, 128, 193)};
constexpr BurstTemplate kBurstD[] = {b(200, 0, 0), b(0, 240, 0), b(-200, 0, 0), b(0, -240, 0)};
// Unlike the other tables, these points are measured from the ship's origin, not from the part's
// own position, because the core's burst covers the whole hull.
constexpr BurstTemplate kBurstE[] = {{0, 0, 640, 6144, 0, 256}, b(1308, 0, 456), b(-1247, 0, 456),
                                     b(654, -484, 456),         b(654, 483, 456), b(-624, -324, 456),
                                     b(-624, 324, 456),         b(327, 0, 456),   b(-312, 0, 456),
                                     b(981, 0, 456),            b(-936, 0, 456)};

// The list is passed on without a length, so the closing 0 has to stay.
constexpr u32 kPodPairs[] = {clut_pair(0x4235, 0x4275), clut_pair(0x42B5, 0x42F5), 0};
constexpr u32 kSmallPodPairs[] = {clut_pair(0x42B5, 0x42F5), 0};
constexpr u32 kCorePairs[] = {clut_pair(0x4235, 0x4275), 0};

struct PartRow {
    ShortVector offset;
    ShortVector second_offset;  // pods 0 and 1: the target's point
    // A part breaks when this falls below zero, so 511 stands for 512 points of damage.
    i32 hit_points;
    u16 radius;
    u32 score;
    u16 size_low;
    i16 size_high;
    const BurstTemplate* burst;
    u16 burst_count;
    // The burst closes on this call, so the effects run for one frame less: 26 gives 25, 44 gives
    // 43.
    u16 burst_frames;
    // The first entry also tells part_instance which model to flash. The core is the exception:
    // its first entry is 1, and instance 12 flashes instead.
    i8 hidden[3];  // instances hidden after the burst (-1: none)
    const u32* flash_pairs;
};
constexpr PartRow kParts[kCarrierParts] = {
    {{-1930, 770, 0, 0}, {-2000, 1000, 224, 0}, 511, 16, 200, 8192, -128, kBurstA, 13, 26, {6, -1, -1}, kPodPairs},
    {{-1930, -770, 0, 0}, {-2000, -1000, 224, 0}, 511, 16, 200, 8192, -128, kBurstB, 13, 26, {7, -1, -1}, kPodPairs},
    {{3000, -266, -173, 0}, {}, 511, 16, 100, 8192, -96, kBurstW, 13, 26, {8, -1, -1}, kPodPairs},
    {{3000, 266, -173, 0}, {}, 511, 16, 200, 8192, -96, kBurstW, 13, 26, {9, -1, -1}, kPodPairs},
    {{-607, 0, 620, 0}, {}, 1535, 16, 1000, 8192, -64, kBurstE, 11, 44, {1, 2, 12}, kCorePairs},
    {{900, -270, 210, 0}, {}, 511, 8, 100, 4096, 0, kBurstD, 4, 16, {10, -1, -1}, kSmallPodPairs},
    {{900, 270, 210, 0}, {}, 511, 8, 100, 4096, 0, kBurstD, 4, 16, {11, -1, -1}, kSmallPodPairs},
};
// The box of the ship's model space for the screen tests.
constexpr i16 kShipBox[6] = {-3704, 3371, -1814, 1814, -824, 824};
// The steps add up to 499 here and 324 in the y table. Wing 2 therefore goes from (3000, -266) to
// (2501, -590), and wing 3 mirrors it in y.
constexpr u8 kUnfoldX[kUnfoldFrames] = {1,  1,  1,  2,  3,  3,  4,  4,  5,  6,  5,  7,  7,  7,  9,  8,  9,  10, 10, 11,
                                        11, 12, 12, 13, 14, 14, 14, 15, 16, 16, 16, 16, 15, 14, 14, 14, 13, 12, 12, 11,
                                        11, 10, 10, 9,  8,  9,  7,  7,  7,  5,  6,  5,  4,  4,  3,  3,  2,  1,  1};
constexpr u8 kUnfoldY[kUnfoldFrames] = {0, 1, 1, 1, 2, 2,  3, 3,  3,  3,  4, 4,  5,  5, 5,  5, 6, 7, 6, 7,
                                        7, 8, 8, 9, 8, 9,  10, 9, 11, 10, 10, 11, 9, 10, 9, 8, 9, 8, 8, 7,
                                        7, 6, 7, 6, 5, 5,  5, 5,  4,  4,  3, 3,  3,  3, 2,  2, 1, 1, 1};
// Slot -1 marks an empty handle; launch_carrier_move tests for it before it feeds a flame.
constexpr ObjectHandle kNoHandle{-1, 0};

LaunchCarrierRecord& rec(void* record) { return *static_cast<LaunchCarrierRecord*>(record); }
// Lays a vector over three consecutive i32 fields of a record, so the result points into the
// record and is no copy.
LongVector* as_vector(i32* p) { return reinterpret_cast<LongVector*>(p); }
bool is_pod(u32 k) { return k == kPod0 || k == kPod1 || k == kPod4 || k == kPod5; }
// The model instance that shows (and flashes) the part.
i32 part_instance(u32 k) { return kParts[k].hidden[0] == 1 ? 12 : kParts[k].hidden[0]; }

// The record's 16-bit angles drop to 12 bits for the matrix call: 49152 becomes 3072.
void ship_rotation(const EnemyRecord& e, Matrix* m) {
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, m);
}
// The ship's rotation x the offset x 32 + the ship's position.
void place(const Matrix& r, const EnemyRecord& e, const ShortVector& offset, i32 out[3]) {
    // Model units are 32 times coarser than positions: an offset of 3000 puts a part 96,000 units
    // away. launch_carrier_draw undoes the factor with a shift by 5.
    LongVector v;
    apply_matrix(&r, &offset, &v);
    out[0] = v.x * 32 + e.position[0];
    out[1] = v.y * 32 + e.position[1];
    out[2] = v.z * 32 + e.position[2];
}
// The record's velocity is in the ship's own axes and model units. A course speed of -10 gives a
// world step 320 units long along the ship's x axis.
LongVector ship_velocity(const EnemyRecord& e) {
    Matrix r{};
    ship_rotation(e, &r);
    const LongVector v{e.velocity[0], e.velocity[1], e.velocity[2]};
    LongVector out;
    apply_matrix_long(&r, &v, &out);
    return {out.x * 32, out.y * 32, out.z * 32};
}

// The shared byte is read as signed: a positive value counts looping beams, -1 means that the
// sound is stopped.
i8 pod_sound_count() { return i8(g_loop_sound_countdown); }
void set_pod_sound_count(i32 n) { g_loop_sound_countdown = u8(i8(n)); }
// One looping beam less: the last one stops the sound.
void pod_sound_release() {
    const i32 n = pod_sound_count() - 1;
    set_pod_sound_count(n);
    // Stopping exactly on 0 means that each beam may be released once only. The sound_loop flag of
    // the part sees to that.
    if (n == 0) {
        se_stop(kPodSoundBank, kPodSoundProgram);
        set_pod_sound_count(-1);
    }
}

LashBeamRecord* beam_of(CarrierPart& p) {
    return reinterpret_cast<LashBeamRecord*>(shot_from_handle(&p.shot));
}

// The part's beam ends its hold and no longer keeps the sound; its flame
// goes out (unfed, it ends on its next run).
void part_beam_end(CarrierPart& p) {
    // Cleared before the beam test, since a pod that is still charging has a flame but no beam
    // yet.
    p.flame = kNoHandle;
    LashBeamRecord* beam = beam_of(p);
    // A beam that ended by itself may still be counted here. launch_carrier_move gives its share
    // of the sound back.
    if (!beam) return;
    // Clearing the flag makes a second call harmless to the count, for example when the core
    // breaks and the ship leaves the screen while the beam is still fading.
    if (p.sound_loop) {
        p.sound_loop = 0;
        pod_sound_release();
    }
    beam->abort = 1;
}

void release_all_locks(LaunchCarrierRecord& c) {
    for (CarrierPart& p : c.parts) target_release_locks(&p.target);
}

}  // namespace

// ---- Events ------------------------------------------------------------------------------------------

void launch_carrier_fire(LaunchCarrierRecord& c, u32 first_pod, u32 parameter) {
    // The right pod is found as the left one plus 1, so the two must stay neighbours in the part
    // order.
    const u32 k = first_pod + (parameter & kRightPart ? 1 : 0);
    CarrierPart& pod = c.parts[k];
    // With the core or the pod gone the event is used up without a shot; the programme does not
    // wait or try again.
    if (!c.parts[kCore].alive || !pod.alive) return;
    // The parameter packs two values: 0x78b000 gives the angle 0xb000 = 45056 here, and 0x78 = 120
    // as the last argument of the spawn.
    const AnglePair pair{u16(parameter & 0xFFFF), 0};
    ShotRecordEx* shot = spawn_shot_ex(i32(stage_type_id(kS5LashBeam)), nullptr, as_vector(pod.anchor), 10, &pair, 3,
                                       0, 0, (parameter >> 16) & 0xFFF);
    if (!shot) return;
    // From now on launch_carrier_move no longer feeds the charge flame, so it goes out as the beam
    // starts.
    pod.flame = kNoHandle;
    pod.sound_loop = 1;
    // Lifts the stopped mark -1 to 0 before counting. Without this the first beam would make the
    // count 0, its release would make it -1, and the test for 0 that stops the sound would be
    // missed.
    set_pod_sound_count(std::max<i32>(0, pod_sound_count()));
    se_play(kPodSoundBank, kPodSoundProgram);
    set_pod_sound_count(pod_sound_count() + 1);
    shot_handle_store(&pod.shot, &shot->shot);
    // The beam is tied to the anchor inside this record, which launch_carrier_move rewrites each
    // frame, so it follows the pod.
    reinterpret_cast<LashBeamRecord*>(shot)->root = pod.anchor;
}

void launch_carrier_charge(LaunchCarrierRecord& c, u32 first_pod, u32 parameter) {
    const u32 k = first_pod + (parameter & kRightPart ? 1 : 0);
    CarrierPart& pod = c.parts[k];
    // The handle lands in the pod, and launch_carrier_move places the flame at the pod's anchor
    // from then on.
    if (c.parts[kCore].alive && pod.alive) spawn_effect_type27(&pod.flame, 23);
}

// Only the right-part bit of the parameter is read here. When no enemy record is free the drone is
// simply dropped.
void launch_carrier_launch_drone(LaunchCarrierRecord& c, u32 parameter) {
    const bool right = (parameter & kRightPart) != 0;
    EnemyRecord& e = c.header;
    auto* d = reinterpret_cast<CarrierDroneRecord*>(spawn_enemy(stage_type_id(kCarrierDroneRow)));
    if (!d) return;
    Matrix r{};
    ship_rotation(e, &r);
    const CarrierPart& wing = c.parts[right ? kWing3 : kWing2];
    // Measured from the wing's own position, in the ship's axes, so the launch point moves
    // outwards with an opened wing.
    const ShortVector offset{-1060, i16(right ? 342 : -342), 0, 0};
    LongVector v;
    apply_matrix(&r, &offset, &v);
    const i32 world[3] = {v.x * 32 + wing.position[0], v.y * 32 + wing.position[1], v.z * 32 + wing.position[2]};
    // The drone starts in camera coordinates, while the carrier and its parts are kept in world
    // coordinates.
    world_to_camera(d->header.position, world);
    // Rank raises both speed and the last heading value: rank 0 gives 1280 and 128, rank 100 gives
    // 1380 and 178.
    const i32 speed = i32(g_rank) + 1280;
    d->header.velocity[0] = speed;
    d->header.velocity[1] = d->header.velocity[2] = 0;
    for (u16& a : d->header.angles) a = 0;
    d->spin_speed = 256;
    d->roll = e.angles[0];
    d->pitch = {e.angles[1], 0, 0, u16(speed)};
    d->heading = {e.angles[2], 49152, 0, u16(i32(g_rank) / 2 + 128)};
}

void launch_carrier_timeline(LaunchCarrierRecord& c) {
    // Each entry acts on its own, so both parts of a pair on one frame act.
    while (c.timeline->frame >= 0 && c.timeline->frame == c.clock) {
        const CarrierTimelineEntry& t = *c.timeline;
        // Stepped before the event acts; t still refers to the entry being played.
        c.timeline = c.timeline.get() + 1;
        c.header.parameter = t.parameter;
        switch (t.event) {
            // Only raises the flag. launch_carrier_unfold does the work over many frames, starting
            // later in this same run.
            case kEventUnfold: c.event_flags |= 1u << kEventUnfold; break;
            case kEventDrone: launch_carrier_launch_drone(c, t.parameter); break;
            case kEventFireFront: launch_carrier_fire(c, kPod4, t.parameter); break;
            case kEventFireRear: launch_carrier_fire(c, kPod0, t.parameter); break;
            case kEventChargeFront: launch_carrier_charge(c, kPod4, t.parameter); break;
            case kEventChargeRear: launch_carrier_charge(c, kPod0, t.parameter); break;
            default: break;
        }
    }
    // Counted after the events, so frame 0 entries play on the first run.
    ++c.clock;
}

// Positions are rebuilt from the offsets each frame instead of being moved along, so no rounding
// error builds up in the parts.
void launch_carrier_move(LaunchCarrierRecord& c) {
    EnemyRecord& e = c.header;
    const LongVector v = ship_velocity(e);
    e.position[0] += v.x;
    e.position[1] += v.y + kCourseClimb[c.course];
    e.position[2] += v.z;
    Matrix r{};
    ship_rotation(e, &r);
    for (u32 k = 0; k < kCarrierParts; ++k) {
        CarrierPart& p = c.parts[k];
        place(r, e, p.offset, p.position);
        // Catches a beam that ended without part_beam_end; otherwise its share of the count would
        // keep the sound looping.
        if (p.sound_loop && !beam_of(p)) {
            p.sound_loop = 0;
            pod_sound_release();
        }
        if (!is_pod(k)) continue;
        const bool rear = k == kPod0 || k == kPod1;
        if (rear) place(r, e, p.second_offset, p.second);
        // Rear pods aim from their second point, front pods from their position. The programme
        // runs before this step, so a new shot starts from the previous frame's anchor.
        world_to_camera(p.anchor, rear ? p.second : p.position);
        if (p.flame.slot >= 0) effect27_set(&p.flame, as_vector(p.anchor), 12288, rear ? -192 : -128);
    }
}

// One frame of the wings' unfolding: both wings move out and apart by the
// tables' next steps.
void launch_carrier_unfold_step(LaunchCarrierRecord& c) {
    // The step index and the countdown always add up to kUnfoldFrames, which keeps the index
    // inside the tables.
    const u32 i = c.unfold_step++;
    CarrierPart& w2 = c.parts[kWing2];
    CarrierPart& w3 = c.parts[kWing3];
    w2.offset.x = i16(w2.offset.x - kUnfoldX[i]);
    w2.offset.y = i16(w2.offset.y - kUnfoldY[i]);
    w3.offset.x = i16(w3.offset.x - kUnfoldX[i]);
    w3.offset.y = i16(w3.offset.y + kUnfoldY[i]);
}

// Runs after launch_carrier_move, so a changed offset shows in the wing's position one frame
// later.
void launch_carrier_unfold(LaunchCarrierRecord& c) {
    if (!(c.event_flags & 1u << kEventUnfold)) return;
    if (c.unfold_countdown > 0) {
        launch_carrier_unfold_step(c);
        --c.unfold_countdown;
    }
    // With the countdown spent, a repeated unfold event only has its flag cleared again and moves
    // nothing.
    if (c.unfold_countdown == 0) c.event_flags &= ~(1u << kEventUnfold);
}

// Runs first in the frame, so a pod broken now can no longer fire in this frame's programme.
void launch_carrier_damage(LaunchCarrierRecord& c) {
    const LongVector v = ship_velocity(c.header);
    for (u32 k = 0; k < kCarrierParts; ++k) {
        CarrierPart& p = c.parts[k];
        const PartRow& row = kParts[k];
        LockTarget& t = p.target;
        const bool hit = p.alive && (t.frame_flags & kTargetKillerMask);
        // The damage is taken off only on a hit. With 511 hit points, 511 points of damage leave 0
        // and the part lives; one more breaks it.
        if (hit && (t.hit_points -= t.damage) < 0) {
            target_award_score(&t, row.score);
            target_release_locks(&t);
            p.alive = 0;
            // launch_carrier_bursts picks this up later in the same run. The model instance stays
            // visible until the burst is over.
            p.bursting = 1;
            spawn_destruction_effect(&t, 0x10020, as_vector(p.position), &v, row.size_low, row.size_high);
            vibration_request(144, 1);
            part_beam_end(p);
            // The kill is counted here, though the ship flies on. The other parts stay alive and
            // can still be shot for their scores, but the pods neither charge nor fire again.
            if (k == kCore) {
                enemy_destroyed_by_lock(&c.header, t.frame_flags, 0x10000);
                for (u32 pod : {kPod0, kPod1, kPod4, kPod5}) part_beam_end(c.parts[pod]);
            }
        }
        // Called for each part on each frame, hit or not. The alive flag is tested again because a
        // breaking hit has just cleared it, and such a part must not flash.
        model_parts_flash_pairs(&p.flash_state, c.models, p.alive && hit, row.flash_pairs,
                                std::array<i8, 2>{i8(part_instance(k)), -1}.data());
    }
}

void launch_carrier_bursts(LaunchCarrierRecord& c) {
    EnemyRecord& e = c.header;
    Matrix r{};
    ship_rotation(e, &r);
    const LongVector v = ship_velocity(e);
    for (u32 k = 0; k < kCarrierParts; ++k) {
        CarrierPart& p = c.parts[k];
        const PartRow& row = kParts[k];
        if (!p.bursting) continue;
        // The counter is raised first: a wing with 26 shows effects on 25 calls and closes on the
        // 26th.
        if (++p.burst_frames < row.burst_frames) {
            const bool odd = p.burst_counter & 1;
            ++p.burst_counter;
            // Calls alternate between a turn of 2048, a 32nd of a circle, and a fresh random
            // angle. The turn leaves the low 11 bits as they were, so depth and animation offset
            // repeat in the frame after a random draw.
            p.burst_spin = odd ? u16(library_rand()) : u16(p.burst_spin + 2048);
            // The counter is already raised, so the first effect uses template 1, and template 0
            // comes when the count wraps, at 13 for a wing.
            const BurstTemplate& tp = row.burst[p.burst_counter % row.burst_count];
            const i32 spin = p.burst_spin;
            // Scatters the point on a circle around the template; the low byte of the spin shifts
            // z by -127 to +128.
            const ShortVector local{i16(fixed_cos(spin >> 4) * tp.radius / 4096 + tp.x),
                                    i16(fixed_sin(spin >> 4) * tp.radius / 4096 + tp.y),
                                    i16(tp.z + (spin & 255) - 127), 0};
            // kBurstE holds points around the ship's origin, the other tables points around their
            // part.
            const i32* base = k == kCore ? e.position : p.position;
            LongVector point;
            apply_matrix(&r, &local, &point);
            point = {point.x * 32 + base[0], point.y * 32 + base[1], point.z * 32 + base[2]};
            spawn_effect_at((spin & 15) ? 0x80010020u : 0x10020u, &point, &v, u16((spin & 0x7FF) + tp.animation),
                            tp.size);
            if (p.burst_counter % 8 == 0) {
                // Changes the low bits, so the next frame, which only adds 2048, does not repeat
                // this frame's depth and animation.
                p.burst_spin = u16(p.burst_spin + 1);
                spawn_sprite_effect_sized_moving(&point, &v, u16(-8), &g_carrier_debris_colours[p.burst_spin & 15],
                                                 8192, 2048, u32(-65532));
            }
            continue;
        }
        if (k == kCore) {
            const LongVector zero{0, 0, 0};
            spawn_effect_at(0x10015, as_vector(e.position), &zero, 24576, -256);
            vibration_request(176, 12);
            // Instances 4 and 5 are hidden from the start and replace 1, 2 and 12, which the loop
            // below hides. Drawing is already done, so the swap shows in the next frame.
            c.visible[4] = c.visible[5] = 1;
        }
        p.bursting = 0;
        for (i8 m : row.hidden)
            if (m >= 0) c.visible[m] = 0;
    }
}

// False when the ship left the screen (its end installed).
bool launch_carrier_draw(LaunchCarrierRecord& c) {
    EnemyRecord& e = c.header;
    Matrix m{};
    ship_rotation(e, &m);
    // Takes out the factor 32 of the positions, back to the model's units.
    for (int i = 0; i < 3; ++i) m.t[i] = e.position[i] >> 5;
    // Failing this test alone only skips the drawing. The ship ends when the second test fails as
    // well, and that one is left out on one frame in four.
    if (!object_box_on_screen(&m, kShipBox)) {
        if (g_frame_mod4 != 0 && !object_on_screen(&m, kShipBox)) {
            release_all_locks(c);
            // With the core gone the ship was already counted as destroyed, so it must not count
            // as escaped too.
            if (c.parts[kCore].alive) enemy_escaped(&e);
            // The sound count is shared beyond this record, so the beams still looping have to
            // give up their share before the ship goes.
            for (CarrierPart& p : c.parts) part_beam_end(p);
            e.state = launch_carrier_end_next_frame;
            return false;
        }
        return true;
    }
    setup_object_world_lit(&m);
    for (i32 k = 0; k < kLaunchCarrierModels; ++k) {
        if (!c.visible[k]) continue;
        // The wings slide while they unfold, so they are drawn at their own position with the
        // ship's rotation.
        if (k == 8 || k == 9) {
            Matrix w = m;
            const CarrierPart& wing = c.parts[k == 8 ? kWing2 : kWing3];
            for (int i = 0; i < 3; ++i) w.t[i] = wing.position[i] >> 5;
            setup_object_world_lit(&w);
            model_draw_fogged_biased(&c.models[k], c.draw_bias);
            // Puts the ship's matrix back for the instances that follow in the loop.
            setup_object_world_lit(&m);
            continue;
        }
        model_draw_fogged_biased(&c.models[k], c.draw_bias);
    }
    return true;
}

// Comes last, when this frame's positions are final and broken parts are out. The next run's
// damage step reads the targets.
void launch_carrier_targets(LaunchCarrierRecord& c) {
    for (CarrierPart& p : c.parts)
        if (p.alive) target_update(&p.target);
}

i32 launch_carrier_end_next_frame(void* record) { return kind_end_next_frame<kLaunchCarrierTail>(record); }

const std::array<EnemyKindRows, 1> g_launch_carrier_rows = {EnemyKindRows{
    kLaunchCarrierStage, kLaunchCarrierRow, launch_carrier_init, kLaunchCarrierRecordSize, kLaunchCarrierWeight,
    nullptr, 0}};

// The range test comes before the lookup. Init can ask for tier 3 or courses 11 to 15, which have
// no programme, and gets nullptr.
const CarrierTimelineEntry* launch_carrier_timeline_of(u32 tier, u32 course) {
    if (tier >= u32(kLaunchCarrierTiers) || course >= u32(kLaunchCarrierCourses)) return nullptr;
    return kTimelines[tier][course];
}

i32 launch_carrier_init(void* record) {
    LaunchCarrierRecord& c = rec(record);
    EnemyRecord& e = c.header;
    const u32 tier = g_encroachment_tier & 3, course = e.parameter & 15;
    if (g_stage_id != kLaunchCarrierStage || !launch_carrier_timeline_of(tier, course)) {
        e.state = nullptr;  // no course or programme for it: ends unseen and uncounted
        return 0;
    }
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kLaunchCarrierModelFile, 2));
    // On failure this returns before enemy_appeared, so a ship without models is not reported as
    // having appeared.
    if (!kind_models_build(&e, c.models, kLaunchCarrierModels, model)) return 0;
    c.tier = u8(tier);
    for (i32 k = 0; k < kLaunchCarrierModels; ++k) c.visible[k] = k != 4 && k != 5;
    // Kept apart because the timeline overwrites header.parameter, where the course came in.
    c.course = u16(course);
    e.velocity[0] = kCourseSpeed[course];
    e.velocity[1] = e.velocity[2] = 0;
    e.angles[0] = 32768;
    e.angles[1] = 0;
    e.angles[2] = kCourseHeading[course];
    c.timeline = launch_carrier_timeline_of(tier, course);
    e.parameter = 0;
    c.event_flags = 0;
    c.draw_bias = 0;
    c.clock = 0;
    c.unfold_countdown = kUnfoldFrames;
    c.unfold_step = 0;
    Matrix r{};
    ship_rotation(e, &r);
    for (u32 k = 0; k < kCarrierParts; ++k) {
        CarrierPart& p = c.parts[k];
        const PartRow& row = kParts[k];
        p.offset = row.offset;
        p.second_offset = row.second_offset;
        place(r, e, p.offset, p.position);
        const bool rear = k == kPod0 || k == kPod1;
        // Both points are filled before target_init is handed one of them, so a target starts on
        // its part and not at a stale place.
        if (rear) place(r, e, p.second_offset, p.second);
        target_init(&p.target, as_vector(rear ? p.second : p.position), row.hit_points, row.radius);
        p.target.flags |= kTargetCameraRelative;
        p.alive = 1;
        p.bursting = 0;
        p.burst_counter = 0;
        // A random start keeps the parts' bursts from showing the same pattern.
        p.burst_spin = u16(library_rand());
        p.burst_frames = 0;
        p.flash_state = -1;
        p.flame = kNoHandle;
        p.shot = kNoHandle;
        p.sound_loop = 0;
    }
    enemy_appeared(&e);
    e.state = launch_carrier_run;
    return 0;
}

// The order matters: damage before the programme, movement before drawing and targets. A return of
// 1 tells that the ship left the screen; its bursts and targets are then skipped.
i32 launch_carrier_run(void* record) {
    LaunchCarrierRecord& c = rec(record);
    launch_carrier_damage(c);
    launch_carrier_timeline(c);
    launch_carrier_move(c);
    launch_carrier_unfold(c);
    if (!launch_carrier_draw(c)) return 1;
    launch_carrier_bursts(c);
    launch_carrier_targets(c);
    return 0;
}

i32 launch_carrier_end(void* record) {
    LaunchCarrierRecord& c = rec(record);
    // The beams keep a pointer into this record: they go with it.
    owner_children_end(&c, sizeof(c));
    // Only after the children have ended are the models freed and the state cleared, which gives
    // up the record.
    model_instances_free(c.models, kLaunchCarrierModels);
    c.header.state = nullptr;
    return 0;
}
