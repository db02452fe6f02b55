/*
 * Keeps two separate lists of text streams in one global. Opening appends a stream, printing adds
 * formatted text to the last stream of its list, and drawing hands the gathered text to the device
 * context and then empties it. Several prints before one draw therefore come out joined, with no
 * separator added.
 */
#include "Lib_VA2DA/Code/LibApi/debug_text_stream.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "host/d3d.h"
#include "platform/display/display_device.h"

namespace {

struct TextStream {
    i32 x, y;
    std::string text;
};

// The two kinds' lists; the unused opening values are not kept.
struct TextStreams {
    std::vector<TextStream> first;
    std::vector<TextStream> second;
};
TextStreams g_text_streams;

constexpr u32 kTextColour = 0x00FFFFFFu;  // white, alpha 0
constexpr int kFormatBuffer = 260;

void append(std::vector<TextStream>& list, const char* format, va_list args) {
    // back() on an empty vector is undefined, so this test has to come first.
    if (list.empty()) return;
    char buffer[kFormatBuffer];
    // Only the single print is cut to the buffer; the stream's whole text can grow longer.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    list.back().text += buffer;
}

void draw_one(TextStream& s) {
    // Pixels become fractions of the target: x = 320 on a 640-wide target gives 0.5.
    const float w = float(g_d3dx_context->width()), h = float(g_d3dx_context->height());
    g_d3dx_context->draw_debug_text(float(s.x) / w, float(s.y) / h, kTextColour, s.text.c_str());
    s.text.clear();
}

void draw(std::vector<TextStream>& list, i32 id) {
    // Returning here also keeps the texts, so they go on growing until a draw finds a context.
    if (!g_d3dx_context) return;
    if (id == -1) {
        for (TextStream& s : list) draw_one(s);
    } else if (id >= 0 && std::size_t(id) < list.size()) {
        draw_one(list[std::size_t(id)]);
    }
}

}  // namespace

i32 debug_text_open(i32 x, i32 y, i32, i32, i32) {
    g_text_streams.first.push_back({x, y, {}});
    return i32(g_text_streams.first.size()) - 1;
}

i32 debug_text_open_ex(i32 x, i32 y, i32, i32, i32, i32, i32, i32, i32) {
    g_text_streams.second.push_back({x, y, {}});
    return i32(g_text_streams.second.size()) - 1;
}

i32 debug_text_print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    append(g_text_streams.first, format, args);
    va_end(args);
    return 0;
}

i32 debug_text_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    append(g_text_streams.second, format, args);
    va_end(args);
    return 0;
}

i32 debug_text_draw_first(i32 id) {
    draw(g_text_streams.first, id);
    return 0;
}

i32 debug_text_draw(i32 id) {
    draw(g_text_streams.second, id);
    return 0;
}

void debug_text_streams_reset() {
    g_text_streams.first.clear();
    g_text_streams.second.clear();
}
