// On-screen debug text streams over the device context's debug text: a
// program opens a stream at a target position, prints formatted text into
// it during a frame and draws (flushes) it. Two stream kinds differ only in
// how many opening values they keep: five (x, y and three unused) or nine
// (x, y and seven unused). A stream's id is its index in its kind's list.
//
// The game opens no stream, so its printing and drawing calls find none and
// do nothing. Main thread only.
#pragma once
#include "host/types.h"

// Append a stream of the first (second) kind; return its id. x and y are in
// render-target pixels.
i32 debug_text_open(i32 x, i32 y, i32 v2, i32 v3, i32 v4);
i32 debug_text_open_ex(i32 x, i32 y, i32 v2, i32 v3, i32 v4, i32 v5, i32 v6, i32 v7, i32 v8);

// printf into a 260-byte buffer (at most 259 characters are kept), appended
// to the text of the most recently opened stream of the first (second) kind.
// Nothing happens when no such stream is open. Return 0.
i32 debug_text_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
i32 debug_text_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Draw the text of stream `id` of the first (second) kind, or of all its
// streams in order when id is -1, in white at (x / target width, y / target
// height), and empty the drawn texts. Nothing is drawn without a device
// context or for an id that names no stream. Return 0.
i32 debug_text_draw_first(i32 id);
i32 debug_text_draw(i32 id);

// Tests: closes every stream.
void debug_text_streams_reset();
