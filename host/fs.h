// Files and paths.
//
// The game spells paths Windows-style ("vab\wav\00_coin_0001.wav",
// ".\MAT\MAT00\F00A.BIN"). resolve_path turns such a path into a Linux path:
// backslashes become slashes, and each component that does not exist with
// its exact spelling is matched case-insensitively against the entries of
// its folder. A component that matches nothing keeps its spelling, so new
// files are created as spelled.
#pragma once
#include <cstdio>
#include <string>
#include <vector>
#include "host/types.h"

namespace host {

std::string resolve_path(const std::string& windows_path);

// Opens a Windows-style path (open(2) flags; O_CLOEXEC is added) as
// resolve_path resolves it, without its look-up when the exact spelling
// opens: only a path that is missing so spelt is matched component by
// component, then opened. A file opened only to read keeps its access time
// where the system allows. The descriptor, or -1 with errno set.
int open_resolved(const std::string& windows_path, int flags);

// Opens a Windows-style path (as open_resolved) to read as a stdio stream.
// A regular file of at most `image_limit` bytes is read whole at once and
// closed, and the stream serves those bytes from memory: its seeks, reads
// and close then cost no system call. Anything else (a larger file, one
// whose size changes while it is read, a folder) gets a plain stream on the
// file, at its start. Null when the path does not open.
std::FILE* open_read_stream(const std::string& windows_path, std::size_t image_limit);

// Start-up: reads these files (Windows-style paths, each a regular file of
// at most `image_limit` bytes; others are passed over) and keeps their
// bytes, so that open_read_stream serves a kept file by its path as spelt
// here with one status query instead of opening and reading it, while the
// system reports it the same file with the same size and modification and
// change times. (A file rewritten in place at the same size within one
// tick of the system's file clock would still be served as kept.)
void file_images_keep(const std::vector<std::string>& windows_paths, std::size_t image_limit);

// Whole-file helpers (paths already resolved). read_file returns false when
// the file cannot be opened or read.
bool read_file(const std::string& path, std::vector<u8>& out);
// Writes to a temporary file of this process's own beside the target
// (create_own_temp) and puts it in place with replace_file, so a failed
// write leaves the old file intact and two copies of the program writing
// one file never mix their bytes: the last to finish wins. Leftovers of
// earlier writes of the same file that never finished go first
// (remove_leftover_temps). True only when the new file is in place and
// durable; false with errno saying why (EACCES, ENOSPC, ...).
bool write_file_atomic(const std::string& path, const void* data, std::size_t size);

// Puts the temporary file `temp` (written and closed) in place of `path`:
// its data is synced, it is renamed over `path`, then the folder is synced,
// so that after a crash or a power loss `path` holds either its old bytes
// or all of the new ones. kFailed removes `temp` and leaves `path` as it
// was; kFolderNotSynced: the new file is in place, but its name may not
// survive a power loss. Either leaves errno saying why. Every writer of a
// file that must not be lost half written goes through here (the memory
// cards, write_file_atomic).
enum class FileReplace { kReplaced, kFolderNotSynced, kFailed };
FileReplace replace_file(const std::string& temp, const std::string& path);
// Creates the temporary file for writing `path`: its name is `path`, this
// process's id and kOwnTempSuffix ("SAVE.4711.tmp"), so that two copies of
// the program writing into one folder never write the same file. It is
// created new and locked (flock, exclusive) for as long as the returned
// descriptor is open, so that one no process holds is known to be a
// leftover of a write that never finished. A name that exists already
// belongs to a copy of the same id in another process namespace, or to a
// leftover of one: the next name is tried. -1 with errno set when the
// folder refuses it.
constexpr char kOwnTempSuffix[] = ".tmp";
int create_own_temp(const std::string& path, std::string* temp);
// Whether `name` (a name in a folder, without the folder) is one that
// create_own_temp gives the file `file_name` ("SAVE.4711.tmp",
// "SAVE.4711_2.tmp"); with an empty file_name, whether it ends in
// kOwnTempSuffix, as every temporary file in a folder that holds nothing
// else does.
bool is_own_temp_name(const std::string& name, const std::string& file_name);
// Removes the temporary file at `temp` unless a process holds it (its write
// under way): one no process holds was left by a write that never finished
// (a crash, a kill).
void remove_if_unheld(const std::string& temp);
// Removes the leftovers in `folder` of the writes of `file_name` (of every
// file when empty, see is_own_temp_name) that no process holds.
void remove_leftover_temps(const std::string& folder, const std::string& file_name);
// The same for the one file at `path`: its folder's leftovers of its writes.
void remove_leftover_temps_of(const std::string& path);
// The descriptor still names the file at `path` (no one removed or replaced it).
bool names_file(int fd, const std::string& path);

// Folders synced by replace_file since the program started (tests).
u32 folder_syncs();

}  // namespace host
