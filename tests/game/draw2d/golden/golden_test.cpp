// Golden frames of the 2D drawing services, drawn by the game's own frame
// (the frame runner): a stand-in root flow builds the scene, the display
// framework chains the tables, the ordering-table walk draws them on the
// software device. Regenerate with VANTERROW_REGEN_GOLDEN=1 and look at
// every image before checking it in.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/debug_text.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/panel.h"
#include "game/draw2d/ribbon.h"
#include "game/draw2d/text_window.h"
#include "game/draw2d/transition.h"
#include "game/runtime/task.h"
#include "host/arena.h"
#include "host/ptr32.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"

namespace {

using Scene = std::function<void(u32 frame)>;
Scene* g_scene = nullptr;

// The root flow of these tests: the scene, once a frame.
void scene_flow(void*, u32) {
    for (u32 f = 0;; ++f) {
        (*g_scene)(f);
        task_wait(1);
    }
}

std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/draw2d/golden/" + name + ".png";
}

// Zeroed low-arena memory that lives as long as the test.
template <class T>
T* arena(std::size_t n = 1) {
    void* p = host::arena_alloc(sizeof(T) * n);
    std::memset(p, 0, sizeof(T) * n);
    return static_cast<T*>(p);
}

class Golden : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_task_table[kTaskGameFlow];
        g_task_table[kTaskGameFlow].entry = scene_flow;
    }
    void TearDown() override {
        g_task_table[kTaskGameFlow] = saved_;
        for (void* p : blocks_) host::arena_free(p);
    }
    template <class T>
    T* alloc(std::size_t n = 1) {
        T* p = arena<T>(n);
        blocks_.push_back(p);
        return p;
    }
    // Runs the game frame `frames` times with the scene as its root flow,
    // then compares the last frame presented with the golden image `name`.
    // Start-up loads the runner's font pack; the white colour table (the
    // shadow copies' CLUT) is the real root flow's to load, so it is here.
    ::testing::AssertionResult run(const char* name, u32 frames, Scene scene) {
        g_scene = &scene;
        test_support::FrameRunner runner;
        white_clut_upload();
        runner.run(frames);
        g_scene = nullptr;
        return test_support::matches_golden_frame(golden(name));
    }
    // A text run in one font under a draw-mode prim for its page, into a
    // front-table entry.
    void glyph_line(PacketSprite* last, PacketSprite* first, u32* mode, u16 page, i32 entry) {
        if (!last) return;
        ot_link_value(&g_front_ot[entry], first, last);
        set_draw_mode_prim(mode, page);
        ot_add_packet(&g_front_ot[entry], mode);
    }
    TaskTableEntry saved_{};
    std::vector<void*> blocks_;
};

// The window has typed its four lines into three rows (the first has
// scrolled away) in three colours, and its cursor is in the lit half of its
// blink; above and below it a line in each glyph font and the debug printer.
TEST_F(Golden, TextWindow) {
    auto* window = alloc<TextWindow>();
    auto* buffer = alloc<u8>(16 + 128 * sizeof(SpritePair));
    const char kText[] =
        "\x01" "PILOT, THE ENCROACHMENT HAS REACHED\n"
        "\x02" "AREA 5.\x01 LOCK ON TO EVERY TARGET\n"
        "AND RELEASE THE LASERS.\n"
        "\x03" "GOOD LUCK!";
    auto* text = alloc<u8>(sizeof kText);
    std::memcpy(text, kText, sizeof kText);
    auto* sprites = alloc<PacketSprite>(2 * 64);
    auto* modes = alloc<u32>(2 * 4 * 2);
    EXPECT_TRUE(run("text_window", 144, [&](u32 f) {
        if (f == 0) {
            const TextWindowRect rect{-150, -24, 300, 24};
            text_window_begin_buffer(window, &rect, 128, 8, 1, 1, 128, kWindowCursor, text, buffer);
        }
        text_window_step(window);
        const u32 b = g_ot_buffer_index;
        PacketSprite* s = sprites + 64 * b;
        u32* m = modes + 8 * b;
        glyph_line(text_sprites_large(-120, -80, "Vanterrow", 0x5030, 0x808080, s), s, m, kLargeFontPage, 2);
        glyph_line(text_sprites_medium(-120, 48, "SCORE 0012340", 0x5070, 0x808080, s + 16), s + 16, m + 2,
                   kMediumFontPage, 2);
        glyph_line(text_sprites_small_spaced(-120, 70, "AREA CLEAR 98% ", 0x5031, 0x808080, s + 32, 1), s + 32,
                   m + 4, kFontPage, 2);
        glyph_line(text_sprites_fixed7(40, 70, "RANK A", 0x5071, 0x808080, s + 48), s + 48, m + 6, kFontPage, 2);
        debug_text_set_colour(5);
        g_debug_text_x = -150;
        g_debug_text_y = 96;
        debug_text("DEBUG 0X");
        debug_hex32(0xC0FFEE);
    }));
}

// The panel's diagonal ramp, and the opening window at t = 22 of 40: its two
// lines apart, each with the band glowing behind it.
TEST_F(Golden, PanelAndOpeningWindow) {
    // A 5 x 3 grid of vertices: 8 quads, ramped from deep blue to cyan.
    auto* vertices = alloc<u32>(15);
    for (i32 r = 0; r < 3; ++r)
        for (i32 c = 0; c < 5; ++c) vertices[r * 5 + c] = ScreenXY{i16(-140 + 70 * c), i16(-90 + 90 * r)}.packed();
    u8 quads[8 * 4];
    for (i32 r = 0; r < 2; ++r)
        for (i32 c = 0; c < 4; ++c) {
            u8* q = quads + 4 * (r * 4 + c);
            q[0] = u8(r * 5 + c), q[1] = u8(r * 5 + c + 1), q[2] = u8(r * 5 + c + 5), q[3] = u8(r * 5 + c + 6);
        }
    auto* quad_packets = alloc<PacketG4>(16);
    auto* panel = alloc<WindowPanel>();
    EXPECT_TRUE(run("panel", 24, [&](u32 f) {
        if (f == 0) {
            gouraud_panel_build(vertices, 0, nullptr, 8, quads, 0x400000, 0x400000, nullptr, quad_packets);
            window_panels_init(panel, 1);
            window_panel_open(panel, 0, 0, 120);
        }
        const u32 b = g_ot_buffer_index;
        PacketG4* run_of = quad_packets + 8 * b;
        gouraud_panel_ramp(15, vertices, 0, nullptr, 8, quads, -230, 0x601000, 230, 0xF0E020, nullptr, run_of);
        run_of[7].tag = kEndTag;
        ot_link_value(&g_current_ot[100], &run_of[0], &run_of[7]);
        const DrawEnvironment& env = g_draw_envs[g_draw_buffer];
        const i16 offset[2] = {env.offset_x, env.offset_y};
        window_panel_draw(panel, 1, &env.clip, offset);
    }));
}

// A falling gradient wipe of 40 frames at t = 19 over a grid of tiles: the
// top rows are mostly taken away, the bottom ones barely.
TEST_F(Golden, TransitionMidway) {
    auto* tiles = alloc<PacketTile>(2 * 48);
    EXPECT_TRUE(run("transition_midway", 23, [&](u32 f) {
        if (f == 0) task_create(kTaskTransition, 0, 0);
        if (f == 2) transition_start(4, 40, 0);  // the slots exist from the task's first run
        const u32 pb = g_packet_buffer_index;
        for (i32 i = 0; i < 48; ++i) {
            PacketTile* t = init_tile_packet(&tiles[48 * pb + i]);
            const i32 col = i % 8, row = i / 8;
            t->r = u8(40 + 25 * col), t->g = u8(60 + 30 * row), t->b = u8(200 - 20 * col);
            t->xy = {i16(-160 + 40 * col), i16(-120 + 40 * row)};
            t->wh = {40, 40};
            ot_add_packet(&g_current_ot[200], t);
        }
    }));
}

// A full ring of 12 points along the wave: wide and orange at the newest
// point, thin and blue at the oldest.
TEST_F(Golden, Ribbon) {
    const RibbonColours colours[2] = {{{255, 160, 40, 0}, {20, 40, 160, 0}}, {{255, 160, 40, 0}, {20, 40, 160, 0}}};
    Ribbon* ribbon = nullptr;  // from the listed heap, which the game's exit frees
    EXPECT_TRUE(run("ribbon", 16, [&](u32 f) {
        if (f == 0) {
            set_projection_distance(176);
            g_eye_matrix = g_identity_matrix;
            ribbon = ribbon_create(12, 4096, 384, colours, 0);
        }
        // A sweep across the screen along a wave, 800 geometry units ahead.
        const i32 x = -120 + 16 * i32(f);
        const i32 y = fixed_sin(i32(f) * 300) * 60 / 4096;
        const i32 p[3] = {x * 32 * 800 / 176, y * 32 * 800 / 176, 800 * 32};
        ribbon_push(ribbon, p);
        ribbon_draw(ribbon);
    }));
}

}  // namespace
