// The interstitial screens between stages: "LOADING FUNCTION DATA" and
// "GENERATING", shown over the frozen picture while the next stage loads.
//
// Each runs as a function task (kTaskCallOverlay) while g_interstitial_state
// is nonzero: four framed text blocks (the title plate and three rows) open
// their panels one after another and shimmer in, a sound recurs, and once
// the flow has set the state to 2 (the next stage is loaded) the rows fade
// out over 61 frames and the screen sets the state back to 0, hands the
// sound's fade-out to a small task (kTaskCallScript) and ends.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/panel.h"
#include "host/types.h"

inline constexpr u32 kInterstitialBlocks = 4;
inline constexpr u32 kBlockGlyphs = 32;

// InterstitialBlock::state.
enum BlockState : u8 { kBlockShowing = 0, kBlockClose = 1, kBlockFading = 10, kBlockDone = 11 };

struct InterstitialBlock {
    u32 mode[2][2];
    PacketSprite glyphs[2][kBlockGlyphs];  // the run, per buffer
    u16 page;
    i16 x, y;                // the panel's reference point
    i32 counter;             // frames; acts from 0
    i32 shimmer;             // the shimmer's step
    i32 count;               // glyphs in the run
    u16 clut;                // the shimmer's strip
    u8 shimmer_on;
    u8 state;                // BlockState
    u8 plate;                // the title plate (its grey pulses)
    i32 phase;               // the pulse's phase
    i32 fade;                // frames of the fade
};

struct InterstitialWork {
    InterstitialBlock blocks[kInterstitialBlocks];
    WindowPanel panels[kInterstitialBlocks];
};

// Task bodies (kTaskCallOverlay) and their sound fade-outs (kTaskCallScript).
void loading_screen_task(void* params, u32 arg);
void generating_screen_task(void* params, u32 arg);
void loading_screen_exit(void* params, u32 arg);
void generating_screen_exit(void* params, u32 arg);

// The parts of each screen: the title plate and the three rows set up in the
// work area; one frame of the title block (the plate, its panel and its
// pulse) and of the `count` row blocks with their panels.
void loading_screen_setup(InterstitialWork* work);
void generating_screen_setup(InterstitialWork* work);
void loading_title_step(InterstitialBlock* title, WindowPanel* panel);
void generating_title_step(InterstitialBlock* title, WindowPanel* panel);
void loading_rows_step(InterstitialBlock* rows, WindowPanel* panels, i32 count);
void generating_rows_step(InterstitialBlock* rows, WindowPanel* panels, i32 count);
// The fade-out of a run of count glyphs at its step t (from 0): grey
// (60 - t) x 96 / 60, 0 once t is past 60.
void interstitial_row_fade(PacketSprite* run, i32 step, i32 count);

// The rows' texts by the next stage's id.
const char* loading_stage_name(i32 stage);
const char* generating_boss_name(i32 stage);
// The stage after the current one in the game's stage sequence (0 none).
i32 interstitial_next_stage();
