/*
 * Checks the ranking password encoder against a second implementation in plain integers, then the
 * fillers that bring each password to ten characters. Model takes its constants from kRankPassword
 * and repeats the steps of the method, so the two must agree character for character. The encoded
 * part depends on score and ship alone, while the fillers come from a seeded generator whose state
 * carries over from one password to the next. The tests therefore strip the fillers before
 * comparing, and seed the generator where they need the same password twice.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "game/frontend/records/rank_password.h"
#include "tests/game/frontend/records_fixture.h"

namespace {

using frontend_test::without_fillers;

// The method as an outside checker computes it, on integers.
struct Model {
    u32 m = 0;
    u32 exponent_digits = 0;

    Model() {
        m = u32(std::stoul(kRankPassword.modulus));
        // Only the number of binary digits is kept, because power() multiplies at every digit,
        // whether it is 1 or 0.
        for (u32 e = u32(std::stoul(kRankPassword.exponent)); e; e >>= 1) ++exponent_digits;
    }
    // A remainder that never subtracts an equal value: a nonzero multiple of m gives m.
    u32 rem(u64 a) const { return a == 0 ? 0 : u32((a - 1) % m + 1); }
    // The product step runs for every exponent digit: x^(2^n - 1).
    u32 power(u32 x) const {
        // With two digits r becomes x and then x * x^2 = x^3, which is x^(2^2 - 1). The 64-bit
        // type holds the products before rem() brings them back to at most m.
        u64 r = 1, b = x;
        for (u32 i = 0; i < exponent_digits; ++i) {
            r = rem(r * b);
            b = rem(b * b);
        }
        return u32(r);
    }
    // Score 1234567 with ship 2 gives the text 20001234567, packed two decimal digits to a byte as
    // 20 00 12 34 56 in hex. The sixth byte holds the last digit and a check digit.
    std::string encode(u32 score, int ship) const {
        char t[32];
        std::snprintf(t, sizeof t, "%01d%010u", ship, score);
        u32 sum = 0;
        for (int i = 0; i < 11; ++i) sum += u8(t[i]);
        u8 p[6];
        for (int j = 0; j < 5; ++j) p[j] = u8((t[2 * j] - '0') << 4 | (t[2 * j + 1] - '0'));
        // The check digit goes in as a character, so its 0x30 is ORed into the last digit's half.
        // In the example the character sum is 558, and 7 with check digit 8 gives 0x78.
        p[5] = u8((t[10] - '0') << 4 | ('0' + sum % 10));
        // In the example the bytes add up to 308, so k is 2 and 34 is added to each byte, wrapping
        // at 256. The first pair, low byte first, becomes 0x2242.
        const u32 k = (p[0] + p[1] + p[2] + p[3] + p[4] + p[5]) % 6;
        std::vector<int> bits;
        for (int j = 0; j < 6; j += 2) {
            const u32 v = power(u8(17 * k + p[j]) | u8(17 * k + p[j + 1]) << 8);
            // A power below 256 gives 8 bits, others 16. Three powers thus make 24 to 48 bits,
            // which after padding to a multiple of five are 5 to 10 characters.
            const u32 width = v < 256 ? 8 : 16;
            for (u32 b = 0; b < width; ++b) bits.push_back(v >> b & 1);
        }
        while (bits.size() % 5) bits.push_back(0);
        std::string out;
        for (std::size_t g = 0; g < bits.size(); g += 5) {
            int index = 0;
            for (int b = 0; b < 5; ++b) index |= bits[g + b] << b;
            out += kRankPassword.alphabet[index];
        }
        return out;
    }
};

std::string encode(u32 score, i16 ship) {
    char out[16];
    rank_password_encode(score, ship, out);
    return out;
}

// The buffer is filled with 0x7F so that a write past index 10, the terminator's place after ten
// characters, shows up.
std::string make(u32 score, i16 ship) {
    char out[16];
    std::memset(out, 0x7F, sizeof out);
    rank_password_make(score, ship, out);
    EXPECT_EQ(out[11], 0x7F) << "nothing written past the terminator";
    return out;
}

// The first score whose encoded part for ship 0 is short of ten characters
// (one of its powers lies below 256, which a modulus near 2^16 makes rare).
u32 first_short_score() {
    u32 score = 0;
    while (encode(score, 0).size() == 10) ++score;
    return score;
}

TEST(RankPassword, PowerKeepsItsQuirks) {
    const Model model;
    EXPECT_EQ(rank_password_power(0), 0u);
    EXPECT_EQ(rank_password_power(1), 1u);
    EXPECT_EQ(rank_password_power(model.m), model.m) << "a multiple of the modulus leaves the modulus";
    for (u32 x : {2u, 3u, 255u, 256u, 4660u, 60490u, 60492u, 65535u})
        EXPECT_EQ(rank_password_power(x), model.power(x)) << x;
}

TEST(RankPassword, EncodedPartFollowsTheMethod) {
    const Model model;
    struct Case {
        u32 score;
        i16 ship;
    };
    for (const Case c : {Case{0, 0}, Case{1234567, 2}, Case{4294967295u, 4}, Case{99, 1}, Case{140000, 3},
                         Case{first_short_score(), 0}}) {
        SCOPED_TRACE(c.score);
        const std::string e = encode(c.score, c.ship);
        EXPECT_EQ(e, model.encode(c.score, c.ship));
        EXPECT_GE(e.size(), 5u);
        EXPECT_LE(e.size(), 10u);
    }
}

TEST(RankPassword, FillersBringEveryPasswordToTenCharacters) {
    rank_password_seed(kRankPassword.generator_seed);
    std::set<std::string> seen;
    u32 score = 1;
    for (int i = 0; i < 300; ++i) {
        // The multiplication wraps at 2^32 and spreads the scores over the whole range.
        score = score * 2654435761u + 7;
        const i16 ship = i16(i % 5);
        const std::string p = make(score, ship);
        ASSERT_EQ(p.size(), 10u) << score;
        EXPECT_EQ(without_fillers(p), encode(score, ship));
        for (char c : p) EXPECT_TRUE(std::strchr(kRankPassword.alphabet, c) || std::strchr(kRankPassword.fillers, c));
    }
    // A short encoded part made again: the same part, fillers placed anew.
    const u32 padded_score = first_short_score();
    EXPECT_EQ(without_fillers(make(padded_score, 0)), encode(padded_score, 0));
    // The generator moves on with each call, so eight passwords for one score must not all be
    // alike.
    for (int i = 0; i < 8; ++i) seen.insert(make(padded_score, 0));
    EXPECT_GT(seen.size(), 1u);
    for (const std::string& p : seen) EXPECT_EQ(without_fillers(p), encode(padded_score, 0));
    // The generator restarts where it is seeded.
    rank_password_seed(7);
    const std::string a = make(padded_score, 0);
    rank_password_seed(7);
    EXPECT_EQ(make(padded_score, 0), a);
}

}  // namespace
