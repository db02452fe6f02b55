// Palette patches of built models, hit flashes, CLUT levels and palette
// fades.
#include <gtest/gtest.h>

#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/render/palette.h"
#include "game/runtime/display.h"
#include "tests/game/render/render_fixture.h"

using render_test::BuiltModel;
using tools::ModelObjectDesc;
using tools::ModelPrimitiveDesc;

namespace {

constexpr u16 kClut = 0x4130;

// Textured groups of every textured form (two with CLUT kClut + 1) and an
// untextured group.
ModelObjectDesc patch_object() {
    ModelObjectDesc o;
    o.vertices = {{0, 0, 0, 0}, {400, 0, 0, 0}, {0, 400, 0, 0}, {400, 400, 0, 0}};
    o.normals = {{0, 0, -4096, 0}};
    const std::pair<u8, u16> prims[] = {{4, kClut}, {4, kClut + 1}, {22, kClut}, {23, kClut}, {19, kClut + 1}, {15, kClut}};
    for (auto [kind, clut] : prims) {
        ModelPrimitiveDesc p;
        p.kind = kind;
        p.uv_clut = 0x2010u | u32(clut) << 16;
        p.uv_page = 0x00084030u;
        o.primitives.push_back(p);
    }
    ModelPrimitiveDesc flat;
    flat.kind = 20;
    flat.colour[0] = 0x300000;
    o.primitives.push_back(flat);
    return o;
}

// The CLUT fields of buffer b, group by group (0 for the untextured group).
std::vector<u16> cluts(const ModelInstance& inst, u32 b) {
    std::vector<u16> out;
    for (u32 i = 0; i < inst.packets[0]; ++i) {
        u32* g = from32<u32>(inst.packets[1 + i]);
        const u32 form = group_form(*g) & 7;
        const u32 slot = (group_form(*g) >= 8 ? form_indexed_slot_words(form) : form_slot_words(form));
        for (u32 s = 0; s < group_count(*g); ++s)
            out.push_back(form < kFormF3 ? u16(g[1 + s * slot + b * form_packet_words(form) + 3] >> 16) : 0);
    }
    return out;
}

using Cluts = std::vector<u16>;
const Cluts kStored = {kClut, kClut + 1, kClut, kClut, kClut + 1, kClut, 0};

TEST(Palette, PatchesTouchOneBufferOfTheTexturedPacketsInBothLayouts) {
    BuiltModel m({patch_object()});
    ModelInstance indexed{};
    indexed.object = m.object();
    indexed.packets = tools::place_indexed_packets(patch_object());
    for (ModelInstance* inst : {&m.inst, &indexed}) {
        SCOPED_TRACE(inst == &indexed ? "indexed" : "copied");
        const u32 flash[2] = {u32(kClut) | u32(kClut + 64) << 16, 0};
        ASSERT_EQ(cluts(*inst, 1), kStored);
        auto untextured_group = [inst] {
            const u32* g = from32<u32>(inst->packets[1 + 5]);
            const bool indexed = group_form(*g) >= kFormCount;
            return std::vector<u32>(g, g + 1 + (indexed ? form_indexed_slot_words(kFormF4) : form_slot_words(kFormF4)));
        };
        const std::vector<u32> untextured = untextured_group();
        model_patch_clut(inst, flash, 1);
        EXPECT_EQ(cluts(*inst, 1), (Cluts{kClut + 64, kClut + 1, kClut + 64, kClut + 64, kClut + 1, kClut + 64, 0}));
        EXPECT_EQ(cluts(*inst, 0), kStored);
        EXPECT_EQ(m.packet(5, 0, 1)[1], 0x300000u | u32(tools::model_kind_code(20)) << 24) << "untextured";
        model_unpatch_clut(inst, flash, 1);
        EXPECT_EQ(cluts(*inst, 1), kStored);
        // The first matching pair wins.
        const u32 pairs[3] = {u32(kClut + 1) | 0x7000u << 16, u32(kClut + 1) | 0x7001u << 16, 0};
        model_patch_clut(inst, pairs, 0);
        EXPECT_EQ(cluts(*inst, 0), (Cluts{kClut, 0x7000, kClut, kClut, 0x7000, kClut, 0}));
        model_replace_clut(inst, 0x7000, 0x1234, 0);
        EXPECT_EQ(cluts(*inst, 0), (Cluts{kClut, 0x1234, kClut, kClut, 0x1234, kClut, 0}));
        model_set_clut(inst, 0x5555, 0);
        EXPECT_EQ(cluts(*inst, 0), (Cluts{0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0}));
        // Restoring after a shift brings back each record's own CLUT.
        model_shift_clut(inst, 0, 64);
        EXPECT_EQ(cluts(*inst, 0), (Cluts{kClut + 64, kClut + 65, kClut + 64, kClut + 64, kClut + 65, kClut + 64, 0}));
        model_restore_clut(inst, 0);
        EXPECT_EQ(cluts(*inst, 0), kStored);
        EXPECT_EQ(untextured_group(), untextured);
    }
    host::arena_free(indexed.packets.get());
    ModelInstance unbuilt{};
    model_set_clut(&unbuilt, 1, 0);  // no buffer: nothing
}

// The flash patches the current buffer only, and is taken back from that
// buffer the first time it is current again after the hit ends.
TEST(Palette, FlashPatchesTheCurrentBufferAndIsRemovedTwoFramesLater) {
    BuiltModel a({patch_object()}), b({patch_object()});
    ModelInstance parts[2] = {a.inst, b.inst};
    const i8 list[] = {1, -1};
    i16 state = -1;
    struct Frame {
        u32 buffer;
        i32 hit;
        i16 state;
        bool flashed[2];  // part 1's buffers 0, 1
    };
    const Frame frames[] = {
        {0, 1, 0, {true, false}},   // hit: buffer 0 patched
        {1, 1, 0, {true, false}},   // still hit: the other buffer is left alone
        {0, 1, 0, {true, false}},
        {1, 0, 0, {true, false}},   // hit over, but buffer 0 is not current
        {0, 0, -1, {false, false}}, // buffer 0 current again: removed
        {1, 0, -1, {false, false}},
    };
    for (const Frame& f : frames) {
        g_packet_buffer_index = f.buffer;
        model_parts_flash(&state, parts, f.hit, kClut, list);
        EXPECT_EQ(state, f.state);
        for (u32 buf = 0; buf < 2; ++buf)
            EXPECT_EQ(cluts(parts[1], buf)[0], f.flashed[buf] ? kClut + 64 : kClut) << "buffer " << buf;
        EXPECT_EQ(cluts(parts[0], 0), kStored) << "part 0 is not listed";
    }
    // set_clut takes a flash back in both buffers.
    g_packet_buffer_index = 1;
    model_parts_flash(&state, parts, 1, kClut, list);
    model_patch_clut(&parts[1], std::array<u32, 2>{u32(kClut) | u32(kClut + 64) << 16, 0}.data(), 0);
    model_parts_set_clut(parts, kClut, list);
    EXPECT_EQ(cluts(parts[1], 0), kStored);
    EXPECT_EQ(cluts(parts[1], 1), kStored);
    g_packet_buffer_index = 0;
}

TEST(Palette, ClutLevels) {
    struct Case {
        i32 level, max;
        u8 row;
    };
    for (Case c : {Case{0, 8, 7}, Case{8, 8, 0}, Case{4, 8, 4}, Case{176, 176, 0}, Case{100, 176, 4}, Case{-5, 8, 7},
                   Case{9, 8, 0}, Case{3, 0, 0}}) {
        ClutLevel l{};
        l.cleared = 9;
        clut_level_init(&l, c.level, c.max);
        EXPECT_EQ(l.row, c.row) << c.level << " of " << c.max;
        EXPECT_EQ(l.clut_in_use[0], 0x4030);
        EXPECT_EQ(l.cleared, 0);
    }
    // Applying moves the buffer's packets from the CLUT in use to the row's.
    ModelObjectDesc o = patch_object();
    for (ModelPrimitiveDesc& p : o.primitives) p.uv_clut = (p.uv_clut & 0xFFFF) | 0x4030u << 16;
    BuiltModel m({o});
    ClutLevel l{};
    clut_level_init(&l, 8, 8);
    clut_level_set(&l, 2, 8);  // row 7 - 14 / 8 = 6
    clut_level_apply(&l, &m.inst, 1);
    EXPECT_EQ(l.clut_in_use[1], 6 * 64 + 0x4030);
    EXPECT_EQ(l.clut_in_use[0], 0x4030);
    EXPECT_EQ(cluts(m.inst, 1)[0], 6 * 64 + 0x4030);
    EXPECT_EQ(cluts(m.inst, 0)[0], 0x4030);
    clut_level_set(&l, 8, 8);
    clut_level_apply(&l, &m.inst, 1);
    EXPECT_EQ(cluts(m.inst, 1)[3], 0x4030);
}

u16 red(u32 r) { return u16(r); }

TEST(Palette, FadeSwingsBetweenTheTwoPalettes) {
    render_test::Words mem(16);
    u16* a = reinterpret_cast<u16*>(mem.p);
    u16* b = a + 4;
    i16* deltas = reinterpret_cast<i16*>(b + 4);
    a[0] = red(31);
    a[1] = 0x8000;  // opaque black: stays black, written as 0x8000
    b[0] = 0x0000;
    b[1] = 0x0000;
    ClutFade fade{};
    fade.step = 7;
    fade.state = 0;
    EXPECT_EQ(clut_fade_init(&fade, 960, 500, 2, a, b, deltas, 4), 0);
    const u16 levels[] = {31, 23, 15, 7, 7, 15, 23, 31, 23};
    for (u16 level : levels) {
        EXPECT_EQ(clut_fade_step(&fade), 0);
        EXPECT_EQ(b[0], red(level));
        EXPECT_EQ(vram_read(960, 500), red(level)) << "uploaded";
        EXPECT_EQ(b[1], 0x8000);
    }
    clut_fade_restore(&fade);
    EXPECT_EQ(vram_read(960, 500), red(31));
    EXPECT_EQ(vram_read(961, 500), 0x8000);

    // A fade of no steps stays on palette A (rather than dividing by 0).
    b[0] = 0;
    clut_fade_init(&fade, 960, 501, 1, a, b, deltas, 0);
    for (int i = 0; i < 3; ++i) {
        clut_fade_step(&fade);
        EXPECT_EQ(b[0], red(31));
    }
}

TEST(Color15Lerp, BlendsEachChannelAndKeepsTheTopBitOfA) {
    struct Case {
        u16 a, b;
        i16 w;
        u16 expected;
    };
    const Case cases[] = {
        {0x8000, 0x7FFF, 4096, 0xFFFF},  // b's channels, a's top bit
        {0x7FFF, 0x0000, 1, 0x7BDE},     // a falling channel drops by 1 at the least weight
        {0x7FFF, 0x0000, 0, 0x7FFF},
        {0x8421, 0x7FFF, -5, 0x8421},    // below 0 acts as 0
        {0x0000, 0xFFFF, 4097, 0x7FFF},  // above 4096 as 4096, b's top bit dropped
        {0x0000, 0x7FFF, 2048, 0x3DEF},  // 15 in each channel
        {0x001F, 0x7C00, 2048, 0x3C0F},  // red falls to 15, blue rises to 15
    };
    for (const Case& c : cases)
        EXPECT_EQ(color15_lerp(c.a, c.b, c.w), c.expected) << std::hex << c.a << " " << c.b << " " << std::dec << c.w;
}

}  // namespace
