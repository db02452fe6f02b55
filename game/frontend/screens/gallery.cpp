/*
 * Shows the option mode's pictures full screen and tells whether some opened by the gallery level
 * are still unseen. gallery_view runs the whole visit in one loop: it suspends the scene task,
 * switches the display, loads a picture, then links picture and overlay anew each frame until
 * Triangle is pressed. A picture passes part by part through one static buffer into video memory,
 * where six prepared sprites draw it. The settings hold the level and the viewed bits, and the
 * chosen index lives in g_option_mode, so it outlasts a visit.
 */
#include "game/frontend/screens/gallery.h"

#include <algorithm>
#include <cstdio>
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/screens/menu_objects.h"
#include "game/frontend/screens/option_screens.h"
#include "game/render/ot_links.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/draw2d/sprite_pair.h"
#include "game/runtime/pads.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/records.h"
#include "game/runtime/sound_effects.h"
#include "game/frontend/records/memory_card.h"
#include "game/runtime/task.h"
#include "host/le_bytes.h"
#include "platform/file_io.h"

const u8 g_gallery_last[kGalleryLevels] = {0, 2, 5, 8, 11};
GalleryHooks g_gallery_hooks = {};

namespace {

constexpr i32 kFontPack = 28;      // com/t_asc.bin
constexpr i32 kCommonPack = 8;     // com/com.bin
constexpr i32 kGalleryPack = 34;   // opt/mat.bin
constexpr i32 kOptionPack = 35;    // opt/opt.bin
constexpr i32 kPartPixels = 320 * 240;
constexpr i32 kPictureY = 16;      // the parts are uploaded 16 lines lower than their files say

// The picture as the display shows it: video memory x 0-639, y 16-495, in
// 16-bit texture pages of 256 columns (3 x 2 sprites).
constexpr i32 kPictureSprites = 6;
struct GalleryPackets {
    SpriteEntry picture[2][kPictureSprites];
};
GalleryPackets s_packets;
// Shared by all parts: upload_part sends the pixels on before the next read overwrites them.
u8 s_part_buffer[kGalleryPartBytes];

// Fills both buffers' sprites once, since a picture's place in video memory stays the same. The
// columns start at x 0, 256 and 512, the last only 128 wide to end at 640. The rows start at y 16
// and 256, so no sprite crosses a 256-line page border.
void packets_link_build() {
    for (auto& buffer : s_packets.picture)
        for (i32 i = 0; i < kPictureSprites; ++i) {
            const i32 column = i % 3, row = i / 3;
            const i32 x = column * 256, y = row ? 256 : kPictureY;  // video memory
            SpriteEntry& e = s_packets.picture[&buffer - s_packets.picture][i];
            // Bit 8 selects 16-bit texels, the low bits the page column in steps of 64, bit 4 the
            // lower page row. The last sprite, at x 512 and y 256, gets 0x118.
            set_draw_mode_prim(e.mode, 0x100u | u32(x / 64) | u32(y / 256) << 4);
            PacketSprite* s = init_sprite_packet(&e.sprite);
            s->r = s->g = s->b = kPartNeutral;
            s->code |= kCodeRawTexture;
            // Screen positions count from the centre that display_640 sets: video memory (0, 16)
            // lands at (-320, -240), and (512, 256) at (192, 0).
            s->xy = {i16(x - 320), i16(y - kPictureY - 240)};
            s->uv = {0, u8(y & 255)};
            s->wh = {i16(column == 2 ? 128 : 256), 240};
        }
}

void picture_link() {
    for (SpriteEntry& e : s_packets.picture[g_ot_buffer_index & 1]) ot_link_pair(&g_front_ot[5], &e);
}

// Both buffers get the same 640 x 480 area. The display starts at line kPictureY, where the
// uploaded parts begin.
void display_640() {
    for (u32 b = 0; b < 2; ++b) {
        DrawEnvironment& d = g_draw_envs[b];
        init_draw_environment(&d, 0, 0, 640, 480);
        d.clear_background = 1;
        d.offset_x = 320;
        d.offset_y = 240;
        d.dither = 0;
        DisplayEnvironment& v = g_display_envs[b];
        init_display_environment(&v, 0, kPictureY, 640, 480);
        v.screen[0] = i16(g_settings.display_x * 2);
        v.screen[1] = i16(g_settings.display_y * 2);
        v.screen[3] = 480;
    }
}

struct Overlay {
    Ptr32<TextLines> text;
    bool shown;
};

// The number counts from one, so index 4 gives "05/12"; the second figure is the full total, not
// the number the level opens.
void overlay_link(const Overlay& o, i32 index, bool wide) {
    if (!o.shown) return;
    char line[8];
    std::snprintf(line, sizeof line, "%02d/%02d", index + 1, i32(kGalleryPictures));
    const i32 x = wide ? 220 : 70, y = wide ? 200 : 90;
    text_line_link(o.text.get(), 0, x, y, line, kFontClutWhite, &g_front_ot[2]);
    if (g_settings.gallery_level == 0) text_line_link(o.text.get(), 1, x, y - 20, "LOCKED", kFontClutYellow, &g_front_ot[2]);
}

// Ignores o.shown, so the loading text appears even while the player has the overlay switched off.
void loading_link(const Overlay& o) { text_line_link(o.text.get(), 2, -60, -8, "NOW LOADING", kFontClutWhite, &g_front_ot[2]); }

void upload_part(i32 picture, i32 part) {
    // A missing or short file stops here, before the header could be taken from bytes an earlier
    // part left in the buffer.
    if (gallery_part_read(picture, part, s_part_buffer) < kGalleryPartBytes) return;
    VramRect r{i16(host::load_le16(s_part_buffer + 24)), i16(host::load_le16(s_part_buffer + 26)),
               i16(host::load_le16(s_part_buffer + 28)), i16(host::load_le16(s_part_buffer + 30))};
    r.y = i16(r.y + kPictureY);
    // Only a place inside video memory that the file's pixels fill.
    if (r.x < 0 || r.y < 0 || r.w <= 0 || r.h <= 0 || r.x + r.w > 1024 || r.y + r.h > 512 || r.w * r.h > kPartPixels)
        return;
    // At most 320 x 240 pixels of two bytes are taken, 153600 bytes, which is exactly what follows
    // the 32-byte header in the buffer.
    load_vram_rect_default(&r, reinterpret_cast<const u16*>(s_part_buffer + kGalleryPartHeader));
}

// Steps 2 and 3: the loading screen while the four parts are read, then
// the picture, marked viewed.
void picture_load(const Overlay& overlay, i32 index) {
    display_set_320();
    for (i32 i = 0; i < 2; ++i) {
        loading_link(overlay);
        task_wait(1);
    }
    // The text must be linked again for every frame, so each read is followed by one link and one
    // wait.
    for (i32 part = 0; part < 4; ++part) {
        upload_part(index, part);
        loading_link(overlay);
        task_wait(1);
    }
    display_640();
    for (i32 i = 0; i < 2; ++i) {
        picture_link();
        task_wait(1);
    }
    // Index 4 sets 0x10, the bit gallery_has_unviewed tests. It is set whether or not every part
    // could be read.
    g_settings.gallery_viewed |= 1u << index;
}

}  // namespace

// Overwrites fixed places of a 21-byte template, final zero included. Picture 11, part 3 gives
// ".\MAT\OMK02\F0BD.BIN"; a part outside 0-3 is clamped.
void gallery_file_name(char* out, i32 picture, i32 part) {
    static const char kDigits[] = "0123456789ABCDEF";
    static const char kFolders[] = "MATOMK";
    char name[] = ".\\MAT\\MAT00\\F00A.BIN";
    for (i32 i = 0; i < 3; ++i) name[6 + i] = kFolders[3 + i];
    const u32 folder = u32(picture) / 4;
    name[9] = kDigits[(folder >> 4) & 15];
    name[10] = kDigits[folder & 15];
    name[13] = kDigits[(u32(picture) >> 4) & 15];
    name[14] = kDigits[u32(picture) & 15];
    name[15] = char('A' + std::clamp(part, 0, 3));
    std::copy(name, name + sizeof name, out);
}

u32 gallery_part_read(i32 picture, i32 part, u8* buffer) {
    char name[21];
    gallery_file_name(name, picture, part);
    const FileHandle f = file_open(name, 0);
    if (f == kInvalidFileHandle) return 0;
    u32 total = 0;
    // A read may deliver less than asked, so it goes on until the buffer is full or a read returns
    // nothing.
    while (total < kGalleryPartBytes) {
        const u32 n = file_read(f, buffer + total, kGalleryPartBytes - total);
        if (n == 0) break;
        total += n;
    }
    file_close(f);
    return total;
}

bool gallery_has_unviewed() {
    const u8 level = g_settings.gallery_level;
    // Level 0 never raises the mark, and a level past the table gives false instead of reading
    // beyond g_gallery_last; gallery_view caps such a level instead.
    if (level == 0 || level >= kGalleryLevels) return false;
    for (u32 i = 0; i <= g_gallery_last[level]; ++i)
        if (!(g_settings.gallery_viewed & (1u << i))) return true;
    return false;
}

void gallery_view() {
    const u32 level = std::min<u32>(g_settings.gallery_level, kGalleryLevels - 1);
    const i32 last = g_gallery_last[level];
    u8& index = g_option_mode.gallery_index;
    g_card_status = -1;  // busy: no soft reset while the gallery runs
    // The index may come from an earlier visit, so it is brought back within the current level.
    index = u8(std::min<i32>(index, last));
    task_suspend(kTaskCallScene);
    packets_link_build();
    vram_clear();
    display_640();
    task_wait(2);
    texture_pack_load(kGalleryPack);
    // The overlay's digits are drawn with the font.
    texture_pack_load(kFontPack);
    Overlay overlay{text_lines_create(), true};

    picture_load(overlay, index);
    for (;;) {
        picture_link();
        overlay_link(overlay, index, true);
        task_wait(1);
        const u16 keys = g_pad_state[0].pressed;
        if (keys & padbit::Triangle) break;
        // Wraps at both ends: with last = 2, Right goes from 2 to 0 and Left from 0 to 2. Right
        // wins when both are pressed, and level 0 has no paging.
        if (level != 0 && (keys & (padbit::Right | padbit::Left))) {
            if (keys & padbit::Right) index = u8(index >= last ? 0 : index + 1);
            else index = u8(index == 0 ? last : index - 1);
            se_play(4, 2);
            picture_load(overlay, index);
        } else if (keys & padbit::Select) {
            overlay.shown = !overlay.shown;
            se_play(4, 2);
        }
    }

    se_play(4, 4);
    // Clearing comes before the packs are loaded, or it would wipe the textures the menu needs
    // again.
    vram_clear();
    display_set_512();
    texture_pack_load(kFontPack);
    texture_pack_load(kCommonPack);
    texture_pack_load(kOptionPack);
    if (g_gallery_hooks.title_background_load) g_gallery_hooks.title_background_load();
    task_resume(kTaskCallScene);
    g_card_status = 0;
    // Last: a load above that stops on a data error presents the frame the
    // overlay was linked into.
    text_lines_free(overlay.text.get());
}
