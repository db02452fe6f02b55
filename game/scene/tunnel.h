// The tunnel background of the last stage: the camera flies along an
// endless, wandering octagonal tunnel with two pairs of inner vanes turning
// against each other, drawn additively in fogged greys whose palette drifts
// through seven colour sets.
//
// A head point wanders with smoothly eased random turns (new targets every
// 120 frames, or as soon as a heading arrives), leaving a trail of 144 path
// points and, every third frame, a new section: 16 wall points (eight
// panels), 4 middle and 4 inner vane points, in the plane across the
// heading. The camera follows 72 frames behind the head, looking along the
// path. Each new section gets its own palette row, blended a step further
// between two of the seven saved palettes.
//
// While it runs the task owns the camera's position and angles, the world
// lights, the back colour, the fog settings and g_fog_table, which it
// rewrites two-sided: fogged models of the stage fade near the camera as
// well, and the far fog ends 2560 beyond the deepest section. There is no
// stop: the stage's end kills the task.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

inline constexpr u32 kTunnelPathPoints = 144;
inline constexpr u32 kTunnelSections = 49;
inline constexpr u32 kTunnelSlots = 48;
inline constexpr u32 kTunnelSlotQuads = 12;   // 8 panels, 4 vanes
inline constexpr u32 kTunnelSplitGroups = 72;  // near quads split in four per frame
inline constexpr u32 kTunnelRingPoints = 24;  // 16 outer, 4 middle, 4 inner
inline constexpr u32 kTunnelPalettes = 8;
inline constexpr u32 kTunnelColours = 24;
inline constexpr i32 kTunnelStep = 625;       // head movement a frame
inline constexpr i32 kTunnelFollow = 72;      // camera's distance behind the head, in path points

struct TunnelPathPoint {
    i32 x, y, z;
    i16 y_angle, z_angle;
};
static_assert(sizeof(TunnelPathPoint) == 16);

struct TunnelEaser {
    i32 value, velocity;  // 16.16
};

struct TunnelSection {
    LongVector position;
    ShortVector points[kTunnelRingPoints];
};
static_assert(sizeof(TunnelSection) == 204);

struct TunnelContext {
    u8 countdown;           // 2 after a new section; each slot set-up lowers it
    u8 band;                // toggles with every section: the wall's texture band
    i32 head[3];            // geometry units
    i32 heading[3];         // x, y, z in 16.16
    i32 heading_velocity[3];
    i32 heading_target[3];
    TunnelPathPoint path[kTunnelPathPoints];
    i16 head_index;
    TunnelEaser e1, e2, e3;
    i32 vane_angle[3];      // outer, middle, inner; 16.16
    i32 vane_speed[3];
    TunnelSection sections[kTunnelSections];
    i16 newest_section;
    i16 newest_slot;
    PacketGT4 packets[2][kTunnelSlots][kTunnelSlotQuads];
    PacketGT4 split[2][4 * kTunnelSplitGroups];
    u16 vane_table[1024];
    u16 saved_palettes[kTunnelPalettes][16];
    u16 blend[16];
    u8 palette_from, palette_to;
    i16 blend_phase;        // 0..4095
    VramRect upload;
    u32 colours[kTunnelColours];  // r, g, b bytes of each section's palette colour 1
    i16 newest_colour;
    // The frame counters of the run.
    i32 retarget_counter;
    i32 section_counter;
};

extern TunnelContext g_tunnel;
extern u8 g_tunnel_fast;
// The 16.16 yaw the stage-19 boss adds to the tunnel camera every frame.
extern i32 g_stage19_yaw_offset;

// Stored tables.
extern const u16 g_tunnel_outer_angles[16];
extern const u16 g_tunnel_middle_angles[4];
extern const u16 g_tunnel_inner_angles[4];
extern const VramRect g_tunnel_palette_rows[kTunnelPalettes];

void bg_tunnel_start();
void bg_tunnel_follow_normal();
void bg_tunnel_follow_fast();

// Task 20's body: waits two frames, then runs the tunnel for good.
void bg_tunnel_task(void* params, u32 arg);
void bg_tunnel_run(TunnelContext* context);
// The set-up before the loop and one frame of it (without its wait).
void bg_tunnel_setup(TunnelContext* context);
void bg_tunnel_frame(TunnelContext* context);

// Moves an angle (16.16, wrapped to 28 bits signed) toward the nearest
// equivalent of the target.
i32 bg_tunnel_ease_angle(i32* value, i32* velocity, i32 target, i32 divisor, i32 minimum_step, i32 smoothing);
void bg_tunnel_palettes_init(TunnelContext* context);
// The two-sided depth table: 4096 nearer than near_from, falling to 0 at
// near_to, 0 up to far_from, rising to 4096 at far_to.
void bg_tunnel_depth_table(i32 near_from, i32 near_to, i32 far_from, i32 far_to, u16* table);
// Rewrites both tables from entry start / 64 on: 0 up to near, rising to
// 4096 at far.
void bg_tunnel_depth_table_far(i32 near, i32 far, i32 start, u16* table_a, u16* table_b);
void bg_tunnel_path_push(TunnelContext* context);
void bg_tunnel_section_add(TunnelContext* context);
void bg_tunnel_ring_points(TunnelContext* context, TunnelSection* section);
void bg_tunnel_slot_setup(TunnelContext* context, u32 buffer, u16 clut);
void bg_tunnel_palette_step(TunnelContext* context);
void bg_tunnel_palette_blend(const u16* a, const u16* b, i32 phase, u16* out);
void bg_tunnel_set_uv(PacketGT4* packet, u32 uv, u16 clut);
// Draws the sections; the deepest section depth.
i32 bg_tunnel_draw(TunnelContext* context);
void bg_tunnel_init(TunnelContext* context);
// The CLUT word of a slot's own palette row: (16 x (slot % 16 + 48), 264 + slot / 16).
inline u16 bg_tunnel_slot_clut(u32 slot) { return u16((264 + slot / 16) << 6 | (slot % 16 + 48)); }
