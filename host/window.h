// The main window and its message queue: our stand-in for the Windows window
// and message services. Real backend: SDL2 video. Headless backend: no
// window; activation is synthesised once at start, and after the frame limit
// of run_options() (counted in window_present calls) a WM_CLOSE is posted.
//
// Messages carry the Windows message numbers and parameter meanings the
// platform code expects (below); the platform's window procedure receives
// them through window_dispatch.
#pragma once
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
// WM_SIZE wparam values.
inline constexpr u32 SIZE_RESTORED = 0;
inline constexpr u32 SIZE_MINIMIZED = 1;
// Virtual-key codes the platform and game test.
inline constexpr u32 VK_RETURN = 0x0D;
inline constexpr u32 VK_SHIFT = 0x10;
inline constexpr u32 VK_ESCAPE = 0x1B;

using WindowHandle = u32;  // 0 = none

struct WindowMessage {
    WindowHandle window = 0;
    u32 message = WM_NULL;
    u32 wparam = 0;
    i64 lparam = 0;
};

// The window procedure: returns the message's result.
using WindowProc = i64 (*)(WindowHandle window, u32 message, u32 wparam, i64 lparam);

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
void window_show_cursor(bool show);

// Message queue primitives (PeekMessage with PM_NOREMOVE, GetMessage,
// WaitMessage, PostMessage, PostQuitMessage).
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

// Presents one frame of 16-bit pixels (X1R5G5B5) in the window, scaled to
// its client area. In the headless backend: counts the frame, keeps a copy
// for the frame dump, and posts WM_CLOSE once the frame limit is reached.
void window_present(const u16* pixels, int width, int height, int pitch_bytes);
// Frames presented since start.
u32 window_frames_presented();
// Writes the last presented frame to run_options().dump_path, if one is set
// and a frame was presented (called at exit).
void window_write_dump();

// Tests: replaces the message source with a script (messages are taken from
// the queue only; nothing comes from SDL).
void window_use_scripted_backend(bool scripted);

}  // namespace host
