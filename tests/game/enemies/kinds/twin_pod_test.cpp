// The twin-pod of stage 5: its shots while swooping and hovering, the
// crash that is not tallied when it falls off the screen, the generator's
// side, and the beams it keeps.
#include <gtest/gtest.h>

#include "game/enemies/kinds/enemy_twin_pod.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "tests/support/kind_harness.h"

namespace {

class TwinPod : public test_support::KindHarness {
protected:
    void files() {
        stage(kStage5);
        model_entries(kTwinPodModelFile, {{kTwinPodBodyEntry, 1}, {kTwinPodPodEntry, 1}});
    }
    // At a depth of its own (else from the side edge).
    TwinPodRecord* pod(u32 parameter = 0, LongVector at = {0, 0, -8192}) {
        files();
        auto* p = spawn<TwinPodRecord>(kind_type_id(kTwinPodRows[kTwinPodStage5]), at, parameter);
        frame();
        return p;
    }
    // Frames with the pod held on screen.
    void on_screen(TwinPodRecord* p, u32 n) {
        for (u32 i = 0; i < n && alive(p); ++i) {
            screen_at(&p->target, 0, 0);
            frame();
        }
    }
};

// One shot (type 6) at swoop frame 60; while hovering up to shot_count
// more, only from rank 64.
TEST_F(TwinPod, ShotsWhileSwoopingAndHovering) {
    struct Case {
        u16 rank;
        i16 hover_shots;
    } cases[] = {{63, 0}, {64, 2}, {128, 3}};
    for (const Case& c : cases) {
        g_rank = c.rank;
        TwinPodRecord* p = pod(1, {-40000, -20000, -8192});  // on screen at frame 60
        EXPECT_EQ(p->shot_count, i16(((c.rank - 1) >> 6) + 2));
        on_screen(p, 60);
        EXPECT_EQ(shots(6).size(), 0u);
        on_screen(p, 1);
        EXPECT_EQ(shots(6).size(), 1u);
        ASSERT_TRUE(frames_until("the hover", 2000,
                                 [&] { return !alive(p) || p->header.state == enemy_twin_pod_state_hover; },
                                 [&] { on_screen(p, 1); })) << c.rank;
        ASSERT_EQ(p->header.state.get(), enemy_twin_pod_state_hover) << c.rank;
        const i16 count = p->shot_count;
        i32 hover = 0;
        ASSERT_TRUE(frames_until("the leave", 400, [&] { return p->header.state != enemy_twin_pod_state_hover; }, [&] {
            on_screen(p, 1);
            ++hover;
        })) << c.rank;
        EXPECT_EQ(hover, 301) << c.rank;  // timers 1-301 (timer 0 ran in the dive's last frame)
        EXPECT_EQ(p->header.state.get(), enemy_twin_pod_state_leave) << c.rank;
        // (Off the visible screen by now, the shots themselves may not
        // come: the count tells what was fired.)
        EXPECT_EQ(count - p->shot_count, i16(c.hover_shots)) << c.rank;
    }
}

// Destroyed, it tumbles 49 frames and bursts; falling off the screen while
// it tumbles ends it untallied.
TEST_F(TwinPod, CrashLeavingTheScreenIsNotTallied) {
    TwinPodRecord* p = pod(1);
    on_screen(p, 10);
    lock_hit(&p->target, kTwinPodHitPoints + 1);
    frame();
    EXPECT_EQ(p->header.state.get(), enemy_twin_pod_state_crash);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    screen_at(&p->target, 0, 200);
    frame(3);
    EXPECT_FALSE(alive(p));
    EXPECT_EQ(g_enemy_tallies.escaped, 0);

    p = pod(1);
    on_screen(p, 10);
    shot_hit(&p->shape, kTwinPodHitPoints + 1);
    frame();
    i32 frames = 1;
    ASSERT_TRUE(frames_until("the crash's end", 600,
                             [&] { return !alive(p) || p->header.state != enemy_twin_pod_state_crash; }, [&] {
                                 screen_at(&p->target, 0, 0);
                                 frame();
                                 ++frames;
                             }));
    EXPECT_EQ(frames, 50);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_shots, 1);
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
}

// A lethal lock crashes it in each of its flight states; a carrier wears
// its colours on both buffers, body and pods.
TEST_F(TwinPod, AKillInEveryStateAndTheCarriersColours) {
    for (ObjectState* state : {enemy_twin_pod_state_swoop, enemy_twin_pod_state_dive, enemy_twin_pod_state_hover,
                               enemy_twin_pod_state_leave}) {
        TwinPodRecord* p = pod(1);
        p->header.state = state;
        screen_at(&p->target, 0, 0);
        lock_hit(&p->target, kTwinPodHitPoints + 1);
        frame();
        EXPECT_EQ(p->header.state.get(), enemy_twin_pod_state_crash);
    }
    files();
    model_entries(kTwinPodModelFile,
                  {{.entry = kTwinPodBodyEntry, .objects = 1, .clut = 0x413D}, {.entry = kTwinPodPodEntry, .objects = 1, .clut = 0x413D}});
    auto* p = spawn<TwinPodRecord>(kind_type_id(kTwinPodRows[kTwinPodStage5]), {0, 0, -8192}, 1 | 0x10000000u);
    frame();
    for (const ModelInstance& m : p->models)
        for (u32 b = 0; b < 2; ++b) {
            const std::vector<u16> cluts = packet_cluts(m, b);
            ASSERT_FALSE(cluts.empty());
            for (u16 c : cluts) EXPECT_EQ(c, 0x41BD) << b;
        }
}

// A positive side choice: children at the left edge, swooping with side
// +1; 0: the right edge, side -1. A count of 13 spawns nothing.
TEST_F(TwinPod, GeneratorSides) {
    struct Case {
        u32 parameter;
        i16 side;
        size_t children;
    } cases[] = {{1 | 2 << 8 | 1 << 16, 1, 2}, {1 | 2 << 8, -1, 2}, {1 | 13 << 8 | 1 << 16, 0, 0}};
    for (const Case& c : cases) {
        files();
        spawn(kind_generator_id(kTwinPodRows[kTwinPodStage5]), {}, c.parameter, 1);
        frame(4);
        const auto children = enemies(kind_type_id(kTwinPodRows[kTwinPodStage5]));
        ASSERT_EQ(children.size(), c.children) << std::hex << c.parameter;
        for (EnemyRecord* e : children) {
            const auto* p = reinterpret_cast<TwinPodRecord*>(e);
            EXPECT_EQ(p->side, c.side);
            if (c.side > 0) EXPECT_LT(e->position[0], 0);
            else EXPECT_GT(e->position[0], 0);
        }
    }
}

// Both beams come from the effect pool (slot 0 is a slot like any other).
TEST_F(TwinPod, KeepsItsBeams) {
    TwinPodRecord* p = pod(1);
    EXPECT_GE(p->beams[0].slot, 0);
    EXPECT_GE(p->beams[1].slot, 0);
    EXPECT_NE(p->beams[0].slot, p->beams[1].slot);
}

}  // namespace
