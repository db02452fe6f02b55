#include "platform/cd/cd_command.h"

#include "host/le_bytes.h"
#include "platform/cd/cd_audio.h"

std::vector<DiscImageEntry> g_disc_images;
i32 g_disc_image_current = -1;

namespace {

// Set location: the image holding the sector becomes current, positioned at it.
i32 set_location(const u8* param) {
    if (!param) return 0;
    const u64 byte = u64(host::load_le32(param)) << 11;
    for (std::size_t i = 0; i < g_disc_images.size(); ++i) {
        const DiscImageEntry& e = g_disc_images[i];
        const u64 begin = u64(e.start) << 11;
        if (byte < begin || byte >= begin + e.length) continue;
        g_disc_image_current = i32(i);
        return std::fseek(e.file, long(byte - begin), SEEK_SET) == 0 ? 1 : 0;
    }
    return 0;
}

// Play and read-with-streaming: the block's fourth byte is the track, the
// next word the repeat request, overwritten with the count used.
void play(u8* param) {
    if (!param) {
        cd_audio_resume();
        return;
    }
    const i32 track = param[3];
    const i32 count = host::load_le32(param + 4) == 1 ? 15 : 0;
    host::store_le32(param + 4, u32(count));
    cd_audio_play(track, track, count);
}

}  // namespace

i32 cd_init() {
    cd_audio_thread_start();
    cd_audio_open();
    return 1;
}

i32 cd_command(u32 command, u8* param, u8* result) {
    switch (command & 0xFF) {
        case 1:  // status
            if (!result) return 0;
            result[0] = 0x80;
            return 1;
        case 2: return set_location(param);
        case 3:
        case 27: play(param); return 1;
        case 8: cd_audio_stop(); return 1;
        case 9: cd_audio_pause(); return 1;
        case 21:  // seek
            if (param) {
                const u32 pos = host::load_le32(param);
                for (std::size_t i = 0; i < g_disc_images.size(); ++i) {
                    if (g_disc_images[i].start == pos) {
                        g_disc_image_current = i32(i);
                        break;
                    }
                }
            }
            return 1;
        default: return 1;  // mute, demute, filter, mode and the rest
    }
}

void cd_shutdown() {
    for (DiscImageEntry& e : g_disc_images)
        if (e.file) std::fclose(e.file);
    g_disc_images.clear();
    g_disc_image_current = -1;
    cd_audio_thread_stop();
}

i32 cd_read_sectors(i32 count, void* buffer, i32) {
    if (g_disc_image_current < 0 || g_disc_image_current >= i32(g_disc_images.size()) || count <= 0 || !buffer)
        return 0;
    std::FILE* f = g_disc_images[std::size_t(g_disc_image_current)].file;
    const std::size_t n = std::fread(buffer, 1, std::size_t(count) * kCdSectorBytes, f);
    if (n == 0) return 0;
    // The position stays where the last set location put it.
    std::fseek(f, -long(n), SEEK_CUR);
    return 1;
}

i32 cd_read_sync(i32, u8* result) {
    if (result) *result = 2;
    return 2;
}

i32 cd_play_status() { return cd_audio_status(); }
