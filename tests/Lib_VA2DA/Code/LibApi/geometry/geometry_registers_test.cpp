/*
 * Exercises the global geometry state through its setters and getters: screen offset, projection
 * distance, current matrix with its stack, and light matrices. Tests write a value, then read it
 * back or look at g_current_matrix directly, with values chosen to expose truncation, sign
 * extension or a stale read.
 */
#include "geometry_fixture.h"

namespace {

using Registers = GeometryTest;

TEST_F(Registers, ScreenOffsetOnlyOnceEnabledAndReadBackUnshifted) {
    i32 x = 1, y = 1;
    set_screen_offset(-128, -16);
    // x and y start at 1, so the zeros prove that the getter wrote them and that the earlier set
    // was dropped.
    get_screen_offset(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    enable_screen_offset();
    set_screen_offset(-128, -16);
    get_screen_offset(&x, &y);
    // The offset is held with 16 fraction bits and comes back that way: -128 * 65536 = -8388608.
    EXPECT_EQ(x, -8388608);
    EXPECT_EQ(y, -1048576);
}

TEST_F(Registers, ProjectionDistanceZeroExtended) {
    set_projection_distance(0xFFFF);
    EXPECT_EQ(get_projection_distance(), 0xFFFFu);
    set_projection_distance(176);
    EXPECT_EQ(get_projection_distance(), 176u);
}

TEST_F(Registers, MatrixStackRestoresInLastInFirstOutOrder) {
    const Matrix a = make({1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, -20, 30);
    // 70000 does not fit in 16 bits, so the stack must keep the translation at full width.
    const Matrix b = make({-1, -2, -3, -4, -5, -6, -7, -8, -9}, 70000, 0, -70000);
    set_rotation(&a);
    set_translation(&a);
    push_matrix();
    set_rotation(&b);
    set_translation(&b);
    push_matrix();
    const Matrix c = make({9, 9, 9, 9, 9, 9, 9, 9, 9}, 1, 1, 1);
    set_rotation(&c);
    set_translation(&c);

    pop_matrix();
    EXPECT_TRUE(same_rotation(g_current_matrix, b));
    EXPECT_EQ(g_current_matrix.t[0], 70000);
    EXPECT_EQ(g_current_matrix.t[2], -70000);
    pop_matrix();
    EXPECT_TRUE(same_rotation(g_current_matrix, a));
    EXPECT_EQ(g_current_matrix.t[1], -20);
    EXPECT_EQ(matrix_stack_depth(), 0u);
}

#ifdef NDEBUG
TEST_F(Registers, PopOnEmptyStackLeavesCurrentMatrix) {
    const Matrix a = make({1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, 20, 30);
    set_rotation(&a);
    set_translation(&a);
    pop_matrix();
    EXPECT_TRUE(same_rotation(g_current_matrix, a));
    EXPECT_EQ(g_current_matrix.t[2], 30);
}
#else
TEST_F(Registers, PopOnEmptyStackAssertsInDebugBuilds) {
    EXPECT_DEATH(pop_matrix(), "pop_matrix");
}
#endif

TEST_F(Registers, SetMatrixTranslationLeavesCurrentMatrixAlone) {
    Matrix m = identity();
    const LongVector v{5, -6, 7};
    EXPECT_EQ(set_matrix_translation(&m, &v), &m);
    EXPECT_EQ(m.t[0], 5);
    EXPECT_EQ(m.t[1], -6);
    EXPECT_EQ(m.t[2], 7);
    EXPECT_EQ(g_current_matrix.t[0], 0);
    EXPECT_EQ(g_current_matrix.m[0][0], 0);
}

TEST_F(Registers, LightMatricesRoundTrip) {
    const Matrix l = make({1, 2, 3, 4, 5, 6, 7, 8, 9});
    const Matrix lc = make({-1, -2, -3, -4, -5, -6, -7, -8, -9});
    set_light_matrix(&l);
    set_light_color_matrix(&lc);
    Matrix out{};
    read_light_matrix(&out);
    EXPECT_TRUE(same_rotation(out, l));
    // out still holds l here; lc is its negation, so a read that wrote nothing would fail.
    read_light_color_matrix(&out);
    EXPECT_TRUE(same_rotation(out, lc));
}

}  // namespace
