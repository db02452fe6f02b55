/*
 * Turns scoring into g_rank, which rank_update writes from the base, the bias and the stage's
 * limits. Points gather in pending, join a burst, and raise the base only once the burst has gone
 * quiet. rank_stage_init has to run before a stage's updates, since it picks the mode and the
 * limits. The base is carried from stage to stage in g_rank_state and is read from the table only
 * at the first.
 */
#include "game/play/gauges/rank.h"
#include "game/play/weapons/ship2_weapons.h"

#include <algorithm>
#include <cmath>
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/records.h"
#include "game/runtime/stage_ids.h"

const RankRow g_rank_table[kRankRows] = {
    // Original mode, difficulty 0..3.
    {480, 2640}, {960, 2640}, {1440, 2640}, {1920, 2160},
    // Special mode.
    {320, 2240}, {640, 2560}, {960, 3120}, {1280, 2800},
};

const i16 g_rank_steps[kRankStepCount] = {16, 32, 56, 80, 108, 136, 168, 200, 236, 272};

RankState g_rank_state = {};

namespace {

constexpr u8 kTopDifficulty = 4;
constexpr u8 kBurstQuietFrames = 30;
constexpr u32 kBurstSmallest = 2500;
constexpr u32 kBurstLargest = 250000;

u32 saturating_add(u32 a, u32 b) { return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b; }

// The base step of a burst of `points` (2,500 and more).
i32 burst_step(u32 points) {
    if (points >= kBurstLargest) return g_rank_steps[kRankStepCount - 1];
    // Every 50 in the square root of the points is one step: 40,000 points give root 400, index 3
    // and step 80.
    const i32 root = i32(std::sqrt(double(4 * points)));  // exact: 4 x points < 2^20
    const i32 i = std::max(root / 100 - 1, 0);
    return g_rank_steps[i];
}

void follow_homing_volley(RankState& r) {
    const PlayerRecord& p = g_players[0];
    if (g_chain2_counter != 0) {
        r.tracked = (p.active && p.ship_type == 2) ? player_homing_tally(&p) : 0;
        if (r.tracked < r.last_mark) r.last_mark = r.tracked - r.tracked % kRankVolleyMark;
        // Credits at most one mark per call, so a big jump in the tally is spread over several
        // frames.
        if (r.tracked - r.last_mark >= kRankVolleyMark) {
            r.pending = saturating_add(r.pending, kRankVolleyPoints);
            r.last_mark += kRankVolleyMark;
        }
    } else if (r.tracked != 0) {
        // The rest of a finished volley counts 81 %.
        const u64 rest = (u64(r.tracked) * 81 - u64(r.last_mark) * 81) / 100;
        // With 600,000 tracked and the last mark at 500,000 this adds 81,000.
        r.pending = saturating_add(r.pending, u32(std::min<u64>(rest, 0xFFFFFFFFu)));
        r.tracked = 0;
        r.last_mark = 0;
    }
}

void settle_burst(RankState& r) {
    if (r.pending != 0) {
        r.accumulated = saturating_add(r.accumulated, r.pending);
        r.pending = 0;
        r.timer = 0;
        return;
    }
    // The 31st quiet frame in a row closes the burst; one below 2,500 points is then dropped
    // without effect.
    if (r.accumulated == 0 || ++r.timer <= kBurstQuietFrames) return;
    if (r.accumulated >= kBurstSmallest) r.base = u16(std::min<i32>(r.base + burst_step(r.accumulated), 0xFFFF));
    r.accumulated = 0;
    r.timer = 0;
}

}  // namespace

void rank_stage_init() {
    RankState& r = g_rank_state;
    r.mode = kRankOff;
    if (g_phase > 0) {
        g_rank = 64;
        return;
    }
    if (g_settings.difficulty == kTopDifficulty || g_end_flag != 0) {
        g_rank = 256;
        return;
    }
    r.mode = kRankRunning;
    r.pending = r.accumulated = r.tracked = r.last_mark = 0;
    r.timer = 0;
    const bool special = g_game_mode == kGameModeSpecial;
    const RankRow& row = g_rank_table[(special ? 4 : 0) + std::min<u8>(g_settings.difficulty, 3)];
    if (g_stage_id == kStage1) r.base = row.base;
    if (g_stage_id == kStage19) {
        r.mode = kRankBiasOnly;
        return;
    }
    if (g_stage_id > kStage10) return;  // the boss stages keep their area's floor and ceiling
    // Original mode, difficulty 1, area level 3: 960 + 2640 x 3 / 7 = 2091.
    r.ceiling = u16(row.base + row.growth * g_area_level / (special ? 7 : 5));
    if (r.ceiling < r.base) r.base = r.ceiling;
    // The base carried in becomes the floor, so neither deaths nor the bias can take the rank
    // below its value at entry.
    r.floor = r.base;
}

void rank_update() {
    RankState& r = g_rank_state;
    if (r.mode == kRankOff) return;
    if (r.mode == kRankRunning) {
        follow_homing_volley(r);
        settle_burst(r);
    }
    if (r.bias != 0 && (g_frame_counter & 63) == 0) r.bias += r.bias < 0 ? 1 : -1;
    // The upper end is never below the floor, as std::clamp requires. Floor 960, base 1200 and
    // bias -256 give 944, raised to 960, so g_rank is 60.
    const i32 value = std::clamp(r.base + r.bias, i32(r.floor), i32(std::max(r.floor, r.ceiling)));
    g_rank = u16(value >> 4);
}

void rank_points_add(i32 points) {
    if (points > 0) g_rank_state.pending = saturating_add(g_rank_state.pending, u32(points));
}

void rank_bias_add(i32 delta) {
    g_rank_state.bias = i16(std::clamp<i64>(i64(g_rank_state.bias) + delta, kRankBiasFloor, 0x7FFF));
}
