// Visibility tests of world-space boxes against the view window.
#include <gtest/gtest.h>

#include "game/render/camera.h"
#include "game/render/transform.h"
#include "game/render/visibility.h"
#include "tests/game/render/render_fixture.h"

namespace {

// A world-eye view that is the identity (no offset), projection distance
// 256, the default view width (h = 192, horizontal limit 196); at depth 1024
// a screen coordinate is the view coordinate / 4.
struct View {
    View() : saved_camera(g_camera_state), saved_eye(g_world_eye_matrix) {
        render_test::load_view();
        g_world_eye_matrix = Matrix{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};
        g_camera_state.view_width = 49152;
        for (int i = 0; i < 3; ++i) g_camera_state.pan_left_translation[i] = g_camera_state.pan_right_translation[i] = 0;
    }
    ~View() {
        g_camera_state = saved_camera;
        g_world_eye_matrix = saved_eye;
    }
    CameraState saved_camera;
    Matrix saved_eye;
};

Matrix at(i32 x, i32 y, i32 z) { return Matrix{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {x, y, z}}; }

TEST(Visibility, WindowEdgesAndDepthWindow) {
    View v;
    struct Case {
        const char* name;
        i32 z;
        i16 box[6];
        i32 on;
    };
    const Case cases[] = {
        {"min x 196", 1024, {784, 800, -10, 10, 0, 0}, 1},
        {"min x 197", 1024, {788, 800, -10, 10, 0, 0}, 0},
        {"max x -196", 1024, {-800, -784, -10, 10, 0, 0}, 1},
        {"max x -197", 1024, {-800, -788, -10, 10, 0, 0}, 0},
        {"straddling the top", 1024, {-10, 10, -520, -480, 0, 0}, 1},
        {"above the top", 1024, {-10, 10, -540, -500, 0, 0}, 0},
        {"below the bottom", 1024, {-10, 10, 500, 540, 0, 0}, 0},
        {"origin at the deepest", 69888, {-1000, 1000, -1000, 1000, 0, 0}, 1},
        {"origin deeper", 69889, {-30000, 30000, -30000, 30000, -30000, 0}, 0},
        {"origin behind the nearest", -4353, {-30000, 30000, -30000, 30000, 0, 30000}, 0},
    };
    for (const Case& c : cases) {
        const Matrix m = at(0, 0, c.z);
        set_translation_vector(LongVector{9999, 9999, 9999});
        EXPECT_EQ(object_box_on_screen(&m, c.box), c.on) << c.name;
        const i32 position[3] = {0, 0, c.z};
        set_translation_vector(LongVector{9999, 9999, 9999});
        EXPECT_EQ(box_on_screen_at(position, c.box), c.on) << c.name;
    }
    // The object's rotation counts (the point transform's does not): a
    // box left of the view turned half a turn lies right of it, turned a
    // quarter turn above it.
    const i16 left[6] = {-1600, -784, -10, 10, 0, 0};
    const Matrix half_turn{{{-4096, 0, 0}, {0, -4096, 0}, {0, 0, 4096}}, 0, {0, 0, 1024}};
    const Matrix quarter_turn{{{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}, 0, {0, 0, 1024}};
    EXPECT_EQ(object_box_on_screen(&half_turn, left), 1) << "screen x 196..400";
    EXPECT_EQ(object_box_on_screen(&quarter_turn, left), 0) << "screen y -400..-196";
    EXPECT_EQ(object_on_screen(&half_turn, left), 1);
    EXPECT_EQ(object_on_screen(&quarter_turn, left), 0);
    // A saturated view x fails the box even where its points land on screen.
    const Matrix far = at(30000, 0, 30000);
    const i16 wide[6] = {-1000, 10000, -10, 10, 0, 0};
    EXPECT_EQ(object_box_on_screen(&far, wide), 0);
}

// object_on_screen also counts a box seen at either end of the pan range:
// the window is widened by the origin's shift at each end.
TEST(Visibility, PanRangeWidensTheWindow) {
    struct Case {
        const char* name;
        i32 x, y;           // the box's origin (view units; screen = / 4)
        i32 pan_end[2][2];  // the left and right ends' x, y offsets
    };
    const i16 box[6] = {0, 16, 0, 16, 0, 0};
    const Case cases[] = {
        {"right of the view, panned left", 800, 0, {{-400, 0}, {0, 0}}},
        {"left of the view, panned right", -820, 0, {{0, 0}, {400, 0}}},
        {"above the view, one end lower", 0, -576, {{0, 400}, {0, 0}}},
        {"below the view, one end higher", 0, 520, {{0, 0}, {0, -400}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View v;
        const Matrix m = at(c.x, c.y, 1024);
        EXPECT_EQ(object_box_on_screen(&m, box), 0);
        EXPECT_EQ(object_on_screen(&m, box), 0) << "no pan";
        for (int i = 0; i < 2; ++i) {
            g_camera_state.pan_left_translation[i] = c.pan_end[0][i];
            g_camera_state.pan_right_translation[i] = c.pan_end[1][i];
        }
        EXPECT_EQ(object_on_screen(&m, box), 1);
    }
    View v;

    // Depth window of the pan ends: -4096..69632.
    const i16 small[6] = {-10, 10, -10, 10, 0, 0};
    const Matrix deep = at(0, 0, 69633);
    EXPECT_EQ(object_on_screen(&deep, small), 0);
    EXPECT_EQ(object_box_on_screen(&deep, small), 1);
    g_camera_state.pan_right_translation[2] = -1;  // one end back inside
    EXPECT_EQ(object_on_screen(&deep, small), 1);

    // Both ends with a saturated view coordinate: not on screen.
    const Matrix side = at(0, 0, 20000);
    g_camera_state.pan_left_translation[0] = 40000;
    g_camera_state.pan_right_translation[0] = -40000;
    g_camera_state.pan_right_translation[2] = 0;
    EXPECT_EQ(object_on_screen(&side, small), 0);
    g_camera_state.pan_right_translation[0] = 0;
    EXPECT_EQ(object_on_screen(&side, small), 1);
}

}  // namespace
