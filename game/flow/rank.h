// The dynamic difficulty rank's tallies.
#pragma once
#include "host/types.h"

// Adds max(points, 0) to the pending rank points.
void rank_points_add(u32 points);
// bias = max(bias + delta, -256).
void rank_bias_add(i32 delta);
