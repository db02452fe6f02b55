/*
 * Projects one triangle or quad, decides whether it is visible, and links its packet into the
 * ordering table at its average depth. A single template does the work for each packet form, and
 * the functions at the end fix the form and what is left in the draw context. Colours are not
 * touched here: the depths stored in the context are what a caller can use for them afterwards.
 * The projection results come back partly through the shared depth queue, so they must be read
 * before anything else is projected.
 */
#include "game/render/prim_link.h"

#include "game/render/model.h"
#include "game/render/ot_links.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/geometry.h"

namespace {

// What a call leaves in the context. AverageKeeping stores the average depth even for a dropped
// primitive. VertexKeeping stores the depth of each corner in any case, but the average only when
// linking. Plain stores just the average, and only when linking, so after a drop the context still
// holds an earlier primitive's value.
enum class Flavour { AverageKeeping, VertexKeeping, Plain };

void push(PacketTag* ot, u32 average, i32 shift, u32* packet) {
    // An average of 400 with shift 2 goes to entry 100, which ot_entry keeps inside the table
    // during a biased draw.
    ot_add_packet(ot_entry(ot, average >> shift), packet);
}

// KeepsWork: the flag word, then the cross product, go to the context's
// work word.
template <u32 Form, Flavour F, bool KeepsWork = false>
void prim_link(u32 index, i32 double_sided, i32 indexed, ShortVector* block, DrawContext* ctx, u32* slots,
               u32* packets, PacketTag* ot, i32 shift) {
    const bool ix = indexed != 0;
    const u32 slot_words = ix ? form_indexed_slot_words(Form) : form_slot_words(Form);
    const u32* slot = slots + index * slot_words;
    // Packets sit inside the slots, so they advance by the slot size and not by their own length.
    u32* packet = packets + index * slot_words;
    const DepthQueue& dq = g_depth_queue;

    ScreenXY s0, s1, s2;
    i32 cue;
    u32 flag;
    project_three(slot_vertex(slot, Form, ix, block, 0), slot_vertex(slot, Form, ix, block, 1),
                  slot_vertex(slot, Form, ix, block, 2), &s0, &s1, &s2, &cue, &flag);
    if constexpr (KeepsWork) ctx->work = flag;
    bool dropped = (flag & kPrimDropFlags) != 0;
    // A double-sided primitive skips the winding test. For the others a clip value of 0 or less, a
    // back-facing or zero-area triangle, drops it; a quad is judged by its first three corners.
    if (!dropped && double_sided == 0) {
        const i32 clip = normal_clip_packed(s0.packed(), s1.packed(), s2.packed());
        if constexpr (KeepsWork) ctx->work = u32(clip);
        dropped = clip <= 0;
    }

    if constexpr (form_vertex_count(Form) == 3) {
        // After three projections the corner depths are in SZ1 to SZ3; SZ0 is left over from
        // earlier work and must not enter the average.
        const u16 z0 = dq.SZ1, z1 = dq.SZ2, z2 = dq.SZ3;
        if constexpr (F == Flavour::VertexKeeping) {
            ctx->vertex_depths[0] = z0;
            ctx->vertex_depths[1] = z1;
            ctx->vertex_depths[2] = z2;
        }
        if (dropped) {
            if constexpr (F == Flavour::AverageKeeping) ctx->last_average_depth = u32(average_depth3(z0, z1, z2));
            return;
        }
        const u32 average = u32(average_depth3(z0, z1, z2));
        ctx->last_average_depth = average;
        push(ot, average, shift, packet);
        *form_xy(packet, Form, 0) = s0;
        *form_xy(packet, Form, 1) = s1;
        *form_xy(packet, Form, 2) = s2;
    } else {
        // The other flavours go on with a dropped quad, because the depths they keep need the
        // fourth corner.
        if (dropped && F == Flavour::Plain) return;
        // If the fourth corner is rejected below, the packet keeps these new corners beside its
        // old fourth one, but this call does not link it.
        if (!dropped) {
            *form_xy(packet, Form, 0) = s0;
            *form_xy(packet, Form, 1) = s1;
            *form_xy(packet, Form, 2) = s2;
        }
        ScreenXY s3;
        // This overwrites flag with the fourth corner's result alone, so the outcome for the first
        // three has to live on in dropped.
        project_vertex(slot_vertex(slot, Form, ix, block, 3), &s3, &cue, &flag);
        if constexpr (KeepsWork) {
            // A linked quad therefore leaves the fourth corner's flag word in work, while a
            // back-facing one leaves its clip value.
            if (!dropped) ctx->work = flag;
        }
        // The fourth projection has pushed the queue along by one, so corner 0 is now in SZ0.
        const u16 z0 = dq.SZ0, z1 = dq.SZ1, z2 = dq.SZ2, z3 = dq.SZ3;
        if constexpr (F == Flavour::VertexKeeping) {
            ctx->vertex_depths[0] = z0;
            ctx->vertex_depths[1] = z1;
            ctx->vertex_depths[2] = z2;
            ctx->vertex_depths[3] = z3;
        }
        if (dropped || (flag & kPrimDropFlags) != 0) {
            if constexpr (F == Flavour::AverageKeeping)
                ctx->last_average_depth = u32(average_depth4(z0, z1, z2, z3));
            return;
        }
        const u32 average = u32(average_depth4(z0, z1, z2, z3));
        ctx->last_average_depth = average;
        push(ot, average, shift, packet);
        *form_xy(packet, Form, 3) = s3;
    }
}

}  // namespace

// The flat forms F3, FT3, F4 and FT4 keep one average depth, which is set even if the primitive
// was dropped.
void prim_link_f3(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o, i32 h) {
    prim_link<kFormF3, Flavour::AverageKeeping>(i, d, x, b, c, s, p, o, h);
}
void prim_link_ft3(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o, i32 h) {
    prim_link<kFormFT3, Flavour::AverageKeeping>(i, d, x, b, c, s, p, o, h);
}
void prim_link_f4(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o, i32 h) {
    prim_link<kFormF4, Flavour::AverageKeeping>(i, d, x, b, c, s, p, o, h);
}
void prim_link_ft4(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o, i32 h) {
    prim_link<kFormFT4, Flavour::AverageKeeping>(i, d, x, b, c, s, p, o, h);
}
// The gouraud forms keep a depth per corner. Triangles fill three of the four entries and leave
// the last as it was.
void prim_link_g3(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o, i32 h) {
    prim_link<kFormG3, Flavour::VertexKeeping>(i, d, x, b, c, s, p, o, h);
}
void prim_link_gt3(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o, i32 h) {
    prim_link<kFormGT3, Flavour::VertexKeeping>(i, d, x, b, c, s, p, o, h);
}
void prim_link_g4_fog(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o, i32 h) {
    prim_link<kFormG4, Flavour::VertexKeeping>(i, d, x, b, c, s, p, o, h);
}
void prim_link_gt4(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o, i32 h) {
    prim_link<kFormGT4, Flavour::VertexKeeping>(i, d, x, b, c, s, p, o, h);
}
// From here on the variants are Plain: a caller must not read depths after a dropped primitive,
// since nothing was stored for it.
void prim_link_g3_relight(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o,
                          i32 h) {
    prim_link<kFormG3, Flavour::Plain>(i, d, x, b, c, s, p, o, h);
}
void prim_link_g4(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o, i32 h) {
    prim_link<kFormG4, Flavour::Plain>(i, d, x, b, c, s, p, o, h);
}
void prim_link_gt3_relight(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o,
                           i32 h) {
    prim_link<kFormGT3, Flavour::Plain>(i, d, x, b, c, s, p, o, h);
}
void prim_link_gt4_relight(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o,
                           i32 h) {
    prim_link<kFormGT4, Flavour::Plain>(i, d, x, b, c, s, p, o, h);
}
void prim_link_ft4_relight(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o,
                           i32 h) {
    prim_link<kFormFT4, Flavour::Plain>(i, d, x, b, c, s, p, o, h);
}
// These three also leave the flag word or clip value in the context's work word, so even a dropped
// primitive changes the context.
void tri_transform_link(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o, i32 h) {
    prim_link<kFormF3, Flavour::Plain, true>(i, d, x, b, c, s, p, o, h);
}
void quad_transform_link(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o, i32 h) {
    prim_link<kFormF4, Flavour::Plain, true>(i, d, x, b, c, s, p, o, h);
}
// The same steps as tri_transform_link, but with the slot and packet layout of the textured
// triangle.
void tri_spaced_transform_link(u32 i, i32 d, i32 x, ShortVector* b, DrawContext* c, u32* s, u32* p, PacketTag* o,
                               i32 h) {
    prim_link<kFormFT3, Flavour::Plain, true>(i, d, x, b, c, s, p, o, h);
}
