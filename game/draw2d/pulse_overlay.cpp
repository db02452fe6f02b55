/*
 * Draws a picture that pulses in brightness, run by a task of its own. pulse_overlay_start creates
 * the task, which builds the packets for both buffers once and then recolours and links the
 * current buffer's pair each frame. The other functions steer it only through the shared running
 * state, which the task reads once per pass.
 */
#include "game/draw2d/pulse_overlay.h"

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/render/ot_links.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/task.h"

PulseOverlay g_pulse_overlay = {};

// Two halves of one 128 x 16 picture of the common texture page, drawn
// additively (page word bit 5) below the picture's centre.
const SpriteImage g_pulse_overlay_images[2] = {
    {.u = 0, .v = 208, .width = 64, .height = 16, .clut = 0x5035, .tpage = 28 | 0x20},
    {.u = 64, .v = 208, .width = 64, .height = 16, .clut = 0x5035, .tpage = 28 | 0x20},
};
const i16 g_pulse_overlay_positions[2][2] = {{-64, 88}, {0, 88}};

namespace {

constexpr u32 kSemiSprite = 0x66000000u;  // semi-transparent textured sprite

void overlay_packets_init(PulseOverlay& o) {
    for (u32 b = 0; b < 2; ++b) {
        for (u32 i = 0; i < 2; ++i) {
            const SpriteImage& image = g_pulse_overlay_images[i];
            SpriteEntry& e = o.sprite[b][i];
            PacketSprite& s = e.sprite;
            s.tag = 0;
            set_word1(&s, kSemiSprite);
            s.xy = {g_pulse_overlay_positions[i][0], g_pulse_overlay_positions[i][1]};
            s.uv = {image.u, image.v};
            s.clut = image.clut;
            s.wh = {i16(image.width), i16(image.height)};
            e.mode[0] = 0;
            set_draw_mode_prim(e.mode, image.tpage);
        }
    }
}

void overlay_draw(PulseOverlay& o) {
    // Only the colour word changes per frame, so overlay_packets_init must have run first.
    const u32 level = u32(pulse_overlay_brightness(o.p));
    for (SpriteEntry& e : o.sprite[g_ot_buffer_index & 1]) {
        set_word1(&e.sprite, kSemiSprite | grey(level));
        ot_link_pair(&g_front_ot[1], &e);
    }
}

}  // namespace

// Half a sine wave over the period: 0 at p = 0, 128 at the middle and 0 again at kPulsePeriod.
i32 pulse_overlay_brightness(i32 p) { return (fixed_sin(p * 2048 / kPulsePeriod) * 128) >> 12; }

void pulse_overlay_start() {
    PulseOverlay& o = g_pulse_overlay;
    if (o.running != kPulseOff) return;
    // The state changes only if the task was created, so a failed start can be tried again.
    if (task_create(kTaskCallOverlay, fn_addr32(&pulse_overlay_task), 0)) {
        o.running = kPulseOn;
        o.p = 0;
    }
}

void pulse_overlay_fade_out() {
    if (g_pulse_overlay.running == kPulseOn) g_pulse_overlay.running = kPulseFading;
}

void pulse_overlay_reset() { g_pulse_overlay.running = kPulseOff; }

void pulse_overlay_task(void*, u32) {
    PulseOverlay& o = g_pulse_overlay;
    overlay_packets_init(o);
    for (;;) {
        if (o.running == kPulseOff) return;
        if (o.running == kPulseFading) {
            // Mirrors the rising half onto the falling half, where the brightness is the same, so
            // the fade starts without a jump.
            if (o.p < kPulsePeriod / 2) o.p = i16(kPulsePeriod - o.p);
            if (o.p >= kPulsePeriod) {
                // The state stays kPulseFading during this wait, so pulse_overlay_start does
                // nothing until it is over.
                task_wait(2);
                o.running = kPulseOff;
                return;
            }
        }
        overlay_draw(o);
        // Fading moves at twice the pace and does not wrap, so p reaches kPulsePeriod and ends the
        // task.
        o.p = o.running == kPulseOn ? i16((o.p + 1) % kPulsePeriod) : i16(o.p + 2);
        task_wait(1);
    }
}
