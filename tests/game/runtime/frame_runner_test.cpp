#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/gpu_texture_cache.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/flow/callbacks.h"
#include "game/flow/game_frame.h"
#include "game/runtime/data_files.h"
#include "game/runtime/music_queue.h"
#include "game/runtime/display.h"
#include "game/runtime/frame.h"
#include "game/runtime/heap.h"
#include "game/runtime/music.h"
#include "game/runtime/pads.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "host/arena.h"
#include "host/window.h"
#include "platform/audio/sound_bank.h"
#include "platform/heap_listed.h"
#include "platform/vblank.h"
#include "tests/support/frame_runner.h"
#include "tools/resource_writer.h"

namespace {

// A stand-in for the root flow: draws a random number of tiles into the
// scene, one HUD tile, more tiles while cross is held, and now and then
// starts a short-lived function task that draws into the screen layer.
struct DemoPackets {
    PacketTile scene[2][32];
    PacketTile hud[2];
    PacketTile overlay[2];
};
DemoPackets* g_demo = nullptr;
int g_flow_starts = 0;

void overlay_task(void*, u32) {
    for (int i = 0; i < 5; ++i) {
        PacketTile* t = init_tile_packet(&g_demo->overlay[g_packet_buffer_index]);
        t->r = 200;
        t->xy = {i16(-40 + 8 * i), -40};
        t->wh = {16, 16};
        ot_add_packet(&g_screen_ot[2], t);
        task_wait(1);
    }
    task_kill(kTaskSelSelf);
    task_wait(100);
}

void demo_flow(void*, u32) {
    ++g_flow_starts;
    for (;;) {
        u32 pb = g_packet_buffer_index;
        u32 count = 1 + (u32(library_rand()) & 7) + ((g_pad_state[0].buttons & padbit::Cross) ? 8 : 0);
        for (u32 i = 0; i < count; ++i) {
            PacketTile* t = init_tile_packet(&g_demo->scene[pb][i]);
            t->r = u8(rand_next());
            t->g = u8(i * 16);
            t->xy = {i16((library_rand() & 255) - 160), i16(8 * i - 100)};
            t->wh = {i16(4 + (rand_next() & 15)), 6};
            ot_add_packet(&g_current_ot[rand_next() & 4095], t);
        }
        PacketTile* h = init_tile_packet(&g_demo->hud[g_ot_buffer_index]);
        h->g = u8(g_frame_counter);
        h->xy = {100, 90};
        h->wh = {50, 20};
        ot_add_packet(&g_front_ot[3], h);
        if ((g_random_value & 63) == 0) task_create(-kTaskCallOverlay, fn_addr32(&overlay_task), 0);
        task_wait(1);
    }
}

class FrameRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_demo = static_cast<DemoPackets*>(host::arena_alloc(sizeof(DemoPackets)));
        saved_ = g_task_table[kTaskGameFlow];
        g_task_table[kTaskGameFlow].entry = demo_flow;
    }
    void TearDown() override {
        g_task_table[kTaskGameFlow] = saved_;
        host::arena_free(g_demo);
    }
    // 600 frames with cross held in two stretches; the last back buffer
    // goes to `image`.
    std::vector<test_support::FrameRecord> play(std::vector<u8>* image) {
        test_support::FrameRunner runner;
        runner.run(600, [&](u32 f) {
            runner.input().set_key(host::scan::Z, (f >= 100 && f < 160) || (f >= 400 && f < 410));
        });
        *image = runner.back_buffer();
        return runner.frames();
    }
    TaskTableEntry saved_;
};

TEST_F(FrameRunnerTest, SixHundredFramesAreDeterministic) {
    std::vector<u8> image_a, image_b;
    auto a = play(&image_a);
    auto b = play(&image_b);
    ASSERT_EQ(a.size(), 600u);
    ASSERT_EQ(b.size(), 600u);
    for (u32 i = 0; i < 600; ++i) {
        ASSERT_EQ(a[i].draw_hash, b[i].draw_hash) << "frame " << i;
        ASSERT_EQ(a[i].image_hash, b[i].image_hash) << "frame " << i;
        ASSERT_EQ(a[i].draws.size(), b[i].draws.size()) << "frame " << i;
    }
    EXPECT_EQ(image_a, image_b);
    // The runs did something: frames differ from each other, the pads
    // arrived, no frame was skipped, and the scene, HUD and overlay layers
    // reached the device.
    EXPECT_EQ(a[0].frame, 1u);
    EXPECT_EQ(a[599].frame, 600u);
    EXPECT_NE(a[10].draw_hash, a[11].draw_hash);
    EXPECT_NE(a[10].image_hash, a[11].image_hash);
    EXPECT_EQ(a[50].pad_buttons, 0);
    EXPECT_EQ(a[120].pad_buttons, padbit::Cross);
    EXPECT_GT(a[120].draws.size(), 9u);
    bool overlay_seen = false, hud_seen = false;
    for (const auto& f : a) {
        EXPECT_EQ(f.frame_skip, 0u);
        for (const auto& d : f.draws) {
            overlay_seen |= (d.diffuse(0) & 0xFFFFFF) == 0xC80000u;
            hud_seen |= d.vertices[0].x == 260.0f && d.vertices[0].y == 210.0f;
        }
    }
    EXPECT_TRUE(overlay_seen);
    EXPECT_TRUE(hud_seen);
}

// START (Enter) and SELECT (Shift) held for a second: the game frame resets
// everything and starts the root flow again.
TEST_F(FrameRunnerTest, SoftResetRestartsTheRootFlow) {
    test_support::FrameRunner runner;
    g_flow_starts = 0;
    runner.run(120, [&](u32 f) {
        runner.input().set_key(host::scan::Return, f >= 10 && f < 80);
        if (f == 10) pc_message_hook(0, host::WM_KEYDOWN, host::VK_SHIFT, 0);
        if (f == 80) pc_message_hook(0, host::WM_KEYUP, host::VK_SHIFT, 0);
    });
    EXPECT_EQ(g_flow_starts, 2);
    const auto& fr = runner.frames();
    int restarts = 0;
    for (u32 i = 1; i < fr.size(); ++i) restarts += fr[i].frame < fr[i - 1].frame ? 1 : 0;
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(g_soft_reset, 0);
}

// A soft reset stops the music, closes every bank but bank 0, empties the
// resource area and leaves video memory as start-up left it: cleared, with
// the font pack loaded again, and pack 8 besides.
TEST_F(FrameRunnerTest, SoftResetReleasesMusicBanksDataAndVideoMemory) {
    test_support::FrameRunner runner;
    std::vector<u16> after_reset(g_vram, g_vram + kVramWidth * kVramHeight);
    // Pack 8 (com/com.bin), loaded by the reset: one image of two pixels.
    tools::TimImage image;
    image.mode = 2;
    image.pixels.x = 900;
    image.pixels.y = 300;
    image.pixels.w = 2;
    image.pixels.h = 1;
    image.pixels.data = {0x1234, 0x4321};
    ASSERT_TRUE(tools::PackBuilder().image_list({image}).end().write(runner.folder() + "/com/com.bin"));
    after_reset[300 * kVramWidth + 900] = 0x1234;
    after_reset[300 * kVramWidth + 901] = 0x4321;
    ASSERT_GE(g_se_bank_handles[0], 0);
    const i16 bank0 = g_se_bank_handles[0];
    runner.run(6, [&](u32 f) {
        if (f != 5) return;
        bgm_play(3);
        se_bank_load_common();
        se_bank_load_samples(7);
        for (i32 bank : {1, 2, 3, 7}) ASSERT_GE(g_se_bank_handles[bank], 0) << bank;
        g_resource_cursor = resource_area_start() + 64;
        load_yield_set();
        const VramRect whole = {0, 0, kVramWidth, kVramHeight};
        fill_vram_rect(&whole, 255, 0, 0);
        g_soft_reset = 1;
    });
    EXPECT_EQ(g_frame_counter, 1u) << "the reset frame is the first of the new run";
    EXPECT_FALSE(g_bgm_pending_row);
    EXPECT_EQ(g_stream_state, kStreamIdle);
    EXPECT_EQ(g_se_bank_handles[0], bank0);
    for (i32 bank = 1; bank < i32(kSoundBankCount); ++bank) EXPECT_EQ(g_se_bank_handles[bank], -1) << bank;
    EXPECT_EQ(g_resource_cursor.get(), resource_area_start());
    EXPECT_EQ(g_load_yield, 0);
    EXPECT_TRUE(std::equal(after_reset.begin(), after_reset.end(), g_vram));
}

// The exit callback's game shutdown lets go of what the game held: the blank
// lock, the sound-bank layer, drawing, the listed heap blocks and the
// texture cache.
TEST_F(FrameRunnerTest, GameExitReleasesWhatTheGameHeld) {
    test_support::FrameRunner runner;
    runner.run(2);
    ASSERT_NE(mem_alloc(64), nullptr);
    const u16 page = make_texture_page_word(2, 0, 0, 0);
    const VramRect region = {0, 0, 256, 256};
    ASSERT_NE(texture_cache_direct(&region, page, 0), nullptr);
    ASSERT_EQ(g_vblank_lock_ready, 1);
    ASSERT_EQ(g_drawing_enabled, 1u);
    EXPECT_EQ(game_exit(), 0);
    EXPECT_EQ(g_vblank_lock_ready, 0);
    EXPECT_EQ(sound_bank_alloc(), -1) << "the bank layer is shut down";
    EXPECT_EQ(g_drawing_enabled, 0u);
    EXPECT_EQ(g_heap_list, nullptr);
    EXPECT_EQ(texture_cache_count(), 0);
}

TEST_F(FrameRunnerTest, CountersAndBlanks) {
    test_support::FrameRunner runner;
    runner.run(7);
    EXPECT_EQ(g_frame_counter, 7u);
    EXPECT_EQ(g_frame_parity, 1u);
    EXPECT_EQ(g_frame_mod3, 1u);
    EXPECT_EQ(g_frame_mod4, 3u);
    EXPECT_EQ(g_refresh_phase, 3);
    EXPECT_EQ(g_frame_state, 2u);
    // The blank callback runs in the frame's blank wait and once more after
    // the game frame.
    EXPECT_EQ(g_vblank_total, 14);
}

}  // namespace
