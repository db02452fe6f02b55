/*
 * Turns the environment into one static RunOptions, filled at the first call of run_options or
 * set_run_options; later changes to the environment are not seen. Small parsers handle flags,
 * counts, paths and frame lists, and malformed values fall back or are dropped without a message.
 * dumps_frame then answers from the parsed options alone.
 */
#include "host/run_options.h"

#include <unistd.h>
#include <cstdlib>

namespace host {
namespace {

// Judged by the first character: unset, empty, "0" and "01" are off, while "1" and even "no" are
// on.
bool env_flag(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && *v != '0';
}

// A count; 0 when unset or not a number.
u32 env_count(const char* name) {
    const char* f = std::getenv(name);
    if (!f) return 0;
    char* end = nullptr;
    unsigned long n = std::strtoul(f, &end, 10);
    if (end == f) return 0;
    // Too large a count is held at the maximum instead of wrapping: 4294967296 gives 4294967295,
    // not 0. Text after the digits is ignored, so "12x" is 12.
    return n > 0xFFFFFFFFul ? 0xFFFFFFFFu : u32(n);
}

std::string current_dir() {
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string(".");
}

// A file name, made absolute against the folder the program started in.
std::string env_path(const char* name, const std::string& start_dir) {
    const char* v = std::getenv(name);
    // Unset and empty are alike: the empty result leaves the option off.
    if (!v || !*v) return {};
    std::string path = v;
    return path[0] == '/' ? path : start_dir + "/" + path;
}

RunOptions read_env() {
    RunOptions o;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool have_display = (display && *display) || (wayland && *wayland);
    const bool asked = env_flag("VANTERROW_HEADLESS");
    o.headless = asked || !have_display;
    // Tells a missing display apart from a headless run that was asked for.
    o.no_display = !asked && !have_display;
    // Must precede the env_path calls, which build on it.
    o.start_dir = current_dir();
    o.frame_limit = env_count("VANTERROW_FRAMES");
    o.dump_path = env_path("VANTERROW_DUMP", o.start_dir);
    o.keys_path = env_path("VANTERROW_KEYS", o.start_dir);
    o.record_path = env_path("VANTERROW_RECORD", o.start_dir);
    o.unpaced = env_flag("VANTERROW_UNPACED");
    o.pace_from = env_count("VANTERROW_PACE_FROM");
    o.hashes_path = env_path("VANTERROW_HASHES", o.start_dir);
    o.dump_every = env_count("VANTERROW_DUMP_EVERY");
    if (const char* list = std::getenv("VANTERROW_DUMP_FRAMES")) o.dump_frames = parse_frame_list(list);
    o.frame_costs_path = env_path("VANTERROW_FRAME_COSTS", o.start_dir);
    return o;
}

RunOptions& options() {
    // The first call fixes the start folder, so it must come before the program changes folder.
    static RunOptions o = read_env();
    return o;
}

}  // namespace

std::vector<RunOptions::FrameRange> parse_frame_list(const std::string& text) {
    std::vector<RunOptions::FrameRange> out;
    std::size_t at = 0;
    // For "5,8-10" the first item ends at 1 and the next starts at 2; the last sets at to 7, past
    // the size 6, and ends the loop.
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(at, comma - at);
        at = comma + 1;
        // "N" or "N-M", digits only, N <= M.
        const std::size_t dash = item.find('-');
        // Without a dash the item is a range of one frame, "5" being 5 to 5. "5-" leaves an empty
        // end and "1-2-3" an end of "2-3"; number refuses both.
        const std::string first = item.substr(0, dash), last = dash == std::string::npos ? first : item.substr(dash + 1);
        auto number = [](const std::string& digits, u32& value) {
            // Nine digits always fit a u32, so stoul cannot throw here.
            if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
                return false;
            value = u32(std::stoul(digits));
            return true;
        };
        RunOptions::FrameRange r{};
        if (number(first, r.first) && number(last, r.last) && r.first <= r.last) out.push_back(r);
    }
    return out;
}

bool dumps_frame(const RunOptions& o, u32 frame) {
    // The zero test also guards the division. Frame 0 divides by any step, so it is written
    // whenever dump_every is set.
    if (o.dump_every && frame % o.dump_every == 0) return true;
    // Both ends are included; ranges may overlap and come in any order.
    for (const RunOptions::FrameRange& r : o.dump_frames)
        if (frame >= r.first && frame <= r.last) return true;
    return false;
}

const RunOptions& run_options() { return options(); }
// Assigns in place, so references already taken from run_options see the new values.
void set_run_options(const RunOptions& o) { options() = o; }

}  // namespace host
