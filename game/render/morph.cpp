/*
 * Keeps a pair of vector arrays for morphing, allocated, copied and freed together, and hands
 * ranges of them to the vertex_morph routines, which either rewrite the range from a base or add
 * to it in place.
 */
#include "game/render/morph.h"

#include "game/render/group_draw.h"
#include "game/runtime/heap.h"

namespace {

ShortVector* vec_at(ShortVector* base, i32 i) { return base + i; }

}  // namespace

i32 morph_buffers_alloc(ShortVector** a, u32 n, ShortVector** b, u32 m) {
    *a = static_cast<ShortVector*>(mem_alloc_words(n * 2));
    if (!*a) return 1;
    *b = static_cast<ShortVector*>(mem_alloc_words(m * 2));
    if (!*b) {
        mem_free(*a);
        *a = nullptr;
        return 1;
    }
    return 0;
}

void morph_buffers_copy(ShortVector* a, const ShortVector* source_a, u32 n, ShortVector* b,
                        const ShortVector* source_b, u32 m) {
    copy_words(a, source_a, i32(n * 2));
    copy_words(b, source_b, i32(m * 2));
}

void morph_apply(ShortVector* out, ShortVector* base, ShortVector* deltas, i32 count, i32 start,
                 i32 weight) {
    if (count == 0) return;
    // Only out and base move by start; deltas[0] already belongs to vector start.
    vertex_morph_blend(vec_at(out, start), vec_at(base, start), deltas, count, weight);
}

void morph_accumulate(ShortVector* vertices, ShortVector* deltas, i32 count, i32 start,
                      i32 weight) {
    if (count == 0 || weight == 0) return;
    // This adds to what is there, so the vertices need a fresh copy before a new set of deltas is
    // summed.
    vertex_morph_add(vec_at(vertices, start), deltas, count, weight);
}

void morph_buffers_free(ShortVector** a, ShortVector** b) {
    mem_free(*a);
    mem_free(*b);
    *a = nullptr;
    *b = nullptr;
}
