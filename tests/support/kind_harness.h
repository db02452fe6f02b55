// The kind harness: a stage for enemy kinds, bosses and stage objects to run
// in one frame at a time, without the frame runner.
//
// Testing a new kind (tests/game/enemies/<kind>_test.cpp):
//
//   class F1 : public test_support::KindHarness {};
//   TEST_F(F1, DiesToALock) {
//       stage(kStage2);                   // the stage's own pools and enemy list
//       model_file(12);                       // a fixture model of cubes where the kind reads its model
//       const u32 f1 = kind_type_id(kF1Rows[kF1Stage2]);
//       auto* f = spawn<F1Record>(f1, {0, 0, 0}, 0x0500);  // pattern 5, slot 0
//       frame();                              // init
//       lock_hit(&f->target, 353);            // one more than its hit points
//       frame();
//       EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
//   }
//   TEST_F(F1, CopiesHaveEntriesOfTheirOwn) {
//       test_support::expect_distinct_addresses({{"F1", g_enemy_f1_rows}});  // tests/support/copies.h
//   }
//
// and a wave of it through the whole frame body in tests/game/enemies/
// waves_frame_test.cpp (StageScenario with stage_kinds, spawning
// kind_generator_id(row)). A boss fight: BossHarness (boss_harness.h).
//
// SetUp gives an identity camera (world = playfield, pan 0; a playfield
// point (x, y, 0) projects to (x / 256, y / 256); screen points map back
// onto the plane with y mirrored, as the game's camera turns y and the
// identity does not), the original mode, rank 64, area level 1, stage clock
// 0, an empty gauge at tier 0, end flag 0, player 1 in play at (0, 0), the
// library generator seeded with 1, drawing off (frames link into tables
// that are never cleared, so an error frame must not walk them; TearDown
// puts it back), and stage 1's pools and enemy list (the
// game's own lists). The test then sets what it needs: g_rank, g_game_mode,
// g_area_level, stage(id), player_at(x, y), sight_window, g_stage_clock,
// follow_x, camera_step, game_camera (the game's camera at a position and
// turn instead of the identity), gauge_percent, encroachment_tier,
// end_flag. model_file(file, objects) puts a fixture model of cubes at
// entry 2 of a resource file (model_entries at other entries, textured in a
// CLUT to read back with packet_cluts and packet_commands; fail_model(file)
// makes builds from it fail,
// fail_allocation(k) the k-th allocation from now on, such as a kind's
// k-th model build), file_bytes(file, bytes) a whole file.
//
// Objects driven by others get their driver as a fixture: fake_owner<T>()
// is a zeroed record in low memory for the pointers an object keeps into
// its owner (fake_boss<T>() also publishes it as the current boss), and
// fake_carrier<R>(state) a record of the enemy pool that handles reach,
// whose fields the test writes as a carrier would.
//
// It spawns by type id (spawn), runs frames of the enemy pool (frame: the
// frame counter and the packet buffer move on; shots and effects are left in
// their pools to be looked at), and injects what the collision pass and the
// lock-on system would have written for the next run: lock damage and flags
// (lock_hit, lock_flags, special_hit), the target's screen point (screen_at; 0x7FFF =
// off screen) and the shape's result (shot_hit). It observes the real
// pools and counters: enemies / shots / effects of a type with their
// fields, the shapes registered in the last frame (submitted),
// g_enemy_tallies, the groups, player 1's score, g_vibration, the
// library generator's draws since the seed (rand_draws), and the dropped
// items in their slots (items), and the sound effects asked for (sounds:
// every se_play, se_play_volume and se_stop since SetUp, in order).
//
// Real hits: play_frame runs a frame as the stage's tasks do (player 1's
// wide shots, the objects, the lock markers and lock weapons, the shot and
// effect pools, the collision pass), with player 1 armed as ship type 0 on
// its first use (its shot heap, lasers and lock slots built; its body never
// hit). real_shot fires a bolt of player 1's own wide shot through a
// shape's place and real_lock locks a target through the sight and fires
// the lock button's laser at it, so damage reaches a target only when the
// collision pass or the lock-on system really finds it:
//
//   ASSERT_TRUE(real_shot("F1", &f->shape, 352));  // the pass dealt 352 ...
//   play_frame();                                  // ... which F1 reads now
//   ASSERT_TRUE(real_lock("F1", &f->target));      // a laser's 512 burnt
//
// The allocator under the harness is the listed-heap fake
// (listed_heap_fake.h): a test binary whose tests use the harness links it
// (tests/CMakeLists.txt).
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model.h"
#include "game/runtime/stage_ids.h"
#include "host/types.h"
#include "tests/support/kind_models.h"

namespace test_support {

// A sound effect asked for.
struct SoundCall {
    i32 bank, program;
    bool stop;  // se_stop; else one of the plays
    bool operator==(const SoundCall&) const = default;
};

// A dropped item in its slot.
struct LiveItem {
    LongVector position;
    u16 kind;  // 1..4, kItemPlain
};

class KindHarness : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stage id, its pools, enemy groups and gauge.
    void stage(StageId id);
    void player_at(i32 x, i32 y, i32 vx = 0, i32 vy = 0);
    // Player 1's sight rectangle in screen pixels (what locks reach).
    static void sight_window(i16 right, i16 lower, i16 width, i16 height);

    // The camera's horizontal follow (world units): the follow value and
    // the eye offset x, the matrices left as they are.
    static void follow_x(i32 x);
    // The camera's motion of this frame (world units).
    static void camera_step(i32 dx, i32 dy, i32 dz);
    // The game's own camera instead of the identity: at the position (world
    // units) with the angles (about x, y, z) and eye pitch, the follow at
    // 0, its matrices built as the stage builds them each frame.
    static void game_camera(LongVector position, const u16 (&angles)[3] = {0, 0, 0}, u16 eye_pitch = 448);
    // The shown gauge and its target at a whole percent; the tier as given
    // (the gauge does not move it here).
    static void gauge_percent(u16 percent);
    static void encroachment_tier(u8 tier);
    static void end_flag(i8 flag);

    // A zeroed record in low memory, freed after the test.
    template <class T>
    T* fake_owner() {
        return static_cast<T*>(placed(sizeof(T)));
    }
    // fake_owner, published as the current boss (T begins with BossWork).
    template <class T>
    T* fake_boss() {
        T* boss = fake_owner<T>();
        publish_boss(boss);
        return boss;
    }
    // A record of R's size on the enemy pool's stage heap (type id
    // kFakeCarrierType) running `state` (null: a state that does nothing),
    // reachable by handle; the test fails when the heap is full.
    template <class R>
    R* fake_carrier(ObjectState* state = nullptr) {
        return reinterpret_cast<R*>(fake_enemy(sizeof(R), state));
    }
    static constexpr u16 kFakeCarrierType = 0xFFFF;
    // A fixture model of cubes at entry 2 of the resource file (with a
    // CLUT: textured cubes in it, kind_models.h).
    void model_file(i32 file, u32 objects = 3, u16 clut = 0);
    // Fixture models at entries of one file: entry n is word n + 1 of the
    // file (entry 262 begins at byte 1,052). The models must not overlap.
    using FixtureModel = KindModelAt;
    void model_entries(i32 file, const std::vector<FixtureModel>& models);
    // What a built instance's packet buffer (either layout) holds for
    // buffer b, packet by packet in group and slot order: the CLUTs of the
    // textured packets, and every packet's command-and-colour word (the
    // code in its top byte).
    static std::vector<u16> packet_cluts(const ModelInstance& m, u32 buffer);
    static std::vector<u32> packet_commands(const ModelInstance& m, u32 buffer);
    // The screen point of every packet's first corner, as the last draw
    // into buffer b left it.
    static std::vector<std::pair<i16, i16>> packet_first_points(const ModelInstance& m, u32 buffer);
    // How many of the instance's packets for buffer b are linked into the
    // current scene table (clear it before the frame to see that frame's).
    static u32 packets_linked(const ModelInstance& m, u32 buffer);
    // Every packet of the model's last draw (the buffer the last frame drew
    // into) within 16 pixels of where the identity camera shows the
    // playfield point: (x / 256, y / 256).
    static void expect_drawn_at(const ModelInstance& m, const i32 position[3]);
    // The whole resource file, placed as given (for objects that read their
    // data at fixed offsets in a file).
    void file_bytes(i32 file, const std::vector<u8>& bytes);
    // A model that the builders refuse, at entry 2 of the file.
    void fail_model(i32 file);
    // The k-th allocation from the allocator from now on fails (k = 1: the
    // next), the others succeed; every model build is one allocation.
    static void fail_allocation(u32 k);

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
    // Frames until `done` holds, at most `limit` of them (a wait that can
    // never end fails instead of running on): success after the frame in
    // which it came (none when it held already), else a failure naming
    // `what`. `step` runs one frame of the test's own instead of frame().
    //     ASSERT_TRUE(frames_until("the hover", 400, [&] { return r->phase == kRotorHover; }));
    ::testing::AssertionResult frames_until(const char* what, u32 limit, const std::function<bool()>& done,
                                            const std::function<void()>& step = nullptr);

    // One frame of play, as the stage's tasks run it: a fresh shape buffer,
    // player 1's wide shots, the objects (run_objects), the lock markers and
    // the lock weapons, the shot and effect pools, then the collision pass;
    // the frame counter and the packet buffer move on. Player 1 is armed on
    // the first one (arm_player).
    void play_frame(u32 n = 1);
    // Player 1 as ship type 0 with its weapons built (shot heap, lasers,
    // lock slots), where it stands, its body never hit; once per test.
    void arm_player();
    // A bolt of player 1's own wide shot (one bolt of its first volley
    // entry, dealing `damage`) fired up through the shape's place in the
    // last frame's shape buffer (the aim point the homing weapons take),
    // its front reaching just into the shape from below (for a polygon
    // shape, which the pass tests at the bolts' corners, its front corner
    // runs through a point inside its first polygon that the player's plane
    // cuts, and without one the shot fails at once), then play frames until
    // the bolt hit or was gone (at most 40): success after the frame whose
    // collision pass it hit the shape in (the shape's damage is what the
    // pass dealt; its owner reads it on its next run), else a failure naming
    // `what` (not in the buffer, the bolt passed it by or hit another shape
    // first).
    ::testing::AssertionResult real_shot(const char* what, const CollisionShape* shape, i32 damage);
    // The shape is in the last frame's shape buffer where a bolt can still
    // fly: its lower edge below the shots' top (kWideShotTop) and not above
    // the screen's top (screen y kScreenTop), where bolts end.
    static bool shot_reaches(const CollisionShape* shape);
    static constexpr i16 kScreenTop = -120, kScreenRight = 160;
    // A real lock: the sight kept on the target (OpenSight) for play frames
    // until it takes a lock (at most 60; locks taken by anything else are
    // dropped), the sight closed and the lock fired (lock_fire: one homing
    // laser), then play frames until the laser has left it (at most 300).
    // Success when the laser burnt it (a whole contact is 512; the owner
    // reads the last frame's part on its next run), else a failure naming
    // `what`. A laser's contact pays player 1 kLaserContactPoints of its own.
    ::testing::AssertionResult real_lock(const char* what, LockTarget* target);
    static constexpr u32 kLaserContactPoints = 10;
    // Player 1 firing at a target as a player would: a bolt of `damage`
    // whenever the shape is where bolts fly (shot_reaches), until one hits
    // (at most 1,200 frames of waiting and 40 bolts); likewise a lock and
    // its laser whenever the target's screen point is on the screen (at
    // most 1,200 frames and 5 lasers). The failure names `what`.
    ::testing::AssertionResult bolt_hits(const std::string& what, const CollisionShape* shape, i32 damage);
    ::testing::AssertionResult laser_burns(const std::string& what, LockTarget* target);
    // From now on play_frame puts the game's camera (game_camera) over the
    // world point (world units; null: the camera stays) before the objects
    // run, as the stage's camera comes by a kind of the world.
    void camera_over(const i32* point) { camera_over_ = point; }

    // The life a target's hits lower: a 32-bit or a 16-bit one.
    class Life {
    public:
        Life(std::nullptr_t = nullptr) {}
        Life(i32* life) : wide_(life) {}
        Life(i16* life) : narrow_(life) {}
        explicit operator bool() const { return wide_ || narrow_; }
        i32 get() const { return wide_ ? *wide_ : *narrow_; }
        void set(i32 value) const {
            if (wide_) *wide_ = value;
            else *narrow_ = i16(value);
        }

    private:
        i32* wide_ = nullptr;
        i16* narrow_ = nullptr;
    };
    // A target of a table of real hits: its name, its shape (null: it takes
    // no shots), its lock target (null: no locks), the life its hits lower
    // (its own, or the part's whose life it uses; null: one that cannot be
    // destroyed, where only the hits are checked), that life when the row
    // begins (-1: not checked), and the score a hit taking that life below
    // 0 pays.
    struct RealTarget {
        const char* what;
        const CollisionShape* shape;
        LockTarget* target;
        Life life;
        i32 life_at_start;
        u32 score;
        bool below_zero = true;  // false: a hit below 0 ends the fight, not checked here
    };
    // Real hits on a target that `fresh` sets up anew (a play frame run, so
    // its shape and lock target have their places) and names: a real shot
    // of `damage` hits its own shape and takes exactly that from the life
    // (the frame's other shapes kept out of the weapon test while the bolt
    // flies, so one lying over it on the screen does not take the bolt),
    // and a real lock takes a laser's whole contact (kLockHitPoints); then,
    // each on a fresh one with the life set just short of it, a shot that
    // takes it below 0 pays the score, and so does a lock (with the laser's
    // contact points). Failures name the target and the step.
    void expect_real_hits(const std::function<RealTarget()>& fresh, i32 damage = 300);

    // What the next run reads.
    static void lock_hit(LockTarget* target, i32 damage, u8 killer = 0x04);
    static void lock_flags(LockTarget* target, u8 frame_flags) { target->frame_flags = frame_flags; }
    // A touch of the special attack this frame: target_hit_by_special
    // reports it on the next run (no damage of its own).
    static void special_hit(LockTarget* target);
    static void screen_at(LockTarget* target, i16 x, i16 y);
    static void shot_hit(CollisionShape* shape, i32 damage, u8 result = kShapeHitWeapon1);

    // The live records of a type id (type ids of enemies as spawned).
    static std::vector<EnemyRecord*> enemies(u32 type_id);
    static std::vector<ShotRecord*> shots(u16 type);
    static std::vector<EffectRecord*> effects(u16 type);
    static bool alive(const void* record);
    // The shape was registered in the last frame (it is in that frame's
    // shape buffer), so the collision pass could hit it.
    static bool submitted(const CollisionShape* shape);
    // The dropped items, in slot order.
    static std::vector<LiveItem> items();
    // library_rand calls since the seed.
    static u32 rand_draws();
    // The sound effects asked for since SetUp.
    static const std::vector<SoundCall>& sounds();

    // The objects' part of play_frame: the enemy pool (a boss harness runs
    // its boss first).
    virtual void run_objects();

private:
    // The shape's aim point in the last frame's buffer, and how far it
    // reaches below it; false when it has none there.
    static bool shape_place(const CollisionShape* shape, LongVector* aim, i32* below);
    void* placed(u32 bytes);
    static void publish_boss(void* boss);
    static EnemyRecord* fake_enemy(u32 size, ObjectState* state);

    std::map<i32, std::pair<u32*, u32>> saved_files_;  // data and bytes as found
    std::vector<void*> placed_;
    u32 saved_boss_ = 0;
    EnemyTypeList saved_lists_[kStageIdCount];
    Matrix saved_eye_, saved_camera_;
    u32 saved_drawing_ = 0;
    bool armed_ = false;
    const i32* camera_over_ = nullptr;
};

}  // namespace test_support
