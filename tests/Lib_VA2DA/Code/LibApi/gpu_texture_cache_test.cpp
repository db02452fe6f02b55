#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Lib_VA2DA/Code/LibApi/gpu_draw.h"
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "Lib_VA2DA/Code/LibApi/gpu_texture_cache.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "platform/display/display_device.h"
#include "tests/support/soft_display.h"
#include "host/d3d.h"

using namespace host;

namespace {

// A whole page, as the walk looks it up.
VramRect page_region(u32 page) { return VramRect{i16(page_origin_x(page)), i16(page_origin_y(page)), 256, 256}; }

class TextureCache : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.ok());
        std::memset(g_vram, 0, sizeof g_vram);
        std::memset(g_vram_dirty_cells, 0, sizeof g_vram_dirty_cells);
        renderer_reset_states();
    }
    test_support::SoftDisplay display_;

    // 4-bit page at (x, y) whose first row holds the texel indexes 0..15 and
    // a 16-colour CLUT at (cx, cy).
    static u16 four_bit_page(i32 x, i32 y, i32 semi_mode, const std::vector<u16>& colours, i32 cx, i32 cy) {
        const u16 row[4] = {0x3210, 0x7654, 0xBA98, 0xFEDC};
        const VramRect r{i16(x), i16(y), 4, 1};
        load_vram_rect(&r, row, 1);
        load_clut16(colours.data(), cx, cy);
        return make_texture_page_word(0, semi_mode, x, y);
    }
    static u16 texel(const TextureCacheEntry* e, u32 x, u32 y = 0) { return u16(e->surface->pixel(x, y)); }
    static void age(int walks) {
        for (int i = 0; i < walks; ++i) texture_cache_age();
    }
};

// A 4-bit row is decoded eight texels a step, then four, then by the byte:
// narrow regions whose rows end in each of those steps give the texels of
// the whole page's row.
TEST_F(TextureCache, NarrowFourBitRowsEndInEveryStep) {
    std::vector<u16> colours(16);
    for (int i = 0; i < 16; ++i) colours[i] = u16(0x8000 | (0x0421 * (i + 1) & 0x7FFF));
    const u16 page = four_bit_page(64, 0, 0, colours, 0, 480);
    const u16 clut = make_clut_word(0, 480);
    const VramRect whole = page_region(page);
    const TextureCacheEntry* full = texture_cache_clut(&whole, page, clut, 0);
    ASSERT_NE(full, nullptr);
    for (i16 width : {i16(4), i16(10), i16(12), i16(14), i16(16)}) {  // (width / 2 bytes a row)
        const VramRect narrow{whole.x, whole.y, width, 1};
        const TextureCacheEntry* e = texture_cache_clut(&narrow, page, clut, 0);
        ASSERT_NE(e, nullptr) << width;
        for (int x = 0; x < width; ++x) EXPECT_EQ(texel(e, x), texel(full, x)) << "width " << width << " texel " << x;
    }
}

// A whole page's 4-bit rows, decoded 32 and 16 texels a step where the
// processor can: every texel as narrower regions (decoded in other steps)
// give it, at the start, in the middle and at the end of rows.
TEST_F(TextureCache, WholeFourBitRowsGiveTheTexelsOfNarrowRegions) {
    std::vector<u16> colours(16);
    for (int i = 0; i < 16; ++i) colours[i] = u16(0x8000 | (0x0421 * (i + 1) & 0x7FFF));
    const u16 page = four_bit_page(64, 0, 0, colours, 0, 480);
    u32 s = 7;
    for (i32 y : {0, 1, 255}) {
        u16 row[64];
        for (u16& w : row) w = u16((s = s * 1103515245u + 12345u) >> 16);
        const VramRect r{64, i16(y), 64, 1};
        load_vram_rect(&r, row, 1);
    }
    const u16 clut = make_clut_word(0, 480);
    const VramRect whole = page_region(page);
    const TextureCacheEntry* full = texture_cache_clut(&whole, page, clut, 0);
    ASSERT_NE(full, nullptr);
    for (i32 y : {0, 1, 255}) {
        for (i32 word : {0, 3, 17, 52}) {
            for (i16 width : {i16(12), i16(48)}) {  // texels from texel 4 × word
                const VramRect narrow{i16(whole.x + word), i16(y), width, 1};
                const TextureCacheEntry* e = texture_cache_clut(&narrow, page, clut, 0);
                ASSERT_NE(e, nullptr);
                for (int x = 0; x < width; ++x)
                    EXPECT_EQ(texel(e, x), texel(full, u32(4 * word + x), u32(y))) << "row " << y << " texel " << 4 * word + x;
            }
        }
    }
}

TEST_F(TextureCache, ClutTexelsForBothSlotsAndEveryMode) {
    // CLUT colours under test, texel index = position
    const std::vector<u16> colours = {0x0000, 0x8000, 0x0001, 0x7FFF, 0x8001, 0x7C00, 0x03E0, 0x801F,
                                      0x0421, 0x8421, 0x0010, 0x4210, 0, 0, 0, 0};
    struct Case {
        u32 semi;
        i32 mode;
        u16 want[12];
    };
    const Case cases[] = {
        // slot 5 (no semi): 0 transparent, 0x8000 nudged to 0x8001, red and blue swap
        {0, 0, {0x0000, 0x8001, 0x8400, 0xFFFF, 0x8400, 0x801F, 0x83E0, 0xFC00, 0x8421, 0x8421, 0xC000, 0xC210}},
        // slot 6, mode 0
        {2, 0, {0x0000, 0x8000, 0xF001, 0xFFFF, 0x8001, 0xF00F, 0xF0F0, 0x8F00, 0xF001, 0x8001, 0xF800, 0xF888}},
        // slot 6, mode 1: 0x8000 comes out as the colour key 0xF000
        {2, 1, {0x0000, 0xF000, 0x1001, 0x1FFF, 0xF001, 0x100F, 0x10F0, 0xFF00, 0x1001, 0xF001, 0x1800, 0x1888}},
        // slot 6, mode 2: plain colours inverted
        {2, 2, {0x0000, 0x1000, 0xFFFF, 0xF001, 0x1001, 0xFFF0, 0xFF0F, 0x1F00, 0xFFFF, 0x1001, 0xF7FF, 0xF777}},
        // slot 6, mode 3
        {2, 3, {0x0000, 0x4000, 0x1001, 0x1FFF, 0x4001, 0x100F, 0x10F0, 0x4F00, 0x1001, 0x4001, 0x1800, 0x1888}},
    };
    for (const Case& c : cases) {
        const u16 page = four_bit_page(64, 0, c.mode, colours, 0, 480);
        const VramRect region = page_region(page);
        TextureCacheEntry* e = texture_cache_clut(&region, page, make_clut_word(0, 480), c.semi);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->format_slot, c.semi ? kSlot4444 : kSlot1555);
        EXPECT_EQ(e->colour_mode, 0);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(texel(e, i), c.want[i]) << "semi " << c.semi << " mode " << c.mode << " colour " << i;
        EXPECT_EQ(texel(e, 16), 0);  // index 0 of the next (empty) pixel
        texture_cache_flush();
    }
}

TEST_F(TextureCache, EightBitPageReadsOneTexelPerByteWithWrappedClut) {
    // a 256-colour CLUT 16 pixels before the right edge wraps to x = 0
    std::vector<u16> colours(256);
    for (int i = 0; i < 256; ++i) colours[i] = u16(0x0400 + i);
    const VramRect clut_rect{1008, 300, 16, 1};
    load_vram_rect(&clut_rect, colours.data(), 1);
    const VramRect wrapped{0, 300, 240, 1};
    load_vram_rect(&wrapped, colours.data() + 16, 1);
    const u16 row[2] = {0x0900, 0x00FF};  // bytes 0x00, 0x09, 0xFF, 0x00
    const VramRect r{128, 0, 2, 1};
    load_vram_rect(&r, row, 1);
    const u16 page = make_texture_page_word(1, 0, 128, 0);
    const VramRect region = page_region(page);
    TextureCacheEntry* e = texture_cache_clut(&region, page, make_clut_word(1008, 300), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->colour_mode, 1);
    EXPECT_EQ(texel(e, 0), 0x8001);  // colour 0x0400
    EXPECT_EQ(texel(e, 1), 0xA401);  // colour 0x0409
    EXPECT_EQ(texel(e, 2), 0xFCE1);  // colour 0x04FF, read from x = 239
    EXPECT_EQ(texel(e, 3), 0x8001);
    EXPECT_EQ(e->clut_copy[255], 0x04FF);
    // the same colours find the entry again; one changed on either side of
    // the edge makes a new one
    EXPECT_EQ(texture_cache_clut(&region, page, make_clut_word(1008, 300), 0), e);
    for (const i16 x : {i16(1015), i16(200)}) {
        const u16 other = 0x7777;
        const VramRect one{x, 300, 1, 1};
        load_vram_rect(&one, &other, 1);
        TextureCacheEntry* again = texture_cache_clut(&region, page, make_clut_word(1008, 300), 0);
        EXPECT_NE(again, e) << x;
        e = again;
    }
}

TEST_F(TextureCache, DirectTexels) {
    const u16 pixels[] = {0x7FFF, 0x8000, 0x0000, 0x0001, 0x0002, 0x801F, 0x0003};
    const VramRect r{320, 256, 7, 1};
    load_vram_rect(&r, pixels, 1);
    struct Case {
        u32 semi;
        i32 mode;
        u16 want[7];
    };
    const Case cases[] = {
        {0, 0, {0xFFFF, 0x8000, 0x0000, 0x8400, 0x8800, 0xFC00, 0x8C00}},
        {2, 1, {0x1FFF, 0xF001, 0x0000, 0x1111, 0x1111, 0xFF00, 0x1111}},
        {2, 0, {0xFFFF, 0x8001, 0x0000, 0xF111, 0xF111, 0x8F00, 0xF111}},
        {2, 2, {0xFFFF, 0x1001, 0x0000, 0xF111, 0xF111, 0x1F00, 0xF111}},
    };
    for (const Case& c : cases) {
        const u16 page = make_texture_page_word(2, c.mode, 320, 256);
        const VramRect region = page_region(page);
        EXPECT_EQ(texture_cache_clut(&region, page, 0, c.semi), nullptr);  // not a CLUT page
        TextureCacheEntry* e = texture_cache_direct(&region, page, c.semi);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->format_slot, c.semi ? kSlot4444 : kSlot1555);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(texel(e, i), c.want[i]) << "semi " << c.semi << " mode " << c.mode << " pixel " << i;
        texture_cache_flush();
    }
}

TEST_F(TextureCache, DirectPageAtTheRightEdgeWrapsItsReads) {
    g_vram[5 * 1024 + 1023] = 0x001F;
    g_vram[5 * 1024 + 0] = 0x7C00;
    const u16 page = make_texture_page_word(2, 0, 960, 0);
    const VramRect region = page_region(page);
    TextureCacheEntry* e = texture_cache_direct(&region, page, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(texel(e, 63, 5), 0xFC00);
    EXPECT_EQ(texel(e, 64, 5), 0x801F);
    EXPECT_EQ(e->cells, (1u << 15) | 1u | 2u | 4u);
}

TEST_F(TextureCache, DistinctKeysForClutsAndSemiOnOnePage) {
    const std::vector<u16> a(16, 0x001F), b(16, 0x03E0);
    const u16 page = four_bit_page(0, 256, 0, a, 0, 500);
    load_clut16(b.data(), 16, 500);
    const VramRect region = page_region(page);
    TextureCacheEntry* e1 = texture_cache_clut(&region, page, make_clut_word(0, 500), 0);
    TextureCacheEntry* e2 = texture_cache_clut(&region, page, make_clut_word(16, 500), 0);
    TextureCacheEntry* e3 = texture_cache_clut(&region, page, make_clut_word(0, 500), 2);
    ASSERT_TRUE(e1 && e2 && e3);
    EXPECT_NE(e1, e2);
    EXPECT_NE(e1, e3);
    EXPECT_NE(e2, e3);
    EXPECT_EQ(texture_cache_list_size(16), 3);
    EXPECT_EQ(texture_cache_list_entry(16, 2), e3);  // appended in order
    // the same keys find the same entries again
    EXPECT_EQ(texture_cache_clut(&region, page, make_clut_word(16, 500), 0), e2);
    EXPECT_EQ(texture_cache_clut(&region, page, make_clut_word(0, 500), 2), e3);
    EXPECT_EQ(texture_cache_count(), 3);
}

TEST_F(TextureCache, RewrittenClutMissesAndTheOldEntryAgesOut) {
    const std::vector<u16> a(16, 0x001F), b(16, 0x7C00);
    const u16 page = four_bit_page(0, 0, 0, a, 0, 400);
    const VramRect region = page_region(page);
    const u16 clut = make_clut_word(0, 400);
    TextureCacheEntry* old_entry = texture_cache_clut(&region, page, clut, 0);
    ASSERT_NE(old_entry, nullptr);
    load_clut16(b.data(), 0, 400);  // palette animation: no dirty mark
    for (u32 w : g_vram_dirty_cells) ASSERT_EQ(w, 0u);
    TextureCacheEntry* new_entry = texture_cache_clut(&region, page, clut, 0);
    ASSERT_NE(new_entry, nullptr);
    EXPECT_NE(new_entry, old_entry);
    EXPECT_EQ(texel(new_entry, 1), 0x801F);
    EXPECT_EQ(texture_cache_list_size(0), 2);
    // the new palette stays in use, the old one is released after 121 idle walks
    for (int walk = 0; walk < 122; ++walk) {
        texture_cache_age();
        new_entry->frames_unused = 0;  // bound every walk
    }
    EXPECT_EQ(texture_cache_list_size(0), 1);
    EXPECT_EQ(texture_cache_list_entry(0, 0), new_entry);
}

// Palettes of one CLUT make entries one after the other; each is found
// again while it stands, whichever of the others (first, between, last)
// ages out, and a palette whose entry aged out makes a new one at the end.
TEST_F(TextureCache, EachPaletteOfOneClutIsFoundAgainAsOthersAgeOut) {
    const std::vector<u16> palettes[3] = {std::vector<u16>(16, 0x001F), std::vector<u16>(16, 0x03E0), std::vector<u16>(16, 0x7C00)};
    const u16 page = four_bit_page(0, 0, 0, palettes[0], 0, 400);
    const VramRect region = page_region(page);
    const u16 clut = make_clut_word(0, 400);
    auto look_up = [&](int n) {
        load_clut16(palettes[n].data(), 0, 400);
        return texture_cache_clut(&region, page, clut, 0);
    };
    // Ages out every entry but those of the palettes `kept`.
    auto age_all_but = [&](std::vector<int> kept) {
        for (int walk = 0; walk < 122; ++walk) {
            texture_cache_age();
            for (int n : kept) look_up(n)->frames_unused = 0;
        }
    };
    TextureCacheEntry* e[3];
    for (int n = 0; n < 3; ++n) e[n] = look_up(n);
    for (int n : {0, 2, 1, 0}) EXPECT_EQ(look_up(n), e[n]) << n;
    age_all_but({0, 2});  // the one between
    ASSERT_EQ(texture_cache_list_size(0), 2);
    e[1] = look_up(1);
    EXPECT_EQ(texture_cache_list_entry(0, 2), e[1]);
    for (int n : {2, 0, 1}) EXPECT_EQ(look_up(n), e[n]) << n;
    age_all_but({1, 2});  // the first
    ASSERT_EQ(texture_cache_list_size(0), 2);
    EXPECT_EQ(look_up(2), e[2]);
    EXPECT_EQ(look_up(1), e[1]);
    e[0] = look_up(0);
    EXPECT_EQ(texture_cache_list_entry(0, 2), e[0]);
    age_all_but({2, 1});  // the last
    ASSERT_EQ(texture_cache_list_size(0), 2);
    for (int n : {1, 2}) EXPECT_EQ(look_up(n), e[n]) << n;
    EXPECT_EQ(texel(look_up(0), 1), 0xFC00);
    EXPECT_EQ(texture_cache_list_size(0), 3);
}

TEST_F(TextureCache, AgeingReleasesEntriesIdleFor121WalksOnePerCellAWalk) {
    std::vector<TextureCacheEntry*> entries;
    for (int m = 0; m < 4; ++m) {
        const u16 page = make_texture_page_word(2, m, 0, 0);
        const VramRect region = page_region(page);
        entries.push_back(texture_cache_direct(&region, page, 2));
    }
    const u16 page = make_texture_page_word(2, 0, 0, 0);
    const VramRect region = page_region(page);
    entries.push_back(texture_cache_direct(&region, page, 0));
    const u16 other = make_texture_page_word(2, 0, 64, 0);
    const VramRect other_region = page_region(other);
    TextureCacheEntry* busy = texture_cache_direct(&other_region, other, 0);
    ASSERT_EQ(texture_cache_list_size(0), 5);

    age(121);
    EXPECT_EQ(entries[0]->frames_unused, 121u);
    EXPECT_EQ(texture_cache_count(), 6);  // idle for 121 walks, not yet more
    busy->frames_unused = 0;
    age(1);
    EXPECT_EQ(texture_cache_list_size(0), 4);  // only the first of the five
    EXPECT_EQ(texture_cache_list_entry(0, 0), entries[1]);
    EXPECT_EQ(texture_cache_list_size(1), 1);  // bound: kept
    age(4);
    EXPECT_EQ(texture_cache_list_size(0), 0);
    EXPECT_EQ(texture_cache_list_size(1), 1);
}

TEST_F(TextureCache, AnyWrittenCellMakesAnEntryStaleAndItRefillsInPlace) {
    const u16 page = make_texture_page_word(2, 0, 128, 256);  // cells 18..21
    const VramRect region = page_region(page);
    TextureCacheEntry* e = texture_cache_direct(&region, page, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->cells, 0xFu << 18);
    const u16 eight = make_texture_page_word(1, 0, 640, 0);  // cells 10, 11
    const VramRect eight_region = page_region(eight);
    TextureCacheEntry* e8 = texture_cache_clut(&eight_region, eight, make_clut_word(0, 511), 0);
    ASSERT_NE(e8, nullptr);
    EXPECT_EQ(e8->cells, (1u << 10) | (1u << 11));

    // a write into the page's third cell only
    const u16 red = 0x001F;
    const VramRect one{i16(128 + 130), 300, 1, 1};
    load_vram_rect_default(&one, &red);
    texture_cache_consume_dirty_cells();
    for (u32 w : g_vram_dirty_cells) EXPECT_EQ(w, 0u);
    EXPECT_EQ(e->stale, 1u);
    EXPECT_EQ(e8->stale, 0u);

    EXPECT_EQ(texture_cache_direct(&region, page, 0), e);  // refilled in place
    EXPECT_EQ(e->stale, 0u);
    EXPECT_EQ(texel(e, 130, 44), 0xFC00);
    EXPECT_EQ(texture_cache_list_size(18), 1);

    // a write beside the 8-bit page (cell 12) leaves it alone; into cell 11 not
    const VramRect beside{i16(768), 0, 1, 1};
    load_vram_rect_default(&beside, &red);
    texture_cache_consume_dirty_cells();
    EXPECT_EQ(e8->stale, 0u);
    const VramRect inside{i16(767), 255, 1, 1};
    load_vram_rect_default(&inside, &red);
    texture_cache_consume_dirty_cells();
    EXPECT_EQ(e8->stale, 1u);
}

// A CLUT page whose pixels are rewritten goes stale and is rebuilt in place,
// from the new pixels, at its next lookup.
TEST_F(TextureCache, StaleClutPageRefillsInPlace) {
    const std::vector<u16> colours = {0x0000, 0x001F, 0x03E0, 0x7C00, 0x7FFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const u16 page = four_bit_page(128, 0, 0, colours, 0, 490);
    const VramRect region = page_region(page);
    const u16 clut = make_clut_word(0, 490);
    TextureCacheEntry* e = texture_cache_clut(&region, page, clut, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(texel(e, 1), 0xFC00);
    const u16 row = 0x4321;  // texels 0..3 now use colours 1, 2, 3, 4
    const VramRect first{128, 0, 1, 1};
    load_vram_rect_default(&first, &row);
    texture_cache_consume_dirty_cells();
    EXPECT_EQ(e->stale, 1u);
    EXPECT_EQ(texture_cache_clut(&region, page, clut, 0), e);
    EXPECT_EQ(e->stale, 0u);
    EXPECT_EQ(texture_cache_list_size(2), 1);
    const u16 want[4] = {0xFC00, 0x83E0, 0x801F, 0xFFFF};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(texel(e, i), want[i]) << i;
}

// Mode-3 pages take the primary surface's class: 24-bit texels are the
// bytes red, green, blue; 32-bit ones 0xFF, red, green, blue from the top.
TEST_F(TextureCache, ModeThreePagesIn24And32Bits) {
    const u16 pixels[] = {0x0001, 0x03E0, 0x7C00, 0x7FFF, 0x0000};
    const VramRect r{192, 256, 5, 1};
    load_vram_rect(&r, pixels, 1);
    const u32 saved = g_primary_format;
    struct Case {
        u32 primary;
        i32 slot;
        u32 want[5];
    } cases[] = {
        {kSlot24Bit, kSlot24Bit, {0x000008, 0x00F800, 0xF80000, 0xF8F8F8, 0x000000}},
        {kSlot32Bit, kSlot32Bit, {0xFF080000, 0xFF00F800, 0xFF0000F8, 0xFFF8F8F8, 0xFF000000}},
    };
    for (const Case& c : cases) {
        g_primary_format = c.primary;
        const u16 page = make_texture_page_word(3, 1, 192, 256);
        const VramRect region = page_region(page);
        TextureCacheEntry* e = texture_cache_direct(&region, page, 2);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->format_slot, c.slot);
        EXPECT_EQ(e->colour_mode, 3);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(e->surface->pixel(u32(i), 0), c.want[i]) << c.slot << " " << i;
        texture_cache_flush();
    }
    g_primary_format = saved;
}

// A new texture-region option flushes the cache; the same one does not.
TEST_F(TextureCache, RegionOptionChangeFlushes) {
    const u16 page = make_texture_page_word(2, 0, 0, 0);
    const VramRect region = page_region(page);
    ASSERT_NE(texture_cache_direct(&region, page, 0), nullptr);
    set_texture_region_option(0);
    EXPECT_EQ(texture_cache_count(), 1);
    set_texture_region_option(1);
    EXPECT_EQ(texture_cache_count(), 0);
    ASSERT_NE(texture_cache_direct(&region, page, 0), nullptr);
    set_texture_region_option(1);
    EXPECT_EQ(texture_cache_count(), 1);
    set_texture_region_option(0);
    EXPECT_EQ(texture_cache_count(), 0);
    EXPECT_EQ(g_texture_region_option, 0u);
}

TEST_F(TextureCache, FlushRebuildsFromVideoMemory) {
    g_vram[0] = 0x7C00;
    const u16 page = make_texture_page_word(2, 0, 0, 0);
    const VramRect region = page_region(page);
    TextureCacheEntry* e = texture_cache_direct(&region, page, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(texel(e, 0), 0x801F);
    g_vram[0] = 0x03E0;  // written behind the cache's back: no mark
    EXPECT_EQ(texel(texture_cache_direct(&region, page, 0), 0), 0x801F);
    texture_cache_flush();
    EXPECT_EQ(texture_cache_count(), 0);
    TextureCacheEntry* again = texture_cache_direct(&region, page, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(texel(again, 0), 0x83E0);
}

// A released entry's surface serves the next entry of its size and format
// (filled anew), unless the device still holds it; a flush lets it go.
TEST_F(TextureCache, ReleasedSurfacesServeNewEntries) {
    const std::vector<u16> a(16, 0x001F), b(16, 0x7C00), c(16, 0x03E0);
    const u16 page = four_bit_page(0, 0, 0, a, 0, 400);
    const VramRect region = page_region(page);
    const u16 clut = make_clut_word(0, 400);
    TextureCacheEntry* first = texture_cache_clut(&region, page, clut, 0);
    ASSERT_NE(first, nullptr);
    Surface* const kept = first->surface;
    bind_texture(first);  // gives the surface its colour key
    bind_texture(nullptr);
    ASSERT_EQ(kept->color_key().high, 0x070707u);
    age(122);
    ASSERT_EQ(texture_cache_count(), 0);
    load_clut16(b.data(), 0, 400);
    d3d_log_enable(true);
    d3d_log_clear();
    TextureCacheEntry* second = texture_cache_clut(&region, page, clut, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->surface, kept);
    EXPECT_TRUE(d3d_log_lines({D3DCall::CreateSurface}).empty()) << "no new surface";
    EXPECT_EQ(texel(second, 1), 0x801F) << "filled with the new palette";
    EXPECT_EQ(kept->color_key().high, 0u) << "without its old colour key, as a new surface comes";
    // Bound to the device when released: not kept.
    bind_texture(second);
    age(122);
    load_clut16(c.data(), 0, 400);
    TextureCacheEntry* third = texture_cache_clut(&region, page, clut, 0);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third->surface, kept);
    EXPECT_EQ(d3d_log_lines({D3DCall::CreateSurface}).size(), 1u);
    d3d_log_enable(false);
    bind_texture(nullptr);
    texture_cache_flush();
    EXPECT_EQ(texture_cache_count(), 0);
}

TEST_F(TextureCache, NoSurfaceGivesNoTexture) {
    d3d_inject_failure(D3DCall::CreateSurface, 0, DDERR_OUTOFMEMORY);
    const u16 page = make_texture_page_word(2, 0, 0, 0);
    const VramRect region = page_region(page);
    EXPECT_EQ(texture_cache_direct(&region, page, 0), nullptr);
    EXPECT_EQ(texture_cache_count(), 0);
    EXPECT_NE(texture_cache_direct(&region, page, 0), nullptr);  // the next lookup tries again
    const u16 four = make_texture_page_word(0, 0, 0, 0);
    EXPECT_EQ(texture_cache_direct(&region, four, 0), nullptr);  // not a direct page
}

}  // namespace
