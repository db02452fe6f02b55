/*
 * Builds one-block lists with an entry for each primitive of a built model instance, and draws
 * single debris pieces. Both builders size the block from model_primitive_count and fill it
 * through walk_slots, whose callbacks advance a captured write pointer, so the count and the walk
 * must cover the same slots. A form the walk cannot list frees the partial block and gives null.
 * Centroids stay in model coordinates, whereas debris vertices are transformed at build time and
 * projected again by debris_piece_draw under the transform current at that moment.
 */
#include "game/render/centroid.h"

#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/ot_links.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"

namespace {

// Word 0 of the packet buffer is the group count, so the address of group i sits at word 1 + i.
u32* group_at(const ModelInstance* instance, u32 i) { return from32<u32>(instance->packets[1 + i]); }

// The form of a group as the lists read it (header bits 16..19): the copied
// layout's forms are 0..7; anything else cannot be listed.
u32 list_form(u32 header) { return (header >> 16) & 0xF; }

// Sum / n truncated toward zero.
i32 mean(i64 sum, u32 n) { return i32(sum / i64(n)); }

// Calls on_group(i) for each group and on_slot(slot, form) for each of its
// slots, in order; false at the first group that is not of the copied
// layout (the lists cannot hold it).
template <class Group, class Slot>
bool walk_slots(const ModelInstance* instance, Group on_group, Slot on_slot) {
    for (u32 i = 0; i < instance->packets[0]; ++i) {
        u32* group = group_at(instance, i);
        const u32 form = list_form(*group);
        // The mask lets through 0..15; forms 8..15 must stop here, before the form is used to work
        // out a slot stride.
        if (form >= kFormCount) return false;
        on_group(i);
        u32* slot = group + 1;
        for (u32 s = 0; s < group_count(*group); ++s, slot += form_slot_words(form)) on_slot(slot, form);
    }
    return true;
}

}  // namespace

u32 model_primitive_count(const ModelInstance* instance) {
    if (!instance->packets) return 0;
    u32 p = 0;
    for (u32 i = 0; i < instance->packets[0]; ++i) p += group_count(*group_at(instance, i));
    return p;
}

u32 centroid_list_words(const ModelInstance* instance, u32* primitive_count) {
    const u32 g = instance->packets ? instance->packets[0] : 0;
    *primitive_count = model_primitive_count(instance);
    // Two groups with ten primitives need 2 + 50 + 2 = 54 words: five per 20-byte record, one per
    // group address, two for the counts.
    return g + 5 * *primitive_count + 2;
}

CentroidList* model_build_centroid_list(const ModelInstance* instance) {
    if (!instance->packets) return nullptr;
    u32 p = 0;
    const u32 words = centroid_list_words(instance, &p);
    auto* list = static_cast<CentroidList*>(mem_alloc_words(words));
    if (!list) return nullptr;
    list->group_count = instance->packets[0];
    list->primitive_count = p;
    // Both callbacks share this cursor. It is stored for a group before that group's slots move
    // it, so an empty group gets the address where the next group's records begin.
    CentroidRecord* rec = list->records();
    const bool listed = walk_slots(
        instance, [&](u32 i) { list->groups()[i] = rec; },
        [&](u32* slot, u32 form) {
            const u32 vertices = form_vertex_count(form);
            i64 sum[3] = {};
            for (u32 v = 0; v < vertices; ++v) {
                const ShortVector* c = slot_vertex(slot, form, false, nullptr, v);
                sum[0] += c->x;
                sum[1] += c->y;
                sum[2] += c->z;
            }
            rec->x = i16(mean(sum[0], vertices));
            rec->y = i16(mean(sum[1], vertices));
            rec->z = i16(mean(sum[2], vertices));
            rec->state = kCentroidFresh;
            // Byte 7 is the top byte of word 1, the GPU code. Glowing rewrites these two bits in
            // the packet, so they are saved here for fade.cpp to restore; a list built after a
            // glowing draw would record the altered bits.
            rec->code_bits = reinterpret_cast<const u8*>(slot)[7] & 3;
            ++rec;
        });
    if (!listed) {
        mem_free(list);
        return nullptr;
    }
    return list;
}

// Only the state changes. The old fade value stays, and the next point_list_project replaces it
// without comparing the two.
void centroid_list_set_mode(CentroidList* list) {
    CentroidRecord* rec = list->records();
    for (u32 i = 0; i < list->primitive_count; ++i) rec[i].state = kCentroidFresh;
}

DebrisList* model_build_debris(const ModelInstance* instance, const Matrix* matrix) {
    if (!instance->packets) return nullptr;
    const u32 p = model_primitive_count(instance);
    auto* list = static_cast<DebrisList*>(mem_alloc_words(1 + 13 * p));
    if (!list) return nullptr;
    // The matrix stays loaded as the current transform after the build, so a caller that needs its
    // own must load it again.
    set_rotation(matrix);
    set_translation(matrix);
    list->piece_count = 0;
    DebrisPiece* piece = list->pieces();
    const bool listed = walk_slots(
        instance, [](u32) {},
        [&](u32* slot, u32 form) {
            const u32 vertices = form_vertex_count(form);
            LongVector t[4];
            i64 sum[3] = {};
            for (u32 v = 0; v < vertices; ++v) {
                u32 flag;
                transform_vector(slot_vertex(slot, form, false, nullptr, v), &t[v], &flag);
                sum[0] += t[v].x;
                sum[1] += t[v].y;
                sum[2] += t[v].z;
            }
            piece->kind = i16(form);
            for (int k = 0; k < 3; ++k) piece->centroid[k] = mean(sum[k], vertices);
            piece->slot = slot;
            for (u32 v = 0; v < vertices; ++v) {
                // The subtraction is done unsigned so that it wraps, and only the offset has to
                // fit 16 bits: 70000 - 69990 stores 10 although neither operand would fit.
                piece->vertices[v].x = i16(u16(u32(t[v].x) - u32(piece->centroid[0])));
                piece->vertices[v].y = i16(u16(u32(t[v].y) - u32(piece->centroid[1])));
                piece->vertices[v].z = i16(u16(u32(t[v].z) - u32(piece->centroid[2])));
            }
            ++list->piece_count;
            ++piece;
        });
    if (!listed) {
        mem_free(list);
        return nullptr;
    }
    return list;
}

// The vertices are relative to the centroid, so the current transform must supply the piece's
// position as well as any spin.
void debris_piece_draw(DebrisPiece* piece) {
    if (piece->kind < 0 || piece->kind >= i16(kFormCount)) return;
    const u32 form = u32(piece->kind);
    u32* packet = piece->slot.get() + (g_packet_buffer_index & 1) * form_packet_words(form);
    const ShortVector* v = piece->vertices;
    auto xy = [packet, form](u32 k) { return form_xy(packet, form, k); };
    i32 cue;
    u32 flag;
    const i32 d = form_vertex_count(form) == 4
                      ? project_four(&v[0], &v[1], &v[2], &v[3], xy(0), xy(1), xy(2), xy(3), &cue, &flag)
                      : project_three(&v[0], &v[1], &v[2], xy(0), xy(1), xy(2), &cue, &flag);
    // The limits keep the entry within 22 >> 2 = 5 and 16382 >> 2 = 4095, the last of a 4096-entry
    // table.
    if (d < 22 || d > 16382) return;
    ot_link_if_drawable(ot_entry(g_current_ot, u32(d) >> 2), packet);
}
