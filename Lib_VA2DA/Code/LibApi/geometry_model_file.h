// Reader of the console library's standard model files: opens one object of
// a model file in memory and unpacks its primitives one at a time into a
// uniform record with resolved vertices and normals. (The game keeps its
// models in its own format; this reader belongs to the library interface.)
//
// Model file, u32 words, little-endian:
//   0 identifier (not checked), 4 flags (0: table positions are byte
//   offsets from the object's own entry, else 32-bit addresses),
//   8 object count, 12 object entries of 28 bytes: vertex table position,
//   vertex count, normal table position, normal count, primitive position,
//   primitive count, scale.
// Vertex and normal tables hold 8-byte ShortVector entries. A primitive is a
// header word (bits 0-7 output length, 8-15 input length, 16-23 flags,
// 24-31 GPU code) followed by its input words; the whole header word selects
// the unpacker.
//
// The file, its tables and its primitives must stay in memory (and, with
// address positions, in 32-bit-addressable memory) while they are read. The
// reader is given the file's size and reads nothing outside it: an object
// entry or a table that does not fit is refused when the object is opened,
// a primitive that runs past the end when it is read.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"

// The unpacked primitive.
struct ModelFilePrimitive {
    u32 reserved0;             // left alone by the reader
    ColorVector color[4];      // r, g, b and a spare byte
    u16 tpage;
    u16 clut;
    u8 uv[4][2];               // u, v of each vertex
    ShortVector vertex[4];     // x, y, z from the vertex table
    ShortVector normal[4];     // x, y, z from the normal table
    u32 reserved1[2];          // left alone by the reader
    u16 vertex_index[4];
    u16 normal_index[4];
};
static_assert(offsetof(ModelFilePrimitive, color) == 4);
static_assert(offsetof(ModelFilePrimitive, tpage) == 20 && offsetof(ModelFilePrimitive, clut) == 22);
static_assert(offsetof(ModelFilePrimitive, uv) == 24 && offsetof(ModelFilePrimitive, vertex) == 32);
static_assert(offsetof(ModelFilePrimitive, normal) == 64 && offsetof(ModelFilePrimitive, reserved1) == 96);
static_assert(offsetof(ModelFilePrimitive, vertex_index) == 104 && offsetof(ModelFilePrimitive, normal_index) == 112);
static_assert(sizeof(ModelFilePrimitive) == 120);

// Reader state: one object at a time. Positions are native addresses.
struct ModelFileReader {
    const u8* file;
    const u8* end;             // just past the file's last byte
    u32 identifier;
    u32 flags;
    u32 object_index;
    const u8* vertex_table;
    u32 vertex_count;
    const u8* normal_table;
    u32 normal_count;
    const u8* primitive;       // advances as primitives are read
    u32 primitive_count;
    u32 scale;
};
extern ModelFileReader g_model_file_reader;

// Opens object `index` of the size-byte file: fills the reader state and
// returns the object's primitive count, or 0 when index is not below the
// object count or the object does not fit in the file (then no primitive
// can be read until another object is opened).
i32 model_object_open(const void* file, u32 size, i32 index);

// Unpacks the primitive at the current position into rec and advances past
// it; returns rec. An unknown header word, or a primitive that runs past the
// file's end, returns null and leaves the position where it was.
ModelFilePrimitive* model_primitive_read(ModelFilePrimitive* rec);
