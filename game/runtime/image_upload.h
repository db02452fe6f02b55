// Uploads of one console image into video memory.
#pragma once
#include "host/types.h"

// Reads one image from the size bytes at `image` and uploads its pixel
// rectangle and, when it has one, its colour table (keeping the texture
// cache). 1 when an image was read and placed, 0 at the end of the data or
// on damaged data (image_reader_status() tells which), and also when a
// rectangle reaches outside video memory (only what lies inside is written).
i32 tim_load(const void* image, u32 size);
// The same, but a rectangle placed at row 512 or below is skipped, which is
// not a failure (the texture packs use it).
i32 tim_load_alt(const void* image, u32 size);
