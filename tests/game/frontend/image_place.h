#pragma once
// Where a sprite image row's top-left texel and colour table lie in video
// memory (4-bit pages: four texels a word).
#include "game/draw2d/sprite_pair.h"

namespace frontend_test {

struct ImagePlace {
    u32 x, y, w, h, clut_x, clut_y;
    bool operator==(const ImagePlace&) const = default;
};

inline ImagePlace place_of(const SpriteImage& r) {
    return {(r.tpage & 15u) * 64 + r.u / 4u, (r.tpage >> 4 & 1u) * 256 + r.v, r.width, r.height,
            (r.clut & 63u) * 16, u32(r.clut >> 6)};
}

}  // namespace frontend_test
