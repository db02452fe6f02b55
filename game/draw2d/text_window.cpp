/*
 * Types a text into a rectangle using a fixed pool of glyph sprites, with one bit per slot in
 * in_use. text_window_step drives it once a frame: type_text feeds bytes to text_window_put_char
 * until the budget is spent or a scroll is asked for, scroll_step moves the glyphs up one line and
 * frees those that leave, fade_step dims the whole window, and the slots still in use are drawn.
 * Typing and fading have separate states, so a fade can run during typing or scrolling. A window
 * must be opened before it is stepped, and closed to release its buffers.
 */
#include "game/draw2d/text_window.h"

#include <algorithm>
#include <cstring>
#include "game/runtime/display.h"
#include "game/runtime/heap.h"

namespace {

constexpr u16 kWindowPage = 0x1F, kWindowClut = 0x503F;
constexpr i32 kGlyphFadeSteps = 7;
constexpr u8 kCursorCode = 95;

// 16 glyphs a row in the texture, codes 32-95 in order.
constexpr std::array<SpriteImage, 64> window_glyph_set(int w, int h, int u0, int v0) {
    // Entry i stands for code 32 + i. In the wide set code 65 is entry 33, column 1 of row 2, at u
    // = 64 + 6 = 70 and v = 72 + 8 = 80.
    std::array<SpriteImage, 64> s{};
    for (int i = 0; i < 64; ++i)
        s[i] = SpriteImage{u8(u0 + w * (i % 16)), u8(v0 + h * (i / 16)), u16(w), u16(h), kWindowClut, kWindowPage};
    return s;
}

bool in_use(const TextWindow* w, i32 i) { return (w->in_use[i / 8] >> (i % 8)) & 1; }
void set_in_use(TextWindow* w, i32 i) { w->in_use[i / 8] = u8(w->in_use[i / 8] | (1u << (i % 8))); }
void clear_in_use(TextWindow* w, i32 i) { w->in_use[i / 8] = u8(w->in_use[i / 8] & ~(1u << (i % 8))); }

// Rounding up to 4 bytes keeps the sprites that follow the bits in a caller's buffer on a word
// offset: 20 glyphs need 3 bytes and take 4, 40 need 5 and take 8.
i32 bits_bytes(i32 capacity) { return ((std::max(capacity, 0) + 7) / 8 + 3) & ~3; }

// The brightness of a glyph d pixels above the top edge (d < line height).
u8 edge_brightness(const TextWindow* w, i32 d, u8 brightness) {
    // With line height 8 and brightness 128, a glyph 2 pixels above the edge gets 6 * 128 / 8 =
    // 96.
    return u8((w->line_height - d) * brightness / w->line_height);
}

}  // namespace

const std::array<SpriteImage, 64> g_window_glyphs_wide = window_glyph_set(6, 4, 64, 72);
const std::array<SpriteImage, 64> g_window_glyphs_tall = window_glyph_set(4, 6, 64, 88);

const TextColour g_text_colours[3] = {{0x503F, 160, 120}, {0x507F, 192, 120}, {0x50BF, 136, 120}};

i32 text_window_open(TextWindow* window, const TextWindowRect* rect, i32 capacity, i32 line_height, i32 glyph_set,
                     i32 chars_per_step, i32 brightness, u8 flags, const u8* text, void* buffer) {
    TextWindow& w = *window;
    const i32 bits = bits_bytes(capacity);
    // A capacity of 20 takes 20 * 124 + 4 = 2484 bytes.
    const i32 bytes = std::max(capacity, 0) * i32(sizeof(SpritePair)) + bits;
    w.left = rect->x, w.top = rect->y, w.width = rect->w, w.height = rect->h;
    // A line height of 0 would divide by zero; such a window has one-pixel lines.
    w.line_height = u8(std::max(line_height, 1));
    w.row_count = i16(w.height / w.line_height);
    // Starting on the bottom row makes the first line break scroll at once; from the top row the
    // window fills up first.
    w.row = (flags & kWindowTopRow) ? 0 : i16(w.row_count - 1);
    w.glyph_set = (glyph_set ? g_window_glyphs_tall : g_window_glyphs_wide).data();
    w.glyph_height = u8(w.glyph_set[0].height);
    w.text = text;
    w.cursor = text;
    w.pen_x = 0;
    w.typing_state = kTypeTyping;
    w.scroll_counter = 0;
    w.colour = 0;
    w.fade_state = kWindowFadeNone;
    w.fade_counter = w.fade_duration = 0;
    w.fade_start_brightness = 0;
    w.blink_counter = 0;
    w.chars_per_step = u8(chars_per_step);
    w.brightness = u8(brightness);
    w.capacity = i16(std::max(capacity, 0));
    if (buffer) {
        w.flags = flags | kWindowOwnBuffer;
        w.in_use = static_cast<u8*>(buffer);
        w.glyphs = reinterpret_cast<SpritePair*>(static_cast<u8*>(buffer) + bits);
        std::memset(w.in_use.get(), 0, u32(bits));
    } else {
        // The bit is cleared even if the caller passed it, because text_window_close frees the
        // buffers only when it is not set.
        w.flags = u8(flags & ~kWindowOwnBuffer);
        w.in_use = static_cast<u8*>(mem_alloc(u32(bits)));
        w.glyphs = static_cast<SpritePair*>(mem_alloc(u32(std::max<i32>(bytes - bits, 4))));
        if (!w.in_use || !w.glyphs) {
            // One of the two allocations may have succeeded; closing frees it and leaves both
            // pointers null.
            text_window_close(window);
            return -1;
        }
    }
    sprite_pair_init(&w.cursor_sprite, &w.glyph_set[0], kSpriteTopLeft, 128, 255);
    for (i32 i = 0; i < w.capacity; ++i) sprite_pair_init(&w.glyphs[i], &w.glyph_set[0], kSpriteTopLeft, 128, 255);
    return bytes;
}

i32 text_window_begin(TextWindow* window, const TextWindowRect* rect, i32 capacity, i32 line_height, i32 glyph_set,
                      i32 chars_per_step, i32 brightness, u8 flags, const u8* text) {
    return text_window_open(window, rect, capacity, line_height, glyph_set, chars_per_step, brightness, flags, text,
                            nullptr) < 0
               ? 0
               : 1;
}

void text_window_begin_buffer(TextWindow* window, const TextWindowRect* rect, i32 capacity, i32 line_height,
                              i32 glyph_set, i32 chars_per_step, i32 brightness, u8 flags, const u8* text,
                              void* buffer) {
    text_window_open(window, rect, capacity, line_height, glyph_set, chars_per_step, brightness, flags, text, buffer);
}

i32 text_window_put_char(TextWindow* window, u8 byte) {
    TextWindow& w = *window;
    if (byte >= 96) byte = ' ';
    const i32 space = w.glyph_set[0].width;
    i32 advance = 0;
    bool line_break = false;
    switch (byte) {
        case 0: return kPutEnd;
        case 1:
        case 2:
        case 3: w.colour = u8(byte - 1); return kPutControl;
        case 13: return kPutControl;
        case 8: advance = 8 * space; break;
        case 10: line_break = true; break;
        default: advance = byte <= 32 ? space : w.glyph_set[byte - 32].width; break;
    }
    // A line break and a byte that no longer fits share this path. Below the last row the byte
    // simply continues at the start of the next one.
    if (line_break || w.pen_x + advance > w.width) {
        w.row = i16(w.row + 1);
        w.pen_x = 0;
        if (w.row >= w.row_count) {
            w.row = i16(w.row_count - 1);
            // A line break is used up by the scroll it causes. A glyph that did not fit is not
            // consumed, so the same byte is tried again once the scroll has made room.
            return line_break ? kPutScroll | kPutConsumed : kPutScroll;
        }
    }
    if (byte <= 32) {
        w.pen_x = i16(w.pen_x + advance);
        return kPutConsumed;
    }
    i32 slot = 0;
    while (slot < w.capacity && in_use(&w, slot)) ++slot;
    // With all slots taken the byte is kept and a scroll requested, since scrolling frees the
    // slots of glyphs that pass the top.
    if (slot == w.capacity) return kPutScroll;
    set_in_use(&w, slot);
    SpritePair& g = w.glyphs[slot];
    const TextColour& colour = g_text_colours[w.colour < 3 ? w.colour : 0];
    const SpriteImage& image = w.glyph_set[byte - 32];
    sprite_pair_set_image(&g, &image, 0, colour.clut);
    sprite_pair_set_image(&g, &image, 1, colour.clut);
    // The glyph starts dark; sprite_pair_draw raises it to the window's brightness over the next
    // frames.
    sprite_pair_fade_start(&g, 0, w.brightness, kGlyphFadeSteps, colour.shadow_factor);
    g.x = i16(w.left + w.pen_x);
    g.y = i16(w.top + w.line_height * w.row);
    w.pen_x = i16(w.pen_x + advance);
    return kPutConsumed;
}

namespace {

// Types up to the window's characters per step. False when a non-looping
// text ended in this frame.
bool type_text(TextWindow& w) {
    // Colour codes and skipped bytes count against the budget too, because every pass of the loop
    // uses one unit.
    const i32 budget = w.chars_per_step ? w.chars_per_step : 255;
    for (i32 i = 0; i < budget; ++i) {
        const i32 r = text_window_put_char(&w, *w.cursor);
        if (r & kPutControl) {
            w.cursor = w.cursor.get() + 1;
            continue;
        }
        // The cursor moves on before the scroll test, so a line break that returns both bits is
        // not read again after the scroll.
        if (r & kPutConsumed) w.cursor = w.cursor.get() + 1;
        if (r & kPutEnd) {
            w.blink_counter = 0;
            if (w.flags & kWindowLoop) {
                w.typing_state = kTypeScrollStart;
                // A looping text scrolls one line and then starts over from its first byte.
                w.cursor = w.text;
                return true;
            }
            // The null cursor stops further typing, while text_window_step goes on drawing the
            // glyphs already placed.
            w.cursor = nullptr;
            return false;
        }
        if (r & kPutScroll) {
            w.typing_state = kTypeScrollStart;
            return true;
        }
    }
    return true;
}

void scroll_step(TextWindow& w) {
    const i32 speed = (w.flags & kWindowFastScroll) ? 2 : 1;
    w.scroll_counter = u8(w.scroll_counter + speed);
    // The call that passes the line height moves nothing and only returns to typing. For a height
    // of 8 that is eight moves of 1 pixel, or four of 2 with kWindowFastScroll, and then one more
    // call.
    if (w.scroll_counter > w.line_height) {
        w.typing_state = kTypeTyping;
        return;
    }
    for (i32 i = 0; i < w.capacity; ++i) {
        if (!in_use(&w, i)) continue;
        SpritePair& g = w.glyphs[i];
        g.brightness = w.brightness;
        g.y = i16(g.y - speed);
        const i32 d = w.top - g.y;
        if (d <= 0) continue;
        // With top 20, y 17 and line height 8, d is 3 and brightness 128 drops to 80. At d = 8 the
        // glyph is wholly above the window and its slot becomes free.
        if (d < w.line_height)
            g.brightness = edge_brightness(&w, d, w.brightness);
        else
            clear_in_use(&w, i);
    }
}

void fade_step(TextWindow& w) {
    if (w.fade_state == kWindowFadeRequested) {
        w.fade_state = kWindowFadeRunning;
        // A fade of 45 frames from brightness 128 starts with 44 * 128 / 45 = 125 and reaches 0 at
        // counter 0. That 45th call also ends the fade.
        w.fade_counter = i16(w.fade_duration - 1);
        w.fade_start_brightness = w.brightness;
    }
    if (w.fade_state != kWindowFadeRunning) return;
    // A fade of no frames ends at once instead of dividing by zero.
    if (w.fade_duration > 0) {
        w.brightness = u8(std::max<i32>(w.fade_counter, 0) * w.fade_start_brightness / w.fade_duration);
        for (i32 i = 0; i < w.capacity; ++i) {
            if (!in_use(&w, i)) continue;
            SpritePair& g = w.glyphs[i];
            // A glyph still fading in would have its brightness replaced by sprite_pair_draw, so
            // its own fade is stopped here.
            g.flags &= u16(~kSpriteFading);
            g.brightness = w.brightness;
            const i32 d = w.top - g.y;
            if (d > 0 && d < w.line_height) g.brightness = edge_brightness(&w, d, w.brightness);
        }
        w.fade_counter = i16(w.fade_counter - 1);
        if (w.fade_counter >= 0) return;
    }
    // Freeing all slots takes the glyphs off the screen at once, as only slots in use are drawn.
    std::memset(w.in_use.get(), 0, u32(bits_bytes(w.capacity)));
    w.fade_state = kWindowFadeDone;
}

}  // namespace

i32 text_window_step(TextWindow* window) {
    TextWindow& w = *window;
    // A window that has faded out returns before typing: text typed into it
    // now would never be seen, and its glyph sprites would stay in use.
    if (w.fade_state == kWindowFadeDone) return 0;
    i32 result = 1;
    if (w.typing_state == kTypeTyping && w.cursor) {
        if (!type_text(w)) result = 0;
    }
    // A scroll requested by type_text in this call starts right away, so the first movement shows
    // in the same frame. The pen returns to the left edge here for every cause of a scroll,
    // including a full glyph pool.
    if (w.typing_state == kTypeScrollStart) {
        w.typing_state = kTypeScrolling;
        w.scroll_counter = 0;
        w.pen_x = 0;
    }
    if (w.typing_state == kTypeScrolling) {
        scroll_step(w);
    } else if (w.typing_state != kTypeTyping) {
        return 0;
    }
    fade_step(w);
    if (w.fade_state == kWindowFadeDone) return 0;
    for (i32 i = 0; i < w.capacity; ++i) {
        if (in_use(&w, i)) sprite_pair_draw(&w.glyphs[i]);
    }
    if (w.flags & kWindowCursor) {
        if (w.typing_state == kTypeScrollStart || w.typing_state == kTypeScrolling) {
            w.blink_counter = 0;
        } else {
            w.blink_counter = u8(w.blink_counter + 1);
            // Bits 0x08 and 0x20 give an uneven blink over 64 frames: off for counts 0-7, on for
            // 8-15, off for 16-23 and on for 24-63. The byte wraps at 256, a multiple of 64, so
            // the rhythm has no break.
            if (w.blink_counter & 0x28) {
                SpritePair& c = w.cursor_sprite;
                // Only the copy about to be linked is rewritten; the other buffer's packet is left
                // untouched.
                sprite_pair_set_image(&c, &w.glyph_set[kCursorCode - 32], g_ot_buffer_index & 1, kWindowClut);
                c.x = i16(w.left + w.pen_x);
                c.y = i16(w.top + w.line_height * w.row);
                sprite_pair_draw(&c);
            }
        }
    }
    return result;
}

// Pen, row, colour and the glyphs on screen are kept, so the new text continues where the old one
// stopped. The text is not copied and must stay valid while it is typed. The fade state is kept
// too: a window that has faded out does not type the new text.
void text_window_set_text(TextWindow* window, const u8* text) {
    window->typing_state = kTypeTyping;
    window->text = text;
    window->cursor = text;
}

// This only records the request; the next step takes the brightness of that moment as the start. A
// second call during a fade therefore goes on from the dimmed level over the new number of frames.
void text_window_fade_out(TextWindow* window, i32 frames) {
    window->fade_state = kWindowFadeRequested;
    window->fade_duration = i16(frames);
}

void text_window_fade_out_default(TextWindow* window) { text_window_fade_out(window, 45); }

void text_window_close(TextWindow* window) {
    // A buffer supplied by the caller stays the caller's to release.
    if (!(window->flags & kWindowOwnBuffer)) {
        if (window->in_use) mem_free(window->in_use.get());
        if (window->glyphs) mem_free(window->glyphs.get());
    }
    // With the pointers cleared, a second close frees nothing, and a capacity of 0 leaves the
    // glyph loops without work.
    window->in_use = nullptr;
    window->glyphs = nullptr;
    window->capacity = 0;
    window->cursor = nullptr;
    window->text = nullptr;
}
