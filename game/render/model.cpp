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

// What a model reads, in bytes from its start: [low, high) covers every
// block and record of every object. The object table is not in it.
struct Reach {
    u64 low = ~u64(0), high = 0;
    void add(u64 at, u64 n) {
        if (n == 0) return;
        low = std::min(low, at);
        high = std::max(high, at + n);
    }
    bool meets(u64 begin, u64 end) const { return low < end && begin < high; }
};

// One object's blocks and records against the extent; `table` is the
// position of the object table (the base of the offsets) within it. What
// the object reads joins `reach`.
bool object_valid(const ModelObject& o, const Extent& e, u64 table, Reach& reach) {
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
    reach.add(vertices, 8ull * o.vertex_count);
    reach.add(normals, 8ull * o.normal_count);
    reach.add(records, at - records);
    return runs == o.group_count && words <= o.packet_words && indexed_words <= o.indexed_packet_words;
}

// Bytes of the model's header and object table.
u64 table_bytes(const ModelData* model) { return kModelHeaderBytes + u64(kModelObjectBytes) * model->object_count; }

// The check over `size` bytes from the model's start: its header and
// object table fit, every object passes, and nothing the objects read
// lies in the object table (relocation rewrites the table's offsets, so a
// block or record there would change after it was checked).
bool model_fits(const ModelData* model, u32 size, Reach& reach) {
    const u64 begin = reinterpret_cast<std::uintptr_t>(model);
    if (begin % 4 || begin >= (u64(1) << 32)) return false;
    const Extent e{begin, begin + size};
    const u32 n = model->object_count;
    if (!e.holds(0, table_bytes(model))) return false;
    for (u32 i = 0; i < n; ++i)
        if (!object_valid(*model_object(const_cast<ModelData*>(model), i), e, kModelHeaderBytes, reach)) return false;
    return !reach.meets(0, table_bytes(model));
}

// ---- What the program knows of its models ----
//
// Whether a model was checked and relocated is the program's own
// knowledge, never the file's: the stored relocated byte is written but
// never read (a damaged file may hold anything there), and a model that
// lies again where a relocated one lay (the same file loaded anew) is a new
// model. A row is kept for each relocated model with objects: the load of
// the file that held it (resource_load_serial; file -1 for a model adopted
// from its owner's memory), and the bytes its table and its objects take.
// A row holds while that load is in memory (for an adopted model, while no
// file has been loaded over it). Relocation writes only into the model's
// own header and table, and a model whose table lies in what another one
// of the same load reads (or the other way round) is refused, so a
// relocated model stays as it was checked.
struct KnownModel {
    u32 model = 0;        // 0: a free row
    i32 file = -1;
    u32 load = 0;
    i32 named = -1;       // the file messages name (an adopted model's source)
    u32 table_end = 0;    // addresses: the header and the object table
    u32 reach_low = 0, reach_high = 0;  // what its objects read
};
constexpr u32 kKnownRows = 4096;  // a power of two
constexpr u32 kKnownLimit = kKnownRows / 4 * 3;
KnownModel g_known[kKnownRows];
u32 g_known_used = 0;

u32 row_of(u32 model) { return (model >> 2) * 2654435761u % kKnownRows; }

bool still_holds(const KnownModel& k) {
    if (k.file >= 0) return resource_load_serial(k.file) == k.load;
    return resource_file_holding(from32<u8>(k.model), nullptr) < 0;
}

// The model's row, or the free row it would take.
KnownModel& known_row(u32 model) {
    u32 i = row_of(model);
    while (g_known[i].model != 0 && g_known[i].model != model) i = (i + 1) % kKnownRows;
    return g_known[i];
}

// Keeps only the rows that still hold.
void known_compact() {
    static KnownModel kept[kKnownRows];
    u32 n = 0;
    for (KnownModel& k : g_known) {
        if (k.model != 0 && still_holds(k)) kept[n++] = k;
        k = KnownModel{};
    }
    g_known_used = 0;
    for (u32 i = 0; i < n; ++i) {
        known_row(kept[i].model) = kept[i];
        ++g_known_used;
    }
}

// The bytes a known model takes: its table and what it reads.
u64 known_end(const KnownModel& k) { return std::max(k.table_end, k.reach_high); }

// Drops the rows of adopted models that lay in [begin, end): that memory
// holds something new.
void known_forget_adopted(u64 begin, u64 end) {
    bool dropped = false;
    for (KnownModel& k : g_known)
        if (k.model != 0 && k.file < 0 && k.model < end && begin < known_end(k)) {
            k.model = 0;
            dropped = true;
        }
    if (dropped) known_compact();
}

// A model of the same load whose table lies in what this one reads or whose
// reach takes in this one's table: relocating either would change the other.
bool meets_known(u32 model, u64 table_end, const Reach& reach, i32 file, u32 load) {
    for (const KnownModel& k : g_known) {
        if (k.model == 0 || k.model == model || k.file != file || k.load != load) continue;
        const bool tables = k.model < table_end && model < k.table_end;
        if (tables || reach.meets(k.model, k.table_end) || (k.reach_low < table_end && model < k.reach_high))
            return true;
    }
    return false;
}

// The file a model is named by in messages: the loaded file that holds it,
// or the file an adopted model came from.
i32 g_adopted_from = -1;

i32 file_of(const ModelData* model) {
    const i32 holder = resource_file_holding(model, nullptr);
    if (holder >= 0) return holder;
    const KnownModel& k = known_row(addr32(model));
    return k.model != 0 && still_holds(k) ? k.named : g_adopted_from;
}

bool refuse(const ModelData* model) {
    data_file_error(file_of(model), kModelDataErrorMessage);
    return false;
}

// Checks the model over `size` bytes from its start against what is known
// of its load, relocates it and keeps its row: true. A refusal is shown
// (once for its file) and nothing is written: false.
bool check_and_relocate(ModelData* model, u32 size, i32 file, u32 load) {
    Reach reach;
    const u32 at = addr32(model);
    const u64 table_end = u64(at) + table_bytes(model);
    if (!model_fits(model, size, reach)) return refuse(model);
    const Reach absolute = reach.high == 0 ? Reach{} : Reach{at + reach.low, at + reach.high};  // none: no objects
    // An adopted model is new memory of its owner's: what lay there before
    // is gone.
    if (file < 0) known_forget_adopted(at, std::max<u64>(table_end, absolute.high));
    if (meets_known(at, table_end, absolute, file, load)) return refuse(model);
    if (g_known_used >= kKnownLimit) known_compact();
    if (g_known_used >= kKnownLimit) return refuse(model);  // more models than any data set holds
    KnownModel& row = known_row(at);
    if (row.model == 0) ++g_known_used;
    row = {.model = at, .file = file, .load = load, .named = file >= 0 ? file : g_adopted_from,
           .table_end = u32(table_end),
           .reach_low = u32(absolute.low), .reach_high = u32(absolute.high)};
    model->relocated = kModelRelocated;
    const u32 base = at + kModelHeaderBytes;
    for (u32 i = 0; i < model->object_count; ++i) {
        ModelObject* o = model_object(model, i);
        o->vertices.addr += base;
        o->normals.addr += base;
        o->records.addr += base;
    }
    return true;
}

// True when the model is known relocated in what is in memory now.
bool known_relocated(const ModelData* model) {
    const KnownModel& k = known_row(addr32(model));
    return k.model != 0 && still_holds(k);
}

}  // namespace

bool model_data_relocate(ModelData* model) {
    if (!model) return false;  // its file is missing: nothing to build or draw
    if (known_relocated(model)) return true;
    u32 left = 0;
    const i32 file = resource_file_holding(model, &left);
    if (file < 0) return refuse(model);  // in no loaded file, and never adopted
    return check_and_relocate(model, left, file, resource_load_serial(file));
}

bool model_data_adopt(ModelData* model, u32 bytes, i32 file) {
    if (!model) return false;
    known_forget_adopted(addr32(model), addr32(model) + u64(kModelHeaderBytes));
    g_adopted_from = file;
    const bool accepted = check_and_relocate(model, bytes, -1, 0);
    g_adopted_from = -1;
    return accepted;
}

ModelData* model_in_file(i32 file, u32 word) {
    if (resource_loaded_bytes(file) == 0) return nullptr;  // its load said why
    if (word > 0x7FFFFFFF || u64(word) * 4 + kModelHeaderBytes > resource_loaded_bytes(file)) {
        data_file_error(file, kFileCutShortMessage);
        return nullptr;
    }
    return reinterpret_cast<ModelData*>(resource_entry(file, i32(word) - 1));
}

bool model_object_ready(ModelData* model, u32 object_index) {
    if (!model_data_relocate(model)) return false;
    if (object_index < model->object_count) return true;
    return refuse(model);  // the model lacks the object its owner draws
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
