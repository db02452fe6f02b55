// Ship type 0's homing lasers: lock_fire, the launch, the homing flight,
// the 15 contact frames, lost and free lasers, the ribbon drawing and the
// contact flash (effect type 14); and the flight helpers the full-lock
// attack's lasers and ship type 1's chained laser share.
//
// The lock button sends one homing laser per lock slot, newest lock first,
// chain numbers in lock order; a laser that flew its full 16 frames burns
// its target for 15 contact frames, 14 x 34 + 36 = 512 damage, the hit
// points of one lock. The lasers run from the weapon step
// (lock_weapons_frame, full_lock.h).
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/anim_sprite.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/effect_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;
struct HomingLaser;
struct ChainLaser;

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

void lock_fire(PlayerRecord* player);
HomingLaser* laser_launch_homing(PlayerRecord* player, LockSlot* slot, u8 launch_index);
// Launch point i & 7 (position out) and the velocity at `speed`.
void laser_launch_point(PlayerRecord* player, HomingLaser* laser, u32 i, i32 speed);
// Draws the trail as a ribbon; 1 when a quad on screen was linked.
i32 laser_draw(HomingLaser* laser, i32 width);
void lasers_reset(PlayerRecord* player);
// Ship set-up: the lasers' ribbons and head sprites, the shot heap.
void ship0_weapon_packets_init(PlayerRecord* player);
// The lasers still in flight (any state) of a ship type 0 player.
i32 lasers_in_use(const PlayerRecord* player);

// Effect type 14, the laser's contact flash: it follows the slot it burns
// while that slot keeps its sequence number.
struct LaserHitFlash {
    EffectRecord effect;
    Ptr32<LockSlot> slot;
    u16 sequence;
    i16 heading;       // 4,096 a turn
    i32 frame;
    LaserQuad quads[2][8];
};
i32 laser_hit_flash_init(void* effect);
void laser_hit_effect(LockSlot* slot, const LongVector* velocity);

// ---- Flight helpers ------------------------------------------------------------

// Heading at the target: yaw, pitch and the distance term D (the offsets
// >> 7, D = their squared length / 4). Also for ship type 1's chained laser.
i32 laser_aim(HomingLaser* laser, const LongVector* target);
i32 laser_aim(ChainLaser* laser, const LongVector* target);
// The velocity moves 1 / 2^shift of the way toward the heading at `speed`;
// the laser moves by it.
void laser_steer(HomingLaser* laser, i32 speed, i32 shift);
void laser_steer(ChainLaser* laser, i32 speed, i32 shift);
void laser_trail_push(HomingLaser* laser);
void laser_age_step(HomingLaser* laser);
// A laser that lost its target turns away by about a quarter turn, then
// flies off: false once it has left the screen.
void laser_turn_away(HomingLaser* laser);
bool laser_fly_off(HomingLaser* laser, i32 width);
// The trail moves with the target during contact.
void laser_follow_target(HomingLaser* laser);
// An additive gouraud quad: colour a at its first two corners, b at the
// other two.
void laser_quad_init(LaserQuad* quad, const u8 a[3], const u8 b[3]);
// The ribbon's colours of a homing or a full-lock laser.
void laser_ribbon_colours(HomingLaser* laser, bool full_lock);
// A flash tied to a slot follows the slot's target while the slot is in use
// with the same sequence number; otherwise it drifts on with its last motion.
void effect_follow_slot(EffectRecord* effect, const LockSlot* slot, u16 sequence);

// The flashes tied to a slot (the contact flash, the chained laser's slot
// flash) begin with the effect record, the slot and its sequence number,
// and count their frames in `frame`.
// One is spawned as effect `type` at the target of the slot, moving with
// `velocity` (null: none); none for no slot, the dummy slot or a slot
// without a target, and none is tied when the type's records are smaller
// than Flash.
template <class Flash>
void slot_flash_spawn(u32 type, LockSlot* slot, const LongVector* velocity) {
    if (!slot || slot == &g_lock_dummy_slot || !slot->target) return;
    const LockTarget& t = *slot->target;
    const LongVector at{t.x, t.y, t.z};
    EffectRecord* e = spawn_effect_at(type, &at, velocity, 4096, 0);
    if (!e || g_effect_types[type].size < sizeof(Flash)) return;
    auto& f = *reinterpret_cast<Flash*>(e);
    f.slot = slot;
    f.sequence = slot->sequence;
}
// Its state: it follows the slot (effect_follow_slot), draws, and ends
// after `Frames` frames.
template <class Flash, void (*Draw)(Flash&), i32 Frames>
i32 slot_flash_run(void* record) {
    auto& f = *static_cast<Flash*>(record);
    effect_follow_slot(&f.effect, f.slot.get(), f.sequence);
    Draw(f);
    if (++f.frame >= Frames) f.effect.state = nullptr;
    return 0;
}
// The eight lasers' states; the lasers still flying without a slot.
i32 lock_lasers_run(PlayerRecord* player);
