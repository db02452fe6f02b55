// The opening film: its generator, its look operation, the counter, the
// release queue and the phase runner's timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/attract.h"
#include "game/frontend/presentation.h"
#include "game/frontend/presentation/noise_random.h"
#include "game/frontend/presentation/opening.h"
#include "game/frontend/presentation/opening_camera.h"
#include "game/frontend/presentation/opening_phases.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/runtime/data_files.h"
#include "game/runtime/heap.h"
#include "game/runtime/resource_sets.h"
#include "game/runtime/sound_effects.h"
#include "host/debug.h"
#include "tests/game/frontend/image_place.h"
#include "tests/game/frontend/play_screen_fixture.h"
#include "tests/game/frontend/screens_fixture.h"
#include "tests/support/golden_frame.h"
#include "tests/support/listed_heap_fake.h"
#include "tools/resource_writer.h"
#include "tests/support/bounded_wait.h"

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

// The picture cells lie side by side at y 384 from x 832, each with its
// table at y 326 above it; the digits share the page at (320, 256) and the
// table at (832, 263), big ones eight to a line of 68, small ones nine to a
// line from v 136 (0 to 8; 9 starts the next line, at v 184).
TEST(OpeningPictures, CellAndDigitRowsPointAtTheirPictures) {
    struct Case {
        u32 row;
        ImagePlace at;
    } cases[] = {
        {27, {832, 384, 64, 64, 832, 326}},        {25, {848, 384, 64, 64, 848, 326}},
        {28, {880, 384, 64, 64, 880, 326}},        {33, {896, 384, 64, 64, 896, 326}},
        {64, {320, 256, 32, 68, 832, 263}},       {55, {328, 256, 32, 68, 832, 263}},
        {61, {376, 256, 32, 68, 832, 263}},       {62, {320, 324, 32, 68, 832, 263}},
        {63, {328, 324, 32, 68, 832, 263}},       {75, {320, 392, 28, 48, 832, 263}},
        {66, {327, 392, 28, 48, 832, 263}},       {73, {376, 392, 28, 48, 832, 263}},
        {74, {320, 440, 28, 48, 832, 263}},
    };
    for (const Case& c : cases) EXPECT_EQ(place_of(g_opening_images[c.row]), c.at) << "row " << c.row;
}

// The pictures' offset table names no picture outside the file: an entry
// past the table, a zero offset or one past the file's end loads nothing.
TEST(OpeningPictures, TheOffsetTableNamesNothingOutsideTheFile) {
    const Ptr32<u32> saved = g_resource_files[kOpeningPictureFile].data;
    const u32 saved_bytes = resource_loaded_bytes(kOpeningPictureFile);
    // The kept block's tag and length, then the table: 0 (none), 5 (a
    // stream at table word 5), 7 and 0xFFFFFFFF (past the file's end), 4
    // (inside); the streams are too short to make a picture.
    constexpr u32 kWords = 9;
    constexpr u32 kFile[kWords] = {0, 0, 0, 5, 7, 0xFFFFFFFFu, 4, 8, 0};
    auto* file = static_cast<u32*>(mem_alloc(sizeof kFile));
    ASSERT_NE(file, nullptr);
    std::copy(std::begin(kFile), std::end(kFile), file);
    resource_file_set_loaded(kOpeningPictureFile, file, kWords * 4);
    struct Case {
        u32 n;
        bool found;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, false}, {4, true}, {7, false}, {1000, false}};
    for (const Case& c : cases) EXPECT_EQ(opening_picture_load(c.n), c.found) << c.n;
    resource_file_set_loaded(kOpeningPictureFile, nullptr, 0);
    EXPECT_FALSE(opening_picture_load(1)) << "no file";
    mem_free(file);
    resource_file_set_loaded(kOpeningPictureFile, saved.get(), saved_bytes);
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
        bool ended = false;
        EXPECT_TRUE(test_support::wait_for("the phase's end", 201, [&] { return ended; }, [&] {
            tables();
            ended = !opening_phase_frame(&g_counter.head);
            if (!ended) frames.push_back({g_counter.value, linked_sprites(4).size() > 2});
        }));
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

// ---- What each frame of the film shows ----------------------------------------------

// Lengths of the eighteen phases; a phase's frames count from 1.
constexpr i32 kPhaseLengths[kOpeningPhases] = {60, 150, 30, 65, 240, 65, 225, 65, 120,
                                               65, 225, 65, 135, 180, 30, 45, 90, 210};
// The film frame (from 0) of frame `frame` of phase `phase` (from 1).
constexpr i32 film_frame(i32 phase, i32 frame) {
    i32 k = frame - 1;
    for (i32 i = 0; i + 1 < phase; ++i) k += kPhaseLengths[i];
    return k;
}
// The frame after the last phase, which turns the screen white; the film
// then waits 62 frames.
constexpr i32 kFilmWhite = film_frame(18, 211);
static_assert(kFilmWhite + 62 == kOpeningFrames);

// A sprite linked at the front table's entry 4.
struct FilmSprite {
    u8 u, v;
    u16 w, h;
    u16 clut;
    u8 grey;
};

struct FilmFrame {
    bool drawn = false;
    std::vector<FilmSprite> sprites;
    i32 fade = -1;       // grey of the fade panel's quad over the whole screen, -1 none
    i32 fade_mode = -1;  // its draw mode's blending bits: 0x20 additive, 0x40 subtractive
    i32 red = -1;        // colour word of the opaque quad over the whole screen, -1 none
    i32 ship = 0;        // packets of the running phase's ship linked in the scene table
    i32 lattice = -1;    // the brightest green of the lattice's lines, -1 none
    u16 cells = 0;       // a colour of the first cell picture's table: which set is loaded
    CameraState camera{};
    u8 clear[3]{};
    std::vector<i32> sounds;  // bank-21 programs asked for
};

std::vector<FilmFrame> g_film;

// The film frame being drawn, -1 outside the film.
i32 film_now() {
    const auto* w = reinterpret_cast<const OpeningWork*>(g_opening.work.get());
    return w && w->frame <= u32(kFilmWhite) ? i32(w->frame) : -1;
}

void record_sound(i32 bank, i32 program, SoundRequest request) {
    const i32 k = film_now();
    if (k >= 0 && bank == 21 && request == SoundRequest::kPlay) g_film[size_t(k)].sounds.push_back(program);
}

template <typename F>
void for_each_linked(u32 head, F&& f) {
    for (u32 a = head, n = 0; !is_end_tag(a) && !ot_is_table_entry(a) && n < 20000; a = *from32<u32>(a), ++n) f(a);
}

// A quad's colour word when it covers the 320 x 240 screen in one colour,
// else -1.
i32 whole_screen_colour(const PacketG4* q) {
    const auto same = [q](const PacketRGB& c) { return c.r == q->r && c.g == q->g && c.b == q->b; };
    const bool whole = q->xy0.x == -160 && q->xy0.y == -120 && q->xy1.x == 160 && q->xy1.y == -120 &&
                       q->xy2.x == -160 && q->xy2.y == 120 && q->xy3.x == 160 && q->xy3.y == 120;
    return whole && same(q->rgb1) && same(q->rgb2) && same(q->rgb3) ? i32(q->r | q->g << 8 | q->b << 16) : -1;
}

// The ship model of the phase that draws film frame k.
const ModelData* film_ship(i32 k) {
    const u32 index = k >= film_frame(15, 1) && k < film_frame(16, 1)   ? 2
                      : k >= film_frame(11, 1) && k < film_frame(12, 1) ? 1
                                                                        : 0;
    return ship_model_at(g_ship_model_entries[index]);
}

// What the frame just drawn shows.
void record_film_frame(i32 k) {
    FilmFrame& f = g_film[size_t(k)];
    f.drawn = true;
    u32 page = 0;
    for_each_linked(g_front_ot[4], [&](u32 a) {
        const u32 word1 = from32<u32>(a)[1];
        const u32 code = word1 >> 24;
        if (code == 0xE1) page = word1;
        if ((code & 0xFC) == 0x64) {
            const auto* s = from32<const PacketSprite>(a);
            f.sprites.push_back({s->uv.u, s->uv.v, u16(s->wh.w), u16(s->wh.h), s->clut, u8(word1)});
        }
        // The fade panel's mode is linked after its quad: it comes first.
        if (code == kFadeQuadCode && whole_screen_colour(from32<const PacketG4>(a)) >= 0) {
            f.fade = i32(word1 & 0xFF);
            f.fade_mode = i32(page & 0x60);
        }
        if (code == kFadeQuadOpaqueCode) f.red = whole_screen_colour(from32<const PacketG4>(a));
    });
    std::vector<std::pair<u32, u32>> ship_packets;  // [from, to) of each part's packets
    const ModelData* ship = film_ship(k);
    for (u32 i = 0; ship && g_opening.models && i < g_opening.model_count; ++i) {
        const ModelInstance& m = g_opening.models.get()[i];
        const u32 from = addr32(m.packets.get());
        if (from) ship_packets.push_back({from, from + 4 * u32(model_buffer_words(const_cast<ModelData*>(ship), i))});
    }
    for (i32 e = 0; e < kSceneOtSize - 1 && !ship_packets.empty(); ++e)
        for_each_linked(g_current_ot[e], [&](u32 a) {
            for (const auto& [from, to] : ship_packets) f.ship += a >= from && a < to;
        });
    for_each_linked(g_current_ot[kSceneOtSize - 1], [&](u32 a) {
        const auto* p = from32<const PacketLG4>(a);
        if ((p->code & 0xF8) == 0x58) f.lattice = std::max<i32>(f.lattice, p->g);
    });
    f.camera = g_camera_state;
    std::memcpy(f.clear, g_clear_colour, 3);
    f.cells = vram_read(832 + 8, 326);
}

// The brightness the frame shows a film image row at (its brightest copy:
// a blended sprite's shadow is dimmer), -1 when it is not drawn.
i32 shown(const FilmFrame& f, u32 row) {
    const OpeningImageRow& image = g_opening_images[row];
    i32 grey = -1;
    for (const FilmSprite& s : f.sprites)
        if (s.u == image.u && s.v == image.v && s.w == image.width && s.h == image.height && s.clut == image.clut)
            grey = std::max<i32>(grey, s.grey);
    return grey;
}

void load_and_run_film() {
    display_set_320();
    resource_set_load(g_resource_set_attract);
    g_film_start = g_frame_counter;
    opening_sequence();
    g_film_end = g_frame_counter;
    resource_area_reset();
}

class OpeningFilm : public RecordsTest {};

// The phases on their frames: what each shows and asks for. Brightness:
// a sprite's, scaled down by its scale (248 at least) on buffer-0 frames;
// -1 not drawn.
enum class Seen { Sprite, Fade, FadeMode, Red, Ship, Lattice, Clear };
struct PhaseCase {
    i32 phase, frame;
    Seen what;
    i32 row;  // image row of a sprite
    i32 expected;
};
constexpr i32 kDimLattice = 1, kGreenLattice = 2;  // by the brightest green: up to 56, above
constexpr i32 kSubtractive = 0x40, kAdditive = 0x20;
constexpr PhaseCase kPhaseCases[] = {
    // 5, the approach: in from black over 10 frames; the picture holds for
    // 90 frames and fades over 10; the ship from the 100th frame.
    {5, 1, Seen::Fade, 0, 255},
    {5, 1, Seen::FadeMode, 0, kSubtractive},
    {5, 11, Seen::Fade, 0, 0},
    {5, 12, Seen::Fade, 0, -1},
    {5, 1, Seen::Sprite, 22, 0},
    {5, 2, Seen::Sprite, 22, 128},
    {5, 92, Seen::Sprite, 22, 128},
    {5, 102, Seen::Sprite, 22, 0},
    {5, 103, Seen::Sprite, 22, -1},
    {5, 99, Seen::Ship, 0, 0},
    {5, 100, Seen::Ship, 0, 1},
    {5, 240, Seen::Ship, 0, 1},
    // 7: the ship under the green lattice, which ends with the phase.
    {7, 100, Seen::Lattice, 0, kGreenLattice},
    {8, 3, Seen::Lattice, 0, -1},
    // 9, the fly-by: the halves rise for 60 frames and fall for 60; the
    // cell shows from the 31st frame.
    {9, 1, Seen::Sprite, 30, 128},
    {9, 60, Seen::Sprite, 31, 128},
    {9, 60, Seen::Sprite, 32, 128},
    {9, 120, Seen::Sprite, 31, 0},
    {9, 30, Seen::Sprite, 33, -1},
    {9, 63, Seen::Sprite, 33, 88},
    {9, 93, Seen::Sprite, 33, 88},
    // 13, red: the picture for 60 frames, then its copy; the cell hides
    // after 60 frames; the red rises by 19 from the 60th frame to 190.
    {13, 1, Seen::Sprite, 29, 128},
    {13, 100, Seen::Sprite, 36, 128},
    {13, 30, Seen::Sprite, 33, 96},
    {13, 60, Seen::Sprite, 33, 96},
    {13, 61, Seen::Sprite, 33, -1},
    {13, 59, Seen::Red, 0, -1},
    {13, 60, Seen::Red, 0, 19},
    {13, 64, Seen::Red, 0, 95},
    {13, 69, Seen::Red, 0, 190},
    {13, 135, Seen::Red, 0, 190},
    // 15, the dive: in from black over 16 frames, out again from the 20th
    // over 10; the ship under the dim lattice.
    {15, 1, Seen::Fade, 0, 255},
    {15, 1, Seen::FadeMode, 0, kSubtractive},
    {15, 17, Seen::Fade, 0, 0},
    {15, 18, Seen::Fade, 0, -1},
    {15, 20, Seen::Fade, 0, 0},
    {15, 25, Seen::Fade, 0, 180},
    {15, 30, Seen::Fade, 0, 255},
    {15, 1, Seen::Ship, 0, 1},
    {15, 30, Seen::Ship, 0, 1},
    {15, 10, Seen::Lattice, 0, kDimLattice},
    {16, 3, Seen::Lattice, 0, -1},
    // 16, the flash: the first plates for 24 frames, the second from the
    // 22nd.
    {16, 17, Seen::Sprite, 40, 128},
    {16, 17, Seen::Sprite, 41, 128},
    {16, 21, Seen::Sprite, 80, -1},
    {16, 24, Seen::Sprite, 40, 0},
    {16, 25, Seen::Sprite, 40, -1},
    {16, 25, Seen::Sprite, 80, 128},
    {16, 25, Seen::Sprite, 81, 128},
    {16, 45, Seen::Sprite, 81, 0},
    // 18, the final approach: the ship throughout; to white from the 150th
    // frame over 60; white behind everything once the phase is over.
    {18, 1, Seen::Ship, 0, 1},
    {18, 210, Seen::Ship, 0, 1},
    {18, 149, Seen::Fade, 0, -1},
    {18, 150, Seen::Fade, 0, 0},
    {18, 150, Seen::FadeMode, 0, kAdditive},
    {18, 180, Seen::Fade, 0, 180},
    {18, 210, Seen::Fade, 0, 255},
    {18, 210, Seen::Clear, 0, 0},
    {18, 211, Seen::Clear, 0, 255},
};

void expect_phase_case(const PhaseCase& c) {
    const FilmFrame& f = g_film[size_t(film_frame(c.phase, c.frame))];
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << " frame " << c.frame << " row " << c.row);
    ASSERT_TRUE(f.drawn);
    switch (c.what) {
    case Seen::Sprite: {
        const i32 grey = shown(f, u32(c.row));
        if (c.expected < 0) {
            EXPECT_EQ(grey, -1);
        } else {
            EXPECT_LE(grey, c.expected);
            EXPECT_GE(grey, c.expected * 248 / 256);
        }
        break;
    }
    case Seen::Fade: EXPECT_EQ(f.fade, c.expected); break;
    case Seen::FadeMode: EXPECT_EQ(f.fade_mode, c.expected); break;
    case Seen::Red: EXPECT_EQ(f.red, c.expected); break;
    case Seen::Ship: EXPECT_EQ(f.ship > 0, c.expected > 0) << f.ship; break;
    case Seen::Lattice:
        EXPECT_EQ(f.lattice < 0 ? -1 : f.lattice <= 56 ? kDimLattice : kGreenLattice, c.expected) << f.lattice;
        break;
    case Seen::Clear: EXPECT_EQ(f.clear[0] | f.clear[1] << 8 | f.clear[2] << 16, c.expected * 0x010101); break;
    }
}

// The camera of the fly-throughs. Phases 7, 9 and 15 move the look's
// camera a step a frame and roll it; phases 5 and 18 follow their splines.
struct Path {
    i32 count;
    LongVector points[8];
};
constexpr Path kApproachPath = {7,
                                {{-2624, 10816, 165984},
                                 {-2624, 10816, 125024},
                                 {-2624, 10816, 100448},
                                 {9616, 8256, 3088},
                                 {-2640, 5648, -2368},
                                 {-256, 1024, 512},
                                 {-64, 256, 128}}};
constexpr Path kFinalPaths[4] = {
    {5, {{-2624, 10816, 100448}, {9616, 8256, 3088}, {-2640, 5648, -2368}, {-256, 1024, 512}, {-64, 256, 128}}},
    {5, {{1024, 1408, 256}, {1024, 1408, 256}, {1024, 1280, -640}, {640, 1152, -768}, {640, 1152, -768}}},
    {5, {{256, 128, 1024}, {256, 128, 1024}, {384, 0, 1024}, {256, -256, 1024}, {256, 0, 1024}}},
    {5, {{-832, -961, 1344}, {-832, -961, 1344}, {-576, -1217, 704}, {-704, -2369, 320}, {-704, -2369, 320}}},
};

void expect_camera_paths() {
    struct Step {
        i32 phase, z_step;
        i32 roll;  // the third angle: fixed, or (-1) falling by 5 a frame
    } steps[] = {{7, -1024, -1}, {9, 1024, 512}, {11, -1024, -1}, {15, -256, 256}};
    for (const Step& s : steps)
        for (i32 frame = 2; frame <= kPhaseLengths[s.phase - 1]; ++frame) {
            const CameraState& now = g_film[size_t(film_frame(s.phase, frame))].camera;
            const CameraState& before = g_film[size_t(film_frame(s.phase, frame - 1))].camera;
            EXPECT_EQ(now.position[2] - before.position[2], s.z_step) << s.phase << " " << frame;
            if (s.roll >= 0) {
                EXPECT_EQ(now.angles[2], s.roll) << s.phase << " " << frame;
            } else {
                EXPECT_EQ(u16(now.angles[2] - before.angles[2]), u16(-5)) << s.phase << " " << frame;
            }
        }
    // The spline points: each segment's t starts at its start plus a step
    // of (end - start) / frames.
    struct Point {
        i32 phase, frame;
        const Path* path;
        i32 t;
    } points[] = {
        {5, 1, &kApproachPath, 4096},           {5, 120, &kApproachPath, 4096 + 64 * 119},
        {5, 240, &kApproachPath, 4096 + 64 * 239}, {18, 1, &kFinalPaths[0], 6144 + 68},
        {18, 90, &kFinalPaths[0], 6144 + 90 * 68},  {18, 91, &kFinalPaths[1], 4096 + 136},
        {18, 120, &kFinalPaths[1], 4096 + 30 * 136}, {18, 121, &kFinalPaths[2], 4096 + 68},
        {18, 151, &kFinalPaths[3], 4096 + 136},     {18, 210, &kFinalPaths[3], 4096 + 60 * 136},
    };
    const CameraState saved = g_camera_state;
    for (const Point& p : points) {
        LongVector v;
        bspline_point(p.t, reinterpret_cast<const PointList*>(p.path), &v, 0);
        const i32 look[6] = {v.x * 16, v.y * 16, v.z * 16, 0, 0, 0};
        opening_camera_look(look);
        const CameraState& seen = g_film[size_t(film_frame(p.phase, p.frame))].camera;
        SCOPED_TRACE(testing::Message() << "phase " << p.phase << " frame " << p.frame);
        EXPECT_EQ(seen.eye_angles[1], g_camera_state.eye_angles[1]);
        EXPECT_EQ(seen.eye_pitch, g_camera_state.eye_pitch);
        EXPECT_EQ(seen.eye_distance, g_camera_state.eye_distance);
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(seen.eye_offset[i], g_camera_state.eye_offset[i]) << i;
    }
    g_camera_state = saved;
}

// The film on the sample pictures, frame by frame: each phase on its
// frames, the sounds it asks for, golden frames of the phases; it lasts
// 2,127 frames, ends white, and leaves no block, model or lattice behind.
TEST_F(OpeningFilm, PlaysItsPhasesAndReleasesEverything) {
    const int live = test_support::g_alloc_live;
    host::DebugCapture log;
    g_film.assign(size_t(kFilmWhite) + 1, {});
    struct SoundWatch {
        SoundWatch() { g_se_request_hook = record_sound; }
        ~SoundWatch() { g_se_request_hook = nullptr; }
    } watch;
    ScreenRunner r([] { load_and_run_film(); });
    add_sample_files(r);
    struct Shot {
        i32 phase, frame;
        const char* name;
    } shots[] = {
        {4, 44, "opening_counter"}, {5, 200, "opening_approach"}, {7, 89, "opening_ship"},
        {9, 60, "opening_flyby"},   {13, 70, "opening_red"},      {14, 129, "opening_title"},
        {15, 19, "opening_dive"},   {18, 180, "opening_final"},
    };
    ASSERT_TRUE(test_support::wait_for("the opening's end", 3000, [&] { return r.done(); }, [&] {
        r.frames(1);
        const i32 k = film_now();
        if (k < 0 || g_film[size_t(k)].drawn) return;
        record_film_frame(k);
        for (const Shot& s : shots)
            if (k == film_frame(s.phase, s.frame)) {
                EXPECT_TRUE(test_support::matches_golden_frame(golden(s.name))) << s.name;
            }
    }));
    EXPECT_EQ(i32(g_film_end - g_film_start), kOpeningFrames);
    EXPECT_EQ(g_clear_colour[0], 255);
    EXPECT_FALSE(g_opening.work);
    r.frames(4);
    EXPECT_EQ(test_support::g_alloc_live, live);
    EXPECT_EQ(log.count("walk stopped"), 0) << log.text();

    for (const PhaseCase& c : kPhaseCases) expect_phase_case(c);
    // The cell pictures: set 1 for the approach and again for the final
    // approach, set 3 for the second ship, set 2 for the dive.
    const auto cells = [](i32 phase) { return g_film[size_t(film_frame(phase, 1))].cells; };
    EXPECT_EQ(cells(18), cells(5));
    EXPECT_NE(cells(11), cells(5));
    EXPECT_NE(cells(15), cells(5));
    EXPECT_NE(cells(15), cells(11));
    expect_camera_paths();
    // The sounds: both logo sprites ask in the first frame.
    std::vector<std::pair<i32, i32>> sounds, expected = {{film_frame(1, 1), 7},  {film_frame(1, 1), 7},
                                                         {film_frame(7, 61), 2}, {film_frame(9, 2), 4},
                                                         {film_frame(13, 1), 3}, {film_frame(14, 120), 5},
                                                         {film_frame(16, 2), 0}};
    for (i32 k = 0; k <= kFilmWhite; ++k)
        for (i32 program : g_film[size_t(k)].sounds) sounds.push_back({k, program});
    EXPECT_EQ(sounds, expected);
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
