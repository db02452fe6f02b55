/*
 * Drives the task scheduler one frame at a time and compares what the tasks did with what their
 * class, id sign and wait counts call for. The fixture points the table rows from 1 up at one
 * shared entry, which finds a test's closure through the parameter block. Those closures mostly
 * append names to a log that the test drains and compares. The table and the active list are
 * globals, so the fixture saves the table, resets the system around each test and puts the table
 * back. The last test runs without the fixture, on the real table entry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "game/runtime/task.h"

namespace {

using Body = std::function<void()>;

// Every row of the table runs the body whose address the test wrote into
// the parameter block.
void run_body(void* params, u32) {
    // The block holds a pointer to the closure, not the closure itself, so the closure must
    // outlive the task.
    Body* b;
    std::memcpy(&b, params, sizeof b);
    (*b)();
}

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_, g_task_table, sizeof saved_);
        // Row 0 keeps its own entry.
        for (u32 i = 1; i < kTaskTableRows; ++i) g_task_table[i].entry = run_body;
        task_system_init();
    }
    void TearDown() override {
        // Reset first, so that no task created under the replaced entries is left when the real
        // ones return.
        task_system_init();
        std::memcpy(g_task_table, saved_, sizeof saved_);
    }
    // Creates a task running `body` (kept alive by the fixture).
    void* spawn(i32 id, Body body, u32 priority = 0) {
        // Each closure has its own heap allocation, so the raw pointer held by a task stays valid
        // when the vector grows.
        bodies_.push_back(std::make_unique<Body>(std::move(body)));
        void* p = task_create(id, 0, priority);
        if (p) {
            Body* b = bodies_.back().get();
            // Writing after creation is early enough: even a negative id first runs later in the
            // pass, not inside task_create.
            std::memcpy(p, &b, sizeof b);
        }
        return p;
    }
    // A task that logs its name every frame, forever.
    void* looper(i32 id, std::string name, u32 priority = 0) {
        return spawn(id, [this, name] {
            for (;;) {
                log_.push_back(name);
                task_wait(1);
            }
        }, priority);
    }
    void frame() {
        task_run_all();
        task_tidy();
    }
    // Empties the log too, so each comparison covers just the frames since the previous one.
    std::vector<std::string> take() { return std::exchange(log_, {}); }

    std::vector<std::string> log_;
    std::vector<std::unique_ptr<Body>> bodies_;
    TaskTableEntry saved_[kTaskTableRows];
};

using V = std::vector<std::string>;

TEST_F(TaskTest, ClassesRunSortedAndStable) {
    looper(kTaskStageUpdate, "c14a");      // class 14
    looper(kTaskGameFlow, "root");       // class 0
    looper(kTaskTransition, "c126");      // class 126
    looper(kTaskStageUpdate, "c14b");
    looper(kTaskPlayerEntry, "c5");
    looper(kTaskAttract, "x", 14);      // explicit class 14, created last
    frame();  // created with positive ids: nothing runs in the frame of creation
    EXPECT_EQ(take(), V{});
    for (int f = 0; f < 3; ++f) {
        frame();
        EXPECT_EQ(take(), (V{"root", "c5", "c14a", "c14b", "x", "c126"})) << "frame " << f;
    }
    // A later task of class 14 lines up behind the older ones.
    looper(kTaskStageUpdate, "c14c");
    // The first frame skips the new task and the second runs it, hence 6 + 7 names.
    frame();
    frame();
    EXPECT_EQ(take(), (V{"root", "c5", "c14a", "c14b", "x", "c126",
                         "root", "c5", "c14a", "c14b", "x", "c14c", "c126"}));
}

TEST_F(TaskTest, CreationInsideThePass) {
    spawn(kTaskGameFlow, [this] {
        task_wait(1);
        // Both new tasks are class 5, behind the class 0 root that creates them, so the running
        // pass has yet to reach their place.
        spawn(kTaskPlayerEntry, [this] { for (;;) { log_.push_back("pos"); task_wait(1); } });
        spawn(-kTaskPlayerEntry, [this] { for (;;) { log_.push_back("neg"); task_wait(1); } });
        for (;;) { log_.push_back("root"); task_wait(1); }
    });
    frame();  // created: skipped
    frame();  // root starts and waits
    frame();  // root creates both: only the negative id runs in this pass
    EXPECT_EQ(take(), (V{"root", "neg"}));
    frame();
    EXPECT_EQ(take(), (V{"root", "pos", "neg"}));
}

// A wait of w resumes w frames later, except that 0 lasts 65536 frames. From frame 0, waits of 1,
// 3, 0 and 1 resume at 1, 4, 65540 and 65541, which is why the loop needs 70000 frames.
TEST_F(TaskTest, WaitCounts) {
    std::vector<int> resumed;
    int frame_no = 0;
    spawn(-kTaskGameFlow, [&] {
        for (u32 w : {1u, 3u, 0u, 1u}) {
            resumed.push_back(frame_no);
            task_wait(w);
        }
        resumed.push_back(frame_no);
        for (;;) task_wait(1);
    });
    for (frame_no = 0; frame_no < 70000; ++frame_no) frame();
    EXPECT_EQ(resumed, (std::vector<int>{0, 1, 4, 4 + 65536, 4 + 65537}));
}

TEST_F(TaskTest, SuspendedWaitIsFrozen) {
    int frame_no = 0;
    std::vector<int> resumed;
    spawn(-kTaskPlayer, [&] {
        for (;;) {
            resumed.push_back(frame_no);
            task_wait(4);
        }
    });
    frame_no = 0;
    frame();  // runs at 0, next at 4
    for (frame_no = 1; frame_no < 3; ++frame_no) frame();
    // The return value counts tasks newly suspended. The second call returns 0 but still deepens
    // the suspension, so two resumes are needed.
    EXPECT_EQ(task_suspend(kTaskPlayer), 1);
    EXPECT_EQ(task_suspend(kTaskPlayer), 0);  // already suspended
    for (; frame_no < 10; ++frame_no) frame();
    EXPECT_EQ(task_resume(kTaskPlayer), 0);  // 2 -> 1
    EXPECT_EQ(task_resume(kTaskPlayer), 1);  // 1 -> 0
    EXPECT_EQ(task_resume(kTaskPlayer), 0);  // not suspended
    // Frames 3 to 9 did not count. The remaining two run down in frames 10 and 11, so the task
    // resumes at 11.
    for (; frame_no < 13; ++frame_no) frame();
    // Two frames had run down before the suspend; two more remain after it.
    EXPECT_EQ(resumed, (std::vector<int>{0, 11}));
}

// Selector x caller class: which tasks each operation reaches, and the count.
TEST_F(TaskTest, SelectorMatrix) {
    struct Case {
        u32 caller_class;  // 0 root, 14 a class-14 task, 255 outside any task
        u32 selector;
        // Also the count expected from the first suspend and from the two resumes added together.
        i32 killed;
        V survivors;
    };
    // Population: root (id 1, class 0), two id-12 tasks (class 14, "a"
    // calls), one id-23 (class 126). The caller is "a" or "root".
    const std::vector<Case> cases = {
        {14, kTaskSelAllOthers, 2, {"root", "a"}},
        {0, kTaskSelAllOthers, 3, {"root"}},
        {255, kTaskSelAllOthers, 4, {}},
        {14, 12, 1, {"root", "a", "t"}},
        {14, 1, 0, {"root", "a", "b", "t"}},
        {0, 12, 2, {"root", "t"}},
        {14, kTaskSelSameId, 1, {"root", "a", "t"}},
        {255, kTaskSelSameId, 0, {"root", "a", "b", "t"}},
        {255, kTaskSelSelf, 0, {"root", "a", "b", "t"}},
        {14, kTaskSelNonRoot, 2, {"root", "a"}},
        {0, kTaskSelNonRoot, 3, {"root"}},
        {14, kTaskSelSelf, 1, {"root", "b", "t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "class " << c.caller_class << " selector " << std::hex << c.selector);
        task_system_init();
        i32 killed = -1, suspended = -1, resumed = -1, suspended_again = -1;
        // Suspends and resumes balance before the kill, so the survivors depend on the kill alone.
        auto op = [&] {
            suspended = task_suspend(c.selector);
            suspended_again = task_suspend(c.selector);
            resumed = task_resume(c.selector);  // 2 -> 1: nothing reaches 0
            resumed += task_resume(c.selector);
            killed = task_kill(c.selector);
        };
        auto named = [&](std::string n, bool caller) {
            // The closure keeps its own caller flag and clears it after use, so the operations run
            // once.
            return [this, n, caller, &op]() mutable {
                for (;;) {
                    if (caller) { op(); caller = false; }
                    log_.push_back(n);
                    task_wait(1);
                }
            };
        };
        spawn(kTaskGameFlow, named("root", c.caller_class == 0));
        spawn(kTaskStageUpdate, named("a", c.caller_class == 14));
        spawn(kTaskStageUpdate, named("b", false));
        spawn(kTaskTransition, named("t", false));
        frame();
        if (c.caller_class == 255) op();
        frame();
        // Names logged in the frame of the kill are dropped, since a task ahead of the caller may
        // have logged before it died. The next frame shows the true survivors.
        take();
        frame();
        EXPECT_EQ(take(), c.survivors);
        EXPECT_EQ(killed, c.killed);
        EXPECT_EQ(suspended, c.killed);
        EXPECT_EQ(suspended_again, 0);
        EXPECT_EQ(resumed, c.killed);
    }
}

TEST_F(TaskTest, KilledBeforeItsTurnDoesNotRun) {
    looper(kTaskGameFlow, "root");
    // Class 14 runs before class 126, so the kill lands in the same pass, before the victim has
    // ever run.
    spawn(kTaskStageUpdate, [this] { task_kill(kTaskTransition); for (;;) { log_.push_back("killer"); task_wait(1); } });
    looper(kTaskTransition, "late");
    frame();
    frame();
    EXPECT_EQ(take(), (V{"root", "killer"}));
}

// Recursion with locals of every kind across waits while other tasks run
// with their own deep stacks.
int deep(int depth, float f, std::vector<int>* out) {
    // Volatile forces real stack reads after the wait, so an overwritten stack shows up in the
    // sum.
    volatile u8 big[2048];
    for (int i = 0; i < 2048; ++i) big[i] = u8(i * depth);
    float g = f * 1.5f;
    double d = depth * 0.25;
    if (depth == 0) {
        // Only the innermost call waits, so all outer frames are live while other tasks run.
        task_wait(2);
        out->push_back(-1);
        return 0;
    }
    int r = deep(depth - 1, g, out);
    int sum = 0;
    for (int i = 0; i < 2048; ++i) sum += big[i];
    int expect = 0;
    for (int i = 0; i < 2048; ++i) expect += u8(i * depth);
    // Logged while unwinding: -1 first, then 1, 2 and so on up to the starting depth, which puts
    // value i at index i.
    out->push_back(sum == expect && g == f * 1.5f && d == depth * 0.25 ? depth : -1000);
    return r + 1;
}

TEST_F(TaskTest, WaitDeepInRecursion) {
    std::vector<int> a, b;
    int ra = -1, rb = -1;
    // One task ends by killing itself and waiting, the other by returning from its entry. Both
    // must free their slots.
    spawn(-kTaskStageUpdate, [&] { ra = deep(20, 1.0f, &a); task_kill(kTaskSelSelf); task_wait(1); });
    spawn(-kTaskStageUpdate, [&] { rb = deep(30, 3.0f, &b); });  // this entry returns
    looper(-kTaskTransition, "other");
    for (int f = 0; f < 5; ++f) frame();
    EXPECT_EQ(ra, 20);
    EXPECT_EQ(rb, 30);
    ASSERT_EQ(a.size(), 21u);
    ASSERT_EQ(b.size(), 31u);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(a[i], i);
    for (int i = 1; i <= 30; ++i) EXPECT_EQ(b[i], i);
    // Both finished tasks are gone; their slots are free again.
    int active = 0;
    for (auto& e : g_task_active) active += e ? 1 : 0;
    EXPECT_EQ(active, 1);
}

TEST_F(TaskTest, BrokenGuardRemovedAtNextTidy) {
    void* p = looper(kTaskStageUpdate, "broken");
    looper(kTaskStageUpdate, "fine");
    frame();
    frame();
    EXPECT_EQ(take(), (V{"broken", "fine"}));
    // The parameter block is the slot's work member, so stepping back by its offset gives the
    // slot.
    TaskSlot* slot = reinterpret_cast<TaskSlot*>(static_cast<u8*>(p) - offsetof(TaskSlot, work));
    slot->guard = 0;
    frame();  // runs once more, then the tidy drops it
    frame();
    EXPECT_EQ(take(), (V{"broken", "fine", "fine"}));
    EXPECT_EQ(slot->flags, 0);
}

TEST_F(TaskTest, TwentyActiveTasksFillTheList) {
    for (int i = 0; i < 20; ++i) ASSERT_NE(looper(kTaskStageUpdate, "t"), nullptr);
    EXPECT_EQ(task_create(kTaskStageUpdate, 0, 0), nullptr);
    EXPECT_EQ(task_create(kTaskNone, 0, 0), nullptr);
    // With the list emptied, the next null can only come from the id being past the table, as the
    // valid id after it succeeds.
    task_system_init();
    EXPECT_EQ(task_create(kTaskTableRows, 0, 0), nullptr);
    EXPECT_NE(task_create(kTaskStageUpdate, 0, 0), nullptr);
}

TEST_F(TaskTest, SelfKillRunsToNextWaitThenFrees) {
    spawn(-kTaskStageUpdate, [this] {
        log_.push_back("before");
        // The kill counts the caller and returns to it; it is the following wait that never comes
        // back.
        EXPECT_EQ(task_kill(kTaskSelSelf), 1);
        log_.push_back("after");
        task_wait(1);
        log_.push_back("never");
    });
    frame();
    frame();
    EXPECT_EQ(take(), (V{"before", "after"}));
    EXPECT_FALSE(g_task_active[0]);
}

TEST_F(TaskTest, StackTopAndCall) {
    void* p = task_create(kTaskCallOverlay, 0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(task_stack_top(p), static_cast<u8*>(p) + kTaskWorkSize);
    EXPECT_EQ(task_slots()[0].saved_stack, addr32(task_stack_top(p)));
    // Priority 0 takes the class from the table row, and the key holds it above its low 8 bits.
    EXPECT_EQ(task_slots()[0].priority_key >> 8, 64);
}

}  // namespace

namespace {

TEST(TaskTable, TheLaserVolleyTaskEndsItselfAtOnce) {
    task_system_init();
    ASSERT_NE(task_create(kTaskLaserVolley, 0, 0), nullptr);
    EXPECT_TRUE(g_task_active[0]);
    // A positive id is skipped in its first frame, so the entry runs in the second.
    for (int frame = 0; frame < 2; ++frame) {  // freed as a self-kill is
        task_run_all();
        task_tidy();
    }
    EXPECT_FALSE(g_task_active[0]);
    task_system_init();
}

}  // namespace
