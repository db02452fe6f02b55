/*
 * Moves two objects of the ending along fixed keyframe tracks read at g_stage_clock: a craft with
 * two exhaust flames, and a body carrying two jointed arms. Each init builds the models, takes its
 * start from the first keys and installs a run state, which samples the tracks, builds the
 * matrices and draws. Once the clock is past the track's last frame, the run state hands over to a
 * state that only installs the freeing one. Records hold positions at 32 times and angles at 16
 * times the track's units, and pose_matrix undoes both.
 */
#include "game/enemies/sections/ending_scene.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/game_state.h"

// The shared freeing states find the instances by their place, so these must lie right after the
// header, two here and five for the arms.
static_assert(ends_through<ModelsAfterHeader<2>>(offsetof(EndingCraftRecord, models)));
static_assert(ends_through<ModelsAfterHeader<5>>(offsetof(EndingArmsRecord, models)));

namespace {

// ---- The tracks ---------------------------------------------------------------------------------
//
// Keys in the stored 40-byte layout: positions in geometry units, angles
// 4,096 a turn, no tension, continuity or bias.
struct TrackKey {
    // Three positions, then the angles about x, y and z.
    i32 channels[6];
    i32 tension, continuity, bias;
    u16 linear, frame;
};
// The spline code reads the keys as raw bytes, so the size and the place of the frame must match
// the stored layout.
static_assert(sizeof(TrackKey) == kSplineKeyBytes && offsetof(TrackKey, frame) == kSplineKeyFrameAt);

constexpr TrackKey key(u16 frame, i32 x, i32 y, i32 z, i32 angle_y = 0) {
    return {{x, y, z, 0, angle_y, 0}, 0, 0, 0, 0, frame};
}

// The craft rests until frame 420, shifts 160 in z by 450, then gathers speed along y: 4,000 at
// frame 720, 33,600 at 900.
constexpr TrackKey kCraftKeys[] = {key(0, 0, 0, 0),        key(420, 0, 0, 0),       key(450, 0, 0, 160),
                                   key(720, 0, 4000, 160), key(810, 0, 9600, 160),  key(860, 0, 21923, 160),
                                   key(900, 0, 33600, 160)};
// The first four keys equal the craft's. After frame 720 the body goes its own way, and its track
// ends at 820, 80 frames before the craft's.
constexpr TrackKey kBodyKeys[] = {key(0, 0, 0, 0), key(420, 0, 0, 0), key(450, 0, 0, 160), key(720, 0, 4000, 160),
                                  key(820, 0, 9440, 640)};
// Rows 0 and 1 are the arms, placed relative to the body; rows 2 and 3 are their forearms, each
// relative to its arm. They hold still until frame 690, then swing about y from 341 (30 degrees)
// to 1706 (150 degrees) by 720, forearm against arm.
constexpr TrackKey kLimbKeys[4][3] = {
    {key(0, -51, 0, 358, -341), key(690, -51, 0, 358, -341), key(720, -51, 0, 358, -1706)},
    {key(0, 51, 0, 358, 341), key(690, 51, 0, 358, 341), key(720, 51, 0, 358, 1706)},
    {key(0, 0, 0, -88, 341), key(690, 0, 0, -88, 341), key(720, 0, 0, -88, 1706)},
    {key(0, 0, 0, -88, -341), key(690, 0, 0, -88, -341), key(720, 0, 0, -88, -1706)},
};

template <std::size_t N>
SplineTrack track_of(const TrackKey (&keys)[N]) {
    return {reinterpret_cast<const u8*>(keys), u16(N), i16(keys[N - 1].frame)};
}
const SplineTrack kCraftTrack = track_of(kCraftKeys);
const SplineTrack kBodyTrack = track_of(kBodyKeys);
const SplineTrack kLimbTracks[4] = {track_of(kLimbKeys[0]), track_of(kLimbKeys[1]), track_of(kLimbKeys[2]),
                                    track_of(kLimbKeys[3])};

constexpr i8 kCraftList[] = {0, 1, -1};
// ending_arms_run reads this list by position: entry 0 is the body, 1 and 2 the arms, and an arm's
// number plus 2 is its forearm.
constexpr i8 kArmsList[] = {0, 1, 2, 3, 4, -1};
const EndingDrawTable kCraftDrawTable = kCraftList;
const EndingDrawTable kArmsDrawTable = kArmsList;

// ---- Shared work ------------------------------------------------------------------------------

ModelData* scene_model(u16 entry) { return reinterpret_cast<ModelData*>(resource_entry(kEndingSceneFile, entry)); }

// Builds the instances in order; when one fails, frees those built (and
// the failed one) and ends the record.
template <std::size_t N>
bool build_all(EnemyRecord& e, ModelInstance (&models)[N], const u16 (&entries)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (model_instance_build(&models[i], scene_model(entries[i]), 0)) continue;
        // k is lowered before each use, so this runs from i down to 0: a failure at i = 1 frees
        // instance 1, then 0.
        for (std::size_t k = i + 1; k-- > 0;) model_instance_free(&models[k]);
        e.state = nullptr;
        return false;
    }
    return true;
}

// Gives the position in out[0] to out[2] and the angles in out[3] to out[5], still in track units.
void eval(const SplineTrack* track, i32 out[6]) { keyframe_spline_eval(track, i16(g_stage_clock), out); }

// M = Rz Ry Rx of the angles >> 4, translation = position >> 5.
void pose_matrix(const i32 position[3], i32 ax, i32 ay, i32 az, Matrix* m) {
    // Record angles have 65,536 a turn and the rotation takes 4,096, hence the shift by 4.
    rot_matrix_zyx(az >> 4, ay >> 4, ax >> 4, m);
    for (i32 i = 0; i < 3; ++i) m->t[i] = position[i] >> 5;
}

void draw_list(ModelInstance* models, const EndingDrawTable* table, i32 bias) {
    for (const i8* n = table->get(); *n >= 0; ++n) model_draw_biased(&models[*n], bias);
}

template <class R>
i32 end_next_frame(void* record);
template <>
i32 end_next_frame<EndingCraftRecord>(void* record) {
    // This pass draws nothing; the next one runs the state that frees the two instances.
    static_cast<EnemyRecord*>(record)->state = object_end_free_models2;
    return 0;
}
template <>
i32 end_next_frame<EndingArmsRecord>(void* record) {
    static_cast<EnemyRecord*>(record)->state = object_end_free_models5;
    return 0;
}

}  // namespace

const SplineTrack* ending_craft_track() { return &kCraftTrack; }
const SplineTrack* ending_body_track() { return &kBodyTrack; }
// The mask wraps the number into the four tracks, so 5 gives track 1.
const SplineTrack* ending_limb_track(u32 limb) { return &kLimbTracks[limb & 3]; }

// ---- The craft ------------------------------------------------------------------------------------

i32 ending_craft_init(void* record) {
    auto& c = *static_cast<EndingCraftRecord*>(record);
    // build_all has already freed the models and cleared the state, so the record is left as it
    // is.
    if (!build_all(c.header, c.models, kEndingCraftEntries)) return 0;
    c.track = &kCraftTrack;
    c.end_frame = u16(kCraftTrack.last_frame);
    c.unused = 0;
    const auto* first = reinterpret_cast<const TrackKey*>(kCraftTrack.keys.get());
    for (i32 i = 0; i < 3; ++i) {
        c.header.position[i] = first->channels[i] * 32;
        c.header.velocity[i] = 0;
        c.header.angles[i] = 0;
    }
    c.bias = 0;
    // No flames yet: a handle of slot 0 would name whatever effect sits
    // there.
    for (ObjectHandle& h : c.exhaust) h = {kNoSlot, 0};
    c.draw_list = &kCraftDrawTable;
    c.header.state = ending_craft_run;
    return 1;
}

i32 ending_craft_run(void* record) {
    auto& c = *static_cast<EndingCraftRecord*>(record);
    // Only the next state changes here. The pass at clock 901, the first beyond the end frame of
    // 900, still goes on to pose and draw the craft.
    if (g_stage_clock > c.end_frame) c.header.state = end_next_frame<EndingCraftRecord>;
    // ending_craft_track
    i32 r[6];
    eval(c.track.get(), r);
    for (i32 i = 0; i < 3; ++i) {
        c.header.position[i] = r[i] * 32;
        // The cast wraps negative angles into one turn: -1 becomes 65,520.
        c.header.angles[i] = u16(r[3 + i] * 16);
    }
    // ending_craft_draw
    Matrix m{};
    pose_matrix(c.header.position, c.header.angles[0], c.header.angles[1], c.header.angles[2], &m);
    setup_object_world_lit(&m);
    draw_list(c.models, c.draw_list.get(), c.bias);
    if (g_stage_clock < kEndingExhaustFrame) return 0;
    for (i32 k = 0; k < 2; ++k) {
        ObjectHandle& h = c.exhaust[k];
        // On the exhaust frame itself the handles are still empty, so that frame has to get past
        // this test to spawn the flames.
        if (g_stage_clock > kEndingExhaustFrame && h.slot == kNoSlot) continue;  // none, or its spawn failed
        const LongVector offset{kEndingExhaustPoints[k][0], kEndingExhaustPoints[k][1], kEndingExhaustPoints[k][2]};
        LongVector p{};
        apply_matrix_long(&m, &offset, &p);
        // apply_matrix_long only rotates, so the craft's translation is added by hand. The
        // camera's goes in here too, because it applies before the camera's rotation.
        const LongVector world{p.x + (c.header.position[0] >> 5) + g_camera_matrix.t[0],
                               p.y + (c.header.position[1] >> 5) + g_camera_matrix.t[1],
                               p.z + (c.header.position[2] >> 5) + g_camera_matrix.t[2]};
        LongVector cs{};
        apply_matrix_long(&g_camera_matrix, &world, &cs);
        // Back to the x 32 scale of record positions; the matrix below takes the unscaled value
        // again.
        cs = {cs.x * 32, cs.y * 32, cs.z * 32};
        // Flames start only in a pass at exactly this clock value. If the clock stepped over it,
        // both handles would stay empty and the craft would fly without flames.
        if (g_stage_clock == kEndingExhaustFrame) {
            spawn_explosion(kEndingExhaustStrength, &h);
        } else {
            Matrix turn{};
            // The flame is turned back a quarter turn about z. The cast comes before the shift so
            // that the result stays within a turn: 0 - 16384 wraps to 49,152, which gives 3072.
            rot_matrix_zyx(u16(c.header.angles[2] - 16384) >> 4, c.header.angles[1] >> 4, c.header.angles[0] >> 4,
                           &turn);
            turn.t[0] = cs.x >> 5;
            turn.t[1] = cs.y >> 5;
            turn.t[2] = cs.z >> 5;
            explosion_set_params(&cs, &turn, 0, 0, &h);
        }
    }
    return 0;
}

// ---- The cradle and its arms ---------------------------------------------------------------------

i32 ending_arms_init(void* record) {
    auto& a = *static_cast<EndingArmsRecord*>(record);
    if (!build_all(a.header, a.models, kEndingArmsEntries)) return 0;
    a.track = &kBodyTrack;
    a.end_frame = u16(kBodyTrack.last_frame);
    a.unused = 0;
    const auto* first = reinterpret_cast<const TrackKey*>(kBodyTrack.keys.get());
    for (i32 i = 0; i < 3; ++i) {
        a.header.position[i] = first->channels[i] * 32;
        a.header.velocity[i] = 0;
        a.header.angles[i] = 0;
    }
    for (u32 k = 0; k < 4; ++k) {
        LimbTransform& l = a.limbs[k];
        l.track = &kLimbTracks[k];
        l.end_frame = u16(kLimbTracks[k].last_frame);
        l.unused = 0;
        const TrackKey& key0 = kLimbKeys[k][0];
        // Limb x is mirrored here and again in ending_arms_run, so arm 0's key of -51 becomes
        // +1,632. Both places must keep the same sign.
        l.position[0] = -(key0.channels[0] * 32);
        for (i32 i = 1; i < 3; ++i) l.position[i] = key0.channels[i] * 32;
        for (i32 i = 0; i < 3; ++i) l.angles[i] = i16(key0.channels[3 + i] * 16);
    }
    a.bias = 0;
    a.draw_list = &kArmsDrawTable;
    a.header.state = ending_arms_run;
    return 1;
}

i32 ending_arms_run(void* record) {
    auto& a = *static_cast<EndingArmsRecord*>(record);
    if (g_stage_clock > a.end_frame) a.header.state = end_next_frame<EndingArmsRecord>;
    // ending_arms_tracks
    i32 r[6];
    // Past its last frame the body keeps its position. Its track supplies the position alone, so
    // the angles stay at the 0 set by the init.
    if (g_stage_clock <= a.end_frame) {
        eval(a.track.get(), r);
        for (i32 i = 0; i < 3; ++i) a.header.position[i] = r[i] * 32;
    }
    // Limb tracks end at 720 and the body's at 820, so for the last 100 frames the folded limbs
    // just ride along.
    for (LimbTransform& l : a.limbs) {
        if (g_stage_clock > l.end_frame) continue;  // frozen in its last pose
        eval(l.track.get(), r);
        l.position[0] = -(r[0] * 32);
        l.position[1] = r[1] * 32;
        l.position[2] = r[2] * 32;
        for (i32 i = 0; i < 3; ++i) l.angles[i] = i16(r[3 + i] * 16);
    }
    // ending_arms_draw
    const i8* list = a.draw_list.get()->get();
    Matrix body{};
    pose_matrix(a.header.position, a.header.angles[0], a.header.angles[1], a.header.angles[2], &body);
    setup_object_world_lit(&body);
    model_draw_biased(&a.models[list[0]], a.bias);
    for (i32 k = 0; k < 2; ++k) {
        const LimbTransform& arm = a.limbs[k];
        const LimbTransform& forearm = a.limbs[k + 2];
        Matrix local{}, upper{}, lower{};
        // Limb angles are signed, and the cast wraps them before the shift: -1706 is held as
        // -27,296, becomes 38,240 and gives 2390, the same angle within 4,096.
        pose_matrix(arm.position, u16(arm.angles[0]), u16(arm.angles[1]), u16(arm.angles[2]), &local);
        // The order follows the joints: the arm is placed in the body's frame, and the forearm
        // then in the arm's, so turning an arm carries its forearm with it.
        compose_matrix_precise(&body, &local, &upper);
        // Each part has a matrix of its own, so the setup is repeated before each draw.
        setup_object_world_lit(&upper);
        model_draw_biased(&a.models[list[1 + k]], a.bias);
        pose_matrix(forearm.position, u16(forearm.angles[0]), u16(forearm.angles[1]), u16(forearm.angles[2]), &local);
        compose_matrix_precise(&upper, &local, &lower);
        setup_object_world_lit(&lower);
        model_draw_biased(&a.models[list[1 + k] + 2], a.bias);
    }
    return 0;
}

// Ties the init state and the record size to the craft's row of stage 10.
const std::array<EnemyKindRows, 1> g_ending_craft_rows = {
    {{kStage10, kEndingCraftRow, ending_craft_init, sizeof(EndingCraftRecord), 0, nullptr, 0}}};
const std::array<EnemyKindRows, 1> g_ending_arms_rows = {
    {{kStage10, kEndingArmsRow, ending_arms_init, sizeof(EndingArmsRecord), 0, nullptr, 0}}};
