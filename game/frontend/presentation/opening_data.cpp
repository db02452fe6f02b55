// The opening film's tables: image rows, step scripts, sprite descriptors
// and the phase list. The sample pictures behind the image rows are written
// by tools/opening_pictures.cpp from the same layout.
#include <array>
#include <cstddef>
#include "game/frontend/presentation/opening_phases.h"

namespace {

// Colour-table word of the table at video memory (x, y); texture-page word
// of the page holding (x, y) at depth 0 (4 bits) or 1 (8 bits).
constexpr u16 clut(u32 x, u32 y) { return u16(y << 6 | x >> 4); }
// The divisions keep just the 64-word column and the 256-line half: page(576, 0, 1) is 9 | 0 |
// 0x80 = 0x89. Whatever part of x and y they drop has to come back through the row's u and v.
constexpr u16 page(u32 x, u32 y, u32 depth = 0) { return u16(x / 64 | (y / 256) << 4 | depth << 7); }

// The resident pictures of atrct/atrct.bin.
constexpr u16 kSheetPage = page(384, 0);
// 327 << 6 | 832 >> 4 gives 0x51F4. The shift by 4 makes 16 the smallest step in x, which is why
// neighbouring tables below lie 16 apart.
constexpr u16 kSheetClut = clut(832, 327);
// At 4 bits a page of 64 words is 256 texels wide, so a 320-wide plate needs a second page for its
// last 64 columns.
constexpr u16 kPlatePage = page(512, 0), kPlateTail = page(576, 0);
constexpr u16 kPlateIntro = clut(768, 327), kPlateNoise = clut(784, 327), kPlateFlash = clut(800, 327),
              kPlateFlash2 = clut(816, 327);
constexpr u16 kDigitPage = page(320, 256);
constexpr u16 kDigitClut = clut(832, 263);
// Loaded pictures.
constexpr u16 kApproachClut = clut(848, 327), kRedClut = clut(864, 327), kExtraAClut = clut(880, 327),
              kExtraBClut = clut(896, 327), kLetteringClut = clut(912, 327), kFlybyClut = clut(768, 260);
// The title phase fades this table in place: its kRow257 covers the same 256 colours from (768,
// 257).
constexpr u16 kBackdropClut = clut(768, 257);

// Four 64-texel cells fill a 4-bit page, then the next page begins. Cell 3 has u = 192 on the page
// at x = 832; cell 4 has u = 0 on the page at 896, with its colour table at (896, 326).
constexpr OpeningImageRow cell(u32 i) {
    return {u8(64 * (i % 4)), 128, 64, 64, clut(832 + 16 * i, 326), page(832 + 256 * (i / 4) / 4, 256)};
}
constexpr OpeningImageRow big(u32 d) { return {u8(32 * (d % 8)), u8(68 * (d / 8)), 32, 68, kDigitClut, kDigitPage}; }
// Nine digits of 28 texels use 252 of the 256 columns, so digit 9 would not fit at u = 252 and
// starts a second line at v = 184.
constexpr OpeningImageRow small(u32 d) {
    return {u8(d < 9 ? 28 * d : 0), u8(d < 9 ? 136 : 184), 28, 48, kDigitClut, kDigitPage};
}

// The index is the image number that the descriptors and phases use, so rows must not be moved.
// Rows left out stay zero. The lambda runs at compile time, where an index past the array is an
// error.
constexpr auto kImages = [] {
    std::array<OpeningImageRow, kOpeningImageRows> r{};
    // Rows 22, 24 and 29 start at the same corner of the same page, so just one of these pictures
    // can be there at a time. A phase has to load its own before showing it.
    r[22] = {0, 0, 208, 102, kApproachClut, page(640, 0)};
    r[23] = {0, 0, 248, 60, kExtraAClut, page(704, 0)};
    r[24] = {0, 0, 188, 186, kExtraBClut, page(640, 0)};
    r[25] = cell(1);
    r[26] = cell(2);
    r[27] = cell(0);
    r[28] = cell(3);
    r[29] = {0, 0, 256, 186, kRedClut, page(640, 0)};
    r[30] = r[22];
    r[31] = {0, 0, 256, 240, kFlybyClut, page(896, 0)};
    r[32] = {0, 0, 64, 240, kFlybyClut, page(960, 0)};
    r[33] = cell(4);
    r[36] = r[29];
    r[38] = {0, 0, 128, 136, kSheetClut, kSheetPage};
    r[39] = {128, 0, 128, 136, kSheetClut, kSheetPage};
    r[40] = {0, 0, 256, 240, kPlateFlash, kPlatePage};
    r[41] = {0, 0, 64, 240, kPlateFlash, kPlateTail};
    r[42] = {0, 0, 256, 240, kPlateIntro, kPlatePage};
    r[43] = {0, 0, 64, 240, kPlateIntro, kPlateTail};
    r[44] = {0, 0, 64, 240, kPlateNoise, kPlateTail};
    r[45] = {0, 0, 256, 240, kPlateNoise, kPlatePage};
    r[46] = {0, 136, 128, 40, kSheetClut, kSheetPage};
    r[47] = {128, 136, 128, 40, kSheetClut, kSheetPage};
    // At 8 bits a texel takes half a word, so u = 64 on the page at 576 is word 608. These 64
    // columns end at 640, where the next row's 256 columns begin: one picture, 320 wide.
    r[48] = {64, 0, 64, 240, kBackdropClut, page(576, 0, 1)};
    r[49] = {0, 0, 256, 240, kBackdropClut, page(640, 0, 1)};
    // 864 / 64 rounds down to the page at 832, and u = 128 adds the 32 words back. Row 51 goes on
    // at 896, so the two halves adjoin in video memory.
    r[50] = {128, 192, 128, 64, kLetteringClut, page(864, 256)};
    r[51] = {0, 192, 156, 64, kLetteringClut, page(896, 256)};
    r[54] = {128, 184, 72, 12, kDigitClut, kDigitPage};
    // Digits are stored as 1 to 9 and then 0: digit 3 is row 57, but digit 0 is row 64 and not 54.
    // The small set repeats this from 66 to 75.
    for (u32 d = 1; d <= 9; ++d) r[54 + d] = big(d);
    r[64] = big(0);
    r[65] = {64, 68, 48, 68, kDigitClut, kDigitPage};
    for (u32 d = 1; d <= 9; ++d) r[65 + d] = small(d);
    r[75] = small(0);
    r[76] = {112, 68, 12, 48, kDigitClut, kDigitPage};
    r[77] = {0, 176, 128, 24, kSheetClut, kSheetPage};
    r[78] = {128, 176, 128, 24, kSheetClut, kSheetPage};
    r[80] = {0, 0, 256, 240, kPlateFlash2, kPlatePage};
    r[81] = {0, 0, 64, 240, kPlateFlash2, kPlateTail};
    return r;
}();

}  // namespace

const OpeningImageRow* const g_opening_images = kImages.data();

// ---- Step scripts -------------------------------------------------------------------

namespace {

// Scripts mix step functions and operands in one u32 array, so functions are held as 32-bit
// addresses. These constants stand before the scripts because objects in one file are initialised
// in order of definition.
const u32 kSet = fn_addr32(&opening_step_set);
const u32 kOr = fn_addr32(&opening_step_or_flags);
const u32 kAnd = fn_addr32(&opening_step_and_flags);
const u32 kSound = fn_addr32(&opening_step_sound);
const u32 kWait = fn_addr32(&opening_step_wait);
const u32 kRamp = fn_addr32(&opening_step_ramp);

// A negative constant inside braces would be a narrowing error for a u32 array; the explicit cast
// keeps its bit pattern.
constexpr u32 w(i32 v) { return u32(v); }
#define SET(x, y) kSet, w(x), w(y), 0
// The pair works on bit 0 alone: 0xFE clears it and leaves bits 1 to 7 as they were.
#define HIDE kOr, 1
#define SHOW kAnd, 0xFE

// Positions count from the screen centre. The second half starts at -150 + 128 = -22, the width of
// image 38, so the halves meet without a gap.
const u32 sLogo1[] = {SET(-150, -68), 0};
const u32 sLogo2[] = {SET(-22, -68), 0};
const u32 sLogoB[] = {kSound, 21, 7, kRamp, 128, 10, 0};

const u32 sIntro1[] = {SET(-160, -120), 0};
const u32 sIntro2[] = {SET(96, -120), 0};
const u32 sIntroPlateB[] = {kRamp, 64, 20, 0};
const u32 sIntro3[] = {SET(-134, -18), 0};
const u32 sIntro4[] = {SET(-6, -18), 0};
const u32 sIntroTextB[] = {HIDE, kWait, 30, SHOW, kRamp, 128, 72, 0};

const u32 sPlateLeft[] = {SET(-160, -120), 0};
// Goes with a 64-wide piece at -160, since -160 + 64 = -96. Where the 256-wide piece comes first,
// as in the intro and the flash, the other one starts at 96 instead.
const u32 sNoiseTail[] = {SET(-96, -120), 0};
const u32 sRamp128In1[] = {kRamp, 128, 1, 0};
const u32 sRamp128In8[] = {kRamp, 128, 8, 0};

const u32 sLabel1[] = {SET(-158, 0), 0};
const u32 sLabel2[] = {SET(-22, 0), 0};
const u32 sLabelFirstB[] = {kRamp, 124, 8, kRamp, 64, 11, 0};
const u32 sLabelB[] = {kRamp, 64, 1, 0};

const u32 sApproach[] = {SET(0, 0), kWait, 1, kRamp, 128, 1, kWait, 90, kRamp, 0, 10, HIDE, 0};

// The ramp runs while the sprite is hidden, so it appears at full brightness after 1 + 59 frames.
// The other two follow after waits of 75 and 97.
const u32 sModel0a[] = {SET(-32, 72), HIDE, kRamp, 128, 1, kWait, 59, kSound, 21, 2, SHOW, 0};
const u32 sModel0b[] = {SET(66, 30), kWait, 75, kRamp, 64, 10, 0};
const u32 sModel0c[] = {SET(-68, -54), kWait, 97, kRamp, 112, 10, 0};
const u32 sModel1a[] = {SET(35, -82), HIDE, kRamp, 128, 1, kWait, 59, SHOW, 0};
const u32 sModel1b[] = {SET(-66, -28), kWait, 75, kRamp, 64, 10, 0};
const u32 sModel1c[] = {SET(70, 59), kWait, 97, kRamp, 112, 10, 0};

const u32 sFlybyLeft[] = {SET(-160, -120), 0};
const u32 sFlybyRight[] = {SET(96, -120), 0};
const u32 sFlybyB[] = {kRamp, 128, 60, kRamp, 0, 60, HIDE, 0};
const u32 sFlybyMark[] = {SET(0, 0), kRamp, 128, 1, kSound, 21, 4, 0};
const u32 sFlybyCell[] = {SET(0, 0), HIDE, kWait, 30, SHOW, kRamp, 88, 32, kWait, 30, kRamp, 0, 32, 0};

const u32 sRedPicture[] = {SET(0, 0), kSound, 21, 3, kRamp, 128, 1, kWait, 60, HIDE, 0};
const u32 sRedCell[] = {SET(0, 0), kRamp, 96, 20, kWait, 40, HIDE, 0};
const u32 sRedText[] = {SET(-128, -93), 0};
// The wait of 60 matches the 60 after which the other two red scripts hide, so the text takes
// their place.
const u32 sRedTextB[] = {HIDE, kWait, 60, SHOW, kRamp, 128, 1, 0};

const u32 sTitle1[] = {SET(-142, -32), 0};
const u32 sTitle2[] = {SET(-14, -32), 0};
// 60 + 90 = 150 frames hidden: the lettering comes up when opening_title_run stops stepping the
// tile grid.
const u32 sTitleLetterB[] = {HIDE, kWait, 60, kWait, 90, SHOW, kRamp, 128, 1, 0};
const u32 sTitleBackB[] = {kRamp, 96, 1, 0};
const u32 sTileOpen[] = {SHOW, kRamp, 128, 2, 0};
const u32 sTileClose[] = {kWait, 10, HIDE, kWait, 15, SHOW, 0};

const u32 sFlashB[] = {kRamp, 128, 4, kWait, 16, kRamp, 0, 4, HIDE, 0};
// 21 + 4 + 16 + 4 = 45, the length of the flash phase. It starts as the first pair, 4 + 16 frames
// in, begins to fade, so the two colour tables overlap briefly.
const u32 sFlash2B[] = {HIDE, kWait, 21, SHOW, kRamp, 128, 4, kWait, 16, kRamp, 0, 4, HIDE, 0};

#undef SET
#undef HIDE
#undef SHOW

using S = Ptr32<const u32>;

}  // namespace

const Ptr32<const u32> g_script_counter_label_first = S(sLabelFirstB);
const Ptr32<const u32> g_script_counter_label = S(sLabelB);
const Ptr32<const u32> g_script_tile_close = S(sTileClose);

// ---- Sprite descriptors ----------------------------------------------------------------

// {flags, brightness, factor, image, -, scale, script A, script B}
const OpeningSpriteDescriptor g_counter_descriptors[3] = {
    {0x10, 0, 128, 77, 0, 256, S(sLabel1), nullptr},
    {0x10, 0, 128, 78, 0, 256, S(sLabel2), nullptr},
    {0x10, 0, 128, 64, 0, 248, S(sRamp128In1), S(sRamp128In1)},
};
const OpeningSpriteDescriptor g_tile_descriptor = {0x01, 0, 192, 54, 0, 240, S(sTileOpen), nullptr};

const OpeningSpriteDescriptor g_logo_descriptors[2] = {
    {0x10, 0, 128, 38, 0, 256, S(sLogo1), S(sLogoB)},
    {0x10, 0, 128, 39, 0, 256, S(sLogo2), S(sLogoB)},
};
const OpeningSpriteDescriptor g_intro_descriptors[4] = {
    {0x10, 0, 128, 42, 0, 252, S(sIntro1), S(sIntroPlateB)},
    {0x10, 0, 128, 43, 0, 252, S(sIntro2), S(sIntroPlateB)},
    {0x11, 0, 128, 46, 0, 256, S(sIntro3), S(sIntroTextB)},
    {0x11, 0, 128, 47, 0, 256, S(sIntro4), S(sIntroTextB)},
};
const OpeningSpriteDescriptor g_noise_descriptors[4] = {
    {0x10, 0, 128, 38, 0, 248, S(sLogo1), S(sRamp128In1)},
    {0x10, 0, 128, 39, 0, 248, S(sLogo2), S(sRamp128In1)},
    {0x10, 0, 128, 44, 0, 252, S(sPlateLeft), S(sRamp128In8)},
    {0x10, 0, 128, 45, 0, 252, S(sNoiseTail), S(sRamp128In8)},
};
const OpeningSpriteDescriptor g_approach_descriptor = {0x01, 0, 192, 22, 0, 248, S(sApproach), nullptr};
const OpeningSpriteDescriptor g_model_descriptors[2][3] = {
    {{0x00, 0, 128, 27, 0, 256, S(sModel0a), nullptr},
     {0x01, 0, 160, 25, 0, 248, S(sModel0b), nullptr},
     {0x01, 0, 64, 26, 0, 248, S(sModel0c), nullptr}},
    {{0x00, 0, 128, 28, 0, 256, S(sModel1a), nullptr},
     {0x01, 0, 160, 23, 0, 248, S(sModel1b), nullptr},
     {0x01, 0, 64, 24, 0, 248, S(sModel1c), nullptr}},
};
const OpeningSpriteDescriptor g_flyby_descriptors[4] = {
    {0x10, 0, 32, 31, 0, 256, S(sFlybyLeft), S(sFlybyB)},
    {0x10, 0, 32, 32, 0, 256, S(sFlybyRight), S(sFlybyB)},
    {0x01, 0, 128, 30, 0, 256, S(sFlybyMark), nullptr},
    {0x01, 0, 128, 33, 0, 248, S(sFlybyCell), nullptr},
};
const OpeningSpriteDescriptor g_red_descriptors[3] = {
    {0x01, 0, 128, 29, 0, 256, S(sRedPicture), nullptr},
    {0x01, 0, 128, 33, 0, 248, S(sRedCell), nullptr},
    {0x11, 0, 128, 36, 0, 256, S(sRedText), S(sRedTextB)},
};
const OpeningSpriteDescriptor g_title_descriptors[4] = {
    {0x11, 0, 128, 50, 0, 256, S(sTitle1), S(sTitleLetterB)},
    {0x11, 0, 128, 51, 0, 256, S(sTitle2), S(sTitleLetterB)},
    {0x10, 0, 128, 48, 0, 256, S(sPlateLeft), S(sTitleBackB)},
    {0x10, 0, 128, 49, 0, 256, S(sNoiseTail), S(sTitleBackB)},
};
const OpeningSpriteDescriptor g_flash_descriptors[4] = {
    {0x11, 0, 128, 40, 0, 248, S(sPlateLeft), S(sFlashB)},
    {0x11, 0, 128, 41, 0, 248, S(sIntro2), S(sFlashB)},
    {0x11, 0, 128, 80, 0, 248, S(sPlateLeft), S(sFlash2B)},
    {0x11, 0, 128, 81, 0, 248, S(sIntro2), S(sFlash2B)},
};

// ---- The phases ---------------------------------------------------------------------

#define AT(member) u32(offsetof(OpeningWork, member))
// Rows run in film order. The offset finds the phase's record inside the work block, and the last
// number is its variant. Counter and model rows share one record each, so their setups must reset
// everything an earlier showing left there.
const OpeningPhaseRow g_opening_phases[kOpeningPhases] = {
    {AT(logo), &opening_logo_setup, 0},       {AT(intro), &opening_intro_setup, 0},
    {AT(noise), &opening_noise_setup, 0},     {AT(counter), &opening_counter_setup, 0},
    {AT(approach), &opening_approach_setup, 0}, {AT(counter), &opening_counter_setup, 1},
    {AT(model), &opening_model_setup, 0},     {AT(counter), &opening_counter_setup, 2},
    {AT(flyby), &opening_flyby_setup, 0},     {AT(counter), &opening_counter_setup, 3},
    {AT(model), &opening_model_setup, 1},     {AT(counter), &opening_counter_setup, 4},
    {AT(red), &opening_red_setup, 0},         {AT(title), &opening_title_setup, 0},
    {AT(dive), &opening_dive_setup, 0},       {AT(flash), &opening_flash_setup, 0},
    {AT(counter), &opening_counter_setup, 5}, {AT(final), &opening_final_setup, 0},
};
#undef AT
