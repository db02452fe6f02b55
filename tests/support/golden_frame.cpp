/*
 * Turns a picture into a GoogleTest verdict against a stored PNG. The back buffer or a dumped PNG
 * is first brought to packed 8-bit RGB, and both routes end in the same comparison, which either
 * writes the golden file or requires equal size and bytes. A mismatch leaves the drawn image in
 * the temporary folder and reports the first pixel that differs.
 */
#include "tests/support/golden_frame.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/d3d.h"
#include "host/png.h"
#include "platform/display/display_device.h"

namespace test_support {

// The value has to be exactly 1; unset, empty or a word such as true leaves the comparison on.
bool regenerating_golden_frames() {
    const char* v = std::getenv("VANTERROW_REGEN_GOLDEN");
    return v && std::string(v) == "1";
}

bool back_buffer_rgb(int& width, int& height, std::vector<u8>& rgb) {
    if (!g_d3dx_context) return false;
    host::Surface* back = g_d3dx_context->get_back_buffer(0);
    if (!back) return false;
    width = int(back->width());
    height = int(back->height());
    // Three bytes per pixel with no row padding, while the surface's own row step is passed to the
    // conversion as its pitch.
    rgb.assign(std::size_t(width) * height * 3, 0);
    host::rgb555_to_rgb(reinterpret_cast<const u16*>(back->pixels()), width, height, back->pitch(), rgb.data());
    // Comes after the last read of pixels(), since the surface may go away with its reference.
    back->release();
    return true;
}

::testing::AssertionResult matches_golden_rgb(const std::string& png_path, int width, int height,
                                              const std::vector<u8>& rgb) {
    if (regenerating_golden_frames()) {
        if (!host::png_write_rgb(png_path, width, height, rgb.data()))
            return ::testing::AssertionFailure() << "cannot write " << png_path;
        std::printf("golden frame written: %s\n", png_path.c_str());
        return ::testing::AssertionSuccess();
    }
    int w = 0, h = 0;
    std::vector<u8> want;
    if (!host::png_read_rgb(png_path, w, h, want))
        return ::testing::AssertionFailure() << "no golden frame " << png_path
                                             << " (VANTERROW_REGEN_GOLDEN=1 writes it)";
    if (w == width && h == height && want == rgb) return ::testing::AssertionSuccess();

    // Takes just the stem of the golden path, so frames/title.png gives title.actual.png.
    const std::filesystem::path actual =
        std::filesystem::temp_directory_path() / (std::filesystem::path(png_path).stem().string() + ".actual.png");
    host::png_write_rgb(actual.string(), width, height, rgb.data());
    auto failure = ::testing::AssertionFailure();
    failure << "frame differs from " << png_path << "; drawn frame written to " << actual.string() << ": ";
    // Different sizes end here, as the pixel loop uses one offset for both buffers and needs them
    // equally long.
    if (w != width || h != height) return failure << "size " << width << "x" << height << ", golden " << w << "x" << h;
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        if (rgb[i] != want[i] || rgb[i + 1] != want[i + 1] || rgb[i + 2] != want[i + 2]) {
            // Set only while the count is still zero, so it keeps the lowest differing index.
            if (!differing) first = i / 3;
            ++differing;
        }
    }
    // Row-major index back to column and row: with width 320, first = 645 gives (5, 2).
    const std::size_t fx = first % std::size_t(width), fy = first / std::size_t(width);
    return failure << differing << " pixels differ, the first at (" << fx << ", " << fy << "): drawn "
                   << int(rgb[first * 3]) << "," << int(rgb[first * 3 + 1]) << "," << int(rgb[first * 3 + 2])
                   << ", golden " << int(want[first * 3]) << "," << int(want[first * 3 + 1]) << ","
                   << int(want[first * 3 + 2]);
}

::testing::AssertionResult matches_golden_frame(const std::string& png_path) {
    int w = 0, h = 0;
    std::vector<u8> rgb;
    if (!back_buffer_rgb(w, h, rgb)) return ::testing::AssertionFailure() << "no back buffer to compare";
    return matches_golden_rgb(png_path, w, h, rgb);
}

::testing::AssertionResult matches_golden_png(const std::string& dumped, const std::string& png_path) {
    int width = 0, height = 0;
    std::vector<u8> rgb;
    if (!host::png_read_rgb(dumped, width, height, rgb))
        return ::testing::AssertionFailure() << "no picture at " << dumped;
    return matches_golden_rgb(png_path, width, height, rgb);
}

}  // namespace test_support
