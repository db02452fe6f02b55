// Fixture writer for console image data (TIM layout): an optional CLUT block
// and a pixel block per image, several images one after another.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "host/types.h"

namespace tools {

// Word 0 the identifier, word 1 the flags (pixel mode in bits 0-2, bit 3 a
// CLUT block follows); each block a 12-byte header (length in bytes with the
// header, x | y << 16, w | h << 16) and w x h u16.
namespace tim_layout {
inline constexpr u32 kImageId = 0x10;
inline constexpr u32 kModeMask = 7;
inline constexpr u32 kClutFlag = 8;
inline constexpr u32 kBlockHeaderBytes = 12;
}  // namespace tim_layout

struct TimBlock {
    u16 x = 0, y = 0, w = 0, h = 0;
    std::vector<u16> data;            // w x h values; padded with zeros or cut to fit
    std::optional<u32> length;        // block length to write instead of the true one
};

struct TimImage {
    u32 id = tim_layout::kImageId;    // first word
    u32 mode = 0;                     // pixel mode, flags bits 0-2
    std::optional<TimBlock> clut;     // sets flags bit 3
    TimBlock pixels;
};

// A direct-colour image of one row of colours at the place of a CLUT word
// (x / 16 in bits 0-5, y from bit 6).
TimImage clut_row_image(u16 clut_word, const std::vector<u16>& colours);

// Rows [first, last] of a 4-bit texture page (page word: x (p & 15) x 64,
// y (p >> 4 & 1) x 256) from its 256 x 256 texels, row by row, each from u
// 0 up to u_end (a multiple of 4).
TimImage page4_rows_image(u16 page, int first, int last, const std::vector<u8>& texels, int u_end = 256);

// The little-endian bytes of the images, in order. Each block's data is
// padded to whole words.
std::vector<u8> tim_bytes(const std::vector<TimImage>& images);
// Writes tim_bytes to a file; false when it cannot be written.
bool write_tim_file(const std::string& path, const std::vector<TimImage>& images);

}  // namespace tools
