// The animated sprite: a textured quad stepped through a small script of
// frames, jumps and loops, scaled and rotated in 2D, linked into
// g_current_ot (packets indexed by g_packet_buffer_index). Sine and cosine
// come from g_sincos_table.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/ptr32.h"
#include "host/types.h"

// A frame (word 1 >= 1): CLUT, texture page, u0 | v0 << 8 (top-left texel),
// u1 | v1 << 8 (bottom-right texel), x | y << 8 (signed bytes: the top-left
// corner's offset), duration (the frame shows duration + 1 steps).
// An opcode (word 1 <= 0): word 0 the operand; word 1 -2 jump (operand
// entries from this one), -3 set the loop counter, -4 loop (counter - 1;
// while not 0 jump like -2); any other value ends the script.
struct AnimScriptEntry {
    i16 w[6];
};
static_assert(sizeof(AnimScriptEntry) == 12);

inline constexpr i16 kAnimJump = -2;
inline constexpr i16 kAnimSetLoop = -3;
inline constexpr i16 kAnimLoop = -4;

// Flags.
inline constexpr u8 kAnimCull = 0x02;         // off-screen sprites are not linked
inline constexpr u8 kAnimCornerTable = 0x04;  // corners from a rotation corner table

// Four corners (x, y), in packet corner order.
struct AnimCorners {
    i16 xy[4][2];
};

struct AnimSprite {
    Ptr32<const AnimScriptEntry> script;
    PacketFT4 quads[2];
    union {
        i16 box[4];                        // x0, y0, x1, y1
        Ptr32<const AnimCorners> corners;  // with kAnimCornerTable
    };
    i16 timer;
    u8 new_frame;
    u8 flags;
    i16 loop_counter;
};
static_assert(offsetof(AnimSprite, quads) == 4 && offsetof(AnimSprite, box) == 84 &&
              offsetof(AnimSprite, timer) == 92 && offsetof(AnimSprite, flags) == 95 &&
              offsetof(AnimSprite, loop_counter) == 96);

void anim_sprite_init(AnimSprite* sprite, const AnimScriptEntry* script);
// The sprite's mode byte (flags: kAnimCull, kAnimCornerTable; some owners
// keep their own bit 0 there) and its corner table (rows of the four
// corners' offsets, read instead of the frame's box with kAnimCornerTable).
void sprite_anim_set_mode(AnimSprite* sprite, u8 mode);
void sprite_anim_set_table(AnimSprite* sprite, const AnimCorners* table);
// position: screen x, y; scale 4.12; rotation 65,536 a turn (or, with the
// corner table, 1 + the table entry). Returns 0 drawn, 1 the script ended,
// 2 culled.
i32 sprite_anim_step(AnimSprite* sprite, const i16 position[2], i32 ot_entry, u16 scale, i16 rotation);

// For sprites drawn with their own geometry. sprite_quad_init fills both
// quads' texture words (and, outside the corner-table mode, the box) from
// the frame row the script points at, and clears the countdown and the
// changed flag. sprite_anim_advance is sprite_anim_step's script step
// alone: the current buffer's quad gets its frame's texture words, nothing
// is placed or linked; 1 when the script ended, else 0.
void sprite_quad_init(AnimSprite* sprite);
i32 sprite_anim_advance(AnimSprite* sprite);
