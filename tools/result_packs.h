// The project's own artwork of the results set's pack "rslt/result.bin" and
// the ranking set's pack "rank/rank.bin": the pictures of the end-of-game
// screen (labels as 5 x 7 text a texel bold, the other pictures as dark
// plates in grey frames, the map as a network of route marks), the final
// results' pictures of how the game ended (their words four times as large
// in a grey frame) and the colour tables the end-of-game, final results and
// ranking screens draw with. The cells are written out
// here; a cross-check test compares them with the game's picture table.
//
// Pictures lie in 4-bit texture pages (texel 1 the ink, 2 the frame of a
// picture cell), the map in an 8-bit page whose texel k takes entry k of the
// map's 256-colour table (entries 2 to 43 stand for routes 0 to 41).
#pragma once
#include <vector>
#include "tools/tim_writer.h"

namespace tools {

namespace result_packs_layout {

struct Cell {
    u8 u, v;
    u16 w, h;
    u16 clut;
    u16 page;
    const char* label;  // drawn as text; nullptr: a framed cell
};
inline constexpr int kResultPictureCount = 29;
extern const Cell kResultCells[kResultPictureCount];
inline constexpr int kMapPicture = 15;
inline constexpr int kShipPictures = 28;  // the first of five, side by side
// The final results' picture of how the game ended, 256 x 80 at the top of
// a 4-bit page of its own (x 640 and x 704 in video memory): [0] a game that
// was not completed, [1] a completed one. Its colour table has no copy for
// the second buffer: both buffers draw it with the one table.
inline constexpr int kEndPictureCount = 2;
extern const Cell kEndPictureCells[kEndPictureCount];
// The map's colour table in video memory.
inline constexpr u16 kMapTableX = 768, kMapTableY = 257;

// Each table is written with its second buffer's copy (kSecondBuffer on).
inline constexpr u16 kSecondBuffer = 0xC0;
struct ClutRow {
    u16 word;
    u16 ink;
};
std::vector<ClutRow> result_cluts();
std::vector<ClutRow> ranking_cluts();

}  // namespace result_packs_layout

std::vector<TimImage> result_pack_images();
std::vector<TimImage> ranking_pack_images();

}  // namespace tools
