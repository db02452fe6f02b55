// Also built into the ThreadSanitizer binary (tests/tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <vector>
#include "host/clock.h"
#include "host/thread.h"

using namespace host;

TEST(Events, AutoResetIsConsumedManualStays) {
    // The first argument chooses manual reset, the second whether the event starts signalled.
    Event* a = event_create(false, true);
    Event* m = event_create(true, true);
    EXPECT_EQ(event_wait(a, 0), 0u);
    EXPECT_EQ(event_wait(a, 0), kWaitTimeout);  // consumed
    EXPECT_EQ(event_wait(m, 0), 0u);
    EXPECT_EQ(event_wait(m, 0), 0u);            // stays until reset
    event_reset(m);
    EXPECT_EQ(event_wait(m, 5), kWaitTimeout);
    Event* both[2] = {m, a};
    EXPECT_EQ(event_wait_any(both, 2, 0), kWaitTimeout);
    event_set(a);
    EXPECT_EQ(event_wait_any(both, 2, 0), 1u);
    event_set(m);
    event_set(a);
    // The lowest signalled index is returned, and only that event counts as waited for; an
    // auto-reset event further on keeps its signal.
    EXPECT_EQ(event_wait_any(both, 2, 0), 0u);  // first signalled wins
    EXPECT_EQ(event_wait(a, 0), 0u);            // and the other stayed set
    EXPECT_EQ(event_wait_any(both, 0, 0), kWaitFailed);
    event_close(a);
    event_close(m);
}

namespace {
struct Pingpong {
    Event* go;
    Event* stop;
    std::atomic<int> rounds{0};
};

u32 pingpong_thread(void* p) {
    auto* s = static_cast<Pingpong*>(p);
    Event* ev[2] = {s->go, s->stop};
    for (;;) {
        u32 r = event_wait_any(ev, 2, kInfinite);
        // Index 1 is stop. The 7 is what the test later reads as the exit code.
        if (r == 1) return 7;
        ++s->rounds;
    }
}
}  // namespace

TEST(Threads, WaitSettledAndExitCode) {
    Pingpong s;
    s.go = event_create(false, false);
    s.stop = event_create(false, false);
    ThreadId id = 0;
    Thread* t = thread_start(pingpong_thread, &s, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(thread_id(t), id);
    EXPECT_NE(id, current_thread_id());
    for (int i = 1; i <= 50; ++i) {
        event_set(s.go);
        // Has to return only when the thread has taken the signal and finished its round, not
        // merely woken; otherwise the exact count on the next line would be a race.
        ASSERT_TRUE(event_wait_settled(s.go, 5000));
        EXPECT_EQ(s.rounds.load(), i);
    }
    EXPECT_EQ(thread_wait(t, 0), kWaitTimeout);
    event_set(s.stop);
    EXPECT_EQ(thread_wait(t, kInfinite), 0u);
    EXPECT_EQ(thread_exit_code(t), 7u);
    // Closed only after the wait, since the thread uses the events and the Pingpong on this stack
    // frame.
    thread_close(t);
    event_close(s.go);
    event_close(s.stop);
}

TEST(Threads, RecursiveLockNestsAndExcludes) {
    RecursiveLock lock;
    lock.enter();
    lock.enter();
    lock.leave();
    struct Args {
        RecursiveLock* lock;
        // Starts as true, so the check below also fails if the thread never ran.
        std::atomic<bool> got{true};
    } args{&lock};
    Thread* t = thread_start([](void* p) -> u32 {
        auto* a = static_cast<Args*>(p);
        a->got = a->lock->try_enter();
        return 0;
    }, &args);
    thread_wait(t, kInfinite);
    thread_close(t);
    // Two enters and one leave still leave one hold, so try_enter from another thread must fail.
    EXPECT_FALSE(args.got.load());  // still held once by this thread
    lock.leave();
    EXPECT_TRUE(lock.try_enter());
    lock.leave();
}

namespace {
struct QueueLog {
    std::vector<ThreadMessage> got;  // read only after the thread ended
    Event* ready;
    u32 timer_period = 0;
};

u32 queue_thread(void* p) {
    auto* log = static_cast<QueueLog*>(p);
    message_peek(nullptr, false);  // creates the queue
    u32 timer = log->timer_period ? timer_set(log->timer_period) : 0;
    // Signalled only once the queue and the timer exist. The test waits for this before it posts,
    // since posting to a thread without a queue fails, and before it moves the clock.
    event_set(log->ready);
    ThreadMessage m;
    // message_get returns false for the quit message, so that message ends the loop and is not
    // logged.
    while (message_get(&m)) {
        log->got.push_back(m);
        if (m.message == 1000 && timer) timer_kill(timer);
    }
    return 0;
}
}  // namespace

TEST(MessageQueues, PostedInOrderThenQuit) {
    QueueLog log;
    log.ready = event_create(false, false);
    ThreadId id;
    EXPECT_FALSE(message_post(12345678, 1));
    Thread* t = thread_start(queue_thread, &log, &id);
    event_wait(log.ready, kInfinite);
    EXPECT_TRUE(message_post(id, 1124, 0, 0));
    EXPECT_TRUE(message_post(id, 1126, 3, -5));
    EXPECT_TRUE(message_queue_wait_idle(id, 5000));
    EXPECT_TRUE(message_post(id, kQuitMessage));
    thread_wait(t, kInfinite);
    thread_close(t);
    ASSERT_EQ(log.got.size(), 2u);
    EXPECT_EQ(log.got[0].message, 1124u);
    EXPECT_EQ(log.got[1].wparam, 3u);
    EXPECT_EQ(log.got[1].lparam, -5);
    EXPECT_FALSE(message_post(id, 1));  // the queue ended with its thread
    event_close(log.ready);
}

TEST(MessageQueues, TimersFollowTheHostClock) {
    FakeClock clock(1000);
    QueueLog log;
    log.ready = event_create(false, false);
    log.timer_period = 500;
    ThreadId id;
    Thread* t = thread_start(queue_thread, &log, &id);
    event_wait(log.ready, kInfinite);
    // The thread must be back in its wait before the clock moves, so that each step is judged
    // separately. Set at 1000 with a period of 500, the timer is due at 1500: 499 ms bring
    // nothing, 1 ms more brings the first message.
    ASSERT_TRUE(message_queue_wait_idle(id, 5000));
    clock.advance_ms(499);
    ASSERT_TRUE(message_queue_wait_idle(id, 5000));
    clock.advance_ms(1);   // due: one timer message
    ASSERT_TRUE(message_queue_wait_idle(id, 5000));
    // From 1500 to 3500 the timer falls due at 2000, 2500, 3000 and 3500, yet these make a single
    // message.
    clock.advance_ms(2000);  // four periods late: still one pending message
    ASSERT_TRUE(message_queue_wait_idle(id, 5000));
    message_post(id, 1000);  // kills the timer
    ASSERT_TRUE(message_queue_wait_idle(id, 5000));
    clock.advance_ms(5000);
    ASSERT_TRUE(message_queue_wait_idle(id, 5000));
    message_post(id, kQuitMessage);
    thread_wait(t, kInfinite);
    thread_close(t);
    // Two timer messages and the 1000. The 5000 ms after the kill add nothing.
    ASSERT_EQ(log.got.size(), 3u);
    EXPECT_EQ(log.got[0].message, kTimerMessage);
    EXPECT_NE(log.got[0].wparam, 0u);
    EXPECT_EQ(log.got[1].message, kTimerMessage);
    EXPECT_EQ(log.got[2].message, 1000u);
    event_close(log.ready);
}
