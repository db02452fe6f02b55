// The project's own sprite pages: the 4-bit texture pages that the effects,
// the explosions and the enemy shots draw their sprites from (pages 8 to 14
// and their semi-transparent twins 40 to 46: video memory x 512-959, y
// 0-255), filled with soft round blobs of 16 x 16 texels, brightest in the
// middle (index 15) and transparent (0) outside a radius of about 7.5; and a
// colour table for each table those sprites name: transparent 0, then a
// ramp toward white in one of four hues (warm, golden, cold, green) picked
// by the table word's row. Plain shapes: a sprite cell of any size shows
// one blob or a cluster of them, so bullets read as glowing balls and
// explosions as bursts. Written into the common pack "com/com.bin", which
// the program loads at start and when a game begins.
#pragma once
#include <vector>
#include "tools/tim_writer.h"

namespace tools {

namespace sprite_pages_layout {

inline constexpr u32 kSpritePackFile = 8;  // com/com.bin
inline constexpr int kX = 512, kY = 0, kWidth = 448, kHeight = 256;  // video memory, 16-bit units
inline constexpr int kBlob = 16;
inline constexpr u16 kTables[] = {0x44F3, 0x4533, 0x4573, 0x4673, 0x4633, 0x46F4, 0x4734, 0x4774, 0x47B4,
                                  0x47F4, 0x45B2, 0x4572, 0x45B1, 0x4630, 0x4670, 0x46B2, 0x48FA, 0x493A,
                                  0x497B, 0x4535, 0x46B4, 0x4674, 0x4634, 0x45F4, 0x45B4, 0x4534, 0x44F4,
                                  0x46BD, 0x467D, 0x463D, 0x45FD, 0x463C, 0x47B0};

}  // namespace sprite_pages_layout

// The pages as one direct image of 4-bit texel words, then the tables.
std::vector<TimImage> sprite_page_images();

}  // namespace tools
