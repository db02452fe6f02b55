// The primitive drawers: each turns one packet (gpu_packets.h) into two to
// four pre-transformed device vertices and draws them, and bind_texture sets
// the texture the ordering-table walk found for the packet.
//
// Shared rules (every drawer):
//   - Vertices are placed by the rule of gpu_renderer.h: the packet's i16
//     coordinates plus the drawing offset, in 32 bits, handed over as the low
//     16 bits and scaled; z 0.0, rhw 1.0.
//   - Blend mode = (g_texture_page >> 5) & 3; code bit 1 = semi-transparent.
//     Semi packets turn alpha blending on and set the mode's blend factors
//     (gpu_state_cache.h), others turn it off.
//   - Untextured kinds (polygons, tiles, lines): colour and alpha operation
//     SELECTARG2 (the vertex colour, unscaled: 128 is half intensity), alpha
//     g_alpha_by_mode[mode] for semi packets, else 0xFF; specular off.
//   - Textured kinds: alpha operation SELECTARG1 (texel alpha: the texture
//     cache builds it for the packet's semi flag). Raw texture (code bit 0):
//     colour operation SELECTARG1, the texel unchanged. Modulated: colour
//     operation MODULATE with diffuse console_colour_to_diffuse and specular
//     console_colour_to_specular, so a channel c draws texel x min(2c, 255) /
//     255 + max(c - 128, 0) / 2: 128 leaves the texel as it is.
//   - With no texture bound (the cache could not make one) a textured drawer
//     draws as the device does without a texture: the texture argument reads
//     opaque white (host/d3d.h).
//   - Blend mode 2 (destination minus source) on a device whose source blend
//     caps have INVDESTCOLOR: three draws of the same vertices: invert the
//     destination (white, INVDESTCOLOR/ZERO), add the packet's colouring
//     (ONE/ONE), invert again. A failed pass ends the drawer at once with
//     result 0 (the destination may stay inverted). Without the capability:
//     one draw, untextured with alpha 0x02, textured with the texel colour
//     and alpha, SRCALPHA/INVSRCCOLOR.
//   - Polygons and rectangles are drawn as triangle strips through
//     draw_triangle_strip (which counts triangles); a quad's vertices 0, 1, 2
//     and 1, 2, 3 form its two triangles (xy0 top left, xy1 top right, xy2
//     bottom left, xy3 bottom right for an upright quad). Lines are device
//     lines one target pixel wide, drawn directly (not counted).
//
// Each drawer returns 1 when its last device draw was accepted, 0 when a draw
// failed; the walk ignores the result. Nothing is allocated per packet: each
// drawer refills a fixed vertex array. Main thread only, inside the walk.
#pragma once
#include <array>

#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

namespace host {
class Surface;
}
struct TextureCacheEntry;

// Vertex alpha of untextured semi-transparent packets by blend mode:
// 0x80, 0xFF, 0xFF, 0x40.
extern const u8 g_alpha_by_mode[4];
// Coordinate of a sprite's first texel column or row: entry n = n / 255.
extern const std::array<float, 256> g_sprite_uv_ramp;
// The texture surface bind_texture set on stage 0 last, or null.
extern host::Surface* g_bound_surface;

// Null: unbinds stage 0 on the device (always a device call). Otherwise the
// entry's idle count restarts at 0; when its surface is not the bound one,
// the surface gets its source colour key (4-4-4-4 textures the single value
// 0xF000, the others the range 0x000000-0x070707) and is set on stage 0.
void bind_texture(TextureCacheEntry* entry);

// Polygons.
u8 draw_f3(const PacketF3* p);
u8 draw_ft3(const PacketFT3* p);
u8 draw_f4(const PacketF4* p);
u8 draw_ft4(const PacketFT4* p);
u8 draw_g3(const PacketG3* p);
u8 draw_gt3(const PacketGT3* p);
u8 draw_g4(const PacketG4* p);
u8 draw_gt4(const PacketGT4* p);

// Screen-aligned rectangles: w x h console pixels from (x, y), drawn as one
// strip of four vertices. Sprites take the current texture page; their
// first column and row use g_sprite_uv_ramp, their last (u + w - 1,
// v + h - 1) the first calibrated table, the index clamped to 0..255.
u8 draw_tile(const PacketTile* p);
u8 draw_tile1(const PacketTile1* p);
u8 draw_tile8(const PacketTile8* p);
u8 draw_tile16(const PacketTile16* p);
u8 draw_sprite(const PacketSprite* p);
u8 draw_sprite8(const PacketSprite8* p);
u8 draw_sprite16(const PacketSprite16* p);

// Lines (line list) and polylines (line strip) of the kind's point count;
// the end word is never read.
u8 draw_lf2(const PacketLF2* p);
u8 draw_lg2(const PacketLG2* p);
u8 draw_lf3(const PacketLF3* p);
u8 draw_lg3(const PacketLG3* p);
u8 draw_lf4(const PacketLF4* p);
u8 draw_lg4(const PacketLG4* p);
