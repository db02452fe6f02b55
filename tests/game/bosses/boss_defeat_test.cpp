// The boss-defeat presentation run by the effect pool of its stage, with a
// recording effect library in place of the stage's copy: which instances it
// makes, on which frames it draws them, what it hands them, and the signal
// byte, vibration and clean-up around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/bosses/boss_defeat.h"
#include "game/play/gauges/feedback.h"
#include "game/render/camera.h"
#include "game/render/centroid.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/task.h"
#include "game/scene/effects/fx_sprites.h"
#include "host/arena.h"
#include "tests/support/copies.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/bounded_wait.h"

namespace {

// ---- The recording library ------------------------------------------------------

struct Draw {
    i32 frame;
    i32 value;   // by type: the sphere's radius, the flash's level, ...
    u32 colour;  // by type: the sphere's colour 1, the flash's word, ...
    LongVector at{};  // a particle's position
};
struct Made {
    FxCopy copy;
    FxType type;
    i32 created;
    i32 ended = -1;
    std::vector<Draw> draws;
    void* work = nullptr;
    std::vector<u8> init_work;  // the work as the owner handed it to init
};

struct Recorder {
    i32 frame = 0;
    FxType fail_create = kFxTypeCount;
    FxType fail_init = kFxTypeCount;
    std::vector<Made> made;
    std::map<void*, std::size_t> by_work;

    Made& of(void* work) { return made.at(by_work.at(work)); }
    std::vector<const Made*> all(FxType type) const {
        std::vector<const Made*> out;
        for (const Made& m : made)
            if (m.type == type) out.push_back(&m);
        return out;
    }
    i32 alive() const {
        return i32(std::count_if(made.begin(), made.end(), [](const Made& m) { return m.ended < 0; }));
    }
};
Recorder* g_recorder = nullptr;

u32 recording_init(void* work) {
    Made& m = g_recorder->of(work);
    const u8* bytes = static_cast<const u8*>(work);
    m.init_work.assign(bytes, bytes + g_fx_types[m.type].work_size);
    return m.type == g_recorder->fail_init ? 0 : 1;
}
void recording_draw(void* work) {
    Made& m = g_recorder->of(work);
    Draw d{g_recorder->frame, 0, 0, {}};
    const u32 b = g_packet_buffer_index;
    if (m.type == kFxGlowRing) {
        const auto* w = static_cast<const FxGlowRingWork*>(work);
        d.value = w->shape->width_bc;
        d.colour = w->colors[2 + b];
    } else if (m.type == kFxTile) {
        d.colour = static_cast<const FxTileWork*>(work)->colors[b];
        d.value = i32(d.colour & 0xFF);
    } else if (m.type == kFxTieredRing) {  // the dome: colour 3
        const auto* w = static_cast<const FxTieredRingWork*>(work);
        d.value = w->shape->radius;
        d.colour = w->colors[4 + b];
    } else if (m.type == kFxPlaneRing) {
        const auto* w = static_cast<const FxPlaneRingWork*>(work);
        d.value = w->shape->radius;
        d.colour = w->colors[b];
    } else if (m.type == kFxStreak) {
        const auto* w = static_cast<const FxStreakWork*>(work);
        d.value = *w->size;
        d.colour = w->colors[b];
        d.at = *w->head;
    } else if (m.type == kFxPlate) {
        const auto* w = static_cast<const FxPlateWork*>(work);
        d.value = *w->half_size;
        d.colour = w->colors[b];
    }
    m.draws.push_back(d);
}
void recording_term(void* work) { g_recorder->of(work).ended = g_recorder->frame; }

// The stage's own copy makes the instance (its work size is the kind's);
// its operations then record.
template <FxCopy C>
EffectInstance* recording_create(u32 kind) {
    const EffectLibraryTable& table = g_effect_library_tables[C];
    EXPECT_LT(kind, table.row_count);
    if (kind >= table.row_count || table.rows[kind] == g_recorder->fail_create) return nullptr;
    EffectInstance* i = effect_instance_create_in(kind, table);
    if (!i) return nullptr;
    i->init = recording_init;
    i->draw = recording_draw;
    i->term = recording_term;
    g_recorder->by_work[i->work.get()] = g_recorder->made.size();
    g_recorder->made.push_back({C, table.rows[kind], g_recorder->frame, -1, {}, i->work.get(), {}});
    return i;
}
constexpr BossDefeatCreate* kRecordingCreates[kDefeatCopyCount] = {
    recording_create<kFxStage12>, recording_create<kFxStage13>, recording_create<kFxStage14>,
    recording_create<kFxStage15>, recording_create<kFxStage16>, recording_create<kFxStage19>,
    recording_create<kFxStage9>,
};

// ---- The fixture ---------------------------------------------------------------

// A boss: its four position words and its signal byte, in the low arena.
struct Boss {
    i32 position[4];
    u8 signal;
};

class BossDefeat : public ::testing::Test {
protected:
    void SetUp() override {
        g_recorder = &recorder_;
        std::copy(std::begin(g_boss_defeat_library), std::end(g_boss_defeat_library), saved_);
        std::copy(std::begin(kRecordingCreates), std::end(kRecordingCreates), g_boss_defeat_library);
        boss_ = static_cast<Boss*>(host::arena_alloc(sizeof(Boss)));
        *boss_ = {{0, -8000, 96000, 0}, 7};
        stage(12);
    }
    void TearDown() override {
        effect_pool_init_empty();
        g_stage_id = 0;
        std::copy(std::begin(saved_), std::end(saved_), g_boss_defeat_library);
        host::arena_free(boss_);
        g_vibration = {};
        g_recorder = nullptr;
        test_support::g_alloc_failures = 0;
        test_support::g_alloc_successes = 0;
    }
    void stage(i16 id) {
        g_stage_id = id;
        effect_pool_stage_init();
    }
    // One frame of the pool: the vibration request and the signal byte it
    // left.
    struct Frame {
        u8 strength;
        i16 frames;
        u8 signal;
    };
    Frame run_frame() {
        g_vibration = {};
        effect_pool_run();
        const Frame f{g_vibration.big_strength, g_vibration.big_frames, boss_->signal};
        ++recorder_.frame;
        return f;
    }
    std::vector<Frame> run(i32 frames) {
        std::vector<Frame> out;
        for (i32 i = 0; i < frames; ++i) out.push_back(run_frame());
        return out;
    }
    // The pool's records in address order.
    static std::vector<const EffectRecord*> records() {
        std::vector<const EffectRecord*> out;
        void* heap = g_effect_pool.heap.get();
        for (void* b = heap_first(heap); b < heap_end(heap); b = heap_next(b))
            out.push_back(static_cast<const EffectRecord*>(b));
        return out;
    }
    EffectRecord* spawn(u32 id = 0x1009) { return boss_defeat_spawn(id, boss_->position, &boss_->signal); }

    Recorder recorder_;
    BossDefeatCreate* saved_[kDefeatCopyCount]{};
    Boss* boss_ = nullptr;
};

// Frames [first, last] as a list.
std::vector<i32> frames(i32 first, i32 last) {
    std::vector<i32> out;
    for (i32 f = first; f <= last; ++f) out.push_back(f);
    return out;
}
std::vector<i32> drawn(const Made& m) {
    std::vector<i32> out;
    for (const Draw& d : m.draws) out.push_back(d.frame);
    return out;
}

// ---- The timeline ----------------------------------------------------------------

TEST_F(BossDefeat, SignalsOnlyOnTheFlashPeakAndFreesEverythingOnRun652) {
    const i32 blocks = test_support::g_alloc_live;
    EffectRecord* e = spawn();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(boss_->signal, 7);  // untouched until the first run
    const std::vector<Frame> f = run(651);
    for (i32 i = 0; i < 651; ++i) EXPECT_EQ(f[std::size_t(i)].signal, i == 182 ? 1 : 0) << "frame " << i;
    EXPECT_NE(e->state.get(), nullptr);
    EXPECT_EQ(recorder_.alive(), 2);  // the sphere and the flash live to the end

    boss_->signal = 7;
    run_frame();  // run 652
    EXPECT_EQ(boss_->signal, 0);
    EXPECT_EQ(e->state.get(), nullptr);
    EXPECT_EQ(recorder_.alive(), 0);
    for (const Made& m : recorder_.made) EXPECT_LE(m.ended, 651);
    EXPECT_EQ(test_support::g_alloc_live, blocks);
}

TEST_F(BossDefeat, VibratesOnItsFrames) {
    ASSERT_NE(spawn(), nullptr);
    const std::vector<Frame> f = run(652);
    struct Case {
        i32 frame;
        u8 strength;
    };
    const Case cases[] = {{0, 64}, {1, 64}, {2, 65}, {135, 131}, {136, 0}, {172, 0}, {173, 255},
                          {180, 255}, {181, 255}, {182, 254}, {435, 1}, {436, 0}, {650, 0}, {651, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(f[std::size_t(c.frame)].strength, c.strength) << "frame " << c.frame;
        if (c.strength) {
            EXPECT_EQ(f[std::size_t(c.frame)].frames, 1) << "frame " << c.frame;
        }
    }
}

TEST_F(BossDefeat, DrawsEachElementForItsFrames) {
    ASSERT_NE(spawn(), nullptr);
    run(652);
    // The sphere and the flash, made at set-up.
    const auto spheres = recorder_.all(kFxGlowRing);
    ASSERT_GE(spheres.size(), 1u);
    EXPECT_EQ(drawn(*spheres[0]), frames(0, 189));
    const auto tiles = recorder_.all(kFxTile);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(drawn(*tiles[0]), frames(180, 401));

    // Four rays on frame 158, each drawn 11 frames.
    const auto rays = recorder_.all(kFxWedge);
    ASSERT_EQ(rays.size(), 4u);
    for (const Made* r : rays) {
        EXPECT_EQ(r->created, 158);
        EXPECT_EQ(drawn(*r), frames(158, 168));
        EXPECT_EQ(r->ended, 170);
    }
    // Two particles a frame while the sphere's counter runs from 20 to 109,
    // each drawn 81 frames from the frame it was made.
    const auto particles = recorder_.all(kFxStreak);
    ASSERT_EQ(particles.size(), 180u);
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const i32 made = 20 + i32(i / 2);
        EXPECT_EQ(particles[i]->created, made);
        EXPECT_EQ(drawn(*particles[i]), frames(made, made + 80)) << "particle " << i;
        EXPECT_EQ(particles[i]->ended, made + 82);
    }
    // The fade items: the dome (187 frames), the shock sphere (11) and three
    // rings (205 each); each lands behind the sequence in the pool and so
    // runs first in the frame of its spawn.
    const auto domes = recorder_.all(kFxTieredRing);
    ASSERT_EQ(domes.size(), 1u);
    EXPECT_EQ(drawn(*domes[0]), frames(50, 236));
    ASSERT_EQ(spheres.size(), 2u);
    EXPECT_EQ(drawn(*spheres[1]), frames(160, 170));
    const auto rings = recorder_.all(kFxPlaneRing);
    ASSERT_EQ(rings.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(drawn(*rings[i]), frames(170 + 10 * i32(i), 374 + 10 * i32(i))) << "ring " << i;
    for (const Made& m : recorder_.made) EXPECT_EQ(m.copy, kFxStage12);
}

TEST_F(BossDefeat, SphereAndFlashValues) {
    ASSERT_NE(spawn(), nullptr);
    run(403);
    const Made& sphere = *recorder_.all(kFxGlowRing)[0];
    // Radius and colour 1 (0xBBGGRR with the gouraud code 0x3A) by c.
    struct Case {
        i32 c, radius;
        u32 colour1;
    };
    const Case cases[] = {
        {0, 0, 0x3A000000u},      {68, 1024, 0x3A7F7F7Fu},  {135, 2047, 0x3AFDFDFDu},
        {136, 2304, 0x3AFFFFFFu}, {167, 0, 0x3AFFFFFFu},    {171, 0, 0x3AFFFFFFu},
        {172, 0, 0x3AFFFFFFu},    {180, 2960, 0x3AFF8E8Eu},
        // The last segment holds keyframe 4.
        {181, 3584, 0x3AFF7F7Fu}, {189, 3584, 0x3AFF7F7Fu},
    };
    for (const Case& c : cases) {
        const Draw& d = sphere.draws[std::size_t(c.c)];
        EXPECT_EQ(d.value, c.radius) << "c " << c.c;
        EXPECT_EQ(d.colour, c.colour1) << "c " << c.c;
    }
    // The flash's level by timeline frame, additive (mode 1).
    const Made& flash = *recorder_.all(kFxTile)[0];
    const std::pair<i32, i32> levels[] = {{180, 0}, {181, 74}, {182, 255}, {183, 255}, {211, 239},
                                          {212, 238}, {401, 0}};
    for (auto [frame, level] : levels) {
        const Draw& d = flash.draws[std::size_t(frame - 180)];
        EXPECT_EQ(d.value, level) << "frame " << frame;
        EXPECT_EQ(d.colour >> 24, 1u);
    }
}

// A particle starts 1,024 to 7,167 units out, ends on the boss, and
// brightens from black to blue-white on the way.
TEST_F(BossDefeat, ParticlesStreamIntoTheBoss) {
    ASSERT_NE(spawn(), nullptr);
    run(200);
    const auto particles = recorder_.all(kFxStreak);
    ASSERT_EQ(particles.size(), 180u);
    auto distance = [&](const LongVector& at) {
        const double x = at.x - boss_->position[0], y = at.y - boss_->position[1], z = at.z - boss_->position[2];
        return std::sqrt(x * x + y * y + z * z) / 32;
    };
    for (const Made* p : particles) {
        const std::vector<Draw>& d = p->draws;
        EXPECT_GE(distance(d[0].at), 1020);
        EXPECT_LT(distance(d[0].at), 7172);
        EXPECT_GT(distance(d[0].at), distance(d[40].at));
        EXPECT_EQ(d[80].at, (LongVector{boss_->position[0], boss_->position[1], boss_->position[2]}));
        // Red and green (p x 128) >> 12, blue twice that up to 128.
        EXPECT_EQ(d[0].colour & 0xFFFFFF, 0u);
        EXPECT_EQ(d[40].colour & 0xFFFFFF, 0x7F3F3Fu);
        EXPECT_EQ(d[80].colour & 0xFFFFFF, 0x807F7Fu);
        for (const Draw& draw : d) EXPECT_EQ(draw.value, 2);
    }
}

// What each instance is given before its init: band kinds, segment counts,
// colours and textures.
TEST_F(BossDefeat, HandsTheLibraryItsParameters) {
    ASSERT_NE(spawn(), nullptr);
    run(200);
    auto work = [&](FxType type, std::size_t n) -> const u8* {
        const auto made = recorder_.all(type);
        EXPECT_GT(made.size(), n);
        return made.size() > n ? made[n]->init_work.data() : nullptr;
    };
    const auto* sphere = reinterpret_cast<const FxGlowRingWork*>(work(kFxGlowRing, 0));
    const auto* shock = reinterpret_cast<const FxGlowRingWork*>(work(kFxGlowRing, 1));
    const auto* dome = reinterpret_cast<const FxTieredRingWork*>(work(kFxTieredRing, 0));
    const auto* ring = reinterpret_cast<const FxPlaneRingWork*>(work(kFxPlaneRing, 0));
    const auto* particle = reinterpret_cast<const FxStreakWork*>(work(kFxStreak, 0));
    const auto* tile = reinterpret_cast<const FxTileWork*>(work(kFxTile, 0));
    ASSERT_TRUE(sphere && shock && dome && ring && particle && tile);
    auto kinds = [](const u8* k) { return std::vector<u8>(k, k + 3); };
    EXPECT_EQ(kinds(sphere->kinds), (std::vector<u8>{5, 7, 7}));
    EXPECT_EQ(sphere->count, 32);
    EXPECT_NE(sphere->depth_bias.get(), nullptr);
    EXPECT_EQ(kinds(shock->kinds), (std::vector<u8>{7, 5, 7}));
    EXPECT_EQ(shock->count, 48);
    EXPECT_EQ(shock->depth_bias.get(), nullptr);
    EXPECT_EQ(kinds(dome->kinds), (std::vector<u8>{7, 5, 7}));
    EXPECT_EQ(dome->count, 48);
    EXPECT_EQ(ring->kind, FX_KIND_FT4);
    EXPECT_EQ(ring->count, 48);
    const TextureRect ring_texture = **ring->texture, sprite = **particle->texture;
    EXPECT_EQ(std::vector<u16>({ring_texture.page, ring_texture.clut, ring_texture.u0, ring_texture.v0,
                                ring_texture.u1, ring_texture.v1}),
              (std::vector<u16>{0x2A, 0x44F6, 72, 0, 119, 47}));
    EXPECT_EQ(std::vector<u16>({sprite.page, sprite.clut, sprite.u0, sprite.v0, sprite.u1, sprite.v1}),
              (std::vector<u16>{0x2A, 0x4531, 192, 192, 255, 255}));
    EXPECT_EQ(tile->origin->entry, 1);
    EXPECT_EQ(tile->rect->width, 320);
    EXPECT_EQ(tile->rect->height, 240);
    // The shock sphere's colour 2 (its first band's outer colour): grey 160.
    EXPECT_EQ(recorder_.all(kFxGlowRing)[1]->draws[0].colour, 0x3AA0A0A0u);
}

// The presentation follows its boss; a fade item keeps the position it was
// given.
TEST_F(BossDefeat, FollowsAMovingBoss) {
    EffectRecord* e = spawn();
    run(52);
    boss_->position[0] = 64000;
    run(1);
    auto* s = reinterpret_cast<BossDefeatSequence*>(e);
    EXPECT_EQ(s->sphere->position[0], 64000);
    const auto domes = recorder_.all(kFxTieredRing);
    ASSERT_EQ(domes.size(), 1u);
    EXPECT_EQ(static_cast<const FxTieredRingWork*>(domes[0]->work)->position->x, 0);
}

// ---- Fade items, puffs and sparks --------------------------------------------------

TEST_F(BossDefeat, FadeItemsGrowAndFade) {
    // A ring 400 units in front of the boss and 300 above the floor line:
    // R = 4 x 500 / 3.
    auto item = [&](DefeatFadeKind kind) {
        auto* i = reinterpret_cast<BossDefeatFadeItem*>(spawn_effect(0x100A));
        const i32 position[4] = {0, -16385 - 32 * 300, -32 * 400, 0};
        std::copy(position, position + 4, i->position);
        i->kind = kind;
        return i;
    };
    item(kFadeDome);
    item(kFadeShockRing);
    auto* odd = reinterpret_cast<BossDefeatFadeItem*>(spawn_effect(0x100A));
    odd->kind = 3;  // no such kind: the item ends unseen
    run(206);
    EXPECT_EQ(odd->header.state.get(), nullptr);
    const Made& dome = *recorder_.all(kFxTieredRing).at(0);
    const Made& ring = *recorder_.all(kFxPlaneRing).at(0);
    ASSERT_EQ(dome.draws.size(), 187u);
    ASSERT_EQ(ring.draws.size(), 205u);
    // Dome: radius p, red of colour 3 rising to 127 over p < 256, then
    // falling from 128 above p = 3840 (a byte); in between it stays.
    struct Case {
        std::size_t draw;
        i32 value;
        u32 red;
    };
    const Case dome_cases[] = {{0, 0, 0}, {5, 110, 55}, {11, 242, 121}, {12, 264, 121}, {175, 3850, 123},
                               {186, 4092, 2}};
    for (const Case& c : dome_cases) {
        EXPECT_EQ(dome.draws[c.draw].value, c.value) << "dome draw " << c.draw;
        EXPECT_EQ(dome.draws[c.draw].colour & 0xFF, c.red) << "dome draw " << c.draw;
    }
    // Ring: radius R x p / 4096 with R = 666, grey up to 128 and down again.
    const Case ring_cases[] = {{0, 0, 0}, {19, 61, 63}, {100, 325, 126}, {204, 663, 2}};
    for (const Case& c : ring_cases) {
        EXPECT_EQ(ring.draws[c.draw].value, c.value) << "ring draw " << c.draw;
        EXPECT_EQ(ring.draws[c.draw].colour, 0x2E000000u | c.red * 0x010101u) << "ring draw " << c.draw;
    }
    EXPECT_EQ(dome.ended, 187);
    EXPECT_EQ(ring.ended, 205);
}

TEST_F(BossDefeat, PuffsGrowFadeAndDriftAgainstTheCamera) {
    stage(15);
    const i32 saved_motion[3] = {g_camera_state.motion_camera[0], g_camera_state.motion_camera[1],
                                 g_camera_state.motion_camera[2]};
    g_camera_state.motion_camera[0] = 64;
    g_camera_state.motion_camera[1] = -128;
    g_camera_state.motion_camera[2] = 1000;
    auto* puff = reinterpret_cast<BossDefeatPuff*>(spawn_effect(kBossDefeatRows[kDefeatStage15].puff_row));
    ASSERT_NE(puff, nullptr);
    puff->position[0] = 1000;
    puff->drift[0] = puff->drift[1] = 2048;
    run(1);
    EXPECT_EQ(puff->position[0], 1000 - 32);
    EXPECT_EQ(puff->position[1], 64);
    EXPECT_EQ(puff->position[2], 0);
    run(93);
    std::copy(saved_motion, saved_motion + 3, g_camera_state.motion_camera);
    const Made& plate = *recorder_.all(kFxPlate).at(0);
    ASSERT_EQ(plate.draws.size(), 92u);
    EXPECT_EQ(plate.draws[0].value, 0);
    EXPECT_EQ(plate.draws[0].colour & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(plate.draws[91].value, (450 * 4095) >> 12);
    EXPECT_EQ(plate.draws[91].colour & 0xFF, 1u);
    EXPECT_EQ(plate.ended, 92);
    EXPECT_EQ(plate.copy, kFxStage15);
    const TextureRect t = **reinterpret_cast<const FxPlateWork*>(plate.init_work.data())->texture;
    EXPECT_EQ(std::vector<u16>({t.page, t.clut, t.u0, t.v0, t.u1, t.v1}),
              (std::vector<u16>{0x39, 0x40F8, 56, 0, 119, 63}));
}

TEST_F(BossDefeat, PuffsStartAtTheMarkedCentroids) {
    stage(15);
    // Five records, marks 1, 0, 1, 1, 2, in one group.
    constexpr u32 kRecords = 5;
    auto* list = static_cast<CentroidList*>(host::arena_alloc(sizeof(CentroidList) + 4 + kRecords * 20));
    list->group_count = 1;
    list->primitive_count = kRecords;
    const u8 marks[kRecords] = {1, 0, 1, 1, 2};
    for (u32 i = 0; i < kRecords; ++i) {
        CentroidRecord& r = list->records()[i];
        r = {};
        r.state = marks[i];
        r.crossing_x = i32(100 * i);
        r.crossing_y = i32(-50 * i);
        r.fade_value = 70000;
    }
    list->groups()[0] = list->records();
    struct Case {
        i32 limit;
        i32 result;
        std::vector<i32> xs;  // the puffs' positions by their record
    };
    const Case cases[] = {{2, 1, {0, 200}}, {5, 1, {0, 200, 300}}, {0, 0, {}}};
    for (const Case& c : cases) {
        stage(15);
        EXPECT_EQ(boss_defeat_puffs_spawn(list, 400, c.limit), c.result) << "limit " << c.limit;
        std::vector<i32> xs;
        for (const EffectRecord* e : records()) {
            const auto* p = reinterpret_cast<const BossDefeatPuff*>(e);
            xs.push_back(p->position[0]);
            EXPECT_EQ(p->position[1], -p->position[0] / 2);
            EXPECT_EQ(p->position[2], 70000 + 400 - 65536);
            EXPECT_EQ(p->drift[0], 2048);
            EXPECT_EQ(p->drift[1], 2048);
            EXPECT_EQ(p->drift[2], 0);
        }
        EXPECT_EQ(xs, c.xs) << "limit " << c.limit;
    }
    EXPECT_EQ(boss_defeat_puffs_spawn(nullptr, 0, 2), 0);
    host::arena_free(list);
}

// A spark 1,000 units in front of a plain view: full level for 4 frames,
// then fading over its fade length; it slows by 20/21 a frame.
TEST_F(BossDefeat, SparksFlyAndFade) {
    stage(13);
    const Matrix saved_eye = g_eye_matrix;
    PacketTag* const saved_ot = g_current_ot;
    auto* ot = static_cast<PacketTag*>(host::arena_alloc(kSceneOtSize * sizeof(PacketTag)));
    g_eye_matrix = g_identity_matrix;
    g_eye_matrix.t[2] = 1000;
    set_projection_distance(176);
    g_current_ot = ot;
    struct Case {
        i32 fade;
        std::vector<u8> levels;  // the dot's red and green by frame while linked
    };
    const Case cases[] = {
        {8, {255, 255, 255, 255, 255, 223, 191, 159, 127, 95, 63, 31, 0}},
        {0, {255, 255, 255, 255, 255}},  // no fade: full level to the end
    };
    const i32 blocks = test_support::g_alloc_live;
    for (const Case& c : cases) {
        auto* spark = reinterpret_cast<BossDefeatSpark*>(spawn_effect(kBossDefeatRows[kDefeatStage13].spark_row));
        ASSERT_NE(spark, nullptr);
        spark->velocity[0] = 2100;
        spark->fade = c.fade;
        std::vector<u8> levels;
        for (i32 n = 0; n < 40 && spark->header.state.get(); ++n) {
            clear_ordering_table_reversed(ot, kSceneOtSize);
            run_frame();
            if (!spark->header.state.get()) {
            EXPECT_EQ(n, i32(c.levels.size())) << "fade " << c.fade;
            break;
        }
            const DefeatSparkPackets& p = spark->packets[g_packet_buffer_index];
            if (std::find(ot, ot + kSceneOtSize, addr32(&p.mode)) == ot + kSceneOtSize) continue;
            EXPECT_EQ(p.prim.r, p.prim.g);
            EXPECT_EQ(p.prim.b, 0);
            EXPECT_EQ(p.prim.code, 0x6A);
            levels.push_back(p.prim.r);
            if (n == 0) {
                EXPECT_EQ(p.prim.xy, (ScreenXY{0, 0}));
                EXPECT_EQ(spark->position[0], 2100);
                EXPECT_EQ(spark->velocity[0], 2000);
            }
        }
        EXPECT_EQ(spark->header.state.get(), nullptr);
        EXPECT_EQ(levels, c.levels) << "fade " << c.fade;
        EXPECT_EQ(test_support::g_alloc_live, blocks) << "fade " << c.fade;
    }
    g_current_ot = saved_ot;
    g_eye_matrix = saved_eye;
    ot_forget_tables(ot, kSceneOtSize * sizeof(PacketTag));
    host::arena_free(ot);
}

// ---- Failures ----------------------------------------------------------------------

// Every way the set-up can fail: each of its allocations (four blocks, then
// the sphere's and the screen fill's instance and work), an instance the
// library cannot make, an init that refuses, a spawner that gave no position.
TEST_F(BossDefeat, FailedSetUpSignalsAtOnceAndLeavesNothing) {
    struct Case {
        const char* name;
        i32 allocations_before_failure;  // -1: none fails
        FxType fail_create, fail_init;
        bool position;
    };
    std::vector<Case> cases = {
        {"no sphere", -1, kFxGlowRing, kFxTypeCount, true},
        {"no screen fill", -1, kFxTile, kFxTypeCount, true},
        {"sphere refuses", -1, kFxTypeCount, kFxGlowRing, true},
        {"screen fill refuses", -1, kFxTypeCount, kFxTile, true},
        {"no position", -1, kFxTypeCount, kFxTypeCount, false},
    };
    for (i32 k = 0; k < 8; ++k) cases.push_back({"allocation fails", k, kFxTypeCount, kFxTypeCount, true});
    const i32 blocks = test_support::g_alloc_live;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " " << c.allocations_before_failure);
        recorder_ = {};
        recorder_.fail_create = c.fail_create;
        recorder_.fail_init = c.fail_init;
        boss_->signal = 0;
        EffectRecord* e = boss_defeat_spawn(0x1009, c.position ? boss_->position : nullptr, &boss_->signal);
        ASSERT_NE(e, nullptr);
        test_support::g_alloc_successes = std::max(c.allocations_before_failure, 0);
        test_support::g_alloc_failures = c.allocations_before_failure >= 0 ? 1 : 0;
        run_frame();
        test_support::g_alloc_failures = 0;
        EXPECT_EQ(boss_->signal, 1);
        EXPECT_EQ(e->state.get(), nullptr);
        EXPECT_EQ(recorder_.alive(), 0);
        EXPECT_EQ(test_support::g_alloc_live, blocks);
        run_frame();  // the pool frees the record
    }
}

TEST_F(BossDefeat, SpawnThatCannotBeMadeSignalsAtOnce) {
    // A row that is not a defeat sequence (stage 12's first row is empty,
    // the fade item's row is another type) and a spawn with the pool full.
    for (u32 id : {0x1000u, 0x100Au}) {
        boss_->signal = 0;
        EXPECT_EQ(spawn(id), nullptr);
        EXPECT_EQ(boss_->signal, 1);
    }
    ASSERT_TRUE(test_support::wait_for("a full effect pool", 100000, [] { return !spawn_effect(0x100A); }, [] {}));
    boss_->signal = 0;
    EXPECT_EQ(spawn(), nullptr);
    EXPECT_EQ(boss_->signal, 1);
}

// Failed particles, rays and fade items are skipped; the timeline goes on.
TEST_F(BossDefeat, FailedElementsAreSkipped) {
    recorder_.fail_create = kFxWedge;
    recorder_.fail_init = kFxStreak;
    ASSERT_NE(spawn(), nullptr);
    const std::vector<Frame> f = run(652);
    EXPECT_EQ(f[182].signal, 1);
    EXPECT_TRUE(recorder_.all(kFxWedge).empty());
    for (const Made* p : recorder_.all(kFxStreak)) EXPECT_TRUE(p->draws.empty());
    EXPECT_EQ(recorder_.all(kFxStreak).size(), 180u);
    EXPECT_EQ(recorder_.alive(), 0);
}

// ---- The copies ------------------------------------------------------------------

TEST_F(BossDefeat, EachStageRunsItsOwnCopy) {
    for (u32 c = 0; c < kDefeatCopyCount; ++c) {
        const BossDefeatRow& row = kBossDefeatRows[c];
        recorder_ = {};
        stage(row.stage_id);
        EffectRecord* e = spawn(row.sequence_row);
        ASSERT_NE(e, nullptr) << "stage " << row.stage_id;
        run(653);
        ASSERT_GE(recorder_.made.size(), 190u);
        for (const Made& m : recorder_.made) EXPECT_EQ(m.copy, row.library) << "stage " << row.stage_id;
        EXPECT_EQ(recorder_.all(kFxTieredRing).size(), 1u) << "stage " << row.stage_id;
        EXPECT_EQ(recorder_.alive(), 0) << "stage " << row.stage_id;
    }
}

TEST(BossDefeatCopies, EntriesHaveAddressesOfTheirOwn) {
    test_support::expect_distinct_addresses({
        {"boss_defeat_sequence", fn_addr32(&boss_defeat_sequence)},
        {"boss_defeat_sequence_copy2", fn_addr32(&boss_defeat_sequence_copy2)},
        {"boss_defeat_sequence_copy3", fn_addr32(&boss_defeat_sequence_copy3)},
        {"boss_defeat_sequence_copy4", fn_addr32(&boss_defeat_sequence_copy4)},
        {"boss_defeat_sequence_copy5", fn_addr32(&boss_defeat_sequence_copy5)},
        {"boss_defeat_sequence_copy6", fn_addr32(&boss_defeat_sequence_copy6)},
        {"boss_defeat_sequence_copy7", fn_addr32(&boss_defeat_sequence_copy7)},
    });
}

TEST(BossDefeatSegments, IndexByBounds) {
    const i32 bounds[] = {10, 136, 167, 172, 181, 190};
    const std::pair<i32, i32> cases[] = {{9, 0}, {10, 0}, {145, 0}, {146, 1}, {191, 4}, {200, 5}, {-50, 0}};
    for (auto [t, index] : cases) EXPECT_EQ(boss_defeat_segment_index(bounds, 5, t), index) << "t " << t;
}

// ---- A golden frame ---------------------------------------------------------------

// Fixture images for the textures the presentation names (page 0x2A, 4-bit,
// at x 640): a soft dot in every 64-texel cell; and the two colour tables,
// a blue-white ramp for the particles and a warm one for the rings.
void load_defeat_textures() {
    constexpr i32 kX = 640, kW = 64, kH = 256;
    std::vector<u16> pixels(kW * kH);
    for (i32 y = 0; y < kH; ++y)
        for (i32 x = 0; x < kW; ++x) {
            u16 word = 0;
            for (i32 n = 0; n < 4; ++n) {
                const double du = (x * 4 + n) % 64 - 31.5, dv = y % 64 - 31.5;
                const i32 index = std::max(0, 15 - i32(std::sqrt(du * du + dv * dv) / 2));
                word = u16(word | index << (4 * n));
            }
            pixels[std::size_t(y * kW + x)] = word;
        }
    const VramRect page{kX, 0, kW, kH};
    load_vram_rect(&page, pixels.data(), 0);
    const std::pair<u16, std::array<i32, 3>> cluts[] = {{0x4531, {20, 24, 31}}, {0x44F6, {31, 22, 10}}};
    for (const auto& [clut, tint] : cluts) {
        u16 colours[16] = {};
        for (i32 i = 1; i < 16; ++i)
            colours[i] = u16(0x8000 | tint[0] * i / 15 | (tint[1] * i / 15) << 5 | (tint[2] * i / 15) << 10);
        const VramRect rect{i16(clut_origin_x(clut)), i16(clut_origin_y(clut)), 16, 1};
        load_vram_rect(&rect, colours, 0);
    }
}

// The boss of the golden frame, in static (32-bit addressable) memory, and
// its presentation.
Boss g_golden_boss{};
const BossDefeatSequence* g_golden_sequence = nullptr;

// The stand-in root flow: stage 12's pools and the fixture textures, the
// presentation spawned on the first frame at the centre of a plain view
// (1,408 units away), then the effect pool once a frame.
void defeat_flow(void*, u32) {
    g_stage_id = 12;
    effect_pool_stage_init();
    load_defeat_textures();
    g_golden_boss = {{-1600, 1200, 0, 0}, 0};
    g_golden_sequence = reinterpret_cast<const BossDefeatSequence*>(boss_defeat_spawn(
        kBossDefeatRows[kDefeatStage12].sequence_row, g_golden_boss.position, &g_golden_boss.signal));
    for (;;) {
        g_eye_matrix = g_identity_matrix;
        g_eye_matrix.t[2] = 1408;
        set_projection_distance(176);
        effect_pool_run();
        task_wait(1);
    }
}

// Timeline frame 181: the sphere at its full size in the colours it holds to
// the end, two shock rings widening, the last particles closing in, and the
// flash one frame before its peak.
TEST(BossDefeatFrames, BeforeTheFlashPeak) {
    const TaskTableEntry saved = g_task_table[kTaskGameFlow];
    g_task_table[kTaskGameFlow].entry = defeat_flow;
    {
        test_support::FrameRunner runner;
        g_golden_sequence = nullptr;
        ASSERT_TRUE(test_support::wait_for("the sequence's frame 182", 300,
                                           [] { return g_golden_sequence && g_golden_sequence->frame == 182; },
                                           [&] { runner.run(1); }));
        EXPECT_EQ(g_golden_sequence->frame, 182);
        EXPECT_EQ(g_golden_boss.signal, 0);
        EXPECT_TRUE(test_support::matches_golden_frame(std::string(VT_SOURCE_DIR) +
                                                       "/tests/game/bosses/golden/boss_defeat_flash.png"));
        runner.run(1);
        EXPECT_EQ(g_golden_boss.signal, 1);
    }
    g_task_table[kTaskGameFlow] = saved;
    effect_pool_init_empty();
    g_stage_id = 0;
}

}  // namespace
