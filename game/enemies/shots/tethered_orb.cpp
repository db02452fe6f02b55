/*
 * Runs an orb held by lightning chains that grow from anchor points in its owner's record. The orb
 * spawns the chains, waits until those it holds have reached it, then swells, rolls at the player
 * and collapses; damage to its shape or to the shared lock target can bring the collapse early.
 * The orb writes a chain's target and phase through a handle, and the chain answers through its
 * reached field. With fewer than three chains held the orb collapses. A released chain fades by
 * itself but still reads its root pointer, so the anchor must stay valid until the chain ends.
 */
#include "game/enemies/shots/tethered_orb.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/particle_burst.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/lock/lock_on.h"
#include "game/play/motion/steering.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

using effect_draw::script;

constexpr auto kChainScript = script<4>({0x4682, 0x2D, 128, 192, 32, 16, 4, 0, 0, true});

constexpr u32 kChainType = stage_type_id(kS9LightningChain);
constexpr u32 kBurstType = stage_type_id(2);  // the stage's particle burst (effect row 2)
constexpr i16 kDefaultHold = 300;
constexpr u32 kScore = 1700;
constexpr i32 kSwellFrames = 48;
constexpr u32 kBurstEffect = u32(kEffectSilent) << 16 | kEffectShotBurst;

TetheredOrbRecord& orb(void* record) { return *static_cast<TetheredOrbRecord*>(record); }
LightningChainRecord& chain(void* record) { return *static_cast<LightningChainRecord*>(record); }

LongVector on_playfield(const i32 p[3]) {
    LongVector v{p[0], p[1], p[2]};
    project_to_playfield_screen(&v, &v);
    return v;
}

// Gives null for an empty slot, and callers also test the result of the handle lookup, since a
// chain can end before the orb lets go of it.
LightningChainRecord* held(TetheredOrbRecord& o, i32 k) {
    if (o.chains[k].slot < 0) return nullptr;
    return reinterpret_cast<LightningChainRecord*>(shot_from_handle(&o.chains[k]));
}

void release(TetheredOrbRecord& o, i32 k) {
    // The phase is set before the slot is cleared, because held finds the chain through that slot.
    // Afterwards the orb no longer steers the chain, which fades and ends by itself.
    if (LightningChainRecord* c = held(o, k)) c->phase = kChainFade;
    o.chains[k].slot = kNoSlot;
}

}  // namespace

// ---- Orb ------------------------------------------------------------------------------------------

i32 tethered_orb_init(void* record) {
    TetheredOrbRecord& o = orb(record);
    ShotRecord& h = o.header;
    sphere_layers_init(&o.layers);
    for (ObjectHandle& c : o.chains) c.slot = kNoSlot;
    o.burst.slot = kNoSlot;
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    o.counter = 0;
    o.phase = kOrbWaiting;
    // The upper half of the parameter is the hold time in frames, with 0 meaning the default; the
    // low byte has one bit per anchor. 0x00780007 holds for 120 frames on anchors 0 to 2.
    const i16 hold = i16(h.parameter >> 16);
    o.hold_frames = hold ? hold : kDefaultHold;
    o.size = 0;
    o.shrink_step = 1;
    shape_init_sphere(&o.shape, reinterpret_cast<const LongVector*>(h.position), 0);
    o.chain_mask = u16(h.parameter & 0xFF);
    g_sphere_cycle_index[kSphereCycleStage9] = kSphereCycleColours - 1;
    h.state = tethered_orb_spawn_chains;
    h.cancel_state = nullptr;
    return 0;
}

i32 tethered_orb_spawn_chains(void* record) {
    TetheredOrbRecord& o = orb(record);
    ShotRecord& h = o.header;
    i32 spawned = 0;
    for (i32 k = 0; k < kOrbAnchors; ++k) {
        // An anchor the owner did not give holds no chain.
        const i32* anchor = o.anchors[k].get();
        if (!(o.chain_mask & (1u << k)) || !anchor) continue;
        const LongVector a = on_playfield(anchor);
        // The arc tangent counts 4,096 to a turn and shot angles 65,536, hence the 16. The chain
        // starts out from its anchor toward the orb.
        const AnglePair pair{u16(fixed_atan2(h.position[1] - a.y, h.position[0] - a.x) * 16), 0};
        const LongVector at{anchor[0], anchor[1], anchor[2]};
        // The last argument is the chain's delay. It counts chains spawned, not anchors, so a
        // skipped anchor leaves no gap: they start at 0, 16, 32 frames and so on.
        ShotRecordEx* c = spawn_shot_ex(kChainType, nullptr, &at, 10, &pair, 0, 0, 128, u32(16 * spawned));
        if (!c) continue;
        auto* lc = reinterpret_cast<LightningChainRecord*>(c);
        shot_handle_store(&o.chains[k], &c->shot);
        for (int i = 0; i < 3; ++i) lc->target[i] = h.position[i];
        lc->root = anchor;
        ++spawned;
    }
    // The run state collapses below three held chains, so an orb that cannot get three goes
    // straight to its end state, which also releases those that did spawn.
    h.state = spawned > 2 ? tethered_orb_run : tethered_orb_end;
    return 0;
}

i32 tethered_orb_run(void* record) {
    TetheredOrbRecord& o = orb(record);
    ShotRecord& h = o.header;
    LockTarget& dummy = g_lock_dummy_target;
    if (o.phase >= 0 && dummy.hit_points >= 0) {
        if (dummy.frame_flags & kTargetKillerMask) {
            dummy.hit_points -= dummy.damage;
            if (dummy.hit_points < 0) {
                o.phase = kOrbCollapse;
                target_award_score(&dummy, kScore);
            }
        }
        // Skipped once the lock target's damage has taken the points below zero, so a kill pays
        // its score once even when both hits land in the same pass. Exactly zero points still
        // survives.
        if (dummy.hit_points >= 0 && (o.shape.result & 3)) {
            dummy.hit_points -= o.shape.damage;
            if (dummy.hit_points < 0) {
                o.phase = kOrbCollapse;
                shape_award_score(&o.shape, kScore);
            }
        }
    }
    // The radius is 32 units per step of size, while radius2 is the square of the size itself:
    // size 32 gives a radius of 1,024 and a radius2 of 1,024.
    o.shape.sphere.radius = o.size * 32;
    o.shape.sphere.radius2 = o.size * o.size;
    shape_submit_sphere(&o.shape);
    if (o.phase >= 0) {
        dummy.x = h.position[0];
        dummy.y = h.position[1];
    }

    const SphereView view = sphere_view(h.position);
    const i32 depth = std::clamp(view.depth + 64 + i16(h.extra), 4, 16383);
    switch (o.phase) {
        case kOrbWaiting:
            if (o.counter > 16) {
                o.size = 32;
                se_play(18, 3);
            }
            break;
        case kOrbSwell:
            o.size = i16(o.size + 2);
            vibration_request(u8(o.counter / 2 + 64), 1);
            // The counter enters this phase at 1 and the size grows by 2 on passes 1 to 49, so an
            // orb of size 32 starts to roll at 130, a radius of 4,160.
            if (o.counter > kSwellFrames) o.phase = kOrbRoll;
            break;
        case kOrbRoll: {
            // The counter is not reset after the swell, so the swell time is added to the hold.
            // With the default of 300 the orb rolls on counts 50 to 349 and then collapses.
            if (o.counter > o.hold_frames + kSwellFrames) o.phase = kOrbCollapse;
            const LongVector at{h.position[0], h.position[1], h.position[2]};
            static constexpr i32 kPlayerOffset[2] = {0, 0};
            // A result below 2 puts the orb on the player and clears the velocity, so the position
            // step after the switch adds nothing.
            if (aim_lead_at_player(&at, h.velocity, kPlayerOffset, 6, &h.angle, 256, 3, 256) < 2) {
                h.position[0] = g_players[0].x;
                h.position[1] = g_players[0].y;
                h.velocity[0] = h.velocity[1] = 0;
            }
            vibration_request(96, 1);
            break;
        }
        default:
            // The shrink speeds up by 1 whenever the counter is a multiple of 8. From size 130
            // with the collapse starting at count 350, the size falls below zero at count 387, on
            // the 38th pass.
            o.size = i16(o.size - o.shrink_step);
            if (o.size < 0) {
                lock_dummy_target_off();
                se_stop(18, 3);
                h.state = nullptr;
                return 0;
            }
            if (o.counter % 8 == 0) ++o.shrink_step;
            break;
    }
    h.position[0] += h.velocity[0];
    h.position[1] += h.velocity[1];
    sphere_layers_draw(&o.layers, view.xy, o.size, view.factor, depth, o.phase == kOrbCollapse);
    orb_palette_cycle();

    // The chains: the cut ones fade; the others follow the orb.
    i32 holding = 0, reaching = 0;
    for (i32 k = 0; k < kOrbAnchors; ++k) {
        LightningChainRecord* c = held(o, k);
        if (!c) continue;
        // Clearing a bit in chain_mask cuts that chain. Released chains are not counted below, so
        // enough cuts bring the orb down.
        if (!(o.chain_mask & (1u << k)) || o.phase == kOrbCollapse) {
            release(o, k);
            continue;
        }
        for (int i = 0; i < 3; ++i) c->target[i] = h.position[i];
        ++holding;
        if (c->reached) ++reaching;
    }
    if (holding < 3) {
        if (o.phase != kOrbCollapse) o.phase = kOrbCollapse;
    } else if (o.phase == kOrbWaiting && reaching == holding) {
        // The swell waits for the slowest chain still held. The counter restarts here because the
        // later phases are timed from this moment, and the lock target is switched on before its
        // points are set.
        o.phase = kOrbSwell;
        o.counter = 0;
        lock_dummy_target_on();
        // The division drops the remainder, so the points rise in steps of 512 for every 8 ranks:
        // 24,575 at rank 0 and 25,087 at rank 15.
        dummy.hit_points = (g_rank / 8) * 512 + 24575;
        for (i32 k = 0; k < kOrbAnchors; ++k)
            if (LightningChainRecord* c = held(o, k); c && c->phase != kChainFade) c->phase = kChainHold;
        if (EffectRecord* burst = spawn_effect(kBurstType)) effect_handle_store(&o.burst, burst);
    }
    if (effect_from_handle(&o.burst)) {
        Matrix m;
        rot_matrix_y(1024, &m);
        for (int i = 0; i < 3; ++i) m.t[i] = h.position[i] >> 5;
        // The spread follows the size above 32 and stays at zero below it: size 130 gives 98 * 128
        // = 12,544, which fits the 16-bit argument.
        spawn_particle_burst_copy3(&o.burst, &m, i16(std::max(0, (o.size - 32) * 128)), -64);
    }
    ++o.counter;
    return 0;
}

// Ends the orb at once for owner_children_end, without the burst that tethered_orb_end spawns. The
// chains are released first, while their handles can still be followed.
void tethered_orb_stop(TetheredOrbRecord* orb) {
    for (i32 k = 0; k < kOrbAnchors; ++k) release(*orb, k);
    if (orb->phase >= 0) lock_dummy_target_off();
    se_stop(18, 3);
    orb->header.state = nullptr;
}

i32 tethered_orb_end(void* record) {
    TetheredOrbRecord& o = orb(record);
    ShotRecord& h = o.header;
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    spawn_effect_at(kBurstEffect, &at, nullptr, 4096, -16);
    for (i32 k = 0; k < kOrbAnchors; ++k) release(o, k);
    lock_dummy_target_off();
    se_stop(18, 3);
    h.state = nullptr;
    return 0;
}

// ---- Chains ---------------------------------------------------------------------------------------

namespace {

constexpr i32 kChainSpeed = 8192, kReachSpeed = 10240;
constexpr i32 kHalfWidth = 3072;
constexpr i32 kMaxJitter = 12288;

LongVector root_on_playfield(const LightningChainRecord& c) { return on_playfield(strip_root(c.root)); }

void advance(ShotRecord& h) {
    h.position[0] += h.velocity[0];
    h.position[1] += h.velocity[1];
}

// Edge points are relative to the root, so the matrix carries only the root's translation. The
// root is read through its pointer on each draw, also while fading, so the strip stays attached to
// a moving anchor.
void draw(LightningChainRecord& c) {
    const LongVector root = root_on_playfield(c);
    Matrix m = g_identity_matrix;
    m.t[0] = root.x >> 5;
    m.t[1] = root.y >> 5;
    m.t[2] = root.z >> 5;
    setup_object_play(&m);
    const u32 b = g_packet_buffer_index & 1;
    // A joint's two edge points on screen, and the joint's depth (their
    // mean).
    const auto joint_on_screen = [&](i32 k, PacketXY* a, PacketXY* b) {
        i32 cue = 0;
        u32 flag = 0;
        const i32 da = project_vertex(&c.edges[k][0], a, &cue, &flag);
        const i32 db = project_vertex(&c.edges[k][1], b, &cue, &flag);
        return (da + db) / 2;
    };
    // Piece k - 1 spans joints k - 1 and k, so a chain with no joint or a single one draws
    // nothing.
    for (i32 k = 1; k <= c.joint_count && k < kChainJoints; ++k) {
        AnimSprite& s = c.pieces[k - 1];
        sprite_anim_advance(&s);
        PacketFT4& q = s.quads[b];
        const i32 d0 = joint_on_screen(k - 1, &q.xy0, &q.xy1);
        const i32 d1 = joint_on_screen(k, &q.xy2, &q.xy3);
        if (c.phase == kChainFade) q.r = q.g = q.b = u8(c.colour_level);
        // The clamp keeps the table index between 1 and 4,095 after the division by 4, whatever
        // the bias in extra.
        const i32 depth = std::clamp((d0 + d1) / 2 + i16(c.header.extra), 4, 16383);
        ot_add_packet(&g_current_ot[depth / 4], &q);
    }
}

}  // namespace

i32 lightning_chain_init(void* record) {
    LightningChainRecord& c = chain(record);
    ShotRecord& h = c.header;
    h.speed = kChainSpeed;
    velocity_from_angle(&h);
    c.spare = 512;
    for (AnimSprite& s : c.pieces) {
        anim_sprite_init(&s, kChainScript.data());
        sprite_quad_init(&s);
        for (PacketFT4& q : s.quads) set_packet_semi_transparent(&q, 1);
    }
    c.joint_count = -1;
    c.phase = kChainDelay;
    c.counter = 0;
    c.colour_level = 128;
    c.jitter = 128;
    c.reached = 0;
    const LongVector p = on_playfield(h.position);
    h.position[0] = c.target[0] = p.x;
    h.position[1] = c.target[1] = p.y;
    h.position[2] = c.target[2] = p.z;
    if (!(h.parameter & kShotNoSound)) se_play(18, 4);
    h.state = lightning_chain_run;
    h.cancel_state = nullptr;
    return 0;
}

// Lays joint k at the moving tip and tests whether the tip is near the target. Returns -1 if not,
// otherwise the index of the last joint, now placed on the target. That index is at least 2, so
// callers can test for r > 0.
i32 lightning_chain_reach(LightningChainRecord* chain, i32 k) {
    ShotRecord& h = chain->header;
    const LongVector root = root_on_playfield(*chain);
    const i32 r[3] = {root.x, root.y, root.z};
    for (int i = 0; i < 3; ++i) chain->joints[k].p[i] = h.position[i] - r[i];
    const i32 dx = (h.position[0] - chain->target[0]) / 16, dy = (h.position[1] - chain->target[1]) / 16;
    // This is the squared distance in units of 256, so the limit of 1,023 means closer than 8,192:
    // an offset of 8,192 gives 512 * 512 / 256 = 1,024 and fails, 8,176 gives 1,020 and passes.
    // The products are taken in 64 bits so a far target cannot overflow.
    chain->distance_test = i32((i64(dx) * dx + i64(dy) * dy) / 256);
    if (chain->distance_test > 1023) return -1;
    // A tip that starts next to its target still needs a strip, so a joint is put halfway and the
    // target becomes joint 2.
    if (k == 0) {
        lightning_chain_edges(chain, 0);
        for (int i = 0; i < 3; ++i) chain->joints[1].p[i] = (h.position[i] + chain->target[i]) / 2 - r[i];
        k = 1;
    }
    if (k == 1) {
        lightning_chain_edges(chain, 1);
        k = 2;
    }
    for (int i = 0; i < 3; ++i) chain->joints[k].p[i] = chain->target[i] - r[i];
    return k;
}

void lightning_chain_edges(LightningChainRecord* chain, i32 k) {
    const WhipJoint& j = chain->joints[k];
    Matrix rz;
    const LongVector w = strip_across(chain->joints, k, kHalfWidth, &rz);
    // The two ends stay unshaken so that the strip remains fixed to root and target. This relies
    // on joint_count, which is why callers store a new count before making the last joint's edges.
    if (k != 0 && k != chain->joint_count) {
        const i32 width = std::max<i32>(chain->jitter, 1);
        // The shift lies across the strip, from -width / 2 to width / 2 - 1: a jitter of 128 gives
        // -64 to 63. The minimum width of 1 avoids a remainder by zero.
        const LongVector shake{0, library_rand() % width - width / 2, 0};
        LongVector s;
        apply_matrix_long(&rz, &shake, &s);
        // The shake goes into a copy, so the stored joint stays in place and the shifts do not add
        // up from pass to pass.
        const WhipJoint moved{{j.p[0] + s.x, j.p[1] + s.y, j.p[2] + s.z}, j.spare};
        strip_edges(moved, w, chain->edges[k]);
        return;
    }
    strip_edges(j, w, chain->edges[k]);
}

i32 lightning_chain_run(void* record) {
    LightningChainRecord& c = chain(record);
    ShotRecord& h = c.header;
    switch (c.phase) {
        case kChainDelay:
            // Returns without drawing. A delay of 16 waits for 16 passes and starts to extend on
            // the 17th.
            if (c.counter < i32(h.parameter & 0xFFFF)) {
                ++c.counter;
                return 0;
            }
            c.phase = kChainExtend;
            c.counter = 1;
            [[fallthrough]];
        case kChainExtend:
            if (!c.reached) {
                // The count starts at -1, so the first pass lays joint 0. Filling the last joint
                // counts as reached even if the target is still far, or the orb would wait for
                // this chain forever.
                c.joint_count = i16(std::min(c.joint_count + 1, kChainJoints - 1));
                if (c.joint_count == kChainJoints - 1) c.reached = 1;
                const i32 r = lightning_chain_reach(&c, c.joint_count);
                if (r > 0) {
                    c.joint_count = i16(r);
                    lightning_chain_edges(&c, r);
                    c.reached = 1;
                } else {
                    lightning_chain_edges(&c, c.joint_count);
                    const LongVector at{h.position[0], h.position[1], h.position[2]};
                    aim_lead_at_player(&at, h.velocity, c.target, 0, &h.angle, 512, 256, kReachSpeed);
                    // The tip moves after its joint is laid, so the next pass puts the next joint
                    // at the new place.
                    advance(h);
                }
            }
            break;
        // Rebuilds the whole strip in one pass, using the shot's position as a cursor that walks
        // from the root straight toward the target, because both ends may have moved.
        case kChainHold: {
            c.jitter = i16(std::min(c.jitter + 128, kMaxJitter));
            const LongVector root = root_on_playfield(c);
            h.position[0] = root.x;
            h.position[1] = root.y;
            h.position[2] = root.z;
            h.angle = u16(fixed_atan2(c.target[1] - h.position[1], c.target[0] - h.position[0]) * 16);
            h.speed = kReachSpeed;
            velocity_from_angle(&h);
            // Steps are 10,240 long. For a target 35,000 away, joints 0 to 2 lie at 0, 10,240 and
            // 20,480; the fourth step, at 30,720, is within 8,192, so joint 3 goes to the target
            // and ends the walk.
            for (i32 k = 0; k < kChainJoints - 1; ++k) {
                const i32 r = lightning_chain_reach(&c, k);
                if (r > 0) {
                    c.joint_count = i16(r);
                    lightning_chain_edges(&c, r);
                    break;
                }
                lightning_chain_edges(&c, k);
                advance(h);
            }
            break;
        }
        default:
            // The shaking dies down to 512 or less while the joints stay where they were, so their
            // edges are made again around the old places.
            if (c.jitter > 512) c.jitter = i16(c.jitter - 512);
            for (i32 k = 0; k <= c.joint_count && k < kChainJoints; ++k) lightning_chain_edges(&c, k);
            // From 128 the level reaches 0 on the 32nd fading pass, which ends the chain before it
            // draws.
            c.colour_level = i16(c.colour_level - 4);
            if (c.colour_level < 1) {
                se_stop(18, 4);
                h.state = nullptr;
                return 0;
            }
            break;
    }
    draw(c);
    ++c.counter;
    return 0;
}
