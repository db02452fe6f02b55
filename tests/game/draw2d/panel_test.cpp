#include <gtest/gtest.h>

#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/draw2d/panel.h"
#include "tests/game/draw2d/draw2d_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

using namespace draw2d_test;

class WindowPanels : public Draw2dTest {
protected:
    void SetUp() override {
        Draw2dTest::SetUp();
        start_tables();
        window_panel_set_geometry(0);
        window_panels_init(panel.get(), 1);
    }
    // One draw into fresh tables; the packets linked into front entry 3.
    std::vector<u32> draw(i16 offset_y = 120) {
        clear_ordering_tables();
        const i16 offset[2] = {160, offset_y};
        window_panel_draw(panel.get(), 1, &clip, offset);
        return chain(&g_front_ot[3]);
    }
    const WindowPanelBlock& block() { return panel->block[g_ot_buffer_index]; }
    Arena<WindowPanel> panel;
    VramRect clip{0, 0, 320, 240};
};

TEST_F(WindowPanels, FortyFramesThenInactive) {
    EXPECT_TRUE(draw().empty());  // not opened
    window_panel_open(panel.get(), 0, 0, 100);
    for (int t = 0; t < 40; ++t) {
        const auto c = draw();
        ASSERT_EQ(codes(c), (std::vector<u8>{0xE8, 0xE1, 0x3A, 0x3A, 0x52, 0x52, 0xE8})) << t;
    }
    EXPECT_GE(panel->state, 0);
    EXPECT_TRUE(draw().empty());
    EXPECT_EQ(panel->state, -1);
}

TEST_F(WindowPanels, MidwayGeometry) {
    window_panel_open(panel.get(), 0, 0, 100);
    for (int t = 0; t <= 20; ++t) draw();
    // t = 20: s = 2896, h = 452 - 288 = 164, k = 8, c = 255 - 255 x 164 / 352.
    const WindowPanelBlock& b = block();
    EXPECT_EQ(panel->state, 1);
    EXPECT_EQ(b.line_c.xy0, (ScreenXY{-214, 7}));
    EXPECT_EQ(b.line_c.xy1, (ScreenXY{160, 7}));
    EXPECT_EQ(b.line_d.xy0, (ScreenXY{214, -8}));  // from x + h + half width, leftward
    EXPECT_EQ(b.line_d.xy1, (ScreenXY{-160, -8}));
    EXPECT_EQ(word1(&b.line_c), 0x52898989u);
    EXPECT_EQ(b.line_c.rgb1.r, 0x44);
    EXPECT_EQ(word1(&b.quad_a), 0x3A444444u);
    EXPECT_EQ(b.quad_a.rgb1.r, 0x22);
    // The band between the lines: top 120 - 8 + 0 + 1, height 2k - 2.
    EXPECT_EQ(b.p3.y, 113);
    EXPECT_EQ(b.p3.h, 14);
    EXPECT_EQ(b.p1.x, 16);
    EXPECT_EQ(b.p1.w, 288);
}

TEST_F(WindowPanels, SmallStepsKeepStateZeroAndNoBand) {
    panel->divisor = 1000;  // k stays 0
    window_panel_open(panel.get(), 0, 0, 100);
    for (int t = 0; t < 40; ++t) {
        draw();
        EXPECT_EQ(panel->state, 0);
        EXPECT_EQ(word1(&block().line_c), 0x52FFFFFFu);
        EXPECT_EQ(block().p3.h, 0);
    }
}

TEST_F(WindowPanels, ABandBelowTheClipIsEmpty) {
    window_panel_open(panel.get(), 0, 0, 100);
    for (int t = 0; t <= 20; ++t) draw(400);
    EXPECT_EQ(block().p3.y, 0);
    EXPECT_EQ(block().p3.h, 0);
    for (int t = 0; t < 2; ++t) draw(-120);  // above: the height shrinks by the overhang
    EXPECT_EQ(block().p3.y, 0);
    EXPECT_EQ(block().p3.h, 0);
}

TEST_F(Draw2dTest, GouraudPanelRamp) {
    // A square of two triangles and a quad over four vertices.
    Arena<u32> v(4);
    const ScreenXY pts[4] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
    for (int i = 0; i < 4; ++i) v[i] = pts[i].packed();
    const u8 tris[6] = {0, 1, 2, 1, 2, 3};
    const u8 quads[4] = {0, 1, 2, 3};
    Arena<PacketG3> tri(4);
    Arena<PacketG4> quad(2);
    gouraud_panel_build(v.get(), 2, tris, 1, quads, 0x102030, 0x405060, tri.get(), quad.get());
    EXPECT_EQ(word1(&tri[0]), 0x30102030u);
    EXPECT_EQ(word1(&tri[2]), 0x30405060u);
    EXPECT_EQ(tri[1].tag, addr32(&tri[2]));  // the copies run on into each other
    EXPECT_EQ(quad[1].xy3, (ScreenXY{100, 100}));
    // low 10, high 110: v = x + y - 10 is -10, 90, 90 and 190.
    gouraud_panel_ramp(4, v.get(), 2, tris, 1, quads, 10, 0x000000, 110, 0x020080FFu, tri.get(), quad.get());
    EXPECT_EQ(word1(&quad[0]), 0x3A000000u);  // the low colour, semi-transparent with the high one
    EXPECT_EQ(quad[0].rgb1.r, 229);           // 90 of 100: 255 x 3686 / 4096
    EXPECT_EQ(quad[0].rgb3.r, 255);           // past high - low: the high colour
    EXPECT_EQ(quad[0].rgb3.g, 0x80);
    // A vertex exactly at high - low takes the high colour.
    gouraud_panel_ramp(4, v.get(), 2, tris, 1, quads, 10, 0x000000, 100, 0x000080FFu, tri.get(), quad.get());
    EXPECT_EQ(quad[0].rgb1.r, 255);
    EXPECT_EQ(word1(&tri[0]), 0x30000000u);
}

// ---- CLUT strips (run inside a task) -------------------------------------------------

i32 g_frames_taken = -1;
ClutFadePair* g_pairs = nullptr;
i32 g_pair_count = 0;

void fade_job(void*, u32) {
    const u32 start = g_frame_counter;
    clut_fade_build_list(g_pairs, g_pair_count);
    g_frames_taken = i32(g_frame_counter - start);
    task_kill(kTaskSelSelf);
    task_wait(100);
}

class ClutStrips : public Draw2dTest {
protected:
    void SetUp() override {
        Draw2dTest::SetUp();
        task_system_init();
        g_frames_taken = -1;
        saved_counter_ = g_frame_counter;
        g_frame_counter = 0;
    }
    void TearDown() override {
        g_frame_counter = saved_counter_;
        Draw2dTest::TearDown();
    }
    void run(ClutFadePair* pairs, i32 count) {
        g_pairs = pairs;
        g_pair_count = count;
        ASSERT_NE(task_create(-kTaskCallScript, fn_addr32(&fade_job), 0), nullptr);
        ASSERT_TRUE(test_support::wait_for("the fade job's end", 10, [] { return g_frames_taken >= 0; }, [&] {
            ++g_frame_counter;
            frame();
        }));
    }
    u32 saved_counter_ = 0;
};

TEST_F(ClutStrips, AnEmptyListOnlyWaitsOneFrame) {
    run(nullptr, 0);
    EXPECT_EQ(g_frames_taken, 1);
}

TEST_F(ClutStrips, StripsBlendTowardWhite) {
    const u16 a[16] = {0x0000, 0x0010, 0x7FFF, 0x8000 | 0x0200};
    const u16 b[16] = {0x0000, 0x4000};
    const VramRect ra{768, 320, 16, 1}, rb{768, 323, 16, 1};
    load_vram_rect(&ra, a, 1);
    load_vram_rect(&rb, b, 1);
    Arena<ClutFadePair> pair;
    pair[0] = {0x5030, 0x5800};  // strip at x 0, y 352
    run(pair.get(), 1);
    EXPECT_EQ(g_frames_taken, 2);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(vram_read(112 + i, 352), a[i]);  // the eighth CLUT: unblended
        EXPECT_EQ(vram_read(112 + i, 353), b[i]);
    }
    EXPECT_EQ(vram_read(0, 352), 0);  // transparent stays transparent
    const u16 red_whitest = vram_read(1, 352), red_faint = vram_read(96 + 1, 352);
    EXPECT_GT(red_whitest & 31, red_faint & 31);
    EXPECT_GE(red_faint & 31, 16);
    EXPECT_GT((red_whitest >> 10) & 31, 0);  // toward white: blue rises too
    EXPECT_EQ(vram_read(3, 352) & 0x8000, 0x8000);  // the mask bit is carried
}

}  // namespace
