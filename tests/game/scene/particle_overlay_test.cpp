// The timed strip overlay: its timeline (strips from frame 61, the
// transition at 241, the stage end at 300, -1 after 301 frames), the spawn
// rate, the strips' fall and freeing, and a full set of strips.
#include <gtest/gtest.h>

#include <array>
#include <vector>
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/scene/particle_overlay.h"
#include "tests/game/scene/scene_fixture.h"

namespace {

using namespace scene_test;

class Overlay : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_slots_ = g_transition_slots;
        saved_end_ = g_stage_end_state;
        slots_ = static_cast<TransitionSlot*>(host::arena_alloc(sizeof(TransitionSlot) * kTransitionSlotCount));
        for (int i = 0; i < kTransitionSlotCount; ++i) new (&slots_[i]) TransitionSlot{};
        g_transition_slots = slots_;
        g_stage_end_state = 0;
        rand_seed(1234);
        particle_overlay_init();
        particle_overlay_reset();
    }
    void TearDown() override {
        g_transition_slots = saved_slots_;
        g_stage_end_state = saved_end_;
        host::arena_free(slots_);
        SceneTest::TearDown();
    }
    // One step on a fresh table; the strips it started (free before it,
    // given a speed by it).
    u32 step(i32* result = nullptr) {
        clear_tables();
        std::vector<OverlayStrip*> free;
        for (OverlayStrip& s : g_particle_overlay.strips)
            if (s.life == 0) {
                s.speed = 0;
                free.push_back(&s);
            }
        const i32 r = particle_overlay_step();
        if (result) *result = r;
        u32 started = 0;
        for (OverlayStrip* s : free) started += s->speed != 0;
        return started;
    }
    // The strips linked at entry 1 (sprite pairs; the draw-mode packet and
    // the raster lines not counted).
    u32 strips_drawn() const {
        u32 n = 0;
        for (u32 a : at_entry(ot_, 1))
            if (from32<PacketSprite>(a)->code == kSprite && from32<PacketSprite>(a)->xy.x == -160) ++n;
        return n;
    }
    static constexpr u8 kSprite = 0x64;

    TransitionSlot* slots_ = nullptr;
    Ptr32<TransitionSlot> saved_slots_;
    i16 saved_end_ = 0;
};

TEST_F(Overlay, Timeline) {
    std::vector<u32> start_frames;
    u32 most_before_181 = 0, most_after = 0;
    for (u32 frame = 1; frame <= 301; ++frame) {
        i32 result = 1;
        const u32 started = step(&result);
        ASSERT_EQ(result, 0) << frame;
        for (u32 i = 0; i < started; ++i) start_frames.push_back(frame);
        (frame < 181 ? most_before_181 : most_after) = std::max(frame < 181 ? most_before_181 : most_after, started);
        EXPECT_EQ(slots_[0].state != nullptr, frame >= 241) << frame;
        EXPECT_EQ(g_stage_end_state, frame >= 300 ? -1 : 0) << frame;
        if (frame < 61) {
            EXPECT_EQ(strips_drawn(), 0u) << frame;
        }
    }
    ASSERT_GE(start_frames.size(), 2u);
    EXPECT_EQ(start_frames[0], 61u);
    EXPECT_EQ(start_frames[1], 70u);
    EXPECT_EQ(most_before_181, 2u);
    EXPECT_EQ(most_after, 3u);
    EXPECT_EQ(slots_[0].type, 3);
    EXPECT_EQ(slots_[0].requested_frames, 60);
    EXPECT_EQ(slots_[0].layer, 1);
    EXPECT_EQ(slots_[1].state, nullptr);
    // Then -1 without touching anything.
    const u16 rand_state = g_rand_state;
    for (int i = 0; i < 3; ++i) {
        i32 result = 0;
        step(&result);
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(at_entry(ot_, 1).empty());
    }
    EXPECT_EQ(g_rand_state, rand_state);
    EXPECT_EQ(g_particle_overlay.frame, 301);
}

// Strips placed by hand (no spawns: the accumulator is well above zero),
// one update each: row 248 + m is off the bottom at once; row 255 wraps
// past 65,535 to the top when the speed is 256 or more.
TEST_F(Overlay, StripsFallAndLeaveAtTheBottom) {
    struct Case {
        u16 y, speed;
        bool drawn;
        i16 screen_y;
    };
    const Case cases[] = {
        {248 << 8, 128, false, 0}, {254 << 8, 300, false, 0}, {255 << 8, 255, false, 0},
        {255 << 8, 256, true, -120}, {100 << 8, 0x180, true, 101 - 120}, {230 << 8, 0x100, true, 111},
        {231 << 8, 0x100, false, 0},
    };
    for (const Case& c : cases) {
        particle_overlay_reset();
        g_particle_overlay.frame = 100;
        g_particle_overlay.accumulator = 1 << 20;
        OverlayStrip& s = g_particle_overlay.strips[5];
        s.life = 20;
        s.y = c.y;
        s.speed = c.speed;
        step();
        EXPECT_EQ(strips_drawn(), c.drawn ? 1u : 0u) << c.y << " " << c.speed;
        EXPECT_EQ(s.life, c.drawn ? 19 : 0) << c.y << " " << c.speed;
        if (!c.drawn) continue;
        const OverlaySpritePair& pair = s.sprites[g_packet_buffer_index & 1];
        EXPECT_EQ(pair.left.xy.y, c.screen_y);
        EXPECT_EQ(pair.right.xy.y, c.screen_y);
        EXPECT_EQ(pair.left.clut, pair.right.clut);
        // One of the eight palette rows 0x4430, 0x4470, ... 0x45F0.
        EXPECT_EQ(pair.left.clut & ~0x1C0, 0x4430);
        // The draw-mode packet (page 11) heads the strips.
        const std::vector<u32> at = at_entry(ot_, 1);
        ASSERT_GE(at.size(), 3u);
        EXPECT_EQ(word_at(at[at.size() - 3], 4), 0xE1000400u | 11);
    }
}

TEST_F(Overlay, SpawnsAreDroppedWhileEveryStripIsAlive) {
    for (OverlayStrip& s : g_particle_overlay.strips) {
        s.life = 50;
        s.y = 0;
        s.speed = 1;
    }
    g_particle_overlay.frame = 200;
    g_particle_overlay.rate = 140;
    g_particle_overlay.accumulator = -5000;
    step();
    for (const OverlayStrip& s : g_particle_overlay.strips) EXPECT_EQ(s.life, 49);
    EXPECT_GE(g_particle_overlay.accumulator, 0);
    EXPECT_LT(g_particle_overlay.accumulator, 1408);
    EXPECT_EQ(strips_drawn(), kOverlayStrips);
}

}  // namespace
