// Thin file wrappers used by the game's data-file loader and the gallery
// reader. Paths are Windows-style, resolved with host::resolve_path (case
// of each component matched when the exact spelling is missing).
#pragma once
#include "host/types.h"

using FileHandle = i32;
inline constexpr FileHandle kInvalidFileHandle = -1;

// Opens an existing file (never creates one): mode 0 read, 1 write, 2 read
// and write. Any other mode, a missing file or a folder gives
// kInvalidFileHandle. The third argument is not used.
FileHandle file_open(const char* name, u32 mode, u32 unused = 0);
void file_close(FileHandle handle);
// Reads up to `count` bytes; the number read (0 on failure or at the end).
u32 file_read(FileHandle handle, void* buffer, u32 count);
// Moves the position by a 32-bit offset from origin 0 start, 1 current,
// 2 end; the new position's low 32 bits, or 0xFFFFFFFF on failure (also for
// any other origin).
u32 file_seek(FileHandle handle, i32 offset, u32 origin);
