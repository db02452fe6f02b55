// The five game callbacks of the application frame and the frame-rate
// setter.
//
// The frame callback is the game's heartbeat: game start-up on its first
// call, then the texture-coordinate calibration until it reports done, then
// one game frame per call. It never returns the quit code: the game runs
// until its window is closed.
#pragma once
#include "platform/app/app_frame.h"
#include "host/types.h"
#include "host/window.h"

// Frame-callback state: 0 before start-up, 1 calibrating, 2 game frames.
extern u32 g_frame_state;
extern u32 g_game_started;
// 0 until the calibration is done: frames are presented without pacing and
// without the overlay.
extern u8 g_overlay_and_pacing;
extern u8 g_full_screen_choice;
extern u32 g_screen_width;
extern u32 g_screen_height;

u32 pc_init_callback();
// The init callback after its folder change: core settings path, pacing
// preset, "Test.ini", message language, controller configuration and
// screen size, application texts; 1. (Tests run it in their own folder.)
u32 pc_init_settings();
u32 pc_create_display_callback();
u32 pc_frame_callback();
u32 pc_exit_callback();
u32 pc_message_hook(host::WindowHandle window, u32 message, u32 wparam, i64 lparam);

// The five callbacks as the application frame takes them.
extern const GameCallbacks g_vanterrow_callbacks;

// Makes the program's own folder the current folder; 1 on success.
u32 set_exe_directory();
// True when a "Test.ini" `Full` value selects full screen: its lower-cased
// text contains "true".
bool full_screen_value(const char* value);
// "Test.ini" of the current folder, section Window, key Full (default
// "true"): 1 for full screen.
u8 read_test_ini_full_screen();
// Fills the button-mask table of the pad reading (the input bit of each
// console button); the create-display callback does it.
void install_button_masks();
void set_game_frame_rate(u32 rate);
