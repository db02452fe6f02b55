// A software display for tests and benchmarks of the renderer: the display's
// device objects and texture formats set up as the display start would, at
// 640 x 480 with a 16-bit X-5-5-5 primary surface, without a window or
// pacing, and released again at the end. The call log is on and empty.
// Benchmarks link this file alone (bench/CMakeLists.txt), without GoogleTest.
#pragma once

namespace test_support {

class SoftDisplay {
public:
    // select_arg2 and inv_dest_color: the two device capabilities the
    // renderer reads.
    explicit SoftDisplay(bool select_arg2 = true, bool inv_dest_color = true);
    ~SoftDisplay();
    SoftDisplay(const SoftDisplay&) = delete;
    SoftDisplay& operator=(const SoftDisplay&) = delete;

    // False when any step of the set-up failed.
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Writes the fixed texture-coordinate tables (tools/uv_save.h) into the
// renderer's g_uv_tables, so that drawn images do not depend on the
// calibration.
void use_fixed_uv_tables();

// What the renderer benchmarks draw with: the call log off, the display
// start's alpha-test states, the renderer's states reset, no culling, the
// fixed texture-coordinate tables, 320 x 240 display and draw environments
// with the given drawing offset, and drawing on.
void start_drawing_320(short offset_x, short offset_y);

}  // namespace test_support
