// The boss-stage rings, beams, flashes and sparks of stages 12 and 16, run
// in the effect pool with the stage's copy of the effect library.
#include <gtest/gtest.h>

#include <set>

#include "game/enemies/shots/boss_effects.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "host/arena.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

constexpr u32 id(BossEffectRow row) { return stage_type_id(row); }

class BossEffects : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage12);
    }
    void TearDown() override {
        KindHarness::TearDown();
        host::arena_free(owner_);
    }
    template <class R>
    R* spawn_fx(BossEffectRow row) {
        EffectRecord* e = spawn_effect(id(row));
        EXPECT_NE(e, nullptr);
        return reinterpret_cast<R*>(e);
    }
    // What an owner keeps in its record, in 32-bit memory.
    struct Owner {
        LongVector base, a, b;
        u8 done, stop;
    };
    Owner* owner_ = new (host::arena_alloc(sizeof(Owner))) Owner{};
};

TEST_F(BossEffects, CopiesHaveEntriesOfTheirOwn) {
    test_support::expect_distinct_addresses({{"stage 12 effects", g_boss_effect_rows[kBossStage12]},
                                             {"stage 16 effects", g_boss_effect_rows[kBossStage16]}});
}

// The owner waiting on a beam's done flag sees it four frames after key 24.
TEST_F(BossEffects, ABeamSetsItsDoneFlagOnceReleased) {
    auto* beam = spawn_fx<BossBeamEffect>(kBossEffectWorldBeam);
    beam->base = &owner_->base;
    beam->length = 8192;
    beam->done = &owner_->done;
    effect_frame(25);  // keys 0..24
    EXPECT_EQ(beam->span.half_width, 0);
    EXPECT_EQ(owner_->done, 0);
    effect_frame(4);
    EXPECT_EQ(owner_->done, 0);
    effect_frame();
    EXPECT_EQ(owner_->done, 1);
    EXPECT_TRUE(effects(id(kBossEffectWorldBeam)).empty());
}

// The strike beam raises exactly one shock ring, on key 6 (its seventh run),
// where the beam starts.
TEST_F(BossEffects, TheStrikeBeamRaisesOneShockRingOnKey6) {
    owner_->base = {4096, -8192, 0};
    auto* beam = spawn_fx<BossBeamEffect>(kBossEffectStrikeBeam);
    beam->base = &owner_->base;
    beam->length = -65536;
    beam->done = &owner_->done;
    for (int run = 1; run <= 30; ++run) {
        effect_frame();
        EXPECT_EQ(effects(id(kBossEffectShockRing)).size(), run >= 7 ? 1u : 0u) << "run " << run;
    }
    const auto rings = effects(id(kBossEffectShockRing));
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0]->position[0], 4096);
    EXPECT_EQ(rings[0]->position[1], -8192);
}

// The shock ring's hit sphere spreads with the ring (6 a frame, 128 / 5
// world units each) over its first 80 frames, then stays where it was.
TEST_F(BossEffects, TheShockRingHurtsAsItSpreadsForEightyFrames) {
    auto* ring = spawn_fx<BossShockRingEffect>(kBossEffectShockRing);
    struct Case {
        i32 runs, radius;
    } cases[] = {{1, 6 * 128 / 5}, {10, 60 * 128 / 5}, {80, 480 * 128 / 5}, {100, 480 * 128 / 5}};
    i32 done = 0;
    for (const Case& c : cases) {
        effect_frame(u32(c.runs - done));
        done = c.runs;
        EXPECT_EQ(ring->ring.radius, c.runs * 6) << c.runs;  // its first run is its init's frame
        EXPECT_EQ(ring->shape.sphere.radius, c.radius) << c.runs;
        EXPECT_EQ(ring->shape.sphere.radius2, i32(i64(c.radius) * c.radius >> 10)) << c.runs;
    }
}

TEST_F(BossEffects, ACrashRingWithDelay5IsFirstDrawnOnItsSixthRun) {
    auto* ring = spawn_fx<CrashRingEffect>(kBossEffectCrashRing);
    boss_crash_ring_set_delay(&ring->header, 5);
    effect_frame(5);
    EXPECT_EQ(ring->ring.radius, 256);
    EXPECT_EQ(ring->timer, 0);
    effect_frame();
    EXPECT_EQ(ring->ring.radius, 300);
    EXPECT_EQ(ring->timer, 1);
    // 37 draws, then the delayed release: the end state frees the
    // instance on its fourth run.
    effect_frame(36 + 1 + 3);
    EXPECT_FALSE(effects(id(kBossEffectCrashRing)).empty());
    effect_frame();
    EXPECT_TRUE(effects(id(kBossEffectCrashRing)).empty());
}

TEST_F(BossEffects, TheGroundWaveIsRedOnlyAtTheTopRank) {
    for (const u16 rank : {255, 256}) {
        SCOPED_TRACE(rank);
        g_rank = rank;
        auto* wave = spawn_fx<GroundWaveEffect>(kBossEffectGroundWave);
        effect_frame(60);
        const u32 c = wave->colors[g_packet_buffer_index ^ 1];  // the buffer drawn last
        const u32 r = c & 0xFF, g = (c >> 8) & 0xFF;
        EXPECT_EQ(r, u32((120 - 59) * 255 / 90));
        EXPECT_EQ(g, rank == 256 ? 0u : r);
        wave->header.state = nullptr;
    }
}

// Rate 1,024 gives one spark every fourth frame; 8,192 two a frame, of
// which only the first can be silent. The stop flag ends it.
TEST_F(BossEffects, SparksAtTheOwnersRateUntilStopped) {
    owner_->a = {0, 0, 0};
    owner_->b = {32768, 0, 0};
    auto* s = spawn_fx<SparkSpawnerEffect>(kBossEffectSparks);
    s->end_a = &owner_->a;
    s->end_b = &owner_->b;
    s->stop = &owner_->stop;
    s->rate = 1024;
    s->spread = 64;
    s->threshold = 4096;  // all sparks of effect 21
    s->scale = 0;
    s->parameter = 2048;
    // Sparks seen, by slot and serial (each lives a few frames).
    std::set<u32> seen;
    auto run = [&](u32 frames) {
        for (u32 i = 0; i < frames; ++i) {
            effect_frame();
            for (const EffectRecord* e : effects(kEffectExplosionSprite2)) seen.insert(u32(e->slot) << 16 | e->serial);
        }
        return seen.size();
    };
    EXPECT_EQ(run(8), 2u);
    s->rate = 8192;
    EXPECT_EQ(run(1), 4u);
    owner_->stop = 1;
    effect_frame();
    EXPECT_TRUE(effects(id(kBossEffectSparks)).empty());
}

// Released, the marker keeps pulsing at least 31 frames, until the pulse
// crosses a half-turn boundary; released before its pulse began, it still
// ends.
TEST_F(BossEffects, TheTargetMarkerFadesOnAHalfTurnOfItsPulse) {
    struct Case {
        u32 frames_before_stop;
        u32 runs_after_stop;  // until it has ended
    };
    // Pulse 256 a frame from frame 31. Stopped after 40 frames (pulse
    // 2,304): 31 fading frames to 10,240, then on until the next step
    // crosses 12,288. Stopped after 10 (no pulse yet): 31 frames to 7,936,
    // and the next step crosses 8,192. The end state installed then ends it
    // on the frame after.
    for (const Case c : {Case{40, 40}, Case{10, 33}}) {
        SCOPED_TRACE(c.frames_before_stop);
        owner_->stop = 0;
        owner_->base = {0, 0, 0};
        auto* m = spawn_fx<TargetMarkerEffect>(kBossEffectTargetMarker);
        m->stop = &owner_->stop;
        effect_frame(c.frames_before_stop);
        owner_->stop = 1;
        effect_frame(c.runs_after_stop - 1);
        EXPECT_FALSE(effects(id(kBossEffectTargetMarker)).empty());
        effect_frame();
        EXPECT_TRUE(effects(id(kBossEffectTargetMarker)).empty());
    }
}

// An owner that ends first detaches its effects: the beam finishes where
// the owner last was without writing the flag, the sparks stop.
TEST_F(BossEffects, DetachedEffectsNoLongerReadTheirOwner) {
    owner_->base = {1000, 2000, 3000};
    auto* beam = spawn_fx<BossBeamEffect>(kBossEffectWorldBeam);
    beam->base = &owner_->base;
    beam->done = &owner_->done;
    auto* sparks = spawn_fx<SparkSpawnerEffect>(kBossEffectSparks);
    sparks->end_a = &owner_->a;
    sparks->end_b = &owner_->b;
    sparks->stop = &owner_->stop;
    effect_frame(3);
    boss_effect_detach(&beam->header);
    boss_effect_detach(&sparks->header);
    owner_->base = {-1, -1, -1};  // the owner's record is gone
    effect_frame();
    EXPECT_EQ(beam->ends.start.x, 1000);
    EXPECT_TRUE(effects(id(kBossEffectSparks)).empty());
    effect_frame(40);
    EXPECT_TRUE(effects(id(kBossEffectWorldBeam)).empty());
    EXPECT_EQ(owner_->done, 0);
}

}  // namespace
