// Hit points of the swooping fighter, the rotor gunship and the warning
// flyer: damage equal to them leaves the enemy alive at 0, one point more
// kills it; a lock's damage counts before a shot's in the same frame.
#include <gtest/gtest.h>

#include <functional>
#include "game/enemies/kinds/rotor_gunship.h"
#include "game/enemies/kinds/swoop_fighter.h"
#include "game/enemies/kinds/warning_squad.h"
#include "game/play/gauges/encroachment.h"
#include "tests/support/kind_harness.h"

namespace {

class KillsB : public test_support::KindHarness {};

struct KindUnderFire {
    const char* name;
    i32 hit_points;
    std::function<EnemyRecord*()> spawn;
    std::function<LockTarget*(EnemyRecord*)> target;  // null: never locked
    std::function<CollisionShape*(EnemyRecord*)> shape;
    std::function<i32(EnemyRecord*)> points_left;
    std::function<bool(EnemyRecord*)> killed;
};

TEST_F(KillsB, HitPointsAtZeroLeaveItAliveTheNextPointKills) {
    model_file(kSwoopModelFile, 1);
    model_file(kRotorRows[kRotorStage1].model_file, 2);
    model_entries(kWarningModelFile, {{kWarningBodyEntry, 1}, {kWarningWingEntry, 1}});
    auto swoop = [](EnemyRecord* e) { return reinterpret_cast<SwoopFighterRecord*>(e); };
    auto rotor = [](EnemyRecord* e) { return reinterpret_cast<RotorGunshipRecord*>(e); };
    auto flyer = [](EnemyRecord* e) { return reinterpret_cast<WarningFlyerRecord*>(e); };
    const u16 destroyed_before = 0;
    const KindUnderFire kinds[] = {
        {"swoop fighter", kSwoopHitPoints, [&] { return spawn(kind_type_id(kSwoopRows[kSwoopStage1]), {0, 0, 0}); },
         [&](EnemyRecord* e) { return &swoop(e)->target; }, [&](EnemyRecord* e) { return &swoop(e)->shape; },
         [&](EnemyRecord* e) { return swoop(e)->target.hit_points; },
         [&](EnemyRecord*) { return g_enemy_tallies.destroyed > destroyed_before; }},
        {"rotor gunship", kRotorHitPoints, [&] { return spawn(kind_type_id(kRotorRows[kRotorStage1]), {}, 12); },
         [&](EnemyRecord* e) { return &rotor(e)->target; }, [&](EnemyRecord* e) { return &rotor(e)->shape; },
         [&](EnemyRecord* e) { return i32(rotor(e)->hit_points); },
         [&](EnemyRecord*) { return g_enemy_tallies.destroyed > destroyed_before; }},
        {"warning flyer", kWarningFlyerHitPoints, [&] { return spawn(kEnemyWarningMember, {1000, 20000, 0}, 1 << 8); },
         nullptr, [&](EnemyRecord* e) { return &flyer(e)->shape; },
         [&](EnemyRecord* e) { return flyer(e)->target.hit_points; },
         [&](EnemyRecord* e) { return e->state == warning_flyer_end_wait; }},
    };
    for (const KindUnderFire& k : kinds) {
        // By shots: all the hit points, then one more.
        stage(kStage1);
        EnemyRecord* e = k.spawn();
        frame();
        shot_hit(k.shape(e), k.hit_points);
        frame();
        EXPECT_EQ(k.points_left(e), 0) << k.name;
        EXPECT_FALSE(k.killed(e)) << k.name;
        shot_hit(k.shape(e), 1);
        frame();
        EXPECT_TRUE(k.killed(e)) << k.name;
        EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 0) << k.name;
        if (!k.target) continue;
        // A lock of all its points and a shot of one in the same frame: the
        // shot kills. A lock of one more: the lock kills.
        for (i32 extra = 0; extra < 2; ++extra) {
            stage(kStage1);
            e = k.spawn();
            frame();
            lock_hit(k.target(e), k.hit_points + extra);
            shot_hit(k.shape(e), 1);
            frame();
            EXPECT_TRUE(k.killed(e)) << k.name << " " << extra;
            EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, extra) << k.name << " " << extra;
            EXPECT_EQ(g_enemy_tallies.destroyed_by_shots, 1 - extra) << k.name << " " << extra;
        }
    }
}

}  // namespace
