#include "host/pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include "host/sanitizers.h"

// The linker's marks around the program's writable data: .data starts at
// __data_start, .bss ends at _end.
extern "C" char __data_start[];
extern "C" char _end[];

namespace host {
namespace {

// Writes every page from `from` to `to` without changing it: an atomic or
// of zero into its first byte, so a thread that already uses the memory
// loses nothing. (The sanitizers' shadow says nothing about pages.)
__attribute__((no_sanitize("address", "thread"))) void touch_pages(std::uintptr_t from, std::uintptr_t to,
                                                                     std::uintptr_t page) {
    for (std::uintptr_t a = from; a < to; a += page)
        __atomic_fetch_or(reinterpret_cast<unsigned char*>(a), 0, __ATOMIC_RELAXED);
}

}  // namespace

void pages_populate(void* p, std::size_t bytes) {
    const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t from = (at + page - 1) & ~(page - 1);
    const std::uintptr_t to = (at + bytes) & ~(page - 1);
    if (!p || to <= from) return;
    // Mapping them all in one call costs far less than a fault per page;
    // the write then makes a virtual machine's host back each page too,
    // which it may leave for the first write.
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    touch_pages(from, to, page);
}

void pages_populate_static() { pages_populate(__data_start, std::size_t(_end - __data_start)); }

void heap_keep(std::size_t bytes) {
#if defined(__GLIBC__) && !defined(VT_ASAN) && !defined(VT_TSAN)
    // Blocks up to `bytes` come from the heap rather than from a mapping of
    // their own that their free would unmap, and freed memory at the top of
    // the heap stays unless far more than the reserve lies free there.
    const int page = int(::sysconf(_SC_PAGESIZE));
    ::mallopt(M_MMAP_THRESHOLD, int(bytes) + page);
    ::mallopt(M_TRIM_THRESHOLD, int(bytes) * 4);
    if (void* reserve = std::malloc(bytes)) {
        pages_populate(reserve, bytes);
        std::free(reserve);
    }
#else
    (void)bytes;  // the sanitizers' allocators keep their own memory
#endif
}

}  // namespace host
