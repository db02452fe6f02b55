// The part blast: a 61-frame explosion pinned to a point of a moving boss
// part (big blasts with a flash and rumble, a rattle of smaller ones, a
// final big blast). Row 0 of stage 13's effect list, which is also row 1
// of its shot list. The boss spawns it with spawn_effect and sets `part`
// and `offset`; both must outlive the blast (the boss stops its blasts
// before it frees them).
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/pools/effect_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PartBlastRecord {
    EffectRecord header;
    i32 timer;
    Ptr32<const Matrix> part;         // the part's transform (geometry units)
    Ptr32<const ShortVector> offset;  // the blast point in the part's frame
};
static_assert(sizeof(PartBlastRecord) == 64 && offsetof(PartBlastRecord, timer) == 52 &&
              offsetof(PartBlastRecord, part) == 56 && offsetof(PartBlastRecord, offset) == 60);

// Stage 13's rows: effect row 0 and shot row 1.
inline constexpr u16 kPartBlastEffectRow = 0;
inline constexpr u16 kPartBlastShotRow = 1;

i32 part_blast_init(void* record);
i32 part_blast_run(void* record);
