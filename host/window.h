// The main window and its message queue: our stand-in for the Windows window
// and message services.
//
// Backends, chosen when the window is created:
//  - SDL2 video (a display is present and VANTERROW_HEADLESS is not set).
//    SDL's events become messages: focus gained/lost -> WM_ACTIVATEAPP 1/0,
//    minimised/restored -> WM_SIZE SIZE_MINIMIZED/SIZE_RESTORED, the close
//    button -> WM_CLOSE, keys -> WM_KEYDOWN/WM_KEYUP with virtual-key codes.
//    If SDL video cannot start, the headless backend takes over. A window
//    shows the picture enlarged by the largest whole factor with which it,
//    its frame included, fits the display's usable area, centred there (see
//    window_place in host/picture_scale.h); full screen scales it to the
//    screen, keeping its aspect.
//  - Headless: no window; window_show posts WM_ACTIVATEAPP 1 (the synthesised
//    activation). window_wait_message returns after at most 16 ms, since
//    nothing but posts can ever arrive. Chosen without being asked for (no
//    display, or no SDL video), it says so once on standard error.
// In both, a stop signal (Ctrl+C, SIGTERM, SIGHUP; see
// window_catch_stop_signals) posts WM_CLOSE once (a second one ends the
// process). An SDL window that another client destroys (X11,
// host/x11_watch.h) posts WM_CLOSE once too, and presents show nothing from
// then on.
//  - Scripted (tests): like headless, but nothing is synthesised; the test
//    posts every message, and an idle hook runs when the loop would wait.
//
// Frames and the frame limit: a frame is counted by window_present, and by
// window_frame_turn (called by the application's message loop once per
// frame-callback turn or idle present) when that turn presented nothing. So
// the count advances one per loop turn whether or not the game presents.
// When it reaches run_options().frame_limit (if non-zero), WM_CLOSE is
// posted to the window once. This holds in every backend.
//
// Other host services that need SDL's events (keyboard state, joysticks)
// see them through host/sdl_events.h: the message pump here is the only
// place that takes events from SDL's queue.
//
// Messages carry the Windows message numbers and parameter meanings the
// platform code expects (below); the platform's window procedure receives
// them through window_dispatch. The queue may be posted to from any thread;
// everything else runs on the main thread.
#pragma once
#include <functional>
#include <vector>
#include "host/types.h"

namespace host {

// Message numbers.
inline constexpr u32 WM_NULL = 0x0000;
inline constexpr u32 WM_DESTROY = 0x0002;
inline constexpr u32 WM_SIZE = 0x0005;
inline constexpr u32 WM_ACTIVATE = 0x0006;
inline constexpr u32 WM_CLOSE = 0x0010;
inline constexpr u32 WM_QUIT = 0x0012;
inline constexpr u32 WM_ACTIVATEAPP = 0x001C;
inline constexpr u32 WM_GETMINMAXINFO = 0x0024;
inline constexpr u32 WM_KEYDOWN = 0x0100;
inline constexpr u32 WM_KEYUP = 0x0101;
inline constexpr u32 WM_SYSKEYDOWN = 0x0104;
inline constexpr u32 WM_SYSKEYUP = 0x0105;
inline constexpr u32 WM_SYSCOMMAND = 0x0112;
// WM_SYSCOMMAND wparam values.
inline constexpr u32 SC_SCREENSAVE = 0xF140;
inline constexpr u32 SC_MONITORPOWER = 0xF170;
// WM_ACTIVATEAPP wparam: 0 deactivated; 1 (and 2) activated.
// WM_SIZE wparam values.
inline constexpr u32 SIZE_RESTORED = 0;
inline constexpr u32 SIZE_MINIMIZED = 1;
// Virtual-key codes the platform and game test.
inline constexpr u32 VK_RETURN = 0x0D;
inline constexpr u32 VK_SHIFT = 0x10;
inline constexpr u32 VK_ESCAPE = 0x1B;
// Key messages' lparam: bit 30 set for an auto-repeat, bit 31 set on key-up.

using WindowHandle = u32;  // 0 = none

struct WindowMessage {
    WindowHandle window = 0;
    u32 message = WM_NULL;
    u32 wparam = 0;
    i64 lparam = 0;
};

// The window procedure: returns the message's result.
using WindowProc = i64 (*)(WindowHandle window, u32 message, u32 wparam, i64 lparam);

// Makes SIGINT, SIGTERM and SIGHUP ask for the window to close, as its close
// button does: called once, first thing at program start, so a signal during
// start-up closes the window as soon as it exists instead of ending the
// process. The first of them gives all three their default action back, so
// a second one ends the process at once. A signal ignored at the call (the
// program was started with nohup or as a background job) stays ignored.
void window_catch_stop_signals();

// Creates the (hidden until shown) window with a client area of width ×
// height. Returns 0 on failure.
WindowHandle window_create(const char* title, int width, int height, WindowProc proc);
void window_show(WindowHandle w);
// Sends WM_DESTROY to the procedure and removes the window.
void window_destroy(WindowHandle w);
WindowHandle window_main();
// Client size and full-screen switch for a display mode (in full screen the
// picture is scaled to the screen, keeping its aspect).
void window_set_mode(WindowHandle w, int width, int height, bool full_screen);
// ShowCursor: a display count, up for true and down for false; the mouse
// cursor shows over the window while it is ≥ 0 (it starts at 0).
void window_show_cursor(bool show);

// Message queue primitives (PeekMessage with PM_NOREMOVE, GetMessage,
// WaitMessage, PostMessage, PostQuitMessage). Peek, get and wait pump SDL's
// events first.
bool window_peek_message(WindowMessage* out);
// Removes the next message; false when it is WM_QUIT.
bool window_get_message(WindowMessage* out);
// Blocks until a message is queued.
void window_wait_message();
void window_post_message(WindowHandle w, u32 message, u32 wparam, i64 lparam);
void window_post_quit(i32 code);
// Calls the window's procedure (DispatchMessage). WM_CLOSE reaching the
// default handling destroys the window.
i64 window_dispatch(const WindowMessage& m);
// The default handling of a message (DefWindowProc).
i64 window_default_proc(WindowHandle w, u32 message, u32 wparam, i64 lparam);

// Takes SDL's pending events now (turning them into messages and showing
// them to the observers of host/sdl_events.h); nothing without SDL video.
void window_pump_events();

// Presents one frame of 16-bit pixels (X1R5G5B5) in the window, scaled to
// its client area (keeping the aspect in full screen). Every backend counts
// the frame, keeps a copy for the frame dump and hands it to the run's frame
// outputs (host/playback.h). Null pixels count a frame and show nothing.
void window_present(const u16* pixels, int width, int height, int pitch_bytes);
// The message loop's mark after each frame-callback turn or idle present:
// counts a frame when nothing was presented since the previous mark.
void window_frame_turn();
// Frames counted since start (see above).
u32 window_frames_presented();
// The last presented frame, kept only when run_options() asks for a dump
// (empty when none): X1R5G5B5, rows packed.
bool window_last_frame(std::vector<u16>& pixels, int& width, int& height);
// Writes the last presented frame to run_options().dump_path, if one is set
// and a frame was presented (called at exit).
void window_write_dump();

// Tests: replaces the message source with a script (messages are taken from
// the queue only; nothing comes from SDL or is synthesised) and resets the
// window, the queue and the frame count. false returns to the normal choice.
void window_use_scripted_backend(bool scripted);
// Tests (scripted backend): runs when window_wait_message finds the queue
// empty, so a test can feed the next messages. Null removes it.
void window_set_idle_hook(std::function<void()> hook);

}  // namespace host
