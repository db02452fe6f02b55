// The hopping gun pod: a tough pod (two locks' worth of hit points) that
// hops about the upper part of the screen on decelerating parabolas while
// tumbling, hovers 90 frames between hops firing a fan at player 1, and
// after its last hop drops out through the bottom of the screen. A step
// script drives it: setup, hop (which alternates with the hover on its
// own), a wait of 61 frames, end. Copies in stages 2, 4, 5 and 6.
//
// Pod spawn parameter: bit 4 the alternative shot, bits 28-31 the item.
// Generator spawn parameter: bits 16-26 a duration D (frames): then up to
// 16 pods, one every rank_lerp (60, 24) + 1 frames, until D has passed;
// with D = 0 bits 0-3 are the count and bits 8-15 the frames between pods
// less one. Bit 4 goes to every pod, bits 28-31 to the first.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/script_kinds.h"
#include "game/enemies/kit/step_script_words.h"

enum HopCopy { kHopStage2, kHopStage4, kHopStage5, kHopStage6, kHopCopyCount };
struct HopRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
    u16 clut;          // the flash CLUT
    u16 carrier_clut;  // worn and flashed by an item carrier
};
inline constexpr HopRow kHopRows[] = {
    {.stage = kStage2, .enemy_row = 39, .model_file = 115, .clut = 0x4234, .carrier_clut = 0x42B4},
    {.stage = kStage4, .enemy_row = 44, .model_file = 152, .clut = 0x4234, .carrier_clut = 0x42B4},
    {.stage = kStage5, .enemy_row = 29, .model_file = 173, .clut = 0x4233, .carrier_clut = 0x42B3},
    {.stage = kStage6, .enemy_row = 44, .model_file = 194, .clut = 0x4234, .carrier_clut = 0x42B4},
};
static_assert(std::size(kHopRows) == kHopCopyCount);

inline constexpr i32 kHopHitPoints = 1024;
inline constexpr u32 kHopAltShot = 0x10;

// HopPodRecord::flags.
inline constexpr u32 kHopAlive = 1;       // the script has started
inline constexpr u32 kHopLockKill = 2;    // destroyed through the lock-on record

// The hop's parabola per axis (x, y) and the tumble.
struct HopLocals {
    i32 accel[2], speed[2], at[2];  // at: the position << 8
    i16 frames;
    i16 spin_y, spin_z;
};
struct HoverLocals {
    i16 frames;
    i16 spin_y, spin_z;
    i16 spin_accel_y, spin_accel_z;
    u16 aim;
    i16 shots_left, shot_timer, pause;
    u8 narrow;
};
struct HopScript {
    StepScriptCursor cursor;
    union {
        HopLocals hop;
        HoverLocals hover;
        i32 wait;  // script_step_wait's count
    };
};
static_assert(sizeof(HopScript) == 44);

struct HopPodRecord {
    EnemyRecord header;
    ModelInstance model;   // object 0
    CollisionShape shape;  // sphere of 3,200 on the position
    LockTarget target;     // 1,024 hit points, radius 16; its screen point is the pod's
    u32 flags;             // kHop*
    i16 flash_state;
    u16 frames;
    u16 explosion_frames;
    u8 hops, hop_limit;
    HopScript script;
    u8 copy;  // HopCopy
    u8 unused[7];
};
static_assert(offsetof(HopPodRecord, model) == 48 && offsetof(HopPodRecord, target) == 96 &&
              offsetof(HopPodRecord, script) == 144 && sizeof(HopPodRecord) == 196);

struct HopGeneratorRecord {
    EnemyRecord header;
    i16 timer;
    u16 frames_left;
    u16 released;
    u16 remaining;
    u16 random;  // drawn at the start; nothing reads it
    u16 mode;    // 0: by duration, 1: by count
};
static_assert(sizeof(HopGeneratorRecord) == 60);

i32 hop_pod_init(void* record, HopCopy copy);
i32 hop_generator_init(void* record, HopCopy copy);

// States and steps, shared by all copies.
i32 hop_generator_run(void* record);
i32 hop_pod_run(void* record);
void hop_pod_draw(HopPodRecord* p);
i32 hop_step_setup(StepScriptCursor* cursor, void* record);
i32 hop_step_hop(StepScriptCursor* cursor, void* record);
i32 hop_step_pause(StepScriptCursor* cursor, void* record);
i32 hop_step_hover(StepScriptCursor* cursor, void* record);

// Its tail (script_kinds.h).
ScriptKindParts hop_pod_parts(HopPodRecord& p);
inline constexpr ScriptKindTail<HopPodRecord> kHopTail{.parts = hop_pod_parts, .base_score = 500,
                                                      .bounds = {-192, 192, -160, 160},
                                                      .free = object_end_free_models1};

extern const std::array<EnemyKindRows, kHopCopyCount> g_hop_pod_rows;
