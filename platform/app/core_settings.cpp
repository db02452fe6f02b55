/*
 * Turns the ZGLCORE section of a settings file into bits of one flag word. core_ini_path_init
 * settles the full path and keeps it in g_core_ini_path, which each later lookup reads, so it has
 * to run before read_core_ini. A failed call leaves the earlier path in place.
 */
#include "platform/app/core_settings.h"

#include <unistd.h>
#include "host/ini.h"

u32 g_zgl_core_flags = 0;

namespace {

constexpr const char* kSection = "ZGLCORE";
constexpr u32 kPathCapacity = 256;
std::string g_core_ini_path;

// A switch is on when its value starts with t or T.
bool switch_on(const char* key) {
    char value[10];
    host::profile_get_string(kSection, key, "", value, sizeof value, g_core_ini_path);
    return value[0] == 't' || value[0] == 'T';
}

}  // namespace

u32 core_ini_path_init(const char* name) {
    std::string file = name ? name : "zglCore.ini";
    std::string full;
    if (!file.empty() && (file[0] == '/' || file[0] == '\\')) {
        full = file;
    } else {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return 0;
        full = std::string(cwd) + "/" + file;
    }
    // The longest path stored has 255 characters; one of 256 returns 257, so a caller tells
    // failure by a result of 0 or above 255.
    if (full.size() >= kPathCapacity) return u32(full.size() + 1);
    g_core_ini_path = full;
    return u32(full.size());
}

const std::string& core_ini_path() { return g_core_ini_path; }

void read_core_ini() {
    if (switch_on("AllDevicePass")) g_zgl_core_flags |= kCoreAllDevicePass;
    if (switch_on("DispVersion")) g_zgl_core_flags |= kCoreDispVersion;
    if (switch_on("UseZBuffer")) g_zgl_core_flags |= kCoreUseZBuffer;
    if (switch_on("DispFps")) g_zgl_core_flags |= kCoreDispFps;
    i32 small = host::profile_get_int(kSection, "SmallTexure", 0, g_core_ini_path);
    if (small == 1) g_zgl_core_flags |= kCoreSmallTexture256;
    if (small == 2) g_zgl_core_flags |= kCoreSmallTexture128;
}
