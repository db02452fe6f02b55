/*
 * Turns a description of nodes and keys into one block of bytes: the frame count, two track
 * addresses per node, then the tracks in that same order. The size is summed before anything is
 * written, so the size a track is given and the bytes written for it must agree. Values are stored
 * through raw pointers into that buffer, which doesn't grow.
 */
#include "tools/keyframe_writer.h"

#include <cstdint>
#include <cstring>
#include "host/arena.h"
#include "host/le_bytes.h"

namespace tools {

namespace {

void put16(std::vector<u8>& out, u32 at, u16 v) { host::store_le16(out.data() + at, v); }

u32 track_bytes(const KeyframeTrackDesc& t) {
    return keyframe_layout::kTrackHeaderBytes + keyframe_layout::kKeyBytes * u32(t.keys.size());
}

void write_track(std::vector<u8>& out, u32 at, const KeyframeTrackDesc& t) {
    using namespace keyframe_layout;
    put16(out, at + 0, t.keys.empty() ? kEncodingHold : kEncodingDeltas);
    // Header words 1 and 4 are not written and keep the buffer's zero fill.
    put16(out, at + 6, u16(t.initial[0]));
    put16(out, at + 4, u16(t.initial[1]));
    put16(out, at + 10, u16(t.initial[2]));
    u32 k = at + kTrackHeaderBytes;
    for (const KeyframeKeyDesc& key : t.keys) {
        put16(out, k + 0, u16(key.deltas[1]));
        put16(out, k + 2, u16(key.deltas[0]));
        // One frame is stored as 0; a count of 0 would wrap to 65535.
        put16(out, k + 4, u16(key.frames - 1));
        put16(out, k + 6, u16(key.deltas[2]));
        k += kKeyBytes;
    }
}

}  // namespace

// One node with one rotation key and no position keys gives a 12-byte table, rotation at 12,
// position at 32 and 44 bytes in all.
std::vector<u8> write_keyframe_animation(const KeyframeAnimationDesc& desc, u32 base) {
    const u32 table_bytes = 4 + 8 * u32(desc.nodes.size());
    u32 size = table_bytes;
    for (const KeyframeNodeDesc& n : desc.nodes) size += track_bytes(n.rotation) + track_bytes(n.position);
    std::vector<u8> out(size, 0);
    host::store_le32(out.data(), desc.frames);
    u32 at = table_bytes;
    for (size_t i = 0; i < desc.nodes.size(); ++i) {
        const KeyframeTrackDesc* tracks[2] = {&desc.nodes[i].rotation, &desc.nodes[i].position};
        for (int k = 0; k < 2; ++k) {
            host::store_le32(out.data() + 4 + 8 * i + 4 * k, base + at);
            write_track(out, at, *tracks[k]);
            at += track_bytes(*tracks[k]);
        }
    }
    return out;
}

void* place_keyframe_animation(const KeyframeAnimationDesc& desc) {
    // The addresses depend on where the table lies: size it, reserve, then
    // write it for that address.
    const u32 size = u32(write_keyframe_animation(desc, 0).size());
    void* memory = host::arena_alloc(size);
    if (!memory) return nullptr;
    // The address is cut to 32 bits, so the arena's memory must lie below 4 GiB.
    const std::vector<u8> bytes = write_keyframe_animation(desc, u32(reinterpret_cast<uintptr_t>(memory)));
    std::memcpy(memory, bytes.data(), bytes.size());
    return memory;
}

}  // namespace tools
