/*
 * Holds two independent effects: a billboard that plays a script of texture cells on one quad, and
 * a cloud of tumbling textured triangles. Both keep a packet for each display buffer and position
 * only the current buffer's packet before linking it into the ordering table. The billboard ends
 * when its script does. The cloud allocates its shards in its init, moves them until its life runs
 * out and frees them in a last state; its init reads the capsule's spread matrix, which must be
 * set by then.
 */
#include "game/enemies/sections/stage2_billboard.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/sections/stage2_capsule.h"
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"

namespace {

// Entry n of the script: the cell of the 5 x 5 grid, row by row.
constexpr BillboardEntry cell(i32 n, i16 duration, i16 clut) {
    // Entry 7 is column 2 of row 1, so its texture starts at (96, 48). The offsets of -24 centre
    // the 47-wide cell on the projected point.
    return {12, duration, i16(n % 5 * 48), i16(n / 5 * 48), 47, 47, -24, -24, clut};
}

}  // namespace

// Ten cells of 2 frames and fifteen of 3 play for 65 frames; the negative page ends the script.
const BillboardEntry g_billboard_script[kBillboardEntries + 1] = {
    cell(0, 2, 0x4432),  cell(1, 2, 0x4433),  cell(2, 2, 0x4434),  cell(3, 2, 0x4435),  cell(4, 2, 0x4434),
    cell(5, 2, 0x4435),  cell(6, 2, 0x4436),  cell(7, 2, 0x4437),  cell(8, 2, 0x4438),  cell(9, 2, 0x4439),
    cell(10, 3, 0x443A), cell(11, 3, 0x443B), cell(12, 3, 0x443C), cell(13, 3, 0x443D), cell(14, 3, 0x443D),
    cell(15, 3, 0x443D), cell(16, 3, 0x443D), cell(17, 3, 0x443D), cell(18, 3, 0x443D), cell(19, 3, 0x443D),
    cell(20, 3, 0x443D), cell(21, 3, 0x443D), cell(22, 3, 0x443D), cell(23, 3, 0x443D), cell(24, 3, 0x443D),
    {-1, 0, 0, 0, 0, 0, 0, 0, 0},
};

namespace {

void billboard_texture(PacketFT4& q, const BillboardEntry& e) {
    // The low four bits of the page select a column 64 wide and the bits above them a row 256
    // high: page 12 lies at (768, 0).
    q.tpage = make_texture_page_word(0, 0, (e.page & 15) * 64, (e.page >> 4) * 256);
    q.clut = u16(e.clut);
    const u8 u0 = u8(e.u), v0 = u8(e.v), u1 = u8(e.u + e.width - 1), v1 = u8(e.v + e.height - 1);
    q.uv0 = {u0, v0};
    q.uv1 = {u1, v0};
    q.uv2 = {u0, v1};
    q.uv3 = {u1, v1};
}

// A point of the world (geometry units) through the world-eye matrix: its
// offset is added before the rotation, in 32 bits, so a far world point
// near the eye still projects where it is.
i32 project_world_point(const i32 position[3], ScreenXY* xy) {
    Matrix rotation = g_world_eye_matrix;
    // The offset is added to the vertex below, so the matrix must carry none or it would count
    // twice.
    rotation.t[0] = rotation.t[1] = rotation.t[2] = 0;
    set_rotation(&rotation);
    set_translation(&rotation);
    ShortVector v{};
    i16* c[3] = {&v.x, &v.y, &v.z};
    // A position of 1,600,000 is 50,000 geometry units, too large for 16 bits, but with an offset
    // of -48,000 it becomes 2,000. The clamp keeps sums that are still too large from wrapping to
    // the opposite side.
    for (i32 i = 0; i < 3; ++i) *c[i] = i16(std::clamp((position[i] >> 5) + g_world_eye_matrix.t[i], -32768, 32767));
    i32 cue = 0;
    u32 flag = 0;
    return project_vertex(&v, xy, &cue, &flag);
}

}  // namespace

i32 stage2_billboard_init(void* record) {
    auto& b = *static_cast<BillboardRecord*>(record);
    b.entry = g_billboard_script;
    b.countdown = u16(g_billboard_script[0].duration);
    // Both buffers' packets are prepared, since the run writes only corners into them until the
    // cell changes.
    for (PacketFT4& q : b.quads) {
        init_textured_quad_packet(&q);
        set_packet_semi_transparent(&q, 1);
        q.r = q.g = q.b = 128;
        billboard_texture(q, g_billboard_script[0]);
    }
    b.header.state = stage2_billboard_run;
    return 0;
}

i32 stage2_billboard_run(void* record) {
    auto& b = *static_cast<BillboardRecord*>(record);
    const BillboardEntry& e = *b.entry.get();
    ScreenXY s{};
    // The lower limit of 1 keeps the division below from dividing by zero.
    const i32 depth = std::clamp(project_world_point(b.header.position, &s), 1, 16383);
    // Size is a percentage and 64 means full scale: size 100 at depth 88 gives 16 * 1408 / 352 =
    // 64, a quad 47 pixels wide. Twice the depth halves it.
    const i32 f = (b.size * 16 / 100) * 1408 / (depth * 4);
    PacketFT4& q = b.quads[g_packet_buffer_index & 1];
    const i16 x0 = i16(s.x + ((e.x_offset * f) >> 6)), y0 = i16(s.y + ((e.y_offset * f) >> 6));
    const i16 x1 = i16(x0 + ((e.width * f) >> 6)), y1 = i16(y0 + ((e.height * f) >> 6));
    q.xy0 = {x0, y0};
    q.xy1 = {x1, y0};
    q.xy2 = {x0, y1};
    q.xy3 = {x1, y1};
    // Goes into a fixed slot whatever its depth, unlike the shards, which are sorted.
    ot_link_if_drawable(&g_current_ot[4], &q);
    if (--b.countdown == 0) {
        b.entry = b.entry.get() + 1;
        const BillboardEntry& next = *b.entry.get();
        // The end entry is caught before its values can reach the packets.
        if (next.page < 0) {
            b.header.state = object_end;
        } else {
            b.countdown = u16(next.duration);
            for (PacketFT4& p : b.quads) billboard_texture(p, next);
        }
    }
    return 0;
}

// ---- The shard cloud ----------------------------------------------------------------------

namespace {

struct SpreadRow {
    i16 angle, radius, speed;
};
// Angles are 4096 a turn. The rows form four rings of eight directions, and the second and fourth
// rings are shifted by 256 to fill the gaps between the others.
constexpr SpreadRow kShardSpread[32] = {
    {0, 128, 256},     {2048, 128, 1792}, {512, 128, 512},   {1024, 128, 1536}, {3072, 128, 768},  {1536, 128, 1280},
    {3584, 128, 1024}, {2560, 128, 1024}, {2304, 384, 1024}, {2816, 384, 1024}, {768, 384, 1280},  {1280, 384, 768},
    {3328, 384, 1536}, {1792, 384, 1024}, {256, 384, 1792},  {3840, 384, 256},  {3584, 640, 1792}, {2560, 640, 256},
    {512, 640, 1536},  {1024, 640, 512},  {2048, 640, 1280}, {1536, 640, 768},  {3072, 640, 1024}, {0, 640, 1024},
    {768, 896, 1024},  {1792, 896, 1024}, {3840, 896, 768},  {2816, 896, 1280}, {2304, 896, 512},  {256, 896, 1536},
    {3328, 896, 256},  {1280, 896, 1792},
};
constexpr PacketUV kShardFront[3] = {{224, 32}, {255, 32}, {255, 63}};
constexpr PacketUV kShardBack[3] = {{224, 32}, {223, 63}, {255, 63}};
constexpr u16 kShardClut = 0x4FB2;

void shard_make(ShardCloudRecord& c, ShardRecord& s) {
    for (PacketFT3& t : s.tris) {
        init_textured_triangle_packet(&t);
        t.r = t.g = t.b = 128;
        t.tpage = make_texture_page_word(0, 0, 448, 768);
        t.clut = kShardClut;
    }
    s.front = kShardFront;
    s.back = kShardBack;
    // Where it starts and how it flies.
    g_capsule_random = (u32(library_rand()) + g_capsule_random) & 0x1FF;
    // This one number from 0 to 511 feeds the shard's angle, reach, speed, shape and tumble, so
    // they vary together.
    const i32 g = i32(g_capsule_random);
    // The caller has already counted this shard, so the first one takes row 1 and the 32nd wraps
    // to row 0.
    const SpreadRow& row = kShardSpread[c.count & 31];
    // Adds 0 to 255 to the ring's radius, so the innermost ring covers 128 to 383.
    const i32 reach = ((g >> 1) & 0x1FF) + row.radius;
    const LongVector offset{(fixed_cos(row.angle + g) * reach) >> 12, (fixed_sin(row.angle + g) * reach) >> 12, 0};
    LongVector turned{};
    apply_matrix_long(&g_capsule_spread_matrix, &offset, &turned);
    s.position[0] = c.header.position[0] + turned.x * 32;
    s.position[1] = c.header.position[1] + turned.y * 32;
    s.position[2] = c.header.position[2] + turned.z * 32;
    // The mask keeps d within 0 to 255, so the pitch below stays between 769 and 1024 on the side
    // chosen by direction. At 1024, a quarter turn, a shard flies straight out of the spread
    // plane.
    const i32 d = (fixed_sqrt_12_call(offset.x * offset.x + offset.y * offset.y) >> 8) & 255;
    Matrix r{};
    rot_matrix_zyx(row.angle + g, c.direction ? 1024 - d : d - 1024, 0, &r);
    multiply_matrix(&g_capsule_spread_matrix, &r, &r);
    // The slowest row, 256, yields 1 to 767, so a shard never starts at rest or backwards.
    const LongVector along{i16(row.speed - (library_rand() & 255) + g), 0, 0};
    LongVector v{};
    apply_matrix_long(&r, &along, &v);
    s.velocity[0] = v.x;
    s.velocity[1] = v.y;
    s.velocity[2] = v.z;
    // Its triangle.
    const i32 q = (g >> 5) & 3;
    // q trades width for height. With g = 0, a is -64 and b is -16, giving the corners (-64, -16),
    // (192, -16) and (-64, 48); a q of 3 makes the tall counterpart.
    const i32 a = (-4 - (g & 7)) * 16 / (q + 1), b = (-4 - ((g >> 2) & 7)) * 16 / (4 - q);
    s.vertices[0] = {i16(a), i16(b), 0, 0};
    s.vertices[1] = {i16(-3 * a), i16(b), 0, 0};
    s.vertices[2] = {i16(a), i16(-3 * b), 0, 0};
    // Its tumble.
    if (g & 1) {
        // The lowest bit chooses which two axes tumble. The fast one gains 2816 to 3327 a frame, a
        // turn in about 20 to 23 frames.
        s.spin[0] = u16((g & 0x3FF) + 2816), s.spin[1] = u16(((g >> 3) & 0x1FF) + 512), s.spin[2] = 0;
    } else {
        s.spin[0] = 0, s.spin[1] = u16((g & 0x3FF) + 2816), s.spin[2] = u16(((g >> 3) & 0x1FF) + 512);
    }
    for (i32 i = 0; i < 3; ++i) s.angles[i] = u16(s.spin[i] >> 3);
}

}  // namespace

i32 stage2_shard_cloud_init(void* record) {
    auto& c = *static_cast<ShardCloudRecord*>(record);
    c.count = 0;
    while (c.count < i32(kShardCloudShards)) {
        auto* s = static_cast<ShardRecord*>(mem_alloc_words(kShardWords));
        if (!s) break;  // it flies with the shards it has
        // Stored and counted before it is filled in, because shard_make picks its row by the count
        // and the end state frees exactly the counted shards.
        c.shards[c.count++] = s;
        shard_make(c, *s);
    }
    c.header.state = stage2_shard_cloud_run;
    return 0;
}

i32 stage2_shard_cloud_run(void* record) {
    auto& c = *static_cast<ShardCloudRecord*>(record);
    const u32 buffer = g_packet_buffer_index & 1;
    for (i32 n = 0; n < c.count; ++n) {
        ShardRecord& s = *c.shards[n].get();
        for (i32 i = 0; i < 3; ++i) {
            s.position[i] += s.velocity[i];
            s.angles[i] = u16(s.angles[i] + s.spin[i]);
        }
        Matrix m{};
        rot_matrix_zyx(s.angles[2] >> 4, s.angles[1] >> 4, s.angles[0] >> 4, &m);
        for (i32 i = 0; i < 3; ++i) m.t[i] = s.position[i] >> 5;
        setup_object_world_lit(&m);
        PacketFT3& t = s.tris[buffer];
        i32 cue = 0;
        u32 flag = 0;
        // The clamp also bounds the ordering table index taken from depth >> 2 to 0 through 4095.
        const i32 depth = std::clamp(project_three(&s.vertices[0], &s.vertices[1], &s.vertices[2], &t.xy0, &t.xy1,
                                                   &t.xy2, &cue, &flag) >> 2,
                                     1, 16383);
        // The winding on screen only selects the texture corners, so a shard is drawn from both
        // sides.
        const PacketUV* uv = normal_clip_packed(t.xy0.packed(), t.xy1.packed(), t.xy2.packed()) < 0 ? s.front.get()
                                                                                                    : s.back.get();
        t.uv0 = uv[0];
        t.uv1 = uv[1];
        t.uv2 = uv[2];
        ot_link_if_drawable(&g_current_ot[depth >> 2], &t);
    }
    // Tested before the decrement, so a life of 10 gives 12 drawn runs, the last of which installs
    // the end state.
    if (c.life-- < 0) c.header.state = stage2_shard_cloud_end;
    return 0;
}

i32 stage2_shard_cloud_end(void* record) {
    auto& c = *static_cast<ShardCloudRecord*>(record);
    // After a failed allocation the count is lower than the full number, and only shards that
    // exist are freed.
    for (i32 n = 0; n < c.count; ++n) mem_free(c.shards[n].get());
    c.count = 0;
    c.header.state = nullptr;
    return 0;
}
