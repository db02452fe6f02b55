/*
 * Runs a pooled explosion that lives only as long as its owner keeps placing it. spawn_explosion
 * takes a record, chooses its strength and frame sets and hands back a handle; the entry prepares
 * the packets and goes through a short start delay. The owner then calls explosion_set_params each
 * frame, which stores the placement and raises `refreshed`; the two phases consume that flag,
 * draw, and finish the record once it is missing. Phase 1 plays six sprites in turn, and phase 2
 * strings the second set along the owner's axis until the owner stops.
 */
#include "game/play/effects/explosion.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/effects/effect_draw.h"
#include "game/render/camera.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/stage_ids.h"

namespace {

// Strength works as a percentage: 100 draws at 1x and the maximum of 800 at 8x, before the caps in
// the drawing.
constexpr u16 kDefaultStrength = 100, kMaxStrength = 800;
constexpr i16 kStageAlternative = kStage10;

// Six sprites of a frame set: the first set shows them one after another
// (two frames each), the second all at once (x, y their half sizes).
constexpr ExplosionFrame frame(u16 page, u16 clut, u16 u, u16 v, u16 w, u16 h, i16 x, i16 y, u16 duration) {
    return {page, clut, u, v, w, h, x, y, duration, 0};
}
// Phase 1 reads the page, CLUT, texture rectangle and duration of these rows; its screen corners
// come from kCornerX1 and kCornerY, not from x and y.
constexpr ExplosionFrameSet kFirstSets[2] = {
    {frame(41, 17651, 0, 0, 48, 64, -8, 24, 2), frame(41, 17651, 48, 0, 48, 64, -8, 24, 2),
     frame(41, 17651, 96, 0, 48, 64, -8, 24, 2), frame(41, 17651, 144, 0, 56, 64, -8, 28, 2),
     frame(41, 17651, 200, 0, 56, 64, -8, 28, 2), frame(41, 17651, 0, 64, 56, 64, -8, 28, 2)},
    {frame(44, 18035, 0, 0, 48, 64, -8, 24, 2), frame(44, 18035, 48, 0, 48, 64, -8, 24, 2),
     frame(44, 18035, 96, 0, 48, 64, -8, 24, 2), frame(44, 18035, 144, 0, 56, 64, -8, 28, 2),
     frame(44, 18035, 200, 0, 56, 64, -8, 28, 2), frame(44, 18035, 0, 64, 56, 64, -8, 28, 2)},
};
// Phase 2 shows the six together for as long as the owner refreshes them, so the durations here
// are not read.
constexpr ExplosionFrameSet kSecondSets[2] = {
    {frame(42, 17715, 0, 128, 32, 32, 16, 16, 1), frame(42, 17715, 32, 128, 32, 32, 16, 16, 1),
     frame(42, 17715, 64, 128, 32, 32, 16, 16, 1), frame(42, 17715, 96, 128, 32, 32, 16, 16, 1),
     frame(42, 17715, 128, 128, 32, 32, 16, 16, 1), frame(42, 17715, 160, 128, 32, 32, 16, 16, 1)},
    {frame(44, 17971, 0, 128, 32, 32, 16, 16, 1), frame(44, 17971, 32, 128, 32, 32, 16, 16, 1),
     frame(44, 17971, 64, 128, 32, 32, 16, 16, 1), frame(44, 17971, 96, 128, 32, 32, 16, 16, 1),
     frame(44, 17971, 128, 128, 32, 32, 16, 16, 1), frame(44, 17971, 160, 128, 32, 32, 16, 16, 1)},
};
// The two lists: every stage but one, and that one.
const Ptr32<const ExplosionFrameSet> g_lists[2][2] = {{&kFirstSets[0], &kSecondSets[0]},
                                                      {&kFirstSets[1], &kSecondSets[1]}};
// Corner rows of the first set's sprites (x from -8 to 15 or 17, y +-24 or
// +-28).
constexpr i16 kCornerX1[6] = {15, 15, 15, 17, 17, 17};
constexpr i16 kCornerY[6] = {24, 24, 24, 28, 28, 28};

// A point (geometry units) through g_camera_matrix (world) and then the
// eye matrix.
effect_draw::Projected project(const i32 p[3], bool world) {
    ShortVector v = effect_draw::short_vector(p[0], p[1], p[2]);
    if (world) {
        // The camera translation is added before the rotation and in 32 bits, so a far world point
        // is brought near the camera before it becomes a ShortVector.
        const LongVector sum{p[0] + g_camera_matrix.t[0], p[1] + g_camera_matrix.t[1], p[2] + g_camera_matrix.t[2]};
        LongVector c;
        apply_matrix_long(&g_camera_matrix, &sum, &c);
        v = effect_draw::short_vector(c.x, c.y, c.z);
    }
    load_eye_matrix();
    return effect_draw::project(v);
}

void texture(PacketFT4* q, const ExplosionFrame& f, u8 grey) {
    q->r = q->g = q->b = grey;
    q->tpage = f.tpage;
    q->clut = f.clut;
    // Texture corners are inclusive, hence the - 1: a sprite at u 200 with width 56 ends at 255,
    // the largest value a byte holds.
    const u8 u0 = u8(f.u), v0 = u8(f.v), u1 = u8(std::min(f.u + f.width - 1, 255)),
             v1 = u8(std::min(f.v + f.height - 1, 255));
    q->uv0 = {u0, v0}, q->uv1 = {u1, v0}, q->uv2 = {u0, v1}, q->uv3 = {u1, v1};
}

void draw_phase1(ExplosionEffect* e) {
    // The first column of the orientation is the owner's axis; a second point along it gives the
    // direction on the screen.
    const i32 axis[3] = {e->orientation.m[0][0] / 4, e->orientation.m[1][0] / 4, e->orientation.m[2][0] / 4};
    const i32 tip[3] = {e->position[0] + axis[0], e->position[1] + axis[1], e->position[2] + axis[2]};
    const effect_draw::Projected a = project(e->position, e->world);
    const effect_draw::Projected b = project(tip, e->world);
    if (!a.ok()) return;
    i32 d = std::clamp(a.sz >> 2, 0, 16383);
    // A depth of 0 would divide by zero in the next step.
    if (d == 0) d = 4;
    // 4,096 is 1x. At strength 100 and sz 1,408, d is 352 and the scale 4096 x 1408 / 1408 =
    // 4,096; the cap of 32,768 holds a close explosion at 8x.
    const i32 scale = std::min<i32>(i32(i64(e->strength) * 4096 / 100 * 1408 / (4 * d)), 32768);
    const i32 angle = fixed_atan2(b.xy.y - a.xy.y, b.xy.x - a.xy.x);
    const i32 c = fixed_cos(angle), s = fixed_sin(angle);
    const ExplosionFrame& f = (*e->set.get()->get())[e->sprite];
    const i32 xs[4] = {-8, kCornerX1[e->sprite], -8, kCornerX1[e->sprite]};
    const i32 ys[4] = {-kCornerY[e->sprite], -kCornerY[e->sprite], kCornerY[e->sprite], kCornerY[e->sprite]};
    PacketFT4* q = &e->quads[e->sprite * 2 + effect_draw::buffer()];
    ScreenXY* corners[4] = {&q->xy0, &q->xy1, &q->xy2, &q->xy3};
    for (int i = 0; i < 4; ++i) {
        const i32 x = (xs[i] * c - ys[i] * s) >> 12, y = (xs[i] * s + ys[i] * c) >> 12;
        *corners[i] = {i16(a.xy.x + ((x * scale) >> 12)), i16(a.xy.y + ((y * scale) >> 12))};
    }
    texture(q, f, 128);
    effect_draw::link_clamped((a.sz >> 2) + e->depth_bias, a.flag, q);
}

void draw_phase2(ExplosionEffect* e) {
    // The spacing grows with strength: at 100 and an axis component of 4,096 (1.0), length is
    // 32,768 and the step 32,768 / 512 = 64 geometry units, which puts the sprites 64 to 384 from
    // the position.
    const i64 length = i64(e->strength) * 32768 / 100;
    for (int i = 0; i < 3; ++i) e->step[i] = i32(((e->orientation.m[i][0] * length) >> 12) / 512);
    const ExplosionFrameSet& set = *e->set.get()->get();
    // The brightness follows the display buffer, so the string of sprites flickers as the buffers
    // alternate.
    const u8 grey = effect_draw::buffer() ? 32 : 128;
    for (int k = 0; k < 6; ++k) {
        const i32 p[3] = {e->position[0] + (k + 1) * e->step[0], e->position[1] + (k + 1) * e->step[1],
                          e->position[2] + (k + 1) * e->step[2]};
        const effect_draw::Projected at = project(p, e->world);
        // A point that fails to project drops only its own sprite.
        if (!at.ok()) continue;
        const i32 depth = std::max(at.sz >> 2, 1);
        // Here 64 is 1x: strength 100 at sz 1,408 gives 64 x 11 x 128 / 1408 = 64, so a half size
        // of 16 stays 16 pixels; 512 caps it at 8x.
        const i32 m = std::min<i32>((e->strength * 64 / 100) * 11 * 128 / (4 * depth), 512);
        const i32 hw = (set[k].x * m) >> 6, hh = (set[k].y * m) >> 6;
        PacketFT4* q = &e->quads[k * 2 + effect_draw::buffer()];
        q->xy0 = {i16(at.xy.x - hw), i16(at.xy.y - hh)};
        q->xy1 = {i16(at.xy.x + hw), i16(at.xy.y - hh)};
        q->xy2 = {i16(at.xy.x - hw), i16(at.xy.y + hh)};
        q->xy3 = {i16(at.xy.x + hw), i16(at.xy.y + hh)};
        texture(q, set[k], grey);
        effect_draw::link_clamped((at.sz >> 2) + e->depth_bias, at.flag, q);
    }
}

// An explosion its owner did not refresh since the last frame ends.
bool refreshed(ExplosionEffect* e) {
    if (!e->refreshed) return false;
    // Lowering the flag makes the owner raise it again before the next run.
    e->refreshed = 0;
    return true;
}

i32 explosion_phase2(void* record) {
    auto* e = static_cast<ExplosionEffect*>(record);
    if (!refreshed(e)) return object_set_state_finish(e);
    draw_phase2(e);
    return 0;
}

i32 explosion_phase1(void* record) {
    auto* e = static_cast<ExplosionEffect*>(record);
    if (!refreshed(e)) return object_set_state_finish(e);
    draw_phase1(e);
    // Drawing comes before the count, so a duration of 2 shows the sprite in two frames and the
    // whole set takes twelve.
    if (--e->countdown == 0) {
        if (++e->sprite == 6) {
            // Steps to the second entry of the pair in g_lists. There is no third, so this may
            // happen only once per explosion.
            e->set = e->set.get() + 1;
            e->sprite = 0;
            e->state = explosion_phase2;
        } else {
            e->countdown = u8((*e->set.get()->get())[e->sprite].duration);
        }
    }
    return 0;
}

i32 explosion_start(void* record) {
    auto* e = static_cast<ExplosionEffect*>(record);
    // The counter is unsigned, so the cast finds the step below zero: from 1, the entry's own call
    // leaves 0, and the next run wraps to 255 (-1) and arms phase 1. `refreshed` is not tested
    // during this delay.
    if (i8(--e->start_countdown) < 0) {
        e->sprite = 0;
        e->countdown = u8((*e->set.get()->get())[0].duration);
        e->state = explosion_phase1;
    }
    return 0;
}

}  // namespace

i32 effect_explosion_init(void* record) {
    auto* e = static_cast<ExplosionEffect*>(record);
    for (PacketFT4& q : e->quads) {
        init_textured_quad_packet(&q);
        set_packet_semi_transparent(&q, 1);
    }
    // The comparison gives 0 or 1 and so picks the list. A set and a valid strength already chosen
    // by spawn_explosion stay as they are.
    if (!e->set) e->set = &g_lists[g_stage_id == kStageAlternative][0];
    if (e->strength == 0 || e->strength > kMaxStrength) e->strength = kDefaultStrength;
    e->start_countdown = 1;
    e->state = explosion_start;
    return explosion_start(e);
}

i32 spawn_explosion(u16 strength_flags, ObjectHandle* out) {
    auto* e = reinterpret_cast<ExplosionEffect*>(spawn_effect(kEffectExplosion));
    if (!e) {
        out->slot = kNoSlot;
        return -1;
    }
    // The sound comes only after a record was obtained, so a full pool stays silent.
    if (!(strength_flags & 0x8000)) se_play(1, 54);
    const u16 strength = strength_flags & 0x7FFF;
    e->strength = strength == 0 || strength > kMaxStrength ? kDefaultStrength : strength;
    e->set = &g_lists[g_stage_id == kStageAlternative][0];
    effect_handle_store(out, reinterpret_cast<EffectRecord*>(e));
    return 0;
}

i32 explosion_set_params(const LongVector* position, const Matrix* orientation, u16 world_flag, i16 depth_bias,
                         ObjectHandle* handle) {
    auto* e = reinterpret_cast<ExplosionEffect*>(effect_from_handle(handle));
    // A handle that no longer leads to an explosion is not reported as an error.
    if (!e) return 1;
    e->refreshed = 1;
    e->orientation = *orientation;
    e->depth_bias = depth_bias;
    // World units become geometry units, 32 to 1, truncated toward zero.
    e->position[0] = position->x / 32, e->position[1] = position->y / 32, e->position[2] = position->z / 32;
    e->world = world_flag;
    return 1;
}
