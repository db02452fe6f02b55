#include "host/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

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

}  // namespace

std::string resolve_path(const std::string& windows_path) {
    std::string p = windows_path;
    for (char& c : p)
        if (c == '\\') c = '/';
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

bool write_file_atomic(const std::string& path, const void* data, std::size_t size) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const u8* p = static_cast<const u8*>(data);
    std::size_t left = size;
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        p += w;
        left -= std::size_t(w);
    }
    if (::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return replace_file(tmp, path) == FileReplace::kReplaced;
}

namespace {

u32 g_folder_syncs = 0;

bool sync_path(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FileReplace replace_file(const std::string& temp, const std::string& path) {
    // The data first: a rename that outlives its data would leave an empty
    // or partial file under the old name.
    if (!sync_path(temp, O_WRONLY) || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return FileReplace::kFailed;
    }
    ++g_folder_syncs;
    return sync_path(folder_of(path), O_RDONLY | O_DIRECTORY) ? FileReplace::kReplaced : FileReplace::kFolderNotSynced;
}

u32 folder_syncs() { return g_folder_syncs; }

}  // namespace host
