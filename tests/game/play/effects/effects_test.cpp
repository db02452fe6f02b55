// The global effect types: how long each lives, the burst sequence's
// timetable, the explosion's strength and refresh rule, the debris shards'
// delay and gravity, and a full pool.
#include <algorithm>
#include <cstring>
#include <vector>
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/effects/hit_effects.h"
#include "game/play/player/player_burst.h"
#include "game/runtime/heap.h"
#include "game/runtime/shared_states.h"
#include "tests/support/play_effects_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

using namespace play_test;

class Effects : public PlayTest {};

const LongVector kOrigin{0, 0, 0};

// Every timed effect spawned at the origin, in view: the frames in which it
// drew, and that it was freed soon after.
TEST_F(Effects, TimedEffectsLiveTheirFrames) {
    struct Case {
        u32 id;
        u32 drawn;
    } cases[] = {
        {kEffectExplosionSprite1, 56}, {kEffectExplosionSprite1b, 56}, {kEffectExplosionSprite2, 56},
        {kEffectExplosionSprite2b, 56}, {kEffectExplosionSprite3, 47}, {kEffectSmokePuff, 16},
        {kEffectDustPuff, 9},          {kEffectSmallSprite12, 12},     {kEffectSmallSprite5, 5},
        {kEffectFlashSprite, 4},       {kEffectOrientedSprite, 16},   {kEffectShotBurst, 18},
        {kEffectBurstSprite, 28},      {kEffectFlashShort, 7},        {kEffectFlashLong, 16},
        {kEffectHitFlash, 4},          {kEffectHitFlash2, 4},         {kEffectDirectionalFlash, 11},
        {kEffectMuzzleCrown, 16},      {kEffectShockRing, 24},        {kEffectGlowSprite, 25},
        {kEffectGlowSpriteStyled, 24}, {kEffectSmokeTrailPuff, 36},
    };
    for (const Case& c : cases) {
        EffectRecord* e = spawn_effect_at(c.id, &kOrigin, nullptr, 4096, 0);
        ASSERT_NE(e, nullptr) << c.id;
        const Life life = life_of(handle_of(e));
        EXPECT_EQ(life.drawn, c.drawn) << c.id;
        EXPECT_LE(life.frames, c.drawn + 3) << c.id;
    }
    // A shot burst whose point does not project keeps its timing and draws
    // nothing.
    const LongVector behind{0, 0, -3 * kEyeDistance * 32};
    const Life unseen = life_of(handle_of(spawn_effect_at(kEffectShotBurst, &behind, nullptr, 4096, 0)));
    EXPECT_EQ(unseen.drawn, 0u);
    EXPECT_EQ(unseen.frames, 20u);
    // The spark and the muzzle streak come whole from their spawners.
    ASSERT_EQ(spawn_spark(&kOrigin, 0), 0);
    EffectRecord* spark = effect_from_slot(6);
    EXPECT_EQ(life_of(handle_of(spark)).drawn, 5u);
    ASSERT_EQ(spawn_flash_toward(&kOrigin, 0, 4096), 0);
    EXPECT_EQ(life_of(handle_of(effect_from_slot(6))).drawn, 4u);
}

TEST_F(Effects, PlayerBurstsLiveTheirFrames) {
    player_burst_particles_init(&g_players[0]);
    for (auto [type, frames] : {std::pair{kEffectPlayerExplosion, 61u}, std::pair{kEffectPlayerEntryBurst, 46u}}) {
        PlayerBurstEffect* e = spawn_player_burst(type, &g_players[0], &kOrigin);
        ASSERT_NE(e, nullptr);
        const Life life = life_of(handle_of(&e->header));
        EXPECT_EQ(life.drawn, frames) << type;
        EXPECT_EQ(life.frames, frames + 2) << type;  // the entry's frame, then the run's
    }
    // Without an owner the effect ends at once.
    EffectRecord* orphan = spawn_effect_at(kEffectPlayerExplosion, &kOrigin, nullptr, 4096, 0);
    EXPECT_EQ(life_of(handle_of(orphan)).drawn, 0u);
}

// A line whose projected depth is below 8 is not linked.
TEST_F(Effects, BurstParticleNearTheEyeIsNotLinked) {
    player_burst_particles_init(&g_players[0]);
    BurstParticle& p = g_players[0].bursts[0];
    display_reset_frame_state();
    const i32 at_eye[3] = {0, 0, -kEyeDistance * 32 + 64};
    burst_particle_draw(&p, at_eye, 0, 0, 10, 0xFFFFFF);
    EXPECT_TRUE(linked().empty());
    burst_particle_draw(&p, &kOrigin.x, 0, 0, 10, 0xFFFFFF);
    EXPECT_EQ(linked().size(), 1u);
}

// ---- Burst sequence ---------------------------------------------------------------

struct Spawned {
    u32 frame;
    u16 type;
    u16 flags;
    i32 position[3];
    i32 second[3];
    u16 scale;
    i16 depth_bias;
};
std::vector<Spawned> g_spawned;
u32 g_frame = 0;

i32 record_spawn(void* record) {
    const auto* e = static_cast<const EffectRecord*>(record);
    g_spawned.push_back({g_frame, e->type_id, e->flags, {e->position[0], e->position[1], e->position[2]},
                         {e->second[0], e->second[1], e->second[2]}, e->scale, e->depth_bias});
    return state_end(record);
}

TEST_F(Effects, BurstSequenceFiresItsRowsAtHalfScale) {
    for (u32 id : {kEffectExplosionSprite2, kEffectExplosionSprite2b, kEffectExplosionSprite3})
        effect_row(id, record_spawn, sizeof(SpriteEffect));
    g_spawned.clear();
    const LongVector at{1000, 2000, 0};
    EffectRecord* e = spawn_effect_at(kEffectBurstSequence, &at, nullptr, 2048, -4);
    const ObjectHandle h = handle_of(e);
    g_frame = 0;
    ASSERT_TRUE(test_support::wait_for("the sequence's end", 25, [&] { return !effect_from_handle(&h); }, [] {
        effect_frame();
        ++g_frame;
    }));
    // Frames counted from the spawn: a large flash at 0, eight sprites at
    // 10, a large sprite and eight more at 15, eight at 20; then the end.
    std::vector<u32> per_frame(25, 0);
    for (const Spawned& s : g_spawned) ++per_frame[s.frame];
    EXPECT_EQ(per_frame[0], 1u);
    EXPECT_EQ(per_frame[10], 8u);
    EXPECT_EQ(per_frame[15], 9u);
    EXPECT_EQ(per_frame[20], 8u);
    EXPECT_EQ(g_spawned.size(), 26u);
    EXPECT_EQ(g_frame, 22u);  // the end row in frame 20, freed by the run of frame 21
    ASSERT_EQ(g_spawned.size(), 26u);
    // Half the table's scale, offsets and velocities; the depth biases add.
    const Spawned& flash = g_spawned[0];
    EXPECT_EQ(flash.type, kEffectExplosionSprite2b);
    EXPECT_EQ(flash.scale, 3072);
    EXPECT_EQ(flash.depth_bias, -104);
    const Spawned& ring = g_spawned[1];  // the direction 0 at radius 3,072
    EXPECT_EQ(ring.type, kEffectExplosionSprite2);
    EXPECT_EQ(ring.flags, kEffectSilent);
    EXPECT_EQ(ring.scale, 1536);
    EXPECT_EQ(ring.depth_bias, -14);
    EXPECT_EQ(ring.position[0], 1000 + 1536);
    EXPECT_EQ(ring.position[1], 2000);
    EXPECT_EQ(ring.second[0], 614);
    const Spawned& diagonal = g_spawned[2];
    EXPECT_EQ(diagonal.position[0], 1000 + 1086);
    EXPECT_EQ(diagonal.position[1], 2000 + 1086);
    EXPECT_EQ(g_spawned[9].scale, 4096);  // the large sprite of frame 15
    EXPECT_EQ(g_spawned[18].position[0], 1000 + 1792);  // radius 3,584
}

// ---- Explosion --------------------------------------------------------------------

TEST_F(Effects, ExplosionStrengthAndSound) {
    struct Case {
        u16 argument;
        u16 strength;
        bool sound;
    } cases[] = {{0, 100, true}, {900, 100, true}, {800, 800, true}, {0x8028, 40, false}, {1, 1, true}};
    SoundProbe probe;
    for (const Case& c : cases) {
        probe.reset();
        ObjectHandle h{};
        ASSERT_EQ(spawn_explosion(c.argument, &h), 0);
        auto* e = reinterpret_cast<ExplosionEffect*>(effect_from_handle(&h));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->strength, c.strength) << c.argument;
        EXPECT_EQ(probe.played(54), c.sound) << c.argument;
    }
}

// The owner keeps it by refreshing it every frame: two frames of start,
// six sprites of two frames each, then all six strung out. A frame without
// a refresh ends it, in either phase.
TEST_F(Effects, ExplosionLivesWhileRefreshed) {
    for (u32 stop_at : {8u, 30u}) {
        ObjectHandle h{};
        ASSERT_EQ(spawn_explosion(0x8000 | 200, &h), 0);
        std::vector<u32> drawn;
        for (u32 f = 0; f < 40; ++f) {
            if (f < stop_at) {
                EXPECT_EQ(explosion_set_params(&kOrigin, &g_identity_matrix, 0, 0, &h), 1);
            }
            drawn.push_back(effect_frame());
        }
        EXPECT_EQ(drawn[0] + drawn[1], 0u) << stop_at;
        for (u32 f = 2; f < 14 && f < stop_at; ++f) {
            EXPECT_EQ(drawn[f], 1u) << f;
        }
        for (u32 f = 14; f < stop_at; ++f) EXPECT_EQ(drawn[f], 6u) << f;
        for (u32 f = stop_at; f < 40; ++f) EXPECT_EQ(drawn[f], 0u) << f;
        EXPECT_EQ(effect_from_handle(&h), nullptr);
        // A stale handle changes nothing and still answers 1.
        EXPECT_EQ(explosion_set_params(&kOrigin, &g_identity_matrix, 0, 0, &h), 1);
    }
}

// ---- Debris -------------------------------------------------------------------------

u32 shards_linked() { return linked_of_kind(PacketKind::FT3); }

TEST_F(Effects, DebrisWaitsOutItsDelayThenItsShardsLive) {
    // Speed scale 0: the shards stay where they were scattered.
    ASSERT_EQ(spawn_debris_sized(&kOrigin, nullptr, 0, nullptr, 4096, 0, 30), 0);
    auto* e = reinterpret_cast<DebrisEffect*>(effect_from_slot(6));
    ASSERT_NE(e, nullptr);
    effect_frame();  // the entry scatters the shards
    i16 lives[3];
    for (int k = 0; k < 3; ++k) {
        lives[k] = e->shards[k].life;
        EXPECT_GE(lives[k], 100) << k;  // 70..89 plus the delay
        EXPECT_LE(lives[k], 119) << k;
    }
    for (int f = 0; f < 30; ++f) EXPECT_EQ(effect_frame(), 0u) << f;
    const ObjectHandle h = handle_of(reinterpret_cast<EffectRecord*>(e));
    u32 drawn[3] = {};
    ASSERT_TRUE(test_support::wait_for("the shards' end", 200, [&] { return !effect_from_handle(&h); }, [&] {
        effect_frame();
        const u32 n = shards_linked();
        for (u32 k = 0; k < n; ++k) ++drawn[k];
    }));
    std::sort(std::begin(lives), std::end(lives));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(drawn[2 - k], u32(lives[k])) << k;
}

TEST_F(Effects, DebrisFallsOrRisesByStage) {
    struct Case {
        i16 stage;
        i32 step;     // the vertical velocity's change in a frame
        bool dust;
    } cases[] = {{1, -64, true}, {5, 32, false}};
    for (const Case& c : cases) {
        stage(c.stage);
        library_srand(3);
        ASSERT_EQ(spawn_debris(&kOrigin, 64, nullptr, 0), 0);
        auto* e = reinterpret_cast<DebrisEffect*>(effect_from_slot(6));
        effect_frame();
        for (DebrisShard& s : e->shards) s.velocity[2] = 0, s.variant = 1;
        effect_frame();
        for (const DebrisShard& s : e->shards) EXPECT_EQ(s.velocity[2], c.step) << c.stage;
        bool dust = false;
        for (u32 slot = 7; slot < 1000; ++slot)
            if (EffectRecord* r = effect_from_slot(i32(slot)); r && r->type_id == kEffectDustPuff) dust = true;
        EXPECT_EQ(dust, c.dust) << c.stage;
    }
}

TEST_F(Effects, DebrisPackedWordAndDefaultColour) {
    const u32 red = 0x10203040;
    ASSERT_EQ(spawn_debris(&kOrigin, 0, nullptr, 0xFFE01004), 0);
    auto* a = reinterpret_cast<DebrisEffect*>(effect_from_slot(6));
    EXPECT_EQ(a->delay, 4);
    EXPECT_EQ(a->up_bias, 4096);
    EXPECT_EQ(a->depth_bias, -8192);
    EXPECT_EQ(a->front_colour, 0x808030u);
    const LongVector v{32, 64, 96};
    ASSERT_EQ(spawn_sprite_effect_moving(&kOrigin, &v, 0, &red, 0), 0);
    auto* b = reinterpret_cast<DebrisEffect*>(effect_from_slot(6 + sizeof(DebrisEffect) / 4 + 3));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->front_colour, red);
    EXPECT_EQ(b->world, 1);
    EXPECT_EQ(b->second[2], 96);
}

// ---- A full pool ------------------------------------------------------------------

TEST_F(Effects, AFullPoolTakesNothingAndKeepsItsRecords) {
    stage(10);  // the smallest pool that holds records
    effect_row(kEffectListEnd, state_log, sizeof(EffectRecord));
    u32 fillers = 0;
    ASSERT_TRUE(test_support::wait_for("a full effect pool", 100000, [] { return !spawn_effect(kEffectListEnd); },
                                       [&] { ++fillers; }));
    ASSERT_GT(fillers, 10u);
    u8* heap = g_effect_pool.heap.get();
    const u32 bytes = g_effect_stage_tables[10].size;
    const std::vector<u8> before(heap, heap + bytes);
    const u16 serial = g_effect_pool.serial;

    const u32 colour = 0x808080;
    EXPECT_EQ(spawn_spark(&kOrigin, 0), -1);
    EXPECT_EQ(spawn_spark_toward(&kOrigin, 0, 4096, 0), -1);
    EXPECT_EQ(spawn_flash_toward(&kOrigin, 0, 4096), -1);
    EXPECT_EQ(spawn_smoke_puff(&kOrigin, nullptr, 4096, 0), nullptr);
    EXPECT_EQ(spawn_debris(&kOrigin, 0, &colour, 0), -1);
    EXPECT_EQ(spawn_effect_at_point(&kOrigin, nullptr, 0, nullptr, 4096, 4096, 0), -1);
    EXPECT_EQ(spawn_effect_at_point_moving(&kOrigin, &kOrigin, 0, nullptr, 0), -1);
    EXPECT_EQ(spawn_sprite_effect_sized_moving(&kOrigin, &kOrigin, 0, nullptr, 1, 1, 0), -1);
    ObjectHandle h{5, 5};
    EXPECT_EQ(spawn_explosion(0, &h), -1);
    EXPECT_EQ(h.slot, kNoSlot);
    for (auto spawn : {+[](ObjectHandle* o) { spawn_effect_type5(o); }, +[](ObjectHandle* o) { spawn_effect_type6(o, 4); },
                       +[](ObjectHandle* o) { spawn_effect_type7(o, nullptr, 0, 0, 0, 0); },
                       +[](ObjectHandle* o) { spawn_effect_type25(o, nullptr, 0, 0); },
                       +[](ObjectHandle* o) { spawn_effect_type27(o, 0x10); },
                       +[](ObjectHandle* o) { hit_marker_update(o, 0, 0, 100); }}) {
        h = {5, 5};
        spawn(&h);
        EXPECT_EQ(h.slot, kNoSlot);
    }
    h = {5, 5};
    EXPECT_EQ(chain_marker_update(&h, 0, 0), nullptr);
    EXPECT_EQ(h.slot, 5);  // the chain marker leaves the handle alone
    spawn_effect_type33(&kOrigin, 4096, 0, 0);
    spawn_effect_type37(&kOrigin, 4096, 0, 0);
    hit_spark_spawn(0, 0);
    EXPECT_EQ(spawn_smoke_trail(&kOrigin, 100, 0, 0, 0, 4096, 0), nullptr);
    EXPECT_EQ(spawn_player_burst(kEffectPlayerEntryBurst, &g_players[0], &kOrigin), nullptr);

    EXPECT_EQ(g_effect_pool.serial, serial);
    EXPECT_EQ(std::memcmp(before.data(), heap, bytes), 0);
}

}  // namespace
