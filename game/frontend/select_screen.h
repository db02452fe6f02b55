// The selection screen (task kTaskSelectScreen): the map page of the
// original mode, where the player builds a route of three areas, then the
// ship page, where the player picks a ship and its colour variant.
//
// The screen hands its results over when it ends: the route into g_route
// (original mode), its index into the working record's last route, the
// ship through entry_apply_ship_choice; then it clears g_select_running.
//
// Input is the selecting player's held pad word, with edges and key repeat
// of the screen's own: the map page repeats after 15 frames and then every
// 25, the ship page after 15 and then every 10.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/render/model.h"
#include "host/types.h"

// Task entry (kTaskSelectScreen).
void select_screen_task(void* params, u32 arg);

// New presses and key repeat from a held pad word, once a frame.
struct KeyRepeat {
    u16 held, previous;
    u16 pressed;    // newly pressed this frame
    u16 repeated;   // newly pressed, or held through a repeat
    u16 delay;
};
void key_repeat_update(KeyRepeat* k, u16 held, u16 first_delay, u16 next_delay);

// An animated element: busy while its counter runs from -delay up to its
// length; idle (not busy) when the counter has passed it.
struct SelectAnim {
    i32 t;
    i32 length;
};

inline constexpr i32 kRouteSteps = 4;
inline constexpr u8 kRouteUnset = 0xFF;

// Map page states.
enum MapState : u8 {
    kMapChoosing = 0,
    kMapAsk = 10, kMapAskWait = 11, kMapQuestion = 12,
    kMapAccepted = 20, kMapClose = 40, kMapCloseWait = 21,
    kMapRetry = 30, kMapRetryWait = 31,
};

struct MapSelect {
    i32 start_delay;     // from -10
    i32 input_delay;     // from -40
    u8 state;
    u8 step;             // 1..3, 4 = done
    u8 player;
    u8 route[kRouteSteps];       // map positions 1..5, route[0] = 0, kRouteUnset
    u8 suggestion[kRouteSteps];
    KeyRepeat keys;
    i32 answer;          // 0 accept, 1 retry
    i32 frame_counter;
    SelectAnim markers[kRouteSteps];
    SelectAnim panels[2];
    u8 panels_open;
    u8 cursor_shown;
    // The route picture: x offset, the image row shown and its move.
    i32 picture_x;
    i32 picture_row;
    i32 picture_state;   // 0 still, 1 entering, 2 gliding, 3 turning, 4 sliding out
    i32 picture_t;
    i32 picture_speed;
    i32 picture_turn_row;
    u16 pulse_colour;    // the question's pulsing palette entry
};

// Ship page states.
enum ShipPageState : u8 { kShipChoosing = 0, kShipConfirmed = 1, kShipClosing = 2 };
// Ship view states.
enum ShipViewState : u8 {
    kViewIdle = 0, kViewChange = 10, kViewChanging = 11, kViewArriving = 12,
    kViewConfirm = 20, kViewConfirming = 21, kViewIntro = 30,
};
inline constexpr i32 kShipCount = 5;
inline constexpr i32 kShipViewSlots = 8;

// A model slot of the ship view: the parts of one model; a slot given up
// frees them after its countdown, once its packets can no longer be shown.
struct ShipViewSlot {
    ModelInstance parts[2];
    u8 countdown;
    u8 part_count;
};

struct ShipView {
    i32 a, b, c;         // 65,536 per turn
    u8 player;
    u8 state;
    i32 timer;
    i8 current, target;
    i32 slot;            // the slot drawn, -1 none
    ShipViewSlot slots[kShipViewSlots];
    i32 globe_b;         // the globe's turn, 65,536 per turn
};

struct InfoPanel {
    u8 state;            // 20 wait, 22 fade in, 10 fade out, 12 switch, 13 fade in, 0 idle
    i32 t;
    i32 delay;
    i8 ship;             // the row shown
    i8 next;
    u8 brightness;
};

struct ShipSelect {
    KeyRepeat keys;
    i8 cursor;           // 0..4
    u8 second_set;       // the all-medals flag of the profile
    u8 third_allowed;
    u8 player;
    u8 state;
    u8 variant;          // 0..3
    ShipView view;
    InfoPanel panels[4];
    i32 sign_t;          // the confirmation sign: -1 not started
    i32 arrows_t;        // fade in, negative while fading out
    u8 arrows_level;
    u8 arrows_out;
    i32 start_delay;
};

// The screen's palette rows, saved from video memory when it starts: 256
// colours each at x 768, y 256 onwards.
inline constexpr i32 kSelectPaletteRows = 70;

struct SelectScreen {
    u8 map_wanted;
    u8 player;
    u8 leaving;
    i16 leave_countdown;
    i32 frame;
    MapSelect map;
    ShipSelect ship;
    // The instruction ticker: text, scroll position and start.
    const char* ticker_text;
    i32 ticker_x;
    i32 ticker_start;
    i32 ticker_delay;
    // The title: 0 "MAP SELECT", 1 "PLAYER SELECT"; its fade counter.
    i32 title_page;
    i32 title_t;
    // The shared view of the route picture and the ship.
    Matrix view_matrix;
    // The colours the markers fade from.
    u16 palettes[kSelectPaletteRows][256];
};
extern SelectScreen g_select_screen;

void map_select_init(SelectScreen* screen, i32 player);
// Nonzero while the page runs, 0 once the route is accepted.
i32 map_select_step(SelectScreen* screen);
// Step 1, an empty route and a new suggestion from the first 42 routes.
void map_route_suggest(MapSelect* map);

void ship_select_init(SelectScreen* screen);
// 1 while running, 0 when the ship has been applied and the page has closed.
i32 ship_select_step(SelectScreen* screen);
// The answer panels open and close in 6 frames; the confirmation sign
// blinks 60 frames and stays 30 more.
inline constexpr i32 kPanelOpenFrames = 6;
inline constexpr i32 kSignBlinkFrames = 60, kSignFrames = 90;
// Uploads the (up to three) colour tables of the ship's colour variant.
void ship_preview_palettes(i32 ship, i32 variant);
// The info panels' sprite rows by panel and ship.
extern const u8 g_ship_panel_rows[4][kShipCount];

// Page 0 the map text, 1 the ship text, -1 stops the ticker.
void select_ticker_set(SelectScreen* screen, i32 page);
void select_title_set(SelectScreen* screen, i32 page);
