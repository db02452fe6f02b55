// The presentation kit: step scripts, the brightness flicker of a scaled
// sprite, the fade panel's timeline and the lattice task's life.
#include "game/frontend/presentation/presentation_kit.h"
#include <vector>
#include "game/runtime/sound_effects.h"
#include "tests/game/frontend/play_screen_fixture.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/bounded_wait.h"

namespace frontend_test {
namespace {

// A script is a flat run of 32-bit words, each step's address followed by its arguments. In the
// scripts below set takes three words, the first for x and the third for the brightness; wait, or
// and and take one; ramp and sound take two.
const u32 kSet = fn_addr32(&opening_step_set);
const u32 kOr = fn_addr32(&opening_step_or_flags);
const u32 kWait = fn_addr32(&opening_step_wait);
const u32 kRamp = fn_addr32(&opening_step_ramp);
const u32 kAnd = fn_addr32(&opening_step_and_flags);
const u32 kSound = fn_addr32(&opening_step_sound);

// Scripts live in static storage: cursors hold 32-bit addresses.
u32 g_script[16];
OpeningSprite g_sprite;
FadePanel g_panel;
const OpeningImageRow kImages[1] = {{0, 0, 16, 16, 0x4000, 0x0008}};

// Each test writes a script with start(), then steps it through run() for the script alone or
// through opening_sprite_step() for the whole sprite.
class PresentationKit : public PlayScreenTest {
protected:
    // Puts a script in g_script and sets the sprite up afresh to run it as script A, with no
    // script B. The array is zeroed first so that a zero word follows the last step and ends the
    // script, whatever a longer earlier script left there. The copy checks no bounds: the words
    // and their closing zero must fit in 16.
    void start(std::initializer_list<u32> words, i16 scale = 256, u8 brightness = 0) {
        std::fill(std::begin(g_script), std::end(g_script), 0u);
        std::copy(words.begin(), words.end(), g_script);
        static OpeningSpriteDescriptor d;
        d = {kSpriteTopLeft, brightness, 128, 0, 0, scale, Ptr32<const u32>(g_script), nullptr};
        g_sprite = {};
        opening_sprite_init(&g_sprite, &d, kImages);
    }
    // Runs script A once; 1 when it has ended.
    i32 run() { return opening_script_run(&g_sprite.a, &g_sprite); }
};

// A wait of n lets the next step act in run n + 1: with n = 0 x is set in run 1, with n = 5 in run
// 6.
TEST_F(PresentationKit, AWaitHoldsItsFramesAndZeroCostsNone) {
    for (u32 n : {0u, 1u, 5u}) {
        start({kWait, n, kSet, 7, 8, 9});
        i32 runs = 0;
        ASSERT_TRUE(test_support::wait_for("the script's set", 50, [] { return g_sprite.x == 7; }, [&] {
            run();
            ++runs;
        })) << n;
        EXPECT_EQ(runs, i32(n) + 1) << n;
        EXPECT_EQ(g_sprite.brightness, 9);
        // The run that set x had already reached the end, so this further run shows that an ended
        // script goes on answering 1.
        EXPECT_EQ(run(), 1) << "the script has ended";
    }
}

// The one-run steps act and hand on to the next step in the same run.
TEST_F(PresentationKit, OneRunStepsHandOnInTheirRun) {
    // Static, so that the hook below can write it without capturing anything.
    static i32 played;
    const SoundRequestHook saved = g_se_request_hook;
    g_se_request_hook = [](i32 bank, i32 program, SoundRequest request) {
        if (request == SoundRequest::kPlay) played = bank << 8 | program;
    };
    // Each script ends in the same set, whose 7 and 9 show that control got past the step under
    // test. The and case leaves 0x30 & 0xEF = 0x20; the sound case records 5 << 8 | 17 = 1297.
    struct Case {
        const char* what;
        std::vector<u32> words;
        u8 flags;
        i32 played;
    } cases[] = {
        {"set", {kSet, 1, 2, 3, kSet, 7, 8, 9}, 0, 0},
        {"or", {kOr, 0x10, kSet, 7, 8, 9}, 0x10, 0},
        {"and", {kOr, 0x30, kAnd, 0xEF, kSet, 7, 8, 9}, 0x20, 0},
        {"sound", {kSound, 5, 17, kSet, 7, 8, 9}, 0, 5 << 8 | 17},
    };
    for (const Case& c : cases) {
        played = 0;
        std::fill(std::begin(g_script), std::end(g_script), 0u);
        std::copy(c.words.begin(), c.words.end(), g_script);
        // The cursor is rewound by hand here, without opening_sprite_init, so the flags have to be
        // cleared by hand as well.
        g_sprite.a = {};
        g_sprite.a.script = Ptr32<const u32>(g_script);
        g_sprite.flags = 0;
        EXPECT_EQ(run(), 1) << c.what;
        EXPECT_EQ(g_sprite.x, 7) << c.what;
        EXPECT_EQ(g_sprite.brightness, 9) << c.what;
        EXPECT_EQ(g_sprite.flags, c.flags) << c.what;
        EXPECT_EQ(played, c.played) << c.what;
    }
    g_se_request_hook = saved;
}

// A ramp of n moves the brightness for n runs and sets the exact target in run n + 1. From 0 to
// 100 in 3 the levels are 33, 66 and 99, and the fourth run makes up the last 1.
TEST_F(PresentationKit, ARampHitsItsTargetOnRunNPlusOne) {
    struct Case {
        u32 target, n;
        std::vector<u8> levels;  // after each run
    } cases[] = {{100, 3, {33, 66, 99, 100}}, {128, 1, {128, 128}}, {0, 2, {32, 0, 0}}};
    for (const Case& c : cases) {
        // The ramp down to 0 starts from 64, the others from 0. The or step behind the ramp raises
        // the hidden flag, which marks the run in which the ramp hands on.
        start({kRamp, c.target, c.n, kOr, 1}, 256, c.target == 0 ? 64 : 0);
        for (size_t k = 0; k < c.levels.size(); ++k) {
            run();
            EXPECT_EQ(g_sprite.brightness, c.levels[k]) << c.target << " run " << k + 1;
            // The next step starts in the run that sets the target.
            EXPECT_EQ(g_sprite.flags & kOpeningHidden, k >= c.n ? 1 : 0) << c.target << " run " << k + 1;
        }
    }
}

// With a scale of 248 the drawn brightness alternates between the script's 128 and 128 * 248 / 256
// = 124, chosen by the parity of the packet buffer.
TEST_F(PresentationKit, AScaleBelow256FlickersBetweenTwoLevels) {
    start({kSet, 0, 0, 128}, 248);
    std::vector<u8> seen;
    for (i32 f = 0; f < 4; ++f) {
        tables();
        opening_sprite_step(&g_sprite);
        seen.push_back((g_packet_buffer_index & 1) ? 128 : 124);
        EXPECT_EQ(g_sprite.pair.brightness, seen.back()) << f;
    }
    // The expected levels come from the buffer index, so this makes sure that the index really
    // changed between frames and both levels were seen.
    EXPECT_NE(seen[0], seen[1]);
}

TEST_F(PresentationKit, AHiddenSpriteIsNotDrawnAndAnInactiveOneNotStepped) {
    start({kSet, 5, 6, 128, kOr, 1});
    tables();
    EXPECT_EQ(opening_sprite_step(&g_sprite) & 1, 0) << "script A has ended";
    EXPECT_TRUE(g_sprite.pair.flags & kSpriteHidden);
    // Script A is rewound to its start, so a step that still ran it would put 5 back in x.
    g_sprite.active = 0;
    g_sprite.a.script = Ptr32<const u32>(g_script);
    g_sprite.x = 0;
    opening_sprite_step(&g_sprite);
    EXPECT_EQ(g_sprite.x, 0);
}

// For n = 10 the grey stays short of 0xFF00 through step 10, reaches it on step 11 and keeps it on
// steps 12 and 13.
TEST_F(PresentationKit, AFadeIsFullOnStepNPlusOneAndHolds) {
    for (i32 n : {1, 10, 60}) {
        fade_panel_init(&g_panel);
        fade_panel_start_out(&g_panel, n);
        for (i32 k = 1; k <= n + 3; ++k) {
            tables();
            fade_panel_step(&g_panel);
            EXPECT_EQ(g_panel.grey == 0xFF00, k > n) << n << " step " << k;
        }
        EXPECT_EQ(g_panel.state, 11);
    }
    // A fade in ends at 0 on its step n + 1 and turns itself off.
    fade_panel_init(&g_panel);
    fade_panel_start_in(&g_panel, 10);
    for (i32 k = 1; k <= 11; ++k) {
        tables();
        fade_panel_step(&g_panel);
    }
    EXPECT_EQ(g_panel.grey, 0);
    EXPECT_EQ(g_panel.state, kFadeOff);
    tables();
    fade_panel_step(&g_panel);
    EXPECT_TRUE(is_end_tag(g_front_ot[4]) || ot_is_table_entry(g_front_ot[4])) << "nothing drawn once off";
}

// The panel has one quad for each of the two buffers, so a new mode takes two frames to reach
// both. The mask 0x60 keeps the blend bits of the page word: 0x20 adds, 0x40 subtracts.
TEST_F(PresentationKit, TheFadeModeIsWrittenForTwoFramesAndTheQuadLinkedAtEntry4) {
    fade_panel_init(&g_panel);
    fade_panel_start_white(&g_panel, 8);
    for (i32 k = 0; k < 2; ++k) {
        tables();
        fade_panel_step(&g_panel);
        EXPECT_EQ(page_for(4, &g_panel.quad[g_ot_buffer_index & 1]) & 0x60, 0x20) << "additive";
    }
    // Both quads are changed behind the panel's back. If the step still wrote its mode in the
    // third frame, the additive bits would return.
    fade_panel_set_mode(&g_panel, 0, kFadeSubtractive);
    fade_panel_set_mode(&g_panel, 1, kFadeSubtractive);
    tables();
    fade_panel_step(&g_panel);
    EXPECT_EQ(page_for(4, &g_panel.quad[g_ot_buffer_index & 1]) & 0x60, 0x40) << "no longer rewritten";
}

// The size runs from 0 at frame 0 to exactly 4096 at frame n, so growing in over 20 takes frames 0
// to 20.
TEST_F(PresentationKit, TheLatticeGrowsInOverNPlusOneFrames) {
    EXPECT_EQ(lattice_grow(0, 20), 0);
    EXPECT_LT(lattice_grow(19, 20), 4096);
    EXPECT_EQ(lattice_grow(20, 20), 4096);
    EXPECT_EQ(lattice_grow(0, 1), 0);
    EXPECT_EQ(lattice_grow(1, 1), 4096);
}

TEST_F(PresentationKit, TheLatticeTaskDrawsUntilStoppedAndFreesItsWork) {
    task_system_init();
    lattice_release_leftovers();  // an earlier lattice's work, its task killed
    // Counted after the leftovers are released; otherwise freeing them later would upset both
    // comparisons with this number.
    const int live = test_support::g_alloc_live;
    g_lattice_stop = 1;  // cleared by the task's start
    ASSERT_NE(task_create(kTaskCallScene, fn_addr32(&lattice_task_green), 0), nullptr);
    auto alive = [] {
        for (const Ptr32<TaskSlot>& slot : g_task_active)
            if (slot && slot->task_id == kTaskCallScene) return true;
        return false;
    };
    for (i32 f = 0; f < 30; ++f) {
        tables();
        task_run_all();
        task_tidy();
        // The first two frames are let pass. From the third on, the lattice must have something
        // linked at entry 4095 and hold exactly one allocation.
        if (f > 1) {
            EXPECT_FALSE(ot_is_table_entry(g_current_ot[4095]) || is_end_tag(g_current_ot[4095])) << f;
            EXPECT_EQ(test_support::g_alloc_live, live + 1) << f << ": its work";
        }
    }
    // The flag only asks the task to stop: it needs further frames to see it, free its work and
    // end, and is given at most four.
    g_lattice_stop = 1;
    i32 frames = 0;
    EXPECT_TRUE(test_support::wait_for("the lattice's end", 10, [&] { return !alive(); }, [&] {
        tables();
        task_run_all();
        task_tidy();
        ++frames;
    }));
    EXPECT_LE(frames, 4);
    EXPECT_EQ(test_support::g_alloc_live, live) << "its work went back to the heap";
}

}  // namespace
}  // namespace frontend_test
