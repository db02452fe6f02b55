// The attract loop (task kTaskAttract): the ranking display, the opening or
// a title picture, a pulsing START prompt, two recorded demo plays and the
// ranking display again, over and over until the root flow takes START and
// kills it.
//
// g_attract_cycle (game_state.h) counts the passes 0, 1, 2: pass 0 opens
// with the opening film and the first title picture, passes 1 and 2 with the
// second and third title pictures.
#pragma once
#include "game/play/player/player.h"
#include "game/play/player/player_task.h"
#include "host/ptr32.h"
#include "host/types.h"

// One demo play: the stage with its script variant and the ship, flown from
// the recorded stream for `seconds` (the stream must last that long; it has
// no end mark).
struct DemoRecord {
    u16 seconds;
    u8 stage;
    u8 variant;
    u8 ship;
    Ptr32<const DemoPair> stream;
};
inline constexpr u32 kDemoRecords = 2;
extern DemoRecord g_demo_records[kDemoRecords];

inline constexpr u16 kTitlePicturePack = 235;  // the first of the three title packs
inline constexpr i32 kAttractPictureFrames = 300;

// What the loop shows now (read by the tests and a debugger).
enum AttractScreen : u8 { kAttractIdle, kAttractRanking, kAttractOpening, kAttractPicture, kAttractDemo };
struct AttractState {
    u8 screen;          // AttractScreen
    i16 picture_pack;   // the title picture shown, -1 none
    i8 demo;            // the demo record played, -1 none
};
extern AttractState g_attract;

// Task entry (kTaskAttract); argument 1 after a game, else 0 (passed on to
// the first ranking display).
void attract_task(void* params, u32 arg);
// The coroutines of the loop.
void attract_ranking_screen(u32 arg);
void attract_opening_screen();
void attract_picture_screen();
void attract_demo_play(i32 record, i32 in_layer, i32 out_layer);
// Body of the function task kTaskCallOverlay: the pulsing START prompt.
void attract_start_prompt_task(void* params, u32 arg);

// A full-screen picture: two sprites per display buffer.
struct AttractPictureRow {
    i16 x, y;
    u8 u, v;
    u16 palette;
    u16 width, height;
    u32 page;
};
struct AttractPicture {
    u32 mode[2][2][2];  // [buffer][sprite]
    PacketSprite sprite[2][2];
};
// Links this buffer's sprites into entry 1 of g_current_ot.
void attract_picture_link(AttractPicture* picture, i32 entry, i32 count);

// A demo play sets up a stage as the root flow does; the top floor fills the
// hooks in (a null hook does nothing).
struct AttractHooks {
    void (*stage_resources_load)(i32 stage);
    void (*game_reset_per_credit)();
    void (*stage_reset)();
    void (*stage_pools_setup)();
    void (*stage_tasks_start)(i32 stage, u32 variant);
    void (*stage_tasks_stop)();
    void (*common_textures_load)();
};
extern AttractHooks g_attract_hooks;
