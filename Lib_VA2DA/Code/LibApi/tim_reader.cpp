#include "Lib_VA2DA/Code/LibApi/tim_reader.h"

#include <cstring>

#include "host/debug.h"

namespace {

// One reader at a time (the game reads images from the main thread only).
struct ImageReader {
    const u8* read = nullptr;
    u32 left = 0;  // bytes from the read pointer to the end of the data
    VramRect clut_rect{};
    VramRect pixel_rect{};
    u32 mode = 0;
    u32 clut_flag = 0;
    ImageReadStatus status = kImageEnd;
};
ImageReader g_image_reader;

u32 word_at(const u8* p, u32 word) {
    u32 w;
    std::memcpy(&w, p + word * 4, 4);
    return w;
}

struct Block {
    u32 words;  // length in words: the next block starts this far on
    VramRect rect;
    const u16* data;
};

// Reads the block at byte offset `at` of the current image; false when it is
// damaged.
bool read_block(u32 at, Block& b) {
    const u8* p = g_image_reader.read + at;
    const u32 left = g_image_reader.left - at;
    if (left < 12) return false;
    const u32 length = word_at(p, 0), xy = word_at(p, 1), wh = word_at(p, 2);
    const u64 pixel_bytes = u64(wh & 0xFFFF) * (wh >> 16) * 2;
    if (length < 12 || length > left || 12 + pixel_bytes > length) return false;
    b.words = length / 4;
    b.rect = VramRect{i16(xy & 0xFFFF), i16(xy >> 16), i16(wh & 0xFFFF), i16(wh >> 16)};
    b.data = reinterpret_cast<const u16*>(p + 12);
    return true;
}

ImageInfo* damaged(const char* what) {
    g_image_reader.status = kImageDamaged;
    host::debug_printf("image reader: %s block damaged\n", what);
    return nullptr;
}

}  // namespace

i32 image_reader_start(const void* address, u32 size) {
    g_image_reader = ImageReader{};
    g_image_reader.read = static_cast<const u8*>(address);
    g_image_reader.left = address ? size : 0;
    return 0;
}

ImageInfo* image_read_next(ImageInfo* info) {
    ImageReader& r = g_image_reader;
    r.status = kImageEnd;
    if (r.left < 4 || word_at(r.read, 0) != 0x10) return nullptr;
    if (r.left < 8) return damaged("header");
    const u32 flags = word_at(r.read, 1);
    u32 at = 8;
    Block clut{0, {}, nullptr};
    if ((flags >> 3) & 1) {
        if (!read_block(at, clut)) return damaged("CLUT");
        at += clut.words * 4;
    }
    Block pixels{};
    if (!read_block(at, pixels)) return damaged("pixel");

    r.mode = flags & 7;
    r.clut_flag = (flags >> 3) & 1;
    r.clut_rect = clut.rect;
    r.pixel_rect = pixels.rect;
    info->mode = r.mode;
    info->clut_rect = r.clut_flag ? &r.clut_rect : nullptr;
    info->clut_data = r.clut_flag ? clut.data : nullptr;
    info->pixel_rect = &r.pixel_rect;
    info->pixel_data = (pixels.rect.w == 0 || pixels.rect.h == 0) ? nullptr : pixels.data;

    const u32 advance = at + pixels.words * 4;
    r.read += advance;
    r.left -= advance;
    r.status = kImageOk;
    return info;
}

ImageReadStatus image_reader_status() { return g_image_reader.status; }
