/*
 * Hands out system file descriptors as handles, so the position that reads and seeks share is kept
 * by the system, not here.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include "host/fs.h"

FileHandle file_open(const char* name, u32 mode, u32) {
    if (!name) return kInvalidFileHandle;
    int flags;
    switch (mode) {
        case 0: flags = O_RDONLY; break;
        case 1: flags = O_WRONLY; break;
        case 2: flags = O_RDWR; break;
        default: return kInvalidFileHandle;
    }
    const int fd = host::open_resolved(name, flags);
    if (fd < 0) return kInvalidFileHandle;
    struct stat st;
    // Opening a folder for reading can succeed, so the type is checked on the open descriptor,
    // which is closed again on refusal.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kInvalidFileHandle;
    }
    return fd;
}

void file_close(FileHandle handle) {
    if (handle >= 0) ::close(handle);
}

u32 file_read(FileHandle handle, void* buffer, u32 count) {
    if (handle < 0 || !buffer) return 0;
    u8* p = static_cast<u8*>(buffer);
    u32 done = 0;
    // One read may return less than asked, so this goes on until count, end of file or an error;
    // bytes read before an error still count.
    while (done < count) {
        ssize_t r = ::read(handle, p + done, count - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += u32(r);
    }
    return done;
}

u32 file_seek(FileHandle handle, i32 offset, u32 origin) {
    int whence;
    switch (origin) {
        case 0: whence = SEEK_SET; break;
        case 1: whence = SEEK_CUR; break;
        case 2: whence = SEEK_END; break;
        default: return 0xFFFFFFFFu;
    }
    off_t pos = ::lseek(handle, off_t(offset), whence);
    if (pos < 0) return 0xFFFFFFFFu;
    // Positions from 4 GiB up lose their high bits: 0x100000005 comes back as 5.
    return u32(u64(pos));
}
