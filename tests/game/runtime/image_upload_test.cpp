/*
 * Builds small TIM images in memory, loads them through both upload calls and checks the result,
 * the words in video memory and the dirty-cell marks. The marks are global, so they are zeroed
 * before each load whose marks are checked.
 */
#include <gtest/gtest.h>

#include "Lib_VA2DA/Code/LibApi/tim_reader.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/runtime/image_upload.h"
#include "tools/tim_writer.h"

namespace {

// Width counts 16-bit words in 4-bit mode 0 and 16-bit mode 2 alike, so w = 2 fills x 640 and 641
// either way.
tools::TimImage image(u16 y, bool with_clut) {
    tools::TimImage im;
    im.mode = with_clut ? 0 : 2;
    im.pixels.x = 640;
    im.pixels.y = y;
    im.pixels.w = 2;
    im.pixels.h = 1;
    im.pixels.data = {0x1234, 0x5678};
    if (with_clut) {
        tools::TimBlock c;
        c.y = 480;
        c.w = 16;
        c.h = 1;
        c.data = std::vector<u16>(16, 0x7FFF);
        im.clut = c;
    }
    return im;
}

TEST(ImageUpload, PixelsAndClut) {
    // Clears table entry 3 so that a leftover 0x7FFF cannot pass the check.
    g_vram[480 * kVramWidth + 3] = 0;
    auto bytes = tools::tim_bytes({image(100, true)});
    for (u32& c : g_vram_dirty_cells) c = 0;
    EXPECT_EQ(tim_load(bytes.data(), u32(bytes.size())), 1);
    EXPECT_EQ(vram_read(640, 100), 0x1234);
    EXPECT_EQ(vram_read(641, 100), 0x5678);
    EXPECT_EQ(vram_read(3, 480), 0x7FFF);
    // The pixels mark their cell; the colour table keeps the cache.
    EXPECT_EQ(g_vram_dirty_cells[vram_cell_index(640, 100)], 0xFFFFFFFFu);
    EXPECT_EQ(g_vram_dirty_cells[vram_cell_index(0, 480)], 0u);
}

TEST(ImageUpload, AltSkipsRowsFrom512AndBadData) {
    auto low = tools::tim_bytes({image(512, false)});
    // Row 512 lies outside video memory: the pixel upload is skipped.
    for (u32& c : g_vram_dirty_cells) c = 0;
    // A skipped upload still returns 1; the unmarked cells are what show the skip.
    EXPECT_EQ(tim_load_alt(low.data(), u32(low.size())), 1);
    for (u32 c : g_vram_dirty_cells) EXPECT_EQ(c, 0u);
    auto ok = tools::tim_bytes({image(7, false)});
    EXPECT_EQ(tim_load_alt(ok.data(), u32(ok.size())), 1);
    EXPECT_EQ(vram_read(640, 7), 0x1234);
    std::vector<u8> bad = ok;
    // A TIM starts with 0x10; another value reads as the end, not as damage.
    bad[0] = 0x11;
    EXPECT_EQ(tim_load(bad.data(), u32(bad.size())), 0);
    EXPECT_EQ(image_reader_status(), kImageEnd);
    EXPECT_EQ(tim_load(ok.data(), 10), 0);  // cut short: damaged
    EXPECT_EQ(image_reader_status(), kImageDamaged);
}

}  // namespace
