// Host-internal (includes SDL; never include it outside host/): SDL's event
// queue is drained in one place, the window's message pump (host/window.h).
// Other host services that need SDL's events (the keyboard state, joystick
// hot-plugging) register an observer here instead of polling SDL themselves,
// so no event is lost to a second reader. SDL_GetKeyboardState stays valid
// because the pump calls SDL_PollEvent, which updates it.
//
// The pump runs on the main thread whenever the message loop peeks, gets or
// waits; window_pump_events() runs it on demand (for example just before
// reading the keyboard). Without SDL video (headless, scripted) nothing is
// pumped and observers see nothing.
#pragma once
#include <SDL.h>

namespace host {

using SdlEventObserver = void (*)(const SDL_Event& event, void* context);
// Observers run on the main thread for every event, before the event
// becomes a window message. Adding the same pair twice adds it once.
void sdl_add_event_observer(SdlEventObserver fn, void* context);
void sdl_remove_event_observer(SdlEventObserver fn, void* context);
// True while the SDL video backend is in use (a real window exists).
bool sdl_video_active();
// The SDL window of the main window, or null.
SDL_Window* sdl_main_window();

}  // namespace host
