// The pause screen. During a stage the root flow calls pause_menu once a
// frame; when START has asked for a pause, the picture freezes under a dark
// tile with the word "PAUSE", the music and the looping sounds are held and
// the stage's tasks (with the transitions and the function tasks 20 and 21)
// are suspended, their waits frozen, until a new press of START or cross.
// The press that opened the pause never closes it.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

// The pause screen's packets, one set per ordering-table buffer, chained in
// drawing order: draw mode, dark tile, the word, the frame around it.
inline constexpr u32 kPauseTextSprites = 8;
struct PauseSet {
    u32 mode[2];
    PacketTile tile;
    PacketSprite text[kPauseTextSprites];
    PacketLF3 frame[2];
    PacketSprite* last_text;  // native: the set lives in static memory
};
extern PauseSet g_pause_sets[2];

// Builds the packet sets (game start-up).
void pause_menu_init();
// Runs `frames` frames (the flow passes 1): a frame waits, or, with a pause
// requested, holds the game until the pause ends. 0; at once for frames <= 0.
i32 pause_menu(i32 frames);
