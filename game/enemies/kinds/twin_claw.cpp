/*
 * Flies a large armed enemy across the screen: a body carrying a turret, a swaying three-segment
 * tail and two arms that each end in a two-jawed claw. The record's frame state runs a movement
 * script, moves the body, then runs a small state machine for each part and draws the result. The
 * script and the death sequences talk to the parts through request bits in their flag words, which
 * the part states act on and often clear. Drawing refreshes the positions and submits the targets
 * and spheres, so damage read by a part comes from an earlier submission. Losing the turret starts
 * one death sequence and losing an arm another; a broken claw opens its arm to lock hits. Body,
 * tail and parts share one tree of coordinate nodes, from which a broken piece is cut by making it
 * a root.
 */
#include "game/enemies/kinds/twin_claw.h"

#include <algorithm>
#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/shots/homing_missile.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/hit_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/motion/motion.h"
#include "game/play/player/items.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

using effect_draw::cos_of;
using effect_draw::sin_of;

TwinClawRecord& rec(void* record) { return *static_cast<TwinClawRecord*>(record); }
// The scalings in this file treat a draw as 0 to 32,767, so rnd() * n / 32768 gives 0 to n - 1.
i32 rnd() { return library_rand(); }
// A packed explosion size: the scale in the low half, the depth bias above.
constexpr u32 size_of(i32 scale, i32 bias) { return u32(u16(scale)) | u32(u16(bias)) << 16; }
// A size of ((r x n) / d + 100) x 4096 / 100 for the burning pieces.
u32 random_size(i32 n, i32 d, i32 base, i32 bias) { return size_of((rnd() * n / d + base) * 4096 / 100, bias); }

// These bits share one word with the explosion kind in the low four bits and with the
// narrow-scatter bit of the spawn parameter, which explode_at ORs in. A new flag must stay clear
// of all of them.
constexpr u32 kFlying = 1u << 31, kFlash = 1u << 29, kSpecial = 1u << 28, kQuiet = 1u << 27;
constexpr u32 kDebrisStyle = 0x10004;
// The colour lists end in 0 and the part lists in -1, since the flash routine gets no count.
constexpr u32 kFlashPairs[] = {clut_pair(0x4233, 0x4273), clut_pair(0x42B3, 0x42F3), 0};
constexpr u32 kPartFlashPairs[] = {clut_pair(0x4233, 0x4273), clut_pair(0x42B3, 0x42F3), clut_pair(0x4734, 0x4774), 0};
constexpr u32 kTailFlashPairs[] = {clut_pair(0x42B3, 0x42F3), clut_pair(0x4734, 0x4774), 0};
constexpr i8 kPart0[] = {0, -1};
constexpr i8 kTailParts[] = {0, 1, 2, -1};
// The explosions' flash styles by game mode.
constexpr u32 kFlashStyles[2] = {0x68584000u, 0x70688000u};

// ---- The tail's three looping animations -------------------------------------------------------

// Each segment swings about z (4,096 a turn) over 64 frames and holds its
// offset along the body's x axis.
constexpr u16 kTailFrames = 64;
struct TailTrack {
    u16 header[6];
    u16 keys[4];
};
// The signed step goes in bits 4-7 and the length less one in bits 0-3: a step of 2 gives 0x2F, -2
// gives 0xEF. A step must fit four signed bits, -8 to 7.
constexpr u16 swing_key(i32 dz) { return u16((dz & 15) << 4 | 15); }  // 16 frames
// The four steps of a row add up to zero and their lengths to 4 x 16 = 64 frames, so a segment is
// back at its starting angle when the loop restarts.
alignas(4) const TailTrack kTailRotation[3] = {
    {{2, 0, 0, 0, 0, 0}, {swing_key(2), swing_key(-2), swing_key(-2), swing_key(2)}},
    {{2, 0, 0, 0, 0, 0}, {swing_key(3), swing_key(-3), swing_key(-3), swing_key(3)}},
    {{2, 0, 0, 0, 0, 0}, {swing_key(4), swing_key(-4), swing_key(-4), swing_key(4)}},
};
// Encoding 3 holds the values: (x, 0, 20) from the segment before.
alignas(4) const u16 kTailPosition[3][6] = {{3, 0, 0, 200, 0, 20}, {3, 0, 0, 150, 0, 0}, {3, 0, 0, 130, 0, 0}};
// Built on first use because it holds the tracks' 32-bit addresses; a nonzero first word marks it
// as done. After the frame count come three pairs, rotation then position, one pair for each
// segment.
const u32* tail_animation_table() {
    static u32 table[7];
    if (!table[0]) {
        table[0] = kTailFrames;
        for (int k = 0; k < 3; ++k) {
            table[1 + 2 * k] = addr32(&kTailRotation[k]);
            table[2 + 2 * k] = addr32(kTailPosition[k]);
        }
    }
    return table;
}

// ---- Small pieces -------------------------------------------------------------------------------

void invalidate(CoordNode& n) {
    // A root is left alone: its matrix was set through coord_set_root and there is no parent to
    // resolve it from. Pieces that have broken off rely on this, as the body still invalidates
    // their nodes.
    if (n.parent) n.valid = 0;
}
void node_local(CoordNode& n, const Matrix& m) {
    n.local = m;
    invalidate(n);
}
// Replaces the node's rotation and keeps its offset, so calling it again with the same angle
// changes nothing. Angles here are 65,536 a turn; the shift brings them to the 4,096 a turn of the
// matrix routines.
void node_rotate_z(CoordNode& n, u16 angle) {
    Matrix m{};
    rot_matrix_z(angle >> 4, &m);
    for (int i = 0; i < 3; ++i) m.t[i] = n.local.t[i];
    node_local(n, m);
}
// Resolves the node up through its parents first. The result refers to the node's own matrix, so a
// later change and resolve of that node shows through it.
const Matrix& world_of(CoordNode& n) {
    coord_resolve(&n);
    return n.world;
}
// The point of a node in world units.
LongVector node_point(CoordNode& n, i32 x, i32 y, i32 z) {
    LongVector out;
    part_point_to_world(x, y, z, &world_of(n), &out);
    return out;
}
// Matrix offsets are in model units and positions in 1/32 of those, hence the factor of 32 here
// and the shifts by 5 elsewhere.
LongVector node_origin(CoordNode& n) {
    const Matrix& w = world_of(n);
    return {w.t[0] * 32, w.t[1] * 32, w.t[2] * 32};
}
LongVector body_position(const TwinClawRecord& t) {
    return {t.header.position[0], t.header.position[1], t.header.position[2]};
}
bool right_side(u32 flags) { return (flags & kPartRightSide) != 0; }
i32 side_sign(u32 flags) { return right_side(flags) ? -1 : 1; }
// Gives -128 to 127 with the narrow bit set and -1,024 to 1,023 without it.
i32 spread(const TwinClawRecord& t) {
    return (t.header.parameter & kTwinClawNarrowScatter) ? rnd() / 128 - 128 : rnd() / 16 - 1024;
}
// Returns the raw parameter bit rather than 0 or 1, because part_explosion_spawn tests the same
// bit in its flags.
u32 narrow(const TwinClawRecord& t) { return t.header.parameter & kTwinClawNarrowScatter; }
EffectRecord* explode_at(const TwinClawRecord& t, CoordNode& node, i32 x, i32 y, i32 z, u32 size, u32 flags,
                         const LockTarget* target) {
    return part_explosion_spawn(x, y, z, &world_of(node), &g_zero_vector, size, narrow(t) | flags, target);
}
void debris(const TwinClawRecord& t, const LongVector& at, i32 speed, i32 spin, i32 depth, i32 scale, u32 style) {
    spawn_debris_effect(&at, u16(speed), u16(spin), u16(spread(t)), depth, u32(scale), style);
}
// The world-held position of a playfield point through the camera.
void hold_in_world(const LongVector& p, i32 out[3]) {
    LongVector r;
    const LongVector g{p.x >> 5, p.y >> 5, p.z >> 5};
    apply_matrix_long(&g_camera_state.rotation, &g, &r);
    out[0] = r.x * 32 + g_camera_state.position[0];
    out[1] = r.y * 32 + g_camera_state.position[1];
    out[2] = r.z * 32 + g_camera_state.position[2];
}
// A world-held position back in the playfield.
LongVector from_world(const i32 held[3]) {
    i32 p[3];
    world_to_camera(p, held);
    return {p[0], p[1], p[2]};
}

// The first kill of the enemy: the turret's attacks stop and the
// player's volley is told so, once.
void first_kill(TwinClawRecord& t) {
    // Turret and arm kills both come through here, and the flag keeps the second from cancelling
    // the shots again. Clearing the two request bits also makes a running burst or salvo state
    // fall back to idle. A broken claw does not count as a kill.
    if (t.kill_reported) return;
    t.turret_flags &= ~(kTurretBurst | kTurretSalvo);
    shot_pool_cancel_all();
    t.kill_reported = 1;
}

// Clearing the entered bit lets the next state do its first-frame work. The 1, when the caller
// passes it on, makes the run loop call the new state in the same frame; a caller that ignores it
// and returns 0 leaves the new state for the next frame. arm_go and claw_go work the same way.
i32 turret_go(TwinClawRecord& t, TwinClawTurretState* s) {
    t.turret_flags &= ~kPartEntered;
    t.turret_state = s;
    return 1;
}
i32 arm_go(TwinClawArm& a, TwinClawArmState* s) {
    a.flags &= ~kPartEntered;
    a.state = s;
    return 1;
}
i32 claw_go(TwinClawClaw& c, TwinClawClawState* s) {
    c.flags &= ~kPartEntered;
    c.state = s;
    return 1;
}
// True once after each change of state, as the go functions clear the bit this sets. It changes
// the flags it is given, so call it once per frame in a state.
bool entering(u32& flags) {
    if (flags & kPartEntered) return false;
    flags |= kPartEntered;
    return true;
}
// The state is taken by reference so that the loop sees the one just stored by a go function. It
// stops when a state returns 0 or is null, and after 16 calls, so two states that keep handing
// over to each other cannot hang the frame.
template <class Part, class State>
void run_part(Part* p, TwinClawRecord* t, State& s) {
    for (int guard = 0; guard < 16 && s && s(p, t) != 0; ++guard) {
    }
}

// The arm is told apart by its address, so it must be one of the record's own two and not a copy;
// arm_of needs the same of a claw.
TwinClawArm& other_arm(TwinClawRecord& t, const TwinClawArm& a) { return &a == &t.arms[0] ? t.arms[1] : t.arms[0]; }
TwinClawArm& arm_of(TwinClawRecord& t, const TwinClawClaw& c) { return &c == &t.arms[0].claw ? t.arms[0] : t.arms[1]; }

}  // namespace

// ---- Shared routines ------------------------------------------------------------------------------

void part_point_to_world(i32 x, i32 y, i32 z, const Matrix* node, LongVector* out) {
    // Takes the point in model units and scales it before the rotation, which keeps five more bits
    // than scaling the rotated result would.
    const LongVector v{x * 32, y * 32, z * 32};
    apply_matrix_long(node, &v, out);
    out->x += node->t[0] * 32;
    out->y += node->t[1] * 32;
    out->z += node->t[2] * 32;
}

// The low four flag bits choose the kind and only 0 and 1 are accepted. The velocity argument is
// used as given unless the flying or special bit replaces it. The result is null for another kind
// and for a special explosion, so callers must not count on a record.
EffectRecord* part_explosion_spawn(i32 x, i32 y, i32 z, const Matrix* node, const LongVector* velocity, u32 size,
                                   u32 flags, const LockTarget* target) {
    LongVector point;
    part_point_to_world(x, y, z, node, &point);
    const u32 kind = flags & 15;
    if (kind > 1) return nullptr;
    const u32 id = kind | ((flags & kQuiet) ? 0 : 0x80000000u);
    const u16 scale = u16(size);
    const i16 bias = i16(size >> 16);
    LongVector v = *velocity;
    const bool flying = (flags & kFlying) != 0;
    if (flying) {
        // Whole degrees to 4,096 a turn: 90 gives 16,384 and then 1,024.
        auto turn = [](i32 degrees) { return ((degrees << 16) / 360) >> 4; };
        // The first angle is 5 to 14 degrees with narrow scatter and 20 to 49 without; the second
        // is 75 to 104 in both cases. The piece then flies along the turned x axis at 384 to 639.
        const i32 a = (flags & kTwinClawNarrowScatter) ? turn(5 + rnd() * 10 / 32768) : turn(20 + rnd() * 30 / 32768);
        const i32 b = turn(75 + rnd() * 30 / 32768);
        Matrix m{};
        rot_matrix_zy(a, b, &m);
        const LongVector out{384 + rnd() / 128, 0, 0};
        apply_matrix_long(&m, &out, &v);
    }
    EffectRecord* e = nullptr;
    // The special form wins over the flying one and overwrites the velocity drawn above. It is
    // asked for when a part was killed by a lock.
    if (flags & kSpecial) {
        v = {0, -768 - rnd() * 384 / 32768, rnd() / 128};
        spawn_destruction_effect(target, kEffectExplosionSprite2, &point, &v, scale, bias);
    } else if (flying) {
        e = spawn_effect_at_world(id, &point, &v, scale, bias);
    } else {
        e = spawn_effect_at(id, &point, &v, scale, bias);
    }
    if (flags & kFlash) spawn_effect_at_point_moving(&point, &v, 16, &kFlashStyles[g_game_mode & 1], 0);
    return e;
}

// Takes the whole enemy out of play at once: each part gets the sealed bits and each lock target
// lets go of its locks. Repeating it does no harm to the part states, since it touches neither the
// states nor the entered bits.
void twinclaw_seal(TwinClawRecord* t) {
    t->body_flags |= kPartSealed;
    t->turret_flags |= kPartSealed;
    t->tail.flags |= kPartSealed;
    target_release_locks(&t->body_target);
    target_release_locks(&t->turret_target);
    for (TwinClawArm& a : t->arms) {
        a.flags |= kPartSealed;
        a.claw.flags |= kPartSealed;
        target_release_locks(&a.target);
        target_release_locks(&a.claw.target);
    }
}

void twinclaw_escape(TwinClawRecord& t) {
    twinclaw_seal(&t);
    enemy_escaped(&t.header);
    t.header.state = twinclaw_end_next_frame;
}

i32 twinclaw_end_next_frame(void* record) { return kind_end_next_frame<kTwinClawTail>(record); }

// ---- Entry ---------------------------------------------------------------------------------------

namespace {

// The numbers are the objects of the model file, as twinclaw_init passes the same index to the
// builder. Changing the order here would put the wrong shape on a part. From 8 on the index goes
// straight into the tail, so 10 is the highest it can take.
ModelInstance* instance_of(TwinClawRecord& t, i32 object) {
    switch (object) {
        case 0: return &t.turret_model;
        case 1: return &t.body_model[0];
        case 2: return &t.arms[0].model;
        case 3: return &t.arms[1].model;
        case 4: return &t.arms[0].claw.jaws[0];
        case 5: return &t.arms[1].claw.jaws[0];
        case 6: return &t.arms[0].claw.jaws[1];
        case 7: return &t.arms[1].claw.jaws[1];
        default: return &t.tail.segments[object - 8];
    }
}

void twinclaw_free_models(TwinClawRecord& t) {
    for (i32 k = 0; k < kTwinClawModels; ++k) model_instance_free(instance_of(t, k));
}

using Word = Fn32<StepFunction>;
// The steps run in this order up to the null entry. The last one has no end of its own: the enemy
// leaves through the screen check or dies.
const Word kScript[] = {twinclaw_step_enter, twinclaw_step_hover, twinclaw_step_leave, nullptr};

struct Side {
    i16 start[2], aim[2];
};
// Screen points in pixels from the centre. Side 0 starts past the left edge and aims right, side 1
// the reverse.
constexpr Side kSides[2] = {{{-200, -50}, {200, -50}}, {{200, -50}, {-200, -50}}};
// Half the body's length along its y axis in model units, used both to place it clear of the
// screen and to tell when its trailing end has gone.
constexpr i32 kEndOffset = 840;

void body_rotation(const TwinClawRecord& t, Matrix* m) {
    rot_matrix_zyx(t.header.angles[2] >> 4, t.header.angles[1] >> 4, t.header.angles[0] >> 4, m);
}

// Places the body off its side of the screen, heading for the other side.
bool twinclaw_place(TwinClawRecord& t) {
    EnemyRecord& e = t.header;
    // A quarter turn lays the body's long y axis along the screen's x axis. The end offset below
    // therefore moves the start sideways: for side 0, +840 along y becomes -840 in x, further out
    // to the left.
    e.angles[2] = 16384;
    e.position[2] = -4096;
    t.height_frames = 0;
    const Side& s = kSides[t.side];
    const i32 camera = g_camera_state.eye_offset_x_gu;
    i32 start[3], aim[3];
    // Without a playfield point for the start there is nowhere to put the body; the caller then
    // ends the record before announcing the enemy.
    if (!screen_point_to_playfield(s.start[0], s.start[1], -128, camera, start)) return false;
    Matrix r{};
    body_rotation(t, &r);
    const LongVector offset{0, t.side ? -kEndOffset : kEndOffset, 0};
    LongVector turned;
    apply_matrix_long(&r, &offset, &turned);
    start[0] += turned.x;
    start[1] += turned.y;
    start[2] += turned.z;
    for (int i = 0; i < 3; ++i) e.position[i] = start[i] * 32;
    const i32 follow = g_camera_state.follow_value;
    if (t.side == 0 && follow > 0) e.position[0] -= follow / 2;
    if (t.side == 1 && follow < 0) e.position[0] += follow / 2;
    // The aim point is taken at the depth the body really has after the offset, so the heading
    // runs level across the playfield.
    if (!screen_point_to_playfield(s.aim[0], s.aim[1], e.position[2] / 32, camera, aim)) return false;
    t.heading = u16(fixed_atan2(aim[1] - e.position[1] / 32, aim[0] - e.position[0] / 32) * 16);
    return true;
}

}  // namespace

i32 twinclaw_init(void* record, TwinClawCopy copy) {
    TwinClawRecord& t = rec(record);
    EnemyRecord& e = t.header;
    // Each copy belongs to one stage; elsewhere the record ends at once with a null state.
    if (g_stage_id != kTwinClawRows[copy].stage) {
        e.state = nullptr;
        return 0;
    }
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kTwinClawRows[copy].model_file, 2));
    // All instances are blanked before any is built, because a failure halfway makes
    // twinclaw_free_models go over the whole set, built or not.
    for (i32 k = 0; k < kTwinClawModels; ++k) *instance_of(t, k) = ModelInstance{};
    t.body_model[1] = ModelInstance{};
    bool built = model != nullptr;
    for (i32 k = 0; built && k < kTwinClawModels; ++k) built = model_instance_build(instance_of(t, k), model, u32(k));
    if (!built) {
        twinclaw_free_models(t);
        e.state = nullptr;
        return 0;
    }
    t.body_node.parent = nullptr;
    t.body_node.local = g_identity_matrix;
    coord_set_root(&t.body_node);
    // The arms hang from the body and the jaws from their arm, with y mirrored for the second arm:
    // its jaws sit at -360 and -288. The arm nodes keep no offset, so an attached arm turns about
    // the body's origin.
    for (i32 s = 0; s < 2; ++s) {
        TwinClawArm& a = t.arms[s];
        coord_init(&t.body_node, &a.node);
        a.node.valid = 0;
        const i32 y = s ? -1 : 1;
        const i32 at[2][3] = {{96, 360 * y, 20}, {32, 288 * y, 20}};
        for (i32 j = 0; j < 2; ++j) {
            coord_init(&a.node, &a.claw.jaw_nodes[j]);
            a.claw.jaw_nodes[j].valid = 0;
            for (int i = 0; i < 3; ++i) a.claw.jaw_nodes[j].local.t[i] = at[j][i];
        }
    }
    coord_init(&t.body_node, &t.turret_node);
    t.turret_node.valid = 0;
    t.turret_node.local.t[0] = -136;
    t.turret_node.local.t[2] = 20;
    // Each segment hangs from the one before, so a bend at the first joint carries the other two
    // and equal joint angles add up toward the tip.
    for (i32 k = 0; k < 3; ++k) {
        coord_init(k ? &t.tail.nodes[k - 1] : &t.body_node, &t.tail.nodes[k]);
        t.tail.nodes[k].valid = 0;
        keyframe_tracks_init(tail_animation_table(), k, &t.tail.tracks[k]);
    }
    for (int i = 0; i < 3; ++i) e.position[i] = e.velocity[i] = 0;
    e.angles[0] = e.angles[1] = e.angles[2] = 0;
    // The cleared entered bit makes the first call of twinclaw_run do the rest of the setup,
    // including the part states, the targets and the place on screen.
    t.body_flags = 0;
    t.frame_counter = 0;
    t.kill_reported = 0;
    e.state = twinclaw_run;
    return 0;
}

const std::array<EnemyKindRows, kTwinClawCopyCount> g_twin_claw_rows =
    kind_copy_rows<TwinClawRecord, NoKindGenerator, 0xA0000, kTwinClawRows, twinclaw_init, nullptr>();

// ---- Body ------------------------------------------------------------------------------------------

namespace {

// Eases the velocity toward the heading by 1/smoothing of the difference each frame, then moves.
// At a travel speed of 12,288 and a full cosine of 4,096 the goal is 768 position units a frame,
// or 24 model units. The division truncates, so the velocity stops just short of its goal;
// smoothing must not be 0. The z velocity is added as it stands.
void twinclaw_steer(TwinClawRecord& t) {
    EnemyRecord& e = t.header;
    const i32 a = t.heading >> 4;
    // The travel speed is 16.16 against the table's 4.12.
    e.velocity[0] += (cos_of(a) * t.travel_speed / 65536 - e.velocity[0]) / t.smoothing;
    e.velocity[1] += (sin_of(a) * t.travel_speed / 65536 - e.velocity[1]) / t.smoothing;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
}

// While its frames last this owns z and overwrites what the steering added. The accumulator holds
// z x 256, so each user must load it from the current position together with the frame count.
void height_motion(TwinClawRecord& t) {
    if (t.height_frames <= 0) return;
    --t.height_frames;
    t.height_velocity += t.height_acceleration;
    t.height_accumulator += t.height_velocity;
    t.header.position[2] = t.height_accumulator >> 8;
}

// The body's recoil when a claw is broken in the hover, then its bank. Phases 1 and 2 pick the
// side and lead through 9, 3, 4, 5 and 6 back to 0; phases that set `again` hand over in the same
// frame so that the height motion has no gap.
void twinclaw_roll(TwinClawRecord& t) {
    EnemyRecord& e = t.header;
    for (bool again = true; again;) {
        again = false;
        switch (t.recoil_phase) {
            case 1:
            case 2:
                t.bank_target = t.recoil_phase == 1 ? 1820 : u16(-1820);
                t.recoil_phase = 9;
                again = true;
                break;
            case 9:
                // The start speed is nearly used up by the acceleration: -46,413 + 40 x 1,146 =
                // -573. Over the 40 frames z falls by about 3,581 and comes almost to rest.
                t.height_frames = 40;
                t.height_accumulator = e.position[2] * 256;
                t.height_acceleration = 1146;
                t.height_velocity = -46413;
                t.recoil_phase = 3;
                t.bank_mode = 3;
                break;
            case 3:
                if (t.height_frames <= 0) {
                    t.recoil_phase = 4;
                    again = true;
                }
                break;
            case 4:
                // From rest, 42 frames at 594 bring z back by about 2,095, while the bank target
                // returns to level.
                t.height_frames = 42;
                t.height_accumulator = e.position[2] * 256;
                t.height_acceleration = 594;
                t.height_velocity = 0;
                t.recoil_phase = 5;
                t.bank_target = 0;
                t.bank_mode = 4;
                break;
            case 5:
                if (t.height_frames <= 0) {
                    t.recoil_phase = 6;
                    again = true;
                }
                break;
            case 6: {
                t.height_frames = 55;
                t.recoil_phase = 0;
                t.height_accumulator = e.position[2] * 256;
                t.bank_mode = 1;
                // Chosen so that the last 55 frames end near z = -4,096 and almost at rest, with
                // 3,025 being 55 squared. From z = -5,583 the difference is -1,487, which gives an
                // acceleration of -251 and a start speed of 13,930; after 55 frames z is about
                // -4,101.
                const i32 a = ((e.position[2] + 4096) * 512) / 3025;
                t.height_acceleration = a;
                t.height_velocity = -55 * a - a / 2;
                break;
            }
            default: break;
        }
    }
    height_motion(t);
    i16 bank = i16(e.angles[0]);
    // Modes 1 and 2 turn alike here, but the arm-loss death leaves the bank alone in mode 2. Modes
    // 3 and 4 are the fast swing and slow return of the recoil, which ends by setting mode 1.
    switch (t.bank_mode) {
        case 1:
        case 2: bank = approach_value_limited(bank, i16(t.bank_target), &t.bank_speed, 0x10080); break;
        case 3: bank = approach_value_packed(bank, i16(t.bank_target), &t.bank_speed, 384); break;
        case 4: bank = approach_value_packed(bank, i16(t.bank_target), &t.bank_speed, 72); break;
        default: break;
    }
    e.angles[0] = u16(bank);
}

void twinclaw_body_matrix(TwinClawRecord& t) {
    EnemyRecord& e = t.header;
    Matrix m{};
    body_rotation(t, &m);
    // A held body gets its playfield position afresh from the world point, so it follows the
    // camera. Velocity added to the position while this bit is set would be overwritten.
    if (t.body_flags & kPartWorldHeld) {
        const LongVector p = from_world(t.world_held);
        e.position[0] = p.x;
        e.position[1] = p.y;
        e.position[2] = p.z;
    }
    for (int i = 0; i < 3; ++i) m.t[i] = e.position[i] >> 5;
    t.body_node.local = m;
    coord_set_root(&t.body_node);
    // The parts still hanging from the body resolve anew; the pieces that
    // left it are roots of their own.
    invalidate(t.turret_node);
    for (TwinClawArm& a : t.arms) {
        invalidate(a.node);
        invalidate(a.claw.jaw_nodes[0]);
        invalidate(a.claw.jaw_nodes[1]);
    }
    // A moved body makes the matrices of its children stale. This covers the whole tree, so node
    // points asked for after this call belong to the new position.
    for (CoordNode& n : t.tail.nodes) invalidate(n);
}

// 1 when the enemy left the screen and ended.
i32 twinclaw_exit_check(TwinClawRecord& t) {
    setup_node_play(&t.body_node);
    const ShortVector centre{0, 0, 0, 0}, plus{0, kEndOffset, 0, 0}, minus{0, -kEndOffset, 0, 0};
    ScreenXY s[3];
    i32 cue = 0;
    u32 flag = 0;
    // The results go to slot 2 for the centre, 0 for the +y end and 1 for the -y end. The hover
    // step reads slot 2 to decide when to drift on.
    project_three(&centre, &plus, &minus, &s[2], &s[0], &s[1], &cue, &flag);
    for (int k = 0; k < 3; ++k) {
        t.screen[k][0] = s[k].x;
        t.screen[k][1] = s[k].y;
    }
    // Tests the trailing end against the far edge alone. The enemy starts outside the near edge,
    // so a test of both edges would end it on arrival.
    const bool gone = t.side == 0 ? t.screen[0][0] > 208 : t.screen[1][0] < -208;
    if (!gone) return 0;
    twinclaw_escape(t);
    return 1;
}

// The body takes no damage of its own: it flashes when the turret is hit. It must run after the
// turret, which sets or clears the bit in its damage check.
void twinclaw_body_flash(TwinClawRecord& t) {
    model_parts_flash_pairs(&t.body_flash, &t.body_model[0], (t.body_flags & kBodyTurretHit) != 0, kFlashPairs,
                            kPart0);
}

// The node is set up even for a hidden model; hiding skips just the drawing.
void draw_model(CoordNode& node, ModelInstance& m, bool shown, i32 bias = 0) {
    setup_node_play_lit_due(&node, &m);
    if (shown) model_draw_biased(&m, bias);
}

void draw_arm(TwinClawArm& a) {
    Matrix m{};
    rot_matrix_zyx(a.angles[2] >> 4, a.angles[1] >> 4, a.angles[0] >> 4, &m);
    // An arm that has left the body becomes a root placed by its own position, or by its world
    // point once held there. Its angles must by then include the body's, which leave_body adds.
    if (a.flags & kArmLeftBody) {
        LongVector p{a.position[0], a.position[1], a.position[2]};
        if (a.flags & kPartWorldHeld) p = from_world(a.world_held);
        m.t[0] = p.x >> 5;
        m.t[1] = p.y >> 5;
        m.t[2] = p.z >> 5;
        a.node.parent = nullptr;
        a.node.local = m;
        coord_set_root(&a.node);
    } else {
        node_local(a.node, m);
    }
    draw_model(a.node, a.model, !(a.flags & kPartHidden));
    TwinClawClaw& c = a.claw;
    for (i32 k = 0; k < 2; ++k) {
        CoordNode& jaw = c.jaw_nodes[k];
        // From phase 2 on, the broken first jaw is a root with a fixed matrix. Turning it here
        // would replace that rotation and swing the explosion points tied to it.
        if (!(k == 0 && c.broken && c.phase >= 2)) {
            node_rotate_z(jaw, c.jaw_angle[k]);
            jaw.valid = 0;
        }
        const bool shown = (c.visible >> k) & 1;
        draw_model(jaw, c.jaws[k], shown);
        // The claw's target and sphere sit on the first jaw, 220 units out and 40 to the side.
        // Once that jaw is hidden neither is submitted any more.
        if (k != 0 || !shown) continue;
        const LongVector p = node_point(jaw, -220, right_side(a.flags) ? -40 : 40, 0);
        c.position[0] = p.x;
        c.position[1] = p.y;
        c.position[2] = p.z;
        if (!(c.flags & kPartNoLockDamage)) target_update(&c.target);
        if (!(c.flags & kPartNoShapeDamage)) shape_submit_sphere(&c.sphere);
    }
}

void twinclaw_draw(TwinClawRecord& t) {
    ++t.frame_counter;
    twinclaw_body_matrix(t);
    draw_model(t.body_node, t.body_model[0], !(t.body_flags & kPartHidden), 350);
    for (TwinClawArm& a : t.arms) draw_arm(a);
    // Sets the turret back to its own angle; a shot may have left the node turned by its scatter.
    node_rotate_z(t.turret_node, t.turret_angle);
    draw_model(t.turret_node, t.turret_model, !(t.turret_flags & kPartHidden));
    const LongVector p = node_point(t.turret_node, 0, 0, 80);
    t.turret_position[0] = p.x;
    t.turret_position[1] = p.y;
    t.turret_position[2] = p.z;
    if (!(t.turret_flags & kPartNoShapeDamage)) shape_submit_sphere(&t.turret_sphere);
    if (!(t.turret_flags & kPartNoLockDamage)) target_update(&t.turret_target);
    TwinClawTail& tail = t.tail;
    for (i32 k = 0; k < 3; ++k) {
        CoordNode& n = tail.nodes[k];
        // A frozen tail advances by 0, which holds its pose. The restart below is skipped too, so
        // a tail frozen on its last frame does not jump to the first.
        const i32 step = (tail.flags & kTailFrozen) ? 0 : 1;
        // 31 is the answer at the end of the tracks. They are then set up again and advanced by 0,
        // so the node has a valid first pose in the same frame.
        if (keyframe_tracks_advance(&n, &tail.tracks[k], step) == 31 && step) {
            keyframe_tracks_init(tail_animation_table(), k, &tail.tracks[k]);
            keyframe_tracks_advance(&n, &tail.tracks[k], 0);
        }
        Matrix z{};
        rot_matrix_z(tail.angle[k] >> 4, &z);
        // Lays the sway or break angle over the animated swing. The offset is put back from the
        // node afterwards, so the joint stays where the position track placed it.
        Matrix local = n.local;
        multiply_matrix_left(&local, &z);
        local.t[0] = n.local.t[0];
        local.t[1] = n.local.t[1];
        local.t[2] = n.local.t[2];
        node_local(n, local);
        draw_model(n, tail.segments[k], !(tail.flags & (kTailHiddenFirst << k)));
    }
}

// The turret goes before the tail and the arms. When it is destroyed it has already switched them
// to their falling states, so an arm can no longer start the other death sequence in the same
// frame.
void twinclaw_run_turret_tail(TwinClawRecord& t) {
    for (int guard = 0; guard < 16 && t.turret_state && t.turret_state(&t) != 0; ++guard) {
    }
    run_part(&t.tail, &t, t.tail.state);
}
void twinclaw_run_arms(TwinClawRecord& t) {
    for (TwinClawArm& a : t.arms) run_part(&a, &t, a.state);
}

// The rest of a frame once the body has moved: the parts and the drawing.
void parts_and_draw(TwinClawRecord& t) {
    // The matrix comes first because muzzles and explosions are placed from the nodes. The turret
    // precedes the body flash, which uses its hit bit, and drawing is last, as it refreshes
    // positions and submits targets for the parts' next damage check.
    twinclaw_body_matrix(t);
    twinclaw_run_turret_tail(t);
    twinclaw_body_flash(t);
    twinclaw_run_arms(t);
    twinclaw_draw(t);
}

// A large explosion that leaves the wreck fixed in the world.
void final_blast(TwinClawRecord& t) {
    explode_at(t, t.body_node, -120, 0, 0, size_of(10240, -100), kFlying | kFlash, &t.body_target);
    se_play(1, 40);
    vibration_request(176, 8);
}
void hold_body_in_world(TwinClawRecord& t) {
    hold_in_world(body_position(t), t.world_held);
    t.body_flags |= kPartWorldHeld;
}

}  // namespace

i32 twinclaw_run(void* record) {
    TwinClawRecord& t = rec(record);
    EnemyRecord& e = t.header;
    // First-frame setup, done here once the record is running.
    if (!(t.body_flags & kPartEntered)) {
        t.body_flags |= kPartEntered;
        // The side indexes a table of two and is compared with 0 and 1, so the masked bit has to
        // be the lowest one.
        t.side = u8(e.parameter & kTwinClawRightSide);
        for (TwinClawArm& a : t.arms) a.state = twinclaw_arm_init;
        t.arms[0].flags = 0;
        t.arms[1].flags = kPartRightSide;
        t.turret_state = twinclaw_turret_init;
        t.tail.state = twinclaw_tail_init;
        // This target is not updated or checked for damage anywhere below; it serves as the owner
        // of the body's explosions and is released along with the others.
        target_init(&t.body_target, reinterpret_cast<const LongVector*>(t.body_target_position), 6143, 24);
        t.body_target.chain = 0;
        t.body_flash = -1;
        t.model_index = 0;
        t.death_counter = 0;
        t.smoothing = 1;
        e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
        // The record is closed before enemy_appeared is called, so an enemy that could not be
        // placed is not announced.
        if (!twinclaw_place(t)) {
            e.state = twinclaw_end_next_frame;
            return 1;
        }
        step_script_init(&t.cursor, const_cast<Word*>(kScript));
        twinclaw_body_matrix(t);
        enemy_appeared(&e);
        t.recoil_phase = 0;
        t.height_frames = 0;
        t.hover = 0;
    }
    // The order matters: the script sets speed and requests, steering moves the body, and the roll
    // comes after so that its height motion has the last word on z. An enemy that has left the
    // screen skips its parts and drawing.
    step_script_run(&t.cursor, &t);
    twinclaw_steer(t);
    twinclaw_roll(t);
    if (twinclaw_exit_check(t)) return 1;
    parts_and_draw(t);
    return 0;
}

// Flies in for 110 frames already banked: the angle is set equal to its target of 2,304, about
// 12.7 degrees, mirrored for the right side. Bit 0 of the cursor flags marks the first frame, and
// a null step ends the step, as in the two steps that follow.
i32 twinclaw_step_enter(StepScriptCursor* cursor, void* record) {
    TwinClawRecord& t = rec(record);
    if (!(cursor->flags & 1)) {
        cursor->flags |= 1;
        t.step_timer = 0;
        t.header.angles[0] = t.bank_target = t.side ? u16(-2304) : 2304;
        t.bank_mode = 2;
        t.bank_speed = 0;
        t.travel_speed = 12288;
        t.smoothing = 64;
        t.hover = 0;
    }
    if (++t.step_timer >= 110) cursor->step = nullptr;
    return 0;
}

// Holds the enemy on screen for 421 frames and conducts the attack by timer value. It just raises
// request bits; the turret and claw states pick them up when idle, so a request made while a part
// is busy waits its turn.
i32 twinclaw_step_hover(StepScriptCursor* cursor, void* record) {
    TwinClawRecord& t = rec(record);
    if (!(cursor->flags & 1)) {
        cursor->flags |= 1;
        t.step_timer = 0;
        t.travel_speed = 0;
        t.hover = 1;
        t.bank_target = 0;
    }
    const i16 timer = t.step_timer;
    auto claws = [&t](u32 set, u32 clear) {
        for (TwinClawArm& a : t.arms) a.claw.flags = (a.claw.flags & ~clear) | set;
    };
    switch (timer) {
        case 0:
            t.turret_flags |= kTurretTracking;
            claws(kClawOpen, 0);
            break;
        case 60:
        case 225:
        case 285: t.turret_flags |= kTurretBurst; break;
        case 75:
        case 210: claws(kClawFire, 0); break;
        // The salvo starts 10 frames before the step ends and so runs on into the departure.
        // Clearing the fire bit stops a claw that still has missiles to launch.
        case 410:
            t.turret_flags |= kTurretSalvo;
            claws(0, kClawFire);
            break;
        default: break;
    }
    if (timer > 60) t.bank_mode = 1;
    // A slow bob of about 205 frames a cycle, as 4,096 / 20 = 204.8, with at most 4,096 / 108 = 37
    // units a frame. It is written before the steering, whose easing truncates so small a value to
    // no change at smoothing 64.
    t.header.velocity[1] = sin_of(timer * 20) / 108;
    if (timer > 300) {
        const i16 x = t.screen[2][0];
        // After frame 300 the body drifts on at 4,352, 272 units a frame, if its centre has not
        // yet passed 50 pixels beyond the middle. Once set, the speed stays for the rest of the
        // step.
        if (t.side == 0 ? x < 50 : x > -50) {
            t.travel_speed = 4352;
            t.smoothing = 160;
        }
    }
    if (++t.step_timer > 420) cursor->step = nullptr;
    return 0;
}

i32 twinclaw_step_leave(StepScriptCursor* cursor, void* record) {
    TwinClawRecord& t = rec(record);
    EnemyRecord& e = t.header;
    if (!(cursor->flags & 1)) {
        cursor->flags |= 1;
        t.step_timer = 0;
        t.bank_target = t.side ? u16(-1792) : 1792;
        t.hover = 0;
        // Drops a pending fire request and closes the claws. A claw in its fire state sees the
        // cleared bit and goes through idle to the closing state.
        for (TwinClawArm& a : t.arms) a.claw.flags = (a.claw.flags & ~kClawFire) | kClawClose;
        t.heading = t.side ? 32768 : 0;
    }
    // Repeated each frame because a recoil begun in the hover may still be running; its last phase
    // sets mode 1, and this then takes it over. Modes 3 and 4 are left to finish.
    if (t.bank_mode == 1) t.bank_mode = 2;
    ++t.step_timer;
    if (t.step_timer >= 91) {
        t.travel_speed = 24576;
        t.smoothing = 160;
    }
    // Eases the z velocity toward -64 until z passes -8,192. The division truncates, so it settles
    // at -49, where (-49 + 64) / 16 is 0. After that z keeps the speed it has.
    if (t.step_timer >= 90 && e.position[2] >= -8192) e.velocity[2] -= (e.velocity[2] + 64) / 16;
    return 0;
}

// ---- Deaths ------------------------------------------------------------------------------------------

namespace {

// Replaces the movement script from the next frame on. The call made in the current frame still
// finishes its parts and drawing in twinclaw_run.
void twinclaw_core_death_start(TwinClawRecord& t) {
    t.death_counter = 0;
    t.death_phase = 0;
    t.body_flags |= kPartNoLockDamage;
    target_release_locks(&t.body_target);
    t.header.state = twinclaw_core_death;
}

// All three counters must be zero here: that combination is how the death state knows its first
// frame.
void twinclaw_arm_loss_start(TwinClawRecord& t) {
    t.body_flags |= kPartNoLockDamage;
    target_release_locks(&t.body_target);
    t.death_counter = 0;
    t.death_phase = 0;
    t.death_wait = 0;
    t.header.state = twinclaw_arm_loss_death;
}

// The burning body: explosions along it, sounds and debris.
void smoke(TwinClawRecord& t, i32 every, i32 bias) {
    if (!t.smoke) return;
    const i32 c = t.death_counter;
    const bool core = every == 5;
    if (c % every == 0) {
        const i32 x = 376 - rnd() * 512 / 32768, y = rnd() * 192 / 32768 - 96;
        const u32 size = core ? random_size(5, 4096, 90, bias) : random_size(40, 32768, 90, bias);
        explode_at(t, t.body_node, x, y, 0, size, kFlying, &t.body_target);
    }
    if (c % 16 == 0) {
        const i32 x = rnd() * 192 / 32768 - 96, y = rnd() * 192 / 32768 - 96;
        explode_at(t, t.body_node, x, y, 0, size_of(2048, bias), 1, &t.body_target);
    }
    if (c % 64 == 0) se_play(1, 40);
    if (c % 4 == 0) {
        LongVector at = body_position(t);
        at.x += rnd() * 6144 / 32768 - 3072;
        at.y += core ? rnd() * 6144 / 32768 - 3072 : rnd() * 4096 / 32768 - 2048;
        const i32 spin = rnd() * 4095 / 32768 + 14336;
        debris(t, at, 2048, spin, core ? -51 : -20, 3072, kDebrisStyle);
    }
}

}  // namespace

// The death after the turret is lost. The body keeps rolling at the bank speed it had, sinks in z
// by up to 128 a frame and slowly loses its sideways speed, while the counter sets off the other
// parts. The matrix is rebuilt before an explosion because the body has just moved.
i32 twinclaw_core_death(void* record) {
    TwinClawRecord& t = rec(record);
    EnemyRecord& e = t.header;
    e.angles[0] = u16(e.angles[0] + t.bank_speed);
    e.velocity[2] = std::max(e.velocity[2] - 4, -128);
    e.velocity[0] -= e.velocity[0] / 128;
    e.velocity[1] -= e.velocity[1] / 128;
    if (!(t.body_flags & kPartWorldHeld))
        for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    switch (++t.death_counter) {
        case 1: t.smoke = 1; break;
        case 10: {
            const u32 special = (t.turret_flags & kPartByLock) ? kSpecial : 0;
            twinclaw_body_matrix(t);
            const i32 x = rnd() / 128 - 128, y = rnd() * 3 / 1024 - 48;
            explode_at(t, t.body_node, x, y, 0, size_of(8192, -100),
                       kFlying | kFlash | special, &t.body_target);
            vibration_request(144, 12);
            break;
        }
        // The tail sheds its segments at counts 55, 63 and 71, one each 8 frames. The arms get
        // their signals at 60 and 64, since twinclaw_arm_fall waits for the final bit.
        case 55: t.tail.flags |= kTailBreak; break;
        case 60: t.arms[0].flags |= kArmFinal; break;
        case 64: t.arms[1].flags |= kArmFinal; break;
        case 65:
            twinclaw_body_matrix(t);
            final_blast(t);
            // The blast is the end of the movement: the wreck is fixed to the scenery, then hidden
            // 5 frames later under the explosion.
            e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
            t.smoke = 0;
            hold_body_in_world(t);
            break;
        case 70: t.body_flags |= kPartHidden; break;
        // The long wait lets the released arms finish their fall, blast and hiding, as ending the
        // record also ends their drawing.
        case 195: e.state = twinclaw_end_next_frame; return 1;
        default: break;
    }
    twinclaw_body_matrix(t);
    smoke(t, 5, -50);
    parts_and_draw(t);
    return 0;
}

// The death after an arm is lost. Phase 99 is a wait that hands over to a stored phase, and the
// order run is 0, 2, 3, 4, 5, 6, 10, 7, 8. The signs follow the lost side, so the body turns and
// banks the opposite way for the other arm.
i32 twinclaw_arm_loss_death(void* record) {
    TwinClawRecord& t = rec(record);
    EnemyRecord& e = t.header;
    const bool left_lost = !(t.body_flags & kBodyRightArmFirst);
    if (t.death_counter == 0 && t.death_phase == 0 && t.death_wait == 0) {
        t.smoke = 0;
        t.angle_y_speed = t.angle_z_speed = t.bank_speed = 0;
    }
    ++t.death_counter;
    // The count is stored in a byte, so it must not exceed 255. A wait of 30 passes 30 full
    // frames: the next phase runs on the 31st after the request.
    auto wait = [&t](i32 frames, u8 next) {
        t.death_wait = u8(frames);
        t.next_death_phase = next;
        t.death_phase = 99;
    };
    switch (t.death_phase) {
        case 0:
            t.angle_z_speed = left_lost ? 4 : -4;
            wait(30, 2);
            break;
        case 2:
            t.smoke = 1;
            // The turret was silenced with this bit cleared and has been idling in its explosion
            // state; setting the bit starts the explosion.
            t.turret_flags |= kTurretExplode;
            wait(38, 3);
            break;
        case 3:
            // Lets the burning arm make its last blast. The other arm is let go later, in phase 6.
            t.arms[left_lost ? 0 : 1].flags |= kArmFinal;
            t.angle_z_speed = left_lost ? 8 : -8;
            t.tail.flags |= kTailBreak;
            wait(20, 4);
            break;
        case 4:
            t.angle_y_speed = -16;
            t.death_phase = 5;
            t.death_wait = 0;
            break;
        case 5:
            if (e.velocity[1] > -192) e.velocity[1] -= 5;
            // The wait byte serves as an upward counter here, giving 21 frames in this phase.
            if (++t.death_wait > 20) t.death_phase = 6;
            break;
        case 6:
            t.smoke = 0;
            // The body must be fixed in the world before the other arm reacts to its drop bit, as
            // twinclaw_arm_drop copies the body's world point when there is one.
            hold_body_in_world(t);
            t.arms[left_lost ? 1 : 0].flags |= kArmDropAway;
            t.death_phase = 10;
            break;
        case 10:
            twinclaw_body_matrix(t);
            final_blast(t);
            wait(2, 7);
            break;
        case 7:
            t.body_flags |= kPartHidden;
            for (TwinClawArm& a : t.arms) a.flags |= kPartHidden;
            wait(50, 8);
            break;
        case 8: e.state = twinclaw_end_next_frame; return 1;
        case 99:
            if (t.death_wait == 0 || --t.death_wait == 0) t.death_phase = t.next_death_phase;
            break;
        default: break;
    }
    twinclaw_body_matrix(t);
    smoke(t, 10, -20);
    if (t.bank_mode != 2) {
        // The further z falls below -4,096, the steeper the bank. At -4,096 it is 0, at -12,288
        // the difference of 8,192 over 25,600 gives nearly 18 degrees, and the cap of 3,276 is 18
        // degrees.
        i32 target = std::clamp(fixed_atan2(-4096 - e.position[2], 25600) * 16, 0, 3276);
        if (left_lost) target = -target;
        t.bank_target = u16(target);
        e.angles[0] = u16(approach_value_limited(i16(e.angles[0]), i16(target), &t.bank_speed, 0xE0100));
    }
    e.angles[1] = u16(e.angles[1] + t.angle_y_speed);
    e.angles[2] = u16(e.angles[2] + t.angle_z_speed);
    // A held body takes its position from the world point, so neither position nor z velocity is
    // advanced any more; the turning above goes on.
    if (!(t.body_flags & kPartWorldHeld)) {
        e.position[0] += e.velocity[0];
        e.position[1] += e.velocity[1];
        e.velocity[2] = std::max(e.velocity[2] - 12, -192);
        e.position[2] += e.velocity[2];
    }
    parts_and_draw(t);
    return 0;
}

i32 twinclaw_end(void* record) {
    TwinClawRecord& t = rec(record);
    twinclaw_seal(&t);
    twinclaw_free_models(t);
    t.header.state = nullptr;
    return 0;
}

// ---- Turret ------------------------------------------------------------------------------------------

namespace {

constexpr i32 kTurretTurn = 0xF09F4;  // limit 2,548, easing 15
// About 6 degrees of 65,536 a turn.
constexpr i16 kAimClose = 1091;

// Turns the turret toward the aim target: the remaining error (0x7FFF
// while tracking is off).
i32 twinclaw_turret_aim(TwinClawRecord& t) {
    // The large value stands for not aimed: it fails the closeness test in twinclaw_turret_wait,
    // so with tracking off that state goes on by its time limit alone.
    if (!(t.turret_flags & kTurretTracking)) return 0x7FFF;
    node_rotate_z(t.turret_node, t.turret_angle);
    // The muzzle far along the barrel, as the aim sees it.
    const Matrix& w = world_of(t.turret_node);
    // The muzzle point (-180, 0, 88) of twinclaw_turret_fire already times 32, so aim and shots
    // start from the same place.
    const LongVector far{-5760, 0, 2816};
    LongVector muzzle;
    apply_matrix_long(&w, &far, &muzzle);
    muzzle.x += w.t[0] * 32;
    muzzle.y += w.t[1] * 32;
    muzzle.z += w.t[2] * 32;
    LongVector on_screen = muzzle;
    project_to_playfield_screen(&on_screen, &muzzle);
    const PlayerRecord& p = *t.aim;
    // The barrel points along -x, hence the half turn of 2,048, and the turret angle is relative
    // to the body, hence the subtraction. The 16-bit wrap picks the shorter way round. With the
    // body at 16,384 and the player at 3,072 of 4,096, the result is 16,384 - 16,384 = 0.
    i32 wanted = i16(u16((fixed_atan2(p.y - on_screen.y, p.x - on_screen.x) - 2048) * 16 - t.header.angles[2]));
    wanted = std::clamp<i32>(wanted, -kTwinClawTurretLimit, kTwinClawTurretLimit);
    i32 angle = approach_value_limited(i16(t.turret_angle), i16(wanted), &t.turret_speed, kTurretTurn);
    // The easing may carry the angle past the stop. The speed is cleared as well, or the stored
    // speed would push against the stop and delay the turn back.
    if (angle > kTwinClawTurretLimit || angle < -kTwinClawTurretLimit) {
        angle = std::clamp<i32>(angle, -kTwinClawTurretLimit, kTwinClawTurretLimit);
        t.turret_speed = 0;
    }
    t.turret_angle = u16(angle);
    return wanted - angle;
}

// Leaves the node turned to the shot's angle; the next aim or draw sets it again from
// turret_angle. The shot's direction adds the body's angle and a half turn for the barrel along
// -x.
void twinclaw_turret_fire(TwinClawRecord& t, u16 angle) {
    node_rotate_z(t.turret_node, angle);
    LongVector muzzle = node_point(t.turret_node, -180, 0, 88);
    LongVector at = muzzle;
    project_to_playfield_screen(&at, &muzzle);
    const AnglePair pair{u16(t.header.angles[2] + angle - 32768), 0};
    const i16 speed = i16(1 + rank_lerp(0, 1) + ((rnd() * 3) >> 15));
    spawn_shot(0, &at, 5, &pair, speed, u16(-50), 0);
}

void turret_shot(TwinClawRecord& t) {
    // k runs from 0 to 11, and 0x40000 / 360 is 4 degrees of 65,536 a turn, so the scatter goes
    // from -24 to +20 degrees in steps of 4.
    const i32 k = (rnd() * 3) >> 13;
    twinclaw_turret_fire(t, u16(t.turret_angle + ((k - 6) * 0x40000) / 360));
    --t.shots_left;
    // The callers fire when the count drops below 0, so 3 means one shot each 4 frames.
    t.shot_delay = 3;
}

// The turret's damage: 1 when it died this frame (its state changed).
i32 twinclaw_turret_damage(TwinClawRecord& t) {
    LockTarget& target = t.turret_target;
    CollisionShape& sphere = t.turret_sphere;
    // An enemy that carries an item is worth double.
    const u32 top = t.header.parameter & kItemBitsMask;
    const u32 score = top ? 2000 : 1000;
    const LongVector at{t.turret_position[0], t.turret_position[1], t.turret_position[2]};
    const bool lock_hit = !(t.turret_flags & kPartNoLockDamage) && (target.frame_flags & kTargetKillerMask);
    if (lock_hit) {
        target.hit_points -= target.damage;
        // The turret dies when its points go below 0; at exactly 0 it still lives. Lock and shot
        // damage draw on the same points, with the lock checked first, so it gets the credit when
        // both hit in one frame.
        if (target.hit_points < 0) {
            first_kill(t);
            enemy_destroyed_by_lock(&t.header, target.frame_flags, 0x10000);
            const u32 award = target_award_score(&target, score);
            item_drop(&at, t.header.parameter, i32(award));
            // Remembered for the explosions here and in twinclaw_core_death, which take the
            // special form after a lock kill.
            t.turret_flags |= kPartByLock;
            target_release_locks(&target);
            return turret_go(t, twinclaw_turret_destroyed);
        }
    }
    const bool shot_hit = !(t.turret_flags & kPartNoShapeDamage) && (sphere.result & 3);
    if (shot_hit) {
        target.hit_points -= sphere.damage;
        if (target.hit_points < 0) {
            first_kill(t);
            const u32 award = shape_award_score(&sphere, score);
            item_drop(&at, t.header.parameter, i32(award));
            enemy_destroyed_by_shot(&t.header, sphere.result, 0x10000);
            target_release_locks(&target);
            return turret_go(t, twinclaw_turret_destroyed);
        }
    }
    // This bit is the hit signal for the body and the tail, both of which flash along with the
    // turret.
    if (lock_hit || shot_hit) t.body_flags |= kBodyTurretHit;
    else t.body_flags &= ~kBodyTurretHit;
    model_parts_flash_pairs(&t.turret_flash, &t.turret_model, lock_hit || shot_hit, kPartFlashPairs, kPart0);
    return 0;
}

}  // namespace

i32 twinclaw_turret_init(TwinClawRecord* t) {
    const LongVector* at = reinterpret_cast<const LongVector*>(t->turret_position);
    // Shape and target are given the address of turret_position, which twinclaw_draw refreshes
    // before it submits them.
    shape_init_sphere(&t->turret_sphere, at, 3072);
    target_init(&t->turret_target, at, kTwinClawTurretHitPoints, 24);
    t->turret_target.chain = 0;
    t->turret_flags = 0;
    t->turret_flash = -1;
    t->aim_wait = 1;
    t->turret_angle = 0;
    t->turret_speed = 0;
    t->aim = &g_players[0];
    return turret_go(*t, twinclaw_turret_wait);
}

// Holds the first burst until the turret points within 6 degrees of the player or 60 frames have
// passed since the request. The request bit stays set, so idle goes straight on to the burst in
// the same frame.
i32 twinclaw_turret_wait(TwinClawRecord* t) {
    const i32 error = twinclaw_turret_aim(*t);
    if (t->turret_flags & kTurretBurst) {
        ++t->aim_wait;
        if (t->aim_wait > 60 || std::abs(error) <= kAimClose) {
            t->aim_wait = 1;
            return turret_go(*t, twinclaw_turret_idle);
        }
    }
    return twinclaw_turret_damage(*t);
}

// The hub of the turret's states: requests are served burst before salvo, and none while tracking
// is off. Each request stays set until its own state clears it.
i32 twinclaw_turret_idle(TwinClawRecord* t) {
    if (!(t->turret_flags & kTurretTracking)) return turret_go(*t, twinclaw_turret_return);
    if (t->turret_flags & kTurretBurst) return turret_go(*t, twinclaw_turret_burst);
    if (t->turret_flags & kTurretSalvo) return turret_go(*t, twinclaw_turret_salvo);
    twinclaw_turret_aim(*t);
    // Falls back to the first player when the current aim is inactive, and on each 180th frame in
    // any case.
    if (!(t->aim->active && t->frame_counter % 180 != 0)) t->aim = &g_players[0];
    return twinclaw_turret_damage(*t);
}

i32 twinclaw_turret_return(TwinClawRecord* t) {
    if (t->turret_flags & kTurretTracking) return turret_go(*t, twinclaw_turret_idle);
    t->turret_angle = u16(approach_value_limited(i16(t->turret_angle), 0, &t->turret_speed, 0x104FA));
    return twinclaw_turret_damage(*t);
}

// Fires with the turret held still, since this state does not call the aim. The count goes from 2
// to 10 with the rank, one shot each 4 frames beginning at once.
i32 twinclaw_turret_burst(TwinClawRecord* t) {
    if (entering(t->turret_flags)) {
        t->shots_left = i16(rank_lerp3(2, 6, 10));
        t->shot_delay = 0;
    }
    if (!(t->turret_flags & kTurretBurst)) return turret_go(*t, twinclaw_turret_idle);
    if (--t->shot_delay < 0) {
        turret_shot(*t);
        if (t->shots_left <= 0) {
            // The request must be cleared or idle would start the burst again. The damage check
            // comes last, so if the turret dies in this frame its state replaces the idle one set
            // here.
            t->turret_flags &= ~kTurretBurst;
            turret_go(*t, twinclaw_turret_idle);
        }
    }
    return twinclaw_turret_damage(*t);
}

i32 twinclaw_turret_salvo(TwinClawRecord* t) {
    auto reload = [t] {
        // The draw gives 0 to 19 and the mask rounds down to a multiple of 4, so a pause is 40,
        // 44, 48, 52 or 56 frames. It comes before the first volley too.
        t->salvo_wait = i16((((rnd() * 5) >> 13) & ~3) + 40);
        t->shots_left = i16(rank_lerp(2, 4));
    };
    if (entering(t->turret_flags)) {
        t->shot_delay = 0;
        t->salvo_volley = 0;
        reload();
    }
    if (!(t->turret_flags & kTurretSalvo)) return turret_go(*t, twinclaw_turret_idle);
    if (t->salvo_wait > 0) --t->salvo_wait;
    if (t->salvo_wait == 0) {
        if (t->shots_left > 0) {
            if (--t->shot_delay < 0) turret_shot(*t);
        } else if (++t->salvo_volley >= 3) {
            t->turret_flags &= ~kTurretSalvo;
            turret_go(*t, twinclaw_turret_idle);
        } else {
            reload();
        }
    }
    twinclaw_turret_aim(*t);
    return twinclaw_turret_damage(*t);
}

// The turret is the enemy's core: its loss brings down all the rest. Both arms are released and
// whole claws are broken without an explosion of their own. Tail and arms run after the turret, so
// their new states begin in this same frame.
i32 twinclaw_turret_destroyed(TwinClawRecord* t) {
    t->turret_flags |= kTurretExplode;
    for (TwinClawArm& a : t->arms) {
        arm_go(a, twinclaw_arm_release);
        if (!a.claw.broken) claw_go(a.claw, twinclaw_claw_break_silent);
    }
    twinclaw_seal(t);
    twinclaw_core_death_start(*t);
    t->tail.state = twinclaw_tail_break;
    return turret_go(*t, twinclaw_turret_explode);
}

// Used when an arm was lost first. Clearing the explode bit makes the explosion state wait until
// the arm-loss death sets it again; clearing the entered bit makes sure the blast has its first
// frame.
i32 twinclaw_turret_silence(TwinClawRecord* t) {
    t->turret_flags = (t->turret_flags | kPartSealed) & ~(kPartEntered | kTurretExplode);
    target_release_locks(&t->turret_target);
    t->turret_state = twinclaw_turret_explode;
    return 1;
}

i32 twinclaw_turret_explode(TwinClawRecord* t) {
    if (t->turret_flags & kTurretExplode) {
        if (entering(t->turret_flags)) {
            t->explode_timer = 1;
            const u32 special = (t->turret_flags & kPartByLock) ? kSpecial : 0;
            explode_at(*t, t->turret_node, 0, 0, 0, size_of(5324, -10), kFlash | kQuiet | special, &t->turret_target);
            explode_at(*t, t->turret_node, 0, 0, 0, size_of(2048, -50), 1, &t->turret_target);
            vibration_request(128, 4);
        }
        // The timer starts at 1 and is raised in the same frame, so debris flies at 9 and 18 and
        // the turret disappears at 11, behind the blast.
        ++t->explode_timer;
        if (t->explode_timer > 10) t->turret_flags |= kPartHidden;
        if (t->explode_timer < 20 && t->explode_timer % 9 == 0) {
            const i32 d = rnd() / 128 - 128;
            debris(*t, node_point(t->turret_node, d - 60, d, 88), 1024, 16384, 0, 2048, kDebrisStyle);
        }
    }
    return twinclaw_turret_damage(*t);
}

// ---- Tail --------------------------------------------------------------------------------------------

namespace {
void tail_flash(TwinClawTail& tail, const TwinClawRecord& t) {
    model_parts_flash_pairs(&tail.flash_state, tail.segments, (t.body_flags & kBodyTurretHit) != 0, kTailFlashPairs,
                            kTailParts);
}
}  // namespace

i32 twinclaw_tail_init(TwinClawTail* tail, TwinClawRecord*) {
    for (i32 k = 0; k < 3; ++k) {
        tail->angle[k] = tail->target[k] = 0;
        tail->speed[k] = 0;
    }
    tail->flags = 0;
    tail->flash_state = -1;
    tail->state = twinclaw_tail_sway;
    return 1;
}

// The tail trails against the sideways movement. Speeds up to 256 have no effect; at 768 the
// remainder of 512 gives 3,640 x 512 / 768 = 2,426, about 13 degrees a joint, and the limit of
// 3,640 is 20. As the joints add up, the tip turns three times that far.
i32 twinclaw_tail_sway(TwinClawTail* tail, TwinClawRecord* t) {
    const i32 v = t->header.velocity[0];
    const i32 s = std::clamp(std::abs(v) - 256, 0, 768) * (v < 0 ? -1 : 1);
    for (i32 k = 0; k < 3; ++k) {
        tail->target[k] = u16(-(3640 * s) / 768);
        tail->angle[k] = u16(approach_value_packed(i16(tail->angle[k]), i16(tail->target[k]), &tail->speed[k], 127));
    }
    tail_flash(*tail, *t);
    return 0;
}

// Stops the animation and waits in the next state; the segments stay on until the death sequence
// sets the break bit.
i32 twinclaw_tail_break(TwinClawTail* tail, TwinClawRecord*) {
    tail->break_timer = 0;
    tail->flags |= kTailFrozen | kPartNoLockDamage;
    tail->state = twinclaw_tail_breaking;
    return 1;
}

i32 twinclaw_tail_breaking(TwinClawTail* tail, TwinClawRecord* t) {
    if (tail->flags & kTailBreak) {
        // One segment goes each 8 frames, from the body outward. The timer counts just while the
        // break bit is set, and past the third segment nothing more happens.
        const i32 k = tail->break_timer / 8;
        if (tail->break_timer % 8 == 0 && k < 3) {
            const i32* m = g_camera_state.motion_camera;
            const LongVector v{m[0] / 4, m[1] / 4, m[2] / 4};
            part_explosion_spawn(-180, 0, 0, &world_of(tail->nodes[k]), &v, 3072, narrow(*t) | kQuiet,
                                 &t->body_target);
            tail->flags |= kTailHiddenFirst << k;
        }
        ++tail->break_timer;
    }
    for (i32 k = 0; k < 3; ++k) {
        // Each joint takes a third of the body's turn away from 16,384, so the tip goes on
        // pointing the way the body first lay. With the body at 15,484 the difference of 900 gives
        // 300 a joint.
        tail->target[k] = u16((16384 - i32(t->header.angles[2])) / 3);
        tail->angle[k] = u16(approach_value_limited(i16(tail->angle[k]), i16(tail->target[k]), &tail->speed[k], 127));
    }
    tail_flash(*tail, *t);
    return 0;
}

// ---- Arms ------------------------------------------------------------------------------------------

namespace {

void twinclaw_claw_run(TwinClawArm& a, TwinClawRecord& t) { run_part(&a.claw, &t, a.claw.state); }

// The arm's damage: 1 when it died this frame.
i32 twinclaw_arm_damage(TwinClawArm& a, TwinClawRecord& t) {
    LockTarget& target = a.target;
    // The arm has a lock target but no collision sphere, so shots cannot hurt it. As its target is
    // not updated until the claw is broken, the claw has to go first.
    const bool hit = !(a.flags & kPartNoLockDamage) && (target.frame_flags & kTargetKillerMask);
    if (hit) {
        target.hit_points -= target.damage;
        if (target.hit_points < 0) {
            first_kill(t);
            enemy_destroyed_by_lock(&t.header, target.frame_flags, 0x10000);
            target_award_score(&target, 1000);
            a.flags |= kPartByLock;
            target_release_locks(&target);
            return arm_go(a, twinclaw_arm_destroyed);
        }
    }
    model_parts_flash_pairs(&a.flash_state, &a.model, hit, kPartFlashPairs, kPart0);
    // Only a broken claw lays the arm open to the locks.
    if (!(a.flags & kPartNoLockDamage) && a.claw.broken) {
        const LongVector p = node_point(a.node, 200, 200 * side_sign(a.flags), 0);
        a.target_position[0] = p.x;
        a.target_position[1] = p.y;
        a.target_position[2] = p.z;
        target_update(&target);
    }
    return 0;
}

// Frames of a phase machine: phase 99 waits, then takes the next phase.
bool waiting(TwinClawArm& a) {
    // The frame in which the count reaches 0 still returns true, so the next phase starts one
    // frame later.
    if (a.phase != 99) return false;
    if (a.wait == 0 || --a.wait == 0) a.phase = a.next_phase;
    return true;
}
void arm_wait(TwinClawArm& a, i32 frames, u8 next) {
    a.wait = u8(frames);
    a.next_phase = next;
    a.phase = 99;
}
void arm_blast(TwinClawArm& a, TwinClawRecord& t, i32 strength) {
    explode_at(t, a.node, 0, 420 * side_sign(a.flags), 0, size_of(10240, -100), kFlying | kFlash, &a.target);
    se_play(1, 40);
    vibration_request(u8(strength), 8);
}
void leave_body(TwinClawArm& a, TwinClawRecord& t) {
    // Once the arm is a root it no longer inherits the body's rotation; without this sum it would
    // snap to a different attitude. Call it once per arm, and read any node point that is needed
    // before the next drawing moves the node.
    for (int i = 0; i < 3; ++i) a.angles[i] = u16(a.angles[i] + t.header.angles[i]);
    a.flags |= kArmLeftBody;
}

}  // namespace

i32 twinclaw_arm_init(TwinClawArm* a, TwinClawRecord*) {
    // Copies the side bit into the claw's own flags, so the arm's side must be set before this
    // state runs, as twinclaw_run does.
    a->claw.flags = a->flags;
    a->claw.state = twinclaw_claw_init;
    target_init(&a->target, reinterpret_cast<const LongVector*>(a->target_position), kTwinClawArmHitPoints, 24);
    a->flash_state = -1;
    a->smoke = 0;
    a->angle_speed[0] = a->angle_speed[1] = a->angle_speed[2] = 0;
    a->angles[0] = a->angles[1] = a->angles[2] = 0;
    return arm_go(*a, twinclaw_arm_idle);
}

i32 twinclaw_arm_idle(TwinClawArm* a, TwinClawRecord* t) {
    // The claw goes first, so one broken in this frame opens its arm to the locks at once through
    // arm_damage.
    twinclaw_claw_run(*a, *t);
    if (twinclaw_arm_damage(*a, *t)) return 1;
    if (a->claw.broken && a->smoke == 1) {
        if (a->smoke_counter % 3 == 0)
            debris(*t, node_origin(a->claw.jaw_nodes[1]), 2048, rnd() * 4095 / 32768 + 14336, 0, 2048, 0x1F804);
        // The stump throws debris each third frame until the counter reaches 90, then smoke
        // becomes 2 and it stops for good.
        if (++a->smoke_counter >= 90) a->smoke = 2;
    }
    return 0;
}

// Turns the loss of one arm into the death of the enemy. This arm burns as a wreck, the other
// hangs on until it is dropped, and a whole claw on it is broken silently. The turret has already
// run in this frame, so its silence takes effect in the next.
i32 twinclaw_arm_destroyed(TwinClawArm* a, TwinClawRecord* t) {
    TwinClawArm& other = other_arm(*t, *a);
    arm_go(other, twinclaw_arm_drop_start);
    other.flags |= kPartSealed;
    if (!other.claw.broken) claw_go(other.claw, twinclaw_claw_break_silent);
    if (right_side(a->flags)) t->body_flags |= kBodyRightArmFirst;
    twinclaw_arm_loss_start(*t);
    t->tail.state = twinclaw_tail_break;
    t->turret_state = twinclaw_turret_silence;
    twinclaw_seal(t);
    a->phase = 0;
    a->counter = 0;
    return arm_go(*a, twinclaw_arm_wreck);
}

// One blast, then burning along the arm until the death sequence sets the final bit, a large
// blast, and hiding 4 frames later. The arm stays on the body all the while, as it does not call
// leave_body.
i32 twinclaw_arm_wreck(TwinClawArm* a, TwinClawRecord* t) {
    const i32 s = side_sign(a->flags);
    switch (a->phase) {
        case 0: {
            const u32 special = (a->flags & kPartByLock) ? kSpecial : 0;
            explode_at(*t, a->node, 200, 200 * s, 0, size_of(8192, 0), special, &a->target);
            explode_at(*t, a->node, 200, 200 * s, 0, size_of(3276, 0), 1, &a->target);
            vibration_request(128, 4);
            a->phase = 1;
            break;
        }
        case 1:
            ++a->counter;
            if (a->counter % 5 == 0) {
                const i32 x = rnd() * 45 / 8192, y = s * (rnd() * 560 / 32768);
                explode_at(*t, a->node, x, y, 0, random_size(5, 8192, 100, 0), kFlying, &a->target);
            }
            if (a->counter % 15 == 0) {
                const i32 x = rnd() * 15 / 2048, y = s * (rnd() * 420 / 32768 + 168);
                explode_at(*t, a->node, x, y, 0, size_of(1638, 0), 1, &a->target);
            }
            if (a->flags & kArmFinal) a->phase = 2;
            break;
        case 2:
            explode_at(*t, a->node, 0, 420 * s, 0, size_of(9420, -100), kFlying | kFlash, &a->target);
            se_play(1, 40);
            vibration_request(144, 8);
            a->counter = 0;
            a->phase = 3;
            break;
        case 3:
            if (++a->counter >= 4) {
                a->flags |= kPartHidden;
                a->phase = 4;
            }
            break;
        default: break;
    }
    twinclaw_arm_damage(*a, *t);
    twinclaw_claw_run(*a, *t);
    return 0;
}

i32 twinclaw_arm_drop_start(TwinClawArm* a, TwinClawRecord*) {
    a->flags |= kPartSealed;
    a->phase = 0;
    a->counter = 0;
    return arm_go(*a, twinclaw_arm_drop);
}

// The arm still attached when the other one was destroyed. It hangs in phase 0 until a final or
// drop bit comes, then is fixed in the world, explodes after 4 frames and is hidden 3 frames after
// that.
i32 twinclaw_arm_drop(TwinClawArm* a, TwinClawRecord* t) {
    if (!waiting(*a)) {
        switch (a->phase) {
            case 0:
                if (a->flags & (kArmFinal | kArmDropAway)) {
                    for (int i = 0; i < 3; ++i) a->velocity[i] = g_camera_state.motion[i];
                    a->angle_speed[1] = i16(-32 - rnd() / 1024);
                    a->phase = 1;
                }
                break;
            case 1:
                // An attached arm has no offset from the body, so the body's world point is also
                // the arm's origin and can be copied exactly.
                if (t->body_flags & kPartWorldHeld) {
                    for (int i = 0; i < 3; ++i) a->world_held[i] = t->world_held[i];
                } else {
                    hold_in_world(node_origin(a->node), a->world_held);
                }
                leave_body(*a, *t);
                a->flags |= kPartWorldHeld;
                arm_wait(*a, 4, 2);
                break;
            case 2:
                arm_blast(*a, *t, 128);
                arm_wait(*a, 3, 3);
                break;
            case 3:
                a->flags |= kPartHidden;
                a->phase = 4;
                break;
            default: break;
        }
    }
    // What is added before phase 1 does not matter, since that phase overwrites the point. The
    // speed loses an eighth a frame; the shift takes a negative speed down to 0 but leaves a
    // positive one below 8 as it is.
    for (int i = 0; i < 3; ++i) {
        a->world_held[i] += a->velocity[i];
        a->velocity[i] -= a->velocity[i] >> 3;
    }
    a->angles[2] = u16(a->angles[2] + a->angle_speed[2]);
    a->angles[1] = u16(a->angles[1] + a->angle_speed[1]);
    twinclaw_claw_run(*a, *t);
    twinclaw_arm_damage(*a, *t);
    return 0;
}

// Clears the motion but leaves the arm on the body. twinclaw_arm_fall holds it there until its
// final bit, which the core death sets at a different count for each arm.
i32 twinclaw_arm_release(TwinClawArm* a, TwinClawRecord*) {
    a->flags |= kPartSealed;
    a->phase = 0;
    a->counter = 0;
    for (int i = 0; i < 3; ++i) {
        a->velocity[i] = 0;
        a->angle_speed[i] = 0;
    }
    return arm_go(*a, twinclaw_arm_fall);
}

// The falling arm's smoke trail: its length, then each frame's puffs along
// the arm, the offset drifting outward.
void twinclaw_arm_fall_timer(TwinClawArm& a) {
    // r is 0 to 3, giving 23, 25, 27 or 29 frames.
    const i32 r = rnd() >> 13;
    a.counter = i16((r + 21) % 5 + r + 22);
    a.trail_offset = 0;
}

// The larger puffs start from an offset that grows by 28 a frame toward the arm's end, so the fire
// seems to travel outward. The counter runs down in the caller and sets the rhythm.
void twinclaw_arm_smoke(TwinClawArm& a, TwinClawRecord& t) {
    if (a.counter % 5 == 0) {
        const i32 x = 120 + rnd() * 5 / 2048, y = rnd() * 5 / 1024 + a.trail_offset - 80;
        explode_at(t, a.node, x, y, 0, random_size(5, 8192, 100, -20), kFlying, &a.target);
    }
    if (a.counter % 11 == 0) {
        const i32 x = 120 + rnd() * 5 / 2048, y = rnd() * 75 / 2048 - 600;
        explode_at(t, a.node, x, y, 0, size_of(1228, 0), 1, &a.target);
    }
    if (a.counter % 64 == 0) se_play(1, 40);
    a.trail_offset = i16(a.trail_offset + (right_side(a.flags) ? -28 : 28));
}

// An arm torn off by the core death. It waits for its bit, flies off on its own with smoke, burns
// harder, then is fixed in the world for the blast and hidden.
i32 twinclaw_arm_fall(TwinClawArm* a, TwinClawRecord* t) {
    const bool right = right_side(a->flags);
    const i32 s = side_sign(a->flags);
    if (!waiting(*a)) {
        switch (a->phase) {
            case 0:
                if (a->flags & kArmFinal) a->phase = 1;
                break;
            case 1: {
                // The origin is read while the arm still hangs from the body, so it starts its own
                // flight where it was last drawn.
                const LongVector p = node_origin(a->node);
                a->position[0] = p.x;
                a->position[1] = p.y;
                a->position[2] = p.z;
                leave_body(*a, *t);
                const i32 d = rnd() / 128;
                a->angle_speed[2] = i16(right ? 12 : -12);
                a->angle_speed[0] = i16(right ? -12 : 12);
                // The right arm goes toward +x at 32 to 47 a frame and the left one toward -x,
                // with the spin mirrored to match. Both drift in -y at 128 to 319.
                a->velocity[0] = right ? d / 16 + 32 : -32 - d / 16;
                a->angle_speed[1] = 8;
                a->velocity[2] = -256;
                a->velocity[1] = -128 - (3 * d) / 4;
                twinclaw_arm_fall_timer(*a);
                a->phase = 2;
                twinclaw_arm_smoke(*a, *t);
                break;
            }
            case 2:
                twinclaw_arm_smoke(*a, *t);
                if (--a->counter < 1) {
                    // The right arm burns 15 to 17 frames and the left 10 to 12, which spreads out
                    // the two blasts.
                    a->counter = i16((right ? 15 : 10) + rnd() * 3 / 32768);
                    a->phase = 3;
                }
                break;
            case 3:
                if (a->counter % 4 == 0) {
                    const i32 x = 120 + rnd() * 5 / 2048, y = s * (rnd() * 420 / 32768 + 210);
                    explode_at(*t, a->node, x, y, 0, random_size(20, 32768, 100, -30), kFlying, &a->target);
                }
                if (a->counter % 2 == 0) {
                    const i32 x = 120 + rnd() * 5 / 2048, y = rnd() * 1200 / 32768 - 480;
                    const i32 speed = rnd() / 32 + 1792, spin = rnd() * 4095 / 32768 + 14336;
                    debris(*t, node_point(a->node, x, y, 0), speed, spin, -10, 3276, kDebrisStyle);
                }
                if (a->counter % 64 == 0) se_play(1, 40);
                if (--a->counter < 1) a->phase = 4;
                break;
            case 4:
                // The flight so far was in playfield terms. The point is turned into a world point
                // once, and from then on draw_arm uses that, so `position` is no longer advanced
                // below.
                hold_in_world({a->position[0], a->position[1], a->position[2]}, a->world_held);
                a->flags |= kPartWorldHeld;
                arm_blast(*a, *t, 176);
                a->counter = 1;
                a->phase = 5;
                break;
            case 5:
                if (++a->counter == 6) a->flags |= kPartHidden;
                break;
            default: break;
        }
    }
    if (!(a->flags & kPartWorldHeld))
        for (int i = 0; i < 3; ++i) a->position[i] += a->velocity[i];
    for (int i = 0; i < 3; ++i) a->angles[i] = u16(a->angles[i] + a->angle_speed[i]);
    twinclaw_claw_run(*a, *t);
    twinclaw_arm_damage(*a, *t);
    return 0;
}

// ---- Claws -----------------------------------------------------------------------------------------

namespace {

// The claw's damage: 1 when it broke this frame.
i32 twinclaw_claw_damage(TwinClawClaw& c, TwinClawRecord&) {
    const bool lock_hit = !(c.flags & kPartNoLockDamage) && (c.target.frame_flags & kTargetKillerMask);
    if (lock_hit) {
        c.target.hit_points -= c.target.damage;
        if (c.target.hit_points < 0) {
            target_award_score(&c.target, 1000);
            c.flags |= kPartByLock;
            target_release_locks(&c.target);
            return claw_go(c, twinclaw_claw_destroyed);
        }
    }
    const bool shot_hit = !(c.flags & kPartNoShapeDamage) && (c.sphere.result & 3);
    if (shot_hit) {
        c.target.hit_points -= c.sphere.damage;
        if (c.target.hit_points < 0) {
            shape_award_score(&c.sphere, 1000);
            return claw_go(c, twinclaw_claw_destroyed);
        }
    }
    model_parts_flash_pairs(&c.flash_state, &c.jaws[0], lock_hit || shot_hit, kPartFlashPairs, kPart0);
    return 0;
}

// True when both jaws stand exactly on their angles, which is what ends opening and closing. The
// angles are eased as signed values, so 57,344 counts as -8,192 and is reached the short way.
bool jaws_toward(TwinClawClaw& c, u16 a0, u16 a1, i16 limit) {
    c.jaw_angle[0] = u16(approach_value_packed(i16(c.jaw_angle[0]), i16(a0), &c.jaw_speed[0], limit));
    c.jaw_angle[1] = u16(approach_value_packed(i16(c.jaw_angle[1]), i16(a1), &c.jaw_speed[1], limit));
    return c.jaw_angle[0] == a0 && c.jaw_angle[1] == a1;
}

void claw_broken(TwinClawClaw& c, TwinClawRecord& t) {
    c.broken = 1;
    // Starts the debris at the arm's stump. Setting `broken` above is also what lets the arm's
    // target be updated.
    arm_of(t, c).smoke = 1;
    c.flags |= kPartSealed;
    target_release_locks(&c.target);
}

}  // namespace

i32 twinclaw_claw_init(TwinClawClaw* c, TwinClawRecord*) {
    const LongVector* at = reinterpret_cast<const LongVector*>(c->position);
    shape_init_sphere(&c->sphere, at, 6144);
    target_init(&c->target, at, kTwinClawClawHitPoints, 24);
    c->target.chain = 0;
    c->broken = 0;
    c->flash_state = -1;
    c->jaw_angle[0] = c->jaw_angle[1] = 0;
    c->jaw_speed[0] = c->jaw_speed[1] = 0;
    c->visible = 3;
    c->phase = 0;
    return claw_go(*c, twinclaw_claw_idle);
}

// Requests are served in the order open, close, fire. The sounds belong here and not in the next
// states, which run for many frames without a first-frame test.
i32 twinclaw_claw_idle(TwinClawClaw* c, TwinClawRecord* t) {
    if (c->flags & kClawOpen) {
        se_play(3, 4);
        return claw_go(*c, twinclaw_claw_open);
    }
    if (c->flags & kClawClose) {
        se_play(3, 5);
        return claw_go(*c, twinclaw_claw_close);
    }
    if (c->flags & kClawFire) return claw_go(*c, twinclaw_claw_fire);
    return twinclaw_claw_damage(*c, *t);
}

i32 twinclaw_claw_open(TwinClawClaw* c, TwinClawRecord* t) {
    // A lock can hurt the claw from the moment it starts to open.
    c->flags &= ~kPartNoLockDamage;
    const bool right = right_side(c->flags);
    // The first jaw swings 45 degrees and the second 15 the other way, mirrored by side: 57,344 is
    // -8,192 and 62,806 is -2,730.
    if (jaws_toward(*c, right ? 8192 : 57344, right ? 62806 : 2730, 910)) {
        c->flags &= ~kClawOpen;
        claw_go(*c, twinclaw_claw_idle);
    }
    return twinclaw_claw_damage(*c, *t);
}

i32 twinclaw_claw_close(TwinClawClaw* c, TwinClawRecord* t) {
    if (jaws_toward(*c, 0, 0, 728)) {
        c->flags &= ~kClawClose;
        claw_go(*c, twinclaw_claw_idle);
    }
    return twinclaw_claw_damage(*c, *t);
}

i32 twinclaw_claw_fire(TwinClawClaw* c, TwinClawRecord* t) {
    const bool right = right_side(c->flags);
    if (entering(c->flags)) {
        c->missiles_left = i16(rank_lerp_split(1, 1, 3, 6));
        c->missile_delay = 0;
        c->missile_index = 0;
        // The two sides mirror each other: the left starts at 34,588, 10 degrees past the half
        // turn, and steps by +910, about 5 degrees; the right starts at -1,820, which is -10
        // degrees, and steps by -910.
        c->missile_angle = right ? 63716 : 34588;
        c->missile_step = right ? 64626 : 910;
    }
    if (!(c->flags & kClawFire)) return claw_go(*c, twinclaw_claw_idle);
    if (--c->missile_delay < 0) {
        if (c->missiles_left > 0) {
            --c->missiles_left;
            LongVector muzzle = node_point(c->jaw_nodes[0], -260, 0, 12);
            LongVector at = muzzle;
            const u32 p = t->header.parameter;
            // Missiles need a rank of 96 or the early bit, and the no-missiles bit beats both.
            // When they are barred the count and delays still run, so the claw spends the same
            // time in this state.
            const bool allowed = !(p & kTwinClawNoMissiles) && (g_rank >= 96 || (p & kTwinClawEarlyMissiles));
            if (project_to_playfield_screen(&at, &muzzle) && allowed) {
                const AnglePair pair{0, 0};
                // The last argument packs the top byte of the angle over 3 x index + 25. The first
                // left missile has 34,588 = 0x871C and 25, which gives 0x8719; the next ones carry
                // 28 and 31 in the low byte.
                spawn_shot(i32(stage_type_id(kHomingMissileShotRow)), &at, 5, &pair, 0, 0,
                           (c->missile_angle & 0xFF00) | u32(3 * c->missile_index + 25));
            }
            c->missile_angle = u16(c->missile_angle + c->missile_step);
            ++c->missile_index;
            c->missile_delay = i16(rank_lerp(16, 8));
        } else {
            c->flags &= ~kClawFire;
            claw_go(*c, twinclaw_claw_idle);
        }
    }
    return twinclaw_claw_damage(*c, *t);
}

// Broken by a hit, as opposed to the silent break when the enemy dies. The body recoils just while
// it hovers, the right claw starting phase 1 and the left phase 2.
i32 twinclaw_claw_destroyed(TwinClawClaw* c, TwinClawRecord* t) {
    claw_broken(*c, *t);
    c->flags |= kClawBrokenByPlayer;
    if (t->hover) t->recoil_phase = right_side(c->flags) ? 1 : 2;
    return claw_go(*c, twinclaw_claw_explode);
}

i32 twinclaw_claw_break_silent(TwinClawClaw* c, TwinClawRecord* t) {
    claw_broken(*c, *t);
    return claw_go(*c, twinclaw_claw_explode);
}

i32 twinclaw_claw_explode(TwinClawClaw* c, TwinClawRecord* t) {
    const bool by_player = (c->flags & kClawBrokenByPlayer) != 0;
    if (entering(c->flags)) {
        c->phase = 0;
        // A random delay of 1 to 5. As it is lowered before the test, 1 explodes at once and 5
        // waits four frames.
        c->counter = i16(rnd() * 5 / 32768 + 1);
    }
    CoordNode& jaw = c->jaw_nodes[0];
    const i32 s = side_sign(c->flags);
    switch (c->phase) {
        case 0:
            if (by_player && --c->counter > 0) break;
            // A silently broken claw stays in this phase: no explosion, and both jaws remain on
            // the arm and go wherever it goes.
            if (!by_player) break;
            c->phase = 1;
            [[fallthrough]];
        case 1: {
            const bool by_lock = (c->flags & kPartByLock) != 0;
            const i32 y0 = by_lock ? 0 : s * (rnd() * 15 / 2048 - 120);
            explode_at(*t, jaw, -260, y0, 0, size_of(7372, -30), kFlying | kFlash | kQuiet | (by_lock ? kSpecial : 0),
                       &c->target);
            explode_at(*t, jaw, -260, y0, 0, size_of(2867, -20), 1, &c->target);
            se_play(1, 41);
            vibration_request(128, 4);
            // Besides the position, this call resolves the node, so the matrix copied into `local`
            // below is the current one. Cutting the parent without it could freeze the jaw in an
            // old place.
            const LongVector p = node_origin(jaw);
            c->position[0] = p.x;
            c->position[1] = p.y;
            c->position[2] = p.z;
            // The broken jaw keeps its world matrix from now on.
            jaw.parent = nullptr;
            jaw.local = jaw.world;
            coord_set_root(&jaw);
            c->counter = 0;
            c->phase = 2;
            break;
        }
        case 2:
            // Hides the first jaw and leaves the second as the stump. The hidden jaw's node is
            // still the anchor for the explosions and debris that follow for 31 frames.
            c->visible &= 2;
            ++c->counter;
            if (c->counter % 4 == 0) {
                const i32 x = rnd() * 15 / 2048 - 260, y = rnd() * 15 / 2048 - 120;
                explode_at(*t, jaw, x, y, 0, random_size(5, 8192, 100, -10), kFlying, &c->target);
            }
            if (c->counter % 16 == 0) {
                const i32 x = rnd() * 15 / 2048 - 260, y = rnd() * 15 / 2048 - 120;
                explode_at(*t, jaw, x, y, 0, size_of(2457, 0), 1, &c->target);
            }
            if (c->counter % 3 == 0) {
                const i32 x = rnd() * 15 / 2048 - 260, y = rnd() * 15 / 2048 - 120;
                const i32 speed = rnd() / 32 + 2048, spin = rnd() * 4095 / 32768 + 14336;
                debris(*t, node_point(jaw, x, y, 0), speed, spin, 0, 2662, kDebrisStyle);
            }
            if (c->counter % 32 == 0) se_play(1, 40);
            if (c->counter > 30) c->phase = 3;
            break;
        default: break;
    }
    return twinclaw_claw_damage(*c, *t);
}
