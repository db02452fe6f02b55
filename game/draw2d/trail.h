// Trails and spark bursts, which enemy, boss and effect objects embed in
// their records.
//
// A trail is a ring of recent positions drawn as a strip of textured quads
// that narrows and changes colour toward its tail, with a hit test of the
// player against its segments. A spark burst is a handful of coloured dots
// flying out from a point with an eased motion.
//
// Positions are world positions or their 16-bit form (world >> 5); points
// project through g_eye_matrix; packets go into g_current_ot in the copy of
// g_packet_buffer_index. Sine and cosine come from g_sincos_table.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/ptr32.h"
#include "host/types.h"

struct TrailStyle {
    u8 head_r, head_g, head_b, head_width;
    u8 tail_r, tail_g, tail_b, tail_width;
    i32 segments;  // N: the trail keeps N + 1 points
};
static_assert(sizeof(TrailStyle) == 12);

// Texture words of one segment's quad.
struct TrailTexture {
    u16 uv0, clut, uv1, tpage, uv2, uv3;
};
static_assert(sizeof(TrailTexture) == 12);

// A point is (x, y, z) >> 5 and a width word in the fourth field. Widths go
// by age: the width word of array element k serves the k-th newest point.
struct Trail {
    Ptr32<PacketFT4> quads[2];  // N quads per packet buffer, newest first
    Ptr32<ShortVector> points;  // N + 1
    Ptr32<ShortVector> last_point;
    i8 n;
    i8 segment_count;  // -1 after init, then up to N
    i8 head;           // 0 .. N
};
static_assert(offsetof(Trail, points) == 8 && offsetof(Trail, n) == 16 && offsetof(Trail, head) == 18);

// The caller supplies N + 1 points, 2 x N quads (buffer 0's first) and N
// texture-word pointers.
void trail_init(Trail* trail, const TrailStyle* style, const Ptr32<const TrailTexture>* textures, ShortVector* points,
                PacketFT4* quads);
void trail_push(Trail* trail, const i16 position[3]);
void trail_push_converted(Trail* trail, const i32 world[3]);
// What the trails need of the gameplay above them: player 1's hit test
// against the segment a-b (world units; 4 on a hit, with the running
// special attack's point test shifted left by 4 ORed in). The game's top
// floor installs it; while it is null nothing hits.
struct TrailHooks {
    i32 (*segment_hits_player)(const LongVector* a, const LongVector* b);
};
extern TrailHooks g_trail_hooks;

// Tests the head point, then the n newest segments (at most the segment
// count) against player 1: the first non-zero result, else 0.
i32 trail_hit_test(Trail* trail, i32 n);
// Draws and links the strip; the flag word of the last point examined (sign
// bit set when that point failed).
u32 trail_draw(Trail* trail);

struct SparkStyle {
    Ptr32<const u32> colours;  // one tile word per frame, frame 1 first
    i16 speed_base, speed_range;
    u16 angle_b_base;
    i16 angle_b_range;
    u16 angle_a_base;
    i16 angle_a_range;
    u8 count;
    u8 duration;
};
static_assert(sizeof(SparkStyle) == 20 && offsetof(SparkStyle, count) == 16);

struct SparkBurst {
    Ptr32<const u32> colours;  // one entry before the table
    i16 centre[3];
    u8 count;
    u8 frame;
    u8 duration;
};
static_assert(sizeof(SparkBurst) == 16 && offsetof(SparkBurst, count) == 10);

struct SparkParticle {
    i16 velocity[3];
    i16 pad;
    PacketTile1 dot[2];  // one per packet buffer
};
static_assert(sizeof(SparkParticle) == 32 && offsetof(SparkParticle, dot) == 8);

// angles: {angle B, angle A}, 4096 a turn.
void spark_burst_init(SparkBurst* burst, SparkParticle* particles, const SparkStyle* style, const i32 world[3],
                      const u16 angles[2]);
// -1 once the burst is over, 1 on its last frame, else 0.
i32 spark_burst_step(SparkBurst* burst, SparkParticle* particles);
