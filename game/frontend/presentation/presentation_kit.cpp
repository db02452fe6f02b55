/*
 * Supplies sprites driven by scripts, a full-screen fade and a wire lattice that runs as a task. A
 * sprite is filled from a descriptor; stepping it runs two scripts, which change its position,
 * brightness and flags, and then draws the result. A fade is started with a mode and a length,
 * after which one step per frame advances and draws it. The lattice follows the camera or a shared
 * eye point until a global stop flag is set, and a record of its work and task lets a later
 * lattice free what a killed one left behind.
 */
#include "game/frontend/presentation/presentation_kit.h"

#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/scene/wire_grid.h"

namespace {

// The next operand word of the current step.
u32 operand(OpeningScriptCursor* c) {
    // Steps and operands share one stream of words. A step must read exactly its own operands, or
    // the runner would take a leftover operand for the next step.
    const u32 w = *c->script;
    c->script = c->script.get() + 1;
    return w;
}

// True on a step's first run, which reads its operands.
bool first_run(OpeningScriptCursor* c) {
    // The runner clears this flag when it fetches a step, so a step lasting several frames does
    // not read its operands twice.
    if (c->flags & kCursorOperandsRead) return false;
    c->flags |= kCursorOperandsRead;
    return true;
}

// A null step tells opening_script_run to fetch the next one within the same frame.
void finish(OpeningScriptCursor* c) { c->step = nullptr; }

inline constexpr i32 kFadeEntry = 4;

}  // namespace

// ---- Step scripts -----------------------------------------------------------

i32 opening_step_set(OpeningScriptCursor* c, OpeningSprite* s) {
    s->x = i16(operand(c));
    s->y = i16(operand(c));
    s->brightness = u8(operand(c));
    finish(c);
    return 0;
}

i32 opening_step_or_flags(OpeningScriptCursor* c, OpeningSprite* s) {
    s->flags |= u8(operand(c));
    finish(c);
    return 0;
}

// The operand is the mask of flags to keep, so clearing one flag takes its complement.
i32 opening_step_and_flags(OpeningScriptCursor* c, OpeningSprite* s) {
    s->flags &= u8(operand(c));
    finish(c);
    return 0;
}

// The bank is read in a statement of its own because C++ does not fix the order in which call
// arguments are evaluated.
i32 opening_step_sound(OpeningScriptCursor* c, OpeningSprite*) {
    const i32 bank = i32(operand(c));
    se_play(bank, i32(operand(c)));
    finish(c);
    return 0;
}

// An operand of n holds the script for n frames. With 1, the first run leaves 0 and waits and the
// second reaches -1 and finishes; 0 finishes at once.
i32 opening_step_wait(OpeningScriptCursor* c, OpeningSprite*) {
    if (first_run(c)) c->count = i16(operand(c));
    if (--c->count < 0) finish(c);
    return 0;
}

// The value is brightness in 8.8. From 128 up it no longer fits a positive i16, so it is read back
// as u16. Going from 0 to 128 in 16 frames gives a delta of 2048, or 8 levels per frame.
void brightness_ramp_begin(BrightnessRamp r, u8 brightness) {
    *r.value = i16(brightness * 256);
    // A length of 0 or less sets the target on the first run.
    *r.delta = *r.count > 0 ? i16((*r.target * 256 - i32(u16(*r.value))) / *r.count) : 0;
}

// Adds the delta for count runs, then one more run stores the exact target and returns true, which
// removes what the division rounded off. The addition may wrap at 16 bits: 0 to 255 in one frame
// has delta -256, and the value still reads back as 255.
bool brightness_ramp_run(BrightnessRamp r, u8* brightness) {
    if (--*r.count >= 0) {
        *r.value = i16(u16(*r.value) + *r.delta);
        *brightness = u8(u16(*r.value) >> 8);
        return false;
    }
    *brightness = *r.target;
    return true;
}

// Progress is kept in the cursor, so both scripts of a sprite can ramp or wait independently. The
// start value is the sprite's brightness when the step first runs.
i32 opening_step_ramp(OpeningScriptCursor* c, OpeningSprite* s) {
    const BrightnessRamp r{&c->value, &c->delta, &c->count, &c->target};
    if (first_run(c)) {
        c->target = u8(operand(c));
        c->count = i16(operand(c));
        brightness_ramp_begin(r, s->brightness);
    }
    if (brightness_ramp_run(r, &s->brightness)) finish(c);
    return 0;
}

// Runs steps until one needs another frame (0) or the script ends (1). A null script also gives 0,
// so its bit in opening_sprite_step stays set.
i32 opening_script_run(OpeningScriptCursor* c, OpeningSprite* s) {
    if (!c->script) return 0;
    for (;;) {
        if (!c->step) {
            // The closing 0 is not consumed, so later calls find it again and keep returning 1.
            const u32 word = *c->script;
            if (word == 0) return 1;
            c->step = Fn32<OpeningStep>::from_word(word);
            c->script = c->script.get() + 1;
            c->flags &= u8(~kCursorOperandsRead);
        }
        // A non-zero return asks for another run in the same frame. A step that has finished must
        // return 0, because its pointer is null by then.
        while (c->step(c, s) != 0) {
        }
        if (c->step) return 0;  // continues next frame
    }
}

void opening_sprite_init(OpeningSprite* s, const OpeningSpriteDescriptor* d, const OpeningImageRow* images) {
    sprite_pair_init(&s->pair, &images[d->image], d->sprite_flags, d->brightness, d->factor);
    // Clearing the cursors leaves no current step, so the first run fetches the first word of each
    // script.
    s->a = {};
    s->b = {};
    s->a.script = d->script_a;
    s->b.script = d->script_b;
    s->scale = d->scale;
    s->brightness = d->brightness;
    s->flags = 0;
    s->active = 1;
}

i32 opening_sprite_step(OpeningSprite* s) {
    if (!s->active) return 0;
    // Bit 0 stands for script A still running and bit 1 for script B. A runs first, so B wins when
    // both set the same field in a frame.
    const i32 a = opening_script_run(&s->a, s) ? 0 : 1;
    const i32 b = opening_script_run(&s->b, s) ? 0 : 2;
    presentation_sprite_draw(&s->pair, s->x, s->y, s->scale, s->brightness, s->flags);
    return a | b;
}

void presentation_sprite_draw(SpritePair* pair, i16 x, i16 y, i16 scale, u8 brightness, u8 flags) {
    pair->x = x;
    pair->y = y;
    // Scale is in 256ths and applies on buffer-0 frames: brightness 128 with scale 192 alternates
    // between 128 and 96, while 256 gives no flicker.
    pair->brightness = (g_packet_buffer_index & 1) ? brightness : u8(brightness * scale / 256);
    if (flags & kOpeningHidden)
        pair->flags |= kSpriteHidden;
    else
        pair->flags &= u16(~kSpriteHidden);
    sprite_pair_draw(pair);
}

// ---- The fade panel -----------------------------------------------------------

void fade_panel_set_mode(FadePanel* p, u32 buffer, u16 mode) {
    init_draw_mode_packet(&p->mode[buffer & 1], 0, 0, mode);
}

void fade_panel_init(FadePanel* p) {
    std::memset(p, 0, sizeof *p);
    p->state = kFadeOff;
    p->grey = 0xFFFF;
    p->intensity = 255;
    p->hold = 0;
    p->draw_mode = kFadeSubtractive;
    for (u32 b = 0; b < 2; ++b) {
        fade_panel_set_mode(p, b, kFadeSubtractive);
        PacketG4& q = p->quad[b];
        init_gouraud_quad_packet(&q);
        // The corners are relative to the drawing offset and cover 320 x 240 when that is the
        // screen centre.
        q.xy0 = {-160, -120};
        q.xy1 = {160, -120};
        q.xy2 = {-160, 120};
        q.xy3 = {160, 120};
    }
}

// The mode packet exists once per buffer, so two drawn frames are needed to replace both. Grey and
// frame are left for the first advance to reset.
void fade_panel_start(FadePanel* p, u8 state, u16 mode, i32 frames) {
    p->state = state;
    p->draw_mode = mode;
    p->pending_mode_frames = 2;
    p->intensity = 255;
    p->length = i16(frames);
}

// State 10 raises the level and 20 lowers it. Subtracting a rising level darkens the picture,
// subtracting a falling one brings it back, and adding a rising one turns it white.
void fade_panel_start_out(FadePanel* p, i32 frames) { fade_panel_start(p, 10, kFadeSubtractive, frames); }
void fade_panel_start_in(FadePanel* p, i32 frames) { fade_panel_start(p, 20, kFadeSubtractive, frames); }
void fade_panel_start_white(FadePanel* p, i32 frames) { fade_panel_start(p, 10, kFadeAdditive, frames); }

bool fade_panel_advance(FadePanel* p) {
    // A length of 0 or less is taken as one frame.
    const i32 n = p->length > 0 ? p->length : 1;
    switch (p->state) {
    case 10:
        p->grey = 0;
        p->frame = 0;
        p->state = 11;
        [[fallthrough]];
    case 11:
        // The level sits in the high byte: a full sine of 4096 * 255 >> 4 is 0xFF00, level 255;
        // halfway it is 180. The frame stops at n, so the finished fade keeps drawing at full
        // level until another is started.
        p->grey = u16((fixed_sin(p->frame * 1024 / n) * p->intensity >> 4) & 0xFF00);
        if (p->frame < n) ++p->frame;
        break;
    case 20:
        p->grey = 0xFFFF;
        p->frame = 0;
        p->state = 21;
        [[fallthrough]];
    case 21:
        // The same curve falling from 255 to 0. The panel is drawn once at 0 and then switches
        // off, unless hold keeps the state alive.
        p->grey = u16((fixed_cos(p->frame * 1024 / n) * p->intensity >> 4) & 0xFF00);
        if (p->frame < n)
            ++p->frame;
        else if (p->hold == 0)
            p->state = kFadeOff;
        break;
    default:
        return false;
    }
    return true;
}

void fade_panel_draw(FadePanel* p, u32 code) {
    const u32 b = g_ot_buffer_index & 1;
    if (p->pending_mode_frames > 0) {
        fade_panel_set_mode(p, b, p->draw_mode);
        --p->pending_mode_frames;
    }
    const u32 level = p->grey >> 8;
    const u32 rgb = level | level << 8 | level << 16;
    PacketG4& q = p->quad[b];
    set_word1(&q, code << 24 | rgb);
    set_rgb(&q.rgb1, rgb);
    set_rgb(&q.rgb2, rgb);
    set_rgb(&q.rgb3, rgb);
    // The quad is linked before its mode, so the mode is drawn first and sets the blend.
    ot_add_packet(&g_front_ot[kFadeEntry], &q);
    ot_add_packet(&g_front_ot[kFadeEntry], &p->mode[b]);
}

void fade_panel_step(FadePanel* p) {
    if (fade_panel_advance(p)) fade_panel_draw(p, kFadeQuadCode);
}

// ---- The lattice ---------------------------------------------------------------

u8 g_lattice_stop;
i32 g_lattice_eye[3];

// Rises from 0 at k = 0 to 4096 at k = n, slowly at first: halfway it is 1200. A length of 0 or
// less counts as 1 to avoid dividing by zero.
i32 lattice_grow(i32 k, i32 n) { return 4096 - fixed_cos(1024 * k / (n > 0 ? n : 1)); }

// Repeats after 48 frames: 4096 at k = 0, down to 0 at 24 and up again by 48.
i32 lattice_pulse(i32 k) {
    const i32 p = k % 48, q = k % 24;
    const i32 w = (p < 24 ? 24 - q : q) * 1024 / 24;
    return 4096 - fixed_cos(w);
}

namespace {
inline constexpr i32 kLatticeEntry = 4095;
inline constexpr i32 kLatticeFrontEntry = 1;
inline constexpr i32 kPulseFrom = 420;
constexpr u8 kLatticeGreen[3] = {8, 112, 32};
constexpr u8 kLatticeDim[3] = {4, 56, 16};
constexpr u8 kLatticeRed[3] = {112, 0, 0};
constexpr LatticeLook kGreenLook{20, kLatticeGreen, kGridWidth, kLatticeFollowsCamera};
constexpr LatticeLook kDimLook{1, kLatticeDim, kGridWidth, kLatticeFollowsCamera};
constexpr LatticeLook kEndingLook{1, kLatticeGreen, kEndingLatticeWidth, kLatticeFollowsEyePoint};

u32 colour_word(const u8 c[3]) { return u32(c[0]) | u32(c[1]) << 8 | u32(c[2]) << 16; }

// The running lattice's work and its task, so that the work of a lattice
// whose task was killed can be freed.
struct LatticeOwner {
    GridContext* work;
    TaskSlot* slot;
};
LatticeOwner g_lattice_owner;

// Must list the task bodies that call lattice_run. One left out would have its work freed by the
// next lattice while still running.
bool is_lattice_body(u32 entry) {
    return entry == fn_addr32(&lattice_task_green) || entry == fn_addr32(&lattice_task_dim) ||
           entry == fn_addr32(&ending_lattice_task);
}

// The eye vector the lattice centres on, before the camera's rotation.
LongVector lattice_eye(const LatticeLook& look) {
    if (look.follow == kLatticeFollowsEyePoint)
        return {g_lattice_eye[0] * -12, g_lattice_eye[1] * -12, g_lattice_eye[2] * -12};
    const CameraState& cam = g_camera_state;
    return {cam.eye_offset_x_gu, cam.eye_height * -30, cam.eye_depth * -20};
}

}  // namespace

void lattice_release_leftovers() {
    LatticeOwner& o = g_lattice_owner;
    if (!o.work) return;
    // Still running: it frees its own work when it sees the stop request.
    const u32 arg = o.slot ? o.slot->start_arg : 0;
    // The slot may have passed to another task since, so use, task id and body must all match
    // before the work counts as owned by a living lattice.
    if (o.slot && (o.slot->flags & kTaskInUse) && o.slot->task_id == kTaskCallScene && is_lattice_body(arg)) return;
    mem_free(o.work);
    o = {};
}

// The colour is read again while the lattice runs, so the array behind it must stay valid until
// the task ends.
void lattice_task(i32 n, const u8 colour[3]) { lattice_run({n, colour, kGridWidth, kLatticeFollowsCamera}); }

void lattice_run(const LatticeLook& look) {
    // Has to come before the owner record is overwritten, which would lose the pointer to a killed
    // lattice's work.
    lattice_release_leftovers();
    auto* g = static_cast<GridContext*>(mem_alloc(sizeof(GridContext)));
    if (!g) {
        task_kill(kTaskSelSelf);
        return;
    }
    // Recorded before the first wait, so the work can be found even if the task is killed early
    // on.
    g_lattice_owner = {g, task_current_slot()};
    grid_lines_init(g);
    g->width = look.width;
    g->radius = look.follow == kLatticeFollowsEyePoint ? 2 * look.width / 3 : kGridFadeRadius;
    g->colour = colour_word(look.colour);
    g->scroll[0] = g->scroll[1] = g->scroll[2] = 0;
    g_lattice_stop = 0;
    const bool ending = look.follow == kLatticeFollowsEyePoint;
    for (i32 k = 0;; ++k) {
        // Waiting ahead of the test means a stop requested during the wait takes effect before
        // anything more is drawn.
        task_wait(1);
        if (g_lattice_stop) break;
        // The end is included so that f reaches 4096, full colour and a radius of two thirds of
        // the width. At k = 0 both are 0, replacing the starting radius set above.
        if (k <= look.grow) {
            const i32 f = lattice_grow(k, look.grow);
            u8 c[3];
            colour_blend_saturated(look.colour, look.colour, 0, i16(f), c);
            g->colour = colour_word(c);
            g->radius = (2 * g->width / 3) * f / 4096;
        }
        // f is the weight of red. k is not restarted at 420, so the pulse enters at 420 % 48 = 36,
        // with f at 1200 and rising.
        if (ending && k >= kPulseFrom) {
            const i32 f = lattice_pulse(k);
            u8 c[3];
            colour_blend_saturated(look.colour, kLatticeRed, i16(4096 - f), i16(f), c);
            g->colour = colour_word(c);
        }
        const LongVector eye = lattice_eye(look);
        LongVector r;
        apply_matrix_long(&g_camera_rotation, &eye, &r);
        const LongVector centre{r.x + g_camera_rotation.t[0], r.y + g_camera_rotation.t[1],
                                r.z + g_camera_rotation.t[2]};
        // The matrix's translation is added before its rotation, so the sum must be formed first
        // and the rotated result becomes the translation.
        const LongVector at{centre.x + g_world_eye_matrix.t[0], centre.y + g_world_eye_matrix.t[1],
                            centre.z + g_world_eye_matrix.t[2]};
        LongVector t;
        apply_matrix_long(&g_world_eye_matrix, &at, &t);
        set_translation_vector(t);
        const i32 cell = g->width / 6;
        // Scroll is taken from the centre before the view matrix is applied, so turning the view
        // alone does not shift the lines.
        g->scroll[0] = grid_scroll(centre.x, cell);
        g->scroll[1] = grid_scroll(centre.y, cell);
        g->scroll[2] = grid_scroll(centre.z, cell);
        grid_draw(g, ending && g_frame_parity == 0 ? kLatticeFrontEntry : kLatticeEntry);
    }
    task_wait(2);
    mem_free(g);
    // A newer lattice may have recorded itself during the wait; its entry must then stay.
    if (g_lattice_owner.work == g) g_lattice_owner = {};
    task_kill(kTaskSelSelf);
}

void lattice_task_green(void*, u32) { lattice_run(kGreenLook); }
void lattice_task_dim(void*, u32) { lattice_run(kDimLook); }
void ending_lattice_task(void*, u32) { lattice_run(kEndingLook); }
