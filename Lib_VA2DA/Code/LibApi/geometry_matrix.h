// Fixed-point matrix and vector operations of the geometry library.
//
// A matrix product is element (i, j) = (a[i][0] b[0][j] + a[i][1] b[1][j] +
// a[i][2] b[2][j]) >> 12, the three 16 x 16-bit products summed in 32 bits,
// stored as its low 16 bits. Every operation reads its inputs completely
// before it writes, so its output may be one of its inputs (transpose_matrix
// excepted).
//
// Several operations load their first matrix into the current rotation, as
// the console's unit did; callers follow them with operations that use
// g_current_matrix, so that side effect is listed with each.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"

// Products (3 x 3 parts only).
Matrix* multiply_matrix(const Matrix* a, const Matrix* b, Matrix* out);  // out = a x b; rotation := a
Matrix* multiply_matrix_left(Matrix* a, const Matrix* b);                // a = a x b; rotation := old a
Matrix* multiply_matrix_right(const Matrix* a, Matrix* b);               // b = a x b; rotation := a
Matrix* multiply_current_matrix(const Matrix* a, Matrix* out);           // out = rotation x a
Matrix* multiply_by_current_matrix(Matrix* a, const Matrix* b);          // rotation := a x b; returns a

// Whole transformations: out = a applied after b. The rotation becomes a.m
// and the current translation a.t. compose_matrix uses the low 16 bits of b's
// translation (taken as signed); compose_matrix_precise all 32 bits.
Matrix* compose_matrix(const Matrix* a, const Matrix* b, Matrix* out);
Matrix* compose_matrix_precise(const Matrix* a, const Matrix* b, Matrix* out);

// Applying a matrix. All but the *_current_* forms and transform_vector_short
// load m into the current rotation. No FLAG or other register is touched.
ShortVector* apply_matrix_short(const Matrix* m, const ShortVector* v, ShortVector* out);  // low 16 bits, no saturation
LongVector* apply_matrix(const Matrix* m, const ShortVector* v, LongVector* out);
LongVector* apply_matrix_long(const Matrix* m, const LongVector* v, LongVector* out);  // 64-bit products
LongVector* apply_current_matrix(const ShortVector* v, LongVector* out);
LongVector* apply_current_matrix_long(const LongVector* v, LongVector* out);          // 64-bit products
// Current rotation x v, plus the current translation, all kept to 16 bits.
void transform_vector_short(const ShortVector* v, ShortVector* out);

// Rotations (angle 4096 per turn, taken as a signed 16-bit value). The
// rotate_* forms set m.m = R(angle) x m.m; translations are left alone.
Matrix* rotate_matrix_x(i32 angle, Matrix* m);
Matrix* rotate_matrix_y(i32 angle, Matrix* m);
Matrix* rotate_matrix_z(i32 angle, Matrix* m);
// m.m = Rx(ax) x Ry(ay) x Rz(az) from angles (x, y, z), each product rounded.
Matrix* make_rotation_xyz(const ShortVector* angles, Matrix* m);
Matrix* make_rotation_yxz(const ShortVector* angles, Matrix* m);  // Ry x Rx x Rz
Matrix* make_rotation_zyx(const ShortVector* angles, Matrix* m);  // Rz x Ry x Rx
// Workers of the rotation builders: the 3 x 3 part set to identity, and the
// in-place product m = m x b. Neither touches the current matrix.
Matrix* matrix_identity3(Matrix* m);
Matrix* matrix_multiply_left_worker(Matrix* m, const Matrix* b);

// Scaling: column j times v[j] >> 12 (unscale: times 4096 / v[j], columns
// with v[j] = 0 left alone).
Matrix* scale_matrix(Matrix* m, const LongVector* v);
Matrix* unscale_matrix(Matrix* m, const LongVector* v);
// out.m = transpose of in.m, element by element; in and out must differ.
Matrix* transpose_matrix(const Matrix* in, Matrix* out);

// Orthonormal-ish bases. make_basis_matrix: rows = normalised p, normalised q
// and the normalised cross product of the two (q is not made orthogonal to
// p); pq holds p then q. Only out's 3 x 3 part is written.
void make_basis_matrix(const i16 pq[6], Matrix* out);
// Rebuild row 0 (or row 1) of in from the other two rows.
Matrix* matrix_rebuild_row0(const Matrix* in, Matrix* out);
Matrix* matrix_rebuild_row1(const Matrix* in, Matrix* out);

// Vectors. Cross products are (a x b) >> 12 with 32-bit products.
void cross_product_long(const LongVector* a, const LongVector* b, LongVector* out);
void cross_product_long_copy2(const LongVector* a, const LongVector* b, LongVector* out);
void cross_product_short(const ShortVector* a, const ShortVector* b, ShortVector* out);
LongVector* square_vector(const LongVector* v, LongVector* out);             // v[i] x v[i], 32-bit
ShortVector* square_short_vector(const ShortVector* v, ShortVector* out);    // low 16 bits
// vertices[k] += (deltas[k] x weight) >> 12 per component (x, y, z).
void add_scaled_vectors(ShortVector* vertices, const ShortVector* deltas, i32 n, i32 weight);

// Normalisation to length 4096 (single-precision steps, truncated). Each
// returns the 32-bit sum of squares (normalize_short_vector: the sum of the
// squares each cut to 16 bits). A zero vector gives a zero result.
i32 normalize_long_vector(const LongVector* v, LongVector* out);
i32 normalize_long_to_short(const LongVector* v, ShortVector* out);
i32 normalize_short_vector(const ShortVector* v, ShortVector* out);
