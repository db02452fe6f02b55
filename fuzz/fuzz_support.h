// What the fuzz targets share: the program's start as the tests have it
// (headless, quiet, the game's tables installed: fuzz_support.cpp's
// LLVMFuzzerInitialize) and files laid in the
// resource area with poisoned space after each, so that a read past a
// file's end stops the run where it happens.
#pragma once
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "host/types.h"

namespace fuzz {

// A gap of poisoned bytes after every file laid out.
inline constexpr u32 kGapBytes = 64;

// The resource area as a set load leaves it before its first file: empty,
// nothing shown yet, every byte addressable.
class Area {
public:
    Area() {
        resource_area_reset();
        data_file_errors_forget();
        display_reset_frame_state();
        unpoison();
        at_ = reinterpret_cast<u8*>(resource_area_start());
    }
    ~Area() { unpoison(); }
    Area(const Area&) = delete;
    Area& operator=(const Area&) = delete;

    // Lays `size` bytes down as the loaded file `id` (cut to what fits), the
    // gap after it poisoned: the file's data.
    u32* lay(i32 id, const u8* bytes, std::size_t size) {
        const u8* end = reinterpret_cast<const u8*>(resource_area_end());
        const std::size_t room = std::size_t(end - at_) > kGapBytes + 8 ? std::size_t(end - at_) - kGapBytes - 8 : 0;
        if (size > room) size = room;
        u8* file = at_;
        if (size) std::memcpy(file, bytes, size);
        resource_file_set_loaded(id, reinterpret_cast<u32*>(file), u32(size));
        // Poisoning works in steps of 8 bytes: the gap starts at the next step.
        u8* gap = file + (size + 7) / 8 * 8;
        __asan_poison_memory_region(gap, kGapBytes);
        at_ = gap + kGapBytes;
        return reinterpret_cast<u32*>(file);
    }

private:
    static void unpoison() {
        u8* begin = reinterpret_cast<u8*>(resource_area_start());
        __asan_unpoison_memory_region(begin, std::size_t(reinterpret_cast<u8*>(resource_area_end()) - begin));
    }
    u8* at_;
};

}  // namespace fuzz
