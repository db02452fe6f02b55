// Player 1's standing for the records: a fake of the player record's
// accessors until the player record is built.
#include "tests/game/frontend/records_fixture.h"

namespace frontend_test {
PlayerStanding g_player;
}  // namespace frontend_test

PlayerStanding player1_standing() { return frontend_test::g_player; }
void player1_set_game_best(u32 score) { frontend_test::g_player.game_best = score; }
