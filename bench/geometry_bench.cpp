// Speed of the geometry library's hot paths: one vertex projected, a long
// vector through a matrix, and a triangle projected and back-face tested.
#include <benchmark/benchmark.h>

#include "Lib_VA2DA/Code/LibApi/geometry.h"

namespace {

// Times geometry calls over small arrays built beforehand, so that a loop holds little besides the
// calls themselves. Each benchmark first runs setup_view, which puts a rotation, a translation and
// a projection into the library's global state, and the timed calls work from that view or from a
// copy of its matrix. Results go through DoNotOptimize, because the optimiser could otherwise drop
// work whose result nobody reads.
void setup_view() {
    geometry_reset();
    Matrix m{};
    const ShortVector angles{300, -700, 1234, 0};
    make_rotation_xyz(&angles, &m);
    // Written after make_rotation_xyz, so these values stand whatever that call leaves in the
    // translation.
    m.t[0] = 100;
    m.t[1] = -50;
    m.t[2] = 3000;
    set_rotation(&m);
    set_translation(&m);
    set_projection_distance(176);
    enable_screen_offset();
    set_screen_offset(0, 0);
}

// A ring of vertices around the origin, so the branches vary a little.
ShortVector vertex(int i) {
    // The third coordinate stays within -512 to 511: i = 20 gives 1060 % 1024 - 512 = -476.
    return ShortVector{static_cast<i16>(fixed_cos(i * 37) >> 2), static_cast<i16>(fixed_sin(i * 37) >> 2),
                       static_cast<i16>((i * 53) % 1024 - 512), 0};
}

void BM_project_vertex(benchmark::State& state) {
    setup_view();
    ShortVector v[64];
    for (int i = 0; i < 64; ++i) v[i] = vertex(i);
    ScreenXY s{};
    i32 dq = 0;
    u32 flag = 0;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(project_vertex(&v[i++ & 63], &s, &dq, &flag));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_project_vertex);

void BM_apply_matrix_long(benchmark::State& state) {
    setup_view();
    // Copied after setup_view, so the matrix is the view's.
    Matrix m = g_current_matrix;
    LongVector v[64];
    for (int i = 0; i < 64; ++i) v[i] = LongVector{i * 123457, -i * 98765, i * 31337 - 1000000};
    LongVector out{};
    int i = 0;
    for (auto _ : state) {
        apply_matrix_long(&m, &v[i++ & 63], &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_apply_matrix_long);

void BM_project_three_normal_clip(benchmark::State& state) {
    setup_view();
    // Two more than the 64 starting points, since k = 63 reads up to v[65].
    ShortVector v[66];
    for (int i = 0; i < 66; ++i) v[i] = vertex(i);
    ScreenXY s0{}, s1{}, s2{};
    i32 dq = 0;
    u32 flag = 0;
    int i = 0;
    for (auto _ : state) {
        const int k = i++ & 63;
        const i32 depth = project_three(&v[k], &v[k + 1], &v[k + 2], &s0, &s1, &s2, &dq, &flag);
        const i32 facing = normal_clip(s0.x, s0.y, s1.x, s1.y, s2.x, s2.y);
        benchmark::DoNotOptimize(depth);
        benchmark::DoNotOptimize(facing);
    }
}
BENCHMARK(BM_project_three_normal_clip);

}  // namespace
