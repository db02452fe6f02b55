// The renderer on the software device, as the game starts it, for tests of
// the drawers, the ordering-table walk and whole frames: the display device
// started headless at 640 x 480 (its start-up states: point sampling, alpha
// test "at least 1"), the renderer's default states, no culling, fixed
// texture-coordinate tables (so images do not depend on the calibration), a
// 320 x 240 display applied with drawing offset 0, drawing enabled and the
// device call log on and empty. Everything is put back at the end.
//
// PacketBuffer hands out packets and ordering tables from the low arena, as
// the walk requires (32-bit links; never the main thread's stack).
#pragma once
#include <cstddef>
#include <memory>

#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

namespace host {
class FakeClock;
}

namespace test_support {

// Video memory and its dirty cells, the texture page, drawing offset,
// current environments, screen mapping, bound texture, polygon count and
// frame skip back to their start values.
void reset_renderer_globals();
// The display layer's frame pacing, device textures, texture-coordinate
// calibration and frame-rate overlay back to their start values, then
// reset_renderer_globals.
void reset_display_state();
// Message boxes (the display start's complaints) go to standard error and
// are answered OK.
void print_message_boxes();

struct RendererOptions {
    bool inv_dest_color = true;  // the device can draw the subtractive passes
    bool select_arg2 = true;
    u32 width = 640, height = 480;
};

class StartedRenderer {
public:
    explicit StartedRenderer(const RendererOptions& options = {});
    ~StartedRenderer();
    StartedRenderer(const StartedRenderer&) = delete;
    StartedRenderer& operator=(const StartedRenderer&) = delete;

    bool ok() const { return ok_; }

    // Initialises and applies a display and draw environment of w x h
    // (clip and drawing offset at 0, 0; no background clear).
    void set_display(i32 w, i32 h);
    // Clears the back buffer and depth buffer to black / 1.0.
    void clear_frame();

    DrawEnvironment draw_env{};
    DisplayEnvironment display_env{};

private:
    std::unique_ptr<host::FakeClock> clock_;
    bool ok_ = false;
};

class PacketBuffer {
public:
    explicit PacketBuffer(std::size_t bytes = std::size_t(1) << 20);
    ~PacketBuffer();
    PacketBuffer(const PacketBuffer&) = delete;
    PacketBuffer& operator=(const PacketBuffer&) = delete;

    // n zeroed bytes, 4-byte aligned. Aborts the test binary when full.
    void* bytes(std::size_t n);
    template <class T>
    T* make() {
        return static_cast<T*>(bytes(sizeof(T)));
    }
    // An ordering table of n entries, cleared in the reversed form.
    PacketTag* table(i32 n);
    void reset();  // forgets every packet and table

private:
    u8* base_;
    std::size_t size_, used_ = 0;
};

}  // namespace test_support
