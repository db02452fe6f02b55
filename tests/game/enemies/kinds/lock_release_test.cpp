// A multi-part kind dies with player 1's locks on its parts: from the frame
// of its death on, no lock stays on any of its parts, so no marker stays on
// the wreck. The locks are the lock-on's own, taken by every part target in
// a sight over the whole screen; the kind dies to a lock weapon's blow on
// its core.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include "game/enemies/kinds/claw_cruiser.h"
#include "game/enemies/kinds/payload_gunship.h"
#include "game/enemies/kinds/twin_claw.h"
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/enemies/shots/homing_missile.h"
#include "game/play/lock/lock_on.h"
#include "tests/support/kind_harness.h"
#include "tests/support/lock_slots.h"
#include "tests/support/target_checks.h"

namespace {

class KindLockRelease;

// A kind of the table: its stage and models, one of it spawned and flown
// until its parts can be locked, every part target, the core whose kill
// ends it, and its death having begun.
struct KindRow {
    const char* name;
    std::function<void(KindLockRelease&)> set_up;
    std::function<EnemyRecord*(KindLockRelease&)> spawn;
    std::function<std::vector<LockTarget*>(EnemyRecord*)> parts;
    std::function<LockTarget*(EnemyRecord*)> core;
    std::function<bool(EnemyRecord*)> dying;
};

std::ostream& operator<<(std::ostream& os, const KindRow& row) { return os << row.name; }

class KindLockRelease : public test_support::KindHarness, public ::testing::WithParamInterface<KindRow> {
public:
    using KindHarness::frame;
    using KindHarness::model_entries;
    using KindHarness::model_file;
    using KindHarness::player_at;
    using KindHarness::stage;
    EnemyRecord* spawn_at(u32 type_id, LongVector at, u32 parameter) { return spawn(type_id, at, parameter); }
};

template <class R>
R& as(EnemyRecord* e) {
    return *reinterpret_cast<R*>(e);
}

const KindRow kKindRows[] = {
    {"ClawCruiser",
     [](KindLockRelease& t) {
         t.stage(kStage6);
         t.model_entries(kClawCruiserRows[kClawCruiserStage6].model_file,
                         {{.entry = kBeamModelEntry, .objects = 1},
                          {.entry = kClawCruiserFirstEntry, .objects = 16},
                          {.entry = kClawCruiserSecondEntry, .objects = 16}});
         t.player_at(0, -30000);
     },
     [](KindLockRelease& t) {
         EnemyRecord* e = t.spawn_at(kind_type_id(kClawCruiserRows[kClawCruiserStage6]), {20000, 0, 20000}, 0);
         t.frame(4);
         return e;
     },
     [](EnemyRecord* e) {
         auto& c = as<ClawCruiserRecord>(e);
         std::vector<LockTarget*> v = {&c.target, &c.arm_target[0], &c.arm_target[1], &c.gun_target[0],
                                       &c.gun_target[1]};
         for (LockTarget& p : c.pod_target) v.push_back(&p);
         return v;
     },
     [](EnemyRecord* e) { return &as<ClawCruiserRecord>(e).target; },
     [](EnemyRecord* e) { return e->state.get() == claw_cruiser_dying; }},
    {"PayloadGunship",
     [](KindLockRelease& t) {
         t.stage(kStage4);
         t.model_entries(kPayloadRows[kPayloadStage4].model_file,
                         {{.entry = kPayloadFirstEntry, .objects = 16}, {.entry = kPayloadSecondEntry, .objects = 8}});
     },
     [](KindLockRelease& t) {
         EnemyRecord* e = t.spawn_at(kind_type_id(kPayloadRows[kPayloadStage4]), {0, 0, 20000}, 1);
         // Its targets open at its frame 360.
         for (int i = 0; i < 400 && as<PayloadGunshipRecord>(e).target.hit_points < 0; ++i) t.frame();
         t.frame(2);
         return e;
     },
     [](EnemyRecord* e) {
         auto& g = as<PayloadGunshipRecord>(e);
         std::vector<LockTarget*> v = {&g.target, &g.arm_target[0], &g.arm_target[1]};
         for (LockTarget& p : g.pod_target) v.push_back(&p);
         return v;
     },
     [](EnemyRecord* e) { return &as<PayloadGunshipRecord>(e).target; },
     [](EnemyRecord* e) { return e->state.get() == payload_gunship_dying; }},
    {"TwinClaw",
     [](KindLockRelease& t) {
         t.stage(kStage3);
         t.model_file(kTwinClawRows[kTwinClawStage3].model_file, kTwinClawModels);
         t.model_file(kHomingMissileModelFile, 1);
         t.player_at(0, -30000);
     },
     [](KindLockRelease& t) {
         EnemyRecord* e = t.spawn_at(kind_type_id(kTwinClawRows[kTwinClawStage3]), {}, 0);
         // Into its hover, where the turret and the claws are in reach.
         for (int i = 0; i < 400 && as<TwinClawRecord>(e).cursor.step.get() != twinclaw_step_hover; ++i) t.frame();
         t.frame(2);
         return e;
     },
     [](EnemyRecord* e) {
         auto& c = as<TwinClawRecord>(e);
         return std::vector<LockTarget*>{&c.turret_target, &c.arms[0].target, &c.arms[1].target,
                                         &c.arms[0].claw.target, &c.arms[1].claw.target};
     },
     [](EnemyRecord* e) { return &as<TwinClawRecord>(e).turret_target; },
     [](EnemyRecord* e) { return e->state.get() == twinclaw_core_death; }},
};

using test_support::locked_targets;

TEST_P(KindLockRelease, NoLockStaysOnAPartOnceTheKindDies) {
    const KindRow& row = GetParam();
    row.set_up(*this);
    EnemyRecord* e = row.spawn(*this);
    ASSERT_TRUE(alive(e));
    const std::vector<LockTarget*> parts = row.parts(e);
    LockTarget anywhere{};
    anywhere.screen_x = anywhere.screen_y = kTargetOffScreen;
    test_support::OpenSight sight(&anywhere);  // the whole screen
    frame(30);                                  // a lock per part, and the next ones' animations
    const std::vector<LockTarget*> held = locked_targets(parts);
    ASSERT_GE(held.size(), 2u) << "the lock-on reaches several parts";
    LockTarget* core = row.core(e);
    lock_hit(core, core->hit_points + 1);
    frame();
    ASSERT_TRUE(row.dying(e)) << "the blow on its core kills it";
    EXPECT_TRUE(locked_targets(parts).empty()) << locked_targets(parts).size() << " of " << held.size() << " locks stay";
    frame(20);
    EXPECT_TRUE(locked_targets(parts).empty()) << "a part of the wreck took a lock again";
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindLockRelease, ::testing::ValuesIn(kKindRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
