#include <gtest/gtest.h>

#include "game/render/rotation.h"
#include "game/draw2d/anim_sprite.h"
#include "game/draw2d/trail.h"
#include "tests/game/draw2d/draw2d_fixture.h"
#include "tests/game/draw2d/fakes.h"

namespace {

using namespace draw2d_test;

constexpr i32 kN = 4;

class Trails : public Draw2dTest {
protected:
    void SetUp() override {
        Draw2dTest::SetUp();
        start_tables();
        g_segment_tests.clear();
        g_segment_result = 0;
        saved_hooks = g_trail_hooks;
        g_trail_hooks.segment_hits_player = fake_segment_hits_player;
        for (i32 j = 0; j < kN; ++j) textures[j] = texture.get() + j;
        // Six distinct words: u0v0, CLUT, u1v1, page, u2v2, u3v3.
        for (i32 j = 0; j < kN; ++j)
            texture[j] = {u16(0x0100 + j), u16(0x7000 + j), u16(0x0302 + j), u16(0x1B0 + j), u16(0x0504 + j),
                          u16(0x0706 + j)};
    }
    void TearDown() override {
        g_trail_hooks = saved_hooks;
        Draw2dTest::TearDown();
    }
    TrailHooks saved_hooks{};
    void init(i32 n) {
        const TrailStyle style{200, 100, 50, 200, 20, 10, 5, 40, n};
        trail_init(&trail, &style, textures, points.get(), quads.get());
    }
    void push(i16 x, i16 y, i16 z) {
        const i16 p[3] = {x, y, z};
        trail_push(&trail, p);
    }
    Trail trail{};
    Arena<ShortVector> points{kN + 1};
    Arena<PacketFT4> quads{2 * kN};
    Arena<TrailTexture> texture{kN};
    Ptr32<const TrailTexture> textures[kN];
};

TEST_F(Trails, InitRampsWidthsAndColours) {
    init(kN);
    EXPECT_EQ(points[0].pad, 200);  // head width
    EXPECT_EQ(points[3].pad, 40 + 160 / 4);
    EXPECT_EQ(quads[0].r, 200);  // packet 0: the head colour
    EXPECT_EQ(quads[3].r, 20);   // packet N - 1: the tail colour
    EXPECT_EQ(quads[kN + 1].g, 10 + 90 * 2 / 3);
    // Segment 2's texture words in the packet's order, in both buffers.
    for (const PacketFT4* q : {&quads[2], &quads[kN + 2]}) {
        auto uv = [](PacketUV t) { return std::pair<int, int>(t.u, t.v); };
        EXPECT_EQ(uv(q->uv0), std::make_pair(2, 1));
        EXPECT_EQ(q->clut, 0x7002);
        EXPECT_EQ(uv(q->uv1), std::make_pair(4, 3));
        EXPECT_EQ(q->tpage, 0x1B2);
        EXPECT_EQ(uv(q->uv2), std::make_pair(6, 5));
        EXPECT_EQ(uv(q->uv3), std::make_pair(8, 7));
    }
    // One segment: the colour step would divide by zero; the head colour.
    init(1);
    EXPECT_EQ(quads[0].r, 200);
    EXPECT_EQ(quads[1].r, 200);
}

TEST_F(Trails, OnePushDrawsNothingAndTestsTheHeadOnly) {
    init(kN);
    push(1, 2, 1000);
    EXPECT_EQ(trail.segment_count, 0);
    trail_draw(&trail);
    EXPECT_TRUE(all_linked(g_current_ot, kSceneOtSize).empty());
    EXPECT_EQ(trail_hit_test(&trail, 5), 0);
    ASSERT_EQ(g_segment_tests.size(), 1u);
    EXPECT_EQ(g_segment_tests[0].first, (LongVector{32, 64, 32000}));
    EXPECT_EQ(g_segment_tests[0].second, g_segment_tests[0].first);
}

TEST_F(Trails, ConvertedPushesShiftWorldPositions) {
    init(kN);
    const i32 world[3] = {100 * 32 + 31, -65, -32001};
    trail_push_converted(&trail, world);
    const ShortVector& p = points[trail.head];
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, -3);  // an arithmetic shift, not a division
    EXPECT_EQ(p.z, -1001);
    EXPECT_EQ(p.pad, points[1].pad) << "the width word stays";
}

TEST_F(Trails, HitTestWalksTheNewestSegments) {
    init(kN);
    for (i16 i = 0; i < 7; ++i) push(i, 0, 1000);  // wraps the ring; count stops at N
    EXPECT_EQ(trail.segment_count, kN);
    EXPECT_EQ(trail_hit_test(&trail, 2), 0);
    ASSERT_EQ(g_segment_tests.size(), 3u);
    EXPECT_EQ(g_segment_tests[1].first.x, 6 * 32);
    EXPECT_EQ(g_segment_tests[1].second.x, 5 * 32);
    EXPECT_EQ(g_segment_tests[2].second.x, 4 * 32);
    g_segment_tests.clear();
    EXPECT_EQ(trail_hit_test(&trail, 99), 0);
    EXPECT_EQ(g_segment_tests.size(), 1u + kN);
    EXPECT_EQ(g_segment_tests.back().second.x, 2 * 32);
    g_segment_tests.clear();
    g_segment_result = 4;
    EXPECT_EQ(trail_hit_test(&trail, 99), 4);
    EXPECT_EQ(g_segment_tests.size(), 1u);
}

TEST_F(Trails, DrawsAStripAcrossItsDirection) {
    init(kN);
    for (i16 i = 0; i <= kN; ++i) push(i16(100 * i), 0, 1000);
    trail_draw(&trail);
    // Four quads at entry (1000 + 1000) >> 5.
    EXPECT_EQ(chain(&g_current_ot[62]).size(), 4u);
    // Moving along +x: the half-width 200 x 1408 / 1000 >> 15 of 4096 lies along y.
    const PacketFT4* q = trail.quads[g_packet_buffer_index].get();
    const i16 x0 = i16(400 * 176 / 1000);
    EXPECT_EQ(q[0].xy0, (ScreenXY{x0, 35}));
    EXPECT_EQ(q[0].xy1, (ScreenXY{x0, -35}));
    EXPECT_EQ(q[0].xy2.y, 35);  // the joint: point 1 with the same width
    EXPECT_EQ(q[1].xy0, q[0].xy2);
}

TEST_F(Trails, AFailedPointStopsTheStrip) {
    struct Case {
        i32 failing_age;
        size_t linked;
    };
    // Ages 0-2 are projected together and share one flag word.
    for (const Case c : {Case{3, 2}, Case{1, 0}, Case{4, 3}}) {
        init(kN);
        for (i32 i = kN; i >= 0; --i) push(i16(10 * i), 0, i == c.failing_age ? -500 : 1000);
        clear_ordering_tables();
        const u32 flag = trail_draw(&trail);
        EXPECT_EQ(all_linked(g_current_ot, kSceneOtSize).size(), c.linked) << c.failing_age;
        EXPECT_LT(i32(flag), 0) << c.failing_age;  // the last point examined failed
    }
}

TEST_F(Draw2dTest, SparkBurstReturnsOverItsDuration) {
    start_tables();
    static const u32 colours[3] = {0x68FFFFFF, 0x68808080, 0x68101010};
    SparkStyle style{};
    style.colours = colours;
    style.speed_base = 400;
    style.angle_a_base = 0;
    style.angle_b_base = 1024;
    style.count = 4;
    style.duration = 3;  // every range 0: guarded, the draws are still taken
    Arena<SparkBurst> burst;
    Arena<SparkParticle> particles(4);
    const i32 world[3] = {0, 0, 1000 * 32};
    const u16 angles[2] = {0, 0};
    spark_burst_init(burst.get(), particles.get(), &style, world, angles);
    EXPECT_EQ(particles[0].velocity[0], 400);  // sin(1024) x cos(0) x speed
    EXPECT_EQ(particles[0].velocity[2], 0);
    std::vector<i32> results;
    for (int f = 0; f < 5; ++f) {
        clear_ordering_tables();
        results.push_back(spark_burst_step(burst.get(), particles.get()));
        const auto dots = all_linked(g_current_ot, kSceneOtSize);
        if (f < 3) {
            ASSERT_EQ(dots.size(), 4u);
            EXPECT_EQ(word1(from32<void>(dots[0])), colours[f]);
        } else {
            EXPECT_TRUE(dots.empty());
        }
    }
    EXPECT_EQ(results, (std::vector<i32>{0, 0, 1, -1, -1}));
}

// Each spark flies out along its angles (vertical angle A: z by its sine,
// the horizontal part by its cosine; horizontal angle B: x by its sine, y by
// its cosine) and eases out along sin(frame x 1024 / duration); its dot goes
// in at a quarter of its depth.
TEST_F(Draw2dTest, SparksFlyAlongTheirAnglesAndEaseOut) {
    start_tables();
    static const u32 colours[4] = {0x68FFFFFF, 0x68C0C0C0, 0x68808080, 0x68404040};
    SparkStyle style{};
    style.colours = colours;
    style.speed_base = 3000;
    style.angle_a_base = 300;
    style.angle_b_base = 2700;  // x and y both negative
    style.count = 1;
    style.duration = 3;
    Arena<SparkBurst> burst;
    Arena<SparkParticle> particle(1);
    const i32 world[3] = {-325, -20 * 32, 900 * 32};  // the centre: (-11, -20, 900)
    const u16 angles[2] = {100, 50};  // B, A
    spark_burst_init(burst.get(), particle.get(), &style, world, angles);
    auto sin12 = [](i32 a) { return i32(g_sincos_table[a].sin); };
    auto cos12 = [](i32 a) { return i32(g_sincos_table[a].cos); };
    const i32 a = 350, b = 2800;
    const i32 h = (cos12(a) * 3000) >> 12;
    EXPECT_EQ(particle[0].velocity[0], (sin12(b) * h) >> 12);
    EXPECT_EQ(particle[0].velocity[1], (cos12(b) * h) >> 12);
    EXPECT_EQ(particle[0].velocity[2], (sin12(a) * 3000) >> 12);
    ASSERT_NE(particle[0].velocity[0], particle[0].velocity[1]);

    for (u32 frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        g_packet_buffer_index = frame & 1;
        clear_ordering_tables();
        spark_burst_step(burst.get(), particle.get());
        const i32 f = sin12(i32(frame) * 1024 / 3);
        ShortVector at{i16(-11 + ((particle[0].velocity[0] * f) >> 12)), i16(-20 + ((particle[0].velocity[1] * f) >> 12)),
                       i16(900 + ((particle[0].velocity[2] * f) >> 12)), 0};
        ScreenXY xy;
        i32 cue = 0;
        u32 flag = 0;
        const i32 depth = project_vertex(&at, &xy, &cue, &flag);
        const PacketTile1& dot = particle[0].dot[frame & 1];
        EXPECT_EQ(dot.xy, xy);
        EXPECT_EQ(word1(&dot), colours[frame - 1]);
        EXPECT_EQ(chain(&g_current_ot[depth / 4]), (std::vector<u32>{addr32(&dot)}));
    }
    g_packet_buffer_index = 0;
}

// ---- Animated sprites ---------------------------------------------------------

AnimScriptEntry frame_entry(u16 clut, i16 duration) {
    return {{i16(clut), 0x1B, 0x1008, 0x3020, 0x00FC, duration}};  // (8, 16)-(32, 48), offset (-4, 0)
}
AnimScriptEntry opcode(i16 op, i16 operand) { return {{operand, op, 0, 0, 0, 0}}; }

class AnimSprites : public Draw2dTest {
protected:
    void SetUp() override {
        Draw2dTest::SetUp();
        start_tables();
    }
    // Steps until the script ends; the CLUT shown at each step.
    std::vector<u16> play(const std::vector<AnimScriptEntry>& script, int limit = 40) {
        entries.assign(script.begin(), script.end());
        Arena<AnimScriptEntry> copy(entries.size());
        std::memcpy(copy.get(), entries.data(), entries.size() * sizeof(AnimScriptEntry));
        anim_sprite_init(sprite.get(), copy.get());
        std::vector<u16> shown;
        const i16 at[2] = {0, 0};
        for (int i = 0; i < limit; ++i) {
            g_packet_buffer_index ^= 1;  // as the frames do
            last = sprite_anim_step(sprite.get(), at, 10, 4096, 0);
            if (last != 0) break;
            last_buffer = g_packet_buffer_index;
            shown.push_back(sprite->quads[last_buffer].clut);
        }
        return shown;
    }
    std::vector<AnimScriptEntry> entries;
    Arena<AnimSprite> sprite;
    i32 last = 0;
    u32 last_buffer = 0;
};

TEST_F(AnimSprites, RepeatOpcodesPlayTheEnclosedFramesOperandTimes) {
    const auto shown = play({frame_entry(1, 0), opcode(kAnimSetLoop, 3), frame_entry(2, 1), opcode(kAnimLoop, -1),
                             frame_entry(3, 0), opcode(0, 0)});
    EXPECT_EQ(shown, (std::vector<u16>{1, 2, 2, 2, 2, 2, 2, 3}));  // duration 1 shows two steps
    EXPECT_EQ(last, 1);
}

TEST_F(AnimSprites, JumpsAndEnds) {
    // -2 jumps by its operand; opcodes 0, -1 and unknown ones end the script.
    for (i16 end : {i16(0), i16(-1), i16(-9)}) {
        const auto shown = play({frame_entry(1, 0), opcode(kAnimJump, 2), frame_entry(2, 0), frame_entry(3, 0),
                                 opcode(end, 0)});
        EXPECT_EQ(shown, (std::vector<u16>{1, 3})) << end;
        EXPECT_EQ(last, 1);
        EXPECT_EQ(sprite->quads[last_buffer].clut, 3);  // the packet keeps its last frame
    }
    // A jump onto itself never shows a frame: counted as ended, not a hang.
    play({opcode(kAnimJump, 0)});
    EXPECT_EQ(last, 1);
}

TEST_F(AnimSprites, FramesSetTexelsAndCornersAndReachTheOtherBuffer) {
    entries = {frame_entry(5, 3), opcode(0, 0)};
    Arena<AnimScriptEntry> copy(2);
    std::memcpy(copy.get(), entries.data(), sizeof(AnimScriptEntry) * 2);
    anim_sprite_init(sprite.get(), copy.get());
    g_packet_buffer_index = 0;
    const i16 at[2] = {100, 50};
    ASSERT_EQ(sprite_anim_step(sprite.get(), at, 10, 4096, 0), 0);
    const PacketFT4& q = sprite->quads[0];
    EXPECT_EQ(q.uv0.u, 8);
    EXPECT_EQ(q.uv0.v, 16);
    EXPECT_EQ(q.uv3.u, 32);
    EXPECT_EQ(q.uv3.v, 48);
    EXPECT_EQ(q.xy0, (ScreenXY{96, 50}));
    EXPECT_EQ(q.xy3, (ScreenXY{120, 82}));
    EXPECT_EQ(chain(&g_current_ot[10]).size(), 1u);
    g_packet_buffer_index = 1;
    ASSERT_EQ(sprite_anim_step(sprite.get(), at, 0, 8192, 0), 0);  // entry 0: not linked
    EXPECT_EQ(sprite->quads[1].clut, 5);
    EXPECT_EQ(sprite->quads[1].xy3, (ScreenXY{140, 114}));  // scale 2
    // A quarter turn (16384 >> 4 = 1024): the box turns about the position.
    const i32 r = sprite_anim_step(sprite.get(), at, 10, 4096, 16384);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(sprite->quads[1].xy0, (ScreenXY{100, 54}));
    g_packet_buffer_index = 0;
}

// For sprites drawn with their own geometry: the quad init fills both
// buffers from the first frame; the advance steps the script like a draw
// but places and links nothing.
TEST_F(AnimSprites, QuadInitAndAdvanceLeaveThePlacingToTheCaller) {
    entries = {frame_entry(5, 1), frame_entry(6, 0), opcode(0, 0)};
    Arena<AnimScriptEntry> copy(3);
    std::memcpy(copy.get(), entries.data(), sizeof(AnimScriptEntry) * 3);
    anim_sprite_init(sprite.get(), copy.get());
    sprite_quad_init(sprite.get());
    for (const PacketFT4& q : sprite->quads) {
        EXPECT_EQ(q.clut, 5);
        EXPECT_EQ(q.uv3.u, 32);
    }
    std::vector<u16> shown;
    for (u32 f = 0; f < 4; ++f) {
        g_packet_buffer_index = f & 1;
        if (sprite_anim_advance(sprite.get())) break;
        shown.push_back(sprite->quads[g_packet_buffer_index].clut);
    }
    EXPECT_EQ(shown, (std::vector<u16>{5, 5, 6}));
    EXPECT_TRUE(all_linked(g_current_ot, kSceneOtSize).empty());
    g_packet_buffer_index = 0;
}

// With a corner table, rotation r takes entry r - 1 scaled by s >> 20;
// rotation 0 or below takes entry 0, and the frames leave the corners alone.
TEST_F(AnimSprites, CornerTableGivesTheCorners) {
    entries = {frame_entry(5, 30), opcode(0, 0)};
    Arena<AnimScriptEntry> copy(2);
    std::memcpy(copy.get(), entries.data(), sizeof(AnimScriptEntry) * 2);
    Arena<AnimCorners> table(2);
    table[0] = {{{-32, -64}, {96, -128}, {-160, 192}, {224, 256}}};
    table[1] = {{{-160, -320}, {480, -640}, {-800, 960}, {1120, 1280}}};
    anim_sprite_init(sprite.get(), copy.get());
    sprite->flags = kAnimCornerTable;
    sprite->corners = table.get();
    const i16 at[2] = {100, 50};
    struct Case {
        i16 rotation;
        u16 scale;  // 0x8000: corners / 32; 0x4000: / 64, rounding down
        ScreenXY xy[4];
    } cases[] = {
        {2, 0x8000, {{95, 40}, {115, 30}, {75, 80}, {135, 90}}},
        {2, 0x4000, {{97, 45}, {107, 40}, {87, 65}, {117, 70}}},
        {1, 0x8000, {{99, 48}, {103, 46}, {95, 56}, {107, 58}}},
        {0, 0x8000, {{99, 48}, {103, 46}, {95, 56}, {107, 58}}},
        {-3, 0x8000, {{99, 48}, {103, 46}, {95, 56}, {107, 58}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(sprite_anim_step(sprite.get(), at, 10, c.scale, c.rotation), 0) << c.rotation;
        const PacketFT4& q = sprite->quads[g_packet_buffer_index & 1];
        const ScreenXY got[4] = {q.xy0, q.xy1, q.xy2, q.xy3};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], c.xy[k]) << c.rotation << " " << c.scale << " corner " << k;
    }
    EXPECT_EQ(sprite->corners.get(), table.get()) << "the frame did not write over the table pointer";
}

TEST_F(AnimSprites, CullsOffScreenSprites) {
    entries = {frame_entry(5, 30), opcode(0, 0)};
    Arena<AnimScriptEntry> copy(2);
    std::memcpy(copy.get(), entries.data(), sizeof(AnimScriptEntry) * 2);
    anim_sprite_init(sprite.get(), copy.get());
    sprite->flags = kAnimCull;
    const i16 off[2] = {200, 0}, on[2] = {150, 0};
    EXPECT_EQ(sprite_anim_step(sprite.get(), off, 10, 4096, 0), 2);
    EXPECT_EQ(sprite_anim_step(sprite.get(), on, 10, 4096, 0), 0);
    EXPECT_EQ(sprite_anim_step(sprite.get(), off, 10, 4096, 100), 2);
    EXPECT_EQ(chain(&g_current_ot[10]).size(), 1u);
}

}  // namespace
