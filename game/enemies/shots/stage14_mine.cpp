/*
 * Runs one pooled mine from the moment it is laid to its end. Init prepares both sprites, the
 * sphere and the handlers; each run then advances the phase (scale, waiting or motion), draws the
 * sprites at the resulting position and tests for hits last. The launcher steers it through the
 * timer, which changes meaning with the phase. Each ending is made by setting the state to
 * object_end.
 */
#include "game/enemies/shots/stage14_mine.h"

#include <algorithm>

#include "game/enemies/shots/stage_shots.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

using effect_draw::script;

// A ten-frame cycle, and one frame held.
constexpr auto kCoreScript = script<10>({0x4677, 0x2D, 0, 0, 32, 32, 8, 0, 0, true});
constexpr auto kGlowScript = script<1>({0x4678, 0x2D, 0, 64, 32, 32, 1, 30000, 30000, true});

constexpr i32 kSwellFrames = 10;
constexpr i32 kFullScale = 3072;
// Two thirds of kFullScale. The swell first passes it on frame 5: 5 * 1024 / 10 = 512, an eighth
// of a turn, whose sine of about 2896 gives a scale of about 2172.
constexpr i32 kHittableScale = 2048;
constexpr u32 kScore = 1000;
constexpr u32 kSpecialHitBits = 0x30;

MineRecord& mine(void* record) { return *static_cast<MineRecord*>(record); }

void explode(MineRecord& m) {
    ShotRecord& h = m.header;
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    const LongVector v{h.velocity[0], h.velocity[1], h.velocity[2]};
    spawn_effect_at_world(kEffectExplosionSprite1b, &at, &v, 4096, 0);
}

void end_now(MineRecord& m) {
    m.header.state = object_end;
    m.header.cancel_state = nullptr;
}

}  // namespace

i32 mine_init(void* record) {
    MineRecord& m = mine(record);
    ShotRecord& h = m.header;
    anim_sprite_init(&m.core, kCoreScript.data());
    anim_sprite_init(&m.glow, kGlowScript.data());
    for (PacketFT4& q : m.core.quads) set_packet_semi_transparent(&q, 1);
    m.core.flags = m.glow.flags = kAnimCull;
    shape_init_sphere(&m.shape, reinterpret_cast<const LongVector*>(h.position), 2048);
    // The mine ends below zero, not at zero, so it takes 512 points of damage in all.
    m.hit_points = kMineHitPoints;
    m.scale = m.current_speed = m.phase = m.timer = 0;
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    h.state = mine_run;
    h.cancel_state = mine_cancel;
    return 0;
}

i32 mine_cancel(void* record) {
    MineRecord& m = mine(record);
    explode(m);
    m.header.state = object_end;
    return 0;
}

i32 mine_run(void* record) {
    MineRecord& m = mine(record);
    ShotRecord& h = m.header;
    if (m.phase == kMineSwelling) {
        ++m.timer;
        m.scale = i16(g_sincos_table[(m.timer * 1024 / kSwellFrames) & 0xFFF].sin * kFullScale / 4096);
        if (m.timer == kSwellFrames) {
            m.phase = kMineHanging;
            m.timer = 0;
        }
    } else if (m.phase == kMineHanging) {
        // The launch flag counts only in this phase; a 1 written during the swell would just set
        // the swell back to frame 1.
        if (m.timer == 1) {
            se_play(1, 53);
            m.phase = kMineFlying;
            const i32 aimed = shot_angle_to_player(&h);
            // Half the mines aim exactly. The others turn by -16 to 15 steps of 256, where 65,536
            // is a full turn: from -22.5 to about +21 degrees.
            h.angle = u16(library_rand() % 2 == 0 ? aimed : aimed + (library_rand() % 32 - 16) * 256);
            m.timer = 0;
        }
    } else {
        ++m.timer;
        // The step is a whole number: a speed of 320 gains 10 a frame and is reached in 32 frames,
        // while a speed below 32 gains nothing.
        m.current_speed = i16(std::min<i32>(m.current_speed + h.speed / 32, h.speed));
        const SinCos& sc = g_sincos_table[(h.angle >> 4) & 0xFFF];
        h.velocity[0] = sc.cos * m.current_speed / 4096;
        h.velocity[1] = sc.sin * m.current_speed / 4096;
        h.velocity[2] = 0;
        for (int i = 0; i < 3; ++i) h.position[i] += h.velocity[i];
    }
    for (AnimSprite* s : {&m.core, &m.glow}) {
        ScreenPoint sp;
        // A failed projection ends the mine in any phase, and the hit test is then skipped.
        if (project_point(&sp, s->flags & 1, h.position, i16(h.extra)) != 0 ||
            sprite_anim_step(s, &sp.x, sp.ot_entry, u16(m.scale * sp.scale / 4096), 0) == 1) {
            end_now(m);
            return 0;
        }
    }
    mine_hit_test(&m);
    return 0;
}

i32 mine_hit_test(MineRecord* m) {
    ShotRecord& h = m->header;
    // Read before this frame's submit below, so the damage stems from an earlier one.
    if (m->shape.result & 3) {
        m->hit_points -= m->shape.damage;
        if (m->hit_points < 0) {
            shape_award_score(&m->shape, kScore);
            explode(*m);
            h.state = object_end;
            return 1;
        }
    }
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    // Tested at any scale, unlike the sphere, so a mine still swelling can be caught too.
    if (point_hits_player(&at) & kSpecialHitBits) {
        explode(*m);
        shape_award_score(&m->shape, kScore);
        end_now(*m);
        return 1;
    }
    if (m->scale > kHittableScale) {
        // The radius is half the scale: 3072 gives 1536, and 1536 * 1536 / 1024 = 2304 for the
        // square.
        m->shape.sphere.radius = m->scale * 8 / 16;
        m->shape.sphere.radius2 = m->shape.sphere.radius * m->shape.sphere.radius / 1024;
        shape_submit_sphere(&m->shape);
    }
    return 0;
}
