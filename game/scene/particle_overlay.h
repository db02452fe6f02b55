// The timed strip overlay that closes a sequence: for 300 frames the picture
// wobbles line by line while, from frame 60, thin strips of a texture band
// (rows 240-247 of texture page 11, with whatever palettes the owner has
// loaded) fall across the screen at a rising rate; a screen transition starts
// at frame 241 and the stage-end state is set to -1 at frame 300. One
// instance; its owners call the reset, then the step once a frame until it
// returns -1. The set-up runs once beforehand.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/transition.h"
#include "host/types.h"

// A strip's two chained sprites for one packet buffer: the left one at x
// -160, 256 wide, linked to the right one at x 96, 64 wide.
struct OverlaySpritePair {
    PacketSprite left, right;
};
struct OverlayStrip {
    u16 life;   // frames left; 0 = free
    u16 y;      // 8.8 fixed point: the high byte is the row
    u16 speed;  // 8.8 a frame
    u16 pad;
    OverlaySpritePair sprites[2];
};
static_assert(offsetof(OverlayStrip, sprites) == 8 && sizeof(OverlayStrip) == 88);

inline constexpr u32 kOverlayStrips = 60;
struct ParticleOverlay {
    OverlayStrip strips[kOverlayStrips];
    PacketDrawMode mode[2];
    PacketVramMove raster[2 * kRasterLinesPerBuffer];
    u16 frame;
    u16 rate;  // frames since frame 60
    i32 accumulator;
};
extern ParticleOverlay g_particle_overlay;

// Sets up the sprite pairs of every strip for both buffers, the draw-mode
// packets and the raster lines.
void particle_overlay_init();
// Every strip free, the counters and the accumulator 0.
void particle_overlay_reset();
// One frame: 0 while running, -1 once the frame counter has passed 300.
i32 particle_overlay_step();
