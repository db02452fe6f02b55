// Ship type 0's weapons and the lock weapons' frame step.
//
// The shot button fires the wide shot: volleys of straight and angled bolts
// by shot level, from a 10,240-byte first-fit heap inside the player record
// (at most 37 straight or 34 angled records at once). The lock button sends
// one homing laser per lock slot, newest lock first, chain numbers in lock
// order; a laser that flew its full 16 frames burns its target for 15
// contact frames, 14 x 34 + 36 = 512 damage, the hit points of one lock.
// When every lock of a full lock-on sits on one target the lock button
// starts the full-lock attack instead: lasers from eight directions, then
// (ship set 0) pulsing beams; its kills pay a bonus once at the end.
//
// lock_weapons_frame runs every frame in the stage update (task 12), right
// after draw_lock_markers; wide_shots_run from the player task (task 9).
// All records are fixed arrays or the shot heap inside the player record.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/anim_sprite.h"
#include "game/play/lock/lock_on.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;
struct HomingLaser;

// ---- Wide shot ---------------------------------------------------------------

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

// ---- Homing lasers -----------------------------------------------------------

using LaserState = void(PlayerRecord* player, HomingLaser* laser);

inline constexpr u32 kLaserCount = 8;
inline constexpr u32 kLaserTrail = 16;
inline constexpr u32 kLaserQuads = kLaserTrail - 1;
// Ribbon widths of the homing and the full-lock lasers.
inline constexpr i32 kLaserWidth = 1408;
inline constexpr i32 kFullLockLaserWidth = 2816;

struct LaserQuad {
    u32 mode[2];         // draw mode (additive), linked to the quad
    PacketG4 quad;
};

struct HomingLaser {
    Fn32<LaserState> state;  // 0 = free
    i32 x, y, z;
    i32 vx, vy, vz;
    i16 yaw, pitch;      // 4,096 a turn
    i32 contact[3];      // the target's position at contact; full-lock: the aim offset x, y
    Ptr32<LockSlot> slot;
    Ptr32<LockTarget> target;
    u8 packet_index;
    u8 age;              // saturates at 255
    i8 trail_head;       // 0..15
    i8 trail_length;
    ShortVector trail[kLaserTrail];  // positions >> 5
    LaserQuad quads[2][kLaserQuads];
    u16 strength;        // homing strength 15..21
    // Flight without a lock, full-lock directions, the head sprite.
    u16 aim_angle;       // 65,536 a turn
    i16 turn_rate;
    i8 z_flip;           // 1 or -1
    u8 end;              // set: fade out
    u16 spread;          // full-lock spread angle
    u8 direction;        // full-lock direction index 0..7
    u8 launch_index;
    AnimSprite head;
};

// ---- Full-lock beams ---------------------------------------------------------

inline constexpr u32 kFullLockBeams = 8;
inline constexpr i16 kFullLockBeamFrames = 120;

struct FullLockBeam;
using BeamState = void(PlayerRecord* player, FullLockBeam* beam, u32 random4);

struct FullLockBeam {
    Fn32<BeamState> state;   // 0 = free
    i32 x, y, z;
    PacketG4 outer[2][8];    // per display buffer: a 16-point disc
    PacketG4 inner[2][8];
    u32 mode[2][2];          // draw mode per buffer, linked to the rings
    i32 screen_x, screen_y;
    i32 depth_limit;         // targets with z up to it are hit
    u32 radius2;             // screen pixels
    i16 remaining;           // 120 at the start
    i16 visible;             // -1 when not drawn this frame, else r + 1,024
};

// The full-lock attack's block.
struct FullLockAttack {
    u32 collected;   // kill score of the attack
    u8 running;
    u8 beam_running;
    u8 locks_used;
    u8 kills;
};

// ---- Ship type 0's weapon area ---------------------------------------------

inline constexpr u32 kShip0Slots = 8;
struct Ship0Weapons {
    alignas(4) u8 shot_heap[kShotHeapSize];
    MuzzleFlash muzzles[kMuzzleFlashes];
    u8 volley_counter;
    LockSlot slots[kShip0Slots];
    HomingLaser lasers[kLaserCount];
    u8 shot_timer;
    u8 burst_counter;
};

// ---- Interfaces ---------------------------------------------------------------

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

void lock_fire(PlayerRecord* player);
void lock_fire_single(PlayerRecord* player);
HomingLaser* laser_launch_homing(PlayerRecord* player, LockSlot* slot, u8 launch_index);
// Launch point i & 7 (position out) and the velocity at `speed`.
void laser_launch_point(PlayerRecord* player, HomingLaser* laser, u32 i, i32 speed);
// Draws the trail as a ribbon; 1 when a quad on screen was linked.
i32 laser_draw(HomingLaser* laser, i32 width);
void lasers_reset(PlayerRecord* player);
// Ship set-up: the lasers' ribbons and head sprites, the shot heap.
void ship0_weapon_packets_init(PlayerRecord* player);
// Ship set-up: the full-lock beams' ring packets.
void full_lock_beams_build(PlayerRecord* player);
void full_lock_beams_clear(PlayerRecord* player);
// The beams' hit test of a target (target_update, while the beams run).
void full_lock_beams_test(PlayerRecord* player, LockTarget* target);
// The lasers still in flight (any state) of a ship type 0 player.
i32 lasers_in_use(const PlayerRecord* player);

void full_lock_attack_end_check(PlayerRecord* player);
void single_target_attack_bonus(PlayerRecord* player);
// From the large-effect slots: the large beam has finished.
void single_target_attack_check(PlayerRecord* player);

// Task 12: the lock weapons of player 1's ship type, the full-lock beams and
// the clearing of the special-blast list.
void lock_weapons_frame();

// Effect type 14: the laser's contact flash, tied to the slot it burns.
i32 laser_hit_flash_init(void* effect);
void laser_hit_effect(LockSlot* slot, const LongVector* velocity);
