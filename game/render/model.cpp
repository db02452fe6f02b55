#include "game/render/model.h"

#include <algorithm>
#include <cstdint>

#include "game/runtime/data_files.h"
#include "game/runtime/heap.h"
#include "host/debug.h"

u8 g_instance_phase_counter = 0;

namespace {

// How one kind's record fills its packets: record words copied into packet
// words (the high half only where `high`), the code byte taken from the
// header (textured lit kinds), and the record bytes holding the vertex
// indexes in vertex order (byte 0 is header byte 0).
struct WordCopy {
    u8 packet_word;
    u8 record_word;
    bool high = false;  // record word >> 16
};
struct KindBuild {
    bool code_from_header;
    u8 copy_count;
    WordCopy copies[8];
    u8 vertex_bytes[4];
};

constexpr KindBuild kKindBuild[kModelKindCount] = {
    /* 0 F3   */ {false, 1, {{1, 1}}, {9, 10, 11}},
    /* 1 G3   */ {false, 1, {{1, 1}}, {17, 18, 19}},
    /* 2 G3   */ {false, 1, {{1, 1}}, {12, 13, 14}},
    /* 3 G3   */ {false, 1, {{1, 1}}, {11, 15, 19}},
    /* 4 FT3  */ {true, 3, {{3, 1}, {5, 2}, {7, 3}}, {17, 18, 19}},
    /* 5 GT3  */ {true, 3, {{3, 1}, {6, 2}, {9, 3}}, {14, 15, 19}},
    /* 6 F4   */ {false, 1, {{1, 1}}, {0, 9, 10, 11}},
    /* 7 G4   */ {false, 1, {{1, 1}}, {19, 21, 22, 23}},
    /* 8 G4   */ {false, 1, {{1, 1}}, {12, 13, 14, 15}},
    /* 9 G4   */ {false, 1, {{1, 1}}, {0, 11, 15, 19}},
    /* 10 FT4 */ {true, 4, {{3, 1}, {5, 2}, {7, 3}, {9, 3, true}}, {0, 17, 18, 19}},
    /* 11 GT4 */ {true, 4, {{3, 1}, {6, 2}, {9, 3}, {12, 3, true}}, {20, 21, 22, 23}},
    /* 12 G3  */ {false, 1, {{1, 1}}, {9, 10, 11}},
    /* 13 GT3 */ {true, 3, {{3, 1}, {6, 2}, {9, 3}}, {17, 18, 19}},
    /* 14 G4  */ {false, 1, {{1, 1}}, {0, 9, 10, 11}},
    /* 15 GT4 */ {true, 4, {{3, 1}, {6, 2}, {9, 3}, {12, 3, true}}, {0, 17, 18, 19}},
    /* 16 F3  */ {false, 1, {{1, 1}}, {8, 9, 10}},
    /* 17 G3  */ {false, 3, {{1, 1}, {3, 2}, {5, 3}}, {0, 11, 15}},
    /* 18 FT3 */ {false, 4, {{1, 1}, {3, 2}, {5, 3}, {7, 4}}, {0, 18, 19}},
    /* 19 GT3 */ {false, 6, {{1, 1}, {4, 2}, {7, 3}, {3, 4}, {6, 5}, {9, 6}}, {0, 11, 15}},
    /* 20 F4  */ {false, 1, {{1, 1}}, {8, 9, 10, 11}},
    /* 21 G4  */ {false, 4, {{1, 1}, {3, 2}, {5, 3}, {7, 4}}, {0, 11, 15, 19}},
    /* 22 FT4 */ {false, 5, {{1, 1}, {3, 2}, {5, 3}, {7, 4}, {9, 4, true}}, {20, 21, 22, 23}},
    /* 23 GT4 */ {false, 8, {{1, 1}, {4, 2}, {7, 3}, {10, 4}, {3, 5}, {6, 6}, {9, 7}, {12, 7, true}}, {0, 11, 15, 19}},
    /* 24 G3  */ {false, 3, {{1, 1}, {3, 1}, {5, 1}}, {8, 9, 10}},
    /* 25 GT3 */ {false, 6, {{1, 1}, {4, 1}, {7, 1}, {3, 2}, {6, 3}, {9, 4}}, {0, 18, 19}},
    /* 26 G4  */ {false, 4, {{1, 1}, {3, 1}, {5, 1}, {7, 1}}, {8, 9, 10, 11}},
    /* 27 GT4 */ {false, 8, {{1, 1}, {4, 1}, {7, 1}, {10, 1}, {3, 2}, {6, 3}, {9, 4}, {12, 4, true}}, {20, 21, 22, 23}},
};

// Both packets of a slot, then the vertex copies.
void build_slot(const KindBuild& kb, u32 form, const u32* record, const ShortVector* vertices, u32* slot) {
    const u32 pw = form_packet_words(form);
    const u32 link = u32(kFormPacketLength[form]) << 24;
    const u8* bytes = reinterpret_cast<const u8*>(record);
    for (u32 b = 0; b < 2; ++b) {
        u32* packet = slot + b * pw;
        packet[0] = link;
        if (kb.code_from_header) reinterpret_cast<u8*>(packet)[7] = record_code(record);
        for (u32 i = 0; i < kb.copy_count; ++i) {
            const WordCopy& c = kb.copies[i];
            const u32 w = record[c.record_word];
            packet[c.packet_word] = c.high ? (w >> 16) : w;
        }
    }
    u32* after = slot + 2 * pw;
    if (!vertices) {
        // Indexed layout: the vertices' byte offsets into the owner's block.
        u16* offsets = reinterpret_cast<u16*>(after);
        for (u32 v = 0; v < form_vertex_count(form); ++v) offsets[v] = u16(bytes[kb.vertex_bytes[v]] * 8u);
        return;
    }
    ShortVector* copies = reinterpret_cast<ShortVector*>(after);
    for (u32 v = 0; v < form_vertex_count(form); ++v) copies[v] = vertices[bytes[kb.vertex_bytes[v]]];
}

}  // namespace

namespace {

// The byte range a stored model may use: [begin, end).
struct Extent {
    u64 begin, end;
    // n bytes at offset `at` from begin lie inside.
    bool holds(u64 at, u64 n) const { return at <= end - begin && n <= end - begin - at; }
};

// One object's blocks and records against the extent; `table` is the
// position of the object table (the base of the offsets) within it.
bool object_valid(const ModelObject& o, const Extent& e, u64 table) {
    const u64 vertices = table + o.vertices.addr, normals = table + o.normals.addr, records = table + o.records.addr;
    if (vertices % 2 || normals % 2 || records % 4) return false;
    if (!e.holds(vertices, 8ull * o.vertex_count) || !e.holds(normals, 8ull * o.normal_count)) return false;
    const u8* base = reinterpret_cast<const u8*>(e.begin);
    u64 at = records;
    u32 runs = 0, words = 0, indexed_words = 0, last_key = 0;
    for (u32 i = 0; i < o.primitive_count; ++i) {
        if (!e.holds(at, 4)) return false;
        const u8* record = base + at;
        const u32 kind = record[3];
        if (kind >= kModelKindCount || 4u * record[1] != g_model_record_sizes[kind] || !e.holds(at, 4u * record[1]))
            return false;
        const u32 form = g_model_kind_forms[kind];
        for (u32 v = 0; v < form_vertex_count(form); ++v)
            if (record[kKindBuild[kind].vertex_bytes[v]] >= o.vertex_count) return false;
        if (kind < kFirstUnlitKind)
            for (u32 n = 0; n < g_model_kind_normals[kind].count; ++n)
                if (record[g_model_kind_normals[kind].bytes[n]] >= o.normal_count) return false;
        const u32 key = u32(record[2]) | u32(record[3]) << 8;
        if (i == 0 || key != last_key) ++runs;
        last_key = key;
        words += form_slot_words(form);
        indexed_words += form_indexed_slot_words(form);
        at += 4u * record[1];
    }
    return runs == o.group_count && words <= o.packet_words && indexed_words <= o.indexed_packet_words;
}

// Upper-cased, as the game names files in its messages.
void print_refusal(const ModelData* model, u32 object) {
    const i32 id = resource_file_holding(model, nullptr);
    char name[64] = "(NOT IN A LOADED FILE)";
    if (id >= 0) {
        const char* n = g_resource_files[id].name.get();
        u32 i = 0;
        for (; n && n[i] && i + 1 < sizeof name; ++i) name[i] = n[i] >= 'a' && n[i] <= 'z' ? char(n[i] - 32) : n[i];
        name[i] = 0;
    }
    host::debug_printf("MODEL DATA ERROR: %s, MODEL AT %08X, OBJECT %u\n", name, addr32(model), object);
}

// The first object that fails, or the object count when all pass (also
// object_count + 1 when the header or the table itself does not fit).
u32 first_invalid_object(const ModelData* model, u32 size) {
    // Without a file to hold it, the model still has to stay inside the
    // 32-bit address space its offsets become addresses in.
    constexpr u64 kAddressSpace = u64(1) << 32;
    const u64 begin = reinterpret_cast<std::uintptr_t>(model);
    const u32 n = model->object_count;
    if (begin % 4 || begin >= kAddressSpace) return n + 1;
    const Extent e{begin, size == kModelSizeUnknown ? kAddressSpace : std::min(begin + size, kAddressSpace)};
    if (!e.holds(0, kModelHeaderBytes + u64(kModelObjectBytes) * n)) return n + 1;
    for (u32 i = 0; i < n; ++i)
        if (!object_valid(*model_object(const_cast<ModelData*>(model), i), e, kModelHeaderBytes)) return i;
    return n;
}

}  // namespace

bool model_data_valid(const ModelData* model, u32 size) { return first_invalid_object(model, size) == model->object_count; }

bool model_data_relocate(ModelData* model) {
    if (!model) return false;  // its file is missing: nothing to build or draw
    if (model->relocated != 0) return model->relocated == kModelRelocated;
    u32 size = kModelSizeUnknown;  // kept when no loaded file holds it
    resource_file_holding(model, &size);
    const u32 bad = first_invalid_object(model, size);
    if (bad != model->object_count) {
        model->relocated = kModelRefused;
        print_refusal(model, bad);
        return false;
    }
    model->relocated = kModelRelocated;
    const u32 base = addr32(model) + kModelHeaderBytes;
    for (u32 i = 0; i < model->object_count; ++i) {
        ModelObject* o = model_object(model, i);
        o->vertices.addr += base;
        o->normals.addr += base;
        o->records.addr += base;
    }
    return true;
}

ModelData* model_in_file(i32 file, u32 word) {
    const u32 bytes = resource_loaded_bytes(file);
    if (u64(word) * 4 + kModelHeaderBytes > bytes) return nullptr;
    return reinterpret_cast<ModelData*>(g_resource_files[file].data.get() + word);
}

bool model_object_ready(ModelData* model, u32 object_index) {
    return model_data_relocate(model) && object_index < model->object_count;
}

i32 model_buffer_words(ModelData* model, u32 object_index) {
    if (!model_object_ready(model, object_index)) return 1;
    const ModelObject* o = model_object(model, object_index);
    return i32(o->packet_words) + 2 * i32(o->group_count) + 1;
}

void model_instance_assign_phase(ModelInstance* instance) {
    g_instance_phase_counter = u8((g_instance_phase_counter + 1) & 3);
    instance->refresh_flags = u8((1u << g_instance_phase_counter) | kRefreshNow);
}

namespace {

// Both layouts' builder: slots with vertex copies, or (indexed) with byte
// offsets into the owner's vertex block and the form byte moved by 8.
u32* build_packets(ModelInstance* instance, ModelData* model, u32* memory, u32 object_index, bool indexed) {
    if (!model_object_ready(model, object_index)) {
        // Refused: an empty buffer, never drawn.
        instance->object.addr = addr32(model);
        instance->object_index = u8(object_index);
        instance->packets = memory;
        memory[0] = 0;
        return memory + 1;
    }
    ModelObject* o = model_object(model, object_index);
    instance->object_index = u8(object_index);
    instance->object = o;
    instance->packets = memory;

    const u32 groups = o->group_count;
    const ShortVector* vertices = indexed ? nullptr : o->vertices.get();
    const u32* record = o->records.get();
    u32 remaining = o->primitive_count;

    // The stored counts are taken as the buffer's size; a group or a slot
    // that would not fit in it ends the build there (damaged model data
    // must not write past the buffer).
    memory[0] = groups;
    u32* out = memory + 1 + groups;
    u32* const end = out + groups + (indexed ? o->indexed_packet_words : o->packet_words);
    const u32 form_byte = indexed ? kIndexedFormOffset : 0;
    u32 built = 0;
    while (remaining > 0 && built < groups && out < end) {
        memory[1 + built] = addr32(out);
        ++built;
        u32* header = out++;
        const u32 key = record[0] >> 16;  // code and kind
        const u32 kind = record_kind(record);
        u32 count = 0;
        if (kind >= kModelKindCount) {
            // Not model data: the run's records are stepped over.
            while (remaining > 0 && (record[0] >> 16) == key) {
                record += record_length_words(record);
                --remaining;
                ++count;
            }
            *header = count | u32(kFormNone) << 16;
            continue;
        }
        const u32 form = g_model_kind_forms[kind];
        const u32 slot_words = indexed ? form_indexed_slot_words(form) : form_slot_words(form);
        const KindBuild& kb = kKindBuild[kind];
        while (remaining > 0 && (record[0] >> 16) == key && out + slot_words <= end) {
            build_slot(kb, form, record, vertices, out);
            out += slot_words;
            record += record_length_words(record);
            --remaining;
            ++count;
        }
        *header = count | (form + form_byte) << 16;
        if (remaining > 0 && (record[0] >> 16) == key) break;  // out of room
    }
    memory[0] = built;
    return out;
}

// The packets built into new memory of the layout's size: 1. Without the
// memory, or with an object not ready to build, the instance is left
// unbuilt ({object = model, packets = null}): 0.
i32 build_in_new_memory(ModelInstance* instance, ModelData* model, u32 object_index, bool indexed) {
    u32* memory = nullptr;
    if (model_object_ready(model, object_index)) {
        const i32 words = indexed ? model_part_size(model, object_index)
                                  : model_buffer_words(model, object_index);
        memory = static_cast<u32*>(mem_alloc_words(u32(words)));
    }
    if (!memory) {
        instance->object.addr = addr32(model);
        instance->packets = nullptr;
        instance->object_index = u8(object_index);
        return 0;
    }
    build_packets(instance, model, memory, object_index, indexed);
    return 1;
}

}  // namespace

u32* model_build_packets(ModelInstance* instance, ModelData* model, u32* memory, u32 object_index) {
    return build_packets(instance, model, memory, object_index, false);
}

i32 model_instance_build_lazy(ModelInstance* instance, ModelData* model, u32 object_index) {
    return build_in_new_memory(instance, model, object_index, false);
}

i32 model_instance_build(ModelInstance* instance, ModelData* model, u32 object_index) {
    instance->fog_state = 0;
    instance->layout = 0;
    model_instance_assign_phase(instance);
    return model_instance_build_lazy(instance, model, object_index);
}

u32* model_instance_build_into(ModelInstance* instance, ModelData* model, u32* memory, u32 object_index) {
    instance->fog_state = 0;
    instance->layout = 0;
    model_instance_assign_phase(instance);
    return model_build_packets(instance, model, memory, object_index);
}

i32 model_build_all(ModelInstance* first, ModelData* model) {
    if (!model) return 0;  // its file is missing: how many objects is unknown
    i32 ok = 1;
    for (u32 i = 0; i < model->object_count; ++i)
        if (!model_instance_build(first + i, model, i)) ok = 0;
    return ok;
}

void model_instance_free(ModelInstance* instance) {
    if (!instance->packets) return;
    mem_free(instance->packets.get());
    instance->packets = nullptr;
}

void model_instances_free(ModelInstance* first, i32 n) {
    for (i32 i = 0; i < n; ++i) model_instance_free(first + i);
}

// ---- Indexed layout ----------------------------------------------------------

i32 model_part_size(ModelData* model, u32 object_index) {
    if (!model_object_ready(model, object_index)) return 1;
    const ModelObject* o = model_object(model, object_index);
    return i32(o->indexed_packet_words) + 2 * i32(o->group_count) + 1;
}

u32* model_build_indexed(ModelInstance* instance, ModelData* model, u32* buffer, u32 object_index) {
    return build_packets(instance, model, buffer, object_index, true);
}

i32 model_instance_build_indexed_retry(ModelInstance* instance, ModelData* model, u32 object_index) {
    return build_in_new_memory(instance, model, object_index, true);
}

i32 model_instance_build_indexed(ModelInstance* instance, ModelData* model, u32 object_index) {
    instance->layout = 1;
    instance->fog_state = 0;
    model_instance_assign_phase(instance);
    return model_instance_build_indexed_retry(instance, model, object_index);
}

i32 model_instances_build_indexed(ModelInstance* first, ModelData* model) {
    if (!model) return 0;
    i32 ok = 1;
    for (u32 i = 0; i < model->object_count; ++i)
        if (!model_instance_build_indexed(first + i, model, i)) ok = 0;
    return ok;
}
