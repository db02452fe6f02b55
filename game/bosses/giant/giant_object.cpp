/*
 * Runs one large jointed boss enemy: it enters, plays a fixed list of attack phases, and then
 * leaves the screen or is destroyed. The record's state pointer names the function to run next,
 * and giant_phase_next sets that pointer and the starting step from a phase table. A phase steers
 * position, facing and waist, starts animations through anim_id, and then calls a services
 * function that advances the animation, takes hits, rebuilds the node matrices and draws.
 * Animations fill the pose records, hierarchies say which part hangs from which, and resolve turns
 * both into world matrices for drawing, muzzles and jets. The two detachable arms have their own
 * state machine, life and lock target. Death and escape both pass through giant_state_end to
 * giant_state_free, which releases the models.
 */
#include "game/bosses/giant/giant_object.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/boss_heading.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

GiantRecord& rec(void* r) { return *static_cast<GiantRecord*>(r); }

// ---- Numbers ---------------------------------------------------------------------------------

const SinCos& sc(i32 angle16) { return g_sincos_table[(u32(angle16) >> 4) & 0xFFF]; }
// Takes 4,096 units a turn, where sc, sin16 and cos16 take 65,536 and drop the low four bits. Both
// mask the index, so negative angles wrap: -1 here reads entry 4,095. Table values are scaled by
// 4,096, hence the >> 12 after the products below.
const SinCos& sc4096(i32 angle) { return g_sincos_table[u32(angle) & 0xFFF]; }
i32 sin16(i32 angle16) { return sc(angle16).sin; }
i32 cos16(i32 angle16) { return sc(angle16).cos; }

// The target is cut to 16 bits, so callers can pass sums that go below zero or past a full turn:
// -16,384 becomes 49,152. The second overload does the same for angles stored signed.
void turn(u16& angle, i32 target, i16 step, i16 rate) { angle = turn_toward_angle(angle, u16(target), step, rate); }
void turn(i16& angle, i32 target, i16 step, i16 rate) {
    angle = i16(turn_toward_angle(u16(angle), u16(target), step, rate));
}
// Changes the value and its velocity together. Callers test for value == target to see that the
// move is over, so they depend on ease_toward_value landing exactly on the target.
void ease(i32& value, i32& velocity, i32 target) { ease_toward_value(&value, &velocity, target, 15, 128, 15); }

i32 camera_x() { return g_camera_state.follow_value; }
u16& facing(GiantRecord& g) { return g.header.angles[2]; }
// Pose numbers count from 1, as in g_giant_part_pose: pose 1 is poses[0], and 0 is not a valid
// number. The keyframe code indexes poses from 0 instead, so track t drives pose t + 1.
GiantPose& pose(GiantRecord& g, i32 n) { return g.poses[n - 1]; }
// Pose 7 belongs to parts 8 and 9, so the angle carries over whichever of the two the present
// hierarchy uses.
i16& waist(GiantRecord& g) { return pose(g, 7).az; }

// The spawn parameter packs the variant in byte 0, the volley kind in byte 1, a jets-off switch in
// bits 16 to 19 and an armless switch in bits 24 to 27. For example 0x00000201 is variant 1 with
// volley kind 2. giant_state_free asks armed() again to know whether the extra model exists, so
// the parameter must not change during the record's life.
bool armed(const GiantRecord& g) { return (g.header.parameter & 0xFF) == 0; }
bool puffs(const GiantRecord& g) { return (g.header.parameter & 0x000F0000u) != 0; }
bool armless(const GiantRecord& g) { return (g.header.parameter & 0x0F000000u) != 0; }
u32 volley_kind(const GiantRecord& g) { return (g.header.parameter >> 8) & 0xFF; }

// ---- Rank tables ----------------------------------------------------------------------------

constexpr i16 kPairInterval[9] = {16, 15, 14, 13, 12, 11, 10, 9, 8};
// The rank tables are indexed by rank_row(), which therefore has to stay within 0 to 8. The
// interval tables are frames between shots and serve as divisors, so an entry must not be zero.
constexpr i16 kSpreadInterval[9] = {16, 15, 14, 13, 12, 11, 10, 9, 8};
constexpr i16 kPairSpeed[9] = {0, 1, 1, 1, 2, 2, 2, 2, 3};
constexpr i16 kClawSpeed[9] = {0, 0, 1, 1, 2, 2, 3, 3, 4};
// Frames between claw pairs in giant_state_figure, whose counter runs from 0 to 120 inclusive. Row
// 0 fires at 0, 32, 64 and 96, four times; row 8 fires at 0, 20 and so on up to 120, seven times.
constexpr i16 kFigureInterval[9] = {32, 30, 28, 26, 24, 23, 22, 21, 20};
constexpr i16 kFigureSpeed[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
// Shots on one side of the fan in giant_burst, so the total is double: row 8 gives eight.
constexpr i16 kFanShots[9] = {1, 1, 2, 2, 3, 3, 3, 4, 4};
constexpr i16 kTriples[9] = {1, 2, 2, 3, 3, 3, 4, 4, 4};

// Shot types: the global enemy shots and the stage's shot rows 1 and 2.
constexpr i32 kShotPlain = 0, kShotClaw = 2, kShotSpread = 4;
constexpr i32 kStageShotRow1 = i32(stage_type_id(1)), kStageShotRow2 = i32(stage_type_id(2));

// ---- Colours ----------------------------------------------------------------------------------

constexpr u32 kBurstPalette[] = {clut_pair(0x403E, 0x40BE), clut_pair(0x403F, 0x40BF), clut_pair(0x4131, 0x41B1),
                                 clut_pair(0x4132, 0x41B2), 0};
// Palette pairs end with a zero entry.
constexpr u32 kArmedFlash[] = {clut_pair(0x403E, 0x407E), clut_pair(0x403F, 0x407F), clut_pair(0x4131, 0x4171),
                               clut_pair(0x4132, 0x4172), clut_pair(0x4133, 0x4173), 0};
// The first four pairs start from the values kBurstPalette changes to, because set-up has already
// repainted the models with it. An entry changed there must be changed here too. The last pair
// starts from a value that kBurstPalette leaves alone, so it matches the one in kArmedFlash.
constexpr u32 kBurstFlash[] = {clut_pair(0x40BE, 0x40FE), clut_pair(0x40BF, 0x40FF), clut_pair(0x41B1, 0x41F1),
                               clut_pair(0x41B2, 0x41F2), clut_pair(0x4133, 0x4173), 0};
// Ends at -1. The arm parts 4 to 7 and 17 to 20 are left out because arm_hits flashes them from
// kArmParts. Parts 37 to 41 are missing as well, since hierarchies A to E, which the armed variant
// uses, do not contain them.
constexpr i8 kArmedBodyParts[] = {0,  1,  2,  3,  8,  9,  10, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25,
                                  26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, -1};
constexpr i8 kBurstBodyParts[] = {0,  1,  2,  3,  8,  9,  10, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26,
                                  27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, -1};
// Parts of arm 0, then of arm 1: the plain arm, its clawed twin and the two claws. The -1 ends the
// list for the flash call, while arm_part_gone reads just the first four.
constexpr i8 kArmParts[2][5] = {{4, 6, 17, 18, -1}, {5, 7, 19, 20, -1}};
constexpr u32 kSparkArmed[2] = {debris_rgb(232, 192, 96), debris_rgb(56, 120, 104)};
constexpr u32 kSparkBurst[2] = {debris_rgb(120, 176, 96), debris_rgb(160, 160, 176)};

// Effect ids of the life cycle (world-placed spawns convert themselves).
constexpr u32 kWorldSpawn = 0x80000000u;
constexpr u32 kBlast = kWorldSpawn | kEffectExplosionSprite2;     // 0x80000015
constexpr u32 kBlastBig = kWorldSpawn | kEffectExplosionSprite1b; // 0x80000017
constexpr u32 kBlastFinal = kWorldSpawn | kEffectBurstSequence;   // 0x8000001C
constexpr u16 kJetSilent = 0x8000;

}  // namespace

// ---- Hierarchies -------------------------------------------------------------------------------

namespace {
// An entry holds the parent's number plus one, so that 0 is free to mean the root and a child of
// part 0 is stored as 1. Bit 0x1000 marks a joint: j(9) is 0x100A, and the low 12 bits less one
// give 9 back. X has that bit set too, so readers must test for X before they test the bit.
constexpr u16 X = 0xFFFF, R = 0;
constexpr u16 c(u16 parent) { return u16(parent + 1); }
constexpr u16 j(u16 parent) { return u16((parent + 1) | 0x1000); }
}  // namespace

// Maps a part to its pose number, counted from 1. Parts that replace each other share one, such as
// 4 and 6, 8 and 9 or 23 and 24, so swapping them at a hierarchy change keeps the place and angle.
const u8 g_giant_part_pose[kGiantParts] = {1,  2,  3,  4,  5,  6,  5,  6,  7,  7,  8,  9,  10, 11,
                                          12, 13, 14, 29, 30, 31, 32, 15, 16, 17, 17, 18, 18, 19,
                                          20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};

// Rows are parts; written by column (one hierarchy a line) below.
const u16 g_giant_hierarchies[kGiantHierarchyCount][kGiantParts] = {
    // A
    {R, c(34), c(35), c(9), c(29), c(30), X, X, X, c(36), X, c(1), c(2), j(27), j(28), c(1), c(2), X, X, X, X,
     j(9), c(0), X, c(31), X, c(32), j(31), j(32), c(9), c(9), c(0), c(0), j(21), c(29), c(30), c(22), X, X, X, X, X},
    // B
    {R, c(34), c(35), c(8), c(29), c(30), X, X, c(36), X, c(8), c(1), c(2), c(27), c(28), c(1), c(2), X, X, X, X,
     j(8), c(0), X, c(31), X, c(32), c(31), c(32), c(8), c(8), c(0), c(0), j(21), c(29), c(30), c(22), X, X, X, X, X},
    // C
    {R, c(34), c(35), c(8), c(29), c(30), X, X, c(36), X, c(8), c(1), c(2), c(27), c(28), c(1), c(2), X, X, X, X,
     c(8), c(0), X, c(31), X, c(32), c(31), c(32), c(8), c(8), c(0), c(0), c(21), c(29), c(30), c(22), X, X, X, X, X},
    // D
    {R, c(34), c(35), c(8), c(29), c(30), X, X, c(36), X, c(8), c(1), c(2), c(27), c(28), c(1), c(2), X, X, X, X,
     c(8), c(0), c(31), X, c(32), X, c(31), c(32), c(8), c(8), c(0), c(0), c(21), c(29), c(30), c(22), X, X, X, X, X},
    // E
    {R, c(34), c(35), c(8), X, X, c(29), c(30), c(36), X, c(8), c(1), c(2), c(27), c(28), c(1), c(2), c(6), c(6),
     c(7), c(7), c(8), c(0), c(31), X, c(32), X, c(31), c(32), c(8), c(8), c(0), c(0), c(21), c(29), c(30), c(22), X,
     X, X, X, X},
    // F
    {R, X, X, c(9), X, X, X, X, X, c(36), j(9), X, X, j(27), j(28), c(37), c(38), X, X, X, X, j(9), c(0), X, c(31),
     X, c(32), j(31), j(32), c(9), c(9), c(0), c(0), j(21), c(29), c(30), c(22), c(34), c(35), X, X, c(10)},
    // G
    {R, X, X, c(8), X, X, X, X, c(36), X, c(8), X, X, c(27), c(28), c(37), c(38), X, X, X, X, j(8), c(0), X, c(31),
     X, c(32), c(31), c(32), c(8), c(8), c(0), c(0), j(21), c(29), c(30), c(22), c(34), c(35), X, X, c(10)},
    // H
    {R, X, X, c(8), X, X, X, X, c(36), X, c(8), X, X, c(27), c(28), c(37), c(38), X, X, X, X, c(8), c(0), X, c(31),
     X, c(32), c(31), c(32), c(8), c(8), c(0), c(0), c(21), c(29), c(30), c(22), c(34), c(35), X, X, c(10)},
    // I
    {R, X, X, c(8), X, X, X, X, c(36), X, c(8), X, X, c(27), c(28), c(37), c(38), X, X, X, X, c(8), c(0), c(31), X,
     c(32), X, c(31), c(32), c(8), c(8), c(0), c(0), c(21), c(29), c(30), c(22), c(34), c(35), X, X, c(10)},
    // K
    {R, X, X, c(8), X, X, X, X, c(36), X, c(8), X, X, c(27), c(28), c(37), c(38), X, X, X, X, c(8), c(0), c(31), X,
     c(32), X, c(31), c(32), c(8), c(8), c(0), c(0), c(21), c(29), c(30), c(22), c(34), c(35), c(40), c(15), X},
};

// Sets the kind of the parts without regard to what they were, which suits set-up. During play
// giant_hierarchy_relink is used instead, because this would pull a flying arm back onto the body.
void giant_hierarchy_set(GiantRecord& g, GiantHierarchy h) {
    for (i32 p = 0; p < kGiantParts; ++p) {
        const u16 e = g_giant_hierarchies[h][p];
        if (e == X) {
            // The parent link is left as it was. resolve can still place such a part, by way of
            // the old link or from the record itself.
            g.part_kind[p] = kGiantAbsent;
        } else if (e == R) {
            g.part_kind[p] = kGiantRoot;
            g.nodes[p].parent = nullptr;
        } else {
            g.part_kind[p] = (e & 0x1000) ? kGiantJoint : kGiantChild;
            g.nodes[p].parent = &g.nodes[(e & 0xFFF) - 1];
        }
    }
}

// Changes hierarchy in the middle of play. Detached arms, hidden roots and claws keep their kind
// and parent, since giant_arm_step owns them until giant_arm_attach hands them back; without this
// test an animation switch would snap a flying arm to the shoulder.
void giant_hierarchy_relink(GiantRecord& g, GiantHierarchy h) {
    for (i32 p = 0; p < kGiantParts; ++p) {
        const u8 k = g.part_kind[p];
        const u16 e = g_giant_hierarchies[h][p];
        if (k == kGiantDetachedArm || k == kGiantHiddenRoot || k == kGiantClaw || e == R) continue;
        if (e == X) {
            g.part_kind[p] = kGiantAbsent;
        } else {
            g.part_kind[p] = (e & 0x1000) ? kGiantJoint : kGiantChild;
            g.nodes[p].parent = &g.nodes[(e & 0xFFF) - 1];
        }
    }
}

// ---- Keyframe tables ------------------------------------------------------------------------------

namespace {

// One stored key (the 40-byte layout keyframe_spline_eval reads).
struct GiantKey {
    // Channels 0 to 2 are x, z and -y in eighths of a geometry unit; 3 to 5 are angles of 4,096 a
    // turn. giant_keyframes_apply also reads these bytes directly, by offset, so the field order
    // matters as well as the size checked below.
    i32 channel[6];
    i32 tension, continuity, bias;
    u16 linear;
    u16 frame;
};
static_assert(sizeof(GiantKey) == kSplineKeyBytes);

// The rest offsets of the pose records (geometry units): the body's parts
// spread around node 0 so that every part shows.
struct Rest {
    i16 x, y, z;
};
constexpr Rest kRest[kGiantPoses] = {
    {0, 0, 0},     {-160, 0, 0},  {160, 0, 0},   {0, 40, -40},   {-100, 40, 0}, {100, 40, 0},  {0, -80, 0},
    {0, -40, 0},   {-60, 80, 0},  {60, 80, 0},   {-40, 60, 0},   {40, 60, 0},   {-80, 120, 0}, {80, 120, 0},
    {0, 60, -60},  {0, 140, 0},   {-60, -100, 0}, {60, -100, 0}, {-40, 40, 0},  {40, 40, 0},   {-120, -20, 0},
    {120, -20, 0}, {-40, -160, 0}, {40, -160, 0}, {0, 0, -40},   {-100, 0, 0},  {100, 0, 0},   {0, 60, 0},
    {55, -143, 0}, {-55, -143, 0}, {55, 142, 0},  {-55, 142, 0}, {0, 120, -30},
};

// A table with 28 tracks leaves poses 29 to 33 untouched. Poses 29 to 32 are those of the claw
// parts, so the offsets giant_arm_step writes for an opened claw survive while such a body
// animation plays.
struct AnimationShape {
    u16 tracks;
    i16 end_frame;
};
constexpr AnimationShape kShapes[kGiantAnimationCount] = {
    {28, 80}, {28, 45}, {28, 45}, {32, 110}, {28, 15}, {28, 15}, {33, 80}, {33, 48}, {33, 49}, {28, 80}, {28, 80},
};
// The pose records that move in each animation (the others rest).
constexpr i8 kMoving[kGiantAnimationCount] = {7, 5, 6, 5, 23, 24, 7, 25, 25, 7, 7};

// Shared by every record and held in static storage, because the tracks and track lists point into
// these arrays and records keep pointers to the finished tables.
GiantKey g_keys[kGiantAnimationCount][kGiantPoses][2];
SplineTrack g_tracks[kGiantAnimationCount][kGiantPoses];
Ptr32<const SplineTrack> g_track_lists[kGiantAnimationCount][kGiantPoses];
GiantKeyframes g_keyframes[kGiantAnimationCount];

// Stores a rest offset in the axis order and scale that giant_keyframes_apply undoes. The offset
// {0, 40, -40} becomes channels 0, -320 and -320, and reading it back gives y = 320 >> 3 = 40 and
// z = -320 >> 3 = -40.
GiantKey key_at(const Rest& r, i32 frame, i32 turn) {
    GiantKey k{};
    k.channel[0] = r.x * 8;
    k.channel[1] = r.z * 8;
    k.channel[2] = -r.y * 8;
    k.channel[4] = turn;  // the z angle of the pose
    k.linear = 1;
    k.frame = u16(frame);
    return k;
}

// Gives each track two keys: the rest place at frame 0 and the same place at the end frame, with
// the moving pose turned about z.
const GiantKeyframes* build_keyframes() {
    for (i32 a = 0; a < kGiantAnimationCount; ++a) {
        for (i32 t = 0; t < kShapes[a].tracks; ++t) {
            // kMoving holds pose numbers counted from 1, hence t + 1. The key stores -256 and the
            // reader negates it and multiplies by 16, so the pose ends at 4,096, a sixteenth of a
            // turn.
            const i32 turn = t + 1 == kMoving[a] ? 256 : 0;
            g_keys[a][t][0] = key_at(kRest[t], 0, 0);
            g_keys[a][t][1] = key_at(kRest[t], kShapes[a].end_frame, -turn);
            g_tracks[a][t] = {.keys = reinterpret_cast<const u8*>(g_keys[a][t]), .key_count = 2,
                              .last_frame = kShapes[a].end_frame};
            g_track_lists[a][t] = &g_tracks[a][t];
        }
        g_keyframes[a] = {.tracks = g_track_lists[a], .track_count = kShapes[a].tracks, .end_frame = kShapes[a].end_frame};
    }
    return g_keyframes;
}

}  // namespace

// The tables are built once, at the first call, and stay in place afterwards, so a record may keep
// the returned address in g.keyframes.
const GiantKeyframes& giant_keyframes(GiantAnimation a) {
    static const GiantKeyframes* all = build_keyframes();
    return all[a];
}

namespace {

// Writes the place and angles of poses 1 to track_count from one frame of a table. It overwrites
// whatever else was put in those poses, the waist included, so a phase's own turn of the waist
// does not last while an animation plays.
void giant_keyframes_apply(GiantRecord& g, const GiantKeyframes& k, i32 frame) {
    for (i32 t = 0; t < k.track_count; ++t) {
        const SplineTrack* track = k.tracks.get()[t].get();
        if (!track) continue;
        i32 out[6];
        if (frame < track->last_frame) {
            keyframe_spline_eval(track, i16(frame), out);
        } else {
            // From the last frame on, the final key is copied as it stands instead of being
            // evaluated. The bytes are put together low byte first, which needs no alignment of
            // the key data.
            const u8* last = track->keys.get() + (track->key_count - 1) * kSplineKeyBytes;
            for (i32 i = 0; i < 6; ++i) out[i] = i32(u32(last[4 * i]) | u32(last[4 * i + 1]) << 8 |
                                                      u32(last[4 * i + 2]) << 16 | u32(last[4 * i + 3]) << 24);
        }
        GiantPose& p = g.poses[t];
        p.x = out[0] >> 3;
        p.y = (-out[2]) >> 3;
        p.z = out[1] >> 3;
        // Multiplying by 16 turns 4,096 units a turn into 65,536. It is done unsigned and then cut
        // to 16 bits so that large or negative angles wrap.
        p.ax = i16(u16(u32(out[3]) * 16u));
        p.ay = i16(u16(u32(-out[5]) * 16u));
        p.az = i16(u16(u32(-out[4]) * 16u));
    }
}

// ---- Nodes ---------------------------------------------------------------------------------------

void record_matrix(const GiantRecord& g, Matrix* m);

// Resolves the node's world matrix. A chain whose top has not been placed
// this frame (a part absent from the present hierarchy) hangs from the
// record's own matrix.
void resolve(GiantRecord& g, CoordNode* node) {
    // Climbs until it meets a node placed this frame or one without a parent. The limit of
    // kGiantParts steps ends the climb even if the links formed a ring.
    CoordNode* top = node;
    for (i32 k = 0; k < kGiantParts && !top->valid && top->parent; ++k) top = top->parent.get();
    if (!top->valid) {
        // A top node that has no valid matrix is cut loose and placed at the record, so the node
        // asked for still gets a usable matrix.
        top->parent = nullptr;
        record_matrix(g, &top->local);
        coord_set_root(top);
    }
    coord_resolve(node);
}

// The offset is in the node's own frame. The node is resolved first, so callers may ask for a part
// the present hierarchy leaves out. A call made before giant_transform in the frame still sees the
// matrices of the previous draw.
void node_world_point(GiantRecord& g, i32 node, i32 x, i32 y, i32 z, i32 out[3]) {
    resolve(g, &g.nodes[node]);
    const i32 v[3] = {x, y, z};
    matrix_point_to_world(&g.nodes[node].world, v, out);
}
LongVector node_world_long(GiantRecord& g, i32 node, i32 x, i32 y, i32 z) {
    i32 w[3];
    node_world_point(g, node, x, y, z, w);
    return {w[0], w[1], w[2]};
}
LongVector on_playfield(LongVector world) {
    LongVector out{};
    project_to_playfield_screen(&out, &world);
    return out;
}

// Converts the record to a matrix: angles go from 65,536 to 4,096 a turn, and positions are
// divided by 32 to give geometry units. The 1,024 added about z is a quarter turn, so a facing of
// 32,768 becomes 2,048 + 1,024 = 3,072. Detached arms and the thrown model use the same
// conversion.
void record_matrix(const GiantRecord& g, Matrix* m) {
    const EnemyRecord& e = g.header;
    rot_matrix_zyx((e.angles[2] >> 4) + 1024, e.angles[1] >> 4, e.angles[0] >> 4, m);
    for (i32 i = 0; i < 3; ++i) m->t[i] = e.position[i] >> 5;
}

// Looks at arm_gone and not at the part kind, because a destroyed arm keeps its kind and may even
// be relinked by an animation.
bool arm_part_gone(const GiantRecord& g, i32 p) {
    for (i32 a = 0; a < 2; ++a)
        if (g.arm_gone[a] == kGiantArmDestroyed)
            for (i32 k = 0; k < 4; ++k)
                if (kArmParts[a][k] == p) return true;
    return false;
}

// Draws from the matrices already held, without building new local ones; giant_state_dying relies
// on that. Joints are resolved and lit but have no model drawn, as they are there to carry other
// parts.
void giant_draw_only(GiantRecord& g) {
    for (i32 p = 0; p < kGiantParts; ++p) {
        const u8 k = g.part_kind[p];
        if (k == kGiantAbsent || k == kGiantHiddenRoot || arm_part_gone(g, p)) continue;
        resolve(g, &g.nodes[p]);
        setup_node_play_lit(&g.nodes[p]);
        if (k != kGiantJoint) model_draw(&g.models[p]);
    }
}

// Steps 1 and 2 of the transform: the parts' local matrices, the roots placed.
void giant_transform(GiantRecord& g) {
    // Clears last frame's results, or resolve would take an old matrix for a current one. Part 0
    // is left out because it is the root in each hierarchy and is placed again below.
    for (i32 p = 1; p < kGiantParts; ++p) g.nodes[p].valid = 0;
    for (i32 p = 0; p < kGiantParts; ++p) {
        CoordNode& n = g.nodes[p];
        switch (g.part_kind[p]) {
        case kGiantChild:
        case kGiantJoint:
        case kGiantClaw: {
            // A linked part takes its offset and angles from its pose, relative to its parent. Its
            // rotation order is y, x, z, unlike the z, y, x order of the parts placed straight in
            // the world.
            const GiantPose& q = pose(g, g_giant_part_pose[p]);
            rot_matrix_yxz(q.ay >> 4, q.ax >> 4, q.az >> 4, &n.local);
            n.local.t[0] = q.x;
            n.local.t[1] = q.y;
            n.local.t[2] = q.z;
            break;
        }
        case kGiantDetachedArm: {
            // Parts 4 and 6 give arm 0 and parts 5 and 7 give arm 1. The parent is dropped because
            // the arm's place is already in world terms, which is why giant_arm_attach has to set
            // the parent again.
            const GiantArmPose& a = g.arm_pose[(p - 4) & 1];
            rot_matrix_zyx((u16(a.az) >> 4) + 1024, u16(a.ay) >> 4, u16(a.ax) >> 4, &n.local);
            n.local.t[0] = a.x >> 5;
            n.local.t[1] = a.y >> 5;
            n.local.t[2] = a.z >> 5;
            n.parent = nullptr;
            coord_set_root(&n);
            break;
        }
        case kGiantRoot:
        // A hidden root stands at the record like the root but is not drawn. It is the kind of the
        // plain arm part while its clawed twin stands in for it.
        case kGiantHiddenRoot:
            record_matrix(g, &n.local);
            n.parent = nullptr;
            coord_set_root(&n);
            break;
        default:
            break;
        }
    }
}

void giant_transform_draw(GiantRecord& g) {
    giant_transform(g);
    giant_draw_only(g);
}

// ---- The thrown model -------------------------------------------------------------------------------

void thrown_step(GiantRecord& g) {
    if (g.extra_state == 0) {
        g.extra_angles[0] = 0;
        g.extra_angles[1] = 0;
        g.extra_angles[2] = i16(u16(facing(g) - 16384));
        node_world_point(g, 39, 2112, 0, 5280, g.extra_position);
        const SinCos& f = sc(facing(g));
        g.extra_velocity[0] = f.cos * 200 >> 12;
        g.extra_velocity[1] = f.sin * 200 >> 12;
        g.extra_velocity[2] = 700;
        g.extra_state = 1;
    } else {
        for (i32 i = 0; i < 3; ++i) g.extra_position[i] += g.extra_velocity[i];
        g.extra_angles[1] = i16(u16(g.extra_angles[1] + 4096));
        g.extra_velocity[2] -= 40;
    }
    Matrix m;
    rot_matrix_zyx((u16(g.extra_angles[2]) >> 4) + 1024, u16(g.extra_angles[1]) >> 4, u16(g.extra_angles[0]) >> 4, &m);
    for (i32 i = 0; i < 3; ++i) m.t[i] = g.extra_position[i] >> 5;
    setup_object_play_lit_due(&m, &g.extra);
    model_draw(&g.extra);
}

}  // namespace

// ---- Arms ------------------------------------------------------------------------------------------

namespace {

// Takes the arm's present world place and the body's angles before the kind changes, so the arm
// leaves from where it was last drawn. giant_anim_step calls this ahead of giant_arm_step, so the
// push-off in state 1 starts in the same frame.
void giant_arm_detach(GiantRecord& g, i32 a) {
    if (g.arm_gone[a] == kGiantArmDestroyed) return;
    const i32 p = 4 + a;
    i32 w[3];
    node_world_point(g, p, 0, 0, 0, w);
    GiantArmPose& arm = g.arm_pose[a];
    arm.x = w[0];
    arm.y = w[1];
    arm.z = w[2];
    arm.ax = i16(g.header.angles[0]);
    arm.ay = i16(g.header.angles[1]);
    arm.az = i16(facing(g));
    g.part_kind[p] = kGiantDetachedArm;
    g.arm_state[a] = 1;
}

// Hands the arm back to the hierarchies: the plain part hangs from node 29 or 30 again, and the
// clawed twin and claws go absent. From here on giant_hierarchy_relink governs these parts again.
void giant_arm_attach(GiantRecord& g, i32 a) {
    g.part_kind[4 + a] = kGiantChild;
    g.nodes[4 + a].parent = &g.nodes[29 + a];
    g.part_kind[6 + a] = kGiantAbsent;
    g.part_kind[17 + 2 * a] = kGiantAbsent;
    g.part_kind[18 + 2 * a] = kGiantAbsent;
    g.arm_state[a] = 0;
}

// Arm 1 is built facing the other way from arm 0, so it aims with half a turn added.
void arm_turn_to_player(GiantRecord& g, i32 a) {
    GiantArmPose& arm = g.arm_pose[a];
    const i32 at[2] = {arm.x, arm.y};
    turn(arm.az, point_heading_to_player(at) + (a ? 32768 : 0), 1024, 2048);
}

// Poses 29 and 30 are the claws of arm 0, and 31 and 32 those of arm 1. The offsets are along x in
// geometry units.
void claw_x(GiantRecord& g, i32 a, i32 first, i32 second) {
    pose(g, 29 + 2 * a).x = first;
    pose(g, 30 + 2 * a).x = second;
}

}  // namespace

// Runs one arm for one frame. State 0 is attached, 1 and 2 push off, 3 and 4 fly to a random goal,
// 5 and 6 open the claws, 7 and 8 fire, 9 and 10 close them and go back to 3. States 11 and 12
// bring the arm home and are entered from state_arm_recall. A state that just prepares the next
// one sets again, so no frame is lost. A destroyed arm falls through to the default and does
// nothing.
void giant_arm_step(GiantRecord& g, i32 a) {
    GiantArmPose& arm = g.arm_pose[a];
    i32* v = g.arm_velocity[a];
    i16& counter = g.arm_counter[a];
    for (bool again = true; again;) {
        again = false;
        switch (g.arm_state[a]) {
        case 0: {
            CoordNode* from = nullptr;
            CoordNode* to = nullptr;
            // Either the plain part or its clawed twin carries the attached arm, depending on the
            // hierarchy. Its place is copied to arm_pose, times 32 to get world units, because the
            // arm's collision shape and lock target point there.
            if (g.part_kind[4 + a] == kGiantChild) from = &g.nodes[4 + a], to = &g.nodes[6 + a];
            else if (g.part_kind[6 + a] == kGiantChild) from = &g.nodes[6 + a], to = &g.nodes[4 + a];
            if (from) {
                resolve(g, from);
                arm.x = from->world.t[0] * 32;
                arm.y = from->world.t[1] * 32;
                arm.z = from->world.t[2] * 32;
                for (i32 i = 0; i < 3; ++i) to->world.t[i] = from->world.t[i];
            }
            v[0] = v[1] = v[2] = 0;
            break;
        }
        case 1:
            // The push starts at 4,096 units and grows by 16 a frame. Counting 0 to 8 gives nine
            // frames, the last push being 4,224, for about 37,440 units in total along the body's
            // negative x axis.
            g.arm_push[a] = 4096;
            counter = 0;
            g.arm_state[a] = 2;
            again = true;
            break;
        case 2: {
            Matrix m;
            record_matrix(g, &m);
            const LongVector push{-g.arm_push[a], 0, 0};
            LongVector turned;
            apply_matrix_long(&m, &push, &turned);
            arm.x += turned.x;
            arm.y += turned.y;
            arm.z += turned.z;
            v[0] = turned.x, v[1] = turned.y, v[2] = turned.z;
            g.arm_push[a] += 16;
            if (counter++ == 8) g.arm_state[a] = 3;
            break;
        }
        case 3:
            // Picks x from -49,152 to 49,148 in steps of 4 and y from 16,384 to 40,958 in steps of
            // 2, at height 0. The goal does not follow the camera.
            g.arm_goal[a][0] = (library_rand() % 24576) * 4 - 49152;
            g.arm_goal[a][1] = (library_rand() % 12288) * 2 + 16384;
            g.arm_goal[a][2] = 0;
            g.arm_state[a] = 4;
            again = true;
            break;
        case 4:
            arm_turn_to_player(g, a);
            ease(arm.x, v[0], g.arm_goal[a][0]);
            ease(arm.y, v[1], g.arm_goal[a][1]);
            ease(arm.z, v[2], g.arm_goal[a][2]);
            // Height is not part of the test, so the arm can arrive while z is still easing.
            if (arm.x == g.arm_goal[a][0] && arm.y == g.arm_goal[a][1]) g.arm_state[a] = 5;
            break;
        case 5:
            // The clawed twin takes over as the detached arm and both claws hang from it. They get
            // the kind kGiantClaw so that a hierarchy change of the body passes them by, and their
            // poses are reset to the closed offsets of 55 and -55.
            g.part_kind[4 + a] = kGiantHiddenRoot;
            g.part_kind[6 + a] = kGiantDetachedArm;
            g.nodes[6 + a].local = g.nodes[4 + a].local;
            for (i32 k = 0; k < 2; ++k) {
                const i32 p = 17 + 2 * a + k;
                g.part_kind[p] = kGiantClaw;
                g.nodes[p].parent = &g.nodes[6 + a];
                GiantPose& q = pose(g, g_giant_part_pose[p]);
                q = {.x = k ? -55 : 55, .y = a ? 142 : -143, .z = 0, .ax = 0, .ay = 0, .az = 0, .pad = 0};
            }
            counter = 0;
            g.arm_state[a] = 6;
            again = true;
            break;
        case 6: {
            v[0] = v[1] = v[2] = 0;
            // The counter runs over a quarter sine in eleven frames. At 0 the claws sit at 440 >>
            // 3 = 55 and -55; at 10 the sine is 4,096 and they reach 880 >> 3 = 110 and -110.
            // State 10 runs the same curve back.
            const i32 s = sc4096(counter * 1024 / 10).sin;
            claw_x(g, a, ((s * 440 >> 12) + 440) >> 3, ((s * -440 >> 12) - 440) >> 3);
            arm_turn_to_player(g, a);
            if (counter++ == 10) g.arm_state[a] = 7;
            break;
        }
        case 7:
            counter = 0;
            g.arm_state[a] = 8;
            again = true;
            break;
        case 8: {
            v[0] = v[1] = v[2] = 0;
            arm_turn_to_player(g, a);
            if (counter % 15 == 0) {
                const LongVector at = node_world_long(g, 6 + a, 0, a ? 4568 : -4568, 0);
                const i32 xy[2] = {at.x, at.y};
                const AnglePair dir{u16(point_heading_to_player(xy)), 0};
                spawn_shot_ex(kShotClaw, nullptr, &at, 5, &dir, kClawSpeed[rank_row()], 96, u16(-32), 0);
            }
            // Below rank 64 the state lasts 15 frames and fires once, at count 0. From rank 64 on
            // it lasts 30 frames and fires at 0 and 15.
            const i32 last = g_rank < 64 ? 14 : 29;
            if (counter++ == last) g.arm_state[a] = 9;
            break;
        }
        case 9:
            counter = 0;
            g.arm_state[a] = 10;
            again = true;
            break;
        case 10: {
            const i32 s = sc4096(counter * 1024 / 10).sin;
            claw_x(g, a, (880 - (s * 440 >> 12)) >> 3, (-880 - (s * -440 >> 12)) >> 3);
            arm_turn_to_player(g, a);
            if (counter++ == 10) {
                // The plain part becomes the detached arm again before a new goal is picked. The
                // arm thus flies in its plain form, which state_arm_recall counts on when it waits
                // for state 4.
                g.part_kind[4 + a] = kGiantDetachedArm;
                g.nodes[4 + a].local = g.nodes[6 + a].local;
                g.part_kind[6 + a] = kGiantAbsent;
                g.part_kind[17 + 2 * a] = kGiantAbsent;
                g.part_kind[18 + 2 * a] = kGiantAbsent;
                g.arm_state[a] = 3;
            }
            break;
        }
        case 11:
            // The counter is borrowed to hold the heading the arm shall reach, fixed at the moment
            // of recall, so a later turn of the body does not change it.
            counter = i16(u16(facing(g) - 16384));
            g.arm_state[a] = 12;
            again = true;
            break;
        case 12: {
            turn(arm.az, counter - (a ? 32768 : 0), 1024, 2048);
            i32 home[3];
            // The docking point is measured again each frame so that it follows the body.
            // Attaching starts animation 29 or 31 in the same frame; state_arm_recall therefore
            // sees a running animation as soon as it sees the arm attached, and waits for its end.
            node_world_point(g, 29 + a, 0, a ? 5280 : -5280, -528, home);
            ease(arm.x, v[0], home[0]);
            ease(arm.y, v[1], home[1]);
            ease(arm.z, v[2], home[2]);
            if (arm.x == home[0] && arm.y == home[1]) {
                giant_arm_attach(g, a);
                g.anim_id = a ? 31 : 29;
            }
            break;
        }
        default:
            break;
        }
    }
}

// ---- Animation player ----------------------------------------------------------------------------

namespace {

constexpr i8 kNoHierarchy = -1;
enum AnimAction : u8 { kActNone, kActDetach0, kActDetach1, kActThrow };
// One playable animation: a stretch of a keyframe table, run backwards when end is below start,
// with the hierarchies to link on the way. A switch with frame -1 is unused.
struct AnimRow {
    i16 start, end;
    GiantAnimation table;
    i8 setup;                  // hierarchy re-linked at set-up
    struct {
        i16 frame;
        i8 hierarchy;
    } switches[3];
    i8 at_end;                 // hierarchy re-linked at the end
    AnimAction action;
    bool sound;
};
// By odd id: row (id - 1) / 2.
constexpr AnimRow kAnims[19] = {
    {80, 0, kAnimTransform, kHierA, {{50, kHierB}, {30, kHierC}, {-1, 0}}, kHierD, kActNone, true},
    {80, 0, kAnimBurstTransform, kHierF, {{50, kHierG}, {30, kHierH}, {-1, 0}}, kHierI, kActNone, true},
    {0, 80, kAnimTransform, kHierD, {{1, kHierC}, {31, kHierB}, {51, kHierA}}, kNoHierarchy, kActNone, true},
    {0, 80, kAnimBurstTransform, kHierI, {{1, kHierH}, {31, kHierG}, {51, kHierF}}, kNoHierarchy, kActNone, true},
    {0, 45, kAnimArm0Launch, kHierD, {{-1, 0}, {-1, 0}, {-1, 0}}, kNoHierarchy, kActDetach0, false},
    {0, 45, kAnimArm1Launch, kHierD, {{-1, 0}, {-1, 0}, {-1, 0}}, kNoHierarchy, kActDetach1, false},
    {0, 70, kAnimArmsForward, kHierE, {{-1, 0}, {-1, 0}, {-1, 0}}, kNoHierarchy, kActNone, false},
    {70, 110, kAnimArmsForward, kHierE, {{-1, 0}, {-1, 0}, {-1, 0}}, kHierD, kActNone, false},
    {0, 15, kAnimSide0Raise, kHierD, {{-1, 0}, {-1, 0}, {-1, 0}}, kHierD, kActNone, false},
    {15, 0, kAnimSide0Raise, kHierD, {{-1, 0}, {-1, 0}, {-1, 0}}, kHierD, kActNone, false},
    {0, 15, kAnimSide1Raise, kHierD, {{-1, 0}, {-1, 0}, {-1, 0}}, kHierD, kActNone, false},
    {15, 0, kAnimSide1Raise, kHierD, {{-1, 0}, {-1, 0}, {-1, 0}}, kHierD, kActNone, false},
    {45, 30, kAnimArm0Launch, kHierD, {{-1, 0}, {-1, 0}, {-1, 0}}, kNoHierarchy, kActNone, false},
    {45, 30, kAnimArm1Launch, kHierD, {{-1, 0}, {-1, 0}, {-1, 0}}, kNoHierarchy, kActNone, false},
    {30, 45, kAnimArm0Launch, kHierD, {{-1, 0}, {-1, 0}, {-1, 0}}, kNoHierarchy, kActNone, false},
    {30, 45, kAnimArm1Launch, kHierD, {{-1, 0}, {-1, 0}, {-1, 0}}, kNoHierarchy, kActNone, false},
    {0, 48, kAnimMouth, kHierI, {{21, kHierK}, {-1, 0}, {-1, 0}}, kNoHierarchy, kActNone, false},
    {48, 0, kAnimMouth, kHierK, {{20, kHierI}, {-1, 0}, {-1, 0}}, kNoHierarchy, kActNone, false},
    {0, 49, kAnimThrow, kHierK, {{-1, 0}, {-1, 0}, {-1, 0}}, kNoHierarchy, kActThrow, false},
};

}  // namespace

// Odd ids set an animation up and become the next even id, which plays it; 0 means idle and is
// what phases wait for. Ids 17 and 18 both give row 8, frames 0 to 15, which takes one set-up call
// and fifteen playing calls. Ids above 38 have no row and are ignored.
void giant_anim_step(GiantRecord& g) {
    const i32 id = g.anim_id;
    if (id == 0) {
        g.anim_frame = 0;
        return;
    }
    if (id > 38) return;
    const AnimRow& row = kAnims[(id - 1) / 2];
    if (id & 1) {
        g.anim_frame = row.start;
        giant_hierarchy_relink(g, GiantHierarchy(row.setup));
        g.keyframes = &giant_keyframes(row.table);
        if (row.sound) se_play(3, 4);
        g.anim_id = i16(id + 1);
        return;
    }
    // The frame moves before it is used, so the start frame is not applied while the end frame is.
    // Playing backwards from 80 applies 79 down to 0.
    g.anim_frame = i16(g.anim_frame + (row.end > row.start ? 1 : -1));
    const i32 f = g.anim_frame;
    if (g.keyframes) giant_keyframes_apply(g, *g.keyframes, f);
    for (const auto& s : row.switches)
        if (s.frame >= 0 && s.frame == f) giant_hierarchy_relink(g, GiantHierarchy(s.hierarchy));
    // The arm comes off at frame 31 of the 45, and the rest of the launch plays on without it.
    if (row.action == kActDetach0 && f == 31) giant_arm_detach(g, 0);
    if (row.action == kActDetach1 && f == 31) giant_arm_detach(g, 1);
    if (row.action == kActThrow) {
        // Frame 20 rearms the thrown model so that frame 21 launches it and frames 22 to 49 move
        // it. Without the reset a second throw would carry on with the flight of the first.
        if (f == 20) g.extra_state = 0;
        if (f >= 21) thrown_step(g);
    }
    if (f == row.end) {
        if (row.at_end != kNoHierarchy) giant_hierarchy_relink(g, GiantHierarchy(row.at_end));
        g.anim_id = 0;
    }
}

// ---- Damage, death, escape, jets ------------------------------------------------------------------

u32 g_boss_class_shot_down = 0;

namespace {

// A 16-bit life lowered by a damage of any size: it stops at -32,768 instead
// of wrapping back to a positive value.
i16 lowered(i16 life, i32 damage) { return i16(std::max<i64>(i64(life) - damage, -32768)); }

// Runs inside the services, after the phase may have queued its own next state, so death overrides
// that choice. The counter is zeroed because giant_state_dying times its whole sequence with it.
void body_died(GiantRecord& g) {
    ++g_boss_class_shot_down;
    g.header.state = giant_state_dying;
    g.counter = 0;
}

// Applies lock damage first and shot damage second, each with its own score and effects. The body
// dies when life goes below zero: at life 10, a hit of 10 leaves it alive at 0 and one more point
// kills it. Death returns early, so the target is no longer updated nor the shape submitted.
void body_hits(GiantRecord& g, const u32* pairs, const i8* parts) {
    // An escape decided earlier in the same frame wins: once the record is ending, hits neither
    // score nor start the death sequence.
    if (g.header.state.get() == giant_state_end || g.header.state.get() == giant_state_free) return;
    EnemyRecord& e = g.header;
    auto* position = reinterpret_cast<LongVector*>(e.position);
    auto* velocity = reinterpret_cast<LongVector*>(e.velocity);
    const i32 d = g.target.damage;
    if (d > 0) {
        g.life = lowered(g.life, d);
        if (g.life < 0) {
            se_play(1, 44);
            spawn_destruction_effect_world(&g.target, kBlast, position, velocity, 10240, -10);
            spawn_effect_at_world(kBlastBig, position, velocity, 14336, -10);
            spawn_effect_at_point(position, velocity, 16, g.spark_colour.get(), 8192, 8192, 4);
            target_award_score(&g.target, 2000);
            enemy_destroyed_by_lock(&e, g.target.frame_flags, 0);
            target_release_locks(&g.target);
            body_died(g);
            return;
        }
        // The lock target's hit points are lowered along with life, which decides alone when the
        // body dies.
        g.target.hit_points -= d;
    }
    const i32 shot = g.shape.result & 7;
    const i32 s = shot ? g.shape.damage : 0;
    if (shot) {
        g.life = lowered(g.life, s);
        if (g.life < 0) {
            se_play(1, 44);
            shape_award_score(&g.shape, 2000);
            target_release_locks(&g.target);
            spawn_effect_at_world(kWorldSpawn, position, velocity, 14336, -10);
            spawn_effect_at_world(kBlastBig, position, velocity, 14336, -10);
            spawn_effect_at_point(position, velocity, 16, g.spark_colour.get(), 8192, 8192, 4);
            enemy_destroyed_by_shot(&e, g.shape.result, 0);
            body_died(g);
            return;
        }
        g.target.hit_points -= s;
    }
    // Called on frames without a hit too, with 0 as the damage. The two damages are joined with |
    // because here it matters just whether one of them is nonzero.
    model_parts_flash_pairs(&g.flash_state, g.models, (d > 0 ? d : 0) | s, pairs, parts);
    target_update(&g.target);
    shape_submit_sphere(&g.shape);
}

// Both marks are needed: arm_state stops giant_arm_step and arm_hits, while arm_gone hides the
// parts and tells the phases to leave the arm out.
void arm_destroyed(GiantRecord& g, i32 a) {
    g.arm_state[a] = kGiantArmDestroyed;
    g.arm_gone[a] = kGiantArmDestroyed;
}

// Works like body_hits, on the arm's own life, target and shape. It has to run after body_hits,
// since it also looks for the body's death in this frame. The arm's own damage is handled before
// that, so an arm shot down in the same frame still scores.
void arm_hits(GiantRecord& g, i32 a) {
    if (g.arm_state[a] == kGiantArmDestroyed) return;
    auto* at = reinterpret_cast<LongVector*>(&g.arm_pose[a].x);
    auto* v = reinterpret_cast<LongVector*>(g.arm_velocity[a]);
    LockTarget& t = g.arm_target[a];
    CollisionShape& shape = g.arm_shape[a];
    const i32 d = t.damage;
    if (d > 0) {
        g.arm_life[a] = lowered(g.arm_life[a], d);
        if (g.arm_life[a] < 0) {
            se_play(1, 44);
            spawn_destruction_effect_world(&t, kBlast, at, v, 4096, -10);
            spawn_effect_at_point(at, v, 16, g.spark_colour.get(), 8192, 8192, 4);
            target_award_score(&t, 1000);
            target_release_locks(&t);
            arm_destroyed(g, a);
            return;
        }
        t.hit_points -= d;
    }
    const i32 s = (shape.result & 7) ? shape.damage : 0;
    if (shape.result & 7) {
        g.arm_life[a] = lowered(g.arm_life[a], s);
        if (g.arm_life[a] < 0) {
            se_play(1, 44);
            shape_award_score(&shape, 1000);
            target_release_locks(&t);
            spawn_effect_at_world(kWorldSpawn, at, v, 4096, -10);
            spawn_effect_at_point(reinterpret_cast<LongVector*>(g.header.position),
                                  reinterpret_cast<LongVector*>(g.header.velocity), 16, g.spark_colour.get(), 8192, 8192, 4);
            arm_destroyed(g, a);
            return;
        }
        t.hit_points -= s;
    }
    // giant_state_dying does not call this function, so this is the last chance to release the
    // locks on the arms and to take them off the screen.
    if (g.life < 0) {
        // The body died this frame: the arm breaks off without score.
        se_play(1, 44);
        target_release_locks(&t);
        spawn_effect_at_world(kWorldSpawn, at, v, 4096, -10);
        spawn_effect_at_point(reinterpret_cast<LongVector*>(g.header.position),
                              reinterpret_cast<LongVector*>(g.header.velocity), 16, g.spark_colour.get(), 8192, 8192, 4);
        arm_destroyed(g, a);
        return;
    }
    model_parts_flash_pairs(&g.arm_flash[a], g.models, (d > 0 ? d : 0) | s, kArmedFlash, kArmParts[a]);
    target_update(&t);
    shape_submit_sphere(&shape);
}

// The body has escaped once its screen point reaches 227 from the centre across or 187 up or down.
// The state is set here so that body_hits, later in the frame, ignores it.
void giant_escape_test(GiantRecord& g) {
    const LockTarget& t = g.target;
    if (t.screen_x > -227 && t.screen_x < 227 && t.screen_y > -187 && t.screen_y < 187) return;
    target_release_locks(&g.target);
    enemy_escaped(&g.header);
    g.header.state = giant_state_end;
}

// Starts the jets again at another strength: 60 when an entrance ends, 140 when an exit flight
// begins. With the jets-off bits in the parameter it does nothing.
void new_jets(GiantRecord& g, u16 strength) {
    if (puffs(g)) return;
    for (auto& j : g.jets) spawn_explosion(strength, &j);
}

// One frame of the jets at the point (x, y, z) of their nodes.
void jets_run(GiantRecord& g, const i32 nodes[2], const i32 points[2][3], const i32 turns[2][3], i32 puff_speed) {
    for (i32 k = 0; k < 2; ++k) {
        // A failed jet keeps slot -1; slot 0 is a live record at the heap's start.
        if (g.jets[k].slot < 0) continue;
        const LongVector at = node_world_long(g, nodes[k], points[k][0], points[k][1], points[k][2]);
        // The node's world matrix can be read because node_world_long has just resolved it. The
        // translation is cleared so that the product, left in turn_m, is a pure rotation for the
        // jet's direction.
        Matrix turn_m, orientation = g.nodes[nodes[k]].world;
        rot_matrix_zyx(turns[k][0], turns[k][1], turns[k][2], &turn_m);
        orientation.t[0] = orientation.t[1] = orientation.t[2] = 0;
        multiply_matrix_right(&orientation, &turn_m);
        if (!puffs(g)) {
            explosion_set_params(&at, &turn_m, 0, -10, &g.jets[k]);
        } else if ((g_frame_counter & 3) == 0) {
            const LongVector speed{puff_speed, 0, 0};
            LongVector v;
            apply_matrix_long(&turn_m, &speed, &v);
            spawn_effect_at(kEffectSmallSprite5, &at, &v, 8192, 0);
        }
    }
}

void giant_jets_update(GiantRecord& g) {
    constexpr i32 nodes[2] = {10, 10};
    constexpr i32 points[2][3] = {{-704, -264, -704}, {-704, 264, -704}};
    constexpr i32 turns[2][3] = {{512, 1664, 0}, {-512, 1664, 0}};
    jets_run(g, nodes, points, turns, 512);
}

void giant_jets_boost(GiantRecord& g) {
    constexpr i32 nodes[2] = {24, 26};
    constexpr i32 points[2][3] = {{-704, 0, -704}, {-704, 0, -704}};
    constexpr i32 turns[2][3] = {{0, 2048, 0}, {0, 2048, 0}};
    jets_run(g, nodes, points, turns, 1024);
}

// Splits the velocity into parts along and across the facing, adds half of each to the lean and
// then lets a sixteenth leak away. A steady speed of 100 along the facing adds 50 a frame and
// settles near 800. The clamp at 4,096 bounds the tilt of poses 23 and 24, which rests at 3,632
// either way.
void giant_lean_step(GiantRecord& g) {
    const SinCos& f = sc(facing(g));
    const i32 vx = g.header.velocity[0], vy = g.header.velocity[1];
    g.lean[0] = i16(std::clamp(g.lean[0] + ((vy * f.sin + vx * f.cos) >> 13), -4096, 4096));
    g.lean[1] = i16(std::clamp(g.lean[1] + ((vy * f.cos - vx * f.sin) >> 13), -4096, 4096));
    pose(g, 23).ax = i16(g.lean[0] - 3632);
    pose(g, 23).ay = g.lean[1];
    pose(g, 24).ax = i16(g.lean[0] + 3632);
    pose(g, 24).ay = g.lean[1];
    g.lean[0] = i16(g.lean[0] - (g.lean[0] >> 4));
    g.lean[1] = i16(g.lean[1] - (g.lean[1] >> 4));
}

// ---- The per-frame services of each kind of phase -------------------------------------------------

void armed_battle_services(GiantRecord& g) {
    // The order matters. The animation may detach an arm that giant_arm_step must then move, and
    // the jets read nodes that giant_transform_draw has just rebuilt. arm_hits comes last because
    // it looks for the body's death from body_hits.
    giant_lean_step(g);
    giant_anim_step(g);
    giant_arm_step(g, 0);
    giant_arm_step(g, 1);
    body_hits(g, kArmedFlash, kArmedBodyParts);
    giant_transform_draw(g);
    giant_jets_update(g);
    arm_hits(g, 0);
    arm_hits(g, 1);
}

// For entrances and exits: no lean, and jets on the nodes of parts 24 and 26 while boost is set,
// none otherwise.
void armed_flight_services(GiantRecord& g, bool boost) {
    giant_anim_step(g);
    giant_arm_step(g, 0);
    giant_arm_step(g, 1);
    body_hits(g, kArmedFlash, kArmedBodyParts);
    giant_transform_draw(g);
    if (boost) giant_jets_boost(g);
    arm_hits(g, 0);
    arm_hits(g, 1);
}

// The burst variants have no arms, so no arm step or arm hits are run. Boost takes precedence over
// lean in the choice of jets.
void burst_services(GiantRecord& g, bool lean, bool boost) {
    if (lean) giant_lean_step(g);
    giant_anim_step(g);
    body_hits(g, kBurstFlash, kBurstBodyParts);
    giant_transform_draw(g);
    if (boost) giant_jets_boost(g);
    else if (lean) giant_jets_update(g);
}

// Just queues the choice. The present call still runs to its end, services included, and the new
// phase is picked when giant_phase_next runs.
void next_phase(GiantRecord& g) { g.header.state = giant_phase_next; }

// Moves first and then takes an eighth off the speed. The shift rounds down, so a negative speed
// reaches 0, while a positive one stays put from 7 downward because 7 >> 3 is 0.
void damped_drift(GiantRecord& g) {
    EnemyRecord& e = g.header;
    for (i32 i = 0; i < 3; ++i) {
        e.position[i] += e.velocity[i];
        e.velocity[i] -= e.velocity[i] >> 3;
    }
}

// Pulls with 1/256 of the distance and takes a sixteenth off the speed before moving. A standing
// body 25,600 units away gains 100, loses 6 and moves 94 in its first frame. Height is left alone.
void spring_toward_point(GiantRecord& g, i32 x, i32 y) {
    EnemyRecord& e = g.header;
    e.velocity[0] += (x - e.position[0]) >> 8;
    e.velocity[1] += (y - e.position[1]) >> 8;
    e.velocity[0] -= e.velocity[0] >> 4;
    e.velocity[1] -= e.velocity[1] >> 4;
    e.position[0] += e.velocity[0];
    e.position[1] += e.velocity[1];
}

// ---- Volleys --------------------------------------------------------------------------------------

AnglePair dir(i32 angle) { return {u16(angle), 0}; }

// Fires two shots 1,024 units to either side of the direction part 11 or 12 points in. Side 1 has
// half a turn, 2,048 of 4,096, taken off because its part is mounted the other way round; the
// factor 16 brings the angle to 65,536 a turn.
void giant_body_pair_shot(GiantRecord& g, i32 s) {
    CoordNode& n = g.nodes[11 + s];
    resolve(g, &n);
    i16 angles[2];
    vector_to_angles_playfield(&n.world, angles);
    const i32 d = (angles[0] - s * 2048 - 1024) * 16;
    const LongVector origin = on_playfield(node_world_long(g, 11 + s, 0, 0, -10240));
    for (const i32 a : {d + 1024, d - 1024}) {
        const AnglePair p = dir(a);
        spawn_shot(kShotPlain, &origin, 5, &p, kPairSpeed[rank_row()], u16(-32), 0);
    }
}

// The random part spans 10,240 to 22,527 past the heading, so the shots scatter evenly around a
// quarter turn, which is where the heading's zero lies from the shot angle's.
void giant_spread_shot(GiantRecord& g) {
    const LongVector origin = on_playfield(node_world_long(g, 21, 0, 0, 0));
    const AnglePair p = dir(heading_to_player(g.header) + 10240 + library_rand() % 12288);
    spawn_shot(kShotSpread, &origin, 0, &p, 4, u16(-384), 2);
}

// The two shots leave 4,096 units, a sixteenth of a turn, to either side of the front, which is
// facing + 16,384.
void giant_claw_pair_shot(GiantRecord& g, i32 a) {
    const LongVector origin = on_playfield(node_world_long(g, 6 + a, 0, a ? 4568 : -4568, 0));
    for (const i32 turn_by : {12288, 20480}) {
        const AnglePair p = dir(facing(g) + turn_by);
        spawn_shot_ex(kShotClaw, nullptr, &origin, 5, &p, kFigureSpeed[rank_row()], 96, u16(-32), 0);
    }
}

// Pose 15 turns relative to the body, so the facing and the waist are taken off the world heading,
// and a quarter turn for the mounting. The clamp keeps the turret within an eighth of a turn
// either way even when the player is behind.
void giant_turret_aim(GiantRecord& g) {
    i32 w[3];
    node_world_point(g, 21, 0, 0, 0, w);
    const i32 h = point_heading_to_player(w);
    i16& z = pose(g, 15).az;
    turn(z, h - (waist(g) + facing(g)) - 16384, 576, 768);
    z = i16(std::clamp<i32>(z, -8192, 8192));
}

// Eases the body along a circle of radius w3 whose centre is at the camera's x and y 12,288, with
// the point clamped to the play area. phase_speed holds the angle here, not a speed. It moves 158
// a frame, so a full circle would take about 415 frames.
void giant_circle_step(GiantRecord& g, i32 s) {
    const i32 phi = g.phase_speed;
    const i32 ox = std::clamp(cos16(phi) * g.w3 >> 12, -49152, 49152);
    const i32 oy = std::clamp((sin16(phi) * g.w3 >> 12) + 12288, 4096, 53248);
    g.w1 = camera_x() + ox;
    g.w2 = oy;
    ease(g.header.position[0], g.header.velocity[0], g.w1);
    ease(g.header.position[1], g.header.velocity[1], g.w2);
    g.phase_speed = i16(phi + (s ? 158 : -158));
}

// Volley kinds 1 and 3: triples of jittered shots in three speed bands.
void burst_triples(i32 a, i32 triples, i32 step, const i32 base[3], const i32 offset[3], i32 scale, const LongVector& m) {
    const i32 rank = g_rank;
    for (i32 t = 0; t < triples; ++t) {
        const i32 speeds[3] = {(library_rand() & 63) + 208, (library_rand() & 63) + 256, (library_rand() & 127) + 320};
        for (i32 k = 0; k < 3; ++k) {
            // The width of the scatter grows with rank, and the rank * 4 taken off keeps it
            // centred. With base 14,336 and offset 224, rank 0 gives a divisor of 448 and angles
            // from -7,168 to 7,136. Rank 64 gives 464, and -7,168 to 7,648 less 256 is -7,424 to
            // 7,392. The floor of 1 guards the remainder against a zero divisor.
            const i32 divisor = std::max(1, (rank * 8 + base[k]) >> 5);
            const i32 angle = a + ((library_rand() % divisor) - offset[k]) * scale - rank * 4;
            const AnglePair p = dir(angle);
            spawn_shot(kShotPlain, &m, 5, &p, i16(speeds[k]), 0, 0);
        }
        a += step;
    }
}

// The line from node 39 to a point in front of it gives both the muzzle and the aim. Kind 2 fires
// a single stage shot; the others fire the other stage shot and add a fan (kind 0) or jittered
// triples. It ends by pushing the body back against the aim.
void giant_burst(GiantRecord& g) {
    i32 o[3], mw[3];
    node_world_point(g, 39, 0, 0, 0, o);
    node_world_point(g, 39, 2112, 0, -14080, mw);
    const i32 d = fixed_atan2(mw[1] - o[1], mw[0] - o[0]) * 16;
    const LongVector m = on_playfield({mw[0], mw[1], mw[2]});
    const u32 kind = volley_kind(g);
    const AnglePair front = dir(d);
    if (kind == 2) {
        spawn_shot(kStageShotRow2, &m, 5, &front, 5, 0, 0);
    } else {
        spawn_shot(kStageShotRow1, &m, 5, &front, 4, 0, 0);
        if (kind == 0) {
            const i32 n = kFanShots[rank_row()];
            // Splits 10,240 units on each side into n + 1 gaps and leaves the centre to the stage
            // shot. One shot a side lands at -5,120 and 5,120; four land at 2,048, 4,096, 6,144
            // and 8,192 either way. Each is then jittered by up to 512.
            const i32 step = 10240 / (n + 1);
            for (const i32 start : {d + step - 10240, d + step}) {
                i32 a = start;
                for (i32 k = 0; k < n; ++k) {
                    const AnglePair p = dir(a + (library_rand() & 1023) - 512);
                    spawn_shot(kShotPlain, &m, 5, &p, 0, 0, 0);
                    a += step;
                }
            }
        } else if (kind == 1) {
            constexpr i32 base[3] = {14336, 16384, 10240}, offset[3] = {224, 256, 160};
            burst_triples(d - 3072, kTriples[rank_row()], 1536, base, offset, 32, m);
        } else {
            constexpr i32 base[3] = {896, 1024, 640}, offset[3] = {14, 16, 10};
            burst_triples(d - 6144, 5, 3072, base, offset, 32, m);
        }
    }
    // Recoil along the body's first axis.
    resolve(g, &g.nodes[0]);
    const LongVector back{-1000, 0, 0};
    LongVector r;
    apply_matrix_long(&g.nodes[0].world, &back, &r);
    g.header.velocity[0] += r.x;
    g.header.velocity[1] += r.y;
}

// Springs toward a point w1 units from player 1 in the direction phase_angle. The point is held
// within 18,432 of the camera in x and in a band of y that depends on the game mode, so the body
// stays in view when the player is at an edge.
void giant_hover_near_player(GiantRecord& g) {
    const PlayerRecord& p = g_players[0];
    i32 x = p.x + (cos16(g.phase_angle) * g.w1 >> 12);
    i32 y = p.y + (sin16(g.phase_angle) * g.w1 >> 12);
    x = std::clamp(x, camera_x() - 18432, camera_x() + 18432);
    y = g_game_mode == 0 ? std::clamp(y, 8192, 53248) : std::clamp(y, 12288, 32768);
    spring_toward_point(g, x, y);
}

// Flight off the screen along the body's back (exits, step 2).
void fly_off(GiantRecord& g) {
    EnemyRecord& e = g.header;
    // The velocity is the reverse of the front direction. The speed grows by 1/32 a frame, from
    // 288 to 297 and so on; the 64-bit product keeps the multiplication from overflowing.
    const i32 front = facing(g) + 16384;
    e.velocity[0] = -(cos16(front) * g.w3) >> 12;
    e.velocity[1] = -(sin16(front) * g.w3) >> 12;
    e.velocity[2] = 0;
    for (i32 i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    g.w3 = i32(i64(g.w3) * 4224 >> 12);
}

}  // namespace

// ---- Phase tables -----------------------------------------------------------------------------------

namespace {

i32 sweep(void* r, i32 side, bool spread);
i32 state_sweep1(void* r) { return sweep(r, 1, false); }
i32 state_sweep_spread1(void* r) { return sweep(r, 1, true); }
i32 state_arm_launch(void* r);
i32 state_arm_recall(void* r);
i32 state_burst_entrance(void* r);
i32 state_orbit(void* r);
i32 state_throw(void* r);
i32 state_orbit_exit(void* r);

// The step is the entry point, which lets one state function serve several rows: state_arm_launch
// starts at 0 for arm 0 and at 2 for arm 1, and state_burst_entrance at 5 mirrors its entry at 0.
struct PhaseRow {
    ObjectState* state;
    u16 step;
};
// The first giant_state_exit ends the usual run. The three rows after it are reached when both
// arms are gone: giant_state_figure then skips one more row and lands on the spread sweeps.
const PhaseRow kPhases0[] = {
    {giant_state_entrance, 0},   {state_arm_launch, 0},      {giant_state_sweep_side0, 0},
    {state_arm_launch, 2},       {state_sweep1, 0},          {giant_state_sweep_side0, 0},
    {state_arm_recall, 0},       {state_sweep1, 0},          {state_arm_recall, 3},
    {giant_state_figure, 0},     {giant_state_exit, 0},      {giant_state_sweep_spread_side0, 0},
    {state_sweep_spread1, 0},    {giant_state_exit, 0},
};
const PhaseRow kPhases1[] = {{state_burst_entrance, 5}, {state_orbit, 4}, {state_throw, 0},
                             {state_orbit, 7},          {state_throw, 0}, {state_orbit_exit, 3}};
const PhaseRow kPhases2[] = {{state_burst_entrance, 0}, {state_orbit, 5}, {state_throw, 0},
                             {state_orbit, 6},          {state_throw, 0}, {state_orbit_exit, 3}};

}  // namespace

// Takes the next row of the variant's table and moves phase_index past it, so during a phase the
// index already names the following one. Returns 1 without having moved or drawn the body, where a
// phase that did its frame's work returns 0.
i32 giant_phase_next(void* r) {
    GiantRecord& g = rec(r);
    const u32 variant = g.header.parameter & 0xFF;
    const PhaseRow* table = variant == 0 ? kPhases0 : variant == 1 ? kPhases1 : kPhases2;
    // The size of kPhases1 also stands for kPhases2, so those two tables must keep the same number
    // of rows.
    const i32 rows = variant == 0 ? i32(std::size(kPhases0)) : i32(std::size(kPhases1));
    // Every programme ends in an exit phase; an index past the table ends the enemy.
    if (g.phase_index >= rows) {
        g.header.state = giant_state_end;
        return 1;
    }
    const PhaseRow& row = table[g.phase_index];
    g.header.state = row.state;
    g.step = i16(row.step);
    g.phase_index = i16(g.phase_index + 1);
    return 1;
}

// ---- Armed phases ------------------------------------------------------------------------------------

i32 giant_state_entrance(void* r) {
    GiantRecord& g = rec(r);
    EnemyRecord& e = g.header;
    bool rising = false;
    switch (g.step) {
    case 0:
        g.counter = 0;
        e.position[0] = camera_x() - 57344;
        e.position[1] = -4096;
        e.position[2] = -20480;
        e.velocity[0] = 4096;
        // An armless body marks both arms destroyed at once, so they are not drawn or hit and the
        // arm phases pass over them. Otherwise the arm nodes start at the body's place in geometry
        // units: -4,096 / 32 = -128 and -20,480 / 32 = -640.
        if (armless(g)) {
            for (i32 a = 0; a < 2; ++a) arm_destroyed(g, a);
        } else {
            for (const i32 n : {4, 5}) {
                g.nodes[n].world.t[0] = e.position[0] >> 5;
                g.nodes[n].world.t[1] = -128;
                g.nodes[n].world.t[2] = -640;
            }
        }
        g.step = 1;
        [[fallthrough]];
    case 1:
        // Flies in at 4,096 a frame, losing 64 a frame until it is moving back, while y climbs by
        // 128. From -4,096 it takes 97 frames to pass 8,192, and the pitch follows the speed on
        // the way.
        e.position[0] += e.velocity[0];
        e.velocity[0] -= 64;
        e.velocity[1] = 512;
        e.velocity[2] = 0;
        e.position[1] += 128;
        e.angles[0] = u16(-e.velocity[0]);
        rising = true;
        if (e.position[1] > 8192) g.step = 2;
        break;
    case 2:
    case 3: {
        if (g.step == 2) {
            g.anim_id = 1;
            g.counter = 0;
            g.step = 3;
        }
        e.position[0] += e.velocity[0];
        e.velocity[0] -= e.velocity[0] >> 5;
        e.angles[0] = u16(-e.velocity[0]);
        e.velocity[1] = 128;
        e.position[1] += 128;
        // Height follows a quarter cosine from -20,480 to exactly 0 at count 80, and z == 0 ends
        // the phase. Animation 1 needs a set-up call and 80 frames, so both finish in the same
        // frame. The counter stops at 80 to hold the height at 0.
        const i32 z = -(sc4096(g.counter * 1024 / 80).cos * 20480) >> 12;
        e.velocity[2] = z - e.position[2];
        e.position[2] = z;
        turn(e.angles[1], 0, 128, 160);
        if (g.counter < 80) ++g.counter;
        if (z == 0) {
            next_phase(g);
            new_jets(g, 60);
        }
        break;
    }
    default:
        break;
    }
    armed_flight_services(g, rising);
    return 0;
}

namespace {

i32 state_arm_launch(void* r) {
    GiantRecord& g = rec(r);
    damped_drift(g);
    // Entry 0 launches arm 0 and entry 2 arm 1; a destroyed arm drops the phase at once. The arm
    // itself is released by the animation, and the phase lasts until that animation ends.
    if (g.step == 0 || g.step == 2) {
        const i32 a = g.step == 2;
        if (g.arm_gone[a] == kGiantArmDestroyed) {
            next_phase(g);
        } else {
            g.anim_id = a ? 11 : 9;
            g.step = 4;
        }
    } else if (g.step == 4) {
        turn(facing(g), heading_to_player(g.header), 256, 352);
        if (g.anim_id == 0) next_phase(g);
    }
    armed_battle_services(g);
    return 0;
}

// Circles the player's side of the field while the waist swings through its arc. The waist first
// goes to -4,096 (side 0) or 4,096 (side 1), then across to 20,480 or -20,480 while shots fire by
// the rank intervals, and at last back to 0 as the closing animation plays. The end of the swing,
// not the counter, ends the firing.
i32 sweep(void* r, i32 s, bool spread) {
    GiantRecord& g = rec(r);
    for (bool again = true; again;) {
        again = false;
        switch (g.step) {
        case 0:
            g.counter = 0;
            g.anim_id = s ? 21 : 17;
            g.phase_speed = s ? 8192 : 16384;
            g.w3 = 24576;
            g.step = 2;
            again = true;
            break;
        case 2:
            turn(facing(g), heading_to_player(g.header), 256, 352);
            turn(waist(g), s * 8192 - 4096, 256, 304);
            giant_turret_aim(g);
            giant_circle_step(g, s);
            if (waist(g) == s * 8192 - 4096) g.step = 3;
            break;
        case 3:
            g.counter = 0;
            g.step = 4;
            again = true;
            break;
        case 4: {
            const i32 target = s ? -20480 : 20480;
            turn(facing(g), heading_to_player(g.header), 256, 352);
            turn(waist(g), target, 160, 160);
            giant_turret_aim(g);
            giant_circle_step(g, s);
            if (waist(g) == target) g.step = 5;
            if (g.counter % kPairInterval[rank_row()] == 0) giant_body_pair_shot(g, s);
            if (spread && g.counter % kSpreadInterval[rank_row()] == 0) giant_spread_shot(g);
            ++g.counter;
            break;
        }
        case 5:
            g.anim_id = s ? 23 : 19;
            g.step = 6;
            again = true;
            break;
        case 6:
            turn(facing(g), heading_to_player(g.header), 256, 352);
            turn(waist(g), 0, 832, 1280);
            giant_turret_aim(g);
            giant_circle_step(g, s);
            if (g.anim_id == 0) g.step = 7;
            break;
        case 7:
            next_phase(g);
            break;
        default:
            break;
        }
    }
    armed_battle_services(g);
    return 0;
}

i32 state_arm_recall(void* r) {
    GiantRecord& g = rec(r);
    damped_drift(g);
    g.header.velocity[2] = 0;
    // Steps 3 to 5 handle arm 1 and 0 to 2 arm 0. Step 6 serves both, as it just waits for the
    // animation.
    const i32 a = g.step >= 3 && g.step <= 5;
    switch (g.step) {
    case 0:
    case 3:
        if (g.arm_gone[a] == kGiantArmDestroyed) {
            // Recall waits for state 4, when the arm is a single plain part in flight. Breaking in
            // while the claws are out would leave the clawed twin and the hidden root in place.
            next_phase(g);
        } else if (g.arm_state[a] == 4) {
            g.arm_state[a] = 11;
            g.anim_id = a ? 27 : 25;
            g.step = i16(a ? 5 : 2);
            turn(facing(g), heading_to_player(g.header), 256, 352);
            g.counter = i16(a);
        }
        break;
    case 2:
    case 5:
        if (g.anim_id == 0 && g.arm_state[a] == 0) {
            next_phase(g);
        } else if (g.arm_gone[a] == kGiantArmDestroyed) {
            g.anim_id = a ? 31 : 29;
            g.step = 6;
        }
        break;
    case 6:
        if (g.anim_id == 0) next_phase(g);
        break;
    default:
        break;
    }
    armed_battle_services(g);
    return 0;
}

bool both_arms_gone(const GiantRecord& g) {
    return g.arm_gone[0] == kGiantArmDestroyed && g.arm_gone[1] == kGiantArmDestroyed;
}

}  // namespace

i32 giant_state_sweep_side0(void* r) { return sweep(r, 0, false); }
i32 giant_state_sweep_spread_side0(void* r) { return sweep(r, 0, true); }

i32 giant_state_figure(void* r) {
    GiantRecord& g = rec(r);
    EnemyRecord& e = g.header;
    switch (g.step) {
    case 0:
        // Without arms there is nothing to fire, so the phase skips itself and the row after it,
        // and returns without services.
        if (both_arms_gone(g)) {
            g.phase_index = i16(g.phase_index + 1);
            next_phase(g);
            return 1;
        }
        g.anim_id = 13;
        g.counter = 0;
        g.step = 1;
        break;
    case 1:
        turn(facing(g), 32768, 256, 352);
        turn(waist(g), 0, 256, 304);
        e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
        if (g.anim_id == 0 && facing(g) == 32768) {
            // The arms were lost while they were being brought forward. The following row is
            // skipped as above, but step 4 still plays the arms-back animation first.
            if (both_arms_gone(g)) {
                g.phase_index = i16(g.phase_index + 1);
                g.step = 4;
            } else {
                g.step = 3;
                g.w1 = e.position[0];
                g.w2 = e.position[1];
                g.w3 = e.position[0] < camera_x() ? 53248 : -53248;
                g.w4 = -12288;
            }
        }
        break;
    case 3: {
        turn(facing(g), heading_to_player(e), 32, 48);
        // Both curves run over 120 frames: x covers a quarter sine to the far side, ending w3
        // away, while y makes a half sine, dipping by 12,288 at frame 60 and coming back. The
        // velocity is set from the difference because the lean and the effects read it.
        const i32 x = g.w1 + (sc4096(g.counter * 1024 / 120).sin * g.w3 >> 12);
        const i32 y = g.w2 + (sc4096(g.counter * 2048 / 120).sin * g.w4 >> 12);
        e.velocity[0] = x - e.position[0];
        e.velocity[1] = y - e.position[1];
        e.velocity[2] = 0;
        e.position[0] = x;
        e.position[1] = y;
        if (g.counter % kFigureInterval[rank_row()] == 0)
            for (i32 a = 0; a < 2; ++a)
                if (g.arm_gone[a] != kGiantArmDestroyed) giant_claw_pair_shot(g, a);
        if (g.counter == 120) g.step = 4;
        ++g.counter;
        break;
    }
    case 4:
        g.anim_id = 15;
        g.step = 5;
        break;
    case 5:
        turn(facing(g), heading_to_player(e), 256, 352);
        if (g.anim_id == 0) next_phase(g);
        break;
    default:
        break;
    }
    armed_battle_services(g);
    return 0;
}

i32 giant_state_exit(void* r) {
    GiantRecord& g = rec(r);
    EnemyRecord& e = g.header;
    bool flying = false;
    switch (g.step) {
    case 0:
        g.w3 = 288;
        g.anim_id = 5;
        // phase_angle is borrowed here as a sign for the side of the camera the body is on. On the
        // right the facing becomes 22,528, so the front is 38,912 and flying backwards from it
        // leads off to the right.
        g.phase_angle = e.position[0] >= camera_x() ? 1 : -1;
        g.step = 1;
        break;
    case 1:
        turn(facing(g), g.phase_angle * 22528, 512, 1024);
        turn(e.angles[1], -16384, 256, 512);
        // Turn, pitch and folding animation must all be done before the flight starts, since
        // fly_off takes its direction from the facing.
        if (facing(g) == u16(g.phase_angle * 22528) && e.angles[1] == u16(-16384) && g.anim_id == 0) {
            g.step = 2;
            new_jets(g, 140);
        }
        break;
    case 2:
        fly_off(g);
        flying = true;
        giant_escape_test(g);
        break;
    default:
        break;
    }
    armed_flight_services(g, flying);
    return 0;
}

// ---- Burst phases -------------------------------------------------------------------------------------

namespace {

i32 state_burst_entrance(void* r) {
    GiantRecord& g = rec(r);
    EnemyRecord& e = g.header;
    // Steps 5 to 9 are steps 0 to 4 mirrored in x. The code below advances g.step itself, not the
    // local step, so that the offset of 5 is kept.
    const bool mirror = g.step >= 5;
    const i32 step = mirror ? g.step - 5 : g.step;
    const i32 sign = mirror ? -1 : 1;
    bool descending = false;
    switch (step) {
    case 0:
        g.counter = 0;
        e.position[0] = 36864 * sign;
        e.position[1] = 196608;
        e.position[2] = -20480;
        e.velocity[0] = 0;
        g.w1 = 100 * sign;
        for (i32 a = 0; a < 2; ++a) arm_destroyed(g, a);
        g.step = i16(g.step + 1);
        break;
    case 1:
        e.velocity[1] = 896;
        e.velocity[2] = 0;
        e.position[1] += 896;
        e.velocity[0] += g.w1 * 4;
        g.w1 -= sign;
        e.position[0] += e.velocity[0];
        descending = true;
        g.step = i16(g.step + 1);
        break;
    case 2:
        g.step = i16(g.step + 1);
        g.counter = 0;
        break;
    case 3: {
        // The speed in y drops by 32 a frame down to -768, so the body goes on a little before it
        // comes back. The height follows the same 80-count cosine as in giant_state_entrance, and
        // an armless body comes further down before it unfolds.
        if (e.velocity[1] > -768) e.velocity[1] -= 32;
        e.position[1] += e.velocity[1];
        e.velocity[0] = 0;
        const i32 z = -(sc4096(g.counter * 1024 / 80).cos * 20480) >> 12;
        e.velocity[2] = z - e.position[2];
        e.position[2] = z;
        if (g.counter < 80) ++g.counter;
        descending = true;
        if (e.position[1] <= (armless(g) ? 32768 : 65536)) {
            g.anim_id = 3;
            g.step = i16(g.step + 1);
        }
        break;
    }
    case 4:
        e.velocity[1] -= e.velocity[1] >> 4;
        e.position[1] += e.velocity[1];
        turn(e.angles[1], 0, 128, 160);
        if (g.anim_id == 0) {
            next_phase(g);
            new_jets(g, 60);
            // Animation 33 opens the mouth and links hierarchy K, the one that contains part 39,
            // the muzzle of giant_burst. The 100 frames of the orbit that follows leave time for
            // its 48.
            g.anim_id = 33;
        }
        break;
    default:
        break;
    }
    burst_services(g, false, descending);
    return 0;
}

// Reads the angle as 0 to 65,535, so a negative one lies in the upper half: -16,384 counts as
// 49,152. Both ends are included.
bool angle_within(i16 angle, u32 low, u32 high) { return u16(angle) >= low && u16(angle) <= high; }

// Entries 4 to 7 are set-up: 4 and 5 use a distance of 65,536, 6 and 7 one of 45,056, and even and
// odd entries differ in the sector that reverses the direction. The set-up becomes step 1 or 3 and
// returns 1 without services.
i32 state_orbit(void* r) {
    GiantRecord& g = rec(r);
    if (g.step >= 4) {
        const i32 s = g.step;
        g.w1 = s <= 5 ? 65536 : 45056;
        g.counter = 0;
        g.phase_angle = i16(heading_to_player(g.header) + 49152);
        const bool even = s == 4 || s == 6;
        const bool back = even ? angle_within(g.phase_angle, 26624, 59392) : angle_within(g.phase_angle, 6144, 38912);
        g.phase_speed = i16(back ? -3840 : 3840);
        g.step = i16(even ? 1 : 3);
        return 1;
    }
    const i32 h = heading_to_player(g.header);
    // The angle is worked out anew from the heading, pointing from the player back to the body.
    // Adding phase_speed puts the goal a constant 3,840 units, about 21 degrees, ahead, and
    // chasing it is what carries the body around the player.
    g.phase_angle = i16(h - 16384);
    turn(facing(g), h + (g.step == 1 ? 320 : 384), 256, 512);
    g.phase_angle = i16(g.phase_angle + g.phase_speed);
    ++g.counter;
    giant_hover_near_player(g);
    if (g.counter == 100) next_phase(g);
    burst_services(g, true, false);
    return 0;
}

i32 state_throw(void* r) {
    GiantRecord& g = rec(r);
    if (g.step == 0) {
        // Drops the phase while player 1's body_hit is zero, with no volley and no services in
        // that call.
        if (!g_players[0].body_hit) {
            next_phase(g);
            return 1;
        }
        giant_burst(g);
        g.anim_id = 37;
        g.counter = 0;
        g.step = 2;
    } else {
        giant_hover_near_player(g);
        turn(facing(g), heading_to_player(g.header) + 320, 256, 512);
        if (g.anim_id == 0) next_phase(g);
    }
    burst_services(g, true, false);
    return 0;
}

// Entered at step 3: shuts the mouth while still circling, then goes to steps 0 to 2, which fold,
// tip up and fly off. There is no turn of the facing before the flight, unlike giant_state_exit.
i32 state_orbit_exit(void* r) {
    GiantRecord& g = rec(r);
    EnemyRecord& e = g.header;
    bool flying = false;
    switch (g.step) {
    case 3:
        g.anim_id = 35;
        g.step = 4;
        break;
    case 4: {
        const i32 h = heading_to_player(e);
        g.phase_angle = i16(h - 16384 + g.phase_speed);
        turn(facing(g), h + 384, 256, 512);
        ++g.counter;
        giant_hover_near_player(g);
        // Called here because the services below are told not to lean; the other steps of this
        // phase must not tilt the body.
        giant_lean_step(g);
        if (g.anim_id == 0) g.step = 0;
        break;
    }
    case 0:
        g.w3 = 288;
        g.anim_id = 7;
        g.step = 1;
        break;
    case 1:
        turn(e.angles[1], -16384, 256, 512);
        if (e.angles[1] == u16(-16384) && g.anim_id == 0) {
            g.step = 2;
            new_jets(g, 140);
        }
        break;
    case 2:
        fly_off(g);
        flying = true;
        giant_escape_test(g);
        break;
    default:
        break;
    }
    burst_services(g, false, flying);
    return 0;
}

}  // namespace

// ---- Death and end -------------------------------------------------------------------------------------

i32 giant_state_dying(void* r) {
    // Lasts kGiantDeathFrames frames. Small blasts appear at random points up to 4,096 from the
    // body's node on two frames out of three, and a large one at frame 60. Hits are no longer
    // taken, and arms are not drawn since arm_hits marked them destroyed.
    GiantRecord& g = rec(r);
    EnemyRecord& e = g.header;
    for (i32 i = 0; i < 3; ++i) {
        e.position[i] += e.velocity[i];
        e.velocity[i] -= e.velocity[i] >> 4;
    }
    const i32 c = g.counter;
    if (c == 0) vibration_request(144, 16);
    if (c % 3 != 0) {
        i32 at[3];
        node_world_point(g, 0, (library_rand() & 0x1FFF) - 4096, (library_rand() & 0x1FFF) - 4096,
                         (library_rand() & 0x1FFF) - 4096, at);
        const LongVector p{at[0], at[1], at[2]};
        spawn_effect_at_world(kBlast, &p, &g_zero_vector, 2048, -10);
        vibration_request(96, 3);
    }
    if (c == 60) {
        const LongVector p = node_world_long(g, 0, 0, 0, 0);
        spawn_effect_at_world(kBlastFinal, &p, &g_zero_vector, 4096, -10);
    }
    if (c == kGiantDeathFrames - 1) {
        e.state = giant_state_end;
        vibration_request(176, 12);
    }
    if (c > 60)
        for (i32 i = 0; i < 3; ++i) e.velocity[i] -= g_camera_state.motion[i];
    g.counter = i16(c + 1);
    // Parts 0-3, 8-16 and 21-41 keep the flash palette for the whole sequence.
    const i8* parts = kBurstBodyParts;
    model_parts_flash_pairs(&g.flash_state, g.models, 1, kArmedFlash, parts);
    // The parts sink 4 geometry units, 128 world units, a frame. This can be done on the world
    // matrices because giant_transform is not run in this state and does not rebuild them.
    for (const i8* p = parts; *p >= 0; ++p) g.nodes[*p].world.t[2] -= 4;
    giant_draw_only(g);
    return 0;
}

// Puts one more call between the end and the release of the models, whether the body died or
// escaped.
i32 giant_state_end(void* r) {
    rec(r).header.state = giant_state_free;
    return 0;
}

i32 giant_state_free(void* r) {
    GiantRecord& g = rec(r);
    model_instances_free(g.models, kGiantParts);
    // The extra model is built for the burst variants alone, so it is freed under the same test.
    // Clearing the state comes last.
    if (!armed(g)) model_instance_free(&g.extra);
    g.header.state = nullptr;
    return 0;
}

// ---- Set-up ---------------------------------------------------------------------------------------------

i32 giant_object_init(void* r, GiantCopy) {
    GiantRecord& g = rec(r);
    EnemyRecord& e = g.header;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kGiantModelFile, kGiantModelEntry));
    if (!model || !kind_models_build(&e, g.models, kGiantParts, model)) {
        e.state = nullptr;
        return 0;
    }
    for (i32 i = 0; i < kGiantParts; ++i) {
        // Models, collision shapes and lock targets keep addresses inside the record, so the
        // record must stay where it is as long as it lives.
        g.models[i].node = &g.nodes[i];
        coord_init(nullptr, &g.nodes[i]);
    }
    const u32 original = g_game_mode == 0 ? 0 : 1;
    e.angles[0] = 0;
    e.angles[1] = u16(-16384);
    e.angles[2] = 32768;
    if (armed(g)) {
        giant_hierarchy_set(g, kHierA);
        // Id 6 at frame 79 means the folding animation is one frame from its end, so the first
        // step applies frame 80 and goes idle. The body thus starts folded up without playing the
        // fold. Id 8 does the same for the burst variants.
        g.anim_id = 6;
        g.anim_frame = 79;
        g.keyframes = &giant_keyframes(kAnimTransform);
        g.life = kGiantLifeArmed;
        g.spark_colour = &kSparkArmed[original];
    } else {
        auto* extra = reinterpret_cast<ModelData*>(resource_entry(kGiantModelFile, kGiantExtraModelEntry));
        if (!extra || !model_instance_build(&g.extra, extra, 0)) {
            model_instance_free(&g.extra);
            model_instances_free(g.models, kGiantParts);
            e.state = nullptr;
            return 0;
        }
        g.extra_position[0] = 10000;
        g.extra_position[1] = 40000;
        g.extra_position[2] = 0;
        giant_hierarchy_set(g, kHierF);
        g.anim_id = 8;
        g.anim_frame = 79;
        g.keyframes = &giant_keyframes(kAnimBurstTransform);
        g.phase_angle = 0;
        g.phase_speed = 8192;
        g.life = kGiantLifeBurst;
        for (auto& m : g.models)
            for (u32 b = 0; b < 2; ++b) model_patch_clut(&m, kBurstPalette, b);
        g.spark_colour = &kSparkBurst[original];
    }
    giant_transform(g);  // every chain of nodes has its root from the start
    g.flash_state = g.arm_flash[0] = g.arm_flash[1] = -1;
    g.arm_life[0] = g.arm_life[1] = kGiantArmLife;
    g.phase_index = 0;
    g.step = 0;
    g.arm_state[0] = g.arm_state[1] = g.arm_gone[0] = g.arm_gone[1] = 0;
    g.lean[0] = g.lean[1] = 0;
    auto* position = reinterpret_cast<LongVector*>(e.position);
    shape_init_sphere(&g.shape, position, 5632);
    // The target starts with the same hit points as life, so life has to be set before this. Shape
    // and target follow the position through the pointer.
    target_init(&g.target, position, g.life, 44);
    for (i32 a = 0; a < 2; ++a) {
        auto* at = reinterpret_cast<LongVector*>(&g.arm_pose[a].x);
        shape_init_sphere(&g.arm_shape[a], at, 3072);
        target_init(&g.arm_target[a], at, kGiantArmLife, 12);
    }
    enemy_appeared(&e);
    if (!puffs(g)) {
        for (auto& j : g.jets) spawn_explosion(u16(kJetSilent | 140), &j);
    } else {
        // A slot below zero tells jets_run that there is no jet to move.
        g.jets[0].slot = g.jets[1].slot = -1;
    }
    e.state = giant_phase_next;
    return 0;
}

const std::array<EnemyKindRows, kGiantCopyCount> g_giant_rows =
    kind_copy_rows_weighted<GiantRecord, kGiantRows, giant_object_init>();
