// The ring types: the segment walk of the plane and tiered rings (closing,
// failed segments and centres), the tiered ring's forms and colour slots,
// and the glow ring's layouts, radius units, depth limits and chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include "game/render/rotation.h"
#include "game/scene/effects/fx_rings.h"
#include "tests/game/scene/effects_fixture.h"

namespace {

using namespace fx_test;

// Turns local +x toward the viewer (segment 0 nearest) or away from it
// (segment count / 2 nearest); the ring's plane then holds the line of sight.
constexpr Matrix kNearSegment0{{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}, 0, {0, 0, 0}};
constexpr Matrix kNearSegmentHalf{{{0, 0, -4096}, {0, 4096, 0}, {4096, 0, 0}}, 0, {0, 0, 0}};

// What an owner keeps for a ring.
struct Owner {
    LongVector position;
    Matrix rotation;
    u32 flags;
    u32 colors[12];
    TextureRect rect;
    Ptr32<const TextureRect> textures[3];
};

class Rings : public FxTest {
protected:
    // At view point (x, 0, z).
    Owner* owner(i32 z, const Matrix& rotation = kIdentity, u32 flags = 0, i32 x = 0) {
        Owner* o = alloc<Owner>();
        o->position = at(x, 0, z);
        o->rotation = rotation;
        o->flags = flags;
        for (u32 i = 0; i < 12; ++i) o->colors[i] = 0x2E000000u | (0x10 * i + 1);
        o->rect = {0x1A, 0x5030, 8, 139, 40, 155};
        for (auto& t : o->textures) t = &o->rect;
        return o;
    }
    FxPlaneRingWork* plane(Owner* o, const PlaneRingShape& shape, u8 count, u8 kind = FX_KIND_FT4) {
        auto* w = work_of<FxPlaneRingWork>(kFxPlaneRing);
        w->position = &o->position;
        w->shape = make(shape);
        w->colors = o->colors;
        w->texture = o->textures;
        w->kind = kind;
        w->count = count;
        w->rotation = &o->rotation;
        w->flags = &o->flags;
        EXPECT_EQ(fx_plane_ring_init(w), 1u);
        return w;
    }
    FxTieredRingWork* tiered(Owner* o, const TieredRingShape& shape, u8 count, const u8 (&kinds)[3]) {
        auto* w = work_of<FxTieredRingWork>(kFxTieredRing);
        w->position = &o->position;
        w->shape = make(shape);
        w->colors = o->colors;
        w->textures = o->textures;
        std::copy(kinds, kinds + 3, w->kinds);
        w->count = count;
        w->rotation = &o->rotation;
        w->flags = &o->flags;
        EXPECT_EQ(fx_tiered_ring_init(w), 1u);
        return w;
    }
    FxGlowRingWork* glow(Owner* o, const GlowRingShape& shape, u8 count, const u8 (&kinds)[3], const i16* bias) {
        auto* w = work_of<FxGlowRingWork>(kFxGlowRing);
        w->position = &o->position;
        w->shape = make(shape);
        w->colors = o->colors;
        std::copy(kinds, kinds + 3, w->kinds);
        w->count = count;
        w->flags = &o->flags;
        w->depth_bias = bias;
        EXPECT_EQ(fx_glow_ring_init(w), 1u);
        return w;
    }
    // Linked packets of a block's current half, by packet index.
    std::set<u32> linked_in(const u8* half, u32 size, u32 count) const {
        std::set<u32> out;
        for (const Linked& l : linked()) {
            const u8* p = from32<u8>(l.packet);
            if (p >= half && p < half + size * count && (p - half) % size == 0) out.insert(u32(p - half) / size);
        }
        return out;
    }
};

ScreenXY point(i32 r, i32 i, i32 count, i32 z, i32 x = 0) {
    const i32 a = (i * 4096 / count) & 4095;
    return project(x + ((r * g_sincos_table[a].cos) >> 12), (r * g_sincos_table[a].sin) >> 12, z).xy;
}

// The world eye of these tests sees a world position 100 units left of
// the same playfield position.
constexpr Matrix kWorldEye{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {-100, 0, 0}};

TEST_F(Rings, PlaneRingSegmentWalk) {
    struct Case {
        const char* name;
        PlaneRingShape shape;
        u8 count;
        i32 z;
        const Matrix* rotation;
        std::set<u32> quads;
    };
    const Case cases[] = {
        {"two segments close the ring", {100, 0, 50, 0}, 2, 1000, &kIdentity, {0, 1}},
        {"one segment links nothing", {100, 0, 50, 0}, 1, 1000, &kIdentity, {}},
        {"four segments", {100, 0, 50, 0}, 4, 1000, &kIdentity, {0, 1, 2, 3}},
        {"segment 0 fails: its quad and the closing one go", {200, 0, 50, 0}, 4, 300, &kNearSegment0, {1, 2}},
        {"segment 2 fails: the quads on both sides go", {200, 0, 50, 0}, 4, 300, &kNearSegmentHalf, {0, 3}},
        {"disc", {0, 0, 150, 0}, 4, 1000, &kIdentity, {0, 1, 2, 3}},
        {"disc whose centre fails", {0, -950, 150, 0}, 4, 1000, &kIdentity, {}},
    };
    for (const Case& c : cases) {
        clear_table();
        auto* w = plane(owner(c.z, *c.rotation), c.shape, c.count);
        fx_plane_ring_draw(w);
        EXPECT_EQ(linked_in(w->block.get(), 40, c.count), c.quads) << c.name;
        EXPECT_EQ(linked().size(), c.quads.size()) << c.name;
    }
}

// Facing the viewer at one depth: quad i joins segments i and i + 1 (the
// last back to 0), and every quad sorts into entry 4 x 1000 >> 6; with
// FX_FLAG_WORLD through the world eye.
TEST_F(Rings, PlaneRingQuadsJoinNeighbouringSegments) {
    g_world_eye_matrix = kWorldEye;
    for (const u32 flags : {0u, FX_FLAG_WORLD}) {
        for (const PlaneRingShape shape : {PlaneRingShape{100, 0, 50, 0}, PlaneRingShape{0, 0, 150, 0}}) {
            clear_table();
            auto* w = plane(owner(1000, kIdentity, flags), shape, 3);
            fx_plane_ring_draw(w);
            EXPECT_EQ(at_entry(62).size(), 3u);
            const i32 x = flags ? -100 : 0;
            for (i32 i = 0; i < 3; ++i) {
                const u8* q = w->block.get() + 40 * i;
                EXPECT_EQ(xy_at(q, 8), point(shape.radius, i, 3, 1000, x)) << i;
                EXPECT_EQ(xy_at(q, 16), point(shape.radius + shape.width, i, 3, 1000, x)) << i;
                EXPECT_EQ(xy_at(q, 24), point(shape.radius, i + 1, 3, 1000, x)) << i;
                EXPECT_EQ(xy_at(q, 32), point(shape.radius + shape.width, i + 1, 3, 1000, x)) << i;
            }
        }
    }
}

// Slot words: inner colour for buffers 0 and 1, outer colour for 0 and 1.
TEST_F(Rings, PlaneRingColoursFollowTheCurrentBuffer) {
    Owner* o = owner(1000, kIdentity, FX_FLAG_COLORS);
    auto* w = plane(o, {100, 0, 50, 0}, 4, FX_KIND_GT4);
    o->colors[1] = 0x3E010203u;
    o->colors[3] = 0x3E040506u;
    g_packet_buffer_index = 1;
    fx_plane_ring_draw(w);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(word_at(w->block.get() + 52 * (4 + i), 4), 0x3E010203u) << i;
        EXPECT_EQ(word_at(w->block.get() + 52 * (4 + i), 16), 0x3E040506u) << i;
        EXPECT_EQ(word_at(w->block.get() + 52 * i, 4), o->colors[0]) << i;
    }
}

TEST_F(Rings, TieredRingFormsByShape) {
    struct Case {
        const char* name;
        TieredRingShape shape;  // radius, height0, width2, height1, offset0, height2, width3, height3
        std::set<int> drawn;    // bands
        std::set<int> fans;     // bands from the centre
    };
    const Case cases[] = {
        {"disc with a rim", {0, 0, 200, 0, 0, 0, 100, 0}, {1, 2}, {1}},
        {"ring 0 at radius 0", {100, 0, 100, 0, -100, 0, 100, 0}, {0, 1, 2}, {0}},
        {"ring 0 below radius 0", {100, 0, 100, 0, -150, 0, 100, 0}, {0, 1, 2}, {0}},
        {"rings 0 and 1 coincide", {100, 0, 100, 0, 0, 0, 100, 0}, {0, 1, 2}, {}},
        {"four rings", {100, 0, 100, 0, 50, 0, 100, 0}, {0, 1, 2}, {}},
    };
    const ScreenXY centre = project(300, 0, 1000).xy;
    for (const Case& c : cases) {
        clear_table();
        auto* w = tiered(owner(1000, kIdentity, 0, 300), c.shape, 4, {FX_KIND_FT4, FX_KIND_FT4, FX_KIND_FT4});
        fx_tiered_ring_draw(w);
        for (int b = 0; b < 3; ++b) {
            const std::set<u32> expected = c.drawn.count(b) ? std::set<u32>{0, 1, 2, 3} : std::set<u32>{};
            EXPECT_EQ(linked_in(w->blocks[b].get(), 40, 4), expected) << c.name << ", band " << b;
            const bool fan = c.fans.count(b) != 0;
            EXPECT_EQ(xy_at(w->blocks[b].get(), 8) == centre && xy_at(w->blocks[b].get(), 24) == centre, fan)
                << c.name << ", band " << b;
        }
        EXPECT_EQ(at_entry(62).size(), 4 * c.drawn.size()) << c.name;
    }
}

// Two segments: each band's first quad links at segment 1 and its second
// closes the ring at once; bands in order, so the entry holds them last
// band first.
TEST_F(Rings, TieredRingLinksBandsInOrder) {
    auto* w = tiered(owner(1000), {100, 0, 100, 0, 50, 0, 100, 0}, 2, {FX_KIND_FT4, FX_KIND_FT4, FX_KIND_FT4});
    fx_tiered_ring_draw(w);
    std::vector<u32> expected;
    for (int b = 2; b >= 0; --b)
        for (int q = 1; q >= 0; --q) expected.push_back(addr32(w->blocks[b].get() + 40 * q));
    EXPECT_EQ(at_entry(62), expected);
    EXPECT_EQ(xy_at(w->blocks[0].get() + 40, 24), xy_at(w->blocks[0].get(), 8)) << "closes onto segment 0";
}

// Slots: band 0 FT4 (words 0, 1), band 1 GT4 (2..5), band 2 MODE_G4 (6..9).
// The disc layout leaves band 0 undrawn; its colours follow all the same.
TEST_F(Rings, TieredRingColourSlotsReachOnlyTheCurrentHalfWithTheFlag) {
    Owner* o = owner(1000);
    auto* w = tiered(o, {0, 0, 200, 0, 0, 0, 100, 0}, 4, {FX_KIND_FT4, FX_KIND_GT4, FX_KIND_MODE_G4});
    EXPECT_EQ(std::vector<u8>(w->color_index, w->color_index + 3), (std::vector<u8>{0, 2, 6}));
    struct Word {
        int band;
        u32 offset;  // in the packet
        u32 slot;    // buffer-0 word of its colour
    };
    const Word words[] = {{0, 4, 0}, {1, 4, 2}, {1, 16, 4}, {1, 28, 2}, {2, 12, 6}, {2, 20, 8}};
    auto half_word = [&](const Word& x, u32 half, u32 packet) {
        return word_at(w->blocks[x.band].get() + w->sizes[x.band] * (4 * half + packet), x.offset);
    };
    u32 preset[12];
    std::copy(o->colors, o->colors + 12, preset);
    for (const Word& x : words)
        for (u32 h = 0; h < 2; ++h) EXPECT_EQ(half_word(x, h, 3), preset[x.slot]) << "both halves take buffer 0's";

    for (u32 i = 0; i < 10; ++i) o->colors[i] = 0x3A000000u | (0x100 * i + 7);
    o->colors[1] = 0x2EFFFFFFu;
    for (u32 buffer : {0u, 1u}) {
        g_packet_buffer_index = buffer;
        fx_tiered_ring_draw(w);
        for (const Word& x : words)
            EXPECT_EQ(half_word(x, buffer, 2), preset[x.slot]) << "flag clear, buffer " << buffer;
    }
    o->flags = FX_FLAG_COLORS;
    g_packet_buffer_index = 1;
    fx_tiered_ring_draw(w);
    for (const Word& x : words)
        for (u32 p = 0; p < 4; ++p) {
            EXPECT_EQ(half_word(x, 1, p), o->colors[x.slot + 1]) << "band " << x.band << " +" << x.offset;
            EXPECT_EQ(half_word(x, 0, p), preset[x.slot]) << "buffer 0's half untouched";
        }
    EXPECT_EQ(half_word(words[0], 1, 0), 0x2EFFFFFFu) << "(255, 255, 255) with code 0x2E";
}

// A centre that fails to project (height1 puts it at depth 50) leaves the
// whole ring out of the frame, colours included.
TEST_F(Rings, TieredRingWithAFailedCentreDrawsNothing) {
    Owner* o = owner(1000, kIdentity, FX_FLAG_COLORS);
    auto* w = tiered(o, {0, 0, 200, -950, 0, 0, 100, 0}, 4, {FX_KIND_FT4, FX_KIND_FT4, FX_KIND_FT4});
    const u32 preset = o->colors[0];
    o->colors[0] = 0x2E123456u;
    fx_tiered_ring_draw(w);
    EXPECT_TRUE(linked().empty());
    EXPECT_EQ(word_at(w->blocks[0].get(), 4), preset);
}

constexpr u8 kModeKinds[3] = {FX_KIND_MODE_F4, FX_KIND_MODE_G4, FX_KIND_MODE_G4};

// Each band's half goes in as one chain, head = its last packet; each
// mode packet is followed by its own quad. Band 2's chain ends up in front.
TEST_F(Rings, GlowRingLinksEachBandAsOneChain) {
    struct Case {
        const char* name;
        GlowRingShape shape;  // radius, width_bc, offset_a, width_cd
        std::vector<int> bands;
        bool fan0, fan1;
    };
    const Case cases[] = {
        {"disc", {0, 160, 0, 160}, {2, 1}, false, true},
        {"ring A at 0", {160, 160, -200, 160}, {2, 1, 0}, true, false},
        {"ring A outside B", {160, 160, 80, 160}, {2, 1, 0}, false, false},
    };
    const ScreenXY centre = project(300, 0, 704).xy;
    for (const Case& c : cases) {
        clear_table();
        auto* w = glow(owner(704, kIdentity, 0, 300), c.shape, 4, kModeKinds, nullptr);
        fx_glow_ring_draw(w);
        std::vector<u32> expected;
        for (int b : c.bands)
            for (int q = 3; q >= 0; --q) {
                const u32 p = addr32(w->blocks[b].get() + w->sizes[b] * q);
                expected.push_back(p);
                expected.push_back(p + 8);
            }
        EXPECT_EQ(at_entry(44), expected) << c.name << ": depth 176, entry 44";
        EXPECT_EQ(xy_at(w->blocks[0].get(), 16) == centre, c.fan0) << c.name;
        EXPECT_EQ(xy_at(w->blocks[1].get(), 16) == centre && xy_at(w->blocks[1].get(), 32) == centre, c.fan1)
            << c.name;
    }
}

// Sixteen radius units a pixel; with depth scaling 176 / depth index times
// that. Band 1 (rings B, C) in four quads: quad 0 at angle 0, quad 1 at a
// quarter turn, the last closing onto the first.
TEST_F(Rings, GlowRingRadiusUnits) {
    struct Case {
        i32 z;
        u32 flags;
        i16 b, c;  // pixels from the centre
    };
    const Case cases[] = {
        {704, 0, 10, 20}, {1408, 0, 10, 20}, {1408, FX_FLAG_DEPTH_SCALE, 20, 40}, {704, FX_FLAG_WORLD, 10, 20}};
    g_world_eye_matrix = kWorldEye;
    for (const Case& c : cases) {
        Owner* o = owner(c.z, kIdentity, c.flags);
        auto* w = glow(o, {160, 160, 0, 160}, 4, kModeKinds, nullptr);
        fx_glow_ring_draw(w);
        const ScreenXY centre = project(c.flags & FX_FLAG_WORLD ? -100 : 0, 0, c.z).xy;
        const u8* q0 = w->blocks[1].get();
        const u8* q1 = q0 + w->sizes[1];
        const u8* q3 = q0 + 3 * w->sizes[1];
        EXPECT_EQ(xy_at(q0, 16), (ScreenXY{i16(centre.x + c.b), centre.y})) << c.z;
        EXPECT_EQ(xy_at(q0, 24), (ScreenXY{i16(centre.x + c.c), centre.y})) << c.z;
        EXPECT_EQ(xy_at(q1, 16), (ScreenXY{centre.x, i16(centre.y + c.b)})) << c.z;
        EXPECT_EQ(xy_at(q0, 32), xy_at(q1, 16));
        EXPECT_EQ(xy_at(q3, 32), xy_at(q0, 16)) << "the last quad closes onto quad 0";
        EXPECT_EQ(xy_at(q3, 40), xy_at(q0, 24));
    }
}

// The centre at depth 176; the bias moves it. A depth index of 0 under
// depth scaling leaves the frame out rather than divide by it.
TEST_F(Rings, GlowRingDepthLimits) {
    struct Case {
        i16 biased;
        u32 flags;
        i32 entry;  // -1: nothing drawn
    };
    const Case cases[] = {
        {16384, 0, -1}, {16383, 0, 4095}, {1, 0, 0}, {0, 0, -1}, {-5, 0, -1},
        {3, FX_FLAG_DEPTH_SCALE, -1}, {4, FX_FLAG_DEPTH_SCALE, 1},
    };
    for (const Case& c : cases) {
        clear_table();
        Owner* o = owner(704, kIdentity, c.flags | FX_FLAG_COLORS);
        auto* w = glow(o, {160, 160, 0, 160}, 4, kModeKinds, make(i16(c.biased - 176)));
        const u32 preset = o->colors[0];
        o->colors[0] = 0x2A654321u;
        fx_glow_ring_draw(w);
        const std::vector<Linked> l = linked();
        if (c.entry < 0) {
            EXPECT_TRUE(l.empty()) << c.biased;
            EXPECT_EQ(word_at(w->blocks[0].get(), 12), preset) << "no colours either";
        } else {
            ASSERT_EQ(l.size(), 3u * 4 * 2) << c.biased;
            EXPECT_EQ(l.front().entry, c.entry);
            EXPECT_EQ(l.back().entry, c.entry);
        }
    }
}

}  // namespace
