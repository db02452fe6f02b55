/*
 * Reads a single image through the image reader and sends its pixel rectangle, then its colour
 * table, to video memory, with one flag deciding whether rectangles placed below the last row are
 * passed over.
 */
#include "game/runtime/image_upload.h"

#include "Lib_VA2DA/Code/LibApi/tim_reader.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"

namespace {

bool inside_vram(const VramRect* r) {
    return r->x >= 0 && r->y >= 0 && r->w >= 0 && r->h >= 0 && r->x + r->w <= kVramWidth &&
           r->y + r->h <= kVramHeight;
}

i32 upload(const void* image, u32 size, bool skip_low_rows) {
    image_reader_start(image, size);
    ImageInfo info;
    if (!image_read_next(&info)) return 0;
    auto wanted = [&](const VramRect* r) { return !skip_low_rows || r->y < kVramHeight; };
    // Starts true so that a skipped or absent rectangle is no failure; a rectangle outside the
    // bounds clears it but is still handed to the loader.
    bool placed = true;
    if (info.pixel_data && wanted(info.pixel_rect)) {
        placed = inside_vram(info.pixel_rect);
        load_vram_rect_default(info.pixel_rect, info.pixel_data);
    }
    if (info.clut_rect && info.clut_data && wanted(info.clut_rect)) {
        placed = placed && inside_vram(info.clut_rect);
        load_vram_rect(info.clut_rect, info.clut_data, 1);
    }
    return placed ? 1 : 0;
}

}  // namespace

i32 tim_load(const void* image, u32 size) { return upload(image, size, false); }
i32 tim_load_alt(const void* image, u32 size) { return upload(image, size, true); }
