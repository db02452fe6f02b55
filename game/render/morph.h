// Morph buffers: per-object copies of a model's vertices and normals that
// morphing objects blend or accumulate deltas into.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

// Allocates n and m 8-byte vectors (mem_alloc_words); on any failure frees
// what it took, leaves *a null and returns 1. 0 on success.
i32 morph_buffers_alloc(ShortVector** a, u32 n, ShortVector** b, u32 m);
void morph_buffers_copy(ShortVector* a, const ShortVector* source_a, u32 n,
                        ShortVector* b, const ShortVector* source_b, u32 m);
// out[start + i] = base[start + i] + deltas[i] x weight / 4096 for count
// vectors; nothing when count is 0.
void morph_apply(ShortVector* out, ShortVector* base, ShortVector* deltas, i32 count, i32 start,
                 i32 weight);
// vertices[start + i] += deltas[i] x weight / 4096; nothing when count or
// weight is 0.
void morph_accumulate(ShortVector* vertices, ShortVector* deltas, i32 count, i32 start,
                      i32 weight);
void morph_buffers_free(ShortVector** a, ShortVector** b);
