/*
 * Draws the artwork of two ending files in code and returns each as packed words. Pictures begin
 * as Texels canvases of colour indices, which four_bit and eight_bit pack into TIM images at fixed
 * VRAM places, while colour tables are made separately. ending_file_words puts a kept block, with
 * an offset table at its head, before its image list; ending1_file_words has the list alone.
 * Indices, VRAM places and table ids must agree between these steps, because a canvas carries no
 * record of its colours or its destination.
 */
#include "tools/ending_pictures.h"

#include <cstring>
#include "host/debug_font.h"
#include "tools/lzss_writer.h"
#include "tools/model_writer.h"
#include "tools/resource_writer.h"
#include "tools/sample_models.h"

namespace tools {

using namespace ending_pictures_layout;

namespace {

// Packs 8-bit parts into 5 bits each, red lowest, so the low three bits are lost: rgb(8, 8, 8) is
// 0x0421, while parts all below 8 give 0.
constexpr u16 rgb(int r, int g, int b) { return u16(r >> 3 | (g >> 3) << 5 | (b >> 3) << 10); }

// Texels, one byte each.
struct Texels {
    int w, h;
    // The size comes from w and h, which therefore have to be declared before t; Texels{w, h} then
    // starts as a canvas of index 0.
    std::vector<u8> t = std::vector<u8>(std::size_t(w) * h, 0);
    void set(int x, int y, u8 v) {
        // Clipping here lets box and text run over an edge, as the skyline does on the right. at()
        // has no such check, so its callers must stay inside the canvas.
        if (x >= 0 && x < w && y >= 0 && y < h) t[std::size_t(y) * w + x] = v;
    }
    u8 at(int x, int y) const { return t[std::size_t(y) * w + x]; }
    void box(int x0, int y0, int x1, int y1, u8 v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, v);
    }
    // 5 x 7 glyphs scaled by s, one every 6 s texels.
    void text(const char* s, int x, int y, int scale, u8 v) {
        for (; *s; ++s, x += 6 * scale) {
            const u8* g = host::debug_font_glyph(u8(*s));
            for (int r = 0; r < host::kDebugGlyphHeight; ++r)
                for (int c = 0; c < host::kDebugGlyphWidth; ++c)
                    if (g[r] >> (host::kDebugGlyphWidth - 1 - c) & 1)
                        box(x + c * scale, y + r * scale, x + (c + 1) * scale, y + (r + 1) * scale, v);
        }
    }
    void centred(const char* s, int y, int scale, u8 v) {
        text(s, (w - (int(std::strlen(s)) * 6 - 1) * scale) / 2, y, scale, v);
    }
};

// The inked columns of a 5 x 7 glyph: a mask of bit 4 (left) .. bit 0.
int ink_columns(int code) {
    // Or-ing the rows together leaves a bit set for each column that has ink in at least one row.
    int mask = 0;
    const u8* g = host::debug_font_glyph(u8(code));
    for (int r = 0; r < host::kDebugGlyphHeight; ++r) mask |= g[r];
    return mask;
}

// Counts empty columns from the left. A blank glyph stops at the full glyph width, so a drawing
// loop that starts there does nothing.
int staff_glyph_left(int code) {
    const int mask = ink_columns(code);
    int left = 0;
    while (left < host::kDebugGlyphWidth && !(mask >> (host::kDebugGlyphWidth - 1 - left) & 1)) ++left;
    return left;
}

// The low four bits of a page number select a column 64 VRAM words wide: page 9 starts at x = 576.
// The row bit is ignored, so callers give y themselves.
u16 page_x(u16 page) { return u16((page & 15) * 64); }

// A 4-bit run of texels x0 .. x0 + width of the canvas at VRAM (x, y).
TimImage four_bit(const Texels& c, int x0, int width, u16 x, u16 y) {
    // A VRAM word holds four texels with the leftmost in the low bits: 1, 2, 3, 4 pack to 0x4321.
    // The width must be a multiple of 4 and the run must lie within the canvas. Indices above 15
    // would spill into their neighbours, as nothing masks them.
    TimImage im;
    im.mode = 0;
    im.pixels = {x, y, u16(width / 4), u16(c.h), {}, {}};
    for (int r = 0; r < c.h; ++r)
        for (int k = x0; k < x0 + width; k += 4)
            im.pixels.data.push_back(
                u16(c.at(k, r) | c.at(k + 1, r) << 4 | c.at(k + 2, r) << 8 | c.at(k + 3, r) << 12));
    return im;
}

TimImage eight_bit(const Texels& c, int x0, int width, u16 x, u16 y) {
    // Here a word holds two texels, the left one in the low byte, so 1, 2 pack to 0x0201 and the
    // width must be even.
    TimImage im;
    im.mode = 1;
    im.pixels = {x, y, u16(width / 2), u16(c.h), {}, {}};
    for (int r = 0; r < c.h; ++r)
        for (int k = x0; k < x0 + width; k += 2) im.pixels.data.push_back(u16(c.at(k, r) | c.at(k + 1, r) << 8));
    return im;
}

// A 16-colour table: a sky ramp from one colour to another in entries
// 1-10, then ground, shape, light and ink.
std::vector<u16> scene_colours(const int from[3], const int to[3]) {
    std::vector<u16> c(16, rgb(8, 8, 8));
    // Entry 0 alone is set to 0, the transparent value; the ramp divides by 9 so that entry 10
    // lands exactly on the end colour. From 24 to 160, step 3 gives 24 + 136 * 3 / 9 = 69.
    c[0] = 0;
    for (int k = 0; k < 10; ++k)
        c[1 + k] = rgb(from[0] + (to[0] - from[0]) * k / 9, from[1] + (to[1] - from[1]) * k / 9,
                       from[2] + (to[2] - from[2]) * k / 9);
    c[11] = rgb(24, 32, 40);
    c[12] = rgb(56, 72, 96);
    c[13] = rgb(248, 232, 160);
    c[14] = rgb(240, 240, 240);
    c[15] = rgb(120, 136, 160);
    return c;
}

// A story picture: sky bands, a skyline, a light and its caption (none
// where the staff roll runs over it).
Texels story_picture(int w, int h, int seed, const char* caption) {
    Texels c{w, h};
    // Ten equal bands use entries 1 to 10 of the ramp: at height 240, rows 0-23 take entry 1 and
    // rows 216-239 take entry 10.
    for (int y = 0; y < h; ++y) c.box(0, y, w, y + 1, u8(1 + y * 10 / h));
    // The seed drives a small number sequence, so a picture comes out the same on each run. Seed 5
    // puts a building 17 wide at x = 0, then steps 21 to the next and continues with k = 38.
    for (int x = 0, k = seed; x < w; x += 16 + k % 24, k = (k * 7 + 3) % 9973) {
        const int top = h * 2 / 3 - (k % 64);
        c.box(x, top, x + 12 + k % 10, h, 11);
        for (int y = top + 4; y < h - 4; y += 8) c.box(x + 3, y, x + 5, y + 3, 13);
    }
    // Drawn after the buildings so that the ground covers their feet.
    c.box(0, h - 20, w, h, 12);
    if (caption) c.text(caption, 16, 16, 2, 14);
    return c;
}

// The place of a story passage shown over a picture, left clear (entry 0 is
// transparent) from just left of its text to the right edge, a little above
// and below its lines.
void clear_window(Texels& c, const int (&text)[3]) {
    // The text values are x, y and height, with x and y measured from the centre (160, 120) of a
    // 320 x 240 picture. This must run after the picture is painted and before it is cut into
    // parts, or the window would be painted over or missed.
    const int top = 120 + text[1] - kStoryMargin[1], bottom = 120 + text[1] + text[2] + kStoryMargin[1];
    c.box(160 + text[0] - kStoryMargin[0], top, 320, bottom, 0);
}

Texels staff_glyphs() {
    Texels c{256, 4 * kStaffCell[1]};
    // Cell i stands for character 32 + i, so 'A' is cell 33. Cell 0, the space, is left blank.
    for (int i = 1; i < 64; ++i) {
        const int u = (i % kStaffCellsPerRow) * kStaffCell[0], v = (i / kStaffCellsPerRow) * kStaffCell[1];
        // Narrow letters (the roll runs beside the story passages): the 5 x 7
        // glyph twice as tall, from its first inked column at the cell's left.
        const u8* g = host::debug_font_glyph(u8(32 + i));
        // staff_glyph_width measures from this same column; moving the ink without changing that
        // function would make widths and drawn letters disagree.
        const int left = staff_glyph_left(32 + i);
        for (int r = 0; r < host::kDebugGlyphHeight; ++r)
            for (int k = left; k < host::kDebugGlyphWidth; ++k)
                if (g[r] >> (host::kDebugGlyphWidth - 1 - k) & 1)
                    c.box(u + k - left, v + 2 + 2 * r, u + k - left + 1, v + 4 + 2 * r, 1);
    }
    return c;
}

// Plain fragments of hull plating, a few hundred units across.
ModelObjectDesc fragment_model(int k) {
    using V = MeshBuilder::Vec;
    // k indexes this table as well as choosing the shape, so it must be 0 to 4. A further fragment
    // needs a colour here and a case below.
    const u32 colours[5] = {rgb(120, 128, 144), rgb(96, 104, 120), rgb(144, 120, 96), rgb(80, 96, 112),
                            rgb(136, 136, 128)};
    MeshBuilder b;
    switch (k) {
    case 0: b.box(V{0, 0, 0}, V{240, 160, 40}, colours[k]); break;
    case 1: b.pyramid(V{0, 0, -80}, 160, 120, 200, colours[k]); break;
    case 2: b.tapered_box(V{0, 0, 0}, V{120, 120, 200}, 6, colours[k]); break;
    case 3: b.hull({V{-200, -120, 0}, V{220, 0, 0}, V{-200, 120, 0}}, 40, -40, 12, colours[k]); break;
    default: b.box(V{0, 0, 0}, V{80, 260, 60}, colours[k]); break;
    }
    return b.object();
}

// The arc's model: a square gate frame with a beacon on top.
ModelObjectDesc arc_model() {
    using V = MeshBuilder::Vec;
    const u32 frame = rgb(176, 184, 208), beacon = rgb(240, 200, 96);
    MeshBuilder b;
    b.box(V{-560, 0, 0}, V{80, 80, 640}, frame);
    b.box(V{560, 0, 0}, V{80, 80, 640}, frame);
    b.box(V{0, 0, 560}, V{480, 80, 80}, frame);
    b.box(V{0, 0, -560}, V{480, 80, 80}, frame);
    b.pyramid(V{0, 0, 640}, 120, 120, 360, beacon);
    return b.object();
}

// The sprite screen's labels (ink 14 on clear) and panels.
struct ScreenLabel {
    const char* text;
    int x, y, w, h;  // in the page
    u16 page;
};
// Labels and panels of a page share one canvas, so their rectangles must not overlap. On page 13
// the labels end at y = 128, where the panels begin, and FREE starts at x = 128, just right of the
// lower panel.
constexpr ScreenLabel kScreenLabels[] = {
    {"VANTERROW", 0, 0, 200, 64, 13},
    {"THE CITY WAKES", 0, 64, 256, 16, 13},
    {"THE GATES STAND OPEN", 0, 80, 256, 16, 13},
    {"THE SKY IS CLEAR", 0, 96, 256, 16, 13},
    {"THE PILOT COMES HOME", 0, 112, 256, 16, 13},
    {"BEYOND THE NETWORK", 0, 64, 160, 16, 14},
    {"THE LAST CRAFT", 0, 80, 160, 16, 14},
    {"LIFTS OFF", 0, 96, 160, 16, 14},
    {"INTO THE DAWN", 0, 112, 160, 16, 14},
    {"MC 2188", 0, 128, 160, 16, 14},
    {"FREE", 128, 192, 128, 32, 13},
};
struct ScreenPanel {
    int x, y, w, h;
    u16 page;
};
constexpr ScreenPanel kScreenPanels[] = {
    {0, 128, 256, 64, 13}, {0, 192, 128, 48, 13}, {64, 0, 64, 64, 14}, {0, 144, 192, 48, 14}};

std::vector<TimImage> screen_pages() {
    std::vector<TimImage> out;
    for (u16 page : {u16(13), u16(14)}) {
        Texels c{256, 256};
        for (const ScreenLabel& l : kScreenLabels) {
            if (l.page != page) continue;
            const int scale = l.h >= 32 ? 3 : 1;
            // Each letter takes 6 columns, less the gap after the last. VANTERROW at scale 3 is (9
            // * 6 - 1) * 3 = 159 wide, which centres it at x = 20 in its 200.
            const int width = (int(std::strlen(l.text)) * 6 - 1) * scale;
            c.text(l.text, l.x + (l.w - width) / 2, l.y + (l.h - 7 * scale) / 2, scale, 14);
        }
        for (const ScreenPanel& p : kScreenPanels) {
            if (p.page != page) continue;
            for (int y = 0; y < p.h; ++y) c.box(p.x, p.y + y, p.x + p.w, p.y + y + 1, u8(1 + y * 10 / p.h));
            c.box(p.x + 2, p.y + 2, p.x + p.w - 2, p.y + 4, 13);
        }
        if (page == 14) {
            // The letter is 20 x 28 at scale 4, so (22, 18) centres it in the 64 x 64 square left
            // free by the other entries.
            c.box(4, 4, 60, 60, 12);
            c.text("V", 22, 18, 4, 14);
        }
        out.push_back(four_bit(c, 0, 256, page_x(page), 0));
    }
    const int ink_from[3] = {24, 24, 32}, ink_to[3] = {120, 96, 40};
    const int glow_from[3] = {16, 32, 96}, glow_to[3] = {200, 224, 255};
    // The pages are shared but the tables are not: the same indices take dark to gold tones
    // through the label table and blue tones through the panel table.
    out.push_back(clut_row_image(kScreenLabelClut, scene_colours(ink_from, ink_to)));
    out.push_back(clut_row_image(kScreenPanelClut, scene_colours(glow_from, glow_to)));
    return out;
}

// The backdrop: a night sky over a planet's rim, stored right part first.
TimImage backdrop_image() {
    Texels sky{320, 240};
    for (int y = 0; y < 240; ++y) sky.box(0, y, 320, y + 1, u8(1 + y * 10 / 240));
    // A fixed number sequence scatters the stars over the top 160 rows: the first falls at (17,
    // 2), the next at (292, 18).
    for (int k = 0, s = 17; k < 90; ++k, s = (s * 73 + 11) % 7919) sky.set(s % 320, (s / 7) % 160, 14);
    for (int y = 150; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            // The planet is a circle centred far below the picture. Distances 370 to 380 get the
            // light colour and nearer points the body colour; at the left edge the rim covers rows
            // 176 to 186.
            const int dx = x - 160, dy = y - 520;
            if (dx * dx + dy * dy < 380 * 380) sky.set(x, y, dx * dx + dy * dy > 370 * 370 ? 13 : 12);
        }
    Texels stored{320, 240};
    // Stored columns 0-255 hold sky columns 64-319, and stored columns 256-319 hold sky columns
    // 0-63.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) stored.set(x, y, sky.at((x + 64) % 320, y));
    TimImage image = eight_bit(stored, 0, 320, 512, 0);
    // An 8-bit image has a 256-entry table, although the drawing uses just the first 16 indices;
    // the rest stay 0.
    std::vector<u16> palette(256, 0);
    const int night[3] = {0, 0, 16}, dusk[3] = {48, 40, 112};
    const std::vector<u16> colours = scene_colours(night, dusk);
    for (int k = 0; k < 16; ++k) palette[std::size_t(k)] = colours[std::size_t(k)];
    image.clut = clut_row_image(kBackdropClut, palette).pixels;
    return image;
}

std::vector<u8> compressed(const std::vector<TimImage>& images) { return lzss_compress(tim_bytes(images)); }

void append_bytes(std::vector<u32>& words, const std::vector<u8>& bytes) {
    const std::vector<u32> w = bytes_to_words(bytes);
    words.insert(words.end(), w.begin(), w.end());
}

}  // namespace

int staff_glyph_width(int code) {
    const int mask = ink_columns(code);
    if (!mask) return 0;
    // The mask is not zero here, so the scan from the right must stop. A mask of 01110 has left 1
    // and right 3, giving width 3.
    int right = host::kDebugGlyphWidth - 1;
    while (!(mask >> (host::kDebugGlyphWidth - 1 - right) & 1)) --right;
    return right - staff_glyph_left(code) + 1;
}

std::vector<u32> ending_file_words() {
    std::vector<TimImage> images;
    // The staff roll's glyphs.
    images.push_back(four_bit(staff_glyphs(), 0, 256, page_x(12), 0));
    // The glyphs use index 1 only, so one ink fills every entry but the transparent 0.
    std::vector<u16> ink(16, rgb(240, 240, 248));
    ink[0] = 0;
    images.push_back(clut_row_image(kStaffClut, ink));
    // The three story pictures: left part, right part.
    struct Story {
        u16 left_page, right_u;
        bool right_first;  // the narrow part on the left
        int from[3], to[3];
    };
    const Story stories[3] = {{8, 0, false, {16, 24, 64}, {160, 88, 80}},
                              {9, 64, true, {8, 8, 24}, {48, 64, 120}},
                              {10, 128, false, {40, 16, 40}, {200, 120, 64}}};
    for (int k = 0; k < 3; ++k) {
        const Story& s = stories[k];
        Texels c = story_picture(320, 240, 5 + 11 * k, nullptr);
        clear_window(c, kStoryText[k]);
        // A 320-wide picture exceeds the 256 texels a page can address, so it is cut into 256 and
        // 64. The second story has its narrow part on the left: columns 0-63, with the wide part
        // from 64.
        const int narrow_x0 = s.right_first ? 0 : 256, wide_x0 = s.right_first ? 64 : 0;
        images.push_back(four_bit(c, wide_x0, 256, page_x(s.left_page), 0));
        // right_u counts texels and VRAM x counts words, hence the division: 64 becomes 16, giving
        // x = 704 + 16 = 720.
        images.push_back(four_bit(c, narrow_x0, 64, u16(page_x(11) + s.right_u / 4), 0));
        images.push_back(clut_row_image(u16(0x4DB4 + k), scene_colours(s.from, s.to)));
    }
    // The closing pair and the single picture.
    Texels tile{64, 64};
    tile.box(4, 4, 60, 60, 12);
    tile.box(12, 12, 52, 52, 13);
    tile.text("V", 22, 18, 4, 14);
    // The three narrow parts take texels 0-191 of page 11, so the tile goes in the last 64, at x =
    // 752.
    images.push_back(four_bit(tile, 0, 64, u16(page_x(11) + 192 / 4), 0));
    Texels banner{200, 64};
    banner.box(0, 24, 200, 40, 11);
    banner.text("VANTERROW", 10, 18, 3, 14);
    // Page 12 is shared from top to bottom: the staff glyphs must end by row 96, this banner fills
    // rows 96-159, and the single picture follows at 160.
    images.push_back(four_bit(banner, 0, 200, page_x(12), 96));
    Texels single{128, 64};
    single.box(0, 0, 128, 64, 11);
    single.text("THE END", 8, 22, 2, 13);
    images.push_back(four_bit(single, 0, 128, page_x(12), 160));
    const int grey[3] = {24, 24, 32}, gold[3] = {120, 96, 40};
    images.push_back(clut_row_image(0x4DB7, scene_colours(grey, gold)));
    // The sprite screen's labels and panels.
    for (const TimImage& im : screen_pages()) images.push_back(im);

    // The kept block: the offset table, the fragments, then the pictures.
    std::vector<u32> kept(kOffsetTableWords, 0);
    for (u32 k = 0; k < kFragmentModels; ++k) {
        // Offsets count words from the start of the block. The size is read before appending
        // because it is then the new item's start; the first fragment gets kOffsetTableWords.
        kept[k] = u32(kept.size());
        append_bytes(kept, write_model({fragment_model(int(k))}));
    }
    kept[kPictureEntry] = u32(kept.size());
    Texels picture = story_picture(320, 240, 41, nullptr);
    clear_window(picture, kStoryText[3]);
    // At 8 bits, 320 texels take 160 words, x = 512 to 671, which overlaps the story pictures'
    // wide parts. Uploading this picture replaces them.
    TimImage picture_image = eight_bit(picture, 0, 320, 512, 0);
    append_bytes(kept, tim_bytes({picture_image}));
    kept[kPaletteEntry] = u32(kept.size());
    std::vector<u16> palette(256, 0);
    const int dawn[3] = {32, 40, 96}, day[3] = {240, 200, 160};
    const std::vector<u16> scene = scene_colours(dawn, day);
    for (int k = 0; k < 16; ++k) palette[k] = scene[k];
    append_bytes(kept, compressed({clut_row_image(0x4CF0, palette)}));
    const char* slide_words[3] = {"SLIDE ONE", "SLIDE TWO", "SLIDE THREE"};
    for (u32 k = 0; k < 3; ++k) {
        kept[kSlideEntry + k] = u32(kept.size());
        // The casts are needed because k is unsigned and braces refuse a narrowing conversion to
        // int.
        const int from[3] = {int(24 + 40 * k), 32, 64}, to[3] = {200, int(120 + 40 * k), 96};
        Texels slide = story_picture(256, 240, 60 + 7 * int(k), slide_words[k]);
        // One image with its colour table: the screen uploads one image a picture.
        TimImage image = four_bit(slide, 0, 256, page_x(u16(8 + k)), 0);
        const TimImage table = clut_row_image(u16(0x4DB8 + k), scene_colours(from, to));
        image.clut = table.pixels;
        append_bytes(kept, compressed({image}));
    }
    kept[kArcModelEntry] = u32(kept.size());
    append_bytes(kept, write_model({arc_model()}));
    kept[kBackdropEntry] = u32(kept.size());
    append_bytes(kept, compressed({backdrop_image()}));
    PackBuilder pack;
    // The order of calls is the order in the pack: the kept block first, then the images, then the
    // end.
    pack.kept_block(kept).image_list(images).end();
    return pack.words();
}

std::vector<u32> ending1_file_words() {
    using namespace ending1_pictures_layout;
    std::vector<TimImage> images;
    // The epilogue's pictures: the left part, the right part, the colours.
    struct Picture {
        const char* caption;
        int from[3], to[3];
    };
    const Picture pictures[3] = {{"THE GATES", {8, 16, 48}, {96, 128, 176}},
                                 {"THE CITY", {32, 24, 56}, {208, 160, 112}},
                                 {"THE SKY", {16, 48, 96}, {224, 232, 248}}};
    for (int k = 0; k < 3; ++k) {
        const Texels c = story_picture(kEpilogueWide + kEpilogueNarrow, kEpilogueHeight, 71 + 13 * k,
                                       pictures[k].caption);
        const bool narrow_first = k == 1;
        const int wide_x0 = narrow_first ? kEpilogueNarrow : 0, narrow_x0 = narrow_first ? 0 : kEpilogueWide;
        images.push_back(four_bit(c, wide_x0, kEpilogueWide, page_x(u16(8 + k)), 0));
        // The narrow parts stand side by side on page 11, 16 words or 64 texels apart, so a wider
        // part would run into the next.
        images.push_back(four_bit(c, narrow_x0, kEpilogueNarrow, u16(page_x(11) + 16 * k), 0));
        images.push_back(clut_row_image(u16(kEpilogueClut + k), scene_colours(pictures[k].from, pictures[k].to)));
    }
    // The grid tile: a framed plate.
    Texels tile{kGridTile[0], kGridTile[1]};
    tile.box(0, 0, kGridTile[0], kGridTile[1], 2);
    // The inner box is painted over the outer, leaving a border two texels wide in entry 2.
    tile.box(2, 2, kGridTile[0] - 2, kGridTile[1] - 2, 1);
    tile.box(6, 7, kGridTile[0] - 6, 11, 3);
    images.push_back(four_bit(tile, 0, kGridTile[0], page_x(12), 0));
    std::vector<u16> tile_colours = {0, rgb(16, 72, 40), rgb(120, 232, 160), rgb(64, 160, 96)};
    // Four colours are given by hand; the resize fills the other twelve so the table has its full
    // 16 entries.
    tile_colours.resize(16, rgb(8, 8, 8));
    images.push_back(clut_row_image(kGridTileClut, tile_colours));
    // The mosaic tile: a 4 x 4 board of its 16 colours.
    Texels mosaic{kMosaicTile, kMosaicTile};
    const int cell = kMosaicTile / 4;
    // Index k goes to column k % 4 and row k / 4, so 6 is the third cell of the second row. The
    // tile's side must divide by 4 for the board to fill it.
    for (int k = 0; k < 16; ++k) mosaic.box(k % 4 * cell, k / 4 * cell, (k % 4 + 1) * cell, (k / 4 + 1) * cell, u8(k));
    images.push_back(four_bit(mosaic, 0, kMosaicTile, u16(page_x(11) + 192 / 4), 0));
    std::vector<u16> mosaic_colours(16);
    // The largest values, at k = 15, are 120, 196 and 228, still within 8 bits. Entry 0 is not
    // zero here, unlike in the scene tables.
    for (int k = 0; k < 16; ++k) mosaic_colours[k] = rgb(8 * k, 16 + 12 * k, 48 + 12 * k);
    images.push_back(clut_row_image(kMosaicClut, mosaic_colours));
    // The final pictures.
    const char* finals[2] = {"THE END", "VANTERROW"};
    for (int k = 0; k < 2; ++k) {
        Texels c = story_picture(kFinalPicture[0], kFinalPicture[1], 97 + 5 * k, finals[k]);
        images.push_back(four_bit(c, 0, kFinalPicture[0], kFinalPictureX[k], kFinalPictureY[k]));
        // The second picture starts bluer and ends less green: the start's blue goes from 56 to
        // 120 and the end's green from 200 to 160.
        const int from[3] = {24, 24, 56 + 64 * k}, to[3] = {240, 200 - 40 * k, 120};
        images.push_back(clut_row_image(u16(kFinalClut + k), scene_colours(from, to)));
    }
    // The layered background's third grid and the two rows it fades between:
    // cool blues before, warm golds after.
    Texels grid{128, 128};
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) grid.set(x, y, u8((x % 32 < 2 || y % 32 < 2) ? 255 : 1 + (x + y) % 200));
    images.push_back(eight_bit(grid, 0, 128, 576, 256));
    for (int r = 0; r < 2; ++r) {
        std::vector<u16> row(256);
        for (int k = 1; k < 256; ++k)
            row[k] = r == 0 ? rgb(k / 8, 32 + k / 4, 96 + k / 2) : rgb(128 + k / 2, 64 + k / 2, k / 8);
        // A table id is the VRAM row shifted up by 6 with x / 16 in the low bits: x = 768
        // contributes 48. Both rows thus start in the same column.
        images.push_back(clut_row_image(u16(kFadeRows[r] << 6 | 768 >> 4), row));
    }
    PackBuilder pack;
    // This pack has no kept block, so its pictures all go through the image list.
    pack.image_list(images).end();
    return pack.words();
}

}  // namespace tools
