/*
 * Checks which lines of zglCore.ini set which bits of the core flags. Each table case writes a
 * file into a fresh current folder, works out the path and only then reads the file, since the
 * reader takes no path of its own. The second test covers a missing file and a path too long to
 * store.
 */
#include <gtest/gtest.h>

#include <string>
#include "platform/app/core_settings.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(CoreSettings, SwitchesAndTextureLimitFromZglCoreIni) {
    struct Case {
        const char* body;
        u32 flags;
    } cases[] = {
        {"", 0},
        {"AllDevicePass=true\n", kCoreAllDevicePass},
        {"DispFps=True\n", kCoreDispFps},
        {"DispFps=yes\n", 0},
        {"DispVersion=t\nUseZBuffer=TRUE\n", kCoreDispVersion | kCoreUseZBuffer},
        {"UseZBuffer=false\nDispVersion=0\n", 0},
        {"SmallTexure=1\n", kCoreSmallTexture256},
        {"SmallTexure=2\n", kCoreSmallTexture128},
        {"SmallTexure=3\n", 0},
        {"SmallTexture=1\n", 0},  // only the key as it is spelled counts
        {"smalltexure = 2 \nallDEVICEpass= Tru\n", kCoreSmallTexture128 | kCoreAllDevicePass},
    };
    for (const Case& c : cases) {
        testing_support::TempDir dir;
        testing_support::CurrentDir cwd(dir.path());
        // The second section sets DispFps as well, so a reader that ignored section names would
        // fail the cases that do not expect that bit.
        dir.write("zglCore.ini", "[ZGLCORE]\n" + std::string(c.body) + "[Other]\nDispFps=true\n");
        g_zgl_core_flags = 0;
        // A null argument selects zglCore.ini in the current folder; the result is the path's
        // length without the terminator.
        EXPECT_EQ(core_ini_path_init(nullptr), u32(dir.file("zglCore.ini").size()));
        read_core_ini();
        EXPECT_EQ(g_zgl_core_flags, c.flags) << c.body;
    }
}

TEST(CoreSettings, MissingFileOrPathGivesTheDefaults) {
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd(dir.path());
    g_zgl_core_flags = 0;
    core_ini_path_init(nullptr);
    EXPECT_EQ(core_ini_path(), dir.file("zglCore.ini"));
    read_core_ini();
    EXPECT_EQ(g_zgl_core_flags, 0u);
    // A path longer than the 256-character buffer is not stored.
    std::string long_name(300, 'x');
    // The length is reported even though the path is refused, and the path stored before stays in
    // place.
    EXPECT_GT(core_ini_path_init(long_name.c_str()), 256u);
    EXPECT_EQ(core_ini_path(), dir.file("zglCore.ini"));
}

}  // namespace
