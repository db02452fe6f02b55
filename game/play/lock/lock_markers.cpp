/*
 * Advances player 1's lock slots by one frame and queues the packets that show them. A slot goes
 * from locking animation to marker, the marker closes once a weapon is attached, and a slot
 * without a weapon times out. lock_markers_init has to run first: it fills in colours, codes and
 * palettes, so the frame code writes little more than positions and links. Packets exist twice and
 * g_packet_buffer_index picks the copy, so the frame being built does not overwrite the other
 * one's.
 */
#include "game/play/lock/lock_markers.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/lock/lock_textures.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"

namespace {

// Lock animations by frame (0..10), offsets in pixels from the target's
// screen point.
struct SquareFrame {
    i16 a, b, c, d;
};
// Two corners per frame; draw_square mirrors them through the centre for the other two. Frame 0 is
// a diamond with corners 89 pixels out, frame 10 a nearly upright square about 20 pixels wide.
constexpr SquareFrame kSquare[kLockAnimFrames] = {
    {89, 0, 0, 89},     {74, -27, 26, 74},  {53, -43, 42, 53},  {32, -49, 48, 32},
    {14, -47, 46, 14},  {1, -40, 39, 1},    {-8, -32, 31, -8},  {-11, -24, 23, -11},
    {-12, -18, 17, -12}, {-11, -13, 12, -11}, {-10, -11, 10, -10},
};
struct TriangleFrame {
    i16 a, b, c, d, e, f;
};
// Three corners per frame as x, y pairs: frame 0 has (48, -84), (-97, 0) and (48, 83).
constexpr TriangleFrame kTriangle[kLockAnimFrames] = {
    {48, -84, -97, 0, 48, 83},   {25, -81, -83, 19, 57, 62}, {6, -73, -66, 31, 60, 41},
    {-9, -62, -50, 37, 56, 24},  {-17, -49, -34, 38, 50, 10}, {-21, -37, -22, 35, 41, 1},
    {-21, -27, -13, 30, 32, -6}, {-19, -19, -7, 25, 24, -8},  {-16, -13, -4, 19, 18, -8},
    {-14, -10, -2, 15, 14, -8},  {-12, -8, -1, 13, 11, -7},
};
struct StarFrame {
    i16 a, b, c;
};
constexpr StarFrame kStar[kLockAnimFrames] = {
    {74, 64, 36}, {73, 63, 36}, {71, 61, 35}, {68, 58, 33}, {63, 54, 31}, {58, 50, 28},
    {51, 44, 25}, {44, 38, 21}, {36, 31, 17}, {28, 24, 13}, {19, 16, 9},
};

constexpr u8 kLineCode = 0x42;       // flat line, semi-transparent
constexpr u8 kPolylineCode = 0x4A;   // three-point polyline, semi-transparent
constexpr u8 kWhite = 255;
constexpr u16 kMarkerClut[2] = {0x48F2, 0x4932};
constexpr u32 kMarkerEntry = 1;
constexpr i16 kMarkerSize = 24;
constexpr u8 kMarkerFrameLast = 14, kMarkerClosed = 16;
// An armed slot stops counting at 345. kLockTime - 345 must therefore be at least kLockAnimFrames
// - 1, or such a slot would never finish locking.
constexpr i16 kLockTimeHeld = 346;

PacketXY at(i32 x, i32 y) { return {i16(x), i16(y)}; }

void line_packet(PacketLF2* p) {
    init_line_packet(p);
    p->r = p->g = p->b = kWhite;
    p->code = kLineCode;
}

void polyline_packet(PacketLF3* p) {
    init_polyline3_packet(p);
    p->r = p->g = p->b = kWhite;
    p->code = kPolylineCode;
}

// A three-point polyline covers two sides, so two of them close the square: p0-p1-p2 and p2-p3-p0.
void draw_square(LockAnimPackets& a, i32 x, i32 y, i32 f, PacketTag* entry) {
    const SquareFrame& s = kSquare[f];
    const PacketXY p0 = at(x + s.a, y + s.b), p1 = at(x + s.c, y + s.d);
    const PacketXY p2 = at(x - s.a, y - s.b), p3 = at(x - s.c, y - s.d);
    a.outline[0].xy0 = p0, a.outline[0].xy1 = p1, a.outline[0].xy2 = p2;
    a.outline[1].xy0 = p2, a.outline[1].xy1 = p3, a.outline[1].xy2 = p0;
    ot_add_packet(entry, &a.outline[0]);
    ot_add_packet(entry, &a.outline[1]);
}

void draw_triangle(LockAnimPackets& a, i32 x, i32 y, i32 f, PacketTag* entry) {
    const TriangleFrame& t = kTriangle[f];
    const PacketXY p0 = at(x + t.a, y + t.b), p1 = at(x + t.c, y + t.d), p2 = at(x + t.e, y + t.f);
    a.triangle.sides.xy0 = p0, a.triangle.sides.xy1 = p1, a.triangle.sides.xy2 = p2;
    a.triangle.closing.xy0 = p2, a.triangle.closing.xy1 = p0;
    ot_add_packet(entry, &a.triangle.sides);
    ot_add_packet(entry, &a.triangle.closing);
}

// The star's points alternate between the axes (radius a) and the
// diagonals (b across, c up or down).
void draw_star(LockAnimPackets& a, i32 x, i32 y, i32 f, PacketTag* entry) {
    const StarFrame& s = kStar[f];
    const i32 px[8] = {s.a, s.b, 0, -s.b, -s.a, -s.b, 0, s.b};
    const i32 py[8] = {0, s.c, s.a, s.c, 0, -s.c, -s.a, -s.c};
    for (i32 k = 0; k < 8; ++k) {
        a.star[k].xy0 = at(x + px[k], y + py[k]);
        // The mask wraps point 8 to point 0, which closes the outline.
        a.star[k].xy1 = at(x + px[(k + 1) & 7], y + py[(k + 1) & 7]);
        ot_add_packet(entry, &a.star[k]);
    }
}

void draw_anim(const PlayerRecord& p, LockSlot& s, i32 f, PacketTag* entry) {
    const LockTarget& t = *s.target;
    LockAnimPackets& a = s.anim[g_packet_buffer_index & 1];
    switch (p.ship_type) {
        case 0: draw_square(a, t.screen_x, t.screen_y, f, entry); break;
        case 1: draw_triangle(a, t.screen_x, t.screen_y, f, entry); break;
        case 2: draw_star(a, t.screen_x, t.screen_y, f, entry); break;
        default: break;
    }
}

void draw_marker(const PlayerRecord& p, LockSlot& s, PacketTag* entry) {
    PacketSprite& m = s.markers[g_packet_buffer_index & 1];
    // Marker frames advance by 2, so 0 to 16 select cells 0 to 8; the minimum keeps a larger value
    // inside the nine-cell table.
    const MarkerCell cell = p.marker_frames[std::min<u32>(s.marker_frame / 2u, 8)];
    m.xy = at(s.target->screen_x - kMarkerSize / 2, s.target->screen_y - kMarkerSize / 2);
    m.uv = {cell.u, cell.v};
    ot_add_packet(entry, &m);
}

}  // namespace

void draw_lock_markers() {
    PlayerRecord& p = g_players[0];
    if (!p.active) return;
    PacketTag* entry = &g_current_ot[kMarkerEntry];
    i32 count = 0;
    const i32 n = lock_slot_area_count(&p);
    // Goes through the slot array rather than the linked list, so unlinking a slot inside the loop
    // does not disturb the walk.
    for (i32 i = 0; i < n; ++i) {
        LockSlot& s = *lock_slot_at(&p, i);
        if (s.state == kSlotFree) continue;
        if (s.state == kSlotLocking) {
            // Frames since the lock began: 0 while lock_time is still kLockTime. The last
            // animation frame is drawn before the state changes.
            const i32 f = kLockTime - s.lock_time;
            if (f >= 0 && f < kLockAnimFrames) draw_anim(p, s, f, entry);
            if (f == kLockAnimFrames - 1) {
                s.state = kSlotLocked;
                s.marker_frame = 0;
            }
        }
        // These tests follow on without else, so an armed slot can pass from locking to its second
        // marker cell within one frame.
        if (s.state == kSlotLocked && s.weapon) s.state = kSlotWeaponAttached;
        if (s.state == kSlotWeaponAttached) {
            s.marker_frame = u8(s.marker_frame + 2);
            // From 14 the next step gives 16, which closes the marker and holds it on the last
            // cell.
            if (s.marker_frame > kMarkerFrameLast) {
                s.state = kSlotMarkerClosed;
                s.marker_frame = kMarkerClosed;
            }
        }
        // Relies on the states being ordered, with those after kSlotLocked comparing higher.
        if (s.state >= kSlotLocked) draw_marker(p, s, entry);
        s.target->frame_flags = u8(s.target->frame_flags | (1 << p.index));
        ++count;
        if (!s.weapon) {
            // A slot that expires here has already been counted, so it leaves lock_count one frame
            // later.
            if (--s.lock_time <= 0) lock_slot_unlink(&p, &s);
        } else if (s.lock_time >= kLockTimeHeld) {
            --s.lock_time;
        }
    }
    // Added last because an ordering table entry draws its newest packet first; the texture page
    // is then set before the marker sprites.
    ot_add_packet(entry, &p.marker_modes[g_packet_buffer_index & 1]);
    // Replaces the running count kept by request_lock, and so picks up slots that were unlinked
    // without lowering it. A flying chain keeps its own count instead.
    p.lock_count = p.ship_type == 1 && p.ship1.chain.state != 0 ? p.ship1.chain.lock_count : u8(count);
}

// Needs the slot area and ship type to be set already, and must run again if either changes,
// because just the chosen ship's outline packets are prepared. Types outside 0 to 2 are clamped
// here, while draw_anim draws no animation for them.
void lock_markers_init(PlayerRecord* p) {
    const i32 type = std::clamp<i32>(p->ship_type, 0, 2);
    p->marker_frames = g_marker_frames[type];
    const i32 n = lock_slot_area_count(p);
    for (i32 i = 0; i < n; ++i) {
        LockSlot& s = *lock_slot_at(p, i);
        for (u32 b = 0; b < 2; ++b) {
            PacketSprite& m = s.markers[b];
            init_sprite_packet(&m);
            m.r = m.g = m.b = 128;
            m.clut = kMarkerClut[p->index & 1];
            m.wh = {kMarkerSize, kMarkerSize};
            LockAnimPackets& a = s.anim[b];
            switch (type) {
                case 0:
                    polyline_packet(&a.outline[0]);
                    polyline_packet(&a.outline[1]);
                    break;
                case 1:
                    polyline_packet(&a.triangle.sides);
                    line_packet(&a.triangle.closing);
                    break;
                default:
                    for (PacketLF2& l : a.star) line_packet(&l);
                    break;
            }
        }
    }
    for (PacketDrawMode& m : p->marker_modes) init_draw_mode_packet(&m, 0, 0, kLockSpritePage);
}
