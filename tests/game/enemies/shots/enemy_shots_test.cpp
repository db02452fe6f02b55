// The global enemy shot types: grace frames at the screen's edge, hits on
// the player, what the player gets for shooting them down, the mine's
// triggers and its burst, the spread shell's fan, the trail shots' rank
// acceleration and breaking, and the beam under the special attack.
#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>
#include "game/enemies/shots/enemy_shots.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/motion/steering.h"
#include "game/render/camera.h"
#include "game/runtime/data_files.h"
#include "game/runtime/heap.h"
#include "host/arena.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/lock_slots.h"
#include "tests/support/play_effects_fixture.h"
#include "tools/model_writer.h"
#include "tests/support/bounded_wait.h"

namespace {

using namespace play_test;

constexpr i32 kTargetStart = 1000000;

class EnemyShots : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        player_boxes_at_origin();
        g_encroachment_target = kTargetStart;
    }
    void TearDown() override {
        g_resource_files[kMissileModelFile].data = nullptr;
        if (model_file_) host::arena_free(model_file_);
        PlayTest::TearDown();
    }
    // Resource file 21 with a one-quad model as its entry 2.
    void load_missile_model() {
        tools::ModelObjectDesc o;
        for (int i = 0; i < 4; ++i) o.vertices.push_back({i16(i & 1 ? 40 : -40), i16(i & 2 ? 20 : -20), 0, 0});
        tools::ModelPrimitiveDesc q;
        q.kind = 20;
        for (int i = 0; i < 4; ++i) q.v[i] = u8(i);
        q.colour[0] = 0x8080F0;
        o.primitives.push_back(q);
        const std::vector<u8> bytes = tools::write_model({o});
        model_file_ = static_cast<u8*>(host::arena_alloc(12 + bytes.size()));
        std::memset(model_file_, 0, 12);
        std::memcpy(model_file_ + 12, bytes.data(), bytes.size());
        resource_file_set_loaded(kMissileModelFile, reinterpret_cast<u32*>(model_file_), u32(12 + bytes.size()));
    }
    u8* model_file_ = nullptr;
};

ShotRecord* fire(u32 type, LongVector at, u16 angle, i16 speed_class, u32 parameter, u16 extra = 0) {
    const AnglePair pair{angle, 0};
    return spawn_shot(i32(type), &at, 10, &pair, speed_class, extra, parameter);
}

void shot_frame(u32 n = 1) {
    for (u32 i = 0; i < n; ++i) {
        display_reset_frame_state();
        shot_pool_run();
    }
}

bool alive(const ShotRecord* s) { return s->state.addr != 0; }

// Beyond the right edge and flying on, a bullet lives out its grace frames.
TEST_F(EnemyShots, SpinningBulletGraceFramesAtTheEdge) {
    for (auto [grace, frames] : {std::pair{0u, 1u}, std::pair{30u, 31u}}) {
        ShotRecord* s = fire(kShotSpinningBullet, {200 * 256, 0, 0}, 0, 0, grace << 8);
        ASSERT_NE(s, nullptr);
        u32 n = 0;
        ASSERT_TRUE(test_support::wait_for("its end", 100, [&] { return !alive(s); }, [&] {
            shot_frame();
            ++n;
        })) << grace;
        EXPECT_EQ(n, frames) << grace;
        shot_frame();
    }
}

// Off screen when the corners' centre lies beyond the window (x -176..176,
// y -128..136) by more than the first corner's distance from it.
TEST_F(EnemyShots, OffScreenByTheCentreAndTheHalfExtent) {
    struct Case {
        i16 cx, cy, half;
        i32 off;
    } cases[] = {{0, 0, 10, 0},      {185, 0, 10, 0},   {187, 0, 10, 1},  {-186, 0, 10, 0}, {-187, 0, 10, 1},
                 {0, 146, 10, 0},    {0, 147, 10, 1},   {0, -138, 10, 0}, {0, -139, 10, 1}, {177, 0, 0, 1}};
    for (const Case& c : cases) {
        PacketFT4 q{};
        q.xy0 = {i16(c.cx - c.half), i16(c.cy - c.half)};
        q.xy1 = {i16(c.cx + c.half), i16(c.cy - c.half)};
        q.xy2 = {i16(c.cx - c.half), i16(c.cy + c.half)};
        q.xy3 = {i16(c.cx + c.half), i16(c.cy + c.half)};
        EXPECT_EQ(shot_off_screen(&q), c.off) << c.cx << " " << c.cy;
    }
}

// A bullet from the depth is placed on the play plane under its screen
// point and comes down to it, dimmed until it arrives; the real camera
// makes the two mappings agree.
TEST_F(EnemyShots, BulletFromTheDepthComesDownToThePlane) {
    g_players[0].body_hit = 0;
    g_camera_state = {};
    g_camera_state.eye_pitch = 448;
    camera_reset();
    auto* e = reinterpret_cast<DepthBulletShot*>(fire(kShotDepthBullet, {0, 16000, -8192}, 49152, 1024, kShotNoSpark));
    ASSERT_NE(e, nullptr);
    shot_frame();
    ASSERT_TRUE(alive(&e->shot));
    EXPECT_EQ(e->shot.velocity[2], 256);
    EXPECT_EQ(e->sprite.quads[1].r, 104);
    EXPECT_LT(e->perspective, 4096);  // nearer the eye than the plane: drawn larger
    i32 z = e->shot.position[2];
    u32 frames = 0;
    ASSERT_TRUE(test_support::wait_for("the plane", 100, [&] { return e->shot.position[2] == 0; }, [&] {
        shot_frame();
        EXPECT_GT(e->shot.position[2], z);
        EXPECT_EQ(linked_of_kind(PacketKind::FT4), 1u);
        z = e->shot.position[2];
        ++frames;
    }));
    EXPECT_EQ(frames, 30u);  // 256 a frame, then a quarter of what is left, the last 512 at once
    EXPECT_EQ(e->shot.velocity[2], 0);
    EXPECT_EQ(e->sprite.quads[0].r, 224);
    EXPECT_TRUE(alive(&e->shot));
}

// A shot that meets the player's body counts for the special attack's
// tally and ends in its explosion effect.
TEST_F(EnemyShots, ShotsAtThePlayerEndInTheirExplosions) {
    struct Case {
        u32 type;
        u32 parameter;
        u16 effect;
    } cases[] = {
        {kShotSpinningBullet, 0, kEffectShotBurst},
        {kShotDestructibleBullet, 0, kEffectSmokePuff},
        {kShotSpreadShell, 0, kEffectSmokePuff},
        {kShotMine, 0x10, kEffectExplosionSprite2},  // a timer mask: no trigger
    };
    for (const Case& c : cases) {
        g_special_tally = 0;
        effect_pool_stage_init();
        ShotRecord* s = fire(c.type, {0, 0, 0}, 0, 8, c.parameter | kShotNoSpark);
        ASSERT_NE(s, nullptr) << c.type;
        shot_frame();
        EXPECT_FALSE(alive(s)) << c.type;
        EXPECT_EQ(g_special_tally, 1) << c.type;
        EXPECT_EQ(effects_of(c.effect).size(), 1u) << c.type;
        EXPECT_TRUE(g_players[0].hit_flags) << c.type;
        g_players[0].hit_flags = 0;
        shot_frame();
    }
}

// Shot down by a weapon (the collision pass's result) or killed through
// its lock-on record: the points and the encroachment relief.
TEST_F(EnemyShots, DestroyedShotsScoreAndRelieveTheGauge) {
    load_missile_model();
    struct Case {
        u32 type;
        bool by_lock;
        i32 points;
        i32 relief;
    } cases[] = {
        {kShotDestructibleBullet, false, 10, 655}, {kShotSpreadShell, false, 10, 655},
        {kShotMissile, false, 50, 819},            {kShotMissile, true, 50, 819},
        {kShotMine, false, 50, 819},               {kShotMine, true, 50, 819},
    };
    const LongVector at{20000, 20000, 0};
    for (const Case& c : cases) {
        g_fakes = {};
        g_encroachment_target = kTargetStart;
        const u32 score = g_players[0].score;
        ShotRecord* s = fire(c.type, at, 0, 8, 0x10 | kShotNoSpark);  // the mine on its timer
        ASSERT_NE(s, nullptr) << c.type;
        shot_frame();
        ASSERT_TRUE(alive(s)) << c.type;
        CollisionShape* box = nullptr;
        LockTarget* target = nullptr;
        if (c.type == kShotDestructibleBullet) box = &reinterpret_cast<DestructibleBulletShot*>(s)->box;
        if (c.type == kShotSpreadShell) box = &reinterpret_cast<SpreadShellShot*>(s)->box;
        if (c.type == kShotMissile) {
            box = &reinterpret_cast<MissileShot*>(s)->body.box;
            target = &reinterpret_cast<MissileShot*>(s)->body.target;
        }
        if (c.type == kShotMine) {
            box = &reinterpret_cast<MineShot*>(s)->box;
            target = &reinterpret_cast<MineShot*>(s)->target;
        }
        if (c.by_lock) {
            target->frame_flags = 4;
            target->damage = 1000;
        } else {
            box->result = 1;
            box->damage = 1000;
        }
        shot_frame();
        EXPECT_FALSE(alive(s)) << c.type << " " << c.by_lock;
        // A kill through the lock-on record also counts as chain 1 of ship
        // type 0: its multiplier and its gauge change.
        const i32 multiplier = c.by_lock ? g_chain_multipliers_ship0[1] : 1;
        const i32 chain_change = c.by_lock ? g_chain_gauge_ship0[1] : 0;
        EXPECT_EQ(g_players[0].score - score, u32(c.points * multiplier)) << c.type;
        EXPECT_EQ(g_encroachment_target, kTargetStart - c.relief + chain_change) << c.type;
        shot_frame();
    }
}

// The missile slows for its first frames (parameter 0: 18), then speeds up
// along its angle to a quarter above its speed class's speed.
TEST_F(EnemyShots, TheMissileSlowsThenSpeedsUpAlongItsAngle) {
    load_missile_model();
    ShotRecord* s = fire(kShotMissile, {0, 20000, 0}, 0x4000, 4, 0);
    ASSERT_NE(s, nullptr);
    const i32 top = g_shot_speeds.rows[g_rank >> 4][4];
    shot_frame(10);
    ASSERT_TRUE(alive(s));
    EXPECT_EQ(s->speed, 640);
    const i32 slowing = s->velocity[1];
    shot_frame();
    EXPECT_LT(s->velocity[1], slowing);
    shot_frame(60);
    EXPECT_EQ(s->speed, top + top / 4);
    EXPECT_EQ(s->velocity[0], 0);
    EXPECT_GT(s->velocity[1], slowing);
}

// The homing missile (parameter 0: at player 1) turns toward the player:
// fired to the right with the player below, it ends up heading down.
TEST_F(EnemyShots, TheHomingMissileTurnsTowardThePlayer) {
    load_missile_model();
    g_players[0].x = 0;
    g_players[0].y = -60000;
    ShotRecord* s = fire(kShotHomingMissile, {0, 20000, 0}, 0, 4, 0);
    ASSERT_NE(s, nullptr);
    const i32 y0 = s->position[1];
    shot_frame(40);
    ASSERT_TRUE(alive(s));
    EXPECT_LT(std::abs(i16(s->angle - 0xC000)), 0x1000);
    EXPECT_LT(s->velocity[1], 0);
    EXPECT_LT(s->position[1], y0);
}

// Fired from the depth, the homing missile climbs straight up at its speed
// to 8192 below the plane, then levels out over the last stretch (its
// climb braked by an eighth a frame while it drifts along its heading),
// and flies on on the plane toward the player.
TEST_F(EnemyShots, TheHomingMissileRisesFromTheDepthOntoThePlane) {
    load_missile_model();
    g_players[0].x = 0;
    g_players[0].y = -60000;
    ShotRecord* s = fire(kShotHomingMissile, {0, 20000, -24576}, 0, 4, 0);
    ASSERT_NE(s, nullptr);
    shot_frame();
    ASSERT_TRUE(alive(s));
    const i32 climb = s->speed;
    EXPECT_EQ(s->position[2], -24576 + climb);
    auto* h = reinterpret_cast<HomingMissileShot*>(s);
    const u16 turn_rate = h->turn_rate;
    bool levelled = false;
    int i = 0;
    ASSERT_TRUE(test_support::wait_for("the plane", 100, [&] { return s->position[2] >= 0; }, [&] {
        const i32 x = s->position[0], y = s->position[1], z = s->position[2], vz = s->velocity[2];
        const i16 speed = s->speed;
        shot_frame();
        EXPECT_GT(s->position[2], z) << i;
        EXPECT_EQ(h->body.matrix.t[2], s->position[2] >> 5) << "drawn where it is " << i;
        if (z < -8192) {
            EXPECT_EQ(s->position[0], x) << i;
            EXPECT_EQ(s->position[1], y) << i;
            EXPECT_EQ(s->position[2], std::min(z + climb, 0)) << i;
        } else {
            levelled = true;
            EXPECT_EQ(s->velocity[2], vz > 128 ? vz - (vz >> 3) : vz) << i;
            EXPECT_EQ(s->speed, speed - speed / 32) << i;
            EXPECT_EQ(s->position[0] - x, s->velocity[0]) << "drifts along its heading " << i;
            EXPECT_EQ(s->position[1] - y, s->velocity[1]) << i;
        }
        ++i;
    }));
    EXPECT_TRUE(levelled);
    EXPECT_EQ(h->turn_rate, turn_rate / 4) << "turning a quarter as fast once it levels out";
    ASSERT_EQ(s->position[2], 0);
    const i32 y0 = s->position[1];
    shot_frame(3);
    ASSERT_TRUE(alive(s));
    EXPECT_EQ(s->position[2], 0);
    EXPECT_EQ(s->velocity[2], 0);
    EXPECT_LT(s->position[1], y0) << "on the plane, toward the player";
}

// Cancelled (a boss's end clears the shots), each missile and the mine
// explode once, free their locks and the missiles their models; the homing
// missile's ribbon fades out over a few frames first, the missile itself
// standing still.
TEST_F(EnemyShots, CancelledLockableShotsExplodeAndFreeWhatTheyHold) {
    load_missile_model();
    g_players[0].x = 0;
    g_players[0].y = -60000;
    test_support::PlayerLockSlots slots;
    for (u32 type : {kShotMissile, kShotHomingMissile, kShotMine}) {
        const int live = test_support::g_alloc_live;
        ShotRecord* s = fire(type, {0, 20000, 0}, 0x4000, 4, type == kShotMine ? 0x10 | kShotNoSpark : 0);
        ASSERT_NE(s, nullptr);
        shot_frame(6);
        ASSERT_TRUE(alive(s));
        LockTarget* target = type == kShotMissile       ? &reinterpret_cast<MissileShot*>(s)->body.target
                             : type == kShotHomingMissile ? &reinterpret_cast<HomingMissileShot*>(s)->body.target
                                                          : &reinterpret_cast<MineShot*>(s)->target;
        slots.lock(target);
        ASSERT_EQ(target_lock_count(target), 1);
        if (type != kShotMine) {
            EXPECT_GT(test_support::g_alloc_live, live) << type;
        }
        effect_pool_stage_init();  // room for the explosion beside the puffs
        const size_t explosions = 0;
        shot_pool_cancel_all();
        shot_frame(2);  // the cancel state is installed, then runs
        const i32 y = s->position[1];
        EXPECT_EQ(effects_of(kEffectExplosionSprite2).size(), explosions + 1) << type;
        EXPECT_EQ(target_lock_count(target), 0) << "its locks freed";
        int fading = 0;
        for (; alive(s) && fading < 20; ++fading) {
            shot_frame();
            EXPECT_EQ(s->position[1], y) << "the ribbon fades where the missile ended";
        }
        if (type == kShotHomingMissile) {
            EXPECT_GE(fading, 1);
            EXPECT_LE(fading, 6);
        } else {
            EXPECT_EQ(fading, 0);
        }
        EXPECT_FALSE(alive(s));
        EXPECT_EQ(effects_of(kEffectExplosionSprite2).size(), explosions + 1) << "one explosion";
        EXPECT_EQ(test_support::g_alloc_live, live) << type;
    }
}

TEST_F(EnemyShots, MissileWithoutItsModelIsNotFired) {
    g_resource_files[kMissileModelFile].data = nullptr;
    ShotRecord* s = fire(kShotMissile, {0, 20000, 0}, 0, 8, 0);
    ASSERT_NE(s, nullptr);
    shot_frame();
    EXPECT_FALSE(alive(s));
}

// A mine of parameter 0 bursts near player 1 or below its random height
// (mask 3); the burst grows for 9 frames and lasts until frame 47.
TEST_F(EnemyShots, MineOfParameterZeroBurstsIntoAGrowingBlast) {
    struct Case {
        LongVector at;
        bool bursts;
    } cases[] = {
        {{2000, 3000, 0}, true},     // near player 1
        {{30000, -17000, 0}, true},  // below any trigger height
        {{30000, 0, 0}, false},
    };
    for (const Case& c : cases) {
        shot_pool_clear();
        ShotRecord* s = fire(kShotMine, c.at, 0, 8, 0);
        ASSERT_NE(s, nullptr);
        auto* mine = reinterpret_cast<MineShot*>(s);
        shot_frame();
        EXPECT_EQ(mine->mask, 3);
        EXPECT_EQ(mine->timer, 120);
        EXPECT_GE(mine->trigger_height, -16383);
        EXPECT_LE(mine->trigger_height, -8192);
        EXPECT_EQ(alive(s), !c.bursts) << c.at.x;
        EXPECT_EQ(shots_of(kShotBurst).size(), c.bursts ? 1u : 0u) << c.at.x;
    }
    // The last burst, frame by frame (its first frame ran with the mine's).
    shot_pool_clear();
    fire(kShotMine, {2000, 3000, 0}, 0, 8, 0);
    shot_frame();
    ASSERT_EQ(shots_of(kShotBurst).size(), 1u);
    auto* burst = reinterpret_cast<BurstShot*>(shots_of(kShotBurst)[0]);
    std::vector<u16> radii{burst->radius};
    u32 frames = 1;
    ASSERT_TRUE(test_support::wait_for("the burst's end", 99, [&] { return !alive(&burst->shot); }, [&] {
        shot_frame();
        radii.push_back(burst->radius);
        ++frames;
    }));
    EXPECT_EQ(radii[8], 144);  // 16 a frame for 9 frames
    EXPECT_EQ(radii[20], 144);
    EXPECT_EQ(frames, 48u);     // drawn on counters 0..46, ended by the next run
}

// The shots that can be shot down fly along their angle, their boxes
// (1,280 wide) following them.
TEST_F(EnemyShots, ShootableShotsFlyWithTheirBoxes) {
    for (u32 type : {u32(kShotDestructibleBullet), u32(kShotSpreadShell)}) {
        SCOPED_TRACE(type);
        shot_pool_clear();
        ShotRecord* s = fire(type, {-20000, 20000, 0}, 0x2000, 8, 0x7f00000);  // an eighth turn; no split
        ASSERT_NE(s, nullptr);
        shot_frame();
        const i32 vx = s->velocity[0], vy = s->velocity[1];
        EXPECT_GT(vx, 0);
        EXPECT_EQ(vx, vy);
        shot_frame(10);
        ASSERT_TRUE(alive(s));
        EXPECT_EQ(s->position[0], -20000 + 11 * vx);
        EXPECT_EQ(s->position[1], 20000 + 11 * vy);
        const CollisionShape& box = type == kShotSpreadShell ? reinterpret_cast<SpreadShellShot*>(s)->box
                                                             : reinterpret_cast<DestructibleBulletShot*>(s)->box;
        EXPECT_EQ(box.box.x, s->position[0] - 640);
        EXPECT_EQ(box.box.y, s->position[1] - 640);
    }
}

// A mine's box (2,048 wide) follows it as it drifts.
TEST_F(EnemyShots, TheMinesBoxFollowsIt) {
    ShotRecord* s = fire(kShotMine, {-20000, 20000, 0}, 0x2000, 4, 0x10 | kShotNoSpark);  // on its timer
    ASSERT_NE(s, nullptr);
    shot_frame(5);
    ASSERT_TRUE(alive(s));
    const CollisionShape& box = reinterpret_cast<MineShot*>(s)->box;
    EXPECT_EQ(box.box.x, s->position[0] - 1024);
    EXPECT_EQ(box.box.y, s->position[1] - 1024);
    EXPECT_NE(s->position[0], -20000);
}

// A spread shell of parameter 0 splits after 29..92 frames into 3 bullets
// 4,096 apart (22.5 degrees), aimed at player 1, of speed class 2.
TEST_F(EnemyShots, SpreadShellSplitsIntoAFanOfBullets) {
    library_srand(11);
    ShotRecord* s = fire(kShotSpreadShell, {0, 20000, 0}, 0, 8, 0);
    ASSERT_NE(s, nullptr);
    u32 frames = 0;
    ASSERT_TRUE(test_support::wait_for("its end", 200, [&] { return !alive(s); }, [&] {
        shot_frame();
        ++frames;
    }));
    EXPECT_GE(frames, 30u);
    EXPECT_LE(frames, 93u);
    const std::vector<ShotRecord*> bullets = shots_of(kShotSpinningBullet);
    ASSERT_EQ(bullets.size(), 3u);
    EXPECT_EQ(u16(bullets[1]->angle - bullets[0]->angle), 4096);
    EXPECT_EQ(u16(bullets[2]->angle - bullets[1]->angle), 4096);
    EXPECT_LT(std::abs(i16(bullets[1]->angle - 49152)), 512);  // downward, at player 1
    for (const ShotRecord* b : bullets) {
        EXPECT_EQ(b->speed, g_shot_speeds.rows[g_rank >> 4][2]);
        EXPECT_EQ(b->parameter, 2u);
    }
}

TEST_F(EnemyShots, AcceleratingTrailShotGainsByRank) {
    for (auto [rank, acceleration] : {std::pair{u16(0), 4}, std::pair{u16(128), 68}, std::pair{u16(256), 132}}) {
        g_rank = rank;
        auto* s = reinterpret_cast<AcceleratingTrailShot*>(fire(kShotAcceleratingTrail, {0, 20000, 0}, 0, 8, 0));
        ASSERT_NE(s, nullptr);
        shot_frame();
        EXPECT_EQ(s->acceleration, acceleration) << rank;
        EXPECT_EQ(s->shot.speed, 8 + acceleration) << rank;
        shot_pool_clear();
    }
}

// Modes 1 and 2 fly straight along the shot's angle, a step of its velocity
// each frame.
TEST_F(EnemyShots, AcceleratingTrailShotFliesStraightInModesOneAndTwo) {
    for (const u32 mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        auto* s = reinterpret_cast<AcceleratingTrailShot*>(fire(kShotAcceleratingTrail, {0, 20000, 0}, 0, 8, mode));
        ASSERT_NE(s, nullptr);
        shot_frame();
        for (int f = 0; f < 5; ++f) {
            const i32 x = s->shot.position[0], y = s->shot.position[1];
            shot_frame();
            EXPECT_NE(s->shot.velocity[0], 0);
            EXPECT_EQ(s->shot.position[0] - x, s->shot.velocity[0]);
            EXPECT_EQ(s->shot.position[1] - y, s->shot.velocity[1]);
        }
        shot_pool_clear();
    }
}

// From the depth the trail shots climb onto the plane: the homing trail at
// its speed, braking by 128 a frame (to 128) over the last 6144 while it
// steers; the accelerating trail gaining a quarter of its acceleration a
// frame, pointed at player 1 (mode 0) or drifting along its velocity and
// aimed at player 1 on arrival (mode 2). On the plane they fly on toward
// the player.
TEST_F(EnemyShots, TrailShotsFromTheDepthRiseOntoThePlane) {
    g_players[0].x = 0;
    g_players[0].y = -40000;
    struct Case {
        u32 type, mode;
    } cases[] = {{kShotHomingTrail, 0}, {kShotAcceleratingTrail, 0}, {kShotAcceleratingTrail, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " mode " << c.mode);
        shot_pool_clear();
        ShotRecord* s = fire(c.type, {0, 20000, -12288}, 0x4000, c.type == kShotHomingTrail ? 1024 : 8, c.mode);
        ASSERT_NE(s, nullptr);
        shot_frame();
        ASSERT_TRUE(alive(s));
        const i32 acceleration =
            c.type == kShotAcceleratingTrail ? reinterpret_cast<AcceleratingTrailShot*>(s)->acceleration : 0;
        const i32 gain = acceleration / 4;
        const Trail& trail = c.type == kShotHomingTrail ? reinterpret_cast<HomingTrailShot*>(s)->trail
                                                        : reinterpret_cast<AcceleratingTrailShot*>(s)->trail;
        if (c.type == kShotAcceleratingTrail && c.mode == 2) {
            EXPECT_EQ(s->velocity[2], 1152 + gain);
        }
        bool steered = false;
        int i = 0;
        ASSERT_TRUE(test_support::wait_for("the plane", 100, [&] { return s->position[2] >= 0; }, [&] {
            SCOPED_TRACE(i++);
            const i32 x = s->position[0], y = s->position[1], z = s->position[2], vz = s->velocity[2];
            const i8 points = trail.segment_count;
            shot_frame();
            ASSERT_TRUE(alive(s));
            EXPECT_EQ(s->position[2], std::min(z + s->velocity[2], 0));
            if (i < 5) {
                EXPECT_EQ(trail.segment_count, points + 1) << "its trail drawn out behind it";
            }
            if (c.type == kShotHomingTrail) {
                if (z > -6145) {
                    steered = true;
                    EXPECT_EQ(s->velocity[2], std::max(vz - 128, 128));
                } else {
                    EXPECT_EQ(s->velocity[2], vz);
                    EXPECT_EQ(s->position[0], x);
                    EXPECT_EQ(s->position[1], y);
                }
            } else {
                EXPECT_EQ(s->velocity[2], vz + gain);
                if (c.mode == 2) {
                    EXPECT_EQ(s->position[0] - x, s->velocity[0]);
                    EXPECT_EQ(s->position[1] - y, s->velocity[1]);
                    EXPECT_GT(s->velocity[1], 0);
                } else {
                    EXPECT_EQ(s->position[1], y);
                    EXPECT_EQ(s->angle, 0xC000) << "pointed at player 1";
                }
            }
        }));
        if (c.type == kShotHomingTrail) {
            EXPECT_TRUE(steered);
        }
        ASSERT_EQ(s->position[2], 0);
        const i32 arrival = std::min(s->velocity[2], 3584);
        shot_frame();
        EXPECT_EQ(s->velocity[2], 0);
        EXPECT_LT(std::abs(i16(s->angle - 0xC000)), 0x1000) << "toward player 1";
        if (c.type == kShotAcceleratingTrail) {
            // It flies on at the speed it climbed with (halved in mode 2),
            // its first gain on the plane taken at once.
            EXPECT_EQ(s->speed, c.mode == 2 ? arrival / 2 + acceleration / 2 : arrival + acceleration);
        }
        const i32 y = s->position[1];
        shot_frame(3);
        EXPECT_EQ(s->position[2], 0);
        EXPECT_LT(s->position[1], y);
    }
}

// A homing trail shot closes on the player, slows by a quarter there and
// turns more often; 60 frames later it doubles its speed and flies on.
TEST_F(EnemyShots, HomingTrailShotClosesInThenFliesOn) {
    auto* e = reinterpret_cast<HomingTrailShot*>(fire(kShotHomingTrail, {0, 20000, 0}, 49152, 1024, 0));
    ASSERT_NE(e, nullptr);
    e->ex.aim_kind = 3;  // at player 1 whoever may be targeted
    shot_frame();
    const i16 speed = e->ex.shot.speed;
    EXPECT_EQ(e->interval, 8);
    int frames = 0;
    ASSERT_TRUE(test_support::wait_for("the second phase", 600, [&] { return e->phase != 0 || !alive(&e->ex.shot); }, [&] {
        shot_frame();
        ++frames;
    }));
    ASSERT_EQ(e->phase, 1) << frames;
    EXPECT_EQ(e->ex.shot.speed, speed - speed / 4);
    EXPECT_EQ(e->interval, 5);
    int close = 0;
    ASSERT_TRUE(test_support::wait_for("the third phase", 200, [&] { return e->phase != 1; }, [&] {
        shot_frame();
        ++close;
    }));
    EXPECT_EQ(e->phase, 2);
    EXPECT_EQ(close, 60);
    EXPECT_EQ(e->ex.shot.speed, 2 * (speed - speed / 4));
    // Flying on, its trail turns to the late colours: (192, 128, 64) at
    // the head fading to black over the ten segments, in both buffers.
    for (u32 b = 0; b < 2; ++b)
        for (auto [j, r, g, bl] : {std::tuple{0, 192, 128, 64}, {3, 128, 85, 42}, {9, 0, 0, 0}}) {
            SCOPED_TRACE(testing::Message() << "buffer " << b << " quad " << j);
            const PacketFT4& q = e->trail.quads[b].get()[j];
            EXPECT_EQ(q.r, r);
            EXPECT_EQ(q.g, g);
            EXPECT_EQ(q.b, bl);
        }
}

// Cancelled, a trail shot breaks into a burst at each point of its trail
// (the shot's past positions to 32 units), newest first.
TEST_F(EnemyShots, CancelledTrailShotBreaksAlongItsTrail) {
    const AnglePair heading{0x2000, 0};
    ShotRecordEx* ex = spawn_shot_ex(kShotHomingTrail, nullptr, &g_zero_vector, 10, &heading, 1024, 0, 0,
                                     kShotNoSpark);
    ASSERT_NE(ex, nullptr);
    ex->shot.position[1] = 30000;
    std::vector<LongVector> path;
    auto step = [&] {
        shot_frame();
        path.push_back({ex->shot.position[0] & ~31, ex->shot.position[1] & ~31, ex->shot.position[2] & ~31});
    };
    for (int f = 0; f < 4; ++f) step();
    auto* e = reinterpret_cast<HomingTrailShot*>(ex);
    EXPECT_EQ(e->trail.segment_count + 1, 5);
    shot_pool_cancel_all();
    step();  // one more point, and the cancel state is installed
    const i32 points = e->trail.segment_count + 1;
    EXPECT_EQ(points, 6);
    shot_frame();  // the cancel state runs
    EXPECT_FALSE(alive(&ex->shot));
    const auto bursts = effects_of(kEffectShotBurst);
    ASSERT_EQ(bursts.size(), u32(points));
    ASSERT_NE(path[4].x, path[3].x);  // it moved
    for (u32 k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const LongVector& at = path[4 - k];
        EXPECT_EQ(bursts[k]->position[0], at.x);
        EXPECT_EQ(bursts[k]->position[1], at.y);
        EXPECT_EQ(bursts[k]->position[2], at.z);
    }
}

// A body contact leaves the beam flying; the special attack's blast breaks
// it into speed / 1,024 bursts.
TEST_F(EnemyShots, StretchingBeamBreaksOnlyUnderTheSpecialAttack) {
    ShotRecord* s = fire(kShotStretchingBeam, {0, -6000, 0}, 16384, 8192, kShotNoSpark);
    ASSERT_NE(s, nullptr);
    shot_frame();
    EXPECT_TRUE(alive(s));
    EXPECT_NE(g_special_tally, 0);  // it crosses the ship
    EXPECT_EQ(s->speed, 4096);
    g_special_owner = 1;
    g_special_blasts.count = 1;  // a blast over the whole screen
    g_special_blasts.entries[0] = {0, 0, 0, 0, 0x7FFFFFFF, 0, 0};
    shot_frame();
    EXPECT_FALSE(alive(s));
    EXPECT_EQ(effects_of(kEffectShotBurst).size(), 4u);
}

}  // namespace
