/*
 * Tests the records kept between games: ranking tables, profiles, medals, routes and the area
 * results. Most tests follow a profile's path: profile_load copies the selected profile into the
 * working record in g_record_keeping, play notes best scores, medals and routes there, and
 * profile_store enters the bests in the ranking tables and copies the record back. All of this is
 * global state, which the RecordsTest fixture resets before each test and restores afterwards. The
 * area results test does not use the fixture and saves its own block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include "game/frontend/records.h"
#include "game/frontend/records/area_results.h"
#include "game/frontend/records/rank_password.h"
#include "game/runtime/task.h"
#include "tests/game/frontend/records_fixture.h"

namespace {

using frontend_test::player1;
using frontend_test::set_player1;
using frontend_test::without_fillers;
using frontend_test::RecordsTest;

std::vector<u32> scores_of(const RankingTable& t) {
    std::vector<u32> out;
    for (const RankingEntry& e : t) out.push_back(e.score);
    return out;
}

// The built-in scores 140,000 .. 10,000.
std::vector<u32> built_in_scores() {
    std::vector<u32> out;
    for (u32 i = 0; i < kRankingPlaces; ++i) out.push_back(140000 - 10000 * i);
    return out;
}

// A stored name is three bytes with no terminator, so the length is given. An empty name becomes
// three zero characters, not an empty string.
std::string name_of(const u8* n) { return std::string(reinterpret_cast<const char*>(n), 3); }

TEST_F(RecordsTest, BuiltInTablesFallFromTopScoreAndShareOnePhrase) {
    std::string phrase;
    for (const RankingEntry& e : g_ranking_tables[0][0]) phrase += name_of(e.name);
    // 14 places of three letters each.
    EXPECT_EQ(phrase.size(), 42u);
    for (const auto& mode : g_ranking_tables)
        for (const RankingTable& t : mode) {
            EXPECT_EQ(scores_of(t), built_in_scores());
            std::string names;
            for (const RankingEntry& e : t) {
                EXPECT_EQ(e.profile, kNoProfile);
                EXPECT_NE(name_of(e.name), std::string(3, '\0'));
                EXPECT_EQ(ranking_name_allowed(e.name), 1);
                names += name_of(e.name);
            }
            EXPECT_EQ(names, phrase);
        }
}

// One table (special mode, ship 3) and one profile (index 2): the entry
// that profile may already hold, the new best, and the table afterwards.
TEST_F(RecordsTest, RankingInsertion) {
    struct Case {
        const char* what;
        i32 own_place;  // place of the profile's existing entry, -1 none
        u32 own_score;
        u32 score;
        std::vector<u32> expected;  // scores afterwards
        i32 expected_place;         // the profile's place afterwards, -1 none
    };
    // The base table is taken by value, so the edits leave the shared list b as it was.
    auto scores = [](std::initializer_list<std::pair<u32, u32>> edits, std::vector<u32> base) {
        for (auto [place, score] : edits) base[place] = score;
        return base;
    };
    const std::vector<u32> b = built_in_scores();
    const Case cases[] = {
        {"equal to place 13 stays out", -1, 0, 10000, b, -1},
        {"one more enters at 13", -1, 0, 10001, scores({{13, 10001}}, b), 13},
        {"a tie goes below", -1, 0, 50000,
         {140000, 130000, 120000, 110000, 100000, 90000, 80000, 70000, 60000, 50000, 50000, 40000, 30000, 20000}, 10},
        {"above all goes to 0", -1, 0, 200000,
         {200000, 140000, 130000, 120000, 110000, 100000, 90000, 80000, 70000, 60000, 50000, 40000, 30000, 20000}, 0},
        {"own higher entry kept", 5, 90000, 80000, b, 5},
        {"own equal entry kept", 5, 90000, 90000, b, 5},
        {"own lower entry moves up", 10, 40000, 100000,
         {140000, 130000, 120000, 110000, 100000, 100000, 90000, 80000, 70000, 60000, 50000, 30000, 20000, 10000}, 5},
        {"own entry at 13 replaced", 13, 10000, 10500, scores({{13, 10500}}, b), 13},
    };
    // Take the own entry that moves up: the 40,000 at place 10 is taken out and 100,000 goes in at
    // place 5, below the equal score at place 4. Old places 5 to 9 move down one to fill the gap,
    // and places 11 to 13 stay.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ranking_tables_init();
        g_game_mode = 1;
        g_settings.profile = 2;
        ProfileRecord record{};
        std::memcpy(record.name, "ACE", 3);
        record.best_by_mode[1][3] = c.score;
        RankingTable& t = g_ranking_tables[1][3];
        // Only the owner and name are planted; the score stays the built-in one. A case's
        // own_score must therefore match its place: place 5 holds 140,000 - 50,000 = 90,000.
        if (c.own_place >= 0) {
            t[c.own_place].profile = 2;
            std::memcpy(t[c.own_place].name, "OLD", 3);
        }
        ranking_insert(record);
        EXPECT_EQ(scores_of(t), c.expected);
        i32 owned = -1, count = 0;
        for (u32 i = 0; i < kRankingPlaces; ++i)
            if (t[i].profile == 2) owned = i32(i), ++count;
        EXPECT_EQ(owned, c.expected_place);
        EXPECT_LE(count, 1) << "a profile holds one entry of a table";
        // Checked only where the new score beat what the profile had. A higher or equal entry is
        // kept as it stands, and it was planted with the name OLD.
        if (c.expected_place >= 0 && c.own_score < c.score) {
            EXPECT_EQ(name_of(t[c.expected_place].name), "ACE");
        }
        // The other tables are left alone.
        EXPECT_EQ(scores_of(g_ranking_tables[0][3]), b);
        EXPECT_EQ(scores_of(g_ranking_tables[1][2]), b);
    }
}

// The score 999999 would lead the table if it were let in. It is held back first by the empty name
// in mode 0, then by mode 2 although the name is now set.
TEST_F(RecordsTest, RankingInsertWithoutNameOrOutsideTheGameModesDoesNothing) {
    ProfileRecord record{};
    record.best_by_mode[0][0] = 999999;
    ranking_insert(record);
    EXPECT_EQ(scores_of(g_ranking_tables[0][0]), built_in_scores());
    std::memcpy(record.name, "ACE", 3);
    g_game_mode = 2;
    ranking_insert(record);
    EXPECT_EQ(scores_of(g_ranking_tables[0][0]), built_in_scores());
}

TEST_F(RecordsTest, StoreRanksFindsPlacesByNameMarksTheRouteAndCopiesBack) {
    // The reference points into g_profiles, so the checks at the end see what profile_store copied
    // back, not the working record.
    ProfileRecord& stored = select_profile(3, "ZED");
    stored.launches = 7;
    profile_load();
    EXPECT_EQ(g_record_keeping.not_ranked, 0xFF);
    set_player1({.ship_type = 1, .second_ship_set = 0, .active = 1, .continues_used = 0, .score = 75000, .game_best = 0});
    profile_note_best_score();
    player1.ship_type = 2;
    player1.score = 5000;  // no place
    profile_note_best_score();
    route_set_last(124);
    profile_store();
    const RecordKeeping& k = g_record_keeping;
    EXPECT_EQ(k.ranking_place[1], 7);  // below the 80,000 of place 6
    EXPECT_EQ(k.ranking_place[2], kNoPlace);
    // Each ship has the bit 1 << ship, cleared when it makes a best. Storing sets the bit again
    // for ship 2, whose 5,000 is below the last place's 10,000, and only ship 1's bit stays clear.
    EXPECT_EQ(k.not_ranked, 0xFF & ~0x02) << "ship 2 made a best but took no place";
    EXPECT_EQ(name_of(g_ranking_tables[0][1][7].name), "ZED");
    EXPECT_EQ(g_ranking_tables[0][1][7].profile, 3);
    // Route 124 is bit 124 % 8 = 4 of byte 124 / 8 = 15.
    EXPECT_EQ(stored.routes_flown[15], 0x10);
    EXPECT_EQ(stored.best_by_mode[0][1], 75000u);
    EXPECT_EQ(stored.best_by_mode[0][2], 5000u);
    EXPECT_EQ(stored.launches, 7);
}

// Ships are indexed 0 to 4 across both sets: the second set adds 3 to the ship type, so type 1 of
// that set is ship 4.
TEST_F(RecordsTest, ABestScoreKeepsItsPasswordAndTheGamesBest) {
    select_profile(0, "ACE");
    profile_load();
    g_game_mode = 1;
    set_player1({.ship_type = 1, .second_ship_set = 1, .active = 1, .continues_used = 0, .score = 1234567, .game_best = 0});
    profile_note_best_score();
    const ProfileRecord& w = g_record_keeping.profile;
    EXPECT_EQ(w.best_by_mode[1][4], 1234567u);
    EXPECT_EQ(w.best_by_ship[4], 1234567u);
    EXPECT_EQ(g_record_keeping.not_ranked, 0xFF & ~0x10);
    EXPECT_EQ(player1.game_best, 1234567u);
    EXPECT_EQ(g_record_keeping.top_ship, 4);
    // The record keeps ten characters without a terminator; the eleventh byte here, left zero,
    // ends the string.
    char password[11] = {};
    std::memcpy(password, w.passwords[4], 10);
    char encoded[11];
    rank_password_encode(1234567, 4, encoded);
    EXPECT_EQ(without_fillers(password), encoded);

    // A lower score in the other mode: a best for that mode only; the
    // password and the game's best stay.
    g_game_mode = 0;
    player1.score = 1000;
    player1.ship_type = 0;
    player1.ship_set = 0;
    profile_note_best_score();
    EXPECT_EQ(w.best_by_mode[0][0], 1000u);
    EXPECT_EQ(w.best_by_ship[0], 1000u);
    EXPECT_EQ(player1.game_best, 1234567u);
    EXPECT_EQ(g_record_keeping.top_ship, 4);
    // Equal to the game's best: the ship of that score becomes the top ship.
    player1.score = 1234567;
    profile_note_best_score();
    EXPECT_EQ(g_record_keeping.top_ship, 0);
    // Outside the two game modes nothing is noted.
    g_game_mode = 2;
    player1.score = 9999999;
    profile_note_best_score();
    EXPECT_EQ(player1.game_best, 1234567u);
    g_game_mode = 0;
    // The second set has no third ship: nothing is noted.
    set_player1({.ship_type = 2, .second_ship_set = 1, .active = 1, .continues_used = 0, .score = 9999999, .game_best = 0});
    // Type 2 of the second set would be index 5, past the five ships. The game's best therefore
    // stays at the 0 just set, in spite of the high score.
    profile_note_best_score();
    EXPECT_EQ(player1.game_best, 0u);
}

// Bits 0 to 2 together make the medals complete. In the first case 0x03 | 0x04 = 0x07 completes
// them in mode 0, which adds 0x10 and gives 0x17; a record that was already complete gets no 0x10.
// In mode 1 the award with bit 0x08 raises the gallery level, up to 4, even with no profile to
// hold the medal.
TEST_F(RecordsTest, MedalAwards) {
    struct Case {
        const char* what;
        u8 mode;
        const char* name;  // of the working record
        u16 medals;
        u8 active;
        u16 bits;
        u8 gallery;
        u16 expected_medals;
        u8 expected_all;
        u8 expected_gallery;
    };
    const Case cases[] = {
        {"third ship medal unlocks", 0, "ACE", 0x03, 1, 0x04, 0, 0x17, 1, 0},
        {"already complete: no new unlock", 0, "ACE", 0x07, 1, 0x01, 0, 0x07, 1, 0},
        {"inactive player gets nothing", 0, "ACE", 0x03, 0, 0x04, 0, 0x03, 0, 0},
        {"special mode raises the gallery", 1, "ACE", 0x03, 1, 0x0C, 1, 0x0F, 1, 2},
        {"special mode without a profile", 1, "\0\0\0", 0x00, 1, 0x08, 3, 0x00, 0, 4},
        {"gallery held at 4", 1, "ACE", 0x00, 1, 0x08, 4, 0x08, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_game_mode = c.mode;
        g_record_keeping.profile = ProfileRecord{};
        std::memcpy(g_record_keeping.profile.name, c.name, 3);
        g_record_keeping.profile.medals = c.medals;
        // Starts at 1, so the cases that expect 0 show that the flag is worked out again from the
        // medals, even when an inactive player is awarded nothing.
        g_record_keeping.all_medals = 1;
        g_settings.gallery_level = c.gallery;
        player1.active = c.active;
        profile_award_medal(c.bits);
        EXPECT_EQ(g_record_keeping.profile.medals, c.expected_medals);
        EXPECT_EQ(g_record_keeping.all_medals, c.expected_all);
        EXPECT_EQ(g_settings.gallery_level, c.expected_gallery);
    }
}

TEST_F(RecordsTest, LoadSetsUnlockStatusAndLaunchesStopAtOneThousand) {
    ProfileRecord& p = select_profile(5, "BOB");
    p.medals = 0x07;
    p.launches = 999;
    // 15 full bytes cover routes 0 to 119 and the low five bits of the last byte routes 120 to
    // 124.
    std::memset(p.routes_flown, 0xFF, 15);
    p.routes_flown[15] = 0x1F;
    // A place left over from an earlier profile, which loading must clear.
    g_record_keeping.ranking_place[2] = 4;
    profile_load();
    EXPECT_EQ(g_record_keeping.unlock_status, kUnlockAllMedals | kUnlockAllRoutes | kUnlockLaunched);
    EXPECT_EQ(g_record_keeping.all_medals, 1);
    EXPECT_EQ(g_record_keeping.ranking_place[2], kNoPlace);
    profile_count_launch();
    profile_count_launch();
    EXPECT_EQ(g_record_keeping.profile.launches, 1000);

    // With no profile selected, loading gives an empty working record and drops every unlock of
    // the profile before it.
    g_settings.profile = -1;
    profile_load();
    EXPECT_EQ(name_of(g_record_keeping.profile.name), std::string(3, '\0'));
    EXPECT_EQ(g_record_keeping.profile.launches, 0);
    EXPECT_EQ(g_record_keeping.all_medals, 0);
    EXPECT_EQ(g_record_keeping.unlock_status, 0);

    g_settings.profile = 5;
    // Each condition now just fails: route 124 is missing, medal bit 0 is missing and there are no
    // launches.
    p.routes_flown[15] = 0x0F;
    p.medals = 0x06;
    p.launches = 0;
    profile_load();
    EXPECT_EQ(g_record_keeping.unlock_status, 0);
    EXPECT_EQ(g_record_keeping.all_medals, 0);
}

// The score must be above the 10,000 of place 13, and the top ship's bit in not_ranked must be
// clear: ship 2 has bit 0x04. An own entry blocks only a lower score. Place 3 holds 110,000, so
// 90,000 fails and an equal 110,000 passes.
TEST_F(RecordsTest, ScoreQualifiesForTheTableOfTheTopShip) {
    struct Case {
        const char* what;
        const char* name;
        u8 not_ranked;
        u32 game_best;
        i32 own_place;  // an entry with the player's name, -1 none
        i32 expected;
    };
    const Case cases[] = {
        {"one above place 13 takes a place", "ACE", 0x00, 10001, -1, 1},
        {"equal to place 13 stays out, as ranking_insert keeps it out", "ACE", 0x00, 10000, -1, 0},
        {"below place 13", "ACE", 0x00, 9999, -1, 0},
        {"no new best for the ship", "ACE", 0x04, 90000, -1, 0},
        {"no name", "\0\0\0", 0x00, 90000, -1, 0},
        {"own entry above", "ACE", 0x00, 90000, 3, 0},
        {"own entry not above", "ACE", 0x00, 110000, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ranking_tables_init();
        std::memcpy(g_record_keeping.profile.name, c.name, 3);
        g_record_keeping.not_ranked = c.not_ranked;
        g_record_keeping.top_ship = 2;
        player1.game_best = c.game_best;
        // The entry is planted by name alone, since this query looks for the player's name and not
        // for the profile number that ranking_insert goes by.
        if (c.own_place >= 0) std::memcpy(g_ranking_tables[0][2][c.own_place].name, c.name, 3);
        EXPECT_EQ(ranking_score_qualifies(), c.expected);
    }
}

TEST_F(RecordsTest, ContinuesAndNames) {
    player1.continues_used = 5;
    EXPECT_EQ(stage19_allowed(), 1);
    player1.continues_used = 6;
    EXPECT_EQ(stage19_allowed(), 0);
    EXPECT_EQ(ranking_name_allowed(reinterpret_cast<const u8*>("SEX")), 0);
    EXPECT_EQ(ranking_name_allowed(reinterpret_cast<const u8*>("KKK")), 0);
    // Two letters in common with a refused name do no harm; the three are judged together.
    EXPECT_EQ(ranking_name_allowed(reinterpret_cast<const u8*>("KKS")), 1);
}

TEST_F(RecordsTest, Routes) {
    RouteRow row{};
    route_row_get(&row, 0);
    EXPECT_EQ(std::vector<u8>(row.stages, row.stages + 5), (std::vector<u8>{1, 2, 3, 4, 9}));
    route_row_get(&row, 42);
    EXPECT_EQ(std::vector<u8>(row.stages, row.stages + 5), (std::vector<u8>{1, 2, 2, 2, 9}));
    route_row_get(&row, 124);
    EXPECT_EQ(std::vector<u8>(row.stages, row.stages + 5), (std::vector<u8>{1, 6, 6, 6, 9}));
    // Each row must be found at its own index, so the table can hold no row twice.
    for (i32 r = 0; r < i32(kRouteCount); ++r) EXPECT_EQ(route_find(&g_route_table[r]), r);
    const RouteRow outside = {{1, 2, 7, 3, 9}};
    EXPECT_EQ(route_find(&outside), -1);

    // Valid routes are 0 to 124. The two calls that follow are out of range on either side and
    // must leave the last route alone.
    route_set_last(124);
    route_set_last(125);
    route_set_last(-1);
    EXPECT_EQ(g_record_keeping.profile.last_route, 124);

    std::memset(g_record_keeping.profile.routes_flown, 0xFF, 15);
    g_record_keeping.profile.routes_flown[15] = 0x1F;
    EXPECT_EQ(routes_all_flown(), 1);
    // Clears bit 0 of byte 7, route 56; one missing route is enough to make the answer 0.
    g_record_keeping.profile.routes_flown[7] = 0xFE;
    EXPECT_EQ(routes_all_flown(), 0);
}

TEST(AreaResults, ResetKeepsTheBossTimeAndStartHandsOverThreeWords) {
    const AreaResultsBlock saved = g_area_results;
    // Every field gets a value that differs from its reset state, so the checks can tell what the
    // reset clears from what it keeps.
    g_area_results = {.phase = 2, .done = 1, .area_index = 1, .encroachment = {5, 6, 0, 0, 0},
                      .encroachment_average = 5, .boss_time = 1234};
    area_results_reset();
    EXPECT_EQ(area_results_area_index(), -1);
    EXPECT_EQ(area_results_average(), 0);
    EXPECT_EQ(area_results_encroachment(1), 0);
    EXPECT_EQ(area_results_encroachment(5), 0);
    EXPECT_EQ(g_area_results.boss_time, 1234u);
    EXPECT_EQ(g_area_results.phase, 2);

    task_system_init();
    // The pointer returned leads to the started screen's work, whose first three words are the
    // arguments in order. The task system is set up beforehand so that there is room for the task.
    auto* words = static_cast<i32*>(area_results_start(3, 4, 5));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[0], 3);
    EXPECT_EQ(words[1], 4);
    EXPECT_EQ(words[2], 5);
    EXPECT_EQ(g_area_results.phase, 0);
    EXPECT_EQ(area_results_done(), 0);
    // Drops the started task before the block is restored, so that it cannot run on into a later
    // test.
    task_system_init();
    g_area_results = saved;
}

}  // namespace
