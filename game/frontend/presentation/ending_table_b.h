// The image table of the first ending's sprites (table B): its pictures
// live in end1/end1.bin, which the first ending's resource set uploads.
// Image 0 is the tile of the camera sequence's grid.
#pragma once
#include "game/draw2d/sprite_pair.h"
#include "host/types.h"

inline constexpr i32 kEndingImagesB = 14;
inline constexpr u32 kEndingImageGridTile = 0;
extern const SpriteImage (&g_ending_images_b)[kEndingImagesB];
