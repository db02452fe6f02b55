/*
 * Runs stage 5's twin turrets and the dock frames that belong to them. A turret spawns its docks
 * and keeps handles to them, and each dock spawns its fighters and carries them along. The turret
 * waits, then aims and fires until it is destroyed, bursts head first and base second, and frees
 * its models. It steers the docks through two flags: may_leave when its wait ends, and release
 * when its base has burst, which makes them explode too. Draw cursors step through lists of parts,
 * so destroyed parts vanish without a change to the model arrays.
 */
#include "game/enemies/sections/stage5_turret.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kinds/enemy_seeker_pod.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/section_parts.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/render/visibility.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"

namespace {

// ---- The turret's tables ----

struct TurretVariant {
    i32 position[3];
    i16 models[3];    // gun head, base, third part
    // The turret record has two dock handles, so a row may name at most two layouts before its -1.
    // Across the three rows each of the four layouts is used once.
    i8 docks[3];      // the docks' layouts, -1 ends the list
    SectionBurstRow base_burst[9];
};
// The rows differ only in their offsets, which are in model units of 32 world units.
constexpr SectionBurstRow base_row(i16 x, i16 y, i16 z) { return {x, y, z, 8192, 0, 512}; }
constexpr TurretVariant kTurrets[kTwinTurretVariants] = {
    {{0, 281600, -230400}, {8491, 2, 478}, {0, 3, -1},
     {base_row(-937, -280, 864), base_row(-469, -280, 864), base_row(-937, -1120, 864), base_row(-469, -1120, 864),
      base_row(0, -280, 864), base_row(889, 0, 864), base_row(444, 0, 864), base_row(0, 0, -722),
      base_row(0, 0, -361)}},
    {{-30720, 345600, -230400}, {8491, 3029, 3701}, {1, -1, -1},
     {base_row(-1440, 0, 864), base_row(-720, 0, 864), base_row(-1440, -1241, 864), base_row(-720, -1241, 864),
      base_row(0, -311, 864), base_row(893, 0, 864), base_row(446, 0, 864), base_row(0, -621, -720),
      base_row(0, -621, -360)}},
    {{-61440, 409600, -230400}, {8491, 5537, 6081}, {2, -1, -1},
     {base_row(-960, 0, 864), base_row(-480, 0, 864), base_row(-960, -1200, 864), base_row(-480, -1200, 864),
      base_row(0, -300, 864), base_row(889, 0, 864), base_row(444, 0, 864), base_row(0, -600, -722),
      base_row(0, -600, -361)}},
};

// The draw lists, one after the other: intact (base, then head), the base
// once the head is gone, nothing once the base is gone.
constexpr i8 kTurretLists[] = {1, 0, -1, 1, -1, -1};
constexpr i32 kHeadPart = 0;
// World units: 39,680 is 1,240 model units along the object's own z axis.
constexpr i32 kPivotOffset[3] = {0, 0, 39680};
enum TurretGlow { kGlowA, kGlowB };
// Muzzles in the head's frame (world units), by glow.
constexpr i32 kMuzzles[2][3] = {{-4736, -12544, 1280}, {4736, -12544, 1280}};
constexpr u8 kGlowStyle = 5;
constexpr i16 kTurretBox[6] = {-1440, 893, -1241, 1120, -1443, 1152};
constexpr u32 kTurretFlashPairs[] = {clut_pair(0x4c33, 0x4c73), 0};
constexpr i8 kTurretFlashParts[] = {kHeadPart, -1};
constexpr u32 kTurretScore = 100;

constexpr SectionBurstRow kHeadBurstRows[3] = {
    {0, 0, 0, 6144, 0, 384}, {0, 0, -109, 6144, 0, 384}, {0, 0, 80, 6144, 0, 384}};
constexpr BurstStyle kHeadBurst{.rows = kHeadBurstRows, .row_count = 3, .z_sign = 1, .z_bias = -127,
                                .scale_mask = 0x3ff, .radius = 0, .id_marked = kBurstBlast,
                                .id_plain = kBurstBlastQuiet, .every_count = false, .end_frame = 30,
                                .smoke = nullptr};
// The rows live in the variant table, so each turret needs its own style; the head burst is the
// same for all three and needs only one.
constexpr BurstStyle base_burst(i32 v) {
    return {.rows = kTurrets[v].base_burst, .row_count = 9, .z_sign = 1, .z_bias = -127, .scale_mask = 0x3ff,
            .radius = 0, .id_marked = kBurstBlast, .id_plain = kBurstBlastQuiet, .every_count = true,
            .end_frame = 30, .smoke = nullptr};
}
constexpr BurstStyle kBaseBursts[kTwinTurretVariants] = {base_burst(0), base_burst(1), base_burst(2)};

// The final flash: its colour by the burst angle.
constexpr u32 kFlashColours[16] = {0x585040, 0x605848, 0x686050, 0x706858, 0x707058, 0x787060, 0x484030, 0x504038,
                                   0x584840, 0x605048, 0x685850, 0x706058, 0x806868, 0x586078, 0x606070, 0x706870};
constexpr SmokeLook kFinalFlash{kFlashColours, 15, u16(-8), 0x4000, 0x1000};
constexpr BurstFinal kBaseFinal{{0, 0, 0}, 0x6000, -64, 144, 12};

// ---- The dock frame's tables ----

struct DockLayout {
    // Models and parts run in step: model k is drawn at position k, and entries from part_count on
    // are not used.
    i16 part_count;
    i16 models[7];
    i32 parts[7][3];
    // Model units around the middle of parts 0 and 1. In layout 0 that middle has y (284160 +
    // 312320) / 2 = 298240, so part 0 lies at -14080 / 32 = -440.
    i16 box[6];
    SectionBurstRow burst[8];  // parity 0, then parity 1
};
constexpr SectionBurstRow dock_row(i16 x, i16 z) { return {x, 0, z, 8192, -32, 512}; }
constexpr DockLayout kDocks[kDockLayouts] = {
    {5,
     {947, 1391, 8131, 8195, 8195},
     {{51200, 284160, -212480}, {51200, 312320, -212480}, {52480, 295680, -207360}, {32000, 298240, -207360},
      {72960, 298240, -207360}},
     {-1081, 1120, -758, 560, -336, 249},
     {dock_row(0, 120), dock_row(-480, 120), dock_row(560, 120), dock_row(1120, 120), dock_row(0, 120),
      dock_row(-520, 120), dock_row(560, 120), dock_row(1120, 120)}},
    {7,
     {4229, 4841, 8131, 8131, 8195, 8195, 8131},
     {{28160, 348160, -212480}, {33280, 373760, -212480}, {21760, 359680, -207360}, {62720, 359680, -207360},
      {1280, 362240, -207360}, {42240, 362240, -207360}, {-62720, 328960, -207360}},
     {-1527, 1468, -640, 640, -355, 328},
     {dock_row(0, 120), dock_row(-600, 120), dock_row(720, 120), dock_row(1440, 120), dock_row(0, 120),
      dock_row(-720, 120), dock_row(680, 120), dock_row(1360, 120)}},
    {7,
     {6533, 7323, 8131, 8131, 8131, 8195, 8195},
     {{10240, 412160, -212480}, {11520, 440320, -212480}, {-8960, 423680, -207360}, {32000, 423680, -207360},
      {-29440, 426240, -207360}, {11520, 426240, -207360}, {52480, 426240, -207360}},
     {-1720, 1840, -720, 758, -347, 290},
     {dock_row(0, 240), dock_row(-800, 240), dock_row(920, 240), dock_row(1840, 240), dock_row(0, 240),
      dock_row(-860, 240), dock_row(820, 240), dock_row(1640, 240)}},
    {5,
     {1919, 2475, 8131, 8131, 8195},
     {{-52480, 250880, -212480}, {-52480, 281600, -212480}, {-72960, 264960, -207360}, {-32000, 264960, -207360},
      {-52480, 267520, -207360}},
     {-1111, 1080, -782, 770, -267, 260},
     {dock_row(0, 120), dock_row(-540, 120), dock_row(540, 120), dock_row(-1080, 120), dock_row(0, 120),
      dock_row(-540, 120), dock_row(500, 120), dock_row(-1080, 120)}},
};
// A row_count of 4 covers one half of the eight rows; parity_step goes with the two halves, and
// dock_frame_burst switches the origin between parts 0 and 1 by the same frame parity.
constexpr BurstStyle dock_burst(i32 layout) {
    return {.rows = kDocks[layout].burst, .row_count = 4, .z_sign = 1, .z_bias = -127, .scale_mask = 0x3ff,
            .radius = 0, .id_marked = kBurstBlast, .id_plain = kBurstBlastQuiet, .every_count = true,
            .end_frame = 30, .smoke = nullptr, .flame_style = 0, .parity_step = true};
}
constexpr BurstStyle kDockBursts[kDockLayouts] = {dock_burst(0), dock_burst(1), dock_burst(2), dock_burst(3)};
// The draw lists: every part, then nothing.
constexpr i8 kDockLists[2][9] = {{0, 1, 2, 3, 4, -1, -1}, {0, 1, 2, 3, 4, 5, 6, -1, -1}};

TwinTurretRecord& turret(void* record) { return *static_cast<TwinTurretRecord*>(record); }
DockFrameRecord& dock(void* record) { return *static_cast<DockFrameRecord*>(record); }
LongVector* velocity_of(EnemyRecord& e) { return reinterpret_cast<LongVector*>(e.velocity); }
LongVector vec(const i32 v[3]) { return {v[0], v[1], v[2]}; }

// The next list of a cursor: past the current list's end mark.
const i8* next_list(const i8* list) {
    while (*list >= 0) ++list;
    // The result is only valid if another list follows, so callers step once for each burst that
    // ends.
    return list + 1;
}

LongVector camera_point(const i32 world[3]) {
    i32 c[3];
    world_to_camera(c, world);
    return {c[0], c[1], c[2]};
}
// Gives the coordinates in which the player's position is compared and shots are placed; the glows
// use camera_point instead.
LongVector playfield_point(const i32 world[3]) {
    LongVector p = camera_point(world);
    project_to_playfield(&p, &p, 0);
    return p;
}

// The head's rotation after the object's: R x Rz(yaw) Ry(y) Rx(x).
Matrix head_rotation(const TwinTurretRecord& t, const Matrix& object) {
    Matrix h{}, out{};
    // Stored angles have 65,536 units to a turn and the matrix call takes 4,096, hence the shifts:
    // 0x4000 becomes 1024, a quarter turn.
    rot_matrix_zyx(t.head.current >> 4, t.head_angles[1] >> 4, t.head_angles[0] >> 4, &h);
    multiply_matrix(&object, &h, &out);
    return out;
}

// The muzzles lie about 13,470 units from the pivot, so a plain rotation of them stays well inside
// these limits.
i32 saturate16(i32 v) { return std::clamp(v, -32768, 32767); }

// A muzzle in the world: pivot + (R x head) x muzzle, each component of the
// turn kept to 16 bits.
void muzzle_point(const TwinTurretRecord& t, i32 glow, i32 out[3]) {
    Matrix m{};
    section_matrix(t.header, &m);
    const Matrix h = head_rotation(t, m);
    const LongVector v = vec(kMuzzles[glow]);
    LongVector r{};
    apply_matrix_long(&h, &v, &r);
    // The pivot is read from the record, so turret_pivot_update has to run earlier in the frame.
    out[0] = t.pivot[0] + saturate16(r.x);
    out[1] = t.pivot[1] + saturate16(r.y);
    out[2] = t.pivot[2] + saturate16(r.z);
}

// A 16-bit direction as a 32-bit pair: the low half and its sign.
AnglePair sign_extended_pair(u16 angle) {
    // For example 0xC000 becomes -16384, which gives the pair 0xC000 and 0xFFFF.
    const i32 d = i16(angle);
    return {u16(d), u16(u32(d) >> 16)};
}

// The member pointer selects may_leave or release. A handle that no longer gives an enemy is
// passed over, so a dock that was not spawned or has already gone does no harm.
void release_docks(TwinTurretRecord& t, u8 DockFrameRecord::*flag) {
    for (ObjectHandle& h : t.docks)
        if (EnemyRecord* e = enemy_from_handle(&h)) dock(e).*flag = 1;
}

// The fighter of a slot sits on dock point (count - 1 - slot).
const i32* fighter_point(const DockFrameRecord& d, i32 slot) {
    // Slots count down as points count up: with two fighters slot 0 sits on point 1 and slot 1 on
    // point 0.
    return kDockPoints[d.header.parameter & 3].points[d.fighter_count - 1 - slot];
}

}  // namespace

// Each point repeats the position of a part in kDocks: part 2 in every layout, and part 3 as well
// in layout 2. Moving such a part means changing both tables.
const DockLayoutPoints kDockPoints[kDockLayouts] = {
    {1, {{52480, 295680, -207360}, {}}},
    {1, {{21760, 359680, -207360}, {}}},
    {2, {{-8960, 423680, -207360}, {32000, 423680, -207360}}},
    {1, {{-72960, 264960, -207360}, {}}},
};

const std::array<EnemyKindRows, 3> g_stage5_turret_rows = {{
    {kStage5, kDockFrameRow, dock_frame_init, sizeof(DockFrameRecord), 0, nullptr, 0},
    {kStage5, kTwinTurretSpawnerRow, turret_spawner, sizeof(EnemyRecord), 0, nullptr, 0},
    {kStage5, kTwinTurretRow, turret_init, sizeof(TwinTurretRecord), kTwinTurretWeight, nullptr, 0},
}};

// ---- Turret ----

i32 turret_spawner(void* record) {
    constexpr u32 kParameters[kTwinTurretVariants] = {2, 1, 0};
    return section_spawn_pieces(record, stage_type_id(kTwinTurretRow), kParameters, kTwinTurretVariants);
}

i32 turret_init(void* record) {
    TwinTurretRecord& t = turret(record);
    EnemyRecord& e = t.header;
    const i32 v = section_variant(&e, 0, kTwinTurretVariants);
    if (v < 0) return 0;
    const TurretVariant& row = kTurrets[v];
    if (!section_models_build(&e, t.models, row.models, 3, kStage5SceneFile)) return 0;
    for (int i = 0; i < 3; ++i) {
        e.position[i] = row.position[i];
        e.velocity[i] = 0;
        e.angles[i] = 0;
        t.head_angles[i] = 0;
    }
    t.ot_bias = 0;
    t.head.current = u16(library_rand());
    t.head.target = u16(library_rand());
    t.head.speed = 0;
    // The head turns faster as the rank rises: at rank 0 the limit is 128, at rank 100 it is 25 +
    // 128 = 153.
    t.head.max_speed = u16((g_rank >> 2) + 128);
    // The pivot must hold a world position before section_part_arm is given it for the target.
    turret_pivot_update(&t);
    section_part_arm(t, t.pivot, kTwinTurretHitPoints, kTurretLists);
    t.released = 0;
    t.wait = kTwinTurretWait;
    // The gun does not run during the wait, so the 0 makes the glows appear on the first call of
    // turret_active.
    t.fire_timer = 0;
    t.glows[kGlowA] = t.glows[kGlowB] = {kNoSlot, 0};
    t.turning = 0;
    t.aim_state = 0;
    t.docks[0] = t.docks[1] = {kNoSlot, 0};
    ObjectHandle* slot = t.docks;
    // The handle slot moves on only after a successful spawn, so the handles stay packed and an
    // unused one keeps kNoSlot.
    for (const i8* layout = row.docks; *layout >= 0; ++layout) {
        EnemyRecord* d = spawn_enemy(stage_type_id(kDockFrameRow));
        if (d == nullptr) continue;
        enemy_handle_store(slot++, d);
        // The dock's own init picks its layout from this parameter, so it has to be stored before
        // that init runs.
        d->parameter = u32(*layout);
        dock(d).release = 0;
    }
    enemy_appeared(&e);
    e.state = turret_wait;
    return 0;
}

// The pivot follows the object's position and rotation. The head's drawing, the aim, the muzzles
// and the kill blast all start from it.
void turret_pivot_update(TwinTurretRecord* t) {
    Matrix m{};
    section_matrix(t->header, &m);
    const LongVector offset = vec(kPivotOffset);
    LongVector d{};
    apply_matrix_long(&m, &offset, &d);
    t->pivot[0] = t->header.position[0] + d.x;
    t->pivot[1] = t->header.position[1] + d.y;
    t->pivot[2] = t->header.position[2] + d.z;
}

i32 turret_wait(void* record) {
    TwinTurretRecord& t = turret(record);
    const i16 old = t.wait;
    t.wait = i16(old - 1);
    // The old value is tested, so a wait of n ends on call n + 1. Until then released and
    // may_leave stay 0, and neither the turret nor its docks can be dropped for being out of view.
    if (old == 0) {
        t.header.state = turret_active;
        t.released = 1;
        release_docks(t, &DockFrameRecord::may_leave);
    }
    turret_pivot_update(&t);
    // Damage runs after the switch above, so a kill on the same call replaces turret_active with
    // the head burst. A turret killed earlier in the wait leaves through its bursts without
    // released being set.
    turret_damage(&t);
    turret_draw(&t);
    turret_target_update(&t);
    return 0;
}

i32 turret_active(void* record) {
    // The pivot is refreshed first because each of the following steps may read it.
    TwinTurretRecord& t = turret(record);
    turret_pivot_update(&t);
    turret_damage(&t);
    turret_gun(&t);
    turret_draw(&t);
    turret_target_update(&t);
    return 0;
}

void turret_gun(TwinTurretRecord* t) {
    // A timer at 0 or more is still counting. The call that finds 0 starts the glows and clears
    // aim_state, and leaves the timer at -1 so that the next call goes on to aim.
    if (t->fire_timer >= 0) {
        const i16 old = t->fire_timer;
        t->fire_timer = i16(old - 1);
        if (old == 0) {
            t->aim_state = 0;
            spawn_effect_type27(&t->glows[kGlowA], kGlowStyle);
            spawn_effect_type27(&t->glows[kGlowB], kGlowStyle);
        }
        return;
    }
    // The player's position is taken once for each shot. aim_state then stays at 2, so a player
    // who moves while the head turns is not followed.
    if (t->aim_state == 0) {
        t->aim_state = 2;
        const LongVector p = playfield_point(t->pivot);
        const PlayerRecord& player = g_players[0];
        // The barrels point along -y of the head, so the yaw is the direction plus a quarter turn:
        // a player straight along +x gives 1024 * 16 = 0x4000. The u16 cast wraps negative
        // directions.
        t->head.target = u16((fixed_atan2(player.y - p.y, player.x - p.x) + 1024) * 16);
    }
    t->turning = u8(approach_angle(&t->head));
    // Fire is held while the head still turns or the target is at or past the screen limit.
    // Meanwhile the glows are moved with the muzzles.
    if (t->target.screen_y >= kTwinTurretFireBelowY || t->turning != 0) {
        for (i32 g : {kGlowB, kGlowA}) {
            // A glow without a slot is just not moved; the shot from that muzzle is fired all the
            // same.
            if (t->glows[g].slot == kNoSlot) continue;
            i32 world[3];
            muzzle_point(*t, g, world);
            const LongVector at = camera_point(world);
            effect27_set(&t->glows[g], &at, 0x2000, -128);
        }
        return;
    }
    const i32 rank = g_rank;
    for (i32 g : {kGlowB, kGlowA}) {
        i32 world[3];
        muzzle_point(*t, g, world);
        const LongVector at = playfield_point(world);
        // Takes off the quarter turn added when aiming, so a yaw of 0x4000 fires in direction 0.
        const AnglePair pair = sign_extended_pair(u16(t->head.current - 0x4000));
        // At rank 0 the speed class (rank - 1) >> 5 would be -1, which no
        // shot class has: it reads as 0.
        const i16 speed_class = i16(std::max(0, (rank - 1) >> 5));
        // The class goes up every 32 ranks: 0 for ranks 1 to 32, 1 for 33 to 64. The value after
        // it goes up by 1 every 4 ranks, for example 24 + 160 = 184 at rank 100.
        spawn_shot_ex(2, nullptr, &at, 0, &pair, speed_class, u16(((rank - 1) >> 2) + 160), u16(-128), 0);
        // Forgetting the handle ends the turret's hold on this glow; the next cycle asks for a new
        // one.
        t->glows[g] = {kNoSlot, 0};
        // Set once for each muzzle, so two random numbers are drawn and the second delay, from
        // kGlowA, is the one that counts. Rank 0 gives 264 to 271 and rank 63 gives 201 to 208,
        // but rank 64 drops to 56 to 63 and rank 255 to 8 to 15.
        t->fire_timer = rank < 64 ? i16(264 + (library_rand() & 7) - rank)
                                  : i16((library_rand() & 7) + 8 + ((256 - rank) >> 2));
    }
}

void turret_damage(TwinTurretRecord* t) {
    LockTarget& lt = t->target;
    if (!t->alive || (lt.frame_flags & kTargetKillerMask) == 0) return;
    lt.hit_points -= lt.damage;
    // A turret with exactly 0 hit points lives on until the next hit.
    if (lt.hit_points >= 0) return;
    EnemyRecord& e = t->header;
    target_award_score(&lt, kTurretScore);
    enemy_destroyed_by_lock(&e, lt.frame_flags, 0x10000);
    target_release_locks(&lt);
    // Turns off further damage, the hit flash and the target update, and tells turret_draw not to
    // report the turret as escaped.
    t->alive = 0;
    const LongVector at = vec(t->pivot);
    spawn_effect_at(kBurstBlast, &at, velocity_of(e), 8192, 0);
    vibration_request(128, 8);
    t->exploding = 1;
    e.state = turret_head_burst_state;
}

void turret_target_update(TwinTurretRecord* t) {
    if (t->alive) target_update(&t->target);
}

void turret_draw(TwinTurretRecord* t) {
    EnemyRecord& e = t->header;
    model_parts_flash_pairs(&t->flash, t->models, t->alive && t->target.damage != 0, kTurretFlashPairs,
                            kTurretFlashParts);
    Matrix m{};
    section_matrix(e, &m);
    if (!object_box_on_screen(&m, kTurretBox)) {
        // Failing the box test only skips the drawing. Leaving also needs the end of the wait, a
        // second view test and a frame on which g_frame_mod4 is not 0.
        if (t->released && g_frame_mod4 != 0 && !object_on_screen(&m, kTurretBox)) {
            target_release_locks(&t->target);
            // A destroyed turret has already been reported by turret_damage, so only a living one
            // counts as escaped. This path sets no flag on the docks; they have had may_leave
            // since released was set and go by their own view test.
            if (t->alive) enemy_escaped(&e);
            e.state = turret_end;
        }
        return;
    }
    for (const i8* list = t->draw_cursor.get(); *list >= 0; ++list) {
        if (*list == kHeadPart) {
            Matrix h = head_rotation(*t, m);
            // The head turns about the pivot rather than the object's origin, so its matrix gets
            // the pivot in model units as its translation.
            for (int i = 0; i < 3; ++i) h.t[i] = t->pivot[i] >> 5;
            setup_object_world_lit(&h);
        } else {
            setup_object_world_lit(&m);
        }
        model_draw_fogged_biased(&t->models[*list], t->ot_bias);
    }
}

i32 turret_head_burst_state(void* record) {
    TwinTurretRecord& t = turret(record);
    turret_pivot_update(&t);
    turret_head_burst(&t);
    turret_draw(&t);
    return 0;
}

void turret_head_burst(TwinTurretRecord* t) {
    Matrix m{};
    section_matrix(t->header, &m);
    if (section_burst_step(&t->burst, kHeadBurst, m, vec(t->pivot), velocity_of(t->header)) != BurstTick::kEnd)
        return;
    t->header.state = turret_base_burst_state;
    // The base burst uses the same counters and must start from 0.
    t->burst.step = 0;
    t->burst.frame = 0;
    t->draw_cursor = next_list(t->draw_cursor.get());
}

i32 turret_base_burst_state(void* record) {
    // The pivot is no longer refreshed: the head is off the draw list and this burst works from
    // the object's position.
    TwinTurretRecord& t = turret(record);
    turret_base_burst(&t);
    turret_draw(&t);
    return 0;
}

void turret_base_burst(TwinTurretRecord* t) {
    EnemyRecord& e = t->header;
    Matrix m{};
    section_matrix(e, &m);
    // The spawner hands out only parameters 0 to 2, which keeps this index inside the three
    // styles.
    const BurstStyle& style = kBaseBursts[e.parameter & 15];
    if (section_burst_step(&t->burst, style, m, vec(e.position), velocity_of(e)) != BurstTick::kEnd) return;
    section_burst_final(&t->burst, kBaseFinal, kFinalFlash, m, vec(e.position), velocity_of(e));
    t->exploding = 0;
    t->burst.step = 0;
    t->burst.frame = 0;
    e.state = turret_end;
    t->draw_cursor = next_list(t->draw_cursor.get());
    // The docks start to burst only now, after the turret's final flash, once their own run
    // function sees the flag.
    release_docks(*t, &DockFrameRecord::release);
}

// A step between the last draw and the freeing, so the models are still there for one more frame.
i32 turret_end(void* record) {
    static_cast<EnemyRecord*>(record)->state = turret_free;
    return 0;
}

i32 turret_free(void* record) {
    TwinTurretRecord& t = turret(record);
    enemy_end::free_models(&t.header, t.models, 3);
    return 0;
}

// ---- Dock frame ----

i32 dock_frame_init(void* record) {
    DockFrameRecord& d = dock(record);
    EnemyRecord& e = d.header;
    const i32 layout = i32(e.parameter & 3);
    const DockLayout& row = kDocks[layout];
    // A failed build returns before any fighter is spawned.
    if (!section_models_build(&e, d.models, row.models, row.part_count, kStage5SceneFile)) return 0;
    d.part_count = row.part_count;
    for (int i = 0; i < 3; ++i) {
        e.velocity[i] = 0;
        e.angles[i] = 0;
    }
    d.ot_bias = 0;
    d.may_leave = 0;
    d.draw_cursor = kDockLists[row.part_count == 7 ? 1 : 0];
    for (i32 k = 0; k < row.part_count; ++k) {
        DockPart& p = d.parts[k];
        for (int i = 0; i < 3; ++i) p.position[i] = row.parts[k][i];
        for (u16& a : p.angles) a = 0;
    }
    // The reference point centres the frame's box: the middle of its first
    // two parts, around which each layout's box is measured.
    for (int i = 0; i < 3; ++i) e.position[i] = (row.parts[0][i] + row.parts[1][i]) / 2;
    d.exploding = 0;
    d.burst = {0, u16(library_rand()), 0};
    d.release = 0;
    for (ObjectHandle& h : d.fighters) h = {kNoSlot, 0};
    // This is the layout's count, not the number that spawned. fighter_point depends on it, so a
    // failed spawn leaves its point empty without shifting the other fighter.
    d.fighter_count = u8(kDockPoints[layout].count);
    const u32 fighter = stage_type_id(kSeekerPodRows[kSeekerPodStage5].enemy_row);
    for (i32 k = d.fighter_count - 1; k >= 0; --k) {
        EnemyRecord* f = spawn_enemy(fighter);
        if (f == nullptr) continue;
        enemy_handle_store(&d.fighters[k], f);
        // Fighters keep camera coordinates while the dock points are in world coordinates, so
        // dock_frame_draw has to convert them again each frame.
        world_to_camera(f->position, fighter_point(d, k));
        f->parameter = kDockFighterParameter;
    }
    e.state = dock_frame_run;
    return 0;
}

i32 dock_frame_run(void* record) {
    DockFrameRecord& d = dock(record);
    // The flag is not cleared, but the end of the burst changes the state, so the explosion cannot
    // start a second time.
    if (d.release) d.exploding = 1;
    dock_frame_burst(&d);
    dock_frame_draw(&d);
    return 0;
}

void dock_frame_burst(DockFrameRecord* d) {
    if (!d->exploding) return;
    EnemyRecord& e = d->header;
    Matrix m{};
    section_matrix(e, &m);
    // The burst jumps between the frame's first two parts on alternate frames, so its rows are
    // offsets from those parts and not from the object's position.
    const LongVector origin = vec(d->parts[g_frame_parity & 1].position);
    const BurstTick tick = section_burst_step(&d->burst, kDockBursts[e.parameter & 3], m, origin, velocity_of(e));
    if (tick == BurstTick::kPuff) vibration_request(96, 1);
    if (tick != BurstTick::kEnd) return;
    d->exploding = 0;
    d->burst.step = 0;
    d->burst.frame = 0;
    e.state = dock_frame_end;
    // The draw still follows in this frame and now finds an empty list.
    d->draw_cursor = next_list(d->draw_cursor.get());
}

void dock_frame_draw(DockFrameRecord* d) {
    EnemyRecord& e = d->header;
    // Done before the view test, so the fighters keep their place even when the frame itself is
    // not drawn. A fighter whose handle gives nothing is left out.
    for (i32 k = 0; k < d->fighter_count; ++k)
        if (EnemyRecord* f = enemy_from_handle(&d->fighters[k])) world_to_camera(f->position, fighter_point(*d, k));
    const DockLayout& row = kDocks[e.parameter & 3];
    Matrix m{};
    section_matrix(e, &m);
    if (!object_box_on_screen(&m, row.box)) {
        // Before may_leave is set, a frame that is out of view just waits, so one that has yet to
        // scroll in is not lost.
        if (d->may_leave && g_frame_mod4 != 0 && !object_on_screen(&m, row.box)) e.state = dock_frame_end;
        return;
    }
    const i8* list = d->draw_cursor.get();
    // Only the first entry is tested, because a list holds either every part or none.
    if (*list < 0) return;
    for (i32 k = 0; k < d->part_count; ++k) {
        const DockPart& p = d->parts[k];
        Matrix pm{};
        rot_matrix_zyx(p.angles[2] >> 4, p.angles[1] >> 4, p.angles[0] >> 4, &pm);
        // Parts carry absolute world positions, so the object's matrix serves only the view test
        // here.
        for (int i = 0; i < 3; ++i) pm.t[i] = p.position[i] >> 5;
        setup_object_world_lit(&pm);
        model_draw_fogged_biased(&d->models[list[k]], d->ot_bias);
    }
}

i32 dock_frame_end(void* record) {
    static_cast<EnemyRecord*>(record)->state = dock_frame_free;
    return 0;
}

i32 dock_frame_free(void* record) {
    DockFrameRecord& d = dock(record);
    // The count comes from the record, since layouts have 5 or 7 models.
    enemy_end::free_models(&d.header, d.models, d.part_count);
    return 0;
}
