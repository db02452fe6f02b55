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

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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

inline void add(Interp& v, const Interp& d) {
    v.a += d.a; v.r += d.r; v.g += d.g; v.b += d.b;
    v.sr += d.sr; v.sg += d.sg; v.sb += d.sb;
    v.s += d.s; v.t += d.t; v.z += d.z;
}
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

VertexValues values_of(const TLVertex& v, double tw, double th) {
    VertexValues o;
    o.a = static_cast<double>(v.diffuse >> 24) * kFracOne + 32768.0;
    o.r = static_cast<double>((v.diffuse >> 16) & 255) * kFracOne + 32768.0;
    o.g = static_cast<double>((v.diffuse >> 8) & 255) * kFracOne + 32768.0;
    o.b = static_cast<double>(v.diffuse & 255) * kFracOne + 32768.0;
    o.sr = static_cast<double>((v.specular >> 16) & 255) * kFracOne + 32768.0;
    o.sg = static_cast<double>((v.specular >> 8) & 255) * kFracOne + 32768.0;
    o.sb = static_cast<double>(v.specular & 255) * kFracOne + 32768.0;
    o.s = static_cast<double>(v.u) * tw * kFracOne;
    o.t = static_cast<double>(v.v) * th * kFracOne;
    o.z = static_cast<double>(v.z) * static_cast<double>(kDepthOne);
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

inline u32 arg_value(const ArgSel& a, u32 tex, u32 diff, u32 spec, u32 tf) {
    u32 v;
    switch (a.sel) {
        case D3DTA_TEXTURE: v = tex; break;
        case D3DTA_TFACTOR: v = tf; break;
        case D3DTA_SPECULAR: v = spec; break;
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
    u32 spec = clamp8(in.sr) << 16 | clamp8(in.sg) << 8 | clamp8(in.sb);
    u32 rgb;
    if (p.cop == D3DTOP_DISABLE) {
        rgb = diff & 0xFFFFFF;
    } else {
        u32 x = arg_value(p.c1, tex, diff, spec, p.tfactor);
        u32 y = arg_value(p.c2, tex, diff, spec, p.tfactor);
        rgb = combine(p.cop, ch(x, 16), ch(y, 16)) << 16 | combine(p.cop, ch(x, 8), ch(y, 8)) << 8 |
              combine(p.cop, ch(x, 0), ch(y, 0));
    }
    u32 alpha;
    if (p.aop == D3DTOP_DISABLE) {
        alpha = diff >> 24;
    } else {
        u32 x = arg_value(p.a1, tex, diff, spec, p.tfactor);
        u32 y = arg_value(p.a2, tex, diff, spec, p.tfactor);
        alpha = combine(p.aop, x >> 24, y >> 24);
    }
    if (p.specular) {
        rgb = sat8(ch(rgb, 16) + ch(spec, 16)) << 16 | sat8(ch(rgb, 8) + ch(spec, 8)) << 8 |
              sat8(ch(rgb, 0) + ch(spec, 0));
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

bool snap(const TLVertex& v, Snapped& out) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
    if (std::fabs(v.x) > kMaxCoord || std::fabs(v.y) > kMaxCoord) return false;
    out.x = std::llround(static_cast<double>(v.x) * static_cast<double>(kSub));
    out.y = std::llround(static_cast<double>(v.y) * static_cast<double>(kSub));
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

    // Attribute planes.
    double tw = p.tex ? p.tex->width : 1.0, th = p.tex ? p.tex->height : 1.0;
    VertexValues a0 = values_of(*vert[0], tw, th), a1 = values_of(*vert[1], tw, th), a2 = values_of(*vert[2], tw, th);
    if (p.flat) {
        // Flat shading: the colours of the strip triangle's first vertex.
        VertexValues f = values_of(*v0, tw, th);
        a0.a = a1.a = a2.a = f.a;
        a0.r = a1.r = a2.r = f.r;
        a0.g = a1.g = a2.g = f.g;
        a0.b = a1.b = a2.b = f.b;
        a0.sr = a1.sr = a2.sr = f.sr;
        a0.sg = a1.sg = a2.sg = f.sg;
        a0.sb = a1.sb = a2.sb = f.sb;
    }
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
    plane(a0.a, a1.a, a2.a, tri.base.a, tri.dx.a, tri.dy.a);
    plane(a0.r, a1.r, a2.r, tri.base.r, tri.dx.r, tri.dy.r);
    plane(a0.g, a1.g, a2.g, tri.base.g, tri.dx.g, tri.dy.g);
    plane(a0.b, a1.b, a2.b, tri.base.b, tri.dx.b, tri.dy.b);
    // Planes nothing reads stay 0.
    tri.base.sr = tri.base.sg = tri.base.sb = tri.base.s = tri.base.t = tri.base.z = 0;
    tri.dx.sr = tri.dx.sg = tri.dx.sb = tri.dx.s = tri.dx.t = tri.dx.z = 0;
    tri.dy.sr = tri.dy.sg = tri.dy.sb = tri.dy.s = tri.dy.t = tri.dy.z = 0;
    if (p.specular || p.c1.sel == D3DTA_SPECULAR || p.c2.sel == D3DTA_SPECULAR || p.a1.sel == D3DTA_SPECULAR ||
        p.a2.sel == D3DTA_SPECULAR) {
        plane(a0.sr, a1.sr, a2.sr, tri.base.sr, tri.dx.sr, tri.dy.sr);
        plane(a0.sg, a1.sg, a2.sg, tri.base.sg, tri.dx.sg, tri.dy.sg);
        plane(a0.sb, a1.sb, a2.sb, tri.base.sb, tri.dx.sb, tri.dy.sb);
    }
    if (p.tex) {
        plane(a0.s, a1.s, a2.s, tri.base.s, tri.dx.s, tri.dy.s);
        plane(a0.t, a1.t, a2.t, tri.base.t, tri.dx.t, tri.dy.t);
    }
    if (p.depth && t.depth) plane(a0.z, a1.z, a2.z, tri.base.z, tri.dx.z, tri.dy.z);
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
// The span paths. A span function shades one run into source colours and a
// pass mask; the depth and blend stages follow, each chosen per draw.

enum class Src : u8 { Texture, Diffuse, Modulate };

struct SpanBuffers {
    u32 argb[kMaxSpan];
    u8 pass[kMaxSpan];
};

using ShadeSpanFn = void (*)(const Pipe&, Interp, const Interp&, i32 n, SpanBuffers&);
using WriteSpanFn = void (*)(const Pipe&, u16* dst, i32 n, const SpanBuffers&);

template <TexKind K>
inline bool fetch_fast(const Pipe& p, i64 s, i64 t, u32& argb) {
    if constexpr (K == TexKind::None) {
        (void)p, (void)s, (void)t;
        argb = 0xFFFFFFFFu;
        return true;
    } else {
        const Texture& tx = *p.tex;
        i64 x = s >> kFrac, y = t >> kFrac;
        // Wrap (power-of-two sizes) or clamp, per axis.
        if (p.addr_u == D3DTADDRESS_CLAMP) x = x < 0 ? 0 : (x >= tx.width ? tx.width - 1 : x);
        else x &= tx.width - 1;
        if (p.addr_v == D3DTADDRESS_CLAMP) y = y < 0 ? 0 : (y >= tx.height ? tx.height - 1 : y);
        else y &= tx.height - 1;
        u32 raw = reinterpret_cast<const u16*>(tx.pixels + y * tx.pitch)[x];
        if (keyed(p, raw)) return false;
        argb = K == TexKind::A4R4G4B4 ? decode_4444(raw) : decode_1555(raw);
        return true;
    }
}

template <Src S>
inline u32 pick(u32 tex, u32 diff, int shift) {
    if constexpr (S == Src::Texture) return ch(tex, shift);
    else if constexpr (S == Src::Diffuse) return ch(diff, shift);
    else return mul255(ch(tex, shift), ch(diff, shift));
}

template <TexKind K, Src C, Src A, bool Spec>
void shade_span(const Pipe& p, Interp v, const Interp& d, i32 n, SpanBuffers& out) {
    const bool atest = p.alpha_test;
    i64 ca = v.a, cr = v.r, cg = v.g, cb = v.b, sr = v.sr, sg = v.sg, sb = v.sb, s = v.s, t = v.t;
    for (i32 i = 0; i < n; ++i) {
        u32 tex;
        bool keep = fetch_fast<K>(p, s, t, tex);
        if constexpr (K != TexKind::None) {
            s += d.s;
            t += d.t;
        }
        u32 diff = clamp8(ca) << 24 | clamp8(cr) << 16 | clamp8(cg) << 8 | clamp8(cb);
        ca += d.a;
        cr += d.r;
        cg += d.g;
        cb += d.b;
        u32 r = pick<C>(tex, diff, 16), g = pick<C>(tex, diff, 8), b = pick<C>(tex, diff, 0);
        u32 a = pick<A>(tex, diff, 24);
        if constexpr (Spec) {
            r = sat8(r + clamp8(sr));
            g = sat8(g + clamp8(sg));
            b = sat8(b + clamp8(sb));
            sr += d.sr;
            sg += d.sg;
            sb += d.sb;
        }
        if (atest && !compare(p.alpha_func, a, p.alpha_ref)) keep = false;
        out.argb[i] = a << 24 | r << 16 | g << 8 | b;
        out.pass[i] = keep;
    }
}

template <u32 SB, u32 DB>
void write_span(const Pipe& p, u16* dst, i32 n, const SpanBuffers& in) {
    for (i32 i = 0; i < n; ++i) {
        if (!in.pass[i]) continue;
        u32 src = in.argb[i];
        if constexpr (SB == D3DBLEND_ONE && DB == D3DBLEND_ZERO) {
            (void)p;
            dst[i] = argb_to_rgb555(src);
        } else {
            u32 sbf = SB ? SB : p.sb, dbf = DB ? DB : p.db;
            u32 dc = rgb555_to_argb(dst[i]);
            u32 sa = src >> 24;
            u32 r = blend_channel(sbf, dbf, ch(src, 16), sa, ch(dc, 16));
            u32 g = blend_channel(sbf, dbf, ch(src, 8), sa, ch(dc, 8));
            u32 b = blend_channel(sbf, dbf, ch(src, 0), sa, ch(dc, 0));
            dst[i] = argb_to_rgb555(r << 16 | g << 8 | b);
        }
    }
}

void depth_span(const Pipe& p, u32* zb, i64 z, i64 dz, i32 n, SpanBuffers& buf) {
    for (i32 i = 0; i < n; ++i, z += dz) {
        if (!buf.pass[i]) continue;
        u32 zv = depth_value(z);
        if (!compare(p.zfunc, zv, zb[i])) {
            buf.pass[i] = 0;
            continue;
        }
        if (p.zwrite) zb[i] = zv;
    }
}

// Maps a stage-0 operation to a span source; false when it needs the
// reference path.
bool source_of(u32 op, const ArgSel& a1, const ArgSel& a2, bool textured, Src& out) {
    auto plain = [](const ArgSel& a, Src& s) {
        if (a.complement || a.replicate) return false;
        if (a.sel == D3DTA_TEXTURE) s = Src::Texture;
        else if (a.sel == D3DTA_DIFFUSE || a.sel == D3DTA_CURRENT) s = Src::Diffuse;
        else return false;
        return true;
    };
    Src s1, s2;
    switch (op) {
        case D3DTOP_DISABLE: out = Src::Diffuse; break;
        case D3DTOP_SELECTARG1:
            if (!plain(a1, out)) return false;
            break;
        case D3DTOP_SELECTARG2:
            if (!plain(a2, out)) return false;
            break;
        case D3DTOP_MODULATE:
            if (!plain(a1, s1) || !plain(a2, s2)) return false;
            if (s1 == s2) return false;  // a source squared: reference path
            out = Src::Modulate;
            break;
        default: return false;
    }
    if (!textured) {
        if (out == Src::Texture) return false;  // a missing texture reads white: reference path
        if (out == Src::Modulate) out = Src::Diffuse;  // white × diffuse = diffuse exactly
    }
    return true;
}

template <TexKind K, bool Spec>
ShadeSpanFn shade_fn(Src c, Src a) {
    constexpr Src T = Src::Texture, D = Src::Diffuse, M = Src::Modulate;
    static const ShadeSpanFn table[3][3] = {
        {shade_span<K, T, T, Spec>, shade_span<K, T, D, Spec>, shade_span<K, T, M, Spec>},
        {shade_span<K, D, T, Spec>, shade_span<K, D, D, Spec>, shade_span<K, D, M, Spec>},
        {shade_span<K, M, T, Spec>, shade_span<K, M, D, Spec>, shade_span<K, M, M, Spec>},
    };
    return table[static_cast<int>(c)][static_cast<int>(a)];
}

template <TexKind K>
ShadeSpanFn shade_fn(Src c, Src a, bool spec) {
    return spec ? shade_fn<K, true>(c, a) : shade_fn<K, false>(c, a);
}

bool is_pow2(i32 v) { return v > 0 && (v & (v - 1)) == 0; }

// Chooses the span functions for a draw; false when the reference path must
// draw it.
bool choose_fast(const Pipe& p, ShadeSpanFn& shade_out, WriteSpanFn& write_out) {
    bool textured = p.tex != nullptr;
    Src c, a;
    if (!source_of(p.cop, p.c1, p.c2, textured, c)) return false;
    if (p.aop == D3DTOP_DISABLE) a = Src::Diffuse;
    else if (!source_of(p.aop, p.a1, p.a2, textured, a)) return false;
    if (textured) {
        if (p.kind != TexKind::A4R4G4B4 && p.kind != TexKind::A1R5G5B5) return false;
        if (!is_pow2(p.tex->width) || !is_pow2(p.tex->height)) return false;
        for (u32 m : {p.addr_u, p.addr_v})
            if (m != D3DTADDRESS_WRAP && m != D3DTADDRESS_CLAMP) return false;
        if (p.key && p.key_range) return false;
        shade_out = p.kind == TexKind::A4R4G4B4 ? shade_fn<TexKind::A4R4G4B4>(c, a, p.specular)
                                                 : shade_fn<TexKind::A1R5G5B5>(c, a, p.specular);
    } else {
        if (c != Src::Diffuse || a != Src::Diffuse) return false;
        shade_out = p.specular ? shade_span<TexKind::None, Src::Diffuse, Src::Diffuse, true>
                              : shade_span<TexKind::None, Src::Diffuse, Src::Diffuse, false>;
    }
    if (!p.blend || (p.sb == D3DBLEND_ONE && p.db == D3DBLEND_ZERO)) write_out = write_span<D3DBLEND_ONE, D3DBLEND_ZERO>;
    else if (p.sb == D3DBLEND_SRCALPHA && p.db == D3DBLEND_INVSRCALPHA) write_out = write_span<D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA>;
    else if (p.sb == D3DBLEND_ONE && p.db == D3DBLEND_SRCALPHA) write_out = write_span<D3DBLEND_ONE, D3DBLEND_SRCALPHA>;
    else if (p.sb == D3DBLEND_SRCALPHA && p.db == D3DBLEND_ONE) write_out = write_span<D3DBLEND_SRCALPHA, D3DBLEND_ONE>;
    else if (p.sb == D3DBLEND_ONE && p.db == D3DBLEND_ONE) write_out = write_span<D3DBLEND_ONE, D3DBLEND_ONE>;
    else write_out = write_span<0, 0>;
    return true;
}

// One edge's bound on x, stepped from row to row without dividing: the
// bound is floor(m / s) with m changing by a constant per row, kept as a
// quotient and a remainder. Gives exactly row_span's bounds.
struct EdgeWalk {
    enum Kind : u8 { Lower, Upper, Flat } kind;
    i64 q, r, s, dq, dr;
    i64 c, dc, bias;  // flat edges: E = c, all or nothing
};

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
    w.q = floor_div(m, w.s);
    w.r = m - w.q * w.s;
    w.dq = floor_div(dm, w.s);
    w.dr = dm - w.dq * w.s;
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

void triangle_fast(const Target& t, const Pipe& p, const Tri& tri, ShadeSpanFn shade_fn_, WriteSpanFn write_fn,
                   SpanBuffers& buf) {
    EdgeWalk walks[3] = {walk_of(tri.e[0], tri.top), walk_of(tri.e[1], tri.top), walk_of(tri.e[2], tri.top)};
    for (i32 y = tri.top; y <= tri.bottom; ++y) {
        i64 lo = tri.left, hi = tri.right;
        for (EdgeWalk& w : walks) {
            if (w.kind == EdgeWalk::Lower) lo = std::max(lo, w.q);
            else if (w.kind == EdgeWalk::Upper) hi = std::min(hi, w.q);
            else if (w.c - w.bias < 0) hi = lo - 1;
            advance(w);
        }
        const i32 x0 = static_cast<i32>(lo), x1 = static_cast<i32>(std::max(hi, lo - 1));
        for (i32 xs = x0; xs <= x1; xs += kMaxSpan) {
            i32 n = std::min(x1 - xs + 1, kMaxSpan);
            Interp v = at(tri.base, tri.dx, tri.dy, xs - tri.left, y - tri.top);
            shade_fn_(p, v, tri.dx, n, buf);
            if (p.depth && t.depth)
                depth_span(p, t.depth + static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(xs), v.z,
                           tri.dx.z, n, buf);
            write_fn(p, pixel_at(t, xs, y), n, buf);
        }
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
    ShadeSpanFn shade_f = nullptr;
    WriteSpanFn write_f = nullptr;
    bool fast = !reference && choose_fast(p, shade_f, write_f);
    if (fast) ++g_span_path_draws;
    static thread_local SpanBuffers buf;
    auto one = [&](const TLVertex* a, const TLVertex* b, const TLVertex* c, bool odd) {
        Tri tri;
        if (!setup(target, p, a, b, c, odd, tri)) return;
        if (fast) triangle_fast(target, p, tri, shade_f, write_f, buf);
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
