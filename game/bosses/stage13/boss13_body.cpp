// The stage-13 boss's body: its data (parts, nodes, arm animations, hit
// points), the set-up of nodes and parts, the damage rules with life
// owners, the per-frame part update that moves, draws and targets the
// machine, the arm pose, the hit flash and the camera scroll.
#include <algorithm>
#include <iterator>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/bosses/stage13/boss13.h"
#include "game/play/lock/collision_pass.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/sound_effects.h"
#include "host/le_bytes.h"

// ---- Data ----------------------------------------------------------------------

namespace {

// Both flags are 0, so boss13_update_parts clears this part's hit results and nothing is charged
// to its life of 0.
constexpr Boss13PartRow kNone = {0, 0, -1, 0, {0, 0, 0, 0}, 0};
constexpr Boss13PartRow key(i16 x, i16 y, i16 z) { return {1, 1, -1, kBoss13KeyLife, {x, y, z, 0}, kBoss13PartScore}; }
// A part that charges its hits to another part. Its own life and score stay 0 because
// boss13_part_damage reads both from the owner: a hit on part 19 lowers the life of part 18.
constexpr Boss13PartRow owned(u8 hittable, i8 owner, i16 x, i16 y, i16 z) {
    return {1, hittable, owner, 0, {x, y, z, 0}, 0};
}

}  // namespace

// Row k describes part k and node k alike. An owner must stand at a lower index than the parts
// that use it, since boss13_parts_init reads the owner's life while it fills the parts in rising
// order.
const Boss13PartRow g_boss13_part_rows[kBoss13Parts] = {
    {1, 1, -1, -1, {0, 0, 0, 0}, 0},  // the body: its life is the boss's
    owned(0, 0, 0, 0, 0),
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    kNone,  // 17: the first arm's root
    key(-112, 0, 46), owned(1, 18, -200, 0, 0), owned(0, 18, -554, 0, 46),
    key(-240, -20, 0), owned(0, 21, -300, -102, 0),
    key(100, 0, 0), owned(1, 23, -200, -96, 0), owned(0, 23, -300, 0, 0),
    kNone,  // 26: the second arm's root
    key(-112, 0, 46), owned(1, 27, -200, 0, 0), owned(0, 27, -554, 0, 46),
    key(-240, -20, 0), owned(0, 30, -300, 102, 0),
    key(100, 0, 0), owned(1, 32, -200, -96, 0), owned(0, 32, -300, 0, 0),
    kNone, kNone,
};

// Nodes 49..66 repeat the tree of parts 17..34, 32 places on, so node 52 matches part 20.
// boss13_arm_pose copies local matrices across, which gives the right pose only while both trees
// agree. An entry of -1 means no parent.
const i8 g_boss13_parents[kBoss13Nodes] = {
    67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67,  // 0..17
    17, 18, 19, 17, 21, 17, 23, 24,                                          // 18..25
    67, 26, 27, 28, 26, 30, 26, 32, 33,                                      // 26..34
    67, 67,                                                                  // 35, 36
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,                          // 37..48
    67, 49, 50, 51, 49, 53, 49, 55, 56,                                      // 49..57
    67, 58, 59, 60, 58, 62, 58, 64, 65,                                      // 58..66
    0,                                                                       // 67 (a root: never followed)
};

const i8 g_boss13_pod_of_part[kBoss13Parts] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    0,  0,  0,  1,  1,  2,  2,  2,  -1, 3,  3,  3,  4,  4,  5,  5,  5,  -1, -1,
};

namespace {

struct Offset {
    i16 x, y, z;
};
constexpr Offset kNodeOffsets[17] = {
    {0, 0, 0},         {-388, 0, 0},      {-388, 0, 0},     {-320, 229, -33}, {-320, -229, -33}, {-440, 229, -33},
    {-440, -229, -33}, {-390, -134, 134}, {-390, 134, 134}, {402, 0, 68},     {402, 0, 68},      {402, 0, 68},
    {402, 0, 68},      {402, 0, 68},      {402, 0, 68},     {402, 0, 68},     {402, 0, 68},
};

// ---- The arm animations ---------------------------------------------------------

// One track: its initial values and a single key of 49 frames (the 50-frame
// animation's steps) with per-frame deltas.
struct ArmTrack {
    i16 initial[3];
    // Over 49 steps the first animation brings its z turns to zero: the root goes from 196 by -4
    // to 196 - 4 x 49 = 0. The second starts from those zeros with the same positions, so the arms
    // do not jump when it follows the first.
    i16 delta[3];
};
struct ArmNode {
    ArmTrack rotation, position;
};
// The first arm (nodes 49..57): root, then the pod-0 chain (three), the
// pod-1 pair, the pod-2 chain. The root turns the arm half a turn about y:
// the arms reach out past the body's rear (+x), away from the jaw.
constexpr ArmNode kArmA[9] = {
    {{{0, 2048, 196}, {0, 0, -4}}, {{150, -260, 0}, {0, 0, 0}}},
    {{{0, 0, -98}, {0, 0, 2}}, {{-150, -150, 0}, {0, 0, 0}}},
    {{{0, 0, -49}, {0, 0, 1}}, {{-300, 0, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, 0}}, {{-300, 0, 0}, {0, 0, 0}}},
    {{{0, 0, -98}, {0, 0, 2}}, {{-100, -300, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, 0}}, {{-300, -100, 0}, {0, 0, 0}}},
    {{{0, 0, -98}, {0, 0, 2}}, {{50, -350, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, 0}}, {{-100, -200, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, 0}}, {{-300, -100, 0}, {0, 0, 0}}},
};
// B: the arms spread back for the retreat.
constexpr ArmNode kArmB[9] = {
    {{{0, 2048, 0}, {0, 0, -5}}, {{150, -260, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, -3}}, {{-150, -150, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, -2}}, {{-300, 0, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, 0}}, {{-300, 0, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, -3}}, {{-100, -300, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, 0}}, {{-300, -100, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, -3}}, {{50, -350, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, 0}}, {{-100, -200, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0, 0, 0}}, {{-300, -100, 0}, {0, 0, 0}}},
};

// The second arm mirrors the first across the body's x-z plane: y and the
// turns about x and z change sign.
ArmTrack mirrored(const ArmTrack& t, bool rotation) {
    ArmTrack m = t;
    if (rotation) {
        m.initial[0] = i16(-t.initial[0]), m.delta[0] = i16(-t.delta[0]);
        m.initial[2] = i16(-t.initial[2]), m.delta[2] = i16(-t.delta[2]);
    } else {
        m.initial[1] = i16(-t.initial[1]), m.delta[1] = i16(-t.delta[1]);
    }
    return m;
}

// Header word, 36 track addresses, then 36 tracks of a header and one key.
constexpr u32 kTrackBytes = 12 + 8;
// Takes 4 + 8 x 18 + 36 x 20 = 868 bytes. A built table must not be copied or moved, because its
// header holds the addresses of its own tracks.
struct ArmTable {
    alignas(4) u8 bytes[4 + 8 * kBoss13ArmTracks + 2 * kBoss13ArmTracks * kTrackBytes];
};
ArmTable g_arm_tables[2];
bool g_arm_built[2];

// The components are laid down as y, x, z, not in the order of ArmTrack, and the frame count sits
// between the x and z deltas.
void write_track(u8* at, const ArmTrack& t) {
    host::store_le16(at + 0, 0);  // encoding 0: deltas
    host::store_le16(at + 2, 0);
    host::store_le16(at + 4, u16(t.initial[1]));
    host::store_le16(at + 6, u16(t.initial[0]));
    host::store_le16(at + 8, 0);
    host::store_le16(at + 10, u16(t.initial[2]));
    host::store_le16(at + 12, u16(t.delta[1]));
    host::store_le16(at + 14, u16(t.delta[0]));
    host::store_le16(at + 16, kBoss13ArmFrames - 2);  // one key of 49 frames
    host::store_le16(at + 18, u16(t.delta[2]));
}

// Nodes 0..8 come straight from the table and 9..17 are their mirror image, so k = 9 is the second
// arm's root.
void build_arm_table(ArmTable& table, const ArmNode (&first)[9]) {
    u8* base = table.bytes;
    host::store_le32(base, kBoss13ArmFrames);
    u8* tracks = base + 4 + 8 * kBoss13ArmTracks;
    for (i32 k = 0; k < kBoss13ArmTracks; ++k) {
        const ArmNode& n = first[k % 9];
        const bool second = k >= 9;
        u8* rotation = tracks + (2 * k) * kTrackBytes;
        u8* position = rotation + kTrackBytes;
        write_track(rotation, second ? mirrored(n.rotation, true) : n.rotation);
        write_track(position, second ? mirrored(n.position, false) : n.position);
        host::store_le32(base + 4 + 8 * k, addr32(rotation));
        host::store_le32(base + 8 + 8 * k, addr32(position));
    }
}

// ---- Collision points -------------------------------------------------------------

// A rectangle of the player's plane in a node's frame.
struct Rectangle {
    CollisionPolygonList list;
    ShortVector vertices[4];
    CollisionEdge edges[4];
};
// Expects x0 < x1 and y0 < y1: the edge normals, with 4096 as 1.0, point outward for corners in
// that order. The count doubles as the mark that the rectangle is built, which the callers test.
void rectangle(Rectangle& r, i16 x0, i16 y0, i16 x1, i16 y1) {
    r.vertices[0] = {x0, y0, 0, 0}, r.vertices[1] = {x1, y0, 0, 0};
    r.vertices[2] = {x1, y1, 0, 0}, r.vertices[3] = {x0, y1, 0, 0};
    r.edges[0] = {0, -4096, 0, 0}, r.edges[1] = {4096, 0, 0, 8};
    r.edges[2] = {0, 4096, 0, 16}, r.edges[3] = {-4096, 0, 0, 24};
    r.list.polygons[0] = {4, r.vertices, 4, r.edges};
    r.list.count = 1;
}
Rectangle g_body_points, g_arm_points, g_shield_points;

}  // namespace

const void* boss13_arm_animation(i32 which) {
    which &= 1;
    if (!g_arm_built[which]) {
        build_arm_table(g_arm_tables[which], which == 0 ? kArmA : kArmB);
        g_arm_built[which] = true;
    }
    return g_arm_tables[which].bytes;
}

// Goes by the constant row, not the live flag, so a part that has come off still reports its
// points. Out-of-range parts and rows that take no shots give null.
const CollisionPolygonList* boss13_part_points(i32 part) {
    if (part < 0 || part >= kBoss13Parts || !g_boss13_part_rows[part].hittable) return nullptr;
    if (part == kBoss13Body) {
        if (!g_body_points.list.count) rectangle(g_body_points, -450, -260, 450, 260);
        return &g_body_points.list;
    }
    if (!g_arm_points.list.count) rectangle(g_arm_points, -240, -70, 30, 70);
    return &g_arm_points.list;
}

const CollisionPolygonList* boss13_shield_points() {
    if (!g_shield_points.list.count) rectangle(g_shield_points, 460, -800, 1500, 800);
    return &g_shield_points.list;
}

void boss13_life_for(i32 mode, i32 area_level, i32* life, i32* threshold) {
    static constexpr i32 kLife[6] = {51199, 51199, 51199, 107519, 143359, 143359};
    static constexpr i32 kThreshold[6] = {10239, 10239, 10239, 56319, 81919, 81919};
    if (mode == kGameModeSpecial) {
        *life = 76799, *threshold = 35839;
        return;
    }
    // Levels outside the tables use the nearest end: -1 reads entry 0 and 9 reads entry 5.
    const i32 level = std::clamp(area_level, 0, 5);
    *life = kLife[level], *threshold = kThreshold[level];
}

// ---- Set-up -------------------------------------------------------------------------

void boss13_nodes_init(Boss13Work* b) {
    for (i32 i = 0; i < kBoss13Nodes; ++i) {
        const i8 p = g_boss13_parents[i];
        // The root's table entry is 0. Following it would make the root a child of node 0, which
        // is itself a child of the root; the test on i prevents that loop.
        coord_init(p < 0 || i == kBoss13Root ? nullptr : &b->nodes[p], &b->nodes[i]);
    }
    for (i32 i = 0; i < kBoss13Parts; ++i) {
        CoordNode& n = b->nodes[i];
        n.local = g_identity_matrix;
        if (i < 17) n.local.t[0] = kNodeOffsets[i].x, n.local.t[1] = kNodeOffsets[i].y, n.local.t[2] = kNodeOffsets[i].z;
        // 4096 is a full turn, so these eight nodes stand 512, an eighth of a turn, apart: node 9
        // at 0 and node 16 at 3584.
        if (i >= 9 && i <= 16) rot_matrix_x(512 * (i - 9), &n.local);
        b->instances[i].node = &n;
    }
}

void boss13_parts_init(Boss13Work* b) {
    for (i32 k = 0; k < kBoss13Parts; ++k) {
        const Boss13PartRow& row = g_boss13_part_rows[k];
        Boss13Part& p = b->parts[k];
        p = {};
        p.lockable = row.lockable;
        p.hittable = row.hittable;
        p.owner = row.owner;
        p.life = row.life < 0 ? b->life : row.life;
        p.score = row.score;
        p.lock_point = &row.lock_point;
        // A part that uses another's life takes its locks by that life.
        const i32 hit_points = p.owner >= 0 ? b->parts[p.owner].life : p.life;
        // The target gets at least 1 hit point, even for rows with no life. Part 19 gets the life
        // of part 18, which the loop has already filled.
        target_init(&p.target, &p.lock_world, std::max(hit_points, 1), 64);
        p.target.damage = 0;
        p.target.frame_flags = 0;
        shape_init_matrix_points(&p.shape, &b->nodes[k].world, boss13_part_points(k));
    }
    b->parts[kBoss13Body].life = b->life;
}

// ---- Arm pose -------------------------------------------------------------------------

void boss13_arm_start(Boss13Work* b, i32 which) {
    // This loads the tracks, boss13_arm_advance moves the animation nodes one step and
    // boss13_arm_pose copies them to the parts, so a step shows only when advance runs before
    // pose.
    const void* table = boss13_arm_animation(which);
    for (i32 k = 0; k < kBoss13ArmTracks; ++k) keyframe_tracks_init(table, k, &b->tracks[k]);
}

void boss13_arm_advance(Boss13Work* b) {
    for (i32 k = 0; k < kBoss13ArmTracks; ++k) keyframe_tracks_advance(&b->nodes[kBoss13ArmNode0 + k], &b->tracks[k], 1);
}

void boss13_arm_pose(Boss13Work* b) {
    for (i32 k = 0; k < kBoss13ArmTracks; ++k) {
        const i32 part = kBoss13ArmPart0 + k;
        // A detached part keeps the local matrix that ties it to its pod root; copying the arm
        // pose over it would pull it out of its fall.
        if (b->parts[part].detached) continue;
        b->nodes[part].local = b->nodes[kBoss13ArmNode0 + k].local;
    }
}

// ---- Damage ---------------------------------------------------------------------------

namespace {

// Each group is one pod's parts. The 0 fills a short group and can mean none, as part 0 is the
// body and sits in no group.
constexpr u8 kHitGroups[6][3] = {{18, 19, 20}, {21, 22, 0}, {23, 24, 25}, {27, 28, 29}, {30, 31, 0}, {32, 33, 34}};

}  // namespace

// Charges the pending target and shot results to the life owner. While frozen, a hit still counts
// for the flash but costs no life. An owner is spent below 0, not at 0, and from then on its parts
// register no hits.
void boss13_part_damage(Boss13Work* b) {
    const bool frozen = b->invulnerable || g_end_flag;
    for (i32 k = 0; k < kBoss13Parts; ++k) {
        Boss13Part& p = b->parts[k];
        const i32 o = p.owner < 0 ? k : p.owner;
        Boss13Part& owner = b->parts[o];
        bool hit = false;
        if (owner.life >= 0 && (p.target.frame_flags & kTargetKillerMask)) {
            if (!frozen) {
                i32 damage = p.target.damage;
                if (target_hit_by_special(&p.target)) damage /= 6;
                owner.life -= damage;
                // The life test above shuts out later hits on a spent owner, so its score is paid
                // once. The body's score is not paid here.
                if (owner.life < 0 && o != kBoss13Body) target_award_score(&p.target, owner.score);
            }
            hit = true;
        }
        // The life is tested again because the target damage just above may have spent the owner.
        if (owner.life >= 0 && (p.shape.result & 3)) {
            if (!frozen) {
                owner.life -= p.shape.damage;
                if (owner.life < 0 && o != kBoss13Body) shape_award_score(&p.shape, owner.score);
            }
            hit = true;
        }
        p.hit_last = p.hit;
        p.hit = hit;
    }
    b->life = b->parts[kBoss13Body].life;
    if (b->web.shield.result & 3) se_play(15, 3);
    // A hit spreads over its pod and on to parts 0 and 1: a shot on part 19 marks 18, 19, 20, 0
    // and 1 but not 21 and 22.
    u8 any = b->parts[0].hit | b->parts[1].hit;
    for (const auto& group : kHitGroups) {
        u8 h = 0;
        for (u8 part : group)
            if (part) h |= b->parts[part].hit;
        for (u8 part : group)
            if (part) b->parts[part].hit = h;
        any |= h;
    }
    b->parts[0].hit = b->parts[1].hit = any;
}

// ---- The per-frame part update --------------------------------------------------------

LongVector boss13_node_point(const CoordNode* node, const ShortVector& o) {
    // Matrix entries use 4096 as 1.0, hence the shift by 12, and the factor 32 adds the five
    // fraction bits of playfield coordinates. With an unturned node at x = 100, an offset of -200
    // gives -100, returned as -3200.
    const Matrix& w = node->world;
    const i32 v[3] = {o.x, o.y, o.z};
    i32 r[3];
    for (int i = 0; i < 3; ++i) r[i] = ((w.m[i][0] * v[0] + w.m[i][1] * v[1] + w.m[i][2] * v[2]) >> 12) + w.t[i];
    return {r[0] * 32, r[1] * 32, r[2] * 32};
}

// The order matters: damage is read before the results are cleared or submitted anew, the root,
// jaw and pod matrices are written before the nodes are set up, and lock points are taken after
// that from the world matrices.
void boss13_update_parts(Boss13Work* b) {
    // The body's life is the body part's: a state may have set either.
    b->parts[kBoss13Body].life = b->life;
    boss13_part_damage(b);
    CoordNode& root = b->nodes[kBoss13Root];
    rot_matrix_x(b->pitch.value >> 8, &root.local);
    rotate_matrix_y(b->yaw.value >> 8, &root.local);
    rotate_matrix_z(b->roll.value >> 8, &root.local);
    for (int i = 0; i < 3; ++i) root.local.t[i] = b->head.position[i] >> 5;
    boss13_jaw_step(b);
    boss13_pods_step(b);
    for (CoordNode& n : b->nodes) n.valid = 0;
    coord_set_root(&root);
    for (i32 i = 0; i < kBoss13Pods; ++i) coord_set_root(&b->nodes[kBoss13PodRoot0 + i]);
    for (i32 i = kBoss13PodRoot0 + kBoss13Pods; i < kBoss13ArmNode0; ++i) coord_set_root(&b->nodes[i]);
    // Reaches past the parts to the arm animation nodes, whose world matrices the web strands
    // read.
    for (i32 i = kBoss13Root; i >= 0; --i) setup_node_play(&b->nodes[i]);
    for (i32 k = 0; k < kBoss13Parts; ++k) {
        setup_node_play_lit(&b->nodes[k]);
        if ((k >= 9 && k <= 16) || k == kBoss13BeamA || k == kBoss13BeamB) continue;
        b->instances[k].refresh_flags |= kRefreshNow;
        model_draw(&b->instances[k]);
    }
    for (i32 k = 0; k < kBoss13Parts; ++k) {
        Boss13Part& p = b->parts[k];
        if (p.lockable) {
            p.lock_world = boss13_node_point(&b->nodes[k], *p.lock_point);
            target_update(&p.target);
        } else {
            // Clearing the flags keeps an old hit on a part that is no longer lockable from being
            // charged again next frame. The shape result below is cleared for the same reason.
            p.target.frame_flags = 0;
        }
        if (p.hittable)
            shape_submit_matrix_points(&p.shape);
        else
            p.shape.result = 0;
    }
    if (b->web.shield_up)
        shape_submit_matrix_points(&b->web.shield);
    else
        b->web.shield.result = 0;
}

// ---- Hit flash ---------------------------------------------------------------------------

void boss13_hit_flash(Boss13Work* b) {
    const u32 buffer = g_packet_buffer_index & 1;
    for (i32 k = 0; k < kBoss13Parts; ++k) {
        Boss13Part& p = b->parts[k];
        u8 f = p.hit;
        // A hit that lasts flickers: the state becomes the opposite of the other buffer's, so
        // frames alternate between shifted and plain colours. A first hit shows shifted at once.
        if (p.hit && p.hit_last) f = u8(1 - p.flash[buffer ^ 1]);
        if (f == p.flash[buffer]) continue;
        if (f)
            model_shift_clut(&b->instances[k], buffer, 64);
        else
            model_restore_clut(&b->instances[k], buffer);
        p.flash[buffer] = f;
    }
}

void boss13_parts_release_locks(Boss13Work* b) {
    for (Boss13Part& p : b->parts) {
        target_release_locks(&p.target);
        p.lockable = 0;
    }
}

// ---- Camera -----------------------------------------------------------------------------

void boss13_camera_init(Boss13Work* b) {
    b->camera = {};
    b->camera.scroll = g_boss_camera_velocity[1];
}

void boss13_camera_scroll(Boss13Work* b) { g_camera_state.position[1] += b->camera.scroll; }

// ---- Pods -------------------------------------------------------------------------------

i32 boss13_pods_intact(const Boss13Work* b) {
    i32 n = 0;
    for (i32 key : kBoss13KeyParts) n += b->parts[key].detached ? 0 : 1;
    return n;
}

bool boss13_phase1_holds(const Boss13Work* b) {
    // The phase ends at whichever comes first: life under the threshold, a clock past 5400, or the
    // third pod lost, as 6 - 3 = 3 fails the last test.
    return b->life >= b->threshold && b->clock <= 5400 && boss13_pods_intact(b) > 3;
}
