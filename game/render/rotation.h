// Rotation builders, screen angles of headings, point transforms, unit
// conversions and re-coded geometry operations that objects call directly.
//
// All rotations here come from g_sincos_table (not the geometry library's
// quarter-wave table: the two differ in places by their own rules). Angles
// are 4096 per turn, masked with 0xfff. Each element is formed in closed
// form: a two-factor product is (p x q) >> 12; a three-factor product
// multiplies the factors of the two later angles first, shifts, then
// multiplies by the first angle's factor and shifts again; a negated term
// is the negation of its shifted product; sums add the shifted terms.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

// One entry: sin in the low half, cos in the high half, 4096 = 1.0.
struct SinCos {
    i16 sin;
    i16 cos;
};
static_assert(sizeof(SinCos) == 4 && offsetof(SinCos, cos) == 2);

inline constexpr i32 kSinCosTableSize = 4096;
// sin[i] = round(4096 sin(2 pi i / 4096)) (halves up) for i < 1024;
// sin[i] = sin[2047 - i] for 1024..2047 (mirrored one index late);
// sin[i] = -sin[i - 2048] above; cos[i] = sin[(i + 1024) & 0xfff].
extern const SinCos g_sincos_table[kSinCosTableSize];

// Rotation builders: write the 3 x 3 part of out, leave its translation.
void rot_matrix_x(i32 a, Matrix* out);
void rot_matrix_y(i32 a, Matrix* out);
void rot_matrix_z(i32 a, Matrix* out);
void rot_matrix_xy(i32 a, i32 b, Matrix* out);   // Rx(a) Ry(b)
void rot_matrix_xz(i32 a, i32 b, Matrix* out);
void rot_matrix_yx(i32 a, i32 b, Matrix* out);
void rot_matrix_yz(i32 a, i32 b, Matrix* out);
void rot_matrix_zx(i32 a, i32 b, Matrix* out);
void rot_matrix_zy(i32 a, i32 b, Matrix* out);
void rot_matrix_xyz(i32 a, i32 b, i32 c, Matrix* out);  // Rx(a) Ry(b) Rz(c)
void rot_matrix_yxz(i32 a, i32 b, i32 c, Matrix* out);
void rot_matrix_zxy(i32 a, i32 b, i32 c, Matrix* out);
void rot_matrix_zyx(i32 a, i32 b, i32 c, Matrix* out);

// Screen angles (65,536 per turn) of a heading or an orientation seen
// through g_eye_matrix (the _world form through g_world_eye_matrix).
// Positions in world units; record angles are 65,536 per turn.
i32 heading_screen_angle(const LongVector* position, i16 heading);
i32 orientation_screen_angle(const LongVector* position, const i16 angles[3]);
i32 orientation_screen_angle_world(const LongVector* position, const i16 angles[3]);

// r = (M.rotation x v) >> 12 saturated to 16 bits (flag cleared first, then
// 0x1000000 on saturation); out = r + M.translation x 32 (or + translation).
// v's components are used by their low 16 bits.
void matrix_point_to_world(const Matrix* m, const i32 v[3], i32 out[3]);
void matrix_point_transform(const Matrix* m, const i32 v[3], i32 out[3]);

void world_to_geometry_units(i32 v[3]);  // >>= 5 each
// out x, y, z = in >> 5 each, kept to 16 bits (wrapping, no clamp); the
// fourth word of out is left alone.
void world_to_svector(ShortVector* out, const LongVector* in);
void geometry_to_world_units(i32 v[3]);  // x 32 each
i32 project_to_playfield_screen(void* out, LongVector* point);
i32 fixed_sqrt_12_call(i32 x);
void load_second_word(u32* dst, const u32* src);

// Re-coded geometry operations.
// Like project_vertex, but the current translation is added to the vertex
// before the rotation (the order of g_world_eye_matrix). Returns depth / 4.
i32 project_vertex_c(const ShortVector* v, ScreenXY* xy, i32* depth_cue, u32* flag);
// Light matrix, back colour and light-colour matrix applied to a normal,
// without the input colour; the code byte comes from RGBC.
void light_normal_color_c(const ShortVector* normal, ColorVector* out);
void vector_blend_saturated(const ShortVector* a, const ShortVector* b, i16 fa, i16 fb, ShortVector* out);
void colour_blend_saturated(const u8 a[3], const u8 b[3], i16 fa, i16 fb, u8 out[3]);
