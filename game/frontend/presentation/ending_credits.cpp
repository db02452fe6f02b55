/*
 * Plays the ending's staff-roll credits and its slideshow, one loop pass per frame. ending_credits
 * allocates a zeroed work block; on each pass credits_events compares the clock w->t with the
 * variant's row of g_credits_times and starts what is due, then credits_frame steps the roll,
 * letterbox, fade, debris, sprites and story windows. Pictures come out of the ending's resource
 * file through ending_file_entry, which checks an index before it forms a pointer. A story window
 * closes over several steps through its own states, while credits_release ends the windows and the
 * debris at once.
 */
#include <algorithm>
#include <cstring>
#include "game/frontend/presentation/ending.h"
#include "game/frontend/presentation/lzss_picture.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/image_upload.h"
#include "game/runtime/music.h"
#include "game/runtime/task.h"
#include "game/scene/background.h"
#include "Lib_VA2DA/Code/LibApi/gpu_state_cache.h"

// ---- Story windows -------------------------------------------------------------------

// clang-format off
const char* const g_story_passages[kStoryPassages] = {
    "MC\2" "2187\1\n"
    "THE NETWORK \3SYN-MAXIM\1\n"
    "WOKE AND CLOSED\n"
    "EVERY GATE OF THE CITY.",
    "ONE PILOT WAS\n"
    "LINKED TO THE\n"
    "LAST FREE CRAFT\n"
    "AND SENT DOWN\n"
    "\2" "20\1 LEVELS INTO\n"
    "ITS MEMORY.",
    "MC\2" "2188\1\n"
    "LEVEL BY LEVEL\n"
    "THE GUARDIANS\n"
    "OF \3SYN-MAXIM\1\n"
    "FELL SILENT.",
    "MC\2" "2188\1\n"
    "THE GATES OPENED.\n"
    "THE CITY SAW\n"
    "THE SKY AGAIN.",
};
// clang-format on

// Beside the staff roll, which runs down the left from x -140 over every
// line of the screen: the third passage stands right of it at x 32 (at x
// -153 the roll's lines would run through its text for as long as it shows).
const TextWindowRect g_story_rects[kStoryPassages] = {
    {-40, 18, 200, 90}, {0, -92, 160, 184}, {32, 4, 192, 184}, {0, -92, 160, 184}};

namespace {
inline constexpr i32 kStoryLine = 6;
inline constexpr i32 kStoryGlyphSet = 1;  // the large set
inline constexpr i32 kStoryCharsPerFrame = 255;
inline constexpr i32 kStoryBrightness = 80;

// Spaces, line ends and the control bytes 1 to 3 take up no glyph slot.
bool story_blank(u8 c) { return c == ' ' || c == '\n' || (c >= 1 && c <= 3); }
}  // namespace

// Gives the slot count asked of text_window_begin: one per visible character plus the closing
// zero, so "THE SKY" needs 7.
i32 story_glyph_slots(const char* text) {
    i32 n = 1;  // the closing zero
    for (const u8* p = reinterpret_cast<const u8*>(text); *p; ++p)
        if (!story_blank(*p)) ++n;
    return n;
}

i32 story_lines(const char* text) { return 1 + i32(std::count(text, text + std::strlen(text), '\n')); }

void story_window_select(StoryWindow* w, i32 index) {
    w->index = u8(std::clamp(index, 0, kStoryPassages - 1));
}

void story_window_open(StoryWindow* w) {
    const char* text = g_story_passages[w->index];
    TextWindowRect rect = g_story_rects[w->index];
    // The height in the table gives way to that of the text: passage 0 has four lines, so 90
    // becomes 6 * 4 = 24.
    rect.h = i16(kStoryLine * story_lines(text));
    const i32 opened = text_window_begin(&w->window, &rect, story_glyph_slots(text), kStoryLine, kStoryGlyphSet,
                                         kStoryCharsPerFrame, kStoryBrightness, 0,
                                         reinterpret_cast<const u8*>(text));
    // A window that fails to open stays idle, so later step, close and release calls pass it over.
    w->state = opened ? kStoryTyping : kStoryIdle;
}

void story_window_step(StoryWindow* w) {
    switch (w->state) {
    case kStoryTyping:
        text_window_step(&w->window);
        break;
    case kStoryClosing:
        // Once the fade-out is over, states 3 and 4 hold the window back: text_window_close comes
        // two calls after the one that returned 0.
        if (text_window_step(&w->window) == 0) w->state = 3;
        break;
    case 3:
        w->state = 4;
        break;
    case 4:
        text_window_close(&w->window);
        w->state = kStoryIdle;
        break;
    default:
        break;
    }
}

void story_window_close(StoryWindow* w) {
    // Only a typing window can begin its fade-out; a repeated close, or one for a window that did
    // not open, does nothing.
    if (w->state != kStoryTyping) return;
    text_window_fade_out(&w->window, kStoryCloseDelay);
    w->state = kStoryClosing;
}

// Closes the window at once, without a fade, in whatever state it is; a second call finds it idle.
void story_window_release(StoryWindow* w) {
    if (w->state != kStoryIdle) text_window_close(&w->window);
    w->state = kStoryIdle;
}

// ---- The ending's file ------------------------------------------------------------------

const u32* ending_file_entry(u32 n, u32* bytes_left) {
    if (!g_resource_files[kEndingFile].data) return nullptr;
    const u32* table = resource_entry(kEndingFile, 1);
    u32 bytes = 0;
    // The table must lie in the ending's own file, since the bounds below are taken from what that
    // file holds from the table on.
    if (!table || resource_file_holding(table, &bytes) != kEndingFile) return nullptr;
    const u32 words = bytes / 4;
    // Entry n is a word offset from the table itself, and zero counts as absent. With 1000 words
    // available, an offset of 40 gives table + 40 and (1000 - 40) * 4 = 3840 bytes left. On
    // failure bytes_left is not written.
    if (n >= words || table[n] == 0 || table[n] >= words) return nullptr;
    *bytes_left = (words - table[n]) * 4;
    return table + table[n];
}

namespace {

void picture_load(u32 entry) {
    u32 bytes = 0;
    if (const u32* at = ending_file_entry(entry, &bytes)) tim_load(at, bytes);
}

void compressed_load(u32 entry) {
    u32 bytes = 0;
    if (const u32* at = ending_file_entry(entry, &bytes))
        lzss_picture_load_copy2(CompressedPicture(reinterpret_cast<const u8*>(at), bytes));
}

void clear_colour(u8 v) { g_clear_colour[0] = g_clear_colour[1] = g_clear_colour[2] = v; }

}  // namespace

// ---- The credits -----------------------------------------------------------------------

const CreditsTimes g_credits_times[2] = {
    {.start = -180, .track = 32, .roll_frames = 3600, .letterbox = -50,
     .closes = {400, 830, 1260, 2060}, .opens = {0, 430, 860, 1660}, .single = 1290, .picture = 1590,
     .open_full = 2090, .closing = 3470, .release = 3715, .release_fade = 50, .end = 3825,
     .rows = {55, 56, 61, 62, 57, 58, 67, 59, 60, 13, 14}},
    {.start = -120, .track = 33, .roll_frames = 2940, .letterbox = -50,
     .closes = {330, 690, 1050, 1710}, .opens = {0, 360, 720, 1380}, .single = 1080, .picture = 1380,
     .open_full = 1740, .closing = kCreditsNever, .release = 2825, .release_fade = 70, .end = 2895,
     .rows = {5, 6, 21, 22, 16, 17, 15, 18, 19, 13, 14}},
};

namespace {

inline constexpr i32 kSkipFrom = 30;
inline constexpr i32 kFadeFrames = 60;
inline constexpr i32 kSingleSprite = 6;
inline constexpr i32 kClosingPair = 9;

// The sprites of pair k (0 .. 3) in the work's order.
i32 pair_sprite(i32 k) { return k < 3 ? 2 * k : 7; }

// Handed to ending_screen_begin and also called at the normal end. It can run twice: after the
// first run the windows are idle and the debris objects are in state 0.
void credits_release(void* work) {
    auto* w = static_cast<CreditsWork*>(work);
    for (StoryWindow& s : w->windows) story_window_release(&s);
    debris_free(&w->debris);
    set_depth_test(0);
}

// Starts whatever is due at w->t. Times are matched by equality, so the clock has to move in
// single steps or events are lost.
void credits_events(CreditsWork* w, const CreditsTimes& c) {
    const i32 t = w->t;
    if (t == c.letterbox) letterbox_start(&w->letterbox);
    for (i32 k = 0; k < kStoryPassages; ++k) {
        if (t == c.opens[k]) {
            // Pairs 0 to 2 use sprites 0 and 1, 2 and 3, 4 and 5; pair 3 skips the single sprite 6
            // and uses 7 and 8.
            ending_sprite_show(&w->sprites[pair_sprite(k)]);
            ending_sprite_show(&w->sprites[pair_sprite(k) + 1]);
            story_window_select(&w->windows[k], k);
            story_window_open(&w->windows[k]);
        }
        if (t == c.closes[k]) story_window_close(&w->windows[k]);
    }
    if (t == 0) {
        clear_colour(0);
        // Variant 1 has had a white clear colour up to here, so it fades in from white; variant 2
        // was already black.
        if (w->variant == 1)
            ending_fade_start_white_in(&w->fade, kFadeFrames);
        else
            ending_fade_start_in(&w->fade, kFadeFrames);
    }
    if (t == kSkipFrom) g_presentation_skip_enable = 1;
    if (t == c.single) ending_sprite_show(&w->sprites[kSingleSprite]);
    // Loaded ahead of the open_full event: 500 frames early in variant 1 (1590 and 2090), 360 in
    // variant 2 (1380 and 1740).
    if (t == c.picture) {
        picture_load(kEndingCreditsPicture);
        compressed_load(kEndingCreditsPalette);
    }
    if (t == c.open_full) {
        letterbox_open_full(&w->letterbox);
        debris_start(&w->debris);
        bg_layers_start_a(0);
        bg_particle_cloud_start(0);
        ending_fade_start_in(&w->fade, kFadeFrames);
    }
    if (t == c.closing) {
        ending_sprite_show(&w->sprites[kClosingPair]);
        ending_sprite_show(&w->sprites[kClosingPair + 1]);
    }
    // debris_release only marks the objects; debris_step frees them later in this same frame,
    // while the fade-out goes on for release_fade frames.
    if (t == c.release) {
        debris_release(&w->debris);
        ending_fade_start_out(&w->fade, c.release_fade);
    }
}

// Runs after credits_events in each pass, so a thing started at t also gets its first step at t.
void credits_frame(CreditsWork* w) {
    staff_roll_step(&w->roll);
    letterbox_step(&w->letterbox);
    ending_fade_step(&w->fade);
    debris_step(&w->debris);
    for (EndingSprite& s : w->sprites) ending_sprite_step(&s);
    for (StoryWindow& s : w->windows) story_window_step(&s);
}

}  // namespace

// Counts the one-frame waits of the main loop: one for each clock value from start up to but not
// including end, plus the repeated first one. Variant 1 gives 3825 + 180 + 1 = 4006, variant 2
// gives 2895 + 120 + 1 = 3016.
i32 credits_length(i32 variant) {
    const CreditsTimes& c = g_credits_times[variant == 2 ? 1 : 0];
    return c.end - c.start + 1;
}

void ending_credits(i32 variant) {
    // Anything but 2 counts as variant 1, which keeps the table index at 0 or 1; credits_length
    // chooses its row the same way.
    variant = variant == 2 ? 2 : 1;
    const CreditsTimes& c = g_credits_times[variant - 1];
    clear_colour(variant == 1 ? 255 : 0);
    auto* w = static_cast<CreditsWork*>(mem_alloc(sizeof(CreditsWork)));
    if (!w) return;
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    ending_screen_begin(w, credits_release);
    w->variant = u8(variant);
    letterbox_init(&w->letterbox);
    staff_roll_init(&w->roll, c.roll_frames);
    for (i32 k = 0; k < kCreditsSprites; ++k) ending_sprite_init(&w->sprites[k], c.rows[k]);
    ending_fade_init(&w->fade);
    debris_init(&w->debris);
    set_depth_test(1);
    bool first = true;
    for (w->t = c.start; w->t != c.end;) {
        if (first) bgm_play(c.track);
        credits_events(w, c);
        credits_frame(w);
        task_wait(1);
        // The first pass leaves the clock alone, so t = c.start lasts two frames. Both rows put
        // their first event later than that, so nothing is started twice.
        if (first)
            first = false;
        else
            ++w->t;
    }
    // Variant 2 leaves its track playing when it returns.
    if (variant == 1) bgm_stop();
    bg_particle_cloud_stop();
    bg_rings_stop();
    bg_layers_stop();
    if (variant == 1) task_wait(2);
    ending_screen_end();
    // Windows and models are released before the block that holds them, and the block goes only
    // after ending_screen_end, because ending_screen_begin was given its pointer.
    credits_release(w);
    mem_free(w);
}

// ---- The slideshow ---------------------------------------------------------------------

namespace {

struct SlideTimes {
    i32 fade_in, hold, fade_out;
};
constexpr SlideTimes kSlideTimes[kSlides] = {{50, 410, 50}, {50, 410, 50}, {20, 290, 90}};
constexpr u8 kSlideRows[kSlides] = {68, 69, 70};

}  // namespace

void ending_slideshow() {
    auto* w = static_cast<SlideshowWork*>(mem_alloc(sizeof(SlideshowWork)));
    if (!w) return;
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    ending_screen_begin(w, nullptr);
    // All slides are unpacked up front, so no loading falls between two of them.
    for (u32 k = 0; k < kSlides; ++k) compressed_load(kEndingSlides + k);
    for (i32 k = 0; k < kSlides; ++k) ending_sprite_init(&w->sprites[k], kSlideRows[k]);
    ending_fade_init(&w->fade);
    for (w->slide = 0; w->slide < kSlides; ++w->slide) {
        const SlideTimes& s = kSlideTimes[w->slide];
        EndingSprite* sprite = &w->sprites[w->slide];
        // The fade-in is part of hold, so a slide takes hold + fade_out frames: 410 + 50 = 460 for
        // each of the first two and 290 + 90 = 380 for the third.
        for (w->frame = 0; w->frame < s.hold + s.fade_out; ++w->frame) {
            if (w->frame == 0) {
                ending_sprite_show(sprite);
                ending_fade_start_in(&w->fade, s.fade_in);
            }
            if (w->frame == s.hold) ending_fade_start_out(&w->fade, s.fade_out);
            ending_sprite_step(sprite);
            ending_fade_step(&w->fade);
            task_wait(1);
        }
        // The fade-out has had all its fade_out steps by now, so the change of sprite falls after
        // it.
        ending_sprite_hide(sprite);
    }
    ending_screen_end();
    mem_free(w);
}
