// Each game mode's rules, played through the root flow (flow_game.h): the
// lives a game starts with, the continue after the last life, the gauge's
// rise per enemy and fall per kill, what a full gauge does, and the
// ranking's entry rule at the last place; and the attract loop's demo
// plays, which fly by the original mode's rules outside a game. One table
// per rule, a row per mode or setting; a failure names its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>
#include "game/flow/overlays.h"
#include "game/flow/run_summary.h"
#include "game/frontend/attract.h"
#include "game/frontend/end_sequence.h"
#include "game/frontend/entry.h"
#include "game/frontend/mode_menu.h"
#include "game/frontend/ranking_display.h"
#include "game/frontend/records.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/play/player/player_control.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/object_pool.h"
#include "game/runtime/game_state.h"
#include "game/runtime/records.h"
#include "game/runtime/stage_ids.h"
#include "tests/game/flow/fakes.h"
#include "tests/game/flow/flow_game.h"

namespace {

using flow_test::g_fakes;
using flow_test::logged;

// ---- A fixture enemy of known weight ------------------------------------------------

// A lockable enemy that appears on its first run and dies when the test
// says so: by a shot, or by the lock weapon whose hit the test recorded on
// its target (target_add_damage) as the weapon step does.
enum GaugeKill : u8 { kAlive = 0, kByShot = 1, kByLock = 2 };

struct GaugeEnemy {
    EnemyRecord enemy;
    LockTarget target;
    u8 kill;
};

// The gauge around the last kill, taken inside the dying enemy's run.
struct KillSeen {
    i32 shown_before, target_before, shown_after, target_after;
} g_kill;

constexpr u32 kGaugeEnemy = kStageTypeBase;
constexpr u32 kEnemyWeight = 65536;  // 1 %
constexpr u32 kEnemyBase = 100;      // score before the chain's multiplier

i32 gauge_enemy_live(void* record) {
    auto& e = *static_cast<GaugeEnemy*>(record);
    if (e.kill == kAlive) {
        target_update(&e.target);
        return 0;
    }
    g_kill = {g_encroachment, g_encroachment_target, 0, 0};
    if (e.kill == kByShot) {
        enemy_destroyed_by_shot(&e.enemy, kShapeHitWeapon1, 0);
    } else {
        target_award_score(&e.target, kEnemyBase);
        enemy_destroyed_by_lock(&e.enemy, e.target.frame_flags, 0);
    }
    g_kill.shown_after = g_encroachment;
    g_kill.target_after = g_encroachment_target;
    target_release_locks(&e.target);
    e.enemy.state = nullptr;
    return 0;
}

i32 gauge_enemy_entry(void* record) {
    auto& e = *static_cast<GaugeEnemy*>(record);
    target_init(&e.target, reinterpret_cast<LongVector*>(e.enemy.position), 100, 1536);
    enemy_appeared(&e.enemy);
    e.enemy.state = gauge_enemy_live;
    return 1;
}

const EnemyTypeEntry kGaugeEnemies[] = {{gauge_enemy_entry, sizeof(GaugeEnemy), kEnemyWeight}};

// The stage's own enemy list becomes the fixture enemy's (before the game:
// the stage set-up takes the list).
void gauge_enemies_on(StageId stage) { g_enemy_type_lists[stage] = {kGaugeEnemies, 1}; }

// One at player 1's sight, where the ship's lock-on reaches it.
GaugeEnemy* spawn_gauge_enemy() {
    const PlayerRecord& p = g_players[0];
    const LongVector at{p.x, p.sight_world_y, 0};
    return reinterpret_cast<GaugeEnemy*>(spawn_enemy_at(kGaugeEnemy, &at, 0, 0));
}

bool alive(const GaugeEnemy* e) { return e && e->enemy.state; }

// The ship in play and open to hits (the entry's and a respawn's blinking over).
bool ship_in_play(const PlayerRecord& p) { return p.active && p.state.get() == player_state_play && p.body_hit; }

bool stage_running(i16 stage) { return g_stage_id == stage && g_stage_running && g_end_flag >= 0; }

class ModeRules : public flow_test::FlowGame {};

// A row prints as its name.
template <class Row>
auto operator<<(std::ostream& os, const Row& row) -> decltype(os << row.name) {
    return os << row.name;
}

// ---- The lives a game starts with ------------------------------------------------------

struct LivesRow {
    const char* name;
    i32 menu;
    u8 setting;
    i8 lives;  // lives left after the first
};

// The original mode takes its lives from the option setting, the special
// mode gives one life whatever the setting.
const LivesRow kLivesRows[] = {
    {"OriginalSetTo1", kMenuOriginal, 1, 0}, {"OriginalSetTo3", kMenuOriginal, 3, 2},
    {"OriginalSetTo9", kMenuOriginal, 9, 8}, {"SpecialSetTo1", kMenuSpecial, 1, 0},
    {"SpecialSetTo9", kMenuSpecial, 9, 0},
};

class ModeLives : public ModeRules, public ::testing::WithParamInterface<LivesRow> {};

TEST_P(ModeLives, AGameStartsWithTheLivesOfItsModeAndSetting) {
    const LivesRow& row = GetParam();
    g_settings.lives = row.setting;
    g_fakes.menu_answers = {row.menu};
    i8 lives = -100;
    bool in_play = false;
    g_fakes.on_stage = [&] {
        lives = g_players[0].lives;
        in_play = g_players[0].present && g_players[0].active;
        return true;
    };
    ASSERT_TRUE(play_until("the first stage", [] { return !g_fakes.visits.empty(); }, 1500));
    EXPECT_TRUE(in_play);
    EXPECT_EQ(lives, row.lives);
    EXPECT_EQ(g_game_mode, row.menu);
}

INSTANTIATE_TEST_SUITE_P(ModeRules, ModeLives, ::testing::ValuesIn(kLivesRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The continue after the last life -------------------------------------------------

struct ContinueRow {
    const char* name;
    i32 menu;
    u8 setting;
    u32 hits;       // deaths that take the ship's lives
    bool offered;   // the continue countdown, and START bringing the ship back
};

const ContinueRow kContinueRows[] = {
    {"OriginalOneLife", kMenuOriginal, 1, 1, true},
    {"OriginalTwoLives", kMenuOriginal, 2, 2, true},
    {"SpecialNoContinue", kMenuSpecial, 9, 1, false},
};

class ModeContinue : public ModeRules, public ::testing::WithParamInterface<ContinueRow> {};

// The ship is hit in stage 2 until its lives are gone; the player waits
// 150 frames, then presses START again and again.
TEST_P(ModeContinue, TheLastLifeLostOffersAContinueOnlyInTheOriginalMode) {
    const ContinueRow& row = GetParam();
    g_settings.lives = row.setting;
    g_fakes.menu_answers = {row.menu};
    g_fakes.on_stage = [] { return g_stage_id != 2; };  // stage 2 runs until the test ends it
    PlayerRecord& p = g_players[0];
    u32 deaths = 0, gone_frames = 0;
    i8 lives = 0;
    bool started = false, countdown = false, prompt = false, back = false;
    each_frame = [&] {
        if (!stage_running(2) && !g_continue_active) return;
        g_special_owner = 0;  // (the fake script marks it at its start; no special attack is fired)
        if (!started) {
            started = true;
            lives = p.lives;
        }
        if (p.lives < lives) ++deaths;
        lives = p.lives;
        if (deaths < row.hits && ship_in_play(p)) p.hit_flags = 1;
        countdown |= g_continue_active != 0;
        prompt |= g_entry_blocks[0].message_kind == kMessageContinue;
        if (deaths == row.hits && !p.present) ++gone_frames;
        back |= gone_frames > 0 && p.present;
        input().set_key(host::scan::Return, !p.present && gone_frames > 150 && (frame_ & 1));
    };
    ASSERT_TRUE(play_until("the frames after the last life", [&] { return back || gone_frames > 300; }));
    EXPECT_EQ(deaths, row.hits);
    EXPECT_EQ(countdown, row.offered);
    EXPECT_EQ(prompt, row.offered) << "PRESS START TO CONTINUE";
    EXPECT_EQ(back, row.offered);
    if (row.offered) {
        EXPECT_EQ(p.continues_used, 1);
        EXPECT_EQ(p.lives, row.setting - 1) << "a continue gives the setting's lives again";
        return;
    }
    // The special mode: the game ends with the stage, white, without one.
    g_stage_end_state = -1;
    ASSERT_TRUE(play_game());
    EXPECT_EQ(g_run_summary.end, GameEnd::Special);
    EXPECT_EQ(g_run_summary.continues, 0u);
    EXPECT_FALSE(countdown);
}

INSTANTIATE_TEST_SUITE_P(ModeRules, ModeContinue, ::testing::ValuesIn(kContinueRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The gauge per enemy and per kill --------------------------------------------------

struct GaugeRow {
    const char* what;
    GaugeKill kill;
    u8 chain;          // the lock weapon's chain number (ship type 0)
    i32 rise;          // the target's rise when the enemy appears
    i32 target_fall;   // at its kill
    i32 shown_fall;    // at its kill, before the shown gauge's floor of 0
};

struct GaugeMode {
    const char* name;
    i32 menu;
    i32 start;  // the gauge when a game starts
    u8 tier;
    std::vector<GaugeRow> rows;
};

// An enemy of weight 1 % appearing at the mode's starting gauge, then
// killed. The original mode starts at 50 % in tier 0: it appears at 747 of
// 1,024 and dies at the full weight; a lock kill takes the chain's gauge
// change off the target too. The special mode starts empty in tier 2: three
// times the appear factor (1,024), twice the destroy factor (819 at 3 %),
// and the chain's change doubled.
const GaugeMode kGaugeModes[] = {
    {"Original",
     kMenuOriginal,
     50 * kGaugeOnePercent,
     0,
     {
         {"shot kill", kByShot, 0, 47616, 65536, 65536},
         {"lock kill, chain 1", kByLock, 1, 47616, 65536 + 771, 65536},
         {"lock kill, chain 8", kByLock, 8, 47616, 65536 + 98689, 65536},
     }},
    {"Special",
     kMenuSpecial,
     0,
     2,
     {
         {"shot kill", kByShot, 0, 196608, 104704, 104704},
         {"lock kill, chain 1", kByLock, 1, 196608, 2 * 771 + 104704, 104704},
     }},
};

class ModeGauge : public ModeRules, public ::testing::WithParamInterface<GaugeMode> {};

// Each row in turn in stage 1: the gauge back at the mode's start, an
// enemy spawned, then killed two frames after it appeared.
TEST_P(ModeGauge, RisesPerEnemyAndFallsPerKill) {
    const GaugeMode& mode = GetParam();
    g_fakes.menu_answers = {mode.menu};
    g_fakes.on_stage = [] { return false; };
    gauge_enemies_on(kStage1);
    i32 start_shown = -1;
    u8 start_tier = 99;
    struct Seen {
        i32 rise = 0;
        KillSeen kill{};
        bool killed = false;
    };
    std::vector<Seen> seen(mode.rows.size());
    u32 row = 0, frames = 0;
    GaugeEnemy* enemy = nullptr;
    i32 target_before = 0;
    each_frame = [&] {
        const PlayerRecord& p = g_players[0];
        if (row >= mode.rows.size() || !stage_running(1) || !ship_in_play(p)) return;
        if (start_shown < 0) start_shown = g_encroachment, start_tier = g_encroachment_tier;
        const GaugeRow& r = mode.rows[row];
        Seen& s = seen[row];
        if (!enemy) {
            encroachment_set(mode.start);
            target_before = g_encroachment_target;
            enemy = spawn_gauge_enemy();
            frames = 0;
            return;
        }
        if (++frames == 1) s.rise = g_encroachment_target - target_before;
        if (frames == 3 && alive(enemy)) {
            if (r.kill == kByLock) target_add_damage(&enemy->target, 0, 200, r.chain, 0);
            enemy->kill = r.kill;
        }
        if (frames == 4) {
            s.killed = !alive(enemy);
            s.kill = g_kill;
            enemy = nullptr;
            ++row;
        }
    };
    ASSERT_TRUE(play_until("every row's kill", [&] { return row == mode.rows.size(); }, 1500));
    ASSERT_EQ(g_players[0].ship_type, 0) << "the chain tables of the first ship type";
    EXPECT_EQ(start_shown, mode.start) << "the gauge a game starts with";
    EXPECT_EQ(start_tier, mode.tier);
    for (std::size_t i = 0; i < mode.rows.size(); ++i) {
        const GaugeRow& r = mode.rows[i];
        const Seen& s = seen[i];
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(s.killed);
        EXPECT_EQ(s.rise, r.rise);
        EXPECT_EQ(s.kill.target_before - s.kill.target_after, r.target_fall);
        EXPECT_EQ(s.kill.shown_after, std::max(0, s.kill.shown_before - r.shown_fall));
    }
}

INSTANTIATE_TEST_SUITE_P(ModeRules, ModeGauge, ::testing::ValuesIn(kGaugeModes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A full gauge ---------------------------------------------------------------------

struct FullRow {
    const char* name;
    i32 menu;
    i16 stage;
    bool ends;       // the game ends after the stage, in the final run of stage 9
    bool costs;      // 1,000 points a frame while full
    i16 next_stage;  // the stage played next
};

const FullRow kFullRows[] = {
    {"Original", kMenuOriginal, 2, true, false, 9},
    {"OriginalFinalArea", kMenuOriginal, 9, false, false, 19},
    {"Special", kMenuSpecial, 2, false, true, 12},
};

class ModeFullGauge : public ModeRules, public ::testing::WithParamInterface<FullRow> {};

// In the row's stage an enemy takes a lock; then the gauge stands just below
// full with its target a tenth above, as enemies let through leave it.
TEST_P(ModeFullGauge, DoesWhatItsModeSays) {
    const FullRow& row = GetParam();
    g_fakes.menu_answers = {row.menu};
    g_fakes.on_stage = [&row] { return g_stage_id != row.stage; };
    gauge_enemies_on(StageId(row.stage));
    PlayerRecord& p = g_players[0];
    GaugeEnemy* enemy = nullptr;
    bool filled = false, locked = false, locks_kept = false;
    u32 full_frames = 0;
    std::vector<i32> score_steps;
    u32 last_score = 0;
    each_frame = [&] {
        if (!stage_running(row.stage) || !ship_in_play(p) || full_frames > 30) return;
        if (!enemy) enemy = spawn_gauge_enemy();
        locked |= alive(enemy) && target_lock_count(&enemy->target) > 0;
        if (!locked) return;
        if (!filled) {
            filled = true;
            p.score = 100000;
            last_score = p.score;
            encroachment_set(kGaugeFull - 100);
            g_encroachment_target = kGaugeFull + 10 * kGaugeOnePercent;
            return;
        }
        if (g_encroachment < kGaugeFull) return;
        if (full_frames++ > 0) score_steps.push_back(i32(p.score) - i32(last_score));
        last_score = p.score;
        if (full_frames <= 30) return;
        locks_kept = alive(enemy) && target_lock_count(&enemy->target) > 0;
        g_stage_end_state = -1;
    };
    ASSERT_TRUE(play_until("30 frames of a full gauge", [&] { return full_frames > 30; }, 5000));
    EXPECT_EQ(g_end_flag, row.ends ? 1 : 0);
    EXPECT_EQ(g_encroachment_control.stop, row.costs ? 0 : 1) << "the original mode's gauge stops at full";
    EXPECT_EQ(locks_kept, !row.ends) << "an ending game lets go of its locks";
    const i64 costly = std::count(score_steps.begin(), score_steps.end(), -1000);
    EXPECT_EQ(costly, row.costs ? i64(score_steps.size()) : 0) << ::testing::PrintToString(score_steps);
    const std::size_t played = g_fakes.visits.size();
    ASSERT_TRUE(play_until("the next stage", [&] { return g_fakes.visits.size() > played; }, 600));
    EXPECT_EQ(g_fakes.visits.back().stage, row.next_stage);
    EXPECT_EQ(g_end_flag, row.ends ? -1 : 0) << "the final run";
}

INSTANTIATE_TEST_SUITE_P(ModeRules, ModeFullGauge, ::testing::ValuesIn(kFullRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The ranking's entry rule at the last place -------------------------------------------

struct RankingRow {
    const char* name;
    i32 menu;
    u32 end_bonus;  // what the end of the game adds to the score
};

// The special mode's end adds the bonuses of a completed game: the one life
// (1 + 0 left, 1,000,000) and the empty gauge (10,000,000).
const RankingRow kRankingRows[] = {
    {"Original", kMenuOriginal, 0},
    {"Special", kMenuSpecial, 11000000},
};

class ModeRanking : public ModeRules, public ::testing::WithParamInterface<RankingRow> {};

// The profile "ACE" plays a game that it clears in stage 1 with a score
// that ends equal to the last place of its ship's table; its best of an
// earlier game with another ship stands one above that table's last place.
// Only the one above enters; the equal score stays out, and the end of the
// game does not announce it as ranked.
TEST_P(ModeRanking, AScoreEqualToTheLastPlaceStaysOut) {
    const RankingRow& row = GetParam();
    const u8 mode = row.menu == kMenuSpecial ? 1 : 0;
    const u32 last = 10000 + row.end_bonus;
    for (RankingTable& t : g_ranking_tables[mode])
        for (u32 i = 0; i < kRankingPlaces; ++i) t[i].score += row.end_bonus;
    g_settings.profile = 0;
    ProfileRecord& profile = g_profiles[0];
    profile = {};
    std::memcpy(profile.name, "ACE", 3);
    constexpr u32 kShip = 0, kOtherShip = 1;  // the sample's first ship, and the earlier game's
    profile.best_by_mode[mode][kOtherShip] = last + 1;
    g_fakes.menu_answers = {row.menu};
    g_fakes.on_stage = [&] {
        g_players[0].score = last - row.end_bonus;
        g_ending_request = 1;  // the game cleared
        return true;
    };
    i8 message = 99;
    each_frame = [&] {
        if (!g_end_sequence) return;
        if (g_end_sequence->frame == 1) message = g_end_sequence->message;
        input().set_key(host::scan::Z, g_end_sequence->frame > 200 && (frame_ & 1));  // on to the save
    };
    RankingTable before[kGameModes][kProfileShips];
    std::memcpy(before, g_ranking_tables, sizeof before);
    ASSERT_TRUE(play_game());
    ASSERT_EQ(g_players[0].ship_type + 3 * g_players[0].ship_set, i32(kShip));
    EXPECT_EQ(g_players[0].game_best, last);
    // The one entry that changes: the other ship's last place.
    RankingEntry& entered = before[mode][kOtherShip][kRankingPlaces - 1];
    entered = {last + 1, {'A', 'C', 'E'}, 0};
    for (u32 m = 0; m < kGameModes; ++m)
        for (u32 s = 0; s < kProfileShips; ++s)
            for (u32 i = 0; i < kRankingPlaces; ++i) {
                const RankingEntry &got = g_ranking_tables[m][s][i], &want = before[m][s][i];
                EXPECT_TRUE(got.score == want.score && std::memcmp(got.name, want.name, 3) == 0 &&
                            got.profile == want.profile)
                    << "mode " << m << ", ship " << s << ", place " << i << ": " << got.score;
            }
    EXPECT_EQ(g_record_keeping.ranking_place[kShip], kNoPlace) << "the equal score stays out";
    if (!mode) {
        EXPECT_EQ(message, kMessageNewBest) << "a new best, not a place in the ranking";
    }
}

INSTANTIATE_TEST_SUITE_P(ModeRules, ModeRanking, ::testing::ValuesIn(kRankingRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Demo plays ------------------------------------------------------------------------

struct DemoRow {
    const char* name;
    u8 setting;
    i8 lives;
};

const DemoRow kDemoRows[] = {{"LivesSetTo1", 1, 0}, {"LivesSetTo9", 9, 8}};

class DemoRules : public ModeRules, public ::testing::WithParamInterface<DemoRow> {};

// The attract loop after a special-mode game (its mode left in the game
// state), with nobody pressing START: the first demo flies with the
// setting's lives and the original mode's gauge, and a full gauge ends
// nothing and costs nothing, as no game is in play.
TEST_P(DemoRules, ADemoFliesByTheOriginalRulesOutsideAGame) {
    const DemoRow& row = GetParam();
    g_settings.lives = row.setting;
    press_start = false;
    g_fakes.on_stage = [] { return false; };
    struct Start {
        u8 mode = 99;
        i16 phase = 0;
        i8 lives = -100;
        i32 gauge = -1;
        u8 tier = 99;
    } start;
    PlayerRecord& p = g_players[0];
    bool filled = false;
    u32 full_frames = 0, score = 0;
    each_frame = [&] {
        if (g_attract.screen == kAttractRanking) {
            g_game_mode = kGameModeSpecial;
            g_attract_cycle = 1;      // a title picture, not the opening film
            g_ranking_display_done = 1;
        }
        if (g_attract.screen != kAttractDemo || g_fakes.visits.empty() || !ship_in_play(p)) return;
        if (start.lives == -100) start = {g_game_mode, g_phase, p.lives, g_encroachment, g_encroachment_tier};
        if (!filled) {
            filled = true;
            score = p.score;
            encroachment_set(kGaugeFull - 100);
            g_encroachment_target = kGaugeFull + 10 * kGaugeOnePercent;
        }
        if (g_encroachment >= kGaugeFull) ++full_frames;
    };
    ASSERT_TRUE(play_until("20 frames of a full gauge in the demo", [&] { return full_frames > 20; }, 1000));
    EXPECT_EQ(start.mode, kGameModeOriginal);
    EXPECT_EQ(start.phase, 1) << "outside a game";
    EXPECT_EQ(start.lives, row.lives);
    EXPECT_EQ(start.gauge, 50 * kGaugeOnePercent);
    EXPECT_EQ(start.tier, 0);
    EXPECT_EQ(g_end_flag, 0);
    EXPECT_EQ(g_encroachment_control.stop, 1);
    EXPECT_EQ(p.score, score);
}

INSTANTIATE_TEST_SUITE_P(ModeRules, DemoRules, ::testing::ValuesIn(kDemoRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
