/*
 * Covers the picture with tiles, gradient quads, shifted lines or bands of colour, and eases the
 * camera pitch. A start call claims a free slot and stores a set-up state; the transition task
 * runs it, and the set-up normally builds packets for both buffers and installs a per-frame state.
 * No slot can be claimed until that task has published them. The ground bands, the white flash and
 * the pitch ease get tasks of their own, and the first two report progress through g_band_flag.
 * The raster wave keeps no phase: its caller passes it.
 */
#include "game/draw2d/transition.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/task.h"
#include "game/runtime/shared_states.h"

Ptr32<TransitionSlot> g_transition_slots;
u8 g_band_flag = 0;

const u16 g_pitch_presets[kPitchPresetCount] = {268, 285, 410, 421, 421, 342, 421, 268, 285};

namespace {

constexpr u32 kWhite = 0x00FFFFFF, kBlack = 0x00000000, kRed = 0x000000FF;
constexpr u32 kSemi = 0x02000000;

constexpr FlashRow kFlash0[] = {{kWhite, 0}, {kBlack, 0}};
// Four opaque frames come first, then additive greys that drop and partly recover by turns (0x88,
// 0x70, 0x78, 0x60), so the glow flickers as it dies.
constexpr FlashRow kFlash1[] = {
    {kWhite, 0},
    {kBlack, 0},
    {kWhite, 0},
    {kRed, 0},
    {kSemi | grey(0x88), 0x20},
    {kSemi | grey(0x70), 0x20},
    {kSemi | grey(0x78), 0x20},
    {kSemi | grey(0x60), 0x20},
    {kSemi | grey(0x68), 0x20},
    {kSemi | grey(0x50), 0x20},
    {kSemi | grey(0x58), 0x20},
    {kSemi | grey(0x40), 0x20},
    {kSemi | grey(0x48), 0x20},
    {kSemi | grey(0x30), 0x20},
    {kSemi | grey(0x38), 0x20},
    {kSemi | grey(0x20), 0x20},
    {kSemi | grey(0x28), 0x20},
    {kSemi | grey(0x10), 0x20},
    {kSemi | grey(0x18), 0x20},
    {kSemi | grey(0x0C), 0x20},
    {kSemi | grey(0x14), 0x20},
    {kSemi | grey(0x08), 0x20},
    {kSemi | grey(0x10), 0x20},
    {kSemi | grey(0x05), 0x20},
    {kSemi | grey(0x0D), 0x20},
    {kSemi | grey(0x02), 0x20},
    {kSemi | grey(0x08), 0x20},
};
constexpr FlashRow kFlash2[] = {{kWhite, 0}, {kWhite, 0}, {kBlack, 0}, {kBlack, 0}};
static_assert(std::size(kFlash1) == 27);

// The clip size of the current draw environment (320 x 240 before any).
void clip_size(i32* w, i32* h) {
    const DrawEnvironment* env = g_current_draw_env;
    *w = env ? env->clip.w : 320;
    *h = env ? env->clip.h : 240;
}

PacketTag* layer_entry(u8 layer) {
    switch (layer) {
        case 0: return &g_top_ot[2];
        case 1: return &g_top_ot[5];
        case 2: return &g_front_ot[5];
        default: return nullptr;
    }
}

TransitionSlot* as_slot(void* p) { return static_cast<TransitionSlot*>(p); }
// Used as a divisor, so a length of zero or less counts as 1; next_frame compares the raw length
// and ends such a slot after one frame.
i32 length_of(const TransitionSlot* s) { return std::max<i32>(s->length, 1); }

// Counts the frame; at the length the slot finishes. Returns 0.
i32 next_frame(TransitionSlot* s) {
    // Length 30 draws t = 0 to 29, so a fade's last frame stops just short of the full quarter
    // turn.
    s->t = u16(s->t + 1);
    if (s->t >= s->length) return transition_finish(s);
    return 0;
}

// ---- Fades and flashes (a tile) --------------------------------------------

void build_tiles(TransitionSlot* s, u32 mode_word) {
    i32 w, h;
    clip_size(&w, &h);
    for (TransitionBlock& b : s->block) {
        b.fade.mode[1] = mode_word;
        PacketTile* tile = init_tile_packet(&b.fade.tile);
        tile->xy = {i16(-w / 2), i16(-h / 2)};
        tile->wh = {i16(w), i16(h)};
    }
}

void link_tile(TransitionSlot* s, TransitionBlock& b) {
    if (PacketTag* entry = layer_entry(s->layer)) ot_link_pair(entry, &b);
}

i32 fade_frame(void* p, bool cosine) {
    TransitionSlot* s = as_slot(p);
    TransitionBlock& b = s->block[g_ot_buffer_index & 1];
    const i32 angle = (i32(s->t) * 1024 / length_of(s)) & 4095;
    const i32 v = (cosine ? fixed_cos(angle) : fixed_sin(angle)) * 255 / 4096;
    // v is at most 255, so the subtraction borrows nothing from one byte to the next: v = 0 gives
    // white and v = 255 gives 0x62000000. The sine therefore takes the tile from white to black
    // and the cosine from black to white.
    set_word1(&b.fade.tile, 0x62FFFFFFu - u32(v) * 0x010101u);
    link_tile(s, b);
    return next_frame(s);
}
i32 fade_frame_sine(void* s) { return fade_frame(s, false); }
i32 fade_frame_cosine(void* s) { return fade_frame(s, true); }

i32 setup_fade(void* p) {
    TransitionSlot* s = as_slot(p);
    // Types 2 and 3 add the tile to the picture, types 0 and 1 subtract it. Subtracting a white
    // tile gives black, so type 0 uncovers the picture from black and type 1 hides it; 2 and 3 do
    // the same with white.
    const bool white = s->type >= 2;
    build_tiles(s, white ? 0xE100043Au : 0xE100045Au);
    s->state = (s->type & 1) ? fade_frame_cosine : fade_frame_sine;
    return 1;
}

i32 flash_frame(void* p) {
    TransitionSlot* s = as_slot(p);
    TransitionBlock& b = s->block[g_ot_buffer_index & 1];
    const FlashRow& row = s->sequence[s->t];
    set_word1(&b.fade.tile, row.colour | 0x60000000u);
    b.fade.mode[1] = (row.blend & 0x9E5u) | 0xE100041Au;
    link_tile(s, b);
    return next_frame(s);
}

i32 setup_flash(void* p) {
    TransitionSlot* s = as_slot(p);
    // For a flash the frames argument is a sequence index. It stays in requested_frames, where
    // transition_start_unique compares it, while length becomes the row count, 27 for index 1.
    if (s->requested_frames < 0 || s->requested_frames > 2) {
        s->state = nullptr;  // no such sequence: freed at once
        return 0;
    }
    const FlashSequence& q = g_flash_sequences[s->requested_frames];
    s->sequence = q.rows;
    s->length = i16(q.frames);
    build_tiles(s, 0xE100041Au);
    s->state = flash_frame;
    return 1;
}

// ---- Gradient wipes (a gouraud quad) ----------------------------------------

void write_quad_colours(PacketG4* q, const u32 c[4]) {
    set_word1(q, c[0] | 0x3A000000u);
    set_rgb(&q->rgb1, c[1]);
    set_rgb(&q->rgb2, c[2]);
    set_rgb(&q->rgb3, c[3]);
}

i32 wipe_frame(void* p) {
    TransitionSlot* s = as_slot(p);
    QuadBlock& b = s->block[g_ot_buffer_index & 1].wipe;
    const i32 len = length_of(s), t = s->t;
    i32 a, base;
    i32 steps[4];
    // Type 4 lowers the strength a from 4096 toward 0 and type 5 raises it from 0, so one clears
    // the quad from the picture and the other builds it up. In both, base falls by up to three
    // quarters of a turn, which makes the shading travel across the corners.
    if (s->type == 4) {
        a = 4096 - fixed_cos(((len - t) * 4096 / (4 * len)) & 4095);
        base = -(t * 0x3000 / (4 * len));
        steps[0] = 0x800, steps[1] = 0xC00, steps[2] = 0x1000, steps[3] = 0x1400;
    } else {
        a = 4096 - fixed_cos((t * 4096 / (4 * len)) & 4095);
        base = t * -0x3000 / (4 * len);
        steps[0] = 0, steps[1] = 0x400, steps[2] = 0x800, steps[3] = 0xC00;
    }
    u32 c[4];
    for (int i = 0; i < 4; ++i) c[i] = transition_ramp_colour(a, base + steps[i]);
    write_quad_colours(&b.quad, c);
    if (PacketTag* entry = layer_entry(s->layer)) ot_link_triple(entry, &b);
    return next_frame(s);
}

i32 setup_wipe(void* p) {
    TransitionSlot* s = as_slot(p);
    i32 w, h;
    clip_size(&w, &h);
    for (TransitionBlock& tb : s->block) {
        QuadBlock& b = tb.wipe;
        b.mode[1] = 0xE100065Au;
        PacketG4* q = init_gouraud_quad_packet(&b.quad);
        q->xy0 = {i16(-w / 2), i16(-h / 2)};
        q->xy1 = {i16(w / 2), i16(-h / 2)};
        q->xy2 = {i16(-w / 2), i16(h / 2)};
        q->xy3 = {i16(w / 2), i16(h / 2)};
        set_draw_mode_prim(b.closing, 0x1A);
    }
    s->state = wipe_frame;
    return 1;
}

}  // namespace

// Order matters: the set-ups read the type again, taking bit 0 as sine or cosine, 2 and up as
// white, and 4 as the wipe that clears.
TransitionState* const g_transition_types[kTransitionTypeCount] = {
    setup_fade, setup_fade, setup_fade, setup_fade, setup_wipe, setup_wipe, setup_flash,
};

const FlashSequence g_flash_sequences[3] = {
    {i32(std::size(kFlash0)), kFlash0},
    {i32(std::size(kFlash1)), kFlash1},
    {i32(std::size(kFlash2)), kFlash2},
};

u32 transition_ramp_colour(i32 a, i32 angle) {
    // With a = 0 the sum is at most 0, giving black; with a = 4096 it is at least 512, giving
    // white. In between, red and blue fill first: a = 2560 with sine 0 gives 352, so they hold 255
    // and green gets the 96 above 256.
    const i32 u = fixed_sin(angle & 4095) * 128 / 4096 - 128 + a * 768 / 4096;
    const u32 c = u32(std::clamp(u, 0, 255));
    const u32 green = u >= 256 ? u32(std::clamp(u - 256, 0, 255)) : 0;
    return c | green << 8 | c << 16;
}

void transition_task(void*, u32) {
    // The slots live in static storage rather than on this task's stack: a
    // start that comes while the task is dead (killed by a soft reset) must
    // not write into a stack that another task may own by then.
    static TransitionSlot slots[kTransitionSlotCount];
    for (TransitionSlot& s : slots) s = TransitionSlot{};
    // While this is null transition_start refuses. After a restart of the task, the clearing above
    // drops whatever was left or started meanwhile.
    g_transition_slots = slots;
    for (;;) {
        for (TransitionSlot& s : slots) {
            // A state that returns 1 has its successor run at once, which is how a set-up draws in
            // its own frame. One that kept returning 1 would stall the task before task_wait.
            while (s.state && s.state(&s) != 0) {
            }
        }
        task_wait(1);
    }
}

i32 transition_start(i32 type, i32 frames, i32 layer) {
    if (type < 0 || type >= kTransitionTypeCount || !g_transition_slots) return 0;
    for (int i = 0; i < kTransitionSlotCount; ++i) {
        TransitionSlot& s = g_transition_slots[i];
        if (s.state) continue;
        s.type = u8(type);
        s.requested_frames = i16(frames);
        s.length = i16(frames);
        s.layer = u8(layer);
        s.t = 0;
        s.state = g_transition_types[type];
        return 1;
    }
    return 0;
}

i32 transition_start_unique(i32 type, i32 frames, i32 layer) {
    if (g_transition_slots) {
        for (int i = 0; i < kTransitionSlotCount; ++i) {
            const TransitionSlot& s = g_transition_slots[i];
            // Both arguments are narrowed as they are when stored, so they compare alike. A
            // finished slot that is not yet freed also blocks the start.
            if (s.state && s.type == u8(type) && s.requested_frames == i16(frames)) return 0;
        }
    }
    return transition_start(type, frames, layer);
}

void transition_stop_all() {
    if (!g_transition_slots) return;
    for (int i = 0; i < kTransitionSlotCount; ++i) {
        TransitionSlot& s = g_transition_slots[i];
        if (s.state && !(s.state == object_end)) transition_finish(&s);
    }
}

i32 transition_finish(TransitionSlot* slot) {
    slot->state = object_end;
    return 0;
}

// ---- Raster wave -----------------------------------------------------------

void raster_lines_init(PacketVramMove* packets) {
    const VramRect line{0, 0, 320, 1};
    for (int i = 0; i < 2 * kRasterLinesPerBuffer; ++i) {
        init_vram_move_packet(&packets[i], &line, 0, 0);
        const bool last = i % kRasterLinesPerBuffer == kRasterLinesPerBuffer - 1;
        // Two separate chains result: packets 239 and 479 end theirs instead of running on.
        packets[i].tag = last ? kEndTag : addr32(&packets[i + 1]);
    }
}

namespace {

void raster_wave(PacketVramMove* packets, i32 phase, i32 phase_step, i32 amplitude, i32 ramp_lines,
                 PacketTag* entry, i32 buffer, bool reversed) {
    constexpr i32 n = kRasterLinesPerBuffer;
    PacketVramMove* p = packets + (buffer & 1) * n;
    const i32 base = g_draw_buffer == 1 ? 240 : 0;
    // At half the lines the two ramps meet without overlapping; with 0 neither ramp branch below
    // is taken, so nothing divides by it.
    const i32 ramp = std::clamp(ramp_lines, 0, n / 2);
    for (i32 i = 0; i < n; ++i) {
        // The sine is lifted to 0 .. 8192, so d runs from 0 to the amplitude: amplitude 8 and sine
        // 0 give 4.
        i32 d = i32((i64(fixed_sin(phase & 4095)) + 4096) * amplitude / 8192);
        phase += phase_step;
        if (i < ramp)
            d = d * i / ramp;
        else if (i >= n - ramp)
            d = d * (n - 1 - i) / ramp;
        // Lines are copied in place, so order matters: with a non-negative amplitude the source
        // lies ahead in the direction of travel and is read before a later packet overwrites it.
        // Going bottom up, the offset must change sign for this to hold.
        const i32 dst = reversed ? base + n - 1 - i : base + i;
        p[i].dst_y = i16(dst);
        p[i].src_y = i16(reversed ? dst - d : dst + d);
        p[i].tag = i + 1 < n ? addr32(&p[i + 1]) : kEndTag;
    }
    ot_link_value(entry, &p[0], &p[n - 1]);
}

}  // namespace

void raster_wave_set(PacketVramMove* packets, i32 phase, i32 phase_step, i32 amplitude, i32 ramp_lines,
                     PacketTag* entry, i32 buffer) {
    raster_wave(packets, phase, phase_step, amplitude, ramp_lines, entry, buffer, false);
}

void raster_wave_set_reversed(PacketVramMove* packets, i32 phase, i32 phase_step, i32 amplitude, i32 ramp_lines,
                              PacketTag* entry, i32 buffer) {
    raster_wave(packets, phase, phase_step, amplitude, ramp_lines, entry, buffer, true);
}

// ---- Ground bands ------------------------------------------------------------

namespace {

void set_colour3(PacketRGB* c, const u8 rgb[3]) { c->r = rgb[0], c->g = rgb[1], c->b = rgb[2], c->unused = 0; }

// Creates a function task that runs in the current frame; its parameter
// block, or null.
void* start_function_task(i32 id, TaskEntry* function) { return task_create(-id, fn_addr32(function), 0); }

void end_self() {
    // The packets are locals of the calling task and are linked into the tables, so their stack
    // must outlast the drawing of the last frame.
    task_wait(2);
    task_kill(kTaskSelSelf);
    task_wait(100);
}

}  // namespace

void ground_bands_draw(GroundBands* bands, const u8 top[3], const u8 bottom[3], i32 semi_transparent) {
    u8 running[3] = {top[0], top[1], top[2]};
    for (i32 k = 1; k <= 6; ++k) {
        QuadBlock& b = bands->band[g_packet_buffer_index & 1][k - 1];
        PacketG4& q = b.quad;
        const i16 row_top = i16(-120 + 40 * (k - 1)), row_bottom = i16(-120 + 40 * k);
        q.xy0 = {-160, row_top};
        q.xy1 = {160, row_top};
        q.xy2 = {-160, row_bottom};
        q.xy3 = {160, row_bottom};
        q.r = running[0], q.g = running[1], q.b = running[2];
        q.code = semi_transparent ? 0x3A : 0x38;
        set_colour3(&q.rgb1, running);
        i32 ground = 0;
        // A row for which no ground point is found is skipped and leaves running alone, so the
        // first band drawn starts from the top colour.
        if (!screen_row_to_playfield(row_bottom, 0, &ground)) continue;
        const LongVector point{0, ground, 0};
        LongVector view;
        apply_matrix_long(&g_eye_matrix, &point, &view);
        // Taking 4096 off the depth moves the band 256 entries lower; the limits keep the entry
        // between 32 and 4095.
        const i32 depth = std::clamp(view.z - 4096 + g_eye_matrix.t[2], 512, 65535);
        u8 lower[3];
        colour_blend_saturated(top, bottom, i16(4096 - 4096 * k / 6), i16(4096 * k / 6), lower);
        set_colour3(&q.rgb2, lower);
        set_colour3(&q.rgb3, lower);
        std::memcpy(running, lower, 3);
        ot_link_triple(&g_current_ot[depth / 16], &b);
    }
}

void ground_bands_task(void* params, u32) {
    const GroundBandParams args = *static_cast<GroundBandParams*>(params);
    GroundBands bands;
    for (auto& buffer : bands.band) {
        for (QuadBlock& b : buffer) {
            set_draw_mode_prim_dithered(b.mode, 0x40);
            init_gouraud_quad_packet(&b.quad);
            set_draw_mode_prim(b.closing, 0);
        }
    }
    const i32 n = std::max(args.steps, 1);
    // Both ends are drawn, so 48 steps take 49 frames. Opening runs v from 255 down to 0, closing
    // from 0 up to 255.
    for (i32 i = 0; i <= n; ++i) {
        const i32 angle = i * 1024 / n;
        const i32 s = args.mode == 0 ? fixed_sin(angle) : fixed_cos(angle);
        const i32 v = (4096 - s) * 255 / 4096;
        const u8 red = u8(std::min(3 * v, 255));
        const u8 a[3] = {red, u8(v), red};
        const u8 b_red = u8(std::min(2 * red, 255));
        const u8 b[3] = {b_red, u8(std::min(2 * v, 255)), b_red};
        if (args.mode == 0)
            ground_bands_draw(&bands, a, b, 1);
        else
            ground_bands_draw(&bands, b, a, 1);
        task_wait(1);
    }
    if (args.mode == 0) {
        g_band_flag = 0;
    } else {
        static constexpr u8 kBlackRgb[3] = {0, 0, 0};
        // Closing holds black until other code changes the flag from 2. These bands are opaque,
        // since subtracting black would leave the ground as it was.
        while (g_band_flag == 2) {
            ground_bands_draw(&bands, kBlackRgb, kBlackRgb, 0);
            task_wait(1);
        }
    }
    end_self();
}

namespace {

void start_bands(i32 id, i32 mode, i32 steps, u8 flag) {
    auto* p = static_cast<GroundBandParams*>(start_function_task(id, ground_bands_task));
    if (!p) {
        g_band_flag = 0;
        return;
    }
    // Filled after creation, so this relies on the new task not running before the starter gives
    // up control.
    p->mode = mode;
    p->steps = steps;
    g_band_flag = flag;
}

}  // namespace

void ground_bands_open_start() { start_bands(kTaskCallScene, 0, 48, 1); }
void ground_bands_close_start() { start_bands(kTaskCallOverlay, 1, 56, 2); }

// ---- White flash -------------------------------------------------------------

void white_flash_task(void*, u32) {
    QuadBlock blocks[2];
    for (QuadBlock& b : blocks) {
        set_draw_mode_prim_dithered(b.mode, 0x20);
        PacketG4* q = init_gouraud_quad_packet(&b.quad);
        q->code = 0x3A;
        q->xy0 = {-160, -120};
        q->xy1 = {160, -120};
        q->xy2 = {-160, 120};
        q->xy3 = {160, 120};
    }
    auto draw = [&](i32 g) {
        QuadBlock& b = blocks[g_packet_buffer_index & 1];
        const u32 c = grey(u32(g));
        set_word1(&b.quad, c | 0x3A000000u);
        set_rgb(&b.quad.rgb1, c);
        set_rgb(&b.quad.rgb2, c);
        set_rgb(&b.quad.rgb3, c);
        ot_link_pair(&g_screen_ot[1], &b);
        task_wait(1);
    };
    // The rise takes 57 frames and the fall 61, with the peak of 255 shown twice.
    for (i32 i = 0; i <= 56; ++i) draw(255 * fixed_sin(i * 1024 / 56) / 4096);
    for (i32 i = 0; i <= 60; ++i) draw(255 * fixed_cos(i * 1024 / 60) / 4096);
    g_band_flag = 0;
    end_self();
}

void white_flash_start() { g_band_flag = start_function_task(kTaskCallScene, white_flash_task) ? 1 : 0; }

// ---- Camera pitch ease ---------------------------------------------------------

void camera_pitch_ease_task(void* params, u32) {
    const i32 preset = *static_cast<i32*>(params);
    const i32 start = g_camera_state.eye_pitch;
    const i32 target = g_pitch_presets[preset];
    for (i32 i = 0; i <= 90; ++i) {
        task_wait(1);
        // Half a turn of cosine starts and stops gently: from 268 to 421, step 45 gives ease 2048
        // and pitch 344, and step 90 gives the exact target.
        const i32 ease = (4096 - fixed_cos(i * 2048 / 90)) / 2;
        g_camera_state.eye_pitch = u16(start + ease * (target - start) / 4096);
    }
    // The two-frame wait of end_self is left out here, as this task owns no packets.
    task_kill(kTaskSelSelf);
    task_wait(100);
}

void camera_pitch_ease_start(i32 preset) {
    if (preset < 0 || preset >= kPitchPresetCount) return;
    if (auto* p = static_cast<i32*>(start_function_task(kTaskCallScene, camera_pitch_ease_task))) *p = preset;
}
