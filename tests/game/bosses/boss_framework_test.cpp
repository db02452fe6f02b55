// The boss framework: command slots, the fight timer, the kill bonus, the
// special mode's items, the encroachment tick, the model set and the task
// life cycle.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "game/bosses/boss_framework.h"
#include "game/frontend/records/area_results.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "tests/support/kind_harness.h"

namespace {

// ---- Command slots --------------------------------------------------------------

CommandSlotBlock<4> g_block;
// Each handler call adds its letter, its slot index and a space, so "h0 d0 w1 " reads as slot 0
// run twice and then slot 1.
std::string g_log;

// Each handler notes its letter and its slot index.
void note(char what, CommandSlot* s) {
    g_log += what;
    // The index comes from the distance to the start of the block; one digit is enough for its
    // four slots.
    g_log += char('0' + (s - g_block.slots));
    g_log += ' ';
}
// A null handler marks the slot free, and returning 1 ends the slot's turn for this frame.
i32 done_now(CommandSlot* s) {
    note('d', s);
    s->handler = nullptr;
    return 1;
}
i32 waits(CommandSlot* s) {
    note('w', s);
    return 1;
}
// Returning 0 asks the runner to call the slot's handler again at once, so done_now runs in the
// same frame.
i32 hands_over(CommandSlot* s) {
    note('h', s);
    s->handler = done_now;
    return 0;
}
// The search comes while this slot still holds its own handler; were that cleared first, the
// search could return this very slot. It needs a free slot, as the result is used without a null
// check.
i32 starts_other(CommandSlot* s) {
    note('s', s);
    command_slot_find(g_block.array())->handler = waits;
    s->handler = waits;
    return 1;
}
i32 g_stops = 0;
// It leaves the handler alone, so a handler found null after a stop was cleared by
// command_slot_stop itself.
void count_stop(CommandSlot*) { ++g_stops; }

// The count is put back to 4 before the clearing because a test may have left it at 0. Takes at
// most four handlers; slots beyond the list stay empty.
void reset(std::vector<CommandHandler*> handlers) {
    g_block.count = 4;
    command_slots_clear(g_block.array());
    for (size_t i = 0; i < handlers.size(); ++i) g_block.slots[i].handler = handlers[i];
    g_log.clear();
}

TEST(CommandSlots, RunInSlotOrderWithTheirHandOvers) {
    struct Case {
        const char* what;
        std::vector<CommandHandler*> slots;
        const char* first, *second;
    };
    // The second run shows what the first left behind. In the third case slot 1 fills slot 0,
    // which the run has already passed, so the first log is only "s1 " and the new command appears
    // a frame later.
    const Case cases[] = {
        {"a handler replaced in the frame runs its successor at once", {hands_over, waits}, "h0 d0 w1 ", "w1 "},
        {"a command started into a later slot runs this frame", {starts_other}, "s0 w1 ", "w0 w1 "},
        {"into an earlier slot from the next frame", {nullptr, starts_other}, "s1 ", "w0 w1 "},
        {"a slot freed in the run is taken again", {done_now, starts_other}, "d0 s1 ", "w0 w1 "},
    };
    for (const Case& c : cases) {
        reset(c.slots);
        command_slots_run(g_block.array());
        EXPECT_EQ(g_log, c.first) << c.what;
        g_log.clear();
        command_slots_run(g_block.array());
        EXPECT_EQ(g_log, c.second) << c.what;
    }
}

TEST(CommandSlots, FindStopAndCount) {
    reset({waits, nullptr, waits, waits});
    EXPECT_EQ(command_slot_find(g_block.array()), &g_block.slots[1]);
    EXPECT_EQ(command_slots_count_busy(g_block.array()), 3);
    g_block.slots[1].handler = waits;
    EXPECT_EQ(command_slot_find(g_block.array()), nullptr) << "every slot busy";

    g_stops = 0;
    g_block.slots[2].stop = count_stop;
    command_slot_stop(&g_block.slots[2]);
    // A null slot is accepted and calls no stop handler, so the count stays at 1.
    command_slot_stop(nullptr);
    EXPECT_EQ(g_stops, 1);
    EXPECT_FALSE(g_block.slots[2].handler);

    // Slots 0, 1 and 3 still hold handlers here, so the results below show that the functions go
    // by the count and not by what the slots contain.
    g_block.count = 0;
    EXPECT_EQ(command_slot_find(g_block.array()), nullptr);
    EXPECT_EQ(command_slots_count_busy(g_block.array()), 0);
    command_slots_run(g_block.array());
    EXPECT_EQ(g_log, "") << "count 0 runs nothing";
}

// A handler or a state that hands over to itself for ever ends the frame
// after kBossLoopRounds rounds instead of hanging the game, and says so once.
i32 g_rounds = 0;
// Returning 0 with the handler unchanged makes the runner call the same handler again; the comma
// expression counts the round first.
i32 loops(CommandSlot*) { return ++g_rounds, 0; }
i32 loops_state(BossWork*) { return ++g_rounds, 0; }
i32 done_state(BossWork*) { return ++g_rounds, 1; }

TEST(CommandSlots, ARunawayHandOverEndsTheFrame) {
    // The counter is global and keeps its value between tests, so only its growth is checked: one
    // for the slot run and one for the state loop.
    const u32 before = g_boss_runaway_loops;
    reset({loops, waits});
    g_rounds = 0;
    command_slots_run(g_block.array());
    EXPECT_EQ(g_rounds, kBossLoopRounds);
    EXPECT_EQ(g_log, "w1 ") << "the later slots still run";
    EXPECT_TRUE(g_block.slots[0].handler) << "the handler stays; it runs again next frame";

    BossWork boss{};
    boss.state = loops_state;
    g_rounds = 0;
    EXPECT_EQ(boss_state_loop(&boss), 1) << "done for this frame";
    EXPECT_EQ(g_rounds, kBossLoopRounds);
    EXPECT_EQ(g_boss_runaway_loops, before + 2);
    // A state that returns 1 ends the loop after a single round and adds nothing to the runaway
    // count.
    boss.state = done_state;
    g_rounds = 0;
    EXPECT_EQ(boss_state_loop(&boss), 1);
    EXPECT_EQ(g_rounds, 1);
    EXPECT_EQ(g_boss_runaway_loops, before + 2);
}

// ---- Timer ------------------------------------------------------------------------

TEST(BossTimer, RecordsTheFightClampedAndZeroWhenStopped) {
    const i32 saved = g_boss_timer;
    struct Case {
        i32 timer;
        u32 recorded;
    };
    // The recorded time is held within 0 to 36000: -1 gives 0, and 36001 gives 36000.
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{1234, 1234}, Case{36000, 36000}, Case{36001, 36000}}) {
        // 777 is none of the expected results, so a call that wrote nothing would fail even where
        // 0 is expected.
        g_area_results.boss_time = 777;
        g_boss_timer = c.timer;
        boss_timer_record();
        EXPECT_EQ(g_area_results.boss_time, c.recorded) << c.timer;
    }
    g_area_results.boss_time = 5;
    boss_timer_start();
    EXPECT_EQ(g_boss_timer, 0);
    EXPECT_EQ(g_area_results.boss_time, 0u);
    g_boss_timer = saved;
}

// ---- Kill bonus -------------------------------------------------------------------

TEST(KillBonus, ByEndFlagModeLevelAndCompletion) {
    struct Case {
        i8 end_flag;
        u8 mode;
        i16 level;
        u8 completed;
        u32 bonus;
    };
    // End flag -1 pays 1000000 whatever the mode, and 1 pays nothing. With flag 0 the bonus
    // follows mode and level, and completion raises the top rows: 2000000 to 3000000 at original
    // level 5, 8000000 to 10000000 at special level 7.
    const Case cases[] = {
        {-1, kGameModeOriginal, 1, 0, 1000000}, {-1, kGameModeSpecial, 0, 0, 1000000},
        {0, kGameModeOriginal, 1, 0, 0},        {0, kGameModeOriginal, 2, 0, 300000},
        {0, kGameModeOriginal, 3, 0, 500000},   {0, kGameModeOriginal, 4, 1, 1000000},
        {0, kGameModeOriginal, 5, 0, 2000000},  {0, kGameModeOriginal, 5, 1, 3000000},
        {1, kGameModeOriginal, 6, 0, 0},        {0, kGameModeSpecial, 1, 0, 0},
        {0, kGameModeSpecial, 2, 0, 1000000},   {0, kGameModeSpecial, 6, 1, 5000000},
        {0, kGameModeSpecial, 7, 0, 8000000},   {0, kGameModeSpecial, 7, 1, 10000000},
    };
    // These globals are shared with other tests and no fixture resets them here, so they are saved
    // and put back by hand.
    const i8 end = g_end_flag;
    const u8 mode = g_game_mode;
    const i16 level = g_area_level;
    const u8 ending = g_ending_request;
    for (const Case& c : cases) {
        g_end_flag = c.end_flag;
        g_game_mode = c.mode;
        g_area_level = c.level;
        g_ending_request = c.completed;
        EXPECT_EQ(boss_kill_bonus(), c.bonus) << int(c.end_flag) << " " << int(c.mode) << " " << c.level;
    }
    g_end_flag = end, g_game_mode = mode, g_area_level = level, g_ending_request = ending;
}

// ---- Items, encroachment, model set, task --------------------------------------

class BossFrame : public test_support::KindHarness {};

TEST_F(BossFrame, ItemRowsByEncroachmentPercent) {
    struct Case {
        u16 percent;
        u32 plain, second;  // items of kind 1 and of kind 2
    };
    for (const Case& c : {Case{0, 5, 3}, Case{10, 5, 3}, Case{21, 1, 3}, Case{39, 1, 3}, Case{45, 8, 0}, Case{56, 7, 0}}) {
        // Emptying the pool for each case keeps the previous drop out of the counts.
        item_pool_init();
        g_encroachment_percent = c.percent;
        const LongVector at{0, 0, 0};
        boss_item_drop(&at, 0);
        u32 kinds[3] = {};
        // Whatever is not kind 2 counts as plain, so an item of some other kind would upset the
        // plain total instead of going unnoticed. Entry 0 stays unused.
        for (const auto& item : items()) ++kinds[(item.kind & kItemKindMask) == 2 ? 2 : 1];
        EXPECT_EQ(kinds[1], c.plain) << c.percent;
        EXPECT_EQ(kinds[2], c.second) << c.percent;
    }
}

TEST_F(BossFrame, EncroachmentRisesByModeWhileTheBossFights) {
    for (u8 mode : {kGameModeOriginal, kGameModeSpecial}) {
        g_game_mode = mode;
        encroachment_reset();
        const i32 before = g_encroachment_target;
        boss_encroachment_tick();
        EXPECT_EQ(g_encroachment_target - before, mode == kGameModeSpecial ? 360 : 180);
    }
}

TEST_F(BossFrame, ModelSetSkipsFileZeroAndFreesOnFailure) {
    model_file(20, 3);
    fail_model(21);
    ModelInstance set[4] = {};
    // An instance keeps the index of its row: the skipped middle row leaves set[1] empty, and the
    // third row still builds set[2].
    const BossModelRow good[3] = {{20, 2, 0}, {0, 0, 0}, {20, 2, 2}};
    EXPECT_EQ(model_instance_set_build(set, good, 3), 1);
    EXPECT_TRUE(set[0].packets);
    EXPECT_FALSE(set[1].packets) << "file 0 skipped";
    EXPECT_TRUE(set[2].packets);
    model_instances_free(set, 3);
    // The first two rows build before file 21 fails, so both instances must be released by the
    // failing call.
    const BossModelRow bad[3] = {{20, 2, 0}, {20, 2, 1}, {21, 2, 0}};
    EXPECT_EQ(model_instance_set_build(set, bad, 3), 0);
    EXPECT_FALSE(set[0].packets) << "freed after the failure";
    EXPECT_FALSE(set[1].packets);
    // Zero rows count as success, not as a failure to build.
    EXPECT_EQ(model_instance_set_build(set, good, 0), 1);
}

}  // namespace
