// The process entry and the application frame: the single-instance guard,
// the crash filter, the main window and the message loop that calls the
// game's five callbacks.
//
// Everything here runs on the main thread. The host window (host/window.h)
// stands in for the window class and window: "registering" the class keeps
// its name and procedure, and system metrics (frame and menu sizes) are 0.
#pragma once
#include "host/crash.h"
#include "host/types.h"
#include "host/window.h"

// The five game callbacks, all required, in this order.
struct GameCallbacks {
    // (module instance, command line) → 0 aborts start-up.
    u32 (*init)(u32 instance, const char* command_line);
    // (module instance) → ignored.
    u32 (*create_display)(u32 instance);
    // () → a result equal to g_quit_code asks the window to close.
    i32 (*frame)();
    // () → ignored.
    u32 (*exit)();
    // (window, message, wparam, lparam, result out) → non-zero: handled, and
    // the window procedure returns *result.
    u32 (*message_hook)(host::WindowHandle window, u32 message, u32 wparam, i64 lparam, i64* result);
};

// Application settings; cleared by app_startup before the init callback.
struct AppSettings {
    const char* class_name;    // window-class name and default title; "ZGLApp" when left null
    const char* version_text;  // drawn by the frame-rate and version overlay
    const char* window_title;  // null: class_name
    u32 language;              // message-box language: 0 Japanese, 1 English
    u32 icon;                  // 0: the standard application icon (kAppIcon, stored back)
    u32 cursor;                // 0: no class cursor, the mouse cursor is hidden once
    host::WindowHandle main_window;
    u32 instance;
    u8 full_screen;
    u32 color_bits;
};

// The target size in pixels (set by the display mode); cleared together
// with g_app_settings.
struct TargetSize {
    u32 width;
    u32 height;
};

inline constexpr u32 kAppIcon = 32512;  // the standard application icon's id
inline constexpr i32 SW_SHOWNORMAL = 1;

extern GameCallbacks g_game_callbacks;
extern AppSettings g_app_settings;
extern TargetSize g_target_size;
extern u32 g_app_active;            // 1 while active; 0 at start
extern i32 g_quit_code;             // frame result that closes the window; 1 at start
extern i32 g_single_instance_mutex; // lock handle, −1 when none is held
extern u32 g_loop_start_tick;       // tick count when the message loop started

// The process: −1 when another copy runs, else the result of app_frame_run
// with the game's five callbacks (the executable's main file hands them in).
i32 WinMain(u32 instance, u32 prev_instance, const char* command_line, i32 show_command, const GameCallbacks& game);
// Writes the crash report and releases the single-instance lock; always 0.
// Runs inside the crash signal handler (async-signal-safe only).
i32 crash_filter(const host::CrashInfo& info);
// −1 when a callback is missing or start-up fails, else message_loop's result.
i32 app_frame_run(u32 instance, u32 prev_instance, const char* command_line, i32 show_command,
                  u32 (*init)(u32, const char*), u32 (*create_display)(u32), i32 (*frame)(),
                  u32 (*exit)(), u32 (*message_hook)(host::WindowHandle, u32, u32, i64, i64*));
u32 app_startup(u32 instance, const char* command_line, i32 show_command);
u32 register_window_class(u32 instance);
i32 message_loop();
i64 main_window_proc(host::WindowHandle window, u32 message, u32 wparam, i64 lparam);
void cursor_show(u8 show);
void app_shutdown();
