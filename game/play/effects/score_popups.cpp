/*
 * Runs a fixed set of pop-up slots that share a pool of sprite cells tracked in one 64-bit map.
 * Adding a pop-up claims a slot and one cell per glyph and writes the palette and texture words;
 * the update then moves, projects and steps it through opening, holding, closing and ending,
 * writing only colour and corners. score_popups_clear has to run before the first add, because it
 * alone initialises the packets and their texture page. A pop-up's glyph count and cell list must
 * stay unchanged while it lives, since they are what gets released at the end.
 */
#include "game/play/effects/score_popups.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/runtime/display.h"
#include "host/ptr32.h"

namespace {

constexpr u16 kPopupTexturePage = 26;
constexpr u16 kClutByShip[3] = {0x5037, 0x5077, 0x50B7};
// The ship entries are 0x40 apart, so adding 192 (3 * 0x40) gives the next three. The palette
// therefore alternates with the display buffer.
constexpr u16 kSecondBufferClut = 192;
constexpr i32 kOtEntry = 4;
constexpr i32 kProjection = 176;
constexpr i16 kOpenAfterNextFrame = -1, kOpenLater = -32;
constexpr i32 kGlyphStep = 6;

struct RowSpan {
    i8 top, bottom;
};
// Opening and closing (top, bottom) rows by frame: kinds 0-1, 2 and 3.
constexpr RowSpan kOpening[3][9] = {
    {{0, 1}, {-1, 1}, {-1, 2}, {-2, 2}, {-2, 3}, {-3, 3}, {-3, 4}, {-3, 4}, {-3, 4}},
    {{0, 1}, {-1, 1}, {-2, 2}, {-3, 3}, {-4, 4}, {-4, 5}, {-5, 5}, {-6, 6}, {-7, 7}},
    {{-1, 1}, {-2, 2}, {-3, 3}, {-4, 4}, {-6, 6}, {-7, 7}, {-8, 8}, {-9, 9}, {-10, 10}},
};
constexpr RowSpan kClosing[3][6] = {
    {{-3, 3}, {-2, 3}, {-2, 2}, {-1, 2}, {-1, 1}, {0, 1}},
    {{-7, 7}, {-6, 6}, {-5, 5}, {-4, 4}, {-3, 2}, {-1, 1}},
    {{-10, 10}, {-8, 8}, {-6, 6}, {-5, 5}, {-3, 3}, {-1, 1}},
};
constexpr u8 kOpeningColours[9] = {0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0xFF, 0x80, 0x80};
constexpr u8 kClosingColours[6] = {0x78, 0x70, 0x68, 0x60, 0x58, 0x50};
constexpr u8 kHoldColour = 0x80;
// Rows shown while holding, by kind.
constexpr i32 kFullRows[4] = {7, 8, 16, 24};
// Opening and closing values are the last table index, so nine and six frames are drawn; the hold
// counts from 1 to 61. That makes 76 drawn frames in all.
constexpr i32 kOpenFrames = 8, kHoldFrames = 61, kCloseFrames = 5;

// Texture rectangle and width of a glyph.
struct GlyphArt {
    u8 u0, v0, u1, v1;
};
constexpr u8 kDigitTop[2] = {88, 80}, kDigitBottom[2] = {95, 88};

// Kinds 0 and 1 share the first row table; 2 and 3 use the second and third.
u32 table_of(u8 kind) { return kind <= 1 ? 0 : kind - 1; }

GlyphArt glyph_art(const ScorePopup& p, u32 value, u32 k) {
    if (p.kind == 2) return {215, 80, 255, 96};
    if (p.kind == 3) return {224, 128, 253, 152};
    const u8 v0 = kDigitTop[p.kind], v1 = kDigitBottom[p.kind];
    if (p.hundreds && k == 0) return {192, v0, 208, v1};
    u32 digit = value;
    // k counts from the right, and a double zero stands for two digits. For 1200, glyph 1 divides
    // twice and shows 2, and glyph 2 divides three times and shows 1.
    for (u32 i = 0; i < k + p.hundreds; ++i) digit /= 10;
    const u8 u = u8((digit % 10 + 14) * 8);
    return {u, v0, u8(u + 8), v1};
}

void free_cells(ScorePopup& p) {
    // The 64-bit one is needed because cell numbers go beyond 31.
    for (u32 k = 0; k < p.glyphs; ++k) g_score_popups.cells_used &= ~(u64(1) << p.cells[k]);
}

void free_slot(ScorePopup& p) {
    free_cells(p);
    p.state = kPopupFree;
}

// Takes a first-fit cell for each glyph, all or none.
bool take_cells(ScorePopup& p) {
    u32 taken = 0;
    // Works on a copy of the map, so running out of cells midway leaves the shared one untouched.
    u64 map = g_score_popups.cells_used;
    for (u32 cell = 0; cell < kPopupCells && taken < p.glyphs; ++cell) {
        if (map & (u64(1) << cell)) continue;
        map |= u64(1) << cell;
        p.cells[taken++] = u8(cell);
    }
    if (taken < p.glyphs) return false;
    g_score_popups.cells_used = map;
    return true;
}

u32 decimal_digits(u32 v) {
    u32 n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

i32 glyph_width(const ScorePopup& p, u32 k) {
    if (p.kind == 2) return 40;
    if (p.kind == 3) return 30;
    return p.hundreds && k == 0 ? 16 : 8;
}

void write_glyph(PacketFT4* q, i32 width, i32 left, i32 top, i32 bottom, u8 grey) {
    q->r = q->g = q->b = grey;
    const i16 l = i16(left), r = i16(left + width), t = i16(top), b = i16(bottom);
    q->xy0 = {l, t};
    q->xy1 = {r, t};
    q->xy2 = {l, b};
    q->xy3 = {r, b};
}

// The glyphs' chain at the screen point with the rows and colour of the
// state's frame (their texture words were written when it was added).
void draw(ScorePopup& p, i32 sx, i32 sy, RowSpan rows, u8 grey) {
    const u32 buffer = g_packet_buffer_index & 1;
    PacketFT4* first = nullptr;
    PacketFT4* last = nullptr;
    for (u32 k = 0; k < p.glyphs; ++k) {
        PacketFT4* q = &g_score_popups.cells[p.cells[k]][buffer];
        // Glyphs are 8 wide but 6 apart, so neighbours overlap by 2. Three digits have x_offset 6
        // and start at 2, -4 and -10, which centres them on the point.
        write_glyph(q, glyph_width(p, k), sx + p.x_offset - 4 - kGlyphStep * i32(k), sy + rows.top, sy + rows.bottom, grey);
        if (last) last->tag = addr32(q);
        else first = q;
        last = q;
    }
    if (first) ot_add_packet_run(&g_current_ot[kOtEntry], first, last);
}

}  // namespace

ScorePopups g_score_popups = {};

void score_popup_bits_clear() { g_score_popups.cells_used = 0; }

void score_popups_clear() {
    for (ScorePopup& p : g_score_popups.slots) p.state = kPopupFree;
    score_popup_bits_clear();
    for (auto& cell : g_score_popups.cells)
        for (PacketFT4& q : cell) {
            init_textured_quad_packet(&q);
            q.tpage = kPopupTexturePage;
        }
}

void score_popup_add(i16 player, i32 value, const LongVector* position, u32 flags) {
    if (value < 0) return;
    u32 index = 0;
    while (index < kPopupSlots && g_score_popups.slots[index].state != kPopupFree) ++index;
    if (index == kPopupSlots) return;
    ScorePopup& p = g_score_popups.slots[index];
    p = {};
    p.counter = (flags & 1) ? kOpenAfterNextFrame : kOpenLater;
    p.x = position->x;
    p.y = position->y;
    p.z = position->z;
    p.kind = u8((flags >> 8) & 3);
    const u32 v = std::min<u32>(u32(value), kPopupValueMax);
    if (p.kind <= 1) {
        const u32 digits = decimal_digits(v);
        // Zero is excluded because it would be left with no glyph at all; it shows as a single 0.
        if (v != 0 && v % 100 == 0) {
            p.hundreds = 1;
            p.glyphs = u8(digits - 1);
            // Six less than the plain formula gives, so the remaining digits stand where they
            // would with two single zeros: in 1200 the 2 starts at -7 either way.
            p.x_offset = i16(3 * digits - 9);
        } else {
            p.glyphs = u8(digits);
            p.x_offset = i16(3 * p.glyphs - 3);
        }
    } else {
        p.glyphs = 1;
        p.x_offset = p.kind == 2 ? -20 : -15;
    }
    if (!take_cells(p)) return;  // the slot stays free
    // Set only once the cells are secured; until then the slot still counts as free.
    p.state = kPopupOpening;
    // The unsigned minimum also sends a negative ship type to the last palette.
    const u32 ship = std::min<u32>(u32(g_players[player & 1].ship_type), 2);
    for (u32 k = 0; k < p.glyphs; ++k) {
        const GlyphArt art = glyph_art(p, v, k);
        for (u32 buffer = 0; buffer < 2; ++buffer) {
            PacketFT4& q = g_score_popups.cells[p.cells[k]][buffer];
            q.clut = u16(kClutByShip[ship] + (buffer ? kSecondBufferClut : 0));
            q.uv0 = {art.u0, art.v0};
            q.uv1 = {art.u1, art.v0};
            q.uv2 = {art.u0, art.v1};
            q.uv3 = {art.u1, art.v1};
        }
    }
}

void score_popups_update() {
    const CameraState& cam = g_camera_state;
    for (u32 index = 0; index < kPopupSlots; ++index) {
        ScorePopup& p = g_score_popups.slots[index];
        if (p.state == kPopupFree) continue;
        // Comes one update after the last draw, so the cells stay reserved while that frame's
        // packets are linked; score_popup_add writes the texture words of both buffers.
        if (p.state == kPopupEnding) {
            free_slot(p);
            continue;
        }
        ++p.counter;
        const i64 ahead = i64(cam.eye_distance) - p.z;
        // Dropped when less than 32 world units ahead of the eye.
        if ((ahead >> 5) < 1) {
            free_slot(p);
            continue;
        }
        // About the world distance that one screen pixel covers at this depth, so the pop-up
        // follows vertical camera motion by at most a pixel a frame: 17600 ahead allows 100 units.
        const i64 limit = ahead / kProjection;
        p.y -= i32(std::clamp<i64>(cam.motion_camera[1], -limit, limit));
        const LongVector view = eye_view_point({p.x >> 5, p.y >> 5, p.z >> 5});
        if (view.z <= 0) {
            free_slot(p);
            continue;
        }
        const i32 sx = i32(i64(kProjection) * view.x / view.z);
        const i32 sy = i32(i64(kProjection) * view.y / view.z);
        const u32 table = table_of(p.kind);
        switch (p.state) {
            case kPopupOpening:
                // Still waiting: nothing is drawn, but the pop-up has already been moved and can
                // be dropped by the depth tests above.
                if (p.counter < 0) break;
                draw(p, sx, sy, kOpening[table][p.counter], kOpeningColours[p.counter]);
                if (p.counter >= kOpenFrames) {
                    p.state = kPopupHolding;
                    p.counter = 0;
                }
                break;
            case kPopupHolding: {
                const i32 rows = kFullRows[p.kind & 3];
                // An odd height puts the extra row below the point: 7 rows run from -3 to 4. The
                // heights match the glyphs' texture rows, so the hold is unscaled vertically.
                draw(p, sx, sy, RowSpan{i8(-(rows / 2)), i8(rows - rows / 2)}, kHoldColour);
                if (p.counter >= kHoldFrames) {
                    p.state = kPopupClosing;
                    p.counter = 0;
                }
                break;
            }
            case kPopupClosing: {
                // The counter was reset to 0 and raised before this point, so the first closing
                // frame sees 1 and needs table entry 0.
                const i32 frame = std::clamp<i32>(p.counter - 1, 0, kCloseFrames);
                draw(p, sx, sy, kClosing[table][frame], kClosingColours[frame]);
                if (frame >= kCloseFrames) p.state = kPopupEnding;
                break;
            }
            default:
                break;
        }
    }
}
