// Golden frames of an explosion and of an enemy shot volley, drawn by the
// game's own frame (the frame runner): a stand-in root flow sets up a
// stage's pools, spawns the effects and shots, and runs the shot and effect
// pools once a frame as the stage update does; the display framework walks
// the table on the software device. The texture pages and palettes the
// effects name hold fixture images here: soft round blobs in warm and cold
// colours. Regenerate with VANTERROW_REGEN_GOLDEN=1 and look at every image
// before checking it in.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/play/collision_shapes.h"
#include "game/play/effects.h"
#include "game/play/enemy_shots.h"
#include "game/play/flash_effects.h"
#include "game/play/player.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"

namespace {

std::string golden(const char* name) { return std::string(VT_SOURCE_DIR) + "/tests/game/play/golden/" + name + ".png"; }

// The 4-bit pages from x 512 to 959 (pages 8 to 14 and their semi-
// transparent twins 40 to 46): blobs of 16 texels, brightest in the middle.
void load_fixture_pages() {
    constexpr i32 kX = 512, kW = 448, kH = 256;
    std::vector<u16> pixels(kW * kH);
    for (i32 y = 0; y < kH; ++y)
        for (i32 x = 0; x < kW; ++x) {
            u16 word = 0;
            for (i32 n = 0; n < 4; ++n) {
                const i32 u = (x * 4 + n) % 16, v = y % 16;
                const i32 d2 = (2 * u - 15) * (2 * u - 15) + (2 * v - 15) * (2 * v - 15);
                const i32 index = d2 >= 240 ? 0 : 15 - d2 / 16;
                word = u16(word | index << (4 * n));
            }
            pixels[y * kW + x] = word;
        }
    const VramRect rect{kX, 0, kW, kH};
    load_vram_rect(&rect, pixels.data(), 0);
}

// A palette for each CLUT the effects and shots name: transparent 0, then
// a ramp toward white in a hue picked by the CLUT word.
void load_fixture_palettes() {
    const u16 cluts[] = {0x44F3, 0x4533, 0x4573, 0x4673, 0x4633, 0x46F4, 0x4734, 0x4774, 0x47B4, 0x47F4,
                         0x45B2, 0x4572, 0x45B1, 0x4630, 0x4670, 0x46B2, 0x48FA, 0x493A, 0x497B, 0x4535,
                         0x46B4, 0x4674, 0x4634, 0x45F4, 0x45B4, 0x4534, 0x44F4, 0x46BD, 0x467D, 0x463D,
                         0x45FD, 0x463C, 0x47B0};
    const i32 hues[4][3] = {{31, 12, 2}, {31, 24, 4}, {6, 16, 31}, {12, 31, 14}};
    for (u16 clut : cluts) {
        const i32* hue = hues[(clut >> 6) % 4];
        u16 colours[16] = {};
        for (i32 i = 1; i < 16; ++i) {
            i32 c[3];
            for (int k = 0; k < 3; ++k) c[k] = std::min(31, hue[k] * i / 15 + std::max(0, i - 11) * 4);
            colours[i] = u16(0x8000 | c[0] | c[1] << 5 | c[2] << 10);
        }
        const VramRect rect{i16(clut_origin_x(clut)), i16(clut_origin_y(clut)), 16, 1};
        load_vram_rect(&rect, colours, 0);
    }
}

using Scene = std::function<void(u32 frame)>;
Scene* g_scene = nullptr;

// The stand-in root flow: stage 1's pools, the fixture images, a view of
// the play plane from 1,408 units, lights from the upper left; then the
// scene and the two pools once a frame.
void play_flow(void*, u32) {
    g_stage_id = 1;
    shot_pool_clear();
    effect_pool_stage_init();
    load_fixture_pages();
    load_fixture_palettes();
    for (u32 f = 0;; ++f) {
        g_eye_matrix = g_identity_matrix;
        g_eye_matrix.t[2] = 1408;
        set_projection_distance(176);
        g_light_matrix_play = {{{-2400, -2400, -2400}, {0, 0, 0}, {0, 0, 0}}, 0, {}};
        const Matrix colours{{{4096, 0, 0}, {3600, 0, 0}, {3000, 0, 0}}, 0, {}};
        set_light_color_matrix(&colours);
        shape_buffer_reset();
        (*g_scene)(f);
        shot_pool_run();
        effect_pool_run();
        task_wait(1);
    }
}

class PlayFrames : public ::testing::Test {
protected:
    void SetUp() override {
        saved_flow_ = g_task_table[kTaskGameFlow];
        g_task_table[kTaskGameFlow].entry = play_flow;
        saved_player_ = g_players[0];
        g_players[0] = {};
        g_players[0].active = 1;
        g_players_targetable = 1;
    }
    void TearDown() override {
        g_task_table[kTaskGameFlow] = saved_flow_;
        g_players[0] = saved_player_;
        g_players_targetable = 0;
        g_stage_id = 0;
        shot_pool_init_empty();
        effect_pool_init_empty();
    }
    // Runs the frames; the last must match the golden image.
    ::testing::AssertionResult run(const char* name, u32 frames, const Scene& scene) {
        Scene s = scene;
        g_scene = &s;
        test_support::FrameRunner runner;
        runner.run(frames);
        g_scene = nullptr;
        u32 drawn = 0;
        for (const test_support::FrameRecord& f : runner.frames()) drawn += u32(f.draws.size());
        EXPECT_GT(drawn, 0u);
        return test_support::matches_golden_frame(golden(name));
    }
    TaskTableEntry saved_flow_{};
    PlayerRecord saved_player_{};
};

LongVector at(i32 x, i32 y) { return {x * 256, y * 256, 0}; }

// A burst sequence in the middle, the handle-driven explosion to its upper
// left (refreshed every frame along a tilted axis), debris shards, a shock
// ring and a long four-way flash.
TEST_F(PlayFrames, Explosion) {
    static ObjectHandle explosion;
    EXPECT_TRUE(run("explosion", 18, [](u32 f) {
        if (f == 0) {
            const LongVector centre = at(0, 0), ring = at(-70, 50), flash = at(80, -60), shards = at(60, 60);
            spawn_effect_at(kEffectBurstSequence, &centre, nullptr, 4096, 0);
            spawn_effect_at(kEffectShockRing, &ring, nullptr, 8192, 0);
            spawn_effect_at(kEffectFlashLong, &flash, nullptr, 6144, 0);
            const u32 colour = 0x3060C0;
            spawn_debris(&shards, 24, &colour, 0);
            spawn_explosion(0x8000 | 300, &explosion);
        }
        Matrix axis{};
        rot_matrix_z(512, &axis);
        const LongVector where = at(-90, -50);
        explosion_set_params(&where, &axis, 0, 0, &explosion);
    }));
}

// A fan of spinning bullets from the top, a homing and an accelerating
// trail shot from the lower corners, a stretching beam, a destructible
// bullet, a spread shell, a mine and a growing burst.
TEST_F(PlayFrames, ShotVolley) {
    EXPECT_TRUE(run("shot_volley", 12, [](u32 f) {
        if (f != 0) return;
        const LongVector top = at(0, 110);
        for (i32 k = 0; k < 7; ++k) {
            const AnglePair pair{u16(49152 + (k - 3) * 2400), 0};
            spawn_shot(kShotSpinningBullet, &top, 10, &pair, 3, 0, u32(k % 5));
        }
        const LongVector left = at(-140, 100), right = at(140, 100), low = at(-60, -70), mid = at(90, -20),
                         side = at(-120, 10);
        const AnglePair down_right{u16(65536 - 6000), 0}, down_left{u16(32768 + 6000), 0}, across{0, 0};
        spawn_shot(kShotAcceleratingTrail, &left, 10, &down_right, 2, 0, 1);
        spawn_shot_ex(kShotHomingTrail, nullptr, &right, 10, &down_left, 4, 0, 0, 3u << 16);
        spawn_shot(kShotBurst, &low, 10, &across, 0, 0, 0);
        spawn_shot(kShotMine, &mid, 10, &across, 8, 0, 0x10);
        spawn_shot(kShotDestructibleBullet, &side, 10, &across, 1, 0, 0);
        const LongVector beam = at(-40, 60), shell = at(40, -100);
        const AnglePair up_right{u16(65536 - 3000), 0}, up{16384, 0};
        spawn_shot(kShotStretchingBeam, &beam, 10, &up_right, 1400, 0, 0);
        spawn_shot(kShotSpreadShell, &shell, 10, &up, 8, 0, 0);
    }));
}

}  // namespace
