// Visibility tests of world-space objects: an axis-aligned box in the
// object's own frame, projected through g_world_eye_matrix, against the view
// window. Objects skip drawing, or notice that they have left the view.
//
// Box: six i16 {x0, x1, y0, y1, z0, z1}. Its eight corners are projected in
// three triples (the last corner twice). The window is -124..124 vertically
// and -(h + 4)..h + 4 horizontally, h = the camera's view width >> 8 (196
// with the default 49152). The depth of the object's origin must lie in
// -4352..69888 (the box tests) or -4096..69632 (object_on_screen).
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

// The object's world transform becomes the current one (rotation saturated
// to 16 bits); then box_screen_test. 0 for an origin outside the depths.
i32 object_box_on_screen(const Matrix* m, const i16 box[6]);
// The same for a box that is not rotated, at a position in geometry units.
i32 box_on_screen_at(const i32 position[3], const i16 box[6]);
// With the current transform: 0 when a projection saturates a view x or y
// (FLAG & 0x1800000), else whether the corners' screen rectangle meets the
// window.
i32 box_screen_test(const i16 box[6]);
// Also visible when it would be seen at either end of the eye's pan range:
// the screen rectangle is widened by the origin's shifts at the pan-left
// and pan-right translations.
i32 object_on_screen(const Matrix* m, const i16 box[6]);
// The final step of object_on_screen, with the origin's screen point under
// the current transform (q) and at the two pan ends (left, right).
i32 box_screen_test_panned(const i16 box[6], ScreenXY q, ScreenXY left, ScreenXY right);
