/*
 * Checks packet initialisers, packed words and ordering-table links against their exact bit
 * layout. Most of the packet tests fill a raw buffer with 0xAB, run an initialiser over it and
 * compare bytes, so a byte still holding 0xAB was not written. The ordering-table tests clear a
 * table, hook packets into its entries and read the chain back through follow(), which depends on
 * the clear functions having registered the table. That registry is shared by the whole process
 * and outlives a test, so counts are either taken relative to a starting value or forced to
 * capacity.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "host/ptr32.h"

namespace {

// Reads a little-endian u32 at a byte offset of a packet.
u32 word_at(const void* p, int offset) {
    // Copying the bytes avoids reading the packet through an unrelated type and puts no alignment
    // demand on the offset. The value comes out in the host's byte order.
    u32 w;
    std::memcpy(&w, static_cast<const u8*>(p) + offset, 4);
    return w;
}

// Bytes 0 to 3 must become zero and byte 7 the code. Bytes 4 and 6 sample the colour and byte 8
// the first payload byte, and all three must keep the fill.
TEST(PacketInit, EveryInitialiserClearsTagAndSetsCodeOnly) {
    alignas(4) static u8 buf[64];
    struct Case {
        u8 code;
        // Each initialiser takes its own packet type, so captureless lambdas wrap them to one
        // signature that fits a plain function pointer.
        void* (*init)(void*);
    };
    const Case cases[] = {
        {0x20, [](void* p) -> void* { return init_flat_triangle_packet(static_cast<PacketF3*>(p)); }},
        {0x24, [](void* p) -> void* { return init_textured_triangle_packet(static_cast<PacketFT3*>(p)); }},
        {0x28, [](void* p) -> void* { return init_flat_quad_packet(static_cast<PacketF4*>(p)); }},
        {0x2C, [](void* p) -> void* { return init_textured_quad_packet(static_cast<PacketFT4*>(p)); }},
        {0x30, [](void* p) -> void* { return init_gouraud_triangle_packet(static_cast<PacketG3*>(p)); }},
        {0x34, [](void* p) -> void* { return init_gouraud_textured_triangle_packet(static_cast<PacketGT3*>(p)); }},
        {0x38, [](void* p) -> void* { return init_gouraud_quad_packet(static_cast<PacketG4*>(p)); }},
        {0x3C, [](void* p) -> void* { return init_gouraud_textured_quad_packet(static_cast<PacketGT4*>(p)); }},
        {0x40, [](void* p) -> void* { return init_line_packet(static_cast<PacketLF2*>(p)); }},
        {0x50, [](void* p) -> void* { return init_gouraud_line_packet(static_cast<PacketLG2*>(p)); }},
        {0x60, [](void* p) -> void* { return init_tile_packet(static_cast<PacketTile*>(p)); }},
        {0x64, [](void* p) -> void* { return init_sprite_packet(static_cast<PacketSprite*>(p)); }},
        {0x68, [](void* p) -> void* { return init_tile1_packet(static_cast<PacketTile1*>(p)); }},
        {0x70, [](void* p) -> void* { return init_tile8_packet(static_cast<PacketTile8*>(p)); }},
        {0x74, [](void* p) -> void* { return init_sprite8_packet(static_cast<PacketSprite8*>(p)); }},
        {0x78, [](void* p) -> void* { return init_tile16_packet(static_cast<PacketTile16*>(p)); }},
        {0x7C, [](void* p) -> void* { return init_sprite16_packet(static_cast<PacketSprite16*>(p)); }},
    };
    for (const Case& c : cases) {
        // Refilled on each pass, as otherwise the zero tag left by the previous packet would
        // satisfy the tag check for the next one.
        std::memset(buf, 0xAB, sizeof buf);
        // The initialiser hands back the pointer it was given, which lets callers allocate and
        // initialise in one expression.
        EXPECT_EQ(c.init(buf), buf);
        EXPECT_EQ(word_at(buf, 0), 0u) << std::hex << int(c.code);
        EXPECT_EQ(buf[7], c.code);
        // colour and payload stay the caller's
        EXPECT_EQ(buf[4], 0xAB);
        EXPECT_EQ(buf[6], 0xAB);
        EXPECT_EQ(buf[8], 0xAB);
    }
}

// The end word sits straight after the last vertex, so its offset follows from the layout. Flat
// with three points: tag 0, colour and code 4, vertices 8, 12 and 16, end 20. A gouraud line adds
// a colour word before each later vertex, which moves the end to 28 for three points and 36 for
// four.
TEST(PacketInit, PolylinesWriteEndWordsAndGouraudPads) {
    alignas(4) static u8 buf[64];
    std::memset(buf, 0xAB, sizeof buf);
    init_polyline3_packet(reinterpret_cast<PacketLF3*>(buf));
    EXPECT_EQ(buf[7], 0x48);
    EXPECT_EQ(word_at(buf, 20), 0x55555555u);

    std::memset(buf, 0xAB, sizeof buf);
    init_polyline4_packet(reinterpret_cast<PacketLF4*>(buf));
    EXPECT_EQ(buf[7], 0x4C);
    EXPECT_EQ(word_at(buf, 24), 0x55555555u);

    std::memset(buf, 0xAB, sizeof buf);
    init_gouraud_polyline3_packet(reinterpret_cast<PacketLG3*>(buf));
    EXPECT_EQ(buf[7], 0x58);
    // Byte 23 is the fourth byte of the third colour word, at 20 to 23, where the first colour
    // word holds its code.
    EXPECT_EQ(buf[23], 0);
    EXPECT_EQ(word_at(buf, 28), 0x55555555u);
    EXPECT_EQ(buf[20], 0xAB);  // rgb2 itself untouched

    std::memset(buf, 0xAB, sizeof buf);
    init_gouraud_polyline4_packet(reinterpret_cast<PacketLG4*>(buf));
    EXPECT_EQ(buf[7], 0x5C);
    EXPECT_EQ(buf[23], 0);
    EXPECT_EQ(buf[31], 0);
    EXPECT_EQ(word_at(buf, 36), 0x55555555u);
    // Byte 15, the pad of the second colour, is in this list: it keeps its fill, while the pads at
    // 23 and 31 are zeroed.
    for (int i : {12, 13, 14, 15, 20, 21, 22, 28, 29, 30}) EXPECT_EQ(buf[i], 0xAB) << i;
}

// Pixels take 16 bits, two to a word, and start at byte 16. 4 x 6 is 24 pixels or 12 words, so
// they end at byte 64, where the closing word goes. 5 x 5 is 25 pixels, which rounds up to 13
// words and is refused.
TEST(PacketInit, ImageLoadFitsTwelveWordsAndRejectsThirteen) {
    alignas(4) static u8 buf[80];
    std::memset(buf, 0xAB, sizeof buf);
    const VramRect fits{100, 200, 4, 6};
    // On success the return value equals the closing word stored behind the pixels; a refused
    // rectangle returns 0.
    EXPECT_EQ(init_image_load_packet(reinterpret_cast<PacketImageLoad*>(buf), &fits), 0x01000000u);
    EXPECT_EQ(word_at(buf, 0), 0xABABABABu);  // tag left alone
    EXPECT_EQ(word_at(buf, 4), 0xA0000000u);
    EXPECT_EQ(word_at(buf, 8), 100u | 200u << 16);
    EXPECT_EQ(word_at(buf, 12), 4u | 6u << 16);
    EXPECT_EQ(word_at(buf, 64), 0x01000000u);
    EXPECT_EQ(word_at(buf, 16), 0xABABABABu);  // pixels are the caller's

    std::memset(buf, 0xAB, sizeof buf);
    const VramRect too_big{0, 0, 5, 5};
    EXPECT_EQ(init_image_load_packet(reinterpret_cast<PacketImageLoad*>(buf), &too_big), 0u);
    // A refusal must come before the first write, so the whole buffer still holds the fill.
    for (u8 b : buf) ASSERT_EQ(b, 0xAB);

    // an odd pixel count rounds up to whole words: 3 x 3 = 9 pixels, 5 words
    const VramRect odd{0, 0, 3, 3};
    // The refused call left only fill behind, so the closing word at 16 + 5 * 4 = 36 can only come
    // from this call.
    init_image_load_packet(reinterpret_cast<PacketImageLoad*>(buf), &odd);
    EXPECT_EQ(word_at(buf, 16 + 20), 0x01000000u);
}

// Unlike the drawing primitives, these initialisers leave the tag alone, so a packet keeps
// whatever link it has.
TEST(PacketInit, CommandPacketsFillWordOneAndKeepTag) {
    alignas(4) static u8 buf[32];
    std::memset(buf, 0xAB, sizeof buf);
    auto* dm = reinterpret_cast<PacketDrawMode*>(buf);
    init_draw_mode_packet(dm, 1, 1, 0xFFFF);
    EXPECT_EQ(dm->tag, 0xABABABABu);
    // The page argument is masked to 0x9FF, so 0xFFFF cannot spill into flag bits 9 and 10 or into
    // the command byte.
    EXPECT_EQ(dm->word1, 0xE1000000u | 1u << 9 | 1u << 10 | 0x9FFu);
    init_draw_mode_packet(dm, 0, 0, 0x1A);
    EXPECT_EQ(dm->word1, 0xE100001Au);
    EXPECT_EQ(buf[7], 0xE1);

    init_draw_mode_window_packet(dm, 0, 1, 0x1A, nullptr);
    // Only the second flag is 1 here and bit 9 appears (0x200 | 0x1A = 0x21A), so the first flag
    // is the one behind bit 10. A null window yields a zero window word.
    EXPECT_EQ(dm->word1, 0xE100021Au);
    EXPECT_EQ(dm->window, 0u);
    // Offsets and masks are stored in units of 8 pixels: y 32 gives 4 at bit 15, x 16 gives 2 at
    // bit 10, and with the masks the word is 0xE2020A18.
    const VramRect win{16, 32, 64, 128};
    init_draw_mode_window_packet(dm, 0, 0, 0, &win);
    // mask w: ~63 & 0xFF = 0xC0 >> 3 = 0x18; mask h: ~127 & 0xFF = 0x80 >> 3 = 0x10
    EXPECT_EQ(dm->window, 0xE2000000u | (32u >> 3) << 15 | (16u >> 3) << 10 | 0x10u << 5 | 0x18u);

    // Chaining turns the command byte from 0xE1 into 0xE3, so it has to follow the initialiser,
    // which writes 0xE1 again.
    EXPECT_EQ(set_draw_mode_chained(dm), 0);
    EXPECT_EQ(buf[7], 0xE3);

    std::memset(buf, 0xAB, sizeof buf);
    const VramRect r{-3, 240, 320, 200};
    init_depth_clear_packet(reinterpret_cast<PacketDepthClip*>(buf), &r);
    EXPECT_EQ(word_at(buf, 0), 0xABABABABu);
    EXPECT_EQ(word_at(buf, 4), 0xE8000000u);
    // The negative x must be cut to 16 bits (0xFFFD) before it is combined; sign-extended to 32
    // bits it would overwrite the y of 240 in the upper half.
    EXPECT_EQ(word_at(buf, 12), u32(u16(-3)) | 240u << 16);
    EXPECT_EQ(word_at(buf, 16), 320u | 200u << 16);

    const PacketXY xy{160, -120};
    init_draw_offset_packet(reinterpret_cast<PacketDrawOffset*>(buf), &xy);
    EXPECT_EQ(word_at(buf, 4), 0xF0000000u);
    EXPECT_EQ(word_at(buf, 12), 160u | u32(u16(-120)) << 16);

    const VramRect src{1, 2, 30, 40};
    init_vram_move_packet(reinterpret_cast<PacketVramMove*>(buf), &src, 500, 260);
    EXPECT_EQ(word_at(buf, 4), 0xF8000000u);
    EXPECT_EQ(word_at(buf, 8), 40u | 30u << 16);  // height before width
    EXPECT_EQ(word_at(buf, 12), 1u | 2u << 16);
    EXPECT_EQ(word_at(buf, 16), 500u | 260u << 16);
}

TEST(PacketFlags, SemiAndRawBitsSetAndClear) {
    static PacketFT4 p;
    init_textured_quad_packet(&p);
    // Any non-zero argument counts as on: 5 sets just bit 1, taking 0x2C to 0x2E. The raw flag is
    // bit 0, and packet_kind masks both away.
    set_packet_semi_transparent(&p, 5);
    EXPECT_EQ(p.code, 0x2E);
    set_packet_raw_texture(&p, 1);
    EXPECT_EQ(p.code, 0x2F);
    set_packet_semi_transparent(&p, 0);
    EXPECT_EQ(p.code, 0x2D);
    EXPECT_EQ(packet_kind(&p), 0x2C);
}

TEST(PacketWords, TexturePageAndClut) {
    struct Case {
        i32 colour, semi, x, y;
        u16 want;
    };
    // The x origin counts in steps of 64 and y 256 sets bit 4, so the first row is 2 << 7 | 1 << 5
    // | 0x10 | 5 = 0x135. In the fourth row x 1023 rounds down to column 15, and y 768 is 256 +
    // 512, where the 512 goes to bit 11.
    const Case pages[] = {
        {2, 1, 320, 256, 0x135},
        {0, 0, 0, 0, 0x000},
        {1, 3, 960, 0, 0x0EF},
        {3, 2, 1023, 768, u16(3 << 7 | 2 << 5 | 0x10 | 0xF | 0x800)},
        {6, 5, 64, 0, u16(2 << 7 | 1 << 5 | 1)},  // modes are masked to two bits
    };
    for (const Case& c : pages) {
        EXPECT_EQ(make_texture_page_word(c.colour, c.semi, c.x, c.y), c.want) << c.x << "," << c.y;
    }
    // The palette's x counts in steps of 16 and y starts at bit 6: 480 / 16 = 0x1E and 500 << 6 =
    // 0x7D00.
    EXPECT_EQ(make_clut_word(480, 500), 0x7D1E);
    EXPECT_EQ(make_clut_word(0, 0), 0);
    EXPECT_EQ(make_clut_word(1023, 511), u16(511 << 6 | 63));
    EXPECT_EQ(page_origin_x(0x135), 320);
    EXPECT_EQ(page_origin_y(0x135), 256);
    EXPECT_EQ(clut_origin_x(0x7D1E), 480);
    EXPECT_EQ(clut_origin_y(0x7D1E), 500);
}

// Follows a chain the way the walk does: table entries are passed over,
// everything else is recorded.
std::vector<void*> follow(const PacketTag* start) {
    std::vector<void*> seen;
    // Begins with the word stored in the start entry, so the start itself is never looked up or
    // recorded.
    PacketTag link = *start;
    // The guard makes a chain that loops end after 100000 steps instead of hanging the test.
    for (int guard = 0; !is_end_tag(link) && guard < 100000; ++guard) {
        // Entries are told from packets by address alone, through the registry; a table missing
        // from it would show up here as packets.
        if (!ot_is_table_entry(link)) seen.push_back(link_target(link));
        // Packets and table entries both keep their link in the first word, so one read serves
        // either.
        link = *static_cast<const PacketTag*>(link_target(link));
    }
    return seen;
}

TEST(OrderingTable, ClearFormsAndSingleEntry) {
    // Static storage matters because the table stays registered after the test ends: its address
    // is not reused by another object that would then be taken for a table.
    static PacketTag t[4];
    EXPECT_EQ(ot_clear_forward(t, 4), t);
    EXPECT_EQ(t[0], addr32(&t[1]));
    EXPECT_EQ(t[2], addr32(&t[3]));
    EXPECT_EQ(t[3], 0xFFFFFFFFu);
    EXPECT_EQ(clear_ordering_table_reversed(t, 4), t);
    EXPECT_EQ(t[0], 0xFFFFFFFFu);
    EXPECT_EQ(t[1], addr32(&t[0]));
    EXPECT_EQ(t[3], addr32(&t[2]));
    // With one entry there is no neighbour to link to, so both directions leave just the end tag.
    ot_clear_forward(t, 1);
    EXPECT_EQ(t[0], 0xFFFFFFFFu);
    clear_ordering_table_reversed(t, 1);
    EXPECT_EQ(t[0], 0xFFFFFFFFu);
}

TEST(OrderingTable, ReversedDrawsHighIndexFirstAndLastAddedFirst) {
    static PacketTag ot[8];
    static PacketTile1 a, b, c, d;
    clear_ordering_table_reversed(ot, 8);
    // an empty table passes over its n-1 links and draws nothing
    EXPECT_TRUE(follow(&ot[7]).empty());

    // Adding puts the packet between the entry and whatever the entry held. The walk from entry 7
    // meets b behind entry 5, then c and a behind entry 4, then d behind entry 0.
    ot_add_packet(&ot[4], &a);
    ot_add_packet(&ot[5], &b);
    ot_add_packet(&ot[4], &c);  // added after a: drawn before it
    ot_add_packet(&ot[0], &d);
    const std::vector<void*> want{&b, &c, &a, &d};
    EXPECT_EQ(follow(&ot[7]), want);
}

TEST(OrderingTable, ForwardTableAndRunSplice) {
    static PacketTag ot[3];
    static PacketTile1 a, b, c;
    ot_clear_forward(ot, 3);
    ot_add_packet(&ot[0], &a);
    // a hand-built chain b -> c spliced in front of entry 2
    b.tag = addr32(&c);
    // Only the ends of the run are joined: the entry points to b, c takes over the entry's old
    // link, and the link from b to c stays as built.
    EXPECT_EQ(ot_add_packet_run(&ot[2], &b, &c), &ot[2]);
    const std::vector<void*> want{&a, &b, &c};
    EXPECT_EQ(follow(&ot[0]), want);
    // Overwriting the entry's word drops everything behind it, so b and c leave the chain while a,
    // hooked to entry 0, stays.
    set_link_word(&ot[2], kEndTag);
    const std::vector<void*> cut{&a};
    EXPECT_EQ(follow(&ot[0]), cut);
}

TEST(OrderingTable, RegistryTracksReclearsOverlapsAndForgets) {
    static PacketTag big[64];
    // Earlier tests may have left tables registered, so the counts below are relative to this one.
    const int before = ot_registered_table_count();
    clear_ordering_table_reversed(big, 64);
    clear_ordering_table_reversed(big, 64);  // same table again: one range
    EXPECT_EQ(ot_registered_table_count(), before + 1);
    EXPECT_TRUE(ot_is_table_entry(addr32(&big[63])));

    // the same memory reused as two smaller tables replaces the big one
    clear_ordering_table_reversed(big, 8);
    // The first small clear already removed the 64-entry range it overlaps, so these two tables
    // are all that is added to the starting count.
    clear_ordering_table_reversed(big + 32, 8);
    EXPECT_EQ(ot_registered_table_count(), before + 2);
    EXPECT_TRUE(ot_is_table_entry(addr32(&big[7])));
    EXPECT_FALSE(ot_is_table_entry(addr32(&big[8])));   // now packet memory
    EXPECT_TRUE(ot_is_table_entry(addr32(&big[39])));
    EXPECT_FALSE(ot_is_table_entry(addr32(&big[40])));

    // forgetting one of two tables on one page keeps the other
    ot_forget_tables(big + 32, 8 * sizeof(PacketTag));
    EXPECT_EQ(ot_registered_table_count(), before + 1);
    EXPECT_TRUE(ot_is_table_entry(addr32(&big[7])));
    EXPECT_FALSE(ot_is_table_entry(addr32(&big[39])));

    // Takes a byte range, not a table: the 8-entry table left inside it goes although the range is
    // larger.
    ot_forget_tables(big, sizeof big);
    EXPECT_EQ(ot_registered_table_count(), before);
    EXPECT_FALSE(ot_is_table_entry(addr32(&big[0])));

    // a table over several pages: every entry, and nothing past its ends
    static PacketTag wide[4 + 3 * 1024 + 4];
    // 3 * 1024 entries of 4 bytes are 12288 bytes, three pages of 4096. The four spare entries on
    // each side give the checks addresses just outside the table.
    clear_ordering_table_reversed(wide + 4, 3 * 1024);
    // Steps of 97 sample every page, and the last entry is checked separately because the stride
    // need not land on it.
    for (int i = 4; i < 4 + 3 * 1024; i += 97) EXPECT_TRUE(ot_is_table_entry(addr32(&wide[i]))) << i;
    EXPECT_TRUE(ot_is_table_entry(addr32(&wide[4 + 3 * 1024 - 1])));
    EXPECT_FALSE(ot_is_table_entry(addr32(&wide[3])));
    EXPECT_FALSE(ot_is_table_entry(addr32(&wide[4 + 3 * 1024])));
    ot_forget_tables(wide, sizeof wide);
    EXPECT_FALSE(ot_is_table_entry(addr32(&wide[1000])));
}

TEST(OrderingTable, FullRegistryDropsTheOldestTable) {
    // One table more than the registry holds, so clearing them in order pushes out many[0], along
    // with anything registered before this test.
    static PacketTag many[kOtRegistryCapacity + 1][2];
    // The tables lie back to back in memory, yet each must stay a range of its own or the count
    // would fall short of capacity.
    for (auto& t : many) clear_ordering_table_reversed(t, 2);
    EXPECT_EQ(ot_registered_table_count(), kOtRegistryCapacity);
    EXPECT_FALSE(ot_is_table_entry(addr32(&many[0][0])));
    for (int i = 1; i <= kOtRegistryCapacity; ++i) EXPECT_TRUE(ot_is_table_entry(addr32(&many[i][1]))) << i;
    // One range covers them all, so later tests do not start with a registry filled by these
    // tables.
    ot_forget_tables(many, sizeof many);
}

}  // namespace
