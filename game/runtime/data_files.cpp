#include "game/runtime/data_files.h"
#include "game/runtime/data_errors.h"

#include <cassert>
#include <cstring>
#include <string>

#include "Lib_VA2DA/Code/LibApi/tim_reader.h"
#include "game/runtime/debug_text.h"
#include "game/runtime/frame.h"
#include "game/runtime/heap.h"
#include "game/runtime/image_upload.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "host/arena.h"
#include "host/debug.h"
#include "game/runtime/records.h"
#include "platform/display/screen_notice.h"
#include "platform/file_io.h"

Ptr32<u32> g_resource_cursor;
u8 g_load_yield = 0;

namespace {

// The staging buffer and the resource area, one block of the low arena.
struct DataArea {
    u8* staging = nullptr;
    u32* area = nullptr;
    u32* area_end = nullptr;
    Ptr32<u32> set_start;
};

DataArea& data_area() {
    static DataArea d = [] {
        DataArea a;
        a.staging = static_cast<u8*>(host::arena_alloc(kStagingSize + kResourceAreaSize, 16));
        assert(a.staging && "no room in the low arena for the resource area");
        a.area = reinterpret_cast<u32*>(a.staging + kStagingSize);
        a.area_end = a.area + kResourceAreaSize / 4;
        a.set_start = a.area;
        return a;
    }();
    return d;
}

// Bytes of each file as it was loaded (what a set kept of it), beside the
// table's data pointer; meaningful while that pointer is set. Each load
// also takes a new load number.
u32 g_loaded_bytes[kResourceFileCount];
u32 g_load_serials[kResourceFileCount];
u32 g_last_load_serial = 0;

// The files whose damage has been shown in this run (the last row: data
// in no file).
bool g_reported[kResourceFileCount + 1];

// The file now holds `words` words at data.
void note_loaded(i32 id, u32* data, u32 words) { resource_file_set_loaded(id, data, words * 4); }

char g_path[kPathBufferSize];
u32 g_path_cursor = 0;

bool in_area(const u32* p) { return p && p >= data_area().area && p < data_area().area_end; }

// Marks every file held in the resource area as not loaded.
void forget_area_files() {
    for (ResourceFileEntry& e : g_resource_files)
        if (in_area(e.data.get())) e.data = nullptr;
}

// Upper-cases a-z only, in place.
void upper_case_in_place(char* s) {
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z') *s = char(*s - 'a' + 'A');
}

struct UpperName {
    char text[kPathBufferSize + 8];
    explicit UpperName(const char* name) {
        std::strncpy(text, name ? name : "", sizeof text - 1);
        text[sizeof text - 1] = 0;
        upper_case_in_place(text);
    }
};

void print_at(i16 x, i16 y, const char* text) {
    g_debug_text_x = x;
    g_debug_text_y = y;
    debug_text(text);
}

// Error frames shown in the run, and how many there were when the last set
// load began.
u32 g_error_frames = 0;
u32 g_error_frames_before_set = 0;

// An error frame: one or two lines (the second one line below the first)
// printed with the debug text, then the frame that shows them. The player
// is told the same lines once in a run (tell_player): on standard error, and
// held over the next few seconds of frames in the display device's own
// font, as what the game draws after the error frame covers the debug text
// and the font pack may be the very file that failed.
void error_frame(i16 x, i16 y, const char* line1, const char* line2 = nullptr, bool stop_sound = true) {
    ++g_error_frames;
    print_at(x, y, line1);
    if (line2) print_at(x, i16(y + 8), line2);
    tell_player(line2 ? std::string(line1) + " " + line2 : line1, line1, line2 ? line2 : "");
    if (stop_sound)
        display_error_frame();
    else
        present_message_frame();
}

// The loader's error frame: the message and the path one line below it.
void pc_file_error(const char* message) {
    upper_case_in_place(g_path);
    debug_text_set_colour(0);
    error_frame(-144, -80, message, g_path);
}

void pc_file_name_overflow() { pc_file_error("PC-FILE NAME OVERFLOW"); }
void pc_file_open_error() { pc_file_error("PC-FILE OPEN ERROR"); }
void pc_file_read_error() { pc_file_error("PC-FILE READ ERROR"); }
void pc_file_buffer_overflow() { pc_file_error("PC-FILE BUFFER OVERFLOW"); }

void malloc_error(i32 id) {
    UpperName name(g_resource_files[id].name.get());
    char line[sizeof name.text + 24] = "FILE MALLOC ERROR: ";
    std::strncat(line, name.text, sizeof line - std::strlen(line) - 1);
    error_frame(-120, -80, line);
}

void not_tim_error(i32 id) { data_file_error(id, kNotTimFormatMessage); }

// A texture-bearing file or pack without its end tag: an empty one is
// named as such, anything else is no tagged image data.
void no_end_tag_error(i32 id, u32 file_words) {
    data_file_error(id, file_words == 0 ? kFileEmptyMessage : kNotTimFormatMessage);
}

void area_overflow_error(i32 id) {
    UpperName name(g_resource_files[id].name.get());
    debug_text_set_colour(0);
    error_frame(-144, -80, "RESOURCE AREA OVERFLOW", name.text);
}

u32 words_of(u32 bytes) { return (bytes + 3) / 4; }

// Copies `size` bytes of the staging buffer to dest and zeroes the rest of
// the last word.
void copy_staged(u32* dest, u32 size) {
    std::memcpy(dest, pc_staging_buffer(), size);
    if (size % 4) std::memset(reinterpret_cast<u8*>(dest) + size, 0, 4 - size % 4);
}

// Reads a file of the program's folder into the staging buffer: its size,
// or -1.
i32 stage_file(i32 id) {
    pc_path_prefix_set(".");
    return pc_file_load(g_resource_files[id].name.get());
}

constexpr i32 kLoadFailed = -1;
constexpr i32 kAreaFull = -2;

// Reads a file for the resource area: its size in bytes, kLoadFailed when
// it could not be read, kAreaFull when it would not fit between the cursor
// and the area's end.
i32 load_for_area(i32 id, const u32* cursor) {
    const i32 size = stage_file(id);
    if (size < 0) return kLoadFailed;
    if (words_of(u32(size)) > u32(data_area().area_end - cursor)) {
        area_overflow_error(id);
        return kAreaFull;
    }
    return size;
}

// The file whose images are being uploaded, for the "NOT TIM FORMAT"
// message; -1 when the caller did not say.
i32 g_uploading_id = -1;

// Loads a file into a new block: the block and the file's size, or null.
u32* load_block(i32 id, u32* size_out) {
    if (u32(id) >= kResourceFileCount) return nullptr;
    ResourceFileEntry& entry = g_resource_files[id];
    entry.data = nullptr;
    const i32 size = stage_file(id);
    if (size < 0) return nullptr;
    auto* block = static_cast<u32*>(mem_alloc_words(words_of(u32(size))));
    if (!block) {
        malloc_error(id);
        return nullptr;
    }
    note_loaded(id, block, words_of(u32(size)));
    copy_staged(block, u32(size));
    *size_out = u32(size);
    return block;
}

// Words of a block {tag or first word, u32 n, n words} at p, with `left`
// words up to the end of its file: 2 + n, or what is left when n runs past
// the end.
u32 kept_words(const u32* p, u32 left) {
    if (left < 2 || p[1] > left - 2) return left;
    return 2 + p[1];
}

// Squeezes a texture-bearing file that starts at `file` and holds `words`
// words: image lists are uploaded and removed, kept blocks and loose words
// stay. Returns where the next file goes: the "0000" word, or the end of
// what was kept.
u32* squeeze_textured(u32* file, u32 words) {
    u32* p = file;
    u32* end = file + words;
    while (p < end) {
        const u32 tag = *p;
        if (tag == kTagEnd) return p;
        if (tag == kTagImageList) {
            u32* after = texture_image_list_upload(p, end);
            std::memmove(p, after, (end - after) * sizeof(u32));
            end -= after - p;
        } else if (tag == kTagKeptBlock) {
            p += kept_words(p, u32(end - p));
        } else {
            ++p;
        }
    }
    // No end tag: the file is cut short, or is no tagged data at all.
    no_end_tag_error(g_uploading_id, words);
    return end;
}

}  // namespace

u8* pc_staging_buffer() { return data_area().staging; }
u32* resource_area_start() { return data_area().area; }
u32* resource_area_end() { return data_area().area_end; }
const char* pc_path_buffer() { return g_path; }

void pc_path_prefix_set(const char* prefix) {
    std::size_t len = std::strlen(prefix);
    if (len == 0) {
        g_path_cursor = 0;
        g_path[0] = 0;
        return;
    }
    if (len > kPathBufferSize - 2) len = kPathBufferSize - 2;
    std::memcpy(g_path, prefix, len);
    g_path[len] = '/';
    g_path[len + 1] = 0;
    g_path_cursor = u32(len + 1);
}

u32 pc_file_read_calls(u32 size) { return size <= kReadChunk ? 1 : (size - 1) / kReadChunk + 1; }

namespace {
// Appends the name at the path cursor; false when it does not fit (what
// fits is kept, for the message).
bool path_append(const char* name) {
    const std::size_t len = std::strlen(name);
    if (g_path_cursor + len + 1 > kPathBufferSize) {
        std::memcpy(g_path + g_path_cursor, name, kPathBufferSize - 1 - g_path_cursor);
        g_path[kPathBufferSize - 1] = 0;
        return false;
    }
    std::memcpy(g_path + g_path_cursor, name, len + 1);
    return true;
}
}  // namespace

i32 pc_file_load(const char* name) {
    if (!path_append(name)) {
        pc_file_name_overflow();  // nothing is read
        return -1;
    }

    const FileHandle file = file_open(g_path, 0, 0);
    if (file == kInvalidFileHandle) {
        pc_file_open_error();
        return -1;
    }
    const u32 size = file_seek(file, 0, 2);
    if (size > kStagingSize) {  // also a failed size query (0xFFFFFFFF)
        file_close(file);
        pc_file_buffer_overflow();
        return -1;
    }
    file_seek(file, 0, 0);
    u8* buffer = pc_staging_buffer();
    const u32 calls = pc_file_read_calls(size);
    u32 done = 0;
    for (u32 i = 0; i < calls; ++i) {
        const u32 want = i + 1 < calls ? kReadChunk : size - done;
        if (file_read(file, buffer + done, want) != want) {
            file_close(file);
            pc_file_read_error();
            return -1;
        }
        done += want;
    }
    file_close(file);
    return i32(size);
}

u32* resource_load(i32 id) {
    u32 size = 0;
    return load_block(id, &size);
}

u32* resource_load_textured(i32 id) {
    u32 size = 0;
    u32* block = load_block(id, &size);
    if (!block) return nullptr;
    g_uploading_id = id;
    const u32* end = squeeze_textured(block, words_of(size));
    g_uploading_id = -1;
    note_loaded(id, block, u32(end - block));
    return block;
}

u32* resource_load_to(i32 id, u32* dest) {
    task_wait(1);
    if (u32(id) >= kResourceFileCount) return dest;
    ResourceFileEntry& entry = g_resource_files[id];
    entry.data = nullptr;
    const i32 size = stage_file(id);
    if (size < 0) return dest;
    note_loaded(id, dest, words_of(u32(size)));
    copy_staged(dest, u32(size));
    return dest + words_of(u32(size));
}

u32* resource_load_to_copy2(i32 id, u32* dest) { return resource_load_to(id, dest); }

void resource_area_reset() {
    DataArea& d = data_area();
    d.set_start = d.area;
    g_resource_cursor = d.area;
    forget_area_files();
}

void resource_set_load(const u16* list) {
    g_error_frames_before_set = g_error_frames;
    // Everything of the previous set is overwritten from here on.
    forget_area_files();
    u32* cursor = data_area().set_start;
    for (; *list; ++list) {
        u16 kind = *list & kSetKindMask;
        u32 index = *list & kSetIndexMask;
        if (kind == kSetVariant) {
            kind = kSetTextured;
            if (g_settings.flags & kSettingsAltPacks) ++index;
        }
        if (kind == kSetBank) {
            if (index >= kSoundBankCount) continue;
            const i32 id = g_sound_banks[index].file_id;
            const i32 size = load_for_area(id, cursor);
            if (size == kAreaFull) break;
            if (size >= 0) {
                copy_staged(cursor, u32(size));
                // The kept header: 8 + 4 n bytes, n its second word, never
                // more than the file brought.
                const u32 kept = kept_words(cursor, words_of(u32(size)));
                note_loaded(id, cursor, kept);
                cursor += kept;
            }
            se_bank_load_samples(i32(index));
            continue;
        }
        if (kind != kSetTextured && kind != kSetWhole && kind != kSetWhole4) continue;
        if (index >= kResourceFileCount) continue;
        const i32 size = load_for_area(i32(index), cursor);
        if (size == kAreaFull) break;  // refused: nothing is written past the area
        if (size < 0) continue;
        copy_staged(cursor, u32(size));
        u32* const start = cursor;
        if (kind == kSetTextured) {
            g_uploading_id = i32(index);
            cursor = squeeze_textured(cursor, words_of(u32(size)));
            g_uploading_id = -1;
        } else {
            cursor += words_of(u32(size));
        }
        note_loaded(i32(index), start, u32(cursor - start));
    }
    g_resource_cursor = cursor;
}

void resource_file_set_loaded(i32 id, u32* data, u32 bytes) {
    if (u32(id) >= kResourceFileCount) return;
    g_resource_files[id].data = data;
    g_loaded_bytes[id] = data ? bytes : 0;
    if (!data) return;
    g_load_serials[id] = ++g_last_load_serial;
    // The bytes of any other file that lay here are gone.
    const auto* begin = reinterpret_cast<const u8*>(data);
    const u8* end = begin + bytes;
    for (u32 other = 0; other < kResourceFileCount; ++other) {
        const auto* at = reinterpret_cast<const u8*>(g_resource_files[other].data.get());
        if (other != u32(id) && at && at < end && begin < at + g_loaded_bytes[other])
            g_resource_files[other].data = nullptr;
    }
}

u32 resource_loaded_bytes(i32 id) {
    if (u32(id) >= kResourceFileCount || !g_resource_files[id].data) return 0;
    return g_loaded_bytes[id];
}

u32 resource_load_serial(i32 id) {
    if (u32(id) >= kResourceFileCount || !g_resource_files[id].data) return 0;
    return g_load_serials[id];
}

i32 resource_file_holding(const void* p, u32* bytes_left) {
    const auto* at = static_cast<const u8*>(p);
    for (u32 id = 0; id < kResourceFileCount; ++id) {
        const auto* data = reinterpret_cast<const u8*>(g_resource_files[id].data.get());
        if (!data || at < data || at >= data + g_loaded_bytes[id]) continue;
        if (bytes_left) *bytes_left = u32(data + g_loaded_bytes[id] - at);
        return i32(id);
    }
    return -1;
}

u32* resource_entry(i32 id, i32 n) {
    if (u32(id) >= kResourceFileCount || n < -1) return nullptr;
    u32* data = g_resource_files[id].data.get();
    if (!data) return nullptr;  // its load said why
    if (i64(n) + 1 >= i64(g_loaded_bytes[id] / 4)) {
        data_file_error(id, kFileCutShortMessage);
        return nullptr;
    }
    return data + 1 + n;
}

namespace {
// The message once for the file, naming `file_name` (or the file's own).
bool report_once(i32 id, const char* message, const char* file_name, bool stop_sound) {
    const bool named = u32(id) < kResourceFileCount;
    bool& reported = g_reported[named ? u32(id) : kResourceFileCount];
    if (reported) return false;
    reported = true;
    UpperName name(file_name ? file_name : named ? g_resource_files[id].name.get() : "(NONE)");
    char line[sizeof name.text + 8] = "FILE: ";
    std::strncat(line, name.text, sizeof line - std::strlen(line) - 1);
    error_frame(-120, -80, message, line, stop_sound);
    return true;
}
}  // namespace

bool data_file_error(i32 id, const char* message) { return report_once(id, message, nullptr, true); }

bool sound_file_error(i32 id, const char* message, const char* file_name) {
    return report_once(id, message, file_name, false);
}

void data_file_open_error(i32 id) {
    if (u32(id) >= kResourceFileCount) return;
    pc_path_prefix_set(".");
    path_append(g_resource_files[id].name.get());
    pc_file_open_error();
}

bool data_errors_shown_since_set_load() { return g_error_frames != g_error_frames_before_set; }

void data_file_errors_forget() {
    g_error_frames_before_set = g_error_frames;
    for (bool& r : g_reported) r = false;
}

u32* texture_image_list_upload(u32* p, const u32* end) {
    p += end - p >= 2 ? 2 : end - p;  // the tag and the skipped word
    while (p < end) {
        const u32 n = *p++;
        if (n == 0) break;
        const u32 words = n <= u32(end - p) ? n : u32(end - p);
        // Every run holds one image that lands in video memory; anything
        // else is not image data.
        if (!tim_load_alt(p, words * 4)) not_tim_error(g_uploading_id);
        p += words;
    }
    if (g_load_yield) task_wait(1);
    return p;
}

void texture_pack_load(i32 id) {
    u32 size = 0;
    u32* block = load_block(id, &size);
    if (!block) return;
    const u32* end = block + words_of(size);
    g_uploading_id = id;
    u32* p = block;
    while (p < end && *p != kTagEnd) {
        const bool tagged = *p == kTagImageList;
        if (!tagged) not_tim_error(id);
        // Mended: a list under a wrong tag that holds no image at all ends
        // the walk, as nothing from there on is image data. A zeroed pack
        // was walked three words at a time, with the load yield a frame for
        // each, and held the game for thousands of frames.
        if (!tagged && (end - p < 3 || p[2] == 0)) break;
        p = texture_image_list_upload(p, end);
    }
    // A pack that ends without its end tag (an empty one too) is cut short.
    if (p >= end) no_end_tag_error(id, words_of(size));
    g_uploading_id = -1;
    mem_free(block);
    g_resource_files[id].data = nullptr;
}

void load_yield_set() { g_load_yield = 1; }
void load_yield_clear() { g_load_yield = 0; }
