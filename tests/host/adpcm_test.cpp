// The IMA ADPCM block decoder's reading of the channel headers.
#include <gtest/gtest.h>

#include <vector>
#include "host/adpcm.h"
#include "tools/wav_writer.h"

namespace {

// Each channel's step index is its header's third byte alone: the fourth,
// reserved, byte is ignored whatever it holds, and an index past the table's
// last step (88) is held there. Stereo, one group of eight codes a channel.
TEST(ImaAdpcm, StepIndexIsReadFromItsOwnHeaderByte) {
    struct Case {
        const char* what;
        u8 left_index, left_reserved, right_index, right_reserved;
        i16 left[4], right[4];  // the header's sample, then the first three codes decoded
    } cases[] = {
        // Left from 1000 at index 40 (step 337): code 4 adds 42 + 337 (index
        // 42, step 408); code 1 adds 51 + 102 (index 41, step 371); code 10
        // takes away 46 + 185. Right from −1000 at index 0 (step 7): code 4
        // adds 7 (index 2, step 9); code 1 adds 1 + 2 (index 1, step 8);
        // code 10 takes away 1 + 4.
        {"reserved bytes zero", 40, 0x00, 0, 0x00, {1000, 1379, 1532, 1301}, {-1000, -993, -990, -995}},
        {"reserved bytes set", 40, 0xA5, 0, 0xFF, {1000, 1379, 1532, 1301}, {-1000, -993, -990, -995}},
        // Index 200 is held at 88 (step 32767): code 4 adds 4095 + 32767,
        // held at 32767 (index 88 still); code 1 adds 4095 + 8191, held
        // again (index 87, step 29794); code 10 takes away 3724 + 14897.
        {"left index past the table", 200, 0x01, 0, 0x80, {1000, 32767, 32767, 14146}, {-1000, -993, -990, -995}},
    };
    const std::vector<u8> codes = {4, 1, 10, 0, 0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> block = tools::ima_adpcm_block({{1000, c.left_index, codes}, {-1000, c.right_index, codes}});
        ASSERT_EQ(block.size(), 16u);
        block[3] = c.left_reserved;
        block[7] = c.right_reserved;
        i16 out[2 * 9] = {};
        ASSERT_EQ(host::ima_adpcm_decode_block(block.data(), u32(block.size()), 2, out, 9), 9u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(out[2 * k], c.left[k]) << "left sample " << k;
            EXPECT_EQ(out[2 * k + 1], c.right[k]) << "right sample " << k;
        }
    }
}

}  // namespace
