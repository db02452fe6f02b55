// The camera sequences that close a game after its last stage, and the
// start of the ending presentation.
#pragma once
#include "host/types.h"

// Bodies of the function task kTaskCallScene: the sequence after the final
// run forced by a full encroachment gauge (0), after stage 9 without the
// last stage (1), after a cleared game (2). Each sets g_ending_done when it
// has finished.
void end_camera_sequence_0(void* params, u32 arg);
void end_camera_sequence_1(void* params, u32 arg);
void end_camera_sequence_2(void* params, u32 arg);
// Loads the ending's data and runs the ending presentation of the kind
// until it is done (tasks only): true when it ran to its end, false when a
// button cut it short.
bool ending_start(i32 kind);
