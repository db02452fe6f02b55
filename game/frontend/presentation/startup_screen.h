// The STARTUP screen over the ship's launch fly-through before stage 1
// (task 21): a framed title "STARTUP" with the ship class's name, two
// bracket bars, a green backdrop whose colour sweeps in and out, and a
// terminal window in which a boot log types itself five characters a
// frame. It reads the fly-through's progress (g_launch_state, negative once
// the fly-through has ended) and ends itself.
//
// Timeline: up to 130 frames of waiting for the fly-through (cut short when
// it has already ended), then a main loop of 481 frames F: 347 when the
// fly-through had ended during the wait; n_e + 347 when it ends in frame
// n_e < 134 of the loop, 480 when it ends later. Title and brackets draw
// until F = 190, the backdrop until 210; the terminal types from F = 60.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/panel.h"
#include "game/draw2d/text_window.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr i32 kStartupWait = 130;
inline constexpr i32 kStartupFrames = 481;
inline constexpr i32 kStartupShort = 347;
inline constexpr i32 kStartupTitleGlyphs = 7;
inline constexpr i32 kStartupNameGlyphs = 10;
inline constexpr i32 kStartupVertices = 54;
inline constexpr i32 kStartupTriangles = 6;
inline constexpr i32 kStartupQuads = 20;

struct StartupWork {
    i16 frame;  // F
    i16 pad;
    VramRect clip;
    WindowPanel panels[2];
    // The title and the name: per line the base run and three copies.
    i16 title_counter;
    i16 title_shimmer;
    i16 name_shimmer;
    PacketSprite title[4][kStartupTitleGlyphs];
    PacketSprite name[4][kStartupNameGlyphs];
    PacketDrawMode title_mode[2][2][2];  // [line][buffer]: additive, subtractive
    Ptr32<const char> name_text;
    i16 name_x;
    i16 name_glyphs;
    // The brackets.
    i16 bracket_counter;
    u8 brackets_open;
    u8 pad1;
    PacketSprite bars[2][2][3];  // [bar][buffer][packet]
    PacketDrawMode bar_mode[2][2][2];
    // The terminal.
    i16 terminal_counter;
    u8 terminal_open;
    i8 typing;  // -1 typing, 0 close requested, 1 closing
    TextWindow terminal;
    // The backdrop.
    i16 backdrop_counter;
    PacketG3 backdrop_triangles[2 * kStartupTriangles];
    PacketG4 backdrop_quads[2 * kStartupQuads];
    PacketDrawMode backdrop_mode[2];
};

extern const char g_startup_log[];
extern const char* const g_startup_names[2];  // by player 1's ship set
// The running screen's work (null when none runs).
extern Ptr32<StartupWork> g_startup;

// The number of main-loop frames: ended_before (the fly-through ended during
// the wait) or ended_at (main-loop frame at which it ended, -1 not yet).
i32 startup_length(bool ended_before, i32 ended_at);

void startup_task(void* params, u32 arg);
void startup_title_init(StartupWork* w);
void startup_title_step(StartupWork* w);
void startup_brackets_init(StartupWork* w);
void startup_brackets_step(StartupWork* w);
void startup_terminal_init(StartupWork* w);
void startup_terminal_step(StartupWork* w);
void startup_terminal_close(StartupWork* w);
void startup_backdrop_init(StartupWork* w);
void startup_backdrop_step(StartupWork* w);
