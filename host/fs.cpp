#include "host/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace host {
namespace {

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` ignoring case, or "" if none.
std::string match_in(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// The path with its backslashes turned into slashes.
std::string slashed(const std::string& windows_path) {
    std::string p = windows_path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

}  // namespace

std::string resolve_path(const std::string& windows_path) {
    const std::string p = slashed(windows_path);
    if (p.empty() || exists(p)) return p;

    std::string out;
    std::size_t i = 0;
    if (p[0] == '/') {
        out = "/";
        i = 1;
    }
    bool missing = false;
    while (i <= p.size()) {
        std::size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string comp = p.substr(i, j - i);
        i = j + 1;
        if (comp.empty()) continue;
        std::string dir = out;
        std::string next = dir.empty() ? comp : (dir.back() == '/' ? dir + comp : dir + "/" + comp);
        if (!missing && comp != "." && comp != ".." && !exists(next)) {
            std::string m = match_in(dir, comp);
            if (!m.empty())
                next = dir.empty() ? m : (dir.back() == '/' ? dir + m : dir + "/" + m);
            else
                missing = true;
        }
        out = next;
    }
    return out;
}

namespace {

// Set once the system refused to open a file without stamping its access
// time: only a file's owner may ask that, and data files share one owner.
std::atomic<bool> g_access_time_kept{false};

int open_path(const std::string& path, int flags) {
    flags |= O_CLOEXEC;
    // A read need not stamp the access time, which costs a journal write
    // at the first read of a file since it changed.
    if ((flags & O_ACCMODE) == O_RDONLY && !g_access_time_kept.load(std::memory_order_relaxed)) {
        const int fd = ::open(path.c_str(), flags | O_NOATIME);
        if (fd >= 0 || errno != EPERM) return fd;
        g_access_time_kept.store(true, std::memory_order_relaxed);
    }
    return ::open(path.c_str(), flags);
}

}  // namespace

int open_resolved(const std::string& windows_path, int flags) {
    const std::string p = slashed(windows_path);
    const int fd = open_path(p, flags);
    if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
    return open_path(resolve_path(p), flags);
}

namespace {

// A file's bytes behind a stdio stream.
struct FileImage {
    std::unique_ptr<u8[]> bytes;  // not cleared: the read fills it
    std::size_t size = 0;
    std::size_t pos = 0;
};

ssize_t image_read(void* cookie, char* dst, std::size_t n) {
    FileImage& f = *static_cast<FileImage*>(cookie);
    const std::size_t k = std::min(n, f.size - std::min(f.pos, f.size));
    std::memcpy(dst, f.bytes.get() + f.pos, k);
    f.pos += k;
    return ssize_t(k);
}

int image_seek(void* cookie, off64_t* offset, int whence) {
    FileImage& f = *static_cast<FileImage*>(cookie);
    off64_t from;
    switch (whence) {
        case SEEK_SET: from = 0; break;
        case SEEK_CUR: from = off64_t(f.pos); break;
        case SEEK_END: from = off64_t(f.size); break;
        default: errno = EINVAL; return -1;
    }
    if (*offset < -from) {
        errno = EINVAL;
        return -1;
    }
    f.pos = std::size_t(from + *offset);
    *offset = off64_t(f.pos);
    return 0;
}

int image_close(void* cookie) {
    delete static_cast<FileImage*>(cookie);
    return 0;
}

// A stream serving `image` from memory, or null.
std::FILE* image_stream(FileImage* image) {
    std::FILE* f = ::fopencookie(image, "rb", cookie_io_functions_t{image_read, nullptr, image_seek, image_close});
    if (!f) delete image;
    return f;
}

// Reads a regular file of at most `limit` bytes whole: one read of one byte
// more than its size tells that the size did not change. `read` says
// whether the descriptor was read from; `st` gets the file's status.
FileImage* read_image(int fd, std::size_t limit, bool* read, struct stat& st) {
    *read = false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || u64(st.st_size) > limit) return nullptr;
    *read = true;
    auto* image = new FileImage;
    image->size = std::size_t(st.st_size);
    image->bytes.reset(new u8[image->size + 1]);
    ssize_t got;
    do {
        got = ::read(fd, image->bytes.get(), image->size + 1);
    } while (got < 0 && errno == EINTR);
    if (got != st.st_size) {
        delete image;
        return nullptr;
    }
    return image;
}

// Files read at start-up, by their path with slashes, with the status
// that tells whether a file is still the one read.
struct KeptImage {
    struct stat st;
    FileImage image;
};

struct KeptImages {
    std::mutex lock;
    std::unordered_map<std::string, KeptImage> by_path;
};

KeptImages& kept_images() {
    static KeptImages* k = new KeptImages;  // lives to the end of the process
    return *k;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The same file, unchanged: its contents change its change time.
bool unchanged(const struct stat& now, const struct stat& then) {
    return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size &&
           same_time(now.st_mtim, then.st_mtim) && same_time(now.st_ctim, then.st_ctim);
}

// A copy of the kept image of `path` while the file is unchanged, or null.
FileImage* kept_image(const std::string& path) {
    KeptImages& k = kept_images();
    std::lock_guard<std::mutex> hold(k.lock);
    if (k.by_path.empty()) return nullptr;
    const auto it = k.by_path.find(path);
    struct stat st;
    if (it == k.by_path.end() || ::stat(path.c_str(), &st) != 0 || !unchanged(st, it->second.st)) return nullptr;
    const FileImage& kept = it->second.image;
    auto* copy = new FileImage;
    copy->size = kept.size;
    copy->bytes.reset(new u8[kept.size + 1]);
    std::memcpy(copy->bytes.get(), kept.bytes.get(), kept.size);
    return copy;
}

}  // namespace

void file_images_keep(const std::vector<std::string>& windows_paths, std::size_t image_limit) {
    for (const std::string& windows_path : windows_paths) {
        const std::string p = slashed(windows_path);
        const int fd = open_path(p, O_RDONLY);
        if (fd < 0) continue;
        bool read = false;
        struct stat st;
        std::unique_ptr<FileImage> image(read_image(fd, image_limit, &read, st));
        ::close(fd);
        if (!image) continue;
        KeptImages& k = kept_images();
        std::lock_guard<std::mutex> hold(k.lock);
        k.by_path[p] = KeptImage{st, std::move(*image)};
    }
}

std::FILE* open_read_stream(const std::string& windows_path, std::size_t image_limit) {
    if (FileImage* image = kept_image(slashed(windows_path))) return image_stream(image);
    const int fd = open_resolved(windows_path, O_RDONLY);
    if (fd < 0) return nullptr;
    bool read = false;
    struct stat st;
    if (FileImage* image = read_image(fd, image_limit, &read, st)) {
        ::close(fd);
        return image_stream(image);
    }
    std::FILE* f = !read || ::lseek(fd, 0, SEEK_SET) == 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!f) ::close(fd);
    return f;
}

bool read_file(const std::string& path, std::vector<u8>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    u8 buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool names_file(int fd, const std::string& path) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

int create_own_temp(const std::string& path, std::string* temp) {
    const std::string base = path + "." + std::to_string(::getpid());
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = base;
        if (attempt) name += '_' + std::to_string(attempt);
        name += kOwnTempSuffix;
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Another copy clearing leftovers may remove the new file before it
        // is locked: then it is made again.
        if (::flock(fd, LOCK_EX) == 0 && names_file(fd, name)) {
            *temp = name;
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

namespace {

bool all_digits(const std::string& s, std::size_t from, std::size_t to) {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool is_own_temp_name(const std::string& name, const std::string& file_name) {
    const std::size_t suffix = sizeof kOwnTempSuffix - 1;
    if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kOwnTempSuffix) != 0) return false;
    if (file_name.empty()) return true;
    // file_name "." process id ["_" attempt] suffix
    const std::size_t id = file_name.size() + 1, end = name.size() - suffix;
    if (name.size() <= id + suffix || name.compare(0, file_name.size(), file_name) != 0 || name[id - 1] != '.')
        return false;
    const std::size_t underscore = name.find('_', id);
    if (underscore == std::string::npos || underscore > end) return all_digits(name, id, end);
    return all_digits(name, id, underscore) && all_digits(name, underscore + 1, end);
}

void remove_if_unheld(const std::string& temp) {
    const int fd = ::open(temp.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && names_file(fd, temp)) ::unlink(temp.c_str());
    ::close(fd);
}

void remove_leftover_temps(const std::string& folder, const std::string& file_name) {
    const int saved_errno = errno;
    std::vector<std::string> temps;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (is_own_temp_name(e->d_name, file_name)) temps.push_back(folder + "/" + e->d_name);
        ::closedir(d);
    }
    for (const std::string& t : temps) {
        struct stat st;
        if (::lstat(t.c_str(), &st) == 0 && S_ISREG(st.st_mode)) remove_if_unheld(t);
    }
    errno = saved_errno;
}

void remove_leftover_temps_of(const std::string& path) { remove_leftover_temps(folder_of(path), name_of(path)); }

bool write_file_atomic(const std::string& path, const void* data, std::size_t size) {
    remove_leftover_temps_of(path);
    std::string tmp;
    int fd = create_own_temp(path, &tmp);
    if (fd < 0) return false;
    const u8* p = static_cast<const u8*>(data);
    std::size_t left = size;
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = error;
            return false;
        }
        p += w;
        left -= std::size_t(w);
    }
    // The lock is kept until the file is in place (replace_file syncs its
    // data and removes it on failure).
    const bool replaced = replace_file(tmp, path) == FileReplace::kReplaced;
    const int error = errno;
    ::close(fd);
    errno = error;
    return replaced;
}

namespace {

u32 g_folder_syncs = 0;

bool sync_path(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

}  // namespace

FileReplace replace_file(const std::string& temp, const std::string& path) {
    // The data first: a rename that outlives its data would leave an empty
    // or partial file under the old name.
    if (!sync_path(temp, O_WRONLY) || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        return FileReplace::kFailed;
    }
    ++g_folder_syncs;
    return sync_path(folder_of(path), O_RDONLY | O_DIRECTORY) ? FileReplace::kReplaced : FileReplace::kFolderNotSynced;
}

u32 folder_syncs() { return g_folder_syncs; }

}  // namespace host
