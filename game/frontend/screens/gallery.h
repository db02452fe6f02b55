// The picture gallery of the option mode: full-screen pictures of 640 x 480
// pixels, each stored beside the program as four part files of 320 x 240
// pixels, under ".\MAT\OMKnn\" (nn = picture / 4 in hexadecimal):
//
//   bytes 0-23   not used
//   bytes 24-31  u16 x, y, width, height: the part's place in video memory
//   bytes 32-    320 x 240 pixels of 16-bit console colour
//
// How many pictures exist depends on the settings' gallery level; viewing one
// sets its bit in gallery_viewed. A missing or short part file shows nothing
// for that part: only what was read is uploaded.
#pragma once
#include "host/types.h"

inline constexpr u32 kGalleryLevels = 5;
inline constexpr u32 kGalleryPictures = 12;
inline constexpr u32 kGalleryPartBytes = 153632;
inline constexpr u32 kGalleryPartHeader = 32;

// The index of the last available picture, by gallery level (levels 0-4
// make 1, 3, 6, 9 and 12 pictures available).
extern const u8 g_gallery_last[kGalleryLevels];

// The file name of part `part` (0-3, "A" to "D") of picture `picture`, as
// ".\MAT\OMK01\F05C.BIN" for picture 5, part 2. out holds 21 bytes.
void gallery_file_name(char* out, i32 picture, i32 part);
// Reads one part file into the buffer (kGalleryPartBytes): the bytes read.
u32 gallery_part_read(i32 picture, i32 part, u8* buffer);
// 1 when some available picture has not been viewed (the main menu's mark).
bool gallery_has_unviewed();

// Runs the gallery until the player leaves it (tasks only).
void gallery_view();

// On leaving, the gallery reloads the title background that the root flow
// keeps; the top floor fills the hook in (null: nothing is reloaded).
struct GalleryHooks {
    void (*title_background_load)();
};
extern GalleryHooks g_gallery_hooks;
