// The muzzle shot of the world-frame kinds.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/enemies/kit/world_kind.h"
#include "game/play/player/player.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "tests/support/kind_harness.h"

namespace {

class WorldKindFire : public test_support::KindHarness {};

// The turret's wanted angle, heading-style (0 up the playfield's y, a
// quarter turn to -x), from where the record lies on the playfield under
// the game's turned camera toward player 1; and a turret on a turned hull
// settles on it.
TEST_F(WorldKindFire, TheTurretAimsFromItsPlaceOnThePlayfield) {
    game_camera({0, 16384, 0}, {0, 0, 0x300});
    EnemyRecord e{};
    e.position[0] = 12000;
    e.position[1] = 30000;
    e.position[2] = -6000;
    LongVector p{};
    world_to_camera(&p.x, e.position);
    project_to_playfield_screen(&p, &p);
    ASSERT_GT(std::abs(p.x), 2000) << "off the centre, so both terms count";
    struct Case {
        i32 dx, dy;
        u16 angle;
    } cases[] = {{0, 8000, 0}, {-8000, 0, 0x4000}, {0, -8000, 0x8000}, {8000, 0, 0xC000}, {8000, 8000, 0xE000}};
    for (const Case& c : cases) {
        player_at(p.x + c.dx, p.y + c.dy);
        EXPECT_EQ(world_kind_aim_angle(e), c.angle) << c.dx << "," << c.dy;
    }
    e.angles[2] = 0x3000;
    u16 turret = 0;
    for (i32 i = 0; i < 60; ++i) world_kind_turn_turret(e, &turret, 0xE000);
    EXPECT_EQ(u16(e.angles[2] + turret), 0xE000);
}

// From a node turned a quarter turn about z, under the game's turned
// camera: the shot starts on the playfield plane at the muzzle's height,
// where the player sees the muzzle, with the caller's angle, speed class
// and depth bias.
TEST_F(WorldKindFire, TheShotStartsWhereTheTurnedMuzzleIsSeen) {
    game_camera({0, 16384, 0}, {0, 0, 0x300});
    player_at(-40000, 30000);  // far from the muzzle: no near cancel
    Matrix node{};
    node.m[0][1] = -4096;
    node.m[1][0] = 4096;
    node.m[2][2] = 4096;
    node.t[0] = 100;
    node.t[1] = 560;
    node.t[2] = -50;
    const i32 muzzle[3] = {1600, 640, -320};
    // The muzzle in the world: (-640, 1600, -320) turned, plus the node's
    // place in world units.
    const i32 world[3] = {-640 + 3200, 1600 + 17920, -320 - 1600};
    world_kind_fire(node, muzzle, {.type = kShotDepthBullet, .plane = -768, .speed_class = 3, .extra = -10}, 0x2345);

    const std::vector<ShotRecord*> fired = shots(kShotDepthBullet);
    ASSERT_EQ(fired.size(), 1u);
    const ShotRecord& s = *fired[0];
    EXPECT_EQ(s.position[2], -768 * 32) << "on the plane";
    ScreenPoint seen{}, shot{};
    ASSERT_EQ(project_point(&seen, 1, world, 0), 0);
    ASSERT_EQ(project_point(&shot, 0, s.position, 0), 0);
    EXPECT_LE(std::abs(shot.x - seen.x), 1) << seen.x << "," << seen.y;
    EXPECT_LE(std::abs(shot.y - seen.y), 1) << seen.x << "," << seen.y;
    EXPECT_EQ(s.angle, 0x2345) << "not aimed: the caller's angle";
    EXPECT_EQ(s.pair_second, 0);
    EXPECT_EQ(s.speed, g_shot_speeds.rows[g_rank >> 4][3]);
    EXPECT_EQ(s.extra, u16(-10));
    EXPECT_EQ(s.parameter, 0u);
}

}  // namespace
