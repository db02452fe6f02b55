// Faded drawing: a model appears or dissolves primitive by primitive as a
// plane sweeps through it in depth.
//
// Each primitive's fade value, kept in its centroid record (centroid.h), is
// ((z + 2048) << 5) - offset, z the depth of its transformed centroid:
//   below 0         hidden (lit kinds: 0 or below): not drawn;
//   0 .. 65535      glowing: drawn additively, brightness growing with it;
//   65536 and more  normal: its own colour and transparency bits.
// A non-zero flag turns the glowing band off (glowing primitives draw
// normally). Only kinds 4 and 10 (lit) and 18 and 22 (unlit) have fade
// handlers (g_model_draw_tables); groups of other kinds are stepped over.
// Colours go into the packet of the current buffer only.
#pragma once
#include "game/render/centroid.h"
#include "game/render/draw_context.h"

// Fade values and crossings with the geometry unit's current transform. A
// record whose value passed 65536 (either way) since the last call has
// state 1 and the transformed x, y >> 5 as its crossing; state 0 otherwise;
// a fresh record (state 2) reports no crossing and becomes 0.
void point_list_project(CentroidList* list, i32 offset);
// Builds a missing buffer first; nothing when that fails or the list was
// not built from an instance of this buffer's group count.
void model_draw_faded(ModelInstance* instance, CentroidList* list, i32 flag);

FadeKindHandler model_fade_kind4;
FadeKindHandler model_fade_kind10;
FadeGroupHandler group_draw_faded_ft3;
FadeGroupHandler group_draw_faded_ft4;
FadeColourHandler fade_colour_ft3;
FadeColourHandler fade_colour_ft4;
// The colour of a lit kind's packet by its centroid record's fade value.
void fade_colour_lit(u32* packet, const CentroidRecord* centroid, i32 flag);
