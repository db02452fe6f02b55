// The Direct3D 7 device and its utility (D3DX) context: our own software
// rasterizer standing in for the drawing services the platform code expects.
//
// Objects are reference counted like the platform's COM objects: every
// getter that hands out an object adds a reference, release() drops one and
// returns the new count, and an object is destroyed at count 0. A surface
// bound with set_texture is held by the device until it is unbound.
//
// Numeric values of states, operations, blend factors, capability bits,
// pixel-format flags and result codes are the platform's own: game code and
// the platform layer store and compare them.
//
// Rasterization rules (fixed; the same bytes in debug and release builds):
//   - Vertex format 0x1C4 only (x, y, z, rhw, diffuse, specular, u, v), pre-
//     transformed; interpolation is affine (rhw is ignored).
//   - Positions snap to 1/256 pixel. Pixel centres lie at integer
//     coordinates; a pixel is covered when its centre is inside the triangle,
//     with a top-left fill rule on the edges, so abutting triangles cover
//     every pixel exactly once. Vertices beyond ±2^21 pixels or not finite
//     drop the triangle.
//   - Triangle strips: triangle i is vertices (i, i+1, i+2); culling takes the
//     odd triangles with their winding flipped; flat shading takes the colours
//     of vertex i (the first vertex of each strip triangle).
//   - Lines are one pixel wide, stepped along the major axis through pixel
//     centres, the last pixel of each segment excluded.
//   - Point sampling: texel = floor(u × width), floor(v × height), then the
//     address mode (wrap, mirror, clamp, border).
//   - Per pixel: texture → colour key → colour and alpha operations of stage 0
//     → specular add → alpha test → depth test → blend → 16-bit write.
//   - Channels are 8-bit. 5-bit channels widen as (c << 3) | (c >> 2), 4-bit
//     as c × 17; products are a × b / 255 rounded to nearest, so a white
//     diffuse leaves a texel unchanged; sums saturate at 255; the 16-bit
//     write keeps the top five bits of each channel (c >> 3).
//   - Stage 0 only; with no texture bound a texture argument reads opaque
//     white. Fog, dithering, filtering and mip-maps are stored, not applied.
//   - One depth buffer of 30-bit fixed point (0.0 .. 1.0), fed by z in both
//     the z- and the w-buffer mode (every vertex arrives with rhw 1.0).
//   - A source colour key matches a texel whose raw value equals the key's low
//     value (the high value counts only with DDCKEY_COLORSPACE).
// Every triangle is drawn by a span path chosen per draw from the states (in
// 256-bit lanes where the processor has AVX2, else 128-bit ones; two halves
// of a screen-aligned rectangle as one rectangle), lines and points by a
// stepping path, and the subtractive passes (invert, add, invert) as one
// pass where that gives the same bytes; a per-pixel reference path
// (d3d_set_reference_raster) gives the same bytes.
#pragma once
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "host/pixel_store.h"
#include "host/types.h"
#include "host/window.h"

namespace host {

// ---------------------------------------------------------------------------
// Results.
using HResult = i32;
inline constexpr HResult D3D_OK = 0;
inline constexpr HResult DD_OK = 0;
inline constexpr HResult DDERR_GENERIC = static_cast<i32>(0x80004005u);
inline constexpr HResult DDERR_INVALIDPARAMS = static_cast<i32>(0x80070057u);
inline constexpr HResult DDERR_OUTOFMEMORY = static_cast<i32>(0x8007000Eu);
inline constexpr HResult DDERR_SURFACEBUSY = static_cast<i32>(0x887601B8u);
inline constexpr HResult DDERR_NOTLOCKED = static_cast<i32>(0x887602E6u);
inline constexpr HResult DDERR_WRONGMODE = static_cast<i32>(0x887601AEu);
inline constexpr HResult DDERR_SURFACELOST = static_cast<i32>(0x887601C2u);
inline constexpr HResult DDERR_NOCOLORKEY = static_cast<i32>(0x887600D7u);
inline constexpr HResult D3DERR_INVALIDCALL = static_cast<i32>(0x8876086Cu);
inline constexpr HResult D3DXERR_NOTINITIALIZED = static_cast<i32>(0x88760BB8u);
inline constexpr bool succeeded(HResult r) { return r >= 0; }

// ---------------------------------------------------------------------------
// Render states (D3DRENDERSTATE_*).
inline constexpr u32 D3DRENDERSTATE_ANTIALIAS = 2;
inline constexpr u32 D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4;
inline constexpr u32 D3DRENDERSTATE_ZENABLE = 7;
inline constexpr u32 D3DRENDERSTATE_FILLMODE = 8;
inline constexpr u32 D3DRENDERSTATE_SHADEMODE = 9;
inline constexpr u32 D3DRENDERSTATE_ZWRITEENABLE = 14;
inline constexpr u32 D3DRENDERSTATE_ALPHATESTENABLE = 15;
inline constexpr u32 D3DRENDERSTATE_LASTPIXEL = 16;
inline constexpr u32 D3DRENDERSTATE_SRCBLEND = 19;
inline constexpr u32 D3DRENDERSTATE_DESTBLEND = 20;
inline constexpr u32 D3DRENDERSTATE_CULLMODE = 22;
inline constexpr u32 D3DRENDERSTATE_ZFUNC = 23;
inline constexpr u32 D3DRENDERSTATE_ALPHAREF = 24;
inline constexpr u32 D3DRENDERSTATE_ALPHAFUNC = 25;
inline constexpr u32 D3DRENDERSTATE_DITHERENABLE = 26;
inline constexpr u32 D3DRENDERSTATE_ALPHABLENDENABLE = 27;
inline constexpr u32 D3DRENDERSTATE_FOGENABLE = 28;
inline constexpr u32 D3DRENDERSTATE_SPECULARENABLE = 29;
inline constexpr u32 D3DRENDERSTATE_FOGCOLOR = 34;
inline constexpr u32 D3DRENDERSTATE_FOGTABLEMODE = 35;
inline constexpr u32 D3DRENDERSTATE_FOGSTART = 36;
inline constexpr u32 D3DRENDERSTATE_FOGEND = 37;
inline constexpr u32 D3DRENDERSTATE_FOGDENSITY = 38;
inline constexpr u32 D3DRENDERSTATE_COLORKEYENABLE = 41;
inline constexpr u32 D3DRENDERSTATE_ZBIAS = 47;
inline constexpr u32 D3DRENDERSTATE_TEXTUREFACTOR = 60;
inline constexpr u32 D3DRENDERSTATE_CLIPPING = 136;
inline constexpr u32 D3DRENDERSTATE_LIGHTING = 137;
inline constexpr u32 D3DRENDERSTATE_AMBIENT = 139;
inline constexpr u32 D3DRENDERSTATE_FOGVERTEXMODE = 140;
inline constexpr u32 D3DRENDERSTATE_COLORVERTEX = 141;
inline constexpr u32 D3DRENDERSTATE_AMBIENTMATERIALSOURCE = 147;
inline constexpr u32 D3DRENDERSTATE_VERTEXBLEND = 151;
inline constexpr u32 D3DRENDERSTATE_CLIPPLANEENABLE = 152;
inline constexpr u32 kRenderStateCount = 256;  // states 0..255 are stored

// Texture-stage states (D3DTSS_*).
inline constexpr u32 D3DTSS_COLOROP = 1;
inline constexpr u32 D3DTSS_COLORARG1 = 2;
inline constexpr u32 D3DTSS_COLORARG2 = 3;
inline constexpr u32 D3DTSS_ALPHAOP = 4;
inline constexpr u32 D3DTSS_ALPHAARG1 = 5;
inline constexpr u32 D3DTSS_ALPHAARG2 = 6;
inline constexpr u32 D3DTSS_TEXCOORDINDEX = 11;
inline constexpr u32 D3DTSS_ADDRESS = 12;
inline constexpr u32 D3DTSS_ADDRESSU = 13;
inline constexpr u32 D3DTSS_ADDRESSV = 14;
inline constexpr u32 D3DTSS_BORDERCOLOR = 15;
inline constexpr u32 D3DTSS_MAGFILTER = 16;
inline constexpr u32 D3DTSS_MINFILTER = 17;
inline constexpr u32 D3DTSS_MIPFILTER = 18;
inline constexpr u32 kTextureStageStateCount = 32;
inline constexpr u32 kTextureStages = 8;

// Texture operations (D3DTOP_*) and arguments (D3DTA_*).
inline constexpr u32 D3DTOP_DISABLE = 1;
inline constexpr u32 D3DTOP_SELECTARG1 = 2;
inline constexpr u32 D3DTOP_SELECTARG2 = 3;
inline constexpr u32 D3DTOP_MODULATE = 4;
inline constexpr u32 D3DTOP_MODULATE2X = 5;
inline constexpr u32 D3DTOP_MODULATE4X = 6;
inline constexpr u32 D3DTOP_ADD = 7;
inline constexpr u32 D3DTOP_ADDSIGNED = 8;
inline constexpr u32 D3DTOP_SUBTRACT = 10;
inline constexpr u32 D3DTA_DIFFUSE = 0;
inline constexpr u32 D3DTA_CURRENT = 1;
inline constexpr u32 D3DTA_TEXTURE = 2;
inline constexpr u32 D3DTA_TFACTOR = 3;
inline constexpr u32 D3DTA_SPECULAR = 4;
inline constexpr u32 D3DTA_SELECTMASK = 0x0F;
inline constexpr u32 D3DTA_COMPLEMENT = 0x10;
inline constexpr u32 D3DTA_ALPHAREPLICATE = 0x20;

// Blend factors (D3DBLEND_*).
inline constexpr u32 D3DBLEND_ZERO = 1;
inline constexpr u32 D3DBLEND_ONE = 2;
inline constexpr u32 D3DBLEND_SRCCOLOR = 3;
inline constexpr u32 D3DBLEND_INVSRCCOLOR = 4;
inline constexpr u32 D3DBLEND_SRCALPHA = 5;
inline constexpr u32 D3DBLEND_INVSRCALPHA = 6;
inline constexpr u32 D3DBLEND_DESTALPHA = 7;
inline constexpr u32 D3DBLEND_INVDESTALPHA = 8;
inline constexpr u32 D3DBLEND_DESTCOLOR = 9;
inline constexpr u32 D3DBLEND_INVDESTCOLOR = 10;
inline constexpr u32 D3DBLEND_SRCALPHASAT = 11;
inline constexpr u32 D3DBLEND_BOTHSRCALPHA = 12;
inline constexpr u32 D3DBLEND_BOTHINVSRCALPHA = 13;

// Comparisons, culling, shading, depth, fog, filters, addressing.
inline constexpr u32 D3DCMP_NEVER = 1;
inline constexpr u32 D3DCMP_LESS = 2;
inline constexpr u32 D3DCMP_EQUAL = 3;
inline constexpr u32 D3DCMP_LESSEQUAL = 4;
inline constexpr u32 D3DCMP_GREATER = 5;
inline constexpr u32 D3DCMP_NOTEQUAL = 6;
inline constexpr u32 D3DCMP_GREATEREQUAL = 7;
inline constexpr u32 D3DCMP_ALWAYS = 8;
inline constexpr u32 D3DCULL_NONE = 1;
inline constexpr u32 D3DCULL_CW = 2;
inline constexpr u32 D3DCULL_CCW = 3;
inline constexpr u32 D3DSHADE_FLAT = 1;
inline constexpr u32 D3DSHADE_GOURAUD = 2;
inline constexpr u32 D3DZB_FALSE = 0;
inline constexpr u32 D3DZB_TRUE = 1;
inline constexpr u32 D3DZB_USEW = 2;
inline constexpr u32 D3DFOG_NONE = 0;
inline constexpr u32 D3DFOG_LINEAR = 3;
inline constexpr u32 D3DFILL_SOLID = 3;
inline constexpr u32 D3DTFG_POINT = 1;
inline constexpr u32 D3DTFN_POINT = 1;
inline constexpr u32 D3DTFP_NONE = 1;
inline constexpr u32 D3DTFP_POINT = 2;
inline constexpr u32 D3DTADDRESS_WRAP = 1;
inline constexpr u32 D3DTADDRESS_MIRROR = 2;
inline constexpr u32 D3DTADDRESS_CLAMP = 3;
inline constexpr u32 D3DTADDRESS_BORDER = 4;

// Primitive types, vertex format, draw and clear flags.
inline constexpr u32 D3DPT_POINTLIST = 1;
inline constexpr u32 D3DPT_LINELIST = 2;
inline constexpr u32 D3DPT_LINESTRIP = 3;
inline constexpr u32 D3DPT_TRIANGLELIST = 4;
inline constexpr u32 D3DPT_TRIANGLESTRIP = 5;
inline constexpr u32 D3DPT_TRIANGLEFAN = 6;
inline constexpr u32 D3DFVF_XYZRHW = 0x004;
inline constexpr u32 D3DFVF_DIFFUSE = 0x040;
inline constexpr u32 D3DFVF_SPECULAR = 0x080;
inline constexpr u32 D3DFVF_TEX1 = 0x100;
inline constexpr u32 kScreenVertexFvf = 0x1C4;
inline constexpr u32 D3DDP_WAIT = 0x1;
inline constexpr u32 D3DCLEAR_TARGET = 0x1;
inline constexpr u32 D3DCLEAR_ZBUFFER = 0x2;
inline constexpr u32 D3DCLEAR_STENCIL = 0x4;

// Capability bits.
inline constexpr u32 DDBD_8 = 0x800;
inline constexpr u32 DDBD_16 = 0x400;
inline constexpr u32 DDBD_24 = 0x200;
inline constexpr u32 DDBD_32 = 0x100;
inline constexpr u32 D3DPRASTERCAPS_FOGVERTEX = 0x80;
inline constexpr u32 D3DPRASTERCAPS_FOGTABLE = 0x100;
inline constexpr u32 D3DPRASTERCAPS_WBUFFER = 0x40000;
inline constexpr u32 D3DPBLENDCAPS_INVDESTCOLOR = 0x200;
inline constexpr u32 D3DPTEXTURECAPS_PERSPECTIVE = 0x1;
inline constexpr u32 D3DPTEXTURECAPS_POW2 = 0x2;
inline constexpr u32 D3DPTEXTURECAPS_ALPHA = 0x4;
inline constexpr u32 D3DPTEXTURECAPS_SQUAREONLY = 0x20;
inline constexpr u32 D3DTEXOPCAPS_DISABLE = 0x1;
inline constexpr u32 D3DTEXOPCAPS_SELECTARG1 = 0x2;
inline constexpr u32 D3DTEXOPCAPS_SELECTARG2 = 0x4;
inline constexpr u32 D3DTEXOPCAPS_MODULATE = 0x8;

// Pixel-format flags (DDPF_*).
inline constexpr u32 DDPF_ALPHAPIXELS = 0x1;
inline constexpr u32 DDPF_FOURCC = 0x4;
inline constexpr u32 DDPF_PALETTEINDEXED4 = 0x8;
inline constexpr u32 DDPF_PALETTEINDEXED8 = 0x20;
inline constexpr u32 DDPF_RGB = 0x40;
inline constexpr u32 DDPF_LUMINANCE = 0x20000;
inline constexpr u32 DDPF_BUMPLUMINANCE = 0x40000;
inline constexpr u32 DDPF_BUMPDUDV = 0x80000;

// Surface description flags (DDSD_*) and capabilities (DDSCAPS_*).
inline constexpr u32 DDSD_CAPS = 0x1;
inline constexpr u32 DDSD_HEIGHT = 0x2;
inline constexpr u32 DDSD_WIDTH = 0x4;
inline constexpr u32 DDSD_PITCH = 0x8;
inline constexpr u32 DDSD_PIXELFORMAT = 0x1000;
inline constexpr u32 DDSD_CKSRCBLT = 0x10000;
inline constexpr u32 DDSD_MIPMAPCOUNT = 0x20000;
inline constexpr u32 DDSD_TEXTURESTAGE = 0x100000;
inline constexpr u32 DDSCAPS_COMPLEX = 0x8;
inline constexpr u32 DDSCAPS_OFFSCREENPLAIN = 0x40;
inline constexpr u32 DDSCAPS_PRIMARYSURFACE = 0x200;
inline constexpr u32 DDSCAPS_SYSTEMMEMORY = 0x800;
inline constexpr u32 DDSCAPS_TEXTURE = 0x1000;
inline constexpr u32 DDSCAPS_3DDEVICE = 0x2000;
inline constexpr u32 DDSCAPS_VIDEOMEMORY = 0x4000;
inline constexpr u32 DDSCAPS_MIPMAP = 0x400000;
inline constexpr u32 DDSCAPS2_TEXTUREMANAGE = 0x10;
// Lock and colour-key flags.
inline constexpr u32 DDLOCK_WAIT = 0x1;
inline constexpr u32 DDCKEY_COLORSPACE = 0x1;
inline constexpr u32 DDCKEY_SRCBLT = 0x8;
// Cooperative level.
inline constexpr u32 DDSCL_FPUSETUP = 0x800;
// D3DX.
inline constexpr u32 D3DX_DEFAULT = 0xFFFFFFFFu;
inline constexpr u32 D3DX_CONTEXT_FULLSCREEN = 0x1;
inline constexpr u32 D3DX_UPDATE_NOVSYNC = 0x1;

// ---------------------------------------------------------------------------
// Records.

// The pre-transformed vertex of format 0x1C4.
struct TLVertex {
    float x, y, z, rhw;
    u32 diffuse;   // A << 24 | R << 16 | G << 8 | B
    u32 specular;  // same packing; its alpha is not used
    float u, v;
};
static_assert(sizeof(TLVertex) == 32);

struct Guid {
    u32 data1;
    u16 data2, data3;
    u8 data4[8];
    bool operator==(const Guid&) const = default;
};
inline constexpr Guid IID_IDirect3DHALDevice = {0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};
inline constexpr Guid IID_IDirect3DTnLHalDevice = {0xF5049E78, 0x4861, 0x11D2, {0xA4, 0x07, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};
inline constexpr Guid IID_IDirect3DRGBDevice = {0xA4665C60, 0x2673, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};

// DDPIXELFORMAT: 32 bytes. A slot "without a format" has size 0.
struct PixelFormat {
    u32 size = 0;
    u32 flags = 0;
    u32 fourcc = 0;
    u32 bit_count = 0;
    u32 r_mask = 0, g_mask = 0, b_mask = 0, a_mask = 0;
    bool operator==(const PixelFormat&) const = default;
};
static_assert(sizeof(PixelFormat) == 32);

// The formats our device offers.
inline constexpr PixelFormat kFormatX1R5G5B5 = {32, DDPF_RGB, 0, 16, 0x7C00, 0x03E0, 0x001F, 0};
inline constexpr PixelFormat kFormatA1R5G5B5 = {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
inline constexpr PixelFormat kFormatR5G6B5 = {32, DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
inline constexpr PixelFormat kFormatA4R4G4B4 = {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
inline constexpr PixelFormat kFormatR8G8B8 = {32, DDPF_RGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
inline constexpr PixelFormat kFormatA8R8G8B8 = {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};

struct ColorKey {
    u32 low = 0;
    u32 high = 0;
};

// DDSURFACEDESC2, the fields this system uses.
struct SurfaceDesc {
    u32 flags = 0;         // DDSD_*
    u32 height = 0;
    u32 width = 0;
    i32 pitch = 0;         // bytes per row (filled by lock and get_surface_desc)
    u32 mipmap_count = 0;
    void* surface = nullptr;  // first pixel while locked
    ColorKey ck_src_blt;
    PixelFormat pixel_format;
    u32 caps = 0;          // DDSCAPS_*
    u32 caps2 = 0;         // DDSCAPS2_*
    u32 texture_stage = 0;
};

// D3DRECT: x2 and y2 are exclusive.
struct D3DRect {
    i32 x1, y1, x2, y2;
};

// D3DPRIMCAPS: fourteen words.
struct PrimCaps {
    u32 size = 56;
    u32 misc_caps = 0;
    u32 raster_caps = 0;
    u32 z_cmp_caps = 0;
    u32 src_blend_caps = 0;
    u32 dest_blend_caps = 0;
    u32 alpha_cmp_caps = 0;
    u32 shade_caps = 0;
    u32 texture_caps = 0;
    u32 texture_filter_caps = 0;
    u32 texture_blend_caps = 0;
    u32 texture_address_caps = 0;
    u32 stipple_width = 0;
    u32 stipple_height = 0;
};
static_assert(sizeof(PrimCaps) == 56);

// D3DDEVICEDESC7, the fields this system uses.
struct DeviceDesc {
    u32 dev_caps = 0;
    PrimCaps line_caps;
    PrimCaps tri_caps;
    u32 device_render_bit_depth = 0;   // DDBD_*
    u32 device_z_buffer_bit_depth = 0;
    u32 min_texture_width = 0, min_texture_height = 0;
    u32 max_texture_width = 0, max_texture_height = 0;
    u32 texture_op_caps = 0;           // D3DTEXOPCAPS_*
    u16 max_texture_blend_stages = 0;
    u16 max_simultaneous_textures = 0;
    Guid device_guid{};
};

struct VideoMode {
    u32 width = 0, height = 0, bpp = 0, refresh_rate = 0;
};

// D3DX_DEVICEDESC.
struct D3DXDeviceDesc {
    u32 device_index = 0;
    u32 hw_level = 0;
    Guid ddraw_guid{};
    Guid d3d_device_guid{};
    char driver_desc[256] = {};
};

// ---------------------------------------------------------------------------
// Objects.

class ComObject {
public:
    virtual ~ComObject() = default;
    u32 add_ref() { return ++refs_; }
    // Drops one reference; destroys the object at 0. Returns the new count.
    u32 release();
    u32 ref_count() const { return refs_; }

protected:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

private:
    u32 refs_ = 1;
};

class D3DDevice;

// The first two of the subtractive passes (see raster::draw_subtractive) are
// held back by the device until the third arrives or anything else happens;
// every access to a surface's pixels first draws what is held, so nothing
// can see the difference.
namespace detail {
inline D3DDevice* g_holding_device = nullptr;  // the device holding draws, or null
void draw_held();
}  // namespace detail
inline void settle_held_draws() {
    if (detail::g_holding_device) detail::draw_held();
}

// A DirectDraw surface: textures, the back buffer and the primary surface.
class Surface : public ComObject {
public:
    // Locks the whole surface: fills desc (size, pitch, format, caps,
    // surface pointer). DDERR_SURFACEBUSY when already locked.
    HResult lock(SurfaceDesc* desc, u32 flags);
    HResult unlock();
    HResult get_surface_desc(SurfaceDesc* desc) const;
    HResult get_pixel_format(PixelFormat* format) const;
    // DDCKEY_SRCBLT (optionally | DDCKEY_COLORSPACE); a null key removes it.
    HResult set_color_key(u32 flags, const ColorKey* key);
    HResult get_color_key(u32 flags, ColorKey* key) const;
    bool is_lost() const { return lost_; }
    HResult restore();

    // Host and test access, no lock needed.
    u32 width() const { return width_; }
    u32 height() const { return height_; }
    i32 pitch() const { return pitch_; }
    u32 bytes_per_pixel() const { return format_.bit_count / 8; }
    const PixelFormat& format() const { return format_; }
    u32 caps() const { return caps_; }
    u32 caps2() const { return caps2_; }
    u32 id() const { return id_; }  // serial number, for call logs
    bool locked() const { return locked_; }
    bool has_color_key() const { return has_key_; }
    bool color_key_range() const { return key_range_; }
    ColorKey color_key() const { return key_; }
    u8* pixels() {
        settle_held_draws();
        touch();
        return pixels_.get();
    }
    const u8* pixels() const {
        settle_held_draws();
        return pixels_.get();
    }
    u8* row(u32 y) { return pixels() + static_cast<size_t>(y) * static_cast<size_t>(pitch_); }
    const u8* row(u32 y) const { return pixels() + static_cast<size_t>(y) * static_cast<size_t>(pitch_); }
    // Reads one pixel's raw value (1..4 bytes, little-endian).
    u32 pixel(u32 x, u32 y) const;
    // Tests: marks the surface lost (lock and drawing then fail).
    void set_lost(bool lost) { lost_ = lost; }
    // Names the values of the pixels: renewed, from one count for every
    // surface, whenever they may change (a lock or unlock, access through
    // the writable pixels(), drawing into the surface), so that one value
    // always means the same pixels.
    u64 content() const { return content_; }

    // Creates a surface with the given size and format (host use; the
    // platform creates surfaces through DirectDraw::create_surface).
    static Surface* create(u32 width, u32 height, const PixelFormat& format, u32 caps, u32 caps2 = 0);

private:
    friend class D3DDevice;
    Surface() = default;
    u32 width_ = 0, height_ = 0;
    i32 pitch_ = 0;
    PixelFormat format_;
    u32 caps_ = 0, caps2_ = 0;
    u32 id_ = 0;
    bool locked_ = false;
    bool lost_ = false;
    bool has_key_ = false;
    bool key_range_ = false;
    ColorKey key_;
    u64 content_ = 0;
    void touch();  // renews content_
    // Zeroed, from the pixel store (host/pixel_store.h), which keeps the
    // blocks of released surfaces for new ones instead of unmapping them.
    struct GiveBack {
        std::size_t bytes;
        void operator()(u8* p) const { pixel_block_give(p, bytes); }
    };
    std::unique_ptr<u8[], GiveBack> pixels_;
};

class D3DXContext;
struct SoftDeviceConfig;
namespace raster {
struct Target;
}

// The Direct3D 7 device.
class D3DDevice : public ComObject {
public:
    using TextureFormatCallback = HResult (*)(PixelFormat* format, void* context);
    inline static constexpr HResult D3DENUMRET_CANCEL = 0;
    inline static constexpr HResult D3DENUMRET_OK = 1;

    HResult begin_scene();
    HResult end_scene();
    HResult set_render_state(u32 state, u32 value);
    HResult get_render_state(u32 state, u32* value) const;
    HResult set_texture_stage_state(u32 stage, u32 type, u32 value);
    HResult get_texture_stage_state(u32 stage, u32 type, u32* value) const;
    // Binds a texture (null unbinds); the device holds a reference to it.
    HResult set_texture(u32 stage, Surface* texture);
    HResult get_texture(u32 stage, Surface** texture) const;
    // Draws `count` vertices of format 0x1C4 (other formats: invalid).
    HResult draw_primitive(u32 type, u32 fvf, const void* vertices, u32 count, u32 flags);
    // Clears the target (colour ARGB) and/or the depth buffer (z 0.0..1.0),
    // inside the rectangles, or everything when count is 0.
    HResult clear(u32 count, const D3DRect* rects, u32 flags, u32 color, float z, u32 stencil);
    HResult get_caps(DeviceDesc* desc) const;
    HResult enum_texture_formats(TextureFormatCallback callback, void* context) const;
    HResult get_render_target(Surface** target) const;

    bool in_scene() const { return in_scene_; }
    Surface* bound_texture(u32 stage) const { return stage < kTextureStages ? textures_[stage] : nullptr; }
    const std::vector<float>& depth_buffer() const { return depth_view_; }
    // Depth of one pixel as 0.0..1.0 (1.0 without a depth buffer).
    float depth_at(u32 x, u32 y) const;

    ~D3DDevice() override;

private:
    friend class D3DXContext;
    friend void detail::draw_held();
    struct Held;
    D3DDevice();
    // Holds the draw when it may begin or continue the subtractive passes,
    // and draws them when it completes them; false when it is to be drawn
    // now (after what was held).
    bool hold(u32 type, const TLVertex* vertices, u32 count);
    bool hold_now(u32 type, const TLVertex* vertices, u32 count);
    // Draws what is held, as it came.
    void settle();
    void draw_held_now();
    // The target of a draw with these render states and vertices, with its
    // depth buffer; false when the draw's depth test passes nowhere. While
    // the buffer holds only its clears (see clear_depth), a draw whose test
    // comes out the same over a whole cleared area (raster::depth_outcome)
    // is drawn without it, in a scissor where needed; any other draw that
    // tests depth has the clears written out first.
    bool draw_target(const u32* rs, const TLVertex* vertices, u32 count, raster::Target& target) const;
    // The target with its depth buffer written out.
    raster::Target settled_target() const;
    // Clears the whole depth buffer to `value`: kept pending (the buffer
    // then holds the value everywhere) until part of the buffer is read or
    // written, as the game clears it whole more often than it draws with it.
    // One rectangle cleared to another value after it stays pending too
    // (the renderer's depth clip).
    void clear_depth(u32 value);
    void settle_depth() const;
    Surface* target_ = nullptr;      // the back buffer (a reference held)
    // 30-bit fixed point per pixel, empty without depth buffer; mutable, as
    // a pending clear is written out when it is first read.
    mutable std::vector<u32> depth_;
    mutable bool depth_pending_ = false;
    u32 depth_pending_value_ = 0;
    bool depth_rect_pending_ = false;  // with depth_pending_: the rectangle below holds its own value
    D3DRect depth_rect_{};             // within the target, not empty
    u32 depth_rect_value_ = 0;
    mutable std::vector<float> depth_view_;
    DeviceDesc caps_;
    std::vector<PixelFormat> texture_formats_;
    u32 rs_[kRenderStateCount] = {};
    u32 tss_[kTextureStages][kTextureStageStateCount] = {};
    u64 state_serial_ = 0;  // renewed whenever rs_ or tss_[0] changes (see raster::States)
    Surface* textures_[kTextureStages] = {};
    bool in_scene_ = false;
    std::unique_ptr<Held> held_;
};

class DirectDraw : public ComObject {
public:
    // Creates a surface from a description (width, height, pixel format and
    // caps required; the source colour key when DDSD_CKSRCBLT is set).
    HResult create_surface(SurfaceDesc* desc, Surface** out);
    HResult test_cooperative_level();
    HResult set_cooperative_level(WindowHandle window, u32 flags);
    u32 cooperative_flags() const { return coop_flags_; }

private:
    friend class D3DXContext;
    DirectDraw() = default;
    u32 coop_flags_ = 0;
};

class Direct3D : public ComObject {
private:
    friend class D3DXContext;
    Direct3D() = default;
};

// The D3DX context: back buffer, primary surface, clear colour, present.
class D3DXContext : public ComObject {
public:
    // Each returns the object with a reference added (release it).
    DirectDraw* get_dd();
    Direct3D* get_d3d();
    D3DDevice* get_d3d_device();
    Surface* get_primary();
    Surface* get_back_buffer(u32 which);

    HResult set_clear_color(u32 argb);
    u32 clear_color() const { return clear_color_; }
    // Clears the back buffer (D3DCLEAR_TARGET) with the clear colour and/or
    // the depth buffer (D3DCLEAR_ZBUFFER) to 1.0.
    HResult clear(u32 flags);
    // Presents the back buffer (to the window, or nowhere).
    HResult update_frame(u32 flags);
    HResult restore_surfaces();
    // Draws text with the built-in font (5 × 7 glyphs in 6 × 9 cells) with
    // its top left at (x × width, y × height); the colour's alpha is ignored.
    HResult draw_debug_text(float x, float y, u32 color, const char* text);

    u32 width() const { return width_; }
    u32 height() const { return height_; }
    bool full_screen() const { return full_screen_; }
    u32 frames_presented() const { return frames_presented_; }

    ~D3DXContext() override;

    // Host use: builds a context for one device (d3dx_create_context_ex).
    static D3DXContext* build(const SoftDeviceConfig& device, u32 flags, u32 width, u32 height, bool depth);

private:
    D3DXContext() = default;
    DirectDraw* dd_ = nullptr;
    Direct3D* d3d_ = nullptr;
    D3DDevice* device_ = nullptr;
    Surface* back_ = nullptr;
    Surface* primary_ = nullptr;
    u32 width_ = 0, height_ = 0;
    bool full_screen_ = false;
    u32 clear_color_ = 0xFF000000u;
    u32 frames_presented_ = 0;
};

// ---------------------------------------------------------------------------
// The D3DX entry points.
HResult d3dx_initialize();
HResult d3dx_uninitialize();
bool d3dx_initialized();
u32 d3dx_get_device_count();
HResult d3dx_get_device_description(u32 device, D3DXDeviceDesc* desc);
// Capabilities of a device at a video mode (null: the current mode).
HResult d3dx_get_device_caps(u32 device, const VideoMode* mode, DeviceDesc* caps);
// The n-th video mode of a device; fails past the last one.
HResult d3dx_get_video_mode(u32 device, bool stringent, u32 n, VideoMode* mode);
// Creates the context: a 16-bit X1R5G5B5 back buffer of width × height (the
// colour bits are recorded, the back buffer stays 16-bit), a depth buffer
// unless depth_bits is 0, and presents into `window`.
HResult d3dx_create_context_ex(u32 device, u32 flags, WindowHandle window, WindowHandle focus, u32 color_bits,
                               u32 alpha_bits, u32 depth_bits, u32 stencil_bits, u32 back_buffers, u32 width,
                               u32 height, u32 refresh_rate, D3DXContext** out);

// ---------------------------------------------------------------------------
// Tests and host control.

// One device the enumeration reports, with the capabilities it claims.
struct SoftDeviceConfig {
    std::string driver_desc = "Software rasterizer";
    Guid guid = IID_IDirect3DHALDevice;
    u32 render_bit_depth = DDBD_16 | DDBD_32;
    bool inv_dest_color = true;   // D3DPBLENDCAPS_INVDESTCOLOR in the source blend caps
    bool select_arg2 = true;      // D3DTEXOPCAPS_SELECTARG2
    bool pow2_only = false;       // D3DPTEXTURECAPS_POW2
    bool square_only = false;     // D3DPTEXTURECAPS_SQUAREONLY
    bool w_buffer = false;        // D3DPRASTERCAPS_WBUFFER
    bool fog_table = true;        // D3DPRASTERCAPS_FOGTABLE
    bool fog_vertex = true;       // D3DPRASTERCAPS_FOGVERTEX
    bool caps_available = true;   // d3dx_get_device_caps succeeds
    u32 min_texture_size = 1;
    u32 max_texture_size = 2048;
    std::vector<PixelFormat> texture_formats = default_texture_formats();
    std::vector<VideoMode> video_modes = default_video_modes();

    static std::vector<PixelFormat> default_texture_formats();
    static std::vector<VideoMode> default_video_modes();
};

// Replaces the devices the enumeration reports (an empty list restores the
// one default software device). Takes effect for the next enumeration and
// context creation.
void d3d_set_devices(const std::vector<SoftDeviceConfig>& devices);
const std::vector<SoftDeviceConfig>& d3d_devices();

// The device calls, for the call log and failure injection.
enum class D3DCall : u8 {
    Initialize,
    CreateContext,
    GetDeviceCaps,
    GetDeviceDescription,
    BeginScene,
    EndScene,
    SetRenderState,
    SetTextureStageState,
    SetTexture,
    DrawPrimitive,
    Clear,            // D3DDevice::clear
    ContextClear,     // D3DXContext::clear
    SetClearColor,
    UpdateFrame,
    RestoreSurfaces,
    TestCooperativeLevel,
    CreateSurface,
    Lock,
    Unlock,
    SetColorKey,
    DrawDebugText,
};
const char* d3d_call_name(D3DCall call);

// One logged call: its kind, up to four numeric arguments (states and
// values, primitive type and count, flags, surface ids) and the result.
struct D3DCallRecord {
    D3DCall call;
    u32 a = 0, b = 0, c = 0, d = 0;
    HResult result = D3D_OK;
    std::string text;  // debug text
    float x = 0.0f, y = 0.0f;        // debug text: position as fractions of the target
    std::vector<TLVertex> vertices;  // DrawPrimitive: the vertices as handed over
};
// Renders a record as "Name(a,b,...)" with the arguments that call has,
// e.g. "SetRenderState(27,1)", "DrawPrimitive(5,4)", "SetTexture(0,#12)".
std::string to_string(const D3DCallRecord& r);
// A surface as the log writes it: "#12", or "null" for id 0.
std::string surface_label(u32 id);

// The log records calls only while enabled (off by default).
void d3d_log_enable(bool on);
const std::vector<D3DCallRecord>& d3d_call_log();
void d3d_log_clear();
// The log's records as strings, only those of the given kinds (all when empty).
std::vector<std::string> d3d_log_lines(std::initializer_list<D3DCall> kinds = {});

// Makes the (skip + 1)-th next call of a kind return `result` without doing
// anything. Several injections may be pending.
void d3d_inject_failure(D3DCall call, u32 skip, HResult result);
void d3d_clear_failures();

// Draw every triangle, line and point through the per-pixel reference path,
// and the subtractive passes one by one (tests).
void d3d_set_reference_raster(bool on);
// Whether update_frame hands frames to the window (on by default; off:
// frames are counted and go nowhere).
void d3d_set_present_to_window(bool on);
// The context that exists now, or null (no reference added).
D3DXContext* d3dx_current_context();

// Resets all of the above to the defaults (devices, log, failures, modes,
// and the span paths' lanes: raster::force_span_lanes).
void d3d_reset_test_state();

}  // namespace host
