// CD command emulation: the console's CD controller calls answered on this
// platform. Audio-track commands go to the CD-audio thread (cd_audio.h);
// sector positions and reads go to a table of disc-image files, which
// nothing fills in this system, so seeks select nothing and reads return
// nothing. The game only sends mode, filter, mute, demute and seek
// commands, which all succeed without effect.
#pragma once
#include <cstdio>
#include <vector>
#include "host/types.h"

inline constexpr u32 kCdSectorBytes = 2048;

struct DiscImageEntry {
    std::FILE* file = nullptr;
    u32 start = 0;   // first sector on the emulated disc
    u32 length = 0;  // bytes
};
extern std::vector<DiscImageEntry> g_disc_images;
extern i32 g_disc_image_current;  // −1: none

// Starts the CD-audio thread and posts its open request. 1.
i32 cd_init();
// command: low 8 bits used. param: the command's parameter block or null;
// result: the result block or null. 1 or 0 as the console's table says.
i32 cd_command(u32 command, u8* param, u8* result);
void cd_shutdown();
i32 cd_read_sectors(i32 count, void* buffer, i32 mode);
// Every read is complete when it returns: 2, also written into *result.
i32 cd_read_sync(i32 mode, u8* result);
i32 cd_play_status();
