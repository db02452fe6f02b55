// Frames for scripts and CI: the door through which input enters each of
// the game's frames, and what a run leaves behind (host/run_options.h).
//
// The message loop calls frame_begin before each turn of the game's frame
// callback and frame_end after it; frames are numbered from 0 by these
// turns. frame_begin fixes the keyboard the frame reads (the key script's
// keys, or the live keyboard as it is now) and posts the key messages that
// go with a scripted change, so a scripted key reaches the game both ways a
// live one does. Everything the game's logic reads of the keyboard thus
// enters here, once a frame, and a recorded run replays exactly. (Game logic
// counts frames; the wall clock reaches it only through the pacer's skipped
// frames, which change what is drawn, not what happens, and which an
// unpaced run never has.)
//
// Pictures presented during a frame (host/window.h) are tagged with its
// number: their hashes go to VANTERROW_HASHES as "frame hash" lines, and
// every frame divisible by VANTERROW_DUMP_EVERY, or named by
// VANTERROW_DUMP_FRAMES, is written as a PNG whose name ends in the
// six-digit frame number. Pictures presented outside the
// game's frames (the display's start-up) are not.
//
// What each frame cost: the main thread's processor time from frame_begin
// to frame_end goes to VANTERROW_FRAME_COSTS as a line "frame nanoseconds
// screen process wall", where `screen` is what the game says it showed in
// that frame (set_frame_screen_source; "-" without a source), and `process`
// and `wall` are the whole process's processor time and the monotonic clock
// at frame_end, in nanoseconds (their differences between two lines give
// what the process took of a core over those frames, waits included). The
// benchmarks read it.
//
// Main thread only.
#pragma once
#include <string>
#include "host/types.h"

namespace host {

// Reads the key script of run_options(); false with a message on standard
// error when it cannot be read or is damaged. Output files open when first
// needed.
bool playback_open();
// Writes what is still buffered and closes the outputs.
void playback_close();

// Before a turn of the game's frame callback. True when it posted key
// messages: the loop dispatches them and calls again before running the
// frame (a second call for the same frame does nothing and returns false).
bool frame_begin();
// After the turn: the next frame.
void frame_end();
// The frame in progress, else the next one.
u32 frame_number();

// A presented picture: 16-bit pixels, `pitch_bytes` apart per row.
void playback_picture(const u16* pixels, int width, int height, int pitch_bytes);
// The hash written for a picture: 64-bit FNV-1a over its pixels, row by
// row, each pixel's two bytes low byte first.
u64 picture_hash(const u16* pixels, int width, int height, int pitch_bytes);

// The game's account of what it shows: writes a short text without spaces
// (at most `size` bytes with its terminating zero) into `out`. Called after
// each frame while frame costs are written. Null removes it.
using FrameScreenSource = void (*)(char* out, u32 size);
void set_frame_screen_source(FrameScreenSource source);

// Tests: forgets the frames, the script and the outputs (not the screen
// source).
void playback_reset();

}  // namespace host
