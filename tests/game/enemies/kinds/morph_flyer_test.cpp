// The morph flyer of stage 3: its start from the spawn parameter, the
// morph of its two indexed parts by their rows of the morph table, the 60
// frames out of sight while it crosses back, the turn into its attack
// pass, its generator and its end.
#include <gtest/gtest.h>

#include <vector>
#include "game/enemies/kinds/enemy_morph_flyer.h"
#include "game/enemies/kit/indexed_draw_copies.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_shapes.h"
#include "game/render/camera.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"
#include "tests/support/listed_heap_fake.h"
#include "tools/model_writer.h"

namespace {

constexpr i16 kVertexDelta[2] = {512, -1024};
// Off the playfield plane, in front of the harness's camera.
constexpr i32 kDepth = -2048;

class MorphFlyer : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage3);
        // Body at entry 2, the two parts at the morph model entry, then a
        // morph table whose rows move vertex 1 of each part along x by a
        // delta of its own.
        std::vector<u8> bytes =
            test_support::kind_model_file({{.entry = 2, .objects = 1}, {.entry = kMorphFlyerMorphModelEntry, .objects = 2}});
        std::vector<tools::MorphPartDesc> rows(2);
        for (u32 p = 0; p < 2; ++p) {
            rows[p].first_vertex = 1;
            rows[p].vertex_deltas = {{kVertexDelta[p], 0, 0, 0}};
        }
        const std::vector<u8> table = tools::write_morph_table(rows, tools::MorphRowOrder::CountThenFirst);
        const u32 at = 4 + 4 * kMorphFlyerMorphTableEntry;
        ASSERT_LE(bytes.size(), at);
        bytes.resize(at, 0);
        bytes.insert(bytes.end(), table.begin(), table.end());
        file_bytes(kMorphFlyerModelFile, bytes);
    }
    static u32 type() { return kind_type_id(kMorphFlyerRows[kMorphFlyerStage3]); }
    MorphFlyerRecord* flyer(LongVector at, u32 parameter) {
        auto* r = spawn<MorphFlyerRecord>(type(), at, parameter);
        frame();  // init
        return r;
    }
};

// Off the plane it arrives on its course (a random one between 0xB001 and
// 0xD000 for course 0), toward the side the course points to.
TEST_F(MorphFlyer, ArrivesOnItsCourse) {
    struct Case {
        u32 parameter;
        i16 direction;
    } cases[] = {{0xC800, 1}, {0xB800, -1}, {0xC000, -1}, {0x2000C001, 1}};
    for (const Case& c : cases) {
        MorphFlyerRecord* r = flyer({0, 0, kDepth}, c.parameter);
        EXPECT_EQ(r->header.state.get(), enemy_morph_flyer_state_arrive);
        EXPECT_EQ(r->course.current, u16(c.parameter)) << std::hex << c.parameter;
        EXPECT_EQ(r->direction, c.direction) << std::hex << c.parameter;
        EXPECT_EQ(r->header.angles[0], u16(c.direction * 4096));
        EXPECT_EQ(r->header.velocity[2], 0);
    }
    for (int i = 0; i < 32; ++i) {
        MorphFlyerRecord* r = flyer({0, 0, kDepth}, 0);
        EXPECT_GE(r->course.current, 0xB001);
        EXPECT_LE(r->course.current, 0xD000);
        EXPECT_EQ(r->direction, r->course.current > 0xC000 ? 1 : -1);
    }
    EXPECT_EQ(g_enemy_tallies.appeared, 36);
}

// From its 25th frame of arrival the parts morph, one step a frame, each
// by its own row of the table; then it drifts.
TEST_F(MorphFlyer, PartsMorphByTheirOwnRows) {
    MorphFlyerRecord* r = flyer({0, 0, kDepth}, 0xC800);
    frame(40);
    ASSERT_EQ(r->header.state.get(), enemy_morph_flyer_state_arrive);
    EXPECT_EQ(r->morph_weight, 15);
    const u32 drawn = g_packet_buffer_index ^ 1;
    for (u32 p = 0; p < 2; ++p) {
        const ModelObject& o = *r->morph_models[p].object.get();
        const ShortVector* v = r->morph_vertices[p][drawn].get();
        EXPECT_EQ(v[1].x, i16(o.vertices.get()[1].x + (kVertexDelta[p] * 15 * 32 >> 12))) << p;
        EXPECT_EQ(v[0].x, o.vertices.get()[0].x) << p;
        EXPECT_EQ(v[2].y, o.vertices.get()[2].y) << p;
    }
    frame(21);
    EXPECT_EQ(r->header.state.get(), enemy_morph_flyer_state_drift);
    EXPECT_EQ(r->header.velocity[0], 16);
}

// Leaving the screen in its drift, it crosses back: for 60 frames it is
// neither moved, drawn, nor registered for collision or lock-on; then it
// reappears at the side it left, spinning toward the other side.
TEST_F(MorphFlyer, HiddenWhileItTurnsToCrossBack) {
    MorphFlyerRecord* r = flyer({0, 0, kDepth}, 0xC800);
    frame(61);
    ASSERT_EQ(r->header.state.get(), enemy_morph_flyer_state_drift);
    screen_at(&r->target, 200, 40);
    frame();
    ASSERT_EQ(r->header.state.get(), enemy_morph_flyer_state_cross);
    const LongVector at{r->header.position[0], r->header.position[1], r->header.position[2]};
    for (int i = 1; i < kMorphFlyerHiddenFrames; ++i) {
        frame();
        EXPECT_EQ(g_shape_buffer.used, 0u) << i;
        EXPECT_EQ(r->target.screen_x, 200) << i;
        EXPECT_EQ(r->header.position[0], at.x) << i;
        EXPECT_EQ(r->header.position[1], at.y) << i;
    }
    frame();  // frame 60: placed at the side
    EXPECT_EQ(r->direction, -1);
    EXPECT_EQ(r->header.velocity[0], -512);
    EXPECT_EQ(r->header.position[2], 0);
    EXPECT_EQ(g_shape_buffer.used, 0u);
    const u16 angle = r->header.angles[0];
    frame();
    EXPECT_GT(g_shape_buffer.used, 0u);
    EXPECT_EQ(r->header.angles[0], u16(angle - 2048));
}

// On the plane it starts crossing at once; upside down (angle x exactly
// 0x8000) near the camera's pan it turns into the attack and fires at
// once, from rank 64 on.
TEST_F(MorphFlyer, CrossTurnsIntoTheAttack) {
    for (u8 rank : {u8(64), u8(63)}) {
        g_rank = rank;
        player_at(60000, -30000);
        const size_t before = shots(kShotSpinningBullet).size();
        MorphFlyerRecord* r = flyer({0, 0, 0}, 0xC800);
        ASSERT_EQ(r->header.state.get(), enemy_morph_flyer_state_cross);
        EXPECT_EQ(r->direction, 1);
        EXPECT_EQ(r->header.velocity[0], 512);
        int frames = 0;
        ASSERT_TRUE(frames_until("the attack", 40, [&] { return r->header.state.get() != enemy_morph_flyer_state_cross; },
                                 [&] {
                                     frame();
                                     ++frames;
                                 }));
        EXPECT_EQ(frames, 15);
        ASSERT_EQ(r->header.state.get(), enemy_morph_flyer_state_attack);
        EXPECT_EQ(r->heading.target, 0x3800);
        EXPECT_EQ(r->course.target, 0xF000);
        EXPECT_EQ(r->speed, 512);
        EXPECT_EQ(shots(kShotSpinningBullet).size() - before, rank >= 64 ? 1u : 0u) << int(rank);
        r->header.state = nullptr;
        frame();
    }
}

// Ninety frames into its attack, its course turned, it turns back toward
// the other side, three times as fast, firing on its interval meanwhile.
TEST_F(MorphFlyer, TheAttackTurnsBackAfter90Frames) {
    g_rank = 128;
    player_at(60000, -30000);
    MorphFlyerRecord* r = flyer({0, 0, 0}, 0xC800);
    ASSERT_TRUE(frames_until("the attack", 2000, [&] { return r->header.state.get() != enemy_morph_flyer_state_cross; }));
    ASSERT_EQ(r->header.state.get(), enemy_morph_flyer_state_attack);
    const u16 course_speed = r->course.max_speed;
    const size_t shots_at_start = shots(kShotSpinningBullet).size();
    for (int i = 0; i < 90; ++i) {
        EXPECT_EQ(r->direction, 1) << i;
        screen_at(&r->target, 0, 0);
        frame();
    }
    EXPECT_EQ(r->direction, -1);
    EXPECT_EQ(r->course.target, 0xA000);
    EXPECT_EQ(r->heading.target, 0x3800 + 0x1000);
    EXPECT_EQ(r->course.max_speed, course_speed * 3);
    EXPECT_GT(shots(kShotSpinningBullet).size(), shots_at_start);
}

// The generator on the plane: the children at the screen sides in turn,
// two to a height; a count above 8 spawns none.
TEST_F(MorphFlyer, GeneratorPlacesChildrenAtTheSides) {
    spawn(kind_generator_id(kMorphFlyerRows[kMorphFlyerStage3]), {}, 9 << 8, 1);
    frame(3);
    EXPECT_TRUE(enemies(type()).empty());

    spawn(kind_generator_id(kMorphFlyerRows[kMorphFlyerStage3]), {}, 0x30000000 | 4 << 8, 1);
    frame(5);
    const std::vector<EnemyRecord*> children = enemies(type());
    ASSERT_EQ(children.size(), 4u);
    const i32 heights[] = {20480, 20480, 32768, 32768};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(children[i]->position[1], heights[i]) << i;
        EXPECT_EQ(children[i]->position[0] > 0, i % 2 == 0) << i;
        EXPECT_EQ(children[i]->parameter, i == 3 ? 0x30000000u : 0u) << i;
    }
}

// Killed, it frees its models and morph blocks two runs later; a build or
// an allocation that fails at init ends it unseen, with nothing left.
TEST_F(MorphFlyer, EndsWithNothingLeft) {
    const int before = test_support::g_alloc_live;
    MorphFlyerRecord* r = flyer({0, 0, kDepth}, 0);
    lock_hit(&r->target, kMorphFlyerHitPoints + 1);
    frame(4);
    EXPECT_FALSE(alive(r));
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    EXPECT_EQ(test_support::g_alloc_live, before);
    // Body, two parts, then a vertex and a normal block per part and buffer.
    for (u32 k = 1; k <= 11; ++k) {
        fail_allocation(k);
        auto* f = spawn<MorphFlyerRecord>(type(), {0, 0, kDepth}, 0);
        // Whatever the record's last owner left in it is not freed.
        auto* stale = fake_owner<ShortVector>();
        for (auto* blocks : {&f->morph_vertices, &f->morph_normals})
            for (auto& part : *blocks)
                for (auto& block : part) block = stale;
        frame();
        EXPECT_FALSE(alive(f)) << k;
        EXPECT_EQ(test_support::g_alloc_live, before) << k;
    }
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
}

TEST(MorphFlyerCopies, EachObjectFileDrawsWithItsOwnTables) {
    EXPECT_NE(kIndexedDrawTables[kIndexedDrawStage3], kIndexedDrawTables[kIndexedDrawStage12]);
    EXPECT_NE(kIndexedDrawTables[kIndexedDrawStage3], kIndexedDrawTables[kIndexedDrawStage16]);
    EXPECT_EQ(kIndexedDrawTables[kIndexedDrawStage3], &g_model_draw_tables_s3);
}

}  // namespace
