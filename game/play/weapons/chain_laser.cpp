// Ship type 1's chained laser: the launch from the lock button, the flight
// from slot to slot with the burn of the passed slots, the hunt for fresh
// locks, the dummy target, the full-lock attack (the orbit with its beams
// in ship set 0, the large burn in ship set 1), the trail drawing and the
// slot flash (effect type 15).
//
// States run once a frame from the weapon step; idle -> seek (slot to slot)
// -> hunt (fresh locks, or off the playfield) -> idle. The seek and the
// hunt steer twice a frame.
#include "game/play/weapons/chain_laser.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/gauges/rank.h"
#include "game/play/player/player.h"
#include "game/play/weapons/homing_laser.h"
#include "game/play/weapons/large_effects.h"
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

constexpr i32 kLaunchSpeed = 5376;
constexpr i32 kLaunchRise = 3072;
// Speeds for seek_speed and free flight; the slow speed equals 4 * 2,048, so the seek speed
// doesn't jump at the far limit.
constexpr i32 kFastSpeed = 24576, kSlowSpeed = 8192, kFreeSpeed = 8192;
constexpr i32 kHuntMinSpeed = 4096, kHuntSpeedStep = 2048;
// Compared with the value from laser_aim, whose square root serves as the distance: 2,048 squared.
constexpr i32 kFarDistance = 4194304;
// On the same squared scale, a distance of 32.
constexpr i32 kArrivalDistance = 1024;
// The countdown of a slot the laser hasn't passed yet; the searches below compare with it to tell
// fresh slots from burning ones.
constexpr u8 kBurnFrames = 11;
// Ten burns of 46 and a last one of 52 make 512 for a slot, the same share the full-lock attack
// counts per lock.
constexpr i32 kBurnDamage = 46, kLastBurnDamage = 52;
constexpr i32 kBurnGauge = 3584;
constexpr i32 kPassPoints = 10;
constexpr u8 kMaxPasses = 16;
// One above the highest chain number an ordinary pass can give.
constexpr u8 kChainFullLock = 17;
constexpr i32 kDummyDamage = 113, kLastDummyDamage = 127;
constexpr u8 kDummyEnd = 37;
constexpr u8 kFadeEnd = 39;
constexpr i32 kOrbitFrames = 32, kSet1BurnFrames = 16;
constexpr i32 kLimitX = 524287, kLimitLow = -131071, kLimitHigh = 393215;

// Trail ribbons: half-widths (scaled by 1 / depth), depth biases, colours.
constexpr i32 kRibbonWidths[2] = {16896, 22528};
constexpr i32 kRibbonBias[2] = {-70, -105};
constexpr u8 kRibbonColours[2][2][3] = {{{255, 144, 232}, {176, 48, 255}},   // the chain
                                        {{255, 232, 128}, {255, 112, 32}}};  // the full lock
constexpr i32 kScreenLeft = -176, kScreenRight = 175, kScreenTop = -128, kScreenBottom = 151;

// The flight's states: the laser keeps a pointer to the one to run next, and a null pointer means
// idle.
void seek(PlayerRecord* p, ChainLaser* l);
void free_start(PlayerRecord* p, ChainLaser* l);
void hunt(PlayerRecord* p, ChainLaser* l);
void dummy_burn(PlayerRecord* p, ChainLaser* l);
void full_lock_start(PlayerRecord* p, ChainLaser* l);
void full_lock_orbit(PlayerRecord* p, ChainLaser* l);
void full_lock_set1(PlayerRecord* p, ChainLaser* l);
void full_lock_burn(PlayerRecord* p, ChainLaser* l);

i32 program(const PlayerRecord& p, i32 first) { return first + (p.index & 1); }

// Slots are freed and reused while the laser still points at them. The sequence number copied in
// take_slot shows whether it is still the same lock.
bool slot_valid(const ChainLaser& l) {
    const LockSlot* s = l.slot.get();
    return s && s->state != kSlotFree && s->sequence == l.sequence;
}

// The slot has to have a target.
LongVector target_position(const LockSlot& s) { return {s.target->x, s.target->y, s.target->z}; }

// ---- Trail --------------------------------------------------------------------------

// The point's screen position, scale and on-screen flag.
void trail_scale(ChainTrailPoint& t, const ChainLaser& l) {
    const ShortVector v{i16(l.x >> 5), i16(l.y >> 5), i16(l.z >> 5), 0};
    ScreenXY xy{};
    i32 cue = 0;
    u32 flag = 0;
    project_vertex(&v, &xy, &cue, &flag);
    const i32 depth = g_depth_queue.SZ3;
    if ((flag & kProjectionFailMask) || depth <= 0) {
        // Depth 0 marks the point as unusable, and draw leaves out both quads that touch it.
        t.depth = 0;
        t.on_screen = 0;
        return;
    }
    t.x = xy.x, t.y = xy.y;
    t.depth = u16(std::min(depth, 0xFFFF));
    // The scale is 2^20 / depth: depth 4,096 gives 256. Very near points are capped so that the
    // value fits 16 bits.
    t.scale = u16(std::min((1 << 20) / std::max(depth, 16), 0xFFFF));
    t.on_screen = kScreenLeft <= xy.x && xy.x <= kScreenRight && kScreenTop <= xy.y && xy.y <= kScreenBottom;
}

void trail_push(ChainLaser* l) {
    const ChainTrailPoint& last = l->trail[l->trail_head];
    // The trail is a ring with the newest point at the head, so a push overwrites the oldest.
    l->trail_head = u8((l->trail_head + 1) % kChainTrail);
    ChainTrailPoint& t = l->trail[l->trail_head];
    load_eye_matrix();
    trail_scale(t, *l);
    // Each point is turned 192 to 703 further than the one before, so the ribbons always twist the
    // same way but unevenly.
    for (i32 k = 0; k < 2; ++k) t.twist[k] = i16((last.twist[k] + 192 + (library_rand() & 511)) & 4095);
    t.flicker = 0;
    if (l->flicker_run > 0) {
        --l->flicker_run;
        t.flicker = 1;
    } else if ((library_rand() & 15) == 0) {
        // About one point in 16 outside a run draws a new run of 0 to 3 flickering points, which
        // begins with the next push.
        l->flicker_run = u8(library_rand() & 3);
    }
}

// Puts the whole trail on the laser's present position, so the position has to be set first;
// otherwise the ribbons would stretch back to the last flight.
void trail_reset(ChainLaser* l) {
    const i32 a = library_rand() & 4095, b = library_rand() & 4095;
    load_eye_matrix();
    l->trail_head = 0;
    l->flicker_run = 0;
    for (u32 k = 0; k < kChainTrail; ++k) {
        // k counts back from the head at index 0: k = 1 is the ring's last entry, the next older
        // point.
        ChainTrailPoint& t = l->trail[(kChainTrail - k) % kChainTrail];
        trail_scale(t, *l);
        t.twist[0] = i16((a - 256 * i32(k)) & 4095);
        t.twist[1] = i16((b - 448 * i32(k)) & 4095);
        t.flicker = 0;
    }
}

// Fills the packets of both buffers, so the colours last until the next call. Brightness 256 is
// full.
void ribbon_colours(ChainLaser* l, u32 set, i32 brightness) {
    for (auto& buffer : l->ribbons)
        for (u32 r = 0; r < 2; ++r)
            for (u32 j = 0; j < kChainQuads; ++j) {
                u8 a[3], b[3];
                for (i32 k = 0; k < 3; ++k) {
                    const i32 c = kRibbonColours[set][r][k] * brightness >> 8;
                    // The colour falls evenly to black at the tail, and each quad ends in the
                    // colour the next one starts with.
                    a[k] = u8(c * i32(kChainQuads - j) / i32(kChainQuads));
                    b[k] = u8(c * i32(kChainQuads - j - 1) / i32(kChainQuads));
                }
                PacketG4& q = buffer[r][j].quad;
                q.r = a[0], q.g = a[1], q.b = a[2];
                set_rgb_bytes(&q.rgb1, a);
                set_rgb_bytes(&q.rgb2, b);
                set_rgb_bytes(&q.rgb3, b);
            }
}

// The two ribbons along the trail, each point's cross-line turned by its
// twist; true when a quad with an end on screen was linked.
bool draw(ChainLaser* l) {
    const u32 buffer = g_packet_buffer_index & 1;
    bool on_screen = false;
    for (u32 j = 0; j < kChainQuads; ++j) {
        // Quad j joins the j-th newest point to the one before it.
        const ChainTrailPoint& a = l->trail[(l->trail_head + kChainTrail - j) % kChainTrail];
        const ChainTrailPoint& b = l->trail[(l->trail_head + kChainTrail - j - 1) % kChainTrail];
        if (!a.depth || !b.depth || (!a.on_screen && !b.on_screen)) continue;
        const i32 dx = b.x - a.x, dy = b.y - a.y;
        // Points on the same pixel have length 0, as right after trail_reset; 1 avoids the
        // division by zero and the quad collapses.
        const i32 len = std::max(fixed_sqrt(dx * dx + dy * dy), 1);
        for (u32 r = 0; r < 2; ++r) {
            // Flicker hides the second ribbon only.
            if (r == 1 && a.flicker) continue;
            // The width shrinks with depth: 16,896 at depth 1,024 gives 16 pixels. The cosine of
            // the twist narrows it to nothing when the ribbon is edge-on and swaps its sides
            // beyond that.
            const i32 wa = i32((i64(kRibbonWidths[r]) * a.scale >> 20) * fixed_cos(a.twist[r]) >> 12);
            const i32 wb = i32((i64(kRibbonWidths[r]) * b.scale >> 20) * fixed_cos(b.twist[r]) >> 12);
            LaserQuad& q = l->ribbons[buffer][r][j];
            // The offset (-dy, dx) / length is at right angles to the trail on the screen.
            q.quad.xy0 = {i16(a.x - dy * wa / len), i16(a.y + dx * wa / len)};
            q.quad.xy1 = {i16(a.x + dy * wa / len), i16(a.y - dx * wa / len)};
            q.quad.xy2 = {i16(b.x - dy * wb / len), i16(b.y + dx * wb / len)};
            q.quad.xy3 = {i16(b.x + dy * wb / len), i16(b.y - dx * wb / len)};
            ot_link_pair(&g_current_ot[std::clamp((a.depth >> 4) + kRibbonBias[r], 1, kSceneOtSize - 1)], &q);
        }
        on_screen = true;
    }
    return on_screen;
}

// ---- Flight ------------------------------------------------------------------------

i32 seek_speed(i32 distance) {
    return distance > kFarDistance ? std::min(4 * fixed_sqrt(distance), kFastSpeed) : kSlowSpeed;
}

// Aims at the point and steers one sub-step: the distance term.
i32 home_step(ChainLaser* l, const LongVector& at) {
    const i32 distance = laser_aim(l, &at);
    // The speed is stored because hunt goes on from it when the slots run out.
    l->speed = seek_speed(distance);
    laser_steer(l, l->speed, 4);
    trail_push(l);
    return distance;
}

void steer_step(ChainLaser* l) {
    laser_steer(l, l->speed, 4);
    trail_push(l);
}

void idle(ChainLaser* l) {
    l->state = nullptr;
    l->slot = nullptr;
}

// Every passed slot (before the current one, or from the tail without one)
// burns: 46 a frame, 52 on its last; at the end the slot is unlinked. The
// number of slots burnt.
i32 burn(PlayerRecord* p, ChainLaser* l) {
    LockSlot* s = l->slot ? l->slot->prev.get() : p->lock_tail.get();
    // With a stale slot its prev link may belong to another lock, so nothing burns this frame.
    if (l->slot && !slot_valid(*l)) return 0;
    i32 burnt = 0;
    while (s) {
        // Read before the slot may be unlinked below.
        LockSlot* prev = s->prev.get();
        // Tested before the countdown, so a slot starting at 11 burns ten times at 46 and once at
        // 52.
        const bool last = s->burn_countdown <= 1;
        if (s->burn_countdown > 0) --s->burn_countdown;
        // A slot without a target still counts down and is unlinked in time.
        if (s->target)
            target_add_damage(s->target.get(), p->index, last ? kLastBurnDamage : kBurnDamage, s->chain, 0);
        ++burnt;
        if (s->burn_countdown == 0) {
            special_gauge_add(p, kBurnGauge);
            lock_slot_unlink(p, s);
        }
        s = prev;
    }
    return burnt;
}

// An earlier slot of the list on the same target still burns there.
bool earlier_on_target(const PlayerRecord& p, const LockSlot* slot) {
    for (const LockSlot* s = p.lock_head.get(); s && s != slot; s = s->next.get())
        if (s->target == slot->target) return true;
    return false;
}

// Slot and sequence have to change together, or slot_valid would compare with an older lock.
void take_slot(ChainLaser* l, LockSlot* s) {
    l->slot = s;
    l->sequence = s ? s->sequence : 0;
}

// The current slot was freed or reused: the first unpassed slot from the
// head, if the tail is one.
bool reselect(PlayerRecord* p, ChainLaser* l) {
    const LockSlot* tail = p->lock_tail.get();
    // Slots are passed from head to tail, so a tail that already burns means there is no fresh one
    // before it.
    if (!tail || tail->burn_countdown != kBurnFrames) {
        take_slot(l, nullptr);
        return false;
    }
    LockSlot* s = p->lock_head.get();
    while (s && s->burn_countdown != kBurnFrames) s = s->next.get();
    take_slot(l, s);
    return s != nullptr;
}

void arrive(PlayerRecord* p, ChainLaser* l) {
    se_play(1, program(*p, 22));
    player_add_score(p, kPassPoints);
    LockSlot* s = l->slot.get();
    // The dummy gives the pass score but isn't counted as a pass and has no flash.
    if (s == &g_lock_dummy_slot) {
        l->fade = 0;
        l->state = dummy_burn;
        return;
    }
    chain_hit_flash_spawn(s);
    // The full-lock count goes up just once a flight, when the passes reach 16; later arrivals
    // stay at 16.
    if (l->passes < kMaxPasses && ++l->passes == kMaxPasses) ++p->full_lock_count;
    // The pass number becomes the slot's chain number, which burn hands on with every hit.
    s->chain = l->passes;
    // Moving on is what makes the slot burn: it now lies before the current one, or is the tail
    // when no slot follows.
    take_slot(l, s->next.get());
}

void seek(PlayerRecord* p, ChainLaser* l) {
    for (i32 step = 0; step < 2; ++step) {
        const bool dummy = l->slot.get() == &g_lock_dummy_slot;
        // The dummy holds as long as its mode is on. A real slot that has become stale may be
        // replaced by reselect, and only when that finds none does the laser fly free.
        if (dummy ? !g_lock_dummy_mode : !slot_valid(*l) && !reselect(p, l)) {
            free_start(p, l);
            break;
        }
        LockSlot* s = l->slot.get();
        const i32 distance = home_step(l, target_position(*s));
        // While an earlier slot on the same target still burns, the laser keeps circling there, so
        // two locks on one target are burnt one after the other.
        if (distance >= kArrivalDistance || earlier_on_target(*p, s)) continue;
        arrive(p, l);
        // The dummy's arrival has changed the state, so the second sub-step is dropped.
        if (l->state != seek) break;
        if (!l->slot) {
            free_start(p, l);
            steer_step(l);
            break;
        }
    }
    draw(l);
    // Burning goes on during the flight, also for the slot passed in this very frame.
    burn(p, l);
}

void free_start(PlayerRecord* p, ChainLaser* l) {
    const i32 r = library_rand();
    // With no passes left the laser swerves off by 1,024 to 1,535 (90 to 135 degrees). Bit 0x200
    // picks the side and isn't part of the amount, so the two are independent.
    if (l->passes >= p->lock_limit) {
        const i32 turn = 1024 + (r & 511);
        l->yaw = i16(((r & 0x200) ? l->yaw - turn : l->yaw + turn) & 4095);
    } else {
        // A quarter pointing back across the playfield.
        const bool right = l->x > g_camera_state.eye_offset[0];
        const bool up = l->vy >= 0;
        // Yaw 1,024 points up, as at the launch. Right of the camera and rising gives 1,024 to
        // 2,047, up and left; left of it and falling gives 3,072 to 4,095, down and right. The
        // vertical direction is kept.
        const i32 quarter = right ? (up ? 1024 : 2048) : (up ? 0 : 3072);
        l->yaw = i16(quarter + (r & 1023));
    }
    // Steers back towards z 0; hunt levels the pitch once z has changed sign.
    l->pitch = i16(l->z > 0 ? 384 : -384);
    take_slot(l, nullptr);
    l->state = hunt;
}

bool outside(const ChainLaser& l) { return l.x < -kLimitX || l.x > kLimitX || l.y < kLimitLow || l.y > kLimitHigh; }

void end_flight(PlayerRecord* p, ChainLaser* l) {
    // Fewer passes make the kills count more: one pass divides by 256 and keeps the whole tally,
    // 16 passes divide by 512 and halve it. Without a pass only 1/62 is left.
    const i32 divisor = l->passes == 0 ? 15872 : 256 + (512 * (l->passes - 1) + 15) / 30;
    rank_points_add(i32(i64(l->kill_tally) * 256 / divisor));
    idle(l);
    full_lock_attack_end_check(p);
}

void hunt(PlayerRecord* p, ChainLaser* l) {
    const bool dummy = g_lock_dummy_mode != 0;
    if (p->attack.running) {
        // During the full-lock attack no new slots are taken and the laser speeds up to get away.
        l->speed = std::min(l->speed + kHuntSpeedStep, kFastSpeed);
    } else if (dummy) {
        take_slot(l, &g_lock_dummy_slot);
        l->state = seek;
    } else {
        LockSlot* tail = p->lock_tail.get();
        // Only a fresh tail slot is taken, and only while passes and lives allow it.
        if (l->passes < p->lock_limit && p->lives >= 0 && tail && tail->burn_countdown == kBurnFrames &&
            tail->sequence != l->sequence) {
            take_slot(l, tail);
            l->state = seek;
        } else {
            // From full speed it takes ten frames down to the minimum.
            l->speed = std::max(l->speed - kHuntSpeedStep, kHuntMinSpeed);
        }
    }
    if (l->state == seek) {
        // Runs the seek at once, so the frame of the change isn't lost.
        seek(p, l);
        return;
    }
    // The laser has crossed z 0: it levels out and loses a sixteenth of its z speed, once, as the
    // pitch is then 0.
    if ((l->pitch > 0 && l->z < 0) || (l->pitch < 0 && l->z > 0)) {
        l->pitch = 0;
        l->vz -= l->vz / 16;
    }
    steer_step(l);
    steer_step(l);
    const i32 burnt = burn(p, l);
    const bool seen = draw(l);
    // The flight can't end while slots burn, even off screen: once idle, nothing calls burn and
    // they would stay linked.
    if (burnt == 0 && (!seen || outside(*l))) end_flight(p, l);
}

// ---- Dummy target -------------------------------------------------------------------

void dummy_burn(PlayerRecord* p, ChainLaser* l) {
    // Here the fade only counts time, two a frame: 18 hits of 113, then one of 127 at fade 38. The
    // laser stands still meanwhile.
    l->fade = u8(l->fade + 2);
    draw(l);
    const bool last = l->fade >= kDummyEnd;
    target_add_damage(&g_lock_dummy_target, p->index, last ? kLastDummyDamage : kDummyDamage, 1, 0);
    if (last) idle(l);
}

// ---- Full-lock attack -----------------------------------------------------------------

void full_lock_start(PlayerRecord* p, ChainLaser* l) {
    LockSlot* head = p->lock_head.get();
    if (!head) {
        free_start(p, l);
        return;
    }
    i32 n = 0;
    // Counted before the other slots are unlinked; only the head stays, as the attack's single
    // target.
    for (const LockSlot* s = head; s; s = s->next.get()) ++n;
    while (head->next) lock_slot_unlink(p, head->next.get());
    take_slot(l, head);
    l->locks = i16(n);
    const i32 frames = p->ship_set == 0 ? kOrbitFrames : kSet1BurnFrames;
    // The damage is 512 per lock spread over the frames: 16 locks give 256 a frame for 32 frames,
    // or 512 for 16. The remainder goes into the final blow and is 0 here, since both frame counts
    // divide 512.
    l->burn = i16(n * 512 / frames);
    l->final_blow = i16(n * 512 - l->burn * frames);
    l->orbit_offset[0] = l->orbit_offset[1] = l->orbit_offset[2] = 0;
    // From here on the countdown counts up, and 0 means the target hasn't been reached. burn isn't
    // called in these states, so it can't take the 0 for a finished slot.
    head->burn_countdown = 0;
    if (p->ship_set == 0) {
        // Zero marks a free place for the shuffle below.
        for (i16& o : l->orbit) o = 0;
        for (i16 number = 8; number >= 1; --number) {
            // The numbers 1 to 8 each get a random place; a taken place moves on to the next free
            // one, so none is repeated.
            u32 k = u32(library_rand()) & 7;
            while (l->orbit[k]) k = (k + 1) & 7;
            l->orbit[k] = number;
        }
        // Remembered so that the next launch puts the chain's colours back.
        l->full_lock_colours = 1;
        ribbon_colours(l, 1, 256);
        l->state = full_lock_orbit;
        full_lock_orbit(p, l);
    } else {
        l->state = full_lock_set1;
        full_lock_set1(p, l);
    }
}

// One random number gives both angles and, from its low bits, a length of 8,192 to 12,160.
void new_orbit_offset(ChainLaser* l) {
    const i32 r = library_rand();
    Matrix m{};
    rot_matrix_zy(((r >> 5) & 31) * 128, ((r >> 10) & 31) * 128, &m);
    const LongVector v{(64 + (r & 31)) * 128, 0, 0};
    LongVector out;
    apply_matrix_long(&m, &v, &out);
    l->orbit_offset[0] = i16(out.x), l->orbit_offset[1] = i16(out.y), l->orbit_offset[2] = i16(out.z);
}

// The head slot's burn countdown counts the attack's frames.
void full_lock_blow(PlayerRecord* p, ChainLaser* l, LockSlot* s) {
    // Has to come before the unlinking, as the target is read from the slot.
    target_add_damage(s->target.get(), p->index, l->final_blow, kChainFullLock, 1);
    lock_slot_unlink(p, s);
    // 16 locks add 80 points.
    player_add_score(p, (l->locks - 8) * 10);
}

void beam_around(PlayerRecord* p, const ChainLaser& l, const LockTarget& t, i32 count) {
    const i32 r = library_rand();
    // Called with counts 1, 5 and so on up to 29, it uses each of the eight shuffled numbers once:
    // one beam per eighth of a turn, shifted by up to 128 either way.
    const i32 angle = (l.orbit[(count / 4) & 7] * 512 + (r & 255) - 128) & 4095;
    const i32 f = (r >> 8) + 256;
    // The divisors make an ellipse half as high as it is wide.
    full_lock_beam_start(p, {t.x + fixed_cos(angle) * f / 64, t.y + fixed_sin(angle) * f / 128, t.z});
    special_gauge_add(p, kBurnGauge);
    player_add_score(p, kPassPoints);
}

void full_lock_orbit(PlayerRecord* p, ChainLaser* l) {
    if (!slot_valid(*l)) {
        free_start(p, l);
        return;
    }
    LockSlot* s = l->slot.get();
    for (i32 step = 0; step < 2; ++step) {
        const LongVector t = target_position(*s);
        const LongVector at{t.x + l->orbit_offset[0], t.y + l->orbit_offset[1], t.z + l->orbit_offset[2]};
        if (home_step(l, at) < kArrivalDistance) {
            // The first arrival starts the frame count; later ones only choose the next point,
            // which keeps the laser darting round the target.
            if (s->burn_countdown == 0) s->burn_countdown = 1;
            new_orbit_offset(l);
        }
    }
    draw(l);
    const i32 count = s->burn_countdown;
    // No damage before the laser has arrived once.
    if (count == 0) return;
    target_add_damage(s->target.get(), p->index, l->burn, kChainFullLock, 1);
    if ((count - 1) % 4 == 0) beam_around(p, *l, *s->target, count);
    s->burn_countdown = u8(count + 1);
    // The 32nd hit is followed in the same frame by the blow.
    if (s->burn_countdown > kOrbitFrames) {
        full_lock_blow(p, l, s);
        free_start(p, l);
    }
}

void full_lock_set1(PlayerRecord* p, ChainLaser* l) {
    if (!slot_valid(*l)) {
        free_start(p, l);
        return;
    }
    LockSlot* s = l->slot.get();
    for (i32 step = 0; step < 2; ++step) {
        if (home_step(l, target_position(*s)) >= kArrivalDistance) continue;
        const LongVector t = target_position(*s);
        LongVector point;
        // Without a playfield point the large burn isn't started, but the damage still runs.
        if (project_to_playfield(&point, &t, 0)) large_burn_start(p, &point);
        // Arriving in the first sub-step leaves the second one to do, so the trail still gets two
        // points this frame.
        if (step == 0) home_step(l, target_position(*s));
        s->burn_countdown = 0;
        l->state = full_lock_burn;
        break;
    }
    draw(l);
}

void full_lock_burn(PlayerRecord* p, ChainLaser* l) {
    // If the target's slot is lost, the damage stops but the trail goes on fading to the end.
    if (l->slot && !slot_valid(*l)) take_slot(l, nullptr);
    if (LockSlot* s = l->slot.get()) {
        s->burn_countdown = u8(s->burn_countdown + 1);
        if (s->burn_countdown <= kSet1BurnFrames) target_add_damage(s->target.get(), p->index, l->burn, kChainFullLock, 1);
        // The 16th frame deals its share and then the blow.
        if (s->burn_countdown >= kSet1BurnFrames) {
            full_lock_blow(p, l, s);
            take_slot(l, nullptr);
        }
    }
    // Two a frame, so 19 frames are drawn and the 20th ends the attack, after the 16 burn frames.
    l->fade = u8(l->fade + 2);
    if (l->fade <= kFadeEnd) {
        // Fade 20 gives brightness 128, half.
        ribbon_colours(l, l->full_lock_colours, 256 * (40 - l->fade) / 40);
        draw(l);
        return;
    }
    // The packets keep their colours, so full brightness has to be restored for the next flight.
    ribbon_colours(l, 0, 256);
    idle(l);
    full_lock_attack_end_check(p);
}

}  // namespace

// ---- Entry points --------------------------------------------------------------------

void lock_fire_ship1(PlayerRecord* p) {
    ChainLaser* l = &p->ship1.chain;
    // One laser per player: a launch during a flight is ignored.
    if (chain_laser_flying(*l)) return;
    l->kill_tally = 0;
    l->yaw = 1024;
    l->pitch = 0;
    l->vx = 0, l->vy = kLaunchSpeed, l->vz = 0;
    l->x = p->x, l->y = p->y + kLaunchRise, l->z = p->z;
    l->passes = 0;
    l->fade = 0;
    if (l->full_lock_colours) {
        l->full_lock_colours = 0;
        ribbon_colours(l, 0, 256);
    }
    trail_reset(l);
    // The flight starts at the oldest end of the list, the head, or with no slot when it is empty.
    take_slot(l, p->lock_head.get());
    if (LockSlot* head = l->slot.get()) {
        l->speed = kFastSpeed;
        u8 n = 0;
        for (LockSlot* s = head; s; s = s->next.get()) {
            // Marks the slot with the player's number, 1 or 2 for index 0 or 1, while counting the
            // locks.
            s->weapon = u8(p->index + 1);
            ++n;
        }
        l->lock_count = n;
        if (p->attack.running) {
            // The attack counts as 16 locks, however many there are.
            l->lock_count = kMaxPasses;
            l->state = full_lock_start;
        } else {
            l->state = seek;
        }
    } else if (g_lock_dummy_mode) {
        // A new sequence number makes each launch at the dummy a lock of its own.
        g_lock_dummy_slot.sequence = ++g_lock_sequence;
        take_slot(l, &g_lock_dummy_slot);
        l->speed = kFastSpeed;
        l->locks = kMaxPasses;
        l->lock_count = kMaxPasses;
        l->state = seek;
    } else {
        l->speed = kFreeSpeed;
        l->lock_count = 0;
        // Used as a state here: the first run only picks a heading, and the movement starts with
        // hunt a frame later.
        l->state = free_start;
    }
    se_play(1, program(*p, 20));
}

void chain_laser_run(PlayerRecord* p) {
    ChainLaser* l = &p->ship1.chain;
    if (l->state) l->state(p, l);
}

// Stops the laser without touching the lock slots; the ribbon colours stay until the next launch
// checks them.
void chain_laser_reset(PlayerRecord* p) {
    ChainLaser* l = &p->ship1.chain;
    idle(l);
    l->lock_count = 0;
    l->passes = 0;
    l->fade = 0;
}

// Has to run before the first drawing, as draw writes nothing but the corners.
void chain_laser_packets_init(PlayerRecord* p) {
    ChainLaser* l = &p->ship1.chain;
    for (auto& buffer : l->ribbons)
        for (auto& ribbon : buffer)
            for (LaserQuad& q : ribbon) {
                set_draw_mode_prim_linked(q.mode, 0x20, addr32(&q.quad));
                init_gouraud_quad_packet(&q.quad)->code = 0x3A;
            }
    l->full_lock_colours = 0;
    ribbon_colours(l, 0, 256);
    chain_laser_reset(p);
}

void ship1_weapon_packets_init(PlayerRecord* p) {
    beam_packets_init(p);
    chain_laser_packets_init(p);
}

// ---- Effect type 15: the slot flash ------------------------------------------------

namespace {

constexpr i32 kFlashFrames = 16, kFlashPeak = 5;
constexpr u8 kFlashCentre[3] = {255, 200, 255};

void chain_flash_draw(ChainHitFlash& f) {
    ScreenPoint sp{};
    if (project_point(&sp, 0, f.effect.position, 0) == 0) {
        const i32 depth = std::max<i32>(g_depth_queue.SZ3, 1);
        // Grows to 4,096 at frame 4, still has it at frame 5, then shrinks to an eleventh at frame
        // 15.
        const i32 grow = f.frame < kFlashPeak ? (f.frame + 1) * 4096 / kFlashPeak
                                              : (kFlashFrames - f.frame) * 4096 / (kFlashFrames - kFlashPeak);
        const u32 buffer = g_packet_buffer_index & 1;
        for (u32 k = 0; k < kChainFlashRays; ++k) {
            const i32 a = f.rays[k] & 4095;
            // The low 12 bits of a ray are its angle, the three above its length, 10 to 38 in
            // steps of 4. The length is then scaled by the growth and by 1,408 / depth.
            const i32 len = ((10 + (f.rays[k] >> 12) * 4) * grow >> 12) * 1408 / depth;
            const i32 c = fixed_cos(a), s = fixed_sin(a);
            // The added 1 keeps even the shortest ray from having no width.
            const i32 w = len / 10 + 1;
            PacketG3& t = f.tris[buffer][k];
            t.xy0 = {i16(sp.x - s * w / 4096), i16(sp.y - c * w / 4096)};
            t.xy1 = {i16(sp.x + s * w / 4096), i16(sp.y + c * w / 4096)};
            // Minus for the sine, because y grows down on the screen.
            t.xy2 = {i16(sp.x + c * len / 4096), i16(sp.y - s * len / 4096)};
            ot_add_packet(&g_current_ot[1], &t);
        }
        ot_add_packet(&g_current_ot[1], f.mode[buffer]);
    }
}

constexpr auto& chain_hit_flash_run = slot_flash_run<ChainHitFlash, chain_flash_draw, kFlashFrames>;

}  // namespace

i32 chain_hit_flash_init(void* record) {
    auto& f = *static_cast<ChainHitFlash*>(record);
    f.frame = 0;
    // 15 random bits hold both angle and length, as chain_flash_draw takes them apart.
    for (u16& r : f.rays) r = u16(library_rand() & 0x7FFF);
    for (u32 buffer = 0; buffer < 2; ++buffer) {
        set_draw_mode_prim(f.mode[buffer], 0x20);
        for (PacketG3& t : f.tris[buffer]) {
            init_gouraud_triangle_packet(&t);
            set_packet_semi_transparent(&t, 1);
            // Both corners at the centre are bright and the tip is black, so each ray fades
            // outwards.
            t.r = kFlashCentre[0], t.g = kFlashCentre[1], t.b = kFlashCentre[2];
            set_rgb_bytes(&t.rgb1, kFlashCentre);
            const u8 dark[3] = {0, 0, 0};
            set_rgb_bytes(&t.rgb2, dark);
        }
    }
    f.effect.state = chain_hit_flash_run;
    return 1;
}

void chain_hit_flash_spawn(LockSlot* slot) { slot_flash_spawn<ChainHitFlash>(kEffectChainHitFlash, slot, nullptr); }
