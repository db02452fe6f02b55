// Golden frames of the scenes and backgrounds, drawn by the game's own frame
// (the frame runner): a stand-in root flow sets the view and runs the scene
// or starts the background tasks as their owners do, and the display
// framework chains the tables and the walk draws them on the software
// device. Regenerate with VANTERROW_REGEN_GOLDEN=1 and look at every image
// before checking it in.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "game/scene/background.h"
#include "game/scene/launch.h"
#include "game/scene/scene_player.h"
#include "game/scene/tunnel.h"
#include "game/scene/wire_grid.h"
#include "host/arena.h"
#include "tests/game/scene/scene_support.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"
#include "tools/corridor_models.h"

namespace {

std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/scene/golden/" + name + ".png";
}

using Scene = std::function<void(u32 frame)>;
Scene* g_scene = nullptr;

void scene_flow(void*, u32) {
    for (u32 f = 0;; ++f) {
        (*g_scene)(f);
        task_wait(1);
    }
}

class SceneFrames : public ::testing::Test, protected scene_support::LowMemory {
protected:
    void SetUp() override {
        saved_ = g_task_table[kTaskGameFlow];
        g_task_table[kTaskGameFlow].entry = scene_flow;
        std::memcpy(saved_models_, g_scene_a_models, sizeof saved_models_);
        std::memcpy(saved_models_b_, g_scene_b_models, sizeof saved_models_b_);
    }
    void TearDown() override {
        g_task_table[kTaskGameFlow] = saved_;
        std::memcpy(g_scene_a_models, saved_models_, sizeof saved_models_);
        std::memcpy(g_scene_b_models, saved_models_b_, sizeof saved_models_b_);
        free_blocks();
        fog_reset();
    }
    void install_corridor_models(SceneCopy copy = kSceneOpening) {
        ModelData* models[kSceneModelCount];
        for (u32 n = 1; n <= kSceneModelCount; ++n) {
            models[n - 1] = tools::place_model<ModelData>(tools::write_model({tools::corridor_model_desc(n)}));
            keep(models[n - 1]);
        }
        scene_content_install(copy, models);
    }
    // Runs the scene for `frames` game frames and compares the last one.
    std::vector<test_support::FrameRecord> run(const char* name, u32 frames, const Scene& scene) {
        Scene s = scene;
        g_scene = &s;
        std::vector<test_support::FrameRecord> records;
        {
            test_support::FrameRunner runner;
            runner.run(frames);
            records = runner.frames();
            EXPECT_TRUE(test_support::matches_golden_frame(golden(name)));
        }
        g_scene = nullptr;
        return records;
    }

    TaskTableEntry saved_{};
    SceneContentRow saved_models_[kSceneSlots];
    SceneContentRow saved_models_b_[kSceneSlots];
};

// The eye looks down the corridor (along the world's y axis), tilted a
// little and turned a little, at projection distance 176.
void corridor_view(u32 frame) {
    set_projection_distance(176);
    Matrix tilt{};
    rot_matrix_xy(i32(-64), i32(frame * 6), &tilt);  // a slow roll about the corridor
    const Matrix look{{{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}, 0, {0, 0, 0}};
    multiply_matrix(&tilt, &look, &g_eye_matrix);
    g_eye_matrix.t[0] = g_eye_matrix.t[1] = g_eye_matrix.t[2] = 0;
}

// The opening's corridor after a dozen frames of travel: rings, spokes and
// cores turning, the line walls, fogged to black into the distance.
TEST_F(SceneFrames, CorridorWalk) {
    install_corridor_models();
    const auto frames = run("scene_corridor", 14, [](u32 f) {
        corridor_view(f);
        if (f == 0) scene_player_start();
        scene_player_frame();
    });
    EXPECT_TRUE(frames[1].draws.empty() || frames[1].draws.size() < frames[3].draws.size())
        << "the first walk only marks";
    EXPECT_GT(frames.back().draws.size(), 100u);
    EXPECT_NE(frames[12].image_hash, frames[13].image_hash) << "it moves";
}

// ---- Textures for the backgrounds ------------------------------------------

// Paints a texture page (its colour mode from the page word) with tiles of
// 32 texels, bordered, and its colour table with a ramp from `from` to `to`
// (15-bit colours; index 0 stays transparent). The table is written last.
void paint_texture(u16 page, u16 clut, u16 from, u16 to) {
    const i32 x = (page & 15) * 64, y = ((page >> 4) & 1) * 256;
    const u32 mode = (page >> 7) & 3;
    const u32 colours = mode == 0 ? 16 : 256;
    std::vector<u16> ramp(colours);
    for (u32 i = 1; i < colours; ++i) {
        u16 c = 0;
        for (u32 shift : {0u, 5u, 10u}) {
            const i32 a = (from >> shift) & 31, b = (to >> shift) & 31;
            c |= u16((a + (b - a) * i32(i) / i32(colours - 1)) << shift);
        }
        ramp[i] = c;
    }
    const u32 per_pixel = mode == 0 ? 4 : 2;
    const i32 width = i32(256 / per_pixel);
    std::vector<u16> pixels(size_t(width) * 256);
    for (u32 v = 0; v < 256; ++v)
        for (u32 u = 0; u < 256; ++u) {
            const bool border = u % 32 == 0 || v % 32 == 0 || u % 32 == 31 || v % 32 == 31;
            const u32 top = colours - 1;
            const u32 value = border ? top : 1 + ((u % 32) + (v % 32)) * (top - 1) / 62;
            const u32 bits = mode == 0 ? 4 : 8;
            pixels[v * u32(width) + u / per_pixel] |= u16(value << (bits * (u % per_pixel)));
        }
    const VramRect page_rect{i16(x), i16(y), i16(width), 256};
    load_vram_rect(&page_rect, pixels.data(), 0);
    // The table after the page: the dome's table lies in its page's rows.
    const VramRect clut_rect{i16((clut & 63) * 16), i16(clut >> 6), i16(colours), 1};
    load_vram_rect(&clut_rect, ramp.data(), 0);
}

u16 rgb15(u32 r, u32 g, u32 b) { return u16((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10); }

// The view for the ending's sky: from the origin along -x, world y up on
// the screen, turning slowly about y.
void sky_view(u32 frame) {
    set_projection_distance(176);
    const Matrix look{{{0, 0, 4096}, {0, -4096, 0}, {-4096, 0, 0}}, 0, {0, 0, 0}};
    Matrix turn{};
    rot_matrix_y(i32(frame * 6) - 80, &turn);
    multiply_matrix(&look, &turn, &g_world_eye_matrix);
    g_world_eye_matrix.t[0] = g_world_eye_matrix.t[1] = g_world_eye_matrix.t[2] = 0;
    g_camera_state.position_gu[0] = g_camera_state.position_gu[1] = g_camera_state.position_gu[2] = 0;
}

// The ending's sky of table A with the particle cloud: star dots, the
// near panels of G3 ahead, the cloud's additive points around the viewer.
TEST_F(SceneFrames, EndingSkyAndCloud) {
    const auto frames = run("scene_ending_sky", 8, [](u32 f) {
        sky_view(f);
        if (f == 0) {
            paint_texture(0x0F, 768 / 16 | 312 << 6, rgb15(10, 20, 60), rgb15(120, 160, 255));
            paint_texture(0x9F, 768 / 16 | 311 << 6, rgb15(60, 10, 40), rgb15(255, 140, 200));
            paint_texture(0x99, 768 / 16 | 306 << 6, rgb15(20, 50, 20), rgb15(180, 255, 120));
            bg_layers_start_a(0);
            bg_particle_cloud_start(0);
        }
        if (f == 7) {
            bg_layers_stop();
            bg_particle_cloud_stop();
        }
    });
    EXPECT_GT(frames.back().draws.size(), 50u);
}

// The dome's bands with the sky of table B, seen from the dome's centre.
TEST_F(SceneFrames, EndingDome) {
    const auto frames = run("scene_ending_dome", 6, [](u32 f) {
        set_projection_distance(176);
        Matrix turn{};
        rot_matrix_x(-720 + i32(f) * 4, &turn);
        const Matrix flip{{{4096, 0, 0}, {0, -4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};
        multiply_matrix(&flip, &turn, &g_world_eye_matrix);
        g_world_eye_matrix.t[0] = 0;
        g_world_eye_matrix.t[1] = -557056;
        g_world_eye_matrix.t[2] = 98304;
        if (f == 0) {
            paint_texture(0x9D, 0x4DB0, rgb15(40, 30, 90), rgb15(255, 220, 160));
            bg_rings_start(0);
            bg_layers_start_b(0);
        }
        if (f == 5) {
            bg_rings_stop();
            bg_layers_stop();
        }
    });
    EXPECT_GT(frames.back().draws.size(), 50u);
}

// The last stage's tunnel after half a second of flight: panels and vanes
// fogged near and far, their palettes drifting from section to section.
TEST_F(SceneFrames, Tunnel) {
    const auto frames = run("scene_tunnel", 40, [](u32 f) {
        set_projection_distance(176);
        if (f == 0) {
            camera_reset();
            const u16 palettes[8][2] = {
                {rgb15(40, 80, 255), rgb15(255, 255, 255)}, {rgb15(255, 60, 40), rgb15(255, 240, 120)},
                {rgb15(40, 255, 80), rgb15(200, 255, 255)}, {rgb15(200, 40, 255), rgb15(255, 200, 255)},
                {rgb15(255, 160, 0), rgb15(255, 255, 200)}, {rgb15(0, 200, 200), rgb15(220, 255, 255)},
                {rgb15(120, 120, 255), rgb15(255, 255, 255)}, {0, 0}};
            for (u32 k = 0; k < 8; ++k) {
                const VramRect& row = g_tunnel_palette_rows[k];
                paint_texture(0x39, u16(row.x / 16 | row.y << 6), palettes[k][0], palettes[k][1]);
            }
            paint_texture(0x39, 0x403D, rgb15(80, 80, 80), rgb15(255, 255, 255));
            g_stage19_yaw_offset = 0;
            bg_tunnel_start();
        }
        camera_update();
    });
    EXPECT_GT(frames.back().draws.size(), 100u);
    EXPECT_NE(frames[38].image_hash, frames[39].image_hash) << "it moves";
}

// The stage-9 lattice: faded in, the camera moving through it, the first
// panels flashing up around the point ahead.
TEST_F(SceneFrames, WireGrid) {
    const u8 saved = g_grid_panels_on;
    const auto frames = run("scene_wire_grid", 330, [](u32 f) {
        set_projection_distance(176);
        if (f == 0) {
            camera_reset();
            paint_texture(0x35, 0x4DF0, rgb15(20, 60, 40), rgb15(160, 255, 200));
            g_grid_panels_on = 1;
            bg_grid_start();
        }
        g_camera_state.position[0] = i32(f) * 900;
        g_camera_state.position[1] = i32(f) * 400;
        g_camera_state.angles[0] = u16(f * 2);
        camera_update();
    });
    g_grid_panels_on = saved;
    EXPECT_GT(frames.back().draws.size(), 100u);
}

}  // namespace
