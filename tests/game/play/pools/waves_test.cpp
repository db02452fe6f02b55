// Wave scripts and enemy groups, run in their own tasks frame by frame.
#include <algorithm>
#include "host/arena.h"
#include "host/le_bytes.h"
#include "tests/support/frame_runner.h"
#include "tests/support/play_fixture.h"
#include "tools/model_writer.h"
#include "tools/wave_script.h"

namespace {

using namespace play_test;
using tools::WaveScript;

constexpr u16 kFixtureEnemy = 4096;  // the stage's first row
constexpr u16 kFixtureGenerator = 4097;

struct Spawn {
    u32 parameter;
    u32 frame;
    bool operator==(const Spawn&) const = default;
};
std::vector<Spawn> g_spawns;
u32 g_frame = 0;

// The fixture enemy: logs its spawn, reports its appearance, then idles.
i32 enemy_idle(void*) { return 0; }
i32 enemy_entry(void* record) {
    auto* e = static_cast<EnemyRecord*>(record);
    g_spawns.push_back({e->parameter, g_frame});
    enemy_appeared(e);
    e->state = enemy_idle;
    return 0;
}

// The fixture generator: idles until the test finishes it.
i32 generator_entry(void* record) {
    static_cast<EnemyRecord*>(record)->state = enemy_idle;
    return 0;
}

const EnemyTypeEntry kStageEnemies[] = {
    {enemy_entry, sizeof(EnemyRecord), 65536},
    {generator_entry, sizeof(EnemyRecord), 0},
};

class WaveTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        g_spawns.clear();
        g_frame = 0;
        g_enemy_type_lists[1] = {kStageEnemies, 2};
        stage(1);
    }
    void TearDown() override {
        for (void* p : placed_) host::arena_free(p);
        PlayTest::TearDown();
    }
    u32 place(const WaveScript& script) {
        void* p = tools::place_bytes(script.bytes());
        placed_.push_back(p);
        return addr32(p);
    }
    // A wave task as a stage script starts it: it runs from the next frame,
    // the frame of its time 0.
    void start(const WaveScript& script) { start_at(place(script)); }
    void start_at(u32 script) {
        ASSERT_NE(task_create(kTaskWave, script, 0), nullptr);
        task_tidy();
    }
    // One frame as the stage runs it: the wave tasks, then (in the stage
    // update's task) the enemies and the groups.
    void frame() {
        task_run_all();
        enemy_pool_run();
        enemy_groups_update();
        task_tidy();
        ++g_frame;
    }
    void frames(u32 n) {
        for (u32 i = 0; i < n; ++i) frame();
    }
    static u32 wave_tasks() {
        u32 n = 0;
        for (u32 i = 0; i < kTaskSlotCount; ++i) {
            const TaskSlot& s = task_slots()[i];
            if ((s.flags & kTaskInUse) && s.task_id == kTaskWave) ++n;
        }
        return n;
    }
    // Every live enemy, in heap order.
    static std::vector<EnemyRecord*> enemies() {
        std::vector<EnemyRecord*> out;
        i32 cursor = -1;
        while (EnemyRecord* e = enemy_iterate(&cursor))
            if (e->state) out.push_back(e);
        return out;
    }

private:
    std::vector<void*> placed_;
};

TEST_F(WaveTest, SpawnsFetchedAfterTheirTimeAreDropped) {
    start(WaveScript()
              .spawn_at_origin(5, kFixtureEnemy, 1)
              .wait(10)
              .spawn_at_origin(8, kFixtureEnemy, 2)    // passed during the wait
              .spawn_at_origin(10, kFixtureEnemy, 3)   // fetching resumes only after frame 10
              .spawn(11, kFixtureEnemy, 4, {100, 200, 300})
              .end());
    frames(20);
    EXPECT_EQ(g_spawns, (std::vector<Spawn>{{1, 5}, {4, 11}}));
    const std::vector<EnemyRecord*> live = enemies();
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[1]->position[2], 300);
    EXPECT_EQ(wave_tasks(), 0u) << "the task ends with nothing left";
}

TEST_F(WaveTest, SameTimeSpawnsComeInScriptOrder) {
    start(WaveScript()
              .spawn_at_origin(3, kFixtureEnemy, 1)
              .spawn_at_origin(3, kFixtureEnemy, 2)
              .spawn_at_origin(3, kFixtureEnemy, 3)
              .spawn_at_origin(-40, kFixtureEnemy, 4)  // on the stage clock
              .end());
    frames(3);
    g_stage_clock = 40;
    frames(2);
    EXPECT_EQ(g_spawns, (std::vector<Spawn>{{1, 3}, {2, 3}, {3, 3}, {4, 3}}));
}

TEST_F(WaveTest, AFullPendingListDelaysFetching) {
    // Thirteen spawns a frame apart: the thirteenth waits for the first
    // slot to free (frame 10) and is fetched in frame 11, in time for 22.
    WaveScript script;
    for (u32 i = 0; i < 13; ++i) script.spawn_at_origin(i16(10 + i), kFixtureEnemy, i);
    start(script.end());
    frames(30);
    ASSERT_EQ(g_spawns.size(), 13u);
    EXPECT_EQ(g_spawns[12], (Spawn{12, 22}));
    // Thirteen on one frame: the thirteenth is fetched after its time.
    g_spawns.clear();
    WaveScript same;
    for (u32 i = 0; i < 13; ++i) same.spawn_at_origin(5, kFixtureEnemy, i);
    start(same.end());
    frames(10);
    EXPECT_EQ(g_spawns.size(), 12u);
}

TEST_F(WaveTest, TierBlocksAreDecidedWhenFetched) {
    g_encroachment_tier = 2;
    g_encroachment_percent = 50;  // tier 0 when a wait refreshes it
    start(WaveScript()
              .tier_block(0x1).spawn_at_origin(20, kFixtureEnemy, 1).tier_block(0)
              .tier_block(0x4).spawn_at_origin(20, kFixtureEnemy, 2).tier_block(0)
              .wait(5)
              .tier_block(0x1).spawn_at_origin(20, kFixtureEnemy, 3).tier_block(0)
              .tier_block(0x6).spawn_at_origin(20, kFixtureEnemy, 4).end());
    frames(3);
    g_encroachment_tier = 1;  // too late for the blocks already fetched
    frames(30);
    EXPECT_EQ(g_spawns, (std::vector<Spawn>{{2, 20}, {3, 20}}));
    EXPECT_EQ(g_encroachment_tier, 0);
}

struct GroupCase {
    const char* what;
    i16 time_limit;
    int destroy, escape;  // of the two members, after they spawned
    bool follows;
};

TEST_F(WaveTest, AClearedGroupStartsItsFollowUp) {
    const GroupCase cases[] = {
        {"all destroyed", 100, 2, 0, true},
        {"one escaped", 100, 1, 1, false},
        {"none destroyed", 100, 0, 0, false},
        {"time limit ran out", 3, 2, 0, false},
    };
    const u32 follow_up = place(WaveScript().spawn_at_origin(0, kFixtureEnemy, 99).end());
    const u32 script = place(WaveScript()
                                 .group_open()
                                 .spawn_at_origin(2, kFixtureEnemy, 10)
                                 .spawn_at_origin(2, kFixtureEnemy, 11)
                                 .group_end(100, follow_up)
                                 .end());
    const u32 short_script = place(WaveScript()
                                       .group_open()
                                       .spawn_at_origin(2, kFixtureEnemy, 10)
                                       .spawn_at_origin(2, kFixtureEnemy, 11)
                                       .group_end(3, follow_up)
                                       .end());
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.what);
        task_system_init();
        enemy_groups_reset();
        stage(1);
        g_spawns.clear();
        start_at(c.time_limit < 100 ? short_script : script);
        frames(3);  // spawned in frame 2, appeared in the same run
        const std::vector<EnemyRecord*> live = enemies();
        ASSERT_EQ(live.size(), 2u);
        EXPECT_NE(live[0]->group_id, 0);
        EXPECT_EQ(live[0]->group_id, live[1]->group_id);
        if (c.time_limit < 100) frames(5);
        for (int i = 0; i < c.destroy; ++i) enemy_destroyed_by_shot(live[i], 1, 0);
        for (int i = 0; i < c.escape; ++i) enemy_escaped(live[1 - i]);
        frames(4);
        const bool followed =
            std::any_of(g_spawns.begin(), g_spawns.end(), [](const Spawn& s) { return s.parameter == 99; });
        EXPECT_EQ(followed, c.follows);
    }
}

TEST_F(WaveTest, GeneratorMembersCountWhenTheyFinish) {
    const u32 follow_up = place(WaveScript().spawn_at_origin(0, kFixtureEnemy, 99).end());
    start(WaveScript()
              .group_open()
              .spawn_at_origin(1, kFixtureGenerator, 5, 1)
              .spawn_rank(1, kFixtureEnemy, 200, 6, {}, 0)  // rank 64 is below 200: counted, not spawned
              .group_end(100, follow_up)
              .end());
    frames(3);
    EXPECT_TRUE(enemies().empty());
    const EnemyGroup& g = g_enemy_groups[kEnemyGroupCount - 1];
    ASSERT_TRUE(g.in_use);
    EXPECT_EQ(g.size, 2);
    EXPECT_EQ(g.spawned, 1);
    EXPECT_EQ(g.issued, 0);
    auto* generator = static_cast<EnemyRecord*>(heap_first(g_enemy_pool.generator_heap.get()));
    EXPECT_EQ(generator->parameter, 5u);
    EXPECT_EQ(generator->group_id, g.id);  // set directly, not counted as added
    EXPECT_EQ(g.added, 0);
    // The generator's own enemy appears and dies; then the generator ends.
    enemy_group_count_appeared(g.id);
    enemy_group_count_destroyed(g.id);
    frames(2);
    EXPECT_TRUE(g_spawns.empty());
    enemy_group_count_issued(g.id);
    frames(3);
    ASSERT_FALSE(g_spawns.empty());
    EXPECT_EQ(g_spawns.back().parameter, 99u);
}

TEST_F(WaveTest, WithAllSixteenGroupsTakenAGroupSpawnsUnregistered) {
    for (u32 i = 0; i < kEnemyGroupCount; ++i) ASSERT_NE(enemy_group_alloc(), 0);
    EXPECT_EQ(enemy_group_alloc(), 0);
    const u32 follow_up = place(WaveScript().spawn_at_origin(0, kFixtureEnemy, 99).end());
    start(WaveScript().group_open().spawn_at_origin(1, kFixtureEnemy, 10).group_end(100, follow_up).end());
    frames(3);
    ASSERT_EQ(enemies().size(), 1u);
    EXPECT_EQ(enemies()[0]->group_id, 0);
    enemy_destroyed_by_shot(enemies()[0], 1, 0);
    frames(3);
    EXPECT_EQ(g_spawns, (std::vector<Spawn>{{10, 1}}));
}

TEST_F(WaveTest, ANinthOpenGroupWaitsForAFreeEntry) {
    WaveScript script;
    for (u32 i = 0; i < 9; ++i)
        script.group_open().spawn_at_origin(i16(10 + 5 * i), kFixtureEnemy, i).group_end(1000, 0);
    start(script.end());
    frames(60);
    ASSERT_EQ(g_spawns.size(), 9u);
    for (u32 i = 0; i < 9; ++i) EXPECT_EQ(g_spawns[i], (Spawn{i, 10 + 5 * i}));
}

TEST_F(WaveTest, SpawnsWaitWhileTheGameEnds) {
    start(WaveScript().spawn_at_origin(2, kFixtureEnemy, 1).end());
    frames(2);
    g_end_flag = 1;
    frames(3);
    EXPECT_TRUE(g_spawns.empty());
    EXPECT_EQ(wave_tasks(), 1u) << "the spawn stays pending";
    g_end_flag = 0;
    frames(3);
    EXPECT_TRUE(g_spawns.empty()) << "its frame has passed";
}

TEST_F(WaveTest, BrokenScriptsEndTheTask) {
    start(WaveScript().raw(0, 0, 0, {}).spawn_at_origin(1, kFixtureEnemy, 1).end());  // opcode 0
    start(WaveScript().raw(9, 0, 0, {}).end());                                      // unknown opcode
    start(WaveScript().tier_block(0x2).spawn_at_origin(1, kFixtureEnemy, 2).raw(0, 0, 0, {}));  // skipped into nothing
    WaveScript zero_length;
    zero_length.raw(kWaveSpawn, 0, 0, {}).end();
    std::vector<u8> bytes = zero_length.bytes();
    bytes[3] = 0;  // a command of no words
    start_at(addr32(tools::place_bytes(bytes)));
    start_at(0);  // no script
    frames(10);
    EXPECT_EQ(wave_tasks(), 0u);
    EXPECT_TRUE(g_spawns.empty());
}

// Scripts from a data file are checked before any runs: along every path
// of the interpreter (both ways through a tier block) each command it reads
// holds its operands inside the section and the path ends there; group ends
// hold an address only in a listed word.
TEST(WaveScriptCheck, SoundScriptsPassAndDamagedOnesSayWhy) {
    constexpr u16 kEnemy = 4096;
    // A group's end followed by its follow-up script at offset 32.
    auto with_follow_up = [](u32 follow_up) {
        WaveScript s;
        s.group_open().spawn_at_origin(0, kEnemy, 1).group_end(600, follow_up).end();
        s.spawn_at_origin(0, kEnemy, 9).end();
        return s;
    };
    constexpr u32 kFollowUpWord = 4 + 12 + 8;
    // Sixteen members end the collection: what follows is fetched on its
    // own, here a group end outside a group, which ends the script.
    WaveScript sixteen;
    sixteen.group_open();
    for (int i = 0; i < 16; ++i) sixteen.spawn_at_origin(0, kEnemy, 1);
    sixteen.group_end(600, 999);
    // Two groups with their follow-ups at 60 and 76; the second one ends
    // or runs on.
    auto two_groups = [](bool second_ends) {
        WaveScript s;
        s.group_open().spawn_at_origin(0, kEnemy, 1).group_end(600, 60);
        s.group_open().spawn_at_origin(0, kEnemy, 2).group_end(600, 76).end();
        s.spawn_at_origin(0, kEnemy, 3).end().spawn_at_origin(0, kEnemy, 4);
        if (second_ends) s.end();
        return s;
    };
    // A group end that only the skipping of a tier block passes, listed.
    WaveScript skipped_end;
    skipped_end.tier_block(1).group_end(0, 0).group_end(0, 36).tier_block(0).end().spawn_at_origin(0, kEnemy, 1).end();
    struct Case {
        const char* what;
        WaveScript script;
        std::vector<u32> links;
        const char* why;  // null: sound
    };
    const Case cases[] = {
        {"a group with its listed follow-up", with_follow_up(32), {kFollowUpWord}, nullptr},
        {"a group without a follow-up", with_follow_up(0), {}, nullptr},
        {"sixteen members and no group end", sixteen, {}, nullptr},
        {"two groups with their follow-ups", two_groups(true), {24, 52}, nullptr},
        {"a group end only a skipped tier block passes", skipped_end, {24}, nullptr},
        {"a group end outside a group ends it", WaveScript().spawn_at_origin(0, kEnemy, 1).group_end(0, 999), {},
         nullptr},
        {"a listed follow-up of a group end that ends it", WaveScript().group_end(0, 12).spawn_at_origin(0, kEnemy, 1).end(),
         {8}, nullptr},
        {"both ways through a tier block",
         WaveScript().tier_block(1).spawn_at_origin(0, kEnemy, 1).tier_block(0).wait(5).end(), {}, nullptr},
        {"no end", WaveScript().spawn_at_origin(0, kEnemy, 1), {}, "wave script runs past its section"},
        {"a skipped tier block runs on past a group end",
         WaveScript().tier_block(1).group_end(0, 0).spawn_at_origin(0, kEnemy, 1), {},
         "wave script runs past its section"},
        {"a group's members run on", WaveScript().group_open().spawn_at_origin(0, kEnemy, 1), {},
         "wave script runs past its section"},
        {"a closed group, then no end", WaveScript().group_open().spawn_at_origin(0, kEnemy, 1).group_end(600, 0), {},
         "wave script runs past its section"},
        {"the second follow-up without an end", two_groups(false), {24, 52}, "wave script runs past its section"},
        {"a rank spawn without its operands", WaveScript().raw(kWaveSpawnRank, 0, kWaveNoPosition, {0, 0}).end(), {},
         "wave command too short"},
        {"a wait without its time", WaveScript().raw(kWaveWait, 0, 0, {}).end(), {}, "wave command too short"},
        {"a spawn without its operands", WaveScript().raw(kWaveSpawn, 0, kWaveNoPosition, {0}).end(), {},
         "wave command too short"},
        {"a group end without its word", WaveScript().group_open().raw(kWaveGroupEnd, 0, 0, {0}).end(), {},
         "wave command too short"},
        {"an unlisted follow-up", with_follow_up(32), {}, "wave group end's follow-up not listed"},
        {"a listed word that is no follow-up",
         WaveScript().group_open().spawn_at_origin(0, kEnemy, 32).group_end(600, 0).end().spawn_at_origin(0, kEnemy, 9).end(),
         {12}, "wave link is no follow-up"},
        {"a link target outside", with_follow_up(4096), {kFollowUpWord}, "wave link target"},
        {"a link target between words", with_follow_up(34), {kFollowUpWord}, "wave link target"},
        {"a link outside", with_follow_up(32), {4096}, "wave link position"},
    };
    for (const Case& c : cases) {
        std::vector<u8> links;
        for (u32 l : c.links) host::append_le32(links, l);
        const std::vector<u8>& b = c.script.bytes();
        const char* why = wave_scripts_check(b.data(), u32(b.size()), links.data(), u32(c.links.size()));
        EXPECT_STREQ(why, c.why) << c.what;
    }
    // A command whose length runs past the section's end; one of no words
    // ends the script.
    std::vector<u8> b = WaveScript().wait(5).end().bytes();
    b[3] = 4;
    EXPECT_STREQ(wave_scripts_check(b.data(), u32(b.size()), nullptr, 0), "wave command past its section");
    b[3] = 0;
    b.resize(4);
    EXPECT_EQ(wave_scripts_check(b.data(), u32(b.size()), nullptr, 0), nullptr);
    EXPECT_STREQ(wave_scripts_check(b.data(), 0, nullptr, 0), "wave script runs past its section") << "no schedule";
}

}  // namespace
