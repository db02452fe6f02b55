// The bosses' headings, heads, turrets and arms that turn toward player 1:
// with the ship at one place, then at another, each comes round to the
// angle its boss gives toward the ship there.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "game/bosses/final/final_boss.h"
#include "game/bosses/giant/giant_object.h"
#include "game/bosses/stage13/boss13.h"
#include "game/bosses/stage14/boss14.h"
#include "game/bosses/stage15/boss15.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/render/model.h"
#include "game/runtime/heap.h"
#include "tests/support/aim_table.h"
#include "tests/support/boss_harness.h"
#include "tests/support/boss_task_parts.h"
#include "tests/support/kind_models.h"

namespace {

using test_support::boss13_release;
using test_support::boss14_release;
using test_support::boss15_frame;
using test_support::boss15_release;
using test_support::Aim;
using test_support::toward_ship;

class BossAim : public test_support::BossHarness {
protected:
    void check(const std::vector<test_support::AimRow>& rows) {
        test_support::expect_aims_follow(rows, [this](i32 x, i32 y) { player_at(x, y); });
    }

    // ---- The stage-15 boss --------------------------------------------------------------

    // In its first phase, held where it stands between its runs with its
    // attacks off: its heading (1,048,576 a turn) follows the ship, and its
    // head aims at it from the head's point.
    Boss15Work* boss15() {
        stop();
        stage(kStage15);
        model_entries(kBoss15ModelFile, {{.entry = kBoss15DroneEntry, .objects = 1},
                                         {.entry = kBoss15ModelEntry, .objects = 10, .clut = 0x4200},
                                         {.entry = kBoss15MissileEntry, .objects = 1}});
        auto* b = start_boss<Boss15Work>({{sizeof(Boss15Work), boss15_init, boss15_phase_a_setup, boss15_frame},
                                          boss15_release},
                                         boss15_phase_a_setup);
        EXPECT_NE(b, nullptr);
        run();
        return b;
    }
    Aim boss15_part(std::function<i32(Boss15Work*)> aimed, std::function<i32(Boss15Work*)> wanted) {
        Boss15Work* b = boss15();
        if (!b) return {};
        return {.frame = [this, b] {
                    b->flags |= kBoss15NoAttacks;
                    b->cycle_timer = 60;  // between its runs
                    b->phase_timer = 1;
                    b->head.position[0] = 4000, b->head.position[1] = 24000, b->head.position[2] = 0;
                    run();
                },
                .aimed = [b, aimed] { return aimed(b); },
                .wanted = [b, wanted] { return wanted(b); },
                .frames = 400};  // it eases round slowly
    }
    Aim boss15_heading() {
        return boss15_part([](Boss15Work* b) { return b->angles[2] >> 4; },
                           [](Boss15Work* b) { return toward_ship(b->head.position[0], b->head.position[1]); });
    }
    Aim boss15_head() {
        return boss15_part([](Boss15Work* b) { return (b->angles[2] + b->head_aim) >> 4; },
                           [](Boss15Work* b) {
                               const i32* t = b->nodes[kBoss15Head].world.t;
                               return toward_ship(i64(t[0]) * 32, i64(t[1]) * 32);
                           });
    }

    // ---- The stage-13 and stage-14 bosses ------------------------------------------------

    // The stage-13 boss as its web sweep begins, held there: its roll
    // (1,048,576 a turn) eases toward the ship, kept between 2,304 and
    // 3,840 of 4,096 (below it).
    Aim boss13_roll() {
        stop();
        stage(kStage13);
        model_entries(kBoss13ModelFile, test_support::boss13_models());
        auto* b = start_boss<Boss13Work>({g_boss13_task_row, boss13_release}, boss13_state_web_sweep);
        if (!b) return {};
        return {.frame = [this, b] {
                    b->step = 0;  // turning toward the ship
                    b->timer = 0;
                    b->head.position[0] = 0, b->head.position[1] = 24000;
                    run();
                },
                .aimed = [b] { return b->roll.value >> 4; },
                .wanted = [b] {
                    const i32 a = u16(toward_ship(b->head.position[0], b->head.position[1]));
                    return a < 16384 || a > 61440 ? 61440 : a < 36864 ? 36864 : a;
                },
                .frames = 400,
                .tolerance = 300};
    }

    // The stage-14 boss between the moves of its scatter attack: its
    // heading a quarter turn short of the ship.
    Aim boss14_heading() {
        stop();
        stage(kStage14);
        file_bytes(kBoss14ModelFile, test_support::boss4_fixture());
        auto* b = start_boss<Boss14Work>({g_boss14_task_row, boss14_release}, boss14_attack_scatter);
        if (!b) return {};
        b->flags = kB14Phase2;
        return {.frame = [this, b] {
                    b->step = 2;  // damped, turning and aiming
                    b->counter = 1;
                    b->head.position[0] = 0, b->head.position[1] = 24000;
                    run();
                },
                .aimed = [b] { return i32(b->heading); },
                .wanted = [b] { return toward_ship(b->head.position[0], b->head.position[1]) - 0x4000; },
                .frames = 300};
    }

    // ---- The final boss -------------------------------------------------------------------

    // In its attack loop's first crossing sweep (0x12), held in the part of
    // it that fires: the turret that does not fan fires aimed pairs, the
    // first shot of each at the ship from the muzzle's point.
    Aim final_boss_pair() {
        stop();
        stage(kStage9);
        model_entries(kFinalBossModelFile, {{2, 1, 0}, {u32(kFinalBossModelEntry), u32(kFinalBossParts), 0}});
        g_game_mode = kGameModeOriginal;
        g_players[0].continues_used = 0;
        auto* b = start_boss<FinalBossWork>({g_final_boss_task_row, final_boss_release}, final_boss_attack_loop);
        if (!b) return {};
        final_boss_set_fight_hit_points(b);
        b->flags[2] = 0;  // list 0: 0x34, 1, 0x12, 0x21, 0x10
        b->flags[0] = 2;
        b->counter[0] = 0;
        struct Shot {
            i32 angle = 0, x = 0, y = 0;
        };
        auto last = std::make_shared<Shot>();
        return {.frame = [this, b, last] {
                    if (b->counter[0] > 150) b->counter[0] = 31;  // the sweep goes on
                    run();
                    // A pair: two shots from one muzzle (a fan is three), the
                    // aimed one first.
                    std::map<std::pair<i32, i32>, std::vector<u16>> muzzles;
                    for (const ShotRecord* s : shots(2)) muzzles[{s->position[0], s->position[1]}].push_back(s->angle);
                    for (const auto& [at, angles] : muzzles)
                        if (angles.size() == 2) *last = {angles[0], at.first, at.second};
                    shot_pool_clear();
                },
                .aimed = [last] { return last->angle; },
                .wanted = [last] { return toward_ship(last->x, last->y); },
                .frames = 120};
    }

    // ---- The boss-class giant -----------------------------------------------------------

    // Armed, in the first sweep of its programme, held on its step that
    // faces and aims: its front (a quarter turn past its facing) toward the
    // ship, and its turret on the ship from the turret's point.
    GiantRecord* giant_sweeping() {
        stop();
        stage(kStage5);
        model_entries(kGiantModelFile, {{.entry = kGiantModelEntry, .objects = kGiantParts},
                                        {.entry = kGiantExtraModelEntry, .objects = 1}});
        auto* g = spawn<GiantRecord>(kind_type_id(kGiantRows[kGiantStage5]), {}, 0x10000);
        frame(3);
        g->header.position[0] = 0, g->header.position[1] = 16384, g->header.position[2] = 0;
        g->header.velocity[0] = g->header.velocity[1] = g->header.velocity[2] = 0;
        g->phase_index = 2;  // the first sweep
        g->header.state = giant_phase_next;
        frame();
        return g;
    }
    Aim giant_part(std::function<i32(GiantRecord*)> aimed, std::function<i32(GiantRecord*)> wanted) {
        GiantRecord* g = giant_sweeping();
        return {.frame = [this, g] {
                    g->step = 2;  // facing, turning its waist and aiming
                    screen_at(&g->target, 0, 0);
                    frame();
                },
                .aimed = [g, aimed] { return aimed(g); },
                .wanted = [g, wanted] { return wanted(g); },
                .tolerance = 400};  // it circles as it turns
    }
    Aim giant_facing() {
        return giant_part([](GiantRecord* g) { return i32(g->header.angles[2]) + 0x4000; },
                          [](GiantRecord* g) { return toward_ship(g->header.position[0], g->header.position[1]); });
    }
    Aim giant_turret() {
        // Pose record 15 (the turret, part 21) turns relative to the waist
        // (pose record 7) and the facing, a quarter turn back.
        return giant_part(
            [](GiantRecord* g) { return g->poses[14].az + g->poses[6].az + i32(g->header.angles[2]) + 0x4000; },
            [](GiantRecord* g) {
                const i32* t = g->nodes[21].world.t;
                return toward_ship(i64(t[0]) * 32, i64(t[1]) * 32);
            });
    }
    // An arm flown out, firing: it turns toward the ship (arm 1 back to
    // front).
    Aim giant_arm(i32 a) {
        GiantRecord* g = giant_sweeping();
        g->arm_state[a] = 3;  // launched onto the play plane
        frame();
        EXPECT_TRUE(frames_until("the giant's arm arriving", 400, [&] { return g->arm_state[a] != 4; }));
        return {.frame = [this, g, a] {
                    g->step = 2;
                    g->arm_state[a] = 8;  // firing on, between its shots
                    g->arm_counter[a] = 1;
                    screen_at(&g->target, 0, 0);
                    frame();
                },
                .aimed = [g, a] { return g->arm_pose[a].az + (a ? 0x8000 : 0); },
                .wanted = [g, a] { return toward_ship(g->arm_pose[a].x, g->arm_pose[a].y); }};
    }
};

TEST_F(BossAim, TheStage15BossTurnsItsHeadingAndHeadTowardTheShip) {
    check({
        {"the stage-15 boss's heading", [this] { return boss15_heading(); }, {{-40000, -20000}, {40000, -10000}}},
        {"the stage-15 boss's head", [this] { return boss15_head(); }, {{-40000, -20000}, {40000, -10000}}},
    });
}

TEST_F(BossAim, TheStage13And14BossesTurnTowardTheShip) {
    // Below them: within the stage-13 boss's roll and clear of the stage-14
    // boss's turn back.
    check({
        {"the stage-13 boss's roll in its web sweep", [this] { return boss13_roll(); },
         {{-40000, -20000}, {40000, -10000}}},
        {"the stage-14 boss's heading", [this] { return boss14_heading(); }, {{-40000, -20000}, {40000, -10000}}},
    });
}

TEST_F(BossAim, TheFinalBossAimsItsPairsAtTheShip) {
    check({
        {"the final boss's aimed pairs", [this] { return final_boss_pair(); }, {{-40000, -20000}, {40000, -10000}}},
    });
    g_game_mode = 0;
}

TEST_F(BossAim, TheGiantFacesAimsAndTurnsItsArmsTowardTheShip) {
    check({
        {"the boss-class enemy's front", [this] { return giant_facing(); }, {{-40000, -20000}, {40000, -10000}}},
        {"the boss-class enemy's turret", [this] { return giant_turret(); }, {{-40000, -20000}, {40000, -10000}}},
        {"the boss-class enemy's arm 0", [this] { return giant_arm(0); }, {{-40000, -20000}, {40000, -10000}}},
        {"the boss-class enemy's arm 1", [this] { return giant_arm(1); }, {{-40000, -20000}, {40000, -10000}}},
    });
}

}  // namespace
