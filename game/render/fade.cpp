/*
 * Draws a model whose primitives each look normal, glow or vanish according to a fade value held
 * in the centroid list. point_list_project has to run first, with the model's transform loaded, to
 * derive those values from depth and an offset. model_draw_faded then walks groups, centroid
 * records and object records side by side: a lit kind's handler links and colours together, an
 * unlit kind gets a colour pass and then a link pass. From 65536 up a primitive keeps its normal
 * look; from 0 to 65535, with flag zero, it glows additively; negative values are not linked.
 */
#include "game/render/fade.h"

#include <algorithm>

#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/gte_arith.h"
#include "game/render/light_words.h"
#include "game/render/model_draw.h"
#include "game/render/ot_links.h"
#include "game/render/prim_link.h"
#include "game/runtime/display.h"

namespace {

// Fade values at or above this are drawn normally; the 65536 values below it form the glow range.
constexpr i32 kNormalBand = 65536;
constexpr u32 kCodeBits = 0x03000000u;       // raw texture, semi-transparent
constexpr u32 kSemiTransparent = 0x02000000u;
constexpr u32 kRecordWords = 5;              // kinds 4, 10, 18 and 22 alike
constexpr u32 kNormalByte = 16;              // w4 byte 0 of kinds 4 and 10

// The page half of the uv+page word: blend mode 1 (additive).
void set_additive(u32* packet, u32 form) {
    u32& w = packet[kFormPageWord[form]];
    // Blend mode is bits 5 and 6 of the page, which is the upper half of this word. Clearing 0x40
    // and setting 0x20 gives mode 1 and leaves the uv and the other page bits alone.
    w = (w & ~(0x40u << 16)) | 0x20u << 16;
}

// The unsigned comparison also rejects negative values, since -1 becomes 4294967295. A nonzero
// flag turns glowing off for every value.
bool glowing(i32 value, i32 flag) { return u32(value) < u32(kNormalBand) && flag == 0; }

// A glowing packet: the rgb given, semi-transparent on, raw texture off.
u32 glow_word(u32 rgb, u32 old) { return rgb | ((old & ~kCodeBits) & 0xFF000000u) | kSemiTransparent; }

// Link transforms and links the packet; its colour is written afterwards, whether or not the
// primitive was linked. The lit colour must come before fade_colour_lit, which scales what it
// finds in word 1.
template <u32 Form, PrimLinkRoutine* Link>
u32* fade_lit(DrawContext* ctx, u32* group, u32* records, CentroidRecord* centroids, i32 flag) {
    constexpr u32 slot_words = form_slot_words(Form);
    constexpr u32 pw = form_packet_words(Form);
    const u32 n = group_count(*group);
    // With no slots, the record at this position belongs to the next group, so its code must not
    // be read.
    if (n == 0) return records;
    // The first record's code byte serves the whole group. 0x80 per channel is the neutral level
    // for textured polygons.
    const u32 grey = u32(record_code(records)) << 24 | 0x808080u;
    ctx->work = grey;
    const u32 buffer = ctx->buffer_index & 1;
    u32* slot = group + 1;
    const u32* rec = records;
    for (u32 s = 0; s < n; ++s, slot += slot_words, rec += kRecordWords) {
        // Zero is skipped here, while faded_group skips only negative values. The loop header
        // still advances the slot and record, keeping them level with the centroid index.
        if (centroids[s].fade_value <= 0) continue;
        u32* packet = slot + buffer * pw;
        Link(0, 0, 0, nullptr, ctx, slot, packet, ctx->ot.get(), i32(ctx->depth_shift));
        const u8 normal = reinterpret_cast<const u8*>(rec)[kNormalByte];
        packet[1] = lit_word(ctx->normals.get() + normal, grey);
        fade_colour_lit(packet, &centroids[s], flag);
    }
    // Skipped primitives count too, so the caller lands on the next group's first record.
    return records + n * kRecordWords;
}

template <u32 Form>
void faded_group(u32* group, PacketTag* ot, i32 depth_bits, u32 buffer, CentroidRecord* centroids) {
    constexpr u32 pw = form_packet_words(Form);
    // Average depth has 14 bits, so a 12-bit table needs a shift of 2: 16383 >> 2 = 4095. The
    // clamp prevents a negative shift for larger tables.
    const i32 down = std::clamp(14 - depth_bits, 0, 14);
    u32* slot = group + 1;
    for (u32 s = 0; s < group_count(*group); ++s, slot += form_slot_words(Form)) {
        if (centroids[s].fade_value < 0) continue;
        u32* packet = slot + (buffer & 1) * pw;
        const ShortVector* v[4];
        for (u32 k = 0; k < form_vertex_count(Form); ++k) v[k] = slot_vertex(slot, Form, false, nullptr, k);
        auto xy = [packet](u32 k) { return form_xy(packet, Form, k); };
        i32 cue;
        u32 flag;
        i32 average;
        if constexpr (form_vertex_count(Form) == 4)
            average = project_four_average_depth(v[0], v[1], v[2], v[3], xy(0), xy(1), xy(2), xy(3), &cue, &flag);
        else
            average = project_three_average_depth(v[0], v[1], v[2], xy(0), xy(1), xy(2), &cue, &flag);
        // Only a clamped depth drops it here (the plain handlers test bit 31).
        if (flag & GeoFlag::kSz3) continue;
        // Drops back-facing and zero-area primitives. A quadrilateral is judged by its first three
        // corners alone.
        if (normal_clip_packed(xy(0)->packed(), xy(1)->packed(), xy(2)->packed()) <= 0) continue;
        ot_link_if_drawable(ot_entry(ot, u32(average) >> down), packet);
    }
}

template <u32 Form>
void fade_colour(u32* group, u32 buffer, CentroidRecord* centroids, i32 flag) {
    constexpr u32 pw = form_packet_words(Form);
    u32* slot = group + 1;
    for (u32 s = 0; s < group_count(*group); ++s, slot += form_slot_words(Form)) {
        u32* packet = slot + (buffer & 1) * pw;
        const u32 w = (packet[1] & 0xFC000000u) | 0x808080u;
        const i32 value = centroids[s].fade_value;
        if (glowing(value, flag)) {
            // A glowing value of 32768 gives grey level 32 and 65535 gives 63, so brightness jumps
            // from 63 to the neutral 128 when the value reaches 65536.
            const u32 level = u32(value >> 10) & 0xFF;
            packet[1] = glow_word(level | level << 8 | level << 16, w);
        } else {
            // An earlier glowing frame may have changed the code bits in this packet, so the saved
            // ones are put back.
            packet[1] = w | u32(centroids[s].code_bits & 3) << 24;
        }
        set_additive(packet, Form);
    }
}

}  // namespace

// Expects the full lit colour in word 1 on each call; running it twice on a glowing packet would
// dim it twice.
void fade_colour_lit(u32* packet, const CentroidRecord* centroid, i32 flag) {
    const u32 w = packet[1] & ~kCodeBits;
    const i32 value = centroid->fade_value;
    if (glowing(value, flag)) {
        // The factor is 4.12 and stays below one half: 32768 >> 5 = 1024, which turns a channel of
        // 128 into 128 * 1024 >> 12 = 32, matching the unlit path.
        const i32 f = value >> 5;
        g_geometry_registers.IR0 = i16(f);
        u32 rgb = 0;
        for (int k = 0; k < 3; ++k) rgb |= u32((i32(w >> (8 * k) & 0xFF) * f) >> 12) << (8 * k);
        packet[1] = glow_word(rgb, w);
    } else {
        packet[1] = w | u32(centroid->code_bits & 3) << 24;
    }
    // Both lit fade forms keep the page in word 5.
    set_additive(packet, kFormFT3);
}

void point_list_project(CentroidList* list, i32 offset) {
    // Records lie back to back in group order, so starting at the first group's record and
    // counting primitives covers them all.
    CentroidRecord* rec = list->group_count ? list->groups()[0].get() : list->records();
    for (u32 i = 0; i < list->primitive_count; ++i, ++rec) {
        const ShortVector c{rec->x, rec->y, rec->z, 0};
        LongVector t;
        u32 flag;
        transform_vector(&c, &t, &flag);
        const i32 old = rec->fade_value;
        // With offset 0, a depth of 0 gives 2048 * 32 = 65536, exactly the normal threshold. Each
        // further unit of depth adds 32, and raising the offset lowers every value alike.
        const i32 now = gte::sub(gte::shl(gte::add(t.z, 2048), 5), offset);
        rec->fade_value = now;
        // A fresh record has no earlier value to compare with, so its first projection only stores
        // one and arms the test.
        if (rec->state >= kCentroidFresh) {
            rec->state = 0;
            continue;
        }
        // Counts in both directions, such as 70000 to 60000 or back. State 1 lasts until the next
        // projection without a crossing, but the crossing position is kept.
        const bool crossed = (old < kNormalBand) != (now < kNormalBand);
        if (crossed) {
            rec->crossing_x = t.x >> 5;
            rec->crossing_y = t.y >> 5;
        }
        rec->state = crossed ? 1 : 0;
    }
}

void model_draw_faded(ModelInstance* instance, CentroidList* list, i32 flag) {
    if (!instance->packets &&
        !model_instance_build_lazy(instance, reinterpret_cast<ModelData*>(instance->object.get()), instance->object_index))
        return;
    instance->refresh_flags &= 0x7F;
    const u32 groups = instance->packets[0];
    // The list is indexed by the instance's group number, so one built for a different number of
    // groups is refused.
    if (groups == 0 || list->group_count != groups) return;
    DrawContext* ctx = draw_context_fill(g_current_ot, instance->object->normals.get(), nullptr);
    const ModelDrawTableSet& t = g_model_draw_tables;
    // Object records run in group order with no index, so every path through the loop must move
    // this pointer past its group's records.
    u32* r = instance->object->records.get();
    for (u32 i = 0; i < groups; ++i) {
        u32* group = from32<u32>(instance->packets[1 + i]);
        CentroidRecord* cr = list->groups()[i].get();
        const u32 k = record_kind(r);
        // A lit kind with no handler falls through to the step at the bottom: it is not drawn, but
        // its records are passed over.
        if (k < kFirstUnlitKind && t.fade[k]) {
            r = t.fade[k](ctx, group, r, cr, flag);
            continue;
        }
        if (k >= kFirstUnlitKind && k < kModelKindCount) {
            const u32 u = k - kFirstUnlitKind;
            // The two unlit tables start at the first unlit kind, hence the subtraction. Their
            // handlers do not return a record address, so the shared step below advances it.
            if (t.fade_colour[u]) t.fade_colour[u](group, ctx->buffer_index, cr, flag);
            if (t.fade_unlit[u]) t.fade_unlit[u](group, ctx->ot.get(), 12, ctx->buffer_index, cr);
        }
        r += record_length_words(r) * group_count(*group);
    }
}

// The form and link routine are template arguments, giving each lit kind its own loop with fixed
// strides behind the FadeKindHandler signature.
u32* model_fade_kind4(DrawContext* c, u32* g, u32* r, CentroidRecord* cr, i32 f) {
    return fade_lit<kFormFT3, tri_spaced_transform_link>(c, g, r, cr, f);
}
u32* model_fade_kind10(DrawContext* c, u32* g, u32* r, CentroidRecord* cr, i32 f) {
    return fade_lit<kFormFT4, prim_link_ft4_relight>(c, g, r, cr, f);
}
// These wrappers give the templates the plain signatures of FadeGroupHandler and
// FadeColourHandler, one pair for triangles and one for quadrilaterals.
void group_draw_faded_ft3(u32* g, PacketTag* o, i32 d, u32 b, CentroidRecord* cr) { faded_group<kFormFT3>(g, o, d, b, cr); }
void group_draw_faded_ft4(u32* g, PacketTag* o, i32 d, u32 b, CentroidRecord* cr) { faded_group<kFormFT4>(g, o, d, b, cr); }
void fade_colour_ft3(u32* g, u32 b, CentroidRecord* cr, i32 f) { fade_colour<kFormFT3>(g, b, cr, f); }
void fade_colour_ft4(u32* g, u32 b, CentroidRecord* cr, i32 f) { fade_colour<kFormFT4>(g, b, cr, f); }
