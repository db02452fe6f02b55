#include "tools/font_image.h"

#include <array>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/runtime/debug_text.h"
#include "game/runtime/draw2d/glyph_text.h"
#include "game/runtime/draw2d/text_window.h"
#include "host/debug_font.h"

namespace tools {

namespace {

constexpr int kPageTexels = 256;

// One 4-bit texture page as texels, written out as the rows it uses.
struct Page {
    u16 x, y;  // video-memory origin
    int v_first, v_last;
    std::vector<u8> texels = std::vector<u8>(kPageTexels * kPageTexels, 0);

    void set(int u, int v, u8 value) {
        if (u >= 0 && u < kPageTexels && v >= 0 && v < kPageTexels) texels[v * kPageTexels + u] = value;
    }
    TimImage image() const {
        TimImage im;
        im.mode = 0;
        im.pixels.x = x;
        im.pixels.y = u16(y + v_first);
        im.pixels.w = kPageTexels / 4;
        im.pixels.h = u16(v_last - v_first + 1);
        for (int v = v_first; v <= v_last; ++v) {
            const u8* row = &texels[v * kPageTexels];
            for (int u = 0; u < kPageTexels; u += 4)
                im.pixels.data.push_back(u16(row[u] | row[u + 1] << 4 | row[u + 2] << 8 | row[u + 3] << 12));
        }
        return im;
    }
};

// Extra symbols as 5 x 7 bitmaps (leftmost pixel in bit 4).
constexpr u8 kSymbols[8][7] = {
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // circle
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // cross
    {0x04, 0x04, 0x0A, 0x0A, 0x11, 0x11, 0x1F},  // triangle
    {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F},  // square
    {0x08, 0x0C, 0x0E, 0x0F, 0x0E, 0x0C, 0x08},  // arrow
    {0x04, 0x0E, 0x1F, 0x1F, 0x1F, 0x0E, 0x04},  // diamond
    {0x00, 0x00, 0x1F, 0x1F, 0x1F, 0x00, 0x00},  // bar
    {0x00, 0x00, 0x0E, 0x0E, 0x0E, 0x00, 0x00},  // dot
};

// The large font has lower case from 97 on; the other fonts put their extra
// symbols there.
const u8* bitmap(int code, bool lower_case) {
    if (code >= 96 && !lower_case) return kSymbols[(code - 96) % 8];
    return host::debug_font_glyph(u8(code));
}

bool ink(const u8* rows, int col, int row) { return (rows[row] >> (host::kDebugGlyphWidth - 1 - col)) & 1; }

// Rows 2-6 of the 5 x 7 glyph hold the lower-case letters without
// ascenders; their cells are that part only.
int first_row(int code, bool lower_case) {
    if (!lower_case || code < 'a' || code > 'z') return 0;
    for (const char* p = "bdfhijklt"; *p; ++p)
        if (*p == code) return 0;
    return 2;
}

// The 5 x 7 glyph (from its first row) scaled into a w x h box at (u, v).
void draw_scaled(Page& p, int code, int u, int v, int w, int h, bool lower_case = false) {
    const u8* rows = bitmap(code, lower_case);
    const int top = first_row(code, lower_case), height = host::kDebugGlyphHeight - top;
    // Sampled so that the first and last rows and columns are always hit.
    auto sample = [](int i, int n, int source) { return n > 1 ? i * (source - 1) / (n - 1) : source / 2; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink(rows, sample(x, w, host::kDebugGlyphWidth), top + sample(y, h, height))) p.set(u + x, v + y, 1);
}

// The 5 x 7 glyph unscaled at (u, v).
void draw_plain(Page& p, int code, int u, int v) { draw_scaled(p, code, u, v, 5, 7); }

void draw_rows(Page& p, const GlyphRow* rows, int count, bool lower_case) {
    for (int r = 1; r < count; ++r) {
        const GlyphRow& g = rows[r];
        if (g.width == 0 || g.height == 0) continue;
        const int w = g.width > 2 ? g.width - 1 : g.width, h = g.height > 4 ? g.height - 1 : g.height;
        draw_scaled(p, r + 32, g.uv & 0xFF, g.uv >> 8, w, h, lower_case);
    }
}

TimImage clut_image(u16 word, u16 colour) {
    TimImage im;
    im.mode = 2;
    im.pixels.x = u16((word & 63) * 16);
    im.pixels.y = u16(word >> 6);
    im.pixels.w = 16;
    im.pixels.h = 1;
    im.pixels.data.assign(16, colour);
    im.pixels.data[0] = 0;
    return im;
}

}  // namespace

std::vector<TimImage> font_images() {
    Page fonts{640, 256, 0, 162};
    Page large{704, 256, 0, 167};
    Page window{960, 256, 72, 111};

    draw_rows(fonts, g_glyphs_medium.data(), kMediumRows, false);
    draw_rows(fonts, g_glyphs_small.data(), kSmallRows, false);
    draw_rows(large, g_glyphs_large.data(), kLargeRows, true);
    for (int code = 33; code < 96; ++code) {
        const u16 uv = g_glyphs_fixed7[code - 32];
        if (uv != (128 | 102 << 8)) draw_plain(fonts, code, (uv & 0xFF) + 1, uv >> 8);
    }
    for (int code = kDebugGlyphFirst + 1; code <= kDebugGlyphLast; ++code) {
        const u16 uv = g_debug_glyphs[code - kDebugGlyphFirst];
        draw_plain(fonts, code, (uv & 0xFF) + 1, uv >> 8);
    }
    for (int code = 33; code < 96; ++code) {
        for (const SpriteImage& g : {g_window_glyphs_wide[code - 32], g_window_glyphs_tall[code - 32]})
            draw_scaled(window, code, g.u, g.v, g.width, g.height);
    }

    std::vector<TimImage> images = {fonts.image(), large.image(), window.image()};
    constexpr u16 kWhite = 0x7FFF, kYellow = 0x03FF, kRed = 0x001F, kGreen = 0x03E0, kCyan = 0x7FE0;
    constexpr u16 kPaleBlue = 0x7F18, kOrange = 0x021F;
    const std::array<std::pair<u16, u16>, 13> cluts = {{
        {0x5030, kWhite}, {0x5070, kYellow}, {0x5130, kYellow}, {0x50B0, kRed}, {0x5170, kRed},
        {0x5031, kGreen}, {0x50F1, kGreen}, {0x5071, kCyan}, {0x5131, kCyan}, {0x50F0, kWhite},
        {0x503F, kWhite}, {0x507F, kPaleBlue}, {0x50BF, kOrange},
    }};
    for (const auto& [word, colour] : cluts) images.push_back(clut_image(word, colour));
    return images;
}

void load_font_images() {
    for (const TimImage& im : font_images()) {
        const VramRect r{i16(im.pixels.x), i16(im.pixels.y), i16(im.pixels.w), i16(im.pixels.h)};
        load_vram_rect(&r, im.pixels.data.data(), 0);
    }
}

}  // namespace tools
