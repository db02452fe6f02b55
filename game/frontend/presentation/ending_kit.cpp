/*
 * Runs the moving parts that ending screens are built from and records which screen owns its work
 * area. A sprite's two scripts change its position, brightness and flags, and the draw that ends
 * the same call uses the result. The letterbox writes g_picture_area and the fade panel reads it,
 * so the letterbox has to be stepped first for the panel to follow the bars without a frame's lag.
 * For each piece the init call comes before the start and step calls.
 */
#include "game/frontend/presentation/ending_kit.h"
#include "game/render/step_script_words.h"

#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/packet_words.h"
#include "game/scene/background.h"

namespace {

EndingSprite* owner(void* sprite) { return static_cast<EndingSprite*>(sprite); }
// Works because the cursor is the first member of EndingScriptCursor. A step that keeps locals
// must not be run on a bare StepScriptCursor, or it would write past its end.
EndingScriptCursor* locals(StepScriptCursor* c) { return reinterpret_cast<EndingScriptCursor*>(c); }

void cursor_start(EndingScriptCursor* c, Fn32<StepFunction>* script) {
    *c = {};
    c->cursor.script = script;
}

// The sine moves: run k = 1 .. n puts the coordinate at its start plus
// a x sin(angle x k / n) / 4096; run n + 1 finishes.
void sine_move(StepScriptCursor* c, i16* coordinate, i32 angle) {
    EndingScriptCursor* l = locals(c);
    if (step_first_frame(c)) {
        l->amplitude = i16(step_operand(c));
        l->frames = i16(step_operand(c));
        l->start = *coordinate;
        l->count = 0;
    }
    // Tested before the division, so a frame count of zero or less ends the step without moving
    // the sprite. The finishing run writes nothing and leaves the coordinate where run n put it.
    if (++l->count > l->frames || l->frames <= 0) {
        step_end(c);
        return;
    }
    *coordinate = i16(l->start + l->amplitude * fixed_sin(angle * l->count / l->frames) / 4096);
}

}  // namespace

// ---- Steps ---------------------------------------------------------------------------

i32 ending_step_set(StepScriptCursor* c, void* sprite) {
    EndingSprite* s = owner(sprite);
    s->x = i16(step_operand(c));
    s->y = i16(step_operand(c));
    s->brightness = u8(step_operand(c));
    step_end(c);
    return 0;
}

i32 ending_step_or_flags(StepScriptCursor* c, void* sprite) {
    owner(sprite)->flags |= u8(step_operand(c));
    step_end(c);
    return 0;
}

i32 ending_step_and_flags(StepScriptCursor* c, void* sprite) {
    // The mask names the bits to keep: 0xFE clears bit 0 and so shows a hidden sprite again.
    owner(sprite)->flags &= u8(step_operand(c));
    step_end(c);
    return 0;
}

i32 ending_step_or_sprite_flags(StepScriptCursor* c, void* sprite) {
    owner(sprite)->pair.flags |= u16(step_operand(c));
    step_end(c);
    return 0;
}

i32 ending_step_and_sprite_flags(StepScriptCursor* c, void* sprite) {
    owner(sprite)->pair.flags &= u16(step_operand(c));
    step_end(c);
    return 0;
}

i32 ending_step_script_b(StepScriptCursor* c, void* sprite) {
    const auto script = Ptr32<Fn32<StepFunction>>::from_word(u32(step_operand(c)));
    step_end(c);
    EndingSprite* s = owner(sprite);
    if (c == &s->b.cursor) {
        // Restarting the cursor that runs this step: the runner goes on with
        // the new script in the same frame.
        c->script = script;
        c->flags = 0;
    } else {
        // When script A runs this step, the new script B starts in the same frame, because
        // ending_sprite_step runs B after A.
        cursor_start(&s->b, script.get());
    }
    return 0;
}

i32 ending_step_sine_y(StepScriptCursor* c, void* sprite) {
    // 1,024 is a quarter turn, so the last run reaches the full amplitude: with 40 over 10 frames,
    // run 5 is 28 pixels out and run 10 is 40.
    sine_move(c, &owner(sprite)->y, 1024);
    return 0;
}

i32 ending_step_sine_x(StepScriptCursor* c, void* sprite) {
    // 992 is just short of a quarter turn, so an amplitude of 100 ends 99 pixels out.
    sine_move(c, &owner(sprite)->x, 992);
    return 0;
}

i32 ending_step_ramp(StepScriptCursor* c, void* sprite) {
    EndingSprite* s = owner(sprite);
    EndingScriptCursor* l = locals(c);
    // The ramp helpers take a pointer to a 16-bit count, while the cursor's shared count has 32
    // bits. The local copy has to be written back after each run, or the count would be lost
    // between frames.
    i16 count = i16(l->count);
    const BrightnessRamp r{&l->value, &l->delta, &count, &l->target};
    if (step_first_frame(c)) {
        l->target = u8(step_operand(c));
        count = i16(step_operand(c));
        brightness_ramp_begin(r, s->brightness);
    }
    const bool done = brightness_ramp_run(r, &s->brightness);
    l->count = count;
    if (done) step_end(c);
    return 0;
}

// ---- Sprites ---------------------------------------------------------------------------

void ending_sprite_init_from(EndingSprite* s, const EndingSpriteRow* row, const SpriteImage* images) {
    sprite_pair_init(&s->pair, &images[row->image], row->sprite_flags, row->brightness, row->factor);
    cursor_start(&s->a, row->script_a.get());
    cursor_start(&s->b, row->script_b.get());
    s->x = s->y = 0;
    s->scale = row->scale;
    s->brightness = row->brightness;
    s->flags = 0;
    s->active = 0;
}

void ending_sprite_init(EndingSprite* s, i32 row) {
    if (row < 0 || row >= kEndingRowsA) row = 0;
    ending_sprite_init_from(s, &g_ending_rows_a[row], g_ending_images_a);
}

void ending_sprite_init_b(EndingSprite* s, i32 row) {
    if (row < 0 || row >= kEndingRowsB) row = 0;
    const EndingSpriteRow& r = g_ending_rows_b[row];
    ending_sprite_init_from(s, &r, g_ending_images_b);
    // Comes after the common init, since it overrides the colour table of the second pass.
    if (r.sprite_flags & kEndingWhiteSecondPass)
        for (auto& buffer : s->pair.entry) buffer[1].sprite.clut = kEndingClutWhite;
}

void ending_sprite_show(EndingSprite* s) { s->active = 1; }
void ending_sprite_restart_a(EndingSprite* s, Fn32<StepFunction>* script) { cursor_start(&s->a, script); }
void ending_sprite_hide(EndingSprite* s) { s->active = 0; }

// Returns 3 while both scripts run, 2 when only B is left and 0 when both have ended. An inactive
// sprite also returns 0, with its scripts paused, so the result alone does not tell the two cases
// apart.
i32 ending_sprite_step(EndingSprite* s) {
    if (!s->active) return 0;
    const i32 a = step_script_run_copy2(&s->a.cursor, s) ? 0 : 1;
    const i32 b = step_script_run_copy2(&s->b.cursor, s) ? 0 : 2;
    presentation_sprite_draw(&s->pair, s->x, s->y, s->scale, s->brightness, s->flags);
    return a | b;
}

// ---- The fade panel ----------------------------------------------------------------------

PictureArea g_picture_area = {-120, 120, 240};

void ending_fade_init(FadePanel* p) { fade_panel_init(p); }

void ending_fade_start_out(FadePanel* p, i32 n) { fade_panel_start(p, 10, kFadeSubtractive, n); }
void ending_fade_start_in(FadePanel* p, i32 n) { fade_panel_start(p, 20, kFadeSubtractive, n); }
void ending_fade_start_white_in(FadePanel* p, i32 n) { fade_panel_start(p, 20, kFadeAdditive, n); }
void ending_fade_hold(FadePanel* p) { p->state = kEndingFadeHold; }
void ending_fade_from_white(FadePanel* p) { p->state = kEndingFadeFromWhite; }
void ending_fade_off(FadePanel* p) { p->state = kFadeOff; }

void ending_fade_step(FadePanel* p) {
    u32 code = kFadeQuadCode;
    switch (p->state) {
    case kFadeOff:
        return;
    case kEndingFadeHold:
        code = kFadeQuadOpaqueCode;
        break;
    case kEndingFadeFromWhite:
        // The fall takes 60 drawn frames: 65,535 - 60 x 1,092 leaves 15, less than one step, and
        // from then on the panel is not drawn although its state stays 2. The first drawn frame is
        // already one step below full white.
        p->grey = 0xFFFF;
        p->state = 2;
        [[fallthrough]];
    case 2:
        if (p->grey < kEndingWhiteStep) return;
        p->grey = u16(p->grey - kEndingWhiteStep);
        code = kFadeQuadOpaqueCode;
        break;
    default:
        if (!fade_panel_advance(p)) return;
        break;
    }
    for (PacketG4& q : p->quad) {
        q.xy0 = {-160, g_picture_area.top};
        q.xy1 = {160, g_picture_area.top};
        q.xy2 = {-160, g_picture_area.bottom};
        q.xy3 = {160, g_picture_area.bottom};
    }
    fade_panel_draw(p, code);
}

// ---- The letterbox -------------------------------------------------------------------------

namespace {

inline constexpr i32 kLetterboxEntry = 4;
inline constexpr i16 kFixedEdge = 104;

void area_set(i16 top, i16 bottom) { g_picture_area = {top, bottom, i16(bottom - top)}; }

void letterbox_draw(Letterbox* box, bool strips, bool bars) {
    const u32 b = g_ot_buffer_index & 1;
    PacketTag* entry = &g_front_ot[kLetterboxEntry];
    if (strips) {
        PacketG4* s = box->strips[b];
        s[0].xy0 = {-160, box->top_edge}, s[0].xy1 = {160, box->top_edge};
        s[0].xy2 = {-160, g_picture_area.top}, s[0].xy3 = {160, g_picture_area.top};
        s[1].xy0 = {-160, box->bottom_edge}, s[1].xy1 = {160, box->bottom_edge};
        s[1].xy2 = {-160, g_picture_area.bottom}, s[1].xy3 = {160, g_picture_area.bottom};
        ot_add_packet(entry, &s[0]);
        ot_add_packet(entry, &s[1]);
        // Added after the strips because packets of one ordering-table entry are drawn last-added
        // first, and the blend mode has to be set before the strips are drawn.
        ot_add_packet(entry, &box->mode[b]);
    }
    if (!bars) return;
    PacketTile* t = box->bars[b];
    t[0].xy = {-160, -120};
    t[0].wh = {320, i16(box->top_edge + 120)};
    t[1].xy = {-160, box->bottom_edge};
    t[1].wh = {320, i16(120 - box->bottom_edge)};
    ot_add_packet(entry, &t[0]);
    ot_add_packet(entry, &t[1]);
}

}  // namespace

// A quarter sine, fast at first: step 0 gives 0, step 10 gives 6, step 20 gives 11 and step 39
// gives 15.
i32 letterbox_bar(i32 c) { return fixed_sin(1024 * c / kLetterboxSteps) >> 8; }

void letterbox_init(Letterbox* box) {
    std::memset(box, 0, sizeof *box);
    box->top_edge = -120;
    box->bottom_edge = 120;
    for (u32 b = 0; b < 2; ++b) {
        init_draw_mode_packet(&box->mode[b], 0, 0, kFadeSubtractive);
        for (i32 k = 0; k < 2; ++k) {
            init_tile_packet(&box->bars[b][k]);
            // The colour shares its word with the packet code, so the code that the init call set
            // is put back into the top byte.
            set_word1(&box->bars[b][k], u32(box->bars[b][k].code) << 24 | grey(1));
            PacketG4& s = box->strips[b][k];
            init_gouraud_quad_packet(&s);
            // White (full subtraction) at the bar, black at the bound.
            set_word1(&s, u32(kFadeQuadCode) << 24 | grey(255));
            set_rgb(&s.rgb1, grey(255));
            set_rgb(&s.rgb2, 0);
            set_rgb(&s.rgb3, 0);
        }
    }
    area_set(-120, 120);
}

// Leaves g_picture_area alone; the first step sets it to -120 and 120, as letterbox_bar(0) is 0.
void letterbox_start(Letterbox* box) {
    box->active = 1;
    box->fixed = 0;
    box->counter1 = box->counter2 = 0;
    box->top_edge = -120;
    box->bottom_edge = 120;
}

// The picture bounds close over frames 1 to 40 and the solid bars follow over frames 20 to 59,
// with the shaded strips filling the gap between them. From frame 60 both stand at 15 pixels and
// the strips are no longer drawn.
void letterbox_step(Letterbox* box) {
    if (!box->active) return;
    if (box->fixed) {
        letterbox_draw(box, false, true);
        return;
    }
    bool moving = false;
    if (box->counter1 < kLetterboxSteps) {
        const i16 d = i16(letterbox_bar(box->counter1++));
        area_set(i16(d - 120), i16(120 - d));
        moving = true;
    }
    // The bars, and the second counter, from the first counter's 20th frame.
    const bool bars = box->counter1 >= kLetterboxSecondFrom;
    if (bars && box->counter2 < kLetterboxSteps) {
        const i16 d = i16(letterbox_bar(box->counter2++));
        box->top_edge = i16(d - 120);
        box->bottom_edge = i16(120 - d);
        moving = true;
    }
    letterbox_draw(box, moving, bars);
}

void letterbox_open_full(Letterbox* box) {
    box->active = 0;
    box->top_edge = -120;
    box->bottom_edge = 120;
    area_set(-120, 120);
}

void letterbox_fix(Letterbox* box) {
    box->active = 1;
    box->fixed = 1;
    box->counter1 = box->counter2 = kLetterboxSteps;
    box->top_edge = -kFixedEdge;
    box->bottom_edge = kFixedEdge;
    area_set(-kFixedEdge, kFixedEdge);
}

// ---- The running screen ----------------------------------------------------------------------

namespace {
struct RunningScreen {
    Ptr32<u8> work;
    EndingRelease* release;
};
RunningScreen g_running_screen;
}  // namespace

void ending_screen_begin(void* work, EndingRelease* release) { g_running_screen = {static_cast<u8*>(work), release}; }

// Has to come before the screen frees its work, or a later ending_screen_release would free the
// same block again.
void ending_screen_end() { g_running_screen = {}; }

void* ending_screen_work() { return g_running_screen.work.get(); }

void ending_screen_release() {
    // The background effects the screen started were killed with it.
    bg_release_leftovers();
    const RunningScreen s = g_running_screen;
    // The record is cleared before the work is freed, so a second call finds nothing to free.
    g_running_screen = {};
    if (!s.work) return;
    // The callback still reads the work area and must leave the block itself to the mem_free
    // below.
    if (s.release) s.release(s.work.get());
    mem_free(s.work.get());
}
