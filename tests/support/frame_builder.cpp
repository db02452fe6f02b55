/*
 * Makes drawing packets in the builder's packet buffer and draws them through an ordering table.
 * Most makers take the same path: memory from buf_, the kind's init function, colour and flags
 * through head(), then points, texels and texture. A packet reaches the frame only when the caller
 * hands it to add(), which just stores the pointer; its fields can still be changed until walk()
 * links the lists into a table and draws them.
 */
#include "tests/support/frame_builder.h"

#include "Lib_VA2DA/Code/LibApi/gpu_ot_walk.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"

namespace test_support {

namespace {

// Runs on a packet its init function has already set up, so that the flags set here are not
// overwritten by it. Only r, g and b are copied; the fourth member of c is ignored.
template <class P>
P* head(P* p, PacketRGB c, bool semi = false, bool raw = false) {
    p->r = c.r;
    p->g = c.g;
    p->b = c.b;
    set_packet_semi_transparent(p, semi);
    set_packet_raw_texture(p, raw);
    return p;
}

PacketRGB grey_of(u8 grey) { return PacketRGB{grey, grey, grey, 0}; }

template <class P>
void points(P* p, PacketXY a, PacketXY b, PacketXY c) {
    p->xy0 = a;
    p->xy1 = b;
    p->xy2 = c;
}

// Corners go top left, top right, bottom left, bottom right, not round the edge. Right and bottom
// are x + w and y + h: {10, 20, 30, 40} puts xy3 at (40, 60). The sums are narrowed to i16, so
// they must stay within 32767.
template <class P>
void upright(P* p, Rect r) {
    p->xy0 = {r.x, r.y};
    p->xy1 = {i16(r.x + r.w), r.y};
    p->xy2 = {r.x, i16(r.y + r.h)};
    p->xy3 = {i16(r.x + r.w), i16(r.y + r.h)};
}

// Uses the corner order of upright(), so each corner gets its own texel. u1 and v1 are stored as
// given, with nothing subtracted: {0, 0, 16, 16} gives uv3 = (16, 16).
template <class P>
void texels(P* p, TexelRect t) {
    p->uv0 = {t.u0, t.v0};
    p->uv1 = {t.u1, t.v0};
    p->uv2 = {t.u0, t.v1};
    p->uv3 = {t.u1, t.v1};
}

template <class P>
void texture(P* p, Texture t) {
    p->tpage = t.page;
    p->clut = t.clut;
}

// A sprite of the kind's fixed size, neutral colour.
template <class P>
P* fixed_sprite(P* p, PacketXY at, PacketUV uv, u16 clut) {
    head(p, grey_of(128));
    p->xy = at;
    p->uv = uv;
    p->clut = clut;
    return p;
}

}  // namespace

// Needs at least one entry. A packet may be added only once per frame, since its tag holds a
// single link. The lists are not emptied, so another call links the same packets again.
void FrameBuilder::walk() {
    PacketTag* table = buf_.table(entries_);
    for (int e = 0; e < entries_; ++e) {
        const auto& l = lists_[std::size_t(e)];
        // ot_add_packet puts a packet at the front of its entry, so the list is linked backwards:
        // A, B, C go in as C, B, A and are drawn as A, B, C.
        for (auto it = l.rbegin(); it != l.rend(); ++it) ot_add_packet(&table[e], *it);
    }
    // A reversed table chains from its last entry down to entry 0; with 4 entries the order is 3,
    // 2, 1, 0.
    draw_ordering_table(&table[entries_ - 1]);
}

PacketF3* FrameBuilder::f3(PacketXY a, PacketXY b, PacketXY c, PacketRGB colour, bool semi) {
    PacketF3* p = head(init_flat_triangle_packet(buf_.make<PacketF3>()), colour, semi);
    points(p, a, b, c);
    return p;
}

PacketG3* FrameBuilder::g3(PacketXY a, PacketXY b, PacketXY c, PacketRGB ca, PacketRGB cb, PacketRGB cc, bool semi) {
    PacketG3* p = head(init_gouraud_triangle_packet(buf_.make<PacketG3>()), ca, semi);
    points(p, a, b, c);
    p->rgb1 = cb;
    p->rgb2 = cc;
    return p;
}

PacketF4* FrameBuilder::f4(Rect r, PacketRGB colour, bool semi) {
    PacketF4* p = head(init_flat_quad_packet(buf_.make<PacketF4>()), colour, semi);
    upright(p, r);
    return p;
}

// The colours follow the corners of upright(): c0 top left, c1 top right, c2 bottom left, c3
// bottom right.
PacketG4* FrameBuilder::g4(Rect r, PacketRGB c0, PacketRGB c1, PacketRGB c2, PacketRGB c3, bool semi) {
    PacketG4* p = head(init_gouraud_quad_packet(buf_.make<PacketG4>()), c0, semi);
    upright(p, r);
    p->rgb1 = c1;
    p->rgb2 = c2;
    p->rgb3 = c3;
    return p;
}

// The packet carries its own texture page, so it does not depend on a draw_mode() packet before
// it.
PacketFT3* FrameBuilder::ft3(PacketXY a, PacketXY b, PacketXY c, PacketUV ua, PacketUV ub, PacketUV uc, Texture t,
                             u8 grey, bool semi, bool raw) {
    PacketFT3* p = head(init_textured_triangle_packet(buf_.make<PacketFT3>()), grey_of(grey), semi, raw);
    points(p, a, b, c);
    p->uv0 = ua;
    p->uv1 = ub;
    p->uv2 = uc;
    texture(p, t);
    return p;
}

// Takes no semi or raw choice: the defaults of head() turn both off, as in gt4().
PacketGT3* FrameBuilder::gt3(PacketXY a, PacketXY b, PacketXY c, PacketUV ua, PacketUV ub, PacketUV uc, Texture t,
                             PacketRGB ca, PacketRGB cb, PacketRGB cc) {
    PacketGT3* p = head(init_gouraud_textured_triangle_packet(buf_.make<PacketGT3>()), ca);
    points(p, a, b, c);
    p->uv0 = ua;
    p->uv1 = ub;
    p->uv2 = uc;
    p->rgb1 = cb;
    p->rgb2 = cc;
    texture(p, t);
    return p;
}

PacketFT4* FrameBuilder::ft4(Rect r, TexelRect uv, Texture t, u8 grey, bool semi, bool raw) {
    PacketFT4* p = head(init_textured_quad_packet(buf_.make<PacketFT4>()), grey_of(grey), semi, raw);
    upright(p, r);
    texels(p, uv);
    texture(p, t);
    return p;
}

// Texels and colours pair up by corner: c1 and (u1, v0) both belong to the top right.
PacketGT4* FrameBuilder::gt4(Rect r, TexelRect uv, Texture t, PacketRGB c0, PacketRGB c1, PacketRGB c2,
                             PacketRGB c3) {
    PacketGT4* p = head(init_gouraud_textured_quad_packet(buf_.make<PacketGT4>()), c0);
    upright(p, r);
    texels(p, uv);
    texture(p, t);
    p->rgb1 = c1;
    p->rgb2 = c2;
    p->rgb3 = c3;
    return p;
}

PacketLF2* FrameBuilder::lf2(PacketXY a, PacketXY b, PacketRGB colour, bool semi) {
    PacketLF2* p = head(init_line_packet(buf_.make<PacketLF2>()), colour, semi);
    p->xy0 = a;
    p->xy1 = b;
    return p;
}

PacketLF3* FrameBuilder::lf3(PacketXY a, PacketXY b, PacketXY c, PacketRGB colour) {
    PacketLF3* p = head(init_polyline3_packet(buf_.make<PacketLF3>()), colour);
    points(p, a, b, c);
    return p;
}

PacketLF4* FrameBuilder::lf4(PacketXY a, PacketXY b, PacketXY c, PacketXY d, PacketRGB colour) {
    PacketLF4* p = head(init_polyline4_packet(buf_.make<PacketLF4>()), colour);
    points(p, a, b, c);
    p->xy3 = d;
    return p;
}

PacketLG2* FrameBuilder::lg2(PacketXY a, PacketXY b, PacketRGB ca, PacketRGB cb) {
    PacketLG2* p = head(init_gouraud_line_packet(buf_.make<PacketLG2>()), ca);
    p->xy0 = a;
    p->xy1 = b;
    p->rgb1 = cb;
    return p;
}

PacketLG3* FrameBuilder::lg3(PacketXY a, PacketXY b, PacketXY c, PacketRGB ca, PacketRGB cb, PacketRGB cc) {
    PacketLG3* p = buf_.make<PacketLG3>();
    // Assigning a whole PacketRGB also writes its fourth byte, so the later colours go in before
    // the init call; whatever init stores in those bytes then stays. head() still follows init, as
    // elsewhere.
    p->rgb1 = cb;
    p->rgb2 = cc;
    head(init_gouraud_polyline3_packet(p), ca);
    points(p, a, b, c);
    return p;
}

PacketLG4* FrameBuilder::lg4(PacketXY a, PacketXY b, PacketXY c, PacketXY d, PacketRGB ca, PacketRGB cb,
                             PacketRGB cc, PacketRGB cd) {
    PacketLG4* p = buf_.make<PacketLG4>();
    // Set ahead of the init call for the same reason as in lg3().
    p->rgb1 = cb;
    p->rgb2 = cc;
    p->rgb3 = cd;
    head(init_gouraud_polyline4_packet(p), ca);
    points(p, a, b, c);
    p->xy3 = d;
    return p;
}

// Stores corner and size as they are, without the corner sums that f4() makes.
PacketTile* FrameBuilder::tile(Rect r, PacketRGB colour, bool semi) {
    PacketTile* p = head(init_tile_packet(buf_.make<PacketTile>()), colour, semi);
    p->xy = {r.x, r.y};
    p->wh = {r.w, r.h};
    return p;
}

PacketTile1* FrameBuilder::tile1(PacketXY at, PacketRGB colour) {
    PacketTile1* p = head(init_tile1_packet(buf_.make<PacketTile1>()), colour);
    p->xy = at;
    return p;
}

PacketTile8* FrameBuilder::tile8(PacketXY at, PacketRGB colour) {
    PacketTile8* p = head(init_tile8_packet(buf_.make<PacketTile8>()), colour);
    p->xy = at;
    return p;
}

PacketTile16* FrameBuilder::tile16(PacketXY at, PacketRGB colour) {
    PacketTile16* p = head(init_tile16_packet(buf_.make<PacketTile16>()), colour);
    p->xy = at;
    return p;
}

// uv is the top left texel only. There is no second texel corner, so a sprite cannot be mirrored
// or stretched through its texels as ft4() can.
PacketSprite* FrameBuilder::sprite(Rect r, PacketUV uv, u16 clut, PacketRGB colour, bool semi, bool raw) {
    PacketSprite* p = head(init_sprite_packet(buf_.make<PacketSprite>()), colour, semi, raw);
    p->xy = {r.x, r.y};
    p->wh = {r.w, r.h};
    p->uv = uv;
    p->clut = clut;
    return p;
}

PacketSprite8* FrameBuilder::sprite8(PacketXY at, PacketUV uv, u16 clut) {
    return fixed_sprite(init_sprite8_packet(buf_.make<PacketSprite8>()), at, uv, clut);
}

PacketSprite16* FrameBuilder::sprite16(PacketXY at, PacketUV uv, u16 clut) {
    return fixed_sprite(init_sprite16_packet(buf_.make<PacketSprite16>()), at, uv, clut);
}

// Acts on what is drawn after it, so add it ahead of the sprites that need the page: earlier in
// the same entry, or in a higher one.
PacketDrawMode* FrameBuilder::draw_mode(u16 page) {
    PacketDrawMode* p = buf_.make<PacketDrawMode>();
    init_draw_mode_packet(p, 1, 0, page);
    return p;
}

// Set up by the depth clear init from the same four numbers; it has no colour or flags, so head()
// is not used.
PacketDepthClip* FrameBuilder::depth_clip(Rect r) {
    PacketDepthClip* p = buf_.make<PacketDepthClip>();
    const VramRect v{r.x, r.y, r.w, r.h};
    init_depth_clear_packet(p, &v);
    return p;
}

}  // namespace test_support
