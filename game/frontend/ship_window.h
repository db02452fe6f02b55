// The ship window's record (its calls are declared in game/frontend/entry.h).
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/text_window.h"
#include "host/types.h"

inline constexpr i32 kShipChoices = 5;  // ships 0-2 of the first set, 3-4 of the second

// The cells of the window's frame and of its bar in page 0x1B, and their
// colour tables: the frame's by fade level, dark to full, for display
// buffers 0 and 1; the bar's, and the two it blinks between while the
// window closes.
struct ShipWindowCell {
    u8 u, v, w, h;
};
inline constexpr ShipWindowCell kShipWindowFrameCell = {0, 185, 134, 55};
inline constexpr ShipWindowCell kShipWindowBarCell = {2, 242, 108, 12};
inline constexpr u16 kShipWindowFadeCluts[5][2] = {
    {0x522B, 0x526B}, {0x52AB, 0x52EB}, {0x532B, 0x536B}, {0x53AB, 0x53EB}, {0x503E, 0x50FE}};
inline constexpr u16 kShipWindowBarClut = 0x503E;
inline constexpr u16 kShipWindowBarBlinkCluts[2] = {0x503A, 0x50BA};

// A draw-mode packet followed by the sprite it governs.
struct WindowPair {
    u32 mode[2];
    PacketSprite sprite;
};

struct ShipWindow {
    i16 x, y;                  // window position
    i32 ax, vx, px;            // motion along x, x 256
    i32 ay, vy, py;
    i16 counter;
    u8 ship;                   // shown ship (0..4)
    u8 state;                  // 0 fly in .. 3 shown, 10 exchange, 20 close .. 32 gone
    u8 fade;                   // 0..4 (4 = the normal palette)
    u8 fade_counter;
    WindowPair frame[2];
    WindowPair picture[2];
    u8 picture_state, picture_counter;
    WindowPair name[2][2];     // [buffer][additive, subtractive shadow]
    u8 name_state, name_brightness, name_counter;
    TextWindow text;
    u8 text_state, text_open;
    char text_buffer[32];
    WindowPair bar[2];
    u8 bar_state, bar_counter;
    u8 closing;
    u8 variant;                // shown variant
};
extern ShipWindow g_ship_window;
