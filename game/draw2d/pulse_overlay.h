// The pulsing overlay: two sprites over the picture whose brightness swells
// and fades once a second (p = 0..59: sin(pi p / 60) x 128), drawn by a
// function task (kTaskCallOverlay) into entry 1 of the front table. The
// launch cut-scene starts it while the flight may be skipped and tells it to
// fade out; the flow clears it between games.
#pragma once
#include "game/draw2d/sprite_pair.h"
#include "host/types.h"

// PulseOverlay::running.
inline constexpr u8 kPulseOff = 0, kPulseOn = 1, kPulseFading = 2;
inline constexpr i32 kPulsePeriod = 60;

struct PulseOverlay {
    u8 running;
    i16 p;                      // 0..59 while pulsing, up to 60 while fading
    SpriteEntry sprite[2][2];   // [OT buffer][left, right]
};
extern PulseOverlay g_pulse_overlay;
// The overlay's two halves.
extern const SpriteImage g_pulse_overlay_images[2];
extern const i16 g_pulse_overlay_positions[2][2];

// Starts the task unless the overlay runs already.
void pulse_overlay_start();
// A pulsing overlay turns toward dark at the same brightness and fades out
// two steps a frame; then it ends.
void pulse_overlay_fade_out();
// Clears the running byte (the flow, after killing the tasks).
void pulse_overlay_reset();
// Brightness at step p: sin(pi p / 60) x 128.
i32 pulse_overlay_brightness(i32 p);
// The task body.
void pulse_overlay_task(void* params, u32 arg);
