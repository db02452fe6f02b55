/*
 * Compresses bytes in two steps: a search turns the data into literals and ring references, then a
 * packer writes those tokens behind their flag bytes. The search keeps its own copy of the
 * decoder's ring, and both must hold the same bytes at each token. The packer checks neither the
 * tokens nor the decoded length it is given.
 */
#include "tools/lzss_writer.h"

#include <algorithm>
#include <array>
#include "host/le_bytes.h"

namespace tools {

using namespace lzss_layout;

std::vector<u8> lzss_stream(u32 decoded_length, const std::vector<LzssToken>& tokens) {
    std::vector<u8> out;
    host::append_le32(out, decoded_length);
    for (std::size_t group = 0; group < tokens.size(); group += 8) {
        const std::size_t flag_at = out.size();
        // Holds the flag byte's place; its bits are set as the group's tokens follow.
        out.push_back(0);
        for (std::size_t i = group; i < tokens.size() && i < group + 8; ++i) {
            const LzssToken& t = tokens[i];
            if (t.literal) {
                out[flag_at] = u8(out[flag_at] | 1u << (i - group));
                out.push_back(t.byte);
            } else {
                out.push_back(u8(t.position));
                // Position 0xABC with length 5 gives the bytes 0xBC, 0xA2.
                out.push_back(u8((t.position >> 4 & 0xF0) | ((t.length - kMinMatch) & 0x0F)));
            }
        }
    }
    return out;
}

std::vector<LzssToken> lzss_tokens(const std::vector<u8>& data) {
    std::array<u8, kRingSize> ring{};
    u32 r = kRingStart;
    std::vector<LzssToken> tokens;
    std::size_t i = 0;
    while (i < data.size()) {
        // The byte a reference at p yields at step k, while the bytes it
        // produces go into the ring at r, r + 1, ...
        auto yields = [&](u32 p, u32 k) {
            const u32 src = (p + k) % kRingSize;
            const u32 written = (src + kRingSize - r) % kRingSize;
            // Lets a reference overlap its own output: for five equal bytes, a literal goes to
            // 4078, then a reference there of length 4 reads back what it has just produced.
            return written < k ? data[i + written] : ring[src];
        };
        u32 best_len = 0, best_pos = 0;
        const u32 limit = u32(std::min<std::size_t>(kMaxMatch, data.size() - i));
        for (u32 p = 0; p < kRingSize && best_len < limit; ++p) {
            u32 n = 0;
            while (n < limit && yields(p, n) == data[i + n]) ++n;
            // On a tie the lowest position stays.
            if (n > best_len) {
                best_len = n;
                best_pos = p;
            }
        }
        const u32 take = best_len >= kMinMatch ? best_len : 1;
        tokens.push_back(best_len >= kMinMatch ? LzssToken::ref(u16(best_pos), u8(best_len)) : LzssToken::lit(data[i]));
        for (u32 k = 0; k < take; ++k) {
            // Literals enter the ring too, as later references may read them.
            ring[r] = data[i + k];
            r = (r + 1) % kRingSize;
        }
        i += take;
    }
    return tokens;
}

}  // namespace tools
