// Little-endian byte writers shared by the fixture writers: append a value
// to a byte vector, or store it at a position the vector already has.
#pragma once
#include <cstddef>
#include <vector>
#include "host/types.h"

namespace tools {

inline void append_le16(std::vector<u8>& out, u32 v) {
    out.push_back(u8(v));
    out.push_back(u8(v >> 8));
}
inline void append_le32(std::vector<u8>& out, u32 v) {
    append_le16(out, v);
    append_le16(out, v >> 16);
}
inline void store_le16(std::vector<u8>& out, std::size_t at, u32 v) {
    out[at] = u8(v);
    out[at + 1] = u8(v >> 8);
}
inline void store_le32(std::vector<u8>& out, std::size_t at, u32 v) {
    store_le16(out, at, v);
    store_le16(out, at + 2, v >> 16);
}

}  // namespace tools
