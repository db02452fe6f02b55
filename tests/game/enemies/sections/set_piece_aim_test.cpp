// The guns and heads of the stage set pieces that turn toward player 1:
// with the ship at one place, then at another, each comes round to the
// angle its set piece gives toward the ship there.
#include <gtest/gtest.h>

#include <vector>

#include "game/enemies/sections/stage4_ground_targets.h"
#include "game/enemies/sections/stage4_rising_gun.h"
#include "game/enemies/sections/stage5_turret.h"
#include "game/enemies/sections/stage6_cradles.h"
#include "game/enemies/sections/stage6_parts.h"
#include "game/enemies/sections/stage6_platform.h"
#include "game/enemies/kinds/enemy_seeker_pod.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "tests/game/enemies/sections/section_fixture.h"
#include "tests/support/aim_table.h"

namespace {

using test_support::Aim;
using test_support::toward_ship;

class SetPieceAim : public test_support::SectionHarness {
protected:
    // The playfield point under a world-space point.
    static LongVector world_on_playfield(const i32 world[3]) {
        LongVector p{};
        world_to_camera(&p.x, world);
        project_to_playfield_screen(&p, &p);
        return p;
    }

    // A stage-4 rising gun in its combat, charged and held low enough on
    // the screen not to fire: its turret's yaw a quarter turn past the
    // ship, seen from the turret's point on the playfield.
    Aim rising_gun() {
        stage(kStage4);
        scene_file(kStage4SceneFile, {21126, 21150, 21174, 21198, 21222, 21246, 21478, 22162, 22712, 22888, 23064,
                                      23240, 23416, 23592, 23760, 23928, 24096, 24264});
        auto* g = spawn<RisingGunRecord>(stage_type_id(kRisingGunRow), {}, 0);
        frame();
        g->header.position[0] = g->header.position[1] = 0;
        g->state_countdown = 0;
        g->aim_mode = 0;  // as a charge leaves it: the aim follows the ship
        EXPECT_TRUE(frames_until("the rising gun's combat", 600,
                                 [&] { return g->header.state.get() == stage4_rising_gun_combat; }));
        return {.frame = [this, g] {
                    g->shot_countdown = -1;  // charged
                    g->header.position[0] = 6000, g->header.position[1] = 16000;
                    screen_at(&g->target, 0, 100);
                    frame();
                },
                .aimed = [g] { return i32(g->yaw.current); },
                .wanted = [g] {
                    const LongVector p = world_on_playfield(g->turret_point);
                    return toward_ship(p.x, p.y) + 0x4000;
                },
                .frames = 400};  // a slow turret
    }

    // A stage-5 twin turret's gun head, aimed once for its charge: a quarter
    // turn past the ship seen from its pivot on the playfield.
    Aim twin_turret() {
        stage(kStage5);
        scene_file(kStage5SceneFile, {2, 478, 947, 1391, 1919, 2475, 3029, 3701, 4229, 4841, 5537, 6081, 6533, 7323,
                                      8131, 8195, 8491});
        model_file(kSeekerPodModelFile, 3);
        auto* t = spawn<TwinTurretRecord>(stage_type_id(kTwinTurretRow), {}, 0);
        frame();
        for (i32& p : t->header.position) p = 0;
        t->wait = 0;
        return {.frame = [this, t] {
                    screen_at(&t->target, 0, kTwinTurretFireBelowY);  // too low to fire
                    frame();
                },
                .aimed = [t] { return i32(t->head.current); },
                .wanted = [t] {
                    const LongVector p = world_on_playfield(t->pivot);
                    return toward_ship(p.x, p.y) + 0x4000;
                },
                .frames = 400};  // a slow head
    }

    // A stage-6 cradle missile level on the plane: its heading toward the
    // ship.
    Aim cradle_missile() {
        stage(kStage6);
        scene_file(kStage6SceneFile, {2, 1082, 8040, 9584, 11068, 11208, 11402, 11760, 12118});
        model_file(kS6CradleMissileModelFile, 1);
        g_stage_clock = 3720;
        auto* m = spawn<CradleMissileRecord>(stage_type_id(kS6CradleMissileRow), {0, 20000, -0x10000});
        m->launch_delay = 0;
        frame(2);  // its init, then the launch
        m->header.state = cradle_missile_level;
        return {.frame = [this, m] {
                    m->header.position[0] = -5000, m->header.position[1] = 20000;
                    screen_at(&m->target, 0, 0);
                    frame();
                },
                .aimed = [m] { return i32(m->head_turn.current); },
                .wanted = [m] { return toward_ship(m->header.position[0], m->header.position[1]); }};
    }
};

TEST_F(SetPieceAim, GunsAndHeadsTurnTowardTheShip) {
    test_support::expect_aims_follow(
        {
            {"the stage-4 rising gun's turret", [this] { return rising_gun(); }, {{-40000, -40000}, {40000, -30000}}},
            {"the stage-5 twin turret's head", [this] { return twin_turret(); }, {{-40000, -40000}, {40000, -30000}},
             true},
            {"the stage-6 cradle missile's heading", [this] { return cradle_missile(); },
             {{-40000, -40000}, {40000, -30000}}},
        },
        [this](i32 x, i32 y) { player_at(x, y); });
}

}  // namespace
