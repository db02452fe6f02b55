// Dropped items and the damage circles of the large effects.
#include <gtest/gtest.h>

#include "game/play/player/items.h"
#include "game/play/weapons/large_effects.h"
#include "tests/support/play_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

// Checks which kinds an item parameter yields, how items move and end, what the ship gains by
// taking one, and how damage circles act on a target. The item pool and the circle list are
// globals, so the fixture empties both around each test, after the base set-up and before the base
// tear-down. The movement tests drop into an empty pool, step it with item_pool_run and read slot
// 0 directly. The reward tests go through collect, which steers the ship onto the item, and then
// compare the player record.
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
    // An entry equal to kItemSlotFree marks a free slot; any other value counts as a live item.
    u32 used() const {
        u32 n = 0;
        for (u8 f : g_item_slot_free) n += f != kItemSlotFree;
        return n;
    }
};

TEST_F(ItemTest, TheParametersTopNibbleNamesTheKind) {
    const LongVector at{0, 0, 0};
    for (u32 nibble = 0; nibble < 16; ++nibble) {
        // The low 28 bits are all set to show that they do not change the kind. Nibbles 0 and 5 to
        // 15 return 0 and take no slot, so the 16 calls leave four slots in use.
        const i16 kind = item_drop(&at, nibble << 28 | 0x0FFFFFFF, 1);
        if (nibble >= 1 && nibble <= 4) EXPECT_EQ(kind, i16(nibble));
        else EXPECT_EQ(kind, 0) << nibble;
    }
    EXPECT_EQ(used(), 4u);
    EXPECT_EQ(item_drop(&at, 0x20000000, 0), i16(2 | kItemPlain));
    ASSERT_TRUE(test_support::wait_for("every item slot used", 1000, [&] { return used() >= kItemSlots; },
                                       [&] { item_drop(&at, 0x10000000, 1); }));
    // A full pool gives -1, distinct from the 0 of a parameter that names no kind.
    EXPECT_EQ(item_drop(&at, 0x10000000, 1), -1) << "no free slot";
}

// The x path of an item with the ship far to one side.
std::vector<i32> path(i32 homing, i32 ship_x) {
    item_pool_init();
    // The same seed on each call leaves homing and ship_x as the only inputs that differ between
    // two paths.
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
    EXPECT_EQ(path(0, -40000), path(0, 40000));
    const std::vector<i32> left = path(1, -40000), right = path(1, 40000);
    EXPECT_NE(left, right);
    EXPECT_LT(left.back(), right.back());
}

TEST_F(ItemTest, ItemsBelowTheLineVanishWithoutEffect) {
    PlayerRecord& p = player_in_play();
    // The ship stays far above the falling item, so it cannot take it and the shot level must not
    // change.
    p.y = 60000;
    const u8 level = p.shot_level;
    const LongVector at{0, -20000, 0};
    item_drop(&at, 0x10000000, 1);
    i32 frames = 0;
    ASSERT_TRUE(test_support::wait_for("the item's end", 2000, [&] { return !used(); }, [&] {
        item_pool_run();
        ++frames;
        // The state is empty once the item has ended, so the height is checked only while it
        // lives.
        if (g_item_slots[0].state) {
            EXPECT_GE(g_item_slots[0].y, kItemVanishY - 160);
        }
    }));
    EXPECT_EQ(used(), 0u);
    EXPECT_EQ(p.shot_level, level);
}

TEST_F(ItemTest, AKindFourItemHangsSwayingAtTheTopOfItsArc) {
    PlayerRecord& p = player_in_play();
    p.y = -60000;
    const LongVector at{0, 0, 0};
    item_drop(&at, 0x40000000, 0);
    for (i32 f = 0; f < 80; ++f) item_pool_run();
    const i32 top = g_item_slots[0].y;
    // Only the height must hold still here, x is free to sway; the slot still in use afterwards
    // shows that the item does not time out.
    for (i32 f = 0; f < 500; ++f) item_pool_run();
    EXPECT_EQ(g_item_slots[0].y, top);
    EXPECT_EQ(used(), 1u);
}

// Drops an item of the kind and flies the ship under it until it is taken.
void collect(PlayerRecord& p, u32 kind) {
    const LongVector at{0, 0, 0};
    // Homing is 1 because a plain kind carries bit 0x8000 and would be negative as an i16. The
    // check also rejects 0 (no kind) and -1 (full pool). A failed ASSERT leaves only collect; the
    // calling test runs on.
    ASSERT_GT(item_drop(&at, kind << 28, 1), 0);
    // Slot 0 is the one watched, so the pool must be empty before the call.
    EXPECT_TRUE(test_support::wait_for("the item taken", 400, [] { return g_item_slot_free[0] == kItemSlotFree; }, [&] {
        item_pool_run();
        // The ship waits under the item once it falls.
        p.x = g_item_slots[0].x;
        if (g_item_slots[0].phase == 1) p.y = g_item_slots[0].y;
    }));
}

TEST_F(ItemTest, ASurplusStepBecomesAThousandPoints) {
    PlayerRecord& p = player_in_play();
    const ShipPowerRow& row = g_ship_power_rows[0];
    p.shot_level = row.shot_max;
    p.score = 0;
    collect(p, 1);
    EXPECT_EQ(p.score, 1000u);
}

// What each kind gives, for ship type 0 (shot levels 0..6 by 30, lock limit
// 5..8 by 5).
TEST_F(ItemTest, EachKindsPowerAndPoints) {
    struct Case {
        const char* what;
        u32 kind;
        u8 shot, shot_exp, lock;
        u8 shot_after, lock_after;
        u16 lock_surplus;
        u32 score;
    };
    // Surplus is what remains past the maximum: for kind 4 the lock goes from 5 to 8 for 15
    // experience and 25 is left, which earns no points. Kind 3 pays 30000 with both powers at
    // their maxima, but nothing if the lock can still take its steps.
    const Case cases[] = {
        {"a lock step", 2, 0, 0, 5, 0, 6, 0, 0},
        {"a lock step at the maximum: one surplus step", 2, 0, 0, 8, 0, 8, 5, 1000},
        {"a shot step over the maximum with 20 already: one surplus step", 1, 6, 20, 5, 6, 5, 0, 1000},
        {"three steps of each", 3, 0, 0, 5, 3, 8, 0, 0},
        {"three steps of each, both at their maxima", 3, 6, 0, 8, 6, 8, 15, 30000},
        {"three steps of each, only the shot at its maximum", 3, 6, 0, 5, 6, 8, 0, 0},
        {"everything", 4, 0, 0, 5, 6, 8, 25, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item_pool_init();
        // The loop does not clear lock_surplus itself; the expected values count on a fresh record
        // here.
        PlayerRecord& p = player_in_play();
        p.shot_level = c.shot;
        p.shot_exp = c.shot_exp;
        p.lock_limit = c.lock;
        p.score = 0;
        collect(p, c.kind);
        EXPECT_EQ(p.shot_level, c.shot_after);
        EXPECT_EQ(p.lock_limit, c.lock_after);
        EXPECT_EQ(p.lock_surplus, c.lock_surplus);
        EXPECT_EQ(p.score, c.score);
    }
}

// In the special mode the items are the chain bonus, an extra life and a
// doubled score; kind 4 does nothing.
TEST_F(ItemTest, SpecialModeItemsGiveScoreAndLives) {
    // Set before player_in_play, because in this mode the record starts at the maximum shot level.
    g_game_mode = kGameModeSpecial;
    struct Case {
        u32 kind;
        u32 score_after;
        i8 lives_after;
        i32 gauge_change;
    };
    const Case cases[] = {{1, 5000 + 20000, 2, -655360}, {2, 5000, 3, 0}, {3, 10000, 2, 0}, {4, 5000, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        item_pool_init();
        PlayerRecord& p = player_in_play();
        p.score = 5000;
        p.lives = 2;
        // The chain bonus grows with this count, so it is zeroed to get the first step, 20000, in
        // each case.
        p.item_bonus = 0;
        // Starting half full leaves room for the drop of 655360 without reaching an end of the
        // gauge.
        encroachment_set(kGaugeFull / 2);
        collect(p, c.kind);
        EXPECT_EQ(p.score, c.score_after);
        EXPECT_EQ(p.lives, c.lives_after);
        EXPECT_EQ(g_encroachment_target - kGaugeFull / 2, c.gauge_change);
        EXPECT_EQ(p.shot_level, g_ship_power_rows[0].shot_max);
    }
}

TEST_F(ItemTest, DamageCirclesWithFallOffFadeFromCentreToRim) {
    LockTarget t{};
    struct Case {
        u8 falloff;
        i16 x;
        i32 expected;
    } cases[] = {{1, 0, 100}, {1, 50, 50}, {1, 100, 0}, {1, 101, 0}, {0, 99, 100}, {0, 100, 100}};
    // The fall-off is linear in distance, not in its square: at 50 of 100 the damage is 50, where
    // a squared ratio would give 75. Without fall-off the rim itself still takes full damage.
    for (const Case& c : cases) {
        g_damage_circles.count = 0;
        // The last argument is the squared radius.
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
    // One circle is already stored, so the list fills before the 20 calls end and the rest are
    // dropped.
    for (i32 k = 0; k < 20; ++k) damage_circle_add(0, &g_players[0], 1, 0, 0, 1 << 20);
    EXPECT_EQ(g_damage_circles.count, kDamageCircleMax);
    // The radius is held to 320, as 320 x 320 = 102400, well under the 1048576 asked for.
    EXPECT_EQ(g_damage_circles.entries[2].radius2, 102400u) << "capped";
}

}  // namespace
