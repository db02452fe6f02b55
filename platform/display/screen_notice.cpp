/*
 * Keeps short messages for the player and draws them in a panel until a press or a time limit
 * takes them down. tell_player passes a text to screen_notice_show, which adds it to g_notice;
 * screen_notice_draw then counts and draws each frame, while screen_notice_take_press filters the
 * input word. Lines are wrapped anew at each use, so they follow the current screen width.
 */
#include "platform/display/screen_notice.h"

#include <algorithm>

#include "host/debug.h"
#include "platform/display/display_device.h"

namespace {

// The panel: kMargin pixels from the screen's sides, its top a sixth of the
// way down, kPadding pixels around the lines, one line every kLineHeight
// pixels in the font's 6-pixel cells.
constexpr i32 kMargin = 8, kPadding = 4, kCellWidth = 6, kLineHeight = 10;
constexpr u32 kPanelColour = 0xFF101828u, kFrameColour = 0xFF6070A0u;
constexpr u32 kFirstLineColour = 0xFFFF60u, kLineColour = 0xFFFFFFu;

// Messages are held oldest first, each as one or two unwrapped lines. They share frames_up, so
// they all come down together.
struct Notice {
    std::vector<std::vector<std::string>> messages;
    u32 frames_up = 0;
    u32 last_word = 0;
    u32 used_up = 0;  // bits of the press that took the messages down, while held
};
Notice g_notice;

// The fallback also keeps the divisions in text_at away from zero.
u32 screen_width() { return g_d3dx_context && g_d3dx_context->width() ? g_d3dx_context->width() : 320; }
u32 screen_height() { return g_d3dx_context && g_d3dx_context->height() ? g_d3dx_context->height() : 240; }

std::size_t columns() {
    const i32 inner = i32(screen_width()) - 2 * kMargin - 2 * kPadding;
    // At 320 pixels the inner width is 320 - 16 - 8 = 296, which gives 49 columns. The minimum of
    // 1 matters because wrap_text would never advance with 0.
    return std::size_t(std::max(inner / kCellWidth, 1));
}

// The held lines as drawn, each with whether it opens its message.
struct DrawnLine {
    std::string text;
    bool first;
};
std::vector<DrawnLine> drawn_lines() {
    std::vector<DrawnLine> out;
    for (const auto& message : g_notice.messages) {
        bool first = true;
        for (const std::string& line : message)
            for (std::string& part : wrap_text(line, columns())) {
                out.push_back({std::move(part), first});
                first = false;
            }
    }
    return out;
}

// Text at a pixel of the screen (the context takes fractions of its size;
// a quarter pixel in, so that rounding never lands on the pixel before).
void text_at(i32 x, i32 y, u32 colour, const std::string& text) {
    const float w = float(screen_width()), h = float(screen_height());
    g_d3dx_context->draw_debug_text((float(x) + 0.25f) / w, (float(y) + 0.25f) / h, colour, text.c_str());
}

void draw_panel(const std::vector<DrawnLine>& lines) {
    const i32 w = i32(screen_width());
    const i32 top = i32(screen_height()) / 6;
    const i32 height = 2 * kPadding + kLineHeight * i32(lines.size()) - 1;
    if (g_d3d_device) {
        // The frame is one pixel larger on each side; clearing the panel over it leaves a thin
        // border. Two lines make a panel 8 + 20 - 1 = 27 pixels high.
        const host::D3DRect frame = {kMargin - 1, top - 1, w - kMargin + 1, top + height + 1};
        const host::D3DRect panel = {kMargin, top, w - kMargin, top + height};
        g_d3d_device->clear(1, &frame, host::D3DCLEAR_TARGET, kFrameColour, 1.0f, 0);
        g_d3d_device->clear(1, &panel, host::D3DCLEAR_TARGET, kPanelColour, 1.0f, 0);
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        text_at(kMargin + kPadding, top + kPadding + kLineHeight * i32(i), lines[i].first ? kFirstLineColour : kLineColour,
                lines[i].text);
}

}  // namespace

std::string upper_case(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// Breaks after the last space that fits and cuts a longer word at the column limit. The space
// stays on its line, so a line can be one character over: "hello big world" at 9 columns gives
// "hello big " and "world". Empty text gives one empty line.
std::vector<std::string> wrap_text(const std::string& text, std::size_t columns) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t n = std::min(columns, text.size() - at);
        if (at + n < text.size()) {
            const std::size_t space = text.rfind(' ', at + n);
            if (space != std::string::npos && space > at) n = space + 1 - at;
        }
        lines.push_back(text.substr(at, n));
        at += n;
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

void screen_notice_show(const char* line1, const char* line2) {
    std::vector<std::string> message = {line1 ? line1 : ""};
    if (line2) message.emplace_back(line2);
    auto& held = g_notice.messages;
    // A message already on show is not added again, and its time is not extended.
    if (std::find(held.begin(), held.end(), message) != held.end()) return;
    held.push_back(std::move(message));
    while (held.size() > 1 && drawn_lines().size() > kNoticeLines) held.erase(held.begin());
    // A new message restarts the time for the older ones too.
    g_notice.frames_up = 0;
}

bool tell_player(const std::string& console, const std::string& line1, const std::string& line2, Tell how) {
    // With kOnce the player's text is the key, so a different console text does not bring the same
    // message up again.
    const std::string key = how == Tell::kOnce ? line1 + '\n' + line2 : console;
    if (!host::notice_once(key.c_str(), "%s", console.c_str()) && how == Tell::kOnce) return false;
    screen_notice_show(line1.c_str(), line2.empty() ? nullptr : line2.c_str());
    return true;
}

// Only newly pressed bits count: 1 followed by 3 is a press of 2. The press that clears the panel
// is withheld from the caller until its bits are released. Before kNoticeReadFrames draws, a press
// leaves the panel up and passes through.
u32 screen_notice_take_press(u32 word) {
    Notice& n = g_notice;
    const u32 pressed = word & ~n.last_word;
    n.last_word = word;
    n.used_up &= word;
    if (pressed && !n.messages.empty() && n.frames_up >= kNoticeReadFrames) {
        n.messages.clear();
        n.used_up |= pressed;
    }
    return word & ~n.used_up;
}

void screen_notice_draw() {
    Notice& n = g_notice;
    if (n.messages.empty()) return;
    if (n.frames_up >= kNoticeFrames) {
        n.messages.clear();
        return;
    }
    // Counted even without a context, so messages expire while nothing can be drawn.
    ++n.frames_up;
    if (!g_d3dx_context) return;
    std::vector<DrawnLine> lines = drawn_lines();
    if (lines.size() > kNoticeLines) lines.resize(kNoticeLines);  // one very long message
    draw_panel(lines);
}

// Returns every wrapped line, without the cut to kNoticeLines made when drawing.
std::vector<std::string> screen_notice_lines() {
    std::vector<std::string> out;
    for (DrawnLine& l : drawn_lines()) out.push_back(std::move(l.text));
    return out;
}

void screen_notice_reset() { g_notice = Notice{}; }
