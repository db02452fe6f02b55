// The script flyer of stage 3 and its formation spawner: the steps of its
// scripts, the line scripts' late bounds check, the hold, the lock-on
// death with its dissolving trail, the trail's growth, and the formations.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kinds/enemy_script_flyer.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/player/player.h"
#include "game/render/projection.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "tests/support/kind_harness.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/lock_slots.h"
#include "tests/support/bounded_wait.h"

namespace {

namespace sf = script_flyer;

class ScriptFlyer : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage3);
        model_file(kScriptFlyerModelFile, 1);
    }
    static u32 type() { return kind_type_id(kScriptFlyerRows[kScriptFlyerStage3]); }
    ScriptFlyerRecord* flyer(u32 parameter) {
        auto* r = spawn<ScriptFlyerRecord>(type(), {}, parameter);
        frame();  // init and the first frame: placed, then held
        return r;
    }
};

// A wait of n stays current n frames, and a wait of 0 for 256.
TEST_F(ScriptFlyer, WaitZeroWaitsTwoHundredFiftySixFrames) {
    for (u32 n : {1u, 2u, 50u, 255u, 0u, 0x101u}) {
        auto* r = fake_owner<ScriptFlyerRecord>();
        auto* words = fake_owner<std::array<Fn32<StepFunction>, 5>>();
        (*words)[0] = sf::script_step_wait;
        (*words)[1] = Fn32<StepFunction>::from_word(n);
        (*words)[2] = sf::script_step_flags;
        (*words)[3] = Fn32<StepFunction>::from_word(kFlyerBounds);
        step_script_init(&r->cursor, words->data());
        u32 frames = 0;
        ASSERT_TRUE(test_support::wait_for("the bounds test", 1000, [&] { return (r->flags & kFlyerBounds) != 0; }, [&] {
            step_script_run(&r->cursor, r);
            ++frames;
        })) << n;
        const u32 expected = (n & 0xFF) == 0 ? 256 : n & 0xFF;
        EXPECT_EQ(frames, expected) << n;
    }
}

// The other steps read their word and finish at once; a jump goes on
// where it points.
TEST_F(ScriptFlyer, StepsSetTurnsSpeedHoldAndJump) {
    auto* r = fake_owner<ScriptFlyerRecord>();
    auto* words = fake_owner<std::array<Fn32<StepFunction>, 16>>();
    auto& w = *words;
    camera_step(0, 3 * 32 * 4, 4 * 32 * 4);  // the camera moves 640 a frame
    w[0] = sf::script_step_speed, w[1] = Fn32<StepFunction>::from_word(u32(-24) << 16 | 0x4100);
    w[2] = sf::script_step_turn_y, w[3] = Fn32<StepFunction>::from_word(182u << 16 | u16(-1456));
    w[4] = sf::script_step_jump, w[5] = Fn32<StepFunction>::from_word(addr32(&w[8]));
    w[6] = sf::script_step_hold, w[7] = Fn32<StepFunction>::from_word(99);
    w[8] = sf::script_step_turn_z, w[9] = Fn32<StepFunction>::from_word(163u << 16 | 17112);
    w[10] = sf::script_step_hold, w[11] = Fn32<StepFunction>::from_word(3);
    step_script_init(&r->cursor, w.data());
    EXPECT_EQ(step_script_run(&r->cursor, r), 1);  // all at once, to the end
    EXPECT_EQ(r->speed, 640 - 24);
    EXPECT_EQ(r->target_speed, 640 - 24);
    EXPECT_EQ(r->header.angles[2], 0x4100);
    EXPECT_EQ(r->angle_targets[1], u16(-1456));
    EXPECT_EQ(r->rate_limits[1], 182);
    EXPECT_EQ(r->angle_targets[2], 17112);
    EXPECT_EQ(r->rate_limits[2], 163);
    EXPECT_EQ(r->hold, 3);
}

// The stored scripts turn the bounds check on after their waits: the line
// rows after their n frames, rows 9-16 after their tail (reached by a
// jump), the swoops after theirs. A wait's last frame is the next one's
// first: tail waits of 30, 50, 20, 50 and 104 take 250 frames.
TEST_F(ScriptFlyer, StoredScriptsEndInTheirBoundsCheck) {
    struct Case {
        u32 row, frames;
    } cases[] = {{1, 300}, {7, 420}, {25, 300}, {28, 420}, {9, 250}, {10, 250}, {16, 250},
                 {17, 476}, {22, 476}, {23, 536}, {24, 536}};
    for (const Case& c : cases) {
        auto* r = fake_owner<ScriptFlyerRecord>();
        ASSERT_NE(script_flyer_path_script(c.row), nullptr) << c.row;
        step_script_init(&r->cursor, script_flyer_path_script(c.row));
        u32 frames = 0;
        ASSERT_TRUE(test_support::wait_for("the bounds test", 1000, [&] { return (r->flags & kFlyerBounds) != 0; }, [&] {
            step_script_run(&r->cursor, r);
            ++frames;
        })) << c.row;
        EXPECT_EQ(frames, c.frames) << c.row;
    }
    EXPECT_EQ(script_flyer_path_script(0), nullptr);
    EXPECT_EQ(script_flyer_path_script(33), nullptr);
}

// A line script places the flyer at its world point and turns the bounds
// check on only after its n frames: out of view before that, it flies on;
// leaving the view then, it lets go of its locks.
TEST_F(ScriptFlyer, LineTurnsTheBoundsCheckOnLate) {
    ScriptFlyerRecord* r = flyer(1);
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
    frame();  // the line's first frame
    EXPECT_EQ(r->header.position[0], -1959168);
    EXPECT_EQ(r->header.position[1], 7241472 + 1024);
    EXPECT_EQ(r->header.position[2], -93696);
    EXPECT_EQ(r->header.angles[2], 0x4000);  // heading along the line
    test_support::PlayerLockSlots slots;
    slots.lock(&r->target);
    frame(298);
    EXPECT_EQ(r->header.state.get(), enemy_script_flyer_state_fly);
    EXPECT_FALSE(r->flags & kFlyerBounds);
    frame();
    EXPECT_TRUE(r->flags & kFlyerBounds);
    screen_at(&r->target, 300, 0);
    frame();
    EXPECT_EQ(r->header.state.get(), enemy_script_flyer_state_escape);
    EXPECT_EQ(target_lock_count(&r->target), 0);
    frame(100);
    EXPECT_FALSE(alive(r));
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
}

// Path rows without a script (0 and 33-63) end the flyer unseen and
// uncounted, and so does a flyer outside stage 3 or short of memory for its
// model or its trail.
TEST_F(ScriptFlyer, RowsWithoutAScriptEndQuietly) {
    const int before = test_support::g_alloc_live;
    for (u32 row : {0u, 33u, 63u}) {
        auto* r = spawn<ScriptFlyerRecord>(type(), {}, row);
        frame(3);
        EXPECT_FALSE(alive(r)) << row;
    }
    // Outside stage 3, likewise.
    g_stage_id = kStage2;  // the list as it is, the stage another
    auto* elsewhere = spawn<ScriptFlyerRecord>(type(), {}, 0x0111);
    frame();
    EXPECT_FALSE(alive(elsewhere));
    g_stage_id = kStage3;
    // Short of memory for either half of the trail, likewise.
    for (u32 k : {1u, 2u, 3u}) {  // its model, then the trail's two blocks
        fail_allocation(k);
        auto* r = spawn<ScriptFlyerRecord>(type(), {}, 0x0111);
        frame(3);
        EXPECT_FALSE(alive(r)) << k;
    }
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    EXPECT_EQ(test_support::g_alloc_live, before);
}

// The trail takes a point every third frame of flight, up to 30.
TEST_F(ScriptFlyer, TrailGrowsToThirtyPoints) {
    ScriptFlyerRecord* r = flyer(0x1311);
    std::vector<i16> counts;
    for (int i = 0; i < 100; ++i) {
        frame();
        if (i % 10 == 0) counts.push_back(r->trail_count);
    }
    // Row 17 holds it still for four frames after its first.
    EXPECT_EQ(counts, (std::vector<i16>{1, 3, 6, 9, 13, 16, 19, 23, 26, 29}));
    frame(20);
    EXPECT_EQ(r->trail_count, 30);
    // It spins about its length, 1,092 a frame once up to speed.
    const u16 roll = r->header.angles[0];
    frame();
    EXPECT_EQ(u16(r->header.angles[0] - roll), 1092);
    EXPECT_EQ(r->trail_packets[0].half[0].quad.code, 0x3A);
    EXPECT_EQ(r->trail_packets[0].half[0].mode & 0x1FF, 74u);  // subtractive: bit 12
    // Colour rows past the stored fourteen draw as row 0, all blue.
    for (u32 row : {14u, 15u}) {
        ScriptFlyerRecord* other = flyer(row << 8 | 0x11);
        frame(10);
        const PacketG4& q = other->trail_packets[0].half[g_packet_buffer_index ^ 1].quad;
        EXPECT_EQ(q.r | q.g, 0) << row;
        EXPECT_GT(q.b, 0) << row;
    }
}

// Only lock-on damage hurts it; damage equal to its hit points leaves it
// alive. Destroyed, it scores 300 (600 a carrier), its trail dissolves
// from the newest point and it ends once the trail is gone and more than
// five explosion frames have passed, leaving nothing behind.
TEST_F(ScriptFlyer, DiesToLocksAndDissolves) {
    const int before = test_support::g_alloc_live;
    struct Case {
        u32 parameter;
        u32 score;
    } cases[] = {{0x1311, 300}, {0x20001311, 600}};
    test_support::PlayerLockSlots slots;
    std::vector<u32> gained;
    for (const Case& c : cases) {
        ScriptFlyerRecord* r = flyer(c.parameter);
        EXPECT_GE(r->target.hit_points, 255);
        EXPECT_LE(r->target.hit_points, 509);
        frame(40);
        lock_hit(&r->target, r->target.hit_points);
        frame();
        EXPECT_EQ(r->target.hit_points, 0);
        EXPECT_EQ(r->header.state.get(), enemy_script_flyer_state_fly);
        slots.lock(&r->target);
        const u32 score = g_players[0].score;
        auto point = [&](i32 k) -> FlyerTrailPoint& { return r->trail_points[((r->trail_head - k) % 30 + 30) % 30]; };
        const u16 second = point(2).brightness, twelfth = point(12).brightness;
        lock_hit(&r->target, 1);
        frame();
        EXPECT_EQ(r->header.state.get(), enemy_script_flyer_state_explode);
        EXPECT_EQ(r->trail_state.get(), flyer_trail_dissolve);
        // From the newest point two go dark a frame, the ten behind each
        // losing an eighth, and the trail is drawn so.
        for (i32 k : {0, 1}) EXPECT_EQ(point(k).brightness, 0) << k;
        const i32 once = second - (second >> 3);
        EXPECT_EQ(point(2).brightness, once - (once >> 3));
        EXPECT_EQ(point(12).brightness, twelfth);
        const PacketG4& newest = r->trail_packets[0].half[g_packet_buffer_index ^ 1].quad;
        EXPECT_EQ(newest.g | newest.b | newest.rgb2.g | newest.rgb2.b, 0);
        EXPECT_NE(r->trail_packets[5].half[g_packet_buffer_index ^ 1].quad.rgb2.g, 0);
        EXPECT_GE(g_players[0].score - score, c.score);
        gained.push_back(g_players[0].score - score);
        EXPECT_EQ(target_lock_count(&r->target), 0);
        frame(30);
        EXPECT_FALSE(alive(r));
    }
    ASSERT_EQ(gained.size(), 2u);
    EXPECT_EQ(gained[1], 2 * gained[0]);  // the carrier's twice the other's
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 2);
    EXPECT_EQ(test_support::g_alloc_live, before);
}

// Formation 0: the eight swoops at once, the spawner's item to the first;
// formations past the stored two spawn nothing.
TEST_F(ScriptFlyer, FormationsSpawnTheirEight) {
    for (u32 formation : {2u, 5u}) {
        spawn(kind_type_id(kFormationSpawnerRows[kScriptFlyerStage3]), {}, formation);
        frame(2);
        EXPECT_TRUE(enemies(type()).empty()) << formation;
    }
    spawn(kind_type_id(kFormationSpawnerRows[kScriptFlyerStage3]), {}, 0x30000000);
    frame();
    std::vector<u32> parameters;
    for (EnemyRecord* e : enemies(type())) parameters.push_back(e->parameter);
    EXPECT_EQ(parameters, (std::vector<u32>{0x30001311, 0x1412, 0x1513, 0x1514, 0x1315, 0x1416, 0x1517, 0x1518}));
    EXPECT_TRUE(enemies(kind_type_id(kFormationSpawnerRows[kScriptFlyerStage3])).empty());
}

// The full trail is one strip of 29 quads from the flyer back through its
// points, which drift on along their own velocities; colour row 1 runs from
// red toward green in 30 steps, each point at its own brightness, the last
// ten fading out to black.
TEST_F(ScriptFlyer, TrailIsAStripThroughItsPointsFromRedToGreen) {
    game_camera({0, 0, 0});
    ScriptFlyerRecord* r = flyer(0x0111);
    auto point = [&](i32 k) -> FlyerTrailPoint& { return r->trail_points[((r->trail_head - k) % 30 + 30) % 30]; };
    auto drift = [](i32 v) { return v == -1 ? -1 : v - (v >> 4); };  // -1 drifts on for good
    frame(40);
    // A new point takes the flyer's velocity; between samples every point
    // moves on by its own, which loses a sixteenth a frame.
    ASSERT_TRUE(frames_until("a trail frame", 3, [&] { return r->frame_counter % 3 == 0; }));
    frame();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(point(0).velocity[i], drift(r->header.velocity[i])) << i;
    const FlyerTrailPoint was = point(3);
    frame();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(point(3).position[i], was.position[i] + was.velocity[i]) << i;
        EXPECT_EQ(point(3).velocity[i], drift(was.velocity[i])) << i;
    }
    frame(60);
    ASSERT_EQ(r->trail_count, 30);
    // Its lock-on target is where the camera sees it.
    i32 seen[3];
    world_to_camera(seen, r->header.position);
    ASSERT_NE(seen[1], r->header.position[1]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ((&r->target.x)[i], seen[i]) << i;
    const u32 b = g_packet_buffer_index ^ 1;  // the buffer the last frame drew
    // Each pair of corners where the ribbon's edges are seen: at the head
    // the flyer's own, 32 to each side across its drawn attitude, then
    // each point's (the oldest is drawn halfway to the next between
    // samples).
    auto expect_seen_at = [](const PacketXY& xy, const i32 geometry[3], const LongVector& edge, const char* what, i32 k) {
        const i32 world[3] = {(geometry[0] + edge.x) * 32, (geometry[1] + edge.y) * 32, (geometry[2] + edge.z) * 32};
        ScreenPoint seen{};
        ASSERT_EQ(project_point(&seen, 1, world, 0), 0) << what << k;
        EXPECT_NEAR(xy.x, seen.x, 1) << what << k;
        EXPECT_NEAR(xy.y, seen.y, 1) << what << k;
    };
    const i32 head[3] = {r->header.position[0] >> 5, r->header.position[1] >> 5, r->header.position[2] >> 5};
    for (i16 side : {32, -32}) {
        const ShortVector across{0, side, 0, 0};
        LongVector edge{};
        apply_matrix(&r->draw_matrix, &across, &edge);
        const PacketG4& q = r->trail_packets[0].half[b].quad;
        expect_seen_at(side > 0 ? q.xy0 : q.xy1, head, edge, "head ", side);
    }
    for (i32 k = 1; k < 29; ++k) {
        const PacketG4& q = r->trail_packets[k - 1].half[b].quad;
        const FlyerTrailPoint& p = point(k);
        expect_seen_at(q.xy2, p.geometry, {p.edge_a.x, p.edge_a.y, p.edge_a.z}, "edge a ", k);
        expect_seen_at(q.xy3, p.geometry, {p.edge_b.x, p.edge_b.y, p.edge_b.z}, "edge b ", k);
        const PacketG4& next = r->trail_packets[k].half[b].quad;
        EXPECT_EQ(next.xy0.x, q.xy2.x) << k;
        EXPECT_EQ(next.xy1.y, q.xy3.y) << k;
    }
    ScreenPoint flyer_seen{}, tail{};
    project_point(&flyer_seen, 1, r->header.position, 0);
    for (const auto& [x, y] : packet_first_points(r->model, b))
        EXPECT_LE(std::abs(x - flyer_seen.x) + std::abs(y - flyer_seen.y), 12);
    project_point(&tail, 1, point(29).position, 0);
    EXPECT_GT(std::abs(tail.x - flyer_seen.x) + std::abs(tail.y - flyer_seen.y), 60);

    const i32 fade[10] = {128, 115, 102, 89, 76, 64, 51, 38, 25, 0};
    const PacketG4& first = r->trail_packets[0].half[b].quad;
    EXPECT_EQ(first.r, 65280 * point(0).brightness >> 16);
    EXPECT_EQ(first.g, 0);
    for (i32 k = 0; k < 29; ++k) {
        const PacketG4& q = r->trail_packets[k].half[b].quad;
        i32 bright = point(k + 1).brightness;
        if (k >= 19) bright = fade[k - 19] * bright >> 7;
        const i32 red = (65280 + k * ((16384 - 65280) / 30)) * bright >> 16;
        const i32 green = k * (65280 / 30) * bright >> 16;
        EXPECT_EQ(q.code, 0x3A) << k;
        EXPECT_EQ(q.rgb2.r, red) << k;
        EXPECT_EQ(q.rgb2.g, green) << k;
        EXPECT_EQ(q.rgb3.r, red) << k;
        EXPECT_EQ(q.rgb2.b, 0) << k;
        if (k == 0) continue;
        const PacketG4& before = r->trail_packets[k - 1].half[b].quad;
        EXPECT_EQ(q.r, before.rgb2.r) << k;
        EXPECT_EQ(q.rgb1.g, before.rgb3.g) << k;
    }
    EXPECT_EQ(r->trail_packets[28].half[b].quad.rgb2.r, 0);

    // Out of view, the trail fades a point every third frame, drawn
    // meanwhile.
    r->flags |= kFlyerBounds;
    screen_at(&r->target, 300, 0);
    frame();
    ASSERT_EQ(r->header.state.get(), enemy_script_flyer_state_escape);
    PacketG4& next = r->trail_packets[0].half[g_packet_buffer_index].quad;
    next.xy0 = {0x7FFF, 0x7FFF};
    frame();
    EXPECT_NE(next.xy0.x, 0x7FFF);
    frame(7);
    EXPECT_EQ(r->trail_count, 27);  // nine frames
}

// Each path row starts at its screen point and depth: the lines low in the
// middle far off, rows 9-16 in pairs about the middle, the swoops of rows
// 17-24 off the sides on the plane.
TEST_F(ScriptFlyer, EachRowStartsAtItsScreenPoint) {
    game_camera({0, 0, 0});
    struct Case {
        u32 row;
        i16 x, y;
        i32 depth;
    } cases[] = {{1, 0, 138, -65536},   {8, 0, 138, -65536},    {9, -16, 120, -16384},  {10, 16, 120, -16384},
                 {11, -64, 120, -16384}, {12, 64, 120, -16384},  {13, -100, 120, -16384}, {14, 100, 120, -16384},
                 {15, -16, 120, -16384}, {16, 16, 120, -16384},  {17, 160, 120, 0},      {20, 352, 120, 0},
                 {21, -160, 120, 0},     {24, -352, 120, 0},     {25, 0, 138, -65536},   {32, 0, 138, -65536}};
    for (const Case& c : cases) {
        ScriptFlyerRecord* r = flyer(c.row);
        ScreenPoint seen{};
        ASSERT_EQ(project_point(&seen, 1, r->header.position, 0), 0) << c.row;
        EXPECT_NEAR(seen.x, c.x, 1) << c.row;
        EXPECT_NEAR(seen.y, c.y, 1) << c.row;
        EXPECT_EQ(r->header.position[2], c.depth) << c.row;
    }
}

// Its first moving frame only places it; from the next on each flyer is
// drawn every frame with its own matrix, where it is (two flyers 200
// pixels apart).
TEST_F(ScriptFlyer, EachIsDrawnWhereItIsFromItsSecondMovingFrame) {
    game_camera({0, 0, 0});
    ScriptFlyerRecord* right = flyer(14);
    auto* left = spawn<ScriptFlyerRecord>(type(), {}, 13);
    ASSERT_TRUE(frames_until("its first draw", 10, [&] { return (right->flags & kFlyerDrawnOnce) != 0; }, [&] {
        clear_ordering_tables();
        frame();
    }));
    EXPECT_EQ(packets_linked(right->model, g_packet_buffer_index ^ 1), 0u);
    frame(4);  // the left one too has moved and been drawn
    clear_ordering_tables();
    frame();
    const u32 b = g_packet_buffer_index ^ 1;
    for (ScriptFlyerRecord* r : {right, left}) {
        EXPECT_GT(packets_linked(r->model, b), 0u) << r->header.parameter;
        ScreenPoint seen{};
        project_point(&seen, 1, r->header.position, 0);
        for (const auto& [x, y] : packet_first_points(r->model, b))
            EXPECT_LE(std::abs(x - seen.x) + std::abs(y - seen.y), 24) << r->header.parameter;
    }
}

// A hit that leaves it alive flashes the body one CLUT row down (0x413F to
// 0x417F, the carrier's 0x41BF to 0x41FF) in the buffer of that frame
// alone, until that buffer comes round again unhit. The damage shade (a
// body in 0x4030) darkens by the hit points left, row 7 - hp x 7 / 511, in
// both buffers, and stays.
TEST_F(ScriptFlyer, AHitFlashesItsBufferOnceAndTheDamageShadeStays) {
    struct Case {
        u32 parameter;
        u16 clut;   // the fixture model's
        u16 worn;   // before the hit
        u16 hit;    // the hit frame's buffer
        u16 after;  // once the flash has ended
    };
    for (const Case c : {Case{0x1311, 0x413F, 0x413F, 0x417F, 0x413F}, Case{0x20001311, 0x413F, 0x41BF, 0x41FF, 0x41BF},
                         Case{0x1311, 0x4030, 0x4030, 0x41B0, 0x41B0}}) {
        model_file(kScriptFlyerModelFile, 1, c.clut);
        ScriptFlyerRecord* r = flyer(c.parameter);
        frame(10);
        const auto all = [&](u32 b, u16 clut) {
            const std::vector<u16> cluts = packet_cluts(r->model, b);
            return !cluts.empty() && std::all_of(cluts.begin(), cluts.end(), [&](u16 v) { return v == clut; });
        };
        const u32 hit_buffer = g_packet_buffer_index;
        lock_hit(&r->target, r->target.hit_points - 100);  // 100 left: shade row 6
        frame();
        ASSERT_EQ(r->header.state.get(), enemy_script_flyer_state_fly);
        EXPECT_TRUE(all(hit_buffer, c.hit)) << std::hex << c.parameter;
        EXPECT_TRUE(all(hit_buffer ^ 1, c.worn)) << std::hex << c.parameter;
        frame();  // the other buffer: no flash there, the shade reaches it
        EXPECT_TRUE(all(hit_buffer, c.hit)) << std::hex << c.parameter;
        EXPECT_TRUE(all(hit_buffer ^ 1, c.after)) << std::hex << c.parameter;
        frame();  // the hit buffer again, unhit: the flash ends
        for (u32 b = 0; b < 2; ++b) EXPECT_TRUE(all(b, c.after)) << std::hex << c.parameter << " buffer " << b;
    }
}

// A carrier wears its colours (0x41BF for 0x413F) in both buffers; a
// destroyed flyer bursts once.
TEST_F(ScriptFlyer, TheCarrierWearsItsColoursAndBurstsOnce) {
    model_file(kScriptFlyerModelFile, 1, 0x413F);
    for (const u32 parameter : {0x1311u, 0x20001311u}) {
        ScriptFlyerRecord* r = flyer(parameter);
        for (u32 b = 0; b < 2; ++b) {
            const std::vector<u16> cluts = packet_cluts(r->model, b);
            ASSERT_FALSE(cluts.empty());
            for (u16 clut : cluts) EXPECT_EQ(clut, parameter > 0xFFFF ? 0x41BF : 0x413F) << "buffer " << b;
        }
        frame(10);
        const size_t blasts = effects(kEffectExplosionSprite2).size();
        lock_hit(&r->target, 600);
        frame(8);
        EXPECT_EQ(effects(kEffectExplosionSprite2).size() - blasts, 1u) << std::hex << parameter;
    }
}

}  // namespace
