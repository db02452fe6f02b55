/*
 * Builds small model files in memory with tools::write_model_file, opens one object of a file with
 * model_object_open and unpacks its primitives one by one into a record with model_primitive_read.
 * Opening fills the global g_model_file_reader, and a successful read moves that reader's
 * primitive pointer on, so an object must be opened before anything is read. The checks compare
 * the bytes advanced and the unpacked fields with values worked out by hand, and cover objects and
 * primitives that must be refused. Fields that a primitive form leaves alone are checked by
 * planting marker values in the record first.
 */
#include <cstring>

#include "Lib_VA2DA/Code/LibApi/geometry_model_file.h"
#include "geometry_fixture.h"
#include "host/arena.h"
#include "host/le_bytes.h"
#include "host/ptr32.h"
#include "tools/model_file_writer.h"

namespace {

using tools::ModelFileObject;

// Vertex k is (k, 10k, 100k); normal k is (-k, -10k, -100k).
ModelFileObject object_with(std::vector<u32> words, u32 count) {
    ModelFileObject o;
    // Each index gives its own coordinates, so a resolved position tells which vertex or normal
    // was fetched: (3, 30, 300) can only be vertex 3, and (-4, -40, -400) only normal 4.
    for (i16 k = 0; k < 6; ++k) {
        o.vertices.push_back({k, static_cast<i16>(10 * k), static_cast<i16>(100 * k)});
        o.normals.push_back({static_cast<i16>(-k), static_cast<i16>(-10 * k), static_cast<i16>(-100 * k)});
    }
    o.primitive_words = std::move(words);
    o.primitive_count = count;
    return o;
}

// The first argument lands in the low half of the word, which precedes the high half in a
// little-endian file. It must stay below 0x10000 or it would run into the second: pair(4, 2) is
// 0x00020004.
u32 pair(u32 lo, u32 hi) { return lo | hi << 16; }

class ModelFile : public ::testing::Test {
protected:
    // Kept between reads of one test, so a field that a read does not write still holds the
    // previous or planted value. Each test starts with a zeroed record because gtest builds a new
    // fixture for it.
    ModelFilePrimitive rec{};
    // Bytes advanced by the last read.
    std::ptrdiff_t read_one() {
        // Taken before the call because a successful read moves the pointer. A refused read gives
        // -1, which no real advance can equal.
        const u8* before = g_model_file_reader.primitive;
        if (model_primitive_read(&rec) == nullptr) return -1;
        return g_model_file_reader.primitive - before;
    }
};

TEST_F(ModelFile, OpenChecksObjectIndex) {
    // The two primitive counts differ, so the returned value also tells which object was opened.
    // Neither object has primitive words: opening returns the stored count without needing the
    // primitives themselves.
    const auto file = tools::write_model_file({object_with({}, 3), object_with({}, 7)});
    EXPECT_EQ(model_object_open(file.data(), u32(file.size()), 1), 7);
    EXPECT_EQ(g_model_file_reader.file, file.data());
    EXPECT_EQ(g_model_file_reader.identifier, 0x41u);
    EXPECT_EQ(g_model_file_reader.flags, 0u);
    EXPECT_EQ(g_model_file_reader.object_index, 1u);
    EXPECT_EQ(g_model_file_reader.vertex_count, 6u);
    // Index 2 equals the object count and is the first one out of range; -1 covers the negative
    // side. The open of object 0 after them shows that a refusal does not block later opens.
    EXPECT_EQ(model_object_open(file.data(), u32(file.size()), 2), 0);
    EXPECT_EQ(model_object_open(file.data(), u32(file.size()), -1), 0);
    EXPECT_EQ(model_object_open(file.data(), u32(file.size()), 0), 3);
    // The count word decides, not what the file holds beyond it.
    std::vector<u8> one = file;
    // Byte 8 of the header holds the object count. With it lowered to 1, index 1 is refused
    // although the second entry is still in the buffer.
    host::store_le32(&one[8], 1);
    EXPECT_EQ(model_object_open(one.data(), u32(one.size()), 1), 0);
}

// Nothing outside the file is read: an object whose entry or tables do not
// fit is refused, and a primitive cut off by the end is not unpacked.
TEST_F(ModelFile, WhatDoesNotFitInTheFileIsRefused) {
    const auto good = tools::write_model_file({object_with({0x40010203, 0x000000FF, pair(1, 2)}, 1)});
    // The header takes 12 bytes and an entry 28, so the sizes 11 and kEntry + 27 in the table are
    // each one byte short.
    constexpr u32 kEntry = 12, kWhole = ~0u;
    struct Case {
        const char* what;
        u32 size;              // kWhole: the whole file
        // The overwritten fields are the vertex table (0), vertex count (4), normal table (8) and
        // primitives (16). At the eight bytes of a ShortVector, 0x20000000 vertices take 2^32
        // bytes, a size that becomes 0 in 32-bit arithmetic and would then seem to fit.
        u32 field, value;      // an entry field to overwrite (offset from the entry), when value != 0
    } cases[] = {
        {"empty", 0, 0, 0},
        {"header cut", 11, 0, 0},
        {"entry cut", kEntry + 27, 0, 0},
        {"vertex count", kWhole, 4, 0x20000000},
        {"vertex table past the end", kWhole, 0, 0x10000},
        {"normal table past the end", kWhole, 8, 0x10000},
        {"primitives past the end", kWhole, 16, 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps one overwritten field from leaking into the next.
        std::vector<u8> file = good;
        if (c.value) host::store_le32(&file[kEntry + c.field], c.value);
        const u32 size = c.size == kWhole ? u32(file.size()) : c.size;
        // A good object is opened first so that the reader holds a live primitive pointer. The
        // refused open must drop it, or the read below would still unpack from the earlier object.
        ASSERT_EQ(model_object_open(good.data(), u32(good.size()), 0), 1);
        EXPECT_EQ(model_object_open(file.data(), size, 0), 0);
        EXPECT_EQ(model_primitive_read(&rec), nullptr) << "nothing is left of the object open before";
    }
    // An entry that ends with the file fits: empty tables at the entry itself.
    std::vector<u8> bare(kEntry + 28, 0);
    host::store_le32(&bare[8], 1);
    // Five primitives are claimed with no bytes behind them, and the open still returns 5: whether
    // a primitive fits is settled when it is read.
    host::store_le32(&bare[kEntry + 20], 5);  // primitive count
    EXPECT_EQ(model_object_open(bare.data(), u32(bare.size()), 0), 5);
    // The last primitive's words cut by the end of the file.
    ASSERT_EQ(model_object_open(good.data(), u32(good.size()), 0), 1);
    const u8* at = g_model_file_reader.primitive;
    // One byte less leaves 11 of the primitive's 12 bytes. The object still opens, but the read is
    // refused and leaves the pointer where it was.
    ASSERT_EQ(model_object_open(good.data(), u32(good.size()) - 1, 0), 1);
    EXPECT_EQ(model_primitive_read(&rec), nullptr);
    EXPECT_EQ(g_model_file_reader.primitive, at);
    ASSERT_EQ(model_object_open(good.data(), u32(good.size()), 0), 1);
    EXPECT_EQ(read_one(), 12);
}

TEST_F(ModelFile, LitFlatTriangleFillsThreeColoursAndNormalZero) {
    const auto file = tools::write_model_file(
        {object_with({0x20000304, 0x00302010, pair(4, 2), pair(3, 5)}, 1)});
    model_object_open(file.data(), u32(file.size()), 0);
    // Markers in a fourth colour and a second normal, which a flat triangle has no use for; both
    // must survive the read.
    rec.color[3] = ColorVector{9, 9, 9, 9};
    rec.normal[1] = ShortVector{7, 7, 7, 7};
    EXPECT_EQ(read_one(), 16);
    // The single colour word 0x00302010 is split from its low byte up into 0x10, 0x20, 0x30 and
    // copied to all three corners.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rec.color[k], (ColorVector{0x10, 0x20, 0x30, 0})) << k;
    EXPECT_EQ(rec.color[3], (ColorVector{9, 9, 9, 9}));
    // pair(4, 2) carries normal 4 and vertex 2, pair(3, 5) the vertices 3 and 5. With the header
    // and the colour that makes four words, the 16 bytes above.
    EXPECT_EQ(rec.vertex[0], (ShortVector{2, 20, 200, 0}));
    EXPECT_EQ(rec.vertex[1], (ShortVector{3, 30, 300, 0}));
    EXPECT_EQ(rec.vertex[2], (ShortVector{5, 50, 500, 0}));
    EXPECT_EQ(rec.normal[0], (ShortVector{-4, -40, -400, 0}));
    EXPECT_EQ(rec.normal[1], (ShortVector{7, 7, 7, 7}));
    EXPECT_EQ(rec.vertex_index[2], 5);
    EXPECT_EQ(rec.normal_index[0], 4);
}

TEST_F(ModelFile, TexturedFormsAndTheirQuirks) {
    // Lit textured triangle: texels, CLUT and page words, no indexes stored.
    const u32 t0 = 0x7FFF0201, t1 = 0x00440403, t2 = 0x0605;
    const auto file = tools::write_model_file({object_with(
        {0x24000507, t0, t1, t2, pair(1, 1), pair(2, 3),
         // Unlit textured quad: its one colour reaches three vertices only.
         0x2D010305, t0, t1, t2, 0x0807, 0x00ABCDEF, pair(1, 2), pair(3, 4)},
        2)});
    model_object_open(file.data(), u32(file.size()), 0);
    // This form stores no indexes, so the marker must still be there after the read even though
    // the vertices themselves are resolved.
    rec.vertex_index[0] = 0xEEEE;
    EXPECT_EQ(read_one(), 24);
    // The upper half of the first texel word is the CLUT and that of the second the page; the
    // lower halves hold u in the low byte and v above it, so 0x0605 gives (5, 6).
    EXPECT_EQ(rec.clut, 0x7FFF);
    EXPECT_EQ(rec.tpage, 0x0044);
    EXPECT_EQ(rec.uv[2][0], 5);
    EXPECT_EQ(rec.uv[2][1], 6);
    EXPECT_EQ(rec.vertex[2], (ShortVector{3, 30, 300, 0}));
    EXPECT_EQ(rec.vertex_index[0], 0xEEEE);

    rec.color[3] = ColorVector{1, 1, 1, 1};
    // Eight words are consumed, header included, although the length byte in 0x2D010305 says 3.
    EXPECT_EQ(read_one(), 32);
    EXPECT_EQ(rec.color[2], (ColorVector{0xEF, 0xCD, 0xAB, 0}));
    EXPECT_EQ(rec.color[3], (ColorVector{1, 1, 1, 1}));
    EXPECT_EQ(rec.uv[3][0], 7);
    EXPECT_EQ(rec.vertex[3], (ShortVector{4, 40, 400, 0}));
    EXPECT_EQ(rec.vertex_index[3], 4);
}

TEST_F(ModelFile, SpritesBuildAQuadWithWrappingTexels) {
    const auto file = tools::write_model_file({object_with(
        {0x64010305, pair(2, 0x1234), pair(0xF8F0, 0x0055), pair(20, 30),
         0x7C010204, pair(1, 0), pair(0x0101, 0)},
        2)});
    model_object_open(file.data(), u32(file.size()), 0);
    rec.vertex_index[1] = 0x9999;
    // The words hold vertex 2 with the page, the texel corner (0xF0, 0xF8) with the CLUT, and the
    // size 20 by 30. Corner 3 is therefore vertex (2, 20, 200) plus the size: (22, 50, 200).
    EXPECT_EQ(read_one(), 16);
    EXPECT_EQ(rec.tpage, 0x1234);
    EXPECT_EQ(rec.clut, 0x0055);
    EXPECT_EQ(rec.vertex[3], (ShortVector{22, 50, 200, 0}));
    // Texel coordinates are bytes and wrap: 240 + 20 = 260 becomes 4, and 248 + 30 = 278 becomes
    // 22.
    EXPECT_EQ(rec.uv[1][0], static_cast<u8>(0xF0 + 20));
    EXPECT_EQ(rec.uv[3][1], static_cast<u8>(0xF8 + 30));
    EXPECT_EQ(rec.vertex_index[0], 2);
    EXPECT_EQ(rec.vertex_index[1], 0x9999);

    // This header has no size word and stands for a 16 by 16 sprite: y goes from 10 to 26 and u
    // from 1 to 17.
    EXPECT_EQ(read_one(), 12);
    EXPECT_EQ(rec.vertex[2], (ShortVector{1, 26, 100, 0}));
    EXPECT_EQ(rec.uv[3][0], 17);
}

TEST_F(ModelFile, UnknownHeaderStaysPut) {
    // Only the lowest byte differs from the known header 0x20000304. The reader must not use the
    // length byte to skip it, so a second read meets the same header again.
    const auto file = tools::write_model_file({object_with({0x20000305, 0, 0, 0}, 1)});
    model_object_open(file.data(), u32(file.size()), 0);
    const u8* at = g_model_file_reader.primitive;
    EXPECT_EQ(model_primitive_read(&rec), nullptr);
    EXPECT_EQ(model_primitive_read(&rec), nullptr);
    EXPECT_EQ(g_model_file_reader.primitive, at);
}

TEST_F(ModelFile, EveryHeaderReadsItsInputWords) {
    // Each primitive reads as many words as its header's input length, except
    // the unlit textured quads (seven: T0..T3, C, V0V1, V2V3) and the
    // one-colour lit gouraud triangles (six: read as three colours).
    auto words_of = [](u32 h) -> u32 {
        // The exceptions are matched on the upper half alone. For the rest, bits 8 to 15 give the
        // count: 0x20000304 reads 3 words, whereas 0x30000406 says 4 but reads 6.
        switch (h & 0xFFFF0000u) {
        case 0x2D010000u: case 0x2D030000u: case 0x2F010000u: case 0x2F030000u: return 7;
        case 0x30000000u: case 0x30020000u: case 0x32000000u: case 0x32020000u: return 6;
        default: return (h >> 8) & 0xFF;
        }
    };
    const u32 headers[] = {
        0x20000304, 0x20020304, 0x22000304, 0x22020304, 0x20040506, 0x20060506, 0x22040506, 0x22060506,
        0x21010304, 0x21030304, 0x23010304, 0x23030304, 0x24000507, 0x24020507, 0x26000507, 0x26020507,
        0x25010607, 0x25030607, 0x27010607, 0x27030607, 0x28000405, 0x28020405, 0x2A000405, 0x2A020405,
        0x28040708, 0x28060708, 0x30040708, 0x30060708, 0x29010305, 0x29030305, 0x2B010305, 0x2B030305,
        0x2C000709, 0x2C020709, 0x2E000709, 0x2E020709, 0x2D010305, 0x2D030305, 0x2F010305, 0x2F030305,
        0x30000406, 0x30020406, 0x30040606, 0x30060606, 0x32000406, 0x32020406, 0x32040606, 0x32060606,
        0x31010506, 0x31030506, 0x33010506, 0x33030506, 0x34000609, 0x34020609, 0x36000609, 0x36020609,
        0x35010809, 0x35030809, 0x37010809, 0x37030809, 0x38000508, 0x38020508, 0x40000508, 0x40020508,
        0x38040808, 0x38060808, 0x40040808, 0x40060808, 0x39010608, 0x39030608, 0x3B010608, 0x3B030608,
        0x3C00080C, 0x3C02080C, 0x3E00080C, 0x3E02080C, 0x3D010A0C, 0x3D030A0C, 0x3F010A0C, 0x3F030A0C,
        0x40010203, 0x42010203, 0x50010304, 0x52010304, 0x64010305, 0x66010305, 0x6C010204, 0x6E010204,
        0x74010204, 0x76010204, 0x7C010204, 0x7E010204,
    };
    for (u32 h : headers) {
        const u32 words = words_of(h);
        // pair(1, 2) fills every word after the header, so whichever half is taken as an index
        // lies within the six vertices and normals.
        std::vector<u32> prim(1 + words, pair(1, 2));
        prim[0] = h;
        const auto file = tools::write_model_file({object_with(prim, 1)});
        model_object_open(file.data(), u32(file.size()), 0);
        EXPECT_EQ(read_one(), 4 * (1 + static_cast<std::ptrdiff_t>(words))) << std::hex << h;
    }
}

TEST_F(ModelFile, AddressPositionsAndIndexesBeyondTheTable) {
    host::arena_init();
    u8* mem = static_cast<u8*>(host::arena_alloc(4096));
    // The tables are written as addresses for a file lying at mem, so the bytes are copied there
    // before the open. The block comes from the arena because such an address has to fit in 32
    // bits.
    const auto file = tools::write_model_file({object_with({0x40010203, 0x000000FF, pair(5, 6)}, 1)}, 7,
                                              addr32(mem));
    std::memcpy(mem, file.data(), file.size());
    EXPECT_EQ(model_object_open(mem, u32(file.size()), 0), 1);
    // Index 6 has no vertex behind it: the marker must stay, yet the index is still recorded and
    // the primitive still counts as read.
    rec.vertex[1] = ShortVector{-1, -1, -1, -1};
    EXPECT_EQ(read_one(), 12);
    EXPECT_EQ(rec.vertex[0], (ShortVector{5, 50, 500, 0}));
    EXPECT_EQ(rec.vertex[1], (ShortVector{-1, -1, -1, -1}));  // index 6 is past the 6 vertices
    EXPECT_EQ(rec.vertex_index[1], 6);
    EXPECT_EQ(rec.color[1].r, 0xFF);
    host::arena_free(mem);
}

}  // namespace
