// The software rasterizer: triangle set-up, the per-pixel reference path,
// the span paths chosen per draw, lines and points. Rules: host/d3d.h.
//
// Every interpolated quantity is a plane in fixed point, evaluated as
// base + dx × (px − left) + dy × (py − top) from the top-left pixel of the
// triangle's clipped bounding box. The reference path multiplies that out
// at each pixel; the span paths find each row's covered run from the edge
// functions and step along it by additions. Both read the same integers, so
// they write the same bytes.
#include "host/d3d_raster.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace host::raster {
namespace {

constexpr int kSubBits = 8;                  // positions snap to 1/256 pixel
constexpr i64 kSub = i64(1) << kSubBits;
constexpr double kMaxCoord = 2097152.0;      // 2^21 pixels
constexpr int kFrac = 16;                    // fraction bits of colours and texel coordinates
constexpr double kFracOne = 65536.0;
constexpr double kFixedLimit = 281474976710656.0;  // 2^48: planes are clamped to this
constexpr int kMaxSpan = 8192;

i64 floor_div(i64 a, i64 b) {  // b > 0
    i64 q = a / b;
    if ((a % b) != 0 && a < 0) --q;
    return q;
}
i64 ceil_div(i64 a, i64 b) { return -floor_div(-a, b); }

i64 to_fixed(double v) {
    if (!(v > -kFixedLimit)) v = -kFixedLimit;  // NaN too
    if (v > kFixedLimit) v = kFixedLimit;
    return static_cast<i64>(v >= 0.0 ? v + 0.5 : v - 0.5);  // to nearest, halves away from zero
}

inline u32 clamp8(i64 v) { return static_cast<u32>(std::clamp<i64>(v >> kFrac, 0, 255)); }
inline u32 sat8(u32 v) { return v > 255 ? 255 : v; }

// ---------------------------------------------------------------------------
// Interpolated values at one pixel.
struct Interp {
    i64 a, r, g, b;     // diffuse, 16 fraction bits, half added (so >> 16 rounds)
    i64 sr, sg, sb;     // specular
    i64 s, t;           // texel coordinates, 16 fraction bits
    i64 z;              // depth, 0 .. kDepthOne
};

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

// ---------------------------------------------------------------------------
// The pixel pipeline's settings for one draw.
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
    bool diffuse_planes = false;   // the stage reads the diffuse colour
    bool specular_planes = false;  // the stage or the specular add reads the specular colour
};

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

// A stage argument by its source: which source, complemented,
// alpha replicated (with no texture bound, the texture source reads white).
struct LaneArg {
    u8 src = 0;  // LaneSrc
    bool replicate = false;
    bool complement = false;
};
enum LaneSrc : u8 { kSrcTexture, kSrcDiffuse, kSrcSpecular, kSrcFactor };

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

// The sources one stage operation reads (bits 1 << LaneSrc).
u32 reads_of(u32 op, const ArgSel& a1, const ArgSel& a2) {
    switch (op) {
        case D3DTOP_DISABLE: return 1u << kSrcDiffuse;
        case D3DTOP_SELECTARG1: return 1u << lane_arg(a1).src;
        case D3DTOP_SELECTARG2: return 1u << lane_arg(a2).src;
        default: return 1u << lane_arg(a1).src | 1u << lane_arg(a2).src;
    }
}

Pipe make_pipe(const States& st, const Texture* tex) {
    const u32* rs = st.rs;
    const u32* ts = st.tss0;
    Pipe p;
    if (tex && tex->pixels && tex->width > 0 && tex->height > 0) {
        p.tex = tex;
        const PixelFormat& f = tex->format;
        p.bpp = f.bit_count / 8;
        if (f == kFormatA4R4G4B4) p.kind = TexKind::A4R4G4B4;
        else if (f == kFormatA1R5G5B5) p.kind = TexKind::A1R5G5B5;
        else p.kind = TexKind::Generic;
        p.ch[0] = channel_of((f.flags & DDPF_ALPHAPIXELS) ? f.a_mask : 0);
        p.ch[1] = channel_of(f.r_mask);
        p.ch[2] = channel_of(f.g_mask);
        p.ch[3] = channel_of(f.b_mask);
        p.key = tex->color_key && rs[D3DRENDERSTATE_COLORKEYENABLE] != 0;
        p.key_range = tex->key_range;
        p.key_low = tex->key_low;
        p.key_high = tex->key_high;
    }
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
    u32 reads = reads_of(p.cop, p.c1, p.c2) | reads_of(p.aop, p.a1, p.a2);
    p.diffuse_planes = (reads >> kSrcDiffuse) & 1;
    p.specular_planes = p.specular || ((reads >> kSrcSpecular) & 1);
    return p;
}

// ---------------------------------------------------------------------------
// Per-pixel helpers shared by every path.

inline bool compare(u32 func, u32 a, u32 b) {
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

inline u32 ch(u32 c, int shift) { return (c >> shift) & 255; }

// Texture stage 0, specular add and alpha test: false when the pixel is
// discarded.
bool shade(const Pipe& p, const Interp& in, u32& out) {
    u32 tex;
    if (!fetch(p, in.s, in.t, tex)) return false;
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

inline u32 depth_value(i64 z) {
    return static_cast<u32>(z < 0 ? 0 : (z > i64(kDepthOne) ? i64(kDepthOne) : z));
}

inline u16* pixel_at(const Target& t, i32 x, i32 y) {
    return reinterpret_cast<u16*>(t.pixels + static_cast<size_t>(y) * static_cast<size_t>(t.pitch)) + x;
}

// Depth test and write, blend and the 16-bit write of one shaded pixel.
inline void finish(const Pipe& p, const Target& t, i32 x, i32 y, u32 argb, i64 z) {
    if (p.depth && t.depth) {
        u32 zv = depth_value(z);
        u32& zb = t.depth[static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)];
        if (!compare(p.zfunc, zv, zb)) return;
        if (p.zwrite) zb = zv;
    }
    u16* d = pixel_at(t, x, y);
    *d = blend(p, argb, *d);
}

void pixel_reference(const Pipe& p, const Target& t, i32 x, i32 y, const Interp& in) {
    u32 argb;
    if (!shade(p, in, argb)) return;
    finish(p, t, x, y, argb, in.z);
}

// ---------------------------------------------------------------------------
// Triangle set-up.

struct Snapped {
    i64 x, y;
};

// Snaps x and y together: both within ±2^21 pixels (NaN and infinities
// fail), times 256 rounded to nearest with halves away from zero (as
// std::llround; the results fit 32 bits).
bool snap(const TLVertex& v, Snapped& out) {
    __m128d c = _mm_set_pd(static_cast<double>(v.y), static_cast<double>(v.x));
    const __m128d magnitude = _mm_and_pd(c, _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF)));
    if (_mm_movemask_pd(_mm_cmple_pd(magnitude, _mm_set1_pd(kMaxCoord))) != 3) return false;
    c = _mm_mul_pd(c, _mm_set1_pd(static_cast<double>(kSub)));  // exact
    const __m128i whole = _mm_cvttpd_epi32(c);                 // towards zero
    const __m128d frac = _mm_sub_pd(c, _mm_cvtepi32_pd(whole));  // exact
    const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(frac, _mm_set1_pd(0.5))), 0x08);
    const __m128i down = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmple_pd(frac, _mm_set1_pd(-0.5))), 0x08);
    const __m128i r = _mm_add_epi32(_mm_sub_epi32(whole, up), down);  // masks are −1
    out.x = _mm_cvtsi128_si32(r);
    out.y = _mm_cvtsi128_si32(_mm_shuffle_epi32(r, 1));
    return true;
}

struct Edge {
    i64 a, b;      // E(P) = b × (Py − ya) + a × (Px − xa)
    i64 xa, ya;
    i64 bias;      // 0 on top and left edges, else 1
};

struct Tri {
    Edge e[3];
    i32 left, right, top, bottom;  // clipped bounding box, inclusive
    Interp base, dx, dy;
};

// Sets up one triangle; false when nothing of it can be drawn.
bool setup(const Target& t, const Pipe& p, const TLVertex* v0, const TLVertex* v1, const TLVertex* v2, bool odd,
           Tri& tri) {
    Snapped s[3];
    if (!snap(*v0, s[0]) || !snap(*v1, s[1]) || !snap(*v2, s[2])) return false;
    const TLVertex* vert[3] = {v0, v1, v2};
    i64 area2 = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
    if (area2 == 0) return false;
    // Positive area is clockwise on the screen (y down). Odd strip
    // triangles come with their winding flipped.
    bool clockwise = (area2 > 0) != odd;
    if (p.cull == D3DCULL_CCW && !clockwise) return false;
    if (p.cull == D3DCULL_CW && clockwise) return false;
    if (area2 < 0) {
        std::swap(s[1], s[2]);
        std::swap(vert[1], vert[2]);
        area2 = -area2;
    }
    i64 minx = std::min({s[0].x, s[1].x, s[2].x}), maxx = std::max({s[0].x, s[1].x, s[2].x});
    i64 miny = std::min({s[0].y, s[1].y, s[2].y}), maxy = std::max({s[0].y, s[1].y, s[2].y});
    i64 l = std::max<i64>(ceil_div(minx, kSub), 0), r = std::min<i64>(floor_div(maxx, kSub), t.width - 1);
    i64 tp = std::max<i64>(ceil_div(miny, kSub), 0), b = std::min<i64>(floor_div(maxy, kSub), t.height - 1);
    if (l > r || tp > b) return false;
    tri.left = static_cast<i32>(l);
    tri.right = static_cast<i32>(r);
    tri.top = static_cast<i32>(tp);
    tri.bottom = static_cast<i32>(b);
    for (int k = 0; k < 3; ++k) {
        const Snapped& a = s[k];
        const Snapped& c = s[(k + 1) % 3];
        i64 dx = c.x - a.x, dy = c.y - a.y;
        Edge& e = tri.e[k];
        e.a = -dy;
        e.b = dx;
        e.xa = a.x;
        e.ya = a.y;
        bool top_left = (dy == 0 && dx > 0) || dy < 0;
        e.bias = top_left ? 0 : 1;
    }

    // Attribute planes, only those the draw reads; the others stay 0.
    const TLVertex* cv[3] = {vert[0], vert[1], vert[2]};
    if (p.flat) cv[0] = cv[1] = cv[2] = v0;  // the colours of the strip triangle's first vertex
    const double dx1 = static_cast<double>(s[1].x - s[0].x), dy1 = static_cast<double>(s[1].y - s[0].y);
    const double dx2 = static_cast<double>(s[2].x - s[0].x), dy2 = static_cast<double>(s[2].y - s[0].y);
    const double per_pixel = static_cast<double>(kSub) / static_cast<double>(area2);
    const double ox = static_cast<double>(l) - static_cast<double>(s[0].x) / static_cast<double>(kSub);
    const double oy = static_cast<double>(tp) - static_cast<double>(s[0].y) / static_cast<double>(kSub);
    auto plane = [&](double q0, double q1, double q2, i64& base, i64& gx_out, i64& gy_out) {
        double d1 = q1 - q0, d2 = q2 - q0;
        if (d1 == 0.0 && d2 == 0.0) {
            base = to_fixed(q0);
            gx_out = gy_out = 0;
            return;
        }
        double gx = (d1 * dy2 - d2 * dy1) * per_pixel;
        double gy = (d2 * dx1 - d1 * dx2) * per_pixel;
        base = to_fixed(q0 + gx * ox + gy * oy);
        gx_out = to_fixed(gx);
        gy_out = to_fixed(gy);
    };
    tri.base = tri.dx = tri.dy = Interp{};
    static constexpr i64 Interp::*kColour[4] = {&Interp::a, &Interp::r, &Interp::g, &Interp::b};
    static constexpr i64 Interp::*kSpecular[3] = {&Interp::sr, &Interp::sg, &Interp::sb};
    static constexpr int kShift[4] = {24, 16, 8, 0};
    if (p.diffuse_planes) {
        for (int k = 0; k < 4; ++k)
            plane(colour_value(cv[0]->diffuse, kShift[k]), colour_value(cv[1]->diffuse, kShift[k]),
                  colour_value(cv[2]->diffuse, kShift[k]), tri.base.*kColour[k], tri.dx.*kColour[k], tri.dy.*kColour[k]);
    }
    if (p.specular_planes) {
        for (int k = 0; k < 3; ++k)
            plane(colour_value(cv[0]->specular, kShift[k + 1]), colour_value(cv[1]->specular, kShift[k + 1]),
                  colour_value(cv[2]->specular, kShift[k + 1]), tri.base.*kSpecular[k], tri.dx.*kSpecular[k],
                  tri.dy.*kSpecular[k]);
    }
    if (p.tex) {
        const double tw = p.tex->width, th = p.tex->height;
        plane(coord_value(vert[0]->u, tw), coord_value(vert[1]->u, tw), coord_value(vert[2]->u, tw), tri.base.s, tri.dx.s,
              tri.dy.s);
        plane(coord_value(vert[0]->v, th), coord_value(vert[1]->v, th), coord_value(vert[2]->v, th), tri.base.t, tri.dx.t,
              tri.dy.t);
    }
    if (p.depth && t.depth)
        plane(depth_of(vert[0]->z), depth_of(vert[1]->z), depth_of(vert[2]->z), tri.base.z, tri.dx.z, tri.dy.z);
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

// ---------------------------------------------------------------------------
// The span paths. Each row's covered run is found from the edge functions
// and shaded eight pixels at a time in 16-bit lanes (SSE2, part of every
// x86-64 processor): texel addresses are worked out in lanes and the texels
// read one by one, the colour and alpha operations, specular add, alpha
// test, blend and 16-bit write work on all lanes with the reference path's
// integer arithmetic, and the depth test runs lane by lane. The common
// stage shapes (plain texture, plain diffuse, their product) and the
// source-alpha blend skip the interpreter. Colour planes (and clamped
// texture coordinates) are stepped in 32-bit lanes, so a triangle whose
// planes leave 32 bits anywhere in its bounding box goes to the reference
// path.

// One edge's bound on x, stepped from row to row without dividing: the
// bound is floor(m / s) with m changing by a constant per row, kept as a
// quotient and a remainder. Gives exactly the edge functions' bounds.
struct EdgeWalk {
    enum Kind : u8 { Lower, Upper, Flat } kind;
    i64 q, r, s, dq, dr;
    i64 c, dc, bias;  // flat edges: E = c, all or nothing
};

// floor(a / b) and a − floor(a / b) × b for b > 0; divides in 32 bits when
// both fit.
inline void floor_divmod(i64 a, i64 b, i64& q, i64& r) {
    if (a == static_cast<i32>(a) && b == static_cast<i32>(b)) {
        i32 q32 = static_cast<i32>(a) / static_cast<i32>(b);
        q = q32;
    } else {
        q = a / b;
    }
    r = a - q * b;
    if (r < 0) {
        --q;
        r += b;
    }
}

EdgeWalk walk_of(const Edge& e, i32 y) {
    EdgeWalk w{};
    i64 c = e.b * (i64(y) * kSub - e.ya) - e.a * e.xa;
    i64 dc = e.b * kSub;
    i64 step = e.a * kSub;
    i64 m, dm;
    if (step == 0) {
        w.kind = EdgeWalk::Flat;
        w.c = c;
        w.dc = dc;
        w.bias = e.bias;
        return w;
    }
    if (step > 0) {  // x >= ceil((bias - c) / step) = floor((bias - c + step - 1) / step)
        w.kind = EdgeWalk::Lower;
        w.s = step;
        m = e.bias - c + step - 1;
        dm = -dc;
    } else {  // x <= floor((c - bias) / -step)
        w.kind = EdgeWalk::Upper;
        w.s = -step;
        m = c - e.bias;
        dm = dc;
    }
    floor_divmod(m, w.s, w.q, w.r);
    floor_divmod(dm, w.s, w.dq, w.dr);
    return w;
}

inline void advance(EdgeWalk& w) {
    if (w.kind == EdgeWalk::Flat) {
        w.c += w.dc;
        return;
    }
    w.q += w.dq;
    w.r += w.dr;
    if (w.r >= w.s) {
        w.r -= w.s;
        w.q += 1;
    }
}

using V = __m128i;

inline V splat16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
inline V zero_v() { return _mm_setzero_si128(); }
inline V ones_v() { return _mm_set1_epi16(-1); }
inline V min255(V x) { return _mm_min_epi16(x, splat16(255)); }
inline V inv8(V x) { return _mm_xor_si128(x, splat16(255)); }  // 255 − x

// mul255 in each lane: a, b in 0..255, so every step stays within 16 bits.
inline V mul255_v(V a, V b) {
    V x = _mm_add_epi16(_mm_mullo_epi16(a, b), splat16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// clamp8 of eight plane values held exactly in two vectors of 32-bit lanes.
inline V clamp8_v(V lo, V hi) {
    V p = _mm_packs_epi32(_mm_srai_epi32(lo, kFrac), _mm_srai_epi32(hi, kFrac));
    return min255(_mm_max_epi16(p, zero_v()));
}

// Eight pixels' channels, 0..255 in 16-bit lanes.
struct Quad {
    V a, r, g, b;
};

inline Quad splat_argb(u32 c) {
    return Quad{splat16(static_cast<int>(c >> 24)), splat16(static_cast<int>(ch(c, 16))), splat16(static_cast<int>(ch(c, 8))),
                splat16(static_cast<int>(ch(c, 0)))};
}

inline V combine_v(u32 op, V x, V y) {
    switch (op) {
        case D3DTOP_SELECTARG1: return x;
        case D3DTOP_SELECTARG2: return y;
        case D3DTOP_MODULATE2X: return min255(_mm_slli_epi16(mul255_v(x, y), 1));
        case D3DTOP_MODULATE4X: return min255(_mm_slli_epi16(mul255_v(x, y), 2));
        case D3DTOP_ADD: return min255(_mm_add_epi16(x, y));
        case D3DTOP_ADDSIGNED: return min255(_mm_max_epi16(_mm_sub_epi16(_mm_add_epi16(x, y), splat16(128)), zero_v()));
        case D3DTOP_SUBTRACT: return _mm_subs_epu16(x, y);
        default: return mul255_v(x, y);
    }
}

// compare() in each lane, for values that fit 15 bits.
// compare() in each lane: 16-bit lanes for values that fit 15 bits, 32-bit
// lanes for unsigned 32-bit values.
struct Lanes16 {
    static V prep(V x) { return x; }
    static V lt(V a, V b) { return _mm_cmplt_epi16(a, b); }
    static V gt(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    static V eq(V a, V b) { return _mm_cmpeq_epi16(a, b); }
};
struct LanesU32 {
    static V prep(V x) { return _mm_xor_si128(x, _mm_set1_epi32(INT32_MIN)); }  // unsigned order as signed
    static V lt(V a, V b) { return _mm_cmplt_epi32(a, b); }
    static V gt(V a, V b) { return _mm_cmpgt_epi32(a, b); }
    static V eq(V a, V b) { return _mm_cmpeq_epi32(a, b); }
};

template <class L = Lanes16>
inline V compare_v(u32 func, V a, V b) {
    a = L::prep(a);
    b = L::prep(b);
    switch (func) {
        case D3DCMP_NEVER: return zero_v();
        case D3DCMP_LESS: return L::lt(a, b);
        case D3DCMP_EQUAL: return L::eq(a, b);
        case D3DCMP_LESSEQUAL: return _mm_xor_si128(L::gt(a, b), ones_v());
        case D3DCMP_GREATER: return L::gt(a, b);
        case D3DCMP_NOTEQUAL: return _mm_xor_si128(L::eq(a, b), ones_v());
        case D3DCMP_GREATEREQUAL: return _mm_xor_si128(L::lt(a, b), ones_v());
        default: return ones_v();
    }
}

inline V factor_v(u32 f, V sc, V sa, V dc) {
    switch (f) {
        case D3DBLEND_ZERO: return zero_v();
        case D3DBLEND_SRCCOLOR: return sc;
        case D3DBLEND_INVSRCCOLOR: return inv8(sc);
        case D3DBLEND_SRCALPHA: return sa;
        case D3DBLEND_INVSRCALPHA: return inv8(sa);
        case D3DBLEND_DESTALPHA: return splat16(255);
        case D3DBLEND_INVDESTALPHA: return zero_v();
        case D3DBLEND_DESTCOLOR: return dc;
        case D3DBLEND_INVDESTCOLOR: return inv8(dc);
        case D3DBLEND_SRCALPHASAT: return zero_v();
        default: return splat16(255);
    }
}

// One term of the blend: mul255(c, factor), where the factors ZERO and ONE
// need no product (mul255(c, 255) = c).
inline V blend_term(u32 f, V c, V sc, V sa, V dc) {
    switch (f) {
        case D3DBLEND_ZERO:
        case D3DBLEND_INVDESTALPHA:
        case D3DBLEND_SRCALPHASAT: return zero_v();
        case D3DBLEND_ONE:
        case D3DBLEND_DESTALPHA: return c;
        default: return mul255_v(c, factor_v(f, sc, sa, dc));
    }
}

inline V pack555(V r, V g, V b) {
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 10), _mm_slli_epi16(_mm_srli_epi16(g, 3), 5)),
                        _mm_srli_epi16(b, 3));
}
inline V widen5_v(V c5) { return _mm_or_si128(_mm_slli_epi16(c5, 3), _mm_srli_epi16(c5, 2)); }

inline Quad arg_quad(const LaneArg& a, const Quad* src) {
    const Quad& q = src[a.src];
    if (a.replicate) {
        V v = a.complement ? inv8(q.a) : q.a;
        return Quad{v, v, v, v};
    }
    if (!a.complement) return q;
    return Quad{inv8(q.a), inv8(q.r), inv8(q.g), inv8(q.b)};
}

// The shape of one stage operation: the plain texture, the plain diffuse
// colour, their product, or anything else (the span paths' interpreter).
// The common shapes and blends are worked out without the interpreter
// (with no texture bound the texture reads white, as in the reference path).
enum class Stage : u8 { Tex, Diff, Mod, Generic };
enum class BlendKind : u8 { None, Alpha, Generic };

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

// The settings of one draw on the span path.
struct SpanDraw {
    LaneArg c1, c2, a1, a2;
    Stage colour = Stage::Generic, alpha = Stage::Generic;
    BlendKind blend = BlendKind::Generic;
    Quad factor{};          // the texture factor
    V mask_u{}, mask_v{};   // texture size − 1 in 32-bit lanes
    V pitch_pair{};         // {row pitch in texels, 1} in each 32-bit lane
    bool clamp_u = false, clamp_v = false;
    bool key = false;
    V key_value{};
    V alpha_ref{};
};

// Chooses the span path for a draw; false when the reference path must
// draw it.
bool choose_span(const Pipe& p, SpanDraw& d) {
    auto pow2 = [](i32 v) { return v > 0 && (v & (v - 1)) == 0; };
    if (p.tex) {
        if (p.kind != TexKind::A4R4G4B4 && p.kind != TexKind::A1R5G5B5) return false;
        if (!pow2(p.tex->width) || !pow2(p.tex->height)) return false;
        // Texel offsets are worked out in signed 16-bit halves.
        if (p.tex->width > 32768 || p.tex->height > 32768) return false;
        if (p.tex->pitch <= 0 || p.tex->pitch % 2 != 0 || p.tex->pitch / 2 > 32767) return false;
        for (u32 m : {p.addr_u, p.addr_v})
            if (m != D3DTADDRESS_WRAP && m != D3DTADDRESS_CLAMP) return false;
        if (p.key && p.key_range) return false;
        d.mask_u = _mm_set1_epi32(p.tex->width - 1);
        d.mask_v = _mm_set1_epi32(p.tex->height - 1);
        d.pitch_pair = _mm_set1_epi32(p.tex->pitch / 2 | 1 << 16);
        d.clamp_u = p.addr_u == D3DTADDRESS_CLAMP;
        d.clamp_v = p.addr_v == D3DTADDRESS_CLAMP;
        // A key above 16 bits matches no texel.
        d.key = p.key && p.key_low <= 0xFFFF;
        d.key_value = splat16(static_cast<int>(p.key_low & 0xFFFF));
    }
    d.c1 = lane_arg(p.c1);
    d.c2 = lane_arg(p.c2);
    d.a1 = lane_arg(p.a1);
    d.a2 = lane_arg(p.a2);
    d.colour = stage_of(p.cop, p.c1, p.c2);
    d.alpha = stage_of(p.aop, p.a1, p.a2);
    if (d.colour == Stage::Generic || d.alpha == Stage::Generic) d.colour = d.alpha = Stage::Generic;
    if (!p.blend) d.blend = BlendKind::None;
    else if (p.sb == D3DBLEND_SRCALPHA && p.db == D3DBLEND_INVSRCALPHA) d.blend = BlendKind::Alpha;
    d.factor = splat_argb(p.tfactor);
    d.alpha_ref = splat16(static_cast<int>(p.alpha_ref));
    return true;
}

// Colour planes in lanes: 0..3 diffuse a, r, g, b; 4..6 specular r, g, b.
constexpr int kColourPlanes = 7;

inline bool fits32(i64 v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Every value of the plane over the bounding box fits 32 bits (the extremes
// lie at the corners).
bool plane_fits32(i64 base, i64 dx, i64 dy, i64 w, i64 h) {
    if (!fits32(base) || !fits32(dx) || !fits32(dy)) return false;
    i64 cx = base + dx * w, cy = base + dy * h;
    return fits32(cx) && fits32(cy) && fits32(cx + dy * h);
}

// Lane offsets of a plane: {0, d, 2d, 3d}, {4d .. 7d} and the step 8d,
// in wrapping 32-bit arithmetic.
struct PlaneLanes {
    V lo, hi, step;
};

PlaneLanes lanes_of(i64 d) {
    u32 u = static_cast<u32>(d);
    auto s = [](u32 v) { return static_cast<int>(v); };
    return PlaneLanes{_mm_set_epi32(s(3 * u), s(2 * u), s(u), 0), _mm_set_epi32(s(7 * u), s(6 * u), s(5 * u), s(4 * u)),
                      _mm_set1_epi32(s(8 * u))};
}

template <TexKind K>
inline Quad decode_v(V raw) {
    if constexpr (K == TexKind::A4R4G4B4) {
        const V nib = splat16(15);
        auto x17 = [](V c) { return _mm_or_si128(_mm_slli_epi16(c, 4), c); };
        return Quad{x17(_mm_srli_epi16(raw, 12)), x17(_mm_and_si128(_mm_srli_epi16(raw, 8), nib)),
                    x17(_mm_and_si128(_mm_srli_epi16(raw, 4), nib)), x17(_mm_and_si128(raw, nib))};
    } else {
        const V five = splat16(31);
        return Quad{_mm_and_si128(_mm_srai_epi16(raw, 15), splat16(255)), widen5_v(_mm_and_si128(_mm_srli_epi16(raw, 10), five)),
                    widen5_v(_mm_and_si128(_mm_srli_epi16(raw, 5), five)), widen5_v(_mm_and_si128(raw, five))};
    }
}

// 0 .. hi in 32-bit lanes.
inline V clamp_lanes(V x, V hi) {
    x = _mm_and_si128(x, _mm_cmpgt_epi32(x, zero_v()));
    V over = _mm_cmpgt_epi32(x, hi);
    return _mm_or_si128(_mm_and_si128(over, hi), _mm_andnot_si128(over, x));
}

// Four texel offsets (in texels from the first) from texel coordinates in
// 32-bit lanes. Wrapping reads only the coordinates' low bits, which wrapping
// 32-bit arithmetic keeps exact; clamped coordinates fit 32 bits (checked
// per triangle).
inline V texel_offsets(V s, V t, const SpanDraw& d) {
    V x = _mm_srai_epi32(s, kFrac), y = _mm_srai_epi32(t, kFrac);
    x = d.clamp_u ? clamp_lanes(x, d.mask_u) : _mm_and_si128(x, d.mask_u);
    y = d.clamp_v ? clamp_lanes(y, d.mask_v) : _mm_and_si128(y, d.mask_v);
    return _mm_madd_epi16(_mm_or_si128(y, _mm_slli_epi32(x, 16)), d.pitch_pair);  // y × pitch + x
}

// The colour planes by number: 0..3 diffuse a, r, g, b; 4..6 specular r, g, b.
constexpr i64 Interp::*kPlane[kColourPlanes] = {&Interp::a, &Interp::r, &Interp::g, &Interp::b,
                                                &Interp::sr, &Interp::sg, &Interp::sb};

// Calls f with the number of each colour plane read, as a constant.
template <class F>
inline void for_planes(bool diffuse, bool specular, F&& f) {
    using std::integral_constant;
    if (diffuse) {
        f(integral_constant<int, 0>{});
        f(integral_constant<int, 1>{});
        f(integral_constant<int, 2>{});
        f(integral_constant<int, 3>{});
    }
    if (specular) {
        f(integral_constant<int, 4>{});
        f(integral_constant<int, 5>{});
        f(integral_constant<int, 6>{});
    }
}

// Draws one triangle on the span path (the texture's kind compiled in).
template <TexKind K>
void triangle_span(const Target& t, const Pipe& p, const SpanDraw& d, const Tri& tri) {
    const bool use_diff = p.diffuse_planes, use_spec = p.specular_planes;
    auto planes = [&](auto&& f) { for_planes(use_diff, use_spec, f); };
    const i64 bw = tri.right - tri.left, bh = tri.bottom - tri.top;
    bool fit = true;
    planes([&](auto c) { fit = fit && plane_fits32(tri.base.*kPlane[c], tri.dx.*kPlane[c], tri.dy.*kPlane[c], bw, bh); });
    if (!fit) {
        triangle_reference(t, p, tri);
        return;
    }
    if constexpr (K != TexKind::None) {
        if ((d.clamp_u && !plane_fits32(tri.base.s, tri.dx.s, tri.dy.s, bw, bh)) ||
            (d.clamp_v && !plane_fits32(tri.base.t, tri.dx.t, tri.dy.t, bw, bh))) {
            triangle_reference(t, p, tri);
            return;
        }
    }
    // Colours that do not change along a row (flat shading, one colour per
    // triangle) are worked out once per row, and once per triangle when
    // they do not change at all.
    bool row_constant = true, tri_constant = true;
    planes([&](auto c) {
        row_constant = row_constant && tri.dx.*kPlane[c] == 0;
        tri_constant = tri_constant && tri.dy.*kPlane[c] == 0;
    });
    tri_constant = tri_constant && row_constant;
    // Only the planes read are stepped; colours not read stay 0.
    PlaneLanes lanes[kColourPlanes];
    i64 row[kColourPlanes];
    V colour[kColourPlanes], lane_lo[kColourPlanes], lane_hi[kColourPlanes];
    for_planes(true, true, [&](auto c) {  // one store each, not a memset
        row[c] = 0;
        colour[c] = lane_lo[c] = lane_hi[c] = lanes[c].lo = lanes[c].hi = lanes[c].step = zero_v();
    });
    planes([&](auto c) {
        row[c] = tri.base.*kPlane[c];
        if (!row_constant) lanes[c] = lanes_of(tri.dx.*kPlane[c]);
        else if (tri_constant) colour[c] = splat16(static_cast<int>(clamp8(row[c])));
    });
    const bool depth = p.depth && t.depth;
    const bool depth_lanes = depth && plane_fits32(tri.base.z, tri.dx.z, tri.dy.z, bw, bh);
    const PlaneLanes z_lanes = depth_lanes ? lanes_of(tri.dx.z) : PlaneLanes{};
    PlaneLanes s_lanes{}, t_lanes{};
    if constexpr (K != TexKind::None) {
        s_lanes = lanes_of(tri.dx.s);
        t_lanes = lanes_of(tri.dx.t);
    }
    i64 row_s = tri.base.s, row_t = tri.base.t, row_z = tri.base.z;
    const V iota = _mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0);
    const Quad white = splat_argb(0xFFFFFFFFu);
    const u16* const texels = K != TexKind::None ? reinterpret_cast<const u16*>(p.tex->pixels) : nullptr;

    EdgeWalk walks[3] = {walk_of(tri.e[0], tri.top), walk_of(tri.e[1], tri.top), walk_of(tri.e[2], tri.top)};
    for (i32 y = tri.top; y <= tri.bottom; ++y) {
        i64 lo = tri.left, hi = tri.right;
        for (EdgeWalk& w : walks) {
            if (w.kind == EdgeWalk::Lower) lo = std::max(lo, w.q);
            else if (w.kind == EdgeWalk::Upper) hi = std::min(hi, w.q);
            else if (w.c - w.bias < 0) hi = lo - 1;
            advance(w);
        }
        if (lo <= hi) {
            const i32 x0 = static_cast<i32>(lo), n = static_cast<i32>(hi - lo + 1);
            const i64 ix = x0 - tri.left;
            if (!tri_constant) {
                planes([&](auto c) {
                    if (row_constant) {
                        colour[c] = splat16(static_cast<int>(clamp8(row[c])));
                    } else {
                        V v = _mm_set1_epi32(static_cast<int>(static_cast<u32>(row[c] + tri.dx.*kPlane[c] * ix)));
                        lane_lo[c] = _mm_add_epi32(v, lanes[c].lo);
                        lane_hi[c] = _mm_add_epi32(v, lanes[c].hi);
                    }
                });
            }
            V s_lo{}, s_hi{}, t_lo{}, t_hi{};
            if constexpr (K != TexKind::None) {
                V s = _mm_set1_epi32(static_cast<int>(static_cast<u32>(row_s + tri.dx.s * ix)));
                V tc = _mm_set1_epi32(static_cast<int>(static_cast<u32>(row_t + tri.dx.t * ix)));
                s_lo = _mm_add_epi32(s, s_lanes.lo);
                s_hi = _mm_add_epi32(s, s_lanes.hi);
                t_lo = _mm_add_epi32(tc, t_lanes.lo);
                t_hi = _mm_add_epi32(tc, t_lanes.hi);
            }
            i64 z = row_z + tri.dx.z * ix;
            V z_lo{}, z_hi{};
            if (depth_lanes) {
                const V zr = _mm_set1_epi32(static_cast<int>(static_cast<u32>(z)));
                z_lo = _mm_add_epi32(zr, z_lanes.lo);
                z_hi = _mm_add_epi32(zr, z_lanes.hi);
            }
            u16* dst = pixel_at(t, x0, y);
            u32* zb = depth ? t.depth + static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x0) : nullptr;
            for (i32 i = 0; i < n; i += 8, dst += 8) {
                const int m = std::min(8, n - i);
                V pass = _mm_cmplt_epi16(iota, splat16(m));
                // Texels: all eight lanes (addressing keeps every fetch
                // inside the texture; lanes past the run are masked).
                Quad tex = white;
                if constexpr (K != TexKind::None) {
                    alignas(16) i32 at[8];
                    _mm_store_si128(reinterpret_cast<V*>(at), texel_offsets(s_lo, t_lo, d));
                    V rv = _mm_cvtsi32_si128(texels[at[0]]);
                    rv = _mm_insert_epi16(rv, texels[at[1]], 1);
                    rv = _mm_insert_epi16(rv, texels[at[2]], 2);
                    rv = _mm_insert_epi16(rv, texels[at[3]], 3);
                    if (m > 4) {  // a short run leaves the upper lanes 0, masked
                        _mm_store_si128(reinterpret_cast<V*>(at + 4), texel_offsets(s_hi, t_hi, d));
                        rv = _mm_insert_epi16(rv, texels[at[4]], 4);
                        rv = _mm_insert_epi16(rv, texels[at[5]], 5);
                        rv = _mm_insert_epi16(rv, texels[at[6]], 6);
                        rv = _mm_insert_epi16(rv, texels[at[7]], 7);
                    }
                    s_lo = _mm_add_epi32(s_lo, s_lanes.step);
                    s_hi = _mm_add_epi32(s_hi, s_lanes.step);
                    t_lo = _mm_add_epi32(t_lo, t_lanes.step);
                    t_hi = _mm_add_epi32(t_hi, t_lanes.step);
                    if (d.key) pass = _mm_andnot_si128(_mm_cmpeq_epi16(rv, d.key_value), pass);
                    tex = decode_v<K>(rv);
                }
                // Interpolated colours.
                if (!row_constant) {
                    planes([&](auto c) {
                        colour[c] = clamp8_v(lane_lo[c], lane_hi[c]);
                        lane_lo[c] = _mm_add_epi32(lane_lo[c], lanes[c].step);
                        lane_hi[c] = _mm_add_epi32(lane_hi[c], lanes[c].step);
                    });
                }
                // Stage 0.
                V r, g, b, a;
                if (d.colour == Stage::Generic) {
                    Quad src[4];
                    src[kSrcTexture] = tex;
                    src[kSrcDiffuse] = Quad{colour[0], colour[1], colour[2], colour[3]};
                    src[kSrcSpecular] = Quad{zero_v(), colour[4], colour[5], colour[6]};
                    src[kSrcFactor] = d.factor;
                    if (p.cop == D3DTOP_DISABLE) {
                        r = src[kSrcDiffuse].r;
                        g = src[kSrcDiffuse].g;
                        b = src[kSrcDiffuse].b;
                    } else {
                        Quad x = arg_quad(d.c1, src), yq = arg_quad(d.c2, src);
                        r = combine_v(p.cop, x.r, yq.r);
                        g = combine_v(p.cop, x.g, yq.g);
                        b = combine_v(p.cop, x.b, yq.b);
                    }
                    if (p.aop == D3DTOP_DISABLE) a = src[kSrcDiffuse].a;
                    else a = combine_v(p.aop, arg_quad(d.a1, src).a, arg_quad(d.a2, src).a);
                } else {
                    switch (d.colour) {
                        case Stage::Tex:
                            r = tex.r;
                            g = tex.g;
                            b = tex.b;
                            break;
                        case Stage::Diff:
                            r = colour[1];
                            g = colour[2];
                            b = colour[3];
                            break;
                        default:
                            r = mul255_v(tex.r, colour[1]);
                            g = mul255_v(tex.g, colour[2]);
                            b = mul255_v(tex.b, colour[3]);
                            break;
                    }
                    switch (d.alpha) {
                        case Stage::Tex: a = tex.a; break;
                        case Stage::Diff: a = colour[0]; break;
                        default: a = mul255_v(tex.a, colour[0]); break;
                    }
                }
                if (p.specular) {
                    r = min255(_mm_add_epi16(r, colour[4]));
                    g = min255(_mm_add_epi16(g, colour[5]));
                    b = min255(_mm_add_epi16(b, colour[6]));
                }
                if (p.alpha_test) pass = _mm_and_si128(pass, compare_v(p.alpha_func, a, d.alpha_ref));
                // Depth: in lanes where the depth plane fits 32 bits, else
                // lane by lane.
                if (depth && depth_lanes) {
                    const V one = _mm_set1_epi32(static_cast<int>(kDepthOne));
                    const V zv_lo = clamp_lanes(z_lo, one), zv_hi = clamp_lanes(z_hi, one);
                    z_lo = _mm_add_epi32(z_lo, z_lanes.step);
                    z_hi = _mm_add_epi32(z_hi, z_lanes.step);
                    u32* const zp = zb + i;
                    alignas(16) u32 zpart[8] = {};
                    const bool whole_z = x0 + i + 8 <= t.width;
                    if (!whole_z)
                        for (int j = 0; j < m; ++j) zpart[j] = zp[j];
                    const u32* zsrc = whole_z ? zp : zpart;
                    const V zr_lo = _mm_loadu_si128(reinterpret_cast<const V*>(zsrc));
                    const V zr_hi = _mm_loadu_si128(reinterpret_cast<const V*>(zsrc + 4));
                    pass = _mm_and_si128(pass, _mm_packs_epi32(compare_v<LanesU32>(p.zfunc, zv_lo, zr_lo),
                                                               compare_v<LanesU32>(p.zfunc, zv_hi, zr_hi)));
                    if (p.zwrite) {
                        const V keep_lo = _mm_unpacklo_epi16(pass, pass), keep_hi = _mm_unpackhi_epi16(pass, pass);
                        const V out_lo = _mm_or_si128(_mm_and_si128(keep_lo, zv_lo), _mm_andnot_si128(keep_lo, zr_lo));
                        const V out_hi = _mm_or_si128(_mm_and_si128(keep_hi, zv_hi), _mm_andnot_si128(keep_hi, zr_hi));
                        u32* zdst = whole_z ? zp : zpart;
                        _mm_storeu_si128(reinterpret_cast<V*>(zdst), out_lo);
                        _mm_storeu_si128(reinterpret_cast<V*>(zdst + 4), out_hi);
                        if (!whole_z)
                            for (int j = 0; j < m; ++j) zp[j] = zpart[j];
                    }
                } else if (depth) {
                    alignas(16) u16 keep[8];
                    _mm_store_si128(reinterpret_cast<V*>(keep), pass);
                    for (int j = 0; j < m; ++j, z += tri.dx.z) {
                        if (!keep[j]) continue;
                        u32 zv = depth_value(z);
                        u32& zr = zb[i + j];
                        if (!compare(p.zfunc, zv, zr)) keep[j] = 0;
                        else if (p.zwrite) zr = zv;
                    }
                    pass = _mm_load_si128(reinterpret_cast<const V*>(keep));
                }
                if (_mm_movemask_epi8(pass) == 0) continue;
                // Blend and write. A chunk within the row is read and written
                // whole, its lanes outside the run rewritten unchanged.
                const bool whole = x0 + i + 8 <= t.width;
                alignas(16) u16 part[8] = {};
                if (!whole)
                    for (int j = 0; j < m; ++j) part[j] = dst[j];
                V old = whole ? _mm_loadu_si128(reinterpret_cast<const V*>(dst)) : _mm_load_si128(reinterpret_cast<const V*>(part));
                V out;
                if (d.blend == BlendKind::None) {
                    out = pack555(r, g, b);
                } else {
                    const V five = splat16(31);
                    V dr = widen5_v(_mm_and_si128(_mm_srli_epi16(old, 10), five));
                    V dg = widen5_v(_mm_and_si128(_mm_srli_epi16(old, 5), five));
                    V db = widen5_v(_mm_and_si128(old, five));
                    if (d.blend == BlendKind::Alpha) {
                        const V ia = inv8(a);
                        auto mix = [&](V sc, V dc) { return min255(_mm_add_epi16(mul255_v(sc, a), mul255_v(dc, ia))); };
                        out = pack555(mix(r, dr), mix(g, dg), mix(b, db));
                    } else {
                        auto mix = [&](V sc, V dc) {
                            return min255(_mm_add_epi16(blend_term(p.sb, sc, sc, a, dc), blend_term(p.db, dc, sc, a, dc)));
                        };
                        out = pack555(mix(r, dr), mix(g, dg), mix(b, db));
                    }
                }
                out = _mm_or_si128(_mm_and_si128(pass, out), _mm_andnot_si128(pass, old));
                if (whole) {
                    _mm_storeu_si128(reinterpret_cast<V*>(dst), out);
                } else {
                    _mm_store_si128(reinterpret_cast<V*>(part), out);
                    for (int j = 0; j < m; ++j) dst[j] = part[j];
                }
            }
        }
        planes([&](auto c) { row[c] += tri.dy.*kPlane[c]; });
        row_s += tri.dy.s;
        row_t += tri.dy.t;
        row_z += tri.dy.z;
    }
}

using SpanTriangleFn = void (*)(const Target&, const Pipe&, const SpanDraw&, const Tri&);

SpanTriangleFn span_fn(const Pipe& p) {
    switch (p.tex ? p.kind : TexKind::None) {
        case TexKind::A4R4G4B4: return triangle_span<TexKind::A4R4G4B4>;
        case TexKind::A1R5G5B5: return triangle_span<TexKind::A1R5G5B5>;
        default: return triangle_span<TexKind::None>;
    }
}

// ---------------------------------------------------------------------------
// Lines and points.

void line(const Target& t, const Pipe& p, const TLVertex& v0, const TLVertex& v1) {
    Snapped a, b;
    if (!snap(v0, a) || !snap(v1, b)) return;
    i64 dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0) return;
    double tw = p.tex ? p.tex->width : 1.0, th = p.tex ? p.tex->height : 1.0;
    VertexValues q0 = values_of(v0, tw, th), q1 = values_of(p.flat ? v0 : v1, tw, th);
    if (p.flat) {
        VertexValues uv1 = values_of(v1, tw, th);
        q1.s = uv1.s;
        q1.t = uv1.t;
        q1.z = uv1.z;
    }
    bool xmajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    i64 major0 = xmajor ? a.x : a.y, dmajor = xmajor ? dx : dy;
    i64 minor0 = xmajor ? a.y : a.x, dminor = xmajor ? dy : dx;
    i64 limit = xmajor ? t.width - 1 : t.height - 1;
    // Pixels along the major axis, the last one excluded.
    i64 first, last, step;
    if (dmajor > 0) {
        first = ceil_div(major0, kSub);
        last = ceil_div(major0 + dmajor, kSub) - 1;
        step = 1;
        first = std::max<i64>(first, 0);
        last = std::min(last, limit);
    } else {
        first = floor_div(major0, kSub);
        last = floor_div(major0 + dmajor, kSub) + 1;
        step = -1;
        first = std::min(first, limit);
        last = std::max<i64>(last, 0);
    }
    if ((last - first) * step < 0) return;
    for (i64 m = first;; m += step) {
        i64 along = m * kSub - major0;  // in 1/256 pixel, same sign as dmajor
        i64 num = dminor * along, den = dmajor;
        if (den < 0) {
            num = -num;
            den = -den;
        }
        i64 minor = minor0 + floor_div(num, den);
        i64 mn = floor_div(minor + kSub / 2, kSub);
        i64 px = xmajor ? m : mn, py = xmajor ? mn : m;
        if (px >= 0 && py >= 0 && px < t.width && py < t.height) {
            double f = static_cast<double>(along) / static_cast<double>(dmajor);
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
        if (m == last) break;
    }
}

void point(const Target& t, const Pipe& p, const TLVertex& v) {
    Snapped s;
    if (!snap(v, s)) return;
    i64 x = floor_div(s.x + kSub / 2, kSub), y = floor_div(s.y + kSub / 2, kSub);
    if (x < 0 || y < 0 || x >= t.width || y >= t.height) return;
    double tw = p.tex ? p.tex->width : 1.0, th = p.tex ? p.tex->height : 1.0;
    VertexValues q = values_of(v, tw, th);
    Interp in{to_fixed(q.a), to_fixed(q.r), to_fixed(q.g), to_fixed(q.b), to_fixed(q.sr), to_fixed(q.sg),
              to_fixed(q.sb), to_fixed(q.s), to_fixed(q.t), to_fixed(q.z)};
    pixel_reference(p, t, static_cast<i32>(x), static_cast<i32>(y), in);
}

u32 g_span_path_draws = 0;

}  // namespace

u32 span_path_draws() { return g_span_path_draws; }

void draw(const Target& target, const States& states, const Texture* texture, u32 primitive_type,
          const TLVertex* v, u32 count, bool reference) {
    if (!target.pixels || target.width <= 0 || target.height <= 0 || !v) return;
    Pipe p = make_pipe(states, texture);
    switch (primitive_type) {
        case D3DPT_POINTLIST:
            for (u32 i = 0; i < count; ++i) point(target, p, v[i]);
            return;
        case D3DPT_LINELIST:
            for (u32 i = 0; i + 1 < count; i += 2) line(target, p, v[i], v[i + 1]);
            return;
        case D3DPT_LINESTRIP:
            for (u32 i = 0; i + 1 < count; ++i) line(target, p, v[i], v[i + 1]);
            return;
        default: break;
    }
    SpanDraw sd;
    SpanTriangleFn span = !reference && choose_span(p, sd) ? span_fn(p) : nullptr;
    if (span) ++g_span_path_draws;
    auto one = [&](const TLVertex* a, const TLVertex* b, const TLVertex* c, bool odd) {
        Tri tri;
        if (!setup(target, p, a, b, c, odd, tri)) return;
        if (span) span(target, p, sd, tri);
        else triangle_reference(target, p, tri);
    };
    switch (primitive_type) {
        case D3DPT_TRIANGLELIST:
            for (u32 i = 0; i + 2 < count; i += 3) one(&v[i], &v[i + 1], &v[i + 2], false);
            break;
        case D3DPT_TRIANGLESTRIP:
            for (u32 i = 0; i + 2 < count; ++i) one(&v[i], &v[i + 1], &v[i + 2], (i & 1) != 0);
            break;
        case D3DPT_TRIANGLEFAN:
            for (u32 i = 1; i + 1 < count; ++i) one(&v[0], &v[i], &v[i + 1], false);
            break;
        default: break;
    }
}

}  // namespace host::raster
