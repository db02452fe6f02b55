// Stage 19's satellite units, driven through their slots by a fake boss.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/enemies/boss_parts/satellite.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/runtime/display.h"
#include "tests/support/boss_objects_fixture.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/kind_harness.h"
#include "tests/support/target_checks.h"
#include "tests/support/listed_heap_fake.h"

namespace {

using test_support::kFixtureHalf;

// What the boss keeps for its units: the slots, the part they dock on and
// unit 0's palette.
struct Boss {
    // Units keep pointers into this storage (slot, parent, palette), so it has to outlive every
    // unit a test spawns. A slot belongs to a unit number, not a record: a second unit with the
    // same number takes over the slot its predecessor used.
    SatelliteSlot slots[kSatelliteUnits];
    Matrix part;
    u16 palette[16];
};

// Drives a unit the way a boss does: a test writes a command into the slot, runs frames, then
// reads the result from the record or the slot. A command does nothing until the unit runs or
// satellite_change_mode is called directly.
class Satellite : public test_support::KindHarness {
protected:
    // Frames until the unit's morph angle reaches `angle` (it climbs by 85
    // a frame), failing after 60.
    ::testing::AssertionResult morph_to(SatelliteUnitRecord* u, i32 angle) {
        // The test is >= because steps of 85 rarely land on the target: 24 steps give 2,040 and
        // the 25th gives 2,125, passing 2,048. From 0, 4,096 takes 49 steps, so 60 leaves some
        // margin. It suits only a climbing angle.
        return test_support::wait_for("the morph angle", 60, [&] { return u->morph_angle >= angle; },
                                      [&] { frame(); })
               << " (" << angle << ")";
    }
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage19);
        file_bytes(kSatelliteFile, test_support::boss19_objects_file());
        boss_ = fake_owner<Boss>();
        // 4,096 stands for one in the matrix's fixed-point format, so the part starts out
        // unturned.
        for (i32 i = 0; i < 3; ++i) boss_->part.m[i][i] = 4096;
        player_at(0, -40000);
    }
    // Unit k in `mode` after its first run.
    SatelliteUnitRecord* unit(i8 k = 1, u8 mode = kSatHidden) {
        SatelliteSlot& s = boss_->slots[k];
        s.command = mode;
        s.unit_index = k;
        s.parent = &boss_->part;
        s.palette = boss_->palette;
        auto* u = spawn<SatelliteUnitRecord>(kind_type_id(kSatelliteKindRow));
        u->slot = &s;
        s.unit = &u->header;
        s.rotation_source = &u->rotation.value;
        // Runs last because the first run reads the slot, so the links in both directions must be
        // in place. If the build fails, the returned record is already freed, and the caller may
        // only ask whether it is alive.
        frame();
        return u;
    }
    void command(SatelliteUnitRecord* u, u8 mode) { u->slot->command = mode; }
    Boss* boss_ = nullptr;
};

TEST_F(Satellite, ModeChangeTable) {
    struct Case {
        i16 from;
        u8 command;
        bool changes;
    } cases[] = {{0, 12, false}, {0, 13, false}, {4, 12, false}, {4, 13, false}, {5, 12, false},
                 {13, 12, false}, {0, 1, true},   {4, 6, true},    {5, 9, true},    {13, 1, true},
                 {1, 12, true},   {2, 13, true},  {6, 12, true},   {11, 13, true},  {3, 3, false}};
    SatelliteUnitRecord* u = unit();
    for (const Case& c : cases) {
        u->current_mode = c.from;
        u->life = 100;
        // Each row resets mode, life and state, so the outcome of one row cannot carry into the
        // next.
        u->header.state = satellite_mode_run(c.from);
        command(u, c.command);
        const i32 r = satellite_change_mode(u);
        EXPECT_EQ(r == 1, c.changes) << c.from << " -> " << int(c.command);
        if (r) {
            EXPECT_EQ(u->header.state, satellite_mode_init(c.command));
        }
        // A refused command leaves the old mode standing: from 4, command 12 returns 0 and the
        // mode stays 4, while command 6 returns 1 and the mode becomes 6.
        EXPECT_EQ(u->current_mode, r ? i16(c.command) : c.from);
    }
    // A dead unit follows no command; one outside 0..13 is taken as the
    // mode but changes nothing.
    u->current_mode = kSatGone;
    u->life = -1;
    command(u, kSatEmerge);
    EXPECT_EQ(satellite_change_mode(u), 0);
    u->life = 10;
    u->header.state = satellite_mode_run(kSatGone);
    command(u, 14);
    EXPECT_EQ(satellite_change_mode(u), 0);
    EXPECT_EQ(u->current_mode, 14);
    EXPECT_EQ(u->header.state, satellite_mode_run(kSatGone));
}

TEST_F(Satellite, MorphWeights) {
    struct Case {
        i32 angle, weight;
    } cases[] = {{0, 0},     {1023, 0},     {1024, 0},     {2048, 2048},   {3072, 4096},  {4096, 4096},
                 {-1023, 0}, {-1024, 0},    {-2048, 2048}, {-3072, 4096},  {-4096, 4096}};
    // The rows ignore the sign and fit 2 * (|angle| - 1024) held to 0..4096: 2,048 gives 2,048 and
    // 3,072 gives 4,096. The flat ends keep the pure forms for a quarter of the range on either
    // side.
    for (const Case& c : cases) EXPECT_EQ(satellite_morph_weight(c.angle), c.weight) << c.angle;
}

TEST_F(Satellite, MorphBlendsTheBaseFormTowardThePlusForm) {
    SatelliteUnitRecord* u = unit(1, kSatEmerge);
    command(u, kSatSwingOut);
    // Swinging out the angle climbs by 85 a frame to 4,096.
    ASSERT_TRUE(morph_to(u, 2048));
    // Read back rather than assumed to be 2,048, since the wait can end past its target.
    const i32 a = u->morph_angle;
    // Vertices are double buffered; the ones the last frame wrote are in the buffer the index does
    // not name now.
    const u32 b = g_packet_buffer_index ^ 1;
    const ShortVector v = u->vertices[b].get()[0];
    // The plus form lies 800 further along z at this vertex. Multiplying before dividing keeps the
    // fraction that integer division of the weight alone would lose.
    EXPECT_EQ(v.z, -kFixtureHalf + 800 * satellite_morph_weight(a) / 4096);
    ASSERT_TRUE(morph_to(u, 4096));
    EXPECT_EQ(u->morph_dir, 0);
}

TEST_F(Satellite, LeavingAndParkingReachTheMinusFormAtOnce) {
    for (u8 mode : {kSatLeaveAttack, kSatPark}) {
        SatelliteUnitRecord* u = unit(1, kSatEmerge);
        frame(3);
        command(u, mode);
        frame();
        EXPECT_EQ(u->morph_angle, -4096) << int(mode);
        EXPECT_EQ(u->morph_dir, 0);
        // Ends this record, so that the next pass has slot 1 to itself.
        u->header.state = nullptr;
    }
}

TEST_F(Satellite, SettlesAfterTheFirstFramesOfEmergingAndSwinging) {
    SatelliteUnitRecord* u = unit(2, kSatEmerge);
    EXPECT_EQ(u->settled, 0) << "mode 1's first frame";
    frame();
    EXPECT_EQ(u->settled, 1);
    command(u, kSatSwingOut);
    // Holds the first frame on which the slot turned active; 0 means not yet.
    int out = 0;
    for (int f = 1; f <= 120; ++f) {
        frame();
        ASSERT_EQ(u->settled, 0) << f;
        if (!out && u->slot->active) out = f;
        EXPECT_EQ(u->box_active, u->slot->active) << f;
    }
    // After 24 steps the angle is 2,040, still short of 2,048; the 25th makes it 2,125, and the
    // slot shows active one frame later.
    EXPECT_EQ(out, 26) << "shootable the frame after its morph passes half way (25 steps of 85)";
    frame();
    EXPECT_EQ(u->settled, 1);
    EXPECT_EQ(u->slot->active, 1) << "out once half swung";
    // Swung out it still rides on its part.
    boss_->part.t[0] = 100, boss_->part.t[1] = -200, boss_->part.t[2] = 300;
    frame();
    // A plain sum is enough because the part is unturned; with a turned part the local offset
    // would have to be rotated first.
    for (i32 i = 0; i < 3; ++i) EXPECT_EQ(u->transform.t[i], u->slot->local.t[i] + boss_->part.t[i]) << i;
}

// Each unit's life by its row: 30,719 for units 0 and 3, 15,359 for the
// others. Parked, a unit takes a lock in the sight and reaches the
// collision pass, and lives at exactly its life, by a lock or a shot.
TEST_F(Satellite, EachUnitsLifeLocksAndShots) {
    for (i8 k = 0; k < 6; ++k) {
        SatelliteUnitRecord* u = unit(k, kSatEmerge);
        EXPECT_EQ(u->life, k == 0 || k == 3 ? 30719 : 15359) << "stage-19 satellite unit " << int(k);
    }
    for (const bool lock : {true, false}) {
        SCOPED_TRACE(lock ? "stage-19 satellite unit 1, lock" : "stage-19 satellite unit 1, shot");
        SatelliteUnitRecord* u = unit(1, kSatEmerge);
        command(u, kSatPark);
        frame(2);
        // Empties the drawing lists so that the packets counted below come from the next frame
        // alone.
        clear_ordering_tables();
        frame();
        u32 drawn = 0;
        // Summed over the three forms, as the check is that the unit is drawn, not which model
        // draws it.
        for (const ModelInstance* m : {&u->form_a, &u->form_b, &u->form_c}) drawn += packets_linked(*m, g_packet_buffer_index ^ 1);
        EXPECT_GT(drawn, 0u) << "drawn in its form";
        EXPECT_TRUE(test_support::locks_in_sight(&u->target, [&] { frame(); })) << "locked in the sight";
        EXPECT_TRUE(test_support::shape_submitted(g_shape_buffer, &u->box)) << "shootable";
        // 15,359 damage brings the life to exactly 0, which still counts as alive; the single
        // point dealt afterwards makes it -1, and the unit is gone.
        if (lock) lock_hit(&u->target, 15359);
        else shot_hit(&u->box, 15359);
        frame();
        EXPECT_NE(u->current_mode, kSatGone) << "alive at exactly its life";
        if (lock) lock_hit(&u->target, 1);
        else shot_hit(&u->box, 1);
        frame();
        EXPECT_EQ(u->current_mode, kSatGone);
    }
}

// The player's own bolts and lasers, through the collision pass and the
// lock-on system: parked, each unit is hit where it is by a shot and takes
// a lock, each lowering its life (30,719 for units 0 and 3, 15,359 for the
// others); below 0 it pays 800.
TEST_F(Satellite, EachUnitTakesRealShotsAndLocks) {
    for (i8 k = 0; k < kSatelliteUnits; ++k) {
        // Declared outside the callback because the target keeps only a pointer to its characters.
        const std::string what = "stage-19 satellite unit " + std::to_string(k);
        SatelliteUnitRecord* u = nullptr;
        expect_real_hits([&] {
            // The callback may run more than once; the unit from the earlier run is ended before a
            // new one takes the same slot.
            if (u) u->header.state = nullptr;
            u = unit(k, kSatEmerge);
            command(u, kSatPark);
            play_frame(60);  // at its parking place
            return RealTarget{what.c_str(), &u->box, &u->target, &u->life, k == 0 || k == 3 ? 30719 : 15359, 800};
        });
        u->header.state = nullptr;
        frame();
    }
}

TEST_F(Satellite, ScoresOnceAndStaysGone) {
    for (bool lock_first : {true, false}) {
        SatelliteUnitRecord* u = unit(1, kSatEmerge);
        command(u, kSatPark);
        frame(2);
        const u32 score = g_players[0].score;
        // 20,000 exceeds the 15,359 life, so in the first pass the lock alone kills and the shot
        // lands on a unit already spent. In the second the lock takes 10 and the shot kills.
        // Either way the score is paid once.
        lock_hit(&u->target, lock_first ? 20000 : 10);
        shot_hit(&u->box, 20000);
        frame();
        EXPECT_EQ(g_players[0].score - score, 800u) << lock_first;
        EXPECT_EQ(u->current_mode, kSatGone);
        EXPECT_EQ(u->slot->command, kSatGone);
        // Both passes share one set-up, so the count runs on: 16 after the first, 32 after the
        // second.
        EXPECT_EQ(effects(kEffectShotBurst).size(), 16u * (lock_first ? 1 : 2));
        command(u, kSatEmerge);
        frame(2);
        EXPECT_EQ(u->current_mode, kSatGone) << "a dead unit ignores commands";
        EXPECT_TRUE(alive(u)) << "units never free their records";
    }
}

TEST_F(Satellite, SwingingOutRefillsItsLifeBeforeExploding) {
    SatelliteUnitRecord* u = unit(0, kSatEmerge);
    command(u, kSatSwingOut);
    frame(2);
    lock_hit(&u->target, 40000);
    frame();
    EXPECT_EQ(u->current_mode, kSatGone);
    // The refill is what lets the next command through: a unit whose life stays below 0 ignores
    // commands, as one killed while parked does.
    EXPECT_EQ(u->life, 30719);
    command(u, kSatEmerge);
    frame();
    EXPECT_EQ(u->current_mode, kSatEmerge) << "can be commanded again";
}

// Through every mode with the boss's commands; each writes the box for the
// boss and keeps its record.
TEST_F(Satellite, RunsThroughEveryMode) {
    SatelliteUnitRecord* u = unit(1, kSatHidden);
    const u8 modes[] = {kSatEmerge,  kSatSwingOut, kSatSwingIn, kSatLeaveAttack, kSatPark, kSatFormation,
                        kSatSpinOut, kSatAimFire,  kSatAim,     kSatSpin,        kSatBlowUp};
    for (u8 m : modes) {
        command(u, m);
        frame(30);
        // Blowing up is the one mode here that does not last: within the 30 frames the unit has
        // moved on to gone by itself.
        EXPECT_EQ(u->current_mode, m == kSatBlowUp ? i16(kSatGone) : i16(m)) << int(m);
        EXPECT_TRUE(alive(u));
    }
    EXPECT_EQ(u->box_out.x1, 1152);
    // A unit blown up by command, not by damage, can still be brought back.
    command(u, kSatSpinOut);
    frame();
    EXPECT_EQ(u->current_mode, kSatSpinOut);
    frame(700);
    EXPECT_EQ(u->current_mode, kSatSpin) << "spinning out ends in the spin";
    // The unit writes the new mode into its slot as well; a slot still asking for the spin-out
    // would count as a fresh command.
    EXPECT_EQ(u->slot->command, kSatSpin);
}

TEST_F(Satellite, AimsAndFiresEveryTwentiethFrame) {
    SatelliteUnitRecord* u = unit(1, kSatEmerge);
    command(u, kSatAimFire);
    frame(60);
    EXPECT_EQ(shots(kShotMissile).size(), 3u);
    command(u, kSatAim);
    frame(60);
    // The three missiles already fired are still counted, so a single shot in this mode would
    // raise the number.
    EXPECT_EQ(shots(kShotMissile).size(), 3u) << "mode 10 only aims";
}

TEST_F(Satellite, UnitZeroFadesItsPaletteForTheBoss) {
    SatelliteUnitRecord* u = unit(0, kSatEmerge);
    EXPECT_EQ(boss_->palette[1], 0xFFFF) << "the base form's row";
    command(u, kSatSwingOut);
    ASSERT_TRUE(morph_to(u, 1500));
    for (u16 c : boss_->palette) EXPECT_EQ(c, 0xFFFE) << "white between the forms";
    ASSERT_TRUE(morph_to(u, 4096));
    EXPECT_EQ(boss_->palette[0], 0x0842) << "the plus form's row";
    u16 row[16];
    const VramRect rect{880, 298, 16, 1};
    // Reads the row back from video memory, which shows that the palette was uploaded as well as
    // written to the boss's copy.
    copy_vram_to_memory(&rect, row);
    EXPECT_EQ(row[1], 0x6718);
}

TEST_F(Satellite, ShakeJittersAndFlashes) {
    SatelliteUnitRecord* u = unit(1, kSatEmerge);
    command(u, kSatPark);
    frame(3);
    u->slot->shake = 1;
    const u32 draws = rand_draws();
    frame();
    // Counted as a difference, since earlier frames may have drawn random numbers too.
    EXPECT_EQ(rand_draws() - draws, 2u);
    EXPECT_EQ(u->hit_now, 1);
    EXPECT_EQ(u->slot->shake, 0) << "cleared by the unit";
}

TEST_F(Satellite, RefusesMisfitsAndFailedBuilds) {
    // A unit makes eight allocations, so each one is refused in turn, and the record must be freed
    // whichever fails.
    for (u32 k = 1; k <= 8; ++k) {
        fail_allocation(k);
        SatelliteUnitRecord* u = unit(1, kSatEmerge);
        EXPECT_FALSE(alive(u)) << "allocation " << k;
    }
    std::vector<u8> file = test_support::boss19_objects_file();
    file[(8180 + 1) * 4 + 18] = 1;  // the minus table's run starts at vertex 1 of 8
    file_bytes(kSatelliteFile, file);
    EXPECT_FALSE(alive(unit(1, kSatEmerge)));
}

}  // namespace

namespace {

// Units keep their models and morph buffers to the end of the stage: the
// stage reset frees them.
TEST_F(Satellite, TheStageResetFreesWhatUnitsKeep) {
    const int before = test_support::g_alloc_live;
    SatelliteUnitRecord* a = unit(0, kSatEmerge);
    SatelliteUnitRecord* b = unit(3, kSatEmerge);
    command(b, kSatDestroyed);
    frame(3);
    EXPECT_TRUE(alive(a));
    EXPECT_EQ(b->current_mode, kSatGone);
    // Eight allocations for each of the two units; the destroyed one still holds its share.
    EXPECT_EQ(test_support::g_alloc_live - before, 16);
    satellites_release();
    EXPECT_EQ(test_support::g_alloc_live, before);
    EXPECT_FALSE(alive(a));
    EXPECT_FALSE(alive(b));
}

}  // namespace
