// The event tasks of stages 5 and 6: the flash and the darkening with its
// raster wave over the whole picture, and the two spinning lights that fade
// in and out.
#include <gtest/gtest.h>

#include <array>
#include <vector>
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/task.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_scripts.h"
#include "tests/game/stage/stage_fixture.h"

namespace stage_test {
namespace {

class EventTasks : public StageTest {};

// Packets chained from entry 1 of the screen table this frame.
u32 screen_entry_packets() {
    u32 n = 0;
    const u32 first = addr32(g_screen_ot), last = addr32(g_screen_ot + kScreenOtSize);
    for (u32 a = g_screen_ot[1]; !is_end_tag(a) && (a < first || a >= last); a = *from32<u32>(a)) ++n;
    return n;
}

TEST_F(EventTasks, TheFlashAddsThenTheDarkeningSubtractsWithARasterWave) {
    struct Seen {
        u8 red, green;
        u32 page;
        u32 packets;
    };
    std::vector<Seen> seen;
    each = [&] {
        const FlashHalf& h = g_flash_block.half[g_packet_buffer_index & 1];
        seen.push_back({h.quad.r, h.quad.g, h.opening[1] & 0x60, screen_entry_packets()});
    };
    const u32 before = listed_blocks();
    ASSERT_NE(start_scene_side_task(area5_flash_task), nullptr);
    frames_until([] { return !side_task_alive(area5_flash_task); }, 200);
    while (!seen.empty() && seen.front().packets == 0) seen.erase(seen.begin());
    ASSERT_GE(seen.size(), 120u);
    // The flash: black for five frames, up to 30 (red 7) on its 30th frame.
    for (i32 i = 0; i < 5; ++i) EXPECT_EQ(seen[i].green, 0) << i;
    EXPECT_GT(seen[5].green, 0);
    EXPECT_EQ(seen[29].green, 30);
    EXPECT_EQ(seen[29].red, 7);
    EXPECT_EQ(seen[29].page, 0x20u) << "additive";
    EXPECT_EQ(seen[29].packets, 3u) << "the opening, the quad and the closing packet";
    // The darkening: subtractive, with the raster strips in the same entry,
    // down to 62 a channel on its last frame.
    EXPECT_EQ(seen[30].page, 0x40u);
    EXPECT_GT(seen[30].packets, 3u);
    EXPECT_EQ(seen[119].green, 62);
    EXPECT_EQ(seen[119].red, 62);
    EXPECT_EQ(seen[120].packets, 0u) << "drawn no more";
    EXPECT_EQ(listed_blocks(), before) << "the raster buffer was freed";
}

TEST_F(EventTasks, TheLightsSpinFadeInAndEndBlack) {
    struct Seen {
        i16 colour1, colour2;
        std::array<i16, 3> row1, row2;
    };
    std::vector<Seen> seen;
    each = [&] {
        const Matrix& l = g_light_matrix_world;
        seen.push_back({g_light_colour_matrix.m[0][1], g_light_colour_matrix.m[2][2],
                        {l.m[1][0], l.m[1][1], l.m[1][2]}, {l.m[2][0], l.m[2][1], l.m[2][2]}});
    };
    const i16 white[3] = {4096, 4096, 4096};
    set_light_colour_n(white, 1);
    set_light_colour_n(white, 2);
    ASSERT_NE(start_side_task(area6_lights_task), nullptr);
    frames_until([] { return !side_task_alive(area6_lights_task); }, 2500);
    // The last fade-in frame scales by 4050, then full colour for 1891
    // frames (the steady ones and the fade-out's first).
    std::size_t top = 0;
    while (top < seen.size() && seen[top].colour1 != 819 * 4050 / 4096) ++top;
    ASSERT_LT(top + 1893, seen.size());
    EXPECT_EQ(seen[top - 1].colour1, 819 * 4005 / 4096);
    EXPECT_EQ(seen[top].colour2, 819 * 4050 / 4096);
    for (std::size_t i = top + 1; i <= top + 1891; ++i) ASSERT_EQ(seen[i].colour1, 819) << i - top;
    EXPECT_EQ(seen[top + 1892].colour1, 819 * 4051 / 4096);
    // On that frame the spinners had turned 89 steps: light 1 at 117 a
    // frame, light 2 at -163.
    auto row = [](i32 angle, i32 r) {
        Matrix m{};
        const SinCos& sc = g_sincos_table[angle & 4095];
        const i16 d[3] = {0, sc.cos, sc.sin};
        light_row_from_direction(d, 6144, r, &m);
        return std::array<i16, 3>{m.m[r][0], m.m[r][1], m.m[r][2]};
    };
    EXPECT_EQ(seen[top].row1, row(117 * 89, 1));
    EXPECT_EQ(seen[top].row2, row(-163 * 89, 2));
    EXPECT_NE(seen[top + 1].row1, seen[top].row1) << "still spinning";
    EXPECT_EQ(seen.back().colour1, 0) << "black at the end, whatever they were before";
    EXPECT_EQ(seen.back().colour2, 0);
}

}  // namespace
}  // namespace stage_test
