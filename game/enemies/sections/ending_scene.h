// The two animated models of the ending scene (stage id 10), rows 0 and 1
// of its enemy list, spawned by the scene's script right after it resets
// g_stage_clock to 0. Both follow keyframe tracks at the clock, take no
// hits and end once their tracks are over:
// - the craft lifts off from frame 420, lights two exhaust flames at
//   frame 720 (only when the clock meets 720 exactly) and accelerates
//   away; it ends after frame 900;
// - the cradle (a body, two arms and two forearms) rises with the craft
//   until frame 720 while its arms swing open between frames 690 and 720;
//   the limbs then keep their frame-720 pose while the body rises on, and
//   it ends after frame 820. The limbs' x is the negated track value.
// Models come from "end2/scr10.bin" (resource 33).
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/enemy_kind.h"
#include "game/play/motion/motion.h"
#include "game/play/pools/object_pool.h"
#include "host/ptr32.h"

inline constexpr i32 kEndingSceneFile = 33;  // end2/scr10.bin
inline constexpr u16 kEndingCraftRow = 0;
inline constexpr u16 kEndingArmsRow = 1;
inline constexpr u16 kEndingCraftEntries[2] = {9930, 9510};
inline constexpr u16 kEndingArmsEntries[5] = {12170, 9206, 9358, 8550, 7894};
inline constexpr i32 kEndingExhaustFrame = 720;
inline constexpr u16 kEndingExhaustStrength = 96;
// The exhaust points of the craft (model units).
inline constexpr i32 kEndingExhaustPoints[2][3] = {{-208, -416, 72}, {208, -416, 72}};

// The tracks: the craft's, the cradle body's and its four limbs' (arms 0
// and 1, then the forearms carried by arm 0 and arm 1).
const SplineTrack* ending_craft_track();
const SplineTrack* ending_body_track();
const SplineTrack* ending_limb_track(u32 limb);

// A draw list: byte indexes of the record's instances, ended by a negative
// byte; the record keeps a pointer to a table whose first word points to it.
using EndingDrawTable = Ptr32<const i8>;

struct EndingCraftRecord {
    EnemyRecord header;
    ModelInstance models[2];
    ObjectHandle exhaust[2];   // slot -1: none
    i32 bias;
    Ptr32<const SplineTrack> track;
    u16 unused;
    u16 end_frame;
    Ptr32<const EndingDrawTable> draw_list;
};
static_assert(sizeof(EndingCraftRecord) == 104 && offsetof(EndingCraftRecord, models) == 48);

struct LimbTransform {
    i32 position[3];
    i16 angles[3];
    u16 pad;
    Ptr32<const SplineTrack> track;
    u16 unused;
    u16 end_frame;
};
static_assert(sizeof(LimbTransform) == 28);

struct EndingArmsRecord {
    EnemyRecord header;
    ModelInstance models[5];
    LimbTransform limbs[4];
    Ptr32<const SplineTrack> track;
    i32 bias;
    u16 unused;
    u16 end_frame;
    Ptr32<const EndingDrawTable> draw_list;
};
static_assert(sizeof(EndingArmsRecord) == 256 && offsetof(EndingArmsRecord, models) == 48);

i32 ending_craft_init(void* record);
i32 ending_craft_run(void* record);
i32 ending_arms_init(void* record);
i32 ending_arms_run(void* record);

extern const std::array<EnemyKindRows, 1> g_ending_craft_rows;
extern const std::array<EnemyKindRows, 1> g_ending_arms_rows;
