// The panel grid overlay of stage 8: its timeline through the task runner
// (flip-in, hang, tumble, end) and the bar's palette cycle.
#include <set>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"
#include "game/frontend/presentation/panel_grid.h"
#include "game/runtime/heap.h"
#include "tests/game/frontend/play_screen_fixture.h"
#include "tests/support/bounded_wait.h"

namespace frontend_test {
namespace {

class PanelGrid : public PlayScreenTest {
protected:
    void SetUp() override {
        PlayScreenTest::SetUp();
        task_system_init();
    }
    static bool alive() {
        for (const Ptr32<TaskSlot>& slot : g_task_active)
            if (slot && slot->task_id == kTaskCallScene) return true;
        return false;
    }
    static void frame() {
        tables();
        task_run_all();
        task_tidy();
    }
    // The panel quads linked at entry 4 this frame.
    static i32 panel_quads() {
        i32 n = 0;
        for (u32 a = g_front_ot[4], k = 0; !is_end_tag(a) && !ot_is_table_entry(a) && k < 8192;
             a = *from32<u32>(a), ++k) {
            const u8* p = from32<const u8>(a);
            if ((p[7] & 0xFC) == 0x2C && p[12] >= 176) ++n;
        }
        return n;
    }
};

TEST_F(PanelGrid, PanelsFlipInFrom40To71TumbleFrom170AndEndAt210) {
    void* probe = mem_alloc(64);
    mem_free(probe);
    ASSERT_NE(task_create(kTaskCallScene, fn_addr32(&panel_grid_task), 0), nullptr);
    i32 first_panel = -1, last_panel = -1;
    std::vector<i32> quads;  // by F
    ASSERT_TRUE(test_support::wait_for("the grid's work", 100, [] { return bool(g_panel_grid); }, [&] { frame(); }));
    for (i32 f = 0; f < kPanelGridEnd + 1; ++f) {
        frame();
        if (!g_panel_grid) break;
        const PanelGridWork& w = *g_panel_grid;
        const i32 F = w.frame - 1;  // the frame just drawn
        if (first_panel < 0 && w.panels[0].counter > 0) first_panel = F;
        if (last_panel < 0 && w.panels[kPanelGridPanels - 1].counter > 0) last_panel = F;
        quads.push_back(panel_quads());
        EXPECT_EQ(w.close, F + 1 >= kPanelGridClose ? F + 1 - kPanelGridClose : -1) << F;
    }
    EXPECT_EQ(first_panel, 40);
    EXPECT_EQ(last_panel, 71);
    ASSERT_GE(quads.size(), 210u);
    EXPECT_EQ(quads[39], 0);
    EXPECT_EQ(quads[40], 8) << "one panel and its copy";
    EXPECT_EQ(quads[168], 4 * kPanelGridPanels) << "all hang, drawn once";
    EXPECT_EQ(quads[169], 0) << "the frame before the tumble";
    EXPECT_EQ(quads[170], 8 * kPanelGridPanels);
    EXPECT_EQ(quads[209], 8 * kPanelGridPanels);
    // After F = 210 nothing is drawn; the work goes back and the task ends
    // 3 + 16 frames later.
    i32 rest = 0;
    EXPECT_TRUE(test_support::wait_for("the grid task's end", 40, [&] { return !alive(); }, [&] {
        frame();
        EXPECT_EQ(panel_quads(), 0);
        ++rest;
    }));
    EXPECT_GE(rest, 16);
    void* again = mem_alloc(64);
    EXPECT_EQ(again, probe);
    mem_free(again);
}

// Where each panel shows this frame: the centre and the first corner of
// its 2 x 2 run in the buffer linked at entry 4 (none when not linked).
struct Seen {
    bool linked;
    i32 x, y;     // centre x 4
    bool square;  // its first cell an upright square, as a panel that faces the eye
};
std::vector<Seen> panels_seen(const PanelGridWork& w) {
    std::set<u32> linked;
    for (u32 a = g_front_ot[4], k = 0; !is_end_tag(a) && !ot_is_table_entry(a) && k < 8192; a = *from32<u32>(a), ++k)
        linked.insert(a);
    std::vector<Seen> out;
    for (const FlipPanel& f : w.panels) {
        Seen seen{};
        for (const auto& run : f.run) {
            if (!linked.count(addr32(&run[0]))) continue;
            seen.linked = true;
            for (const PacketFT4& q : run) {
                seen.x += q.xy0.x + q.xy1.x + q.xy2.x + q.xy3.x;
                seen.y += q.xy0.y + q.xy1.y + q.xy2.y + q.xy3.y;
            }
            seen.x /= 4;
            seen.y /= 4;
            const PacketFT4& q = run[0];
            seen.square = q.xy1.y == q.xy0.y && q.xy2.x == q.xy0.x && q.xy1.x - q.xy0.x == q.xy2.y - q.xy0.y;
        }
        out.push_back(seen);
    }
    return out;
}

// Hanging, the panels stand in a 5 x 4 formation round the centre, evenly
// spaced; tumbling, each moves and turns every frame.
TEST_F(PanelGrid, ThePanelsHangInAFormationThenTumbleAway) {
    // As the game's frame has it: each panel's place is a screen offset, the
    // camera's projection distance 176.
    const u32 offsets = g_screen_offset_enabled;
    const auto distance = g_screen_registers.H;
    enable_screen_offset();
    set_projection_distance(176);
    ASSERT_NE(task_create(kTaskCallScene, fn_addr32(&panel_grid_task), 0), nullptr);
    ASSERT_TRUE(test_support::wait_for("the grid's work", 100, [] { return bool(g_panel_grid); }, [&] { frame(); }));
    std::vector<Seen> hanging, tumbling[2];
    ASSERT_TRUE(test_support::wait_for(
        "the grid's frame 175", 400, [&] { return !g_panel_grid || g_panel_grid->frame > 174; }, [&] {
            frame();
            if (!g_panel_grid) return;
            const i32 F = g_panel_grid->frame - 1;
            if (F == 120) hanging = panels_seen(*g_panel_grid);
            if (F == 172 || F == 173) tumbling[F - 172] = panels_seen(*g_panel_grid);
        }));
    ASSERT_EQ(hanging.size(), std::size_t(kPanelGridPanels));
    for (i32 p = 0; p < kPanelGridPanels; ++p) {
        const i32 row = p / kPanelGridColumns, column = p % kPanelGridColumns;
        const Seen& s = hanging[p];
        ASSERT_TRUE(s.linked) << p;
        EXPECT_TRUE(s.square) << p;
        // Mirror images across the centre, and even steps.
        const Seen& mirror = hanging[(kPanelGridRows - 1 - row) * kPanelGridColumns + kPanelGridColumns - 1 - column];
        EXPECT_NEAR(s.x, -mirror.x, 4) << p;
        EXPECT_NEAR(s.y, -mirror.y, 4) << p;
        if (column > 0) {
            EXPECT_NEAR(s.x - hanging[p - 1].x, hanging[1].x - hanging[0].x, 4) << p;
            EXPECT_GT(s.x, hanging[p - 1].x) << p;
            EXPECT_NEAR(s.y, hanging[p - 1].y, 4) << p;
        }
        if (row > 0) {
            EXPECT_NEAR(s.y - hanging[p - kPanelGridColumns].y, hanging[kPanelGridColumns].y - hanging[0].y, 4) << p;
            EXPECT_GT(s.y, hanging[p - kPanelGridColumns].y) << p;
        }
    }
    ASSERT_EQ(tumbling[0].size(), std::size_t(kPanelGridPanels));
    ASSERT_EQ(tumbling[1].size(), std::size_t(kPanelGridPanels));
    for (i32 p = 0; p < kPanelGridPanels; ++p) {
        const Seen &a = tumbling[0][p], &b = tumbling[1][p];
        ASSERT_TRUE(a.linked && b.linked) << p;
        EXPECT_TRUE(a.x != b.x || a.y != b.y) << p << ": it moves";
        EXPECT_FALSE(a.square && b.square) << p << ": it turns";
        EXPECT_TRUE(a.x != hanging[p].x || a.y != hanging[p].y) << p << ": it has left its place";
    }
    EXPECT_TRUE(test_support::wait_for("the grid's end", 400, [] { return !g_panel_grid; }, [&] { frame(); }));
    g_screen_offset_enabled = offsets;
    g_screen_registers.H = distance;
}

TEST_F(PanelGrid, TheBarPaletteRepeatsEvery30Frames) {
    static PanelGridWork w;
    panel_bar_init(&w);
    std::vector<std::vector<u16>> seen;
    for (i32 c = 0; c < 61; ++c) {
        w.bar_counter = i16(c);
        panel_bar_palette(&w);
        seen.emplace_back(w.palette, w.palette + 16);
        EXPECT_EQ(w.palette[0], 0);
    }
    EXPECT_EQ(seen[0], seen[30]);
    EXPECT_EQ(seen[17], seen[47]);
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(seen[0][1], 0x807E);
    EXPECT_EQ(seen[13][1], 0xFFFF);
}

}  // namespace
}  // namespace frontend_test
