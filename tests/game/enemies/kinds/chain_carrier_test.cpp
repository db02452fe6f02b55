// The chain carrier of stage 2 and its cargo.
#include <gtest/gtest.h>

#include <array>

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kinds/chain_carrier.h"
#include "game/enemies/kinds/twin_arm_gunship.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "tests/support/kind_harness.h"

namespace {

// Drives the chain carrier frame by frame in the test harness and checks how its head, two
// segments and cargo act on one another. The fixture sets up stage 2 with the models of both the
// carrier and its cargo, then spawns a carrier and runs its first frame. Tests go on to damage a
// part or let the path run, and read the record's death states and flags beside the global score
// and tallies. The later tests call the burst, slowdown and track functions directly, without
// flying a whole carrier.
class Chain : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage2);
        model_file(kChainModelFile, 3);
        model_file(kTwinArmRows[kTwinArmStage2].model_file, 4);
    }
    static u32 type() { return kind_type_id(g_chain_carrier_rows[0]); }
    // One frame has already run when this returns, so later frame counts are one behind the
    // carrier's age. Tests that must change something before the first run spawn the record
    // themselves. The low digit of the parameter picks the variant and 0x10 adds the cargo.
    ChainCarrierRecord* chain(u32 parameter) {
        auto* c = spawn<ChainCarrierRecord>(type(), {0, 0, 0}, parameter);
        frame();
        return c;
    }
    // Null stands for no cargo and for more than one, so a non-null result also proves that a
    // single one was spawned.
    static TwinArmGunshipRecord* cargo() {
        auto held = enemies(kind_type_id(kTwinArmRows[kTwinArmStage2]));
        return held.size() == 1 ? reinterpret_cast<TwinArmGunshipRecord*>(held[0]) : nullptr;
    }
};

TEST_F(Chain, AHeadKillTakesTheSegmentsDownOneAfterAnother) {
    auto* c = chain(0);
    ASSERT_EQ(c->head.header.state, chain_head_state);
    lock_hit(&c->head.target, 2560);
    frame();
    EXPECT_EQ(g_players[0].score, 1000u);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    EXPECT_NE(c->head.flags & kChainDying, 0u);
    // The first segment's death starts 8 frames after the kill, the
    // second's 5 after that; neither scores nor spawns a destruction effect.
    frame(7);
    EXPECT_EQ(c->segment1.death_state, 1);
    frame();
    // The wait comes down to 1 and then the value rises to 2, so 1 is the last frame of waiting
    // and 2 means the death has started. A plain countdown to 0 would not fit these checks, and 0
    // is the value of a part that is not dying.
    EXPECT_EQ(c->segment1.death_state, 2);
    EXPECT_EQ(c->segment2.death_state, 6);
    frame(4);
    EXPECT_EQ(c->segment2.death_state, 1);
    frame();
    EXPECT_EQ(c->segment2.death_state, 2);
    EXPECT_NE(c->segment1.flags & kChainQuietDeath, 0u);
    EXPECT_NE(c->segment2.flags & kChainQuietDeath, 0u);
    EXPECT_EQ(g_players[0].score, 1000u);
    EXPECT_EQ(g_enemy_tallies.destroyed, 1);
    // Each part vanishes on its burst's hiding entry, the parts in turn.
    int hidden[3] = {}, f = 14;
    ChainPart* parts[3] = {&c->head, &c->segment1, &c->segment2};
    ASSERT_TRUE(frames_until("the end of its burst", 200, [&] { return !alive(c); }, [&] {
        frame();
        ++f;
        // Keeps the first frame on which the flag is seen, since the flag can stay set on later
        // frames.
        for (int k = 0; k < 3; ++k)
            if (!hidden[k] && (parts[k]->flags & kChainHidden)) hidden[k] = f;
    }));
    EXPECT_EQ(hidden[0], 57);  // its burst's frame 56
    EXPECT_EQ(hidden[1], 59);  // frame 49, from the eighth frame on
    EXPECT_EQ(hidden[2], 70);  // frame 55, from the fourteenth
    EXPECT_FALSE(alive(c));
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
}

TEST_F(Chain, AFirstSegmentKillDropsTheCargoAndTakesTheSecondAlong) {
    auto* c = chain(0x11);
    TwinArmGunshipRecord* g = cargo();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->header.parameter, 0u);  // variant 1 carries variant 0
    EXPECT_EQ(c->segment1.carrying, 1);
    // Carrying, the segment is not seen by the lock-on.
    c->segment1.target.x = 12345;
    c->segment2.target.x = 12345;
    frame();
    EXPECT_EQ(c->segment1.target.x, 12345);
    EXPECT_NE(c->segment2.target.x, 12345);
    // Its hit points at exactly 0 survive.
    lock_hit(&c->segment1.target, 1023);
    frame();
    EXPECT_EQ(c->segment1.death_state, 0);
    // One more point takes it from 0 to below 0, which is what kills it.
    lock_hit(&c->segment1.target, 1);
    frame();
    EXPECT_EQ(g_players[0].score, 500u);
    EXPECT_EQ(c->segment1.death_state, 2);  // started this frame
    EXPECT_EQ(c->segment1.carrying, 0);
    EXPECT_EQ(g->released, kTwinArmLetGo);
    // A killed segment pays its 500 points but does not count as a destroyed enemy; in the head's
    // kill the tally does go up by one.
    EXPECT_EQ(g_enemy_tallies.destroyed, 0);
    frame(4);
    EXPECT_EQ(c->segment2.death_state, 1);
    frame();
    EXPECT_EQ(c->segment2.death_state, 2);
    EXPECT_EQ(g_players[0].score, 500u);
    // The head flies on.
    EXPECT_EQ(c->head.death_state, 0);
    EXPECT_EQ(c->head.flags & kChainDying, 0u);
}

TEST_F(Chain, TheCargoHangsUnderTheFirstSegment) {
    auto* c = chain(0x10);
    TwinArmGunshipRecord* g = cargo();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->header.parameter, 1u);
    frame(3);
    const ChainPart& s = c->segment1;
    // Rebuilds the hanging point from the segment's own angles: 300 along its z axis, turned with
    // it. The scaling by 32 comes after the rotation, and the checks are exact, so scaling first
    // could round differently and miss.
    Matrix m{};
    rot_matrix_yxz(s.header.angles[1] >> 4, s.header.angles[0] >> 4, s.header.angles[2] >> 4, &m);
    const LongVector hang{0, 0, 300};
    LongVector d;
    apply_matrix_long(&m, &hang, &d);
    EXPECT_EQ(g->anchor[0], s.header.position[0] + 32 * d.x);
    EXPECT_EQ(g->anchor[1], s.header.position[1] + 32 * d.y);
    EXPECT_EQ(g->anchor[2], s.header.position[2] + 32 * d.z);
    EXPECT_EQ(g->header.angles[0], s.header.angles[0]);
    // Its script lets the cargo go 270 frames into the path.
    frame(265);
    EXPECT_EQ(g->released, kTwinArmHeld);
    frame(5);
    EXPECT_EQ(g->released, kTwinArmLetGo);
    EXPECT_EQ(c->segment1.carrying, 0);
}

TEST_F(Chain, AHeadAtItsPathsEndHidesAndEscapesOnceTheFirstSegmentHasFinished) {
    auto* c = chain(1);
    frame(659);
    EXPECT_NE(c->head.flags & kChainHidden, 0u);
    EXPECT_EQ(c->head.death_state, 7);
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
    // The hidden head stays in its record for a few frames more, and the escape is counted once
    // for the whole chain, not once a part.
    EXPECT_TRUE(frames_until("its end", 10, [&] { return !alive(c); }));
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    EXPECT_EQ(g_enemy_tallies.destroyed, 0);
}

// The head flies its track through the world, a track frame a game frame
// from the track's frame 250 (variant 0), passing (-335, 11140, 478) at
// frame 840 and (-9413, 6400, 601) at frame 1730.
TEST_F(Chain, TheHeadFliesItsTrack) {
    auto* c = chain(0);
    const ChainPart& h = c->head;
    const auto at = [&h] {
        return std::array<i32, 3>{h.header.position[0], h.header.position[1], h.header.position[2]};
    };
    EXPECT_EQ(h.motion.motion.track.frame, 251);  // its first frame has run
    // 251 + 589 = 840, and 890 more reach 1730. World positions are the track's values times 32,
    // so x = -335 becomes -10720.
    frame(589);
    EXPECT_EQ(h.motion.motion.track.frame, 840);
    EXPECT_EQ(at(), (std::array<i32, 3>{-335 * 32, 11140 * 32, 478 * 32}));
    frame(890);
    EXPECT_EQ(at(), (std::array<i32, 3>{-9413 * 32, 6400 * 32, 601 * 32}));
}

TEST_F(Chain, EndsAtOnceOutsideStage2OrWithAnUnknownVariantOrAFailedBuild) {
    for (u32 parameter : {2u, 3u, 0x13u}) {
        auto* c = chain(parameter);
        EXPECT_EQ(c->head.header.state, nullptr) << parameter;
    }
    // Makes the build fail at three different points; whichever it is, the carrier must end with a
    // null state.
    for (u32 k = 1; k <= 3; ++k) {
        auto* c = spawn<ChainCarrierRecord>(type(), {}, 0);
        fail_allocation(k);
        frame();
        EXPECT_EQ(c->head.header.state, nullptr) << k;
    }
    // Covers both loops above: a carrier that ends in its first frame must not be counted as
    // having appeared.
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    // Its row run in another stage.
    auto* c = spawn<ChainCarrierRecord>(type(), {}, 0);
    // The stage changes between the spawn and the first frame, so it is the carrier's own first
    // run that meets the wrong stage.
    g_stage_id = kStage3;
    frame();
    EXPECT_EQ(c->head.header.state, nullptr);
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
}

TEST_F(Chain, BurstEntriesFireOnTheirFramesWithTheBiasHalvedNearby) {
    // The first number is the frame counted from the burst's start, not a delay after the previous
    // entry: both entries marked 2 fire on the third step. The entry with -1 ends the script.
    static constexpr DeathBurstEntry kScript[] = {
        {0, 0, 0x08, 4096, -200}, {2, 0, 0x08, 4096, -200}, {2, 0, 0x08 | kBurstHide, 4096, -200}, {-1, 0, 0, 0, 0}};
    struct Case {
        u32 variant;
        u16 track_frame;
        i16 bias;
    } cases[] = {{0, 1100, -100}, {0, 1049, -200}, {0, 1175, -100}, {1, 1100, -200}};
    for (const Case& c : cases) {
        stage(kStage2);
        // A bare part that no state function drives, so the test sets the fields the step depends
        // on and calls it by hand.
        auto* p = fake_owner<ChainPart>();
        p->part_index = kChainHead;
        p->header.parameter = c.variant;
        p->motion.motion.track.frame = c.track_frame;
        p->burst_cursor = kScript;
        std::vector<size_t> counts;
        std::vector<bool> hidden;
        for (int i = 0; i < 4; ++i) {
            chain_part_burst_step(p);
            counts.push_back(effects(kEffectExplosionSprite1).size());
            hidden.push_back(p->flags & kChainHidden);
        }
        // One effect on the first step, none on the second, two together on the third and none on
        // the fourth. The part hides on the third, with the entry that carries the hide flag.
        EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 3, 3})) << c.track_frame;
        EXPECT_EQ(hidden, (std::vector<bool>{false, false, true, true})) << c.track_frame;
        // The cursor is cleared once the script has run out.
        EXPECT_FALSE(p->burst_cursor);
        for (EffectRecord* e : effects(kEffectExplosionSprite1)) EXPECT_EQ(e->depth_bias, c.bias) << c.track_frame;
    }
}

TEST_F(Chain, TheSlowdownStepsDownTheTrackSpeed) {
    auto* p = fake_owner<ChainPart>();
    p->motion.motion.track.speed = 4096;
    std::vector<u16> speeds;
    for (int i = 0; i < 40; ++i) {
        chain_part_slowdown(p);
        speeds.push_back(p->motion.motion.track.speed);
    }
    // Eleven calls at eight tenths of the starting 4096, eleven at five tenths, then three tenths,
    // with fractions dropped: 3276.8 gives 3276 and 1228.8 gives 1228.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(speeds[i], i < 11 ? 3276 : i < 22 ? 2048 : 1228) << i;
}

TEST_F(Chain, TheTracksHaveTheirKeysAndTellingPoints) {
    struct Case {
        u32 variant, part;
        u16 keys;
        i16 last;
    } cases[] = {{0, 0, 28, 1810}, {0, 1, 27, 1810}, {0, 2, 27, 1810},
                 {1, 0, 15, 720},  {1, 1, 15, 720},  {1, 2, 15, 720}};
    for (const Case& c : cases) {
        const SplineTrack* t = chain_track(c.variant, c.part);
        EXPECT_EQ(t->key_count, c.keys);
        EXPECT_EQ(t->last_frame, c.last);
        i32 v[6];
        keyframe_spline_eval(t, 0, v);
        const i32 start[2][6] = {{1742, -2377, 759, 0, -22, 1217}, {-2681, -2625, 371, 0, 0, 864}};
        // The expected start depends on the variant alone: its three parts share their values at
        // frame 0 and draw apart later. At frame 250 of variant 0 the head's x is 1330 and the
        // first segment's 1480.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], start[c.variant][i]) << c.variant << c.part << i;
    }
    struct Point {
        u32 variant, part;
        i16 frame;
        i32 x, y, z;
    } points[] = {{0, 0, 250, 1330, -1044, 712}, {0, 0, 840, -335, 11140, 478}, {0, 0, 1730, -9413, 6400, 601},
                  {0, 0, 1810, -9413, 6400, 601}, {0, 1, 250, 1480, -1520, 720}, {1, 0, 1, -2305, -1223, 366},
                  {1, 0, 660, -967, 16552, 291}};
    // The first three values are the position before the scaling by 32. The head of variant 0 is
    // at the same point at 1730 and at its last frame, 1810.
    for (const Point& p : points) {
        i32 v[6];
        keyframe_spline_eval(chain_track(p.variant, p.part), p.frame, v);
        EXPECT_EQ(v[0], p.x) << p.frame;
        EXPECT_EQ(v[1], p.y) << p.frame;
        EXPECT_EQ(v[2], p.z) << p.frame;
    }
    i32 v[6];
    keyframe_spline_eval(chain_track(0, 0), 1730, v);
    EXPECT_EQ(v[5], 3072);
}

}  // namespace
