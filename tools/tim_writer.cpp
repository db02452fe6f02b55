/*
 * Builds images in memory and serialises them: an identifier, flags, an optional colour table
 * block, then the pixel block. The two helpers only fill in a TimImage from a table word or a page
 * of texels; the bytes are made in tim_bytes, which the file writer also uses.
 */
#include "tools/tim_writer.h"

#include "host/fs.h"
#include "host/le_bytes.h"

namespace tools {

using namespace tim_layout;

namespace {

void put_block(std::vector<u8>& out, const TimBlock& b) {
    // A block whose length is given by the test (a damaged one) carries only
    // its own data, whatever its rectangle claims.
    const std::size_t count = b.length ? b.data.size() : std::size_t(b.w) * b.h;
    // Three values take 6 bytes, rounded up to 8, so the loop writes a fourth value of zero.
    // Missing data is zero as well, and data beyond the count is dropped.
    const std::size_t data_bytes = (count * 2 + 3) & ~std::size_t(3);
    host::append_le32(out, b.length.value_or(u32(kBlockHeaderBytes + data_bytes)));
    host::append_le32(out, u32(b.x) | u32(b.y) << 16);
    host::append_le32(out, u32(b.w) | u32(b.h) << 16);
    for (std::size_t i = 0; i < data_bytes / 2; ++i) {
        const u16 v = i < count && i < b.data.size() ? b.data[i] : 0;
        host::append_le16(out, v);
    }
}

}  // namespace

TimImage clut_row_image(u16 clut_word, const std::vector<u16>& colours) {
    TimImage im;
    im.mode = 2;
    // Word 0x4230 gives x 48 * 16 = 768 and y 264.
    im.pixels.x = u16((clut_word & 63) * 16);
    im.pixels.y = u16(clut_word >> 6);
    im.pixels.w = u16(colours.size());
    im.pixels.h = 1;
    im.pixels.data = colours;
    return im;
}

std::vector<u8> tim_bytes(const std::vector<TimImage>& images) {
    std::vector<u8> out;
    for (const TimImage& im : images) {
        host::append_le32(out, im.id);
        // The mask keeps a mode above 7 from setting the table flag, which depends only on whether
        // a table is present.
        host::append_le32(out, (im.mode & kModeMask) | (im.clut ? kClutFlag : 0u));
        if (im.clut) put_block(out, *im.clut);
        put_block(out, im.pixels);
    }
    return out;
}

bool write_tim_file(const std::string& path, const std::vector<TimImage>& images) {
    const std::vector<u8> bytes = tim_bytes(images);
    return host::write_file_atomic(path, bytes.data(), bytes.size());
}

TimImage page4_rows_image(u16 page, int first, int last, const std::vector<u8>& texels, int u_end) {
    TimImage im;
    im.mode = 0;
    im.pixels.x = u16((page & 15) * 64);
    im.pixels.y = u16((page >> 4 & 1) * 256 + first);
    im.pixels.w = u16(u_end / 4);
    im.pixels.h = u16(last - first + 1);
    for (int v = first; v <= last; ++v)
        for (int u = 0; u < u_end; u += 4) {
            // Rows are indexed from the top of the page even when first is above 0, so texels must
            // hold the page from row 0. Values must stay within 0 to 15, as higher bits would run
            // into the next texel.
            const u8* t = &texels[std::size_t(v * 256 + u)];
            im.pixels.data.push_back(u16(t[0] | t[1] << 4 | t[2] << 8 | t[3] << 12));
        }
    return im;
}

}  // namespace tools
