// The escort bit of the stage-12 and stage-16 boss, driven through its
// command block as the boss drives it. Its shots stay in the shot pool,
// which these tests do not run, to be counted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include "game/enemies/boss_parts/boss_bit.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/runtime/data_files.h"
#include "game/runtime/game_state.h"
#include "host/arena.h"
#include "tests/support/boss2_fixture.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"
#include "tests/support/target_checks.h"

namespace {

constexpr u32 kBit = kind_type_id(kBossStageRows[kBossStage12]);
constexpr u16 kSpriteShot = stage_type_id(kBossShotSprite);

class BossBit : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage12);
        file_bytes(kBitModelFile, test_support::boss2_fixture());
        offset_ = {512, 256, 0, 0};
        anchor_ = g_identity_matrix;
        anchor_.t[0] = anchor_.t[1] = anchor_.t[2] = 0;
    }
    void TearDown() override {
        KindHarness::TearDown();
        host::arena_free(owner_);
    }

    BitRecord* launch(i16 delay = 0) {
        auto* b = spawn<BitRecord>(kBit);
        boss_bit_link(&b->header, &control_, &anchor_, &offset_, delay);
        return b;
    }
    // Frames until the bit holds its formation point.
    void to_hold(BitRecord* b) {
        ASSERT_TRUE(frames_until("the hold", 400, [&] { return b->header.state == enemy_bit_state_hold; }));
    }
    void command(u8 trig) { control_.trig = trig; }

    // What the boss keeps in its record, in 32-bit memory.
    struct Owner {
        BitControl control;
        Matrix anchor;
        ShortVector offset;
    };
    Owner* owner_ = new (host::arena_alloc(sizeof(Owner))) Owner{};
    BitControl& control_ = owner_->control;
    Matrix& anchor_ = owner_->anchor;
    ShortVector& offset_ = owner_->offset;
};

TEST_F(BossBit, CopiesHaveEntriesOfTheirOwn) {
    test_support::expect_distinct_addresses({{"bit", g_enemy_bit_rows}});
    EXPECT_NE(&g_model_draw_tables_s12, &g_model_draw_tables_s16);
}

TEST_F(BossBit, TheCancelFlagEndsItOnItsFirstRun) {
    BitRecord* b = launch();
    control_.mode = 0x55;
    boss_bit_cancel(&b->header);
    frame();
    EXPECT_FALSE(alive(b));
    EXPECT_TRUE(effects(kEffectRibbonTrail).empty());  // no trails made
    EXPECT_EQ(control_.mode, 0x55);                     // nothing reported
    EXPECT_EQ(control_.record.get(), nullptr);          // but its record is forgotten
}

// The bit's model must lie inside its own file as loaded: a short file, or
// one that another loaded file follows, ends the bit on its first run. A
// file that stops before the morph table leaves the bit unmorphed.
TEST_F(BossBit, AModelItsFileDoesNotHoldEndsItOnItsFirstRun) {
    const std::vector<u8> whole = test_support::boss2_fixture();
    struct Case {
        const char* what;
        u32 bytes;      // of the bit's file
        bool followed;  // the rest of the fixture is the next file
        bool flies;
    };
    for (const Case& c : {Case{"ends before the model", kBitModelWord * 4, false, false},
                          Case{"ends inside the model", kBitModelWord * 4 + 64, false, false},
                          Case{"followed by another file", kBitModelWord * 4, true, false},
                          Case{"ends before the morph table", kBitMorphWord * 4, false, true}}) {
        SCOPED_TRACE(c.what);
        if (c.followed) {
            file_bytes(kBitModelFile + 1, std::vector<u8>(4));  // saved for the tear-down
            file_bytes(kBitModelFile, whole);
            u32* data = g_resource_files[kBitModelFile].data.get();
            resource_file_set_loaded(kBitModelFile + 1, data + kBitModelWord, u32(whole.size()) - c.bytes);
            resource_file_set_loaded(kBitModelFile, data, c.bytes);
        } else {
            file_bytes(kBitModelFile, std::vector<u8>(whole.begin(), whole.begin() + c.bytes));
        }
        control_ = {};
        BitRecord* b = launch();
        frame();
        EXPECT_EQ(alive(b), c.flies);
        EXPECT_EQ(control_.record.get() == &b->header, c.flies);
        EXPECT_EQ(effects(kEffectRibbonTrail).size(), c.flies ? 4u : 0u);
        if (!c.flies) continue;
        ASSERT_TRUE(frames_until("the bit open", 100, [&] { return b->morph_weight >= 4096; }));
        EXPECT_EQ(b->morph_weight, 4096) << "it opens all the same";
        command(kBitCommandSelfDestruct);
        EXPECT_TRUE(frames_until("its end", 600, [&] { return !alive(b); }));
    }
}

// Paths far apart (their points are positions x 256): the difference, the
// product and the sum of the blend wrap at 32 bits, as the original's do,
// with no overflow for the sanitizers to stop.
TEST_F(BossBit, PathsFarApartBlendWrapping) {
    BitRecord* b = launch();
    frame();
    ASSERT_EQ(b->header.state, enemy_bit_state_deploy);
    b->path1[0] = b->path1_target[0] = -0x7F000000;
    b->path2[0] = b->formation[0] = 0x7F000000;
    b->path1_velocity[0] = b->path2_velocity[0] = 0;
    // And a short way down on y: the shifts round toward minus infinity.
    b->path1[1] = b->path1_target[1] = 0;
    b->path2[1] = b->formation[1] = -1000;
    b->path1_velocity[1] = b->path2_velocity[1] = 0;
    b->blend = {.value = 2304, .velocity = 0, .target = 2304};
    frame();
    // ((0x7F000000 - -0x7F000000 wrapped) >> 8) x 9 >> 4 = -73,728.
    EXPECT_EQ(b->current[0], -0x7F000000 - 73728);
    // (-1,000 >> 8) x 9 >> 4 = -4 x 9 >> 4 = -3 (dividing would give -2).
    EXPECT_EQ(b->current[1], -3);
}

TEST_F(BossBit, FliesOutHoldsAttacksAndDocksReportingEachCommand) {
    BitRecord* b = launch();
    frame();
    EXPECT_EQ(effects(kEffectRibbonTrail).size(), 4u);
    to_hold(b);
    // Formation pair 0, side 0: the first point.
    EXPECT_EQ(b->header.position[0], -32768);
    EXPECT_EQ(b->header.position[1], 16384);
    EXPECT_EQ(b->morph_weight, 4096);  // open
    command(kBitCommandAttack);
    frame();
    EXPECT_EQ(control_.trig, 0);
    EXPECT_EQ(control_.mode, kBitCommandAttack);
    EXPECT_EQ(b->header.state, enemy_bit_state_attack);
    frame(30);
    command(kBitCommandReturn);
    frame();
    EXPECT_EQ(control_.mode, kBitCommandReturn);
    EXPECT_EQ(b->collidable, 0);
    ASSERT_TRUE(frames_until("the docking", 600, [&] { return !alive(b); }));
    EXPECT_EQ(control_.mode, 0);
    // The block forgets the ended record: the boss's next return command
    // sets no palette in memory the pool may have given to another enemy.
    EXPECT_EQ(control_.record.get(), nullptr);
    EXPECT_EQ(b->morph_weight, 0);  // closed again before docking
}

// The launch waypoint lies up the launch slope from the anchor's depth:
// y + cos 512 × −z / sin 512, whose product passes 32 bits for an anchor
// 751,680 units up (2,892 × −751,680).
TEST_F(BossBit, ALaunchFromHighUpAimsAtItsWaypoint) {
    anchor_.t[2] = 23490;  // × 32: 751,680
    BitRecord* b = launch();
    frame();
    // The anchor point is (512, 256, 23,490) × 32.
    EXPECT_EQ(b->path1_target[0], (16384 + 12288) << 8);  // side 0
    EXPECT_EQ(b->path1_target[1], (8192 - 750641) * 256);
    EXPECT_EQ(b->path1_target[2], 0);
}

// A bit of the other side launches to the other side of its anchor.
TEST_F(BossBit, TheOtherSidesWaypointLiesOnTheOtherSide) {
    control_.side = 1;
    BitRecord* b = launch();
    frame();
    EXPECT_EQ(b->path1_target[0], (16384 - 12288) << 8);
}

TEST_F(BossBit, BitBNeitherDrawsNorCanBeHitDuringItsDelay) {
    BitRecord* b = launch(15);
    frame();  // the first of its 15 frames
    for (int i = 0; i < 14; ++i) {
        lock_hit(&b->target, 100000);
        frame();
        EXPECT_EQ(b->hit_points, 7679) << "frame " << i;
        b->target.frame_flags = 0;
    }
    EXPECT_EQ(b->delay, 0);
    lock_hit(&b->target, 100);
    frame();
    EXPECT_EQ(b->hit_points, 7679 - 100);
}

// Burst length and aimed-fire interval by rank: the fan of bullets lasts
// the burst, the aimed shots come every interval.
TEST_F(BossBit, BurstAndFireIntervalsByRank) {
    struct Case {
        u16 rank;
        u32 burst, interval;
    };
    for (const Case c : {Case{0, 16, 8}, Case{128, 24, 6}}) {
        SCOPED_TRACE(c.rank);
        stage(kStage12);
        g_rank = c.rank;
        player_at(-32768, -40000);
        BitRecord* b = launch();
        to_hold(b);
        command(kBitCommandAttack);
        std::vector<u32> fired;
        size_t seen = 0;
        frame();
        // The fan opens straight at the player, below the bit.
        const std::vector<ShotRecord*> first = shots(kShotDestructibleBullet);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0]->angle, 0xC000);
        for (u32 f = 1; f < 240; ++f) {
            frame();
            const size_t now = shots(kSpriteShot).size();
            if (now != seen) fired.push_back(f);
            seen = now;
        }
        EXPECT_EQ(shots(kShotDestructibleBullet).size(), c.burst);
        ASSERT_GE(fired.size(), 2u);
        for (size_t i = 1; i < fired.size(); ++i) EXPECT_EQ(fired[i] - fired[i - 1], c.interval);
        // The next attack command starts the attack's timeline again.
        command(kBitCommandAttack);
        frame(c.burst + 1);
        EXPECT_EQ(shots(kShotDestructibleBullet).size(), 2 * c.burst) << "a second burst";
        boss_bit_cancel(&b->header);
        b->header.state = enemy_bit_end;
        frame();
    }
}

// At attack frame 12 the aimed muzzle is the one farther from player 1;
// on a tie muzzle 1. Its shots leave from that muzzle.
TEST_F(BossBit, AimsWithTheFartherMuzzle) {
    struct Case {
        i32 player_y;
        u8 muzzle;
    };
    for (const Case c : {Case{-40000, 0}, Case{60000, 1}, Case{16384, 1}}) {
        SCOPED_TRACE(c.player_y);
        stage(kStage12);
        player_at(-32768 + 20000, c.player_y);
        BitRecord* b = launch();
        to_hold(b);
        command(kBitCommandAttack);
        frame(14);
        EXPECT_EQ(b->muzzle, c.muzzle);
        b->header.state = enemy_bit_end;
        frame();
    }
    // The first aimed shot of a bit above the player leaves from the upper
    // muzzle, turned toward the ship wherever the ship is.
    // Once below it, once straight out beyond it from the middle of the
    // screen.
    for (const bool beyond : {false, true}) {
        SCOPED_TRACE(beyond ? "boss bit, the ship beyond it" : "boss bit, the ship below it");
        stage(kStage12);
        player_at(-32768, -40000);
        BitRecord* b = launch();
        to_hold(b);
        if (beyond) player_at(2 * b->header.position[0], 2 * b->header.position[1]);
        command(kBitCommandAttack);
        ASSERT_TRUE(test_support::wait_for("the bit's aimed shot", 240, [&] { return !shots(kSpriteShot).empty(); },
                                           [&] { frame(); }));
        const ShotRecord* s = shots(kSpriteShot)[0];
        const i32 dx = s->position[0] - b->header.position[0], dy = s->position[1] - b->header.position[1];
        const i32 tx = g_players[0].x - b->header.position[0], ty = g_players[0].y - b->header.position[1];
        EXPECT_GT(i64(dx) * tx + i64(dy) * ty, 0) << "the muzzle turned toward the player before firing";
        // It fires once the muzzle is within 768 of 4,096 of the ship's way.
        EXPECT_LT(std::abs(std::remainder(std::atan2(double(dy), double(dx)) - std::atan2(double(ty), double(tx)), 2 * M_PI)),
                  768 * 2 * M_PI / 4096)
            << "and fires at the ship";
        EXPECT_TRUE(beyond || b->muzzle == 0) << "the upper muzzle";
        b->header.state = enemy_bit_end;
        frame();
    }
}

TEST_F(BossBit, DestroyedWhileReturningItStillFallsAndCrashes) {
    BitRecord* b = launch();
    to_hold(b);
    command(kBitCommandReturn);
    frame(3);
    // Not collidable while returning: only the self-destruct command ends it.
    command(kBitCommandSelfDestruct);
    frame();
    EXPECT_EQ(control_.mode, kBitCommandSelfDestruct);
    EXPECT_EQ(b->frozen, 1);
    ASSERT_TRUE(frames_until("the docking", 2000, [&] { return !alive(b); }));
    EXPECT_EQ(control_.mode, 0);
    EXPECT_EQ(control_.record.get(), nullptr);
}

// Holding, the bit takes a lock in the sight and reaches the collision
// pass; it lives at exactly 7,679 hit points and one more, by a lock or a
// shot, makes it fall for 500 points.
TEST_F(BossBit, ALockOrAShotKillScoresAndFalls) {
    for (const bool lock : {true, false}) {
        SCOPED_TRACE(lock ? "boss bit, lock" : "boss bit, shot");
        BitRecord* b = launch();
        to_hold(b);
        EXPECT_TRUE(test_support::locks_in_sight(&b->target, [&] { frame(); })) << "locked in the sight";
        EXPECT_TRUE(test_support::shape_submitted(g_shape_buffer, &b->shape)) << "shootable";
        const u32 score = g_players[0].score;
        if (lock) lock_hit(&b->target, 7679);
        else shot_hit(&b->shape, 7679);
        frame();
        EXPECT_NE(b->header.state, enemy_bit_state_fall) << "alive at exactly its hit points";
        if (lock) lock_hit(&b->target, 1);
        else shot_hit(&b->shape, 1);
        frame();
        EXPECT_EQ(b->header.state, enemy_bit_state_fall);
        EXPECT_EQ(g_players[0].score - score, 500u);
        b->header.state = nullptr;
        frame();
    }
}

// The player's own bolt and laser, through the collision pass and the
// lock-on system: holding its formation point, the bit is hit where it is
// by a shot and takes a lock, each lowering its 7,679 hit points; below 0
// it pays 500.
TEST_F(BossBit, ItTakesRealShotsAndLocks) {
    BitRecord* b = nullptr;
    expect_real_hits([&] {
        if (b) b->header.state = nullptr;
        b = launch();
        EXPECT_TRUE(frames_until("the bit's formation point", 400,
                                 [&] { return b->header.state == enemy_bit_state_hold; }, [&] { play_frame(); }));
        return RealTarget{"boss bit", &b->shape, &b->target, &b->hit_points, 7679, 500};
    });
    b->header.state = nullptr;
    frame();
}

}  // namespace
