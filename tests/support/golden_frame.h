// Golden frames: a rendered frame compared byte for byte with a checked-in
// PNG (8-bit RGB, as host/png.h writes it).
//
// Regenerate on purpose with VANTERROW_REGEN_GOLDEN=1: the comparison then
// writes the PNG instead (and passes). Look at every regenerated image
// before checking it in. On a mismatch the frame that was drawn is written
// beside the system's temporary folder (the failure message names it).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/types.h"

namespace test_support {

// The current device context's back buffer as 8-bit RGB. False without one.
bool back_buffer_rgb(int& width, int& height, std::vector<u8>& rgb);

// Compares an RGB image with the PNG at png_path.
::testing::AssertionResult matches_golden_rgb(const std::string& png_path, int width, int height,
                                              const std::vector<u8>& rgb);
// Compares the back buffer with the PNG at png_path.
::testing::AssertionResult matches_golden_frame(const std::string& png_path);
// Compares a picture a run dumped (a PNG) with the PNG at png_path.
::testing::AssertionResult matches_golden_png(const std::string& dumped, const std::string& png_path);

// True when VANTERROW_REGEN_GOLDEN=1.
bool regenerating_golden_frames();

}  // namespace test_support
