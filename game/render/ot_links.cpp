/*
 * Links drawing packets into ordering-table entries and runs scripts made of step functions. Some
 * of the link helpers skip packets with a zero code byte, others keep a draw-mode packet joined to
 * the primitive behind it. The script runner is separate: it keeps its position in the cursor, so
 * a script carries on where the previous call left it.
 */
#include "game/render/ot_links.h"

#include "Lib_VA2DA/Code/LibApi/ot_tables.h"

OtLinkBounds g_ot_link_bounds;

namespace {

u8 code_of(const void* packet) { return packet_head(packet)->code; }
u8* at(void* packet, u32 bytes) { return static_cast<u8*>(packet) + bytes; }

// Chains the draw-mode packet to the primitive it governs (8 bytes later)
// and links first..governed in front of the entry.
void link_through_governed(PacketTag* entry, void* first, void* mode) {
    void* governed = at(mode, 8);
    packet_head(mode)->tag = addr32(governed);
    ot_add_packet_run(entry, first, governed);
}

}  // namespace

void ot_link_if_drawable(PacketTag* entry, void* packet) {
    if (code_of(packet) != 0) ot_add_packet(entry, packet);
}

PacketTag* ot_link_value(PacketTag* entry, void* first, void* last) {
    return ot_add_packet_run(entry, first, last);
}

PacketTag* ot_link_draw_mode_pair(PacketTag* entry, void* first, void* last) {
    if (code_of(last) == kDrawModeCode) {
        link_through_governed(entry, first, last);
        return entry;
    }
    return ot_add_packet_run(entry, first, last);
}

void ot_link_draw_mode_pair_b(PacketTag* entry, void* packet, u32 tag_word) {
    // The top byte of tag_word has to exceed 1 for the packet to bring along the primitive 8 bytes
    // later; 0x01000000 links the draw-mode packet alone.
    if (code_of(packet) == kDrawModeCode && (tag_word >> 24) > 1) {
        link_through_governed(entry, packet, packet);
        return;
    }
    ot_add_packet(entry, packet);
}

void ot_link_pair(PacketTag* entry, void* packet) {
    // The later packet is pushed first, so the one at offset 0 ends up in front of it and is drawn
    // first.
    ot_link_if_drawable(entry, at(packet, 8));
    ot_link_if_drawable(entry, packet);
}

void ot_link_triple(PacketTag* entry, void* packet) {
    ot_link_if_drawable(entry, at(packet, 44));
    ot_link_if_drawable(entry, at(packet, 8));
    ot_link_if_drawable(entry, packet);
}

// Builds the chain a, a + 8, b, b + 8. The link of the last packet is left as it was, and no table
// entry is touched.
void ot_chain_pairs(void* a, void* b) {
    set_link_word(&packet_head(a)->tag, addr32(at(a, 8)));
    set_link_word(&packet_head(at(a, 8))->tag, addr32(b));
    set_link_word(&packet_head(b)->tag, addr32(at(b, 8)));
}

void set_link_word_copy2(PacketTag* p, u32 q) { set_link_word(p, q); }

i32 set_link_word_true(PacketTag* p, u32 q) {
    *p = q;
    return 1;
}

namespace {

i32 run_steps(StepScriptCursor* cursor, void* owner, bool null_script_ends) {
    for (;;) {
        if (!cursor->step) {
            if (!cursor->script) {
                if (null_script_ends) return 1;
            }
            const Fn32<StepFunction> next = *cursor->script;
            if (!next) return 1;  // stays on the end marker
            cursor->step = next;
            cursor->script = cursor->script.get() + 1;
            cursor->flags &= u8(~1u);
        }
        // A step that returns nonzero keeps a current step; should one clear
        // it anyway, the run moves on to the next step instead of calling null.
        while (cursor->step && cursor->step(cursor, owner) != 0) {
        }
        // A step finishes by clearing cursor->step and returning 0; the loop then starts the next
        // one within the same call.
        if (cursor->step) return 0;
    }
}

}  // namespace

i32 step_script_run(StepScriptCursor* cursor, void* owner) { return run_steps(cursor, owner, false); }

i32 step_script_run_checked(StepScriptCursor* cursor, void* owner) { return run_steps(cursor, owner, true); }

i32 step_script_run_copy2(StepScriptCursor* cursor, void* owner) {
    // Without a script even a current step is not called.
    return cursor->script ? run_steps(cursor, owner, false) : 0;
}
