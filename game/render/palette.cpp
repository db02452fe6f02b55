/*
 * Rewrites the palette references inside already built packets, and fades palettes themselves in
 * video memory. The model calls share one walk over an instance's groups, which finds the CLUT
 * field of one buffer's packets and hands it to a field routine together with the matching source
 * records. Flash and level records remember what was patched into which buffer, so each buffer has
 * to be put right by a call made for that buffer. The fade works apart from models: initialise it,
 * step it, and restore it to show palette A again.
 */
#include "game/render/palette.h"

#include <algorithm>
#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/runtime/display.h"

namespace {

constexpr u32 kClutFieldByte = 14;  // high half of packet word 3
constexpr u16 kFlashRows = 64;      // the flash CLUT lies one row below

u16* step_field(u16* field, u32 stride) {
    return reinterpret_cast<u16*>(reinterpret_cast<u8*>(field) + stride);
}
const u16* step_field(const u16* field, u32 stride) {
    return reinterpret_cast<const u16*>(reinterpret_cast<const u8*>(field) + stride);
}

// Byte of a textured kind's record holding its CLUT (the high half of its
// uv+CLUT word); 0 for the untextured kinds.
constexpr u8 kRecordClutByte[kModelKindCount] = {
    0, 0, 0, 0, 6, 6, 0, 0, 0, 0, 6, 6, 0, 6, 0, 6,     // lit: w1
    0, 0, 10, 18, 0, 0, 10, 22, 0, 10, 0, 10,           // unlit: w2, or w4 / w5 after colours
};

// Calls fn(first CLUT field of buffer b, slot stride in bytes, count,
// group's first record) for each textured group of either layout.
template <class F>
void for_textured_groups(ModelInstance* instance, u32 buffer, F fn) {
    if (!instance->packets) return;
    const u32 groups = instance->packets[0];
    if (groups == 0) return;
    u32* record = instance->object->records.get();
    for (u32 i = 0; i < groups; ++i) {
        u32* group = from32<u32>(instance->packets[1 + i]);
        const u32 form_byte = group_form(*group);
        const u32 count = group_count(*group);
        const u32 form = form_byte & 7;
        // Form bytes from kFormCount up to twice that mark the indexed layout; the low three bits
        // name the form in both layouts.
        if (form_byte < 2 * kFormCount && form_textured(form)) {
            const bool indexed = form_byte >= kFormCount;
            const u32 stride = 4 * (indexed ? form_indexed_slot_words(form) : form_slot_words(form));
            // The two buffers' packets lie side by side in each slot, so buffer 1 starts one
            // packet further on while the stride crosses the whole slot.
            u32* packet = group + 1 + (buffer & 1) * form_packet_words(form);
            fn(reinterpret_cast<u16*>(reinterpret_cast<u8*>(packet) + kClutFieldByte), stride, count, record);
        }
        // Untextured groups must advance the records too, or later groups would be paired with the
        // wrong ones. The first record's length stands for the whole group.
        record += record_length_words(record) * count;
    }
}

// The CLUT field and stride of a group's records, when its kind has one.
bool record_cluts(const u32* record, const u16** source, u32* stride) {
    const u32 kind = record_kind(record);
    if (kind >= kModelKindCount || kRecordClutByte[kind] == 0) return false;
    *source = reinterpret_cast<const u16*>(reinterpret_cast<const u8*>(record) + kRecordClutByte[kind]);
    *stride = g_model_record_sizes[kind];
    return true;
}

void flash(i16* state, ModelInstance* parts, i32 on, const u32* pairs, const i8* part_list) {
    // With state -1 and on set in buffer 0, the parts are patched and state becomes 0. A call in
    // buffer 1 then does nothing, and the next call in buffer 0 unpatches if on is clear by then.
    // The pairs and part list must stay the same until that happens.
    const u32 buffer = g_packet_buffer_index & 1;
    if (*state < 0 && on) {
        for (const i8* p = part_list; *p >= 0; ++p) model_patch_clut(&parts[*p], pairs, buffer);
        *state = i16(buffer);
    } else if (*state >= 0 && u32(*state) == buffer && !on) {
        for (const i8* p = part_list; *p >= 0; ++p) model_unpatch_clut(&parts[*p], pairs, buffer);
        *state = -1;
    }
}

u8 level_row(i32 level, i32 max) {
    if (max == 0) return 0;
    // The 64-bit product keeps large levels from overflowing. Level 50 of 100 gives 350 / 100 = 3
    // and so row 4; a full level gives row 0 and level 0 gives row 7.
    return u8(std::clamp(7 - i32(i64(level) * 7 / max), 0, 7));
}

u16 level_clut(u8 row) { return u16(row * 64 + kClutLevelBase); }

}  // namespace

void packet_field_fill(u16* field, u32 stride, u32 count, u16 value) {
    for (u32 i = 0; i < count; ++i, field = step_field(field, stride)) *field = value;
}

void packet_field_replace(u16* field, u32 stride, u32 count, u16 from, u16 to) {
    for (u32 i = 0; i < count; ++i, field = step_field(field, stride))
        if (*field == from) *field = to;
}

void packet_clut_patch(u16* field, u32 stride, u32 count, const u32* pairs) {
    for (u32 i = 0; i < count; ++i, field = step_field(field, stride))
        for (const u32* p = pairs; *p; ++p)
            if (*field == u16(*p)) {
                *field = u16(*p >> 16);
                // Stopping here keeps a later pair from matching the value just written: with
                // pairs A to B and B to C, an A becomes B, not C.
                break;
            }
}

void packet_clut_unpatch(u16* field, u32 stride, u32 count, const u32* pairs) {
    for (u32 i = 0; i < count; ++i, field = step_field(field, stride))
        for (const u32* p = pairs; *p; ++p)
            if (*field == u16(*p >> 16)) {
                *field = u16(*p);
                // Where two pairs share a second value, the first of them decides, so patching can
                // be undone exactly only if the second values differ.
                break;
            }
}

void packet_field_copy(u16* field, u32 stride, u32 count, const u16* source, u32 source_stride) {
    packet_field_copy_add(field, stride, count, source, source_stride, 0);
}

void packet_field_copy_add(u16* field, u32 stride, u32 count, const u16* source, u32 source_stride, i32 add) {
    // The sum is cut to 16 bits; an add of 64 moves the CLUT one row down.
    for (u32 i = 0; i < count; ++i, field = step_field(field, stride), source = step_field(source, source_stride))
        *field = u16(*source + add);
}

void model_set_clut(ModelInstance* instance, u16 clut, u32 buffer) {
    for_textured_groups(instance, buffer, [clut](u16* f, u32 s, u32 n, u32*) { packet_field_fill(f, s, n, clut); });
}

void model_patch_clut(ModelInstance* instance, const u32* pairs, u32 buffer) {
    for_textured_groups(instance, buffer, [pairs](u16* f, u32 s, u32 n, u32*) { packet_clut_patch(f, s, n, pairs); });
}

void model_unpatch_clut(ModelInstance* instance, const u32* pairs, u32 buffer) {
    for_textured_groups(instance, buffer,
                        [pairs](u16* f, u32 s, u32 n, u32*) { packet_clut_unpatch(f, s, n, pairs); });
}

void model_replace_clut(ModelInstance* instance, u16 from, u16 to, u32 buffer) {
    for_textured_groups(instance, buffer,
                        [from, to](u16* f, u32 s, u32 n, u32*) { packet_field_replace(f, s, n, from, to); });
}

void model_restore_clut(ModelInstance* instance, u32 buffer) { model_shift_clut(instance, buffer, 0); }

void model_shift_clut(ModelInstance* instance, u32 buffer, i32 offset) {
    // The offset is applied to the record's CLUT and not to the packet's present one, so repeated
    // calls do not add up and earlier patches are overwritten.
    for_textured_groups(instance, buffer, [offset](u16* f, u32 s, u32 n, u32* record) {
        const u16* source;
        u32 source_stride;
        if (record_cluts(record, &source, &source_stride)) packet_field_copy_add(f, s, n, source, source_stride, offset);
    });
}

void model_parts_flash(i16* state, ModelInstance* parts, i32 on, u16 clut, const i8* part_list) {
    // Clut 0x4030 gives the word 0x40704030: the normal value in the low half, the flash value in
    // the high half. The zero after it ends the list.
    const u32 pair[2] = {u32(clut) | u32(u16(clut + kFlashRows)) << 16, 0};
    flash(state, parts, on, pair, part_list);
}

void model_parts_flash_pairs(i16* state, ModelInstance* parts, i32 on, const u32* pairs, const i8* part_list) {
    flash(state, parts, on, pairs, part_list);
}

void model_parts_set_clut(ModelInstance* parts, u16 clut, const i8* part_list) {
    const u32 pair[2] = {u32(clut) | u32(u16(clut + kFlashRows)) << 16, 0};
    // Unpatching turns clut + 64 back into clut and leaves other CLUTs alone. A flash state kept
    // by the caller is not reset here.
    for (const i8* p = part_list; *p >= 0; ++p)
        for (u32 b = 0; b < 2; ++b) model_unpatch_clut(&parts[*p], pair, b);
}

void clut_level_init(ClutLevel* level_record, i32 level, i32 max) {
    // Both buffers are taken to hold the row 0 CLUT at first; clut_level_apply finds no packets to
    // move if they carry another one.
    level_record->clut_in_use[0] = kClutLevelBase;
    level_record->clut_in_use[1] = kClutLevelBase;
    level_record->cleared = 0;
    level_record->row = level_row(level, max);
}

// This picks the row only; packets change when clut_level_apply runs for their buffer.
void clut_level_set(ClutLevel* level_record, i32 level, i32 max) { level_record->row = level_row(level, max); }

void clut_level_apply(ClutLevel* level_record, ModelInstance* instance, u32 buffer) {
    const u16 clut = level_clut(level_record->row);
    // The pair is built for unpatching, which turns the high half into the low half. With 0x4030
    // in use and row 3 chosen, fields equal to 0x4030 become 0x40F0.
    const u32 pair[2] = {u32(clut) | u32(level_record->clut_in_use[buffer & 1]) << 16, 0};
    model_unpatch_clut(instance, pair, buffer);
    level_record->clut_in_use[buffer & 1] = clut;
}

// Stores the pointers without reading the colours, so all three arrays must outlive the fade, and
// b must hold the target colours when the first step runs.
i32 clut_fade_init(ClutFade* fade, i16 x, i16 y, i16 count, u16* a, u16* b, i16* deltas, i16 step_count) {
    fade->a = a;
    fade->b = b;
    fade->x = x;
    fade->y = y;
    fade->width = count;
    fade->height = 1;
    fade->step = 0;
    fade->step_count = step_count;
    fade->deltas = deltas;
    fade->state = 1;
    return 0;
}

i32 clut_fade_step(ClutFade* fade) {
    const i32 count = std::max<i32>(fade->width, 0);
    // A fade of fewer than one step stays on palette A.
    const i32 steps = std::max<i32>(fade->step_count, 1);
    const u16* a = fade->a.get();
    u16* b = fade->b.get();
    i16* delta = fade->deltas.get();
    auto channel = [](u16 c, int k) { return i32(c >> (5 * k) & 31); };
    if (fade->state == 1) {
        // The deltas are per-step changes in 1/256 units and must be taken before b is overwritten
        // with shown colours. A channel going from 31 to 11 in 10 steps gets 20 * 256 / 10 = 512,
        // or 2 per step; at step 9 it shows 13, one step short of the target.
        for (i32 i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k) delta[k * count + i] = i16((channel(a[i], k) - channel(b[i], k)) * 256 / steps);
        fade->state = 0;
    }
    const i32 along = std::abs(i32(fade->step));
    for (i32 i = 0; i < count; ++i) {
        u32 colour = 0;
        for (int k = 0; k < 3; ++k)
            colour |= u32(((channel(a[i], k) * 256 - delta[k * count + i] * along) >> 8) & 31) << (5 * k);
        // Bit 15 of the source colours is not carried over; it is set here for black alone.
        b[i] = u16(colour ? colour : 0x8000);
    }
    const VramRect rect{fade->x, fade->y, i16(count), 1};
    load_vram_rect(&rect, b, 1);
    fade->step = i16(fade->step + 1);
    // With 10 steps, 9 is followed by -9, and the absolute value above then leads back down to 0.
    // A single step stays at 0.
    if (fade->step >= steps) fade->step = i16(1 - steps);
    return 0;
}

// The step and palette b are left alone, so a later clut_fade_step continues from where the fade
// stood.
i32 clut_fade_restore(ClutFade* fade) {
    const VramRect rect{fade->x, fade->y, fade->width, 1};
    load_vram_rect(&rect, fade->a.get(), 1);
    return 0;
}

u16 color15_lerp(u16 a, u16 b, i16 w) {
    const i32 weight = std::clamp<i32>(w, 0, 4096);
    u16 out = a & 0x8000;
    for (i32 shift : {0, 5, 10}) {
        const i32 ca = a >> shift & 31, cb = b >> shift & 31;
        // The shift rounds down: at w 2048 a channel going from 5 to 10 gives 5 + 2 = 7, and one
        // going from 10 to 5 gives 10 - 3 = 7.
        out = u16(out | (ca + ((cb - ca) * weight >> 12)) << shift);
    }
    return out;
}
