// Stage 15's funnel beam: the spawner's two funnels, the fan's growth, the
// harmful window, the stop request and the beam sound, and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/enemies/shots/stage15_funnel.h"
#include "game/runtime/display.h"
#include "game/runtime/sound_effects.h"
#include "tests/support/kind_harness.h"
#include "tests/support/listed_heap_fake.h"

namespace {

constexpr u32 kSpawner = stage_type_id(kFunnelSpawnerRow), kFunnel = stage_type_id(kFunnelRow);

struct Sound {
    i32 bank, program;
    bool stop;
    u32 frame;
    bool operator==(const Sound&) const = default;
};
std::vector<Sound>* g_heard = nullptr;
u32 g_frame_now = 0;

class Funnel : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage15);
        g_funnel_sound_users = 0;
        g_frame_now = 0;
        g_heard = &heard_;
        saved_hook_ = g_se_request_hook;
        g_se_request_hook = [](i32 bank, i32 program, SoundRequest r) {
            g_heard->push_back({bank, program, r == SoundRequest::kStop, g_frame_now});
        };
    }
    void TearDown() override {
        g_se_request_hook = saved_hook_;
        g_heard = nullptr;
        KindHarness::TearDown();
    }
    // A spawner at the playfield's centre pointing along +x, with the stop
    // byte (null: none).
    FunnelSpawnerEffect* spawner(const u8* stop = nullptr) {
        auto* s = reinterpret_cast<FunnelSpawnerEffect*>(spawn_effect(kSpawner));
        EXPECT_NE(s, nullptr);
        s->position[0] = -24576;
        s->handed_on = 77;
        s->angle = 0;
        s->stop = stop;
        return s;
    }
    static std::vector<FunnelEffect*> funnels() {
        std::vector<FunnelEffect*> out;
        for (EffectRecord* e : effects(kFunnel)) out.push_back(reinterpret_cast<FunnelEffect*>(e));
        return out;
    }
    // One effect frame on fresh tables; the gouraud quads linked.
    u32 step() {
        clear_ordering_table_reversed(g_current_ot, kSceneOtSize);
        ++g_frame_now;
        effect_frame();
        u32 quads = 0;
        for (i32 e = 0; e < kSceneOtSize; ++e)
            for (u32 a = g_current_ot[e]; !is_end_tag(a) && !ot_is_table_entry(a); a = *from32<u32>(a))
                if (from32<PrimitivePacket>(a)->code == 0x3A) ++quads;
        return quads;
    }

    std::vector<Sound> heard_;
    SoundRequestHook saved_hook_ = nullptr;
};

TEST_F(Funnel, TheSpawnerLaunchesTwoFunnelsAndEnds) {
    const u8* stop = fake_owner<u8>();
    FunnelSpawnerEffect* s = spawner(stop);
    step();
    EXPECT_FALSE(alive(s));
    const std::vector<FunnelEffect*> f = funnels();
    ASSERT_EQ(f.size(), 2u);
    const i16 rows[2][4] = {{4096, 128, 1, 1}, {4096, 192, 0, 0}};
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(f[i]->position[0], -24576);
        EXPECT_EQ(f[i]->handed_on, 77);
        EXPECT_EQ(f[i]->stop.get(), stop);
        EXPECT_EQ(f[i]->start_radius, rows[i][0]);
        EXPECT_EQ(f[i]->end_radius, rows[i][1]);
        EXPECT_EQ(f[i]->spare, rows[i][2]);
        EXPECT_EQ(f[i]->harmful, rows[i][3]);
    }
    // Only the harmful one starts the sound.
    EXPECT_EQ(heard_, (std::vector<Sound>{{10, 7, false, 1}}));
    EXPECT_EQ(g_funnel_sound_users, 1);
}

// The fan opens by four segments a frame up to 24 (two quads a segment and
// funnel), and the harmful funnel submits its hulls only at timers 36-124.
TEST_F(Funnel, TheFanGrowsAndHurtsOnlyAtFullStrength) {
    const int live = test_support::g_alloc_live;
    spawner();
    std::vector<u32> segments;
    std::vector<i32> radii;
    std::vector<u32> harmful_timers;
    for (u32 frame = 0; frame < 160; ++frame) {
        const i32 timer = funnels().empty() ? 0 : funnels()[0]->timer;
        const u32 quads = step();
        if (frame < 8) segments.push_back(quads / 4);
        if (frame < 4) radii.push_back(funnels()[0]->radius);
        if (g_shape_buffer.used > 0) harmful_timers.push_back(u32(timer));
    }
    EXPECT_EQ(segments, (std::vector<u32>{1, 5, 9, 13, 17, 21, 24, 24}));
    // It narrows from 4,096 toward its end radius, 128: r = 4,096 - 3,968 k /
    // (k + 4,096), k growing by 1,024 a frame.
    EXPECT_EQ(radii, (std::vector<i32>{4096, 3303, 2774, 2396}));
    ASSERT_FALSE(harmful_timers.empty());
    EXPECT_EQ(harmful_timers.front(), 36u);
    EXPECT_EQ(harmful_timers.back(), 124u);
    EXPECT_EQ(harmful_timers.size(), 89u);
    // Gone after timer 151 with the sound released at 125.
    EXPECT_TRUE(funnels().empty());
    EXPECT_EQ(test_support::g_alloc_live, live) << "both blocks of both funnels freed";
    EXPECT_EQ(heard_.size(), 2u);
    EXPECT_EQ(heard_.back(), (Sound{10, 7, true, 1 + 125}));
    EXPECT_EQ(g_funnel_sound_users, 0);
}

// At full strength the harmful funnel's four hulls lie end to end along
// its direction, 610 geometry units apart from its position, each turned
// with it (here a quarter turn: along +y); hull 0 is the narrow one.
TEST_F(Funnel, ItsHullsLieEndToEndAlongTheBeam) {
    FunnelSpawnerEffect* s = spawner();
    s->position[0] = 3200;
    s->position[1] = -6400;
    s->position[2] = 9600;
    s->angle = 1024;
    for (int i = 0; i < 40; ++i) step();
    FunnelEffect* f = funnels()[0];
    ASSERT_EQ(f->harmful, 1);
    std::vector<const CollisionShape*> submitted;
    for (u32 at = 0; at < g_shape_buffer.used; at += kShapeEntrySizes[submitted.back()->type]) {
        u32 address;
        std::memcpy(&address, g_shape_buffer.bytes + at, 4);
        submitted.push_back(from32<const CollisionShape>(address));
    }
    ASSERT_EQ(submitted.size(), kFunnelHulls);
    for (u32 j = 0; j < kFunnelHulls; ++j) {
        SCOPED_TRACE(j);
        const FunnelHull& h = f->hulls[j];
        EXPECT_EQ(submitted[j], &h.shape);
        EXPECT_EQ(h.transform.t[0], 100);
        EXPECT_EQ(h.transform.t[1], -200 + 610 * i32(j));
        EXPECT_EQ(h.transform.t[2], 300);
        EXPECT_EQ(h.transform.m[0][0], 0);
        EXPECT_EQ(h.transform.m[1][0], 4096) << "its x axis turned onto +y";
    }
}

// Each row's colour is split between red and green by the fan's width
// (more red as it narrows toward its end radius), darkens toward the tip
// (black at the last row) and, from timer 120, fades to black over 32
// frames.
TEST_F(Funnel, ItsColoursSplitByWidthAndFadeOut) {
    spawner();
    for (int i = 0; i < 118; ++i) step();
    FunnelEffect* f = funnels()[0];
    for (i32 timer = 118; timer < 152; ++timer) {
        SCOPED_TRACE(timer);
        ASSERT_EQ(f->timer, timer);
        step();
        const FunnelPacket(&drawn)[kFunnelSegments][2] = f->packets->segments[g_packet_buffer_index ^ 1];
        const PacketG4& root = drawn[0][0].quad;
        const i32 fade = timer < 120 ? 4096 : (152 - timer) * 4096 / 32;
        const i32 w0 = u8((f->end_radius * 256) / (f->end_radius + f->radius));
        EXPECT_EQ(root.r, (w0 * fade) >> 12);
        EXPECT_EQ(root.g, ((128 - w0) * fade) >> 12);
        EXPECT_EQ(root.b, 0);
        const PacketG4& tip = drawn[kFunnelSegments - 1][0].quad;
        EXPECT_EQ(tip.rgb2.r + tip.rgb2.g, 0);
        EXPECT_GT(root.r, root.g) << "narrowed toward its end radius";
    }
}

// A stop request jumps to the fade: no more harm, the sound released six
// frames after the request; the fade's 32 frames, then the end frees the
// blocks and the record goes.
TEST_F(Funnel, AStopRequestFadesAtOnce) {
    u8& stop = *fake_owner<u8>();
    spawner(&stop);
    for (int i = 0; i < 50; ++i) step();
    EXPECT_GT(g_shape_buffer.used, 0u);
    stop = 1;
    step();
    const u32 request = g_frame_now;
    EXPECT_EQ(g_shape_buffer.used, 0u);
    for (FunnelEffect* f : funnels()) {
        EXPECT_EQ(f->timer, 120);
        EXPECT_EQ(f->stopped, 1);
        EXPECT_EQ(f->stop.get(), nullptr);
    }
    ASSERT_TRUE(frames_until("the funnels' end", 40, [&] { return funnels().empty(); }, [&] { step(); }));
    EXPECT_EQ(heard_.back(), (Sound{10, 7, true, request + 6}));
    EXPECT_EQ(g_frame_now, request + 34);
}

// Two beams at once share the sound: it stops with the last harmful funnel.
TEST_F(Funnel, TheSoundStopsWithTheLastHarmfulFunnel) {
    spawner();
    for (int i = 0; i < 10; ++i) step();
    spawner();
    for (int i = 0; i < 200; ++i) step();
    std::vector<u32> stops;
    for (const Sound& s : heard_)
        if (s.stop) stops.push_back(s.frame);
    EXPECT_EQ(stops, (std::vector<u32>{1 + 10 + 125}));
    EXPECT_EQ(g_funnel_sound_users, 0);
}

TEST_F(Funnel, AFailedAllocationEndsTheFunnelQuietly) {
    for (u32 k : {1u, 2u}) {
        stage(kStage15);
        heard_.clear();
        g_funnel_sound_users = 0;
        spawner();
        // The first funnel's packet block (k = 1) or hull block (k = 2).
        fail_allocation(k);
        const int live = test_support::g_alloc_live;
        step();
        EXPECT_EQ(test_support::g_alloc_live, live + 2) << "only the other funnel's blocks";
        EXPECT_EQ(funnels().size(), 1u) << k;
        EXPECT_EQ(funnels()[0]->harmful, 0) << k;
        EXPECT_TRUE(heard_.empty()) << k;
        EXPECT_EQ(g_funnel_sound_users, 0) << k;
    }
}

TEST_F(Funnel, TheOwnersEndDetachesItsFunnels) {
    u8* stops = fake_owner<u8[4]>()[0];
    spawner(&stops[1]);
    step();
    effect_funnels_detach(stops, 1);  // not this byte
    EXPECT_EQ(funnels()[0]->stop.get(), &stops[1]);
    effect_funnels_detach(stops, 4);
    for (FunnelEffect* f : funnels()) {
        EXPECT_EQ(f->stop.get(), nullptr);
        EXPECT_EQ(f->timer, 119);
    }
}

}  // namespace
