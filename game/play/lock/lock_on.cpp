/*
 * Tracks what player 1 can lock on to, the lock slots themselves and the blasts of the special
 * attack. Per frame, target_update projects a target, gathers blast and beam damage and then tries
 * to lock it; the owner compares damage with hit points and calls target_award_score for a kill.
 * Slots sit in a fixed array and are also linked from oldest to newest lock, so state, links and
 * weapon pointers must change together. Blasts are collected in g_special_blasts, which both the
 * target and the point tests read.
 */
#include "game/play/lock/lock_on.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/effects/score_popups.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/gauges/rank.h"
#include "game/play/play_hooks.h"
#include "game/play/player/player.h"
#include "game/play/weapons/large_effects.h"
#include "game/render/projection.h"
#include "game/runtime/game_state.h"
#include "game/runtime/sound_effects.h"

namespace {

constexpr i32 kLargeHitPoints = 512;
constexpr i16 kStageEndScreen = -32768;
constexpr i32 kEndOfGameDamage = 64;
constexpr u8 kChainSpecial = 0;
constexpr u8 kChainFullLockLaser = 17;
constexpr u8 kChainFullLockBeam = 18;
constexpr i32 kSpecialMultiplier = 16;
constexpr i32 kKillGauge = 2048;
constexpr i32 kScreenRadiusScale = 1408;
// The screen area in which blasts are tested.
constexpr i32 kBlastLeft = -172, kBlastRight = 171, kBlastTop = -124, kBlastBottom = 175;

PlayerRecord& player1() { return g_players[0]; }

// The chained laser of ship type 1 keeps its own lock count while it flies.
bool chain_flying(const PlayerRecord& p) { return p.ship_type == 1 && p.ship1.chain.state != 0; }

bool in_blast_area(i32 x, i32 y) { return kBlastLeft <= x && x <= kBlastRight && kBlastTop <= y && y <= kBlastBottom; }

// The position projected through the eye matrix: false on a projection
// error; the full screen depth in *depth.
bool project_eye(const i32 position[3], ScreenPoint* out, i32* depth) {
    // The depth is left in a global by the projection, so it must be read before another point is
    // projected.
    if (project_point(out, 0, position, 0) < 0) return false;
    *depth = g_depth_queue.SZ3;
    return true;
}

// Visits slots in memory order, free ones included, so callbacks check the state themselves and
// may unlink the slot they are given.
template <class F>
void for_each_slot(PlayerRecord& p, F f) {
    const i32 n = lock_slot_area_count(&p);
    for (i32 i = 0; i < n; ++i) f(lock_slot_at(&p, i));
}

// Blocks a second lock only while the first is still animating; after that the same target can be
// locked again.
bool locking_on(const PlayerRecord& p, const LockTarget* t) {
    for (const LockSlot* s = p.lock_tail.get(); s; s = s->prev.get())
        if (s->target == t && s->state == kSlotLocking) return true;
    return false;
}

bool in_sight(const PlayerRecord& p, const LockTarget& t) {
    // With sight_right = 100 and sight_width = 40, screen_x from 61 to 100 is inside. A width of 0
    // lets nothing in, which lock_dummy_target_on uses to stop locking.
    const i16 dx = i16(p.sight_right - t.screen_x);
    const i16 dy = i16(p.sight_lower - t.screen_y);
    return 0 <= dx && dx < p.sight_width && 0 <= dy && dy < p.sight_height;
}

void request_lock(PlayerRecord& p, LockTarget* t) {
    if (p.attack.running || p.lock_disabled) return;
    const bool chain = chain_flying(p);
    const u8 count = chain ? p.ship1.chain.lock_count : p.lock_count;
    if (count >= p.lock_limit) return;
    if (!in_sight(p, *t)) return;
    // Sets aside kLockHitPoints for each lock already held and refuses when the rest falls below
    // zero. A result of exactly 0 passes, so an undamaged target with 0 hit points still gets its
    // first lock.
    if (i64(t->hit_points) - i64(kLockHitPoints) * target_lock_count(t) - t->damage < 0) return;
    if (locking_on(p, t)) return;
    // Counted at once so that targets updated later in the frame see the limit. draw_lock_markers
    // recounts lock_count, but leaves a flying chain's count alone.
    if (chain) ++p.ship1.chain.lock_count;
    else ++p.lock_count;
    lock_slot_acquire(&p, t);
}

// Ships 0 and 1 look the factor up, holding long chains at the last entry; for other ships the
// chain is the factor. Chain 5 gives 32 for ship 0, 24 for ship 1 and 5 for ship 2.
i32 multiplier(i32 ship, u8 chain) {
    if (ship == 0) return g_chain_multipliers_ship0[std::min<u32>(chain, 8)];
    if (ship == 1) return g_chain_multipliers_ship1[std::min<u32>(chain, 16)];
    return chain;
}

i32 gauge_change(i32 ship, u8 chain) {
    if (ship == 0) return chain == 0 ? 0 : g_chain_gauge_ship0[std::min<u32>(chain, 8)];
    if (ship == 1) return chain == 0 ? 0 : g_chain_gauge_ship1[std::min<u32>(chain, 16)];
    // Chain 1 reads entry 0 and chain 16 entry 15. Adding 15 instead of subtracting 1 keeps chain
    // 0 from giving a negative index; it wraps to entry 15.
    return g_chain_gauge_ship2[(chain + 15) % 16];
}

void popup(i32 points, const LockTarget* t) {
    const LongVector at{t->x, t->y, t->z};
    score_popup_add(0, points, &at, 0);
}

void blast_add(const i16 centre[2], u8 shape, i32 r2, i32 outer2, u32 damage, u8 owner) {
    SpecialBlasts& b = g_special_blasts;
    // A full list drops further blasts without telling the caller.
    if (b.count >= kSpecialBlastMax) return;
    b.entries[b.count++] = {owner, shape, centre[0], centre[1], r2, outer2, damage};
}

// Clamped because screen coordinates can be as low as -32768: two differences of 32,768 already
// sum to 2^31, one more than an i32 holds.
i32 squared_distance(i32 dx, i32 dy) { return i32(std::min<i64>(i64(dx) * dx + i64(dy) * dy, 0x7FFFFFFF)); }

}  // namespace

// Top-left texture cells of the 24 x 24 markers, one row per ship type; draw_marker indexes a row
// with half the marker frame.
const MarkerCell g_marker_frames[3][9] = {
    {{0, 24}, {24, 24}, {48, 24}, {72, 24}, {96, 24}, {0, 48}, {24, 48}, {48, 48}, {72, 48}},
    {{120, 24}, {144, 24}, {168, 24}, {192, 24}, {216, 24}, {120, 48}, {144, 48}, {168, 48}, {192, 48}},
    {{0, 72}, {24, 72}, {48, 72}, {72, 72}, {96, 72}, {0, 96}, {24, 96}, {48, 96}, {72, 96}},
};

const u16 g_chain_multipliers_ship0[9] = {64, 2, 4, 8, 16, 32, 64, 128, 256};
const u16 g_chain_multipliers_ship1[17] = {64, 2, 4, 8, 16, 24, 32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256};
const i32 g_chain_gauge_ship0[9] = {0, -771, -1542, -3084, -6168, -12336, -24672, -49344, -98689};
const i32 g_chain_gauge_ship1[17] = {0,      -401,   -1204,  -2409,  -4015,  -6023,  -8432,  -11243, -14456,
                                     -18070, -22086, -26503, -31322, -36542, -42164, -48188, -54613};
const i32 g_chain_gauge_ship2[16] = {-220,   -440,   -880,   -1760,  -3521,  -5282,  -7043,  -10564,
                                     -14086, -17608, -21129, -24651, -28173, -35216, -42259, -49303};

SpecialBlasts g_special_blasts = {};
u16 g_lock_sequence = 0;
u8 g_lock_dummy_mode = 0;
LockSlot g_lock_dummy_slot = {};
LockTarget g_lock_dummy_target = {};
u16 g_special_tally = 0;

LockSlot* lock_slot_at(const PlayerRecord* player, i32 n) {
    // The stride is in bytes, so slots may sit inside larger records.
    return reinterpret_cast<LockSlot*>(reinterpret_cast<u8*>(player->slot_first.get()) + n * player->slot_stride);
}

i32 lock_slot_area_count(const PlayerRecord* player) {
    if (!player->slot_first || player->slot_stride <= 0) return 0;
    const auto* first = reinterpret_cast<const u8*>(player->slot_first.get());
    const auto* last = reinterpret_cast<const u8*>(player->slot_last.get());
    // slot_last points at the last slot, not past it, hence the + 1: a distance of 700 bytes with
    // a stride of 100 means 8 slots.
    return i32((last - first) / player->slot_stride) + 1;
}

// ---- Targets -----------------------------------------------------------------------

void target_init(LockTarget* target, const LongVector* source, i32 hit_points, u16 radius) {
    target->source = addr32(source);
    target->hit_points = hit_points;
    target->radius = radius;
    target->damage = 0;
    target->screen_x = target->screen_y = 0;
    target->flags = hit_points >= kLargeHitPoints ? kTargetLarge : 0;
    target->frame_flags = 0;
    target->chain = 1;
}

void target_update(LockTarget* t) {
    if (g_end_flag > 0 && g_game_mode == kGameModeOriginal) {
        t->damage = kEndOfGameDamage;
        // 4 is the killer bit of player index 0, so a target destroyed this way can be scored as
        // an ordinary chain 1 kill.
        t->frame_flags = 4;
        t->chain = 1;
        return;
    }
    if (g_stage_end_state != 0) {
        t->screen_x = t->screen_y = kStageEndScreen;
        target_release_locks(t);
        return;
    }
    // Damage lasts for one frame: what the owner has not taken off its hit points before the next
    // update is lost.
    t->frame_flags = 0;
    t->damage = 0;
    const i32* source = from32<const i32>(t->source);
    i32 position[3] = {source[0], source[1], source[2]};
    if (t->flags & kTargetCameraRelative) world_to_camera(position, source);
    t->x = position[0];
    t->y = position[1];
    t->z = position[2];

    ScreenPoint sp{};
    i32 depth = 0;
    // A target that cannot be projected has no screen position to aim at, so its locks go too.
    if (!project_eye(position, &sp, &depth)) {
        t->screen_x = t->screen_y = kTargetOffScreen;
        target_release_locks(t);
        return;
    }
    t->screen_x = sp.x;
    t->screen_y = sp.y;
    // A projection that passed lies at least half the projection distance
    // away; the guard keeps a bad distance from dividing by zero.
    const i32 r = depth > 0 ? t->radius * kScreenRadiusScale / depth : 0;

    // r is the radius in pixels: 64 at a depth of 1,024 gives 64 x 1408 / 1024 = 88. Blasts come
    // before the beams on purpose of order: the first hit with a kind fixes the chain, so a
    // special hit keeps its credit when a beam also strikes.
    if (g_special_owner) special_blast_hits(t, r * r);
    PlayerRecord& p = player1();
    i32 circles[2] = {0, 0};
    damage_circles_at(t, circles);
    if (circles[0] != 0 && p.attack.beam_running) target_add_damage(t, 0, circles[0], kChainFullLockLaser, 1);
    if (!p.active) return;
    if (p.attack.beam_running) full_lock_beams_test(&p, t);
    // Locking comes last so that the damage gathered above counts against the hit points left for
    // a lock.
    request_lock(p, t);
}

void target_release_locks(LockTarget* target) {
    PlayerRecord& p = player1();
    if (!p.active) return;
    for_each_slot(p, [&](LockSlot* s) {
        if (s->state != kSlotFree && s->target.get() == target) {
            // Detach first: it does nothing once the slot's weapon is 0, and unlinking clears that
            // field.
            lock_weapon_detach(s);
            lock_slot_unlink(&p, s);
        }
    });
}

i32 target_lock_count(const LockTarget* target) {
    PlayerRecord& p = player1();
    if (!p.active) return 0;
    i32 n = 0;
    for_each_slot(p, [&](LockSlot* s) { n += s->state != kSlotFree && s->target == target; });
    return n;
}

// Adds damage and records who gets the credit. The target counts as alive until damage exceeds its
// hit points: with 10, hits of 4 and 6 leave 0 and the next hit still takes over the killer bits;
// later ones just add damage. The first hit of kind 1 or 2 fixes the chain, and hits after it can
// change the killer but not the chain.
void target_add_damage(LockTarget* t, i32 player_index, i32 damage, u8 chain, i32 kind) {
    const bool alive = i64(t->hit_points) - t->damage >= 0;
    t->damage += damage;
    if (!alive) return;
    t->frame_flags = u8((t->frame_flags & ~kTargetKillerMask) | ((4 << player_index) & kTargetKillerMask));
    if (t->frame_flags & kTargetKindLocked) return;
    if (kind == 1) t->frame_flags |= kTargetKindLocked;
    else if (kind == 2) t->frame_flags |= kTargetKindLocked | kTargetKind2;
    t->chain = chain;
}

// Without a killer bit nothing is scored. Special kills pay 16 times the base, full-lock kills pay
// the base and add to the attack's totals, and ordinary kills use the chain unless the target is
// large. For ship 0, base 100 and chain 3 give 800 points and a gauge change of -3084, shifted
// left by the game mode. The points returned are the ones added to the score.
u32 target_award_score(LockTarget* t, u32 base) {
    if (!(t->frame_flags & kTargetKillerMask)) return 0;
    PlayerRecord& p = player1();
    u32 points = base;
    if (t->frame_flags & kTargetKindLocked) {
        if (t->chain == kChainSpecial) {
            points = base * kSpecialMultiplier;
            g_special_score += i32(points);
            popup(i32(points), t);
        } else if (t->chain == kChainFullLockLaser || t->chain == kChainFullLockBeam) {
            p.attack.kills = u8(std::min(p.attack.kills + 1, 255));
            p.attack.collected += base;
        }
    } else {
        const i32 ship = std::clamp<i32>(p.ship_type, 0, 2);
        if (!(t->flags & kTargetLarge)) {
            points = u32(multiplier(ship, t->chain)) * base;
            encroachment_target_add(gauge_change(ship, t->chain) << g_game_mode);
            popup(i32(points), t);
        }
        if (ship == 0) rank_points_add(i32(points));
        else if (ship == 1) p.ship1.chain.kill_tally += i32(points);
        else p.ship2.kill_tally += points;
    }
    player_add_score(&p, i32(points));
    special_gauge_add(&p, kKillGauge);
    return points;
}

i32 target_hit_by_special(const LockTarget* target) {
    // chain is a plain count unless kTargetKindLocked is set, so the flag has to be tested before
    // 0 or 18 can be read as a special code.
    return (target->frame_flags & kTargetKindLocked) &&
                   (target->chain == kChainSpecial || target->chain == kChainFullLockBeam)
               ? 1
               : 0;
}

void special_tally_add(u32, i32 kind) {
    if (kind == 1) ++g_special_tally;
}

// ---- Slots -------------------------------------------------------------------------

void lock_slot_acquire(PlayerRecord* p, LockTarget* target) {
    LockSlot* slot = nullptr;
    const i32 n = lock_slot_area_count(p);
    // Takes the first free slot in memory. If there is none the request ends here, without sound
    // or state change.
    for (i32 i = 0; i < n && !slot; ++i)
        if (lock_slot_at(p, i)->state == kSlotFree) slot = lock_slot_at(p, i);
    if (!slot) return;
    se_play(1, 0);
    slot->lock_time = kLockTime;
    slot->target = target;
    slot->state = kSlotLocking;
    slot->weapon = 0;
    // Appended at the tail, so the list runs from oldest to newest lock whichever array position
    // was free.
    slot->prev = p->lock_tail;
    slot->next = nullptr;
    if (p->lock_tail) p->lock_tail->next = slot;
    else p->lock_head = slot;
    p->lock_tail = slot;
    slot->sequence = ++g_lock_sequence;
    if (p->ship_type == 1) {
        slot->burn_countdown = 11;
        // While the chain flies a new lock is armed at once, which also keeps draw_lock_markers
        // from timing it out.
        if (p->ship1.chain.state != 0) slot->weapon = u8(p->index + 1);
    }
}

void lock_slot_unlink(PlayerRecord* p, LockSlot* s) {
    // A free slot has null links, so unlinking it again would set both head and tail to null and
    // lose the whole list. The dummy slot is never linked in and would do the same.
    if (s == &g_lock_dummy_slot || s->state == kSlotFree) return;
    if (s->prev) s->prev->next = s->next;
    else p->lock_head = s->next;
    if (s->next) s->next->prev = s->prev;
    else p->lock_tail = s->prev;
    s->prev = s->next = nullptr;
    s->state = kSlotFree;
    s->weapon = 0;
}

// Frees the slots without detaching weapons, unlike player_release_all_locks, so homing weapons
// keep their slot pointers.
void lock_slots_clear(PlayerRecord* p) {
    for_each_slot(*p, [](LockSlot* s) {
        s->state = kSlotFree;
        s->weapon = 0;
        s->prev = s->next = nullptr;
    });
    p->lock_head = p->lock_tail = nullptr;
}

void player_release_all_locks(PlayerRecord* p) {
    if (!p->active) return;
    for_each_slot(*p, [](LockSlot* s) {
        if (s->state == kSlotFree) return;
        lock_weapon_detach(s);
        s->state = kSlotFree;
        s->weapon = 0;
        s->prev = s->next = nullptr;
    });
    // Single unlinks are not needed because the whole list is dropped here. lock_count is left for
    // draw_lock_markers to recount.
    p->lock_head = p->lock_tail = nullptr;
}

// Slots are reused, so a laser or missile that kept its pointer could end up following another
// target's lock. Both its slot and target are cleared; the slot's own weapon field is left to the
// caller. Ship 1 has no such pointers to clear here.
void lock_weapon_detach(LockSlot* slot) {
    PlayerRecord& p = player1();
    if (!slot->weapon || !p.active) return;
    if (p.ship_type == 0) {
        for (HomingLaser& l : p.ship0.lasers)
            if (l.state && l.slot.get() == slot) l.slot = nullptr, l.target = nullptr;
    } else if (p.ship_type == 2) {
        for (Missile& m : p.ship2.missiles)
            if (m.state && m.slot.get() == slot) m.slot = nullptr, m.target = nullptr;
    }
}

// Offers a stand-alone slot and target outside the player's slot area and list. The huge hit point
// value keeps it alive, and the empty sight rectangle stops request_lock from adding real locks
// beside it.
void lock_dummy_target_on() {
    g_lock_dummy_mode = 1;
    LockSlot& s = g_lock_dummy_slot;
    s.state = kSlotLocking;
    s.chain = 1;
    s.target = &g_lock_dummy_target;
    s.sequence = ++g_lock_sequence;
    LockTarget& t = g_lock_dummy_target;
    t.flags = kTargetLarge;
    t.frame_flags = 0;
    t.z = 0;
    t.hit_points = 0x7FFFFFFF;
    PlayerRecord& p = player1();
    if (p.active) {
        p.sight_right = p.sight_lower = 32767;
        p.sight_width = p.sight_height = 0;
        player_release_all_locks(&p);
    }
}

// The sight rectangle is not restored here, so it stays empty until other code sets it.
void lock_dummy_target_off() {
    g_lock_dummy_mode = 0;
    g_lock_dummy_slot.state = kSlotFree;
}

// ---- Special blasts ----------------------------------------------------------------

void special_blast_add_circle(const i16 centre[2], i32 radius2, u32 damage, u8 owner) {
    blast_add(centre, 0, radius2, 0, damage, owner);
}

void special_blast_add_ring(const i16 centre[2], i32 inner2, i32 outer2, u32 damage, u8 owner) {
    blast_add(centre, 1, inner2, outer2, damage, owner);
}

void special_blast_hits(LockTarget* t, i32 radius2) {
    const SpecialBlasts& b = g_special_blasts;
    if (b.count == 0 || !in_blast_area(t->screen_x, t->screen_y)) return;
    i64 sums[2] = {0, 0};
    for (u32 i = 0; i < b.count; ++i) {
        const SpecialBlast& e = b.entries[i];
        const i64 d2 = squared_distance(t->screen_x - e.x, t->screen_y - e.y);
        // Circles add the squared radii: a blast of 30 and a target of 40 give 900 + 1600 = 2500,
        // so the centres must be less than 50 pixels apart, not 70. Rings ignore the target's size
        // and need the centre strictly between both radii.
        const bool hit = e.shape == 0 ? d2 < i64(e.radius2) + radius2 : (e.radius2 < d2 && d2 < e.outer2);
        if (hit) sums[e.owner & 1] += e.damage;
    }
    for (i32 owner = 0; owner < 2; ++owner) {
        if (sums[owner] == 0) continue;
        // Large targets take double damage. The sum is 64-bit and clamped, so many strong blasts
        // cannot wrap to a negative value.
        const i64 d = (t->flags & kTargetLarge) ? 2 * sums[owner] : sums[owner];
        target_add_damage(t, owner, i32(std::min<i64>(d, 0x7FFFFFFF)), kChainSpecial, 2);
    }
}

i32 special_point_hit(const LongVector* position) {
    const SpecialBlasts& b = g_special_blasts;
    if (b.count == 0) return 0;
    const i32 p[3] = {position->x, position->y, position->z};
    ScreenPoint sp{};
    i32 depth = 0;
    if (!project_eye(p, &sp, &depth) || !in_blast_area(sp.x, sp.y)) return 0;
    for (u32 i = 0; i < b.count; ++i) {
        const SpecialBlast& e = b.entries[i];
        // The first blast that covers the point decides the answer, 1 for owner 0 and 2 for owner
        // 1, even if later blasts overlap it.
        if (e.radius2 > squared_distance(sp.x - e.x, sp.y - e.y)) return 1 + e.owner;
    }
    return 0;
}
