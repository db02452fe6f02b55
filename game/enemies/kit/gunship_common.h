// What the large gunships of stages 2 to 6 share: the bank that follows
// their velocity, the bursts of their falling death and its last blast.
// Each kind hands in its own constants.
#pragma once
#include "game/enemies/kit/enemy_kind.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/motion/steering.h"

// The bank of a gunship steered by heading and speed: the vector
// (16 vy, 16 vx, 0) turned by the body matrix; tilt x eases toward minus
// its x, kept within +-0x1200, tilt y toward its y - 16 vz (when
// `with_climb`); the record's angles x and y take the tilts.
void gunship_bank(EnemyRecord& e, const Matrix& body, AngleApproach* tilt_x, AngleApproach* tilt_y,
                  bool with_climb);

// A random offset of up to `mask` either way: the size, then the sign.
i32 gunship_random_offset(i32 mask);

// The bursts along a falling death, every `period` frames: at (x + ox,
// y + oy, z) effect 34 (silent unless the frame is a multiple of
// `loud_period`), then effect 1 at the second point, and a light shake.
// The second point is (x - ox, y - ox, z) for the kinds that write it so,
// else the first one.
struct FallBursts {
    i32 period;
    i32 offset_mask;
    i32 loud_period;
    u16 burst_scale;
    i16 burst_bias;
    u16 flash_scale;
    i16 flash_bias;
    bool mirrored_flash;
};
void gunship_fall_bursts(EnemyRecord& e, i32 frame, const FallBursts& b);

// The last blast: effects 1 and 17 at the position (world), debris of the
// colour, the big explosion sound and a strong shake.
struct FinalBlast {
    u16 flash_scale, burst_scale;
    i16 bias;
    u16 debris_size, debris_speed;
    u32 debris_packed;
};
void gunship_final_blast(EnemyRecord& e, const FinalBlast& b, const u32* colour);

// This frame's damage to a gunship's body: lock damage, then shot damage,
// off the target's hit points. Below 0: the locks released, the kill
// tallied, the score awarded and, for a lock kill, effect 21 at the
// position (scale, bias; through the world spawner when `world`): 0. Else
// 1, with *hit the frame's weapon and shot bits for the caller's flash.
i32 gunship_body_damage(EnemyRecord& e, LockTarget& t, CollisionShape& shape, u32 score, u16 scale, i16 bias,
                        u8* hit, bool world = false);
