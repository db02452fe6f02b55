#include "host/run_options.h"

#include <cstdlib>
#include <mutex>

namespace host {
namespace {

bool env_flag(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && *v != '0';
}

RunOptions read_env() {
    RunOptions o;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool have_display = (display && *display) || (wayland && *wayland);
    o.headless = env_flag("VANTERROW_HEADLESS") || !have_display;
    if (const char* f = std::getenv("VANTERROW_FRAMES")) {
        char* end = nullptr;
        unsigned long n = std::strtoul(f, &end, 10);
        if (end != f) o.frame_limit = n > 0xFFFFFFFFul ? 0xFFFFFFFFu : u32(n);
    }
    if (const char* d = std::getenv("VANTERROW_DUMP")) o.dump_path = d;
    return o;
}

RunOptions& options() {
    static RunOptions o = read_env();
    return o;
}

}  // namespace

const RunOptions& run_options() { return options(); }
void set_run_options(const RunOptions& o) { options() = o; }

}  // namespace host
