/*
 * Writes and reads 8-bit RGB PNG files through libpng, and widens 16-bit pixels to the same
 * tightly packed three-byte rows, so a converted picture can go straight to png_write_rgb. Both
 * PNG functions hold a file and libpng's structs and release them on success and failure alike. An
 * error inside libpng jumps back to the setjmp point of the function that called it.
 */
#include "host/png.h"

#include <png.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace host {

bool png_write_rgb(const std::string& path, int width, int height, const u8* rgb) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // Also reached when png itself is null, which libpng's destroy functions accept.
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    // Must be set before the calls below: libpng's default error handler jumps here, and setjmp
    // then returns non-zero. A partly written file stays on disk.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + std::size_t(y) * width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can first show here.
    return std::fclose(f) == 0;
}

bool png_read_rgb(const std::string& path, int& width, int& height, std::vector<u8>& rgb) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    u8 sig[8];
    if (std::fread(sig, 1, 8, f) != 8 || png_sig_cmp(sig, 0, 8)) {
        std::fclose(f);
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    // The signature was already read from the file above; without this libpng would look for it
    // again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    // These four bring palette, grey, 16-bit and alpha images to three bytes a pixel, the row size
    // used below. Expanding can turn transparency into an alpha channel, which the strip then
    // drops.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    // Makes the info describe the rows as they are after the conversions.
    png_read_update_info(png, info);
    // A failure in the rows below returns false with width, height and rgb already changed.
    width = int(png_get_image_width(png, info));
    height = int(png_get_image_height(png, info));
    rgb.assign(std::size_t(width) * height * 3, 0);
    for (int y = 0; y < height; ++y) png_read_row(png, rgb.data() + std::size_t(y) * width * 3, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

namespace {
// Repeating the top bits at the bottom spans the full range: 0 stays 0, 16 becomes 132 and 31
// becomes 255.
u8 widen5(u32 c) { return u8((c << 3) | (c >> 2)); }
// The same for six bits: 32 becomes 130 and 63 becomes 255.
u8 widen6(u32 c) { return u8((c << 2) | (c >> 4)); }
}  // namespace

// The top bit is ignored: 0x7C00 and 0xFC00 both give 255, 0, 0. The source steps by its pitch,
// the output has no padding.
void rgb555_to_rgb(const u16* src, int width, int height, int pitch_bytes, u8* rgb) {
    for (int y = 0; y < height; ++y) {
        const u16* row = reinterpret_cast<const u16*>(reinterpret_cast<const u8*>(src) + std::size_t(y) * pitch_bytes);
        for (int x = 0; x < width; ++x, rgb += 3) {
            u16 p = row[x];
            rgb[0] = widen5((p >> 10) & 31);
            rgb[1] = widen5((p >> 5) & 31);
            rgb[2] = widen5(p & 31);
        }
    }
}

// Green has six bits here, which moves red up to bit 11: 0xF800 gives 255, 0, 0 and 0x07E0 gives
// 0, 255, 0.
void rgb565_to_rgb(const u16* src, int width, int height, int pitch_bytes, u8* rgb) {
    for (int y = 0; y < height; ++y) {
        const u16* row = reinterpret_cast<const u16*>(reinterpret_cast<const u8*>(src) + std::size_t(y) * pitch_bytes);
        for (int x = 0; x < width; ++x, rgb += 3) {
            u16 p = row[x];
            rgb[0] = widen5((p >> 11) & 31);
            rgb[1] = widen6((p >> 5) & 63);
            rgb[2] = widen5(p & 31);
        }
    }
}

}  // namespace host
