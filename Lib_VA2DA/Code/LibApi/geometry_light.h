// Lighting and depth cueing of the geometry unit.
//
// A normal becomes three light intensities through the light matrix L, the
// light-colour matrix LC mixes them into red, green and blue with the back
// colour added, and the vertex colour is multiplied by the result; the
// depth-cued forms then blend towards the far colour by IR0 (4096 = all far
// colour). Results go to the outputs (r, g, b only) and to the colour queue
// RGB0..RGB2 with RGBC's code byte. The light operations OR their
// saturation bits into FLAG and never clear it; each form clamps its
// intermediate values its own way (see geometry_light.cpp).
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"

// Setters. A Matrix stands for its nine elements (translation ignored).
void set_light_matrix(const Matrix* m);        // L := m
void set_light_color_matrix(const Matrix* m);  // LC := m
void set_back_color(i32 r, i32 g, i32 b);      // RBK, GBK, BBK := value << 4
void set_far_color(i32 r, i32 g, i32 b);       // RFC, GFC, BFC := value << 4
// Depth-cue coefficients DQA, DQB for a fog from far / 5 to far with
// projection distance h. A degenerate fog (far - far / 5 = 0, or h = 0)
// leaves both coefficients 0.
void set_depth_cue_distance(i32 far, i32 h);

// out = L x normal >> 12 with negative components replaced by 0; touches no
// register.
void light_intensity_vector(const ShortVector* normal, LongVector* out);

void light_normal_color(const ShortVector* normal, const ColorVector* color, ColorVector* out);
void light_normals_color3(const ShortVector* n0, const ShortVector* n1, const ShortVector* n2,
                          const ColorVector* color, ColorVector* out0, ColorVector* out1, ColorVector* out2);
void light_normal_color_depth_cue(const ShortVector* normal, const ColorVector* color, u16 factor, ColorVector* out);
void light_normals_color3_depth_cue(const ShortVector* n0, const ShortVector* n1, const ShortVector* n2,
                                    const ColorVector* color, u16 factor, ColorVector* out0, ColorVector* out1,
                                    ColorVector* out2);
// The light stage skipped: the intensity vector's low 16 bits go to IR1..IR3.
void light_intensity_color(const LongVector* intensity, const ColorVector* color, ColorVector* out);
void light_intensity_color_depth_cue(const LongVector* intensity, const ColorVector* color, u16 factor,
                                     ColorVector* out);
