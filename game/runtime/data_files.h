// Data files, resource sets and texture packs.
//
// All game data lives in 271 files beside the program, named by the fixed
// table g_resource_files (ids are the table's indexes). A file is read whole
// into the 1 MiB staging buffer and then either copied into a block of its
// own (resource_load) or appended to the resource area as part of a resource
// set: a list of file ids that a screen or a stage loads at once. In a set the
// console images of texture-bearing files go to video memory and are
// squeezed out of the area, sound banks pull in their sample files, and the
// other files stay whole. Other code reaches loaded data through
// resource_entry.
//
// Data errors are shown, not thrown: the loader prints an upper-case message
// and the upper-cased path with the debug text, presents that frame
// (display_error_frame) and goes on; the player is told the same lines once
// in a run, on standard error and held on screen for a few seconds in the
// display device's own font (tell_player, platform/display/screen_notice.h). A failed load returns -1 (or
// null) and copies nothing. Damage found in what a file holds
// (data_file_error) is shown once in a run for each file, however often the
// file is loaded or read.
//
// Texture-bearing files and texture packs are 32-bit little-endian words in
// tagged blocks; a tag is four ASCII digits read as one word:
//   "1000" image list: one word that is skipped, then runs {u32 n, n words
//          holding one console image}, ended by n = 0;
//   "2000" kept block: {u32 n, n words};
//   "0000" end of the file.
// In a texture-bearing set file any other word is kept as one word of data.
#pragma once
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr u32 kResourceFileCount = 271;

struct ResourceFileEntry {
    Ptr32<const char> name;  // relative to the program's folder, "/" between folder and file
    u32 position;            // 0 in every row
    u32 size;                // 0 in every row; nothing reads it
    Ptr32<u32> data;         // where the file was last loaded; null when it is not loaded
};
static_assert(sizeof(ResourceFileEntry) == 16);

extern ResourceFileEntry g_resource_files[kResourceFileCount];

// Tag words of texture packs and texture-bearing files.
inline constexpr u32 kTagImageList = 0x30303031;  // "1000"
inline constexpr u32 kTagKeptBlock = 0x30303032;  // "2000"
inline constexpr u32 kTagEnd = 0x30303030;        // "0000"

// The staging buffer every file is read into, and the resource area right
// after it.
inline constexpr u32 kStagingSize = 0x100000;
inline constexpr u32 kResourceAreaSize = 8u << 20;
inline constexpr u32 kPathBufferSize = 60;
// Reads of more than this many bytes are split.
inline constexpr u32 kReadChunk = 65532;

u8* pc_staging_buffer();
u32* resource_area_start();
u32* resource_area_end();
// The next free word of the resource area after the last set.
extern Ptr32<u32> g_resource_cursor;
// While set, uploads of image lists made by tasks wait one frame per list.
extern u8 g_load_yield;

// The folder prefix of pc_file_load ("." in the game): the path becomes
// prefix + "/" + name. An empty prefix leaves the name alone.
void pc_path_prefix_set(const char* prefix);
// The path buffer as last written (upper-cased after an error).
const char* pc_path_buffer();
// Reads the file whole into the staging buffer: its size, or -1 after an
// error message ("PC-FILE NAME OVERFLOW", "PC-FILE OPEN ERROR",
// "PC-FILE BUFFER OVERFLOW", "PC-FILE READ ERROR"); then nothing is read.
i32 pc_file_load(const char* name);
// How many reads a file of `size` bytes takes: one up to kReadChunk bytes,
// else floor((size - 1) / kReadChunk) full chunks and one read of the rest.
u32 pc_file_read_calls(u32 size);

// Loads the file into a new block (mem_alloc_words), which becomes the
// entry's data. Null when the file could not be read or no block was free
// ("FILE MALLOC ERROR: ").
u32* resource_load(i32 id);
// Loads a texture-bearing file into a new block as a set would hold it: its
// images go to video memory and are squeezed out, the rest is kept. Null
// as resource_load.
u32* resource_load_textured(i32 id);
// Waits one frame (tasks only), then copies the file to dest, which becomes
// the entry's data. Returns the end of the copy (dest when nothing was
// read). The caller provides room for the whole file.
u32* resource_load_to(i32 id, u32* dest);
u32* resource_load_to_copy2(i32 id, u32* dest);

// Resource set lists: u16 ids ended by 0, kind in the top four bits.
inline constexpr u16 kSetTextured = 0x0000;  // images uploaded and squeezed out
inline constexpr u16 kSetBank = 0x1000;      // sound bank number: header appended, samples loaded
inline constexpr u16 kSetWhole = 0x3000;     // appended whole
inline constexpr u16 kSetWhole4 = 0x4000;    // appended whole
inline constexpr u16 kSetVariant = 0x5000;   // as textured; the next file with option bit 0x10
inline constexpr u16 kSetKindMask = 0xF000;
inline constexpr u16 kSetIndexMask = 0x0FFF;

// Loads a set into the resource area from its start (tasks only when the
// load-yield flag is set). A file that would not fit in what is left of the
// area is refused with "RESOURCE AREA OVERFLOW" and ends the set there. A
// texture-bearing file whose walk meets no end tag is cut short or is not
// tagged data at all (a zeroed file): "NOT TIM FORMAT" names it
// (data_file_error; "FILE IS EMPTY" for a file of no bytes), and what it
// brought stays as it is.
void resource_set_load(const u16* list);
void resource_area_reset();

// The loaded file whose data holds the address p: its id, and through
// bytes_left the bytes from p to the end of what was loaded (a texture-bearing
// set file counts what was kept of it). -1 when no loaded file holds p.
// Loaded files never overlap: a load over another file's bytes unloads it.
i32 resource_file_holding(const void* p, u32* bytes_left);
// Makes `data` the file's loaded data, `bytes` long, as a load does (null:
// the file is no longer loaded). Code that places a file by other means
// uses it so that the file's size is known.
void resource_file_set_loaded(i32 id, u32* data, u32 bytes);
// The bytes of the file as loaded; 0 when it is not loaded.
u32 resource_loaded_bytes(i32 id);
// Which load of the file is in memory: a number that changes with every
// load (0 while the file is not loaded). Whatever was learnt of a file's
// bytes holds while its load number stays the same.
u32 resource_load_serial(i32 id);

// Address of word n + 1 of the file's loaded data (word 0 is the file's
// first word), n >= -1. Null when the file is not loaded (its load has
// said why) or the word lies past the end of what was loaded: the file is
// cut short, which data_file_error reports naming it.
u32* resource_entry(i32 id, i32 n);

// Damage found in a loaded file: the message and, one line below it,
// "FILE: " and the upper-cased file name on the error frame (and held on
// screen after it), and "<message> FILE: <NAME>" on standard error.
// Once in a run for each file (-1: data in no file): later damage found in
// the same file is not shown again. True when this call showed it. Its
// frame stops every sound (display_error_frame).
bool data_file_error(i32 id, const char* message);
// The same for a sound file that belongs to the resource file (a bank's
// samples, to the bank's header file), named by `file_name`, once for the
// resource file; its frame leaves the sound playing, and the game goes on
// with the sounds that did load.
bool sound_file_error(i32 id, const char* message, const char* file_name);
// A file that was read but holds nothing where its data must be: the
// loader's message of a file that cannot be opened ("PC-FILE OPEN ERROR"
// and the file's path as the loader writes it), shown as for a missing
// file, every time.
void data_file_open_error(i32 id);
// Forgets which files were reported (game start-up).
void data_file_errors_forget();
// What resource_entry reports of an entry past the end of its file.
inline constexpr const char* kFileCutShortMessage = "FILE CUT SHORT";
// What a texture-bearing file or pack of no bytes at all reports, where
// one that holds no tagged image data reports "NOT TIM FORMAT".
inline constexpr const char* kFileEmptyMessage = "FILE IS EMPTY";

// Uploads the image runs of the list whose tag is at p, reading no further
// than end; then waits one frame when the load-yield flag is set. Returns
// the word after the list's terminating 0 (end when the list runs out).
u32* texture_image_list_upload(u32* p, const u32* end);
// Loads the file as a block, uploads its image lists and frees the block.
// A tag other than "1000" shows "NOT TIM FORMAT" with the file's name (once:
// data_file_error) and is read as an image list all the same, unless that
// list holds no image: then the walk ends there. A pack that ends without
// its end tag shows "NOT TIM FORMAT" too ("FILE IS EMPTY" when it has no
// bytes at all).
void texture_pack_load(i32 id);

void load_yield_set();
void load_yield_clear();
