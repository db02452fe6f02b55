// Effects their owners steer frame by frame: the handle-driven flashes and
// rings, the hit and chain markers, and the particle burst.
#include <algorithm>
#include "game/play/effects/flash_effects.h"
#include "game/play/effects/hit_effects.h"
#include "game/play/effects/particle_burst.h"
#include "game/play/gauges/feedback.h"
#include "tests/support/copies.h"
#include "tests/support/play_effects_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

using namespace play_test;

class HandleEffects : public PlayTest {};

const LongVector kOrigin{0, 0, 0};
const u8 kWhite[3] = {255, 255, 255};

// A ribbon keeps N - 1 segments at most: one segment never draws a quad.
TEST_F(HandleEffects, RibbonTrailKeepsFewerQuadsThanSegments) {
    for (auto [segments, most] : {std::pair{1u, 0u}, std::pair{4u, 3u}, std::pair{16u, 15u}}) {
        ObjectHandle h{};
        spawn_effect_type6(&h, u16(segments));
        effect_frame();  // the entry
        u32 widest = 0;
        const u8 colour[4] = {200, 100, 50, 0};
        for (i32 f = 0; f < 30; ++f) {
            const i32 a[4] = {f * 8, 0, 0, 0}, b[4] = {f * 8, 40, 0, 0};
            EXPECT_EQ(effect6_set(&h, a, colour, b, colour, 0), 1);
            EXPECT_EQ(effect6_set(&h, a, colour, b, colour, 0), 0) << "once a frame";
            effect_frame();
            widest = std::max(widest, linked_of_kind(PacketKind::G4));
            EXPECT_EQ(linked_of_kind(PacketKind::DRAW_MODE), 1u);
        }
        EXPECT_EQ(widest, most) << segments;
        // Without new pairs the trail shrinks by one quad a frame, then ends.
        for (u32 left = most; left-- > 0;) {
            effect_frame();
            EXPECT_EQ(linked_of_kind(PacketKind::G4), left) << segments;
        }
        effect_frame();
        effect_frame();
        EXPECT_EQ(effect_from_handle(&h), nullptr) << segments;
    }
}

// Newer edges are brighter: colour x (count + 1 - k) / N and x (count - k) / N.
TEST_F(HandleEffects, RibbonTrailFadesTowardItsTail) {
    ObjectHandle h{};
    spawn_effect_type6(&h, 4);
    effect_frame();
    const u8 a[4] = {200, 100, 40, 0}, b[4] = {0, 0, 0, 0};
    for (i32 f = 0; f < 5; ++f) {
        const i32 p[4] = {f * 8, 0, 0, 0};
        effect6_set(&h, p, a, p, b, 0);
        effect_frame();
    }
    auto* e = reinterpret_cast<RibbonTrailEffect*>(effect_from_handle(&h));
    ASSERT_EQ(e->count, 3);
    const PacketG4& newest = e->quads[0][0];
    EXPECT_EQ(newest.r, 200);        // (3 + 1) / 4
    EXPECT_EQ(newest.rgb2.r, 150);   // 3 / 4
    const PacketG4& oldest = e->quads[0][2];
    EXPECT_EQ(oldest.r, 100);
    EXPECT_EQ(oldest.rgb2.r, 50);
    // All six components 0: nothing is drawn, the trail still runs.
    const i32 p[4] = {0, 0, 0, 0};
    effect6_set(&h, p, b, p, b, 0);
    EXPECT_EQ(effect_frame(), 0u);
    EXPECT_NE(effect_from_handle(&h), nullptr);
}

// Each handle-driven effect lives exactly while its owner sets it; a stale
// handle or a second set in a frame is refused.
TEST_F(HandleEffects, SetEffectsLiveWhileTheirOwnerSetsThem) {
    struct Case {
        const char* name;
        void (*spawn)(ObjectHandle*);
        i32 (*set)(ObjectHandle*);
        u32 packets;  // a drawn frame's packets
    } cases[] = {
        {"light cone", [](ObjectHandle* h) { spawn_effect_type5(h); },
         [](ObjectHandle* h) {
             const i16 s[2] = {0, 0};
             return effect5_set(h, &kOrigin, 0, kWhite, s, 0, 0);
         },
         2},
        {"beam quad", [](ObjectHandle* h) { spawn_effect_type7(h, kWhite, -1, 0, 0, 0); },
         [](ObjectHandle* h) { return effect7_set(h, &kOrigin, &g_identity_matrix, 0); }, 2},
        {"energy ring", [](ObjectHandle* h) { spawn_effect_type25(h, kWhite, 4096, 1); },
         [](ObjectHandle* h) { return effect25_set(h, &kOrigin, &g_identity_matrix, 0); }, 16},
        {"charge glow", [](ObjectHandle* h) { spawn_effect_type27(h, 0x12); },
         [](ObjectHandle* h) { return effect27_set(h, &kOrigin, 0, 0); }, 1},
    };
    for (const Case& c : cases) {
        ObjectHandle h{};
        c.spawn(&h);
        ASSERT_GE(h.slot, 0) << c.name;
        effect_frame();  // the entry draws nothing
        for (int f = 0; f < 10; ++f) {
            EXPECT_EQ(c.set(&h), 1) << c.name;
            EXPECT_EQ(c.set(&h), 0) << c.name;
            EXPECT_EQ(effect_frame(), c.packets) << c.name << " " << f;
        }
        EXPECT_EQ(effect_frame(), 0u) << c.name;
        effect_frame();
        EXPECT_EQ(effect_from_handle(&h), nullptr) << c.name;
        EXPECT_EQ(c.set(&h), 0) << c.name;
    }
}

TEST_F(HandleEffects, ChargeGlowCountsItsChargerOnce) {
    struct Case {
        u8 style;
        u8 targetable;
        bool created;
        i16 counted;
    } cases[] = {
        {0x03, 1, true, 1},   // kind 0 while player 1 is targetable
        {0x03, 0, false, 0},  // kind 0 while no player is
        {0x13, 0, true, 1},   // kind 1 always
        {0x83, 0, true, 0},   // kind bit 3: the charge sound is left alone
    };
    for (const Case& c : cases) {
        g_charge_sound.chargers = 0;
        g_players_targetable = c.targetable;
        ObjectHandle h{};
        spawn_effect_type27(&h, c.style);
        ASSERT_EQ(h.slot >= 0, c.created) << int(c.style);
        if (!c.created) continue;
        effect_frame();
        EXPECT_EQ(g_charge_sound.chargers, c.counted) << int(c.style);
        for (int f = 0; f < 3; ++f) {
            effect27_set(&h, &kOrigin, 4096, 0);
            effect_frame();
        }
        effect_frame();  // not set: it ends and lowers the count
        EXPECT_EQ(g_charge_sound.chargers, 0) << int(c.style);
        effect_frame();
        effect_frame();
        EXPECT_EQ(g_charge_sound.chargers, 0) << int(c.style);
    }
}

// Mode 0 grows for 5 frames and shrinks away in 9 even while set; a
// nonzero mode pulses on until its owner stops.
TEST_F(HandleEffects, EnergyRingOfModeZeroEndsByItself) {
    for (auto [mode, drawn] : {std::pair{u8(0), 14u}, std::pair{u8(1), 60u}}) {
        ObjectHandle h{};
        spawn_effect_type25(&h, kWhite, 0, mode);
        effect_frame();
        u32 frames = 0;
        for (int f = 0; f < 60 && effect_from_handle(&h); ++f) {
            effect25_set(&h, &kOrigin, &g_identity_matrix, 0);
            if (effect_frame()) ++frames;
        }
        EXPECT_EQ(frames, drawn) << int(mode);
        if (mode) {
            auto* e = reinterpret_cast<EnergyRingEffect*>(effect_from_handle(&h));
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->phase, 3);
        }
    }
}

// ---- Markers ------------------------------------------------------------------------

HitMarkerEffect* marker(const ObjectHandle& h) { return reinterpret_cast<HitMarkerEffect*>(effect_from_handle(&h)); }

TEST_F(HandleEffects, HitMarkerHoldsItsSizeWhileHitAndFadesAfter) {
    ObjectHandle h{kNoSlot, 0};
    for (int f = 0; f < 10; ++f) {
        hit_marker_update(&h, 0, 0, 800);
        effect_frame();
        EXPECT_EQ(marker(h)->size, 800) << f;
        EXPECT_EQ(linked_of_kind(PacketKind::FT4), 1u);
    }
    const ObjectHandle first = h;
    effect_frame();  // a frame without a hit starts the fade
    const i32 faded = marker(first)->size;
    EXPECT_LT(faded, 800);
    // A new hit now makes a new marker; the fading one goes on shrinking.
    hit_marker_update(&h, 0, 0, 800);
    EXPECT_NE(h.slot, first.slot);
    effect_frame();
    EXPECT_LT(marker(first)->size, faded);
    EXPECT_EQ(marker(h)->size, 800);
    EXPECT_EQ(linked_of_kind(PacketKind::FT4), 2u);
    ASSERT_TRUE(test_support::wait_for("the first marker's end", 40, [&] { return !marker(first); }, [&] {
        effect_frame();
    }));
    EXPECT_EQ(marker(first), nullptr);
}

// Two hits in a frame count twice and draw once; the v range follows the
// count mod 4.
TEST_F(HandleEffects, HitMarkerCountsEveryHit) {
    ObjectHandle h{kNoSlot, 0};
    hit_marker_update(&h, 0, 0, 800);  // count 1
    effect_frame();
    hit_marker_update(&h, 0, 0, 800);
    hit_marker_update(&h, 0, 0, 800);  // count 3
    effect_frame();
    EXPECT_EQ(linked_of_kind(PacketKind::FT4), 1u);
    HitMarkerEffect* e = marker(h);
    EXPECT_EQ(e->hits, 3);
    EXPECT_EQ(e->quads[0].uv0.v, 0xC0);
    EXPECT_EQ(e->quads[0].uv2.v, 0xC0 + 0x17);
    // Moving sideways spins it, by the x distance.
    hit_marker_update(&h, 300, 0, 800);
    effect_frame();
    EXPECT_EQ(i16(e->header.angles[0]), 300);
}

TEST_F(HandleEffects, ChainMarkerEndsTheFrameAfterItsLastHit) {
    ObjectHandle h{kNoSlot, 0};
    EffectRecord* e = chain_marker_update(&h, 0, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(effect_frame(), 1u);
    EXPECT_EQ(effect_frame(), 0u);
    effect_frame();
    EXPECT_EQ(effect_from_handle(&h), nullptr);
    // Updated every frame it stays.
    ObjectHandle k{kNoSlot, 0};
    for (int f = 0; f < 5; ++f) {
        EXPECT_NE(chain_marker_update(&k, f * 32, 0), nullptr);
        EXPECT_EQ(effect_frame(), 1u);
    }
}

// ---- Particle burst ----------------------------------------------------------------

TEST(ParticleBurstCopies, EntriesHaveAddressesOfTheirOwn) {
    test_support::expect_distinct_addresses({{"particle_burst_entry", fn_addr32(&particle_burst_entry)},
                                             {"particle_burst_entry_copy2", fn_addr32(&particle_burst_entry_copy2)},
                                             {"particle_burst_entry_copy3", fn_addr32(&particle_burst_entry_copy3)}});
}

TEST_F(HandleEffects, ParticleBurstFillsItsSlotsAndEndsTwoFramesAfterItsLastSet) {
    struct Case {
        i16 stage;
        u32 id;
        u32 core_quads;
    } cases[] = {{19, 4101, 16}, {6, 4096, 4}, {9, 4098, 16}};
    for (const Case& c : cases) {
        stage(c.stage);
        EffectRecord* r = spawn_effect(c.id);
        ASSERT_NE(r, nullptr) << c.stage;
        ObjectHandle h = handle_of(r);
        auto* e = reinterpret_cast<ParticleBurstEffect*>(r);
        effect_frame();  // the entry
        Matrix placement = g_identity_matrix;
        for (u32 f = 0; f < 96; ++f) {
            EXPECT_EQ(particle_burst_set(&h, &placement, 4096, 0), 1);
            effect_frame();
            if (f == 87) {
                EXPECT_EQ(e->sparks_active, 11u) << c.stage;
            }
        }
        EXPECT_EQ(e->sparks_active, 12u) << c.stage;
        EXPECT_EQ(e->streaks_active, 12u) << c.stage;
        EXPECT_EQ(linked_of_kind(PacketKind::FT4), c.core_quads) << c.stage;
        // Two frames without drawing after the last set; the third ends it.
        EXPECT_EQ(effect_frame(), 0u);
        EXPECT_EQ(effect_frame(), 0u);
        EXPECT_EQ(effect_frame(), 0u);
        EXPECT_EQ(e->header.state, nullptr) << c.stage;
        effect_frame();
        EXPECT_EQ(effect_from_handle(&h), nullptr) << c.stage;
        EXPECT_EQ(particle_burst_set_copy2(&h, &placement, 4096, 0), 0);
    }
}

}  // namespace
