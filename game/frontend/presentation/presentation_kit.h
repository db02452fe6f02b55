// The presentation kit of the opening and the endings: 2D sprites driven by
// two step scripts each, a full-screen fade panel, and the green line
// lattice that runs as a background task.
//
// Step scripts are runs of 32-bit words: a step's function address, then
// its operand words; a zero word ends the script. A step reads its operands
// on its first run (cursor flag bit 0) and finishes by clearing the
// cursor's current step; the runner then goes on with the next step in the
// same frame, so a wait of 0 costs no frame and a wait of n holds n frames.
//
// Sprite and fade-panel packets go into the front table (entry 4); the
// lattice into the far end of the main table.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/sprite_pair.h"
#include "host/ptr32.h"
#include "host/types.h"

struct OpeningSprite;
struct OpeningScriptCursor;
using OpeningStep = i32(OpeningScriptCursor*, OpeningSprite*);

struct OpeningScriptCursor {
    Fn32<OpeningStep> step;  // 0 = none
    u8 flags;                // bit 0: the step has read its operands
    u8 pad0;
    i16 value;
    i16 delta;
    i16 count;
    u8 target;
    u8 pad1[3];
    Ptr32<const u32> script;  // null = no script
};
static_assert(sizeof(OpeningScriptCursor) == 20 && offsetof(OpeningScriptCursor, script) == 16);
inline constexpr u8 kCursorOperandsRead = 0x01;

// Rows of an image table share the sprite table's layout.
using OpeningImageRow = SpriteImage;

struct OpeningSpriteDescriptor {
    u16 sprite_flags;
    u8 brightness;
    u8 factor;
    u8 image;
    u8 unused;
    i16 scale;
    Ptr32<const u32> script_a;
    Ptr32<const u32> script_b;  // null = none
};
static_assert(sizeof(OpeningSpriteDescriptor) == 16);

inline constexpr u8 kOpeningHidden = 0x01;

struct OpeningSprite {
    SpritePair pair;
    OpeningScriptCursor a, b;
    i16 x, y;       // relative to the screen centre
    i16 scale;      // x/256 on buffer-0 frames
    u8 brightness;  // 128 = normal
    u8 flags;       // bit 0 hidden
    u8 active;
    u8 pad[3];
};
static_assert(sizeof(OpeningSprite) == 176 && offsetof(OpeningSprite, x) == 164);

// The step set.
i32 opening_step_set(OpeningScriptCursor* cursor, OpeningSprite* sprite);        // x, y, brightness
i32 opening_step_or_flags(OpeningScriptCursor* cursor, OpeningSprite* sprite);   // mask
i32 opening_step_and_flags(OpeningScriptCursor* cursor, OpeningSprite* sprite);  // mask
i32 opening_step_sound(OpeningScriptCursor* cursor, OpeningSprite* sprite);      // bank, program
i32 opening_step_wait(OpeningScriptCursor* cursor, OpeningSprite* sprite);       // n
i32 opening_step_ramp(OpeningScriptCursor* cursor, OpeningSprite* sprite);       // target, n

// The sprite from a descriptor row and its image table; active at once.
void opening_sprite_init(OpeningSprite* sprite, const OpeningSpriteDescriptor* descriptor,
                         const OpeningImageRow* images);
// 1 when the script has ended, else 0 (0 too without a script).
i32 opening_script_run(OpeningScriptCursor* cursor, OpeningSprite* sprite);
// Runs both scripts and draws; bit 0 / bit 1: script A / B still running.
i32 opening_sprite_step(OpeningSprite* sprite);
// Draws a sprite's pair at its position: its brightness on buffer-1 frames,
// scaled by scale / 256 on buffer-0 frames; not drawn when flag bit 0
// (hidden) is set.
void presentation_sprite_draw(SpritePair* pair, i16 x, i16 y, i16 scale, u8 brightness, u8 flags);

// The brightness ramp of the step sets, over the locals of a cursor: the
// first run takes the brightness as the start (8.8) and the step per frame
// from target and count; each run then counts down and moves, and sets the
// target exactly (true: finished) once the count falls below 0.
struct BrightnessRamp {
    i16* value;
    i16* delta;
    i16* count;
    u8* target;
};
void brightness_ramp_begin(BrightnessRamp ramp, u8 brightness);
bool brightness_ramp_run(BrightnessRamp ramp, u8* brightness);

// ---- The fade panel --------------------------------------------------------

inline constexpr u8 kFadeOff = 255;
inline constexpr u16 kFadeSubtractive = 64;
inline constexpr u16 kFadeAdditive = 32;

struct FadePanel {
    PacketDrawMode mode[2];
    PacketG4 quad[2];
    u16 grey;  // high byte: the level drawn
    u8 state;  // 255 off; 10/11 out; 20/21 in
    u8 intensity;
    u16 draw_mode;
    i16 pending_mode_frames;
    i16 length;
    i16 frame;
    u8 hold;
    u8 pad[3];
};
static_assert(sizeof(FadePanel) == 112);

void fade_panel_init(FadePanel* panel);
void fade_panel_start_out(FadePanel* panel, i32 frames);    // to black
void fade_panel_start_in(FadePanel* panel, i32 frames);     // from black, then off
void fade_panel_start_white(FadePanel* panel, i32 frames);  // to white
// A start: the state, the draw mode (written for two frames), the length.
void fade_panel_start(FadePanel* panel, u8 state, u16 mode, i32 frames);
void fade_panel_set_mode(FadePanel* panel, u32 buffer, u16 mode);
void fade_panel_step(FadePanel* panel);
// The steps of fade_panel_step: the grey of the states 10, 11, 20 and 21
// (false in any other state, nothing drawn), and the quad drawn at that
// grey with the given code.
inline constexpr u32 kFadeQuadCode = 0x3A;        // gouraud quad, semi-transparent
inline constexpr u32 kFadeQuadOpaqueCode = 0x38;  // gouraud quad, opaque
bool fade_panel_advance(FadePanel* panel);
void fade_panel_draw(FadePanel* panel, u32 code);

// ---- The lattice -----------------------------------------------------------

// Set to end the running lattice task; it ends on its next frame.
extern u8 g_lattice_stop;
// The eye point that the ending's look keeps for its lattice (its camera
// point / 65,536).
extern i32 g_lattice_eye[3];
// The lattice task's grow-in: the brightness factor (4.12) of its frame k,
// growing from 0 to 4096 over k = 0 .. n.
i32 lattice_grow(i32 k, i32 n);
// The ending's pulse toward red at lattice frame k: 0 (green) .. 4096 (red)
// and back every 48 frames.
i32 lattice_pulse(i32 k);

// What tells the lattice bodies apart. The opening's centres on the eye that
// camera_update derives and draw at the far end of the main table; the
// ending's centres on g_lattice_eye, pulses toward red from its 420th frame
// and, as the wire-grid background, draws in front of everything (entry 1)
// on the frames of parity 0 and behind everything on the others.
enum LatticeFollow : u8 { kLatticeFollowsCamera, kLatticeFollowsEyePoint };
inline constexpr i32 kEndingLatticeWidth = 12672;
struct LatticeLook {
    i32 grow;  // the grow-in covers frames 0 .. grow
    const u8* colour;
    i32 width;  // S: the block's side; cells of S / 6; fade radius 2 S / 3
    LatticeFollow follow;
};
// The body of every lattice task: allocates its work (killing itself when
// there is none), then runs until g_lattice_stop.
void lattice_run(const LatticeLook& look);
void lattice_task(i32 n, const u8 colour[3]);
// The task bodies of the lattice (task id 20): bright green over 21 frames,
// dim green over 2, and the ending's.
void lattice_task_green(void* params, u32 arg);
void lattice_task_dim(void* params, u32 arg);
void ending_lattice_task(void* params, u32 arg);
// Frees the work of a lattice whose task was killed (nothing while the
// task still runs, or when there is none).
void lattice_release_leftovers();
