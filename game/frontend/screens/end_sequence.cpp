// The end-of-game sequence: the PLAY RESULT screen of the original mode,
// and the frame of the special mode's final results.
#include "game/frontend/end_sequence.h"

#include <algorithm>
#include <cstring>
#include "game/frontend/records.h"
#include "game/play/encroachment.h"
#include "game/play/player.h"
#include "game/runtime/display.h"
#include "game/runtime/draw2d/transition.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/music.h"
#include "game/runtime/pads.h"
#include "game/runtime/records.h"
#include "game/runtime/task.h"

EndSequenceWork* g_end_sequence = nullptr;

const char* const g_end_messages[4] = {
    "Congratulations!  You can now have a new player ship for the next game.     ",
    nullptr,
    "Congratulations!  You have broken your previous record.     ",
    "Congratulations!  Your record has been registered in the top ranking.     ",
};

namespace {

constexpr i32 kEndFrames = 1200;
constexpr i32 kEndAutoClose = 1160;
constexpr i32 kNoPressFrames = 180;  // presses count from the frame after
constexpr i32 kClosingFrames = 40;
constexpr i32 kBannerStart = 20;

void clear_colour(u8 r, u8 g, u8 b) {
    g_clear_colour[0] = r;
    g_clear_colour[1] = g;
    g_clear_colour[2] = b;
}

// The closing banner and the full-screen fade, stepped every frame.
void closing_elements_step(EndSequenceWork&) {}
// Everything else; not stepped without a profile.
void result_elements_step(EndSequenceWork& w) {
    if (w.message < 0) return;
    if (w.frame < 44) return;
    if (w.ticker_delay > 0) {
        --w.ticker_delay;
        return;
    }
    w.ticker_x -= 2;
    if (w.ticker_x < -167 - 8) {
        w.ticker_x += 8;
        if (*++w.ticker_current == 0) w.ticker_current = w.ticker_start;
    }
}

void original_mode_results(EndSequenceWork& w) {
    clear_colour(0, 0, 0);
    task_wait(2);
    display_set_512();
    task_wait(1);
    ProfileRecord& record = g_record_keeping.profile;
    w.no_profile = record.name[0] == 0 && record.name[1] == 0 && record.name[2] == 0;
    if (!w.no_profile && record.last_route < kRouteCount)
        record.routes_flown[record.last_route >> 3] = u8(record.routes_flown[record.last_route >> 3] |
                                                        1u << (record.last_route & 7));
    end_summary_fill(&w.summary);
    unlock_message_show(&w, end_message_choose(w.summary));

    for (w.frame = 0; w.frame < kEndFrames; ++w.frame) {
        if (!w.closing && ((w.frame > kNoPressFrames && pad_port_buttons(1) != 0) || w.frame == kEndAutoClose ||
                           w.no_profile))
            w.closing = 1;
        if (w.closing && ++w.closing_frames > kClosingFrames) break;
        closing_elements_step(w);
        if (!w.no_profile) result_elements_step(w);
        task_wait(1);
    }
    (void)kBannerStart;
    for (i32 i = 0; i < 320; ++i) {
        closing_elements_step(w);
        task_wait(1);
    }
    transition_start(1, 60, 1);
    bgm_fade(48, 0);
    for (i32 i = 0; i < 60; ++i) {
        closing_elements_step(w);
        task_wait(1);
    }
    bgm_stop();
    task_wait(2);
}

}  // namespace

void end_summary_fill(PlayerSummary* summary) {
    PlayerSummary& s = *summary;
    s = {};
    const ProfileRecord& record = g_record_keeping.profile;
    const PlayerRecord& p = g_players[0];
    const u32 mode = g_game_mode == kGameModeSpecial ? 1 : 0;
    s.name = u32(record.name[0]) | u32(record.name[1]) << 8 | u32(record.name[2]) << 16;
    s.score = p.game_best;
    s.ship = std::min<u32>(g_record_keeping.top_ship, kProfileShips - 1);
    s.best = record.best_by_mode[mode][s.ship];
    s.new_best = s.best == s.score && s.score != 0;
    s.top = std::max(s.score, g_ranking_tables[mode][s.ship][0].score);
    s.launches = record.launches;
    const u32 kills = g_enemy_tallies.destroyed_by_locks;
    const u32 appeared = std::max<u32>(g_enemy_tallies.appeared, 1);
    s.lock_ratio = u8(kills * 100 / appeared);
    if (s.lock_ratio == 0 && kills > 0) s.lock_ratio = 1;
    s.medal_flags = u8(((record.medals & kMedalSpecial) ? 1 : 0) |
                       ((record.medals & kMedalShipMask) == kMedalShipMask ? 2 : 0) |
                       ((g_settings.flags & kSettingsUnlockCard) ? 4 : 0));
    std::memcpy(s.routes_flown, record.routes_flown, sizeof s.routes_flown);
    s.route = record.last_route;
}

i8 end_message_choose(const PlayerSummary& s) {
    const u16 medals = g_record_keeping.profile.medals;
    if (!(g_record_keeping.unlock_status & kUnlockAllMedals) && (medals & kMedalShipMask) == kMedalShipMask)
        return kMessageNewShip;
    if (ranking_score_qualifies() && s.score != 0) return kMessageRanked;
    if (s.new_best && s.score != 0) return kMessageNewBest;
    return kNoMessage;
}

void unlock_message_show(EndSequenceWork* w, i32 index) {
    if (index < 0 || index > 3 || !g_end_messages[index]) {
        w->message = kNoMessage;
        return;
    }
    w->message = i8(index);
    std::strncpy(w->ticker, g_end_messages[index], kTickerTextSize - 1);
    w->ticker[kTickerTextSize - 1] = 0;
    w->ticker_current = w->ticker_start = w->ticker;
    w->ticker_x = 167;
    w->ticker_delay = 20;
}

void game_end_sequence(i32 arg) {
    auto* w = static_cast<EndSequenceWork*>(mem_alloc(sizeof(EndSequenceWork)));
    if (!w) return;
    *w = {};
    w->message = kNoMessage;
    g_end_sequence = w;
    task_create(-kTaskTransition, 0, 0);
    bgm_play(4);
    if (g_game_mode == kGameModeSpecial) {
        clear_colour(255, 255, 255);
        task_wait(2);
        display_set_512();
        task_wait(1);
        w->special = 1;
        final_results_screen(w, arg);
        task_wait(2);
    } else {
        original_mode_results(*w);
    }
    g_end_sequence = nullptr;
    mem_free(w);
}
