// The main function of every test binary: the game's tables and hooks are
// installed as the program's start-up installs them, then the tests run;
// any test during which an ordering-table walk met a cycle or a null link
// fails. Each test starts as a run does: no file's damage shown yet, nothing
// told to the player and no message held on screen.
#include <gtest/gtest.h>

#include "game/flow/tables.h"
#include "game/runtime/data_files.h"
#include "host/debug.h"
#include "platform/display/screen_notice.h"
#include "tests/support/walk_check.h"

namespace {

class DamageShownAnew : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        data_file_errors_forget();
        host::notice_once_reset();
        screen_notice_reset();
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    game_tables_install();
    test_support::install_walk_check();
    testing::UnitTest::GetInstance()->listeners().Append(new DamageShownAnew);
    return RUN_ALL_TESTS();
}
