// Profiles, the ranking tables and player 1's record keeping.
#include <cstring>
#include "game/frontend/records.h"
#include "game/frontend/records/rank_password.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "game/runtime/records.h"

ProfileRecord g_profiles[kProfileCount];
RankingTable g_ranking_tables[kGameModes][kProfileShips];
// Working copy of the selected profile, plus what is known about its rankings. profile_load fills
// it, the award, launch and score functions change only this copy, and profile_store writes it
// back to g_profiles.
RecordKeeping g_record_keeping;

namespace {

// The fourteen names of every built-in table, read in order.
constexpr char kRankingPhrase[] = "LOCK ON AND LET FLY! EVERY CHAIN COUNTS...";
// sizeof counts the closing zero, hence the - 1: 42 characters make 14 names of three.
static_assert(sizeof kRankingPhrase - 1 == 3 * kRankingPlaces);

// Fills the tables during start-up initialisation. It must stay below g_ranking_tables, since
// variables of one file are initialised in the order they are defined.
[[maybe_unused]] const bool g_tables_ready = (ranking_tables_init(), true);

bool name_empty(const u8 name[3]) { return (name[0] | name[1] | name[2]) == 0; }
bool same_name(const u8 a[3], const u8 b[3]) { return std::memcmp(a, b, 3) == 0; }

// The selected profile, or null when none (or an index no profile has).
ProfileRecord* selected_profile() {
    const i32 p = g_settings.profile;
    return p >= 0 && u32(p) < kProfileCount ? &g_profiles[p] : nullptr;
}

// The game mode's tables, or null outside the two game modes.
RankingTable* mode_tables() { return g_game_mode < kGameModes ? g_ranking_tables[g_game_mode] : nullptr; }

// The profile ship index of player 1's ship, or -1 for a combination no
// profile keeps (the second set has no third ship).
i32 profile_ship(const PlayerStanding& p) {
    // The second set's types 0 and 1 become 3 and 4; its type 2 gives 5 and is refused. ship_type
    // is tested by itself because -1 in the second set would otherwise pass as ship 2.
    const i32 ship = p.ship_type + (p.second_ship_set ? 3 : 0);
    return p.ship_type >= 0 && ship < i32(kProfileShips) ? ship : -1;
}

// From place 13 upward: the first entry for which `match` holds, or -1.
template <class Match>
i32 find_from_bottom(const RankingTable& t, Match match) {
    for (i32 i = kRankingPlaces - 1; i >= 0; --i)
        if (match(t[i])) return i;
    return -1;
}

void remove_entry(RankingTable& t, i32 place) {
    for (u32 i = u32(place); i + 1 < kRankingPlaces; ++i) t[i] = t[i + 1];
    // The profile byte of the last place keeps what the move left there.
    t[kRankingPlaces - 1].score = 0;
    std::memset(t[kRankingPlaces - 1].name, 0, 3);
}

// Puts a score into a table sorted from high to low. An owner's older entry is replaced only by a
// higher score, so a weaker result never pushes out a better one.
void insert_entry(RankingTable& t, u32 score, const u8 name[3], u8 profile) {
    // Ties with the last place are refused, and so is a score of 0. Past this test the last entry
    // is lower than the score, so the place found below is at most 13.
    if (score <= t[kRankingPlaces - 1].score) return;
    const i32 own = find_from_bottom(t, [&](const RankingEntry& e) { return e.profile == profile; });
    if (own >= 0) {
        if (t[own].score >= score) return;
        remove_entry(t, own);
    }
    // Below every entry of an equal score.
    const i32 above = find_from_bottom(t, [&](const RankingEntry& e) { return e.score >= score; });
    // In a fresh table 120,000 equals the entry at index 2, so the new one goes to index 3. With
    // nothing as high, `above` is -1 and the place is 0.
    const u32 place = u32(above + 1);
    // Runs from the bottom up so that each entry is copied before it is overwritten. What drops
    // out is the last entry, or the blank one remove_entry left there.
    for (u32 i = kRankingPlaces - 1; i > place; --i) t[i] = t[i - 1];
    t[place].score = score;
    std::memcpy(t[place].name, name, 3);
    t[place].profile = profile;
}

}  // namespace

void ranking_tables_init() {
    for (auto& mode : g_ranking_tables)
        for (RankingTable& t : mode)
            for (u32 i = 0; i < kRankingPlaces; ++i) {
                // Scores fall from 140,000 at index 0 to 10,000 at index 13. The names are
                // three-character slices without a closing zero: "LOC", "K O" and so on.
                t[i].score = 140000 - 10000 * i;
                std::memcpy(t[i].name, kRankingPhrase + 3 * i, 3);
                t[i].profile = kNoProfile;
            }
}

void ranking_places_clear() {
    std::memset(g_record_keeping.ranking_place, kNoPlace, sizeof g_record_keeping.ranking_place);
    // Every ship starts out marked as not ranked. profile_note_best_score clears a ship's bit on a
    // new best for the mode, and profile_store looks up places only for ships whose bit is clear.
    g_record_keeping.not_ranked = 0xFF;
}

void profile_load() {
    RecordKeeping& k = g_record_keeping;
    ranking_places_clear();
    const ProfileRecord* p = selected_profile();
    if (!p) {
        // The blank record has an empty name, which the functions below take as "no profile" and
        // so record no medals, scores or rankings.
        k.profile = ProfileRecord{};
        k.all_medals = 0;
        k.unlock_status = 0;
        return;
    }
    k.profile = *p;
    k.all_medals = (k.profile.medals & kMedalShipMask) == kMedalShipMask;
    k.unlock_status = u8((k.all_medals ? kUnlockAllMedals : 0) | (routes_all_flown() ? kUnlockAllRoutes : 0) |
                         (k.profile.launches != 0 ? kUnlockLaunched : 0));
}

// Completing the ship medals in mode 0 also sets kMedalNewUnlock, but only on the award that
// completes them. The gallery level rises in other modes, and does so even without a named profile
// because it comes before the name test.
void profile_award_medal(u16 bits) {
    RecordKeeping& k = g_record_keeping;
    bool was_incomplete = false;
    if (g_game_mode == 0) {
        was_incomplete = (k.profile.medals & kMedalShipMask) != kMedalShipMask;
    } else if ((bits & kMedalSpecial) && g_settings.gallery_level < 4) {
        g_settings.gallery_level = u8(g_settings.gallery_level + 1);
    }
    if (name_empty(k.profile.name)) {
        k.all_medals = 0;
        return;
    }
    const bool active = player1_standing().active != 0;
    if (active) k.profile.medals = u16(k.profile.medals | bits);
    k.all_medals = (k.profile.medals & kMedalShipMask) == kMedalShipMask;
    if (k.all_medals && was_incomplete && active) k.profile.medals = u16(k.profile.medals | kMedalNewUnlock);
}

void profile_count_launch() {
    u16& launches = g_record_keeping.profile.launches;
    // Stops at the limit instead of wrapping; a count back at 0 would make profile_load drop
    // kUnlockLaunched.
    if (launches < kLaunchesMax) launches = u16(launches + 1);
}

// Compares player 1's score with three separate bests: the ship's in this mode, the ship's over
// both modes, and the game best. One score may raise any of them without the others.
void profile_note_best_score() {
    RecordKeeping& k = g_record_keeping;
    if (name_empty(k.profile.name) || g_game_mode >= kGameModes) return;
    const PlayerStanding p = player1_standing();
    const i32 ship = profile_ship(p);
    if (ship < 0) return;
    u32& best_in_mode = k.profile.best_by_mode[g_game_mode][ship];
    if (p.score > best_in_mode) {
        k.not_ranked = u8(k.not_ranked & ~(1u << ship));
        best_in_mode = p.score;
    }
    if (p.score > k.profile.best_by_ship[ship]) {
        k.profile.best_by_ship[ship] = p.score;
        // Needs room for the closing zero that rank_password_make writes; the profile keeps the
        // characters without it. The password depends on ship and score, so it is made anew only
        // when this best rises.
        char text[kRankPasswordLength + 1];
        rank_password_make(p.score, i16(ship), text);
        std::memcpy(k.profile.passwords[ship], text, kPasswordLength);
    }
    // An equal score counts too, so top_ship is set even when the game best already stands at this
    // score.
    if (p.score >= p.game_best) {
        player1_set_game_best(p.score);
        k.top_ship = u8(ship);
    }
}

// Offers the record's best of each ship in the current mode to that ship's own table. insert_entry
// turns away ships never scored with, whose best is 0.
void ranking_insert(const ProfileRecord& record) {
    RankingTable* tables = mode_tables();
    if (name_empty(record.name) || !tables) return;
    const u8 owner = u8(g_settings.profile);
    for (i32 s = kProfileShips - 1; s >= 0; --s)
        insert_entry(tables[s], record.best_by_mode[g_game_mode][s], record.name, owner);
}

void profile_store() {
    RecordKeeping& k = g_record_keeping;
    RankingTable* tables = mode_tables();
    if (name_empty(k.profile.name) || !tables) return;
    // Must come before the search below, which would otherwise miss the new entries and report old
    // places.
    ranking_insert(k.profile);
    for (u32 s = 0; s < kProfileShips; ++s) {
        if (k.not_ranked & (1u << s)) continue;
        const RankingTable& t = tables[s];
        i32 place = -1;
        // Searches by name from the top and stops at the first match, so the highest of several
        // entries with one name gives the place.
        for (u32 i = 0; i < kRankingPlaces && place < 0; ++i)
            if (same_name(t[i].name, k.profile.name)) place = i32(i);
        if (place >= 0) k.ranking_place[s] = u8(place);
        else k.not_ranked = u8(k.not_ranked | (1u << s));
    }
    // One bit per route, eight to a byte: route 10 sets bit 2 of byte 1. The range test keeps the
    // index inside routes_flown.
    if (k.profile.last_route < kRouteCount)
        k.profile.routes_flown[k.profile.last_route >> 3] |= u8(1u << (k.profile.last_route & 7));
    if (ProfileRecord* p = selected_profile()) *p = k.profile;
}

i32 ranking_score_qualifies() {
    const RecordKeeping& k = g_record_keeping;
    RankingTable* tables = mode_tables();
    // top_ship is tested here before it serves as a shift count and a table index below.
    if (name_empty(k.profile.name) || !tables || k.top_ship >= kProfileShips) return 0;
    if (k.not_ranked & (1u << k.top_ship)) return 0;
    const u32 best = player1_standing().game_best;
    const RankingTable& t = tables[k.top_ship];
    // Mended: a best equal to the last place does not enter the table
    // (ranking_insert wants more), so it does not qualify either; taking it
    // as qualified announced a place that the ranking never shows.
    if (t[kRankingPlaces - 1].score >= best) return 0;
    const i32 own = find_from_bottom(t, [&](const RankingEntry& e) { return same_name(e.name, k.profile.name); });
    // The owner's entry blocks the score only when it is higher; an equal one still qualifies.
    return own < 0 || t[own].score <= best ? 1 : 0;
}

i32 stage19_allowed() { return player1_standing().continues_used < 6 ? 1 : 0; }

i32 ranking_name_allowed(const u8 name[3]) {
    return std::memcmp(name, "SEX", 3) == 0 || std::memcmp(name, "KKK", 3) == 0 ? 0 : 1;
}
