// The object test mode's selection: the cursor and the five values wrap at
// both ends, and the chosen values reach the game state and the settings.
#include <gtest/gtest.h>

#include <vector>
#include "game/frontend/screens/debug_screens.h"
#include "game/play/gauges/encroachment.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pads.h"
#include "tests/game/frontend/records_fixture.h"

namespace frontend_test {
namespace {

class TestModeSelectionTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        stage_ = g_stage_id;
        tier_ = g_encroachment_tier;
        area_ = g_area_level;
    }
    void TearDown() override {
        g_stage_id = stage_;
        g_encroachment_tier = tier_;
        g_area_level = area_;
        RecordsTest::TearDown();
    }
    std::vector<i32> values(const TestModeSelection& s) { return {s.value, s.value + kTestModeValues}; }
    i16 stage_ = 0, area_ = 0;
    u8 tier_ = 0;
};

TEST_F(TestModeSelectionTest, ValuesWrapInsideTheirRanges) {
    TestModeSelection s = test_mode_selection_start();
    EXPECT_EQ(values(s), (std::vector<i32>{1, 0, 1, 1, 0}));
    // Each step moves the cursor, then changes the value under it.
    struct Step {
        u8 move, change;
        i32 cursor;
        std::vector<i32> values;
    };
    const Step steps[] = {
        {0, action::Left, 0, {19, 0, 1, 1, 0}},           // ROUND 1 wraps to 19
        {0, action::Right, 0, {1, 0, 1, 1, 0}},           // and back to 1
        {action::Up, action::Right, 4, {1, 0, 1, 1, 1}},  // the cursor wraps to PIKA: on
        {action::Down, 0, 0, {1, 0, 1, 1, 1}},            // and back to ROUND
        {action::Down, action::Left, 1, {1, 2, 1, 1, 1}}, // TYPE 0 wraps to 2
        {action::Down, action::Left, 2, {1, 2, 4, 1, 1}}, // SEEM 1 wraps to 4
        {action::Down, action::Right, 3, {1, 2, 4, 0, 1}},  // MODE 1 wraps to 0
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "cursor " << step.cursor);
        EXPECT_FALSE(test_mode_selection_step(s, step.move));
        EXPECT_FALSE(test_mode_selection_step(s, step.change));
        EXPECT_EQ(s.cursor, step.cursor);
        EXPECT_EQ(values(s), step.values);
    }
    EXPECT_TRUE(test_mode_selection_step(s, action::C));
    g_settings.flags = 0;
    test_mode_selection_apply(s);
    EXPECT_EQ(g_stage_id, 1);
    EXPECT_EQ(g_encroachment_tier, 2);
    EXPECT_EQ(g_area_level, 4);
    EXPECT_EQ(g_game_mode, 0);
    EXPECT_EQ(g_settings.flags, kSettingsAltPacks);
}

}  // namespace
}  // namespace frontend_test
