// The scenery matrices: the record's angles (65,536 a turn) turned in the
// order each form names, the translation its position in geometry units.
#include <gtest/gtest.h>

#include "game/enemies/kit/scenery.h"
#include "game/render/rotation.h"

namespace {

// a x b in 4.12, exact in doubles.
Matrix product(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += double(a.m[r][k]) * b.m[k][c];
            // 4096 stands for 1, so a product of two entries carries the factor twice and one is
            // divided out: 4096 x 4096 gives 4096 again. The cast drops the fraction toward zero.
            out.m[r][c] = i16(sum / 4096);
        }
    return out;
}

TEST(SceneryMatrix, AnglesInTheirOrderAndThePositionInGeometryUnits) {
    // The first three cases turn about a single axis, where both orders agree; only the last, with
    // all three angles set, tells xyz from zyx.
    struct Case {
        u16 x, y, z;
    } cases[] = {{0x4000, 0, 0}, {0, 0x2000, 0}, {0, 0, 0x6000}, {0x1000, 0x2400, 0x7000}};
    for (const Case& c : cases) {
        EnemyRecord e{};
        e.angles[0] = c.x, e.angles[1] = c.y, e.angles[2] = c.z;
        // Divided by 32 these give 10, -3.125 and 2048; the negative one shows that the rounding
        // goes down, not toward zero.
        e.position[0] = 320, e.position[1] = -100, e.position[2] = 65536;
        Matrix rx{}, ry{}, rz{};
        // The shift takes 65,536 a turn to 4,096 a turn: 0x4000 becomes 1024, a quarter.
        rot_matrix_x(c.x >> 4, &rx);
        rot_matrix_y(c.y >> 4, &ry);
        rot_matrix_z(c.z >> 4, &rz);
        const Matrix xyz = product(product(rx, ry), rz), zyx = product(product(rz, ry), rx);
        Matrix m{};
        scenery_matrix_xyz(e, &m);
        Matrix n{};
        scenery_matrix_zyx(e, &n);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(m.m[r][k], xyz.m[r][k], 2) << c.x << " " << c.y << " " << c.z << " [" << r << "][" << k << "]";
                EXPECT_NEAR(n.m[r][k], zyx.m[r][k], 2) << c.x << " " << c.y << " " << c.z << " [" << r << "][" << k << "]";
            }
        // The order of the turns must not affect the translation, so both matrices expect the same
        // one.
        for (const Matrix* t : {&m, &n}) {
            EXPECT_EQ(t->t[0], 10);
            EXPECT_EQ(t->t[1], -4);  // rounded down
            EXPECT_EQ(t->t[2], 2048);
        }
    }
}

}  // namespace
