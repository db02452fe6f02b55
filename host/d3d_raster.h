// Inside the software device: the rasterizer. The rules are listed in
// host/d3d.h; this header is shared by the device, its tests and the
// benchmark.
#pragma once
#include <cstdint>

#include "host/d3d.h"

namespace host::raster {

// The 16-bit X1R5G5B5 render target and its optional depth buffer. Pixels
// are drawn only inside the scissor clip_x0 <= x < clip_x1, clip_y0 <= y <
// clip_y1 (by default the whole target).
struct Target {
    u8* pixels = nullptr;
    i32 pitch = 0;  // bytes
    i32 width = 0, height = 0;
    u32* depth = nullptr;  // width × height values, 0 .. kDepthOne; null: none
    i32 clip_x0 = 0, clip_y0 = 0;
    i32 clip_x1 = INT32_MAX, clip_y1 = INT32_MAX;
};
inline constexpr u32 kDepthOne = 1u << 30;

// A bound texture as the rasterizer sees it.
struct Texture {
    const u8* pixels = nullptr;
    i32 pitch = 0;
    i32 width = 0, height = 0;
    PixelFormat format;
    bool color_key = false;     // the surface has a source colour key
    bool key_range = false;     // DDCKEY_COLORSPACE: match low..high
    u32 key_low = 0, key_high = 0;
    u64 content = 0;  // names the texels' values (see Surface::content); 0: not known
};

inline bool same_texture(const Texture& a, const Texture& b) {
    return a.pixels == b.pixels && a.pitch == b.pitch && a.width == b.width && a.height == b.height && a.format == b.format &&
           a.color_key == b.color_key && a.key_range == b.key_range && a.key_low == b.key_low && a.key_high == b.key_high;
}

// The render states the rasterizer reads all lie below this one.
inline constexpr u32 kRasterRenderStates = 64;

// The device states the rasterizer reads: render states and stage 0.
// `serial` names their values: the device gives each change of a render or
// stage-0 state a new serial number, so draws under one serial share their
// pipeline; 0 when unknown.
struct States {
    const u32* rs = nullptr;   // render states, at least kRasterRenderStates of them
    const u32* tss0 = nullptr; // kTextureStageStateCount stage-0 states
    u64 serial = 0;
};

// A depth buffer that still holds only what was cleared into it: `value`
// everywhere but, with has_rect, `rect_value` inside rect_x0 <= x < rect_x1,
// rect_y0 <= y < rect_y1.
struct DepthClears {
    u32 value = kDepthOne;
    bool has_rect = false;
    i32 rect_x0 = 0, rect_y0 = 0, rect_x1 = 0, rect_y1 = 0;
    u32 rect_value = 0;
};
// How the depth test of a draw comes out over such a buffer. A draw that
// tests depth without writing it, at one depth throughout (every vertex's z
// the same), passes it everywhere, nowhere or just inside the rectangle, and
// can be drawn without it (in a scissor) or not at all; any other draw that
// tests depth needs the buffer's values.
enum class DepthOutcome : u8 { NotTested, Everywhere, Nowhere, InsideRect, PerPixel };
DepthOutcome depth_outcome(const u32* render_states, const DepthClears& clears, const TLVertex* vertices, u32 count);

// Draws triangles (list, strip or fan), lines (list or strip) or points.
// `reference` forces the per-pixel reference path.
void draw(const Target& target, const States& states, const Texture* texture, u32 primitive_type,
          const TLVertex* vertices, u32 count, bool reference);

// The subtractive passes: a draw that inverts the destination under its
// triangles, one that adds to it, and the first again. The device holds the
// first two back and hands all three over together; where one pass over the
// inverted destination gives the same bytes it is drawn so, else the three
// are drawn one after the other.
inline constexpr u32 kMaxHeldVertices = 8;
struct HeldDraw {
    u32 rs[kRasterRenderStates];  // those the rasterizer reads
    u32 tss0[kTextureStageStateCount];
    u64 serial = 0;  // of the states as held
    Texture texture;
    bool textured = false;
    u32 type = 0, count = 0;
    TLVertex vertices[kMaxHeldVertices];
    // The rasterizer's note of the pipeline it found for `plan_serial`.
    mutable void* plan = nullptr;
    mutable u64 plan_serial = 0, plan_made = 0;
};
// Whether a draw may be the first of the subtractive passes (a triangle
// draw of at most kMaxHeldVertices vertices blending with the inverse
// destination colour and zero).
inline bool may_invert(const States& states, u32 primitive_type, u32 count) {
    return primitive_type >= D3DPT_TRIANGLELIST && primitive_type <= D3DPT_TRIANGLEFAN && count >= 3 &&
           count <= kMaxHeldVertices && states.rs[D3DRENDERSTATE_ALPHABLENDENABLE] != 0 &&
           states.rs[D3DRENDERSTATE_SRCBLEND] == D3DBLEND_INVDESTCOLOR && states.rs[D3DRENDERSTATE_DESTBLEND] == D3DBLEND_ZERO;
}
void draw_subtractive(const Target& target, const HeldDraw& invert, const HeldDraw& add);

// Counts since start, for tests (which check that the paths they compare
// with the reference were taken) and benchmarks.
struct Counts {
    u32 span_draws = 0;           // draws that took a span path
    u32 rectangles = 0;           // triangle pairs drawn as one rectangle
    u32 one_pass_subtractive = 0; // subtractive passes drawn as one
    u32 inside_border = 0;        // triangles of border-addressed draws that read no border texel
    u32 shaded_rows = 0;          // untextured Gouraud and flat triangles drawn by their own row loop
    u32 few_pixels = 0;           // one-coloured rectangles of a few pixels drawn pixel by pixel
    u32 nothing_drawn = 0;        // span draws passed over: no texel they read can be drawn
};
Counts counts();

// The span paths work in lanes of three kinds, chosen once at start-up from
// what the processor reports: where it has AVX2, 128-bit lanes with AVX2's
// instructions for what is drawn narrower than a few pixels and 256-bit
// lanes for the rest; else SSE2's 128-bit lanes (part of every x86-64
// processor) throughout. All give the same bytes.
enum class SpanLanes : u8 {
    Chosen,    // the start-up choice
    Baseline,  // 128-bit lanes, SSE2, for everything
    Narrow,    // 128-bit lanes, AVX2 instructions, for everything
    Wide,      // 256-bit lanes for everything
};
// The kinds this processor can draw with (Baseline always, the others with
// AVX2).
std::vector<SpanLanes> span_lanes_available();
// Tests and benchmarks: draws with the given lanes; Chosen returns to the
// start-up choice.
void force_span_lanes(SpanLanes lanes);

// Channel arithmetic shared by both paths (exposed for tests).
// a × b / 255 rounded to nearest, for a, b in 0..255.
inline u32 mul255(u32 a, u32 b) {
    u32 x = a * b + 128;
    return (x + (x >> 8)) >> 8;
}
inline u32 widen5(u32 c) { return (c << 3) | (c >> 2); }
// X1R5G5B5 → ARGB8 (alpha 255) and back (top five bits of each channel).
inline u32 rgb555_to_argb(u32 p) {
    return 0xFF000000u | widen5((p >> 10) & 31) << 16 | widen5((p >> 5) & 31) << 8 | widen5(p & 31);
}
inline u16 argb_to_rgb555(u32 c) {
    return static_cast<u16>(((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31));
}

}  // namespace host::raster
