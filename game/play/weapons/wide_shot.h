// Ship type 0's wide shot: volleys of straight and angled bolts by shot
// level, from a 10,240-byte first-fit heap inside the player record (at
// most 37 straight or 34 angled records at once), and the muzzle flashes.
// wide_shots_run runs from the player task (task 9).
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;

// A bolt's texture: page, CLUT and the quad's texel corners.
struct BoltTexture {
    u16 page;
    u16 clut;
    u8 u0, v0, u1, v1;
    u8 reserved[8];
};
static_assert(sizeof(BoltTexture) == 16);

// One muzzle animation: four texture cells {u, v, width, height}.
struct MuzzleAnimation {
    u16 page, clut;
    u8 cells[4][4];
};

struct WideShotParams {
    Ptr32<const BoltTexture> texture;
    Ptr32<const MuzzleAnimation> muzzle;
    u8 frames;       // texture frames of the bolt
    u8 damage;       // per bolt hit
    i16 y_offset;    // added at launch
    i16 x_offset;    // of the bolt's hit span
    i16 width;       // of a bolt
    i16 front;       // front = y + front
    i16 length;
    u32 zero;
};
static_assert(sizeof(WideShotParams) == 24);

// A level's entry: kind 0 straight or 1 angled, the angle (4,096 a turn;
// the first straight entry 0, the second 1; nonzero = alternates between
// volleys), the parameter block and the bolts' offsets (x +-, y).
struct WideShotEntry {
    u8 kind;
    u16 angle;
    const WideShotParams* params;
    i16 x_offset;
    i16 y_offset;
};
struct WideShotLevel {
    u8 count;
    WideShotEntry entries[5];
};
extern const WideShotParams g_wide_shot_params[6];
extern const WideShotLevel g_wide_shot_levels[7];

// WideShot::spent.
inline constexpr u8 kBoltLeftSpent = 0x01;
inline constexpr u8 kBoltRightSpent = 0x02;
inline constexpr u8 kBoltCentrePair = 0x80;

using WideShotState = i32(void* shot, PlayerRecord* player);

// A block of the shot heap: 260 bytes (straight) or 284 (angled).
struct WideShot {
    Fn32<WideShotState> state;
    i32 x, y, z;
    i32 vx, vy;
    u16 angle;
    u8 kind;
    u8 spent;            // kBolt*: the bits of the bolts that have hit
    u16 damage;
    u16 pad0;
    i32 front_y;
    i32 length;
    // The hit spans the collision pass reads: x ranges right - width .. right.
    i32 span_right;      // the right bolt's right edge, copied
    i32 span_width;      // both bolts: 2 x x offset + width
    i32 right_edge, right_width;
    i32 left_edge, left_width;
    i32 x_offset;        // current; the angled pair spreads by vx a frame
    Ptr32<const WideShotParams> params;
    PacketFT4 quads[2][2];  // per display buffer: right, left
    u16 frame;           // texture frame
    u16 pad1;
    u8 reserved[24];
};
struct AngledWideShot {
    WideShot shot;
    i16 corners[4][2];   // the rotated corner offsets of a bolt (pixels)
    u8 reserved[8];
};
static_assert(sizeof(WideShot) == 260 && sizeof(AngledWideShot) == 284);
static_assert(offsetof(WideShot, front_y) == 32 && offsetof(WideShot, span_right) == 40);

inline constexpr u32 kShotHeapSize = 10240;
inline constexpr u32 kMuzzleFlashes = 5;
inline constexpr i32 kWideShotTop = 97280;

struct MuzzleFlash {
    Ptr32<const MuzzleAnimation> animation;  // null = free
    u8 frame;
    u8 pad;
    i16 cos, sin;        // of the shot angle
    i16 x_offset, y_offset;
    PacketFT4 quads[2];
};

// Counts the shot timer down and fires a volley when it reaches 0 (then 3):
// the record made, or null.
WideShot* wide_shot_try(PlayerRecord* player);
WideShot* wide_shot_fire(PlayerRecord* player);
// From the player task: every heap block's state, then the muzzle flashes.
void wide_shots_run(PlayerRecord* player);
// The next live block after the cursor's (cursor -1 starts), or null.
WideShot* wide_shot_heap_next(void* heap, i32* cursor);
// Formats the shot heap and frees the muzzle flashes.
void wide_shots_clear(PlayerRecord* player);
