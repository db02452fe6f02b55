// Writer of model files in the console library's standard layout, for the
// model file reader's tests.
#pragma once
#include <vector>
#include "host/types.h"

namespace tools {

// The layout: u32 identifier, u32 flags at 4, u32 object count at 8, then
// the object entries from 12, seven u32 each (vertex table position, vertex
// count, normal table position, normal count, primitive position, primitive
// count, scale); table entries x, y, z as i16 and 2 bytes of padding.
namespace model_file_layout {
inline constexpr u32 kHeaderBytes = 12;
inline constexpr u32 kEntryBytes = 28;
}  // namespace model_file_layout

struct ModelFileVector {
    i16 x, y, z;
};

struct ModelFileObject {
    std::vector<ModelFileVector> vertices;
    std::vector<ModelFileVector> normals;
    std::vector<u32> primitive_words;  // header and input words, back to back
    u32 primitive_count = 0;
    u32 scale = 0;
};

// Header, object entries, then per object its vertex table, normal table and
// primitive words. With base 0 the table positions are byte offsets from
// each object's entry (flags 0); otherwise they are base + the byte offset
// from the file's start (flags 1), for a file that will be copied to base.
std::vector<u8> write_model_file(const std::vector<ModelFileObject>& objects, u32 identifier = 0x41,
                                 u32 base = 0);

}  // namespace tools
