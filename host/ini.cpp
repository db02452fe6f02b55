/*
 * Each query loads the file through read_file and scans its text line by line; no parsed form is
 * kept between calls. profile_lookup does the scan, and the two getters turn its optional result
 * into a bounded C string or a 32-bit integer. A missing file, section or key reaches both getters
 * as the same empty optional, which is where their defaults come in.
 */
#include "host/ini.h"

#include <strings.h>
#include <cstring>
#include <vector>
#include "host/fs.h"

namespace host {
namespace {

// The carriage return is stripped at the end only, which lets CR LF lines parse after a split at
// '\n' alone.
std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

bool same(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

}  // namespace

std::optional<std::string> profile_lookup(const std::string& path, const char* section, const char* key) {
    if (!section || !key) return std::nullopt;
    std::vector<u8> bytes;
    if (!read_file(resolve_path(path), bytes)) return std::nullopt;
    std::string text(bytes.begin(), bytes.end());
    bool seen_section = false, in_section = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (in_section) return std::nullopt;  // only the first section of the name counts
            std::size_t close = line.find(']');
            // The length close - 1 excludes both brackets: for "[ab]" close is 3, so two
            // characters are taken. Without a ']' the rest of the line is the name.
            std::string name = trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            in_section = !seen_section && same(name, section);
            seen_section = seen_section || in_section;
            continue;
        }
        if (!in_section) continue;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (!same(trim(line.substr(0, eq)), key)) continue;
        std::string value = trim(line.substr(eq + 1));
        // The size check keeps a lone quote from serving as both its opening and closing mark.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

u32 profile_get_string(const char* section, const char* key, const char* def, char* out, u32 out_size,
                       const std::string& path) {
    if (!out || out_size == 0) return 0;
    std::optional<std::string> v = profile_lookup(path, section, key);
    std::string value = v ? *v : std::string(def ? def : "");
    // One byte of out_size is held back for the terminator written below.
    std::size_t n = std::min<std::size_t>(value.size(), out_size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return u32(n);
}

i32 profile_get_int(const char* section, const char* key, i32 def, const std::string& path) {
    std::optional<std::string> v = profile_lookup(path, section, key);
    if (!v) return def;
    const char* p = v->c_str();
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    u32 base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    u32 value = 0;
    for (;; ++p) {
        u32 d;
        if (*p >= '0' && *p <= '9') d = u32(*p - '0');
        else if (base == 16 && *p >= 'a' && *p <= 'f') d = u32(*p - 'a' + 10);
        else if (base == 16 && *p >= 'A' && *p <= 'F') d = u32(*p - 'A' + 10);
        else break;
        value = value * base + d;  // wraps like a 32-bit register
    }
    // Negating in unsigned arithmetic avoids signed overflow: "-2147483648" comes out as the
    // lowest i32.
    return i32(negative ? 0u - value : value);
}

}  // namespace host
