// The texture-coordinate calibration: measures on the device which texture
// coordinate makes the last pixel column of a primitive show a given texel,
// for all 256 columns of a 256-texel texture, forwards and mirrored, one
// step per frame while "Now Starting Check." pulses at the bottom of the
// screen. The result is stored in "UVSAVE.BIN" (two tables of 256
// little-endian floats), written only when its bytes change; a stored result
// that still matches the device ends the measurement early on the next
// start. A full measurement is told once on standard error (what runs and
// for how long); a damaged stored result, and a result that cannot be
// stored, are told why, on standard error and held on screen
// (tell_player, screen_notice.h). Main thread, inside the scene.
#pragma once
#include "host/d3d.h"
#include "host/types.h"
#include "platform/display/display_device.h"

// The forward (0) and mirrored (1) tables, indexed by texel column.
extern float g_uv_tables[2][256];

inline constexpr u32 kUvSaveSize = 2048;
inline constexpr const char* kUvSaveName = "UVSAVE.BIN";

struct UvCalibration {
    u32 phase;        // 0 not begun, 1 measuring, 2 finishing
    u32 done;
    u32 column;
    u32 pass;         // 0 forward, 1 mirrored
    float u;          // trial coordinate
    float step;       // 0.0002 coarse, 0.00005 fine after the first overshoot
    host::Surface* texture;  // 256 × 256 in slot 6
    u32 saved_states[5];     // FOGENABLE, LIGHTING, CULLMODE, COLORKEYENABLE, ALPHABLENDENABLE
    ScreenVertex quad[4];
    float fade;
    float fade_step;
    bool told;        // the terminal was told that a full measurement runs
};
extern UvCalibration g_uv_calibration;

// One frame of the calibration: 1 on the call that completes it (and writes
// the file), else 0.
u32 uv_calibration_step();
// One measuring frame; always 0.
u32 uv_calibration_measure();
// Releases the calibration texture, when there is one.
void uv_calibration_release_texture();
// Tests: back to the start (tables zero, state cleared, texture released).
void uv_calibration_reset();
