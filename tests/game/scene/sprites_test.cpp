// The sprite types: depth limits and depth scaling, the flare's quarters,
// the streak's direction, the fogged colour, the plate's fan and the other
// buffer left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include "game/render/fog.h"
#include "game/scene/effects/fx_sprites.h"
#include "tests/game/scene/effects_fixture.h"

namespace {

using namespace fx_test;

struct Owner {
    LongVector position;
    LongVector tail;
    i32 size;
    i16 half_size;
    u32 colors[2];
    TextureRect rects[4];
    Ptr32<const TextureRect> texture;
    i32 bias;
    i16 rotation[9];
    u32 flags;
};

class Sprites : public FxTest {
protected:
    Owner* owner(i32 z, i32 size) {
        Owner* o = alloc<Owner>();
        o->position = at(0, 0, z);
        o->size = size;
        o->colors[0] = 0x2E102030u;
        o->colors[1] = 0x2E405060u;
        for (u16 k = 0; k < 4; ++k) o->rects[k] = {0x1A, 0x5030, u16(8 + k), 139, 40, 155};
        o->texture = o->rects;
        return o;
    }
    FxBillboardWork* billboard(Owner* o, FxType type, u16 scale_by_depth, bool biased) {
        auto* w = work_of<FxBillboardWork>(type);
        w->position = &o->position;
        w->size = &o->size;
        w->colors = o->colors;
        w->texture = &o->texture;
        w->scale_by_depth = scale_by_depth;
        if (biased) w->depth_bias = &o->bias;
        EXPECT_EQ(fx_quad_init(w), 1u);
        return w;
    }
};

// Depth 176 at z 704 and 352 at z 1408; the bias moves the depth that is
// tested and sorted, the size is scaled by the depth before it.
TEST_F(Sprites, DepthLimitsAndDepthScaling) {
    struct Case {
        i32 z;
        u16 scale_by_depth;
        i32 biased;  // 0: no bias
        i32 size;    // on screen
        i32 entry;   // -1: nothing drawn
    };
    const Case cases[] = {
        {704, 1, 0, 1000, 44},  {1408, 1, 0, 500, 88},   {1408, 0, 0, 1000, 88},
        {704, 1, 16382, 1000, 4095}, {704, 0, 16383, 0, -1}, {1408, 1, 1, 500, 0},
        {704, 0, -3, 0, -1},    {16383 * 4, 0, 0, 0, -1}, {16382 * 4, 0, 0, 1000, 4095},
    };
    for (const Case& c : cases) {
        clear_table();
        Owner* o = owner(c.z, 1000);
        auto* w = billboard(o, kFxBillboard, c.scale_by_depth, c.biased != 0);
        o->bias = c.biased - c.z / 4;
        fx_billboard_draw(w);
        const std::vector<Linked> l = linked();
        if (c.entry < 0) {
            EXPECT_TRUE(l.empty()) << c.z << " " << c.biased;
            continue;
        }
        ASSERT_EQ(l, (std::vector<Linked>{{c.entry, addr32(&w->quads[0])}})) << c.z << " " << c.biased;
        const ScreenXY p = project(0, 0, c.z).xy;
        EXPECT_EQ(w->quads[0].xy0, (ScreenXY{i16(p.x - c.size), i16(p.y - c.size)})) << c.z;
        EXPECT_EQ(w->quads[0].xy3, (ScreenXY{i16(p.x + c.size), i16(p.y + c.size)})) << c.z;
    }
}

// Texture (u0, v0), (u1, v0), (u0, v1), (u1, v1); the colour's RGB under
// the code; only the current buffer's packet is written.
TEST_F(Sprites, BillboardWritesOnlyTheCurrentBuffer) {
    Owner* o = owner(704, 10);
    auto* w = billboard(o, kFxBillboard, 0, false);
    g_packet_buffer_index = 1;
    fx_billboard_draw(w);
    const PacketFT4 kept = w->quads[0];
    EXPECT_EQ(kept.code, 0x2E);
    EXPECT_EQ(word_at(&w->quads[1], 4), 0x2E405060u);
    EXPECT_TRUE(w->quads[1].uv0.u == 8 && w->quads[1].uv0.v == 139 && w->quads[1].uv1.u == 40 &&
                w->quads[1].uv2.v == 155 && w->quads[1].uv3.u == 40 && w->quads[1].uv3.v == 155);
    EXPECT_EQ(w->quads[1].tpage, 0x1A);
    EXPECT_EQ(w->quads[1].clut, 0x5030);
    EXPECT_EQ(std::memcmp(&kept, &w->quads[0], sizeof kept), 0);
}

TEST_F(Sprites, FlareQuarters) {
    Owner* o = owner(704, 10);
    auto* w = work_of<FxFlareWork>(kFxFlare);
    const Ptr32<const TextureRect> table = o->rects;
    w->position = &o->position;
    w->size = &o->size;
    w->colors = o->colors;
    w->texture_table = make(table);
    EXPECT_EQ(fx_flare_init(w), 1u);
    fx_flare_draw(w);
    const ScreenXY c = project(0, 0, 704).xy;
    std::vector<u32> expected;
    for (int k = 3; k >= 0; --k) expected.push_back(addr32(&w->quads[2 * k]));
    EXPECT_EQ(at_entry(44), expected) << "quarters in order, the last at the head";
    for (int k = 0; k < 4; ++k) {
        const PacketFT4& q = w->quads[2 * k];
        const i16 x0 = i16(c.x + (k & 1 ? 0 : -10)), y0 = i16(c.y + (k & 2 ? 0 : -10));
        EXPECT_EQ(q.xy0, (ScreenXY{x0, y0})) << k;
        EXPECT_EQ(q.xy3, (ScreenXY{i16(x0 + 10), i16(y0 + 10)})) << k;
        EXPECT_EQ(q.uv0.u, 8 + k) << "rect " << k;
    }
}

// A unit s of 10: 60 pixels along the direction from the tail to the head,
// 40 across, around the head.
TEST_F(Sprites, StreakLiesAlongTheScreenDirection) {
    struct Case {
        i32 tail_x, tail_y;  // view offsets from the head
        ScreenXY corner0;    // vertex 0 from the head
    };
    const Case cases[] = {{0, 0, {-30, -20}}, {-100, 0, {-30, -20}}, {0, -100, {20, -30}}, {100, 0, {30, 20}}};
    for (const Case& c : cases) {
        Owner* o = owner(704, 10);
        o->tail = at(c.tail_x, c.tail_y, 704);
        auto* w = work_of<FxStreakWork>(kFxStreak);
        w->head = &o->position;
        w->tail = &o->tail;
        w->size = &o->size;
        w->colors = o->colors;
        w->texture = &o->texture;
        EXPECT_EQ(fx_quad_init(w), 1u);
        fx_streak_draw(w);
        const ScreenXY head = project(0, 0, 704).xy;
        EXPECT_EQ(w->quads[0].xy0, (ScreenXY{i16(head.x + c.corner0.x), i16(head.y + c.corner0.y)}))
            << c.tail_x << " " << c.tail_y;
        EXPECT_EQ(w->quads[0].xy3, (ScreenXY{i16(head.x - c.corner0.x), i16(head.y - c.corner0.y)}));
    }
}

// Fog factor 0 keeps the colour, 4096 gives the far colour; the factor is
// read at the biased depth.
TEST_F(Sprites, FoggedBillboardColour) {
    u16 saved[kFogTableSize];
    std::copy(g_fog_table, g_fog_table + kFogTableSize, saved);
    set_far_color(200, 100, 50);
    struct Case {
        u16 factor;
        u32 rgb;
    };
    for (const Case c : {Case{0, 0x405060u}, Case{4096, 0x3264C8u}, Case{2048, 0x395A94u}}) {
        std::fill(g_fog_table, g_fog_table + kFogTableSize, u16(0));
        g_fog_table[(176 + 500) >> 4] = c.factor;
        Owner* o = owner(704, 10);
        auto* w = billboard(o, kFxBillboardFog, 0, true);
        o->bias = 500;
        g_packet_buffer_index = 1;
        fx_billboard_fog_draw(w);
        EXPECT_EQ(word_at(&w->quads[1], 4), 0x2E000000u | c.rgb) << c.factor;
    }
    std::copy(saved, saved + kFogTableSize, g_fog_table);
}

// Four triangles fanned around the centre, linked in order at the centre's
// entry; a corner that fails to project leaves the plate out. With
// FX_FLAG_WORLD the world eye (offset 100 units left) places it.
TEST_F(Sprites, PlateFan) {
    g_world_eye_matrix.t[0] = -100;
    struct Case {
        i16 half;
        u32 flags;
    };
    for (const Case c : {Case{100, 0}, Case{20000, 0}, Case{100, FX_FLAG_WORLD}}) {
        const i16 half = c.half;
        const i32 x = c.flags ? -100 : 0;
        clear_table();
        Owner* o = owner(1000, 0);
        o->half_size = half;
        o->flags = c.flags;
        const i16 identity[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
        std::copy(identity, identity + 9, o->rotation);
        auto* w = work_of<FxPlateWork>(kFxPlate);
        w->position = &o->position;
        w->half_size = &o->half_size;
        w->colors = o->colors;
        w->texture = &o->texture;
        w->rotation = o->rotation;
        w->flags = &o->flags;
        ASSERT_EQ(fx_plate_init(w), 1u);
        fx_plate_draw(w);
        auto* triangles = reinterpret_cast<PacketFT3*>(w->block.get());
        if (half == 20000) {
            EXPECT_TRUE(linked().empty());
            continue;
        }
        EXPECT_EQ(at_entry(62), (std::vector<u32>{addr32(&triangles[3]), addr32(&triangles[2]),
                                                  addr32(&triangles[1]), addr32(&triangles[0])}));
        const ScreenXY corner[4] = {project(x - 100, -100, 1000).xy, project(x + 100, -100, 1000).xy,
                                    project(x - 100, 100, 1000).xy, project(x + 100, 100, 1000).xy};
        const int other[4] = {2, 0, 3, 1};
        for (int k = 0; k < 4; ++k) {
            const PacketFT3& t = triangles[k];
            EXPECT_EQ(t.code, 0x26);
            EXPECT_EQ(t.xy0, project(x, 0, 1000).xy);
            EXPECT_EQ(t.xy1, corner[k]) << k;
            EXPECT_EQ(t.xy2, corner[other[k]]) << k;
            EXPECT_TRUE(t.uv0.u == 23 && t.uv0.v == 146) << "the rect's centre";
        }
        EXPECT_TRUE(triangles[0].uv1.u == 8 && triangles[0].uv1.v == 139 && triangles[0].uv2.u == 40 &&
                    triangles[0].uv2.v == 139);
    }
}

}  // namespace
