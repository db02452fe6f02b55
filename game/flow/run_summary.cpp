/*
 * Keeps a running record of the current game and turns it into one line of text on request. The
 * game flow reports events as they happen, and each report updates g_run_summary; scores, kills
 * and boss counts are instead read from the game's own globals when needed. A game's begin call
 * must come first, because it takes the baselines that later boss figures are measured against.
 * Once an end is recorded, the figures are frozen until the next game begins.
 */
#include "game/flow/run_summary.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include "game/bosses/boss_framework.h"
#include "game/bosses/giant/giant_object.h"
#include "game/frontend/records.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"

RunSummary g_run_summary;

namespace {

// The game's figures as they stand now.
void take_figures(RunSummary& s) {
    // Only player 1's record is read. The larger of the two scores is kept below, so a score
    // already cleared when the game ends does not replace the one last seen in play.
    const PlayerRecord& p = g_players[0];
    const RecordKeeping& k = g_record_keeping;
    s.mode = g_game_mode;
    s.ship = p.ship_type;
    s.score = std::max(p.score, s.score_in_play);
    s.kills = g_enemy_tallies.destroyed;
    s.enemies = g_enemy_tallies.appeared;
    s.boss_class = g_boss_class_shot_down - s.boss_class_before;
    std::copy(k.profile.name, k.profile.name + 3, s.name);
}

// A boss shot down since the last look belongs to the stage last entered.
void take_bosses(RunSummary& s) {
    // Compares counters instead of receiving an event, so each look adds at most one entry. The
    // count is marked as seen even when the list is full, and later bosses are then left out of
    // it.
    if (g_bosses_shot_down == s.bosses_seen) return;
    s.bosses_seen = g_bosses_shot_down;
    if (s.boss_count < RunSummary::kBossStages) s.boss_stages[s.boss_count++] = i16(s.last_stage);
}

const char* end_text(GameEnd end) {
    switch (end) {
        case GameEnd::Over: return "over";
        case GameEnd::Finished: return "finished";
        case GameEnd::Special: return "special";
        default: return "playing";
    }
}

}  // namespace

void run_summary_game_begun() {
    RunSummary& s = g_run_summary;
    // The right side is built before the assignment, so the old games count survives while every
    // other field returns to its default. present_in_play starts at 1, which keeps the first frame
    // of play from counting as a continue.
    s = RunSummary{.games = s.games + 1};
    s.bosses_seen = g_bosses_shot_down;
    s.boss_class_before = g_boss_class_shot_down;
}

void run_summary_stage_begun(i32 stage) {
    // Must run before last_stage changes: a boss shot down in stage 12 is noticed here when the
    // next stage begins, and still has to be filed under 12.
    take_bosses(g_run_summary);
    g_run_summary.stages += 1;
    g_run_summary.last_stage = stage;
}

void run_summary_play_frame() {
    RunSummary& s = g_run_summary;
    if (s.games == 0 || s.end != GameEnd::Playing) return;
    const PlayerRecord& p = g_players[0];
    if (p.present) {
        // Counts the change from absent to present, not the frames present.
        if (!s.present_in_play) s.continues += 1;
        s.score_in_play = p.score;
    }
    s.present_in_play = p.present ? 1 : 0;
}

void run_summary_results_shown() { g_run_summary.results += 1; }

void run_summary_ending_shown(i32 kind, bool whole) {
    RunSummary& s = g_run_summary;
    if (s.games == 0 || s.end != GameEnd::Playing) return;
    s.ending = i8(kind);
    s.ending_whole = whole ? 1 : 0;
}

void run_summary_game_ended(GameEnd end) {
    RunSummary& s = g_run_summary;
    if (s.games == 0 || s.end != GameEnd::Playing) return;
    take_figures(s);
    take_bosses(s);
    // Set after the figures are taken; from here on a second end report returns early.
    s.end = end;
    const RecordKeeping& k = g_record_keeping;
    // The smallest place is the best one, and 0xFF for no place loses to any real place.
    s.place = *std::min_element(std::begin(k.ranking_place), std::end(k.ranking_place));
}

void run_summary_screen(char* out, u32 size) {
    if (g_stage_running)
        std::snprintf(out, size, "%sstage-%d%s", g_phase == -1 ? "" : "demo-", g_stage_id, g_boss_timer >= 0 ? "-boss" : "");
    else if (g_continue_active)
        std::snprintf(out, size, "continue");
    else if (g_select_running)
        std::snprintf(out, size, "select");
    else
        std::snprintf(out, size, "%s", g_phase == -1 ? "between-stages" : "front-end");
}

std::string run_summary_line() {
    // Works on a copy, so asking for the line during a game leaves the live record untouched.
    RunSummary s = g_run_summary;
    if (s.games == 0) return "vanterrow: games=0";
    if (s.end == GameEnd::Playing) {
        take_figures(s);
        take_bosses(s);
    }
    char place[8] = "-";
    // Places are stored from 0 and printed from 1: a stored 3 prints as 4.
    if (s.place < kRankingPlaces) std::snprintf(place, sizeof place, "%u", s.place + 1u);
    char name[4] = "---";
    if (s.name[0] | s.name[1] | s.name[2])
        for (int i = 0; i < 3; ++i) name[i] = s.name[i] >= 0x21 && s.name[i] <= 0x7E ? char(s.name[i]) : '_';
    static constexpr const char* kEndings[] = {"final", "slideshow", "sprites"};
    char ending[24] = "-";
    if (s.ending >= 0 && s.ending < i8(std::size(kEndings)))
        std::snprintf(ending, sizeof ending, "%s%s", kEndings[s.ending], s.ending_whole ? "" : "-skipped");
    char bosses[8 * RunSummary::kBossStages] = "-";
    for (u32 i = 0, at = 0; i < s.boss_count && at < sizeof bosses; ++i)
        at += u32(std::snprintf(bosses + at, sizeof bosses - at, &",%d"[i == 0], s.boss_stages[i]));
    char line[320];
    std::snprintf(line, sizeof line,
                  "vanterrow: games=%u end=%s mode=%s ship=%d stages=%u last_stage=%d score=%u kills=%u "
                  "enemies=%u continues=%u bosses=%s boss_class=%u results=%u ending=%s place=%s name=%s",
                  s.games, end_text(s.end), s.mode == kGameModeSpecial ? "special" : "original", s.ship + 1,
                  s.stages, s.last_stage, s.score, s.kills, s.enemies, s.continues, bosses, s.boss_class, s.results,
                  ending, place, name);
    return line;
}
