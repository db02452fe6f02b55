// Console GPU primitive packets: byte layouts, initialisers, flag setters and
// the texture-page and CLUT words.
//
// Game code builds every drawing as packets in its own (double-buffered)
// memory and writes their fields at fixed offsets, so each layout below is a
// contract: sizes and offsets are pinned with static_asserts, and all
// multi-byte fields are little-endian (the host is x86-64).
//
// Every packet starts with the 8-byte head:
//   0  tag   PacketTag: full 32-bit address of the next element of the chain
//   4  r, g, b   first (or only) colour, 128 = neutral for textured kinds
//   7  code  bit 0 raw texture, bit 1 semi-transparent, code & 0xFC = kind
// For the command kinds (code 0xA0 and above) bytes 4..7 are one command
// word ("word 1") whose top byte is the code.
//
// Packets (and the ordering tables they are linked into, ot_tables.h) hold
// 32-bit addresses, so they must live in 32-bit-addressable memory: the low
// arena (host/arena.h) or static storage, never the main thread's stack.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

// A link word: the 32-bit address of the next element. A tag whose low 24
// bits are all ones ends the chain; these operations always write kEndTag.
using PacketTag = u32;
inline constexpr PacketTag kEndTag = 0xFFFFFFFFu;
inline bool is_end_tag(PacketTag t) { return (t & 0x00FFFFFFu) == 0x00FFFFFFu; }

// A video-memory rectangle in pixels.
struct VramRect {
    i16 x, y, w, h;
};
static_assert(sizeof(VramRect) == 8);

// Vertex fields of the packets.
// Drawing coordinates, relative to the drawing offset: the geometry unit's
// screen point, so projections write straight into a packet's xy fields.
using PacketXY = ScreenXY;
struct PacketUV {  // texel coordinates inside the texture page
    u8 u, v;
};
struct PacketRGB {  // colour of a later vertex; the fourth byte is ignored
    u8 r, g, b, unused;
};
struct PacketWH {
    i16 w, h;
};
static_assert(sizeof(PacketXY) == 4 && sizeof(PacketUV) == 2 && sizeof(PacketRGB) == 4 &&
              sizeof(PacketWH) == 4);

// Command codes, by kind (code & 0xFC). The kind's name is the console's.
enum class PacketKind : u8 {
    F3 = 0x20,
    FT3 = 0x24,
    F4 = 0x28,
    FT4 = 0x2C,
    G3 = 0x30,
    GT3 = 0x34,
    G4 = 0x38,
    GT4 = 0x3C,
    LF2 = 0x40,
    LF3 = 0x48,
    LF4 = 0x4C,
    LG2 = 0x50,
    LG3 = 0x58,
    LG4 = 0x5C,
    TILE = 0x60,
    SPRITE = 0x64,
    TILE1 = 0x68,
    TILE8 = 0x70,
    SPRITE8 = 0x74,
    TILE16 = 0x78,
    SPRITE16 = 0x7C,
    IMAGE_LOAD = 0xA0,
    DRAW_MODE = 0xE0,
    DEPTH_CLIP = 0xE8,
    DRAW_OFFSET = 0xF0,
    VRAM_MOVE = 0xF8,
};

// Code-byte flags shared by all drawing kinds.
inline constexpr u8 kCodeRawTexture = 0x01;
inline constexpr u8 kCodeSemiTransparent = 0x02;
inline constexpr u8 kCodeKindMask = 0xFC;

// The common head of every packet.
struct PrimitivePacket {
    PacketTag tag;
    u8 r, g, b;
    u8 code;
};
static_assert(sizeof(PrimitivePacket) == 8 && offsetof(PrimitivePacket, code) == 7);

inline PrimitivePacket* packet_head(void* packet) { return static_cast<PrimitivePacket*>(packet); }
inline const PrimitivePacket* packet_head(const void* packet) {
    return static_cast<const PrimitivePacket*>(packet);
}
inline u8 packet_kind(const void* packet) { return packet_head(packet)->code & kCodeKindMask; }

// ---- Drawing kinds ---------------------------------------------------------

#define VT_PACKET_HEAD \
    PacketTag tag;     \
    u8 r, g, b;        \
    u8 code

struct PacketF3 {
    VT_PACKET_HEAD;
    PacketXY xy0, xy1, xy2;
};
struct PacketFT3 {
    VT_PACKET_HEAD;
    PacketXY xy0;
    PacketUV uv0;
    u16 clut;
    PacketXY xy1;
    PacketUV uv1;
    u16 tpage;
    PacketXY xy2;
    PacketUV uv2;
    u16 unused;
};
struct PacketF4 {
    VT_PACKET_HEAD;
    PacketXY xy0, xy1, xy2, xy3;
};
struct PacketFT4 {
    VT_PACKET_HEAD;
    PacketXY xy0;
    PacketUV uv0;
    u16 clut;
    PacketXY xy1;
    PacketUV uv1;
    u16 tpage;
    PacketXY xy2;
    PacketUV uv2;
    u16 unused2;
    PacketXY xy3;
    PacketUV uv3;
    u16 unused3;
};
struct PacketG3 {
    VT_PACKET_HEAD;
    PacketXY xy0;
    PacketRGB rgb1;
    PacketXY xy1;
    PacketRGB rgb2;
    PacketXY xy2;
};
struct PacketGT3 {
    VT_PACKET_HEAD;
    PacketXY xy0;
    PacketUV uv0;
    u16 clut;
    PacketRGB rgb1;
    PacketXY xy1;
    PacketUV uv1;
    u16 tpage;
    PacketRGB rgb2;
    PacketXY xy2;
    PacketUV uv2;
    u16 unused;
};
struct PacketG4 {
    VT_PACKET_HEAD;
    PacketXY xy0;
    PacketRGB rgb1;
    PacketXY xy1;
    PacketRGB rgb2;
    PacketXY xy2;
    PacketRGB rgb3;
    PacketXY xy3;
};
struct PacketGT4 {
    VT_PACKET_HEAD;
    PacketXY xy0;
    PacketUV uv0;
    u16 clut;
    PacketRGB rgb1;
    PacketXY xy1;
    PacketUV uv1;
    u16 tpage;
    PacketRGB rgb2;
    PacketXY xy2;
    PacketUV uv2;
    u16 unused2;
    PacketRGB rgb3;
    PacketXY xy3;
    PacketUV uv3;
    u16 unused3;
};
struct PacketLF2 {
    VT_PACKET_HEAD;
    PacketXY xy0, xy1;
};
// The polylines draw exactly the points of their kind; the end word is
// written for the console form's sake and never read.
inline constexpr u32 kPolylineEndWord = 0x55555555u;
struct PacketLF3 {
    VT_PACKET_HEAD;
    PacketXY xy0, xy1, xy2;
    u32 end;
};
struct PacketLF4 {
    VT_PACKET_HEAD;
    PacketXY xy0, xy1, xy2, xy3;
    u32 end;
};
struct PacketLG2 {
    VT_PACKET_HEAD;
    PacketXY xy0;
    PacketRGB rgb1;
    PacketXY xy1;
};
struct PacketLG3 {
    VT_PACKET_HEAD;
    PacketXY xy0;
    PacketRGB rgb1;
    PacketXY xy1;
    PacketRGB rgb2;
    PacketXY xy2;
    u32 end;
};
struct PacketLG4 {
    VT_PACKET_HEAD;
    PacketXY xy0;
    PacketRGB rgb1;
    PacketXY xy1;
    PacketRGB rgb2;
    PacketXY xy2;
    PacketRGB rgb3;
    PacketXY xy3;
    u32 end;
};
struct PacketTile {
    VT_PACKET_HEAD;
    PacketXY xy;
    PacketWH wh;
};
// Sprites carry no page word: they use the walk's current texture page.
struct PacketSprite {
    VT_PACKET_HEAD;
    PacketXY xy;
    PacketUV uv;
    u16 clut;
    PacketWH wh;
};
struct PacketTile1 {  // also TILE8 and TILE16: the size is the kind's
    VT_PACKET_HEAD;
    PacketXY xy;
};
using PacketTile8 = PacketTile1;
using PacketTile16 = PacketTile1;
struct PacketSprite8 {  // also SPRITE16
    VT_PACKET_HEAD;
    PacketXY xy;
    PacketUV uv;
    u16 clut;
};
using PacketSprite16 = PacketSprite8;

#undef VT_PACKET_HEAD

// ---- Command kinds ---------------------------------------------------------

// IMAGE_LOAD: 16 bytes of header, w x h pixels of 16 bits rounded up to whole
// words, then the end word 0x01000000. The initialiser only accepts images
// of at most 12 pixel words, so this record (68 bytes) holds the largest.
inline constexpr u32 kImageLoadEndWord = 0x01000000u;
inline constexpr int kImageLoadMaxWords = 12;
struct PacketImageLoad {
    PacketTag tag;
    u32 word1;  // 0xA0000000
    VramRect rect;
    u32 data[kImageLoadMaxWords + 1];  // pixels, then the end word
};
// DRAW_MODE: word 1 = 0xE1000000 | draw-to-display << 10 | dither << 9 |
// (page & 0x9FF). The 8-byte form is the first two words; the 12-byte form
// adds a texture-window word. With code bit 1 set (word 1 bit 25) a second
// packet begins 8 bytes in: its tag is the word at offset 8 (not followed)
// and its code byte is at offset 15; the walk runs it right after the mode.
struct PacketDrawMode {
    PacketTag tag;
    u32 word1;
    u32 window;
};
inline constexpr u32 kDrawModeChained = 1u << 25;
// DEPTH_CLIP (this system's own command): only the rectangle (drawing
// coordinates) stays drawable until the end of the walk.
struct PacketDepthClip {
    PacketTag tag;
    u32 word1;  // 0xE8000000
    u32 unused;
    i16 x, y, w, h;
};
// DRAW_OFFSET (this system's own command): rewrites the current draw
// environment's offset.
struct PacketDrawOffset {
    PacketTag tag;
    u32 word1;  // 0xF0000000
    u32 unused;
    i16 x, y;
};
// VRAM_MOVE (this system's own command). Note height before width.
struct PacketVramMove {
    PacketTag tag;
    u32 word1;  // 0xF8000000
    i16 h, w;
    i16 src_x, src_y;
    i16 dst_x, dst_y;
};

// ---- Layout checks ---------------------------------------------------------

static_assert(sizeof(PacketF3) == 20 && offsetof(PacketF3, xy2) == 16);
static_assert(sizeof(PacketFT3) == 32 && offsetof(PacketFT3, uv0) == 12 && offsetof(PacketFT3, clut) == 14 &&
              offsetof(PacketFT3, xy1) == 16 && offsetof(PacketFT3, tpage) == 22 &&
              offsetof(PacketFT3, xy2) == 24 && offsetof(PacketFT3, uv2) == 28 && offsetof(PacketFT3, unused) == 30);
static_assert(sizeof(PacketF4) == 24 && offsetof(PacketF4, xy3) == 20);
static_assert(sizeof(PacketFT4) == 40 && offsetof(PacketFT4, clut) == 14 && offsetof(PacketFT4, tpage) == 22 &&
              offsetof(PacketFT4, uv2) == 28 && offsetof(PacketFT4, xy3) == 32 && offsetof(PacketFT4, uv3) == 36 &&
              offsetof(PacketFT4, unused3) == 38);
static_assert(sizeof(PacketG3) == 28 && offsetof(PacketG3, rgb1) == 12 && offsetof(PacketG3, xy1) == 16 &&
              offsetof(PacketG3, rgb2) == 20 && offsetof(PacketG3, xy2) == 24);
static_assert(sizeof(PacketGT3) == 40 && offsetof(PacketGT3, clut) == 14 && offsetof(PacketGT3, rgb1) == 16 &&
              offsetof(PacketGT3, xy1) == 20 && offsetof(PacketGT3, uv1) == 24 && offsetof(PacketGT3, tpage) == 26 &&
              offsetof(PacketGT3, rgb2) == 28 && offsetof(PacketGT3, xy2) == 32 && offsetof(PacketGT3, uv2) == 36);
static_assert(sizeof(PacketG4) == 36 && offsetof(PacketG4, rgb3) == 28 && offsetof(PacketG4, xy3) == 32);
static_assert(sizeof(PacketGT4) == 52 && offsetof(PacketGT4, tpage) == 26 && offsetof(PacketGT4, rgb2) == 28 &&
              offsetof(PacketGT4, uv2) == 36 && offsetof(PacketGT4, rgb3) == 40 && offsetof(PacketGT4, xy3) == 44 &&
              offsetof(PacketGT4, uv3) == 48 && offsetof(PacketGT4, unused3) == 50);
static_assert(sizeof(PacketLF2) == 16 && offsetof(PacketLF2, xy1) == 12);
static_assert(sizeof(PacketLF3) == 24 && offsetof(PacketLF3, end) == 20);
static_assert(sizeof(PacketLF4) == 28 && offsetof(PacketLF4, end) == 24);
static_assert(sizeof(PacketLG2) == 20 && offsetof(PacketLG2, rgb1) == 12 && offsetof(PacketLG2, xy1) == 16);
static_assert(sizeof(PacketLG3) == 32 && offsetof(PacketLG3, xy2) == 24 && offsetof(PacketLG3, end) == 28);
static_assert(sizeof(PacketLG4) == 40 && offsetof(PacketLG4, rgb3) == 28 && offsetof(PacketLG4, xy3) == 32 &&
              offsetof(PacketLG4, end) == 36);
static_assert(sizeof(PacketTile) == 16 && offsetof(PacketTile, wh) == 12);
static_assert(sizeof(PacketSprite) == 20 && offsetof(PacketSprite, uv) == 12 && offsetof(PacketSprite, clut) == 14 &&
              offsetof(PacketSprite, wh) == 16);
static_assert(sizeof(PacketTile1) == 12);
static_assert(sizeof(PacketSprite8) == 16 && offsetof(PacketSprite8, clut) == 14);
static_assert(sizeof(PacketImageLoad) == 68 && offsetof(PacketImageLoad, rect) == 8 &&
              offsetof(PacketImageLoad, data) == 16);
static_assert(sizeof(PacketDrawMode) == 12 && offsetof(PacketDrawMode, window) == 8);
static_assert(sizeof(PacketDepthClip) == 20 && offsetof(PacketDepthClip, x) == 12 && offsetof(PacketDepthClip, h) == 18);
static_assert(sizeof(PacketDrawOffset) == 16 && offsetof(PacketDrawOffset, x) == 12 &&
              offsetof(PacketDrawOffset, y) == 14);
static_assert(sizeof(PacketVramMove) == 20 && offsetof(PacketVramMove, h) == 8 && offsetof(PacketVramMove, w) == 10 &&
              offsetof(PacketVramMove, src_x) == 12 && offsetof(PacketVramMove, src_y) == 14 &&
              offsetof(PacketVramMove, dst_x) == 16 && offsetof(PacketVramMove, dst_y) == 18);

// ---- Packet flags ----------------------------------------------------------

// Sets (on != 0) or clears code bit 1.
void set_packet_semi_transparent(void* packet, i32 on);
// Sets (on != 0) or clears code bit 0.
void set_packet_raw_texture(void* packet, i32 on);
// Sets word 1 bit 25 (code bit 1) of a DRAW_MODE packet: it carries a second
// packet at offset 8. Returns 0.
i32 set_draw_mode_chained(void* packet);

// ---- Initialisers ----------------------------------------------------------
// Each clears the tag to 0, stores the code byte and returns the packet; the
// colour and the payload are the caller's to fill.

PacketF3* init_flat_triangle_packet(PacketF3* p);
PacketFT3* init_textured_triangle_packet(PacketFT3* p);
PacketF4* init_flat_quad_packet(PacketF4* p);
PacketFT4* init_textured_quad_packet(PacketFT4* p);
PacketG3* init_gouraud_triangle_packet(PacketG3* p);
PacketGT3* init_gouraud_textured_triangle_packet(PacketGT3* p);
PacketG4* init_gouraud_quad_packet(PacketG4* p);
PacketGT4* init_gouraud_textured_quad_packet(PacketGT4* p);
PacketLF2* init_line_packet(PacketLF2* p);
PacketLF3* init_polyline3_packet(PacketLF3* p);  // end word at 20
PacketLF4* init_polyline4_packet(PacketLF4* p);  // end word at 24
PacketLG2* init_gouraud_line_packet(PacketLG2* p);
// End word at 28; byte 23 (after rgb2) = 0.
PacketLG3* init_gouraud_polyline3_packet(PacketLG3* p);
// End word at 36; bytes 23 and 31 (after rgb2 and rgb3) = 0.
PacketLG4* init_gouraud_polyline4_packet(PacketLG4* p);
PacketTile* init_tile_packet(PacketTile* p);
PacketSprite* init_sprite_packet(PacketSprite* p);
PacketTile1* init_tile1_packet(PacketTile1* p);
PacketTile8* init_tile8_packet(PacketTile8* p);
PacketSprite8* init_sprite8_packet(PacketSprite8* p);
PacketTile16* init_tile16_packet(PacketTile16* p);
PacketSprite16* init_sprite16_packet(PacketSprite16* p);

// ---- Command packets -------------------------------------------------------
// These fill word 1 completely and leave the tag alone.

void init_draw_mode_packet(PacketDrawMode* p, i32 draw_to_display, i32 dither, i32 page);
// As above, plus word 2: 0 without a window, else the 0xE2 texture-window
// command built from the rectangle.
void init_draw_mode_window_packet(PacketDrawMode* p, i32 draw_to_display, i32 dither, i32 page,
                                  const VramRect* window);
// n = (w x h + 1) / 2 pixel words. When n + 4 > 16 writes nothing and
// returns 0; otherwise writes word 1, the rectangle and the end word after
// the pixels and returns 0x01000000. The caller stores the pixels at
// offset 16 (data[]).
u32 init_image_load_packet(PacketImageLoad* p, const VramRect* rect);
void init_depth_clear_packet(PacketDepthClip* p, const VramRect* rect);
void init_draw_offset_packet(PacketDrawOffset* p, const PacketXY* xy);
void init_vram_move_packet(PacketVramMove* p, const VramRect* source, i32 x, i32 y);

// ---- Words -----------------------------------------------------------------

// Texture page word: bits 0-3 x / 64, bit 4 y / 256, bits 5-6 semi-transparency
// mode, bits 7-8 colour mode (0 4-bit CLUT, 1 8-bit CLUT, 2 direct, 3 treated
// as direct), bit 11 bit 9 of y (kept for the console form, ignored here).
u16 make_texture_page_word(i32 colour_mode, i32 semi_mode, i32 x, i32 y);
// CLUT word: bits 0-5 x / 16, bits 6-14 y.
u16 make_clut_word(i32 x, i32 y);

// Field accessors of the two words.
inline i32 page_origin_x(u32 page) { return i32(page & 0xF) * 64; }
inline i32 page_origin_y(u32 page) { return i32(page & 0x10) * 16; }
inline i32 page_semi_mode(u32 page) { return i32(page >> 5) & 3; }
inline i32 page_colour_mode(u32 page) { return i32(page >> 7) & 3; }
inline i32 clut_origin_x(u16 clut) { return i32(clut & 0x3F) * 16; }
inline i32 clut_origin_y(u16 clut) { return i32(clut >> 6); }
