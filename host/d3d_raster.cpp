// The software rasterizer: triangle set-up, the per-pixel reference path,
// the choice of span path per draw, lines and points, and the 128-bit (SSE2)
// lanes of the span paths. Rules: host/d3d.h.
//
// Every interpolated quantity is a plane in fixed point, evaluated as
// base + dx × (px − left) + dy × (py − top) from the top-left pixel of the
// triangle's clipped bounding box. The reference path multiplies that out
// at each pixel; the span paths (d3d_raster_span.h) find each row's covered
// run from the edge functions and step along it by additions. Both read the
// same integers, so they write the same bytes.
#include "host/d3d_raster.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#include "host/d3d_raster_internal.h"

namespace host::raster::detail {
namespace {

constexpr double kMaxCoord = 2097152.0;      // 2^21 pixels
constexpr double kFracOne = 65536.0;
constexpr double kFixedLimit = 281474976710656.0;  // 2^48: planes are clamped to this

i64 floor_div(i64 a, i64 b) {  // b > 0
    i64 q = a / b;
    if ((a % b) != 0 && a < 0) --q;
    return q;
}
i64 ceil_div(i64 a, i64 b) { return -floor_div(-a, b); }
// ceil(v / kSub), by the shift (which rounds toward minus infinity).
inline i64 ceil_sub(i64 v) { return -(-v >> kSubBits); }

// To nearest, halves away from zero, for v within ±kFixedLimit.
inline i64 round_to_fixed(double v) { return static_cast<i64>(v >= 0.0 ? v + 0.5 : v - 0.5); }

i64 to_fixed(double v) {
    if (!(v > -kFixedLimit)) v = -kFixedLimit;  // NaN too
    if (v > kFixedLimit) v = kFixedLimit;
    return round_to_fixed(v);
}

inline u32 sat8(u32 v) { return v > 255 ? 255 : v; }

inline Interp at(const Interp& base, const Interp& dx, const Interp& dy, i64 ix, i64 iy) {
    Interp v;
    v.a = base.a + dx.a * ix + dy.a * iy;
    v.r = base.r + dx.r * ix + dy.r * iy;
    v.g = base.g + dx.g * ix + dy.g * iy;
    v.b = base.b + dx.b * ix + dy.b * iy;
    v.sr = base.sr + dx.sr * ix + dy.sr * iy;
    v.sg = base.sg + dx.sg * ix + dy.sg * iy;
    v.sb = base.sb + dx.sb * ix + dy.sb * iy;
    v.s = base.s + dx.s * ix + dy.s * iy;
    v.t = base.t + dx.t * ix + dy.t * iy;
    v.z = base.z + dx.z * ix + dy.z * iy;
    return v;
}

// The attribute values of one vertex, as doubles in their fixed-point scale.
struct VertexValues {
    double a, r, g, b, sr, sg, sb, s, t, z;
};

inline double colour_value(u32 c, int shift) { return static_cast<double>((c >> shift) & 255) * kFracOne + 32768.0; }
inline double coord_value(float c, double size) { return static_cast<double>(c) * size * kFracOne; }
inline double depth_of(float z) { return static_cast<double>(z) * static_cast<double>(kDepthOne); }

VertexValues values_of(const TLVertex& v, double tw, double th) {
    VertexValues o;
    o.a = colour_value(v.diffuse, 24);
    o.r = colour_value(v.diffuse, 16);
    o.g = colour_value(v.diffuse, 8);
    o.b = colour_value(v.diffuse, 0);
    o.sr = colour_value(v.specular, 16);
    o.sg = colour_value(v.specular, 8);
    o.sb = colour_value(v.specular, 0);
    o.s = coord_value(v.u, tw);
    o.t = coord_value(v.v, th);
    o.z = depth_of(v.z);
    return o;
}

Channel channel_of(u32 mask) {
    Channel c;
    c.mask = mask;
    if (mask) {
        c.shift = static_cast<u32>(std::countr_zero(mask));
        c.bits = static_cast<u32>(std::popcount(mask));
    }
    return c;
}

// Widens a value of `bits` bits to 8 bits by repeating its pattern.
u32 widen(u32 v, u32 bits) {
    if (bits >= 8) return (v >> (bits - 8)) & 255;
    u32 r = 0;
    for (int pos = 8 - static_cast<int>(bits); pos > -static_cast<int>(bits); pos -= static_cast<int>(bits))
        r |= pos >= 0 ? v << pos : v >> -pos;
    return r & 255;
}

ArgSel arg_of(u32 v) {
    ArgSel a;
    a.sel = static_cast<u8>(v & D3DTA_SELECTMASK);
    a.complement = (v & D3DTA_COMPLEMENT) != 0;
    a.replicate = (v & D3DTA_ALPHAREPLICATE) != 0;
    return a;
}

LaneArg lane_arg(const ArgSel& a) {
    LaneArg l;
    switch (a.sel) {
        case D3DTA_TEXTURE: l.src = kSrcTexture; break;
        case D3DTA_TFACTOR: l.src = kSrcFactor; break;
        case D3DTA_SPECULAR: l.src = kSrcSpecular; break;
        default: l.src = kSrcDiffuse; break;
    }
    l.replicate = a.replicate;
    l.complement = a.complement;
    return l;
}

// The colour planes that stage 0 and the specular add read (see kPlane).
u32 planes_of(const Pipe& p) {
    u32 planes = 0;
    auto read = [&](const ArgSel& a, bool alpha) {
        const LaneArg l = lane_arg(a);
        if (l.src == kSrcDiffuse) planes |= alpha || l.replicate ? kDiffuseAlpha : kDiffuseColour;
        else if (l.src == kSrcSpecular && !alpha && !l.replicate) planes |= kSpecularColour;  // its alpha is 0
    };
    auto stage = [&](u32 op, const ArgSel& a1, const ArgSel& a2, bool alpha) {
        switch (op) {
            case D3DTOP_DISABLE: planes |= alpha ? kDiffuseAlpha : kDiffuseColour; break;
            case D3DTOP_SELECTARG1: read(a1, alpha); break;
            case D3DTOP_SELECTARG2: read(a2, alpha); break;
            default:
                read(a1, alpha);
                read(a2, alpha);
                break;
        }
    };
    stage(p.cop, p.c1, p.c2, false);
    stage(p.aop, p.a1, p.a2, true);
    if (p.specular) planes |= kSpecularColour;
    return planes;
}

// The blend factor pair's own path. Factors that read the target's alpha
// (always opaque) or saturate it are the constants they stand for.
BlendKind blend_kind_of(const Pipe& p) {
    if (!p.blend) return BlendKind::None;
    auto plain = [](u32 f) {
        switch (f) {
            case D3DBLEND_DESTALPHA: return D3DBLEND_ONE;
            case D3DBLEND_INVDESTALPHA:
            case D3DBLEND_SRCALPHASAT: return D3DBLEND_ZERO;
            case D3DBLEND_ZERO:
            case D3DBLEND_SRCCOLOR:
            case D3DBLEND_INVSRCCOLOR:
            case D3DBLEND_SRCALPHA:
            case D3DBLEND_INVSRCALPHA:
            case D3DBLEND_DESTCOLOR:
            case D3DBLEND_INVDESTCOLOR: return f;
            default: return D3DBLEND_ONE;
        }
    };
    const u32 sb = plain(p.sb), db = plain(p.db);
    if (sb == D3DBLEND_ONE && db == D3DBLEND_ZERO) return BlendKind::None;
    if (sb == D3DBLEND_SRCALPHA && db == D3DBLEND_INVSRCALPHA) return BlendKind::Alpha;
    if (sb == D3DBLEND_ONE && db == D3DBLEND_ONE) return BlendKind::Add;
    if (sb == D3DBLEND_SRCALPHA && db == D3DBLEND_ONE) return BlendKind::AddAlpha;
    if (sb == D3DBLEND_ONE && db == D3DBLEND_SRCALPHA) return BlendKind::OneSrcAlpha;
    if (sb == D3DBLEND_ONE && db == D3DBLEND_INVSRCALPHA) return BlendKind::OneInvSrcAlpha;
    if (sb == D3DBLEND_INVDESTCOLOR && db == D3DBLEND_ZERO) return BlendKind::InvertDest;
    return BlendKind::Generic;
}

// The pipeline of a draw without its texture (see add_texture).
Pipe pipe_of_states(const u32* rs, const u32* ts) {
    Pipe p;
    p.addr_u = ts[D3DTSS_ADDRESSU];
    p.addr_v = ts[D3DTSS_ADDRESSV];
    p.border = ts[D3DTSS_BORDERCOLOR];
    p.cop = ts[D3DTSS_COLOROP];
    p.aop = ts[D3DTSS_ALPHAOP];
    p.c1 = arg_of(ts[D3DTSS_COLORARG1]);
    p.c2 = arg_of(ts[D3DTSS_COLORARG2]);
    p.a1 = arg_of(ts[D3DTSS_ALPHAARG1]);
    p.a2 = arg_of(ts[D3DTSS_ALPHAARG2]);
    p.tfactor = rs[D3DRENDERSTATE_TEXTUREFACTOR];
    p.specular = rs[D3DRENDERSTATE_SPECULARENABLE] != 0;
    p.flat = rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    p.alpha_test = rs[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
    p.alpha_func = rs[D3DRENDERSTATE_ALPHAFUNC];
    p.alpha_ref = rs[D3DRENDERSTATE_ALPHAREF] & 255;
    p.depth = rs[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE;
    p.zfunc = rs[D3DRENDERSTATE_ZFUNC];
    p.zwrite = rs[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    p.blend = rs[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    p.sb = rs[D3DRENDERSTATE_SRCBLEND];
    p.db = rs[D3DRENDERSTATE_DESTBLEND];
    if (p.sb == D3DBLEND_BOTHSRCALPHA) {
        p.sb = D3DBLEND_SRCALPHA;
        p.db = D3DBLEND_INVSRCALPHA;
    } else if (p.sb == D3DBLEND_BOTHINVSRCALPHA) {
        p.sb = D3DBLEND_INVSRCALPHA;
        p.db = D3DBLEND_SRCALPHA;
    }
    p.cull = rs[D3DRENDERSTATE_CULLMODE];
    p.planes = planes_of(p);
    p.blend_kind = blend_kind_of(p);
    return p;
}

// Binds the draw's texture (if any) to a pipeline made by pipe_of_states.
void add_texture(Pipe& p, const Texture* tex, const u32* rs) {
    if (!tex || !tex->pixels || tex->width <= 0 || tex->height <= 0) return;
    p.tex = tex;
    const PixelFormat& f = tex->format;
    p.bpp = f.bit_count / 8;
    if (f == kFormatA4R4G4B4) p.kind = TexKind::A4R4G4B4;
    else if (f == kFormatA1R5G5B5) p.kind = TexKind::A1R5G5B5;
    else p.kind = TexKind::Generic;
    if (p.kind == TexKind::Generic) {  // the two 16-bit kinds decode without them
        p.ch[0] = channel_of((f.flags & DDPF_ALPHAPIXELS) ? f.a_mask : 0);
        p.ch[1] = channel_of(f.r_mask);
        p.ch[2] = channel_of(f.g_mask);
        p.ch[3] = channel_of(f.b_mask);
    }
    p.key = tex->color_key && rs[D3DRENDERSTATE_COLORKEYENABLE] != 0;
    p.key_range = tex->key_range;
    p.key_low = tex->key_low;
    p.key_high = tex->key_high;
}

// ---------------------------------------------------------------------------
// Per-pixel helpers shared by every path.

inline i64 address(i64 i, i32 size, u32 mode, bool& border) {
    switch (mode) {
        case D3DTADDRESS_CLAMP: return i < 0 ? 0 : (i >= size ? size - 1 : i);
        case D3DTADDRESS_BORDER:
            if (i < 0 || i >= size) border = true;
            return i;
        case D3DTADDRESS_MIRROR: {
            i64 period = i64(size) * 2;
            i64 m = ((i % period) + period) % period;
            return m < size ? m : period - 1 - m;
        }
        default: return ((i % size) + size) % size;
    }
}

inline u32 read_raw(const Texture& t, u32 bpp, i64 x, i64 y) {
    const u8* p = t.pixels + y * t.pitch + x * bpp;
    switch (bpp) {
        case 1: return p[0];
        case 2: return u32(p[0]) | u32(p[1]) << 8;
        case 3: return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16;
        default: return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
    }
}

inline u32 decode_4444(u32 raw) {
    return ((raw >> 12) & 15) * 17 << 24 | ((raw >> 8) & 15) * 17 << 16 | ((raw >> 4) & 15) * 17 << 8 |
           (raw & 15) * 17;
}
inline u32 decode_1555(u32 raw) {
    return ((raw & 0x8000) ? 0xFF000000u : 0u) | widen5((raw >> 10) & 31) << 16 | widen5((raw >> 5) & 31) << 8 |
           widen5(raw & 31);
}

u32 decode_generic(const Pipe& p, u32 raw) {
    u32 out = 0;
    for (int i = 0; i < 4; ++i) {
        const Channel& c = p.ch[i];
        u32 v = c.mask ? widen((raw & c.mask) >> c.shift, c.bits) : (i == 0 ? 255u : 0u);
        out |= v << (24 - 8 * i);
    }
    return out;
}

inline bool keyed(const Pipe& p, u32 raw) {
    if (!p.key) return false;
    return p.key_range ? (raw >= p.key_low && raw <= p.key_high) : raw == p.key_low;
}

// Fetches the texel at texel coordinates (s, t); false when colour-keyed.
bool fetch(const Pipe& p, i64 s, i64 t, u32& argb) {
    if (!p.tex) {
        argb = 0xFFFFFFFFu;
        return true;
    }
    bool border = false;
    i64 x = address(s >> kFrac, p.tex->width, p.addr_u, border);
    i64 y = address(t >> kFrac, p.tex->height, p.addr_v, border);
    if (border) {
        argb = p.border;
        return true;
    }
    u32 raw = read_raw(*p.tex, p.bpp, x, y);
    if (keyed(p, raw)) return false;
    switch (p.kind) {
        case TexKind::A4R4G4B4: argb = decode_4444(raw); break;
        case TexKind::A1R5G5B5: argb = decode_1555(raw); break;
        default: argb = decode_generic(p, raw); break;
    }
    return true;
}

inline u32 arg_value(const ArgSel& a, u32 tex, u32 diff, u32 specular, u32 tf) {
    u32 v;
    switch (a.sel) {
        case D3DTA_TEXTURE: v = tex; break;
        case D3DTA_TFACTOR: v = tf; break;
        case D3DTA_SPECULAR: v = specular; break;
        default: v = diff; break;  // D3DTA_DIFFUSE, D3DTA_CURRENT (stage 0)
    }
    if (a.complement) v = ~v;
    if (a.replicate) v = (v >> 24) * 0x01010101u;
    return v;
}

inline u32 combine(u32 op, u32 x, u32 y) {
    switch (op) {
        case D3DTOP_SELECTARG1: return x;
        case D3DTOP_SELECTARG2: return y;
        case D3DTOP_MODULATE2X: return sat8(mul255(x, y) * 2);
        case D3DTOP_MODULATE4X: return sat8(mul255(x, y) * 4);
        case D3DTOP_ADD: return sat8(x + y);
        case D3DTOP_ADDSIGNED: {
            i32 v = static_cast<i32>(x + y) - 128;
            return static_cast<u32>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
        case D3DTOP_SUBTRACT: return x > y ? x - y : 0;
        default: return mul255(x, y);  // D3DTOP_MODULATE and the operations we do not model
    }
}

// Texture stage 0, specular add and alpha test: false when the pixel is
// discarded (`keyed` when by the colour key).
bool shade(const Pipe& p, const Interp& in, u32& out, bool& keyed) {
    u32 tex;
    keyed = false;
    if (!fetch(p, in.s, in.t, tex)) {
        keyed = true;
        return false;
    }
    u32 diff = clamp8(in.a) << 24 | clamp8(in.r) << 16 | clamp8(in.g) << 8 | clamp8(in.b);
    u32 specular = clamp8(in.sr) << 16 | clamp8(in.sg) << 8 | clamp8(in.sb);
    u32 rgb;
    if (p.cop == D3DTOP_DISABLE) {
        rgb = diff & 0xFFFFFF;
    } else {
        u32 x = arg_value(p.c1, tex, diff, specular, p.tfactor);
        u32 y = arg_value(p.c2, tex, diff, specular, p.tfactor);
        rgb = combine(p.cop, ch(x, 16), ch(y, 16)) << 16 | combine(p.cop, ch(x, 8), ch(y, 8)) << 8 |
              combine(p.cop, ch(x, 0), ch(y, 0));
    }
    u32 alpha;
    if (p.aop == D3DTOP_DISABLE) {
        alpha = diff >> 24;
    } else {
        u32 x = arg_value(p.a1, tex, diff, specular, p.tfactor);
        u32 y = arg_value(p.a2, tex, diff, specular, p.tfactor);
        alpha = combine(p.aop, x >> 24, y >> 24);
    }
    if (p.specular) {
        rgb = sat8(ch(rgb, 16) + ch(specular, 16)) << 16 | sat8(ch(rgb, 8) + ch(specular, 8)) << 8 |
              sat8(ch(rgb, 0) + ch(specular, 0));
    }
    if (p.alpha_test && !compare(p.alpha_func, alpha, p.alpha_ref)) return false;
    out = alpha << 24 | rgb;
    return true;
}

inline u32 factor(u32 f, u32 sc, u32 sa, u32 dc) {
    switch (f) {
        case D3DBLEND_ZERO: return 0;
        case D3DBLEND_SRCCOLOR: return sc;
        case D3DBLEND_INVSRCCOLOR: return 255 - sc;
        case D3DBLEND_SRCALPHA: return sa;
        case D3DBLEND_INVSRCALPHA: return 255 - sa;
        case D3DBLEND_DESTALPHA: return 255;  // the X1R5G5B5 target has no alpha: opaque
        case D3DBLEND_INVDESTALPHA: return 0;
        case D3DBLEND_DESTCOLOR: return dc;
        case D3DBLEND_INVDESTCOLOR: return 255 - dc;
        case D3DBLEND_SRCALPHASAT: return 0;  // min(sa, 1 − destination alpha) = 0
        default: return 255;  // D3DBLEND_ONE
    }
}

inline u32 blend_channel(u32 sbf, u32 dbf, u32 sc, u32 sa, u32 dc) {
    return sat8(mul255(sc, factor(sbf, sc, sa, dc)) + mul255(dc, factor(dbf, sc, sa, dc)));
}

inline u16 blend(const Pipe& p, u32 src, u16 dst16) {
    if (!p.blend) return argb_to_rgb555(src);
    u32 dst = rgb555_to_argb(dst16);
    u32 sa = src >> 24;
    u32 r = blend_channel(p.sb, p.db, ch(src, 16), sa, ch(dst, 16));
    u32 g = blend_channel(p.sb, p.db, ch(src, 8), sa, ch(dst, 8));
    u32 b = blend_channel(p.sb, p.db, ch(src, 0), sa, ch(dst, 0));
    return argb_to_rgb555(r << 16 | g << 8 | b);
}

// The depth test and write of one pixel; false when the test fails.
inline bool depth_passes(const Pipe& p, const Target& t, i32 x, i32 y, i64 z) {
    const u32 zv = depth_value(z);
    u32& zb = t.depth[static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)];
    if (!compare(p.zfunc, zv, zb)) return false;
    if (p.zwrite) zb = zv;
    return true;
}

// Depth test and write, blend and the 16-bit write of one shaded pixel;
// false when the depth test fails.
inline bool finish(const Pipe& p, const Target& t, i32 x, i32 y, u32 argb, i64 z) {
    if (p.depth && t.depth && !depth_passes(p, t, x, y, z)) return false;
    u16* d = pixel_at(t, x, y);
    *d = p.subtractive ? invert555(blend(p, argb, invert555(*d))) : blend(p, argb, *d);
    return true;
}

// One pixel. The subtractive passes drawn as one (Pipe::subtractive): the
// inverting passes cover the pixel unless it is colour-keyed for them; a
// pixel that the add pass draws is its result over the inverted destination,
// inverted again; one it does not draw was inverted twice.
void pixel_reference(const Pipe& p, const Target& t, i32 x, i32 y, const Interp& in) {
    u32 argb;
    bool keyed;
    const bool shaded = shade(p, in, argb, keyed);
    if (!p.subtractive) {
        if (shaded) finish(p, t, x, y, argb, in.z);
        return;
    }
    if (keyed && p.invert_keyed) return;
    if (!shaded || !finish(p, t, x, y, argb, in.z)) *pixel_at(t, x, y) &= 0x7FFF;
}

// ---------------------------------------------------------------------------
// Triangle set-up.

struct Snapped {
    i64 x, y;
};
static_assert(sizeof(Snapped) == 16 && offsetof(Snapped, y) == 8);

// A vertex's x and y in the low two float lanes.
// (Vertices are 4-byte aligned: loaded as unaligned integer lanes.)
[[gnu::always_inline]] inline __m128i xy_bits(const TLVertex& v) {
    static_assert(offsetof(TLVertex, y) == offsetof(TLVertex, x) + 4);
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.x));
}
[[gnu::always_inline]] inline __m128 xy_of(const TLVertex& v) { return _mm_castsi128_ps(xy_bits(v)); }
// Two vertices' x and y.
[[gnu::always_inline]] inline __m128 xy_of(const TLVertex& v0, const TLVertex& v1) {
    return _mm_castsi128_ps(_mm_unpacklo_epi64(xy_bits(v0), xy_bits(v1)));
}

// Coordinates snapped in float lanes: the lanes within ±2^21 pixels (NaN
// and infinities are not), as bits of the result's mask ...
[[gnu::always_inline]] inline u32 snap_inside(__m128 c) {
    const __m128 magnitude = _mm_and_ps(c, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    return static_cast<u32>(_mm_movemask_ps(_mm_cmple_ps(magnitude, _mm_set1_ps(static_cast<float>(kMaxCoord)))));
}
// ... and each lane times 256 rounded to nearest with halves away from zero
// (as std::llround; the results fit 32 bits). Each step is exact in single
// precision: the product by 256 (a power of two, at most 2^29), the whole
// part (a float of 24 bits or an integer already), and the fraction left.
[[gnu::always_inline]] inline __m128i snap_lanes(__m128 c) {
    c = _mm_mul_ps(c, _mm_set1_ps(static_cast<float>(kSub)));
    const __m128i whole = _mm_cvttps_epi32(c);  // towards zero
    const __m128 frac = _mm_sub_ps(c, _mm_cvtepi32_ps(whole));
    const __m128i up = _mm_castps_si128(_mm_cmpge_ps(frac, _mm_set1_ps(0.5f)));
    const __m128i down = _mm_castps_si128(_mm_cmple_ps(frac, _mm_set1_ps(-0.5f)));
    return _mm_add_epi32(_mm_sub_epi32(whole, up), down);  // masks are −1
}

// Snaps x and y together; false where either is out of bounds.
[[gnu::always_inline]] inline bool snap(const TLVertex& v, Snapped& out) {
    const __m128 c = xy_of(v);  // x, y, 0, 0
    if ((snap_inside(c) & 3) != 3) return false;
    const __m128i r = snap_lanes(c);
    // x and y widened to 64 bits and written in one store: the set-up reads
    // the pair back whole, which a store of each half would stall.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out), _mm_unpacklo_epi32(r, _mm_srai_epi32(r, 31)));
    return true;
}

// Stores the snapped lanes x0, y0, x1, y1 to out[0] and out[1].
[[gnu::always_inline]] inline void store_snapped(__m128i r, Snapped* out) {
    const __m128i sign = _mm_srai_epi32(r, 31);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out[0]), _mm_unpacklo_epi32(r, sign));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out[1]), _mm_unpackhi_epi32(r, sign));
}
// The vertices whose x and y both lie inside, as bits 0, 1, ... of the
// lanes' mask x0, y0, x1, y1, ... (snap_inside).
inline u32 vertices_inside(u32 lanes) {
    u32 both = lanes & lanes >> 1 & 0x55;  // at bits 0, 2, 4, 6
    both = (both | both >> 1) & 0x33;
    return (both | both >> 2) & 0xF;
}
// Two vertices snapped as snap() does (x0, y0, x1, y1 of `xy`). Writes
// out[0] and out[1]; returns the vertices that can be drawn as bits 0 and 1.
[[gnu::always_inline]] inline u32 snap_two(__m128 xy, Snapped* out) {
    store_snapped(snap_lanes(xy), out);
    return vertices_inside(snap_inside(xy)) & 3;
}

// Whether corners spanning twice the signed area `area2` (nonzero; positive
// is clockwise on the screen, y down) are culled; odd strip triangles come
// with their winding flipped.
inline bool culled(u32 cull, i64 area2, bool odd) {
    const bool clockwise = (area2 > 0) != odd;
    return (cull == D3DCULL_CCW && !clockwise) || (cull == D3DCULL_CW && clockwise);
}

// Twice the signed area spanned by corners a, b, c.
inline i64 area2_of(const Snapped& a, const Snapped& b, const Snapped& c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// The greater of each pair of 32-bit lanes.
[[gnu::always_inline]] inline __m128i max32(__m128i a, __m128i b) {
    const __m128i m = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}

// Each vertex of a draw snapped once (strip and fan triangles share two
// vertices with the one before): the last four asked for, by index.
class SnapCache {
public:
    explicit SnapCache(const TLVertex* v) : v_(v) {}
    // Snaps vertices 0, 1, 2 and, with `four`, 3 at once.
    void fill(bool four) {
        const __m128 xy01 = xy_of(v_[0], v_[1]), xy23 = four ? xy_of(v_[2], v_[3]) : xy_of(v_[2]);
        lanes_[0] = snap_lanes(xy01);
        lanes_[1] = snap_lanes(xy23);
        store_snapped(lanes_[0], &s_[0]);
        store_snapped(lanes_[1], &s_[2]);
        filled_ = vertices_inside(snap_inside(xy01) | snap_inside(xy23) << 4) & (four ? 15 : 7);
        const u32 bytes = (filled_ & 1) | (filled_ & 2) << 7 | (filled_ & 4) << 14 | (filled_ & 8) << 21;  // ok_[0..3]
        static_assert(sizeof(ok_) == sizeof(bytes));
        std::memcpy(ok_, &bytes, sizeof bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(index_), _mm_setr_epi32(0, 1, 2, four ? 3 : -1));
    }
    // After fill: whether the triangle of vertices i0, i1, i2 (below the
    // number filled) has no area, is culled or has a vertex that cannot be
    // drawn.
    bool hidden(u32 cull, u32 i0, u32 i1, u32 i2, bool odd) const {
        const u32 all = 1u << i0 | 1u << i1 | 1u << i2;
        if ((filled_ & all) != all) return true;
        const i64 area2 = area2_of(s_[i0], s_[i1], s_[i2]);
        return area2 == 0 || culled(cull, area2, odd);
    }
    // After fill: whether vertices 0, 1, 2 and, with `four`, 3 can all be
    // drawn and their box holds no pixel of `in`. A triangle draws pixels
    // with centres x × 256 in its corners' minx .. maxx − 1 (see box_of), so
    // none of `in` where maxx <= x0 × 256 or minx > (x1 − 1) × 256 (likewise
    // y); the other ways to draw none are left to the set-up.
    bool outside(const Bounds& in, bool four) const {
        if (filled_ != (four ? 15u : 7u)) return false;
        // Bounds of the size of a screen (the limits below then fit 32 bits).
        if ((static_cast<u32>(in.x0) | static_cast<u32>(in.y0) | static_cast<u32>(in.x1) | static_cast<u32>(in.y1)) > (1u << 20))
            return false;
        const __m128i a = lanes_[0], b = four ? lanes_[1] : _mm_unpacklo_epi64(lanes_[1], lanes_[1]);
        const __m128i zero = _mm_setzero_si128();
        const __m128i most = max32(a, b), least = max32(_mm_sub_epi32(zero, a), _mm_sub_epi32(zero, b));  // −min
        const __m128i m = max32(_mm_unpacklo_epi64(most, least), _mm_unpackhi_epi64(most, least));
        // x0 × 256 + 1, y0 × 256 + 1, −(x1 − 1) × 256, −(y1 − 1) × 256 against max x, max y, −min x, −min y.
        static_assert(sizeof(Bounds) == 16 && offsetof(Bounds, y1) == 12);
        const __m128i at = _mm_slli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&in)), kSubBits);
        const __m128i limits = _mm_add_epi32(_mm_unpacklo_epi64(at, _mm_sub_epi32(zero, _mm_unpackhi_epi64(at, at))),
                                             _mm_setr_epi32(1, 1, kSub, kSub));
        return _mm_movemask_epi8(_mm_cmpgt_epi32(limits, m)) != 0;
    }
    // False when the vertex cannot be drawn (see snap).
    bool get(u32 i, Snapped& out) {
        const u32 slot = i & 3;
        if (index_[slot] != i) {
            index_[slot] = i;
            ok_[slot] = snap(v_[i], s_[slot]);
        }
        out = s_[slot];
        return ok_[slot];
    }

private:
    const TLVertex* v_;
    alignas(16) u32 index_[4] = {~0u, ~0u, ~0u, ~0u};
    Snapped s_[4];  // each read only once its slot's index_ is set
    bool ok_[4];
    u32 filled_ = 0;    // bit n: vertex n, snapped by fill, can be drawn
    __m128i lanes_[2];  // vertices 0, 1 and 2, 3 as fill snapped them
};

// A triangle's corners as drawn: snapped and in clockwise order, with the
// indices of their vertices and twice the area they span.
struct Shape {
    Snapped s[3];
    u32 at[3];
    i64 area2;
};

// Puts the corners s[0..2] of vertices i0, i1, i2 in clockwise order, with
// twice their area, in `sh`. False when they span no area or the triangle
// is culled. Positive area is clockwise on the screen (y down); odd strip
// triangles come with their winding flipped.
[[gnu::always_inline]] inline bool corners(u32 cull, u32 i0, u32 i1, u32 i2, bool odd, Shape& sh) {
    Snapped* const s = sh.s;
    sh.at[0] = i0;
    sh.at[1] = i1;
    sh.at[2] = i2;
    i64 area2 = area2_of(s[0], s[1], s[2]);
    if (area2 == 0 || culled(cull, area2, odd)) return false;
    if (area2 < 0) {
        std::swap(s[1], s[2]);
        std::swap(sh.at[1], sh.at[2]);
        area2 = -area2;
    }
    sh.area2 = area2;
    return true;
}

// The box of pixels that corners spanning minx..maxx, miny..maxy (in
// 1/256 pixel) may draw, within the target; false when it holds none. The
// planes are made from its top left corner whatever the scissor (see
// cut_to_scissor), so a pixel's values do not depend on it. A pixel centre
// on the right or bottom end of the triangle lies on an edge that the
// top-left rule leaves out (the edges meeting at the rightmost corner or
// along the rightmost column include one that is neither top nor left;
// likewise at the bottom), so the pixels drawn have x × 256 < maxx and
// y × 256 < maxy.
[[gnu::always_inline]] inline bool box_of(const Target& t, i64 minx, i64 maxx, i64 miny, i64 maxy, Tri& tri) {
    const i64 l = std::max<i64>(ceil_sub(minx), 0), r = std::min<i64>(ceil_sub(maxx) - 1, t.width - 1);
    const i64 tp = std::max<i64>(ceil_sub(miny), 0), b = std::min<i64>(ceil_sub(maxy) - 1, t.height - 1);
    if (l > r || tp > b) return false;
    tri.left = static_cast<i32>(l);
    tri.right = static_cast<i32>(r);
    tri.top = static_cast<i32>(tp);
    tri.bottom = static_cast<i32>(b);
    return true;
}

// The edge functions of clockwise corners.
[[gnu::always_inline]] inline void edges_of(const Shape& sh, Tri& tri) {
    auto edge = [&](Edge& e, const Snapped& a, const Snapped& c) __attribute__((always_inline)) {
        const i64 dx = c.x - a.x, dy = c.y - a.y;
        e.a = -dy;
        e.b = dx;
        e.xa = a.x;
        e.ya = a.y;
        const bool top_left = (dy == 0 && dx > 0) || dy < 0;
        e.bias = top_left ? 0 : 1;
    };
    edge(tri.e[0], sh.s[0], sh.s[1]);
    edge(tri.e[1], sh.s[1], sh.s[2]);
    edge(tri.e[2], sh.s[2], sh.s[0]);
}

// The geometry of the triangle of vertices i0, i1, i2: its edges and clipped
// bounding box in `tri`, its corners in `sh`. False when it covers no pixel
// or is culled; no state but the cull mode is read, so a draw learns whether
// it draws anything before its pipeline is made.
[[gnu::always_inline]] inline bool shape(const Target& t, u32 cull, SnapCache& snaps, u32 i0, u32 i1, u32 i2, bool odd, Tri& tri, Shape& sh) {
    Snapped* const s = sh.s;
    if (!snaps.get(i0, s[0]) || !snaps.get(i1, s[1]) || !snaps.get(i2, s[2])) return false;
    if (!corners(cull, i0, i1, i2, odd, sh)) return false;
    if (!box_of(t, std::min({s[0].x, s[1].x, s[2].x}), std::max({s[0].x, s[1].x, s[2].x}),
                std::min({s[0].y, s[1].y, s[2].y}), std::max({s[0].y, s[1].y, s[2].y}), tri))
        return false;
    edges_of(sh, tri);
    return true;
}

// The attribute planes of a triangle that shape() kept, only those the draw
// reads; the others stay 0. Each plane comes from its three vertex values by
// one recipe, in doubles: the gradients (d1 × dy2 − d2 × dy1) × per_pixel
// and (d2 × dx1 − d1 × dx2) × per_pixel of the differences d1, d2 from the
// first corner, and the value at the box's top left corner q0 + gx × ox +
// gy × oy, each rounded to fixed point. (Where d1 and d2 are both 0 this
// gives q0 and no gradient, whatever the signs of the zeros.)
struct PlaneGeometry {
    double dx1, dy1, dx2, dy2, per_pixel, ox, oy;
};

inline PlaneGeometry plane_geometry(const Shape& sh, const Tri& tri) {
    const Snapped* const s = sh.s;
    PlaneGeometry g;
    g.dx1 = static_cast<double>(s[1].x - s[0].x);
    g.dy1 = static_cast<double>(s[1].y - s[0].y);
    g.dx2 = static_cast<double>(s[2].x - s[0].x);
    g.dy2 = static_cast<double>(s[2].y - s[0].y);
    g.per_pixel = static_cast<double>(kSub) / static_cast<double>(sh.area2);
    g.ox = static_cast<double>(tri.left) - static_cast<double>(s[0].x) / static_cast<double>(kSub);
    g.oy = static_cast<double>(tri.top) - static_cast<double>(s[0].y) / static_cast<double>(kSub);
    return g;
}

void plane(const PlaneGeometry& g, double q0, double q1, double q2, i64& base, i64& gx_out, i64& gy_out) {
    const double d1 = q1 - q0, d2 = q2 - q0;
    if (d1 == 0.0 && d2 == 0.0) {
        base = to_fixed(q0);
        gx_out = gy_out = 0;
        return;
    }
    const double gx = (d1 * g.dy2 - d2 * g.dy1) * g.per_pixel;
    const double gy = (d2 * g.dx1 - d1 * g.dx2) * g.per_pixel;
    base = to_fixed(q0 + gx * g.ox + gy * g.oy);
    gx_out = to_fixed(gx);
    gy_out = to_fixed(gy);
}

// to_fixed of both lanes.
[[gnu::always_inline]] inline void to_fixed_pair(__m128d v, i64& lo, i64& hi) {
    v = _mm_max_pd(v, _mm_set1_pd(-kFixedLimit));  // NaN too: maxpd gives its second operand
    v = _mm_min_pd(v, _mm_set1_pd(kFixedLimit));
    // Half away from zero: ±0.5 by the value's sign (−0 becomes −0.5, which
    // truncates to 0 as well).
    v = _mm_add_pd(v, _mm_or_pd(_mm_and_pd(v, _mm_set1_pd(-0.0)), _mm_set1_pd(0.5)));
    lo = _mm_cvttsd_si64(v);
    hi = _mm_cvttsd_si64(_mm_unpackhi_pd(v, v));
}

// The planes of two values at once (lanes 0 and 1), by the recipe of
// plane(), stored to base[0..1], dx[0..1] and dy[0..1]. The shortcut for
// equal values gives the same integers, so it is not taken; the values are
// finite.
[[gnu::always_inline]] inline void plane_pair(const PlaneGeometry& g, __m128d q0, __m128d q1, __m128d q2, i64* base, i64* dx,
                                              i64* dy) {
    const __m128d d1 = _mm_sub_pd(q1, q0), d2 = _mm_sub_pd(q2, q0);
    const __m128d pp = _mm_set1_pd(g.per_pixel);
    const __m128d gx = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, _mm_set1_pd(g.dy2)), _mm_mul_pd(d2, _mm_set1_pd(g.dy1))), pp);
    const __m128d gy = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, _mm_set1_pd(g.dx1)), _mm_mul_pd(d1, _mm_set1_pd(g.dx2))), pp);
    const __m128d at = _mm_add_pd(_mm_add_pd(q0, _mm_mul_pd(gx, _mm_set1_pd(g.ox))), _mm_mul_pd(gy, _mm_set1_pd(g.oy)));
    to_fixed_pair(at, base[0], base[1]);
    to_fixed_pair(gx, dx[0], dx[1]);
    to_fixed_pair(gy, dy[0], dy[1]);
}

// The texel coordinate planes s (lane 0) and t (lane 1) together.
[[gnu::always_inline]] inline void coord_planes(const PlaneGeometry& g, __m128d q0, __m128d q1, __m128d q2, Tri& tri) {
    static_assert(offsetof(Interp, t) == offsetof(Interp, s) + 8);
    plane_pair(g, q0, q1, q2, &tri.base.s, &tri.dx.s, &tri.dy.s);
}

// coord_value of a vertex's u and v (lanes 0 and 1) for a texture of `size`
// (width, height).
[[gnu::always_inline]] inline __m128d coord_values(const TLVertex& v, __m128d size) {
    static_assert(offsetof(TLVertex, v) == offsetof(TLVertex, u) + 4);
    const __m128 uv = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.u)));
    return _mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(uv), size), _mm_set1_pd(kFracOne));
}

// The planes of a colour the same at all three vertices: its own values
// (colour_value is an exact integer), as plane() finds them, for the planes
// read (a mask per plane); the others 0. The diffuse colour's a, r, g, b
// and the specular colour's r, g, b each lie together in Interp.
static_assert(offsetof(Interp, r) == offsetof(Interp, a) + 8 && offsetof(Interp, g) == offsetof(Interp, a) + 16 &&
              offsetof(Interp, b) == offsetof(Interp, a) + 24 && offsetof(Interp, sg) == offsetof(Interp, sr) + 8 &&
              offsetof(Interp, sb) == offsetof(Interp, sr) + 16);
struct PlaneMasks {
    alignas(16) i64 m[128][8];  // by the planes read: a, r, g, b, sr, sg, sb, 0
};
constexpr PlaneMasks make_plane_masks() {
    PlaneMasks t{};
    for (u32 read = 0; read < 128; ++read)
        for (int k = 0; k < kColourPlanes; ++k) t.m[read][k] = (read >> k & 1) ? -1 : 0;
    return t;
}
constexpr PlaneMasks kPlaneMasks = make_plane_masks();

// The lanes (fraction bits added, half added) of four channels in 32-bit
// lanes as two pairs of 64-bit values, masked.
[[gnu::always_inline]] inline void store_channels(__m128i ch32, const i64* mask, i64* out, bool four) {
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi64x(32768);
    const __m128i lo = _mm_add_epi64(_mm_slli_epi64(_mm_unpacklo_epi32(ch32, zero), kFrac), half);
    const __m128i hi = _mm_add_epi64(_mm_slli_epi64(_mm_unpackhi_epi32(ch32, zero), kFrac), half);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(lo, _mm_load_si128(reinterpret_cast<const __m128i*>(mask))));
    const __m128i h = _mm_and_si128(hi, _mm_load_si128(reinterpret_cast<const __m128i*>(mask + 2)));
    if (four) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2), h);
    else _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2), h);
}
// The channels of c (B, G, R, A from its low byte up) in 32-bit lanes.
[[gnu::always_inline]] inline __m128i channels_of(u32 c) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c)), zero), zero);
}

// colour_value of four channels in 32-bit lanes, as two pairs of doubles
// (lanes 0, 1 and 2, 3); 0 where the mask is 0, so that a plane not read
// comes out 0 (its values are equal, see plane()).
[[gnu::always_inline]] inline void colour_values(__m128i ch32, const i64* mask, __m128d& lo, __m128d& hi) {
    const __m128d scale = _mm_set1_pd(kFracOne), half = _mm_set1_pd(32768.0);
    auto pair = [&](__m128i two, const i64* m) __attribute__((always_inline)) {
        const __m128d v = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(two), scale), half);
        return _mm_and_pd(v, _mm_castsi128_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(m))));
    };
    lo = pair(ch32, mask);
    hi = pair(_mm_unpackhi_epi64(ch32, ch32), mask + 2);
}

// The planes of four colour channels, in the order that Order shuffles a
// colour's 32-bit lanes to, from the colours at the three corners; a plane
// that the mask leaves out comes out 0. Stored to the four fields from base,
// dx and dy (the specular colour's three take a fourth lane of 0s into the
// field after them).
template <int Order>
[[gnu::always_inline]] inline void colour_planes(const PlaneGeometry& g, u32 c0, u32 c1, u32 c2, const i64* mask, i64* base, i64* dx,
                                                 i64* dy) {
    __m128d lo0, hi0, lo1, hi1, lo2, hi2;
    colour_values(_mm_shuffle_epi32(channels_of(c0), Order), mask, lo0, hi0);
    colour_values(_mm_shuffle_epi32(channels_of(c1), Order), mask, lo1, hi1);
    colour_values(_mm_shuffle_epi32(channels_of(c2), Order), mask, lo2, hi2);
    plane_pair(g, lo0, lo1, lo2, base, dx, dy);
    plane_pair(g, hi0, hi1, hi2, base + 2, dx + 2, dy + 2);
}

void planes(const Target& t, const Pipe& p, const TLVertex* v, const Shape& sh, Tri& tri) {
    const TLVertex* vert[3] = {&v[sh.at[0]], &v[sh.at[1]], &v[sh.at[2]]};  // at[0]: the triangle's first vertex
    const TLVertex* cv[3] = {vert[0], vert[1], vert[2]};
    if (p.flat) cv[0] = cv[1] = cv[2] = vert[0];  // the colours of the strip triangle's first vertex
    tri.base = tri.dx = tri.dy = Interp{};
    tri.rect = false;
    const u32 read = p.planes;
    auto same = [](u32 a, u32 b, u32 c) { return a == b && a == c; };
    const i64* const mask = kPlaneMasks.m[read & 0x7F];
    const bool diffuse = (read & (kDiffuseAlpha | kDiffuseColour)) != 0, specular = (read & kSpecularColour) != 0;
    const u32 d0 = cv[0]->diffuse, s0 = cv[0]->specular;
    const bool one_diffuse = !diffuse || same(d0, cv[1]->diffuse, cv[2]->diffuse);
    const bool one_specular = !specular || same(s0, cv[1]->specular, cv[2]->specular);
    tri.one_colour = one_diffuse && one_specular;
    const PlaneGeometry g = plane_geometry(sh, tri);
    static_assert(offsetof(Interp, a) == 0 && offsetof(Interp, sr) == offsetof(Interp, a) + 32 &&
                  offsetof(Interp, s) == offsetof(Interp, sr) + 24);
    if (diffuse) {
        if (one_diffuse)
            store_channels(_mm_shuffle_epi32(channels_of(d0), _MM_SHUFFLE(0, 1, 2, 3)), mask, &tri.base.a, true);  // A, R, G, B
        else
            colour_planes<_MM_SHUFFLE(0, 1, 2, 3)>(g, d0, cv[1]->diffuse, cv[2]->diffuse, mask, &tri.base.a, &tri.dx.a, &tri.dy.a);
    }
    if (specular) {
        if (one_specular)
            store_channels(_mm_shuffle_epi32(channels_of(s0), _MM_SHUFFLE(3, 0, 1, 2)), mask + 4, &tri.base.sr, false);  // R, G, B
        else  // R, G, B and a 0 (mask lane 7) stored to s, which is set below
            colour_planes<_MM_SHUFFLE(3, 0, 1, 2)>(g, s0, cv[1]->specular, cv[2]->specular, mask + 4, &tri.base.sr, &tri.dx.sr,
                                                   &tri.dy.sr);
    }
    if (p.tex) {
        const __m128d size = _mm_set_pd(p.tex->height, p.tex->width);
        coord_planes(g, coord_values(*vert[0], size), coord_values(*vert[1], size), coord_values(*vert[2], size), tri);
    }
    if (p.depth && t.depth)
        plane(g, depth_of(vert[0]->z), depth_of(vert[1]->z), depth_of(vert[2]->z), tri.base.z, tri.dx.z, tri.dy.z);
}

// Cuts a triangle set up within the target (shape() and planes()) to the
// target's scissor `in` (bounds_of), keeping each plane's value at every
// pixel: its base moves to the new top left corner, exactly, in integers.
// False when nothing is left.
bool cut_to_scissor(const Bounds& in, Tri& tri) {
    const i32 l = std::max(tri.left, in.x0), r = std::min(tri.right, in.x1 - 1);
    const i32 tp = std::max(tri.top, in.y0), b = std::min(tri.bottom, in.y1 - 1);
    if (l > r || tp > b) return false;
    const i64 ix = l - tri.left, iy = tp - tri.top;
    if (ix != 0 || iy != 0) tri.base = at(tri.base, tri.dx, tri.dy, ix, iy);
    tri.left = l;
    tri.right = r;
    tri.top = tp;
    tri.bottom = b;
    return true;
}

inline i64 edge_at(const Edge& e, i64 px, i64 py) { return e.b * (py * kSub - e.ya) + e.a * (px * kSub - e.xa); }

void triangle_reference(const Target& t, const Pipe& p, const Tri& tri) {
    for (i32 y = tri.top; y <= tri.bottom; ++y) {
        for (i32 x = tri.left; x <= tri.right; ++x) {
            bool inside = true;
            for (const Edge& e : tri.e) inside = inside && edge_at(e, x, y) - e.bias >= 0;
            if (!inside) continue;
            pixel_reference(p, t, x, y, at(tri.base, tri.dx, tri.dy, x - tri.left, y - tri.top));
        }
    }
}

}  // namespace
}  // namespace host::raster::detail

#include "host/d3d_raster_lanes128.h"
#include "host/d3d_raster_span.h"

namespace host::raster::detail {

constinit const SpanKernels kSpanSse2 = span_kernels();
u32 g_shaded_triangles = 0;

namespace {

// ---------------------------------------------------------------------------
// The choice of span path.

Stage stage_of(u32 op, const ArgSel& a1, const ArgSel& a2) {
    auto plain = [](const ArgSel& a) { return !a.complement && !a.replicate; };
    auto tex = [&](const ArgSel& a) { return plain(a) && lane_arg(a).src == kSrcTexture; };
    auto diff = [&](const ArgSel& a) { return plain(a) && lane_arg(a).src == kSrcDiffuse; };
    switch (op) {
        case D3DTOP_DISABLE: return Stage::Diff;
        case D3DTOP_SELECTARG1: return tex(a1) ? Stage::Tex : diff(a1) ? Stage::Diff : Stage::Generic;
        case D3DTOP_SELECTARG2: return tex(a2) ? Stage::Tex : diff(a2) ? Stage::Diff : Stage::Generic;
        case D3DTOP_MODULATE: return (tex(a1) && diff(a2)) || (diff(a1) && tex(a2)) ? Stage::Mod : Stage::Generic;
        default: return Stage::Generic;
    }
}

// The span path's settings from a pipeline without its texture; false when
// the reference path must draw it.
bool span_of_states(const Pipe& p, SpanDraw& d) {
    d.c1 = lane_arg(p.c1);
    d.c2 = lane_arg(p.c2);
    d.a1 = lane_arg(p.a1);
    d.a2 = lane_arg(p.a2);
    d.colour = stage_of(p.cop, p.c1, p.c2);
    d.alpha = stage_of(p.aop, p.a1, p.a2);
    if (d.colour == Stage::Generic || d.alpha == Stage::Generic) d.colour = d.alpha = Stage::Generic;
    d.blend = p.blend_kind;
    d.factor = p.tfactor;
    d.border = p.border;
    const i16 ref = static_cast<i16>(p.alpha_ref);
    d.alpha_test = p.alpha_test;
    switch (p.alpha_func) {
        case D3DCMP_NEVER: d.alpha_low = 1, d.alpha_high = 0; break;
        case D3DCMP_LESS: d.alpha_low = 0, d.alpha_high = static_cast<i16>(ref - 1); break;
        case D3DCMP_EQUAL: d.alpha_low = d.alpha_high = ref; break;
        case D3DCMP_LESSEQUAL: d.alpha_low = 0, d.alpha_high = ref; break;
        case D3DCMP_GREATER: d.alpha_low = static_cast<i16>(ref + 1), d.alpha_high = 255; break;
        case D3DCMP_NOTEQUAL: d.alpha_low = d.alpha_high = ref, d.alpha_outside = true; break;
        case D3DCMP_GREATEREQUAL: d.alpha_low = ref, d.alpha_high = 255; break;
        default: d.alpha_test = false; break;  // always
    }
    auto address_of = [](u32 mode, Address& a) {
        switch (mode) {
            case D3DTADDRESS_WRAP: a = Address::Wrap; return true;
            case D3DTADDRESS_CLAMP: a = Address::Clamp; return true;
            case D3DTADDRESS_BORDER: a = Address::Border; return true;
            default: return false;
        }
    };
    d.addressable = address_of(p.addr_u, d.addr_u) && address_of(p.addr_v, d.addr_v);
    return true;
}

// Adds the texture's part to the span path's settings; false when the
// reference path must draw the draw.
bool span_of_texture(const Pipe& p, SpanDraw& d) {
    if (!p.tex) {
        d.addr_u = d.addr_v = Address::Wrap;  // not read
        return true;
    }
    auto pow2 = [](i32 v) { return v > 0 && (v & (v - 1)) == 0; };
    if (p.kind != TexKind::A4R4G4B4 && p.kind != TexKind::A1R5G5B5) return false;
    if (!pow2(p.tex->width) || !pow2(p.tex->height)) return false;
    // Texel offsets are worked out in signed 16-bit halves.
    if (p.tex->width > 32768 || p.tex->height > 32768) return false;
    if (p.tex->pitch <= 0 || p.tex->pitch % 2 != 0 || p.tex->pitch / 2 > 32767) return false;
    if (!d.addressable) return false;
    if (p.key && p.key_range) return false;
    d.mask_u = p.tex->width - 1;
    d.mask_v = p.tex->height - 1;
    d.pitch = p.tex->pitch / 2;
    // A key above 16 bits matches no texel.
    d.key = p.key && p.key_low <= 0xFFFF;
    d.key_value = static_cast<u16>(p.key_low);
    d.top_drawn = 0;
    const bool four = p.kind == TexKind::A4R4G4B4;
    for (i32 n = 0; n < 16; ++n)
        if (!(d.alpha_test && d.alpha == Stage::Tex) || alpha_passes_at(d, four ? n * 17 : n >= 8 ? 255 : 0))
            d.top_drawn = static_cast<u16>(d.top_drawn | 1u << n);
    return true;
}

// Pipelines by the states they are made from. A draw whose states were seen
// recently (most draws: a few states change between runs of draws that
// share them) takes its pipeline and span settings from here instead of
// working them out again. The key is the blocks of render and stage-0 states
// that hold every state pipe_of_states reads (and a few it does not, which
// the game sets once): render states 7..30 and the texture factor, stage
// states 0..15, compared and hashed in 128-bit pieces.
constexpr u32 kKeyRenderFirst = D3DRENDERSTATE_ZENABLE;  // 7 .. 30 in six pieces
constexpr u32 kKeyRenderPieces = 6;
constexpr u32 kKeyStagePieces = 4;  // 0 .. 15
constexpr u32 kKeyPieces = kKeyRenderPieces + kKeyStagePieces + 1;
// The states pipe_of_states reads all lie in the key.
constexpr u32 kPipeRenderStates[] = {
    D3DRENDERSTATE_TEXTUREFACTOR,   D3DRENDERSTATE_SPECULARENABLE, D3DRENDERSTATE_SHADEMODE,
    D3DRENDERSTATE_ALPHATESTENABLE, D3DRENDERSTATE_ALPHAFUNC,      D3DRENDERSTATE_ALPHAREF,
    D3DRENDERSTATE_ZENABLE,         D3DRENDERSTATE_ZFUNC,          D3DRENDERSTATE_ZWRITEENABLE,
    D3DRENDERSTATE_ALPHABLENDENABLE, D3DRENDERSTATE_SRCBLEND,      D3DRENDERSTATE_DESTBLEND,
    D3DRENDERSTATE_CULLMODE};
constexpr u32 kPipeStageStates[] = {D3DTSS_ADDRESSU,  D3DTSS_ADDRESSV,  D3DTSS_BORDERCOLOR,
                                    D3DTSS_COLOROP,   D3DTSS_ALPHAOP,   D3DTSS_COLORARG1,
                                    D3DTSS_COLORARG2, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
static_assert(kKeyRenderFirst + 4 * kKeyRenderPieces <= kRasterRenderStates &&
              D3DRENDERSTATE_TEXTUREFACTOR < kRasterRenderStates && D3DRENDERSTATE_COLORKEYENABLE < kRasterRenderStates);
static_assert(std::all_of(std::begin(kPipeRenderStates), std::end(kPipeRenderStates), [](u32 s) {
    return s == D3DRENDERSTATE_TEXTUREFACTOR || (s >= kKeyRenderFirst && s < kKeyRenderFirst + 4 * kKeyRenderPieces);
}));
static_assert(std::all_of(std::begin(kPipeStageStates), std::end(kPipeStageStates),
                          [](u32 s) { return s < 4 * kKeyStagePieces; }));

struct StateKey {
    __m128i piece[kKeyPieces];  // the last one: the texture factor in its first lane
};

inline StateKey key_of(const States& st) {
    StateKey k;
#pragma GCC unroll 16
    for (u32 i = 0; i < kKeyRenderPieces; ++i)
        k.piece[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(st.rs + kKeyRenderFirst + 4 * i));
#pragma GCC unroll 16
    for (u32 i = 0; i < kKeyStagePieces; ++i)
        k.piece[kKeyRenderPieces + i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(st.tss0 + 4 * i));
    k.piece[kKeyPieces - 1] = _mm_cvtsi32_si128(static_cast<int>(st.rs[D3DRENDERSTATE_TEXTUREFACTOR]));
    return k;
}

inline bool same_key(const StateKey& a, const StateKey& b) {
    __m128i eq = _mm_cmpeq_epi32(a.piece[0], b.piece[0]);
#pragma GCC unroll 16
    for (u32 i = 1; i < kKeyPieces; ++i) eq = _mm_and_si128(eq, _mm_cmpeq_epi32(a.piece[i], b.piece[i]));
    return _mm_movemask_epi8(eq) == 0xFFFF;
}

// A hash of the key: each 16-bit half of every state multiplied by a factor
// of its own and summed, then mixed.
struct HashFactors {
    alignas(16) i16 f[kKeyPieces][8];
};
constexpr HashFactors make_hash_factors() {
    HashFactors h{};
    u32 x = 0x2545F491u;
    for (auto& piece : h.f)
        for (i16& f : piece) {
            x = x * 1664525u + 1013904223u;
            f = static_cast<i16>((x >> 16) | 1);
        }
    return h;
}
constexpr HashFactors kHashFactors = make_hash_factors();

inline u32 hash_of(const StateKey& k) {
    __m128i sum = _mm_setzero_si128();
#pragma GCC unroll 16
    for (u32 i = 0; i < kKeyPieces; ++i)
        sum = _mm_add_epi32(sum, _mm_madd_epi16(k.piece[i], _mm_load_si128(reinterpret_cast<const __m128i*>(kHashFactors.f[i]))));
    alignas(16) u32 lane[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), sum);
    u32 h = (lane[0] * 0x9E3779B1u) ^ (lane[1] * 0x85EBCA77u) ^ (lane[2] * 0xC2B2AE3Du) ^ (lane[3] * 0x27D4EB2Fu);
    h ^= h >> 15;
    return h * 0x2C1B3C6Du;
}

// A draw's pipeline and span settings; `spans`: false when only the
// reference path can draw it.
struct DrawSetup {
    Pipe pipe;
    SpanDraw sd;
    bool spans;
};

// The pipeline of a set of states, without a texture and with the last one
// drawn under them (most draws under one set of states share a texture),
// made once for the many draws that use them.
struct Plan {
    StateKey key{};
    u32 hash = 0;
    bool used = false;
    u64 made = 0;  // its number (g_plans_made) since its way took it
    SpanDraw sd;            // of the states alone
    DrawSetup untextured;   // with no texture bound
    // The last texture drawn under these states, with the colour key
    // enabled or not (a state outside the key), and the draw's set-up with
    // it (its pipe.tex points at `texture`).
    bool has_textured = false;
    Texture texture;
    bool key_enabled = false;
    DrawSetup textured;
};
// Four ways to a set, chosen by the hash; a new key replaces the ways of its
// set in turn.
constexpr u32 kPlanSets = 64;  // a power of two
constexpr u32 kPlanWays = 4;
struct PlanSet {
    Plan way[kPlanWays];
    u32 next = 0;
};
PlanSet g_plans[kPlanSets];

// The states of the last draw by their serial, and their plan.
struct LastPlan {
    u64 serial = 0;
    Plan* plan = nullptr;
};
LastPlan g_last_plan;
// Numbers the plans as they are made, for notes that outlive their ways.
u64 g_plans_made = 0;

Plan& plan_of(const States& st) {
    if (st.serial != 0 && st.serial == g_last_plan.serial) return *g_last_plan.plan;
    const StateKey k = key_of(st);
    const u32 h = hash_of(k);
    PlanSet& set = g_plans[h >> (32 - std::countr_zero(kPlanSets))];  // the best-mixed bits
    Plan* found = nullptr;
    for (Plan& plan : set.way)
        if (plan.used && plan.hash == h && same_key(plan.key, k)) found = &plan;
    if (!found) {
        Plan& plan = set.way[set.next];
        set.next = (set.next + 1) % kPlanWays;
        if (g_last_plan.plan == &plan) g_last_plan = LastPlan{};
        plan.key = k;
        plan.hash = h;
        plan.used = true;
        plan.made = ++g_plans_made;
        const Pipe pipe = pipe_of_states(st.rs, st.tss0);
        plan.sd = SpanDraw{};
        span_of_states(pipe, plan.sd);
        plan.untextured = DrawSetup{pipe, plan.sd, false};
        plan.untextured.spans = span_of_texture(plan.untextured.pipe, plan.untextured.sd);
        plan.has_textured = false;
        found = &plan;
    }
    if (st.serial != 0) g_last_plan = LastPlan{st.serial, found};
    return *found;
}

// A held draw's plan: the one its note names while that plan still stands
// (the passes of primitive after primitive keep their serials, with other
// draws between them), else found by its states and noted.
Plan& plan_of(const HeldDraw& d) {
    Plan* plan = static_cast<Plan*>(d.plan);
    if (plan && d.serial != 0 && d.plan_serial == d.serial && plan->made == d.plan_made) return *plan;
    plan = &plan_of(States{d.rs, d.tss0, d.serial});
    d.plan = plan;
    d.plan_serial = d.serial;
    d.plan_made = plan->made;
    return *plan;
}

// A draw's set-up, kept with its states' plan: valid until the next
// prepare.
const DrawSetup& prepare(Plan& plan, const u32* rs, const Texture* tex) {
    if (!tex || !tex->pixels || tex->width <= 0 || tex->height <= 0) return plan.untextured;  // as add_texture
    const bool key_enabled = rs[D3DRENDERSTATE_COLORKEYENABLE] != 0;
    if (!plan.has_textured || key_enabled != plan.key_enabled || !same_texture(*tex, plan.texture)) {
        plan.has_textured = true;
        plan.texture = *tex;
        plan.key_enabled = key_enabled;
        plan.textured = DrawSetup{plan.untextured.pipe, plan.sd, false};
        add_texture(plan.textured.pipe, &plan.texture, rs);
        plan.textured.spans = span_of_texture(plan.textured.pipe, plan.textured.sd);
    }
    plan.texture.content = tex->content;  // not compared: the set-up does not read the texels
    return plan.textured;
}
const DrawSetup& prepare(const States& st, const Texture* tex) { return prepare(plan_of(st), st.rs, tex); }
const DrawSetup& prepare(const HeldDraw& d) { return prepare(plan_of(d), d.rs, d.textured ? &d.texture : nullptr); }

// Whether every colour plane of a triangle whose box is under 2^10 pixels a
// side has its base within ±2^29 and its gradients within ±2^19: its value
// anywhere in the box then lies within ±(2^29 + 2 × 2^19 × 2^10), under
// 2^31, so it fits 32 bits. Shaded colours are so; the few that are not (a sliver
// whose colours change steeply) take the exact test. The seven planes lie
// together in Interp, base, dx and dy alike; the planes not read are 0.
[[gnu::always_inline]] inline bool colours_small(const Tri& tri, i64 bw, i64 bh) {
    static_assert(offsetof(Interp, sb) == offsetof(Interp, a) + 48);
    if ((bw | bh) >= 1024) return false;
    const __m128i base_bias = _mm_set1_epi64x(i64{1} << 29), step_bias = _mm_set1_epi64x(i64{1} << 19);
    __m128i out = _mm_setzero_si128();
    auto pair = [&](__m128i b, __m128i x, __m128i y) __attribute__((always_inline)) {
        const __m128i steps = _mm_or_si128(_mm_add_epi64(x, step_bias), _mm_add_epi64(y, step_bias));
        out = _mm_or_si128(out, _mm_or_si128(_mm_srli_epi64(_mm_add_epi64(b, base_bias), 30), _mm_srli_epi64(steps, 20)));
    };
    auto at = [](const Interp& in, int k) __attribute__((always_inline)) {
        return reinterpret_cast<const __m128i*>(&in.a + k);
    };
    for (int k = 0; k < 6; k += 2)
        pair(_mm_loadu_si128(at(tri.base, k)), _mm_loadu_si128(at(tri.dx, k)), _mm_loadu_si128(at(tri.dy, k)));
    // sb alone (the lane after it is the texel coordinate s).
    pair(_mm_loadl_epi64(at(tri.base, 6)), _mm_loadl_epi64(at(tri.dx, 6)), _mm_loadl_epi64(at(tri.dy, 6)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(out, _mm_setzero_si128())) == 0xFFFF;
}

// Whether a triangle's planes fit the span paths' 32-bit lanes over its
// bounding box (wrapped texture coordinates need only their low bits).
[[gnu::always_inline]] inline bool span_fits(const Pipe& p, const SpanDraw& d, const Tri& tri) {
    const i64 bw = tri.right - tri.left, bh = tri.bottom - tri.top;
    // Colours the same all over the triangle (flat shading, the common
    // case) fit where their values do. The planes not read are 0.
    const Interp &b = tri.base, &x = tri.dx, &y = tri.dy;
    if (tri.one_colour) {
        // Constant colour planes hold colour values, which fit.
    } else if (colours_small(tri, bw, bh)) {
        // Within the lanes all over the box (see colours_small).
    } else if ((x.a | x.r | x.g | x.b | x.sr | x.sg | x.sb | y.a | y.r | y.g | y.b | y.sr | y.sg | y.sb) == 0) {
        if (!(fits32(b.a) && fits32(b.r) && fits32(b.g) && fits32(b.b) && fits32(b.sr) && fits32(b.sg) && fits32(b.sb)))
            return false;
    } else {
        for (int c = 0; c < kColourPlanes; ++c)
            if ((p.planes >> c & 1) && !plane_fits32(tri.base.*kPlane[c], tri.dx.*kPlane[c], tri.dy.*kPlane[c], bw, bh))
                return false;
    }
    if (p.tex) {
        if (d.addr_u != Address::Wrap && !plane_fits32(tri.base.s, tri.dx.s, tri.dy.s, bw, bh)) return false;
        if (d.addr_v != Address::Wrap && !plane_fits32(tri.base.t, tri.dx.t, tri.dy.t, bw, bh)) return false;
    }
    return true;
}

// The span paths of the processor, chosen once at start-up: narrow and
// wide ones (see kWideSpanMinWidth).
struct LaneChoice {
    const SpanKernels* narrow;
    const SpanKernels* wide;
};
LaneChoice start_up_lanes() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return LaneChoice{&kSpanAvx2Narrow, &kSpanAvx2};
    return LaneChoice{&kSpanSse2, &kSpanSse2};
}
const LaneChoice g_start_lanes = start_up_lanes();
LaneChoice g_lanes = g_start_lanes;

// A draw's span path in the narrow and in the wide lanes. A border-addressed
// draw also has paths for its triangles whose texel coordinates stay inside
// the texture (see texels_inside), drawn as if wrapping: the plain ones
// where it needs the full paths for its border addressing alone, else the
// full ones, which then read their texels as the plain ones do.
struct SpanPair {
    SpanFn narrow = nullptr, wide = nullptr;
    SpanFn inside_narrow = nullptr, inside_wide = nullptr;  // null: not border-addressed
};

SpanPair span_fns(const Pipe& p, const SpanDraw& d, const Target& t) {
    const bool tested = (p.depth && t.depth) || p.subtractive;
    const bool bordered = d.addr_u == Address::Border || d.addr_v == Address::Border;
    const int full = tested || bordered;
    int kind = 0;
    switch (p.tex ? p.kind : TexKind::None) {
        case TexKind::A4R4G4B4: kind = 1; break;
        case TexKind::A1R5G5B5: kind = 2; break;
        default: break;
    }
    const PlaneSet set = plane_set_of(p.planes);
    SpanPair pair{g_lanes.narrow->triangle[kind][full][set], g_lanes.wide->triangle[kind][full][set]};
    if (bordered) {
        pair.inside_narrow = g_lanes.narrow->triangle[kind][tested][set];
        pair.inside_wide = g_lanes.wide->triangle[kind][tested][set];
    }
    return pair;
}

// Whether the texel coordinates of every pixel a triangle covers lie inside
// the texture in each direction that border addressing reads: no pixel then
// takes the border colour, and the span paths draw the same bytes with
// wrapping in its place. The coordinates fit 32 bits
// over the bounding box (span_fits). A coordinate's extremes over the box lie
// at the box's corners; over the triangle, at its corners: a covered
// pixel's centre lies inside the triangle (on its edges at most), where a
// plane's value is between its values at the corners. Either is enough: the
// box holds pixels outside the triangle, and a triangle clipped to the
// target reaches corners far outside its box. A rectangle covers its whole
// box.
bool texels_inside(const SpanDraw& d, const Tri& tri) {
    const i64 w = tri.right - tri.left, h = tri.bottom - tri.top;
    auto inside = [&](Address mode, i64 base, i64 dx, i64 dy, i32 mask) {
        if (mode != Address::Border) return true;
        const i64 end = (i64(mask) + 1) << kFrac;  // texel 0 .. mask
        const i64 across = dx * w, down = dy * h;
        const i64 lowest = base + std::min<i64>(across, 0) + std::min<i64>(down, 0);
        const i64 highest = base + std::max<i64>(across, 0) + std::max<i64>(down, 0);
        if (lowest >= 0 && highest < end) return true;
        if (tri.rect) return false;
        // At each corner (an edge's first point, in 1/256 pixel), the plane's
        // value times 256, exactly: corners lie within ±2^29 sub-pixels.
        auto scaled = [&](const Edge& e) {
            return static_cast<__int128>(base) * kSub + static_cast<__int128>(dx) * (e.xa - i64{tri.left} * kSub) +
                   static_cast<__int128>(dy) * (e.ya - i64{tri.top} * kSub);
        };
        const __int128 c0 = scaled(tri.e[0]), c1 = scaled(tri.e[1]), c2 = scaled(tri.e[2]);
        const __int128 limit = static_cast<__int128>(end) * kSub;
        return std::min({c0, c1, c2}) >= 0 && std::max({c0, c1, c2}) < limit;
    };
    return inside(d.addr_u, tri.base.s, tri.dx.s, tri.dy.s, d.mask_u) &&
           inside(d.addr_v, tri.base.t, tri.dx.t, tri.dy.t, d.mask_v);
}

// Whether a texel of a 16-bit texture is drawn: its top four bits are among
// `drawn` (bit n: top bits n) and, with `key`, it is not the key's value.
// A texture none of whose texels is drawn is read whole, so the texels go
// sixteen at a time where `drawn` is one run of top bits or all but one run
// (as the alpha test's range gives them), else one at a time. A texel t lies
// in the run lo..hi when t − (lo << 12), wrapped to 16 bits, is at most
// ((hi − lo + 1) << 12) − 1: subtracting that with saturation leaves 0.
inline bool texel_shown(u16 t, u16 drawn, bool key, u16 key_value) { return (drawn >> (t >> 12) & 1) && !(key && t == key_value); }

template <bool Key, bool Outside>
bool any_texel_drawn_in_lanes(const Texture& tex, u16 drawn, int lo, int hi, u16 key_value) {
    const __m128i low = _mm_set1_epi16(static_cast<i16>(lo << 12));
    const __m128i span = _mm_set1_epi16(static_cast<i16>(((hi - lo + 1) << 12) - 1));
    const __m128i key_lanes = _mm_set1_epi16(static_cast<i16>(key_value)), zero = _mm_setzero_si128();
    // Nonzero lanes where a texel of t is drawn.
    auto lanes = [&](__m128i t) __attribute__((always_inline)) {
        const __m128i past = _mm_subs_epu16(_mm_sub_epi16(t, low), span);  // 0 in the run
        const __m128i in = Outside ? past : _mm_cmpeq_epi16(past, zero);
        return Key ? _mm_andnot_si128(_mm_cmpeq_epi16(t, key_lanes), in) : in;
    };
    for (i32 y = 0; y < tex.height; ++y) {
        const u16* row = reinterpret_cast<const u16*>(tex.pixels + static_cast<size_t>(y) * static_cast<size_t>(tex.pitch));
        __m128i any = zero;
        i32 x = 0;
        for (; x + 16 <= tex.width; x += 16)
            any = _mm_or_si128(any, _mm_or_si128(lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x))),
                                                 lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 8)))));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) != 0xFFFF) return true;
        for (; x < tex.width; ++x)
            if (texel_shown(row[x], drawn, Key, key_value)) return true;
    }
    return false;
}

bool any_texel_drawn(const Texture& tex, u16 drawn, bool key, u16 key_value) {
    if (drawn == 0) return false;
    auto run_of = [](u32 bits, int& lo, int& hi) {  // bits != 0: one run lo..hi
        lo = std::countr_zero(bits);
        const u32 r = bits >> lo;
        hi = lo + std::popcount(r) - 1;
        return (r & (r + 1)) == 0;
    };
    int lo = 0, hi = 0;
    if (run_of(drawn, lo, hi))
        return key ? any_texel_drawn_in_lanes<true, false>(tex, drawn, lo, hi, key_value)
                   : any_texel_drawn_in_lanes<false, false>(tex, drawn, lo, hi, key_value);
    if (run_of(~u32{drawn} & 0xFFFF, lo, hi))
        return key ? any_texel_drawn_in_lanes<true, true>(tex, drawn, lo, hi, key_value)
                   : any_texel_drawn_in_lanes<false, true>(tex, drawn, lo, hi, key_value);
    for (i32 y = 0; y < tex.height; ++y) {
        const u16* row = reinterpret_cast<const u16*>(tex.pixels + static_cast<size_t>(y) * static_cast<size_t>(tex.pitch));
        for (i32 x = 0; x < tex.width; ++x)
            if (texel_shown(row[x], drawn, key, key_value)) return true;
    }
    return false;
}

// Whether a span draw leaves every pixel as it was: each texel of its
// texture is keyed out or has an alpha (the pixel's alpha, the texel's alone)
// that fails the alpha test, and so does the border colour where border
// addressing may read it. Such a draw is passed over. (The subtractive passes
// cover the pixels that fail the test: they are never passed over.) The
// answer is kept for the textures in use by their content (see
// Texture::content) and the texel values the settings let through, in a
// table indexed by a hash of these.
bool draws_nothing(const Pipe& p, const SpanDraw& d) {
    if (!p.tex || p.tex->content == 0 || p.subtractive) return false;
    const bool tested = d.alpha_test && d.alpha == Stage::Tex;
    if (!tested && !d.key) return false;
    if ((d.addr_u == Address::Border || d.addr_v == Address::Border) && (!tested || alpha_passes_at(d, i32(p.border >> 24))))
        return false;
    const u16 drawn = d.top_drawn;
    if (drawn == 0xFFFF && !d.key) return false;
    struct Seen {
        u64 content = 0;
        u16 drawn = 0;
        bool key = false;
        u16 key_value = 0;
        bool nothing = false;
    };
    static Seen seen[256];
    const u64 hash = (p.tex->content ^ u64{drawn} << 32 ^ u64{d.key_value} << 48) * 0x9E3779B97F4A7C15ull;
    Seen& e = seen[hash >> 56];
    if (e.content == p.tex->content && e.drawn == drawn && e.key == d.key && (!d.key || e.key_value == d.key_value))
        return e.nothing;
    const bool nothing = !any_texel_drawn(*p.tex, drawn, d.key, d.key_value);
    e = Seen{p.tex->content, drawn, d.key, d.key_value, nothing};
    return nothing;
}

// ---------------------------------------------------------------------------
// Lines and points.

// A line segment's pixels: along the major axis through pixel centres, the
// last pixel excluded, clipped to the target.
struct LineSteps {
    bool xmajor;
    i64 major0, dmajor, minor0, dminor;
    i64 first, last, step;
};

bool line_steps(const Target& t, const Snapped& a, const Snapped& b, LineSteps& l) {
    const i64 dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0) return false;
    l.xmajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    l.major0 = l.xmajor ? a.x : a.y;
    l.dmajor = l.xmajor ? dx : dy;
    l.minor0 = l.xmajor ? a.y : a.x;
    l.dminor = l.xmajor ? dy : dx;
    const Bounds in = bounds_of(t);
    const i64 lowest = l.xmajor ? in.x0 : in.y0, limit = (l.xmajor ? in.x1 : in.y1) - 1;
    if (l.dmajor > 0) {
        l.first = std::max<i64>(ceil_div(l.major0, kSub), lowest);
        l.last = std::min(ceil_div(l.major0 + l.dmajor, kSub) - 1, limit);
        l.step = 1;
    } else {
        l.first = std::min(floor_div(l.major0, kSub), limit);
        l.last = std::max<i64>(floor_div(l.major0 + l.dmajor, kSub) + 1, lowest);
        l.step = -1;
    }
    return (l.last - l.first) * l.step >= 0;
}

// The pixels of the segment from v0 to v1; false when it covers none of the
// target's. A draw works them out once a segment, before its pipeline is
// made, and hands them to the line path.
bool segment_steps(const Target& t, const TLVertex& v0, const TLVertex& v1, LineSteps& l) {
    Snapped ends[2];
    return snap_two(xy_of(v0, v1), ends) == 3 && line_steps(t, ends[0], ends[1], l);
}

// The vertex values a line interpolates: flat shading takes the colours of
// its first vertex.
void line_values(const Pipe& p, const TLVertex& v0, const TLVertex& v1, VertexValues& q0, VertexValues& q1) {
    const double tw = p.tex ? p.tex->width : 1.0, th = p.tex ? p.tex->height : 1.0;
    q0 = values_of(v0, tw, th);
    q1 = values_of(p.flat ? v0 : v1, tw, th);
    if (p.flat) {
        const VertexValues uv1 = values_of(v1, tw, th);
        q1.s = uv1.s;
        q1.t = uv1.t;
        q1.z = uv1.z;
    }
}

// The reference: each pixel's minor coordinate and values worked out anew.
void line_reference(const Target& t, const Pipe& p, const TLVertex& v0, const TLVertex& v1, const LineSteps& l) {
    VertexValues q0, q1;
    line_values(p, v0, v1, q0, q1);
    for (i64 m = l.first;; m += l.step) {
        i64 along = m * kSub - l.major0;  // in 1/256 pixel, same sign as dmajor
        i64 num = l.dminor * along, den = l.dmajor;
        if (den < 0) {
            num = -num;
            den = -den;
        }
        i64 minor = l.minor0 + floor_div(num, den);
        i64 mn = floor_div(minor + kSub / 2, kSub);
        i64 px = l.xmajor ? m : mn, py = l.xmajor ? mn : m;
        const Bounds drawn = bounds_of(t);
        if (px >= drawn.x0 && py >= drawn.y0 && px < drawn.x1 && py < drawn.y1) {
            double f = static_cast<double>(along) / static_cast<double>(l.dmajor);
            Interp in;
            in.a = to_fixed(q0.a + (q1.a - q0.a) * f);
            in.r = to_fixed(q0.r + (q1.r - q0.r) * f);
            in.g = to_fixed(q0.g + (q1.g - q0.g) * f);
            in.b = to_fixed(q0.b + (q1.b - q0.b) * f);
            in.sr = to_fixed(q0.sr + (q1.sr - q0.sr) * f);
            in.sg = to_fixed(q0.sg + (q1.sg - q0.sg) * f);
            in.sb = to_fixed(q0.sb + (q1.sb - q0.sb) * f);
            in.s = to_fixed(q0.s + (q1.s - q0.s) * f);
            in.t = to_fixed(q0.t + (q1.t - q0.t) * f);
            in.z = to_fixed(q0.z + (q1.z - q0.z) * f);
            pixel_reference(p, t, static_cast<i32>(px), static_cast<i32>(py), in);
        }
        if (m == l.last) break;
    }
}

// The values a draw reads (see kPlane; then s, t, z), by number.
constexpr int kLineValues = kColourPlanes + 3;
constexpr double VertexValues::*kValue[kLineValues] = {&VertexValues::a,  &VertexValues::r,  &VertexValues::g,
                                                       &VertexValues::b,  &VertexValues::sr, &VertexValues::sg,
                                                       &VertexValues::sb, &VertexValues::s,  &VertexValues::t,
                                                       &VertexValues::z};
constexpr i64 Interp::*kInterp[kLineValues] = {&Interp::a,  &Interp::r,  &Interp::g,  &Interp::b, &Interp::sr,
                                               &Interp::sg, &Interp::sb, &Interp::s, &Interp::t, &Interp::z};

u32 values_read(const Pipe& p, const Target& t) {
    return p.planes | (p.tex ? 3u << kColourPlanes : 0u) | (p.depth && t.depth ? 4u << kColourPlanes : 0u);
}

// The pixels of an untextured draw whose stage passes the diffuse colour
// through, shaded without the interpreter (as shade() and finish() do). The
// stages are read from the draw's span settings, worked out once per plan
// (a stage that is neither makes both Generic there, which is not Diff).
bool diffuse_only(const DrawSetup& d) {
    return !d.pipe.tex && d.sd.colour == Stage::Diff && d.sd.alpha == Stage::Diff;
}

// blend() by the factor pair's own arithmetic.
inline u16 blend_pair(const Pipe& p, BlendKind kind, u32 src, u16 dst16) {
    if (kind == BlendKind::None) return argb_to_rgb555(src);
    const u32 dst = rgb555_to_argb(dst16), sa = src >> 24, ia = 255 - sa;
    auto each = [&](auto mix) { return argb_to_rgb555(mix(ch(src, 16), ch(dst, 16)) << 16 | mix(ch(src, 8), ch(dst, 8)) << 8 | mix(ch(src, 0), ch(dst, 0))); };
    switch (kind) {
        case BlendKind::Alpha: return each([&](u32 s, u32 d) { return sat8(mul255(s, sa) + mul255(d, ia)); });
        case BlendKind::Add: return each([](u32 s, u32 d) { return sat8(s + d); });
        case BlendKind::AddAlpha: return each([&](u32 s, u32 d) { return sat8(mul255(s, sa) + d); });
        case BlendKind::OneSrcAlpha: return each([&](u32 s, u32 d) { return sat8(s + mul255(d, sa)); });
        case BlendKind::OneInvSrcAlpha: return each([&](u32 s, u32 d) { return sat8(s + mul255(d, ia)); });
        case BlendKind::InvertDest: return each([](u32 s, u32 d) { return mul255(s, 255 - d); });
        default: return blend(p, src, dst16);
    }
}

// One pixel of an untextured draw whose stage passes the diffuse colour
// through, with the blend factor pair's own arithmetic compiled in.
template <BlendKind K>
[[gnu::always_inline]] inline void pixel_diffuse(const Pipe& p, const Target& t, i32 x, i32 y, const Interp& in) {
    u32 r = clamp8(in.r), g = clamp8(in.g), b = clamp8(in.b);
    if (p.specular) {
        r = sat8(r + clamp8(in.sr));
        g = sat8(g + clamp8(in.sg));
        b = sat8(b + clamp8(in.sb));
    }
    if (p.alpha_test && !compare(p.alpha_func, clamp8(in.a), p.alpha_ref)) return;
    // As finish() (lines and points are never drawn as subtractive passes),
    // with the blend below.
    if (p.depth && t.depth && !depth_passes(p, t, x, y, in.z)) return;
    u16* d = pixel_at(t, x, y);
    if constexpr (K == BlendKind::None) {
        *d = static_cast<u16>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);  // argb_to_rgb555 of the colour
    } else if constexpr (K == BlendKind::Generic) {
        *d = blend_pair(p, K, clamp8(in.a) << 24 | r << 16 | g << 8 | b, *d);
    } else {
        const u32 alpha = clamp8(in.a);
        // The factor pair's arithmetic of the span paths, in the first lane.
        auto lane = [](u32 v) { return _mm_cvtsi32_si128(static_cast<int>(v)); };
        *d = static_cast<u16>(_mm_cvtsi128_si32(blend_v(p, K, lane(r), lane(g), lane(b), lane(alpha), lane(*d))));
    }
}

using PixelFn = void (*)(const Pipe&, const Target&, i32, i32, const Interp&);

// The stepping path: the minor coordinate stepped by a quotient and a
// remainder, and only the values that the draw reads and that change along
// the line worked out per pixel, by the reference's own arithmetic. The
// pixel's shading is compiled in (see line_fn).
// Calls pixel(px, py, along) for each pixel of the segment inside the
// target, in order from its first pixel: the minor coordinate is stepped by
// a quotient and a remainder (minor = minor0 + floor(N / den), N = ±dminor
// × along, growing by 256 × dminor a step), `along` (in 1/256 pixel, of the
// sign of dmajor) with it.
template <class F>
[[gnu::always_inline]] inline void walk_line(const Target& t, const LineSteps& l, F&& pixel) {
    const i64 den = l.dmajor < 0 ? -l.dmajor : l.dmajor;
    i64 along = l.first * kSub - l.major0;
    i64 q, r, dq, dr;
    floor_divmod(l.dmajor < 0 ? -l.dminor * along : l.dminor * along, den, q, r);
    floor_divmod(l.dminor * kSub, den, dq, dr);
    // The major coordinate stays within the target (line_steps clips it);
    // only the minor one is tested.
    const Bounds in = bounds_of(t);
    const i64 minor_first = l.xmajor ? in.y0 : in.x0, minor_end = l.xmajor ? in.y1 : in.x1;
    for (i64 m = l.first;; m += l.step) {
        const i64 mn = (l.minor0 + q + kSub / 2) >> kSubBits;  // floor division by 256
        if (mn >= minor_first && mn < minor_end) pixel(l.xmajor ? m : mn, l.xmajor ? mn : m, along);
        if (m == l.last) break;
        along += kSub * l.step;
        q += dq;
        r += dr;
        if (r >= den) {
            r -= den;
            ++q;
        }
    }
}

template <PixelFn Pixel>
void line_stepped(const Target& t, const Pipe& p, const TLVertex& v0, const TLVertex& v1, const LineSteps& steps) {
    const LineSteps l = steps;  // in registers: the pixel stores may alias the caller's
    VertexValues q0, q1;
    line_values(p, v0, v1, q0, q1);
    Interp in{};
    i64* varying[kLineValues];  // into `in`
    double start[kLineValues], delta[kLineValues];
    int n = 0;
    const u32 read = values_read(p, t);
    for (int k = 0; k < kLineValues; ++k) {
        if (!(read >> k & 1)) continue;
        const double d = q1.*kValue[k] - q0.*kValue[k];
        if (d == 0.0) {
            in.*kInterp[k] = to_fixed(q0.*kValue[k]);  // q0 + 0 × f
        } else {
            varying[n] = &(in.*kInterp[k]);
            start[n] = q0.*kValue[k];
            delta[n++] = d;
        }
    }
    // Every pixel's f = along / dmajor lies in [0, 1), so a value start +
    // delta × f with |start| + |delta| within 2^47 is finite and inside
    // to_fixed's limits: it is only rounded.
    bool in_limits = true;
    for (int i = 0; i < n; ++i) in_limits = in_limits && std::fabs(start[i]) + std::fabs(delta[i]) <= kFixedLimit / 2;
    walk_line(t, l, [&](i64 px, i64 py, i64 along) {
        const double f = static_cast<double>(along) / static_cast<double>(l.dmajor);
        if (in_limits) {
            for (int i = 0; i < n; ++i) *varying[i] = round_to_fixed(start[i] + delta[i] * f);
        } else {
            for (int i = 0; i < n; ++i) *varying[i] = to_fixed(start[i] + delta[i] * f);
        }
        Pixel(p, t, static_cast<i32>(px), static_cast<i32>(py), in);
    });
}

// Calls f with each number 0 .. N − 1, as a constant.
template <int N, class F>
[[gnu::always_inline]] inline void each_constant(F&& f) {
    [&]<int... J>(std::integer_sequence<int, J...>) __attribute__((always_inline)) {
        (f(std::integral_constant<int, J>{}), ...);
    }(std::make_integer_sequence<int, N>{});
}
// With each lane's number.
template <class F>
[[gnu::always_inline]] inline void lanes_each(F&& f) {
    each_constant<kLanes>(f);
}

// Blends kLanes shaded pixels over the pixels at byte offsets at[0 .. n −
// 1] from `pixels` (n ≥ 1), writing those whose lanes are set in `keep` (two
// bits a lane, as _mm_movemask_epi8 gives them). The pixels under the lanes
// are read and the lanes written one by one in registers: going through
// memory a lane at a time stalls the vector load or store that follows.
// Lanes past n read pixel 0 again.
template <BlendKind K>
[[gnu::always_inline]] inline void blend_scattered(const Pipe& p, u8* pixels, i64 (&at)[kLanes], int n, V r, V g, V b,
                                                   V a, u32 keep) {
    auto pixel = [&](int j) __attribute__((always_inline)) { return reinterpret_cast<u16*>(pixels + at[j]); };
    for (int j = n; j < kLanes; ++j) at[j] = at[0];
    V under = zero_v();
    if constexpr (K != BlendKind::None)
        lanes_each([&](auto j) __attribute__((always_inline)) { under = _mm_insert_epi16(under, *pixel(j), j); });
    const V out = blend_v(p, K, r, g, b, a, under);
    if (keep == 0xFFFF) {  // every lane
        lanes_each([&](auto j) __attribute__((always_inline)) { *pixel(j) = static_cast<u16>(_mm_extract_epi16(out, j)); });
        return;
    }
    lanes_each([&](auto j) __attribute__((always_inline)) {
        if (keep >> (2 * j) & 1) *pixel(j) = static_cast<u16>(_mm_extract_epi16(out, j));
    });
}

// A segment's pixels inside the target (walk_line's), for stepping along
// it without dividing. Pixel i (0 .. count − 1 from l.first) lies
// floor((e0 + i × a) / B) rows past the first pixel's minor coordinate, in
// the direction of dminor, where B = 256 × den, a = 256 × |dminor| (at most
// B, so the minor coordinate moves by at most one a pixel) and e0 (0 .. B −
// 1) is the first pixel's place within its row: walk_line's minor
// coordinate of pixel i is (minor0 + q_i + 128) >> 8, and q_i × den + r_i
// grows by 256 × dminor a pixel. The pixels inside the target across its
// major axis are those from `begin` to `end`.
struct LinePixels {
    i64 begin, end;   // pixel indices, begin < end
    i64 e;            // pixel begin's place within its row, 0 .. B − 1
    i64 a, B;
    i64 offset;       // of pixel begin, in bytes from the target's first pixel
    i64 major_bytes;  // from a pixel to the next along the major axis
    i64 minor_bytes;  // and across, where the row changes
};

bool line_pixels(const Target& t, const LineSteps& l, LinePixels& w) {
    const i64 den = l.dmajor < 0 ? -l.dmajor : l.dmajor;
    const i64 along = l.first * kSub - l.major0;
    i64 q, r;
    floor_divmod(l.dmajor < 0 ? -l.dminor * along : l.dminor * along, den, q, r);
    const i64 u = l.minor0 + q + kSub / 2;
    const i64 minor0 = u >> kSubBits;  // pixel 0's
    const i64 dir = l.dminor < 0 ? -1 : 1;
    w.B = kSub * den;
    w.a = kSub * (l.dminor < 0 ? -l.dminor : l.dminor);
    i64 e0 = (u - (minor0 << kSubBits)) * den + r;
    if (dir < 0) e0 = w.B - 1 - e0;  // floor((B − 1 − e0 − i × a) / B) = −floor((e0' + i × a) / B)
    // The rows inside the target, as steps from pixel 0's: jlo .. jhi − 1.
    const Bounds in = bounds_of(t);
    const i64 lo = l.xmajor ? in.y0 : in.x0, hi = l.xmajor ? in.y1 : in.x1;
    const i64 jlo = dir > 0 ? lo - minor0 : minor0 - hi + 1, jhi = dir > 0 ? hi - minor0 : minor0 - lo + 1;
    const i64 count = (l.last - l.first) * l.step + 1;
    // The first pixel at least j rows on (count when none is: pixel count −
    // 1 is fewer than count rows on).
    auto first_at = [&](i64 j) {
        if (j <= 0) return i64(0);
        if (w.a == 0 || j > count) return count;
        return std::min((j * w.B - e0 + w.a - 1) / w.a, count);
    };
    w.begin = first_at(jlo);
    w.end = first_at(jhi);
    if (w.begin >= w.end) return false;
    const i64 at = e0 + w.begin * w.a, rows = w.begin == 0 ? 0 : at / w.B;  // e0 < B
    w.e = at - rows * w.B;
    const i64 minor = minor0 + dir * rows, major = l.first + w.begin * l.step;
    const i64 pitch = t.pitch;
    w.offset = l.xmajor ? minor * pitch + major * 2 : major * pitch + minor * 2;
    w.major_bytes = l.xmajor ? l.step * 2 : l.step * pitch;
    w.minor_bytes = l.xmajor ? dir * pitch : dir * 2;
    return true;
}

// Calls group(at, n, i) for the pixels of the segment inside the target in
// groups of kLanes from w.begin on (the last of n ≤ kLanes): at[j] is the
// byte offset of pixel i + j (past n, of pixels beyond the segment).
template <class F>
[[gnu::always_inline]] inline void each_line_group(const LinePixels& w, F&& group) {
    i64 e = w.e, offset = w.offset;
    i64 at[kLanes];
    for (i64 i = w.begin; i < w.end; i += kLanes) {
        lanes_each([&](auto j) __attribute__((always_inline)) {
            at[j] = offset;
            e += w.a;
            const bool next_row = e >= w.B;
            e -= next_row ? w.B : 0;
            offset += w.major_bytes + (next_row ? w.minor_bytes : 0);
        });
        group(at, w.end - i < kLanes ? static_cast<int>(w.end - i) : kLanes, i);
    }
}

// Calls run(offset, n, i) for each run of the segment's pixels inside the
// target that share a row (a column, when mostly vertical): n pixels from
// pixel i, at `offset`, on. After the first, a row holds k or k + 1 pixels
// (B = k × a + rem), by the place carried from row to row.
template <class F>
[[gnu::always_inline]] inline void each_line_run(const LinePixels& w, F&& run) {
    i64 offset = w.offset, i = w.begin;
    if (w.a == 0) return run(offset, w.end - i, i);
    i64 n = (w.B - w.e + w.a - 1) / w.a;  // to the next row
    i64 e = w.e + n * w.a - w.B;          // past the next row's start: 0 .. a − 1
    const i64 k = w.B / w.a, rem = w.B - k * w.a;
    for (;;) {
        if (n >= w.end - i) return run(offset, w.end - i, i);
        run(offset, n, i);
        i += n;
        offset += n * w.major_bytes + w.minor_bytes;
        n = k + (rem > e);
        e += n * w.a - w.B;
    }
}

// A mostly horizontal segment of one colour whose rows hold more than this
// many pixels on average is blended a row's run at a time (line_one_colour).
constexpr i64 kVectorRun = 3;

// A segment of one colour (flat shading, or equal vertex colours) of an
// untextured draw whose stage passes the diffuse colour through, shaded
// once: `colour` is its a, r, g, b (specular added). Unblended, its 16-bit
// value is written to each pixel. Blended, the runs of a mostly horizontal
// segment (a row's run longer than kVectorRun on average) are blended in
// lanes over the row's consecutive pixels, and the pixels of other segments
// eight at a time in lanes (blend_scattered).
template <BlendKind K>
void line_one_colour(const Target& t, const Pipe& p, const LineSteps& l, u32 alpha, u32 r, u32 g, u32 b) {
    LinePixels w;
    if (!line_pixels(t, l, w)) return;
    auto pixel = [&](i64 offset) { return reinterpret_cast<u16*>(t.pixels + offset); };
    // A run of a mostly horizontal segment by its leftmost pixel, and the
    // pixels from there to the row's end.
    auto leftmost = [&](i64 offset, i64 n) { return l.step > 0 ? offset : offset - (n - 1) * 2; };
    auto room = [&](i64 n, i64 i) { return t.width - (l.first + i * l.step - (l.step > 0 ? 0 : n - 1)); };
    if constexpr (K == BlendKind::None) {
        const u16 c = static_cast<u16>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
        if (l.xmajor) {
            const V value = splat16(c);
            each_line_run(w, [&](i64 offset, i64 n, i64 i) {
                fill_run(pixel(leftmost(offset, n)), static_cast<i32>(n), static_cast<i32>(room(n, i)), value);
            });
        } else {
            each_line_group(w, [&](const i64(&at)[kLanes], int n, i64) {
                for (int j = 0; j < n; ++j) *pixel(at[j]) = c;
            });
        }
        return;
    }
    const V sr = splat16(int(r)), sg = splat16(int(g)), sb = splat16(int(b)), sa = splat16(int(alpha));
    const i64 dminor = l.dminor < 0 ? -l.dminor : l.dminor, dmajor = l.dmajor < 0 ? -l.dmajor : l.dmajor;
    if (l.xmajor && dmajor > kVectorRun * dminor) {
        each_line_run(w, [&](i64 offset, i64 n, i64 index) {
            u16* d = pixel(leftmost(offset, n));
            i64 i = 0;
            for (; i + kLanes <= n; i += kLanes) store_v(d + i, blend_v(p, K, sr, sg, sb, sa, load_v(d + i)));
            if (i == n) return;
            const V cover = cmpgt16(splat16(int(n - i)), iota16());
            store_run_end(d + i, static_cast<int>(n - i), i + kLanes <= room(n, index),
                          [&](V under) { return select_v(cover, blend_v(p, K, sr, sg, sb, sa, under), under); });
        });
        return;
    }
    each_line_group(w, [&](i64(&at)[kLanes], int n, i64) { blend_scattered<K>(p, t.pixels, at, n, sr, sg, sb, sa, 0xFFFF); });
}

// The colour planes of a segment whose colour changes along it: each
// plane's channel at v0 and its change to v1 (both 0 for planes not read;
// the change 0 where the plane is the same along the segment), as the
// reference's values q0 + (q1 − q0) × f with q = 65536 × channel + 32768
// (colour_value). Plane 7 is padding, 0.
struct LineColours {
    alignas(16) i32 first[8];
    alignas(16) i32 change[8];
    u32 varying;   // bit k: plane k changes
    double major;  // dmajor
};

// The channels a, r, g, b of an ARGB colour in 32-bit lanes 0..3.
inline __m128i argb_lanes(u32 c) { return _mm_shuffle_epi32(channels_of(c), _MM_SHUFFLE(0, 1, 2, 3)); }

// The planes of a segment from v0 to c1 of the diffuse and specular bytes
// `diffuse_read` and `specular_read` (kReadBytes: the specular alpha is
// never read).
inline void line_colours_of(const TLVertex& v0, const TLVertex& c1, u32 diffuse_read, u32 specular_read, LineColours& c) {
    const __m128i d0 = argb_lanes(v0.diffuse & diffuse_read), d1 = argb_lanes(c1.diffuse & diffuse_read);
    const __m128i s0 = _mm_srli_si128(argb_lanes(v0.specular & specular_read), 4);  // r, g, b, 0
    const __m128i s1 = _mm_srli_si128(argb_lanes(c1.specular & specular_read), 4);
    const __m128i dd = _mm_sub_epi32(d1, d0), ds = _mm_sub_epi32(s1, s0);
    _mm_store_si128(reinterpret_cast<__m128i*>(c.first), d0);
    _mm_store_si128(reinterpret_cast<__m128i*>(c.first + 4), s0);
    _mm_store_si128(reinterpret_cast<__m128i*>(c.change), dd);
    _mm_store_si128(reinterpret_cast<__m128i*>(c.change + 4), ds);
    const __m128i zero = _mm_setzero_si128();
    const u32 same = static_cast<u32>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(dd, zero)))) |
                     static_cast<u32>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(ds, zero)))) << 4;
    c.varying = ~same & 0x7F;
}

// The changing planes of such a segment stepped exactly in 32-bit integer
// lanes, kLanes pixels a call: lane j of plane k holds v with the plane's
// 8-bit value low[k] + (v >> kExactBits), lanes 0..3 in lo[k] and 4..7 at
// lo[k] + s4[k]; they step by s8[k]. The diffuse planes only (segments
// whose specular colour changes take the doubles); the red, green and blue
// ones are stepped whether they change or not (a plane that does not steps
// by 0).
//
// Why that is line_colours' value. Let M = |dmajor| and A = |along| (0 ≤ A <
// M), c0 the channel at v0 and D its change. The doubles round start + delta
// × f + 0.5 (start = 65536 c0 + 32768, delta = 65536 D, f = A / M) and keep
// its integer part, then its top bits: exactly, c0 + floor(g + 2^-17) with g
// = 0.5 + D A / M. The doubles' errors (f within 2^-53 of A / M; three
// roundings of values below 2^25) come to less than 2^-26 in 1/65536, while
// g + 2^-17 = (2^17 D A + 65537 M) / (2^17 M) is an integer only where 2^17
// divides M, and lies at least 1 / (2^17 M) from one otherwise: for M < 2^25
// the doubles never cross an integer that the exact value does not, and give
// its floor. For M < 2^16, g = k / (2M) lies 1 / (2M) > 2^-17 or more below
// the next integer up (or on one), so that is floor(g) = floor(N / (2M)), N =
// M + 2 D A.
//
// In lanes: with b = max(0, −D) (so the quotient plus b is not negative),
// let E = (N + 2bM) 2^22 / M at a pixel: (N + 2bM) / (2M) = E / 2^23 is a
// fraction of denominator 2M, so E lies at least 2^22 / M below the next
// multiple of 2^23 up (or on one). The first pixel's v is E or up to 1 more,
// and v steps by E's change a pixel or up to 1 more, so the i-th pixel on has
// E ≤ v ≤ E + i + 1: for segments whose n pixels stepped have M n < 2^22,
// v >> 23 is floor(E / 2^23), and v < 2^31 + 2^22 fits an unsigned lane.
constexpr int kExactBits = 23;
struct ExactColours {
    V lo[4], s4[4], s8[4];
    V low[4];
};
constexpr u32 kAlwaysStepped = kDiffuseColour;

// A whole number from ceil(x) to ceil(x) + 1, for each of the two double
// lanes t, given t within 1 / m of x where x is a fraction of denominator
// m (where x is not whole, t lies between the same two whole numbers), in
// 32-bit lanes 0 and 1 (a value beyond 32 bits gives some number).
inline __m128i ceil_near2(__m128d t) {
    const __m128i whole = _mm_cvttpd_epi32(t);  // toward zero
    const __m128i up = _mm_castpd_si128(_mm_cmplt_pd(_mm_cvtepi32_pd(whole), t));
    return _mm_sub_epi32(whole, _mm_shuffle_epi32(up, _MM_SHUFFLE(3, 3, 2, 0)));
}
// ceil_near2 of the four products of the 32-bit lanes d by x.
inline __m128i ceil_near4(__m128i d, double x) {
    const __m128d f = _mm_set1_pd(x);
    const __m128i lo = ceil_near2(_mm_mul_pd(_mm_cvtepi32_pd(d), f));
    const __m128i hi = ceil_near2(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(d, _MM_SHUFFLE(3, 2, 3, 2))), f));
    return _mm_unpacklo_epi64(lo, hi);
}

// Sets x up for n pixels of a segment from pixel index `from` (walk_line's
// count from l.first), each lane a pixel on in the direction `dir` (1 or
// −1); false where the stepping would not be exact.
[[gnu::always_inline]] inline bool exact_colours(const LineColours& c, const LineSteps& l, i64 from, i64 dir, i64 n,
                                                 ExactColours& x) {
    const i64 m = l.dmajor < 0 ? -l.dmajor : l.dmajor;
    if (m >= (i64(1) << 16) || m * n >= (i64(1) << (kExactBits - 1)) || (c.varying & kSpecularColour)) return false;
    const i64 along = l.first * kSub - l.major0;  // of the sign of dmajor
    const i64 a = (along < 0 ? -along : along) + kSub * from;
    // E at the first pixel is (1 + 2b) 2^22 + D A 2^23 / M, and changes by
    // D 2^31 / M a pixel (A by 256): D times these, within 2^-52 of the
    // products' size (below 2^31 and 2^39 / M), so well within 1 / M. Where
    // M < 2^8 the segment has one pixel, and the change is not used.
    const double at_first = static_cast<double>(a << kExactBits) / static_cast<double>(m);
    const double per_pixel = static_cast<double>(dir * (i64(1) << (kExactBits + 8))) / static_cast<double>(m);
    // The four diffuse planes at once (32-bit lane k: plane k).
    const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(c.change));
    const __m128i b = _mm_and_si128(_mm_sub_epi32(_mm_setzero_si128(), d), _mm_srai_epi32(d, 31));
    const __m128i first = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(b, kExactBits), _mm_set1_epi32(1 << (kExactBits - 1))),
                                        ceil_near4(d, at_first));
    const __m128i step = ceil_near4(d, per_pixel);
    const __m128i low = _mm_sub_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(c.first)), b);
    // Pixels 0..3 of every plane (first + j × step, wrapping), turned to a
    // plane's pixels a vector.
    const __m128i p1 = _mm_add_epi32(first, step), p2 = _mm_add_epi32(p1, step), p3 = _mm_add_epi32(p2, step);
    const __m128i a01 = _mm_unpacklo_epi32(first, p1), a23 = _mm_unpacklo_epi32(p2, p3);
    const __m128i b01 = _mm_unpackhi_epi32(first, p1), b23 = _mm_unpackhi_epi32(p2, p3);
    x.lo[0] = _mm_unpacklo_epi64(a01, a23);
    x.lo[1] = _mm_unpackhi_epi64(a01, a23);
    x.lo[2] = _mm_unpacklo_epi64(b01, b23);
    x.lo[3] = _mm_unpackhi_epi64(b01, b23);
    const __m128i step4 = _mm_slli_epi32(step, 2), step8 = _mm_slli_epi32(step, 3), low16 = _mm_packs_epi32(low, low);
    each_constant<4>([&](auto k) __attribute__((always_inline)) {
        constexpr int lane = k * 0x55;
        x.s4[k] = _mm_shuffle_epi32(step4, lane);
        x.s8[k] = _mm_shuffle_epi32(step8, lane);
        x.low[k] = _mm_shuffle_epi32(_mm_shufflelo_epi16(low16, lane), 0);
    });
    return true;
}

// The specular colour added to the diffuse one (colour: a, r, g, b and the
// specular r, g, b, each plane's 8-bit values; plane(k) gives plane k).
template <class F>
[[gnu::always_inline]] inline void line_shade(const Pipe& p, F&& plane, V& r, V& g, V& b, V& a) {
    using std::integral_constant;
    a = plane(integral_constant<int, 0>{});
    r = plane(integral_constant<int, 1>{});
    g = plane(integral_constant<int, 2>{});
    b = plane(integral_constant<int, 3>{});
    if (p.specular) {
        r = min255(add16(r, plane(integral_constant<int, 4>{})));
        g = min255(add16(g, plane(integral_constant<int, 5>{})));
        b = min255(add16(b, plane(integral_constant<int, 6>{})));
    }
}

// Calls body(shade) for a segment whose colour changes along it, n pixels
// from pixel index `from` (walk_line's count from l.first) a lane a pixel
// on in the direction `dir` (1 or −1): each call shade(r, g, b, a) gives
// the shaded colours of the next kLanes pixels. Stepped exactly in integer
// lanes where exact_colours can; else each pixel's f = along / dmajor and
// each changing value start + delta × f, rounded, in double lanes by the
// same IEEE operations as line_stepped's.
template <class F>
[[gnu::always_inline]] inline void shade_line(const Pipe& p, const LineColours& c, const LineSteps& l, i64 from, i64 dir,
                                              i64 n, F&& body) {
    static_assert(kLanes == 8, "four pairs of double lanes");
    ExactColours x;
    if (exact_colours(c, l, from, dir, n, x)) {
        const u32 stepped = kAlwaysStepped | c.varying;
        body([&](V& r, V& g, V& b, V& a) __attribute__((always_inline)) {
            line_shade(p, [&](auto k) __attribute__((always_inline)) {
                if constexpr (k < 4) {
                    if (stepped >> k & 1) {
                        const V lo = x.lo[k];
                        x.lo[k] = add32(lo, x.s8[k]);
                        return add16(x.low[k], packs32(_mm_srli_epi32(lo, kExactBits), _mm_srli_epi32(add32(lo, x.s4[k]), kExactBits)));
                    }
                }
                return splat16(c.first[k]);
            }, r, g, b, a);
        });
        return;
    }
    // `along` (in 1/256 pixel, of the sign of dmajor) of the next kLanes
    // pixels: first + j × step in lane j, exactly in doubles.
    i64 first = l.first * kSub - l.major0 + from * kSub * l.step;
    const i64 step = kSub * l.step * dir;
    body([&](V& r, V& g, V& b, V& a) __attribute__((always_inline)) {
        const __m128d major = _mm_set1_pd(c.major), base = _mm_set1_pd(static_cast<double>(first));
        const double s = static_cast<double>(step);
        first += kLanes * step;
        const __m128d f0 = _mm_div_pd(_mm_add_pd(base, _mm_set_pd(s, 0.0)), major);
        const __m128d f1 = _mm_div_pd(_mm_add_pd(base, _mm_set_pd(3 * s, 2 * s)), major);
        const __m128d f2 = _mm_div_pd(_mm_add_pd(base, _mm_set_pd(5 * s, 4 * s)), major);
        const __m128d f3 = _mm_div_pd(_mm_add_pd(base, _mm_set_pd(7 * s, 6 * s)), major);
        const __m128d half = _mm_set1_pd(0.5);
        line_shade(p, [&](auto k) __attribute__((always_inline)) {
            if (!(c.varying >> k & 1)) return splat16(c.first[k]);
            // start = 65536 × first + 32768 and delta = 65536 × change
            // (colour_value), exactly.
            const __m128d s0 = _mm_set1_pd(static_cast<double>(c.first[k]) * kFracOne + 32768.0);
            const __m128d d0 = _mm_set1_pd(static_cast<double>(c.change[k]) * kFracOne);
            // round_to_fixed rounds half away from zero; clamp8 makes every
            // negative value 0. A value from v + 0.5 truncated is the same where
            // v >= 0 (the addition is exact below 2^52), and 0 or negative where
            // v < 0: the same 8-bit colour.
            auto one = [&](__m128d f) __attribute__((always_inline)) {
                return _mm_cvttpd_epi32(_mm_add_pd(_mm_add_pd(s0, _mm_mul_pd(d0, f)), half));
            };
            return clamp8_v(_mm_unpacklo_epi64(one(f0), one(f1)), _mm_unpacklo_epi64(one(f2), one(f3)));
        }, r, g, b, a);
    });
}

// A mostly horizontal segment (a row's run longer than kVectorRun pixels on
// average) whose colour changes along it, in chunks of kLanes pixels side by
// side, from its leftmost pixel rightwards: each chunk's colours are shaded
// once and blended once over the pixels under its lanes, read from the few
// rows it crosses (a row's consecutive pixels each), and each row gets its
// lanes back, the others written back unchanged, each lane alpha tested
// where test_alpha. False (nothing drawn) when its rows are too long for the
// 32-bit lanes that find each lane's row.
template <BlendKind K>
bool line_gouraud_rows(const Target& t, const Pipe& p, const LineSteps& l, const LinePixels& w, const LineColours& lc,
                       bool test_alpha) {
    // With B = k × a + rem, a < B / 3: a chunk's lanes lie in at most four
    // rows, at places e + j × a < 3.4 B within the lanes' range.
    if (w.B >= (i64(1) << 29)) return false;
    const i64 count = w.end - w.begin, a = w.a, B = w.B;
    // Position q (0 .. count − 1) is the pixel q places right of the
    // leftmost one: pixel index w.begin + q rightwards, w.end − 1 − q
    // leftwards (shade_line's pixels from the leftmost one), and it lies
    // floor((e + q × a) / B) rows on from the leftmost pixel's row, in the
    // direction `across`. Leftwards, the leftmost pixel's place within its
    // row is F = (w.e + (count − 1) × a) mod B, and q places right it lies
    // −floor((F − q × a) / B) = floor((B − 1 − F + q × a) / B) rows back.
    const bool right = l.step > 0;
    const i64 leftmost = right ? w.begin : w.end - 1;
    const i64 x_left = l.first + leftmost * l.step;
    i64 e = w.e, offset = w.offset, across = w.minor_bytes;
    if (!right) {
        const i64 place = w.e + (count - 1) * a, rows = place / B;
        offset += (count - 1) * w.major_bytes + rows * w.minor_bytes;
        e = B - 1 - (place - rows * B);
        across = -across;
    }
    u16* at = reinterpret_cast<u16*>(t.pixels + offset);
    const i64 row_step = across / 2;  // in pixels
    const __m128i step_lo = _mm_set_epi32(int(3 * a), int(2 * a), int(a), 0);
    const __m128i step_hi = _mm_add_epi32(step_lo, _mm_set1_epi32(int(4 * a)));
    const V alpha_ref = splat16(static_cast<int>(p.alpha_ref));
    shade_line(p, lc, l, leftmost, right ? 1 : -1, count, [&](auto&& shade) __attribute__((always_inline)) {
    for (i64 q = 0; q < count; q += kLanes) {
        const int n = count - q < kLanes ? static_cast<int>(count - q) : kLanes;
        V r, g, b, alpha;
        shade(r, g, b, alpha);
        V keep = cmpgt16(splat16(n), iota16());
        if (test_alpha) keep = and_v(keep, compare16(p.alpha_func, alpha, alpha_ref));
        // The lanes at least 1, 2, 3 rows on, and the rows the drawn ones reach.
        const __m128i place_lo = _mm_add_epi32(_mm_set1_epi32(int(e)), step_lo);
        const __m128i place_hi = _mm_add_epi32(_mm_set1_epi32(int(e)), step_hi);
        auto past = [&](i64 rows) __attribute__((always_inline)) {
            const __m128i limit = _mm_set1_epi32(int(rows * B - 1));
            return _mm_packs_epi32(_mm_cmpgt_epi32(place_lo, limit), _mm_cmpgt_epi32(place_hi, limit));
        };
        const i64 last = e + (n - 1) * a;
        const int rows = 1 + (last >= B) + (last >= 2 * B) + (last >= 3 * B);
        V on[4] = {splat16(-1), past(1), past(2), past(3)};
        // Where the rows lack a chunk's room from lane 0, through buffers
        // that hold the pixels they have.
        const i64 room = t.width - (x_left + q);
        alignas(16) u16 part[4][kLanes];
        u16* row[4];
        V under[4];
        V mixed = zero_v();
        for (int k = 0; k < rows; ++k) {
            row[k] = at + k * row_step;
            if (room < kLanes) {
                for (int j = 0; j < kLanes; ++j) part[k][j] = j < room ? row[k][j] : 0;
                row[k] = part[k];
            }
            under[k] = load_v(row[k]);
            mixed = select_v(on[k], under[k], mixed);
        }
        const V out = blend_v(p, K, r, g, b, alpha, mixed);
        for (int k = 0; k < rows; ++k) {
            const V mine = k + 1 < rows ? andnot_v(on[k + 1], on[k]) : on[k];
            store_v(row[k], select_v(and_v(mine, keep), out, under[k]));
            if (room < kLanes) {
                u16* const real = at + k * row_step;
                for (int j = 0; j < room; ++j) real[j] = part[k][j];
            }
        }
        e += kLanes * a;
        at += kLanes;
        while (e >= B) {
            e -= B;
            at += row_step;
        }
    }
    });
    return true;
}

// A segment along one row (dminor 0, so every pixel lies on the row of
// minor0, and line_steps clipped the others to the target) whose colour
// changes along it, a chunk of kLanes pixels at a time from its leftmost
// pixel rightwards, each lane alpha tested where test_alpha.
template <BlendKind K>
void line_gouraud_row(const Target& t, const Pipe& p, const LineSteps& l, const LineColours& lc, bool test_alpha) {
    const i64 y = (l.minor0 + kSub / 2) >> kSubBits;  // walk_line's minor coordinate
    const Bounds in = bounds_of(t);
    if (y < in.y0 || y >= in.y1) return;
    const bool right = l.step > 0;
    const i64 count = (l.last - l.first) * l.step + 1, x_left = right ? l.first : l.last;
    u16* const at = pixel_at(t, static_cast<i32>(x_left), static_cast<i32>(y));
    const V alpha_ref = splat16(static_cast<int>(p.alpha_ref));
    shade_line(p, lc, l, right ? 0 : count - 1, right ? 1 : -1, count, [&](auto&& shade) __attribute__((always_inline)) {
        for (i64 q = 0; q < count; q += kLanes) {
            V r, g, b, alpha;
            shade(r, g, b, alpha);
            u16* const d = at + q;
            if (count - q >= kLanes && !test_alpha) {
                store_v(d, blend_v(p, K, r, g, b, alpha, load_v(d)));
                continue;
            }
            const int n = count - q < kLanes ? static_cast<int>(count - q) : kLanes;
            V keep = cmpgt16(splat16(n), iota16());
            if (test_alpha) keep = and_v(keep, compare16(p.alpha_func, alpha, alpha_ref));
            store_run_end(d, n, x_left + q + kLanes <= t.width, [&](V under) __attribute__((always_inline)) {
                return select_v(keep, blend_v(p, K, r, g, b, alpha, under), under);
            });
        }
    });
}

// The bytes of a colour that hold the planes of bits 0..3 of a plane mask:
// a, r, g, b (of the diffuse colour, or, shifted by 3, the specular's r, g,
// b as bits 1..3).
constexpr u32 kReadBytes[16] = {
    0x00000000, 0xFF000000, 0x00FF0000, 0xFFFF0000, 0x0000FF00, 0xFF00FF00, 0x00FFFF00, 0xFFFFFF00,
    0x000000FF, 0xFF0000FF, 0x00FF00FF, 0xFFFF00FF, 0x0000FFFF, 0xFF00FFFF, 0x00FFFFFF, 0xFFFFFFFF,
};

// A segment of an untextured draw whose stage passes the diffuse colour
// through (pixel_diffuse's pixels, with the same bytes), without the depth
// test:
//  - a colour the same along the whole segment is shaded once (see
//    line_one_colour);
//  - else the pixels go in groups of kLanes: their f = along / dmajor and
//    changing values start + delta × f, rounded, in double lanes by the same
//    IEEE operations as line_stepped's, then shaded and blended in lanes.
// A vertex's colour values are its channels c × 65536 + 32768 (colour_value),
// so a plane is the same along the segment exactly where its channel is the
// same at both ends, and its values lie well within 32-bit lanes.
// Depth-tested segments take line_stepped.
template <BlendKind K>
void line_diffuse(const Target& t, const Pipe& p, const TLVertex& v0, const TLVertex& v1, const LineSteps& steps) {
    static_assert(kLanes == 8, "the groups are four pairs of double lanes");
    if (p.depth && t.depth) return line_stepped<pixel_diffuse<K>>(t, p, v0, v1, steps);
    const LineSteps l = steps;  // in registers: the pixel stores may alias the caller's
    // Flat shading takes the colours of the first vertex (line_values).
    const TLVertex& c1 = p.flat ? v0 : v1;
    // The bytes of the diffuse and specular colours that the draw reads.
    const u32 diffuse_read = kReadBytes[p.planes & 15], specular_read = kReadBytes[p.planes >> 3 & 14];
    if (((v0.diffuse ^ c1.diffuse) & diffuse_read) == 0 && ((v0.specular ^ c1.specular) & specular_read) == 0) {
        const u32 c = v0.diffuse & diffuse_read, highlight = v0.specular & specular_read;
        u32 r = ch(c, 16), g = ch(c, 8), bl = ch(c, 0);
        if (p.specular) {
            r = sat8(r + ch(highlight, 16));
            g = sat8(g + ch(highlight, 8));
            bl = sat8(bl + ch(highlight, 0));
        }
        if (p.alpha_test && !compare(p.alpha_func, c >> 24, p.alpha_ref)) return;
        line_one_colour<K>(t, p, l, c >> 24, r, g, bl);
        return;
    }
    LineColours lc;
    line_colours_of(v0, c1, diffuse_read, specular_read, lc);
    lc.major = static_cast<double>(l.dmajor);
    // An alpha the same along the segment passes the test at every pixel or
    // at none.
    bool test_alpha = p.alpha_test;
    if (test_alpha && !(lc.varying & 1)) {
        if (!compare(p.alpha_func, static_cast<u32>(lc.first[0]), p.alpha_ref)) return;
        test_alpha = false;
    }
    if (l.dminor == 0 && l.xmajor) return line_gouraud_row<K>(t, p, l, lc, test_alpha);
    LinePixels w;
    if (!line_pixels(t, l, w)) return;
    const i64 dminor = l.dminor < 0 ? -l.dminor : l.dminor, dmajor = l.dmajor < 0 ? -l.dmajor : l.dmajor;
    if (l.xmajor && dmajor > kVectorRun * dminor && line_gouraud_rows<K>(t, p, l, w, lc, test_alpha)) return;
    const V alpha_ref = splat16(static_cast<int>(p.alpha_ref));
    shade_line(p, lc, l, w.begin, 1, w.end - w.begin, [&](auto&& shade) __attribute__((always_inline)) {
        each_line_group(w, [&](i64(&at)[kLanes], int n, i64) __attribute__((always_inline)) {
            V r, g, bl, a;
            shade(r, g, bl, a);
            V pass = cmpgt16(splat16(n), iota16());
            if (test_alpha) pass = and_v(pass, compare16(p.alpha_func, a, alpha_ref));
            blend_scattered<K>(p, t.pixels, at, n, r, g, bl, a, static_cast<u32>(_mm_movemask_epi8(pass)));
        });
    });
}

using LineFn = void (*)(const Target&, const Pipe&, const TLVertex&, const TLVertex&, const LineSteps&);

// The pixel and line paths of a draw, chosen once per draw by its states:
// the diffuse colour's own, one per blend factor pair, else the reference
// pixel stepped along the line.
struct LinePaths {
    PixelFn pixel;
    LineFn line;
};
template <BlendKind K>
constexpr LinePaths kDiffusePaths{pixel_diffuse<K>, line_diffuse<K>};
constexpr LinePaths kPathsByBlend[] = {
    kDiffusePaths<BlendKind::None>,        kDiffusePaths<BlendKind::Alpha>,
    kDiffusePaths<BlendKind::Add>,         kDiffusePaths<BlendKind::AddAlpha>,
    kDiffusePaths<BlendKind::OneSrcAlpha>, kDiffusePaths<BlendKind::OneInvSrcAlpha>,
    kDiffusePaths<BlendKind::InvertDest>,  kDiffusePaths<BlendKind::Generic>,
};
static_assert(std::size(kPathsByBlend) == static_cast<size_t>(BlendKind::Generic) + 1);
constexpr LinePaths kReferencePaths{pixel_reference, line_stepped<pixel_reference>};

const LinePaths& line_paths(const DrawSetup& d) {
    return diffuse_only(d) ? kPathsByBlend[static_cast<int>(d.pipe.blend_kind)] : kReferencePaths;
}
PixelFn pixel_fn(const DrawSetup& d) { return line_paths(d).pixel; }
LineFn line_fn(const DrawSetup& d) { return line_paths(d).line; }

void point(const Target& t, const Pipe& p, const TLVertex& v, PixelFn pixel) {
    Snapped s;
    if (!snap(v, s)) return;
    i64 x = floor_div(s.x + kSub / 2, kSub), y = floor_div(s.y + kSub / 2, kSub);
    const Bounds drawn = bounds_of(t);
    if (x < drawn.x0 || y < drawn.y0 || x >= drawn.x1 || y >= drawn.y1) return;
    double tw = p.tex ? p.tex->width : 1.0, th = p.tex ? p.tex->height : 1.0;
    VertexValues q = values_of(v, tw, th);
    Interp in{};
    const u32 read = values_read(p, t);
    for (int k = 0; k < kLineValues; ++k)
        if (read >> k & 1) in.*kInterp[k] = to_fixed(q.*kValue[k]);
    pixel(p, t, static_cast<i32>(x), static_cast<i32>(y), in);
}

Counts g_counts;

// Whether two triangles have the same planes (those the draw does not read
// are 0 in both).
bool same_planes(const Tri& a, const Tri& b) {
    auto same = [](const Interp& p, const Interp& q) {
        return p.a == q.a && p.r == q.r && p.g == q.g && p.b == q.b && p.sr == q.sr && p.sg == q.sg && p.sb == q.sb &&
               p.s == q.s && p.t == q.t && p.z == q.z;
    };
    return same(a.base, b.base) && same(a.dx, b.dx) && same(a.dy, b.dy);
}

// Two triangles set up one after the other that are the halves of one
// screen-aligned rectangle, split along a diagonal, with the same planes:
// the first becomes the rectangle (the top-left rule gives each pixel of the
// diagonal to one of them, so together they cover its pixels with centres in
// [x0, x1) × [y0, y1) once).
bool as_rectangle(Tri& a, const Tri& b) {
    // The halves of one rectangle have its bounding box.
    if (a.left != b.left || a.right != b.right || a.top != b.top || a.bottom != b.bottom) return false;
    i64 x0 = a.e[0].xa, x1 = x0, y0 = a.e[0].ya, y1 = y0;
    for (const Edge& e : a.e) {
        x0 = std::min(x0, e.xa);
        x1 = std::max(x1, e.xa);
        y0 = std::min(y0, e.ya);
        y1 = std::max(y1, e.ya);
    }
    // The corners each triangle leaves out must be opposite ones.
    auto missing = [&](const Tri& t, u32& corner) {
        u32 seen = 0;
        for (const Edge& e : t.e) {
            if ((e.xa != x0 && e.xa != x1) || (e.ya != y0 && e.ya != y1)) return false;
            seen |= 1u << ((e.xa == x1 ? 1 : 0) | (e.ya == y1 ? 2 : 0));
        }
        // Three distinct corners (a triangle of nonzero area): one left out.
        for (corner = 0; corner < 4; ++corner)
            if (seen == (15u ^ 1u << corner)) return true;
        return false;
    };
    u32 ca = 0, cb = 0;
    if (!missing(a, ca) || !missing(b, cb) || (ca ^ cb) != 3) return false;
    if (!same_planes(a, b)) return false;
    a.rect = true;
    return true;
}

// The number of triangles of a triangle draw (list, strip or fan).
u32 triangles_of(u32 type, u32 count) {
    switch (type) {
        case D3DPT_TRIANGLELIST: return count / 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return count >= 3 ? count - 2 : 0;
        default: return 0;
    }
}

// The shape of triangle i of a list, strip or fan.
[[gnu::always_inline]] inline bool shape_of(const Target& t, u32 cull, SnapCache& snaps, u32 type, u32 i, Tri& tri,
                                            Shape& sh) {
    u32 i0 = 0, i1 = i + 1, i2 = i + 2;
    bool odd = false;
    if (type == D3DPT_TRIANGLELIST) {
        i0 = 3 * i;
        i1 = i0 + 1;
        i2 = i0 + 2;
    } else if (type == D3DPT_TRIANGLESTRIP) {
        i0 = i;
        odd = (i & 1) != 0;
    }
    return shape(t, cull, snaps, i0, i1, i2, odd, tri, sh);
}

// Whether a draw of at most four vertices, snapped in `snaps`, covers no
// pixel of the target: every triangle has no area, is culled or has a
// vertex that cannot be drawn, or the box of the vertices it reads (which
// holds each triangle's) lies outside the target's scissor. Most draws are
// of four vertices or fewer, and many of the game's lie off the screen or
// face away; this looks at them before anything else is made.
bool covers_nothing(const Target& t, u32 cull, u32 type, u32 count, SnapCache& snaps) {
    if (count < 3) return true;
    const bool four = count == 4 && type != D3DPT_TRIANGLELIST;
    snaps.fill(four);
    if (snaps.outside(bounds_of(t), four)) return true;
    if (!snaps.hidden(cull, 0, 1, 2, false)) return false;
    if (!four) return true;
    return type == D3DPT_TRIANGLESTRIP ? snaps.hidden(cull, 1, 2, 3, true) : snaps.hidden(cull, 0, 2, 3, false);
}

// A draw's set-up, made only once one of its triangles turns out to cover a
// pixel: a draw that covers none costs no pipeline.
class LazySetup {
public:
    LazySetup(const States& st, const Texture* tex) : st_(&st), tex_(tex) {}
    explicit LazySetup(const DrawSetup& made) : made_(&made) {}
    LazySetup(const LazySetup&) = delete;
    LazySetup& operator=(const LazySetup&) = delete;
    u32 cull() const { return made_ ? made_->pipe.cull : st_->rs[D3DRENDERSTATE_CULLMODE]; }
    const DrawSetup& get() {
        if (!made_) made_ = &prepare(*st_, tex_);
        return *made_;
    }

private:
    const States* st_ = nullptr;
    const Texture* tex_ = nullptr;
    const DrawSetup* made_ = nullptr;
};

// A rectangle of a few pixels (tiles of one or two screen pixels a side)
// in one colour, untextured and not depth-tested, drawn pixel by pixel in
// its corners' colour: a colour the same at every corner is its own value
// all over, as planes() gives it. Where the stage passes the diffuse colour
// through, the colour, its specular sum and its alpha test are worked out
// once and each pixel is only blended (as shade(), finish() and
// pixel_reference() do, the subtractive passes drawn as one included); else
// each pixel is a point of that colour. `box` is the rectangle's box in the
// target (at most kFewPixels), before the scissor; false, with nothing
// drawn, when the draw is not such a one.
constexpr i64 kFewPixels = 4;
[[gnu::noinline]] bool few_pixels(const Target& t, const DrawSetup& setup, const TLVertex* v, const Tri& box,
                                  const Bounds& scissor) {
    const Pipe& p = setup.pipe;
    if (p.tex || (p.depth && t.depth)) return false;
    const u32 c = v[0].diffuse, sc = v[0].specular;
    for (int i = 1; i < 4; ++i)
        if (v[i].diffuse != c || v[i].specular != sc) return false;
    const i32 l = std::max(box.left, scissor.x0), r = std::min(box.right, scissor.x1 - 1);
    const i32 top = std::max(box.top, scissor.y0), bottom = std::min(box.bottom, scissor.y1 - 1);
    ++g_counts.few_pixels;
    if (setup.sd.colour == Stage::Diff && setup.sd.alpha == Stage::Diff) {
        u32 cr = c >> 16 & 255, cg = c >> 8 & 255, cb = c & 255;
        if (p.specular) {
            cr = sat8(cr + (sc >> 16 & 255));
            cg = sat8(cg + (sc >> 8 & 255));
            cb = sat8(cb + (sc & 255));
        }
        const bool shown = !p.alpha_test || compare(p.alpha_func, c >> 24, p.alpha_ref);
        const u32 src = (c & 0xFF000000u) | cr << 16 | cg << 8 | cb;
        if (!shown && !p.subtractive) return true;
        for (i32 y = top; y <= bottom; ++y)
            for (i32 x = l; x <= r; ++x) {
                u16* d = pixel_at(t, x, y);
                if (!p.subtractive) *d = blend_pair(p, p.blend_kind, src, *d);
                else *d = shown ? invert555(blend_pair(p, p.blend_kind, src, invert555(*d))) : *d & 0x7FFF;
            }
        return true;
    }
    // colour_value() of each channel read, in integers.
    static constexpr int kShift[kColourPlanes] = {24, 16, 8, 0, 16, 8, 0};
    Interp in{};
    for (int k = 0; k < kColourPlanes; ++k)
        if (p.planes >> k & 1) in.*kPlane[k] = (i64{((k < 4 ? c : sc) >> kShift[k]) & 255} << kFrac) + 32768;
    const PixelFn pixel = p.subtractive ? pixel_reference : pixel_fn(setup);
    for (i32 y = top; y <= bottom; ++y)
        for (i32 x = l; x <= r; ++x) pixel(p, t, x, y, in);
    return true;
}

// Triangles (list, strip or fan) of one draw, snapped in `snaps`. The
// draw's state lives in one record that its steps share (rather than in
// lambdas capturing each variable), as a draw of one or two triangles
// spends as much on its set-up as on its pixels.
class TriangleDraw {
public:
    TriangleDraw(const Target& target, LazySetup& setup_of_draw, u32 type, const TLVertex* v, bool reference,
                 SnapCache& snaps)
        : target_(target), setup_of_draw_(setup_of_draw), snaps_(snaps), v_(v), type_(type),
          cull_(setup_of_draw.cull()), reference_(reference), scissor_(bounds_of(target)) {
        // A scissor that leaves the whole target cuts nothing from a
        // triangle set up within it.
        scissored_ = scissor_.x0 > 0 || scissor_.y0 > 0 || scissor_.x1 < target.width || scissor_.y1 < target.height;
    }

    void draw(u32 count) {
        const u32 n = triangles_of(type_, count);
        if (n == 2 && type_ != D3DPT_TRIANGLELIST && quad()) return;
        // On the span paths, each triangle is first paired with the next one
        // into a rectangle where they make one.
        Tri* cur = &tris_[0];
        Tri* next = &tris_[1];
        bool have_next = false, next_ok = false;
        for (u32 i = 0; i < n; ++i) {
            bool ok;
            if (have_next) {
                std::swap(cur, next);
                ok = next_ok;
                have_next = false;
            } else {
                ok = set_up(i, *cur);
            }
            if (!ok) continue;
            if (spans_ && i + 1 < n) {
                next_ok = set_up(i + 1, *next);
                have_next = true;
                if (next_ok && as_rectangle(*cur, *next) && span_fits(*p_, *sd_, *cur)) {
                    draw_span(*cur);
                    ++g_counts.rectangles;
                    have_next = false;
                    ++i;
                    continue;
                }
                cur->rect = false;
            }
            one(*cur);
        }
    }

private:
    // The pipeline, its span settings and span path, from the first
    // triangle that covers a pixel on.
    void made() {
        if (p_) return;
        const DrawSetup& d = setup_of_draw_.get();
        p_ = &d.pipe;
        sd_ = &d.sd;
        spans_ = !reference_ && d.spans;
        if (spans_) {
            span_ = span_fns(*p_, *sd_, target_);
            if (span_.inside_narrow) {
                inside_ = *sd_;
                if (inside_.addr_u == Address::Border) inside_.addr_u = Address::Wrap;
                if (inside_.addr_v == Address::Border) inside_.addr_v = Address::Wrap;
            }
            ++g_counts.span_draws;
            blank_ = draws_nothing(*p_, *sd_);
            if (blank_) ++g_counts.nothing_drawn;
        }
    }
    bool set_up(u32 i, Tri& tri) {
        Shape sh;
        if (!shape_of(target_, cull_, snaps_, type_, i, tri, sh)) return false;
        made();
        if (blank_) return false;
        planes(target_, *p_, v_, sh, tri);
        return !scissored_ || cut_to_scissor(scissor_, tri);
    }
    // The lanes by the width of what is drawn (see kWideSpanMinWidth).
    void draw_span(const Tri& tri) const {
        const i32 width = tri.right - tri.left + 1;
        if (span_.inside_narrow && texels_inside(*sd_, tri)) {
            ++g_counts.inside_border;
            (width < kWideSpanMinWidth ? span_.inside_narrow : span_.inside_wide)(target_, *p_, inside_, tri);
            return;
        }
        (width < kWideSpanMinWidth ? span_.narrow : span_.wide)(target_, *p_, *sd_, tri);
    }
    void one(const Tri& tri) const {
        if (spans_ && span_fits(*p_, *sd_, tri)) draw_span(tri);
        else triangle_reference(target_, *p_, tri);
    }
    // A strip or fan of four vertices whose corners are those of a
    // screen-aligned box, split along a diagonal (a sprite or a tile): its
    // triangles share their box and are drawn as the loop draws them, from
    // the corners alone. False when they are not so, or the reference path
    // draws them: the loop then does.
    [[gnu::always_inline]] bool quad() {
        Snapped q[4];
        for (u32 i = 0; i < 4; ++i)
            if (!snaps_.get(i, q[i])) return false;
        // The diagonal a-b that both triangles have, and the corners c, e off it.
        const bool fan = type_ == D3DPT_TRIANGLEFAN;
        const Snapped &a = q[fan ? 0 : 1], &b = q[2], &c = q[fan ? 1 : 0], &e = q[3];
        if (!(a.x == c.x && a.y == e.y && b.x == e.x && b.y == c.y) && !(a.x == e.x && a.y == c.y && b.x == c.x && b.y == e.y))
            return false;
        static constexpr u32 kStrip[2][3] = {{0, 1, 2}, {1, 2, 3}}, kFan[2][3] = {{0, 1, 2}, {0, 2, 3}};
        const u32(&at)[2][3] = fan ? kFan : kStrip;
        Shape sh[2];
        for (int k = 0; k < 2; ++k)
            for (int m = 0; m < 3; ++m) sh[k].s[m] = q[at[k][m]];
        if (!corners(cull_, at[0][0], at[0][1], at[0][2], false, sh[0]) ||
            !corners(cull_, at[1][0], at[1][1], at[1][2], !fan, sh[1]))
            return false;
        Tri &t0 = tris_[0], &t1 = tris_[1];
        // Each triangle spans the whole box: with no pixel in it, neither draws.
        if (!box_of(target_, std::min(c.x, e.x), std::max(c.x, e.x), std::min(c.y, e.y), std::max(c.y, e.y), t0)) return true;
        if (t0.right - t0.left < kFewPixels && i64{t0.right - t0.left + 1} * i64{t0.bottom - t0.top + 1} <= kFewPixels &&
            !reference_ && few_pixels(target_, setup_of_draw_.get(), v_, t0, scissor_))
            return true;
        made();
        if (!spans_) return false;
        if (blank_) return true;
        t1.left = t0.left;
        t1.right = t0.right;
        t1.top = t0.top;
        t1.bottom = t0.bottom;
        planes(target_, *p_, v_, sh[0], t0);
        planes(target_, *p_, v_, sh[1], t1);
        if (scissored_) {
            if (!cut_to_scissor(scissor_, t0)) return true;
            cut_to_scissor(scissor_, t1);  // the same box
        }
        if (same_planes(t0, t1) && span_fits(*p_, *sd_, t0)) {
            t0.rect = true;
            draw_span(t0);
            ++g_counts.rectangles;
            return true;
        }
        edges_of(sh[0], t0);
        edges_of(sh[1], t1);
        one(t0);
        one(t1);
        return true;
    }

    const Target& target_;
    LazySetup& setup_of_draw_;
    SnapCache& snaps_;
    const TLVertex* const v_;
    const u32 type_;
    const u32 cull_;
    const bool reference_;
    const Bounds scissor_;
    bool scissored_;
    const Pipe* p_ = nullptr;
    const SpanDraw* sd_ = nullptr;
    bool spans_ = false;
    bool blank_ = false;  // the draw leaves every pixel as it was (see draws_nothing)
    SpanPair span_;
    // A border-addressed draw's settings, wrapping in place of the border:
    // written by made() for such a draw alone, so not set up for every draw.
    union {
        SpanDraw inside_;
    };
    Tri tris_[2];
};

void draw_triangles(const Target& target, LazySetup& setup_of_draw, u32 type, const TLVertex* v, u32 count,
                    bool reference, SnapCache& snaps) {
    TriangleDraw(target, setup_of_draw, type, v, reference, snaps).draw(count);
}

// Whether no pixel is covered by two of the draw's triangles: one triangle,
// or two of a strip or fan on either side of the edge they share (the
// top-left rule gives the edge's pixels to one of them). The triangles of a
// list share no edge: two or more may overlap.
bool covers_once(const HeldDraw& d, SnapCache& snaps) {
    const u32 n = d.type == D3DPT_TRIANGLELIST ? d.count / 3 : d.count - 2;
    if (n <= 1) return true;
    if (n > 2 || d.type == D3DPT_TRIANGLELIST) return false;
    Snapped s[4];
    for (u32 i = 0; i < 4; ++i)
        if (!snaps.get(i, s[i])) return false;
    // The shared edge a-b and the two vertices off it.
    const bool fan = d.type == D3DPT_TRIANGLEFAN;
    const Snapped a = fan ? s[0] : s[1], b = s[2], c = fan ? s[1] : s[0], e = s[3];
    auto side = [&](const Snapped& q) { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x); };
    const i64 sc = side(c), se = side(e);
    return !((sc > 0 && se > 0) || (sc < 0 && se < 0));
}

// Whether the subtractive passes can be drawn as one pass: each pixel is
// covered by at most one triangle of the draw, the first pass writes
// 255 − destination wherever it covers (white, blending with the inverse
// destination colour and zero, no depth test, an alpha test every pixel
// passes), the add pass covers the same triangles, and where the first pass
// skips colour-keyed texels the add pass skips the same ones. Marks `add` to
// be drawn so.
bool one_pass(const Target& t, const HeldDraw& inv, SnapCache& inv_snaps, const Pipe& p1, const HeldDraw& add, Pipe& p2) {
    if (!p1.blend || p1.sb != D3DBLEND_INVDESTCOLOR || p1.db != D3DBLEND_ZERO || (p1.depth && t.depth)) return false;
    auto plain_diffuse = [](u32 op, const ArgSel& a1, const ArgSel& a2) {
        if (op == D3DTOP_DISABLE) return true;
        const ArgSel* a = op == D3DTOP_SELECTARG1 ? &a1 : op == D3DTOP_SELECTARG2 ? &a2 : nullptr;
        return a && !a->complement && !a->replicate && lane_arg(*a).src == kSrcDiffuse;
    };
    if (!plain_diffuse(p1.cop, p1.c1, p1.c2)) return false;
    const u32 alpha = inv.vertices[0].diffuse >> 24;
    for (u32 i = 0; i < inv.count; ++i)
        if ((inv.vertices[i].diffuse & 0xFFFFFFu) != 0xFFFFFFu || inv.vertices[i].diffuse >> 24 != alpha) return false;
    if (p1.alpha_test && !(plain_diffuse(p1.aop, p1.a1, p1.a2) && compare(p1.alpha_func, alpha, p1.alpha_ref)))
        return false;
    if (add.type != inv.type || add.count != inv.count || p2.cull != p1.cull || !covers_once(inv, inv_snaps)) return false;
    auto same_bits = [](float a, float b) { return std::bit_cast<u32>(a) == std::bit_cast<u32>(b); };
    for (u32 i = 0; i < inv.count; ++i)
        if (!same_bits(inv.vertices[i].x, add.vertices[i].x) || !same_bits(inv.vertices[i].y, add.vertices[i].y))
            return false;
    const bool keyed = p1.tex && p1.key;
    if (keyed) {
        const Texture& a = *p1.tex;
        if (!p2.tex || !p2.key || p2.tex->pixels != a.pixels || p2.tex->pitch != a.pitch || p2.tex->width != a.width ||
            p2.tex->height != a.height || !(p2.tex->format == a.format) || p2.key_range != p1.key_range ||
            p2.key_low != p1.key_low || p2.key_high != p1.key_high || p2.addr_u != p1.addr_u || p2.addr_v != p1.addr_v)
            return false;
        for (u32 i = 0; i < inv.count; ++i)
            if (!same_bits(inv.vertices[i].u, add.vertices[i].u) || !same_bits(inv.vertices[i].v, add.vertices[i].v))
                return false;
    }
    p2.subtractive = true;
    p2.invert_keyed = keyed;
    return true;
}

bool target_ok(const Target& t) { return t.pixels && t.width > 0 && t.height > 0; }

}  // namespace
}  // namespace host::raster::detail

namespace host::raster {

using namespace detail;

Counts counts() {
    Counts c = g_counts;
    c.shaded_rows = g_shaded_triangles;
    return c;
}

DepthOutcome depth_outcome(const u32* rs, const DepthClears& clears, const TLVertex* v, u32 count) {
    if (rs[D3DRENDERSTATE_ZENABLE] == D3DZB_FALSE) return DepthOutcome::NotTested;
    if (!v || count == 0) return DepthOutcome::Nowhere;  // nothing is drawn
    if (rs[D3DRENDERSTATE_ZWRITEENABLE] != 0 || !std::isfinite(v[0].z)) return DepthOutcome::PerPixel;
    const u32 z = std::bit_cast<u32>(v[0].z);
    for (u32 i = 1; i < count; ++i)
        if (std::bit_cast<u32>(v[i].z) != z) return DepthOutcome::PerPixel;
    // Every pixel's depth: the plane of one value (as planes() and the lines
    // and points make it).
    const u32 zv = depth_value(to_fixed(depth_of(v[0].z)));
    const u32 func = rs[D3DRENDERSTATE_ZFUNC];
    const bool outside = compare(func, zv, clears.value);
    const bool inside = clears.has_rect ? compare(func, zv, clears.rect_value) : outside;
    if (outside) return inside ? DepthOutcome::Everywhere : DepthOutcome::PerPixel;
    return inside ? DepthOutcome::InsideRect : DepthOutcome::Nowhere;
}

std::vector<SpanLanes> span_lanes_available() {
    if (g_start_lanes.wide == &kSpanAvx2) return {SpanLanes::Baseline, SpanLanes::Narrow, SpanLanes::Wide};
    return {SpanLanes::Baseline};
}

void force_span_lanes(SpanLanes lanes) {
    const bool avx2 = g_start_lanes.wide == &kSpanAvx2;
    switch (lanes) {
        case SpanLanes::Baseline: g_lanes = LaneChoice{&kSpanSse2, &kSpanSse2}; break;
        case SpanLanes::Narrow: g_lanes = avx2 ? LaneChoice{&kSpanAvx2Narrow, &kSpanAvx2Narrow} : g_start_lanes; break;
        case SpanLanes::Wide: g_lanes = avx2 ? LaneChoice{&kSpanAvx2, &kSpanAvx2} : g_start_lanes; break;
        default: g_lanes = g_start_lanes; break;
    }
}

void draw(const Target& target, const States& states, const Texture* texture, u32 primitive_type,
          const TLVertex* v, u32 count, bool reference) {
    if (!target_ok(target) || !v) return;
    switch (primitive_type) {
        case D3DPT_POINTLIST: {
            const DrawSetup& d = prepare(states, texture);
            const PixelFn pixel = reference ? pixel_reference : pixel_fn(d);
            for (u32 i = 0; i < count; ++i) point(target, d.pipe, v[i], pixel);
            return;
        }
        case D3DPT_LINELIST:
        case D3DPT_LINESTRIP: {
            // Segments that cover no pixel are passed over before the
            // draw's pipeline is made.
            const u32 step = primitive_type == D3DPT_LINELIST ? 2 : 1;
            u32 i = 0;
            LineSteps l;
            while (i + 1 < count && !segment_steps(target, v[i], v[i + 1], l)) i += step;
            if (i + 1 >= count) return;
            const DrawSetup& d = prepare(states, texture);
            const LineFn line = reference ? line_reference : line_fn(d);
            for (;;) {
                line(target, d.pipe, v[i], v[i + 1], l);
                do i += step;
                while (i + 1 < count && !segment_steps(target, v[i], v[i + 1], l));
                if (i + 1 >= count) return;
            }
        }
        default: {
            SnapCache snaps(v);
            if (count <= 4 && covers_nothing(target, states.rs[D3DRENDERSTATE_CULLMODE], primitive_type, count, snaps)) return;
            LazySetup lazy(states, texture);
            draw_triangles(target, lazy, primitive_type, v, count, reference, snaps);
            return;
        }
    }
}

void draw_subtractive(const Target& target, const HeldDraw& invert, const HeldDraw& add) {
    if (!target_ok(target)) return;
    // Passes that cover no pixel leave the target as it is.
    SnapCache invert_snaps(invert.vertices), add_snaps(add.vertices);
    if (invert.count <= 4 && add.count <= 4 &&
        covers_nothing(target, invert.rs[D3DRENDERSTATE_CULLMODE], invert.type, invert.count, invert_snaps) &&
        covers_nothing(target, add.rs[D3DRENDERSTATE_CULLMODE], add.type, add.count, add_snaps))
        return;
    // The add pass's set-up as a copy, reading its held texture (the
    // second prepare may replace the first one's plan); the inverting
    // passes' as prepared, last.
    DrawSetup d2 = prepare(add);
    if (d2.pipe.tex) d2.pipe.tex = &add.texture;
    const DrawSetup& d1 = prepare(invert);
    if (one_pass(target, invert, invert_snaps, d1.pipe, add, d2.pipe)) {
        ++g_counts.one_pass_subtractive;
        LazySetup add_pass(d2);
        // Its corners are the inverting pass's, bit for bit.
        draw_triangles(target, add_pass, add.type, add.vertices, add.count, false, invert_snaps);
        return;
    }
    LazySetup invert_pass(d1), add_pass(d2);
    draw_triangles(target, invert_pass, invert.type, invert.vertices, invert.count, false, invert_snaps);
    draw_triangles(target, add_pass, add.type, add.vertices, add.count, false, add_snaps);
    draw_triangles(target, invert_pass, invert.type, invert.vertices, invert.count, false, invert_snaps);
}

}  // namespace host::raster
