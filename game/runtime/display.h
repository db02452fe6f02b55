// The display framework: double-buffered draw and display environments, the
// six kinds of ordering tables with their swap, clear and chaining into one
// draw list, the freeze of the game picture, the frame counters and the
// draw-mode setters.
//
// Every packet linked into a table exists twice: the copy written in a frame
// is chosen by g_ot_buffer_index (front and top tables) or
// g_packet_buffer_index (the scene tables), while the other may still be
// drawn.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

inline constexpr i32 kRootOtSize = 5;
inline constexpr i32 kSceneOtSize = 4096;
inline constexpr i32 kScreenOtSize = 5;
inline constexpr i32 kFrontOtSize = 6;
inline constexpr i32 kTopOtSize = 6;
inline constexpr u32 kRebaseRecordLimit = 48;

extern DrawEnvironment g_draw_envs[2];
extern DisplayEnvironment g_display_envs[2];
extern u32 g_draw_buffer;
extern u32 g_ot_buffer_index;
extern u32 g_packet_buffer_index;
extern u8 g_clear_colour[3];
extern u8 g_scene_freeze;
extern u8 g_ot_layer_mode;
extern u8 g_ot_layer_mode_latched;

// The tables of this frame.
extern PacketTag* g_root_ot;
extern PacketTag* g_current_ot;
extern PacketTag* g_second_ot;
extern PacketTag* g_screen_ot;
extern PacketTag* g_front_ot;
extern PacketTag* g_top_ot;

// The re-base record list of the frozen picture.
extern u32 g_rebase_records[kRebaseRecordLimit];
extern u32 g_rebase_count;
extern u8 g_rebase_freeze_seen;

// Frame counters.
extern u32 g_frame_counter;
extern u32 g_frame_parity;
extern u32 g_frame_mod3;
extern u32 g_frame_mod4;
extern u8 g_refresh_phase;
extern u16 g_vblank_count;
extern u16 g_vblank_total;
extern u32 g_random_value;

void display_init_320();
// The opening windows' geometry {scale S, left X0, right X1, base B} for the
// 320- and the 512-wide display (rows 0 and 1): the 320 set-up selects row
// 0, the 512 set-up row 1; the window panels draw with the selected row.
extern const i16 g_window_panel_geometry[2][4];
void window_panel_set_geometry(i32 row);
const i16* window_panel_geometry();
void display_set_buffer(i32 width, i32 height, u32 buffer);
void display_switch(i32 width, i32 height);  // tasks only: waits two frames
void display_set_320();
void display_set_512();
void display_set_clear_flag(u8 flag);        // tasks only: two frames

// Clears all video memory (both 512-pixel halves, black).
void vram_clear();

void swap_frame_buffers();
void clear_ordering_tables();
void put_display_env();
void rebase_screen_prims();
// Chains the frame's tables behind root entry 4 in draw order (root 4,
// [second, mode 2], current, screen, [second, mode 1], front, top, root 3
// .. 0) and draws the chain.
void draw_frame_tables();
void frame_restart_scene_buffers();
// Zeroes the buffer indexes, layer mode, freeze and re-base list, and clears
// every table.
void display_reset_frame_state();
// Zeroes the frame counters, the vblank counts and the refresh phase (not
// the random value).
void display_reset_counters();

void seed_random();

u32* set_draw_mode_prim(u32* packet, u32 page);
u32* set_draw_mode_prim_linked(u32* packet, u32 page, u32 link);
u32* set_draw_mode_prim_dithered(u32* packet, u32 page);
u32* set_draw_mode_prim_dithered_linked(u32* packet, u32 page, u32 link);
