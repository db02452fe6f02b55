// The geometry unit's lighting operations on packet colour words: the lit
// r, g, b with byte 3 of the input word (the packet's code byte in a
// primitive's first colour word).
#pragma once
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_light.h"

inline ColorVector colour_of_word(u32 w) {
    ColorVector c;
    std::memcpy(&c, &w, 4);
    return c;
}

inline u32 word_of_colour(ColorVector out, u32 input) {
    return u32(out.r) | u32(out.g) << 8 | u32(out.b) << 16 | (input & 0xFF000000u);
}

inline u32 lit_word(const ShortVector* normal, u32 colour) {
    const ColorVector in = colour_of_word(colour);
    ColorVector out;
    light_normal_color(normal, &in, &out);
    return word_of_colour(out, colour);
}

inline u32 lit_cued_word(const ShortVector* normal, u32 colour, u16 factor) {
    const ColorVector in = colour_of_word(colour);
    ColorVector out;
    light_normal_color_depth_cue(normal, &in, factor, &out);
    return word_of_colour(out, colour);
}

inline void lit3_words(const ShortVector* n0, const ShortVector* n1, const ShortVector* n2, u32 colour, u32 out[3]) {
    const ColorVector in = colour_of_word(colour);
    ColorVector c[3];
    light_normals_color3(n0, n1, n2, &in, &c[0], &c[1], &c[2]);
    for (int j = 0; j < 3; ++j) out[j] = word_of_colour(c[j], colour);
}
