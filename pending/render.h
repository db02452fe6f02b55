// Placeholders of model rendering.
#pragma once
#include "host/types.h"

// Declares weighted morph routines over ShortVector arrays, of which only the blend takes a
// separate output.
void do_nothing_copy2();

struct ShortVector;
void vertex_morph_add(ShortVector* vertices, ShortVector* deltas, i32 n, i32 weight);
void vertex_morph_blend(ShortVector* out, ShortVector* base, ShortVector* deltas, i32 n, i32 weight);
