/*
 * Passes the six words on with the opening's fixed shifts.
 */
#include "game/frontend/presentation/opening_camera.h"

void opening_camera_look(const i32 points[6]) { camera_look_from_points(points, kOpeningLookShifts); }
