// The player task (task 9): player 1's presentation each frame (the ship
// and the lock-on sight), and the demo input task (task 4) that replays
// recorded pad streams.
#pragma once
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;

// Task entries (kTaskDemoInput, kTaskPlayer).
void demo_input_task(void* params, u32 arg);
void player_task(void* params, u32 arg);
void sight_frame_draw(PlayerRecord* player);
// Ship set-up: the two sight quads.
void sight_packets_init(PlayerRecord* player);

// A recorded demo input: pairs {game-button byte, repeat count}, each held
// for repeat count + 1 frames; no terminator (the demo is stopped by time).
struct DemoPair {
    u8 buttons;
    u8 repeat;
};
static_assert(sizeof(DemoPair) == 2);
// The streams of players 1 and 2 (null = no input for that player).
struct DemoStreams {
    Ptr32<const DemoPair> stream[2];
};
extern DemoStreams g_demo_streams;
// Saved by the demo for the flow to restore: the frame random value and one
// library random value (the flow reseeds the library generator with it).
extern u32 g_demo_random_value;
extern u32 g_demo_seed;
