// The software device's objects, the D3DX entry points, the call log and
// failure injection. The rasterizer itself is in d3d_raster.cpp.
#include "host/d3d.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/d3d_raster.h"
#include "host/window.h"

namespace host {

// Draws debug text into a 16-bit surface (d3d_font.cpp).
void font_draw_text(Surface& target, i32 x, i32 y, u32 rgb555, const char* text);

namespace {

// One planned failure: the next `skip` calls of this kind go through, and the one after them
// returns `result`. With skip 2, the third call fails. The entry is then removed, so each entry
// fires once.
struct Failure {
    D3DCall call;
    u32 skip;
    HResult result;
};

// What the entry points, devices and surfaces here share: the device list, the call log, planned
// failures and the switches for tests. There is no locking, so calls are expected from one thread
// at a time.
struct D3DState {
    bool initialized = false;
    std::vector<SoftDeviceConfig> devices;
    bool log_on = false;
    std::vector<D3DCallRecord> log;
    std::vector<Failure> failures;
    bool reference_raster = false;
    bool present_to_window = true;
    // The latest context made, held without a reference; the context's destructor sets it back to
    // null if it still points there.
    D3DXContext* context = nullptr;
    // Starts at 1 because id 0 stands for no surface in the log, where surface_label prints it as
    // "null".
    u32 next_surface_id = 1;
};

// Made when the program is loaded (no guard on each device call's way in),
// and so gone only after every other static object.
constinit D3DState g_d3d_state;
inline D3DState& state() { return g_d3d_state; }

// An empty list is filled with one default device when first asked for, so index 0 exists even
// after d3d_set_devices was given an empty list or a reset cleared it.
const std::vector<SoftDeviceConfig>& devices() {
    D3DState& s = state();
    if (s.devices.empty()) s.devices.push_back(SoftDeviceConfig{});
    return s.devices;
}

// True (and the injected result in `r`) when this call is to fail.
bool injected_slow(D3DCall call, HResult& r) {
    // Counts this call against each entry of its kind. At most one entry fires per call, but the
    // others still count down. With Lock entries of skip 1 and skip 0, the first call fires the
    // second entry and takes the first down to 0, so the next call fires that one.
    auto& f = state().failures;
    bool fired = false;
    for (size_t i = 0; i < f.size();) {
        if (f[i].call != call) {
            ++i;
            continue;
        }
        // A second entry that is also at 0 stays in the list when one has fired, and fires on the
        // following call; two entries with skip 0 thus fail two calls in a row.
        if (f[i].skip == 0 && !fired) {
            r = f[i].result;
            fired = true;
            // Erasing moves the next entry into slot i, so i must not advance here, or that entry
            // would miss its count.
            f.erase(f.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (f[i].skip > 0) --f[i].skip;
        ++i;
    }
    return fired;
}

// `r` is written only when this returns true. The test for an empty list comes first, so a run
// without planned failures does not walk anything.
inline bool injected(D3DCall call, HResult& r) { return !state().failures.empty() && injected_slow(call, r); }

// A null text is stored as an empty string. The float fields and the vertices start empty, and
// draw_debug_text and draw_primitive fill them in afterwards through log.back().
void log_record(D3DCall call, HResult result, u32 a, u32 b, u32 c, u32 d, const char* text) {
    D3DCallRecord r{call, a, b, c, d, result, text ? std::string(text) : std::string(), 0.0f, 0.0f, {}};
    state().log.push_back(std::move(r));
}

// Every device call passes here; with the log off (as in play) it costs a
// test.
inline HResult log_call(D3DCall call, HResult result, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0,
                        const char* text = nullptr) {
    if (state().log_on) log_record(call, result, a, b, c, d, text);
    return result;
}

// Runs a call: an injected failure is logged and returned instead.
template <typename F>
HResult run(D3DCall call, u32 a, u32 b, u32 c, u32 d, F&& body) {
    // The body is skipped on an injected failure, so the object's state stays as it was. The
    // record is added after the body has run, so calls made inside the body are logged before the
    // outer one. The logged arguments are copies taken before the body can change them.
    HResult r;
    if (injected(call, r)) return log_call(call, r, a, b, c, d);
    r = body();
    return log_call(call, r, a, b, c, d);
}

u16 to555(u32 argb) { return raster::argb_to_rgb555(argb); }

// Serial numbers of device states (raster::States), unique across devices.
u64 g_state_serials = 0;
// Counts from 1, which leaves 0 free to mean "no states yet"; hold_now relies on that for a held
// slot not used before.
inline u64 new_state_serial() { return ++g_state_serials; }

// Fills the state arrays of a new device. States not named here are 0. The depth test starts on
// only when the device has a depth buffer, and only texture stage 0 starts enabled.
void default_states(u32* rs, u32 (*tss)[kTextureStageStateCount], bool depth) {
    std::fill(rs, rs + kRenderStateCount, 0u);
    rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    rs[D3DRENDERSTATE_ZENABLE] = depth ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    rs[D3DRENDERSTATE_LASTPIXEL] = 1;
    rs[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    rs[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRENDERSTATE_CLIPPING] = 1;
    rs[D3DRENDERSTATE_LIGHTING] = 1;
    rs[D3DRENDERSTATE_COLORVERTEX] = 1;
    // Stage 0 multiplies the texture's colour with the current colour and takes alpha from the
    // texture alone; the later stages are disabled but still get full defaults, each with its own
    // number as coordinate index.
    for (u32 st = 0; st < kTextureStages; ++st) {
        u32* t = tss[st];
        std::fill(t, t + kTextureStageStateCount, 0u);
        t[D3DTSS_COLOROP] = st == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAOP] = st == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_TEXCOORDINDEX] = st;
        t[D3DTSS_ADDRESS] = D3DTADDRESS_WRAP;
        t[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        t[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        t[D3DTSS_MINFILTER] = D3DTFN_POINT;
        t[D3DTSS_MIPFILTER] = D3DTFP_NONE;
    }
}

// Translates a configuration into capability bits. Both d3dx_get_device_caps and
// D3DXContext::build use it, so what is reported before a device exists agrees with what the
// device reports itself.
DeviceDesc caps_of(const SoftDeviceConfig& c) {
    DeviceDesc d;
    PrimCaps& t = d.tri_caps;
    t.misc_caps = 0;
    t.raster_caps = (c.fog_vertex ? D3DPRASTERCAPS_FOGVERTEX : 0) | (c.fog_table ? D3DPRASTERCAPS_FOGTABLE : 0) |
                    (c.w_buffer ? D3DPRASTERCAPS_WBUFFER : 0);
    t.z_cmp_caps = 0xFF;
    // The inverse destination colour factor is offered for source and destination together or not
    // at all, depending on inv_dest_color; the other low 13 bits are set either way.
    t.src_blend_caps = 0x1FFF & ~(c.inv_dest_color ? 0u : D3DPBLENDCAPS_INVDESTCOLOR);
    t.dest_blend_caps = 0x1FFF & ~D3DPBLENDCAPS_INVDESTCOLOR;
    t.dest_blend_caps |= c.inv_dest_color ? D3DPBLENDCAPS_INVDESTCOLOR : 0;
    t.alpha_cmp_caps = 0xFF;
    t.shade_caps = 0;
    t.texture_caps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | (c.pow2_only ? D3DPTEXTURECAPS_POW2 : 0) |
                     (c.square_only ? D3DPTEXTURECAPS_SQUAREONLY : 0);
    t.texture_filter_caps = 0x1;
    t.texture_blend_caps = 0;
    t.texture_address_caps = 0x1F;
    // Copies the triangle caps, so it has to come after the last change to `t`.
    d.line_caps = t;
    d.device_render_bit_depth = c.render_bit_depth;
    d.device_z_buffer_bit_depth = DDBD_16 | DDBD_32;
    d.min_texture_width = d.min_texture_height = c.min_texture_size;
    d.max_texture_width = d.max_texture_height = c.max_texture_size;
    d.texture_op_caps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_MODULATE |
                        (c.select_arg2 ? D3DTEXOPCAPS_SELECTARG2 : 0);
    d.max_texture_blend_stages = 1;
    d.max_simultaneous_textures = 1;
    d.device_guid = c.guid;
    return d;
}

// The device's target; `pixels` is the surface's memory, taken without
// drawing what is held.
raster::Target target_of(Surface* s, u8* pixels, std::vector<u32>* depth) {
    // A null surface gives a default target. An absent or empty depth vector gives a null depth
    // pointer, which is how a device made without a depth buffer is told apart.
    raster::Target t;
    if (!s) return t;
    t.pixels = pixels;
    t.pitch = s->pitch();
    t.width = static_cast<i32>(s->width());
    t.height = static_cast<i32>(s->height());
    t.depth = depth && !depth->empty() ? depth->data() : nullptr;
    return t;
}

// Fills n 16-bit pixels from p with v: as bytes where both bytes of v
// agree (black and white clears); another value is written to a few pixels
// and then copied over the rest, the run copied doubling in length (a copy
// moves the widest words there are).
// Whether both bytes of a 16-bit pixel value agree, so that it is filled
// as bytes.
bool one_byte(u16 v) { return (v & 0xFF) == v >> 8; }

void fill16(u16* p, size_t n, u16 v) {
    if (one_byte(v)) {
        std::memset(p, v & 0xFF, n * 2);
        return;
    }
    constexpr size_t kRun = 64;
    const size_t first = std::min(n, kRun);
    std::fill_n(p, first, v);
    // Copies at most what is already filled, so source and destination do not overlap, as memcpy
    // requires. For n = 200 the filled run grows from 64 to 128 and then to 200, the last copy
    // being 72 pixels.
    for (size_t done = first; done < n;) {
        const size_t k = std::min(done, n - done);
        std::memcpy(p + done, p, k * 2);
        done += k;
    }
}

// Fills the rectangle with x2 and y2 exclusive, after cutting it to the surface. Writes 16-bit
// pixels, so the surface has to be of a 16-bit format.
void fill_rect(Surface& s, i32 x1, i32 y1, i32 x2, i32 y2, u16 v) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min<i32>(x2, static_cast<i32>(s.width()));
    y2 = std::min<i32>(y2, static_cast<i32>(s.height()));
    // Leaves before pixels() is called, so an empty rectangle does not force held draws out. The
    // unsigned arithmetic below also needs x1 < x2 and y1 < y2.
    if (x1 >= x2 || y1 >= y2) return;
    u8* const pixels = s.pixels();  // what is held is drawn first
    const size_t pitch = static_cast<size_t>(s.pitch()), w = static_cast<size_t>(x2 - x1);
    u16* const first = reinterpret_cast<u16*>(pixels + static_cast<size_t>(y1) * pitch) + x1;
    if (w * 2 == pitch) {  // whole rows that follow one another: one fill
        fill16(first, w * static_cast<size_t>(y2 - y1), v);
        return;
    }
    // Rows of a byte fill each filled; other values' first row filled and
    // the others copied from it.
    const bool bytes = one_byte(v);
    fill16(first, w, v);
    for (i32 y = y1 + 1; y < y2; ++y) {
        u16* const row = reinterpret_cast<u16*>(reinterpret_cast<u8*>(first) + static_cast<size_t>(y - y1) * pitch);
        if (bytes) std::memset(row, v & 0xFF, w * 2);
        else std::memcpy(row, first, w * 2);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// ComObject

u32 ComObject::release() {
    // The count is kept in a local because the object, and refs_ with it, may be gone by the time
    // it is returned.
    u32 left = --refs_;
    if (left == 0) delete this;
    return left;
}

// ---------------------------------------------------------------------------
// Surface

Surface* Surface::create(u32 width, u32 height, const PixelFormat& format, u32 caps, u32 caps2) {
    // Returns null for a zero side, a side over 8192, a format below 8 or above 32 bits, or when
    // no memory is had. A 4-bit format counts as 4 / 8 = 0 bytes and is refused too.
    u32 bpp = format.bit_count / 8;
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || bpp == 0 || bpp > 4) return nullptr;
    Surface* s = new Surface();
    s->width_ = width;
    s->height_ = height;
    s->format_ = format;
    s->format_.size = 32;
    s->caps_ = caps;
    s->caps2_ = caps2;
    // Rows are padded past their pixels, so code that ignores the pitch shows.
    s->pitch_ = static_cast<i32>(((width * bpp + 7) & ~7u) + 8);
    const size_t bytes = static_cast<size_t>(s->pitch_) * height;
    s->pixels_ = std::unique_ptr<u8[], GiveBack>(pixel_block_take(bytes), GiveBack{bytes});
    if (!s->pixels_) {
        delete s;
        return nullptr;
    }
    // Numbered only once the memory is there, so a failed creation uses up no id and the numbers
    // in a log stay consecutive.
    s->id_ = state().next_surface_id++;
    s->touch();
    return s;
}

// Gives the surface a new content stamp. The counter is shared by all surfaces, so two different
// surfaces, or two states of one, do not carry the same stamp. Code that changes the pixels has to
// call this, since texture_of passes the stamp to the rasterizer.
void Surface::touch() {
    static u64 count = 0;
    content_ = ++count;
}

HResult Surface::lock(SurfaceDesc* desc, u32 flags) {
    (void)flags;
    return run(D3DCall::Lock, id_, 0, 0, 0, [&]() -> HResult {
        if (!desc) return DDERR_INVALIDPARAMS;
        if (lost_) return DDERR_SURFACELOST;
        if (locked_) return DDERR_SURFACEBUSY;
        // Held draws may still have to write to this surface or read from it, so they are carried
        // out before the caller sees or changes the pixels.
        settle_held_draws();
        // Sets desc->surface to null, so the pixel pointer has to be stored after it.
        get_surface_desc(desc);
        desc->surface = pixels_.get();
        locked_ = true;
        touch();
        return DD_OK;
    });
}

HResult Surface::unlock() {
    return run(D3DCall::Unlock, id_, 0, 0, 0, [&]() -> HResult {
        if (!locked_) return DDERR_NOTLOCKED;
        locked_ = false;
        // Stamped again although lock() did so: the caller writes between the two, and a stamp
        // taken by a draw in that time must not match the finished contents.
        touch();
        return DD_OK;
    });
}

// Describes the surface without giving access to its memory: the pixel pointer is null here, and
// lock() fills it in. This query is neither logged nor open to injected failures.
HResult Surface::get_surface_desc(SurfaceDesc* desc) const {
    if (!desc) return DDERR_INVALIDPARAMS;
    desc->flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | (has_key_ ? DDSD_CKSRCBLT : 0);
    desc->width = width_;
    desc->height = height_;
    desc->pitch = pitch_;
    desc->pixel_format = format_;
    desc->caps = caps_;
    desc->caps2 = caps2_;
    desc->mipmap_count = 0;
    desc->texture_stage = 0;
    desc->ck_src_blt = has_key_ ? key_ : ColorKey{};
    desc->surface = nullptr;
    return DD_OK;
}

HResult Surface::get_pixel_format(PixelFormat* format) const {
    if (!format) return DDERR_INVALIDPARAMS;
    *format = format_;
    return DD_OK;
}

HResult Surface::set_color_key(u32 flags, const ColorKey* key) {
    // The log gets 0 for both key values when `key` is null, which is the request to remove the
    // key.
    return run(D3DCall::SetColorKey, id_, key ? key->low : 0, key ? key->high : 0, flags, [&]() -> HResult {
        if (!(flags & DDCKEY_SRCBLT)) return DD_OK;  // other keys are accepted and not used
        if (!key) {
            has_key_ = false;
            return DD_OK;
        }
        // Held draws need not be carried out first: texture_of copied the key into them, so a new
        // key affects later draws only.
        has_key_ = true;
        key_ = *key;
        // With DDCKEY_COLORSPACE the key is a range from low to high; the flag is kept apart and
        // handed to the rasterizer as key_range.
        key_range_ = (flags & DDCKEY_COLORSPACE) != 0;
        return DD_OK;
    });
}

HResult Surface::get_color_key(u32 flags, ColorKey* key) const {
    if (!key) return DDERR_INVALIDPARAMS;
    if (!(flags & DDCKEY_SRCBLT) || !has_key_) return DDERR_NOCOLORKEY;
    *key = key_;
    return DD_OK;
}

// Clears the lost mark and gives a new stamp; the pixels are left as they are.
// D3DXContext::restore_surfaces calls this and does the logging.
HResult Surface::restore() {
    lost_ = false;
    touch();
    return DD_OK;
}

// Returns the raw pixel value, lowest byte first, for any of the 1 to 4 byte formats: bytes 34 12
// in memory give 0x1234. A position outside the surface gives 0.
u32 Surface::pixel(u32 x, u32 y) const {
    if (x >= width_ || y >= height_) return 0;
    const u8* p = row(y) + static_cast<size_t>(x) * bytes_per_pixel();
    u32 v = 0;
    for (u32 i = 0; i < bytes_per_pixel(); ++i) v |= u32(p[i]) << (8 * i);
    return v;
}

// ---------------------------------------------------------------------------
// D3DDevice

struct D3DDevice::Held {
    raster::HeldDraw draws[2];
    u32 count = 0;
};

// Asked on most device calls, where nothing is held.
inline void D3DDevice::settle() {
    if (held_->count != 0) draw_held_now();
}

// Way in for code that is about to touch pixels and does not know which device has draws waiting.
// One pointer is enough because hold_now lets at most one device hold at a time.
void detail::draw_held() {
    if (D3DDevice* d = g_holding_device) d->settle();
}

D3DDevice::D3DDevice() : held_(std::make_unique<Held>()) {}

D3DDevice::~D3DDevice() {
    // Comes first because held draws point at the pixels of the textures and the target, and the
    // releases below may free those.
    settle();
    for (Surface*& t : textures_)
        if (t) {
            t->release();
            t = nullptr;
        }
    if (target_) target_->release();
}

HResult D3DDevice::begin_scene() {
    return run(D3DCall::BeginScene, 0, 0, 0, 0, [&]() -> HResult {
        // Scenes do not nest: a second begin without an end is refused and leaves the first one
        // open.
        if (in_scene_) return D3DERR_INVALIDCALL;
        in_scene_ = true;
        return D3D_OK;
    });
}

HResult D3DDevice::end_scene() {
    return run(D3DCall::EndScene, 0, 0, 0, 0, [&]() -> HResult {
        if (!in_scene_) return D3DERR_INVALIDCALL;
        in_scene_ = false;
        return D3D_OK;
    });
}

HResult D3DDevice::set_render_state(u32 st, u32 value) {
    return run(D3DCall::SetRenderState, st, value, 0, 0, [&]() -> HResult {
        if (st >= kRenderStateCount) return DDERR_INVALIDPARAMS;
        // A new serial is taken only when the value really changes, so setting a state to what it
        // already was keeps the rasterizer's prepared work for that serial usable. Held draws
        // carry their own copy of the states, so nothing has to be drawn here.
        if (rs_[st] != value) state_serial_ = new_state_serial();
        rs_[st] = value;
        return D3D_OK;
    });
}

HResult D3DDevice::get_render_state(u32 st, u32* value) const {
    if (st >= kRenderStateCount || !value) return DDERR_INVALIDPARAMS;
    *value = rs_[st];
    return D3D_OK;
}

HResult D3DDevice::set_texture_stage_state(u32 stage, u32 type, u32 value) {
    return run(D3DCall::SetTextureStageState, stage, type, value, 0, [&]() -> HResult {
        if (stage >= kTextureStages || type >= kTextureStageStateCount) return DDERR_INVALIDPARAMS;
        u32* t = tss_[stage];
        // Only stage 0 is passed to the rasterizer, so other stages leave the serial alone.
        // ADDRESS needs the longer test: if it is WRAP and ADDRESSU was since set to CLAMP,
        // setting WRAP again changes ADDRESSU although ADDRESS itself stays equal.
        if (stage == 0 && (t[type] != value || (type == D3DTSS_ADDRESS && (t[D3DTSS_ADDRESSU] != value ||
                                                                          t[D3DTSS_ADDRESSV] != value))))
            state_serial_ = new_state_serial();
        tss_[stage][type] = value;
        if (type == D3DTSS_ADDRESS) {  // ADDRESS sets both directions
            tss_[stage][D3DTSS_ADDRESSU] = value;
            tss_[stage][D3DTSS_ADDRESSV] = value;
        }
        return D3D_OK;
    });
}

HResult D3DDevice::get_texture_stage_state(u32 stage, u32 type, u32* value) const {
    if (stage >= kTextureStages || type >= kTextureStageStateCount || !value) return DDERR_INVALIDPARAMS;
    *value = tss_[stage][type];
    return D3D_OK;
}

HResult D3DDevice::set_texture(u32 stage, Surface* texture) {
    return run(D3DCall::SetTexture, stage, texture ? texture->id() : 0, 0, 0, [&]() -> HResult {
        if (stage >= kTextureStages) return DDERR_INVALIDPARAMS;
        // Returning early also leaves the reference count alone and, more importantly, keeps held
        // draws held, so a sequence of passes that binds the same texture before each draw is not
        // broken up.
        if (texture == textures_[stage]) return D3D_OK;  // most draws rebind the texture they had
        settle();  // what is held reads the texture bound now
        // The device keeps its own reference to each bound texture. The settle() above has to come
        // before the old one is released, as that may free pixels a held draw still points at.
        if (texture) texture->add_ref();
        if (textures_[stage]) textures_[stage]->release();
        textures_[stage] = texture;
        return D3D_OK;
    });
}

// Hands out a reference which the caller must release; with nothing bound it stores null and still
// succeeds.
HResult D3DDevice::get_texture(u32 stage, Surface** texture) const {
    if (stage >= kTextureStages || !texture) return DDERR_INVALIDPARAMS;
    *texture = textures_[stage];
    if (*texture) (*texture)->add_ref();
    return D3D_OK;
}

// The stage-0 texture as the rasterizer reads it; false without one.
bool texture_of(Surface* s, u8* pixels, raster::Texture& tex) {
    if (!s || s->is_lost()) return false;
    tex.pixels = pixels;
    tex.pitch = s->pitch();
    tex.width = static_cast<i32>(s->width());
    tex.height = static_cast<i32>(s->height());
    tex.format = s->format();
    tex.color_key = s->has_color_key();
    tex.key_range = s->color_key_range();
    tex.key_low = s->color_key().low;
    tex.key_high = s->color_key().high;
    tex.content = s->content();
    return true;
}

void D3DDevice::draw_held_now() {
    Held& h = *held_;
    const u32 n = h.count;
    // The count and the global pointer are cleared before drawing, so that a settle reached from
    // in here finds nothing and does not draw the same passes twice.
    h.count = 0;
    if (detail::g_holding_device == this) detail::g_holding_device = nullptr;
    for (u32 i = 0; i < n; ++i) {
        const raster::HeldDraw& d = h.draws[i];
        raster::Target t;
        // Each draw uses the states, texture and vertices copied when it was held, not the
        // device's present ones, and they go out in the order they came. draw_target says false
        // when the depth test would reject everything.
        if (draw_target(d.rs, d.vertices, d.count, t))
            raster::draw(t, raster::States{d.rs, d.tss0, d.serial}, d.textured ? &d.texture : nullptr, d.type, d.vertices, d.count, false);
    }
}

// Most draws: nothing held, and not the first of the subtractive passes.
inline bool D3DDevice::hold(u32 type, const TLVertex* v, u32 count) {
    if (held_->count == 0 &&
        (state().reference_raster || !raster::may_invert(raster::States{rs_, tss_[0], state_serial_}, type, count)))
        return false;
    return hold_now(type, v, count);
}

bool D3DDevice::hold_now(u32 type, const TLVertex* v, u32 count) {
    Held& h = *held_;
    const raster::States states{rs_, tss_[0], state_serial_};
    // The reference rasterizer draws pass by pass, so anything held goes out first, to keep the
    // order, and this draw is left to the caller.
    if (state().reference_raster) {
        settle();
        return false;
    }
    // Copies the present draw into a slot. The caller's vertex array and the device's states may
    // change after the call returns, so pointers to them would not do; only the texture's pixels
    // are pointed at, and set_texture and lock() settle before those change.
    auto keep = [&](raster::HeldDraw& d) {
        // States the same as those of the draw held here before (the same
        // pass of the primitive before) keep its serial: the passes of
        // primitive after primitive find their pipelines by it.
        if (d.serial == 0 || std::memcmp(d.rs, rs_, sizeof d.rs) != 0 || std::memcmp(d.tss0, tss_[0], sizeof d.tss0) != 0) {
            std::memcpy(d.rs, rs_, sizeof d.rs);
            std::memcpy(d.tss0, tss_[0], sizeof d.tss0);
            d.serial = state_serial_;
        }
        Surface* s = textures_[0];
        d.texture = raster::Texture{};
        d.textured = texture_of(s, s ? s->pixels_.get() : nullptr, d.texture);
        d.type = type;
        d.count = count;
        std::memcpy(d.vertices, v, sizeof(TLVertex) * count);
    };
    if (h.count == 1) {
        // The add pass: the same primitives.
        const raster::HeldDraw& first = h.draws[0];
        bool same = type == first.type && count == first.count;
        // Compares screen positions alone; colour, depth and texture coordinates may differ in the
        // add pass. Positions that differ, or a NaN, end the sequence and the held draw is drawn
        // by itself.
        for (u32 i = 0; same && i < count; ++i) same = v[i].x == first.vertices[i].x && v[i].y == first.vertices[i].y;
        if (same) {
            keep(h.draws[1]);
            h.count = 2;
            return true;
        }
    } else if (h.count == 2) {
        // The second inverting pass: the first one again.
        const raster::HeldDraw& first = h.draws[0];
        Surface* s = textures_[0];
        raster::Texture tex;
        const bool textured = texture_of(s, s ? s->pixels_.get() : nullptr, tex);
        // The third pass has to match the first in everything that decides its result: states,
        // texture and every byte of its vertices. The vertices are compared last, after the
        // cheaper tests and after the counts are known to agree.
        if (type == first.type && count == first.count && textured == first.textured &&
            (!textured || raster::same_texture(tex, first.texture)) && std::memcmp(rs_, first.rs, sizeof first.rs) == 0 &&
            std::memcmp(tss_[0], first.tss0, sizeof first.tss0) == 0 &&
            std::memcmp(v, first.vertices, sizeof(TLVertex) * count) == 0) {
            // Emptied before drawing, so draw_target and settled_target cannot set off the held
            // draws again. The slots' contents stay valid, and the two references below read them.
            h.count = 0;
            detail::g_holding_device = nullptr;
            // One target for the passes: where their depth tests come out
            // differently, the depth buffer's values.
            const raster::HeldDraw &invert = h.draws[0], &add = h.draws[1];
            raster::Target ti, ta;
            const bool drawn_i = draw_target(invert.rs, invert.vertices, invert.count, ti);
            const bool drawn_a = draw_target(add.rs, add.vertices, add.count, ta);
            // The depth test rejects both kinds of pass everywhere, so there is nothing to draw,
            // yet the call counts as handled.
            if (!drawn_i && !drawn_a) return true;
            // The passes can share a target only if the pending depth clear gives them the same
            // depth pointer and clip. If one passes everywhere (null depth) and the other needs a
            // test per pixel, the clear is written out and all are tested against the real buffer.
            const bool same = drawn_i && drawn_a && ti.depth == ta.depth && ti.clip_x0 == ta.clip_x0 &&
                              ti.clip_y0 == ta.clip_y0 && ti.clip_x1 == ta.clip_x1 && ti.clip_y1 == ta.clip_y1;
            raster::draw_subtractive(same ? ti : settled_target(), invert, add);
            return true;
        }
    }
    // The draw did not continue the sequence, so whatever was waiting is drawn now, before it. The
    // draw may then start a new sequence itself.
    settle();
    if (!raster::may_invert(states, type, count)) return false;
    settle_held_draws();  // another device's
    // Slot 0 gets its copy only after both settles above, as they may still read what was in it.
    keep(h.draws[0]);
    h.count = 1;
    detail::g_holding_device = this;
    return true;
}

HResult D3DDevice::draw_primitive(u32 type, u32 fvf, const void* vertices, u32 count, u32 flags) {
    (void)flags;
    const HResult result = run(D3DCall::DrawPrimitive, type, count, fvf, 0, [&]() -> HResult {
        // Accepts one vertex layout, the pre-transformed screen vertex, and the types from point
        // list to triangle fan. A null pointer is allowed when count is 0.
        if (fvf != kScreenVertexFvf || (!vertices && count) || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN)
            return DDERR_INVALIDPARAMS;
        if (!target_ || target_->is_lost()) return DDERR_SURFACELOST;
        const TLVertex* v = static_cast<const TLVertex*>(vertices);
        // The held case returns OK before anything is drawn; the pixels appear once the sequence
        // completes or something settles it.
        if (hold(type, v, count)) return D3D_OK;
        raster::Texture tex;
        Surface* s = textures_[0];
        const bool textured = texture_of(s, s ? s->pixels_.get() : nullptr, tex);
        raster::Target t;
        // The pending depth clear may already show that no pixel passes; the call then succeeds
        // without drawing.
        if (!draw_target(rs_, v, count, t)) return D3D_OK;
        raster::draw(t, raster::States{rs_, tss_[0], state_serial_}, textured ? &tex : nullptr, type, v, count,
                     state().reference_raster);
        return D3D_OK;
    });
    // The record just added by run() is the last one, because nothing in the body logs. The
    // vertices are stored for failed calls too, injected ones included, as long as the layout is
    // the known one.
    if (state().log_on && vertices && fvf == kScreenVertexFvf) {
        const TLVertex* v = static_cast<const TLVertex*>(vertices);
        state().log.back().vertices.assign(v, v + count);
    }
    return result;
}

HResult D3DDevice::clear(u32 count, const D3DRect* rects, u32 flags, u32 color, float z, u32 stencil) {
    (void)stencil;
    return run(D3DCall::Clear, flags, count, color, 0, [&]() -> HResult {
        if (!target_) return DDERR_SURFACELOST;
        // Held draws were issued before this clear and must land under it.
        settle();
        D3DRect whole{0, 0, static_cast<i32>(target_->width()), static_cast<i32>(target_->height())};
        // A zero count or a null list means the whole target.
        u32 n = (count && rects) ? count : 1;
        const D3DRect* list = (count && rects) ? rects : &whole;
        u32 zv = 0;
        if (flags & D3DCLEAR_ZBUFFER) {
            double zd = static_cast<double>(z);
            // Written as a negated test so that NaN becomes 0 as well. After clamping to 0..1 the
            // value is scaled to kDepthOne and rounded to nearest by adding 0.5.
            if (!(zd > 0.0)) zd = 0.0;
            if (zd > 1.0) zd = 1.0;
            zv = static_cast<u32>(zd * static_cast<double>(raster::kDepthOne) + 0.5);
        }
        for (u32 i = 0; i < n; ++i) {
            const D3DRect& r = list[i];
            if (flags & D3DCLEAR_TARGET) fill_rect(*target_, r.x1, r.y1, r.x2, r.y2, to555(color));
            if ((flags & D3DCLEAR_ZBUFFER) && !depth_.empty()) {
                const i32 w = static_cast<i32>(target_->width()), h = static_cast<i32>(target_->height());
                const i32 x1 = std::max(r.x1, 0), y1 = std::max(r.y1, 0), x2 = std::min(r.x2, w), y2 = std::min(r.y2, h);
                // A depth clear of the whole target is only noted down, in constant time.
                // clear_depth also drops a pending rectangle, which this clear would have covered
                // anyway.
                if (x1 == 0 && y1 == 0 && x2 == w && y2 == h) {
                    clear_depth(zv);
                    continue;
                }
                if (x1 >= x2 || y1 >= y2) continue;
                // One rectangle can wait on top of a pending whole clear. A second one makes
                // settle_depth write out both and is then filled directly, so the later clear
                // still wins where they overlap.
                if (depth_pending_ && !depth_rect_pending_) {
                    depth_rect_pending_ = true;
                    depth_rect_ = D3DRect{x1, y1, x2, y2};
                    depth_rect_value_ = zv;
                    continue;
                }
                settle_depth();
                for (i32 y = y1; y < y2; ++y) std::fill_n(depth_.data() + y * w + x1, std::max(x2 - x1, 0), zv);
            }
        }
        return D3D_OK;
    });
}

HResult D3DDevice::get_caps(DeviceDesc* desc) const {
    if (!desc) return DDERR_INVALIDPARAMS;
    *desc = caps_;
    return D3D_OK;
}

HResult D3DDevice::enum_texture_formats(TextureFormatCallback callback, void* context) const {
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const PixelFormat& f : texture_formats_) {
        // The callback gets a copy, so what it writes there does not alter the device's list.
        // D3DENUMRET_CANCEL ends the listing early, still with success.
        PixelFormat copy = f;
        if (callback(&copy, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
}

HResult D3DDevice::get_render_target(Surface** target) const {
    if (!target) return DDERR_INVALIDPARAMS;
    *target = target_;
    if (target_) target_->add_ref();
    return D3D_OK;
}

// Prepares the target for one draw and tries to answer the depth test from pending clears instead
// of the buffer. False means no pixel can pass. It takes the states as a parameter because held
// draws bring their own.
bool D3DDevice::draw_target(const u32* rs, const TLVertex* v, u32 count, raster::Target& t) const {
    target_->touch();
    t = target_of(target_, target_->pixels_.get(), &depth_);
    // Without a depth buffer or with the test off, a pending clear does not matter to this draw
    // and is left pending.
    if (!t.depth || rs[D3DRENDERSTATE_ZENABLE] == D3DZB_FALSE) return true;
    if (!depth_pending_) return true;
    raster::DepthClears clears;
    clears.value = depth_pending_value_;
    if (depth_rect_pending_) {
        clears.has_rect = true;
        clears.rect_x0 = depth_rect_.x1;
        clears.rect_y0 = depth_rect_.y1;
        clears.rect_x1 = depth_rect_.x2;
        clears.rect_y1 = depth_rect_.y2;
        clears.rect_value = depth_rect_value_;
    }
    // With the depth buffer holding just one or two known values, the rasterizer can often tell
    // the outcome from the vertices. The reference rasterizer always gets the real buffer and a
    // test per pixel.
    switch (state().reference_raster ? raster::DepthOutcome::PerPixel : raster::depth_outcome(rs, clears, v, count)) {
        case raster::DepthOutcome::Nowhere: return false;
        case raster::DepthOutcome::InsideRect:
            // The draw passes inside the cleared rectangle and fails outside it, so clipping to
            // the rectangle replaces the test. The depth pointer is then dropped as in the next
            // case, and the clear stays pending.
            t.clip_x0 = clears.rect_x0;
            t.clip_y0 = clears.rect_y0;
            t.clip_x1 = clears.rect_x1;
            t.clip_y1 = clears.rect_y1;
            [[fallthrough]];
        case raster::DepthOutcome::Everywhere: t.depth = nullptr; return true;
        default: settle_depth(); return true;
    }
}

// The target with the true depth values written out and no clip, for passes that cannot share a
// shortcut.
raster::Target D3DDevice::settled_target() const {
    settle_depth();
    target_->touch();
    return target_of(target_, target_->pixels_.get(), &depth_);
}

// Notes a clear of the whole buffer for later. Draws held from before must be carried out first,
// since they would otherwise be tested against the new value; both callers do that.
void D3DDevice::clear_depth(u32 value) {
    depth_pending_ = true;
    depth_pending_value_ = value;
    depth_rect_pending_ = false;
}

// Writes the pending clears into the buffer, the whole one first and the rectangle over it. It has
// to run before any code reads or writes depth values directly. It is const because readers such
// as depth_at need it.
void D3DDevice::settle_depth() const {
    if (!depth_pending_) return;
    depth_pending_ = false;
    std::fill(depth_.begin(), depth_.end(), depth_pending_value_);
    // The rectangle flag counts only while depth_pending_ is set. It may stay set after this,
    // until the next clear_depth resets it.
    if (!depth_rect_pending_) return;
    const size_t w = target_ ? target_->width() : 0;
    for (i32 y = depth_rect_.y1; y < depth_rect_.y2; ++y)
        std::fill_n(depth_.data() + static_cast<size_t>(y) * w + static_cast<size_t>(depth_rect_.x1),
                    static_cast<size_t>(depth_rect_.x2 - depth_rect_.x1), depth_rect_value_);
}

// Reads one depth value scaled back to 0..1. Held draws go first, since they may themselves write
// depth or settle the clear. Without a buffer, or outside the target, the answer is 1.0, the far
// end.
float D3DDevice::depth_at(u32 x, u32 y) const {
    settle_held_draws();
    settle_depth();
    if (depth_.empty() || !target_ || x >= target_->width() || y >= target_->height()) return 1.0f;
    return static_cast<float>(static_cast<double>(depth_[static_cast<size_t>(y) * target_->width() + x]) /
                              static_cast<double>(raster::kDepthOne));
}

// ---------------------------------------------------------------------------
// DirectDraw

HResult DirectDraw::create_surface(SurfaceDesc* desc, Surface** out) {
    // Read ahead of run() so that the call can be logged even when `desc` is null; the values are
    // then 0.
    u32 w = desc ? desc->width : 0, h = desc ? desc->height : 0;
    u32 bits = desc ? desc->pixel_format.bit_count : 0;
    HResult r = run(D3DCall::CreateSurface, w, h, bits, 0, [&]() -> HResult {
        if (!desc || !out) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (!(desc->flags & DDSD_WIDTH) || !(desc->flags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
        // Without DDSD_PIXELFORMAT the surface gets the 16-bit X1R5G5B5 format. Palette and FOURCC
        // formats are refused.
        PixelFormat f = (desc->flags & DDSD_PIXELFORMAT) ? desc->pixel_format : kFormatX1R5G5B5;
        if (f.flags & (DDPF_PALETTEINDEXED4 | DDPF_PALETTEINDEXED8 | DDPF_FOURCC)) return DDERR_INVALIDPARAMS;
        Surface* s = Surface::create(desc->width, desc->height, f, (desc->flags & DDSD_CAPS) ? desc->caps : 0,
                                     (desc->flags & DDSD_CAPS) ? desc->caps2 : 0);
        if (!s) return DDERR_INVALIDPARAMS;
        // This goes through the logged call, so a creation with a colour key leaves a SetColorKey
        // record before its own CreateSurface record, and also counts towards failures planned for
        // SetColorKey.
        if (desc->flags & DDSD_CKSRCBLT) s->set_color_key(DDCKEY_SRCBLT, &desc->ck_src_blt);
        *out = s;
        return DD_OK;
    });
    // The id exists only after the body has run, so it is added to the record here. The
    // CreateSurface record is the last one, as run() logs after the body.
    if (succeeded(r) && state().log_on && !state().log.empty()) state().log.back().d = (*out)->id();
    return r;
}

HResult DirectDraw::test_cooperative_level() {
    // Answers OK unless a failure was injected; that is how a test can simulate a lost device.
    return run(D3DCall::TestCooperativeLevel, 0, 0, 0, 0, [] { return DD_OK; });
}

HResult DirectDraw::set_cooperative_level(WindowHandle window, u32 flags) {
    (void)window;
    coop_flags_ = flags;
    return DD_OK;
}

// ---------------------------------------------------------------------------
// D3DXContext

D3DXContext::~D3DXContext() {
    // The context gives up its own references only. Objects the caller got through the get_
    // methods live on until released, and the device keeps a reference of its own to the back
    // buffer.
    if (device_) device_->release();
    if (back_) back_->release();
    if (primary_) primary_->release();
    if (d3d_) d3d_->release();
    if (dd_) dd_->release();
    if (state().context == this) state().context = nullptr;
}

// Like the other get_ methods below, adds a reference for the caller, who must release it; null is
// returned as it is.
DirectDraw* D3DXContext::get_dd() {
    if (dd_) dd_->add_ref();
    return dd_;
}
Direct3D* D3DXContext::get_d3d() {
    if (d3d_) d3d_->add_ref();
    return d3d_;
}
D3DDevice* D3DXContext::get_d3d_device() {
    if (device_) device_->add_ref();
    return device_;
}
Surface* D3DXContext::get_primary() {
    if (primary_) primary_->add_ref();
    return primary_;
}
Surface* D3DXContext::get_back_buffer(u32 which) {
    (void)which;  // one back buffer
    if (back_) back_->add_ref();
    return back_;
}

HResult D3DXContext::set_clear_color(u32 argb) {
    return run(D3DCall::SetClearColor, argb, 0, 0, 0, [&]() -> HResult {
        clear_color_ = argb;
        return D3D_OK;
    });
}

HResult D3DXContext::clear(u32 flags) {
    return run(D3DCall::ContextClear, flags, 0, 0, 0, [&]() -> HResult {
        if (!back_ || back_->is_lost()) return DDERR_SURFACELOST;
        // Needed even though fill_rect settles through pixels(): a clear of depth alone would not
        // get there, and held draws must be tested against the old depth.
        settle_held_draws();
        if (flags & D3DCLEAR_TARGET) fill_rect(*back_, 0, 0, static_cast<i32>(width_), static_cast<i32>(height_), to555(clear_color_));
        // Depth goes to the far value, and only as a pending clear; the buffer is written when
        // something needs it.
        if ((flags & D3DCLEAR_ZBUFFER) && device_) device_->clear_depth(raster::kDepthOne);
        return D3D_OK;
    });
}

HResult D3DXContext::update_frame(u32 flags) {
    return run(D3DCall::UpdateFrame, flags, 0, 0, 0, [&]() -> HResult {
        if (!back_ || back_->is_lost()) return DDERR_SURFACELOST;
        // Counts the frame whether or not it is shown in a window, so tests that turn presenting
        // off still see frames pass.
        ++frames_presented_;
        // pixels() carries out held draws before the window gets the picture.
        if (state().present_to_window)
            window_present(reinterpret_cast<const u16*>(back_->pixels()), static_cast<int>(width_),
                           static_cast<int>(height_), back_->pitch());
        return D3D_OK;
    });
}

HResult D3DXContext::restore_surfaces() {
    return run(D3DCall::RestoreSurfaces, 0, 0, 0, 0, [&]() -> HResult {
        if (back_) back_->restore();
        if (primary_) primary_->restore();
        return D3D_OK;
    });
}

HResult D3DXContext::draw_debug_text(float x, float y, u32 color, const char* text) {
    // Does by hand what run() does, because run() has no way to pass the text on to the log.
    HResult r;
    if (injected(D3DCall::DrawDebugText, r)) return log_call(D3DCall::DrawDebugText, r, color, 0, 0, 0, text);
    r = D3D_OK;
    if (!text || !back_) r = DDERR_INVALIDPARAMS;
    else {
        // The position is a fraction of the context's size: x = 0.5 at a width of 640 gives pixel
        // 320.
        double px = static_cast<double>(x) * width_, py = static_cast<double>(y) * height_;
        // Converting a double that does not fit an i32 is undefined, so far-off positions draw
        // nothing; the call still returns OK.
        if (px > -1e6 && px < 1e6 && py > -1e6 && py < 1e6)  // also rejects NaN
            font_draw_text(*back_, static_cast<i32>(px), static_cast<i32>(py), to555(color), text);
    }
    log_call(D3DCall::DrawDebugText, r, color, 0, 0, 0, text);
    if (state().log_on) {
        state().log.back().x = x;
        state().log.back().y = y;
    }
    return r;
}

// Puts together a context, its two surfaces and its device. The caller has already replaced
// default sizes and checked the limits.
D3DXContext* D3DXContext::build(const SoftDeviceConfig& c, u32 flags, u32 width, u32 height, bool depth) {
    D3DXContext* ctx = new D3DXContext();
    ctx->width_ = width;
    ctx->height_ = height;
    ctx->full_screen_ = (flags & D3DX_CONTEXT_FULLSCREEN) != 0;
    ctx->dd_ = new DirectDraw();
    ctx->d3d_ = new Direct3D();
    ctx->back_ = Surface::create(width, height, kFormatX1R5G5B5, DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
    ctx->primary_ = Surface::create(width, height, kFormatX1R5G5B5, DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY);
    D3DDevice* dev = new D3DDevice();
    dev->caps_ = caps_of(c);
    dev->texture_formats_ = c.texture_formats;
    dev->target_ = ctx->back_;
    // Two owners share the back buffer, context and device, and each releases it in its
    // destructor.
    dev->target_->add_ref();
    // Starts at the far value, written directly rather than as a pending clear. A device made
    // without depth keeps the vector empty, which the other methods take as "no depth buffer".
    if (depth) dev->depth_.assign(static_cast<size_t>(width) * height, raster::kDepthOne);
    default_states(dev->rs_, dev->tss_, depth);
    // Taken after the defaults are set, so the serial stands for exactly these values and no other
    // device shares it.
    dev->state_serial_ = new_state_serial();
    ctx->device_ = dev;
    return ctx;
}

// ---------------------------------------------------------------------------
// D3DX entry points

HResult d3dx_initialize() {
    return run(D3DCall::Initialize, 0, 0, 0, 0, [] {
        state().initialized = true;
        return D3D_OK;
    });
}

// Only blocks the making of new contexts; those already made keep working. Unlike d3dx_initialize
// it is not logged.
HResult d3dx_uninitialize() {
    state().initialized = false;
    return D3D_OK;
}

bool d3dx_initialized() { return state().initialized; }

u32 d3dx_get_device_count() { return static_cast<u32>(devices().size()); }

HResult d3dx_get_device_description(u32 device, D3DXDeviceDesc* desc) {
    return run(D3DCall::GetDeviceDescription, device, 0, 0, 0, [&]() -> HResult {
        if (!desc || device >= devices().size()) return DDERR_INVALIDPARAMS;
        const SoftDeviceConfig& c = devices()[device];
        *desc = D3DXDeviceDesc{};
        desc->device_index = device;
        desc->hw_level = 2;
        desc->d3d_device_guid = c.guid;
        // snprintf cuts a long description to the size of the field and still ends it with a zero.
        std::snprintf(desc->driver_desc, sizeof desc->driver_desc, "%s", c.driver_desc.c_str());
        return D3D_OK;
    });
}

HResult d3dx_get_device_caps(u32 device, const VideoMode* mode, DeviceDesc* caps) {
    return run(D3DCall::GetDeviceCaps, device, mode ? mode->width : 0, mode ? mode->height : 0,
               mode ? mode->bpp : 0, [&]() -> HResult {
                   if (!caps || device >= devices().size()) return DDERR_INVALIDPARAMS;
                   const SoftDeviceConfig& c = devices()[device];
                   // Lets a configuration act as a device whose caps cannot be read, apart from
                   // injected failures. `mode` only goes into the log and does not change the
                   // answer.
                   if (!c.caps_available) return DDERR_GENERIC;
                   *caps = caps_of(c);
                   return D3D_OK;
               });
}

HResult d3dx_get_video_mode(u32 device, bool stringent, u32 n, VideoMode* mode) {
    (void)stringent;
    if (!mode || device >= devices().size()) return DDERR_INVALIDPARAMS;
    const auto& modes = devices()[device].video_modes;
    // An index past the last mode is an error, so a caller can list the modes by counting n up
    // until the call fails.
    if (n >= modes.size()) return DDERR_INVALIDPARAMS;
    *mode = modes[n];
    return D3D_OK;
}

HResult d3dx_create_context_ex(u32 device, u32 flags, WindowHandle window, WindowHandle focus, u32 color_bits,
                               u32 alpha_bits, u32 depth_bits, u32 stencil_bits, u32 back_buffers, u32 width,
                               u32 height, u32 refresh_rate, D3DXContext** out) {
    (void)window, (void)focus, (void)alpha_bits, (void)stencil_bits, (void)back_buffers, (void)refresh_rate;
    // width and height are copied for the log before the body replaces defaults, so the record
    // shows what the caller asked for, not 640 by 480.
    return run(D3DCall::CreateContext, device, width, height, color_bits, [&]() -> HResult {
        if (!out) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (!state().initialized) return D3DXERR_NOTINITIALIZED;
        if (device >= devices().size()) return DDERR_INVALIDPARAMS;
        if (width == D3DX_DEFAULT || width == 0) width = 640;
        if (height == D3DX_DEFAULT || height == 0) height = 480;
        if (width > 8192 || height > 8192) return DDERR_INVALIDPARAMS;
        // Any nonzero depth_bits gives the same depth buffer; the number asked for makes no
        // difference beyond that.
        D3DXContext* ctx = D3DXContext::build(devices()[device], flags, width, height, depth_bits != 0);
        if (state().context) state().context = nullptr;  // an older context stays valid but is no longer current
        state().context = ctx;
        *out = ctx;
        return D3D_OK;
    });
}

// ---------------------------------------------------------------------------
// Configuration, call log, failures

std::vector<PixelFormat> SoftDeviceConfig::default_texture_formats() {
    return {kFormatR5G6B5, kFormatX1R5G5B5, kFormatA1R5G5B5, kFormatA4R4G4B4, kFormatR8G8B8, kFormatA8R8G8B8};
}

std::vector<VideoMode> SoftDeviceConfig::default_video_modes() {
    std::vector<VideoMode> m;
    // Gives 320x240 and 640x480 at each of the four depths, eight modes in all, ordered by depth
    // and then width; the height is w * 3 / 4.
    for (u32 bpp : {8u, 16u, 24u, 32u})
        for (u32 w : {320u, 640u}) m.push_back({w, w * 3 / 4, bpp, 60});
    return m;
}

// Affects later queries and contexts; a device already built has its own copy of the caps and
// formats.
void d3d_set_devices(const std::vector<SoftDeviceConfig>& list) { state().devices = list; }
const std::vector<SoftDeviceConfig>& d3d_devices() { return devices(); }

const char* d3d_call_name(D3DCall call) {
    // There is no default label, so the compiler can warn when a new D3DCall is not listed; a
    // value outside the list gives "?".
    switch (call) {
        case D3DCall::Initialize: return "Initialize";
        case D3DCall::CreateContext: return "CreateContext";
        case D3DCall::GetDeviceCaps: return "GetDeviceCaps";
        case D3DCall::GetDeviceDescription: return "GetDeviceDescription";
        case D3DCall::BeginScene: return "BeginScene";
        case D3DCall::EndScene: return "EndScene";
        case D3DCall::SetRenderState: return "SetRenderState";
        case D3DCall::SetTextureStageState: return "SetTextureStageState";
        case D3DCall::SetTexture: return "SetTexture";
        case D3DCall::DrawPrimitive: return "DrawPrimitive";
        case D3DCall::Clear: return "Clear";
        case D3DCall::ContextClear: return "ContextClear";
        case D3DCall::SetClearColor: return "SetClearColor";
        case D3DCall::UpdateFrame: return "UpdateFrame";
        case D3DCall::RestoreSurfaces: return "RestoreSurfaces";
        case D3DCall::TestCooperativeLevel: return "TestCooperativeLevel";
        case D3DCall::CreateSurface: return "CreateSurface";
        case D3DCall::Lock: return "Lock";
        case D3DCall::Unlock: return "Unlock";
        case D3DCall::SetColorKey: return "SetColorKey";
        case D3DCall::DrawDebugText: return "DrawDebugText";
    }
    return "?";
}

std::string surface_label(u32 id) {
    if (!id) return "null";
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%u", id);
    return buf;
}

// Writes a record as one line of text, such as SetTexture(0,#3), for comparing in tests. It shows
// only some of the fields: a draw gives its type and count, and CreateSurface leaves out the new
// id.
std::string to_string(const D3DCallRecord& r) {
    char buf[160];
    const auto surf = surface_label;
    const char* n = d3d_call_name(r.call);
    switch (r.call) {
        case D3DCall::SetRenderState: std::snprintf(buf, sizeof buf, "%s(%u,%u)", n, r.a, r.b); break;
        case D3DCall::SetTextureStageState: std::snprintf(buf, sizeof buf, "%s(%u,%u,%u)", n, r.a, r.b, r.c); break;
        case D3DCall::SetTexture: std::snprintf(buf, sizeof buf, "%s(%u,%s)", n, r.a, surf(r.b).c_str()); break;
        case D3DCall::DrawPrimitive: std::snprintf(buf, sizeof buf, "%s(%u,%u)", n, r.a, r.b); break;
        case D3DCall::Clear: std::snprintf(buf, sizeof buf, "%s(%u,%u,0x%08X)", n, r.a, r.b, r.c); break;
        case D3DCall::ContextClear:
        case D3DCall::UpdateFrame: std::snprintf(buf, sizeof buf, "%s(%u)", n, r.a); break;
        case D3DCall::SetClearColor: std::snprintf(buf, sizeof buf, "%s(0x%08X)", n, r.a); break;
        case D3DCall::CreateSurface: std::snprintf(buf, sizeof buf, "%s(%u,%u,%u)", n, r.a, r.b, r.c); break;
        case D3DCall::Lock:
        case D3DCall::Unlock: std::snprintf(buf, sizeof buf, "%s(%s)", n, surf(r.a).c_str()); break;
        case D3DCall::SetColorKey:
            std::snprintf(buf, sizeof buf, "%s(%s,0x%X,0x%X)", n, surf(r.a).c_str(), r.b, r.c);
            break;
        case D3DCall::GetDeviceCaps:
        case D3DCall::GetDeviceDescription: std::snprintf(buf, sizeof buf, "%s(%u)", n, r.a); break;
        case D3DCall::CreateContext: std::snprintf(buf, sizeof buf, "%s(%u,%u,%u,%u)", n, r.a, r.b, r.c, r.d); break;
        // Built as a string because the text can be longer than buf; the other cases have a
        // bounded length.
        case D3DCall::DrawDebugText: return std::string(n) + "(" + r.text + ")";
        default: std::snprintf(buf, sizeof buf, "%s()", n); break;
    }
    return buf;
}

void d3d_log_enable(bool on) { state().log_on = on; }
const std::vector<D3DCallRecord>& d3d_call_log() { return state().log; }
void d3d_log_clear() { state().log.clear(); }

std::vector<std::string> d3d_log_lines(std::initializer_list<D3DCall> kinds) {
    std::vector<std::string> out;
    for (const D3DCallRecord& r : state().log) {
        // An empty list of kinds selects every record. The order of the calls is kept.
        if (kinds.size() && std::find(kinds.begin(), kinds.end(), r.call) == kinds.end()) continue;
        out.push_back(to_string(r));
    }
    return out;
}

// Adds to what is already planned; entries for the same call count down side by side, so skips are
// counted from now and not from the entry before.
void d3d_inject_failure(D3DCall call, u32 skip, HResult result) { state().failures.push_back({call, skip, result}); }
void d3d_clear_failures() { state().failures.clear(); }
void d3d_set_reference_raster(bool on) { state().reference_raster = on; }
void d3d_set_present_to_window(bool on) { state().present_to_window = on; }
D3DXContext* d3dx_current_context() { return state().context; }

// Returns devices, log, failures and switches to their starting values between tests. The
// initialized flag, the current context and the surface numbering are left alone, so ids go on
// from where they were.
void d3d_reset_test_state() {
    D3DState& s = state();
    s.devices.clear();
    s.log_on = false;
    s.log.clear();
    s.failures.clear();
    s.reference_raster = false;
    s.present_to_window = true;
    raster::force_span_lanes(raster::SpanLanes::Chosen);
}

}  // namespace host
