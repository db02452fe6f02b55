// Text as the display device's own font draws it (host/debug_font.h: 5 × 7
// glyphs in 6-pixel cells), looked for in an RGB picture (3 bytes a pixel,
// row after row): found where every pixel of each glyph's 5 × 7 box is as
// the glyph has it, the lit ones all of one colour and the others of any
// other. Letters that are smudged, partly covered or drawn in another font
// are not found: what is found, a person can read.
#pragma once
#include <string>
#include <vector>

#include "host/types.h"

namespace test_support {

bool picture_shows_text(const std::vector<u8>& rgb, int width, int height, const std::string& text);

}  // namespace test_support
