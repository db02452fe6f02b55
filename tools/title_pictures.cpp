#include "tools/title_pictures.h"

#include <algorithm>
#include <cstring>
#include "host/debug_font.h"
#include "tools/hud_pictures.h"

namespace tools {

using namespace title_pictures_layout;

namespace {

constexpr u16 rgb(int r, int g, int b) { return u16(r | g << 5 | b << 10); }

// Texels of any size, one byte each, written out by the caller.
struct Canvas {
    int w, h;
    std::vector<u8> t = std::vector<u8>(std::size_t(w) * h, 0);

    void set(int x, int y, u8 v) {
        if (x >= 0 && x < w && y >= 0 && y < h) t[std::size_t(y) * w + x] = v;
    }
    u8 at(int x, int y) const { return t[std::size_t(y) * w + x]; }
    void fill(int x0, int y0, int x1, int y1, u8 v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, v);
    }
    // A word of 5 x 7 glyphs scaled by s, a glyph every 6 x s texels.
    void word(const char* text, int x, int y, int s, u8 v) {
        for (; *text; ++text, x += 6 * s) {
            const u8* g = host::debug_font_glyph(u8(*text));
            for (int r = 0; r < host::kDebugGlyphHeight; ++r)
                for (int c = 0; c < host::kDebugGlyphWidth; ++c)
                    if (g[r] >> (host::kDebugGlyphWidth - 1 - c) & 1) fill(x + c * s, y + r * s, x + (c + 1) * s, y + (r + 1) * s, v);
        }
    }
    static int word_width(const char* text, int s) { return int(std::strlen(text)) * 6 * s - s; }
};

// Pixels of a 8-bit texel run: two texels a pixel, the first in the low byte.
TimImage image8(const Canvas& c, int x0, int width, u16 vram_x, u16 vram_y) {
    TimImage im;
    im.mode = 1;
    im.pixels.x = vram_x;
    im.pixels.y = vram_y;
    im.pixels.w = u16(width / 2);
    im.pixels.h = u16(c.h);
    for (int y = 0; y < c.h; ++y)
        for (int x = x0; x < x0 + width; x += 2) im.pixels.data.push_back(u16(c.at(x, y) | c.at(x + 1, y) << 8));
    return im;
}

// Pixels of a 4-bit texel run: four texels a pixel, the first in the low bits.
TimImage image4(const Canvas& c, u16 vram_x, u16 vram_y) {
    TimImage im;
    im.mode = 0;
    im.pixels.x = vram_x;
    im.pixels.y = vram_y;
    im.pixels.w = u16(c.w / 4);
    im.pixels.h = u16(c.h);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; x += 4)
            im.pixels.data.push_back(u16(c.at(x, y) | c.at(x + 1, y) << 4 | c.at(x + 2, y) << 8 | c.at(x + 3, y) << 12));
    return im;
}

u16 page_x(u16 page) { return u16((page & 15) * 64); }
u16 page_y(u16 page) { return u16((page >> 4 & 1) * 256); }

// ---- Title pictures -----------------------------------------------------------------

// Table entries of the title pictures, from kTitleFirstEntry on.
enum TitleEntry : u8 {
    kSky = kTitleFirstEntry,  // 24 shades down to the horizon
    kHorizon = kSky + 24,
    kGrid,
    kFloor,
    kInk,
    kShadow,
    kSubtitle,
    kShip,
    kShipEdge,
    kTitleEntries,
};

struct Theme {
    u16 sky_top, sky_low;  // 5-bit channels, blended in kSky's shades
    u16 horizon, grid, floor, shadow, subtitle, ship;
};
constexpr Theme kThemes[kTitlePictures] = {
    {rgb(1, 2, 6), rgb(8, 14, 24), rgb(20, 28, 31), rgb(4, 16, 20), rgb(1, 3, 5), rgb(4, 6, 14), rgb(18, 26, 31),
     rgb(24, 26, 28)},
    {rgb(3, 1, 6), rgb(20, 8, 24), rgb(31, 20, 31), rgb(16, 6, 20), rgb(3, 1, 4), rgb(10, 2, 12), rgb(31, 22, 31),
     rgb(28, 24, 28)},
    {rgb(1, 4, 2), rgb(6, 22, 10), rgb(20, 31, 22), rgb(4, 20, 8), rgb(1, 4, 2), rgb(2, 8, 4), rgb(22, 31, 24),
     rgb(26, 28, 24)},
};

u16 blend(u16 a, u16 b, int i, int n) {
    u16 out = 0;
    for (int shift : {0, 5, 10}) {
        const int ca = a >> shift & 31, cb = b >> shift & 31;
        out = u16(out | (ca + (cb - ca) * i / n) << shift);
    }
    return out;
}

constexpr int kHorizonY = 150;
constexpr int kVanishX = kTitleWidth / 2;

Canvas title_canvas(int k) {
    Canvas c{kTitleWidth, kTitleHeight};
    for (int y = 0; y < kHorizonY; ++y) c.fill(0, y, c.w, y + 1, u8(kSky + y * 24 / kHorizonY));
    c.fill(0, kHorizonY + 1, c.w, c.h, kFloor);
    // The floor's grid: rows closing up toward the horizon, and lines from
    // the vanishing point.
    for (int n = 1; n < 12; ++n) {
        const int y = kHorizonY + (c.h - kHorizonY) * n / (n + 4);
        c.fill(0, y, c.w, y + 1, kGrid);
    }
    const int depth = c.h - kHorizonY;
    for (int foot = -768; foot <= c.w + 768; foot += 96) {
        auto x_at = [&](int y) { return kVanishX + (foot - kVanishX) * (y - kHorizonY) / depth; };
        for (int y = kHorizonY + 1; y < c.h; ++y) {
            const int a = x_at(y), b = x_at(y + 1);
            c.fill(std::min(a, b), y, std::max(a, b) + 1, y + 1, kGrid);
        }
    }
    c.fill(0, kHorizonY, c.w, kHorizonY + 1, kHorizon);
    // A ship on the floor, at a place of its own in each picture.
    const int ship_x = 120 + 136 * k, ship_y = 214;
    for (int y = 0; y < 18; ++y) c.fill(ship_x - y, ship_y - 18 + y, ship_x + y + 1, ship_y - 17 + y, y == 17 ? kShipEdge : kShip);
    // The title with its shadow, and the line below it.
    const char* title = "VANTERROW";
    const int x = (c.w - Canvas::word_width(title, 6)) / 2;
    c.word(title, x + 4, 44, 6, kShadow);
    c.word(title, x, 40, 6, kInk);
    const char* subtitle = "FOR PC";
    c.word(subtitle, (c.w - Canvas::word_width(subtitle, 2)) / 2, 96, 2, kSubtitle);
    return c;
}

TimImage title_table(int k) {
    const Theme& t = kThemes[k];
    std::vector<u16> colours(256 - kTitleFirstEntry, 0);
    auto put = [&](int entry, u16 colour) { colours[std::size_t(entry - kTitleFirstEntry)] = colour; };
    for (int i = 0; i < 24; ++i) put(kSky + i, blend(t.sky_top, t.sky_low, i, 23));
    put(kHorizon, t.horizon);
    put(kGrid, t.grid);
    put(kFloor, t.floor);
    put(kInk, rgb(31, 31, 31));
    put(kShadow, t.shadow);
    put(kSubtitle, t.subtitle);
    put(kShip, t.ship);
    put(kShipEdge, t.horizon);
    TimImage im = clut_row_image(kTitleClut, colours);
    im.pixels.x = u16(im.pixels.x + kTitleFirstEntry);
    return im;
}

// ---- Plates -----------------------------------------------------------------------------

constexpr u8 kPlateInk = 3, kPlateGrey = 2;
// The LOADING plate lies under the HUD font (tools/hud_pictures.h): its
// stencil is texel bit 3, which only its table shows.
constexpr u8 kLoadingPlateInk = 8;
constexpr u16 kLoadingPlateClut = 0x5035;

// A stencil in one colour: a frame, a gap, and the plate with its word cut
// out, so that it reads the same through whatever table the screens before
// left in 0x5034 and 0x5035 (their entries from 3 on are the ink).
Canvas plate_canvas(const char* word, u8 ink) {
    Canvas c{kPlateWidth, kPlateHeight};
    c.fill(0, 0, c.w, c.h, ink);
    c.fill(1, 1, c.w - 1, c.h - 1, 0);
    c.fill(2, 2, c.w - 2, c.h - 2, ink);
    // Corners cut on the diagonal.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3 - y; ++x)
            for (int cx : {x, c.w - 1 - x})
                for (int cy : {y, c.h - 1 - y}) c.set(cx, cy, 0);
    c.word(word, (c.w - Canvas::word_width(word, 2)) / 2, (c.h - 14) / 2, 2, 0);
    return c;
}

TimImage plate_table(u16 word, const ClutRow& c) {
    std::vector<u16> colours(16, c.ink);
    if (c.word == kLoadingPlateClut) {
        for (int i = 0; i < 16; ++i)
            if (!hud_pictures_layout::large_text_table_shows(i)) colours[std::size_t(i)] = 0;
        return clut_row_image(word, colours);
    }
    for (int i = 0; i < c.first_ink; ++i) colours[std::size_t(i)] = 0;
    colours[kPlateGrey] = 0x4210;
    return clut_row_image(word, colours);
}

}  // namespace

std::vector<TimImage> title_picture_images(int k) {
    const Canvas c = title_canvas(k);
    const int half = kTitleWidth / 2;
    return {image8(c, 0, half, page_x(kTitlePages[0]), page_y(kTitlePages[0])),
            image8(c, half, half, page_x(kTitlePages[1]), page_y(kTitlePages[1])), title_table(k)};
}

std::vector<TimImage> ranking_background_images() {
    TimImage im;
    im.mode = 2;
    im.pixels.x = page_x(kRankingPages[0]);
    im.pixels.y = page_y(kRankingPages[0]);
    im.pixels.w = kRankingWidth;
    im.pixels.h = kRankingHeight;
    const u16 top = rgb(2, 1, 7), bottom = rgb(6, 3, 14), frame = rgb(10, 8, 22);
    // A gradient with faint lines every four rows, and a frame 3 pixels in.
    constexpr int kInset = 3, kRight = kRankingWidth - 1 - kInset, kBottom = kRankingHeight - 1 - kInset;
    for (int y = 0; y < kRankingHeight; ++y)
        for (int x = 0; x < kRankingWidth; ++x) {
            const bool across = x >= kInset && x <= kRight, down = y >= kInset && y <= kBottom;
            u16 colour = blend(top, bottom, y, kRankingHeight - 1);
            if (((x == kInset || x == kRight) && down) || ((y == kInset || y == kBottom) && across))
                colour = frame;
            else if (y % 4 == 0)
                colour = blend(colour, frame, 1, 3);
            im.pixels.data.push_back(colour);
        }
    return {im};
}

std::vector<TimImage> loading_plate_images() {
    // Two bands of whole page rows, the plates in them and nothing else: with
    // the font image they fill the page.
    std::vector<TimImage> out;
    for (const PlateBand& b : kPlateBands) {
        Canvas band{256, b.last - b.first + 1};
        for (const Plate& p : kPlates) {
            if (p.v < b.first || p.v + kPlateHeight - 1 > b.last) continue;
            const Canvas plate = plate_canvas(p.word, p.clut == kLoadingPlateClut ? kLoadingPlateInk : kPlateInk);
            for (int y = 0; y < kPlateHeight; ++y)
                for (int x = 0; x < kPlateWidth; ++x) band.set(p.u + x, p.v - b.first + y, plate.at(x, y));
        }
        out.push_back(image4(band, page_x(kPlatePage), u16(page_y(kPlatePage) + b.first)));
    }
    for (const ClutRow& c : kPlateCluts) {
        out.push_back(plate_table(c.word, c));
        out.push_back(plate_table(u16(c.word + kSecondBuffer), c));
    }
    return out;
}

}  // namespace tools
