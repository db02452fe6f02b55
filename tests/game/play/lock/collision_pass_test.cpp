// The collision pass: shapes against the wide shot, the beam, the homing
// shots and the ship's body; contact damage between shapes; scoring by a
// shape; the homing retarget.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include "game/play/lock/collision_pass.h"
#include "tests/support/play_fixture.h"

namespace {

// A live homing shot that stays where the test puts it.
void parked_shot(PlayerRecord*, HomingShot*) {}

using play_test::effects_of;
using play_test::g_fakes;

// Shapes, positions and polygon data in static memory (the game holds
// their addresses in 32 bits).
struct Shapes {
    CollisionShape shape[4];
    LongVector position[4];
    Matrix matrix;
    StripPoint strip[5];
};
Shapes g_shapes;

struct Square {
    CollisionPolygonList list;
    ShortVector vertices[4];
    CollisionEdge edges[4];
};
Square g_square;

class CollisionTest : public play_test::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        g_shapes = {};
        g_collision_sounds = {};
        p_ = &player_in_play(0);
        p_->special_gauge = 0;
        aim_sight(0);
        p_->x = p_->y = 0;
        refresh_body();
    }
    void refresh_body() {
        p_->body_right = p_->x + 1024;
        p_->body_top = p_->y + 717;
        p_->body_width = 2048;
        p_->segment_x = p_->x - 512;
        p_->segment_y = p_->y - 461;
        p_->segment_width = 1536;
    }
    CollisionShape& box(i32 n, i32 x, i32 y, i32 w, i32 h, u8 flags = 0) {
        CollisionShape& s = g_shapes.shape[n];
        shape_init_box(&s, w, h, 0);
        s.box.x = x, s.box.y = y, s.box.z = 0;
        s.flags = flags;
        shape_submit_box(&s);
        return s;
    }
    CollisionShape& sphere(i32 n, i32 x, i32 y, i32 r) {
        g_shapes.position[n] = {x, y, 0};
        CollisionShape& s = g_shapes.shape[n];
        shape_init_sphere(&s, &g_shapes.position[n], r);
        shape_submit_sphere(&s);
        return s;
    }
    // One volley of the centre pair alone (level 0, an even volley).
    void centre_pair() {
        p_->ship0.volley_counter = 1;
        wide_shot_fire(p_);
    }
    void pass() {
        collision_run();
        shape_buffer_reset();
    }
    PlayerRecord* p_ = nullptr;
};

// The centre pair from the ship at (0, 0): bolts over x -1792..256 (left)
// and -256..1792 (right), y 256..6400.

TEST_F(CollisionTest, AShotPartHitsOnce) {
    centre_pair();
    CollisionShape& s = box(0, 1000, 1000, 2000, 1000);
    pass();
    EXPECT_EQ(s.result, kShapeHitWeapon1);
    EXPECT_EQ(s.damage, 44) << "the right bolt only";
    EXPECT_EQ(p_->special_gauge, 308);
    EXPECT_EQ(g_collision_sounds.shots, 1);
    i32 cursor = -1;
    const WideShot* shot = wide_shot_heap_next(p_->ship0.shot_heap, &cursor);
    EXPECT_EQ(shot->spent & 3, kBoltRightSpent);
    shape_submit_box(&s);
    pass();
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.damage, 0);
    // The left bolt is still there for another shape; with both spent the
    // shot ends at its next run.
    CollisionShape& left = box(1, -1500, 1000, 500, 1000);
    pass();
    EXPECT_EQ(left.damage, 44);
    wide_shots_run(p_);
    cursor = -1;
    EXPECT_EQ(wide_shot_heap_next(p_->ship0.shot_heap, &cursor), nullptr);
}

TEST_F(CollisionTest, ArmouredShapesTakeNoDamageNorGauge) {
    centre_pair();
    CollisionShape& armour = box(0, 1000, 1000, 2000, 1000, kShapeArmoured);
    CollisionShape& plain = box(1, -1500, 1000, 500, 1000);
    pass();
    EXPECT_EQ(armour.result, kShapeHitWeapon1);
    EXPECT_EQ(armour.damage, 0);
    EXPECT_EQ(plain.damage, 44);
    EXPECT_EQ(p_->special_gauge, 308) << "the plain hit's only";
    EXPECT_EQ(g_collision_sounds.shots, 1 | 4);
    // Homing shots: an armoured shape still gives the gauge.
    p_ = &player_in_play(2);
    p_->special_gauge = 0;
    HomingShot& h = p_->ship2.shots[0];
    h.state = parked_shot;
    h.x = 2000, h.y = 1500;
    CollisionShape& armour2 = box(2, 1000, 1000, 2000, 1000, kShapeArmoured);
    pass();
    EXPECT_EQ(armour2.result, kShapeHitWeapon1);
    EXPECT_EQ(armour2.damage, 0);
    EXPECT_EQ(p_->special_gauge, 308);
    EXPECT_EQ(h.flags & kHomingBursting, kHomingBursting);
    EXPECT_EQ(g_collision_sounds.homing, 4);
    h.flags = 0;
    CollisionShape& plain2 = box(3, 2000 + 1024, 1500, 100, 100);  // within 1,024 of its extent
    pass();
    EXPECT_EQ(plain2.damage, 44);
}

TEST_F(CollisionTest, WeaponAndBodyInOneFrame) {
    centre_pair();
    CollisionShape& s = box(0, -100, -100, 2000, 2000);
    pass();
    EXPECT_EQ(s.result, kShapeHitWeapon1 | kShapeHitBody1);
    EXPECT_EQ(p_->hit_flags, kPlayerBodyTouched);
    // No body test for a shape with bit 6, nor while the ship cannot be hit.
    p_->hit_flags = 0;
    CollisionShape& t = box(1, -100, -100, 200, 200, kShapeNoBodyTest);
    pass();
    EXPECT_EQ(t.result, 0);
    p_->body_hit = 0;
    CollisionShape& u = box(2, -100, -100, 200, 200);
    pass();
    EXPECT_EQ(u.result, 0);
    EXPECT_EQ(p_->hit_flags, 0);
}

TEST_F(CollisionTest, SpheresMeetBoltsByTheirChord) {
    struct Case {
        i32 x, y, r;
        bool hit;
    };
    // The right bolt spans x -256..1792, y 256..6400 (the left bolt is spent).
    const Case cases[] = {
        {1000, 3000, 4096, true},    // over the bolt
        {3000, 3000, 2048, true},    // the chord at the bolt's edge
        {3000, 7500, 2048, true},    // the chord reaches down into the bolt's front
        {3700, 7500, 2048, false},   // the square reaches the bolt, the chord does not
        {3000, 9000, 4096, true},
        {3000, 10400, 4096, false},
    };
    for (const Case& c : cases) {
        shape_buffer_reset();
        wide_shots_clear(p_);
        centre_pair();
        i32 cursor = -1;
        wide_shot_heap_next(p_->ship0.shot_heap, &cursor)->spent |= kBoltLeftSpent;
        CollisionShape& s = sphere(0, c.x, c.y, c.r);
        pass();
        EXPECT_EQ(s.result != 0, c.hit) << c.x << "," << c.y;
    }
    // The body: strictly inside the cut circle.
    shape_buffer_reset();
    wide_shots_clear(p_);
    CollisionShape& body = sphere(1, 3000, 0, 3200);
    pass();
    EXPECT_EQ(body.result, kShapeHitBody1);
}

TEST_F(CollisionTest, PolygonsUnderAMatrix) {
    // A square of 100 units about the matrix's origin; edges face outward.
    const i16 h = 50;
    g_square.list.count = 1;
    g_square.vertices[0] = {-h, -h, 0, 0}, g_square.vertices[1] = {h, -h, 0, 0};
    g_square.vertices[2] = {h, h, 0, 0}, g_square.vertices[3] = {-h, h, 0, 0};
    g_square.edges[0] = {0, -4096, 0, 0}, g_square.edges[1] = {4096, 0, 0, 8};
    g_square.edges[2] = {0, 4096, 0, 16}, g_square.edges[3] = {-4096, 0, 0, 24};
    g_square.list.polygons[0] = {4, g_square.vertices, 4, g_square.edges};
    Matrix& m = g_shapes.matrix;
    m = g_identity_matrix;
    m.t[0] = 100, m.t[1] = 150, m.t[2] = 0;  // geometry units: the square spans x 50..150, y 100..200
    CollisionShape& s = g_shapes.shape[0];
    shape_init_matrix_points(&s, &m, &g_square.list);
    centre_pair();  // bolts up to x 1792 (56 units), y 256..6400 (8..200 units)
    shape_submit_matrix_points(&s);
    pass();
    EXPECT_EQ(s.result, kShapeHitWeapon1) << "the right bolt's corner";
    EXPECT_EQ(s.damage, 44);
    // The body: the ship inside the square, then off it.
    p_->x = 100 * 32, p_->y = 150 * 32;
    shape_submit_matrix_points(&s);
    pass();
    EXPECT_EQ(s.result & kShapeHitBody1, kShapeHitBody1);
    p_->x = 160 * 32;
    p_->hit_flags = 0;
    shape_submit_matrix_points(&s);
    pass();
    EXPECT_EQ(s.result & kShapeHitBody1, 0);
    // A polygon off the plane is skipped.
    m.t[2] = 10;
    p_->x = 100 * 32;
    shape_submit_matrix_points(&s);
    pass();
    EXPECT_EQ(s.result, 0);
}

class BeamTest : public CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        p_ = &player_in_play(1);
        p_->shot_level = 2;
        beam_up();
    }
    // The beam at full length over the ship: two halves of 1,280 either
    // side of x 0.
    void beam_up() {
        shape_buffer_reset();
        p_->special_gauge = 0;
        Ship1Beam& b = p_->ship1.beam;
        b.base = 4096;
        b.right = 1280, b.width = 2560;
        b.halves[0] = {nullptr, {kNoSlot, 0}, 36000, 0, 1280, 40096};
        b.halves[1] = {nullptr, {kNoSlot, 0}, 36000, 1280, 1280, 40096};
        b.top = 40096;
        b.covered = 36000;
    }
    // The first edge strip: five points over the left half, their centres at
    // x -1050 to -650, reaching from 4,096 to 30,000, without markers.
    EdgeStrip& strip_of_five() {
        EdgeStrip& strip = p_->ship1.beam.strips[0];
        strip.points = g_shapes.strip;
        strip.count = 5;
        for (i32 i = 0; i < 5; ++i)
            g_shapes.strip[i] = {4096, -1000 + i * 100, 100, 30000, 25904, nullptr, {kNoSlot, 0}};
        return strip;
    }
};

TEST_F(BeamTest, TheLowerOfTwoShapesCutsTheBeam) {
    for (const bool lower_first : {false, true}) {
        SCOPED_TRACE(lower_first);
        beam_up();
        CollisionShape* high;
        CollisionShape* low;
        if (lower_first) {
            low = &box(0, -2000, 10000, 4000, 2000);
            high = &box(1, -2000, 20000, 4000, 2000);
        } else {
            high = &box(0, -2000, 20000, 4000, 2000);
            low = &box(1, -2000, 10000, 4000, 2000);
        }
        effect_pool_stage_init();
        pass();
        const Ship1Beam& b = p_->ship1.beam;
        EXPECT_EQ(b.halves[0].tip, 10000);
        EXPECT_EQ(b.halves[1].length, 10000 - 4096);
        EXPECT_EQ(b.top, 10000);
        EXPECT_EQ(low->damage, 2 * (2 + 11)) << "both halves";
        EXPECT_EQ(high->damage, 0);
        EXPECT_EQ(p_->special_gauge, 2 * 154);
        const std::vector<EffectRecord*> markers = effects_of(kEffectHitMarker);
        ASSERT_EQ(markers.size(), 2u);
        EXPECT_EQ(markers[0]->position[0], -640);
        EXPECT_EQ(markers[1]->position[0], 640);
        EXPECT_EQ(markers[0]->position[1], 10000);
        EXPECT_EQ(p_->ship1.beam.sounds, kBeamSoundCutting);
    }
    // An armoured shape blocks: a spark, no damage, the blocked sound.
    beam_up();
    effect_pool_stage_init();
    CollisionShape& wall = box(0, 0, 15000, 4000, 2000, kShapeArmoured);
    pass();
    EXPECT_EQ(wall.damage, 0);
    EXPECT_EQ(p_->ship1.beam.halves[1].tip, 15000);
    EXPECT_EQ(p_->ship1.beam.halves[0].tip, 40096) << "the left half passes";
    EXPECT_EQ(effects_of(kEffectHitFlash2).size(), 1u);
    EXPECT_EQ(p_->ship1.beam.sounds, kBeamSoundBlocked);
    // One half blocked, the other damaging: only the blocked sound.
    beam_up();
    p_->ship1.beam.sounds = kBeamSoundCutting;
    box(0, 0, 15000, 4000, 2000, kShapeArmoured);
    CollisionShape& plain = box(1, -2000, 15000, 1000, 2000);
    pass();
    EXPECT_EQ(plain.damage, 13);
    EXPECT_EQ(p_->ship1.beam.sounds, kBeamSoundBlocked);
}

TEST_F(BeamTest, ThroughAPolygonInCoarseThenFineSteps) {
    // A diamond of radius 50 units about (100, 150): at x 120 its lower
    // edge is at y 120. The search starts at the bounding box's bottom (y
    // 100): coarse steps of 16 find y 132 inside, fine steps of 2 from 118
    // find the edge.
    const i16 r = 50, d = 2896;
    g_square.list.count = 1;
    g_square.vertices[0] = {0, i16(-r), 0, 0}, g_square.vertices[1] = {r, 0, 0, 0};
    g_square.vertices[2] = {0, r, 0, 0}, g_square.vertices[3] = {i16(-r), 0, 0, 0};
    g_square.edges[0] = {i16(-d), i16(-d), 0, 0}, g_square.edges[1] = {d, i16(-d), 0, 8};
    g_square.edges[2] = {d, d, 0, 8}, g_square.edges[3] = {i16(-d), d, 0, 16};
    g_square.list.polygons[0] = {4, g_square.vertices, 4, g_square.edges};
    Matrix& m = g_shapes.matrix;
    m = g_identity_matrix;
    m.t[0] = 100, m.t[1] = 150, m.t[2] = 0;
    Ship1Beam& b = p_->ship1.beam;
    b.base = 0;
    b.right = 4480, b.width = 2560;
    b.halves[0] = {nullptr, {kNoSlot, 0}, 40096, 4480 - 1280, 1280, 40096};
    b.halves[1] = {nullptr, {kNoSlot, 0}, 40096, 4480, 1280, 40096};
    b.top = 40096;
    collision_set_point_sizes(16, 2);
    CollisionShape& s = g_shapes.shape[0];
    shape_init_matrix_points(&s, &m, &g_square.list);
    shape_submit_matrix_points(&s);
    pass();
    collision_set_point_sizes(128, 16);
    EXPECT_EQ(b.halves[1].tip, 120 * 32) << "centre x 120";
    EXPECT_EQ(b.halves[0].tip, 120 * 32) << "centre x 80, as far from the corner";
    EXPECT_EQ(s.damage, 2 * (2 + 11));
}

TEST_F(BeamTest, StripPointsHitInRuns) {
    strip_of_five();
    // Over the left half and the strip.
    CollisionShape& s = box(0, -1280, 20000, 1080, 2000);
    effect_pool_stage_init();
    pass();
    EXPECT_EQ(s.damage, 13 + 5) << "the half's and one a point";
    EXPECT_EQ(s.result, kShapeHitWeapon1) << "the points' hits credit the shape";
    EXPECT_EQ(p_->special_gauge, 154 + 5 * 7);
    const std::vector<EffectRecord*> markers = effects_of(kEffectChainMarker);
    ASSERT_EQ(markers.size(), 2u) << "runs of three and two";
    EXPECT_EQ(markers[0]->position[0], -950) << "the run's mean centre";
    EXPECT_EQ(markers[1]->position[0], -700);
    EXPECT_EQ(markers[0]->position[1], 20000);
    // A frame without the shape: last frame's hits are gone.
    shape_buffer_reset();
    pass();
    EXPECT_EQ(s.damage, 13 + 5);
    EXPECT_EQ(p_->special_gauge, 154 + 5 * 7);
    // An armoured shape: one spark for the whole run.
    shape_buffer_reset();
    effect_pool_stage_init();
    for (i32 i = 0; i < 5; ++i) g_shapes.strip[i].tip = 30000;
    for (StripPoint& pt : g_shapes.strip) pt.marker = {0, 0};
    CollisionShape& a = box(1, -1280, 20000, 1080, 2000, kShapeArmoured);
    pass();
    EXPECT_EQ(a.damage, 0);
    EXPECT_EQ(a.result, kShapeHitWeapon1);
    const std::vector<EffectRecord*> sparks = effects_of(kEffectHitFlash2);
    ASSERT_EQ(sparks.size(), 2u) << "the halves' spark and the run's";
    for (const EffectRecord* e : sparks) {
        EXPECT_LE(std::abs(e->position[0] + 800), 2400) << "about the hits' x";
        EXPECT_LE(20000 - e->position[1], 1024) << "and y";
        EXPECT_GE(20000 - e->position[1], 0);
    }
    for (const StripPoint& pt : g_shapes.strip) EXPECT_EQ(pt.marker.slot, kNoSlot) << "no markers on armour";
}

// A run keeps the first of its markers that still lives and lets the others
// go; points that hit nothing let theirs go.
TEST_F(BeamTest, AStripRunKeepsItsFirstLiveMarker) {
    EdgeStrip& strip = strip_of_five();
    effect_pool_stage_init();
    box(0, -1280, 20000, 1080, 2000);
    pass();
    StripPoint* pts = g_shapes.strip;
    const ObjectHandle second_run = pts[3].marker;
    box(0, -1280, 20000, 1080, 2000);
    pass();
    ASSERT_EQ(effects_of(kEffectChainMarker).size(), 2u) << "each run moves its own marker";
    EXPECT_EQ(pts[3].marker.slot, second_run.slot);
    const ObjectHandle first = pts[0].marker;
    ASSERT_GE(first.slot, 0);
    // The run's first point now holds a dead handle, its second the live one;
    // the shape has moved off the last two points.
    pts[0].marker = {first.slot, u16(first.serial + 1)};
    pts[1].marker = first;
    pts[2].marker = first;
    box(0, -1280, 18000, 460, 2000);
    pass();
    EXPECT_EQ(pts[0].marker.slot, kNoSlot);
    EXPECT_EQ(pts[1].marker.slot, first.slot);
    EXPECT_EQ(pts[2].marker.slot, kNoSlot);
    EXPECT_EQ(pts[3].marker.slot, kNoSlot);
    EXPECT_EQ(pts[4].marker.slot, kNoSlot);
    const std::vector<EffectRecord*> markers = effects_of(kEffectChainMarker);
    ASSERT_EQ(markers.size(), 2u) << "moved, not made anew";
    EXPECT_EQ(markers[0]->position[1], 18000);
    // An armoured run lets only its own points' markers go.
    effect_pool_stage_init();
    strip_of_five();
    for (i32 frame = 0; frame < 2; ++frame) {
        box(0, -1280, 20000, 460, 2000, kShapeArmoured);
        box(1, -780, 25000, 180, 2000);
        pass();
    }
    EXPECT_EQ(effects_of(kEffectChainMarker).size(), 1u) << "the plain run's marker moved on";
    EXPECT_GE(pts[3].marker.slot, 0);
    // A strip of one point makes no marker.
    effect_pool_stage_init();
    strip_of_five();
    strip.count = 1;
    box(0, -1280, 20000, 1080, 2000);
    pass();
    EXPECT_TRUE(effects_of(kEffectChainMarker).empty());
    EXPECT_EQ(pts[0].tip, 20000);
    EXPECT_EQ(pts[1].tip, 30000) << "a point past the strip's count";
}

// Spheres cut each half where the circle's lower edge crosses the half's
// centre line; the beam reaches from its base to its top, both included.
TEST_F(BeamTest, ShapesCutTheBeamOnlyWithinItsReach) {
    struct Case {
        const char* what;
        i32 x, y, w, h;  // a box, or a sphere of radius w at (x, y) when h is 0
        i32 tip0, tip1;  // the halves' tips after the pass (40096: uncut)
    };
    // A radius of 2,048: at the left half's centre line (under the centre)
    // the circle's edge lies 2,048 below it, at the right half's (1,280 off)
    // 32 x sqrt(64^2 - 1,280^2 / 1,024) = 32 x 49 below.
    const Case cases[] = {
        {"a sphere over the left half", -640, 20000, 2048, 0, 20000 - 2048, 20000 - 32 * 49},
        {"a sphere whose square only reaches the right half", 640 + 2049 + 640, 20000, 2048, 0, 40096, 40096},
        {"a box on the top", -2000, 40096, 4000, 2000, 40096, 40096},
        {"a box above the top", -2000, 40097, 4000, 2000, 40096, 40096},
        {"a box ending at the base", -2000, 2096, 4000, 2000, 40096, 40096},
        {"a box over the base", -2000, 2096, 4000, 2001, 4096, 4096},
        {"a sphere over the base", -640, 6000, 2048, 0, 4096, 6000 - 32 * 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        beam_up();
        effect_pool_stage_init();
        CollisionShape& s = c.h ? box(0, c.x, c.y, c.w, c.h) : sphere(0, c.x, c.y, c.w);
        pass();
        const Ship1Beam& b = p_->ship1.beam;
        EXPECT_EQ(b.halves[0].tip, c.tip0);
        EXPECT_EQ(b.halves[1].tip, c.tip1);
        const bool hit = c.tip0 != 40096 || c.y == 40096;
        EXPECT_EQ(s.damage, hit ? 2 * 13 : 0);
    }
    // Strip points are cut where the circle's edge crosses their own centre
    // line: at x -850, 210 from the centre, 32 x sqrt(64^2 - 210^2 / 1,024).
    beam_up();
    strip_of_five();
    sphere(0, -640, 20000, 2048);
    pass();
    EXPECT_EQ(g_shapes.strip[2].tip, 20000 - 32 * 63);
    p_->ship1.beam.strips[0].points = nullptr;
    // A half already cut short by a shape keeps its cut; the other half
    // still reaches a higher shape.
    beam_up();
    CollisionShape& low = box(0, -1280, 10000, 1280, 1000);
    CollisionShape& high = box(1, -2000, 20000, 4000, 2000);
    pass();
    EXPECT_EQ(p_->ship1.beam.halves[0].tip, 10000);
    EXPECT_EQ(p_->ship1.beam.halves[1].tip, 20000);
    EXPECT_EQ(low.damage, 13);
    EXPECT_EQ(high.damage, 13);
    // A shape whose top reaches a short half's tip cuts it further.
    beam_up();
    box(0, -1280, 10000, 1280, 1000);
    CollisionShape& under = box(1, -1280, 8000, 1280, 2000);
    pass();
    EXPECT_EQ(p_->ship1.beam.halves[0].tip, 8000);
    EXPECT_EQ(under.damage, 13);
    // Strip points reach from their own base to their tip.
    beam_up();
    EdgeStrip& strip = p_->ship1.beam.strips[0];
    strip.points = g_shapes.strip;
    strip.count = 2;
    g_shapes.strip[0] = {4096, -1000, 100, 30000, 25904, nullptr, {kNoSlot, 0}};
    g_shapes.strip[1] = {4096, -900, 100, 20000, 15904, nullptr, {kNoSlot, 0}};
    CollisionShape& top = box(2, -1100, 30000, 100, 100, kShapeArmoured);
    pass();
    EXPECT_EQ(g_shapes.strip[0].hit.get(), &top);
    EXPECT_EQ(g_shapes.strip[1].hit.get(), nullptr);
    EXPECT_EQ(g_shapes.strip[0].tip, 30000);
}

TEST_F(CollisionTest, ContactDamageScoresNothing) {
    CollisionShape& dealer = box(0, 10000, 10000, 1000, 1000, kShapeDealsContact);
    CollisionShape& taker = box(1, 10500, 10500, 1000, 1000, kShapeTakesContact);
    CollisionShape& aside = box(2, 20000, 10000, 1000, 1000, kShapeTakesContact);
    pass();
    EXPECT_EQ(taker.result, kShapeHitContact);
    EXPECT_EQ(taker.damage, 10);
    EXPECT_EQ(aside.result, 0);
    EXPECT_EQ(dealer.flags & kShapeNoBodyTest, kShapeNoBodyTest);
    p_->score = 0;
    EXPECT_EQ(shape_award_score(&taker, 500), 0u);
    EXPECT_EQ(p_->score, 0u);
    taker.result |= kShapeHitWeapon1;
    EXPECT_EQ(shape_award_score(&taker, 500), 500u);
    EXPECT_EQ(p_->score, 500u);
    EXPECT_EQ(g_rank_state.pending, 500u);
    EXPECT_EQ(p_->special_gauge, 4096);
    // A point deals contact to a box it lies in (the box's low edges
    // excluded).
    shape_buffer_reset();
    CollisionShape& point = g_shapes.shape[3];
    point = {};
    point.type = kShapePoint;
    point.flags = kShapeDealsContact | kShapeNoBodyTest;
    point.contact_damage = 3;
    g_shapes.position[3] = {10500, 10000, 0};
    point.point.position = addr32(&g_shapes.position[3]);
    CollisionShape& target = box(1, 10000, 10000, 1000, 1000, kShapeTakesContact);
    shape_submit_simple(&point);
    pass();
    EXPECT_EQ(target.damage, 0) << "on the low edge";
    g_shapes.position[3].y = 11000;
    shape_submit_box(&target);
    shape_submit_simple(&point);
    pass();
    EXPECT_EQ(target.damage, 3) << "on the high edge";
}

TEST_F(CollisionTest, PointsAndChainsAgainstTheBody) {
    CollisionShape& point = g_shapes.shape[0];
    g_shapes.position[0] = {500, 500, 1024};
    point.type = kShapePoint;
    point.point.position = addr32(&g_shapes.position[0]);
    shape_submit_simple(&point);
    pass();
    EXPECT_EQ(point.result, kShapeHitBody1);
    g_shapes.position[0].z = -1023;
    shape_submit_simple(&point);
    pass();
    EXPECT_EQ(point.result, kShapeHitBody1);
    g_shapes.position[0].z = -1024;
    shape_submit_simple(&point);
    pass();
    EXPECT_EQ(point.result, 0) << "below -1,023";
    // A chain across the ship; one whose segments leave the plane is
    // skipped.
    CollisionShape& chain = g_shapes.shape[1];
    shape_init_type5(&chain, 12);
    chain.flags = 0;
    static i32 rows[3][3];
    const i32 pts[3][3] = {{-5000, 0, 0}, {5000, 0, 0}, {9000, 0, 0}};
    std::memcpy(rows, pts, sizeof pts);
    chain.chain.first = addr32(rows);
    chain.chain.first_segments = 2;
    shape_submit_simple(&chain);
    pass();
    EXPECT_EQ(chain.result, kShapeHitBody1);
    rows[1][2] = 32;
    shape_submit_simple(&chain);
    pass();
    EXPECT_EQ(chain.result, 0);
}

// While a special attack runs, points and the midpoints of chains report
// the blast they lie in: 16 times one plus its owner.
TEST_F(CollisionTest, PointsAndChainsAskTheSpecialBlasts) {
    CollisionShape& point = g_shapes.shape[0];
    g_shapes.position[0] = {40 * 256, 0, 2000};  // off the plane: no body test
    point.type = kShapePoint;
    point.point.position = addr32(&g_shapes.position[0]);
    // A chain of three points: the first two on the plane, apart from the
    // ship; the last at twice the eye's distance, so that the second pair's
    // midpoint is seen at half scale.
    CollisionShape& chain = g_shapes.shape[1];
    shape_init_type5(&chain, 12);
    chain.flags = 0;
    const i32 pts[3][3] = {
        {-60 * 256, 40 * 256, 0}, {-20 * 256, 40 * 256, 0}, {-20 * 256, 80 * 256, 2 * play_test::kEyeDistance * 32}};
    static i32 rows[3][3];
    std::memcpy(rows, pts, sizeof pts);
    chain.chain.first = addr32(rows);
    chain.chain.first_segments = 2;
    struct Case {
        u8 owner;  // g_special_owner
        i16 bx, by;
        u8 blast_owner;
        u8 point, chain;
        u8 chain_flags;
    };
    const Case cases[] = {
        {1, 40, 0, 0, 16, 0, 0},                  // on the point
        {1, -40, 40, 1, 0, 32, 0},                // on the first pair's midpoint
        {1, -10, 30, 0, 0, 16, 0},                // on the second pair's, (-20, 60) x 256 at half scale
        {1, 0, 10, 0, 0, 0, 0},                   // elsewhere
        {0, 40, 0, 0, 0, 0, 0},                   // no attack runs
        {1, -40, 40, 0, 0, 0, kShapeNoBodyTest},  // a chain with bit 6 is skipped
    };
    for (const Case& c : cases) {
        g_special_owner = c.owner;
        g_special_blasts.count = 0;
        const i16 centre[2] = {c.bx, c.by};
        special_blast_add_circle(centre, 10 * 10, 1, c.blast_owner);
        chain.flags = c.chain_flags;
        shape_submit_simple(&point);
        shape_submit_simple(&chain);
        pass();
        EXPECT_EQ(point.result, c.point) << c.bx << "," << c.by;
        EXPECT_EQ(chain.result, c.chain) << c.bx << "," << c.by;
    }
    g_special_owner = 0;
    g_special_blasts.count = 0;
}

TEST_F(CollisionTest, HomingShotsTakeTheNearestShapeInTheirCone) {
    p_ = &player_in_play(2);
    HomingShot& h = p_->ship2.shots[0];
    h.state = parked_shot;
    h.yaw = 1024;  // up the screen
    h.cone_offset = 512, h.cone_width = 1024;  // headings 512..1536
    CollisionShape& behind = box(0, -100, -9000, 200, 200);
    CollisionShape& far = box(1, -100, 20000, 200, 200);
    CollisionShape& near = box(2, 3000, 6000, 200, 200);
    box(3, 0, 7000, 200, 200, kShapeNoHoming);
    homing_retarget();
    EXPECT_EQ(h.target.get(), &near);
    EXPECT_EQ(h.aim[0], 3100);
    EXPECT_EQ(h.aim[1], 6100);
    (void)behind;
    (void)far;
    // The target left the buffer: lost for good.
    shape_buffer_reset();
    box(1, -100, 20000, 200, 200);
    homing_retarget();
    EXPECT_FALSE(h.target);
    EXPECT_EQ(h.flags & kHomingTargetLost, kHomingTargetLost);
    // Free aim: any direction, the nearest.
    h.flags = kHomingFreeAim;
    shape_buffer_reset();
    box(0, -100, -9000, 200, 200);
    box(1, -100, 20000, 200, 200);
    homing_retarget();
    EXPECT_EQ(h.target.get(), &g_shapes.shape[0]);
    // An empty buffer loses every target.
    shape_buffer_reset();
    homing_retarget();
    EXPECT_FALSE(h.target);
    EXPECT_EQ(h.flags & kHomingTargetLost, kHomingTargetLost);
}

}  // namespace
