// PNG files of 8-bit RGB pixels (frame dumps and golden frames).
#pragma once
#include <string>
#include <vector>
#include "host/types.h"

namespace host {

// Writes width × height pixels, 3 bytes each, rows top to bottom. False when
// the file cannot be written.
bool png_write_rgb(const std::string& path, int width, int height, const u8* rgb);
// Reads a PNG as 8-bit RGB (alpha dropped, palettes and grey expanded).
// False when the file is missing or not a PNG.
bool png_read_rgb(const std::string& path, int& width, int& height, std::vector<u8>& rgb);

// 16-bit pixels to 8-bit RGB: X1R5G5B5 (the back buffer's format) and R5G6B5.
// Each 5-bit channel c becomes (c << 3) | (c >> 2).
void rgb555_to_rgb(const u16* src, int width, int height, int pitch_bytes, u8* rgb);
void rgb565_to_rgb(const u16* src, int width, int height, int pitch_bytes, u8* rgb);

}  // namespace host
