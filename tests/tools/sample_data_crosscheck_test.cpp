// The sample folder's own tables against the game's: the sample waves spawn
// rows that the stages' enemy lists fill, every kind of the game's kind list
// comes on in the waves as the list says, the built kinds' copies have their
// models in their model files, the stages' files, records and tile maps are
// the game's, the ships and the stage-12 boss sit at the words the game
// reads, and stage 8's grid picture lies where the panel grid reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>
#include "game/bosses/final/final_boss.h"
#include "game/bosses/giant/giant_object.h"
#include "game/bosses/stage12/boss12.h"
#include "game/bosses/stage13/boss13.h"
#include "game/bosses/stage15/boss15.h"
#include "game/bosses/stage19/boss19.h"
#include "game/enemies/boss_parts/boss_bit.h"
#include "game/enemies/boss_parts/ring_turret.h"
#include "game/enemies/kinds/armoured_gunship.h"
#include "game/enemies/kinds/carrier_drone.h"
#include "game/enemies/kinds/chain_carrier.h"
#include "game/enemies/kinds/claw_cruiser.h"
#include "game/enemies/kinds/climb_gunship.h"
#include "game/enemies/kinds/dive_fighter.h"
#include "game/enemies/kinds/dropship.h"
#include "game/enemies/kinds/drum_gunship.h"
#include "game/enemies/kinds/enemy_cross_rotor.h"
#include "game/enemies/kinds/enemy_f10.h"
#include "game/enemies/kinds/enemy_f11.h"
#include "game/enemies/kinds/enemy_f2.h"
#include "game/enemies/kinds/enemy_f3.h"
#include "game/enemies/kinds/enemy_f4.h"
#include "game/enemies/kinds/enemy_f5.h"
#include "game/enemies/kinds/enemy_f6.h"
#include "game/enemies/kinds/enemy_f7.h"
#include "game/enemies/kinds/enemy_f8.h"
#include "game/enemies/kinds/enemy_f9.h"
#include "game/enemies/kinds/enemy_gunship.h"
#include "game/enemies/kinds/enemy_morph_flyer.h"
#include "game/enemies/kinds/enemy_ring_drone.h"
#include "game/enemies/kinds/enemy_rotorcraft.h"
#include "game/enemies/kinds/enemy_script_flyer.h"
#include "game/enemies/kinds/enemy_seeker_pod.h"
#include "game/enemies/kinds/enemy_tank.h"
#include "game/enemies/kinds/enemy_twin_pod.h"
#include "game/enemies/kinds/enemy_twinjet.h"
#include "game/enemies/kinds/enemy_warp_strafer.h"
#include "game/enemies/kinds/folding_gunship.h"
#include "game/enemies/kinds/halfloop_fighter.h"
#include "game/enemies/kinds/hop_pod.h"
#include "game/enemies/kinds/item_carrier.h"
#include "game/enemies/kinds/launch_carrier.h"
#include "game/enemies/kinds/loop_fighter.h"
#include "game/enemies/kinds/path_fighter.h"
#include "game/enemies/kinds/payload_gunship.h"
#include "game/enemies/kinds/rotor_gunship.h"
#include "game/enemies/kinds/serpent.h"
#include "game/enemies/kinds/spinner_drone.h"
#include "game/enemies/kinds/swoop_fighter.h"
#include "game/enemies/kinds/trail_fighter.h"
#include "game/enemies/kinds/twin_arm_gunship.h"
#include "game/enemies/kinds/twin_claw.h"
#include "game/enemies/kinds/volley_gunship.h"
#include "game/enemies/kinds/warning_squad.h"
#include "game/enemies/sections/salvo_turret.h"
#include "game/enemies/sections/stage1_props.h"
#include "game/enemies/sections/stage2_capsule.h"
#include "game/enemies/sections/stage2_gate.h"
#include "game/enemies/sections/stage2_hatchship.h"
#include "game/enemies/sections/stage4_carrier.h"
#include "game/enemies/sections/stage4_ground_targets.h"
#include "game/enemies/sections/stage4_rising_gun.h"
#include "game/enemies/sections/stage4_scenery.h"
#include "game/enemies/sections/stage4_tilt_hatch.h"
#include "game/enemies/sections/stage5_turret.h"
#include "game/enemies/sections/stage6_carrier.h"
#include "game/enemies/sections/stage6_cradles.h"
#include "game/enemies/sections/stage6_panels.h"
#include "game/enemies/sections/stage6_platform.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/enemies/shots/boss_shots.h"
#include "game/enemies/shots/homing_missile.h"
#include "game/flow/kind_list.h"
#include "game/frontend/presentation/panel_grid.h"
#include "game/play/player/player.h"
#include "game/play/pools/enemy_pool.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_objects.h"
#include "tools/sample_models.h"
#include "tools/sample_stage.h"
#include "tools/sample_waves.h"
#include "tools/stage8_pictures.h"

namespace {

namespace W = tools::sample_waves;
namespace M = tools::sample_models_layout;
namespace S = tools::sample_stage;

// Global rows are passed over because their row number indexes g_enemy_types and not the stage's
// own list, so an equal number there would be a false match. Parameters and the number of matching
// rows play no part.
bool has_wave(i16 stage, u16 row) {
    for (u32 i = 0; i < W::kSampleWaveCount; ++i)
        if (!W::kSampleWaves[i].global && W::kSampleWaves[i].stage == u16(stage) && W::kSampleWaves[i].row == row) return true;
    return false;
}

// The kind's model at its file and entry, with the objects the kind reads.
bool has_model(i32 file, u32 entry, u32 objects) {
    // The first row with this file and entry settles the answer: its model is built and its
    // objects counted. A wrong object count therefore fails just as a missing row does.
    for (u32 i = 0; i < W::kSampleKindModelCount; ++i)
        if (W::kSampleKindModels[i].file == file && W::kSampleKindModels[i].entry == entry)
            return W::kSampleKindModels[i].model().size() == objects;
    return false;
}

// Goes through the wave table once and resolves each row to the enemy list it names, either the
// global one or its stage's. A row number is checked against the list's length before it is used
// as an index.
TEST(SampleDataCrosscheck, WavesSpawnRowsOfTheirStagesLists) {
    // Compares the two constants on their own, since the loop below works with plain row numbers
    // and would not notice if they differed.
    EXPECT_EQ(W::kStageTypeBase, kStageTypeBase);
    for (u32 i = 0; i < W::kSampleWaveCount; ++i) {
        const W::WaveRow& w = W::kSampleWaves[i];
        SCOPED_TRACE("wave row " + std::to_string(i));
        // Fatal, because the stage indexes g_enemy_type_lists further down.
        ASSERT_LT(w.stage, kStageIdCount);
        EXPECT_GE(w.parameter_count, 1);
        // A wave row carries at least one parameter and no more than kMaxParameters.
        EXPECT_LE(w.parameter_count, W::kMaxParameters);
        if (w.global) {
            // A global row is looked up in g_enemy_types whatever its stage says, then skips the
            // stage list. An entry address of 0 marks a row that nothing fills, so a wave must not
            // name it.
            ASSERT_LT(w.row, kEnemyTypeCount);
            EXPECT_NE(g_enemy_types[w.row].entry.addr, 0u) << "global type " << w.row;
            continue;
        }
        const EnemyTypeList& list = g_enemy_type_lists[w.stage];
        // The lists differ in length from stage to stage, so the bound comes from the list itself.
        // It has to hold before the row is read on the next line.
        ASSERT_LT(w.row, list.count);
        EXPECT_NE(list.rows.get()[w.row].entry.addr, 0u) << "stage " << w.stage << " row " << w.row;
    }
}

// Each kind of the list comes on in the sample waves as the list says: each
// copy of a kind in its stage's waves (from its generator), a set piece by
// its spawners in each of its stages, a kind that another object spawns
// as that object comes. And each built kind's copy has its model in its
// model file.
TEST(SampleDataCrosscheck, EveryKindCopyHasWavesAndItsModel) {
    // With a generator the waves name the row after the copy's own. A copy at row 5 is looked for
    // at row 6 when it has a generator, and at row 5 when it has none.
    const auto waves_of = [](const EnemyKindRows& k) {
        return has_wave(k.stage, u16(k.enemy_row + (k.generator ? 1 : 0)));
    };
    // The list is driven by each kind's arrival: the nested traces name the kind, the stage and
    // the row, so a failure inside the switch can be placed without further messages.
    for (const KindListRow& kind : kind_list()) {
        SCOPED_TRACE(kind.name);
        for (const EnemyKindRows& k : kind.copies) {
            SCOPED_TRACE(stage_id_name(k.stage) + " row " + std::to_string(k.enemy_row));
            switch (kind.arrival) {
            case KindArrival::kWaves:
                EXPECT_TRUE(waves_of(k));
                break;
            // A set piece may have several copies in a stage, and not all of them need a wave of
            // their own. The check therefore looks over all copies of the kind and accepts one
            // from the same stage that the waves bring on.
            case KindArrival::kSpawners:
                // One of the copies of the stage is a spawner in the waves.
                EXPECT_TRUE(std::ranges::any_of(kind.copies, [&](const EnemyKindRows& c) {
                    return c.stage == k.stage && waves_of(c);
                }));
                break;
            // Nothing is asked of the waves here, since such a copy enters through another object
            // and need not have a wave row.
            case KindArrival::kSpawned:
                break;
            }
        }
    }
    // Takes any row table whose rows have a model_file, so the kinds' different row types can
    // share it. The model is expected at entry 2 in each file; kinds that keep theirs elsewhere
    // are checked with has_model directly.
    const auto models = [](const char* kind, const auto& rows, u32 objects) {
        for (const auto& r : rows) EXPECT_TRUE(has_model(r.model_file, 2, objects)) << kind << " file " << r.model_file;
    };
    // The last argument is the number of objects the kind's model must have, and it is matched
    // exactly: a model with more objects than this fails too.
    models("F4", kF4Rows, 1), models("F7", kF7Rows, 3), models("F2", kF2Rows, 1), models("F5", kF5Rows, 1);
    models("F6", kF6Rows, 2), models("F9", kF9Rows, 1), models("F10", kF10Rows, 1);
    models("F11", kF11Rows, kF11Parts), models("rotor gunship", kRotorRows, 2), models("drum gunship", kDrumRows, 6);
    models("F3", kF3Rows, kF3Parts), models("F8", kF8Rows, 3);
    EXPECT_TRUE(has_model(kRingDroneModelFile, 2, 1));
    EXPECT_TRUE(has_model(kRotorcraftModelFile, 2, 4));
    EXPECT_TRUE(has_model(kGunshipModelFile, 2, 2));
    EXPECT_TRUE(has_model(kTwinjetModelFile, 2, 1));
    EXPECT_TRUE(has_model(kTankModelFile, 2, 2));
    EXPECT_TRUE(has_model(kSeekerPodModelFile, 2, 3));
    EXPECT_TRUE(has_model(kCrossRotorModelFile, 2, 3));
    // The body and the pod are separate single-object models in one file, so each has its own
    // entry.
    EXPECT_TRUE(has_model(kTwinPodModelFile, kTwinPodBodyEntry, 1));
    EXPECT_TRUE(has_model(kTwinPodModelFile, kTwinPodPodEntry, 1));
    EXPECT_TRUE(has_model(kWarpStraferModelFile, 2, 1));
    EXPECT_TRUE(has_model(kMorphFlyerModelFile, 2, 1));
    EXPECT_TRUE(has_model(kMorphFlyerModelFile, kMorphFlyerMorphModelEntry, 2));
    EXPECT_TRUE(has_model(kScriptFlyerModelFile, 2, 1));
    models("hopping gun pod", kHopRows, 1), models("spinner drone", kSpinnerRows, 2);
    models("loop fighter", kLoopRows, 1), models("diving turn fighter", kDiveRows, 1);
    models("half-loop fighter", kHalfLoopRows, 1), models("climbing gunship", kClimbRows, 2);
    models("trail fighter", kTrailRows, 1), models("path fighter", kPathRows, 4);
    models("twin-arm gunship", kTwinArmRows, 4), models("volley gunship", kVolleyRows, 5);
    models("armoured gunship", kArmouredRows, 4), models("folding gunship", kFoldingRows, 7);
    EXPECT_TRUE(has_model(kChainModelFile, 2, 3));
    EXPECT_TRUE(has_model(kGiantModelFile, kGiantModelEntry, kGiantParts));
    EXPECT_TRUE(has_model(kGiantModelFile, kGiantExtraModelEntry, 1));
    models("twin-claw enemy", kTwinClawRows, kTwinClawModels);
    EXPECT_TRUE(has_model(kHomingMissileModelFile, 2, 1));
    EXPECT_TRUE(has_model(kSerpentModelFile, 2, 7));
    EXPECT_TRUE(has_model(kLaunchCarrierModelFile, 2, kLaunchCarrierModels));
    EXPECT_TRUE(has_model(kCarrierDroneModelFile, 2, 1));
    EXPECT_TRUE(has_model(kS6CradleMissileModelFile, 2, 1));
    // The objects are split over two entries of the same file. The second entry must hold what is
    // left of kPayloadModels after the first, so the two together give the full count.
    for (const PayloadRow& r : kPayloadRows) {
        EXPECT_TRUE(has_model(r.model_file, kPayloadFirstEntry, kPayloadFirstModels));
        EXPECT_TRUE(has_model(r.model_file, kPayloadSecondEntry, kPayloadModels - kPayloadFirstModels));
    }
    // Split over two entries in the same way, with the second holding the remainder of
    // kClawCruiserModels.
    for (const ClawCruiserRow& r : kClawCruiserRows) {
        EXPECT_TRUE(has_model(r.model_file, kClawCruiserFirstEntry, kClawCruiserFirstModels));
        EXPECT_TRUE(has_model(r.model_file, kClawCruiserSecondEntry, kClawCruiserModels - kClawCruiserFirstModels));
    }
    // The entry comes from the row here, so two rows may share a file and still name different
    // models.
    for (const DropshipRow& r : kDropshipRows) EXPECT_TRUE(has_model(r.model_file, u32(r.model_entry), 1));
    EXPECT_TRUE(has_model(kSwoopModelFile, 2, 1));
    EXPECT_TRUE(has_model(kCarrierModelFile, 2, 2));
    EXPECT_TRUE(has_model(kWarningModelFile, kWarningBodyEntry, 1));
    EXPECT_TRUE(has_model(kWarningModelFile, kWarningWingEntry, 1));
    // The hull and both doors each have a mirrored twin at an entry of its own, which makes six
    // single-object models in the one file.
    for (u32 entry : {kHatchshipEntry, kHatchshipEntryMirrored, kHatchshipDoorAEntry, kHatchshipDoorAEntryMirrored,
                      kHatchshipDoorBEntry, kHatchshipDoorBEntryMirrored})
        EXPECT_TRUE(has_model(kHatchshipModelFile, entry, 1)) << entry;
    EXPECT_TRUE(has_model(kHatchshipCoreModelFile, kHatchshipCoreEntry, 1));
    for (const GatePieceRow& r : kGatePieceRows) EXPECT_TRUE(has_model(kStage2ObjectFile, r.entry, 1));
    EXPECT_TRUE(has_model(kStage2ObjectFile, kCapsuleClosedEntry, 1));
    EXPECT_TRUE(has_model(kStage2ObjectFile, kCapsuleOpenEntry, 1));
    for (const FragmentVariant& v : kFragmentVariantRows) EXPECT_TRUE(has_model(kStage2FragmentFile, v.entry, 1));
    // An entry of 0 in a row's list stands for no model and is skipped. The others must be
    // single-object models in the stage-1 scene file.
    for (const Stage1PropRow& r : kStage1PropRows)
        for (u16 e : r.entries)
            if (e != 0) {
                EXPECT_TRUE(has_model(kStage1SceneFile, e, 1)) << "stage-1 prop entry " << e;
            }
    // Every model file is written, its models apart (checked as it is put
    // together) and each where its row says.
    for (u32 i = 0; i < W::kSampleKindModelCount; ++i) {
        // Writes the model afresh and compares it byte for byte with the place in the finished
        // file where its row puts it, so a model that is present but misplaced fails as well.
        const W::KindModelRow& k = W::kSampleKindModels[i];
        std::vector<u8> file;
        ASSERT_TRUE(tools::sample_kind_file(k.file, file)) << k.file;
        const std::vector<u8> model = tools::write_model(k.model());
        // Entry n begins at byte (n + 1) x 4, so entry 2 is at byte 12. The model's end must fall
        // inside the file before the comparison, or std::equal would read past the buffer.
        ASSERT_LE((k.entry + 1) * 4 + model.size(), file.size()) << k.file << " entry " << k.entry;
        EXPECT_TRUE(std::equal(model.begin(), model.end(), file.begin() + (k.entry + 1) * 4))
            << k.file << " entry " << k.entry;
    }
}

// The section objects: each spawner (the carrier's starter) in its stage's
// waves, the stage-2 salvo turret on its own, the turrets' models in their
// files, and the section models in the scene files of stages 4, 5 and 6 at
// their entries.
TEST(SampleDataCrosscheck, SectionObjectsHaveWavesAndModels) {
    // These are stage-4 rows, with the carrier's starter counted among the spawners. The row
    // number is added to the message because the loop shares one check.
    for (u16 row : {kSwingDoorSpawnerRow, kSlidingDoorSpawnerRow, kClosingPieceSpawnerRow, kEmplacementSpawnerRow,
                    kBunkerSpawnerRow, kRisingGunSpawnerRow, kTiltHatchSpawnerRow, kCarrierStarterRow})
        EXPECT_TRUE(has_wave(kStage4, row)) << row;
    for (u16 row : {kFlipPanelSpawnerRow, kStage6HatchSpawnerRow}) EXPECT_TRUE(has_wave(kStage6, row)) << row;
    EXPECT_TRUE(has_wave(kStage5, kTwinTurretSpawnerRow));
    // This turret is placed by its own row and not by a spawner, so its enemy_row is looked up
    // directly.
    EXPECT_TRUE(has_wave(kStage2, kSalvoTurretRows[kSalvoTurretStage2].enemy_row));
    // The two tables run in parallel: copy c takes its file from one and its entry from the other.
    // The model has two objects for each copy.
    for (u32 c = 0; c < kSalvoTurretCopyCount; ++c)
        EXPECT_TRUE(has_model(kSalvoTurretRows[c].model_file, u32(kSalvoTurretModelEntry[c]), 2)) << c;
    EXPECT_TRUE(has_wave(kStage6, kS6CarrierRow));
    EXPECT_TRUE(has_wave(kStage6, kS6PlatformRow));
    // Without this an empty table would let the loop below pass without checking anything.
    ASSERT_GT(W::kSampleSectionModelCount, 0u);
    for (u32 i = 0; i < W::kSampleSectionModelCount; ++i) {
        const W::KindModelRow& k = W::kSampleSectionModels[i];
        // Section models belong to the scene files of stages 4, 5 and 6; a row that names another
        // file is an error in the table even if its bytes would match.
        EXPECT_TRUE(k.file == u32(kStage4SceneFile) || k.file == u32(kStage5SceneFile) ||
                    k.file == u32(kStage6SceneFile))
            << k.file;
        // These files come from sample_stage_file and not sample_kind_file, but the addressing is
        // the same: entry n at byte (n + 1) x 4, with the size checked before the bytes.
        std::vector<u8> bank;
        ASSERT_TRUE(tools::sample_stage_file(k.file, bank)) << k.file;
        const std::vector<u8> model = tools::write_model(k.model());
        ASSERT_LE((k.entry + 1) * 4 + model.size(), bank.size()) << k.entry;
        EXPECT_TRUE(std::equal(model.begin(), model.end(), bank.begin() + (k.entry + 1) * 4)) << k.entry;
    }
}

// Works in both directions. The loop over the sample rows compares each with the game's tables,
// and the loop over the stage ids then finds any stage the rows leave out.
TEST(SampleDataCrosscheck, StagesFilesRecordsAndTiles) {
    std::vector<i32> stages;
    for (const S::StageRow& row : S::kStages) {
        SCOPED_TRACE("stage " + std::to_string(row.stage));
        stages.push_back(row.stage);
        EXPECT_EQ(i32(row.program_file), stage_program_file(row.stage));
        // The record count must agree with the game's own count for the stage, which is kept apart
        // from the stage's files.
        EXPECT_EQ(row.records, g_stage_object_counts[row.stage]);
        // The layout is fetched for each stage but used for tiled scenery alone, so for other
        // scenery a null pointer is accepted.
        const StageTileLayout* layout = stage_tile_layout(row.stage);
        if (row.scenery == S::Scenery::kTiles) {
            ASSERT_NE(layout, nullptr);
            // A sample row has one map size and one cell size, so the game's map must be square in
            // cells and its cells square as well. A stage with a 64 by 32 map could not be
            // described by such a row.
            EXPECT_EQ(row.map_size, layout->map_width);
            EXPECT_EQ(row.map_size, layout->map_height);
            EXPECT_EQ(row.cell, layout->cell_width);
            EXPECT_EQ(row.cell, layout->cell_depth);
        }
    }
    // Every stage id with a program file has its row.
    for (i32 id = 0; id < i32(kStageIdCount); ++id) {
        // A negative file number means the id has no program, so no sample row is expected for it.
        if (stage_program_file(id) < 0) continue;
        EXPECT_NE(std::find(stages.begin(), stages.end(), id), stages.end()) << id;
    }
}

TEST(SampleDataCrosscheck, ShipsAndBossAtTheirWords) {
    EXPECT_EQ(i32(M::kShipFile), kShipModelFile);
    // Fatal, because the loop below indexes both entry tables with the same counter.
    ASSERT_EQ(M::kShipCount, kShipIndexes);
    for (u32 s = 0; s < M::kShipCount; ++s) EXPECT_EQ(M::kShipEntries[s], g_ship_model_entries[s]) << s;
    // The stage-12 boss and its bits are read from one file, so both of the game's constants must
    // equal the same sample constant.
    EXPECT_EQ(i32(M::kBossFile), kBoss12ModelFile);
    EXPECT_EQ(i32(M::kBossFile), kBitModelFile);
    EXPECT_EQ(M::kBossModelObjects, u32(kBoss12Models));
    // These are word positions inside that shared file. If one side moves and the other does not,
    // the game would take its model or morph data from the wrong place.
    EXPECT_EQ(M::kBitModelWord, kBitModelWord);
    EXPECT_EQ(M::kBitMorphWord, kBitMorphWord);
    EXPECT_EQ(M::kBossMissileWord, kBossMissileModelWord);
    EXPECT_EQ(i32(M::kBoss15File), kBoss15ModelFile);
    EXPECT_EQ(i32(M::kBoss15Entry), kBoss15ModelEntry);
    EXPECT_EQ(i32(M::kBoss15DroneEntry), kBoss15DroneEntry);
    EXPECT_EQ(i32(M::kBoss15MissileEntry), kBoss15MissileEntry);
    // The game lists the objects it uses by index, in no assumed order, so the model needs one
    // more object than the highest index. If the highest were 6, the model would need 7 objects.
    u8 highest = 0;
    for (u8 object : kBoss15Objects) highest = std::max(highest, object);
    EXPECT_EQ(M::kBoss15Objects, u32(highest) + 1);
    EXPECT_EQ(i32(M::kBoss13File), kBoss13ModelFile);
    // Body, arms and beam frames are separate models in one file. The two arms have their own
    // entries but must have the same number of objects.
    EXPECT_TRUE(has_model(kBoss13ModelFile, u32(kBoss13BodyEntry), u32(kBoss13BodyObjects)));
    EXPECT_TRUE(has_model(kBoss13ModelFile, u32(kBoss13ArmAEntry), u32(kBoss13ArmObjects)));
    EXPECT_TRUE(has_model(kBoss13ModelFile, u32(kBoss13ArmBEntry), u32(kBoss13ArmObjects)));
    EXPECT_TRUE(has_model(kBoss13ModelFile, u32(kBoss13BeamFrameAEntry), 1));
    EXPECT_TRUE(has_model(kBoss13ModelFile, u32(kBoss13BeamFrameBEntry), 1));
}

// The stage-19 boss's file: the beam, the boss's two halves, the ring
// turret and the satellite unit's forms where the game reads them.
TEST(SampleDataCrosscheck, TheStage19BossFileHoldsItsObjects) {
    // The boss, the beam and the turret each name their file through their own constant, so each
    // is looked up by that constant and not by one shared name.
    EXPECT_TRUE(has_model(kBoss19ModelFile, kBoss19ModelEntry, 2));
    EXPECT_TRUE(has_model(kBeamRows[kBeamStage19].model_file, kBeamModelEntry, 1));
    EXPECT_TRUE(has_model(kRingTurretModelFile, kRingTurretModelEntry, 1));
    // The three satellite forms are single-object models at their own entries of one file.
    for (const i32 entry : {kSatelliteBaseEntry, kSatellitePlusEntry, kSatelliteMinusEntry})
        EXPECT_TRUE(has_model(kSatelliteFile, u32(entry), 1)) << entry;
}

// The final boss's parts are hit as the boxes of its tables: each box is its
// sample model's piece, corner for corner.
TEST(SampleDataCrosscheck, TheFinalBossShapesFitItsModel) {
    // The boxes are compared with the model description before it is written out, so the
    // coordinates are the plain vertex values.
    const std::vector<tools::ModelObjectDesc> model = tools::sample_final_boss_model();
    // Fatal, since the loop uses the game's part number as an index into the model.
    ASSERT_EQ(model.size(), u32(kFinalBossParts));
    for (i32 part = 0; part < kFinalBossParts; ++part) {
        const CollisionPolygonList* points = final_boss_part_points(part);
        // A part must have points exactly when its shape is not 0. Checking this before the skip
        // catches both a box missing from a shaped part and one given to a part without a shape.
        EXPECT_EQ(points != nullptr, g_final_boss_part_rows[part].shape != 0) << "part " << part;
        if (!points) continue;
        const CollisionPolygon& box = points->polygons[0];
        // Vertices 0 and 7 are taken as opposite corners, the lowest and the highest on all three
        // axes. A box whose vertices were listed in another order would fail here even with the
        // right extent.
        const ShortVector &low = box.vertices.get()[0], &high = box.vertices.get()[7];
        // The limits start at the far ends of the 16-bit range, so the first vertex replaces them.
        // Vertices with x of -40, 10 and 25 leave lo[0] = -40 and hi[0] = 25.
        i32 lo[3] = {32767, 32767, 32767}, hi[3] = {-32768, -32768, -32768};
        for (const tools::ModelVector& v : model[part].vertices) {
            const i32 c[3] = {v.x, v.y, v.z};
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
        }
        EXPECT_EQ(low.x, lo[0]) << "part " << part;
        EXPECT_EQ(low.y, lo[1]) << "part " << part;
        EXPECT_EQ(low.z, lo[2]) << "part " << part;
        EXPECT_EQ(high.x, hi[0]) << "part " << part;
        EXPECT_EQ(high.y, hi[1]) << "part " << part;
        EXPECT_EQ(high.z, hi[2]) << "part " << part;
    }
}

// Stage 8's grid picture lies where the panel grid's quads read it: their
// page, colour table and texels, cell by cell.
TEST(SampleDataCrosscheck, TheStage8GridPictureIsWhereThePanelGridReadsIt) {
    namespace G = tools::stage8_pictures_layout;
    const auto work = std::make_unique<PanelGridWork>();
    // Runs the game's own setup and reads the quads it leaves behind, so the test follows the code
    // that draws the grid and not a copy of its numbers.
    panel_grid_init(work.get());
    // The size of one cell in texels. A picture 128 wide in 4 columns would give cw = 32.
    const i32 cw = G::kGridWidth / G::kGridColumns, ch = G::kGridHeight / G::kGridRows;
    // Fatal, as the loop takes its count from the picture's columns and rows and uses it to index
    // the quads.
    ASSERT_EQ(std::size(work->grid[0]), std::size_t(G::kGridColumns * G::kGridRows));
    for (i32 k = 0; k < G::kGridColumns * G::kGridRows; ++k) {
        const PacketFT4& q = work->grid[0][k];
        EXPECT_EQ(q.tpage, G::kGridPage) << k;
        EXPECT_EQ(q.clut, G::kGridClut) << k;
        // Cells run left to right, then down. With 4 columns, k = 6 is column 2 of row 1, so the
        // quad starts at u = 2 x cw and v = ch.
        EXPECT_EQ(q.uv0.u, k % G::kGridColumns * cw) << k;
        EXPECT_EQ(q.uv0.v, k / G::kGridColumns * ch) << k;
        // uv3 is the corner opposite uv0, one full cell further on both axes, so a quad's far edge
        // has the same coordinate as the start of the next cell.
        EXPECT_EQ(q.uv3.u, q.uv0.u + cw) << k;
        EXPECT_EQ(q.uv3.v, q.uv0.v + ch) << k;
    }
}

}  // namespace
