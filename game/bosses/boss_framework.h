// What every boss fight shares: the head of the boss record and the pointer
// to the current one, the task life cycle with its state loop, the command
// slots that run small programs beside the boss's main state, the fight
// timer of the area results, the encroachment rise while a boss fights, the
// kill bonus and the special mode's items, and the building of a boss's
// model instances.
//
// State functions and command handlers return 0 to be called again at once
// (after storing their successor), a positive value when done for the frame
// and a negative one when the boss fight is over.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/render/model.h"
#include "host/ptr32.h"
#include "host/types.h"

struct BossWork;
using BossState = i32(BossWork* boss);

// The head of every boss record; each boss's own fields follow it.
struct BossWork {
    Fn32<BossState> state;
    i32 position[3];  // world units
};
static_assert(sizeof(BossWork) == 16);

// The current boss record: set by every boss task when it allocates its
// record, never cleared (the record stays in the allocator's list).
extern Ptr32<BossWork> g_boss_work;

// ---- Command slots ------------------------------------------------------------

struct CommandSlot;
using CommandHandler = i32(CommandSlot* slot);
using CommandStop = void(CommandSlot* slot);

// One slot: its handler (0 = free), its stop handler (0 = none) and 120
// bytes that belong to the command that occupies it.
struct CommandSlot {
    Fn32<CommandHandler> handler;
    Fn32<CommandStop> stop;
    u8 data[120];
};
static_assert(sizeof(CommandSlot) == 128);

// A count, then count slots. Embedded in a boss record as a
// CommandSlotBlock of the boss's capacity.
struct CommandSlotArray {
    i32 count;
    CommandSlot* slot(i32 i) { return reinterpret_cast<CommandSlot*>(reinterpret_cast<u8*>(this) + 4) + i; }
};
template <i32 N>
struct CommandSlotBlock {
    i32 count;
    CommandSlot slots[N];
    CommandSlotArray* array() { return reinterpret_cast<CommandSlotArray*>(this); }
};
static_assert(sizeof(CommandSlotBlock<16>) == 4 + 16 * 128 && offsetof(CommandSlotBlock<16>, slots) == 4);

// Frees each of the count slots (the boss sets count first).
void command_slots_clear(CommandSlotArray* array);
// The lowest free slot; null when count is below 1 or every slot is taken.
CommandSlot* command_slot_find(CommandSlotArray* array);
// Calls the slot's stop handler (when set) and frees it; nothing for null.
void command_slot_stop(CommandSlot* slot);
// The busy slots (0 when count is below 1).
i32 command_slots_count_busy(CommandSlotArray* array);
// Runs every busy slot once, in slot order (the count read anew after each):
// a handler returning 0 is followed at once by the slot's handler word read
// anew. A slot taken during the run runs in this frame when it lies after
// the running one, else from the next frame.
void command_slots_run(CommandSlotArray* array);

// A command's fields after the two handler words, as its own struct.
template <class Fields>
Fields* command_fields(CommandSlot* slot) {
    static_assert(sizeof(Fields) <= sizeof(CommandSlot::data));
    return reinterpret_cast<Fields*>(slot->data);
}

// ---- Task life cycle ----------------------------------------------------------

// A boss's task: the record's size, its init (nonzero = failed), its first
// state and its frame step (nonzero = the fight is over).
struct BossTaskRow {
    u32 size;
    i32 (*init)(BossWork* boss);
    BossState* first_state;
    i32 (*frame)(BossWork* boss);
};
// Allocates the zero-filled record, publishes it in g_boss_work, runs init,
// stores the first state and then runs the frame step once a frame until it
// returns nonzero. The record stays. When the record cannot be allocated or
// init fails (damaged or missing boss data) the boss cannot start: see
// boss_start_failed.
void boss_task_run(const BossTaskRow& row);
// A boss that cannot start: one debug line, and the stage ends as its
// script ends a stage (g_stage_end_state = -1 unless the encroachment gauge
// ended the game), so the game goes on instead of waiting for a fight that
// never comes. The task then ends. When no data error has been shown since
// the stage's data was loaded, "BOSS CANNOT START" shows on the error frame
// (once in a run, as data in no file: data_file_error).
void boss_start_failed();
inline constexpr const char* kBossCannotStartMessage = "BOSS CANNOT START";
// The state loop of a frame step: the state function, again at once while
// it returns 0 (the state word read anew). Its last result.
i32 boss_state_loop(BossWork* boss);
// A state or command that hands over to itself for ever would hang the
// game inside one frame: after kBossLoopRounds rounds the loop ends the
// frame instead (the state loop as done for the frame), counts it in
// g_boss_runaway_loops and says so once on the debug output. True when
// `rounds` has reached the limit.
inline constexpr i32 kBossLoopRounds = 4096;
extern u32 g_boss_runaway_loops;
bool boss_loop_runaway(i32 rounds, const char* what);

// ---- Timer, encroachment, position --------------------------------------------

// The fight proper begins: g_boss_timer and the area results' boss time 0.
void boss_timer_start();
// The fight's time into the area results: min(g_boss_timer, 36,000) frames,
// 0 while the timer is stopped.
void boss_timer_record();
// 180 (original mode) or 360 (special mode) onto the encroachment target.
void boss_encroachment_tick();
// The current boss's position words (the head's).
const i32* boss_position_ptr();

// ---- Kill bonus and items -----------------------------------------------------

// The kill bonus by end flag, mode, area level and the game's completion.
u32 boss_kill_bonus();
// Adds it to player 1's score, and counts the boss as shot down.
void boss_bonus_award();
// The bosses shot down (their kill bonus awarded after the defeat
// presentation; a fight that timed out does not count) since the program
// started. The run summary reads it.
extern u32 g_bosses_shot_down;
// The special mode's eight items: the row of the table chosen by the shown
// encroachment percent modulo 10; world 1 drops at a world position, 0 at a
// playfield one.
using BossItemTable = u8[10][8];
extern const BossItemTable g_boss_item_table;
void boss_item_drop(const LongVector* position, i32 world, const BossItemTable& table = g_boss_item_table);

// ---- Model instances ----------------------------------------------------------

// A row of a boss's model set: resource file (0 = none), entry, object.
struct BossModelRow {
    i32 file;
    i32 entry;
    i32 object;
};
// Builds n instances from n rows; a row of file 0 is skipped. At the first
// failure frees the instances before it, last first, and returns 0; else 1.
i32 model_instance_set_build(ModelInstance* instances, const BossModelRow* rows, i32 n);

// ---- Debug overlay ------------------------------------------------------------

// "RUNNING COMMANDS: busy/count" (while a boss's debug flag is set).
void boss_debug_header(CommandSlotArray* array);
