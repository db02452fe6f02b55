// The attract loop as the only task of the root flow, headless through the
// frame runner with the sample data folder; the stage scripts of the demo
// plays are the flow tests' recording fakes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "game/draw2d/glyph_text.h"
#include "game/flow/sample_data.h"
#include "game/frontend/attract.h"
#include "game/frontend/ranking_display.h"
#include "game/play/player/player.h"
#include "game/play/player/player_task.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pads.h"
#include "game/runtime/task.h"
#include "host/ptr32.h"
#include "tests/game/flow/fakes.h"
#include "tests/support/frame_runner.h"

namespace {

using flow_test::g_fakes;
using Log = std::vector<std::string>;

u32 g_root_arg = 0;

void attract_root(void*, u32) {
    white_clut_upload();
    task_create(kTaskAttract, g_root_arg, 0);
    for (;;) task_wait(1);
}

const TaskSlot* task_slot(i32 id) {
    for (const Ptr32<TaskSlot>& s : g_task_active)
        if (s && s->task_id == id) return s.get();
    return nullptr;
}

class AttractRun : public ::testing::Test {
protected:
    void SetUp() override {
        flow_test::reset_fakes();
        g_players[0] = g_players[1] = {};
        g_ranking_display = nullptr;
        g_ranking_cycle = 0;
        g_attract_cycle = 0;
        g_attract = {kAttractIdle, -1, -1};
        std::copy(std::begin(g_demo_records), std::end(g_demo_records), saved_records_);
        saved_flow_ = g_task_table[kTaskGameFlow];
        g_task_table[kTaskGameFlow].entry = attract_root;
        runner_ = std::make_unique<test_support::FrameRunner>();
        ASSERT_TRUE(sample_data_write(runner_->folder()));
    }
    void TearDown() override {
        runner_.reset();
        g_task_table[kTaskGameFlow] = saved_flow_;
        std::copy(std::begin(saved_records_), std::end(saved_records_), g_demo_records);
        g_root_arg = 0;
        g_stage_running = 0;
        g_se_in_attract = 0;
        g_entry_lock = 0;
        g_demo_play = 0;
        g_demo_streams = {};
    }
    // Demo plays of this many seconds (the rows keep their stages and ships).
    void demo_seconds(u16 s) {
        for (DemoRecord& r : g_demo_records) r.seconds = s;
    }

    // Runs frames until `done` holds (false after `limit` frames), logging
    // what the loop shows as it changes.
    bool run_until(const std::function<bool()>& done, u32 limit) {
        for (u32 f = 0; f < limit; ++f) {
            if (done()) return true;
            runner_->run(1);
            note();
            if (hook_) hook_();
        }
        return done();
    }
    void note() {
        const bool prompt = task_slot(kTaskCallOverlay) != nullptr;
        if (prompt != prompt_) log_.push_back(prompt ? "prompt on" : "prompt off");
        prompt_ = prompt;
        const TaskSlot* ranking = task_slot(kTaskRankingDisplay);
        if (ranking && !ranking_) log_.push_back("ranking " + std::to_string(ranking->start_arg));
        ranking_ = ranking != nullptr;
        const AttractState s = g_attract;
        if (s.screen != shown_.screen || s.picture_pack != shown_.picture_pack || s.demo != shown_.demo) {
            if (s.screen == kAttractOpening) log_.push_back("opening " + std::to_string(s.picture_pack));
            if (s.screen == kAttractPicture) log_.push_back("picture " + std::to_string(s.picture_pack));
            if (s.screen == kAttractDemo) log_.push_back("demo " + std::to_string(s.demo));
        }
        shown_ = s;
    }
    i64 count(const std::string& e) const { return std::count(log_.begin(), log_.end(), e); }

    std::unique_ptr<test_support::FrameRunner> runner_;
    std::function<void()> hook_;
    Log log_;
    bool prompt_ = false, ranking_ = false;
    AttractState shown_ = {kAttractIdle, -1, -1};
    DemoRecord saved_records_[kDemoRecords];
    TaskTableEntry saved_flow_;
};

// Pass 0 opens with the opening and the first title picture, passes 1 and 2
// with the other two pictures, and the fourth pass is pass 0 again; the
// first ranking display opens on the last game, the later ones step on
// through the tables.
TEST_F(AttractRun, ThreePassesWithTheirPicturesThenTheOpeningAgain) {
    g_root_arg = 1;
    demo_seconds(1);
    u32 shown = 0;
    hook_ = [&shown] {
        // Each ranking display is over after a second.
        shown = task_slot(kTaskRankingDisplay) ? shown + 1 : 0;
        if (shown > 60) g_ranking_display_done = 1;
    };
    // Each opening screen plays the film (2,127 frames) first.
    ASSERT_TRUE(run_until([this] { return count("opening 235") == 2; }, 8000)) << ::testing::PrintToString(log_);
    const Log pass = {"prompt on", "demo 1", "demo 0", "prompt off", "ranking 0"};
    // The opening screen plays the film before it loads its title picture
    // (the pack noted meanwhile is the one before).
    Log expected = {"ranking 1", "opening -1", "opening 235"};
    for (const char* picture : {"picture 236", "picture 237", "opening 237", "opening 235"}) {
        if (std::string(picture) != "opening 235") expected.insert(expected.end(), pass.begin(), pass.end());
        expected.push_back(picture);
    }
    EXPECT_EQ(log_, expected);
    EXPECT_EQ(g_attract_cycle, 0);
    EXPECT_EQ(g_se_in_attract, 1);
    EXPECT_EQ(g_game_mode, kGameModeOriginal);
}

// Each demo sets up its row's stage, script variant and ship at full power,
// flies the recorded stream and is torn down after its length.
TEST_F(AttractRun, DemoPlaysFlyTheirRowsForTheirLength) {
    demo_seconds(2);
    struct Start {
        i16 stage;
        u32 variant;
        i16 ship_type;
        u8 lock_limit, shot_level, present, active, held;
        i32 x, y;
    };
    std::vector<Start> starts;
    g_fakes.on_stage = [&starts] {
        const PlayerRecord& p = g_players[0];
        const TaskSlot* script = task_slot(kTaskStageScript);
        starts.push_back({g_stage_id, script ? script->start_arg : 99u, p.ship_type, p.lock_limit, p.shot_level,
                          p.present, p.active, g_demo_play, p.x, p.y});
        return false;
    };
    std::vector<u32> demo_frames;
    std::vector<u8> actions;  // player 1's action bits in each demo's tenth frame
    bool demo_alive = false;
    hook_ = [&] {
        // The ranking displays are over as soon as they show.
        if (task_slot(kTaskRankingDisplay)) g_ranking_display_done = 1;
        const bool alive = task_slot(kTaskDemoInput) != nullptr;
        if (alive && !demo_alive) demo_frames.push_back(0);
        demo_alive = alive;
        if (alive && ++demo_frames.back() == 10) actions.push_back(g_pad_state[0].actions);
    };
    ASSERT_TRUE(run_until([this] { return count("ranking 0") == 2; }, 4500)) << ::testing::PrintToString(log_);

    ASSERT_EQ(starts.size(), 2u);
    const Start& a = starts[0];  // row 1
    EXPECT_EQ(a.stage, 3);
    EXPECT_EQ(a.variant, 3u);
    EXPECT_EQ(a.ship_type, 1);
    EXPECT_EQ(a.lock_limit, 16);
    EXPECT_EQ(a.shot_level, 6);
    const Start& b = starts[1];  // row 0
    EXPECT_EQ(b.stage, 2);
    EXPECT_EQ(b.variant, 2u);
    EXPECT_EQ(b.ship_type, 0);
    EXPECT_EQ(b.lock_limit, 8);
    for (const Start& s : starts) {
        EXPECT_TRUE(s.present && s.active);
        EXPECT_EQ(s.held, 0);  // the entry controller and HUD run
        EXPECT_EQ(s.x, -8192);
        EXPECT_EQ(s.y, -12288);
    }
    EXPECT_EQ(demo_frames, (std::vector<u32>{120, 120}));
    EXPECT_EQ(actions, (std::vector<u8>{action::A, action::A}));
    // Torn down: no stage, player or entry task is left, and no stream.
    for (const i32 id : {kTaskStageScript, kTaskPlayer, kTaskPlayerEntry, kTaskDemoInput})
        EXPECT_EQ(task_slot(id), nullptr) << id;
    EXPECT_FALSE(g_demo_streams.stream[0]);
}

}  // namespace
