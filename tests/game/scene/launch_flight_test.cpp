// The launch flight inside the real launch task: the lattice's dimming and
// its end, the camera path's helpers, the skip rule, the whole flight to its
// end, the fades, the palette rows the task saves before the flight and
// puts back after it; and golden frames of the launch through the frame
// runner.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/draw2d/pulse_overlay.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pads.h"
#include "game/runtime/task.h"
#include "game/scene/launch.h"
#include "game/scene/launch_flight.h"
#include "game/scene/scene_player.h"
#include "host/arena.h"
#include "tests/game/scene/scene_fixture.h"
#include "tests/support/fixture_models.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"
#include "tools/corridor_models.h"
#include "tools/sample_models.h"
#include "tests/support/bounded_wait.h"

namespace {

using namespace scene_test;

bool task_alive(u32 id) {
    for (u32 i = 0; i < kTaskSlotCount; ++i)
        if (TaskSlot* s = g_task_active[i]; s && s->task_id == id) return true;
    return false;
}

// The launch task with the real flight, on a stage-1 game with player 1 in
// it; the globals the flight writes are put back after.
class LaunchFlight : public SchedulerTest {
protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        std::memcpy(static_cast<void*>(saved_player_), static_cast<const void*>(&g_players[0]), sizeof saved_player_);
        saved_hooks_ = g_launch_hooks;
        saved_camera_ = g_camera_state;
        std::memcpy(&saved_scene_, &g_scene_b, sizeof g_scene_b);
        saved_stage_ = g_stage_id;
        saved_rows_[0] = g_task_table[kTaskCallScene];
        saved_rows_[1] = g_task_table[kTaskCallOverlay];
        g_task_table[kTaskCallScene] = {task_call, 64};
        g_task_table[kTaskCallOverlay] = {task_call, 64};
        g_launch_hooks = {};
        g_stage_id = kStage1;
        g_players[0] = PlayerRecord{};
        g_players[0].present = 1;
        g_players[0].flow_flag = 1;
        g_players[0].pad = &g_pad_state[0];
        g_pad_state[0] = PadState{};
        g_launch_state = 0;
        g_launch_frame = -1;
    }
    void TearDown() override {
        SchedulerTest::TearDown();
        std::memcpy(static_cast<void*>(&g_players[0]), saved_player_, sizeof saved_player_);
        g_launch_hooks = saved_hooks_;
        g_camera_state = saved_camera_;
        std::memcpy(&g_scene_b, &saved_scene_, sizeof g_scene_b);
        g_stage_id = saved_stage_;
        g_task_table[kTaskCallScene] = saved_rows_[0];
        g_task_table[kTaskCallOverlay] = saved_rows_[1];
        g_pad_state[0] = PadState{};
        g_launch_state = 0;
        g_launch_view = 0;
        g_input_freeze = 0;
        g_ot_layer_mode = 0;
        pulse_overlay_reset();
        fog_reset();
    }
    // The launch as a stage starts it: the word from 0, the task with its flight.
    void start() {
        g_launch_state = 9;
        ASSERT_NE(launch_cutscene_start(), nullptr);
        ASSERT_EQ(g_launch_state, 0);
    }
    // The seven palette rows (two of them overlap) as they are now, and
    // painted with a pattern of their own.
    static std::vector<u16> palette_rows() {
        std::vector<u16> out;
        for (const VramRect& r : g_launch_palette_rects)
            for (i32 x = 0; x < 16; ++x) out.push_back(g_vram[r.y * kVramWidth + r.x + x]);
        return out;
    }
    static void paint_palette_rows(u16 base) {
        for (u32 i = 0; i < kLaunchPalettes; ++i) {
            const VramRect& r = g_launch_palette_rects[i];
            for (i32 x = 0; x < 16; ++x) g_vram[r.y * kVramWidth + r.x + x] = u16(base + 16 * i + x);
        }
    }
    // One frame; what the flight shows of it afterwards.
    struct Seen {
        i32 t;
        bool lattice;
        u32 colour;
        i8 state;
        bool lattice_drawn;  // lines behind an additive draw mode at entry 1 of the second table
    };
    Seen step() {
        frame();
        const LaunchLattice* l = g_launch_lattice.get();
        bool drawn = false;
        for (u32 a = g_second_ot[1], n = 0; !is_end_tag(a) && !ot_is_table_entry(a) && n < 4096; a = *from32<u32>(a), ++n) {
            const u32 mode = from32<const u32>(a)[1];
            const u32 next = *from32<const u32>(a);
            drawn |= mode >> 24 == 0xE1 && (mode & 0x60) == 0x20 && !is_end_tag(next) && !ot_is_table_entry(next) &&
                     (from32<const u8>(next)[7] & 0xFC) == 0x5C;
        }
        return {g_launch_frame, l != nullptr, l ? l->colour : 0, g_launch_state, drawn};
    }
    // Frames until the launch task has ended (at most `limit`).
    u32 run_to_end(u32 limit = 2000) {
        u32 n = 0;
        EXPECT_TRUE(test_support::wait_for("the launch task's end", limit,
                                           [&] { return n > 0 && !task_alive(kTaskLaunchCutscene); }, [&] {
                                               frame();
                                               ++n;
                                           }));
        return n;
    }

    alignas(PlayerRecord) u8 saved_player_[sizeof(PlayerRecord)];
    LaunchHooks saved_hooks_{};
    CameraState saved_camera_{};
    ScenePlayerState saved_scene_;
    i16 saved_stage_ = 0;
    TaskTableEntry saved_rows_[2]{};
};

u32 rgb(u32 r, u32 g, u32 b) { return r | g << 8 | b << 16; }

// Full bright up to t = 35, brightness 69 at t = 94 (the last frame it is
// drawn), still held at 95 and 96, freed at 97 with the word at 1.
TEST_F(LaunchFlight, TheLatticeDimsAndIsFreedAtFrame97) {
    start();
    std::vector<Seen> seen;
    for (u32 n = 0; n < 110; ++n) seen.push_back(step());
    auto at = [&](i32 t) {
        for (const Seen& s : seen)
            if (s.t == t) return s;
        ADD_FAILURE() << "no frame " << t;
        return Seen{};
    };
    EXPECT_EQ(at(0).colour, rgb(16, 176, 40));
    EXPECT_EQ(at(35).colour, rgb(16, 176, 40));
    EXPECT_EQ(launch_lattice_brightness(94), 69);
    EXPECT_EQ(at(94).colour, rgb(16 * 69 / 4096, 176 * 69 / 4096, 40 * 69 / 4096));
    EXPECT_TRUE(at(0).lattice_drawn);
    EXPECT_TRUE(at(94).lattice_drawn);
    EXPECT_FALSE(at(95).lattice_drawn);
    EXPECT_TRUE(at(96).lattice);
    EXPECT_EQ(at(96).state, 0);
    EXPECT_FALSE(at(97).lattice);
    EXPECT_EQ(at(97).state, 1);
    // The sound cue and the pulsing overlay run beside it.
    EXPECT_TRUE(task_alive(kTaskCallScene));
    EXPECT_EQ(g_pulse_overlay.running, kPulseOn);
}

// Without memory for the lattice the flight goes on without it and still
// reports the lattice gone at frame 97.
TEST_F(LaunchFlight, NoMemoryForTheLatticeSkipsIt) {
    test_support::g_alloc_successes = 0;
    test_support::g_alloc_failures = 1000;
    start();
    std::vector<Seen> seen;
    for (u32 n = 0; n < 110; ++n) seen.push_back(step());
    test_support::g_alloc_failures = 0;
    for (const Seen& s : seen) EXPECT_FALSE(s.lattice) << s.t;
    EXPECT_EQ(g_launch_state, 1);
}

// A skip: START held (or a newly pressed button) while player 1 is in the
// game or waiting to join ends the flight with the word at -1, the sound
// cue killed, the lattice freed and the pad given back; a player neither in the game nor
// waiting cannot skip it.
TEST_F(LaunchFlight, PlayerOneSkipsWithStart) {
    struct Case {
        u8 in_game;
        u8 waiting;
        bool skips;
    };
    bool first = true;
    for (const Case c : {Case{1, 0, true}, Case{0, 1, true}, Case{0, 0, false}}) {
        // A fresh flight for each case; the fixture's own set-up saved the
        // globals the last tear-down puts back.
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        g_players[0].flow_flag = c.in_game;
        static u8 waiting;
        waiting = c.waiting;
        g_launch_hooks.entry_waiting = [](i32 n) { return n == 0 ? waiting : u8(0); };
        start();
        for (u32 n = 0; n < 40; ++n) step();
        ASSERT_TRUE(g_launch_lattice);
        g_pad_state[0].buttons = padbit::Start;
        for (u32 n = 0; n < 8; ++n) step();
        g_pad_state[0].buttons = 0;
        if (c.skips) {
            EXPECT_EQ(g_launch_state, -1);
            EXPECT_FALSE(g_launch_lattice);
            EXPECT_FALSE(task_alive(kTaskCallScene));
            EXPECT_FALSE(task_alive(kTaskLaunchCutscene));
            EXPECT_EQ(g_launch_view, 0);
            EXPECT_EQ(g_input_freeze, 0) << "the pad moves the ship again";
        } else {
            EXPECT_EQ(g_launch_state, 0);
            EXPECT_EQ(g_input_freeze, 1);
            EXPECT_TRUE(task_alive(kTaskLaunchCutscene));
        }
    }
}

// Not skipped, the flight runs to its end: the word goes 1, then 3 once the
// scroll reaches the far bound (set once, two cells of 24576 ahead), the
// ship hands over to the player's, the camera settles and the task ends with
// the word at 4; the fades on their frames on the way.
TEST_F(LaunchFlight, TheWholeFlight) {
    paint_palette_rows(0x1000);
    start();
    i32 first_far = kSceneNoFar;
    i32 far_at = -1, three_at = -1;
    i32 distance_then = 0;
    bool handed_over = false;
    std::vector<std::pair<i32, u32>> fade_in, fade_out;  // (t, colour) of the tiles drawn
    std::vector<std::pair<i32, std::vector<u16>>> palettes;
    i32 settled_at = -1, last_t = -1;
    ASSERT_TRUE(test_support::wait_for("the flight's end", 2000, [] { return !task_alive(kTaskLaunchCutscene); }, [&] {
        const Seen s = step();
        if (s.t >= 0) last_t = s.t;
        for (const auto& [entry, seen] : {std::pair{2, &fade_in}, std::pair{4095, &fade_out}})
            for (u32 a = g_second_ot[entry]; !is_end_tag(a) && !ot_is_table_entry(a); a = *from32<u32>(a))
                if (from32<const u8>(a)[7] == 0x62) seen->push_back({last_t, from32<const u32>(a)[1] & 0xFFFFFF});
        if (settled_at < 0 && s.t >= 0 && g_input_freeze == 0) settled_at = s.t;
        if (s.t >= 0) palettes.push_back({s.t, palette_rows()});
        if (first_far == kSceneNoFar && s.t >= 0 && g_scene_b.far != kSceneNoFar) {
            first_far = g_scene_b.far;
            far_at = s.t;
            distance_then = g_scene_b.distance;
        }
        if (first_far != kSceneNoFar) {
            EXPECT_EQ(g_scene_b.far, first_far);
        }
        if (three_at < 0 && s.state == 3) three_at = s.t;
        // The scene's table draws first during the flight, after the
        // current table from the final approach on.
        if (s.t >= 0) {
            EXPECT_EQ(g_ot_layer_mode, s.state == 3 ? 1 : 2) << s.t;
        }
        handed_over |= g_launch_view == 2;
    }));
    EXPECT_EQ(far_at, 200);
    EXPECT_EQ(first_far % 0x6000, 0);
    EXPECT_GT(first_far - distance_then, 0x6000);
    EXPECT_LE(first_far - distance_then, 0xC000);
    EXPECT_GT(three_at, 200);
    EXPECT_TRUE(handed_over);
    EXPECT_EQ(g_launch_state, 4);
    EXPECT_EQ(g_input_freeze, 0);
    EXPECT_EQ(g_launch_view, 0);
    EXPECT_EQ(g_ot_layer_mode, 0);
    EXPECT_EQ(g_launch_frame, -1);
    // The scene rises from black under the fade-in tile from t = 35 to 184.
    ASSERT_EQ(fade_in.size(), 150u);
    EXPECT_EQ(fade_in.front(), (std::pair<i32, u32>{35, rgb(255, 255, 255)}));
    EXPECT_EQ(fade_in.back(), (std::pair<i32, u32>{184, rgb(2, 2, 2)}));
    // The palettes fade over 30 frames from t = 234 (the first at level
    // 4096 leaves them as saved) and then hold.
    std::vector<i32> palette_changes;
    for (std::size_t i = 1; i < palettes.size(); ++i)
        if (palettes[i].second != palettes[i - 1].second) palette_changes.push_back(palettes[i].first);
    ASSERT_EQ(palette_changes.size(), 29u);
    EXPECT_EQ(palette_changes.front(), 235);
    EXPECT_EQ(palette_changes.back(), 263);
    // The final tile fade: 60 frames from red and blue fully subtracted to
    // nothing; the flight ends once it is over and the camera has settled,
    // the pulsing overlay faded out.
    ASSERT_EQ(fade_out.size(), 60u);
    EXPECT_EQ(fade_out.front().first, three_at + 1);
    EXPECT_EQ(fade_out.front().second, rgb(255, 0, 255));
    EXPECT_EQ(fade_out.back().second, 0u);
    for (std::size_t i = 1; i < fade_out.size(); ++i) EXPECT_LE(fade_out[i].second & 0xFF, fade_out[i - 1].second & 0xFF) << i;
    EXPECT_GT(settled_at, 200);
    EXPECT_EQ(last_t, std::max(settled_at, three_at + 59));
    EXPECT_EQ(g_pulse_overlay.running, kPulseOff);
}

// The launched ship starts on the pad, whatever the record held, with the
// palettes of its ship index (the alternate set's ships 3 and 4 stand in
// for types 0 and 1 only) in the player's colour variant.
TEST_F(LaunchFlight, TheShipStartsOnThePadInItsColours) {
    struct Case {
        i16 type;
        u8 set, colour;
        i32 index;
    };
    bool first = true;
    for (const Case c : {Case{1, 1, 2, 4}, Case{2, 1, 3, 2}, Case{0, 0, 1, 0}}) {
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        static std::vector<std::pair<i32, i32>> loads;
        loads.clear();
        g_launch_hooks.ship_palette_load = [](i32 ship, i32 variant) { loads.push_back({ship, variant}); };
        PlayerRecord& p = g_players[0];
        p.ship_type = c.type;
        p.ship_set = c.set;
        p.colour = c.colour;
        p.x = 5000, p.y = 7, p.z = -300, p.vx = 1, p.vy = 2, p.vz = 3;
        start();
        for (u32 n = 0; n < 4; ++n) step();
        EXPECT_EQ(loads, (std::vector<std::pair<i32, i32>>{{c.index, c.colour}})) << c.type;
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, -12288);
        EXPECT_EQ(p.z, 0);
        EXPECT_EQ(p.vx | p.vy | p.vz, 0);
    }
}

// The task saves the palette rows before the flight and puts them back
// after it: the rows the flight faded come back two frames after it
// returns, the word is 4 a frame later, and the task ends.
TEST_F(LaunchFlight, ThePalettesComeBackAfterTheFlight) {
    static i32 phase_clears;
    phase_clears = 0;
    g_launch_hooks.area_results_phase_clear = [] { ++phase_clears; };
    paint_palette_rows(0x1000);
    const std::vector<u16> saved = palette_rows();
    start();
    bool faded = false;
    u32 n = 0;
    for (bool flying = false; n < 2000; ++n) {
        frame();
        faded |= palette_rows() != saved;
        if (g_launch_frame >= 0) flying = true;
        else if (flying) break;  // the flight has returned this frame
    }
    ASSERT_LT(n, 2000u);
    EXPECT_EQ(phase_clears, 1);
    EXPECT_TRUE(faded);
    EXPECT_EQ(g_ot_layer_mode, 0);
    EXPECT_NE(palette_rows(), saved);
    frame();
    EXPECT_NE(palette_rows(), saved);
    frame();
    EXPECT_EQ(palette_rows(), saved);
    EXPECT_EQ(g_launch_state, 3);
    frame();
    EXPECT_EQ(g_launch_state, 4);
    frame();
    EXPECT_FALSE(task_alive(kTaskLaunchCutscene));
}

// A skipped flight gets its rows back at once, and the word stays at -1.
TEST_F(LaunchFlight, ASkippedLaunchRestoresThePalettesAtOnce) {
    paint_palette_rows(0x2000);
    const std::vector<u16> saved = palette_rows();
    start();
    for (u32 n = 0; n < 40; ++n) step();
    paint_palette_rows(0x3000);  // as a fade would leave them
    g_pad_state[0].buttons = padbit::Start;
    EXPECT_TRUE(test_support::wait_for("the skip's end", 20, [] { return g_launch_state == -1; }, [&] { step(); }));
    g_pad_state[0].buttons = 0;
    ASSERT_EQ(g_launch_state, -1);
    EXPECT_EQ(palette_rows(), saved);
    EXPECT_EQ(g_ot_layer_mode, 0);
    for (int k = 0; k < 4; ++k) {
        frame();
        EXPECT_EQ(g_launch_state, -1);
    }
    EXPECT_FALSE(task_alive(kTaskLaunchCutscene));
}

// The camera path turns the camera's eye about its look-at point into two
// points and back.
TEST(LaunchCamera, PointsAndBack) {
    const CameraState saved = g_camera_state;
    struct Case {
        u16 pitch, yaw;
        i32 distance;
    };
    for (const Case c : {Case{1280, u16(-1792), 45056}, Case{448, 0, 45056}, Case{2000, 1000, 5632}}) {
        g_camera_state.eye_pitch = c.pitch;
        g_camera_state.eye_angles[0] = 0;
        g_camera_state.eye_angles[1] = c.yaw;
        g_camera_state.eye_distance = c.distance;
        g_camera_state.eye_offset[0] = -10240;
        g_camera_state.eye_offset[1] = -12288;
        g_camera_state.eye_offset[2] = 0;
        i32 block[12] = {};
        camera_to_points(block);
        EXPECT_EQ(block[kLookY], -12288 * 2048);
        camera_from_points(block);
        EXPECT_EQ(g_camera_state.eye_offset[1], -12288);
        EXPECT_NEAR(i16(g_camera_state.eye_pitch - c.pitch), 0, 16) << c.pitch;
        EXPECT_NEAR(i16(g_camera_state.eye_angles[1] - c.yaw), 0, 16) << c.pitch;
        EXPECT_NEAR(g_camera_state.eye_distance, c.distance, 64) << c.pitch;
    }
    g_camera_state = saved;
}

// The final fade's tile: red and blue fully subtracted and no green at
// first, almost all three next, nothing at its end.
TEST(LaunchFades, TileColours) {
    EXPECT_EQ(launch_tile_colour(4096), rgb(255, 0, 255));
    const u32 next = launch_tile_colour(4096 * 59 / 60);
    EXPECT_GE(next & 0xFF, 240u);
    EXPECT_GE(next >> 8 & 0xFF, 200u);
    EXPECT_EQ(launch_tile_colour(2048) >> 8 & 0xFF, 1u);
    EXPECT_EQ(launch_tile_colour(68), 0u);
}

// The palette fade: level 4096 uploads the rows as saved, a low level turns
// them to black (no green below half), and past half toward green.
TEST(LaunchFades, PaletteLevels) {
    const std::vector<u16> saved_vram(g_vram, g_vram + kVramWidth * 512);
    auto* c = static_cast<LaunchContext*>(host::arena_alloc(sizeof(LaunchContext)));
    std::memset(static_cast<void*>(c), 0, sizeof(LaunchContext));
    for (u32 i = 0; i < kLaunchPalettes; ++i)
        for (u32 x = 0; x < 16; ++x) c->saved_palettes[i][x] = 0x7FFF;
    auto row = [](u32 i) { return &g_vram[g_launch_palette_rects[i].y * kVramWidth + g_launch_palette_rects[i].x]; };
    launch_palette_fade(c, 4096);
    for (u32 i = 0; i < kLaunchPalettes; ++i) EXPECT_EQ(row(i)[7], 0x7FFF) << i;
    launch_palette_fade(c, 1024);
    EXPECT_LT(row(0)[7] & 31, 31);  // red on its way to 0
    launch_palette_fade(c, 0);
    EXPECT_EQ(row(6)[7], 0);
    launch_palette_fade(c, 3072);
    EXPECT_GT(row(0)[7] >> 5 & 31, row(0)[7] & 31);  // green above red
    host::arena_free(c);
    std::copy(saved_vram.begin(), saved_vram.end(), g_vram);
}

// The lattice seems to stay put while the scene travels: its phase moves
// with the travel and wraps by whole cells.
TEST(LaunchLattice, PhaseWrapsByCells) {
    struct Case {
        i32 travel, cell, phase;
    };
    for (const Case c : {Case{0, 512, 0}, Case{100, 512, 100}, Case{256, 512, 256}, Case{257, 512, -255},
                         Case{-256, 512, 256}, Case{-255, 512, -255}, Case{-257, 512, 255}, Case{512 * 7 + 3, 512, 3}, Case{5, 0, 0}})
        EXPECT_EQ(launch_lattice_phase(c.travel, c.cell), c.phase) << c.travel;
}

// ---- The golden frame ---------------------------------------------------------------------

std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/scene/golden/" + name + ".png";
}

class LaunchFrames : public ::testing::Test, protected scene_support::LowMemory {
protected:
    void SetUp() override {
        saved_flow_ = g_task_table[kTaskGameFlow];
        g_task_table[kTaskGameFlow].entry = [](void*, u32) {
            task_create(kTaskLaunchCutscene, u32(-1), 0);
            for (;;) task_wait(1);
        };
        std::memcpy(saved_models_, g_scene_b_models, sizeof saved_models_);
        std::memcpy(static_cast<void*>(saved_player_), static_cast<const void*>(&g_players[0]), sizeof saved_player_);
        std::memcpy(&saved_scene_, &g_scene_b, sizeof g_scene_b);
        saved_camera_ = g_camera_state;
        std::memcpy(saved_ship_models_, g_ship_models, sizeof saved_ship_models_);
        saved_stage_ = g_stage_id;
    }
    void TearDown() override {
        g_task_table[kTaskGameFlow] = saved_flow_;
        std::memcpy(g_scene_b_models, saved_models_, sizeof saved_models_);
        std::memcpy(static_cast<void*>(&g_players[0]), saved_player_, sizeof saved_player_);
        std::memcpy(&g_scene_b, &saved_scene_, sizeof g_scene_b);
        g_camera_state = saved_camera_;
        std::memcpy(g_ship_models, saved_ship_models_, sizeof saved_ship_models_);
        g_stage_id = saved_stage_;
        g_launch_state = 0;
        g_launch_view = 0;
        g_input_freeze = 0;
        g_ot_layer_mode = 0;
        pulse_overlay_reset();
        free_blocks();
        fog_reset();
    }
    TaskTableEntry saved_flow_{};
    SceneContentRow saved_models_[kSceneSlots];
    alignas(PlayerRecord) u8 saved_player_[sizeof(PlayerRecord)];
    ScenePlayerState saved_scene_;
    CameraState saved_camera_{};
    Ptr32<ModelData> saved_ship_models_[2][3]{};
    i16 saved_stage_ = 0;
    // The corridor models in copy B's slots.
    void install_corridor() {
        ModelData* models[kSceneModelCount];
        for (u32 n = 1; n <= kSceneModelCount; ++n) {
            models[n - 1] = test_support::adopted_model(tools::write_model({tools::corridor_model_desc(n)}));
            keep(models[n - 1]);
        }
        scene_content_install(kSceneLaunch, models);
    }
};

// The launch at its frame 60: the green lattice dimming round the look-at
// point as the corridor rises from black under it.
TEST_F(LaunchFrames, TheLatticeOverTheCorridor) {
    install_corridor();
    g_stage_id = kStage1;
    g_players[0] = PlayerRecord{};
    {
        test_support::FrameRunner runner;
        runner.run(64);
        EXPECT_TRUE(test_support::matches_golden_frame(golden("launch_flight")));
        EXPECT_GT(runner.frames().back().draws.size(), 100u);
    }
}

// Later, the lattice gone and the corridor faded in: player 1's ship flies
// ahead down copy B's corridor in the corridor's lights, drawn into the
// second table, before it hands over.
TEST_F(LaunchFrames, TheShipFliesAheadDownTheCorridor) {
    install_corridor();
    // The sample ship of type 0: its two parts.
    ModelData* ship = test_support::adopted_model(tools::write_model(tools::sample_ship_model(0)));
    keep(ship);
    g_ship_models[0][0] = ship;
    g_stage_id = kStage1;
    g_players[0] = PlayerRecord{};
    g_players[0].present = 1;
    g_players[0].flow_flag = 1;
    {
        test_support::FrameRunner runner;
        runner.run(194);
        EXPECT_TRUE(test_support::matches_golden_frame(golden("launch_ship")));
        EXPECT_LT(g_launch_state, 3);  // not yet handed over
        EXPECT_GT(runner.frames().back().draws.size(), 100u);
    }
}

}  // namespace
