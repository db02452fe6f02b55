// The dome of the ending: five bands of a sphere of radius 524288 seen
// from inside, textured quads shaded by longitude, projected in software.
#include <algorithm>
#include <array>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/task.h"
#include "game/scene/background.h"
#include "game/scene/texture_rect.h"

// Builds five rings of quads as one curved surface and draws them from a task. bg_ring_init stores
// two copies of the packets and, behind them, the corners already turned and moved into world
// space, so each draw only has to apply the view. The corners are too far out for 16-bit vertices,
// so bg_ring_project divides in plain integer code. Rings that got no memory are tried again on
// every turn, while the others are drawn.
u8 g_bg_rings_stop = 0;

namespace {

struct BandUvs {
    u32 w[8];
};
// Eight tiles across, upside down: v top below v bottom.
constexpr BandUvs band_uvs(u32 v_top) {
    BandUvs b{};
    for (u32 i = 0; i < 8; ++i) b.w[i] = texture_rect(32 * i, v_top, 32 * i + 31, v_top - 31);
    return b;
}
constexpr BandUvs kBand0 = band_uvs(159), kBand1 = band_uvs(191), kBand2 = band_uvs(223), kBand3 = band_uvs(255);
// All four corners fall on one texel, so the cap varies only by its shades.
constexpr u32 kCapUv[1] = {texture_rect(0, 254, 0, 254)};

constexpr i32 kRadius = 524288;
constexpr i32 kShadeOffset = 3328;
constexpr i32 kColumns = 48;
constexpr i32 kA0 = 2048;
// 48 columns of 32 make 1536 of the 4096 units in a turn, so the dome covers 135 degrees, from
// 2048 to 3584.
constexpr i32 kAStep = 32;
constexpr u16 kPage = 0x9D;
constexpr u16 kClut = 0x4DB0;
constexpr i32 kOtIndex = 4086;
constexpr i32 kQuadBytes = 52;
constexpr i32 kDistance = 176;
constexpr u32 kGouraudTexturedQuadTag = 0x0C000000u;
constexpr u32 kOpaqueCode = 0x3C000000u;
// The largest band a ring may have (the dome's: 48 x 8).
constexpr i32 kMaxColumns = 64;
constexpr i32 kMaxRows = 16;

u32 grey(i32 s) { return u32(s) | u32(s) << 8 | u32(s) << 16; }
// The mask wraps any angle into the table, negative ones too: -1280 reads entry 2816.
i32 cos_of(i32 a) { return g_sincos_table[a & 0xFFF].cos; }
i32 sin_of(i32 a) { return g_sincos_table[a & 0xFFF].sin; }


}  // namespace

// Each ring ends at the latitude where the one before began: 256 to 192, 304 to 256, 336 to 304,
// 352 to 336, and the cap from 736 in eight steps of 48 down to 352. Changing one start or step
// opens a seam.
const BgRingRow g_bg_ring_rows[kBgRings] = {
    {1, 256, -64, 8, kBand0.w}, {1, 304, -48, 8, kBand1.w}, {1, 336, -32, 8, kBand2.w},
    {1, 352, -16, 8, kBand3.w}, {8, 736, -48, 1, kCapUv},
};

i32 bg_ring_init(BgRing* ring, const Matrix* matrix, i32 radius, i32 shade_offset, i32 columns, i32 a0, i32 a_step,
                 i32 rows, i32 b0, i32 b_step, u16 page, u16 clut, i32 uv_count, const u32* uvs) {
    // The limits guard the fixed arrays here and in bg_ring_draw. Bad sizes and missing memory
    // both return 0.
    if (columns < 1 || columns > kMaxColumns || rows < 1 || rows > kMaxRows || uv_count < 1) return 0;
    ring->columns = i16(columns);
    ring->rows = i16(rows);
    ring->copy_bytes = columns * rows * kQuadBytes;
    ring->both_bytes = 2 * ring->copy_bytes;
    const u32 vertex_bytes = u32((rows + 1) * (columns + 1)) * sizeof(BgRingVertex);
    // Adding 3 rounds the byte count up to whole words.
    auto* buffer = static_cast<u8*>(mem_alloc_words((u32(ring->both_bytes) + vertex_bytes + 3) / 4));
    ring->buffer = buffer;
    if (!buffer) return 0;

    // Shades by longitude: 16..128.
    std::array<i32, kMaxColumns + 1> shade{};
    // A cosine of -4096 gives 16, one of 4096 gives 8192 / 73 + 16 = 128. For the dome the peak is
    // at k = 40, where 2048 - 3328 + 32 * 40 = 0.
    for (i32 k = 0; k <= columns; ++k) shade[size_t(k)] = (cos_of(a0 - shade_offset + a_step * k) + 4096) / 73 + 16;

    for (i32 copy = 0; copy < 2; ++copy) {
        i32 uv_index = 0;
        for (i32 r = 0; r < rows; ++r)
            for (i32 c = 0; c < columns; ++c) {
                u32* w = reinterpret_cast<u32*>(buffer + copy * ring->copy_bytes + (r * columns + c) * kQuadBytes);
                const u32 uv = uvs[uv_index];
                // Runs on from row to row; 48 columns are six rounds of 8 tiles, so each row still
                // begins with tile 0.
                uv_index = (uv_index + 1) % uv_count;
                w[0] = kGouraudTexturedQuadTag;
                w[1] = grey(shade[size_t(c)]) | kOpaqueCode;
                // The right edge takes the next column's shade, which keeps the shading continuous
                // between neighbours.
                w[4] = grey(shade[size_t(c) + 1]);
                w[7] = grey(shade[size_t(c)]);
                w[10] = grey(shade[size_t(c) + 1]);
                w[3] = u32(clut) << 16 | texture_rect_corner(uv, 0);
                w[6] = u32(page) << 16 | texture_rect_corner(uv, 1);
                w[9] = (w[9] & 0xFFFF0000u) | texture_rect_corner(uv, 2);
                w[12] = (w[12] & 0xFFFF0000u) | texture_rect_corner(uv, 3);
            }
    }

    auto* vertex = reinterpret_cast<BgRingVertex*>(buffer + ring->both_bytes);
    for (i32 r = 0; r <= rows; ++r) {
        const i32 b = b0 + r * b_step;
        for (i32 k = 0; k <= columns; ++k, ++vertex) {
            const i32 a = a0 + a_step * k;
            // Needs 64 bits: 524288 * 4096 is 2^31, one more than an i32 can hold.
            const i64 along = i64(radius) * cos_of(a) / 4096;
            const i64 across = i64(radius) * sin_of(a) / 4096;
            const LongVector v{i32(along * cos_of(b) / 4096), i32(across * cos_of(b) / 4096),
                               i32(i64(radius) * sin_of(b) / 4096)};
            LongVector p;
            // The matrix call only rotates, so the translation is added by hand.
            apply_matrix_long(matrix, &v, &p);
            *vertex = {p.x + matrix->t[0], p.y + matrix->t[1], p.z + matrix->t[2], 0};
        }
    }
    return 1;
}

bool bg_ring_project(const LongVector& view, ScreenXY* out) {
    // Depths below 176, also those behind the viewer, count as 176, so the division is never by
    // zero. At z = 17600, an x of 35200 gives 352.
    const i64 z = std::max(view.z, kDistance);
    const i64 sx = i64(view.x) * kDistance / z;
    const i64 sy = i64(view.y) * kDistance / z;
    if (sx < -1023 || sx > 1023 || sy < -1023 || sy > 1023) return false;
    *out = {i16(sx), i16(sy)};
    return true;
}

void bg_ring_draw(BgRing* ring, i32 ot_index) {
    const i32 columns = ring->columns, rows = ring->rows;
    set_rotation(&g_world_eye_matrix);
    const auto* vertex = reinterpret_cast<const BgRingVertex*>(ring->buffer.get() + ring->both_bytes);
    struct Point {
        u32 xy;
        bool visible;
    };
    // Each corner is projected once, though up to four quads share it.
    std::array<Point, (kMaxRows + 1) * (kMaxColumns + 1)> points;
    for (i32 i = 0; i < (rows + 1) * (columns + 1); ++i) {
        Point& p = points[size_t(i)];
        // The view's translation is added before the rotation, so it is in world axes.
        const LongVector at{vertex->x + g_world_eye_matrix.t[0], vertex->y + g_world_eye_matrix.t[1],
                            vertex->z + g_world_eye_matrix.t[2]};
        ++vertex;
        LongVector view;
        apply_current_matrix_long(&at, &view);
        ScreenXY xy{};
        p.visible = bg_ring_project(view, &xy);
        p.xy = xy.packed();
    }
    u8* copy = ring->buffer.get() + (g_packet_buffer_index ? ring->copy_bytes : 0);
    PacketTag* entry = &g_current_ot[ot_index];
    for (i32 r = 0; r < rows; ++r)
        for (i32 c = 0; c < columns; ++c) {
            const Point& p0 = points[size_t(r * (columns + 1) + c)];
            const Point& p1 = points[size_t(r * (columns + 1) + c + 1)];
            const Point& p2 = points[size_t((r + 1) * (columns + 1) + c)];
            const Point& p3 = points[size_t((r + 1) * (columns + 1) + c + 1)];
            if (!(p0.visible && p1.visible && p2.visible && p3.visible)) continue;
            // Drops quads that face away; a result of zero is still drawn.
            if (normal_clip_packed(p0.xy, p1.xy, p2.xy) < 0) continue;
            u32* w = reinterpret_cast<u32*>(copy + (r * columns + c) * kQuadBytes);
            // The positions sit between the colours and texture words that bg_ring_init filled in.
            w[2] = p0.xy;
            w[5] = p1.xy;
            w[8] = p2.xy;
            w[11] = p3.xy;
            ot_add_packet(entry, w);
        }
}

namespace {

i32 ring_init(BgRing* ring, u32 n, const Matrix* m) {
    const BgRingRow& row = g_bg_ring_rows[n];
    return bg_ring_init(ring, m, kRadius, kShadeOffset, kColumns, kA0, kAStep, row.rows, row.b0, row.b_step, kPage,
                        kClut, row.uv_count, row.uvs);
}

}  // namespace

void bg_rings_task(void*, u32) {
    Matrix m = g_identity_matrix;
    rot_matrix_yx(2048, 512, &m);
    m.t[0] = 0;
    m.t[1] = 557056;
    m.t[2] = -98304;
    // Zeroed, so a ring whose init fails has a null buffer, which marks it for another try.
    BgRing rings[kBgRings]{};
    for (u32 n = 0; n < kBgRings; ++n)
        if (ring_init(&rings[n], n, &m)) bg_buffer_owned(rings[n].buffer.get());
    while (!g_bg_rings_stop) {
        task_wait(1);
        for (u32 n = 0; n < kBgRings; ++n) {
            // A ring without memory tries again; it is drawn once it has some.
            if (!rings[n].buffer) {
                if (!ring_init(&rings[n], n, &m)) continue;
                bg_buffer_owned(rings[n].buffer.get());
            }
            bg_ring_draw(&rings[n], kOtIndex);
        }
    }
    task_wait(2);
    // Rings that never got memory are passed over, since their buffer word is zero.
    for (BgRing& r : rings) bg_buffer_free(&r);
    task_wait(2);
    task_kill(kTaskSelSelf);
    task_wait(3);
}

void bg_rings_start(u32 priority) {
    // Cleared first, as the task's loop tests the flag before anything is drawn.
    g_bg_rings_stop = 0;
    task_create(kTaskCallScene, fn_addr32(&bg_rings_task), priority);
}

void bg_rings_stop() { g_bg_rings_stop = 1; }
