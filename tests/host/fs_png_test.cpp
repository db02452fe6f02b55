#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>

#include "host/fs.h"
#include "host/png.h"

namespace {

std::string make_temp_dir() {
    char tmpl[] = "/tmp/vt_fs_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "";
}

void touch(const std::string& p) { std::ofstream(p) << "x"; }

TEST(ResolvePath, BackslashesAndCaseInsensitiveComponents) {
    std::string root = make_temp_dir();
    ASSERT_FALSE(root.empty());
    mkdir((root + "/vab").c_str(), 0755);
    mkdir((root + "/vab/Wav").c_str(), 0755);
    touch(root + "/vab/Wav/00_Coin_0001.wav");

    struct Case { const char* in; std::string want; } cases[] = {
        {"\\vab\\wav\\00_coin_0001.wav", root + "/vab/Wav/00_Coin_0001.wav"},
        {"\\VAB\\WAV\\00_COIN_0001.WAV", root + "/vab/Wav/00_Coin_0001.wav"},
        {"/vab/Wav/00_Coin_0001.wav", root + "/vab/Wav/00_Coin_0001.wav"},
        // Missing components keep their spelling, so new files are made as spelled.
        {"\\VAB\\wav\\New_File.bin", root + "/vab/Wav/New_File.bin"},
        {"\\nothing\\Here.txt", root + "/nothing/Here.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::resolve_path(root + c.in), c.want) << c.in;

    // Relative paths resolve against the current folder.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
    EXPECT_EQ(host::resolve_path(".\\VAB\\wav\\00_coin_0001.WAV"), "./vab/Wav/00_Coin_0001.wav");
    EXPECT_EQ(host::resolve_path("vab\\WAV"), "vab/Wav");
    ASSERT_EQ(chdir(old), 0);
}

TEST(WriteFileAtomic, ReplacesWholeFile) {
    std::string root = make_temp_dir();
    std::string p = root + "/save.bin";
    const u32 synced = host::folder_syncs();
    ASSERT_TRUE(host::write_file_atomic(p, "old data", 8));
    EXPECT_EQ(host::folder_syncs(), synced + 1) << "the rename is made durable";
    ASSERT_TRUE(host::write_file_atomic(p, "new", 3));
    std::vector<u8> got;
    ASSERT_TRUE(host::read_file(p, got));
    EXPECT_EQ(std::string(got.begin(), got.end()), "new");
    // A folder that does not exist fails and writes nothing; a folder in
    // the file's place stays, and the temporary file goes.
    EXPECT_FALSE(host::write_file_atomic(root + "/no/such/file", "x", 1));
    ASSERT_EQ(::mkdir((root + "/dir").c_str(), 0755), 0);
    ASSERT_TRUE(host::write_file_atomic(root + "/dir/inner", "kept", 4));
    EXPECT_FALSE(host::write_file_atomic(root + "/dir", "x", 1));
    EXPECT_TRUE(host::read_file(root + "/dir/inner", got));
    EXPECT_FALSE(host::read_file(root + "/dir.tmp", got));
}

TEST(Png, RoundTripOf555Pixels) {
    std::string p = make_temp_dir() + "/f.png";
    const u16 px[4] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};  // red, green, blue, white
    u8 rgb[12];
    host::rgb555_to_rgb(px, 2, 2, 4, rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[4], 255);
    EXPECT_EQ(rgb[8], 255);
    ASSERT_TRUE(host::png_write_rgb(p, 2, 2, rgb));
    int w = 0, h = 0;
    std::vector<u8> back;
    ASSERT_TRUE(host::png_read_rgb(p, w, h, back));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(back, std::vector<u8>(rgb, rgb + 12));
    EXPECT_FALSE(host::png_read_rgb(p + ".missing", w, h, back));
}

}  // namespace
