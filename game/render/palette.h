// Palette patches of built models and the small records that drive them.
//
// A textured packet names its CLUT (a palette row in video memory) in the
// high half of its uv+CLUT word (the u16 at byte 14 of the packet, as y x 64
// + x / 16). Objects change the look of a built model without rebuilding it
// by rewriting those fields in one packet buffer or both: hit flashes switch
// parts to the CLUT one row further down (CLUT + 64), damage levels pick one
// of eight CLUT rows, and palettes themselves can be faded. Untextured
// groups are never touched; an instance without a packet buffer is left
// alone.
//
// Pair lists are u32 words {first (low half), second (high half)} ended by
// a zero word. Part lists are i8 indexes into an array of consecutive
// instances, ended by a negative byte.
#pragma once
#include "game/render/model.h"
#include "host/ptr32.h"

// Field runs: `count` u16 fields `stride` bytes apart.
void packet_field_fill(u16* field, u32 stride, u32 count, u16 value);
void packet_field_replace(u16* field, u32 stride, u32 count, u16 from, u16 to);
// A field equal to a pair's first value becomes its second (the first
// matching pair in list order); unpatch is the reverse.
void packet_clut_patch(u16* field, u32 stride, u32 count, const u32* pairs);
void packet_clut_unpatch(u16* field, u32 stride, u32 count, const u32* pairs);
// field = source (+ add), the source stepping source_stride bytes.
void packet_field_copy(u16* field, u32 stride, u32 count, const u16* source, u32 source_stride);
void packet_field_copy_add(u16* field, u32 stride, u32 count, const u16* source, u32 source_stride, i32 add);

// In the packets of buffer b (both layouts).
void model_set_clut(ModelInstance* instance, u16 clut, u32 buffer);
void model_patch_clut(ModelInstance* instance, const u32* pairs, u32 buffer);
void model_unpatch_clut(ModelInstance* instance, const u32* pairs, u32 buffer);
void model_replace_clut(ModelInstance* instance, u16 from, u16 to, u32 buffer);
// Every textured packet gets its primitive record's own CLUT back (plus
// offset), walking the groups and the records together.
void model_restore_clut(ModelInstance* instance, u32 buffer);
void model_shift_clut(ModelInstance* instance, u32 buffer, i32 offset);

// Hit flash of the listed parts with the pair {clut, clut + 64}: with state
// < 0 and on, the parts are patched in the current buffer and state becomes
// that buffer's index; once on is 0 and that buffer is current again they
// are unpatched there and state returns to -1. So the flash shows on every
// second frame while hit, and no buffer keeps it after.
void model_parts_flash(i16* state, ModelInstance* parts, i32 on, u16 clut, const i8* part_list);
void model_parts_flash_pairs(i16* state, ModelInstance* parts, i32 on, const u32* pairs, const i8* part_list);
// Any flash CLUT of the listed parts returns to clut, in both buffers.
void model_parts_set_clut(ModelInstance* parts, u16 clut, const i8* part_list);

// Damage shading: one of eight CLUT rows, row r at r x 64 + 0x4030 (video
// memory rows 256..263 at x 768), row 7 - level x 7 / max kept to 0..7.
struct ClutLevel {
    u16 clut_in_use[2];  // per packet buffer
    u8 cleared;
    u8 row;
};
static_assert(sizeof(ClutLevel) == 6);
inline constexpr u16 kClutLevelBase = 0x4030;
void clut_level_init(ClutLevel* level_record, i32 level, i32 max);
void clut_level_set(ClutLevel* level_record, i32 level, i32 max);
// The buffer's packets move from the CLUT in use to the row's CLUT.
void clut_level_apply(ClutLevel* level_record, ModelInstance* instance, u32 buffer);

// A palette fade: palette B moves from A (step 0) toward B's first contents
// and back, |step| running 0, 1, .., n - 1, n - 1, .., 1, 0, 1, ..; each step
// is uploaded to the rectangle. Colours are 15-bit; a result of 0 (which
// would be transparent) becomes opaque black 0x8000.
struct ClutFade {
    Ptr32<u16> a;         // source colours
    Ptr32<u16> b;         // the target at first, then the colours shown
    i16 x, y, width, height;
    i16 step;
    i16 step_count;
    Ptr32<i16> deltas;    // 3 x count: red deltas, then green, then blue
    u8 state;             // 1 = deltas still to compute
};
static_assert(sizeof(ClutFade) == 28 && offsetof(ClutFade, deltas) == 20 && offsetof(ClutFade, state) == 24);
i32 clut_fade_init(ClutFade* fade, i16 x, i16 y, i16 count, u16* a, u16* b, i16* deltas, i16 step_count);
i32 clut_fade_step(ClutFade* fade);
// Uploads palette A to the rectangle.
i32 clut_fade_restore(ClutFade* fade);

// Blends two 15-bit colours channel by channel (red bits 0-4, green 5-9,
// blue 10-14): a + floor((b - a) * w / 4096) with w clamped to 0..4096, so
// a falling channel drops by at least 1 for any w above 0. Bit 15 is a's.
u16 color15_lerp(u16 a, u16 b, i16 w);
