// Little-endian loads and stores of stored formats (files, save images,
// messages): read and written byte by byte, never by casting a struct over
// a buffer.
#pragma once
#include <cstddef>
#include <vector>
#include "host/types.h"

namespace host {

inline u16 load_le16(const u8* p) { return u16(p[0] | p[1] << 8); }
inline u32 load_le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

inline void store_le16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
inline void store_le32(u8* p, u32 v) {
    store_le16(p, v);
    store_le16(p + 2, v >> 16);
}

inline void append_le16(std::vector<u8>& out, u32 v) {
    out.push_back(u8(v));
    out.push_back(u8(v >> 8));
}
inline void append_le32(std::vector<u8>& out, u32 v) {
    append_le16(out, v);
    append_le16(out, v >> 16);
}
inline void store_le16(std::vector<u8>& out, std::size_t at, u32 v) { store_le16(&out[at], v); }
inline void store_le32(std::vector<u8>& out, std::size_t at, u32 v) { store_le32(&out[at], v); }

}  // namespace host
