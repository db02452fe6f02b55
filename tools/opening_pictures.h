// The project's own pictures of the attract loop's opening film, in
// "atrct/atrct.bin": plain shapes, gradients and words of the built-in 5 x 7
// glyphs.
//
// The file's image list holds what stays resident while the film runs:
//   sheet   256 x 256 texels of 4 bits at x 384, y 0 (page 0x06), table
//           (832, 327): the logo (0, 0) 256 x 136, the intro words (0, 136)
//           256 x 40, the counter's two labels (0, 176) 2 x 128 x 24;
//   plate   320 x 240 texels of 4 bits at x 512, y 0 (pages 0x08 and 0x09),
//           four tables (768, 327), (784, 327), (800, 327), (816, 327):
//           intro, noise, flash and second flash;
//   digits  256 x 244 texels of 4 bits at x 320, y 256 (page 0x15), table
//           (832, 263), with the tables (928, 264) at 100 %, (944, 264) for
//           buffer 1 and (960, 264) the intro's buffer-1 table: big digits
//           32 x 68 (0..7 at u 32 d, v 0; 8, 9 at u 0, 32, v 68), the percent
//           sign (64, 68) 48 x 68, the point (112, 68) 12 x 48, small digits
//           28 x 48 (0..8 at u 28 d, v 136; 9 at u 0, v 184), the title's
//           tile (128, 184) 72 x 12;
//   the title's palette rows at x 768, y 271..274 (start and end of the
//           backdrop's table 257 and of its buffer-1 copy 270).
// Its kept block ("2000") is an offset table of 33 words (each a word offset
// from the table's start) and the compressed pictures (tools/lzss_writer.h),
// each one console image with its table:
//   0 approach  208 x 102 at (640, 0), table (848, 327)
//   1 fly-by    320 x 240 at (896, 0), table (768, 260)
//   2 extra A   248 x 60 at (704, 0), table (880, 327)
//   3 extra B   188 x 186 at (640, 0), table (896, 327)
//   4 red       256 x 186 at (640, 0), table (864, 327)
//   5 backdrop  320 x 240 texels of 8 bits at (608, 0), table row 257
//   6 lettering 284 x 64 at (864, 448), table (912, 327)
//   7..15 cell set 1, 16..23 set 2, 24..32 set 3: 64 x 64 cells at
//           (832 + 16 i, 384) with their tables at (832 + 16 i, 326).
#pragma once
#include <vector>
#include "host/types.h"

namespace tools {

namespace opening_pictures_layout {
inline constexpr u32 kOpeningFile = 1;  // atrct/atrct.bin
inline constexpr u32 kPictures = 33;
}  // namespace opening_pictures_layout

// The words of atrct/atrct.bin.
std::vector<u32> opening_pack_words();

}  // namespace tools
