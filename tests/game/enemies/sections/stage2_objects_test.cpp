// Stage 2's section objects: the sliding gate, the bursting capsule with
// its fragments, the billboard and the shard cloud.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/scenery.h"
#include "game/enemies/sections/stage2_billboard.h"
#include "game/enemies/sections/stage2_capsule.h"
#include "game/enemies/sections/stage2_gate.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "tests/support/kind_harness.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/bounded_wait.h"

namespace {

class Stage2Objects : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage2);
        std::vector<FixtureModel> objects;
        for (const GatePieceRow& r : kGatePieceRows) objects.push_back({r.entry, 1});
        objects.push_back({kCapsuleClosedEntry, 1});
        objects.push_back({kCapsuleOpenEntry, 1});
        model_entries(kStage2ObjectFile, objects);
        std::vector<FixtureModel> pieces;
        for (const FragmentVariant& v : kFragmentVariantRows) pieces.push_back({v.entry, 1});
        model_entries(kStage2FragmentFile, pieces);
        g_frame_mod4 = 0;
    }
    // The clock's frame, then one frame of the pool.
    void at(i32 clock) {
        g_stage_clock = clock;
        frame();
    }
    static std::vector<GatePieceRecord*> pieces() {
        std::vector<GatePieceRecord*> out;
        for (EnemyRecord* e : enemies(stage_type_id(kStage2GatePieceRow)))
            out.push_back(reinterpret_cast<GatePieceRecord*>(e));
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->index < b->index; });
        return out;
    }
    static std::vector<FragmentRecord*> fragments() {
        std::vector<FragmentRecord*> out;
        for (EnemyRecord* e : enemies(stage_type_id(kStage2FragmentRow)))
            out.push_back(reinterpret_cast<FragmentRecord*>(e));
        return out;
    }
    static i32 count(const std::vector<test_support::SoundCall>& calls, i32 program) {
        return i32(std::count_if(calls.begin(), calls.end(), [&](auto& c) { return c.program == program; }));
    }
    // A fragment of the variant at rest at the origin, past its init.
    FragmentRecord* fragment(u16 variant) {
        auto* f = spawn<FragmentRecord>(stage_type_id(kStage2FragmentRow));
        f->variant = variant;
        frame();
        EXPECT_EQ(f->header.state, stage2_fragment_run);
        for (i32 i = 0; i < 3; ++i) f->world[i] = f->header.velocity[i] = f->drift[i] = 0;
        return f;
    }
};

// ---- The sliding gate -------------------------------------------------------------------------

TEST_F(Stage2Objects, GateOpensOnItsTimetable) {
    spawn(stage_type_id(kStage2GateSpawnerRow), {}, 0, 1);
    at(2000);
    std::vector<GatePieceRecord*> p = pieces();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_TRUE(enemies(stage_type_id(kStage2GateSpawnerRow)).empty() ||
                enemies(stage_type_id(kStage2GateSpawnerRow))[0]->state.addr == 0);
    for (i32 clock = 2001; clock <= 2760; ++clock) {
        // Out of view: wait and move draw without a visibility test and
        // stay; the leave state would end them on these frames.
        g_frame_mod4 = clock <= 2660 ? 1 : 0;
        at(clock);
        for (GatePieceRecord* g : p) {
            const GatePieceRow& r = kGatePieceRows[g->index];
            ASSERT_TRUE(alive(g));
            if (clock <= r.start_frame) {
                EXPECT_EQ(g->header.state, stage2_gate_piece_wait) << clock;
            } else if (clock == r.start_frame + 1) {
                EXPECT_EQ(g->header.state, stage2_gate_piece_move) << clock;  // from the next frame
                EXPECT_EQ(g->header.position[0], r.start[0] * 32);
            } else if (clock > r.end_frame) {
                EXPECT_EQ(g->header.state, stage2_gate_piece_leave) << clock;
                EXPECT_EQ(g->bias, r.bias_after);
            }
            if (clock <= r.end_frame) {
                EXPECT_EQ(g->bias, r.bias_before);
            }
        }
    }
    for (GatePieceRecord* g : p) {
        const GatePieceRow& r = kGatePieceRows[g->index];
        SCOPED_TRACE(g->index);
        // Most of the way in its 60 frames (the easing slows near the
        // end), along its own axis only.
        const i32 axis = g->index < 2 ? 0 : 1;
        const i32 way = (r.open[axis] - r.start[axis]) * 32, gone = g->header.position[axis] - r.start[axis] * 32;
        EXPECT_GT(gone * i64(way), 0);
        EXPECT_LT(std::abs(way - gone), std::abs(way) / 32);
        EXPECT_EQ(g->header.position[1 - axis], r.start[1 - axis] * 32);
    }
}

// Waiting and moving, each piece is drawn where it stands (the pieces
// moved into the identity camera's view).
TEST_F(Stage2Objects, GatePiecesAreDrawnWhereTheyStand) {
    spawn(stage_type_id(kStage2GateSpawnerRow), {}, 0, 1);
    at(2000);
    std::vector<GatePieceRecord*> p = pieces();
    ASSERT_EQ(p.size(), 4u);
    for (GatePieceRecord* g : p) {
        const i32 place[3] = {g->index * 5120 - 7680, 6400, 0};
        for (int i = 0; i < 3; ++i) g->header.position[i] = place[i];
    }
    for (i32 clock : {2001, 2602}) {
        SCOPED_TRACE(clock);
        at(clock);
        for (GatePieceRecord* g : p) {
            SCOPED_TRACE(g->index);
            EXPECT_EQ(g->header.state, g->index < 2 && clock > 2601 ? stage2_gate_piece_move : stage2_gate_piece_wait);
            expect_drawn_at(g->model, g->header.position);
        }
    }
}

// A piece whose model fails to build ends, holding nothing; the others
// wait.
TEST_F(Stage2Objects, AGatePieceWithoutItsModelEnds) {
    const int live = test_support::g_alloc_live;
    spawn(stage_type_id(kStage2GateSpawnerRow), {}, 0, 1);
    fail_allocation(1);
    at(2000);
    at(2001);
    at(2002);
    at(2003);
    ASSERT_EQ(pieces().size(), 3u);
    for (GatePieceRecord* g : pieces()) EXPECT_EQ(g->header.state, stage2_gate_piece_wait);
    for (GatePieceRecord* g : pieces()) g->header.state = object_end_next_frame_model;
    frame(2);
    EXPECT_EQ(test_support::g_alloc_live, live);
}

// Easing stops at the end frame: a piece keeps what it reached by then.
TEST_F(Stage2Objects, GatePieceFreezesAtItsEndFrame) {
    spawn(stage_type_id(kStage2GateSpawnerRow), {}, 0, 1);
    at(2600);
    at(2601);
    at(2602);  // moving, two frames only, then past the end frame
    GatePieceRecord* g = pieces()[0];
    at(2661);
    EXPECT_EQ(g->header.state, stage2_gate_piece_leave);
    const i32 reached = g->header.position[0];
    EXPECT_NE(reached, kGatePieceRows[0].open[0] * 32);
    at(2700);
    EXPECT_EQ(g->header.position[0], reached);
}

// Spawned at or after their end frame the pieces end at once, unseen;
// the leave state ends a piece out of view on a frame with g_frame_mod4
// nonzero.
TEST_F(Stage2Objects, GatePiecesLateOrOutOfViewEnd) {
    spawn(stage_type_id(kStage2GateSpawnerRow), {}, 0, 1);
    at(2660);
    std::vector<GatePieceRecord*> p = pieces();
    ASSERT_EQ(p.size(), 4u);
    for (i32 i : {0, 1}) EXPECT_NE(p[i]->header.state, stage2_gate_piece_wait) << i;
    EXPECT_EQ(p[2]->header.state, stage2_gate_piece_wait);
    at(2661);
    at(2662);
    EXPECT_EQ(pieces().size(), 2u);  // the late pieces ended without a run of their own
    at(2721);
    at(2722);
    EXPECT_EQ(p[2]->header.state, stage2_gate_piece_leave);
    at(2723);
    EXPECT_TRUE(alive(p[2]));
    g_frame_mod4 = 2;
    at(2724);
    frame(3);
    EXPECT_EQ(pieces().size(), 0u);
}

// ---- The bursting capsule ------------------------------------------------------------------------

// No preset 7, and a model that fails to build: it ends at once, holding
// no memory.
TEST_F(Stage2Objects, CapsuleRefusesPreset7AndFailedBuilds) {
    struct Case {
        u32 preset;
        i32 failing_build;  // 0: none
    } cases[] = {{7, 0}, {0, 1}, {0, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "preset " << k.preset << " failing build " << k.failing_build);
        const int live = test_support::g_alloc_live;
        EnemyRecord* c = spawn(stage_type_id(kStage2CapsuleRow), {}, k.preset << 16 | 100);
        if (k.failing_build != 0) fail_allocation(k.failing_build);
        frame();
        EXPECT_EQ(c->state.addr, 0u);
        EXPECT_EQ(test_support::g_alloc_live, live);
    }
}

// Flashes every second frame from the opening frame (the first with its
// sound and vibration), releases 30 fragments at one point by the variant
// rule, then lingers 60 frames after leaving the view.
TEST_F(Stage2Objects, CapsuleFlashesReleasesAndLingers) {
    auto* c = spawn<CapsuleRecord>(stage_type_id(kStage2CapsuleRow), {}, 0xFFA);
    at(4000);
    EXPECT_EQ(c->header.parameter, 0u);
    EXPECT_EQ(c->header.position[1], 27488 * 32);
    at(4089);
    EXPECT_EQ(c->header.state, stage2_capsule_wait);
    at(4090);
    EXPECT_EQ(c->header.state, stage2_capsule_flash);
    i32 clock = 4091;
    for (; c->header.state == stage2_capsule_flash; ++clock) at(clock);
    EXPECT_EQ(clock - 4091, kCapsuleFlashFrames + 1);
    EXPECT_EQ(effects(kBillboardEffectType).size(), 15u);
    EXPECT_EQ(count(sounds(), 43), 1);
    EXPECT_EQ(count(sounds(), 41), 7);
    EXPECT_EQ(g_vibration.big_strength, 144);
    for (i32 f = 0; f < kCapsuleReleaseDelay; ++f) at(clock++);
    EXPECT_TRUE(fragments().empty());
    const u32 random = g_capsule_random, state = g_library_rand_state;
    g_frame_mod4 = 0;
    at(clock++);
    EXPECT_EQ(c->header.state, stage2_capsule_leave);
    std::vector<FragmentRecord*> f = fragments();
    ASSERT_EQ(f.size(), kCapsuleFragments);
    // The variants, replayed from the shared generator's draws: the capsule
    // draws once for each, before any fragment's init.
    std::sort(f.begin(), f.end(), [](auto* a, auto* b) { return a->header.parameter < b->header.parameter; });
    g_library_rand_state = state;
    u32 g = random;
    for (FragmentRecord* r : f) {
        SCOPED_TRACE(r->header.parameter);
        g += u32(library_rand());
        EXPECT_EQ(r->variant, (r->header.parameter & 3) != 0 ? g % 6 + 2 : g & 1);
        EXPECT_EQ(r->header.state, stage2_fragment_run);
    }
    // Leaving the view: 60 frames more, then the end.
    c->header.position[0] = 40000000;
    g_frame_mod4 = 1;
    at(clock++);
    EXPECT_EQ(c->header.state, stage2_capsule_linger);
    for (i32 i = 0; i < kCapsuleLinger; ++i) at(clock++);
    EXPECT_EQ(c->header.state, stage2_capsule_linger);
    at(clock++);
    EXPECT_NE(c->header.state, stage2_capsule_linger);
    frame(2);
    EXPECT_FALSE(alive(c));
}

// A full effect pool drops every billboard (and the first one's sound and
// vibration), but the timetable holds: the later sounds and the release.
TEST_F(Stage2Objects, CapsuleKeepsItsTimingWithoutBillboards) {
    ASSERT_TRUE(test_support::wait_for("a full effect pool", 100000, [] { return !spawn_effect(kBillboardEffectType); },
                                       [] {}));
    const size_t full = effects(kBillboardEffectType).size();
    auto* c = spawn<CapsuleRecord>(stage_type_id(kStage2CapsuleRow), {}, 0xFFA);
    at(4090);
    i32 clock = 4091;
    for (i32 i = 0; i < kCapsuleFlashFrames + 1 + kCapsuleReleaseDelay + 1; ++i) at(clock++);
    EXPECT_EQ(effects(kBillboardEffectType).size(), full);
    EXPECT_EQ(count(sounds(), 43), 0);
    EXPECT_EQ(count(sounds(), 41), 7);
    EXPECT_EQ(g_vibration.big_strength, 0);
    EXPECT_EQ(c->header.state, stage2_capsule_leave);
    EXPECT_EQ(fragments().size(), kCapsuleFragments);
}

// ---- The fragments -------------------------------------------------------------------------------

TEST_F(Stage2Objects, UnhitFragmentEndsOnFrame542WithoutAnEffect) {
    FragmentRecord* f = fragment(3);
    i32 runs = 0;
    ASSERT_TRUE(frames_until("the fragment's end", 1000, [&] { return f->header.state != stage2_fragment_run; }, [&] {
        f->header.velocity[2] = f->drift[2] = 0;
        frame();
        ++runs;
    }));
    EXPECT_EQ(runs, 542);
    EXPECT_TRUE(effects(0).empty());
}

// A lock kill pays 300 through the target (its chain factor on it), a
// shot kill 300 through the shape; both on one frame pay the lock kill
// once, with one burst.
TEST_F(Stage2Objects, FragmentKilledByLockAndShotScoresOnce) {
    struct Case {
        bool lock, shot;
    };
    std::vector<u32> paid;
    for (Case k : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(k.lock * 2 + k.shot);
        FragmentRecord* f = fragment(1);
        const u32 score = g_players[0].score;
        if (k.lock) lock_hit(&f->target, 600);
        if (k.shot) shot_hit(&f->shape, 600);
        frame();
        paid.push_back(g_players[0].score - score);
        EXPECT_EQ(effects(0).size(), 1u);
        frame(2);
        EXPECT_FALSE(alive(f));
        effect_frame(200);
    }
    EXPECT_EQ(paid[1], kFragmentScore);
    EXPECT_GE(paid[0], kFragmentScore);
    EXPECT_EQ(paid[2], paid[0]);
}

// 65,536 away along y squares to 2^32: out of range, not wrapped to 0.
TEST_F(Stage2Objects, FragmentOutOfRangeEndsWithItsBurst) {
    FragmentRecord* f = fragment(5);
    f->world[1] = 2048;
    frame();
    EXPECT_NE(f->header.state, stage2_fragment_run);
    EXPECT_EQ(effects(0).size(), 1u);
    FragmentRecord* g = fragment(5);
    g->world[1] = 1000;
    frame(3);
    EXPECT_EQ(g->header.state, stage2_fragment_run);
}

// From the release point each fragment starts on the spread's ring (reach
// 128 .. 767, a direction a of 2048 .. 4223 below the point; unturned, in
// the release plane) and flies outward at speed 1536 .. 3838, its drift
// bases 32 times its velocity; it spins about two axes at b .. b + 31 and
// about the third at 4b .. 4b + 511 (b the variant's spin base).
TEST_F(Stage2Objects, FragmentsStartOnTheSpreadAroundTheirReleasePoint) {
    const Matrix saved = g_capsule_spread_matrix;
    g_capsule_spread_matrix = g_identity_matrix;
    const i32 release[3] = {16000, -8000, 4800};
    for (u16 variant = 2; variant < kFragmentVariants; ++variant) {
        for (i32 n = 0; n < 4; ++n) {
            SCOPED_TRACE(variant * 10 + n);
            auto* f = spawn<FragmentRecord>(stage_type_id(kStage2FragmentRow),
                                            {release[0], release[1], release[2]});
            f->variant = variant;
            frame();
            ASSERT_EQ(f->header.state, stage2_fragment_run);
            const i32 dx = f->world[0] - (release[0] >> 5), dy = f->world[1] - (release[1] >> 5);
            EXPECT_NEAR(f->world[2], release[2] >> 5, 1);
            const double reach = std::hypot(dx, dy);
            EXPECT_GE(reach, 128 - 2);
            EXPECT_LE(reach, 256 + 511 + 2);
            EXPECT_LE(dy, reach * 0.2) << "below the release point";
            const LongVector v{f->header.velocity[0], f->header.velocity[1], f->header.velocity[2]};
            const double speed = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
            EXPECT_GE(speed, 1536 - 8);
            EXPECT_LE(speed, 3838 + 8);
            EXPECT_GE(i64(v.x) * dx + i64(v.y) * dy, 0) << "outward";
            for (i32 i = 0; i < 2; ++i) EXPECT_EQ(f->drift[i], f->header.velocity[i] * 32) << i;
            const i32 b = kFragmentVariantRows[variant].spin_base;
            std::vector<i32> spins(f->spin, f->spin + 3);
            std::sort(spins.begin(), spins.end());
            EXPECT_GE(spins[0], b);
            EXPECT_LE(spins[1], b + 31);
            EXPECT_GE(spins[2], 4 * b);
            EXPECT_LE(spins[2], 4 * b + 511);
            frame();
            EXPECT_EQ(f->header.state, stage2_fragment_run);
        }
    }
    g_capsule_spread_matrix = saved;
}

// The two large shapes start on the player's plane when their release
// point lies before the camera: that plane's point taken back into the
// world through the camera's rotation; behind the camera they keep the
// release depth.
TEST_F(Stage2Objects, LargeFragmentsStartOnThePlayersPlaneBeforeTheCamera) {
    const Matrix saved = g_capsule_spread_matrix, saved_rotation = g_camera_rotation;
    g_capsule_spread_matrix = g_identity_matrix;
    g_camera_rotation = g_identity_matrix;
    g_camera_rotation.t[0] = 10;
    g_camera_rotation.t[1] = 20;
    g_camera_rotation.t[2] = 30;
    for (i32 z : {4800, -4800}) {
        for (u16 variant : {u16(0), u16(1), u16(0), u16(1)}) {
            SCOPED_TRACE(z * 10 + variant);
            auto* f = spawn<FragmentRecord>(stage_type_id(kStage2FragmentRow), {1600, -800, z});
            f->variant = variant;
            frame();
            ASSERT_EQ(f->header.state, stage2_fragment_run);
            if (z > 0) {
                EXPECT_EQ(f->world[2], 30);
            } else {
                EXPECT_NEAR(f->world[2], z >> 5, 1);
            }
            const double reach = std::hypot(f->world[0] - (1600 >> 5) - (z > 0 ? 10 : 0),
                                            f->world[1] - (-800 >> 5) - (z > 0 ? 20 : 0));
            EXPECT_GE(reach, 128 - 2);
            EXPECT_LE(reach, 256 + 511 + 2);
        }
    }
    g_capsule_spread_matrix = saved;
    g_camera_rotation = saved_rotation;
}

// In flight x and y slow down ever harder; only variants 3 and up gain
// vertical speed. The world position moves by velocity >> 5 a frame, the
// angles by the spins, and the record position is drawn where the world
// position lies before the camera (32 times (world + the camera's
// translation) with the camera unturned).
TEST_F(Stage2Objects, FragmentsSlowDownSpinAndStandBeforeTheCamera) {
    g_camera_matrix.t[0] = 40;
    g_camera_matrix.t[1] = -30;
    g_camera_matrix.t[2] = 20;
    for (u16 variant : {u16(2), u16(3)}) {
        SCOPED_TRACE(variant);
        FragmentRecord* f = fragment(variant);
        const i32 v0[3] = {3000, -2100, 2100};  // each base 65,536 or more
        for (i32 i = 0; i < 3; ++i) {
            f->header.velocity[i] = v0[i];
            f->drift[i] = v0[i] * 32;
        }
        for (i32 k = 0; k < 8; ++k) {
            const i32 world[3] = {f->world[0], f->world[1], f->world[2]};
            const i32 v[3] = {f->header.velocity[0], f->header.velocity[1], f->header.velocity[2]};
            const u16 angles[3] = {f->header.angles[0], f->header.angles[1], f->header.angles[2]};
            frame();
            for (i32 i = 0; i < 3; ++i) {
                const i32 step = f->world[i] - world[i];
                EXPECT_EQ(step, f->header.velocity[i] >> 5) << k << " " << i;
                EXPECT_EQ(f->header.angles[i], u16(angles[i] + f->spin[i])) << k << " " << i;
                EXPECT_EQ(f->header.position[i], (f->world[i] + g_camera_matrix.t[i]) * 32) << k << " " << i;
            }
            EXPECT_LT(f->header.velocity[0], v[0]) << k;
            EXPECT_GT(f->header.velocity[1], v[1]) << k;
            if (variant < 3) {
                EXPECT_EQ(f->header.velocity[2], v0[2]) << k;
            } else {
                EXPECT_GT(f->header.velocity[2], v[2]) << k;
            }
        }
        EXPECT_LE(f->header.velocity[0], 3000 - 8);
        EXPECT_EQ(f->header.state, stage2_fragment_run);
    }
}

// ---- The billboard and the shard cloud --------------------------------------------------------

TEST_F(Stage2Objects, BillboardPlaysItsScriptThenEnds) {
    auto* b = reinterpret_cast<BillboardRecord*>(spawn_effect(kBillboardEffectType));
    ASSERT_NE(b, nullptr);
    b->size = 600;
    effect_frame();
    EXPECT_EQ(b->quads[0].uv0.u, 0);
    EXPECT_EQ(b->quads[1].uv3.u, 46);
    i32 frames = 0, sum = 0;
    for (const BillboardEntry* e = g_billboard_script; e->page >= 0; ++e) sum += e->duration;
    std::vector<u8> us;
    // The cells shown in turn, both packets alike: (u, v) of the 5 x 5 grid
    // row by row, 47 pixels square, each with its CLUT.
    struct Cell {
        i32 u, v, clut;
        bool operator==(const Cell&) const = default;
    };
    std::vector<Cell> cells;
    ASSERT_TRUE(frames_until("the billboard's end", 200, [&] { return b->header.state != stage2_billboard_run; }, [&] {
        us.push_back(b->quads[0].uv0.u);
        for (const PacketFT4& q : b->quads) {
            EXPECT_EQ(q.uv3.u, q.uv0.u + 46);
            EXPECT_EQ(q.uv3.v, q.uv0.v + 46);
            EXPECT_EQ(q.uv1.u, q.uv3.u);
            EXPECT_EQ(q.uv2.v, q.uv3.v);
            EXPECT_EQ(q.clut, b->quads[0].clut);
            EXPECT_EQ(q.uv0.v, b->quads[0].uv0.v);
        }
        const Cell c{b->quads[0].uv0.u, b->quads[0].uv0.v, b->quads[0].clut};
        if (cells.empty() || !(cells.back() == c)) cells.push_back(c);
        effect_frame();
        ++frames;
    }));
    EXPECT_EQ(frames, sum);
    EXPECT_EQ(us[0], 0);
    EXPECT_EQ(us[1], 0);
    EXPECT_EQ(us[2], 48);  // the second cell after the first entry's 2 frames
    EXPECT_EQ(g_billboard_script[kBillboardEntries].page, -1);
    const i32 cluts[14] = {0x4432, 0x4433, 0x4434, 0x4435, 0x4434, 0x4435, 0x4436,
                           0x4437, 0x4438, 0x4439, 0x443A, 0x443B, 0x443C, 0x443D};
    ASSERT_EQ(cells.size(), 25u);
    for (i32 n = 0; n < 25; ++n) EXPECT_EQ(cells[n], (Cell{n % 5 * 48, n / 5 * 48, cluts[std::min(n, 13)]})) << n;
}

// The billboard is drawn at entry 4 around its projected point, scaled by
// its size and shrinking with depth: twice the size, twice as wide; twice
// as deep, half as wide.
TEST_F(Stage2Objects, BillboardIsDrawnAroundItsPointByItsSizeAndDepth) {
    const Matrix saved = g_world_eye_matrix;
    g_world_eye_matrix = g_identity_matrix;
    struct Drawn {
        i32 x0, y0, x1, y1;
        bool linked;
    };
    auto draw = [&](i32 x, i32 z, u16 size) {
        auto* b = reinterpret_cast<BillboardRecord*>(spawn_effect(kBillboardEffectType));
        EXPECT_NE(b, nullptr);
        if (!b) return Drawn{};
        b->size = size;
        b->header.position[0] = x * 32;
        b->header.position[2] = z * 32;
        effect_frame();  // its init
        const u32 buffer = g_packet_buffer_index & 1;
        effect_frame();
        const PacketFT4& q = b->quads[buffer];
        bool linked = false;
        u32 k = 0;
        for (u32 a = g_current_ot[4]; !is_end_tag(a) && !ot_is_table_entry(a) && k < 4096; a = *from32<u32>(a), ++k)
            linked |= from32<const void>(a) == &q;
        EXPECT_EQ(q.xy1.x, q.xy3.x);
        EXPECT_EQ(q.xy2.y, q.xy3.y);
        EXPECT_EQ(q.xy0.x, q.xy2.x);
        b->header.state = nullptr;
        return Drawn{q.xy0.x, q.xy0.y, q.xy3.x, q.xy3.y, linked};
    };
    const Drawn near = draw(0, 1000, 600), big = draw(0, 1000, 1200), far = draw(0, 2000, 600),
                right = draw(200, 1000, 600);
    const i32 w = near.x1 - near.x0;
    EXPECT_GT(w, 8);
    EXPECT_EQ(near.y1 - near.y0, w);
    EXPECT_NEAR(big.x1 - big.x0, 2 * w, 2);
    EXPECT_NEAR(far.x1 - far.x0, w / 2, 2);
    // Centred (offset -24 of 47) on the projected point.
    EXPECT_NEAR((near.x0 + near.x1) / 2, (far.x0 + far.x1) / 2, 1);
    EXPECT_NEAR((near.y0 + near.y1) / 2, (far.y0 + far.y1) / 2, 1);
    EXPECT_GT(right.x0, near.x0 + 20) << "to the right of it";
    EXPECT_EQ(right.x1 - right.x0, w);
    EXPECT_EQ(right.y0, near.y0);
    EXPECT_TRUE(near.linked && big.linked && far.linked && right.linked);
    g_world_eye_matrix = saved;
}

TEST_F(Stage2Objects, ShardCloudFailingPartWayFreesExactlyItsShards) {
    const int live = test_support::g_alloc_live;
    fail_allocation(11);
    auto* c = reinterpret_cast<ShardCloudRecord*>(spawn_effect(kBillboardEffectType + 1));
    ASSERT_NE(c, nullptr);
    c->life = 3;
    c->direction = 1;
    effect_frame();
    EXPECT_EQ(c->count, 10);
    EXPECT_EQ(test_support::g_alloc_live, live + 10);
    effect_frame(6);
    EXPECT_EQ(test_support::g_alloc_live, live);
}

// The shards start on rings around the cloud (radius 128, 384, 640 or 896
// by eight rows, the row of the count after the shard's own; plus up to
// 255; unturned, in its plane) and fly outward, and toward -z for
// direction 1.
TEST_F(Stage2Objects, ShardsStartOnTheirRingsAndFlyOutward) {
    const Matrix saved = g_capsule_spread_matrix;
    g_capsule_spread_matrix = g_identity_matrix;
    auto* c = reinterpret_cast<ShardCloudRecord*>(spawn_effect(kBillboardEffectType + 1));
    ASSERT_NE(c, nullptr);
    c->life = 30;
    c->direction = 1;
    const i32 centre[3] = {64000, -32000, 9600};
    for (i32 i = 0; i < 3; ++i) c->header.position[i] = centre[i];
    effect_frame();
    ASSERT_EQ(c->count, i32(kShardCloudShards));
    for (i32 k = 0; k < c->count; ++k) {
        SCOPED_TRACE(k);
        const ShardRecord& shard = *c->shards[k].get();
        const i32 dx = shard.position[0] - centre[0], dy = shard.position[1] - centre[1];
        EXPECT_EQ(shard.position[2], centre[2]);
        const double reach = std::hypot(dx, dy) / 32, radius = 128 + 256 * (((k + 1) & 31) / 8);
        EXPECT_GE(reach, radius - 2);
        EXPECT_LE(reach, radius + 257);
        EXPECT_GE(i64(shard.velocity[0]) * dx, 0);
        EXPECT_GE(i64(shard.velocity[1]) * dy, 0);
        EXPECT_LT(shard.velocity[2], 0);
    }
    g_capsule_spread_matrix = saved;
}

}  // namespace
