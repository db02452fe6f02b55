// The 5 x 7 font of the device's debug text, for whoever else needs readable
// glyphs (the data-folder fixture draws the game's debug font with it).
#pragma once
#include "host/types.h"

namespace host {

inline constexpr int kDebugGlyphWidth = 5;
inline constexpr int kDebugGlyphHeight = 7;

// Seven rows of five bits, the leftmost pixel in bit 4; characters outside
// 32..126 give the glyph of '?'.
const u8* debug_font_glyph(u8 c);

}  // namespace host
