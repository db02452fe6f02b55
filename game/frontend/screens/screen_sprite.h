// The plain sprites of the menu and results screens: a draw-mode packet and
// one sprite (SpriteEntry), set from a sprite row and linked into an entry
// of an ordering table, draw mode first. One entry per display buffer.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/sprite_pair.h"
#include "host/types.h"

inline constexpr u32 kSemiTransparent = 0x01000000u;  // in a colour word: drawn semi-transparent

// Image, page and colour (a grey level, kSemiTransparent for blending).
void screen_sprite_set(SpriteEntry* e, const SpriteImage& image, u32 colour);
// The colour word only (channels cut to multiples of 4, as the hardware).
void screen_sprite_colour(SpriteEntry* e, u32 colour);
// Top-left corner at (x, y).
void screen_sprite_link(SpriteEntry* e, PacketTag* entry, i32 x, i32 y);
// The buffer whose packets are built this frame.
u32 screen_buffer();
