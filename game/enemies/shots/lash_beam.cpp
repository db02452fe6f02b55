/*
 * Grows a beam behind a moving head: the head lays joints, each joint gets a pair of edge points,
 * and neighbouring pairs are drawn as quads. lash_beam_run steps the phases from rising through
 * levelling, shooting out, widening and holding to fading; joints are laid up to the shoot phase
 * and never after it. Joints are relative to a root, which must be set up before projecting and
 * added back for world positions. A special-attack hit found while drawing the hold phase swaps in
 * the cancel state, which bursts the beam joint by joint.
 */
#include "game/enemies/shots/lash_beam.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/enemies/shots/enemy_shots.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"

namespace {

using effect_draw::script;

constexpr auto kPieceScript = script<1>({0x4676, 0x2C, 64, 224, 32, 16, 1, 30000, 30000, true});

constexpr i32 kSpeed = 2048;
constexpr i32 kLevelDepth = -16384;
constexpr i16 kStartWidth = 16, kFullWidth = 31;
constexpr i16 kColourLevel = 128;
constexpr i32 kShootJoints = 30;
constexpr i16 kDefaultHold = 240;
constexpr i32 kEdgeRefresh = 30;
constexpr u32 kSpecialHitBits = 0x30;
constexpr u32 kBurstEffect = u32(kEffectSilent) << 16 | kEffectShotBurst;

LashBeamRecord& beam(void* record) { return *static_cast<LashBeamRecord*>(record); }

const i32* root_of(const LashBeamRecord& b) { return strip_root(b.root); }

LongVector joint_on_playfield(const LashBeamRecord& b, i32 k) { return strip_joint_on_playfield(b.joints[k], root_of(b)); }

void follow_heading(ShotRecord& h) {
    const SinCos& sc = g_sincos_table[(h.angle >> 4) & 0xFFF];
    h.velocity[0] = sc.cos * h.speed >> 12;
    h.velocity[1] = sc.sin * h.speed >> 12;
}

// An unchanged count means that no joint was laid. A new one gets its edges at once, because the
// drawing reads the edges of each joint below joint_count.
void lay_joint(LashBeamRecord& b) {
    const i32 k = b.joint_count;
    b.joint_count = i16(strip_lay_joint(&b.header, b.joints, k, kLashJoints, root_of(b)));
    if (b.joint_count > k) lash_beam_edges(&b, k);
}

// Draws the pieces up to the first one off screen; in the hold phase that
// piece's joint to the landing joint is the part that hurts. 1 when a
// special-attack hit installed the cancel state.
i32 draw(LashBeamRecord& b) {
    ShotRecord& h = b.header;
    strip_setup_root(root_of(b));
    const u32 buffer = g_packet_buffer_index & 1;
    for (i32 k = 1; k < b.joint_count; ++k) {
        PacketFT4& q = b.pieces[k - 1].quads[buffer];
        i32 cue = 0;
        u32 flag = 0;
        project_three(&b.edges[k - 1][0], &b.edges[k - 1][1], &b.edges[k][0], &q.xy0, &q.xy1, &q.xy2, &cue, &flag);
        // Summed before the fourth corner is projected, since that pushes the depth queue along
        // and drops the first depth. The fourth then arrives in SZ3.
        const i32 z = i32(g_depth_queue.SZ1) + g_depth_queue.SZ2 + g_depth_queue.SZ3;
        project_vertex(&b.edges[k][1], &q.xy3, &cue, &flag);
        if (b.phase == kLashFade) q.r = q.g = q.b = u8(b.colour_level);
        // Four depths of 4,000 give 1,000, less 128 is 872, and with no extra the table index is
        // 218. The clamp keeps the index within 1 to 4,095.
        const i32 depth = std::clamp((z + g_depth_queue.SZ3) / 16 - 128 + i16(h.extra), 4, 16383);
        const bool outside = shot_off_screen(&q) != 0;
        // The player test hangs on this: a hold frame with all its pieces on screen tests nothing.
        if (outside) {
            b.off_screen = 1;
            if (b.phase == kLashHold) {
                const LongVector a = joint_on_playfield(b, k), l = joint_on_playfield(b, b.landing_joint);
                const u32 hit = segment_hits_player(&a, &l);
                if (hit) special_tally_add(hit, 1);
                if (hit & kSpecialHitBits) {
                    h.state = lash_beam_cancel;
                    return 1;
                }
            }
        }
        ot_add_packet(&g_current_ot[depth / 4], &q);
        // The outside piece is still linked, so the beam reaches the screen's edge; the pieces
        // after it are not projected.
        if (outside) break;
    }
    return 0;
}

}  // namespace

i32 lash_beam_init(void* record) {
    LashBeamRecord& b = beam(record);
    ShotRecord& h = b.header;
    h.speed = kSpeed;
    velocity_from_angle(&h);
    // An eighth of the distance to z = 0, held within limits: from -49,152 the head gets 6,144,
    // from -16,384 it gets 4,096 instead of 2,048.
    h.velocity[2] = std::clamp(-2 * (h.position[2] / 16), 4096, 8192);
    b.rise_speed = i16(h.velocity[2]);
    for (AnimSprite& s : b.pieces) {
        anim_sprite_init(&s, kPieceScript.data());
        sprite_quad_init(&s);
        for (PacketFT4& q : s.quads) set_packet_semi_transparent(&q, 1);
    }
    b.spare = 512;
    b.joint_count = 0;
    b.landing_joint = 0;
    b.phase = kLashRise;
    b.hold_counter = 0;
    b.off_screen = b.abort = 0;
    b.width_timer = kStartWidth;
    b.colour_level = kColourLevel;
    const i16 hold = i16(h.parameter & 0xFFFF);
    b.hold_frames = hold ? hold : kDefaultHold;
    h.state = lash_beam_run;
    h.cancel_state = lash_beam_cancel;
    return 0;
}

void lash_beam_edges(LashBeamRecord* beam, i32 k) {
    const WhipJoint& j = beam->joints[k];
    i32 direction = 0;
    // The first joint has no predecessor to take a direction from, so it keeps direction 0.
    if (k > 0) {
        const LongVector a = joint_on_playfield(*beam, k), b = joint_on_playfield(*beam, k - 1);
        direction = fixed_atan2(a.y - b.y, a.x - b.x);
    }
    Matrix rz;
    rot_matrix_z(direction, &rz);
    // Turned by the beam's direction, this offset stands at right angles to it: 512 for a width of
    // 16, 1,024 for 32.
    const ShortVector across{0, i16(32 * beam->width_timer), 0, 0};
    LongVector unused;
    apply_matrix(&rz, &across, &unused);
    // The geometry unit's saturated results.
    const LongVector w{g_geometry_registers.IR1, g_geometry_registers.IR2, g_geometry_registers.IR3};
    strip_edges(j, w, beam->edges[k]);
}

i32 lash_beam_run(void* record) {
    LashBeamRecord& b = beam(record);
    ShotRecord& h = b.header;
    // An abort before the widening starts the fade at width 16, so it lasts 16 calls instead of
    // 32.
    if (b.abort) b.phase = kLashFade;
    switch (b.phase) {
        case kLashRise:
            if (h.position[2] > kLevelDepth) {
                b.phase = kLashLevel;
                h.velocity[2] /= 2;
            }
            break;
        case kLashLevel:
            if (h.velocity[2] > 1024) h.velocity[2] -= h.velocity[2] / 8;
            // 2,048 grows through 2,560, 3,200 and 4,000 to 5,000, the first value not below
            // 4,096, and stays there.
            if (h.speed < 4096) {
                h.speed = i16(h.speed + h.speed / 4);
                follow_heading(h);
            }
            if (h.position[2] >= 0) {
                h.position[2] = 0;
                // The count is the index the next joint takes, and lay_joint still runs this
                // frame, so this marks the joint laid at the landing. The hold phase's player test
                // uses it as one end.
                b.landing_joint = u8(b.joint_count);
                h.velocity[2] = 0;
                h.velocity[0] *= 4;
                h.velocity[1] *= 4;
                b.phase = kLashShoot;
            }
            break;
        case kLashShoot:
            if (b.joint_count > kShootJoints) b.phase = kLashWiden;
            break;
        case kLashWiden:
            // From 16 the eighth call reaches 32, which passes kFullWidth.
            b.width_timer = i16(b.width_timer + 2);
            if (b.width_timer > kFullWidth) {
                h.angle = 0;
                b.phase = kLashHold;
            }
            break;
        case kLashHold:
            // The counter has to exceed the hold frames: with 240, the 242nd call in this phase
            // turns to the fade.
            if (b.hold_counter > b.hold_frames) {
                b.phase = kLashFade;
                b.hold_counter = 0;
            }
            ++b.hold_counter;
            break;
        default:
            // The width is the fade's countdown. From 32 it runs out in 32 calls, just as the
            // colour, losing 4 a call, gets from 128 to 0; the last call ends the beam without
            // drawing.
            --b.width_timer;
            b.colour_level = i16(b.colour_level - 4);
            if (b.width_timer < 1) {
                h.state = nullptr;
                return 0;
            }
            break;
    }
    if (b.phase <= kLashShoot) {
        lay_joint(b);
    } else if (b.hold_counter % kEdgeRefresh == 0) {
        // hold_counter stays 0 while widening, so each of those frames refits the edges to the new
        // width; the hold refits them every 30 frames.
        for (i32 k = 0; k < b.joint_count; ++k) lash_beam_edges(&b, k);
    }
    if (draw(b)) return 0;
    b.off_screen = 0;
    return 0;
}

i32 lash_beam_cancel(void* record) {
    LashBeamRecord& b = beam(record);
    ShotRecord& h = b.header;
    const i32* root = root_of(b);
    // Joints beyond the screen's edge burst too. Both states are then cleared, so the beam goes at
    // once, without the fade.
    for (i32 k = 0; k < b.joint_count; ++k) {
        const LongVector at{b.joints[k].p[0] + root[0], b.joints[k].p[1] + root[1], b.joints[k].p[2] + root[2]};
        spawn_effect_at_world(kBurstEffect, &at, nullptr, 2048, -16);
    }
    h.state = nullptr;
    h.cancel_state = nullptr;
    return 0;
}
