// The scripts of the opening stage (1) and of the first stages of the first
// two areas (2 and 3), with their side tasks: palette-row cycling, stage 2's
// light-colour ease and full camera turn, stage 3's lightning, palette
// fade-in and ambient sound.
#include <algorithm>
#include <array>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/runtime/game_state.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_scripts.h"

namespace {

// Palette rows (CLUT rows) are 16 x 1 colours.
constexpr i16 kRowWidth = 16;
using Row = std::array<u16, kRowWidth>;

// Copies one 16-colour row from video memory; the fixed width means a row can never overrun its
// array.
void row_copy_out(i32 x, i32 y, Row& row) {
    const VramRect r{i16(x), i16(y), kRowWidth, 1};
    copy_vram_to_memory(&r, row.data());
}
void row_load(i32 x, i32 y, const Row& row) {
    const VramRect r{i16(x), i16(y), kRowWidth, 1};
    load_vram_rect(&r, row.data(), 1);
}

// ---- Palette cycling -------------------------------------------------------------

struct CycleSet {
    i16 dest_x, dest_y;
    i16 source_x, source_y;  // the first source row; the others follow every 16 pixels
    // At most kMaxCycleRows, the room clut_cycle has for each set.
    u8 rows;                 // source rows read
    // Used as a divisor, so it must not be 0.
    u8 period;               // frames between loads
    // Must lie between 1 and rows: a larger value would show rows that were never read.
    u8 length;               // rows shown in turn, from the first
};

constexpr u32 kMaxCycleRows = 16;

// Reads all source rows first and then cycles from memory, so the source area is not read again
// while the cycle runs. A negative frame count cycles without end.
template <std::size_t N>
void clut_cycle(const CycleSet (&sets)[N], i32 frames) {
    // Lives on the calling task's stack: 512 bytes a set, 1536 for stage 1's three sets.
    Row source[N][kMaxCycleRows];
    for (std::size_t s = 0; s < N; ++s)
        for (u32 k = 0; k < sets[s].rows; ++k)
            row_copy_out(sets[s].source_x + 16 * i32(k), sets[s].source_y, source[s][k]);
    for (i32 t = 0; frames < 0 || t < frames; ++t) {
        for (std::size_t s = 0; s < N; ++s) {
            const CycleSet& set = sets[s];
            // Loads only on frames where the shown row changes. With period 5 and length 16, frame
            // 75 loads row 15 and frame 80 starts again at row 0.
            if (t % set.period != 0) continue;
            row_load(set.dest_x, set.dest_y, source[s][(t / set.period) % set.length]);
        }
        task_wait(1);
    }
}

// The three sets repeat after 80, 28 and 24 frames, so they drift against each other.
constexpr CycleSet kStage1Cycle[] = {
    {.dest_x = 992, .dest_y = 304, .source_x = 768, .source_y = 308, .rows = 16, .period = 5, .length = 16},
    {.dest_x = 992, .dest_y = 303, .source_x = 768, .source_y = 309, .rows = 14, .period = 2, .length = 14},
    {.dest_x = 1008, .dest_y = 303, .source_x = 768, .source_y = 310, .rows = 6, .period = 4, .length = 6},
};
constexpr CycleSet kStage2Cycle[] = {
    {.dest_x = 1008, .dest_y = 303, .source_x = 784, .source_y = 310, .rows = 15, .period = 7, .length = 15},
};
// The last load falls on frame 1197 and shows row 6 (1197 / 7 = 171, 171 % 15 = 6). That row then
// stays.
constexpr i32 kStage2CycleFrames = 1200;

// ---- Stage 2's camera ---------------------------------------------------------------

constexpr std::array<u8, 180> turn_steps() {
    std::array<u8, 180> t{};
    // Speed rises in groups of four: 1, 1, 1, 2, then 3, 3, 3, 4, up to 45 at the middle. This
    // half adds up to 2048.
    for (int k = 0; k < 90; ++k) t[k] = u8(2 * (k / 4) + (k % 4 < 3 ? 1 : 2));
    // The second half mirrors the first, so the total is 4096, exactly one turn. A change to the
    // length or the formula must keep that sum or the view will not come back to the path's own
    // direction.
    for (int k = 90; k < 180; ++k) t[k] = t[179 - k];
    return t;
}

constexpr i32 kStage2DarkFrame = 1900, kStage2EaseFrom = 2000, kStage2EaseUntil = 2200;
// The turn has 180 frames, 4800 to 4980, to match the table's 180 steps; the dip has the 60 up to
// 5040.
constexpr i32 kStage2TurnFrom = 4800, kStage2DipFrom = 4980, kStage2End = 5040;
constexpr i32 kSinkFrames = 60;
constexpr i16 kStage2LightColour[3] = {4096, 3552, 2128};
constexpr i16 kWhiteLight[3] = {4096, 4096, 4096};

// ---- Stage 3 -------------------------------------------------------------------------

constexpr i32 kStage3AmbientSwap = 660, kStage3FadeFrom = 1800, kStage3Dusk = 2000, kStage3LateRun = 2300;
constexpr i32 kStage3EndSignal = 5104, kStage3End = 5160;
constexpr i32 kStage3ExitSpeed = 4736;
constexpr i32 kAmbientBank = 14;

// Lightning: four destination rows, the normal rows and the flash rows of
// the two palette sets.
constexpr i16 kLightningDestX = 768, kLightningDestY = 303;
// kFlashX is indexed by an event's set; the normal rows are the same for both sets.
constexpr i16 kNormalX = 832, kFlashX[2] = {896, 960}, kLightningRowY = 307;
constexpr u32 kLightningRows = 4;
// The second direction is the exact opposite of the first, so a flash lights the scene from the
// other side.
constexpr i16 kLightningDirections[2][3] = {{-100, 100, -100}, {100, -100, 100}};

// Events must be in rising order of frame, because lightning_task waits for an exact clock value.
// They must also lie further apart than one flash, 65 frames with its opening wait; here they are
// 120 apart.
struct LightningEvent {
    i32 frame;
    i32 set;
    // 0 is the strong flash, with full colours and light 1 at its highest; 1 starts at about half.
    i32 strength;
};
constexpr LightningEvent kLightningEvents[] = {
    {60, 1, 1}, {180, 0, 0}, {300, 1, 1}, {420, 0, 1}, {540, 1, 0},
};
constexpr i32 kFlashFrames = 64;

// One copy serves both palette sets, so two flashes must not overlap.
struct Lightning {
    Row normal[kLightningRows];
    Row flash[kLightningRows];
    Row out[kLightningRows];
    ColourFadeState states[kLightningRows * kRowWidth];
    i32 level[2];  // lights 0 and 1, 24.8
};
Lightning g_lightning;

// The flicker's three 16 x 64 images, shown in turn at (432, 0).
constexpr i16 kImageX = 432, kImageW = 16, kImageH = 64;
u16 g_lightning_images[3][kImageW * kImageH];

// Palette fade-in: eight rows faded from black to their targets.
constexpr i16 kFadeX[8] = {768, 848, 864, 880, 896, 912, 928, 944};
constexpr i16 kFadeTargetY = 309, kFadeDestY = 305;
// The fade counts in units of 30 frames: 2280 / 30 = 76.
constexpr i32 kFadeEnd = 2280, kFadeUntil = 76;
struct PaletteFade {
    Row target[8];
    Row zero[8];
    Row out[8];
    ColourFadeState states[8 * kRowWidth];
};
PaletteFade g_palette_fade;

void set_lightning_lights(i32 level0, i32 level1) {
    set_light_direction(kLightningDirections[0], level0, 0);
    set_light_direction(kLightningDirections[1], level1, 1);
}

void lightning_flash_begin(i32 set, i32 strength) {
    Lightning& l = g_lightning;
    // Reads the normal rows, the fade's targets, and the chosen flash rows, its starting colours.
    for (u32 k = 0; k < kLightningRows; ++k) {
        row_copy_out(kNormalX + 16 * i32(k), kLightningRowY, l.normal[k]);
        row_copy_out(kFlashX[set] + 16 * i32(k), kLightningRowY, l.flash[k]);
    }
    task_wait(1);
    for (u32 k = 0; k < kLightningRows; ++k) row_load(kLightningDestX + 16 * i32(k), kLightningDestY, l.flash[k]);
    for (u32 k = 0; k < kLightningRows; ++k) {
        for (i32 i = 0; i < kRowWidth; ++i) {
            const u16 c = l.flash[k][i];
            ColourFadeState& s = l.states[k * kRowWidth + i];
            for (int ch = 0; ch < 3; ++ch) {
                // Colours hold five bits a channel, the first channel lowest.
                const i32 five = (c >> (5 * ch)) & 0x1F;
                // Channels carry eight fraction bits so that slow fades still move. A full 31
                // starts at 7936 in a strong flash; in a weak one it is halved to 15 and starts at
                // 3840.
                s.channel[ch] = i16((strength == 0 ? five : five >> 1) * 256);
            }
            // The top bit is no part of the colour and is kept apart from the fade.
            s.mask = u8(c >> 15);
        }
    }
    // A strong flash turns the usual light off and the opposite one to 4096; a weak one starts
    // them at 1664 and 2048.
    l.level[0] = strength == 0 ? 0 : 0x68000;
    l.level[1] = strength == 0 ? 0x100000 : 0x80000;
    set_lightning_lights(l.level[0] >> 8, l.level[1] >> 8);
    set_back_colour(768, 768, 768);
    g_light_mode = 2;
}

void lightning_flash_step(i32 now, i32 until) {
    Lightning& l = g_lightning;
    for (u32 k = 0; k < kLightningRows; ++k) {
        for (i32 i = 0; i < kRowWidth; ++i)
            l.out[k][i] = colour_fade_step(&l.states[k * kRowWidth + i], l.normal[k][i], now, until);
        row_load(kLightningDestX + 16 * i32(k), kLightningDestY, l.out[k]);
    }
    // Light 0 returns to 3328, the level stage_lights gave it, and light 1 goes out, both on the
    // same frame as the colours' end.
    const i32 light0 = level_approach(&l.level[0], 3328, now, until);
    const i32 light1 = level_approach(&l.level[1], 0, now, until);
    set_lightning_lights(light0, light1);
}

}  // namespace

const std::array<u8, 180> g_stage2_turn_steps = turn_steps();
// These steps add up to 49; the extra step of 1 on the end frame makes the whole dip 50.
const std::array<u8, 60> g_stage2_dip_steps = {
    0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 1, 2, 2,
    1, 2, 1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0,
};
// The steps are taken from the z velocity and not the position. They add up to 32, so that is the
// whole change in speed.
const std::array<u8, 60> g_stage2_sink_steps = {
    0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0,
    1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};

// The accumulator holds the colour with 16 fraction bits and must match current before an ease
// begins; a call with now equal to until sets both.
LightColourEase g_light_colour_ease = {};

// ---- Helpers ----------------------------------------------------------------------------

void light_colour_ease(LightColourEase* ease, const i16 target[3], i32 now, i32 until) {
    for (int ch = 0; ch < 3; ++ch) {
        if (now < until) {
            // Moves by an equal share of what is left, worked out anew on each call. From 2128 to
            // 4096 with 200 frames left the step is about 9.84, so current becomes 2137. With one
            // frame left the whole gap is added and the target is met.
            const i64 d = (i64(target[ch]) - ease->current[ch]) * 65536 / (i64(until) - now);
            // The sum is done unsigned so that it wraps instead of overflowing a signed value.
            ease->accumulator[ch] = i32(u32(ease->accumulator[ch]) + u32(d));
            ease->current[ch] = i16(ease->accumulator[ch] >> 16);
        } else {
            ease->current[ch] = target[ch];
            ease->accumulator[ch] = i32(u32(i32(target[ch])) << 16);
        }
    }
}

// The level has eight fraction bits, while the target and the result are whole units.
i32 level_approach(i32* level, i16 target, i32 now, i32 until) {
    if (until <= now) {
        *level = target * 256;
    } else {
        // From 1664 towards 3328 with 63 frames left, 425984 grows by 6761 and the result is 1690.
        // The clamp holds the level between 0 and 4096; the branch above also keeps the division
        // away from zero.
        const i64 moved = *level + (i64(target) * 256 - *level) / (i64(until) - now);
        *level = i32(std::clamp<i64>(moved, 0, 0x100000));
    }
    return *level >> 8;
}

void lightning_image_prepare() {
    // The three images lie below the shown place, at y = 64, 128 and 192, and are kept in memory
    // for lightning_image_task to load in turn.
    for (int k = 0; k < 3; ++k) {
        const VramRect r{kImageX, i16(64 * (k + 1)), kImageW, kImageH};
        copy_vram_to_memory(&r, g_lightning_images[k]);
    }
    task_wait(1);
    const VramRect at{kImageX, 0, kImageW, kImageH};
    load_vram_rect_default(&at, g_lightning_images[0]);
}

void lightning_flash_begin_a(i32 strength) { lightning_flash_begin(0, strength); }
void lightning_flash_begin_b(i32 strength) { lightning_flash_begin(1, strength); }
// Both step functions do the same work: the chosen set matters only at the start, when its colours
// are read into g_lightning.
void lightning_flash_step_a(i32 now, i32 until) { lightning_flash_step(now, until); }
void lightning_flash_step_b(i32 now, i32 until) { lightning_flash_step(now, until); }

void palette_fade_prepare() {
    PaletteFade& f = g_palette_fade;
    // Cleared states make the fade start from black, so this must run before the first
    // palette_fade_step.
    for (ColourFadeState& s : f.states) s = ColourFadeState{};
    for (Row& r : f.zero) r.fill(0);
    for (int k = 0; k < 8; ++k) row_copy_out(kFadeX[k], kFadeTargetY, f.target[k]);
}

void palette_fade_blackout() {
    for (int k = 0; k < 8; ++k) row_load(kFadeX[k], kFadeDestY, g_palette_fade.zero[k]);
}

// The two times may be in any unit as long as they agree; palette_fade_task passes the clock
// divided by 30.
void palette_fade_step(i32 now, i32 until) {
    PaletteFade& f = g_palette_fade;
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < kRowWidth; ++i)
            f.out[k][i] = colour_fade_step(&f.states[k * kRowWidth + i], f.target[k][i], now, until);
    for (int k = 0; k < 8; ++k) row_load(kFadeX[k], kFadeDestY, f.out[k]);
}

// ---- Side tasks ---------------------------------------------------------------------------

void stage1_clut_cycle_task(void*, u32) {
    clut_cycle(kStage1Cycle, -1);
    side_task_end();
}

void stage2_clut_cycle_task(void*, u32) {
    clut_cycle(kStage2Cycle, kStage2CycleFrames);
    side_task_end();
}

void lightning_image_task(void*, u32) {
    lightning_image_prepare();
    const VramRect at{kImageX, 0, kImageW, kImageH};
    // Each of the first two images is shown for two frames; the third stays in place after the
    // task ends.
    task_wait(2);
    load_vram_rect_default(&at, g_lightning_images[1]);
    task_wait(2);
    load_vram_rect_default(&at, g_lightning_images[2]);
    side_task_end();
}

void lightning_task(void*, u32) {
    for (const LightningEvent& e : kLightningEvents) {
        while (g_stage_clock != e.frame) task_wait(1);
        // Runs beside the flash, so the images change while this task fades the colours.
        start_side_task(lightning_image_task);
        if (e.set == 0)
            lightning_flash_begin_a(e.strength);
        else
            lightning_flash_begin_b(e.strength);
        // Read after the flash's opening wait. The event at 60 starts stepping at 61 and ends at
        // 124, so the last of the 64 steps has now equal to until and lands exactly on the normal
        // colours and lights.
        const i32 until = g_stage_clock + kFlashFrames - 1;
        for (i32 i = 0; i < kFlashFrames; ++i) {
            if (e.set == 0)
                lightning_flash_step_a(g_stage_clock, until);
            else
                lightning_flash_step_b(g_stage_clock, until);
            // The sound follows the flash: 16 frames into a strong one, 32 into a weak one.
            if (e.strength == 0 && i == 16) se_play(kAmbientBank, 2);
            if (e.strength == 1 && i == 32) {
                se_play(kAmbientBank, 2);
                se_play_volume(kAmbientBank, 2, 2048);
            }
            task_wait(1);
        }
    }
    // Puts back the stage's own lights once the last flash has faded.
    stage_lights(-100, 100, -100, 3328, 768);
    side_task_end();
}

void palette_fade_task(void*, u32) {
    while (g_stage_clock < kFadeEnd) {
        // One step every 30 frames. Started at 1800, the first falls on 1829 with time 60 and the
        // last on 2279 with time 75, 16 steps in all.
        if (g_stage_clock % 30 == 29) palette_fade_step(g_stage_clock / 30, kFadeUntil);
        task_wait(1);
    }
    side_task_end();
}

void ambient_crossfade_task(void*, u32) {
    // The two volumes add up to 4096 on each step, from 4080 and 16 to 16 and 4080; the lines
    // after the loop set the exact ends.
    for (i32 n = 1; n <= 255; ++n) {
        se_set_volume(kAmbientBank, 1, 4096 - 16 * n);
        se_set_volume(kAmbientBank, 0, 16 * n);
        task_wait(1);
    }
    se_set_volume(kAmbientBank, 1, 0);
    se_set_volume(kAmbientBank, 0, 4096);
    se_stop(kAmbientBank, 1);
    side_task_end();
}

void ambient_fade_out_task(void*, u32) {
    for (i32 v = 4080; v >= 16; v -= 16) {
        se_set_volume(kAmbientBank, 0, v);
        task_wait(1);
    }
    se_set_volume(kAmbientBank, 0, 0);
    // Stopped only after its volume has reached 0, so the sound is not cut off.
    se_stop(kAmbientBank, 0);
    side_task_end();
}

// ---- Scripts ------------------------------------------------------------------------------

void stage_script_1(void*, u32) {
    const StageTracks t = stage_open(65, 66);
    start_side_task(stage1_clut_cycle_task);
    // The stage ends 56 frames before its path does (2104 of 2160 frames).
    stage_camera_run(t, g_stage_end_clock - 56);
    stage_end_protocol();
    stage_camera_run_inclusive(t, g_stage_end_clock);
    // The script keeps its task and holds here after the last path frame.
    wait_forever();
}

void stage_script_2(void*, u32) {
    const u32 mode = stage_mode();
    stage_events_begin(stage_events_of(mode), model_bank(mode ? 128 : 127));
    stage_lights(-100, 100, -100, 3328, 768);
    if (mode == 1) {
        set_light_colour_n(kStage2LightColour, 0);
        // With both times 0 this sets the ease at once to the colour just given to the light.
        // Without it the ease at frame 2000 would start from whatever the shared state held.
        light_colour_ease(&g_light_colour_ease, kStage2LightColour, 0, 0);
    }
    fog_reset();
    if (mode == 1)
        clear_colour_set(115, 100, 60);
    else
        clear_colour_set(88, 104, 96);
    const StageTracks t = stage_tracks_start();
    start_side_task(stage2_clut_cycle_task);
    stage_camera_run(t, kStage2DarkFrame);
    clear_colour_set(0, 0, 0);
    stage_camera_run(t, kStage2EaseFrom);
    stage_camera_run_with(t, kStage2EaseUntil, false, [mode] {
        if (mode != 1) return;
        light_colour_ease(&g_light_colour_ease, kWhiteLight, g_stage_clock, kStage2EaseUntil);
        set_light_colour_n(g_light_colour_ease.current, 0);
    });
    stage_camera_run(t, kStage2TurnFrom);
    // A full turn about y over 180 frames.
    i32 turn = 0;
    for (u32 k = 0; g_stage_clock < kStage2DipFrom; ++k) {
        // turn is the total so far, and it reaches 4096 on the last of the 180 frames. The limit
        // keeps the index inside the table.
        turn += g_stage2_turn_steps[std::min<u32>(k, 179)];
        stage_camera_step_turned(t, turn, 0);
        task_wait(1);
        // These loops step the camera themselves, so they must also move the clock; it is what
        // ends them.
        g_stage_clock += 1;
    }
    // The dip: the camera pitches down, one more step on the end frame.
    i32 dip = 0;
    // The end frame is included, so there are 61 passes for 60 table entries; the last pass adds
    // the 1.
    for (u32 k = 0; g_stage_clock <= kStage2End; ++k) {
        if (g_stage_clock == kStage2End) stage_end_protocol();
        dip += k < 60 ? g_stage2_dip_steps[k] : 1;
        stage_camera_step_turned(t, 0, dip);
        task_wait(1);
        g_stage_clock += 1;
    }
    boss_camera_handover_b(t);
    for (i32 i = 0; i < kSinkFrames; ++i) {
        CameraState& c = g_camera_state;
        c.position[0] = i32(u32(c.position[0]) + u32(g_boss_camera_velocity[0]));
        c.position[1] = i32(u32(c.position[1]) + u32(g_boss_camera_velocity[1]));
        // The velocity changes before it is added, so each frame moves by its new speed. The x and
        // y speeds stay as they were, and the endless flight below goes on at the final speed.
        g_boss_camera_velocity[2] = i32(u32(g_boss_camera_velocity[2]) - g_stage2_sink_steps[i]);
        c.position[2] = i32(u32(c.position[2]) + u32(g_boss_camera_velocity[2]));
        task_wait(1);
    }
    linear_camera_forever();
}

void stage_script_3(void*, u32) {
    const u32 mode = stage_mode();
    stage_events_begin(stage_events_of(mode), model_bank(mode ? 143 : 142));
    stage_lights(-100, 100, -100, 3328, 768);
    fog_reset();
    clear_colour_set(0, 0, 0);
    se_play(kAmbientBank, 1);
    const StageTracks t = stage_tracks_start();
    start_side_task(lightning_task);
    for (u32 k = 0; k < kLightningRows; ++k) {
        Row row;
        // Puts the normal rows in the shown place, so the palette is right before the first flash
        // at frame 60.
        row_copy_out(kNormalX + 16 * i32(k), kLightningRowY, row);
        row_load(kLightningDestX + 16 * i32(k), kLightningDestY, row);
    }
    // Only reads the targets and clears the states; nothing changes on screen until the blackout
    // at frame 660.
    palette_fade_prepare();
    stage_camera_run(t, kStage3AmbientSwap);
    se_play(kAmbientBank, 0);
    start_side_task(ambient_crossfade_task);
    // The rows stay black from here until the first fade step at frame 1829.
    palette_fade_blackout();
    stage_camera_run(t, kStage3FadeFrom);
    // The crossfade takes 255 frames from 660 and so is long over; both tasks set the volume of
    // sound 0 and must not run together.
    start_side_task(ambient_fade_out_task);
    start_side_task(palette_fade_task);
    stage_camera_run(t, kStage3Dusk);
    clear_colour_set(80, 64, 72);
    stage_camera_run(t, kStage3LateRun);
    stage_camera_run(t, kStage3EndSignal);
    // Given 56 frames before the path run ends, the same lead as in stage 1, while the camera
    // moves on.
    stage_end_protocol();
    stage_camera_run(t, kStage3End);
    g_boss_camera_velocity[0] = 0;
    // Only y has a speed, so the camera leaves the path in a straight line along that axis.
    g_boss_camera_velocity[1] = kStage3ExitSpeed;
    g_boss_camera_velocity[2] = 0;
    linear_camera_forever();
}
