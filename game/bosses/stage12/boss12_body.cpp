// The stage-12 boss's body: nodes and parts, the two motion channels, the
// hatches, the part models by variant, the parts' damage and flash, and the
// per-frame update that moves, draws and targets the machine.
#include <algorithm>
#include <array>
#include "game/bosses/stage12/boss12.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/sound_effects.h"

namespace {

using effect_draw::cos_of;
using effect_draw::sin_of;

// The row's index is the node's number, and a parent of -1 marks a root (35 and 36). Rows do not
// stand parent first: 0 hangs from 1, 1 from 11 and 11 from 35, yet 15 hangs from 14, so no single
// pass up or down the table meets each parent before its children.
struct NodeRow {
    i8 parent;
    i16 x, y, z;
    i16 turn_y;  // a turn about Y at rest, 4096 per turn
};
constexpr NodeRow kNodeRows[kBoss12Nodes] = {
    {1, 0, 0, 0, 0},       {11, 0, 0, 0, 0},      {1, 0, 0, 0, 0},       {1, 0, 0, 0, 0},
    {1, 800, 0, -80, 0},   {1, 400, 540, 60, 0},  {5, 0, 0, 0, 0},       {5, 0, 0, 0, 0},
    {1, 400, -540, 60, 0}, {8, 0, 0, 0, 0},       {8, 0, 0, 0, 0},       {35, 0, 0, 0, 0},
    {1, 0, 0, 0, 0},       {12, 0, 0, 0, 0},      {13, 0, 0, 0, 0},      {14, 0, 0, 0, 0},
    {1, 0, 0, 0, 0},       {16, 0, 0, 0, 0},      {17, 0, 0, 0, 0},      {17, 0, 0, 0, 0},
    {17, 0, -120, -1040, 0}, {11, 0, 0, 0, 0},    {21, -320, 260, -860, 512}, {21, -320, 260, -860, 512},
    {21, -320, 260, -860, 512}, {21, 0, 0, 0, 0}, {25, 0, 0, 0, 0},      {26, 0, 0, 0, 0},
    {11, 0, 0, 0, 0},      {28, -320, -260, -860, 512}, {28, -320, -260, -860, 512}, {28, -320, -260, -860, 512},
    {28, 0, 0, 0, 0},      {32, 0, 0, 0, 0},      {33, 0, 0, 0, 0},      {-1, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0},
};

// Flash group and variant link: kLeads leads its group, kNone has none (a
// fixed model), n >= 0 follows part n.
constexpr i8 kLeads = -1, kFixed = -2, kNoFlash = -3;
// The largest i32. Parts that carry it are neither lockable nor shootable in their rows, and every
// part's lock target starts from it too.
constexpr i32 kIndestructible = 0x7fffffff;

// Row n describes part n, which sits on node n. A part falls when its hit points drop below zero,
// so 25599 takes 25600 points of damage. In `models`, indexed by variant, -1 means the part shows
// nothing.
struct PartRow {
    u8 lockable;
    u8 shootable;
    i8 flash;
    i8 variant_link;
    i8 models[3];
    i8 lock_offset;  // index into kLockOffsets, -1 none
    i32 hit_points;
    u32 score;
    u8 points;  // 1: the arm guns' point list
};
// Offsets are in the part node's own frame, in geometry units; boss12_node_point turns them into
// world positions. The last two serve parts 21 and 28 and mirror each other in y.
constexpr ShortVector kLockOffsets[] = {
    {480, 0, 440, 0}, {440, 0, 200, 0}, {440, 0, 200, 0}, {-520, 260, -920, 0}, {-520, -260, -920, 0}};

constexpr PartRow fixed(i8 model) { return {0, 0, kNoFlash, kFixed, {model, model, model}, -1, kIndestructible, 0, 0}; }
// With `flash` false the part still changes model with its leader but keeps its palette when the
// leader is hit.
constexpr PartRow follows(i8 leader, i8 m0, i8 m1, i8 m2, bool flash = true) {
    return {0, 0, flash ? leader : kNoFlash, leader, {m0, m1, m2}, -1, kIndestructible, 0, 0};
}
// Followers name their leader by row number, so inserting or moving a row means renumbering the
// links as well as the matching node rows. Parts 5 and 8 have no model at variant 2, nor do their
// followers, so that variant takes the whole group off the screen.
constexpr PartRow kPartRows[kBoss12Parts] = {
    fixed(0),
    {1, 0, kLeads, kLeads, {1, 2, 5}, 0, 0, 0, 0},  // the core: the boss's life
    follows(1, 3, 3, 3), follows(1, 4, 4, 4), follows(1, 6, 6, 6),
    {1, 0, kLeads, kLeads, {7, 8, -1}, 1, 25599, 1000, 0},
    follows(5, 9, 9, -1), follows(5, 10, 10, -1),
    {1, 0, kLeads, kLeads, {11, 12, -1}, 2, 25599, 1000, 0},
    follows(8, 13, 13, -1), follows(8, 14, 14, -1),
    fixed(15), fixed(16), fixed(17), fixed(18), fixed(19), fixed(20),
    {0, 0, kNoFlash, kLeads, {21, 22, 22}, -1, kIndestructible, 0, 0},
    follows(17, -1, 23, 23, false), follows(17, -1, 24, 24, false),
    fixed(25),
    {1, 1, kLeads, kLeads, {26, 27, 28}, 3, 15359, 1000, 1},
    follows(21, 29, 29, -1), follows(21, 30, 30, -1), follows(21, 31, 31, -1),
    fixed(32), fixed(33), fixed(34),
    {1, 1, kLeads, kLeads, {35, 36, 37}, 4, 15359, 1000, 1},
    follows(28, 38, 38, -1), follows(28, 39, 39, -1), follows(28, 40, 40, -1),
    fixed(41), fixed(42), fixed(43),
};

// The arm guns' shape: a square of the gun barrel's size in the node's
// frame (geometry units).
struct GunSquare {
    // The polygon in the list points at the arrays beside it, so the object must stay where it is
    // once built.
    CollisionPolygonList list;
    ShortVector vertices[4];
    CollisionEdge edges[4];
};
GunSquare g_gun_square;
// Built on the first call and shared by both guns; a count of 0 means not built yet, which is why
// the count is written last.
const CollisionPolygonList* gun_points() {
    if (g_gun_square.list.count == 0) {
        constexpr i16 h = 120;
        g_gun_square.vertices[0] = {-h, -h, 0, 0}, g_gun_square.vertices[1] = {h, -h, 0, 0};
        g_gun_square.vertices[2] = {h, h, 0, 0}, g_gun_square.vertices[3] = {-h, h, 0, 0};
        // Each edge carries its outward normal, with 4096 as 1: the edge from (-h, -h) to (h, -h)
        // faces (0, -4096).
        g_gun_square.edges[0] = {0, -4096, 0, 0}, g_gun_square.edges[1] = {4096, 0, 0, 8};
        g_gun_square.edges[2] = {0, 4096, 0, 16}, g_gun_square.edges[3] = {-4096, 0, 0, 24};
        g_gun_square.list.polygons[0] = {4, g_gun_square.vertices, 4, g_gun_square.edges};
        g_gun_square.list.count = 1;
    }
    return &g_gun_square.list;
}

// ---- The motion animations ----------------------------------------------------

// A track that holds its values (an encoding without keys): the rest pose.
struct StillTrack {
    u16 words[6];
};
constexpr StillTrack kStillTrack = {{3, 0, 0, 0, 0, 0}};

// A still animation of `frames` frames over `nodes` nodes.
template <u32 Nodes>
struct StillAnimation {
    // One word for the length in frames, then two track addresses for each node. The second is the
    // translation: walk() puts the stride there and the body update reads it back from
    // walk_node.local.t.
    u32 words[1 + 2 * Nodes];
};
StillAnimation<std::size(kBoss12Channel0Nodes)> g_still0[12];
StillAnimation<std::size(kBoss12Channel1Nodes)> g_still1;
StillAnimation<1> g_still_walk;

// Both of a node's words point at the same resting track, so the table gives length and timing
// without movement. The addresses stay good because the track has static storage.
template <u32 Nodes>
const void* still(StillAnimation<Nodes>& a, u16 frames) {
    a.words[0] = frames;
    for (u32 i = 1; i < 1 + 2 * Nodes; ++i) a.words[i] = addr32(&kStillTrack);
    return &a;
}

// The walking cycle's root track holds one stride a frame: geometry units
// along the body's +x, which its quarter turn points along the camera's
// path. 15 (480 world units a frame) lies between the camera's pace in
// attack A (400) and in attack B (512), so the boss walks at about the
// ship's pace and its body stays in view through its rounds.
constexpr i16 kWalkStride = 15;
constexpr StillTrack kWalkStrideTrack = {{3, 0, 0, u16(kWalkStride), 0, 0}};

const void* walk(StillAnimation<1>& a, u16 frames) {
    a.words[0] = frames;
    a.words[1] = addr32(&kStillTrack);
    a.words[2] = addr32(&kWalkStrideTrack);
    return &a;
}

Boss12Motions g_motions[kBoss12CopyCount];

// Motions 3 and 5 lead into 4. Any other, 4 included, leaves 0, and a channel whose current motion
// is 0 is not stepped.
constexpr u8 next_motion(u8 m) { return m == 3 || m == 5 ? 4 : 0; }

// Saves the translation around the turn, so a hatch can rotate its node without losing the node's
// place on the body.
void rotate_y(CoordNode* node, i32 angle) {
    const std::array<i32, 3> t = {node->local.t[0], node->local.t[1], node->local.t[2]};
    rot_matrix_y(angle, &node->local);
    for (int i = 0; i < 3; ++i) node->local.t[i] = t[i];
}

void set_translation(CoordNode* node, i32 x, i32 y, i32 z) {
    node->local.t[0] = x, node->local.t[1] = y, node->local.t[2] = z;
}

}  // namespace

// Tables are filled at the first request for a copy, with channel1 as the mark that this is done.
// The storage behind them is shared by the copies, which write the same values into it. Entry 0 of
// channel0 is not filled, since motion 0 means none.
Boss12Motions& boss12_motions(u8 copy) {
    Boss12Motions& m = g_motions[copy];
    if (!m.channel1) {
        for (u8 k = 1; k <= 11; ++k) m.channel0[k] = still(g_still0[k], kBoss12MotionLengths[k]);
        m.channel1 = still(g_still1, kBoss12MotionLengths[12]);
        m.walk_root = walk(g_still_walk, kBoss12MotionLengths[4]);
    }
    return m;
}

// Rotates the offset by the node's world matrix (12 fraction bits), adds its translation and
// scales geometry units to world units by 32. With an unturned node at the origin, x = 480 gives
// 15360. The result is only as fresh as node->world, so call it after setup_node_world when this
// frame's pose matters.
LongVector boss12_node_point(const CoordNode* node, const ShortVector& o) {
    const Matrix& w = node->world;
    const i32 v[3] = {o.x, o.y, o.z};
    i32 r[3];
    for (int i = 0; i < 3; ++i) r[i] = ((w.m[i][0] * v[0] + w.m[i][1] * v[1] + w.m[i][2] * v[2]) >> 12) + w.t[i];
    return {r[0] * 32, r[1] * 32, r[2] * 32};
}

// ---- Set-up ----------------------------------------------------------------------

void boss12_body_init(Boss12Work* b) {
    for (i32 i = 0; i < kBoss12Nodes; ++i) {
        const NodeRow& row = kNodeRows[i];
        // The parent may be a node this loop has not reached yet (node 0 names node 1), so only
        // its address can be relied on here.
        coord_init(row.parent < 0 ? nullptr : &b->nodes[row.parent], &b->nodes[i]);
        if (row.turn_y) rot_matrix_y(row.turn_y, &b->nodes[i].local);
        // Written after the turn, so the offset stands whatever rot_matrix_y leaves in the
        // translation.
        set_translation(&b->nodes[i], row.x, row.y, row.z);
    }
    for (i32 i = 0; i < kBoss12Parts; ++i) {
        const PartRow& row = kPartRows[i];
        Boss12Part& p = b->parts[i];
        p.node = &b->nodes[i];
        // The models of all three variants are tied to the node now; a later change of variant
        // then only has to swap the part's model pointer.
        for (i8 m : row.models)
            if (m >= 0) b->instances[m].node = &b->nodes[i];
        p.hit_points = p.start_hit_points = row.hit_points;
        // lock_tracked keeps the lock point following the node even while lockable is off, so the
        // point is already right when locking is allowed again.
        p.lockable = p.lock_tracked = row.lockable;
        p.shootable = p.shootable_copy = row.shootable;
        p.lock_offset = row.lock_offset >= 0 ? &kLockOffsets[row.lock_offset] : nullptr;
        // The target is given the address of lock_point, which the body update refreshes. Its own
        // hit points are a dummy: the part's hit_points decide when it falls.
        target_init(&p.target, &p.lock_point, kIndestructible, 16);
        p.target.damage = 0;
        p.target.frame_flags = 0;
        shape_init_node_points(&p.shape, &b->nodes[i], row.points ? gun_points() : nullptr);
        p.variant = p.destroyed = p.hidden = 0;
    }
}

void boss12_part_models_init(ModelInstance* instances, Boss12Part* parts) {
    for (i32 i = 0; i < kBoss12Parts; ++i) {
        const i8 m = kPartRows[i].models[0];
        parts[i].model = m >= 0 ? &instances[m] : nullptr;
    }
}

void boss12_motion_init(Boss12Work* b, Boss12Motion* motion) {
    motion->request = 0;
    const u32 counts[2] = {std::size(kBoss12Channel0Nodes), std::size(kBoss12Channel1Nodes)};
    for (int c = 0; c < 2; ++c) {
        Boss12Channel& ch = motion->channels[c];
        // Allocated once and kept, so a second set-up reuses the tracks. The size is in 32-bit
        // words, hence the division by 4.
        if (!ch.tracks) ch.tracks = static_cast<KeyframeTracks*>(mem_alloc_words(counts[c] * sizeof(KeyframeTracks) / 4));
        ch.current = 0;
        ch.finished = 0;
        // Channel 0 starts with motion 1, which the next update turns into a pose; channel 1
        // starts with no request.
        ch.requested = c == 0 ? 1 : 0;
    }
    b->walking = 0;
    keyframe_tracks_init(boss12_motions(b->copy).walk_root, 0, &b->walk_tracks);
}

void boss12_hatches_init(Boss12Work*, Boss12Hatch* hatches) {
    for (i32 i = 0; i < kBoss12Hatches; ++i) {
        hatches[i] = {};
        hatches[i].speed = hatches[i].speed_start = kBoss12HatchSpeeds[i];
    }
}

// ---- Damage and flash ----------------------------------------------------------

void boss12_part_damage(Boss12Work* b) {
    // With the player gone, hits still register and flash but take no hit points.
    const bool gone = (g_players_targetable & kPlayer1Gone) != 0;
    for (i32 i = 0; i < kBoss12Parts; ++i) {
        Boss12Part& p = b->parts[i];
        // The flash needs last frame's hit as well as this one's, so the old value is moved before
        // the new one is cleared.
        p.hit_last = p.hit;
        p.hit = 0;
        // The test for hit points of 0 or more comes before each kind of hit. A part felled by a
        // shot here is therefore not destroyed or scored again by the lock hit below.
        if ((p.shape.result & 3) && p.hit_points >= 0) {
            p.hit = 1;
            if (!gone) p.hit_points -= i16(p.shape.damage);
            // The core is exempt: its hit points may go below zero, but it is neither destroyed
            // nor scored here.
            if (p.hit_points < 0 && i != kBoss12Core) {
                boss12_part_destroy(b, i);
                shape_award_score(&p.shape, kPartRows[i].score);
            }
        }
        if ((p.target.frame_flags & kTargetKillerMask) && p.hit_points >= 0) {
            p.hit = 1;
            if (!gone) {
                const i32 damage = i16(p.target.damage);
                p.hit_points -= damage;
                // The target's own count is held at 1 or more, so it does not run out before the
                // part does. The sum is done in 64 bits because a negative damage added to the
                // largest i32 would overflow.
                p.target.hit_points = i32(std::clamp<i64>(i64(p.target.hit_points) - damage, 1, kIndestructible));
            }
            if (p.hit_points < 0 && i != kBoss12Core) {
                boss12_part_destroy(b, i);
                target_award_score(&p.target, kPartRows[i].score);
            }
        }
    }
}

void boss12_damage_flash(Boss12Work* b) {
    const u32 buffer = g_frame_parity & 1;
    for (i32 i = 0; i < kBoss12Parts; ++i) {
        if (kPartRows[i].flash != kLeads) continue;
        Boss12Part& p = b->parts[i];
        bool on = p.hit != 0;
        // Under steady hits the flash blinks. The first hit lights it; on the next frame the other
        // buffer's entry says it was lit, so it stays dark; on the third it lights again. This
        // relies on the parity flipping every frame.
        if (on && p.hit_last) on = p.flashed[buffer ^ 1] == 0;
        p.flashed[buffer] = on;
        for (i32 k = 0; k < kBoss12Parts; ++k) {
            // Takes the leader itself and the parts whose flash link names it, so the group lights
            // as one.
            if (k != i && kPartRows[k].flash != i) continue;
            ModelInstance* m = b->parts[k].model.get();
            if (!m) continue;
            if (on)
                model_shift_clut(m, buffer, 64);
            else
                model_restore_clut(m, buffer);
        }
    }
}

// Call it after writing parts[part].variant. A leader passes its variant on to its followers,
// while a call for a follower does nothing, since only its leader may change it.
void boss12_part_variant_apply(ModelInstance* instances, Boss12Part* parts, i32 part) {
    const PartRow& row = kPartRows[part];
    auto model = [&](i32 k, u8 variant) {
        const i8 m = kPartRows[k].models[variant];
        parts[k].model = m >= 0 ? &instances[m] : nullptr;
    };
    if (row.variant_link == kFixed) {
        model(part, parts[part].variant);
    } else if (row.variant_link == kLeads) {
        const u8 v = parts[part].variant;
        model(part, v);
        for (i32 k = 0; k < kBoss12Parts; ++k)
            if (kPartRows[k].variant_link == part) model(k, v);
    }
}

// ---- Motions -------------------------------------------------------------------

void boss12_motion_update(Boss12Work* b, Boss12Motion* motion) {
    const Boss12Motions& tables = boss12_motions(b->copy);
    // Motion 12 belongs to channel 1 and the rest to channel 0. Accepting any request stops the
    // walk, but if motion 4 is still current on channel 0 the flag is set again further down in
    // the same call.
    if (motion->request >= 2 && motion->request <= 12) {
        motion->channels[motion->request == 12 ? 1 : 0].requested = motion->request;
        motion->request = 0;
        b->walking = 0;
    }
    for (int c = 0; c < 2; ++c) {
        Boss12Channel& ch = motion->channels[c];
        const u8* list = c == 0 ? kBoss12Channel0Nodes : kBoss12Channel1Nodes;
        const u32 n = c == 0 ? std::size(kBoss12Channel0Nodes) : std::size(kBoss12Channel1Nodes);
        KeyframeTracks* tracks = ch.tracks.get();
        const u8 want = ch.requested;
        // Asking for the motion already playing is ignored, so it runs on without a restart.
        if (want && want != ch.current && want <= 12) {
            const void* table = want == 12 ? tables.channel1 : tables.channel0[want];
            for (u32 k = 0; k < n; ++k) keyframe_tracks_init(table, i32(k), &tracks[k]);
            // Motion 1 is only a pose: one step writes it to the nodes and `current` is left
            // alone, so after set-up the channel stays at rest.
            if (want == 1) {
                for (u32 k = 0; k < n; ++k) keyframe_tracks_advance(&b->nodes[list[k]], &tracks[k], 1);
            } else {
                ch.current = want;
                // Motion 5 runs on into the walk, so the stride track is rewound for it as well as
                // for 4.
                if (want == 4 || want == 5) keyframe_tracks_init(tables.walk_root, 0, &b->walk_tracks);
            }
        }
        // `finished` holds for one update only, so it has to be read before the next call.
        ch.requested = 0;
        ch.finished = 0;
        if (!ch.current) continue;
        bool ended = false;
        // Every track must be stepped even after one reports its end, so the loop does not stop
        // early.
        for (u32 k = 0; k < n; ++k)
            if (keyframe_tracks_advance(&b->nodes[list[k]], &tracks[k], 1)) ended = true;
        if (c == 0 && ch.current == 4) {
            b->walking = 1;
            keyframe_tracks_advance(&b->walk_node, &b->walk_tracks, 1);
        }
        if (ended) {
            ch.current = next_motion(ch.current);
            ch.finished = 1;
        }
    }
}

// ---- Hatches -------------------------------------------------------------------

void boss12_hatches_update(Boss12Work* b, Boss12Hatch* hatches) {
    for (i32 h = 0; h < kBoss12Hatches; ++h) {
        Boss12Hatch& t = hatches[h];
        // A frozen hatch keeps its opening and its pending command untouched.
        if (t.frozen) continue;
        const i32 part = kBoss12HatchParts[h];
        Boss12Part& p = b->parts[part];
        if (p.destroyed) {
            // On a destroyed part the hatch runs down: a speed of 100 becomes 96, then 92, and
            // rounding down brings it to 0. No new command is taken, but the one in progress goes
            // on.
            t.speed = u16(t.speed * 30 / 31);
        } else if (!t.command) {
            t.command = t.pending;
        }
        // Cleared even when it was not taken, so a request made while the hatch is moving is
        // dropped rather than queued.
        t.pending = 0;
        if (t.command < 0) {
            t.opening -= t.speed;
            if (t.opening <= 0) t.opening = 0, t.command = 0;
        } else if (t.command > 0) {
            t.opening += t.speed;
            if (t.opening > 4096) t.opening = 4096, t.command = 0;
        }
        const i32 o = t.opening;
        CoordNode* n = b->nodes;
        u8 open_variant = o != 0;
        switch (h) {
            case kHatchPodLeft:
            case kHatchPodRight: {
                const i32 base = h == kHatchPodLeft ? 5 : 8;
                // The first half of the opening turns the pod from 0 to -512, an eighth of a turn;
                // the second half slides its two doors apart from 0 to 100. At 3072 the pod is
                // fully turned and the doors stand at 50.
                rotate_y(&n[base], o < 2048 ? (256 * cos_of(o) >> 12) - 256 : -512);
                const i32 d = o >= 2048 ? 50 - 50 * cos_of(o - 2048) / 4096 : 0;
                n[base + 1].local.t[1] = d;
                n[base + 2].local.t[1] = -d;
                open_variant = o >= 2048;
                break;
            }
            case kHatchCore: {
                // Goes from 0 when closed through 60 at half to 120 when open, slowing at both
                // ends.
                const i32 e = 60 - 60 * cos_of(o / 2) / 4096;
                set_translation(&n[2], 0, e, e);
                set_translation(&n[3], 0, -e, e);
                break;
            }
            case kHatchGunLeft: {
                // Runs from 80 closed to -80 open. The constants are chosen so that the closed
                // pose equals the node table: 340 - 80 = 260, 180 + 80 = 260, -400 + 80 = -320 and
                // -780 - 80 = -860. Change one and the other must follow.
                const i32 f = 80 * cos_of(o / 2) / 4096;
                n[22].local.t[1] = 340 - f;
                n[23].local.t[1] = 180 + f;
                n[24].local.t[0] = -400 + f, n[24].local.t[2] = -780 - f;
                break;
            }
            case kHatchGunRight: {
                const i32 f = 80 * cos_of(o / 2) / 4096;
                n[29].local.t[1] = -180 - f;
                n[30].local.t[1] = -340 + f;
                n[31].local.t[0] = -400 + f, n[31].local.t[2] = -780 - f;
                break;
            }
            case kHatchCover: {
                rotate_y(&n[4], 256 - (256 * cos_of(o / 2) >> 12));
                Boss12Part& core = b->parts[kBoss12Core];
                // Any opening of the cover puts the core at variant 2. Once it is shut the core
                // goes back to 0, and a variant of 0 or 1 is left as it is.
                const u8 v = o != 0 ? 2 : (core.variant == 2 ? 0 : core.variant);
                if (v != core.variant) {
                    core.variant = v;
                    boss12_part_variant_apply(b->instances, b->parts, kBoss12Core);
                }
                // Goes on to the next hatch, past the shared variant step below, because the cover
                // sets the core's variant instead of its own part's.
                continue;
            }
        }
        // Variant 2 is not overwritten by a hatch's movement, so a pod that shows nothing does not
        // get its models back.
        if (p.variant == 2) continue;
        p.variant = open_variant;
        boss12_part_variant_apply(b->instances, b->parts, part);
    }
}

// ---- The frame's body update ---------------------------------------------------

namespace {

struct Footfall {
    i16 frame;
    u8 node;
    ShortVector offset;
    bool shake;
};
constexpr Footfall kFootfalls[] = {
    {159, 15, {0, 0, -260, 0}, true},
    {79, 17, {0, -560, 0, 0}, true},
    {94, 27, {0, 0, -300, 0}, false},
    {179, 34, {0, 0, -300, 0}, false},
};
constexpr u32 kEffectFootfallDust = 0x1005;

}  // namespace

void boss12_body_update(Boss12Work* b) {
    boss12_motion_update(b, &b->motion);
    boss12_hatches_update(b, b->hatches);
    CoordNode* root = &b->nodes[35];
    if (b->walking) {
        // The stride is in the body's own axes. The root's world matrix, still the one from the
        // last set-up, turns it into the direction the boss faces, and 32 scales it to world
        // units: 15 becomes 480 a frame.
        const i32 v[3] = {b->walk_node.local.t[0], b->walk_node.local.t[1], b->walk_node.local.t[2]};
        for (int i = 0; i < 3; ++i)
            b->head.position[i] += ((root->world.m[i][0] * v[0] + root->world.m[i][1] * v[1] +
                                     root->world.m[i][2] * v[2]) >> 12) * 32;
        for (const Footfall& f : kFootfalls) {
            if (b->walk_tracks.frame != f.frame) continue;
            const LongVector at = boss12_node_point(&b->nodes[f.node], f.offset);
            spawn_effect_at_world(kEffectFootfallDust | kEffectIdWorld, &at, nullptr, 0, 0);
            if (f.shake) screen_shake_start();
            se_play(3, 13);
            vibration_request(128, 4);
        }
    }
    // Angles carry 8 fraction bits and positions are 32 to a geometry unit, so both are scaled
    // down for the root's matrix.
    rot_matrix_xyz(b->body_angles[0].value >> 8, b->body_angles[1].value >> 8, b->body_angles[2].value >> 8,
                   &root->local);
    for (int i = 0; i < 3; ++i) root->local.t[i] = b->head.position[i] >> 5;
    // All nodes are marked stale first; motion, hatches and the root have just changed local
    // matrices that the world matrices are built from.
    for (CoordNode& n : b->nodes) n.valid = 0;
    for (CoordNode& n : b->nodes)
        if (!n.parent) coord_set_root(&n);
    for (i32 i = kBoss12Nodes - 1; i >= 0; --i) setup_node_world(&b->nodes[i]);
    if (b->body_drawn) {
        for (Boss12Part& p : b->parts) {
            if (!p.model || p.hidden) continue;
            setup_node_world_lit(p.node.get());
            p.model->refresh_flags |= kRefreshNow;
            model_draw(p.model.get());
        }
    }
    // Runs after the world matrices are rebuilt, so lock points and shapes match the pose just
    // drawn.
    for (Boss12Part& p : b->parts) {
        if (p.lock_tracked && p.lock_offset) p.lock_point = boss12_node_point(p.node.get(), *p.lock_offset);
        if (b->targets_active && p.lockable)
            target_update(&p.target);
        else
            p.target.frame_flags = 0;
        if (b->shapes_active && p.shootable)
            shape_submit_node_points(&p.shape);
        else
            p.shape.result = 0;
    }
    const LongVector core = boss12_node_point(&b->nodes[kBoss12Core], ShortVector{0, 0, 0, 0});
    b->core_world[0] = core.x, b->core_world[1] = core.y, b->core_world[2] = core.z;
}
