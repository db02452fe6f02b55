// The picture enlarged into the window's pixels: where it goes, which target
// pixel shows which picture pixel, and which rows a frame writes.
#include <gtest/gtest.h>

#include <utility>
#include <vector>
#include "host/picture_scale.h"

namespace {

using namespace host;

// With fill false the factor is the largest whole one that fits, held at 1 when the area is
// smaller than the picture. With fill true the picture keeps its 4:3 shape and one of its sides
// reaches across the area, whole factor or not.
TEST(PicturePlace, WholeFactorInAWindowAndTheAspectFullScreen) {
    struct Case {
        const char* name;
        int area_w, area_h;
        bool fill;
        ScaleRect want;
    };
    // 1920 x 1080 gives min(1920 / 320, 1080 / 240) = min(6, 4) = 4, hence 1280 x 960 at (1920 -
    // 1280) / 2 = 320 and (1080 - 960) / 2 = 60. At 300 x 200 the same halving goes negative: -10
    // and -20. Filled, 1080 rows allow 1080 * 4 / 3 = 1440 columns.
    const Case cases[] = {
        {"factor 4, centred", 1920, 1080, false, {320, 60, 1280, 960}},
        {"factor 1 exactly", 320, 240, false, {0, 0, 320, 240}},
        {"smaller than the picture: cut, centred", 300, 200, false, {-10, -20, 320, 240}},
        {"full screen, wider area: bars left and right", 1920, 1080, true, {240, 0, 1440, 1080}},
        {"full screen, taller area: bars above and below", 1000, 1000, true, {0, 125, 1000, 750}},
        {"no area", 0, 600, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(picture_place(320, 240, c.area_w, c.area_h, c.fill), c.want) << c.name;
}

// The window's client area: the largest whole factor with which it fits the
// work area together with the window manager's frame, the framed window
// centred there.
TEST(WindowPlace, TheFrameAndTheWorkAreaCount) {
    struct Case {
        const char* name;
        ScaleRect screen, work;
        WindowFrame frame;
        ScaleRect want;
    };
    const ScaleRect s1280{0, 0, 1280, 960};
    // The first number is the frame's height above the client area. The 4s of bordered add 8
    // columns to the width and 4 rows below.
    const WindowFrame titled{20, 0, 0, 0}, bordered{24, 4, 4, 4};
    // Title bar: 960 - 20 = 940 rows hold 240 three times, so the framed window is 740 high,
    // starts at (960 - 740) / 2 = 110 and has its client area 20 lower, at 130. When both are
    // known, the work area counts only as far as it lies on the screen; if none of it does, the
    // screen takes its place.
    const Case cases[] = {
        {"no frame, no panel: factor 4 exactly", s1280, s1280, {}, {0, 0, 1280, 960}},
        {"a title bar: factor 3", s1280, s1280, titled, {160, 130, 960, 720}},
        {"a bottom panel", s1280, {0, 0, 1280, 936}, {}, {160, 108, 960, 720}},
        {"a top panel and a frame", {0, 0, 1920, 1080}, {0, 32, 1920, 1048}, bordered, {320, 86, 1280, 960}},
        {"a wide screen with a frame: factor 4", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, titled, {320, 70, 1280, 960}},
        {"just fits with the frame", {0, 0, 1288, 988}, {0, 0, 1288, 988}, bordered, {4, 24, 1280, 960}},
        {"a portrait screen: the width decides", {0, 0, 1080, 1920}, {0, 0, 1080, 1920}, bordered,
         {60, 610, 960, 720}},
        {"a second display", {1280, 0, 1920, 1200}, {1280, 0, 1920, 1200}, titled, {1600, 130, 1280, 960}},
        {"too small for factor 1: at the top-left, title bar on screen", {0, 0, 300, 200}, {0, 0, 300, 200},
         bordered, {4, 24, 320, 240}},
        {"no work area: the screen", s1280, {}, titled, {160, 130, 960, 720}},
        {"a work area off the screen: the screen", s1280, {2000, 0, 100, 100}, {}, {0, 0, 1280, 960}},
        {"a work area past the screen's edge: the part on it", s1280, {0, -100, 1280, 1060}, titled,
         {160, 130, 960, 720}},
        {"no screen known: the work area", {}, {0, 0, 1280, 940}, titled, {160, 120, 960, 720}},
        {"a frame the system gives as negative counts as none", s1280, s1280, {-5, -5, -5, -5}, {0, 0, 1280, 960}},
        {"nothing known", {}, {}, titled, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(window_place(320, 240, c.screen, c.work, c.frame), c.want) << c.name;
}

// A target of 32- or 16-bit pixels whose colour table gives each picture
// colour as itself plus a mark, so that every written pixel shows where it
// came from.
struct Target {
    // A pixel that was never written reads as 0xEEEEEEEE or 0xEEEE. No table entry has that value:
    // entries go up to 0x7FFF, with 0xAB000000 on top in a 4-byte target.
    explicit Target(int w, int h, int bytes) : width(w), height(h), bytes(bytes), pixels(std::size_t(w * h * bytes), 0xEE) {
        // One entry for each 15-bit colour. The scaler has to drop a picture pixel's top bit
        // before the lookup, or the index runs past the end.
        colours.resize(32768);
        for (u32 c = 0; c < 32768; ++c) colours[c] = bytes == 4 ? 0xAB000000u | c : c;
    }
    ScaleTarget target() { return ScaleTarget{pixels.data(), width * bytes, width, height, bytes, colours.data()}; }
    u32 at(int x, int y) const {
        const u8* p = &pixels[std::size_t((y * width + x) * bytes)];
        return bytes == 4 ? u32(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24) : u32(p[0] | p[1] << 8);
    }
    int width, height, bytes;
    std::vector<u8> pixels;
    std::vector<u32> colours;
};

TEST(PictureScaler, EachTargetPixelShowsItsNearestPicturePixel) {
    // 3 x 2 pixels, rows padded to 8 bytes; top bits set on some.
    const u16 picture[8] = {0x0001, 0x8002, 0x0003, 0xFFFF, 0x0011, 0x0012, 0x8013, 0x7777};
    for (int bytes : {4, 2}) {
        Target t(8, 6, bytes);
        PictureScaler scaler;
        std::vector<ScaleRect> bands;
        scaler.write(t.target(), ScaleRect{1, 1, 6, 4}, picture, 3, 2, 8, bands);  // a factor of 2
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 1 && x < 7 && y >= 1 && y < 5;
                // Takes off the place's corner, halves for the factor and steps 4 values per
                // padded row: target (5, 3) shows picture[2 / 2 * 4 + 4 / 2] = picture[6], which
                // is 0x8013 and becomes 0x0013 without its top bit.
                const u32 c = inside ? picture[(y - 1) / 2 * 4 + (x - 1) / 2] & 0x7FFF : 0;
                const u32 want = !inside ? (bytes == 4 ? 0xEEEEEEEEu : 0xEEEEu) : bytes == 4 ? 0xAB000000u | c : c;
                EXPECT_EQ(t.at(x, y), want) << x << "," << y << ", " << bytes << " bytes";
            }
        ASSERT_EQ(bands.size(), 1u);
        EXPECT_EQ(bands[0], (ScaleRect{1, 1, 6, 4}));
    }
}

TEST(PictureScaler, OnlyRowsThatChangedAreWrittenAgain) {
    u16 picture[4 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Target t(8, 6, 4);
    PictureScaler scaler;
    std::vector<ScaleRect> bands;
    const ScaleRect place{0, 0, 8, 6};
    scaler.write(t.target(), place, picture, 4, 3, 8, bands);
    picture[9] = 99;  // row 2
    // The scaler is not told of this wipe. It compares with the picture it was last given, so rows
    // it takes for unchanged stay 0 here.
    t.pixels.assign(t.pixels.size(), 0);
    scaler.write(t.target(), place, picture, 4, 3, 8, bands);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0], (ScaleRect{0, 4, 8, 2}));
    EXPECT_EQ(t.at(2, 4), 0xAB000000u | 99);
    EXPECT_EQ(t.at(0, 0), 0u) << "an unchanged row is not written";
    // The vector still holds the band of the call before. It must come back empty, so write
    // replaces its contents and does not append.
    scaler.write(t.target(), place, picture, 4, 3, 8, bands);
    EXPECT_TRUE(bands.empty()) << "nothing changed";
    // Elsewhere, on a target of another size, or after forget(): every row.
    scaler.write(t.target(), ScaleRect{0, 0, 4, 3}, picture, 4, 3, 8, bands);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].h, 3);
    Target wider(9, 6, 4);
    scaler.write(wider.target(), place, picture, 4, 3, 8, bands);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].h, 6);
    scaler.forget();
    scaler.write(wider.target(), place, picture, 4, 3, 8, bands);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].h, 6);
}

TEST(PictureScaler, ByAWholeFactorOnlyTheChangedGroupsOfEightAreWrittenAndSent) {
    // 20 x 3 pixels (groups of columns 0-7, 8-15, 16-19) twice enlarged.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> changed;  // picture pixels
        std::vector<ScaleRect> written;            // target areas
        // What write reports to its caller. A band may span pixels that were not written, such as
        // those between two separate groups.
        std::vector<ScaleRect> bands;
    };
    // A full group is 16 target pixels wide, the last one (16-19) only 8. Pixel (3, 1) lies in the
    // first group and in row 1, so x 0-15 and y 2-3 are written. Pixels (9, 0) and (18, 0) lie in
    // groups that touch, which makes one run of 16 + 8 = 24 from x 16.
    const Case cases[] = {
        {"one pixel: its group", {{3, 1}}, {{0, 2, 16, 2}}, {{0, 2, 16, 2}}},
        {"neighbouring groups: one run, the last group short", {{9, 0}, {18, 0}}, {{16, 0, 24, 2}}, {{16, 0, 24, 2}}},
        {"groups apart: both written, the row sent from the first to the last",
         {{1, 2}, {17, 2}},
         {{0, 4, 16, 2}, {32, 4, 8, 2}},
         {{0, 4, 40, 2}}},
        {"the same columns in rows one above the other: one band", {{8, 0}, {15, 1}}, {{16, 0, 16, 4}}, {{16, 0, 16, 4}}},
        {"nothing", {}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<u16> picture(20 * 3);
        for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = u16(i + 1);
        Target t(40, 6, 4);
        PictureScaler scaler;
        std::vector<ScaleRect> bands;
        const ScaleRect place{0, 0, 40, 6};
        scaler.write(t.target(), place, picture.data(), 20, 3, 40, bands);
        t.pixels.assign(t.pixels.size(), 0);
        // The starting values run from 1 to 60, so a value of 1000 or more is sure to count as a
        // change.
        for (auto [x, y] : c.changed) picture[std::size_t(y * 20 + x)] = u16(1000 + y * 20 + x);
        scaler.write(t.target(), place, picture.data(), 20, 3, 40, bands);
        EXPECT_EQ(bands, c.bands) << c.name;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 40; ++x) {
                bool in = false;
                for (const ScaleRect& r : c.written) in |= x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                const u32 want = in ? 0xAB000000u | picture[std::size_t(y / 2 * 20 + x / 2)] : 0u;
                ASSERT_EQ(t.at(x, y), want) << c.name << ": " << x << "," << y;
            }
    }
}

// Full screen: no whole factor, so rows are compared and written whole.
TEST(PictureScaler, ByANoWholeFactorEachChangedRowIsWrittenWhole) {
    for (int bytes : {4, 2}) {
        u16 picture[4 * 2] = {1, 2, 3, 0, 4, 5, 6, 0};  // 3 x 2, rows padded to 8 bytes
        Target t(5, 3, bytes);
        const u32 mark = bytes == 4 ? 0xAB000000u : 0u;
        PictureScaler scaler;
        std::vector<ScaleRect> bands;
        const ScaleRect place{0, 0, 5, 3};
        scaler.write(t.target(), place, picture, 3, 2, 8, bands);
        // The division rounds down, so columns repeat unevenly: x 1 gives 3 / 5 = 0, x 3 gives 9 /
        // 5 = 1 and x 4 gives 12 / 5 = 2.
        const int column[5] = {0, 0, 1, 1, 2}, row[3] = {0, 0, 1};  // x * 3 / 5, y * 2 / 3
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(t.at(x, y), mark | picture[row[y] * 4 + column[x]]) << x << "," << y;
        ASSERT_EQ(bands.size(), 1u);
        EXPECT_EQ(bands[0], (ScaleRect{0, 0, 5, 3}));
        t.pixels.assign(t.pixels.size(), 0);
        // Index 6 is column 2, shown only at target x 4, y 2. The band is still 5 wide and x 0 is
        // stored again, because groups of columns are used with whole factors only.
        picture[6] = 9;  // row 1
        scaler.write(t.target(), place, picture, 3, 2, 8, bands);
        ASSERT_EQ(bands.size(), 1u);
        EXPECT_EQ(bands[0], (ScaleRect{0, 2, 5, 1}));
        EXPECT_EQ(t.at(4, 2), mark | 9u);
        EXPECT_EQ(t.at(0, 2), mark | 4u);
        EXPECT_EQ(t.at(4, 1), 0u) << "a row unchanged is not written";
    }
}

TEST(PictureScaler, APlaceLargerThanTheTargetIsCut) {
    const u16 picture[4] = {1, 2, 3, 4};
    Target t(3, 3, 4);
    PictureScaler scaler;
    std::vector<ScaleRect> bands;
    // The place covers -1 to 2 on both axes, and target x shows picture column (x + 1) / 2: 0, 1
    // and 1 for x 0, 1 and 2. Row and column -1 lie outside the target and must neither be written
    // nor counted in the band.
    scaler.write(t.target(), ScaleRect{-1, -1, 4, 4}, picture, 2, 2, 4, bands);
    EXPECT_EQ(t.at(0, 0), 0xAB000001u);
    EXPECT_EQ(t.at(1, 0), 0xAB000002u);
    EXPECT_EQ(t.at(2, 2), 0xAB000004u);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0], (ScaleRect{0, 0, 3, 3}));
}

}  // namespace
