// The ordering-table walk: hand-built chains of tables and packets walked
// into the software device.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Lib_VA2DA/Code/LibApi/gpu_draw.h"
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/gpu_ot_walk.h"
#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "Lib_VA2DA/Code/LibApi/gpu_texture_cache.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "host/d3d.h"
#include "host/debug.h"
#include "host/ptr32.h"
#include "platform/display/display_device.h"
#include "platform/display/frame_pacing.h"
#include "tests/support/draw_log.h"
#include "tests/support/frame_builder.h"
#include "tests/support/render_fixture.h"
#include "tests/support/walk_check.h"

using namespace host;
using test_support::DrawRecorder;
using Lines = std::vector<std::string>;

namespace {

class Walk : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(renderer_.ok()); }

    // A small triangle whose red channel tells it apart.
    PacketF3* f3(u8 r, i16 x = 0, i16 y = 0) {
        return frame_.f3({x, y}, {i16(x + 10), y}, {x, i16(y + 10)}, {r, 0, 0, 0});
    }
    PrimitivePacket* unknown(u8 code) {
        PrimitivePacket* p = buf_.make<PrimitivePacket>();
        p->code = code;
        return p;
    }
    // Links the packets so that they are drawn in the order given, in front
    // of whatever the entry held.
    static void link_in_order(PacketTag* entry, std::initializer_list<void*> packets) {
        std::vector<void*> v(packets);
        for (auto it = v.rbegin(); it != v.rend(); ++it) ot_add_packet(entry, *it);
    }
    // A one-entry table holding the packets; returns its start.
    PacketTag* chain(std::initializer_list<void*> packets) {
        PacketTag* t = buf_.table(1);
        link_in_order(&t[0], packets);
        return t;
    }
    // A table whose chain runs round two unknown packets for ever.
    PacketTag* cyclic_chain() {
        PrimitivePacket* a = unknown(0x44);
        PrimitivePacket* b = unknown(0x44);
        a->tag = addr32(b);
        b->tag = addr32(a);
        PacketTag* t = buf_.table(1);
        t[0] = addr32(a);
        return t;
    }

    test_support::StartedRenderer renderer_;
    test_support::FrameBuilder frame_;
    test_support::PacketBuffer& buf_ = frame_.buf();
};

TEST_F(Walk, EntriesArePassedOverAndDrawnFromTheHighestEntry) {
    PacketTag* t = buf_.table(6);
    ot_add_packet(&t[4], f3(4));
    ot_add_packet(&t[5], f3(51));
    ot_add_packet(&t[5], f3(52));  // added last, drawn first
    ot_add_packet(&t[0], f3(0));
    DrawRecorder rec;
    draw_ordering_table(&t[5]);
    std::vector<u32> reds;
    for (const auto& d : rec.draws()) reds.push_back((d.diffuse(0) >> 16) & 0xFF);
    EXPECT_EQ(reds, (std::vector<u32>{52, 51, 4, 0}));
}

// Packets between runs of empty entries of every length, and an entry
// linked past the one below it by hand: the walk follows the links.
TEST_F(Walk, PacketsAmongLongRunsOfEmptyEntriesAreDrawnInOrder) {
    PacketTag* t = buf_.table(40);
    for (int e : {0, 1, 7, 8, 9, 16, 19, 23, 24, 31, 32, 39}) ot_add_packet(&t[e], f3(u8(e)));
    t[20] = addr32(&t[18]);  // entry 19 (and its packet) left out of the chain
    DrawRecorder rec;
    draw_ordering_table(&t[39]);
    std::vector<u32> reds;
    for (const auto& d : rec.draws()) reds.push_back((d.diffuse(0) >> 16) & 0xFF);
    EXPECT_EQ(reds, (std::vector<u32>{39, 32, 31, 24, 23, 16, 9, 8, 7, 1, 0}));
}

TEST_F(Walk, EmptyTableStillAgesTheCacheAndConsumesDirtyCells) {
    const VramRect region{0, 0, 256, 256};
    TextureCacheEntry* e = texture_cache_direct(&region, make_texture_page_word(2, 0, 0, 0), 0);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->frames_unused, 0u);
    g_vram_dirty_cells[0] = kVramCellDirty;
    PacketTag* t = buf_.table(4);
    DrawRecorder rec;
    draw_ordering_table(&t[3]);
    EXPECT_EQ(e->frames_unused, 1u);
    EXPECT_EQ(e->stale, 1u);
    EXPECT_EQ(g_vram_dirty_cells[0], 0u);
    EXPECT_TRUE(rec.draws().empty());
    EXPECT_TRUE(d3d_log_lines().empty());
}

TEST_F(Walk, DisabledOrSkippedFrameExecutesNothing) {
    struct Case {
        const char* name;
        u32 enabled, skip;
        bool executes;
    };
    const Case cases[] = {
        {"drawing on", 1, 0, true},
        {"drawing off", 0, 0, false},
        {"frame skipped", 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(g_vram, 0, sizeof g_vram);
        buf_.reset();
        PacketImageLoad* load = buf_.make<PacketImageLoad>();
        const VramRect r{100, 0, 2, 1};
        init_image_load_packet(load, &r);
        load->data[0] = 0x7FFF7FFF;
        PacketTag* t = chain({load, f3(9)});
        renderer_.draw_env.clear_background = 1;
        renderer_.draw_env.clear_r = 0x10;
        renderer_.draw_env.clear_g = 0x20;
        renderer_.draw_env.clear_b = 0x30;
        g_vram_dirty_cells[5] = kVramCellDirty;
        set_drawing_enabled(c.enabled);
        g_frame_skip = c.skip;
        DrawRecorder rec;
        draw_ordering_table(t);
        EXPECT_EQ(g_vram_dirty_cells[5], 0u);  // consumed either way
        EXPECT_EQ(rec.draws().size(), c.executes ? 1u : 0u);
        EXPECT_EQ(vram_read(101, 0), c.executes ? 0x7FFF : 0);
        EXPECT_EQ(d3d_log_lines({D3DCall::SetClearColor}),
                  c.executes ? Lines{"SetClearColor(0xFF102030)"} : Lines{});
        g_frame_skip = 0;
        set_drawing_enabled(1);
    }
}

TEST_F(Walk, SpriteUsesThePageOfThePrecedingTexturedPolygon) {
    const u16 clut = make_clut_word(0, 480);
    PacketDrawMode* mode = buf_.make<PacketDrawMode>();
    init_draw_mode_packet(mode, 1, 0, 0x105);
    PacketGT4* gt4 = init_gouraud_textured_quad_packet(buf_.make<PacketGT4>());
    gt4->r = gt4->g = gt4->b = 128;
    gt4->tpage = 0x1A;
    gt4->clut = clut;
    PacketSprite* sprite = init_sprite_packet(buf_.make<PacketSprite>());
    sprite->r = sprite->g = sprite->b = 128;
    sprite->clut = clut;
    sprite->wh = {8, 8};
    PacketTag* t = chain({mode, gt4, sprite});
    DrawRecorder rec;
    draw_ordering_table(t);
    EXPECT_EQ(g_texture_page, 0x1Au);
    EXPECT_EQ(g_texture_region.x, 640);
    EXPECT_EQ(g_texture_region.y, 256);
    EXPECT_EQ(g_texture_region.w, 256);
    EXPECT_EQ(g_texture_region.h, 256);
    // one texture for both, made from page 0x1A, bound once
    ASSERT_EQ(texture_cache_count(), 1);
    const TextureCacheEntry* e = texture_cache_list_entry(vram_cell_index(640, 256), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->page, 0x1Au);
    const std::string id = surface_label(e->surface->id());
    EXPECT_EQ(d3d_log_lines({D3DCall::SetTexture}), (Lines{"SetTexture(0,null)", "SetTexture(0," + id + ")"}));
    const auto d = rec.draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].texture, e->surface->id());
}

TEST_F(Walk, ChainedDrawModeRunsItsSecondPacketThenItsOwnTag) {
    // a draw mode carrying a tile 8 bytes in; the tile's tag is not followed
    u8* mode = static_cast<u8*>(buf_.bytes(8 + sizeof(PacketTile)));
    init_draw_mode_packet(reinterpret_cast<PacketDrawMode*>(mode), 1, 0, 0x45);
    set_draw_mode_chained(mode);
    EXPECT_EQ(mode[7], 0xE3);
    PacketTile* carried = init_tile_packet(reinterpret_cast<PacketTile*>(mode + 8));
    carried->tag = addr32(f3(77));  // never followed
    carried->r = 200;
    carried->wh = {4, 4};
    PacketTag* t = chain({mode, f3(1)});
    DrawRecorder rec;
    draw_ordering_table(t);
    const auto d = rec.draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].count, 4u);
    EXPECT_EQ(d[0].diffuse(0), 0xFFC80000u);
    EXPECT_EQ(d[1].diffuse(0), 0xFF010000u);
    EXPECT_EQ(g_texture_page, 0x45u);
}

TEST_F(Walk, NestedChainedDrawModeIsRejected) {
    u8* outer = static_cast<u8*>(buf_.bytes(16 + sizeof(PacketTile)));
    init_draw_mode_packet(reinterpret_cast<PacketDrawMode*>(outer), 1, 0, 0x20);
    set_draw_mode_chained(outer);
    init_draw_mode_packet(reinterpret_cast<PacketDrawMode*>(outer + 8), 1, 0, 0x40);
    set_draw_mode_chained(outer + 8);
    PacketTile* inner_tile = init_tile_packet(reinterpret_cast<PacketTile*>(outer + 16));
    inner_tile->wh = {4, 4};
    PacketTag* t = chain({outer, f3(3)});
    DebugCapture capture;
    DrawRecorder rec;
    draw_ordering_table(t);
    draw_ordering_table(t);
    const auto d = rec.draws();
    ASSERT_EQ(d.size(), 2u);  // the triangle, once per walk
    EXPECT_EQ(d[0].count, 3u);
    EXPECT_EQ(g_texture_page, 0x20u);
    EXPECT_EQ(capture.count("chained inside a draw mode"), 1);
}

TEST_F(Walk, SecondDepthClipLeavesOnlyItsRectangleDrawable) {
    // the second buffer's environment: clip origin at row 240
    init_draw_environment(&renderer_.draw_env, 0, 240, 320, 240);
    apply_draw_environment(&renderer_.draw_env);
    ASSERT_EQ(g_drawing_offset.y, 0);
    PacketTag* t = chain({frame_.depth_clip({0, 240, 40, 40}), frame_.depth_clip({100, 340, 20, 10}),
                          frame_.tile({0, 0, 320, 240}, {255, 255, 255, 0})});
    draw_ordering_table(t);
    Surface* back = g_d3dx_context->get_back_buffer(0);
    EXPECT_EQ(back->pixel(200, 200), 0x7FFFu);
    EXPECT_EQ(back->pixel(239, 219), 0x7FFFu);
    EXPECT_EQ(back->pixel(240, 219), 0u);
    EXPECT_EQ(back->pixel(200, 220), 0u);
    EXPECT_EQ(back->pixel(10, 10), 0u);  // inside the first rectangle only
    back->release();
    u32 z = 0, func = 0;
    g_d3d_device->get_render_state(D3DRENDERSTATE_ZENABLE, &z);
    g_d3d_device->get_render_state(D3DRENDERSTATE_ZFUNC, &func);
    EXPECT_EQ(z, D3DZB_FALSE);
    EXPECT_EQ(func, D3DCMP_ALWAYS);
    EXPECT_EQ(d3d_log_lines({D3DCall::Clear}),
              (Lines{"Clear(2,0,0x00000000)", "Clear(2,1,0x00000000)", "Clear(2,0,0x00000000)", "Clear(2,1,0x00000000)"}));
}

TEST_F(Walk, UnknownKindsAreSkippedWithoutABind) {
    PacketTag* t = chain({unknown(0x44), unknown(0xC0), unknown(0x84)});
    DrawRecorder rec;
    draw_ordering_table(t);
    EXPECT_TRUE(d3d_log_lines().empty());
}

TEST_F(Walk, DrawOffsetChangesTheEnvironmentNotThisWalk) {
    PacketDrawOffset* off = buf_.make<PacketDrawOffset>();
    const PacketXY xy{50, 60};
    init_draw_offset_packet(off, &xy);
    PacketTag* t = chain({off, f3(1, 0, 0)});
    DrawEnvironment other{};
    init_draw_environment(&other, 0, 0, 320, 240);
    DrawRecorder rec;
    draw_ordering_table_with_env(t, &other);
    EXPECT_EQ(g_current_draw_env, &other);
    EXPECT_EQ(other.offset_x, 50);
    EXPECT_EQ(other.offset_y, 60);
    EXPECT_EQ(renderer_.draw_env.offset_x, 0);
    const auto d = rec.draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].vertices[0].x, 0.0f);
    EXPECT_EQ(d[0].vertices[0].y, 0.0f);
}

TEST_F(Walk, VideoMemoryWritesTakeEffectAtTheNextWalk) {
    const VramRect page_region{0, 0, 256, 256};
    const u16 page = make_texture_page_word(2, 0, 0, 0);
    TextureCacheEntry* e = texture_cache_direct(&page_region, page, 0);
    ASSERT_NE(e, nullptr);
    PacketImageLoad* load = buf_.make<PacketImageLoad>();
    const VramRect r{10, 20, 2, 1};
    init_image_load_packet(load, &r);
    load->data[0] = 0x12345678;
    PacketVramMove* move = buf_.make<PacketVramMove>();
    init_vram_move_packet(move, &r, 30, 40);
    PacketTag* t = chain({load, move});
    draw_ordering_table(t);
    EXPECT_EQ(vram_read(10, 20), 0x5678);
    EXPECT_EQ(vram_read(31, 40), 0x1234);
    EXPECT_EQ(g_vram_dirty_cells[0], kVramCellDirty);
    EXPECT_EQ(e->stale, 0u);
    draw_ordering_table(buf_.table(1));
    EXPECT_EQ(e->stale, 1u);
    EXPECT_EQ(g_vram_dirty_cells[0], 0u);
}

TEST_F(Walk, CyclicChainStopsAndIsReportedOnce) {
    PacketTag* t = cyclic_chain();
    DebugCapture capture;
    const WalkFaults before = walk_faults();
    draw_ordering_table(t);
    draw_ordering_table(t);
    EXPECT_EQ(capture.count("walk stopped"), 1);
    EXPECT_EQ(walk_faults().overlong, before.overlong + 2);  // every walk counts
    test_support::walk_faults_expected();
}

TEST_F(Walk, NullLinkEndsTheChainAndIsReportedOnce) {
    // A packet whose tag was cleared instead of linked: what came before it
    // is drawn, the walk stops there.
    PacketF3* last = f3(7);
    PacketTag* t = chain({f3(6), last});
    last->tag = 0;
    DebugCapture capture;
    DrawRecorder rec;
    const WalkFaults before = walk_faults();
    draw_ordering_table(t);
    draw_ordering_table(t);
    EXPECT_EQ(rec.draws().size(), 4u);  // both triangles, once per walk
    EXPECT_EQ(capture.count("null link"), 1);
    EXPECT_EQ(walk_faults().null_links, before.null_links + 2);
    test_support::walk_faults_expected();
}

// The check every test runs under: a walk that met a null link or a cycle
// during a test fails it; one before the test's start does not.
TEST_F(Walk, TheTestCheckFailsATestDuringWhichAWalkFaulted) {
    PacketTag* cyclic = cyclic_chain();
    PacketF3* last = f3(7);
    PacketTag* broken = chain({last});
    last->tag = 0;
    const testing::TestInfo& info = *testing::UnitTest::GetInstance()->current_test_info();
    std::unique_ptr<testing::TestEventListener> check(test_support::new_walk_check());
    DebugCapture quiet;
    draw_ordering_table(broken);
    check->OnTestStart(info);
    check->OnTestEnd(info);  // the fault came before the start: clean
    for (PacketTag* t : {cyclic, broken}) {
        check->OnTestStart(info);
        draw_ordering_table(t);
        EXPECT_NONFATAL_FAILURE(check->OnTestEnd(info), "ordering-table walk met");
    }
    test_support::walk_faults_expected();
}

// Every empty entry is a step of the walk: the step limit falls where it
// would walking them one by one, on the very step, after runs of them.
// (After the tests of the note the first overlong walk writes.)
TEST_F(Walk, StepLimitCountsEachEmptyEntry) {
    const i32 n = i32(kWalkMaxSteps) + 8;
    test_support::PacketBuffer big(std::size_t(n) * 4 + 64);
    PacketTag* t = big.table(n);
    // The walk's first step is entry n − 2, so entry 1007 is step n − 1009
    // and its packet the next; below it entry j is step n − 1 − j. Entry 9
    // is step max − 2, after a run from entry 1006 that the limit cuts at a
    // whole number of eight entries and five single entries: its first
    // packet is the last step, its second would be step max.
    ot_add_packet(&t[1007], f3(100));
    link_in_order(&t[9], {f3(9), f3(2)});
    ot_add_packet(&t[3], f3(3));
    DebugCapture capture;
    DrawRecorder rec;
    const WalkFaults before = walk_faults();
    draw_ordering_table(&t[n - 1]);
    std::vector<u32> reds;
    for (const auto& d : rec.draws()) reds.push_back((d.diffuse(0) >> 16) & 0xFF);
    EXPECT_EQ(reds, (std::vector<u32>{100, 9})) << "the limit falls after entry 9's first packet, before its second";
    EXPECT_EQ(walk_faults().overlong, before.overlong + 1);
    test_support::walk_faults_expected();
}

// The skip over a run of empty entries reads the words of the table it is
// in and no others. Here a table's bottom entry links to the table laid
// just below it (as tables laid one after another and chained are), a
// one-entry table at the start of readable memory; the upper table's eight
// empty entries are one run, and the walk goes on into the lower table and
// its packet without touching the page below. Run in a child process, so
// that a read there fails this test by name instead of ending the tests.
TEST(WalkDeathTest, EntrySkipReadsNothingBelowItsTable) {
    test_support::StartedRenderer renderer;
    ASSERT_TRUE(renderer.ok());
    test_support::FrameBuilder frame;
    constexpr std::uintptr_t kPage = 4096;
    test_support::PacketBuffer memory(3 * kPage);
    const std::uintptr_t raw = reinterpret_cast<std::uintptr_t>(memory.bytes(3 * kPage));
    u8* guard = reinterpret_cast<u8*>((raw + kPage - 1) & ~(kPage - 1));
    PacketTag* lower = clear_ordering_table_reversed(reinterpret_cast<PacketTag*>(guard + kPage), 1);
    PacketTag* upper = clear_ordering_table_reversed(lower + 1, 9);
    upper[0] = addr32(lower);
    ot_add_packet(&lower[0], frame.f3({0, 0}, {10, 0}, {0, 10}, {7, 0, 0, 0}));
    EXPECT_EXIT(
        {
            ::mprotect(guard, kPage, PROT_NONE);
            DrawRecorder rec;
            draw_ordering_table(&upper[8]);
            std::_Exit(rec.draws().size() == 1 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "")
        << "the skip over the upper table's entries read below that table (a crash), or lost the lower table's "
           "packet (status 3)";
}

}  // namespace
