// Stage 6's flip panels and hatches, and the carrier's generator starter.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/sections/stage6_panels.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "tests/game/enemies/sections/section_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

constexpr u32 kPanel = stage_type_id(kFlipPanelRow);
constexpr u32 kHatch = stage_type_id(kStage6HatchRow);
constexpr u16 kFlameEffect = 37;

class Stage6Plates : public test_support::SectionHarness {
protected:
    void SetUp() override {
        SectionHarness::SetUp();
        stage(kStage6);
        scene_file(kStage6SceneFile, {41706, 42094});
        scene_file(kStage6SpecialSceneFile, {41010, 41290});
    }
    Stage6PlateRecord* plate(u32 type, u32 parameter) {
        auto* p = spawn<Stage6PlateRecord>(type, {}, parameter);
        frame();
        return p;
    }
    std::vector<u32> parameters(u32 type) {
        std::vector<u32> out;
        for (EnemyRecord* e : enemies(type)) out.push_back(e->parameter);
        return out;
    }
};

TEST_F(Stage6Plates, SpawnersPlaceNineAndEnd) {
    struct Case {
        u32 spawner, piece, parameter, bits;
    } cases[] = {{stage_type_id(kFlipPanelSpawnerRow), kPanel, 0, 0},
                 {stage_type_id(kStage6HatchSpawnerRow), kHatch, 0, 0},
                 {stage_type_id(kStage6HatchSpawnerRow), kHatch, 1, 256}};
    for (const Case& c : cases) {
        EnemyRecord* s = spawn(c.spawner, {}, c.parameter, 1);
        frame();
        EXPECT_FALSE(alive(s));
        std::vector<u32> want;
        for (u32 v = 0; v < 9; ++v) want.push_back(8 - v + c.bits);
        std::vector<u32> got = parameters(c.piece);
        std::sort(got.begin(), got.end(), std::greater<>());
        EXPECT_EQ(got, want);
        for (EnemyRecord* e : enemies(c.piece)) e->state = nullptr;
        frame();
    }
}

// The same random draw seeds the burst angle and picks the flip direction;
// the pivot stands 10,240 above the placement, and the lock-on target on it.
TEST_F(Stage6Plates, InitFromTheVariantRow) {
    Stage6PlateRecord* p = plate(kPanel, 5);
    EXPECT_EQ(p->header.position[1], 160512);
    EXPECT_EQ(p->pivot[2], -21790720 + 10240);
    EXPECT_EQ(p->flip_dir, p->burst.angle & 3);
    EXPECT_EQ(rand_draws(), 1u);
    EXPECT_EQ(p->target.hit_points, 511);
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    // Its lock-on target follows the pivot from its first run on.
    frame();
    EXPECT_EQ(p->target.y, p->pivot[1]);
    EXPECT_EQ(p->target.z, p->pivot[2]);
}

TEST_F(Stage6Plates, AVariantBeyondTheTableEndsAtOnce) {
    for (u32 type : {kPanel, kHatch}) {
        EnemyRecord* e = spawn(type, {}, 9);
        frame();
        EXPECT_FALSE(alive(e));
    }
}

// A kill scores 300 and leaves the gauge alone; the sparks make 27 puffs on
// odd burst frames 7..59, the 16th marked; the flip passes 0x3000 on its
// 104th frame and stands at its goal on the 113th; the flames start with
// the vibration (on their first frame alone) and the plate ends 60 burst
// frames later.
TEST_F(Stage6Plates, KillSparksFlipFlamesAndEnd) {
    // Each of the four flip directions (the panel's drawn one set by hand).
    for (auto [type, dir] : {std::pair{kPanel, 0}, {kPanel, 1}, {kPanel, 2}, {kPanel, 3}, {kHatch, -1}}) {
        SCOPED_TRACE(testing::Message() << type << " direction " << dir);
        g_players[0].score = 0;
        const EnemyTallies before = g_enemy_tallies;
        const i32 gauge = g_encroachment;
        const size_t heard = sounds().size();
        Stage6PlateRecord* p = plate(type, 4);
        if (dir >= 0) p->flip_dir = u8(dir);
        lock_hit(&p->target, 512, 0x04 | kTargetKindLocked);
        traced_frame();
        EXPECT_EQ(g_players[0].score, kPlateScore);
        EXPECT_EQ(g_enemy_tallies.appeared, before.appeared);
        EXPECT_EQ(g_enemy_tallies.destroyed, before.destroyed);
        EXPECT_EQ(g_encroachment, gauge);
        EXPECT_FALSE(p->alive);

        const bool by_y = (p->flip_dir & 1) == 0;
        const i32 sign = (p->flip_dir == 0 || p->flip_dir == 3) ? -1 : 1;
        auto flip_angle = [&] { return sign * i16(by_y ? p->header.angles[1] : p->header.angles[0]); };
        std::vector<u32> puffs, marked;
        u32 past_burst = 0, at_goal = 0, first_flame = 0;
        u32 end_frame = 0;
        std::vector<u32> shaken;
        u32 f = 0;
        ASSERT_TRUE(frames_until("the plate's end state", 200, [&] { return end_frame != 0; }, [&] {
            ++f;
            g_vibration = {};
            const auto traced = traced_frame();
            if (g_vibration.big_strength == 128 && g_vibration.big_frames == 8) shaken.push_back(f);
            for (const auto& e : traced) {
                if (e.type == 21) {
                    puffs.push_back(f);
                    if (!(e.flags & kEffectSilent)) marked.push_back(u32(puffs.size()));
                }
            }
            for (EffectRecord* e : effects(kFlameEffect)) {
                if (first_flame == 0) first_flame = f;
                e->state = nullptr;
            }
            if (past_burst == 0 && flip_angle() > 0x3000) past_burst = f;
            if (at_goal == 0 && flip_angle() >= 0x4000) at_goal = f;
            if (p->header.state.get() == object_end_free_models2_b) end_frame = f;
        }));
        std::vector<u32> odd;
        for (u32 f = 7; f < 60; f += 2) odd.push_back(f);
        EXPECT_EQ(puffs, odd);
        EXPECT_EQ(marked, std::vector<u32>{16});
        EXPECT_EQ(past_burst, 104u);
        EXPECT_EQ(at_goal, 113u);
        EXPECT_EQ(first_flame, 104u + 6);
        EXPECT_EQ(shaken, std::vector<u32>{first_flame});
        EXPECT_EQ(flip_angle(), 0x4000);
        EXPECT_EQ(end_frame, 104u + 59 + 1);  // the burst's 60th frame, then the end state
        EXPECT_EQ(*p->draw_cursor.get(), -1);
        // The flames' sound, once, when the sparks end.
        EXPECT_EQ(std::count(sounds().begin() + long(heard), sounds().end(), test_support::SoundCall{13, 2, false}), 1);
        frame();
        EXPECT_FALSE(alive(p));
    }
}

// Off screen where it stands, a plate ends only once its first 300 frames
// are over (on a frame with g_frame_mod4 != 0).
TEST_F(Stage6Plates, NoOffScreenExitBefore300Frames) {
    for (u32 type : {kPanel, kHatch}) {
        Stage6PlateRecord* p = plate(type, 0);
        u32 frames = 1;
        ASSERT_TRUE(frames_until("the plate's end", 399,
                                 [&] { return !alive(p) || p->header.state.get() == object_end_free_models2_b; }, [&] {
                                     frame_mod4();
                                     ++frames;
                                 }));
        EXPECT_GT(frames, 300u);
        EXPECT_LT(frames, 306u);
        frame(2);
        EXPECT_FALSE(alive(p));
    }
}

// The shooters by tier; a spawner parameter of 0 arms none.
TEST_F(Stage6Plates, HatchShootersByTier) {
    for (u8 tier = 0; tier < 3; ++tier) {
        encroachment_tier(tier);
        for (u32 bits : {0u, 256u}) {
            for (u32 v = 0; v < 9; ++v) {
                Stage6PlateRecord* h = plate(kHatch, v + bits);
                EXPECT_EQ(h->shooter_counter, bits != 0 ? kStage6HatchShooters[tier][v] : 0)
                    << "tier " << int(tier) << " variant " << v;
                h->header.state = nullptr;
                frame();
            }
        }
    }
    const u8 tier0[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    EXPECT_TRUE(std::equal(tier0, tier0 + 9, kStage6HatchShooters[0]));
    // An unarmed hatch never charges nor shoots.
    Stage6PlateRecord* h = plate(kHatch, 0);
    frame(160);
    EXPECT_EQ(h->shooter_counter, 0);
    EXPECT_TRUE(effects(27).empty());
    EXPECT_TRUE(shots(u16(kStage6HatchShotType)).empty());
}

// The glow comes 60 frames before the shot and is held at the muzzle, where
// the shot starts; the shot's speed class by rank (0 at rank 0, 1 for 1-64,
// 2 for 65-128) and its second word rank / 8 + 30; the hatch keeps
// shooting at its interval.
TEST_F(Stage6Plates, HatchChargesThenShootsAtItsInterval) {
    struct Case {
        u16 rank;
        i16 speed_class;
    } cases[] = {{0, 0}, {1, 1}, {64, 1}, {65, 2}, {128, 2}};
    encroachment_tier(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        g_rank = c.rank;
        Stage6PlateRecord* h = plate(kHatch, 0 + 256);  // interval 150
        ASSERT_EQ(h->shooter_counter, 1);
        // The muzzle, 32,768 above the hatch, in the play area.
        h->header.position[0] = 2048;
        h->header.position[1] = -1024;
        h->header.position[2] = -32768;
        std::vector<u32> shot_frames;
        u32 glow_frame = 0;
        for (u32 f = 1; f <= 310; ++f) {
            frame();
            if (glow_frame == 0 && !effects(27).empty()) glow_frame = f;
            if (glow_frame != 0 && glow_frame < f && f <= 150) {  // the glow held at the muzzle
                ASSERT_EQ(effects(27).size(), 1u);
                const EffectRecord* glow = effects(27)[0];
                EXPECT_EQ(glow->position[0], 2048);
                EXPECT_EQ(glow->position[1], -1024);
                EXPECT_EQ(glow->position[2], 0);
            }
            for (ShotRecord* s : shots(u16(kStage6HatchShotType))) {
                shot_frames.push_back(f);
                EXPECT_EQ(s->speed, g_shot_ex_speeds.rows[std::min(c.rank >> 4, 16)][c.speed_class]);
                EXPECT_EQ(s->position[0], 2048);
                EXPECT_EQ(s->position[1], -1024);
                EXPECT_EQ(s->position[2], 0);
                EXPECT_EQ(reinterpret_cast<ShotRecordEx*>(s)->extra2, (c.rank >> 3) + 30);
                s->state = nullptr;
            }
        }
        for (EffectRecord* e : effects(27)) e->state = nullptr;
        EXPECT_EQ(glow_frame, 150u - 60 - 1);
        EXPECT_EQ(shot_frames, (std::vector<u32>{150, 300}));
        h->header.state = nullptr;
        frame();
    }
}

i32 hold(void*) { return 0; }

// Fills the generator heap with records that hold still; they are freed by
// clearing their state words.
std::vector<EnemyRecord*> fill_generator_heap() {
    std::vector<EnemyRecord*> fillers;
    EXPECT_TRUE(test_support::wait_for("a full generator heap", 100000, [&] {
        EnemyRecord* e = spawn_enemy_generator(stage_type_id(kStage6StarterRow));
        if (!e) return true;
        e->state = hold;
        fillers.push_back(e);
        return false;
    }, [] {}));
    return fillers;
}

TEST_F(Stage6Plates, StarterRetriesOnlyBeforeClock3541) {
    const u32 generator = stage_type_id(kStage6StartedGeneratorRow);
    model_file(191);  // the generator's fighters
    // Before 3541 a failed start is tried again on the next frame.
    g_stage_clock = 3000;
    EnemyRecord* s = spawn(stage_type_id(kStage6StarterRow), {}, 0, 1);
    std::vector<EnemyRecord*> fillers = fill_generator_heap();
    ASSERT_FALSE(fillers.empty());
    frame();
    EXPECT_TRUE(enemies(generator).empty());
    EXPECT_EQ(s->state.get(), stage6_generator_starter);
    for (int k = 0; k < 4; ++k) {
        fillers.back()->state = nullptr;
        fillers.pop_back();
    }
    frame(2);  // the pool takes the freed records back after the starter's run
    ASSERT_EQ(enemies(generator).size(), 1u);
    EXPECT_EQ(enemies(generator)[0]->parameter, kStage6StartedParameter);
    frame(2);
    EXPECT_FALSE(alive(s));
    for (EnemyRecord* e : enemies(generator)) e->state = nullptr;
    for (EnemyRecord* e : fillers) e->state = nullptr;
    frame();
    // After 3540 it still starts one; a failed start is given up.
    g_stage_clock = 3541;
    s = spawn(stage_type_id(kStage6StarterRow), {}, 0, 1);
    frame();
    EXPECT_EQ(enemies(generator).size(), 1u);
    for (EnemyRecord* e : enemies(generator)) e->state = nullptr;
    frame(2);
    s = spawn(stage_type_id(kStage6StarterRow), {}, 0, 1);
    fillers = fill_generator_heap();
    frame();
    EXPECT_EQ(s->state.get(), stage6_generator_starter_end);
    for (EnemyRecord* e : fillers) e->state = nullptr;
    frame(3);
    EXPECT_TRUE(enemies(generator).empty());
    EXPECT_FALSE(alive(s));
}

}  // namespace
