/*
 * Animates and draws three concentric bands of textured quads around a drifting point. Init gives
 * the rings their own key paths and one shared texture table. A run first slows and moves the
 * centre, then steps the textures and paths of the rings, and draws last, because drawing uses the
 * radii and height the path step has just written. A ring whose path is over stops drawing while
 * the others go on, and the record ends once all three report the end.
 */
#include "game/enemies/shots/shockwave.h"

#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"

namespace {

// Packs u into the low byte and v into the high byte. A v of 128 or more makes the word negative,
// so the reader casts it to u16 before shifting.
constexpr i16 uv(u32 u, u32 v) { return i16(u | v << 8); }
// The stage's explosion page: 4-bit texels at (896, 0), additive.
constexpr i16 kPage = 0x2E;
constexpr i16 kClut = i16(285 * 64 + 896 / 16);
// Cells are 64 x 64, four to a row: frame 5 has its corners at (64, 64) and (127, 127). The hold
// of 1 shows a cell for two runs.
constexpr ShockwaveTexture frame(i32 i) {
    const u32 u = 64 * u32(i % 4), v = 64 * u32(i / 4);
    return {kClut, kPage, uv(u, v), uv(u + 63, v + 63), 1};
}

ShockwaveRecord& wave(void* record) { return *static_cast<ShockwaveRecord*>(record); }

// The mask wraps any angle, negative ones too, into a turn of 4,096; a result of 4,096 stands for
// 1.
i32 sin_of(i32 a) { return g_sincos_table[a & 0xFFF].sin; }
i32 cos_of(i32 a) { return g_sincos_table[a & 0xFFF].cos; }

}  // namespace

// Key 0 gives just the starting radii and height, as stepping begins at key 1. The four segments
// of the first ring last 11 + 11 + 31 + 41 = 94 runs, those of the second 96 and of the third 98,
// so the effect ends on run 99.
const ShockwaveKey g_shockwave_paths[kShockwaveRings][6] = {
    {{64, 64, 0, 1, 1}, {64, 64, 384, 1, 10}, {128, 96, 640, 1, 10}, {672, 192, 128, 1, 30},
     {736, 736, 0, 3, 40}, {64, 64, 64, 0, 1}},
    {{40, 40, 0, 1, 1}, {40, 40, 384, 1, 11}, {80, 64, 640, 1, 11}, {448, 128, 128, 1, 30},
     {512, 512, 0, 3, 40}, {64, 64, 64, 0, 1}},
    {{20, 20, 0, 1, 1}, {20, 20, 384, 1, 12}, {40, 32, 640, 1, 12}, {224, 64, 128, 1, 30},
     {288, 288, 0, 3, 40}, {64, 64, 64, 0, 1}},
};

// Twelve frames, then back to the third.
const ShockwaveTexture g_shockwave_textures[kShockwaveTextureFrames + 1] = {
    frame(0), frame(1), frame(2), frame(3), frame(4),  frame(5),
    frame(6), frame(7), frame(8), frame(9), frame(10), frame(11),
    {-10, kShockwaveTexJump, 0, 0, 0},
};

void shockwave_ring_prepare(ShockwaveRing* ring, const ShockwaveKey* path, const ShockwaveTexture* textures) {
    ring->texture_step = ring->texture_index = 0;
    ring->textures = textures;
    ring->path_step = 0;
    ring->path_index = 1;
    ring->path = path;
    ring->inner = ring->previous_inner = path[0].inner;
    ring->outer = ring->previous_outer = path[0].outer;
    ring->height = ring->previous_height = path[0].height;
    for (auto& buffer : ring->quads)
        for (PacketFT4& q : buffer) {
            init_textured_quad_packet(&q);
            set_packet_semi_transparent(&q, 1);
            q.r = q.g = q.b = 128;
        }
}

// Writes the current cell into the quads of the buffer being built. Jump and end entries are
// looked at only when an entry begins: from index 12 the jump of -10 leads to index 2, whose cell
// is shown in the same run.
void shockwave_ring_texture_step(ShockwaveRing* ring) {
    const ShockwaveTexture* t = &ring->textures.get()[ring->texture_index];
    if (ring->texture_step == 0) {
        if (t->tpage == kShockwaveTexJump) {
            ring->texture_index = i16(ring->texture_index + t->clut);
            t = &ring->textures.get()[ring->texture_index];
        } else if (t->tpage == kShockwaveTexEnd) {
            return;
        }
    }
    const PacketUV a{u8(t->uv0), u8(u16(t->uv0) >> 8)}, c{u8(t->uv1), u8(u16(t->uv1) >> 8)};
    for (PacketFT4& q : ring->quads[g_packet_buffer_index & 1]) {
        q.clut = u16(t->clut);
        q.tpage = u16(t->tpage);
        // The corners match the vertex order of shockwave_ring_draw: u runs from the inner to the
        // outer edge and v along the ring.
        q.uv0 = a;
        q.uv1 = {c.u, a.v};
        q.uv2 = {a.u, c.v};
        q.uv3 = c;
    }
    if (++ring->texture_step > t->hold) {
        ++ring->texture_index;
        ring->texture_step = 0;
    }
}

// Moves the ring along the segment from the previous values to key path_index. The step t takes
// the values 0 to frames inclusive, so a segment starts exactly on its old values and finishes
// exactly on its target.
i32 shockwave_ring_path_step(ShockwaveRing* ring) {
    const ShockwaveKey& k = ring->path.get()[ring->path_index];
    if (k.mode == kShockwaveKeyEnd) return -1;
    const i32 t = ring->path_step, f = k.frames;
    const auto value = [&](i16 previous, i16 target) -> i16 {
        const i32 d = target - previous;
        switch (k.mode) {
            // Halfway from height 0 to 384 in 10 frames, t = 5 gives 192.
            case kShockwaveKeyLinear: return i16(previous + d * t / f);
            // 4096 - cos runs from 0 to 8,192 over half a turn, hence the shift by 13.
            case kShockwaveKeyEase: return i16(previous + ((d * (4096 - cos_of(t * 2048 / f))) >> 13));
            // A quarter sine wave, fast at first: from 672 to 736 in 40 frames, t = 20 has a sine
            // of 2,896 and gives 717.
            default: return i16(previous + ((d * sin_of(t * 1024 / f)) >> 12));
        }
    };
    ring->inner = value(ring->previous_inner, k.inner);
    ring->outer = value(ring->previous_outer, k.outer);
    ring->height = value(ring->previous_height, k.height);
    if (++ring->path_step > f) {
        ++ring->path_index;
        ring->previous_inner = ring->inner;
        ring->previous_outer = ring->outer;
        ring->previous_height = ring->height;
        ring->path_step = 0;
    }
    return 0;
}

void shockwave_ring_draw(ShockwaveRing* ring, const i32 position[3], i32 scale, i32 bias, bool world) {
    // The step that completes the last segment has already moved path_index to the end key, so the
    // ring is not drawn on that run either.
    if (ring->path.get()[ring->path_index].mode == kShockwaveKeyEnd) return;
    i32 centre[3] = {position[0] >> 5, position[1] >> 5, position[2] >> 5};
    if (world) {
        load_world_eye_rotation();
        // The translation goes into the centre here, so the vertices built below already contain
        // it.
        for (int i = 0; i < 3; ++i) centre[i] += g_world_eye_matrix.t[i];
    } else {
        load_eye_matrix();
    }
    ShortVector inner[kShockwaveSpokes + 1], outer[kShockwaveSpokes + 1];
    const i16 rise = i16(centre[2] + ring->height * scale / 4096);
    for (i32 k = 0; k <= kShockwaveSpokes; ++k) {
        // Spokes are 256 apart, a sixteenth of a turn. Spoke 16 wraps to angle 0, so the last quad
        // closes the ring on the first spoke.
        const i32 a = (k % kShockwaveSpokes) * 256;
        const i32 c = cos_of(a), s = sin_of(a);
        inner[k] = {i16(centre[0] + c * ring->inner / 4096 * scale / 4096),
                    i16(centre[1] + s * ring->inner / 4096 * scale / 4096), rise, 0};
        outer[k] = {i16(centre[0] + c * ring->outer / 4096 * scale / 4096),
                    i16(centre[1] + s * ring->outer / 4096 * scale / 4096), i16(centre[2]), 0};
    }
    for (i32 k = 0; k < kShockwaveSpokes; ++k) {
        PacketFT4& q = ring->quads[g_packet_buffer_index & 1][k];
        i32 cue = 0;
        // Collects the flags of four separate projections, so that a failure at one corner is
        // passed on for the whole quad.
        u32 flag = 0, all = 0;
        i32 depth = project_vertex(&inner[k], &q.xy0, &cue, &flag);
        all |= flag;
        depth += project_vertex(&outer[k], &q.xy1, &cue, &flag);
        all |= flag;
        depth += project_vertex(&inner[k + 1], &q.xy2, &cue, &flag);
        all |= flag;
        depth += project_vertex(&outer[k + 1], &q.xy3, &cue, &flag);
        all |= flag;
        depth = depth / 4 + bias;
        if (clamp_ot_depth(&depth, (all & kProjectionFailMask) ? -1 : 0) == 0)
            ot_add_packet(&g_current_ot[depth / 4], &q);
    }
}

// The copy argument is unnamed because both copies are set up alike and share one run state.
i32 shockwave_init(void* record, ShockwaveCopy) {
    ShockwaveRecord& w = wave(record);
    for (i32 i = 0; i < kShockwaveRings; ++i)
        shockwave_ring_prepare(&w.rings[i], g_shockwave_paths[i], g_shockwave_textures);
    w.header.state = shockwave_run;
    return 0;
}

i32 shockwave_run(void* record) {
    ShockwaveRecord& w = wave(record);
    EffectRecord& h = w.header;
    for (int i = 0; i < 3; ++i) {
        // Velocity loses 1/32 a run: 320 becomes 310, and the centre then moves by 310. The shift
        // rounds down, so a negative velocity shrinks to 0 while a positive one stays constant
        // once below 32.
        h.second[i] -= h.second[i] >> 5;
        h.position[i] += h.second[i];
    }
    for (ShockwaveRing& r : w.rings) shockwave_ring_texture_step(&r);
    i32 ended = 0;
    for (i32 i = kShockwaveRings - 1; i >= 0; --i)
        if (shockwave_ring_path_step(&w.rings[i]) == -1) ++ended;
    if (ended == kShockwaveRings) {
        h.state = nullptr;
        return 0;
    }
    const bool world = h.flags & kEffectWorld;
    // The biases differ by 5, more than the four depth units of one table entry, so rings at equal
    // depth fall into different entries.
    for (i32 i = 0; i < kShockwaveRings; ++i)
        shockwave_ring_draw(&w.rings[i], h.position, h.scale, h.depth_bias - 5 * (i + 1), world);
    return 0;
}
