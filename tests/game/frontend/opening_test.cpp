// The opening film: its generator, its look operation, the counter, the
// release queue and the phase runner's timeline.
#include <gtest/gtest.h>

#include <string>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/frontend/attract.h"
#include "game/frontend/presentation.h"
#include "game/frontend/presentation/noise_random.h"
#include "game/frontend/presentation/opening.h"
#include "game/frontend/presentation/opening_camera.h"
#include "game/render/camera.h"
#include "game/runtime/data_files.h"
#include "game/runtime/heap.h"
#include "game/runtime/resource_sets.h"
#include "host/debug.h"
#include "tests/game/frontend/play_screen_fixture.h"
#include "tests/game/frontend/screens_fixture.h"
#include "tests/support/golden_frame.h"
#include "tests/support/listed_heap_fake.h"
#include "tools/resource_writer.h"

namespace frontend_test {
namespace {

// The generator: a zero state becomes 5,406,720 before its first step; the
// steps are worked out by hand from x ^= x << 17, x ^= x >> 15 (sign kept).
TEST(OpeningNoise, ZeroStateStartsFromItsSeed) {
    EXPECT_EQ(noise_xorshift(5406720u), 5406885u);
    // A state with the top bit set after the left shift: the right shift
    // brings ones in from the top.
    EXPECT_EQ(noise_xorshift(0x4000u), 0x80004000u ^ 0xFFFF0000u);
    u32 state = 0;
    EXPECT_EQ(noise_random_next(&state), 165);
    EXPECT_EQ(state, 5406885u);
    EXPECT_EQ(noise_random_next(&state), 18383508 & 0x7FFF);
    // Each user's state is its own.
    u32 other = 0;
    EXPECT_EQ(noise_random_next(&other), 165);
    const u32 saved = g_noise_random_state;
    g_noise_random_state = 0;
    EXPECT_EQ(noise_random(), 165);
    EXPECT_EQ(g_noise_random_state, 5406885u);
    g_noise_random_state = saved;
}

// The look: the view sits at P / 2 looking at L / 2.
TEST(OpeningLook, AnglesAndDistanceFromTwoPoints) {
    const CameraState saved = g_camera_state;
    struct Case {
        i32 points[6];
        i32 offset[3];
        u16 yaw, pitch;
        i32 distance;
    } cases[] = {
        // Straight ahead along y, 64 up: d = (0, 64, -112).
        {{0, -8192, 14336, 0, 0, 0}, {0, 0, 0}, 0, u16(fixed_atan2(64, 112)), 128 * 64},
        // Along x, level: yaw a quarter turn back.
        {{0, 0, 0, 12800, 0, 0}, {6400, 0, 0}, u16(-1024), 1024, 100 * 64},
        // The look-at point halves with its sign kept.
        {{-256, 0, 0, -3, 5, -7}, {-2, 2, -4}, u16(-1024), u16(fixed_atan2(1, 1)), 1 * 64},
    };
    for (const Case& c : cases) {
        opening_camera_look(c.points);
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(g_camera_state.eye_offset[i], c.offset[i]) << i;
        EXPECT_EQ(g_camera_state.eye_angles[1], c.yaw);
        EXPECT_EQ(g_camera_state.eye_pitch, c.pitch);
        EXPECT_EQ(g_camera_state.eye_distance, c.distance);
    }
    g_camera_state = saved;
}

// A release queued in a phase's last frame is carried out two frames
// later: the queue counts down in the frame that queued it too. With all
// eight slots busy a request is dropped.
TEST(OpeningQueue, ReleasesTwoFramesLaterAndDropsWhenFull) {
    deferred_free_clear();
    const int live = test_support::g_alloc_live;
    void* block = mem_alloc(64);
    ASSERT_NE(block, nullptr);
    deferred_free_queue(block, kDeferredBlock, 0);
    deferred_free_step();  // the frame that queued it
    deferred_free_step();
    EXPECT_EQ(test_support::g_alloc_live, live + 1);
    deferred_free_step();  // two frames later
    EXPECT_EQ(test_support::g_alloc_live, live);
    EXPECT_EQ(g_deferred_free[0].kind, kDeferredFree);

    void* blocks[kDeferredSlots + 1];
    for (void*& b : blocks) b = mem_alloc(16);
    for (void* b : blocks) deferred_free_queue(b, kDeferredBlock, 0);
    for (int f = 0; f < 3; ++f) deferred_free_step();
    EXPECT_EQ(test_support::g_alloc_live, live + 1) << "the ninth request was not queued";
    mem_free(blocks[kDeferredSlots]);
}

// Without a work area the film returns at once and draws nothing.
TEST(OpeningFilmAlone, NoWorkAreaNoFilm) {
    g_clear_colour[0] = 7;
    test_support::g_alloc_successes = 0;
    test_support::g_alloc_failures = 1;
    opening_sequence();
    test_support::g_alloc_failures = 0;
    EXPECT_FALSE(g_opening.work);
    EXPECT_EQ(g_clear_colour[0], 7) << "nothing was set up";
    g_clear_colour[0] = 0;
}

// ---- The counter ----------------------------------------------------------------------

OpeningCounter g_counter;

class OpeningParts : public PlayScreenTest {
protected:
    // Runs the phase of the variant; per frame the value and whether the
    // digits were drawn (more sprites than the two labels).
    struct Frame {
        i32 value;
        bool digits;
    };
    std::vector<Frame> run(u8 variant) {
        g_counter = {};
        g_counter.head.state = &opening_counter_setup;
        g_counter.head.variant = variant;
        std::vector<Frame> frames;
        for (;;) {
            tables();
            if (!opening_phase_frame(&g_counter.head)) break;
            frames.push_back({g_counter.value, linked_sprites(4).size() > 2});
            if (frames.size() > 200) break;
        }
        return frames;
    }
};

TEST_F(OpeningParts, StepsBackBetweenPhasesAndBlinksAtTheTop) {
    struct Case {
        u8 variant;
        size_t length;
        i32 first_percent_x100, last_percent_x100;  // truncated
    } cases[] = {
        {0, 65, 225, 1815},   // ends at 18.16 %
        {1, 65, 1784, 3375},  // starts at 17.60 % plus one step: below where variant 0 ended
        {5, 90, 9367, 10000},
    };
    for (const Case& c : cases) {
        const std::vector<Frame> f = run(c.variant);
        ASSERT_EQ(f.size(), c.length) << int(c.variant);
        EXPECT_EQ(i32(i64(f.front().value) * 100 >> 16), c.first_percent_x100) << int(c.variant);
        EXPECT_EQ(i32(i64(f.back().value) * 100 >> 16), c.last_percent_x100) << int(c.variant);
    }
    EXPECT_EQ(i32(i64(g_counter_start[1]) * 100 >> 16), 1760);
    // Variant 5 reaches 100.0 in its 37th frame and then shows the digits
    // four frames out of eight.
    const std::vector<Frame> f = run(5);
    for (size_t k = 0; k < f.size(); ++k) {
        const i32 frame = i32(k) + 1;
        EXPECT_EQ(f[k].value == kCounterFull, frame >= 37) << frame;
        EXPECT_EQ(f[k].digits, frame < 37 || (frame & 4) != 0) << frame;
    }
}

// The digits shown: 1 and 0 0 before the point at 100 %, the fraction in
// four small digits.
TEST_F(OpeningParts, DigitsOfTheValue) {
    g_counter = {};
    g_counter.head.state = &opening_counter_setup;
    g_counter.head.variant = 0;
    tables();
    opening_phase_frame(&g_counter.head);
    struct Case {
        i32 value;
        std::vector<std::pair<i32, i32>> places;  // (x, image row) of the digits
    } cases[] = {
        {kCounterFull, {{-130, 55}, {-108, 64}, {-76, 64}, {-44, 76}, {-32, 75}, {-4, 75}, {24, 75}, {52, 75}, {80, 65}}},
        {i32(18.1586 * 65536) + 1, {{-108, 55}, {-76, 62}, {-44, 76}, {-32, 66}, {-4, 70}, {24, 73}, {52, 71}, {80, 65}}},
    };
    for (const Case& c : cases) {
        tables();
        g_counter.value = c.value;
        opening_counter_digits(&g_counter);
        const auto sprites = linked_sprites(4);
        for (const auto& [x, row] : c.places) {
            const OpeningImageRow& image = g_opening_images[row];
            bool found = false;
            for (const PacketSprite* s : sprites)
                found |= s->uv.u == image.u && s->uv.v == image.v && s->wh.w == i16(image.width);
            EXPECT_TRUE(found) << c.value << " x " << x << " row " << row;
        }
    }
}

// ---- The noise and the title's grid ----------------------------------------------------

NoiseDots g_noise;
TileGrid g_grid;

// Every dot is drawn once a frame: the first half bright (64 + 0..31) after
// the additive mode, the second dim (16 + 0..31) after the subtractive one.
TEST_F(OpeningParts, NoiseDotsInTwoHalves) {
    ASSERT_TRUE(noise_dots_init(&g_noise, 2000, -160, -120, 320, 240));
    tables();
    noise_dots_draw(&g_noise);
    u32 page = 0;
    i32 bright = 0, dim = 0, misplaced = 0, modes = 0;
    for (u32 a = g_front_ot[4], n = 0; !is_end_tag(a) && !ot_is_table_entry(a) && n < 5000; a = *from32<u32>(a), ++n) {
        const u32 word1 = from32<u32>(a)[1];
        if (word1 >> 24 == 0xE1) {
            page = word1 & 0x60;
            ++modes;
            continue;
        }
        ASSERT_EQ(word1 >> 24, 0x6Au);
        const u32 level = word1 & 0xFF;
        const auto* dot = from32<const PacketTile1>(a);
        if (dot->xy.x < -160 || dot->xy.x >= 160 || dot->xy.y < -120 || dot->xy.y >= 120) ++misplaced;
        if (page == 0x20 && level >= 64 && level < 96) ++bright;
        if (page == 0x40 && level >= 16 && level < 48) ++dim;
    }
    EXPECT_EQ(modes, 2);
    EXPECT_EQ(bright, 1000);
    EXPECT_EQ(dim, 1000);
    EXPECT_EQ(misplaced, 0);
    mem_free(g_noise.dots.get());
}

// The grid's window grows over 24 frames to 319 x 239 from the top-left
// corner, then closes; the tiles then hide for 15 frames after 10.
TEST_F(OpeningParts, TitleGridWindowGrowsAndCloses) {
    opening_tile_grid_init(&g_grid);
    tables();
    opening_tile_grid_step(&g_grid);
    EXPECT_TRUE(linked_sprites(4).empty()) << "nothing before the start";
    opening_tile_grid_start(&g_grid);
    for (int f = 0; f < 24; ++f) {
        tables();
        opening_tile_grid_step(&g_grid);
    }
    EXPECT_EQ(g_grid.w >> 8, 319);
    EXPECT_EQ(g_grid.h >> 8, 239);
    const PacketDepthClip& window = g_grid.window[g_ot_buffer_index & 1];
    EXPECT_EQ(window.w, 319);
    EXPECT_EQ(window.h, 239);
    EXPECT_EQ(window.x, g_draw_envs[g_draw_buffer & 1].clip.x);
    EXPECT_EQ(linked_sprites(4).size(), 2 * kTitleTiles) << "each tile with its shadow";
    std::vector<u8> hidden;
    for (int f = 0; f < 30; ++f) {
        tables();
        opening_tile_grid_step(&g_grid);
        hidden.push_back(g_grid.tiles[0].flags & kOpeningHidden);
    }
    EXPECT_EQ(g_grid.state, 5);
    // From the closing frame on: 10 frames shown, 15 hidden, shown again.
    for (int f = 0; f < 30; ++f) EXPECT_EQ(hidden[size_t(f)], f >= 10 && f < 25 ? 1 : 0) << f;
}

// ---- The film on the sample folder ---------------------------------------------------

std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/frontend/golden/" + name + ".png";
}

void add_sample_files(ScreenRunner& r) {
    // The attract set (the film's pictures, the ships) and the font pack.
    EXPECT_TRUE(tools::write_resource_files(r.folder(), {1, 2, 10, 28, 51, tools::sound_bank_header_file(21)}));
}

// Game frames at the film's start and end.
u32 g_film_start, g_film_end;

void load_and_run_film() {
    display_set_320();
    resource_set_load(g_resource_set_attract);
    g_film_start = g_frame_counter;
    opening_sequence();
    g_film_end = g_frame_counter;
    resource_area_reset();
}

class OpeningFilm : public RecordsTest {};

// The film on the sample pictures: frames of the first counter, a ship
// under the lattice and the title's grid over its developing palette; it
// lasts 2,127 frames, ends white, and leaves no block, model or lattice
// behind.
TEST_F(OpeningFilm, PlaysItsLengthAndReleasesEverything) {
    const int live = test_support::g_alloc_live;
    host::DebugCapture log;
    ScreenRunner r([] { load_and_run_film(); });
    add_sample_files(r);
    struct Shot {
        u32 at;  // frames since the runner started
        const char* name;
    } shots[] = {{285, "opening_counter"}, {700, "opening_ship"}, {1640, "opening_title"}};
    u32 now = 0;
    for (const Shot& s : shots) {
        r.frames(s.at - now);
        now = s.at;
        EXPECT_TRUE(test_support::matches_golden_frame(golden(s.name))) << s.name;
    }
    while (!r.done() && now < 3000) {
        r.frames(1);
        ++now;
    }
    EXPECT_EQ(i32(g_film_end - g_film_start), kOpeningFrames);
    EXPECT_EQ(g_clear_colour[0], 255);
    EXPECT_FALSE(g_opening.work);
    r.frames(4);
    EXPECT_EQ(test_support::g_alloc_live, live);
    EXPECT_EQ(log.count("walk stopped"), 0) << log.text();
}

// START during the film kills the attract task (the flow kills every other
// task); the next game's start frees the work area, the queued releases, the
// running phase's ship and the lattice's work.
TEST_F(OpeningFilm, ACutShortFilmIsCleanedUp) {
    const int live = test_support::g_alloc_live;
    ScreenRunner r([] {
        display_set_320();
        resource_set_load(g_resource_set_attract);
        task_create(kTaskCallOverlay, fn_addr32(+[](void*, u32) { opening_sequence(); }), 0);
    });
    add_sample_files(r);
    r.frames(700);  // the first ship under the lattice
    ASSERT_TRUE(g_opening.work);
    ASSERT_GT(g_opening.model_count, 0);
    ASSERT_TRUE(g_opening.lattice);
    task_kill(kTaskSelAllOthers);
    r.frames(2);
    opening_release_leftovers();
    EXPECT_FALSE(g_opening.work);
    EXPECT_EQ(test_support::g_alloc_live, live + 0) << "blocks left behind";
    r.frames(2);
}

}  // namespace
}  // namespace frontend_test
