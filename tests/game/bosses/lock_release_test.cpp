// A boss dies with player 1's locks on its parts: in the frame of its
// death every lock on every part lets go, so no marker stays on the dead
// boss. One row per boss: its fight started, its part targets locked (up to
// the eight slots), its core broken as the weapons would break it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "game/bosses/final/final_boss.h"
#include "game/bosses/giant/giant_object.h"
#include "game/bosses/stage12/boss12.h"
#include "game/bosses/stage19/boss19.h"
#include "game/enemies/kit/enemy_kind.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "tests/support/boss2_fixture.h"
#include "tests/support/boss_harness.h"
#include "tests/support/boss_objects_fixture.h"
#include "tests/support/lock_slots.h"

namespace {

class LockRelease;

// What the stage-12 boss's init built beside its record.
void boss12_free(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    model_instances_free(b->instances, kBoss12Models);
    for (Boss12Channel& c : b->motion.channels) mem_free(c.tracks.get());
}

// A boss of the table: what its stage needs, its fight begun (the part
// targets come back), the blow that breaks it, and its death having run.
struct DeathRow {
    const char* name;
    std::function<void(LockRelease&)> set_up;
    std::function<std::vector<LockTarget*>(LockRelease&)> fight;
    std::function<void(LockRelease&)> kill;
    std::function<bool(LockRelease&)> dead;
};

std::ostream& operator<<(std::ostream& os, const DeathRow& row) { return os << row.name; }

class LockRelease : public test_support::BossHarness, public ::testing::WithParamInterface<DeathRow> {
public:
    using BossHarness::enemies;
    using BossHarness::file_bytes;
    using BossHarness::frame;
    using BossHarness::lock_hit;
    using BossHarness::model_entries;
    using BossHarness::run;
    using BossHarness::stage;
    using BossHarness::start_boss;
    template <class W>
    W* boss() const {
        return work<W>();
    }
    template <class R>
    R* spawn_kind(u32 type_id) {
        return spawn<R>(type_id);
    }
    std::function<void()> step = [this] { run(); };  // one frame of the fight

protected:
    void TearDown() override {
        g_area_level = 0;
        g_game_mode = 0;
        BossHarness::TearDown();
    }
};

// The targets of the parts that the game lets lock, at most eight spread
// over the list (the slots of player 1's first ship type).
template <class Part, std::size_t N>
std::vector<LockTarget*> lockable(Part (&parts)[N]) {
    std::vector<LockTarget*> all, out;
    for (Part& p : parts)
        if (p.lockable) all.push_back(&p.target);
    const std::size_t step = std::max<std::size_t>(1, all.size() / 8);
    for (std::size_t i = 0; i < all.size() && out.size() < 8; i += step) out.push_back(all[i]);
    return out;
}

const DeathRow kDeathRows[] = {
    {"Stage12Boss",
     [](LockRelease& t) {
         t.stage(kStage12);
         t.file_bytes(kBoss12ModelFile, test_support::boss2_fixture(kBoss12Models));
         g_area_level = 2;  // the broken core ends the fight
     },
     [](LockRelease& t) {
         Boss12Work* b = t.start_boss<Boss12Work>({g_boss12_task_rows[kBoss12Stage12], boss12_free},
                                                  boss12_attack_a_setup);
         b->targets_active = b->shapes_active = 1;
         std::vector<LockTarget*> v = lockable(b->parts);
         if (std::find(v.begin(), v.end(), &b->parts[kBoss12Core].target) == v.end())
             v.back() = &b->parts[kBoss12Core].target;
         return v;
     },
     [](LockRelease& t) {
         Boss12Part& core = t.boss<Boss12Work>()->parts[kBoss12Core];
         core.hit_points = 10;
         t.lock_hit(&core.target, 11);
     },
     [](LockRelease& t) { return t.boss<Boss12Work>()->attack_kind == kBoss12KindDefeat; }},
    {"Stage19Boss",
     [](LockRelease& t) {
         t.stage(kStage19);
         t.file_bytes(kBoss19ModelFile, test_support::boss19_fight_file());
     },
     [](LockRelease& t) {
         Boss19Work* b = t.start_boss<Boss19Work>({g_boss19_task_row, boss19_release}, boss19_state_final_setup);
         t.run(5);
         return lockable(b->parts);
     },
     [](LockRelease& t) {
         Boss19Part& core = t.boss<Boss19Work>()->parts[kB19PartCore];
         core.target.damage = core.life + 1;
         core.target.frame_flags = 0x04;  // player 1's lock weapon
     },
     [](LockRelease& t) { return t.boss<Boss19Work>()->core_destroyed != 0; }},
    {"FinalBoss",
     [](LockRelease& t) {
         t.stage(kStage9);
         t.model_entries(kFinalBossModelFile,
                         {{2, 1, 0}, {u32(kFinalBossModelEntry), u32(kFinalBossParts), 0}});
     },
     [](LockRelease& t) {
         FinalBossWork* b = t.start_boss<FinalBossWork>({g_final_boss_task_row, final_boss_release},
                                                        final_boss_attack_loop);
         t.run();
         return lockable(b->parts);
     },
     [](LockRelease& t) { t.boss<FinalBossWork>()->parts[kFbCore].hit_points = -1; },
     [](LockRelease& t) { return t.boss<FinalBossWork>()->head.state.get() == final_boss_defeat; }},
    {"BossClassEnemy",
     [](LockRelease& t) {
         t.stage(kStage5);
         t.model_entries(kGiantModelFile, {{.entry = kGiantModelEntry, .objects = kGiantParts},
                                           {.entry = kGiantExtraModelEntry, .objects = 1}});
         t.step = [&t] { t.frame(); };
     },
     [](LockRelease& t) {
         GiantRecord* g = t.spawn_kind<GiantRecord>(kind_type_id(kGiantRows[kGiantStage5]));
         t.frame(3);
         return std::vector<LockTarget*>{&g->target, &g->arm_target[0], &g->arm_target[1]};
     },
     [](LockRelease& t) {
         GiantRecord* g = nullptr;
         for (EnemyRecord* e : t.enemies(kind_type_id(kGiantRows[kGiantStage5]))) g = reinterpret_cast<GiantRecord*>(e);
         t.lock_hit(&g->target, g->life + 1);
     },
     [](LockRelease& t) {
         const std::vector<EnemyRecord*> e = t.enemies(kind_type_id(kGiantRows[kGiantStage5]));
         return e.empty() || reinterpret_cast<GiantRecord*>(e[0])->header.state.get() == giant_state_dying;
     }},
};

using test_support::locked_targets;

TEST_P(LockRelease, EveryLockOnABossLetsGoInTheFrameItDies) {
    const DeathRow& row = GetParam();
    row.set_up(*this);
    const std::vector<LockTarget*> targets = row.fight(*this);
    ASSERT_FALSE(targets.empty());
    test_support::PlayerLockSlots slots;
    g_players[0].active = 1;
    for (LockTarget* target : targets) lock_slot_acquire(&g_players[0], target);
    step();
    const std::vector<LockTarget*> held = locked_targets(targets);
    ASSERT_GE(held.size(), std::min<std::size_t>(targets.size(), 3)) << "the locks hold while the fight goes on";
    row.kill(*this);
    for (u32 f = 0; f < 5 && !row.dead(*this); ++f) {
        ASSERT_EQ(locked_targets(targets), held) << "the locks hold until the death, frame " << f;
        step();
    }
    ASSERT_TRUE(row.dead(*this)) << "the blow breaks it";
    EXPECT_TRUE(locked_targets(targets).empty()) << locked_targets(targets).size() << " of " << held.size() << " locks stay";
}

INSTANTIATE_TEST_SUITE_P(Bosses, LockRelease, ::testing::ValuesIn(kDeathRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
