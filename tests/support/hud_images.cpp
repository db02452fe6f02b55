#include "tests/support/hud_images.h"

#include <cstring>
#include "game/frontend/hud.h"
#include "game/frontend/ship_window.h"
#include "host/debug_font.h"
#include "tests/support/vram_images.h"

namespace test_support {

namespace {

constexpr i16 kPage26X = 640, kPage27X = 704, kPageY = 256;

// A 5 x 7 glyph: upright (scale s), or turned a quarter turn so that it
// reads toward smaller v (its top toward smaller u).
void glyph_upright(Page4& p, i32 u, i32 v, char c, i32 s, u32 index) {
    const u8* g = host::debug_font_glyph(u8(c));
    for (i32 y = 0; y < host::kDebugGlyphHeight; ++y)
        for (i32 x = 0; x < host::kDebugGlyphWidth; ++x)
            if (g[y] >> (4 - x) & 1) p.fill(u + x * s, v + y * s, s, s, index);
}
void glyph_turned(Page4& p, i32 u, i32 v_bottom, char c, u32 index) {
    const u8* g = host::debug_font_glyph(u8(c));
    for (i32 y = 0; y < host::kDebugGlyphHeight; ++y)
        for (i32 x = 0; x < host::kDebugGlyphWidth; ++x)
            if (g[y] >> (4 - x) & 1) p.set(u + y, v_bottom - x, index);
}
void text_upright(Page4& p, i32 u, i32 v, const char* text, u32 index) {
    for (; *text; ++text, u += 6) glyph_upright(p, u, v, *text, 1, index);
}

// A ship seen from above, pointing toward smaller u, in a w x h cell.
void ship(Page4& p, i32 u0, i32 v0, i32 w, i32 h) {
    p.fill(u0 + 4, v0 + h / 2 - 1, w - 8, 2, 3);  // its trail
    const i32 cy = v0 + h / 2;
    for (i32 i = 2; i < w - 2; ++i) {
        const i32 half = (i - 2) * (h / 2 - 2) / (w - 4);
        for (i32 d = -half; d <= half; ++d) p.set(u0 + i, cy + d, d == -half || d == half ? 1 : 2);
    }
    p.fill(u0 + w / 3, cy - 1, w / 4, 3, 3);
}

void frame_piece(Page4& p, i32 u, i32 v, i32 w, i32 h) {
    p.fill(u, v, w, h, 2);
    p.outline(u, v, w, h, 1);
}

void draw_page26(Page4& p, bool font) {
    for (i32 d = 0; d < 10; ++d) {
        const HudDigitCell& l = g_hud_large_digits[d];
        glyph_upright(p, l.u + 7, l.v, char('0' + d), 2, 1);
        const HudDigitCell& s = g_hud_small_digits[d];
        glyph_upright(p, s.u + 3, s.v + 1, char('0' + d), 1, 1);
    }
    if (!font) return;
    for (u32 i = 1; i < 64; ++i) {
        const HudGlyph& g = g_hud_font[i];
        const char c = char(0x20 + i);
        if (c >= 0x21 && c <= 0x25) {
            // The START button's picture.
            p.fill(g.u + 3, g.v + 1, 9, 8, 3);
            p.outline(g.u + 3, g.v + 1, 9, 8, 1);
        } else if (!(g.u == 240 && g.v == 20)) {
            glyph_turned(p, g.u + 4, g.v + 7, c, 1);
        }
    }
    const u8 pictures[5][2] = {{128, 96}, {168, 96}, {144, 128}, {208, 96}, {184, 128}};
    // The lives icon is the right 22 columns of a picture: the ship stands there.
    for (const auto& c : pictures) ship(p, c[0] + 18, c[1], 22, 32);
    text_upright(p, 4, 35, "VOLLEY", 1);
    text_upright(p, 4, 51, "ATTACK", 1);
}

void draw_page27(Page4& p) {
    // The frame, the gauge's point, percent sign, marker and bar.
    const u8 frame[7][4] = {{232, 176, 16, 78}, {72, 162, 108, 21}, {216, 160, 32, 16}, {0, 168, 72, 16},
                            {136, 192, 24, 39}, {252, 145, 2, 108}, {214, 200, 18, 54}};
    for (const auto& f : frame) frame_piece(p, f[0], f[1], f[2], f[3]);
    p.fill(202, 231, 6, 4, 1);
    glyph_upright(p, 194, 227, '%', 1, 1);
    for (i32 j = 0; j < 8; ++j) p.fill(200 + (j < 4 ? 3 - j : j - 4), j, 2 * (j < 4 ? j + 1 : 8 - j), 1, 1);
    p.fill(68, 156, 72, 3, 1);
    // Lock mark, the special gauge's ready sign and frames.
    p.fill(192, 40, 15, 3, 1);
    frame_piece(p, 184, 137, 34, 15);
    text_upright(p, 188, 141, "READY", 3);
    p.fill(0, 156, 66, 3, 1);
    p.fill(142, 156, 80, 3, 1);
    // The chain counter's labels.
    text_upright(p, 114, 243, "CHAIN", 1);
    text_upright(p, 161, 246, "X", 1);
    glyph_upright(p, 199, 243, '+', 1, 1);
    // The ship window: its frame, bar and the ships' names.
    p.fill(0, 185, 134, 55, 3);
    p.outline(0, 185, 134, 55, 1);
    p.outline(2, 187, 130, 51, 2);
    p.fill(2, 242, 108, 12, 2);
    p.outline(2, 242, 108, 12, 1);
    const struct {
        u8 u, v, w;
        const char* name;
    } names[5] = {{70, 120, 60, "TYPE-A"}, {70, 136, 60, "TYPE-B"}, {130, 136, 50, "TYPE-C"},
                  {0, 120, 70, "TYPE-A2"}, {0, 136, 70, "TYPE-B2"}};
    for (const auto& n : names) text_upright(p, n.u + 2, n.v + 4, n.name, 1);
}

struct ClutColour {
    u16 word;
    u8 r, g, b;
};
// Buffer 0's words; buffer 1's (word + 0xC0) get the same colours.
constexpr ClutColour kCluts[] = {
    {0x5032, 240, 240, 240}, {0x5072, 96, 96, 110},  {0x5034, 255, 232, 120}, {0x5037, 120, 220, 255},
    {0x5077, 255, 230, 80},  {0x50B7, 255, 150, 60}, {0x5073, 255, 70, 60},   {0x5038, 110, 140, 200},
    {0x5078, 220, 80, 80},   {0x503D, 180, 220, 255}, {0x5079, 255, 210, 90}, {0x507A, 90, 80, 60},
    {0x5036, 120, 255, 140}, {0x5076, 60, 200, 90},  {0x50B6, 40, 70, 50},    {0x50B8, 255, 255, 160},
    {0x507C, 255, 180, 220}, {0x50BC, 255, 255, 255}, {0x5033, 255, 232, 120}, {0x50B2, 230, 230, 255},
    {0x5039, 200, 200, 200}, {0x503A, 140, 200, 255}, {0x50BA, 255, 255, 255}, {0x4F36, 200, 200, 220},
    {0x4F76, 230, 120, 90},  {0x4FB6, 120, 200, 120}, {0x4FF6, 150, 150, 150}, {0x503F, 240, 240, 240}, {0x507F, 150, 190, 255},
    {0x50BF, 255, 150, 40},
};

u16 shade(u8 r, u8 g, u8 b, i32 num, i32 den) {
    return colour15(u8(r * num / den), u8(g * num / den), u8(b * num / den));
}

void upload_cluts() {
    for (const ClutColour& c : kCluts) {
        // The picture tables take the buffer's index, the others 0xC0.
        const u16 second = u16(c.word + ((c.word >> 6) < 320 ? 1 : kHudSecondBuffer));
        for (u16 w : {c.word, second})
            clut(w, {colour15(c.r, c.g, c.b), shade(c.r, c.g, c.b, 1, 2), shade(c.r, c.g, c.b, 3, 4)});
    }
    for (i32 level = 0; level < 5; ++level)
        for (u16 w : kShipWindowFadeCluts[level])
            clut(w, {shade(160, 200, 255, level + 1, 5), shade(40, 60, 110, level + 1, 5), shade(20, 30, 70, level + 1, 5)});
}

}  // namespace

void hud_images_upload(HudImages which) {
    const bool all = which == HudImages::All;
    Page4 p26, p27;
    draw_page26(p26, all);
    if (all) {
        p26.upload(kPage26X, kPageY);
        draw_page27(p27);
        p27.upload(kPage27X, kPageY);
    } else {
        p26.upload(kPage26X, kPageY, 166, 90);  // the digits' rows
        draw_page27(p27);
        p27.upload(kPage27X, kPageY, 227, 8);   // the point's and the percent sign's
    }
    upload_cluts();
}

}  // namespace test_support
