// The emulated geometry unit: its registers kept in memory, the current
// matrix, the matrix stack, the screen offset and the projection distance.
//
// The register records are a shared contract with game code: it loads V0..V2
// directly, passes the addresses of SXY0..SXY2, MAC0 and FLAG as output
// pointers, and reads SZ1..SZ3, OTZ, MAC1..MAC3, the colour queue and FLAG
// after a call. Field order, widths and the pairing of adjacent fields into
// 32-bit words are fixed (see the static_asserts).
//
// Arithmetic rules every operation follows unless it says otherwise:
//  - 16 x 16-bit products and their sums are 32-bit and wrap silently;
//  - x >> n is arithmetic, x / y truncates toward zero;
//  - "clamp lo..hi with bit B" replaces an outside value by the nearer bound
//    and ORs B into FLAG;
//  - floating steps are single precision, each rounded to nearest.
//
// All registers are zero at start. FLAG is cleared only by transform_vector,
// project_vertex and project_three; the lighting operations OR into it.
// Main thread only.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"

struct GeometryRegisters {
    i16 IR1, IR2, IR3;  // intermediate results (saturated)
    i16 IR0;            // depth-cue factor, 0..4095 after a projection
    i16 L[3][3];        // light matrix: row i = direction of light i, 4.12
    ShortVector V0, V1, V2;
    i16 LC[3][3];       // light colours: row c (r, g, b), column j = light j
    u32 FLAG;           // saturation and error bits (GeoFlag)
    i32 RFC, GFC, BFC;  // far colour x 16
    i32 MAC1, MAC2, MAC3;
    i32 MAC0;
    i32 RBK, GBK, BBK;  // back colour x 16
    ColorVector RGBC;   // colour input of the lighting operations
};
static_assert(offsetof(GeometryRegisters, IR0) == 6);
static_assert(offsetof(GeometryRegisters, L) == 8);
static_assert(offsetof(GeometryRegisters, V0) == 26);
static_assert(offsetof(GeometryRegisters, LC) == 50);
static_assert(offsetof(GeometryRegisters, FLAG) == 68);
static_assert(offsetof(GeometryRegisters, RFC) == 72);
static_assert(offsetof(GeometryRegisters, MAC1) == 84);
static_assert(offsetof(GeometryRegisters, MAC0) == 96);
static_assert(offsetof(GeometryRegisters, RBK) == 100);
static_assert(offsetof(GeometryRegisters, RGBC) == 112);
static_assert(sizeof(GeometryRegisters) == 116);

// FLAG bits.
namespace GeoFlag {
inline constexpr u32 kError = 0x80000000u;    // summary, see kSummaryMask
inline constexpr u32 kIr1 = 0x01000000u;      // IR1 / red / first fog difference saturated
inline constexpr u32 kIr2 = 0x00800000u;
inline constexpr u32 kIr3 = 0x00400000u;
inline constexpr u32 kColorR = 0x00200000u;   // colour result clamped to 0..255
inline constexpr u32 kColorG = 0x00100000u;
inline constexpr u32 kColorB = 0x00080000u;
inline constexpr u32 kSz3 = 0x00040000u;      // SZ3 clamped to 0..65535
inline constexpr u32 kNear = 0x00020000u;     // nearer than half the projection distance
inline constexpr u32 kSx = 0x00004000u;       // SX clamped to -1024..1023
inline constexpr u32 kSy = 0x00002000u;
inline constexpr u32 kIr0 = 0x00001000u;      // IR0 clamped to 0..4095
// Any of these sets kError at the end of a transform or projection.
inline constexpr u32 kSummaryMask = 0x7F87E000u;
}  // namespace GeoFlag

// Screen-XY queue; SXY2 is the newest entry.
struct ScreenXYQueue {
    ScreenXY SXY0, SXY1, SXY2;
};
static_assert(sizeof(ScreenXYQueue) == 12);

// Depth queue: the last average depth, then the screen depths (SZ3 newest).
struct DepthQueue {
    u16 OTZ;
    u16 SZ0, SZ1, SZ2, SZ3;
};
static_assert(sizeof(DepthQueue) == 10 && offsetof(DepthQueue, SZ3) == 8);

// Colour queue; RGB2 is the newest entry.
struct ColorQueue {
    ColorVector RGB0, RGB1, RGB2;
};
static_assert(sizeof(ColorQueue) == 12);

// Depth-cue coefficients (set_depth_cue_distance).
struct DepthCueCoefficients {
    i32 DQB;
    i16 DQA;
};

// Screen offset (pixels x 65536) and projection distance.
struct ScreenRegisters {
    i32 OFX, OFY;
    u16 H;
};

extern GeometryRegisters g_geometry_registers;
extern ScreenXYQueue g_screen_xy_queue;
extern DepthQueue g_depth_queue;
extern ColorQueue g_color_queue;
extern DepthCueCoefficients g_depth_cue;
extern ScreenRegisters g_screen_registers;
extern u32 g_screen_offset_enabled;  // 0 at start; enable_screen_offset sets 1
extern Matrix g_current_matrix;      // applied by the projections and transforms

// Current matrix and stack.
void set_rotation(const Matrix* m);       // current rotation := m->m
void set_translation(const Matrix* m);    // current translation := m->t
Matrix* set_matrix_translation(Matrix* m, const LongVector* v);  // m->t := v; returns m
void push_matrix();                       // pushes a copy of g_current_matrix
// Restores the top of the stack into g_current_matrix. An empty stack leaves
// the current matrix alone (and asserts in debug builds).
void pop_matrix();
std::size_t matrix_stack_depth();         // entries on the stack (for checks)

// Screen offset and projection distance.
void enable_screen_offset();
void set_screen_offset(i32 x, i32 y);     // only once enabled: OFX := x << 16, OFY := y << 16
void get_screen_offset(i32* x, i32* y);   // the stored words, pixels x 65536
void set_projection_distance(u16 h);
u32 get_projection_distance();

// Light matrices out (the setters are with the lighting operations). A
// Matrix stands for its nine elements; its translation is not touched.
void read_light_matrix(Matrix* out);
void read_light_color_matrix(Matrix* out);

// Back to the state at program start: every register zero, the stack empty,
// the screen offset disabled. For tests.
void geometry_reset();
