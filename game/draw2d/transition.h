// Screen transitions and raster effects: fades to and from black and white,
// two gradient wipes and three flash sequences run by one transition task
// with four slots; the per-line vertical wave of the displayed image; the
// ground bands that open and close a stage; the white flash; and the ease of
// the camera's eye pitch between stage phases.
//
// Sine and cosine here are the geometry library's (fixed_sin / fixed_cos,
// 4096 steps a turn); divisions truncate toward zero.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/ptr32.h"
#include "host/types.h"

// A draw-mode prim, a gouraud quad and a closing draw-mode prim, laid out
// as ot_link_triple expects (drawn in that order).
struct QuadBlock {
    u32 mode[2];
    PacketG4 quad;
    u32 closing[2];
};
static_assert(sizeof(QuadBlock) == 52 && offsetof(QuadBlock, quad) == 8 && offsetof(QuadBlock, closing) == 44);

// The packets of one slot for one ordering-table buffer. Types 0-3 and 6: a
// draw-mode prim and a tile. Types 4 and 5: the opening draw-mode prim, a
// gouraud quad and the closing draw-mode prim for page 0x1A.
union TransitionBlock {
    struct {
        u32 mode[2];
        PacketTile tile;
    } fade;
    QuadBlock wipe;
};
static_assert(sizeof(TransitionBlock) == 52 && offsetof(TransitionBlock, fade.tile) == 8);

struct FlashRow {
    u32 colour;  // r, g, b and the semi-transparency bit 0x02000000
    u32 blend;   // draw-mode bits; 0x20 = additive
};
struct FlashSequence {
    i32 frames;
    const FlashRow* rows;
};

// A slot state (the slot is its argument): 1 = call again at once, 0 =
// done for this frame. Object states share the type, so object_end can
// finish a slot.
using TransitionState = i32(void* slot);

struct TransitionSlot {
    Fn32<TransitionState> state;  // null = free
    u16 t;
    i16 length;
    u8 layer;
    u8 type;
    i16 requested_frames;
    Ptr32<const FlashRow> sequence;
    TransitionBlock block[2];
};
static_assert(offsetof(TransitionSlot, t) == 4 && offsetof(TransitionSlot, layer) == 8 &&
              offsetof(TransitionSlot, requested_frames) == 10 && offsetof(TransitionSlot, sequence) == 12 &&
              offsetof(TransitionSlot, block) == 16 && sizeof(TransitionSlot) == 120);

inline constexpr int kTransitionSlotCount = 4;
inline constexpr int kTransitionTypeCount = 7;

// The four slots, published by the transition task (null before it runs).
extern Ptr32<TransitionSlot> g_transition_slots;
// Set-up state of each type.
extern TransitionState* const g_transition_types[kTransitionTypeCount];
extern const FlashSequence g_flash_sequences[3];

// 0 none, 1 band glow or white flash running, 2 the ground bands hold the
// ground black. The root flow clears it at the end of a stage and a game.
extern u8 g_band_flag;

// Body of the transition task (kTaskTransition): clears the slots, then each frame runs every busy
// slot's state while it returns 1.
void transition_task(void* params, u32 arg);
// Takes the first free slot: 1, or 0 when the type is 7 or more or all four
// slots are busy. Layer 0 draws into entry 2 of g_top_ot, layer 1 into its
// entry 5, layer 2 into entry 5 of g_front_ot; others draw nothing.
i32 transition_start(i32 type, i32 frames, i32 layer);
// 0 when a busy slot has the same type and requested frames.
i32 transition_start_unique(i32 type, i32 frames, i32 layer);
// Every busy slot that has not finished takes transition_finish.
void transition_stop_all();
// Stores object_end as the state (the slot frees on the next frame); 0.
i32 transition_finish(TransitionSlot* slot);
// The wipes' corner colour: red = blue = c, green from the overflow above 255.
u32 transition_ramp_colour(i32 a, i32 angle);

// ---- Raster wave -----------------------------------------------------------
// 480 video-memory move packets, 240 per display buffer, each moving one
// 320-pixel line; the wave rewrites one buffer's lines and links them as one
// chain into an ordering-table entry.
inline constexpr int kRasterLinesPerBuffer = 240;
void raster_lines_init(PacketVramMove* packets);
void raster_wave_set(PacketVramMove* packets, i32 phase, i32 phase_step, i32 amplitude, i32 ramp_lines,
                     PacketTag* entry, i32 buffer);
void raster_wave_set_reversed(PacketVramMove* packets, i32 phase, i32 phase_step, i32 amplitude, i32 ramp_lines,
                              PacketTag* entry, i32 buffer);

// ---- Ground bands, white flash, pitch ease ---------------------------------
// Each starter creates a function task (kTaskCallScene; kTaskCallOverlay for
// the closing bands) that runs in the current frame, and returns at once.
void ground_bands_open_start();
void ground_bands_close_start();
void white_flash_start();
// An index of 9 or more does nothing.
void camera_pitch_ease_start(i32 preset);

inline constexpr int kPitchPresetCount = 9;
extern const u16 g_pitch_presets[kPitchPresetCount];

// Parameters of the ground-band task.
struct GroundBandParams {
    i32 mode;   // 0 opening, 1 closing
    i32 steps;  // N
};
// The six bands of each packet buffer (on the band task's stack).
struct GroundBands {
    QuadBlock band[2][6];
};
void ground_bands_task(void* params, u32 arg);
// Draws the six bands from the top colour to the bottom colour (r, g, b)
// into the main table, in the copy of g_packet_buffer_index.
void ground_bands_draw(GroundBands* bands, const u8 top[3], const u8 bottom[3], i32 semi_transparent);
void white_flash_task(void* params, u32 arg);
void camera_pitch_ease_task(void* params, u32 arg);
