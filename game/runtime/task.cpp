/*
 * Runs the tasks as coroutines over a fixed pool of slots. task_create claims a slot and an entry
 * of g_task_active; task_run_all walks that list and switches to each task that is due, which
 * comes back by calling task_wait or by returning from its entry. task_tidy then frees the tasks
 * that ended themselves, sorts the list and clears skip bits. The two passes must alternate,
 * because a new task with the skip bit cannot run until a tidy has cleared it.
 */
#include "game/runtime/task.h"

#include <cstdlib>
#include <cstring>
#include "host/arena.h"
#include "host/context.h"
#include "host/debug.h"
#include "host/sanitizers.h"

#if defined(VT_ASAN)
#include <sanitizer/asan_interface.h>
#endif

TaskTableEntry g_task_table[kTaskTableRows];

Ptr32<TaskSlot> g_task_active[kTaskSlotCount];
i32 g_task_current = -1;

namespace {

// There is one saved context for each direction, enough for a single running task, so task_run_all
// must not be called from inside a task.
struct Scheduler {
    TaskSlot* slots = nullptr;
    u8 creation_counter = 0;           // never reset
    Ptr32<TaskSlot>* current_entry = nullptr;
    host::ContextSp scheduler_sp = 0;    // the run pass's resume point
    host::ContextSp task_sp_out = 0;     // where the leaving task was saved
    host::StackBounds scheduler_stack;   // learned by the task side
};

Scheduler s;

u8 task_class(const TaskSlot* t) { return u8(t->priority_key >> 8); }

host::StackBounds work_bounds(TaskSlot* t) { return {t->work, kTaskWorkSize}; }

// First code on a task's own stack.
[[noreturn]] void task_start() {
    // These bounds are handed back when the task leaves, by task_wait or by the exit below;
    // task_wait refreshes them after each resume.
    s.scheduler_stack = host::context_started();
    TaskSlot* t = task_current_slot();
    TaskEntry* entry = g_task_table[t->task_id].entry.get();
    if (entry) entry(t->work, t->start_arg);
    // An entry that returns kills its task: it must never be resumed into
    // its finished frame.
    t = task_current_slot();
    t->flags |= kTaskKillRequested | kTaskSkip;
    host::context_exit(s.scheduler_sp, s.scheduler_stack);
}

// Calls f(task) for every active task the selector picks; class 0 tasks are
// spared when the caller is a task of a non-zero class.
template <class F>
void for_selected(u32 selector, F&& f) {
    TaskSlot* caller = task_current_slot();
    // Outside the run pass there is no caller: class 0 tasks are then not spared, and the self and
    // same-id selectors match nothing.
    bool spare_root = caller && task_class(caller) != 0;
    for (u32 i = 0; i < kTaskSlotCount; ++i) {
        TaskSlot* t = g_task_active[i].get();
        if (!t) continue;
        bool spared = spare_root && task_class(t) == 0;
        bool hit = false;
        if (selector >= 1 && selector < kTaskTableRows) {
            hit = t->task_id == selector && t != caller && !spared;
        } else if (selector == kTaskSelAllOthers) {
            hit = t != caller && !spared;
        } else if (selector == kTaskSelSelf) {
            hit = caller && t == caller;
        } else if (selector == kTaskSelSameId) {
            hit = caller && t != caller && t->task_id == caller->task_id && !spared;
        } else if (selector == kTaskSelNonRoot) {
            hit = t != caller && task_class(t) != 0;
        }
        // A selector that fits no case, such as 0 or 27, leaves hit false. The walk goes by index,
        // so f may clear entry i.
        if (hit) f(t, i);
    }
}

}  // namespace

TaskSlot* task_slots() {
    if (!s.slots) {
        s.slots = static_cast<TaskSlot*>(host::arena_alloc(sizeof(TaskSlot) * kTaskSlotCount, 16));
        // Failure aborts here, so callers use the result without a null check.
        if (!s.slots) {
            host::debug_string("task: the low arena has no room for the task slots\n");
            std::abort();
        }
    }
    return s.slots;
}

TaskSlot* task_current_slot() {
    if (g_task_current < 0 || !s.current_entry) return nullptr;
    return s.current_entry->get();
}

void task_system_init() {
    TaskSlot* slots = task_slots();
    for (auto& a : g_task_active) a = nullptr;
    for (u32 i = 0; i < kTaskSlotCount; ++i) slots[i].flags = 0;
    g_task_current = -1;
    s.current_entry = nullptr;
}

void* task_stack_top(void* params) { return static_cast<u8*>(params) + kTaskWorkSize; }

void* task_create(i32 id, u32 arg, u32 priority) {
    // Widening to 64 bits before negating keeps the lowest i32 from overflowing; its magnitude
    // then fails the range check.
    u32 tid = id < 0 ? u32(-i64(id)) : u32(id);
    if (tid == 0 || tid >= kTaskTableRows) return nullptr;
    TaskSlot* slots = task_slots();
    Ptr32<TaskSlot>* entry = nullptr;
    for (auto& a : g_task_active) {
        if (!a) { entry = &a; break; }
    }
    if (!entry) return nullptr;
    TaskSlot* t = nullptr;
    for (u32 i = 0; i < kTaskSlotCount; ++i) {
        if (!(slots[i].flags & kTaskInUse)) { t = &slots[i]; break; }
    }
    if (!t) return nullptr;
#if defined(VT_ASAN)
    // A task killed while waiting left its frames' redzones behind.
    ASAN_UNPOISON_MEMORY_REGION(t->work, kTaskWorkSize);
#endif
    // The run pass decrements before it tests, so 1 makes the task due on the first pass that does
    // not skip it.
    t->wait_count = 1;
    t->suspend_count = 0;
    t->task_id = u16(tid);
    t->saved_stack = addr32(task_stack_top(t->work));
    u32 cls = priority != 0 ? priority : g_task_table[tid].priority_class;
    // Class 2 with the counter at 5 gives 0x0205, so the class outweighs the creation order when
    // keys are compared.
    t->priority_key = u16(((cls & 0xFF) << 8) | s.creation_counter);
    t->flags = kTaskInUse | kTaskNotStarted | (id >= 0 ? kTaskSkip : 0);
    t->guard = kTaskGuard;
    s.creation_counter = u8(s.creation_counter + 1);
    *entry = t;
    t->start_arg = arg;
    return t->work;
}

void task_wait(u32 frames) {
    TaskSlot* t = task_current_slot();
    if (!t) return;
    t->wait_count = u16(frames);
    // The run pass copies task_sp_out into this task's saved_stack. The call returns only when a
    // later pass switches back.
    s.scheduler_stack = host::context_switch(&s.task_sp_out, s.scheduler_sp, s.scheduler_stack);
}

i32 task_run_all() {
    for (u32 i = 0; i < kTaskSlotCount; ++i) {
        TaskSlot* t = g_task_active[i].get();
        // This test precedes the countdown, so a suspended task's remaining wait stands still.
        if (!t || (t->flags & kTaskSkip) || t->suspend_count != 0) continue;
        // After task_wait(2) the next pass leaves 1, and the one after reaches 0 and resumes the
        // task.
        t->wait_count = u16(t->wait_count - 1);
        if (t->wait_count != 0) continue;
        g_task_current = i32(i);
        s.current_entry = &g_task_active[i];
        host::ContextSp to = (t->flags & kTaskNotStarted)
                               ? host::context_prepare(task_stack_top(t->work), task_start)
                               : host::ContextSp(t->saved_stack);
        host::context_switch(&s.scheduler_sp, to, work_bounds(t));
        // The resume point: the task waited, or its entry returned.
        t->saved_stack = u32(s.task_sp_out);
        g_task_current = -1;
        s.current_entry = nullptr;
        t->flags &= u8(~kTaskNotStarted);
    }
    return 0;
}

i32 task_tidy() {
    TaskSlot* sorted[kTaskSlotCount];
    u32 n = 0;
    for (auto& a : g_task_active) {
        TaskSlot* t = a.get();
        if (!t) continue;
        // Tested before the skip bit is cleared below, so a task that ended itself is never
        // resumed.
        if (t->flags & kTaskKillRequested) {
            t->flags = 0;
            a = nullptr;
            continue;
        }
        if (t->suspend_count == 0) t->flags &= u8(~kTaskSkip);
        u32 j = n;
        // The strict comparison keeps tasks with equal keys in their list order.
        while (j > 0 && sorted[j - 1]->priority_key > t->priority_key) {
            sorted[j] = sorted[j - 1];
            --j;
        }
        sorted[j] = t;
        ++n;
    }
    for (u32 i = 0; i < kTaskSlotCount; ++i) g_task_active[i] = i < n ? sorted[i] : nullptr;
    int prev_class = -1;
    u8 rank = 0;
    for (u32 i = 0; i < n; ++i) {
        TaskSlot* t = sorted[i];
        // The entry cleared here stays as a gap that the run pass steps over and the next tidy
        // closes.
        if (t->guard != kTaskGuard) {
            // The game drops such a task without a word; debug builds say so.
#ifndef NDEBUG
            host::debug_printf("task %u: guard word overwritten, task dropped\n", t->task_id);
#endif
            t->flags = 0;
            g_task_active[i] = nullptr;
            continue;
        }
        u8 cls = task_class(t);
        if (cls != prev_class) {
            prev_class = cls;
            rank = 0;
        }
        // Renumbers within each class: keys 0x0105, 0x0109 and 0x0200 become 0x0100, 0x0101 and
        // 0x0200.
        t->priority_key = u16(((cls & 0x7F) << 8) | rank);
        rank = u8(rank + 1);
    }
    return i32(n);
}

i32 task_kill(u32 selector) {
    i32 count = 0;
    TaskSlot* caller = task_current_slot();
    for_selected(selector, [&](TaskSlot* t, u32 i) {
        if (t == caller) {
            // The caller is still running on this slot's stack, so the slot stays in use until
            // task_tidy; freeing it now would let task_create hand that stack to another task.
            t->flags |= kTaskKillRequested | kTaskSkip;
        } else {
            // Other tasks are not executing, so slot and entry are free at once, even for a
            // task_create later in the same pass.
            t->flags = 0;
            g_task_active[i] = nullptr;
        }
        ++count;
    });
    return count;
}

i32 task_suspend(u32 selector) {
    i32 count = 0;
    for_selected(selector, [&](TaskSlot* t, u32) {
        // Suspensions nest, and the result counts only tasks that were not yet suspended. A task
        // that suspends itself runs on until it next waits.
        if (t->suspend_count == 0) ++count;
        t->suspend_count = u16(t->suspend_count + 1);
    });
    return count;
}

i32 task_resume(u32 selector) {
    i32 count = 0;
    for_selected(selector, [&](TaskSlot* t, u32) {
        // Without this return, an unmatched resume would wrap the count to 65535.
        if (t->suspend_count == 0) return;
        t->suspend_count = u16(t->suspend_count - 1);
        if (t->suspend_count == 0) ++count;
    });
    return count;
}

void task_call(void* params, u32 function) {
    // The function arrives as a 32-bit word because it travels as the task's start argument; a
    // zero word makes the task end at once.
    Fn32<TaskEntry> f = Fn32<TaskEntry>::from_word(function);
    if (f) f(params, 0);
}
