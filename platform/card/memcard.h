// Memory-card files: the console's two card slots as the folders "A" (slot
// 0) and "B" (any other slot) beside the program, one plain file per card
// file. One card file is open at a time; reads and writes go through it at a
// byte offset in multiples of 128 bytes (the card's sector). The callers
// poll the last command and result with memcard_last_result.
//
// A write never damages the old save: opening for writing (mode bit 1 only)
// writes a temporary file beside it ("<name>.<process id>.tmp"), and
// memcard_close renames it over the old file only when every write
// succeeded and syncs the folder; otherwise the old file stays and the
// close records result 2. Temporary files are not listed as card files; one
// left by a crash is removed when a card file of its slot is next opened
// (another copy's save under way is left alone).
//
// A save that the system refuses (a read-only folder, a full disk, a card
// file that cannot be read, a slot folder that cannot be made) fails with a
// result the game's card messages take as "not saved" (1, 2 or 5, never 4,
// which they take for an unformatted card), and its reason is held on the
// screen in the display's own letters, one line (screen_notice.h: "NOT
// SAVED: FOLDER A IS READ-ONLY") and told on standard error once in a run
// (host::notice). Main thread only.
#pragma once
#include <cstdio>
#include "host/ptr32.h"
#include "host/types.h"

// Command codes recorded in g_card_command.
inline constexpr i32 kCardCmdCheck = 2;
inline constexpr i32 kCardCmdRead = 3;
inline constexpr i32 kCardCmdWrite = 4;
inline constexpr i32 kCardCmdReadData = 5;
inline constexpr i32 kCardCmdWriteData = 6;
// Result codes.
inline constexpr i32 kCardDone = 0;
inline constexpr i32 kCardNoFolder = 1;  // the slot's folder is not there (no card)
inline constexpr i32 kCardIoFailed = 2;
inline constexpr i32 kCardCannotCreate = 4;
inline constexpr i32 kCardCannotOpen = 5;
inline constexpr i32 kCardExists = 6;

inline constexpr i32 kCardSector = 128;

// One directory entry as the console reports it.
struct CardDirEntry {
    char name[20];  // zero-terminated, at most 19 characters
    i32 attributes; // 0
    i32 size;       // file size in bytes
    Ptr32<CardDirEntry> next;  // next entry of the same listing, null for the last
    i32 head;       // 0
    u8 system[4];   // first byte 0
};
static_assert(sizeof(CardDirEntry) == 40);
static_assert(offsetof(CardDirEntry, size) == 24 && offsetof(CardDirEntry, next) == 28);

extern std::FILE* g_card_file;
extern i32 g_card_command;
extern i32 g_card_result;

// Creates the folders "A" and "B" (existing ones are fine).
void memcard_create_folders();
// Card check: records command 2, result 0; returns 1 (both slots present).
i32 memcard_report_ready(i32 slot = 0);
// 0 the file can be made, 6 it existed already (content untouched); a
// refused save (see above): 1 the slot's folder is not there and cannot be
// made, 5 the card file there cannot be read or the folder refuses a new
// one. A card file appears whole or not at all:
// the new file is put in place by the write that follows, as every save is
// (a kill before then leaves no card file, never an empty one); until then
// nothing of it is seen. The block count has no effect here.
i32 memcard_create(i32 slot, const char* name, i32 blocks = 0);
// 0 deleted, 5 failed.
i32 memcard_delete(i32 slot, const char* name);
// Deletes every file of the slot (sub-folders are left alone): 0 done, 1 the
// folder cannot be listed.
i32 memcard_erase_slot(i32 slot);
// Lists the slot's files matching `pattern` (* and ?, ignoring case) in name
// order: counts files n = 1, 2, ...; stops when n reaches `limit`; fills the
// entries of n > start, linking each to the next. Stores n in *count unless
// nothing matched. A start above 14 writes nothing. Returns 0.
i32 memcard_find_file(i32 slot, const char* pattern, CardDirEntry* entries, i32* count, i32 start, i32 limit);
// Opens the card file (the first ':' and '-' of its path become '_'),
// closing the one open before: mode bit 0 reads an existing file (read-only
// unless bit 1 is set too), mode bit 1 alone writes it anew. 0 open, 5 failed.
i32 memcard_open(i32 slot, const char* name, i32 mode);
// A block of the open file: 0 refused (size not a multiple of 128, negative
// or no open file; only the command is recorded), else 1 with the result
// recorded (2 when the seek, read or write failed or was short).
i32 memcard_read_data(void* buffer, i32 offset, i32 size);
i32 memcard_write_data(const void* buffer, i32 offset, i32 size);
// Open and read (command 3) or write anew (command 4); the file stays open
// for memcard_close. memcard_read returns 0 when the block was refused.
i32 memcard_read(i32 slot, const char* name, void* buffer, i32 offset, i32 size);
i32 memcard_write(i32 slot, const char* name, const void* buffer, i32 offset, i32 size);
// Closes the open card file; a file written anew replaces the old one now,
// unless a write to it failed. A file written anew that could not replace the
// old one (or whose folder could not be synced) records result 2, keeping the
// command.
void memcard_close();
// The last command and result; returns 1.
i32 memcard_last_result(i32 slot, i32* command, i32* result);
