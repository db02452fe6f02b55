// The scripts of the stages and their side tasks (task 18 or 20 bodies run
// with task_call), and the small approach helpers they step with.
//
// Frame numbers are values of g_stage_clock; a pair X / Y is the value in
// game mode 0 / 1. Side tasks that end kill themselves and wait 60 frames.
// All divisions truncate toward zero.
#pragma once
#include <array>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/enemies/kit/colour_fade.h"
#include "host/ptr32.h"
#include "host/types.h"

// ---- Scripts (task bodies; argument: the stage id) -----------------------------

void stage_script_1(void* params, u32 arg);
void stage_script_2(void* params, u32 arg);
void stage_script_3(void* params, u32 arg);
void stage_script_4(void* params, u32 arg);
void stage_script_5(void* params, u32 arg);  // returns after its last camera run
void stage_script_6(void* params, u32 arg);
void stage_script_8(void* params, u32 arg);
void stage_script_9(void* params, u32 arg);
// The ending's backdrop: set-up only, then it returns (the ending calls it
// directly with g_stage_id = 10 and drives the clock and camera itself).
void stage_script_10(void* params, u32 arg);
void stage_script_12(void* params, u32 arg);
void stage_script_13(void* params, u32 arg);
void stage_script_14(void* params, u32 arg);
void stage_script_15(void* params, u32 arg);  // returns after its last camera run
void stage_script_16(void* params, u32 arg);
void stage_script_19(void* params, u32 arg);

// ---- Stages 1, 2 and 3 ---------------------------------------------------------------

void stage1_clut_cycle_task(void* params, u32 arg);
void stage2_clut_cycle_task(void* params, u32 arg);
void lightning_task(void* params, u32 arg);
void lightning_image_task(void* params, u32 arg);
void palette_fade_task(void* params, u32 arg);
void ambient_crossfade_task(void* params, u32 arg);
void ambient_fade_out_task(void* params, u32 arg);

// Stage 2's camera: the turn (180 frames, summing to one turn), the dip
// (60 frames) and the sink of the hand-over (60 frames).
extern const std::array<u8, 180> g_stage2_turn_steps;
extern const std::array<u8, 60> g_stage2_dip_steps;
extern const std::array<u8, 60> g_stage2_sink_steps;

// Stage 2's eased light colour (mode 1): the current colour and its 16.16
// accumulators.
struct LightColourEase {
    i16 current[3];
    i32 accumulator[3];
};
extern LightColourEase g_light_colour_ease;
// Before until: each channel moves (target - current) / (until - now) of the
// way in 16.16; from until on it is the target.
void light_colour_ease(LightColourEase* ease, const i16 target[3], i32 now, i32 until);
// Before until: level (24.8) moves (target x 256 - level) / (until - now),
// held to 0 .. 0x100000; from until on it is target x 256 unheld. Returns
// level >> 8.
i32 level_approach(i32* level, i16 target, i32 now, i32 until);

// Stage 3's lightning: one flash of palette set 0 (a) or 1 (b) and its steps.
void lightning_image_prepare();
void lightning_flash_begin_a(i32 strength);
void lightning_flash_begin_b(i32 strength);
void lightning_flash_step_a(i32 now, i32 until);
void lightning_flash_step_b(i32 now, i32 until);
// Stage 3's palette fade-in.
void palette_fade_prepare();
void palette_fade_blackout();
void palette_fade_step(i32 now, i32 until);

// ---- Stages 4, 5, 6, 8 and 9 ------------------------------------------------------------

void stage4_fog_close_task(void* params, u32 arg);
void stage4_fog_open_task(void* params, u32 arg);
void stage4_clut_cycle_task(void* params, u32 arg);
void stage4_sound_swell_task(void* params, u32 arg);
void stage4_debris_task(void* params, u32 arg);
void stage5_frames_task(void* params, u32 arg);
void stage5_clut_swap_task(void* params, u32 arg);
void stage5_clut_restore_task(void* params, u32 arg);
void stage5_fog_tint_task(void* params, u32 arg);
void stage6_frames_task(void* params, u32 arg);

// Bit 0x10 of the settings' option flags, copied by stage 4: the palette
// cycle waits six frames more per step.
extern u8 g_stage4_slow_cycle;
// Stage 4's fog colour.
extern u8 g_stage4_fog_colour[4];  // and a fourth byte: fog colours are read as words
// Stage 5's clear-colour accumulators (16.16).
extern i32 g_stage5_clear_accumulators[3];

// Before until: accumulator (16.16) moves (target x 65536 - accumulator) /
// (until - now); from until on it is the target. Returns accumulator >> 16.
i32 value_approach(i32* accumulator, i32 target, i32 now, i32 until);
// Three channels toward a colour: while now != until each accumulator moves
// (channel x 65536 - accumulator) / (until - now), held to 0 .. 255 x 65536;
// at until each is the channel. out = the integer parts.
void colour_approach(i32 accumulators[3], const u8 colour[3], i32 now, i32 until, u8 out[3]);
// The same while now < until, held to 0 .. 0xFFFFFF.
void colour_approach_clear(i32 accumulators[3], const u8 colour[3], i32 now, i32 until, u8 out[3]);

// The twelve 16 x 64 images of stages 5 and 15 ((320 + 16 (k mod 4),
// 256 + 64 (k div 4)), shown at (320, 448)); stage 5's animation flag.
void stage5_frames_capture();
void stage6_frames_capture();
extern u8 g_stage5_animating;

// ---- Boss stages, the last stage and the ending's backdrop -----------------------------

void stage13_ring_task(void* params, u32 arg);
void stage14_clut_cycle_task(void* params, u32 arg);
void stage14_debris_task(void* params, u32 arg);
void stage15_image_cycle_task(void* params, u32 arg);
void stage15_images_prepare();

extern u8 g_stage13_ring_active;
extern u8 g_stage14_slow_cycle;

// One segment of the tunnel ring: the quad from anchor along edge and
// height, far = edge + height.
struct RingSegment {
    i32 anchor[3];
    ShortVector edge;
    ShortVector height;
    ShortVector far;
};
static_assert(sizeof(RingSegment) == 36);

// The texture rectangle of a segment: its top-left corner (32 x 128 texels).
struct RingTextureRow {
    u8 u, v;
};

struct TunnelRing {
    u16 count;
    u16 first;      // where the next visibility search starts
    u16 ot_entry;   // radius >> 4, held to 5 .. 4095
    Ptr32<u8> block;                 // the quads of both packet buffers, then the segments
    Ptr32<PacketFT4> quads[2];
    Ptr32<RingSegment> segments;
};
extern TunnelRing g_tunnel_ring;
extern const RingTextureRow g_ring_texture_rows[24];

// 1, or 0 when the block cannot be had.
i32 ring_build(TunnelRing* ring, i32 segments, i32 radius, i32 z1, i32 z0, const RingTextureRow* texture_rows);
void ring_draw(TunnelRing* ring);
void ring_free(TunnelRing* ring);

// The ending's palette pair: set & 1 selects the twelve rows copied out;
// restore loads them into the twelve restore rows.
void clut_set_store(i32 set);
void clut_set_restore();

// ---- Event tasks of stages 5 and 6 ----------------------------------------------------

void area5_flash_task(void* params, u32 arg);
void area6_lights_task(void* params, u32 arg);

// The flash's packets of one packet buffer: an opening draw-mode packet, a
// Gouraud quad over the whole picture and the closing draw-mode packet.
struct FlashHalf {
    u32 opening[2];
    PacketG4 quad;
    u32 closing[2];
};
struct FlashBlock {
    FlashHalf half[2];
};
void flash_quads_init(FlashBlock* block);
// colour: red in the low byte, then green and blue; page 0x20 adds, 0x40
// subtracts.
void flash_quads_draw(FlashBlock* block, u32 colour, u32 page);
extern FlashBlock g_flash_block;

struct LightSpinner {
    u16 angle;  // 4096 a turn
    i16 step;
};
// Light row `row` points along (0, cos, sin) of the angle at full strength;
// then the angle moves by the step.
void light_spin_step(LightSpinner* spinner, i32 row);
// Light colour column = colour x scale / 4096.
void light_colour_scaled(const i16 colour[3], i32 scale, i32 column);
