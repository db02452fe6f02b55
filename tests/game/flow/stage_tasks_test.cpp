// The stage tasks: the order of one frame's stage work, the steps that run
// only in some stages, and the tasks a stage's script brings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/enemies/boss_parts/drone.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/flow/stage_tasks.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "tests/game/flow/fakes.h"

namespace {

using flow_test::g_fakes;
using Names = std::vector<std::string>;

// The recorders append here in the order they run. SetUp empties it before each test, and the
// order test empties it again before each frame it compares.
Names g_frame_log;

// A recorder per step row: logs the row's name.
template <bool Update, u32 Row>
void record_step() {
    // A step's run takes no arguments, so the row number has to be baked in as a template
    // argument: each row gets its own function, and row 2 of the helper logs "helper 2".
    g_frame_log.push_back((Update ? "update " : "helper ") + std::to_string(Row));
}

// The fold expands to one assignment per index, and only run is replaced. The index sequence must
// be as long as the array, or the rows left out would keep their real steps.
template <bool Update, std::size_t N, u32... Rows>
void install_recorders(std::array<StageStep, N>& steps, std::integer_sequence<u32, Rows...>) {
    ((steps[Rows].run = record_step<Update, Rows>), ...);
}

void player_recorder(void*, u32) {
    // A task that stays alive across frames: it logs once, then task_wait(1) hands control back
    // until the next frame. Without the wait the loop would not give the other tasks a turn.
    for (;;) {
        g_frame_log.push_back("player");
        task_wait(1);
    }
}

// The tests overwrite the task table and both step lists, which are globals shared with other
// tests, so the fixture copies them before each test and puts them back afterwards.
class StageTasks : public ::testing::Test {
protected:
    void SetUp() override {
        flow_test::reset_fakes();
        g_frame_log.clear();
        std::memcpy(saved_table_, g_task_table, sizeof saved_table_);
        saved_helper_ = g_stage_helper_steps;
        saved_update_ = g_stage_update_steps;
        task_system_init();
    }
    void TearDown() override {
        task_system_init();
        std::memcpy(g_task_table, saved_table_, sizeof saved_table_);
        g_stage_helper_steps = saved_helper_;
        g_stage_update_steps = saved_update_;
        g_players[0] = {};
        g_game_mode = kGameModeOriginal;
        g_stage_end_state = -1;
        g_end_flag = 0;
    }
    static void frame() {
        task_run_all();
        task_tidy();
    }
    // The ids of the live tasks.
    static std::vector<u16> task_ids() {
        // The slots are scanned in slot order, which need not be id order. The result is sorted,
        // so an expected list has to be in ascending id order too.
        std::vector<u16> ids;
        for (u32 i = 0; i < kTaskSlotCount; ++i)
            if (g_task_active[i]) ids.push_back(g_task_active[i]->task_id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    TaskTableEntry saved_table_[kTaskTableRows];
    std::array<StageStep, kStageHelperSteps> saved_helper_;
    std::array<StageStep, kStageUpdateSteps> saved_update_;
};

TEST_F(StageTasks, OneFrameRunsTheHelperThePlayerThenTheUpdateInOrder) {
    install_recorders<false>(g_stage_helper_steps, std::make_integer_sequence<u32, kStageHelperSteps>{});
    install_recorders<true>(g_stage_update_steps, std::make_integer_sequence<u32, kStageUpdateSteps>{});
    // Only the player's entry is swapped. The helper and update tasks keep their real entries,
    // which is what walks the recorder rows installed above.
    g_task_table[kTaskPlayer].entry = player_recorder;
    // Created in the reverse of the expected order, so creation order alone cannot produce the
    // expected log.
    task_create(kTaskStageUpdate, 0, 0);
    task_create(kTaskPlayer, 0, 0);
    task_create(kTaskStageHelper, 0, 0);
    frame();  // created: they run from the next frame on
    // The helper's rows are spelled out, so a change in kStageHelperSteps needs an edit here,
    // while the update's rows follow their constant.
    Names expected = {"helper 0", "helper 1", "helper 2", "player"};
    for (u32 row = 0; row < kStageUpdateSteps; ++row) expected.push_back("update " + std::to_string(row));
    for (int f = 0; f < 2; ++f) {
        g_frame_log.clear();
        frame();
        EXPECT_EQ(g_frame_log, expected) << "frame " << f;
    }
}

TEST_F(StageTasks, WarningsOnlyInTheOriginalModeOutsideTheFinalStagesWhileNoStageEndRuns) {
    struct Case {
        u8 mode;
        i16 stage, end_state;
        bool runs;
    };
    // Each false case breaks one condition: the mode, a final stage (9 or 19), or the end state.
    // Both 1 and -1 hold the warnings back; only 0 lets them run.
    const Case cases[] = {
        {kGameModeOriginal, 2, 0, true},  {kGameModeSpecial, 2, 0, false}, {kGameModeOriginal, 9, 0, false},
        {kGameModeOriginal, 19, 0, false}, {kGameModeOriginal, 12, 1, false}, {kGameModeOriginal, 8, -1, false},
    };
    for (const Case& c : cases) {
        g_game_mode = c.mode;
        g_stage_id = c.stage;
        g_stage_end_state = c.end_state;
        g_encroachment_percent = 95;  // a warning is due in this range
        // The counter shows whether the step ran: 7 becomes 8 if it did and stays 7 if it was
        // skipped. It is set anew for each case because a case that runs changes it.
        g_warning_spawner.counter = 7;
        g_stage_update_steps[kUpdateWarnings].run();
        EXPECT_EQ(g_warning_spawner.counter, c.runs ? 8u : 7u) << int(c.mode) << " " << c.stage;
    }
}

// An entry of a cleared table holds either a link to another table entry or the end tag, so any
// other value means that a packet was linked in.
bool any_packet_linked() {
    for (i32 e = 0; e < kSceneOtSize; ++e)
        if (!ot_is_table_entry(g_current_ot[e]) && !is_end_tag(g_current_ot[e])) return true;
    return false;
}

TEST_F(StageTasks, TheBeamDrawsForShipTypeOneInPlayAndTheParticlesAfterAFullGauge) {
    struct Case {
        u8 active;
        i16 ship_type;
        bool drawn;
    };
    display_init_320();
    display_reset_frame_state();
    camera_lights_reset();
    PlayerRecord& p = g_players[0];
    p.x = 0, p.y = -8192;
    beam_packets_init(&p);
    Ship1Beam& b = p.ship1.beam;
    b.half_width = 1280;
    // With y at -8192 the base is -4096, and the tip set below is 25904. The beam has width and
    // length in every case, so only active and ship_type decide whether it draws.
    b.base = p.y + 4096;
    b.halves[0].right = 0, b.halves[1].right = 1280;
    for (BeamHalf& h : b.halves) h.width = 1280, h.length = 30000, h.tip = b.base + 30000;
    for (const Case c : {Case{1, 1, true}, Case{0, 1, false}, Case{1, 0, false}, Case{1, 2, false}}) {
        // Without this, the packets of the first case, which does draw, would still be found in
        // the cases after it.
        clear_ordering_tables();
        p.active = c.active;
        p.ship_type = c.ship_type;
        g_stage_update_steps[kUpdateBeam].run();
        EXPECT_EQ(any_packet_linked(), c.drawn) << int(c.active) << " " << c.ship_type;
    }
    b.half_width = 0;
    display_reset_frame_state();
    // Only a positive flag runs the particles. The -1 case catches a test for merely nonzero.
    for (const i8 flag : {i8(0), i8(-1), i8(1)}) {
        g_fakes.particle_steps = 0;
        g_end_flag = flag;
        g_stage_update_steps[kUpdateParticleOverlay].run();
        EXPECT_EQ(g_fakes.particle_steps, flag > 0 ? 1u : 0u) << int(flag);
    }
}

TEST_F(StageTasks, AStagesScriptBringsItsObjectTaskAndTheGrid) {
    struct Case {
        i16 stage;
        u16 objects;
    };
    // Stage ids from 11 but 15 place their objects by tile map.
    for (const Case c : {Case{1, kTaskStageEvents}, Case{9, kTaskStageEvents}, Case{11, kTaskStageTiles},
                         Case{12, kTaskStageTiles}, Case{15, kTaskStageEvents}, Case{19, kTaskStageTiles}}) {
        // Drops the previous case's tasks, so the ids read below belong to this stage alone.
        task_system_init();
        stage_script_tasks_start(c.stage, 0);
        std::vector<u16> expected = {kTaskStageScript, kTaskStageGrid, c.objects};
        std::sort(expected.begin(), expected.end());
        frame();
        EXPECT_EQ(task_ids(), expected) << c.stage;
    }
    // The first stage adds the helper, the player and the update; stopping
    // them all leaves nothing of the stage.
    task_system_init();
    stage_tasks_start(1, 1);
    frame();
    // Written in ascending id order to match task_ids(): the three tasks of the stage's script,
    // and the helper, player and update.
    EXPECT_EQ(task_ids(), (std::vector<u16>{kTaskStageHelper, kTaskStageScript, kTaskPlayer, kTaskStageUpdate,
                                            kTaskStageGrid, kTaskStageEvents}));
    stage_tasks_stop();
    frame();
    EXPECT_TRUE(task_ids().empty());
}

TEST_F(StageTasks, TheGridDrawsForTheStagesDurationUnlessTheGaugeEndedTheGame) {
    struct Case {
        i16 stage;
        i8 end_flag;
        u32 frames;
    };
    display_init_320();
    display_reset_frame_state();
    camera_lights_reset();  // the default view: the floor lies in sight
    // The zero cases differ in cause: stage 9 draws no grid even with the flag clear, while stage
    // 2 is held back by the end flag of 1.
    for (const Case c : {Case{8, 0, 240}, Case{9, 0, 0}, Case{2, 1, 0}}) {
        task_system_init();
        g_stage_id = c.stage;
        g_end_flag = c.end_flag;
        task_create(kTaskStageGrid, 0, 0);
        u32 drawn = 0;
        // The 260 frames outlast the 240 expected, even with the first one spent on creation, so
        // the count shows that the grid stops by itself and not because the loop ran out.
        for (int f = 0; f < 260; ++f) {
            swap_frame_buffers();
            // Cleared before the tasks run, so that a packet found afterwards was linked in this
            // frame; leftovers would keep counting after the grid had ended.
            clear_ordering_tables();
            frame();
            bool any = false;
            for (i32 e = 0; e < kSceneOtSize && !any; ++e) any = !ot_is_table_entry(g_current_ot[e]) && !is_end_tag(g_current_ot[e]);
            drawn += any ? 1 : 0;
        }
        EXPECT_EQ(drawn, c.frames) << c.stage;
    }
    display_reset_frame_state();
}

// A stage's reset runs the resets that the type rows' lines bring, whatever
// the stage: the drones count from 0 again and the beams' palettes start
// cleared.
TEST_F(StageTasks, AStagesResetRunsTheResetsOfTheTypeLines) {
    // Both values start nonzero so that a reset that did not run would show. The palette is the
    // stage 9 beam's while the stage being reset is kStage2, which checks that the resets do not
    // depend on the stage.
    g_drone_index_counter = 5;
    g_beam_palette_buffer[kBeamStage9][0] = 7;
    g_stage_id = kStage2;
    stage_reset();
    EXPECT_EQ(g_drone_index_counter, 0u);
    EXPECT_EQ(g_beam_palette_buffer[kBeamStage9][0], 0);
}

}  // namespace
