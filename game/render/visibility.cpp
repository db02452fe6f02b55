/*
 * Decides whether a world object can be seen by projecting its box with the geometry unit and
 * comparing the resulting screen rectangle with the view window. The object tests turn the origin
 * into an eye-space point, use its depth to reject objects, and load a translation and rotation
 * for the corners. Order matters, because computing the eye point replaces the current rotation,
 * so the rotation for the box is loaded after it.
 */
#include "game/render/visibility.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/gte_arith.h"
#include "game/render/camera.h"
#include "game/render/group_draw.h"
#include "game/render/transform.h"

namespace {

constexpr i32 kWindowY = 124;
constexpr i32 kWindowMargin = 4;
constexpr u32 kViewXYSaturated = GeoFlag::kIr1 | GeoFlag::kIr2;
constexpr i32 kBoxDepthMin = -4352, kBoxDepthMax = 69888;
constexpr i32 kPanDepthMin = -4096, kPanDepthMax = 69632;

struct ScreenBox {
    i32 min_x, max_x, min_y, max_y;
};

// The screen rectangle of the eight corners projected with the current
// transform; whether a projection saturated a view x or y goes to
// *saturated.
ScreenBox project_corners(const i16 box[6], bool* saturated) {
    const BoxCorners c = project_box_corners(box);
    // The flags cover the corners together, so one saturated corner is enough to set this.
    if (saturated) *saturated = (c.flags & kViewXYSaturated) != 0;
    ScreenBox b{c.xy[0].x, c.xy[0].x, c.xy[0].y, c.xy[0].y};
    for (int i = 1; i < 8; ++i) {
        b.min_x = std::min<i32>(b.min_x, c.xy[i].x);
        b.max_x = std::max<i32>(b.max_x, c.xy[i].x);
        b.min_y = std::min<i32>(b.min_y, c.xy[i].y);
        b.max_y = std::max<i32>(b.max_y, c.xy[i].y);
    }
    return b;
}

bool in_window(const ScreenBox& b) {
    if (b.min_y > kWindowY || b.max_y < -kWindowY) return false;
    // The default width gives 192, so a rectangle whose left edge lies at x = 196 still counts and
    // one at 197 does not.
    const i32 h = g_camera_state.view_width >> 8;
    return b.min_x <= h + kWindowMargin && b.max_x >= -kWindowMargin - h;
}

// W.rotation x (t + offset), 64-bit products; W becomes the current
// rotation.
LongVector eye_point(const i32 t[3], const i32 offset[3]) {
    const LongVector sum{gte::add(t[0], offset[0]), gte::add(t[1], offset[1]), gte::add(t[2], offset[2])};
    LongVector p;
    apply_matrix_long(&g_world_eye_matrix, &sum, &p);
    return p;
}

// Current rotation = W.rotation x m.rotation, each element saturated.
void set_world_rotation(const Matrix* m) {
    const Matrix& w = g_world_eye_matrix;
    Matrix r{};
    // Row i of W meets column j of m. The clamp keeps an element too large for 16 bits from
    // changing sign: 40000 would otherwise be stored as -25536.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = i16(std::clamp(
                gte::dot3(w.m[i][0], w.m[i][1], w.m[i][2], m->m[0][j], m->m[1][j], m->m[2][j]) >> 12, -32768, 32767));
    set_rotation(&r);
}

// The origin's screen point with the current transform.
ScreenXY project_origin(u32* flag) {
    // A zero vertex makes the rotation irrelevant, so the result depends on the translation alone.
    // That is why object_on_screen can project the pan ends before it loads the object's rotation.
    const ShortVector zero{0, 0, 0, 0};
    ScreenXY s;
    i32 cue;
    project_vertex(&zero, &s, &cue, flag);
    return s;
}

bool outside(i32 z, i32 lo, i32 hi) { return z < lo || z > hi; }

}  // namespace

i32 box_screen_test(const i16 box[6]) {
    bool saturated;
    const ScreenBox b = project_corners(box, &saturated);
    return !saturated && in_window(b) ? 1 : 0;
}

i32 object_box_on_screen(const Matrix* m, const i16 box[6]) {
    const LongVector p = eye_point(m->t, g_world_eye_matrix.t);
    if (outside(p.z, kBoxDepthMin, kBoxDepthMax)) return 0;
    set_translation_vector(p);
    // Has to follow eye_point, which leaves W's rotation current without the object's own.
    set_world_rotation(m);
    return box_screen_test(box);
}

i32 box_on_screen_at(const i32 position[3], const i16 box[6]) {
    const LongVector p = eye_point(position, g_world_eye_matrix.t);
    if (outside(p.z, kBoxDepthMin, kBoxDepthMax)) return 0;
    set_translation_vector(p);
    // The box keeps the world's axes, so W alone serves as the rotation.
    set_rotation(&g_world_eye_matrix);
    return box_screen_test(box);
}

i32 object_on_screen(const Matrix* m, const i16 box[6]) {
    u32 left_flag, right_flag, flag;
    const LongVector tl = eye_point(m->t, g_camera_state.pan_left_translation);
    set_translation_vector(tl);
    const ScreenXY left = project_origin(&left_flag);
    const LongVector tr = eye_point(m->t, g_camera_state.pan_right_translation);
    set_translation_vector(tr);
    const ScreenXY right = project_origin(&right_flag);
    // Being in range at one pan end is enough to go on, so both ends must fail here, and likewise
    // in the saturation test below.
    if (outside(tl.z, kPanDepthMin, kPanDepthMax) && outside(tr.z, kPanDepthMin, kPanDepthMax)) return 0;
    if ((left_flag & kViewXYSaturated) && (right_flag & kViewXYSaturated)) return 0;
    // Returns to the eye's present translation, since q and the box corners must be projected with
    // the same transform for the pan shifts to apply to the box.
    set_translation_vector(eye_point(m->t, g_world_eye_matrix.t));
    set_world_rotation(m);
    const ScreenXY q = project_origin(&flag);
    return box_screen_test_panned(box, q, left, right);
}

i32 box_screen_test_panned(const i16 box[6], ScreenXY q, ScreenXY left, ScreenXY right) {
    // Saturated corners do not reject the box here, unlike in box_screen_test.
    ScreenBox b = project_corners(box, nullptr);
    for (const ScreenXY& end : {left, right}) {
        const i32 dx = end.x - q.x, dy = end.y - q.y;
        // Each shift can only widen the rectangle. With q.x = 0, ends at -30 and 50 turn a span of
        // 10..20 into -20..70.
        b.min_x = std::min(b.min_x, b.min_x + dx);
        b.max_x = std::max(b.max_x, b.max_x + dx);
        b.min_y = std::min(b.min_y, b.min_y + dy);
        b.max_y = std::max(b.max_y, b.max_y + dy);
    }
    return in_window(b) ? 1 : 0;
}
