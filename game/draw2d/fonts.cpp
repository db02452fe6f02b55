// The glyph tables of the fonts. The advances are the game's (they fix the
// layout of every text and the results of the width functions); the texture
// positions, sizes and baselines follow the font image laid out in
// glyph_text.h.
#include "game/draw2d/glyph_text.h"

namespace {

// Advances by code, from code 32 on.
constexpr u8 kLargeAdvance[kLargeRows] = {
    16, 8,  12, 12, 14, 14, 14, 8,  12, 12, 12, 14, 8,  14, 8,  15,  // 32-47
    24, 8,  22, 20, 22, 22, 22, 22, 22, 22, 7,  7,  20, 14, 20, 18,  // 48-63
    22, 22, 22, 20, 22, 20, 20, 22, 22, 8,  14, 22, 22, 30, 22, 30,  // 64-79
    22, 30, 22, 18, 22, 22, 22, 30, 22, 22, 22, 0,  12, 0,  12, 22,  // 80-95
    0,  22, 22, 20, 22, 21, 14, 20, 18, 6,  10, 20, 6,  26, 20, 24,  // 96-111
    22, 22, 14, 13, 18, 20, 20, 26, 22, 22, 22, 0,  0,  0,  0,  0,   // 112-127
};
constexpr u8 kMediumAdvance[kMediumRows] = {
    13, 6,  10, 12, 12, 18, 16, 6,  6,  6,  16, 10, 6,  10, 6,  12,  // 32-47
    20, 6,  18, 18, 18, 18, 18, 18, 18, 18, 0,  0,  0,  0,  0,  16,  // 48-63
    20, 18, 18, 18, 18, 18, 18, 19, 18, 5,  11, 18, 18, 23, 18, 21,  // 64-79
    18, 21, 18, 18, 18, 18, 18, 23, 19, 19, 18, 0,  0,  0,  0,  20,  // 80-95
};
constexpr u8 kSmallAdvance[kSmallRows] = {
    7,  4,  7,  8,  9,  12, 9,  6,  6,  6,  8,  8,  4,  7,  4,  12,  // 32-47
    10, 4,  10, 10, 10, 10, 10, 10, 10, 10, 4,  4,  10, 7,  10, 10,  // 48-63
    0,  10, 10, 10, 10, 10, 10, 10, 10, 4,  9,  10, 10, 12, 10, 11,  // 64-79
    10, 11, 10, 10, 10, 10, 10, 12, 10, 10, 10, 6,  10, 6,  8,  10,  // 80-95
    9,  11, 11, 10, 10, 8,  10, 10,                                  // 96-103: extra symbols
};

struct Shape {
    u8 height;
    i8 y_offset;
};

constexpr bool is_one_of(int c, const char* set) {
    for (const char* p = set; *p; ++p)
        if (*p == c) return true;
    return false;
}

// Capitals, digits and signs stand 24 high on the baseline at +12; lower
// case has an x-height of 15 with ascenders and descenders.
constexpr Shape large_shape(int c) {
    if (c >= 'a' && c <= 'z') {
        if (c == 'i') return {20, -8};
        if (c == 'j') return {22, -5};
        if (is_one_of(c, "bdfhklt")) return {22, -10};
        if (is_one_of(c, "gpqy")) return {18, -3};
        return {15, -3};
    }
    return {24, -12};
}
constexpr Shape medium_shape(int c) { return c == '_' ? Shape{4, 4} : Shape{16, -8}; }
constexpr Shape small_shape(int) { return {11, -6}; }

// Rows of a page that a font's bands pass over.
struct Gap {
    int first, end;  // [first, end)
};
constexpr Gap kNoGap = {0, 0};
// Page 0x1B's rows 120-191 hold the ship window's ship names and the sight.
constexpr Gap kNameAndSightRows = {120, 192};

// The right end of a page's rows [first, end) that a font's bands stop
// short of: from u `from` on they hold something else.
struct Corner {
    int first, end;  // [first, end)
    int from;
};
constexpr Corner kNoCorner = {0, 0, 256};
// Page 0x1A's rows 72-79 from u 192 on are the ship window's fade colour
// tables (x 688-703, y 328-335, words 0x522B-0x53EB).
constexpr Corner kShipWindowFadeTables = {72, 80, 192};

// Packs the glyphs left to right in rows of 256 texels (or up to the
// corner), one band per row, from v0 down, a band that would reach into the
// gap going below it. Rows with no advance, and the space, hold no image.
template <std::size_t N>
constexpr std::array<GlyphRow, N> pack(const u8 (&advance)[N], Shape (*shape)(int), int v0, int band, int v_limit,
                                       Gap gap = kNoGap, Corner corner = kNoCorner) {
    std::array<GlyphRow, N> rows{};
    int u = 0, v = v0;
    for (std::size_t r = 0; r < N; ++r) {
        const int a = advance[r];
        rows[r].advance = u8(a);
        if (r == 0 || a == 0) continue;
        const int right = v < corner.end && v + band > corner.first ? corner.from : 256;
        if (u + a > right) {
            u = 0;
            v += band;
            if (v < gap.end && v + band > gap.first) v = gap.end;
        }
        const Shape s = shape(int(r) + 32);
        rows[r].uv = u16(u | v << 8);
        rows[r].width = u8(a);
        rows[r].height = s.height;
        rows[r].y_offset = s.y_offset;
        u += a;
    }
    // The last band must end inside the font's part of the page.
    if (v + band > v_limit) throw "font image overflow";
    return rows;
}

constexpr std::array<u16, 64> fixed7_table() {
    std::array<u16, 64> t{};
    for (int c = 32; c < 96; ++c) {
        int u = 128, v = 102;  // the blank cell
        if (c >= '0' && c <= ':') u = 8 * (c - '0'), v = 102;
        if (c >= '@' && c <= 'O') u = 8 * (c - '@'), v = 109;
        if (c >= 'P' && c <= 'Z') u = 8 * (c - 'P'), v = 116;
        if (c >= '[' && c <= ']') u = 96 + 8 * (c - '['), v = 102;
        t[c - 32] = u16(u | v << 8);
    }
    return t;
}

constexpr std::array<GlyphRow, kLargeRows> kLarge = pack(kLargeAdvance, large_shape, 0, 24, 256, kNameAndSightRows);
constexpr std::array<GlyphRow, kMediumRows> kMedium = pack(kMediumAdvance, medium_shape, 128, 16, 192);
constexpr std::array<GlyphRow, kSmallRows> kSmall =
    pack(kSmallAdvance, small_shape, 64, 11, 102, kNoGap, kShipWindowFadeTables);

}  // namespace

const std::array<GlyphRow, kLargeRows> g_glyphs_large = kLarge;
const std::array<GlyphRow, kMediumRows> g_glyphs_medium = kMedium;
const std::array<GlyphRow, kSmallRows> g_glyphs_small = kSmall;
const std::array<u16, 64> g_glyphs_fixed7 = fixed7_table();
