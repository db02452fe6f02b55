// The epilogue and the final pictures of the ending after the final run:
// their lengths, the epilogue's timeline (the white start, the letterbox,
// the cross-fade of the background's colours and the backgrounds that end
// with it, the mosaic's shuffled colours, the music), the picture pairs of
// table B, the glow's corners and a skip that leaves nothing behind.
#include <gtest/gtest.h>
#include <string>

#include <algorithm>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/presentation/ending.h"
#include "game/frontend/presentation/ending_epilogue.h"
#include "game/frontend/presentation/noise_random.h"
#include "game/render/palette.h"
#include "game/runtime/heap.h"
#include "game/scene/background.h"
#include "tests/game/frontend/ending_fixture.h"
#include "tests/game/frontend/image_place.h"
#include "tests/support/bounded_wait.h"

namespace frontend_test {
namespace {

std::vector<u16> vram_row(i32 x, i32 y, i32 n) {
    std::vector<u16> row(std::size_t(n), 0);
    for (i32 i = 0; i < n; ++i) row[std::size_t(i)] = vram_read(x + i, y);
    return row;
}

void vram_row_fill(i32 x, i32 y, const std::vector<u16>& row) {
    const VramRect rect{i16(x), i16(y), i16(row.size()), 1};
    load_vram_rect(&rect, row.data(), 1);
}

bool scene_task_runs() {
    const TaskSlot* slots = task_slots();
    for (u32 s = 0; s < kTaskSlotCount; ++s)
        if ((slots[s].flags & kTaskInUse) && slots[s].task_id == kTaskCallScene) return true;
    return false;
}

TEST_F(EndingTasks, TheEpilogueTakes600FramesAndTheFinalPictures810) {
    struct Case {
        const char* name;
        void (*start)();
        i32 frames;
    } cases[] = {
        {"epilogue", &start<ending_epilogue>, kEpilogueEnd - kEpilogueStart},
        {"final pictures", &start<ending_final_pictures>, 810},
    };
    for (const Case& c : cases) {
        const int live = test_support::g_alloc_live;
        c.start();
        EXPECT_TRUE(finish(900)) << c.name;
        EXPECT_EQ(g_body_frames, c.frames) << c.name;
        EXPECT_EQ(test_support::g_alloc_live, live) << c.name << ": the work and the backgrounds' buffers are freed";
        test_support::g_alloc_failures = 1;
        c.start();
        EXPECT_TRUE(finish(2)) << c.name;
        EXPECT_EQ(g_body_frames, 0) << c.name << ": without its work area it returns at once";
        test_support::g_alloc_failures = 0;
    }
}

TEST_F(EndingTasks, TheEpilogueRunsItsTimeline) {
    // The background's colour row goes from black to white; the mosaic's
    // colours are 16 distinct ones.
    const std::vector<u16> before(256, 0), after(256, 0x7FFF);
    std::vector<u16> mosaic(16);
    for (u16 k = 0; k < 16; ++k) mosaic[k] = u16(k * 0x421 + 1);
    vram_row_fill(768, 306, before);
    vram_row_fill(768, 307, after);
    vram_row_fill(800, 308, mosaic);
    const int live = test_support::g_alloc_live;
    bgm_play(34);
    start<ending_epilogue>();
    // The body starts in the second frame: after n frames it has run
    // t = -120 + n - 2.
    auto run_to = [&](i32 t) {
        while (g_frames_run < t + 122) frame();
    };
    run_to(-21);
    EXPECT_EQ(g_clear_colour[0], 255) << "white until t = -20";
    run_to(-20);
    EXPECT_EQ(g_clear_colour[0], 0);
    run_to(59);
    EXPECT_EQ(g_picture_area.top, -120);
    run_to(60);
    EXPECT_EQ(g_picture_area.top, -104) << "16-pixel bars from t = 60";
    EXPECT_EQ(g_picture_area.bottom, 104);
    run_to(329);
    EXPECT_FALSE(scene_task_runs());
    EXPECT_EQ(vram_row(768, 306, 256), before);
    for (i32 k : {0, 1, 55, 109}) {
        run_to(330 + k);
        EXPECT_TRUE(scene_task_runs()) << k;
        EXPECT_EQ(vram_read(768 + 17, 306), color15_lerp(0, 0x7FFF, i16(k * 4096 / 110))) << k;
    }
    run_to(448);
    EXPECT_FALSE(scene_task_runs()) << "the backgrounds have ended";
    EXPECT_EQ(vram_row(800, 308, 16), mosaic) << "the mosaic is not on yet";
    bool reordered = false;
    for (i32 t = 450; t < 455; ++t) {
        run_to(t);
        std::vector<u16> now = vram_row(800, 308, 16);
        reordered = reordered || now != mosaic;
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, mosaic) << t << ": the same 16 colours";
    }
    EXPECT_TRUE(reordered);
    EXPECT_NE(g_bgm_pending_row.get(), nullptr) << "the camera sequence's music still plays";
    EXPECT_TRUE(finish(40));
    EXPECT_EQ(g_bgm_pending_row.get(), nullptr) << "the music stops at t = 480";
    EXPECT_EQ(test_support::g_alloc_live, live);
}

// The two final pictures, each between a fade in and a fade out.
TEST_F(EndingTasks, TheFinalPicturesShowBetweenTheirFades) {
    std::vector<std::pair<i32, std::string>> seen;  // t, what
    bool shown[2] = {};
    start<ending_final_pictures>();
    ASSERT_TRUE(test_support::wait_for("the final pictures' end", 900, [&] { return g_body_done; }, [&] {
        frame();
        const auto* w = static_cast<const FinalPicturesWork*>(ending_screen_work());
        if (!w) return;
        for (i32 i = 0; i < 2; ++i)
            if (bool(w->pictures[i].active) != shown[i]) {
                shown[i] = w->pictures[i].active;
                seen.emplace_back(w->t, std::string(shown[i] ? "show " : "hide ") + std::to_string(i));
            }
        if (fade_started(w->fade, 21)) seen.emplace_back(w->t, "in");
        if (fade_started(w->fade, 11)) seen.emplace_back(w->t, "out");
    }));
    EXPECT_TRUE(g_body_done);
    const std::vector<std::pair<i32, std::string>> expected = {
        {0, "show 0"}, {0, "in"}, {410, "out"}, {460, "hide 0"}, {460, "show 1"}, {460, "in"}, {720, "out"}};
    EXPECT_EQ(seen, expected);
}

TEST_F(EndingTasks, ThePicturePairsShowForTheirFrames) {
    // Script B's frames from the show to the hide, and the white second pass.
    struct Case {
        i32 row;
        i32 visible;
    } cases[] = {{0, 90}, {1, 90}, {2, 90}, {3, 90}, {4, 100}, {5, 100}};
    static EndingSprite sprite;
    for (const Case& c : cases) {
        ending_sprite_init_b(&sprite, c.row);
        EXPECT_EQ(sprite.pair.entry[0][1].sprite.clut, kEndingClutWhite) << c.row;
        EXPECT_EQ(sprite.pair.entry[1][1].sprite.clut, kEndingClutWhite) << c.row;
        ending_sprite_show(&sprite);
        i32 shown = 0, peak = 0;
        for (i32 k = 0; k < 200; ++k) {
            tables();
            ending_sprite_step(&sprite);
            if (!(sprite.flags & 1)) ++shown;
            peak = std::max<i32>(peak, sprite.brightness);
        }
        EXPECT_EQ(shown, c.visible) << c.row;
        EXPECT_EQ(peak, 128) << c.row;
        EXPECT_EQ(sprite.brightness, 0) << c.row;
    }
    // The final pictures keep their own second-pass colours.
    ending_sprite_init_b(&sprite, 8);
    EXPECT_NE(sprite.pair.entry[0][1].sprite.clut, kEndingClutWhite);
}

// The slideshow's three pictures (table A) fill pages 8, 9 and 10 with
// their tables at row 310 from x 896. The three pictures of the epilogue's
// pairs (table B) are each a 256-texel part in those pages beside a 64-texel
// part (page 11, one 64-texel column a picture) under one table of row 310
// from x 832; the second has its narrow part on the left. The final
// pictures: 256 x 208 at (512, 256) and (960, 0), tables at x 896 and 912.
TEST(EndingImages, ThePicturesPointAtTheirPlaces) {
    struct Case {
        const SpriteImage* table;
        i32 image;
        ImagePlace at;
    } cases[] = {
        {g_ending_images_a, 56, {512, 0, 256, 240, 896, 310}},  {g_ending_images_a, 57, {576, 0, 256, 240, 912, 310}},
        {g_ending_images_a, 58, {640, 0, 256, 240, 928, 310}},  {g_ending_images_b, 3, {512, 0, 256, 240, 832, 310}},
        {g_ending_images_b, 4, {704, 0, 64, 240, 832, 310}},    {g_ending_images_b, 5, {720, 0, 64, 240, 848, 310}},
        {g_ending_images_b, 6, {576, 0, 256, 240, 848, 310}},   {g_ending_images_b, 7, {640, 0, 256, 240, 864, 310}},
        {g_ending_images_b, 8, {736, 0, 64, 240, 864, 310}},    {g_ending_images_b, 12, {512, 256, 256, 208, 896, 310}},
        {g_ending_images_b, 13, {960, 0, 256, 208, 912, 310}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(place_of(c.table[c.image]), c.at) << (c.table == g_ending_images_a ? "A " : "B ") << c.image;
}

TEST_F(EndingTasks, TheGlowsSecondCornersFollow50FramesLater) {
    static GlowOverlay glow;
    glow_overlay_init(&glow);
    tables();
    glow_overlay_step(&glow);
    EXPECT_EQ(glow.grey[0], 0) << "off until started";
    glow_overlay_start(&glow);
    struct Case {
        i32 steps;
        u8 first, second;
    } cases[] = {{1, 1, 0}, {50, 50, 0}, {51, 51, 1}, {255, 255, 205}, {400, 255, 255}};
    i32 done = 0;
    for (const Case& c : cases) {
        for (; done < c.steps; ++done) {
            tables();
            glow_overlay_step(&glow);
        }
        EXPECT_EQ(glow.grey[0], c.first) << c.steps;
        EXPECT_EQ(glow.grey[1], c.second) << c.steps;
        const PacketG4& q = glow.quad[g_ot_buffer_index & 1];
        EXPECT_EQ(q.rgb3.r, c.first) << c.steps;
        EXPECT_EQ(q.rgb1.r, c.second) << c.steps;
    }
}

TEST_F(EndingTasks, TheMosaicTakesEachColourOnceAndItsGeneratorStartsFromTheZeroSeed) {
    g_mosaic_random_state = 0;
    EXPECT_EQ(mosaic_random(), i32(noise_xorshift(kNoiseZeroSeed) & 0x7FFF));
    u16 saved[16], out[16];
    for (u16 k = 0; k < 16; ++k) saved[k] = u16(100 + k);
    i32 moved = 0;
    for (i32 frame = 0; frame < 500; ++frame) {
        tile_mosaic_shuffle(saved, out);
        std::vector<u16> sorted(out, out + 16);
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, std::vector<u16>(saved, saved + 16)) << frame;
        for (i32 k = 0; k < 16; ++k) moved += out[k] != saved[k];
    }
    EXPECT_GT(moved, 500 * 8) << "the order changes every frame";
}

TEST_F(EndingTasks, ASkipDuringTheEpilogueOrTheFinalPicturesLeavesNothing) {
    struct Case {
        const char* name;
        void (*start)();
        i32 frames;
        bool backgrounds = false;  // the backgrounds run and hold their buffers
    } cases[] = {
        {"epilogue before the backgrounds", &start<ending_epilogue>, 200},
        {"epilogue in the cross-fade", &start<ending_epilogue>, 500, true},
        {"epilogue in the mosaic", &start<ending_epilogue>, 580},
        {"final pictures", &start<ending_final_pictures>, 500},
    };
    for (const Case& c : cases) {
        const int live = test_support::g_alloc_live;
        g_frames_run = 0;
        c.start();
        while (g_frames_run < c.frames) frame();
        EXPECT_FALSE(g_body_done) << c.name;
        EXPECT_EQ(scene_task_runs(), c.backgrounds) << c.name;
        const int held = test_support::g_alloc_live;
        bg_release_leftovers();
        EXPECT_EQ(test_support::g_alloc_live, held) << c.name << ": running backgrounds keep their buffers";
        // What ending_start does on a skip.
        task_kill(kTaskCallOverlay);
        task_kill(kTaskCallScene);
        frame();
        frame();
        ending_screen_release();
        EXPECT_EQ(test_support::g_alloc_live, live) << c.name;
        task_system_init();
    }
}

}  // namespace
}  // namespace frontend_test
