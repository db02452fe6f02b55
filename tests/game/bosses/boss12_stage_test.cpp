// A fixture stage 12 played through the frame runner: the boss task starts,
// enters, fights, loses its core and its second form to scripted hit
// points, hands over to the defeat presentation and ends the stage when
// the presentation has signalled. A boss whose data is missing or damaged
// cannot start, and its stage ends instead of waiting for it.
#include <gtest/gtest.h>

#include <vector>
#include "game/bosses/stage12/boss12.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "game/stage/stage_script.h"
#include "host/debug.h"
#include "tests/support/boss2_fixture.h"
#include "tests/support/frame_runner.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/stage_scenario.h"
#include "tools/resource_writer.h"

namespace {

TEST(Boss12Stage, RunsFromItsEntryToTheEndOfTheStage) {
    g_boss_work = nullptr;
    test_support::ScenarioOptions options;
    options.stage_id = kStage12;
    options.stage_kinds = true;
    options.files = {{kBoss12ModelFile, test_support::boss2_fixture(kBoss12Models)}};
    options.boss = true;
    test_support::StageScenario scenario(options);
    test_support::FrameRunner runner;
    auto boss = [] { return reinterpret_cast<Boss12Work*>(g_boss_work.get()); };
    struct Seen {
        i32 appeared = -1, fight = -1, second_form = -1, defeat = -1, end = -1;
        u8 special_flag_in_fight = 0;
        size_t draws_before = 0, draws_after = 0;
    } seen;
    for (u32 f = 0; f < 4000 && seen.end < 0; ++f) {
        runner.run(1, [&](u32) {
            Boss12Work* b = boss();
            if (!b) return;
            Boss12Part& core = b->parts[kBoss12Core];
            if (b->attack_kind == kBoss12KindA && b->timer == 30) {
                g_area_level = 3;
                seen.special_flag_in_fight = g_special_boss_flag;
                core.hit_points = -1;  // the core breaks in the first attack
            }
            if (b->attack_kind == kBoss12KindSecondForm && b->timer == 30) core.hit_points = -1;
        });
        Boss12Work* b = boss();
        if (!b) continue;
        const size_t draws = runner.frames().back().draws.size();
        if (seen.appeared < 0 && b->body_drawn && b->work[0]) seen.appeared = i32(f), seen.draws_after = draws;
        if (seen.appeared < 0) seen.draws_before = draws;
        if (seen.fight < 0 && b->attack_kind == kBoss12KindA) seen.fight = i32(f);
        if (seen.second_form < 0 && b->attack_kind == kBoss12KindSecondForm) seen.second_form = i32(f);
        if (seen.defeat < 0 && b->attack_kind == kBoss12KindDefeat) {
            seen.defeat = i32(f);
            EXPECT_EQ(g_stage_end_state, 1);
            EXPECT_EQ(g_special_boss_flag, 0);
        }
        if (g_stage_end_state == -1) seen.end = i32(f);
    }
    ASSERT_GE(seen.appeared, 0);
    EXPECT_GT(seen.draws_after, seen.draws_before) << "the body is drawn from its appearance on";
    EXPECT_EQ(seen.fight - seen.appeared, 271) << "the entry lasts 511 frames, the boss appears at 240";
    EXPECT_EQ(seen.special_flag_in_fight, 1);
    EXPECT_EQ(seen.second_form - seen.fight, 30);
    EXPECT_EQ(seen.defeat - seen.second_form, 30);
    EXPECT_EQ(seen.end - seen.defeat, 120 + 183 + 240) << "the presentation signals on its frame 182";
    EXPECT_EQ(g_players[0].score, 500000u) << "the kill bonus of area level 3";
}

// Damaged or missing boss data: the boss's models cannot be built, so its
// task ends at once; one line says so and the stage ends in that frame, as
// its script would end it, so the game goes on. So does a boss whose record
// finds no memory.
TEST(Boss12Stage, ThatCannotStartEndsItsStage) {
    // The sample folder's first com/boss2.bin: a texture pack of one small
    // image, no models (56 bytes).
    tools::TimImage image;
    image.mode = 2;
    image.pixels = {.x = 1016, .y = 504, .w = 4, .h = 2, .data = std::vector<u16>(8, 0x8009), .length = {}};
    const std::vector<u8> plain_pack = tools::PackBuilder().image_list({image}).end().bytes();
    ASSERT_EQ(plain_pack.size(), 56u);
    struct Case {
        const char* what;
        std::vector<std::pair<i32, std::vector<u8>>> files;
        bool no_memory = false;
    };
    const Case cases[] = {
        {"a texture pack in its place", {{kBoss12ModelFile, plain_pack}}},
        {"a short file", {{kBoss12ModelFile, std::vector<u8>(8, 0xFF)}}},
        {"no file", {}},
        {"no memory for the record", {{kBoss12ModelFile, test_support::boss2_fixture(kBoss12Models)}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_boss_work = nullptr;
        test_support::ScenarioOptions options;
        options.stage_id = kStage12;
        options.stage_kinds = true;
        options.files = c.files;
        options.boss = true;
        test_support::StageScenario scenario(options);
        test_support::FrameRunner runner;
        host::DebugCapture log;
        i32 start = -1, end = -1;
        for (i32 f = 0; f < 60 && end < 0; ++f) {
            // The boss task's first frame: its record is the frame's first block.
            if (c.no_memory && start >= 0 && f == start + i32(options.spawn_frame) + 1) {
                test_support::g_alloc_successes = 0;
                test_support::g_alloc_failures = 1;
            }
            runner.run(1);
            if (start < 0 && g_stage_end_state == 0) start = f;
            if (start >= 0 && g_stage_end_state == -1) end = f;
        }
        ASSERT_GE(start, 0) << "the stage runs";
        EXPECT_GE(end, 0) << "the stage ends";
        EXPECT_LE(end - start, i32(options.spawn_frame) + 1) << "as soon as the boss fails";
        EXPECT_EQ(log.count("the boss cannot start"), 1) << log.text();
        bool boss_task = false;
        for (u32 i = 0; i < kTaskSlotCount; ++i) {
            const TaskSlot& t = task_slots()[i];
            boss_task = boss_task || ((t.flags & kTaskInUse) && t.task_id == kTaskCallScene);
        }
        EXPECT_FALSE(boss_task) << "the boss task has ended";
        test_support::g_alloc_failures = 0;
    }
}

}  // namespace
