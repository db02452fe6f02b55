#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <cstring>
#include <vector>

#include "host/arena.h"
#include "host/pages.h"

namespace {

// Which pages of a mapping are backed.
std::vector<bool> resident(const u8* p, std::size_t pages, std::size_t page) {
    std::vector<unsigned char> v(pages);
    EXPECT_EQ(::mincore(const_cast<u8*>(p), pages * page, v.data()), 0);
    std::vector<bool> out;
    for (unsigned char b : v) out.push_back(b & 1);
    return out;
}

// Exactly the whole pages inside the range are backed, and what the memory
// holds is kept, written or untouched.
TEST(PagesPopulate, BacksTheWholePagesOfTheRangeKeepingTheirBytes) {
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const std::size_t n = 8;
    auto* p = static_cast<u8*>(::mmap(nullptr, n * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(p, MAP_FAILED);
    for (std::size_t i = 0; i < page; ++i) p[2 * page + i] = u8(i * 7 + 1);

    host::pages_populate(p + 100, 5 * page);  // pages 1..4 whole, 0 and 5 in part
    const std::vector<bool> want = {false, true, true, true, true, false, false, false};
    EXPECT_EQ(resident(p, n, page), want);
    for (std::size_t i = 0; i < page; ++i) ASSERT_EQ(p[2 * page + i], u8(i * 7 + 1)) << i;
    for (std::size_t i = 3 * page; i < 5 * page; ++i) ASSERT_EQ(p[i], 0) << i;

    host::pages_populate(p + 6 * page + 1, page);  // no whole page
    EXPECT_FALSE(resident(p, n, page)[6]);
    host::pages_populate(nullptr, page);
    ::munmap(p, n * page);
}

// The arena's blocks still come zero-filled from populated pages, and the
// populated front keeps what was written there.
TEST(PagesPopulate, ArenaBlocksStayZeroFilled) {
    host::arena_init();
    auto* a = static_cast<u8*>(host::arena_alloc(3 << 20));
    ASSERT_NE(a, nullptr);
    std::memset(a, 0x5A, 64);
    host::arena_populate(8 << 20);
    EXPECT_EQ(a[0], 0x5A);
    EXPECT_EQ(a[63], 0x5A);
    auto* b = static_cast<u8*>(host::arena_alloc(2 << 20));
    ASSERT_NE(b, nullptr);
    for (std::size_t i = 0; i < (2u << 20); i += 4093) ASSERT_EQ(b[i], 0) << i;
    host::arena_free(b);
    host::arena_free(a);
}

}  // namespace
