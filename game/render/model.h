// Model data, model instances and their packet buffers.
//
// A ModelData block lies unchanged inside a loaded resource file. Its objects
// keep three offsets that are turned into 32-bit addresses once, in place,
// the first time any operation touches the model; the model therefore has
// to lie in 32-bit-addressable memory (the resource area in the low arena,
// or memory of its owner's there).
//
// The model is checked before that, once, against the loaded file that
// holds it (or, for a model its owner keeps in memory of its own, against
// the bytes the owner gives: model_data_adopt): its object table, blocks and
// records lie inside that file, every record has a kind below 28 and its
// kind's length, its vertex and normal indexes lie below the object's
// counts, its runs number the group count, its slots fit the packet-area
// words of both layouts, and nothing it reads lies in its object table.
// Whether a model was checked and relocated is the program's own knowledge
// (a table of the relocated models and the loads that hold them), never the
// stored relocated byte: relocation sets it to 1, as the stored format
// says, but it is never read (a damaged file may hold anything there). A
// model that fails is refused:
// "MODEL DATA ERROR" names its file on the error frame (once for the file,
// data_file_error), and it is never built or drawn (builders give it an
// empty packet buffer of no groups). So is a model in no loaded file, and
// a model asked for an object it does not have.
//
// A ModelInstance is the small handle an object embeds for each model part
// it draws: it points at a private packet buffer in which every primitive of
// the part owns two ready-made GPU packets (one per display buffer) and a
// copy of its vertices. Drawing (model_draw.h) re-projects and links them.
//
// ModelPacketBuffer, in 32-bit words:
//   [0]        group count g
//   [1 .. g]   addresses of the g groups
//   then       the groups back to back: a PacketGroupHeader word
//              (count | form << 16) followed by `count` slots
// Its size is packet-area words + 2g + 1 (model_buffer_words).
#pragma once
#include "host/ptr32.h"
#include "host/types.h"
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"

struct CoordNode;

// ---- Stored format ---------------------------------------------------------

// One object (part) of a model, 24 bytes. The three offsets count from the
// start of the object table (byte 4 of the ModelData); once the model is
// relocated they hold the addresses.
struct ModelObject {
    u16 vertex_count;
    u16 normal_count;
    u16 primitive_count;
    u16 group_count;            // runs of records with equal header bytes 2 and 3
    u16 packet_words;           // copied layout: sum of the slot sizes
    u16 indexed_packet_words;   // indexed layout
    Ptr32<ShortVector> vertices;
    Ptr32<ShortVector> normals;
    Ptr32<u32> records;
};
static_assert(sizeof(ModelObject) == 24);
static_assert(offsetof(ModelObject, normal_count) == 2 && offsetof(ModelObject, primitive_count) == 4 && offsetof(ModelObject, group_count) == 6 &&
              offsetof(ModelObject, packet_words) == 8 && offsetof(ModelObject, indexed_packet_words) == 10 &&
              offsetof(ModelObject, vertices) == 12 && offsetof(ModelObject, normals) == 16 &&
              offsetof(ModelObject, records) == 20);

// The model header; the object table follows at byte 4.
struct ModelData {
    u8 unused;
    u8 relocated;  // 0 as stored, 1 once relocated; never read (see the top of this header)
    u16 object_count;
};
static_assert(sizeof(ModelData) == 4);

inline constexpr u8 kModelRelocated = 1;
inline constexpr const char* kModelDataErrorMessage = "MODEL DATA ERROR";

inline constexpr u32 kModelHeaderBytes = 4;
inline constexpr u32 kModelObjectBytes = 24;

inline ModelObject* model_object(ModelData* model, u32 index) {
    return reinterpret_cast<ModelObject*>(reinterpret_cast<u8*>(model) + kModelHeaderBytes +
                                          index * kModelObjectBytes);
}

// Primitive record header bytes.
inline u8 record_first_vertex(const u32* record) { return u8(record[0]); }
inline u8 record_length_words(const u32* record) { return u8(record[0] >> 8); }
inline u8 record_code(const u32* record) { return u8(record[0] >> 16); }
inline u8 record_kind(const u32* record) { return u8(record[0] >> 24); }

inline constexpr u32 kModelKindCount = 28;   // kinds 0..15 lit, 16..27 unlit
inline constexpr u32 kFirstUnlitKind = 16;

// Record length in bytes of each kind (equals 4 x header byte 1 for
// well-formed records).
inline constexpr u8 g_model_record_sizes[kModelKindCount] = {12, 20, 16, 20, 20, 20, 12, 24, 16, 24, 20, 24, 12, 20,
                                                             12, 20, 12, 16, 20, 28, 12, 20, 24, 32, 12, 20, 12, 24};

// ---- Packet forms ----------------------------------------------------------

// The form numbers of PacketGroupHeader bits 16-23 (copied layout; the
// indexed layout uses 8 + form). Handler tables index by bits 16-18.
enum PacketForm : u8 {
    kFormFT3 = 0,
    kFormFT4 = 1,
    kFormGT3 = 2,
    kFormGT4 = 3,
    kFormF3 = 4,
    kFormF4 = 5,
    kFormG3 = 6,
    kFormG4 = 7,
};
inline constexpr u32 kFormCount = 8;
// Form byte of a group built from records of an invalid kind (28 or more):
// it has no slots and no drawer draws it; its count still tells the re-light
// walk how many records to step over.
inline constexpr u8 kFormNone = 0xFF;

// Packet length in words after the link word, per form.
inline constexpr u8 kFormPacketLength[kFormCount] = {7, 9, 9, 12, 4, 5, 6, 8};
inline constexpr u32 form_packet_words(u32 form) { return kFormPacketLength[form] + 1u; }
inline constexpr u32 form_vertex_count(u32 form) { return (form & 1) ? 4u : 3u; }
// Slot sizes in words: two packets, then the vertex copies (copied layout)
// or one u16 byte offset per vertex filled up to whole words (indexed).
inline constexpr u32 form_slot_words(u32 form) { return 2 * form_packet_words(form) + 2 * form_vertex_count(form); }
inline constexpr u32 form_indexed_slot_words(u32 form) {
    return 2 * form_packet_words(form) + (form_vertex_count(form) + 1) / 2;
}
static_assert(form_slot_words(kFormF3) == 16 && form_slot_words(kFormF4) == 20 && form_slot_words(kFormG3) == 20 &&
              form_slot_words(kFormG4) == 26 && form_slot_words(kFormFT3) == 22 && form_slot_words(kFormFT4) == 28 &&
              form_slot_words(kFormGT3) == 26 && form_slot_words(kFormGT4) == 34);
static_assert(form_indexed_slot_words(kFormF3) == 12 && form_indexed_slot_words(kFormF4) == 14 &&
              form_indexed_slot_words(kFormG3) == 16 && form_indexed_slot_words(kFormG4) == 20 &&
              form_indexed_slot_words(kFormFT3) == 18 && form_indexed_slot_words(kFormFT4) == 22 &&
              form_indexed_slot_words(kFormGT3) == 22 && form_indexed_slot_words(kFormGT4) == 28);

// Packet word of each vertex's screen point, per form.
inline constexpr u8 kFormXyWords[kFormCount][4] = {
    /* FT3 */ {2, 4, 6, 0},
    /* FT4 */ {2, 4, 6, 8},
    /* GT3 */ {2, 5, 8, 0},
    /* GT4 */ {2, 5, 8, 11},
    /* F3  */ {2, 3, 4, 0},
    /* F4  */ {2, 3, 4, 5},
    /* G3  */ {2, 4, 6, 0},
    /* G4  */ {2, 4, 6, 8},
};

// The screen point of vertex v in a packet of the form.
inline ScreenXY* form_xy(u32* packet, u32 form, u32 v) {
    return reinterpret_cast<ScreenXY*>(packet + kFormXyWords[form][v]);
}

// Vertex j of a slot: its copy after the two packets, or (indexed) the
// vertex at the slot's u16 byte offset j in the vertex block.
inline const ShortVector* slot_vertex(const u32* slot, u32 form, bool indexed, const ShortVector* block, u32 j) {
    const u32* after = slot + 2 * form_packet_words(form);
    if (!indexed) return reinterpret_cast<const ShortVector*>(after) + j;
    const u16 offset = reinterpret_cast<const u16*>(after)[j];
    return reinterpret_cast<const ShortVector*>(reinterpret_cast<const u8*>(block) + offset);
}

// The packet form built for each kind.
inline constexpr u8 g_model_kind_forms[kModelKindCount] = {
    kFormF3,  kFormG3,  kFormG3,  kFormG3,  kFormFT3, kFormGT3, kFormF4,  kFormG4,  kFormG4,  kFormG4,
    kFormFT4, kFormGT4, kFormG3,  kFormGT3, kFormG4,  kFormGT4, kFormF3,  kFormG3,  kFormFT3, kFormGT3,
    kFormF4,  kFormG4,  kFormFT4, kFormGT4, kFormG3,  kFormGT3, kFormG4,  kFormGT4,
};

// The record bytes (header = bytes 0..3) holding a lit kind's normal
// indexes: one normal for the whole primitive, or one per vertex.
struct KindNormals {
    u8 count;
    u8 bytes[4];
};
inline constexpr KindNormals g_model_kind_normals[kFirstUnlitKind] = {
    /* 0  */ {1, {8}},            /* 1  */ {1, {16}},
    /* 2  */ {3, {8, 9, 10}},     /* 3  */ {3, {16, 17, 18}},
    /* 4  */ {1, {16}},           /* 5  */ {3, {16, 17, 18}},
    /* 6  */ {1, {8}},            /* 7  */ {1, {20}},
    /* 8  */ {4, {8, 9, 10, 11}}, /* 9  */ {4, {20, 21, 22, 23}},
    /* 10 */ {1, {16}},           /* 11 */ {4, {16, 17, 18, 19}},
    /* 12 */ {1, {8}},            /* 13 */ {1, {16}},
    /* 14 */ {1, {8}},            /* 15 */ {1, {16}},
};

// Colour words of a packet, per form: one for the flat forms, one per
// vertex for the Gouraud forms.
inline constexpr bool form_gouraud(u32 form) { return (form & 2) != 0; }
inline constexpr u32 form_colour_count(u32 form) { return form_gouraud(form) ? form_vertex_count(form) : 1u; }
inline constexpr u8 kFormColourWords[kFormCount][4] = {
    /* FT3 */ {1}, /* FT4 */ {1}, /* GT3 */ {1, 4, 7}, /* GT4 */ {1, 4, 7, 10},
    /* F3  */ {1}, /* F4  */ {1}, /* G3  */ {1, 3, 5}, /* G4  */ {1, 3, 5, 7},
};
// The uv+CLUT word (CLUT in its high half) and the uv+page word (page in
// its high half) of the textured forms.
inline constexpr u32 kClutWord = 3;
inline constexpr u8 kFormPageWord[kFormCount] = {5, 5, 6, 6, 0, 0, 0, 0};
inline constexpr bool form_textured(u32 form) { return form < kFormF3; }

// PacketGroupHeader fields.
inline u32 group_count(u32 header) { return header & 0xFFFF; }
inline u32 group_form(u32 header) { return (header >> 16) & 0xFF; }

// ---- Walking a packet buffer -------------------------------------------------

// Groups of an instance's packet buffer (0 while unbuilt) and group i's
// header word, followed by its slots.
inline u32 model_group_total(const u32* packets) { return packets ? packets[0] : 0; }
inline u32* model_group_at(const u32* packets, u32 i) { return from32<u32>(packets[1 + i]); }
// The packet of buffer b in a group's first slot (copied layout); the
// slot_words(form) words after it is the next slot's.
inline u32* group_first_packet(u32* group, u32 form, u32 buffer) {
    return group + 1 + (buffer & 1) * form_packet_words(form);
}

// ---- Instances -------------------------------------------------------------

// The per-object handle, 16 bytes. While unbuilt after a failed allocation
// `object` holds the ModelData's address instead of the ModelObject's.
struct ModelInstance {
    Ptr32<ModelObject> object;
    Ptr32<u32> packets;      // ModelPacketBuffer, null while unbuilt or freed
    u8 refresh_flags;        // 1 << phase, plus 0x80 = re-light at the next draw
    i8 fog_state;            // -1 in front of the fog, 0 in the band, 1 beyond
    u8 layout;               // 0 copied vertices, else the indexed layout
    u8 object_index;
    Ptr32<CoordNode> node;   // the coordinate node the owner draws it with
};
static_assert(sizeof(ModelInstance) == 16);
static_assert(offsetof(ModelInstance, packets) == 4 && offsetof(ModelInstance, refresh_flags) == 8 &&
              offsetof(ModelInstance, fog_state) == 9 && offsetof(ModelInstance, layout) == 10 &&
              offsetof(ModelInstance, object_index) == 11 && offsetof(ModelInstance, node) == 12);

inline constexpr u8 kRefreshNow = 0x80;

// Hands out refresh phases in turn; 0 at start.
extern u8 g_instance_phase_counter;

// Checks the model against its file, then resolves the offsets of all
// objects, once (nothing when the program knows it did so already). True
// when the model may be built.
bool model_data_relocate(ModelData* model);
// A model that its owner keeps in memory of its own, in no loaded file (the
// player's ship models), adopted once when its bytes are placed there, as
// stored: checked over the `bytes` from its start and relocated as
// model_data_relocate does, a refusal naming `file`, the file it came from.
// Whatever the program knew of adopted models where it lies is forgotten.
// True when accepted.
bool model_data_adopt(ModelData* model, u32 bytes, i32 file);
// The model at word `word` of a loaded resource file (word 0 is the file's
// first word): null when the file is not loaded, or (reported: the file is
// cut short) does not reach past the model's header there. The model check
// then holds the rest of the model to the file's end.
ModelData* model_in_file(i32 file, u32 word);
// Relocates; true when the model was accepted and has the object (a model
// without it is refused as damaged).
bool model_object_ready(ModelData* model, u32 object_index);
// Packet-buffer size of one object in words (relocates first); 1 (the
// group count of an empty buffer) for a refused model or a missing object.
i32 model_buffer_words(ModelData* model, u32 object_index);
// Counter + 1 (wrapping 4 to 0); flags = (1 << counter) | 0x80.
void model_instance_assign_phase(ModelInstance* instance);

// Fills `memory` (at least model_buffer_words words) with the packet buffer
// of one object and points the instance at it; returns the word after the
// last slot written, so several instances can be chained in one block.
u32* model_build_packets(ModelInstance* instance, ModelData* model, u32* memory, u32 object_index);

// Allocates (mem_alloc_words) and builds; 0 and the unbuilt state
// {object = model, packets = null} when memory is short or the model was
// refused, else 1.
i32 model_instance_build(ModelInstance* instance, ModelData* model, u32 object_index);
// As model_instance_build into caller memory; never fails. Returns the end.
u32* model_instance_build_into(ModelInstance* instance, ModelData* model, u32* memory, u32 object_index);
// Allocate and build without touching fog state, layout or refresh flags.
i32 model_instance_build_lazy(ModelInstance* instance, ModelData* model, u32 object_index);
// model_instance_build of every object into consecutive instances; 0 when
// any allocation failed, else 1.
i32 model_build_all(ModelInstance* first, ModelData* model);
// ---- Indexed layout ----
// Objects that move their vertices every frame keep the vertex and normal
// blocks themselves and hand them to the drawer (model_draw_indexed): each
// slot holds its two packets and one u16 byte offset (8 x vertex index) per
// corner, and a group's form byte is the copied layout's + 8.
inline constexpr u32 kIndexedFormOffset = 8;
// Packet-buffer size of one object (part) in the indexed layout, in words,
// once the model's object table is relocated: its indexed packet-area words
// + 2 x groups + 1 (1 for a refused model or a missing object).
i32 model_part_size(ModelData* model, u32 object_index);
// Fills `buffer` with the object's indexed packet buffer and points the
// instance at it; returns the word after the last slot.
u32* model_build_indexed(ModelInstance* instance, ModelData* model, u32* buffer, u32 object_index);
// Layout 1, fog state 0, a refresh phase, then allocate and build: 1; 0 and
// the unbuilt state {object = model, packets = null} when memory is short.
i32 model_instance_build_indexed(ModelInstance* instance, ModelData* model, u32 object_index);
// Every object of the model into consecutive instances; 0 when any failed
// (those stay unbuilt), 1 otherwise (also for a model of no objects).
i32 model_instances_build_indexed(ModelInstance* first, ModelData* model);
// Allocate and build again, leaving layout and refresh flags alone.
i32 model_instance_build_indexed_retry(ModelInstance* instance, ModelData* model, u32 object_index);

// Frees the packet buffer (mem_free) and clears the pointer.
void model_instance_free(ModelInstance* instance);
void model_instances_free(ModelInstance* first, i32 n);
