// Builds frames by hand for tests of the ordering-table walk and of whole
// frames: packets (from the low arena) in draw order in the entries of a
// reversed ordering table, then one walk with draw_ordering_table.
//
// The makers fill one packet of each kind and return it without adding it;
// xy are drawing coordinates, colours 0..255 (128 neutral for textured
// kinds). Rectangular makers take an upright (x, y, w, h); textured quads
// show the texels (u0, v0) to (u1, v1), mirrored when u1 < u0 or v1 < v0.
#pragma once
#include <vector>

#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "tests/support/render_fixture.h"

namespace test_support {

struct Rect {
    i16 x, y, w, h;
};
struct TexelRect {
    u8 u0, v0, u1, v1;
};
struct Texture {
    u16 page, clut;
};

class FrameBuilder {
public:
    // A reversed table of `entries` entries; entry entries - 1 is drawn first.
    explicit FrameBuilder(int entries = 4) : entries_(entries), lists_(std::size_t(entries)) {}

    // Adds the packet after those already in the entry.
    template <class P>
    P* add(P* packet, int entry = 1) {
        lists_[std::size_t(entry)].push_back(packet);
        return packet;
    }
    // Links everything and walks the frame.
    void walk();
    PacketBuffer& buf() { return buf_; }

    PacketF3* f3(PacketXY a, PacketXY b, PacketXY c, PacketRGB colour, bool semi = false);
    PacketG3* g3(PacketXY a, PacketXY b, PacketXY c, PacketRGB ca, PacketRGB cb, PacketRGB cc, bool semi = false);
    PacketF4* f4(Rect r, PacketRGB colour, bool semi = false);
    PacketG4* g4(Rect r, PacketRGB c0, PacketRGB c1, PacketRGB c2, PacketRGB c3, bool semi = false);
    PacketFT3* ft3(PacketXY a, PacketXY b, PacketXY c, PacketUV ua, PacketUV ub, PacketUV uc, Texture t,
                   u8 grey = 128, bool semi = false, bool raw = false);
    PacketGT3* gt3(PacketXY a, PacketXY b, PacketXY c, PacketUV ua, PacketUV ub, PacketUV uc, Texture t,
                   PacketRGB ca, PacketRGB cb, PacketRGB cc);
    PacketFT4* ft4(Rect r, TexelRect uv, Texture t, u8 grey = 128, bool semi = false, bool raw = false);
    PacketGT4* gt4(Rect r, TexelRect uv, Texture t, PacketRGB c0, PacketRGB c1, PacketRGB c2, PacketRGB c3);
    PacketLF2* lf2(PacketXY a, PacketXY b, PacketRGB colour, bool semi = false);
    PacketLF3* lf3(PacketXY a, PacketXY b, PacketXY c, PacketRGB colour);
    PacketLF4* lf4(PacketXY a, PacketXY b, PacketXY c, PacketXY d, PacketRGB colour);
    PacketLG2* lg2(PacketXY a, PacketXY b, PacketRGB ca, PacketRGB cb);
    PacketLG3* lg3(PacketXY a, PacketXY b, PacketXY c, PacketRGB ca, PacketRGB cb, PacketRGB cc);
    PacketLG4* lg4(PacketXY a, PacketXY b, PacketXY c, PacketXY d, PacketRGB ca, PacketRGB cb, PacketRGB cc,
                   PacketRGB cd);
    PacketTile* tile(Rect r, PacketRGB colour, bool semi = false);
    PacketTile1* tile1(PacketXY at, PacketRGB colour);
    PacketTile8* tile8(PacketXY at, PacketRGB colour);
    PacketTile16* tile16(PacketXY at, PacketRGB colour);
    // Sprites draw with the walk's current texture page.
    PacketSprite* sprite(Rect r, PacketUV uv, u16 clut, PacketRGB colour = {128, 128, 128, 0}, bool semi = false,
                         bool raw = false);
    PacketSprite8* sprite8(PacketXY at, PacketUV uv, u16 clut);
    PacketSprite16* sprite16(PacketXY at, PacketUV uv, u16 clut);
    PacketDrawMode* draw_mode(u16 page);
    PacketDepthClip* depth_clip(Rect r);

private:
    int entries_;
    std::vector<std::vector<void*>> lists_;
    PacketBuffer buf_;
};

}  // namespace test_support
