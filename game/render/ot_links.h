// Ordering-table link helpers shared by all drawing code, and the step-script
// runner.
//
// Pushing packet P at the head of entry E: P's link word = E, E = &P. Packets
// pushed later into one entry are drawn earlier. A code byte (byte 7) of 0
// marks a packet that must not be drawn; 0xE1 is a draw-mode packet, whose
// governed primitive follows it 8 bytes later.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr u8 kDrawModeCode = 0xE1;

void ot_link_if_drawable(PacketTag* entry, void* packet);
PacketTag* ot_link_value(PacketTag* entry, void* first, void* last);
PacketTag* ot_link_draw_mode_pair(PacketTag* entry, void* first, void* last);
void ot_link_draw_mode_pair_b(PacketTag* entry, void* packet, u32 tag_word);
void ot_link_pair(PacketTag* entry, void* packet);
void ot_link_triple(PacketTag* entry, void* packet);
void ot_chain_pairs(void* a, void* b);
// set_link_word at an address of its own.
void set_link_word_copy2(PacketTag* p, u32 q);
i32 set_link_word_true(PacketTag* p, u32 q);

// ---- Ordering-table entry bounds -------------------------------------------
// Depth-biased model drawing moves the table pointer by up to 256 entries
// either way; while it does, every model link is kept inside the real table
// by clamping the entry to these bounds (inclusive). Outside a biased draw
// the bounds are open.
struct OtLinkBounds {
    PacketTag* first = nullptr;
    PacketTag* last = nullptr;
};
extern OtLinkBounds g_ot_link_bounds;

// The entry `index` of `ot`, clamped to the bounds of a biased draw.
inline PacketTag* ot_entry(PacketTag* ot, u32 index) {
    PacketTag* e = ot + index;
    if (g_ot_link_bounds.first) {
        if (e < g_ot_link_bounds.first) return g_ot_link_bounds.first;
        if (e > g_ot_link_bounds.last) return g_ot_link_bounds.last;
    }
    return e;
}

// ---- Step scripts ----------------------------------------------------------

struct StepScriptCursor;
// A step: nonzero = call the (possibly replaced) current step again at once.
using StepFunction = i32(StepScriptCursor* cursor, void* owner);

// The fields of the stage code's cursor that the runner uses.
struct StepScriptCursor {
    Fn32<StepFunction> step;        // current step, null when none
    Ptr32<Fn32<StepFunction>> script;  // next entry of a null-terminated list
    u8 flags;                       // bit 0 cleared whenever a step starts
};
static_assert(offsetof(StepScriptCursor, script) == 4 && offsetof(StepScriptCursor, flags) == 8);

// Runs steps until one stays current (0) or the script ends (1).
i32 step_script_run(StepScriptCursor* cursor, void* owner);
// The same; a null script pointer also counts as ended.
i32 step_script_run_checked(StepScriptCursor* cursor, void* owner);
// The ending presentation's copy: without a script it returns 0.
i32 step_script_run_copy2(StepScriptCursor* cursor, void* owner);
