// The pieces every ending screen shares: sprites driven by two step
// scripts each (the stage code's cursors and runner), the ending's fade
// panel, the letterbox with the picture-area bounds it sets, the sprite and
// image tables, and the record of the screen that runs, so that a skip that
// ends the ending from outside frees what that screen owns.
//
// Steps read their operands on their first run and, but for the waits,
// ramps and sine moves, finish at once; the runner then goes on with the
// next step in the same frame. Sprites start inactive and are shown with
// ending_sprite_show.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/sprite_pair.h"
#include "game/frontend/presentation/presentation_kit.h"
#include "game/render/ot_links.h"
#include "host/ptr32.h"
#include "host/types.h"

// A cursor with the locals of the ending's steps. The common wait keeps its
// count in the word right after the cursor.
struct EndingScriptCursor {
    StepScriptCursor cursor;
    i32 count;  // waits, ramps and sine moves
    i16 value, delta;
    i16 start;  // the sine moves' x0 or y0
    i16 amplitude;
    i16 frames;
    u8 target;
    u8 pad;
};
static_assert(offsetof(EndingScriptCursor, count) == 12 && sizeof(EndingScriptCursor) == 28);

struct EndingSprite {
    SpritePair pair;
    EndingScriptCursor a, b;
    i16 x, y;
    i16 scale;
    u8 brightness;
    u8 flags;  // bit 0 hidden
    u8 active;
    u8 pad[3];
};
static_assert(sizeof(EndingSprite) == 192);

// A row of a sprite table: as the opening's rows, with the stage code's
// script words.
struct EndingSpriteRow {
    u16 sprite_flags;
    u8 brightness;
    u8 factor;
    u8 image;
    u8 unused;
    i16 scale;
    Ptr32<Fn32<StepFunction>> script_a;  // null = none
    Ptr32<Fn32<StepFunction>> script_b;
};
static_assert(sizeof(EndingSpriteRow) == 16);

inline constexpr i32 kEndingRowsA = 71;
inline constexpr i32 kEndingImagesA = 59;
extern const EndingSpriteRow (&g_ending_rows_a)[kEndingRowsA];
extern const SpriteImage (&g_ending_images_a)[kEndingImagesA];
// The colour tables of the pictures (16 colours each at x 832 + 16 k, y 310;
// the credits' loaded picture: 256 colours at x 768, y 307).
inline constexpr u16 kEndingClutPairs = 0x4DB4;   // three pairs, then the closing pictures
inline constexpr u16 kEndingClutSlides = 0x4DB8;  // the slideshow's three
inline constexpr u16 kEndingClutPicture = 0x4CF0;
// The sprite screen's: labels, panels (at x 944 and 960, y 310) and its
// 8-bit backdrop (256 colours at x 768, y 308).
inline constexpr u16 kEndingClutScreen = 0x4DBB;
inline constexpr u16 kEndingClutBackdrop = 0x4D30;

// Table B, the pictures of the ending after the final run: the tile of the
// camera sequence's grid (image 0), the epilogue's three picture pairs
// (rows 0-5), the mosaic tile (image 11) and the two final pictures (rows 8
// and 9). Bit 15 of a row's sprite flags gives the sprite's second pass the
// all-white colour row (x 768, y 309) in both buffers.
inline constexpr i32 kEndingRowsB = 10;
inline constexpr i32 kEndingImagesB = 14;
extern const EndingSpriteRow (&g_ending_rows_b)[kEndingRowsB];
extern const SpriteImage (&g_ending_images_b)[kEndingImagesB];
inline constexpr u16 kEndingWhiteSecondPass = 0x8000;
inline constexpr u16 kEndingClutWhite = 0x4D70;  // x 768, y 309
inline constexpr i32 kEndingGridTileImage = 0, kEndingMosaicImage = 11;
// The colour tables of table B's pictures: the three epilogue pictures and
// the grid tile at x 832 + 16 k, y 310, the final pictures after them; the
// mosaic tile's 16 colours at x 800, y 308.
inline constexpr u16 kEndingClutEpilogue = 0x4DB4;
inline constexpr u16 kEndingClutGridTile = 0x4DB7;
inline constexpr u16 kEndingClutFinal = 0x4DB8;
inline constexpr u16 kEndingClutMosaic = 0x4D32;

// The step set (owner: the EndingSprite).
i32 ending_step_set(StepScriptCursor* cursor, void* sprite);             // x, y, brightness
i32 ending_step_or_flags(StepScriptCursor* cursor, void* sprite);        // mask
i32 ending_step_and_flags(StepScriptCursor* cursor, void* sprite);       // mask
i32 ending_step_or_sprite_flags(StepScriptCursor* cursor, void* sprite);   // mask
i32 ending_step_and_sprite_flags(StepScriptCursor* cursor, void* sprite);  // mask
i32 ending_step_script_b(StepScriptCursor* cursor, void* sprite);        // script
i32 ending_step_sine_y(StepScriptCursor* cursor, void* sprite);          // amplitude, frames
i32 ending_step_sine_x(StepScriptCursor* cursor, void* sprite);          // amplitude, frames
i32 ending_step_ramp(StepScriptCursor* cursor, void* sprite);            // target, frames

// Sprite from row `row` of table A (inactive).
void ending_sprite_init(EndingSprite* sprite, i32 row);
// Sprite from row `row` of table B (inactive).
void ending_sprite_init_b(EndingSprite* sprite, i32 row);
void ending_sprite_init_from(EndingSprite* sprite, const EndingSpriteRow* row, const SpriteImage* images);
void ending_sprite_show(EndingSprite* sprite);
// Restarts script A on another script.
void ending_sprite_restart_a(EndingSprite* sprite, Fn32<StepFunction>* script);
void ending_sprite_hide(EndingSprite* sprite);
// Runs both scripts and draws; bit 0 / bit 1: script A / B still running.
i32 ending_sprite_step(EndingSprite* sprite);

// ---- The fade panel ------------------------------------------------------------

// States beyond the kit's: 0 hold (opaque at the current grey), 1 and 2
// fade from white (opaque, falling by 1,092 a frame).
inline constexpr u8 kEndingFadeHold = 0, kEndingFadeFromWhite = 1;
inline constexpr u16 kEndingWhiteStep = 1092;

void ending_fade_init(FadePanel* panel);
void ending_fade_start_out(FadePanel* panel, i32 frames);
void ending_fade_start_in(FadePanel* panel, i32 frames);
void ending_fade_start_white_in(FadePanel* panel, i32 frames);
void ending_fade_hold(FadePanel* panel);
void ending_fade_from_white(FadePanel* panel);
void ending_fade_off(FadePanel* panel);
// Draws between the picture-area bounds.
void ending_fade_step(FadePanel* panel);

// ---- The letterbox -------------------------------------------------------------

// The picture area that the letterbox leaves, shared with the fade panels.
struct PictureArea {
    i16 top, bottom, height;
};
extern PictureArea g_picture_area;

struct Letterbox {
    PacketTile bars[2][2];   // [buffer][top, bottom]
    PacketG4 strips[2][2];   // [buffer][top, bottom]
    PacketDrawMode mode[2];  // subtractive, for the strips
    i16 top_edge, bottom_edge;
    i16 counter1, counter2;
    u8 active;
    u8 fixed;  // 16-pixel bars, no animation
    u8 pad[2];
};

inline constexpr i32 kLetterboxSteps = 40;
inline constexpr i32 kLetterboxSecondFrom = 20;

void letterbox_init(Letterbox* box);
void letterbox_start(Letterbox* box);
void letterbox_step(Letterbox* box);
void letterbox_open_full(Letterbox* box);
void letterbox_fix(Letterbox* box);
// The bars' height at animation step c (0 .. 39): 0 .. 15 pixels.
i32 letterbox_bar(i32 c);

// ---- The running screen ----------------------------------------------------------

// A screen names its work area and what frees it while it runs; a skip that
// kills the ending's task then frees it through ending_screen_release.
using EndingRelease = void(void* work);
void ending_screen_begin(void* work, EndingRelease* release);
// The screen has freed its work itself.
void ending_screen_end();
// The work area of the screen that is running (null when none).
void* ending_screen_work();
// After the ending's task was killed from outside: frees the work of the
// screen that was running, if any.
void ending_screen_release();
