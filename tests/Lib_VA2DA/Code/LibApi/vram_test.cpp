/*
 * Checks the routines that write, fill, copy and read the 1024 x 512 word video memory, together
 * with the dirty-cell map that the writes update. Both are globals that outlive a test, so the
 * fixture zeroes them before each one. A test then loads numbered words, looks at g_vram directly,
 * and asks the fixture which cells were marked. The expectations set two edge rules against each
 * other: writes are clipped to video memory, while reads wrap round to the opposite side.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"

namespace {

std::vector<int> all_cells() {
    std::vector<int> v;
    for (int i = 0; i < kVramCellCount; ++i) v.push_back(i);
    return v;
}

class Vram : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(g_vram, 0, sizeof g_vram);
        clean();
    }
    static void clean() { std::memset(g_vram_dirty_cells, 0, sizeof g_vram_dirty_cells); }
    // Returns the marked cells in ascending order, so expected lists must be ascending too. A cell
    // holding anything other than 0 or kVramCellDirty fails the calling test.
    static std::vector<int> dirty() {
        std::vector<int> cells;
        for (int i = 0; i < kVramCellCount; ++i) {
            if (g_vram_dirty_cells[i] == kVramCellDirty) cells.push_back(i);
            else EXPECT_EQ(g_vram_dirty_cells[i], 0u) << i;
        }
        return cells;
    }
    // Each word tells which source index it came from: word i holds base + i. With base 1 or more,
    // these short ramps hold no 0, so a 0 in video memory means nothing was written there.
    static std::vector<u16> ramp(int n, u16 base = 1) {
        std::vector<u16> v(n);
        for (int i = 0; i < n; ++i) v[i] = u16(base + i);
        return v;
    }
};

TEST_F(Vram, DirtyCellsOfWrites) {
    struct Case {
        VramRect r;
        std::vector<int> cells;
    };
    // A cell is 64 words wide and 256 lines high, 16 to a band, so its index is (y / 256) * 16 + x
    // / 64. For x 1008, y 511 that is 16 + 15 = 31.
    const Case cases[] = {
        {{1008, 511, 16, 1}, {31}},                     // the far corner
        {{56, 10, 16, 4}, {0, 1}},                      // across a cell boundary
        {{0, 250, 1, 10}, {0, 16}},                     // across the line band
        {{0, 0, 1024, 512}, all_cells()},
        {{1000, 500, 100, 100}, {31}},                  // clipped to video memory
        {{-20, -20, 10, 10}, {}},                       // wholly outside
        {{64, 256, 0, 8}, {}},                          // empty
    };
    for (const Case& c : cases) {
        // SetUp runs once per test, not once per case, so marks from the previous case must be
        // cleared here.
        clean();
        std::vector<u16> px(std::max(0, c.r.w * c.r.h), 0x1234);
        load_vram_rect_default(&c.r, px.data());
        EXPECT_EQ(dirty(), c.cells) << c.r.x << "," << c.r.y << " " << c.r.w << "x" << c.r.h;
    }
}

TEST_F(Vram, LoadWritesPackedRowsAndClipsAtTheEdges) {
    const std::vector<u16> px = ramp(16);
    const VramRect corner{1008, 511, 16, 1};
    load_vram_rect_default(&corner, px.data());
    EXPECT_EQ(g_vram[511 * 1024 + 1008], 1);
    EXPECT_EQ(g_vram[kVramWidth * kVramHeight - 1], 16);

    // a 4 x 4 block hanging over the right and bottom edges keeps its
    // inside part at the right source pixels and writes nothing else
    const std::vector<u16> block = ramp(16, 100);
    const VramRect over{1022, 510, 4, 4};
    clean();
    load_vram_rect(&over, block.data(), 1);
    EXPECT_EQ(g_vram[510 * 1024 + 1022], 100);
    EXPECT_EQ(g_vram[510 * 1024 + 1023], 101);
    // Source rows stay 4 words apart although only 2 columns fit: row 1, column 1 is word 5, hence
    // 105.
    EXPECT_EQ(g_vram[511 * 1024 + 1023], 105);
    EXPECT_EQ(g_vram[511 * 1024 + 0], 0);     // nothing wrapped round
    EXPECT_TRUE(dirty().empty());             // keep cache

    // hanging over the left edge: the source skips the clipped columns
    const VramRect left{-2, 0, 4, 1};
    load_vram_rect_default(&left, block.data());
    EXPECT_EQ(g_vram[0], 102);
    EXPECT_EQ(g_vram[1], 103);
}

TEST_F(Vram, FillStoresFirstColourInBitsTenToFourteen) {
    const VramRect r{56, 0, 16, 2};
    fill_vram_rect(&r, 255, 0, 0);
    // Each 8-bit component loses its low three bits: 255 >> 3 = 31, and 31 << 10 = 0x7C00.
    EXPECT_EQ(g_vram[56], 0x7C00);
    EXPECT_EQ(g_vram[1024 + 71], 0x7C00);
    EXPECT_EQ(g_vram[72], 0);
    EXPECT_EQ(dirty(), (std::vector<int>{0, 1}));
    const VramRect one{0, 0, 1, 1};
    fill_vram_rect(&one, 0x1FF, 0x108, 0x7);  // only the low byte of each, top five bits
    // 0x1FF is cut to 0xFF and gives 0x1F, 0x108 is cut to 0x08 and gives 1, and 0x7 has no bits
    // left after the shift.
    EXPECT_EQ(g_vram[0], (0x1F << 10) | (0x01 << 5) | 0x00);
}

TEST_F(Vram, ClutLoadsMarkNothingAndReturnTheirWords) {
    const std::vector<u16> colours = ramp(256);
    // The returned word is (y << 6) | (x >> 4): 500 * 64 + 30 = 32030 = 0x7D1E.
    EXPECT_EQ(load_clut16(colours.data(), 480, 500), 0x7D1E);
    EXPECT_EQ(g_vram[500 * 1024 + 480 + 15], 16);
    EXPECT_EQ(g_vram[500 * 1024 + 480 + 16], 0);
    EXPECT_EQ(load_clut256(colours.data(), 0, 511), u16(511 << 6));
    EXPECT_EQ(g_vram[511 * 1024 + 255], 256);
    EXPECT_TRUE(dirty().empty());
}

TEST_F(Vram, TexturePageLoadsInEachColourMode) {
    struct Case {
        i32 mode, w;
        int pixels_per_line;
    };
    // The width is in texture pixels, while pixels_per_line counts 16-bit words: mode 0 packs four
    // pixels into a word, mode 1 two, modes 2 and 3 one. An odd width rounds down, so 255 in mode
    // 1 gives 127.
    const Case cases[] = {{0, 256, 64}, {1, 256, 128}, {1, 255, 127}, {2, 256, 256}, {3, 100, 100}};
    const std::vector<u16> px = ramp(256 * 2, 1);
    for (const Case& c : cases) {
        // Without this, the 128-word row of the second case would leave a value at row1[127],
        // where the 127-word third case expects 0.
        std::memset(g_vram, 0, sizeof g_vram);
        clean();
        const u16 page = load_texture_page(px.data(), c.mode, 1, 320, 256, c.w, 2);
        EXPECT_EQ(page, make_texture_page_word(c.mode, 1, 320, 256));
        EXPECT_EQ(g_texture_page, page);
        const u16* row1 = &g_vram[257 * 1024 + 320];
        EXPECT_EQ(row1[0], 1 + c.pixels_per_line) << c.mode << " " << c.w;
        EXPECT_EQ(row1[c.pixels_per_line - 1], 2 * c.pixels_per_line);
        EXPECT_EQ(row1[c.pixels_per_line], 0);
        EXPECT_EQ(dirty().front(), 16 + 5);
    }
}

TEST_F(Vram, ReadsWrapAtTheRightEdgeAndTheBottom) {
    g_vram[5 * 1024 + 1023] = 0xAAAA;
    g_vram[5 * 1024 + 0] = 0xBBBB;
    g_vram[0 * 1024 + 3] = 0xCCCC;
    EXPECT_EQ(vram_read(1023, 5), 0xAAAA);
    EXPECT_EQ(vram_read(1024, 5), 0xBBBB);
    EXPECT_EQ(vram_read(-1, 5), 0xAAAA);
    EXPECT_EQ(vram_read(3, 512), 0xCCCC);

    u16 out[3];
    const VramRect r{1023, 5, 3, 1};
    copy_vram_to_memory(&r, out);
    EXPECT_EQ(out[0], 0xAAAA);
    EXPECT_EQ(out[1], 0xBBBB);
    EXPECT_EQ(out[2], 0);
}

TEST_F(Vram, MoveCopiesRowsClipsTheDestinationAndMarksIt) {
    const std::vector<u16> px = ramp(8);
    const VramRect src{0, 0, 4, 2};
    // Loaded with the keep-cache flag, so that cell 0 stays unmarked and the move's own mark on
    // cell 31 is the one found below.
    load_vram_rect(&src, px.data(), 1);
    move_vram_rect(&src, 1022, 300);
    EXPECT_EQ(g_vram[300 * 1024 + 1022], 1);
    EXPECT_EQ(g_vram[301 * 1024 + 1023], 6);
    EXPECT_EQ(g_vram[300 * 1024 + 0], 0);  // clipped, not wrapped
    EXPECT_EQ(dirty(), (std::vector<int>{31}));

    clean();
    move_vram_rect_ex(&src, 2, 0, 1);  // overlapping its own rows, keep cache
    EXPECT_EQ(g_vram[2], 1);
    // Source columns 0 to 3 go to 2 to 5. Copying word by word from the left would overwrite
    // column 3 with 2 before reading it, leaving 2 here instead of 4.
    EXPECT_EQ(g_vram[5], 4);
    EXPECT_EQ(g_vram[1024 + 5], 8);
    EXPECT_TRUE(dirty().empty());

    // the source reads wrap like every read
    g_vram[7 * 1024 + 1023] = 0x4321;
    const VramRect edge{1023, 7, 2, 1};
    move_vram_rect(&edge, 100, 100);
    EXPECT_EQ(g_vram[100 * 1024 + 100], 0x4321);
    EXPECT_EQ(g_vram[100 * 1024 + 101], g_vram[7 * 1024]);
}

}  // namespace
