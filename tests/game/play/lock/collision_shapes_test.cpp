// Collision shapes: submits into the frame's shape buffer, the full buffer,
// and the point and segment tests against player 1's rectangles.
#include <cstring>
#include "game/draw2d/trail.h"
#include "game/flow/tables.h"
#include "game/play/lock/collision_shapes.h"
#include "tests/support/play_fixture.h"

namespace {

using namespace play_test;

class ShapeTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        player_boxes_at_origin();
    }
    static CollisionShape* shape() {
        static CollisionShape s;  // its address goes into the buffer
        s = {};
        return &s;
    }
    static u32 entry_shape(u32 at) {
        u32 a;
        std::memcpy(&a, g_shape_buffer.bytes + at, 4);
        return a;
    }
};

TEST_F(ShapeTest, BoxesAndSpheresReachThePlane) {
    CollisionShape* s = shape();
    shape_init_box(s, 100, 100, 0);
    EXPECT_EQ(s->contact_damage, 10);
    s->result = 0x7F;
    s->damage = 5;
    shape_submit_box(s);  // z 0, depth 0: touches
    EXPECT_EQ(g_shape_buffer.used, 4u);
    EXPECT_EQ(entry_shape(0), addr32(s));
    EXPECT_EQ(s->result, 0);
    EXPECT_EQ(s->damage, 0);
    s->box.z = 1;
    shape_submit_box(s);
    EXPECT_EQ(g_shape_buffer.used, 4u);
    s->box.z = -100;
    s->box.depth = 99;
    shape_submit_box(s);
    EXPECT_EQ(g_shape_buffer.used, 4u);

    struct Case {
        i32 z;
        i32 cut, cut2;
        bool submitted;
    };
    // Radius 1,024 world units (32 geometry units): radius^2 >> 10 = 1,024.
    const Case cases[] = {{0, 1024, 1024, true}, {1024, 0, 0, true}, {-1024, 0, 0, true},
                          {1025, 0, 0, false}, {512, 32 * 27, 27 * 27, true}};
    static LongVector centre;
    for (const Case& c : cases) {
        shape_buffer_reset();
        centre = {300, 400, c.z};
        shape_init_sphere(s, &centre, 1024);
        s->result = 1;
        shape_submit_sphere(s);
        EXPECT_EQ(s->result, 0);
        ASSERT_EQ(g_shape_buffer.used, c.submitted ? 24u : 0u) << c.z;
        if (!c.submitted) continue;
        SphereEntry e;
        std::memcpy(&e, g_shape_buffer.bytes, sizeof e);
        EXPECT_EQ(e.left, 300 - 1024);
        EXPECT_EQ(e.width, 2048);
        EXPECT_EQ(e.top, 400 - 1024);
        EXPECT_EQ(e.cut_radius, c.cut) << c.z;
        EXPECT_EQ(e.cut_radius2, c.cut2) << c.z;
    }
}

TEST_F(ShapeTest, AFullBufferDropsTheShape) {
    CollisionShape* s = shape();
    g_shape_buffer.used = kShapeBufferSize - 8;  // 2,040: four more bytes fit up to 2,044
    EXPECT_NE(shape_buffer_append(s, 4), nullptr);
    EXPECT_NE(shape_buffer_append(s, 3), nullptr);  // 2,047: still below the last byte
    EXPECT_EQ(shape_buffer_append(s, 1), nullptr);
    EXPECT_EQ(g_shape_buffer.used, 2047u);
    s->result = 3;
    shape_submit_simple(s);
    EXPECT_EQ(s->result, 0) << "cleared, not tested";
}

TEST_F(ShapeTest, ChainsAreArmouredAndNotTestedAgainstWeapons) {
    CollisionShape* s = shape();
    shape_init_type5(s, 12);
    EXPECT_EQ(s->type, kShapeChainLong);
    EXPECT_EQ(s->flags, 0xA6);
    EXPECT_TRUE(s->flags & kShapeNoWeaponTest);  // bit 5
    EXPECT_FALSE(s->flags & kShapeNoBodyTest);   // bit 6
    EXPECT_EQ(s->chain.first_stride, 12);
    EXPECT_EQ(s->chain.second_stride, 12);
}

TEST_F(ShapeTest, PointsAtTheRectanglesEdges) {
    struct Case {
        i32 x, y, z;
        u32 rect, near;
    };
    const Case cases[] = {
        {1024, 0, 0, 4, 4},       // x = right edge: inside
        {-1024, 0, 0, 0, 0},      // x = right - width: outside
        {0, 717, 0, 4, 4},        // y = top edge
        {0, 717 - 2048, 0, 0, 0},
        {0, 0, 1024, 4, 4},       // near: within 1,024 of the plane
        {0, 0, -1025, 4, 0},
    };
    for (const Case& c : cases) {
        const LongVector p{c.x, c.y, c.z};
        g_players[0].hit_flags = 0;
        EXPECT_EQ(point_in_player_rect(&p), c.rect) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(g_players[0].hit_flags, c.rect ? kPlayerHitBody : 0);
        EXPECT_EQ(point_hits_player(&p), c.rect);
        EXPECT_EQ(point_hits_player_near(&p), c.near) << c.z;
    }
    g_players[0].body_hit = 0;
    EXPECT_EQ(point_in_player_rect(&g_zero_vector), 0u);
    g_players[0].index = 1;  // the bit is the player's own
    g_players[0].body_hit = 1;
    EXPECT_EQ(point_in_player_rect(&g_zero_vector), 8u);
}

TEST_F(ShapeTest, SegmentsAgainstTheSegmentBox) {
    // Box x -512..1024, y -461..1459.
    struct Case {
        LongVector a, b;
        bool hit;
    };
    const Case cases[] = {
        {{1024, -5000, 0}, {1024, 5000, 0}, true},    // vertical on the far edge
        {{-512, -5000, 0}, {-512, 5000, 0}, false},   // vertical on the near edge
        {{0, 2000, 0}, {0, 1459, 0}, true},           // vertical ending on the top
        {{0, 2000, 0}, {0, 1460, 0}, false},
        {{-5000, 1459, 0}, {5000, 1459, 0}, true},    // horizontal on the far edge
        {{-5000, -461, 0}, {5000, -461, 0}, false},
        {{-5000, -5000, 0}, {5000, 5000, 0}, true},   // diagonal through the middle
        {{-5000, 5000, 0}, {-2000, 2000, 0}, false},  // the line crosses, the segment does not
        {{2000, -5000, 0}, {5000, 5000, 0}, false},   // right of the box
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segment_hits_player_rect(&c.a, &c.b) != 0, c.hit) << c.a.x << "," << c.a.y << " " << c.b.x << ","
                                                                   << c.b.y;
    }
    const LongVector a{0, -5000, 1024}, b{0, 5000, -1025};
    EXPECT_EQ(segment_hits_player_near(&a, &a), 0) << "one end off the plane";
    EXPECT_EQ(segment_hits_player_near(&a, &b), 0);
    const LongVector c{0, 5000, 0};
    EXPECT_EQ(segment_hits_player_near(&a, &c), 4);
}

TEST_F(ShapeTest, SegmentsAgainstACircle) {
    // A circle of radius 10 geometry units (radius^2 100) at (3200, 0).
    struct Case {
        LongVector a, b;
        bool hit;
    };
    const Case cases[] = {
        {{3200, 3000, 0}, {9000, 9000, 0}, false},
        {{3200, 300, 0}, {9000, 9000, 0}, true},       // an end inside
        {{0, -3000, 0}, {6400, 3000, 0}, true},        // passes over the centre
        {{0, 1000, 0}, {6400, 7400, 0}, false},        // passes 22 units away
        {{3500, -9000, 0}, {3500, 9000, 0}, true},     // vertical, 9 units away
        {{3600, -9000, 0}, {3600, 9000, 0}, false},    // vertical, 12 units away
        {{-9000, 319, 0}, {9000, 319, 0}, true},       // horizontal, 9 units away
        {{3300, 1000, 0}, {3300, 9000, 0}, false},     // vertical, the centre below its ends
        {{4000, 0, 0}, {9000, 0, 0}, false},           // horizontal, the centre left of its ends
    };
    for (const Case& c : cases)
        EXPECT_EQ(segment_meets_circle(&c.a, &c.b, 3200, 0, 100), c.hit) << c.a.x << "," << c.a.y;
}

TEST_F(ShapeTest, TheSpecialAttackAnswersOffThePlaneToo) {
    // Two blast circles on screen: the far point seen at its own depth lands
    // in the first (player 2's), seen on the plane in the second (player
    // 1's). A point (x, 0, z) projects to x x 176 / 32 / (1,408 + z / 32).
    const i16 own_depth[2] = {26, 0}, on_plane[2] = {78, 0};
    special_blast_add_circle(own_depth, 25, 0, 1);
    special_blast_add_circle(on_plane, 25, 0, 0);
    const LongVector far{20000, 0, 90000};
    EXPECT_EQ(point_hits_player_near(&far), 0u) << "no special attack running";
    g_special_owner = 1;
    EXPECT_EQ(point_hits_player_near(&far), 32u) << "at the point's own z";
    EXPECT_EQ(point_hits_player(&far), 16u) << "on the plane";
    const LongVector a{10000, -500, 5000}, b{30000, 500, 9000};
    EXPECT_EQ(segment_hits_player_near(&a, &b), 16) << "the midpoint on the plane";
}

TEST_F(ShapeTest, TrailsReachThePlayerTestThroughTheirHook) {
    EXPECT_EQ(g_trail_hooks.segment_hits_player, &segment_hits_player_near);
}

}  // namespace
