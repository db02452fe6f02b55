// The ordering-table walk: once per frame it follows the frame's chain of
// ordering tables and packets (ot_tables.h, gpu_packets.h) and turns every
// packet into device drawing through the primitive drawers (gpu_draw.h), or
// carries the command packets out itself.
//
// Per call:
//   1. Age the texture cache; turn the video-memory writes since the last
//      walk into stale cache entries (they take effect here, so writes made
//      by this walk's IMAGE_LOAD and VRAM_MOVE packets count at the next).
//   2. Stop if a frame is being skipped (g_frame_skip) or drawing is off
//      (g_drawing_enabled): nothing is executed, not even IMAGE_LOAD.
//   3. If the current draw environment asks for a background clear, set the
//      context's clear colour (used by the next frame's clear; the walk
//      clears nothing).
//   4. Follow the links from the start link to the end mark. Ordering-table
//      entries (recognised by ot_is_table_entry) are passed over; every
//      packet is executed by its kind:
//        drawing kinds: texture lookup (textured kinds), bind_texture with
//          the entry or null, the kind's drawer. Textured polygons set
//          g_texture_page from their page word; sprites use it as it is.
//        IMAGE_LOAD: unbind; load the rectangle at offset 8 with the pixels
//          at offset 16.
//        DRAW_MODE: unbind; g_texture_page = word 1 & 0x9FF. With word 1 bit
//          25 set, the packet 8 bytes in is executed next, then the walk
//          goes on with the draw mode's own tag. A second packet that is
//          itself a chained draw mode is rejected (not executed).
//        DEPTH_CLIP: unbind; only its rectangle stays drawable until the end
//          of the walk (depth test on at the first one, the depth buffer
//          cleared to 0.0 outside the rectangle and 1.0 inside; every drawn
//          pixel has depth 0.0).
//        DRAW_OFFSET: the current draw environment's offset, taking effect
//          when that environment is next applied.
//        VRAM_MOVE: move_vram_rect.
//        any other kind: nothing, not even an unbind.
//   5. Turn the depth test off again if a DEPTH_CLIP turned it on.
//
// The walk cannot hang: after kWalkMaxSteps elements (far more than any real
// frame holds, so the chain must be cyclic or corrupt) it stops and says so
// once on the debug sink. A null link (a tag left cleared) ends the chain
// like the end mark and is also reported once. Both are faults of whatever
// built the chain; walk_faults() counts every one, so tests fail on them.
// Debug builds assert that every link points into memory game code may link
// (the low arena or static storage).
// Main thread only, inside the frame's scene.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

inline constexpr u32 kWalkMaxSteps = 1u << 18;

// The faults the walks have met since the program started: walks stopped
// at the step limit, and null links that ended a chain.
struct WalkFaults {
    u32 overlong;
    u32 null_links;
};
WalkFaults walk_faults();

// Address of the packet being executed (valid during a walk).
extern u32 g_current_packet;
// The texture region handed to the texture cache for the packet being
// drawn: always the whole 256 x 256 page.
extern VramRect g_texture_region;

// Walks from the link word at `start` (for a reversed table the address of
// its last entry, or of any link word leading into the chain).
void draw_ordering_table(PacketTag* start);
// Makes env the current draw environment without applying it, then walks.
void draw_ordering_table_with_env(PacketTag* start, DrawEnvironment* env);
// Drawing is synchronous here: returns 0 at once.
i32 wait_drawing_done(i32 mode);
// The draw-done callback is never called: ignores it and returns 0.
i32 set_draw_done_callback_stub(void (*callback)());
