// Player records and rankings: the eight player profiles, the ranking tables
// and the routes of the original mode.
//
// The selected profile (g_settings.profile) is copied into player 1's
// working record when a game's selection screen starts (profile_load),
// updated during and after the game (launches, medals, best scores with
// their ranking passwords) and written back at the end of the game together
// with the ranking insertion (profile_store). A game without a selected
// profile, or whose profile has an empty name, records nothing.
//
// The profiles and the rankings are stored in the save image byte for byte
// in this layout (records/save_image.h): the offsets asserted below are part
// of the save format. Main thread only.
#pragma once
#include <cstddef>
#include "game/runtime/game_state.h"
#include "host/types.h"

inline constexpr u32 kProfileCount = 8;
inline constexpr u32 kProfileShips = 5;     // profile ship index: ship type, + 3 for the second set
inline constexpr u32 kGameModes = 2;        // 0 original, 1 special
inline constexpr u32 kRankingPlaces = 14;   // place 0 is the highest
inline constexpr u32 kRouteCount = 125;
inline constexpr u32 kPasswordLength = 10;
inline constexpr u8 kNoProfile = 255;       // RankingEntry::profile of an entry no profile owns
inline constexpr u8 kNoPlace = 255;
inline constexpr u16 kLaunchesMax = 1000;

// ProfileRecord::medals.
inline constexpr u16 kMedalShipMask = 0x07;  // the last stage's boss beaten in the original mode, 1 << ship type
inline constexpr u16 kMedalSpecial = 0x08;   // ... in the special mode
inline constexpr u16 kMedalNewUnlock = 0x10; // the three ship medals completed, not yet acknowledged

struct ProfileRecord {
    u32 best_by_mode[kGameModes][kProfileShips];  // best final score per mode and profile ship
    u32 best_by_ship[kProfileShips];              // ... over both modes
    u16 medals;
    u16 launches;            // up to kLaunchesMax
    u8 name[3];              // all three 0: the slot is empty
    u8 last_route;           // index into g_route_table of the route of the current or last game
    u8 routes_flown[16];     // bit r (byte r >> 3, bit r & 7): route r completed
    char passwords[kProfileShips][kPasswordLength];  // ranking password of best_by_ship; not terminated
    u8 reserved[2];
};
static_assert(sizeof(ProfileRecord) == 136);
static_assert(offsetof(ProfileRecord, best_by_ship) == 40 && offsetof(ProfileRecord, medals) == 60 &&
              offsetof(ProfileRecord, launches) == 62 && offsetof(ProfileRecord, name) == 64 &&
              offsetof(ProfileRecord, last_route) == 67 && offsetof(ProfileRecord, routes_flown) == 68 &&
              offsetof(ProfileRecord, passwords) == 84 && offsetof(ProfileRecord, reserved) == 134);

struct RankingEntry {
    u32 score;
    u8 name[3];   // the owner's profile name when the entry was made
    u8 profile;   // owning profile index, kNoProfile none
};
static_assert(sizeof(RankingEntry) == 8 && offsetof(RankingEntry, profile) == 7);

using RankingTable = RankingEntry[kRankingPlaces];

extern ProfileRecord g_profiles[kProfileCount];
// By game mode, profile ship index and place; each table in falling order.
extern RankingTable g_ranking_tables[kGameModes][kProfileShips];
// The built-in tables: place i holds 140,000 - 10,000 x i, no owner, and
// the fourteen names of a table spell a phrase.
void ranking_tables_init();

// Player 1's record keeping (the player record holds the rest of the
// player: ship, score, the game's best score, continues).
struct RecordKeeping {
    ProfileRecord profile;              // the working record; zeroed when no profile is selected
    u8 ranking_place[kProfileShips];    // place 0..13 of the profile's entry after profile_store, kNoPlace none
    u8 not_ranked;                      // bit s: ship s made no new best this game (or has no entry)
    u8 unlock_status;                   // kUnlock* bits, set by profile_load
    u8 top_ship;                        // profile ship index of the game's best score
    u8 all_medals;                      // 1 while the working record holds the three ship medals
};
extern RecordKeeping g_record_keeping;

// RecordKeeping::unlock_status.
inline constexpr u8 kUnlockAllMedals = 0x01;
inline constexpr u8 kUnlockAllRoutes = 0x02;
inline constexpr u8 kUnlockLaunched = 0x04;

// A route of the original mode (RouteRow, game/runtime/game_state.h).
// Every ordered choice of three areas from 2..6; the order is part of the
// save format (profiles store route indexes).
extern const RouteRow g_route_table[kRouteCount];

// Sets the five ranking places and the not-ranked mask to 0xFF. At start-up
// and at soft reset.
void ranking_places_clear();
// Copies the selected profile into the working record (zeroes it when none
// is selected) and sets all_medals and unlock_status; clears the places.
void profile_load();
// The last stage's boss fight ended: in the special mode bit 8 raises the
// gallery level (up to 4, profile or not); with a profile, the bits are
// added while player 1 is active, and completing the three ship medals in
// the original mode sets the new-unlock bit.
void profile_award_medal(u16 bits);
// launches + 1, held at 1,000.
void profile_count_launch();
// Enters player 1's current score: best per mode and per ship (with a new
// ranking password), and the game's best with its ship.
void profile_note_best_score();
// End of a game: ranking insertion, places, the route's bit, and the
// working record copied back over the selected profile.
void profile_store();
// Inserts the record's best scores of the current game mode into the
// tables, as the selected profile's entries.
void ranking_insert(const ProfileRecord& record);
// 1 when player 1's best score of this game takes a place in the table of
// its ship (the end-of-game sequence asks).
i32 ranking_score_qualifies();
// 1 while player 1 has used fewer than six continues.
i32 stage19_allowed();

void route_row_get(RouteRow* out, i32 index);
// Stores index in the working record's last_route; 125 and above ignored.
void route_set_last(i32 index);
// Index of the first route whose three areas are bytes 1..3 of row, or -1.
i32 route_find(const RouteRow* row);
// 1 when the working record has flown all 125 routes.
i32 routes_all_flown();
// 0 for the names the ranking does not show ("***" instead), else 1.
i32 ranking_name_allowed(const u8 name[3]);
