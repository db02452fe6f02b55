// The shot, effect and enemy pools: slots and serials, handles, the run
// rule, cancelling, and spawn_shot's checks, aims and speeds.
#include <cstring>
#include "game/play/gauges/feedback.h"
#include "game/play/motion/steering.h"
#include "game/render/rotation.h"
#include "tests/support/play_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

using namespace play_test;

constexpr u32 kRecord = sizeof(TestRecord);

class PoolTest : public PlayTest {};

u8* heap_base() { return g_shot_pool.heap.get(); }

TEST_F(PoolTest, TheFirstRecordLiesBehindTheRootAndItsOwnHeader) {
    shot_row(0, state_log, sizeof(ShotRecord));
    effect_row(0, state_log, sizeof(EffectRecord));
    enemy_row(0, state_log, sizeof(EnemyRecord), 0);
    const AnglePair pair{0, 0};
    ShotRecord* shot = spawn_shot(0, &g_zero_vector, 10, &pair, 8, 0, 0);
    EffectRecord* effect = spawn_effect(0);
    EnemyRecord* enemy = spawn_enemy(0);
    ASSERT_TRUE(shot && effect && enemy);
    // The root header (12 bytes) and the block's header (12): word 6.
    EXPECT_EQ(shot->slot, 6);
    EXPECT_EQ(effect->slot, 6);
    EXPECT_EQ(enemy->slot, 6);
    EXPECT_EQ(reinterpret_cast<u8*>(shot), heap_base() + 24);
}

TEST_F(PoolTest, AFullPoolGivesNullAndKeepsItsSerial) {
    stage(8);  // 256 bytes of shots: 232 free, 64 a record
    shot_row(0, state_log, sizeof(ShotRecord));
    const AnglePair pair{0, 0};
    for (int i = 0; i < 3; ++i) ASSERT_NE(spawn_shot(0, &g_zero_vector, 10, &pair, 8, 0, 0), nullptr) << i;
    const u16 serial = g_shot_pool.serial;
    EXPECT_EQ(spawn_shot(0, &g_zero_vector, 10, &pair, 8, 0, 0), nullptr);
    EXPECT_EQ(shot_pool_alloc(40), nullptr);
    EXPECT_EQ(g_shot_pool.serial, serial);
}

TEST_F(PoolTest, PoolCapacitiesFollowTheStageSizes) {
    effect_row(0, state_log, sizeof(EffectRecord));
    struct Case {
        i16 stage;
        int effects;  // header-sized effect records that fit
    };
    // (size - 24) / 64: stage 8's 64 bytes hold none, stage 10's 2,048 hold 31.
    for (const Case c : {Case{8, 0}, Case{10, 31}, Case{1, 383}}) {
        stage(c.stage);
        int n = 0;
        ASSERT_TRUE(test_support::wait_for("a full effect pool", 100000, [] { return !spawn_effect(0); }, [&] { ++n; }));
        EXPECT_EQ(n, c.effects) << "stage " << c.stage;
    }
    // Ids without pools and the between-stages area take nothing.
    stage(7);
    EXPECT_EQ(spawn_effect(0), nullptr);
    effect_pool_init_empty();
    EXPECT_EQ(spawn_effect(0), nullptr);
}

TEST_F(PoolTest, AFreshRecordReadsZero) {
    effect_row(0, state_log, 200);
    EffectRecord* first = spawn_effect(0);
    ASSERT_NE(first, nullptr);
    std::memset(reinterpret_cast<u8*>(first) + 12, 0xAB, 200 - 12);
    first->state = nullptr;
    effect_pool_run();  // frees it
    EffectRecord* again = spawn_effect(0x80010000);
    ASSERT_EQ(again, first);
    const u8* bytes = reinterpret_cast<const u8*>(again);
    for (u32 i = 8; i < 200; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(again->type_id, 0);  // the high half of an id never selects the row
}

TEST_F(PoolTest, ADeadHandleResolvesUntilTheNextRun) {
    enemy_row(0, state_end, kRecord, 0);
    EnemyRecord* e = spawn_enemy(0);
    ASSERT_NE(e, nullptr);
    ObjectHandle h{};
    enemy_handle_store(&h, e);
    EXPECT_EQ(h.slot, e->slot);
    EXPECT_EQ(enemy_from_handle(&h), e);
    enemy_pool_run();  // its state ends it
    EXPECT_EQ(e->state, nullptr);
    EXPECT_EQ(enemy_from_handle(&h), e);
    enemy_pool_run();  // frees it, serial lowered first
    EXPECT_EQ(enemy_from_handle(&h), nullptr);
    EXPECT_EQ(enemy_from_slot(h.slot), nullptr);
    EXPECT_EQ(e->serial, u16(h.serial - kSerialFreeStep));
    const ObjectHandle none{kNoSlot, 0};
    EXPECT_EQ(enemy_from_handle(&none), nullptr);
}

TEST_F(PoolTest, EnemySerialsSkipZero) {
    enemy_row(0, state_log, kRecord, 0);
    g_enemy_pool.serial = 0xFFFF;
    EnemyRecord* e = spawn_enemy(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->serial, 1);
    g_shot_pool.serial = 0xFFFF;
    ShotRecord* s = shot_pool_alloc(kRecord);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->serial, 0);  // shots and effects may take 0
}

// The generator heap takes a handle's record straight from its slot.
TEST_F(PoolTest, GeneratorHandleBySerial) {
    enemy_row(1, state_end, kRecord, 0);
    EnemyRecord* g = spawn_enemy_generator(1);
    ASSERT_NE(g, nullptr);
    ObjectHandle h{};
    enemy_handle_store(&h, g);
    EXPECT_EQ(enemy_generator_from_handle(&h), g);
    enemy_pool_run();
    enemy_pool_run();
    EXPECT_EQ(enemy_generator_from_handle(&h), nullptr);  // serial lowered on free
    h.serial = g->serial;
    EXPECT_EQ(enemy_generator_from_handle(&h), g);  // the freed block's header still matches
    const ObjectHandle outside{i16(kGeneratorHeapSize / 4), g->serial};
    EXPECT_EQ(enemy_generator_from_handle(&outside), nullptr);
}

// A state that spawns one more record of type 1 and logs.
i32 state_spawn(void* record) {
    g_turns.push_back(record);
    static_cast<TestRecord*>(record)->state = addr32(reinterpret_cast<void*>(&state_log));
    spawn_enemy(1);
    return 0;
}

TEST_F(PoolTest, ARecordSpawnedBehindRunsInTheSameFrameOneInFrontTheNext) {
    enemy_row(0, state_log, kRecord, 0);
    enemy_row(1, state_log, kRecord, 0);
    enemy_row(2, state_spawn, kRecord, 0);
    EnemyRecord* gap = spawn_enemy(0);
    EnemyRecord* spawner = spawn_enemy(2);
    ASSERT_TRUE(gap && spawner);
    enemy_pool_run();  // the child lands behind the spawner and runs at once
    ASSERT_EQ(g_turns.size(), 3u);
    EXPECT_EQ(g_turns[0], gap);
    EXPECT_EQ(g_turns[1], spawner);
    void* const child = g_turns[2];
    EXPECT_GT(child, static_cast<void*>(spawner));

    // Now a gap in front: the next child fills it and waits a frame.
    gap->state = nullptr;
    spawner->state = state_spawn;
    g_turns.clear();
    enemy_pool_run();
    EXPECT_EQ(g_turns, (std::vector<void*>{spawner, child}));
    EnemyRecord* front = enemy_from_slot(6);
    ASSERT_NE(front, nullptr);
    EXPECT_LT(static_cast<void*>(front), static_cast<void*>(spawner));
    g_turns.clear();
    enemy_pool_run();
    EXPECT_EQ(g_turns, (std::vector<void*>{front, spawner, child}));
}

// Returns 1 once after installing state_log: the new state runs at once.
i32 state_chain(void* record) {
    static_cast<TestRecord*>(record)->state = addr32(reinterpret_cast<void*>(&state_log));
    return 1;
}

TEST_F(PoolTest, ANonzeroReturnRunsTheNewStateAtOnce) {
    effect_row(0, state_chain, kRecord);
    EffectRecord* e = spawn_effect(0);
    effect_pool_run();
    ASSERT_EQ(g_turns.size(), 1u);
    EXPECT_EQ(g_turns[0], e);
}

i32 state_cancelled(void* record) {
    g_turns.push_back(record);
    return 0;
}

TEST_F(PoolTest, CancelAllCancelsOncePerRun) {
    shot_row(0, state_log, sizeof(ShotRecord));
    ShotRecord* a = shot_pool_alloc(sizeof(ShotRecord));
    ShotRecord* b = shot_pool_alloc(sizeof(ShotRecord));
    a->state = state_log;
    b->state = state_log;
    a->cancel_state = state_cancelled;  // b has none
    g_special_owner = 1;
    shot_pool_cancel_all();
    shot_pool_cancel_all();
    shot_pool_run();
    EXPECT_EQ(a->state, state_cancelled);
    EXPECT_EQ(a->cancel_state, nullptr);
    EXPECT_EQ(b->state, state_log);
    EXPECT_EQ(g_special_tally, 1);
    EXPECT_EQ(g_shot_pool.cancel, 0);

    // A shot that gets its cancel state after the cancelling run keeps it for
    // a later cancel.
    b->cancel_state = state_cancelled;
    shot_pool_run();
    EXPECT_EQ(b->state, state_log);
    EXPECT_EQ(b->cancel_state, state_cancelled);
    g_special_owner = 0;
    shot_pool_cancel_all();
    shot_pool_run();
    EXPECT_EQ(b->state, state_cancelled);
    EXPECT_EQ(g_special_tally, 1);  // no special attack: not counted
}

TEST_F(PoolTest, CancelRevivesEndedShot) {
    ShotRecord* s = shot_pool_alloc(kRecord);
    s->state = state_end;
    s->cancel_state = state_cancelled;
    shot_pool_cancel_all();
    shot_pool_run();
    EXPECT_EQ(s->state, state_cancelled);
    g_turns.clear();
    shot_pool_run();
    EXPECT_EQ(g_turns, std::vector<void*>{s});
}

TEST_F(PoolTest, EffectIdsSelectGlobalOrStageRowsAndCarryFlags) {
    static const ObjectTypeEntry stage_rows[] = {{nullptr, 0}, {state_log, 64}};
    g_effect_stage_tables[1].rows = stage_rows;
    g_effect_stage_tables[1].row_count = 2;
    stage(1);
    effect_row(3, state_log, 80);
    const LongVector at{1, 2, 3};
    EffectRecord* e = spawn_effect_at(0x80010003, &at, nullptr, 4096, -16);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type_id, 3);
    EXPECT_EQ(e->flags, 0x8001);
    EXPECT_EQ(e->position[2], 3);
    EXPECT_EQ(e->depth_bias, -16);
    EXPECT_EQ(e->scale, 4096);
    ASSERT_NE(spawn_effect(4097), nullptr);
    EXPECT_EQ(spawn_effect(4096), nullptr);  // a row with no entry state
    EXPECT_EQ(spawn_effect(4098), nullptr);  // past the stage's list
    EXPECT_EQ(spawn_effect(kEffectListEnd), nullptr);
    g_effect_stage_tables[1].rows = nullptr;
    g_effect_stage_tables[1].row_count = 0;
}

TEST_F(PoolTest, DestructionBySpecialAddsARingAndAShake) {
    effect_row(kEffectShockRing, state_log, 64);
    effect_row(5, state_log, 64);
    g_players[0].ship_type = 2;
    static LockTarget blasted;
    blasted = {};
    blasted.frame_flags = kTargetKindLocked;
    blasted.chain = 0;  // a special blast's
    EXPECT_EQ(ship_style_bits(), 0x40000u);
    EffectRecord* e = spawn_destruction_effect(&blasted, 0x80000005, &g_zero_vector, nullptr, 4096, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags, 0x8004);
    EffectRecord* ring = effect_from_slot(6);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->type_id, kEffectShockRing);
    EXPECT_EQ(ring->flags, 0x8000);
    EXPECT_EQ(g_screen_shake.frames, 8);
}

// ---- spawn_shot ----------------------------------------------------------------

class SpawnShotTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        shot_row(0, state_log, sizeof(ShotRecord));
        shot_row(1, state_log, sizeof(ShotRecordEx));
    }
    // A shot from (x, y) in world units on the player's plane.
    ShotRecord* fire(i32 x, i32 y, u8 aim, u16 pair_angle = 0, i16 speed_class = 0) {
        const LongVector at{x, y, 0};
        const AnglePair pair{pair_angle, 0x1234};
        return spawn_shot(0, &at, aim, &pair, speed_class, 7, 0x10);
    }
};

TEST_F(SpawnShotTest, TheSpawnPointMustBeOnScreen) {
    // x / 256 and y / 256 on screen; the rectangle is -168..168, -124..128.
    struct Case {
        i32 x, y;
        bool made;
    };
    const Case cases[] = {
        {168 * 256, 0, true},   {169 * 256, 0, false}, {-168 * 256, 0, true}, {-169 * 256, 0, false},
        {0, -124 * 256, true},  {0, -125 * 256, false}, {0, 128 * 256, true},  {0, 129 * 256, false},
    };
    g_players[0].x = 1 << 24;  // far away: no near cancel
    for (const Case& c : cases) {
        EXPECT_EQ(fire(c.x, c.y, 5) != nullptr, c.made) << c.x << " " << c.y;
        EXPECT_NE(fire(c.x, c.y, 10), nullptr) << "aim 10 skips the checks";
    }
}

TEST_F(SpawnShotTest, AimByteChoosesChecksAimAndNearCancel) {
    // Player 1 at the origin, the shot 64 x 256 away (squared distance 4,096:
    // near) or 100 x 256 (10,000: neither near nor spread).
    struct Case {
        u8 aim;
        u8 targetable;
        i32 x;
        bool made;
        u16 angle;  // when made
    };
    const Case cases[] = {
        {0, 1, 64 * 256, false, 0},          // near check armed: cancelled
        {5, 1, 64 * 256, true, 0x2000},      // not aimed: the pair's angle
        {10, 0, 64 * 256, true, 0x2000},     // no checks at all
        {1, 1, 100 * 256, true, 0x8000},     // aimed at player 1 (to the left)
        {1, 2, 100 * 256, false, 0},         // player mask 1, only player 2 targetable
        {2, 2, 100 * 256, true, 0x8000},     // mask 2; the aim is still player 1
        {6, 1, 64 * 256, true, 0x8000},      // aimed, no near check
        {3, 0, 100 * 256, false, 0},         // no player targetable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.aim));
        g_players_targetable = c.targetable;
        const u16 serial = g_shot_pool.serial;
        ShotRecord* s = fire(c.x, 0, c.aim, 0x2000);
        EXPECT_EQ(s != nullptr, c.made);
        if (s) {
            EXPECT_EQ(s->angle, c.angle);
        }
        if (c.aim == 0) {
            EXPECT_EQ(g_shot_pool.serial, u16(serial + 1)) << "the cancelled shot was allocated";
        }
    }
}

TEST_F(SpawnShotTest, ANearCancelLeavesADeadRecordForTheNextRun) {
    EXPECT_EQ(fire(64 * 256, 0, 1), nullptr);
    auto* dead = static_cast<ShotRecord*>(heap_first(heap_base()));
    ASSERT_LT(static_cast<void*>(dead), heap_end(heap_base()));
    EXPECT_EQ(dead->state, nullptr);
    shot_pool_run();
    EXPECT_EQ(shot_from_slot(dead->slot), nullptr);
}

TEST_F(SpawnShotTest, APointBehindThePlaneAimsFromItsProjection) {
    // Halfway to the eye the point projects onto the plane twice as far out:
    // near as it is (squared distance 2,500), not near projected (10,000).
    g_camera_state.eye_depth = kEyeDistance;  // the plane as the view sees it
    const LongVector at{50 * 256, 0, -kEyeDistance * 16};
    LongVector projected = at;
    ASSERT_EQ(project_to_playfield_screen(&projected, &projected), 1);
    ASSERT_EQ(projected.x, 100 * 256);
    const AnglePair pair{0, 0};
    ShotRecord* s = spawn_shot(0, &at, 1, &pair, 0, 0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->angle, 0x8000);
    EXPECT_EQ(s->position[2], at.z);
}

TEST_F(SpawnShotTest, StampsTheHeader) {
    g_players_targetable = 1;
    const LongVector at{-300 * 256 / 2, 0, 0};
    const AnglePair pair{0x4000, 0x1234};
    ShotRecord* s = spawn_shot(i32(0x80000000u), &at, 5, &pair, 2, 9, 0x11);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state, state_log);
    EXPECT_EQ(s->type_id, 0);
    EXPECT_EQ(s->parameter, 0x80000011u);  // bit 31 of the id joins the parameter
    EXPECT_EQ(s->position[0], at.x);
    EXPECT_EQ(s->pair_second, 0x1234);
    EXPECT_EQ(s->extra, 9);
    EXPECT_EQ(s->speed, 592 + 16 * 4);  // class 2, rank 64: row 4
    EXPECT_EQ(spawn_shot(0, &at, 5, nullptr, 0, 0, 0)->angle, 0);  // no pair: {0, 0}
}

TEST_F(SpawnShotTest, RankSpreadComesFromTheLibraryGenerator) {
    // Far enough for spread (squared distance 40,000).
    g_players[0].x = -200 * 256;
    struct Case {
        u16 rank;
        u32 seed;
    };
    for (const Case c : {Case{0, 5}, Case{64, 77}, Case{159, 123}}) {
        g_rank = c.rank;
        library_srand(c.seed);
        const i32 r = library_rand();
        const i32 width = (c.rank >> 2) + 127;
        const i32 offset = r % width - (width >> 1);
        library_srand(c.seed);
        ShotRecord* s = fire(0, 0, 1);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->angle, u16(((2048 + offset) & 0xFFF) << 4)) << c.rank;
    }
    // From rank 160 the lead: a still player gives (r & 255) - 127.
    g_rank = 200;
    library_srand(9);
    const i32 r = library_rand();
    library_srand(9);
    ShotRecord* s = fire(0, 0, 1);
    EXPECT_EQ(s->angle, u16(((2048 + (r & 255) - 127) & 0xFFF) << 4));
    // A pair angle, or a near target, takes no spread.
    g_rank = 0;
    g_players[0].x = -100 * 256;
    library_srand(9);
    fire(0, 0, 1);
    EXPECT_EQ(library_rand(), r);
}

TEST_F(SpawnShotTest, SpreadLeadsTowardThePlayersMotion) {
    g_players[0].vx = 0;
    g_players[0].vy = 100;  // moving up: 0x4000
    library_srand(3);
    const i32 m = (library_rand() & 255) + 127;
    library_srand(3);
    EXPECT_EQ(shot_spread_lead(0, 0x2000), m);
    library_srand(3);
    EXPECT_EQ(shot_spread_lead(0, 0x6000), -m);
}

TEST_F(SpawnShotTest, SpeedTableRowsAtTheEnds) {
    struct Case {
        u16 rank;
        i16 speed_class;
        i16 speed, ex_speed;
    };
    const Case cases[] = {
        {0, 0, 480, 832},       {0, 7, 1024, 1280},     {207, 0, 480 + 192, 832 + 16 * 12},
        {255, 7, 1024 + 264, 1280 + 240}, {256, 0, 920, 832 + 496}, {256, 7, 1480, 1280 + 496},
        {100, 8, 8, 8},         {100, -1, -1, -1},      {300, 0, 920, 832 + 496},  // clamped to the last row
    };
    const AnglePair pair{0, 0};
    for (const Case& c : cases) {
        g_rank = c.rank;
        ShotRecord* s = spawn_shot(0, &g_zero_vector, 10, &pair, c.speed_class, 0, 0);
        ShotRecordEx* x = spawn_shot_ex(1, nullptr, &g_zero_vector, 10, &pair, c.speed_class, 0, 0, 0);
        ASSERT_TRUE(s && x);
        EXPECT_EQ(s->speed, c.speed) << c.rank << " " << c.speed_class;
        EXPECT_EQ(x->shot.speed, c.ex_speed) << c.rank << " " << c.speed_class;
    }
}

TEST_F(SpawnShotTest, ExtendedShotsAimFromTheirAnchor) {
    // The anchor at x 100 (x 256) and an offset of -100: the aim point is the
    // origin, player 1 lies to the left.
    static EnemyRecord anchor;  // static data lies below 4 GiB
    anchor = {};
    anchor.position[0] = 100 * 256;
    const LongVector offset{-100 * 256, 50 * 256, 0};
    const AnglePair pair{0x1000, 3};
    g_players[0].x = -200 * 256;
    g_players[0].y = 50 * 256;
    ShotRecordEx* x = spawn_shot_ex(1, &anchor, &offset, 6, &pair, 0, 5, 0, 0x123);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->anchor, addr32(&anchor));
    EXPECT_EQ(x->base[0], offset.x);
    EXPECT_EQ(x->shot.position[0], 0);
    EXPECT_EQ(x->aim_kind, 1);
    EXPECT_EQ(x->extra2, 5);
    EXPECT_EQ(x->shot.parameter, 0x123u);
    EXPECT_EQ(x->shot.angle, 0x8000);  // the pair's angle word only suppresses the spread
    // Not aimed: the aim kind from bits 16-19 of the parameter, modulo 5.
    ShotRecordEx* y = spawn_shot_ex(1, nullptr, &g_zero_vector, 10, &pair, 0, 0, 0, 0x70000);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->aim_kind, 2);
    EXPECT_EQ(y->anchor, 0u);
    EXPECT_EQ(y->shot.angle, 0x1000);
}

// ---- Steering ------------------------------------------------------------------

TEST_F(PlayTest, ApproachAngleEasesAndStopsOnTheTarget) {
    AngleApproach a{100, 100, 50, 400};
    EXPECT_EQ(approach_angle(&a), 0);
    EXPECT_EQ(a.speed, 50);  // on target: the turn speed is left alone
    a = {0, 0xF000, 0, 0x200};  // the short way is down
    int frames = 0;
    while (approach_angle(&a) && frames < 1000) {
        EXPECT_LE(a.speed, 0);
        ++frames;
    }
    EXPECT_LT(frames, 1000);
    EXPECT_EQ(a.current, 0xF000);
    EXPECT_EQ(a.speed, 0);
}

TEST_F(PlayTest, AimAtPlayer) {
    AimPoint p{1, 2, 3, 77};
    EXPECT_EQ(aim_at_player(0, &p), 0);
    EXPECT_EQ(p.distance2, 77);  // mode 0 writes nothing
    g_players[0].x = 0;
    g_players[0].y = 256 * 30;
    p = {0, 0, 0, 0};
    EXPECT_EQ(aim_at_player(3, &p), 1024);  // straight up
    EXPECT_EQ(p.distance2, 900);
}

TEST_F(PlayTest, VelocityToThePlane) {
    ShotRecord s{};
    s.angle = 0;
    s.speed = 4096;
    s.position[2] = -8192 * 4;
    velocity_from_angle_to_plane(&s);
    EXPECT_EQ(s.velocity[0], 4096);
    EXPECT_EQ(s.velocity[1], 0);
    EXPECT_EQ(s.velocity[2], -8192 * 4 / (-8192 / 1024));  // reaches z = 0 in 8 frames
    s.speed = 3;  // a quarter of 0 would divide by zero
    velocity_from_angle_to_plane(&s);
    EXPECT_EQ(s.velocity[2], 0);
}

}  // namespace
