/*
 * Paints pictures out of rectangles, rings, gradients and glyph words and packs them into the
 * words of one resource file. A picture starts as a Canvas of one-byte texels, is folded into
 * 16-bit words by image4 or image8, and gets its colours from a table joined by with_clut or sent
 * as a separate row. Resident pictures go into a plain image list; the others are compressed one
 * by one and found through an offset table. Texel values and table entries must agree, so the
 * drawing code and its colours change together.
 */
#include "tools/opening_pictures.h"

#include <algorithm>
#include <cstring>
#include <string>
#include "host/debug_font.h"
#include "tools/lzss_writer.h"
#include "tools/resource_writer.h"
#include "tools/tim_writer.h"

namespace tools {

using namespace opening_pictures_layout;

namespace {

// Keeps the top five bits of each part, red lowest: (255, 200, 80) gives 31, 25, 10, the word
// 0x2B3F. Parts must lie in 0..255, or they spill into the next field.
constexpr u16 rgb(int r, int g, int b) { return u16((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10); }
// x counts in steps of 16, so its low four bits are lost: (832, 327) gives 327 << 6 | 52 = 0x51F4.
constexpr u16 clut_word(u32 x, u32 y) { return u16(y << 6 | x >> 4); }

// Texels of any size, one byte each.
struct Canvas {
    int w, h;
    std::vector<u8> t = std::vector<u8>(std::size_t(w) * h, 0);

    void set(int x, int y, u8 v) {
        if (x >= 0 && x < w && y >= 0 && y < h) t[std::size_t(y) * w + x] = v;
    }
    // Reads past the right or bottom edge give 0, which pads the last word of a row when the width
    // is no multiple of the texels per word. x and y must not be negative.
    u8 at(int x, int y) const { return x < w && y < h ? t[std::size_t(y) * w + x] : 0; }
    // x1 and y1 are exclusive; an empty or reversed box draws nothing, and set clips what leaves
    // the canvas.
    void fill(int x0, int y0, int x1, int y1, u8 v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, v);
    }
    void frame(int x0, int y0, int x1, int y1, u8 v) {
        fill(x0, y0, x1, y0 + 1, v);
        fill(x0, y1 - 1, x1, y1, v);
        fill(x0, y0, x0 + 1, y1, v);
        fill(x1 - 1, y0, x1, y1, v);
    }
    // Glyphs scaled by sx, sy, a glyph every 6 sx texels.
    void word(const char* text, int x, int y, int sx, int sy, u8 v) {
        for (; *text; ++text, x += 6 * sx) {
            const u8* g = host::debug_font_glyph(u8(*text));
            for (int r = 0; r < host::kDebugGlyphHeight; ++r)
                for (int c = 0; c < host::kDebugGlyphWidth; ++c)
                    if (g[r] >> (host::kDebugGlyphWidth - 1 - c) & 1)
                        fill(x + c * sx, y + r * sy, x + (c + 1) * sx, y + (r + 1) * sy, v);
        }
    }
    // The word centred in the box.
    void word_in(const char* text, int x, int y, int bw, int bh, int sx, int sy, u8 v) {
        // The gap after the last glyph is not counted: nine letters at sx 4 are 9 * 24 - 4 = 212
        // wide and start at x 22 in a 256-wide box. A word wider than its box sticks out on both
        // sides.
        const int ww = int(std::strlen(text)) * 6 * sx - sx, wh = 7 * sy;
        word(text, x + (bw - ww) / 2, y + (bh - wh) / 2, sx, sy, v);
    }
};

TimImage image4(const Canvas& c, u16 x, u16 y) {
    TimImage im;
    im.mode = 0;
    im.pixels.x = x;
    im.pixels.y = y;
    // The width is in 16-bit words of four texels, the leftmost in the lowest bits: 1, 2, 3, 4
    // become 0x4321. Texels must stay below 16, or they run into their neighbour.
    im.pixels.w = u16((c.w + 3) / 4);
    im.pixels.h = u16(c.h);
    for (int r = 0; r < c.h; ++r)
        for (int k = 0; k < c.w; k += 4)
            im.pixels.data.push_back(u16(c.at(k, r) | c.at(k + 1, r) << 4 | c.at(k + 2, r) << 8 | c.at(k + 3, r) << 12));
    return im;
}

TimImage image8(const Canvas& c, u16 x, u16 y) {
    TimImage im;
    im.mode = 1;
    im.pixels.x = x;
    im.pixels.y = y;
    im.pixels.w = u16((c.w + 1) / 2);
    im.pixels.h = u16(c.h);
    for (int r = 0; r < c.h; ++r)
        for (int k = 0; k < c.w; k += 2) im.pixels.data.push_back(u16(c.at(k, r) | c.at(k + 1, r) << 8));
    return im;
}

// A picture with its table block.
TimImage with_clut(TimImage im, u16 cx, u16 cy, std::vector<u16> colours) {
    TimBlock b;
    b.x = cx;
    b.y = cy;
    b.w = u16(colours.size());
    b.h = 1;
    b.data = std::move(colours);
    im.mode |= 0;
    im.clut = b;
    return im;
}

// A ramp of n colours from a to b (entry 0 transparent when first is 1).
std::vector<u16> ramp(int n, const int a[3], const int b[3], int first = 1) {
    // The result has first + n entries, the leading ones 0. Both ends are met exactly: with n 15,
    // step 7 from 0 to 120 is 120 * 7 / 14 = 60. With n 1 the divisor stays 1 and only a is used.
    std::vector<u16> c(std::size_t(first), 0);
    for (int i = 0; i < n; ++i) {
        const int d = n > 1 ? n - 1 : 1;
        c.push_back(rgb(a[0] + (b[0] - a[0]) * i / d, a[1] + (b[1] - a[1]) * i / d, a[2] + (b[2] - a[2]) * i / d));
    }
    return c;
}

std::vector<u16> sixteen(const int a[3], const int b[3]) { return ramp(15, a, b); }

std::vector<u32> words_of(const std::vector<u8>& bytes) {
    std::vector<u32> w((bytes.size() + 3) / 4, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) w[i / 4] |= u32(bytes[i]) << (8 * (i % 4));
    return w;
}

// ---- Resident pictures ----------------------------------------------------------------

TimImage sheet() {
    Canvas c{256, 256};
    c.frame(2, 2, 254, 134, 3);
    c.word_in("VANTERROW", 0, 0, 256, 136, 4, 8, 1);
    c.word_in("PRESENTS", 0, 136, 256, 40, 3, 4, 2);
    c.word_in("SYNC", 0, 176, 128, 24, 3, 3, 1);
    c.word_in("RATE", 128, 176, 128, 24, 3, 3, 1);
    const int white[3] = {255, 255, 255}, blue[3] = {40, 90, 200};
    return with_clut(image4(c, 384, 0), 832, 327, sixteen(white, blue));
}

std::vector<TimImage> plate() {
    Canvas c{320, 240};
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            // Squared distance makes the rings narrower outwards, and a 40-texel checkerboard
            // shifts them by one. Values stay in 1..15, so no texel uses the transparent entry:
            // the centre gives 1 + (0 + 1) = 2, the top left corner 1 + 44 % 15 = 15.
            const int dx = x - 160, dy = y - 120;
            const int ring = (dx * dx + dy * dy) / 900;
            c.set(x, y, u8(1 + (ring + (x / 40 + y / 40) % 2) % 15));
        }
    // The texels go out without a table; the four rows after them each colour the same picture
    // differently. Each row has 16 entries, so tables 16 apart in x touch but do not overlap.
    std::vector<TimImage> out = {image4(c, 512, 0)};
    const int dark[3] = {0, 8, 40}, deep[3] = {20, 60, 140};
    const int black[3] = {0, 0, 0}, grey_[3] = {120, 120, 120};
    const int white[3] = {255, 255, 255}, gold[3] = {255, 200, 80}, cyan[3] = {80, 220, 255};
    out.push_back(clut_row_image(clut_word(768, 327), ramp(15, dark, deep)));
    out.push_back(clut_row_image(clut_word(784, 327), ramp(15, black, grey_)));
    out.push_back(clut_row_image(clut_word(800, 327), ramp(15, white, gold)));
    out.push_back(clut_row_image(clut_word(816, 327), ramp(15, white, cyan)));
    return out;
}

std::vector<TimImage> digits() {
    Canvas c{256, 244};
    // Big digits sit eight to a row and small ones nine, so 9 lands at (32, 68) big and at (0,
    // 184) small.
    for (int d = 0; d < 10; ++d) {
        const char s[2] = {char('0' + d), 0};
        // Drawn in the cells' upper parts: the labels lie below.
        c.word_in(s, 32 * (d % 8), 68 * (d / 8), 32, 50, 5, 7, 1);
        c.word_in(s, d < 9 ? 28 * d : 0, d < 9 ? 136 : 184, 28, 38, 4, 5, 1);
    }
    c.word_in("%", 64, 68, 48, 50, 7, 7, 1);
    c.fill(116, 96, 124, 104, 1);
    // The tile's body comes first; filled after the frame, it would wipe the outline.
    c.fill(128, 184, 200, 196, 2);
    c.frame(128, 184, 200, 196, 1);
    std::vector<TimImage> out = {image4(c, 320, 256)};
    const int green[3] = {120, 255, 140}, teal[3] = {40, 160, 120}, white[3] = {255, 255, 255},
              red[3] = {255, 80, 60}, blue[3] = {60, 110, 220}, navy[3] = {10, 30, 90};
    // Ink in 1, its edge in 2; the whole 16-colour table is written.
    auto table = [](const int a[3], const int b[3]) {
        std::vector<u16> t = ramp(2, a, b);
        t.resize(16, 0);
        return t;
    };
    out.push_back(clut_row_image(clut_word(832, 263), table(green, teal)));
    out.push_back(clut_row_image(clut_word(928, 264), table(white, red)));
    out.push_back(clut_row_image(clut_word(944, 264), table(teal, green)));
    out.push_back(clut_row_image(clut_word(960, 264), ramp(15, navy, blue)));
    return out;
}

// The title's palette rows: 271 and 272 dark, 273 and 274 its colours (the
// buffer-1 row a little brighter).
std::vector<TimImage> title_rows() {
    std::vector<TimImage> out;
    static const int kBands[7][3] = {{255, 255, 255}, {255, 80, 40},  {255, 160, 40}, {240, 230, 80},
                                     {80, 220, 120},  {60, 140, 255}, {170, 90, 255}};
    for (int k = 0; k < 4; ++k) {
        std::vector<u16> row(256, 0);
        const bool bright = k >= 2, second = k % 2 == 1;
        // Seven bands of 32 shades fill entries 0..223, the same split backdrop uses for its
        // texels, and the rest stay 0. Keep both in step.
        for (int i = 0; i < 224; ++i) {
            const int band = i / 32, shade = i % 32;
            const int* c = kBands[band];
            // Dark rows run from level 4 to 11 and are alike; bright ones run from 96 to 251, or
            // to 259 with the extra 8, hence the clamp to 255.
            const int level = bright ? 96 + shade * 5 + (second ? 8 : 0) : 4 + shade / 4;
            row[std::size_t(i)] = rgb(std::min(255, c[0] * level / 255), std::min(255, c[1] * level / 255),
                                      std::min(255, c[2] * level / 255));
        }
        // Band 0 would put a grey here in the bright rows; entry 0 has to stay transparent.
        row[0] = 0;
        out.push_back(clut_row_image(clut_word(768, u32(271 + k)), row));
    }
    return out;
}

// ---- Loaded pictures -------------------------------------------------------------------

std::vector<u8> packed(const TimImage& im) { return lzss_compress(tim_bytes({im})); }

TimImage boxed(int w, int h, u16 x, u16 y, u16 cx, u16 cy, const char* text, const int a[3], const int b[3]) {
    Canvas c{w, h};
    // The pattern uses 2..13 only, leaving 1 for the caption and 14 and 15 for the two frames. In
    // a 102-high box, row 51, column 32 gives 2 + (5 + 2) = 9.
    for (int r = 0; r < h; ++r)
        for (int k = 0; k < w; ++k) c.set(k, r, u8(2 + (r * 10 / std::max(h, 1) + k / 16) % 12));
    c.frame(0, 0, w, h, 14);
    c.frame(3, 3, w - 3, h - 3, 15);
    // The largest whole scale that fits both ways, at least 1: "APPROACH" in 208 x 102 gives
    // min(208 / 50, 102 / 9) = 4.
    const int s = std::max(1, std::min(w / (int(std::strlen(text)) * 6 + 2), h / 9));
    c.word_in(text, 0, 0, w, h, s, s, 1);
    std::vector<u16> colours = ramp(15, a, b);
    // Only the caption uses entry 1, so it is white whatever the tint.
    colours[1] = rgb(255, 255, 255);
    return with_clut(image4(c, x, y), cx, cy, colours);
}

TimImage backdrop() {
    Canvas c{320, 240};
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            // Inside the edge, the band picks a group of 32 entries and the shade one within it:
            // (100, 50) gives band 2, shade 120 * 32 / 400 = 9, texel 73. The edge uses group 0,
            // and the highest texel is 223.
            const int band = 1 + std::min(5, y / 40);
            const int shade = std::clamp((x + (y % 40) * 2) * 32 / 400, 0, 31);
            const bool edge = x < 6 || x >= 314 || y < 6 || y >= 234;
            c.set(x, y, u8(edge ? (x + y) % 32 : 32 * band + shade));
        }
    TimImage im = image8(c, 608, 0);
    // The table as the film finds it: black; the film develops it.
    return with_clut(im, 768, 257, std::vector<u16>(256, 0));
}

TimImage lettering() {
    Canvas c{284, 64};
    c.word_in("VANTERROW", 0, 0, 284, 64, 5, 7, 1);
    c.frame(0, 0, 284, 64, 2);
    const int gold[3] = {255, 230, 140}, orange[3] = {230, 120, 30};
    return with_clut(image4(c, 864, 448), 912, 327, ramp(15, gold, orange));
}

TimImage cell(int set, int i) {
    Canvas c{64, 64};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int dx = x - 32, dy = y - 32;
            // i moves the rings on by one colour per cell, so a run of cells seems to flow; a
            // higher set has wider rings.
            c.set(x, y, u8(1 + ((dx * dx + dy * dy) / (40 + 20 * set) + i) % 15));
        }
    // One character holds the number, so i must stay within 0..8.
    const char label[3] = {char('A' + set), char('1' + i), 0};
    c.word_in(label, 0, 0, 64, 64, 3, 3, 15);
    static const int kTints[3][3] = {{90, 200, 255}, {255, 120, 80}, {140, 255, 140}};
    const int dark[3] = {0, 0, 0};
    std::vector<u16> colours = ramp(15, dark, kTints[set]);
    // The label's entry; rings that reach 15 turn white with it.
    colours[15] = rgb(255, 255, 255);
    // 64 texels fill 16 words, so neighbouring cells and their tables just touch. The place
    // depends on i alone: the sets share it, and loading one overwrites another.
    return with_clut(image4(c, u16(832 + 16 * i), 384), u16(832 + 16 * i), 326, colours);
}

}  // namespace

std::vector<u32> opening_pack_words() {
    std::vector<TimImage> images = {sheet()};
    for (auto* part : {&plate, &digits, &title_rows}) {
        const std::vector<TimImage> more = (*part)();
        images.insert(images.end(), more.begin(), more.end());
    }
    const int sky[3] = {20, 40, 110}, ice[3] = {160, 220, 255}, ember[3] = {60, 0, 0}, fire[3] = {255, 90, 40},
              moss[3] = {10, 50, 30}, leaf[3] = {120, 240, 160}, dusk[3] = {40, 10, 60}, rose[3] = {255, 140, 200};
    // A picture's position here is its number in the offset table, so the order is part of the
    // format. Seven pictures and 9 + 8 + 9 cells make the 33 of kPictures, which the loop below
    // relies on.
    std::vector<std::vector<u8>> pictures = {
        packed(boxed(208, 102, 640, 0, 848, 327, "APPROACH", sky, ice)),
        packed(boxed(320, 240, 896, 0, 768, 260, "FLY BY", dusk, rose)),
        packed(boxed(248, 60, 704, 0, 880, 327, "SECOND", moss, leaf)),
        packed(boxed(188, 186, 640, 0, 896, 327, "SHIP", sky, ice)),
        packed(boxed(256, 186, 640, 0, 864, 327, "ALERT", ember, fire)),
        packed(backdrop()),
        packed(lettering()),
    };
    for (int i = 0; i < 9; ++i) pictures.push_back(packed(cell(0, i)));
    for (int i = 0; i < 8; ++i) pictures.push_back(packed(cell(1, i)));
    for (int i = 0; i < 9; ++i) pictures.push_back(packed(cell(2, i)));
    std::vector<u32> kept(kPictures, 0);
    for (u32 n = 0; n < kPictures; ++n) {
        // The table stands at the front of kept, so its current size is the picture's word offset
        // from the table's start. The first is 33; if that picture takes 100 words, the second is
        // 133.
        kept[n] = u32(kept.size());
        const std::vector<u32> w = words_of(pictures[n]);
        kept.insert(kept.end(), w.begin(), w.end());
    }
    return PackBuilder().image_list(images).kept_block(kept).end().words();
}

}  // namespace tools
