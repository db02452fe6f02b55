#include "host/picture_scale.h"

#include <algorithm>
#include <cstring>

namespace host {

ScaleRect picture_place(int width, int height, int area_w, int area_h, bool fill) {
    ScaleRect r;
    if (width <= 0 || height <= 0 || area_w <= 0 || area_h <= 0) return r;
    if (fill) {
        // The largest of width × height's aspect: the full width, unless that
        // is too tall.
        if (i64(area_w) * height <= i64(area_h) * width) {
            r.w = area_w;
            r.h = std::max(1, int(i64(area_w) * height / width));
        } else {
            r.h = area_h;
            r.w = std::max(1, int(i64(area_h) * width / height));
        }
    } else {
        const int k = std::max(1, std::min(area_w / width, area_h / height));
        r.w = width * k;
        r.h = height * k;
    }
    r.x = (area_w - r.w) / 2;
    r.y = (area_h - r.h) / 2;
    return r;
}

namespace {

// One target row from a row of target colours, by the picture column of
// each target column.
template <class P>
void fill_row(u8* out, const u32* colours, const std::vector<int>& column) {
    P* o = reinterpret_cast<P*>(out);
    for (std::size_t i = 0; i < column.size(); ++i) o[i] = static_cast<P>(colours[column[i]]);
}

}  // namespace

void PictureScaler::write(const ScaleTarget& t, const ScaleRect& place, const u16* pixels, int width, int height,
                          int pitch_bytes, std::vector<ScaleRect>& bands) {
    bands.clear();
    if (!t.pixels || !t.colours || !pixels || width <= 0 || height <= 0 || place.w <= 0 || place.h <= 0) return;
    if (t.bytes_per_pixel != 2 && t.bytes_per_pixel != 4) return;
    const bool same_place = !last_.empty() && last_w_ == width && last_h_ == height && last_place_ == place &&
                            last_target_w_ == t.width && last_target_h_ == t.height;
    const int x0 = std::max(place.x, 0), x1 = std::min(place.x + place.w, t.width);
    const int y0 = std::max(place.y, 0), y1 = std::min(place.y + place.h, t.height);
    auto row_of = [&](int sy) {
        return reinterpret_cast<const u16*>(reinterpret_cast<const u8*>(pixels) + std::size_t(sy) * std::size_t(pitch_bytes));
    };
    if (x0 < x1 && y0 < y1) {
        // The picture column of each target column shown.
        std::vector<int> column(std::size_t(x1 - x0));
        for (int x = x0; x < x1; ++x) column[std::size_t(x - x0)] = int(i64(x - place.x) * width / place.w);
        colours_.resize(std::size_t(width));
        row_.resize((std::size_t(x1 - x0) * std::size_t(t.bytes_per_pixel) + 3) / 4);
        u8* const row = reinterpret_cast<u8*>(row_.data());
        const std::size_t row_bytes = std::size_t(x1 - x0) * std::size_t(t.bytes_per_pixel);
        int made = -1;         // the picture row in row_
        bool changed = false;  // whether it differs from the last picture
        for (int y = y0; y < y1; ++y) {
            const int sy = int(i64(y - place.y) * height / place.h);
            if (sy != made) {
                made = sy;
                const u16* src = row_of(sy);
                changed = !same_place || std::memcmp(src, &last_[std::size_t(sy) * std::size_t(width)], std::size_t(width) * 2) != 0;
                if (changed) {
                    for (int sx = 0; sx < width; ++sx) colours_[std::size_t(sx)] = t.colours[src[sx] & 0x7FFF];
                    if (t.bytes_per_pixel == 4) fill_row<u32>(row, colours_.data(), column);
                    else fill_row<u16>(row, colours_.data(), column);
                }
            }
            if (!changed) continue;
            std::memcpy(t.pixels + std::size_t(y) * std::size_t(t.pitch) + std::size_t(x0) * std::size_t(t.bytes_per_pixel), row, row_bytes);
            if (!bands.empty() && bands.back().y + bands.back().h == y) ++bands.back().h;
            else bands.push_back(ScaleRect{x0, y, x1 - x0, 1});
        }
    }
    last_.resize(std::size_t(width) * std::size_t(height));
    for (int sy = 0; sy < height; ++sy) std::memcpy(&last_[std::size_t(sy) * std::size_t(width)], row_of(sy), std::size_t(width) * 2);
    last_w_ = width;
    last_h_ = height;
    last_place_ = place;
    last_target_w_ = t.width;
    last_target_h_ = t.height;
}

}  // namespace host
