// Stage 4's moving scenery: the swing doors' timetable, the pieces on their
// tracks and their exact-clock sounds, and the hum.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>
#include "game/enemies/sections/stage4_ground_targets.h"
#include "game/enemies/sections/stage4_scenery.h"
#include "game/runtime/game_state.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "tests/game/enemies/sections/section_fixture.h"
#include "tests/support/listed_heap_fake.h"

namespace {

class Scenery : public test_support::SectionHarness {
protected:
    void SetUp() override {
        SectionHarness::SetUp();
        stage(kStage4);
        scene_file(kStage4SceneFile, {18464, 18654, 18844, 19174, 19421, 20168, 20371});
    }
    // A frame at the clock, the clock then moving on.
    void clock_frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            frame();
            ++g_stage_clock;
        }
    }
};

TEST_F(Scenery, SwingTableIsSymmetricAndTurnsThreeSixteenths) {
    EXPECT_EQ(std::accumulate(std::begin(g_swing_door_steps), std::end(g_swing_door_steps), 0), 12288);
    for (int k = 0; k < 45; ++k) {
        EXPECT_EQ(g_swing_door_steps[k], g_swing_door_steps[89 - k]);
        if (k > 0) {
            EXPECT_GT(g_swing_door_steps[k], g_swing_door_steps[k - 1]);
        }
    }
    EXPECT_EQ(g_swing_door_steps[44], 267);
}

// Clocks 540-629 turn each door by exactly 12,288 (one way or the other),
// the bias falls from 128 to 0, the doors are drawn where they stand, and
// each ends after clock 800.
TEST_F(Scenery, SwingDoorsOpenOnTheirTimetable) {
    const int live = test_support::g_alloc_live;
    spawn(stage_type_id(kSwingDoorSpawnerRow), {}, 0, 1);
    frame();
    auto doors = enemies(stage_type_id(kSwingDoorRow));
    ASSERT_EQ(doors.size(), 2u);
    frame();  // their inits
    auto* d0 = reinterpret_cast<SwingDoorRecord*>(doors[0]);
    auto* d1 = reinterpret_cast<SwingDoorRecord*>(doors[1]);
    if (d0->variant != 0) std::swap(d0, d1);
    EXPECT_EQ(d0->header.position[0], -41856);
    EXPECT_EQ(d1->header.position[0], 172928);
    EXPECT_EQ(d0->header.position[1], 229376);
    g_stage_clock = 200;
    clock_frame(64);
    EXPECT_EQ(d0->draw_bias, 128 - 65);  // one a frame, from the frame above
    clock_frame(64);
    EXPECT_EQ(d0->draw_bias, 0);
    // Drawn where they stand (moved into the identity camera's view).
    const i32 left[3] = {-6400, 5120, 0}, right[3] = {6400, -5120, 0};
    for (int i = 0; i < 3; ++i) {
        d0->header.position[i] = left[i];
        d1->header.position[i] = right[i];
    }
    clock_frame();
    expect_drawn_at(d0->model, left);
    expect_drawn_at(d1->model, right);
    g_stage_clock = 539;
    clock_frame();
    EXPECT_EQ(d0->header.angles[1], 0);
    clock_frame(90);  // 540..629
    EXPECT_EQ(d0->header.angles[1], u16(-12288));
    EXPECT_EQ(d1->header.angles[1], 12288);
    clock_frame(5);
    EXPECT_EQ(d1->header.angles[1], 12288);
    g_stage_clock = 800;
    clock_frame();
    EXPECT_EQ(d0->header.state, stage4_swing_door_run);
    clock_frame(2);
    EXPECT_FALSE(alive(d0));
    EXPECT_FALSE(alive(d1));
    EXPECT_EQ(test_support::g_alloc_live, live);  // their models freed
}

// A piece moves along its track to its end frame; its sliding sound starts
// at 2840 and stops for the end sound on its end frame, each only on the
// exact clock; one spawned after its end keeps its first key.
TEST_F(Scenery, SlidingDoorsFollowTheTrackAndSoundOnExactClocks) {
    using Heard = std::vector<test_support::SoundCall>;
    struct Case {
        i32 spawn_clock;
        Heard heard;
        i32 x;  // at clock 3000 (geometry units)
    } cases[] = {{2800, {{16, 0, false}, {16, 0, true}, {16, 2, false}}, 8}, {2941, {}, 2016}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spawn_clock);
        g_stage_clock = c.spawn_clock;
        const size_t before = sounds().size();
        auto* p = spawn<TrackPieceRecord>(stage_type_id(kSlidingDoorRow), {}, 0);
        clock_frame();
        while (g_stage_clock < 3000) clock_frame();
        EXPECT_EQ(p->header.position[0], c.x * 32);
        EXPECT_EQ(Heard(sounds().begin() + long(before), sounds().end()), c.heard);
        // Past its track it stays, drawn where it stands (moved into view).
        const i32 place[3] = {3200, -6400, 0};
        for (int i = 0; i < 3; ++i) p->header.position[i] = place[i];
        clock_frame();
        expect_drawn_at(p->model, place);
        g_stage_clock = 3100;
        clock_frame(3);
        EXPECT_FALSE(alive(p));
    }
    // A skipped clock skips the sound.
    g_stage_clock = 2939;
    auto* p = spawn<TrackPieceRecord>(stage_type_id(kSlidingDoorRow), {}, 1);
    clock_frame();
    const size_t before = sounds().size();
    g_stage_clock = 2941;
    clock_frame();
    EXPECT_EQ(sounds().size(), before);
    EXPECT_EQ(p->header.position[0], 2016 * 32);  // never evaluated: its first key
}

// The three closing pieces meet at (4408, 77888, 1024) on their last key,
// 3240, with the hum's stop and the closing sound; after it they stay, drawn
// where they stand (moved into the identity camera's view), until 3600.
TEST_F(Scenery, ClosingPiecesMeetOnTheirLastKeyAndStayDrawn) {
    g_stage_clock = 3000;  // after the hum's start
    spawn(stage_type_id(kClosingPieceSpawnerRow), {}, 0, 1);
    frame();
    clock_frame();
    std::vector<EnemyRecord*> p = enemies(stage_type_id(kClosingPieceRow));
    ASSERT_EQ(p.size(), 3u);
    while (g_stage_clock < 3240) clock_frame();
    const size_t before = sounds().size();
    clock_frame();  // 3240
    const std::vector<test_support::SoundCall> heard(sounds().begin() + long(before), sounds().end());
    EXPECT_EQ(heard, (std::vector<test_support::SoundCall>{
                         {16, 1, true}, {16, 2, false}, {16, 1, true}, {16, 2, false}, {16, 1, true}, {16, 2, false}}));
    for (EnemyRecord* e : p) {
        EXPECT_EQ(e->position[0], 4408 * 32);
        EXPECT_EQ(e->position[1], 77888 * 32);
        EXPECT_EQ(e->position[2], 1024 * 32);
    }
    for (size_t k = 0; k < p.size(); ++k) {
        const i32 place[3] = {i32(k) * 6400 - 6400, 5120, 0};
        for (int i = 0; i < 3; ++i) p[k]->position[i] = place[i];
    }
    clock_frame();
    for (EnemyRecord* e : p) {
        EXPECT_EQ(e->state, stage4_closing_piece_run);
        expect_drawn_at(reinterpret_cast<TrackPieceRecord*>(e)->model, e->position);
    }
    g_stage_clock = 3599;
    clock_frame();
    EXPECT_EQ(enemies(stage_type_id(kClosingPieceRow)).size(), 3u);
    clock_frame(3);  // from 3600 they end
    EXPECT_TRUE(enemies(stage_type_id(kClosingPieceRow)).empty());
}

// Each closing piece starts the hum at clock 2880: three tasks on one frame,
// each raising its volume 16 a frame from 16 to 4,080, then 4,096.
TEST_F(Scenery, ClosingPiecesStartTheHum) {
    static std::vector<i32>* volumes = nullptr;
    std::vector<i32> seen;
    volumes = &seen;
    g_se_volume_hook = [](i32 bank, i32 program, i32 volume) {
        if (bank == 16 && program == 1) volumes->push_back(volume);
    };
    g_stage_clock = 2879;
    spawn(stage_type_id(kClosingPieceSpawnerRow), {}, 0, 1);
    frame();
    clock_frame();
    ASSERT_EQ(enemies(stage_type_id(kClosingPieceRow)).size(), 3u);
    clock_frame();  // 2880
    for (int f = 0; f < 300; ++f) {
        task_run_all();
        task_tidy();
    }
    g_se_volume_hook = nullptr;
    // Each task starts the hum before it sets its volume.
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), test_support::SoundCall{16, 1, false}), 3);
    ASSERT_EQ(seen.size(), 3u * 257u);
    std::vector<i32> one{0};
    for (i32 v = 16; v <= 4080; v += 16) one.push_back(v);
    one.push_back(4096);
    // The three tasks run one after the other each frame: every level
    // three times, in rising order.
    std::vector<i32> three;
    for (i32 v : one) three.insert(three.end(), 3, v);
    std::vector<i32> sorted = seen;
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, three);
    EXPECT_EQ(seen.back(), 4096);
    EXPECT_EQ(seen[6], 32);  // the first frame gave 0 and 16 to each
}

}  // namespace
