// The scripts of stages 2 and 3 on still fixture tracks: stage 2's clear
// colours, light ease, full turn, dip and sink; stage 3's palette fade-in,
// lightning and exit.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/render/camera.h"
#include "game/runtime/display.h"
#include "game/runtime/data_files.h"
#include "game/runtime/game_state.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_scripts.h"
#include "tests/game/stage/stage_fixture.h"
#include "tools/wave_script.h"

namespace stage_test {
namespace {

using tools::StageContentDesc;

struct Seen {
    u16 angle_x, angle_y;
    u8 clear[3];
    i32 z;
    i16 light0[3];
};

class OpeningScripts : public StageTest {
protected:
    // Still tracks ending at `last`; each frame's camera by the clock.
    void run_stage(i32 stage, i32 bank, i32 last, i32 until_clock) {
        StageContentDesc desc;
        desc.stage = u16(stage);
        desc.path = still({0, 0, 0}, last);
        desc.eye = still({0, 0, 0});
        load_content(desc);
        load_bank(bank, {});
        each = [this] {
            Seen s{g_camera_state.angles[0], g_camera_state.angles[1], {}, g_camera_state.position[2], {}};
            std::copy(g_clear_colour, g_clear_colour + 3, s.clear);
            for (int i = 0; i < 3; ++i) s.light0[i] = g_light_colour_matrix.m[i][0];
            seen[g_stage_clock] = s;
        };
        start_script(stage);
        frames_until([=] { return g_stage_clock >= until_clock; });
    }
    std::map<i32, Seen> seen;
};

TEST_F(OpeningScripts, Stage2TurnsOnceDipsFiftyAndSinks) {
    run_stage(2, 127, 5040, 5041);
    EXPECT_EQ(seen[10].clear[0], 88);
    EXPECT_EQ(seen[1900].clear[0], 0);
    // The turn: one full turn (4096) over 4800 .. 4979, then the plain angle.
    EXPECT_EQ(std::accumulate(g_stage2_turn_steps.begin(), g_stage2_turn_steps.end(), 0), 4096);
    EXPECT_EQ(seen[4799].angle_y, 0);
    EXPECT_EQ(seen[4800].angle_y, 1);
    EXPECT_EQ(seen[4803].angle_y, 5);
    EXPECT_EQ(seen[4889].angle_y, 2048 - 45 / 2 - 1 + 23) << "halfway";
    EXPECT_EQ(seen[4979].angle_y, 4096);
    EXPECT_EQ(seen[4980].angle_y, 0);
    // The dip: 49 over 60 frames and one more on the end frame.
    EXPECT_EQ(seen[4980].angle_x, 0);
    EXPECT_EQ(seen[5039].angle_x, u16(-49));
    EXPECT_EQ(g_stage_end_state, -1);
    frames(2);
    EXPECT_EQ(g_camera_state.angles[0], u16(-50));
    // The sink: 60 frames of a falling z speed, 32 in all, then on at it.
    frames(60);
    EXPECT_EQ(g_boss_camera_velocity[2], -32);
    const i32 z = g_camera_state.position[2];
    frame();
    EXPECT_EQ(g_camera_state.position[2], z - 32);
}

TEST_F(OpeningScripts, Stage2EasesItsLightToWhiteInSpecialMode) {
    g_game_mode = kGameModeSpecial;
    run_stage(2, 128, 5040, 2300);
    EXPECT_EQ(seen[10].clear[0], 115);
    EXPECT_EQ(seen[10].light0[1], 3552);
    EXPECT_EQ(seen[1999].light0[1], 3552);
    EXPECT_GT(seen[2100].light0[1], 3552);
    EXPECT_EQ(seen[2199].light0[1], 4096);
    EXPECT_EQ(seen[2199].light0[2], 4096);
}

// Stage 2 places its mode's events with its mode's model bank and starts
// its mode's waves.
TEST_F(OpeningScripts, Stage2PlacesItsEventsAndStartsItsWaves) {
    for (const u8 mode : {kGameModeOriginal, kGameModeSpecial}) {
        SCOPED_TRACE(int(mode));
        g_game_mode = mode;
        const i32 bank = mode ? 128 : 127;
        StageContentDesc desc;
        desc.stage = 2;
        desc.path = still({0, 0, 0}, 5040);
        desc.events[mode] = std::vector<tools::StageEventDesc>{{.start = 100, .end = 200}};
        desc.waves[mode] = tools::StageWavesDesc{{tools::WaveScript().spawn_at_origin(100, 4096, 0).end().bytes()}, {}};
        load_content(desc);
        load_bank(bank, {});
        start_script(2);
        frames(3);
        EXPECT_EQ(g_stage_tracks[0].event_cursor.get(), stage_events_of(mode));
        EXPECT_NE(stage_events_of(mode), nullptr);
        EXPECT_EQ(g_stage_tracks[0].model_bank.get(), static_cast<u32*>(resource_entry(bank, 0)));
        bool waves = false;
        for (const Ptr32<TaskSlot>& t : g_task_active)
            waves |= t && t->task_id == kTaskWave && t->start_arg == stage_waves_of(mode);
        EXPECT_TRUE(waves);
        EXPECT_NE(stage_waves_of(mode), 0u);
        task_system_init();
        g_stage_tracks[0] = {};
    }
}

// Stage 3 lights its scene from its start, in world space, and turns its
// ambient sound over from the first loop to the second at 660 in 256
// frames.
TEST_F(OpeningScripts, Stage3LightsAndAmbientSound) {
    constexpr i32 kAmbientBank = 14, kFirstLoop = 23, kSecondLoop = 22;  // programs 1 and 0
    const i16 saved_handle = g_se_bank_handles[kAmbientBank];
    g_se_bank_handles[kAmbientBank] = 0;
    g_light_mode = 1;
    std::map<i32, std::pair<i16, i16>> levels;  // the two loops' left levels by the clock
    each = [&] { levels[g_stage_clock] = {g_se_channel_levels[kFirstLoop].left, g_se_channel_levels[kSecondLoop].left}; };
    StageContentDesc desc;
    desc.stage = 3;
    desc.path = still({0, 0, 0}, 5160);
    load_content(desc);
    load_bank(142, {});
    start_script(3);
    frames(2);
    EXPECT_EQ(world_light_row0(), light_row0(-100, 100, -100));
    EXPECT_EQ(g_light_mode, 2);
    frames_until([] { return g_stage_clock >= 1000; });
    g_se_bank_handles[kAmbientBank] = saved_handle;
    const i16 full = levels[10].first;
    EXPECT_GT(full, 0) << "the first loop plays from the start";
    EXPECT_EQ(levels[10].second, 0);
    EXPECT_EQ(levels[660 + 128].first, levels[660 + 128].second) << "halfway";
    EXPECT_LT(levels[660 + 128].first, full);
    EXPECT_GT(levels[660 + 128].first, 0);
    EXPECT_EQ(levels[999], std::make_pair(i16(0), full));
}

// Stage 3's palette rows in video memory: the four lightning rows (normal
// and the two flash sets) and the eight fade targets.
void paint_stage3_rows() {
    for (i32 k = 0; k < 4; ++k)
        for (i32 i = 0; i < 16; ++i) {
            g_vram[307 * kVramWidth + 832 + 16 * k + i] = u16(0x0421 * (k + 1));  // normal: dark greys
            g_vram[307 * kVramWidth + 896 + 16 * k + i] = 0x7C1F;                  // flash set 0
            g_vram[307 * kVramWidth + 960 + 16 * k + i] = 0x03FF;                  // flash set 1
        }
    for (i32 x = 768; x < 960; ++x) {
        g_vram[309 * kVramWidth + x] = 0x7FFF;
        g_vram[305 * kVramWidth + x] = 0x1234;
    }
}

TEST_F(OpeningScripts, Stage3FadesItsPaletteInAndFlashesAtItsFrames) {
    paint_stage3_rows();
    std::vector<i32> fade_steps;
    std::map<i32, u16> lightning_row;
    u16 fade_pixel = vram_read(768, 305);
    StageContentDesc desc;
    desc.stage = 3;
    desc.path = still({0, 0, 0}, 5160);
    load_content(desc);
    load_bank(142, {});
    each = [&] {
        const u16 p = vram_read(768, 305);
        if (p != fade_pixel && g_stage_clock >= 1800) fade_steps.push_back(g_stage_clock);
        fade_pixel = p;
        lightning_row[g_stage_clock] = vram_read(768, 303);
    };
    start_script(3);
    frames_until([] { return g_stage_clock >= 700; });
    EXPECT_EQ(lightning_row[10], 0x0421) << "the normal rows at the start";
    EXPECT_EQ(vram_read(848, 305), 0) << "blacked out at 660";
    EXPECT_EQ(vram_read(800, 305), 0x1234) << "not a fade row";
    frames_until([] { return g_stage_clock >= 2400; });
    std::vector<i32> want;
    for (i32 c = 1829; c <= 2279; c += 30) want.push_back(c);
    EXPECT_EQ(fade_steps, want);
    EXPECT_EQ(vram_read(768, 305), 0x7FFF) << "on its target after 16 steps";
    EXPECT_EQ(vram_read(944 + 15, 305), 0x7FFF);
    // Each flash turns the rows away from normal and brings them back in 64
    // frames.
    for (i32 event : {60, 180, 300, 420, 540}) {
        EXPECT_NE(lightning_row[event + 1], 0x0421) << event;
        EXPECT_EQ(lightning_row[event + 66], 0x0421) << event;
    }
    EXPECT_FALSE(side_task_alive(lightning_task));
    frames_until([] { return g_stage_end_state == -1; });
    EXPECT_EQ(g_stage_clock, 5104);
    frames_until([] { return g_boss_camera_velocity[1] == 4736; });
    EXPECT_EQ(g_stage_clock, 5160);
    const i32 y = g_camera_state.position[1];
    frame();
    EXPECT_EQ(g_camera_state.position[1], y + 4736);
}

}  // namespace
}  // namespace stage_test
