// Lock-on: the targets that lockable objects embed, the players' lock slots
// and their markers, kill scoring by chain number, the dummy target of a
// scripted scene, and the special attack's blast list.
//
// A lockable object calls target_init when it is made, target_update once a
// frame while it lives (inside the stage update's object runs),
// target_release_locks when it dies or leaves, and target_award_score with
// its base score when it is destroyed. A target whose screen point lies in
// player 1's sight rectangle takes locks by itself, one per 512 hit points
// plus one, each after the previous one's 10-frame lock animation, while the
// player's lock count is below its lock limit. The lock weapons deal damage
// through target_add_damage, which keeps the killer, the weapon kind and the
// chain number that target_award_score scores by.
//
// The frame's order: the objects' target_update (enemy pool), then
// draw_lock_markers (lock_markers.h) keeps the slots and recounts the
// locks, then the weapon step (full_lock.h) runs the lock weapons. Main
// thread only.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;

// The lock-on record embedded in every lockable object.
struct LockTarget {
    u32 source;          // the owner's position (three i32); see kTargetCameraRelative
    i32 x, y, z;         // refreshed by target_update
    i32 hit_points;      // owners may lower it
    i32 damage;          // taken this frame
    i16 screen_x, screen_y;  // 0x7FFF after a failed projection, -32,768 during a stage end
    u16 radius;          // world units; screen radius = radius x 1,408 / depth
    u8 flags;            // kTarget*
    u8 frame_flags;      // kTargetFrame*, cleared every frame
    u8 chain;            // 1 after target_init
    u8 pad[3];
};
static_assert(sizeof(LockTarget) == 36 && offsetof(LockTarget, hit_points) == 16 &&
              offsetof(LockTarget, screen_x) == 24 && offsetof(LockTarget, flags) == 30);

// LockTarget::flags.
inline constexpr u8 kTargetCameraRelative = 0x01;  // the source is turned through g_camera_matrix
inline constexpr u8 kTargetLarge = 0x02;           // 512 hit points or more
// LockTarget::frame_flags.
inline constexpr u8 kTargetLocked1 = 0x01;         // locked by player 1 (set by draw_lock_markers)
inline constexpr u8 kTargetKillerMask = 0x0C;      // 4 << index of the last damaging player
inline constexpr u8 kTargetKindLocked = 0x10;      // hit by a kind-1 or kind-2 weapon
inline constexpr u8 kTargetKind2 = 0x20;           // kind 2
inline constexpr i16 kTargetOffScreen = 0x7FFF;

// What one lock is worth and how long a lock waits unfired.
inline constexpr i32 kLockHitPoints = 512;
inline constexpr i16 kLockTime = 360;
inline constexpr i32 kLockAnimFrames = 11;

enum LockSlotState : u8 {
    kSlotFree = 0,
    kSlotLocking = 1,        // the 10-frame lock animation
    kSlotLocked = 2,
    kSlotWeaponAttached = 3,
    kSlotMarkerClosed = 4,
};

// The lock animation of a slot, by ship type: a closed outline (ship type 0,
// two polylines of three points), a triangle (ship type 1) or an eight-line
// star (ship type 2).
union LockAnimPackets {
    PacketLF3 outline[2];
    struct {
        PacketLF3 sides;
        PacketLF2 closing;
    } triangle;
    PacketLF2 star[8];
};

// One lock of a player, in the slot area of its ship type, linked into the
// lock list in lock order (head = oldest).
struct LockSlot {
    Ptr32<LockSlot> prev, next;
    Ptr32<LockTarget> target;
    i16 lock_time;       // 360 at acquisition
    u16 sequence;        // from g_lock_sequence
    u8 weapon;           // 0, or player index + 1 while a lock weapon flies at it
    u8 state;            // LockSlotState
    u8 marker_frame;     // byte offset into the marker frame table, 0..16
    u8 chain;            // given by the weapon at launch
    PacketSprite markers[2];       // per display buffer
    LockAnimPackets anim[2];       // per display buffer
    u8 burn_countdown;   // ship type 1: 11 at acquisition
    u8 pad[3];
};
static_assert(offsetof(LockSlot, lock_time) == 12 && offsetof(LockSlot, markers) == 20);

// Marker frame tables: nine texture cells {u, v} of 24 x 24 by ship type.
struct MarkerCell {
    u8 u, v;
};
extern const MarkerCell g_marker_frames[3][9];

// Chain tables: multipliers of ship types 0 and 1 by chain number (the last
// entry serves every higher chain), and the encroachment changes (1/65,536 %)
// of ship types 0, 1 and 2.
extern const u16 g_chain_multipliers_ship0[9];
extern const u16 g_chain_multipliers_ship1[17];
extern const i32 g_chain_gauge_ship0[9];
extern const i32 g_chain_gauge_ship1[17];
extern const i32 g_chain_gauge_ship2[16];

// The special attack's blasts of this frame, on screen.
struct SpecialBlast {
    u8 owner;       // player index
    u8 shape;       // 0 circle, 1 ring
    i16 x, y;       // centre
    i32 radius2;    // a circle's squared radius, a ring's inner one
    i32 outer2;     // a ring's outer squared radius
    u32 damage;
};
inline constexpr u32 kSpecialBlastMax = 32;
struct SpecialBlasts {
    u8 count;
    SpecialBlast entries[kSpecialBlastMax];
};
extern SpecialBlasts g_special_blasts;

extern u16 g_lock_sequence;
// The dummy target of a scripted scene: lasers without a lock fly at it.
extern u8 g_lock_dummy_mode;
extern LockSlot g_lock_dummy_slot;
extern LockTarget g_lock_dummy_target;
// Enemy shots ended by a special attack (the attack's bonus counts them).
extern u16 g_special_tally;

// ---- Targets -----------------------------------------------------------------

void target_init(LockTarget* target, const LongVector* source, i32 hit_points, u16 radius);
void target_update(LockTarget* target);
void target_release_locks(LockTarget* target);
// Player 1's slots in use on the target (0 while player 1 is inactive).
i32 target_lock_count(const LockTarget* target);
void target_add_damage(LockTarget* target, i32 player_index, i32 damage, u8 chain, i32 kind);
// The points awarded for a destroyed target (0 when no player killed it).
u32 target_award_score(LockTarget* target, u32 base);
// 1 when the target was destroyed by a special blast or a full-lock beam.
i32 target_hit_by_special(const LockTarget* target);
// g_special_tally + 1 when kind = 1.
void special_tally_add(u32 unused, i32 kind);

// ---- Slots -------------------------------------------------------------------

void lock_slot_acquire(PlayerRecord* player, LockTarget* target);
void lock_slot_unlink(PlayerRecord* player, LockSlot* slot);
void lock_slots_clear(PlayerRecord* player);
// Frees every lock of an active player, detaching their weapons.
void player_release_all_locks(PlayerRecord* player);
// The homing weapon flying at the slot (ship types 0 and 2) flies on without
// a target.
void lock_weapon_detach(LockSlot* slot);
void lock_dummy_target_on();
void lock_dummy_target_off();

// The slot after `slot` in the player's slot area (slots lie at the record's
// slot stride).
LockSlot* lock_slot_at(const PlayerRecord* player, i32 n);
i32 lock_slot_area_count(const PlayerRecord* player);

// ---- Special blasts ----------------------------------------------------------

void special_blast_add_circle(const i16 centre[2], i32 radius2, u32 damage, u8 owner);
void special_blast_add_ring(const i16 centre[2], i32 inner2, i32 outer2, u32 damage, u8 owner);
void special_blast_hits(LockTarget* target, i32 radius2);
// 0, or 1 + the index of the player whose special blast covers the point.
i32 special_point_hit(const LongVector* position);
