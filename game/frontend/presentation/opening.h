// The attract loop's opening film: eighteen phases of scripted sprites,
// television noise, a percentage counter, fly-throughs of the ships with
// the green lattice, the title's palette development and a final approach
// that ends on a white screen; 2,127 frames when nothing fails.
//
// The film runs inside the calling task (opening_sequence returns when it is
// over) and reads no buttons. Its phases are state-function records in one
// work area: the runner calls a phase's state while it returns nonzero; a
// state of 0 ends the phase and lets the next one set up in the same frame;
// otherwise the frame is spent (deferred releases, one task_wait).
//
// Model packets and the noise dots may still sit in the ordering tables of
// the two frames before, so they are released through a queue three frames
// later. What a film holds (its work area, queued blocks and the models of
// the running phase) is on record in g_opening, so that a film whose task
// was killed (START during the attract loop) is cleaned up by
// opening_release_leftovers.
#pragma once
#include <cstddef>
#include "game/frontend/presentation.h"
#include "game/frontend/presentation/presentation_kit.h"
#include "game/render/model.h"
#include "host/ptr32.h"
#include "host/types.h"

// ---- The deferred-release queue ---------------------------------------------------

enum DeferredKind : u8 { kDeferredFree = 0, kDeferredBlock = 1, kDeferredModels = 2 };
inline constexpr u32 kDeferredSlots = 8;
inline constexpr u8 kDeferredFrames = 3;

struct DeferredFree {
    u8 kind;
    u8 frames_left;
    u8 count;  // model instances
    u8 pad;
    u32 pointer;  // address of the block or the first instance
};
static_assert(sizeof(DeferredFree) == 8);

void deferred_free_clear();
// Into the first free slot with three frames left; dropped when all are busy.
void deferred_free_queue(void* pointer, u8 kind, u8 count);
// Once a frame: counts every slot down and releases those that reach 0.
void deferred_free_step();
// Releases everything still queued at once.
void deferred_free_flush();
extern DeferredFree g_deferred_free[kDeferredSlots];

// ---- Phases ---------------------------------------------------------------------

struct OpeningPhase;
using OpeningPhaseState = i32(OpeningPhase* phase);

inline constexpr u8 kPhaseSetUp = 0x01;

struct OpeningPhase {
    Fn32<OpeningPhaseState> state;  // 0: the phase is over
    u8 flags;                       // bit 0: the state's first-run set-up is done
    u8 variant;                     // counter 0..5, model phase 0..1
    i16 frame;                      // frames of the current state, from 1
};
static_assert(sizeof(OpeningPhase) == 8);

// Calls the phase's state until it returns 0; false once the phase is over.
bool opening_phase_frame(OpeningPhase* phase);

// ---- The percentage counter ----------------------------------------------------------

inline constexpr u32 kCounterDigits = 9;
inline constexpr i32 kCounterFull = 100 << 16;  // 16.16 percent

struct OpeningCounter {
    OpeningPhase head;
    OpeningSprite labels[2];
    OpeningSprite digits[kCounterDigits];
    i32 value;  // 16.16 percent
    i32 step;
    i16 length;
    u8 full;    // reached 100 %: the digits blink
    u8 pad;
};

// 16.16 start values and lengths by variant.
inline constexpr u32 kCounterVariants = 6;
extern const i32 g_counter_start[kCounterVariants];
extern const i16 g_counter_length[kCounterVariants];

i32 opening_counter_setup(OpeningPhase* phase);
i32 opening_counter_run(OpeningPhase* phase);
// Places and draws the digit sprites for the value (1 when drawn).
void opening_counter_digits(OpeningCounter* counter);

// ---- The television noise -------------------------------------------------------------

struct NoiseDot {
    PacketTile1 dot[2];  // per buffer
    u32 seed[2];
};
static_assert(sizeof(NoiseDot) == 32);

struct NoiseDots {
    Ptr32<NoiseDot> dots;  // mem_alloc, or null
    i32 count;
    i16 x, y, w, h;
    PacketDrawMode mode[2][2];  // [buffer][additive, subtractive]
};

// False when the dots could not be allocated (nothing is drawn then).
bool noise_dots_init(NoiseDots* noise, i32 count, i32 x, i32 y, i32 w, i32 h);
void noise_dots_draw(NoiseDots* noise);

// ---- The title: palette development and tile grid --------------------------------------

inline constexpr u32 kTitleTiles = 52;

struct TileGrid {
    OpeningSprite tiles[kTitleTiles];
    u8 state;  // 0 nothing; 1 start; 2 growing; 4 close; 5 closed
    u8 pad;
    i16 count;
    i32 w, h;    // 8.8
    i32 vw, vh;  // 8.8 per frame
    PacketDepthClip whole[2], window[2];
};

void opening_tile_grid_init(TileGrid* grid);
void opening_tile_grid_start(TileGrid* grid);
void opening_tile_grid_step(TileGrid* grid);

// Sets colours 32k .. 32k + 31 of rows 257 and 270 (in the buffers) between
// the saved rows by weight (4.12).
inline constexpr u32 kPaletteRowColours = 256;
void opening_palette_band(u16* row257, u16* row270, const u16 (*saved)[kPaletteRowColours], i32 k, i32 weight);

// ---- The camera points ----------------------------------------------------------

inline constexpr u32 kModelParts = 8;

// The phase-18 path: four spline segments of five points.
struct CameraSegment {
    i32 start, end, frames;
};
inline constexpr u32 kFinalSegments = 4;
extern const CameraSegment g_final_segments[kFinalSegments];

// ---- The film ---------------------------------------------------------------------

// Image rows of the film's sprites.
inline constexpr u32 kOpeningImageRows = 82;
extern const OpeningImageRow* const g_opening_images;

// The file of the attract set whose kept words hold the compressed pictures
// behind an offset table.
inline constexpr i32 kOpeningPictureFile = 1;  // atrct/atrct.bin
enum OpeningPicture : u32 {
    kPicApproach,
    kPicFlyby,
    kPicExtraA,
    kPicExtraB,
    kPicRed,
    kPicBackdrop,
    kPicLettering,
    kPicCellSet1,                 // nine cells
    kPicCellSet2 = kPicCellSet1 + 9,   // eight
    kPicCellSet3 = kPicCellSet2 + 8,   // nine
    kOpeningPictures = kPicCellSet3 + 9,
};
static_assert(kOpeningPictures == 33);
// Loads picture n of the offset table (nothing when the file or entry is
// missing); true when it was there.
bool opening_picture_load(u32 n);

// What a running film holds; cleared when it ends.
struct OpeningHoldings {
    Ptr32<u8> work;
    Ptr32<ModelInstance> models;  // the running phase's instances
    u8 model_count;
    u8 lattice;  // a lattice task of the film is running
};
extern OpeningHoldings g_opening;

inline constexpr i32 kOpeningFrames = 2127;

