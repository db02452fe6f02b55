// The effect library's frame: creation by stage and type number, the
// terms, the colour setters and the kinds the mesh inits accept.
#include <gtest/gtest.h>

#include <vector>
#include "game/scene/effects/fx_beam.h"
#include "game/scene/effects/fx_flat.h"
#include "game/scene/effects/fx_rings.h"
#include "game/scene/effects/fx_shared.h"
#include "game/scene/effects/fx_sprites.h"
#include "tests/game/scene/effects_fixture.h"

namespace {

using namespace fx_test;

// Checks the effect library from creation to placement against tables written out by hand. The
// listings say which operations and work size a type has and which number it goes by in each
// stage; the stage copies pair a stage with its create function, and the creation test joins the
// two on the stage. Later tests call the terms, colour setters, mesh inits and placement functions
// directly, mostly on work areas that the fixture creates. They share the fake heap's counters:
// the live count shows what was allocated or freed, and the success and failure counts are set
// just before the call that should fail.
struct Row {
    i16 stage;
    u32 number;
};

// Each type with its operations, work size and rows (stage : type number)
// as the types list them.
struct Listing {
    const char* name;
    FxInitOp* init;
    FxOp* draw;
    FxOp* term;
    u32 work_size;
    std::vector<Row> rows;
};

// The order of types here is free, since the number in each row decides. In stage 13, for example,
// the glow ring is 0 and the tiered ring 5.
const std::vector<Listing>& listings() {
    static const std::vector<Listing> kListings = {
        {"tiered ring", fx_tiered_ring_init, fx_tiered_ring_draw, fx_term_free_blocks3, 64,
         {{12, 1}, {13, 5}, {14, 5}, {15, 6}, {16, 1}, {19, 7}, {9, 7}}},
        {"glow ring", fx_glow_ring_init, fx_glow_ring_draw, fx_term_free_blocks3, 60,
         {{12, 2}, {13, 0}, {14, 0}, {15, 1}, {16, 2}, {19, 1}, {9, 2}}},
        {"plane ring", fx_plane_ring_init, fx_plane_ring_draw, fx_term_free_block, 40,
         {{12, 0}, {13, 6}, {14, 6}, {15, 7}, {16, 0}, {19, 0}, {9, 8}}},
        {"beam", fx_beam_init, fx_beam_draw, fx_term_free_block, 28, {{12, 3}, {16, 3}, {19, 2}}},
        {"tile", fx_tile_init, fx_tile_draw, fx_term_none, 60,
         {{12, 4}, {13, 1}, {14, 1}, {15, 2}, {16, 4}, {19, 3}, {9, 3}}},
        {"flare", fx_flare_init, fx_flare_draw, fx_term_none, 344,
         {{12, 5}, {13, 2}, {14, 2}, {15, 3}, {16, 5}, {19, 4}, {9, 4}}},
        {"streak", fx_quad_init, fx_streak_draw, fx_term_none, 108,
         {{12, 6}, {13, 3}, {14, 3}, {15, 4}, {16, 6}, {19, 5}, {9, 5}}},
        {"wedge", fx_wedge_init, fx_wedge_draw, fx_term_none, 96,
         {{12, 7}, {13, 4}, {14, 4}, {15, 5}, {16, 7}, {19, 6}, {9, 6}}},
        {"plate", fx_plate_init, fx_plate_draw, fx_term_free_block, 28, {{12, 8}, {15, 8}, {16, 8}}},
        {"halo", fx_halo_init, fx_halo_draw, fx_halo_term, 32, {{15, 0}}},
        {"billboard", fx_quad_init, fx_billboard_draw, fx_term_none, 104, {{9, 0}}},
        {"fogged billboard", fx_quad_init, fx_billboard_fog_draw, fx_term_none, 104, {{9, 1}}},
    };
    return kListings;
}

struct StageCopy {
    i16 stage;
    EffectInstance* (*create)(u32);
    // Numbers run from 0, so this count is also the first number that the copy refuses.
    u32 row_count;
};
const StageCopy kCopies[] = {
    {12, effect_instance_create, 9},       {13, effect_instance_create_copy2, 7},
    {14, effect_instance_create_copy3, 7}, {15, effect_instance_create_copy4, 9},
    {16, effect_instance_create_copy5, 9}, {19, effect_instance_create_copy6, 8},
    {9, effect_instance_create_copy7, 9},
};

// Skips the term, which is enough only for an instance whose init never ran and whose work holds
// no blocks. The work goes first because its pointer is read from the instance.
void release(EffectInstance* instance) {
    mem_free(instance->work);
    mem_free(instance);
}

using EffectLibrary = FxTest;

TEST_F(EffectLibrary, EachStageCreatesTheTypesOfItsRows) {
    for (const StageCopy& copy : kCopies) {
        u32 rows = 0;
        for (const Listing& l : listings()) {
            for (const Row& r : l.rows) {
                if (r.stage != copy.stage) continue;
                ++rows;
                const int live = g_alloc_live;
                EffectInstance* i = copy.create(r.number);
                ASSERT_NE(i, nullptr) << l.name << " in stage " << copy.stage;
                // One block for the instance and one for its work area.
                EXPECT_EQ(g_alloc_live, live + 2);
                // All three are compared because types share operations: the streak and both
                // billboards have the same init and differ only in their draw.
                EXPECT_TRUE(i->init == l.init && i->draw == l.draw && i->term == l.term)
                    << l.name << " in stage " << copy.stage;
                const std::vector<u8> zeros(l.work_size, 0);
                // The work has to start as zeros, so that a term run before any init finds no
                // block to free.
                EXPECT_EQ(std::memcmp(i->work.get(), zeros.data(), l.work_size), 0) << l.name;
                release(i);
            }
        }
        // Catches a row missing from the listings, which the loop above would pass over in
        // silence.
        EXPECT_EQ(rows, copy.row_count) << "stage " << copy.stage;
    }
}

TEST_F(EffectLibrary, NumbersPastTheTableCreateNothing) {
    const int live = g_alloc_live;
    for (const StageCopy& copy : kCopies) {
        EXPECT_EQ(copy.create(copy.row_count), nullptr) << copy.stage;
        // The largest number would read as -1 in a signed comparison and slip under the row count.
        EXPECT_EQ(copy.create(0xFFFFFFFFu), nullptr) << copy.stage;
    }
    EXPECT_EQ(g_alloc_live, live);
    // The 7 equals stage 13's row count, so creating from it gives null, as in the loop above.
    EXPECT_EQ(fx_type_number(kFxStage13, kFxBeam), 7u) << "a type a copy does not list";
}

TEST_F(EffectLibrary, FailedAllocationsLeaveNothingAllocated) {
    const int live = g_alloc_live;
    g_alloc_failures = 1;  // the instance
    EXPECT_EQ(effect_instance_create(1), nullptr);
    // Successes are used up before failures: the first allocation passes and the second fails. The
    // live count below then shows that the instance was given back.
    g_alloc_successes = 1;  // the instance, then its work area fails
    g_alloc_failures = 1;
    EXPECT_EQ(effect_instance_create(1), nullptr);
    EXPECT_EQ(g_alloc_live, live);
}

TEST_F(EffectLibrary, TermsFreeTheNonZeroWordsOnly) {
    auto* work = alloc<Ptr32<u8>>(3);
    work[1] = static_cast<u8*>(mem_alloc_words(4));
    work[2] = static_cast<u8*>(mem_alloc_words(4));
    // Copies taken before the call, since the words are compared after their blocks are gone.
    const Ptr32<u8> kept[3] = {work[0], work[1], work[2]};
    int live = g_alloc_live;
    fx_term_free_blocks3(work);
    EXPECT_EQ(g_alloc_live, live - 2);
    EXPECT_TRUE(work[1] == kept[1] && work[2] == kept[2]) << "terms do not clear what they free";

    // Words 1 and 2 still hold freed pointers here. This term must read the first word alone, so
    // the live count falls by one.
    work[0] = static_cast<u8*>(mem_alloc_words(4));
    live = g_alloc_live;
    fx_term_free_block(work);
    EXPECT_EQ(g_alloc_live, live - 1);
    // Cleared by hand, or the next call would free the same block twice.
    work[0] = nullptr;
    fx_term_free_block(work);
    fx_term_none(work);
    EXPECT_EQ(g_alloc_live, live - 1);
}

// Slot words: inner colour for buffers 0 and 1, outer colour for 0 and 1.
TEST_F(EffectLibrary, ColourSettersWriteTheirKindsWords) {
    struct Case {
        u32 kind;
        std::vector<std::pair<u32, u32>> words;  // offset, slot word
    };
    // The four words all differ, so a setter that took the other buffer's colour would show. Only
    // words 0 and 2 are expected in the packet.
    const u32 slot[4] = {0x2E0000A0u, 0x2E0000B1u, 0x3A0000C2u, 0x3A0000D3u};
    const Case cases[] = {
        {FX_KIND_FT4, {{4, slot[0]}}},
        {FX_KIND_GT4, {{4, slot[0]}, {28, slot[0]}, {16, slot[2]}, {40, slot[2]}}},
        {FX_KIND_MODE_F4, {{12, slot[0]}}},
        {FX_KIND_MODE_G4, {{12, slot[0]}, {28, slot[0]}, {20, slot[2]}, {36, slot[2]}}},
    };
    for (const Case& c : cases) {
        u32 packet[13] = {};
        g_fx_color_setters[c.kind](packet, slot);
        u32 expected[13] = {};
        // Offsets are in bytes and the array in words: offset 28 is word 7. Words not listed stay
        // 0, so the comparison also finds stray writes.
        for (auto [offset, word] : c.words) expected[offset / 4] = word;
        EXPECT_EQ(std::memcmp(packet, expected, sizeof packet), 0) << "kind " << c.kind;
    }
    for (u32 kind : {0u, 2u, 4u, 6u}) EXPECT_EQ(g_fx_color_setters[kind], nullptr);
}

// A kind without a colour setter (or a textured kind without its texture)
// makes the mesh inits refuse the work before they allocate anything.
TEST_F(EffectLibrary, MeshInitsRefuseKindsWithoutSetter) {
    auto* colors = alloc<u32>(12);
    auto* rect = alloc<TextureRect>();
    auto* textures = alloc<Ptr32<const TextureRect>>(3);
    for (int b = 0; b < 3; ++b) textures[b] = rect;
    struct Case {
        u8 kinds[3];  // the rings' bands; the plane ring takes the first
        bool with_textures;
        // One result serves all three inits because the refused kind always stands first, where
        // the plane ring sees it too. Kind 3 is refused without textures, while 5 and 7 do without
        // them.
        u32 ready;
    };
    const Case cases[] = {
        {{1, 3, 5}, true, 1},  {{3, 5, 7}, false, 0}, {{0, 1, 1}, true, 0},   {{2, 1, 1}, true, 0},
        {{4, 1, 1}, true, 0},  {{6, 1, 1}, true, 0},  {{8, 1, 1}, true, 0},   {{255, 1, 1}, true, 0},
        {{5, 7, 5}, false, 1},
    };
    for (const Case& c : cases) {
        auto* tiered = work_of<FxTieredRingWork>(kFxTieredRing);
        auto* glow = work_of<FxGlowRingWork>(kFxGlowRing);
        auto* plane = work_of<FxPlaneRingWork>(kFxPlaneRing);
        std::memcpy(tiered->kinds, c.kinds, 3);
        std::memcpy(glow->kinds, c.kinds, 3);
        plane->kind = c.kinds[0];
        // A refused init still clears the block pointers that the term reads.
        for (int b = 0; b < 3; ++b) tiered->blocks[b] = glow->blocks[b] = from32<u8>(0xDEAD0000u);
        // No check in the body covers the clearing. The fixture's teardown terms every work area
        // made here, and a pointer left in place would go to the free.
        plane->block = from32<u8>(0xDEAD0000u);
        tiered->count = glow->count = plane->count = 4;
        tiered->colors = glow->colors = plane->colors = colors;
        if (c.with_textures) tiered->textures = glow->textures = plane->texture = textures;
        // Taken after the work areas are made, so that only the inits' own allocations count.
        const int live = g_alloc_live;
        EXPECT_EQ(fx_tiered_ring_init(tiered), c.ready) << int(c.kinds[0]) << int(c.kinds[1]) << int(c.kinds[2]);
        EXPECT_EQ(fx_glow_ring_init(glow), c.ready);
        EXPECT_EQ(fx_plane_ring_init(plane), c.ready);
        if (!c.ready) {
            EXPECT_EQ(g_alloc_live, live);
        }
    }
}

// A failed allocation ends the init with 0; the blocks already got stay
// for the owner's term, which frees them.
TEST_F(EffectLibrary, MeshInitKeepsTheBlocksItGotForTheTerm) {
    auto* colors = alloc<u32>(12);
    for (int got = 0; got < 3; ++got) {
        auto* w = work_of<FxTieredRingWork>(kFxTieredRing);
        // A kind that needs no texture; otherwise the init would refuse the work before reaching
        // the allocation meant to fail.
        w->kinds[0] = w->kinds[1] = w->kinds[2] = FX_KIND_MODE_F4;
        w->count = 4;
        w->colors = colors;
        const int live = g_alloc_live;
        // With got = 1 the first block is allocated and the second fails, leaving blocks 1 and 2
        // null.
        g_alloc_successes = got;
        g_alloc_failures = 1;
        EXPECT_EQ(fx_tiered_ring_init(w), 0u) << got;
        for (int b = 0; b < 3; ++b) EXPECT_EQ(bool(w->blocks[b]), b < got) << got << " " << b;
        fx_term_free_blocks3(w);
        EXPECT_EQ(g_alloc_live, live);
        // The term leaves its pointers set and the teardown terms this work again, so they are
        // cleared to avoid a second free.
        for (Ptr32<u8>& b : w->blocks) b = nullptr;
    }
}

// Eye E: twice the identity, translation (1, 2, 3); world eye W: a quarter
// turn about z with the offset (10, 20, 30). A position (31, -95, -2079) is
// not a whole number of geometry units, so the mesh form (E applied before
// the shift) and the anchor form (after it) part; the shifts round down.
TEST_F(EffectLibrary, PlacementsThroughTheEyeOrTheWorldEye) {
    // Matrix entries count 4096 as one, so 8192 doubles.
    g_eye_matrix = {{{8192, 0, 0}, {0, 8192, 0}, {0, 0, 8192}}, 0, {1, 2, 3}};
    g_world_eye_matrix = {{{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}, 0, {10, 20, 30}};
    const LongVector p{31, -95, -2079};
    auto translation = [] { return LongVector{g_current_matrix.t[0], g_current_matrix.t[1], g_current_matrix.t[2]}; };
    fx_place_mesh(&p, nullptr, 0);
    // Doubled first, then shifted by 5: 62 gives 1, -190 gives -6 and -4158 gives -130; adding (1,
    // 2, 3) makes (2, -4, -127).
    EXPECT_EQ(translation(), (LongVector{2, -4, -127}));
    EXPECT_EQ(g_current_matrix.m[0][0], 8192);
    fx_place_anchor(&p, false);
    // Shifted first, p is (0, -3, -65); doubled and moved it is (1, -4, -127). Only x shows the
    // difference in order.
    EXPECT_EQ(translation(), (LongVector{1, -4, -127}));
    fx_place_mesh(&p, &kIdentity, FX_FLAG_WORLD);
    // The world eye's offset is added before the turn: (0, -3, -65) plus (10, 20, 30) is (10, 17,
    // -35), and the quarter turn makes x = -17 and y = 10.
    EXPECT_EQ(translation(), (LongVector{-17, 10, -35}));
    EXPECT_EQ(g_current_matrix.m[0][1], -4096);
    fx_place_anchor(&p, true);
    // Both forms agree here, as the mesh form also shifts first when it goes through the world
    // eye.
    EXPECT_EQ(translation(), (LongVector{-17, 10, -35}));
}

}  // namespace
