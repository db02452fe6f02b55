// Player 1's own bolts and locks on the targets the value table
// (kind_values_test.cpp) does not drive: the serpent's head and segments,
// the script flyer and its random hit points, the payload gunship's hull
// and the tank's turret. Each is hurt through the collision pass or the
// lock-on system at its real place, under the game's camera (kept over a
// kind of the world while it flies there), and a target that no weapon
// reaches fails by name. Beside them, the serpent's way out: its head
// flying off and its released segments turning on the ship.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/enemies/kinds/enemy_script_flyer.h"
#include "game/enemies/kinds/enemy_tank.h"
#include "game/enemies/kinds/payload_gunship.h"
#include "game/enemies/kinds/serpent.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/render/rotation.h"
#include "host/ptr32.h"
#include "tests/support/kind_harness.h"

namespace {

class RealTargets : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        game_camera({0, 0, 0});
    }
    // A lock-kill's score: the lock score and the laser's own contact points.
    static u32 lock_paid(u32 before) { return g_players[0].score - before - kLaserContactPoints; }
};

// ---- The serpent ---------------------------------------------------------------------------------

class SerpentTargets : public RealTargets {
protected:
    void SetUp() override {
        RealTargets::SetUp();
        stage(kSerpentStage);
        model_file(kSerpentModelFile, 7);
    }
    // A serpent gliding in the world, the camera kept over its head.
    SerpentRecord* serpent() {
        auto* s = spawn<SerpentRecord>(stage_type_id(kSerpentRow), {}, 0);
        camera_over(s->header.position);
        play_frame(3);
        return s;
    }
    // Played until its segments break loose; the camera stays where the
    // head left the world.
    SerpentRecord* released() {
        SerpentRecord* s = serpent();
        EXPECT_TRUE(frames_until("the release", 3000, [s] { return (s->flags & kSerpentReleased) != 0; },
                                 [this] { play_frame(); }));
        camera_over(nullptr);
        return s;
    }
    static bool head_dead(const SerpentRecord* s) { return s->header.state != serpent_run; }
};

// In the world the head takes 6,143 and pays a large target's 2,500: a
// laser kills it 511 short. Released, it keeps at most 511: a bolt of 511
// leaves it flying off, one more point kills it.
TEST_F(SerpentTargets, TheHeadFallsToLocksInTheWorldAndToBoltsOnItsWayOut) {
    SerpentRecord* s = serpent();
    lock_hit(&s->target, kSerpentHeadHitPoints - (kLockHitPoints - 1));
    play_frame();
    ASSERT_FALSE(head_dead(s)) << "serpent head";
    u32 before = g_players[0].score;
    ASSERT_TRUE(laser_burns("serpent head", &s->target));
    play_frame();
    EXPECT_EQ(s->header.state, serpent_head_death) << "serpent head: a laser past its hit points";
    EXPECT_EQ(lock_paid(before), 2500u) << "serpent head";

    stage(kSerpentStage);
    s = released();
    before = g_players[0].score;
    ASSERT_TRUE(bolt_hits("serpent head (leaving)", &s->shape, kSerpentReleasedHitPoints));
    play_frame();
    ASSERT_FALSE(head_dead(s)) << "serpent head (leaving): killed by a bolt of its hit points";
    ASSERT_TRUE(bolt_hits("serpent head (leaving)", &s->shape, 1));
    play_frame();
    EXPECT_EQ(s->header.state, serpent_head_death) << "serpent head (leaving): a bolt past its hit points";
    EXPECT_EQ(g_players[0].score - before, 2500u) << "serpent head (leaving)";
}

// A linked segment's hits go to the head: a bolt of the head's hit points
// on the segment lowest in the chain (the one a bolt from below meets
// first) leaves the head at 1, as carried damage never takes it lower, and
// the next hit past that kills the whole serpent for the segment's 100.
TEST_F(SerpentTargets, ALinkedSegmentsBoltsCountAgainstTheHead) {
    SerpentRecord* s = serpent();
    camera_over(s->segments[2].position);
    // A bolt on the chain's lowest part once it is a segment.
    const auto bolt_on_lowest_segment = [&](i32 damage) {
        ::testing::AssertionResult last = ::testing::AssertionFailure() << "serpent segment (linked): never the lowest";
        for (u32 f = 0; f < 1200; ++f) {
            const CollisionShape* lowest = &s->shape;
            for (const SerpentSegment& g : s->segments)
                if (submitted(&g.shape) && (!submitted(lowest) || g.shape.box.y < lowest->box.y)) lowest = &g.shape;
            if (lowest != &s->shape && shot_reaches(lowest)) {
                last = real_shot("serpent segment (linked)", lowest, damage);
                if (last) return last;
            }
            play_frame();
        }
        return last;
    };
    const u32 before = g_players[0].score;
    ASSERT_TRUE(bolt_on_lowest_segment(kSerpentHeadHitPoints));
    play_frame(2);  // the segment passes it on, the head takes it the frame after
    ASSERT_FALSE(head_dead(s)) << "serpent segment (linked): the serpent killed at the head's hit points";
    EXPECT_EQ(s->target.hit_points, 1) << "serpent segment (linked): its bolt not carried to the head";
    ASSERT_TRUE(bolt_on_lowest_segment(2));
    play_frame();
    EXPECT_EQ(s->header.state, serpent_head_death) << "serpent segment (linked): a bolt past the head's hit points";
    EXPECT_EQ(g_enemy_tallies.destroyed_by_shots, 1) << "serpent segment (linked)";
    EXPECT_EQ(g_players[0].score - before, 100u) << "serpent segment (linked)";
}

// Released, a segment has 255 of its own: a bolt of 255 leaves it flying,
// one more point bursts it for 100 and lowers the gauge by its 32,768; a
// lock's 255 leave it too, and a laser bursts it for 100 by the chain's
// factor. The head flies on with at most 511.
TEST_F(SerpentTargets, AReleasedSegmentFallsToBoltsAndLocksAtItsOwnHitPoints) {
    SerpentRecord* s = released();
    EXPECT_EQ(s->target.hit_points, kSerpentReleasedHitPoints);
    SerpentSegment& g = s->segments[1];
    u32 before = g_players[0].score;
    ASSERT_TRUE(bolt_hits("serpent segment (released)", &g.shape, kSerpentSegmentHitPoints));
    play_frame();
    ASSERT_EQ(g.state, serpent_segment_free) << "serpent segment (released): killed by a bolt of its hit points";
    ASSERT_TRUE(bolt_hits("serpent segment (released)", &g.shape, 1));
    const i32 gauge = g_encroachment_target;
    encroachment_lower(32768);
    const i32 lowered = g_encroachment_target - gauge;
    g_encroachment_target = gauge;
    play_frame();
    EXPECT_NE(g.state, serpent_segment_free) << "serpent segment (released): a bolt past its hit points";
    EXPECT_EQ(g_players[0].score - before, 100u) << "serpent segment (released)";
    EXPECT_EQ(g_encroachment_target - gauge, lowered) << "serpent segment (released): the gauge on its kill";

    SerpentSegment& h = s->segments[4];
    lock_hit(&h.target, kSerpentSegmentHitPoints);
    play_frame();
    ASSERT_EQ(h.state, serpent_segment_free) << "serpent segment (released): killed by a lock of its hit points";
    before = g_players[0].score;
    ASSERT_TRUE(laser_burns("serpent segment (released)", &h.target));
    play_frame();
    EXPECT_NE(h.state, serpent_segment_free) << "serpent segment (released): a laser past its hit points";
    EXPECT_EQ(lock_paid(before), 100u * g_chain_multipliers_ship0[1]) << "serpent segment (released)";
    EXPECT_EQ(s->header.state, serpent_run) << "the head flies on";
}

// ---- The serpent's way out --------------------------------------------------------------------

// Released, the head turns level toward the top of the playfield and flies
// off: each frame it moves by its velocity, whose y eases a 32nd of the
// way to 512 (x to 0), so its steps up the playfield grow toward 512.
TEST_F(SerpentTargets, TheHeadLeavesUpThePlayfield) {
    SerpentRecord* s = released();
    i32 last_y = 0;
    for (u32 f = 0; f < 120; ++f) {
        const i32 at[3] = {s->header.position[0], s->header.position[1], s->header.position[2]};
        play_frame();
        ASSERT_EQ(s->header.state, serpent_run) << "serpent head: gone while leaving, at frame " << f;
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(s->header.position[i] - at[i], s->header.velocity[i])
                << "serpent head: not moved by its velocity while leaving, axis " << i << ", frame " << f;
        const i32 step_y = s->header.position[1] - at[1];
        ASSERT_GE(step_y, last_y) << "serpent head: slowing up the playfield at frame " << f;
        last_y = step_y;
    }
    EXPECT_EQ(s->header.angles[2], 16384) << "serpent head: not turned to the top";
    EXPECT_GE(last_y, 480) << "serpent head: its speed up the playfield";
    EXPECT_LE(last_y, 512) << "serpent head: its speed up the playfield";
    EXPECT_LE(std::abs(s->header.velocity[0]), 16) << "serpent head: drifting sideways";
}

// Attacking, each released segment turns its flight toward player 1: with
// the ship far off to one side, 100 frames on its flight direction has come
// round to within 10 degrees of the ship's bearing, and over the last 20
// frames it has closed on the ship, nearer and at least 400 a frame across
// (its velocity eases after the turn); it turns at most 896 a frame. The
// segments are kept on the screen.
TEST_F(SerpentTargets, ReleasedSegmentsTurnTowardTheShip) {
    SerpentRecord* s = released();
    const auto on_screen = [&] {
        for (SerpentSegment& g : s->segments) screen_at(&g.target, 0, 0);
        play_frame();
    };
    ASSERT_TRUE(frames_until("the segments' attack", 200, [s] {
        for (const SerpentSegment& g : s->segments)
            if (g.state && g.cursor.step != serpent_seg_step_attack) return false;
        return true;
    }, on_screen));
    i64 y = 0;
    for (const SerpentSegment& g : s->segments) y += g.position[1];
    player_at(s->segments[0].position[0] - 262144, i32(y / kSerpentSegments));
    // They turn at most 896 a frame (their roll follows the turn's speed).
    for (u32 f = 0; f < 80; ++f) {
        u16 was[kSerpentSegments];
        for (const SerpentSegment& g : s->segments) was[g.index] = g.angles[2];
        on_screen();
        for (const SerpentSegment& g : s->segments)
            ASSERT_LE(std::abs(i16(u16(g.angles[2] - was[g.index]))), 896)
                << "serpent segment " << int(g.index) << ": turned faster than 896 at frame " << f;
    }
    i32 from[kSerpentSegments][2];
    for (const SerpentSegment& g : s->segments) from[g.index][0] = g.position[0], from[g.index][1] = g.position[1];
    for (u32 f = 0; f < 20; ++f) on_screen();
    const auto degrees = [](double a) { return std::abs(std::remainder(a, 2 * M_PI) * 180 / M_PI); };
    u32 watched = 0;
    for (const SerpentSegment& g : s->segments) {
        if (g.state != serpent_segment_free) continue;
        ++watched;
        const i32 dx = g.position[0] - from[g.index][0], dy = g.position[1] - from[g.index][1];
        const double bearing = std::atan2(g_players[0].y - g.position[1], g_players[0].x - g.position[0]);
        const double flight = (g.angles[2] + 32768) % 65536 * 2 * M_PI / 65536;
        EXPECT_LT(degrees(flight - bearing), 10.0) << "serpent segment " << int(g.index) << ": flying "
                                                   << degrees(flight - bearing) << " degrees off the ship";
        EXPECT_LE(dx, -8000) << "serpent segment " << int(g.index) << ": not closing on the ship across";
        const double before = std::hypot(g_players[0].x - (g.position[0] - dx), g_players[0].y - (g.position[1] - dy));
        EXPECT_LT(std::hypot(g_players[0].x - g.position[0], g_players[0].y - g.position[1]), before)
            << "serpent segment " << int(g.index) << ": not closing on the ship";
    }
    EXPECT_EQ(watched, u32(kSerpentSegments)) << "serpent segments: gone before they could turn";
}

// ---- The script flyer: hit points drawn from 255..509 ------------------------------------------

// Whatever it drew, 254 leave it flying and a laser's 512 kill it for 300
// by the chain's factor (600 a carrier); no shape, so no bolt.
TEST_F(RealTargets, AScriptFlyerOfAnyDrawnHitPointsFallsToOneLaser) {
    stage(kStage3);
    model_file(kScriptFlyerModelFile, 1);
    for (u32 carrier : {0u, 0x10000000u}) {
        auto* f = spawn<ScriptFlyerRecord>(kind_type_id(kScriptFlyerRows[kScriptFlyerStage3]), {}, 0x0111 | carrier);
        play_frame(2);
        ASSERT_GE(f->target.hit_points, 255) << "script flyer";
        ASSERT_LE(f->target.hit_points, 509) << "script flyer";
        lock_hit(&f->target, 254);
        play_frame();
        ASSERT_EQ(f->header.state, enemy_script_flyer_state_fly) << "script flyer: killed short of its hit points";
        const u32 before = g_players[0].score;
        ASSERT_TRUE(laser_burns("script flyer", &f->target));
        play_frame();
        EXPECT_NE(f->header.state, enemy_script_flyer_state_fly) << "script flyer: a laser past its hit points";
        EXPECT_EQ(lock_paid(before), (carrier ? 600u : 300u) * g_chain_multipliers_ship0[1]) << "script flyer";
    }
}

// ---- The payload gunship, carried ------------------------------------------------------------

// The stage-4 carrier's part: it carries the gunship at (x, y, z).
struct FakeCarrier {
    EnemyRecord header;
    Ptr32<PayloadGunshipRecord> cargo;
    i32 x, y, z;
};
i32 carry_payload(void* record) {
    auto& c = *static_cast<FakeCarrier*>(record);
    Matrix m{};
    rot_matrix_z(0, &m);
    const i32 position[3] = {c.x, c.y, c.z};
    for (i32 i = 0; i < 3; ++i) m.t[i] = position[i] / 32;
    if (c.cargo) payload_gunship_carry(c.cargo.get(), m, position);
    return 0;
}

// From frame 360 its hull (5,119, a large target of 2,000) and its pods
// (511, small: 500 by the chain's factor) take locks; lasers kill them.
TEST_F(RealTargets, ThePayloadGunshipsHullAndPodsFallToLocks) {
    stage(kStage4);
    model_entries(kPayloadRows[kPayloadStage4].model_file,
                  {{.entry = kPayloadFirstEntry, .objects = 16}, {.entry = kPayloadSecondEntry, .objects = 8}});
    struct Case {
        const char* part;
        LockTarget* (*target)(PayloadGunshipRecord*);
        i32 hit_points;
        u32 score;
        i32 x, y, z;  // where it is carried: the part on the screen
    } cases[] = {{"payload gunship pod", [](PayloadGunshipRecord* g) { return &g->pod_target[1]; },
                  kPayloadPodHitPoints, 500u * g_chain_multipliers_ship0[1], 23040, 0, 20000},
                 {"payload gunship hull", [](PayloadGunshipRecord* g) { return &g->target; }, kPayloadHullHitPoints,
                  2000, 0, 0, 0}};
    for (const Case& c : cases) {
        stage(kStage4);
        auto* carrier = fake_carrier<FakeCarrier>(carry_payload);
        auto* g = spawn<PayloadGunshipRecord>(kind_type_id(kPayloadRows[kPayloadStage4]), {c.x, c.y, c.z}, 0);
        carrier->cargo = g;
        carrier->x = c.x;
        carrier->y = c.y;
        carrier->z = c.z;
        LockTarget* t = c.target(g);
        ASSERT_TRUE(frames_until(c.part, 400, [g] { return g->target.hit_points == kPayloadHullHitPoints; },
                                 [this] { play_frame(); }));
        if (c.hit_points >= kLockHitPoints) {
            lock_hit(t, c.hit_points - (kLockHitPoints - 1));
            play_frame();
        }
        const u32 before = g_players[0].score;
        ASSERT_TRUE(laser_burns(c.part, t));
        play_frame();
        EXPECT_LT(t->hit_points, 0) << c.part << ": a laser past its hit points";
        EXPECT_EQ(lock_paid(before), c.score) << c.part;
    }
}

// ---- The tank's turret -----------------------------------------------------------------------

// The turret's lock-on record is set up but never updated: it takes no
// lock, where the tank's body (the value table's row) does.
TEST_F(RealTargets, TheTanksTurretIsNoTarget) {
    stage(kStage2);
    model_file(kTankModelFile, 2);
    auto* t = spawn<TankRecord>(kind_type_id(kTankRows[kTankStage2]), {0, 0, 0}, 0);
    play_frame(3);
    ASSERT_TRUE(alive(t));
    EXPECT_FALSE(real_lock("tank turret", &t->turret.target));
    EXPECT_TRUE(laser_burns("tank", &t->target));
}

}  // namespace
