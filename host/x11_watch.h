// The main window's end from outside, on X11.
//
// Without a window manager any client may destroy our window (xdotool
// windowclose does). Xlib then reports each later request on it as an
// error, and its default handler ends the process with status 1 before the
// game has shut down. So the SDL backend watches its X11 window: an error
// about the window (BadWindow, BadDrawable, ...) marks it gone, the window
// service then closes it as its close button would (one WM_CLOSE: the run
// ends with status 0 and its summary) and draws nothing into it any more,
// and every error that follows while the display is being let go is
// dropped. Errors about anything else go to the handler that was there
// before. Main thread (Xlib calls the handler on the thread that reads the
// display, which is the thread that pumps the window's events).
#pragma once

struct SDL_Window;

namespace host {

// Starts watching the window when SDL shows it through X11 (nothing
// otherwise). The error handler goes on top of the one there now and stays
// for the run.
void x11_watch(SDL_Window* window);
// Stops watching, once the window has been released: a gone window's
// display is synchronised first, so the errors its release causes are
// taken (and dropped) here.
void x11_unwatch();
// Whether the watched window was found destroyed from outside.
bool x11_window_gone();

// Tests: starts watching window `xid` of `display`, which may be null (a
// null display is never touched).
void x11_watch_ids(void* display, unsigned long xid);

}  // namespace host
