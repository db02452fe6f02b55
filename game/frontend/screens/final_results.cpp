// The special mode's final results: the intro, then the end bonuses of a
// completed game and their tallies.
#include <algorithm>
#include "game/frontend/end_sequence.h"
#include "game/frontend/records.h"
#include "game/play/encroachment.h"
#include "game/play/player.h"
#include "game/runtime/display.h"
#include "game/runtime/draw2d/transition.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/pads.h"
#include "game/runtime/task.h"

namespace {

constexpr u32 kBonusMax = 1000000000;
constexpr i32 kIntroCompleted = 360, kIntroNotCompleted = 480;
constexpr i32 kIntroClosing = 50;
constexpr i32 kCurtainColumns = 52, kCurtainFrames = 28;
constexpr i32 kTallyFrames = 1200, kTallyAutoClose = 1110, kNoPressFrames = 180, kTallyClosing = 90;

struct LockRule {
    u32 mask;   // bits of the tally counted
    u32 cap;
    u32 rate;
};
// By ship type; ship type 2 counts its chain hits.
constexpr LockRule kLockRules[3] = {{0xFFFFFFFFu, 100000, 10000}, {0xFFFFFFFFu, 33333, 30000}, {0xFFFFu, 1000, 1000000}};

void clear_colour(u8 v) { g_clear_colour[0] = g_clear_colour[1] = g_clear_colour[2] = v; }

void intro(EndSequenceWork& w) {
    const i32 n = w.no_bonus ? kIntroNotCompleted : kIntroCompleted;
    // The last curtain of the 52 columns starts on frame 2 x 51 + 1 and
    // moves for 28 frames.
    const i32 curtains_end = 2 * (kCurtainColumns - 1) + 1 + kCurtainFrames;
    for (i32 f = 0; f < n; ++f) {
        if (f == n - kIntroClosing) {
            transition_start(1, kIntroClosing, 1);
            if (w.no_bonus) bgm_fade(48, 0);
        }
        if (f == curtains_end) {
            w.curtains_done = 1;
            clear_colour(0);
        }
        task_wait(1);
    }
    clear_colour(0);
}

void tallies(EndSequenceWork& w) {
    bool closing = false;
    i32 closing_frames = 0;
    for (w.frame = 0; w.frame < kTallyFrames; ++w.frame) {
        if (!closing && ((w.frame > kNoPressFrames && pad_port_buttons(1) != 0) || w.frame == kTallyAutoClose)) {
            closing = true;
            w.closing = 1;
            transition_start(1, kTallyClosing, 1);
            bgm_fade(kTallyClosing, 0);
        }
        if (closing && ++closing_frames > kTallyClosing) break;
        task_wait(1);
    }
}

}  // namespace

u32 final_bonuses_compute(EndSequenceWork* work, i32 gauge, i32 ship_type, u32 lock_tally, i8 lives) {
    EndSequenceWork& w = *work;
    // A gauge beyond its range pays as the range's end (a gauge above 100 %
    // would wrap the unsigned bonus to its largest value).
    const u32 g = u32(std::clamp(gauge, 0, kGaugeFull));
    const u32 p = g >> 16, f = g & 0xFFFF;
    w.encroachment_bonus = 10 * (10000 * (100 - p) - 10000 * f / 65536);
    const LockRule& rule = kLockRules[std::clamp(ship_type, 0, 2)];
    w.lock_count = std::min(lock_tally & rule.mask, rule.cap);
    w.lock_rate = rule.rate;
    w.lock_bonus = w.lock_count * w.lock_rate;
    w.lives = u16(i32(lives) + 1);
    w.lives_rate = 1000000;
    w.lives_bonus = u32(w.lives) * w.lives_rate;
    u32 sum = w.lives_bonus + w.lock_bonus;
    const bool wrapped1 = sum < w.lives_bonus;
    const u32 sum2 = sum + w.encroachment_bonus;
    if (wrapped1 || sum2 < sum || sum2 > kBonusMax) return w.bonus_sum = kBonusMax;
    return w.bonus_sum = sum2;
}

void final_results_screen(EndSequenceWork* work, i32) {
    EndSequenceWork& w = *work;
    PlayerRecord& p = g_players[0];
    w.no_bonus = g_ending_request == 0;
    w.ship = u8(p.ship_type);
    const u32 sum = final_bonuses_compute(&w, g_encroachment, p.ship_type, p.full_lock_count, p.lives);
    if (!w.no_bonus) {
        const i16 phase = g_phase;
        g_phase = -1;
        player_add_score(&p, i32(sum));
        profile_note_best_score();
        g_phase = phase;
    }
    w.total = p.score;
    task_wait(60);
    intro(w);
    if (!w.no_bonus) tallies(w);
    bgm_stop();
}
