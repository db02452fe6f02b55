// The homing lasers' flight helpers, shared by the lock lasers and the
// full-lock attack's lasers.
#pragma once
#include "game/play/pools/effect_pool.h"
#include "game/play/weapons/ship0_weapons.h"
#include "game/play/weapons/ship1_weapons.h"

// Effect type 14's record: the contact flash follows the slot it burns while
// that slot keeps its sequence number.
struct LaserHitFlash {
    EffectRecord effect;
    Ptr32<LockSlot> slot;
    u16 sequence;
    i16 heading;       // 4,096 a turn
    i32 frame;
    LaserQuad quads[2][8];
};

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
// A full-lock beam record at the point (playfield, world units); none when
// all eight are in use.
void full_lock_beam_start(PlayerRecord* player, const LongVector& point);
// The eight lasers' states; the lasers still flying without a slot.
i32 lock_lasers_run(PlayerRecord* player);
