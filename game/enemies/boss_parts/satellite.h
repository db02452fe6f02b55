// Stage 19's satellite units: row 1 of the stage's enemy list. The stage-19
// boss spawns six at once, one per command slot, and steers each through
// its slot: a unit stays hidden, emerges from its boss part, swings and
// spins on it, leaves it to fly formations, aims and fires, spins on its
// own, or explodes. It morphs smoothly between three shapes (the base, plus
// and minus forms); unit 0 also fades its palette with the morph and hands
// it to the boss. Each unit is a lock-on target with its own life; killed,
// it explodes in a ring of blasts and stays gone.
//
// The boss spawns the type six times, writes `slot` into each new record
// before its first run and then drives the unit only through the slot.
// Units never free their records: the stage's end does. A unit whose models
// or buffers cannot be made frees its record in its first run: the boss
// sees that through its handle (the slot's `unit` pointer is then stale).
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/enemy_kind.h"
#include "game/play/pools/effect_pool.h"
#include "host/ptr32.h"

inline constexpr i32 kSatelliteFile = 105;
inline constexpr i32 kSatelliteBaseEntry = 6518;
inline constexpr i32 kSatellitePlusEntry = 7006;
inline constexpr i32 kSatelliteMinusEntry = 7692;
inline constexpr i32 kSatellitePlusMorphEntry = 7494;
inline constexpr i32 kSatelliteMinusMorphEntry = 8180;
inline constexpr u16 kSatelliteRow = 1;
inline constexpr u32 kSatelliteUnitScore = 800;
inline constexpr i32 kSatelliteUnits = 6;
// The attached effects of modes 4 and 8: the stage's effect row 3.
inline constexpr u16 kSatelliteRayEffectRow = 3;

enum SatelliteMode : u8 {
    kSatHidden = 0,
    kSatEmerge = 1,
    kSatSwingOut = 2,
    kSatSwingIn = 3,
    kSatLeaveAttack = 4,
    kSatGone = 5,
    kSatPark = 6,
    kSatFormation = 7,
    kSatSpinOut = 8,
    kSatAimFire = 9,
    kSatAim = 10,
    kSatSpin = 11,
    kSatBlowUp = 12,
    kSatDestroyed = 13,
    kSatModeCount = 14,
};

// The boss's command slot of one unit (128 bytes, the boss's memory).
struct SatelliteSlot {
    u8 command;                    // SatelliteMode; the unit writes 11 (end of mode 8) and 5 (exploded)
    i8 unit_index;                 // 0..5
    u8 active;                     // written by the unit: 1 while out and vulnerable
    u8 pad0;
    Ptr32<const Matrix> parent;    // the boss part it docks on
    Ptr32<u16> palette;            // 16 colours unit 0 writes for the boss
    Matrix local;                  // its placement on `parent` while docked
    Ptr32<const i32> rotation_source;  // the unit's own rotation
    u8 shake;                      // nonzero: jitter and flash this frame; cleared by the unit
    i8 formation_row;              // 0..4 of its formation group (mode 7)
    u8 mirror;                     // nonzero: mode 7 mirrors the formation's x
    u8 pad1;
    Ptr32<EnemyRecord> unit;       // the boss's pointer to the unit
    u8 spare[72];
};
static_assert(offsetof(SatelliteSlot, parent) == 4 && offsetof(SatelliteSlot, local) == 12 &&
              offsetof(SatelliteSlot, rotation_source) == 44 && offsetof(SatelliteSlot, shake) == 48 &&
              offsetof(SatelliteSlot, unit) == 52 && sizeof(SatelliteSlot) == 128);

// What the boss's objects read of a unit while its slot is active: the
// unit's frame (to and back) and its extent there.
struct SatelliteBox {
    Matrix to_unit;
    Matrix back;
    i16 x0, y0, x1, y1;
};
static_assert(sizeof(SatelliteBox) == 72);

// An eased value: {value, velocity, spare, target}.
struct SatelliteEase {
    i32 value, velocity, spare, target;
};

struct SatelliteUnitRecord {
    EnemyRecord header;
    ModelInstance form_a, form_b, form_c;  // base, plus and minus forms
    ModelInstance morph_model;             // the base form in the indexed layout
    Matrix transform;
    Matrix box_transform;
    Ptr32<SatelliteSlot> slot;             // written by the boss before the first run
    u8 settled, lockable, box_active, pad0;
    i16 spin_angle;                        // about x, 4,096 per turn
    i16 pad1;
    i32 timer;
    Ptr32<ShortVector> vertices[2];        // morph blocks, one pair per packet buffer
    Ptr32<ShortVector> normals[2];
    i16 morph_angle;                       // -4,096 minus form, 0 base, 4,096 plus form
    i16 morph_step, morph_prev, morph_prev2, morph_dir, morph_limit;
    i16 current_mode;                      // -1 before the first command
    i16 spin_speed;
    // Docked modes: local offset x 256; free modes: world position x 256
    // (geometry units = value / 8,192); scale x 256; rotation about z,
    // 4,096 x 256 per turn (its spare word: the rotation speed).
    SatelliteEase x, y, scale, rotation;
    Ptr32<u8> effect_stop[2];              // the attached effects' stop bytes
    u8 own_stop[2];                        // the effects' done bytes (1: none running)
    u8 pad2[2];
    LockTarget target;
    CollisionShape box;
    LongVector target_position;            // world units
    i32 life;
    SatelliteBox box_out;
    u8 hit_now, hit_before;
    u8 flash_state[2];
    u8 unused[8];
};
static_assert(offsetof(SatelliteUnitRecord, form_a) == 48 && offsetof(SatelliteUnitRecord, transform) == 112 &&
              offsetof(SatelliteUnitRecord, slot) == 176 && offsetof(SatelliteUnitRecord, timer) == 188 &&
              offsetof(SatelliteUnitRecord, vertices) == 192 && offsetof(SatelliteUnitRecord, morph_angle) == 208 &&
              offsetof(SatelliteUnitRecord, current_mode) == 220 && offsetof(SatelliteUnitRecord, x) == 224 &&
              offsetof(SatelliteUnitRecord, rotation) == 272 && offsetof(SatelliteUnitRecord, target) == 300 &&
              offsetof(SatelliteUnitRecord, box) == 336 && offsetof(SatelliteUnitRecord, life) == 380 &&
              offsetof(SatelliteUnitRecord, box_out) == 384 && sizeof(SatelliteUnitRecord) == 468);

// The fields of an attached effect's record that the unit fills (the
// effect itself is the boss's): after the header, the unit's position and
// rotation to follow, the unit's done byte (set by the effect when it
// cannot start), the angle offset and the effect's own stop byte.
struct SatelliteRayLink {
    EffectRecord header;
    Ptr32<const LongVector> position;
    Ptr32<const i32> angle;
    Ptr32<u8> done;
    u16 offset;
    u8 stop;
    u8 pad;
};
static_assert(offsetof(SatelliteRayLink, position) == 52 && sizeof(SatelliteRayLink) == 68);

i32 satellite_init(void* record);
// Follows the slot's command: 1 when a mode's init state was installed.
i32 satellite_change_mode(SatelliteUnitRecord* unit);
i32 satellite_explode(void* record);
// The init and run state of a mode (modes 12 and 13 have no run state).
ObjectState* satellite_mode_init(i32 mode);
ObjectState* satellite_mode_run(i32 mode);
// The plus or minus table's weight at a morph angle.
i32 satellite_morph_weight(i32 angle);

// Units never free their models and morph buffers: the stage reset frees
// those of every unit still in the enemy pool (and ends the units).
void satellites_release();
bool is_satellite_state(ObjectState* state);

// The stage-19 row (weight 0).
inline constexpr EnemyKindRows kSatelliteKindRow{kStage19, kSatelliteRow, satellite_init, sizeof(SatelliteUnitRecord),
                                                 0, nullptr, 0};
extern const std::array<EnemyKindRows, 1> g_satellite_rows;
