/*
 * Checks the vertex projections, the plain transform, the depth averages and the winding test,
 * first with values worked out by hand and then against a second implementation in 64-bit
 * arithmetic. The functions read a global matrix, distance and screen offset, and leave results in
 * global registers and in queues of recent depths and screen points. Most tests therefore check
 * that state as well as the returned values. Queue contents carry over from call to call, so the
 * order of the calls within a test is part of what it checks.
 */
#include <algorithm>
#include <array>
#include <random>

#include "geometry_fixture.h"

namespace {

class Projection : public GeometryTest {
protected:
    // The identity matrix makes the transformed vertex equal to the input, so z is the depth and
    // screen x is x * 176 / z. Half the distance, 88, is the nearest depth that is still divided.
    void SetUp() override {
        GeometryTest::SetUp();
        const Matrix m = identity();
        set_rotation(&m);
        set_translation(&m);
        set_projection_distance(176);
    }
    static void offset(i32 x, i32 y) {
        enable_screen_offset();
        set_screen_offset(x, y);
    }
};

// One input vertex with everything project_vertex must leave behind for it. sz3 is z clamped to
// 0..65535, and depth is a quarter of that, cut down: 87 gives 21.
struct VertexCase {
    ShortVector v;
    i32 tz;  // added translation z
    ScreenXY sxy;
    u16 sz3;
    i32 depth;
    i16 ir0;
    i32 depth_cue;
    u32 flag;
};

TEST_F(Projection, ProjectVertexCases) {
    // In the first row 100 * 176 / 200 = 88 and -50 * 176 / 200 = -44. Depth 87 is too near, so
    // the point is doubled to (20, 20) instead of divided, while 88 divides to the same point
    // without flags. In the sixth row x would be 3520 and is clamped to 1023, which sets 0x4000;
    // the matching bit for y is 0x2000.
    const VertexCase cases[] = {
        {{100, -50, 200, 0}, 0, {88, -44}, 200, 50, 0, 0, 0},
        {{-1, 0, 200, 0}, 0, {0, 0}, 200, 50, 0, 0, 0},  // -176 / 200 truncates to 0
        {{10, 10, 87, 0}, 0, {20, 20}, 87, 21, 4095, 0, 0x80027000},
        {{10, 10, 88, 0}, 0, {20, 20}, 88, 22, 0, 0, 0},
        {{0, 0, -5, 0}, 0, {0, 0}, 0, 0, 4095, 0, 0x80000000 | 0x40000 | 0x27000},
        {{2000, 0, 100, 0}, 0, {1023, 0}, 100, 25, 0, 0, 0x80004000},
        {{-2000, 2000, 100, 0}, 0, {-1024, 1023}, 100, 25, 0, 0, 0x80006000},
        {{0, 0, 0, 0}, 70000, {0, 0}, 65535, 16383, 0, 0, 0x80000000 | 0x400000 | 0x40000},
        // Near vertex with a large x: the undivided point is clamped without
        // further flag bits.
        {{1000, -1000, 10, 0}, 0, {1023, -1024}, 10, 2, 4095, 0, 0x80027000},
    };
    for (const auto& c : cases) {
        geometry_reset();
        // Brings back the matrix and the distance after the reset. The translation of the case has
        // to follow, since SetUp writes a zero one.
        SetUp();
        g_current_matrix.t[2] = c.tz;
        ScreenXY sxy{};
        // Neither -1 nor the flag value 1 is expected by any case, so an output that was not
        // written shows up.
        i32 dq = -1;
        u32 flag = 1;
        const i32 depth = project_vertex(&c.v, &sxy, &dq, &flag);
        SCOPED_TRACE(testing::Message() << "v = " << c.v.x << "," << c.v.y << "," << c.v.z << " tz " << c.tz);
        EXPECT_EQ(depth, c.depth);
        EXPECT_EQ(sxy, c.sxy);
        EXPECT_EQ(g_screen_xy_queue.SXY2, c.sxy);
        EXPECT_EQ(g_depth_queue.SZ3, c.sz3);
        EXPECT_EQ(regs().IR0, c.ir0);
        EXPECT_EQ(dq, c.depth_cue);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(regs().FLAG, c.flag);
        EXPECT_EQ(regs().V0.z, c.v.z);
        // MAC3 keeps the full sum where the depth is clamped: 70000 here against 65535 in SZ3.
        EXPECT_EQ(regs().MAC3, c.v.z + c.tz);  // unsaturated
    }
}

TEST_F(Projection, SaturatedIntermediatesKeepUnsaturatedMacs) {
    // With a zero vertex the transform yields just the translation, so the MACs must show 70000
    // and -40000 while the IRs stop at the 16-bit limits.
    g_current_matrix.t[2] = 70000;
    g_current_matrix.t[0] = -40000;
    const ShortVector v{0, 0, 0, 0};
    ScreenXY s{};
    i32 dq = 0;
    u32 flag = 0;
    project_vertex(&v, &s, &dq, &flag);
    EXPECT_EQ(regs().IR3, 32767);
    EXPECT_EQ(regs().IR1, -32768);
    EXPECT_EQ(regs().MAC3, 70000);
    EXPECT_EQ(regs().MAC1, -40000);
    // 0x01000000 reports IR1 and 0x00400000 IR3. The mask is needed because the clamped depth and
    // the summary bit are set too.
    EXPECT_EQ(flag & 0x01400000u, 0x01400000u);
}

TEST_F(Projection, ScreenOffsetMovesBothBranches) {
    // The offset is added after either branch: 88 - 128 = -40 and -44 - 16 = -60 for the divided
    // point, 20 - 128 = -108 and 20 - 16 = 4 for the doubled one.
    offset(-128, -16);
    const ShortVector far{100, -50, 200, 0}, near{10, 10, 87, 0};
    ScreenXY s{};
    i32 dq = 0;
    u32 flag = 0;
    project_vertex(&far, &s, &dq, &flag);
    EXPECT_EQ(s, (ScreenXY{-40, -60}));
    EXPECT_EQ(flag, 0u);
    project_vertex(&near, &s, &dq, &flag);
    EXPECT_EQ(s, (ScreenXY{-108, 4}));
    EXPECT_EQ(flag, 0x80027000u);
}

TEST_F(Projection, DepthAndScreenQueuesAdvanceAcrossCalls) {
    const ShortVector v[3] = {{0, 0, 100, 0}, {10, 0, 200, 0}, {20, 0, 300, 0}};
    ScreenXY s{};
    i32 dq = 0;
    u32 flag = 0;
    // Each call pushes one depth and one screen point, so after three calls the oldest sits in SZ1
    // and SXY0.
    for (const auto& p : v) project_vertex(&p, &s, &dq, &flag);
    EXPECT_EQ(g_depth_queue.SZ1, 100);
    EXPECT_EQ(g_depth_queue.SZ2, 200);
    EXPECT_EQ(g_depth_queue.SZ3, 300);
    EXPECT_EQ(g_screen_xy_queue.SXY0, (ScreenXY{0, 0}));
    EXPECT_EQ(g_screen_xy_queue.SXY1, (ScreenXY{8, 0}));
    EXPECT_EQ(g_screen_xy_queue.SXY2, (ScreenXY{11, 0}));
    // The average is (sum * 1365) >> 14, slightly less than a twelfth of the sum: 600 * 1365 =
    // 819000 gives 49, not 50.
    EXPECT_EQ(average_depth3(g_depth_queue.SZ1, g_depth_queue.SZ2, g_depth_queue.SZ3), 49);
    EXPECT_EQ(g_depth_queue.OTZ, 49);
    EXPECT_EQ(regs().MAC0, 49);
}

TEST_F(Projection, ProjectThreeOverwritesQueues) {
    // Leaves 400 in SZ3, which the next projection must move to SZ0 while its own three depths
    // fill the rest.
    const ShortVector before{0, 0, 400, 0};
    ScreenXY s{};
    i32 dq = 0;
    u32 flag = 0;
    project_vertex(&before, &s, &dq, &flag);

    const ShortVector p0{100, 0, 200, 0}, p1{10, 10, 50, 0}, p2{0, 100, 400, 0};
    ScreenXY s0{}, s1{}, s2{};
    const i32 depth = project_three(&p0, &p1, &p2, &s0, &s1, &s2, &dq, &flag);
    // The return value comes from the last vertex alone: 400 / 4 = 100. The MAC registers below
    // also belong to that vertex, whereas V1 still holds the second input.
    EXPECT_EQ(depth, 100);
    EXPECT_EQ(g_depth_queue.SZ0, 400);  // the old SZ3
    EXPECT_EQ(g_depth_queue.SZ1, 200);
    EXPECT_EQ(g_depth_queue.SZ2, 50);
    EXPECT_EQ(g_depth_queue.SZ3, 400);
    EXPECT_EQ(s0, (ScreenXY{88, 0}));
    EXPECT_EQ(s1, (ScreenXY{20, 20}));  // near: undivided, doubled
    EXPECT_EQ(s2, (ScreenXY{0, 44}));
    EXPECT_EQ(g_screen_xy_queue.SXY1, s1);
    // A near vertex that is not the last one sets 0x26000, not bit 12.
    EXPECT_EQ(flag, 0x80026000u);
    EXPECT_EQ(regs().IR0, 0);
    EXPECT_EQ(regs().MAC1, 0);
    EXPECT_EQ(regs().MAC2, 100);
    EXPECT_EQ(regs().V1.x, 10);

    // The last vertex near: bit 12 and IR0 = 4095, depth cue out MAC0 >> 24.
    project_three(&p0, &p2, &p1, &s0, &s1, &s2, &dq, &flag);
    EXPECT_EQ(flag, 0x80027000u);
    EXPECT_EQ(regs().IR0, 4095);
    EXPECT_EQ(dq, 0);
    // This form returns the mean of all three instead: 200 + 50 + 400 = 650, which works out to
    // 54.
    EXPECT_EQ(project_three_average_depth(&p0, &p1, &p2, &s0, &s1, &s2, &dq, &flag), (650 * 1365) >> 14);
}

TEST_F(Projection, DepthCueFactor) {
    // DQA and DQB give IR0 = (DQA x H / SZ3 x 65536 + DQB) >> 12, clamped.
    g_depth_cue.DQA = -100;
    g_depth_cue.DQB = 4096 << 12;
    const ShortVector v{0, 0, 176, 0};
    ScreenXY s{};
    i32 dq = 0;
    u32 flag = 0;
    project_vertex(&v, &s, &dq, &flag);
    // qd = -100, MAC0 = -6553600 + 16777216 = 10223616.
    EXPECT_EQ(regs().MAC0, 10223616);
    EXPECT_EQ(regs().IR0, 2496);
    EXPECT_EQ(dq, 2496);
    EXPECT_EQ(flag, 0u);

    // MAC0 becomes 33554432 - 6553600 = 27000832, and shifted by 12 that is 6592. IR0 is clamped
    // to 4095, but the cue handed out by project_vertex is not.
    g_depth_cue.DQB = 8192 << 12;
    project_vertex(&v, &s, &dq, &flag);
    EXPECT_EQ(regs().IR0, 4095);
    EXPECT_EQ(dq, (8192 - 1600));
    EXPECT_EQ(flag, 0x1000u);  // bit 12 alone is outside the summary mask

    // project_three hands out MAC0 >> 24.
    const ShortVector p[3] = {v, v, v};
    ScreenXY s3[3];
    project_three(&p[0], &p[1], &p[2], &s3[0], &s3[1], &s3[2], &dq, &flag);
    // 27000832 >> 24 is 1, so the two projections report the cue on different scales.
    EXPECT_EQ(dq, ((8192 - 1600) << 12) >> 24);
}

TEST_F(Projection, ProjectFourCombinesFlagsAndEndsWithFourthVertex) {
    // p0 is nearer than 88 and p3 lands at 3000 * 176 / 100 = 5280, off the screen range. Their
    // flag bits must be combined; bit 12 stays clear because the near vertex is not the last.
    const ShortVector p0{0, 0, 50, 0}, p1{10, 0, 200, 0}, p2{20, 0, 300, 0}, p3{3000, 0, 100, 0};
    ScreenXY s[4]{};
    i32 dq = 0;
    // Starts with every bit set, so the check also shows that the flag is overwritten and not
    // merged with the old value.
    u32 flag = 0xFFFFFFFF;
    const i32 depth = project_four(&p0, &p1, &p2, &p3, &s[0], &s[1], &s[2], &s[3], &dq, &flag);
    EXPECT_EQ(depth, 25);
    EXPECT_EQ(flag, 0x80026000u | 0x80004000u);
    EXPECT_EQ(s[3], (ScreenXY{1023, 0}));
    EXPECT_EQ(g_depth_queue.SZ0, 50);
    EXPECT_EQ(g_depth_queue.SZ3, 100);
    EXPECT_EQ(dq, 0);

    const i32 otz = project_four_average_depth(&p0, &p1, &p2, &p3, &s[0], &s[1], &s[2], &s[3], &dq, &flag);
    // The four depths add up to 650, and 650 * 1024 >> 14 is 40. The plain form above returned 25,
    // a quarter of the last depth.
    EXPECT_EQ(otz, ((50 + 200 + 300 + 100) * 1024) >> 14);
    EXPECT_EQ(flag, 0x80026000u | 0x80004000u);
}

TEST_F(Projection, TransformVectorFillsDepthButNotScreen) {
    g_current_matrix.t[1] = 50000;
    // Markers for what a transform without projection must leave alone: the screen queue, IR0 and
    // MAC0.
    g_screen_xy_queue.SXY2 = ScreenXY{7, 7};
    regs().IR0 = 123;
    regs().MAC0 = 456;
    const ShortVector v{1, 2, 300, 0};
    LongVector out{};
    u32 flag = 0;
    transform_vector(&v, &out, &flag);
    EXPECT_EQ(out.y, 50002);
    EXPECT_EQ(regs().MAC2, 50002);
    EXPECT_EQ(regs().IR2, 32767);
    EXPECT_EQ(g_depth_queue.SZ3, 300);
    // y = 2 + 50000 does not fit in 16 bits, so the IR2 bit 0x00800000 is set along with the
    // summary bit.
    EXPECT_EQ(flag, 0x80800000u);
    EXPECT_EQ(g_screen_xy_queue.SXY2, (ScreenXY{7, 7}));
    EXPECT_EQ(regs().IR0, 123);
    EXPECT_EQ(regs().MAC0, 456);
}

TEST_F(Projection, DistanceBelowTwoTakesNearBranch) {
    // Half of 0 or 1 is 0, so depth 0 would not count as nearer than half the distance and would
    // be divided by. These distances must take the doubling branch whatever the depth.
    for (u16 h : {0, 1}) {
        set_projection_distance(h);
        const ShortVector v{5, 6, 0, 0};
        ScreenXY s{};
        i32 dq = 0;
        u32 flag = 0;
        project_vertex(&v, &s, &dq, &flag);
        EXPECT_EQ(s, (ScreenXY{10, 12}));
        EXPECT_EQ(flag, 0x80027000u);
        ScreenXY s3[3];
        project_three(&v, &v, &v, &s3[0], &s3[1], &s3[2], &dq, &flag);
        EXPECT_EQ(flag, 0x80027000u);
    }
}

TEST_F(Projection, AverageDepthsAndNormalClip) {
    EXPECT_EQ(average_depth3(100, 200, 300), 49);
    // Even the largest depths stay within range: 3 * 65535 * 1365 >> 14 is 16379, and 4 * 65535 *
    // 1024 >> 14 is 16383.
    EXPECT_EQ(average_depth3(65535, 65535, 65535), 16379);
    EXPECT_EQ(average_depth4(65535, 65535, 65535, 65535), 16383);
    EXPECT_EQ(g_depth_queue.SZ0, 65535);
    EXPECT_EQ(regs().MAC0, 16383);

    // The result is twice the signed area of the triangle. Swapping the last two points flips the
    // sign, and points on one line give 0.
    EXPECT_EQ(normal_clip(0, 0, 10, 0, 0, 10), 100);
    EXPECT_EQ(normal_clip(0, 0, 0, 10, 10, 0), -100);
    EXPECT_EQ(regs().MAC0, -100);
    EXPECT_EQ(g_screen_xy_queue.SXY1, (ScreenXY{0, 10}));
    // Negative coordinates show that each packed half is read as a signed 16-bit number.
    const u32 a = ScreenXY{0, 0}.packed(), b = ScreenXY{-10, 0}.packed(), c = ScreenXY{0, -10}.packed();
    EXPECT_EQ(normal_clip_packed(a, b, c), 100);
    EXPECT_EQ(normal_clip(0, 0, 5, 5, 10, 10), 0);
}

// One vertex by the rules written out in 64-bit arithmetic: what the
// projections must give for it (the depth-cue coefficients are left at
// zero, so only a near last vertex sets the depth-cue bit).
struct PlainVertex {
    // Rotated and translated, wrapped to 32 bits but not clamped; ir and sz below are the clamped
    // forms.
    i32 mac[3];
    i16 ir[3];
    u16 sz;
    ScreenXY sxy;
    u32 flag;  // its saturation bits; the near bits of a last vertex
};

PlainVertex plain_vertex(const Matrix& m, const ShortVector& v, u16 h, i32 ofx, i32 ofy) {
    // Keeps the low 32 bits, going through unsigned types so that no signed arithmetic overflows.
    auto wrap = [](i64 x) { return static_cast<i32>(static_cast<u32>(static_cast<u64>(x))); };
    PlainVertex o{};
    const i64 in[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) {
        // Each product can reach 2^30, so three of them can exceed 32 bits: 3 * 2^30 wraps to
        // -1073741824. The wrap has to come before the shift by 12, which takes out the matrix
        // scale of 4096 for one.
        const i32 dot = wrap(i64{m.m[i][0]} * in[0] + i64{m.m[i][1]} * in[1] + i64{m.m[i][2]} * in[2]);
        o.mac[i] = wrap(i64{dot >> 12} + m.t[i]);
        o.ir[i] = static_cast<i16>(std::clamp(o.mac[i], -32768, 32767));
        // The three IR bits are neighbours, from IR1 downwards, so shifting by i picks the right
        // one.
        if (o.ir[i] != o.mac[i]) o.flag |= GeoFlag::kIr1 >> i;
    }
    o.sz = static_cast<u16>(std::clamp(o.mac[2], 0, 65535));
    if (o.sz != o.mac[2]) o.flag |= GeoFlag::kSz3;
    auto coord = [&](i16 ir, i32 offset, u32 bit) {
        i64 c;
        // The test h >= 2 also guards the division: it makes h / 2 at least 1, so a depth that
        // passes cannot be 0.
        if (h >= 2 && o.sz >= h / 2) {
            // The quotient is cut toward zero before the offset is added, so -176 / 200 counts as
            // 0.
            const i64 q = i64{ir} * h / o.sz;
            // Only the upper half of a 32-bit sum survives, so a large quotient wraps before the
            // range check. With no offset, 32767 * 65535 / 32767 = 65535 comes out as -1, which is
            // on screen and sets no bit.
            c = static_cast<i16>(static_cast<u16>(static_cast<u32>(wrap(q * 65536 + offset)) >> 16));
            if (c < -1024 || c > 1023) o.flag |= bit;
        } else {
            // Too near to divide: the coordinate is doubled, and the offset's whole part added.
            // The bits for x and y are both set here, whatever the value turns out to be.
            c = (offset >> 16) + 2 * i64{ir};
            o.flag |= GeoFlag::kNear | GeoFlag::kSx | GeoFlag::kSy | GeoFlag::kIr0;
        }
        return static_cast<i16>(std::clamp<i64>(c, -1024, 1023));
    };
    o.sxy = ScreenXY{coord(o.ir[0], ofx, GeoFlag::kSx), coord(o.ir[1], ofy, GeoFlag::kSy)};
    return o;
}

// Adds the error bit only when a bit of the summary mask is set; 0x1000 alone passes through
// unchanged.
u32 with_summary(u32 flag) { return flag & GeoFlag::kSummaryMask ? flag | GeoFlag::kError : flag; }

// Matrices, vectors, distances and offsets over their whole ranges (the
// extremes often): each projection gives the values of the rules above.
TEST_F(Projection, ProjectionsFollowTheRulesOverWholeRanges) {
    // A fixed seed repeats the same sequence on every run, so a failing iteration can be
    // reproduced from its number.
    std::mt19937 gen(71);
    // A quarter of the values are edge cases, a quarter lie in 0..599 and half span all 16 bits.
    // The edge index uses higher bits of r because the lowest two already chose the branch.
    auto pick16 = [&]() -> i16 {
        static constexpr i16 kEdges[] = {-32768, 32767, -1, 0, 1, 4096, -4096};
        const u32 r = gen();
        if (r % 4 == 0) return kEdges[(r >> 8) % std::size(kEdges)];
        return r % 4 == 1 ? static_cast<i16>(static_cast<i32>(r >> 16) % 600) : static_cast<i16>(r >> 16);
    };
    // About a third of the values span all 32 bits; the others lie in 0..1999, which keeps many
    // results from saturating.
    auto pick32 = [&]() -> i32 {
        const u32 r = gen();
        return r % 3 == 0 ? static_cast<i32>(r) : static_cast<i32>(r >> 8) % 2000;
    };
    for (int n = 0; n < 20000; ++n) {
        Matrix m{};
        for (auto& row : m.m)
            for (i16& e : row) e = pick16();
        for (i32& t : m.t) t = pick32();
        set_rotation(&m);
        set_translation(&m);
        static constexpr u16 kDistances[] = {0, 1, 2, 3, 176, 256, 1000, 65535};
        // Odd rounds take a listed distance, among them 0 and 1, which always lead to the near
        // branch; even rounds take any 16-bit value.
        const u16 h = n % 2 ? kDistances[gen() % std::size(kDistances)] : static_cast<u16>(gen());
        set_projection_distance(h);
        g_screen_registers.OFX = static_cast<i32>(static_cast<u32>(pick32()) * 65536u + gen() % 65536);  // wraps
        g_screen_registers.OFY = static_cast<i32>(gen());
        const i32 ofx = g_screen_registers.OFX, ofy = g_screen_registers.OFY;
        ShortVector v[4];
        for (ShortVector& p : v) p = ShortVector{pick16(), pick16(), pick16(), 0};
        PlainVertex want[4];
        for (int k = 0; k < 4; ++k) want[k] = plain_vertex(m, v[k], h, ofx, ofy);
        SCOPED_TRACE(n);

        ScreenXY s[4];
        i32 dq = 0;
        u32 flag = 0;
        project_three(&v[0], &v[1], &v[2], &s[0], &s[1], &s[2], &dq, &flag);
        u32 want_flag = want[2].flag;
        // Every vertex contributes its flags, but the depth-cue bit counts only for the last, so
        // it is removed from the first two.
        for (int k = 0; k < 2; ++k) want_flag |= want[k].flag & ~GeoFlag::kIr0;
        ASSERT_EQ(flag, with_summary(want_flag));
        for (int k = 0; k < 3; ++k) ASSERT_EQ(s[k], want[k].sxy) << k;
        ASSERT_EQ(g_depth_queue.SZ1, want[0].sz);
        ASSERT_EQ(g_depth_queue.SZ2, want[1].sz);
        ASSERT_EQ(g_depth_queue.SZ3, want[2].sz);
        // The IR and MAC registers keep no history: after three vertices they hold the results of
        // the third.
        ASSERT_EQ((std::array{regs().IR1, regs().IR2, regs().IR3}), (std::array{want[2].ir[0], want[2].ir[1], want[2].ir[2]}));
        ASSERT_EQ((std::array{regs().MAC1, regs().MAC2, regs().MAC3}), (std::array{want[2].mac[0], want[2].mac[1], want[2].mac[2]}));

        project_vertex(&v[3], &s[3], &dq, &flag);
        // Starts afresh because each projection replaces the flag instead of adding to that of the
        // call before.
        want_flag = want[3].flag;
        ASSERT_EQ(flag, with_summary(want_flag));
        ASSERT_EQ(s[3], want[3].sxy);
        ASSERT_EQ(g_depth_queue.SZ3, want[3].sz);
        ASSERT_EQ((std::array{regs().IR1, regs().IR2, regs().IR3}), (std::array{want[3].ir[0], want[3].ir[1], want[3].ir[2]}));

        LongVector out{};
        transform_vector(&v[0], &out, &flag);
        ASSERT_EQ(out, (LongVector{want[0].mac[0], want[0].mac[1], want[0].mac[2]}));
        // A bare transform does not divide, so only the clamping bits of the three IRs and of the
        // depth can appear.
        ASSERT_EQ(flag, with_summary(want[0].flag & (GeoFlag::kIr1 | GeoFlag::kIr2 | GeoFlag::kIr3 | GeoFlag::kSz3)));
    }
}

}  // namespace
