/*
 * Flies bolt shots in two forms, one plain and one that sheds spinning bullets on the way. An init
 * function sets up the sprite and installs the matching run function as the record's state. Each
 * run call then moves the bolt along its heading and hands it to a shared step that projects it,
 * tests it against the player and draws it. A bolt ends by having its state replaced with
 * object_end, since the return values here are all 0.
 */
#include "game/enemies/shots/bolt_shots.h"

#include <algorithm>
#include "game/play/effects/effect_draw.h"
#include "game/play/effects/effects.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

using effect_draw::script;

// The stages' five-frame loops.
constexpr auto kStage3Script = script<5>({0x467B, 0x2D, 0, 192, 32, 16, 8, 1, 1, true});
constexpr auto kStage5Script = script<5>({0x467C, 0x2D, 0, 208, 32, 16, 8, 1, 1, true});

// Other bits that point_hits_player returns do not stop the bolt.
constexpr u32 kHitBits = 0x3C;  // the player's body or the special attack
constexpr u32 kBurstEffect = u32(kEffectSilent) << 16 | kEffectShotBurst;

BoltShotRecord& bolt(void* record) { return *static_cast<BoltShotRecord*>(record); }

void prepare(BoltShotRecord& b, BoltCopy copy) {
    se_play(1, 58);
    anim_sprite_init(&b.sprite, kBoltRows[copy].script);
    b.sprite.flags = kAnimCull;
    // 4096 is 1.0, so finish_frame's b.scale * sp.scale / 4096 leaves the projected scale as it
    // is.
    b.scale = 4096;
    b.header.cancel_state = shot_explode;
}

// The move along the heading: the first column of Rz(heading), times the
// speed, saturated as the geometry unit's results are.
void move(ShotRecord& h) {
    Matrix m;
    rot_matrix_zyx(h.angle / 16, 0, 0, &m);
    for (int i = 0; i < 3; ++i) {
        // Matrix entries hold 4096 for 1.0: an entry of 2048 with speed 300 gives 150. Velocity is
        // rebuilt from angle and speed on each call, so a value written to it elsewhere does not
        // last.
        h.velocity[i] = std::clamp((m.m[i][0] * h.speed) >> 12, -32768, 32767);
        h.position[i] += h.velocity[i];
    }
}

// Projection, the player test and the sprite: 0, with the state cleared
// when the bolt ended.
i32 finish_frame(BoltShotRecord& b) {
    ShotRecord& h = b.header;
    ScreenPoint sp;
    if (project_point(&sp, b.sprite.flags & 1, h.position, i16(h.extra)) != 0) {
        h.state = object_end;
        return 0;
    }
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    if (const u32 hit = point_hits_player(&at); hit & kHitBits) {
        special_tally_add(hit, 1);
        const LongVector v{h.velocity[0], h.velocity[1], h.velocity[2]};
        spawn_effect_at(kBurstEffect, &at, &v, 2048, -16);
        h.state = object_end;
        // The burst has just been spawned, so the shot_explode set by prepare is dropped.
        h.cancel_state = nullptr;
        return 0;
    }
    const i16 angle = i16(heading_screen_angle(&at, i16(h.angle)));
    if (sprite_anim_step(&b.sprite, &sp.x, sp.ot_entry, u16(b.scale * sp.scale / 4096), angle) == 1)
        h.state = object_end;
    return 0;
}

}  // namespace

// Indexed by BoltCopy, so the row order must match that enum.
const BoltRow kBoltRows[kBoltCopyCount] = {
    {.stage = kStage3, .straight_row = kS3StraightBolt, .trail_row = kS3TrailBolt, .script = kStage3Script.data()},
    {.stage = kStage5, .straight_row = kS5StraightBolt, .trail_row = kS5TrailBolt, .script = kStage5Script.data()},
};

i32 straight_bolt_init(void* record, BoltCopy copy) {
    BoltShotRecord& b = bolt(record);
    const LongVector at{b.header.position[0], b.header.position[1], b.header.position[2]};
    spawn_flash_toward(&at, i16(b.header.angle), 6144);
    prepare(b, copy);
    b.header.state = straight_bolt_run;
    return 0;
}

i32 trail_bolt_init(void* record, BoltCopy copy) {
    BoltShotRecord& b = bolt(record);
    prepare(b, copy);
    b.counter = 0;
    b.header.state = trail_bolt_run;
    return 0;
}

i32 straight_bolt_run(void* record) {
    BoltShotRecord& b = bolt(record);
    move(b.header);
    return finish_frame(b);
}

i32 trail_bolt_run(void* record) {
    BoltShotRecord& b = bolt(record);
    ShotRecord& h = b.header;
    move(h);
    // The counter starts at 0, so bullets leave on the first, third and fifth runs, from the
    // position just moved to.
    if (b.counter % 2 == 0) {
        const LongVector at{h.position[0], h.position[1], h.position[2]};
        // Times 16 turns the random number's low 12 bits into a 16-bit angle covering the full
        // turn.
        const AnglePair pair{u16(library_rand() * 16), 0};
        spawn_shot(kShotSpinningBullet, &at, 5, &pair, 0, 0, kShotNoSpark);
    }
    // Comes after the spawn, so a bolt that ends this frame can still drop its bullet.
    finish_frame(b);
    ++b.counter;
    return 0;
}
