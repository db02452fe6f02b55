// Perspective transformation: vertices through g_current_matrix to screen
// points and depths, average depths for ordering tables, and the screen-space
// winding test.
//
// Callers rely on the register side effects as much as on the outputs (and
// often pass register addresses as outputs): a projection clears FLAG, loads
// V0 (..V2), fills MAC1..MAC3 and IR1..IR3, advances the depth queue SZ0..SZ3
// and the screen queue SXY0..SXY2, and sets IR0 and MAC0 (depth cue).
//
// A vertex nearer than half the projection distance H is not divided: its
// point is offset + 2 x (IR1, IR2) and FLAG gets 0x27000. A distance below 2
// always takes that near branch (there is no depth to divide by). Callers
// reject a primitive on a negative flag word or on flag & 0x66000 / 0x26000.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"

// Depth-scale factors of the average depths.
inline constexpr u16 kAverageDepthScale3 = 1365;
inline constexpr u16 kAverageDepthScale4 = 1024;
// Drawable screen range of a projected point.
inline constexpr i32 kScreenMin = -1024;
inline constexpr i32 kScreenMax = 1023;

// Rotation and translation without projection. out and MAC1..MAC3 get the
// unsaturated results; IR1..IR3 the saturated ones; SZ3 the depth (queue
// advanced). The screen queue, IR0 and MAC0 stay. *flag := FLAG.
void transform_vector(const ShortVector* v, LongVector* out, u32* flag);

// Projects one vertex; returns SZ3 >> 2. *sxy := the new SXY2, *depth_cue :=
// MAC0 >> 12, *flag := FLAG.
i32 project_vertex(const ShortVector* v, ScreenXY* sxy, i32* depth_cue, u32* flag);

// Projects three vertices; SZ0 := the old SZ3, SZ1..SZ3 := their depths and
// SXY0..SXY2 := their points (overwritten, not shifted). Returns SZ3 >> 2.
// QUIRK: *depth_cue := MAC0 >> 24 here, not >> 12 as in project_vertex.
i32 project_three(const ShortVector* p0, const ShortVector* p1, const ShortVector* p2, ScreenXY* s0, ScreenXY* s1,
                  ScreenXY* s2, i32* depth_cue, u32* flag);

// project_three of p0..p2, then project_vertex of p3; *flag := the OR of both
// flag words. Returns p3's depth / 4.
i32 project_four(const ShortVector* p0, const ShortVector* p1, const ShortVector* p2, const ShortVector* p3,
                 ScreenXY* s0, ScreenXY* s1, ScreenXY* s2, ScreenXY* s3, i32* depth_cue, u32* flag);

// The projections followed by average_depth3 (SZ1..SZ3) / average_depth4
// (SZ0..SZ3); return OTZ.
i32 project_three_average_depth(const ShortVector* p0, const ShortVector* p1, const ShortVector* p2, ScreenXY* s0,
                                ScreenXY* s1, ScreenXY* s2, i32* depth_cue, u32* flag);
i32 project_four_average_depth(const ShortVector* p0, const ShortVector* p1, const ShortVector* p2,
                               const ShortVector* p3, ScreenXY* s0, ScreenXY* s1, ScreenXY* s2, ScreenXY* s3,
                               i32* depth_cue, u32* flag);

// Store the depths into SZ1..SZ3 (SZ0..SZ3); OTZ and MAC0 := the scaled sum
// >> 14 (0..16379 and 0..16383). Return OTZ.
i32 average_depth3(u16 z1, u16 z2, u16 z3);
i32 average_depth4(u16 z0, u16 z1, u16 z2, u16 z3);

// Winding of three screen points, stored into SXY0..SXY2 first; MAC0 := the
// doubled signed area (positive = facing the viewer). Returns MAC0. The
// packed form holds x in the low and y in the high 16 bits of each word.
i32 normal_clip_packed(u32 xy0, u32 xy1, u32 xy2);
i32 normal_clip(i16 x0, i16 y0, i16 x1, i16 y1, i16 x2, i16 y2);
