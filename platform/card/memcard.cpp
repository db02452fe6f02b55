#include "platform/card/memcard.h"

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>
#include "host/debug.h"
#include "host/fs.h"
#include "platform/display/screen_notice.h"

std::FILE* g_card_file = nullptr;
i32 g_card_command = 0;
i32 g_card_result = 0;

namespace {

// What the open card file is: read in place, or written to a temporary file
// that replaces `target` on close. `held` keeps the temporary file's lock
// until then; `error` is what made a write fail.
struct CardStream {
    bool writing = false;
    bool failed = false;
    int error = 0;
    int held = -1;
    i32 slot = 0;
    std::string target;
    std::string temp;
};
CardStream g_stream;

constexpr i32 kMaxListStart = 14;

// A card file is written to a temporary file of this process's own
// (host::create_own_temp): one that no process holds locked was left by a
// write that never finished (a crash, a kill), while one that is held is
// another copy's save under way and is left alone. The card folders hold
// card files only, so every such name in them is one.
bool is_temp_name(const std::string& name) { return host::is_own_temp_name(name, ""); }

const char* folder_of(i32 slot) { return slot == 0 ? "A" : "B"; }

std::string card_path(i32 slot, const char* name) {
    return host::resolve_path(std::string(folder_of(slot)) + "\\" + (name ? name : ""));
}

std::string folder_path(i32 slot) { return host::resolve_path(folder_of(slot)); }

void record(i32 command, i32 result) {
    g_card_command = command;
    g_card_result = result;
}

// A Windows wildcard pattern (* and ?) as an fnmatch pattern.
std::string fnmatch_pattern(const char* pattern) {
    std::string out;
    for (const char* p = pattern ? pattern : "*"; *p; ++p) {
        if (*p == '[' || *p == ']' || *p == '\\') out += '\\';
        out += *p;
    }
    return out;
}

struct Listed {
    std::string name;
    bool is_file;
    i64 size;
};

// The folder's entries matching `pattern` (without "." and ".."), in name
// order ignoring case; false when the folder cannot be listed.
bool list_folder(i32 slot, const char* pattern, std::vector<Listed>& out) {
    std::string dir = folder_path(slot);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    std::string pat = fnmatch_pattern(pattern);
    while (dirent* e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        if (::fnmatch(pat.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
        struct stat st;
        std::string p = dir + "/" + e->d_name;
        bool is_file = ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        out.push_back({e->d_name, is_file, is_file ? i64(st.st_size) : 0});
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) {
        int c = ::strcasecmp(a.name.c_str(), b.name.c_str());
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return true;
}

bool block_size_ok(i32 size) { return size >= 0 && size % kCardSector == 0; }

// Why a save was refused, for the person who must mend it.
enum class Refusal {
    kFolder,      // the slot's folder is not there and cannot be made
    kUnreadable,  // the card file there cannot be read (so is not written over)
    kWrite,       // the folder or the disk refuses the new file
};

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One line: the path as the person finds it beside the program.
std::string refusal_text(i32 slot, const std::string& path, Refusal what, int error) {
    const std::string folder = upper(folder_path(slot)), file = upper(path);
    switch (what) {
        case Refusal::kFolder:
            return error == ENOTDIR ? folder + " IS NOT A FOLDER" : "FOLDER " + folder + " CANNOT BE MADE";
        case Refusal::kUnreadable: return file + " CANNOT BE READ";
        case Refusal::kWrite: break;
    }
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS: return "FOLDER " + folder + " IS READ-ONLY";
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return "THE DISK IS FULL";
        default: return file + ": " + upper(std::strerror(error));
    }
}

// A save that the system refuses is held on the screen with its reason, in
// the display's own letters (the game's card messages say only that it was
// not saved), and told on standard error once in a run.
void save_refused(i32 slot, const std::string& path, Refusal what, int error) {
    tell_player("cannot save " + path + ": " + std::strerror(error),
                "NOT SAVED: " + refusal_text(slot, path, what, error), {}, Tell::kEachTime);
}

// 0 when the slot's folder is there (made now if need be), else why not.
int folder_ready(i32 slot) {
    const std::string folder = folder_path(slot);
    const int made = ::mkdir(folder.c_str(), 0755) == 0 ? 0 : errno;
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    return made ? made : errno;
}

// Removes the temporary files that writes which never finished left behind.
void remove_stale_temps(i32 slot) { host::remove_leftover_temps(folder_path(slot), ""); }

}  // namespace

void memcard_create_folders() {
    ::mkdir(folder_path(0).c_str(), 0755);
    ::mkdir(folder_path(1).c_str(), 0755);
}

i32 memcard_report_ready(i32) {
    record(kCardCmdCheck, kCardDone);
    return 1;
}

i32 memcard_create(i32 slot, const char* name, i32) {
    memcard_create_folders();
    const std::string path = card_path(slot, name);
    if (const int error = folder_ready(slot)) {
        save_refused(slot, path, Refusal::kFolder, error);
        return kCardNoFolder;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 || errno != ENOENT) {
        // It exists: only a card file that can be read may be written over.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const bool readable = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        const int error = fd < 0 ? errno : EISDIR;
        if (fd >= 0) ::close(fd);
        if (!readable) {
            save_refused(slot, path, Refusal::kUnreadable, error);
            return kCardCannotOpen;
        }
        return kCardExists;
    }
    // The file appears whole or not at all: the write that follows puts it
    // in place as every save does (its temporary file renamed). Here only
    // whether it can be made is tried, with such a temporary file.
    std::string temp;
    const int fd = host::create_own_temp(path, &temp);
    if (fd < 0) {
        save_refused(slot, path, Refusal::kWrite, errno);
        return kCardCannotOpen;
    }
    ::unlink(temp.c_str());
    ::close(fd);
    return kCardDone;
}

i32 memcard_delete(i32 slot, const char* name) {
    return ::unlink(card_path(slot, name).c_str()) == 0 ? kCardDone : kCardCannotOpen;
}

i32 memcard_erase_slot(i32 slot) {
    std::vector<Listed> entries;
    if (!list_folder(slot, "*", entries)) return 1;
    // Sub-folders are left alone: the card folders hold files only. So is
    // another copy's save under way.
    for (const Listed& e : entries) {
        if (!e.is_file) continue;
        if (is_temp_name(e.name)) host::remove_if_unheld(folder_path(slot) + "/" + e.name);
        else memcard_delete(slot, e.name.c_str());
    }
    return 0;
}

i32 memcard_find_file(i32 slot, const char* pattern, CardDirEntry* entries, i32* count, i32 start, i32 limit) {
    if (start > kMaxListStart) return 0;
    std::vector<Listed> listed;
    if (!list_folder(slot, pattern, listed) || listed.empty()) return 0;
    i32 n = 0;
    CardDirEntry* prev = nullptr;
    CardDirEntry* next_free = entries;
    for (const Listed& e : listed) {
        // A temporary file is not a card file (see is_temp_name).
        if (!e.is_file || is_temp_name(e.name)) continue;
        ++n;
        if (n == limit) break;
        if (n <= start || !next_free) continue;
        CardDirEntry* out = next_free++;
        *out = CardDirEntry{};
        std::strncpy(out->name, e.name.c_str(), sizeof out->name - 1);
        out->size = i32(std::min<i64>(e.size, 0x7FFFFFFF));
        if (prev) prev->next = out;
        prev = out;
    }
    if (count) *count = n;
    return 0;
}

i32 memcard_open(i32 slot, const char* name, i32 mode) {
    memcard_close();
    remove_stale_temps(slot);
    std::string file = name ? name : "";
    if (std::size_t c = file.find(':'); c != std::string::npos) file[c] = '_';
    if (std::size_t c = file.find('-'); c != std::string::npos) file[c] = '_';
    const std::string path = card_path(slot, file.c_str());
    if (mode & 1) {
        // Read-only unless writing is asked for too: the card's own open
        // asks for reading and writing, which would refuse a save file the
        // user made read-only; no read of a card file writes to it.
        g_card_file = std::fopen(path.c_str(), (mode & 2) ? "r+b" : "rb");
    } else if (mode & 2) {
        g_stream.writing = true;
        g_stream.slot = slot;
        g_stream.target = path;
        const int fd = host::create_own_temp(path, &g_stream.temp);
        g_stream.held = fd < 0 ? -1 : ::dup(fd);
        g_card_file = g_stream.held < 0 ? nullptr : ::fdopen(fd, "w+b");
        if (!g_card_file) {
            save_refused(slot, path, Refusal::kWrite, errno);
            if (fd >= 0) {
                ::unlink(g_stream.temp.c_str());
                ::close(fd);
            }
            if (g_stream.held >= 0) ::close(g_stream.held);
            g_stream = CardStream{};
        }
    }
    return g_card_file ? kCardDone : kCardCannotOpen;
}

i32 memcard_read_data(void* buffer, i32 offset, i32 size) {
    g_card_command = kCardCmdReadData;
    if (!block_size_ok(size) || !g_card_file) return 0;
    bool ok = std::fseek(g_card_file, long(offset), SEEK_SET) == 0 &&
              std::fread(buffer, 1, std::size_t(size), g_card_file) == std::size_t(size);
    g_card_result = ok ? kCardDone : kCardIoFailed;
    return 1;
}

i32 memcard_write_data(const void* buffer, i32 offset, i32 size) {
    g_card_command = kCardCmdWriteData;
    if (!block_size_ok(size) || !g_card_file) {
        g_stream.failed = true;  // a file written anew keeps the old content
        return 0;
    }
    bool ok = std::fseek(g_card_file, long(offset), SEEK_SET) == 0 &&
              std::fwrite(buffer, 1, std::size_t(size), g_card_file) == std::size_t(size) &&
              std::fflush(g_card_file) == 0;
    g_card_result = ok ? kCardDone : kCardIoFailed;
    if (!ok && !g_stream.failed) {
        g_stream.failed = true;
        g_stream.error = errno;
    }
    return 1;
}

i32 memcard_read(i32 slot, const char* name, void* buffer, i32 offset, i32 size) {
    if (memcard_open(slot, name, 1) != kCardDone) {
        record(kCardCmdRead, kCardCannotOpen);
        return 1;
    }
    if (!memcard_read_data(buffer, offset, size)) return 0;
    g_card_command = kCardCmdRead;
    return 1;
}

i32 memcard_write(i32 slot, const char* name, const void* buffer, i32 offset, i32 size) {
    g_card_command = kCardCmdWrite;
    if (memcard_open(slot, name, 2) != kCardDone) {
        g_card_result = kCardCannotOpen;
        return 1;
    }
    memcard_write_data(buffer, offset, size);
    g_card_command = kCardCmdWrite;
    return 1;
}

void memcard_close() {
    if (!g_card_file) return;
    if (!g_stream.writing) {
        std::fclose(g_card_file);
        g_card_file = nullptr;
        return;
    }
    bool ok = !g_stream.failed && std::fflush(g_card_file) == 0;
    ok = std::fclose(g_card_file) == 0 && ok;
    if (!ok && !g_stream.failed) g_stream.error = errno;
    g_card_file = nullptr;
    if (!ok) ::unlink(g_stream.temp.c_str());
    const host::FileReplace r = ok ? host::replace_file(g_stream.temp, g_stream.target) : host::FileReplace::kFailed;
    if (ok && r == host::FileReplace::kFailed) g_stream.error = errno;
    // The lock goes only now: until the rename, the file is a save under way.
    ::close(g_stream.held);
    if (r == host::FileReplace::kFolderNotSynced) {
        g_card_result = kCardIoFailed;
        host::debug_printf("card: %s written but its folder could not be synced\n", g_stream.target.c_str());
    } else if (r == host::FileReplace::kFailed) {
        g_card_result = kCardIoFailed;
        const bool kept = ::access(g_stream.target.c_str(), F_OK) == 0;
        host::debug_printf("card: writing %s failed; %s\n", g_stream.target.c_str(),
                           kept ? "the old file is kept" : "no card file was made");
        if (g_stream.error) save_refused(g_stream.slot, g_stream.target, Refusal::kWrite, g_stream.error);
    }
    g_stream = CardStream{};
}

i32 memcard_last_result(i32, i32* command, i32* result) {
    if (command) *command = g_card_command;
    if (result) *result = g_card_result;
    return 1;
}
