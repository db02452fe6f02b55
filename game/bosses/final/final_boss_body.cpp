// The final boss's body: its tables, nodes and parts, damage and flash, the
// pose channels, the pieces that break off, the camera rig and the frame's
// part, node and drawing step.
#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/final/final_boss.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"

// ---- Tables ------------------------------------------------------------------------

// Nodes 0-37 carry the parts; 38 is the body's root, 39 and 40 joints of
// the shell, 41-50 the fixed mounts of the pods, turrets and hatches, 51-55
// the free nodes of pieces that broke off.
const i8 g_final_boss_parents[kFinalBossNodes] = {
    38, 38, 1,  1,  1,  1,                          // core, shell, the four flare mounts
    43, 44, 45, 46,                                 // pods
    41, 10, 10, 10, 42, 14, 14, 14,                 // turrets and their barrels
    47, 18, 18, 18, 18, 48, 23, 23, 23, 23,         // hatches and their children
    49, 28, 28, 28, 28, 50, 33, 33, 33, 33,
    -1, 38, 38,                                     // body, shell joints
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,          // mounts
    -1, -1, -1, -1, -1,                             // free
};

// Each offset is relative to the node's parent. Nodes 2-5 hang on node 1, so these four corners
// turn with the shell, while the core and the shell sit at the body's own origin.
const ShortVector g_final_boss_node_translations[6] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {250, 420, 260, 0}, {250, -420, 260, 0}, {250, 420, -260, 0}, {250, -420, -260, 0},
};

namespace {

// The lock offset is zero in each row built here, so a lock sits on the origin of the part's node.
constexpr FinalBossPartRow row(u8 lockable, u8 shape, u8 link, u32 score) {
    return {lockable, shape, link, 0, {0, 0, 0, 0}, score};
}
// The shell can be hit by shape but not locked, and the flares the other way round: lockable, with
// no shape.
constexpr FinalBossPartRow kCore = row(1, 1, kNoLink, 0), kShell = row(0, 1, kNoLink, 0),
                           kFlare = row(1, 0, kNoLink, 1300), kPod = row(1, 1, kNoLink, 900),
                           kTurret = row(1, 1, kNoLink, 2500), kHatch = row(1, 1, kNoLink, 500);

struct Mount {
    i16 rx, ry;
    i16 x, y, z;
};
// Row k belongs to node 41 + k: the turrets use rows 0-1, the pods 2-5 and the hatches 6-9. Angles
// are 4,096 per turn, so 1024 is a quarter turn; x, y and z are geometry units from the core's
// node.
constexpr Mount kMounts[10] = {
    {1024, 490, 583, -550, 0},  {3072, 490, 583, 550, 0},    {512, 0, 412, -564, 326},  {3584, 0, 412, 564, 326},
    {1536, 0, 412, -564, -326}, {2560, 0, 412, 564, -326},   {0, 0, 365, 305, 444},     {0, 0, 365, -305, 444},
    {2048, 0, 365, 305, -444},  {2048, 0, 365, -305, -444},
};

// The drift of a piece that breaks off, by piece (turned by the body).
constexpr i16 kDriftAngles[kFinalBossPieces] = {512, 1536, 2560, 3584, 0};
constexpr i32 kDriftFrames = 90;
constexpr u32 kExplosion = 21;

// Eases in value form: value and velocity change, and the block's rate is not used.
void ease_value(EaseBlock& e, i32 divisor, i32 smoothing) {
    ease_toward_target(e.target, &e.value, &e.velocity, 16, divisor, smoothing);
}

}  // namespace

// The third argument is the link. Barrels 11-13 pass their damage to turret 10, 15-17 to turret
// 14, and the four parts after a hatch to that hatch. They score nothing themselves.
const FinalBossPartRow g_final_boss_part_rows[kFinalBossParts] = {
    kCore, kShell, kFlare, kFlare, kFlare, kFlare, kPod, kPod, kPod, kPod,
    kTurret, row(0, 1, 10, 0), row(0, 1, 10, 0), row(0, 1, 10, 0),
    kTurret, row(0, 1, 14, 0), row(0, 1, 14, 0), row(0, 1, 14, 0),
    kHatch, row(0, 1, 18, 0), row(0, 1, 18, 0), row(0, 1, 18, 0), row(0, 1, 18, 0),
    kHatch, row(0, 1, 23, 0), row(0, 1, 23, 0), row(0, 1, 23, 0), row(0, 1, 23, 0),
    kHatch, row(0, 1, 28, 0), row(0, 1, 28, 0), row(0, 1, 28, 0), row(0, 1, 28, 0),
    kHatch, row(0, 1, 33, 0), row(0, 1, 33, 0), row(0, 1, 33, 0), row(0, 1, 33, 0),
};

// The parts with 0 here, among them the shell, the flares and the children of turrets and hatches,
// stay indestructible. Children therefore lose nothing themselves and only wear down the part they
// link to.
const i32 g_final_boss_fight_hit_points[kFinalBossParts] = {
    76799, 0, 0, 0, 0, 0, 8703, 8703, 8703, 8703, 40959, 0, 0, 0, 40959, 0, 0, 0,
    2559,  0, 0, 0, 0, 2559, 0, 0, 0, 0, 2559, 0, 0, 0, 0, 2559, 0, 0, 0, 0,
};

// ---- Set-up ----------------------------------------------------------------------

void final_boss_body_init(FinalBossWork* b) {
    for (i32 i = 0; i < kFinalBossNodes; ++i) {
        const i8 parent = g_final_boss_parents[i];
        coord_init(parent < 0 ? nullptr : &b->nodes[parent], &b->nodes[i]);
    }
    for (i32 i = 0; i < 6; ++i) {
        const ShortVector& t = g_final_boss_node_translations[i];
        b->nodes[i].local.t[0] = t.x, b->nodes[i].local.t[1] = t.y, b->nodes[i].local.t[2] = t.z;
    }
    for (i32 k = 0; k < 10; ++k) {
        CoordNode& n = b->nodes[kFbNodeMountFirst + k];
        rot_matrix_xy(kMounts[k].rx, kMounts[k].ry, &n.local);
        n.local.t[0] = kMounts[k].x, n.local.t[1] = kMounts[k].y, n.local.t[2] = kMounts[k].z;
    }
    // The instances, targets and shapes are handed addresses inside this record, so the record
    // must not move once this has run.
    for (i32 i = 0; i < kFinalBossParts; ++i) {
        b->instances[i].node = &b->nodes[i];
        FinalBossPart& p = b->parts[i];
        const FinalBossPartRow& r = g_final_boss_part_rows[i];
        // Clears the destroyed, flash and hit marks first; the fields below must be set after it.
        // Hit points begin at the indestructible mark, so hits flash a part but do not wear it
        // until final_boss_set_fight_hit_points runs.
        p = {};
        p.row = &r;
        p.hit_points = kFinalBossIndestructible;
        p.lockable = r.lockable;
        p.shape_on = r.shape;
        target_init(&p.target, &p.lock_position, kFinalBossIndestructible, 16);
        p.target.flags |= kTargetCameraRelative;
        shape_init_node_points(&p.shape, &b->nodes[i], final_boss_part_points(i));
    }
    // With target equal to current the channels stay idle until a cue arrives. The tracks pointer
    // is not touched here, so it must already be null or valid when final_boss_channels_alloc
    // looks at it.
    for (FinalBossChannel& c : b->channels) c.current = c.target = c.playing = 0;
    for (FinalBossPiece& p : b->pieces) p = {};
}

bool final_boss_channels_alloc(FinalBossWork* b) {
    for (i32 c = 0; c < kFinalBossChannels; ++c) {
        FinalBossChannel& ch = b->channels[c];
        // A channel that already has its buffer keeps it, so a second call allocates only what is
        // lacking.
        if (ch.tracks) continue;
        const u32 bytes = g_final_boss_channel_rows[c].count * sizeof(KeyframeTracks);
        ch.tracks = static_cast<KeyframeTracks*>(mem_alloc_words(bytes / 4));
        if (!ch.tracks) {
            // Gives back every channel's buffer, also those from an earlier call, so the caller
            // sees either a full set or none.
            final_boss_channels_free(b);
            return false;
        }
    }
    return true;
}

void final_boss_channels_free(FinalBossWork* b) {
    for (FinalBossChannel& ch : b->channels) {
        if (ch.tracks) mem_free(ch.tracks.get());
        // The null pointer makes a second call harmless and makes channels_step pass over the
        // channel. Clearing playing forces the tracks to be loaded again if a new buffer comes.
        ch.tracks = nullptr;
        ch.playing = 0;
    }
}

void final_boss_set_fight_hit_points(FinalBossWork* b) {
    for (i32 i = 0; i < kFinalBossParts; ++i)
        if (g_final_boss_fight_hit_points[i]) {
            // The part's own counter and the lock target's copy are set together; from here on
            // damage is taken from the part's counter, and final_boss_update_parts copies it to
            // the target.
            b->parts[i].hit_points = g_final_boss_fight_hit_points[i];
            b->parts[i].target.hit_points = g_final_boss_fight_hit_points[i];
        }
}

// ---- Damage and flash ----------------------------------------------------------

void final_boss_part_damage(FinalBossWork* b) {
    const bool gone = (g_players_targetable & kPlayer1Gone) != 0;
    // Cleared in a pass of its own, so that a mark set on a linked part survives whichever of the
    // two comes first in the array.
    for (FinalBossPart& p : b->parts) p.link_hit = 0;
    // Hit points may fall below zero, as 2,559 - 3,000 = -441. Nothing here breaks the part; it
    // only keeps the count.
    auto wear = [&](FinalBossPart& p, i32 damage) {
        // Parts that cannot be destroyed keep their mark.
        if (p.hit_points != kFinalBossIndestructible) p.hit_points -= damage;
    };
    for (FinalBossPart& p : b->parts) {
        const u8 previous = p.hit;
        p.hit = 0;
        // A lock hit of 50 on barrel 11 leaves its own mark unchanged, takes 50 from turret 10 and
        // marks the turret with link_hit. The link is followed one step only.
        FinalBossPart* linked = p.row->link == kNoLink ? nullptr : &b->parts[p.row->link];
        if ((p.target.frame_flags & kTargetKillerMask) && !gone) {
            const i32 damage = p.target.damage;
            wear(p, damage);
            p.hit |= 1;
            if (linked) wear(*linked, damage), linked->link_hit = 0x4;
        }
        // Tested apart from the lock hit, so a part struck both ways in a frame loses both amounts
        // and its hit becomes 3. While player 1 is gone neither counts, yet the old marks still
        // clear.
        if ((p.shape.result & 3) && !gone) {
            const i32 damage = i16(p.shape.damage);
            wear(p, damage);
            p.hit |= 2;
            if (linked) wear(*linked, damage), linked->link_hit = 0x8;
        }
        p.hit_last = previous;
    }
}

void final_boss_part_flash(FinalBossWork* b) {
    const u32 buffer = g_packet_buffer_index & 1;
    for (i32 i = 0; i < kFinalBossParts; ++i) {
        FinalBossPart& p = b->parts[i];
        bool on = p.hit != 0 || p.link_hit != 0;
        // Makes a part under steady fire blink: the first hit frame lights it, the second finds
        // flash set and turns it off, the third lights it again. hit_last follows direct hits
        // only, so a part marked solely through its links stays lit without blinking.
        if (on && p.hit_last) on = p.flash == 0;
        p.flash = on;
        if (on)
            model_shift_clut(&b->instances[i], buffer, 64);
        else
            model_restore_clut(&b->instances[i], buffer);
    }
}

// ---- Break-off ------------------------------------------------------------------

void final_boss_part_break(FinalBossWork* b, i32 part, bool drift) {
    FinalBossPart& p = b->parts[part];
    // Makes a repeated break harmless; otherwise a second call could take another piece slot for
    // the same part.
    if (p.destroyed) return;
    p.destroyed = 1;
    p.lockable = 0;
    p.shape_on = 0;
    target_release_locks(&p.target);
    if (!drift) return;
    // Takes the first idle piece slot, and the slot also picks the drift angle. If all five are
    // busy, the part is simply no longer drawn.
    for (i32 k = 0; k < kFinalBossPieces; ++k) {
        FinalBossPiece& piece = b->pieces[k];
        if (piece.active) continue;
        CoordNode& free = b->nodes[kFbNodeFreeFirst + k];
        // The world matrix must be brought up to date before it is copied. With no parent, the
        // free node then starts exactly where the part was and no longer follows the body.
        coord_resolve(&b->nodes[part]);
        free.local = b->nodes[part].world;
        free.parent = nullptr;
        piece = {u8(part), u8(kFbNodeFreeFirst + k), 1, 0, 0, 0, {}};
        // The angle is turned by the body's first rotation so that pieces fly outward from its
        // present heading. In slot 0 with no rotation, 512 is an eighth of a turn: cosine and sine
        // are about 2,896, and 2,896 x 24 >> 12 gives 16 units a frame on both axes.
        const i32 a = kDriftAngles[k] + (b->rotation[0].value >> 8);
        piece.drift[0] = fixed_cos(a) * 24 >> 12;
        piece.drift[1] = fixed_sin(a) * 24 >> 12;
        piece.drift[2] = -12;
        return;
    }
}

void final_boss_group_break(FinalBossWork* b, FinalBossGroup group) {
    // A group breaks once; later calls return here because its flag is no longer 0.
    if (b->groups[group]) return;
    b->groups[group] = 1;
    switch (group) {
        case kFbGroupShellPods:
            for (i32 i = 0; i < 4; ++i) final_boss_part_break(b, kFbFlareFirst + i, true);
            break;
        case kFbGroupShell: final_boss_part_break(b, kFbShell, true); break;
        case kFbGroupHatches:
            // A hatch goes with its children, which can no longer be locked.
            for (u8 h : kFbHatches) {
                // Without drift no piece slot is used, which leaves the five slots to the four
                // flares and the shell.
                final_boss_part_break(b, h, false);
                for (i32 c = 1; c <= 4; ++c) b->parts[h + c].lockable = 0;
            }
            break;
        case kFbGroupPods:
            for (i32 i = 0; i < 4; ++i) final_boss_part_break(b, kFbPodFirst + i, false);
            break;
        case kFbGroupTurrets:
            for (u8 t : {kFbTurretLeft, kFbTurretRight}) {
                final_boss_part_break(b, t, false);
                for (i32 c = 1; c <= 3; ++c) b->parts[t + c].lockable = 0;
            }
            break;
        default: break;
    }
}

namespace {

void pieces_step(FinalBossWork* b) {
    for (FinalBossPiece& piece : b->pieces) {
        if (!piece.active) continue;
        CoordNode& n = b->nodes[piece.node];
        for (int i = 0; i < 3; ++i) n.local.t[i] += piece.drift[i];
        // Tested before the count goes up, so a piece bursts at frames 0, 9 and so on to 81, ten
        // times in its 90 frames. The node's geometry units are multiplied by 32 to give world
        // units.
        if (piece.frames % 9 == 0) {
            const LongVector at = {n.local.t[0] * 32, n.local.t[1] * 32, n.local.t[2] * 32};
            spawn_effect_at(kExplosion | kEffectIdWorld, &at, nullptr, u16(3584 + (library_rand() & 1023)), 0);
            vibration_request(104, 4);
        }
        // After 90 steps, a fall of 90 x 12 = 1,080 units along z, the slot is free again. The
        // part remains destroyed, so final_boss_update_parts stops drawing it.
        if (++piece.frames >= kDriftFrames) piece.active = 0;
    }
}

// Pose cues: the targets of the channels.
void cue_apply(FinalBossWork* b) {
    auto set = [&](i32 first, i32 last, u8 pose) {
        for (i32 c = first; c <= last; ++c) b->channels[c].target = pose;
    };
    switch (b->cue) {
        case 9: set(6, 9, 4); break;
        case 10: set(6, 9, 3); break;
        case 11: set(4, 5, 2); break;
        case 12: set(4, 5, 3); break;
        case 13: set(4, 5, 8); break;
        case 14: set(2, 3, 2); break;
        case 15: set(2, 3, 3); break;
        case 16: set(2, 3, 8); break;
        case 17: set(0, 1, 2); break;
        case 18: set(0, 1, 3); break;
        case 19: b->channels[0].target = 6, b->channels[1].target = 7; break;
        case 20: b->channels[0].target = 7, b->channels[1].target = 6; break;
        case 21: set(0, 1, 7); break;
        default: break;
    }
    // A cue is used once, and a number without a case is dropped. There is room for one cue, so a
    // second one written before this step replaces the first.
    b->cue = 0;
}

// A channel whose target differs from the pose it shows plays the target's
// animation over its nodes, a frame at a time, until the pose is reached;
// then its nodes hold it. A channel whose lead part is destroyed stops
// where it is.
void channels_step(FinalBossWork* b) {
    cue_apply(b);
    for (i32 c = 0; c < kFinalBossChannels; ++c) {
        FinalBossChannel& ch = b->channels[c];
        const FinalBossChannelRow& row = g_final_boss_channel_rows[c];
        if (ch.target == ch.current || b->parts[row.part].destroyed || !ch.tracks) continue;
        const void* animation = final_boss_pose_animation(c, ch.target);
        if (!animation) {
            ch.current = ch.target;
            continue;
        }
        KeyframeTracks* tracks = ch.tracks.get();
        // Also true when a new cue arrives midway: the new pose's animation is loaded from its
        // start and the old one is abandoned. Channels advance only after this load, as a fresh
        // buffer holds no tracks.
        if (ch.playing != ch.target) {
            for (i32 k = 0; k < row.count; ++k) keyframe_tracks_init(animation, k, &tracks[k]);
            ch.playing = ch.target;
        }
        for (i32 k = 0; k < row.count; ++k) keyframe_tracks_advance(&b->nodes[row.nodes[k]], &tracks[k], 1);
        // The lead node's track decides the end for the whole channel: with 30 frames, the pose
        // counts as reached at frame 29. Clearing playing makes the next move load its tracks
        // anew.
        if (tracks[0].frame + 1 >= tracks[0].frame_count) ch.current = ch.target, ch.playing = 0;
    }
}

}  // namespace

// ---- Points ----------------------------------------------------------------------

LongVector final_boss_node_point(const FinalBossWork* b, i32 node, const ShortVector& o) {
    // The node's world matrix must be current, as nothing is resolved here. Rotation entries have
    // 12 fraction bits, and the 64-bit products keep the sum from overflowing before the shift.
    // With an unturned node at x = 10, an offset of 100 gives (100 + 10) x 32 = 3,520.
    const Matrix& w = b->nodes[node].world;
    const i32 v[3] = {o.x, o.y, o.z};
    i32 r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = i32((i64(w.m[i][0]) * v[0] + i64(w.m[i][1]) * v[1] + i64(w.m[i][2]) * v[2]) >> 12) + w.t[i];
    return {r[0] * 32, r[1] * 32, r[2] * 32};
}

LongVector final_boss_node_playfield(const FinalBossWork* b, i32 node, const ShortVector& offset) {
    const LongVector w = final_boss_node_point(b, node, offset);
    const i32 in[3] = {w.x, w.y, w.z};
    i32 out[3];
    world_to_camera(out, in);
    return {out[0], out[1], out[2]};
}

// ---- Camera ----------------------------------------------------------------------

void final_boss_camera_update(FinalBossWork* b) {
    for (EaseBlock& e : b->camera_offset) ease_value(e, 32, 64);
    for (EaseBlock& e : b->camera_angle) ease_value(e, 80, 288);
    ease_value(b->eye_pitch, 64, 128);
    for (int i = 0; i < 3; ++i) {
        const i32 now = b->head.position[i] + (b->camera_offset[i].value >> 8);
        // The motion must be taken before the stored position is replaced. With the body at 1,000,
        // an offset value of 5,120 (20 in 8.8) and a last position of 1,012, the camera goes to
        // 1,020 and the motion is 8.
        b->camera_motion[i] = now - b->camera_position[i];
        b->camera_position[i] = now;
    }
    CameraState& cam = g_camera_state;
    for (int i = 0; i < 3; ++i) {
        cam.position[i] = b->camera_position[i];
        // A negative angle wraps without harm, since 65,536 is a whole number of turns: -1 becomes
        // 65,535, the same direction as 4,095.
        cam.angles[i] = u16(b->camera_angle[i].value >> 8);
    }
    cam.eye_pitch = u16(b->eye_pitch.value >> 8);
}

// ---- The frame's part, node and drawing step ------------------------------------

void final_boss_update_parts(FinalBossWork* b) {
    channels_step(b);
    // Poses, drifting pieces and the body all rewrite local matrices in this step, so the world
    // matrices of the last frame are dropped for every node.
    for (CoordNode& n : b->nodes) n.valid = 0;
    pieces_step(b);
    CoordNode& body = b->nodes[kFbNodeBody];
    rot_matrix_xyz(b->rotation[0].value >> 8, b->rotation[1].value >> 8, b->rotation[2].value >> 8, &body.local);
    for (int i = 0; i < 3; ++i) {
        b->centre_world[i] = b->head.position[i] + (b->offset[i].value >> 8);
        // World units have 5 more fraction bits than geometry units, so a centre of 3,200 puts the
        // node at 100.
        body.local.t[i] = b->centre_world[i] >> 5;
    }
    world_to_camera(b->screen, b->centre_world);
    for (CoordNode& n : b->nodes)
        if (!n.parent) coord_set_root(&n);
    // No index order visits every parent first: node 41 hangs on node 0, which hangs on node 38.
    // The walk therefore relies on setup_node_world to resolve a node's parents.
    for (i32 i = kFinalBossNodes - 1; i >= 0; --i) setup_node_world(&b->nodes[i]);
    if (b->fog_draw && b->clock >= 600) b->fog_draw = 0;
    for (i32 i = 0; i < kFinalBossParts; ++i) {
        FinalBossPart& p = b->parts[i];
        bool drifting = false;
        for (const FinalBossPiece& piece : b->pieces)
            if (piece.active && piece.part == i) drifting = true;
        // A destroyed part is still drawn while a piece carries it, and vanishes when that piece
        // ends.
        if (p.destroyed && !drifting) continue;
        ModelInstance* m = &b->instances[i];
        if (!m->packets) continue;
        if (drifting) {
            // The piece's free node is used in place of the part's own, which goes on moving with
            // the body.
            for (const FinalBossPiece& piece : b->pieces)
                if (piece.active && piece.part == i) setup_node_world_lit(&b->nodes[piece.node]);
        } else {
            setup_node_world_lit(&b->nodes[i]);
        }
        m->refresh_flags |= kRefreshNow;
        if (b->fog_draw)
            model_draw_fogged(m);
        else
            model_draw(m);
    }
    // Runs after the nodes are resolved because the lock position is read from their world
    // matrices. Parts without packets are passed over in drawing but still get their target and
    // shape handled here.
    for (i32 i = 0; i < kFinalBossParts; ++i) {
        FinalBossPart& p = b->parts[i];
        if (p.lockable && !p.destroyed) {
            p.lock_position = final_boss_node_point(b, i, p.row->lock_offset);
            // A part worn to zero or below but not yet broken shows 1 hit point to its target, so
            // -441 becomes 1.
            p.target.hit_points = std::clamp(p.hit_points, 1, kFinalBossIndestructible);
            target_update(&p.target);
        } else {
            // Old results are wiped so that final_boss_part_damage cannot count a past hit again
            // on a part that no longer takes locks; the shape result below is cleared for the same
            // reason.
            p.target.frame_flags = 0;
            p.target.damage = 0;
        }
        if (p.shape_on && !p.destroyed)
            shape_submit_node_points(&p.shape);
        else
            p.shape.result = 0;
    }
}
