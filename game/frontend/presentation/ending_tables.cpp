// The ending's sprite table A and its image table, with the step scripts of
// the rows the credits and the slideshow show.
//
// Image layout in video memory (the ending's file end2/end2.bin uploads the
// 4-bit pictures when its set loads; tools/ending_pictures.h writes the
// project's own): the pictures of the first three story pairs are 320 x 240,
// a 256-texel part in pages 8, 9 and 10 and a 64-texel part side by side in
// page 11, which also holds the closing pair's left tile; the closing pair's
// right part and the single picture lie in page 12 below the staff roll's
// glyphs. The fourth pair is the 8-bit picture the credits load later (pages
// 0x88 and 0x8A, palette row 307) over the first three pairs' pictures,
// which have been shown by then; the sprite screen's backdrop lies there
// too. Both keep clear of the fonts' pages, which the ranking after the
// ending draws from without loading them again. The slideshow's three
// pictures are decoded over pages 8 to 10 once the credits are over. Rows
// of the table that no screen built so far shows are left empty.
#include "game/frontend/presentation/ending_kit.h"
#include "game/render/step_script_words.h"

namespace {

// Colour tables: 16 colours each at x 832 + 16 k, y 310; the loaded
// picture's 256 colours at x 768, y 307.
inline constexpr u16 kClutPairA = kEndingClutPairs, kClutPairB = kEndingClutPairs + 1;
inline constexpr u16 kClutPairC = kEndingClutPairs + 2, kClutLogo = kEndingClutPairs + 3;
inline constexpr u16 kClutSlide = kEndingClutSlides;
inline constexpr u16 kClutPicture = kEndingClutPicture;
inline constexpr u16 kClutScreen = kEndingClutScreen, kClutPanels = kEndingClutScreen + 1;
inline constexpr u16 kClutBackdrop = kEndingClutBackdrop;

constexpr u16 page4(u16 x64, u16 y256) { return u16(x64 | y256 << 4); }
inline constexpr u16 kPicturePages[2] = {0x88, 0x8A};

// show / hide, second pass off / on.
constexpr ScriptStep show() { return script_step(ending_step_and_flags, 0xFE); }
constexpr ScriptStep hide() { return script_step(ending_step_or_flags, 1); }
constexpr ScriptStep second_off() { return script_step(ending_step_and_sprite_flags, 0xFFFE); }
constexpr ScriptStep second_on() { return script_step(ending_step_or_sprite_flags, 1); }
constexpr ScriptStep set(i32 x, i32 y, i32 brightness = 0) { return script_step(ending_step_set, x, y, brightness); }
constexpr ScriptStep ramp(i32 target, i32 n) { return script_step(ending_step_ramp, target, n); }
constexpr ScriptStep wait(i32 n) { return script_step(script_step_wait, n); }

// Script A of the rows that only take their place.
constexpr ScriptStep kAtLeft[] = {set(-32, 0)};
constexpr ScriptStep kAtRight[] = {set(128, 0)};
constexpr ScriptStep kAtFarLeft[] = {set(-128, 0)};
constexpr ScriptStep kAtMiddle[] = {set(32, 0)};
constexpr ScriptStep kAtLogo[] = {set(4, 0)};
StepScriptWords<kAtLeft> g_at_left;
StepScriptWords<kAtRight> g_at_right;
StepScriptWords<kAtFarLeft> g_at_far_left;
StepScriptWords<kAtMiddle> g_at_middle;
StepScriptWords<kAtLogo> g_at_logo;

// Script B of the picture pairs.
constexpr ScriptStep kPairShort[] = {show(), ramp(128, 1), wait(335), ramp(0, 25), hide()};
constexpr ScriptStep kPairFirst[] = {show(), ramp(128, 1), wait(405), ramp(0, 25), hide()};
constexpr ScriptStep kPairSlow2[] = {show(), ramp(128, 90), wait(245), ramp(0, 25), hide()};
constexpr ScriptStep kPairSlow1[] = {show(), ramp(128, 90), wait(315), ramp(0, 25), hide()};
constexpr ScriptStep kClosing[] = {show(), ramp(128, 60), second_off(), wait(999)};
StepScriptWords<kPairShort> g_pair_short;
StepScriptWords<kPairFirst> g_pair_first;
StepScriptWords<kPairSlow2> g_pair_slow2;
StepScriptWords<kPairSlow1> g_pair_slow1;
StepScriptWords<kClosing> g_closing;

// The single picture.
constexpr ScriptStep kSingle2[] = {show(), set(32, 52), ramp(128, 60), second_off(), wait(180),
                                   second_on(), ramp(0, 60), hide()};
constexpr ScriptStep kSingle1[] = {show(), set(32, 52), ramp(128, 60), second_off(), wait(250),
                                   second_on(), ramp(0, 60), hide()};
StepScriptWords<kSingle2> g_single2;
StepScriptWords<kSingle1> g_single1;

// The slideshow's pictures, held until their screen hides them.
constexpr ScriptStep kSlide[] = {show(), set(0, 0, 128), wait(999)};
StepScriptWords<kSlide> g_slide;

// The sprite screen's rows.
constexpr ScriptStep sine_x(i32 a, i32 n) { return script_step(ending_step_sine_x, a, n); }
constexpr ScriptStep sine_y(i32 a, i32 n) { return script_step(ending_step_sine_y, a, n); }
constexpr ScriptStep kCaption[] = {show(), set(0, 94), ramp(128, 60), wait(120), ramp(0, 60), hide()};
constexpr ScriptStep kCaptionHigh[] = {show(), set(0, 91), ramp(128, 60), wait(120), ramp(0, 60), hide()};
constexpr ScriptStep kLineRight1[] = {show(), set(50, 64, 128), wait(300), hide()};
constexpr ScriptStep kLineRight2[] = {show(), set(50, 80, 128), wait(300), hide()};
constexpr ScriptStep kLineLeft1[] = {show(), set(-50, 48, 128), wait(285), hide()};
constexpr ScriptStep kLineLeft2[] = {show(), set(-50, 80, 128), wait(285), hide()};
constexpr ScriptStep kBackdropLeft[] = {set(-128, -16, 128)};
constexpr ScriptStep kBackdropRight[] = {set(32, -16, 128)};
constexpr ScriptStep kBackdropDrift[] = {show(), sine_y(32, 480), wait(240)};
constexpr ScriptStep kTitle[] = {show(), set(-24, 64), ramp(128, 60), wait(600)};
// Script B's operand is the sine move's address, written in when the table
// is built (kSlideInScriptWord).
constexpr ScriptStep kSlideIn[] = {hide(), set(32, 0), script_step(ending_step_script_b, 0), wait(60), show(),
                                   ramp(128, 30)};
constexpr u32 kSlideInScriptWord = 7;
constexpr ScriptStep kSlideInMove[] = {sine_x(64, 180)};
constexpr ScriptStep kPairLeft[] = {set(-96, 0)};
constexpr ScriptStep kPairRight[] = {set(64, 0)};
constexpr ScriptStep kPairIn[] = {show(), ramp(120, 60)};
constexpr ScriptStep kFlashLeft[] = {set(-32, 0), hide(), ramp(124, 6), wait(18), ramp(0, 6), hide()};
constexpr ScriptStep kFlashRight[] = {set(128, 0), hide(), ramp(124, 6), wait(18), ramp(0, 6), hide()};
constexpr ScriptStep kFlashBob[] = {show(), sine_y(8, 60)};
constexpr ScriptStep kLastPair[] = {show(), ramp(128, 60), second_off(), wait(240), second_on(), ramp(0, 100), hide()};
StepScriptWords<kCaption> g_caption;
StepScriptWords<kCaptionHigh> g_caption_high;
StepScriptWords<kLineRight1> g_line_right1;
StepScriptWords<kLineRight2> g_line_right2;
StepScriptWords<kLineLeft1> g_line_left1;
StepScriptWords<kLineLeft2> g_line_left2;
StepScriptWords<kBackdropLeft> g_backdrop_left;
StepScriptWords<kBackdropRight> g_backdrop_right;
StepScriptWords<kBackdropDrift> g_backdrop_drift;
StepScriptWords<kTitle> g_title;
StepScriptWords<kSlideIn> g_slide_in;
StepScriptWords<kSlideInMove> g_slide_in_move;
StepScriptWords<kPairLeft> g_pair_left;
StepScriptWords<kPairRight> g_pair_right;
StepScriptWords<kPairIn> g_pair_in;
StepScriptWords<kFlashLeft> g_flash_left;
StepScriptWords<kFlashRight> g_flash_right;
StepScriptWords<kFlashBob> g_flash_bob;
StepScriptWords<kLastPair> g_last_pair;

struct RowEntry {
    i32 row;
    u16 flags;
    u8 factor;
    u8 image;
    i16 scale;
    Fn32<StepFunction>* a;
    Fn32<StepFunction>* b;
};

EndingSpriteRow row_of(const RowEntry& s) {
    return {s.flags, 0, s.factor, s.image, 0, s.scale, s.a, s.b};
}

struct RowsA {
    EndingSpriteRow rows[kEndingRowsA] = {};
    RowsA() {
        const RowEntry entries[] = {
            {5, 0, 224, 19, 248, g_at_left.start(), g_pair_short.start()},
            {6, 0, 176, 20, 248, g_at_right.start(), g_pair_short.start()},
            {13, 1, 232, 0, 256, g_at_far_left.start(), g_closing.start()},
            {14, 1, 232, 1, 256, g_at_logo.start(), g_closing.start()},
            {15, 0, 208, 14, 248, g_single2.start(), nullptr},
            {16, 0, 224, 15, 248, g_at_left.start(), g_pair_slow2.start()},
            {17, 0, 224, 16, 248, g_at_right.start(), g_pair_slow2.start()},
            {18, 0, 224, 17, 248, g_at_left.start(), g_pair_slow2.start()},
            {19, 0, 224, 18, 248, g_at_right.start(), g_pair_slow2.start()},
            {21, 0, 224, 22, 248, g_at_far_left.start(), g_pair_slow2.start()},
            {22, 0, 224, 23, 248, g_at_middle.start(), g_pair_slow2.start()},
            {55, 0, 224, 19, 248, g_at_left.start(), g_pair_first.start()},
            {56, 0, 176, 20, 248, g_at_right.start(), g_pair_first.start()},
            {57, 0, 224, 15, 248, g_at_left.start(), g_pair_slow1.start()},
            {58, 0, 224, 16, 248, g_at_right.start(), g_pair_slow1.start()},
            {59, 0, 224, 17, 248, g_at_left.start(), g_pair_slow1.start()},
            {60, 0, 224, 18, 248, g_at_right.start(), g_pair_slow1.start()},
            {61, 0, 224, 22, 248, g_at_far_left.start(), g_pair_slow1.start()},
            {62, 0, 224, 23, 248, g_at_middle.start(), g_pair_slow1.start()},
            {67, 1, 208, 14, 248, g_single1.start(), nullptr},
            {68, 1, 0, 56, 256, g_slide.start(), nullptr},
            {69, 1, 0, 57, 256, g_slide.start(), nullptr},
            {70, 1, 0, 58, 256, g_slide.start(), nullptr},
            // The sprite screen.
            {23, 1, 224, 24, 256, g_caption.start(), nullptr},
            {24, 1, 224, 25, 256, g_caption.start(), nullptr},
            {25, 1, 224, 26, 256, g_caption.start(), nullptr},
            {26, 1, 224, 27, 256, g_caption_high.start(), nullptr},
            {27, 0, 224, 28, 248, g_line_right1.start(), nullptr},
            {28, 0, 224, 29, 248, g_line_right2.start(), nullptr},
            {29, 0, 224, 30, 248, g_line_left1.start(), nullptr},
            {30, 0, 224, 31, 248, g_line_left2.start(), nullptr},
            {40, kSpriteWorldLayer, 208, 32, 256, g_backdrop_left.start(), g_backdrop_drift.start()},
            {41, kSpriteWorldLayer, 128, 33, 256, g_backdrop_right.start(), g_backdrop_drift.start()},
            {42, 1, 224, 34, 256, g_title.start(), nullptr},
            {44, 1, 248, 46, 256, g_slide_in.start(), nullptr},
            {47, 0, 224, 49, 256, g_pair_left.start(), g_pair_in.start()},
            {48, 0, 224, 50, 256, g_pair_right.start(), g_pair_in.start()},
            {49, 0, 224, 51, 255, g_flash_left.start(), g_flash_bob.start()},
            {50, 0, 176, 52, 255, g_flash_right.start(), g_flash_bob.start()},
            {53, 1, 232, 2, 256, g_at_far_left.start(), g_last_pair.start()},
            {54, 1, 232, 3, 256, g_at_logo.start(), g_last_pair.start()},
        };
        g_slide_in.start()[kSlideInScriptWord] = Fn32<StepFunction>::from_word(addr32(g_slide_in_move.start()));
        for (const RowEntry& s : entries) rows[s.row] = row_of(s);
    }
};

const RowsA g_rows_a;

struct ImagesA {
    SpriteImage images[kEndingImagesA] = {};
    constexpr ImagesA() {
        images[0] = {192, 0, 64, 64, kClutLogo, page4(11, 0)};
        images[1] = {0, 96, 200, 64, kClutLogo, page4(12, 0)};
        images[14] = {0, 160, 128, 64, kClutLogo, page4(12, 0)};
        images[15] = {0, 0, 256, 240, kClutPairC, page4(10, 0)};
        images[16] = {128, 0, 64, 240, kClutPairC, page4(11, 0)};
        images[17] = {0, 0, 256, 240, kClutPicture, kPicturePages[0]};
        images[18] = {0, 0, 64, 240, kClutPicture, kPicturePages[1]};
        images[19] = {0, 0, 256, 240, kClutPairA, page4(8, 0)};
        images[20] = {0, 0, 64, 240, kClutPairA, page4(11, 0)};
        images[22] = {64, 0, 64, 240, kClutPairB, page4(11, 0)};
        images[23] = {0, 0, 256, 240, kClutPairB, page4(9, 0)};
        for (u16 k = 0; k < 3; ++k) images[56 + k] = {0, 0, 256, 240, u16(kClutSlide + k), page4(u16(8 + k), 0)};
        // The sprite screen: its labels and panels in pages 13 and 14, and
        // the backdrop's two parts (the left 64 texels beside the right 256).
        images[2] = {0, 0, 64, 64, kClutScreen, page4(14, 0)};
        images[3] = {0, 0, 200, 64, kClutScreen, page4(13, 0)};
        for (u8 k = 0; k < 4; ++k) images[24 + k] = {0, u8(64 + 16 * k), 256, 16, kClutScreen, page4(13, 0)};
        for (u8 k = 0; k < 4; ++k) images[28 + k] = {0, u8(64 + 16 * k), 160, 16, kClutScreen, page4(14, 0)};
        images[32] = {0, 0, 64, 240, kClutBackdrop, kPicturePages[1]};
        images[33] = {0, 0, 256, 240, kClutBackdrop, kPicturePages[0]};
        images[34] = {0, 128, 160, 16, kClutScreen, page4(14, 0)};
        images[46] = {128, 192, 128, 32, kClutScreen, page4(13, 0)};
        images[49] = {0, 192, 128, 48, kClutPanels, page4(13, 0)};
        images[50] = {0, 144, 192, 48, kClutPanels, page4(14, 0)};
        images[51] = {0, 128, 256, 64, kClutPanels, page4(13, 0)};
        images[52] = {64, 0, 64, 64, kClutPanels, page4(14, 0)};
    }
};

constexpr ImagesA kImagesA;

}  // namespace

const EndingSpriteRow (&g_ending_rows_a)[kEndingRowsA] = g_rows_a.rows;
const SpriteImage (&g_ending_images_a)[kEndingImagesA] = kImagesA.images;

// ---- Table B --------------------------------------------------------------------------
//
// The pictures of the ending after the final run (end1/end1.bin uploads
// them when its set loads; tools/ending_pictures.h writes the project's
// own): the epilogue's three 320 x 240 pictures as in table A, a 256-texel
// part in pages 8, 9 and 10 and a 64-texel part in page 11 at u 0, 64 and
// 128; the mosaic tile beside them in page 11; the grid tile in page 12;
// the two final pictures, 256 x 208, in pages 0x18 and 0x0F, clear of the
// layered background's 8-bit page 0x99 and of the fonts' pages (nothing
// loads the fonts again before the final results draw from them).

namespace {

// Script B of the epilogue's pairs.
constexpr ScriptStep kEpilogueLast[] = {show(), ramp(128, 1), wait(88), ramp(0, 1), hide()};
constexpr ScriptStep kEpilogueMiddle[] = {show(), ramp(128, 15), wait(60), ramp(0, 15), hide()};
constexpr ScriptStep kEpilogueFirst[] = {hide(), show(), ramp(128, 15), wait(75), ramp(0, 10), hide()};
StepScriptWords<kEpilogueLast> g_epilogue_last;
StepScriptWords<kEpilogueMiddle> g_epilogue_middle;
StepScriptWords<kEpilogueFirst> g_epilogue_first;

struct RowsB {
    EndingSpriteRow rows[kEndingRowsB] = {};
    RowsB() {
        constexpr u16 kWhite = kEndingWhiteSecondPass | 1;
        const RowEntry entries[] = {
            {0, kWhite, 96, 3, 256, g_at_left.start(), g_epilogue_last.start()},
            {1, kWhite, 96, 4, 256, g_at_right.start(), g_epilogue_last.start()},
            {2, kWhite, 128, 5, 256, g_at_far_left.start(), g_epilogue_middle.start()},
            {3, kWhite, 128, 6, 256, g_at_middle.start(), g_epilogue_middle.start()},
            {4, kWhite, 160, 7, 256, g_at_left.start(), g_epilogue_first.start()},
            {5, kWhite, 160, 8, 256, g_at_right.start(), g_epilogue_first.start()},
            {8, 1, 224, 12, 256, g_slide.start(), nullptr},
            {9, 1, 224, 13, 256, g_slide.start(), nullptr},
        };
        for (const RowEntry& s : entries) rows[s.row] = row_of(s);
    }
};

const RowsB g_rows_b;

struct ImagesB {
    SpriteImage images[kEndingImagesB] = {};
    constexpr ImagesB() {
        images[kEndingGridTileImage] = {0, 0, 80, 18, kEndingClutGridTile, page4(12, 0)};
        for (u16 k = 0; k < 3; ++k) {
            const u16 clut = u16(kEndingClutEpilogue + k);
            const SpriteImage wide = {0, 0, 256, 240, clut, page4(u16(8 + k), 0)};
            const SpriteImage narrow = {u8(64 * k), 0, 64, 240, clut, page4(11, 0)};
            // The second picture has its narrow part on the left.
            images[3 + 2 * k] = k == 1 ? narrow : wide;
            images[4 + 2 * k] = k == 1 ? wide : narrow;
        }
        images[kEndingMosaicImage] = {192, 0, 64, 64, kEndingClutMosaic, page4(11, 0)};
        images[12] = {0, 0, 256, 208, kEndingClutFinal, page4(8, 1)};
        images[13] = {0, 0, 256, 208, u16(kEndingClutFinal + 1), page4(15, 0)};
    }
};

constexpr ImagesB kImagesB;

}  // namespace

const EndingSpriteRow (&g_ending_rows_b)[kEndingRowsB] = g_rows_b.rows;
const SpriteImage (&g_ending_images_b)[kEndingImagesB] = kImagesB.images;
