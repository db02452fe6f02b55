#include "game/frontend/records/rank_password.h"

#include <cstdio>
#include <cstring>

namespace {

consteval bool constants_valid() {
    const char* a = kRankPassword.alphabet;
    const char* f = kRankPassword.fillers;
    auto allowed = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    for (int i = 0; i < 32; ++i) {
        if (!allowed(a[i])) return false;
        for (int j = i + 1; j < 32; ++j)
            if (a[i] == a[j]) return false;
        for (int j = 0; j < 4; ++j)
            if (a[i] == f[j]) return false;
    }
    for (int j = 0; j < 4; ++j)
        if (!allowed(f[j])) return false;
    return a[32] == 0 && f[4] == 0;
}
consteval bool decimal_below(const char* text, u32 digits, u32 limit) {
    u32 v = 0, n = 0;
    for (; text[n]; ++n) {
        if (text[n] < '0' || text[n] > '9') return false;
        v = v * 10 + u32(text[n] - '0');
    }
    return n == digits && v < limit && text[0] != '0';
}
static_assert(constants_valid(), "32 distinct alphabet characters, 4 fillers outside it");
static_assert(decimal_below(kRankPassword.modulus, 5, 65536), "a modulus of five digits below 65,536");
static_assert(decimal_below(kRankPassword.exponent, 4, 10000), "an exponent of four digits");

u32 g_filler_seed = kRankPassword.generator_seed;

u32 filler_random() {
    g_filler_seed = g_filler_seed * 1103515245u + 12345u;
    return (g_filler_seed >> 16) & 0x7FFF;
}

// A number as a string of binary digits "0" and "1", least significant
// first. No string of the method grows past 64 digits.
struct Bits {
    static constexpr u32 kCapacity = 96;
    char d[kCapacity + 1] = {};
    u32 n = 0;

    void push(char c) {
        if (n < kCapacity) d[n++] = c;
        d[n] = 0;
    }
    char at(u32 i) const { return i < n ? d[i] : '0'; }
};

// Cuts the zero digits at the high end; only zeros (or nothing) become "0".
Bits bits_trim(Bits a) {
    while (a.n > 0 && a.d[a.n - 1] == '0') --a.n;
    if (a.n == 0) a.push('0');
    a.d[a.n] = 0;
    return a;
}

// Halves the decimal digits repeatedly; each remainder is the next digit.
Bits bits_from_decimal(const char* text) {
    u8 digits[32];
    u32 count = 0;
    for (const char* p = text; *p && count < sizeof digits; ++p) digits[count++] = u8(*p - '0');
    Bits out;
    for (;;) {
        bool zero = true;
        for (u32 i = 0; i < count; ++i) zero = zero && digits[i] == 0;
        if (zero) break;
        u32 remainder = 0;
        for (u32 i = 0; i < count; ++i) {
            const u32 v = remainder * 10 + digits[i];
            digits[i] = u8(v / 2);
            remainder = v % 2;
        }
        out.push(remainder ? '1' : '0');
    }
    if (out.n == 0) out.push('0');
    return out;
}

Bits bits_from_bytes(const u8* bytes, u32 n) {
    Bits out;
    for (u32 i = 0; i < n; ++i)
        for (u32 b = 0; b < 8; ++b) out.push((bytes[i] >> b) & 1 ? '1' : '0');
    return out;
}

Bits bits_shift(const Bits& a, u32 k) {
    Bits out;
    for (u32 i = 0; i < k; ++i) out.push('0');
    for (u32 i = 0; i < a.n; ++i) out.push(a.d[i]);
    return bits_trim(out);
}

// a + b; one digit longer than the longer operand when the last carry is 1.
Bits bits_add(const Bits& a, const Bits& b) {
    Bits out;
    const u32 len = a.n > b.n ? a.n : b.n;
    u32 carry = 0;
    for (u32 i = 0; i < len; ++i) {
        const u32 s = u32(a.at(i) == '1') + u32(b.at(i) == '1') + carry;
        out.push(s & 1 ? '1' : '0');
        carry = s >> 1;
    }
    if (carry) out.push('1');
    return out;
}

// a - b for a >= b, trimmed.
Bits bits_sub(const Bits& a, const Bits& b) {
    Bits out;
    i32 borrow = 0;
    for (u32 i = 0; i < a.n; ++i) {
        i32 v = i32(a.at(i) == '1') - i32(b.at(i) == '1') - borrow;
        borrow = v < 0;
        out.push((v & 1) ? '1' : '0');
    }
    return bits_trim(out);
}

// The sum of a shifted by every "1" digit of b; an empty sum is zero.
Bits bits_mul(const Bits& a, const Bits& b) {
    Bits sum;
    for (u32 i = 0; i < b.n; ++i)
        if (b.d[i] == '1') sum = bits_add(sum, bits_shift(a, i));
    return sum;
}

// More digits wins; with equal lengths the first differing digit from the
// high end decides; equal strings give false.
bool bits_greater(const Bits& a, const Bits& b) {
    if (a.n != b.n) return a.n > b.n;
    for (u32 i = a.n; i-- > 0;)
        if (a.d[i] != b.d[i]) return a.d[i] == '1';
    return false;
}

// QUIRK: only a strictly greater value is subtracted, so a nonzero multiple
// of m leaves m.
Bits bits_mod(Bits a, Bits m) {
    a = bits_trim(a);
    m = bits_trim(m);
    for (i32 k = i32(a.n) - i32(m.n); k >= 0; --k) {
        const Bits t = bits_shift(m, u32(k));
        if (bits_greater(a, t)) a = bits_sub(a, t);
    }
    return a;
}

// QUIRK: the product step runs for every digit of e, "0" or "1".
Bits bits_pow_mod(const Bits& x, const Bits& e, const Bits& m) {
    Bits r;
    r.push('1');
    Bits b = x;
    for (u32 i = 0; i < e.n; ++i) {
        r = bits_trim(r);
        b = bits_trim(b);
        r = bits_mod(bits_mul(r, b), m);
        b = bits_mod(bits_mul(b, b), m);
    }
    return r;
}

Bits bits_pad8(Bits a) {
    while (a.n % 8 != 0) a.push('0');
    return a;
}

}  // namespace

void rank_password_seed(u32 seed) { g_filler_seed = seed; }

u32 rank_password_power(u32 x) {
    const u8 pair[2] = {u8(x), u8(x >> 8)};
    const Bits m = bits_trim(bits_from_decimal(kRankPassword.modulus));
    const Bits e = bits_trim(bits_from_decimal(kRankPassword.exponent));
    const Bits r = bits_pow_mod(bits_trim(bits_from_bytes(pair, 2)), e, m);
    u32 v = 0;
    for (u32 i = r.n; i-- > 0;) v = v << 1 | u32(r.d[i] == '1');
    return v;
}

void rank_password_encode(u32 score, i16 ship, char* out) {
    char t[32];
    std::snprintf(t, sizeof t, "%01hd%010lu", ship, static_cast<unsigned long>(score));
    // Eleven characters for ships 0..9 and every u32 score; the packing reads
    // exactly eleven.
    t[11] = 0;
    const Bits m = bits_trim(bits_from_decimal(kRankPassword.modulus));
    const Bits e = bits_trim(bits_from_decimal(kRankPassword.exponent));

    u32 sum = 0;
    for (int i = 0; i < 11; ++i) sum = (sum + u8(t[i])) & 0xFFFF;
    const u8 check = u8('0' + sum % 10);
    u8 packed[6];
    for (int j = 0; j < 5; ++j) packed[j] = u8(((u8(t[2 * j]) * 16) & 0xFF) | u8(u8(t[2 * j + 1]) - '0'));
    // QUIRK: the check digit's character code is ORed in.
    packed[5] = u8(((u8(t[10]) * 16) & 0xFF) | check);

    u32 packed_sum = 0;
    for (u8 p : packed) packed_sum = (packed_sum + p) & 0xFFFF;
    const u32 k = packed_sum % 6;

    Bits digits;
    for (int j = 0; j < 6; j += 2) {
        const u8 pair[2] = {u8(17 * k + packed[j]), u8(17 * k + packed[j + 1])};
        const Bits r = bits_pad8(bits_pow_mod(bits_trim(bits_from_bytes(pair, 2)), e, m));
        for (u32 i = 0; i < r.n; ++i) digits.push(r.d[i]);
    }
    while (digits.n % 5 != 0) digits.push('0');
    u32 len = 0;
    for (u32 g = 0; g < digits.n; g += 5) {
        u32 index = 0;
        for (u32 b = 0; b < 5; ++b) index |= u32(digits.d[g + b] == '1') << b;
        out[len++] = kRankPassword.alphabet[index];
    }
    out[len] = 0;
}

char* rank_password_make(u32 score, i16 ship, char* out) {
    rank_password_encode(score, ship, out);
    u32 len = u32(std::strlen(out));
    const u32 missing = len < kRankPasswordLength ? kRankPasswordLength - len : 0;
    for (u32 i = 0; i < missing; ++i) {
        const u32 p = filler_random() % len;
        const bool before = filler_random() & 1;
        const char filler = kRankPassword.fillers[filler_random() & 3];
        const u32 at = before ? p : p + 1;
        std::memmove(out + at + 1, out + at, len - at + 1);
        out[at] = filler;
        ++len;
    }
    return out;
}
