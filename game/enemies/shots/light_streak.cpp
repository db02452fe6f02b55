/*
 * Runs a bar of light out from a fixed origin and tests part of it against the player. Each run
 * call adds the speed to `reach`, and the draw derives the length, texture cut, corners and hit
 * segment from `reach` and `direction`. Init leaves `direction` alone, so the spawner must write
 * it before the first run call.
 */
#include "game/enemies/shots/light_streak.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/lock/collision_shapes.h"
#include "game/render/camera.h"
#include "game/render/group_draw.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/shared_states.h"

namespace {

constexpr u8 kCode = 0x2F;  // textured quad, semi-transparent, raw texture
constexpr u16 kClut = 0x4038;
constexpr u16 kTexturePage = 0x0038;
constexpr u8 kU0 = 160, kU1 = 175, kV0 = 160, kV1 = 191;
constexpr i16 kHalfWidth = 32;
constexpr i32 kDepthLimit = 16384;

LightStreakRecord& streak(void* record) { return *static_cast<LightStreakRecord*>(record); }

// The bar's length in geometry units: the head's reach, at most 1,024.
i32 bar_length(i32 reach) { return (reach & ~31) >= kLightStreakFullLength * 32 ? kLightStreakFullLength : reach / 32; }

}  // namespace

// Rank 0 gives 65,536 / 80 = 819 and rank 256 gives 65,536 / 40 = 1,638. The rank must stay below
// 512, where the divisor reaches 0.
i32 light_streak_speed() { return 65536 / (80 - i32(g_rank) * 5 / 32); }

i32 light_streak_init(void* record) {
    LightStreakRecord& s = streak(record);
    for (PacketFT4& q : s.quads) {
        init_textured_quad_packet(&q);
        q.code = kCode;
        q.r = q.g = q.b = 128;
        q.clut = kClut;
        q.tpage = kTexturePage;
        q.uv0 = {kU0, kV0};
        q.uv1 = {kU1, kV0};
        q.uv2 = {kU0, kV1};
        q.uv3 = {kU1, kV1};
    }
    s.timer = 0;
    s.reach = 0;
    s.header.state = light_streak_run;
    return 1;
}

i32 light_streak_run(void* record) {
    LightStreakRecord& s = streak(record);
    if (s.timer >= kLightStreakFrames) {
        s.header.state = object_end;
        return 0;
    }
    s.reach += light_streak_speed();
    light_streak_draw(&s);
    ++s.timer;
    return 0;
}

void light_streak_draw(LightStreakRecord* streak) {
    LightStreakRecord& s = *streak;
    ShotRecord& h = s.header;
    PacketFT4& q = s.quads[g_packet_buffer_index & 1];
    const i32 a = (s.direction >> 8) & 0xFFF;

    const i32 length = bar_length(s.reach);
    // Shows only as much of the texture as the bar is long, so a growing bar is not squeezed:
    // length 512 gives v 175, the full 1,024 gives 191.
    const u8 v = u8(kV0 + length * 31 / 1024);
    q.uv2.v = v;
    q.uv3.v = v;

    ShortVector corners[4] = {{0, kHalfWidth, 0, 0},
                              {0, -kHalfWidth, 0, 0},
                              {i16(-length), kHalfWidth, 0, 0},
                              {i16(-length), -kHalfWidth, 0, 0}};
    Matrix turn{};
    rot_matrix_z(a, &turn);
    set_rotation(&turn);
    // The turned corners replace the flat ones because the tail and the projection both need them;
    // this must finish before the eye matrix becomes the current rotation.
    for (ShortVector& c : corners) {
        i16 out[3];
        rotate_vector_current(&c, out);
        c = {out[0], out[1], out[2], 0};
    }

    // The head, the tail and the killing stretch between them (world units).
    const SinCos& sc = g_sincos_table[a];
    const LongVector head{h.position[0] + i32(i64(sc.cos) * s.reach / 4096),
                          h.position[1] + i32(i64(sc.sin) * s.reach / 4096), h.position[2]};
    const LongVector tail{head.x + 32 * ((corners[2].x + corners[3].x) / 2),
                          head.y + 32 * ((corners[2].y + corners[3].y) / 2), head.z};
    // At full length the segment runs from 8,192 to 16,384 world units behind the head.
    const LongVector from{head.x + (tail.x - head.x) / 4, head.y + (tail.y - head.y) / 4, head.z};
    const LongVector to{tail.x + (head.x - tail.x) / 2, tail.y + (head.y - tail.y) / 2, head.z};
    segment_hits_player(&from, &to);

    // The corners are offsets from the head, so the head's place in eye space is added to the eye
    // matrix's translation.
    const LongVector at{head.x / 32, head.y / 32, head.z / 32};
    Matrix eye = g_eye_matrix;
    LongVector t{};
    apply_matrix_long(&g_eye_matrix, &at, &t);
    eye.t[0] += t.x;
    eye.t[1] += t.y;
    eye.t[2] += t.z;
    set_rotation(&eye);
    set_translation(&eye);
    i32 cue = 0;
    u32 flag = 0;
    const i32 depth = project_four_average_depth(&corners[0], &corners[1], &corners[2], &corners[3], &q.xy0, &q.xy1,
                                                 &q.xy2, &q.xy3, &cue, &flag);
    // A set top bit in the flag marks a failed projection; the depth limit keeps the table index
    // at 4,095 or less.
    if (i32(flag) >= 0 && depth > 0 && depth < kDepthLimit) ot_add_packet(&g_current_ot[depth / 4], &q);
}
