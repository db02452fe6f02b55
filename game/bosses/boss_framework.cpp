/*
 * Carries a boss fight from allocation to its last frame: boss_task_run publishes the record in
 * g_boss_work, has the boss's init fill it, stores the first state and then steps the fight.
 * Within a frame, boss_state_loop and command_slots_run both repeat a function while it returns 0,
 * so a state or command can hand over to its successor without losing a frame, and
 * boss_loop_runaway caps both. The timer, bonus and item helpers work from the game's global state
 * and need no boss record.
 */
#include "game/bosses/boss_framework.h"

#include <algorithm>
#include "game/frontend/records/area_results.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "game/runtime/data_errors.h"
#include "game/runtime/data_files.h"
#include "game/runtime/debug_text.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/task.h"
#include "host/debug.h"

Ptr32<BossWork> g_boss_work;
u32 g_bosses_shot_down = 0;
u32 g_boss_runaway_loops = 0;

bool boss_loop_runaway(i32 rounds, const char* what) {
    if (rounds < kBossLoopRounds) return false;
    // State loops and commands share this counter, so whichever overruns first is the one that
    // gets printed.
    if (g_boss_runaway_loops++ == 0)
        host::debug_printf("%s: %d rounds in one frame without ending it; the frame goes on\n", what, rounds);
    return true;
}

// ---- Command slots ------------------------------------------------------------

void command_slots_clear(CommandSlotArray* array) {
    // The handler word alone marks a slot as free. The stop word and data keep what the last
    // command left, so a new occupant has to set its own stop word.
    for (i32 i = 0; i < array->count; ++i) array->slot(i)->handler = nullptr;
}

CommandSlot* command_slot_find(CommandSlotArray* array) {
    for (i32 i = 0; i < array->count; ++i)
        if (!array->slot(i)->handler) return array->slot(i);
    return nullptr;
}

void command_slot_stop(CommandSlot* slot) {
    if (!slot) return;
    // The stop handler runs while the slot still counts as taken, so command_slot_find cannot hand
    // it out in the meantime.
    if (slot->stop) slot->stop.get()(slot);
    slot->handler = nullptr;
}

i32 command_slots_count_busy(CommandSlotArray* array) {
    i32 n = 0;
    for (i32 i = 0; i < array->count; ++i)
        if (array->slot(i)->handler) ++n;
    return n;
}

void command_slots_run(CommandSlotArray* array) {
    for (i32 i = 0; i < array->count; ++i) {
        CommandSlot* slot = array->slot(i);
        // A nonzero result, negative ones included, ends the slot's turn but leaves it taken; a
        // command frees itself by clearing its handler word. After a runaway the handler also
        // stays, so the command goes on next frame.
        for (i32 rounds = 0; slot->handler && slot->handler.get()(slot) == 0;)
            if (boss_loop_runaway(++rounds, "boss command")) break;
    }
}

// ---- Task life cycle ----------------------------------------------------------

i32 boss_state_loop(BossWork* boss) {
    i32 result;
    i32 rounds = 0;
    do {
        result = boss->state.get()(boss);
    } while (result == 0 && !boss_loop_runaway(++rounds, "boss state"));
    return result == 0 ? 1 : result;
}

void boss_start_failed() {
    host::debug_printf("stage %d: the boss cannot start (its data is missing or damaged); the stage ends\n",
                       i32(g_stage_id));
    // The stage's data has said what is wrong with it where it was found
    // (a missing file, a refused model, a file cut short); a boss that fails
    // with nothing shown (no memory for it) says so itself.
    if (!data_errors_shown_since_set_load()) data_file_error(-1, kBossCannotStartMessage);
    // Also in the final run (end flag -1), which otherwise waits for a
    // boss that never comes.
    if (g_end_flag <= 0) g_stage_end_state = -1;
}

void boss_task_run(const BossTaskRow& row) {
    // The size is rounded up to whole 4-byte words: 17 bytes become (17 + 3) / 4 = 5 words.
    auto* boss = static_cast<BossWork*>(mem_alloc_words((row.size + 3) / 4));
    if (!boss) return boss_start_failed();
    // Published before init, so code that init calls can already reach the record. The first state
    // is stored after init and replaces any state init has set.
    g_boss_work = boss;
    if (row.init(boss) != 0) return boss_start_failed();
    boss->state = row.first_state;
    while (row.frame(boss) == 0) task_wait(1);
}

// ---- Timer, encroachment, position --------------------------------------------

void boss_timer_start() {
    g_boss_timer = 0;
    g_area_results.boss_time = 0;
}

void boss_timer_record() {
    // The sign is tested before the cast: -1 as u32 would be a huge number and be recorded as
    // kBossTimeMax.
    g_area_results.boss_time = g_boss_timer < 0 ? 0 : std::min(u32(g_boss_timer), kBossTimeMax);
}

void boss_encroachment_tick() { encroachment_target_add(180 << g_game_mode); }

// Before the first boss the zero vector stands in, so callers can read three words without a null
// test.
const i32* boss_position_ptr() { return g_boss_work ? g_boss_work->position : &g_zero_vector.x; }

// ---- Kill bonus and items -----------------------------------------------------

u32 boss_kill_bonus() {
    const bool completed = g_ending_request != 0;
    if (g_end_flag < 0) return 1000000;
    if (g_game_mode == kGameModeOriginal) {
        switch (g_area_level) {
            case 2: return 300000;
            case 3: return 500000;
            case 4: return 1000000;
            case 5: return completed ? 3000000 : 2000000;
            default: return 0;
        }
    }
    // Levels above 6 leave here and negative ones get 0 below, which keeps the table index within
    // 0 to 6. Level 4 gives 3,000,000 here but 1,000,000 in the original mode.
    if (g_area_level > 6) return completed ? 10000000 : 8000000;
    static constexpr u32 kSpecial[7] = {0, 0, 1000000, 2000000, 3000000, 4000000, 5000000};
    return g_area_level >= 0 ? kSpecial[g_area_level] : 0;
}

void boss_bonus_award() {
    player_add_score(&g_players[0], i32(boss_kill_bonus()));
    ++g_bosses_shot_down;
}

const BossItemTable g_boss_item_table = {
    {1, 1, 1, 1, 1, 2, 2, 2}, {1, 2, 2, 2, 0, 0, 0, 0}, {1, 1, 1, 2, 2, 0, 0, 0}, {1, 1, 1, 1, 1, 2, 0, 0},
    {1, 1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 2, 0, 0},
    {1, 1, 1, 2, 2, 0, 0, 0}, {1, 2, 2, 2, 0, 0, 0, 0},
};

void boss_item_drop(const LongVector* position, i32 world, const BossItemTable& table) {
    // A shown percent of 47 picks row 7: five items of kind 1, one of kind 2 and two empty places.
    // The kind goes into the top four bits of the item's parameter, so kind 2 is passed as
    // 0x20000000.
    for (u8 kind : table[g_encroachment_percent % 10]) {
        if (kind == 0) continue;
        if (world)
            item_drop_world(position, u32(kind) << 28, 0);
        else
            item_drop(position, u32(kind) << 28, 0);
    }
}

// ---- Model instances ----------------------------------------------------------

i32 model_instance_set_build(ModelInstance* instances, const BossModelRow* rows, i32 n) {
    for (i32 i = 0; i < n; ++i) {
        if (rows[i].file == 0) continue;
        // Entry n is word n + 1 of the file, as resource_entry counts.
        ModelData* model = rows[i].entry >= 0 ? model_in_file(rows[i].file, u32(rows[i].entry) + 1) : nullptr;
        if (model && model_instance_build(&instances[i], model, u32(rows[i].object))) continue;
        // Row i itself has no instance, so freeing starts at i - 1, and skipped rows are passed
        // over because nothing was built for them.
        for (i32 k = i - 1; k >= 0; --k)
            if (rows[k].file != 0) model_instance_free(&instances[k]);
        return 0;
    }
    return 1;
}

// ---- Debug overlay ------------------------------------------------------------

void boss_debug_header(CommandSlotArray* array) {
    debug_text("RUNNING COMMANDS: ");
    debug_int(command_slots_count_busy(array));
    debug_text("/");
    debug_int(array->count);
    debug_text("\n");
}
