// Fog state, its table, the change countdown and the colour pass.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "game/render/fog.h"
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/runtime/display.h"

namespace {

const u8 kBlack[4] = {0, 0, 0, 0};
const u8 kWhite[4] = {255, 255, 255, 0x2C};

TEST(Fog, TableAtItsLimits) {
    struct Entry {
        i32 index;
        u16 factor;
    };
    struct Case {
        i32 near, far;
        i32 stored_near, stored_far;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {{0, 4096}, {1023, 4096}}},
        {1000, 1000, 1000, 1000, {{0, 0}, {15, 0}, {16, 4096}, {1023, 4096}}},
        {1000, 500, 1000, 1000, {{15, 0}, {16, 4096}}},
        {-5, 70000, 0, 65535, {{0, 0}, {1, 4}, {1023, 4092}}},
        {0x3000, 0x7FFF, 0x3000, 0x7FFF, {{191, 0}, {192, 0}, {320, 1638}, {511, 4083}, {512, 4096}, {1023, 4096}}},
        // Beyond the table: nothing written past it, everything unfogged.
        {100000, 200000, 65535, 65535, {{0, 0}, {1023, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.near);
        fog_set(c.near, c.far, kBlack);
        EXPECT_EQ(g_fog_near, c.stored_near);
        EXPECT_EQ(g_fog_far, c.stored_far);
        for (Entry e : c.entries) EXPECT_EQ(g_fog_table[e.index], e.factor) << e.index;
    }
    EXPECT_EQ(g_fog_enabled, 1);
}

TEST(Fog, ChangesStartTheCountdown) {
    g_scene_freeze = 0;
    fog_change_reset();
    fog_set(100, 2000, kWhite);
    EXPECT_EQ(g_fog_change_pending, 1);
    EXPECT_EQ(g_geometry_registers.RFC, 255 * 16);
    fog_change_tick();
    EXPECT_EQ(g_fog_countdown, 4);
    EXPECT_EQ(g_fog_change_pending, 0);
    // Same colour word, new depths: the table changes, no fog change.
    const u16 before = g_fog_table[20];
    fog_set(500, 3000, kWhite);
    EXPECT_NE(g_fog_table[20], before);
    EXPECT_EQ(g_fog_change_pending, 0);
    fog_change_tick();
    EXPECT_EQ(g_fog_countdown, 3);
    // Set and reset in one frame: fog off, and the countdown restarts.
    fog_set(100, 2000, kBlack);
    fog_reset();
    EXPECT_EQ(g_fog_enabled, 0);
    for (u16 f : g_fog_table) ASSERT_EQ(f, 0);
    // Frozen: nothing moves, not even the pending change.
    g_scene_freeze = 1;
    fog_change_tick();
    EXPECT_EQ(g_fog_countdown, 3);
    EXPECT_EQ(g_fog_change_pending, 1);
    g_scene_freeze = 0;
    fog_change_tick();
    EXPECT_EQ(g_fog_countdown, 4);
    for (int i = 0; i < 5; ++i) fog_change_tick();
    EXPECT_EQ(g_fog_countdown, 0);
    // The first colour after a change reset equal to 0xFFFFFFFF is no change.
    fog_change_reset();
    const u8 all_ones[4] = {255, 255, 255, 255};
    fog_set(0, 100, all_ones);
    EXPECT_EQ(g_fog_change_pending, 0);
}

TEST(Fog, BlendReachesTheFarColourAndKeepsTheCode) {
    set_far_color(10, 20, 30);
    EXPECT_EQ(fog_blend(0x2C808080u, 4096), 0x2C1E140Au);
    EXPECT_EQ(fog_blend(0x2C808080u, 0), 0x2C808080u);
    EXPECT_EQ(g_color_queue.RGB2.r, 0x80);
}

// The blend shifts the product (rounding toward minus infinity), saturates
// its intermediates and clamps its output, setting the flag bits of each.
// The blend of a colour word is its three channels' blends (the levels
// the lit kinds use one by one), flag bits included, over far colours and
// factors of every size.
TEST(Fog, BlendIsItsChannelsOverWholeRanges) {
    std::mt19937 gen(71);
    auto pick = [&]() -> i32 {
        const u32 r = gen();
        switch (r % 4) {
            case 0: return static_cast<i32>(r);
            case 1: return static_cast<i32>(r >> 8) % 70000;
            case 2: return static_cast<i32>(r >> 8) % 4096 * 16;
            default: return (r & 16) ? 0x7FFFFFFF - static_cast<i32>(r >> 24) : static_cast<i32>(0x80000000u + (r >> 24));
        }
    };
    GeometryRegisters& r = g_geometry_registers;
    for (int n = 0; n < 20000; ++n) {
        r.RFC = pick();
        r.GFC = pick();
        r.BFC = pick();
        const u32 colour = gen();
        const i32 factor = n % 3 ? static_cast<i32>(gen() % 8192) - 2048 : static_cast<i32>(gen());
        const i32 far16[3] = {r.RFC, r.GFC, r.BFC};
        r.FLAG = 0;
        u32 want = colour & 0xFF000000u;
        const i32 f = static_cast<i16>(static_cast<u16>(static_cast<u32>(factor)));
        for (u32 k = 0; k < 3; ++k) want |= u32(fog_blend_level(16 * i32(colour >> (8 * k) & 255), far16[k], f, k)) << (8 * k);
        const u32 want_flag = r.FLAG;
        r.FLAG = 0;
        ASSERT_EQ(fog_blend(colour, factor), want) << n;
        ASSERT_EQ(r.FLAG, want_flag) << n;
        ASSERT_EQ(std::memcmp(&g_color_queue.RGB2, &want, 4), 0) << n;
    }
}

TEST(Fog, BlendRoundingAndSaturationBits) {
    struct Case {
        const char* what;
        i32 far[3];
        u32 colour;
        i32 factor;
        u32 out, flags;
    } cases[] = {
        {"-4080 >> 12 is -1", {0, 0, 0}, 0x00FFFFFF, 1, 0x00FEFEFE, 0},
        {"negative factor clamps red at 0", {255, 0, 0}, 0x00000000, 0xF000, 0x00000000, GeoFlag::kColorR},
        {"green clamps at 255", {0, 300, 0}, 0x0000FF00, 4096, 0x0000FF00, GeoFlag::kColorG},
        {"red far colour out of range", {4000, 0, 0}, 0x00000010, 4096, 0x000000FF, GeoFlag::kIr1 | GeoFlag::kColorR},
        {"blue far colour out of range", {0, 0, -4000}, 0x00200000, 4096, 0x00000000, GeoFlag::kIr3 | GeoFlag::kColorB},
        {"green intermediate saturates", {0, 4000, 0}, 0x00000000, 0x0800, 0x0000FF00, GeoFlag::kIr2 | GeoFlag::kColorG},
    };
    for (const Case& c : cases) {
        set_far_color(c.far[0], c.far[1], c.far[2]);
        g_geometry_registers.FLAG = 0;
        EXPECT_EQ(fog_blend(c.colour, c.factor), c.out) << c.what;
        EXPECT_EQ(g_geometry_registers.FLAG, c.flags) << c.what;
    }
    // The pass loads its factor as the interpolation factor.
    const u16 white = 0x7FFF;
    u16 out = 0;
    set_far_color(0, 0, 0);
    fog_colour_pass(&white, &out, 1, 1);
    EXPECT_EQ(g_geometry_registers.IR0, 1);
    EXPECT_EQ(out, 0x7BDE) << "248 blends to 247: 30 of 31";
}

TEST(Fog, ColourPass) {
    const u16 source[7] = {0x0000, 0x8000, 0x7FFF, 0x0421, 0x8421, 0x7C1F, 0x03E0};
    u16 out[7];
    fog_set(0, 100, kBlack);
    fog_colour_pass(source, out, 7, 0);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], source[i]) << i;
    fog_colour_pass(source, out, 7, 4096);  // toward black
    const u16 black[7] = {0x0000, 0x8000, 0x0000, 0x0000, 0x8000, 0x0000, 0x0000};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], black[i]) << i;
    // Toward white through the given colour; the fog colour comes back after.
    fog_colour_pass_with(source, out, 7, 4096, kWhite);
    const u16 white[7] = {0x0000, 0xFFFF, 0x7FFF, 0x7FFF, 0xFFFF, 0x7FFF, 0x7FFF};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], white[i]) << i;
    EXPECT_EQ(g_geometry_registers.RFC, 0);
    out[0] = 0x1234;
    fog_colour_pass(source, out, 0, 4096);
    fog_colour_pass(source, out, -3, 4096);
    EXPECT_EQ(out[0], 0x1234);
}

}  // namespace
