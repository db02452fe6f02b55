// The presented picture enlarged into the window's own pixels, in our code:
// where a machine has no graphics processor, this is much cheaper than
// having a renderer scale it (host/window.cpp).
//
// Nearest-pixel scaling: target pixel (x, y) of the place shows picture
// pixel (x × width / place.w, y × height / place.h), so a whole factor
// repeats each pixel as a square. What is the same as in the last picture
// written there is passed over: by a whole factor, groups of eight picture
// pixels of a row, otherwise whole rows. The target areas written are
// returned as bands (for a partial update of the window).
// Main thread only.
#pragma once
#include <vector>
#include "host/types.h"

namespace host {

struct ScaleRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const ScaleRect&) const = default;
};

// Where a picture of width × height goes in an area of area_w × area_h,
// centred: enlarged by the largest whole factor that fits (at least 1, so a
// picture larger than the area is cut), or, with `fill`, to the largest
// size of its own aspect that fits.
ScaleRect picture_place(int width, int height, int area_w, int area_h, bool fill);

// The frame a window manager draws around a window's client area (title
// bar and borders), in pixels.
struct WindowFrame {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const WindowFrame&) const = default;
};

// Where a window that shows a picture of width × height enlarged by a whole
// factor goes: its client area, the largest whole multiple of the picture
// that fits the work area (the part of the screen that panels leave free;
// the whole screen when the work area is empty or off it) together with
// its frame, and placed so that the framed window is centred there. At
// least factor 1: a framed window larger than the work area starts at the
// work area's top-left corner, its title bar on screen. Empty when neither
// area is known.
ScaleRect window_place(int width, int height, const ScaleRect& screen, const ScaleRect& work_area,
                       const WindowFrame& frame);

// A surface to write into: 2 or 4 bytes a pixel, `pitch` bytes a row, and
// the 32,768 X1R5G5B5 colours in its pixel format (16-bit surfaces in the low
// half of each entry); the top bit of a picture's pixel is not read.
struct ScaleTarget {
    u8* pixels = nullptr;
    int pitch = 0;
    int width = 0, height = 0;
    int bytes_per_pixel = 4;
    const u32* colours = nullptr;
};

class PictureScaler {
public:
    // Writes the X1R5G5B5 picture (rows pitch_bytes apart) into `place` of
    // the target, clipped to the target; `bands` receives the target rows
    // written: by a whole factor, for each picture row the columns from its
    // first changed group to its last, k target rows high (bands one above
    // the other with the same columns are joined). What equals the last
    // picture is passed over when that was written to the same place of a
    // target of the same size and forget() has not been called since.
    void write(const ScaleTarget& target, const ScaleRect& place, const u16* pixels, int width, int height,
               int pitch_bytes, std::vector<ScaleRect>& bands);
    // The next write writes every row.
    void forget() { last_.clear(); }

private:
    std::vector<u16> last_;  // the last picture written, rows packed
    int last_w_ = 0, last_h_ = 0;
    int last_target_w_ = 0, last_target_h_ = 0;
    ScaleRect last_place_;
    std::vector<u32> colours_;  // one picture row in the target's format
    std::vector<u32> row_;      // one target row, or a run cut at the target's edge
};

}  // namespace host
