/*
 * Two kinds of small state machine carry the attack: laser records and beam records, each holding
 * the function to call next, with null meaning free. lock_fire_single hands a laser record to each
 * locked slot until none is free; a laser that gets close enough starts a beam and then burns the
 * target while its trail runs out. Lasers and beams end independently, tracked by attack.running
 * and attack.beam_running, and the bonus is paid only once both are clear. lock_weapons_frame
 * steps the lasers before the beams. The beams' hit test relies on the screen circle stored when a
 * beam is drawn.
 */
#include "game/play/weapons/full_lock.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/gauges/rank.h"
#include "game/play/play_hooks.h"
#include "game/play/player/player.h"
#include "game/play/weapons/homing_laser.h"
#include "game/play/weapons/large_effects.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

constexpr u8 kChainFullLockLaser = 17, kChainFullLockBeam = 18;
constexpr i32 kRiseFrames = 30;
constexpr i32 kRiseSpeed = 21504, kCloseSpeed = 28672, kCloseSpeedSet1 = 20480;
constexpr i32 kBeamDistance = 2048;
// A laser deals one hit per frame while its trail shrinks from 15 to 0, so a full trail gives 14 x
// 34 + 36 = 512, one lock's worth. The larger last hit makes up the remainder of 512 / 15.
constexpr i32 kContactDamage = 34, kLastContactDamage = 36;
constexpr i32 kContactGauge = 3584;
constexpr i32 kContactPoints = 10;
constexpr i32 kBeamDamage = 16;
constexpr i32 kLaunchDrop = 345;

void full_lock_laser_launch(PlayerRecord* p, HomingLaser* l);
void full_lock_laser_rise(PlayerRecord* p, HomingLaser* l);
void full_lock_laser_close(PlayerRecord* p, HomingLaser* l);
void full_lock_laser_close_set1(PlayerRecord* p, HomingLaser* l);
void full_lock_laser_contact(PlayerRecord* p, HomingLaser* l);
void full_lock_laser_lost(PlayerRecord* p, HomingLaser* l);
void full_lock_laser_lost_fly(PlayerRecord* p, HomingLaser* l);

// The laser's record is freed, the attack's end tested, its slot unlinked.
void full_lock_laser_cleanup(PlayerRecord* p, HomingLaser* l) {
    laser_ribbon_colours(l, false);
    // The slot is kept in a local because the record is wiped before the unlink. The state goes
    // null before the end test, so the last laser to finish does not itself hold the attack open.
    LockSlot* slot = l->slot.get();
    l->state = nullptr;
    l->slot = nullptr;
    l->target = nullptr;
    full_lock_attack_end_check(p);
    if (slot) lock_slot_unlink(p, slot);
}

// Valid only while contact holds the offset chosen at launch and the target is not null.
// start_contact overwrites contact with the target's position, so nothing may aim through here
// after it.
LongVector aim_point(const HomingLaser& l) {
    return {l.target->x + l.contact[0], l.target->y + l.contact[1], l.target->z};
}

// The homing frame of the closing states: age, trail, aim and steer.
i32 home_on(HomingLaser* l, const LongVector& at, i32 speed, i32 shift) {
    laser_age_step(l);
    // The trail grows only during the first 15 frames of flight. Its length later sets how long
    // the contact burn lasts.
    if (l->age <= 15) ++l->trail_length;
    const i32 distance = laser_aim(l, &at);
    laser_steer(l, speed, shift);
    laser_trail_push(l);
    return distance;
}

// Here age is a countdown to the launch, not a flight age: direction 3 starts with 12 and launches
// on the 13th call. A target lost meanwhile frees the record without any flight.
void full_lock_laser_wait(PlayerRecord* p, HomingLaser* l) {
    if (!l->target) {
        full_lock_laser_cleanup(p, l);
        return;
    }
    if (l->age > 0) {
        --l->age;
        return;
    }
    full_lock_laser_launch(p, l);
}

void full_lock_laser_launch(PlayerRecord* p, HomingLaser* l) {
    l->x = p->x;
    l->y = p->y - kLaunchDrop;
    l->z = 0;
    Matrix rx{}, ry{};
    rot_matrix_x(-i32(g_camera_state.pitch_in_use), &rx);
    rot_matrix_y(l->spread, &ry);
    Matrix m{};
    multiply_matrix(&rx, &ry, &m);
    // The forward speed is 2,560 to 3,456 in steps of 128, so lasers launched together do not fly
    // in step. The spread turns it about y, the x rotation follows the camera's pitch, and vx is
    // then widened by a quarter.
    const LongVector v{0, 0, 2560 + (library_rand() & 7) * 128};
    LongVector out;
    apply_matrix_long(&m, &v, &out);
    l->vx = out.x + out.x / 4;
    l->vy = out.y;
    l->vz = out.z;
    // age changes meaning here, from launch delay to frames flown, so it must restart at 0.
    l->age = 0;
    l->trail_length = 0;
    // Every trail point starts at the launch position, so the ribbon has no stale points to
    // stretch to. Points are stored at 1/32 of world scale to fit 16 bits.
    for (ShortVector& t : l->trail) t = {i16(l->x >> 5), i16(l->y >> 5), 0, 0};
    l->state = full_lock_laser_rise;
    full_lock_laser_rise(p, l);
}

void full_lock_laser_rise(PlayerRecord* p, HomingLaser* l) {
    if (!l->target) {
        full_lock_laser_lost(p, l);
        return;
    }
    laser_age_step(l);
    if (l->age <= 15) ++l->trail_length;
    const LongVector t{l->target->x, l->target->y, l->target->z};
    laser_aim(l, &t);
    // The shift is 9 up to age 5, 8 from 6 to 11, and 7 from 12 on, so it meets the constant
    // without a jump.
    const i32 shift = l->age < 12 ? 9 - l->age / 6 : 7;
    l->vy += 64;
    laser_steer(l, kRiseSpeed, shift);
    laser_trail_push(l);
    laser_draw(l, kFullLockLaserWidth);
    if (l->age >= kRiseFrames) l->state = full_lock_laser_close;
}

// From here contact holds the target's position at the hit instead of the aim offset. Callers must
// therefore work out the beam point first.
void start_contact(PlayerRecord* p, HomingLaser* l) {
    player_add_score(p, kContactPoints);
    l->contact[0] = l->target->x, l->contact[1] = l->target->y, l->contact[2] = l->target->z;
    l->state = full_lock_laser_contact;
}

// The playfield point under the aim point: where the beam stands.
bool beam_point(const HomingLaser& l, LongVector* out) {
    const LongVector at = aim_point(l);
    return project_to_playfield(out, &at, 0) != nullptr;
}

void full_lock_laser_close(PlayerRecord* p, HomingLaser* l) {
    if (!l->target) {
        full_lock_laser_lost(p, l);
        return;
    }
    const i32 distance = home_on(l, aim_point(*l), kCloseSpeed, 4);
    if (distance < kBeamDistance) {
        LongVector point;
        // If the aim point does not project onto the playfield there is no beam, but the laser
        // still makes contact and deals its damage.
        if (beam_point(*l, &point)) full_lock_beam_start(p, point);
        start_contact(p, l);
    }
    laser_draw(l, kFullLockLaserWidth);
}

void full_lock_laser_close_set1(PlayerRecord* p, HomingLaser* l) {
    if (!l->target) {
        full_lock_laser_lost(p, l);
        return;
    }
    // Taken before home_on steps the age, so it uses the last frame's value: 9 at age 0, then one
    // less every four frames (8 for 1 to 4, 7 for 5 to 8), down to 4 from age 17.
    const i32 shift = l->age < 17 ? (16 - l->age) / 4 + 5 : 4;
    const i32 distance = home_on(l, aim_point(*l), kCloseSpeedSet1, shift);
    // Contact has to wait until the trail is fully grown, because the burn lasts as long as the
    // trail. Starting with a trail of 5 would deal only 4 x 34 + 36 = 172 instead of 512.
    if (l->age > 15 && distance < kBeamDistance) {
        LongVector point;
        if (beam_point(*l, &point)) large_beam_start(p, &point);
        start_contact(p, l);
    }
    laser_draw(l, kFullLockLaserWidth);
}

void full_lock_laser_contact(PlayerRecord* p, HomingLaser* l) {
    laser_age_step(l);
    --l->trail_length;
    // The target can vanish during the burn; the trail then still runs out, and the gauge is still
    // paid at the end.
    if (l->target)
        target_add_damage(l->target.get(), p->index, l->trail_length <= 0 ? kLastContactDamage : kContactDamage,
                          kChainFullLockLaser, 1);
    if (l->trail_length > 0) {
        laser_follow_target(l);
        laser_draw(l, kFullLockLaserWidth);
        return;
    }
    special_gauge_add(p, kContactGauge);
    full_lock_laser_cleanup(p, l);
}

void full_lock_laser_lost(PlayerRecord* p, HomingLaser* l) {
    laser_turn_away(l);
    l->state = full_lock_laser_lost_fly;
    full_lock_laser_lost_fly(p, l);
}

void full_lock_laser_lost_fly(PlayerRecord* p, HomingLaser* l) {
    if (!laser_fly_off(l, kFullLockLaserWidth)) full_lock_laser_cleanup(p, l);
}

// ---- Beams -----------------------------------------------------------------------------

constexpr u8 kRingGrey = 72, kRingCentreGrey = 24;

void full_lock_beam_done(PlayerRecord* p, FullLockBeam* b, u32 random4);

void full_lock_beam_run(PlayerRecord*, FullLockBeam* b, u32 random4) {
    const i32 t = b->remaining;
    // The nested sine eases the pulse in and out. At t = 60 the inner sine is 4,096, a quarter of
    // it is a quarter turn, so s is 4,096, s2 65,536 and r 12,288; at t = 120 and t = 0 r is 0.
    const i32 s = fixed_sin(fixed_sin(t * 2048 / kFullLockBeamFrames) / 4);
    const i32 s2 = (s * s) >> 8;
    const i32 r = (s2 * 12288) >> 16;
    // Set before projecting, so a beam that cannot be drawn this frame is also skipped by the hit
    // test.
    b->visible = -1;
    const i32 point[3] = {b->x, b->y, b->z};
    ScreenPoint sp{};
    if (project_point(&sp, 0, point, 0) == 0 && g_depth_queue.SZ3 >= 8) {
        // The floor of 512 limits the ring's size when the beam is very near the camera.
        const i32 d = std::max<i32>(g_depth_queue.SZ3, 512);
        b->visible = i16(r + 1024);
        const i32 outer = r * 1408 / d;
        const i32 inner = (r - r / 16) * 1408 / d;
        const u32 buffer = g_packet_buffer_index & 1;
        fan8_prims_set(b->outer[buffer], outer, sp.x, sp.y);
        // Now and then, never in the last 60 frames, the outer ring flashes
        // white alone.
        const bool white = t >= 60 && random4 == 0;
        // The packets keep their colours between frames, so the greys must be written back after a
        // white flash.
        for (PacketG4& q : b->outer[buffer]) {
            const u8 c = white ? 255 : kRingGrey;
            q.r = q.g = q.b = c;
            const u8 centre[3] = {u8(white ? 255 : kRingCentreGrey), u8(white ? 255 : kRingCentreGrey),
                                  u8(white ? 255 : kRingCentreGrey)};
            set_rgb_bytes(&q.rgb1, centre);
        }
        // The hit radius is outer / 256 plus a margin of 8 pixels: outer 4,224 gives 6,272 >> 8 =
        // 24, so radius2 is 576.
        const i32 radius = ((outer + 2048) & 0xFFFF) >> 8;
        b->radius2 = u32(radius * radius);
        b->screen_x = sp.x;
        b->screen_y = sp.y;
        // s2 x 3 / 16 equals r, so the depth reach pulses with the ring: 4,096 beyond the beam's z
        // at its smallest, 16,384 at its peak.
        b->depth_limit = b->z + ((s2 * 3) >> 4) + 4096;
        PacketTag* entry = &g_current_ot[std::clamp(g_depth_queue.SZ3 / 16, 1, kSceneOtSize - 1)];
        if (!white) {
            fan8_prims_set(b->inner[buffer], inner, sp.x, sp.y);
            for (PacketG4& q : b->inner[buffer]) ot_add_packet(entry, &q);
        }
        for (PacketG4& q : b->outer[buffer]) ot_add_packet(entry, &q);
        // Packets added later to an ordering table entry are drawn earlier, so the draw mode goes
        // in last to take effect before the rings.
        ot_add_packet(entry, b->mode[buffer]);
    }
    // The beam runs for t = 120 down to 0, which is 121 frames, and gives up its record on the
    // call after that.
    --b->remaining;
    if (b->remaining < 0) b->state = full_lock_beam_done;
}

void full_lock_beam_init(PlayerRecord* p, FullLockBeam* b, u32 random4) {
    b->remaining = kFullLockBeamFrames;
    vibration_request(0, 5);
    b->state = full_lock_beam_run;
    full_lock_beam_run(p, b, random4);
}

void full_lock_beam_end_check(PlayerRecord* p) {
    for (const FullLockBeam& b : p->beams)
        if (b.state) return;
    p->attack.beam_running = 0;
    single_target_attack_bonus(p);
}

void full_lock_beam_done(PlayerRecord* p, FullLockBeam* b, u32) {
    b->state = nullptr;
    full_lock_beam_end_check(p);
}

void full_lock_beams_run(PlayerRecord* p) {
    for (FullLockBeam& b : p->beams) {
        if (!b.state) continue;
        // Drawn only for beams in use, so the number of running beams affects the shared random
        // sequence. The value is 0 to 15, and a flash needs 0.
        const u32 random4 = u32(library_rand()) & 15;
        b.state(p, &b, random4);
    }
}

}  // namespace

void full_lock_beam_start(PlayerRecord* p, const LongVector& point) {
    for (FullLockBeam& b : p->beams) {
        if (b.state) continue;
        se_play(1, 34);
        vibration_request(0, 8);
        // lock_weapons_frame steps the beams only while this flag is set, and it also holds back
        // the bonus until the last beam ends.
        p->attack.beam_running = 1;
        b.x = point.x, b.y = point.y, b.z = point.z;
        // Keeps the hit test off this beam until its first drawn frame has stored a circle and
        // depth limit.
        b.visible = -1;
        b.state = full_lock_beam_init;
        return;
    }
}

// Only colours and draw modes are prepared here, for both display buffers; the corner positions
// are set each frame the beam is drawn.
void full_lock_beams_build(PlayerRecord* p) {
    for (FullLockBeam& b : p->beams) {
        for (u32 buffer = 0; buffer < 2; ++buffer) {
            for (PacketG4* ring : {b.outer[buffer], b.inner[buffer]})
                for (i32 k = 0; k < 8; ++k) {
                    init_gouraud_quad_packet(&ring[k])->code = 0x3A;
                    PacketG4& q = ring[k];
                    q.r = q.g = q.b = kRingGrey;
                    const u8 centre[3] = {kRingCentreGrey, kRingCentreGrey, kRingCentreGrey};
                    const u8 rim[3] = {kRingGrey, kRingGrey, kRingGrey};
                    set_rgb_bytes(&q.rgb1, centre);
                    set_rgb_bytes(&q.rgb2, rim);
                    set_rgb_bytes(&q.rgb3, rim);
                }
            set_draw_mode_prim(b.mode[buffer], 0x20);
        }
    }
    full_lock_beams_clear(p);
}

// Drops the beams without the end check, so no bonus is paid for them.
void full_lock_beams_clear(PlayerRecord* p) {
    for (FullLockBeam& b : p->beams) {
        b.state = nullptr;
        b.visible = -1;
    }
    p->attack.beam_running = 0;
}

void full_lock_beams_test(PlayerRecord* p, LockTarget* t) {
    for (const FullLockBeam& b : p->beams) {
        if (!b.state || b.visible < 0 || t->z > b.depth_limit) continue;
        // 64-bit squares keep targets far off screen from overflowing into a false hit.
        // Overlapping beams each add their own damage.
        const i64 dx = t->screen_x - b.screen_x, dy = t->screen_y - b.screen_y;
        if (dx * dx + dy * dy < i64(b.radius2)) target_add_damage(t, p->index, kBeamDamage, kChainFullLockBeam, 2);
    }
}

// ---- The attack --------------------------------------------------------------------

void lock_fire_single(PlayerRecord* p) {
    ++p->full_lock_count;
    if ((p->lock_limit & 1) && (p->launch_counter & 1)) ++p->launch_counter;
    const i32 r0 = library_rand();
    u32 k = p->ship_set == 0 ? 0 : g_frame_counter;
    u8 taken = 0;
    for (LockSlot* s = p->lock_head.get(); s; s = s->next.get()) {
        HomingLaser* l = nullptr;
        for (HomingLaser& c : p->ship0.lasers)
            if (!c.state) {
                l = &c;
                break;
            }
        if (!l) break;
        s->weapon = u8(p->index + 1);
        const Ptr32<LockSlot> slot = s;
        const Ptr32<LockTarget> target = s->target;
        // Only the fields before quads are cleared; the prepared ribbon packets stay. This also
        // wipes the old state, slot and target, so these are set afterwards.
        std::memset(reinterpret_cast<u8*>(l), 0, offsetof(HomingLaser, quads));
        l->slot = slot;
        l->target = target;
        // A taken direction moves on to the next free one, wrapping from 7 to 0, so no two lasers
        // of one attack share a direction.
        u32 index = u32(library_rand()) & 7;
        while (taken & (1u << index)) index = (index + 1) & 7;
        taken = u8(taken | (1u << index));
        l->direction = u8(index);
        const i32 r = library_rand();
        // Each direction is an eighth of a turn, 512, with a jitter of -128 to 127, so
        // neighbouring directions never overlap. The offsets lie on an ellipse twice as wide as
        // high.
        const i32 angle = i32(index) * 512 + (r & 255) - 128;
        const i32 radius = (r + 98304) / 16;
        l->contact[0] = fixed_cos(angle) * radius / 2048;
        l->contact[1] = fixed_sin(angle) * radius / 4096;
        laser_ribbon_colours(l, true);
        anim_sprite_init(&l->head, l->head.script.get());
        if (p->ship_set == 0) {
            l->age = u8(index * 4);
            // Spreads the launch headings evenly over a turn from a common random start: with a
            // lock limit of 8 they are 512 apart.
            l->spread = u16(i32(k) * 4096 / std::max<i32>(p->lock_limit, 1) + r0);
            l->state = full_lock_laser_wait;
        } else {
            l->age = 0;
            laser_launch_point(p, l, k, 2048);
            l->vz = 0;
            for (ShortVector& t : l->trail) t = {i16(l->x >> 5), i16(l->y >> 5), i16(l->z >> 5), 0};
            l->state = full_lock_laser_close_set1;
        }
        ++k;
    }
    se_play(1, p->index == 0 ? 8 : 9);
    vibration_request(0, 6);
}

void full_lock_attack_end_check(PlayerRecord* p) {
    if (!p->attack.running) return;
    if (p->ship_type == 0 ? lasers_in_use(p) != 0 : p->ship1.chain.state != 0) return;
    // Must be cleared before the call, since the bonus is refused while either flag is set.
    p->attack.running = 0;
    single_target_attack_bonus(p);
}

void single_target_attack_bonus(PlayerRecord* p) {
    FullLockAttack& a = p->attack;
    if (a.running || a.beam_running) return;
    // With no kills or nothing collected the product is 0. The cap keeps the bonus within the
    // 32-bit score argument.
    const i64 bonus = std::min<i64>(fixed_sqrt(a.kills * 10) * i64(a.locks_used) * a.collected, 0x7FFFFFFF);
    a.collected = u32(bonus);
    player_add_score(p, i32(bonus));
    rank_points_add(i32(bonus / 2));
    const i64 change = -fixed_sqrt_wide(bonus * 256 + 128) * 4096 / 128;
    // The change is zero or negative and doubles with each step of g_game_mode; the clamp keeps it
    // within 32 bits.
    encroachment_target_add(i32(std::clamp<i64>(change << g_game_mode, -0x7FFFFFFF, 0)));
    play_hud_popup_chain_bonus();
}

void single_target_attack_check(PlayerRecord* p) {
    p->attack.beam_running = 0;
    single_target_attack_bonus(p);
}

void lock_weapons_frame() {
    g_special_blasts.count = 0;
    if (g_lock_dummy_mode) {
        g_lock_dummy_target.frame_flags = 0;
        g_lock_dummy_target.damage = 0;
    }
    PlayerRecord& p = g_players[0];
    bool missiles_flying = false;
    if (p.active) {
        switch (p.ship_type) {
            case 0:
                p.flying_weapons = u8(lock_lasers_run(&p));
                // Lasers still in flight are added to the lock count.
                p.lock_count = u8(p.lock_count + p.flying_weapons);
                break;
            case 1: chain_laser_run(&p); break;
            case 2:
                missiles_flying = missiles_run(&p) != 0;
                p.lock_count = u8(p.lock_count + p.flying_weapons);
                break;
            default: break;
        }
        // Comes after the lasers, so a beam started by one of them is already stepped in the same
        // frame.
        if (p.attack.beam_running) full_lock_beams_run(&p);
    }
    if (!missiles_flying) {
        g_chain2_counter = 0;
        if (p.active && p.ship_type == 2) p.ship2.kill_tally = 0;
    }
    if (p.ship_set == 1) large_effects_run();
}
