// The picture gallery: its file names, and the gallery run headless over
// part files written into the runner's folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/screens/gallery.h"
#include "game/frontend/screens/option_screens.h"
#include "game/runtime/records.h"
#include "host/le_bytes.h"
#include "tests/game/frontend/screens_fixture.h"
#include "tests/support/temp_cwd.h"

namespace frontend_test {
namespace {

// A part file of picture `picture`: the part's place in video memory (as
// the gallery's own layout has it: the four quarters of 640 x 480) and
// `bytes` bytes of it, every pixel `pixel`.
void write_part(i32 picture, i32 part, u16 pixel, u32 bytes = kGalleryPartBytes) {
    std::vector<u8> b(kGalleryPartBytes, 0);
    const u16 place[4] = {u16(part & 1 ? 320 : 0), u16(part & 2 ? 240 : 0), 320, 240};
    for (u32 i = 0; i < 4; ++i) host::store_le16(&b[24 + 2 * i], place[i]);
    for (u32 i = kGalleryPartHeader; i + 1 < kGalleryPartBytes; i += 2) host::store_le16(&b[i], pixel);
    char name[21];
    gallery_file_name(name, picture, part);
    // The folders as a person lays them out beside the program.
    std::string path(name + 2);
    for (char& c : path)
        if (c == '\\') c = '/';
    for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1))
        std::filesystem::create_directories(path.substr(0, at));
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(b.data(), 1, bytes, f);
    std::fclose(f);
}

TEST(GalleryFiles, NamesAndPathMapping) {
    struct Case {
        i32 picture, part;
        const char* name;
    };
    const Case cases[] = {
        {0, 0, ".\\MAT\\OMK00\\F00A.BIN"},
        {5, 2, ".\\MAT\\OMK01\\F05C.BIN"},
        {11, 3, ".\\MAT\\OMK02\\F0BD.BIN"},
    };
    for (const Case& c : cases) {
        char name[21];
        gallery_file_name(name, c.picture, c.part);
        EXPECT_STREQ(name, c.name);
    }
    // The file is found under the folders with forward slashes, read whole;
    // a missing one reads nothing.
    test_support::TempCwd cwd;
    write_part(5, 2, 0x1234);
    std::vector<u8> buffer(kGalleryPartBytes);
    EXPECT_TRUE(std::filesystem::exists("MAT/OMK01/F05C.BIN"));
    EXPECT_EQ(gallery_part_read(5, 2, buffer.data()), kGalleryPartBytes);
    EXPECT_EQ(host::load_le16(&buffer[kGalleryPartHeader]), 0x1234);
    EXPECT_EQ(gallery_part_read(5, 3, buffer.data()), 0u);
}

class Gallery : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        saved_index_ = g_option_mode.gallery_index;
    }
    void TearDown() override {
        r_.reset();
        g_option_mode.gallery_index = saved_index_;
        RecordsTest::TearDown();
    }
    ScreenRunner& start(u8 level, u8 index) {
        g_settings.gallery_level = level;
        g_settings.gallery_viewed = 0;
        g_option_mode.gallery_index = index;
        r_ = std::make_unique<ScreenRunner>(gallery_view);
        return *r_;
    }
    // Frames until the picture is up (the gallery reads four parts a frame
    // apart after two frames of its loading screen).
    void shown() { r_->frames(12); }
    std::unique_ptr<ScreenRunner> r_;
    u8 saved_index_ = 0;
};

// The index is clamped to the last available picture on entry, each picture
// is marked viewed as soon as it is shown, and left and right wrap inside
// the available ones.
TEST_F(Gallery, IndexClampAndWrap) {
    ScreenRunner& r = start(1, 7);  // pictures 0-2
    shown();
    EXPECT_EQ(g_option_mode.gallery_index, 2);
    EXPECT_EQ(g_settings.gallery_viewed, 1u << 2);
    EXPECT_EQ(g_card_status, -1);  // busy: no soft reset meanwhile
    std::vector<u8> seen;
    for (u8 k : {key::Right, key::Right, key::Left, key::Left}) {
        r.press(k);
        shown();
        seen.push_back(g_option_mode.gallery_index);
    }
    EXPECT_EQ(seen, (std::vector<u8>{0, 1, 0, 2}));
    EXPECT_EQ(g_settings.gallery_viewed, 0b111u);
    r.press(key::Triangle);
    EXPECT_TRUE(r.finish(60));
    EXPECT_EQ(g_card_status, 0);
}

// The last picture of each level: an index past it is clamped to it, right
// from it comes back to picture 0, left from picture 0 goes to it, and the
// menu's mark counts the pictures up to it.
TEST_F(Gallery, TheLastPictureOfEachLevel) {
    for (const auto& [level, last] : {std::pair<u8, u8>{1, 2}, {2, 5}, {3, 8}, {4, 11}}) {
        ScreenRunner& r = start(level, 200);
        shown();
        EXPECT_EQ(g_option_mode.gallery_index, last) << "level " << int(level);
        r.press(key::Right);
        shown();
        EXPECT_EQ(g_option_mode.gallery_index, 0) << "level " << int(level);
        r.press(key::Left);
        shown();
        EXPECT_EQ(g_option_mode.gallery_index, last) << "level " << int(level);
        r.press(key::Triangle);
        EXPECT_TRUE(r.finish(60));
        r_.reset();
        g_settings.gallery_viewed = (1u << last) - 1;
        EXPECT_TRUE(gallery_has_unviewed()) << "the last one unseen, level " << int(level);
        g_settings.gallery_viewed = (1u << (last + 1)) - 1;
        EXPECT_FALSE(gallery_has_unviewed()) << "all seen, level " << int(level);
    }
}

TEST_F(Gallery, OnlyOnePictureAtLevelZero) {
    ScreenRunner& r = start(0, 4);
    shown();
    r.press(key::Right);
    shown();
    r.press(key::Left);
    shown();
    EXPECT_EQ(g_option_mode.gallery_index, 0);
    EXPECT_EQ(g_settings.gallery_viewed, 1u);
    r.press(key::Triangle);
    EXPECT_TRUE(r.finish(60));
}

// A short part file uploads nothing: its quarter stays as the cleared video
// memory left it, the others show their pixels.
TEST_F(Gallery, ShortPartFileShowsNothingForItsPart) {
    ScreenRunner& r = start(0, 0);
    write_part(0, 0, 0x1111);
    write_part(0, 1, 0x2222);
    write_part(0, 2, 0x3333, kGalleryPartBytes - 1);
    write_part(0, 3, 0x4444);
    shown();
    // The parts lie 16 lines lower than their files say.
    EXPECT_EQ(vram_read(10, 16 + 10), 0x1111);
    EXPECT_EQ(vram_read(639, 16 + 239), 0x2222);
    EXPECT_EQ(vram_read(10, 16 + 300), 0);
    EXPECT_EQ(vram_read(319, 16 + 479), 0);
    EXPECT_EQ(vram_read(330, 16 + 479), 0x4444);
    r.press(key::Triangle);
    EXPECT_TRUE(r.finish(60));
}

}  // namespace
}  // namespace frontend_test
