#include "tools/hud_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "host/debug_font.h"
#include "tools/font_image.h"

namespace tools {

using namespace hud_pictures_layout;

namespace {

constexpr int kTexels = 256;

constexpr u16 rgb(int r, int g, int b) { return u16(r | g << 5 | b << 10); }

// One 4-bit page: the texels the font pack leaves, then the pictures' bit.
struct Page {
    u16 word;
    std::vector<u8> texels = std::vector<u8>(kTexels * kTexels, 0);

    int x0() const { return (word & 15) * 64; }
    int y0() const { return (word >> 4 & 1) * 256; }
    void mark(int u, int v, u8 bit = kHudBit) {
        if (u >= 0 && u < kTexels && v >= 0 && v < kTexels) texels[std::size_t(v * kTexels + u)] |= bit;
    }
    void rect(int u, int v, int w, int h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) mark(u + x, v + y);
    }
    void outline(int u, int v, int w, int h) {
        for (int x = 0; x < w; ++x) mark(u + x, v), mark(u + x, v + h - 1);
        for (int y = 0; y < h; ++y) mark(u, v + y), mark(u + w - 1, v + y);
    }
    // A 4-bit image of the page's texels lies over it: take them.
    void take(const TimImage& im) {
        if (im.mode != 0) return;
        const TimBlock& b = im.pixels;
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x) {
                const std::size_t at = std::size_t(y * b.w + x);
                const u16 word = at < b.data.size() ? b.data[at] : 0;
                for (int k = 0; k < 4; ++k) {
                    const int u = (b.x + x - x0()) * 4 + k, v = b.y + y - y0();
                    if (u >= 0 && u < kTexels && v >= 0 && v < kTexels)
                        texels[std::size_t(v * kTexels + u)] = u8(word >> (4 * k) & 15);
                }
            }
    }
    TimImage image() const {
        TimImage im;
        im.mode = 0;
        im.pixels.x = u16(x0());
        im.pixels.y = u16(y0());
        im.pixels.w = kTexels / 4;
        im.pixels.h = kTexels;
        for (int v = 0; v < kTexels; ++v)
            for (int u = 0; u < kTexels; u += 4) {
                const u8* t = &texels[std::size_t(v * kTexels + u)];
                im.pixels.data.push_back(u16(t[0] | t[1] << 4 | t[2] << 8 | t[3] << 12));
            }
        return im;
    }
};

bool glyph_ink(u8 code, int col, int row) {
    return (host::debug_font_glyph(code)[row] >> (host::kDebugGlyphWidth - 1 - col)) & 1;
}

// The 5 x 7 glyph upright at (u, v), each texel s x s.
void glyph(Page& p, u8 code, int u, int v, int s = 1) {
    for (int y = 0; y < host::kDebugGlyphHeight * s; ++y)
        for (int x = 0; x < host::kDebugGlyphWidth * s; ++x)
            if (glyph_ink(code, x / s, y / s)) p.mark(u + x, v + y);
}

// The 5 x 7 glyph turned a quarter counter-clockwise, its bottom-left
// texel at (u, v_bottom): its top toward smaller u, read toward smaller v.
void glyph_turned(Page& p, u8 code, int u, int v_bottom) {
    for (int y = 0; y < host::kDebugGlyphHeight; ++y)
        for (int x = 0; x < host::kDebugGlyphWidth; ++x)
            if (glyph_ink(code, x, y)) p.mark(u + y, v_bottom - x);
}

// A word of 5 x 7 glyphs.
void word(Page& p, const char* text, int u, int v) {
    for (const char* c = text; *c; ++c, u += 6) glyph(p, u8(*c), u, v);
}

// ---- Page 0x1A ------------------------------------------------------------------

// The HUD font's cells as the game's glyph table has them.
void hud_font(Page& p) {
    auto cell = [&p](char c, int u, int v) { glyph_turned(p, u8(c), u + 4, v + 7); };
    for (int i = 0; i < 16; ++i) cell(char('A' + i), 16 * i, 0);
    for (int i = 0; i < 10; ++i) cell(char('Q' + i), 16 * i, 10);
    cell('[', 160, 10);
    cell(']', 176, 10);
    cell('0', 224, 10);
    cell('1', 240, 10);
    for (int d = 2; d <= 9; ++d) cell(char('0' + d), 16 * (d - 2), 20);
    cell('<', 192, 10);
    cell('>', 208, 10);
    // 0x21-0x25 spell the prompts' BUTTON (B, U, T, O, N).
    for (int i = 0; i < 5; ++i) cell("BUTON"[i], 128 + 16 * i, 20);
}

constexpr Cell kShipIcons[5] = {{146, 96}, {186, 96}, {162, 128}, {226, 96}, {202, 128}};

struct Label {
    u8 u, v, w, h;
    const char* text;
};
constexpr Label kLabels1A[3] = {{0, 32, 104, 13, "VOLLEY BONUS"}, {0, 48, 104, 13, "ATTACK BONUS"},
                                {104, 32, 104, 13, "BONUS"}};
constexpr Label kLabels1B[3] = {{112, 240, 48, 13, "CHAIN"}, {160, 246, 20, 7, "X"}, {196, 241, 12, 12, "+"}};

void label(Page& p, const Label& l) {
    const int width = 6 * int(std::strlen(l.text)) - 1;
    word(p, l.text, l.u + std::max(0, (l.w - width) / 2), l.v + std::max(0, (l.h - 7) / 2));
}

// A ship seen from above, its nose toward smaller u (the HUD is turned as
// its text is), in a w x h box; the variants differ in their wings.
void ship_icon(Page& p, int u, int v, int w, int h, int variant) {
    const int cy = v + h / 2;
    for (int i = 2; i < w - 2; ++i) {
        const int half = (i - 2) * (h / 2 - 2 - variant) / (w - 4);
        for (int d = -half; d <= half; ++d) p.mark(u + i, cy + d);
    }
}

void page_1a(Page& p) {
    hud_font(p);
    for (const Label& l : kLabels1A) label(p, l);
    for (int d = 0; d < 10; ++d) {
        glyph(p, u8('0' + d), kLargeDigits[d].u + 7, kLargeDigits[d].v, 2);
        glyph(p, u8('0' + d), kSmallDigits[d].u + 3, kSmallDigits[d].v + 1);
    }
    for (int i = 0; i < 5; ++i) ship_icon(p, kShipIcons[i].u, kShipIcons[i].v, 22, 32, i);
    // The boss time's marks: a tick after the minutes, two after the
    // seconds; the bonus line's label and its minus sign.
    for (const Piece& m : kBossTimeMarks)
        for (int x = 1; x < m.w; x += 4) p.rect(m.u + x, m.v, 2, 3);
    label(p, {kBossBonusLabel.u, kBossBonusLabel.v, kBossBonusLabel.w, kBossBonusLabel.h, "TIME BONUS"});
    p.rect(kBossBonusSign.u + 3, kBossBonusSign.v + 3, 10, 2);
}

// ---- Page 0x1B ------------------------------------------------------------------

constexpr Piece kFrame[7] = {{232, 176, 16, 78}, {72, 162, 108, 21}, {216, 160, 32, 16}, {0, 168, 72, 16},
                             {136, 192, 24, 39}, {252, 145, 2, 108}, {214, 200, 18, 54}};
constexpr Piece kStrips[3] = {{68, 156, 72, 3}, {142, 156, 80, 3}, {0, 156, 66, 3}};  // gauge bar, special gauge
constexpr Piece kLockMark = {192, 40, 15, 3};

// A lock-on marker of ship type t, frame k (0..8): a diamond that shrinks.
void marker(Page& p, int u, int v, int t, int k) {
    const int r = 11 - k, cx = u + 12, cy = v + 12;
    for (int i = -r; i <= r; ++i) {
        const int d = r - std::abs(i);
        p.mark(cx + i, cy - d), p.mark(cx + i, cy + d);
        if (t == 1) p.mark(cx + i, cy);  // a cross inside
        if (t == 2) p.mark(cx, cy + i);
    }
}

// A sight cell, open (0) to closed (8): four corner brackets drawing in,
// in the sight's bit.
void sight(Page& p, int u, int v, int k) {
    const int gx = 15 - k, gy = 11 - k, cx = u + 16, cy = v + 12, arm = 5;
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            const int x = cx + sx * gx, y = cy + sy * gy;
            for (int a = 0; a < arm; ++a) p.mark(x - sx * a, y, kSightBit), p.mark(x, y - sy * a, kSightBit);
        }
}

// The ship window's ship names, upright in the HUD's bit: the 5 x 7 glyphs
// stretched to 14 rows, centred in their cells.
void ship_name(Page& p, const ShipName& n) {
    const int count = int(std::strlen(n.text));
    const int advance = std::min(10, (n.w - 2) / count), width = advance - 1, height = 2 * host::kDebugGlyphHeight;
    int u = n.u + (n.w - advance * count + 1) / 2;
    const int v = n.v + (n.h - height) / 2;
    for (const char* c = n.text; *c; ++c, u += advance)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (glyph_ink(u8(*c), x * host::kDebugGlyphWidth / width, y / 2)) p.mark(u + x, v + y);
}

// The ship window's frame: two lines round its cell, but only above and
// below the rows where glyphs of the large font lie (its last bands, rows
// 192-233): texts in that font drawn with a table that shows the pictures'
// bit would show them. What is left are the frame's top and bottom edges
// with their corners.
void ship_window_frame(Page& p) {
    const Piece& f = kShipWindowFrame;
    int glyphs_first = f.v + f.h, glyphs_end = f.v;
    for (int row = 0; row < font_layout::kFontRows[font_layout::Large]; ++row) {
        const font_layout::GlyphCell g = font_layout::proportional_cell(font_layout::Large, row);
        if (g.height == 0 || g.u >= f.u + f.w || g.v + g.height <= f.v || g.v >= f.v + f.h) continue;
        glyphs_first = std::min(glyphs_first, int(g.v));
        glyphs_end = std::max(glyphs_end, g.v + g.height);
    }
    Page frame{p.word};
    frame.outline(f.u, f.v, f.w, f.h);
    frame.outline(f.u + 2, f.v + 2, f.w - 4, f.h - 4);
    for (int v = glyphs_first; v < glyphs_end; ++v)
        for (int u = f.u; u < f.u + f.w; ++u) frame.texels[std::size_t(v * kTexels + u)] = 0;
    for (std::size_t i = 0; i < frame.texels.size(); ++i) p.texels[i] |= frame.texels[i];
}

// The ship window's frame, and its bar, a strip of segments like a gauge's
// in the cell's top seven rows: the bar is drawn at (0, 57) and the window
// comes to rest at (4, 64), so the strip sits on the frame's top edge.
void ship_window(Page& p) {
    ship_window_frame(p);
    const Piece& b = kShipWindowBar;
    constexpr int kStrip = 7;
    p.outline(b.u, b.v, b.w, kStrip);
    for (int x = 2; x + 4 <= b.w - 2; x += 6) p.rect(b.u + x, b.v + 2, 4, kStrip - 4);
}

void page_1b(Page& p) {
    for (const Piece& f : kFrame) p.outline(f.u, f.v, f.w, f.h);
    for (const Piece& s : kStrips) p.rect(s.u, s.v, s.w, s.h);
    // The gauge marker: a triangle pointing down.
    for (int y = 0; y < 4; ++y) p.rect(200 + y, 2 + y, 8 - 2 * y, 1);
    p.rect(202, 231, 3, 3);            // the decimal point
    glyph(p, '%', 194, 227);           // the percent sign
    p.outline(184, 137, 34, 15);       // READY
    word(p, "READY", 187, 141);
    p.rect(kLockMark.u, kLockMark.v, kLockMark.w, kLockMark.h);
    for (const Label& l : kLabels1B) label(p, l);
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 9; ++k)
            marker(p, kMarkerFirst[t].u + kMarkerSize * (k % kMarkersPerRow),
                   kMarkerFirst[t].v + kMarkerSize * (k / kMarkersPerRow), t, k);
    for (int k = 0; k < 9; ++k)
        sight(p, kSightFirst.u + kSightWidth * (k % kSightsPerRow), kSightFirst.v + kSightHeight * (k / kSightsPerRow),
              k);
    for (const ShipName& n : kShipNames) ship_name(p, n);
    ship_window(p);
}

// ---- Colour tables ---------------------------------------------------------------

struct HudTable {
    u16 word;
    u16 colour;
};
// The HUD's own tables.
constexpr HudTable kHudTables[] = {
    {0x5036, rgb(31, 31, 31)}, {0x5076, rgb(12, 20, 31)}, {0x50B6, rgb(6, 8, 14)},   // lock marks, ship 3
    {0x5037, rgb(8, 31, 12)},  {0x5077, rgb(31, 28, 6)},  {0x50B7, rgb(31, 14, 4)},  // gauge tiers
    {0x5073, rgb(31, 4, 4)},                                                         // gauge warning
    {0x5038, rgb(14, 18, 28)}, {0x5078, rgb(28, 6, 6)},                              // frame
    {0x50B8, rgb(31, 30, 8)},  {0x503D, rgb(16, 24, 31)},                            // READY, ship icon
    {0x5072, rgb(12, 12, 12)},                                                       // the score's leading zeros
    {0x5079, rgb(31, 31, 31)}, {0x507A, rgb(8, 8, 12)},                              // lock marks, ship 1
    {0x507C, rgb(8, 28, 31)},  {0x50BC, rgb(31, 20, 8)},                             // bonus labels
    {kBossBonusTable, rgb(16, 31, 16)},                                              // area results' bonus line
    {0x48F0, rgb(8, 31, 8)},   {0x4930, rgb(16, 31, 8)},  {0x4970, rgb(31, 31, 8)},  // sight, player 1
    {0x49B0, rgb(31, 16, 8)},  {0x48F1, rgb(8, 20, 31)},  {0x4931, rgb(8, 28, 31)},  // sight, player 2
    {0x4971, rgb(16, 31, 31)}, {0x49B1, rgb(31, 31, 31)},
    {0x48F2, rgb(31, 8, 8)},   {0x4932, rgb(8, 16, 31)},                             // lock-on markers
};
// The ship window's ship pictures are the ship icons with room before them,
// in a colour of their variant.
constexpr u16 kShipPictureColours[4] = {rgb(31, 12, 11), rgb(12, 15, 23), rgb(24, 18, 6), rgb(18, 18, 20)};
// The ship window's frame at its full level (its fade tables are darker),
// and the two colours its bar blinks between.
constexpr int kShipWindowColour[3] = {12, 22, 31};
constexpr u16 kShipWindowBlinkColours[2] = {rgb(31, 31, 31), rgb(31, 20, 4)};
// Tables a font shares with the HUD, and the colour of the HUD's bit there
// (0x5033: the digits of the area results' boss time and bonus and of the
// final tally's gauge).
constexpr HudTable kSharedTables[] = {{0x5030, rgb(31, 31, 31)}, {0x5032, rgb(31, 31, 31)}, {0x5033, rgb(31, 28, 12)},
                                      {0x5034, rgb(31, 16, 0)},  {0x503F, rgb(31, 31, 31)}, {0x507F, rgb(16, 24, 31)},
                                      {0x50BF, rgb(8, 10, 16)}};

bool is_table(const TimImage& im) { return im.mode == 2 && im.pixels.h == 1 && im.pixels.w == 16; }
u16 table_word(const TimImage& im) { return u16(im.pixels.x / 16 | im.pixels.y << 6); }
// The table `word` is, or is the second buffer's copy of.
bool is_table(u16 word, u16 table) { return word == table || word == table + kSecondBuffer; }

// A font's table made to show its own bits only.
TimImage own_bits(const TimImage& table) {
    TimImage im = table;
    std::vector<u16>& c = im.pixels.data;
    c.resize(16, 0);
    const u16 word = table_word(table);
    if (is_table(word, kLoadingPlateClut)) return im;  // the LOADING plate's, written as it reads bit 3
    const HudTable* shared = nullptr;
    for (const HudTable& t : kSharedTables)
        if (is_table(word, t.word)) shared = &t;
    for (int i = 4; i < 8; ++i) c[std::size_t(i)] = shared ? shared->colour : c[std::size_t(i - 4)];
    for (int i = 8; i < 16; ++i) c[std::size_t(i)] = c[std::size_t(i - 8)];
    return im;
}

TimImage hud_table(u16 word, u16 colour, u8 bit = kHudBit) {
    std::vector<u16> c(16, 0);
    for (int i = 0; i < 16; ++i)
        if (i & bit) c[std::size_t(i)] = colour;
    return clut_row_image(word, c);
}

bool is_sight_table(u16 word) {
    for (const u16 t : kSightTables)
        if (is_table(word, t)) return true;
    return false;
}

}  // namespace

std::vector<TimImage> hud_page_images(const std::vector<TimImage>& font_pack) {
    Page a{kHudPage}, b{kHudPage2};
    for (const TimImage& im : font_pack) {
        a.take(im);
        b.take(im);
    }
    page_1a(a);
    page_1b(b);
    std::vector<TimImage> out = {a.image(), b.image()};
    std::vector<u16> written;
    for (const TimImage& im : font_pack)
        if (is_table(im)) {
            out.push_back(own_bits(im));
            written.push_back(table_word(im));
        }
    // A shared table the fonts leave out shows the HUD's bit alone.
    for (const HudTable& t : kSharedTables)
        for (u16 buffer : {u16(0), kSecondBuffer})
            if (std::find(written.begin(), written.end(), u16(t.word + buffer)) == written.end())
                out.push_back(hud_table(u16(t.word + buffer), t.colour));
    for (const HudTable& t : kHudTables)
        for (u16 buffer : {u16(0), kSecondBuffer})
            out.push_back(hud_table(u16(t.word + buffer), t.colour, is_sight_table(t.word) ? kSightBit : kHudBit));
    // The ship window's picture tables, a colour a variant; the second
    // buffer's copy is the next table.
    for (int variant = 0; variant < 4; ++variant)
        for (u16 buffer : {0, 1})
            out.push_back(hud_table(u16(kShipPictureTables[variant] + buffer), kShipPictureColours[variant]));
    // The ship window's frame tables, dark to full (the full one is also
    // the bar's), and the bar's blink.
    for (int level = 0; level < 5; ++level) {
        const int* c = kShipWindowColour;
        const u16 colour = rgb(c[0] * (level + 1) / 5, c[1] * (level + 1) / 5, c[2] * (level + 1) / 5);
        for (u16 word : kShipWindowFades[level]) out.push_back(hud_table(word, colour));
    }
    for (int k = 0; k < 2; ++k) out.push_back(hud_table(kShipWindowBarBlink[k], kShipWindowBlinkColours[k]));
    return out;
}

}  // namespace tools
