/*
 * Holds the global register state and the setters that fill it. set_rotation and set_translation
 * each replace one part of g_current_matrix, so a full transform needs both, while push_matrix and
 * pop_matrix save and restore it whole. Screen offsets reach OFX and OFY only after
 * enable_screen_offset has run.
 */
#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"

#include <cassert>
#include <cstring>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/gte_arith.h"

GeometryRegisters g_geometry_registers;
ScreenXYQueue g_screen_xy_queue;
DepthQueue g_depth_queue;
ColorQueue g_color_queue;
DepthCueCoefficients g_depth_cue;
ScreenRegisters g_screen_registers;
u32 g_screen_offset_enabled;
Matrix g_current_matrix;

namespace {
// Holds native copies only; nothing stores its address in a 32-bit word.
std::vector<Matrix>& matrix_stack() {
    // Built on first use, so a push during another file's static initialisation still finds a live
    // vector.
    static std::vector<Matrix> stack;
    return stack;
}
}  // namespace

void set_rotation(const Matrix* m) {
    // Copies the nine elements only; pad and the translation keep their values.
    std::memcpy(g_current_matrix.m, m->m, sizeof g_current_matrix.m);
}

void set_translation(const Matrix* m) {
    std::memcpy(g_current_matrix.t, m->t, sizeof g_current_matrix.t);
}

Matrix* set_matrix_translation(Matrix* m, const LongVector* v) {
    m->t[0] = v->x;
    m->t[1] = v->y;
    m->t[2] = v->z;
    return m;
}

void push_matrix() {
    matrix_stack().push_back(g_current_matrix);
}

void pop_matrix() {
    auto& stack = matrix_stack();
    assert(!stack.empty() && "pop_matrix without a matching push_matrix");
    // With NDEBUG the assert vanishes, and back() on an empty vector is undefined.
    if (stack.empty()) return;
    g_current_matrix = stack.back();
    stack.pop_back();
}

std::size_t matrix_stack_depth() {
    return matrix_stack().size();
}

void enable_screen_offset() {
    g_screen_offset_enabled = 1;
}

void set_screen_offset(i32 x, i32 y) {
    // An offset given while disabled is dropped, not kept for later.
    if (g_screen_offset_enabled == 0) return;
    // x = 320 is stored as 20971520, which get_screen_offset returns unscaled.
    g_screen_registers.OFX = gte::shl(x, 16);
    g_screen_registers.OFY = gte::shl(y, 16);
}

void get_screen_offset(i32* x, i32* y) {
    *x = g_screen_registers.OFX;
    *y = g_screen_registers.OFY;
}

void set_projection_distance(u16 h) {
    g_screen_registers.H = h;
}

u32 get_projection_distance() {
    return g_screen_registers.H;
}

void read_light_matrix(Matrix* out) {
    std::memcpy(out->m, g_geometry_registers.L, sizeof out->m);
}

void read_light_color_matrix(Matrix* out) {
    std::memcpy(out->m, g_geometry_registers.LC, sizeof out->m);
}

void geometry_reset() {
    g_geometry_registers = {};
    g_screen_xy_queue = {};
    g_depth_queue = {};
    g_color_queue = {};
    g_depth_cue = {};
    g_screen_registers = {};
    g_screen_offset_enabled = 0;
    g_current_matrix = {};
    // Drops unmatched pushes, so they cannot reach a later pop_matrix.
    matrix_stack().clear();
}
