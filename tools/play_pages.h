// The project's own pictures of the play packs "com/zzcom.bin" (original
// mode) and "com/zzcoms.bin" (special mode), which a game loads when it
// begins:
//   - the player's weapon pictures in 4-bit page 0x1D (video memory x 832,
//     y 256), drawn additive with the colour table 0x48F3 (and its second
//     buffer's copy 0x49B3): the wide shot's three 16 x 48 bolts (u 0-47,
//     v 0-47) and three 8 x 24 ones (u 48-71, v 0-23), the muzzle flashes,
//     four 32 x 16 (v 48) and four 16 x 16 (v 64), and the homing laser's
//     two 16 x 16 head glows at u 96 and 112, v 64. Plain glows: texel 15
//     in the middle falling to 1 at the edge, 0 outside; the table a ramp
//     from deep blue to white. Below them, v 128-191, the medium font again
//     (tools/font_image.h), which the STARTUP screen over the launch draws
//     its title and the ship's name from;
//   - the continue screen's countdown digits in 4-bit page 0x1C (x 768,
//     y 256), rows v 229-252: "1" at u 0 (8 wide), "2" to "9" from u 8
//     (20 or 22 wide), "0" at u 182 (24 wide), as the game's digit table
//     has them; their ink is texel 15, which both forms of the table they
//     draw with (0x5035: the LOADING plate's, ink from entry 8, and the
//     result screens', ink from entry 1) show.
#pragma once
#include <vector>
#include "tools/tim_writer.h"

namespace tools {

namespace play_pages_layout {

inline constexpr u32 kPlayPackFiles[2] = {29, 30};  // com/zzcom.bin, com/zzcoms.bin
inline constexpr u16 kWeaponPage = 0x1D;
inline constexpr u16 kWeaponClut = 0x48F3;
// The weapon rows written, each from u 0 to u_end: the rest of v 0-79
// holds colour tables (the sprite pages' at video memory y 275-287, the
// ship window's ship pictures' at y 316-319 from x 864, the fonts' at
// y 320-327), which the weapon pictures leave as they are.
struct WeaponBand {
    int first, last;
    int u_end = 256;
};
inline constexpr WeaponBand kWeaponBands[4] = {{0, 18}, {32, 59}, {60, 63, 128}, {72, 79}};
inline constexpr u16 kDigitPage = 0x1C;
inline constexpr int kDigitRow = 229, kDigitHeight = 24;
struct DigitCell {
    u8 u, width;
};
// "0" to "9".
inline constexpr DigitCell kDigits[10] = {{182, 24}, {0, 8},   {8, 22},   {30, 20},  {50, 22},
                                          {72, 22},  {94, 22}, {116, 22}, {138, 22}, {160, 22}};

}  // namespace play_pages_layout

// The images of either play pack.
std::vector<TimImage> play_page_images();

}  // namespace tools
