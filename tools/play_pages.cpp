#include "tools/play_pages.h"

#include <algorithm>
#include "host/debug_font.h"
#include "tools/font_image.h"

namespace tools {

using namespace play_pages_layout;

namespace {

// One 4-bit page's rows [v_first, v_last] as texels.
struct Page {
    u16 page;
    int v_first, v_last;
    std::vector<u8> texels = std::vector<u8>(256 * 256, 0);

    void set(int u, int v, u8 value) {
        if (u >= 0 && u < 256 && v >= v_first && v <= v_last) texels[std::size_t(v * 256 + u)] = value;
    }
    TimImage image() const { return band({v_first, v_last}); }
    // Rows [first, last] from u 0 up to u_end.
    TimImage band(const WeaponBand& b) const { return page4_rows_image(page, b.first, b.last, texels, b.u_end); }
};

// A glow filling the w x h cell at (u, v): 15 at its middle down to 1 at
// its edge; `fill` (1..16 of 16) shrinks it within the cell.
void glow(Page& p, int u, int v, int w, int h, int fill = 16) {
    const int rx = std::max(1, w * fill / 32), ry = std::max(1, h * fill / 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Squared distance from the centre, in 1/256 of the radius.
            const int dx = (2 * x + 1 - w) * 128 / rx, dy = (2 * y + 1 - h) * 128 / ry;
            const int d2 = (dx * dx + dy * dy) / 256;
            if (d2 < 256) p.set(u + x, v + y, u8(15 - d2 * 14 / 256));
        }
}

void weapons(Page& p) {
    for (int k = 0; k < 3; ++k) {
        glow(p, 16 * k, 0, 16, 48, 12 + 2 * k);  // wide shot bolts
        glow(p, 48 + 8 * k, 0, 8, 24, 12 + 2 * k);
    }
    for (int k = 0; k < 4; ++k) {
        glow(p, 32 * k, 48, 32, 16, 16 - 3 * k);  // muzzle flashes
        glow(p, 16 * k, 64, 16, 16, 16 - 3 * k);
    }
    glow(p, 96, 64, 16, 16);  // the homing laser's head
    glow(p, 112, 64, 16, 16, 12);
}

// The inked columns of a 5 x 7 digit glyph, scaled into its cell a texel
// short of its right edge and two of its bottom: the narrow "1" keeps
// strokes as thick as the others'.
void digits(Page& p) {
    for (int d = 0; d < 10; ++d) {
        const DigitCell c = kDigits[d];
        const u8* rows = host::debug_font_glyph(u8('0' + d));
        u8 ink = 0;
        for (int gy = 0; gy < host::kDebugGlyphHeight; ++gy) ink = u8(ink | rows[gy]);
        int first = 0, last = host::kDebugGlyphWidth - 1;  // glyph columns, 0 the leftmost
        while (first < last && !((ink >> (host::kDebugGlyphWidth - 1 - first)) & 1)) ++first;
        while (last > first && !((ink >> (host::kDebugGlyphWidth - 1 - last)) & 1)) --last;
        const int columns = last - first + 1;
        const int w = std::max(c.width - 2, 4), h = kDigitHeight - 2;
        const int left = c.u + (c.width - w) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int gx = first + x * columns / w, gy = y * host::kDebugGlyphHeight / h;
                if ((rows[gy] >> (host::kDebugGlyphWidth - 1 - gx)) & 1) p.set(left + x, kDigitRow + y, 15);
            }
    }
}

}  // namespace

std::vector<TimImage> play_page_images() {
    Page weapon{kWeaponPage, 0, 79};
    weapons(weapon);
    Page digit{kDigitPage, kDigitRow, kDigitRow + kDigitHeight - 1};
    digits(digit);
    std::vector<TimImage> out;
    for (const WeaponBand& b : kWeaponBands) out.push_back(weapon.band(b));
    out.push_back(medium_font_image(kWeaponPage));
    out.push_back(digit.image());
    for (u16 table : {kWeaponClut, u16(kWeaponClut + 0xC0)}) {
        std::vector<u16> colours(16, 0);
        for (int i = 1; i < 16; ++i) {
            const int r = std::min(31, 4 + 2 * i), g = std::min(31, 8 + 2 * i), b = 31;
            colours[std::size_t(i)] = u16(0x8000 | r | g << 5 | b << 10);
        }
        out.push_back(clut_row_image(table, colours));
    }
    return out;
}

}  // namespace tools
