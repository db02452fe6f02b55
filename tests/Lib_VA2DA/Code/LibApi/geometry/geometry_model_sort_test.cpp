/*
 * Runs the model sort functions over hand-built blocks and checks which packets they link into an
 * ordering table, and where. A block is a count word followed by records, each with two packets,
 * one per display buffer, and then the corner vertices. A sort function projects the corners,
 * writes the screen points into the packet of the chosen buffer and links that packet by depth,
 * unless the facing, range or frame-skip rule drops it. A table of variants lets the same tests
 * cover every polygon kind in its three facing styles. The ordering table has to be cleared before
 * a run whose links are counted.
 */
#include <cstring>
#include <vector>

#include "Lib_VA2DA/Code/LibApi/geometry_model_sort.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "geometry_fixture.h"
#include "host/arena.h"
#include "host/ptr32.h"
#include "platform/display/frame_pacing.h"

namespace {

// Describes one sort function and the layout it expects. record_size equals two packets plus 8
// bytes per corner: for f3, 2 * 20 + 3 * 8 = 64.
struct Variant {
    const char* name;
    ModelSortFn* fn;
    u32 packet_size, record_size;
    int corners;
    // Byte offset of each corner's screen point within the packet. Triangles leave the fourth at
    // 0, and loops stop at corners before reaching it.
    u32 xy[4];
    enum Style { Stored, Both, Reverse } style;
};

// Expands one polygon kind into its stored, both and reverse entries, in that order. The trailing
// arguments become the xy list, which lets triangles pass three offsets and quads four.
#define VARIANTS(kind, S, R, n, ...)                                                   \
    {"sort_model_" #kind, sort_model_##kind, S, R, n, {__VA_ARGS__}, Variant::Stored}, \
    {"sort_model_" #kind "_both", sort_model_##kind##_both, S, R, n, {__VA_ARGS__}, Variant::Both}, \
    {"sort_model_" #kind "_reverse", sort_model_##kind##_reverse, S, R, n, {__VA_ARGS__}, Variant::Reverse}
// Order matters: other tests pick the stored f3 as entry 0 and the stored g3 as entry 3.
const Variant kVariants[] = {
    VARIANTS(f3, 20, 64, 3, 8, 12, 16),        VARIANTS(g3, 28, 80, 3, 8, 16, 24),
    VARIANTS(ft3, 32, 88, 3, 8, 16, 24),       VARIANTS(gt3, 40, 104, 3, 8, 20, 32),
    VARIANTS(f4, 24, 80, 4, 8, 12, 16, 20),    VARIANTS(g4, 36, 104, 4, 8, 16, 24, 32),
    VARIANTS(ft4, 40, 112, 4, 8, 16, 24, 32),  VARIANTS(gt4, 52, 136, 4, 8, 20, 32, 44),
};
#undef VARIANTS

constexpr int kShift = 10;  // depth d goes to entry d >> 4
constexpr u32 kTableBytes = 4u << 14;  // room for the largest table

class ModelSort : public GeometryTest {
protected:
    // With no rotation or translation and a distance of 176, a point at depth 176 projects to its
    // own x and y, so expected screen points can be read straight off the vertices.
    void SetUp() override {
        GeometryTest::SetUp();
        host::arena_init();
        const Matrix m = identity();
        set_rotation(&m);
        set_translation(&m);
        set_projection_distance(176);
        g_frame_skip = 0;
        // The table and the block come from the arena because links are stored as 32-bit
        // addresses.
        ot_ = static_cast<PacketTag*>(host::arena_alloc(kTableBytes));
        block_ = static_cast<u8*>(host::arena_alloc(4096));
        clear_ordering_table_reversed(ot_, 1 << kShift);
    }
    void TearDown() override {
        // The skip counter is global, so a test that set it must not leave it for the next one.
        g_frame_skip = 0;
        // The table is forgotten while its memory is still allocated; only then is the block
        // freed.
        ot_forget_tables(ot_, kTableBytes);
        host::arena_free(ot_);
        host::arena_free(block_);
        GeometryTest::TearDown();
    }

    // Writes a block of `records` copies of one polygon; screen point k of a
    // vertex at depth 176 equals its (x, y).
    void build(const Variant& v, u32 count_word, int records, const std::vector<ShortVector>& corners) {
        // Wipes whatever an earlier build or run left in the packets, so a screen point or tag
        // found afterwards comes from the current run.
        std::memset(block_, 0, 4096);
        std::memcpy(block_, &count_word, 4);
        for (int r = 0; r < records; ++r) {
            u8* rec = record(v, r);
            // The corners lie behind both packets: corner 1 of an f3 record is at 2 * 20 + 8 = 48.
            // Surplus entries in corners are ignored, so a list of four also serves the triangles.
            for (int k = 0; k < v.corners; ++k) std::memcpy(rec + 2 * v.packet_size + 8 * k, &corners[k], 8);
        }
    }
    // The 4 skips the count word: the second gt4 record starts at 4 + 136 = 140, and its packet
    // for buffer 1 at 140 + 52 = 192.
    u8* record(const Variant& v, int r) { return block_ + 4 + r * v.record_size; }
    u8* packet(const Variant& v, int r, int buffer) { return record(v, r) + buffer * v.packet_size; }
    static ScreenXY xy_at(const u8* packet, u32 offset) {
        ScreenXY s;
        // Copied bytewise because the packet is raw memory that holds no ScreenXY object.
        std::memcpy(&s, packet + offset, 4);
        return s;
    }
    // True only for the packet that heads the entry, which is the one linked last; earlier packets
    // are reached through its tag.
    bool linked_at(u32 entry, const u8* p) const { return ot_[entry] == addr32(p); }
    int linked_count() const {
        int n = 0;
        // In a table cleared in reverse, entry i points at entry i - 1 and entry 0 holds the end
        // tag, so an entry that differs has packets. This counts entries, not packets, and covers
        // the 1 << kShift entries only.
        for (u32 i = 1; i < (1u << kShift); ++i) n += ot_[i] != addr32(&ot_[i - 1]);
        return n + (ot_[0] != kEndTag);
    }

    PacketTag* ot_ = nullptr;
    u8* block_ = nullptr;
};

ShortVector at176(i16 x, i16 y) { return ShortVector{x, y, 176, 0}; }

TEST_F(ModelSort, ProjectsIntoTheSelectedPacketAndLinksByDepth) {
    const std::vector<ShortVector> quad = {at176(0, 0), at176(10, 0), at176(0, 10), at176(10, 10)};
    for (const auto& v : kVariants) {
        SCOPED_TRACE(v.name);
        for (int buffer = 0; buffer < 2; ++buffer) {
            clear_ordering_table_reversed(ot_, 1 << kShift);
            // A triangle faces the reversed style when its corners 1 and 2 swap.
            std::vector<ShortVector> c = quad;
            if (v.corners == 3 && v.style == Variant::Reverse) std::swap(c[1], c[2]);
            build(v, 0x00010002, 2, c);  // the upper half of the count word is ignored
            v.fn(block_, ot_, kShift, buffer, 0, 0, 0, 0);
            for (int r = 0; r < 2; ++r) {
                const u8* p = packet(v, r, buffer);
                for (int k = 0; k < v.corners; ++k)
                    EXPECT_EQ(xy_at(p, v.xy[k]), (ScreenXY{c[k].x, c[k].y})) << "corner " << k;
                EXPECT_EQ(xy_at(packet(v, r, 1 - buffer), v.xy[0]), (ScreenXY{0, 0}));
            }
            // Depth 176 / 4 = 44, entry 44 >> 4; the second record is linked
            // last, so it heads the entry.
            EXPECT_TRUE(linked_at(44 >> 4, packet(v, 1, buffer)));
            // The head's tag leads on to the packet that was there before it, so both records hang
            // on one entry and the count is 1.
            EXPECT_EQ(packet_head(packet(v, 1, buffer))->tag, addr32(packet(v, 0, buffer)));
            EXPECT_EQ(linked_count(), 1);
        }
    }
}

TEST_F(ModelSort, EntryFromShiftAndLastProjectedVertex) {
    // shift 12: d = 1000 goes to entry 250. The stored style takes d from the
    // last corner, the reversed style from corner 1.
    const Variant& f3 = kVariants[0];
    // Corner 0 alone would give 800 / 4 = 200 and entry 50; the others give 4000 / 4 = 1000 and,
    // at shift 12, entry 1000 >> 2 = 250.
    build(f3, 1, 1, {ShortVector{0, 0, 800, 0}, ShortVector{800, 0, 4000, 0}, ShortVector{0, 800, 4000, 0}});
    clear_ordering_table_reversed(ot_, 1 << 12);
    sort_model_f3_both(block_, ot_, 12, 0, 0, 0, 0, 0);
    EXPECT_TRUE(linked_at(250, packet(f3, 0, 0)));

    // Corner 1 at 4000 leads to entry 250 and corner 2 at 2000 to entry 125, so the entry tells
    // which of them supplied the depth.
    build(f3, 1, 1, {ShortVector{0, 0, 800, 0}, ShortVector{0, 800, 4000, 0}, ShortVector{800, 0, 2000, 0}});
    clear_ordering_table_reversed(ot_, 1 << 12);
    sort_model_f3_reverse(block_, ot_, 12, 0, 0, 0, 0, 0);
    // 800 * 176 / 4000 = 35.2, cut to 35.
    EXPECT_EQ(xy_at(packet(f3, 0, 0), 12), (ScreenXY{0, 35}));  // corner 1 still in its own field
    EXPECT_TRUE(linked_at(250, packet(f3, 0, 0)));
}

TEST_F(ModelSort, FacingRuleOfEachStyle) {
    struct Shape {
        const char* name;
        std::vector<ShortVector> corners;
        bool stored, reverse;  // linked by the stored-winding / reversed style
    };
    // The cross product of the first three corners is 100 for the front quad, -100 for the back
    // one and 0 for the line. The stored style needs it positive; the reversed quad also takes the
    // line but still refuses the back shape.
    const Shape shapes[] = {
        {"front", {at176(0, 0), at176(10, 0), at176(0, 10), at176(10, 10)}, true, true},
        {"back", {at176(0, 0), at176(0, 10), at176(10, 0), at176(10, 10)}, false, false},
        {"line", {at176(0, 0), at176(5, 5), at176(10, 10), at176(20, 20)}, false, true},
    };
    // Triangles need their own shapes because their reversed style accepts the opposite winding,
    // where the reversed quad accepts the front one.
    const Shape back_triangle{"back triangle", {at176(0, 0), at176(0, 10), at176(10, 0)}, false, true};
    const Shape front_triangle{"front triangle", {at176(0, 0), at176(10, 0), at176(0, 10)}, true, false};
    for (const auto& v : kVariants) {
        std::vector<const Shape*> cases = {&shapes[0], &shapes[1], &shapes[2]};
        if (v.corners == 3) cases = {&front_triangle, &back_triangle, &shapes[2]};
        for (const Shape* s : cases) {
            SCOPED_TRACE(testing::Message() << v.name << " " << s->name);
            clear_ordering_table_reversed(ot_, 1 << kShift);
            build(v, 1, 1, s->corners);
            v.fn(block_, ot_, kShift, 0, 0, 0, 0, 0);
            // The both style links whatever the winding, even the line with no area.
            const bool expected = v.style == Variant::Both ? true : v.style == Variant::Stored ? s->stored : s->reverse;
            EXPECT_EQ(linked_count(), expected ? 1 : 0);
        }
    }
}

TEST_F(ModelSort, NearOrOffScreenRecordsAreSkipped) {
    for (const auto& v : kVariants) {
        SCOPED_TRACE(v.name);
        // Each corner is spoiled in turn, since a single bad corner is enough to drop the whole
        // record.
        for (int k = 0; k < v.corners; ++k) {
            std::vector<ShortVector> c = {at176(0, 0), at176(10, 0), at176(0, 10), at176(10, 10)};
            c[k].z = 87;  // nearer than half the distance 176
            clear_ordering_table_reversed(ot_, 1 << kShift);
            build(v, 1, 1, c);
            v.fn(block_, ot_, kShift, 0, 0, 0, 0, 0);
            EXPECT_EQ(linked_count(), 0) << "near corner " << k;
            // Puts the depth back to 176, so only x = 2000 is wrong: it projects to 2000, past the
            // limit of 1023.
            c[k] = at176(2000, 0);  // off the screen range
            build(v, 1, 1, c);
            v.fn(block_, ot_, kShift, 0, 0, 0, 0, 0);
            EXPECT_EQ(linked_count(), 0) << "off-screen corner " << k;
        }
    }
}

TEST_F(ModelSort, SkippedFramesLinkNothingExceptUnskippedForm) {
    const std::vector<ShortVector> tri = {at176(0, 0), at176(10, 0), at176(0, 10)};
    g_frame_skip = 2;
    for (const auto& v : kVariants) {
        build(v, 1, 1, {at176(0, 0), at176(10, 0), at176(0, 10), at176(10, 10)});
        v.fn(block_, ot_, kShift, 0, 0, 0, 0, 0);
        EXPECT_EQ(linked_count(), 0) << v.name;
        EXPECT_EQ(xy_at(packet(v, 0, 0), 12), (ScreenXY{0, 0})) << v.name << " projected anyway";
    }
    const Variant& g3 = kVariants[3];
    build(g3, 1, 1, tri);
    // The skip counter is still 2 here, yet this form links its packet, in entry 44 >> 4 = 2.
    sort_model_g3_unskipped(block_, ot_, kShift, 0);
    EXPECT_TRUE(linked_at(44 >> 4, packet(g3, 0, 0)));

    g_frame_skip = 0;
    // The count stays at the one entry linked above, so the stub adds and removes nothing.
    sort_model_stub();
    EXPECT_EQ(linked_count(), 1);
}

}  // namespace
