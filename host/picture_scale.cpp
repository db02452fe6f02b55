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

// The part of `a` that lies on `b`; empty when none does.
ScaleRect overlap(const ScaleRect& a, const ScaleRect& b) {
    const i64 x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const i64 x1 = std::min(i64(a.x) + a.w, i64(b.x) + b.w), y1 = std::min(i64(a.y) + a.h, i64(b.y) + b.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

}  // namespace

ScaleRect window_place(int width, int height, const ScaleRect& screen, const ScaleRect& work_area,
                       const WindowFrame& frame) {
    ScaleRect area = screen.w > 0 && screen.h > 0 ? overlap(work_area, screen) : work_area;
    if (area.w <= 0 || area.h <= 0) area = screen;
    if (width <= 0 || height <= 0 || area.w <= 0 || area.h <= 0) return {};
    const int top = std::max(frame.top, 0), left = std::max(frame.left, 0);
    const int frame_w = left + std::max(frame.right, 0), frame_h = top + std::max(frame.bottom, 0);
    const int k = std::max(1, std::min((area.w - frame_w) / width, (area.h - frame_h) / height));
    ScaleRect r;
    r.w = width * k;
    r.h = height * k;
    r.x = area.x + std::max(0, (area.w - r.w - frame_w) / 2) + left;
    r.y = area.y + std::max(0, (area.h - r.h - frame_h) / 2) + top;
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

// Picture pixels src[0, n) in target colours, each repeated k times from
// `out` on, in `rows` target rows `pitch` bytes apart: each colour is stored
// straight into every row of its square. K is k where it is known when
// compiled (the common factors), else 0.
template <class P, int K>
void repeat_pixels(u8* out, std::size_t pitch, int rows, const u16* src, int n, int k, const u32* colours) {
    const int times = K != 0 ? K : k;
    for (int i = 0; i < n; ++i, out += std::size_t(times) * sizeof(P)) {
        const P c = static_cast<P>(colours[src[i] & 0x7FFF]);
        u8* o = out;
        for (int r = 0; r < rows; ++r, o += pitch)
            for (int j = 0; j < times; ++j) reinterpret_cast<P*>(o)[j] = c;
    }
}

template <class P>
void repeat_pixels(u8* out, std::size_t pitch, int rows, const u16* src, int n, int k, const u32* colours) {
    switch (k) {
    case 1: return repeat_pixels<P, 1>(out, pitch, rows, src, n, k, colours);
    case 2: return repeat_pixels<P, 2>(out, pitch, rows, src, n, k, colours);
    case 3: return repeat_pixels<P, 3>(out, pitch, rows, src, n, k, colours);
    case 4: return repeat_pixels<P, 4>(out, pitch, rows, src, n, k, colours);
    default: return repeat_pixels<P, 0>(out, pitch, rows, src, n, k, colours);
    }
}

// Picture pixels are compared with the last picture, and written, in groups
// of this many.
constexpr int kGroup = 8;

// Adds target rows [y, y + h) of columns [x0, x1) to the bands, joined to
// the last band where that ends just above with the same columns.
void add_band(std::vector<ScaleRect>& bands, int x0, int x1, int y, int h) {
    if (!bands.empty()) {
        ScaleRect& b = bands.back();
        if (b.x == x0 && b.w == x1 - x0 && b.y + b.h == y) {
            b.h += h;
            return;
        }
    }
    bands.push_back(ScaleRect{x0, y, x1 - x0, h});
}

}  // namespace

void PictureScaler::write(const ScaleTarget& t, const ScaleRect& place, const u16* pixels, int width, int height,
                          int pitch_bytes, std::vector<ScaleRect>& bands) {
    bands.clear();
    if (!t.pixels || !t.colours || !pixels || width <= 0 || height <= 0 || place.w <= 0 || place.h <= 0) return;
    if (t.bytes_per_pixel != 2 && t.bytes_per_pixel != 4) return;
    const bool same_place = !last_.empty() && last_w_ == width && last_h_ == height && last_place_ == place &&
                            last_target_w_ == t.width && last_target_h_ == t.height;
    if (!same_place) last_.resize(std::size_t(width) * std::size_t(height));
    const int x0 = std::max(place.x, 0), x1 = std::min(place.x + place.w, t.width);
    const int y0 = std::max(place.y, 0), y1 = std::min(place.y + place.h, t.height);
    auto row_of = [&](int sy) {
        return reinterpret_cast<const u16*>(reinterpret_cast<const u8*>(pixels) + std::size_t(sy) * std::size_t(pitch_bytes));
    };
    const std::size_t picture_row_bytes = std::size_t(width) * 2;
    auto last_row = [&](int sy) { return &last_[std::size_t(sy) * std::size_t(width)]; };
    // Whether picture row sy equals the last picture's (at a new place none
    // does); keep_row then gives the last picture the new row (at a new
    // place all are taken at the end).
    auto row_same = [&](int sy) { return same_place && std::memcmp(row_of(sy), last_row(sy), picture_row_bytes) == 0; };
    auto keep_row = [&](int sy) {
        if (same_place) std::memcpy(last_row(sy), row_of(sy), picture_row_bytes);
    };
    const int bpp = t.bytes_per_pixel;
    auto target_at = [&](int x, int y) { return t.pixels + std::size_t(y) * std::size_t(t.pitch) + std::size_t(x) * std::size_t(bpp); };
    const int k = place.w / width;
    if (x0 < x1 && y0 < y1 && k >= 1 && place.w == width * k && place.h == height * k) {
        // A whole factor: each picture pixel becomes a k × k square. Only the
        // groups of picture pixels that changed are written; each picture
        // row sends the columns from its first changed group to its last.
        const int sx0 = (x0 - place.x) / k, sx1 = (x1 - place.x + k - 1) / k;  // picture columns shown
        const int sy0 = (y0 - place.y) / k, sy1 = (y1 - place.y + k - 1) / k;  // picture rows shown
        row_.resize((std::size_t(place.w) * std::size_t(bpp) + 3) / 4);
        for (int sy = sy0; sy < sy1; ++sy) {
            if (row_same(sy)) continue;
            const u16* src = row_of(sy);
            const u16* last = last_row(sy);
            const int ty0 = std::max(y0, place.y + sy * k), ty1 = std::min(y1, place.y + (sy + 1) * k);
            auto group_changed = [&](int at) {
                if (!same_place) return true;
                if (at + kGroup <= width) {
                    u64 now[2], was[2];
                    std::memcpy(now, src + at, sizeof now);
                    std::memcpy(was, last + at, sizeof was);
                    return ((now[0] ^ was[0]) | (now[1] ^ was[1])) != 0;
                }
                return std::memcmp(src + at, last + at, std::size_t(width - at) * 2) != 0;
            };
            int sent0 = x1, sent1 = x0;  // the target columns written in this row
            for (int g = sx0 - sx0 % kGroup; g < sx1;) {
                // A run of changed groups from g on.
                if (!group_changed(g)) {
                    g += kGroup;
                    continue;
                }
                int end = g + kGroup;
                while (end < sx1 && group_changed(end)) end += kGroup;
                const int a = std::max(g, sx0), b = std::min(end, sx1);  // picture columns of the run shown
                g = end;
                const int tx0 = std::max(x0, place.x + a * k), tx1 = std::min(x1, place.x + b * k);
                const std::size_t pitch = std::size_t(t.pitch);
                if (tx0 == place.x + a * k && tx1 == place.x + b * k) {
                    if (bpp == 4) repeat_pixels<u32>(target_at(tx0, ty0), pitch, ty1 - ty0, src + a, b - a, k, t.colours);
                    else repeat_pixels<u16>(target_at(tx0, ty0), pitch, ty1 - ty0, src + a, b - a, k, t.colours);
                } else {
                    // Cut at the target's edge: made whole aside, then the part shown.
                    u8* row = reinterpret_cast<u8*>(row_.data());
                    if (bpp == 4) repeat_pixels<u32>(row, 0, 1, src + a, b - a, k, t.colours);
                    else repeat_pixels<u16>(row, 0, 1, src + a, b - a, k, t.colours);
                    for (int ty = ty0; ty < ty1; ++ty)
                        std::memcpy(target_at(tx0, ty), row + std::size_t(tx0 - (place.x + a * k)) * std::size_t(bpp),
                                    std::size_t(tx1 - tx0) * std::size_t(bpp));
                }
                sent0 = std::min(sent0, tx0);
                sent1 = std::max(sent1, tx1);
            }
            keep_row(sy);
            if (sent0 < sent1) add_band(bands, sent0, sent1, ty0, ty1 - ty0);
        }
    } else if (x0 < x1 && y0 < y1) {
        // The picture column of each target column shown.
        std::vector<int> column(std::size_t(x1 - x0));
        for (int x = x0; x < x1; ++x) column[std::size_t(x - x0)] = int(i64(x - place.x) * width / place.w);
        colours_.resize(std::size_t(width));
        row_.resize((std::size_t(x1 - x0) * std::size_t(bpp) + 3) / 4);
        u8* const row = reinterpret_cast<u8*>(row_.data());
        const std::size_t row_bytes = std::size_t(x1 - x0) * std::size_t(bpp);
        int made = -1;         // the picture row in row_
        bool changed = false;  // whether it differs from the last picture
        for (int y = y0; y < y1; ++y) {
            const int sy = int(i64(y - place.y) * height / place.h);
            if (sy != made) {
                made = sy;
                changed = !row_same(sy);
                if (changed) {
                    keep_row(sy);
                    const u16* src = row_of(sy);
                    for (int sx = 0; sx < width; ++sx) colours_[std::size_t(sx)] = t.colours[src[sx] & 0x7FFF];
                    if (bpp == 4) fill_row<u32>(row, colours_.data(), column);
                    else fill_row<u16>(row, colours_.data(), column);
                }
            }
            if (!changed) continue;
            std::memcpy(target_at(x0, y), row, row_bytes);
            add_band(bands, x0, x1, y, 1);
        }
    }
    if (!same_place) {
        // The whole picture, rows not shown included, for the next one at
        // this place.
        for (int sy = 0; sy < height; ++sy) std::memcpy(last_row(sy), row_of(sy), picture_row_bytes);
    }
    last_w_ = width;
    last_h_ = height;
    last_place_ = place;
    last_target_w_ = t.width;
    last_target_h_ = t.height;
}

}  // namespace host
