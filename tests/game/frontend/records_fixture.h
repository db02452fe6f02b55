// The records the front-end tests change, saved and restored around each
// test; and player 1's record, whose standing the records read.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include "game/frontend/records.h"
#include "game/frontend/records/rank_password.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "game/runtime/records.h"

namespace frontend_test {

// Player 1's record: player1_standing reads it, player1_set_game_best
// writes its game_best.
inline PlayerRecord& player1 = g_players[0];
// Sets the fields of player 1's record that its standing shows.
inline void set_player1(const PlayerStanding& s) {
    player1.ship_type = s.ship_type;
    player1.ship_set = s.second_ship_set;
    player1.active = s.active;
    player1.continues_used = s.continues_used;
    player1.score = s.score;
    player1.game_best = s.game_best;
}

// A ranking password with its filler characters taken out.
inline std::string without_fillers(const std::string& s) {
    std::string out;
    for (char c : s)
        if (!std::strchr(kRankPassword.fillers, c)) out += c;
    return out;
}

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_profiles_ = copy_of(g_profiles);
        std::memcpy(saved_tables_, g_ranking_tables, sizeof saved_tables_);
        std::memcpy(saved_image_, g_save_image, sizeof saved_image_);
        saved_settings_ = g_settings;
        saved_keeping_ = g_record_keeping;
        saved_mode_ = g_game_mode;
        saved_status_ = g_card_status;
        std::memset(g_profiles, 0, sizeof g_profiles);
        ranking_tables_init();
        g_settings = kSettingsDefaults;
        g_record_keeping = RecordKeeping{};
        g_game_mode = 0;
        set_player1({});
    }
    void TearDown() override {
        std::memcpy(g_profiles, saved_profiles_.p, sizeof g_profiles);
        std::memcpy(g_ranking_tables, saved_tables_, sizeof saved_tables_);
        std::memcpy(g_save_image, saved_image_, sizeof saved_image_);
        g_settings = saved_settings_;
        g_record_keeping = saved_keeping_;
        g_game_mode = saved_mode_;
        g_card_status = saved_status_;
        set_player1({});
    }

    // Profile `index` named `name` and selected.
    ProfileRecord& select_profile(u32 index, const char* name) {
        ProfileRecord& p = g_profiles[index];
        std::memcpy(p.name, name, 3);
        g_settings.profile = i8(index);
        return p;
    }

private:
    struct Profiles {
        ProfileRecord p[kProfileCount];
    };
    static Profiles copy_of(const ProfileRecord (&from)[kProfileCount]) {
        Profiles out;
        std::memcpy(out.p, from, sizeof out.p);
        return out;
    }
    Profiles saved_profiles_;
    RankingTable saved_tables_[kGameModes][kProfileShips];
    u8 saved_image_[kSaveImageSize];
    SettingsBlock saved_settings_;
    RecordKeeping saved_keeping_;
    u8 saved_mode_ = 0;
    i8 saved_status_ = 0;
};

}  // namespace frontend_test
