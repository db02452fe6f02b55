// The bank the large gunships take from their velocity.
#include <gtest/gtest.h>

#include "game/enemies/kit/gunship_common.h"

namespace {

// A body turned a quarter turn about z (its x axis along world y): the
// vector (16 vy, 16 vx, 0) turns into (-16 vx, 16 vy, 0). Tilt x eases
// toward 16 vx within +-0x1200, tilt y toward 16 vy less 16 vz when the
// kind climbs; each moves its first step (an eighth of 128 a frame) and
// the record's angles x and y take them.
TEST(GunshipBank, TiltsFollowTheTurnedVelocity) {
    struct Case {
        i32 vx, vy, vz;
        bool climb;
        i32 tilt_x, tilt_y;
    } cases[] = {
        {100, 30, 10, true, 1600, 480 - 160},
        {100, 30, 10, false, 1600, 480},
        {400, -30, 0, true, 0x1200, -480},    // held at the limit
        {-400, 30, -4, true, -0x1200, 544},   // and at the other
        {-20, 1000, 0, false, -320, 16000},   // tilt y has no limit
    };
    Matrix body{};
    body.m[0][1] = -4096;
    body.m[1][0] = 4096;
    body.m[2][2] = 4096;
    for (const Case& c : cases) {
        EnemyRecord e{};
        e.velocity[0] = c.vx;
        e.velocity[1] = c.vy;
        e.velocity[2] = c.vz;
        AngleApproach tx{0, 0, 0, 128}, ty{0, 0, 0, 128};
        gunship_bank(e, body, &tx, &ty, c.climb);
        EXPECT_EQ(tx.target, u16(c.tilt_x)) << c.vx << "," << c.vy;
        EXPECT_EQ(ty.target, u16(c.tilt_y)) << c.vx << "," << c.vy;
        EXPECT_EQ(tx.current, u16(c.tilt_x > 0 ? 8 : -8)) << c.vx << "," << c.vy;
        EXPECT_EQ(ty.current, u16(c.tilt_y > 0 ? 8 : -8)) << c.vx << "," << c.vy;
        EXPECT_EQ(e.angles[0], tx.current);
        EXPECT_EQ(e.angles[1], ty.current);
    }
}

}  // namespace
