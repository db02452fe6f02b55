// The frame every kind shares, seen through F1 (the plainest kind), the
// looper's explosion and the generators of F1, F4 and F7.
#include <gtest/gtest.h>

#include "game/enemies/kinds/enemy_f1.h"
#include "game/enemies/kinds/enemy_f10.h"
#include "game/enemies/kinds/enemy_f4.h"
#include "game/enemies/kinds/enemy_f5.h"
#include "game/enemies/kinds/enemy_f7.h"
#include "game/enemies/kinds/enemy_looper.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "game/play/pools/waves.h"
#include "tests/support/kind_harness.h"

namespace {

constexpr u32 kF1 = kind_type_id(kF1Rows[kF1Stage2]), kF1Generator = kind_generator_id(kF1Rows[kF1Stage2]);

class KindFrame : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage2);
        model_file(12, 1);
        model_file(175, 1);
    }
    // An F1 at its formation point (pattern 5: the first pass skipped),
    // after its init and its first frame.
    F1Record* f1(u32 parameter = 0x0500) {
        auto* f = spawn<F1Record>(kF1, {0, 0, 0}, parameter);
        frame(2);
        return f;
    }
};

TEST_F(KindFrame, HitPointsAtZeroLeaveItAliveTheNextPointKills) {
    for (const bool lock : {true, false}) {
        SCOPED_TRACE(lock);
        stage(kStage2);
        F1Record* f = f1();
        if (lock) lock_hit(&f->target, 352);
        else shot_hit(&f->shape, 352);
        frame();
        EXPECT_EQ(f->target.hit_points, 0);
        EXPECT_NE(f->header.state, kind_state_explode<kF1Tail>);
        EXPECT_EQ(g_enemy_tallies.destroyed, 0);
        shot_hit(&f->shape, 1);
        frame();
        EXPECT_EQ(g_enemy_tallies.destroyed_by_shots, 1);
        EXPECT_EQ(g_enemy_tallies.destroyed, 1);
    }
}

// Player 1's locks on a kind go when it dies, by either weapon, and when it
// leaves the screen.
TEST_F(KindFrame, ItsLocksGoWhenItDiesOrEscapes) {
    static LockSlot slots[8];
    PlayerRecord& p = g_players[0];
    p.slot_first = &slots[0];
    p.slot_last = &slots[7];
    p.slot_stride = sizeof(LockSlot);
    enum How { kLock, kShot, kEscape };
    for (const How how : {kLock, kShot, kEscape}) {
        SCOPED_TRACE(how);
        stage(kStage2);
        lock_slots_clear(&p);
        F1Record* f = f1();
        lock_slot_acquire(&p, &f->target);
        ASSERT_EQ(target_lock_count(&f->target), 1);
        if (how == kLock) {
            lock_hit(&f->target, 400);
        } else if (how == kShot) {
            shot_hit(&f->shape, 400);
        } else {
            f->header.state = enemy_f1_state_leave;
            screen_at(&f->target, 185, 0);
        }
        frame();
        EXPECT_EQ(target_lock_count(&f->target), 0);
        EXPECT_FALSE(p.lock_head);
    }
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    p.slot_first = p.slot_last = nullptr;
}

TEST_F(KindFrame, LockAndShotInOneFrameBothSubtractLockFirst) {
    F1Record* f = f1();
    lock_hit(&f->target, 200);
    shot_hit(&f->shape, 100);
    frame();
    EXPECT_EQ(f->target.hit_points, 52);
    // A lock kill is not charged the shot too: one death, by lock.
    lock_hit(&f->target, 60);
    shot_hit(&f->shape, 100);
    frame();
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_shots, 0);
    EXPECT_EQ(g_enemy_tallies.destroyed, 1);
    EXPECT_EQ(effects(kEffectExplosionSprite2).size(), 1u);
    EXPECT_EQ(effects(kEffectExplosionSprite1b).size(), 0u);
    EXPECT_TRUE(items().empty()) << "no item in the parameter";
}

TEST_F(KindFrame, ACarrierScoresDoubleByEitherDeath) {
    struct Case {
        bool lock;
        u32 item;
    } cases[] = {{true, 0}, {true, 2}, {false, 0}, {false, 2}};
    u32 scores[4] = {};
    for (u32 i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        g_players[0].score = 0;
        item_pool_init();
        F1Record* f = f1(0x0500 | c.item << 28);
        if (c.lock) lock_hit(&f->target, 400);
        else shot_hit(&f->shape, 400);
        frame();
        scores[i] = g_players[0].score;
        EXPECT_GT(scores[i], 0u) << i;
        EXPECT_EQ(items().empty() ? 0u : u32(items().front().kind & kItemKindMask), c.item) << i;
        frame(2);
    }
    EXPECT_EQ(scores[1], 2 * scores[0]);
    EXPECT_EQ(scores[3], 2 * scores[2]);
}

// The record lingers undrawn in its end states: the escape's end-next-frame
// runs in the escaping frame itself, a kill's after the explode frame.
TEST_F(KindFrame, TheModelIsFreedAFrameBeforeTheRecord) {
    struct Case {
        bool kill;
        u32 frames_to_model_free;
    } cases[] = {{false, 1}, {true, 2}};
    for (const Case& c : cases) {
        stage(kStage2);
        F1Record* f = f1();
        if (c.kill) {
            lock_hit(&f->target, 400);
        } else {
            f->header.state = enemy_f1_state_leave;
            screen_at(&f->target, 185, 0);
        }
        const i16 slot = i16(f->header.slot);
        frame();  // N
        EXPECT_EQ(effects(kEffectDebris).size(), c.kill ? 1u : 0u);
        EXPECT_EQ(f->header.state, c.kill ? kind_end_next_frame<kF1Tail> : object_end_free_model);
        for (u32 i = 1; i < c.frames_to_model_free; ++i) frame();
        EXPECT_TRUE(f->model.packets) << c.kill;
        frame();  // the model is freed
        EXPECT_FALSE(f->model.packets) << c.kill;
        EXPECT_FALSE(alive(f));
        const ObjectHandle handle{slot, f->header.serial};
        EXPECT_EQ(enemy_from_handle(&handle), &f->header) << c.kill;
        frame();  // the record is freed
        EXPECT_EQ(enemy_from_handle(&handle), nullptr) << c.kill;
        EXPECT_EQ(g_enemy_tallies.escaped, c.kill ? 0 : 1);
        EXPECT_EQ(g_enemy_tallies.destroyed, c.kill ? 1 : 0);
    }
}

// The explosion's debris goes where the death effects went: F1's to its
// position, the looper's to the point it is drawn at, which its loops keep
// apart from its position.
TEST_F(KindFrame, TheDebrisGoesWhereTheDeathEffectsWent) {
    F1Record* f = f1();
    lock_hit(&f->target, 400);
    frame();
    ASSERT_EQ(effects(kEffectDebris).size(), 1u);
    const auto* debris = reinterpret_cast<const DebrisEffect*>(effects(kEffectDebris).front());
    EXPECT_EQ(debris->position[0], f->header.position[0]);
    EXPECT_EQ(debris->position[1], f->header.position[1]);

    stage(kStage5);
    model_file(171, 1);
    auto* l = spawn<LooperRecord>(kind_type_id(kLooperRows[kLooperStage5]), {0, 0, -60000}, 0);
    frame();
    ASSERT_EQ(l->header.state, enemy_looper_state_loop);
    l->view_pos = {4096, 8192, -12288};
    lock_hit(&l->target, kLooperHitPoints + 1);
    frame();
    ASSERT_EQ(effects(kEffectDebris).size(), 1u);
    debris = reinterpret_cast<const DebrisEffect*>(effects(kEffectDebris).front());
    EXPECT_EQ(debris->position[0], 4096);
    EXPECT_EQ(debris->position[1], 8192);
    EXPECT_EQ(debris->position[2], -12288);

    // A kind with hit points of its own (F5) bursts into its debris too.
    stage(kStage2);
    model_file(kF5Rows[kF5Stage2].model_file, 1);
    auto* f5 = spawn<F5Record>(kind_type_id(kF5Rows[kF5Stage2]), {0, -10000, 0}, 0);
    frame();
    lock_hit(&f5->target, kF5HitPoints + 1);
    frame();
    EXPECT_EQ(effects(kEffectDebris).size(), 1u);
    EXPECT_EQ(effects(kEffectExplosionSprite2).size(), 1u);
    // Shot down, with the shot's explosion.
    stage(kStage2);
    f5 = spawn<F5Record>(kind_type_id(kF5Rows[kF5Stage2]), {0, -10000, 0}, 0);
    frame();
    shot_hit(&f5->shape, kF5HitPoints + 1);
    frame();
    EXPECT_EQ(effects(kEffectDebris).size(), 1u);
    EXPECT_EQ(effects(kEffectExplosionSprite1b).size(), 1u);
}

// A kind's model is drawn where it flies, its shape submitted: F1 after its
// return, F10 (moved and drawn by the shared step) in its weave.
TEST_F(KindFrame, TheModelIsDrawnWhereItFlies) {
    F1Record* f = f1();
    model_file(113, 1);
    auto* f10 = spawn<F10Record>(kind_type_id(kF10Rows[kF10Stage2]), {256, 0, 0}, 0);
    frame(3);
    for (EnemyRecord* e : {&f->header, &f10->header}) {
        e->position[0] = 12800;
        e->position[1] = 20480;
    }
    frame();
    EXPECT_EQ(g_shape_buffer.used, 2 * sizeof(SphereEntry)) << "both within reach of shots";
    expect_drawn_at(f->model, f->header.position);
    expect_drawn_at(f10->model, f10->header.position);
}

// An item carrier wears the carrier's colours on both buffers.
TEST_F(KindFrame, ACarrierWearsItsColoursOnBothBuffers) {
    model_file(12, 1, 0x413B);
    for (const u32 item : {0u, 0x10000000u}) {
        F1Record* f = f1(0x0500 | item);
        for (u32 b = 0; b < 2; ++b) {
            const std::vector<u16> cluts = packet_cluts(f->model, b);
            ASSERT_FALSE(cluts.empty());
            for (u16 c : cluts) EXPECT_EQ(c, item ? 0x41BB : 0x413B) << b;
        }
    }
}

TEST_F(KindFrame, AFailedModelBuildEndsTheRecordUncounted) {
    fail_model(12);
    const i32 gauge = g_encroachment_target;
    auto* f = spawn<F1Record>(kF1, {0, 0, 0}, 0x0500);
    frame();
    EXPECT_FALSE(alive(f));
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    EXPECT_EQ(g_encroachment_target, gauge);
}

TEST_F(KindFrame, ParametersOutsideTheTablesEndQuietly) {
    for (u32 parameter : {0x0A00u, 0x0008u, 0x20000u}) {  // pattern 10, slot 8, variant 2
        auto* f = spawn<F1Record>(kF1, {0, 0, 0}, parameter);
        frame();
        EXPECT_FALSE(alive(f)) << std::hex << parameter;
    }
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
}

// ---- Generators ----------------------------------------------------------------------------------

// Children spawned frame by frame while the generator runs.
struct Run {
    std::vector<u32> child_parameters;
    std::vector<u32> frames;
    bool ended;
    u8 issued;
};

TEST_F(KindFrame, F1GeneratorCountsAndFirstSlots) {
    struct Case {
        u32 count, first_slot;
        size_t children;
    } cases[] = {{1, 0, 1}, {7, 1, 7}, {8, 0, 8}, {8, 1, 0}};
    for (const Case& c : cases) {
        stage(kStage2);
        const u16 group = enemy_group_alloc();
        const u32 parameter = c.count << 8 | 3u << 16 | 1u << 20 | c.first_slot << 24 | 0x30000000u;
        auto* g = spawn(kF1Generator, {0, 0, 0}, parameter, 1);
        g->group_id = group;
        std::vector<u32> seen;
        for (int i = 0; i < 10; ++i) {
            frame();
            for (EnemyRecord* e : enemies(kF1))
                if (std::find(seen.begin(), seen.end(), e->parameter) == seen.end()) seen.push_back(e->parameter);
        }
        ASSERT_EQ(seen.size(), c.children) << c.count << "/" << c.first_slot;
        EXPECT_FALSE(alive(g));
        const EnemyGroup& members = *enemy_group_find(group);
        EXPECT_EQ(members.issued, c.children ? 1 : 0);
        EXPECT_EQ(members.added, c.children) << "every child joins the generator's group";
        EXPECT_EQ(members.appeared, c.children);
        for (EnemyRecord* e : enemies(kF1)) EXPECT_EQ(e->group_id, group);
        if (!c.children) continue;
        // Slot, pattern 3, variant 1; the item goes to the last child only.
        EXPECT_EQ(seen.front() & 0x0FFFFFFF, c.first_slot | 3u << 8 | 1u << 16);
        EXPECT_EQ(seen.back() >> 28, 3u);
        for (size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i] >> 28, 0u);
    }
}

TEST_F(KindFrame, IntervalNSpawnsEveryNPlusOneFrames) {
    for (u32 interval : {0u, 2u}) {
        stage(kStage2);
        spawn(kF1Generator, {0, 0, 0}, interval | 3u << 8 | 5u << 16, 1);
        std::vector<size_t> counts;
        for (int i = 0; i < 7; ++i) {
            frame();
            counts.push_back(enemies(kF1).size());
        }
        // The first frame is the generator's init; its first run spawns.
        const std::vector<size_t> expected = interval == 0 ? std::vector<size_t>{0, 1, 2, 3, 3, 3, 3}
                                                           : std::vector<size_t>{0, 1, 1, 1, 2, 2, 2};
        EXPECT_EQ(counts, expected) << interval;
    }
}

TEST_F(KindFrame, F4GeneratorCountZeroSpawnsOneCountFiveNone) {
    stage(kStage1);
    model_file(61, 1);
    constexpr u32 kF4 = kind_type_id(kF4Rows[kF4Stage1]), kF4Generator = kind_generator_id(kF4Rows[kF4Stage1]);
    struct Case {
        u32 count;
        size_t children;
    } cases[] = {{0, 1}, {4, 4}, {5, 0}};
    for (const Case& c : cases) {
        stage(kStage1);
        const u16 group = enemy_group_alloc();
        auto* g = spawn(kF4Generator, {0, 0, 0}, c.count << 8 | 1u << 16 | 0x20000000u, 1);
        g->group_id = group;
        frame(6);
        const auto children = enemies(kF4);
        ASSERT_EQ(children.size(), c.children) << c.count;
        EXPECT_EQ(enemy_group_find(group)->issued, c.children ? 1 : 0) << c.count;
        // Side 1: the left edge, at depth; the item only on a counted last child.
        for (size_t i = 0; i < children.size(); ++i) {
            const bool last = i + 1 == children.size() && c.count != 0;
            EXPECT_EQ(children[i]->parameter >> 28, last ? 2u : 0u) << c.count << " child " << i;
            EXPECT_LT(children[i]->position[2], 0) << c.count;
        }
    }
}

TEST_F(KindFrame, F7SweepGeneratorRelaunchesAGoneFormation) {
    stage(kStage1);
    model_file(62, 3);
    constexpr u32 kF7 = kind_type_id(kF7Rows[kF7Stage1]), kF7Generator = kind_generator_id(kF7Rows[kF7Stage1]);
    // Two children 4 frames apart, for 10 seconds, the item to each last one.
    spawn(kF7Generator, {0, 0, 0}, 2u << 1 | 2u << 8 | 10u << 16 | 0x10000000u, 1);
    frame(8);
    auto first = enemies(kF7);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->parameter >> 28, 0u);
    EXPECT_EQ(first[1]->parameter >> 28, 1u);
    for (EnemyRecord* e : first) lock_hit(&reinterpret_cast<F7Record*>(e)->target, 500);
    frame(3);
    EXPECT_EQ(enemies(kF7).size(), 0u);
    frame(12);
    const auto second = enemies(kF7);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1]->parameter >> 28, 1u);
    EXPECT_EQ(g_enemy_tallies.appeared, 4);
}

}  // namespace
