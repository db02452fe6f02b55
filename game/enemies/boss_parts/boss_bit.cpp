/*
 * Runs an escort bit from launch to its end. The boss links it to a command block and an anchor
 * before the init body runs. The bit then flies from the anchor to its formation point and holds
 * there until a command sends it to attack, return or fall; lost hit points also make it fall. The
 * flying states work on `current`, playfield positions times 256, and move_draw turns that into
 * position, velocity, drawing and collision. The end state frees the model buffers and clears the
 * block, which tells the boss the bit has gone.
 */
#include "game/enemies/boss_parts/boss_bit.h"
#include "game/enemies/kit/indexed_model.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/shots/boss_effects.h"
#include "game/enemies/shots/boss_shots.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/group_draw.h"
#include "game/render/morph.h"
#include "game/render/palette.h"
#include "game/render/relight_handlers.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

// Formation rows come in pairs, side 0 before side 1, in world units. A muzzle row is a point in
// geometry units and its direction in 4096 steps to the turn. A trail row holds a start point and
// an end point, four values each.
constexpr BitTables bit_tables() {
    return {
        .formation = {{-32768, 16384, 0, 0},
                      {32768, 20480, 0, 0},
                      {-24576, 12288, 0, 0},
                      {24576, 32768, 0, 0},
                      {-40960, 40960, 0, 0},
                      {40960, 40960, 0, 0}},
        .muzzles = {{0, 453, 0, 1024}, {0, -453, 0, 3072}},
        .trail_closed = {{-38, 156, 0, 0, -45, 144, 0, 0},
                         {38, 156, 0, 0, 45, 144, 0, 0},
                         {38, -156, 0, 0, 45, -144, 0, 0},
                         {-38, -156, 0, 0, -45, -144, 0, 0}},
        .trail_open = {{-18, 453, 0, 0, -45, 144, 0, 0},
                       {18, 453, 0, 0, 45, 144, 0, 0},
                       {18, -453, 0, 0, 45, -144, 0, 0},
                       {-18, -453, 0, 0, -45, -144, 0, 0}},
    };
}

// Eases: minimum step, divisor, smoothing.
struct EaseArgs {
    i32 min_step, divisor, smoothing;
};
constexpr EaseArgs kStandardEase{256, 12, 20};
constexpr EaseArgs kBlendEase{256, 16, 32};
constexpr EaseArgs kAttackEase{16384, 12, 40};
constexpr i32 kSpinMinStep = 256;
constexpr i32 kLaunchPitch = -1536;
constexpr i32 kLaunchAngle = 512;
constexpr i32 kBlendStartFrame = 18;
constexpr i32 kOpenFrame = 12;
constexpr i32 kReturnBlendFrame = 64;
constexpr i32 kAimFrame = 12;
constexpr i32 kAttackEaseFrame = 20;
constexpr i32 kSpinUpFrame = 24;
// 768 of 4096 steps, so the muzzle may point up to 67.5 degrees to either side of the aim point.
constexpr i32 kAimWindow = 768;
constexpr u32 kBitScore = 500;
constexpr i32 kWaypointSide = 12288;
// Eased values carry eight fraction bits, so a blend of one is 4096 shifted up by 8.
constexpr i32 kFullBlend = 4096 << 8;
constexpr i32 kCrashDepth = kBitGroundZ - 57344;
constexpr i32 kSparkEffect = 21;
constexpr i32 kCrashRingEffect = stage_type_id(kBossEffectCrashRing);
constexpr i32 kSpriteShot = stage_type_id(kBossShotSprite);
constexpr u32 kTrailColour = 0x408080;

BitRecord& rec(void* record) { return *static_cast<BitRecord*>(record); }
const BossStageRow& row(const BitRecord& b) { return kBossStageRows[b.copy]; }

// The boss owns the command block and the anchor: it cancels its bits
// before its record goes, so a bit always finds its own block.
BitControl& control(BitRecord& b) {
    assert(b.control && b.control->record.get() == &b.header && "a bit outlived its boss");
    return *b.control;
}

// True while the value is still on its way, which the flight states use to see that a path has
// come to rest.
bool ease(i32 target, i32* value, i32* velocity, const EaseArgs& a) {
    return ease_toward_target(target, value, velocity, a.min_step, a.divisor, a.smoothing) != 0;
}
bool ease(BitEase& e, const EaseArgs& a) { return ease(e.target, &e.value, &e.velocity, a); }

// A point in the camera's geometry frame turned into playfield world units.
LongVector to_playfield(LongVector p) {
    // The translation is added before the matrix is applied. enemy_bit_start_fall goes the
    // opposite way, applying g_camera_rotation first and adding its translation after.
    p.x += g_camera_matrix.t[0];
    p.y += g_camera_matrix.t[1];
    p.z += g_camera_matrix.t[2];
    LongVector out;
    apply_matrix_long(&g_camera_matrix, &p, &out);
    return {out.x * 32, out.y * 32, out.z * 32};
}

// The anchor point: the offset in the boss part's frame, in playfield world
// units.
LongVector anchor_point(const BitRecord& b) {
    const Matrix* a = b.anchor.get();
    LongVector p{};
    // Without an anchor or an offset the point stays zero, which gives the playfield position of
    // the camera frame's origin.
    if (a && b.anchor_offset) {
        apply_matrix(a, b.anchor_offset.get(), &p);
        p.x += a->t[0];
        p.y += a->t[1];
        p.z += a->t[2];
    }
    return to_playfield(p);
}

// The launch waypoint of an anchor point: beside it to the launch side and
// up the launch slope from its depth.
LongVector launch_waypoint(const BitRecord& b, const LongVector& p, i32 z) {
    // 512 steps are 45 degrees, where sine and cosine match, so y moves by about the height: at
    // depth -8192 the waypoint lies 8192 further up. The product is taken in 64 bits because
    // cosine times depth can pass 32.
    const SinCos& s = g_sincos_table[kLaunchAngle];
    const i32 side = control(const_cast<BitRecord&>(b)).side;
    return {side == 0 ? p.x + kWaypointSide : p.x - kWaypointSide, p.y + i32(i64(s.cos) * -p.z / s.sin), z};
}

void formation_target(BitRecord& b) {
    const BitControl& c = control(b);
    // Mirror swaps the sides and the remainder keeps the row within 0..5. Pair 1, side 0 with
    // mirror set gives row 3, the point (24576, 32768).
    const i32 s = c.mirror ? 1 - (c.side & 1) : (c.side & 1);
    const i32 row_index = 2 * (c.formation_pair % 3) + s;
    const i32* f = g_bit_tables[b.copy].formation[row_index];
    for (int i = 0; i < 3; ++i) b.formation[i] = f[i] << 8;
}

// ---- Morph ---------------------------------------------------------------------------------------

// Copies the part's model into the buffer's morph blocks, plus the deltas
// of the part's row of the morph table at the weight (none at weight 0).
// A table the loaded file does not hold, or a row whose runs leave the
// part's blocks, leaves the part unmorphed.
void morph_part(BitRecord& b, u32 part, u32 buffer, i32 weight) {
    BitPart& p = b.parts[part];
    const ModelObject* o = p.model.packets ? p.model.object.get() : nullptr;
    if (!o || !p.vertices[buffer] || !p.normals[buffer]) return;
    MorphTable table{};
    if (weight == 0 || !morph_table_read(kBitModelFile, i32(kBitMorphWord) - 1, *o, &table, part)) table = {};
    morph_blend(p.vertices[buffer].get(), p.normals[buffer].get(), *o, table, weight);
}

void part_offsets(BitRecord& b) {
    // Half a cosine wave opens the two outer parts gently: weight 0 gives offset 0, weight 2048
    // gives 32 and weight 4096 gives 64. Part 2 is left in place.
    const i32 c = fixed_cos(b.morph_weight / 2);
    const i16 e = i16((-32 * c >> 12) + 32);
    b.parts[1].offset.z = e;
    b.parts[0].offset.z = i16(-e);
}

void morph_reset(BitRecord& b) {
    b.morph_weight = 0;
    b.morph_direction = 0;
    b.morph_last = b.morph_before_last = 0;
    b.morph_rate = kBitMorphRate;
    // Both buffers are filled here because morph_update writes only the current one, and writes
    // nothing while the weight stands still.
    for (u32 part = 0; part < 3; ++part)
        for (u32 buffer = 0; buffer < 2; ++buffer) morph_part(b, part, buffer, 0);
}

void morph_update(BitRecord& b) {
    b.morph_before_last = b.morph_last;
    b.morph_last = b.morph_weight;
    if (b.morph_direction > 0) b.morph_weight = i16(std::min(b.morph_weight + b.morph_rate, 4096));
    if (b.morph_direction < 0) b.morph_weight = i16(std::max(b.morph_weight - b.morph_rate, 0));
    // Vertices are kept per packet buffer, so the last change has to be written twice. In the
    // frame where the weight arrives at 4096 one buffer is filled. In the next, the weight equals
    // the last value but not the one before, so the other buffer is filled too. After that the
    // work stops.
    if (b.morph_weight != b.morph_last || b.morph_weight != b.morph_before_last)
        for (u32 part = 0; part < 3; ++part) morph_part(b, part, g_packet_buffer_index, b.morph_weight);
    part_offsets(b);
}

void free_parts(BitRecord& b) {
    for (BitPart& p : b.parts) {
        for (u32 buffer = 0; buffer < 2; ++buffer) {
            // Also serves a bit that was only partly built: missing buffers are skipped, and
            // cleared pointers keep a second call from freeing them again.
            ShortVector* v = p.vertices[buffer].get();
            ShortVector* n = p.normals[buffer].get();
            if (v) morph_buffers_free(&v, &n);
            p.vertices[buffer] = nullptr;
            p.normals[buffer] = nullptr;
        }
        model_instance_free(&p.model);
    }
}

// ---- Hit test, trails, move and draw ----------------------------------------------------------------

// This frame's damage; true when destroyed.
bool hit_check(BitRecord& b) {
    // Lock damage comes before weapon damage, and the second test needs hit points of 0 or more,
    // so a kill is scored once. The bit is destroyed below zero, not at zero.
    u8 hit = 0;
    if (b.hit_points >= 0 && (b.target.frame_flags & kTargetKillerMask)) {
        b.hit_points -= i16(b.target.damage);
        if (b.hit_points < 0) target_award_score(&b.target, kBitScore);
        hit = 1;
    }
    if (b.hit_points >= 0 && (b.shape.result & 3)) {
        b.hit_points -= i16(b.shape.damage);
        if (b.hit_points < 0) shape_award_score(&b.shape, kBitScore);
        hit = 1;
    }
    // The previous result is kept because flash blinks only when two checks in a row were hits.
    b.hit_before = b.hit_now;
    b.hit_now = hit;
    return b.hit_points < 0;
}

void trails_hide(BitRecord& b) {
    const i32 zero[4] = {};
    const u8 dark[4] = {};
    for (ObjectHandle& t : b.trails) effect6_set(&t, zero, dark, zero, dark, 0);
}

// A trail point: the row's point through the matrix plus the position, in
// geometry units.
void trail_point(const BitRecord& b, const ShortVector& v, i32 out[4]) {
    LongVector r;
    apply_matrix(&b.matrix, &v, &r);
    out[0] = r.x + (b.header.position[0] >> 5);
    out[1] = r.y + (b.header.position[1] >> 5);
    out[2] = r.z + (b.header.position[2] >> 5);
    out[3] = 0;
}

void trails_draw(BitRecord& b) {
    const BitTables& t = g_bit_tables[b.copy];
    const i32 w = b.morph_weight;
    for (i32 i = 0; i < 4; ++i) {
        const i16* c = t.trail_closed[i];
        const i16* o = t.trail_open[i];
        // The start point slides from the closed to the open row with the morph weight, while the
        // end point is fixed. Trail 0 at weight 2048 starts at x -38 + 10 = -28 and y 156 + 148 =
        // 304.
        const ShortVector start{i16(c[0] + (o[0] - c[0]) * w / 4096), i16(c[1] + (o[1] - c[1]) * w / 4096), o[2], 0};
        const ShortVector end{o[4], o[5], o[6], 0};
        i32 a[4], e[4];
        trail_point(b, start, a);
        trail_point(b, end, e);
        // The spin direction picks the lit pair: odd trails for a positive spin, even ones for a
        // negative. With no spin all four are dark.
        const bool lit = (b.spin.value > 0 && (i & 1)) || (b.spin.value < 0 && !(i & 1));
        const u32 rgb = lit ? kTrailColour : 0;
        const u8 colour[4] = {u8(rgb), u8(rgb >> 8), u8(rgb >> 16), 0};
        effect6_set(&b.trails[i], a, colour, e, colour, 64);
    }
}

// CLUT shift of the three parts in the current buffer: the flash row or
// the model's own.
void flash(BitRecord& b) {
    const u32 buffer = g_packet_buffer_index;
    u8 want = b.hit_now;
    // Under steady hits the wanted state is the opposite of the other buffer's, so the flash
    // blinks from frame to frame instead of staying on.
    if (b.hit_now && b.hit_before) want = u8(1 - b.flash_state[buffer ^ 1]);
    // A buffer already in the wanted state is left alone, so shifts and restores strictly
    // alternate in each buffer.
    if (want == b.flash_state[buffer]) return;
    for (BitPart& p : b.parts) {
        if (want) model_shift_clut(&p.model, buffer, 64);
        else model_restore_clut(&p.model, buffer);
    }
    b.flash_state[buffer] = want;
}

void move_draw(BitRecord& b) {
    EnemyRecord& e = b.header;
    // A falling bit sets its own position, and its `current` is then in another frame and scale,
    // so copying it here would throw the bit across the field.
    if (!b.frozen) {
        for (int i = 0; i < 3; ++i) {
            const i32 now = b.current[i] >> 8;
            // Velocity is this frame's displacement, so it must be taken before the position is
            // overwritten. enemy_bit_start_fall later uses it to throw the wreck.
            e.velocity[i] = now - e.position[i];
            e.position[i] = now;
        }
    }
    e.angles[0] = u16(b.pitch.value >> 8);
    e.angles[2] = u16(b.roll >> 8);
    rot_matrix_xz(b.pitch.value >> 8, b.roll >> 8, &b.matrix);
    const u32 buffer = g_packet_buffer_index;
    for (BitPart& p : b.parts) {
        LongVector r;
        // The parts share one rotation. Only the translation is rebuilt for each, as the turned
        // offset plus the position in geometry units.
        apply_matrix(&b.matrix, &p.offset, &r);
        b.matrix.t[0] = r.x + (e.position[0] >> 5);
        b.matrix.t[1] = r.y + (e.position[1] >> 5);
        b.matrix.t[2] = r.z + (e.position[2] >> 5);
        setup_object_play_lit(&b.matrix);
        model_draw_indexed(&p.model, *row(b).draw_tables, p.vertices[buffer].get(), p.normals[buffer].get());
    }
    trails_draw(b);
    if (b.collidable) {
        shape_submit_sphere(&b.shape);
        target_update(&b.target);
    } else {
        // Nothing is submitted in this branch, so old results are wiped. Otherwise hit_check would
        // count the same hit again on each frame.
        b.target.frame_flags = 0;
        b.shape.result = 0;
    }
    flash(b);
}

void spin_step(BitRecord& b) {
    ease_toward_target(b.spin.target, &b.spin.value, &b.spin.velocity, kSpinMinStep, b.spin_divisor,
                       b.spin_smoothing);
    // The eased value is a speed, so spin.target sets how fast the bit turns, not the angle where
    // it stops.
    b.roll += b.spin.value;
}

// Path 1 toward its targets and path 2 toward the formation point: true
// while any of the six still moves.
bool paths_step(BitRecord& b) {
    bool moving = false;
    for (int i = 0; i < 3; ++i) {
        // The compound or never skips its right side, so all six axes are stepped even when an
        // earlier one is still moving.
        moving |= ease(b.path1_target[i], &b.path1[i], &b.path1_velocity[i], kStandardEase);
        moving |= ease(b.formation[i], &b.path2[i], &b.path2_velocity[i], kStandardEase);
    }
    return moving;
}

// current = from + (to - from) x blend / 4096, per axis. The paths hold
// positions x 256, so the difference of two far apart wraps at 32 bits, as
// the original's does; so do the product and the sum.
void blend_paths(BitRecord& b, const i32 from[3], const i32 to[3]) {
    for (int i = 0; i < 3; ++i) {
        // Halfway between 0 and 1000 units, d is 1000 and the blend 2048. The product 2048000 >> 4
        // is 128000, which is 500 times 256, the format of `current`. The unsigned steps make
        // wraparound defined.
        const i32 d = i32(u32(to[i]) - u32(from[i])) >> 8;
        b.current[i] = i32(u32(from[i]) + u32(i32(u32(d) * u32(b.blend.value >> 8)) >> 4));
    }
}

void set_vector(i32 out[3], const LongVector& v, i32 shift = 8) {
    out[0] = v.x << shift;
    out[1] = v.y << shift;
    out[2] = v.z << shift;
}

// A taken command installs its state: 1.
i32 command_check(BitRecord& b) {
    BitControl& c = control(b);
    // A value outside the three commands stays in trig and leaves mode as it was. A taken command
    // is copied to mode before trig is cleared, so the boss can see which one is running.
    switch (c.trig) {
    case kBitCommandAttack: b.header.state = enemy_bit_attack_start; break;
    case kBitCommandReturn: b.header.state = enemy_bit_return_start; break;
    case kBitCommandSelfDestruct: b.header.state = enemy_bit_start_fall; break;
    default: return 0;
    }
    c.mode = c.trig;
    c.trig = kBitCommandNone;
    return 1;
}

// A muzzle's point in playfield world units.
LongVector muzzle_point(const BitRecord& b, u32 muzzle) {
    const i16* m = g_bit_tables[b.copy].muzzles[muzzle];
    const ShortVector v{m[0], m[1], m[2], 0};
    LongVector r;
    apply_matrix(&b.matrix, &v, &r);
    return {b.header.position[0] + r.x * 32, b.header.position[1] + r.y * 32, b.header.position[2] + r.z * 32};
}

i64 player_distance2(const LongVector& p) {
    // Squared distance across the playfield in geometry units. Depth is ignored, and the result is
    // only good for comparing.
    const i64 dx = (p.x - g_players[0].x) >> 5, dy = (p.y - g_players[0].y) >> 5;
    return dx * dx + dy * dy;
}

// How far the aimed muzzle points off the aim point, -2048..2047.
i32 aim_error(const BitRecord& b) {
    const i32 muzzle_angle = g_bit_tables[b.copy].muzzles[b.muzzle][3];
    const i32 to_aim = fixed_atan2(b.aim_point[1] - b.header.position[1], b.aim_point[0] - b.header.position[0]);
    // The mask wraps the difference to 0..4095 and the next line makes it signed. Muzzle 0 at roll
    // 0 with the aim point at 2048 gives 1024 - 2048, wrapped to 3072 and returned as -1024.
    const i32 d = (muzzle_angle + (b.roll >> 8) - to_aim) & 0xFFF;
    return d >= 2048 ? d - 4096 : d;
}

i16 shot_speed_class() { return i16(g_rank * 2 / 256 + 2); }

void attack_fire(BitRecord& b) {
    if (b.timer < b.burst_length) {
        // The sweep turns 256 of 4096 steps per frame, one way or the other by sweep_sign. The 16
        // shots at rank 0 therefore make one full ring that begins at the player's direction.
        const i32 a = b.sweep_sign == 0 ? -b.timer : b.timer;
        const u16 angle = u16((b.aim_angle + a * 256) * 16);
        const SinCos& s = g_sincos_table[(angle >> 4) & 0xFFF];
        // Shots start 94 geometry units out from the centre in their own direction.
        const LongVector start{b.header.position[0] + (s.cos * 94 >> 12) * 32,
                               b.header.position[1] + (s.sin * 94 >> 12) * 32, b.header.position[2]};
        const AnglePair pair{angle, 0};
        spawn_shot(kShotDestructibleBullet, &start, 10, &pair, shot_speed_class(), 0, 0x40000000);
    }
    if (b.timer == kSpinUpFrame) b.spin.target = 8192;
    if (b.timer == kAimFrame) {
        // Takes the muzzle farther from the player, or muzzle 1 on a tie. The aim point is stored
        // now, so later movement of the player doesn't change the target.
        b.muzzle = player_distance2(muzzle_point(b, 0)) <= player_distance2(muzzle_point(b, 1)) ? 1 : 0;
        for (int i = 0; i < 3; ++i) b.aim_point[i] = (&g_players[0].x)[i];
        b.aim_point[3] = 0;
        b.aim_phase = 1;
    }
    if (b.aim_phase == 1) {
        const i32 d = aim_error(b);
        // Firing waits until the spin has carried the muzzle into the window. The interval falls
        // from 8 frames at rank 0 to 5 at rank 255, and the first shot comes one interval later.
        if (d > -kAimWindow && d < kAimWindow) {
            b.aim_phase = 2;
            b.fire_interval = u8(8 - g_rank * 4 / 256);
            b.fire_countdown = b.fire_interval;
        }
    } else if (b.aim_phase == 2) {
        const i32 d = aim_error(b);
        // Leaving the window slows the spin and returns to phase 0. The timer passes the aim frame
        // once per attack, so aimed fire stays off until the next attack command. A shot due in
        // this same frame still leaves.
        if (d <= -kAimWindow || d >= kAimWindow) {
            b.aim_phase = 0;
            b.spin.target = 2048;
        }
        b.fire_countdown = u8(b.fire_countdown - 1);
        if (i8(b.fire_countdown) <= 0) {
            const LongVector at = muzzle_point(b, b.muzzle);
            // The shot follows the muzzle's real direction, not the line to the aim point, so the
            // stream sweeps as the bit turns.
            const AnglePair pair{u16(((b.roll >> 8) + g_bit_tables[b.copy].muzzles[b.muzzle][3]) * 16), 0};
            spawn_shot(kSpriteShot, &at, 5, &pair, shot_speed_class(), 0, 0);
            b.fire_countdown = b.fire_interval;
        }
    }
}

void spark(const LongVector& at, u16 scale, i16 bias) {
    const LongVector zero{};
    spawn_effect_at(kSparkEffect, &at, &zero, scale, bias);
}

}  // namespace

const BitTables g_bit_tables[kBossStageCopyCount] = {bit_tables(), bit_tables()};

const std::array<EnemyKindRows, kBossStageCopyCount> g_enemy_bit_rows =
    kind_copy_rows<BitRecord, NoKindGenerator, 0, kBossStageRows, enemy_bit_init_body, nullptr>();

// ---- The boss's links -------------------------------------------------------------------------------

void boss_bit_link(EnemyRecord* bit, BitControl* control_block, const Matrix* anchor,
                   const ShortVector* anchor_offset, i32 palette_offset) {
    // A null bit is accepted, so the boss may pass on the result of a spawn that failed.
    if (!bit) return;
    BitRecord& b = rec(bit);
    b.control = control_block;
    // The link goes both ways, and control() asserts that the block points back at this bit.
    if (control_block) control_block->record = bit;
    b.anchor = anchor;
    b.anchor_offset = anchor_offset;
    b.cancel = 0;
    // The palette offset lands in `delay`, which the deploy and return states count down as frames
    // to wait.
    b.delay = i16(palette_offset);
}

void boss_bit_cancel(EnemyRecord* bit) {
    if (bit) rec(bit).cancel = 1;
}

void boss_bit_set_palette(EnemyRecord* bit, i32 palette_offset) {
    // Writes the same `delay`, so a value set along with a return command is the number of frames
    // the bit waits before it flies back.
    if (bit) rec(bit).delay = i16(palette_offset);
}

// ---- States -----------------------------------------------------------------------------------------

namespace {

// The record ends (a bit that flew reports mode 0 first): its block
// forgets it, so that the boss, which sets the palette again with every
// return command, never writes into a record the pool has freed (and may
// have given to another enemy).
void end_record(BitRecord& b, bool report) {
    // The block is touched only while it still names this bit, so one already linked to another
    // bit keeps its new owner.
    if (b.control && b.control->record.get() == &b.header) {
        if (report) b.control->mode = 0;
        b.control->record = nullptr;
    }
    b.header.state = nullptr;
}

}  // namespace

i32 enemy_bit_init_body(void* record, BossStageCopy copy) {
    BitRecord& b = rec(record);
    b.copy = copy;
    // The link has to come before this first run: a bit without a command block ends at once, as
    // does a cancelled one.
    if (b.cancel || !b.control) {
        end_record(b, false);
        return 0;
    }
    // Null when the loaded file is too short for the model; the model
    // check holds the rest of it to the file's end.
    ModelData* model = model_in_file(kBitModelFile, kBitModelWord);
    // One flag carries the whole build. The first failure stops the remaining steps and leads to
    // the single cleanup below.
    bool ok = model != nullptr;
    for (u32 part = 0; ok && part < 3; ++part) ok = model_instance_build_indexed(&b.parts[part].model, model, part);
    for (u32 part = 0; ok && part < 3; ++part) {
        const ModelObject* o = b.parts[part].model.object.get();
        for (u32 buffer = 0; ok && buffer < 2; ++buffer) {
            ShortVector *v = nullptr, *n = nullptr;
            ok = morph_buffers_alloc(&v, o->vertex_count, &n, o->normal_count) == 0 && v;
            // The pointers are stored before the result is acted on, so free_parts also finds what
            // a failed build had already obtained.
            b.parts[part].vertices[buffer] = v;
            b.parts[part].normals[buffer] = n;
        }
    }
    if (!ok) {
        free_parts(b);
        end_record(b, false);
        return 0;
    }
    // Fills both buffers with the unmorphed shape before the first draw, since the allocation is
    // not followed by any other copy.
    morph_reset(b);
    for (BitPart& p : b.parts) p.offset = {};
    b.hit_now = b.hit_before = 0;
    b.frozen = 0;
    const LongVector* position = reinterpret_cast<const LongVector*>(b.header.position);
    shape_init_sphere(&b.shape, position, 4096);
    b.hit_points = kBitHitPoints;
    target_init(&b.target, position, kBitHitPoints, 16);
    b.spin_divisor = 32;
    b.spin_smoothing = 16;
    for (ObjectHandle& t : b.trails) spawn_effect_type6(&t, 8);
    b.header.state = enemy_bit_state_launch;
    return 1;
}

i32 enemy_bit_state_launch(void* record) {
    BitRecord& b = rec(record);
    const LongVector p = anchor_point(b);
    b.header.position[0] = p.x;
    b.header.position[1] = p.y;
    b.header.position[2] = p.z;
    // Two legs are prepared: path 1 from the anchor to a waypoint at ground depth, path 2 from the
    // waypoint to the formation point. The deploy state blends from the first to the second.
    const LongVector waypoint = launch_waypoint(b, p, 0);
    set_vector(b.path1, p);
    set_vector(b.path1_target, waypoint);
    set_vector(b.path2, waypoint);
    formation_target(b);
    for (int i = 0; i < 3; ++i) b.path1_velocity[i] = b.path2_velocity[i] = 0;
    set_vector(b.current, p);
    b.pitch = {kLaunchPitch << 8, 0, 0};
    b.roll = 0;
    b.spin = {};
    b.blend = {};
    b.timer = 0;
    b.collidable = 1;
    b.header.state = enemy_bit_state_deploy;
    return 1;
}

i32 enemy_bit_state_deploy(void* record) {
    BitRecord& b = rec(record);
    // A waiting bit is not drawn, not moved and not tested for hits. Its paths were fixed at
    // launch, so it starts from where the anchor was then.
    if (b.delay > 0) {
        trails_hide(b);
        --b.delay;
        return 0;
    }
    if (hit_check(b)) {
        b.header.state = enemy_bit_start_fall;
        return 1;
    }
    bool moving = paths_step(b);
    if (b.timer == kBlendStartFrame) b.blend.target = kFullBlend;
    if (b.timer == kOpenFrame) b.morph_direction = 1;
    // The blend starts at frame 18, while path 1 may still be moving, which rounds the corner at
    // the waypoint. The bit arrives when both paths and the blend have come to rest; the pitch
    // isn't waited for.
    moving |= ease(b.blend, kBlendEase);
    blend_paths(b, b.path1, b.path2);
    ease(b.pitch, kStandardEase);
    if (!moving) {
        b.header.state = enemy_bit_state_hold_enter;
        return 1;
    }
    morph_update(b);
    move_draw(b);
    ++b.timer;
    return 0;
}

i32 enemy_bit_state_hold_enter(void* record) {
    BitRecord& b = rec(record);
    b.timer = 0;
    b.header.state = enemy_bit_state_hold;
    return 1;
}

i32 enemy_bit_state_hold(void* record) {
    BitRecord& b = rec(record);
    if (hit_check(b)) {
        b.header.state = enemy_bit_start_fall;
        return 1;
    }
    // Hits are checked first, so a bit destroyed in this frame falls and does not start a new
    // command.
    if (command_check(b)) return 1;
    spin_step(b);
    morph_update(b);
    move_draw(b);
    return 0;
}

i32 enemy_bit_attack_start(void* record) {
    BitRecord& b = rec(record);
    // The formation point is read again because the boss may have changed the pair or the mirror
    // flag since the launch.
    formation_target(b);
    b.attack_velocity[0] = b.attack_velocity[1] = 0;
    b.aim_phase = 0;
    b.aim_angle = u16(fixed_atan2(g_players[0].y - b.header.position[1], g_players[0].x - b.header.position[0]));
    b.sweep_sign = u16(library_rand() & 1);
    b.timer = 0;
    b.burst_length = i16(g_rank * 16 / 256 + 16);
    b.header.state = enemy_bit_state_attack;
    return 1;
}

i32 enemy_bit_state_attack(void* record) {
    BitRecord& b = rec(record);
    if (hit_check(b)) {
        b.header.state = enemy_bit_start_fall;
        return 1;
    }
    if (command_check(b)) return 1;
    if (b.timer > kAttackEaseFrame)
        for (int i = 0; i < 2; ++i) ease(b.formation[i], &b.current[i], &b.attack_velocity[i], kAttackEase);
    // Fires before the spin and the move, while matrix, roll and position still all belong to the
    // last draw, so the muzzle's point and direction agree.
    attack_fire(b);
    spin_step(b);
    morph_update(b);
    move_draw(b);
    ++b.timer;
    return 0;
}

i32 enemy_bit_return_start(void* record) {
    BitRecord& b = rec(record);
    const LongVector p = anchor_point(b);
    const LongVector waypoint = launch_waypoint(b, p, b.current[2] >> 8);
    set_vector(b.path1, waypoint);
    set_vector(b.path1_target, p);
    // The legs swap roles for the way home: path 2 leads from the present position to the
    // waypoint, using `formation` as its target, and path 1 from there to the anchor. The waypoint
    // keeps the bit's present depth.
    for (int i = 0; i < 3; ++i) b.path2[i] = b.current[i];
    set_vector(b.formation, waypoint);  // path 2's target
    for (int i = 0; i < 3; ++i) b.path1_velocity[i] = b.path2_velocity[i] = 0;
    b.pitch.target = kLaunchPitch << 8;
    b.morph_direction = -1;
    // From here move_draw no longer submits the bit for collision, and the locks held on it are
    // let go.
    b.collidable = 0;
    target_release_locks(&b.target);
    b.timer = 0;
    b.blend = {};
    b.header.state = enemy_bit_state_return;
    return 1;
}

i32 enemy_bit_state_return(void* record) {
    BitRecord& b = rec(record);
    if (hit_check(b)) {
        b.header.state = enemy_bit_start_fall;
        return 1;
    }
    BitControl& c = control(b);
    // Only self-destruct is taken on the way home. Attack and return commands are left in trig, so
    // they can't restart the flight.
    if (c.trig == kBitCommandSelfDestruct) {
        c.trig = kBitCommandNone;
        c.mode = kBitCommandSelfDestruct;
        b.header.state = enemy_bit_start_fall;
        return 1;
    }
    // While it waits the bit stays where it is but still spins, closes its parts and is drawn,
    // unlike the wait before deployment.
    if (b.delay > 0) {
        spin_step(b);
        morph_update(b);
        move_draw(b);
        --b.delay;
        return 0;
    }
    bool moving = paths_step(b);
    if (b.timer == kReturnBlendFrame) b.blend.target = kFullBlend;
    moving |= ease(b.blend, kBlendEase);
    // The order is the reverse of the deploy state's: path 2 is flown first and the blend goes
    // over to path 1 from frame 64.
    blend_paths(b, b.path2, b.path1);
    if (b.timer > kAttackEaseFrame) ease(b.pitch, kStandardEase);
    if (!moving) {
        b.header.state = enemy_bit_end_next_frame;
        return 0;
    }
    spin_step(b);
    morph_update(b);
    move_draw(b);
    ++b.timer;
    return 0;
}

i32 enemy_bit_start_fall(void* record) {
    BitRecord& b = rec(record);
    b.frozen = 1;
    b.collidable = 0;
    target_release_locks(&b.target);
    // The shift by 13 removes the 8 fraction bits and divides by 32. After this block `current`
    // holds camera-frame positions times 32, so blend_paths must not run on it any more.
    const LongVector v{b.current[0] >> 13, b.current[1] >> 13, b.current[2] >> 13};
    LongVector w;
    apply_matrix_long(&g_camera_rotation, &v, &w);
    b.current[0] = (w.x + g_camera_rotation.t[0]) * 32;
    b.current[1] = (w.y + g_camera_rotation.t[1]) * 32;
    b.current[2] = (w.z + g_camera_rotation.t[2]) * 32;
    // The last displacement is reversed across the field and given a kick of 768 in depth, so the
    // wreck bounces back before it drops.
    b.header.velocity[0] = -b.header.velocity[0];
    b.header.velocity[1] = -b.header.velocity[1];
    b.header.velocity[2] += 768;
    b.timer = 0;
    b.header.state = enemy_bit_state_fall;
    return 1;
}

i32 enemy_bit_state_fall(void* record) {
    BitRecord& b = rec(record);
    EnemyRecord& e = b.header;
    for (int i = 0; i < 3; ++i) b.current[i] += e.velocity[i];
    // The fall is computed in the camera's frame and turned back to playfield units for drawing
    // and effects.
    const LongVector p = to_playfield({b.current[0] >> 5, b.current[1] >> 5, b.current[2] >> 5});
    e.position[0] = p.x;
    e.position[1] = p.y;
    e.position[2] = p.z;
    // The result is dropped because the bit is already lost. The call still moves the hit history
    // on, so the flash dies out.
    hit_check(b);
    const LongVector at{e.position[0], e.position[1], e.position[2]};
    if (b.current[2] < kCrashDepth) {
        spark(at, 8192, -32);
        // The shake and the sound depend on the ring, so they are left out when its effect can't
        // be spawned. The ring takes the camera-frame position, not the playfield one.
        if (EffectRecord* ring = spawn_effect(kCrashRingEffect)) {
            for (int i = 0; i < 3; ++i) ring->position[i] = b.current[i];
            boss_crash_ring_set_delay(ring, 0);
            screen_shake_start();
            se_play(3, 13);
        }
        e.state = enemy_bit_end_next_frame;
        return 0;
    }
    if (b.timer == 0) spark(at, 8192, -32);
    if (b.timer % 3 == 0) {
        LongVector r{};
        // A random value of 0..32767 becomes -4096..4095 on each axis, which scatters the small
        // sparks around the wreck.
        for (i32* axis : {&r.x, &r.y, &r.z}) *axis = (library_rand() >> 2) - 4096;
        const LongVector near{at.x + r.x, at.y + r.y, at.z + r.z};
        spark(near, 2048, 0);
    }
    // Against the kick of 768, this pull of 102 per frame turns the climb into a fall after about
    // 8 frames.
    e.velocity[2] -= 102;
    b.pitch.value += 2048;
    spin_step(b);
    move_draw(b);
    ++b.timer;
    return 0;
}

i32 enemy_bit_end_next_frame(void* record) {
    // Returns 0 without drawing, so the model buffers outlive the last active frame by one more
    // run.
    rec(record).header.state = enemy_bit_end;
    return 0;
}

i32 enemy_bit_end(void* record) {
    BitRecord& b = rec(record);
    // The parts are freed while the record is still held. Then the block reports mode 0 and
    // forgets the bit.
    free_parts(b);
    end_record(b, true);
    return 0;
}
