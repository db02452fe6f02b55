// The set pieces' shared parts: a piece's point in its frame and its death
// by the lock-on.
#include <gtest/gtest.h>

#include "game/enemies/kit/section_parts.h"
#include "game/play/lock/lock_on.h"
#include "game/render/rotation.h"

namespace {

// A piece's point: the offset turned by its frame, from its origin (the
// output may be the origin itself).
TEST(SectionParts, APointIsTheOffsetTurnedFromTheOrigin) {
    Matrix m{};
    rot_matrix_z(1024, &m);  // a quarter turn: x to y, y to -x
    i32 at[3] = {5000, -7000, 900};
    const i32 offset[3] = {300, 200, -40};
    section_point(m, at, offset, at);
    EXPECT_NEAR(at[0], 5000 - 200, 1);
    EXPECT_NEAR(at[1], -7000 + 300, 1);
    EXPECT_EQ(at[2], 900 - 40);
}

// Only a killer's hit counts; damage equal to the hit points leaves the
// piece at 0, alive; one more kills it.
TEST(SectionParts, ALockKillTakesOneMorePointThanTheHitPoints) {
    struct Case {
        u8 flags;
        i32 hit_points, damage;
        bool killed;
        i32 left;
    } cases[] = {{0x04, 100, 100, false, 0}, {0x04, 100, 101, true, -1}, {0x08, 5, 9, true, -4},
                 {0x01, 100, 500, false, 100}};
    for (const Case& c : cases) {
        LockTarget t{};
        t.hit_points = c.hit_points;
        t.damage = c.damage;
        t.frame_flags = c.flags;
        EXPECT_EQ(section_lock_kill(&t), c.killed) << c.damage;
        EXPECT_EQ(t.hit_points, c.left) << c.damage;
    }
}

}  // namespace
