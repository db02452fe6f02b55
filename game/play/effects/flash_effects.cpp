/*
 * Draws the glowing effects built from a few packets: flashes, a muzzle crown, a shock ring, a
 * light cone, a ribbon trail, a beam, an energy ring and glow sprites. An entry prepares the
 * packets of both display buffers once and installs a run state, which then fills and links the
 * current buffer's packets frame by frame. Some kinds count their own frames and end by
 * themselves. The others are spawned with a handle and must be set by their owner between runs:
 * the set operation stores the placement and marks it, the run consumes the mark, and a run
 * without one ends the effect or, for the ribbon, shortens it.
 */
#include "game/play/effects/flash_effects.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/group_draw.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/stage_ids.h"

using effect_draw::script;

namespace {

constexpr u32 kAdditive = 32;  // draw-mode page word: semi-transparency mode 1

// Null when the handle leads to no record, which callers must test. The record's type is not
// checked, so T has to be the type the handle was spawned with.
template <class T>
T* from_handle(const ObjectHandle* handle) {
    return reinterpret_cast<T*>(effect_from_handle(handle));
}

// Spawns a handle-driven type: the handle, or slot -1 when the pool is full.
template <class T>
T* spawn_handled(u32 type, ObjectHandle* out) {
    EffectRecord* e = spawn_effect(type);
    if (!e) {
        out->slot = kNoSlot;
        return nullptr;
    }
    effect_handle_store(out, e);
    return reinterpret_cast<T*>(e);
}

void set_corners(PacketFT4* q, ScreenXY a, ScreenXY b, ScreenXY c, ScreenXY d) { q->xy0 = a, q->xy1 = b, q->xy2 = c, q->xy3 = d; }
void set_uv(PacketFT4* q, u8 u0, u8 v0, u8 u1, u8 v1) { q->uv0 = {u0, v0}, q->uv1 = {u1, v0}, q->uv2 = {u0, v1}, q->uv3 = {u1, v1}; }

// `second` is the velocity: 160 loses 10 and moves the effect by 150. The shift rounds down, so a
// positive velocity below 16 stops shrinking while a negative one still creeps to 0.
void drift(EffectRecord& h) {
    for (int i = 0; i < 3; ++i) {
        h.second[i] -= h.second[i] >> 4;
        h.position[i] += h.second[i];
    }
}

// A playfield point placed by a matrix (rotation 4.12) at a position in
// geometry units through g_eye_matrix.
void load_play_transform(Matrix m, const i32 position[3]) {
    // m is a copy, so the caller's matrix keeps its own translation.
    m.t[0] = position[0], m.t[1] = position[1], m.t[2] = position[2];
    setup_object_play(&m);
}

// The result is cut to a byte, so f >> shift must not exceed 1x; the callers here pass at most the
// full colour.
void scale_colour(const u8 in[3], i32 f, i32 shift, u8 out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = u8((in[i] * f) >> shift);
}

// ---- Four-way flashes ------------------------------------------------------------

constexpr u16 kFlashShortCluts[7] = {0x46BD, 0x467D, 0x463D, 0x45FD, 0x45FD, 0x463D, 0x467D};
// By life 15 down to 0.
constexpr u8 kFlashLongGrey[16] = {255, 242, 229, 216, 204, 191, 178, 165, 153, 140, 127, 114, 102, 89, 76, 63};
// Size factors read by 15 - life like the greys, with 4,096 as full size.
constexpr i32 kFlashLongSize[16] = {2048, 2048, 1228, 3276, 2048, 1638, 1228, 1024,
                                    4096, 2048, 2457, 2867, 3276, 3686, 3891, 4096};

// Draws a flash as four quads around one centre. The life is counted before drawing, so 16 gives
// sixteen visible frames (15 to 0) and 7 gives seven.
i32 four_way_flash_run(void* record) {
    auto* e = static_cast<FourWayFlashEffect*>(record);
    EffectRecord& h = e->header;
    drift(h);
    if (--e->life < 0) return effect_draw::end(e);
    ScreenPoint sp{};
    // A point that does not project hides the flash for this frame only; drift and life have
    // already moved on.
    if (project_point(&sp, h.flags & kEffectWorld, h.position, h.depth_bias) != 0) return 0;
    const bool short_flash = h.type_id == kEffectFlashShort;
    const i64 base = i64(h.scale) * sp.scale;
    // Keeps the table indices in range: seven CLUTs for the short flash, sixteen greys and sizes
    // for the long one.
    const i32 life = std::min<i32>(e->life, short_flash ? 6 : 15);
    // s is the side of one quad. With both scales at 4,096 the short flash gives 2^24 >> 18 = 64
    // pixels; the long one starts at factor 2,048 with 64 as well and reaches 128 at factor 4,096.
    const i32 s = short_flash ? i32(base >> 18) : i32(((base >> 12) * kFlashLongSize[15 - life]) >> 17);
    PacketFT4* quads = e->quads[effect_draw::buffer()];
    const i16 x = sp.x, y = sp.y;
    const i16 signs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
        const i16 ox = i16(x + signs[k][0] * s), oy = i16(y + signs[k][1] * s);
        // The outer corner comes first and the centre last in all four quads, so the one texture
        // quarter they share is mirrored into a complete flash.
        set_corners(&quads[k], {ox, oy}, {x, oy}, {ox, y}, {x, y});
        if (short_flash) {
            quads[k].clut = kFlashShortCluts[life];
        } else {
            const u8 g = kFlashLongGrey[15 - life];
            quads[k].r = quads[k].g = quads[k].b = g;
        }
        ot_add_packet(&g_current_ot[sp.ot_entry], &quads[k]);
    }
    return 0;
}

// ---- Muzzle crown -------------------------------------------------------------

constexpr i16 kCrownSizes[16][2] = {{1024, 1024}, {1097, 2616}, {1170, 4128}, {1243, 5486}, {1316, 6627},
                                    {1389, 7479}, {1462, 8010}, {1536, 8192}, {2886, 7737}, {6144, 6458},
                                    {6408, 4614}, {6655, 2560}, {6868, 715},  {7030, -567}, {7133, -1024},
                                    {7168, -570}};
// Texture row of each frame, 32 lines a row; the first eight frames differ only in size.
constexpr u8 kCrownRows[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 4, 4, 5, 5};

// Draws a six-sided cone for sixteen frames: an apex at -x and a rim of radius r at +x. The last
// frames have a negative height, which swaps the two ends along the axis.
i32 muzzle_crown_run(void* record) {
    auto* e = static_cast<MuzzleCrownEffect*>(record);
    EffectRecord& h = e->header;
    const i32 w = (kCrownSizes[e->frame][0] * h.scale) >> 12, ht = (kCrownSizes[e->frame][1] * h.scale) >> 12;
    Matrix m{};
    // Record angles have 65,536 steps a turn and the rotation functions 4,096, hence the division
    // by 16.
    rot_matrix_zyx(h.angles[2] / 16, h.angles[1] / 16, h.angles[0] / 16, &m);
    const i32 position[3] = {h.position[0] >> 5, h.position[1] >> 5, h.position[2] >> 5};
    load_play_transform(m, position);
    // The rim is a hexagon: half is r x cos 60 and sine is r x sin 60 in integer factors. For w =
    // 4,096, r is 128, half 64 and sine 110.
    const i32 r = w / 32, half = (w * 1025) >> 16, sine = (w * 3547) >> 17, x = ht / 32;
    const i32 rim[6][2] = {{r, 0}, {half, sine}, {-half, sine}, {-r, 0}, {-half, -sine}, {half, -sine}};
    const effect_draw::Projected apex = effect_draw::project(effect_draw::short_vector(-x, 0, 0));
    effect_draw::Projected rims[6];
    // Each rim point is projected once and shared by the two triangles that meet there.
    for (int k = 0; k < 6; ++k) rims[k] = effect_draw::project(effect_draw::short_vector(x, rim[k][0], rim[k][1]));
    const u8 v0 = u8(32 * kCrownRows[e->frame]);
    for (int k = 0; k < 6; ++k) {
        const effect_draw::Projected& a = rims[k];
        const effect_draw::Projected& b = rims[(k + 1) % 6];
        const i32 sum = a.sz + b.sz;
        // A triangle with a failed corner or a depth out of range is left out alone. The upper
        // limit also bounds the table index: 32,767 / 32 = 1,023.
        if (!apex.ok() || !a.ok() || !b.ok() || sum < 8 || sum > 32767) continue;
        PacketFT3& t = e->tris[effect_draw::buffer()][k];
        t.xy0 = apex.xy, t.xy1 = a.xy, t.xy2 = b.xy;
        // The apex takes the middle of the texture row's top edge, the rim corners the two ends of
        // its bottom edge.
        t.uv0 = {16, v0}, t.uv1 = {0, u8(v0 + 31)}, t.uv2 = {31, u8(v0 + 31)};
        ot_add_packet(&g_current_ot[sum / 32], &t);
    }
    // Ending at 16 keeps `frame` inside the two sixteen-entry tables.
    if (++e->frame > 15) return effect_draw::end(e);
    return 0;
}

// ---- Shock ring -------------------------------------------------------------

// The component r x cos(k x 22.5 degrees) by the game's factors.
i32 ring_component(i32 r, i32 k) {
    // The mask also folds negative steps, which ring_point passes: -4 becomes 12. The remaining
    // steps are mirrored onto the first quarter, so 9 yields -part(1) and 15 yields part(1).
    k &= 15;
    auto part = [r](i32 j) {
        switch (j) {
            case 0: return r;
            case 1: return r * 474 >> 9;
            case 2: return r * 181 >> 8;
            case 3: return r * 1567 >> 12;
            default: return 0;
        }
    };
    if (k <= 4) return part(k);
    if (k <= 8) return -part(8 - k);
    if (k <= 12) return -part(k - 8);
    return part(16 - k);
}
ScreenXY ring_point(ScreenXY c, i32 r, i32 k) {
    // Going back four steps, a quarter turn, turns the cosine into the sine for y.
    return {i16(c.x + ring_component(r, k)), i16(c.y + ring_component(r, k - 4))};
}

// Draws a band of sixteen quads between two growing circles for t = 1 to 24; the last step is
// still drawn before the effect finishes.
i32 shock_ring_run(void* record) {
    auto* e = static_cast<ShockRingEffect*>(record);
    EffectRecord& h = e->header;
    const i32 t = ++e->counter;
    load_eye_matrix();
    const effect_draw::Projected p = effect_draw::project(effect_draw::geometry_point(h.position));
    // The depth is a divisor below, so it must be above 0 even when the projection succeeded.
    if (p.ok() && p.sz > 0) {
        // `inner` follows the sine and runs ahead, while `outer` starts slowly and catches up, so
        // the band opens and closes again. At scale 4,096 and sz 1,056, t = 12 gives radii of 45
        // and 17, and t = 24 gives 64 and 61.
        const i32 inner = ((((fixed_sin(t * 1024 / 24) * h.scale) >> 16) * 0x10800) / p.sz) >> 8;
        const i32 outer = ((((4096 - fixed_sin((24 - t) * 1024 / 24)) * h.scale) >> 16) * 64768 / p.sz) >> 8;
        PacketFT4* quads = e->quads[effect_draw::buffer()];
        // Brightens from 36 in the first frame to 128 in the last.
        const u8 grey = u8(32 + 4 * t);
        for (int k = 0; k < 16; ++k) {
            set_corners(&quads[k], ring_point(p.xy, outer, k), ring_point(p.xy, outer, k + 1),
                        ring_point(p.xy, inner, k), ring_point(p.xy, inner, k + 1));
            quads[k].r = quads[k].g = quads[k].b = grey;
        }
        // Sorted 64 depth units nearer than its centre. The value is clamped before it indexes the
        // ordering table.
        i32 depth = (p.sz - 64) / 4;
        clamp_ot_depth(&depth, 0);
        // Links all sixteen quads at once, relying on the chain the entry built through their
        // tags.
        ot_add_packet_run(&g_current_ot[depth / 4], &quads[0], &quads[15]);
    }
    if (t >= 24) return object_set_state_finish(e);
    return 0;
}

// ---- Light cone -------------------------------------------------------------

i32 light_cone_run(void* record) {
    auto* e = static_cast<LightConeEffect*>(record);
    // The owner has not set the cone since the last run, so it is over.
    if (!e->refreshed) return effect_draw::end(e);
    Matrix m{};
    rot_matrix_z(-(e->angle >> 4), &m);
    // Only x and y are scaled; the cone is flat in z.
    const LongVector s{e->header.scale, e->header.scale, 4096};
    scale_matrix(&m, &s);
    load_play_transform(m, e->header.position);
    // The apex sits at the origin and the base at y = length, half the width to either side.
    const ShortVector v[3] = {effect_draw::short_vector(0, 0, 0), effect_draw::short_vector(-e->width / 2, e->length, 0),
                              effect_draw::short_vector(e->width / 2, e->length, 0)};
    auto& b = e->buffers[effect_draw::buffer()];
    i32 cue = 0;
    u32 flag = 0;
    const i32 z = project_three(&v[0], &v[1], &v[2], &b.tri.xy0, &b.tri.xy1, &b.tri.xy2, &cue, &flag);
    // The draw mode is needed only when the triangle was linked. It goes into the same entry after
    // the triangle, since an ordering-table entry takes packets at its front and the mode must
    // reach the GPU first.
    if (effect_draw::link_clamped(z + e->header.depth_bias, effect_draw::failure_marked(flag), &b.tri)) {
        i32 depth = z + e->header.depth_bias;
        clamp_ot_depth(&depth, 0);
        ot_add_packet(&g_current_ot[depth / 4], &b.mode);
    }
    ++e->frames;
    e->refreshed = 0;
    return 0;
}

// ---- Ribbon trail -------------------------------------------------------------

u32 colour_word(const u8 c[4]) { return u32(c[0]) | u32(c[1]) << 8 | u32(c[2]) << 16; }
// Takes channel i of a colour word times f, where 256 is full brightness.
u8 channel(u32 word, int i, i32 f) { return u8(((word >> (8 * i)) & 0xFF) * f >> 8); }

// Keeps the last n point pairs in a ring and joins neighbours with quads. A run with a new pair
// lengthens the trail, a run without one drops the oldest quad, and the effect ends when none is
// left to drop.
i32 ribbon_trail_run(void* record) {
    auto* e = static_cast<RibbonTrailEffect*>(record);
    // n is both the ring size and a divisor, so it must be at least 1 and no more than the arrays
    // hold.
    const i32 n = std::clamp<i32>(e->n, 1, kRibbonTrailMax);
    if (e->state == kRibbonEnded) return effect_draw::end(e);
    if (e->state == kRibbonNewPair) {
        e->head = u16((e->head + 1) % n);
        // count is the number of quads, one less than the pairs. It starts at -1, so the first
        // pair makes it 0 and draws nothing; n pairs give at most n - 1 quads.
        e->count = i16(std::min<i32>(e->count + 1, n - 1));
        e->pairs[e->head][0] = e->pending[0];
        e->pairs[e->head][1] = e->pending[1];
        // Both buffers' depths are set together, so the trail keeps its place when it is redrawn
        // in the other buffer without a new pair.
        e->depth[0] = e->depth[1] = e->pending_depth;
        e->state = kRibbonWaiting;
    } else {
        e->state = kRibbonShrinking;
        // With no quad left, or before a first pair has arrived, there is nothing to shrink.
        if (e->count < 1) {
            e->state = kRibbonEnded;
            return effect_draw::end(e);
        }
        --e->count;
    }
    // A black trail still takes new pairs and ages; only the drawing is skipped.
    if (e->invisible) return 0;
    const u32 buffer = effect_draw::buffer();
    PacketTag* entry = &g_current_ot[e->depth[buffer] / 4];
    for (i32 k = 0; k < e->count; ++k) {
        // Adding n before the remainder keeps the indices non-negative. k = 0 is the newest pair,
        // and each quad reaches back to the pair before it.
        const i32 i = (e->head - k + n) % n, older = (i - 1 + n) % n;
        PacketG4& q = e->quads[buffer][k];
        q.xy0 = e->pairs[i][0], q.xy1 = e->pairs[i][1], q.xy2 = e->pairs[older][0], q.xy3 = e->pairs[older][1];
        // The fade is fn at the newer edge and fo at the older one. A full trail with n = 8 starts
        // at 8 x 256 / 8 = 256 and 224; the next quad starts at 224, so neighbouring quads meet in
        // the same colour.
        const i32 fn = (e->count + 1 - k) * 256 / n, fo = (e->count - k) * 256 / n;
        q.r = channel(e->colour_a, 0, fn), q.g = channel(e->colour_a, 1, fn), q.b = channel(e->colour_a, 2, fn);
        q.rgb1 = {channel(e->colour_b, 0, fn), channel(e->colour_b, 1, fn), channel(e->colour_b, 2, fn), 0};
        q.rgb2 = {channel(e->colour_a, 0, fo), channel(e->colour_a, 1, fo), channel(e->colour_a, 2, fo), 0};
        q.rgb3 = {channel(e->colour_b, 0, fo), channel(e->colour_b, 1, fo), channel(e->colour_b, 2, fo), 0};
        ot_add_packet(entry, &q);
    }
    ot_add_packet(entry, &e->modes[buffer]);
    return 0;
}

// ---- Beam quad ----------------------------------------------------------------

constexpr u8 kNoColour[3] = {128, 128, 128};

// Draws a tapering quad from x = -40 to `length` along the owner's orientation. It shoots out over
// the first 25 runs and then pulsates for as long as it is refreshed.
i32 beam_quad_run(void* record) {
    auto* e = static_cast<BeamQuadEffect*>(record);
    if (!e->refreshed) return effect_draw::end(e);
    Matrix m = e->orientation;
    const LongVector s{e->header.scale, e->header.scale, 4096};
    scale_matrix(&m, &s);
    load_play_transform(m, e->header.position);
    const i32 s0 = e->sizes[0], s1 = e->sizes[1], s2 = e->sizes[2];
    // sizes[3] is a sixth of the first size, so the far end moves out in six steps and jumps back:
    // size 240 gives 200, 240 and so on up to 400.
    i32 length = s0 - 40 + e->sizes[3] * e->cycle;
    if (e->growth < 25) {
        // The far end starts well behind the root and gains a sixth of the size a frame: with 240,
        // the first run has 200 - 960 = -760, and at growth 24 nothing is subtracted any more.
        length -= (24 - e->growth) * s0 / 6;
        ++e->growth;
    }
    const ShortVector v[4] = {effect_draw::short_vector(-40, s1, 0), effect_draw::short_vector(length, s2, 0),
                              effect_draw::short_vector(-40, -s1, 0), effect_draw::short_vector(length, -s2, 0)};
    const u32 buffer = effect_draw::buffer();
    PacketG4& q = e->quads[buffer];
    i32 cue = 0;
    u32 flag = 0;
    const i32 z = project_four(&v[0], &v[1], &v[2], &v[3], &q.xy0, &q.xy1, &q.xy2, &q.xy3, &cue, &flag);
    const u8* c = e->colour ? e->colour.get() : kNoColour;
    // Corners 0 and 2 at the root carry the colour and the far corners are black, which adds
    // nothing in the additive mode, so the beam fades out along its length.
    q.r = c[0], q.g = c[1], q.b = c[2];
    q.rgb1 = {0, 0, 0, 0};
    q.rgb2 = {c[0], c[1], c[2], 0};
    q.rgb3 = {0, 0, 0, 0};
    if (effect_draw::link_clamped(z + e->header.depth_bias, effect_draw::failure_marked(flag), &q)) {
        i32 depth = z + e->header.depth_bias;
        clamp_ot_depth(&depth, 0);
        ot_add_packet(&g_current_ot[depth / 4], &e->modes[buffer]);
    }
    e->cycle = u16((e->cycle + 1) % 6);
    // The mark is used up, and the owner has to place the beam again before the next run.
    e->refreshed = 0;
    return 0;
}

// ---- Energy ring ------------------------------------------------------------

i32 energy_ring_run(void* record) {
    // Draws a ring of eight quads in phases. Phase 0 opens it; then mode 0 goes to phase 1, which
    // shrinks it and ends, while another mode goes through phase 2 into phase 3, which repeats
    // until the owner stops.
    auto* e = static_cast<EnergyRingEffect*>(record);
    if (!e->refreshed) return effect_draw::end(e);
    const i32 scale = e->header.scale;
    // Phase changes are settled before drawing, because t was advanced at the end of the previous
    // run and may have passed the phase's last step.
    switch (e->phase) {
        case 0:
            if (e->t > 4) e->t = 0, e->phase = e->mode ? 2 : 1;
            break;
        case 1:
            if (e->t > 8) return effect_draw::end(e);
            break;
        case 2:
            if (e->t > 2) e->t = 0, e->phase = 3;
            break;
        default:
            if (e->t > 4) e->t = 0;
            break;
    }
    const i32 t = e->t;
    i32 x = 0, size = scale;
    // x is how far the outer edge lies behind the inner one. It runs 0 to 256 in phase 0, 256 to
    // 288 in phase 2 and 288 down to 224 in phase 3. Phase 1 holds 320 while the size falls from
    // full scale to half.
    switch (e->phase) {
        case 0: x = 64 * t, size = scale / 4 * t; break;
        case 1: x = 320, size = scale / 16 * (16 - t); break;
        case 2: x = (16 + t) * 16; break;
        default: x = (18 - t) * 16; break;
    }
    u8 colour[3];
    const u8* c = e->colour ? e->colour.get() : kNoColour;
    // With a mode set the ring flickers between half the colour in odd frames and all of it in
    // even ones.
    if (e->mode) scale_colour(c, (g_frame_counter & 1) ? 1 : 2, 1, colour);
    else if (e->phase == 2) scale_colour(c, 8 - t, 3, colour);
    else scale_colour(c, 1, 0, colour);
    // One eighth of the ring, from radius 16 to radius 64. The half widths of about 6.5 and 27 are
    // the radii times tan 22.5 degrees, so neighbouring segments meet at their edges.
    const ShortVector v[4] = {effect_draw::short_vector(0, 16, 6), effect_draw::short_vector(0, 16, -7),
                              effect_draw::short_vector(-x, 64, 27), effect_draw::short_vector(-x, 64, -27)};
    const LongVector s{size, size, size};
    for (int k = 0; k < 8; ++k) {
        Matrix m = e->orientation;
        // 512 is an eighth of the 4,096-step turn. Each segment starts from a fresh copy of the
        // orientation, so the turns do not add up.
        rotate_matrix_x(512 * k, &m);
        scale_matrix(&m, &s);
        load_play_transform(m, e->header.position);
        auto& slot = e->quads[effect_draw::buffer()][k];
        PacketG4& q = slot.quad;
        i32 cue = 0;
        u32 flag = 0;
        const i32 z = project_four(&v[0], &v[1], &v[2], &v[3], &q.xy0, &q.xy1, &q.xy2, &q.xy3, &cue, &flag);
        q.r = colour[0], q.g = colour[1], q.b = colour[2];
        q.rgb1 = q.rgb2 = q.rgb3 = {colour[0], colour[1], colour[2], 0};
        // Sorted 64 depth units nearer than the projected quad; the quad and its draw mode use the
        // same value.
        i32 depth = z - 64 + e->header.depth_bias;
        if (effect_draw::link_clamped(depth, effect_draw::failure_marked(flag), &q)) {
            clamp_ot_depth(&depth, 0);
            ot_add_packet(&g_current_ot[depth / 4], &slot.mode);
        }
    }
    ++e->t;
    e->refreshed = 0;
    return 0;
}

// ---- Glow sprites -----------------------------------------------------------

constexpr auto kChargeScript = script<4>({0x4535, 42, 192, 128, 32, 32, 2, 1, 1, true});
// Palettes by the low four bits of the style; charge_glow_run limits the index to 8.
constexpr u16 kChargeCluts[9] = {0x4535, 0x46B4, 0x4674, 0x4634, 0x45F4, 0x45B4, 0x4574, 0x4534, 0x44F4};
const AnimCorners kCorners4096 = effect_draw::turning_square<1>(4096)[0];
constexpr auto kGlowScriptA = script<9>({0x45B1, 42, 0, 96, 16, 16, 9, 0, 0, true});
constexpr auto kGlowScriptB = script<9>({0x45B1, 42, 0, 112, 16, 16, 9, 0, 0, true});
const AnimCorners kCorners2560 = effect_draw::turning_square<1>(2560)[0];
constexpr auto kStyledScript = script<8>({0x4630, 42, 64, 64, 32, 32, 4, 2, 2, false});
constexpr auto kStyledScriptStage14 = script<8>({0x4670, 42, 64, 64, 32, 32, 4, 2, 2, false});
constexpr i16 kStageStyledOwn = kStage14;
// Four orientations of the same oblong: upright, turned a quarter, and the mirrored form of each.
const AnimCorners kStyledCorners[4] = {
    {{{-5120, -8192}, {5120, -8192}, {-5120, 8192}, {5120, 8192}}},
    {{{-8192, -5120}, {8192, -5120}, {-8192, 5120}, {8192, 5120}}},
    {{{5120, -8192}, {-5120, -8192}, {5120, 8192}, {-5120, 8192}}},
    {{{-8192, 5120}, {8192, 5120}, {-8192, -5120}, {8192, -5120}}},
};

// The high four bits of the style. Their top bit keeps a glow out of the charger count.
u8 kind_of(const GlowSpriteEffect* e) { return e->style >> 4; }
bool counts_charge(const GlowSpriteEffect* e) { return !(kind_of(e) & 8); }

// Common start of the glow kinds. The corner table is kept by address, so callers pass one that
// outlives the sprite.
void glow_start(GlowSpriteEffect* e, const AnimScriptEntry* script, const AnimCorners* corners) {
    anim_sprite_init(&e->base.sprite, script);
    sprite_anim_set_mode(&e->base.sprite, kAnimCornerTable);
    sprite_anim_set_table(&e->base.sprite, corners);
    for (PacketFT4& q : e->base.sprite.quads) set_packet_semi_transparent(&q, 1);
    e->counter = 0;
}

// Draws the glow at its position; false when the point did not project.
bool glow_draw(GlowSpriteEffect* e, const i32 position[3], i32 mode, i16 corner_set) {
    const EffectRecord& h = e->base.header;
    ScreenPoint sp{};
    if (project_point(&sp, mode, position, h.depth_bias) != 0) return false;
    // Both factors have 4,096 as 1x: a projected scale of 4,096 and a record scale of 2,048 give
    // 2,048.
    const u16 size = u16((sp.scale * h.scale) >> 12);
    sprite_anim_step(&e->base.sprite, &sp.x, sp.ot_entry, size, corner_set);
    return true;
}

i32 charge_glow_run(void* record) {
    auto* e = static_cast<GlowSpriteEffect*>(record);
    if (!e->refreshed) {
        // Takes back what the entry added. The style bit tested must not change in between, or the
        // count would drift.
        if (counts_charge(e)) --g_charge_sound.chargers;
        return effect_draw::end(e);
    }
    if (glow_draw(e, e->base.header.position, 0, 1))
        e->base.sprite.quads[effect_draw::buffer()].clut = kChargeCluts[std::min<u32>(e->style & 15, 8)];
    ++e->counter;
    e->refreshed = 0;
    return 0;
}

i32 glow_sprite_run(void* record) {
    auto* e = static_cast<GlowSpriteEffect*>(record);
    glow_draw(e, e->base.header.position, e->base.header.flags & kEffectWorld, 1);
    // The check comes after drawing, so the glow gets 25 runs, whether or not its point projected
    // in each.
    if (++e->counter > 24) return effect_draw::end(e);
    return 0;
}

// The style holds two choices: the remainder by 3 tells how the position is meant, the quotient
// which corner set is used. Style 7 has remainder 1, a world position, and quotient 2, the third
// set.
i32 glow_sprite_styled_run(void* record) {
    auto* e = static_cast<GlowSpriteEffect*>(record);
    const EffectRecord& h = e->base.header;
    i32 at[3] = {h.position[0], h.position[1], h.position[2]};
    // Done again in each run on a local copy, so the glow stays at its world position while the
    // camera moves. With remainder 0 the position is already relative to the camera.
    if (e->style % 3 != 0) world_to_camera(at, h.position);
    // Corner sets are numbered from 1; quotients above 3 use the last.
    glow_draw(e, at, 0, i16(std::min(e->style / 3, 3) + 1));
    if (++e->counter >= 24) return effect_draw::end(e);
    return 0;
}

}  // namespace

// ---- Entries ------------------------------------------------------------------

i32 effect_four_way_flash_init(void* record) {
    auto* e = static_cast<FourWayFlashEffect*>(record);
    const bool short_flash = e->header.type_id == kEffectFlashShort;
    const u8 u0 = short_flash ? 64 : 128;
    for (auto& buffer : e->quads)
        for (PacketFT4& q : buffer) {
            init_textured_quad_packet(&q);
            q.r = q.g = q.b = 128;
            set_packet_semi_transparent(&q, 1);
            q.clut = 0x45B1;
            q.tpage = 42;
            set_uv(&q, u0, 192, u8(u0 + 63), 255);
        }
    // Drops the other flags, so only the choice of coordinates reaches the projection.
    e->header.flags &= kEffectWorld;
    // One more than the highest life drawn, because the run counts down first.
    e->life = short_flash ? 7 : 16;
    e->header.state = four_way_flash_run;
    return 1;
}

i32 effect_muzzle_crown_init(void* record) {
    auto* e = static_cast<MuzzleCrownEffect*>(record);
    for (auto& buffer : e->tris)
        for (PacketFT3& t : buffer) {
            init_textured_triangle_packet(&t);
            t.r = t.g = t.b = 128;
            t.tpage = 9;
            t.clut = 0x497B;
        }
    e->frame = 0;
    e->header.state = muzzle_crown_run;
    return 1;
}

i32 effect_shock_ring_init(void* record) {
    auto* e = static_cast<ShockRingEffect*>(record);
    EffectRecord& h = e->header;
    if (h.flags & kEffectWorld) {
        // The position is converted once, from a copy because the result overwrites it. The run
        // uses only the eye matrix, so the ring then stays in place relative to the camera.
        const i32 p[3] = {h.position[0], h.position[1], h.position[2]};
        world_to_camera(h.position, p);
    }
    for (auto& buffer : e->quads) {
        for (PacketFT4& q : buffer) {
            init_textured_quad_packet(&q);
            set_packet_semi_transparent(&q, 1);
            q.tpage = 42;
            q.clut = 0x4630;
            set_uv(&q, 72, 152, 103, 184);
        }
        // Chains the sixteen quads of a buffer so that the run can link them as one; the last tag
        // is left to the linking.
        for (int k = 0; k < 15; ++k) buffer[k].tag = addr32(&buffer[k + 1]);
    }
    e->counter = 0;
    h.state = shock_ring_run;
    return 1;
}

i32 effect_light_cone_init(void* record) {
    auto* e = static_cast<LightConeEffect*>(record);
    for (auto& b : e->buffers) {
        init_gouraud_triangle_packet(&b.tri);
        set_packet_semi_transparent(&b.tri, 1);
        // The base corners stay black and effect5_set writes only the apex colour, so the light
        // fades toward the base.
        b.tri.rgb1 = b.tri.rgb2 = {0, 0, 0, 0};
        set_draw_mode_prim(reinterpret_cast<u32*>(&b.mode), kAdditive);
    }
    e->header.state = light_cone_run;
    return 0;
}

i32 effect_ribbon_trail_init(void* record) {
    auto* e = static_cast<RibbonTrailEffect*>(record);
    e->n = u16(std::clamp<i32>(e->n, 1, kRibbonTrailMax));
    for (auto& buffer : e->quads)
        for (PacketG4& q : buffer) {
            init_gouraud_quad_packet(&q);
            set_packet_semi_transparent(&q, 1);
        }
    for (PacketDrawMode& m : e->modes) set_draw_mode_prim(reinterpret_cast<u32*>(&m), kAdditive);
    e->head = 0;
    // One below zero, so that a single pair makes no quad. The owner must deliver that pair before
    // the first run, which otherwise ends the trail.
    e->count = -1;
    e->state = kRibbonWaiting;
    e->header.state = ribbon_trail_run;
    return 0;
}

i32 effect_beam_quad_init(void* record) {
    auto* e = static_cast<BeamQuadEffect*>(record);
    for (PacketG4& q : e->quads) {
        init_gouraud_quad_packet(&q);
        set_packet_semi_transparent(&q, 1);
    }
    for (PacketDrawMode& m : e->modes) set_draw_mode_prim(reinterpret_cast<u32*>(&m), kAdditive);
    // A size of 0 means 240. The fourth size is overwritten just below, so it has to be derived
    // after the first has its final value.
    for (u16& s : e->sizes)
        if (s == 0) s = 240;
    e->sizes[3] = u16(e->sizes[0] / 6);
    if (e->header.scale == 0) e->header.scale = 4096;
    e->growth = 0;
    e->header.state = beam_quad_run;
    return 0;
}

i32 effect_energy_ring_init(void* record) {
    auto* e = static_cast<EnergyRingEffect*>(record);
    for (auto& buffer : e->quads)
        for (auto& slot : buffer) {
            init_gouraud_quad_packet(&slot.quad);
            set_packet_semi_transparent(&slot.quad, 1);
            set_draw_mode_prim(reinterpret_cast<u32*>(&slot.mode), kAdditive);
        }
    if (e->header.scale == 0) e->header.scale = 4096;
    se_play(1, 54);
    e->t = 0;
    e->phase = 0;
    e->header.state = energy_ring_run;
    return 0;
}

i32 effect_charge_glow_init(void* record) {
    auto* e = static_cast<GlowSpriteEffect*>(record);
    glow_start(e, kChargeScript.data(), &kCorners4096);
    // Paired with the decrement in charge_glow_run when the glow ends.
    if (counts_charge(e)) ++g_charge_sound.chargers;
    e->base.header.state = charge_glow_run;
    return 0;
}

i32 effect_glow_sprite_init(void* record) {
    auto* e = static_cast<GlowSpriteEffect*>(record);
    // Any non-zero low half of the style selects the second script.
    glow_start(e, (e->style & 15) ? kGlowScriptB.data() : kGlowScriptA.data(), &kCorners2560);
    e->base.header.state = glow_sprite_run;
    return 1;
}

i32 effect_glow_sprite_styled_init(void* record) {
    auto* e = static_cast<GlowSpriteEffect*>(record);
    glow_start(e, g_stage_id == kStageStyledOwn ? kStyledScriptStage14.data() : kStyledScript.data(),
               kStyledCorners);
    e->base.header.state = glow_sprite_styled_run;
    return 1;
}

// ---- Spawners and set operations ----------------------------------------------

void spawn_effect_type5(ObjectHandle* out) { spawn_handled<LightConeEffect>(kEffectLightCone, out); }

i32 effect5_set(ObjectHandle* handle, const LongVector* position, u16 angle, const u8 colour[3], const i16 size[2],
                i16 scale, i16 depth_bias) {
    auto* e = from_handle<LightConeEffect>(handle);
    // The first placement between two runs wins; a second one is refused, as is a handle without a
    // record.
    if (!e || e->refreshed) return 0;
    e->header.position[0] = position->x / 32, e->header.position[1] = position->y / 32;
    e->header.position[2] = position->z / 32;
    e->angle = angle;
    e->length = size[0] ? size[0] : 512;
    e->width = size[1] ? size[1] : 512;
    // Scales below 1 and the value 32,767 stand for 1x.
    e->header.scale = u16(scale < 1 || scale == 32767 ? 4096 : scale);
    // The colour goes into both buffers' packets, since either may be drawn next.
    for (auto& b : e->buffers) b.tri.r = colour[0], b.tri.g = colour[1], b.tri.b = colour[2];
    e->header.depth_bias = depth_bias;
    e->refreshed = 1;
    return 1;
}

void spawn_effect_type6(ObjectHandle* out, u16 segments) {
    if (auto* e = spawn_handled<RibbonTrailEffect>(kEffectRibbonTrail, out))
        e->n = u16(std::clamp<i32>(segments, 1, kRibbonTrailMax));
}

i32 effect6_set(ObjectHandle* handle, const i32 point_a[4], const u8 colour_a[4], const i32 point_b[4],
                const u8 colour_b[4], i16 depth_bias) {
    auto* e = from_handle<RibbonTrailEffect>(handle);
    // Refuses a pair while the previous one has not been taken over by the run, or once the trail
    // has ended.
    if (!e || e->state < kRibbonWaiting || e->state == kRibbonNewPair) return 0;
    e->colour_a = colour_word(colour_a);
    e->colour_b = colour_word(colour_b);
    e->invisible = (e->colour_a | e->colour_b) == 0;
    // The points are projected now and kept as screen positions, so the older part of the trail
    // does not follow later camera movement.
    load_eye_matrix();
    const ShortVector a = effect_draw::short_vector(point_a[0], point_a[1], point_a[2]);
    const ShortVector b = effect_draw::short_vector(point_b[0], point_b[1], point_b[2]);
    i32 cue = 0;
    u32 flag = 0;
    i32 depth = project_two_average_depth(&a, &b, &e->pending[0], &e->pending[1], &cue, &flag) + depth_bias;
    clamp_ot_depth(&depth, 0);
    e->pending_depth = depth;
    // Set last, once the pending pair, depth and colours are complete; the run takes them over on
    // this state.
    e->state = kRibbonNewPair;
    return 1;
}

void spawn_effect_type7(ObjectHandle* out, const u8* colour, i32 scale, u16 size0, u16 size1, u16 size2) {
    auto* e = spawn_handled<BeamQuadEffect>(kEffectBeamQuad, out);
    if (!e) return;
    // The pointer is kept and read again in each run, so the colour array must outlive the beam.
    // Null gives neutral grey.
    e->colour = colour;
    e->header.scale = u16(scale < 0 || scale > 32767 ? 4096 : scale);
    e->sizes[0] = size0, e->sizes[1] = size1, e->sizes[2] = size2;
}

namespace {

// Shared by the beam and the ring, which both need an orientation. As with the cone, only the
// first placement between two runs counts.
template <class T>
i32 place(ObjectHandle* handle, const LongVector* position, const Matrix* orientation, i16 depth_bias) {
    auto* e = from_handle<T>(handle);
    if (!e || e->refreshed) return 0;
    e->header.position[0] = position->x / 32, e->header.position[1] = position->y / 32;
    e->header.position[2] = position->z / 32;
    e->orientation = *orientation;
    e->header.depth_bias = depth_bias;
    e->refreshed = 1;
    return 1;
}

}  // namespace

i32 effect7_set(ObjectHandle* handle, const LongVector* position, const Matrix* orientation, i16 depth_bias) {
    return place<BeamQuadEffect>(handle, position, orientation, depth_bias);
}

void spawn_effect_type25(ObjectHandle* out, const u8* colour, i16 scale, u8 mode) {
    auto* e = spawn_handled<EnergyRingEffect>(kEffectEnergyRing, out);
    if (!e) return;
    e->colour = colour;
    // Unlike the beam's spawner, this one already replaces a scale of 0.
    e->header.scale = u16(scale >= 1 && scale != 32767 ? scale : 4096);
    e->mode = mode;
}

i32 effect25_set(ObjectHandle* handle, const LongVector* position, const Matrix* orientation, i16 depth_bias) {
    return place<EnergyRingEffect>(handle, position, orientation, depth_bias);
}

void spawn_effect_type27(ObjectHandle* out, u8 style) {
    // Kind 0 is spawned only while at least one of the two low player bits is set. Otherwise the
    // owner gets the same slot -1 as from a full pool.
    if ((style >> 4) == 0 && !(g_players_targetable & 3)) {
        out->slot = kNoSlot;
        return;
    }
    if (auto* e = spawn_handled<GlowSpriteEffect>(kEffectChargeGlow, out)) e->style = style;
}

i32 effect27_set(ObjectHandle* handle, const LongVector* position, i16 scale, i16 depth_bias) {
    auto* e = from_handle<GlowSpriteEffect>(handle);
    if (!e || e->refreshed) return 0;
    EffectRecord& h = e->base.header;
    // Stored undivided, unlike the positions of the cone, beam and ring, because this glow is
    // projected through project_point instead of a loaded transform.
    h.position[0] = position->x, h.position[1] = position->y, h.position[2] = position->z;
    h.scale = u16(scale <= 0 || scale == 32767 ? 4096 : scale);
    h.depth_bias = depth_bias;
    e->refreshed = 1;
    return 1;
}

void spawn_effect_type33(const LongVector* position, u16 scale, i16 depth_bias, u8 variant) {
    if (EffectRecord* e = spawn_effect_at(kEffectGlowSprite, position, nullptr, scale, depth_bias))
        reinterpret_cast<GlowSpriteEffect*>(e)->style = variant & 15;
}

void spawn_effect_type37(const LongVector* position, u16 scale, i16 depth_bias, u8 style) {
    LongVector p = *position;
    // Remainder 1 gives a position relative to the camera that shall then stay put in the world:
    // it is converted here once, and the run converts it back with the camera of each frame.
    if (style % 3 == 1) {
        const i32 in[3] = {p.x, p.y, p.z};
        i32 out[3];
        camera_to_world(out, in);
        p = {out[0], out[1], out[2]};
    }
    if (EffectRecord* e = spawn_effect_at(kEffectGlowSpriteStyled, &p, nullptr, scale, depth_bias))
        reinterpret_cast<GlowSpriteEffect*>(e)->style = style;
}
