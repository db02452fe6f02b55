#include <gtest/gtest.h>

#include <vector>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/runtime/display.h"
#include "game/flow/game_frame.h"
#include "game/runtime/frame.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"
#include "host/arena.h"
#include "host/ptr32.h"
#include "game/runtime/records.h"
#include "tests/support/bounded_wait.h"

namespace {

// The packets the chain from `start` (a link word) reaches, in order,
// passing over ordering-table entries: the order the walk draws them in.
std::vector<const PacketTile*> walk_draw_chain(const PacketTag* start) {
    std::vector<const PacketTile*> out;
    u32 link = *start;
    for (u32 steps = 0; steps < (1u << 20) && !is_end_tag(link); ++steps) {
        const PacketTag* p = from32<const PacketTag>(link);
        if (!ot_is_table_entry(link)) out.push_back(reinterpret_cast<const PacketTile*>(p));
        link = *p;
    }
    return out;
}

// Packets in arena memory, tagged by their colour byte r.
struct Packets {
    Packets() : p(static_cast<PacketTile*>(host::arena_alloc(sizeof(PacketTile) * 128))) {}
    ~Packets() { host::arena_free(p); }
    PacketTile* make(u8 tag) {
        PacketTile* t = init_tile_packet(&p[n++]);
        t->r = tag;
        return t;
    }
    PacketTile* p;
    int n = 0;
};

std::vector<u8> tags_of(const std::vector<const PacketTile*>& d) {
    std::vector<u8> out;
    for (auto* x : d) out.push_back(x->r);
    return out;
}

class Display : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_settings;
        display_init_320();
        display_reset_frame_state();
    }
    void TearDown() override {
        g_settings = saved_;
        display_reset_frame_state();
    }
    // Swaps and clears, links one packet into each table, draws, and
    // returns the draw order by tag.
    std::vector<u8> frame_order(u8 mode) {
        g_ot_layer_mode = mode;
        swap_frame_buffers();
        clear_ordering_tables();
        ot_add_packet(&g_root_ot[4], pk.make(1));
        ot_add_packet(&g_root_ot[0], pk.make(10));
        ot_add_packet(&g_root_ot[3], pk.make(9));
        ot_add_packet(&g_current_ot[100], pk.make(3));
        ot_add_packet(&g_current_ot[0], pk.make(4));
        ot_add_packet(&g_current_ot[4095], pk.make(2));
        ot_add_packet(&g_screen_ot[2], pk.make(5));
        if (mode != 0) ot_add_packet(&g_second_ot[7], pk.make(6));
        ot_add_packet(&g_front_ot[5], pk.make(7));
        ot_add_packet(&g_top_ot[0], pk.make(8));
        draw_frame_tables();
        return tags_of(walk_draw_chain(&g_root_ot[4]));
    }
    Packets pk;
    SettingsBlock saved_;
};

TEST_F(Display, DrawOrderByLayerMode) {
    // 6 = the second scene table.
    EXPECT_EQ(frame_order(0), (std::vector<u8>{1, 2, 3, 4, 5, 7, 8, 9, 10}));
    EXPECT_EQ(frame_order(2), (std::vector<u8>{1, 6, 2, 3, 4, 5, 7, 8, 9, 10}));
    EXPECT_EQ(frame_order(1), (std::vector<u8>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Mode 0 again: the second table is the main one.
    EXPECT_EQ(frame_order(0), (std::vector<u8>{1, 2, 3, 4, 5, 7, 8, 9, 10}));
    EXPECT_EQ(g_second_ot, g_current_ot);
}

TEST_F(Display, SwapFlipsBuffersUnlessFrozen) {
    u32 pb = g_packet_buffer_index, ob = g_ot_buffer_index, db = g_draw_buffer;
    swap_frame_buffers();
    EXPECT_NE(g_packet_buffer_index, pb);
    EXPECT_NE(g_ot_buffer_index, ob);
    EXPECT_NE(g_draw_buffer, db);
    PacketTag* scene = g_current_ot;
    g_scene_freeze = 1;
    swap_frame_buffers();
    EXPECT_EQ(g_current_ot, scene);
    EXPECT_EQ(g_draw_buffer, db);
    frame_restart_scene_buffers();
    EXPECT_NE(g_current_ot, scene);
    g_scene_freeze = 0;
}

TEST_F(Display, FrozenSceneIsKeptAndRedrawn) {
    swap_frame_buffers();
    clear_ordering_tables();
    ot_add_packet(&g_current_ot[10], pk.make(3));
    draw_frame_tables();
    g_scene_freeze = 1;
    for (int i = 0; i < 3; ++i) {
        swap_frame_buffers();
        clear_ordering_tables();
        ot_add_packet(&g_front_ot[1], pk.make(u8(20 + i)));
        draw_frame_tables();
        EXPECT_EQ(tags_of(walk_draw_chain(&g_root_ot[4])), (std::vector<u8>{3, u8(20 + i)}));
    }
    g_scene_freeze = 0;
}

// Fifty VRAM moves in the frozen scene: every frame rebases them into the
// buffer being drawn. The record list holds 48; a full list makes every
// frame walk the tables again, so the 49th and 50th follow on every frame.
TEST_F(Display, FreezeRebaseAndTheRecordLimit) {
    swap_frame_buffers();
    clear_ordering_tables();
    std::vector<PacketVramMove*> moves;
    PacketVramMove* area = static_cast<PacketVramMove*>(host::arena_alloc(sizeof(PacketVramMove) * 50));
    for (int i = 0; i < 50; ++i) {
        PacketVramMove* m = &area[i];
        *m = {};
        m->word1 = 0xF8000000u;
        m->src_x = 10;
        m->src_y = 100;
        m->dst_x = 400;  // not below 320: never rebased
        m->dst_y = 100;
        ot_add_packet(&g_current_ot[i], m);
        moves.push_back(m);
    }
    g_scene_freeze = 1;
    for (int f = 0; f < 4; ++f) {
        swap_frame_buffers();
        clear_ordering_tables();
        rebase_screen_prims();
        i16 expect = g_draw_buffer == 1 ? 340 : 100;
        EXPECT_EQ(g_rebase_count, 48u);
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(moves[i]->src_y, expect) << "frame " << f << " packet " << i;
            EXPECT_EQ(moves[i]->dst_y, 100);
        }
    }
    g_scene_freeze = 0;
    host::arena_free(area);
}

TEST_F(Display, FewRecordsAreRebasedFromTheList) {
    swap_frame_buffers();
    clear_ordering_tables();
    auto* clip = static_cast<PacketDepthClip*>(host::arena_alloc(sizeof(PacketDepthClip) * 3));
    PacketDrawOffset* off = reinterpret_cast<PacketDrawOffset*>(clip + 1);
    PacketDrawOffset* late = reinterpret_cast<PacketDrawOffset*>(clip + 2);
    *late = {};
    late->word1 = 0xF0000000u;
    late->y = 100;
    clip[0] = {};
    clip[0].word1 = 0xE8000000u;
    clip[0].y = 10;
    clip[0].h = 200;
    *off = {};
    off->word1 = 0xF0000000u;
    off->y = 360;
    ot_add_packet(&g_screen_ot[1], &clip[0]);
    ot_add_packet(&g_current_ot[5], off);
    g_scene_freeze = 1;
    for (int f = 0; f < 3; ++f) {
        swap_frame_buffers();
        clear_ordering_tables();
        // A packet added after the first frozen frame is not on the list:
        // only the recorded ones are rebased, not whatever the tables hold.
        if (f == 1) ot_add_packet(&g_current_ot[6], late);
        rebase_screen_prims();
        EXPECT_EQ(g_rebase_count, 2u);
        EXPECT_EQ(late->y, 100) << "frame " << f;
        if (g_draw_buffer == 1) {
            EXPECT_EQ(off->y, 360);
            EXPECT_EQ(clip[0].y, 250);
            EXPECT_EQ(clip[0].h, 440);  // inside the clip rows 240..479
        } else {
            EXPECT_EQ(off->y, 120);
            EXPECT_EQ(clip[0].y, 10);
            EXPECT_EQ(clip[0].h, 200);
        }
    }
    // Freezing again walks the tables afresh: the list starts over and now
    // holds the late packet too.
    g_scene_freeze = 0;
    rebase_screen_prims();
    g_scene_freeze = 1;
    rebase_screen_prims();
    EXPECT_EQ(g_rebase_count, 3u);
    g_scene_freeze = 0;
    host::arena_free(clip);
}

TEST_F(Display, BufferGeometryAndAdjust) {
    g_settings.display_x = -10;
    g_settings.display_y = 3;
    display_set_buffer(512, 240, 1);
    EXPECT_EQ(g_display_envs[1].screen[0], -16);
    EXPECT_EQ(g_display_envs[1].screen[1], 3);
    EXPECT_EQ(g_display_envs[1].display.y, 0);
    EXPECT_EQ(g_draw_envs[1].clip.y, 240);
    EXPECT_EQ(g_draw_envs[1].offset_x, 256);
    EXPECT_EQ(g_draw_envs[1].offset_y, 360);
    display_set_buffer(320, 240, 0);
    EXPECT_EQ(g_display_envs[0].screen[0], -10);
    EXPECT_EQ(g_display_envs[0].display.y, 240);
}

void switch_body(void*, u32) {
    display_switch(512, 240);
    task_kill(kTaskSelSelf);
    task_wait(1);
}

// 320 to 512 wide: on each of the two frames the half shown now (the other
// buffer's) is cleared, each half once; a switch to the width in use clears
// nothing.
TEST_F(Display, WidthSwitchClearsEachHalfOnce) {
    task_system_init();
    g_clear_colour[0] = 255;
    g_clear_colour[1] = g_clear_colour[2] = 0;
    auto pixel = [](i32 half) -> u16& { return g_vram[(half * 240 + 7) * kVramWidth + 500]; };
    pixel(0) = pixel(1) = 0;
    ASSERT_NE(task_create(-kTaskCallOverlay, fn_addr32(&switch_body), 0), nullptr);
    int frames = 0;
    ASSERT_TRUE(test_support::wait_for("the task's end", 5, [] { return !g_task_active[0]; }, [&] {
        swap_frame_buffers();
        task_run_all();
        task_tidy();
        if (frames < 2) {
            // Drawing buffer b shows the half of buffer 1 - b: rows 0.. for b = 1.
            const i32 shown = g_draw_buffer ? 0 : 1;
            EXPECT_EQ(pixel(shown), 0x7C00) << "frame " << frames;
            EXPECT_EQ(pixel(1 - shown), 0) << "frame " << frames;
            pixel(shown) = 0;  // a second clear of this half would show
        }
        EXPECT_EQ(g_draw_envs[g_draw_buffer].clip.w, 512);
        ++frames;
    }));
    EXPECT_EQ(frames, 3);  // two waits, then the kill is tidied
    EXPECT_EQ(g_draw_envs[0].clip.w, 512);
    EXPECT_EQ(g_draw_envs[1].clip.w, 512);

    ASSERT_NE(task_create(-21, fn_addr32(&switch_body), 0), nullptr);
    ASSERT_TRUE(test_support::wait_for("the task's end", 5, [] { return !g_task_active[0]; }, [&] {
        swap_frame_buffers();
        task_run_all();
        task_tidy();
    }));
    EXPECT_EQ(pixel(0), 0);
    EXPECT_EQ(pixel(1), 0);
    g_clear_colour[0] = 0;
}

TEST(DisplayHelpers, DrawModeWordsAndSeed) {
    u32 pkt[2] = {0, 0};
    set_draw_mode_prim(pkt, 0xFFFF);
    EXPECT_EQ(pkt[1], 0xE1000400u | 0x9FF);
    EXPECT_EQ(set_draw_mode_prim_dithered_linked(pkt, 0x20, 0x1234), pkt);
    EXPECT_EQ(pkt[0], 0x1234u);
    EXPECT_EQ(pkt[1], 0xE1000620u);
    library_srand(1);
    seed_random();  // 41, 18467, 6334
    EXPECT_EQ(g_random_value, (41u << 20) | ((18467u & 0xFFF) << 8) | (6334u & 0xFF));
}

}  // namespace

namespace {

TEST(VramClear, BlackensAllOfVideoMemory) {
    for (i32 y : {0, 255, 511})
        for (i32 x : {0, 511, 512, 1023}) g_vram[y * kVramWidth + x] = 0x7FFF;
    vram_clear();
    for (i32 y : {0, 255, 511})
        for (i32 x : {0, 511, 512, 1023}) EXPECT_EQ(vram_read(x, y), 0) << x << "," << y;
}

}  // namespace
