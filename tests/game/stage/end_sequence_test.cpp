// The stage-end camera sequences and the ending's start: the flight along
// the final boss's vector, the eye shrink of kind 1, when each sequence
// ends and what it leaves in the clear colour, and the presentation run.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "game/stage/end_camera.h"
#include "game/stage/stage_end.h"
#include "game/stage/stage_script.h"
#include "tests/game/stage/stage_fixture.h"

namespace stage_test {
namespace {

class EndSequences : public StageTest {
protected:
    // Runs the sequence as task 20 until it reports done; the camera x of
    // every frame (from the first frame of the task's life).
    i32 run_sequence(TaskEntry* body) {
        g_ending_done = 0;
        xs.clear();
        EXPECT_NE(task_create(kTaskCallScene, fn_addr32(body), 0), nullptr);
        each = [this] { xs.push_back(g_camera_state.position[0]); };
        const i32 n = frames_until([] { return g_ending_done == 1; });
        frame();
        EXPECT_FALSE(side_task_alive(body)) << "it killed itself";
        return n;
    }
    std::vector<i32> xs;
};

TEST_F(EndSequences, Kind1FliesThenShrinksTheEyeFromItsTwelfthLookingFrame) {
    g_fakes.boss_vector = {4096, 0, 0};
    g_camera_state.eye_offset[0] = 1000;
    const i32 n = run_sequence(end_camera_sequence_1);
    // |B| a frame along B, then faster by 7 |B| / 360 each frame.
    ASSERT_GE(xs.size(), 3u);
    std::size_t first = 0;
    while (xs[first] == 0) ++first;
    EXPECT_EQ(xs[first], 4096);
    EXPECT_EQ(xs[first + 1] - xs[first], (65536 + 7 * 65536 / 360) >> 4);
    EXPECT_EQ(i32(n) - i32(first), 180 + 189) << "180 flight frames and 189 looking frames";
    EXPECT_EQ(g_player_hold_mask, 1) << "the ship is held";
    EXPECT_EQ(std::make_pair(g_players[0].hold_x, g_players[0].hold_y), std::make_pair(-4096, 2048));
    EXPECT_EQ(g_ship_cutscene_flag, 1);
    // Eye 2000 x 64 shrinks by 711 a step: 177 of its 180 steps were taken.
    EXPECT_EQ(g_end_camera.eye_step_frames, 3);
    EXPECT_EQ(g_camera_state.eye_offset[0], ((128000 - 177 * 711) >> 6) >> 1);
    EXPECT_EQ(g_end_camera.path_steps, 189);
    EXPECT_EQ(g_clear_colour[0], 255);
}

TEST_F(EndSequences, Kind0FliesAlongAnyBossVector) {
    struct Case {
        LongVector boss;
        i32 speed;  // |B| x 16
    };
    // A zero vector gives no flight; a long one has its squares summed in
    // 64 bits (2.7 x 10^9 overflows 32).
    for (const Case& c : {Case{{0, 0, 0}, 0}, Case{{1000, 0, 0}, 1000 * 16}, Case{{30000, 30000, 30000}, 51961 * 16}}) {
        task_system_init();
        g_fakes.boss_vector = c.boss;
        g_camera_state.position[0] = 0;
        g_clear_colour[0] = 0;
        run_sequence(end_camera_sequence_0);
        EXPECT_EQ(g_end_camera.acceleration, i16(7 * c.speed / 360));
        EXPECT_EQ(g_end_camera.flight_speed, c.speed + 299 * (7 * c.speed / 360));
        if (c.speed == 0) {
            for (i32 x : xs) EXPECT_EQ(x, 0);
        }
        if (c.boss.x > 0 && c.boss.y == 0) {
            EXPECT_GT(xs.back(), 299 * c.boss.x) << "faster every frame";
        }
        EXPECT_EQ(g_clear_colour[0], 255);
    }
}

TEST_F(EndSequences, Kind2LeavesTheClearColourAloneOnlyInTheOriginalMode) {
    for (const u8 mode : {kGameModeOriginal, kGameModeSpecial}) {
        task_system_init();
        g_game_mode = mode;
        g_fakes = {};
        g_player_hold_mask = 0;
        g_clear_colour[0] = 7;
        const i32 n = run_sequence(end_camera_sequence_2);
        if (mode == kGameModeOriginal) {
            EXPECT_EQ(g_clear_colour[0], 7);
            EXPECT_EQ(g_player_hold_mask, 1);
            EXPECT_EQ(g_end_camera.path_steps, 324);
            EXPECT_GE(n, 135 + 45 + 324);
        } else {
            EXPECT_EQ(g_clear_colour[0], 255);
            EXPECT_EQ(g_player_hold_mask, 0);
            EXPECT_LE(n, 180 + 119 + 2);
        }
    }
}

TEST_F(EndSequences, TheEyeWriteTakesLongDistancesWhole) {
    // Eye and target 2^30 apart: d = 2^23 per axis, its square 2^46.
    EndCameraState s{};
    s.eye[0] = 1 << 30;
    end_camera_write(&s);
    EXPECT_EQ(g_camera_state.eye_offset[0], 1 << 29);
    EXPECT_EQ(g_camera_state.eye_distance, (1 << 23) << 6);
    EXPECT_EQ(g_camera_state.eye_pitch, 1024);
    EXPECT_EQ(g_camera_state.eye_angles[1], u16(-1024));
}

// ---- The ending's start ------------------------------------------------------------

i32 g_kind = 0;
void ending_body(void*, u32) { ending_start(g_kind); }

TEST_F(EndSequences, TheEndingRunsItsPresentationAndRestoresTheStage) {
    struct Case {
        i32 kind;
        i32 mode, stage;  // the presentation's mode and the g_stage_id it saw
        u32 particle_inits;
    };
    for (const Case& c : {Case{0, 0, 9, 1}, Case{1, 1, 9, 0}, Case{2, 2, 10, 0}}) {
        task_system_init();
        g_fakes = {};
        g_stage_id = 9;
        g_kind = c.kind;
        g_clear_colour[0] = 0;
        std::vector<u8> white;
        each = [&] { white.push_back(g_clear_colour[0]); };
        ASSERT_NE(task_create(kTaskCallScript, fn_addr32(ending_body), 0), nullptr);
        frames_until([] { return g_fakes.presentation_mode >= 0; }, 10);
        frames_until([] { return !side_task_alive(ending_body); }, 20);
        EXPECT_EQ(g_fakes.presentation_mode, c.mode) << c.kind;
        EXPECT_EQ(g_fakes.presentation_stage, c.stage);
        EXPECT_EQ(g_fakes.particle_inits, c.particle_inits);
        EXPECT_EQ(g_stage_id, 9) << "restored";
        EXPECT_EQ(g_clear_colour[0], 0);
        EXPECT_EQ(std::count(white.begin(), white.end(), 255) > 0, c.kind != 2) << "kinds 0 and 1 set it white";
        EXPECT_FALSE(task_alive(kTaskEnding));
    }
}

}  // namespace
}  // namespace stage_test
