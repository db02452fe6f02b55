#include "host/x11_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <atomic>

namespace host {
namespace {

struct Watch {
    Display* display = nullptr;
    Window xid = 0;
    std::atomic<bool> gone{false};
    XErrorHandler previous = nullptr;
};

Watch& watch() {
    static Watch w;
    return w;
}

int on_x11_error(Display* display, XErrorEvent* error) {
    Watch& w = watch();
    if (w.xid && display == w.display && (w.gone || error->resourceid == w.xid)) {
        w.gone = true;
        return 0;
    }
    return w.previous ? w.previous(display, error) : 0;
}

}  // namespace

void x11_watch_ids(void* display, unsigned long xid) {
    Watch& w = watch();
    w.display = static_cast<Display*>(display);
    w.xid = xid;
    w.gone = false;
    // SDL sets a handler of its own whenever its video starts: ours goes on
    // top of whatever is there now.
    const XErrorHandler current = XSetErrorHandler(on_x11_error);
    if (current != on_x11_error) w.previous = current;
}

void x11_watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    x11_watch_ids(info.info.x11.display, info.info.x11.window);
}

void x11_unwatch() {
    Watch& w = watch();
    // The errors of what was just asked of a gone window (its release) are
    // taken now, while this handler is the one in place: SDL puts back the
    // handler it found when its video stops, before it lets the display go.
    if (w.gone && w.display) XSync(w.display, False);
    w.display = nullptr;
    w.xid = 0;
    w.gone = false;
}

bool x11_window_gone() { return watch().gone; }

}  // namespace host
