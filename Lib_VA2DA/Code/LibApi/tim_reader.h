// The console image reader: steps through console image data (TIM layout)
// and reports, for each image, its pixel mode and where its CLUT and pixels
// go in video memory and come from. It copies nothing itself; the image
// loaders upload both blocks.
//
// Layout (u32 words, little-endian, word-aligned):
//   word 0  0x10 (anything else ends the reading)
//   word 1  flags: bits 0-2 pixel mode (0 4-bit CLUT, 1 8-bit CLUT, 2 direct,
//           others as stored), bit 3 a CLUT block follows
//   then the CLUT block when bit 3 is set, then the pixel block; the next
//   image starts right after the pixel block.
// Block: word 0 length in bytes including this 12-byte header; word 1 x (low
// half), y (high half); word 2 w (low half, in 16-bit video-memory pixels),
// h (high half); then w x h u16.
//
// The reader knows the size of the data it reads and never looks past it. A
// block whose length is below its header, cannot hold its w x h pixels or
// runs past the end of the data is damaged: image_read_next returns null
// and image_reader_status() says kImageDamaged, so the loader reports
// "NOT TIM FORMAT" on its data-error path (kImageEnd is the ordinary end:
// no data left, or a first word other than 0x10).
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

struct ImageInfo {
    u32 mode;                   // pixel mode = flags & 7
    const VramRect* clut_rect;  // null when the image has no CLUT
    const u16* clut_data;       // the CLUT colours, or null
    const VramRect* pixel_rect; // always set
    const u16* pixel_data;      // null when the pixel block's w or h is 0
};

enum ImageReadStatus : u32 {
    kImageOk = 0,       // the last read returned an image
    kImageEnd = 1,      // no image at the read pointer
    kImageDamaged = 2,  // a damaged block: the data is not console image data
};

// The message the loaders show for damaged image data.
inline constexpr const char* kNotTimFormatMessage = "NOT TIM FORMAT";

// Clears the reader state and reads from the size bytes at address. Returns 0.
i32 image_reader_start(const void* address, u32 size);
// Reads the image at the read pointer into info and advances past it;
// returns info, or null (leaving the read pointer) at the end or on a
// damaged block. The rect pointers point into the reader's state and stay
// valid until the next read.
ImageInfo* image_read_next(ImageInfo* info);
// Why the last image_read_next returned what it did.
ImageReadStatus image_reader_status();
