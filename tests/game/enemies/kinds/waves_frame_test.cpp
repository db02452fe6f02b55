// Waves of real kinds through the game's frame: stage 1's F4 and F7
// formations, stage 2's F1 formation, the playfield families of stages 2
// to 6, and the fighters, gunships and item carrier of stages 1, 4 and 6
// spawn, fire, take the ship's locks and lasers, and die or leave; warning
// squads come and go at a 90 % gauge; stage 2's hatch ship plays its
// timetable.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "game/bosses/giant/giant_object.h"
#include "game/enemies/kinds/carrier_drone.h"
#include "game/enemies/kinds/dropship.h"
#include "game/enemies/kinds/drum_gunship.h"
#include "game/enemies/kinds/enemy_f1.h"
#include "game/enemies/kinds/enemy_f10.h"
#include "game/enemies/kinds/enemy_f11.h"
#include "game/enemies/kinds/enemy_f2.h"
#include "game/enemies/kinds/enemy_f4.h"
#include "game/enemies/kinds/enemy_f5.h"
#include "game/enemies/kinds/enemy_f6.h"
#include "game/enemies/kinds/enemy_f7.h"
#include "game/enemies/kinds/enemy_f9.h"
#include "game/enemies/kinds/enemy_lander.h"
#include "game/enemies/kinds/enemy_looper.h"
#include "game/enemies/kinds/enemy_morph_flyer.h"
#include "game/enemies/kinds/enemy_rocker.h"
#include "game/enemies/kinds/enemy_script_flyer.h"
#include "game/enemies/kinds/enemy_seeker_pod.h"
#include "game/enemies/kinds/enemy_tank.h"
#include "game/enemies/kinds/enemy_twin_pod.h"
#include "game/enemies/kinds/enemy_warp_strafer.h"
#include "game/enemies/kinds/item_carrier.h"
#include "game/enemies/kinds/launch_carrier.h"
#include "game/enemies/kinds/rotor_gunship.h"
#include "game/enemies/kinds/serpent.h"
#include "game/enemies/kinds/swoop_fighter.h"
#include "game/enemies/kinds/twin_claw.h"
#include "game/enemies/kinds/warning_squad.h"
#include "game/enemies/kit/stage5_loop_sound.h"
#include "game/enemies/sections/salvo_turret.h"
#include "game/enemies/sections/stage2_hatchship.h"
#include "game/enemies/shots/homing_missile.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/shots.h"
#include "host/input.h"
#include "tests/support/frame_runner.h"
#include "tests/support/kind_harness.h"
#include "tests/support/stage_scenario.h"

namespace {

using test_support::FrameRunner;
using test_support::StageScenario;

// The harness's look at the pools, without a harness.
struct Pools : test_support::KindHarness {
    using KindHarness::enemies;
    using KindHarness::shots;
    using KindHarness::effects;
};

struct WaveCounts {
    u16 appeared = 0, destroyed = 0, escaped = 0;
    i32 alive = 0;        // enemies left at the end
    u32 enemy_shots = 0;  // frames that began with an enemy shot in flight
};

// Runs the wave with the lock button held for 40 frames and released, then
// 20 frames of shots, again and again; `each` runs before every frame.
WaveCounts fly(const test_support::ScenarioOptions& options, u32 frames,
               const std::function<void(u32)>& each = {}) {
    StageScenario scenario(options);
    FrameRunner runner;
    WaveCounts w;
    runner.run(frames, [&](u32 f) {
        runner.input().set_key(host::scan::Z, f % 60 < 40);
        runner.input().set_key(host::scan::S, f % 60 >= 40);
        if (!Pools::shots(0).empty()) ++w.enemy_shots;
        if (each) each(f);
    });
    w.appeared = g_enemy_tallies.appeared;
    w.destroyed = g_enemy_tallies.destroyed;
    w.escaped = g_enemy_tallies.escaped;
    w.alive = scenario.enemies_alive();
    return w;
}

TEST(EnemyWaves, Stage1FormationsSpawnFightAndEnd) {
    const u32 f4_generator = kind_generator_id(kF4Rows[kF4Stage1]), f7_generator = kind_generator_id(kF7Rows[kF7Stage1]);
    test_support::ScenarioOptions o;
    o.stage_id = kStage1;
    o.stage_kinds = true;
    // Four F4 from the bottom edge, 20 frames apart; two F7 sweeps for 5 seconds.
    o.spawns = {{f4_generator, {0, 0, 0}, 20 | 4u << 8 | 4u << 16 | 1u << 24, 1},
                {f7_generator, {0, 0, 0}, 8u << 1 | 2u << 8 | 5u << 16, 1}};
    o.model_files = {{61, 1}, {62, 3}};
    const WaveCounts w = fly(o, 900);
    EXPECT_GE(w.appeared, 6);
    EXPECT_GT(w.destroyed, 0);
    EXPECT_EQ(w.destroyed + w.escaped, w.appeared);
}

TEST(EnemyWaves, F1FormationSpawnsFightsAndEnds) {
    const u32 f1_generator = kind_generator_id(kF1Rows[kF1Stage2]);
    test_support::ScenarioOptions o;
    o.stage_id = kStage2;
    o.stage_kinds = true;
    // Six F1 from their formation points (pattern 5), 10 frames apart.
    o.spawns = {{f1_generator, {0, 0, 0}, 10 | 6u << 8 | 5u << 16, 1}};
    o.model_files = {{12, 1}};
    const WaveCounts w = fly(o, 700);
    EXPECT_EQ(w.appeared, 6);
    EXPECT_GT(w.destroyed, 0);
    EXPECT_EQ(w.destroyed + w.escaped, w.appeared);
}

// The playfield families, a stage at a time: every enemy that appears is
// destroyed or leaves within the run.
struct FamilyWave {
    const char* name;
    StageId stage;
    std::vector<test_support::ScenarioSpawn> spawns;
    std::vector<std::pair<i32, u32>> models;
    u16 appeared;
};

template <class Row>
test_support::ScenarioSpawn generator(const Row& row, u32 parameter) {
    return {kind_generator_id(row), {0, 0, 0}, parameter, 1};
}

const FamilyWave kFamilyWaves[] = {
    {"Stage2",
     kStage2,
     {generator(kF2Rows[kF2Stage2], 4 | 14u << 4 | 20u << 8), generator(kF5Rows[kF5Stage2], 1),
      generator(kF10Rows[kF10Stage2], 30 | 2u << 8 | 2u << 16), generator(kF11Rows[kF11Stage2], 30 | 2u << 8 | 1u << 16)},
     {{111, 1}, {118, 1}, {113, 1}, {114, 4}},
     16},
    {"Stage3",
     kStage3,
     {generator(kRockerRows[kRockerStage3], 20 | 4u << 8 | 2u << 16),
      generator(kF2Rows[kF2Stage3], 3 | 14u << 4 | 20u << 8 | 1u << 24), generator(kF11Rows[kF11Stage3], 30 | 2u << 8 | 1u << 20)},
     {{137, 1}, {134, 1}, {138, 4}},
     9},
    {"Stage4",
     kStage4,
     {generator(kF6Rows[kF6Stage4], 3), generator(kLanderRows[kLanderStage4], 20 | 3u << 8 | 2u << 16),
      generator(kF9Rows[kF9Stage4], 20 | 3u << 8 | 3u << 16)},
     {{154, 2}, {150, 1}},
     9},
    {"Stage5",
     kStage5,
     {generator(kLooperRows[kLooperStage5], 10 | 2u << 8 | 2u << 16), generator(kF6Rows[kF6Stage5], 4),
      generator(kF11Rows[kF11Stage5], 30 | 2u << 8 | 2u << 16)},
     {{171, 1}, {178, 2}, {172, 4}},
     7},
    {"Stage6",
     kStage6,
     {generator(kF9Rows[kF9Stage6], 20 | 3u << 8 | 5u << 16), generator(kF10Rows[kF10Stage6], 30 | 2u << 8 | 3u << 16),
      generator(kF6Rows[kF6Stage6], 5), generator(kF2Rows[kF2Stage6], 3 | 3u << 4 | 20u << 8)},
     {{191, 1}, {196, 2}, {189, 1}},
     11},
};

class PlayfieldFamilyWaves : public ::testing::TestWithParam<FamilyWave> {};

TEST_P(PlayfieldFamilyWaves, SpawnFightAndEnd) {
    const FamilyWave& wave = GetParam();
    test_support::ScenarioOptions o;
    o.stage_id = wave.stage;
    o.stage_kinds = true;
    o.spawns = wave.spawns;
    o.model_files = wave.models;
    const WaveCounts w = fly(o, 600);
    EXPECT_EQ(w.appeared, wave.appeared);
    EXPECT_GT(w.destroyed, 0);
    EXPECT_EQ(w.destroyed + w.escaped, w.appeared);
}

INSTANTIATE_TEST_SUITE_P(EnemyWaves, PlayfieldFamilyWaves, ::testing::ValuesIn(kFamilyWaves),
                         [](const ::testing::TestParamInfo<FamilyWave>& info) { return std::string(info.param.name); });
// Stage 3's warp strafers, stage 5's seeker pods and twin-pods, and stage
// 2's tanks on their authored scripts: each spawns, fights and dies or
// leaves through the frame.
TEST(EnemyWaves, StrafersPodsAndTanks) {
    struct Case {
        const char* name;
        StageId stage;
        std::vector<test_support::ScenarioSpawn> spawns;
        std::vector<std::pair<i32, std::vector<test_support::KindModelAt>>> models;
        u16 appeared;
        bool kills = true;  // the scripted ship destroys some
    } cases[] = {
        {"strafers", kStage3, {generator(kWarpStraferRows[kWarpStraferStage3], 20)},
         {{kWarpStraferModelFile, {{}}}}, 3, false},
        {"pods", kStage5,
         {generator(kSeekerPodRows[kSeekerPodStage5], 20 | 5u << 8 | 2u << 16),
          generator(kTwinPodRows[kTwinPodStage5], 40 | 2u << 8 | 1u << 16)},
         {{kSeekerPodModelFile, {{.entry = 2, .objects = 3}}},
          {kTwinPodModelFile, {{.entry = kTwinPodBodyEntry}, {.entry = kTwinPodPodEntry}}}},
         7},
        {"tanks", kStage2,
         {{kind_type_id(kTankRows[kTankStage2]), {-8000, 12000, 0}, 11},
          {kind_type_id(kTankRows[kTankStage2]), {8000, 20000, 0}, 13},
          {kind_type_id(kTankRows[kTankStage2]), {0, 16000, 0}, 0}},
         {{kTankModelFile, {{.entry = 2, .objects = 2}}}},
         3},
    };
    for (const Case& c : cases) {
        test_support::ScenarioOptions o;
        o.stage_id = c.stage;
        o.stage_kinds = true;
        o.spawns = c.spawns;
        o.model_entries = c.models;
        const WaveCounts w = fly(o, 1200);
        EXPECT_EQ(w.appeared, c.appeared) << c.name;
        if (c.kills) {
            EXPECT_GT(w.destroyed, 0) << c.name;
        }
        EXPECT_EQ(w.destroyed + w.escaped, w.appeared) << c.name;
        EXPECT_EQ(w.alive, 0) << c.name;
    }
}

// Stage 1: a row of four swooping fighters, rotor gunship list 1 (eight),
// a drum gunship and an item carrier.
TEST(EnemyWaves, Stage1FightersGunshipsAndTheCarrier) {
    test_support::ScenarioOptions o;
    o.stage_id = kStage1;
    o.stage_kinds = true;
    o.spawns = {{kind_generator_id(kSwoopRows[kSwoopStage1]), {}, 0x00041010, 1},
                {kind_generator_id(kRotorRows[kRotorStage1]), {}, 1, 1},
                {kind_type_id(kDrumRows[kDrumStage1]), {0, 30000, 0}, 0},
                {kEnemyItemCarrier, {}, 0x20000000, 0}};
    o.model_files = {{kSwoopModelFile, 1},
                     {kRotorRows[kRotorStage1].model_file, 2},
                     {kDrumRows[kDrumStage1].model_file, 6},
                     {kCarrierModelFile, 2}};
    const WaveCounts w = fly(o, 1500);
    EXPECT_EQ(w.appeared, 13);
    EXPECT_GT(w.destroyed, 0);
    EXPECT_EQ(w.destroyed + w.escaped, w.appeared);
    EXPECT_EQ(w.alive, 0);
    EXPECT_GT(w.enemy_shots, 0u);
}

// Stages 4 and 6: their swooping fighters beside stage 4's drum gunship and
// stage 6's rotor gunships.
TEST(EnemyWaves, Stages4And6FightersAndGunships) {
    struct Case {
        StageId stage;
        test_support::ScenarioSpawn gunships;
        std::pair<i32, u32> gunship_model;
        u16 appeared;
    } cases[] = {
        {kStage4, {kind_type_id(kDrumRows[kDrumStage4]), {0, 30000, 0}, 0}, {kDrumRows[kDrumStage4].model_file, 6}, 6},
        {kStage6, {kind_generator_id(kRotorRows[kRotorStage6]), {}, 1, 1}, {kRotorRows[kRotorStage6].model_file, 2}, 13},
    };
    for (const Case& c : cases) {
        const SwoopCopy copy = c.stage == kStage4 ? kSwoopStage4 : kSwoopStage6;
        test_support::ScenarioOptions o;
        o.stage_id = c.stage;
        o.stage_kinds = true;
        o.spawns = {{kind_generator_id(kSwoopRows[copy]), {}, 0x00050881, 1}, c.gunships};
        o.model_files = {{kSwoopModelFile, 1}, c.gunship_model};
        const WaveCounts w = fly(o, 1500);
        EXPECT_EQ(w.appeared, c.appeared) << c.stage;
        EXPECT_GT(w.destroyed, 0) << c.stage;
        EXPECT_EQ(w.destroyed + w.escaped, w.appeared) << c.stage;
        EXPECT_EQ(w.alive, 0) << c.stage;
        EXPECT_GT(w.enemy_shots, 0u) << c.stage;
    }
}

// Stage 3: the twin-claw enemy fires its homing missiles at any rank, and a
// dropship with two enemies aboard shows its rings and lets its morph
// flyers go.
TEST(EnemyWaves, Stage3TwinClawAndDropship) {
    test_support::ScenarioOptions o;
    o.stage_id = kStage3;
    o.stage_kinds = true;
    o.spawns = {{kind_type_id(kTwinClawRows[kTwinClawStage3]), {}, kTwinClawEarlyMissiles, 0},
                {kind_type_id(kDropshipRows[kDropshipStage3]), {10000, -20000, -130000}, 1 | 2 << 8, 0}};
    o.model_files = {{kTwinClawRows[kTwinClawStage3].model_file, kTwinClawModels},
                     {kHomingMissileModelFile, 1},
                     {kDropshipRows[kDropshipStage3].model_file, 1}};
    o.model_entries = {{kMorphFlyerModelFile, {{.entry = 2}, {.entry = kMorphFlyerMorphModelEntry, .objects = 2}}}};
    u32 missiles = 0, rings = 0;
    const WaveCounts w = fly(o, 1500, [&](u32) {
        missiles += u32(Pools::shots(stage_type_id(kHomingMissileShotRow)).size());
        rings += u32(Pools::effects(tail_effect_id(kS3RingEffect, kS3EffectTail)).size());
    });
    EXPECT_EQ(w.appeared, 4);  // and the two it carried
    EXPECT_EQ(w.destroyed + w.escaped, w.appeared);
    EXPECT_EQ(w.alive, 0);
    EXPECT_GT(missiles, 0u);
    EXPECT_GT(rings, 0u);
    EXPECT_GT(w.enemy_shots, 0u);
}

// Stage 4: the serpent glides its course, lets its segments go and leaves
// (or dies); stage 5: a launch carrier at tier 1, its parts holding out
// under the locks until its programme has run, launches its drones and
// lashes out from its front pods.
TEST(EnemyWaves, Stage4SerpentAndStage5LaunchCarrier) {
    {
        test_support::ScenarioOptions o;
        o.stage_id = kSerpentStage;
        o.stage_kinds = true;
        o.spawns = {{stage_type_id(kSerpentRow), {}, 1, 0}};
        o.model_files = {{kSerpentModelFile, 7}};
        u32 released = 0;
        const WaveCounts w = fly(o, 1200, [&](u32) {
            for (EnemyRecord* e : Pools::enemies(stage_type_id(kSerpentRow)))
                if (reinterpret_cast<SerpentRecord*>(e)->flags & kSerpentReleased) ++released;
        });
        EXPECT_EQ(w.appeared, 1);
        EXPECT_GT(released, 0u);
        EXPECT_EQ(w.destroyed + w.escaped, w.appeared);
        EXPECT_EQ(w.alive, 0);
    }
    g_loop_sound_countdown = 255;
    test_support::ScenarioOptions o;
    o.stage_id = kLaunchCarrierStage;
    o.stage_kinds = true;
    o.spawns = {{stage_type_id(kLaunchCarrierRow), {0, 40000, 0}, 5, 0}};
    o.model_files = {{kLaunchCarrierModelFile, kLaunchCarrierModels}, {kCarrierDroneModelFile, 1}};
    u32 beams = 0, drones = 0;
    const WaveCounts w = fly(o, 900, [&](u32 f) {
        if (f < o.spawn_frame + 1) g_encroachment_tier = 1;  // the stage start resets it
        beams += u32(Pools::shots(u16(stage_type_id(kS5LashBeam))).size());
        drones += u32(Pools::enemies(stage_type_id(kCarrierDroneRow)).size());
        // The parts hold out until the programme has run, then the locks
        // may take them.
        for (EnemyRecord* e : Pools::enemies(stage_type_id(kLaunchCarrierRow))) {
            auto* c = reinterpret_cast<LaunchCarrierRecord*>(e);
            if (c->clock < 500)
                for (CarrierPart& p : c->parts) p.target.hit_points = std::max(p.target.hit_points, 400);
        }
    });
    g_encroachment_tier = 0;
    EXPECT_EQ(w.appeared, 1);
    EXPECT_GT(drones, 0u);
    EXPECT_GT(beams, 0u);
    g_loop_sound_countdown = 255;
}

// Stage 3's morph flyers: four from the screen sides and three arriving
// from above the playfield; they morph, turn into their attack passes,
// fire, and die or leave.
TEST(EnemyWaves, Stage3MorphFlyers) {
    test_support::ScenarioOptions o;
    o.stage_id = kStage3;
    o.stage_kinds = true;
    o.spawns = {{kind_generator_id(kMorphFlyerRows[kMorphFlyerStage3]), {}, 24 | 4 << 8, 1},
                {kind_generator_id(kMorphFlyerRows[kMorphFlyerStage3]), {0, 50000, -16384}, 20 | 3 << 8, 1}};
    o.model_entries = {{kMorphFlyerModelFile, {{.entry = 2}, {.entry = kMorphFlyerMorphModelEntry, .objects = 2}}}};
    u32 attacking = 0;
    const WaveCounts w = fly(o, 1500, [&](u32) {
        for (EnemyRecord* e : Pools::enemies(kind_type_id(kMorphFlyerRows[kMorphFlyerStage3])))
            if (e->state == enemy_morph_flyer_state_attack) ++attacking;
    });
    EXPECT_EQ(w.appeared, 7);
    EXPECT_GT(w.destroyed, 0);
    EXPECT_EQ(w.destroyed + w.escaped, w.appeared);
    EXPECT_EQ(w.alive, 0);
    EXPECT_GT(attacking, 0u);
    EXPECT_GT(w.enemy_shots, 0u);
}

// Stage 3's script flyers: both formations fly their scripts with their
// trails (the swoops away over the stage, the lines far ahead of it) and
// leave, each counted once.
TEST(EnemyWaves, Stage3ScriptFlyerFormations) {
    test_support::ScenarioOptions o;
    o.stage_id = kStage3;
    o.stage_kinds = true;
    o.spawns = {{kind_type_id(kFormationSpawnerRows[kScriptFlyerStage3]), {}, 0, 0},
                {kind_type_id(kFormationSpawnerRows[kScriptFlyerStage3]), {}, 1, 0}};
    o.model_files = {{kScriptFlyerModelFile, 1}};
    u32 trails = 0;
    const WaveCounts w = fly(o, 1500, [&](u32) {
        for (EnemyRecord* e : Pools::enemies(kind_type_id(kScriptFlyerRows[kScriptFlyerStage3])))
            if (reinterpret_cast<ScriptFlyerRecord*>(e)->trail_count >= 2) ++trails;
    });
    EXPECT_EQ(w.appeared, 16);
    EXPECT_EQ(w.destroyed + w.escaped, w.appeared);
    EXPECT_EQ(w.alive, 0);
    EXPECT_GT(trails, 0u);
}

// The boss-class enemy of stages 3 and 5 in each variant, through the frame
// body: each appears and either falls to the held lasers or flies off.
TEST(EnemyWaves, BossClassEnemyInEachVariant) {
    struct Case {
        StageId stage;
        GiantCopy copy;
        u32 parameter;
        u32 frames;  // the armed programme is the longer
    } cases[] = {{kStage3, kGiantStage3, 0x10000000, 3000}, {kStage3, kGiantStage3Burst, 0x1000101, 1200},
                 {kStage5, kGiantStage5, 0x1010000, 3000},  {kStage5, kGiantStage5Burst, 0x1, 1200},
                 {kStage5, kGiantStage5Burst, 0x202, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        test_support::ScenarioOptions o;
        o.stage_id = c.stage;
        o.stage_kinds = true;
        o.spawns = {{kind_type_id(kGiantRows[c.copy]), {}, c.parameter, 0}};
        o.model_entries = {{kGiantModelFile, {{.entry = kGiantModelEntry, .objects = kGiantParts},
                                              {.entry = kGiantExtraModelEntry, .objects = 1}}}};
        const WaveCounts w = fly(o, c.frames);
        EXPECT_EQ(w.appeared, 1);
        EXPECT_EQ(w.destroyed + w.escaped, w.appeared);
        EXPECT_EQ(w.alive, 0);
    }
}

// With the shown gauge held at 90 %, squads start every 300 frames in a
// free slot and release their five flyers, which spiral out of the screen
// (or are shot down) and free the slot for the squads after them.
TEST(EnemyWaves, WarningSquadsCycleAtANinetyPercentGauge) {
    test_support::ScenarioOptions o;
    o.stage_id = kStage1;
    o.stage_kinds = true;
    o.warnings = true;
    o.model_entries = {{kWarningModelFile, {{kWarningBodyEntry, 1}, {kWarningWingEntry, 1}}}};
    u32 squads = 0, freed = 0;
    u16 last[kWarningSlots] = {};
    std::set<std::pair<const EnemyRecord*, u16>> flyers;
    fly(o, 1600, [&](u32) {
        g_encroachment = g_encroachment_target = 90 * kGaugeOnePercent;
        g_encroachment_percent = g_encroachment_target_percent = 90;
        for (EnemyRecord* e : Pools::enemies(kEnemyWarningMember)) flyers.insert({e, e->serial});
        for (u32 s = 0; s < kWarningSlots; ++s) {
            if (last[s] == 0 && g_warning_squad_alive[s] == kWarningSquadSize) ++squads;
            if (last[s] != 0 && g_warning_squad_alive[s] == 0) ++freed;
            last[s] = g_warning_squad_alive[s];
        }
    });
    EXPECT_GE(squads, 3u);  // two slots: the third squad reused a freed one
    EXPECT_GE(freed, 2u);
    EXPECT_GE(flyers.size(), 5 * (squads - 1));  // the last squad may still be releasing
}

// Stage 2's hatch ship on the stage clock through the frame: its doors
// come with it, slide open and end once out of view; its core comes when it
// glides in (its pods, the stage's salvo turrets, with it when their type
// is there); the ship holds with its core while its wide box is still in
// view. Of it only the pods weigh on the gauge.
TEST(EnemyWaves, Stage2HatchShipPlaysItsTimetable) {
    test_support::ScenarioOptions o;
    o.stage_id = kStage2;
    o.stage_kinds = true;
    o.spawns = {{kind_type_id(kHatchshipRows[kHatchshipStage2]), {}, 0}};
    o.model_entries = {{kHatchshipModelFile, {{kHatchshipEntry, 1}, {kHatchshipDoorAEntry, 1}, {kHatchshipDoorBEntry, 1}}}};
    o.model_entries.push_back({kHatchshipCoreModelFile,
                               {{kHatchshipCoreEntry, 1}, {u32(kSalvoTurretModelEntry[kSalvoTurretStage2]), 2}}});
    const i32 saved_clock = g_stage_clock;
    u32 doors = 0, cores = 0, doors_now = 0;
    bool held = false;
    const WaveCounts w = fly(o, 300, [&](u32 f) {
        g_stage_clock = 2880 + i32(f);
        doors_now = u32(Pools::enemies(kind_type_id(kHatchshipDoorRows[kHatchshipStage2])).size());
        doors = std::max(doors, doors_now);
        cores = std::max<u32>(cores, u32(Pools::enemies(kind_type_id(kHatchshipCoreRows[kHatchshipStage2])).size()));
        for (EnemyRecord* e : Pools::enemies(kind_type_id(kHatchshipRows[kHatchshipStage2])))
            held |= e->state == enemy_hatchship_state_hold;
    });
    g_stage_clock = saved_clock;
    EXPECT_EQ(doors, 2u);
    EXPECT_EQ(cores, 1u);
    EXPECT_TRUE(held);
    EXPECT_EQ(w.appeared, 2);  // only its two side pods, the stage's salvo turrets
    EXPECT_EQ(doors_now, 0u);
    EXPECT_EQ(w.alive, 4);  // the ship, its core and its pods
}

}  // namespace
