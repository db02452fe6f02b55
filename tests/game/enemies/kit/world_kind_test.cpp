// The muzzle shot of the world-frame kinds.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/enemies/kit/world_kind.h"
#include "game/render/projection.h"
#include "tests/support/kind_harness.h"

namespace {

class WorldKindFire : public test_support::KindHarness {};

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
