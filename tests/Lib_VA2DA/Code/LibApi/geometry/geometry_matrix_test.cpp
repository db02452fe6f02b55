/*
 * Checks the fixed-point matrix and vector operations of the geometry library, where 4096 is 1.0
 * and products are shifted right by 12 bits. Many forms also load their matrix operand into the
 * shared g_current_matrix, and others read it, so the tests check that state beside the result and
 * reset or preload it between calls. The expected numbers pin down where values wrap, get cut off
 * or keep their full range. The last test runs operations with the output laid over an input and
 * compares them with separate outputs.
 */
#include <cstring>
#include <random>

#include "geometry_fixture.h"

namespace {

using MatrixOps = GeometryTest;

// Compares the nine rotation elements row by row. The list must hold nine values, because the
// iterator is not checked against its end.
void expect_rows(const Matrix& m, std::initializer_list<i16> e) {
    auto it = e.begin();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m.m[i][j], *it++) << "element " << i << "," << j;
}

TEST_F(MatrixOps, ProductsLoadTheirFirstOperandAsCurrentRotation) {
    // a is a quarter turn about x and b scales evenly by 2048 / 4096, one half. Their product is a
    // with every element halved, in either order, so the forms below differ only in where the
    // product goes and which matrix ends up current.
    const Matrix a = make({4096, 0, 0, 0, 0, -4096, 0, 4096, 0});
    const Matrix b = make({2048, 0, 0, 0, 2048, 0, 0, 0, 2048});

    Matrix out{};
    multiply_matrix(&a, &b, &out);
    expect_rows(out, {2048, 0, 0, 0, 0, -2048, 0, 2048, 0});
    EXPECT_TRUE(same_rotation(g_current_matrix, a));

    // multiply_matrix_left keeps the old a, not the product.
    Matrix l = a;
    // Without this reset the current rotation would still be a from the call before, and the check
    // below would pass even if multiply_matrix_left loaded nothing.
    geometry_reset();
    EXPECT_EQ(multiply_matrix_left(&l, &b), &l);
    expect_rows(l, {2048, 0, 0, 0, 0, -2048, 0, 2048, 0});
    EXPECT_TRUE(same_rotation(g_current_matrix, a));

    Matrix r = b;
    geometry_reset();
    EXPECT_EQ(multiply_matrix_right(&a, &r), &r);
    expect_rows(r, {2048, 0, 0, 0, 0, -2048, 0, 2048, 0});
    EXPECT_TRUE(same_rotation(g_current_matrix, a));

    // multiply_current_matrix leaves the current rotation alone.
    set_rotation(&b);
    multiply_current_matrix(&a, &out);
    expect_rows(out, {2048, 0, 0, 0, 0, -2048, 0, 2048, 0});
    EXPECT_TRUE(same_rotation(g_current_matrix, b));

    // multiply_by_current_matrix stores the product and returns a unchanged.
    Matrix a2 = a;
    // This form puts its result in the current matrix, which held b until now, so a2 has to stay
    // equal to a.
    EXPECT_EQ(multiply_by_current_matrix(&a2, &b), &a2);
    EXPECT_TRUE(same_rotation(a2, a));
    expect_rows(g_current_matrix, {2048, 0, 0, 0, 0, -2048, 0, 2048, 0});
}

TEST_F(MatrixOps, ProductElementsWrapTo16Bits) {
    // 32767 x 32767 x 3 >> 12 wraps in 32 bits and is then cut to 16 bits.
    const Matrix a = make({32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767});
    Matrix out{};
    multiply_matrix(&a, &a, &out);
    // The sum 3221028867 wraps to -1073938429, the shift gives -262192, and its low 16 bits are
    // -48. Adding as unsigned keeps the wrap in the test itself well defined.
    const i32 sum = static_cast<i32>(3u * 32767u * 32767u);
    EXPECT_EQ(out.m[0][0], static_cast<i16>(static_cast<u16>(sum >> 12)));
}

TEST_F(MatrixOps, ComposeTruncatesTranslationUnlessPrecise) {
    const Matrix a = make({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, 1, 2, 3);
    const Matrix b = make({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, 70000, -70000, 5);
    Matrix out{};
    compose_matrix(&a, &b, &out);
    // b's translation is cut to 16 bits before it is rotated: 70000 - 65536 = 4464, and -70000
    // becomes -4464. Then a's translation is added.
    EXPECT_EQ(out.t[0], 4464 + 1);
    EXPECT_EQ(out.t[1], -4464 + 2);
    EXPECT_EQ(out.t[2], 5 + 3);
    EXPECT_TRUE(same_rotation(g_current_matrix, a));
    // Composing loads a's translation as the current one together with its rotation.
    EXPECT_EQ(g_current_matrix.t[0], 1);
    EXPECT_EQ(g_current_matrix.t[2], 3);

    compose_matrix_precise(&a, &b, &out);
    EXPECT_EQ(out.t[0], 70001);
    EXPECT_EQ(out.t[1], -69998);
}

TEST_F(MatrixOps, ApplyMatrixLongKeepsFull32BitRange) {
    const Matrix m = identity();
    // The smallest value is written as a subtraction because 2147483648 does not fit in a 32-bit
    // int. Multiplied by 4096 both extremes need more than 32 bits, so they come back intact only
    // if the products are 64 bits wide.
    const LongVector v{2147483647, -2147483647 - 1, 5};
    LongVector out{};
    apply_matrix_long(&m, &v, &out);
    EXPECT_EQ(out.x, v.x);
    EXPECT_EQ(out.y, v.y);
    EXPECT_EQ(out.z, v.z);
    EXPECT_TRUE(same_rotation(g_current_matrix, m));

    // The 64-bit sum is shifted, then cut to 32 bits.
    const Matrix big = make({4096, 4096, 0, 0, 0, 0, 0, 0, -4096});
    const LongVector w{2147483647, 2147483647, -2147483647 - 1};
    apply_matrix_long(&big, &w, &out);
    EXPECT_EQ(out.x, -2);  // 2^32 - 2 wraps
    EXPECT_EQ(out.z, -2147483647 - 1);  // +2^31 wraps
}

TEST_F(MatrixOps, ApplyShortForms) {
    // The rotation keeps x, doubles y and negates z, so 30000 in y becomes 60000, which is too
    // large for 16 bits but fits the long outputs.
    const Matrix m = make({4096, 0, 0, 0, 8192, 0, 0, 0, -4096}, 100, 200, 70000);
    const ShortVector v{30000, 30000, 7, 99};
    ShortVector s{0, 0, 0, 42};
    apply_matrix_short(&m, &v, &s);
    EXPECT_EQ(s.x, 30000);
    EXPECT_EQ(s.y, static_cast<i16>(60000 - 65536));  // no saturation
    EXPECT_EQ(s.z, -7);
    EXPECT_EQ(s.pad, 42);
    EXPECT_TRUE(same_rotation(g_current_matrix, m));

    LongVector l{};
    apply_matrix(&m, &v, &l);
    EXPECT_EQ(l.y, 60000);
    // Takes no matrix and relies on the rotation that the calls above left as current.
    apply_current_matrix(&v, &l);
    EXPECT_EQ(l.y, 60000);

    // Translation added in 16 bits: 70000 contributes 4464.
    set_translation(&m);
    transform_vector_short(&v, &s);
    EXPECT_EQ(s.x, static_cast<i16>(30100));
    EXPECT_EQ(s.y, static_cast<i16>(static_cast<u16>(60000 + 200)));
    EXPECT_EQ(s.z, -7 + 4464);
    // The values above wrapped without being clamped, so no flag was raised.
    EXPECT_EQ(g_geometry_registers.FLAG, 0u);
}

TEST_F(MatrixOps, RotationsAboutTheAxes) {
    Matrix m = identity();
    m.t[0] = 77;
    // Angles count 4096 to the full turn, so 1024 is a quarter turn, with sine 4096 and cosine 0.
    rotate_matrix_y(1024, &m);
    expect_rows(m, {0, 0, 4096, 0, 4096, 0, -4096, 0, 0});
    EXPECT_EQ(m.t[0], 77);

    m = identity();
    rotate_matrix_x(1024, &m);
    expect_rows(m, {4096, 0, 0, 0, 0, -4096, 0, 4096, 0});
    m = identity();
    rotate_matrix_z(-1024, &m);
    expect_rows(m, {0, 4096, 0, -4096, 0, 0, 0, 0, 4096});
    // The angle is taken as a signed 16-bit value: 65536 + 1024 is 1024.
    m = identity();
    rotate_matrix_z(65536 + 1024, &m);
    expect_rows(m, {0, -4096, 0, 4096, 0, 0, 0, 0, 4096});
    EXPECT_EQ(g_current_matrix.m[0][0], 0);  // no side effect
}

TEST_F(MatrixOps, RotationBuildersMultiplyInTheirOrder) {
    // With quarter turns about both x and y, Rx x Ry and Ry x Rx give different matrices, so the
    // two expected results tell the xyz order from the yxz order.
    const ShortVector angles{1024, 1024, 0, 0};
    Matrix m{};
    m.t[1] = 5;
    make_rotation_xyz(&angles, &m);
    expect_rows(m, {0, 0, 4096, 4096, 0, 0, 0, 4096, 0});
    EXPECT_EQ(m.t[1], 5);
    make_rotation_yxz(&angles, &m);
    expect_rows(m, {0, 4096, 0, 0, 0, -4096, -4096, 0, 0});
    const ShortVector zx{1024, 0, 1024, 0};
    make_rotation_zyx(&zx, &m);  // Rz x Rx
    expect_rows(m, {0, 0, 4096, 4096, 0, 0, 0, 4096, 0});

    // Each partial product is rounded: compare with rotating step by step.
    const ShortVector odd{300, -700, 1234, 0};
    make_rotation_xyz(&odd, &m);
    Matrix ry = identity(), rz = identity(), ref = identity();
    rotate_matrix_y(-700, &ry);
    rotate_matrix_z(1234, &rz);
    rotate_matrix_x(300, &ref);
    // ref goes from Rx to Rx x Ry and then to (Rx x Ry) x Rz. The grouping matters, because each
    // product loses its low 12 bits before the next one uses it.
    matrix_multiply_left_worker(&ref, &ry);
    matrix_multiply_left_worker(&ref, &rz);
    EXPECT_TRUE(same_rotation(m, ref));
}

TEST_F(MatrixOps, ScaleUnscaleAndTranspose) {
    Matrix m = make({4096, 2, 4096, -4096, 3, 100, 8, 9, -8});
    // Each component scales one column: the first is halved, the second kept and the third
    // doubled, so 100 in the last column becomes 200.
    const LongVector s{2048, 4096, 8192};
    scale_matrix(&m, &s);
    expect_rows(m, {2048, 2, 8192, -2048, 3, 200, 4, 9, -16});

    // Unscaling divides the columns. The divisor 0 leaves the second column as it was, and 8192
    // halves the third, undoing the doubling above.
    const LongVector u{4096, 0, 8192};
    unscale_matrix(&m, &u);
    expect_rows(m, {2048, 2, 4096, -2048, 3, 100, 4, 9, -8});

    Matrix t{};
    transpose_matrix(&m, &t);
    expect_rows(t, {2048, -2048, 4, 2, 3, 9, 4096, 100, -8});
}

TEST_F(MatrixOps, CrossProductsAndSquares) {
    const LongVector a{4096, 0, 0}, b{0, 4096, 0};
    LongVector c{};
    cross_product_long(&a, &b, &c);
    EXPECT_EQ(c.z, 4096);
    // Swapping the operands turns the sign of the result.
    cross_product_long_copy2(&b, &a, &c);
    EXPECT_EQ(c.z, -4096);

    const ShortVector sa{0, 4096, 0, 1}, sb{0, 0, 4096, 2};
    ShortVector sc{0, 0, 0, 3};
    cross_product_short(&sa, &sb, &sc);
    EXPECT_EQ(sc.x, 4096);
    EXPECT_EQ(sc.pad, 3);

    // Squares are not shifted by 12 bits: -3 gives 9. 50000 squared is 2500000000, which wraps to
    // a negative 32-bit value.
    const LongVector v{-3, 50000, 0};
    square_vector(&v, &c);
    EXPECT_EQ(c.x, 9);
    EXPECT_EQ(c.y, static_cast<i32>(2500000000u));
    const ShortVector sv{-3, 300, 0, 7};
    square_short_vector(&sv, &sc);
    EXPECT_EQ(sc.x, 9);
    // The short form keeps 16 bits: 90000 - 65536 = 24464.
    EXPECT_EQ(sc.y, static_cast<i16>(90000 - 65536));
}

TEST_F(MatrixOps, AddScaledVectorsLeavesFourthWord) {
    ShortVector verts[2] = {{10, 20, 30, 99}, {32767, 0, 0, 98}};
    const ShortVector deltas[2] = {{4096, -4096, 100, 5}, {8192, 0, 0, 5}};
    // The factor 2048 is one half, so a delta of 4096 adds 2048 and 100 adds 50. The last sum,
    // 36863, does not saturate but wraps to -28673.
    add_scaled_vectors(verts, deltas, 2, 2048);
    EXPECT_EQ(verts[0].x, 10 + 2048);
    EXPECT_EQ(verts[0].y, 20 - 2048);
    EXPECT_EQ(verts[0].z, 30 + 50);
    EXPECT_EQ(verts[0].pad, 99);
    EXPECT_EQ(verts[1].x, static_cast<i16>(32767 + 4096 - 65536));
}

TEST_F(MatrixOps, Normalisation) {
    const ShortVector s{3, 4, 0, 9};
    ShortVector so{0, 0, 0, 1};
    // The return value is the sum of squares, 9 + 16, not the length. The components are scaled to
    // length 4096 and cut: 3 x 4096 / 5 = 2457.6 becomes 2457.
    EXPECT_EQ(normalize_short_vector(&s, &so), 25);
    EXPECT_EQ(so.x, 2457);
    EXPECT_EQ(so.y, 3276);
    EXPECT_EQ(so.z, 0);
    EXPECT_EQ(so.pad, 1);

    const LongVector l{0, 0, -5};
    LongVector lo{};
    EXPECT_EQ(normalize_long_vector(&l, &lo), 25);
    EXPECT_EQ(lo.z, -4096);
    ShortVector ls{};
    EXPECT_EQ(normalize_long_to_short(&l, &ls), 25);
    EXPECT_EQ(ls.z, -4096);

    // A zero vector gives zero.
    const LongVector zero{0, 0, 0};
    // Filled with ones so that the zeros checked below must have been written by the call.
    lo = {1, 1, 1};
    EXPECT_EQ(normalize_long_vector(&zero, &lo), 0);
    EXPECT_EQ(lo.x, 0);
    EXPECT_EQ(lo.y, 0);
    EXPECT_EQ(lo.z, 0);

    // The 32-bit sum of squares wraps (and is returned so), but the length
    // comes from the full sum.
    const LongVector big{1 << 30, 1 << 30, 0};
    EXPECT_EQ(normalize_long_vector(&big, &lo), 0);
    // The full sum is 2^61, whose low 32 bits are 0, while 4096 / sqrt(2) = 2896.3 comes from the
    // true length.
    EXPECT_EQ(lo.x, 2896);
    EXPECT_EQ(lo.y, 2896);
    const ShortVector sbig{-32768, -32768, -32768, 0};
    EXPECT_EQ(normalize_short_vector(&sbig, &so), 0);  // each square's low 16 bits are 0
    // 4096 / sqrt(3) is 2364.8, so a negative component is cut towards zero and not rounded down
    // to -2365.
    EXPECT_EQ(so.x, -2364);
}

TEST_F(MatrixOps, BasisFromTwoRows) {
    // The two given rows are normalised to 4096 along z and along y. Row 2 is their cross product,
    // z x y, which is -x, and the translation is not touched.
    const i16 pq[6] = {0, 0, 8, 0, 3, 0};
    Matrix m{};
    m.t[0] = 12;
    make_basis_matrix(pq, &m);
    expect_rows(m, {0, 0, 4096, 0, 4096, 0, -4096, 0, 0});
    EXPECT_EQ(m.t[0], 12);

    // Row 0 rebuilt from rows 1 and 2; row 1 from rows 2 and 0.
    Matrix bent = make({1, 2, 3, 0, 4096, 0, 0, 0, 4096});
    matrix_rebuild_row0(&bent, &bent);
    expect_rows(bent, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096});
    // Row 1 becomes row 2 x row 0, that is z x x = y, whatever it held before. Row 2 goes in with
    // length 2048 and comes out with 4096, so it is normalised as well.
    bent = make({4096, 0, 0, 5, 6, 7, 0, 0, 2048});
    Matrix out{};
    matrix_rebuild_row1(&bent, &out);
    expect_rows(out, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096});
}

// Operations used in place give the same result as into a separate output.
TEST_F(MatrixOps, InPlaceUseMatchesSeparateOutput) {
    // The fixed seed makes every run use the same values, so a failure can be repeated.
    std::mt19937 gen(1234);
    std::uniform_int_distribution<int> e16(-32768, 32767);
    std::uniform_int_distribution<i32> e32(INT32_MIN, INT32_MAX);
    auto rnd_matrix = [&] {
        Matrix m{};
        for (auto& row : m.m)
            for (auto& x : row) x = static_cast<i16>(e16(gen));
        for (auto& t : m.t) t = e32(gen);
        return m;
    };
    auto rnd_long = [&] { return LongVector{e32(gen), e32(gen), e32(gen)}; };
    // The fourth word is 0 to match the zeroed outputs below. The short operations leave that word
    // alone, and the byte comparison includes it.
    auto rnd_short = [&] {
        return ShortVector{static_cast<i16>(e16(gen)), static_cast<i16>(e16(gen)), static_cast<i16>(e16(gen)), 0};
    };
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };

    for (int round = 0; round < 200; ++round) {
        const Matrix a = rnd_matrix(), b = rnd_matrix(), cur = rnd_matrix();
        // Runs op three times from the same current rotation: into a separate output, over a and
        // over b. An op that wrote its output before it had read all of its inputs would differ in
        // the second or third run.
        auto check_mm = [&](auto op, const char* name) {
            Matrix sep{};
            set_rotation(&cur);
            op(&a, &b, &sep);
            // Copied at once, since the next run overwrites it. The comparison also catches an op
            // that loads its first operand as current only after the output has replaced it.
            const Matrix cur_sep = g_current_matrix;
            Matrix x = a;
            set_rotation(&cur);
            op(&x, &b, &x);
            EXPECT_TRUE(same_rotation(x, sep)) << name << " out = a";
            EXPECT_TRUE(same(g_current_matrix, cur_sep)) << name;
            Matrix y = b;
            set_rotation(&cur);
            op(&a, &y, &y);
            EXPECT_TRUE(same_rotation(y, sep)) << name << " out = b";
        };
        check_mm([](const Matrix* p, const Matrix* q, Matrix* o) { multiply_matrix(p, q, o); }, "multiply_matrix");
        check_mm([](const Matrix* p, const Matrix* q, Matrix* o) { compose_matrix(p, q, o); }, "compose_matrix");
        check_mm([](const Matrix* p, const Matrix* q, Matrix* o) { compose_matrix_precise(p, q, o); },
                 "compose_matrix_precise");

        Matrix sep{}, x = a;
        // Set once for both calls, because multiply_current_matrix reads the current rotation
        // without changing it.
        set_rotation(&cur);
        multiply_current_matrix(&a, &sep);
        multiply_current_matrix(&x, &x);
        EXPECT_TRUE(same_rotation(x, sep)) << "multiply_current_matrix";

        // Vector operations.
        const LongVector lv = rnd_long(), lw = rnd_long();
        const ShortVector sv = rnd_short(), sw = rnd_short();
        LongVector lo{}, li = lv;
        apply_matrix_long(&a, &lv, &lo);
        apply_matrix_long(&a, &li, &li);
        EXPECT_TRUE(same(li, lo)) << "apply_matrix_long";
        li = lv;
        // Both calls use the rotation of a, which apply_matrix_long has just left as current.
        apply_current_matrix_long(&lv, &lo);
        apply_current_matrix_long(&li, &li);
        EXPECT_TRUE(same(li, lo)) << "apply_current_matrix_long";
        ShortVector so{}, si = sv;
        apply_matrix_short(&a, &sv, &so);
        apply_matrix_short(&a, &si, &si);
        EXPECT_TRUE(same(si, so)) << "apply_matrix_short";
        si = sv;
        transform_vector_short(&sv, &so);
        transform_vector_short(&si, &si);
        EXPECT_TRUE(same(si, so)) << "transform_vector_short";
        li = lv;
        cross_product_long(&lv, &lw, &lo);
        cross_product_long(&li, &lw, &li);
        EXPECT_TRUE(same(li, lo)) << "cross_product_long";
        // Here the output lies over the second operand, while the long form above covers the
        // first.
        si = sw;
        cross_product_short(&sv, &sw, &so);
        cross_product_short(&sv, &si, &si);
        EXPECT_TRUE(same(si, so)) << "cross_product_short";
        li = lv;
        normalize_long_vector(&lv, &lo);
        normalize_long_vector(&li, &li);
        EXPECT_TRUE(same(li, lo)) << "normalize_long_vector";
        si = sv;
        normalize_short_vector(&sv, &so);
        normalize_short_vector(&si, &si);
        EXPECT_TRUE(same(si, so)) << "normalize_short_vector";

        Matrix r0{}, r0i = a;
        matrix_rebuild_row0(&a, &r0);
        matrix_rebuild_row0(&r0i, &r0i);
        EXPECT_TRUE(same_rotation(r0, r0i)) << "matrix_rebuild_row0";
        matrix_rebuild_row1(&a, &r0);
        // Back to a, since the in-place call for row 0 has changed r0i.
        r0i = a;
        matrix_rebuild_row1(&r0i, &r0i);
        EXPECT_TRUE(same_rotation(r0, r0i)) << "matrix_rebuild_row1";
    }
}

}  // namespace
