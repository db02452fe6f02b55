// The last two screens of the ending after the final run.
//
// The epilogue: a frame counter t from -120 to 480 (600 frames). The screen
// starts white behind an opaque white panel; at t = -20 the panel falls away
// and the glow overlay starts; the three picture pairs of table B show from
// t = 60, 150 and 240 inside 16-pixel letterbox bars; from t = 330 the
// layered background and the particle cloud run while the background's
// colour row cross-fades over 110 frames; from t = 450 the tile mosaic
// flickers until the music stops at t = 480.
//
// The final pictures: table B's two full pictures over 810 frames.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/frontend/presentation/ending_kit.h"
#include "host/types.h"

// ---- The glow overlay ---------------------------------------------------------------

// One additive gouraud quad over the picture area; its top-left and
// bottom-right corners brighten by one grey level a frame from the start,
// the other two from 50 frames later, up to 255.
inline constexpr i32 kGlowSecondDelay = 50;

struct GlowOverlay {
    PacketG4 quad[2];
    PacketDrawMode mode[2];
    u8 state;    // 0 off, 1 first corners, 2 all corners
    u8 grey[2];  // top-left and bottom-right; the other two
    u8 pad;
};

void glow_overlay_init(GlowOverlay* glow);
void glow_overlay_start(GlowOverlay* glow);
void glow_overlay_step(GlowOverlay* glow);

// ---- The palette cross-fade ---------------------------------------------------------

// The layered background's colour row (x 768, y 306) moves from its own
// colours to those of the row below over 110 frames.
inline constexpr i32 kPaletteFadeFrames = 110;
inline constexpr i16 kPaletteFadeRow = 306;
inline constexpr u16 kPaletteFadeAngles[3] = {576, 0, 62464};

struct PaletteFade {
    u16 saved[2][256];  // rows 306 and 307 as they were at set-up
    u16 row[256];       // the row being loaded
    i16 frame;
    u8 state;  // 0 off, 1 fading, 2 faded
    u8 pad;
};

void palette_fade_init(PaletteFade* fade);
// Starts the layered background and the particle cloud, turns the camera
// and starts the cross-fade.
void palette_fade_start(PaletteFade* fade);
void palette_fade_step(PaletteFade* fade);
void palette_fade_stop(PaletteFade* fade);

// ---- The tile mosaic ---------------------------------------------------------------

// 5 x 4 tiles of 64 pixels (table B's image 11) over the whole screen; while
// on, the tile's 16 colours (x 800, y 308) are reloaded every frame in a new
// random order.
inline constexpr i32 kMosaicColumns = 5, kMosaicRows = 4;
inline constexpr i32 kMosaicTiles = kMosaicColumns * kMosaicRows;
inline constexpr i32 kMosaicTries = 20;

struct TileMosaic {
    EndingSprite tiles[kMosaicTiles];
    u8 on;
    u8 pad[3];
    u16 saved[16];
    u16 loading[16];
};

// The mosaic's own copy of the opening's xorshift generator; its state
// starts at zero with the program and is never reset.
extern u32 g_mosaic_random_state;
i32 mosaic_random();
// The order of one frame: for each entry up to 20 draws of a colour not
// taken yet (the draw's top four bits), else the lowest one left.
void tile_mosaic_shuffle(const u16 saved[16], u16 out[16]);
void tile_mosaic_init(TileMosaic* mosaic);
void tile_mosaic_on(TileMosaic* mosaic);
void tile_mosaic_off(TileMosaic* mosaic);
void tile_mosaic_step(TileMosaic* mosaic);

// ---- The screens --------------------------------------------------------------------

inline constexpr i32 kEpilogueStart = -120, kEpilogueEnd = 480;
inline constexpr i32 kEpilogueSprites = 8;  // table B rows 8, 9, 0 - 5
inline constexpr i32 kFinalPicturesFrames = 810;

struct EpilogueWork {
    Letterbox letterbox;
    FadePanel fade;
    GlowOverlay glow;
    EndingSprite sprites[kEpilogueSprites];
    PaletteFade palette;
    TileMosaic mosaic;
    i32 t;
};

struct FinalPicturesWork {
    EndingSprite pictures[2];
    FadePanel fade;
    i32 t;
};
