/*
 * Draws the map and ship selection screens and looks after their ship models and colour tables.
 * select_screen_draw resets the shared packet pools, draws the banner and decorations, then either
 * the map page or the ship page, and advances the frame count that times them. Pictures, models
 * and ship palettes come from one loaded file through an offset table. Ship models live in slots
 * that are freed a few frames after being replaced. Fades of the map markers rewrite colour tables
 * in VRAM from a copy that select_palettes_save must have taken first.
 */
#include "game/frontend/screens/select_draw.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/presentation/lzss_picture.h"
#include "game/frontend/screens/screen_sprite.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/rotation.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/draw2d/panel.h"
#include "game/runtime/task.h"
#include "game/runtime/packet_words.h"

namespace {

// Pages of the pictures; the groups that fade are drawn additively.
constexpr u16 kPageA = 0x08, kPageB = 0x09, kPageC = 0x0A, kPageD = 0x0B;
constexpr u16 kAdditive = 0x20;
// Page words with the additive bit set; put_group swaps that bit for the subtractive one when it
// draws its darkening copy.
constexpr u16 kFadeA = kPageA | kAdditive, kFadeC = kPageC | kAdditive, kFadeD = kPageD | kAdditive;
constexpr u16 kWidePage = 45, kAsciiPage = 24;

}  // namespace

// {u, v, width, height, colour table, texture page}; unnamed rows are not
// drawn by this screen.
const SpriteImage g_select_sprites[kSelectSpriteRows] = {
    {0, 0, 256, 24, kSelClutBanner, kFadeA},       // banner, left half
    {0, 24, 256, 24, kSelClutBanner, kFadeA},      // banner, right half
    {0, 48, 112, 14, kSelClutLabel, kFadeA},       // decoration, top
    {112, 48, 112, 14, kSelClutLabel, kFadeA},     // decoration, bottom
    {224, 48, 16, 16, kSelClutCycle, kPageA},      // cursor, left
    {240, 48, 16, 16, kSelClutCycle, kPageA},      // cursor, right
    {0, 0, 160, 40, kSelClutLabel, kPageB},        // step labels: the start
    {0, 40, 160, 40, kSelClutLabel, kPageB},       // area 2
    {0, 80, 160, 40, kSelClutLabel, kPageB},       // area 3
    {0, 120, 160, 40, kSelClutLabel, kPageB},      // area 4
    {0, 160, 160, 40, kSelClutLabel, kPageB},      // area 5
    {0, 200, 160, 40, kSelClutLabel, kPageB},      // area 6
    {}, {},
    {0, 64, 128, 96, kSelClutPicture, kPageA},     // route picture
    {0, 160, 32, 32, kSelClutPicture, kPageA},     // area pictures: the start
    {32, 160, 32, 32, kSelClutPicture, kPageA},    // area 2
    {64, 160, 32, 32, kSelClutPicture, kPageA},    // area 3
    {96, 160, 32, 32, kSelClutPicture, kPageA},    // area 4
    {128, 160, 32, 32, kSelClutPicture, kPageA},   // area 5
    {160, 160, 32, 32, kSelClutPicture, kPageA},   // area 6
    // Page C holds the seven ship pictures: the weapons of ships 0..3 in
    // its top row of cells, then the weapon of ship 4, the names and the
    // sign with the arrows.
    {128, 64, 64, 24, kSelClutCycle, kFadeC},      // confirmation sign
    {128, 88, 24, 24, kSelClutCycle, kFadeC},      // arrow, left
    {152, 88, 24, 24, kSelClutCycle, kFadeC},      // arrow, right
    {}, {}, {}, {}, {}, {},
    {0, 0, 112, 16, kSelClutPanel, kFadeD},        // speed, ship types 0..2
    {0, 16, 112, 16, kSelClutPanel, kFadeD},
    {0, 32, 112, 16, kSelClutPanel, kFadeD},
    {0, 48, 112, 16, kSelClutPanel, kFadeD},       // locks, ship types 0..2
    {0, 64, 112, 16, kSelClutPanel, kFadeD},
    {0, 80, 112, 16, kSelClutPanel, kFadeD},
    {64, 64, 64, 16, kSelClutName, kFadeC},        // names, ship types 0..2
    {64, 80, 64, 16, kSelClutName, kFadeC},
    {64, 96, 64, 16, kSelClutName, kFadeC},
    {0, 0, 64, 64, kSelClutWeapon, kFadeC},        // weapons, ships 0..2
    {64, 0, 64, 64, kSelClutWeapon + 1, kFadeC},
    {128, 0, 64, 64, kSelClutWeapon + 2, kFadeC},
    {}, {}, {}, {}, {}, {}, {}, {},
    {192, 0, 64, 64, kSelClutWeapon + 3, kFadeC},  // weapons, ships 3 and 4
    {0, 64, 64, 64, kSelClutWeapon + 4, kFadeC},
    {128, 64, 128, 96, kSelClutPicture, kPageA},   // route picture, back
    {0, 192, 64, 20, kSelClutPlain, kPageA},       // answer: accept
    {64, 192, 64, 20, kSelClutPlain, kPageA},      // answer: retry
};

// Rows 0..41 on page 45, rows 42..116 on page 24.
const SelectGlyph g_select_glyphs[kSelectGlyphRows] = {
    {{0, 0, 36, 22, kTickerClut, kWidePage}, "\x83\x7D", 0},  // マ
    {{36, 0, 36, 22, kTickerClut, kWidePage}, "\x83\x62", 0},  // ッ
    {{72, 0, 36, 22, kTickerClut, kWidePage}, "\x83\x76", 0},  // プ
    {{108, 0, 36, 22, kTickerClut, kWidePage}, "\x82\xCC", 0},  // の
    {{144, 0, 36, 22, kTickerClut, kWidePage}, "\x90\x69", 0},  // 進
    {{180, 0, 36, 22, kTickerClut, kWidePage}, "\x8D\x73", 0},  // 行
    {{216, 0, 36, 22, kTickerClut, kWidePage}, "\x8F\x87", 0},  // 順
    {{0, 22, 36, 22, kTickerClut, kWidePage}, "\x8F\x98", 0},  // 序
    {{36, 22, 36, 22, kTickerClut, kWidePage}, "\x82\xF0", 0},  // を
    {{72, 22, 36, 22, kTickerClut, kWidePage}, "\x95\xFB", 0},  // 方
    {{108, 22, 36, 22, kTickerClut, kWidePage}, "\x8C\xFC", 0},  // 向
    {{144, 22, 36, 22, kTickerClut, kWidePage}, "\x83\x4C", 0},  // キ
    {{180, 22, 36, 22, kTickerClut, kWidePage}, "\x81\x5B", 0},  // ー
    {{216, 22, 36, 22, kTickerClut, kWidePage}, "\x82\xC5", 0},  // で
    {{0, 44, 36, 22, kTickerClut, kWidePage}, "\x91\x49", 0},  // 選
    {{36, 44, 36, 22, kTickerClut, kWidePage}, "\x91\xF0", 0},  // 択
    {{72, 44, 36, 22, kTickerClut, kWidePage}, "\x82\xB5", 0},  // し
    {{108, 44, 36, 22, kTickerClut, kWidePage}, "\x82\xC4", 0},  // て
    {{144, 44, 36, 22, kTickerClut, kWidePage}, "\x82\xAD", 0},  // く
    {{180, 44, 36, 22, kTickerClut, kWidePage}, "\x82\xBE", 0},  // だ
    {{216, 44, 36, 22, kTickerClut, kWidePage}, "\x82\xB3", 0},  // さ
    {{0, 66, 36, 22, kTickerClut, kWidePage}, "\x82\xA2", 0},  // い
    {{36, 66, 36, 22, kTickerClut, kWidePage}, "\x81\x42", 0},  // 。
    {{72, 66, 36, 22, kTickerClut, kWidePage}, "\x83\x7B", 0},  // ボ
    {{108, 66, 36, 22, kTickerClut, kWidePage}, "\x83\x5E", 0},  // タ
    {{144, 66, 36, 22, kTickerClut, kWidePage}, "\x83\x93", 0},  // ン
    {{180, 66, 36, 22, kTickerClut, kWidePage}, "\x82\xC5", 0},  // で
    {{216, 66, 36, 22, kTickerClut, kWidePage}, "\x8C\x88", 0},  // 決
    {{0, 88, 36, 22, kTickerClut, kWidePage}, "\x92\xE8", 0},  // 定
    {{36, 88, 36, 22, kTickerClut, kWidePage}, "\x82\xDC", 0},  // ま
    {{72, 88, 36, 22, kTickerClut, kWidePage}, "\x82\xB7", 0},  // す
    {{108, 88, 36, 22, kTickerClut, kWidePage}, "\x8B\x40", 0},  // 機
    {{144, 88, 36, 22, kTickerClut, kWidePage}, "\x91\xCC", 0},  // 体
    {{180, 88, 36, 22, kTickerClut, kWidePage}, "\x82\x71", 0},  // Ｒ
    {{216, 88, 36, 22, kTickerClut, kWidePage}, "\x82\x92", 0},  // ｒ
    {{0, 110, 36, 22, kTickerClut, kWidePage}, "\x81\x9B", 0},  // ○
    {{36, 110, 36, 22, kTickerClut, kWidePage}, "\x81\x7E", 0},  // ×
    {{72, 110, 36, 22, kTickerClut, kWidePage}, "\x81\xA2", 0},  // △
    {{108, 110, 36, 22, kTickerClut, kWidePage}, "\x81\xA0", 0},  // □
    {{144, 110, 36, 22, kTickerClut, kWidePage}, "\x82\x6B", 0},  // Ｌ
    {{180, 110, 36, 22, kTickerClut, kWidePage}, "\x82\x8C", 0},  // ｌ
    {{216, 110, 36, 22, kTickerClut, kWidePage}, "\x81\x41", 0},  // 、
    {{0, 0, 8, 25, kTickerClut, kAsciiPage}, "!", 0},
    {{8, 0, 11, 25, kTickerClut, kAsciiPage}, "\"", -1},
    {{19, 0, 8, 25, kTickerClut, kAsciiPage}, "'", -1},
    {{27, 0, 11, 30, kTickerClut, kAsciiPage}, "(", -2},
    {{38, 0, 11, 30, kTickerClut, kAsciiPage}, ")", -2},
    {{49, 0, 8, 30, kTickerClut, kAsciiPage}, ",", 0},
    {{57, 0, 11, 25, kTickerClut, kAsciiPage}, "-", 0},
    {{68, 0, 8, 25, kTickerClut, kAsciiPage}, ".", 0},
    {{76, 0, 11, 25, kTickerClut, kAsciiPage}, "/", 0},
    {{87, 0, 16, 25, kTickerClut, kAsciiPage}, "0", 0},
    {{103, 0, 11, 25, kTickerClut, kAsciiPage}, "1", 0},
    {{114, 0, 16, 25, kTickerClut, kAsciiPage}, "2", 0},
    {{130, 0, 16, 25, kTickerClut, kAsciiPage}, "3", 0},
    {{146, 0, 16, 25, kTickerClut, kAsciiPage}, "4", 0},
    {{162, 0, 16, 25, kTickerClut, kAsciiPage}, "5", 0},
    {{178, 0, 16, 25, kTickerClut, kAsciiPage}, "6", 0},
    {{194, 0, 16, 25, kTickerClut, kAsciiPage}, "7", 0},
    {{210, 0, 16, 25, kTickerClut, kAsciiPage}, "8", 0},
    {{226, 0, 16, 25, kTickerClut, kAsciiPage}, "9", 0},
    {{242, 0, 8, 25, kTickerClut, kAsciiPage}, ":", 0},
    {{0, 31, 8, 30, kTickerClut, kAsciiPage}, ";", 0},
    {{8, 31, 16, 25, kTickerClut, kAsciiPage}, "?", 0},
    {{24, 31, 16, 25, kTickerClut, kAsciiPage}, "A", 0},
    {{40, 31, 16, 25, kTickerClut, kAsciiPage}, "B", 0},
    {{56, 31, 16, 25, kTickerClut, kAsciiPage}, "C", 0},
    {{72, 31, 16, 25, kTickerClut, kAsciiPage}, "D", 0},
    {{88, 31, 16, 25, kTickerClut, kAsciiPage}, "E", 0},
    {{104, 31, 16, 25, kTickerClut, kAsciiPage}, "F", 0},
    {{120, 31, 16, 25, kTickerClut, kAsciiPage}, "G", 0},
    {{136, 31, 16, 25, kTickerClut, kAsciiPage}, "H", 0},
    {{152, 31, 11, 25, kTickerClut, kAsciiPage}, "I", 0},
    {{163, 31, 16, 25, kTickerClut, kAsciiPage}, "J", 0},
    {{179, 31, 16, 25, kTickerClut, kAsciiPage}, "K", 0},
    {{195, 31, 16, 25, kTickerClut, kAsciiPage}, "L", 0},
    {{211, 31, 21, 25, kTickerClut, kAsciiPage}, "M", 0},
    {{232, 31, 16, 25, kTickerClut, kAsciiPage}, "N", 0},
    {{0, 62, 16, 25, kTickerClut, kAsciiPage}, "O", 0},
    {{16, 62, 16, 25, kTickerClut, kAsciiPage}, "P", 0},
    {{32, 62, 16, 25, kTickerClut, kAsciiPage}, "Q", 0},
    {{48, 62, 16, 25, kTickerClut, kAsciiPage}, "R", 0},
    {{64, 62, 16, 25, kTickerClut, kAsciiPage}, "S", 0},
    {{80, 62, 16, 25, kTickerClut, kAsciiPage}, "T", 0},
    {{96, 62, 16, 25, kTickerClut, kAsciiPage}, "U", 0},
    {{112, 62, 16, 25, kTickerClut, kAsciiPage}, "V", 0},
    {{128, 62, 21, 25, kTickerClut, kAsciiPage}, "W", 0},
    {{149, 62, 16, 25, kTickerClut, kAsciiPage}, "X", 0},
    {{165, 62, 16, 25, kTickerClut, kAsciiPage}, "Y", 0},
    {{181, 62, 16, 25, kTickerClut, kAsciiPage}, "Z", 0},
    {{197, 62, 16, 30, kTickerClut, kAsciiPage}, "_", -2},
    {{213, 62, 16, 25, kTickerClut, kAsciiPage}, "a", 0},
    {{229, 62, 16, 25, kTickerClut, kAsciiPage}, "b", 0},
    {{0, 93, 16, 25, kTickerClut, kAsciiPage}, "c", 0},
    {{16, 93, 16, 25, kTickerClut, kAsciiPage}, "d", 0},
    {{32, 93, 16, 25, kTickerClut, kAsciiPage}, "e", 0},
    {{48, 93, 11, 25, kTickerClut, kAsciiPage}, "f", 0},
    {{59, 93, 16, 30, kTickerClut, kAsciiPage}, "g", 0},
    {{75, 93, 16, 25, kTickerClut, kAsciiPage}, "h", 0},
    {{91, 93, 8, 25, kTickerClut, kAsciiPage}, "i", 0},
    {{99, 93, 11, 30, kTickerClut, kAsciiPage}, "j", 0},
    {{110, 93, 16, 25, kTickerClut, kAsciiPage}, "k", 0},
    {{126, 93, 8, 25, kTickerClut, kAsciiPage}, "l", 0},
    {{134, 93, 21, 25, kTickerClut, kAsciiPage}, "m", 0},
    {{155, 93, 16, 25, kTickerClut, kAsciiPage}, "n", 0},
    {{171, 93, 16, 25, kTickerClut, kAsciiPage}, "o", 0},
    {{187, 93, 16, 30, kTickerClut, kAsciiPage}, "p", 0},
    {{203, 93, 16, 30, kTickerClut, kAsciiPage}, "q", 0},
    {{219, 93, 11, 25, kTickerClut, kAsciiPage}, "r", 0},
    {{230, 93, 16, 25, kTickerClut, kAsciiPage}, "s", 0},
    {{0, 124, 11, 25, kTickerClut, kAsciiPage}, "t", 0},
    {{11, 124, 16, 25, kTickerClut, kAsciiPage}, "u", 0},
    {{27, 124, 16, 25, kTickerClut, kAsciiPage}, "v", 0},
    {{43, 124, 21, 25, kTickerClut, kAsciiPage}, "w", 0},
    {{64, 124, 16, 25, kTickerClut, kAsciiPage}, "x", 0},
    {{80, 124, 16, 30, kTickerClut, kAsciiPage}, "y", 0},
    {{96, 124, 16, 25, kTickerClut, kAsciiPage}, "z", 0},
};

// The first row whose key begins the text wins, so of the two rows with the same key, 13 and 26,
// the later is not reached by this search. Keys must not be empty, since an empty key would match
// any text. An empty text matches nothing and gives -1.
i32 select_glyph_find(const char* text) {
    for (i32 r = 0; r < kSelectGlyphRows; ++r) {
        const char* key = g_select_glyphs[r].key;
        if (std::strncmp(text, key, std::strlen(key)) == 0) return r;
    }
    return -1;
}

// Gives the width of the character at text and its length in bytes, so a caller can step through
// mixed one-byte and two-byte codes. Spaces and characters without a glyph take 8 pixels. A lead
// byte followed by the terminator counts as one byte, so the step does not jump over the end.
i32 select_glyph_advance(const char* text, i32* bytes) {
    const i32 r = *text == ' ' ? -1 : select_glyph_find(text);
    if (r < 0) {
        // A lead byte without its row stands for a whole two-byte code.
        *bytes = u8(*text) >= 0x80 && text[1] ? 2 : 1;
        return 8;
    }
    *bytes = i32(std::strlen(g_select_glyphs[r].key));
    return g_select_glyphs[r].cell.width;
}

namespace {

// The ticker's window is 334 pixels wide around the screen centre, x = 0. The glyph limit counts
// characters stepped over, spaces included, not sprites linked.
constexpr i32 kTickerLeft = -167, kTickerRight = 167, kTickerY = 61, kTickerGlyphs = 30;
constexpr i32 kScreenHalfWidth = 256;
// Limits for one frame. put_sprite and put_quad drop what no longer fits, so a screen that draws
// more needs larger pools.
constexpr i32 kSpritePool = 48, kQuadPool = 24;
constexpr i32 kGlobeRows = 8, kGlobeColumns = 16, kGlobeRadius = 135;
constexpr i32 kGlobeNear = 200, kGlobeFar = 500, kGlobeGreen = 96;
constexpr i16 kShipOffsetX = -128, kShipOffsetY = -16;
constexpr i32 kShipDepth = -1056;

// Packets of one grid point: a line to the next column, a line to the next row, and the draw mode
// they share.
struct GlobeCell {
    u32 mode[2];
    PacketLF2 lines[2];
};

// The packets of both buffers.
struct SelectDrawPackets {
    SpriteEntry sprites[2][kSpritePool];
    struct Quad {
        u32 mode[2];
        PacketFT4 quad;
    } quads[2][kQuadPool];
    SpriteEntry glyphs[2][kTickerGlyphs];
    PacketDepthClip band[2], full[2];
    GlobeCell globe[2][kGlobeRows * kGlobeColumns];
    // One pair of counters serves both buffers, because a frame builds packets for one buffer
    // only. select_screen_draw sets them to 0 before anything is drawn.
    i32 sprites_used, quads_used;
};
SelectDrawPackets g_draw;

u32 buffer() { return screen_buffer(); }

// The semi-transparency mode into a page word.
u16 page_with_blend(u16 page, i32 mode) { return u16((page & ~0x60) | (mode & 3) << 5); }

// A sprite of the image with its top-left corner at (x, y); colour is a
// grey level, kSemiTransparent for blending. Skipped when black or when the
// pool is used up.
void put_sprite(const SpriteImage& image, u32 colour, PacketTag* entry, i32 x, i32 y) {
    // The mask leaves the blending flag out of the test, so a black sprite is skipped even when it
    // is marked semi-transparent.
    if (g_draw.sprites_used >= kSpritePool || (colour & 0xFFFFFF) == 0) return;
    SpriteEntry* e = &g_draw.sprites[buffer()][g_draw.sprites_used++];
    screen_sprite_set(e, image, colour);
    screen_sprite_link(e, entry, x, y);
}

// Sprite groups: a row drawn at a brightness (128 = as painted), centred
// on (x, y) unless kGroupTopLeft. With kGroupDarken, a group below 128 is
// semi-transparent and a subtractive copy in the white table, at
// brightness x blend / 256, first darkens what lies under it.
constexpr u16 kGroupDarken = 0x01, kGroupSemi = 0x02, kGroupClutShift = 0x04, kGroupTopLeft = 0x10;
constexpr u16 kGroupFading = kGroupDarken | kGroupClutShift;
constexpr u32 kGroupBlend = 255;
constexpr u16 kSubtractive = 0x40;

// Draws a table row at a brightness, fading it over the picture beneath. Below 128 the background
// is first darkened by a subtractive copy, then the picture is added; at 128 and above a darkening
// group is drawn opaque without the copy.
void put_group(i32 row, u16 flags, u32 level, PacketTag* entry, i32 x, i32 y) {
    const SpriteImage& s = g_select_sprites[row];
    // Most callers give the centre, so half the size is taken off here; the banner passes
    // kGroupTopLeft to place its halves by their corners.
    if (!(flags & kGroupTopLeft)) {
        x -= s.width / 2;
        y -= s.height / 2;
    }
    const bool darken = (flags & kGroupDarken) && level < 128;
    SpriteImage image = s;
    // Buffer 1 uses a second table three VRAM rows below the first, so the two buffers can hold
    // different colours. Rows with a single table must come without this flag.
    if ((flags & kGroupClutShift) && buffer() == 1) image.clut = u16(image.clut + 0xC0);
    put_sprite(image, grey(level) | (darken || (flags & kGroupSemi) ? kSemiTransparent : 0), entry, x, y);
    if (!darken || level == 0) return;
    image.clut = kShadowClut;
    // The additive bit has to be cleared before the subtractive one is set: the two together would
    // select a different blend mode.
    image.tpage = u16((s.tpage & ~kAdditive) | kSubtractive);
    // Linked after the picture and so drawn before it, which the effect depends on. Level 64 gives
    // 64 x 255 / 256 = 63; level 1 rounds to 0 and put_sprite drops the copy.
    put_sprite(image, grey(level * kGroupBlend / 256) | kSemiTransparent, entry, x, y);
}

// A textured quad of the row centred on (x, y), its height scaled by
// open / 4096; semi-transparent with blend mode `blend` when it is >= 0.
void put_quad(const SpriteImage& image, u16 clut, i32 blend, u32 colour, PacketTag* entry, i32 x, i32 y, i32 open) {
    if (g_draw.quads_used >= kQuadPool) return;
    // Half the height, scaled: a 96-pixel picture gives 48 when open is 4096 and 24 at 2048.
    // Clamping keeps an overshooting animation from stretching the picture.
    const i32 half_h = image.height * std::clamp(open, 0, 4096) / 8192;
    // A closed picture returns before a packet is taken, so it uses up no room in the pool.
    if (half_h <= 0) return;
    auto& q = g_draw.quads[buffer()][g_draw.quads_used++];
    PacketFT4& p = q.quad;
    init_textured_quad_packet(&p);
    // 0x2C is an opaque textured quad; adding 2 makes it semi-transparent. Bits above the 24
    // colour bits are masked off so they cannot disturb the code.
    set_word1(&p, (0x2C | (blend >= 0 ? 2 : 0)) << 24 | (colour & 0x00FFFFFF));
    const i16 x0 = i16(x - image.width / 2), x1 = i16(x0 + image.width);
    const i16 y0 = i16(y - half_h), y1 = i16(y + half_h);
    const u8 u0 = image.u, v0 = image.v;
    // The last texel is used, not the one after it. For a picture at u = 128 that is 128 wide this
    // gives 255, where 256 would wrap to 0 in a byte.
    const u8 u1 = u8(image.u + image.width - 1), v1 = u8(image.v + image.height - 1);
    p.xy0 = {x0, y0};
    p.xy1 = {x1, y0};
    p.xy2 = {x0, y1};
    p.xy3 = {x1, y1};
    p.uv0 = {u0, v0};
    p.uv1 = {u1, v0};
    p.uv2 = {u0, v1};
    p.uv3 = {u1, v1};
    p.clut = clut;
    const u16 page = blend >= 0 ? page_with_blend(image.tpage, blend) : image.tpage;
    p.tpage = page;
    set_draw_mode_prim(q.mode, page);
    ot_add_packet(entry, &p);
    ot_add_packet(entry, q.mode);
}

// 4096 x (1 - (1 - t/n)^2): fast, then slowing.
i32 ease_out(i32 t, i32 n) {
    if (n <= 0) return 4096;
    // Frames left, held within 0 to n, so a time before the start gives 0 and one past the end
    // 4096. Frame 5 of 10 gives 4096 - 1024 = 3072. The 32-bit product limits n to 724.
    const i32 r = std::clamp(n - t, 0, n);
    return 4096 - 4096 * r * r / (n * n);
}
// 4096 x (t/n)^2: slow, then speeding up.
i32 ease_in(i32 t, i32 n) {
    if (n <= 0) return 4096;
    // The mirror of ease_out: frame 5 of 10 gives 1024. The same limit of 724 frames holds for the
    // product.
    const i32 c = std::clamp(t, 0, n);
    return 4096 * c * c / (n * n);
}

// A straight ramp from 0 to top, held at both ends: frame 5 of 10 with top 128 gives 64. A length
// of 0 or less counts as finished.
u32 level_of(i32 t, i32 n, i32 top) { return n > 0 ? u32(top * std::clamp(t, 0, n) / n) : u32(top); }

// ---- Banner, decorations -------------------------------------------------------

void banner_draw(i32 frame) {
    // After 10 frames, in over 30 with 128 sin(t/30 of a quarter turn).
    const i32 t = std::clamp(frame - 10, 0, 30);
    // Frame 25 gives t = 15, an eighth of a turn, and a level of 90. Up to frame 10 the level is
    // 0, so nothing is drawn.
    const u32 level = u32(128 * fixed_sin(1024 * t / 30) / 4096);
    // The banner is 512 pixels wide, but a sprite's texture coordinates reach just 256, so it is
    // drawn as two halves that meet at x = 0.
    put_group(kSelBannerLeft, kGroupFading | kGroupTopLeft, level, &g_front_ot[3], -256, -102);
    put_group(kSelBannerRight, kGroupFading | kGroupTopLeft, level, &g_front_ot[3], 0, -102);
}

void decorations_draw(i32 frame) {
    const i32 t = std::min(frame, 30);
    const i32 c = fixed_cos(1024 * t / 30);
    // The cosine falls from 1 to 0 over 30 frames, so the decorations slide 12 pixels left and 2
    // up, slowing least at the end, and rest at x = 130.
    const i32 x = 130 + 12 * c / 4096;
    // The top level differs between the buffers, giving a slight flicker. Both values are under
    // 128, so put_group keeps blending the decorations even when they are fully in.
    const u32 level = level_of(t, 30, buffer() ? 120 : 112);
    put_group(kSelDecorationTop, kGroupFading, level, &g_current_ot[1], x, 92 + 2 * c / 4096);
    put_group(kSelDecorationBottom, kGroupFading, level, &g_current_ot[1], x, 108 + 2 * c / 4096);
}

// ---- Map page ---------------------------------------------------------------------

constexpr i16 kStepPlaces[kRouteSteps][2] = {{-96, -54}, {120, -48}, {128, -7}, {136, 34}};
constexpr i32 kPictureY = 10;
constexpr i16 kAnswerPlaces[2][2] = {{-158, 38}, {-62, 38}};

// The route picture's height (4096 = open) while it turns over.
i32 picture_open(const MapSelect& m) {
    // State 3 is the turn: the picture shuts over frames 0 to 10, stays shut to 12 and opens until
    // 22. Frames 5 and 17 both give 3072. The shut frames hide a change of picture.
    if (m.picture_state != 3) return 4096;
    const i32 t = m.picture_t;
    if (t <= 10) return 4096 - ease_in(t, 10);
    if (t <= 12) return 0;
    return ease_out(t - 12, 10);
}

bool map_closing(const MapSelect& m) { return m.state == kMapCloseWait; }

// A marker's picture and label fade through their own tables.
void markers_draw(const SelectScreen& screen) {
    const MapSelect& m = screen.map;
    const u16 shift = buffer() ? 0xC0 : 0;
    for (i32 k = 0; k < kRouteSteps; ++k) {
        const u8 place = m.route[k];
        // Places 0 to 5 have a picture and a label; anything else would read other rows of the
        // sprite table.
        if (place == kRouteUnset || place > 5) continue;
        const SelectAnim& a = m.markers[k];
        i32 level, slide;
        if (map_closing(m)) {
            // The final animation: out over its frames.
            level = 128 - i32(level_of(a.t, a.length, 128));
            slide = -32 * ease_in(a.t, a.length) / 4096;
        } else {
            // A length of 0 means the marker is at rest: full brightness and no offset. Otherwise
            // it brightens over 10 frames while it slides in from 24 pixels to the right over its
            // own length.
            level = a.length ? i32(level_of(a.t, 10, 128)) : 128;
            slide = a.length ? 24 - 24 * ease_out(a.t, a.length) / 4096 : 0;
        }
        if (level <= 0) continue;
        const i32 x = kStepPlaces[k][0], y = kStepPlaces[k][1];
        // Each step has a pair of tables, picture then label, so step 2 uses offsets 4 and 5. That
        // lets the steps fade separately, and the shift keeps the buffers' tables apart.
        const u16 picture_clut = u16(kSelClutMarker + 2 * k + shift), label_clut = u16(picture_clut + 1);
        // The brightness is put into the colour tables, which is why the packets below are drawn
        // at a constant 128. The tables must be written for the same buffer the packets use.
        select_palette_fade(&screen, picture_clut, level);
        select_palette_fade(&screen, label_clut, level);
        PacketTag* entry = &g_front_ot[3];
        put_quad(g_select_sprites[kSelAreaFirst + place], picture_clut, -1, grey(128), entry, x + 32 + slide, y + 16,
                 4096);
        SpriteImage label = g_select_sprites[kSelLabelFirst + place];
        label.clut = label_clut;
        put_sprite(label, grey(128), entry, x - 108 + slide, y - 4);
    }
}

void cursor_draw(const MapSelect& m, i32 frame) {
    // The first step is the fixed start, so the cursor appears at steps 1 to 3 only. It blinks,
    // shown for 30 frames and hidden for 10.
    if (!m.cursor_shown || m.step < 1 || m.step > 3 || frame % 40 >= 30) return;
    const i32 x = kStepPlaces[m.step][0], y = kStepPlaces[m.step][1];
    put_group(kSelCursorLeft, 0, 128, &g_front_ot[3], x - 68, y);
    put_group(kSelCursorRight, 0, 128, &g_front_ot[3], x + 68, y);
}

void answers_draw(const MapSelect& m) {
    for (i32 k = 0; k < 2; ++k) {
        const SelectAnim& a = m.panels[k];
        i32 open;
        // A negative time is a delay still running: the panel stays shut when it is about to open,
        // and stays open when it is about to close.
        if (m.panels_open) open = a.t < 0 ? 0 : ease_out(a.t, kPanelOpenFrames);
        else open = a.t < 0 ? 4096 : a.t >= a.length ? 0 : 4096 - ease_in(a.t, kPanelOpenFrames);
        // The chosen answer takes the lit table and additive blending; the other is averaged with
        // the background. While the panels close neither is lit.
        const bool lit = m.panels_open && m.answer == k;
        put_quad(g_select_sprites[kSelAccept + k], lit ? kSelClutLit : kSelClutPlain, lit ? 1 : 0, grey(128),
                 &g_front_ot[3], kAnswerPlaces[k][0], kAnswerPlaces[k][1], open);
    }
}

void map_page_draw(const SelectScreen& s) {
    const MapSelect& m = s.map;
    if (m.start_delay < 0) return;
    // The parts share one ordering table entry, where later packets are drawn earlier. The route
    // picture, linked last, therefore lies under the markers, the cursor and the answers.
    answers_draw(m);
    cursor_draw(m, s.frame);
    markers_draw(s);
    put_quad(g_select_sprites[m.picture_row], kSelClutPicture, 0, grey(128), &g_front_ot[3], m.picture_x, kPictureY,
             picture_open(m));
    if (m.state == kMapQuestion) {
        // Colour 11 of the lit table: the low 6 bits of a table word count 16-pixel steps in x,
        // the rest is y. Only this one pixel is replaced, which makes the chosen answer pulse.
        const VramRect pulse = {i16((kSelClutLit & 63) * 16 + 11), i16(kSelClutLit >> 6), 1, 1};
        load_vram_rect_default(&pulse, &m.pulse_colour);
    }
}

// ---- Ship page ------------------------------------------------------------------------

void panels_draw(const ShipSelect& s) {
    static constexpr i16 kPlaces[4][2] = {{110, -56}, {152, -16}, {110, 24}, {26, 24}};
    for (i32 p = 0; p < 4; ++p) {
        const InfoPanel& panel = s.panels[p];
        // The clamp keeps an out-of-range ship number inside g_ship_panel_rows.
        const i32 ship = std::clamp<i32>(panel.ship, 0, kShipCount - 1);
        // The weapon and name pictures keep one table each; the others
        // have a second one for buffer 1.
        const u16 flags = p == 2 || p == 3 ? kGroupFading : kGroupDarken;
        put_group(g_ship_panel_rows[p][ship], flags, panel.brightness, &g_front_ot[3], kPlaces[p][0], kPlaces[p][1]);
    }
}

void sign_draw(const ShipSelect& s) {
    if (s.sign_t < 0 || s.sign_t >= kSignFrames) return;
    // During the blink the sign is bright for two frames and dim for two: times 0 and 1 give 120,
    // 2 and 3 give 64. After that it holds 120 until kSignFrames.
    const u32 level = s.sign_t >= kSignBlinkFrames || (s.sign_t / 2) % 2 == 0 ? 120 : 64;
    put_group(kSelSign, kGroupDarken, level, &g_front_ot[3], 72, -16);
}

void arrows_draw(const ShipSelect& s) {
    // The arrows lie on a diagonal through the ship's centre, left one low and right one high. A
    // level of 0 draws neither.
    put_group(kSelArrowLeft, kGroupDarken, s.arrows_level, &g_front_ot[3], kShipOffsetX - 80, kShipOffsetY + 44);
    put_group(kSelArrowRight, kGroupDarken, s.arrows_level, &g_front_ot[3], kShipOffsetX + 80, kShipOffsetY - 44);
}

// The view with the ship's rotation: the shared view matrix after the
// ship's own translation.
void view_load(const Matrix& shared, const Matrix& rotation) {
    // The matrix starts uninitialised; the product supplies the rotation and the three translation
    // words are filled by hand. Both callers thus share one viewpoint, moved by kShipDepth.
    Matrix m;
    multiply_matrix(&shared, &rotation, &m);
    m.t[0] = shared.t[0];
    m.t[1] = shared.t[1];
    m.t[2] = shared.t[2] + kShipDepth;
    set_rotation(&m);
    set_translation(&m);
}

// The line colour by depth: (0, 96, 0) up to 200, black from 500.
u8 globe_green(i32 z) {
    if (z <= kGlobeNear) return kGlobeGreen;
    if (z >= kGlobeFar) return 0;
    // Linear between the two limits: depth 350 gives 96 x 150 / 300 = 48.
    return u8(kGlobeGreen * (kGlobeFar - z) / (kGlobeFar - kGlobeNear));
}

void globe_draw(const SelectScreen& screen) {
    Matrix r{};
    // The tilt is fixed and only the second angle turns. View angles are stored in sixteenths of a
    // unit, so slow turning keeps its fraction.
    rot_matrix_zyx(-0x756, screen.ship.view.globe_b / 16, 0, &r);
    view_load(screen.view_matrix, r);
    ScreenXY xy[kGlobeRows][kGlobeColumns];
    i32 z[kGlobeRows][kGlobeColumns];
    for (i32 i = 0; i < kGlobeRows; ++i)
        for (i32 j = 0; j < kGlobeColumns; ++j) {
            // (0, 135, 0) turned by i/8 turn about x, then j/16 turn about y.
            const i32 si = fixed_sin(4096 * i / kGlobeRows), ci = fixed_cos(4096 * i / kGlobeRows);
            const i32 sj = fixed_sin(4096 * j / kGlobeColumns), cj = fixed_cos(4096 * j / kGlobeColumns);
            const i32 y = kGlobeRadius * ci / 4096, d = kGlobeRadius * si / 4096;
            const ShortVector p{i16(d * sj / 4096), i16(y), i16(d * cj / 4096), 0};
            i32 cue;
            u32 flag;
            z[i][j] = project_vertex(&p, &xy[i][j], &cue, &flag) * 4;
        }
    const u32 b = buffer();
    for (i32 i = 0; i < kGlobeRows; ++i)
        for (i32 j = 0; j < kGlobeColumns; ++j) {
            GlobeCell& cell = g_draw.globe[b][i * kGlobeColumns + j];
            // The remainders join the last column to the first and the last row to row 0, closing
            // the globe in both directions.
            const i32 ends[2][2] = {{i, (j + 1) % kGlobeColumns}, {(i + 1) % kGlobeRows, j}};
            PacketTag* last = nullptr;
            for (i32 l = 0; l < 2; ++l) {
                const i32 i2 = ends[l][0], j2 = ends[l][1];
                const i32 depth = (z[i][j] + z[i2][j2]) / 2;
                const u8 g = globe_green(depth);
                // A black line would add nothing, so lines from depth 500 on are left out and need
                // no packet.
                if (g == 0) continue;
                PacketLF2& line = cell.lines[l];
                init_line_packet(&line);
                set_packet_semi_transparent(&line, 1);
                line.r = 0;
                line.g = g;
                line.b = 0;
                line.xy0 = xy[i][j];
                line.xy1 = xy[i2][j2];
                // Sorted by mean depth. What is still drawn is nearer than 500, so the index is 31
                // at most, and the lower clamp keeps lines out of entry 0.
                last = &g_current_ot[std::clamp(depth / 16, 1, kSceneOtSize - 1)];
                ot_add_packet(last, &line);
            }
            // The shared mode packet goes in after the last visible line, in that line's entry, so
            // it is drawn before it. 0x20 makes the lines additive. A cell without lines links
            // nothing.
            if (last) {
                set_draw_mode_prim(cell.mode, 0x20);
                ot_add_packet(last, cell.mode);
            }
        }
}

void ship_models_draw(SelectScreen& screen) {
    ShipView& v = screen.ship.view;
    // There is no ship to draw during the intro or before a slot has been filled.
    if (v.state == kViewIntro || v.slot < 0) return;
    ShipViewSlot& slot = v.slots[v.slot];
    Matrix r{};
    rot_matrix_zyx(v.a / 16, v.b / 16, v.c / 16, &r);
    view_load(screen.view_matrix, r);
    Matrix light;
    // The light matrix is combined with the ship's rotation so that the light stays put in the
    // world while the ship turns under it.
    multiply_matrix(&g_light_matrix_world, &r, &light);
    set_light_matrix(&light);
    set_back_colour(64, 64, 64);
    // Only built parts are counted, and one without packets is passed over.
    for (i32 p = 0; p < slot.part_count; ++p)
        if (slot.parts[p].packets) model_draw(&slot.parts[p]);
}

void ship_page_draw(SelectScreen& s) {
    const ShipSelect& ship = s.ship;
    panels_draw(ship);
    sign_draw(ship);
    arrows_draw(ship);
    // The view is drawn around the player's screen offset.
    i32 ox, oy;
    get_screen_offset(&ox, &oy);
    // Moves the projection centre to the ship's place on screen. The old offset comes back with 16
    // fraction bits, hence the shifts when it is restored below; without that, later 3D drawing
    // would be displaced.
    set_screen_offset(kShipOffsetX, kShipOffsetY);
    globe_draw(s);
    ship_models_draw(s);
    set_screen_offset(ox >> 16, oy >> 16);
}

// ---- Ship models -------------------------------------------------------------------

constexpr i32 kSelectFile = 60;
// Ships 0 to 2 are built from two model parts, ships 3 and 4 from one. ship_view_put uses this as
// the number of objects to try.
constexpr u8 kShipParts[kShipCount] = {2, 2, 2, 1, 1};
// Entries of the select file's offset table for the models, by (ship + 5 x
// player) x 2 + kind; the two players share the models.
constexpr u16 kShipModelEntries[2 * kShipCount * 2] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
};

// The seven ship pictures (compressed) follow the colour tables.
constexpr u32 kShipPictureEntry = 30;

// Colour tables of the ships' colour variants: entries of the offset
// table (0: none) and the table positions they go to.
struct ShipPalette {
    u16 entry;
    u16 clut;
};
// All variants load into this one table, at x 640, y 496, so loading a variant replaces the
// colours of the one before.
constexpr u16 kShipClut = 0x7C28;
constexpr ShipPalette kShipPalettes[kShipCount][4] = {
    {{10, kShipClut}, {11, kShipClut}, {12, kShipClut}, {13, kShipClut}},
    {{14, kShipClut}, {15, kShipClut}, {16, kShipClut}, {17, kShipClut}},
    {{18, kShipClut}, {19, kShipClut}, {20, kShipClut}, {21, kShipClut}},
    {{22, kShipClut}, {23, kShipClut}, {24, kShipClut}, {25, kShipClut}},
    {{26, kShipClut}, {27, kShipClut}, {28, kShipClut}, {29, kShipClut}},
};

// Entry n of the offset table at the start of the select file's kept
// words: the address of what it points at (counted in words from the
// table) with the bytes left from there; null when the file is not loaded,
// the entry is 0 or it points outside the file.
const u32* select_file_entry(u32 n, u32* bytes_left) {
    if (!g_resource_files[kSelectFile].data) return nullptr;
    const u32* table = resource_entry(kSelectFile, 1);
    u32 bytes = 0;
    // Checks that the table lies in the select file and gives the size the bounds below are worked
    // out from.
    if (resource_file_holding(table, &bytes) != kSelectFile) return nullptr;
    // Offsets are counted in words, so the size is too: with 1000 words left, an entry of 400
    // leaves 600 words, or 2400 bytes.
    const u32 words = bytes / 4;
    if (n >= words || table[n] == 0 || table[n] >= words) return nullptr;
    *bytes_left = (words - table[n]) * 4;
    return table + table[n];
}

ModelData* ship_model(i32 player, i32 ship, i32 kind) {
    u32 bytes = 0;
    // Ship 3, kind 1 is index 7 for player 0 and 17 for player 1, and both positions hold entry 7.
    // The player is reduced to one bit, but ship and kind must be in range.
    const u32* at = select_file_entry(kShipModelEntries[(ship + kShipCount * (player & 1)) * 2 + kind], &bytes);
    auto* model = reinterpret_cast<ModelData*>(const_cast<u32*>(at));
    // The pointer leads into the loaded file itself, not to a copy, so the model is usable only
    // while that file stays loaded. A failed relocation gives null.
    return model_data_relocate(model) ? model : nullptr;
}

}  // namespace

// Puts a ship on show in a free slot and leaves the old one to be freed later by
// ship_view_slots_step. When no slot is free the request is dropped and the present ship stays.
void ship_view_put(ShipView* view, i32 ship, i32 kind) {
    i32 free_slot = -1;
    // A slot is free when it is not on show, has no countdown running and holds no parts.
    for (i32 k = 0; k < kShipViewSlots && free_slot < 0; ++k)
        if (k != view->slot && view->slots[k].countdown == 0 && view->slots[k].part_count == 0) free_slot = k;
    if (free_slot < 0) return;
    // The old model's packets may still be in a list being drawn, so its memory is kept until the
    // third step from now.
    if (view->slot >= 0) view->slots[view->slot].countdown = 3;
    // The view switches before the model is looked up, so if that fails the slot stays empty and
    // no ship is drawn.
    view->slot = free_slot;
    ShipViewSlot& s = view->slots[free_slot];
    s = {};
    ModelData* model = ship_model(view->player, ship, kind);
    if (!model) return;
    const u8 parts = kShipParts[std::clamp(ship, 0, kShipCount - 1)];
    for (u8 p = 0; p < parts; ++p) {
        // Stops at the first part that cannot be built. The count is raised after each success, so
        // drawing and freeing deal only with parts that exist.
        if (!model_object_ready(model, p) || !model_instance_build(&s.parts[p], model, p)) break;
        s.part_count = u8(p + 1);
    }
}

void ship_view_slots_step(ShipView* view) {
    for (ShipViewSlot& s : view->slots) {
        // A countdown of 0 means nothing is due, which includes the slot on show. A slot set to 3
        // is left alone twice and freed on the third call.
        if (s.countdown == 0 || --s.countdown > 0) continue;
        model_instances_free(s.parts, s.part_count);
        s.part_count = 0;
    }
}

void ship_view_release(ShipView* view) {
    // Frees the slots at once without the countdown, so it must not run while a list that holds
    // their packets is still to be drawn.
    for (ShipViewSlot& s : view->slots) {
        model_instances_free(s.parts, s.part_count);
        s = {};
    }
    view->slot = -1;
}

void select_ship_pictures_load() {
    for (i32 k = 0; k < kShipPictures; ++k) {
        u32 bytes = 0;
        const u32* at = select_file_entry(kShipPictureEntry + u32(k), &bytes);
        // A picture that the file lacks is skipped and the others still load. The byte count given
        // is what is left of the file from there, not the picture's own size.
        if (at) lzss_picture_load_copy3(CompressedPicture(reinterpret_cast<const u8*>(at), bytes));
    }
}

namespace {

// The screen's fade list: strips of its tables blended toward white, both
// buffers' (the banner's, at x 768, y 296).
constexpr ClutFadePair kSelectFades[] = {{kSelClutBanner, 0x4A30}};

}  // namespace

// Keeps the tables at full strength as the source for select_palette_fade. It must run before the
// first fade, or dimmed colours would be saved as the originals. It gives up a frame, so it has to
// be called from a task.
void select_palettes_save(SelectScreen* screen) {
    for (i32 k = 0; k < kSelectPaletteRows; ++k) {
        const VramRect row = {kSelectPaletteX, i16(kSelectPaletteY + k), 256, 1};
        copy_vram_to_memory(&row, screen->palettes[k]);
    }
    task_wait(1);
    clut_fade_build_list(kSelectFades, i32(std::size(kSelectFades)));
}

void select_palette_fade(const SelectScreen* screen, u16 clut, i32 level) {
    const i32 x = clut_origin_x(clut) - kSelectPaletteX, row = clut_origin_y(clut) - kSelectPaletteY;
    // A table that is not wholly inside the saved area has no source colours, so it is left as it
    // is.
    if (x < 0 || x + 16 > 256 || row < 0 || row >= kSelectPaletteRows) return;
    level = std::clamp(level, 0, 128);
    u16 colours[16];
    for (i32 i = 0; i < 16; ++i) {
        // Read from the saved copy, not from VRAM, so repeated fades do not add up and level 128
        // brings back the exact colours.
        const u16 c = screen->palettes[row][x + i];
        // Five bits a channel, scaled separately: 31 at level 64 gives 15. The top bit of the
        // colour is carried over unchanged.
        const i32 r = (c & 31) * level / 128, g = (c >> 5 & 31) * level / 128, b = (c >> 10 & 31) * level / 128;
        const u16 faded = u16((c & 0x8000) | r | g << 5 | b << 10);
        // Transparent stays transparent; a colour never turns into it.
        colours[i] = c != 0 && (faded & 0x7FFF) == 0 ? u16(0x8000) : faded;
    }
    const VramRect rect = {i16(clut_origin_x(clut)), i16(clut_origin_y(clut)), 16, 1};
    load_vram_rect_default(&rect, colours);
}

void select_colour_cycle_step() {
    const VramRect row = {i16((kSelClutCycle & 63) * 16), i16(kSelClutCycle >> 6), 16, 1};
    u16 c[16];
    copy_vram_to_memory(&row, c);
    // Moves the last colour to the front and the others up by one, so 16 calls bring the table
    // back to its start. VRAM holds the only state, and entry 0 takes part as well.
    std::rotate(c, c + 15, c + 16);
    load_vram_rect_default(&row, c);
}

// Draws the scrolling text from a byte offset and an x position kept in the screen's state.
// ticker_text needs at least one character, and ticker_start must point to the first byte of a
// character.
void select_ticker_draw(const SelectScreen* screen) {
    const SelectScreen& s = *screen;
    if (!s.ticker_text || s.ticker_delay < 0) return;
    const u32 b = buffer();
    PacketTag* entry = &g_front_ot[4];
    const VramRect& clip = g_draw_envs[g_draw_buffer & 1].clip;
    // Turns the ticker's window, given from the screen centre, into buffer coordinates: it begins
    // 256 - 167 = 89 pixels into the clip area and is 334 wide.
    const VramRect band = {i16(clip.x + kScreenHalfWidth + kTickerLeft), clip.y, i16(kTickerRight - kTickerLeft), clip.h};
    init_depth_clear_packet(&g_draw.full[b], &clip);
    init_depth_clear_packet(&g_draw.band[b], &band);
    // The full rectangle is linked first (drawn last), the band last.
    ot_add_packet(entry, &g_draw.full[b]);
    const char* text = s.ticker_text;
    i32 at = s.ticker_start, x = s.ticker_x;
    for (i32 n = 0; n < kTickerGlyphs && x < kTickerRight; ++n) {
        // At the end the text starts over, so it runs round without a gap other than spaces of its
        // own.
        if (text[at] == 0) at = 0;
        i32 bytes;
        const i32 advance = select_glyph_advance(text + at, &bytes);
        const i32 r = text[at] == ' ' ? -1 : select_glyph_find(text + at);
        if (r >= 0) {
            const SelectGlyph& g = g_select_glyphs[r];
            // Indexed by the character's turn in the loop, so a space leaves its packet unused.
            SpriteEntry* e = &g_draw.glyphs[b][n];
            screen_sprite_set(e, g.cell, grey(128));
            screen_sprite_link(e, entry, x, kTickerY + g.y_offset);
        }
        x += advance;
        at += bytes;
    }
    // Drawn ahead of the glyphs, so the narrow rectangle holds while they are drawn and cuts those
    // that stick out at either edge; the full one then follows.
    ot_add_packet(entry, &g_draw.band[b]);
}

void select_screen_draw(SelectScreen* screen) {
    SelectScreen& s = *screen;
    // Must come before the first draw call: the pools are filled from the start again each frame,
    // and old counts would soon leave no room.
    g_draw.sprites_used = g_draw.quads_used = 0;
    banner_draw(s.frame);
    decorations_draw(s.frame);
    if (s.title_page == 0) map_page_draw(s);
    else ship_page_draw(s);
    // Raised after drawing, so the entrance animations see frame 0. The ticker is not drawn from
    // here and needs its own call.
    ++s.frame;
}

void ship_preview_palettes(i32 ship, i32 variant) {
    // The ship is clamped and the variant wraps at four, so variant 5 gives the same colours as 1.
    const ShipPalette& p = kShipPalettes[std::clamp(ship, 0, kShipCount - 1)][variant & 3];
    u32 bytes = 0;
    const u32* colours = p.entry ? select_file_entry(p.entry, &bytes) : nullptr;
    // A table is 16 colours of 2 bytes. With fewer than 32 bytes left in the file the old colours
    // stay.
    if (!colours || bytes < 32) return;
    const VramRect row = {i16((p.clut & 63) * 16), i16(p.clut >> 6), 16, 1};
    load_vram_rect_default(&row, reinterpret_cast<const u16*>(colours));
}
