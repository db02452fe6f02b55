#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "host/pixel_store.h"
#include "host/sanitizers.h"

namespace {

bool all_zero(const u8* p, std::size_t n) { return std::all_of(p, p + n, [](u8 b) { return b == 0; }); }

// A block given back serves the next one of its size, cleared of what its
// last surface drew; other sizes leave it be.
TEST(PixelStore, GivenBackBlockServesItsSizeAgainCleared) {
    constexpr std::size_t kTexture = 520 * 256;  // a 256 x 256 16-bit texture with its row padding
    u8* first = host::pixel_block_take(kTexture);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(all_zero(first, kTexture));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 64, 0u);
    std::memset(first, 0xAB, kTexture);
    const std::size_t kept_before = host::pixel_blocks_kept_bytes();
    host::pixel_block_give(first, kTexture);

    u8* other = host::pixel_block_take(kTexture / 2);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    u8* again = host::pixel_block_take(kTexture);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(all_zero(again, kTexture));
#if !defined(VT_ASAN) && !defined(VT_TSAN)
    EXPECT_EQ(again, first);
    EXPECT_EQ(host::pixel_blocks_kept_bytes(), kept_before);
#else
    (void)kept_before;
#endif
    host::pixel_block_give(other, kTexture / 2);
    host::pixel_block_give(again, kTexture);
    host::pixel_block_give(nullptr, 16);
}

}  // namespace
