// Golden frame of the STARTUP screen on the sample folder's font pack,
// drawn by the real game frame headless through the frame runner: title,
// ship name, brackets, backdrop and the boot log typing.
#include <gtest/gtest.h>

#include <string>
#include "game/frontend/presentation/startup_screen.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "host/debug.h"
#include "host/ptr32.h"
#include "tests/game/frontend/screens_fixture.h"
#include "tests/support/golden_frame.h"
#include "tools/resource_writer.h"

namespace frontend_test {
namespace {

std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/frontend/golden/" + name + ".png";
}

class PresentationFrames : public RecordsTest {
protected:
    void TearDown() override {
        g_launch_state = 0;
        RecordsTest::TearDown();
    }
};

TEST_F(PresentationFrames, StartupScreen) {
    // The font pack, and the play pack a game has loaded by its launch.
    ScreenRunner r([] {
        texture_pack_load(28);
        texture_pack_load(29);
        display_set_320();
        g_launch_state = 0;
        task_create(kTaskCallOverlay, fn_addr32(&startup_task), 0);
    });
    EXPECT_TRUE(tools::write_resource_files(r.folder(), {28, 29}));
    host::DebugCapture log;
    r.frames(kStartupWait + 130);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("startup_screen")));
    EXPECT_EQ(log.count("walk stopped"), 0) << log.text();
}

}  // namespace
}  // namespace frontend_test
