// Dropped items and the damage circles of the large effects.
#include <gtest/gtest.h>

#include "game/play/items.h"
#include "game/play/large_effects.h"
#include "tests/game/play/play_fixture.h"

namespace {

// The item pool and the large effects are globals, so both are emptied before and after each test.
class ItemTest : public play_test::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        item_pool_init();
        large_effects_clear();
    }
    void TearDown() override {
        item_pool_init();
        large_effects_clear();
        PlayTest::TearDown();
    }
    u32 used() const {
        u32 n = 0;
        // Counts the slots whose flag differs from the free marker; the comparison adds 0 or 1.
        for (u8 f : g_item_slot_free) n += f != kItemSlotFree;
        return n;
    }
};

TEST_F(ItemTest, TheParametersTopNibbleNamesTheKind) {
    const LongVector at{0, 0, 0};
    for (u32 nibble = 0; nibble < 16; ++nibble) {
        // The other 28 bits are all set to show that they do not affect the kind. Kinds outside 1
        // to 4 return 0 and take no slot, hence the count of 4 afterwards.
        const i16 kind = item_drop(&at, nibble << 28 | 0x0FFFFFFF, 1);
        if (nibble >= 1 && nibble <= 4) EXPECT_EQ(kind, i16(nibble));
        else EXPECT_EQ(kind, 0) << nibble;
    }
    EXPECT_EQ(used(), 4u);
    EXPECT_EQ(item_drop(&at, 0x20000000, 0), i16(2 | kItemPlain));
    while (used() < kItemSlots) item_drop(&at, 0x10000000, 1);
    // -1 means a full pool, unlike the 0 returned for a parameter without a kind.
    EXPECT_EQ(item_drop(&at, 0x10000000, 1), -1) << "no free slot";
}

// The x path of an item with the ship far to one side.
std::vector<i32> path(i32 homing, i32 ship_x) {
    // A fresh pool puts the item in slot 0, which is read below. The fixed seed makes two runs
    // differ only through the homing argument and the ship's x.
    item_pool_init();
    rand_seed(7);
    g_players[0].x = ship_x;
    const LongVector at{0, 20000, 0};
    item_drop(&at, 0x10000000, homing);
    std::vector<i32> xs;
    for (i32 f = 0; f < 200; ++f) {
        item_pool_run();
        xs.push_back(g_item_slots[0].x);
    }
    return xs;
}

TEST_F(ItemTest, APlainDropNeverDriftsTowardTheShip) {
    player_in_play();
    g_players[0].y = -40000;  // out of reach
    // A plain drop has the same path with the ship on either side. A homing one ends further left
    // when the ship is on the left.
    EXPECT_EQ(path(0, -40000), path(0, 40000));
    const std::vector<i32> left = path(1, -40000), right = path(1, 40000);
    EXPECT_NE(left, right);
    EXPECT_LT(left.back(), right.back());
}

TEST_F(ItemTest, ItemsBelowTheLineVanishWithoutEffect) {
    PlayerRecord& p = player_in_play();
    p.y = 60000;
    // Collecting a kind 1 item acts on the shot level, so an unchanged level shows that the item
    // vanished without being collected.
    const u8 level = p.shot_level;
    const LongVector at{0, -20000, 0};
    item_drop(&at, 0x10000000, 1);
    i32 frames = 0;
    while (used() && frames < 2000) {
        item_pool_run();
        ++frames;
        if (g_item_slots[0].state) {
            // Checked only while the item lives: it may be at most 160 units past the line before
            // it is removed.
            EXPECT_GE(g_item_slots[0].y, kItemVanishY - 160);
        }
    }
    EXPECT_EQ(used(), 0u);
    EXPECT_EQ(p.shot_level, level);
}

// After 80 frames the item has reached its top; 500 more must neither move it in y nor free its
// slot.
TEST_F(ItemTest, AKindFourItemHangsSwayingAtTheTopOfItsArc) {
    PlayerRecord& p = player_in_play();
    p.y = -60000;
    const LongVector at{0, 0, 0};
    item_drop(&at, 0x40000000, 0);
    for (i32 f = 0; f < 80; ++f) item_pool_run();
    const i32 top = g_item_slots[0].y;
    for (i32 f = 0; f < 500; ++f) item_pool_run();
    EXPECT_EQ(g_item_slots[0].y, top);
    EXPECT_EQ(used(), 1u);
}

TEST_F(ItemTest, ASurplusStepBecomesAThousandPoints) {
    PlayerRecord& p = player_in_play();
    const ShipPowerRow& row = g_ship_power_rows[0];
    // Starts at the maximum shot level, so the item's step has nowhere to go and is paid as 1000
    // points.
    p.shot_level = row.shot_max;
    p.score = 0;
    const LongVector at{0, 0, 0};
    item_drop(&at, 0x10000000, 1);
    for (i32 f = 0; f < 400 && used(); ++f) {
        item_pool_run();
        // The ship waits under the item once it falls.
        p.x = g_item_slots[0].x;
        // Moving the ship onto the item in phase 1 makes the pick-up certain, and the loop then
        // ends as the slot is freed.
        if (g_item_slots[0].phase == 1) p.y = g_item_slots[0].y;
    }
    EXPECT_EQ(used(), 0u);
    EXPECT_EQ(p.score, 1000u);
}

// With fall-off the damage drops evenly with distance: at x 50 of radius 100, half of 100 is left.
// Without it the full damage applies up to and including the rim. Radii are passed squared, and
// out has one total per player.
TEST_F(ItemTest, DamageCirclesWithFallOffFadeFromCentreToRim) {
    LockTarget t{};
    struct Case {
        u8 falloff;
        i16 x;
        i32 expected;
    } cases[] = {{1, 0, 100}, {1, 50, 50}, {1, 100, 0}, {1, 101, 0}, {0, 99, 100}, {0, 100, 100}};
    for (const Case& c : cases) {
        // Circles add up in the list, so it is emptied to measure one at a time.
        g_damage_circles.count = 0;
        damage_circle_add(c.falloff, &g_players[0], 100, 0, 0, 100 * 100);
        t.screen_x = c.x;
        i32 out[2];
        damage_circles_at(&t, out);
        EXPECT_EQ(out[0], c.expected) << int(c.falloff) << " " << c.x;
        EXPECT_EQ(out[1], 0);
    }
    g_damage_circles.count = 0;
    damage_circle_add(0, &g_players[1], 7, 0, 0, 4);
    damage_circle_add(0, &g_players[0], 7, 0, 0, 0);
    EXPECT_EQ(g_damage_circles.count, 1u) << "an empty circle is not added";
    t.screen_x = 0;
    i32 out[2];
    damage_circles_at(&t, out);
    EXPECT_EQ(out[1], 7) << "another player's circle";
    // Adding past the limit is ignored, so the count stops at kDamageCircleMax.
    for (i32 k = 0; k < 20; ++k) damage_circle_add(0, &g_players[0], 1, 0, 0, 1 << 20);
    EXPECT_EQ(g_damage_circles.count, kDamageCircleMax);
    // The squared radius 1 << 20 is cut to 102400, the square of 320.
    EXPECT_EQ(g_damage_circles.entries[2].radius2, 102400u) << "capped";
}

}  // namespace
