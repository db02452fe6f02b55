/*
 * Exercises two pieces of code: a ribbon, which keeps recent points in a ring and draws them as a
 * strip of shaded quads, and keyframe tracks, which add up per-frame deltas into a node's rotation
 * and position. The ribbon tests create a ribbon, push points into it, draw into emptied ordering
 * tables and read the linked packets back. The keyframe tests lay out an animation byte by byte in
 * memory, initialise the tracks from it, then advance them and compare both the running values and
 * the node's local transform. A track has to be initialised before it is advanced, because each
 * step builds on the values already reached.
 */
#include <gtest/gtest.h>

#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/draw2d/keyframe.h"
#include "game/draw2d/ribbon.h"
#include "tests/game/draw2d/draw2d_fixture.h"

namespace {

using namespace draw2d_test;

// ---- Ribbons ---------------------------------------------------------------------

class Ribbons : public Draw2dTest {
protected:
    void SetUp() override {
        Draw2dTest::SetUp();
        start_tables();
    }
    void TearDown() override {
        ribbon_free(ribbon);
        Draw2dTest::TearDown();
    }
    // Replaces the fixture's ribbon, so a test may call it repeatedly, as the depth bias loop
    // does; the last one is freed in TearDown. The two colour sets differ so that a mix-up between
    // block 0 and block 1 shows.
    void make(i32 n, i32 bias = 0) {
        ribbon_free(ribbon);
        const RibbonColours c[2] = {{{200, 100, 0, 0}, {0, 0, 100, 0}}, {{10, 20, 30, 0}, {40, 50, 60, 0}}};
        ribbon = ribbon_create(n, 384, 4096, c, bias);
        ASSERT_NE(ribbon, nullptr);
    }
    // Points differ only in x and share one depth, so the ordering table entry and the direction
    // across the ribbon can be worked out by hand.
    i32 push(i32 i) {
        const i32 p[3] = {i * 320, 0, 1000 * 32};
        return ribbon_push(ribbon, p);
    }
    // Clearing first leaves only this draw's packets to count. The whole scene table is searched
    // because the entry depends on the depth and the bias.
    std::vector<u32> drawn() {
        clear_ordering_tables();
        ribbon_draw(ribbon);
        return all_linked(g_current_ot, kSceneOtSize);
    }
    Ribbon* ribbon = nullptr;
};

// These call ribbon_create directly, since make() insists on a non-null result.
TEST_F(Ribbons, FewerThanThreePointsGiveNull) {
    const RibbonColours c[2] = {};
    EXPECT_EQ(ribbon_create(2, 1, 1, c, 0), nullptr);
    EXPECT_EQ(ribbon_create(0, 1, 1, c, 0), nullptr);
}

TEST_F(Ribbons, CreationRampsWidthsAndColours) {
    make(8);
    const RibbonSegment* s = ribbon->segments.get();
    EXPECT_EQ(s[0].width, 384);
    // Widths ramp over the N - 1 = 7 gaps between points, in integer arithmetic: 384 + 3712 x 3 /
    // 7 = 1974.
    EXPECT_EQ(s[3].width, 384 + (4096 - 384) * 3 / 7);
    EXPECT_EQ(s[7].width, 4096);
    const PacketG4& first = s[0].block[0].quad;
    EXPECT_EQ(first.r, 200);
    EXPECT_EQ(first.code, 0x3A);
    // Colours ramp in sixths here, not sevenths as the widths do: 200 - 33 = 167.
    EXPECT_EQ(s[0].block[0].quad.rgb2.r, 200 - 200 / 6);  // c_1 closes quad 0
    EXPECT_EQ(s[6].block[0].quad.rgb3.b, 100);            // quad N - 2 ends on the end colour
    EXPECT_EQ(s[6].block[1].quad.rgb3.b, 60);
    EXPECT_EQ(word1(s[0].block[1].mode), 0xE1000420u);
    EXPECT_EQ(ribbon->tail, -1);
}

TEST_F(Ribbons, PushAndAdvance) {
    make(3);
    EXPECT_EQ(push(0), 0);
    EXPECT_EQ(ribbon->tail, 0);
    EXPECT_EQ(push(1), 0);
    EXPECT_EQ(push(2), 1);  // the head wrapped: a full ring, head = tail
    EXPECT_EQ(ribbon->head, ribbon->tail);
    EXPECT_EQ(push(3), 0);  // drops the oldest point
    EXPECT_EQ(ribbon->tail, 1);
    // The ring still holds three points after the overwrite, so the third call takes the last one
    // and reports it with 1.
    EXPECT_EQ(ribbon_advance_tail(ribbon), 0);
    EXPECT_EQ(ribbon_advance_tail(ribbon), 0);
    EXPECT_EQ(ribbon_advance_tail(ribbon), 1);
    EXPECT_EQ(ribbon->advance_count, 3);
}

TEST_F(Ribbons, DrawsOneQuadLessThanItsPoints) {
    make(6);
    EXPECT_TRUE(drawn().empty());  // new
    push(0);
    EXPECT_TRUE(drawn().empty());  // one point
    push(1);
    auto d = drawn();
    ASSERT_EQ(codes(d), (std::vector<u8>{0xE1, 0x3A}));  // two points: one quad
    EXPECT_EQ(chain(&g_current_ot[62]).size(), 2u);      // depth 250 / 4
    const auto* q = from32<PacketG4>(d[1]);
    // Moving along x: the offset (0, 384 x 176 / 250) >> 8 lies across it.
    EXPECT_EQ(q->xy0.x, q->xy1.x);
    // 384 x 176 / 250 is 270, and 270 >> 8 is 1. That offset is added for one edge and subtracted
    // for the other, giving 1 and -1; shifting -270 instead would give -2.
    EXPECT_EQ(q->xy0.y, 1);
    EXPECT_EQ(q->xy1.y, -1);
    for (i32 i = 2; i < 6; ++i) push(i);
    // Equal head and tail mean full, not empty: a new ribbon is told apart by its tail of -1. Six
    // points give five quads, each with a draw-mode packet and a quad packet.
    EXPECT_EQ(ribbon->head, ribbon->tail);  // a full ring of N points
    EXPECT_EQ(drawn().size(), 2u * 5u);
}

// Either bias carries the depth far outside the table, so the single quad has to be held to the
// first or last entry.
TEST_F(Ribbons, DepthBiasReachesTheEndsOfTheTable) {
    for (i32 bias : {-20000, 20000}) {
        make(4, bias);
        push(0);
        push(1);
        drawn();
        EXPECT_EQ(chain(&g_current_ot[bias < 0 ? 0 : 4095]).size(), 2u) << bias;
    }
}

TEST_F(Ribbons, APointBehindTheEyeDropsItsQuads) {
    make(5);
    push(0);
    push(1);
    const i32 behind[3] = {2 * 320, 0, -1000 * 32};
    ribbon_push(ribbon, behind);
    push(3);
    push(4);
    // Quads between points 4-3 and 1-0 stay; both that touch the failed point go.
    EXPECT_EQ(drawn().size(), 2u * 2u);
}

// ---- Keyframe tracks -----------------------------------------------------------------

struct Anim {
    // The table sits at the start and track data begins at byte 64, so a test can store the tracks
    // first and write their addresses into the table afterwards. All of a test's data has to fit
    // in the 192 bytes that remain.
    Arena<u8> mem{256};
    u32 at = 64;
    // Appends bytes; their address.
    u32 put(const std::vector<u8>& b) {
        const u32 a = addr32(mem.get() + at);
        std::memcpy(mem.get() + at, b.data(), b.size());
        // Rounds up to a multiple of four, so the next block starts aligned: 26 bytes would take
        // 28.
        at += u32(b.size() + 3) & ~3u;
        return a;
    }
    // Low byte first, the order in which the tracks are read.
    static std::vector<u8> words(const std::vector<u16>& w) {
        std::vector<u8> b;
        for (u16 x : w) b.push_back(u8(x)), b.push_back(u8(x >> 8));
        return b;
    }
    // Frame count and one animation.
    void table(u16 frames, u32 rotation, u32 position) {
        const u32 words32[3] = {frames, rotation, position};
        std::memcpy(mem.get(), words32, sizeof words32);
    }
};

TEST(KeyframeTracks, StepsStopAtTheLastFrame) {
    // Track words are not in value order: the header's start values come as second, first, an
    // unused 0, third, and so do the encoding 0 keys, with their frame count in place of the 0. In
    // encoding 2 the word 0x87F3 reads by nibbles as -8, 7, -1 and count 3, which lasts 3 + 1 = 4
    // frames.
    Anim a;
    // Rotation, encoding 2: key (3 + 1 frames; -8, 7, -1), then key (1 frame; 1, 1, 1).
    const u32 rot = a.put(Anim::words({2, 0, 200, 100, 0, 300, 0x87F3, 0x1110}));
    // Position, encoding 0: key (4 + 1 frames; first 5, second -3, third 2).
    const u32 pos = a.put(Anim::words({0, 0, 20, 10, 0, 30, u16(-3), 5, 4, 2}));
    a.table(6, rot, pos);
    KeyframeTracks t;
    keyframe_tracks_init(a.mem.get(), 0, &t);
    EXPECT_EQ(t.frame_count, 6);
    EXPECT_EQ(t.rotation.values[0], 100);
    EXPECT_EQ(t.rotation.values[1], 200);
    EXPECT_EQ(t.rotation.values[2], 300);
    CoordNode node{};
    EXPECT_EQ(keyframe_tracks_advance(&node, &t, 3), 0);
    EXPECT_EQ(t.rotation.values[0], 100 - 24);
    EXPECT_EQ(t.rotation.values[1], 200 + 21);
    EXPECT_EQ(t.rotation.values[2], 300 - 3);
    EXPECT_EQ(t.position.values[0], 10 + 15);
    // n past the end stops at frame 5: two frames, across the rotation's keys.
    EXPECT_EQ(keyframe_tracks_advance(&node, &t, 10), 0);
    EXPECT_EQ(t.frame, 5);
    // Four frames of -8 from the first key, then one of +1 from the second: 100 - 32 + 1 = 69.
    EXPECT_EQ(t.rotation.values[0], 100 - 32 + 1);
    EXPECT_EQ(t.rotation.values[2], 300 - 4 + 1);
    EXPECT_EQ(t.position.values[1], 20 - 15);
    EXPECT_EQ(t.position.values[2], 30 + 10);
    Matrix want;
    rot_matrix_zyx(t.rotation.values[2], t.rotation.values[1], t.rotation.values[0], &want);
    EXPECT_EQ(std::memcmp(node.local.m, want.m, sizeof want.m), 0);
    EXPECT_EQ(node.local.t[2], 40);
    const KeyframeTracks before = t;
    // The step that was cut short at the last frame still returned 0; a call made when already
    // there returns 31 and must leave the tracks untouched.
    EXPECT_EQ(keyframe_tracks_advance(&node, &t, 1), 31);
    EXPECT_EQ(std::memcmp(&before, &t, sizeof t), 0);
}

TEST(KeyframeTracks, ByteKeysAndUnknownEncodings) {
    Anim a;
    // Encoding 1: (1 + 1 frames; deltas byte 3 = -2, byte 2 = 3, byte 1 = -128).
    const u32 rot = a.put(Anim::words({1, 0, 0, 0, 0, 0, 0x8001, 0xFE03}));
    const u32 pos = a.put(Anim::words({9, 0, 7, 8, 0, 9}));  // unknown: held
    a.table(10, rot, pos);
    KeyframeTracks t;
    keyframe_tracks_init(a.mem.get(), 0, &t);
    CoordNode node{};
    keyframe_tracks_advance(&node, &t, 2);
    // Two frames of the signed byte deltas -2, 3 and -128.
    EXPECT_EQ(t.rotation.values[0], -4);
    EXPECT_EQ(t.rotation.values[1], 6);
    EXPECT_EQ(t.rotation.values[2], -256);
    keyframe_tracks_advance(&node, &t, 5);
    EXPECT_EQ(t.position.values[0], 8);
    EXPECT_EQ(t.position.values[1], 7);
    EXPECT_EQ(t.position.values[2], 9);
    // A held position still reaches the node, with its start values.
    EXPECT_EQ(node.local.t[0], 8);
}

// Counts past 32,767 frames: an animation of 50,000 frames whose first key
// runs 40,000 of them moves forward through the whole key, then takes the
// next one.
TEST(KeyframeTracks, KeysAndAnimationsLongerThan32767Frames) {
    Anim a;
    // Rotation, encoding 0: key (39999 + 1 frames; first +1), key (0 + 1 frames; first +100).
    const u32 rot = a.put(Anim::words({0, 0, 0, 0, 0, 0, 0, 1, 39999, 0, 0, 100, 0, 0}));
    const u32 pos = a.put(Anim::words({9, 0, 0, 0, 0, 0}));  // unknown: held
    a.table(50000, rot, pos);
    KeyframeTracks t;
    keyframe_tracks_init(a.mem.get(), 0, &t);
    EXPECT_EQ(t.frame_count, 50000);
    CoordNode node{};
    struct Step {
        i32 n;
        u16 frame;
        i16 value;
    };
    // The steps straddle the key change: frame 40000 is the last of the first key and 40001 the
    // first of the next, adding 100. Values wrap at 16 bits, so 39999 is stored as -25537, while
    // the frame number and the key's count have to be treated as unsigned.
    for (const Step& s : {Step{1, 1, 1}, Step{39998, 39999, i16(39999)}, Step{1, 40000, i16(40000)},
                          Step{1, 40001, i16(40100)}}) {
        EXPECT_EQ(keyframe_tracks_advance(&node, &t, s.n), 0) << s.frame;
        EXPECT_EQ(t.frame, s.frame);
        EXPECT_EQ(t.rotation.values[0], s.value) << s.frame;
    }
}

}  // namespace
