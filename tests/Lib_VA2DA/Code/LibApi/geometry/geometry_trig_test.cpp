/*
 * Checks the fixed-point sine, cosine, arctangent and square root against hand-picked cases and
 * sweeps. An angle unit is 1/4096 of a turn and 4096 stands for 1.0, so 1024 is a quarter turn
 * with sine 4096. The sine table is checked on two levels: its source text against the generator,
 * then the compiled values.
 */
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "geometry_fixture.h"
#include "tools/geometry_tables.h"

namespace {

TEST(SineTable, CheckedInSourceMatchesGenerator) {
    const std::string path = std::string(VT_SOURCE_DIR) + "/Lib_VA2DA/Code/LibApi/geometry_sine_table.cpp";
    const std::string generated = tools::sine_table_source();
    // Any value of the variable, even an empty one, rewrites the source before it is read back for
    // the comparison. The compiled g_sine_table stays as built, so changed values still fail below
    // until a rebuild.
    if (std::getenv("VANTERROW_REGENERATE")) {
        std::ofstream(path, std::ios::binary) << generated;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), generated) << "regenerate with VANTERROW_REGENERATE=1";

    const auto values = tools::sine_table_values();
    for (int i = 0; i < kSineTableSize; ++i) ASSERT_EQ(g_sine_table[i], values[i]) << i;
    EXPECT_EQ(g_sine_table[0], 0);
    EXPECT_EQ(g_sine_table[512], 2896);
    EXPECT_EQ(g_sine_table[1024], 4096);
}

struct AngleCase {
    i32 angle, expected;
};

TEST(FixedSin, QuadrantsNegativeAnglesAndWrap) {
    // One unit gives 4096 * sin(2 pi / 4096) = 6.28, rounded to 6. INT32_MIN is a multiple of 4096
    // and so acts as 0; INT32_MAX is one below such a multiple and acts as -1, hence -6.
    const AngleCase cases[] = {{0, 0},       {512, 2896},   {1024, 4096},       {1536, 2896}, {2048, 0},
                               {2560, -2896}, {3072, -4096}, {3584, -2896},     {4095, -6},   {4096, 0},
                               {-1024, -4096}, {-512, -2896}, {4096 + 512, 2896}, {-4096 - 512, -2896},
                               {1, 6},        {INT32_MIN, 0}, {INT32_MAX, -6}};
    for (const auto& c : cases) EXPECT_EQ(fixed_sin(c.angle), c.expected) << c.angle;
}

TEST(FixedCos, QuadrantsNegativeAnglesAndWrap) {
    const AngleCase cases[] = {{0, 4096},    {512, 2896},  {1024, 0},  {2048, -4096}, {3072, 0},
                               {3073, 6},    {4095, 4096}, {-512, 2896}, {-1024, 0},  {-2048, -4096},
                               {4096 + 512, 2896}, {2560, -2896}, {INT32_MIN, 4096}};
    for (const auto& c : cases) EXPECT_EQ(fixed_cos(c.angle), c.expected) << c.angle;
}

TEST(FixedSinCos, AgreeWithTheTableEverywhereOnATurn) {
    for (i32 a = -8192; a <= 8192; ++a) {
        const double r = a * 3.14159265358979323846 / 2048.0;
        // Half a unit is the most that rounding to nearest can add; 1e-9 absorbs noise in the
        // double reference.
        ASSERT_NEAR(fixed_sin(a), 4096.0 * std::sin(r), 0.5 + 1e-9) << a;
        ASSERT_NEAR(fixed_cos(a), 4096.0 * std::cos(r), 0.5 + 1e-9) << a;
    }
}

struct Atan2Case {
    i32 y, x, expected;
};

// The result is truncated, not rounded: (100, 173) is about 341.67 units and gives 341. (0, 0)
// gives 0, and the negative x axis gives 2048 rather than -2048.
TEST(FixedAtan2, AxesDiagonalsAndWorkedExamples) {
    // The axis and diagonal directions are exact only with single-precision
    // steps; a double evaluation gives 1023, 2047, 511, -1535.
    const Atan2Case cases[] = {
        {0, 0, 0},        {0, 1, 0},          {1, 0, 1024},     {-1, 0, -1024}, {0, -1, 2048},
        {1, 1, 512},      {1, -1, 1536},      {-1, -1, -1536},  {-1, 1, -512},  {1, -1000000, 2047},
        {100, 173, 341},  {1000, 0, 1024},    {0, -1000, 2048}, {-7, -7, -1536}, {INT32_MAX, INT32_MAX, 512},
        {INT32_MIN, 0, -1024}, {0, INT32_MIN, 2048},
    };
    for (const auto& c : cases) EXPECT_EQ(fixed_atan2(c.y, c.x), c.expected) << c.y << ", " << c.x;
}

TEST(FixedSqrt, IntegerRootAndSinglePrecisionRounding) {
    // 46340 squared is 2147395600. One less has the exact integer root 46339, but single precision
    // rounds it up to 46340. Negative input gives 0.
    const AngleCase cases[] = {{0, 0},        {1, 1},          {24, 4},           {25, 5},
                               {16777216, 4096}, {2147395599, 46340}, {2147395600, 46340}, {INT32_MAX, 46340},
                               {-1, 0},       {INT32_MIN, 0}};
    for (const auto& c : cases) EXPECT_EQ(fixed_sqrt(c.angle), c.expected) << c.angle;

    // Below 2^24 the result is the exact integer square root.
    for (i32 x = 0; x < (1 << 24); x += 997) {
        const i32 r = fixed_sqrt(x);
        ASSERT_TRUE(i64{r} * r <= x && i64{r + 1} * (r + 1) > x) << x;
    }
}

TEST(FixedSqrt, WideValuesPastThirtyTwoBits) {
    struct Case {
        i64 x, root;
    };
    // The same single-precision rule; every 32-bit value agrees with fixed_sqrt.
    const Case cases[] = {{5120000128, 71554}, {i64(1) << 40, 1 << 20}, {2147395599, 46340}, {-5, 0}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(fixed_sqrt_wide(c.x), c.root) << c.x;
}

TEST(FixedSqrt12, FourPointTwelveRoot) {
    // The expected values fit the integer root times 64: 8192 has root 90, and 90 * 64 = 5760,
    // where an exact 4.12 root would be about 5793.
    const AngleCase cases[] = {{4096, 4096}, {8192, 5760}, {16384, 8192}, {0, 0}, {-4096, 0}};
    for (const auto& c : cases) EXPECT_EQ(fixed_sqrt_12(c.angle), c.expected) << c.angle;
}

}  // namespace
