/*
 * Checks the file wrappers on real files in a temporary folder, and the fixed answers of the pad
 * service stubs.
 */
#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "platform/service_stubs.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FileWrappers, OpenReadSeekAndRefusals) {
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd(dir.path());
    EXPECT_EQ(file_open("missing.bin", 0), kInvalidFileHandle);
    EXPECT_EQ(file_open("missing.bin", 2), kInvalidFileHandle);
    EXPECT_FALSE(dir.exists("missing.bin")) << "never created";
    ::mkdir(dir.file("Data").c_str(), 0755);
    // Created in mixed case with a slash; the opens below use lower case and a backslash, so
    // file_open has to map both.
    dir.write("Data/File.BIN", "0123456789");
    EXPECT_EQ(file_open("data\\file.bin", 3), kInvalidFileHandle) << "an unknown access value fails";
    EXPECT_EQ(file_open("data", 0), kInvalidFileHandle) << "a folder is not a file";
    FileHandle h = file_open("data\\file.bin", 0, 0);
    ASSERT_NE(h, kInvalidFileHandle);
    // The last argument is the origin: 0 start, 1 current position, 2 end. From 5, going back 20
    // would land at -15, so that seek is refused, as is origin 3.
    EXPECT_EQ(file_seek(h, 0, 2), 10u);
    EXPECT_EQ(file_seek(h, 3, 0), 3u);
    EXPECT_EQ(file_seek(h, 2, 1), 5u);
    EXPECT_EQ(file_seek(h, -20, 1), 0xFFFFFFFFu);
    EXPECT_EQ(file_seek(h, 0, 3), 0xFFFFFFFFu);
    char buf[16] = {};
    // The refused seeks left the position at 5, so only 5 of the 16 bytes asked for remain.
    EXPECT_EQ(file_read(h, buf, 16), 5u);
    EXPECT_STREQ(buf, "56789");
    EXPECT_EQ(file_read(h, buf, 16), 0u);
    file_close(h);
    EXPECT_EQ(file_read(kInvalidFileHandle, buf, 4), 0u);
}

TEST(ServiceStubs, AnswersOfTheConsoleQueries) {
    EXPECT_EQ(stub_return_zero(), 0);
    EXPECT_EQ(stub_return_one(), 1);
    EXPECT_EQ(pad_state_stub(0x10), 6u);
    // Only kind 4 is tried with indexes that change the answer.
    struct Case {
        u32 kind, index, want;
    } cases[] = {{1, 0, 4}, {1, 9, 4}, {2, 3, 4}, {3, 0, 0}, {4, 0, 4}, {4, 1, 7}, {4, 2, 0}, {5, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(pad_info_query(0, c.kind, c.index), c.want) << c.kind << "," << c.index;
    u8 a = 0, b = 0;
    pad_set_buffers(&a, &b);
}

}  // namespace
