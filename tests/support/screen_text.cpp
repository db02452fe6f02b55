#include "tests/support/screen_text.h"

#include "host/debug_font.h"

namespace test_support {

namespace {

constexpr int kCell = 6;

bool lit(u8 c, int x, int y) { return (host::debug_font_glyph(c)[y] >> (host::kDebugGlyphWidth - 1 - x)) & 1; }

// The text with its first lit pixel at (x0, y0) of the picture: true when
// every glyph box matches.
bool text_at(const std::vector<u8>& rgb, int width, int height, const std::string& text, int x0, int y0, int lit_x,
             int lit_y) {
    const int left = x0 - lit_x, top = y0 - lit_y;
    if (left < 0 || top < 0 || top + host::kDebugGlyphHeight > height ||
        left + kCell * int(text.size()) - 1 > width)
        return false;
    auto pixel = [&](int x, int y) {
        const u8* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
        return u32(p[0]) << 16 | u32(p[1]) << 8 | p[2];
    };
    const u32 ink = pixel(x0, y0);
    for (std::size_t i = 0; i < text.size(); ++i)
        for (int y = 0; y < host::kDebugGlyphHeight; ++y)
            for (int x = 0; x < host::kDebugGlyphWidth; ++x)
                if ((pixel(left + kCell * int(i) + x, top + y) == ink) != lit(u8(text[i]), x, y)) return false;
    return true;
}

}  // namespace

bool picture_shows_text(const std::vector<u8>& rgb, int width, int height, const std::string& text) {
    if (rgb.size() < std::size_t(width) * std::size_t(height) * 3) return false;
    // The first lit pixel of the text, from its first glyph that has one.
    int lit_x = -1, lit_y = -1;
    for (std::size_t i = 0; i < text.size() && lit_x < 0; ++i)
        for (int y = 0; y < host::kDebugGlyphHeight && lit_x < 0; ++y)
            for (int x = 0; x < host::kDebugGlyphWidth && lit_x < 0; ++x)
                if (lit(u8(text[i]), x, y)) {
                    lit_x = kCell * int(i) + x;
                    lit_y = y;
                }
    if (lit_x < 0) return false;  // nothing to see
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (text_at(rgb, width, height, text, x, y, lit_x, lit_y)) return true;
    return false;
}

}  // namespace test_support
