// Stage 4's tilting hatches: two large lockable hatches of the section that
// must have been in view for 180 drawn frames before they can be destroyed.
// A destroyed hatch throws sparks, tilts over by a quarter turn while its
// lid stays level at the hinge, belches debris and then stays drawn in its
// open form until it leaves the view.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/section_burst.h"

inline constexpr u16 kTiltHatchSpawnerRow = 40, kTiltHatchRow = 41;

struct TiltHatchRecord {
    EnemyRecord header;
    i32 draw_bias;
    ModelInstance models[3];  // closed body, lid, open body
    LockTarget target;        // source: target_point (world)
    u8 target_active;
    u8 seen;
    u8 burst_active;
    u8 pad;
    SectionBurst burst;
    i16 flash_state;
    i32 target_point[3];      // position + the hinge offset
    u16 lid_angles[3];        // x, y, z
    u16 pad2;
    i32 tilt_speed;           // 16.16
    Ptr32<ModelInstance> body;  // the body drawn: closed, later open
    i16 visible_countdown;    // drawn frames still needed before it can die
    u8 reserved[14];
};
static_assert(offsetof(TiltHatchRecord, models) == 52 && offsetof(TiltHatchRecord, target) == 100 &&
              offsetof(TiltHatchRecord, burst) == 140 && offsetof(TiltHatchRecord, target_point) == 148 &&
              offsetof(TiltHatchRecord, tilt_speed) == 168 && sizeof(TiltHatchRecord) == 192);

i32 stage4_tilt_hatch_spawner(void* record);
i32 stage4_tilt_hatch_init(void* record);
i32 stage4_tilt_hatch_run(void* record);
i32 stage4_tilt_hatch_opening(void* record);
i32 stage4_tilt_hatch_open(void* record);
i32 stage4_tilt_hatch_idle(void* record);
// Installs object_end_free_models3_after_word, returns 0.
i32 stage4_tilt_hatch_end(void* record);

void stage4_tilt_hatch_damage(TiltHatchRecord* h);
void stage4_tilt_hatch_draw(TiltHatchRecord* h);
void stage4_tilt_hatch_tilt(TiltHatchRecord* h);
void stage4_tilt_hatch_sparks(TiltHatchRecord* h);
void stage4_tilt_hatch_debris(TiltHatchRecord* h);
void target_update_if_active_100(TiltHatchRecord* h);

extern const std::array<EnemyKindRows, 2> g_stage4_tilt_hatch_rows;
