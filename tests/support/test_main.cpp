// The main function of every test binary: the game's tables and hooks are
// installed as the program's start-up installs them, then the tests run.
#include <gtest/gtest.h>

#include "game/flow/tables.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    game_tables_install();
    return RUN_ALL_TESTS();
}
