/*
 * Turns key scripts, text in which each line gives a frame and the keys held from then on, into
 * steps, writes steps back as such lines, and plays them. Parsing cuts the text into lines and
 * words, looks each key up by name or hex code, and accepts only rising frame numbers, which the
 * player relies on to walk the steps once from front to back. Names and codes come from one table
 * used in both directions, so a step written out reads back as the same keys. A separate lookup
 * gives the virtual key that belongs to a scan code.
 */
#include "host/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>
#include "host/input.h"
#include "host/window.h"

namespace host {
namespace {

// The named keys (scan code set 1, extended keys with bit 0x80).
struct KeyRow {
    u8 code;
    const char* name;
};
// Names are matched without regard to case. A digit names the key, not a code: "1" is code 0x02,
// while "0x01" is Escape. Codes missing here can still be scripted in hex.
constexpr KeyRow kKeyRows[] = {
    {0x01, "Escape"}, {0x02, "1"}, {0x03, "2"}, {0x04, "3"}, {0x05, "4"}, {0x06, "5"}, {0x07, "6"},
    {0x08, "7"}, {0x09, "8"}, {0x0A, "9"}, {0x0B, "0"}, {0x0C, "Minus"}, {0x0D, "Equals"},
    {0x0E, "Backspace"}, {0x0F, "Tab"}, {0x10, "Q"}, {0x11, "W"}, {0x12, "E"}, {0x13, "R"}, {0x14, "T"},
    {0x15, "Y"}, {0x16, "U"}, {0x17, "I"}, {0x18, "O"}, {0x19, "P"}, {0x1A, "LeftBracket"},
    {0x1B, "RightBracket"}, {0x1C, "Return"}, {0x1D, "LeftCtrl"}, {0x1E, "A"}, {0x1F, "S"}, {0x20, "D"},
    {0x21, "F"}, {0x22, "G"}, {0x23, "H"}, {0x24, "J"}, {0x25, "K"}, {0x26, "L"}, {0x27, "Semicolon"},
    {0x28, "Apostrophe"}, {0x29, "Grave"}, {0x2A, "LeftShift"}, {0x2B, "Backslash"}, {0x2C, "Z"},
    {0x2D, "X"}, {0x2E, "C"}, {0x2F, "V"}, {0x30, "B"}, {0x31, "N"}, {0x32, "M"}, {0x33, "Comma"},
    {0x34, "Period"}, {0x35, "Slash"}, {0x36, "RightShift"}, {0x37, "NumpadMultiply"}, {0x38, "LeftAlt"},
    {0x39, "Space"}, {0x3A, "CapsLock"}, {0x3B, "F1"}, {0x3C, "F2"}, {0x3D, "F3"}, {0x3E, "F4"},
    {0x3F, "F5"}, {0x40, "F6"}, {0x41, "F7"}, {0x42, "F8"}, {0x43, "F9"}, {0x44, "F10"},
    {0x45, "NumLock"}, {0x46, "ScrollLock"}, {0x47, "Numpad7"}, {0x48, "Numpad8"}, {0x49, "Numpad9"},
    {0x4A, "NumpadMinus"}, {0x4B, "Numpad4"}, {0x4C, "Numpad5"}, {0x4D, "Numpad6"}, {0x4E, "NumpadPlus"},
    {0x4F, "Numpad1"}, {0x50, "Numpad2"}, {0x51, "Numpad3"}, {0x52, "Numpad0"}, {0x53, "NumpadPeriod"},
    {0x56, "NonUsBackslash"}, {0x57, "F11"}, {0x58, "F12"}, {0x9C, "NumpadEnter"}, {0x9D, "RightCtrl"},
    {0xB5, "NumpadDivide"}, {0xB7, "PrintScreen"}, {0xB8, "RightAlt"}, {0xC5, "Pause"}, {0xC7, "Home"},
    {0xC8, "Up"}, {0xC9, "PageUp"}, {0xCB, "Left"}, {0xCD, "Right"}, {0xCF, "End"}, {0xD0, "Down"},
    {0xD1, "PageDown"}, {0xD2, "Insert"}, {0xD3, "Delete"}, {0xDB, "LeftWin"}, {0xDC, "RightWin"},
    {0xDD, "Apps"},
};

bool same_name(std::string_view a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both must end together, so "F1" does not match "F10" in either direction. The casts above
    // are needed because tolower is undefined for negative char values.
    return i == a.size() && !b[i];
}

// The carriage return counts as space so that files with Windows line ends parse the same.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line's words, up to a comment.
std::vector<std::string_view> words(std::string_view line) {
    // The words are views into the caller's text and are valid only as long as it is.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size() && line[i] != '#') {
        if (is_space(line[i])) {
            ++i;
            continue;
        }
        // A '#' ends a word even without a space before it: "10 A#jump" gives "10" and "A". Each
        // word has at least one character, so callers may look at its first.
        std::size_t j = i;
        while (j < line.size() && !is_space(line[j]) && line[j] != '#') ++j;
        out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

bool parse_u32(std::string_view s, u32& out) {
    if (s.empty()) return false;
    // The whole word must be digits: "12x", "-1" and values above 4294967295 are refused, as
    // from_chars takes neither signs for unsigned types nor overflow.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

const char* key_name(u8 code) {
    for (const KeyRow& r : kKeyRows)
        if (r.code == code) return r.name;
    return nullptr;
}

bool key_code(std::string_view name, u8& code) {
    for (const KeyRow& r : kKeyRows)
        if (same_name(name, r.name)) {
            code = r.code;
            return true;
        }
    // Only tried when no name matched. Codes 0x01 to 0xFF are accepted; on failure `code` keeps
    // its old value.
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        unsigned v = 0;
        auto [end, ec] = std::from_chars(name.data() + 2, name.data() + name.size(), v, 16);
        if (ec == std::errc() && end == name.data() + name.size() && v >= 1 && v <= 0xFF) {
            code = u8(v);
            return true;
        }
    }
    return false;
}

bool key_script_parse(std::string_view text, KeyScript& out, std::string& error) {
    out.clear();
    u32 line_number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // For a last line without a newline this lands one past the end, which ends the loop.
        pos = end + 1;
        // Counted before empty lines are skipped, so messages match the line numbers an editor
        // shows.
        ++line_number;
        const std::vector<std::string_view> w = words(line);
        if (w.empty()) continue;
        // The message: "line N: " and the parts given.
        auto fail = [&](std::initializer_list<std::string_view> parts) {
            error.assign("line ").append(std::to_string(line_number)).append(": ");
            for (std::string_view part : parts) error.append(part);
            // An error drops the steps already read, so the caller gets a whole script or an empty
            // one.
            out.clear();
            return false;
        };
        if (w.size() < 2) return fail({"a step is a frame and the keys held (\"-\" for none)"});
        KeyStep step{};
        const bool relative = w[0][0] == '+';
        u32 n = 0;
        if (!parse_u32(relative ? w[0].substr(1) : w[0], n))
            return fail({"\"", w[0], "\" is not a frame number (N or +N)"});
        const u64 previous = out.empty() ? 0 : out.back().frame;
        // Added in 64 bits so that a sum past the 32-bit limit is reported below instead of
        // wrapping to a small frame. For the first step "+5" means frame 5.
        const u64 frame = relative ? previous + n : n;
        if (frame > 0xFFFFFFFFu) return fail({"the frame number is too large"});
        // Equal frames are refused too, so "+0" works only on the first step. The strings from
        // to_string live until the call returns, which keeps the views passed to it valid.
        if (!out.empty() && frame <= previous)
            return fail({"frame ", std::to_string(frame), " does not come after frame ", std::to_string(previous)});
        step.frame = u32(frame);
        // "-" means no keys only when it stands alone; beside other keys it is looked up as a name
        // and refused.
        if (!(w.size() == 2 && w[1] == "-")) {
            for (std::size_t i = 1; i < w.size(); ++i) {
                u8 code = 0;
                if (!key_code(w[i], code)) return fail({"unknown key \"", w[i], "\""});
                step.keys.push_back(code);
            }
        }
        // Sorted first because unique removes only neighbours: "A LeftCtrl A" becomes 0x1D, 0x1E.
        std::sort(step.keys.begin(), step.keys.end());
        step.keys.erase(std::unique(step.keys.begin(), step.keys.end()), step.keys.end());
        out.push_back(std::move(step));
    }
    return true;
}

std::string key_step_line(const KeyStep& step) {
    std::string line = std::to_string(step.frame);
    // The dash is required, since the parser refuses a line with a frame alone. Frames are written
    // as absolute numbers: frame 10 with 0x1D and 0x64 gives "10 LeftCtrl 0x64".
    if (step.keys.empty()) line += " -";
    for (u8 code : step.keys) {
        line += ' ';
        if (const char* name = key_name(code)) {
            line += name;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", code);
            line += hex;
        }
    }
    line += '\n';
    return line;
}

u32 key_virtual_key(u8 code) {
    // The letter rows Q..P, A..L and Z..M.
    static constexpr char kLetters[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
    // The 0 key follows 9 in scan code order but precedes 1 as a character, so it is handled
    // apart. Code 0x04 gives '1' + 2 = '3'.
    if (code >= scan::Key1 && code <= scan::Key0) return code == scan::Key0 ? '0' : u32('1' + code - scan::Key1);
    // Indexed by distance from Q, with zeros filling the codes between the letter rows: A is 0x1E
    // - 0x10 = 14. A zero falls through to the cases below, which is how Return and LeftCtrl are
    // reached.
    if (code >= scan::Q && code <= scan::M && kLetters[code - scan::Q]) return u32(kLetters[code - scan::Q]);
    // F1 to F10 are consecutive: F5 gives 0x70 + 4 = 0x74. F11 and F12 have scan codes elsewhere
    // and need their own cases.
    if (code >= scan::F1 && code <= scan::F10) return 0x70 + u32(code - scan::F1);
    switch (code) {
        case scan::F11: return 0x7A;
        case scan::F12: return 0x7B;
        case scan::Return: case scan::NumpadEnter: return VK_RETURN;
        case scan::LeftShift: case scan::RightShift: return VK_SHIFT;
        case scan::LeftCtrl: case scan::RightCtrl: return 0x11;
        case scan::LeftAlt: case scan::RightAlt: return 0x12;
        case scan::Escape: return VK_ESCAPE;
        case scan::Backspace: return 0x08;
        case scan::Tab: return 0x09;
        case scan::Space: return 0x20;
        case scan::PageUp: return 0x21;
        case scan::PageDown: return 0x22;
        case scan::End: return 0x23;
        case scan::Home: return 0x24;
        case scan::Left: return 0x25;
        case scan::Up: return 0x26;
        case scan::Right: return 0x27;
        case scan::Down: return 0x28;
        case scan::Insert: return 0x2D;
        case scan::Delete: return 0x2E;
        default: return 0;
    }
}

// Frames must be asked for in rising order, as the position never moves back. Skipped frames are
// caught up: with steps at 10 and 20, asking for 25 applies both and returns the keys of 20.
// Between steps the last keys stay held. The returned reference is to the player's own list, which
// a later call may change.
const std::vector<u8>& KeyScriptPlayer::keys_at(u32 frame) {
    while (next_ < script_.size() && script_[next_].frame <= frame) held_ = script_[next_++].keys;
    return held_;
}

}  // namespace host
