// Fixture images of the in-play HUD, its pop-ups and the ship window in
// video memory, at the cells and colour tables the HUD's documented layout
// names (the real texture pack is the flow's to load, and cannot be
// shipped): the HUD font's glyphs turned a quarter turn as the HUD's text
// runs along y, upright digits, ship pictures, labels, frame pieces and
// bars, from the 5 x 7 debug glyphs and plain shapes.
//
// Pages 26 and 27 (video memory x 640 and 704, y 256) are those of the
// font pack's fonts: the HUD's rows there replace the fonts' texels.
#pragma once

namespace test_support {

enum class HudImages {
    All,     // everything the HUD and the ship window show
    Numbers,  // only the digits, the decimal point and percent sign, and the colour tables
              // (for screens that also write text in the fonts)
};

void hud_images_upload(HudImages which = HudImages::All);

}  // namespace test_support
