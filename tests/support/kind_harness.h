// The kind harness: a stage for enemy kinds, bosses and stage objects to run
// in one frame at a time, without the frame runner.
//
// A test derives from KindHarness (a gtest fixture). SetUp gives an
// identity camera (world = playfield, pan 0; a playfield point (x, y, 0)
// projects to (x / 256, y / 256); screen points map back onto the plane
// with y mirrored, as the game's camera turns y and the identity does not), the original mode, rank 64, area level
// 1, stage clock 0, player 1 in play at (0, 0), the library generator
// seeded with 1, and stage 1's pools and enemy list (the game's own lists).
// The test then sets what it needs: g_rank, g_game_mode, g_area_level,
// stage(id), player_at(x, y), g_stage_clock; model_file(file, objects) puts
// a fixture model of cubes at entry 2 of a resource file (fail_model(file)
// makes builds from it fail), file_bytes(file, bytes) a whole file.
//
// It spawns by type id (spawn), runs frames of the enemy pool (frame: the
// frame counter and the packet buffer move on; shots and effects are left in
// their pools to be looked at), and injects what the collision pass and the
// lock-on system would have written for the next run: lock damage and flags
// (lock_hit, lock_flags), the target's screen point (screen_at; 0x7FFF =
// off screen) and the shape's result (shot_hit). It observes the real
// pools and counters: enemies / shots / effects of a type with their
// fields, g_enemy_tallies, the groups, player 1's score, g_vibration, and
// the library generator's draws since the seed (rand_draws), and the
// dropped items in their slots (items). Sounds are not recorded.
//
//   class F1 : public test_support::KindHarness {};
//   TEST_F(F1, DiesToALock) {
//       stage(2);
//       model_file(12);
//       auto* f = spawn<F1Record>(kStageTypeBase, {0, 0, 0}, 0x0500);  // pattern 5, slot 0
//       frame();                              // init
//       lock_hit(&f->target, 353);            // one more than its hit points
//       frame();
//       EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
//   }
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/collision_shapes.h"
#include "game/play/effect_pool.h"
#include "game/play/enemy_pool.h"
#include "game/play/lock_on.h"
#include "game/play/shots.h"
#include "host/types.h"

namespace test_support {

// A dropped item in its slot.
struct LiveItem {
    LongVector position;
    u16 kind;  // 1..4, kItemPlain
};

// A model of `objects` cubes of half-size 40, flat-shaded.
std::vector<u8> kind_model_bytes(u32 objects);

class KindHarness : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stage id, its pools, enemy groups and gauge.
    void stage(i16 id);
    void player_at(i32 x, i32 y, i32 vx = 0, i32 vy = 0);
    // A fixture model of cubes at entry 2 of the resource file.
    void model_file(i32 file, u32 objects = 3);
    // The whole resource file, placed as given (for objects that read their
    // data at fixed offsets in a file).
    void file_bytes(i32 file, const std::vector<u8>& bytes);
    // A model that the builders refuse, at entry 2 of the file.
    void fail_model(i32 file);

    // A record of the type (spawn_enemy_at; heap 0 the stage heap, 1 the
    // generator heap); the test fails when none came back.
    EnemyRecord* spawn(u32 type_id, LongVector at = {}, u32 parameter = 0, u8 heap = 0);
    template <class R>
    R* spawn(u32 type_id, LongVector at = {}, u32 parameter = 0, u8 heap = 0) {
        return reinterpret_cast<R*>(spawn(type_id, at, parameter, heap));
    }
    // n frames of the enemy pool, each with a fresh shape buffer; the frame
    // counter and the packet buffer move on after each.
    void frame(u32 n = 1);
    // n frames of the shot pool or of the effect pool alone, each moving
    // the frame counter and the packet buffer on as frame does.
    void shot_frame(u32 n = 1);
    void effect_frame(u32 n = 1);

    // What the next run reads.
    static void lock_hit(LockTarget* target, i32 damage, u8 killer = 0x04);
    static void lock_flags(LockTarget* target, u8 frame_flags) { target->frame_flags = frame_flags; }
    static void screen_at(LockTarget* target, i16 x, i16 y);
    static void shot_hit(CollisionShape* shape, i32 damage, u8 result = kShapeHitWeapon1);

    // The live records of a type id (type ids of enemies as spawned).
    static std::vector<EnemyRecord*> enemies(u32 type_id);
    static std::vector<ShotRecord*> shots(u16 type);
    static std::vector<EffectRecord*> effects(u16 type);
    static bool alive(const void* record);
    // The dropped items, in slot order.
    static std::vector<LiveItem> items();
    // library_rand calls since the seed.
    static u32 rand_draws();

private:
    std::map<i32, std::pair<u32*, u32>> saved_files_;  // data and bytes as found
    std::vector<void*> placed_;
    EnemyTypeList saved_lists_[kStageIdCount];
    Matrix saved_eye_, saved_camera_;
};

}  // namespace test_support
