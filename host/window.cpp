#include "host/window.h"

#include <SDL.h>
#include <signal.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>
#include "host/debug.h"
#include "host/picture_scale.h"
#include "host/playback.h"
#include "host/png.h"
#include "host/run_options.h"
#include "host/sdl_events.h"
#include "host/x11_watch.h"

namespace host {
namespace {

enum class Backend { None, Sdl, Headless, Scripted };

constexpr WindowHandle kMainWindow = 1;

struct Observer {
    SdlEventObserver fn;
    void* context;
};

// Everything about the one main window and the queue. `lock` guards the
// queue and the frame counters (posts may come from other threads); the
// rest is touched on the main thread only.
struct WindowState {
    std::mutex lock;
    std::condition_variable posted;
    std::deque<WindowMessage> queue;

    bool scripted = false;
    Backend backend = Backend::None;
    WindowHandle handle = 0;
    WindowProc proc = nullptr;
    int width = 0, height = 0;
    bool full_screen = false;
    int cursor_count = 0;  // the cursor shows while it is ≥ 0

    SDL_Window* sdl_window = nullptr;
    // The picture as the window shows it: scaled in our own code into the
    // window's surface (see show_sdl_frame).
    SDL_Surface* surface = nullptr;  // the window surface last written
    u32 surface_format = 0;          // the format of `colours`
    std::vector<u32> colours;        // the X1R5G5B5 colours in that format
    PictureScaler scaler;
    WindowFrame fitted_frame;  // the frame counted when the window was last fitted
    bool repaint = true;  // the whole surface is cleared, written and shown at the next present

    u32 frames = 0;
    u32 presents_since_turn = 0;
    bool close_posted = false;
    bool gone_close_posted = false;  // the window was destroyed from outside
    std::vector<u16> last_frame;
    int last_w = 0, last_h = 0;

    std::function<void()> idle_hook;
    std::vector<Observer> observers;
};

WindowState& state() {
    static WindowState s;
    return s;
}

void post_locked(WindowState& s, const WindowMessage& m) {
    s.queue.push_back(m);
    s.posted.notify_all();
}

// Counts one frame; posts WM_CLOSE once when the frame limit is reached.
void count_frame_locked(WindowState& s) {
    ++s.frames;
    u32 limit = run_options().frame_limit;
    if (limit && s.frames >= limit && !s.close_posted && s.handle) {
        s.close_posted = true;
        post_locked(s, {s.handle, WM_CLOSE, 0, 0});
    }
}

// SDL keycode to Windows virtual-key code (0 = none).
u32 virtual_key(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return u32('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return u32('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return 0x70 + u32(k - SDLK_F1);
    switch (k) {
        case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
        case SDLK_LALT: case SDLK_RALT: return 0x12;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_BACKSPACE: return 0x08;
        case SDLK_TAB: return 0x09;
        case SDLK_SPACE: return 0x20;
        case SDLK_PAGEUP: return 0x21;
        case SDLK_PAGEDOWN: return 0x22;
        case SDLK_END: return 0x23;
        case SDLK_HOME: return 0x24;
        case SDLK_LEFT: return 0x25;
        case SDLK_UP: return 0x26;
        case SDLK_RIGHT: return 0x27;
        case SDLK_DOWN: return 0x28;
        case SDLK_INSERT: return 0x2D;
        case SDLK_DELETE: return 0x2E;
        default: return 0;
    }
}

// One SDL event to the observers and, where it means one, a window message.
void translate(WindowState& s, const SDL_Event& e) {
    for (const Observer& o : std::vector<Observer>(s.observers)) o.fn(e, o.context);
    if (!s.handle) return;
    std::lock_guard<std::mutex> g(s.lock);
    switch (e.type) {
        case SDL_QUIT:
            post_locked(s, {s.handle, WM_CLOSE, 0, 0});
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED: post_locked(s, {s.handle, WM_ACTIVATEAPP, 1, 0}); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: post_locked(s, {s.handle, WM_ACTIVATEAPP, 0, 0}); break;
                case SDL_WINDOWEVENT_MINIMIZED: post_locked(s, {s.handle, WM_SIZE, SIZE_MINIMIZED, 0}); break;
                case SDL_WINDOWEVENT_RESTORED: post_locked(s, {s.handle, WM_SIZE, SIZE_RESTORED, 0}); break;
                case SDL_WINDOWEVENT_CLOSE: post_locked(s, {s.handle, WM_CLOSE, 0, 0}); break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: s.repaint = true; break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // While a key script plays, the script's keys post the messages.
            if (!run_options().keys_path.empty()) break;
            u32 vk = virtual_key(e.key.keysym.sym);
            if (!vk) break;
            i64 lparam = 1;
            if (e.key.repeat) lparam |= i64(1) << 30;
            if (e.type == SDL_KEYUP) lparam |= (i64(1) << 30) | (i64(1) << 31);
            post_locked(s, {s.handle, e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk, lparam});
            break;
        }
        default:
            break;
    }
}

// A window destroyed from outside (host/x11_watch.h) closes as if its close
// button had been pressed, once.
void close_if_gone(WindowState& s) {
    if (!x11_window_gone() || s.gone_close_posted || !s.handle) return;
    std::lock_guard<std::mutex> g(s.lock);
    s.gone_close_posted = true;
    post_locked(s, {s.handle, WM_CLOSE, 0, 0});
}

// The frame the window manager has drawn around the window; none while it
// has not framed it (yet).
WindowFrame window_frame(SDL_Window* window) {
    WindowFrame f;
    if (SDL_GetWindowBordersSize(window, &f.top, &f.left, &f.bottom, &f.right) != 0) return {};
    return f;
}

// A window shows the picture enlarged by a whole factor, so every pixel
// becomes the same square of screen pixels: the largest factor by which the
// window, with the frame the window manager draws around it, fits the
// usable part of its display (host/picture_scale.h).
void size_window(WindowState& s) {
    const int display = std::max(0, SDL_GetWindowDisplayIndex(s.sdl_window));
    SDL_Rect screen{}, usable{};
    if (SDL_GetDisplayBounds(display, &screen) != 0) screen = {};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = {};
    const WindowFrame frame = window_frame(s.sdl_window);
    s.fitted_frame = frame;
    const ScaleRect at = window_place(std::max(s.width, 1), std::max(s.height, 1), {screen.x, screen.y, screen.w, screen.h},
                                      {usable.x, usable.y, usable.w, usable.h}, frame);
    if (at.w <= 0) {
        // Nothing known of the display: the picture as it is, centred.
        SDL_SetWindowSize(s.sdl_window, std::max(s.width, 1), std::max(s.height, 1));
        SDL_SetWindowPosition(s.sdl_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        return;
    }
    SDL_SetWindowSize(s.sdl_window, at.w, at.h);
    SDL_SetWindowPosition(s.sdl_window, at.x, at.y);
}

// The window manager frames a window only after it is shown, and says how
// (SDL learns the frame from its events): a window is fitted again whenever
// its frame is not the one it was fitted with.
void refit_to_frame(WindowState& s) {
    if (s.full_screen || !s.sdl_window || x11_window_gone()) return;
    if (window_frame(s.sdl_window) != s.fitted_frame) size_window(s);
}

void pump(WindowState& s) {
    if (s.backend == Backend::Sdl) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) translate(s, e);
        refit_to_frame(s);
    }
    close_if_gone(s);
}

void release_sdl(WindowState& s) {
    if (s.sdl_window) SDL_DestroyWindow(s.sdl_window);
    x11_unwatch();
    s.sdl_window = nullptr;
    s.surface = nullptr;
    s.surface_format = 0;
    s.colours.clear();
    s.scaler.forget();
    s.repaint = true;
}

// Ctrl+C (SIGINT), a request to end (SIGTERM) and a closed terminal
// (SIGHUP) close the window as its close button does, so the run ends the
// way a closed window ends it: the frame under way, and a save in it, is
// finished first. A request that comes before the window exists closes it
// as soon as it does. The first stop signal gives every stop signal back
// its default action, so a second one ends the process at once. A signal
// ignored when the program started (nohup, a background job) stays ignored.
std::atomic<bool> g_stop_requested{false};
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Which of kStopSignals have our handler; written before it is installed.
volatile sig_atomic_t g_stop_caught[std::size(kStopSignals)] = {};

void on_stop_signal(int) {
    g_stop_requested = true;
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        if (g_stop_caught[i]) ::sigaction(kStopSignals[i], &dfl, nullptr);
}

void close_on_stop_request(WindowState& s) {
    if (!s.handle || !g_stop_requested.exchange(false)) return;
    std::lock_guard<std::mutex> g(s.lock);
    post_locked(s, {s.handle, WM_CLOSE, 0, 0});
}

bool open_sdl(WindowState& s, const char* title) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        debug_printf("window: no SDL video (%s); running headless\n", SDL_GetError());
        return false;
    }
    // The window's surface is the window system's own shared image, not a
    // texture that SDL would draw with a renderer (on a machine without a
    // graphics processor, a software one costing a third of a core).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    s.sdl_window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(s.width, 1), std::max(s.height, 1), SDL_WINDOW_HIDDEN);
    if (!s.sdl_window) {
        debug_printf("window: cannot open an SDL window (%s); running headless\n", SDL_GetError());
        release_sdl(s);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_ShowCursor(s.cursor_count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    size_window(s);
    x11_watch(s.sdl_window);
    return true;
}

// The 32,768 X1R5G5B5 colours in a surface's pixel format (5-bit channels
// widened as (c << 3) | (c >> 2)).
void make_colours(WindowState& s, const SDL_PixelFormat* format) {
    s.colours.resize(32768);
    for (u32 c = 0; c < 32768; ++c) {
        auto widen = [](u32 v) { return Uint8(v << 3 | v >> 2); };
        s.colours[c] = SDL_MapRGB(format, widen(c >> 10 & 31), widen(c >> 5 & 31), widen(c & 31));
    }
    s.surface_format = format->format;
}

// Presents a frame in the window: scaled by nearest pixel in our own code
// (host/picture_scale.h) straight into the window's surface, so no renderer
// (and on a machine without a graphics processor, no software renderer)
// scales it. A window shows it enlarged by the largest whole factor that
// fits, full screen by the largest size of its aspect, centred on black.
// What is the same as in the last frame (by a whole factor, groups of eight
// picture pixels in a row; otherwise whole rows) is neither written nor sent
// again.
void show_sdl_frame(WindowState& s, const u16* pixels, int width, int height, int pitch_bytes) {
    if (x11_window_gone()) return;  // nothing is left to draw into
    SDL_Surface* surface = SDL_GetWindowSurface(s.sdl_window);
    if (!surface) return;
    const ScaleRect place = picture_place(width, height, surface->w, surface->h, s.full_screen);
    const int bytes = surface->format->BytesPerPixel;
    if (bytes != 2 && bytes != 4) {
        // An unusual surface (8 or 24 bits a pixel): SDL scales into it.
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<u16*>(pixels), width, height, 16, pitch_bytes,
                                                                  SDL_PIXELFORMAT_RGB555);
        if (!picture) return;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_Rect at{place.x, place.y, place.w, place.h};
        SDL_BlitScaled(picture, nullptr, surface, &at);
        SDL_FreeSurface(picture);
        SDL_UpdateWindowSurface(s.sdl_window);
        return;
    }
    if (surface->format->format != s.surface_format || s.colours.empty()) {
        make_colours(s, surface->format);
        s.repaint = true;
    }
    if (surface != s.surface) {
        s.surface = surface;
        s.repaint = true;
    }
    if (s.repaint) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        s.scaler.forget();
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    std::vector<ScaleRect> bands;
    const ScaleTarget target{static_cast<u8*>(surface->pixels), surface->pitch, surface->w, surface->h, bytes, s.colours.data()};
    s.scaler.write(target, place, pixels, width, height, pitch_bytes, bands);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (s.repaint) {
        SDL_UpdateWindowSurface(s.sdl_window);
    } else if (!bands.empty()) {
        std::vector<SDL_Rect> rects;
        for (const ScaleRect& b : bands) rects.push_back(SDL_Rect{b.x, b.y, b.w, b.h});
        SDL_UpdateWindowSurfaceRects(s.sdl_window, rects.data(), int(rects.size()));
    }
    s.repaint = false;
}

}  // namespace

void window_catch_stop_signals() {
    // SDL, started later (the window, joysticks, sound), leaves the stop
    // signals to us: it would otherwise take over one whose default action
    // the first stop signal gave back, and the second would not end the
    // process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The handler runs with every stop signal held back, so one that comes
    // while it runs waits for it and then finds the default action.
    struct sigaction catcher {};
    catcher.sa_handler = on_stop_signal;
    sigemptyset(&catcher.sa_mask);
    for (int sig : kStopSignals) sigaddset(&catcher.sa_mask, sig);
    catcher.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        struct sigaction now {};
        if (::sigaction(kStopSignals[i], nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
        g_stop_caught[i] = 1;
        ::sigaction(kStopSignals[i], &catcher, nullptr);
    }
}

WindowHandle window_create(const char* title, int width, int height, WindowProc proc) {
    WindowState& s = state();
    if (s.handle) return 0;  // one main window only
    s.width = width > 0 ? width : 320;
    s.height = height > 0 ? height : 240;
    s.proc = proc;
    if (s.scripted) {
        s.backend = Backend::Scripted;
    } else {
        if (!run_options().headless && open_sdl(s, title)) {
            s.backend = Backend::Sdl;
        } else {
            s.backend = Backend::Headless;
            if (run_options().no_display || !run_options().headless)
                notice("no display: running headless (no window, no sound); stop with Ctrl+C");
        }
    }
    std::lock_guard<std::mutex> g(s.lock);
    s.handle = kMainWindow;
    s.close_posted = false;
    s.gone_close_posted = false;
    return s.handle;
}

void window_show(WindowHandle w) {
    WindowState& s = state();
    if (!w || w != s.handle) return;
    if (s.backend == Backend::Sdl) {
        SDL_ShowWindow(s.sdl_window);
        SDL_RaiseWindow(s.sdl_window);
    } else if (s.backend == Backend::Headless) {
        std::lock_guard<std::mutex> g(s.lock);
        post_locked(s, {s.handle, WM_ACTIVATEAPP, 1, 0});
    }
}

void window_destroy(WindowHandle w) {
    WindowState& s = state();
    if (!w || w != s.handle) return;
    if (s.proc) s.proc(w, WM_DESTROY, 0, 0);
    release_sdl(s);
    if (s.backend == Backend::Sdl) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::lock_guard<std::mutex> g(s.lock);
    s.handle = 0;
    s.proc = nullptr;
    s.backend = Backend::None;
}

WindowHandle window_main() { return state().handle; }

void window_set_mode(WindowHandle w, int width, int height, bool full_screen) {
    WindowState& s = state();
    if (!w || w != s.handle) return;
    s.width = width;
    s.height = height;
    s.full_screen = full_screen;
    if (s.backend != Backend::Sdl || x11_window_gone()) return;
    SDL_SetWindowFullscreen(s.sdl_window, full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Full screen fills the screen keeping the aspect; a window keeps whole
    // multiples of each pixel (see show_sdl_frame).
    if (!full_screen) size_window(s);
    s.repaint = true;
}

void window_show_cursor(bool show) {
    WindowState& s = state();
    s.cursor_count += show ? 1 : -1;
    if (s.backend == Backend::Sdl) SDL_ShowCursor(s.cursor_count >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

bool window_peek_message(WindowMessage* out) {
    WindowState& s = state();
    pump(s);
    close_on_stop_request(s);
    std::lock_guard<std::mutex> g(s.lock);
    if (s.queue.empty()) return false;
    if (out) *out = s.queue.front();
    return true;
}

bool window_get_message(WindowMessage* out) {
    WindowState& s = state();
    for (;;) {
        pump(s);
        {
            std::lock_guard<std::mutex> g(s.lock);
            if (!s.queue.empty()) {
                WindowMessage m = s.queue.front();
                s.queue.pop_front();
                if (out) *out = m;
                return m.message != WM_QUIT;
            }
        }
        window_wait_message();
    }
}

void window_wait_message() {
    WindowState& s = state();
    switch (s.backend) {
        case Backend::Sdl:
            for (;;) {
                pump(s);
                {
                    std::lock_guard<std::mutex> g(s.lock);
                    if (!s.queue.empty()) return;
                }
                // Posts from other threads do not wake SDL: look again often.
                SDL_Event e;
                if (SDL_WaitEventTimeout(&e, 10)) translate(s, e);
            }
        case Backend::Scripted: {
            {
                std::lock_guard<std::mutex> g(s.lock);
                if (!s.queue.empty()) return;
            }
            if (s.idle_hook) s.idle_hook();
            return;
        }
        default: {
            std::unique_lock<std::mutex> g(s.lock);
            s.posted.wait_for(g, std::chrono::milliseconds(16), [&] { return !s.queue.empty(); });
            return;
        }
    }
}

void window_post_message(WindowHandle w, u32 message, u32 wparam, i64 lparam) {
    WindowState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    post_locked(s, {w, message, wparam, lparam});
}

void window_post_quit(i32 code) {
    WindowState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    post_locked(s, {0, WM_QUIT, u32(code), 0});
}

i64 window_dispatch(const WindowMessage& m) {
    WindowState& s = state();
    if (!m.window || m.window != s.handle) return 0;
    if (s.proc) return s.proc(m.window, m.message, m.wparam, m.lparam);
    return window_default_proc(m.window, m.message, m.wparam, m.lparam);
}

i64 window_default_proc(WindowHandle w, u32 message, u32, i64) {
    if (message == WM_CLOSE) window_destroy(w);
    return 0;
}

void window_pump_events() { pump(state()); }

void window_present(const u16* pixels, int width, int height, int pitch_bytes) {
    WindowState& s = state();
    if (pixels && width > 0 && height > 0) {
        if (s.backend == Backend::Sdl) show_sdl_frame(s, pixels, width, height, pitch_bytes);
        // The copy is only for the dump at exit (and window_last_frame): a
        // run that asks for no dump spends nothing on it.
        if (!run_options().dump_path.empty()) {
            s.last_frame.resize(std::size_t(width) * height);
            for (int y = 0; y < height; ++y)
                std::memcpy(&s.last_frame[std::size_t(y) * width],
                            reinterpret_cast<const u8*>(pixels) + std::size_t(y) * pitch_bytes,
                            std::size_t(width) * 2);
            s.last_w = width;
            s.last_h = height;
        }
        playback_picture(pixels, width, height, pitch_bytes);
    }
    std::lock_guard<std::mutex> g(s.lock);
    ++s.presents_since_turn;
    count_frame_locked(s);
}

void window_frame_turn() {
    WindowState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.presents_since_turn == 0) count_frame_locked(s);
    s.presents_since_turn = 0;
}

u32 window_frames_presented() {
    WindowState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.frames;
}

bool window_last_frame(std::vector<u16>& pixels, int& width, int& height) {
    WindowState& s = state();
    if (s.last_frame.empty()) return false;
    pixels = s.last_frame;
    width = s.last_w;
    height = s.last_h;
    return true;
}

void window_write_dump() {
    WindowState& s = state();
    const std::string& path = run_options().dump_path;
    if (path.empty() || s.last_frame.empty()) return;
    std::vector<u8> rgb(std::size_t(s.last_w) * s.last_h * 3);
    rgb555_to_rgb(s.last_frame.data(), s.last_w, s.last_h, s.last_w * 2, rgb.data());
    if (!png_write_rgb(path, s.last_w, s.last_h, rgb.data()))
        debug_printf("window: cannot write the frame dump %s\n", path.c_str());
}

void window_use_scripted_backend(bool scripted) {
    WindowState& s = state();
    if (s.handle) {
        release_sdl(s);
        if (s.backend == Backend::Sdl) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    std::lock_guard<std::mutex> g(s.lock);
    s.scripted = scripted;
    s.backend = Backend::None;
    s.handle = 0;
    s.proc = nullptr;
    s.queue.clear();
    s.frames = 0;
    s.presents_since_turn = 0;
    s.close_posted = false;
    s.gone_close_posted = false;
    s.last_frame.clear();
    s.last_w = s.last_h = 0;
    s.idle_hook = nullptr;
}

void window_set_idle_hook(std::function<void()> hook) { state().idle_hook = std::move(hook); }

void sdl_add_event_observer(SdlEventObserver fn, void* context) {
    WindowState& s = state();
    for (const Observer& o : s.observers)
        if (o.fn == fn && o.context == context) return;
    s.observers.push_back({fn, context});
}

void sdl_remove_event_observer(SdlEventObserver fn, void* context) {
    WindowState& s = state();
    std::erase_if(s.observers, [&](const Observer& o) { return o.fn == fn && o.context == context; });
}

bool sdl_video_active() { return state().backend == Backend::Sdl; }
SDL_Window* sdl_main_window() { return state().sdl_window; }

}  // namespace host
