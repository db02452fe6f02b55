#include "host/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include "host/debug.h"

namespace host {

std::string instance_lock_path(const char* name) {
    // Only an absolute runtime folder counts: a relative one would name a
    // different file from each folder the program is started in.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool usable = runtime && runtime[0] == '/';
    std::string path = usable ? runtime : "/tmp";
    path.append("/").append(name);
    if (!usable) path.append(".").append(std::to_string(::getuid()));
    return path;
}

InstanceLockResult instance_lock_acquire(const char* name, i32* handle) {
    *handle = -1;
    std::string path = instance_lock_path(name);
    // O_NOFOLLOW: a link planted under the name cannot redirect the open.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        debug_printf("instance lock: cannot open %s (errno %d)\n", path.c_str(), errno);
        return InstanceLockResult::Unavailable;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) return InstanceLockResult::HeldElsewhere;
        debug_printf("instance lock: cannot lock %s (errno %d)\n", path.c_str(), e);
        return InstanceLockResult::Unavailable;
    }
    *handle = fd;
    return InstanceLockResult::Taken;
}

void instance_lock_release(i32 handle) {
    if (handle >= 0) ::close(handle);
}

}  // namespace host
