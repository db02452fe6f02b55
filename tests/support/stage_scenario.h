// A stage to play through the frame runner (frame_runner.h): a stand-in
// root flow puts player 1 into play on a stage of fixture enemies and runs
// the stage's per-frame tasks in their order, so a test can fly the ship
// with scripted keys (or a demo stream) and look at the frames.
//
//   StageScenario scenario({.enemies = {{.in_sight = true, .hit_points = 511}}});
//   test_support::FrameRunner runner;
//   runner.run(60, [&](u32 f) { runner.input().set_key(host::scan::Z, f == 30); });
//   EXPECT_EQ(scenario.kills().size(), 1u);
//
// While a scenario lives it replaces the task rows of the root flow
// (kTaskGameFlow), the stage helper (kTaskStageHelper: the shape buffer,
// the screen shake, player 1's control) and the stage update
// (kTaskStageUpdate: the warning spawner when asked, enemies, gauge, lock markers, lock weapons, the special
// attack, shots, effects, dropped items, the collision pass, ship type 1's
// beam, the score pop-ups, the shake's restore); the player task (kTaskPlayer) and the demo input (kTaskDemoInput) are the
// game's own. The stage's enemy list is the fixture enemy (type 4096); the
// ship's model is a fixture arrowhead. The lock-on sprites and the bolts get
// fixture textures in video memory.
//
// Keys (the default key configuration): arrows move, S shoots, Z locks, X
// fires the special attack.
#pragma once
#include <utility>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/player/player.h"
#include "game/play/player/player_task.h"
#include "game/play/pools/enemy_pool.h"
#include "game/runtime/task.h"
#include "host/types.h"
#include "tests/support/kind_models.h"

namespace test_support {

struct ScenarioEnemy {
    i32 x = 0, y = 0;     // playfield, world units
    bool in_sight = false;  // placed at the sight's point instead (x, y added)
    i32 hit_points = 511;
    u32 base = 100;       // score before the chain's multiplier
};

// A record of the stage's own enemy list spawned by type id (stage_kinds).
struct ScenarioSpawn {
    u32 type_id;
    LongVector at;
    u32 parameter;
    u8 heap = 0;  // 1: the generator heap
};

struct ScenarioOptions {
    StageId stage_id = kStage1;
    i16 ship_type = 0;
    u8 ship_set = 0;
    i32 start_x = 0, start_y = -8192;
    std::vector<ScenarioEnemy> enemies;
    u32 spawn_frame = 2;  // frames after the stage starts
    const DemoPair* demo = nullptr;  // player 1's demo stream (task 4), in low memory
    // The stage's own enemy list instead of the fixture enemy: `spawns` are
    // spawned at the spawn frame, from fixture models of cubes put at entry 2
    // of the resource files {file, objects}.
    bool stage_kinds = false;
    std::vector<ScenarioSpawn> spawns = {};
    std::vector<std::pair<i32, u32>> model_files = {};
    // Fixture models at other entries of resource files {file, models}.
    std::vector<std::pair<i32, std::vector<KindModelAt>>> model_entries = {};
    // Whole resource files {file, bytes}, placed as given.
    std::vector<std::pair<i32, std::vector<u8>>> files = {};
    // Starts the stage's boss task (start_scene_task) at the spawn frame.
    bool boss = false;
    // The stage update runs the encroachment warning spawner, as the game's
    // does in the original mode.
    bool warnings = false;
};

// A destroyed fixture enemy.
struct ScenarioKill {
    u32 frame;    // g_frame_counter
    u32 points;   // target_award_score's result
    u8 chain;
};

// The fixture enemy's record: a lockable sphere of the spawn parameter's
// hit points (low 16 bits) and base score (bits 16-27, in tens) that dies
// when the damage it has taken passes them.
struct FixtureEnemy {
    EnemyRecord enemy;
    LockTarget target;
    CollisionShape shape;
    ModelInstance model;
    i32 taken;
};

class StageScenario {
public:
    explicit StageScenario(const ScenarioOptions& options = {});
    ~StageScenario();
    StageScenario(const StageScenario&) = delete;
    StageScenario& operator=(const StageScenario&) = delete;

    const std::vector<ScenarioKill>& kills() const;
    // The enemies alive now.
    i32 enemies_alive() const;

private:
    TaskTableEntry saved_[3];
    struct SavedFile {
        i32 file;
        u32* data;
        u32 bytes;
    };
    std::vector<SavedFile> saved_files_;
    void place_file(i32 file, const std::vector<u8>& bytes);
    std::vector<void*> placed_;
    EnemyTypeList saved_list_;
};

}  // namespace test_support
