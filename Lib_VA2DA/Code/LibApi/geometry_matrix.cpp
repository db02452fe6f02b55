/*
 * Builds, multiplies and applies 3 x 3 matrices of 16-bit elements in which 4096 stands for 1.0,
 * and normalises vectors to that same length. Public functions copy a matrix part into an M3,
 * compute on the copy and store the low 16 bits back, which is what lets most outputs overlap
 * inputs. Many also leave their first matrix in the shared g_current_matrix, and the
 * current-matrix functions read it from there, so the order of calls matters.
 */
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"

#include <cmath>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/gte_arith.h"

namespace {

// A 3 x 3 part held by value, so products read their inputs before writing.
struct M3 {
    i16 e[3][3];
};

// Takes the nine elements only; the translation stays behind.
M3 rot_of(const Matrix* m) {
    M3 r;
    std::memcpy(r.e, m->m, sizeof r.e);
    return r;
}

void store(Matrix* m, const M3& r) {
    std::memcpy(m->m, r.e, sizeof r.e);
}

M3 product(const M3& a, const M3& b) {
    M3 r;
    // 4096 x 4096 >> 12 is 4096 again, so the scale survives the product. Results wrap instead of
    // saturating: 8192 x 16384 >> 12 is 32768, which is stored as -32768.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.e[i][j] = gte::low16(gte::dot3(a.e[i][0], a.e[i][1], a.e[i][2], b.e[0][j], b.e[1][j], b.e[2][j]) >> 12);
    return r;
}

// Row i of m times (x, y, z), 32-bit sums >> 12.
i32 row_dot(const M3& m, int i, i32 x, i32 y, i32 z) {
    return gte::dot3(m.e[i][0], m.e[i][1], m.e[i][2], x, y, z) >> 12;
}

// Row i of m times a 32-bit vector with 64-bit products, >> 12, low 32 bits.
i32 row_dot_long(const M3& m, int i, const LongVector& v) {
    // A 16-bit element times a 32-bit component needs up to 47 bits. 4096 x 1000000 already
    // exceeds 32 bits, yet comes back as 1000000 after the shift.
    const i64 p = i64{m.e[i][0]} * v.x + i64{m.e[i][1]} * v.y + i64{m.e[i][2]} * v.z;
    return static_cast<i32>(static_cast<u32>(static_cast<u64>(p >> 12)));
}

LongVector apply_long(const M3& m, const LongVector& v) {
    return LongVector{row_dot_long(m, 0, v), row_dot_long(m, 1, v), row_dot_long(m, 2, v)};
}

LongVector apply_short(const M3& m, const ShortVector& v) {
    return LongVector{row_dot(m, 0, v.x, v.y, v.z), row_dot(m, 1, v.x, v.y, v.z), row_dot(m, 2, v.x, v.y, v.z)};
}

// The current translation is left as it was.
void set_current_rotation(const M3& r) {
    std::memcpy(g_current_matrix.m, r.e, sizeof r.e);
}

// The rotation about one axis, built as the console's workers do: identity
// first, then the four elements. -s is the low 16 bits of the negation.
enum class Axis { X, Y, Z };
M3 axis_rotation(Axis axis, i32 angle) {
    // 65536 is exactly 16 turns, so cutting the angle to 16 bits keeps its direction: 70000
    // becomes 4464, and both are 368 past a whole turn.
    const i32 a = gte::low16(angle);
    const i16 c = gte::low16(fixed_cos(a));
    const i16 s = gte::low16(fixed_sin(a));
    const i16 ns = gte::low16(gte::neg(s));
    Matrix m;
    // Sets the nine elements only; the local's translation stays unset and is not read by rot_of.
    matrix_identity3(&m);
    switch (axis) {
    case Axis::X: m.m[1][1] = c; m.m[1][2] = ns; m.m[2][1] = s; m.m[2][2] = c; break;
    // The sine signs sit the other way round than for X and Z, because this rotation carries z
    // towards x: with s = 4096 and c = 0, (0, 0, 4096) becomes (4096, 0, 0).
    case Axis::Y: m.m[0][0] = c; m.m[0][2] = s; m.m[2][0] = ns; m.m[2][2] = c; break;
    case Axis::Z: m.m[0][0] = c; m.m[0][1] = ns; m.m[1][0] = s; m.m[1][1] = c; break;
    }
    return rot_of(&m);
}

Matrix* rotate(Axis axis, i32 angle, Matrix* m) {
    // The new rotation stands on the left, so it acts after whatever m already did to a vector.
    store(m, product(axis_rotation(axis, angle), rot_of(m)));
    return m;
}

Matrix* make_rotation(const ShortVector* angles, Matrix* m, Axis first, Axis second, Axis third) {
    auto angle_of = [angles](Axis a) -> i32 { return a == Axis::X ? angles->x : a == Axis::Y ? angles->y : angles->z; };
    // The angles are all read before the first store, so writing m cannot change them midway.
    const i32 a1 = angle_of(first), a2 = angle_of(second), a3 = angle_of(third);
    store(m, axis_rotation(first, a1));
    Matrix r;
    store(&r, axis_rotation(second, a2));
    // The worker is used because multiply_matrix would also replace the current rotation. Applied
    // to a vector, the third rotation acts first and the first one last.
    matrix_multiply_left_worker(m, &r);
    store(&r, axis_rotation(third, a3));
    matrix_multiply_left_worker(m, &r);
    return m;
}

// Shared body of compose_matrix and compose_matrix_precise.
template <class TranslationOfB>
Matrix* compose(const Matrix* a, const Matrix* b, Matrix* out, TranslationOfB translate) {
    Matrix tmp{};
    // Both translations are copied before anything is written. If b is g_current_matrix itself,
    // its translation is about to be replaced by a's.
    const LongVector bt{b->t[0], b->t[1], b->t[2]};
    const i32 at[3] = {a->t[0], a->t[1], a->t[2]};
    const M3 ar = rot_of(a);
    multiply_matrix(a, b, &tmp);  // the current rotation becomes a.m
    std::memcpy(g_current_matrix.t, at, sizeof at);
    // The result's translation is a.m x b.t + a.t: b's offset is turned by a, then a's own offset
    // is added.
    const LongVector p = translate(ar, bt);
    tmp.t[0] = gte::add(p.x, at[0]);
    tmp.t[1] = gte::add(p.y, at[1]);
    tmp.t[2] = gte::add(p.z, at[2]);
    *out = tmp;
    return out;
}

// Single-precision step of the normalisations: (v x 4096) / len, truncated.
// The integer enters exactly; the product and the quotient are each rounded
// to single precision.
i32 scaled_quotient(i32 v, float len) {
    const float num = static_cast<float>(static_cast<double>(v) * 4096.0);
    return static_cast<i32>(num / len);
}

// Length of a vector from the 64-bit sum of its squares, rounded to single
// precision; 0 for the zero vector.
float length_of(i64 x, i64 y, i64 z) {
    // Each square is at most 2^62, so the unsigned sum cannot wrap.
    const u64 s = static_cast<u64>(x * x) + static_cast<u64>(y * y) + static_cast<u64>(z * z);
    return static_cast<float>(std::sqrt(static_cast<double>(s)));
}

// Normalises (x, y, z) into three 32-bit results; all zero for a zero vector.
LongVector normalized(i32 x, i32 y, i32 z) {
    const float len = length_of(x, y, z);
    // The sum of squares is at least 1 unless all three components are 0, so this is the one case
    // that would divide by zero.
    if (len == 0.0f) return LongVector{0, 0, 0};
    // (3, 0, 4) has length 5 and gives (2457, 0, 3276), from 2457.6 and 3276.8. The cast cuts
    // towards zero, so -3 gives -2457.
    return LongVector{scaled_quotient(x, len), scaled_quotient(y, len), scaled_quotient(z, len)};
}

// The caller supplies pad, which lets the normalising functions keep the output's old value.
ShortVector to_short(const LongVector& v, i16 pad) {
    return ShortVector{gte::low16(v.x), gte::low16(v.y), gte::low16(v.z), pad};
}

// basis_from_rows: normalised p, normalised q, normalised (p' x q' >> 12).
void basis_from_rows(const ShortVector& p, const ShortVector& q, ShortVector rows[3]) {
    normalize_short_vector(&p, &rows[0]);
    normalize_short_vector(&q, &rows[1]);
    ShortVector c{};
    // For perpendicular rows the product already has a length near 4096; for slanted ones it is
    // shorter, hence the normalisation below. If p and q are equal, the product and the third row
    // are zero.
    cross_product_short(&rows[0], &rows[1], &c);
    normalize_short_vector(&c, &rows[2]);
}

ShortVector row_of(const Matrix* m, int i) {
    return ShortVector{m->m[i][0], m->m[i][1], m->m[i][2], 0};
}

void set_row(Matrix* m, int i, const ShortVector& v) {
    m->m[i][0] = v.x;
    m->m[i][1] = v.y;
    m->m[i][2] = v.z;
}

}  // namespace

Matrix* multiply_matrix(const Matrix* a, const Matrix* b, Matrix* out) {
    const M3 ar = rot_of(a);
    const M3 p = product(ar, rot_of(b));
    // Set before the store, so that when out is g_current_matrix the product is what remains
    // there.
    set_current_rotation(ar);
    store(out, p);
    return out;
}

Matrix* multiply_matrix_left(Matrix* a, const Matrix* b) {
    // a is both input and output; multiply_matrix copies it first, so the current rotation gets
    // its old value.
    return multiply_matrix(a, b, a);
}

Matrix* multiply_matrix_right(const Matrix* a, Matrix* b) {
    return multiply_matrix(a, b, b);
}

Matrix* multiply_current_matrix(const Matrix* a, Matrix* out) {
    store(out, product(rot_of(&g_current_matrix), rot_of(a)));
    return out;
}

Matrix* multiply_by_current_matrix(Matrix* a, const Matrix* b) {
    // The product goes only to the current rotation; a comes back unchanged.
    set_current_rotation(product(rot_of(a), rot_of(b)));
    return a;
}

Matrix* compose_matrix(const Matrix* a, const Matrix* b, Matrix* out) {
    // b's translation enters as 16-bit values: components outside
    // -32768..32767 lose their upper bits (70000 becomes 4464).
    return compose(a, b, out, [](const M3& ar, const LongVector& bt) {
        const i32 x = gte::low16(bt.x), y = gte::low16(bt.y), z = gte::low16(bt.z);
        return LongVector{row_dot(ar, 0, x, y, z), row_dot(ar, 1, x, y, z), row_dot(ar, 2, x, y, z)};
    });
}

Matrix* compose_matrix_precise(const Matrix* a, const Matrix* b, Matrix* out) {
    return compose(a, b, out, [](const M3& ar, const LongVector& bt) { return apply_long(ar, bt); });
}

ShortVector* apply_matrix_short(const Matrix* m, const ShortVector* v, ShortVector* out) {
    const M3 r = rot_of(m);
    const LongVector p = apply_short(r, *v);
    set_current_rotation(r);
    // The sums wrap to 16 bits: 40000 is stored as -25536.
    out->x = gte::low16(p.x);
    out->y = gte::low16(p.y);
    out->z = gte::low16(p.z);
    return out;
}

LongVector* apply_matrix(const Matrix* m, const ShortVector* v, LongVector* out) {
    const M3 r = rot_of(m);
    const LongVector p = apply_short(r, *v);
    set_current_rotation(r);
    *out = p;
    return out;
}

LongVector* apply_matrix_long(const Matrix* m, const LongVector* v, LongVector* out) {
    const M3 r = rot_of(m);
    const LongVector p = apply_long(r, *v);
    set_current_rotation(r);
    *out = p;
    return out;
}

LongVector* apply_current_matrix(const ShortVector* v, LongVector* out) {
    *out = apply_short(rot_of(&g_current_matrix), *v);
    return out;
}

LongVector* apply_current_matrix_long(const LongVector* v, LongVector* out) {
    *out = apply_long(rot_of(&g_current_matrix), *v);
    return out;
}

void transform_vector_short(const ShortVector* v, ShortVector* out) {
    const LongVector p = apply_short(rot_of(&g_current_matrix), *v);
    const i32* t = g_current_matrix.t;
    // Cutting both addends first does not alter the low 16 bits of the sum. 30000 + 10000 still
    // wraps to -25536.
    out->x = gte::low16(gte::add(gte::low16(p.x), gte::low16(t[0])));
    out->y = gte::low16(gte::add(gte::low16(p.y), gte::low16(t[1])));
    out->z = gte::low16(gte::add(gte::low16(p.z), gte::low16(t[2])));
}

Matrix* rotate_matrix_x(i32 angle, Matrix* m) { return rotate(Axis::X, angle, m); }
Matrix* rotate_matrix_y(i32 angle, Matrix* m) { return rotate(Axis::Y, angle, m); }
Matrix* rotate_matrix_z(i32 angle, Matrix* m) { return rotate(Axis::Z, angle, m); }

Matrix* make_rotation_xyz(const ShortVector* angles, Matrix* m) {
    return make_rotation(angles, m, Axis::X, Axis::Y, Axis::Z);
}

Matrix* make_rotation_yxz(const ShortVector* angles, Matrix* m) {
    return make_rotation(angles, m, Axis::Y, Axis::X, Axis::Z);
}

Matrix* make_rotation_zyx(const ShortVector* angles, Matrix* m) {
    return make_rotation(angles, m, Axis::Z, Axis::Y, Axis::X);
}

Matrix* matrix_identity3(Matrix* m) {
    std::memset(m->m, 0, sizeof m->m);
    // 4096 is 1.0, so a product with this matrix returns the other factor unchanged.
    m->m[0][0] = m->m[1][1] = m->m[2][2] = 4096;
    return m;
}

Matrix* matrix_multiply_left_worker(Matrix* m, const Matrix* b) {
    store(m, product(rot_of(m), rot_of(b)));
    return m;
}

Matrix* scale_matrix(Matrix* m, const LongVector* v) {
    const i32 s[3] = {v->x, v->y, v->z};
    // Each factor belongs to a column, so it scales one input axis: v = (2048, 4096, 4096) halves
    // the effect of x and leaves y and z alone.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m->m[i][j] = gte::low16(gte::mul(m->m[i][j], s[j]) >> 12);
    return m;
}

// Not an exact inverse of scale_matrix, since both steps drop fractions: 5 scaled by 2048 becomes
// 2, and unscaling that gives 4.
Matrix* unscale_matrix(Matrix* m, const LongVector* v) {
    const i32 s[3] = {v->x, v->y, v->z};
    for (int j = 0; j < 3; ++j) {
        if (s[j] == 0) continue;
        // A 16-bit element times 4096 stays within 2^27, so this plain product cannot overflow.
        // The division cuts towards zero, while the shift in scale_matrix rounds down.
        for (int i = 0; i < 3; ++i) m->m[i][j] = gte::low16((m->m[i][j] * 4096) / s[j]);
    }
    return m;
}

Matrix* transpose_matrix(const Matrix* in, Matrix* out) {
    // Element by element, in this order: with in == out the upper triangle
    // is read after it was overwritten, as on the console.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out->m[i][j] = in->m[j][i];
    return out;
}

void make_basis_matrix(const i16 pq[6], Matrix* out) {
    const ShortVector p{pq[0], pq[1], pq[2], 0};
    const ShortVector q{pq[3], pq[4], pq[5], 0};
    ShortVector rows[3];
    basis_from_rows(p, q, rows);
    for (int i = 0; i < 3; ++i) set_row(out, i, rows[i]);
}

// Row 0 becomes row 1 x row 2. This cyclic order keeps the handedness, as y x z = x; swapping the
// two would negate the row. Rows 1 and 2 are also written back normalised.
Matrix* matrix_rebuild_row0(const Matrix* in, Matrix* out) {
    ShortVector rows[3];
    // Both source rows are copied before out is written, so in and out may be the same matrix.
    basis_from_rows(row_of(in, 1), row_of(in, 2), rows);
    set_row(out, 0, rows[2]);
    set_row(out, 1, rows[0]);
    set_row(out, 2, rows[1]);
    return out;
}

Matrix* matrix_rebuild_row1(const Matrix* in, Matrix* out) {
    ShortVector rows[3];
    // Cyclic again, z x x = y: row 2 goes in first and comes back as rows[0], row 0 comes back as
    // rows[1].
    basis_from_rows(row_of(in, 2), row_of(in, 0), rows);
    set_row(out, 0, rows[1]);
    set_row(out, 1, rows[2]);
    set_row(out, 2, rows[0]);
    return out;
}

void cross_product_long(const LongVector* a, const LongVector* b, LongVector* out) {
    using gte::mul, gte::sub;
    // (4096, 0, 0) x (0, 4096, 0) gives (0, 0, 4096). A product leaves the 32-bit range once both
    // factors reach 46341, so large components do not give the true cross product.
    const LongVector r{sub(mul(a->y, b->z), mul(a->z, b->y)) >> 12, sub(mul(a->z, b->x), mul(a->x, b->z)) >> 12,
                       sub(mul(a->x, b->y), mul(a->y, b->x)) >> 12};
    *out = r;
}

void cross_product_long_copy2(const LongVector* a, const LongVector* b, LongVector* out) {
    cross_product_long(a, b, out);
}

void cross_product_short(const ShortVector* a, const ShortVector* b, ShortVector* out) {
    // With 16-bit components each difference of two products stays below 2^31, so the 32-bit steps
    // are exact here and only the final cut to 16 bits can lose anything.
    const LongVector la{a->x, a->y, a->z}, lb{b->x, b->y, b->z};
    LongVector r;
    cross_product_long(&la, &lb, &r);
    out->x = gte::low16(r.x);
    out->y = gte::low16(r.y);
    out->z = gte::low16(r.z);
}

LongVector* square_vector(const LongVector* v, LongVector* out) {
    *out = LongVector{gte::mul(v->x, v->x), gte::mul(v->y, v->y), gte::mul(v->z, v->z)};
    return out;
}

ShortVector* square_short_vector(const ShortVector* v, ShortVector* out) {
    // Squares wrap early: 200 gives 40000, stored as -25536, and 256 gives 65536, stored as 0.
    // normalize_short_vector's return value inherits this.
    const i16 x = gte::low16(gte::mul(v->x, v->x)), y = gte::low16(gte::mul(v->y, v->y)),
              z = gte::low16(gte::mul(v->z, v->z));
    out->x = x;
    out->y = y;
    out->z = z;
    return out;
}

void add_scaled_vectors(ShortVector* vertices, const ShortVector* deltas, i32 n, i32 weight) {
    // A weight of 4096 adds the whole delta and 2048 half of it. The shift rounds down, so a delta
    // of -1 at weight 2048 still subtracts 1. With n of 0 or less nothing is changed.
    for (i32 k = 0; k < n; ++k) {
        ShortVector& v = vertices[k];
        const ShortVector& d = deltas[k];
        v.x = gte::low16(gte::add(v.x, gte::mul(d.x, weight) >> 12));
        v.y = gte::low16(gte::add(v.y, gte::mul(d.y, weight) >> 12));
        v.z = gte::low16(gte::add(v.z, gte::mul(d.z, weight) >> 12));
    }
}

i32 normalize_long_vector(const LongVector* v, LongVector* out) {
    // Taken before out is written, because out may be v. The direction does not depend on this
    // 32-bit sum: normalized works from its own 64-bit sum.
    const i32 s = gte::dot3(v->x, v->y, v->z, v->x, v->y, v->z);
    *out = normalized(v->x, v->y, v->z);
    return s;
}

i32 normalize_long_to_short(const LongVector* v, ShortVector* out) {
    // out->pad is handed through so that storing the whole vector leaves it as it was.
    const i32 s = gte::dot3(v->x, v->y, v->z, v->x, v->y, v->z);
    *out = to_short(normalized(v->x, v->y, v->z), out->pad);
    return s;
}

i32 normalize_short_vector(const ShortVector* v, ShortVector* out) {
    ShortVector sq{};
    square_short_vector(v, &sq);
    // Built from the cut squares, so it may be negative or 0 for a vector that is not zero: (256,
    // 0, 0) returns 0 while out becomes (4096, 0, 0). It cannot serve as a test for a zero vector.
    const i32 s = i32{sq.x} + sq.y + sq.z;
    *out = to_short(normalized(v->x, v->y, v->z), out->pad);
    return s;
}
