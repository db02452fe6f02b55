/*
 * Paints one round blob by distance from its middle, repeats it over the whole sheet and adds a
 * 16-colour ramp for each listed table word, the sheet first.
 */
#include "tools/sprite_pages.h"

#include <algorithm>

namespace tools {

using namespace sprite_pages_layout;

std::vector<TimImage> sprite_page_images() {
    TimImage pages;
    pages.mode = 0;
    pages.pixels.x = u16(kX);
    pages.pixels.y = u16(kY);
    pages.pixels.w = u16(kWidth);
    pages.pixels.h = u16(kHeight);
    pages.pixels.data.resize(std::size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            u16 word = 0;
            for (int n = 0; n < 4; ++n) {
                const int u = (x * 4 + n) % kBlob, v = y % kBlob;
                // Coordinates are doubled because the middle lies at 7.5. Texel (7, 7) gives 2 and
                // index 15, (7, 0) gives 226 and index 1, a corner gives 450 and index 0.
                const int d2 = (2 * u - 15) * (2 * u - 15) + (2 * v - 15) * (2 * v - 15);
                const int index = d2 >= 240 ? 0 : 15 - d2 / 16;
                word = u16(word | index << (4 * n));
            }
            pages.pixels.data[std::size_t(y) * kWidth + std::size_t(x)] = word;
        }
    std::vector<TimImage> out = {pages};
    constexpr int kHues[4][3] = {{31, 12, 2}, {31, 24, 4}, {6, 16, 31}, {12, 31, 14}};
    for (u16 table : kTables) {
        const int* hue = kHues[(table >> 6) % 4];
        std::vector<u16> colours(16, 0);
        for (int i = 1; i < 16; ++i) {
            int c[3];
            // Entries 12 to 15 gain 4 to 16 on top of the hue: the warm ramp ends at 31, 28, 18,
            // its red held at 31.
            for (int k = 0; k < 3; ++k) c[k] = std::min(31, hue[k] * i / 15 + std::max(0, i - 11) * 4);
            colours[std::size_t(i)] = u16(0x8000 | c[0] | c[1] << 5 | c[2] << 10);
        }
        out.push_back(clut_row_image(table, colours));
    }
    return out;
}

}  // namespace tools
