// Placeholders of the console graphics library (Lib_VA2DA/Code/LibApi).
#pragma once
#include "host/types.h"

// Geometry unit: the stored screen-offset words (pixels x 65536).
void get_screen_offset(i32* x, i32* y);
// Texture cache: releases every cached texture.
void texture_cache_flush();
