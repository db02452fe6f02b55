// The flow's overlays drawn into the frame's tables: the continue panel's
// digits, the screen tints by kind, the title backdrop; and the music-change
// task.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/flow/game_flow.h"
#include "game/flow/overlays.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/task.h"
#include "tests/support/bounded_wait.h"

namespace {

// Follows the tag links from one table entry and returns the packet addresses in drawing order. An
// entry with nothing linked gives an empty vector, since its link already leads to another table
// entry or the end tag. The limit of 64 keeps a list that loops back on itself from hanging the
// test.
std::vector<u32> chain(const PacketTag* entry) {
    std::vector<u32> out;
    for (u32 a = *entry; !is_end_tag(a) && !ot_is_table_entry(a) && out.size() < 64; a = *from32<u32>(a))
        out.push_back(a);
    return out;
}

// The word after the tag: for a tile or sprite, the command in the top byte and the colour in the
// lower three.
u32 word1(u32 packet) {
    u32 w;
    std::memcpy(&w, from32<u8>(packet) + 4, 4);
    return w;
}

class Overlays : public ::testing::Test {
protected:
    void SetUp() override {
        display_init_320();
        display_reset_frame_state();
        task_system_init();
        g_pause_request = 0;  // music fades stand still while it is set
        frame();
    }
    // These globals outlive the fixture: the backdrop test leaves its show flag at 1 and the music
    // test leaves the phase at -1.
    void TearDown() override {
        task_system_init();
        display_reset_frame_state();
        g_title_backdrop_show = 0;
        g_phase = 0;
    }
    // The tables are cleared before the tasks run, so what a task links in this frame is still
    // there to read when the call returns, while packets from the frame before are gone.
    static void frame() {
        swap_frame_buffers();
        clear_ordering_tables();
        task_run_all();
        task_tidy();
    }
};

TEST_F(Overlays, TheContinuePanelPlacesBothDigitsByTheirWidths) {
    continue_panel_init();
    continue_panel_draw(15);
    const ContinuePanel& p = g_continue_panels[g_ot_buffer_index & 1];
    // Drawn in order: "TIMER", the digits' page, units, tens, "Continue?".
    const std::vector<u32> c = chain(&g_top_ot[5]);
    // The last pointers are inclusive, hence the + 1.
    const u32 timers = u32(p.timer_last - p.timer) + 1, titles = u32(p.title_last - p.title) + 1;
    ASSERT_EQ(c.size(), 1 + timers + 1 + 2 + 1 + titles);
    EXPECT_EQ(c[timers + 1], addr32(p.digit_mode));
    EXPECT_EQ(c[timers + 2], addr32(&p.digits[1]));
    EXPECT_EQ(c[timers + 3], addr32(&p.digits[0]));
    // Each digit is centred in a cell 24 wide, the tens cell starting at -4 and the units cell at
    // 20: "1" is 8 wide and lands at 4, "5" is 22 wide and lands at 21.
    EXPECT_EQ(p.digits[0].xy.x, (24 - 8) / 2 - 4);   // "1"
    EXPECT_EQ(p.digits[1].xy.x, (24 - 22) / 2 + 20);  // "5"
    EXPECT_EQ(p.digits[1].uv.u, 72);
    EXPECT_EQ(p.digits[1].wh.h, 24);
    // The second buffer's copies use the CLUT 192 further on.
    EXPECT_EQ(g_continue_panels[1].digits[0].clut, 0x50F5);
    EXPECT_EQ(g_continue_panels[1].title[0].clut, g_continue_panels[0].title[0].clut + 192);
}

TEST_F(Overlays, TintsByKind) {
    screen_tint_init();
    screen_tint_link(kTintDark);
    std::vector<u32> front = chain(&g_front_ot[5]);
    ASSERT_EQ(front.size(), 2u);
    // Command 0x62 is a semi-transparent tile, 0x60 below an opaque one.
    EXPECT_EQ(word1(front[1]), 0x62000000u);
    EXPECT_EQ(g_screen_tint_kind, kTintDark);
    frame();
    screen_tint_link(kTintWhite);
    EXPECT_TRUE(chain(&g_front_ot[5]).empty());
    std::vector<u32> top = chain(&g_top_ot[5]);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(word1(top[1]), 0x60FFFFFFu);
    frame();
    screen_tint_link(7);  // no such kind: nothing, and the kind stays
    EXPECT_TRUE(chain(&g_top_ot[5]).empty());
    EXPECT_EQ(g_screen_tint_kind, kTintWhite);
    screen_tint_clear();
    EXPECT_EQ(g_screen_tint_kind, kTintNone);
}

TEST_F(Overlays, TheTitleBackdropDrawsWhileShownAtItsBrightness) {
    title_backdrop_init();
    task_create(kTaskCallScene, fn_addr32(&title_backdrop_task), 0);
    frame();
    frame();
    EXPECT_TRUE(chain(&g_current_ot[100]).empty());
    g_title_backdrop_show = 1;
    g_title_backdrop_level = 64;
    frame();
    const std::vector<u32> c = chain(&g_current_ot[100]);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(word1(c[0]), 0xE1000400u | 152);
    // Level 64 is 0x40, repeated in all three colour bytes under the sprite command 0x64.
    EXPECT_EQ(word1(c[1]), 0x64404040u);
    EXPECT_EQ(word1(c[2]), 0xE1000400u | 154);
    EXPECT_EQ(word1(c[3]), 0x64404040u);
    EXPECT_EQ(from32<PacketSprite>(c[3])->clut, kTitleBackdropClut);
}

TEST_F(Overlays, TheMusicChangeFadesInThenPlaysOnlyInAGame) {
    bgm_system_init();
    g_phase = 1;
    task_create(kTaskBgmChange, 9, 0);
    frame();
    frame();
    EXPECT_EQ(g_bgm_fade_state, kFadeNone);
    EXPECT_EQ(g_stream_state, kStreamIdle);

    g_phase = -1;
    bgm_play(4);
    task_create(kTaskBgmChange, 9, 0);
    frame();
    frame();
    EXPECT_EQ(g_bgm_fade_state, kFadeRequested);
    EXPECT_EQ(g_bgm_fade_in, 1);
    EXPECT_EQ(g_bgm_fade_total, 12);
    // The track changes once the fade is over.
    u32 frames = 0;
    // The track check runs before each step, so it covers every frame up to the one that makes the
    // change. The stream has to be stepped here because frame() runs only the tasks.
    ASSERT_TRUE(test_support::wait_for("track 9", 40, [] { return (g_bgm_record.track_word >> 24) == 9; }, [&] {
        EXPECT_EQ(g_bgm_record.track_word >> 24, 4u);
        cd_stream_step();
        frame();
        ++frames;
    }));
    EXPECT_EQ(g_bgm_record.track_word >> 24, 9u);
    // The change may not come before the fade's 12 frames have passed.
    EXPECT_GE(frames, 12u);
}

}  // namespace
