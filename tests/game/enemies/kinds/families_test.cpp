// Rank gates and the per-stage copies of F1, F4 and F7.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <string>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "game/enemies/kinds/enemy_f1.h"
#include "game/enemies/kinds/enemy_f4.h"
#include "game/enemies/kinds/enemy_f7.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/runtime/data_files.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"
#include "tests/support/lock_slots.h"

namespace {

class Families : public test_support::KindHarness {
protected:
    // An F1 of stage 2 spawned at (1,234, 5,678, 0) with the camera panned
    // by 1,000, after its init.
    F1Record* f1_panned(u32 parameter) {
        stage(kStage2);
        model_file(12, 1);
        g_camera_state.follow_value = 1000;
        auto* f = spawn<F1Record>(kStageTypeBase, {1234, 5678, 0}, parameter);
        frame();
        return f;
    }
};

TEST_F(Families, F1VolleyByRank) {
    struct Case {
        u16 rank;
        size_t shots;
    } cases[] = {{63, 0}, {64, 1}, {127, 1}, {128, 3}, {256, 7}};
    for (const Case& c : cases) {
        stage(kStage2);
        model_file(12, 1);
        player_at(0, -40000);
        g_rank = c.rank;
        auto* f = spawn<F1Record>(kind_type_id(kF1Rows[kF1Stage2]), {0, 0, 0}, 0x0500);
        frame();
        f->header.state = enemy_f1_state_volley;
        f->header.position[0] = 0;
        f->header.position[1] = 16384;
        f->header.position[2] = 0;
        f->timer = 0;
        frame();
        EXPECT_EQ(shots(0).size(), c.shots) << c.rank;
        frame(59);  // the volley's frames, then the engine and the leave
        EXPECT_EQ(shots(0).size(), c.shots) << c.rank;
        frame();
        EXPECT_EQ(f->header.state, enemy_f1_state_leave) << c.rank;
        EXPECT_GE(f->exhaust.slot, 0) << c.rank;
    }
}

// F1's start poses by pattern (slot 2, the camera panned by 1,000), and the
// first frame of each first pass: the turn of its slot and the bank that
// follows the climb; a kill then ends the pass.
TEST_F(Families, F1StartPosesAndFirstPasses) {
    struct Case {
        u32 pattern;
        i32 x, y;
        u16 course, turned;
        i32 speed;
        u16 bank_target;  // after the first pass's first frame: 16 x the climb or the sideways speed
    };
    const Case cases[] = {
        {0, 1000 - 24576, -40960, 16384, 16384 + 80, 1536, u16(-384)},
        {1, 1000 + 0x20000, 57344, 32768, 32768 - 24, 1792, 0},
        {2, 1000 - 0x20000, 57344, 0, 24, 1792, 0},
        {3, 1000 - 24576, -40960, 16384, 16384 - 80, 1280, 6144},
        {4, 1000 + 24576, -40960, 16384, 16384 + 80, 1280, u16(-6144)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        F1Record* f = f1_panned(c.pattern << 8 | 2);
        EXPECT_EQ(f->header.position[0], c.x);
        EXPECT_EQ(f->header.position[1], c.y);
        EXPECT_EQ(f->header.position[2], -49152);
        EXPECT_EQ(f->header.angles[2], c.course);
        EXPECT_EQ(f->speed, c.speed);
        EXPECT_EQ(f->hidden, 0);
        EXPECT_EQ(f->timer, 0);
        frame();
        EXPECT_EQ(f->header.angles[2], c.turned);
        EXPECT_EQ(f->roll.target, c.bank_target);
        lock_hit(&f->target, 400);
        frame();
        EXPECT_EQ(f->header.state, kind_end_next_frame<kF1Tail>) << "killed in its first pass";
        EXPECT_EQ(effects(kEffectDebris).size(), 1u);
        EXPECT_EQ(g_enemy_tallies.destroyed, 1);
    }
}

// Patterns 5-9 skip the first pass: on their first frame they jump to the
// return point of their slot (patterns 2 and 3 mirrored), head off along the
// slot's heading and speed, and brake (pattern 0) or glide (1-4).
TEST_F(Families, F1ReturnsToItsFormationPoint) {
    struct Case {
        u32 pattern;
        i32 x, y;
        u16 heading;
        i32 speed;
        u16 heading_target;
        bool brakes;
    };
    // Slot 3, the camera panned by 1,000.
    const Case cases[] = {
        {5, 1000 + 90000, 32000, u16(-29696), 1024, 16384, true},
        {6, 1000 - 99800, 31000, u16(-4352), 1824, 16384 + 3072, false},
        {7, 1000 + 99800, 31000, u16(32768 + 4352), 1824, 16384 - 3072, false},
        {8, 1000 + 99800, 31000, u16(32768 + 4352), 1824, 16384 - 3072, false},
        {9, 1000 - 99800, 31000, u16(-4352), 1824, 16384 + 3072, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        F1Record* f = f1_panned(c.pattern << 8 | 3);
        EXPECT_EQ(f->header.position[0], 1234) << "where the spawner put it";
        EXPECT_EQ(f->hidden, 1);
        EXPECT_EQ(f->pattern, i16(c.pattern - 5));
        frame();
        const EnemyRecord& e = f->header;
        EXPECT_EQ(e.state, c.brakes ? enemy_f1_state_brake : enemy_f1_state_glide);
        EXPECT_EQ(e.position[0] - e.velocity[0], c.x) << "moved once from the return point";
        EXPECT_EQ(e.position[1] - e.velocity[1], c.y);
        EXPECT_EQ(e.position[2], 0);
        EXPECT_EQ(e.velocity[0], ((g_sincos_table[c.heading >> 4].cos >> 6) * c.speed) >> 6);
        EXPECT_EQ(f->heading.target, c.heading_target);
        EXPECT_EQ(f->hidden, 0);
        EXPECT_EQ(f->speed, 0);
    }
}

// Leaving, from rank 64 on, an F1 fires a single shot whenever its shot
// timer reaches its interval.
TEST_F(Families, F1LeaveShots) {
    for (const u16 rank : {63, 64}) {
        SCOPED_TRACE(rank);
        stage(kStage2);
        model_file(12, 1);
        player_at(0, -40000);
        g_rank = rank;
        auto* f = spawn<F1Record>(kStageTypeBase, {0, 0, 0}, 0x0500);
        frame();
        f->header.state = enemy_f1_state_leave;
        f->header.position[0] = f->header.position[1] = f->header.position[2] = 0;
        f->speed = 0;
        f->shot_timer = 0;
        f->shot_interval = 5;
        std::vector<size_t> counts;
        for (int i = 0; i < 11; ++i) {
            frame();
            counts.push_back(shots(0).size());
        }
        const std::vector<size_t> expected = rank < 64 ? std::vector<size_t>(11, 0)
                                                       : std::vector<size_t>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2};
        EXPECT_EQ(counts, expected);
    }
}

// A side pass (pattern 1, slot 3) through every flight state: 300 frames of
// its first pass, the glide from its formation point, the volley and the
// leave, faster by 32 a frame; a lock kill ends it in each of them.
TEST_F(Families, F1FlightStatesInTurnAndAKillInEach) {
    stage(kStage2);
    model_file(12, 1);
    player_at(0, -40000);
    auto* f = spawn<F1Record>(kStageTypeBase, {0, 0, 0}, 0x0103);
    frame();
    struct Leg {
        ObjectState* state;
        u32 frames;
    };
    const Leg legs[] = {{enemy_f1_state_side, 301}, {enemy_f1_state_glide, 101}, {enemy_f1_state_volley, 60}};
    for (const Leg& l : legs) {
        ASSERT_EQ(f->header.state, l.state);
        frame(l.frames - 1);
        EXPECT_EQ(f->header.state, l.state);
        frame();
    }
    ASSERT_EQ(f->header.state, enemy_f1_state_leave);
    const i32 speed = f->speed;
    frame(3);
    EXPECT_EQ(f->speed, speed + 3 * 32);

    ObjectState* const states[] = {enemy_f1_state_sweep, enemy_f1_state_side,   enemy_f1_state_dive,
                                   enemy_f1_state_brake, enemy_f1_state_glide,  enemy_f1_state_volley,
                                   enemy_f1_state_leave};
    for (ObjectState* state : states) {
        stage(kStage2);
        auto* k = spawn<F1Record>(kStageTypeBase, {0, 0, 0}, 0x0003);
        frame();
        k->header.state = state;
        k->header.position[0] = k->header.position[1] = 0;
        lock_hit(&k->target, 400);
        frame();
        EXPECT_EQ(k->header.state, kind_end_next_frame<kF1Tail>);
    }
}

// The generator: slots from its first slot on, its pattern and variant to
// every child, its item bits to the last; a variant-1 F1 leaves trailing
// smoke every fourth frame and lights no engine.
TEST_F(Families, F1GeneratorChildrenAndTheVariantsEngine) {
    stage(kStage2);
    model_file(175, 1);
    player_at(0, -40000);
    // Interval 2, three children from slot 2, pattern 5, variant 1, an item.
    spawn(kind_generator_id(kF1Rows[kF1Stage2]), {}, 0x10000000u | 2u << 24 | 1u << 20 | 5u << 16 | 3u << 8 | 2u, 1);
    frame(8);
    std::vector<EnemyRecord*> children = enemies(kStageTypeBase);
    ASSERT_EQ(children.size(), 3u);
    std::sort(children.begin(), children.end(),
              [](const EnemyRecord* a, const EnemyRecord* b) { return (a->parameter & 0xFF) < (b->parameter & 0xFF); });
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(children[i]->parameter, (2 + i) | 0x0500u | 1u << 16 | (i == 2 ? 0x10000000u : 0u)) << i;

    auto* f = reinterpret_cast<F1Record*>(children[0]);
    EXPECT_EQ(f->variant, 1);
    f->header.state = enemy_f1_state_leave;
    f->header.position[0] = f->header.position[1] = 0;
    f->timer = 1;
    const size_t before = effects(kEffectSmallSprite5).size();
    screen_at(&f->target, 0, 0);
    frame(4);
    EXPECT_EQ(effects(kEffectSmallSprite5).size(), before + 2) << "two trails on the frame of a multiple of 4";
    EXPECT_EQ(f->exhaust.slot, -1);
}

TEST_F(Families, F7ShotsByRankAndNotWhileLocked) {
    struct Case {
        u16 rank;
        i16 shots_left;
    } cases[] = {{95, 0}, {96, 1}, {127, 1}, {128, 2}};
    for (const Case& c : cases) {
        stage(kStage1);
        model_file(62, 3);
        g_rank = c.rank;
        auto* f = spawn<F7Record>(kind_type_id(kF7Rows[kF7Stage1]), {0, 0, 0}, 0);
        frame();
        EXPECT_EQ(f->shots_left, c.shots_left) << c.rank;
    }
    // A member in its last phase fires on multiples of 30 unless player 1
    // holds a lock on it.
    for (bool locked : {true, false}) {
        stage(kStage1);
        model_file(62, 3);
        g_rank = 128;
        auto* f = spawn<F7Record>(kind_type_id(kF7Rows[kF7Stage1]), {0, 0, 0}, 0);
        frame();
        f->phase = 5;
        f->timer = 30;
        f->header.position[0] = f->header.position[1] = f->header.position[2] = 0;
        screen_at(&f->target, 0, 0);
        if (locked) lock_flags(&f->target, kTargetLocked1);
        frame();
        EXPECT_EQ(f->shots_left, locked ? 2 : 1) << locked;
    }
}

// F7's own hit check: its 169 hit points hold against as much by a lock or
// a shot; one more kills, tallied by the weapon, with its item. A path
// flight eases through its segments and then flies on until it leaves.
TEST_F(Families, F7KillsAndAPathFlight) {
    test_support::PlayerLockSlots slots;
    for (const bool lock : {true, false}) {
        stage(kStage1);
        model_file(62, 3);
        auto* f = spawn<F7Record>(kind_type_id(kF7Rows[kF7Stage1]), {0, 0, 0}, 0x10000000u);
        frame();
        // Its sphere goes to the shots each frame on the plane, its target
        // where it is.
        f->header.position[2] = 0;
        g_shape_buffer.used = 0;
        frame();
        EXPECT_GT(g_shape_buffer.used, 0u) << lock;
        EXPECT_EQ(f->target.x, f->header.position[0]) << lock;
        EXPECT_EQ(f->target.y, f->header.position[1]) << lock;
        slots.lock(&f->target);
        const size_t blasts = effects(kEffectExplosionSprite2).size(), bursts = effects(kEffectExplosionSprite1b).size();
        const size_t dropped = items().size();
        if (lock) lock_hit(&f->target, kF7HitPoints);
        else shot_hit(&f->shape, kF7HitPoints);
        frame();
        EXPECT_EQ(f->hit_points, 0) << lock;
        EXPECT_NE(f->header.state, kind_end_next_frame<kF7Tail>) << lock;
        if (lock) lock_hit(&f->target, 1);
        else shot_hit(&f->shape, 1);
        frame();
        EXPECT_EQ(f->header.state, kind_end_next_frame<kF7Tail>) << lock;
        EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, lock ? 1 : 0);
        EXPECT_EQ(g_enemy_tallies.destroyed_by_shots, lock ? 0 : 1);
        EXPECT_EQ(items().size() - dropped, 1u) << lock;
        EXPECT_EQ(target_lock_count(&f->target), 0) << lock;
        EXPECT_EQ(effects(kEffectExplosionSprite2).size() - blasts, lock ? 1u : 0u);
        EXPECT_EQ(effects(kEffectExplosionSprite1b).size() - bursts, lock ? 0u : 1u);
    }
    stage(kStage1);
    auto* f = spawn<F7Record>(kind_type_id(kF7Rows[kF7Stage1]), {0, 0, -8192}, 1u << 8);
    frame();
    ASSERT_EQ(f->header.state, enemy_f7_state_path);
    std::set<i16> speeds;
    ASSERT_TRUE(frames_until("the path's end", 2000, [&] { return f->header.state != enemy_f7_state_path; }, [&] {
        screen_at(&f->target, 0, 0);
        frame();
        speeds.insert(f->path_speed);
    }));
    EXPECT_EQ(f->header.state, enemy_f7_state_path_leave);
    EXPECT_GT(speeds.size(), 10u) << "eased, not stepped";
    const i32 x = f->header.position[0], y = f->header.position[1];
    screen_at(&f->target, 0, 0);
    frame();
    EXPECT_NE(std::abs(f->header.position[0] - x) + std::abs(f->header.position[1] - y), 0);
}

TEST_F(Families, F4BelowThePlaneLocksKillShotsDoNot) {
    stage(kStage1);
    model_file(61, 1);
    auto* f = spawn<F4Record>(kind_type_id(kF4Rows[kF4Stage1]), {0, 0, -32768}, 0x0100);
    frame(2);
    ASSERT_LT(f->header.position[2], 0);
    EXPECT_EQ(g_shape_buffer.used, 0u);  // the sphere does not reach the plane
    EXPECT_TRUE(f->shape.flags & kShapeNoWeaponTest);
    lock_hit(&f->target, 265);
    frame();
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
}

TEST_F(Families, F4AtDepthFiresOnlyFromRank64) {
    for (u16 rank : {63, 64}) {
        stage(kStage1);
        model_file(61, 1);
        g_rank = rank;
        player_at(0, -40000);
        // Variant 17 strafes at depth after its approach.
        auto* f = spawn<F4Record>(kind_type_id(kF4Rows[kF4Stage1]), {0, 0, -12288}, 17 | 0x0500);
        ASSERT_TRUE(frames_until("the strafe", 200, [&] { return f->header.state == enemy_f4_state_strafe; })) << rank;
        ASSERT_EQ(f->header.state, enemy_f4_state_strafe) << rank;
        f->shot_count = f->shot_interval;
        frame(119);
        EXPECT_EQ(shots(1).empty(), rank < 64) << rank;
    }
}

// Variant 1, destination 2: 150 frames of approach below the plane, the
// rise onto it (its shape tested from then on), the attack run toward its
// point beside the player, the hover with its aimed shots for 240 frames,
// then the leave.
TEST_F(Families, F4ApproachRiseAttackHoverLeave) {
    stage(kStage1);
    model_file(61, 1);
    g_rank = 128;
    player_at(0, -40000);
    auto* f = spawn<F4Record>(kind_type_id(kF4Rows[kF4Stage1]), {0, 0, -32768}, 0x0201);
    frame();  // init
    frame(150);
    EXPECT_EQ(f->header.state, enemy_f4_state_approach);
    frame();
    EXPECT_EQ(f->header.state, enemy_f4_state_rise);
    ASSERT_TRUE(frames_until("the attack", 600, [&] { return f->header.state != enemy_f4_state_rise; }));
    ASSERT_EQ(f->header.state, enemy_f4_state_attack);
    EXPECT_EQ(f->header.position[2], 0);
    EXPECT_EQ(f->dest_x, 8192);
    EXPECT_EQ(f->dest_y, 20480);
    EXPECT_EQ(f->shape.flags & (kShapeNoWeaponTest | kShapeNoBodyTest), 0);
    ASSERT_TRUE(frames_until("the hover", 600, [&] { return f->header.state != enemy_f4_state_attack; }));
    ASSERT_EQ(f->header.state, enemy_f4_state_hover);
    // Within its range (about 18,000) of its point beside the player.
    const i64 dx = f->header.position[0] - 8192, dy = f->header.position[1] - (-40000 + 20480);
    EXPECT_LE(dx * dx + dy * dy, i64(18432) * 18432);
    int hover = 0;
    ASSERT_TRUE(frames_until("the hover's end", 400, [&] { return f->header.state != enemy_f4_state_hover; }, [&] {
        screen_at(&f->target, 0, 0);
        frame();
        if (hover == 120) {  // it has turned to face the player
            const double to_player = std::atan2(-40000.0 - f->header.position[1], 0.0 - f->header.position[0]);
            const double facing = f->header.angles[2] * std::numbers::pi / 32768;
            EXPECT_NEAR(std::remainder(facing - to_player, 2 * std::numbers::pi), 0, 0.05);
        }
        ++hover;
    }));
    EXPECT_EQ(hover, 240);
    EXPECT_GE(shots(0).size(), 3u);
    EXPECT_EQ(f->header.state, enemy_f4_state_leave);
}

TEST_F(Families, F4RocksBetweenItsEnds) {
    stage(kStage1);
    model_file(61, 1);
    auto* f = spawn<F4Record>(kind_type_id(kF4Rows[kF4Stage1]), {0, 0, -32768}, 0x0100);
    frame();
    i16 low = 0, high = 0;
    for (int i = 0; i < 140; ++i) {
        frame();
        const i16 roll = i16(f->header.angles[0]);
        low = std::min(low, roll);
        high = std::max(high, roll);
        EXPECT_EQ(roll % 64, 0);
    }
    EXPECT_EQ(low, -2048);
    EXPECT_EQ(high, 2048);
}

// Every copy's rows: the enemy builds from its own file and keeps its copy,
// and its generator spawns its own stage's enemy row.
TEST_F(Families, EveryCopySpawnsFromItsOwnRow) {
    struct Case {
        const char* name;
        StageId stage;
        u16 row;
        i32 file;
        u32 objects;
        u32 generator_parameter;
        size_t copy_at;  // offsets of the record's copy byte and first model
        size_t model_at;
        u8 copy;
    } cases[] = {
        {"F4 stage 1", kStage1, 2, 61, 1, 1u << 8 | 1u << 16, offsetof(F4Record, copy), offsetof(F4Record, model), kF4Stage1},
        {"F4 stage 2", kStage2, 7, 112, 1, 1u << 8 | 1u << 16, offsetof(F4Record, copy), offsetof(F4Record, model), kF4Stage2},
        {"F4 stage 4", kStage4, 2, 149, 1, 1u << 8 | 1u << 16, offsetof(F4Record, copy), offsetof(F4Record, model), kF4Stage4},
        {"F4 stage 6", kStage6, 6, 190, 1, 1u << 8 | 1u << 16, offsetof(F4Record, copy), offsetof(F4Record, model), kF4Stage6},
        {"F7 stage 1", kStage1, 4, 62, 3, 1u << 8, offsetof(F7Record, copy), offsetof(F7Record, models), kF7Stage1},
        {"F7 stage 5", kStage5, 14, 179, 3, 1u << 8, offsetof(F7Record, copy), offsetof(F7Record, models), kF7Stage5},
        {"F1 stage 2", kStage2, 0, 12, 1, 1u << 8, offsetof(F1Record, copy), offsetof(F1Record, model), kF1Stage2},
        {"F1 stage 3", kStage3, 0, 12, 1, 1u << 8, offsetof(F1Record, copy), offsetof(F1Record, model), kF1Stage3},
        {"F1 stage 5", kStage5, 0, 12, 1, 1u << 8, offsetof(F1Record, copy), offsetof(F1Record, model), kF1Stage5},
        {"F1 stage 6", kStage6, 0, 12, 1, 1u << 8, offsetof(F1Record, copy), offsetof(F1Record, model), kF1Stage6},
    };
    for (const Case& c : cases) {
        stage(c.stage);
        model_file(c.file, c.objects);
        const u32 type = stage_type_id(c.row);
        auto* e = spawn(type, {0, 0, -32768}, c.row == 0 ? 0x0500 : 0);
        frame();
        ASSERT_TRUE(alive(e)) << c.name;
        EXPECT_EQ(reinterpret_cast<u8*>(e)[c.copy_at], c.copy) << c.name;
        const auto* model = reinterpret_cast<ModelInstance*>(reinterpret_cast<u8*>(e) + c.model_at);
        const u8* file = reinterpret_cast<const u8*>(g_resource_files[c.file].data.get());
        const u32 at = model->object.addr;
        EXPECT_TRUE(at >= addr32(file) && at < addr32(file) + 4096) << c.name;
        EXPECT_EQ(g_enemy_tallies.appeared, 1) << c.name;
        auto* g = spawn(type + 1, {0, 0, 0}, c.generator_parameter, 1);
        frame(3);
        EXPECT_FALSE(alive(g)) << c.name;
        EXPECT_EQ(enemies(type).size(), 2u) << c.name;
        EXPECT_EQ(g_enemy_tallies.appeared, 2) << c.name;
    }
    test_support::expect_distinct_addresses({{"F4", g_enemy_f4_rows}, {"F7", g_enemy_f7_rows}, {"F1", g_enemy_f1_rows}});
}

// F4's generator: its children start at depth on the side its pattern
// names (1 left, 2 right, 3 top, 4 bottom, 0 anywhere; -32,768 deep, or
// -12,288 above pattern 16), take their destinations in the order row's
// sequence, and the last carries the item. Pattern 0 picks 0 or 4 (a 4
// staying for the rest of the group), 16 one of 17-20 for the group; sides
// past 4 start at the child's own default point.
TEST_F(Families, F4GeneratorSidesOrderAndDepth) {
    struct Case {
        u32 pattern;
        i32 x_sign, y_sign;  // the start's side (0: anywhere)
        i32 depth;
    } cases[] = {{1, -1, 0, -32768}, {2, 1, 0, -32768},  {3, 0, 1, -32768},  {4, 0, -1, -32768},
                 {0, 0, 0, -32768},  {17, -1, 0, -12288}, {16, 0, 0, -12288}, {5, 1, 0, -65536}};
    const u32 type = kind_type_id(kF4Rows[kF4Stage1]);
    for (const Case& c : cases) {
        stage(kStage1);
        model_file(61, 1);
        spawn(type + 1, {0, 0, 0}, 0x30000000u | 6u << 24 | c.pattern << 16 | 4u << 8 | 1u, 1);
        std::vector<EnemyRecord*> seen;
        for (int i = 0; i < 10; ++i) {
            frame();
            for (EnemyRecord* e : enemies(type)) {
                if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
                seen.push_back(e);
                const std::string at = "pattern " + std::to_string(c.pattern) + " child " + std::to_string(seen.size());
                EXPECT_EQ(e->position[2], c.depth) << at;
                if (c.x_sign) {
                    EXPECT_GT(e->position[0] * c.x_sign, 40000) << at;
                }
                if (c.y_sign) {
                    EXPECT_GT(e->position[1] * c.y_sign, 40000) << at;
                }
                const u32 order[4] = {6, 7, 4, 1};
                EXPECT_EQ((e->parameter >> 8) & 0xFF, order[seen.size() - 1]) << at;
                EXPECT_EQ(e->parameter & 0xF0000000, seen.size() == 4 ? 0x30000000u : 0u) << at;
                const u32 pattern = e->parameter & 0xFF;
                if (c.pattern == 0) {
                    EXPECT_TRUE(pattern == 0 || pattern == 4) << at;
                } else if (c.pattern == 16) {
                    EXPECT_GE(pattern, 17u) << at;
                    EXPECT_LE(pattern, 20u) << at;
                } else {
                    EXPECT_EQ(pattern, c.pattern) << at;
                }
                if (seen.size() > 1) {
                    const u32 before = seen[seen.size() - 2]->parameter & 0xFF;
                    if (before != 0) {
                        EXPECT_EQ(pattern, before) << at << ": a pick stays for the group";
                    }
                }
            }
        }
        EXPECT_EQ(seen.size(), 4u) << c.pattern;
        if (c.pattern == 0) {
            EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](EnemyRecord* e) { return (e->parameter & 0xFF) == 4; }));
        }
    }
}

// Far entry (variant 255): held at its world point, heading by bits
// 16-23, with no flames, until its target comes below screen y -56; then
// it rises with its flames lit, sideways toward the middle for
// destinations 1-4, down the screen for 5-8.
TEST_F(Families, F4FarEntryWaitsAtItsWorldPointThenRises) {
    struct Case {
        u32 destination;
        LongVector at;
        i32 vx, vy;
    } cases[] = {{2, {9984, 19968, -32768}, -512, 0}, {3, {-9984, 19968, -32768}, 512, 0},
                 {6, {9984, 19968, -32768}, 0, -512}};
    for (const Case& c : cases) {
        stage(kStage1);
        model_file(61, 1);
        auto* f = spawn<F4Record>(kind_type_id(kF4Rows[kF4Stage1]), c.at, 255 | c.destination << 8 | 0x40u << 16);
        frame();
        for (int i = 0; i < 5; ++i) {
            screen_at(&f->target, 0, -56);
            frame();
        }
        EXPECT_EQ(f->header.state, enemy_f4_state_wait) << c.destination;
        EXPECT_EQ(f->header.angles[2], 0x4000) << c.destination;
        EXPECT_EQ(f->header.position[0], c.at.x) << c.destination;
        EXPECT_EQ(f->header.position[1], c.at.y) << c.destination;
        for (const ObjectHandle& h : f->exhaust) EXPECT_LT(h.slot, 0) << c.destination;
        screen_at(&f->target, 0, -55);
        frame();
        EXPECT_EQ(f->header.state, enemy_f4_state_rise) << c.destination;
        EXPECT_EQ(f->header.velocity[0], c.vx) << c.destination;
        EXPECT_EQ(f->header.velocity[1], c.vy) << c.destination;
        EXPECT_GE(f->header.velocity[2], 256) << c.destination;  // climbing from 256
        for (const ObjectHandle& h : f->exhaust) EXPECT_GE(h.slot, 0) << c.destination;
    }
}

// From its default start (65,536 right of the pan, 65,536 deep) F4 heads
// for its destination (4,096 further up for variants above 16) at a speed
// by the range, 768 to 2,560; a destination index past 8 ends it unseen.
TEST_F(Families, F4HeadsForItsDestination) {
    struct Case {
        u32 parameter;
        i32 x, y;   // the destination
        i32 speed;  // (range / 256) held to 768..2560
    } cases[] = {{0x0401, -40960, 53248, 845}, {0x0411, -40960, 57344, 872}, {0x0501, 32768, 24576, 768},
                 {0x0801, -32768, 24576, 768}};
    for (const Case& c : cases) {
        stage(kStage1);
        model_file(61, 1);
        auto* f = spawn<F4Record>(kind_type_id(kF4Rows[kF4Stage1]), {0, 0, 0}, c.parameter);
        frame();
        EXPECT_EQ(f->header.position[2], -65536) << std::hex << c.parameter;
        EXPECT_EQ(f->speed, c.speed) << std::hex << c.parameter;
        const double wanted = std::atan2(c.y - 0.0, c.x - 65536.0);
        const double flying = std::atan2(f->header.velocity[1], f->header.velocity[0]);
        EXPECT_NEAR(flying, wanted, 0.03) << std::hex << c.parameter;
        EXPECT_NEAR(std::hypot(f->header.velocity[0], f->header.velocity[1]), c.speed, 16) << std::hex << c.parameter;
    }
    auto* lost = spawn(kind_type_id(kF4Rows[kF4Stage1]), {0, 0, 0}, 0x0901);
    frame();
    EXPECT_FALSE(alive(lost));
    EXPECT_EQ(g_enemy_tallies.appeared, 1);  // the last case's alone
}

// F7's generator: a formation of its count, one every interval frames
// (0: 16), each child taking the low byte, the last the item bits; with
// path bits the children start at the generator's point on that path.
// Past its duration the generator ends.
TEST_F(Families, F7GeneratorFormationsOnAPath) {
    stage(kStage1);
    model_file(62, 3);
    const u32 type = kind_type_id(kF7Rows[kF7Stage1]);
    const LongVector at{32000, 64000, -8192};
    auto* g = spawn(type + 1, at, 0x30000000u | 1u << 16 | 2u << 12 | 3u << 8 | 4u << 1, 1);
    std::vector<EnemyRecord*> seen;
    std::vector<u32> spawned_at;
    for (u32 i = 1; i <= 20; ++i) {
        frame();
        for (EnemyRecord* e : enemies(type)) {
            if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
            seen.push_back(e);
            spawned_at.push_back(i);
            EXPECT_EQ(e->parameter, (seen.size() == 3 ? 0x30000000u : 0u) | 2u << 8 | 8u) << seen.size();
            EXPECT_NEAR(e->position[0], at.x, 8192) << seen.size();
            EXPECT_NEAR(e->position[1], at.y, 8192) << seen.size();
        }
    }
    EXPECT_EQ(spawned_at, (std::vector<u32>{2, 6, 10}));  // after the frame of its init
    frame(60);
    EXPECT_FALSE(alive(g));
}

}  // namespace
