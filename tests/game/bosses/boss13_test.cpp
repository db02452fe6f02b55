// The stage-13 boss with scripted hits: the damage rules of its parts and
// their life owners, the ways out of its phases, the end of the stage, and
// its devices (the shot commands, the beams, web and jaw, the pods).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "game/bosses/stage13/boss13.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "tests/support/boss_harness.h"
#include "tests/support/boss_task_parts.h"
#include "tests/support/target_checks.h"
#include "tests/support/bounded_wait.h"

namespace {

using test_support::boss13_release;

// A state that holds the boss where it is: the part update and the pod
// check, nothing started.
i32 idle(BossWork* boss) {
    boss13_update_parts(boss13(boss));
    boss13_pods_check(boss13(boss));
    return 1;
}

// Each case starts its own boss, drives it with scripted hits or commands, and stops it before the
// next case. The pointer b refers to the latest boss started, and the tests read through it only
// between start() and stop().
class Boss13Test : public test_support::BossHarness {
protected:
    void SetUp() override {
        BossHarness::SetUp();
        // The stage and its models are set up here, ahead of the start() calls in the test bodies.
        // The player gets a known place too, so that aim and hits do not depend on an earlier
        // test.
        stage(kStage13);
        model_entries(kBoss13ModelFile, test_support::boss13_models());
        player_at(0, -8192);
    }
    void TearDown() override {
        // These globals outlive a test. A mode left set would change the next boss's life, and a
        // rank left set would change the number of shots its devices fire.
        g_players_targetable = 0;
        g_game_mode = 0;
        g_rank = 0;
        BossHarness::TearDown();
    }
    void start(BossState* state) {
        // The boss begins directly in the given state, which lets a test skip the entrance and the
        // phases before the one it examines.
        b = start_boss<Boss13Work>({g_boss13_task_row, boss13_release}, state);
        ASSERT_NE(b, nullptr);
    }
    BossState* state() const { return b->head.state.get(); }

    Boss13Work* b = nullptr;
};

// ---- Damage -------------------------------------------------------------------------

TEST_F(Boss13Test, PartsLoseTheirOwnersLifeAndPayTheOwnersScoreOnce) {
    // The part that is hit and the part that loses life are given separately, because a pod's
    // parts share the life of its key part. A hit on part 19, for example, is checked on part 18.
    struct Case {
        const char* what;
        i32 part;      // hit by a lock
        i32 damage;
        bool special;  // the special attack's hit
        bool shape;    // a shot on the part's shape instead
        u8 invulnerable;
        i8 end_flag;
        i32 owner;     // whose life falls
        i32 owner_after;
        u32 score;     // paid after the hit
    };
    // In the second case 12,288 damage takes 12,287 to -1, just far enough to pay. The special
    // attack's 6,005 shows that the division drops its fraction: 6,005 / 6 is 1,000.8 and 1,000 is
    // taken. The body ends at 51,199 - 80,000 = -28,801 and still pays nothing.
    const Case cases[] = {
        {"a part of pod 0 lowers its key part", 19, 5000, false, false, 0, 0, 18, 12287 - 5000, 0},
        {"the owner goes below 0: 1,000", 19, 12287 + 1, false, false, 0, 0, 18, -1, 1000},
        {"the special attack deals a sixth", 21, 6005, true, false, 0, 0, 21, 12287 - 1000, 0},
        {"a shot on a shape", 24, 300, false, true, 0, 0, 23, 12287 - 300, 0},
        {"the body pays no part score", 0, 80000, false, true, 0, 0, 0, 51199 - 80000, 0},
        {"invulnerable: a flash only", 18, 5000, false, false, 1, 0, 18, 12287, 0},
        {"the end flag: a flash only", 19, 5000, false, false, 0, 1, 18, 12287, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_area_level = 0;
        start(idle);
        g_players[0].score = 0;
        // Both flags are set before the first frame and the hit is placed after it, so the second
        // frame handles the hit with the flags already in force.
        b->invulnerable = c.invulnerable;
        end_flag(c.end_flag);
        run();
        if (c.shape)
            shot_hit(&b->parts[c.part].shape, c.damage);
        else
            lock_hit(&b->parts[c.part].target, c.damage);
        // The special mark goes on the same target as the lock hit just above, so a single hit
        // carries both its damage and its kind.
        if (c.special) special_hit(&b->parts[c.part].target);
        run();
        EXPECT_EQ(b->parts[c.owner].life, c.owner_after);
        if (c.score)
            EXPECT_GE(g_players[0].score, c.score);
        else
            EXPECT_EQ(g_players[0].score, 0u);
        // The flash is expected in every case, including the two in which the life does not move.
        EXPECT_EQ(b->parts[c.part].hit, 1) << "the hit part flashes";
        const u32 paid = g_players[0].score;
        // A second hit lands on an owner already at -1 in the scored case, where paying again
        // would raise the total. In the other lock cases it checks that an ordinary hit pays
        // nothing. Shape cases just run one more frame.
        if (!c.shape) lock_hit(&b->parts[c.part].target, 100);
        run();
        EXPECT_EQ(g_players[0].score, paid) << "paid once";
        end_flag(0);
        stop();
    }
}

TEST_F(Boss13Test, TheBodysLifeAndThresholdByModeAndAreaLevel) {
    struct Case {
        u8 mode;
        i16 level;
        i32 life, threshold;
    };
    // What the first phase can absorb is the gap between life and threshold: 51,199 - 10,239 =
    // 40,960 at levels 0 to 2, 51,200 at level 3 and 61,440 at levels 4 and 5. Mode 1 at level 7
    // has the 40,960 gap again, but from a higher life.
    const Case cases[] = {{0, 0, 51199, 10239},  {0, 1, 51199, 10239},  {0, 2, 51199, 10239},
                          {0, 3, 107519, 56319}, {0, 4, 143359, 81919}, {0, 5, 143359, 81919},
                          {1, 7, 76799, 35839}};
    for (const Case& c : cases) {
        // Mode and level must be in place before start(), because the life and threshold are
        // checked straight after it without running a frame.
        g_game_mode = c.mode;
        g_area_level = c.level;
        start(idle);
        const std::string what = "stage-13 boss, mode " + std::to_string(c.mode) + ", area level " + std::to_string(c.level);
        EXPECT_EQ(b->life, c.life) << what;
        // The body's life is held both in the work and in part 0, and the two must agree from the
        // start.
        EXPECT_EQ(b->parts[0].life, c.life) << what;
        EXPECT_EQ(b->threshold, c.threshold) << what;
        stop();
    }
}

// The parts that take locks: whether shots reach them, and whose life they
// lower.
struct Boss13Target {
    i32 part;
    bool hittable;
    // An owner equal to its own part marks a life holder: part 0 for the body, the others for the
    // key parts of the pods.
    i32 owner;
};
// Six key parts, 18, 21, 23, 27, 30 and 32, hold the lives of pods 0 to 5 in that order. Entries
// marked false can be damaged by a lock but not by a shot, so the tests must not expect a
// collision shape from them. Part 1 is such an entry and lowers the body's life.
constexpr Boss13Target kBoss13Targets[] = {
    {0, true, 0},    {1, false, 0},   {18, true, 18},  {19, true, 18},  {20, false, 18}, {21, true, 21},
    {22, false, 21}, {23, true, 23},  {24, true, 23},  {25, false, 23}, {27, true, 27},  {28, true, 27},
    {29, false, 27}, {30, true, 30},  {31, false, 30}, {32, true, 32},  {33, true, 32},  {34, false, 32}};

// Every part of the table takes a lock in the sight, reaches the collision
// pass when it is hittable, and loses its owner's life to a lock; each key
// part lives at exactly 12,287 and pays 1,000 one point later.
TEST_F(Boss13Test, EveryTargetLocksAndTakesItsDamage) {
    for (const Boss13Target& c : kBoss13Targets) {
        SCOPED_TRACE("stage-13 boss, part " + std::to_string(c.part));
        g_area_level = 0;
        start(idle);
        run();
        Boss13Part& part = b->parts[c.part];
        EXPECT_TRUE(test_support::locks_in_sight(&part.target, [&] { run(); })) << "locked in the sight";
        EXPECT_EQ(boss_submitted(&part.shape), c.hittable) << "shootable";
        // Read after the sight check, which runs frames of its own, so that the following
        // subtraction measures only the scripted hit.
        const i32 life = b->parts[c.owner].life;
        EXPECT_EQ(life, c.owner == 0 ? 51199 : 12287);
        lock_hit(&part.target, 100);
        run();
        EXPECT_EQ(b->parts[c.owner].life, life - 100);
        if (c.owner == c.part && c.owner != 0) {
            g_players[0].score = 0;
            // The first 100 points are already gone, so this hit takes 12,187 and leaves exactly
            // 0. A life of 0 still counts as alive; payment needs a negative value.
            lock_hit(&part.target, life - 100);
            run();
            EXPECT_EQ(b->parts[c.owner].life, 0);
            EXPECT_EQ(g_players[0].score, 0u) << "alive at exactly 0";
            // The last point takes the life from 0 to -1. It comes from a shot where shots reach
            // the part and from a lock otherwise, so both ways of dealing the final damage are
            // covered by the table.
            if (c.hittable) shot_hit(&part.shape, 1);
            else lock_hit(&part.target, 1);
            run();
            EXPECT_LT(b->parts[c.owner].life, 0);
            EXPECT_EQ(g_players[0].score, 1000u);
        }
        stop();
    }
}

// The player's own bolts and lasers, through the collision pass and the
// lock-on system: every hittable part of the table is hit where it is by a
// shot, every part takes a lock, and each hit lowers its owner's life; a
// key part pays 1,000 when that life goes below 0, the body nothing.
TEST_F(Boss13Test, EveryTargetTakesRealShotsAndLocks) {
    for (const Boss13Target& c : kBoss13Targets) {
        const std::string what = "stage-13 boss, part " + std::to_string(c.part);
        // The callback builds a fresh boss whenever it is called, stopping the previous one first.
        // The pointers it returns lead into that new boss, so they are good only until the next
        // call.
        expect_real_hits([&] {
            stop();
            g_area_level = 0;
            start(idle);
            play_frame();
            Boss13Part& part = b->parts[c.part];
            const bool body = c.owner == kBoss13Body;
            // A null shape tells the check that shots do not reach this part. The body is watched
            // through the work's own life field and key-part owners through their part, with 0 or
            // the part score expected in turn.
            return RealTarget{what.c_str(), c.hittable ? &part.shape : nullptr, &part.target,
                              body ? &b->life : &b->parts[c.owner].life, body ? 51199 : kBoss13KeyLife,
                              body ? 0 : kBoss13PartScore};
        });
    }
}

// While the web's shield is up the player's own bolt hits it where it is,
// through the collision pass, and it rings; down, no bolt reaches it.
TEST_F(Boss13Test, TheWebShieldTakesARealShotWhileUp) {
    start(idle);
    // The shield is raised by hand, without charging the web, so only the collision and the sound
    // are under test.
    b->web.shield_up = 1;
    play_frame();
    ASSERT_TRUE(real_shot("the stage-13 boss's web shield", &b->web.shield, 300));
    play_frame();
    // The count covers the sounds recorded so far and is not cleared between the two shots. It
    // must therefore still be 1 after the second shot, which shows that the lowered shield did not
    // ring.
    const auto rang = [] {
        const std::vector<test_support::SoundCall>& s = sounds();
        return std::count(s.begin(), s.end(), test_support::SoundCall{15, 3, false});
    };
    EXPECT_EQ(rang(), 1) << "sound 3 of bank 15";
    b->web.shield_up = 0;
    play_frame();
    EXPECT_FALSE(real_shot("the stage-13 boss's web shield, down", &b->web.shield, 300));
    EXPECT_EQ(rang(), 1);
}

// While it fights the boss raises the encroachment target by 180 a frame
// (360 in the special mode), and not at all once the stage is ending.
TEST_F(Boss13Test, TheGaugeRisesWhileItFights) {
    expect_gauge_rise_while_fighting("stage-13 boss", [&] { start(idle); });
}

// ---- Flow ----------------------------------------------------------------------------

TEST_F(Boss13Test, TheFirstPhaseEndsInTheKnockDownAtTheThreshold) {
    struct Case {
        const char* what;
        void (*set)(Boss13Work* b);
    };
    // Each setter meets one way out and leaves the other two unmet. The clock is put at 5,401
    // because it has to be past 5,400, and dropping pods 0, 1 and 2 out of six leaves three.
    const Case cases[] = {
        {"body below the threshold", [](Boss13Work* b) { b->life = b->threshold - 1; }},
        {"the clock past 5,400", [](Boss13Work* b) { b->clock = 5401; }},
        {"three pods left",
         [](Boss13Work* b) {
             for (i32 k : {0, 1, 2}) boss13_pod_detach(b, k, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(boss13_state_sweep_begin);
        run(3);
        EXPECT_EQ(state(), boss13_state_sweep) << "the sweep holds";
        c.set(b);
        run();
        EXPECT_EQ(state(), boss13_state_knockdown);
        // The life is set to the threshold whichever way the phase ended. It is raised by a point
        // in the first case and cut down from the full life in the other two, so the next phase
        // starts from the same value.
        EXPECT_EQ(b->life, b->threshold);
        EXPECT_EQ(b->invulnerable, 1);
        EXPECT_EQ(b->clock, 1) << "restarted";
        stop();
    }
}

TEST_F(Boss13Test, ThePhase2ClockEndsTheFightWithoutBonusOnlyWithPlayer1InTheGame) {
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "player 1 gone" : "player 1 in the game");
        start(boss13_state_roam_turn);
        // At this level a kill would earn an area bonus, so the score of 0 checked later shows
        // that the timeout withheld it. The level is set after start() and leaves this boss's life
        // alone.
        g_area_level = 3;
        g_players[0].score = 0;
        run();
        // Despite the variable's name, the bit set here marks player 1 as gone. With it set the
        // expired clock is passed over and the roam goes on.
        g_players_targetable = gone ? kPlayer1Gone : 0;
        b->clock = 7201;
        run();
        if (gone) {
            EXPECT_EQ(state(), boss13_state_roam);
            EXPECT_EQ(b->timed_out, 0);
        } else {
            EXPECT_EQ(state(), boss13_state_defeat);
            EXPECT_EQ(b->timed_out, 1);
            // The defeat is played to its end before the score is read, since a bonus paid late in
            // the sequence would not show on its first frame.
            run_until_state(boss13_state_end, 1000);
            EXPECT_EQ(g_players[0].score, 0u) << "no bonus";
        }
        g_area_level = 0;
        stop();
    }
}

TEST_F(Boss13Test, TheStageEnds240Or360FramesAfterTheDefeatSignal) {
    for (const u8 mode : {u8(0), kGameModeSpecial}) {
        SCOPED_TRACE(mode ? "special" : "original");
        g_game_mode = mode;
        start(boss13_state_death);
        run_until_state(boss13_state_end, 1000);
        const u32 frames = run_until([] { return g_stage_end_state == -1; }, 1000);
        EXPECT_EQ(frames, mode ? 360u : 240u);
        stop();
        // Without this reset the second mode would find -1 left by the first, and its wait would
        // be satisfied before the stage had really ended.
        g_stage_end_state = 0;
    }
}

TEST_F(Boss13Test, TheFinalPatternsSideFollowsTheScoresHundredsDigit) {
    // 12,345 / 100 is 123, which is odd and gives side 1; 12,245 / 100 is 122, which is even and
    // gives side 0. Only the hundreds digit differs between the two scores.
    for (const u32 score : {12345u, 12245u}) {
        start(boss13_state_final_begin);
        g_players[0].score = score;
        // The state is set again once the score is in place, so that the next frame runs the
        // beginning of the final pattern with this score.
        b->head.state = boss13_state_final_begin;
        run();
        EXPECT_EQ(b->side, (score / 100) & 1) << score;
        EXPECT_EQ(b->saved_side, i32((score / 100) & 1));
        stop();
    }
}

// ---- Devices ---------------------------------------------------------------------------

TEST_F(Boss13Test, TheSprayFiresSixShotsAtRank0AndTwelveAtRank128OnePerFiveFrames) {
    for (const u16 rank : {u16(0), u16(128)}) {
        SCOPED_TRACE(rank);
        g_rank = rank;
        start(idle);
        CommandSlot* slot = boss13_cmd_spray_start(b, g_boss13_emission_points);
        ASSERT_NE(slot, nullptr);
        // This refers to fields inside the command slot itself, so the counts are read before the
        // slot is stopped.
        const Boss13Spray& s = *command_fields<Boss13Spray>(slot);
        run(1);
        EXPECT_EQ(s.shots, 1);
        run(4);
        EXPECT_EQ(s.shots, 1) << "one every 5 frames";
        run(1);
        EXPECT_EQ(s.shots, 2);
        // Twelve shots, one on the first frame and then one every 5, need 1 + 11 * 5 = 56 frames.
        // The 106 frames run in total go well beyond that and show that the count stops.
        run(100);
        EXPECT_EQ(s.shots, rank ? 12 : 6);
        command_slot_stop(slot);
        stop();
    }
}

TEST_F(Boss13Test, TheStreamFiresOneOrOneAndAHalfShotsAFrame) {
    for (const u16 rank : {u16(0), u16(128)}) {
        SCOPED_TRACE(rank);
        start(idle);
        // The rate is in 4096ths of a shot per frame. Rank 0 gives 4096, one shot; rank 128 gives
        // 4096 + 2048 = 6144, one and a half. The rank is passed in through this argument, and
        // g_rank is not set here.
        CommandSlot* slot = boss13_cmd_stream_start(b, g_boss13_emission_points, 4096 + rank * 4096 / 256);
        ASSERT_NE(slot, nullptr);
        const Boss13Stream& s = *command_fields<Boss13Stream>(slot);
        run(1);
        EXPECT_EQ(s.shots, 0) << "the first frame fills the accumulator";
        run(20);
        // The first frame only fills, so the 20 frames after it yield 20 * 4096 / 4096 = 20 shots,
        // or 20 * 6144 / 4096 = 30.
        EXPECT_EQ(s.shots, rank ? 30 : 20);
        command_slot_stop(slot);
        stop();
    }
}

TEST_F(Boss13Test, AFanFiresOnlyFromPointsInTheUpperPartOfTheScreen) {
    struct Case {
        const char* what;
        i32 y;  // the boss's playfield y
        bool fires;
    };
    for (const Case& c : {Case{"high on the screen", 24576, true}, Case{"low on the screen", -24576, false}}) {
        SCOPED_TRACE(c.what);
        start(idle);
        b->head.position[1] = c.y;
        // One frame runs after the boss is moved, before the fan starts from its new place.
        run();
        // Counted just before the command, so shots already present do not pass for the fan's own.
        const size_t before = shots(2).size();
        ASSERT_NE(boss13_cmd_fan_start(b, g_boss13_emission_points, 10), nullptr);
        run(12);
        EXPECT_EQ(shots(2).size() > before, c.fires);
        // The slot must come free in both cases: a fan that is too low to fire still has to end,
        // or it would keep a command slot busy.
        EXPECT_EQ(command_slots_count_busy(b->commands.array()), 0) << "the fan frees its slot";
        stop();
    }
}

TEST(Boss13Stream, EveryTwentiethShotIsAimedTheOthersSpreadTowardTheFacing) {
    struct Case {
        i32 to_player, facing, shot, r, angle;
    };
    // Angles run over 4096 to the turn. An unaimed shot leans a quarter of the way from the player
    // to the facing: 1000 + 800 / 4 = 1200. The random value shifts it, by nothing at 16384 and by
    // -512 at 0. In the last case the difference of 3900 wraps to -196, so the angle is 100 - 49 =
    // 51.
    const Case cases[] = {
        {1000, 1800, 0, 0, 1000},   // aimed
        {1000, 1800, 20, 0, 1000},  // aimed
        {1000, 1800, 1, 16384, 1200},
        {1000, 1800, 1, 0, 1200 - 512},
        {100, 4000, 7, 16384, 51},  // the shorter way round: -196
    };
    for (const Case& c : cases) {
        // The function takes a roll, not a facing: the facing less half a turn, scaled by 256. A
        // facing of 1800 becomes -248 * 256 = -63,488.
        const i32 roll = (c.facing - 2048) * 256;
        EXPECT_EQ(boss13_stream_angle(c.to_player, roll, c.shot, c.r), c.angle) << c.shot << " " << c.facing;
    }
}

TEST_F(Boss13Test, BeamsWebAndJawRunTheirCycles) {
    struct Case {
        const char* what;
        void (*command)(Boss13Work* b);
        bool (*done)(const Boss13Work* b);
        u32 frames;
    };
    // The order matters, because all the cases run on one boss. Command 1 extends, charges or
    // opens a device and command 2 undoes it, so each undoing case starts from the finished state
    // its predecessor left behind.
    const Case cases[] = {
        {"beam head", [](Boss13Work* b) { b->beams.command = 1; }, [](const Boss13Work* b) { return b->beams.head_done != 0; },
         164},
        {"beam tail", [](Boss13Work* b) { b->beams.command = 2; },
         [](const Boss13Work* b) { return b->beams.head_done == 0 && b->beams.head_progress == 0; }, 111},
        {"web charge", [](Boss13Work* b) { b->web.command = 1; }, [](const Boss13Work* b) { return b->web.charged != 0; },
         121},
        {"web release", [](Boss13Work* b) { b->web.command = 2; },
         [](const Boss13Work* b) { return b->web.charged == 0 && b->web.charge_progress == 0; }, 31},
        {"jaw opening", [](Boss13Work* b) { b->jaw.command = 1; }, [](const Boss13Work* b) { return b->jaw.open != 0; }, 41},
        {"jaw closing", [](Boss13Work* b) { b->jaw.command = 2; },
         [](const Boss13Work* b) { return b->jaw.open == 0 && b->jaw.closing_progress == 0; }, 21},
    };
    start(idle);
    run();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.command(b);
        Boss13Work* w = b;
        EXPECT_EQ(run_until([&] { return c.done(w); }, 400), c.frames);
    }
    EXPECT_EQ(b->nodes[kBoss13JawUpper].local.t[1], -134) << "closed again";
    // A web released while still charging unwinds only what it had spun.
    b->web.command = 1;
    run(60);
    const i32 spun = b->web.charge_progress;
    // These bounds make sure the web is caught partly spun. Near 0 or at the full 4096 the release
    // below would not test an interrupted charge.
    ASSERT_GT(spun, 1024);
    ASSERT_LT(spun, 4096);
    b->web.command = 2;
    Boss13Work* w = b;
    // The release takes off 136 a frame, and the added 135 rounds the division up so that a
    // remainder costs one more frame. A full 4096 gives 4231 / 136 = 31, the same count as in the
    // table above.
    EXPECT_EQ(run_until([&] { return w->web.charged == 0 && w->web.charge_progress == 0; }, 400), u32((spun + 135) / 136));
    stop();
}

TEST_F(Boss13Test, AKeyPartShotOffDropsItsPodWithASmokeTrailTheKnockDownWithout) {
    start(idle);
    run();
    // The later checks compare with this count, so blasts already present do not matter.
    const size_t blasts = effects(u16(kBoss13PartBlast)).size();
    lock_hit(&b->parts[21].target, 12287 + 1);
    run(2);
    for (i32 part : {21, 22}) {
        EXPECT_EQ(b->parts[part].detached, 1) << part;
        EXPECT_EQ(b->parts[part].lockable, 0) << part;
        // A dropped part is hung under its pod's own root node, so it moves with the falling pod
        // and no longer with the boss. Parts 21 and 22 both belong to pod 1.
        EXPECT_EQ(b->nodes[part].parent.get(), &b->nodes[kBoss13PodRoot0 + 1]) << part;
    }
    EXPECT_EQ(b->parts[23].detached, 0) << "the other pods stay";
    EXPECT_EQ(boss13_pods_intact(b), 5);
    EXPECT_EQ(effects(u16(kBoss13PartBlast)).size(), blasts + 1) << "a smoke trail";
    EXPECT_LT(b->pods[1].position[1], b->nodes[21].world.t[1] + 1000) << "it falls";
    // The last argument asks for no smoke. Pod 4 is the one whose key part is 30, which the next
    // check uses.
    boss13_pod_detach(b, 4, false);
    run(2);
    EXPECT_EQ(b->parts[30].detached, 1);
    EXPECT_EQ(effects(u16(kBoss13PartBlast)).size(), blasts + 1) << "no smoke for a shed pod";
    stop();
}

}  // namespace

namespace {

// ---- The programme ------------------------------------------------------------------

// The fight left alone: the first phase's cycle (sweeps, dive, climb,
// return, web sweep, retreat, descend, sweeps again), the second phase's
// (shed, strafing pattern, roam, rise, shed again), and the fight's fixed
// lengths: a 551-frame entrance, a 301-frame retreat.
TEST_F(Boss13Test, ThePhasesFollowOneAnotherLeftAlone) {
    struct Case {
        BossState* from;
        std::vector<BossState*> phases;
    };
    const Case cases[] = {
        {boss13_state_enter,
         {boss13_state_entrance, boss13_state_sweep, boss13_state_dive, boss13_state_climb, boss13_state_return,
          boss13_state_web_sweep, boss13_state_retreat, boss13_state_descend, boss13_state_sweep}},
        {boss13_state_phase2_begin,
         {boss13_state_shed, boss13_state_final_pattern, boss13_state_roam, boss13_state_rise, boss13_state_shed}},
    };
    for (const Case& c : cases) {
        start(c.from);
        std::vector<BossState*> seen;
        std::vector<u32> first_frame;
        u32 f_next = 0;
        ASSERT_TRUE(test_support::wait_for("every phase", 4000, [&] { return seen.size() >= c.phases.size(); }, [&] {
            const u32 f = f_next++;
            run();
            BossState* now = state();
            // Only the listed states are recorded, and a repeat of the last one is skipped. A
            // sweep, an unlisted turn and another sweep thus give one entry, dated at the first
            // frame of the first sweep.
            if (std::find(c.phases.begin(), c.phases.end(), now) != c.phases.end() && (seen.empty() || seen.back() != now)) {
                seen.push_back(now);
                first_frame.push_back(f);
            }
        }));
        EXPECT_EQ(seen, c.phases);
        // The size check keeps the indices below in range. Entries 0 and 1 are the entrance and
        // the first sweep, 6 and 7 the retreat and the descent, so each difference is the full
        // length of the earlier state.
        if (c.from == boss13_state_enter && seen.size() == c.phases.size()) {
            EXPECT_EQ(first_frame[1] - first_frame[0], 551u) << "the entrance";
            EXPECT_EQ(first_frame[7] - first_frame[6], 301u) << "the retreat";
        }
        stop();
    }
}

// The entrance: its sound, the player held at (8,192, 4,096) until t = 470
// with the second sound, and the camera back at its distance and pitch.
TEST_F(Boss13Test, TheEntranceHoldsThePlayerThenGivesItBack) {
    start(boss13_state_enter);
    run();  // the entrance's t = 0
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), test_support::SoundCall{15, 6, false}), 1);
    EXPECT_EQ(g_player_hold_mask, 1);
    EXPECT_EQ(g_players[0].hold_x, 8192);
    EXPECT_EQ(g_players[0].hold_y, 4096);
    run(469);
    EXPECT_EQ(g_player_hold_mask, 1) << "t = 469";
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), test_support::SoundCall{15, 7, false}), 0);
    run();
    EXPECT_EQ(g_player_hold_mask, 0) << "t = 470";
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), test_support::SoundCall{15, 7, false}), 1);
    // The last frame run was t = 470, so 81 more reach 551. The entrance takes up t = 0 to 550,
    // which makes this the first frame of the sweep.
    run(81);
    EXPECT_EQ(state(), boss13_state_sweep);
    EXPECT_EQ(g_camera_state.eye_distance, 45056) << "the camera back at its distance";
    stop();
}

// The shed extends the two beams on its frame 60.
TEST_F(Boss13Test, TheShedFiresTheBeamsOnItsFrame60) {
    start(boss13_state_phase2_begin);
    run_until([this] { return b->step == 1; }, 400);
    ASSERT_EQ(b->timer, 1) << "its t = 0 has run";
    // One frame has run already, so these cover t = 1 to 59 and the beams must still be at rest.
    // The single frame after them is t = 60.
    run(59);
    EXPECT_EQ(b->beams.head_moving, 0);
    run();
    EXPECT_EQ(b->beams.head_moving, 1);
    stop();
}

}  // namespace
