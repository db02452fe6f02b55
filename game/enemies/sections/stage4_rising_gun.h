// Stage 4's rising guns: five emplacements hidden below the ground of the
// section. After a per-gun delay each rises out of its pit, raises its gun,
// turns the turret toward player 1 and fires aimed volleys while it is in
// the upper part of the screen; a destroyed gun bursts and leaves a wreck.
// Variant 3 never rises (only its pit is drawn); at encroachment tier 0 the
// spawner keeps variant 1 down too (parameter 17). Guns whose parameter's
// low byte is below 16, variant 3 included, count on the gauge.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/section_burst.h"
#include "game/play/motion/steering.h"

inline constexpr u16 kRisingGunSpawnerRow = 36, kRisingGunRow = 37;
inline constexpr u32 kRisingGunWeight = 0x18000;

// The draw lists: model indexes, -1 for none.
enum RisingGunList : u8 { kGunHidden, kGunLowered, kGunRaised, kGunWreck, kGunListCount };

struct RisingGunRecord {
    EnemyRecord header;
    i32 draw_bias;
    ModelInstance models[6];  // pit, body, turret, raised body, raised turret, wreck
    LockTarget target;        // source: turret_point (world)
    u8 target_active;
    u8 seen;
    u8 burst_active;
    u8 list;                  // RisingGunList
    i32 turret_point[3];      // world units
    u16 pitch;                // about x
    u16 turret_y;             // stays 0
    AngleApproach yaw;
    i16 flash_state;
    SectionBurst burst;
    i16 state_countdown;
    i16 shot_countdown;
    u16 aim_mode;             // 0 the charge just shown, 1 hold the aim, 2 follow player 1
    u16 aim_result;           // approach_angle's: 0 on the target
    ObjectHandle charge;      // the charge glow; slot -1 when none
    u8 reserved[16];
};
static_assert(offsetof(RisingGunRecord, models) == 52 && offsetof(RisingGunRecord, target) == 148 &&
              offsetof(RisingGunRecord, turret_point) == 188 && offsetof(RisingGunRecord, yaw) == 204 &&
              offsetof(RisingGunRecord, burst) == 214 && offsetof(RisingGunRecord, charge) == 228 &&
              sizeof(RisingGunRecord) == 248);

i32 stage4_rising_gun_spawner(void* record);
i32 stage4_rising_gun_init(void* record);
i32 stage4_rising_gun_passive(void* record);
i32 stage4_rising_gun_wait(void* record);
i32 stage4_rising_gun_rise(void* record);
i32 stage4_rising_gun_raise(void* record);
i32 stage4_rising_gun_combat(void* record);
i32 stage4_rising_gun_dying(void* record);
// Installs the end that frees the six instances, returns 0.
i32 stage4_rising_gun_end(void* record);

void stage4_rising_gun_turret_point(RisingGunRecord* g);
void stage4_rising_gun_aim_fire(RisingGunRecord* g);
void stage4_rising_gun_draw(RisingGunRecord* g);
void stage4_rising_gun_draw_base(RisingGunRecord* g);
void stage4_rising_gun_dust(RisingGunRecord* g);
void stage4_rising_gun_damage(RisingGunRecord* g);
void stage4_rising_gun_burst(RisingGunRecord* g);

// The rise profile (60 steps, 53,760 in all) and the pitch profile (30
// steps, 14,503), both applied from the last entry to the first.
extern const u16 g_rising_gun_rise[60];
extern const i16 g_rising_gun_pitch[30];

extern const std::array<EnemyKindRows, 2> g_stage4_rising_gun_rows;
