/*
 * Checks the frame pacing call against a fake clock, and the listed heap against its own linked
 * list. In the pacing tests a negative argument reads elapsed time, 1 measures the time since the
 * last count, and 0 or 3 also runs the callback. Both subjects keep their state in globals, so the
 * fixture, or the heap test's first line, resets it before anything is measured.
 */
#include <gtest/gtest.h>

#include <vector>
#include "host/arena.h"
#include "host/clock.h"
#include "host/ptr32.h"
#include "platform/app/app_frame.h"
#include "platform/heap_listed.h"
#include "platform/vblank.h"

namespace {

int g_runs = 0;
void counting_callback() { ++g_runs; }
void reentrant_callback() {
    ++g_runs;
    wait_vblank(0);  // the nested run returns at once
}

class Vblank : public ::testing::Test {
protected:
    void SetUp() override {
        vblank_note_program_start();
        g_vblank_started = 0;
        g_target_size = {320, 240};
        vblank_lock_create();
        g_runs = 0;
    }
    void TearDown() override {
        vblank_lock_delete();
        g_target_size = {};
    }
    // Fixture members are built before SetUp runs, so the program start noted there already comes
    // from this clock.
    host::FakeClock clock_{1000};
};

TEST_F(Vblank, CountsTimeFromTheTickCount) {
    vblank_note_program_start();
    clock_.advance_ms(1600);
    EXPECT_EQ(wait_vblank(-1), 100) << "16 ms units since program start";
    EXPECT_EQ(wait_vblank(0), 0) << "the first call starts the count";
    clock_.advance_ms(33);
    EXPECT_EQ(wait_vblank(1), 500) << "33 ms at 240 lines: 33 × 1000 / 66";
    g_target_size.height = 480;
    clock_.advance_ms(33);
    // Twice the lines halve the divisor: 33 × 1000 / 33.
    EXPECT_EQ(wait_vblank(1), 1000);
    g_target_size.height = 0;  // no display mode yet: counted as 240 lines
    clock_.advance_ms(33);
    EXPECT_EQ(wait_vblank(1), 500);
    // 1600 + 3 × 33 = 1699 ms have passed, and 1699 / 16 truncates to 106.
    EXPECT_EQ(wait_vblank(-1), 106) << "n < 0 leaves the count alone";
    EXPECT_EQ(wait_vblank(1), 0);
}

TEST_F(Vblank, CallbackRunsForZeroAndEachPacedFrame) {
    set_vblank_callback(counting_callback);
    wait_vblank(0);
    EXPECT_EQ(g_runs, 1);
    wait_vblank(1);
    EXPECT_EQ(g_runs, 1) << "n = 1 neither waits nor runs the callback";
    clock_.set_step_per_query(10'000);  // time moves while pacing looks at it
    wait_vblank(3);
    // One run from the earlier 0 call, plus one for each of the three paced frames.
    EXPECT_EQ(g_runs, 4);
    run_vblank_callback();
    EXPECT_EQ(g_runs, 5);
    vblank_lock_delete();
    run_vblank_callback();
    wait_vblank(0);
    EXPECT_EQ(g_runs, 5) << "nothing runs without the lock";
    vblank_lock_create();
    run_vblank_callback();
    EXPECT_EQ(g_runs, 5) << "creating the lock clears the callback";
}

TEST_F(Vblank, CallbackCallingWaitZeroRunsOnce) {
    set_vblank_callback(reentrant_callback);
    wait_vblank(0);
    // The callback counts before it calls back in, so a nested run would show here as 2 or more.
    EXPECT_EQ(g_runs, 1);
    EXPECT_EQ(g_vblank_busy, 0);
}

std::vector<void*> listed() {
    std::vector<void*> out;
    for (HeapListNode* n = g_heap_list; n; n = n->next) out.push_back(n->block);
    return out;
}

TEST(ListedHeap, BlocksAreZeroedListedNewestFirstAndFreedByAddress) {
    // Blocks left by an earlier test would upset the exact list comparisons below.
    heap_free_all_listed();
    auto* a = static_cast<u8*>(heap_alloc_listed(64));
    void* b = heap_alloc_listed(0);
    auto* c = static_cast<u8*>(heap_alloc_listed(4096));
    void* d = heap_alloc_listed(16);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_TRUE(fits32(c));
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(c[i], 0);
    EXPECT_EQ(listed(), (std::vector<void*>{d, c, b, a}));
    int not_listed = 0;
    heap_free_listed(&not_listed);
    EXPECT_EQ(listed(), (std::vector<void*>{d, c, b, a}));
    heap_free_listed(d);  // the head
    heap_free_listed(b);  // a middle block, the zero-size one
    EXPECT_EQ(listed(), (std::vector<void*>{c, a}));
    // Taken while c and a are still allocated, so freeing them must bring the figure strictly
    // down.
    std::size_t used = host::arena_used();
    heap_free_all_listed();
    EXPECT_EQ(g_heap_list, nullptr);
    EXPECT_LT(host::arena_used(), used);
    heap_free_block_table();
}

}  // namespace
