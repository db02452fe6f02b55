// Stage 4's ground targets: two groups of fixed lockable models of the
// section, each placed by a spawner row. A destroyed target bursts for 60
// frames, ends with a final blast and is then drawn as its wreck until it
// leaves the view. The emplacements are five single targets; the bunkers
// five pieces of which variants 0-2 are targets and 3-4 plain scenery
// drawn with them. Weight 0 all: they never move the gauge.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/section_burst.h"

inline constexpr u16 kEmplacementSpawnerRow = 34, kEmplacementRow = 35;
inline constexpr u16 kBunkerSpawnerRow = 38, kBunkerRow = 39;
// Stage 4's scene file, which all the section objects of the stage draw from.
inline constexpr i32 kStage4SceneFile = 164;

struct GroundTargetRecord {
    EnemyRecord header;
    i32 draw_bias;
    ModelInstance models[2];  // intact, wreck (the scenery bunkers have only the first)
    LockTarget target;        // source: the position (world)
    u8 target_active;
    u8 seen;                  // drawn once
    u8 burst_active;
    u8 variant;
    Ptr32<ModelInstance> drawn;  // the intact one; after the final blast the wreck
    SectionBurst burst;
    i16 flash_state;
    u32 reserved;
};
static_assert(offsetof(GroundTargetRecord, models) == 52 && offsetof(GroundTargetRecord, target) == 84 &&
              offsetof(GroundTargetRecord, drawn) == 124 && offsetof(GroundTargetRecord, burst) == 128 &&
              sizeof(GroundTargetRecord) == 140);
// A bunker adds its flash pairs (null for scenery) and burst table.
struct BunkerRecord {
    GroundTargetRecord base;
    Ptr32<const u32> flash_pairs;
    Ptr32<const SectionBurstRow> burst_rows;
};
static_assert(sizeof(BunkerRecord) == 148);

i32 stage4_emplacement_spawner(void* record);
i32 stage4_emplacement_init(void* record);
i32 stage4_bunker_spawner(void* record);
i32 stage4_bunker_init(void* record);
i32 stage4_emplacement_run(void* record);
i32 stage4_bunker_run(void* record);
i32 stage4_emplacement_dying(void* record);
i32 stage4_bunker_dying(void* record);
i32 stage4_bunker_still(void* record);
// Installs object_end_free_models2_after_word and returns 0.
i32 stage4_ground_target_end(void* record);

// Both groups' rows: spawner and piece.
extern const std::array<EnemyKindRows, 4> g_stage4_ground_target_rows;
