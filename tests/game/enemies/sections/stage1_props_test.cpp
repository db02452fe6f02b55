// Stage 1's scenery props: the plate, the turntable and the beacon.
#include <gtest/gtest.h>

#include <cstdlib>
#include "game/enemies/kit/scenery.h"
#include "game/enemies/sections/stage1_props.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "tests/support/kind_harness.h"
#include "tests/support/listed_heap_fake.h"
#include "tools/sample_models.h"

namespace {

class Stage1Props : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage1);
        for (i32 file : {kStage1SceneFile, kStage1SceneFileSpecial}) scene_file(file);
        g_frame_mod4 = 0;
        g_frame_parity = 1;
    }
    // The props' models at their entries (the beacon's images are small).
    void scene_file(i32 file) {
        std::vector<std::pair<u32, std::vector<tools::ModelObjectDesc>>> models = {
            {2, tools::sample_plate_model(2400, 1)}, {262, tools::sample_plate_model(5500, 2)}};
        for (u16 e : kStage1PropRows[kStage1Beacon].entries) models.push_back({e, tools::sample_beacon_image(3)});
        file_bytes(file, tools::model_entries_file(models));
    }
    static u32 type(u16 row) { return stage_type_id(row); }
    // Far to the side of everything the camera sees.
    static void out_of_view(EnemyRecord* e) { e->position[0] = 40000000; }
};

TEST_F(Stage1Props, OutOfViewEndsOnTheFirstFrameWithMod4NonZero) {
    for (u16 row : {kStage1PlateRow, kStage1TurntableRow, kStage1BeaconRow}) {
        SCOPED_TRACE(row);
        EnemyRecord* e = spawn(type(row));
        frame();  // init
        ASSERT_TRUE(alive(e));
        out_of_view(e);
        const auto run = e->state;
        for (u32 mod4 : {0u, 0u}) {
            g_frame_mod4 = mod4;
            frame();
            EXPECT_EQ(e->state, run);
        }
        g_frame_mod4 = 3;
        frame();
        EXPECT_NE(e->state, run);
        frame(2);  // the end frees the models, the pool the record
        EXPECT_FALSE(alive(e));
        g_frame_mod4 = 0;
    }
}

// Each prop starts at its row's place, wherever it was spawned.
TEST_F(Stage1Props, InViewStaysAndStartsAtItsPlace) {
    struct Case {
        u16 row;
        ObjectState* run;
        i32 z;
    } cases[] = {{kStage1PlateRow, stage1_plate_run, 48640},
                 {kStage1TurntableRow, stage1_turntable_run, 133120},
                 {kStage1BeaconRow, stage1_beacon_run, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EnemyRecord* p = spawn(type(c.row), {123, 456, 789});
        frame();
        g_frame_mod4 = 1;
        frame(10);
        EXPECT_EQ(p->state, c.run);
        EXPECT_EQ(p->position[0], 0);
        EXPECT_EQ(p->position[1], 0);
        EXPECT_EQ(p->position[2], c.z);
        p->state = nullptr;
        g_frame_mod4 = 0;
    }
}

// The plate's tilt of 1,820 turns with its spin, from the z angle before
// the frame's change; the turntable turns 91 a frame, untilted.
TEST_F(Stage1Props, PlateTiltFollowsItsSpinTurntableTurns) {
    auto* p = spawn<Stage1PropRecord>(type(kStage1PlateRow));
    auto* t = spawn<Stage1PropRecord>(type(kStage1TurntableRow));
    frame();
    frame();
    EXPECT_EQ(i16(p->header.angles[0]), 0);
    EXPECT_EQ(i16(p->header.angles[1]), 1820);
    EXPECT_EQ(p->header.angles[2], u16(-182));
    frame(90);  // the z angle before this frame: 90 degrees back
    EXPECT_NEAR(i16(p->header.angles[0]), -1820, 2);
    EXPECT_NEAR(i16(p->header.angles[1]), 0, 8);
    EXPECT_EQ(p->header.angles[2], u16(-182 * 91));
    EXPECT_EQ(t->header.angles[2], u16(91 * 91));
    EXPECT_EQ(t->header.angles[0] | t->header.angles[1], 0);
}

// The beacon's image advances on drawn frames with the parity set: four
// frames each, 16 a cycle; off screen it stands still.
TEST_F(Stage1Props, BeaconCyclesIn16DrawnFrames) {
    auto* b = spawn<Stage1BeaconRecord>(type(kStage1BeaconRow));
    frame();
    std::vector<u8> counters;
    for (i32 i = 0; i < 16; ++i) {
        frame();
        counters.push_back(b->counter);
    }
    EXPECT_EQ(counters, (std::vector<u8>{1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0}));
    g_frame_parity = 0;
    frame(3);
    EXPECT_EQ(b->counter, 0);
    g_frame_parity = 1;
    out_of_view(&b->header);
    frame(3);  // g_frame_mod4 0: kept, not drawn
    EXPECT_EQ(b->counter, 0);
    EXPECT_EQ(b->header.state, stage1_beacon_run);
}

TEST_F(Stage1Props, BeaconThirdModelFailingFreesTheOthersAndEnds) {
    const int live = test_support::g_alloc_live;
    fail_allocation(3);
    EnemyRecord* b = spawn(type(kStage1BeaconRow));
    frame();
    EXPECT_FALSE(alive(b));
    EXPECT_EQ(test_support::g_alloc_live, live);
    // Nothing held: a full beacon still builds.
    EnemyRecord* again = spawn(type(kStage1BeaconRow));
    frame();
    EXPECT_TRUE(alive(again));
}

// The special mode reads r1/scr1S.bin.
TEST_F(Stage1Props, SpecialModeReadsItsOwnSceneFile) {
    fail_model(kStage1SceneFile);
    g_game_mode = 1;
    EnemyRecord* p = spawn(type(kStage1PlateRow));
    frame();
    EXPECT_TRUE(alive(p));
    g_game_mode = 0;
    EnemyRecord* q = spawn(type(kStage1PlateRow));
    frame();
    EXPECT_FALSE(alive(q));
}

}  // namespace
