// The opening film's image rows against the sample pictures of
// atrct/atrct.bin: every row the film draws lies inside a picture the file
// uploads or one of its compressed pictures, at the row's page, and its
// colour table is written by one of them.
#include <gtest/gtest.h>

#include <vector>
#include "game/frontend/presentation/lzss_picture.h"
#include "game/frontend/presentation/opening.h"
#include "tools/opening_pictures.h"

namespace {

struct Rect {
    u32 x, y, w, h;  // video memory words
    bool holds(u32 px, u32 py, u32 pw, u32 ph) const {
        return px >= x && py >= y && px + pw <= x + w && py + ph <= y + h;
    }
};

// The blocks of one console image: its table block (when flagged) and its
// pixel block.
void tim_blocks(const u32* w, size_t n, std::vector<Rect>& pixels, std::vector<Rect>& tables) {
    if (n < 2) return;
    size_t at = 2;
    auto block = [&](std::vector<Rect>& out) {
        if (at + 3 > n) return;
        out.push_back({w[at + 1] & 0xFFFF, w[at + 1] >> 16, w[at + 2] & 0xFFFF, w[at + 2] >> 16});
        at += w[at] / 4;
    };
    const bool flagged = w[1] & 8;
    // A direct-colour image (mode 2) without a table writes table rows.
    if (flagged) block(tables);
    block((w[1] & 7) == 2 ? tables : pixels);
}

std::vector<u32> words_of(const std::vector<u8>& b) {
    std::vector<u32> w((b.size() + 3) / 4, 0);
    for (size_t i = 0; i < b.size(); ++i) w[i / 4] |= u32(b[i]) << (8 * (i % 4));
    return w;
}

TEST(OpeningPicturesCrosscheck, EveryRowLiesInAPicture) {
    const std::vector<u32> file = tools::opening_pack_words();
    std::vector<Rect> pixels, tables;
    size_t at = 0;
    u32 pictures = 0;
    while (at < file.size()) {
        const u32 tag = file[at];
        if (tag == 0x30303031u) {  // "1000"
            at += 2;
            while (at < file.size() && file[at] != 0) {
                tim_blocks(&file[at + 1], file[at], pixels, tables);
                at += 1 + file[at];
            }
            ++at;
        } else if (tag == 0x30303032u) {  // "2000"
            const u32 n = file[at + 1];
            const u32* table = &file[at + 2];
            for (u32 k = 0; k < tools::opening_pictures_layout::kPictures; ++k) {
                ASSERT_LT(table[k], n);
                const u8* p = reinterpret_cast<const u8*>(table + table[k]);
                const CompressedPicture picture(p, (n - table[k]) * 4);
                std::vector<u8> out(lzss_decoded_length(picture));
                static u8 ring[kLzssRingBytes];
                ASSERT_EQ(lzss_decode_with_ring(picture, out, ring), out.size()) << k;
                const std::vector<u32> tim = words_of(out);
                tim_blocks(tim.data(), tim.size(), pixels, tables);
                ++pictures;
            }
            at += 2 + n;
        } else {
            break;
        }
    }
    EXPECT_EQ(pictures, u32(kOpeningPictures));
    u32 rows = 0;
    for (u32 r = 0; r < kOpeningImageRows; ++r) {
        const OpeningImageRow& row = g_opening_images[r];
        if (row.width == 0) continue;
        ++rows;
        const u32 depth = row.tpage >> 7 & 3;
        const u32 per_word = depth == 0 ? 4 : 2;
        const u32 x = (row.tpage & 15) * 64 + row.u / per_word, y = (row.tpage >> 4 & 1) * 256 + row.v;
        const u32 w = (row.width + per_word - 1) / per_word;
        bool inside = false;
        for (const Rect& p : pixels) inside |= p.holds(x, y, w, row.height);
        EXPECT_TRUE(inside) << "row " << r;
        const u32 cx = (row.clut & 63) * 16, cy = row.clut >> 6;
        bool table = false;
        for (const Rect& t : tables) table |= t.holds(cx, cy, depth == 0 ? 16 : 256, 1);
        EXPECT_TRUE(table) << "row " << r;
    }
    EXPECT_GE(rows, 50u);
}

}  // namespace
