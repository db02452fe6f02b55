// Threads, events, recursive locks and thread message queues with timers:
// our stand-in for the kernel's thread services and for posted thread
// messages.
//
// Events are manual- or auto-reset. A wait takes one event or several
// (returning the index of the first signalled one) with a timeout in
// milliseconds of real time; kInfinite waits without limit. An auto-reset
// event is consumed by the wait that returns it.
//
// A thread gets a message queue the first time it calls message_peek or
// message_get; from then on other threads can post to it by thread id.
// Periodic timers belong to the calling thread's queue and produce
// WM_TIMER-style messages (kTimerMessage, wparam = timer id) when the queue
// is otherwise empty, one pending per timer, measured on host::tick_count()
// (so a FakeClock drives them in tests).
//
// Test helpers let a test wait until another thread has drained its work
// (event_wait_settled, message_queue_wait_idle) instead of sleeping.
#pragma once
#include "host/types.h"

namespace host {

inline constexpr u32 kInfinite = 0xFFFFFFFFu;
inline constexpr u32 kWaitTimeout = 258;
inline constexpr u32 kWaitFailed = 0xFFFFFFFFu;

// ---- Events --------------------------------------------------------------
struct Event;
Event* event_create(bool manual_reset, bool initially_set);
// Destroys the event; no thread may be waiting on it. Null is ignored.
void event_close(Event* e);
void event_set(Event* e);
void event_reset(Event* e);
// 0 when signalled, kWaitTimeout when the time ran out, kWaitFailed for a
// null event.
u32 event_wait(Event* e, u32 timeout_ms);
// Index (0..count-1) of the first signalled event, kWaitTimeout, or
// kWaitFailed for bad arguments.
u32 event_wait_any(Event* const* events, u32 count, u32 timeout_ms);
// Tests: true once the event is clear and some thread is blocked in a wait
// that includes it (the waiter has consumed the signal and gone back to
// waiting); false when that did not happen within timeout_ms.
bool event_wait_settled(Event* e, u32 timeout_ms);

// ---- Recursive lock (critical section) ----------------------------------
class RecursiveLock {
public:
    RecursiveLock();
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;
    void enter();
    bool try_enter();
    void leave();

private:
    struct Impl;
    Impl* impl_;
};

// Scope guard for a RecursiveLock.
class LockGuard {
public:
    explicit LockGuard(RecursiveLock& l) : l_(l) { l_.enter(); }
    ~LockGuard() { l_.leave(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    RecursiveLock& l_;
};

// ---- Threads -------------------------------------------------------------
using ThreadId = u32;
using ThreadProc = u32 (*)(void* param);
struct Thread;

// Starts proc(param) on a new thread. Null on failure. The id is written
// through id_out when it is not null.
Thread* thread_start(ThreadProc proc, void* param, ThreadId* id_out = nullptr);
ThreadId thread_id(const Thread* t);
// 0 when the thread has ended, kWaitTimeout otherwise (kWaitFailed: null).
u32 thread_wait(Thread* t, u32 timeout_ms);
// The thread's result; only meaningful once it has ended.
u32 thread_exit_code(const Thread* t);
// Releases the handle. A thread still running is left to finish on its own.
void thread_close(Thread* t);
ThreadId current_thread_id();

// ---- Thread message queues -----------------------------------------------
inline constexpr u32 kTimerMessage = 0x0113;  // WM_TIMER
inline constexpr u32 kQuitMessage = 0x0012;   // WM_QUIT

struct ThreadMessage {
    u32 message = 0;
    u32 wparam = 0;
    i64 lparam = 0;
};

// Posts to the queue of thread `to`; false when that thread has no queue.
bool message_post(ThreadId to, u32 message, u32 wparam = 0, i64 lparam = 0);
// The calling thread's queue (created on first use). peek never blocks and,
// with remove false, leaves the message queued. get blocks until a message
// (or a due timer) arrives and returns false for kQuitMessage.
bool message_peek(ThreadMessage* out, bool remove);
bool message_get(ThreadMessage* out);
// Removes the calling thread's queue (at thread end); posts then fail.
void message_queue_destroy();
// Periodic timer on the calling thread's queue; returns its id (never 0).
u32 timer_set(u32 period_ms);
void timer_kill(u32 id);
// Tests: true once thread `t`'s queue is empty, none of its timers is due
// and the thread is blocked in message_get; false after timeout_ms.
bool message_queue_wait_idle(ThreadId t, u32 timeout_ms);

}  // namespace host
