// The scripts of the first stages of areas 4, 5 and 6, and of the two final
// stages (8, a camera-path sequence without waves; 9, which hands over to
// the final boss at once), with their side tasks.
#include <algorithm>
#include <climits>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/bosses/boss_tasks.h"
#include "game/enemies/kit/stage4_loop_sound.h"
#include "game/enemies/kit/stage5_loop_sound.h"
#include "game/frontend/presentation.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/records.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/stage/script_steps.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_scripts.h"

u8 g_stage4_slow_cycle = 0;
// Shared by the fog closing and opening tasks; stage_script_4 clears its three colour bytes before
// either is started.
u8 g_stage4_fog_colour[4] = {};
// The clear colour's channels with 16 fraction bits. They are global because both the stage 5
// script and its tint task set the clear colour, and the tint must start from the colour on
// screen.
i32 g_stage5_clear_accumulators[3] = {};
u8 g_stage5_animating = 0;

namespace {

constexpr u8 kBlack[4] = {0, 0, 0, 0};  // fog colours are read as words

// ---- Stage 4 ------------------------------------------------------------------------

constexpr i32 kStage4Dark = 2840, kStage4FogOpen = 4000, kStage4Dusk = 4400, kStage4Late = 4500;
constexpr i32 kStage4EndSignal = 5280, kStage4End = 5460, kStage4DebrisUntil = 5340;
constexpr i32 kStage4HandoverSteps = 360;
constexpr i32 kNearOpen = 28672, kFarOpen = 32767, kNearClosed = 4096, kFarClosed = 8191;
// These belong to the clock values that start the tasks: 2840 + 600 = 3440 and 4000 + 500 = 4500.
// Changing a start, a length or an end alone makes the fog jump or arrive early.
constexpr i32 kFogCloseFrames = 600, kFogClosedAt = 3440, kFogOpenFrames = 500, kFogOpenAt = 4500;

// The palette row rotated by stages 4 and 14: colour 0 stays, the other 15
// turn by one place a step.
constexpr i16 kRotateX = 768, kRotateFromY = 309, kRotateToY = 310;

// Falling debris of stages 4 and 14 ahead of the camera.
constexpr u32 kDebrisEffect = 0x11002;  // stage effect 2, spawn flags 1

// ---- Stage 5 ---------------------------------------------------------------------------

constexpr i32 kStage5Frames = 1800, kStage5Tint = 2460, kStage5Flash = 4357, kStage5AfterFlash = 4388;
constexpr i32 kStage5EndSignal = 5400, kStage5End = 6000;
// The tint starts at 2460 and takes 90 frames, which gives its end at 2550; the three values have
// to move together.
constexpr i32 kStage5Near = 4096, kStage5Far = 10239, kTintFrames = 90, kTintUntil = 2550;
constexpr u8 kTint[4] = {0, 60, 60, 0};
constexpr u8 kStage5LateClear[3] = {64, 96, 104};

// The twelve animation images of stages 5 and 15.
constexpr i16 kImageW = 16, kImageH = 64, kImageAtX = 320, kImageAtY = 448;
constexpr i32 kImageCount = 12;
u16 g_images[kImageCount][kImageW * kImageH];

// Stage 5's palette swap: a 208-colour row.
constexpr VramRect kSwapSource = {784, 273, 208, 1};
constexpr VramRect kSwapTarget = {784, 272, 208, 1};
// One buffer holds the replacement row and the other the row it displaces, which
// stage5_clut_restore_task loads back later.
u16 g_swap_row[208];
u16 g_saved_row[208];

// ---- Stage 6 ------------------------------------------------------------------------------

constexpr i32 kStage6Lights = 2700, kStage6End = 5220, kStage6FramesUntil = 2680;
constexpr i16 kFrame6W = 12, kFrame6H = 48, kFrame6AtX = 448, kFrame6AtY = 0;
constexpr i32 kFrame6Count = 14;
u16 g_frames6[kFrame6Count][kFrame6W * kFrame6H];

// ---- Stage 8 ------------------------------------------------------------------------------

constexpr i32 kStage8End = 320;

// The remainder of a negative number is negative in C++, so m is added to keep the result a valid
// image index: -1 modulo 12 gives 11.
i32 positive_mod(i32 a, i32 m) {
    const i32 r = a % m;
    return r < 0 ? r + m : r;
}

void show_image(i32 k) {
    const VramRect at{kImageAtX, kImageAtY, kImageW, kImageH};
    load_vram_rect_default(&at, g_images[positive_mod(k, kImageCount)]);
}

void capture_images() {
    for (i32 k = 0; k < kImageCount; ++k) {
        // The images lie in three rows of four from (320, 256); image 5 is at (336, 320). The rows
        // end at y = 448, just where the display slot begins, so showing an image does not
        // overwrite a source.
        const VramRect r{i16(320 + 16 * (k % 4)), i16(256 + 64 * (k / 4)), kImageW, kImageH};
        copy_vram_to_memory(&r, g_images[k]);
    }
    // A frame passes between the reads and the first upload, which draws on the same buffers.
    task_wait(1);
    show_image(0);
}

}  // namespace

void clut_rotate_forever(const u8* slow) {
    u16 source[16];
    u16 out[16];
    // The row is read once and kept unchanged; each step is worked out afresh from it and written
    // to the row below.
    const VramRect from{kRotateX, kRotateFromY, 16, 1};
    copy_vram_to_memory(&from, source);
    task_wait(1);
    const VramRect to{kRotateX, kRotateToY, 16, 1};
    for (i32 k = 0;; k = (k + 1) % 15) {
        out[0] = source[0];
        // Entry 1 + i moves to 1 + (i + k) % 15. With k = 1, colour 1 goes to place 2 and colour
        // 15 wraps to place 1, leaving entry 0 out of the turn.
        for (i32 i = 0; i < 15; ++i) out[1 + (i + k) % 15] = source[1 + i];
        load_vram_rect(&to, out, 1);
        // The flag is read again on every step, so a change takes effect without restarting the
        // task.
        if (*slow) task_wait(6);
        task_wait(3);
    }
}

void debris_until(i32 until) {
    while (g_stage_end_state != -1 && g_stage_clock < until) {
        // The end conditions are tested before this wait, so a piece already due still appears
        // after the clock has passed the limit.
        task_wait(u32(15 + (library_rand() & 63)));
        const i32 r1 = library_rand() & 0xFFFF;
        const i32 r2 = library_rand() & 0xFFFF;
        const CameraState& c = g_camera_state;
        // r1 enters both x and y, which ties the two offsets together, while r2 spreads x alone.
        // Only x and y follow the camera; z is a fixed world position. The unsigned sums wrap
        // instead of overflowing.
        const LongVector at{i32(u32(c.position[0]) + u32(2 * r2 + 4 * r1 - 98304)), i32(u32(c.position[1]) + u32(4 * r1 + 32768)),
                            610304};
        spawn_effect_at(kDebrisEffect, &at, &g_zero_vector, 2048, -64);
    }
}

// ---- Approach helpers -----------------------------------------------------------------------

i32 value_approach(i32* accumulator, i32 target, i32 now, i32 until) {
    // Each call covers the remaining distance divided by the remaining time, so the value lands on
    // the target at `until` even if the clock skips. The accumulator has 16 fraction bits: going
    // from 28672 to 4096 with 600 left moves about 40.96, and the first result is 28631.
    if (now < until) {
        const i64 step = (i64(target) * 65536 - *accumulator) / (i64(until) - now);
        *accumulator = i32(u32(*accumulator) + u32(step));
        return *accumulator >> 16;
    }
    *accumulator = i32(u32(target) << 16);
    return target;
}

namespace {
// Both variants move like value_approach, one channel at a time, and both keep the divisor from
// being zero. The clear-colour variant holds the target from `until` onwards; the other sets it
// exactly only when now equals `until`.
template <bool Clear>
void approach_colour(i32 accumulators[3], const u8 colour[3], i32 now, i32 until, u8 out[3]) {
    const bool moving = Clear ? now < until : now != until;
    // Both limits give 255 after the shift; the clear colour's limit also leaves room for a full
    // fraction.
    const i64 top = Clear ? 0xFFFFFF : 255 * 65536;
    for (int ch = 0; ch < 3; ++ch) {
        i32& a = accumulators[ch];
        // From 0 to 60 with 90 frames left, the step is 43690, less than one whole level, so the
        // first call still outputs 0 and the second outputs 1. The fraction carried in the
        // accumulator is what makes the slow change possible.
        if (moving)
            a = i32(std::clamp<i64>(a + (i64(colour[ch]) * 65536 - a) / (i64(until) - now), 0, top));
        else
            a = colour[ch] * 65536;
        out[ch] = u8(a >> 16);
    }
}
}  // namespace

void colour_approach(i32 accumulators[3], const u8 colour[3], i32 now, i32 until, u8 out[3]) {
    approach_colour<false>(accumulators, colour, now, until, out);
}

void colour_approach_clear(i32 accumulators[3], const u8 colour[3], i32 now, i32 until, u8 out[3]) {
    approach_colour<true>(accumulators, colour, now, until, out);
}

void stage5_frames_capture() {
    // stage5_frames_task leaves its loop as soon as this is 0, so it has to be set before that
    // task starts.
    g_stage5_animating = 1;
    capture_images();
}

void stage15_images_prepare() { capture_images(); }

void stage6_frames_capture() {
    for (i32 k = 0; k < kFrame6Count; ++k) {
        // The sheet is four cells wide and its first cell is the display slot itself, so the
        // frames start at the second: frame 0 at (460, 0), frame 3 at (448, 48).
        const VramRect r{i16(448 + 12 * ((k + 1) % 4)), i16(48 * ((k + 1) / 4)), kFrame6W, kFrame6H};
        copy_vram_to_memory(&r, g_frames6[k]);
    }
    task_wait(1);
    const VramRect at{kFrame6AtX, kFrame6AtY, kFrame6W, kFrame6H};
    load_vram_rect_default(&at, g_frames6[0]);
}

// ---- Side tasks -------------------------------------------------------------------------------

void stage4_fog_close_task(void*, u32) {
    // The accumulators start at the open distances. The loop only bounds the number of frames; the
    // distances follow the stage clock.
    i32 near = kNearOpen << 16, far = kFarOpen << 16;
    for (i32 i = 0; i < kFogCloseFrames; ++i) {
        const i32 n = value_approach(&near, kNearClosed, g_stage_clock, kFogClosedAt);
        const i32 f = value_approach(&far, kFarClosed, g_stage_clock, kFogClosedAt);
        fog_set(n, f, g_stage4_fog_colour);
        task_wait(1);
    }
    // Sets the exact end values, whatever the clock reads when the loop runs out.
    fog_set(kNearClosed, kFarClosed, g_stage4_fog_colour);
    side_task_end();
}

void stage4_fog_open_task(void*, u32) {
    i32 near = kNearClosed << 16, far = kFarClosed << 16;
    for (i32 i = 0; i < kFogOpenFrames; ++i) {
        const i32 n = value_approach(&near, kNearOpen, g_stage_clock, kFogOpenAt);
        const i32 f = value_approach(&far, kFarOpen, g_stage_clock, kFogOpenAt);
        fog_set(n, f, g_stage4_fog_colour);
        task_wait(1);
    }
    // Hands over to the default fog state instead of leaving the wide-open distances in force.
    fog_reset();
    side_task_end();
}

void stage4_clut_cycle_task(void*, u32) { clut_rotate_forever(&g_stage4_slow_cycle); }

void stage4_sound_swell_task(void*, u32) {
    se_play(16, 4);
    // 256 steps of one frame each bring the volume from 0 to 4080, and the call after the loop
    // sets the full 4096.
    for (i32 v = 0; v <= 4080; v += 16) {
        se_set_volume(16, 4, v);
        task_wait(1);
    }
    se_set_volume(16, 4, 4096);
    side_task_end();
}

void stage4_debris_task(void*, u32) {
    debris_until(kStage4DebrisUntil);
    side_task_end();
}

void stage5_frames_task(void*, u32) {
    while (g_stage5_animating) {
        // The image follows the stage clock, not a counter of its own, and changes every three
        // counts.
        show_image(g_stage_clock / 3);
        task_wait(1);
    }
    side_task_end();
}

void stage15_image_cycle_task(void*, u32) {
    // Unlike stage5_frames_task, this has no flag to end it.
    for (;;) {
        show_image(g_stage_clock / 3);
        task_wait(1);
    }
}

void stage5_clut_swap_task(void*, u32) {
    task_wait(1);
    copy_vram_to_memory(&kSwapSource, g_swap_row);
    task_wait(1);
    // The old row has to be read before the load below replaces it, or there would be nothing to
    // restore.
    copy_vram_to_memory(&kSwapTarget, g_saved_row);
    task_wait(1);
    load_vram_rect(&kSwapTarget, g_swap_row, 1);
    task_wait(1);
}

void stage5_clut_restore_task(void*, u32) {
    task_wait(1);
    // Relies on stage5_clut_swap_task having filled the saved row earlier in the stage.
    load_vram_rect(&kSwapTarget, g_saved_row, 1);
    task_wait(1);
}

void stage5_fog_tint_task(void*, u32) {
    // Near and far start at their targets, so the distances hold still and only the colours move.
    // The fog accumulators are local and begin at 0 because the script sets a black fog.
    i32 near = kStage5Near << 16, far = kStage5Far << 16;
    i32 fog_accumulators[3] = {0, 0, 0};
    u8 fog_colour[4] = {0, 0, 0, 0};
    for (i32 i = 0; i < kTintFrames; ++i) {
        const i32 n = value_approach(&near, kStage5Near, g_stage_clock, kTintUntil);
        const i32 f = value_approach(&far, kStage5Far, g_stage_clock, kTintUntil);
        colour_approach(fog_accumulators, kTint, g_stage_clock, kTintUntil, fog_colour);
        fog_set(n, f, fog_colour);
        colour_approach_clear(g_stage5_clear_accumulators, kTint, g_stage_clock, kTintUntil, g_clear_colour);
        task_wait(1);
    }
    fog_set(kStage5Near, kStage5Far, kTint);
    // Colour and accumulator are set together, so a later approach would start from the colour
    // shown.
    for (int ch = 0; ch < 3; ++ch) {
        g_clear_colour[ch] = kTint[ch];
        g_stage5_clear_accumulators[ch] = kTint[ch] * 65536;
    }
    side_task_end();
}

void stage6_frames_task(void*, u32) {
    const VramRect at{kFrame6AtX, kFrame6AtY, kFrame6W, kFrame6H};
    while (g_stage_clock < kStage6FramesUntil) {
        // Each frame stays for four counts of the stage clock, and the fourteen repeat after 56.
        load_vram_rect_default(&at, g_frames6[positive_mod(g_stage_clock / 4, kFrame6Count)]);
        task_wait(1);
    }
    side_task_end();
}

// ---- Scripts ---------------------------------------------------------------------------------

void stage_script_4(void*, u32) {
    g_stage4_slow_cycle = g_settings.flags & kSettingsAltPacks ? 1 : 0;
    // One event list and one model bank in both modes.
    stage_events_begin(stage_events_of(0), model_bank(164));
    stage_lights(100, 100, -100, 3328, 768);
    fog_reset();
    std::fill(g_stage4_fog_colour, g_stage4_fog_colour + 3, 0);
    if (stage_mode() == 1)
        clear_colour_set(130, 140, 150);
    else
        clear_colour_set(208, 192, 64);
    const StageTracks t = stage_tracks_start();
    g_loop_sound_users = 0;
    stage_camera_run(t, kStage4Dark);
    clear_colour_set(0, 0, 0);
    start_side_task(stage4_fog_close_task);
    stage_camera_run(t, kStage4FogOpen);
    start_side_task(stage4_fog_open_task);
    stage_camera_run(t, kStage4Dusk);
    if (stage_mode() == 1)
        clear_colour_set(72, 81, 27);
    else
        clear_colour_set(144, 56, 48);
    start_side_task(stage4_clut_cycle_task);
    start_side_task(stage4_sound_swell_task);
    stage_camera_run(t, kStage4Late);
    stage_camera_run(t, kStage4EndSignal);
    stage_end_protocol();
    stage_camera_run(t, kStage4End);
    // The event task is killed before the camera handover to the boss begins.
    task_kill(kTaskStageEvents);
    start_side_task(stage4_debris_task);
    boss_camera_handover_b(t);
    stage_end_signal();
    // The boss finds the camera 360 steps further on.
    for (int i = 0; i < 3; ++i)
        g_camera_state.position[i] =
            i32(u32(g_camera_state.position[i]) + u32(kStage4HandoverSteps) * u32(g_boss_camera_velocity[i]));
    linear_camera_forever();
}

void stage_script_5(void*, u32) {
    const u32 mode = stage_mode();
    stage_events_begin(stage_events_of(mode), model_bank(mode ? 183 : 182));
    stage_lights(100, 100, -100, 2560, 1536);
    fog_reset();
    fog_set(kStage5Near, kStage5Far, kBlack);
    clear_colour_set(0, 0, 0);
    // Matches the black clear colour set just above; the tint task continues from these values.
    std::fill(g_stage5_clear_accumulators, g_stage5_clear_accumulators + 3, 0);
    const StageTracks t = stage_tracks_start();
    g_loop_sound_countdown = 255;
    // Has to come before stage5_frames_task starts, since it fills the images that task shows and
    // raises the flag that keeps it running.
    stage5_frames_capture();
    start_scene_side_task(stage5_clut_swap_task);
    stage_camera_run(t, kStage5Frames);
    start_side_task(stage5_frames_task);
    stage_camera_run(t, kStage5Tint);
    start_side_task(stage5_fog_tint_task);
    start_side_task(stage5_frames_task);
    stage_camera_run(t, kStage5Flash);
    start_scene_side_task(area5_flash_task);
    // 31 counts after the flash starts, about when its 30 brightening frames end, so the new clear
    // colour and the restored palette come in near the peak of the flash.
    stage_camera_run(t, kStage5AfterFlash);
    clear_colour_set(kStage5LateClear[0], kStage5LateClear[1], kStage5LateClear[2]);
    for (int ch = 0; ch < 3; ++ch) g_stage5_clear_accumulators[ch] = kStage5LateClear[ch] * 65536;
    start_scene_side_task(stage5_clut_restore_task);
    stage_camera_run(t, kStage5EndSignal);
    stage_end_protocol();
    stage_camera_run_inclusive(t, kStage5End);
}

void stage_script_6(void*, u32) {
    const StageTracks t = stage_open(203, 204);
    // The frames are read before the task that cycles them starts. That task ends by itself at
    // 2680, shortly before the lights begin at 2700.
    stage6_frames_capture();
    start_side_task(stage6_frames_task);
    stage_camera_run(t, kStage6Lights);
    start_side_task(area6_lights_task);
    stage_camera_run(t, kStage6End);
    stage_end_protocol();
    boss_camera_handover_b(t);
    linear_camera_forever();
}

void stage_script_8(void*, u32) {
    // With the end flag set, the stage only sets up its lights, fog and camera and then waits: no
    // events, no panel grid and no end signal.
    const bool playing = g_end_flag == 0;
    if (playing)
        stage_events_begin(stage_events_of(0), model_bank(210));
    else
        task_kill(kTaskStageEvents);
    stage_lights(100, 100, -100, 3328, 768);
    fog_reset();
    const StageTracks t = stage_tracks();
    clear_colour_set(0, 0, 0);
    stage_camera_start(t);
    if (stage_mode() == 1) encroachment_tier_update();
    if (playing) {
        start_scene_side_task(panel_grid_task);
        stage_camera_run_inclusive(t, kStage8End);
        stage_end_signal();
    }
    wait_forever();
}

void stage_script_9(void*, u32) {
    task_kill(kTaskStageEvents);
    stage_lights(100, 100, -100, 3328, 768);
    fog_reset();
    clear_colour_set(0, 0, 0);
    g_stage_clock = 0;
    task_wait(1);
    fog_set(2047, 5119, kBlack);
    // Cleared before the boss task is started, so the boss does not begin with a stage-end state
    // left over from earlier.
    g_stage_end_state = 0;
    start_boss_task(kStage9);
    task_wait(60);
    side_task_end();
}
