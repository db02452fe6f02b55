// Fixture images drawn straight into video memory: a 4-bit texture page
// painted texel by texel, and 16-entry colour tables.
#pragma once
#include <initializer_list>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "host/types.h"

namespace test_support {

// A 4-bit texture page being drawn: 64 x 256 halfwords.
struct Page4 {
    std::vector<u16> px = std::vector<u16>(64 * 256, 0);
    void set(i32 u, i32 v, u32 index) {
        if (u < 0 || u > 255 || v < 0 || v > 255) return;
        u16& w = px[v * 64 + u / 4];
        const i32 shift = (u & 3) * 4;
        w = u16((w & ~(0xF << shift)) | (index << shift));
    }
    void outline(i32 u0, i32 v0, i32 w, i32 h, u32 index) {
        for (i32 i = 0; i < w; ++i) set(u0 + i, v0, index), set(u0 + i, v0 + h - 1, index);
        for (i32 j = 0; j < h; ++j) set(u0, v0 + j, index), set(u0 + w - 1, v0 + j, index);
    }
    void fill(i32 u0, i32 v0, i32 w, i32 h, u32 index) {
        for (i32 j = 0; j < h; ++j)
            for (i32 i = 0; i < w; ++i) set(u0 + i, v0 + j, index);
    }
    // Only the rows v0 .. v0 + rows - 1.
    void upload(i16 x, i16 y, i16 v0 = 0, i16 rows = 256) const {
        const VramRect rect{x, i16(y + v0), 64, rows};
        load_vram_rect(&rect, px.data() + v0 * 64, 0);
    }
};

// A 15-bit colour with the semi-transparency bit.
inline u16 colour15(u8 r, u8 g, u8 b) { return u16(0x8000 | (r >> 3) | (g >> 3) << 5 | (b >> 3) << 10); }

// The colour table at a CLUT word: entry 0 transparent, then the colours.
inline void clut(u16 word, std::initializer_list<u16> colours) {
    std::vector<u16> row(16, 0);
    u32 i = 1;
    for (u16 c : colours) row[i++] = c;
    const VramRect rect{i16((word & 0x3F) * 16), i16(word >> 6), 16, 1};
    load_vram_rect(&rect, row.data(), 0);
}

}  // namespace test_support
