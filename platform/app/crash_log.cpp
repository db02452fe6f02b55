/*
 * Formats a crash report by hand and appends it piece by piece. Line gathers text, hex and decimal
 * parts in a fixed buffer on the stack; its write passes them to host::crash_append and empties
 * the buffer for the next line. write_crash_log prints the time, the exception record and the
 * registers, then goes over the stack twice, as raw words and as a chain of frames, with both
 * passes reading through read_stack_word.
 */
#include "platform/app/crash_log.h"

namespace {

// One line of the report, formatted without the C library (async-signal-
// safe) and appended with CR LF line ends.
class Line {
public:
    // Text beyond kCap characters is dropped silently, here and in hex and dec, so the buffer
    // cannot overrun.
    Line& text(const char* s) {
        while (*s && n_ < kCap) buf_[n_++] = *s++;
        return *this;
    }
    // Prints exactly the low `digits` digits, highest first: hex(0x1234, 2) gives "34".
    Line& hex(u64 v, int digits) {
        for (int i = digits - 1; i >= 0 && n_ < kCap; --i) buf_[n_++] = "0123456789abcdef"[(v >> (4 * i)) & 0xF];
        return *this;
    }
    // `digits` is a minimum padded with zeros, not a limit: dec(7, 2) gives "07", dec(123, 2)
    // gives "123". Digits come out lowest first, so they pass through tmp and are copied back
    // reversed; 20 places hold the largest u64.
    Line& dec(u64 v, int digits) {
        char tmp[20];
        int k = 0;
        do {
            tmp[k++] = char('0' + v % 10);
            v /= 10;
        } while (v && k < 20);
        while (k < digits && k < 20) tmp[k++] = '0';
        while (k > 0 && n_ < kCap) buf_[n_++] = tmp[--k];
        return *this;
    }
    // Appends what was formatted ("\n" becoming CR LF) and starts afresh.
    void write() {
        // Twice the capacity, because a buffer full of "\n" would double in length.
        char out[2 * kCap];
        std::size_t m = 0;
        for (std::size_t i = 0; i < n_; ++i) {
            if (buf_[i] == '\n') out[m++] = '\r';
            out[m++] = buf_[i];
        }
        host::crash_append(kCrashLogName, out, m);
        n_ = 0;
    }

private:
    static constexpr std::size_t kCap = 512;
    char buf_[kCap];
    std::size_t n_ = 0;
};

bool in_stack(const host::CrashInfo& info, u64 address, u64 size) {
    if (info.stack_high == 0) return true;  // bounds unknown: the probe decides
    // Subtracting the size keeps the whole item inside: with stack_high 0x8000 and 8 bytes, 0x7ff8
    // is the last address accepted.
    return address >= info.stack_low && address <= info.stack_high - size;
}

bool read_stack_word(const host::CrashInfo& info, u64 address, u64* out) {
    return in_stack(info, address, 8) && host::crash_read_word(address, out);
}

}  // namespace

void write_crash_log(const host::CrashInfo& info) {
    Line line;
    host::CrashTime t = host::crash_local_time();
    line.text("[").dec(u64(t.year), 4).text("/").dec(u64(t.month), 2).text("/").dec(u64(t.day), 2);
    line.text(" ").dec(u64(t.hour), 2).text(":").dec(u64(t.minute), 2).text(":").dec(u64(t.second), 2).text("]\n");
    line.write();

    line.text("code = ").hex(info.code, 8).text("\n").write();
    line.text("flags = ").hex(info.flags, 8).text("\n").write();
    line.text("address = ").hex(info.address, 16).text("\n").write();
    line.text("info = ");
    for (u32 i = 0; i < info.param_count && i < 2; ++i) line.hex(info.params[i], 16).text(" ");
    line.text("\n").write();
    line.text("\n").write();

    line.text("SegGs  = ").hex(info.gs, 8).text("\n").write();
    line.text("SegFs  = ").hex(info.fs, 8).text("\n").write();
    line.text("SegEs  = ").hex(info.es, 8).text("\n").write();
    line.text("SegDs  = ").hex(info.ds, 8).text("\n").write();
    line.text("SegCs  = ").hex(info.cs, 8).text("\n").write();
    line.text("SegSs  = ").hex(info.ss, 8).text("\n").write();
    line.text("Rdi    = ").hex(info.rdi, 16).text("\n").write();
    line.text("Rsi    = ").hex(info.rsi, 16).text("\n").write();
    line.text("Rax    = ").hex(info.rax, 16).text("\n").write();
    line.text("Rbx    = ").hex(info.rbx, 16).text("\n").write();
    line.text("Rcx    = ").hex(info.rcx, 16).text("\n").write();
    line.text("Rdx    = ").hex(info.rdx, 16).text("\n").write();
    line.text("Rbp    = ").hex(info.rbp, 16).text("\n").write();
    line.text("Rip    = ").hex(info.rip, 16).text("\n").write();
    line.text("Rsp    = ").hex(info.rsp, 16).text("\n").write();
    line.text("EFlags = ").hex(info.eflags, 8).text("\n").write();
    line.text("\n").write();

    line.text("Stack dump:\n").write();
    for (int i = 0; i < 64; ++i) {
        u64 word;
        if (!read_stack_word(info, info.rsp + u64(i) * 8, &word)) {
            // Closes a row left half filled: stopping at i = 6 leaves two words on the row, while
            // at i = 4 the row has already been ended.
            if (i % 4) line.text("\n").write();
            break;
        }
        line.hex(word, 16).text(" ");
        if (i % 4 == 3) line.text("\n").write();
    }
    line.text("\n").write();

    line.text("Call Stack dump:\n").write();
    u64 frame = info.rbp;
    for (int lines = 0; lines < 1024; ++lines) {
        u64 bp, ret;
        // With frame pointers in use, the word at the frame is the caller's saved frame pointer
        // and the next one is the return address.
        if (!read_stack_word(info, frame, &bp) || bp == 0) break;
        if (!read_stack_word(info, frame + 8, &ret)) break;
        line.text("old bp = ").hex(bp, 16).text(" return address = ").hex(ret, 16).text("\n").write();
        // The walk only moves up the stack and never leaves it.
        if (bp <= frame || !in_stack(info, bp, 16)) break;
        // Each step goes strictly higher, so a damaged chain cannot loop. The 16 bytes checked
        // above cover both words of the next frame.
        frame = bp;
    }
    line.text("\n\n").write();
}
