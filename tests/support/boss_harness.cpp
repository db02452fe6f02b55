/*
 * Drives a boss record through its task row: start allocates the record and calls init, boss_step
 * calls the row's frame function, and stop releases and frees the record. run puts that step
 * between the shape buffer's reset and the two pools, and the waiting and gauge helpers are built
 * on run. Once over_ is set the boss's steps cease while the pools keep running.
 */
#include "tests/support/boss_harness.h"

#include <algorithm>
#include <cstring>
#include "tests/support/target_checks.h"

#include "game/play/gauges/encroachment.h"
#include "game/play/pools/effect_pool.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"

namespace test_support {

void BossHarness::SetUp() {
    KindHarness::SetUp();
    g_stage_end_state = 0;
    g_end_flag = 0;
    g_boss_timer = -1;
    g_special_boss_flag = 0;
}

void BossHarness::TearDown() {
    stop();
    g_stage_end_state = -1;
    g_boss_timer = -1;
    g_special_boss_flag = 0;
    KindHarness::TearDown();
}

BossWork* BossHarness::start(const BossUnderTest& boss, BossState* state) {
    stop();
    // The row's size is in bytes and the allocator takes words, so it rounds up: 10 bytes ask for
    // 3 words.
    auto* b = static_cast<BossWork*>(mem_alloc_words((boss.task.size + 3) / 4));
    EXPECT_NE(b, nullptr) << "no record for the boss";
    if (!b) return nullptr;
    under_test_ = boss;
    boss_ = b;
    over_ = false;
    g_boss_work = b;
    if (boss.task.init(b) != 0) {
        ADD_FAILURE() << "the boss's init failed";
        mem_free(b);
        boss_ = nullptr;
        return nullptr;
    }
    // Set after init, so the state named by the test replaces whatever init stored.
    b->state = state ? state : boss.task.first_state;
    return b;
}

void BossHarness::boss_step() {
    const u32 runaways = g_boss_runaway_loops;
    const u32 before = g_shape_buffer.used;
    if (boss_ && !over_) over_ = under_test_.task.frame(boss_) != 0;
    // The boss's own entries: those its frame step appended.
    boss_shapes_ = {};
    // The boss's slice runs from the old fill level to the new one: with 40 bytes used before and
    // 100 after, 60 are copied to the front. The clamp keeps the read inside the buffer.
    const u32 used = std::min<u32>(g_shape_buffer.used, kShapeBufferSize);
    if (used > before) std::memcpy(boss_shapes_.bytes, g_shape_buffer.bytes + before, used - before);
    boss_shapes_.used = used > before ? used - before : 0;
    if (g_boss_runaway_loops != runaways) {
        ADD_FAILURE() << "a boss state or command handed over to itself " << kBossLoopRounds
                      << " times in one frame (a state that never moves on); the boss stops here";
        // Later frames then skip the boss's step, so a looping boss is reported once.
        over_ = true;
    }
}

void BossHarness::run(u32 n) {
    for (u32 i = 0; i < n; ++i) {
        shape_buffer_reset();
        boss_step();
        effect_pool_run();  // the defeat presentation among them
        frame();
    }
}

void BossHarness::run_objects() {
    boss_step();
    KindHarness::run_objects();
}

u32 BossHarness::run_until(const std::function<bool()>& done, u32 limit, const char* what) {
    // The condition is tested only after a frame, so one that already holds still costs a frame
    // and returns 1.
    for (u32 n = 1; n <= limit; ++n) {
        run();
        if (done()) return n;
    }
    ADD_FAILURE() << what << " never came within " << limit << " frames";
    return limit;
}

u32 BossHarness::run_until_state(BossState* state, u32 limit) {
    return run_until([&] { return boss_ && boss_->state == state; }, limit, "the boss's awaited state");
}

i32 BossHarness::gauge_rise(u32 n) {
    const i32 before = g_encroachment_target;
    run(n);
    return g_encroachment_target - before;
}

void BossHarness::expect_gauge_rise_while_fighting(const std::string& boss, const std::function<void()>& start_fight) {
    for (const u8 mode : {kGameModeOriginal, kGameModeSpecial}) {
        const std::string what = boss + ", mode " + std::to_string(mode);
        g_game_mode = mode;
        start_fight();
        run();
        // Ten frames at 360 or 180 each; the single frame run before them is not measured.
        EXPECT_EQ(gauge_rise(10), mode == kGameModeSpecial ? 3600 : 1800) << what;
        g_stage_end_state = 1;
        EXPECT_EQ(gauge_rise(10), 0) << what << ", the stage ending";
        g_stage_end_state = 0;
        stop();
    }
    g_game_mode = kGameModeOriginal;
}

bool BossHarness::boss_submitted(const CollisionShape* shape) const { return shape_submitted(boss_shapes_, shape); }

void BossHarness::stop() {
    if (!boss_) return;
    // The release function reads the record to find what init built, so it must come before
    // mem_free.
    if (under_test_.release) under_test_.release(boss_);
    mem_free(boss_);
    boss_ = nullptr;
    over_ = false;
}

}  // namespace test_support
