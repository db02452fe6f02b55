/*
 * Flies the weapons platform in, along its track and down, and runs the two kinds of children it
 * can carry. At encroachment tier 2 it brings eight pop-up turrets and wakes them a few at a time;
 * otherwise it brings four hatches, of which the armed ones open and load cradles and missiles.
 * The platform holds handles to its children, and platform_move writes its frame into them and
 * recounts the living each frame. Those counts decide when it falls. In return hatches write new
 * children and counts into the platform, so platform_end must cut that link before the record is
 * freed.
 */
#include "game/enemies/sections/stage6_platform.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/section_tracks.h"
#include "game/enemies/sections/stage6_carrier.h"
#include "game/enemies/sections/stage6_cradles.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/render/visibility.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

// platform_hatch_end frees a single model found directly behind the header, so the models must
// stay the first field after it.
static_assert(ends_through<ModelsAfterHeader<1>>(offsetof(PlatformHatchRecord, models)),
              "object_end_free_model frees the hatch's instance");

// Read by the countdown, from entry 59 to entry 0. The entries add up to 18688, the whole rise in
// y; the table is symmetric, so the turret starts and stops gently.
const i16 kPopupTurretRise[60] = {
    20, 45, 69, 94, 118, 142, 166, 189, 212, 235, 256, 277, 298, 317, 336, 354, 370, 386, 401, 415,
    428, 439, 449, 458, 466, 473, 478, 482, 485, 486, 486, 485, 482, 478, 473, 466, 458, 449, 439, 428,
    415, 401, 386, 370, 354, 336, 317, 298, 277, 256, 235, 212, 189, 166, 142, 118, 94, 69, 45, 20,
};
// Changes of spin speed, not angles. The first 60 entries add up to 1536, the speed a turret gains
// while it unfolds and spins up.
const u8 kPopupTurretSpin1[120] = {
    1, 1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 5, 6, 7, 8, 9, 10, 11, 12, 13,
    14, 15, 16, 18, 19, 20, 21, 22, 24, 25, 26, 28, 29, 30, 31, 33, 34, 35, 36, 37,
    38, 40, 41, 42, 42, 43, 44, 45, 46, 46, 47, 48, 48, 49, 49, 49, 50, 50, 50, 50,
    50, 50, 50, 50, 49, 49, 49, 48, 48, 47, 46, 46, 45, 44, 43, 42, 42, 41, 40, 38,
    37, 36, 35, 34, 33, 31, 30, 29, 28, 26, 25, 24, 22, 21, 20, 19, 18, 16, 15, 14,
    13, 12, 11, 10, 9, 8, 7, 6, 5, 5, 4, 3, 3, 2, 2, 2, 1, 1, 1, 1,
};
// The 120 entries add up to 3072, twice the 1536 of the spin-up, so a full pass takes the speed
// from 1536 to -1536 or back.
const u8 kPopupTurretSpin2[120] = {
    0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 9, 10, 11, 12,
    14, 15, 16, 17, 19, 20, 21, 21, 24, 25, 26, 28, 29, 30, 32, 33, 34, 35, 37, 38,
    39, 40, 41, 42, 43, 44, 45, 46, 47, 47, 48, 49, 49, 50, 50, 50, 51, 51, 51, 51,
    51, 51, 51, 51, 50, 50, 50, 49, 49, 48, 47, 47, 46, 45, 44, 43, 42, 41, 40, 39,
    38, 37, 35, 34, 33, 32, 30, 29, 28, 26, 25, 24, 22, 21, 20, 19, 17, 16, 15, 14,
    12, 11, 10, 9, 8, 7, 6, 5, 5, 4, 3, 3, 2, 1, 1, 1, 0, 0, 0, 0,
};

// The three swing tables are read together with one index from 59 to 0. In sum a door moves 36608
// in x and 21504 in y and turns by 5462, a twelfth of a turn.
const u16 kHatchSwingX[60] = {
    39, 87, 136, 184, 231, 279, 325, 371, 416, 459, 502, 543, 583, 621, 658, 693, 726, 757, 786, 813,
    837, 860, 880, 898, 913, 926, 936, 944, 949, 952, 952, 949, 944, 936, 926, 913, 898, 880, 860, 837,
    813, 786, 757, 726, 693, 658, 621, 583, 543, 502, 459, 416, 371, 325, 279, 231, 184, 136, 87, 39,
};
const u16 kHatchSwingY[60] = {
    23, 51, 80, 108, 136, 164, 191, 218, 244, 270, 295, 319, 342, 365, 387, 407, 426, 445, 462, 477,
    492, 505, 517, 527, 536, 544, 550, 554, 557, 559, 559, 557, 554, 550, 544, 536, 527, 517, 505, 492,
    477, 462, 445, 426, 407, 387, 365, 343, 319, 295, 270, 244, 218, 191, 164, 136, 108, 80, 52, 23,
};
const u8 kHatchSwingAngle[60] = {
    6, 13, 20, 27, 35, 42, 49, 55, 62, 69, 75, 81, 86, 93, 98, 103, 108, 113, 117, 121,
    125, 128, 131, 134, 136, 138, 140, 141, 142, 142, 142, 142, 141, 140, 138, 136, 134, 131, 128, 125,
    121, 117, 113, 108, 103, 98, 93, 87, 81, 75, 69, 62, 55, 49, 42, 35, 28, 20, 13, 6,
};

namespace {

// ---- The platform ----

constexpr i16 kPlatformModels[5] = {2, 1082, 8040, 9584, 12118};
// x and y are the same in each key. z stands still between the first two keys and then climbs
// towards 0, so the platform comes straight in.
constexpr SectionKey kPathKeys[16] = {
    {-10240, 57920, -384960, 0, 0, 0, 0},    {-10240, 57920, -384960, 0, 0, 0, 3720},
    {-10240, 57920, -374560, 0, 0, 0, 3780}, {-10240, 57920, -354480, 0, 0, 0, 3840},
    {-10240, 57920, -334400, 0, 0, 0, 3900}, {-10240, 57920, -314480, 0, 0, 0, 3960},
    {-10240, 57920, -294560, 0, 0, 0, 4020}, {-10240, 57920, -274640, 0, 0, 0, 4080},
    {-10240, 57920, -254720, 0, 0, 0, 4140}, {-10240, 57920, -234640, 0, 0, 0, 4200},
    {-10240, 57920, -214560, 0, 0, 0, 4260}, {-10240, 57920, -194480, 0, 0, 0, 4320},
    {-10240, 57920, -174400, 0, 0, 0, 4380}, {-10240, 57920, -154480, 0, 0, 0, 4440},
    {-10240, 57920, -134560, 0, 0, 0, 4500, 1}, {-10240, 57920, -119360, 0, 0, 0, 4560, 1},
};
constexpr auto kPathBytes = section_key_bytes(kPathKeys);
const SplineTrack kPath = section_track(kPathBytes, u16(kS6PlatformPathEnd));

// Picked by the top three bits of the z angle. A platform with hatches starts at 0x4000 and so at
// entry 2, one with turrets at 0xc000 and so at entry 6.
constexpr i8 kPlatformLists[8][5] = {{0, 1, 2, 3, -1}, {0, 2, 3, 4, -1}, {0, 2, 3, 4, -1}, {0, 1, 4, -1},
                                     {0, 1, 4, -1},    {1, 2, 3, 4, -1}, {1, 2, 3, 4, -1}, {0, 1, 2, 3, -1}};
constexpr i8 kPlatformListLevel[] = {2, 3, -1};
constexpr i8 kPlatformListTurned[] = {4, -1};
constexpr i16 kPlatformBox[6] = {-4639, 4639, -6800, 4073, -2000, 2000};

// ---- The turret ----

constexpr i16 kTurretModels[8] = {13704, 13872, 14168, 14230, 14398, 14694, 14990, 15286};
constexpr i32 kTurretMounts[8][3] = {
    {0, 220672, -19200},      {0, 220672, 19200},      {43520, 220672, -19200}, {43520, 220672, 19200},
    {-43520, 220672, -19200}, {-43520, 220672, 19200}, {21760, 220672, 0},      {-21760, 220672, 0},
};
// The lists in turn: the first entry drawn with the base matrix, the second
// with the gun's.
constexpr i8 kTurretLists[7][3] = {{0, -1, -1}, {1, -1, -1}, {2, 3, -1}, {2, 4, -1}, {2, 5, -1}, {2, 6, -1}, {7, -1, -1}};
constexpr i16 kTurretBox[6] = {-218, 218, -880, 40, -218, 218};
constexpr u32 kTurretFlashPairs[] = {clut_pair(0x4d33, 0x4d73), clut_pair(0x4d34, 0x4d74), clut_pair(0x4d35, 0x4d75), 0};
constexpr i8 kTurretFlashParts[] = {2, 3, 4, 5, 6, -1};
struct Muzzle {
    i32 at[3];
    u16 direction;
};
// The four corners of the gun, each facing outward along its diagonal: the directions are an
// eighth of a turn (8192) plus quarter turns.
constexpr Muzzle kMuzzles[4] = {{{5888, -1280, 5888}, 24576},
                                {{-5888, -1280, 5888}, 8192},
                                {{5888, -1280, -5888}, 40960},
                                {{-5888, -1280, -5888}, 57344}};
constexpr SectionBurstRow kTurretBurstRows[4] = {
    {0, 0, 0, 3072, 0, 256}, {0, -80, 0, 3072, 0, 256}, {0, 40, 0, 3072, 0, 256}, {0, -464, 0, 3072, 0, 256}};
constexpr i32 kWakeAtOnce = 4;

// ---- The hatch ----
constexpr i16 kHatchModels[4][1] = {{11402}, {11402}, {11760}, {11760}};
constexpr i32 kHatchMounts[4][3] = {
    {-46080, -212480, -21760}, {-46080, -212480, 21760}, {46080, -212480, -21760}, {46080, -212480, 21760}};
constexpr i16 kHatchBox[6] = {-1260, 1260, -400, 305, -560, 560};  // picks_left bit: clear for the fifth to eighth

PlatformRecord& plat(void* record) { return *static_cast<PlatformRecord*>(record); }
PopupTurretRecord& tur(void* record) { return *static_cast<PopupTurretRecord*>(record); }

// The shift keeps rank 0 at no shots: -1 >> 3 is -1, plus 1 is 0. Rank 1 gives 1 and rank 128
// gives 16, which fits the i8 that stores it.
i16 shots_per_salvo() { return i16(((i32(g_rank) - 1) >> 3) + 1); }

// Works out the base's matrix and refreshes the pivot (world) and view (camera) points from it.
// Damage, burst and shape use these points, so they have to follow the base as it rises and the
// platform as it moves.
void base_points(PopupTurretRecord& t, Matrix* base) {
    const i32 at[3] = {t.base_part.x, t.base_part.y, t.base_part.z};
    *base = stage6_part_matrix(t.header, t.base_part.angles, at);
    for (int i = 0; i < 3; ++i) t.pivot[i] = base->t[i];
    world_to_camera(t.view, t.pivot);
}

// Removes the value at index from the pick list.
i32 take_pick(PlatformRecord& p, i32 index) {
    const i32 value = p.pick_list[index];
    // Closes the gap so that the values stay packed in front of the -1. Taking index 1 from 3, 2,
    // 1, 0 returns 2 and leaves 3, 1, 0. On an empty list the result is -1 and nothing moves.
    for (i32 k = index; k < 8 && p.pick_list[k] >= 0; ++k) p.pick_list[k] = p.pick_list[k + 1];
    p.pick_list[8] = -1;
    return value;
}

// The turret's step order from the unfold on: damage, then the state's own
// motion step, then fire, draw and (from the spin-up) the target update.
void turret_frame(PopupTurretRecord& t, void (*motion)(PopupTurretRecord*), bool fires, bool targeted) {
    popup_turret_damage(&t);
    // The damage step may have just wrecked the turret. Leaving here keeps it from turning, firing
    // or being offered as a target in that frame.
    if (t.header.state.get() == popup_turret_wreck) {
        popup_turret_draw(&t);
        return;
    }
    if (motion != nullptr) motion(&t);
    if (fires) popup_turret_fire(&t);
    popup_turret_draw(&t);
    if (targeted) popup_turret_target_update(&t);
}

// Keeps the index inside the table whatever the countdown holds when it has run out.
i32 table_index(i32 timer, i32 size) { return std::clamp(timer, 0, size - 1); }

}  // namespace

const std::array<EnemyKindRows, 3> g_stage6_platform_rows = {{
    {kStage6, kS6PlatformRow, platform_init, sizeof(PlatformRecord), 0, nullptr, 0},
    {kStage6, kS6PlatformHatchRow, platform_hatch_init, sizeof(PlatformHatchRecord), 0, nullptr, 0},
    {kStage6, kS6PopupTurretRow, popup_turret_init, sizeof(PopupTurretRecord), 0x20000, nullptr, 0},
}};

const SplineTrack* stage6_platform_path() { return &kPath; }

// dy is added in the platform's own frame before the turn, so the raised point swings round with
// the platform. The result is in camera space, unlike the mounts of the other children.
void stage6_platform_point(const EnemyRecord& platform, const i32 at[3], i32 dy, i32 out[3]) {
    Matrix o{};
    rot_matrix_zyx(platform.angles[2] >> 4, platform.angles[1] >> 4, platform.angles[0] >> 4, &o);
    const i32 raised[3] = {at[0], at[1] + dy, at[2]};
    i32 world[3];
    section_point(o, platform.position, raised, world);
    world_to_camera(out, world);
}

// ---- Platform ----

i32 platform_init(void* record) {
    PlatformRecord& p = plat(record);
    EnemyRecord& e = p.header;
    if (!stage6_structure_open(p, kPlatformModels, &kPath)) return 0;
    p.may_leave = 0;
    p.timer = 180;
    p.falling = 0;
    p.tier = g_encroachment_tier & 3;
    // Set from the start for turrets, as they are spawned right here. With hatches children_out
    // stays 0 until a cradle has been loaded.
    p.turret_mode = p.children_out = p.tier == 2 ? 1 : 0;
    for (ObjectHandle* h : {p.cradles, p.missiles})
        for (int k = 0; k < 16; ++k) h[k] = {kNoSlot, 0};
    for (ObjectHandle& h : p.hatches) h = {kNoSlot, 0};
    for (ObjectHandle& h : p.turrets) h = {kNoSlot, 0};
    p.live_a = p.live_b = 0;
    std::fill(std::begin(p.pick_list), std::end(p.pick_list), i8(-1));
    if (!p.turret_mode) {
        e.angles[2] = 0x4000;
        p.z_offset = -0x4000;
        for (int h = 3; h >= 0; --h) {
            EnemyRecord* c = stage6_spawn_child(kS6PlatformHatchRow, u32(h), e);
            if (c == nullptr) continue;
            PlatformHatchRecord& hatch = *reinterpret_cast<PlatformHatchRecord*>(c);
            hatch.platform = &p;
            // 120 to 247 frames, so that the armed hatches rarely open together.
            hatch.timer = i16((library_rand() & 0x7f) + 120);
            hatch.armed = 0;
            enemy_handle_store(&p.hatches[h], c);
        }
        for (int h = 3; h >= 0; --h) p.pick_list[3 - h] = i8(h);
        p.to_arm = p.tier == 0 ? 2 : 4;
        // platform_pick_hatch lowers to_arm on each call, even when it returns no valid hatch, so
        // the loop ends despite the continue. Each pick leaves the list, so no hatch is armed
        // twice.
        while (p.to_arm > 0) {
            const i32 h = platform_pick_hatch(&p);
            if (h < 0 || h > 3) continue;
            if (EnemyRecord* c = enemy_from_handle(&p.hatches[h])) reinterpret_cast<PlatformHatchRecord*>(c)->armed = 1;
        }
    } else {
        e.angles[2] = 0xc000;
        p.z_offset = -0x8000;
        for (int k = 7; k >= 0; --k) {
            EnemyRecord* t = stage6_spawn_child(kS6PopupTurretRow, u32(k), e);
            if (t == nullptr) continue;
            enemy_handle_store(&p.turrets[k], t);
            ++p.live_a;
            ++p.live_b;
        }
        for (int k = 0; k < 8; ++k) p.pick_list[k] = i8(7 - k);
        // platform_move sets the capacity anew before it is tested, so 0 is just a start value.
        p.capacity = 0;
        p.picks_left = 8;
    }
    e.state = platform_enter;
    return 0;
}

// The random range has to match what is left in the list. At tier 0 two of four are picked, from 4
// entries and then from 3. At the other tiers to_arm itself is the number left: 4, 3, 2, and the
// last one without a draw.
i32 platform_pick_hatch(PlatformRecord* p) {
    i32 index = 0;
    if (p->to_arm != 0) {
        if (p->tier == 0)
            index = p->to_arm == 1 ? library_rand() % 3 : library_rand() & 3;
        else
            index = p->to_arm <= 1 ? 0 : library_rand() % p->to_arm;
    }
    const i32 value = take_pick(*p, index);
    p->to_arm = i16(p->to_arm - 1);
    return value;
}

i32 platform_pick_turret(PlatformRecord* p) {
    const i32 index = p->picks_left > 0 ? library_rand() % p->picks_left : 0;
    const i32 value = take_pick(*p, index);
    p->picks_left = i16(p->picks_left - 1);
    return value;
}

// Moves the platform first and feeds the children after, so that they get this frame's place and
// not the last one's. The counts start from 0 and are rebuilt from the handles, so a child that is
// gone drops out by itself.
void platform_move(PlatformRecord* p) {
    EnemyRecord& e = p->header;
    if (!(p->children_out && p->falling))
        stage6_track_step(e, p->path.get(), p->z_offset);
    else
        stage6_fall_step(e);
    p->capacity = 4;
    p->live_a = p->live_b = 0;
    if (!p->turret_mode) {
        for (i32 h = 3; h >= 0; --h) {
            if (EnemyRecord* c = enemy_from_handle(&p->hatches[h])) stage6_feed(*c, e);
            u8 gone[4];
            for (i32 j = 0; j < 4; ++j) {
                auto* c = reinterpret_cast<MissileCradleRecord*>(enemy_from_handle(&p->cradles[h * 4 + j]));
                // Remembered for the missile loop below: a missile not yet launched gets kill set
                // when its cradle is missing or destroyed.
                gone[j] = c == nullptr || c->destroyed;
                if (c == nullptr) continue;
                stage6_feed(c->header, e);
                if (!c->destroyed) ++p->live_a;
            }
            for (i32 j = 0; j < 4; ++j) {
                auto* m = reinterpret_cast<CradleMissileRecord*>(enemy_from_handle(&p->missiles[h * 4 + j]));
                if (m == nullptr || m->launched) continue;
                // Slots run against the cradle points: slot j belongs to point 3 - j, the same
                // order in which platform_hatch_load fills them. A launched missile is skipped,
                // since it flies on its own.
                stage6_platform_point(e, kS6CradlePoints[h][3 - j], kS6MissileBelowCradle, m->header.position);
                m->kill = gone[j];
                ++p->live_b;
            }
        }
        return;
    }
    for (ObjectHandle& h : p->turrets) {
        EnemyRecord* c = enemy_from_handle(&h);
        if (c == nullptr) continue;
        stage6_feed(*c, e);
        PopupTurretRecord& t = tur(c);
        if (!t.destroyed) ++p->live_a, ++p->live_b;
        // Of the 4 places each active turret takes one. A turret shot down clears active, and so
        // makes room for the next pick.
        if (t.active) --p->capacity;
    }
    // Wakes at most one turret a frame. The new one is counted from the next frame on, when the
    // loop above sees it active.
    if (p->picks_left > 0 && p->capacity > 0) {
        const i32 k = platform_pick_turret(p);
        if (k >= 0 && k < 8)
            if (EnemyRecord* c = enemy_from_handle(&p->turrets[k])) {
                tur(c).active = 1;
                // The pick has already lowered picks_left. The first four picks leave 7, 6, 5 and
                // 4, where the bit is set, and the turrets keep their random wait; from the fifth,
                // which leaves 3, the wait is dropped.
                if ((p->picks_left & kWakeAtOnce) == 0) tur(c).timer = 0;
            }
    }
}

void platform_draw(PlatformRecord* p) {
    EnemyRecord& e = p->header;
    Matrix m{};
    section_matrix(e, &m);
    if (!section_in_view(*p, m, kPlatformBox, platform_end)) return;
    section_draw_list(*p, m, stage6_octant_list(e.angles[2], kPlatformListLevel, kPlatformListTurned, kPlatformLists));
}

i32 platform_enter(void* record) {
    PlatformRecord& p = plat(record);
    const i16 old = section_count_down(p.timer);
    // old is the count before the step, so the table is read from entry 179 down to entry 0. The
    // turn comes before platform_move, which hands the new angle to the children.
    if (old > 0) p.header.angles[2] = u16(p.header.angles[2] - kStage6SpinIn[p.timer]);
    if (p.timer <= 0) {
        p.may_leave = 1;
        p.header.state = platform_cruise;
    }
    platform_move(&p);
    platform_draw(&p);
    return 0;
}

i32 platform_cruise(void* record) {
    PlatformRecord& p = plat(record);
    // Either count at 0 is enough: all cradles destroyed, or no missile left waiting. Without
    // children_out a platform whose hatches are still closed has both at 0 and would fall at once.
    if (p.children_out && (p.live_b == 0 || p.live_a == 0)) {
        p.falling = 1;
        // Past its last key the track's last frame gives the step.
        stage6_path_velocity(p.header, p.path.get(), kS6PlatformPathEnd);
        p.header.state = platform_fall;
    }
    platform_move(&p);
    platform_draw(&p);
    return 0;
}

i32 platform_fall(void* record) { return section_steps<PlatformRecord, platform_move, platform_draw>(record); }

i32 platform_end(void* record) {
    PlatformRecord& p = plat(record);
    // Turrets never woken would stay hidden for good: they go with it.
    for (ObjectHandle& h : p.turrets)
        if (EnemyRecord* c = enemy_from_handle(&h); c != nullptr && c->state.get() == popup_turret_hidden)
            c->state = popup_turret_end;
    // So would hatches it never showed; those that stay forget it, so that
    // none loads into a record that is gone.
    for (ObjectHandle& h : p.hatches) {
        auto* c = reinterpret_cast<PlatformHatchRecord*>(enemy_from_handle(&h));
        if (c == nullptr) continue;
        c->platform = nullptr;
        if (!c->may_leave) c->header.state = platform_hatch_end;
    }
    return section_then<platform_free>(record);
}

// ---- Pop-up turret ----

i32 popup_turret_init(void* record) {
    PopupTurretRecord& t = tur(record);
    const i32 mount = stage6_part_open(t, 8, kTurretModels);
    if (mount < 0) return 0;
    // Base and gun start at the same mount with no turn. Later just the base's y is raised, and
    // the gun is drawn and fired from the base's place, with its own angles.
    for (TurretPart* part : {&t.base_part, &t.gun_part}) {
        *part = {};
        part->x = kTurretMounts[mount][0];
        part->y = kTurretMounts[mount][1];
        part->z = kTurretMounts[mount][2];
    }
    Matrix base{};
    // Has to come first: the arm below takes the pivot and the shape takes the view point that
    // this fills in.
    base_points(t, &base);
    stage6_part_arm(t, t.pivot, kS6PopupTurretHitPoints, kTurretLists[0]);
    shape_init_sphere(&t.shape, reinterpret_cast<const LongVector*>(t.view), 4096);
    t.shape.flags |= kShapeNoBodyTest | kShapeArmoured;
    t.header.state = popup_turret_hidden;
    t.destroyed = 0;
    t.active = 0;
    // 60 to 187 frames, counted once the platform has made the turret active.
    t.timer = i16((library_rand() & 0x7f) + 60);
    t.spin_speed = 0;
    t.fire_timer = 30;
    t.reverse = 0;
    t.shots_left = i8(shots_per_salvo());
    return 0;
}

i32 popup_turret_hidden(void* record) {
    PopupTurretRecord& t = tur(record);
    // An inactive turret does not count. When the platform has set the timer to 0, the rise starts
    // on the next call.
    if (t.active) {
        const i16 old = section_count_down(t.timer);
        if (old <= 0) {
            t.timer = 60;
            t.draw_cursor = kTurretLists[1];
            t.header.state = popup_turret_rise;
            enemy_appeared(&t.header);
        }
    }
    popup_turret_draw(&t);
    return 0;
}

i32 popup_turret_rise(void* record) {
    PopupTurretRecord& t = tur(record);
    const i16 old = section_count_down(t.timer);
    if (old > 0) {
        // The base alone moves. Indexed with the lowered timer, so 60 frames use each entry once
        // and lift the turret from 220672 to 239360 in its mount's y.
        t.base_part.y += kPopupTurretRise[t.timer];
    } else {
        t.timer = 60;
        t.draw_cursor = kTurretLists[2];
        t.may_leave = 1;
        t.header.state = popup_turret_unfold1;
    }
    popup_turret_draw(&t);
    return 0;
}

// One unfold frame: the next gun stage, then the next state.
static i32 unfold(void* record, ObjectState* next) {
    PopupTurretRecord& t = tur(record);
    t.timer = i16(t.timer - 1);
    // The lists are rows of three, so adding 3 steps to the next row. Three unfold frames lead
    // from row 2 to row 5, the open gun; a change of the row length would break this.
    t.draw_cursor = t.draw_cursor.get() + 3;
    // Set before turret_frame, since the damage step in there may replace it with the wreck state.
    // Written afterwards it would bring a destroyed turret back. The states below keep the same
    // order.
    t.header.state = next;
    turret_frame(t, popup_turret_spin, false, false);
    return 0;
}
i32 popup_turret_unfold1(void* record) { return unfold(record, popup_turret_unfold2); }
i32 popup_turret_unfold2(void* record) { return unfold(record, popup_turret_unfold3); }
i32 popup_turret_unfold3(void* record) { return unfold(record, popup_turret_spinup); }

i32 popup_turret_spinup(void* record) {
    PopupTurretRecord& t = tur(record);
    // Goes on with the timer that the unfold frames began at 60, so the speed curve runs through
    // without a jump. Firing is already on here, after the first wait of 30 frames.
    section_count_out(t, t.timer, popup_turret_fire_state);
    turret_frame(t, popup_turret_spin, true, true);
    return 0;
}

i32 popup_turret_fire_state(void* record) {
    PopupTurretRecord& t = tur(record);
    if (t.shots_left <= 0) {
        // As many frames as popup_turret_turn's table has entries. The flag is flipped here, ahead
        // of the turn, so that each step works against the present spin.
        t.timer = 120;
        t.header.state = popup_turret_reverse;
        t.reverse ^= 1;
    } else {
        t.gun_part.angles[1] = u16(t.gun_part.angles[1] + t.spin_speed);
    }
    turret_frame(t, nullptr, true, true);
    return 0;
}

i32 popup_turret_reverse(void* record) {
    PopupTurretRecord& t = tur(record);
    if (section_count_out(t, t.timer, popup_turret_fire_state)) {
        // With the wait at 0 the first shot of the new salvo leaves on the first frame of the fire
        // state; this frame itself does not fire.
        t.fire_timer = 0;
        t.shots_left = i8(shots_per_salvo());
    } else {
        t.gun_part.angles[1] = u16(t.gun_part.angles[1] + t.spin_speed);
    }
    turret_frame(t, popup_turret_turn, false, true);
    return 0;
}

// Changes the speed and then turns the gun by it, unlike popup_turret_turn, whose state has
// already turned the gun for the frame.
void popup_turret_spin(PopupTurretRecord* t) {
    const i32 step = kPopupTurretSpin1[table_index(t->timer, 120)];
    t->spin_speed = i16(t->spin_speed + (t->reverse ? -step : step));
    t->gun_part.angles[1] = u16(t->gun_part.angles[1] + t->spin_speed);
}

void popup_turret_turn(PopupTurretRecord* t) {
    const i32 step = kPopupTurretSpin2[table_index(t->timer, 120)];
    t->spin_speed = i16(t->spin_speed + (t->reverse ? -step : step));
}

// Loses 50 a frame whichever way it spins and stops at exactly 0, where the clamp keeps it from
// swinging back. From 1536 that takes 31 frames.
void popup_turret_spin_down(PopupTurretRecord* t) {
    const i32 step = kPopupTurretSpin1[60];
    if (t->spin_speed > 0)
        t->spin_speed = i16(std::max(0, t->spin_speed - step));
    else
        t->spin_speed = i16(std::min(0, t->spin_speed + step));
    t->gun_part.angles[1] = u16(t->gun_part.angles[1] + t->spin_speed);
}

void popup_turret_fire(PopupTurretRecord* t) {
    const i16 old = section_count_down(t->fire_timer);
    // Fires on the frame that finds the timer at 0, so a wait of 30 lets 30 frames pass first.
    if (old != 0) return;
    const i32 rank = g_rank;
    const Muzzle& m = kMuzzles[library_rand() & 3];
    const i32 base_at[3] = {t->base_part.x, t->base_part.y, t->base_part.z};
    const Matrix gun = stage6_part_matrix(t->header, t->gun_part.angles, base_at);
    i32 world[3];
    section_point(gun, gun.t, m.at, world);
    const LongVector muzzle = stage6_muzzle(world);
    // The sum can go past 16 bits and the pair keeps both halves: 0xf000 plus 0x6000 is 0x15000,
    // stored as 0x5000 and 1.
    const u32 direction = u32(t->gun_part.angles[1]) + m.direction;
    const AnglePair pair{u16(direction), u16(direction >> 16)};
    // A class below 0 (rank 0) reads as the slowest.
    spawn_shot_ex(2, nullptr, &muzzle, 0, &pair, i16(std::max(0, (rank - 1) >> 5)), u16(((rank - 1) >> 2) + 160),
                  u16(-128), 0);
    // A higher rank shortens the wait and narrows its spread: 32 to 63 frames at rank 0, 14 to 21
    // at rank 64, 8 to 15 at rank 255.
    t->fire_timer = rank < 64 ? i16((library_rand() & 31) + ((256 - rank) >> 3))
                              : i16((library_rand() & 7) + 8 + ((256 - rank) >> 5));
    // Kept at 0 so that a salvo of none (rank 0) still ends.
    if (t->shots_left > 0) --t->shots_left;
}

void popup_turret_damage(PopupTurretRecord* t) {
    if (!section_shot_down(*t, 500, true, t->view, kStage6PartBlast)) return;
    t->destroyed = 1;
    // Gives the turret's place back to the platform, which may wake another. destroyed takes it
    // out of the living count while its record is still there as a wreck.
    t->active = 0;
    t->timer = 60;
    t->header.state = popup_turret_wreck;
}

void popup_turret_target_update(PopupTurretRecord* t) { section_target_update(*t); }

void popup_turret_draw(PopupTurretRecord* t) {
    section_flash(*t, kTurretFlashPairs, kTurretFlashParts);
    Matrix base{};
    // Done before the view test, so that pivot and view stay current even on frames where nothing
    // is drawn.
    base_points(*t, &base);
    const Matrix m = stage6_drawn(base);
    if (!section_in_view(*t, m, kTurretBox, popup_turret_end, t->active && !t->destroyed)) return;
    const i8* list = t->draw_cursor.get();
    // A list may be empty, or name the base alone. A second entry is the gun, which needs a matrix
    // of its own because it spins while the base does not.
    if (list[0] < 0) return;
    setup_object_world_lit(&m);
    model_draw_biased(&t->models[list[0]], t->ot_bias);
    if (list[1] < 0) return;
    const i32 at[3] = {t->base_part.x, t->base_part.y, t->base_part.z};
    const Matrix gun = stage6_drawn(stage6_part_matrix(t->header, t->gun_part.angles, at));
    setup_object_world_lit(&gun);
    model_draw_biased(&t->models[list[1]], t->ot_bias);
}

i32 popup_turret_wreck(void* record) {
    return section_steps<PopupTurretRecord, popup_turret_spin_down, popup_turret_burst, popup_turret_draw>(record);
}

void popup_turret_burst(PopupTurretRecord* t) {
    Matrix base{};
    base_points(*t, &base);
    // The wreck whatever stage the gun had unfolded to.
    stage6_part_wreck(*t, kTurretBurstRows, base, t->view, kTurretLists[6], popup_turret_drift);
}

i32 popup_turret_drift(void* record) { return section_steps<PopupTurretRecord, popup_turret_draw>(record); }

i32 popup_turret_end(void* record) { return section_then<popup_turret_free>(record); }

// ---- Platform hatch ----

i32 platform_hatch_init(void* record) {
    PlatformHatchRecord& h = *static_cast<PlatformHatchRecord*>(record);
    const i32 door = stage6_part_open(h, kHatchModels);
    if (door < 0) return 0;
    stage6_part_mount(h, kHatchMounts[door], 0);
    h.may_leave = 0;
    h.header.state = platform_hatch_closed;
    return 0;
}

i32 platform_hatch_closed(void* record) {
    PlatformHatchRecord& h = *static_cast<PlatformHatchRecord*>(record);
    const i16 old = section_count_down(h.timer);
    // The count runs for each hatch, but one that was not armed stays closed after it.
    if (old <= 0 && h.armed) {
        // Must be set before the load, which copies it into each cradle as its wait; the cradles
        // then wait the 60 frames the door takes to swing.
        h.timer = 60;
        h.header.state = platform_hatch_opening;
        se_play(3, 10);
        platform_hatch_load(&h);
    }
    platform_hatch_draw(&h);
    return 0;
}

// Puts four cradles and their missiles into the platform's handle tables. Does nothing once
// platform_end has cleared the link. Each spawn may fail by itself, and its slot then keeps the
// empty handle.
void platform_hatch_load(PlatformHatchRecord* h) {
    PlatformRecord* p = h->platform.get();
    if (p == nullptr) return;
    const EnemyRecord& at = p->header;
    const i32 door = i32(h->header.parameter & 3);
    for (i32 k = 3; k >= 0; --k) {
        // For door 2 and k 3 the slot is 8 and the cradle's parameter 0x23: the door in the upper
        // bits, the cradle below.
        const i32 slot = door * 4 + (3 - k);
        if (EnemyRecord* c = stage6_spawn_child(kS6MissileCradleRow, u32(door << 4 | k), at)) {
            enemy_handle_store(&p->cradles[slot], c);
            auto& cradle = *reinterpret_cast<MissileCradleRecord*>(c);
            cradle.wait = h->timer;
            cradle.loaded = 1;
            // Counted here as well as in platform_move, because children_out is set at the same
            // time. platform_cruise tests the counts before they are rebuilt, and would take 0 for
            // a platform that has lost everything.
            ++p->live_a;
            p->children_out = 1;
        }
        if (EnemyRecord* m = spawn_enemy(stage_type_id(kS6CradleMissileRow))) {
            enemy_handle_store(&p->missiles[slot], m);
            stage6_platform_point(at, kS6CradlePoints[door][k], kS6MissileBelowCradle, m->position);
            auto& missile = *reinterpret_cast<CradleMissileRecord*>(m);
            missile.launched = 0;
            // 120 to 375 frames, longer than the 60 of the opening.
            missile.launch_delay = i16((library_rand() & 0xff) + 60 + 60);
            ++p->live_b;
        }
    }
}

i32 platform_hatch_opening(void* record) {
    PlatformHatchRecord& h = *static_cast<PlatformHatchRecord*>(record);
    const i16 old = section_count_down(h.timer);
    if (old <= 0) {
        h.header.state = platform_hatch_open;
    } else {
        const i32 n = h.timer;
        // Doors 0 and 1 sit at negative x and swing further that way, doors 2 and 3 mirror them.
        // The move in y is the same for both sides.
        const i32 side = (h.header.parameter & 3) < 2 ? -1 : 1;
        h.mount[0] += side * kHatchSwingX[n];
        h.mount[1] += kHatchSwingY[n];
        h.mount_angles[2] = u16(h.mount_angles[2] + side * kHatchSwingAngle[n]);
    }
    platform_hatch_draw(&h);
    return 0;
}

i32 platform_hatch_open(void* record) { return section_steps<PlatformHatchRecord, platform_hatch_draw>(record); }

i32 platform_hatch_end(void* record) { return section_then<object_end_free_model>(record); }

void platform_hatch_draw(PlatformHatchRecord* h) {
    // Seen on screen once, it may leave.
    const Matrix m = stage6_drawn(stage6_part_matrix(h->header, h->mount_angles, h->mount));
    // Works on may_leave through the pointer; platform_end reads the same flag to tell which
    // hatches to end with the platform. As the last step of a frame, an end state set here
    // replaces one the caller chose.
    switch (section_view(m, kHatchBox, &h->may_leave)) {
    case SectionView::kDraw:
        setup_object_world_lit(&m);
        model_draw_biased(&h->models[0], h->ot_bias);
        break;
    case SectionView::kGone:
        h->header.state = platform_hatch_end;
        break;
    case SectionView::kHidden:
        break;
    }
}
