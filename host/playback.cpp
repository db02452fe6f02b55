/*
 * Drives a run frame by frame through one static Playback, which the functions here share.
 * playback_open takes the script and the output paths; after that frame_begin and frame_end
 * bracket a frame, and playback_picture tags what is presented between them with the current
 * number. The keys held, scripted or live, are recorded as changes against the previous frame and
 * then become the previous state themselves. Outputs open on first use, so an option left empty
 * costs no file.
 */
#include "host/playback.h"

#include <time.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "host/debug.h"
#include "host/fs.h"
#include "host/input_backend.h"
#include "host/key_script.h"
#include "host/png.h"
#include "host/run_options.h"
#include "host/window.h"

namespace host {
namespace {

// An output file, opened when first written; a failure is told once.
struct Output {
    // Empty means this output is off: get then returns null without a notice.
    std::string path;
    std::FILE* file = nullptr;
    bool failed = false;

    std::FILE* get(const char* what) {
        if (file || failed || path.empty()) return file;
        file = std::fopen(path.c_str(), "w");
        if (!file) {
            failed = true;
            notice("cannot write the %s %s", what, path.c_str());
            return nullptr;
        }
        std::setvbuf(file, nullptr, _IOLBF, 0);  // whole lines, even if the run is cut short
        return file;
    }
    // The path stays set, so a get after this would open the file again with "w" and empty it.
    void close() {
        if (file) std::fclose(file);
        file = nullptr;
    }
};

struct Playback {
    std::optional<KeyScriptPlayer> script;
    u32 frame = 0;
    // True between frame_begin and frame_end; pictures and costs count only then.
    bool begun = false;
    // Bit 0x80 marks a held key. It starts with nothing held, so keys down in frame 0 already
    // count as changes.
    u8 previous[kKeyboardStateSize] = {};
    Output record;
    Output hashes;
    Output costs;
    i64 frame_start_ns = 0;  // the main thread's processor time at frame_begin
    bool dump_failed = false;
};

// Kept outside Playback because playback_reset replaces that whole object.
FrameScreenSource g_screen_source = nullptr;

i64 clock_ns(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return i64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

i64 thread_cpu_ns() { return clock_ns(CLOCK_THREAD_CPUTIME_ID); }

Playback& pb() {
    static Playback p;
    return p;
}

// Posts the key messages of the keys that went down or up.
bool post_key_messages(const u8 (&before)[kKeyboardStateSize], const u8 (&now)[kKeyboardStateSize]) {
    const WindowHandle w = window_main();
    // The caller still updates its previous state, so a change met without a window is not posted
    // later.
    if (!w) return false;
    bool posted = false;
    for (int code = 1; code < kKeyboardStateSize; ++code) {
        const bool down = now[code] & 0x80;
        if (down == bool(before[code] & 0x80)) continue;
        const u32 vk = key_virtual_key(u8(code));
        if (!vk) continue;
        // The Win32 layout: repeat count 1, and for a release also bit 30 (was down) and bit 31
        // (going up), 0xC0000001 in all.
        const i64 lparam = down ? 1 : 1 | (i64(1) << 30) | (i64(1) << 31);
        window_post_message(w, down ? WM_KEYDOWN : WM_KEYUP, vk, lparam);
        posted = true;
    }
    return posted;
}

// The recording opens with the first frame; a step is written whenever the
// keys held change.
void record_step(Playback& p, const u8 (&keys)[kKeyboardStateSize]) {
    // Taken before get opens the file, so the heading is written with the opening step and not
    // again.
    const bool first = !p.record.file;
    std::FILE* f = p.record.get("key recording");
    if (!f) return;
    if (first) std::fputs("# VANTERROW key script (recorded): frame, then the keys held from it on\n", f);
    // Needs p.previous to hold the last frame's keys still. Releasing the last held key is a
    // change too and writes a step with no keys.
    if (std::memcmp(keys, p.previous, sizeof p.previous) == 0) return;
    KeyStep step{p.frame, {}};
    for (int code = 1; code < kKeyboardStateSize; ++code)
        if (keys[code] & 0x80) step.keys.push_back(u8(code));
    std::fputs(key_step_line(step).c_str(), f);
}

// The numbered PNG of a frame: beside VANTERROW_DUMP (its name without
// ".png", then "_NNNNNN.png"), else frame_NNNNNN.png in the folder the run
// started in.
std::string numbered_dump_path(u32 frame) {
    // With a dump path of /run/out.png frame 120 gives /run/out_000120.png; without one,
    // /run/frame_000120.png when started in /run.
    std::string base = run_options().dump_path;
    if (base.size() >= 4 && (base.compare(base.size() - 4, 4, ".png") == 0 || base.compare(base.size() - 4, 4, ".PNG") == 0))
        base.resize(base.size() - 4);
    if (base.empty()) base = run_options().start_dir + "/frame";
    // Just enough for the largest u32: underscore, ten digits, ".png" and the terminating zero
    // make 16.
    char number[16];
    std::snprintf(number, sizeof number, "_%06u.png", frame);
    return base + number;
}

}  // namespace

bool playback_open() {
    // Closes what an earlier run left open and starts again from frame 0.
    playback_reset();
    Playback& p = pb();
    const RunOptions& o = run_options();
    p.record.path = o.record_path;
    p.hashes.path = o.hashes_path;
    p.costs.path = o.frame_costs_path;
    // The output paths are set above this return, so recording, hashes and costs work without a
    // script.
    if (o.keys_path.empty()) return true;
    std::vector<u8> bytes;
    if (!read_file(o.keys_path, bytes)) {
        notice("cannot read the key script %s", o.keys_path.c_str());
        return false;
    }
    KeyScript script;
    std::string error;
    if (!key_script_parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), script, error)) {
        notice("key script %s, %s", o.keys_path.c_str(), error.c_str());
        return false;
    }
    p.script.emplace(std::move(script));
    return true;
}

void playback_close() {
    pb().record.close();
    pb().hashes.close();
    pb().costs.close();
}

bool frame_begin() {
    Playback& p = pb();
    if (p.begun) return false;
    p.begun = true;
    u8 keys[kKeyboardStateSize] = {};
    bool posted = false;
    if (p.script) {
        for (u8 code : p.script->keys_at(p.frame)) keys[code] = 0x80;
        // The new state goes in before its messages are posted, and those are dispatched only
        // after this function returns.
        input_detail::frame_keyboard_set(keys);
        posted = post_key_messages(p.previous, keys);
    } else {
        input_detail::frame_keyboard_take(keys);
    }
    // Must run before the copy below, or no change would ever be seen.
    if (!p.record.path.empty()) record_step(p, keys);
    std::memcpy(p.previous, keys, sizeof keys);
    // Read last, so the key handling above is not charged to the frame.
    if (!p.costs.path.empty()) p.frame_start_ns = thread_cpu_ns();
    return posted;
}

void frame_end() {
    Playback& p = pb();
    // An end without a begin must not advance the frame number.
    if (!p.begun) return;
    p.begun = false;
    if (!p.costs.path.empty()) {
        // Taken before the screen source and the printing, which therefore do not count towards
        // the frame.
        const i64 cost = thread_cpu_ns() - p.frame_start_ns;
        char screen[48] = "-";
        if (g_screen_source) g_screen_source(screen, sizeof screen);
        if (std::FILE* f = p.costs.get("frame costs"))
            std::fprintf(f, "%u %lld %s %lld %lld\n", p.frame, static_cast<long long>(cost), screen,
                         static_cast<long long>(clock_ns(CLOCK_PROCESS_CPUTIME_ID)),
                         static_cast<long long>(clock_ns(CLOCK_MONOTONIC)));
    }
    // Moves on after the cost line, which carries the number of the frame just ended.
    ++p.frame;
}

u32 frame_number() { return pb().frame; }

u64 picture_hash(const u16* pixels, int width, int height, int pitch_bytes) {
    // The standard 64-bit FNV start value; a picture without pixels hashes to it unchanged.
    u64 h = 0xCBF29CE484222325ull;
    for (int y = 0; y < height; ++y) {
        // The pitch is in bytes, so rows are stepped as bytes. Padding beyond the width is not
        // hashed: the same picture at another pitch has the same hash.
        const u16* row = reinterpret_cast<const u16*>(reinterpret_cast<const u8*>(pixels) + std::size_t(y) * pitch_bytes);
        for (int x = 0; x < width; ++x) {
            h = (h ^ (row[x] & 0xFF)) * 0x100000001B3ull;
            h = (h ^ (row[x] >> 8)) * 0x100000001B3ull;
        }
    }
    return h;
}

// Several pictures in one frame each add a hash line under the same number, while a later numbered
// PNG replaces the earlier one.
void playback_picture(const u16* pixels, int width, int height, int pitch_bytes) {
    Playback& p = pb();
    if (!p.begun || !pixels || width <= 0 || height <= 0) return;
    if (std::FILE* f = p.hashes.get("frame hashes"))
        std::fprintf(f, "%u %016llx\n", p.frame,
                     static_cast<unsigned long long>(picture_hash(pixels, width, height, pitch_bytes)));
    // After one failed write no more PNGs are tried until a reset, so the notice comes once.
    if (dumps_frame(run_options(), p.frame) && !p.dump_failed) {
        std::vector<u8> rgb(std::size_t(width) * height * 3);
        rgb555_to_rgb(pixels, width, height, pitch_bytes, rgb.data());
        const std::string path = numbered_dump_path(p.frame);
        if (!png_write_rgb(path, width, height, rgb.data())) {
            p.dump_failed = true;
            notice("cannot write the frame picture %s", path.c_str());
        }
    }
}

void set_frame_screen_source(FrameScreenSource source) { g_screen_source = source; }

void playback_reset() {
    // Must come before the assignment, which would overwrite the open file pointers and lose them.
    playback_close();
    pb() = Playback{};
}

}  // namespace host
