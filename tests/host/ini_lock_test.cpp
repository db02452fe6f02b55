/*
 * Checks the reading of ini files in the manner of the Win32 private profile calls, and a named
 * lock with one holder at a time. One test queries a single awkward ini file in a temporary
 * folder. The lock tests steer the lock's folder through XDG_RUNTIME_DIR: one takes and frees the
 * lock for real, the other only computes paths.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <string>
#include "host/ini.h"
#include "host/instance_lock.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace host;

TEST(Profile, ReadsLikeThePrivateProfileFunctions) {
    testing_support::TempDir dir;
    dir.write("Test.ini",
              "; comment\r\n"
              "[Other]\r\nFull=no\r\n"
              "[ window ]\r\n"
              "  FULL =  \"True Colour\"  \r\n"
              "Size=320x240\r\n"
              "Num = -12abc\r\n"
              "Hex=0x1F\r\n"
              "Word=abc\r\n"
              "Empty=\r\n"
              "[Window]\r\nSize=640x480\r\n");
    std::string path = dir.file("test.INI");  // found ignoring case
    char buf[64];
    // The quotes are dropped, so 11 counts the characters of True Colour without the terminator.
    // Full=no under [Other] must not answer.
    EXPECT_EQ(profile_get_string("Window", "Full", "true", buf, sizeof buf, path), 11u);
    EXPECT_STREQ(buf, "True Colour");
    profile_get_string("WINDOW", "size", "", buf, sizeof buf, path);
    EXPECT_STREQ(buf, "320x240") << "the first section of a name counts";
    EXPECT_EQ(profile_get_string("Window", "Missing", "dflt", buf, sizeof buf, path), 4u);
    EXPECT_STREQ(buf, "dflt");
    // Four bytes hold three characters and the terminator; the result counts what was copied, not
    // the full length of 320x240.
    EXPECT_EQ(profile_get_string("Window", "Size", "", buf, 4, path), 3u);
    EXPECT_STREQ(buf, "320") << "cut to the buffer";
    // A key that is present but empty gives an empty string, not the default.
    EXPECT_EQ(profile_get_string("Window", "Empty", "dflt", buf, sizeof buf, path), 0u);
    EXPECT_EQ(profile_get_string("Window", "Full", "true", buf, sizeof buf, dir.file("none.ini")), 4u);
    EXPECT_STREQ(buf, "true");

    struct Case {
        const char* key;
        i32 def;
        i32 want;
    } cases[] = {{"Num", 5, -12}, {"Hex", 5, 31}, {"Word", 5, 0}, {"Empty", 5, 0}, {"Missing", 5, 5}};
    // A number ends at the first character that cannot belong to it: -12abc gives -12, and 0x1F is
    // read as hex. Word has no digits and gives 0, not the default 5.
    for (const Case& c : cases) EXPECT_EQ(profile_get_int("Window", c.key, c.def, path), c.want) << c.key;
}

TEST(InstanceLock, SecondAcquireFailsUntilReleased) {
    testing_support::TempDir dir;
    testing_support::ScopedEnv runtime_dir("XDG_RUNTIME_DIR", dir.path());
    EXPECT_EQ(instance_lock_path("ZevGameLibMutex"), dir.file("ZevGameLibMutex"));
    i32 first = -1, second = -1;
    EXPECT_EQ(instance_lock_acquire("ZevGameLibMutex", &first), InstanceLockResult::Taken);
    // The second attempt comes from the same process and must still be refused; POSIX record
    // locks, which belong to the process, would let it through.
    EXPECT_EQ(instance_lock_acquire("ZevGameLibMutex", &second), InstanceLockResult::HeldElsewhere);
    EXPECT_EQ(second, -1);
    instance_lock_release(first);
    EXPECT_EQ(instance_lock_acquire("ZevGameLibMutex", &second), InstanceLockResult::Taken);
    instance_lock_release(second);
    // No lock file can be made in a folder that does not exist, and that is told apart from a lock
    // held elsewhere.
    setenv("XDG_RUNTIME_DIR", dir.file("missing").c_str(), 1);
    EXPECT_EQ(instance_lock_acquire("ZevGameLibMutex", &first), InstanceLockResult::Unavailable);
}

// The runtime folder holds the lock only when it is an absolute path; an
// empty, missing or relative one falls back to /tmp with the user id.
TEST(InstanceLock, RelativeRuntimeFolderIsIgnored) {
    const std::string fallback = "/tmp/ZevGameLibMutex." + std::to_string(::getuid());
    testing_support::ScopedEnv runtime_dir("XDG_RUNTIME_DIR", "");
    struct Case {
        const char* value;  // null: unset
        std::string want;
    } cases[] = {
        {"/run/user/7", "/run/user/7/ZevGameLibMutex"},
        {nullptr, fallback},
        {"", fallback},
        {"run", fallback},
        {"./run", fallback},
        {"../run/user", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("XDG_RUNTIME_DIR", c.value, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(instance_lock_path("ZevGameLibMutex"), c.want);
    }
}

}  // namespace
