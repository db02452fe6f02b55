#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/presentation/lzss_picture.h"
#include "host/le_bytes.h"
#include "host/ptr32.h"
#include "tests/support/copies.h"
#include "tests/support/listed_heap_fake.h"
#include "tools/lzss_writer.h"
#include "tools/tim_writer.h"

namespace {

using tools::LzssToken;
constexpr u8 kUntouched = 0xCD;

// Decodes with the first copy into an output of `room` bytes (sentinels
// after the decoded length); the bytes written, then the output.
std::pair<u32, std::vector<u8>> decode(const std::vector<u8>& stream, std::size_t room) {
    // An exact-size copy, so that a read past the stream's end is caught.
    const std::vector<u8> input(stream.begin(), stream.end());
    std::vector<u8> out(room, kUntouched);
    const u32 n = lzss_decode(input, out);
    return {n, out};
}

std::vector<u8> bytes(std::initializer_list<int> list) {
    std::vector<u8> out;
    for (int b : list) out.push_back(u8(b));
    return out;
}

// A 64 x 64 sprite cell at 4 bits with a 16-colour table: a console image
// of 2,112 bytes with runs and repeats, as the screens' cells have.
std::vector<u8> sprite_cell(u16 x, u16 y) {
    tools::TimImage im;
    im.mode = 0;
    tools::TimBlock clut;
    clut.x = 0;
    clut.y = 500;
    clut.w = 16;
    clut.h = 1;
    for (u16 i = 0; i < 16; ++i) clut.data.push_back(u16(i * 0x0842));
    im.clut = clut;
    im.pixels.x = x;
    im.pixels.y = y;
    im.pixels.w = 16;  // 64 pixels of 4 bits
    im.pixels.h = 64;
    for (u32 row = 0; row < 64; ++row)
        for (u32 col = 0; col < 16; ++col) im.pixels.data.push_back(u16((row / 8 + col) % 5 == 0 ? 0x1234 : row * 3));
    return tools::tim_bytes({im});
}

TEST(LzssPicture, TokenForms) {
    struct Case {
        const char* what;
        u32 length;
        std::vector<LzssToken> tokens;
        std::vector<u8> expected;
    };
    std::vector<LzssToken> twenty;
    std::vector<u8> twenty_bytes;
    for (int i = 0; i < 20; ++i) {
        twenty.push_back(LzssToken::lit(u8(0x40 + i)));
        twenty_bytes.push_back(u8(0x40 + i));
    }
    // Eighteen literals fill the ring from 4078 to its end; two more land at
    // 0 and 1; a reference at 4094 reads 4094, 4095, 0, 1.
    std::vector<LzssToken> wrap = twenty;
    wrap.push_back(LzssToken::ref(4094, 4));
    std::vector<u8> wrap_bytes = twenty_bytes;
    for (int i : {16, 17, 18, 19}) wrap_bytes.push_back(u8(0x40 + i));
    const Case cases[] = {
        {"literal groups", 20, twenty, twenty_bytes},
        {"a reference to r - 1 repeats its byte", 19, {LzssToken::lit('A'), LzssToken::ref(4078, 18)},
         std::vector<u8>(19, 'A')},
        {"the untouched ring gives zeros", 6, {LzssToken::ref(0, 5), LzssToken::lit(9)}, bytes({0, 0, 0, 0, 0, 9})},
        {"reads wrap from 4095 to 0", 24, wrap, wrap_bytes},
        {"a reference past L is cut", 5, {LzssToken::lit('B'), LzssToken::ref(4078, 18)}, std::vector<u8>(5, 'B')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [n, out] = decode(tools::lzss_stream(c.length, c.tokens), c.length + 8);
        EXPECT_EQ(n, c.length);
        EXPECT_EQ(std::vector<u8>(out.begin(), out.begin() + c.length), c.expected);
        EXPECT_EQ(std::vector<u8>(out.begin() + c.length, out.end()), std::vector<u8>(8, kUntouched));
    }
    // The flag byte 0xFF heads each full group of literals.
    const std::vector<u8> s = tools::lzss_stream(20, twenty);
    EXPECT_EQ(s[4], 0xFF);
    EXPECT_EQ(s[13], 0xFF);
    EXPECT_EQ(s[22], 0x0F);
}

TEST(LzssPicture, StopsAtTheLengthWithoutReadingFurther) {
    // Three literals make L; the stream carries a fourth that must not show.
    const auto [n, out] = decode(tools::lzss_stream(3, {LzssToken::lit(1), LzssToken::lit(2), LzssToken::lit(3),
                                                        LzssToken::lit(4)}), 4);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(out, bytes({1, 2, 3, kUntouched}));
    // The length reached exactly at a group's end: no further flag byte is read.
    std::vector<LzssToken> eight(8, LzssToken::lit(7));
    const auto [m, out8] = decode(tools::lzss_stream(8, eight), 8);
    EXPECT_EQ(m, 8u);
}

TEST(LzssPicture, DamagedStreamsStopInsideTheirBuffers) {
    const std::vector<u8> cell = sprite_cell(640, 0);
    const std::vector<u8> stream = tools::lzss_compress(cell);
    // Cut anywhere: the decode ends where the data ends.
    for (std::size_t cut : {std::size_t(0), std::size_t(3), std::size_t(4), std::size_t(5), stream.size() / 2,
                            stream.size() - 1}) {
        SCOPED_TRACE(cut);
        const auto [n, out] = decode(std::vector<u8>(stream.begin(), stream.begin() + long(cut)), cell.size());
        EXPECT_LT(n, cell.size());
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + n, cell.begin()));
    }
    // A length word that promises more than the output holds.
    std::vector<u8> lying = stream;
    host::store_le32(lying, 0, 0xFFFFFFF0u);
    const auto [n, out] = decode(lying, 100);
    EXPECT_EQ(n, 100u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), cell.begin()));
}

TEST(LzssPicture, CopiesDecodeAlikeAndAgain) {
    test_support::expect_distinct_addresses({
        {"lzss_decode", fn_addr32(&lzss_decode)},
        {"lzss_decode_copy2", fn_addr32(&lzss_decode_copy2)},
        {"lzss_decode_copy3", fn_addr32(&lzss_decode_copy3)},
    });
    const std::vector<u8> cell = sprite_cell(640, 0);
    const std::vector<u8> stream = tools::lzss_compress(cell);
    EXPECT_LT(stream.size(), cell.size());
    for (auto* copy : {&lzss_decode, &lzss_decode_copy2, &lzss_decode_copy3, &lzss_decode})
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<u8> out(cell.size());
            EXPECT_EQ(copy(stream, out), cell.size());
            EXPECT_EQ(out, cell);
        }
}

TEST(LzssPicture, LoadUploadsAWholePictureOnly) {
    const std::vector<u8> cell = sprite_cell(704, 64);
    const std::vector<u8> stream = tools::lzss_compress(cell);
    auto clear = [] {
        for (u32 y = 64; y < 128; ++y)
            for (u32 x = 704; x < 720; ++x) g_vram[y * kVramWidth + x] = 0;
        g_vram[500 * kVramWidth + 1] = 0;
    };
    clear();
    // The decoding block goes back whether the picture was whole or not.
    const int live = test_support::g_alloc_live;
    lzss_picture_load_copy3(std::vector<u8>(stream.begin(), stream.end() - 1));
    EXPECT_EQ(vram_read(704, 64), 0) << "a damaged picture is not uploaded";
    EXPECT_EQ(test_support::g_alloc_live, live);
    for (auto* load : {&lzss_picture_load, &lzss_picture_load_copy2, &lzss_picture_load_copy3}) {
        clear();
        load(stream);
        EXPECT_EQ(test_support::g_alloc_live, live);
        EXPECT_EQ(vram_read(704, 64), 0x1234);
        EXPECT_EQ(vram_read(705, 64), 0);
        EXPECT_EQ(vram_read(705, 127), 63 * 3);
        EXPECT_EQ(vram_read(1, 500), 0x0842);
    }
    // No block for the promised length: nothing happens.
    std::vector<u8> huge = stream;
    host::store_le32(huge, 0, 0xFFFFFFF0u);
    clear();
    lzss_picture_load(huge);
    EXPECT_EQ(vram_read(704, 64), 0);
}

}  // namespace
