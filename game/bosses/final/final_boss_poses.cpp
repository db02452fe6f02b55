// The final boss's pose animations and shape point lists: the nodes each
// pose channel moves, the postures its poses reach and the keyframe tracks
// that carry the parts there, and a box around each shaped part.
//
// These are the boss's own built-in tables. A pose animation is written as
// postures and the frames between them; the first request lays all of them
// out as keyframe-track tables (keyframe.h) in static memory, where the
// tables' 32-bit track addresses fit.
#include <algorithm>
#include <cstring>
#include "game/bosses/final/final_boss.h"
#include "host/le_bytes.h"

// Turrets with their three barrels; the side pods; the beam pods; the
// hatches with their four studs.
const FinalBossChannelRow g_final_boss_channel_rows[kFinalBossChannels] = {
    {kFbTurretLeft, kFbPoseTurret, 4, {10, 11, 12, 13, 0}},
    {kFbTurretRight, kFbPoseTurret, 4, {14, 15, 16, 17, 0}},
    {6, kFbPoseSidePod, 1, {6, 0, 0, 0, 0}},
    {7, kFbPoseSidePod, 1, {7, 0, 0, 0, 0}},
    {8, kFbPoseBeamPod, 1, {8, 0, 0, 0, 0}},
    {9, kFbPoseBeamPod, 1, {9, 0, 0, 0, 0}},
    {18, kFbPoseHatch, 5, {18, 19, 20, 21, 22}},
    {23, kFbPoseHatch, 5, {23, 24, 25, 26, 27}},
    {28, kFbPoseHatch, 5, {28, 29, 30, 31, 32}},
    {33, kFbPoseHatch, 5, {33, 34, 35, 36, 37}},
};

namespace {

// ---- Postures and pose animations ----------------------------------------------------

// A node's posture: its turns about x, y and z (4,096 per turn) and its
// translation in its parent's frame (geometry units). Posture 0 of every
// kind is the rest the boss is built in.
struct Posture {
    i16 rotation[3];
    i16 position[3];
};
constexpr i32 kPostures = 4;
using NodePostures = Posture[kFinalBossChannelNodesMax];

constexpr Posture kRest = {{0, 0, 0}, {0, 0, 0}};
constexpr Posture at(i16 x, i16 y, i16 z) { return {{0, 0, 0}, {x, y, z}}; }
constexpr Posture turned(i16 rx, i16 ry, i16 rz, i16 x, i16 y, i16 z) { return {{rx, ry, rz}, {x, y, z}}; }

constexpr NodePostures kPostureTable[kFbPoseKindCount][kPostures] = {
    // Turret: stowed; deployed (turned down, pushed out, the barrels run
    // out and spread); deployed and swung one way; the other way.
    {
        {kRest, kRest, kRest, kRest, kRest},
        {turned(0, -256, 0, 0, 0, 40), at(-80, -20, 0), at(-100, 0, 0), at(-80, 20, 0), kRest},
        {turned(0, -256, 384, 0, 0, 40), at(-80, -20, 0), at(-100, 0, 0), at(-80, 20, 0), kRest},
        {turned(0, -256, -384, 0, 0, 40), at(-80, -20, 0), at(-100, 0, 0), at(-80, 20, 0), kRest},
    },
    // Side pod: in; the top of its arc; the bottom of its arc; out and
    // tilted.
    {
        {kRest},
        {at(0, 120, 100)},
        {at(0, -120, 100)},
        {turned(0, 256, 0, 0, 0, 160)},
    },
    // Beam pod: in; slid out of its bay; out further and rolled open.
    {
        {kRest},
        {at(60, 0, 140)},
        {turned(512, 0, 0, 100, 0, 180)},
        {kRest},
    },
    // Hatch: shut; swung open on its outer edge with the studs raised.
    {
        {kRest, kRest, kRest, kRest, kRest},
        {turned(0, 768, 0, 68, 0, 102), at(0, 0, 30), at(0, 0, 30), at(0, 0, 30), at(0, 0, 30)},
        {kRest, kRest, kRest, kRest, kRest},
        {kRest, kRest, kRest, kRest, kRest},
    },
};

// An animation: from a posture through up to two more, each reached over
// its frames with an eased move.
struct PoseStep {
    u16 frames;
    u8 posture;
};
struct PoseAnimationRow {
    FinalBossPoseKind kind;
    u8 pose;
    u8 from;
    u8 steps;
    PoseStep step[2];
};
constexpr PoseAnimationRow kAnimations[] = {
    // Turrets: out for the sweeps (cue 17), in again (18), swung (19-21).
    {kFbPoseTurret, 2, 0, 1, {{30, 1}}},
    {kFbPoseTurret, 3, 1, 1, {{30, 0}}},
    {kFbPoseTurret, 6, 1, 1, {{24, 2}}},
    {kFbPoseTurret, 7, 1, 1, {{24, 3}}},
    // Side pods: out over the top (cue 14) or under (15), back in (16).
    {kFbPoseSidePod, 2, 0, 2, {{20, 1}, {20, 3}}},
    {kFbPoseSidePod, 3, 0, 2, {{20, 2}, {20, 3}}},
    {kFbPoseSidePod, 8, 3, 1, {{40, 0}}},
    // Beam pods: open (cue 11), open wide for the beams (13), shut (12).
    {kFbPoseBeamPod, 2, 0, 1, {{40, 1}}},
    {kFbPoseBeamPod, 8, 1, 1, {{50, 2}}},
    {kFbPoseBeamPod, 3, 2, 1, {{40, 0}}},
    // Hatches: open for the net and the homing launches (cue 9), shut (10).
    {kFbPoseHatch, 4, 0, 1, {{40, 1}}},
    {kFbPoseHatch, 3, 1, 1, {{30, 0}}},
};

// The value `frame` frames into an eased move of `frames` frames.
i32 eased(i32 from, i32 to, i32 frame, i32 frames) {
    const i64 f = frame, n = frames;
    return from + i32(i64(to - from) * (3 * n * f * f - 2 * f * f * f) / (n * n * n));
}

// Where the tables are laid out.
alignas(4) u8 g_pose_bytes[24 * 1024];
u32 g_pose_used = 0;
const void* g_pose_tables[kFbPoseKindCount][kFinalBossPoses];
bool g_poses_built = false;

u8* pose_alloc(u32 n) {
    if (g_pose_used + n > sizeof(g_pose_bytes)) return nullptr;
    u8* p = g_pose_bytes + g_pose_used;
    g_pose_used += (n + 3) & ~3u;
    return p;
}

// One track: a header with the start values, then a key of one frame per
// frame of the animation (encoding 0: the deltas of the three values).
// `values` picks a node's rotation or position from a posture.
template <class Values>
u8* write_track(const PoseAnimationRow& a, i32 node, Values values) {
    u32 frames = 0;
    for (u8 s = 0; s < a.steps; ++s) frames += a.step[s].frames;
    u8* t = pose_alloc(12 + 8 * frames);
    if (!t) return nullptr;
    const i16* start = values(kPostureTable[a.kind][a.from][node]);
    std::memset(t, 0, 12);
    host::store_le16(t + 6, u16(start[0]));
    host::store_le16(t + 4, u16(start[1]));
    host::store_le16(t + 10, u16(start[2]));
    u8* key = t + 12;
    const i16* from = start;
    for (u8 s = 0; s < a.steps; ++s) {
        const i16* to = values(kPostureTable[a.kind][a.step[s].posture][node]);
        const i32 n = a.step[s].frames;
        for (i32 f = 0; f < n; ++f, key += 8) {
            i16 d[3];
            for (int k = 0; k < 3; ++k) d[k] = i16(eased(from[k], to[k], f + 1, n) - eased(from[k], to[k], f, n));
            host::store_le16(key + 0, u16(d[1]));
            host::store_le16(key + 2, u16(d[0]));
            host::store_le16(key + 4, 0);  // one frame
            host::store_le16(key + 6, u16(d[2]));
        }
        from = to;
    }
    return t;
}

const void* build_animation(const PoseAnimationRow& a, i32 nodes) {
    u32 frames = 1;
    for (u8 s = 0; s < a.steps; ++s) frames += a.step[s].frames;
    u8* table = pose_alloc(4 + 8 * u32(nodes));
    if (!table) return nullptr;
    host::store_le32(table, frames);
    for (i32 k = 0; k < nodes; ++k) {
        u8* rotation = write_track(a, k, [](const Posture& p) { return p.rotation; });
        u8* position = write_track(a, k, [](const Posture& p) { return p.position; });
        if (!rotation || !position) return nullptr;
        host::store_le32(table + 4 + 8 * k, addr32(rotation));
        host::store_le32(table + 8 + 8 * k, addr32(position));
    }
    return table;
}

i32 kind_nodes(FinalBossPoseKind kind) {
    for (const FinalBossChannelRow& r : g_final_boss_channel_rows)
        if (r.kind == kind) return r.count;
    return 0;
}

void build_poses() {
    g_poses_built = true;
    for (const PoseAnimationRow& a : kAnimations) g_pose_tables[a.kind][a.pose] = build_animation(a, kind_nodes(a.kind));
}

// ---- Shape point lists --------------------------------------------------------------

// A box around each part's model in its node's frame: centre and half
// sizes (geometry units); a zero size has no shape.
struct PartBox {
    i16 centre[3];
    i16 half[3];
};
constexpr PartBox kTurretBox = {{0, 0, 0}, {120, 90, 90}}, kPodBox = {{-60, 0, 0}, {120, 90, 90}},
                  kHatchBox = {{0, 0, 0}, {110, 110, 20}}, kNoBox = {{0, 0, 0}, {0, 0, 0}};
constexpr PartBox barrel(i16 y) { return {{-220, y, 0}, {100, 15, 15}}; }
constexpr PartBox stud(i16 x, i16 y) { return {{x, y, 40}, {25, 25, 20}}; }
constexpr PartBox kPartBoxes[kFinalBossParts] = {
    {{0, 0, 0}, {380, 280, 260}}, {{0, 0, 330}, {460, 420, 60}},
    kNoBox, kNoBox, kNoBox, kNoBox,
    kPodBox, kPodBox, kPodBox, kPodBox,
    kTurretBox, barrel(-50), barrel(0), barrel(50),
    kTurretBox, barrel(-50), barrel(0), barrel(50),
    kHatchBox, stud(60, 60), stud(60, -60), stud(-60, 60), stud(-60, -60),
    kHatchBox, stud(60, 60), stud(60, -60), stud(-60, 60), stud(-60, -60),
    kHatchBox, stud(60, 60), stud(60, -60), stud(-60, 60), stud(-60, -60),
    kHatchBox, stud(60, 60), stud(60, -60), stud(-60, 60), stud(-60, -60),
};

// One convex solid: its eight corners and its six faces (outward normals,
// each through a corner on it: corner 0 is the low one, 7 the high one).
struct BoxPoints {
    CollisionPolygonList list;
    ShortVector corners[8];
    CollisionEdge faces[6];
};
BoxPoints g_part_points[kFinalBossParts];

void box_points(BoxPoints& p, const PartBox& b) {
    for (int c = 0; c < 8; ++c) {
        const i16 sx = c & 1 ? 1 : -1, sy = c & 2 ? 1 : -1, sz = c & 4 ? 1 : -1;
        p.corners[c] = {i16(b.centre[0] + sx * b.half[0]), i16(b.centre[1] + sy * b.half[1]),
                        i16(b.centre[2] + sz * b.half[2]), 0};
    }
    constexpr u16 kLow = 0, kHigh = 7 * 8;
    p.faces[0] = {-4096, 0, 0, kLow}, p.faces[1] = {4096, 0, 0, kHigh};
    p.faces[2] = {0, -4096, 0, kLow}, p.faces[3] = {0, 4096, 0, kHigh};
    p.faces[4] = {0, 0, -4096, kLow}, p.faces[5] = {0, 0, 4096, kHigh};
    p.list.polygons[0] = {8, p.corners, 6, p.faces};
    p.list.count = 1;
}

}  // namespace

const void* final_boss_pose_animation(i32 channel, i32 pose) {
    if (channel < 0 || channel >= kFinalBossChannels || pose < 0 || pose >= kFinalBossPoses) return nullptr;
    if (!g_poses_built) build_poses();
    return g_pose_tables[g_final_boss_channel_rows[channel].kind][pose];
}

const CollisionPolygonList* final_boss_part_points(i32 part) {
    if (part < 0 || part >= kFinalBossParts || kPartBoxes[part].half[0] == 0) return nullptr;
    BoxPoints& p = g_part_points[part];
    if (!p.list.count) box_points(p, kPartBoxes[part]);
    return &p.list;
}
