// The model sort family: bulk projection of pre-built polygon records into
// their packets, with culling, linked into an ordering table by depth.
//
// A block is a u32 word whose low 16 bits are the record count n, followed
// by n records of one kind. A record holds the packet for buffer 0, the
// packet for buffer 1 (same kind, S bytes each) and then the polygon's three
// or four ShortVector vertices:
//
//   kind  S   record  xy offsets in the packet
//   F3    20  64      8, 12, 16
//   G3    28  80      8, 16, 24
//   FT3   32  88      8, 16, 24
//   GT3   40  104     8, 20, 32
//   F4    24  80      8, 12, 16, 20
//   G4    36  104     8, 16, 24, 32
//   FT4   40  112     8, 16, 24, 32
//   GT4   52  136     8, 20, 32, 44
//
// Per record: the vertices are projected through the current matrix into
// the selected packet's xy fields (project_three / project_four); a record
// with any flag bit of 0x26000 (too near, or off the -1024..1023 range) is
// skipped; the back-face test (below) may drop it; the survivor is linked at
// entry d >> (14 - shift) of the table, d being the depth / 4 of the last
// vertex projected. Nothing happens while g_frame_skip is non-zero.
//
// Culling styles:
//   sort_model_<kind>          stored winding, survives when normal_clip > 0
//   sort_model_<kind>_both     no back-face test
//   sort_model_<kind>_reverse  projected in the order 0, 2, 1 (quads 0, 3, 2, 1),
//                              survives when normal_clip of xy 0, 2, 1
//                              (quads 0, 3, 2) is >= 0
// The table has 2^shift PacketTag entries; buffer 0 or 1 selects the packet.
// The four trailing words do not change the result. Records and tables must
// live in 32-bit-addressable memory (they are linked by address).
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

// (block, ordering table, shift, buffer index, four words that are not used)
using ModelSortFn = void(void* block, PacketTag* ot, i32 shift, i32 buffer, u32, u32, u32, u32);
ModelSortFn sort_model_f3, sort_model_f3_both, sort_model_f3_reverse;
ModelSortFn sort_model_g3, sort_model_g3_both, sort_model_g3_reverse;
ModelSortFn sort_model_ft3, sort_model_ft3_both, sort_model_ft3_reverse;
ModelSortFn sort_model_gt3, sort_model_gt3_both, sort_model_gt3_reverse;
ModelSortFn sort_model_f4, sort_model_f4_both, sort_model_f4_reverse;
ModelSortFn sort_model_g4, sort_model_g4_both, sort_model_g4_reverse;
ModelSortFn sort_model_ft4, sort_model_ft4_both, sort_model_ft4_reverse;
ModelSortFn sort_model_gt4, sort_model_gt4_both, sort_model_gt4_reverse;

// As sort_model_g3_both, but also on skipped frames.
void sort_model_g3_unskipped(void* block, PacketTag* ot, i32 shift, i32 buffer);

// The family's empty entry points: they return at once. The indexed group
// handlers of the kinds F3, G3, GT3, G4 and GT4 call this one, so those
// groups draw nothing on that path.
void sort_model_stub();
