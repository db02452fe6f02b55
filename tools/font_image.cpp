#include "tools/font_image.h"

#include <cstddef>
#include "host/debug_font.h"

namespace tools {

namespace font_layout {

namespace {

// Advances by code, from code 32 on (the space's first).
constexpr u8 kLargeAdvance[96] = {
    16, 8,  12, 12, 14, 14, 14, 8,  12, 12, 12, 14, 8,  14, 8,  15,  //
    24, 8,  22, 20, 22, 22, 22, 22, 22, 22, 7,  7,  20, 14, 20, 18,  //
    22, 22, 22, 20, 22, 20, 20, 22, 22, 8,  14, 22, 22, 30, 22, 30,  //
    22, 30, 22, 18, 22, 22, 22, 30, 22, 22, 22, 0,  12, 0,  12, 22,  //
    0,  22, 22, 20, 22, 21, 14, 20, 18, 6,  10, 20, 6,  26, 20, 24,  //
    22, 22, 14, 13, 18, 20, 20, 26, 22, 22, 22, 0,  0,  0,  0,  0,   //
};
constexpr u8 kMediumAdvance[64] = {
    13, 6,  10, 12, 12, 18, 16, 6,  6,  6,  16, 10, 6,  10, 6,  12,  //
    20, 6,  18, 18, 18, 18, 18, 18, 18, 18, 0,  0,  0,  0,  0,  16,  //
    20, 18, 18, 18, 18, 18, 18, 19, 18, 5,  11, 18, 18, 23, 18, 21,  //
    18, 21, 18, 18, 18, 18, 18, 23, 19, 19, 18, 0,  0,  0,  0,  20,  //
};
constexpr u8 kSmallAdvance[72] = {
    7,  4,  7,  8,  9,  12, 9,  6,  6,  6,  8,  8,  4,  7,  4,  12,  //
    10, 4,  10, 10, 10, 10, 10, 10, 10, 10, 4,  4,  10, 7,  10, 10,  //
    0,  10, 10, 10, 10, 10, 10, 10, 10, 4,  9,  10, 10, 12, 10, 11,  //
    10, 11, 10, 10, 10, 10, 10, 12, 10, 10, 10, 6,  10, 6,  8,  10,  //
    9,  11, 11, 10, 10, 8,  10, 10,                                  //
};

bool one_of(int c, const char* set) {
    for (const char* p = set; *p; ++p)
        if (*p == c) return true;
    return false;
}

int glyph_height(Font font, int code) {
    switch (font) {
        case Large:
            if (code < 'a' || code > 'z') return 24;
            if (code == 'i') return 20;
            if (code == 'j' || one_of(code, "bdfhklt")) return 22;
            return one_of(code, "gpqy") ? 18 : 15;
        case Medium: return code == '_' ? 4 : 16;
        case Small: return 11;
    }
    return 0;
}

struct FontBands {
    const u8* advance;
    int first_v, band;
    int gap_first, gap_end;  // rows the bands pass over
    int corner_first, corner_end, corner_u;  // rows the bands end in at corner_u
};
constexpr FontBands kBands[3] = {
    {kLargeAdvance, 0, 24, kLargeFontGapFirst, kLargeFontGapEnd, 0, 0, 256},
    {kMediumAdvance, 128, 16, 0, 0, 0, 0, 256},
    {kSmallAdvance, 64, 11, 0, 0, kWindowFadeTablesFirstRow, kWindowFadeTablesEndRow, kWindowFadeTablesU}};

}  // namespace

GlyphCell proportional_cell(Font font, int row) {
    const FontBands& f = kBands[font];
    int u = 0, v = f.first_v;
    for (int r = 1; r <= row; ++r) {
        const int a = f.advance[r];
        if (a == 0) continue;
        const bool cornered = v < f.corner_end && v + f.band > f.corner_first;
        if (u + a > (cornered ? f.corner_u : 256)) {
            u = 0;
            v += f.band;
            if (v < f.gap_end && v + f.band > f.gap_first) v = f.gap_end;
        }
        if (r == row) return GlyphCell{u8(u), u8(v), u8(a), u8(glyph_height(font, 32 + r))};
        u += a;
    }
    return GlyphCell{};
}

u16 fixed7_uv(int code) {
    int u = 128, v = 102;  // the blank cell
    if (code >= '0' && code <= ':') u = 8 * (code - '0'), v = 102;
    if (code >= '@' && code <= 'O') u = 8 * (code - '@'), v = 109;
    if (code >= 'P' && code <= 'Z') u = 8 * (code - 'P'), v = 116;
    if (code >= '[' && code <= ']') u = 96 + 8 * (code - '['), v = 102;
    return u16(u | v << 8);
}

u16 debug_uv(int code) { return u16((code - 32) % 16 * 8 | (123 + (code - 32) / 16 * 8) << 8); }

GlyphCell window_cell(int set, int code) {
    const int w = set ? 4 : 6, h = set ? 6 : 4, v0 = set ? 88 : 72, i = code - 32;
    return GlyphCell{u8(64 + w * (i % 16)), u8(v0 + h * (i / 16)), u8(w), u8(h)};
}

namespace {
constexpr u16 kWhite = 0x7FFF, kYellow = 0x03FF, kRed = 0x001F, kGreen = 0x03E0, kCyan = 0x7FE0;
constexpr u16 kPaleBlue = 0x7F18, kOrange = 0x021F;
}  // namespace

const ClutRow kCluts[kClutCount] = {
    {0x5030, kWhite}, {0x5070, kYellow}, {0x5130, kYellow}, {0x50B0, kRed},   {0x5170, kRed},
    {0x5031, kGreen}, {0x50F1, kGreen},  {0x5071, kCyan},   {0x5131, kCyan},  {0x50F0, kWhite},
    {0x503F, kWhite}, {0x507F, kPaleBlue}, {0x50BF, kOrange},
};

}  // namespace font_layout

using namespace font_layout;

namespace {

constexpr int kPageTexels = 256;

// One 4-bit texture page as texels, written out as the rows it uses.
struct Page {
    u16 page;  // texture page word
    int v_first, v_last;
    std::vector<u8> texels = std::vector<u8>(kPageTexels * kPageTexels, 0);

    void set(int u, int v, u8 value) {
        if (u >= 0 && u < kPageTexels && v >= 0 && v < kPageTexels) texels[v * kPageTexels + u] = value;
    }
    TimImage image() const {
        TimImage im;
        im.mode = 0;
        im.pixels.x = u16((page & 15) * 64);
        im.pixels.y = u16((page >> 4 & 1) * 256 + v_first);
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

// Past the plain characters the debug and the small font hold the letters
// of the prompts' words: the debug font's "PRESS START BUTTON" spells BUTTON
// with 96-100 (B, U, T, O, N), the small font's "PRESS START BUTTON" with
// 96-103 (R, E, S, then B, U, T, O, N). Only the large font has lower case
// there.
constexpr char kDebugLetters[] = "BUTON";
constexpr char kSmallLetters[] = "RESBUTON";
template <std::size_t N>
int shown_code(const char (&letters)[N], int code) {
    return code < 96 ? code : letters[std::size_t(code - 96) % (N - 1)];
}

const u8* bitmap(int code) { return host::debug_font_glyph(u8(code)); }

bool ink(const u8* rows, int col, int row) { return (rows[row] >> (host::kDebugGlyphWidth - 1 - col)) & 1; }

// The lower-case letters without ascenders start below the 5 x 7 glyph's
// top (row 2, the "g" row 1); their cells hold that part only.
int first_row(int code, bool lower_case) {
    if (!lower_case || code < 'a' || code > 'z' || one_of(code, "bdfhijklt")) return 0;
    int row = 0;
    while (row < 2 && bitmap(code)[row] == 0) ++row;
    return row;
}

// The 5 x 7 glyph (from its first row) scaled into a w x h box at (u, v).
void draw_scaled(Page& p, int code, int u, int v, int w, int h, bool lower_case = false) {
    const u8* rows = bitmap(code);
    const int top = first_row(code, lower_case), height = host::kDebugGlyphHeight - top;
    // Each source row and column takes an equal share of the box (the last
    // as thick as the others, so that no stroke thins to one texel where a
    // 512-wide screen is shown in a 320-wide window); a box narrower than
    // the glyph keeps its first and last columns.
    auto sample = [](int i, int n, int source) {
        if (n >= source) return i * source / n;
        return n > 1 ? i * (source - 1) / (n - 1) : source / 2;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink(rows, sample(x, w, host::kDebugGlyphWidth), top + sample(y, h, height))) p.set(u + x, v + y, 1);
}

// The 5 x 7 glyph unscaled at (u, v).
void draw_plain(Page& p, int code, int u, int v) { draw_scaled(p, code, u, v, 5, 7); }

// The text windows' glyphs are too small for the 5 x 7 glyphs to shrink
// into: letters of their own, drawn for the cells, codes 33-95, a row's
// texels from bit 4 (its left) down. The 6 x 4 cells hold glyphs of four
// rows and up to five columns, the 4 x 6 cells glyphs of five rows and
// three columns; the rest of a cell is the gap to the next glyph and line.
constexpr u8 kWindowWide[63][4] = {
    {0x10, 0x10, 0x00, 0x10}, {0x14, 0x14, 0x00, 0x00}, {0x14, 0x1C, 0x1C, 0x14}, {0x0C, 0x18, 0x0C, 0x18},
    {0x12, 0x04, 0x08, 0x12}, {0x08, 0x14, 0x0C, 0x1C}, {0x10, 0x10, 0x00, 0x00}, {0x08, 0x10, 0x10, 0x08},
    {0x10, 0x08, 0x08, 0x10}, {0x14, 0x08, 0x14, 0x00}, {0x00, 0x08, 0x1C, 0x08}, {0x00, 0x00, 0x08, 0x10},
    {0x00, 0x00, 0x1C, 0x00}, {0x00, 0x00, 0x00, 0x10}, {0x02, 0x04, 0x08, 0x10}, {0x1C, 0x14, 0x14, 0x1C},
    {0x08, 0x18, 0x08, 0x1C}, {0x18, 0x04, 0x08, 0x1C}, {0x1C, 0x0C, 0x04, 0x1C}, {0x14, 0x14, 0x1C, 0x04},
    {0x1C, 0x18, 0x04, 0x18}, {0x10, 0x1C, 0x14, 0x1C}, {0x1C, 0x04, 0x08, 0x08}, {0x1C, 0x1C, 0x14, 0x1C},
    {0x1C, 0x14, 0x1C, 0x04}, {0x00, 0x10, 0x00, 0x10}, {0x00, 0x08, 0x00, 0x10}, {0x04, 0x08, 0x04, 0x00},
    {0x00, 0x1C, 0x00, 0x1C}, {0x10, 0x08, 0x10, 0x00}, {0x18, 0x04, 0x08, 0x08}, {0x0C, 0x16, 0x16, 0x08},
    {0x0C, 0x12, 0x1E, 0x12}, {0x1C, 0x1C, 0x12, 0x1C}, {0x0E, 0x10, 0x10, 0x0E}, {0x1C, 0x12, 0x12, 0x1C},
    {0x1E, 0x1C, 0x10, 0x1E}, {0x1E, 0x1C, 0x10, 0x10}, {0x0E, 0x10, 0x16, 0x0E}, {0x12, 0x1E, 0x12, 0x12},
    {0x1C, 0x08, 0x08, 0x1C}, {0x06, 0x02, 0x12, 0x0C}, {0x12, 0x1C, 0x12, 0x12}, {0x10, 0x10, 0x10, 0x1E},
    {0x11, 0x1B, 0x15, 0x11}, {0x12, 0x1A, 0x16, 0x12}, {0x0C, 0x12, 0x12, 0x0C}, {0x1C, 0x12, 0x1C, 0x10},
    {0x0C, 0x12, 0x14, 0x0A}, {0x1C, 0x12, 0x1C, 0x12}, {0x0E, 0x18, 0x06, 0x1C}, {0x1C, 0x08, 0x08, 0x08},
    {0x12, 0x12, 0x12, 0x0C}, {0x14, 0x14, 0x14, 0x08}, {0x11, 0x15, 0x1B, 0x11}, {0x12, 0x0C, 0x0C, 0x12},
    {0x14, 0x14, 0x08, 0x08}, {0x1E, 0x04, 0x08, 0x1E}, {0x18, 0x10, 0x10, 0x18}, {0x10, 0x08, 0x04, 0x02},
    {0x18, 0x08, 0x08, 0x18}, {0x08, 0x14, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x1C},
};
constexpr u8 kWindowTall[63][5] = {
    {0x08, 0x08, 0x08, 0x00, 0x08}, {0x14, 0x14, 0x00, 0x00, 0x00}, {0x14, 0x1C, 0x14, 0x1C, 0x14},
    {0x0C, 0x18, 0x08, 0x0C, 0x18}, {0x10, 0x04, 0x08, 0x10, 0x04}, {0x08, 0x14, 0x08, 0x14, 0x0C},
    {0x08, 0x08, 0x00, 0x00, 0x00}, {0x04, 0x08, 0x08, 0x08, 0x04}, {0x10, 0x08, 0x08, 0x08, 0x10},
    {0x00, 0x14, 0x08, 0x14, 0x00}, {0x00, 0x08, 0x1C, 0x08, 0x00}, {0x00, 0x00, 0x00, 0x08, 0x10},
    {0x00, 0x00, 0x1C, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x08}, {0x04, 0x04, 0x08, 0x10, 0x10},
    {0x1C, 0x14, 0x14, 0x14, 0x1C}, {0x08, 0x18, 0x08, 0x08, 0x1C}, {0x1C, 0x04, 0x1C, 0x10, 0x1C},
    {0x1C, 0x04, 0x0C, 0x04, 0x1C}, {0x14, 0x14, 0x1C, 0x04, 0x04}, {0x1C, 0x10, 0x1C, 0x04, 0x1C},
    {0x1C, 0x10, 0x1C, 0x14, 0x1C}, {0x1C, 0x04, 0x08, 0x08, 0x08}, {0x1C, 0x14, 0x1C, 0x14, 0x1C},
    {0x1C, 0x14, 0x1C, 0x04, 0x1C}, {0x00, 0x08, 0x00, 0x08, 0x00}, {0x00, 0x08, 0x00, 0x08, 0x10},
    {0x04, 0x08, 0x10, 0x08, 0x04}, {0x00, 0x1C, 0x00, 0x1C, 0x00}, {0x10, 0x08, 0x04, 0x08, 0x10},
    {0x18, 0x04, 0x08, 0x00, 0x08}, {0x08, 0x14, 0x1C, 0x10, 0x0C}, {0x08, 0x14, 0x1C, 0x14, 0x14},
    {0x18, 0x14, 0x18, 0x14, 0x18}, {0x0C, 0x10, 0x10, 0x10, 0x0C}, {0x18, 0x14, 0x14, 0x14, 0x18},
    {0x1C, 0x10, 0x18, 0x10, 0x1C}, {0x1C, 0x10, 0x18, 0x10, 0x10}, {0x0C, 0x10, 0x14, 0x14, 0x0C},
    {0x14, 0x14, 0x1C, 0x14, 0x14}, {0x1C, 0x08, 0x08, 0x08, 0x1C}, {0x04, 0x04, 0x04, 0x14, 0x08},
    {0x14, 0x14, 0x18, 0x14, 0x14}, {0x10, 0x10, 0x10, 0x10, 0x1C}, {0x14, 0x1C, 0x14, 0x14, 0x14},
    {0x18, 0x14, 0x14, 0x14, 0x14}, {0x08, 0x14, 0x14, 0x14, 0x08}, {0x18, 0x14, 0x18, 0x10, 0x10},
    {0x08, 0x14, 0x14, 0x18, 0x0C}, {0x18, 0x14, 0x18, 0x14, 0x14}, {0x0C, 0x10, 0x08, 0x04, 0x18},
    {0x1C, 0x08, 0x08, 0x08, 0x08}, {0x14, 0x14, 0x14, 0x14, 0x1C}, {0x14, 0x14, 0x14, 0x14, 0x08},
    {0x14, 0x14, 0x1C, 0x1C, 0x14}, {0x14, 0x14, 0x08, 0x14, 0x14}, {0x14, 0x14, 0x08, 0x08, 0x08},
    {0x1C, 0x04, 0x08, 0x10, 0x1C}, {0x18, 0x10, 0x10, 0x10, 0x18}, {0x10, 0x10, 0x08, 0x04, 0x04},
    {0x0C, 0x04, 0x04, 0x04, 0x0C}, {0x08, 0x14, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x1C},
};

void draw_window_glyph(Page& p, int set, int code, int u, int v) {
    if (code < 33 || code > 95) return;
    const u8* rows = set ? kWindowTall[code - 33] : kWindowWide[code - 33];
    const int height = set ? 5 : 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 5; ++x)
            if ((rows[y] >> (4 - x)) & 1) p.set(u + x, v + y, 1);
}

void draw_font(Page& p, Font font) {
    for (int r = 1; r < kFontRows[font]; ++r) {
        const GlyphCell g = proportional_cell(font, r);
        if (g.width == 0 || g.height == 0) continue;
        const int w = g.width > 2 ? g.width - 1 : g.width, h = g.height > 4 ? g.height - 1 : g.height;
        draw_scaled(p, font == Small ? shown_code(kSmallLetters, r + 32) : r + 32, g.u, g.v, w, h, font == Large);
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

TimImage medium_font_image(u16 page) {
    Page copy{page, kMediumFontFirstRow, kMediumFontLastRow};
    draw_font(copy, Medium);
    return copy.image();
}

std::vector<TimImage> font_images() {
    Page fonts{kFontPage, 64, 162};
    Page large{kLargeFontPage, 0, 239};
    Page window{kWindowPage, 72, 191};

    draw_font(window, Medium);
    draw_font(fonts, Small);
    draw_font(large, Large);
    for (int code = 33; code < 96; ++code) {
        const u16 uv = fixed7_uv(code);
        if (uv != (128 | 102 << 8)) draw_plain(fonts, code, (uv & 0xFF) + 1, uv >> 8);
    }
    for (int code = 33; code <= kDebugLastCode; ++code) {
        const u16 uv = debug_uv(code);
        draw_plain(fonts, shown_code(kDebugLetters, code), (uv & 0xFF) + 1, uv >> 8);
    }
    for (int code = 33; code < 96; ++code) {
        for (int set : {0, 1}) {
            const GlyphCell g = window_cell(set, code);
            draw_window_glyph(window, set, code, g.u, g.v);
        }
    }

    std::vector<TimImage> images = {fonts.image(), large.image(), window.image()};
    for (const ClutRow& c : kCluts) images.push_back(clut_image(c.word, c.colour));
    return images;
}

}  // namespace tools
