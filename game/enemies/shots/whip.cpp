/*
 * Grows a textured strip out of a root point, sweeps it and fades it, provides helpers for laying
 * and drawing such strips, and starts two spark sprites. whip_init fills the record and hands over
 * to whip_run, whose phase switch steers the tip. The tip leaves joints behind it, each joint gets
 * two edge points, and draw joins neighbouring edge pairs into quads. Joints and edges are
 * relative to the root, so a moving root carries the whole strip without laying it again. Joints
 * must be moved before their edges are rebuilt, and edges before drawing.
 */
#include "game/enemies/shots/whip.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/motion/steering.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/sound_effects.h"

namespace {

using effect_draw::script;
using effect_draw::Strip;

// The strip's texture: one frame of the stage's glow page, held.
constexpr auto kSegmentScript = script<1>({0x4674, 0x2C, 0, 224, 32, 16, 1, 30000, 30000, true});
// The spark sprites: 21 and 31 frames, then the end.
constexpr auto kSparkShortScript = script<7>({0x4675, 0x2C, 32, 224, 16, 16, 8, 2, 2, false});
constexpr auto kSparkLongScript = script<8>({0x4675, 0x2C, 32, 240, 16, 16, 8, 3, 2, false});
static_assert(effect_draw::script_frames(kSparkShortScript) == 21 &&
              effect_draw::script_frames(kSparkLongScript) == 31);

constexpr i32 kSpeed = 2048;
constexpr i32 kRiseTop = -8192;     // the brake starts above this depth
constexpr i32 kBrakeStep = 256;
constexpr i16 kStartWidth = 8, kFullWidth = 31;
constexpr i16 kColourLevel = 128;
// The test is "more than 25", so reaching ends at the first check that finds 26 joints, one short
// of the table's 27.
constexpr i32 kReachJoints = 25;  // reaching stops past this many joints
constexpr i32 kHitFrom = 13;        // the outer joints that hurt

WhipRecord& whip(void* record) { return *static_cast<WhipRecord*>(record); }

const i32* root_of(const WhipRecord& w) { return strip_root(w.root); }

void lay_joint(WhipRecord& w) {
    const i32 k = w.joint_count;
    w.joint_count = i16(strip_lay_joint(&w.header, w.joints, k, kWhipJoints, root_of(w)));
    // The count stays put once the table is full; without this test k would be 27 and the edges
    // would land past the array's end.
    if (w.joint_count > k) whip_edges(&w, k);
}

void draw(WhipRecord& w) {
    ShotRecord& h = w.header;
    strip_setup_root(root_of(w));
    const u32 b = g_packet_buffer_index & 1;
    for (i32 k = 1; k < w.joint_count; ++k) {
        PacketFT4& q = w.segments[k - 1].quads[b];
        i32 cue = 0;
        u32 flag = 0;
        i32 depth = project_four_average_depth(&w.edges[k - 1][0], &w.edges[k - 1][1], &w.edges[k][0],
                                               &w.edges[k][1], &q.xy0, &q.xy1, &q.xy2, &q.xy3, &cue, &flag);
        if (w.phase == kWhipFade) q.r = q.g = q.b = u8(w.colour_level);
        // The clamp keeps the table index within 0 to 4095: depth 1 gives 1 / 4 = 0 and depth
        // 16383 gives 4095.
        depth = std::clamp(depth - 128 + i16(h.extra), 1, 16383);
        ot_add_packet(&g_current_ot[depth / 4], &q);
    }
}

// The outer joints' segments against player 1.
void hit_test(WhipRecord& w) {
    const i32* root = root_of(w);
    for (i32 k = kHitFrom; k < w.joint_count; ++k) {
        // Tests one segment in four: k = 14, 18, 22 and 26, each joined to joint k - 1. With 26
        // joints laid, 22 is the last.
        if ((k - 2) % 4 != 0) continue;
        const LongVector a = strip_joint_on_playfield(w.joints[k], root),
                         b = strip_joint_on_playfield(w.joints[k - 1], root);
        segment_hits_player(&a, &b);
    }
}

}  // namespace

const i32* strip_root(Ptr32<const i32> root) {
    // Static, because callers keep using the returned pointer after this function ends.
    static constexpr i32 kOrigin[3] = {};
    const i32* r = root.get();
    return r ? r : kOrigin;
}

i32 strip_lay_joint(ShotRecord* shot, WhipJoint* joints, i32 count, i32 capacity, const i32* root) {
    if (count < capacity) {
        // The joint takes the position before the move below, so the newest joint trails the tip
        // by one step of velocity.
        for (int i = 0; i < 3; ++i) joints[count].p[i] = shot->position[i] - root[i];
        ++count;
    }
    for (int i = 0; i < 3; ++i) shot->position[i] += shot->velocity[i];
    if (shot->position[2] > 0) shot->position[2] = 0;
    return count;
}

void strip_edges(const WhipJoint& joint, const LongVector& w, ShortVector edges[2]) {
    const auto edge = [&](i32 sign, ShortVector& e) {
        // The sum is formed in world units and then divided by 32: joint x 3200 with w.x 256 gives
        // 3456 >> 5 = 108 on one side and 2944 >> 5 = 92 on the other.
        e.x = i16((joint.p[0] + sign * w.x) >> 5);
        e.y = i16((joint.p[1] + sign * w.y) >> 5);
        e.z = i16((joint.p[2] + sign * w.z) >> 5);
    };
    edge(1, edges[0]);
    edge(-1, edges[1]);
}

void strip_setup_root(const i32* root) {
    Matrix m = g_identity_matrix;
    // The same shift as in strip_edges; if the two scales differed, the strip would part from its
    // root.
    for (int i = 0; i < 3; ++i) m.t[i] = root[i] >> 5;
    setup_object_play_lit(&m);
}

LongVector strip_joint_on_playfield(const WhipJoint& joint, const i32* root) {
    LongVector p{joint.p[0] + root[0], joint.p[1] + root[1], joint.p[2] + root[2]};
    project_to_playfield_screen(&p, &p);
    return p;
}

const i32 g_whip_targets[kWhipTargets][2] = {
    {-8192, -49152}, {-32768, -49152}, {-65536, -49152}, {8192, -49152}, {32768, -49152}, {65536, -49152},
};

i32 whip_init(void* record) {
    WhipRecord& w = whip(record);
    ShotRecord& h = w.header;
    const u32 target = h.parameter & 15;
    // The owner keeps to six targets; another would aim at nothing: the
    // whip ends quietly.
    if (target >= u32(kWhipTargets)) {
        h.state = nullptr;
        h.cancel_state = nullptr;
        return 0;
    }
    h.speed = kSpeed;
    velocity_from_angle(&h);
    // Set after velocity_from_angle so that the rise speed stands whatever the heading gives.
    h.velocity[2] = kSpeed;
    for (AnimSprite& s : w.segments) {
        anim_sprite_init(&s, kSegmentScript.data());
        sprite_quad_init(&s);
        // Both quads need the flag, since draw alternates between them with the packet buffer
        // index.
        for (PacketFT4& q : s.quads) set_packet_semi_transparent(&q, 1);
    }
    w.spare = 512;
    w.joint_count = 0;
    w.width_timer = kStartWidth;
    w.phase = kWhipRise;
    w.frame = 0;
    w.colour_level = kColourLevel;
    w.target[0] = g_whip_targets[target][0];
    w.target[1] = g_whip_targets[target][1];
    w.target[2] = 0;
    if (!(h.parameter & kShotNoSound)) se_play(kWhipSoundBank, kWhipSoundProgram);
    h.cancel_state = nullptr;
    h.state = whip_run;
    return 0;
}

LongVector strip_across(const WhipJoint* joints, i32 k, i32 half, Matrix* rz) {
    i32 direction = 0;
    // Joint 0 has no predecessor and keeps direction 0. A segment running along x also gives 0, so
    // the half width stays on y, at right angles to it.
    if (k > 0) direction = fixed_atan2(joints[k].p[1] - joints[k - 1].p[1], joints[k].p[0] - joints[k - 1].p[0]);
    rot_matrix_z(direction, rz);
    const LongVector across{0, half, 0};
    LongVector w;
    apply_matrix_long(rz, &across, &w);
    return w;
}

void whip_edges(WhipRecord* whip, i32 k) {
    Matrix rz;
    strip_edges(whip->joints[k], strip_across(whip->joints, k, -32 * whip->width_timer, &rz), whip->edges[k]);
}

i32 whip_run(void* record) {
    WhipRecord& w = whip(record);
    ShotRecord& h = w.header;
    switch (w.phase) {
        case kWhipRise:
            if (h.position[2] > kRiseTop) w.phase = kWhipBrake;
            break;
        case kWhipBrake:
            // The speed falls from 2048 by 256 a frame and stops at 256, not 0, so the tip still
            // reaches the plane. strip_lay_joint holds its depth at 0 there, which lets the next
            // test pass.
            if (h.velocity[2] > kBrakeStep) h.velocity[2] -= kBrakeStep;
            if (h.position[2] < 0) break;
            h.position[2] = 0;
            h.velocity[2] = 0;
            w.phase = kWhipReach;
            [[fallthrough]];
        case kWhipReach: {
            const LongVector at{h.position[0], h.position[1], h.position[2]};
            aim_lead_at_player(&at, h.velocity, w.target, 0, &h.angle, 256, 256, 4096);
            if (w.joint_count > kReachJoints || h.position[1] < w.target[1]) w.phase = kWhipThicken;
            break;
        }
        case kWhipThicken:
            // Starting from 8, the timer passes 31 on the 24th frame, when the half width has
            // grown from 256 to 32 x 32 = 1024 world units.
            if (++w.width_timer > kFullWidth) {
                // From here the angle holds the sweep already applied to the joints, no longer a
                // heading; 0 makes the first sweep frame turn by the whole sweep_angle.
                h.angle = 0;
                w.phase = kWhipSweep;
            }
            break;
        case kWhipSweep: {
            Matrix rz;
            // Only the change since the last frame is applied, as the joints keep their turned
            // positions. The i16 cast takes the short way round: from 65,280 to 256 gives 512, and
            // 512 / 16 = 32 in the matrix's 4096 units a turn.
            rot_matrix_z(i16(u16(w.sweep_angle) - h.angle) / 16, &rz);
            for (i32 k = 0; k < w.joint_count; ++k) {
                const LongVector p{w.joints[k].p[0], w.joints[k].p[1], w.joints[k].p[2]};
                LongVector turned;
                apply_matrix_long(&rz, &p, &turned);
                w.joints[k].p[0] = turned.x;
                w.joints[k].p[1] = turned.y;
                w.joints[k].p[2] = turned.z;
            }
            h.angle = u16(w.sweep_angle);
            break;
        }
        default:
            // From a width of 32 the fade ends on its 32nd frame, as the colour gets to 128 - 32 x
            // 4 = 0. A whip told to fade while still thin ends sooner and brighter.
            --w.width_timer;
            w.colour_level = i16(w.colour_level - 4);
            if (w.width_timer < 1) {
                h.state = nullptr;
                se_stop(kWhipSoundBank, kWhipSoundProgram);
                return 0;
            }
            break;
    }
    // Reads the phase as the switch just left it, so the frame that ends the reach lays no joint.
    // Later phases change width or joints, so every edge pair is rebuilt.
    if (w.phase <= kWhipReach) {
        lay_joint(w);
    } else {
        for (i32 k = 0; k < w.joint_count; ++k) whip_edges(&w, k);
    }
    draw(w);
    if (w.phase == kWhipSweep) hit_test(w);
    ++w.frame;
    return 0;
}

template <Stage4EffectRow Row>
i32 spark_sprite_init_n(void* record) {
    auto& e = *static_cast<SparkSpriteRecord*>(record);
    EffectRecord& h = e.header;
    anim_sprite_init(&e.sprite, Row == kS4SparkShort ? kSparkShortScript.data() : kSparkLongScript.data());
    e.sprite.flags = u8(kAnimCull | (h.flags & kEffectWorld));
    const LongVector p{h.position[0], h.position[1], h.position[2]};
    const i16 a[3] = {i16(h.angles[0]), i16(h.angles[1]), i16(h.angles[2])};
    // The rotation is reduced to one screen angle in the third slot. The copy above feeds the
    // call, and the other two are cleared because the sprite is drawn at the third angle only.
    h.angles[2] = u16(h.flags & kEffectWorld ? orientation_screen_angle_world(&p, a) : orientation_screen_angle(&p, a));
    h.angles[0] = h.angles[1] = 0;
    h.state = spark_sprite_run;
    return 0;
}
// The header only declares the template, so these two instantiations are what its
// spark_sprite_init names link to; another row value would need its own line here.
template i32 spark_sprite_init_n<kS4SparkShort>(void*);
template i32 spark_sprite_init_n<kS4SparkLong>(void*);
