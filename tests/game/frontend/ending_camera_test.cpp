// The first ending's white palette row and camera sequence: the grid's
// reveal, sound and blink frames, the tile choice that wraps, the flight's
// frames and end, the skip from t = 60 through ending_start(0), the look
// and the lattice's pulse.
#include <gtest/gtest.h>

#include <map>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/draw2d/transition.h"
#include "game/frontend/entry.h"
#include "game/frontend/presentation/ending.h"
#include "game/frontend/presentation/ending_camera.h"
#include "game/frontend/presentation/ending_epilogue.h"
#include "game/frontend/presentation/presentation_kit.h"
#include "game/render/camera.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/resource_sets.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/stage/stage_end.h"
#include "host/debug.h"
#include "tests/game/frontend/ending_fixture.h"
#include "tests/game/frontend/screens_fixture.h"
#include "tests/support/golden_frame.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/temp_cwd.h"
#include "tools/resource_writer.h"
#include "tests/support/bounded_wait.h"

namespace frontend_test {
namespace {

// The files of the first ending's resource set.
std::vector<u32> first_ending_files() {
    // The last two entries come from the header files of sound banks 22 and 23. The grid's tile
    // sound is requested from bank 23.
    return {52, 10, 31, 22, tools::sound_bank_header_file(22), tools::sound_bank_header_file(23)};
}

// A failed ASSERT leaves a test at once, with its tasks still alive and perhaps a button still
// down. TearDown therefore releases the button and empties the task table before the base fixture
// cleans up, so neither reaches the next test.
class EndingCamera : public EndingTasks {
protected:
    void TearDown() override {
        g_pad_state[0].pressed = 0;
        task_system_init();
        EndingTasks::TearDown();
    }
};

// Looks for the scene task, which the camera sequence uses for its lattice. A slot counts only
// when it is marked in use and also holds the id, so an id in an unused slot is not taken for a
// running task.
bool task20_running() {
    for (u32 i = 0; i < kTaskSlotCount; ++i) {
        const TaskSlot& s = task_slots()[i];
        if ((s.flags & kTaskInUse) && s.task_id == kTaskCallScene) return true;
    }
    return false;
}

// Both grid tests share this grid, and each calls ending_tile_grid_init first, so neither depends
// on the state the other left.
EndingTileGrid g_grid;

// The sound requests of a frame: bank 23, program 0.
i32 g_sound_frame;
std::vector<std::pair<i32, SoundRequest>> g_sounds;
// The hook is not told the frame, so the test's loop must set g_sound_frame before it starts or
// steps the grid. Requests for other banks or programs are dropped.
void note_sound(i32 bank, i32 program, SoundRequest request) {
    if (bank == 23 && program == 0) g_sounds.emplace_back(g_sound_frame, request);
}

// Started at f = 540, the grid shows its first tile on its fourth step, f = 543, and tile k (from
// 0) at 543 + 4k. The last, k = 43, comes at 543 + 172 = 715, which is also the frame the state
// turns to shown.
TEST_F(EndingCamera, TheGridRevealsATileEveryFourthFrameThenStopsItsSoundAndBlinks) {
    ending_tile_grid_init(&g_grid);
    for (const EndingSprite& t : g_grid.tiles) EXPECT_FALSE(t.active);
    EXPECT_EQ(g_grid.tiles[0].x, -121);
    EXPECT_EQ(g_grid.tiles[0].y, -93);
    EXPECT_EQ(g_grid.tiles[43].x, 119);
    EXPECT_EQ(g_grid.tiles[43].y, 87);
    // The flight's frames: the grid starts at f = 540 before that frame's step.
    std::vector<i32> reveals;
    i32 shown_state_at = -1, blink_at = -1;
    g_sounds.clear();
    g_se_request_hook = note_sound;
    // The ten frames before the start show that a grid which has only been set up stays idle: a
    // tile revealed there would put an extra entry in the list.
    for (i32 f = 530; f <= 725; ++f) {
        g_sound_frame = f;
        tables();
        if (f == 540) ending_tile_grid_start(&g_grid);
        // The count and the state are read before the step, so a change is booked to the frame
        // whose step made it.
        const i32 before = g_grid.shown;
        const u8 state = g_grid.state;
        ending_tile_grid_step(&g_grid);
        if (g_grid.shown != before) reveals.push_back(f);
        if (state != kTileGridShown && g_grid.state == kTileGridShown) shown_state_at = f;
        if (state == kTileGridShown && g_grid.state == kTileGridBlinking) blink_at = f;
    }
    // This has to be an ASSERT, because the loop below indexes all 44 entries.
    ASSERT_EQ(reveals.size(), 44u);
    for (u32 k = 0; k < 44; ++k) EXPECT_EQ(reveals[k], 543 + 4 * i32(k)) << k;
    for (const EndingSprite& t : g_grid.tiles) EXPECT_TRUE(t.active);
    g_se_request_hook = nullptr;
    // The sound runs from the grid's first step until the first frame after
    // the last reveal; the blink starts at 720.
    const std::vector<std::pair<i32, SoundRequest>> sounds = {{540, SoundRequest::kPlay}, {716, SoundRequest::kStop}};
    EXPECT_EQ(g_sounds, sounds);
    EXPECT_EQ(shown_state_at, 715);
    EXPECT_EQ(blink_at, 720);
    // Bit 0 of the flags hides a sprite while its active field stays set. The loop ends at f =
    // 725, five frames after the blink began, and the tiles are still in that first hidden phase.
    for (const EndingSprite& t : g_grid.tiles) EXPECT_EQ(t.flags & 1, 1) << "the blink hides first";
}

// Only the low 8 bits of the seed count: 251 x 11 / 64 = 43.1 gives 43, and 0x105 acts like 5,
// where 55 / 64 gives 0. The highest value, 255, also gives 43, so the first choice cannot leave
// the grid. From there the search goes upward and continues at 0 after 43.
TEST_F(EndingCamera, AShownTileIsReplacedByTheNextInactiveOneWrappingAt43) {
    ending_tile_grid_init(&g_grid);
    // (seed & 255) x 11 / 64: 251 picks 43, 5 picks 0.
    struct Case {
        u32 seed;
        std::vector<i32> active;
        i32 pick;
    } cases[] = {
        {251, {}, 43},
        {5, {}, 0},
        {251, {43}, 0},
        {251, {43, 0, 1}, 2},
        {0x100 | 5, {0}, 1},
    };
    for (const Case& c : cases) {
        for (EndingSprite& t : g_grid.tiles) t.active = 0;
        for (i32 i : c.active) g_grid.tiles[i].active = 1;
        EXPECT_EQ(ending_tile_grid_pick(&g_grid, c.seed), c.pick) << c.seed;
    }
    // With no inactive tile left the search has to end and report -1 instead of going round for
    // ever.
    for (EndingSprite& t : g_grid.tiles) t.active = 1;
    EXPECT_EQ(ending_tile_grid_pick(&g_grid, 251), -1);
}

TEST_F(EndingCamera, TheLookKeepsTheEyePointForTheLattice) {
    // d = (0 - P) / 16,384 = (0, 0, 1024): straight down the z axis.
    const i32 points[6] = {0, 0, -(1 << 24), 0, 0, 0};
    ending_look_copy2(points);
    // The z difference is 2^24 / 16,384 = 1024, and the stored distance is 8 times that, 8192. The
    // lattice's eye is kept in a coarser unit: -2^24 / 65,536 = -256.
    EXPECT_EQ(g_camera_state.eye_distance, 1024 << 3);
    EXPECT_EQ(g_camera_state.eye_offset[0], 0);
    EXPECT_EQ(g_lattice_eye[2], -256);
    // The flight starts halfway between the first two control points.
    i32 p[3];
    ending_camera_point(0, p);
    EXPECT_EQ(p[0], -8704 * 2048);
    EXPECT_EQ(p[1], 15074 * 2048);
    EXPECT_EQ(p[2], 4608 * 2048);
}

// Row k holds the base colours with each 5-bit channel shifted right by k, so every further row is
// about half as bright, while bit 15 is kept. For 0x7FFF, row 1 has 15 in each channel, which is
// 0x3DEF. The number of rows depends on the ship.
TEST_F(EndingCamera, TheShipsPalettesLoadTheirRowsByShipIndex) {
    struct Case {
        i32 ship, rows;
    } cases[] = {{0, 3}, {1, 2}, {2, 3}, {3, 1}, {4, 1}};
    for (const Case& c : cases) {
        const ShipPaletteRow base = ship_palette_row(c.ship, 2);
        for (i32 k = 0; k < 3; ++k) {
            const VramRect rect = {base.x, i16(base.y + k), 16, 1};
            // All three rows are cleared first, so that a row the ship does not have must still
            // read 0 and colours from an earlier load cannot pass for new ones.
            fill_vram_rect(&rect, 0, 0, 0);
        }
        ship_palettes_load(c.ship, 2);
        for (i32 k = 0; k < 3; ++k)
            for (i32 i = 0; i < 16; ++i) {
                const u16 v = base.colours[i];
                const u16 want = k >= c.rows ? 0
                                             : u16((v & 0x8000) | (v & 31) >> k | ((v >> 5 & 31) >> k) << 5 |
                                                   ((v >> 10 & 31) >> k) << 10);
                ASSERT_EQ(vram_read(base.x + i, base.y + k), want) << c.ship << " row " << k << " colour " << i;
            }
    }
}

TEST(EndingLattice, PulsesFromGreenToRedEvery48Frames) {
    struct Case {
        i32 k, f;
    } cases[] = {{432, 4096}, {456, 0}, {480, 4096}, {444, 4096 - 2896}, {468, 4096 - 2896}};
    // The expected values fit 4096 x (1 - |sin|) with half a turn in 48 frames: 12 frames after a
    // peak the sine is 0.707, or 2896 of 4096, which leaves 1200. The tolerance of 1 allows for
    // integer rounding.
    for (const Case& c : cases) EXPECT_NEAR(lattice_pulse(c.k), c.f, 1) << c.k;
    // The ending's grows in over its first two frames.
    EXPECT_EQ(lattice_grow(0, 1), 0);
    EXPECT_EQ(lattice_grow(1, 1), 4096);
}

void white_palette() { ending_white_palette(); }
void camera_sequence() { ending_camera_sequence(); }

TEST_F(EndingCamera, TheWhiteRowTakesAFrameAndTheFlightEndsAtF1200) {
    test_support::TempCwd folder;
    ASSERT_TRUE(tools::write_resource_files(folder.path(), first_ending_files()));
    start_entered<white_palette>();
    ASSERT_TRUE(finish(4));
    EXPECT_EQ(g_body_frames, 1);
    // All 256 entries of the row are white with bit 15 set as well, hence 0xFFFF and not 0x7FFF.
    for (i32 x = 768; x < 1024; ++x) ASSERT_EQ(vram_read(x, 309), 0xFFFF) << x;

    // Counted before the sequence starts, so the comparison after its end shows whether it gave
    // back all it took.
    const int live = test_support::g_alloc_live;
    // The flashes are observed in the transition task's slots, so that task has to exist before
    // the sequence asks for one.
    ASSERT_NE(task_create(kTaskTransition, 0, 0), nullptr);
    // Player 1's ship (the second type of the first set, colour 2) gets its palettes.
    const PlayerRecord saved = g_players[0];
    g_players[0].ship_type = 1;
    g_players[0].ship_set = 0;
    g_players[0].colour = 2;
    const ShipPaletteRow base = ship_palette_row(1, 2);
    const VramRect rect = {base.x, base.y, 16, 1};
    // Cleared so that the colours found below can only come from this start of the sequence.
    fill_vram_rect(&rect, 0, 0, 0);
    start_entered<camera_sequence>();
    // The player's record is put back after the sequence's first frame, so the palettes must have
    // been loaded from it by then.
    g_players[0] = saved;
    for (i32 i = 0; i < 16; ++i) ASSERT_EQ(vram_read(base.x + i, base.y), base.colours[i]) << "the ship's colours";
    // t = -120 twice, -119 .. -1: 121 frames before the flight's f = 0
    // (the first has run).
    for (i32 k = 0; k < 120; ++k) frame();
    EXPECT_EQ(g_clear_colour[0], 255);
    EXPECT_FALSE(task20_running());
    // The flight, frame f: the camera's steps, the transitions started.
    struct Started {
        i32 f, type, frames;
        bool operator==(const Started&) const = default;
    };
    std::vector<Started> started;
    std::map<i32, i32> steps;
    bool busy[kTransitionSlotCount] = {};
    i32 f = 0;
    ASSERT_TRUE(test_support::wait_for("the camera sequence's end", 1300, [] { return g_body_done; }, [&] {
        // The position is read on both sides of the frame, so steps[f] is the distance flown in
        // that frame alone.
        const i32 z = g_camera_state.position[2];
        frame();
        steps[f] = g_camera_state.position[2] - z;
        for (i32 i = 0; g_transition_slots && i < kTransitionSlotCount; ++i) {
            const TransitionSlot& slot = g_transition_slots[i];
            // A transition is noted when its slot goes from idle to busy, so one that lasts
            // several frames is listed once, with the frame it began in.
            if (slot.state && !busy[i]) started.push_back({f, slot.type, slot.requested_frames});
            busy[i] = bool(slot.state);
        }
        if (f == 0) {
            EXPECT_EQ(g_clear_colour[0], 0) << "t = 0";
            EXPECT_TRUE(task20_running()) << "the lattice";
        }
        if (f == 59 || f == 60) {
            EXPECT_EQ(g_presentation_skip_enable, f == 60 ? 1 : 0) << f;
        }
        ++f;
    }));
    // f = 0 .. 1,199 take a frame each; f = 1,200 ends the screen at once.
    EXPECT_EQ(f, 1201);
    EXPECT_EQ(g_body_frames, 121 + 1200);
    EXPECT_FALSE(task20_running());
    EXPECT_EQ(g_clear_colour[0], 255);
    EXPECT_EQ(test_support::g_alloc_live, live) << "the work, the ship and the lattice are freed";
    // The speed grows by 12 a frame from f = 420 while below 4,608.
    const std::pair<i32, i32> speeds[] = {{0, 2048}, {419, 2048}, {420, 2048}, {421, 2060},
                                          {633, 4604}, {634, 4616}, {1199, 4616}, {1200, 0}};
    // At f = 633 the speed is 2048 + 12 x 213 = 4604, still below 4,608, so one more 12 is added.
    // It therefore settles at 4616, a little over the limit. At f = 1200 the sequence has ended
    // and the camera no longer moves.
    for (const auto& [at, speed] : speeds) EXPECT_EQ(steps[at], speed) << at;
    // The flashes, then the particle overlay's own at its 241st step.
    const std::vector<Started> flashes = {{900, 3, 4}, {910, 3, 2}, {917, 3, 2}, {980, 3, 4}, {1140, 3, 60}};
    // At one step a frame, a 241st step at f = 1140 means the overlay's first was at f = 900, with
    // the first flash. The last flash's 60 frames reach exactly to the flight's end at 1200.
    EXPECT_EQ(started, flashes);

    // Set only now, just before the start, so that the failure falls on the sequence's own
    // allocation. No body frame may be counted: it has to give up before its first wait.
    test_support::g_alloc_failures = 1;
    start_entered<camera_sequence>();
    frame();
    EXPECT_TRUE(g_body_done) << "without its work area it returns at once ";
    EXPECT_EQ(g_body_frames, 0);
}

void start_ending0() { ending_start(0); }

// The ending runs inside a task, so its result can only reach the test through a global.
bool g_whole0;
void play_ending0() { g_whole0 = ending_start(0); }

// Unskipped, the first ending plays the white row, the flight, the epilogue
// and the final pictures, then says it is done.
TEST_F(EndingCamera, TheFirstEndingPlaysItsFourScreensThenSaysItIsDone) {
    test_support::TempCwd folder;
    ASSERT_TRUE(tools::write_resource_files(folder.path(), first_ending_files()));
    g_whole0 = false;
    // The white row, the lead-in and the flight make 1 + 121 + 1200 = 1322 frames; the epilogue
    // and the final pictures follow. The checks below allow up to four frames more.
    const i32 frames = 1 + 121 + 1200 + (kEpilogueEnd - kEpilogueStart) + kFinalPicturesFrames;
    start<play_ending0>();
    EXPECT_TRUE(finish(frames + 20));
    EXPECT_TRUE(g_whole0);
    EXPECT_GE(g_body_frames, frames);
    EXPECT_LE(g_body_frames, frames + 4);
}

TEST_F(EndingCamera, ASkipCountsFromT60AndEndsWithinAFrameLeavingNothing) {
    test_support::TempCwd folder;
    ASSERT_TRUE(tools::write_resource_files(folder.path(), first_ending_files()));
    const int live = test_support::g_alloc_live;
    start_entered<start_ending0>();
    // The sequence's first frame starts the music (t = -120); t = 60 comes
    // 180 frames later.
    ASSERT_TRUE(test_support::wait_for("the music's start", 10, [] { return g_bgm_pending_row.get() == &g_bgm_tracks[34]; },
                                       [] { frame(); }));
    ASSERT_EQ(g_bgm_pending_row.get(), &g_bgm_tracks[34]);
    // From t = -120 to t = 60 is 180 frames, counted from the frame in which the music was seen to
    // start.
    const i32 allowed = g_frames_run + 180;
    while (g_frames_run < allowed - 20) frame();
    g_pad_state[0].pressed = 0x40;
    while (g_frames_run < allowed) frame();
    EXPECT_FALSE(g_body_done) << "a button before t = 60 is ignored";
    EXPECT_EQ(g_presentation_skip_enable, 0);
    // Released before skipping becomes possible: a button still down would end the sequence during
    // the next 30 frames, and the checks after them need it running.
    g_pad_state[0].pressed = 0;
    while (g_frames_run < allowed + 30) frame();
    EXPECT_EQ(g_presentation_skip_enable, 1);
    EXPECT_TRUE(task20_running());
    g_pad_state[0].pressed = 0x40;
    frame();
    // The music has to stop in the very frame of the press. The tasks and the memory get up to
    // four more frames to go.
    EXPECT_EQ(g_bgm_pending_row.get(), nullptr) << "ended in the frame of the press";
    g_pad_state[0].pressed = 0;
    ASSERT_TRUE(finish(4));
    EXPECT_FALSE(task20_running());
    EXPECT_EQ(test_support::g_alloc_live, live) << "the screen's work, its ship and the lattice are freed";
}

}  // namespace
}  // namespace frontend_test

namespace frontend_test {
namespace {

// The golden frame is taken in mid-flight, so the sequence never reaches its own end. Skipping has
// been enabled since t = 60, and the clear colour would still be white if the run stopped during
// the lead-in, so both are reset here for later tests.
class EndingCameraFrames : public RecordsTest {
protected:
    void TearDown() override {
        g_presentation_skip_enable = 0;
        g_clear_colour[0] = g_clear_colour[1] = g_clear_colour[2] = 0;
        RecordsTest::TearDown();
    }
};

TEST_F(EndingCameraFrames, TheShipFliesThroughTheLatticeWhileTheGridFills) {
    ScreenRunner r([] {
        display_set_320();
        resource_set_load(g_resource_set_ending1);
        ending_white_palette();
        ending_camera_sequence();
    });
    // The files go into the runner's own folder, so they can only be written once it exists, and
    // they must be there before the first frame, when the body loads the set.
    EXPECT_TRUE(tools::write_resource_files(r.folder(), first_ending_files()));
    host::DebugCapture log;
    // The white row, t = -120 .. -1, then the flight to f = 600.
    r.frames(1 + 121 + 600);
    // At this point about fifteen of the 44 tiles are up, since they appear every fourth frame
    // from f = 543, and the flight has been speeding up since f = 420.
    EXPECT_TRUE(test_support::matches_golden_frame(std::string(VT_SOURCE_DIR) +
                                                   "/tests/game/frontend/golden/ending_camera.png"));
    EXPECT_EQ(log.count("walk stopped"), 0) << log.text();
    EXPECT_EQ(log.count("ERROR"), 0) << log.text();
}

}  // namespace
}  // namespace frontend_test
