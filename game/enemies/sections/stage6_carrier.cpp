/*
 * Runs a large carrier that follows a spline track and, by g_encroachment_tier, either launches
 * enemies from its hatches or fights with a core and up to four pods. carrier_init picks the mode;
 * each state function then runs one frame and sets the next state in the record's header. In
 * battle the phase number selects the core's fire pattern, and every carrier move passes the
 * carrier's pose and its falling flag to the pods. Drawing recomputes the core and pod points, so
 * damage, fire and bursts, which run earlier in a frame, work from the previous frame's points. A
 * destroyed core makes the carrier fall, and its pods go down with it.
 */
#include "game/enemies/sections/stage6_carrier.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/section_tracks.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/render/visibility.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

// The free function is shared and finds the model instances by their place behind the header, so a
// field inserted before models in the pod record would make it free the wrong memory.
static_assert(ends_through<ModelsAfterHeader<2>>(offsetof(Stage6CarrierPodRecord, models)),
              "object_end_free_models2 frees the pod's instances");

// Added to the z angle one entry per frame by carrier_enter, read from the last entry to the
// first. The 360 entries add up to 32,768, exactly half a turn, with the fastest turning in the
// middle. An edit that changes the sum leaves the carrier tilted after its entry.
const u8 kStage6SpinIn[360] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4,
    5, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 13, 13, 14, 15, 16, 17, 18, 19, 20,
    21, 22, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 36, 37, 38, 40, 41, 42, 44, 45,
    47, 48, 50, 51, 52, 54, 55, 57, 58, 60, 61, 63, 64, 66, 68, 69, 71, 72, 74, 75,
    77, 79, 80, 82, 83, 85, 87, 88, 90, 91, 93, 94, 96, 98, 99, 101, 102, 104, 105, 107,
    109, 110, 112, 113, 115, 116, 118, 119, 121, 122, 124, 125, 127, 128, 130, 131, 132, 134, 135, 136,
    138, 139, 140, 142, 143, 144, 146, 147, 148, 149, 150, 152, 153, 154, 155, 156, 157, 158, 159, 160,
    161, 162, 163, 164, 165, 166, 167, 168, 168, 169, 170, 171, 171, 172, 173, 173, 174, 175, 175, 176,
    176, 177, 177, 178, 178, 178, 179, 179, 179, 180, 180, 180, 180, 181, 181, 181, 181, 181, 181, 181,
    181, 181, 181, 181, 181, 181, 180, 180, 180, 180, 179, 179, 179, 178, 178, 178, 177, 177, 176, 176,
    175, 175, 174, 173, 173, 172, 171, 171, 170, 169, 168, 168, 167, 166, 165, 164, 163, 162, 161, 160,
    159, 158, 157, 156, 155, 154, 153, 152, 150, 149, 148, 147, 146, 144, 143, 142, 141, 139, 138, 137,
    135, 134, 132, 131, 130, 128, 127, 125, 124, 122, 121, 120, 118, 117, 115, 114, 112, 110, 109, 107,
    106, 104, 103, 101, 100, 98, 97, 95, 93, 92, 90, 89, 87, 86, 84, 83, 81, 79, 78, 76,
    75, 73, 72, 70, 69, 67, 66, 64, 63, 61, 60, 58, 57, 55, 54, 52, 51, 50, 48, 47,
    46, 44, 43, 42, 40, 39, 38, 36, 35, 34, 33, 32, 30, 29, 28, 27, 26, 25, 24, 23,
    22, 21, 20, 19, 18, 17, 16, 15, 14, 14, 13, 12, 11, 11, 10, 9, 8, 8, 7, 7,
    6, 6, 5, 5, 4, 4, 3, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1,
};
// Steps of a pod's slide, which add up to 3,072 units on each of x and z. Sliding out and sliding
// back read the same table, so the two cancel exactly.
const u8 kCarrierPodSlide[60] = {
    3, 3, 4, 6, 8, 11, 14, 17, 21, 25, 30, 34, 39, 44, 49, 54, 59, 64, 69, 73,
    78, 82, 85, 89, 91, 94, 96, 97, 98, 99, 99, 98, 97, 96, 94, 91, 89, 85, 82, 78,
    73, 69, 64, 59, 54, 49, 44, 39, 34, 30, 25, 21, 17, 14, 11, 8, 6, 4, 3, 3,
};
// Steps of the pod's x angle while it swings; together they make 16,384, a quarter turn.
const i16 kCarrierPodSwing[60] = {
    18, 20, 25, 33, 44, 57, 73, 91, 111, 133, 157, 181, 207, 234, 260, 287, 314, 340, 366, 390,
    413, 435, 455, 472, 488, 501, 512, 520, 526, 529, 529, 526, 520, 512, 501, 488, 472, 455, 435, 413,
    390, 366, 340, 314, 287, 260, 234, 207, 181, 157, 133, 111, 91, 73, 57, 44, 33, 25, 20, 18,
};

namespace {

constexpr i16 kCarrierModels[6] = {2, 1082, 2112, 4358, 5628, 7320};
constexpr i16 kPodModels[2] = {7740, 7872};

// All keys at x -10,240, y 57,920; keys 5, 16 and 17 with tension 1.
constexpr SectionKey kPathKeys[18] = {
    {-10240, 57920, -648960, 0, 0, 0, 0},       {-10240, 57920, -648960, 0, 0, 0, 2700},
    {-10240, 57920, -648960, 0, 0, 0, 2760},    {-10240, 57920, -660960, 0, 0, 0, 2880},
    {-10240, 57920, -655760, 0, 0, 0, 2940},    {-10240, 57920, -635360, 0, 0, 0, 3000, 1},
    {-10240, 57920, -615120, 0, 0, 0, 3060},    {-10240, 57920, -595200, 0, 0, 0, 3120},
    {-10240, 57920, -575280, 0, 0, 0, 3180},    {-10240, 57920, -555360, 0, 0, 0, 3240},
    {-10240, 57920, -535440, 0, 0, 0, 3300},    {-10240, 57920, -515360, 0, 0, 0, 3360},
    {-10240, 57920, -495280, 0, 0, 0, 3420},    {-10240, 57920, -475200, 0, 0, 0, 3480},
    {-10240, 57920, -455120, 0, 0, 0, 3540},    {-10240, 57920, -435200, 0, 0, 0, 3600},
    {-10240, 57920, -415280, 0, 0, 0, 3660, 1}, {-10240, 57920, -400800, 0, 0, 0, 3720, 1},
};
// The seventh column is the stage clock at which a key is reached. The z value backs off from
// -648,960 to -660,960 at 2880, then climbs to -400,800 at 3720.
constexpr auto kPathBytes = section_key_bytes(kPathKeys);
const SplineTrack kPath = section_track(kPathBytes, u16(kS6CarrierPathEnd));

// Part lists by the z angle's octant, and at exactly 0 and a half turn.
constexpr i8 kListFront[] = {0, 1, 2, -1};
// These lists hold indices into the carrier's six models, and -1 ends each. A new list needs that
// end mark too.
constexpr i8 kListSide1[] = {0, 2, 3, 4, 5, -1};
constexpr i8 kListSide2[] = {0, 1, 3, 4, 5, -1};
constexpr i8 kListAll[] = {0, 1, 2, 3, 4, 5, -1};
constexpr i8 kListUp[] = {0, 2, -1};
constexpr i8 kListDown[] = {3, 4, 5, -1};
constexpr const i8* kOctantLists[8] = {kListFront, kListSide1, kListSide1, kListSide2,
                                       kListSide2, kListAll,   kListAll,   kListFront};

constexpr i16 kCarrierBox[6] = {-6800, 6800, -7568, 7568, -2000, 2000};
// Shared by the carrier and the pods, whose flash part lists differ; the 0 closes the list.
constexpr u32 kFlashPairs[] = {clut_pair(0x4cf9, 0x4d39), clut_pair(0x4cfa, 0x4d3a), clut_pair(0x4cfc, 0x4d3c), 0};
constexpr i8 kCarrierFlashParts[] = {4, 5, -1};
constexpr i32 kCorePoint[3] = {0, 240640, 0};
// Offsets from the carrier's position in its own space; carrier_launch turns them with the
// carrier, so a hatch moves round as the carrier rolls.
constexpr i32 kHatches[4][3] = {
    {-32256, -217088, 37120}, {32256, -217088, 14080}, {-32256, -217088, -14080}, {32256, -217088, -37120}};

// Tier 0 launches; tiers 1 and 2 launch nothing (battle mode never reads
// its list).
constexpr Stage6CarrierLaunch kLaunchesTier0[] = {
    {0, 2, 0x410},     {0, 3, 0x10410},   {180, 0, 0x2040c}, {180, 1, 0x3040c},
    {360, 2, 0x40412}, {360, 3, 0x50412}, {-1, 0, 0},
};
constexpr Stage6CarrierLaunch kLaunchesNone[] = {{-1, 0, 0}};
// Indexed by the encroachment tier. Tiers 1 and 2 need an entry just to keep the index aligned,
// while tier 3 does use its empty list.
constexpr const Stage6CarrierLaunch* kLaunches[4] = {kLaunchesTier0, kLaunchesNone, kLaunchesNone, kLaunchesNone};

// The wreck's puffs around the core (core space); the fifth column of the
// original table is never read.
constexpr SectionBurstRow kCarrierBurstRows[13] = {
    {0, 0, 0, 4096, 0, 512},          {-247, 0, 247, 4096, 0, 512},     {247, 0, 247, 4096, 0, 512},
    {-247, 0, -247, 4096, 0, 512},    {247, 0, -247, 4096, 0, 512},     {-247, -324, 247, 5120, 0, 512},
    {247, -324, 247, 5120, 0, 512},   {-247, -324, -247, 5120, 0, 512}, {247, -324, -247, 5120, 0, 512},
    {-494, -648, 494, 6144, 0, 512},  {494, -648, 494, 6144, 0, 512},   {-494, -648, -494, 6144, 0, 512},
    {494, -648, -494, 6144, 0, 512},
};
// The two values differ in the top bit alone. The single large blasts that close both bursts use
// the marked one.
constexpr u32 kPuffMarked = 0x15, kPuffPlain = 0x80000015;
// The 13 is the row count of the table above and has to follow it when rows are added or removed.
constexpr BurstStyle kCarrierBurst{kCarrierBurstRows, 13, -1, 127, 0x7ff, 0, kPuffMarked, kPuffPlain, false, 120,
                                   nullptr};

// ---- The pod's tables, by mount ----
struct PodMount {
    // The offset is where the pod sits in its bay, relative to the carrier. The four mounts mirror
    // each other in x and z.
    i32 offset[3];
    i16 yaw;
    // Signs that send the slide outward along the diagonal: mount 1 starts at x -32,512 and z
    // 32,512 and ends its slide at -35,584 and 35,584.
    i8 slide_x, slide_z;
    u16 shot_direction;
};
constexpr PodMount kPodMounts[4] = {
    {{32512, 210944, 32512}, -24576, 1, 1, u16(-20480)},
    {{-32512, 210944, 32512}, 24576, -1, 1, u16(-12288)},
    {{32512, 210944, -32512}, -8192, 1, -1, u16(-8192)},
    {{-32512, 210944, -32512}, 8192, -1, -1, u16(-24576)},
};
// The same place as the last burst row below at 32 times the scale: 104 * 32 = 3,328 and 587 * 32
// = 18,784.
constexpr i32 kPodPoint[3] = {0, 3328, 18784};
// In its bay the pod shows its first model alone; carrier_pod_wait switches to the second list on
// release.
constexpr i8 kPodListBay[] = {0, -1};
constexpr i8 kPodListOut[] = {0, 1, -1};
constexpr i16 kPodBox[6] = {-160, 160, -56, 264, -80, 448};
constexpr i8 kPodFlashParts[] = {0, 1, -1};
constexpr SectionBurstRow kPodBurstRows[3] = {
    {0, 104, 0, 3072, 0, 256}, {0, 104, 293, 3072, 0, 256}, {0, 104, 587, 3072, 0, 256}};
constexpr BurstStyle kPodBurst{kPodBurstRows, 3, -1, 127, 0x7ff, 0, kPuffMarked, kPuffPlain, false, 60, nullptr};
// The pod's last blast (pod space).
constexpr i32 kPodLastBlast[3] = {293, 104, 0};
// First-shot delays in frames, dealt out at random so that the released pods do not all open fire
// together.
constexpr i16 kPodDelays[4] = {0, 30, 60, 90};

Stage6CarrierRecord& rec(void* record) { return *static_cast<Stage6CarrierRecord*>(record); }
// Also called on plain EnemyRecord pointers from handles and spawns, which works because the
// header is the first thing in the record. The cast checks nothing: the caller must know that the
// record is a pod.
Stage6CarrierPodRecord& pod(void* record) { return *static_cast<Stage6CarrierPodRecord*>(record); }

LongVector rotate(const Matrix& m, const i32 v[3]) {
    // Turns the vector only; the matrix's translation is not added, so callers add the position
    // themselves.
    const LongVector in{v[0], v[1], v[2]};
    LongVector out{};
    apply_matrix_long(&m, &in, &out);
    return out;
}

void to_camera(const i32 world[3], i32 out[3]) { world_to_camera(out, world); }

// The camera's turn after the object's: the rotation of a burst whose
// origin is in camera space.
Matrix camera_turn(const Matrix& object) {
    Matrix out{};
    multiply_matrix(&g_camera_matrix, &object, &out);
    return out;
}

// A direction pair of a 32-bit sum: its low half and what the sum leaves
// in the high half.
AnglePair pair_of(u32 sum) { return {u16(sum), u16(sum >> 16)}; }

// A shot's speed class; a class below 0 (rank 0) reads as the slowest.
i16 speed_class(i32 c) { return i16(std::max(c, 0)); }

void core_points(Stage6CarrierRecord& c, const Matrix& m) {
    // Gives the core's point twice: in the world for aiming and in camera space for damage and the
    // wreck's burst. It has to be called again whenever the carrier or the camera has moved.
    section_point(m, c.header.position, kCorePoint, c.core_point);
    to_camera(c.core_point, c.core_view);
}

void feed_pods(Stage6CarrierRecord& c) {
    for (ObjectHandle& h : c.pods) {
        // An empty or stale handle gives null, so a pod that failed to spawn or has already ended
        // is passed over.
        EnemyRecord* e = enemy_from_handle(&h);
        if (e == nullptr) continue;
        stage6_feed(*e, c.header);
        pod(e).falling = c.falling;
    }
}

// The carrier's attack-phase schedule: damage, move, fire (attack states),
// draw, target update; nonzero when the core died this frame.
bool battle_frame(Stage6CarrierRecord& c, bool fires) {
    // carrier_damage reports no result, so a kill is recognised by the state pointer having
    // changed. The comparison must come before the draw, which is given carrier_end as a state to
    // leave to.
    const ObjectState* before = c.header.state.get();
    carrier_damage(&c);
    const bool killed = c.header.state.get() != before;
    carrier_move(&c);
    // A core that died this frame does not fire, as its death has just cancelled the shots in
    // play.
    if (fires && !killed) carrier_fire(&c);
    carrier_draw(&c);
    carrier_target_update(&c);
    return killed;
}

// The schedule's countdown: true on the frame it reaches 0.
bool timer_done(Stage6CarrierRecord& c) {
    // A timer set to 90 gives a phase of 90 frames, the last of which is the one that returns
    // true.
    c.timer = i16(c.timer - 1);
    return c.timer <= 0;
}

// How a timed phase ends: the next one's timer (0: the timer is left as it
// is), the step of the phase count, and the next state.
struct PhaseEnd {
    i16 timer;
    u8 phase_step;
    ObjectState* next;
};

// A timed phase's frame: the battle frame (firing or not); once the timer
// runs out, `end`.
i32 phase(void* record, bool fires, const PhaseEnd& end) {
    Stage6CarrierRecord& c = rec(record);
    // After a kill the function returns before the timer is touched; otherwise a phase ending on
    // the same frame would overwrite carrier_wreck with its own next state.
    if (battle_frame(c, fires) || !timer_done(c)) return 0;
    if (end.timer != 0) c.timer = end.timer;
    c.phase = u8(c.phase + end.phase_step);
    c.header.state = end.next;
    return 0;
}

void aimed_shot(i32 id, const LongVector& muzzle, u32 direction, i16 speed, u32 parameter) {
    // The sum is split without masking, so a wrap past a full turn shows in the high half: 0xf000
    // + 0x1600 = 0x10600 gives 0x0600 and 1, and 0x1000 - 0x1600 gives 0xfa00 and 0xffff.
    const AnglePair pair = pair_of(direction);
    spawn_shot(id, &muzzle, 0, &pair, speed, u16(-128), parameter);
}

// ---- Pods ----

void pod_matrix(Stage6CarrierPodRecord& p) {
    // Built from the carrier's pose, which feed_pods supplies, and from the pod's own mount offset
    // and angles. Changes to the mount show once this has run again.
    p.matrix = stage6_part_matrix(p.header, p.mount_angles, p.mount);
    section_point(p.matrix, p.matrix.t, kPodPoint, p.pod_point);
}

// One step of the pod's slide out of its bay (direction 1) or back in (-1),
// by the remaining count.
void pod_slide(Stage6CarrierPodRecord& p, i32 direction) {
    const PodMount& row = kPodMounts[p.header.parameter & 3];
    // The timer is the table index and must lie in 0 to 59. Callers count it down from 60 first
    // and call this just while the count before that step was not 0.
    const i32 step = direction * kCarrierPodSlide[p.timer];
    p.mount[0] += row.slide_x * step;
    p.mount[2] += row.slide_z * step;
}

// The pod's own work, then damage, fire (fire state), draw, target update.
void pod_frame(Stage6CarrierPodRecord& p, bool fires) {
    // Damage comes first and may replace the state, which is why the pod states choose their next
    // state before they call this function.
    carrier_pod_damage(&p);
    if (fires) carrier_pod_fire(&p);
    carrier_pod_draw(&p);
    carrier_pod_target_update(&p);
}

}  // namespace

// Each row's size must be that of the record type its init function casts to.
const std::array<EnemyKindRows, 2> g_stage6_carrier_rows = {{
    {kStage6, kS6CarrierRow, carrier_init, sizeof(Stage6CarrierRecord), 0xa0000, nullptr, 0},
    {kStage6, kS6CarrierPodRow, carrier_pod_init, sizeof(Stage6CarrierPodRecord), 0, nullptr, 0},
}};

const SplineTrack* stage6_carrier_path() { return &kPath; }

// Takes a world point through camera space onto the playfield, the space in which shots are
// spawned and the player's position is compared for aiming.
LongVector stage6_muzzle(const i32 world[3]) {
    i32 c[3];
    to_camera(world, c);
    LongVector m{c[0], c[1], c[2]};
    project_to_playfield(&m, &m, 0);
    return m;
}

// ---- Carrier ----

i32 carrier_init(void* record) {
    Stage6CarrierRecord& c = rec(record);
    EnemyRecord& e = c.header;
    // On failure nothing below is set up, and the state is left as the helper left it.
    if (!stage6_structure_open(c, kCarrierModels, &kPath)) return 0;
    c.path_end = kS6CarrierPathEnd;
    // Tiers 1 and 2 fight; the others launch. Without battle there is no target, no shape and no
    // pod, and alive stays 0.
    c.battle = (g_encroachment_tier == 1 || g_encroachment_tier == 2) ? 1 : 0;
    Matrix m{};
    section_matrix(e, &m);
    if (c.battle) {
        // The points must exist before the target and the shape are set up from them.
        core_points(c, m);
        for (u16& a : c.core_angles) a = 0;
        target_init(&c.target, reinterpret_cast<const LongVector*>(c.core_point), kS6CarrierHitPoints, 32);
        c.target.flags |= kTargetCameraRelative;
        c.alive = 1;
        shape_init_sphere(&c.shape, reinterpret_cast<const LongVector*>(c.core_view), 8192);
        c.shape.flags |= kShapeNoBodyTest | kShapeArmoured;
    } else {
        c.alive = 0;
    }
    c.may_leave = c.exploding = c.falling = 0;
    c.burst = {0, u16(library_rand()), 0};
    c.timer = 360;
    c.phase = 0;
    for (ObjectHandle& h : c.pods) h = {kNoSlot, 0};
    c.z_offset = -0x2000;
    if (!c.battle) {
        // Starts upside down, so that the half turn of the entry wraps the angle back to exactly
        // 0.
        e.angles[2] = 0x8000;
        c.launch_frame = 0;
        c.launch_cursor = kLaunches[g_encroachment_tier & 3];
        c.launch_point = -1;
        e.state = carrier_enter;
        return 0;
    }
    i16 delays[4] = {kPodDelays[0], kPodDelays[1], kPodDelays[2], kPodDelays[3]};
    i32 left = 4;
    for (int k = 0; k < 4; ++k) {
        EnemyRecord* p = spawn_enemy(stage_type_id(kS6CarrierPodRow));
        if (p == nullptr) continue;  // skipped: it takes no delay
        // Handle k belongs to mount 3 - k, so an index into pods is not a mount number.
        p->parameter = u32(3 - k);
        for (int i = 0; i < 3; ++i) {
            p->position[i] = e.position[i];
            p->angles[i] = e.angles[i];
            p->velocity[i] = 0;
        }
        // Draws without repeats from the delays still left. With pick 1 of {0, 30, 60, 90}, the
        // pod gets 30, the copy closes the gap to {0, 60, 90}, and left drops to 3.
        const i32 pick = library_rand() % left;
        pod(p).fire_delay = delays[pick];
        std::copy(delays + pick + 1, delays + left, delays + pick);
        --left;
        enemy_handle_store(&c.pods[k], p);
    }
    // Counted in firing states alone, so the first salvo leaves on the 16th frame of
    // carrier_attack1.
    c.fire_timer = 15;
    c.flash = -1;
    c.phase = 0;
    enemy_appeared(&e);
    e.state = carrier_enter;
    return 0;
}

void carrier_move(Stage6CarrierRecord* c) {
    EnemyRecord& e = c->header;
    // Once the clock is past the track's end, a carrier that has not been shot down takes no more
    // steps and stays where it is.
    if (!c->falling && g_stage_clock <= c->path_end)
        stage6_track_step(e, c->path.get(), c->z_offset);
    else if (c->falling)
        stage6_fall_step(e);
    // Done after the step and even when the carrier stands still, so the pods get this frame's
    // pose and learn of a fall at once.
    if (c->battle) feed_pods(*c);
}

void carrier_draw(Stage6CarrierRecord* c) {
    EnemyRecord& e = c->header;
    if (c->battle) section_flash(*c, kFlashPairs, kCarrierFlashParts);
    Matrix m{};
    section_matrix(e, &m);
    // Comes before the view test, so that the core's points stay current on frames when nothing is
    // drawn.
    core_points(*c, m);
    if (!section_in_view(*c, m, kCarrierBox, carrier_end, c->battle && !c->falling)) return;
    section_draw_list(*c, m, stage6_octant_list(e.angles[2], kListUp, kListDown, kOctantLists));
}

i32 carrier_enter(void* record) {
    Stage6CarrierRecord& c = rec(record);
    EnemyRecord& e = c.header;
    const i16 old = section_count_down(c.timer);
    // The index is the timer after its decrement, 359 down to 0, hence the test on the value
    // before it.
    if (old > 0) e.angles[2] = u16(e.angles[2] + kStage6SpinIn[c.timer]);
    if (c.timer <= 0) {
        if (c.battle) {
            c.timer = 90;
            // Moves from phase 0, which has no fire pattern, to phase 1.
            ++c.phase;
            e.state = carrier_attack1;
        } else {
            e.state = carrier_launch_state;
        }
        c.may_leave = 1;
    }
    carrier_move(&c);
    carrier_draw(&c);
    return 0;
}

i32 carrier_launch_state(void* record) {
    return section_steps<Stage6CarrierRecord, carrier_move, carrier_launch_step, carrier_draw>(record);
}

void carrier_launch_step(Stage6CarrierRecord* c) {
    const Stage6CarrierLaunch* cmd = c->launch_cursor.get();
    // Runs all entries due this frame, such as the two at 180. The frames are compared for
    // equality, so entries must be sorted by frame: one whose frame has gone by would hold up the
    // rest of the list. The -1 entry stops the loop for good.
    while (cmd->frame >= 0 && cmd->frame == c->launch_frame) {
        // A negative hatch asks for a random one of a pair: -1 gives hatch 1 or 3, and -2 gives 0
        // or 2.
        c->launch_point = cmd->hatch >= 0 ? i8(cmd->hatch) : i8((library_rand() & 2) | (cmd->hatch & 1));
        c->header.parameter = cmd->parameter;
        ++cmd;
        c->launch_cursor = cmd;
        carrier_launch(c);
    }
    c->launch_frame = i16(c->launch_frame + 1);
}

void carrier_launch(Stage6CarrierRecord* c) {
    // The launch point serves as a one-time request, set by carrier_launch_step and cleared below
    // once the generator has been spawned.
    if (c->launch_point < 0) return;
    EnemyRecord& e = c->header;
    Matrix m{};
    // The matrix is built afresh because the carrier has moved this frame and the stored points
    // are those of the last draw.
    section_matrix(e, &m);
    i32 world[3], at[3];
    section_point(m, e.position, kHatches[c->launch_point & 3], world);
    to_camera(world, at);
    const LongVector p{at[0], at[1], at[2]};
    spawn_enemy_at(stage_type_id(kS6FormationGeneratorRow), &p, e.parameter, 1);
    c->launch_point = -1;
}

// The chain of timed phases: fire for 90 frames, pause for 60, fire in phase 2 for 30 and then 60
// more, and branch on the core's strength at the end of carrier_attack2b.
i32 carrier_attack1(void* record) { return phase(record, true, {60, 0, carrier_pause1}); }
i32 carrier_pause1(void* record) { return phase(record, false, {30, 1, carrier_attack2}); }
i32 carrier_attack2(void* record) { return phase(record, true, {60, 0, carrier_attack2b}); }

i32 carrier_attack2b(void* record) {
    Stage6CarrierRecord& c = rec(record);
    if (battle_frame(c, true)) return 0;
    if (!timer_done(c)) return 0;
    // A weakened core skips the pods' release and goes through carrier_pause3, whose step of 2
    // takes phase 2 to 4. A stronger one releases them and goes through carrier_pause2 to phase 3.
    if (c.target.hit_points < kS6CarrierStrongCore) {
        c.timer = 60;
        c.header.state = carrier_pause3;
        return 0;
    }
    for (ObjectHandle& h : c.pods)
        if (EnemyRecord* p = enemy_from_handle(&h)) pod(p).released = 1;
    c.timer = 30;
    c.header.state = carrier_pause2;
    return 0;
}

i32 carrier_pause2(void* record) { return phase(record, false, {240, 1, carrier_attack3}); }
i32 carrier_attack3(void* record) { return phase(record, true, {0, 0, carrier_idle}); }
i32 carrier_pause3(void* record) { return phase(record, false, {180, 2, carrier_attack4}); }
i32 carrier_attack4(void* record) { return phase(record, true, {0, 0, carrier_idle}); }

i32 carrier_idle(void* record) {
    // The result can be dropped here, since no later state change could overwrite the wreck state.
    battle_frame(rec(record), false);
    return 0;
}

void carrier_fire(Stage6CarrierRecord* c) {
    // The timer is not reset between phases, so what remains delays the next pattern. At rank 0
    // carrier_attack1 fires on its frames 16 and 79 and leaves 51; phase 2 then opens on its 52nd
    // firing frame.
    const i16 old = section_count_down(c->fire_timer);
    if (old != 0) return;
    const LongVector muzzle = stage6_muzzle(c->core_point);
    const i32 a = fixed_atan2(g_players[0].y - muzzle.y, g_players[0].x - muzzle.x);
    const i32 rank = g_rank;
    const u32 bar = stage_type_id(kS6SpinningBar);
    // The lambda draws a random number at each call, so the order of calls decides which shot gets
    // which value.
    auto bar_speed = [&] { return i16(((library_rand() & 3) + ((rank - 1) >> 6)) & 7); };
    // Two fields that move in opposite ways with rank. At rank 129 the high half is 0x10 + 0x20 =
    // 0x30 and the low half 15 + 0x60 = 0x6f, which makes 0x30006f.
    const u32 bar_parameter =
        ((u32(rank * 0x2000 - 0x2000) & 0xffff0000u) + 0x200000u) | u32(((256 - rank) >> 3) + 0x60);
    switch (c->phase) {
    case 1: {
        // Five groups of three shots, spaced s apart and centred on player 1; higher rank narrows
        // the fan. Within a group one shot flies along the group's line and the others 0x201 to
        // 0x400 to either side.
        const i32 s = 0xb00 - rank;
        i32 d = -2 * s;
        for (int salvo = 0; salvo < 5; ++salvo) {
            const u32 base = u16(a * 16);
            for (int k = 0; k < 3; ++k) {
                u32 direction = base + u32(d);
                if (k == 1) direction += u32(-0x400 + (library_rand() & 0x1ff));
                if (k == 2) direction += u32(0x400 - (library_rand() & 0x1ff));
                const i16 speed = i16(((library_rand() & 3) + ((rank - 1) >> 7)) & 7);
                aimed_shot(0, muzzle, direction, speed, 0);
            }
            d += s;
        }
        c->fire_timer = i16(((256 - rank) >> 3) + 30);
        break;
    }
    case 2: {
        // The random factor picks one of eight directions an eighth of a turn apart, and
        // spin_angle slowly turns that whole star by 1,234 a shot.
        const u32 turning = u16(u32(library_rand()) * 0x2000u + c->spin_angle);
        aimed_shot(i32(bar), muzzle, turning, bar_speed(), bar_parameter);
        c->spin_angle = u16(c->spin_angle + 1234);
        c->fire_timer = i16(((256 - rank) >> 4) + 1);
        // The factor 16 brings the angle to 16-bit units. The result lies between 0x2000 below the
        // player's direction and 0x1fff above it.
        const u32 aimed = u32((a - 0x200) * 16 + (library_rand() & 0x3fff));
        aimed_shot(i32(bar), muzzle, aimed, bar_speed(), bar_parameter);
        break;
    }
    case 3: {
        c->spin_angle = u16(c->spin_angle + 1234);
        c->fire_timer = i16(((256 - rank) >> 5) + 10);
        const u32 aimed = u32((a - 0x200) * 16 + (library_rand() & 0x3fff));
        aimed_shot(i32(bar), muzzle, aimed, bar_speed(), bar_parameter);
        break;
    }
    case 4: {
        const u32 turning = u16(u32(library_rand()) * 0x2000u + c->spin_angle);
        aimed_shot(4, muzzle, turning, speed_class((library_rand() & 3) + ((rank - 1) >> 6)), 0);
        c->spin_angle = u16(c->spin_angle + 1234);
        // At rank 0 this gives 4, a volley every fifth frame; from rank 193 to 256 it gives 0, a
        // volley on each firing frame.
        c->fire_timer = i16((256 - rank) >> 6);
        // Two draws are added, so directions near the player's come up more often than the edges
        // of the range, -0x3000 to 0x2ffe.
        const i32 r1 = library_rand() & 0x3fff;
        const u32 aimed = u32((a - 0x300) * 16 + r1 + (library_rand() & 0x1fff));
        aimed_shot(4, muzzle, aimed, i16(((library_rand() & 3) + ((rank - 1) >> 6)) & 7), 0);
        break;
    }
    default:
        break;
    }
}

void carrier_damage(Stage6CarrierRecord* c) {
    // The core's own turn is none: its point in camera space is core_view.
    if (!section_shot_down(*c, 2000, true, c->core_view, kStage6PartBlast)) return;
    EnemyRecord& e = c->header;
    // Set before this frame's carrier_move, which therefore already takes a falling step and tells
    // the pods.
    c->falling = 1;
    e.state = carrier_wreck;
    // The fall goes on along the track's last step; after its last key the
    // step of its last frame.
    stage6_path_velocity(e, c->path.get(), c->path_end);
    shot_pool_cancel_all();
    spawn_enemy_generator(stage_type_id(kS6GeneratorStarterRow));
}

void carrier_target_update(Stage6CarrierRecord* c) { section_target_update(*c); }

i32 carrier_wreck(void* record) {
    return section_steps<Stage6CarrierRecord, carrier_move, carrier_wreck_explode, carrier_draw>(record);
}

void carrier_wreck_explode(Stage6CarrierRecord* c) {
    EnemyRecord& e = c->header;
    Matrix m{};
    section_matrix(e, &m);
    const Matrix turn = camera_turn(m);
    const LongVector origin{c->core_view[0], c->core_view[1], c->core_view[2]};
    // The step is saved because section_burst_step works on the same counter; puffs on even old
    // steps shake the pad.
    const u16 old_step = c->burst.step;
    const BurstTick tick = section_burst_step(&c->burst, kCarrierBurst, turn, origin, nullptr);
    if (tick == BurstTick::kPuff && (old_step & 1) == 0) vibration_request(96, 1);
    if (tick != BurstTick::kEnd) return;
    i32 at[3];
    to_camera(e.position, at);
    // The closing blast sits at the carrier's own position, not at the core like the puffs before
    // it.
    const LongVector p{at[0], at[1], at[2]};
    const LongVector zero{};
    spawn_effect_at(kPuffMarked, &p, &zero, 0x1800, 0);
    vibration_request(128, 8);
    c->exploding = 0;
    e.state = carrier_drift;
}

i32 carrier_drift(void* record) { return section_steps<Stage6CarrierRecord, carrier_move, carrier_draw>(record); }

i32 carrier_end(void* record) {
    Stage6CarrierRecord& c = rec(record);
    // Pods still in their bays go with it, or nothing would ever end them.
    for (ObjectHandle& h : c.pods)
        if (EnemyRecord* e = enemy_from_handle(&h); e != nullptr && !pod(e).exploding) {
            // A pod forced to end here skips its own damage path, so its locks have to be let go
            // first. Pods already bursting are left to finish by themselves.
            target_release_locks(&pod(e).target);
            e->state = carrier_pod_end;
        }
    return section_then<carrier_free>(record);
}

// ---- Pods ----

i32 carrier_pod_init(void* record) {
    Stage6CarrierPodRecord& p = pod(record);
    const i32 mount = stage6_part_open(p, 4, kPodModels);
    // A negative result means that the pod could not be opened; the mount table must not be read
    // with it.
    if (mount < 0) return 0;
    const PodMount& row = kPodMounts[mount];
    stage6_part_mount(p, row.offset, row.yaw);
    p.mount_angles[1] = u16(row.yaw);
    for (u16& a : p.spare_angles) a = 0;
    // Needed before the target is armed, because it computes the pod_point that the target starts
    // from.
    pod_matrix(p);
    stage6_part_arm(p, p.pod_point, kS6CarrierPodHitPoints, kPodListBay);
    p.released = 0;
    p.timer = 240;
    p.shots_left = 3;
    p.header.state = carrier_pod_wait;
    return 0;
}

i32 carrier_pod_wait(void* record) {
    Stage6CarrierPodRecord& p = pod(record);
    if (p.released) {
        p.draw_cursor = kPodListOut;
        p.timer = 60;
        p.header.state = carrier_pod_slide;
        se_play(3, 10);
    }
    pod_frame(p, false);
    return 0;
}

i32 carrier_pod_slide(void* record) {
    Stage6CarrierPodRecord& p = pod(record);
    // Slides on 60 frames, then spends one more on the change of state, from which on the pod may
    // leave the screen.
    if (section_count_down(p.timer) != 0) {
        pod_slide(p, 1);
    } else {
        p.timer = 60;
        p.may_leave = 1;
        p.header.state = carrier_pod_swing;
    }
    pod_frame(p, false);
    return 0;
}

i32 carrier_pod_swing(void* record) {
    Stage6CarrierPodRecord& p = pod(record);
    if (section_count_down(p.timer) != 0) {
        p.mount_angles[0] = u16(p.mount_angles[0] - kCarrierPodSwing[p.timer]);
        // Takes the pod back to its bay offset while it turns, so it ends a quarter turn round at
        // its original mount position.
        pod_slide(p, -1);
    } else {
        p.header.state = carrier_pod_fire_state;
        se_play(3, 2);
    }
    pod_frame(p, false);
    return 0;
}

i32 carrier_pod_fire_state(void* record) {
    Stage6CarrierPodRecord& p = pod(record);
    // The last pod_frame call below still runs with fire on, even on the frame that moves the pod
    // to idle.
    if (g_stage_clock > kS6CarrierPodLastClock || p.shots_left == 0) {
        p.released = 0;
        p.header.state = carrier_pod_idle;
    }
    pod_frame(p, true);
    return 0;
}

i32 carrier_pod_idle(void* record) {
    pod_frame(pod(record), false);
    return 0;
}

void carrier_pod_fire(Stage6CarrierPodRecord* p) {
    const i16 old = section_count_down(p->fire_delay);
    if (old != 0) return;
    const i32 rank = g_rank;
    // Below rank 64 no dart is spawned, yet the delay is renewed and the shot counted, so the pod
    // falls idle after three turns all the same.
    if (rank >= 64) {
        const LongVector muzzle = stage6_muzzle(p->pod_point);
        const AnglePair pair{kPodMounts[p->header.parameter & 3].shot_direction, 0xffff};
        spawn_shot(i32(stage_type_id(kS6HomingDart)), &muzzle, 0, &pair, i16(((rank - 1) >> 6) + 1), u16(-128),
                   u32((((rank * 2 - 2) & ~15) + 0x3c0) | 2));
    }
    // From 62 to 77 frames at rank 0 and from 30 to 45 at rank 256.
    p->fire_delay = i16((library_rand() & 15) + 30 + ((256 - rank) >> 3));
    if (p->shots_left != 0) --p->shots_left;
}

void carrier_pod_damage(Stage6CarrierPodRecord* p) {
    // A falling carrier takes its pods with it, unscored.
    if (!p->alive || (!p->falling && !section_lock_kill(&p->target))) return;
    // Hit points decide the score, not the cause of death: a pod dragged down with some left
    // awards nothing.
    if (p->target.hit_points < 0) target_award_score(&p->target, 500);
    i32 at[3];
    to_camera(p->pod_point, at);
    section_blow(*p, at, kStage6PartBlast);
    p->header.state = carrier_pod_wreck;
}

void carrier_pod_draw(Stage6CarrierPodRecord* p) {
    section_flash(*p, kFlashPairs, kPodFlashParts);
    // Refreshes the matrix and pod_point that next frame's damage, fire and burst will read.
    pod_matrix(*p);
    section_part_draw(*p, stage6_drawn(p->matrix), kPodBox, carrier_pod_end);
}

void carrier_pod_target_update(Stage6CarrierPodRecord* p) { section_target_update(*p); }

i32 carrier_pod_wreck(void* record) {
    return section_steps<Stage6CarrierPodRecord, carrier_pod_explode, carrier_pod_draw>(record);
}

void carrier_pod_explode(Stage6CarrierPodRecord* p) {
    const Matrix turn = camera_turn(p->matrix);
    i32 at[3];
    to_camera(&p->matrix.t[0], at);
    const LongVector origin{at[0], at[1], at[2]};
    const BurstTick tick = section_burst_step(&p->burst, kPodBurst, turn, origin, nullptr);
    // Tests the step after it has advanced, and shakes the pad on a puff at every 16th step.
    if (tick == BurstTick::kPuff && (p->burst.step & 15) == 0) vibration_request(128, 1);
    if (tick != BurstTick::kEnd) return;
    const LongVector d = rotate(p->matrix, kPodLastBlast);
    // The turned offset is in model units, 32 world units each: with no turn, (293, 104, 0)
    // becomes (9,376, 3,328, 0) from the pod's origin.
    const i32 world[3] = {p->matrix.t[0] + d.x * 32, p->matrix.t[1] + d.y * 32, p->matrix.t[2] + d.z * 32};
    to_camera(world, at);
    const LongVector point{at[0], at[1], at[2]};
    const LongVector zero{};
    spawn_effect_at(kPuffMarked, &point, &zero, 0x1800, 0);
    vibration_request(128, 12);
    p->exploding = 0;
    p->header.state = carrier_pod_end;
}

i32 carrier_pod_end(void* record) { return section_then<object_end_free_models2>(record); }
