// Inside the rasterizer: the records that the set-up (d3d_raster.cpp) hands
// to the span paths, which are compiled once per instruction set
// (d3d_raster_span.h, included by d3d_raster.cpp for SSE2 and by
// d3d_raster_avx2.cpp for AVX2).
//
// Only plain records and declarations live here. Code shared by the
// translation units is defined in unnamed namespaces, so that no function
// compiled for AVX2 can stand in for one of the SSE2 build at link time.
#pragma once
#include "host/d3d_raster.h"

namespace host::raster::detail {

inline constexpr int kSubBits = 8;  // positions snap to 1/256 pixel
inline constexpr i64 kSub = i64(1) << kSubBits;
inline constexpr int kFrac = 16;    // fraction bits of colours and texel coordinates

// Interpolated values at one pixel.
struct Interp {
    i64 a, r, g, b;  // diffuse, 16 fraction bits, half added (so >> 16 rounds)
    i64 sr, sg, sb;  // specular
    i64 s, t;        // texel coordinates, 16 fraction bits
    i64 z;           // depth, 0 .. kDepthOne
};

// The colour planes by number: 0..3 diffuse a, r, g, b; 4..6 specular r, g, b.
inline constexpr int kColourPlanes = 7;
inline constexpr i64 Interp::*kPlane[kColourPlanes] = {&Interp::a,  &Interp::r,  &Interp::g, &Interp::b,
                                                       &Interp::sr, &Interp::sg, &Interp::sb};
inline constexpr u32 kDiffuseAlpha = 1u << 0, kDiffuseColour = 0x7u << 1, kSpecularColour = 0x7u << 4;

// A stage argument as the device states give it.
struct ArgSel {
    u8 sel = 0;  // D3DTA_* select value
    bool complement = false;
    bool replicate = false;
};

enum class TexKind : u8 { None, A4R4G4B4, A1R5G5B5, Generic };

struct Channel {
    u32 mask = 0;
    u32 shift = 0;
    u32 bits = 0;
};

// Blend factor pairs with paths of their own (source, destination).
enum class BlendKind : u8 {
    None,            // blending off
    Alpha,           // source alpha, inverse source alpha
    Add,             // one, one
    AddAlpha,        // source alpha, one
    OneSrcAlpha,     // one, source alpha
    OneInvSrcAlpha,  // one, inverse source alpha
    InvertDest,      // inverse destination colour, zero
    Generic,
};

// The pixel pipeline's settings for one draw.
struct Pipe {
    const Texture* tex = nullptr;
    TexKind kind = TexKind::None;
    u32 bpp = 0;
    Channel ch[4];  // a, r, g, b
    u32 addr_u = D3DTADDRESS_WRAP, addr_v = D3DTADDRESS_WRAP;
    u32 border = 0;
    bool key = false;
    bool key_range = false;
    u32 key_low = 0, key_high = 0;
    u32 cop = D3DTOP_MODULATE, aop = D3DTOP_SELECTARG1;
    ArgSel c1, c2, a1, a2;
    u32 tfactor = 0xFFFFFFFFu;
    bool specular = false;
    bool flat = false;
    bool alpha_test = false;
    u32 alpha_func = D3DCMP_ALWAYS, alpha_ref = 0;
    bool depth = false;
    u32 zfunc = D3DCMP_LESSEQUAL;
    bool zwrite = false;
    bool blend = false;
    u32 sb = D3DBLEND_ONE, db = D3DBLEND_ZERO;
    u32 cull = D3DCULL_CCW;
    u32 planes = 0;  // the colour planes the pixels read (bit n: plane n)
    BlendKind blend_kind = BlendKind::None;  // the factor pair's own path
    // The subtractive passes drawn as one (see Subtractive in d3d_raster.h):
    // the pipeline is that of the add pass, over the inverted destination.
    bool subtractive = false;
    bool invert_keyed = false;  // the inverting passes skip colour-keyed texels too
};

// A stage argument by its source: which source, complemented, alpha
// replicated (with no texture bound, the texture source reads white).
enum LaneSrc : u8 { kSrcTexture, kSrcDiffuse, kSrcSpecular, kSrcFactor };
struct LaneArg {
    u8 src = 0;  // LaneSrc
    bool replicate = false;
    bool complement = false;
};

// The shape of one stage operation: the plain texture, the plain diffuse
// colour, their product, or anything else (the span paths' interpreter).
enum class Stage : u8 { Tex, Diff, Mod, Generic };

// Texture addressing on the span paths.
enum class Address : u8 { Wrap, Clamp, Border };

// The settings of one draw on the span paths.
struct SpanDraw {
    LaneArg c1, c2, a1, a2;
    Stage colour = Stage::Generic, alpha = Stage::Generic;
    BlendKind blend = BlendKind::Generic;
    Address addr_u = Address::Wrap, addr_v = Address::Wrap;
    bool addressable = true;     // both addressing modes have lanes of their own
    i32 mask_u = 0, mask_v = 0;  // texture size − 1
    i32 pitch = 0;               // texture row pitch in texels
    bool key = false;
    u16 key_value = 0;
    u32 border = 0;              // ARGB
    u32 factor = 0;              // the texture factor, ARGB
    // The alpha test as a range: alpha passes when it lies in
    // alpha_low .. alpha_high, or, with alpha_outside, when it does not.
    bool alpha_test = false;
    i16 alpha_low = 0, alpha_high = 255;
    bool alpha_outside = false;
    // The texels drawn unless keyed, by their top four bits (bit n: top bits
    // n; a 4-4-4-4 texel's alpha, or a 1-5-5-5 one's alpha bit and red):
    // those whose alpha passes the test where the alpha is the texel's own,
    // else all.
    u16 top_drawn = 0xFFFF;
};

struct Edge {
    i64 a, b;  // E(P) = b × (Py − ya) + a × (Px − xa)
    i64 xa, ya;
    i64 bias;  // 0 on top and left edges, else 1
};

// One triangle after set-up, or a screen-aligned rectangle (two triangles
// of the same planes): the rectangle's pixels are its whole box, and its
// edges are not read.
struct Tri {
    Edge e[3];
    i32 left, right, top, bottom;  // clipped box of the pixels it may draw, inclusive
    Interp base, dx, dy;
    bool rect = false;
    bool one_colour = false;  // every colour plane the same all over (false: not known)
};

// A span path draws one triangle (or rectangle) whose planes fit its lanes.
using SpanFn = void (*)(const Target&, const Pipe&, const SpanDraw&, const Tri&);

// The colour planes a span path steps, as one of a few sets fixed when
// compiling: none (the plain texture), the diffuse ones, all.
enum PlaneSet : u8 { kPlanesNone, kPlanesDiffuse, kPlanesAll, kPlaneSets };
inline constexpr u32 kPlaneSetMask[kPlaneSets] = {0, kDiffuseAlpha | kDiffuseColour, 0x7F};
// The smallest set that holds a draw's planes.
inline PlaneSet plane_set_of(u32 planes) {
    if (planes == 0) return kPlanesNone;
    return (planes & ~kPlaneSetMask[kPlanesDiffuse]) == 0 ? kPlanesDiffuse : kPlanesAll;
}

// The span paths of one instruction set, by texture kind (none, 4-4-4-4,
// 1-5-5-5), without and with the depth test, border addressing and the
// subtractive passes, and by plane set.
struct SpanKernels {
    SpanFn triangle[3][2][kPlaneSets];
};
extern const SpanKernels kSpanSse2;        // d3d_raster.cpp: 128-bit lanes, SSE2
extern const SpanKernels kSpanAvx2Narrow;  // d3d_raster_avx2_narrow.cpp: 128-bit lanes, compiled for AVX2
extern const SpanKernels kSpanAvx2;        // d3d_raster_avx2.cpp: 256-bit lanes, compiled for AVX2

// A triangle (or rectangle) narrower than this many pixels takes the 128-bit
// lanes even where the 256-bit ones are in use: on short rows the wider
// lanes spend more on the pixels past each run than they save. Measured with
// bench_d3d_raster_bench, BM_SmallTriangles in both widths by size: the
// 256-bit lanes were 5 % slower on triangles 9 pixels wide, 2.5 % faster at
// 13 and 11 % faster at 17.
inline constexpr i32 kWideSpanMinWidth = 12;

// The triangles drawn by the span paths' Gouraud rows, flat ones included
// (see shaded_rows in d3d_raster_span.h), for Counts.
extern u32 g_shaded_triangles;

}  // namespace host::raster::detail

// Scalar helpers of every translation unit (each has its own copy).
namespace host::raster::detail {
namespace {

inline u32 clamp8(i64 v) {
    const i64 c = v >> kFrac;
    return static_cast<u32>(c < 0 ? 0 : (c > 255 ? 255 : c));
}
inline u32 ch(u32 c, int shift) { return (c >> shift) & 255; }

[[gnu::always_inline]] inline bool compare(u32 func, u32 a, u32 b) {
    switch (func) {
        case D3DCMP_NEVER: return false;
        case D3DCMP_LESS: return a < b;
        case D3DCMP_EQUAL: return a == b;
        case D3DCMP_LESSEQUAL: return a <= b;
        case D3DCMP_GREATER: return a > b;
        case D3DCMP_NOTEQUAL: return a != b;
        case D3DCMP_GREATEREQUAL: return a >= b;
        default: return true;
    }
}

inline u32 depth_value(i64 z) { return static_cast<u32>(z < 0 ? 0 : (z > i64(kDepthOne) ? i64(kDepthOne) : z)); }

// The pixels a draw may touch: x0 <= x < x1, y0 <= y < y1 (the target cut
// by its scissor).
struct Bounds {
    i32 x0, y0, x1, y1;
};
inline Bounds bounds_of(const Target& t) {
    return Bounds{t.clip_x0 > 0 ? t.clip_x0 : 0, t.clip_y0 > 0 ? t.clip_y0 : 0, t.clip_x1 < t.width ? t.clip_x1 : t.width,
                  t.clip_y1 < t.height ? t.clip_y1 : t.height};
}

inline u16* pixel_at(const Target& t, i32 x, i32 y) {
    return reinterpret_cast<u16*>(t.pixels + static_cast<size_t>(y) * static_cast<size_t>(t.pitch)) + x;
}

// The 5-5-5 inverse of a target pixel, as an inverting pass writes it (the
// top bit is written 0).
inline u16 invert555(u16 v) { return static_cast<u16>(~v & 0x7FFF); }

}  // namespace
}  // namespace host::raster::detail
