// The bodies of the stage-15 and stage-16 bosses in mid-fight, drawn from
// the sample data's own models and pictures (the files the program writes
// beside itself): the stage-15 boss through its shaded drawing, the
// stage-16 boss walking ahead of the ship through its attacks. Each frame
// is compared with its golden image, and the body must cover a good share
// of the screen's upper part, where nothing else of that size is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include "game/bosses/stage12/boss12.h"
#include "game/bosses/stage15/boss15.h"
#include "game/runtime/data_files.h"
#include "game/runtime/task.h"
#include "game/stage/stage_script.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"
#include "tests/support/stage_scenario.h"
#include "tools/resource_writer.h"
#include "tools/sample_models.h"
#include "tools/sample_waves.h"

namespace {

// Rows 0 to 129: above the ship's start.
constexpr int kUpperRows = 130;

// The share (in thousandths) of the upper rows' pixels that are not black.
int upper_share(int width, const std::vector<u8>& rgb) {
    int lit = 0;
    for (int y = 0; y < kUpperRows; ++y)
        for (int x = 0; x < width; ++x) {
            const u8* p = &rgb[3 * std::size_t(y * width + x)];
            lit += (p[0] | p[1] | p[2]) != 0;
        }
    return lit * 1000 / (kUpperRows * width);
}

struct BossCase {
    const char* what;
    StageId stage;
    i32 model_file;
    std::vector<u8> (*file)();
    u32 frame;        // of the fight, counted from the stage's start
    int least_share;  // thousandths
    const char* golden;
};

std::vector<u8> boss15_file() {
    std::vector<u8> bytes;
    tools::sample_kind_file(kBoss15ModelFile, bytes);
    return bytes;
}

TEST(BossBodies, MidFightTheBodyFillsItsShareOfTheScreen) {
    const BossCase cases[] = {
        {"stage-15 boss, its first run", kStage15, kBoss15ModelFile, boss15_file, 300, 120, "boss15_body.png"},
        {"stage-16 boss, attack B", kStage16, kBoss12ModelFile, tools::sample_boss_file, 1800, 120,
         "boss16_body.png"},
    };
    for (const BossCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_boss_work = nullptr;
        test_support::ScenarioOptions options;
        options.stage_id = c.stage;
        options.stage_kinds = true;
        options.files = {{c.model_file, c.file()}};
        options.boss = true;
        test_support::StageScenario scenario(options);
        test_support::FrameRunner runner;
        // The stage-15 boss's pictures, as its stage's texture pack brings them.
        const std::vector<u8> pack = tools::PackBuilder().image_list(tools::sample_boss15_images()).end().bytes();
        std::vector<u32> words(pack.size() / 4);
        std::memcpy(words.data(), pack.data(), words.size() * 4);
        texture_image_list_upload(words.data(), words.data() + words.size());
        runner.run(c.frame);
        ASSERT_NE(g_boss_work.get(), nullptr) << "the boss fights";
        int width = 0, height = 0;
        std::vector<u8> rgb;
        ASSERT_TRUE(test_support::back_buffer_rgb(width, height, rgb));
        EXPECT_GE(upper_share(width, rgb), c.least_share);
        EXPECT_TRUE(test_support::matches_golden_rgb(std::string(VT_SOURCE_DIR) + "/tests/game/bosses/golden/" + c.golden,
                                                     width, height, rgb));
    }
}

}  // namespace
