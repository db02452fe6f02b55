// The ending's background effects: a layered sky of star dots and textured
// panels around the viewer, a cloud of 1728 glowing particles fixed in
// world space around the camera, and five bands of a huge textured dome.
//
// Each effect is one task (kTaskCallScene running its body) with a stop
// byte: start clears the byte and creates the task, stop sets it. The body
// builds its packets once (the layers and the cloud retry their allocation
// a frame later for as long as it fails), then updates, draws and waits a
// frame while its stop byte is clear; then it waits two frames, frees its
// memory and kills itself. The layer tasks of both tables share one stop
// byte; a second start of a running effect makes a second task on the same
// byte, and one stop ends both. Packets are double-buffered: a frame
// writes and links the copy of g_packet_buffer_index into g_current_ot.
//
// Texture rectangles are one word of four bytes (u left, v top, u right,
// v bottom); a quad's corners take (left, top), (right, top), (left,
// bottom), (right, bottom).
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/ptr32.h"
#include "host/types.h"

extern u8 g_bg_layers_stop;
extern u8 g_bg_cloud_stop;
extern u8 g_bg_rings_stop;

// ---- The layered sky -------------------------------------------------------------

inline constexpr u32 kBgLayerGridKind = 0;
inline constexpr u32 kBgLayerDotsKind = 1;

struct BgDot {
    i16 y, z;
    u8 r, g, b, pad;
};
static_assert(sizeof(BgDot) == 8);

struct BgLayerDots {
    u32 kind;          // kBgLayerDotsKind
    u32 packet_bytes;  // 12 per dot
    Ptr32<const BgDot> dots;
    u32 zero;
};
static_assert(sizeof(BgLayerDots) == 16);

struct BgLayerGrid {
    u32 kind;          // kBgLayerGridKind
    i16 cell_width, cell_depth;
    i16 columns, rows;
    u32 packet_bytes;  // 40 per cell
    u16 page, clut;
    Ptr32<const u32> uvs;  // one word per cell, row by row
};
static_assert(sizeof(BgLayerGrid) == 24 && offsetof(BgLayerGrid, packet_bytes) == 12 &&
              offsetof(BgLayerGrid, uvs) == 20);

// A layer: an element placed at the angles (a, b) and the distance from the
// viewer, linked at its ordering-table entry. A table ends with a row whose
// element is null.
struct BgLayerRow {
    Ptr32<const u32> element;  // a BgLayerDots or BgLayerGrid, told by its first word
    i16 a, b;
    i32 distance;
    i32 ot_index;
};
static_assert(sizeof(BgLayerRow) == 16);

inline constexpr u32 kBgLayersA = 36;
inline constexpr u32 kBgLayersB = 34;  // table A's first 34 rows
extern const BgLayerRow (&g_bg_layers_a)[kBgLayersA + 1];
extern const BgLayerRow (&g_bg_layers_b)[kBgLayersB + 1];

struct BgLayersContext {
    Ptr32<const BgLayerRow> table;
    Ptr32<u8> memory;  // two copies of `total` bytes
    u32 total;
};

void bg_layers_start_a(u32 priority);
void bg_layers_start_b(u32 priority);
void bg_layers_stop();
void bg_layers_stop_copy2();
void bg_layers_task_a(void* params, u32 arg);
void bg_layers_task_b(void* params, u32 arg);
void bg_layers_body(const BgLayerRow* table);
// 1, or 0 when the allocation failed.
i32 bg_layers_init(BgLayersContext* context, const BgLayerRow* table);
void bg_layers_draw(BgLayersContext* context);
void bg_layer_grid_draw(const BgLayerRow* row, const BgLayerGrid* element, u8* packets);
void bg_layer_dots_draw(const BgLayerRow* row, const BgLayerDots* element, u8* packets);
// Frees the block in the second word of a layers context or a BgRing.
void bg_buffer_free(void* context);

// The blocks the effect tasks hold on their stacks are noted while they
// live, so that a task killed from outside (a skipped ending kills task 20)
// does not lose its block: bg_release_leftovers frees the blocks of tasks
// that no longer run, and leaves those of running ones alone.
void bg_buffer_owned(void* memory);
void bg_buffer_released(void* memory);
void bg_release_leftovers();

// ---- The particle cloud ------------------------------------------------------------

inline constexpr u32 kBgCloudParticles = 1728;
inline constexpr u32 kBgCloudOffsets = 27;           // particles of one cell
inline constexpr u32 kBgCloudParticleWords = 5;      // draw-mode packet and dot
inline constexpr u32 kBgCloudWords = 2 * kBgCloudParticles * kBgCloudParticleWords + 2 * kBgCloudOffsets;
inline constexpr u32 kBgCloudSeed = 7139;
static_assert(kBgCloudWords == 17334);

extern const u32 g_bg_cloud_greys[9];

void bg_particle_cloud_start(u32 priority);
void bg_particle_cloud_stop();
void bg_particle_cloud_task(void* params, u32 arg);
// context: one word, the allocation. 1, or 0 when it failed.
i32 bg_particle_cloud_init(u32* context);
void bg_particle_cloud_draw(u32* context);
// The 27 particles of one cell (their packets) around the centre (geometry
// units), with g_world_eye_matrix's rotation current.
void bg_particle_cell_draw(const ShortVector* offsets, u32* packets, const LongVector& centre);
// Frees the block in the first word.
void bg_cloud_free(u32* context);
// The cloud's base: the camera position (geometry units) rounded to the
// nearest multiple of 8192.
inline i32 bg_cloud_base(i32 v) { return i32((u32(v) + 4096u) & ~8191u); }

// ---- The dome rings ------------------------------------------------------------------

struct BgRingRow {
    i16 rows;
    i16 b0;           // first latitude
    i16 b_step;
    i16 uv_count;
    Ptr32<const u32> uvs;
};
static_assert(sizeof(BgRingRow) == 12);
inline constexpr u32 kBgRings = 5;
extern const BgRingRow g_bg_ring_rows[kBgRings];

struct BgRing {
    i16 columns, rows;
    Ptr32<u8> buffer;   // two packet copies, then (rows + 1) x (columns + 1) vertices
    i32 copy_bytes;     // columns x rows x 52
    i32 both_bytes;
};
static_assert(sizeof(BgRing) == 16 && offsetof(BgRing, buffer) == 4);

// A ring vertex: a world position (geometry units) and a pad word.
struct BgRingVertex {
    i32 x, y, z, pad;
};

void bg_rings_start(u32 priority);
void bg_rings_stop();
void bg_rings_task(void* params, u32 arg);
// 1, or 0 when the allocation failed (the ring stays without a buffer).
i32 bg_ring_init(BgRing* ring, const Matrix* matrix, i32 radius, i32 shade_offset, i32 columns, i32 a0, i32 a_step,
                 i32 rows, i32 b0, i32 b_step, u16 page, u16 clut, i32 uv_count, const u32* uvs);
void bg_ring_draw(BgRing* ring, i32 ot_index);
// The fixed projection of the rings (distance 176): a view point to its
// screen point; false when it lies outside -1023..1023 on either axis. A
// point behind the viewer is projected at depth 176.
bool bg_ring_project(const LongVector& view, ScreenXY* out);
