/*
 * Runs threads that report their end, events that threads can block on, and a message queue with
 * timers per thread. Event and thread state changes under one global lock, and the change is then
 * broadcast so that blocked waits test their own condition again. Queues live in a map keyed by
 * thread id, each with its own lock and condition; the map's lock is released before a queue's
 * lock is taken. Posted messages and due timers reach the owner through one routine, used by both
 * peek and get. A started thread drops its queue before it reports itself done, so posts to it
 * fail once a wait on it has succeeded.
 */
#include "host/thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include "host/clock.h"

namespace host {
namespace {

using SteadyClock = std::chrono::steady_clock;

// One lock and one condition for every event and thread handle: waits on
// several events then need no per-event registration, and the few threads
// of the program make the shared wake-ups cheap.
std::mutex g_sync;
std::condition_variable g_sync_cv;

std::atomic<ThreadId> g_next_thread_id{1};
// 0 means no id has been given yet; ids start at 1 and are handed out on first use or by
// thread_start.
thread_local ThreadId t_thread_id = 0;

SteadyClock::time_point deadline_after(u32 ms) {
    return SteadyClock::now() + std::chrono::milliseconds(ms);
}

}  // namespace

// ---- Events --------------------------------------------------------------

struct Event {
    bool manual = false;
    bool signalled = false;
    int waiters = 0;  // threads blocked in a wait that includes this event
};

Event* event_create(bool manual_reset, bool initially_set) {
    Event* e = new Event;
    e->manual = manual_reset;
    e->signalled = initially_set;
    return e;
}

void event_close(Event* e) {
    if (!e) return;
    std::lock_guard<std::mutex> g(g_sync);
    delete e;
}

void event_set(Event* e) {
    if (!e) return;
    {
        std::lock_guard<std::mutex> g(g_sync);
        e->signalled = true;
    }
    // The condition is global, so this call no longer touches the event once the lock is released,
    // and a woken waiter may close it at once.
    g_sync_cv.notify_all();
}

void event_reset(Event* e) {
    if (!e) return;
    {
        std::lock_guard<std::mutex> g(g_sync);
        e->signalled = false;
    }
    // No event wait can succeed through a reset, but event_wait_settled needs the event clear and
    // may be blocked on just that.
    g_sync_cv.notify_all();
}

u32 event_wait(Event* e, u32 timeout_ms) {
    if (!e) return kWaitFailed;
    return event_wait_any(&e, 1, timeout_ms);
}

u32 event_wait_any(Event* const* events, u32 count, u32 timeout_ms) {
    if (!events || count == 0) return kWaitFailed;
    for (u32 i = 0; i < count; ++i)
        if (!events[i]) return kWaitFailed;

    std::unique_lock<std::mutex> lk(g_sync);
    // Runs with g_sync held. The lowest signalled index wins and only that event is consumed: with
    // 0 clear and auto-reset events 1 and 2 set, it returns 1 and leaves 2 set for a later wait.
    auto take = [&]() -> u32 {
        for (u32 i = 0; i < count; ++i) {
            if (events[i]->signalled) {
                if (!events[i]->manual) events[i]->signalled = false;
                return i;
            }
        }
        return kWaitTimeout;
    };
    u32 r = take();
    // A zero timeout is a pure poll and never counts as a waiter.
    if (r != kWaitTimeout || timeout_ms == 0) return r;

    for (u32 i = 0; i < count; ++i) ++events[i]->waiters;
    g_sync_cv.notify_all();  // a settle test may be watching for this
    const auto until = deadline_after(timeout_ms);
    for (;;) {
        if (timeout_ms == kInfinite) {
            g_sync_cv.wait(lk);
        } else if (g_sync_cv.wait_until(lk, until) == std::cv_status::timeout) {
            // One last look, since a signal may have arrived together with the timeout.
            r = take();
            break;
        }
        r = take();
        if (r != kWaitTimeout) break;
    }
    // Still under the lock that covered take(), so event_wait_settled cannot see a consumed signal
    // alongside a waiter that is already leaving.
    for (u32 i = 0; i < count; ++i) --events[i]->waiters;
    lk.unlock();
    g_sync_cv.notify_all();
    return r;
}

bool event_wait_settled(Event* e, u32 timeout_ms) {
    if (!e) return false;
    std::unique_lock<std::mutex> lk(g_sync);
    // A waiter stays counted while it has yet to wake, so the count alone proves nothing; the
    // cleared signal shows that the event has been dealt with.
    return g_sync_cv.wait_until(lk, deadline_after(timeout_ms),
                                [&] { return !e->signalled && e->waiters > 0; });
}

// ---- Recursive lock ------------------------------------------------------

struct RecursiveLock::Impl {
    std::recursive_mutex m;
};

RecursiveLock::RecursiveLock() : impl_(new Impl) {}
RecursiveLock::~RecursiveLock() { delete impl_; }
void RecursiveLock::enter() { impl_->m.lock(); }
// Also succeeds when the calling thread already holds the lock; each success needs its own
// leave().
bool RecursiveLock::try_enter() { return impl_->m.try_lock(); }
void RecursiveLock::leave() { impl_->m.unlock(); }

// ---- Threads -------------------------------------------------------------

struct Thread {
    std::thread th;
    ThreadId id = 0;
    bool done = false;    // guarded by g_sync
    bool closed = false;  // guarded by g_sync: the handle was released first
    u32 code = 0;
};

ThreadId current_thread_id() {
    if (t_thread_id == 0) t_thread_id = g_next_thread_id.fetch_add(1);
    return t_thread_id;
}

Thread* thread_start(ThreadProc proc, void* param, ThreadId* id_out) {
    if (!proc) return nullptr;
    Thread* t = new Thread;
    // Assigned before the thread starts, so the new thread and the caller agree on the id from the
    // outset.
    t->id = g_next_thread_id.fetch_add(1);
    try {
        t->th = std::thread([t, proc, param] {
            t_thread_id = t->id;
            u32 code = proc(param);
            message_queue_destroy();
            bool free_it;
            {
                std::lock_guard<std::mutex> g(g_sync);
                t->code = code;
                t->done = true;
                // Decided under the same lock as done, so exactly one side deletes the Thread:
                // this one if the handle was closed earlier, otherwise thread_close.
                free_it = t->closed;
            }
            g_sync_cv.notify_all();
            if (free_it) delete t;
        });
    } catch (...) {
        delete t;
        return nullptr;
    }
    if (id_out) *id_out = t->id;
    return t;
}

ThreadId thread_id(const Thread* t) { return t ? t->id : 0; }

u32 thread_wait(Thread* t, u32 timeout_ms) {
    if (!t) return kWaitFailed;
    std::unique_lock<std::mutex> lk(g_sync);
    if (timeout_ms == kInfinite) {
        g_sync_cv.wait(lk, [&] { return t->done; });
        return 0;
    }
    return g_sync_cv.wait_until(lk, deadline_after(timeout_ms), [&] { return t->done; }) ? 0 : kWaitTimeout;
}

u32 thread_exit_code(const Thread* t) {
    if (!t) return 0;
    std::lock_guard<std::mutex> g(g_sync);
    return t->code;
}

void thread_close(Thread* t) {
    if (!t) return;
    {
        std::lock_guard<std::mutex> g(g_sync);
        if (!t->done) {
            // The running thread will delete this object itself, and destroying a std::thread that
            // is still joinable would terminate the program.
            t->th.detach();
            t->closed = true;
            return;
        }
    }
    // done is set shortly before the thread function returns; joining waits for that remainder,
    // which still uses the object.
    if (t->th.joinable()) t->th.join();
    delete t;
}

// ---- Thread message queues -----------------------------------------------

namespace {

struct Timer {
    u32 id;
    u32 period;
    u32 due;  // tick count
};

struct Queue {
    std::mutex m;
    std::condition_variable cv;
    std::deque<ThreadMessage> messages;
    std::vector<Timer> timers;
    // True while the owner is blocked in message_get; guarded by m, and read by
    // message_queue_wait_idle.
    bool owner_waiting = false;
};

std::mutex g_queues_lock;
std::map<ThreadId, std::shared_ptr<Queue>> g_queues;
std::atomic<u32> g_next_timer_id{1};

std::shared_ptr<Queue> find_queue(ThreadId id) {
    std::lock_guard<std::mutex> g(g_queues_lock);
    auto it = g_queues.find(id);
    return it == g_queues.end() ? nullptr : it->second;
}

// Creates the queue if there is none, so timer_set and timer_kill also open the calling thread to
// posts.
std::shared_ptr<Queue> own_queue() {
    ThreadId id = current_thread_id();
    std::lock_guard<std::mutex> g(g_queues_lock);
    auto& q = g_queues[id];
    if (!q) q = std::make_shared<Queue>();
    return q;
}

// The signed difference survives the tick count wrapping: now 5 and when 0xFFFFFFFE differ by 7,
// so it is due. The two must lie less than 2^31 ms apart.
bool due(u32 now, u32 when) { return i32(now - when) >= 0; }

// The first due timer, or null. Caller holds q.m.
Timer* due_timer(Queue& q, u32 now) {
    for (Timer& t : q.timers)
        if (due(now, t.due)) return &t;
    return nullptr;
}

// Takes the next message; caller holds q.m.
bool take_message(Queue& q, ThreadMessage* out, bool remove) {
    if (!q.messages.empty()) {
        *out = q.messages.front();
        if (remove) q.messages.pop_front();
        return true;
    }
    u32 now = tick_count();
    if (Timer* t = due_timer(q, now)) {
        *out = ThreadMessage{kTimerMessage, t->id, 0};
        // The next period counts from now, so missed periods collapse into one message: period
        // 100, due at 1000 and taken at 1350 gives 1450 next. A peek without removal leaves the
        // timer due.
        if (remove) t->due = now + t->period;
        return true;
    }
    return false;
}

}  // namespace

bool message_post(ThreadId to, u32 message, u32 wparam, i64 lparam) {
    // The shared pointer keeps the queue alive through the post even if its owner destroys it
    // meanwhile.
    std::shared_ptr<Queue> q = find_queue(to);
    if (!q) return false;
    {
        std::lock_guard<std::mutex> g(q->m);
        q->messages.push_back(ThreadMessage{message, wparam, lparam});
    }
    q->cv.notify_all();
    return true;
}

bool message_peek(ThreadMessage* out, bool remove) {
    std::shared_ptr<Queue> q = own_queue();
    std::lock_guard<std::mutex> g(q->m);
    ThreadMessage m;
    if (!take_message(*q, &m, remove)) return false;
    if (out) *out = m;
    return true;
}

bool message_get(ThreadMessage* out) {
    std::shared_ptr<Queue> q = own_queue();
    std::unique_lock<std::mutex> lk(q->m);
    ThreadMessage m;
    while (!take_message(*q, &m, true)) {
        q->owner_waiting = true;
        // Owner and idle watcher share this condition; the watcher is told here that the owner
        // found nothing to take.
        q->cv.notify_all();
        if (q->timers.empty()) {
            q->cv.wait(lk);
        } else {
            // Timers run on the host clock, which a test may move at will:
            // recheck at least every 50 ms of real time.
            u32 now = tick_count();
            u32 wait_ms = 50;
            // A timer that came due since take_message looked gives a wait of 0, so the loop takes
            // it at once; otherwise the unsigned difference is right across a wrap too.
            for (const Timer& t : q->timers) wait_ms = std::min(wait_ms, due(now, t.due) ? 0u : t.due - now);
            q->cv.wait_for(lk, std::chrono::milliseconds(wait_ms));
        }
        q->owner_waiting = false;
    }
    if (out) *out = m;
    return m.message != kQuitMessage;
}

void message_queue_destroy() {
    std::lock_guard<std::mutex> g(g_queues_lock);
    g_queues.erase(current_thread_id());
}

u32 timer_set(u32 period_ms) {
    std::shared_ptr<Queue> q = own_queue();
    u32 id = g_next_timer_id.fetch_add(1);
    // The counter can wrap round to 0, which is never a valid id, so that value is skipped.
    if (id == 0) id = g_next_timer_id.fetch_add(1);
    std::lock_guard<std::mutex> g(q->m);
    q->timers.push_back(Timer{id, period_ms, tick_count() + period_ms});
    return id;
}

void timer_kill(u32 id) {
    std::shared_ptr<Queue> q = own_queue();
    std::lock_guard<std::mutex> g(q->m);
    // Searches the calling thread's queue alone; an id belonging to another thread, or an unknown
    // one, changes nothing.
    std::erase_if(q->timers, [id](const Timer& t) { return t.id == id; });
}

bool message_queue_wait_idle(ThreadId t, u32 timeout_ms) {
    const auto until = deadline_after(timeout_ms);
    std::shared_ptr<Queue> q;
    // The target may not have made its queue yet, and nothing signals its creation, so this polls
    // until the deadline.
    while (!(q = find_queue(t))) {
        if (SteadyClock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::unique_lock<std::mutex> lk(q->m);
    for (;;) {
        // owner_waiting stays true until the owner has woken, so pending messages and timers are
        // tested too; otherwise work just posted would pass for idle.
        if (q->owner_waiting && q->messages.empty() && !due_timer(*q, tick_count())) return true;
        if (SteadyClock::now() >= until) return false;
        q->cv.notify_all();  // let the owner recheck its timers against the clock
        q->cv.wait_for(lk, std::chrono::milliseconds(1));
    }
}

}  // namespace host
