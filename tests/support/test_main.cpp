// The main function of every test binary: the game's tables and hooks are
// installed as the program's start-up installs them, then the tests run;
// any test during which an ordering-table walk met a cycle or a null link
// fails.
#include <gtest/gtest.h>

#include "game/flow/tables.h"
#include "tests/support/walk_check.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    game_tables_install();
    test_support::install_walk_check();
    return RUN_ALL_TESTS();
}
