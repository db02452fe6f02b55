/*
 * Puts a message to the user and returns the id of the button chosen. A box goes to the installed
 * responder if there is one, else to the first button's answer when headless, else to SDL, which
 * falls back to that same answer when it cannot show the box. The Windows-style flags select both
 * buttons and icon.
 */
#include "host/msgbox.h"

#include <SDL.h>
#include <mutex>
#include <vector>
#include "host/debug.h"
#include "host/run_options.h"
#include "host/sdl_events.h"

namespace host {
namespace {

std::mutex g_lock;
MessageBoxResponder g_responder;

struct Button {
    i32 id;
    const char* text;
};

// The order matters: the front button is the default answer, the back one the answer to a closed
// box. With flags 0x34 the low four bits give 4, so Yes and No; unlisted sets get OK alone.
std::vector<Button> buttons_of(u32 flags) {
    switch (flags & 0xF) {
        case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
        default: return {{IDOK, "OK"}};
    }
}

i32 default_answer(const std::string& text, const std::string& caption, u32 flags) {
    i32 answer = buttons_of(flags).front().id;
    debug_printf("message box [%s] %s -> %d\n", caption.c_str(), text.c_str(), answer);
    return answer;
}

i32 sdl_box(const std::string& text, const std::string& caption, u32 flags) {
    std::vector<Button> set = buttons_of(flags);
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (std::size_t i = 0; i < set.size(); ++i) {
        u32 f = 0;
        if (i == 0) f |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Escape means Cancel where there is one, and No only in a set of two; a lone OK gets no
        // escape key.
        if (set[i].id == IDCANCEL || (set.size() == 2 && set[i].id == IDNO)) f |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back({f, set[i].id, set[i].text});
    }
    u32 kind = SDL_MESSAGEBOX_INFORMATION;
    switch (flags & 0xF0) {
        case MB_ICONERROR: kind = SDL_MESSAGEBOX_ERROR; break;
        case MB_ICONWARNING: kind = SDL_MESSAGEBOX_WARNING; break;
        default: break;
    }
    SDL_MessageBoxData data{};
    data.flags = kind;
    data.window = sdl_main_window();
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = int(buttons.size());
    data.buttons = buttons.data();
    int hit = -1;
    if (SDL_ShowMessageBox(&data, &hit) != 0) {
        debug_printf("message box: SDL cannot show it (%s)\n", SDL_GetError());
        return default_answer(text, caption, flags);
    }
    // Closing the box without a button counts as the escape button.
    if (hit < 0) return set.size() > 1 ? set.back().id : set.front().id;
    return hit;
}

}  // namespace

i32 message_box(const std::string& text, const std::string& caption_in, u32 flags) {
    MessageBoxResponder r;
    {
        // The lock covers only the copy, so a responder may itself call message_box or
        // set_message_box_responder without deadlock.
        std::lock_guard<std::mutex> g(g_lock);
        r = g_responder;
    }
    if (r) return r(text, caption_in, flags);
    std::string caption = caption_in.empty() ? "Error" : caption_in;
    if (run_options().headless) return default_answer(text, caption, flags);
    return sdl_box(text, caption, flags);
}

void set_message_box_responder(MessageBoxResponder responder) {
    std::lock_guard<std::mutex> g(g_lock);
    g_responder = std::move(responder);
}

}  // namespace host
