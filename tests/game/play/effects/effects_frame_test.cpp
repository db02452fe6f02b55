// Golden frames of an explosion and of an enemy shot volley, drawn by the
// game's own frame (the frame runner): a stand-in root flow sets up a
// stage's pools, spawns the effects and shots, and runs the shot and effect
// pools once a frame as the stage update does; the display framework walks
// the table on the software device. The texture pages and palettes the
// effects name hold the sample data's sprite pages: soft round blobs in
// warm and cold colours. Regenerate with VANTERROW_REGEN_GOLDEN=1 and look
// at every image before checking it in.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/enemies/shots/enemy_shots.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"
#include "tools/sprite_pages.h"

namespace {

std::string golden(const char* name) { return std::string(VT_SOURCE_DIR) + "/tests/game/play/golden/" + name + ".png"; }

// The sample data's sprite pages and their colour tables (blobs of 16
// texels in warm and cold ramps: tools/sprite_pages.h).
void load_fixture_pages() {
    for (const tools::TimImage& im : tools::sprite_page_images()) {
        const VramRect rect{i16(im.pixels.x), i16(im.pixels.y), i16(im.pixels.w), i16(im.pixels.h)};
        load_vram_rect(&rect, im.pixels.data.data(), 0);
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
