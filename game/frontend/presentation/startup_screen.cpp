/*
 * Runs a timed boot-style sequence as one task: two title lines, a pair of bars, a scrolling text
 * log and a shaded backdrop. The task allocates one StartupWork, sets up each part in it, then
 * steps the parts once per frame until startup_length is reached. The parts take their fade-out
 * from the shared frame number and their entrance from counters of their own. Packets live in the
 * work, one set per buffer, so the work may be freed only after drawing has finished with them.
 */
#include "game/frontend/presentation/startup_screen.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/sprite_pair.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/task.h"

// A macro, not a constant, so that the copies join the log by literal concatenation.
#define STARTUP_BLANK "          \n"
const char g_startup_log[] =
    "MEMORY CHECK - OK\n"
    "NEURO LINK CHECK - OK\n"
    "SYNCHRONIZER CHECK - OK\n"
    "\n"
    "ZIDO VEVIV LINKING\n"
    " - CONNECT NOS 5.0\n"
    "\n"
    "UPDATE AIIDEF.H\n"
    "UPDATE GRDDEF.H\n"
    "UPDATE EXTIO.H\n"
    "UPDATE VELDR.H\n"
    "\n"
    "PERSONAL CODE REGISTERED\n"
    "LOADING V.E.L.D.R. PATTAERN\n"
    "\n"
    "DECODE V.E.L.D.R. PATTAERN\n"
    "COMPARE CHROMOSOME 1-23\n"
    "COMPARE CHROMOSOME 23-46\n"
    "DNA ANALYZE #07B - OK\n"
    "DNA ANALYZE #11A - OK\n"
    "DNA ANALYZE #12A - OK\n"
    "DNA ANALYZE #22B - OK\n"
    "DNA ANALYZE #34A - OK\n"
    "DNA ANALYZE #39A - OK\n"
    "\n"
    "PERSONAL ID 500150 CONFIRMED\n"
    "\n"
    "INSTALL GACS DRIVER\n"
    "INSTALL FW DRIVER\n"
    "INSTALL HNW-II DRIVER\n"
    "\n"
    "CYBERNETICS SELF BARRIER SYSTEM\n"
    "\n"
    "CHANGE MODE A TO E\n"
    "SAFETY LOCK RELEASE\n"
    "\n"
    "CONNECT\n"
    " - NEURO SELF PART\n"
    "\n"
    "VISUAL ADAPTER READY\n"
    // Blank lines scroll the log out of the window.
    STARTUP_BLANK STARTUP_BLANK STARTUP_BLANK STARTUP_BLANK STARTUP_BLANK STARTUP_BLANK
    STARTUP_BLANK STARTUP_BLANK STARTUP_BLANK STARTUP_BLANK STARTUP_BLANK STARTUP_BLANK
    STARTUP_BLANK STARTUP_BLANK STARTUP_BLANK STARTUP_BLANK STARTUP_BLANK STARTUP_BLANK;
#undef STARTUP_BLANK

// The index here must match kNameX, which holds the x for each name.
const char* const g_startup_names[2] = {"ZIDO VEVIV", "T-VOLK"};
// Set only while the task's frame loop and its closing wait run; null again before the work is
// freed.
Ptr32<StartupWork> g_startup;

namespace {

inline constexpr i32 kEntry = 4;
inline constexpr i32 kTitleEnd = 190;
inline constexpr i32 kBackdropEnd = 210;
inline constexpr i32 kFadeStart = 150;
inline constexpr u16 kTitleClut = 20658;
inline constexpr u16 kShimmerClut = 18928;
inline constexpr u16 kAdditiveTextPage = 61, kSubtractiveTextPage = 93;
inline constexpr u16 kAdditiveBarPage = 62, kSubtractiveBarPage = 94;
inline constexpr u16 kBackdropPage = 32;  // additive
// Colour table offsets for the copies that build_line makes, in order: buffer 0 shadow, buffer 1
// base, buffer 1 shadow. A step of 64 is one row down, so 192 puts the buffer 1 base three rows
// below the buffer 0 one.
inline constexpr i32 kCopyOffsets[3] = {-1282, 192, -1282};
inline constexpr u32 kBackdropGreen[2] = {0x185800, 0x286800};  // (0, 88, 24), (0, 104, 40)

// The name's x by its glyph count: "ZIDO VEVIV" at -82, "T-VOLK" at -16.
constexpr i16 kNameX[2] = {-82, -16};

// Packs x into the low half and y into the high half. The cast to u16 keeps the sign bits of a
// negative x out of y: V(-160, 120) is 0x0078FF60.
#define V(x, y) (u32(u16(i16(x))) | u32(u16(i16(y))) << 16)
const u32 kVertices[kStartupVertices] = {
    V(-160, 120), V(-160, 104), V(-128, 72), V(-120, 80), V(-120, 96), V(-144, 120), V(-144, -88), V(-62, -88),
    V(-51, -76), V(-56, -72), V(-64, -72), V(-72, -80), V(-76, -80), V(-80, -76), V(-136, -76), V(-144, -84),
    V(96, -120), V(112, -120), V(72, -80), V(-16, -80), V(-24, -72), V(-42, -72), V(-60, -90), V(-128, -90),
    V(-128, -96), V(-122, -102), V(-24, -102), V(-22, -104), V(80, -104), V(160, 120), V(104, 120), V(48, 64),
    V(40, 64), V(32, 56), V(32, 0), V(56, -24), V(56, -32), V(72, -48), V(72, -72), V(96, -96),
    V(120, -96), V(120, -56), V(88, -24), V(88, -16), V(84, -12), V(84, -4), V(88, 0), V(88, 32),
    V(84, 36), V(84, 44), V(88, 48), V(88, 56), V(96, 64), V(104, 64),
};
#undef V
const u8 kTriangles[kStartupTriangles * 3] = {12, 13, 6, 8, 9, 10, 18, 19, 26, 21, 22, 26, 25, 26, 22, 31, 32, 33};
// Corners go in the GPU's zigzag order, not around the outline: the quad is drawn as triangles of
// its corners 0, 1, 2 and 1, 2, 3.
const u8 kQuads[kStartupQuads * 4] = {
    1, 2, 0, 3,     0, 3, 5, 4,     6, 13, 15, 14,  6, 7, 12, 11,   7, 8, 11, 10,
    16, 17, 28, 18, 27, 28, 26, 18, 19, 20, 26, 21, 25, 22, 24, 23, 52, 53, 30, 29,
    51, 52, 31, 30, 49, 50, 31, 51, 48, 49, 33, 31, 45, 48, 34, 33, 44, 45, 35, 34,
    43, 44, 36, 35, 42, 43, 37, 36, 41, 42, 38, 37, 40, 41, 39, 38, 46, 47, 45, 48,
};

u32 grey(i32 level) {
    const u32 l = u32(std::clamp(level, 0, 255));
    return l | l << 8 | l << 16;
}

void set_run_grey(PacketSprite* run, i32 n, i32 level) {
    // Colour and packet code share this word, so the code is put back with the new grey.
    for (i32 i = 0; i < n; ++i) set_word1(&run[i], (u32(run[i].code) << 24) | grey(level));
}

void link_sprites(PacketSprite* run, i32 n) {
    // Adding a packet puts it in front of those already in the entry, so the run is walked
    // backwards to be drawn from first glyph to last.
    for (i32 i = n - 1; i >= 0; --i) ot_add_packet(&g_front_ot[kEntry], &run[i]);
}

// Builds four runs of stride sprites each: base and shadow for buffer 0, then base and shadow for
// buffer 1. The text is laid out once and the rest are copies of that run, whole stride included,
// so the array has to be cleared beforehand for a text shorter than the stride.
void build_line(PacketSprite* runs, i32 stride, i32 x, i32 y, const char* text) {
    text_sprites_medium(x, y, text, kTitleClut, grey(128), runs);
    for (i32 k = 0; k < 3; ++k) sprite_list_copy_clut_offset(runs + (k + 1) * stride, runs, stride, kCopyOffsets[k]);
}

}  // namespace

// The task asks again on every pass, so the answer may shrink during the run. An end seen at pass
// 133 gives 133 + kStartupShort; from pass 134 on, the sequence plays out to one frame less than
// its full length.
i32 startup_length(bool ended_before, i32 ended_at) {
    if (ended_before) return kStartupShort;
    if (ended_at < 0) return kStartupFrames;
    return ended_at < 134 ? ended_at + kStartupShort : kStartupFrames - 1;
}

// ---- The title ------------------------------------------------------------------

void startup_title_init(StartupWork* w) {
    const u32 second = g_players[0].ship_set ? 1 : 0;
    w->name_text = g_startup_names[second];
    w->name_x = kNameX[second];
    // A character count, so the space in a name is included.
    w->name_glyphs = i16(std::strlen(g_startup_names[second]));
    w->title_counter = 0;
    w->title_shimmer = w->name_shimmer = 0;
    std::memset(w->title, 0, sizeof w->title);
    std::memset(w->name, 0, sizeof w->name);
    build_line(&w->title[0][0], kStartupTitleGlyphs, -127, -96, "STARTUP");
    build_line(&w->name[0][0], kStartupNameGlyphs, w->name_x, -79, w->name_text.get());
    for (u32 line = 0; line < 2; ++line)
        for (u32 b = 0; b < 2; ++b) {
            init_draw_mode_packet(&w->title_mode[line][b][0], 0, 0, kAdditiveTextPage);
            init_draw_mode_packet(&w->title_mode[line][b][1], 0, 0, kSubtractiveTextPage);
        }
}

void startup_title_step(StartupWork* w) {
    const i32 f = w->frame;
    if (f >= kTitleEnd) return;
    // This counts the frames from 0: the title's panel opens on the first and the name's panel 12
    // frames later.
    const i32 c = w->title_counter++;
    if (c == 0) {
        const i32 width = text_width_medium("STARTUP");
        // The panel opens around the middle of the text, which is its left edge plus half its
        // width.
        window_panel_open(&w->panels[0], width / 2 - 127, -96, width);
    }
    if (c == 12) {
        const i32 width = text_width_medium(w->name_text.get());
        window_panel_open(&w->panels[1], w->name_x + width / 2, -79, width);
    }
    const u32 b = g_ot_buffer_index & 1;
    struct Line {
        PacketSprite* runs;
        i32 glyphs;
        i16* shimmer;
        WindowPanel* panel;
        u32 index;
    } lines[2] = {{&w->title[0][0], kStartupTitleGlyphs, &w->title_shimmer, &w->panels[0], 0},
                  {&w->name[0][0], w->name_glyphs, &w->name_shimmer, &w->panels[1], 1}};
    for (const Line& line : lines) {
        // The text waits while its panel opens (state 0), then stays: clipped
        // to the panel's band while the band shows (state 1), whole once the
        // panel has closed (state -1).
        if (line.panel->state == 0) continue;
        // The stride is the room for a run, while line.glyphs is what is drawn; a short name fills
        // only part of its run.
        const i32 stride = line.runs == &w->title[0][0] ? kStartupTitleGlyphs : kStartupNameGlyphs;
        PacketSprite* base = line.runs + 2 * b * stride;
        PacketSprite* shadow = base + stride;
        if (*line.shimmer < 70) prims_fade_in_shimmer((*line.shimmer)++, kShimmerClut, line.glyphs, base);
        if (f >= kFadeStart) {
            // A quarter sine from 128 down towards 0 over 40 frames: 128 at frame 150, 90 at frame
            // 170, 4 at frame 189.
            const i32 level = fixed_sin((kTitleEnd - f) * 1024 / 40) * 128 / 4096;
            set_run_grey(base, line.glyphs, level);
            // The shadow starts at the same 128 (153 - 25) but falls faster: it has 83 when the
            // base has 90, and is gone once the base reaches 21.
            set_run_grey(shadow, line.glyphs, std::max(0, level * 6 / 5 - 25));
        }
        // Each line has draw modes of its own: a packet linked twice in
        // one frame would close the chain into a loop.
        PacketDrawMode* modes = w->title_mode[line.index][b];
        WindowPanelBlock& clip = line.panel->block[b];
        const bool banded = line.panel->state == 1;
        // Since later additions are drawn first, these lines read backwards: p3, the additive
        // mode, the base, the subtractive mode, the shadow, then p4. The two clip packets must
        // enclose the line for the band to apply to it alone.
        if (banded) ot_add_packet(&g_front_ot[kEntry], &clip.p4);
        link_sprites(shadow, line.glyphs);
        ot_add_packet(&g_front_ot[kEntry], &modes[1]);
        link_sprites(base, line.glyphs);
        ot_add_packet(&g_front_ot[kEntry], &modes[0]);
        if (banded) ot_add_packet(&g_front_ot[kEntry], &clip.p3);
    }
}

// ---- The brackets ----------------------------------------------------------------

void startup_brackets_init(StartupWork* w) {
    // The negative start holds the bars back for 40 frames.
    w->bracket_counter = -40;
    w->brackets_open = 0;
    for (u32 bar = 0; bar < 2; ++bar)
        for (u32 b = 0; b < 2; ++b) {
            for (u32 k = 0; k < 3; ++k) {
                PacketSprite& s = w->bars[bar][b][k];
                init_sprite_packet(&s);
                set_word1(&s, 0x66u << 24);
                s.xy = {-88, 72};
                s.uv = {0, 112};
                // Sprite 0 is the bright bar, drawn additively; 1 and 2 are its dark copies, drawn
                // subtractively with another colour table.
                s.clut = k == 0 ? 0x50BD : 0x4BB0;
                s.wh = {224, 16};
            }
            init_draw_mode_packet(&w->bar_mode[bar][b][0], 0, 0, kAdditiveBarPage);
            init_draw_mode_packet(&w->bar_mode[bar][b][1], 0, 0, kSubtractiveBarPage);
        }
}

void startup_brackets_step(StartupWork* w) {
    const i32 f = w->frame;
    if (f >= kTitleEnd) return;
    const i32 c = w->bracket_counter++;
    if (c < 0) return;
    i32 o = 0, factor = 4096;
    bool place = true;
    if (f >= kFadeStart) {
        // The nested sine holds near full at first and drops late: s is 4096 at frame 150 and
        // still about 3670 at frame 170. The offset goes from 0 to -7, so the copies slide past
        // each other as they dim.
        const i32 s = fixed_sin(fixed_sin((kTitleEnd - f) * 1024 / 40) / 4);
        o = -(4096 - s) * 8 / 4096;
        factor = s;
    } else if (c <= 41) {
        // The entrance ends at c = 40, with the offset down from 12 to 0 and the factor up from 0
        // to 4096. Frame 41 repeats the final values so that the other buffer's packets get them
        // too; after that the packets are linked again unchanged.
        const i32 k = std::min(c, 40);
        const i32 s = fixed_sin(1024 * k / 40);
        o = (4096 - s) * 12 / 4096;
        factor = s;
    } else {
        place = false;
    }
    if (c == 40) w->brackets_open = 1;
    const u32 b = g_ot_buffer_index & 1;
    for (u32 bar = 0; bar < 2; ++bar) {
        PacketSprite* p = w->bars[bar][b];
        if (place) {
            // The bars are 16 high, so the second sits directly below the first.
            const i32 y = 16 * i32(bar);
            // Sprites 0 and 1 move against sprite 2: at offset 12 they stand at (-102, 58) and
            // (-75, 84), and they close in as the offset shrinks.
            p[0].xy = p[1].xy = {i16(-90 - o), i16(70 + y - o)};
            p[2].xy = {i16(o - 87), i16(72 + y + o)};
            const i32 level = ((g_packet_buffer_index & 1) ? 120 : 104) * factor / 4096;
            set_word1(&p[0], 0x66u << 24 | grey(level));
            set_word1(&p[1], 0x66u << 24 | grey(level / 4));
            set_word1(&p[2], 0x66u << 24 | grey(level / 4));
        }
        // Drawn in reverse of this order: the subtractive mode with the two dark copies, then the
        // additive mode with the bright bar over them.
        ot_add_packet(&g_front_ot[kEntry], &p[0]);
        ot_add_packet(&g_front_ot[kEntry], &w->bar_mode[bar][b][0]);
        ot_add_packet(&g_front_ot[kEntry], &p[1]);
        ot_add_packet(&g_front_ot[kEntry], &p[2]);
        ot_add_packet(&g_front_ot[kEntry], &w->bar_mode[bar][b][1]);
    }
}

// ---- The terminal ------------------------------------------------------------------

void startup_terminal_init(StartupWork* w) {
    static const TextWindowRect kRect = {-118, -64, 238, 128};
    w->terminal_counter = -60;
    // The log's phase: -1 while it runs, 0 when the task asks for the fade-out, 1 once the fade
    // has been started. The 0 lasts for one step, so the fade is started only once.
    w->typing = -1;
    // If the window cannot begin, this stays 0 and both the step and the close do nothing.
    w->terminal_open = u8(text_window_begin(&w->terminal, &kRect, 350, 6, 1, 5, 120, kWindowFastScroll,
                                            reinterpret_cast<const u8*>(g_startup_log)));
}

void startup_terminal_step(StartupWork* w) {
    if (!w->terminal_open) return;
    // The counter starts at -60, so the window first advances on frame 60.
    if (w->terminal_counter++ >= 0) text_window_step(&w->terminal);
    if (w->typing == 0) {
        text_window_fade_out_default(&w->terminal);
        w->typing = 1;
    }
}

void startup_terminal_close(StartupWork* w) {
    if (w->terminal_open) text_window_close(&w->terminal);
    // Clearing the flag makes a second close harmless.
    w->terminal_open = 0;
}

// ---- The backdrop ---------------------------------------------------------------------

void startup_backdrop_init(StartupWork* w) {
    w->backdrop_counter = 0;
    gouraud_panel_build(kVertices, kStartupTriangles, kTriangles, kStartupQuads, kQuads, kBackdropGreen[0],
                        kBackdropGreen[1], w->backdrop_triangles, w->backdrop_quads);
    for (u32 b = 0; b < 2; ++b) init_draw_mode_packet(&w->backdrop_mode[b], 0, 0, kBackdropPage);
}

void startup_backdrop_step(StartupWork* w) {
    const i32 f = w->frame;
    if (f >= kBackdropEnd) return;
    const i32 c = w->backdrop_counter++;
    const u32 green = kBackdropGreen[g_packet_buffer_index & 1];
    i32 xa, xb;
    u32 ca, cb;
    if (f >= kFadeStart) {
        const i32 j = f - kFadeStart;
        // The way out is the same sweep with the colours swapped: dark at xa follows green at xb
        // across the panel. Its wider span of 624 runs xb from -312 towards 312 in 60 frames.
        xa = fixed_sin(2048 * j / 60 - 1024) * 624 / 4096 - 312;
        xb = fixed_sin(fixed_sin(1024 * j / 60) / 4) * 624 / 4096 - 312;
        ca = 0;
        cb = green;
    } else {
        const i32 k = std::min(c, 60);
        // Both ends of the colour ramp travel right and meet at 280, well past the panel's edge at
        // 160. At k = 0 they are at -840 and -280; at k = 30 the dark end has reached 221 while
        // the green end is at -280, which gives a wide soft front.
        xa = fixed_sin(2048 * k / 60 - 1024) * 560 / 4096 - 280;
        xb = fixed_sin(fixed_sin(1024 * k / 60) / 4) * 560 / 4096 - 280;
        ca = green;
        cb = 0;
    }
    const u32 b = g_ot_buffer_index & 1;
    PacketG3* tris = &w->backdrop_triangles[b * kStartupTriangles];
    PacketG4* quads = &w->backdrop_quads[b * kStartupQuads];
    // Frame 61 repeats the final ramp for the other buffer. Until the fade starts, the packets
    // then keep their colours and are only linked again.
    if (f >= kFadeStart || c <= 61)
        gouraud_panel_ramp(kStartupVertices, kVertices, kStartupTriangles, kTriangles, kStartupQuads, kQuads, xa, ca,
                           xb, cb, tris, quads);
    for (i32 i = kStartupQuads - 1; i >= 0; --i) ot_add_packet(&g_front_ot[kEntry], &quads[i]);
    for (i32 i = kStartupTriangles - 1; i >= 0; --i) ot_add_packet(&g_front_ot[kEntry], &tris[i]);
    ot_add_packet(&g_front_ot[kEntry], &w->backdrop_mode[b]);
}

// ---- The task ---------------------------------------------------------------------------

void startup_task(void*, u32) {
    auto* w = static_cast<StartupWork*>(mem_alloc(sizeof(StartupWork)));
    if (!w) {
        task_kill(kTaskSelSelf);
        return;
    }
    static const ClutFadePair kPalettes[1] = {{kTitleClut, kShimmerClut}};
    // The title lines shimmer through kShimmerClut, so its palettes are built before any line is
    // stepped.
    clut_fade_build_list(kPalettes, 1);
    bool ended_before = false;
    for (i32 k = 0; k < kStartupWait; ++k) {
        task_wait(1);
        // A launch state already negative here cuts the wait and selects the short length for the
        // whole run.
        if (g_launch_state < 0) {
            ended_before = true;
            break;
        }
    }
    window_panels_init(w->panels, 2);
    startup_title_init(w);
    startup_brackets_init(w);
    startup_terminal_init(w);
    startup_backdrop_init(w);
    w->frame = 0;
    // Published only after every part has been set up, so a reader of g_startup finds complete
    // work.
    g_startup = w;
    i32 ended_at = -1;
    for (i32 n = 0; n < startup_length(ended_before, ended_at); ++n) {
        task_wait(1);
        const DrawEnvironment& env = g_draw_envs[g_draw_buffer & 1];
        w->clip = env.clip;
        const i16 offset[2] = {env.offset_x, env.offset_y};
        window_panel_draw(w->panels, 2, &w->clip, offset);
        startup_title_step(w);
        startup_brackets_step(w);
        startup_terminal_step(w);
        // The backdrop is stepped last, which puts its packets ahead of the title and bars in
        // their shared entry and so behind them on screen.
        startup_backdrop_step(w);
        ++w->frame;
        // Keeps the first pass on which the end was seen; a later value would push the shortened
        // length further out.
        if (!ended_before && ended_at < 0 && g_launch_state < 0) ended_at = n;
        // With fewer than 60 frames left the log is told to fade, which its step picks up on the
        // next pass. The length is taken afresh, so an end noticed just above counts at once.
        if (startup_length(ended_before, ended_at) - (n + 1) < 60 && w->typing < 0) w->typing = 0;
    }
    // The last frames' packets lie inside the work, so it has to stay allocated until they have
    // been drawn.
    task_wait(3);
    g_startup = nullptr;
    // The window is part of the work and must be closed before the memory goes.
    startup_terminal_close(w);
    mem_free(w);
    task_kill(kTaskSelSelf);
}
