// The ranking password: ten characters derived from a ship and a score,
// kept in the profile for a ranking held outside the game. A checker that
// knows the same constants (kRankPassword) reads the score, a check digit
// and a checksum back from it.
//
// The method works on binary digit strings, least significant digit first:
//  1. T = the ship as one decimal digit and the score as ten ("%01hd%010lu").
//  2. T packed into six bytes, two digits a byte (the high digit in the high
//     nibble); the last byte holds the eleventh digit and the character code
//     of the check digit (sum of T's character codes mod 10).
//  3. K = the bytes' sum mod 6; three pairs of bytes, each offset by 17 x K,
//     are read as 16-bit numbers x and raised to the power modulo the
//     modulus, padded to 8 or 16 digits and joined.
//  4. Groups of five digits pick characters of the alphabet; filler
//     characters (never in the alphabet) bring the text to ten characters
//     at random places.
//
// QUIRK: the outside checker relies on the method exactly as it stands:
// - the power step multiplies by the running square for every digit of the
//   exponent, "0" or "1", so x is raised to 2^n - 1 for an exponent of n
//   binary digits (only the exponent's length matters);
// - the remainder never subtracts an equal value, so a nonzero multiple of
//   the modulus leaves the modulus itself, not 0;
// - the check digit's character code (0x30..0x39), not its value, is ORed
//   into the last byte.
// Tests: tests/game/frontend/rank_password_test.cpp (an integer model of
// the method).
#pragma once
#include "host/types.h"

struct RankPasswordConstants {
    const char* modulus;   // decimal, five digits, below 65,536
    const char* exponent;  // decimal, four digits
    char alphabet[33];     // 32 different upper-case letters and digits
    char fillers[5];       // 4 upper-case letters or digits outside the alphabet
    // The filler positions come from a generator of their own (so that the
    // game's random sequences, which demo plays replay, are not touched):
    // seed = seed x 1,103,515,245 + 12,345 (mod 2^32), number = (seed >> 16) & 0x7FFF.
    u32 generator_seed;
};
inline constexpr RankPasswordConstants kRankPassword = {
    .modulus = "60491",   // 241 x 251
    .exponent = "4099",   // 13 binary digits
    .alphabet = "K7QX3MBW9RHT2ZCN5VJ8EYLA4PGS6FUD",
    .fillers = "OI10",
    .generator_seed = 0x5EED0001,
};

inline constexpr u32 kRankPasswordLength = 10;

// The password of (score, ship), zero-terminated, into out (at least 11
// bytes); returns out.
char* rank_password_make(u32 score, i16 ship, char* out);
// Steps 1 to 4 without the fillers: the 5 to 10 characters a checker reads
// once it has removed the filler characters.
void rank_password_encode(u32 score, i16 ship, char* out);
// Step 3's power of one pair x (0..65,535) modulo the modulus, as a number.
u32 rank_password_power(u32 x);
// Restarts the filler generator (start-up state: kRankPassword.generator_seed).
void rank_password_seed(u32 seed);
