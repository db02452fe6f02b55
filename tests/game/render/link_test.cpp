// Primitive link routines, group handlers, the ordering-table link helpers
// and the step-script runner.
#include <gtest/gtest.h>

#include "game/render/group_draw.h"
#include "game/render/ot_links.h"
#include "game/render/prim_link.h"
#include "tests/game/render/render_fixture.h"

using render_test::chain;
using render_test::load_view;
using render_test::make_slot;
using render_test::Words;

namespace {

// Screen points come out as vertex x, y x 256 / 1000 with load_view().
const std::vector<ShortVector> kFacing = {{0, 0, 0, 0}, {400, 0, 0, 0}, {0, 400, 0, 0}, {400, 400, 0, 0}};
// Vertices 1 and 2 are exchanged, which reverses the winding of the first three points.
const std::vector<ShortVector> kBackFacing = {{0, 0, 0, 0}, {0, 400, 0, 0}, {400, 0, 0, 0}, {400, 400, 0, 0}};
// The first three points lie on one line, so their cross product is 0. The fourth lies off it but
// has no say in the facing test.
const std::vector<ShortVector> kDegenerate = {{0, 0, 0, 0}, {100, 100, 0, 0}, {200, 200, 0, 0}, {0, 400, 0, 0}};
// The third vertex is nearer than half the projection distance.
const std::vector<ShortVector> kNear = {{0, 0, 0, 0}, {400, 0, 0, 0}, {0, 400, -950, 0}, {400, 400, 0, 0}};
// Only the fourth vertex is too near.
const std::vector<ShortVector> kFourthNear = {{0, 0, 0, 0}, {400, 0, 0, 0}, {0, 400, 0, 0}, {400, 400, -950, 0}};

// One row of the rule table. The form must be the one its routine expects, since it sets the slot
// size and the packet offset; triangles use the first three of the four vertices.
struct LinkCase {
    const char* name;
    PrimLinkRoutine* routine;
    u32 form;
    const std::vector<ShortVector>* vertices;
    i32 double_sided;
    bool linked;
};

// A single-sided primitive needs a positive cross product, so zero is dropped too. Double-sided
// drawing lifts that rule but not the one against vertices nearer than half the projection
// distance, 128 here.
TEST(PrimLink, DropAndLinkRules) {
    const LinkCase cases[] = {
        {"facing F3", prim_link_f3, kFormF3, &kFacing, 0, true},
        {"back-facing F3", prim_link_f3, kFormF3, &kBackFacing, 0, false},
        {"back-facing F3, double-sided", prim_link_f3, kFormF3, &kBackFacing, 1, true},
        {"degenerate G3", prim_link_g3_relight, kFormG3, &kDegenerate, 0, false},
        {"degenerate G3, double-sided", prim_link_g3_relight, kFormG3, &kDegenerate, 1, true},
        {"near vertex, double-sided", prim_link_ft3, kFormFT3, &kNear, 1, false},
        {"facing GT4", prim_link_gt4, kFormGT4, &kFacing, 0, true},
        {"back-facing FT4", prim_link_ft4_relight, kFormFT4, &kBackFacing, 0, false},
        {"quad, fourth vertex near", prim_link_g4_fog, kFormG4, &kFourthNear, 0, false},
        {"quad, third vertex near", prim_link_f4, kFormF4, &kNear, 1, false},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        load_view();
        Words slot(form_slot_words(c.form));
        Words ot(4096);
        make_slot(slot.p, c.form, *c.vertices);
        DrawContext ctx{};
        // Drawing into the second packet lets the test see that the first one keeps its tag word.
        u32* packet = slot.p + form_packet_words(c.form);  // buffer 1
        // The leading 0 is the slot index, the third argument says the vertices are in the slot
        // and not in a block, and the final 2 is the shift from average depth to table entry.
        c.routine(0, c.double_sided, 0, nullptr, &ctx, slot.p, packet, ot.p, 2);
        u32 linked_entries = 0;
        for (u32 e = 0; e < 4096; ++e)
            if (ot.p[e]) {
                ++linked_entries;
                EXPECT_EQ(ot.p[e], addr32(packet));
                EXPECT_EQ(e, ctx.last_average_depth >> 2);
            }
        EXPECT_EQ(linked_entries, c.linked ? 1u : 0u);
        EXPECT_EQ(slot.p[0], u32(kFormPacketLength[c.form]) << 24) << "buffer 0's packet untouched";
        if (c.linked) {
            // Linking replaces the whole tag word, packet length included, with the entry's former
            // value, which was 0.
            EXPECT_EQ(packet[0], 0u) << "link word took the entry's value";
            EXPECT_EQ(packet[2], 0u) << "xy0 = (0, 0)";
        }
    }
}

// An out-of-range view coordinate sets an error bit, yet it is no reason to drop the primitive.
// View x is 30000 + 30000 = 60000, above the 32767 that IR1 can hold, while the depth of 60000
// still fits in 16 bits.
TEST(PrimLink, SaturatedViewCoordinatesAloneDoNotDrop) {
    // View x = 60000 saturates IR1, but the point still lands on screen.
    load_view(30000, 0, 30000);
    Words slot(16), ot(4096);
    make_slot(slot.p, kFormF3, {{30000, 0, 30000, 0}, {30000, 400, 30000, 0}, {29000, 0, 30000, 0}});
    DrawContext ctx{};
    // Drawn double-sided, so that the facing test cannot decide the result.
    prim_link_f3(0, 1, 0, nullptr, &ctx, slot.p, slot.p, ot.p, 2);
    EXPECT_NE(g_geometry_registers.FLAG & GeoFlag::kIr1, 0u);
    EXPECT_EQ(ot.p[ctx.last_average_depth >> 2], addr32(slot.p));
}

// Routines differ in what they leave in the context after a drop, and callers may read it. The
// seed value 7 tells an untouched average from a written one.
TEST(PrimLink, FlavoursOnDroppedPrimitives) {
    load_view();
    Words ot(4096);
    // Average-keeping stores the back-facing primitive's depth; plain does not.
    {
        Words slot(16);
        // The view adds 1000 to each z, so the depths are 1000, 1400 and 1800 and the stored
        // average is 4200 * 1365 >> 14 = 349.
        make_slot(slot.p, kFormF3, {{0, 0, 0, 0}, {0, 400, 400, 0}, {400, 0, 800, 0}});
        DrawContext ctx{};
        ctx.last_average_depth = 7;
        prim_link_f3(0, 0, 0, nullptr, &ctx, slot.p, slot.p, ot.p, 2);
        EXPECT_EQ(ctx.last_average_depth, u32((1000 + 1400 + 1800) * 1365 >> 14));
    }
    {
        Words slot(20);
        make_slot(slot.p, kFormG3, kBackFacing);
        DrawContext ctx{};
        ctx.last_average_depth = 7;
        prim_link_g3_relight(0, 0, 0, nullptr, &ctx, slot.p, slot.p, ot.p, 2);
        EXPECT_EQ(ctx.last_average_depth, 7u);
    }
    // A vertex-keeping quad dropped after three vertices still writes four depths.
    {
        Words slot(26);
        std::vector<ShortVector> v = kBackFacing;
        // The fourth depth becomes 1500, unlike the other three, so it shows whether the fourth
        // vertex was projected.
        v[3].z = 500;
        make_slot(slot.p, kFormG4, v);
        DrawContext ctx{};
        prim_link_g4_fog(0, 0, 0, nullptr, &ctx, slot.p, slot.p, ot.p, 2);
        EXPECT_EQ(ctx.vertex_depths[0], 1000u);
        EXPECT_EQ(ctx.vertex_depths[3], 1500u);
    }
    // A plain quad dropped after three vertices never projects the fourth.
    {
        Words slot(26);
        std::vector<ShortVector> v = kBackFacing;
        v[3].z = 500;
        make_slot(slot.p, kFormG4, v);
        DrawContext ctx{};
        prim_link_g4(0, 0, 0, nullptr, &ctx, slot.p, slot.p, ot.p, 2);
        // SZ3 holds the latest projected depth. It would be 1500 if the routine had gone on to the
        // fourth vertex.
        EXPECT_EQ(g_depth_queue.SZ3, 1000);
    }
    for (u32 e = 0; e < 4096; ++e) EXPECT_EQ(ot.p[e], 0u);
}

// A quadrilateral is projected in two stages. The first three points are stored once they pass,
// and the fourth is stored only if it passes as well, so a late drop leaves a packet with mixed
// points.
TEST(PrimLink, QuadDroppedAtItsFourthVertexKeepsThreeNewPoints) {
    load_view();
    Words slot(20), ot(4096);
    make_slot(slot.p, kFormF4, kFourthNear);
    slot.p[5] = 0x12345678;  // xy3
    slot.p[3] = 0x12345678;  // xy1
    DrawContext ctx{};
    prim_link_f4(0, 0, 0, nullptr, &ctx, slot.p, slot.p, ot.p, 2);
    EXPECT_EQ(slot.p[3], (ScreenXY{102, 0}.packed()));
    EXPECT_EQ(slot.p[5], 0x12345678u);
    // The near vertex has depth 1000 - 950 = 50 and still enters the average, which is kept
    // although nothing is linked.
    EXPECT_EQ(ctx.last_average_depth, u32(average_depth4(1000, 1000, 1000, g_depth_queue.SZ3)));
    for (u32 e = 0; e < 4096; ++e) EXPECT_EQ(ot.p[e], 0u);
}

// Depth 65000 + 535 = 65535 is the largest a 16-bit depth can hold, so entry 4095 shows that the
// deepest primitive stays inside a table of 4096.
TEST(PrimLink, DeepestDepthAndHeadOfEntry) {
    // Four vertices at screen depth 65535 average to 16383: entry 4095.
    load_view(0, 0, 65000);
    Words slots(2 * 20), ot(4096);
    const std::vector<ShortVector> far = {{0, 0, 535, 0}, {9000, 0, 535, 0}, {0, 9000, 535, 0}, {9000, 9000, 535, 0}};
    make_slot(slots.p, kFormF4, far);
    make_slot(slots.p + 20, kFormF4, far);
    DrawContext ctx{};
    prim_link_f4(0, 0, 0, nullptr, &ctx, slots.p, slots.p, ot.p, 2);
    // Index 1 selects the second slot, 20 words on, from the same base pointers. It is linked at
    // the head, so it comes first in the chain.
    prim_link_f4(1, 0, 0, nullptr, &ctx, slots.p, slots.p, ot.p, 2);
    EXPECT_EQ(ctx.last_average_depth, 16383u);
    EXPECT_EQ(chain(&ot.p[4095]), (std::vector<u32>{addr32(slots.p + 20), addr32(slots.p)}));
}

// An offset counts bytes, eight to a vertex: 16, 24 and 8 select block entries 2, 3 and 1. Entry 0
// is a decoy that no offset names.
TEST(PrimLink, IndexedLayoutReadsOffsetsIntoTheVertexBlock) {
    load_view();
    Words slot(16), ot(4096);
    make_slot(slot.p, kFormG3, {});
    ShortVector block[4] = {{7, 7, 7, 0}, {0, 400, 0, 0}, {0, 0, 0, 0}, {400, 0, 0, 0}};
    // The offsets follow the two G3 packets of seven words each, in the place where the other
    // layout keeps its vertices.
    auto* offsets = reinterpret_cast<u16*>(slot.p + 14);
    offsets[0] = 2 * 8;
    offsets[1] = 3 * 8;
    offsets[2] = 1 * 8;
    DrawContext ctx{};
    prim_link_g3(0, 0, 1, block, &ctx, slot.p, slot.p, ot.p, 2);
    EXPECT_EQ(slot.p[4], (ScreenXY{102, 0}.packed()));
    EXPECT_EQ(ot.p[ctx.last_average_depth >> 2], addr32(slot.p));
}

// ---- Group handlers --------------------------------------------------------

TEST(GroupDraw, ProjectsEverySlotAndLinksTheDrawable) {
    load_view();
    const u32 sw = form_slot_words(kFormG3);
    Words group(1 + 4 * sw), ot(4096);
    // The header word holds the slot count in its low half and the kind in its high half.
    group.p[0] = 4 | kFormG3 << 16;
    make_slot(group.p + 1, kFormG3, kFacing, 0x30);
    make_slot(group.p + 1 + sw, kFormG3, kDegenerate, 0x30);  // cross product 0
    make_slot(group.p + 1 + 2 * sw, kFormG3, kNear, 0x30);    // error bit
    make_slot(group.p + 1 + 3 * sw, kFormG3, kFacing, 0);     // code 0: never linked
    group_draw_g3(group.p, ot.p, 12, 1);
    const u32 pw = form_packet_words(kFormG3);
    std::vector<u32> linked;
    for (u32 e = 0; e < 4096; ++e)
        for (u32 a : chain(&ot.p[e])) linked.push_back(a);
    EXPECT_EQ(linked, (std::vector<u32>{addr32(group.p + 1 + pw)}));
    // The screen words of unlinked packets are written all the same.
    EXPECT_EQ(group.p[1 + 2 * sw + pw + 4], (ScreenXY{102, 0}.packed()));
    // The other buffer's packet is left alone.
    EXPECT_EQ(group.p[1 + 4], 0u);

    // A group of count 0 draws nothing.
    Words empty(1), ot2(4096);
    // The group is a lone header word, so a handler that touched a slot before testing the count
    // would read past it.
    empty.p[0] = kFormG3 << 16;
    group_draw_g3(empty.p, ot2.p, 12, 0);
    for (u32 e = 0; e < 4096; ++e) EXPECT_EQ(ot2.p[e], 0u);
}

// Twelve depth bits match a table of 4096 entries and select average >> 2, the same entry as the
// link routines' shift of 2.
TEST(GroupDraw, DepthBitsPickTheEntry) {
    load_view(0, 0, 65000);
    const std::vector<ShortVector> far = {{0, 0, 535, 0}, {9000, 0, 535, 0}, {0, 9000, 535, 0}, {9000, 9000, 535, 0}};
    Words group(1 + 20), ot(4096);
    group.p[0] = 1 | kFormF4 << 16;
    make_slot(group.p + 1, kFormF4, far, 0x28);
    group_draw_f4(group.p, ot.p, 12, 0);
    EXPECT_EQ(ot.p[4095], addr32(group.p + 1));
    load_view(0, 0, 0);
    // Depth 130 lies just above the limit of 128. The average is 130 * 4 * 1024 >> 14 = 32, so the
    // entry is 8.
    const std::vector<ShortVector> near = {{0, 0, 130, 0}, {64, 0, 130, 0}, {0, 64, 130, 0}, {64, 64, 130, 0}};
    make_slot(group.p + 1, kFormF4, near, 0x28);
    group_draw_f4(group.p, ot.p, 12, 0);
    EXPECT_EQ(ot.p[(130 * 4 * 1024 >> 14) >> 2], addr32(group.p + 1));
}

TEST(GroupDraw, IndexedHandlersDrawOnlyFlatAndTexturedForms) {
    load_view();
    ShortVector block[4] = {{0, 0, 0, 0}, {400, 0, 0, 0}, {0, 400, 0, 0}, {400, 400, 0, 0}};
    const u32 sw = form_indexed_slot_words(kFormFT4);
    Words group(1 + sw), ot(4096);
    // Indexed kinds are numbered 8 above their form. Their slots hold the two packets and then the
    // offsets, with no vertices.
    group.p[0] = 1 | (8 + kFormFT4) << 16;
    make_slot(group.p + 1, kFormFT4, {}, 0x2C);
    auto* offsets = reinterpret_cast<i16*>(group.p + 1 + 2 * form_packet_words(kFormFT4));
    for (int k = 0; k < 4; ++k) offsets[k] = i16(8 * k);
    group_draw_indexed_ft4(group.p, block, ot.p, 12, 0);
    EXPECT_EQ(ot.p[(1000 * 4 * 1024 >> 14) >> 2], addr32(group.p + 1));

    Words ot2(4096);
    // The gouraud handler gets the same group and block, but it links nothing.
    group_draw_indexed_g4(group.p, block, ot2.p, 12, 0);
    for (u32 e = 0; e < 4096; ++e) EXPECT_EQ(ot2.p[e], 0u);
}

// The slot offsets are unsigned: a vertex past 32 KB of the block is read
// there, not before the block.
TEST(GroupDraw, IndexedOffsetsReachPastHalfTheRange) {
    load_view();
    // Entry 4096 starts at byte 4096 * 8 = 0x8000, the first offset that would turn negative if
    // read as signed.
    std::vector<ShortVector> block(4097);
    block[0] = {0, 0, 0, 0};
    block[1] = {400, 0, 0, 0};
    block[2] = {0, 400, 0, 0};
    block[4096] = {400, 400, 0, 0};
    const u32 sw = form_indexed_slot_words(kFormFT4);
    Words group(1 + sw), ot(4096);
    group.p[0] = 1 | (8 + kFormFT4) << 16;
    make_slot(group.p + 1, kFormFT4, {}, 0x2C);
    auto* offsets = reinterpret_cast<u16*>(group.p + 1 + 2 * form_packet_words(kFormFT4));
    const u16 at[4] = {0, 8, 16, 0x8000};
    for (int k = 0; k < 4; ++k) offsets[k] = at[k];
    group_draw_indexed_ft4(group.p, block.data(), ot.p, 12, 0);
    EXPECT_EQ(ot.p[(1000 * 4 * 1024 >> 14) >> 2], addr32(group.p + 1));
    // The fourth point must take its x from vertex 1 and its y from vertex 2, so reading any other
    // place in the block would show.
    EXPECT_EQ(group.p[1 + kFormXyWords[kFormFT4][3]], group.p[1 + kFormXyWords[kFormFT4][1]] +
                                                          (group.p[1 + kFormXyWords[kFormFT4][2]] & 0xFFFF0000u));
}

TEST(GeometryHelpers, MorphTwoVertexAndFacing) {
    ShortVector v = {10, 10, 10, 9};
    ShortVector d = {100, -100, 1, 0};
    // The weight 2048 is a half in 4096ths: 10 + 50 = 60 and 10 - 50 = -40, while half of 1 is
    // lost. The fourth field stays 9, and a count of 0 changes nothing.
    vertex_morph_add(&v, &d, 1, 2048);
    EXPECT_EQ(v, (ShortVector{60, -40, 10, 9}));
    vertex_morph_add(&v, &d, 0, 2048);
    EXPECT_EQ(v, (ShortVector{60, -40, 10, 9}));

    load_view(0, 0, 0);
    const ShortVector p0 = {0, 0, 20, 0}, p1 = {0, 0, 32, 0};
    ScreenXY a, b;
    i32 cue;
    u32 flag = 0;
    // Depths 20 and 32 are quartered to 5 and 8, and their mean 6.5 truncates to 6.
    EXPECT_EQ(project_two_average_depth(&p0, &p1, &a, &b, &cue, &flag), (5 + 8) / 2);

    // A degenerate triangle counts as facing for project_four_facing.
    load_view();
    ScreenXY s[4];
    // Starting at -1 shows that the average is written even when the cross product is 0.
    i32 average = -1;
    const i32 c = project_four_facing(&kDegenerate[0], &kDegenerate[1], &kDegenerate[2], &kFacing[3], &s[0], &s[1],
                                      &s[2], &s[3], &cue, &average, &flag);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(average, 1000 * 4 * 1024 >> 14);
    EXPECT_EQ(s[3], (ScreenXY{102, 102}));
}

// ---- Ordering-table helpers ------------------------------------------------

TEST(OtLinks, PushOrderAndDrawability) {
    // Byte 7 of a packet is the top byte of its second word, the primitive code; a packet whose
    // code is 0 must leave the entry alone. The seed 0x99 stands for the older chain and marks its
    // end.
    Words mem(64);
    u32* entry = mem.p;
    u32* a = mem.p + 4;
    u32* b = mem.p + 8;
    reinterpret_cast<u8*>(a)[7] = 0x20;
    reinterpret_cast<u8*>(b)[7] = 0x20;
    *entry = 0x99;
    ot_link_if_drawable(entry, a);
    ot_link_if_drawable(entry, b);
    EXPECT_EQ(chain(entry, 0x99), (std::vector<u32>{addr32(b), addr32(a)}));
    u32* dead = mem.p + 12;  // code byte 0
    ot_link_if_drawable(entry, dead);
    EXPECT_EQ(*entry, addr32(b));
}

TEST(OtLinks, DrawModePairs) {
    Words mem(64);
    u32* entry = mem.p;
    u32* p = mem.p + 4;
    p[1] = 0xE1000000;  // draw-mode packet, its primitive at p + 8 bytes
    *entry = 0x77;
    // The entry must lead to the draw-mode packet first, then to its primitive two words on, then
    // to the old chain, so that the mode is set before the primitive is drawn.
    ot_link_draw_mode_pair(entry, p, p);
    EXPECT_EQ(*entry, addr32(p));
    EXPECT_EQ(p[0], addr32(p + 2));
    EXPECT_EQ(p[2], 0x77u);

    *entry = 0x77;
    p[0] = p[2] = 0;
    // This variant decides by the top byte of its tag argument. With 1 only the first packet is
    // linked and the primitive's word stays 0; with 2 both are.
    ot_link_draw_mode_pair_b(entry, p, 0x01000000);  // tag top byte 1: alone
    EXPECT_EQ(*entry, addr32(p));
    EXPECT_EQ(p[0], 0x77u);
    EXPECT_EQ(p[2], 0u);
    *entry = 0x77;
    ot_link_draw_mode_pair_b(entry, p, 0x02000000);
    EXPECT_EQ(p[0], addr32(p + 2));
    EXPECT_EQ(p[2], 0x77u);

    // ot_link_triple draws +0, +8, +44 in that order.
    u32* blk = mem.p + 20;
    // Byte offsets 0, 8 and 44 are words 0, 2 and 11, and each packet gets a non-zero code.
    for (u32 off : {0u, 8u, 44u}) reinterpret_cast<u8*>(blk)[off + 7] = 0x40;
    *entry = 0x77;
    ot_link_triple(entry, blk);
    EXPECT_EQ(chain(entry, 0x77), (std::vector<u32>{addr32(blk), addr32(blk + 2), addr32(blk + 11)}));
}

// ---- Step scripts ----------------------------------------------------------

int g_steps_run = 0;
// A step ends by clearing c->step, which lets the runner move on to the next entry of the script.
i32 step_finish(StepScriptCursor* c, void*) {
    ++g_steps_run;
    c->step = nullptr;
    return 0;
}
// Leaves c->step as it is, so the runner stops here and calls the same step again next time.
i32 step_wait(StepScriptCursor*, void*) {
    ++g_steps_run;
    return 0;
}
i32 step_sub(StepScriptCursor* c, void*);
// Hands over by putting another step in c->step. The script still finishes in one call, so the
// replacement runs without waiting for the next.
i32 step_to_sub(StepScriptCursor* c, void*) {
    c->step = step_sub;
    return 1;
}
i32 step_sub(StepScriptCursor* c, void*) {
    c->flags |= 1;
    c->step = nullptr;
    return 0;
}

TEST(StepScript, RunsFinishedStepsInOneCallAndStopsAtTheEnd) {
    Words script(5);
    auto* list = reinterpret_cast<Fn32<StepFunction>*>(script.p);
    list[0] = step_finish;
    list[1] = step_to_sub;
    list[2] = step_finish;
    list[3] = nullptr;
    StepScriptCursor c{};
    c.script = list;
    c.flags = 1;
    g_steps_run = 0;
    // One call passes three entries. The count is 2 because step_to_sub and step_sub do not add to
    // it. The return value 1 means the script is at its end.
    EXPECT_EQ(step_script_run(&c, nullptr), 1);
    EXPECT_EQ(g_steps_run, 2);
    EXPECT_EQ(c.script.get(), list + 3);
    EXPECT_EQ(step_script_run(&c, nullptr), 1);  // stays on the end marker
    EXPECT_EQ(g_steps_run, 2);

    // The old end marker becomes a waiting step, with a new marker behind it. The cursor is set up
    // again with flag bit 0 on, and the run clears that bit.
    list[3] = step_wait;
    list[4] = nullptr;
    c.script = list + 3;
    c.flags = 1;
    EXPECT_EQ(step_script_run(&c, nullptr), 0);
    EXPECT_EQ(c.flags & 1, 0);
    EXPECT_EQ(step_script_run(&c, nullptr), 0);  // the same step next frame
    EXPECT_EQ(g_steps_run, 4);

    // The checked runner accepts a cursor without a script and reports it as finished.
    StepScriptCursor none{};
    EXPECT_EQ(step_script_run_checked(&none, nullptr), 1);
}

}  // namespace
