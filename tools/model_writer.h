// Writes ModelData blocks (the model format inside resource files) for
// tests: objects of vertices, normals and primitive records of any of the 28
// kinds, with the group counts and packet-area words computed.
//
// The layout is this writer's own transcription of the documented format,
// independent of the game's tables (a cross-check test compares the two):
//   block    u8 unused, u8 relocated flag (0 as stored), u16 object count
//            at 2, then the object table at 4, 24 bytes an object;
//   object   u16 vertex count at 0, u16 normal count at 2, u16 primitive
//            count at 4, u16 group count at 6,
//            u16 packet-area words (copied layout) at 8, u16 packet-area
//            words (indexed layout) at 10, u32 offsets of the vertex block
//            at 12, the normal block at 16 and the first record at 20, each
//            counted from the start of the object table;
//   vectors  x, y, z, pad as i16, 8 bytes each;
//   record   header u8 first vertex, u8 length in words, u8 GPU code, u8
//            kind, then the kind's words.
//
// Also the packet buffer of the indexed layout (for objects that pass their
// own vertex and normal blocks when they draw), laid out as the indexed
// builders lay it, and the morph tables of morphing objects.
#pragma once
#include <vector>
#include "host/types.h"

namespace tools {

namespace model_layout {

inline constexpr u32 kRelocatedAt = 1;
inline constexpr u32 kObjectCountAt = 2;
inline constexpr u32 kHeaderBytes = 4;  // the object table starts here
inline constexpr u32 kObjectBytes = 24;
// Fields of an object entry.
inline constexpr u32 kVertexCountAt = 0, kNormalCountAt = 2;
inline constexpr u32 kPrimitiveCountAt = 4, kGroupCountAt = 6, kPacketWordsAt = 8, kIndexedWordsAt = 10;
inline constexpr u32 kVerticesAt = 12, kNormalsAt = 16, kRecordsAt = 20;

inline constexpr u32 kKindCount = 28;  // 0..15 lit, 16..27 unlit

// The packet forms, numbered as in a packet group's header.
enum Form : u8 { FT3 = 0, FT4 = 1, GT3 = 2, GT4 = 3, F3 = 4, F4 = 5, G3 = 6, G4 = 7 };
inline constexpr u32 kFormCount = 8;

struct FormRow {
    u8 code;                // plain GPU command code of the form's packets
    u8 length;              // packet words after the link word
    u8 slot_words;          // copied layout: two packets and the vertex copies
    u8 indexed_slot_words;  // indexed layout: two packets and u16 vertex offsets
};
inline constexpr FormRow kForms[kFormCount] = {
    /* FT3 */ {0x24, 7, 22, 18},
    /* FT4 */ {0x2C, 9, 28, 22},
    /* GT3 */ {0x34, 9, 26, 22},
    /* GT4 */ {0x3C, 12, 34, 28},
    /* F3  */ {0x20, 4, 16, 12},
    /* F4  */ {0x28, 5, 20, 14},
    /* G3  */ {0x30, 6, 20, 16},
    /* G4  */ {0x38, 8, 26, 20},
};
// A group header of the indexed layout carries form + 8.
inline constexpr u32 kIndexedFormBase = 8;

struct KindRow {
    Form form;
    u8 record_bytes;  // header included
};
inline constexpr KindRow kKinds[kKindCount] = {
    {F3, 12},  {G3, 20},  {G3, 16},  {G3, 20},  {FT3, 20}, {GT3, 20}, {F4, 12},  {G4, 24},  {G4, 16},  {G4, 24},
    {FT4, 20}, {GT4, 24}, {G3, 12},  {GT3, 20}, {G4, 12},  {GT4, 20}, {F3, 12},  {G3, 16},  {FT3, 20}, {GT3, 28},
    {F4, 12},  {G4, 20},  {FT4, 24}, {GT4, 32}, {G3, 12},  {GT3, 20}, {G4, 12},  {GT4, 24},
};

}  // namespace model_layout

// A vertex or normal as stored.
struct ModelVector {
    i16 x = 0, y = 0, z = 0, pad = 0;
};

// One primitive. Fields a kind does not store are ignored.
struct ModelPrimitiveDesc {
    u8 kind = 16;
    u8 code = 0;           // GPU code; 0 = the plain code of the kind's packet form
    u8 v[4] = {0, 1, 2, 3};  // vertex indexes
    u8 n[4] = {0, 0, 0, 0};  // normal indexes (one-normal kinds use n[0])
    u32 colour[4] = {0x808080, 0x808080, 0x808080, 0x808080};  // r | g << 8 | b << 16
    u32 uv_clut = 0;       // u0 | v0 << 8 | CLUT << 16
    u32 uv_page = 0;       // u1 | v1 << 8 | page << 16
    u32 uv_rest = 0;       // u2 | v2 << 8, and u3 << 16 | v3 << 24 for four vertices
};

struct ModelObjectDesc {
    std::vector<ModelVector> vertices;
    std::vector<ModelVector> normals;
    std::vector<ModelPrimitiveDesc> primitives;
};

// One morphing part of a morph table: its runs of vertex and normal deltas
// and the first vertex and normal they apply to.
struct MorphPartDesc {
    u16 first_vertex = 0;
    std::vector<ModelVector> vertex_deltas;
    u16 first_normal = 0;
    std::vector<ModelVector> normal_deltas;
};
// The two orders of a morph-table row's fields:
//   FirstThenCount  u32 first vertex, i16 delta index, i16 vertex count,
//                   u32 first normal, i16 delta index, i16 normal count
//   CountThenFirst  u32 vertex count, i16 delta index, i16 first vertex,
//                   u32 normal count, i16 delta index, i16 first normal
enum class MorphRowOrder { FirstThenCount, CountThenFirst };

// The plain GPU code of the packet form of a kind.
u8 model_kind_code(u8 kind);
// The record words of one primitive, header first.
std::vector<u32> encode_model_primitive(const ModelPrimitiveDesc& p);
// The whole block, little-endian, as stored (relocated flag 0).
std::vector<u8> write_model(const std::vector<ModelObjectDesc>& objects);

// A morph table: u32 0, u32 vertex-delta base, u32 normal-delta base (bases
// in words counted from byte 4), one 16-byte row per part, then the vertex
// deltas of all parts and the normal deltas of all parts, each part's run
// at its delta index of its area.
std::vector<u8> write_morph_table(const std::vector<MorphPartDesc>& parts, MorphRowOrder order);

// The indexed-layout packet buffer of one object in low-arena memory (free
// with host::arena_free): u32 group count, one address per group, then the
// groups, each a header (count | (form + 8) << 16) and one slot per
// primitive: both packets as the record fills them, then the u16 byte
// offsets (vertex index x 8) of its vertices, filled up to whole words.
u32* place_indexed_packets(const ModelObjectDesc& object);

// The bytes copied into low-arena memory (free with host::arena_free).
void* place_bytes(const std::vector<u8>& bytes);
// The same, seen as the reader's type: place_model<ModelData>(bytes).
template <class Model>
Model* place_model(const std::vector<u8>& bytes) {
    return static_cast<Model*>(place_bytes(bytes));
}

}  // namespace tools
