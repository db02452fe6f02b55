// Field writers shared by the 2D drawing services, which fill their packets
// by hand: the colour and code word, a later vertex's colour, grey levels.
#pragma once
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

// The packet's colour and code word (bytes 4-7).
inline void set_word1(void* packet, u32 w) { std::memcpy(static_cast<u8*>(packet) + 4, &w, 4); }
// A later vertex's colour from a 0x00BBGGRR word, or from r, g, b bytes.
inline void set_rgb(PacketRGB* c, u32 w) { c->r = u8(w), c->g = u8(w >> 8), c->b = u8(w >> 16), c->unused = 0; }
inline void set_rgb_bytes(PacketRGB* c, const u8 rgb[3]) {
    c->r = rgb[0], c->g = rgb[1], c->b = rgb[2], c->unused = 0;
}
// The colour word of grey level g.
inline constexpr u32 grey(u32 g) { return g | g << 8 | g << 16; }
