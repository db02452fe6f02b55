// Keyframe tracks: rotation and position animations stored in resource files
// for bosses and stage objects, stepped by frames into a node's local matrix.
//
// An animation table is a header word holding the frame count (u16), then
// for each animation a rotation-track and a position-track address (32-bit
// words). A track is a 12-byte header of six u16 words (word 0 the encoding;
// words 3, 2 and 5 the initial first, second and third values) followed by
// its keys:
//   encoding 0: four i16; frames = word 2 + 1; deltas word 1, word 0, word 3
//   encoding 1: four bytes; frames = byte 0 + 1; deltas bytes 3, 2, 1 (signed)
//   encoding 2: one u16 w; frames = (w & 15) + 1; deltas the signed nibbles
//               of bits 12-15, 8-11 and 4-7
// A track of any other encoding holds its values. Counts of frames are
// unsigned 16-bit: an animation or a key may run up to 65,535 frames (a key
// of 65,536 frames, encoding 0's largest, holds its last frame out).
#pragma once
#include "host/ptr32.h"
#include "host/types.h"

struct KeyframeTrack {
    Ptr32<const u8> keys;  // the next key
    i16 encoding;
    u16 frames_left;  // in the current key
    i16 values[3];
    i16 deltas[3];    // per frame
};
static_assert(sizeof(KeyframeTrack) == 20 && offsetof(KeyframeTrack, values) == 8);

struct KeyframeTracks {
    u16 frame;
    u16 frame_count;
    KeyframeTrack position;
    KeyframeTrack rotation;
};
static_assert(sizeof(KeyframeTracks) == 44 && offsetof(KeyframeTracks, rotation) == 24);

struct CoordNode;

void keyframe_tracks_init(const void* table, i32 index, KeyframeTracks* tracks);
// Steps a track by n frames.
void keyframe_track_step(KeyframeTrack* track, i32 n);
// Steps both tracks by n frames, stopping at the last frame; writes the
// node's local matrix: rotation Rz(third) Ry(second) Rx(first rotation
// value), translation the position values. Returns 31 when the animation was
// already at its last frame (nothing stepped), else 0.
i32 keyframe_tracks_advance(CoordNode* destination, KeyframeTracks* tracks, i32 n);
