// bind_texture and the textured half of the shared drawing rules.
#include "Lib_VA2DA/Code/LibApi/gpu_draw.h"

#include <array>

#include "Lib_VA2DA/Code/LibApi/gpu_draw_rules.h"
#include "Lib_VA2DA/Code/LibApi/gpu_texture_cache.h"

using namespace host;

const u8 g_alpha_by_mode[4] = {0x80, 0xFF, 0xFF, 0x40};

namespace {

constexpr std::array<float, 256> make_sprite_ramp() {
    std::array<float, 256> r{};
    for (int n = 0; n < 256; ++n) r[n] = float(n) / 255.0f;
    return r;
}

}  // namespace

const std::array<float, 256> g_sprite_uv_ramp = make_sprite_ramp();

Surface* g_bound_surface = nullptr;

namespace {

// Whether stage 0 of the device still holds the surface: a device that was
// re-created, or a texture set by someone else, does not.
bool stage0_holds(Surface* s) {
    Surface* current = nullptr;
    if (!succeeded(g_d3d_device->get_texture(0, &current))) return false;
    if (current) current->release();
    return current == s;
}

}  // namespace

void bind_texture(TextureCacheEntry* entry) {
    if (!entry) {
        if (g_d3d_device) g_d3d_device->set_texture(0, nullptr);
        g_bound_surface = nullptr;
        return;
    }
    entry->frames_unused = 0;
    Surface* s = entry->surface;
    if (!g_d3d_device) return;
    // Mended: the remembered surface counts only while the device still has
    // it on stage 0, so a re-created device (or a stage 0 set elsewhere, as
    // the calibration does) gets its texture again. This costs
    // one query of the device where a repeated bind would make no call.
    if (s == g_bound_surface && stage0_holds(s)) return;
    const ColorKey key = entry->format_slot == kSlot4444 ? ColorKey{0xF000, 0xF000} : ColorKey{0x000000, 0x070707};
    s->set_color_key(DDCKEY_SRCBLT, &key);
    g_d3d_device->set_texture(0, s);
    g_bound_surface = s;
}

namespace gpu_draw {

namespace {

void fill_white(ScreenVertex* v, u32 n) {
    for (u32 i = 0; i < n; ++i) {
        v[i].diffuse = kWhite;
        v[i].specular = 0;
    }
}

// diffuse and specular by the two conversions.
void fill_converted(ScreenVertex* v, u32 n, const Rgb* c) {
    for (u32 i = 0; i < n; ++i) {
        v[i].diffuse = console_colour_to_diffuse(c[i].r, c[i].g, c[i].b);
        v[i].specular = console_colour_to_specular(c[i].r, c[i].g, c[i].b);
    }
}

// diffuse by the conversion, specular value 0.
void fill_diffuse_only(ScreenVertex* v, u32 n, const Rgb* c) {
    for (u32 i = 0; i < n; ++i) {
        v[i].diffuse = console_colour_to_diffuse(c[i].r, c[i].g, c[i].b);
        v[i].specular = 0;
    }
}

bool any_above_128(const Rgb* c, u32 n) {
    for (u32 i = 0; i < n; ++i) {
        if (above_128(c[i])) return true;
    }
    return false;
}

// Modulated texels: specular on with both conversions (a sprite only when a
// channel is above 128, as the specular part is 0 otherwise).
void set_modulated(ScreenVertex* v, u32 n, const Rgb* c, bool specular) {
    set_colour_op(D3DTOP_MODULATE);
    set_specular(specular ? 1 : 0);
    if (specular) {
        fill_converted(v, n, c);
    } else {
        fill_diffuse_only(v, n, c);
    }
}

// Pass 2 of the subtractive mode: the packet's texels added (ONE, ONE).
void set_add_pass(ScreenVertex* v, u32 n, const Rgb* c, bool raw, TexturedKind kind) {
    switch (kind) {
        case TexturedKind::PolygonFt4:
            // QUIRK: the flat textured quad's second pass takes the texel's
            // alpha and blends ONE, INVSRCALPHA, so its opaque texels replace
            // the inverted destination instead of adding to it; a head colour
            // above 128 adds its specular part. The other textured kinds add.
            // Mended: a modulated packet's texels are scaled by its colour,
            // as in the other kinds, so that a dim or fading subtractive copy
            // takes away only that much of the picture under it instead of
            // blacking it out whatever its colour. Raw packets draw the texel
            // unchanged. Pinned by Drawers.SubtractiveFlatQuadTakesAwayTexelTimesColour.
            set_alpha_op(D3DTOP_SELECTARG1);
            if (raw) {
                set_colour_op(D3DTOP_SELECTARG1);
                set_specular(0);
                fill_white(v, n);
            } else {
                set_modulated(v, n, c, above_128(c[0]));
            }
            set_src_blend(D3DBLEND_ONE);
            set_dest_blend(D3DBLEND_INVSRCALPHA);
            return;
        case TexturedKind::Polygon:
            if (raw) break;
            // the alpha operation stays SELECTARG2 from the first pass
            set_modulated(v, n, c, any_above_128(c, n));
            set_add_blend();
            return;
        case TexturedKind::Sprite:
        case TexturedKind::Sprite8:
            if (raw) break;
            set_colour_op(D3DTOP_MODULATE);
            if (above_128(c[0])) {
                // texel unchanged, the excess above 128 added
                set_specular(1);
                const u32 excess = console_colour_to_specular(c[0].r, c[0].g, c[0].b);
                for (u32 i = 0; i < n; ++i) {
                    v[i].diffuse = kWhite;
                    v[i].specular = excess;
                }
            } else {
                set_specular(0);
                fill_diffuse_only(v, n, c);
            }
            set_add_blend();
            return;
    }
    // raw texture: the texel colour added unchanged
    set_colour_op(D3DTOP_SELECTARG1);
    set_specular(0);
    fill_white(v, n);
    set_add_blend();
}

}  // namespace

u8 draw_textured(ScreenVertex* v, u32 n, const Rgb* colours, u8 code, u32 shade, TexturedKind kind) {
    const StripDraw draw;
    const u32 mode = blend_mode();
    const bool semi = is_semi(code);
    const bool raw = is_raw(code);
    const bool sprite = kind == TexturedKind::Sprite || kind == TexturedKind::Sprite8;
    set_shade_and_blending(shade, semi, mode);
    set_alpha_op(D3DTOP_SELECTARG1);

    if (semi && mode == 2 && !can_subtract()) {
        // one draw of the texel colour and alpha
        set_specular(0);
        set_colour_op(D3DTOP_SELECTARG1);
        fill_white(v, n);
        set_fallback_blend();
        return draw(v, n).result;
    }

    if (raw) {
        // A raw sprite leaves the specular state alone: its specular value 0
        // adds nothing.
        set_colour_op(kind == TexturedKind::Sprite8 ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        if (!sprite) set_specular(0);
        fill_white(v, n);
    } else {
        set_modulated(v, n, colours, sprite ? above_128(colours[0]) : true);
    }

    if (semi && mode == 2) {
        return subtractive_passes(v, n, draw, [&] { set_add_pass(v, n, colours, raw, kind); });
    }
    return draw(v, n).result;
}

}  // namespace gpu_draw
