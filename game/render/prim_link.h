// The per-primitive link routines: one slot's vertices projected with the
// current transform, the primitive dropped on a geometry error (FLAG &
// 0x66000) or when it faces away (cross product of the first three screen
// points <= 0, unless double-sided), its screen points written into the
// packet of the current buffer and the packet pushed at the head of entry
// (average depth >> depth shift). Colours are never touched.
//
// Flavours differ in what a dropped primitive leaves in the DrawContext:
//   average-keeping  the last average depth, linked or not
//   vertex-keeping   the vertex depths, linked or not (the average only when linked)
//   plain            the last average depth only when linked
// A dropped quadrilateral of the plain flavour is not projected past its
// third vertex.
#pragma once
#include "game/render/draw_context.h"

// Average-keeping.
PrimLinkRoutine prim_link_f3;
PrimLinkRoutine prim_link_ft3;
PrimLinkRoutine prim_link_f4;
PrimLinkRoutine prim_link_ft4;
// Vertex-keeping.
PrimLinkRoutine prim_link_g3;
PrimLinkRoutine prim_link_gt3;
PrimLinkRoutine prim_link_g4_fog;
PrimLinkRoutine prim_link_gt4;
// Plain.
PrimLinkRoutine prim_link_g3_relight;
PrimLinkRoutine prim_link_g4;
PrimLinkRoutine prim_link_gt3_relight;
PrimLinkRoutine prim_link_gt4_relight;
PrimLinkRoutine prim_link_ft4_relight;
// Plain, of the F3, F4 and FT3 forms, shared with the objects that draw the
// indexed layout; these also leave the last flag word (with bit 31 set for
// any of 0x7F87E000) and then the cross product of a primitive that got as
// far as the facing test in the context's work word.
PrimLinkRoutine tri_transform_link;
PrimLinkRoutine quad_transform_link;
PrimLinkRoutine tri_spaced_transform_link;

// The drop test's flag bits: depth clamped, too near, screen x or y clamped.
inline constexpr u32 kPrimDropFlags = 0x66000;
