// The look operation of the opening's fly-throughs, reused by the ending's
// sprite screen: the view sits at P / 2 looking at L / 2.
#pragma once
#include "game/scene/camera_look.h"
#include "host/types.h"

// The opening's units: eye offset = L / 2, d = (L - P) / 128, distance x 64.
inline constexpr CameraLookShifts kOpeningLookShifts{1, 7, 6};

// points: camera point P (x, y, z), then the look-at point L (x, y, z).
// Sets the camera's eye offset, yaw, pitch and distance; the caller then
// runs camera_update.
void opening_camera_look(const i32 points[6]);
