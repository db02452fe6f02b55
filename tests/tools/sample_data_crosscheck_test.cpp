// The sample folder's own tables against the game's: the sample waves spawn
// rows that the stages' enemy lists fill, every built kind's copy has waves
// on its stage and its model in its model file, the stages' files, records
// and tile maps are the game's, and the ships and the stage-12 boss sit at
// the words the game reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include "game/bosses/stage12/boss12.h"
#include "game/enemies/a/boss_bit.h"
#include "game/enemies/a/boss_shots.h"
#include "game/enemies/a/enemy_f1.h"
#include "game/enemies/a/enemy_f4.h"
#include "game/enemies/a/enemy_f7.h"
#include "game/play/enemy_pool.h"
#include "game/play/player.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_objects.h"
#include "tools/sample_models.h"
#include "tools/sample_stage.h"
#include "tools/sample_waves.h"

namespace {

namespace W = tools::sample_waves;
namespace M = tools::sample_models_layout;
namespace S = tools::sample_stage;

bool has_wave(i16 stage, u16 row) {
    for (u32 i = 0; i < W::kSampleWaveCount; ++i)
        if (W::kSampleWaves[i].stage == u16(stage) && W::kSampleWaves[i].row == row) return true;
    return false;
}

bool has_model(i32 file, u32 entry) {
    for (u32 i = 0; i < W::kSampleKindModelCount; ++i)
        if (W::kSampleKindModels[i].file == file && W::kSampleKindModels[i].entry == entry) return true;
    return false;
}

TEST(SampleDataCrosscheck, WavesSpawnRowsOfTheirStagesLists) {
    EXPECT_EQ(W::kStageTypeBase, kStageTypeBase);
    for (u32 i = 0; i < W::kSampleWaveCount; ++i) {
        const W::WaveRow& w = W::kSampleWaves[i];
        SCOPED_TRACE("wave row " + std::to_string(i));
        ASSERT_LT(w.stage, kStageIdCount);
        const EnemyTypeList& list = g_enemy_type_lists[w.stage];
        ASSERT_LT(w.row, list.count);
        EXPECT_NE(list.rows.get()[w.row].entry.addr, 0u) << "stage " << w.stage << " row " << w.row;
        EXPECT_GE(w.parameter_count, 1);
        EXPECT_LE(w.parameter_count, W::kMaxParameters);
    }
}

// Each copy of a built kind comes in its stage's waves (from its generator)
// and has its model in its model file.
TEST(SampleDataCrosscheck, EveryKindCopyHasWavesAndItsModel) {
    std::vector<const EnemyKindRows*> copies;
    for (const EnemyKindRows& k : g_enemy_f1_rows) copies.push_back(&k);
    for (const EnemyKindRows& k : g_enemy_f4_rows) copies.push_back(&k);
    for (const EnemyKindRows& k : g_enemy_f7_rows) copies.push_back(&k);
    for (const EnemyKindRows* k : copies) {
        SCOPED_TRACE("stage " + std::to_string(k->stage) + " row " + std::to_string(k->enemy_row));
        EXPECT_TRUE(has_wave(k->stage, u16(k->enemy_row + (k->generator ? 1 : 0))));
    }
    for (const F4Row& r : kF4Rows) EXPECT_TRUE(has_model(r.model_file, 2)) << "F4 file " << r.model_file;
    for (const F7Row& r : kF7Rows) EXPECT_TRUE(has_model(r.model_file, 2)) << "F7 file " << r.model_file;
}

TEST(SampleDataCrosscheck, StagesFilesRecordsAndTiles) {
    std::vector<i32> stages;
    for (const S::StageRow& row : S::kStages) {
        SCOPED_TRACE("stage " + std::to_string(row.stage));
        stages.push_back(row.stage);
        EXPECT_EQ(i32(row.program_file), stage_program_file(row.stage));
        EXPECT_EQ(row.records, g_stage_object_counts[row.stage]);
        const StageTileLayout* layout = stage_tile_layout(row.stage);
        if (row.scenery == S::Scenery::kTiles) {
            ASSERT_NE(layout, nullptr);
            EXPECT_EQ(row.map_size, layout->map_width);
            EXPECT_EQ(row.map_size, layout->map_height);
            EXPECT_EQ(row.cell, layout->cell_width);
            EXPECT_EQ(row.cell, layout->cell_depth);
        }
    }
    // Every stage id with a program file has its row.
    for (i32 id = 0; id < i32(kStageIdCount); ++id) {
        if (stage_program_file(id) < 0) continue;
        EXPECT_NE(std::find(stages.begin(), stages.end(), id), stages.end()) << id;
    }
}

TEST(SampleDataCrosscheck, ShipsAndBossAtTheirWords) {
    EXPECT_EQ(i32(M::kShipFile), kShipModelFile);
    ASSERT_EQ(M::kShipCount, kShipIndexes);
    for (u32 s = 0; s < M::kShipCount; ++s) EXPECT_EQ(M::kShipEntries[s], g_ship_model_entries[s]) << s;
    EXPECT_EQ(i32(M::kBossFile), kBoss12ModelFile);
    EXPECT_EQ(i32(M::kBossFile), kBitModelFile);
    EXPECT_EQ(M::kBossModelObjects, u32(kBoss12Models));
    EXPECT_EQ(M::kBitModelWord, kBitModelWord);
    EXPECT_EQ(M::kBitMorphWord, kBitMorphWord);
    EXPECT_EQ(M::kBossMissileWord, kBossMissileModelWord);
}

}  // namespace
