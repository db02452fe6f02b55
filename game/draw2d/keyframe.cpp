/*
 * Plays rotation and position animations by adding per-frame deltas to running values.
 * keyframe_tracks_init points both tracks at their headers in the table; keyframe_tracks_advance
 * then moves the shared frame counter, steps both tracks by the same count and writes the values
 * into the node's matrix. Keys are decoded one at a time as they are reached, so playback runs
 * forward only.
 */
#include "game/draw2d/keyframe.h"

#include <algorithm>
#include <cstring>
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "host/le_bytes.h"

namespace {

// The signed 4-bit field at bit `shift`.
i16 nibble(u16 w, int shift) {
    // Two's complement in four bits: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    const i32 v = (w >> shift) & 15;
    return i16(v >= 8 ? v - 16 : v);
}

void track_from_header(KeyframeTrack* t, u32 address) {
    const u8* h = from32<const u8>(address);
    t->encoding = i16(host::load_le16(h));
    t->values[0] = i16(host::load_le16(h + 6));
    t->values[1] = i16(host::load_le16(h + 4));
    t->values[2] = i16(host::load_le16(h + 10));
    // No frames left makes the first step fetch the first key before any delta is applied.
    t->frames_left = 0;
    t->deltas[0] = t->deltas[1] = t->deltas[2] = 0;
    t->keys = h + 12;
}

// Takes the next key: frames and deltas. A track of an unknown encoding
// holds its values for the n frames asked for (its pointer stays).
void fetch_key(KeyframeTrack* t, i32 n) {
    const u8* k = t->keys.get();
    switch (t->encoding) {
        case 0:
            // Without the cap a stored 0xFFFF would become 65,536 and wrap to 0, and the key's
            // movement would be lost.
            t->frames_left = u16(std::min(host::load_le16(k + 4) + 1u, 0xFFFFu));
            t->deltas[0] = i16(host::load_le16(k + 2));
            t->deltas[1] = i16(host::load_le16(k + 0));
            t->deltas[2] = i16(host::load_le16(k + 6));
            t->keys = k + 8;
            break;
        case 1:
            t->frames_left = u16(k[0] + 1);
            t->deltas[0] = i8(k[3]);
            t->deltas[1] = i8(k[2]);
            t->deltas[2] = i8(k[1]);
            t->keys = k + 4;
            break;
        case 2: {
            const u16 w = host::load_le16(k);
            t->frames_left = u16((w & 15) + 1);
            t->deltas[0] = nibble(w, 12);
            t->deltas[1] = nibble(w, 8);
            t->deltas[2] = nibble(w, 4);
            t->keys = k + 2;
            break;
        }
        default:
            t->frames_left = u16(n);
            t->deltas[0] = t->deltas[1] = t->deltas[2] = 0;
            break;
    }
}

void add_deltas(KeyframeTrack* t, i32 frames) {
    for (int i = 0; i < 3; ++i) t->values[i] = i16(t->values[i] + t->deltas[i] * frames);
}

}  // namespace

void keyframe_tracks_init(const void* table, i32 index, KeyframeTracks* tracks) {
    const u8* base = static_cast<const u8*>(table);
    tracks->frame = 0;
    tracks->frame_count = host::load_le16(base);
    track_from_header(&tracks->rotation, host::load_le32(base + 4 + 8 * index));
    track_from_header(&tracks->position, host::load_le32(base + 8 + 8 * index));
}

// Uses up whole keys until the current one covers the rest. With 3 frames left and n = 5 it adds 3
// deltas, fetches the next key and adds 2 of its deltas. A key that ends exactly on n is left at
// 0, so the key after it is not read until a later step needs it.
void keyframe_track_step(KeyframeTrack* track, i32 n) {
    while (track->frames_left < n) {
        if (track->frames_left == 0) {
            fetch_key(track, n);
        } else {
            add_deltas(track, track->frames_left);
            n -= track->frames_left;
            track->frames_left = 0;
        }
    }
    add_deltas(track, n);
    track->frames_left = u16(track->frames_left - n);
}

i32 keyframe_tracks_advance(CoordNode* destination, KeyframeTracks* tracks, i32 n) {
    const i32 last = tracks->frame_count - 1;
    i32 result = 0;
    // An animation of one frame or none is always at its end.
    if (tracks->frame >= last) {
        result = 31;
    } else {
        if (tracks->frame + n < last) {
            tracks->frame = u16(tracks->frame + n);
        } else {
            // Only the frames that remain are stepped: at frame 8 of 10 with n = 3, last is 9 and
            // n becomes 1. This call still returns 0; the next returns 31.
            n = last - tracks->frame;
            tracks->frame = u16(last);
        }
        keyframe_track_step(&tracks->rotation, n);
        keyframe_track_step(&tracks->position, n);
    }
    // Runs at the end of the animation too, so the node keeps receiving the final pose.
    const i16* r = tracks->rotation.values;
    rot_matrix_zyx(r[2], r[1], r[0], &destination->local);
    for (int i = 0; i < 3; ++i) destination->local.t[i] = tracks->position.values[i];
    return result;
}
