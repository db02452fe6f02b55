// Shared set-up of the gameplay tests: a stage's pools, plain state words,
// a view through g_eye_matrix that sees the player's plane from the eye
// distance (a playfield point (x, y, 0) projects to x / 256, y / 256), player
// 1 targetable at the origin, and fixture type rows.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/gauges/rank.h"
#include "game/play/lock/lock_on.h"
#include "game/play/play_hooks.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"
#include "tests/support/play_fakes.h"
#include "tests/support/play_state.h"

namespace play_test {

// The eye 1,408 geometry units from the plane.
inline constexpr i32 kEyeDistance = test_support::kPlayEyeDistance;

// A record of the fixture types: a state that logs its turns and a
// behaviour word the test sets.
struct TestRecord {
    u32 state;
    u32 words[31];
};

// Every turn of a fixture state, in order: the record's address.
extern std::vector<void*> g_turns;
// Fixture states: logs and returns 0; logs, ends the record and returns 0.
i32 state_log(void* record);
i32 state_end(void* record);

struct TargetFixture {
    LongVector positions[8];
    LockTarget targets[8];
};
extern TargetFixture g_targets;

// The live records of one type in the shot and effect pools, in heap order.
std::vector<ShotRecord*> shots_of(u16 type);
std::vector<EffectRecord*> effects_of(u16 type);

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Installs a row as global shot / effect / enemy type `id`.
    void shot_row(u32 id, ObjectState* entry, u32 size) { g_shot_types[id] = {entry, size}; }
    void effect_row(u32 id, ObjectState* entry, u32 size) { g_effect_types[id] = {entry, size}; }
    void enemy_row(u32 id, ObjectState* entry, u32 size, u32 weight) { g_enemy_types[id] = {entry, size, weight}; }
    // Sets the stage id and runs the three pools' stage set-up.
    void stage(i16 id);
    // Player 1 of the ship type in play at (0, 0), after its ship set-up and
    // play reset, past the entry (body hit on, shown), two lives left.
    PlayerRecord& player_in_play(i16 ship_type = 0);
    // Player 1 at the origin, collidable: body x in (-1024, 1024], y in
    // (-1331, 717]; segment box from (-512, -461), 1,536 by 1,920.
    PlayerRecord& player_boxes_at_origin();
    // Player 1's sight rectangle: centred on the screen, `half` pixels each
    // way (0: nothing can be locked).
    void aim_sight(i16 half);
    // Lock target n (of 8, in static memory) at a playfield position, with
    // a radius of 512.
    LockTarget* target(i32 n, i32 hit_points, i32 x = 0, i32 y = 0);
    // One frame of the stage update's lock-on work: the targets' updates,
    // the lock markers and the lock weapons; the frame counter advances.
    void lock_frame(std::initializer_list<LockTarget*> targets);

private:
    ObjectTypeEntry saved_shots_[kShotTypeCount];
    ObjectTypeEntry saved_effects_[kEffectTypeRows];
    EnemyTypeEntry saved_enemies_[kEnemyTypeCount];
    EnemyTypeList saved_lists_[kStageIdCount];
    Matrix saved_eye_;
    PlayHooks saved_hooks_;
};

}  // namespace play_test
