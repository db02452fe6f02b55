/*
 * Draws the pictures, colour tables and models of the title menu and the select screen in code and
 * packs them as words. The cell tables say where each sprite lies in its texture page and which
 * colour table it uses; the pack functions draw at those same cells, so the two must change
 * together. Most canvases become one image of the rows drawn, but the ship page is cut into cells,
 * compressed and put in the kept block after the ship models. Texels are 4-bit indexes, so the
 * colour tables settle how a sprite looks.
 */
#include "tools/select_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include "host/debug_font.h"
#include "tools/hud_pictures.h"
#include "tools/lzss_writer.h"
#include "tools/model_writer.h"
#include "tools/resource_writer.h"

namespace tools {

namespace select_pictures_layout {

namespace {

constexpr u16 kPageA = 0x08, kPageB = 0x09, kPageC = 0x0A, kPageD = 0x0B, kAsciiPage = 24, kWidePage = 45;
constexpr u16 kAdditive = 0x20;  // the rows of groups that fade
constexpr u16 kClutBanner = 0x7C20, kClutPicture = 0x7C21, kClutLabel = 0x7C22, kClutPanel = 0x7C23,
              kClutCycle = 0x7C24, kClutWeapon = 0x7C29, kClutName = 0x7C2E, kClutPlain = 0x40B1,
              kClutLit = 0x40B2, kClutTicker = 0x43B0;

// The lists are tried in order and a character in neither of them nor in the wide one gets 12.
// strchr also matches the terminating zero, so k must be a real character.
int glyph_width(char k) {
    if (std::strchr("!',.:;il", k)) return 6;
    if (std::strchr("()\"-jIt1fr/", k)) return 8;
    if (std::strchr("MWmw", k)) return 16;
    return 12;
}
// glyphs() steps 31 rows a line, which clears both heights, and select_pack_words tests for 30 to
// start the taller glyphs two rows lower.
int glyph_height(char k) { return std::strchr("gjpqy,;()_", k) ? 30 : 25; }
int glyph_offset(char k) {
    if (std::strchr("()_", k)) return -2;
    if (std::strchr("'\"", k)) return -1;
    return 0;
}

// The order is the layout: glyphs() puts key i in column i % 7 of row i / 7, so a key inserted in
// the middle moves the cells of all later ones. The key at 13 comes again at 26, with a cell of
// its own.
const char* const kWideKeys[42] = {
    "\x83\x7D", "\x83\x62", "\x83\x76", "\x82\xCC", "\x90\x69", "\x8D\x73", "\x8F\x87", "\x8F\x98", "\x82\xF0",
    "\x95\xFB", "\x8C\xFC", "\x83\x4C", "\x81\x5B", "\x82\xC5", "\x91\x49", "\x91\xF0", "\x82\xB5", "\x82\xC4",
    "\x82\xAD", "\x82\xBE", "\x82\xB3", "\x82\xA2", "\x81\x42", "\x83\x7B", "\x83\x5E", "\x83\x93", "\x82\xC5",
    "\x8C\x88", "\x92\xE8", "\x82\xDC", "\x82\xB7", "\x8B\x40", "\x91\xCC", "\x82\x71", "\x82\x92", "\x81\x9B",
    "\x81\x7E", "\x81\xA2", "\x81\xA0", "\x82\x6B", "\x82\x8C", "\x81\x41",
};
constexpr char kAsciiKeys[] = "!\"'(),-./0123456789:;?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

}  // namespace

// Built once, on the first call, and shared by reference afterwards. Rows not assigned below keep
// an all-zero cell, so a row number is a fixed identity and not a position in a dense list.
const std::vector<Cell>& sprite_cells() {
    static const std::vector<Cell> cells = [] {
        std::vector<Cell> c(kSpriteRows, Cell{0, 0, 0, 0, 0, 0});
        // The added bit leaves the page's place alone: 0x08 becomes 0x28, the same texels with
        // another blend mode. The canvases are therefore made with the plain page numbers.
        constexpr u16 kFadeA = kPageA | kAdditive, kFadeC = kPageC | kAdditive, kFadeD = kPageD | kAdditive;
        c[0] = {0, 0, 256, 24, kClutBanner, kFadeA};
        c[1] = {0, 24, 256, 24, kClutBanner, kFadeA};
        c[2] = {0, 48, 112, 14, kClutLabel, kFadeA};
        c[3] = {112, 48, 112, 14, kClutLabel, kFadeA};
        c[4] = {224, 48, 16, 16, kClutCycle, kPageA};
        c[5] = {240, 48, 16, 16, kClutCycle, kPageA};
        for (int k = 0; k < 6; ++k) c[6 + k] = {0, u8(40 * k), 160, 40, kClutLabel, kPageB};
        c[14] = {0, 64, 128, 96, kClutPicture, kPageA};
        for (int k = 0; k < 6; ++k) c[15 + k] = {u8(32 * k), 160, 32, 32, kClutPicture, kPageA};
        // Page C: the seven ship pictures (ship_picture_cells).
        c[21] = {128, 64, 64, 24, kClutCycle, kFadeC};
        c[22] = {128, 88, 24, 24, kClutCycle, kFadeC};
        c[23] = {152, 88, 24, 24, kClutCycle, kFadeC};
        for (int k = 0; k < 3; ++k) {
            c[30 + k] = {0, u8(16 * k), 112, 16, kClutPanel, kFadeD};
            c[33 + k] = {0, u8(48 + 16 * k), 112, 16, kClutPanel, kFadeD};
            c[36 + k] = {64, u8(64 + 16 * k), 64, 16, kClutName, kFadeC};
            c[39 + k] = {u8(64 * k), 0, 64, 64, u16(kClutWeapon + k), kFadeC};
        }
        c[50] = {192, 0, 64, 64, u16(kClutWeapon + 3), kFadeC};
        c[51] = {0, 64, 64, 64, u16(kClutWeapon + 4), kFadeC};
        c[52] = {128, 64, 128, 96, kClutPicture, kPageA};
        c[53] = {0, 192, 64, 20, kClutPlain, kPageA};
        c[54] = {64, 192, 64, 20, kClutPlain, kPageA};
        return c;
    }();
    return cells;
}

const std::vector<Glyph>& glyphs() {
    static const std::vector<Glyph> rows = [] {
        std::vector<Glyph> g;
        for (int i = 0; i < 42; ++i) g.push_back({{u8(36 * (i % 7)), u8(22 * (i / 7)), 36, 22, kClutTicker, kWidePage}, kWideKeys[i], 0});
        // The glyph rows keep pointers to these one-character strings, so the strings must live as
        // long as the static table itself.
        static char keys[sizeof kAsciiKeys][2];
        int u = 0, v = 0;
        for (std::size_t i = 0; kAsciiKeys[i]; ++i) {
            const char k = kAsciiKeys[i];
            const int w = glyph_width(k);
            // A glyph never straddles the page edge; it opens a new line instead. The first ones
            // start at u 0, 6, 14 and 20, from the widths 6, 8 and 6.
            if (u + w > 256) {
                u = 0;
                v += 31;
            }
            keys[i][0] = k;
            keys[i][1] = 0;
            g.push_back({{u8(u), u8(v), u16(w), u16(glyph_height(k)), kClutTicker, kAsciiPage}, keys[i], glyph_offset(k)});
            u += w;
        }
        return g;
    }();
    return rows;
}

// The order matters to select_pack_words, which picks colours by index: five weapon pictures, then
// the cell holding the type names, then the one holding the sign and both arrows. Each cell spans
// 64 x 64 texels and so takes in the smaller sprite cells drawn inside it.
const std::vector<Cell>& ship_picture_cells() {
    static const std::vector<Cell> cells = {
        {0, 0, 64, 64, kClutWeapon, kPageC},       {64, 0, 64, 64, u16(kClutWeapon + 1), kPageC},
        {128, 0, 64, 64, u16(kClutWeapon + 2), kPageC}, {192, 0, 64, 64, u16(kClutWeapon + 3), kPageC},
        {0, 64, 64, 64, u16(kClutWeapon + 4), kPageC}, {64, 64, 64, 64, kClutName, kPageC},
        {128, 64, 64, 64, kClutCycle, kPageC},
    };
    return cells;
}

const std::vector<Cell>& menu_cells() {
    static const std::vector<Cell> cells = {
        {0, 208, 240, 24, 0x44F7, 29},  // left bar
        {0, 232, 240, 24, 0x4537, 29},  // right bar
        {0, 184, 96, 24, 0x44F6, 29},   // ORIGINAL
        {96, 184, 80, 24, 0x4536, 29},  // SPECIAL
        {176, 184, 80, 24, 0x4576, 29}, // OPTION
        {0, 160, 64, 24, 0x45B6, 29},   // MODE
    };
    return cells;
}

}  // namespace select_pictures_layout

using namespace select_pictures_layout;

namespace {

// A 4-bit texture page of 256 x 256 texels; its image covers the rows drawn.
struct Canvas {
    u16 page;
    std::vector<u8> texels = std::vector<u8>(256 * 256, 0);
    // An empty range, first above last, until something is drawn; set() widens it, and writing the
    // value 0 widens it too.
    int v_first = 256, v_last = -1;

    // Texels outside the page are dropped, so shapes may run over its edge. Values must stay
    // within 0..15, since cell_image packs four to a word without masking them.
    void set(int u, int v, u8 value) {
        if (u < 0 || u >= 256 || v < 0 || v >= 256) return;
        texels[v * 256 + u] = value;
        v_first = std::min(v_first, v);
        v_last = std::max(v_last, v);
    }
    // Outside the page it answers 1, not 0, so text() takes those places for occupied and lays no
    // shadow there.
    u8 get(int u, int v) const { return u < 0 || u >= 256 || v < 0 || v >= 256 ? 1 : texels[v * 256 + u]; }
    void fill(const Cell& c, u8 value) {
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) set(c.u + x, c.v + y, value);
    }
    void frame(const Cell& c, u8 value) {
        for (int x = 0; x < c.w; ++x) set(c.u + x, c.v, value), set(c.u + x, c.v + c.h - 1, value);
        for (int y = 0; y < c.h; ++y) set(c.u, c.v + y, value), set(c.u + c.w - 1, c.v + y, value);
    }
    // Glyphs of gw x gh texels, `advance` apart, with a shadow (2) one
    // texel down and right of the ink.
    // Bold glyphs take every inked texel twice across, so that no stroke is
    // one texel wide (a sprite drawn smaller than its cell keeps them).
    void text(int u, int v, const char* s, int gw, int gh, int advance, u8 ink, u8 shadow = 2, bool bold = false) {
        for (int k = 0; s[k]; ++k) {
            const u8* rows = host::debug_font_glyph(u8(s[k]));
            for (int y = 0; y < gh; ++y)
                for (int x = 0; x < gw; ++x) {
                    // Nearest-texel scaling from the debug font to gw x gh. The leftmost font
                    // column is the highest of the kDebugGlyphWidth bits, hence the reversed shift
                    // on the next line.
                    const int col = x * host::kDebugGlyphWidth / gw, row = y * host::kDebugGlyphHeight / gh;
                    if (!((rows[row] >> (host::kDebugGlyphWidth - 1 - col)) & 1)) continue;
                    for (int dx = 0; dx <= (bold ? 1 : 0); ++dx) {
                        const int at = u + k * advance + x + dx;
                        // The shadow fills blank texels only, so it cannot cover ink already laid,
                        // and later ink may replace it. On a filled background no shadow appears
                        // at all.
                        if (shadow && get(at + 1, v + y + 1) == 0) set(at + 1, v + y + 1, shadow);
                        set(at, v + y, ink);
                    }
                }
        }
    }
    // Text centred in the cell.
    void label(const Cell& c, const char* s, int gw, int gh, u8 ink, u8 shadow = 2, bool bold = false) {
        // The gap after the last letter is left out of the centred width. Twelve bold letters 6
        // wide advance 8 each and take 12 * 8 - 1 = 95 texels, so in a cell 112 wide they start 8
        // in.
        const int n = int(std::strlen(s)), advance = gw + gw / 4 + (bold ? 1 : 0);
        text(c.u + (c.w - (n * advance - gw / 4)) / 2, c.v + (c.h - gh) / 2, s, gw, gh, advance, ink, shadow, bold);
    }
    // A triangle pointing right (dir 1) or left (-1), shaded 1..15 across.
    void arrow(const Cell& c, int dir) {
        for (int y = 2; y < c.h - 2; ++y) {
            // d is the distance from the middle row, where the arrow is longest. In a 16 x 16 cell
            // half is 6: row 2 has length 0, row 8 has 12 and row 13 has 2. A height of 6 or more
            // keeps the divisor above zero.
            const int half = (c.h - 4) / 2, d = y - 2 - half < 0 ? half - (y - 2) : y - 2 - half;
            const int len = (c.w - 4) * (half - d) / half;
            for (int x = 0; x < len; ++x) {
                const int u = dir > 0 ? c.u + 2 + x : c.u + c.w - 3 - x;
                set(u, c.v + y, u8(1 + 14 * x / (c.w - 4)));
            }
        }
    }
    TimImage image() const { return page4_rows_image(page, v_first, v_last, texels); }
};

// Stores a 16-colour table as a 16 x 1 direct-colour picture, which lets a table be loaded without
// any texels. The word packs x / 16 in its low six bits and y above them: 0x7C20 is x 512, y 496.
// Short lists are padded with 0.
TimImage clut(u16 word, std::vector<u16> colours) {
    TimImage im;
    im.mode = 2;
    im.pixels.x = u16((word & 63) * 16);
    im.pixels.y = u16(word >> 6);
    im.pixels.w = 16;
    im.pixels.h = 1;
    colours.resize(16, 0);
    im.pixels.data = colours;
    return im;
}

// Keeps the top five bits of each channel, red lowest, and leaves bit 15 clear. Channels that are
// all below 8 give 0, which the PlayStation draws as transparent; that is why the dark shadow
// colours start at 8.
u16 rgb(int r, int g, int b) { return u16((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10); }

// One cell of a page as an image of its own, with its colour table.
TimImage cell_image(const Canvas& page, const Cell& c, std::vector<u16> colours) {
    TimImage im;
    im.mode = 0;
    colours.resize(16, 0);
    im.clut = TimBlock{u16((c.clut & 63) * 16), u16(c.clut >> 6), 16, 1, colours, {}};
    // Four texels share one 16-bit word of video memory, so u and w must be multiples of 4. The
    // cell at u 128, v 64 of page 0x0A lands at x 10 * 64 + 32 = 672, y 64, and is 16 words wide
    // for 64 texels.
    im.pixels.x = u16((page.page & 15) * 64 + c.u / 4);
    im.pixels.y = u16((page.page >> 4 & 1) * 256 + c.v);
    im.pixels.w = u16(c.w / 4);
    im.pixels.h = c.h;
    for (int v = c.v; v < c.v + c.h; ++v)
        for (int u = c.u; u < c.u + c.w; u += 4) {
            // The leftmost texel goes in the lowest four bits.
            const u8* t = &page.texels[v * 256 + u];
            im.pixels.data.push_back(u16(t[0] | t[1] << 4 | t[2] << 8 | t[3] << 12));
        }
    return im;
}

// A table of 256 colours at x 768 (the white row: 0, then white).
TimImage clut_row(u16 y, u16 first, u16 rest) {
    TimImage im;
    im.mode = 2;
    im.pixels = TimBlock{768, y, 256, 1, std::vector<u16>(256, rest), {}};
    im.pixels.data[0] = first;
    return im;
}

// Packs bytes little-endian and pads the last word with zeros: 5 bytes become 2 words. The kept
// block is counted in words, so models and compressed pictures must both pass through here.
std::vector<u32> words_of(const std::vector<u8>& bytes) {
    std::vector<u32> w((bytes.size() + 3) / 4, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) w[i / 4] |= u32(bytes[i]) << (8 * (i % 4));
    return w;
}

// A dart-shaped hull and a fin, every face both ways round, lit flat.
std::vector<u8> ship_model(u32 colour, int size) {
    // size is in eighths and the division drops the fraction: the nose at z 120 comes to 75 with
    // size 5 and to 60 with size 4.
    auto v = [size](int x, int y, int z) { return ModelVector{i16(x * size / 8), i16(y * size / 8), i16(z * size / 8), 0}; };
    auto object = [colour](const std::vector<ModelVector>& points, const std::vector<std::array<u8, 3>>& faces) {
        ModelObjectDesc o;
        o.vertices = points;
        for (const auto& f : faces)
            for (int side = 0; side < 2; ++side) {
                const ModelVector &a = points[f[0]], &b = points[f[1]], &c = points[f[2]];
                const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
                const double wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
                // The cross product of two edges gives the face's direction. It is scaled to
                // length 4096, the fixed-point 1.0, and negated for the second side; a face
                // without area divides by 1 and gets a zero normal.
                double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
                const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
                const double s = (side ? -4096.0 : 4096.0) / (len > 0 ? len : 1);
                o.normals.push_back({i16(nx * s), i16(ny * s), i16(nz * s), 0});
                ModelPrimitiveDesc p;
                p.kind = 0;
                p.v[0] = f[0];
                // Swapping the last two points reverses the winding, so the second copy faces the
                // other way.
                p.v[1] = side ? f[2] : f[1];
                p.v[2] = side ? f[1] : f[2];
                // Each side adds a normal of its own and refers to it by a byte, which limits an
                // object to 256 normals, or 128 faces.
                p.n[0] = u8(o.normals.size() - 1);
                p.colour[0] = colour;
                o.primitives.push_back(p);
            }
        return o;
    };
    const std::vector<ModelVector> hull = {v(0, 0, 120), v(-100, 0, -80), v(100, 0, -80), v(0, -24, -50), v(0, 16, -50)};
    const std::vector<ModelVector> fin = {v(0, -20, -30), v(0, -70, -90), v(0, -20, -80)};
    return write_model({object(hull, {{0, 1, 3}, {0, 3, 2}, {0, 4, 1}, {0, 2, 4}, {1, 4, 3}, {2, 3, 4}}),
                        object(fin, {{0, 1, 2}})});
}

}  // namespace

// Both bars and all four words use the same few texel values and differ in colour only through the
// separate tables listed here. A bar 240 wide has value 3 for x 0..7, 2 up to 79 and 1 from there
// on; its two top and two bottom rows stay blank.
std::vector<u32> title_pack_words() {
    const std::vector<Cell>& c = menu_cells();
    Canvas p{29};
    for (int k = 0; k < 2; ++k) {
        // Bars: a solid band fading toward its far end, a light edge.
        for (int x = 0; x < c[k].w; ++x)
            for (int y = 2; y < c[k].h - 2; ++y) p.set(c[k].u + x, c[k].v + y, u8(x < 8 ? 3 : x * 3 < c[k].w ? 2 : 1));
    }
    p.label(c[2], "ORIGINAL", 10, 16, 1);
    // One texel narrower than the other words: at 10 wide the seven letters would take 7 * 12 - 2
    // = 82 texels in a cell of 80, while at 9 they take 75.
    p.label(c[3], "SPECIAL", 9, 16, 1);
    p.label(c[4], "OPTION", 10, 16, 1);
    p.label(c[5], "MODE", 10, 16, 1);
    const u16 shadow = rgb(16, 16, 24);
    std::vector<TimImage> images = {
        p.image(),
        clut(0x44F7, {0, rgb(24, 40, 96), rgb(40, 72, 160), rgb(160, 200, 255)}),
        clut(0x4537, {0, rgb(96, 32, 24), rgb(160, 64, 40), rgb(255, 200, 160)}),
        clut(0x44F6, {0, rgb(255, 255, 255), shadow}),
        clut(0x4536, {0, rgb(255, 240, 120), shadow}),
        clut(0x4576, {0, rgb(140, 255, 200), shadow}),
        clut(0x45B6, {0, rgb(200, 200, 220), shadow}),
    };
    return PackBuilder().image_list(images).end().words();
}

// Draws every page first, then gathers images and tables, and last builds the kept block, which
// needs the finished ship page.
std::vector<u32> select_pack_words() {
    const std::vector<Cell>& c = sprite_cells();
    Canvas a{0x08}, b{0x09}, ship{0x0A}, panels{0x0B}, ascii{24};
    // Banner: a striped top edge; the title shows below it.
    for (int k = 0; k < 2; ++k)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 256; ++x)
                if (y < 5) a.set(x, c[k].v + y, u8(y == 0 ? 3 : ((x + 256 * k + y) / 6) % 2 ? 2 : 4));
    // The two labels show smaller than their cells: bold, and narrow
    // enough that the longer fits its cell.
    a.label(c[2], "ROUTE FINDER", 6, 10, 1, 2, true);
    a.label(c[3], "STAND BY", 6, 10, 1, 2, true);
    a.arrow(c[4], 1);
    a.arrow(c[5], -1);
    // The route picture: a map with five areas; its back asks.
    a.fill(c[14], 3);
    a.frame(c[14], 1);
    static const int kAreas[6][2] = {{14, 70}, {40, 20}, {90, 16}, {64, 48}, {30, 52}, {100, 64}};
    for (int k = 0; k < 6; ++k) {
        // The offsets count from the map's corner, and the box must stay inside the 128 x 96 map:
        // the farthest right ends at 100 + 16 = 116.
        const Cell box = {u8(c[14].u + kAreas[k][0]), u8(c[14].v + kAreas[k][1]), 16, 14, 0, 0};
        a.fill(box, 2);
        // The first is S and the others run from 2 to 6, as '1' + k skips the 1. The small
        // pictures below follow the same order.
        const char name[2] = {char(k ? '1' + k : 'S'), 0};
        a.label(box, name, 5, 7, 1);
    }
    a.fill(c[52], 3);
    a.frame(c[52], 1);
    a.label({c[52].u, u8(c[52].v + 10), c[52].w, 20, 0, 0}, "ROUTE OK?", 8, 12, 1);
    for (int k = 0; k < 6; ++k) {
        const char name[2] = {char(k ? '1' + k : 'S'), 0};
        a.fill(c[15 + k], 2);
        a.frame(c[15 + k], 1);
        a.label(c[15 + k], name, 10, 14, 1);
    }
    // Ink 8 is an entry from the middle of the cycle table, whose entries 1 to 15 also shade the
    // arrows.
    ship.label(c[21], "OK!", 12, 16, 8);
    ship.arrow(c[22], -1);
    ship.arrow(c[23], 1);
    // Frame and letters use index 11 alone, with the shadow turned off, because the plain and lit
    // tables have a colour at 11 only. Either table can then be put on the same texels.
    a.frame(c[53], 11);
    a.label(c[53], "OK", 8, 12, 11, 0);
    a.frame(c[54], 11);
    a.label(c[54], "RETRY", 8, 12, 11, 0);
    static const char* const kLabels[6] = {"START", "AREA 2", "AREA 3", "AREA 4", "AREA 5", "AREA 6"};
    for (int k = 0; k < 6; ++k) {
        b.frame(c[6 + k], 3);
        b.label(c[6 + k], kLabels[k], 12, 16, 1);
    }
    static const char* const kPanels[][3] = {{"SPEED  A", "SPEED  B", "SPEED  C"}, {"LOCKS  8", "LOCKS  6", "LOCKS  4"}};
    for (int k = 0; k < 3; ++k) {
        // p chooses the group of three rows: 30 to 32 show the speeds and 33 to 35 the locks.
        for (int p = 0; p < 2; ++p) panels.label(c[30 + 3 * p + k], kPanels[p][k], 8, 10, 1);
        const char name[] = {'T', 'Y', 'P', 'E', '-', char('1' + k), 0};
        ship.label(c[36 + k], name, 7, 10, 1);
    }
    // The weapons: a framed picture with the weapon's name in two lines.
    static const char* const kWeapons[5][2] = {
        {"HOMING", "LASER"}, {"LOCK", "SHOT"}, {"SPREAD", "BEAM"}, {"HOMING", "LASER 2"}, {"LOCK", "SHOT 2"}};
    static const int kWeaponRows[5] = {39, 40, 41, 50, 51};
    for (int k = 0; k < 5; ++k) {
        const Cell& w = c[kWeaponRows[k]];
        ship.frame(w, 3);
        // A second, darker frame two texels inside the first.
        ship.frame({u8(w.u + 2), u8(w.v + 2), u16(w.w - 4), u16(w.h - 4), 0, 0}, 4);
        for (int line = 0; line < 2; ++line)
            ship.label({w.u, u8(w.v + 12 + 22 * line), w.w, 16, 0, 0}, kWeapons[k][line], 6, 10, 1);
    }
    for (const Glyph& g : glyphs()) {
        // The table also lists the wide glyphs, which belong to another page; drawn here they
        // would land on top of the ASCII letters.
        if (g.cell.page != 24) continue;
        // Two texels less than the cell leave a column for the shadow. The advance is 0 because
        // each key is a single character.
        const int w = g.cell.w - 2;
        ascii.text(g.cell.u, g.cell.v + (g.cell.h == 30 ? 9 : 7), g.key, w, 14, 0, 1);
    }
    const u16 shadow = rgb(8, 8, 16);
    std::vector<u16> cycle = {0};
    for (int k = 1; k < 16; ++k) cycle.push_back(rgb(255, 96 + 10 * k, 40 + 6 * k));
    // The title's large letters share their page with the HUD's pictures
    // (texel bit 2): the table shows the font's ink alone.
    std::vector<u16> plain(16, 0), lit(16, 0), title(16, 0);
    for (int i = 0; i < 16; ++i)
        if (hud_pictures_layout::large_text_table_shows(i)) title[std::size_t(i)] = rgb(255, 236, 160);
    plain[11] = rgb(120, 120, 140);
    lit[11] = rgb(255, 255, 255);
    const std::vector<u16> banner = {0, rgb(255, 255, 255), rgb(16, 24, 64), rgb(120, 160, 255), rgb(40, 56, 120)};
    const std::vector<u16> picture = {0, rgb(255, 255, 255), rgb(24, 96, 64), rgb(16, 48, 40)};
    const std::vector<u16> label = {0, rgb(255, 230, 96), shadow, rgb(96, 120, 200)};
    const std::vector<u16> panel = {0, rgb(180, 240, 255), shadow};
    // The ship page is missing from this list on purpose of layout: its cells travel compressed in
    // the kept block.
    std::vector<TimImage> images = {
        a.image(), b.image(), panels.image(), ascii.image(),
        // Buffer 1's tables lie 0xC0 (three rows) further on.
        clut(0x7C20, banner), clut(0x7CE0, banner),
        clut(0x7C21, picture),
        clut(0x7C22, label), clut(0x7CE2, label),
        clut(0x7C23, panel), clut(0x7CE3, panel),
        clut(0x7C24, cycle),
        // The white table of the darkening copies.
        clut_row(302, 0, 0xFFFF),
        clut(0x40B1, plain),
        clut(0x40B2, lit),
        clut(0x43B0, {0, rgb(255, 255, 255), shadow}),
        // The title's large letters, in both buffers' tables.
        clut(0x5035, title),
        clut(0x50F5, title),
    };
    // Four markers take two neighbouring tables each, picture then label, and both buffers get a
    // copy, which makes 16 images.
    for (u16 k = 0; k < 4; ++k)
        for (u16 shift : {0, 0xC0}) {
            images.push_back(clut(u16(kMarkerClut + 2 * k + shift), picture));
            images.push_back(clut(u16(kMarkerClut + 2 * k + 1 + shift), label));
        }
    // The kept block: the offset table, then the models (normal per ship
    // type, and the one shown while changing).
    std::vector<u32> kept(kOffsetTableWords, 0);
    static const u32 kColours[3] = {0xF0D0B0, 0x80B0F0, 0x90F0A0};
    const std::vector<u32> changing = words_of(ship_model(0xFFFFFF, 4));
    // The three ships share one shape and differ in colour; the model for changing is white and a
    // little smaller.
    std::vector<u32> normal[3];
    for (int s = 0; s < 3; ++s) normal[s] = words_of(ship_model(kColours[s], 5));
    for (int e = 0; e < kModelEntries; ++e) {
        // Offsets count words from the start of the block, so each is noted before its data is
        // appended; entry 0 equals kOffsetTableWords.
        kept[e] = u32(kept.size());
        // Odd entries hold the changing model, even ones the ship types in turn: entries 0, 2 and
        // 4 are types 0, 1 and 2, and 6 is type 0 again. Every entry has its own copy of the data.
        const std::vector<u32>& m = e % 2 ? changing : normal[(e / 2) % 3];
        kept.insert(kept.end(), m.begin(), m.end());
    }
    // The ship pictures, compressed: the weapons, the names, the sign and
    // the arrows (in the colour-cycle table).
    const std::vector<u16> weapon = {0, rgb(255, 255, 255), shadow, rgb(80, 160, 255), rgb(24, 48, 96)};
    const std::vector<u16> name = {0, rgb(180, 240, 255), shadow};
    for (int k = 0; k < 7; ++k) {
        const Cell& cell = ship_picture_cells()[k];
        const std::vector<u16>& colours = k < 5 ? weapon : k == 5 ? name : cycle;
        // Each picture is a complete image with its colour table, compressed by itself, so one can
        // be unpacked without the others.
        const std::vector<u32> packed = words_of(lzss_compress(tim_bytes({cell_image(ship, cell, colours)})));
        kept[kShipPictureEntry + k] = u32(kept.size());
        kept.insert(kept.end(), packed.begin(), packed.end());
    }
    return PackBuilder().image_list(images).kept_block(kept).end().words();
}

}  // namespace tools
