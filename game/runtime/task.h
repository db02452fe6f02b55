// The cooperative task scheduler and the task table.
//
// All game logic runs in tasks: coroutines with a stack of their own, resumed
// at most once per game frame in priority order. A task gives control back by
// waiting frames (task_wait), from any depth of nested calls. Twenty slots,
// each with a 128 KiB work area from the low arena: the parameter block at its
// start (handed to the entry), the stack growing down from its end.
//
// Guarantees of one frame (task_run_all, then task_tidy):
// - tasks run in ascending priority key (class in the high byte, creation
//   order within the class), the order kept stable from frame to frame;
// - a task created with a positive id first runs in the next frame; one
//   created with a negative id runs later in the same pass when its active
//   entry lies after the creator's;
// - kills, suspends and resumes take effect at once for the pass in progress;
// - an entry that returns counts as its task killing itself; killed tasks are
//   never unwound, so nothing on a task stack may own a resource.
#pragma once
#include <cstddef>
#include "host/ptr32.h"
#include "host/types.h"

// An entry function: (parameter block, start argument).
using TaskEntry = void(void* params, u32 arg);

inline constexpr u32 kTaskSlotCount = 20;
inline constexpr u32 kTaskWorkSize = 131072;
inline constexpr u16 kTaskGuard = 0x9630;
inline constexpr u32 kTaskTableRows = 27;

// Slot flags.
inline constexpr u8 kTaskInUse = 0x01;
inline constexpr u8 kTaskKillRequested = 0x02;
inline constexpr u8 kTaskSkip = 0x04;
inline constexpr u8 kTaskNotStarted = 0x08;

// Selectors of task_kill, task_suspend and task_resume (besides a task id).
inline constexpr u32 kTaskSelAllOthers = 0x80000001;
inline constexpr u32 kTaskSelSelf = 0x80000002;
inline constexpr u32 kTaskSelSameId = 0x80000003;
inline constexpr u32 kTaskSelNonRoot = 0x80000004;

// The slot header lies directly below the work area with the guard word as
// its last field, so a stack that overruns its parameter block reaches the
// guard first.
struct TaskSlot {
    u8 flags;
    u8 pad0;
    u16 task_id;
    u16 priority_key;     // class << 8 | order within the class
    u16 wait_count;
    u16 suspend_count;
    u16 pad1;
    u32 saved_stack;      // context saved by the last wait, or the stack top
    u8 reserved[14];
    u16 guard;
    u8 work[kTaskWorkSize];
    u32 start_arg;
    u8 pad2[12];
};
static_assert(offsetof(TaskSlot, guard) + 2 == offsetof(TaskSlot, work));
static_assert(offsetof(TaskSlot, work) == 32);
static_assert(offsetof(TaskSlot, start_arg) == 32 + kTaskWorkSize);
static_assert(sizeof(TaskSlot) % 16 == 0);

struct TaskTableEntry {
    Fn32<TaskEntry> entry;
    u32 priority_class;
};
static_assert(sizeof(TaskTableEntry) == 8);

// The task ids: rows of the task table. The table itself names every
// subsystem, so the game's top floor fills it in at start-up
// (game/flow/task_table.cpp); it starts out empty here.
enum TaskId : i32 {
    kTaskNone = 0,               // row 0 is unused
    kTaskGameFlow = 1,           // root game flow
    kTaskAttract = 2,            // attract loop
    kTaskRankingDisplay = 3,     // ranking display
    kTaskDemoInput = 4,          // demo pad playback
    kTaskPlayerEntry = 5,        // join/continue controller and HUD
    kTaskStageHelper = 6,        // per-frame stage helper
    kTaskStageScript = 7,        // stage script
    kTaskLaunchCutscene = 8,     // 3D launch cut-scene
    kTaskPlayer = 9,             // player ship
    kTaskLaserVolley = 10,       // ends itself at once; nothing creates it
    kTaskWave = 11,              // one wave script (argument: the script)
    kTaskStageUpdate = 12,       // object runs and collision
    kTaskStageGrid = 13,         // wire-grid floor at the stage start, score pop-ups
    kTaskStageEvents = 14,       // stage events and stage objects
    kTaskStageEventsPools = 15,  // enemy and effect pools, stage events and objects
    kTaskStageTiles = 16,        // tile-map stage objects
    kTaskSelectScreen = 17,      // map and ship select
    kTaskCallScript = 18,        // task_call: stage-script steps, loading and interstitial screens
    kTaskEnding = 19,            // presentation screens
    kTaskCallScene = 20,         // task_call: backgrounds, boss tasks, scene steps
    kTaskCallOverlay = 21,       // task_call: card operations, prompts, result screens, overlays
    kTaskBgmChange = 22,         // music change after a fade-in; nothing creates it
    kTaskTransition = 23,        // screen transitions
    kTaskNextStageLoader = 24,   // resource loading for the next stage
    kTaskEmpty25 = 25,           // empty entry; nothing creates it
    kTaskEmpty26 = 26,           // empty entry; nothing creates it
};
static_assert(kTaskEmpty26 + 1 == kTaskTableRows);

// Filled in by the top floor at start-up. Tests may overwrite rows (save
// and restore them).
extern TaskTableEntry g_task_table[kTaskTableRows];

// The active list: after each tidy its non-null entries come first, sorted.
extern Ptr32<TaskSlot> g_task_active[kTaskSlotCount];
// Index into g_task_active of the task being run, -1 outside the run pass.
extern i32 g_task_current;

// The 20 slots (allocated from the low arena on first use).
TaskSlot* task_slots();

void task_system_init();
// Parameter block of the new task, or null when 20 tasks are active, no
// slot is free or the id has no table row. A negative id creates task |id|
// without the skip bit; a non-zero priority replaces the table's class.
void* task_create(i32 id, u32 arg, u32 priority);
// Only from inside a task: resumed after `frames` (mod 65,536; 0 = 65,536)
// frames. Outside a task it returns at once.
void task_wait(u32 frames);
i32 task_kill(u32 selector);
i32 task_suspend(u32 selector);
i32 task_resume(u32 selector);
i32 task_run_all();
i32 task_tidy();
// Entry of the kTaskCall* rows: calls function(params, 0).
void task_call(void* params, u32 function);
// The initial stack position of a slot: the end of its work area.
void* task_stack_top(void* params);

// Slot of the task being run, or null outside the run pass.
TaskSlot* task_current_slot();
