/*
 * Steps screen effects one frame at a time and checks the packets they leave in the ordering
 * tables. The transition tests ask for an effect through a start call, run frame() so the
 * transition task fills its slots' packets, then read the chain at one table entry, where a mode
 * word comes ahead of the shape it governs. The raster wave and colour ramp are called directly,
 * with no task between. The band, flash and pitch effects run as tasks of their own and are
 * followed through g_band_flag, the tables or g_camera_state.
 */
#include <gtest/gtest.h>

#include "game/render/camera.h"
#include "game/draw2d/transition.h"
#include "tests/game/draw2d/draw2d_fixture.h"
#include "tests/game/draw2d/fakes.h"

namespace {

using namespace draw2d_test;

class Transitions : public Draw2dTest {
protected:
    void SetUp() override {
        Draw2dTest::SetUp();
        task_system_init();
        // Cleared first so that the check at the end of SetUp can only pass if the task created
        // here has run and set the pointer, not because an earlier test left it set.
        g_transition_slots = nullptr;
        ASSERT_NE(task_create(kTaskTransition, 0, 0), nullptr);
        frame();  // created this frame; runs from the next
        frame();
        ASSERT_TRUE(g_transition_slots);
    }
    // Counts slots with a nonzero state. A finished transition still counts until a later frame
    // frees its slot.
    i32 busy() {
        i32 n = 0;
        for (int i = 0; i < kTransitionSlotCount; ++i) n += g_transition_slots[i].state ? 1 : 0;
        return n;
    }
};

TEST_F(Transitions, FadeOfLengthOneDrawsOneFrameAndFreesItsSlotTwoFramesLater) {
    for (i32 type : {0, 1}) {
        ASSERT_EQ(transition_start(type, 1, 0), 1);
        frame();
        const auto drawn = chain(&g_top_ot[2]);
        ASSERT_EQ(codes(drawn), (std::vector<u8>{0xE1, 0x62})) << type;  // the prim first, then its tile
        // t = 0: type 0 subtracts white (full black), type 1 subtracts nothing.
        EXPECT_EQ(word1(from32<void>(drawn[1])), type == 0 ? 0x62FFFFFFu : 0x62000000u);
        // The mode word is the same for both types, so the tile colour alone decides whether the
        // frame starts black or untouched.
        EXPECT_EQ(word1(from32<void>(drawn[0])), 0xE100045Au);
        EXPECT_EQ(busy(), 1);  // finished, still holding its slot
        frame();
        EXPECT_TRUE(chain(&g_top_ot[2]).empty());
        EXPECT_EQ(busy(), 0);
    }
}

TEST_F(Transitions, LayersPickTheirEntries) {
    ASSERT_EQ(transition_start(2, 10, 1), 1);
    ASSERT_EQ(transition_start(3, 10, 2), 1);
    ASSERT_EQ(transition_start(0, 10, 7), 1);  // draws nothing
    frame();
    EXPECT_EQ(chain(&g_top_ot[5]).size(), 2u);
    EXPECT_EQ(chain(&g_front_ot[5]).size(), 2u);
    // Counts both whole tables: two packets for layer 1 and two for layer 2 make 4, so the layer 7
    // request linked nothing at any entry.
    EXPECT_EQ(all_linked(g_top_ot, kTopOtSize).size() + all_linked(g_front_ot, kFrontOtSize).size(), 4u);
    EXPECT_EQ(word1(from32<void>(chain(&g_top_ot[5])[0])), 0xE100043Au);  // additive
}

TEST_F(Transitions, FlashSequenceOneLastsTwentySevenFrames) {
    ASSERT_EQ(transition_start(6, 1, 0), 1);
    std::vector<u32> colours;
    for (int f = 0; f < 40; ++f) {
        frame();
        const auto c = chain(&g_top_ot[2]);
        // Frames without a flash are skipped, so colours is indexed by drawn frame. The 40 frames
        // leave 13 beyond the 27 drawn, enough for the slot to be freed before busy() is checked.
        if (c.empty()) continue;
        colours.push_back(word1(from32<void>(c[1])));
        if (colours.size() == 5) {
            EXPECT_EQ(word1(from32<void>(c[0])), 0xE100043Au);  // the additive greys
        }
    }
    ASSERT_EQ(colours.size(), 27u);
    EXPECT_EQ(colours[0], 0x60FFFFFFu);
    EXPECT_EQ(colours[3], 0x600000FFu);  // red
    EXPECT_EQ(colours[4], 0x62888888u);
    EXPECT_EQ(colours[26], 0x62080808u);
    EXPECT_EQ(busy(), 0);
    // A flash with no such sequence frees its slot without drawing.
    ASSERT_EQ(transition_start(6, 3, 0), 1);
    frame();
    EXPECT_TRUE(chain(&g_top_ot[2]).empty());
    EXPECT_EQ(busy(), 0);
}

// No frame runs in this test, so the counts show that a start claims its slot at once.
TEST_F(Transitions, StartUniqueAndFullSlots) {
    ASSERT_EQ(transition_start(1, 30, 0), 1);
    EXPECT_EQ(transition_start_unique(1, 30, 0), 0);  // same type and frames
    EXPECT_EQ(transition_start_unique(1, 31, 0), 1);  // other frames: a second slot
    EXPECT_EQ(busy(), 2);
    // Only two slots are taken here, so type 7 is refused for itself and not for lack of room.
    EXPECT_EQ(transition_start(7, 30, 0), 0);
    EXPECT_EQ(transition_start_unique(4, 30, 0), 1);  // other type, same frames: starts
    EXPECT_EQ(transition_start(5, 30, 0), 1);
    EXPECT_EQ(transition_start(0, 30, 0), 0);  // all four busy
}

TEST_F(Transitions, StopAllFinishesRunningSlotsOnly) {
    ASSERT_EQ(transition_start(0, 1, 0), 1);
    ASSERT_EQ(transition_start(0, 50, 0), 1);
    frame();  // the first has finished, the second runs
    transition_stop_all();
    // Slot 0 had already finished and slot 1 was at frame 1 of 50; both must now stand at the end
    // state, so the next frame frees them without drawing.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(g_transition_slots[i].state == object_end);
    frame();
    EXPECT_EQ(busy(), 0);
    EXPECT_TRUE(all_linked(g_top_ot, kTopOtSize).empty());
}

TEST_F(Transitions, WipesLinkTheirQuadBetweenTwoModes) {
    ASSERT_EQ(transition_start(4, 20, 0), 1);
    frame();
    const auto c = chain(&g_top_ot[2]);
    ASSERT_EQ(codes(c), (std::vector<u8>{0xE1, 0x3A, 0xE1}));
    EXPECT_EQ(word1(from32<void>(c[0])), 0xE100065Au);
    // The word after the quad differs from the one before it, so packets drawn later do not
    // inherit the wipe's mode.
    EXPECT_EQ(word1(from32<void>(c[2])), 0xE100041Au);
}

// Red and blue take u held to 0..255, and green takes u - 256 held the same way. In these cases u
// is 3a / 16 less 0 at angle 1024, 128 at angle 0 and 256 at angle 3072. The last case gives 576 -
// 256 = 320, so red and blue are 255 and green is 64 (0x40).
TEST(TransitionRamp, Colours) {
    struct Case {
        i32 a, angle;
        u32 want;
    };
    const Case cases[] = {
        {0, 0, 0},                // u = -128
        {0, 1024, 0},             // u = 0
        {1024, 1024, 0xC000C0},   // u = 192
        {2048, 0, 0xFF00FF},      // u = 256: green starts above 256
        {4096, 1024, 0xFFFFFF},   // u = 768: green 512, held at 255
        {3072, -1024, 0xFF40FF},  // the angle wraps to 3072: u = 320
    };
    for (const Case& c : cases) EXPECT_EQ(transition_ramp_colour(c.a, c.angle), c.want) << c.a << " " << c.angle;
}

TEST_F(Draw2dTest, RasterWaveRamps) {
    Arena<PacketVramMove> packets(2 * kRasterLinesPerBuffer);
    raster_lines_init(packets.get());
    start_tables();
    // phase step 0: d = (0 + 4096) x 240 / 8192 = 120 on every line.
    struct Case {
        i32 ramp, max_shift, whole_lines;
    };
    // The ramps at the two ends hold lines short of the full shift, leaving 240 - 2 x ramp lines
    // at 120: 220 for a ramp of 10, none for 120, where the largest shift is 119.
    for (const Case c : {Case{120, 119, 0}, Case{0, 120, 240}, Case{10, 120, 220}}) {
        clear_ordering_tables();
        raster_wave_set(packets.get(), 0, 0, 240, c.ramp, &g_current_ot[10], 1);
        const auto linked = chain(&g_current_ot[10]);
        ASSERT_EQ(linked.size(), 240u);
        EXPECT_EQ(linked.front(), addr32(&packets[240]));  // buffer 1's lines, in order
        i32 max_shift = 0, whole = 0;
        // The final argument picks which half of the packets is filled, while g_draw_buffer
        // separately decides where the screen lines start, at 0 or 240.
        const i32 base = g_draw_buffer == 1 ? 240 : 0;
        for (i32 i = 0; i < 240; ++i) {
            const PacketVramMove& p = packets[240 + i];
            EXPECT_EQ(p.dst_y, base + i);
            max_shift = std::max(max_shift, p.src_y - p.dst_y);
            whole += p.src_y - p.dst_y == 120;
        }
        EXPECT_EQ(max_shift, c.max_shift) << c.ramp;
        EXPECT_EQ(whole, c.whole_lines) << c.ramp;
        if (c.ramp > 0) {
            EXPECT_EQ(packets[240].src_y, packets[240].dst_y);  // the first line of a ramp stays
        }
    }
    raster_wave_set_reversed(packets.get(), 0, 0, 240, 0, &g_current_ot[11], 0);
    const i32 base = g_draw_buffer == 1 ? 240 : 0;
    EXPECT_EQ(packets[0].dst_y, base + 239);
    EXPECT_EQ(packets[0].src_y, base + 239 - 120);
}

// The effects under test write the global camera state and band flag, so both are put back after
// each test to keep them from reaching the next one.
class RasterEffects : public Draw2dTest {
protected:
    void SetUp() override {
        Draw2dTest::SetUp();
        task_system_init();
        saved_camera_ = g_camera_state;
        camera_lights_reset();
        g_band_flag = 0;
    }
    void TearDown() override {
        g_camera_state = saved_camera_;
        g_band_flag = 0;
        Draw2dTest::TearDown();
    }
    CameraState saved_camera_{};
};

TEST_F(RasterEffects, OpeningBandsRampThenClearTheFlag) {
    ground_bands_open_start();
    EXPECT_EQ(g_band_flag, 1);
    size_t drawn_first = 0;
    // Steps 0 .. 48, one a frame from the frame of the start; the flag clears
    // in the frame after the last.
    for (int f = 0; f <= 49; ++f) {
        frame();
        if (f == 0) drawn_first = all_linked(g_current_ot, kSceneOtSize).size();
        EXPECT_EQ(g_band_flag, f < 49 ? 1 : 0) << f;
    }
    EXPECT_GT(drawn_first, 0u);
    // A remainder would mean a band linked without one of its mode words.
    EXPECT_EQ(drawn_first % 3, 0u);  // whole bands: prim, quad, prim
    for (int f = 0; f < 3; ++f) frame();
    EXPECT_TRUE(all_linked(g_current_ot, kSceneOtSize).empty());
    EXPECT_EQ(task_current_slot(), nullptr);
}

TEST_F(RasterEffects, ClosingBandsHoldBlackWhileTheFlagIsTwo) {
    ground_bands_close_start();
    EXPECT_EQ(g_band_flag, 2);
    for (int f = 0; f < 80; ++f) frame();
    const auto bands = all_linked(g_current_ot, kSceneOtSize);
    ASSERT_FALSE(bands.empty());
    // Index 1 is the quad of the first band, between its two mode words.
    const auto* quad = from32<PacketG4>(bands[1]);
    EXPECT_EQ(quad->code, 0x38);  // opaque
    EXPECT_EQ(quad->r | quad->g | quad->b, 0);
    // The closing bands do not end by themselves: after 80 frames they are still drawn, and
    // clearing the flag from outside is what lets them stop within the next three frames.
    g_band_flag = 0;
    frame();
    frame();
    frame();
    EXPECT_TRUE(all_linked(g_current_ot, kSceneOtSize).empty());
}

TEST_F(RasterEffects, WhiteFlashRisesAndFalls) {
    white_flash_start();
    EXPECT_EQ(g_band_flag, 1);
    std::vector<u8> greys;
    for (int f = 0; f < 125; ++f) {
        frame();
        const auto c = chain(&g_screen_ot[1]);
        if (!c.empty()) greys.push_back(from32<PacketG4>(c[1])->r);
    }
    // 57 rising frames and 61 falling ones. Both halves include full white, so indices 56 and 57
    // are 255 in a row.
    ASSERT_EQ(greys.size(), 57u + 61u);
    EXPECT_EQ(greys[0], 0);
    EXPECT_EQ(greys[56], 255);
    EXPECT_EQ(greys[57], 255);
    EXPECT_EQ(greys.back(), 0);
    EXPECT_EQ(g_band_flag, 0);
}

TEST_F(RasterEffects, PitchEaseReachesItsPreset) {
    g_camera_state.eye_pitch = 448;
    camera_pitch_ease_start(9);  // past the table: nothing
    frame();
    EXPECT_EQ(g_camera_state.eye_pitch, 448);
    camera_pitch_ease_start(2);
    std::vector<u16> pitch;
    for (int f = 0; f < 95; ++f) {
        frame();
        pitch.push_back(g_camera_state.eye_pitch);
    }
    EXPECT_EQ(pitch[0], 448);   // the task waits first
    EXPECT_EQ(pitch[1], 448);   // i = 0
    EXPECT_EQ(pitch[91], 410);  // i = 90: the preset exactly
    EXPECT_EQ(pitch.back(), 410);
    // The pitch may hold still between frames, since 38 units are spread over 90 steps, but it
    // must never turn back up.
    for (size_t i = 1; i < pitch.size(); ++i) EXPECT_LE(pitch[i], pitch[i - 1]);
}

}  // namespace
