/*
 * Builds TIM images in memory, hands them to the image reader and checks the pointers, rectangles
 * and status it gives back. The reader keeps its place between calls: image_reader_start sets the
 * data, and each image_read_next that succeeds moves on to the following image. The pointers it
 * fills in lead into the caller's own bytes, which is why the tests can check them as word offsets
 * and keep the vector alive while they use them. Three outcomes are told apart: an image, the end
 * of the data, and a damaged block.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Lib_VA2DA/Code/LibApi/tim_reader.h"
#include "host/debug.h"
#include "host/fs.h"
#include "tools/tim_writer.h"

using tools::TimBlock;
using tools::TimImage;

namespace {

// Counts up from base, so an element's value gives away its index: ramp(32, 1) ends in 32, and
// reading that at index 31 shows the whole block is in reach.
std::vector<u16> ramp(int n, u16 base) {
    std::vector<u16> v(n);
    for (int i = 0; i < n; ++i) v[i] = u16(base + i);
    return v;
}

// A 4-bit image of 64 x 2 texels (w = 16 pixels) with a 16-colour CLUT.
TimImage four_bit_image() {
    TimImage im;
    im.mode = 0;
    // The last field is the block's length. Left empty it comes out as the real size, here 12
    // header bytes + 16 colours of 2 bytes = 44.
    im.clut = TimBlock{480, 500, 16, 1, ramp(16, 0x100), {}};
    im.pixels = TimBlock{320, 256, 16, 2, ramp(32, 1), {}};
    return im;
}

// 3 x 2 pixels of 2 bytes: 12 bytes of data behind a 12-byte block header, and no CLUT block.
TimImage direct_image() {
    TimImage im;
    im.mode = 2;
    im.pixels = TimBlock{0, 0, 3, 2, ramp(6, 0x7000), {}};
    return im;
}

// Offset of a pointer from the start of the data, in words.
long word_of(const void* p, const std::vector<u8>& data) {
    return (static_cast<const u8*>(p) - data.data()) / 4;
}

TEST(ImageReader, ReadsImagesWithAndWithoutClutInOrder) {
    const std::vector<u8> data = tools::tim_bytes({four_bit_image(), direct_image()});
    image_reader_start(data.data(), u32(data.size()));
    ImageInfo info{};

    ASSERT_EQ(image_read_next(&info), &info);
    EXPECT_EQ(image_reader_status(), kImageOk);
    EXPECT_EQ(info.mode, 0u);
    ASSERT_NE(info.clut_rect, nullptr);
    EXPECT_EQ(info.clut_rect->x, 480);
    EXPECT_EQ(info.clut_rect->y, 500);
    EXPECT_EQ(info.clut_rect->w, 16);
    // Two words of file header, then three of block header (length, position, size), put the
    // colours at word 5.
    EXPECT_EQ(word_of(info.clut_data, data), 5);
    EXPECT_EQ(info.clut_data[15], 0x10F);
    // the 44-byte CLUT block puts the pixel block at word 13
    EXPECT_EQ(word_of(info.pixel_data, data), 13 + 3);
    EXPECT_EQ(info.pixel_rect->x, 320);
    EXPECT_EQ(info.pixel_rect->h, 2);
    EXPECT_EQ(info.pixel_data[31], 32);

    const long second = 13 + 3 + 16;  // the next image follows the pixel block
    ASSERT_EQ(image_read_next(&info), &info);
    EXPECT_EQ(info.mode, 2u);
    // The same info still held the first image's CLUT, so the reader has to clear both pointers
    // itself.
    EXPECT_EQ(info.clut_rect, nullptr);
    EXPECT_EQ(info.clut_data, nullptr);
    EXPECT_EQ(word_of(info.pixel_data, data), second + 5);
    EXPECT_EQ(info.pixel_data[5], 0x7005);

    EXPECT_EQ(image_read_next(&info), nullptr);  // end of the data
    EXPECT_EQ(image_reader_status(), kImageEnd);
}

TEST(ImageReader, BadFirstWordStopsAndLeavesTheReadPointer) {
    TimImage bad = direct_image();
    // A wrong first word counts as the end of the images, not as damage, and the reader doesn't
    // step past it.
    bad.id = 0x11;
    const std::vector<u8> data = tools::tim_bytes({direct_image(), bad});
    image_reader_start(data.data(), u32(data.size()));
    ImageInfo info{};
    ASSERT_NE(image_read_next(&info), nullptr);
    EXPECT_EQ(image_read_next(&info), nullptr);
    EXPECT_EQ(image_reader_status(), kImageEnd);
    EXPECT_EQ(image_read_next(&info), nullptr);  // still there, still refused
    EXPECT_EQ(image_reader_status(), kImageEnd);
}

TEST(ImageReader, ZeroHeightGivesNoPixelsButAdvances) {
    TimImage empty = direct_image();
    empty.pixels = TimBlock{8, 8, 4, 0, {}, 20};  // a block of 20 bytes with no rows
    const std::vector<u8> data = [&] {
        std::vector<u8> d = tools::tim_bytes({empty});
        d.resize(d.size() + 8, 0);                 // the 8 extra bytes the length claims
        const std::vector<u8> next = tools::tim_bytes({direct_image()});
        d.insert(d.end(), next.begin(), next.end());
        return d;
    }();
    image_reader_start(data.data(), u32(data.size()));
    ImageInfo info{};
    ASSERT_NE(image_read_next(&info), nullptr);
    EXPECT_EQ(info.pixel_data, nullptr);
    EXPECT_EQ(info.pixel_rect->w, 4);
    ASSERT_NE(image_read_next(&info), nullptr);
    // The second image starts at word 2 + 5 = 7, as the empty block's 20 bytes are five words; its
    // pixels come five words later, at 12. Stepping by the rectangle's size instead of the length
    // would land two words short.
    EXPECT_EQ(word_of(info.pixel_data, data), 2 + 5 + 5);
}

TEST(ImageReader, DamagedBlocksAreRejected) {
    struct Case {
        const char* name;
        std::vector<u8> data;
    };
    std::vector<Case> cases;
    {
        std::vector<u8> d = tools::tim_bytes({four_bit_image()});
        d.resize(d.size() - 4);  // truncated inside the pixel block
        cases.push_back({"truncated pixels", d});
        // Six bytes don't even hold the two header words.
        cases.push_back({"header only", std::vector<u8>(d.begin(), d.begin() + 6)});
        // 16 bytes leave 8 for the CLUT block, whose header alone needs 12.
        cases.push_back({"truncated CLUT header", std::vector<u8>(d.begin(), d.begin() + 16)});
    }
    {
        TimImage im = four_bit_image();
        im.pixels.length = 1u << 20;  // claims more than there is
        cases.push_back({"lying pixel length", tools::tim_bytes({im})});
    }
    {
        TimImage im = four_bit_image();
        im.clut->length = 8;  // below its own header
        cases.push_back({"CLUT length below header", tools::tim_bytes({im})});
    }
    {
        TimImage im = direct_image();
        im.pixels.length = 12 + 4;  // 6 pixels do not fit in 4 bytes
        cases.push_back({"pixels do not fit", tools::tim_bytes({im})});
    }
    {
        TimImage im = direct_image();
        // As signed 16-bit numbers these sides are -1 x -1 = 1 pixel, which would fit the 12 data
        // bytes; as unsigned ones they need over 8 GB. The check has to use the unsigned size in a
        // type wide enough for it.
        im.pixels.w = 0xFFFF;  // the rectangle lies about its size
        im.pixels.h = 0xFFFF;
        im.pixels.length = 12 + 12;
        cases.push_back({"huge rectangle", tools::tim_bytes({im})});
    }
    for (const Case& c : cases) {
        // One capture per case, made before the read, ties the message to the case being checked.
        host::DebugCapture capture;
        image_reader_start(c.data.data(), u32(c.data.size()));
        ImageInfo info{};
        EXPECT_EQ(image_read_next(&info), nullptr) << c.name;
        EXPECT_EQ(image_reader_status(), kImageDamaged) << c.name;
        EXPECT_TRUE(capture.contains("damaged")) << c.name;
    }
}

TEST(ImageReader, ReadsAFixtureFile) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vt_tim_reader_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "IMAGE.TIM").string();
    ASSERT_TRUE(tools::write_tim_file(path, {four_bit_image()}));
    std::vector<u8> data;
    ASSERT_TRUE(host::read_file(path, data));
    image_reader_start(data.data(), u32(data.size()));
    ImageInfo info{};
    ASSERT_NE(image_read_next(&info), nullptr);
    EXPECT_EQ(info.clut_data[0], 0x100);
    EXPECT_EQ(info.pixel_data[0], 1);
    std::filesystem::remove_all(dir);
}

TEST(ImageReader, NoDataReadsNothing) {
    // The size is deliberately not zero: the null pointer alone must make the reader report the
    // end.
    image_reader_start(nullptr, 100);
    ImageInfo info{};
    EXPECT_EQ(image_read_next(&info), nullptr);
    EXPECT_EQ(image_reader_status(), kImageEnd);
}

}  // namespace
