#include "tools/result_packs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include "host/debug_font.h"
#include "tools/hud_pictures.h"

namespace tools {

namespace result_packs_layout {

namespace {
constexpr u16 kLabels = 0x40B3, kShips = 0x40B7, kNewRecord = 0x40BA, kBack = 0x4030, kMapA = 0x49F0;
constexpr u16 kPageLabels = 0x08, kPagePictures = 0x09, kPageMap = 0x8C, kPageBanner = 0x0E, kPageBackLeft = 0x18,
              kPageBackRight = 0x19;
}  // namespace

const Cell kResultCells[kResultPictureCount] = {
    {0, 0, 82, 9, kLabels, kPageLabels, "NAME"},
    {0, 10, 92, 9, kLabels, kPageLabels, "SCORE"},
    {0, 20, 136, 9, kLabels, kPageLabels, "YOUR BEST"},
    {0, 30, 108, 9, kLabels, kPageLabels, "TOP SCORE"},
    {0, 40, 120, 9, kLabels, kPageLabels, "ENCROACHMENT"},
    {0, 50, 124, 9, kLabels, kPageLabels, "NETWORK GRADE"},
    {0, 60, 48, 9, kLabels, kPageLabels, "TOTAL"},
    {0, 70, 90, 9, kLabels, kPageLabels, "LAUNCHES"},
    {100, 70, 48, 9, kLabels, kPageLabels, "TIMES"},
    {0, 80, 74, 20, kLabels, kPageLabels, "LOCK-ON"},
    {0, 101, 158, 11, kLabels, kPageLabels, "AREA 1  AREA 2  AREA 3"},
    {200, 0, 14, 9, kLabels, kPageLabels, nullptr},
    {0, 113, 180, 14, kNewRecord, kPageLabels, "NEW RECORD!"},
    {0, 128, 68, 10, kLabels, kPageLabels, nullptr},
    {0, 139, 56, 12, kLabels, kPageLabels, "MEDAL"},
    {0, 0, 94, 71, kMapA, kPageMap, nullptr},
    {0, 152, 34, 11, kLabels, kPageLabels, "ROUTE"},
    {0, 0, 256, 27, kLabels, kPagePictures, nullptr},
    {0, 28, 32, 27, kLabels, kPagePictures, nullptr},
    {40, 28, 84, 14, kLabels, kPagePictures, "PLAYER 1"},
    {0, 56, 256, 38, kLabels, kPagePictures, nullptr},
    {0, 95, 92, 38, kLabels, kPagePictures, nullptr},
    {0, 134, 256, 30, kLabels, kPagePictures, "GAME OVER"},
    {0, 165, 152, 30, kLabels, kPagePictures, nullptr},
    {0, 0, 256, 83, kLabels, kPageBanner, nullptr},
    {0, 84, 224, 83, kLabels, kPageBanner, nullptr},
    {0, 0, 256, 160, kBack, kPageBackLeft, nullptr},
    {0, 0, 192, 160, kBack, kPageBackRight, nullptr},
    {0, 196, 44, 28, kShips, kPagePictures, nullptr},  // five ships side by side
};

// Pages 0x0A and 0x0B: x 640 and x 704 in video memory.
const Cell kEndPictureCells[kEndPictureCount] = {
    {0, 0, 256, 80, 0x4131, 0x0A, "GAME OVER"},
    {0, 0, 256, 80, 0x4132, 0x0B, "ALL CLEAR"},
};
// Light red for a game that was not completed, light green for a completed
// one: the colours of the band that sweeps the crosses beside the picture.
constexpr u16 kEndPictureInks[kEndPictureCount] = {0x421F, 0x43F0};

std::vector<ClutRow> result_cluts() {
    return {
        {0x40B3, 0x7FFF}, {0x40B6, 0x03FF}, {0x40B7, 0x7F88}, {0x40BA, 0x021F}, {0x4030, 0x1442},
        {0x50B2, 0x7FFF}, {0x5032, 0x7FFF}, {0x5033, 0x7FE0}, {0x5035, 0x7FFF}, {0x5072, 0x5EF7},
    };
}

std::vector<ClutRow> ranking_cluts() {
    return {
        {0x50B2, 0x7FFF}, {0x5032, 0x7FFF}, {0x50BC, 0x03FF}, {0x50B3, 0x7E94}, {0x5035, 0x7FFF}, {0x50F5, 0x7FFF},
    };
}

}  // namespace result_packs_layout

namespace {

using namespace result_packs_layout;

// One 4-bit page: 256 x 256 texels.
struct Page4 {
    std::vector<u8> texels = std::vector<u8>(256 * 256, 0);
    void set(int u, int v, u8 t) {
        if (u >= 0 && u < 256 && v >= 0 && v < 256) texels[v * 256 + u] = t;
    }
};

// A picture without a label: a grey frame, filled with a dark plate where
// the picture lies behind what it holds (the medal slots, the markers, the
// backgrounds and the closing banner); the title's and the ticker's
// pictures, drawn over their text, stay open.
constexpr u8 kFrameTexel = 2, kPlateTexel = 3;
constexpr int kPlates[] = {11, 13, 22, 23, 24, 25, 26, 27};

// Text in the 5 x 7 glyphs scaled by `scale` and a texel bolder (the
// screens are 512 wide: a stroke one texel wide can fall between the pixels
// of a 320-wide window), a glyph every 6 x scale + 1 texels from x, up to
// the texel `right`.
void draw_text(Page4& p, const char* text, int x, int top, int right, int scale) {
    const int glyph = host::kDebugGlyphWidth * scale + 1;
    for (; *text && x + glyph <= right; ++text, x += glyph + scale) {
        const u8* g = host::debug_font_glyph(u8(*text));
        for (int r = 0; r < host::kDebugGlyphHeight * scale; ++r)
            for (int k = 0; k < host::kDebugGlyphWidth * scale; ++k)
                if (g[r / scale] >> (4 - k / scale) & 1) p.set(x + k, top + r, 1), p.set(x + k + 1, top + r, 1);
    }
}

// The width of a text drawn at `scale`.
int text_width(const char* text, int scale) { return (6 * scale + 1) * int(std::strlen(text)) - scale; }

void draw_cell(Page4& p, const Cell& c, bool plate = false) {
    if (!c.label) {
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const bool edge = x == 0 || y == 0 || x == c.w - 1 || y == c.h - 1;
                if (edge || plate) p.set(c.u + x, c.v + y, edge ? kFrameTexel : kPlateTexel);
            }
        return;
    }
    // A texel in from the cell's left edge where the text fits.
    draw_text(p, c.label, c.u + std::clamp(c.w - text_width(c.label, 1), 0, 1),
              c.v + (c.h - host::kDebugGlyphHeight) / 2, c.u + c.w, 1);
}

// The final results' picture: its text four times as large, centred, in a
// frame two texels wide and four in from the picture's edges; the rest
// clear, so that the crosses and the band show around the letters.
constexpr int kEndTextScale = 4, kEndFrameInset = 4, kEndFrameWidth = 2;

void draw_end_picture(Page4& p, const Cell& c) {
    for (int y = kEndFrameInset; y < c.h - kEndFrameInset; ++y)
        for (int x = kEndFrameInset; x < c.w - kEndFrameInset; ++x) {
            const int in = std::min({x - kEndFrameInset, y - kEndFrameInset, c.w - 1 - kEndFrameInset - x,
                                     c.h - 1 - kEndFrameInset - y});
            if (in < kEndFrameWidth) p.set(c.u + x, c.v + y, kFrameTexel);
        }
    draw_text(p, c.label, c.u + (c.w - text_width(c.label, kEndTextScale)) / 2,
              c.v + (c.h - host::kDebugGlyphHeight * kEndTextScale) / 2, c.u + c.w, kEndTextScale);
}

TimImage page_image(u16 page, const Page4& p) {
    TimImage im;
    im.mode = 0;
    im.pixels.x = u16((page & 15) * 64);
    im.pixels.y = u16((page >> 4 & 1) * 256);
    im.pixels.w = 64;
    im.pixels.h = 256;
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; u += 4) {
            const u8* t = &p.texels[v * 256 + u];
            im.pixels.data.push_back(u16(t[0] | t[1] << 4 | t[2] << 8 | t[3] << 12));
        }
    return im;
}

// The map: 8-bit texels, a network of the 42 routes' marks (entries 2 to
// 43) on a dark ground (entry 44), seven a row in six rows, each joined to
// its neighbours by dim lines (entry 45), in a white frame (entry 1).
constexpr u8 kMapGround = 44, kMapLine = 45;
constexpr int kMapColumns = 7, kMapRows = 6;

TimImage map_image(const Cell& c) {
    std::vector<u8> t(std::size_t(c.w * c.h), kMapGround);
    auto set = [&](int x, int y, u8 v) {
        if (x >= 0 && x < c.w && y >= 0 && y < c.h) t[std::size_t(y * c.w + x)] = v;
    };
    const int dx = (c.w - 8) / kMapColumns, dy = (c.h - 8) / kMapRows;
    auto centre_x = [&](int col, int row) { return 4 + dx / 2 + col * dx + (row % 2) * dx / 4; };
    auto centre_y = [&](int row) { return 4 + dy / 2 + row * dy; };
    for (int row = 0; row < kMapRows; ++row)
        for (int col = 0; col < kMapColumns; ++col) {
            const int x0 = centre_x(col, row), y0 = centre_y(row);
            // Lines to the right and to the mark below.
            if (col + 1 < kMapColumns)
                for (int x = x0; x <= centre_x(col + 1, row); ++x) set(x, y0, kMapLine);
            if (row + 1 < kMapRows) {
                const int x1 = centre_x(col, row + 1), y1 = centre_y(row + 1);
                for (int k = 0; k <= y1 - y0; ++k) set(x0 + (x1 - x0) * k / (y1 - y0), y0 + k, kMapLine);
            }
        }
    for (int row = 0; row < kMapRows; ++row)
        for (int col = 0; col < kMapColumns; ++col)
            for (int y = -2; y <= 2; ++y)
                for (int x = -3; x <= 3; ++x)
                    if (std::abs(x) + std::abs(y) <= 3) set(centre_x(col, row) + x, centre_y(row) + y, u8(2 + row * kMapColumns + col));
    for (int x = 0; x < c.w; ++x) set(x, 0, 1), set(x, c.h - 1, 1);
    for (int y = 0; y < c.h; ++y) set(0, y, 1), set(c.w - 1, y, 1);
    TimImage im;
    im.mode = 1;
    im.pixels.x = u16((c.page & 15) * 64);
    im.pixels.y = u16((c.page >> 4 & 1) * 256);
    im.pixels.w = u16((c.w + 1) / 2);
    im.pixels.h = c.h;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; x += 2)
            im.pixels.data.push_back(u16(t[std::size_t(y * c.w + x)] | (x + 1 < c.w ? t[std::size_t(y * c.w + x + 1)] : 0) << 8));
    return im;
}

TimImage map_table() {
    std::vector<u16> colours(256, 0);
    colours[1] = 0x7FFF;
    for (int r = 0; r < 42; ++r) colours[2 + r] = u16(0x18C6 + (r % 3) * 0x0421);  // greys
    colours[kMapGround] = 0x2443;  // a dark blue
    colours[kMapLine] = 0x294A;
    return clut_row_image(u16(kMapTableX / 16 | kMapTableY << 6), colours);
}

// The titles' table, which the ranking's large-font texts ("Ranking", the
// ship's name) run their shimmer from, as its medium-font ones do.
constexpr u16 kTitles = 0x50B2;

// Entry 0 transparent, 2 the frames of picture cells (grey), the rest ink;
// the large font's tables show its ink alone (the titles' not even the
// LOADING plate's bit), never the HUD's pictures and the sight that share
// its page (tools/hud_pictures.h).
TimImage clut_image(const ClutRow& c) {
    std::vector<u16> colours(16, c.ink);
    colours[0] = 0;
    colours[2] = 0x4210;
    auto is = [&c](u16 word) { return c.word == word || c.word == word + kSecondBuffer; };
    if (is(kLabels)) colours[kPlateTexel] = 0x2463;  // the plates' dark blue
    if (is(hud_pictures_layout::kLoadingPlateClut))
        for (int i = 0; i < 16; ++i)
            colours[std::size_t(i)] = hud_pictures_layout::large_text_table_shows(i) ? c.ink : 0;
    if (is(kTitles))
        for (int i = 0; i < 16; ++i) colours[std::size_t(i)] = (i & 3) == 1 ? c.ink : 0;
    return clut_row_image(c.word, colours);
}

// A table and its copy for the second display buffer.
void push_clut(std::vector<TimImage>& out, const ClutRow& c) {
    out.push_back(clut_image(c));
    out.push_back(clut_image({u16(c.word + kSecondBuffer), c.ink}));
}

}  // namespace

std::vector<TimImage> result_pack_images() {
    std::map<u16, Page4> pages;
    for (int i = 0; i < kResultPictureCount; ++i)
        if (i != kMapPicture && i != kShipPictures)
            draw_cell(pages[kResultCells[i].page], kResultCells[i],
                      std::find(std::begin(kPlates), std::end(kPlates), i) != std::end(kPlates));
    const Cell& ships = kResultCells[kShipPictures];
    static const char* const kShipNames[5] = {"SHIP 1", "SHIP 2", "SHIP 3", "SHIP 4", "SHIP 5"};
    for (int k = 0; k < 5; ++k) {
        Cell c = ships;
        c.u = u8(ships.u + ships.w * k);
        draw_cell(pages[c.page], Cell{c.u, c.v, c.w, c.h, c.clut, c.page, nullptr});
        draw_cell(pages[c.page], Cell{c.u, c.v, c.w, c.h, c.clut, c.page, kShipNames[k]});
    }
    std::vector<TimImage> out;
    for (const auto& [page, p] : pages) out.push_back(page_image(page, p));
    out.push_back(map_image(kResultCells[kMapPicture]));
    out.push_back(map_table());
    for (const ClutRow& c : result_cluts()) push_clut(out, c);
    // The final results' pictures: only their rows of their pages, whose
    // other rows the pack leaves as they are.
    for (int i = 0; i < kEndPictureCount; ++i) {
        const Cell& c = kEndPictureCells[i];
        Page4 p;
        draw_end_picture(p, c);
        out.push_back(page4_rows_image(c.page, c.v, c.v + c.h - 1, p.texels));
        out.push_back(clut_image({c.clut, kEndPictureInks[i]}));
    }
    return out;
}

std::vector<TimImage> ranking_pack_images() {
    std::vector<TimImage> out;
    for (const ClutRow& c : ranking_cluts()) push_clut(out, c);
    return out;
}

}  // namespace tools
