// Streamed voices: a WAV file of any length played through a buffer of two
// halves. One reader thread per streamed voice refills the half that has
// just played while the other plays; it wraps to the data start when the
// voice loops, and otherwise pads the last half with silence, plays one more
// half of silence, then stops and rewinds the voice so that it can be played
// again from the start.
#pragma once
#include <cstdio>
#include "host/types.h"

// Thread body; the parameter is the voice index. 0 when ended by unloading,
// 1 when ended by a device failure (the voice is then marked not loaded).
u32 stream_reader_thread(void* voice);
// Stops the voice, seeks to the data start, refills the whole buffer and
// sets the position to 0. Called with the voice's lock held. 1 done, 0 failed.
i32 stream_rewind(i32 voice);

// Reader threads currently running (for tests and shutdown checks).
i32 stream_reader_threads_running();

// The stream request service: never started in this system, so these calls
// have no effect.
void stream_request_set(std::FILE* file, i32 slot, u32 value);
void stream_request_clear(i32 slot);
void stream_request_close();
