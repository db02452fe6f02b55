// The ship control: movement and bank, the life's timeline, deaths and their
// losses, game over, scripted holds, power levels, score and the special-
// mode items.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>
#include "game/play/effects/score_popups.h"
#include "game/play/player/items.h"
#include "game/play/player/player_control.h"
#include "game/runtime/records.h"
#include "tests/support/play_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

using play_test::g_fakes;

constexpr u8 kUp = 0x01, kDown = 0x02, kLeft = 0x04, kRight = 0x08, kShot = 0x10;

// Lock weapons that stay where the test puts them.
void parked_laser(PlayerRecord*, HomingLaser*) {}
void parked_chain(PlayerRecord*, ChainLaser*) {}
void parked_missile(PlayerRecord*, Missile*) {}

class ControlTest : public play_test::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        saved_settings_ = g_settings;
        g_settings = kSettingsDefaults;
        p_ = &player_in_play(0);
    }
    void TearDown() override {
        g_settings = saved_settings_;
        PlayTest::TearDown();
    }
    void pad(u8 held) {
        PadState& s = g_pad_state[0];
        s.new_actions = u8(held & ~s.actions);
        s.actions = held;
    }
    void frame(u8 held = 0) {
        pad(held);
        player_control_frame();
        ++g_frame_counter;
    }
    PlayerRecord* p_ = nullptr;
    SettingsBlock saved_settings_{};
};

TEST_F(ControlTest, ReversingAtFullBankCostsTwoAFrame) {
    for (i32 f = 0; f < 70; ++f) frame(kRight);
    EXPECT_EQ(p_->bank, 64);
    EXPECT_EQ(p_->roll, 512);
    std::vector<i32> banks;
    for (i32 f = 0; f < 3; ++f) {
        frame(kLeft);
        banks.push_back(p_->bank);
    }
    EXPECT_EQ(banks, (std::vector<i32>{62, 60, 58}));
    EXPECT_EQ(p_->vx, -720);
    // At the view's edge pushing on moves nothing, and the bank decays.
    g_camera_state.view_width = 30000;  // inside the bounds
    p_->x = 30000;
    p_->bank = 10;
    frame(kRight);
    EXPECT_EQ(p_->x, 30000);
    EXPECT_EQ(p_->vx, 0);
    EXPECT_EQ(p_->bank, 9);
}

TEST_F(ControlTest, MovesByTheTableClampedToTheField) {
    struct Case {
        u8 held;
        i32 vx, vy;
    };
    const Case cases[] = {
        {kUp, 0, 672}, {kUp | kLeft, -509, 474}, {kLeft | kRight, 0, 0}, {0x02 | kRight, 509, -474},
    };
    for (const Case& c : cases) {
        p_->x = p_->y = 0;
        frame(c.held);
        EXPECT_EQ(p_->vx, c.vx) << int(c.held);
        EXPECT_EQ(p_->vy, c.vy) << int(c.held);
    }
    p_->ship_set = 1;  // a quarter faster
    frame(kUp | kLeft);
    EXPECT_EQ(p_->vx, -509 - (509 >> 2) - 1);  // -509 >> 2 rounds down
    EXPECT_EQ(p_->vy, 474 + (474 >> 2));
    p_->y = 31700;
    frame(kUp);
    EXPECT_EQ(p_->y, 31744);
    EXPECT_EQ(p_->vy, 44);
    // No input while frozen or held by a script.
    g_input_freeze = 1;
    frame(kLeft | kShot);
    EXPECT_EQ(p_->vx, 0);
}

TEST_F(ControlTest, TheShipDivesOnlyLowAndDescending) {
    struct Case {
        i32 y;
        i8 pitch;
        u8 held;
        i8 after;
    };
    const Case cases[] = {
        {-21031, 0, kDown, -2},     // below the dive line, descending
        {-21030, 0, kDown, 0},      // on the line
        {-21504, -41, kDown, -42},  // not below -42
        {-21504, -10, 0, -9},       // no descent: the pitch rises
        {-21504, -10, kUp, -9},
        {0, 0, kDown, 0},           // descending high up
    };
    for (const Case& c : cases) {
        p_->y = c.y;
        p_->pitch = c.pitch;
        frame(c.held);
        EXPECT_EQ(p_->pitch, c.after) << c.y << " " << int(c.pitch) << " " << int(c.held);
    }
}

// The ship's x bounds are where the screen's edge (160 pixels out) meets
// the plane 672 units below the ship's line, about the eye's x offset; the
// sight's row limit is screen row -104 on the plane, kept when that row's
// ray does not come down to it.
TEST_F(ControlTest, TheBoundsFollowTheViewsEdges) {
    struct Case {
        u16 pitch;
        i32 base;
        i32 min_x, max_x, sight_row;
    };
    // Eye distance 1,408. Looking straight down: the edge 160 x 1,408 / 176
    // = 1,280 units out, row -104 at 104 x 1,408 / 176 = 832. A quarter
    // turn up: the plane point lies 672 nearer (669 units out) and the row
    // never meets it.
    const Case cases[] = {
        {0, 100, 100 - 1152 * 32, 100 + 1152 * 32, 832},
        {1024, -50, -50 - 541 * 32, -50 + 541 * 32, 777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        g_camera_state.pitch_in_use = c.pitch;
        g_camera_state.eye_offset[0] = c.base;
        g_player_bounds.sight_row = 777;
        frame();
        EXPECT_EQ(g_player_bounds.min_x, c.min_x);
        EXPECT_EQ(g_player_bounds.max_x, c.max_x);
        EXPECT_EQ(g_player_bounds.sight_row, c.sight_row);
        // The ship stops at either bound.
        p_->x = c.min_x + 100;
        frame(kLeft);
        EXPECT_EQ(p_->x, c.min_x);
        p_->x = c.max_x - 100;
        frame(kRight);
        EXPECT_EQ(p_->x, c.max_x);
    }
}

TEST_F(ControlTest, NothingFiresWhileTheStageOrTheGameEnds) {
    struct Case {
        const char* what;
        i16 ship;
        i16 stage_end;
        i8 end_flag;
        bool fires;
    };
    const Case cases[] = {
        {"in play", 0, 0, 0, true},
        {"the gauge has ended the game", 0, 0, 1, false},
        {"the stage ends", 0, 1, 0, false},
        {"ship type 2, the gauge has ended the game", 2, 0, 1, false},
        {"ship type 2 in play", 2, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_pad_state[0] = {};
        p_ = &player_in_play(c.ship);
        // A tap's volleys half done, or a ship type 2 sequence under way.
        if (c.ship == 0) {
            wide_shots_clear(p_);
            p_->ship0.burst_counter = 2;
            p_->ship0.shot_timer = 1;
        } else {
            for (auto& h : p_->ship2.shots) h.state = nullptr;
            p_->ship2.pattern_step = 3;
            p_->ship2.refire_timer = 10;
        }
        g_stage_end_state = c.stage_end;
        g_end_flag = c.end_flag;
        if (c.stage_end) p_->state = player_state_stage_end_start;
        frame(kShot);
        g_stage_end_state = 0;
        g_end_flag = 0;
        if (c.ship == 0) {
            i32 cursor = -1;
            EXPECT_EQ(wide_shot_heap_next(p_->ship0.shot_heap, &cursor) != nullptr, c.fires);
            if (c.fires) continue;
            EXPECT_EQ(p_->ship0.burst_counter, 0);
            EXPECT_EQ(p_->ship0.shot_timer, 0);
        } else {
            EXPECT_EQ(std::any_of(std::begin(p_->ship2.shots), std::end(p_->ship2.shots),
                                  [](auto& h) { return bool(h.state); }),
                      c.fires);
            if (c.fires) continue;
            EXPECT_EQ(p_->ship2.pattern_step, 0);
            EXPECT_EQ(p_->ship2.refire_timer, 0);
        }
    }
}

TEST_F(ControlTest, TheLastLifeRespawnsTheNextDeathEndsTheGame) {
    struct Case {
        i8 lives;
        bool respawns;
    };
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(int(c.lives));
        p_ = &player_in_play(0);
        item_pool_init();
        p_->lives = c.lives;
        p_->hit_flags = 1;
        frame();
        EXPECT_EQ(p_->lives, c.lives - 1);
        for (i32 f = 0; f < 62; ++f) frame();
        EXPECT_EQ(p_->state_timer == 54, c.respawns) << "entering again";
        EXPECT_EQ(g_item_slot_free[0] == kItemSlotFree, c.respawns) << "game-over items";
    }
}

TEST_F(ControlTest, TheLifesTimeline) {
    // Entry from a play reset: 55 frames (hidden, then blinking for the last
    // 10), then 180 frames blinking without body hits.
    player_play_reset(0);
    std::vector<u8> display, body, targetable;
    for (i32 f = 0; f < 240; ++f) {
        frame();
        display.push_back(p_->display);
        body.push_back(p_->body_hit);
        targetable.push_back(g_players_targetable);
    }
    EXPECT_EQ(display[0], kDisplayHidden);
    EXPECT_EQ(display[43], kDisplayHidden);
    EXPECT_EQ(display[44], kDisplayBlinking);
    EXPECT_EQ(targetable[54], 4) << "entering";
    EXPECT_EQ(targetable[55], 0) << "in play, not yet targetable";
    EXPECT_EQ(body[232], 0);
    EXPECT_EQ(display[232], kDisplayBlinking);
    EXPECT_EQ(body[233], 1) << "54 + 179 frames";
    EXPECT_EQ(display[233], kDisplayShown);
    EXPECT_EQ(targetable[233], 1);
    // A death: 62 frames hidden, then the entry again.
    p_->hit_flags = 1;
    frame();
    EXPECT_EQ(p_->lives, 1);
    EXPECT_EQ(g_rank_state.bias, -16);
    for (i32 f = 1; f < 62; ++f) frame();
    EXPECT_EQ(p_->state_timer, 0);
    frame();
    EXPECT_EQ(p_->state_timer, 54) << "entering again";
    EXPECT_EQ(p_->special_gauge, kSpecialGaugeFull);
}

TEST_F(ControlTest, ADeathLowersThePowerToItsFloors) {
    struct Case {
        i16 ship;
        u8 floor;
    };
    for (const Case c : {Case{0, 5}, Case{1, 8}, Case{2, 8}}) {
        SCOPED_TRACE(c.ship);
        p_ = &player_in_play(c.ship);
        EXPECT_EQ(p_->lock_limit, c.floor);
        p_->lock_limit = u8(c.floor + 2);
        p_->shot_level = 1;
        p_->shot_level_up = 1;
        p_->lives = 5;
        for (i32 death = 0; death < 3; ++death) {
            p_->state = player_state_play;
            p_->hit_flags = 1;
            player_state_play(p_);
        }
        EXPECT_EQ(p_->lock_limit, c.floor);
        EXPECT_EQ(p_->shot_level, 0);
        EXPECT_EQ(p_->shot_level_up, 0) << "cleared by a death at level 0";
        EXPECT_EQ(p_->lives, 2);
    }
    // The special mode keeps the power.
    g_game_mode = kGameModeSpecial;
    p_ = &player_in_play(0);
    EXPECT_EQ(p_->shot_level, 6) << "the special mode starts at the maxima";
    p_->hit_flags = 1;
    player_state_play(p_);
    EXPECT_EQ(p_->shot_level, 6);
    EXPECT_EQ(p_->lock_limit, 8);
}

TEST_F(ControlTest, GameOverDropsItemsAndEndsThePlayer) {
    struct Case {
        u8 continues;
        std::vector<u16> items;
    };
    // Plain drops of kinds 1, 1 and 2, or one of kind 3.
    const Case cases[] = {{0, {0x8001, 0x8001, 0x8002}}, {1, {0x8003}}};
    auto dropped = [] {
        std::vector<u16> kinds;
        for (u32 i = 0; i < kItemSlots; ++i)
            if (g_item_slot_free[i] != kItemSlotFree) kinds.push_back(g_item_slots[i].kind);
        return kinds;
    };
    for (const Case& c : cases) {
        p_ = &player_in_play(0);
        item_pool_init();
        g_fakes.best_scores_noted = 0;
        p_->continues_used = c.continues;
        p_->lives = 0;
        p_->flow_flag = 1;
        frame();
        EXPECT_EQ(p_->flow_flag, 1) << "in play with its last life";
        p_->hit_flags = 1;
        frame();
        EXPECT_EQ(p_->lives, -1);
        EXPECT_EQ(dropped(), c.items);
        EXPECT_EQ(g_players_targetable & kPlayer1Gone, kPlayer1Gone) << "out of lives";
        EXPECT_EQ(p_->flow_flag, 0) << "the flow's mark goes with the player";
        for (i32 f = 0; f < 88; ++f) frame();
        EXPECT_EQ(p_->active, 1);
        frame();
        EXPECT_EQ(p_->active, 0);
        EXPECT_EQ(p_->present, 0);
        EXPECT_FALSE(p_->state);
        EXPECT_EQ(g_fakes.best_scores_noted, 1);
    }
    // The special mode drops nothing and clears the score.
    g_game_mode = kGameModeSpecial;
    p_ = &player_in_play(0);
    item_pool_init();
    p_->score = 12345;
    p_->lives = 0;
    p_->hit_flags = 1;
    for (i32 f = 0; f < 91; ++f) frame();
    EXPECT_TRUE(dropped().empty());
    EXPECT_EQ(p_->score, 0u);
}

// The lock weapon in flight when the last life is lost flies on until the
// frame before the player ends.
TEST_F(ControlTest, GameOverStopsTheLockWeaponsAFrameBeforeTheEnd) {
    for (i16 ship = 0; ship < 3; ++ship) {
        SCOPED_TRACE(ship);
        p_ = &player_in_play(ship);
        switch (ship) {
            case 0: p_->ship0.lasers[0].state = parked_laser; break;
            case 1: p_->ship1.chain.state = parked_chain; break;
            default: p_->ship2.missiles[0].state = parked_missile; break;
        }
        auto flying = [&] {
            switch (ship) {
                case 0: return bool(p_->ship0.lasers[0].state);
                case 1: return bool(p_->ship1.chain.state);
                default: return bool(p_->ship2.missiles[0].state);
            }
        };
        p_->attack.beam_running = 1;  // the full-lock beams too
        p_->lives = 0;
        p_->hit_flags = 1;
        frame();
        for (i32 f = 0; f < 87; ++f) frame();
        EXPECT_TRUE(flying());
        EXPECT_EQ(p_->attack.beam_running, 1);
        frame();
        EXPECT_FALSE(flying());
        EXPECT_EQ(p_->attack.beam_running, 0);
        EXPECT_EQ(p_->active, 1);
    }
}

TEST_F(ControlTest, AScriptHoldGlidesTheShipToItsPlace) {
    p_->x = 1087 * 32;  // 1,087 units from the target: 99 glide frames
    p_->y = 0;
    EXPECT_EQ(player_hold(p_, 0, 0), 1);
    frame();
    EXPECT_EQ(p_->glide_length, 99);
    EXPECT_EQ(g_player_bounds.max_x, 131072) << "wide bounds while a script holds the ship";
    i32 frames = 1;
    ASSERT_TRUE(test_support::wait_for("the ship held", 199, [&] { return p_->state == player_state_held; }, [&] {
        frame(kLeft);
        ASSERT_LE(std::abs(p_->bank), 64);
        ++frames;
    }));
    EXPECT_EQ(frames, 99);
    EXPECT_EQ(p_->x, 0);
    EXPECT_EQ(p_->y, 0);
    frame(kLeft);
    EXPECT_EQ(p_->x, 0) << "no input while held";
    // Released: back to play after the entry's invulnerability, except in
    // the final area.
    player_release(p_);
    frame();
    EXPECT_EQ(p_->state_timer, 179);
    // Released in the middle of a glide: play at once.
    p_->x = 4000 * 32;
    player_hold(p_, 0, 0);
    for (i32 f = 0; f < 10; ++f) frame();
    EXPECT_EQ(p_->state, player_state_glide);
    player_release(p_);
    frame();
    EXPECT_EQ(p_->state, player_state_play);
    EXPECT_EQ(p_->state_timer, 179);
    g_area_level = 5;
    player_hold(p_, 0, 0);
    frame();
    player_release(p_);
    frame();
    EXPECT_EQ(p_->state_timer, 0);
    EXPECT_EQ(p_->body_hit, 1);
}

TEST_F(ControlTest, DummyTargetModeSteersTheShip) {
    lock_dummy_target_on();
    g_lock_dummy_target.x = 40000;
    g_lock_dummy_target.y = 0;
    g_frame_counter = 2;
    frame();
    EXPECT_EQ(p_->x, 4096 * 6960 >> 18) << "toward the dummy target";
    EXPECT_EQ(p_->y, 0);
    EXPECT_EQ(p_->wobble_x, 0);
    EXPECT_EQ(p_->wobble_y, -256) << "standing still: the widest wobble, negative on even frames";
    frame();
    EXPECT_EQ(p_->wobble_y, 256);
    lock_dummy_target_off();
}

TEST_F(ControlTest, Ship2PressWindows) {
    auto live = [&] {
        return std::count_if(std::begin(p_->ship2.shots), std::end(p_->ship2.shots), [](auto& h) { return bool(h.state); });
    };
    // A new press n frames after a volley: at 1 nothing, at 2..29 the next
    // step of the sequence (two shots at shot level 0), from 30 on a normal
    // volley (nine).
    const struct {
        i32 after;
        i32 fired;
    } cases[] = {{1, 0}, {2, 2}, {29, 2}, {30, 9}, {31, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        g_pad_state[0] = {};
        p_ = &player_in_play(2);
        frame(kShot);
        ASSERT_EQ(live(), 9);
        g_pad_state[0].actions = 0;
        for (i32 f = 1; f < c.after; ++f) frame(0);
        frame(kShot);
        EXPECT_EQ(live(), 9 + c.fired);
    }
    // Held: a normal volley whenever the timer runs out, from the
    // sequence's first step again.
    g_pad_state[0] = {};
    p_ = &player_in_play(2);
    p_->ship2.pattern_step = 3;
    for (i32 f = 0; f < 61; ++f) frame(kShot);
    EXPECT_EQ(live(), 27);
    EXPECT_EQ(p_->ship2.pattern_step, 0);
}

TEST_F(ControlTest, PowerExperienceAndSurplus) {
    struct Case {
        u8 level, exp, amount;
        u8 level_after, exp_after;
        u16 surplus;
        u8 flag;
    };
    const Case cases[] = {
        {0, 0, 29, 0, 29, 0, 0}, {0, 29, 1, 1, 0, 0, 1}, {5, 29, 40, 6, 0, 39, 1}, {6, 0, 35, 6, 0, 35, 0},
        {0, 250, 10, 0, 4, 0, 0},  // 8 bits: 260 wraps to 4
    };
    for (const Case& c : cases) {
        p_->shot_level = c.level;
        p_->shot_exp = c.exp;
        p_->shot_surplus = 0;
        p_->shot_level_up = 0;
        EXPECT_EQ(shot_power_add(p_, c.amount), c.surplus) << int(c.level) << " " << int(c.exp);
        EXPECT_EQ(p_->shot_level, c.level_after);
        EXPECT_EQ(p_->shot_exp, c.exp_after);
        EXPECT_EQ(p_->shot_surplus, c.surplus);
        EXPECT_EQ(p_->shot_level_up, c.flag);
    }
    p_->lock_limit = 7;
    p_->lock_exp = 0;
    EXPECT_EQ(lock_power_add(p_, 5), 0);
    EXPECT_EQ(p_->lock_limit, 8);
    EXPECT_EQ(lock_power_add(p_, 6), 6) << "6 experience over the maximum";
    EXPECT_EQ(p_->lock_surplus, 6);
}

TEST_F(ControlTest, ScoreAdditionsAndTheirCaps) {
    struct Case {
        u32 score;
        i32 points;
        u32 after;
        i32 added;
    };
    const Case cases[] = {
        {100, 50, 150, 50},
        {999999990, 20, 1000000000, 10},
        {999999995, 11, 1000000006, 11},  // the last digit of the sum stays
        {1000000003, 1000000000, 1000000003, 0},
        {100, -500, 0, -100},
        {100, -50, 50, -50},
    };
    for (const Case& c : cases) {
        p_->score = c.score;
        EXPECT_EQ(player_add_score(p_, c.points), c.added) << c.score << " " << c.points;
        EXPECT_EQ(p_->score, c.after);
    }
    g_phase = 0;
    EXPECT_EQ(player_add_score(p_, 10), 0) << "outside a game";
    g_phase = -1;
    p_->active = 0;
    EXPECT_EQ(player_add_score(p_, 10), 0) << "an inactive player";
}

TEST_F(ControlTest, SpecialModeItems) {
    score_popups_clear();
    p_->score = 0;
    p_->lives = 9;
    std::vector<u32> gains;
    for (i32 i = 0; i < 11; ++i) {
        const u32 before = p_->score;
        item_extra_life();
        gains.push_back(p_->score - before);
    }
    EXPECT_EQ(p_->lives, 9);
    EXPECT_EQ(gains.front(), 100000u);
    EXPECT_EQ(gains[8], 900000u);
    EXPECT_EQ(gains[9], 1000000u);
    EXPECT_EQ(gains[10], 1000000u) << "held at ten times";
    p_->lives = 3;
    item_extra_life();
    EXPECT_EQ(p_->lives, 4);
    // Chain bonus: 20,000 a step, the gauge 10 % down.
    encroachment_set(kGaugeFull / 2);
    p_->score = 0;
    item_chain_bonus();
    item_chain_bonus();
    EXPECT_EQ(p_->score, 60000u);
    EXPECT_EQ(g_encroachment_target, kGaugeFull / 2 - 2 * 655360);
    item_score_double();
    EXPECT_EQ(p_->score, 120000u);
    EXPECT_EQ(p_->item_bonus, 0);
}

TEST_F(ControlTest, TheCameraAndTheRecordsReadTheRecord) {
    p_->x = -1234;
    i32 x = 0;
    EXPECT_EQ(camera_follow_player1(&x), 1);
    EXPECT_EQ(x, -1234);
    p_->score = 777;
    p_->ship_set = 1;
    player1_set_game_best(900);
    const PlayerStanding s = player1_standing();
    EXPECT_EQ(s.score, 777u);
    EXPECT_EQ(s.second_ship_set, 1);
    EXPECT_EQ(s.game_best, 900u);
}

}  // namespace
