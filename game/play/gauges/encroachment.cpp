/*
 * Keeps a danger gauge as two values, a target that events push up or down and a shown value that
 * the per-frame update moves toward it. Enemy events update the tallies and pass the type's weight
 * through a factor looked up by tier and target percent. The update applies the rules for a full
 * gauge, which in the original mode set a stop flag that blocks further additions and movement
 * until encroachment_reset. Each percent is a cached copy, so code that changes a gauge value must
 * refresh its percent too, as the setters here do.
 */
#include "game/play/gauges/encroachment.h"

#include <algorithm>
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/waves.h"
#include "game/runtime/game_state.h"
#include "game/runtime/stage_ids.h"

namespace {

// Factor tables by tier, at 0, 10, ... 100 % (1,024 = x1).
constexpr u32 kAppearFactors[3][11] = {
    {870, 849, 819, 798, 768, 747, 716, 686, 665, 645, 624},
    {921, 901, 880, 860, 839, 819, 798, 778, 757, 737, 716},
    {1024, 1003, 983, 962, 942, 921, 901, 880, 860, 839, 819},
};
constexpr u32 kDestroyFactors[3][11] = {
    {1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024},
    {819, 819, 819, 819, 870, 1024, 1024, 1024, 1024, 1024, 1024},
    {819, 819, 819, 819, 870, 870, 870, 870, 921, 972, 1024},
};
// Rise-rate divisors by the shown percent.
constexpr u32 kRiseOriginal[11] = {180, 180, 180, 180, 180, 180, 180, 189, 198, 216, 270};
constexpr u32 kRiseSpecial[11] = {120, 120, 120, 120, 120, 120, 120, 126, 132, 144, 180};

constexpr i32 kRiseStepMax = 655360;  // 10 %
constexpr i32 kRiseStepMin = 6;
constexpr i32 kSpecialFullPenalty = -1000;
constexpr i16 kFinalAreaOriginal = 5;
constexpr i16 kFinalAreaSpecial = 7;
constexpr i16 kLastBossStage = 9;

// The two readings of g_game_mode (see the header).
bool original_rules() { return g_game_mode == kGameModeOriginal; }
bool special_scoring() { return g_game_mode == kGameModeSpecial; }

u16 percent(i32 v) { return u16(v / kGaugeOnePercent); }
u32 tier_index() { return std::min<u32>(g_encroachment_tier, 2); }

bool frozen() { return g_encroachment_control.stop || g_end_flag; }

// A weight scaled by a factor (1,024 = x1), in whole 256ths.
i32 scaled(u32 weight, i32 factor) { return i32(((i64(weight >> 8) * factor) / 1024) << 8); }

u32 weight_of(const EnemyRecord* e) { return enemy_type_column(e->type_id, 0); }

}  // namespace

i32 g_encroachment = 0;
u16 g_encroachment_percent = 0;
i32 g_encroachment_target = 0;
u16 g_encroachment_target_percent = 0;
u8 g_encroachment_tier = 0;
EncroachmentControl g_encroachment_control = {};
EnemyTallies g_enemy_tallies = {};

i32 piecewise_lookup(i32 value, const u32 table[11], i32 step) {
    if (step <= 0) return i32(table[0]);
    const i32 s = std::clamp(value / step, 0, 9);
    const i32 r = value % step;
    // Works in 32nds so that adding 16 rounds to the nearest unit. Value 25 with step 10 between
    // 983 and 962 is 972.5 and returns 973.
    const i64 a = i64(table[s]) << 5, b = i64(table[s + 1]) << 5;
    return i32(((r * (b - a)) / step + a + 16) >> 5);
}

u32 enemy_type_column(u32 id, i32 n) {
    const EnemyTypeEntry* row = enemy_type_row(id);
    return row && n == 0 ? row->weight : 0;
}

void encroachment_set(i32 value) {
    value = std::clamp(value, 0, kGaugeFull);
    g_encroachment = g_encroachment_target = value;
    g_encroachment_percent = g_encroachment_target_percent = percent(value);
}

void encroachment_target_add(i32 amount) {
    if (frozen()) return;
    // In the last areas the target no longer changes, except on the special mode's last boss
    // stage.
    if (!special_scoring() && g_area_level >= kFinalAreaOriginal) return;
    if (special_scoring() && g_area_level >= kFinalAreaSpecial && g_stage_id != kLastBossStage) return;
    // The target may pass 100 %, and that surplus has to be worked off before the shown gauge can
    // settle below full.
    g_encroachment_target = i32(std::clamp<i64>(i64(g_encroachment_target) + amount, 0, kGaugeTargetMax));
    g_encroachment_target_percent = percent(g_encroachment_target);
}

void encroachment_shown_add(i32 amount) {
    if (frozen()) return;
    g_encroachment = i32(std::clamp<i64>(i64(g_encroachment) + amount, 0, kGaugeFull));
    g_encroachment_percent = percent(g_encroachment);
}

void encroachment_add_direct(i32 amount) {
    encroachment_target_add(amount);
    if (frozen()) return;
    EncroachmentControl& c = g_encroachment_control;
    // Measured from the shown gauge, not from the target, and set even where the area rules
    // refused the change of target.
    c.direct_target = i32(std::clamp<i64>(i64(g_encroachment) + amount, 0, kGaugeFull));
    c.direct_flag = 1;
    c.direct_counter = 10;
}

void encroachment_raise(u32 weight) {
    i32 f = piecewise_lookup(g_encroachment_target_percent, kAppearFactors[tier_index()], 10);
    // The special mode triples the rise here and doubles the fall in encroachment_lower.
    if (special_scoring()) f = f * 300 / 100;
    encroachment_target_add(scaled(weight, f));
}

void encroachment_lower(u32 weight) {
    i32 f = piecewise_lookup(g_encroachment_target_percent, kDestroyFactors[tier_index()], 10);
    if (special_scoring()) f = f * 200 / 100;
    const i32 amount = -scaled(weight, f);
    // The shown gauge drops at once instead of waiting for the update, by the same amount as the
    // target, so the distance between them is kept unless a limit is hit.
    encroachment_shown_add(amount);
    encroachment_target_add(amount);
}

void encroachment_tier_update() {
    if (g_phase == -2) return;
    // Uses the shown percent, while the factor lookups use the target percent.
    const u16 p = g_encroachment_percent;
    if (original_rules()) g_encroachment_tier = p < 20 ? 2 : p < 40 ? 1 : 0;
    else g_encroachment_tier = p < 30 ? 2 : p < 70 ? 1 : 0;
}

void encroachment_reset() {
    EncroachmentControl& c = g_encroachment_control;
    c = {};
    // Copied before the update below, so that its test for a change from 0 to 1 cannot fire on a
    // value left from earlier.
    c.last_stage_end_state = g_stage_end_state;
    g_enemy_tallies = {};
    g_end_flag = 0;
    if (original_rules()) {
        encroachment_set(kGaugeFull / 2);
        g_encroachment_tier = 0;
    } else {
        encroachment_set(0);
        g_encroachment_tier = 2;
    }
    encroachment_update();
}

void encroachment_update() {
    EncroachmentControl& c = g_encroachment_control;
    bool active = !g_end_flag && !c.stop;
    bool moves = active;
    if (original_rules()) {
        if (g_stage_end_state != 0) moves = false;
    } else {
        if (g_stage_end_state < 0) active = moves = false;
        // When the stage end state goes from 0 to 1 the target is set to the shown value, so a
        // rise still pending is dropped.
        if (c.last_stage_end_state == 0 && g_stage_end_state == 1) encroachment_set(g_encroachment);
        if (g_stage_id == kStage8) moves = false;
    }
    if (moves) {
        i32 goal = g_encroachment_target;
        if (special_scoring() && c.direct_flag) {
            c.direct_counter = i16(c.direct_counter - 1);
            goal = c.direct_target;
            // The counter starts at 10 and the flag clears once it is below 0, so the direct goal
            // steers 11 updates, the clearing one included.
            if (c.direct_counter < 0) c.direct_flag = 0;
        }
        if (goal <= g_encroachment) {
            // Falls by a tenth of the distance each frame. Below 10 units the division gives 0, so
            // the rest is taken in one step and the goal is reached exactly.
            i32 step = (goal - g_encroachment) / 10;
            if (step == 0) step = goal - g_encroachment;
            g_encroachment += step;
        } else {
            const i32 d = std::min(goal - g_encroachment, kRiseStepMax);
            const u32* rates = original_rules() ? kRiseOriginal : kRiseSpecial;
            // With 10 % or more to go and divisor 180 the step is 3640, about 18 frames for each
            // percent. Close to the goal the quotient becomes 0 and the minimum step takes over,
            // with the limit below preventing an overshoot.
            i32 step = d / piecewise_lookup(g_encroachment_percent, rates, 10);
            if (step <= 0) step = kRiseStepMin;
            g_encroachment = std::min(g_encroachment + step, goal);
        }
        if (g_encroachment < 0) g_encroachment = 0;
        if (g_encroachment >= kGaugeFull) {
            if (!special_scoring()) {
                if (g_phase == -1 && g_area_level != kFinalAreaOriginal) {
                    g_end_flag = 1;
                    player_release_all_locks(&g_players[0]);
                }
                // With this set, later updates skip the movement, so the full-gauge branch runs
                // only once.
                c.stop = 1;
            } else if (g_stage_end_state == 0 && (g_area_level < kFinalAreaSpecial ||
                                                  (g_area_level == kFinalAreaSpecial && g_stage_id == kLastBossStage))) {
                player_add_score(&g_players[0], kSpecialFullPenalty);
            }
            g_encroachment = kGaugeFull;
        }
    }
    g_encroachment_percent = percent(g_encroachment);
    c.last_stage_end_state = g_stage_end_state;
}

void enemy_appeared(EnemyRecord* e) {
    ++g_enemy_tallies.appeared;
    encroachment_raise(weight_of(e));
    enemy_group_count_appeared(e->group_id);
}

void enemy_destroyed_by_shot(EnemyRecord* e, u8 kill_bits, u32) {
    // The gauge and the overall count react to every kill; only bits 0 and 2 credit it to shots.
    if (kill_bits & 5) ++g_enemy_tallies.destroyed_by_shots;
    ++g_enemy_tallies.destroyed;
    encroachment_lower(weight_of(e));
    enemy_group_count_destroyed(e->group_id);
}

void enemy_destroyed_by_lock(EnemyRecord* e, u8 kill_bits, u32) {
    // Needs bit 2 without bit 5: 0x04 is credited to locks, 0x24 only to the overall count.
    if ((kill_bits & 0x04) && !(kill_bits & 0x20)) ++g_enemy_tallies.destroyed_by_locks;
    ++g_enemy_tallies.destroyed;
    encroachment_lower(weight_of(e));
    enemy_group_count_destroyed(e->group_id);
}

void enemy_escaped(EnemyRecord* e) {
    ++g_enemy_tallies.escaped;
    enemy_group_count_escaped(e->group_id);
}

// Unlike enemy_escaped, this lowers the gauge as a kill would and leaves the group's count alone.
void enemy_escaped_gauge(EnemyRecord* e) {
    ++g_enemy_tallies.escaped;
    encroachment_lower(weight_of(e));
}

// Changes the gauge only; neither the stage's nor the group's tallies move.
void enemy_gauge_lower(EnemyRecord* e) { encroachment_lower(weight_of(e)); }
