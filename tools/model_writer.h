// Writes ModelData blocks (the model format inside resource files) for
// tests: objects of vertices, normals and primitive records of any of the 28
// kinds, with the group counts and packet-area words computed.
#pragma once
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

struct ModelData;

namespace tools {

// One primitive. Fields a kind does not store are ignored.
struct ModelPrimitiveSpec {
    u8 kind = 16;
    u8 code = 0;           // GPU code; 0 = the plain code of the kind's packet form
    u8 v[4] = {0, 1, 2, 3};  // vertex indexes
    u8 n[4] = {0, 0, 0, 0};  // normal indexes (one-normal kinds use n[0])
    u32 colour[4] = {0x808080, 0x808080, 0x808080, 0x808080};  // r | g << 8 | b << 16
    u32 uv_clut = 0;       // u0 | v0 << 8 | CLUT << 16
    u32 uv_page = 0;       // u1 | v1 << 8 | page << 16
    u32 uv_rest = 0;       // u2 | v2 << 8, and u3 << 16 | v3 << 24 for four vertices
};

struct ModelObjectSpec {
    std::vector<ShortVector> vertices;
    std::vector<ShortVector> normals;
    std::vector<ModelPrimitiveSpec> primitives;
};

// The plain GPU code of the packet form of a kind.
u8 model_kind_code(u8 kind);
// The record words of one primitive, header first.
std::vector<u32> encode_model_primitive(const ModelPrimitiveSpec& p);
// The whole block, little-endian, as stored (relocated flag 0).
std::vector<u8> write_model(const std::vector<ModelObjectSpec>& objects);
// The block copied into low-arena memory (free with host::arena_free).
ModelData* place_model(const std::vector<u8>& bytes);

}  // namespace tools
