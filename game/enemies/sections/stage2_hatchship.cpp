/*
 * Runs a ship, its two doors and its core as separate records, each a chain of state functions
 * that replace header.state. The ship spawns the doors in its init and the pods and core when its
 * glide begins, then places pods and core from its own position every frame. News passes both ways
 * between ship and core: the core reads the ship's entering byte through a pointer, and the ship
 * copies the core's destroyed byte. That copy starts the sinking. Since the pointer leads into the
 * ship's record, the ship must clear it through stop_core before it goes.
 */
#include "game/enemies/sections/stage2_hatchship.h"

#include <cstdio>
#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/section_parts.h"
#include "game/enemies/sections/salvo_turret.h"
#include "game/play/gauges/feedback.h"
#include "game/play/motion/motion.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/visibility.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

static_assert(ends_through<ModelsAfterHeader<1>>(offsetof(HatchshipRecord, model)) &&
                  ends_through<ModelsAfterHeader<1>>(offsetof(HatchshipDoorRecord, model)) &&
                  ends_through<ModelsAfterHeader<1>>(offsetof(HatchshipCoreRecord, model)),
              "object_end_free_model frees the instance");

namespace {

// A path set: the ship glides along x from x0 to x1 at (y, z); the doors
// open along z from z0 to the two stops at the ship's stop x.
struct PathSet {
    // x0 and x1 are the ship's ends; the doors use x1 for their whole path, so they stand at the
    // stop place while the ship is still on its way.
    i32 x0, x1, y, z;
    i32 ship_start, ship_stop;
    i32 door_z0, door_a_z1, door_b_z1;
    i32 door_start, door_stop;
};
// The set number's low bit is also the mirror bit, so odd rows must be the ones that glide toward
// smaller x. In each row the doors start 10 frames before the ship, begin 240 above the ship's z
// and open 400 either way: -7440 gives -7200, then -6800 and -7600.
constexpr PathSet kPathSets[kHatchshipPathSets] = {
    {-25200, -22832, 16720, -7440, 2930, 3030, -7200, -6800, -7600, 2920, 2990},
    {-16464, -18832, 17872, -7440, 2950, 3050, -7200, -6800, -7600, 2940, 3010},
    {-25200, -22832, 19024, -7920, 3010, 3190, -7680, -7280, -8080, 3000, 3150},
    {-16464, -18832, 20176, -7920, 3010, 3210, -7680, -7280, -8080, 3000, 3170},
    {-25200, -22832, 21328, -8400, 3010, 3280, -8160, -7760, -8560, 3000, 3070},
    {-16464, -18832, 22480, -8400, 3010, 3280, -8160, -7760, -8560, 3000, 3070},
};

constexpr HatchshipPath path_of(i32 x0, i32 x1, i32 y, i32 z0, i32 z1, i32 f0, i32 f1) {
    return {PathWaypoint{x0, y, z0, 0, 0, 0, f0}, PathWaypoint{x1, y, z1, 0, 0, 0, f1}};
}
// Evaluated as a constant expression, so the table is ready before any code runs. The enum values
// index the inner array and must stay in step with the three assignments.
constexpr std::array<std::array<HatchshipPath, kHatchshipPathKinds>, kHatchshipPathSets> paths() {
    std::array<std::array<HatchshipPath, kHatchshipPathKinds>, kHatchshipPathSets> out{};
    for (u32 k = 0; k < kHatchshipPathSets; ++k) {
        const PathSet& s = kPathSets[k];
        out[k][kHatchshipShipPath] = path_of(s.x0, s.x1, s.y, s.z, s.z, s.ship_start, s.ship_stop);
        out[k][kHatchshipDoorAPath] = path_of(s.x1, s.x1, s.y, s.door_z0, s.door_a_z1, s.door_start, s.door_stop);
        out[k][kHatchshipDoorBPath] = path_of(s.x1, s.x1, s.y, s.door_z0, s.door_b_z1, s.door_start, s.door_stop);
    }
    return out;
}

// Offsets from the ship (world units), x negated for a mirrored ship.
constexpr i32 kCoreOffset[3] = {9728, 0, 6912};
// World units, 32 to a geometry unit: 34560 is 1080 and 59392 is 1856 along the ship.
constexpr i32 kPodOffsets[2][3] = {{34560, 0, 6912}, {59392, 0, 6912}};

// Boxes for object_on_screen, by the mirror bit.
constexpr i16 kShipBoxes[2][6] = {{2191, -173, 564, -559, 272, -126}, {173, -2191, 564, -559, 272, -126}};
// The mirrored row negates and swaps the x pair, so 176, 0 becomes 0, -176 and the larger bound
// stays first.
constexpr i16 kDoorABoxes[2][6] = {{176, 0, 408, -408, 552, 0}, {0, -176, 408, -408, 552, 0}};
constexpr i16 kDoorBBoxes[2][6] = {{176, 0, 408, -408, 0, -552}, {0, -176, 408, -408, 0, -552}};

// The sink's burst rows: offset, scale added, radius.
struct BurstRow {
    i16 x, y, z, scale_add, radius;
};
constexpr BurstRow kBurstRows[9] = {
    {-160, 0, 0, 6144, 64},    {512, 0, 0, 8192, 128},   {1536, 0, 0, 8192, 128},
    {2048, -512, 0, 4096, 256}, {2048, 512, 0, 4096, 256}, {0, -512, 0, 4096, 256},
    {0, 512, 0, 4096, 256},    {1024, -512, 0, 4096, 256}, {1024, 0, 0, 4096, 256},
};

constexpr ObjectHandle kNone = {kNoSlot, 0};
constexpr u32 kExplosion = 0x10015;
constexpr u32 kExplosionSilent = 0x80010015;
constexpr i32 kEaseMinStep = 128;
constexpr i32 kShipEase = 30, kDoorEase = 15;
constexpr i32 kDoorABias = -512;
constexpr i32 kDoorSoundBank = 3, kDoorSoundProgram = 10;
constexpr u16 kCoreFlashClut = 0x4236;
constexpr i8 kCoreFlashParts[] = {0, -1};
constexpr u32 kPodSecondStyle = 0x1000000;
constexpr u32 kPodStyleBits = 0xF0000;
// Sink timers.
constexpr i16 kSinkMoveAfter = 10, kSinkFirstExplosion = 5, kSinkBurstsFrom = 46, kSinkLast = 74;
// Values of the ship's sink timer at which pod 0 and pod 1 are released.
constexpr i16 kPodBreakOff[2] = {20, 25};

HatchshipRecord& ship_of(void* record) { return *static_cast<HatchshipRecord*>(record); }
HatchshipDoorRecord& door_of(void* record) { return *static_cast<HatchshipDoorRecord*>(record); }
HatchshipCoreRecord& core_of(void* record) { return *static_cast<HatchshipCoreRecord*>(record); }

bool mirrored(const EnemyRecord& e) { return (e.parameter & kHatchshipMirror) != 0; }
i32 mirror_x(const EnemyRecord& e, i32 x) { return mirrored(e) ? -x : x; }

ModelData* model_at(i32 file, u32 entry) { return model_in_file(file, entry + 1); }

// The object's matrix: Rzyx of its angles, translation = position >> 5.
Matrix object_matrix(const EnemyRecord& e) {
    Matrix m{};
    // Record angles have 65,536 steps a turn and the rotation call takes 4,096, hence the shift: a
    // quarter turn of 0x4000 becomes 1024.
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &m);
    for (int k = 0; k < 3; ++k) m.t[k] = e.position[k] >> 5;
    return m;
}

void draw(EnemyRecord& e, ModelInstance* model, bool biased) {
    const Matrix m = object_matrix(e);
    setup_object_world_lit(&m);
    if (biased) model_draw_biased(model, kDoorABias);
    else model_draw(model);
}

// Position, angles and waypoint frame from the path's first point.
template <class R>
void path_start(R& r, const PathWaypoint* path) {
    // Shared by ship and doors. The target is only cleared here; path_next fills it before a move
    // state eases toward it.
    EnemyRecord& e = r.header;
    r.path = path;
    e.position[0] = path->x * 32;
    e.position[1] = path->y * 32;
    e.position[2] = path->z * 32;
    e.angles[0] = u16(path->angle_x * 16);
    e.angles[1] = u16(path->angle_y * 16);
    e.angles[2] = u16(path->angle_z * 16);
    r.waypoint_frame = i16(path->frame);
    for (int k = 0; k < 3; ++k) e.velocity[k] = 0, r.target[k] = 0;
}

// On the waypoint's frame: the next waypoint becomes the target. False
// while waiting.
template <class R>
bool path_next(R& r) {
    // May succeed only once per record, since a path has two points and a second step would run
    // past its end. Ship set 0 waits until clock 2930, then gets target x -22832 * 32 = -730624
    // and waypoint frame 3030. A record that starts late succeeds on its first run.
    if (r.waypoint_frame > g_stage_clock) return false;
    r.path = r.path.get() + 1;
    const PathWaypoint& w = *r.path;
    r.target[0] = w.x * 32;
    r.target[1] = w.y * 32;
    r.target[2] = w.z * 32;
    r.waypoint_frame = i16(w.frame);
    return true;
}

// The ship's position plus its rotation times the offset.
void rotated_from_ship(const EnemyRecord& ship, const Matrix& m, const i32 offset[3], i32 out[3]) {
    section_point(m, ship.position, offset, out);
}

// Leaves out the ship's rotation. That holds because the path angles are all 0 and the ship turns
// only while sinking, when follow is called without the core.
void core_offset_from_ship(const EnemyRecord& ship, i32 out[3]) {
    out[0] = ship.position[0] + mirror_x(ship, kCoreOffset[0]);
    out[1] = ship.position[1] + kCoreOffset[1];
    out[2] = ship.position[2] + kCoreOffset[2];
}

// Pods (and in move and hold the core) follow the ship.
void follow(HatchshipRecord& s, bool with_core) {
    EnemyRecord& e = s.header;
    const Matrix m = object_matrix(e);
    for (int i = 0; i < 2; ++i) {
        // Handles are looked up again every frame because a pod can end before the ship; a missing
        // one is skipped.
        EnemyRecord* pod = enemy_from_handle(&s.pods[i]);
        if (!pod) continue;
        rotated_from_ship(e, m, s.pod_offsets[i], pod->position);
        pod->angles[1] = e.angles[1];
        // The sink timer rises by one a run and follow is called once per run, so the equality
        // test fires once for each pod.
        if (e.state.get() == enemy_hatchship_state_sink && s.timer == kPodBreakOff[i]) hatchship_pod_break_off(pod);
    }
    if (!with_core) return;
    auto* core = reinterpret_cast<HatchshipCoreRecord*>(enemy_from_handle(&s.core));
    if (!core) return;
    core_offset_from_ship(e, core->header.position);
    // Kept in the ship's own record, so the news outlasts the core. It is never cleared again
    // after init.
    if (core->destroyed) s.core_destroyed = 1;
}

// An explosion at an offset from the ship (ship axes, geometry units).
void explode_at(HatchshipRecord& s, i32 x, i32 y, i32 z, u32 id, u16 scale) {
    EnemyRecord& e = s.header;
    const Matrix m = object_matrix(e);
    // Offsets are narrowed to 16 bits, so they must be given in geometry units, not world units.
    // The rotated result is multiplied by 32 before the ship's position is added: on an unturned
    // ship, x 512 lands 16384 world units away.
    const ShortVector v{i16(x), i16(y), i16(z), 0};
    LongVector r{};
    apply_matrix(&m, &v, &r);
    s.explosion_position[0] = e.position[0] + 32 * r.x;
    s.explosion_position[1] = e.position[1] + 32 * r.y;
    s.explosion_position[2] = e.position[2] + 32 * r.z;
    for (i32& v : s.explosion_velocity) v = 0;
    spawn_effect_at(id, reinterpret_cast<const LongVector*>(s.explosion_position),
                    reinterpret_cast<const LongVector*>(s.explosion_velocity), scale, 0);
}

// The core is told to go (the ship leaves or ends first); it no longer
// reads the ship's entering byte.
void stop_core(HatchshipRecord& s) {
    auto* core = reinterpret_cast<HatchshipCoreRecord*>(enemy_from_handle(&s.core));
    if (!core) return;
    // Cleared whatever state the core is in, as even an ending core must not keep an address
    // inside the ship.
    core->entering = nullptr;
    // A core that has ended or is already freeing its model is left alone, so it isn't sent back
    // through its end state. This also lets stop_core be called twice, as happens when the ship
    // leaves the view.
    if (core->header.state.get() != nullptr && core->header.state.get() != object_end_free_model)
        core->header.state = enemy_hatchship_core_end;
}

}  // namespace

const std::array<std::array<HatchshipPath, kHatchshipPathKinds>, kHatchshipPathSets> g_hatchship_paths = paths();

const std::array<EnemyKindRows, kHatchshipCopyCount> g_enemy_hatchship_rows =
    kind_copy_rows<HatchshipRecord, NoKindGenerator, 0, kHatchshipRows, enemy_hatchship_init, nullptr>();
const std::array<EnemyKindRows, kHatchshipCopyCount> g_enemy_hatchship_core_rows =
    kind_copy_rows<HatchshipCoreRecord, NoKindGenerator, 0, kHatchshipCoreRows, enemy_hatchship_core_init, nullptr>();
const std::array<EnemyKindRows, kHatchshipCopyCount> g_enemy_hatchship_door_rows =
    kind_copy_rows<HatchshipDoorRecord, NoKindGenerator, 0, kHatchshipDoorRows, enemy_hatchship_door_init, nullptr>();

void hatchship_pod_break_off(EnemyRecord* pod) {
    const EnemyTypeEntry* row = enemy_type_row(pod->type_id);
    // The row decides which type a pod really is, so its record size is checked before the record
    // is treated as a salvo turret.
    if (!row || row->size < sizeof(SalvoTurretRecord)) return;
    reinterpret_cast<SalvoTurretRecord*>(pod)->crash_flag = 1;
}

void hatchship_cores_check([[maybe_unused]] const void* owner, [[maybe_unused]] u32 bytes) {
#ifndef NDEBUG
    u8* heap = g_enemy_pool.stage_heap.get();
    if (!heap || g_stage_id != kStage2) return;
    const u32 core_type = kind_type_id(kHatchshipCoreRows[kHatchshipStage2]);
    const u32 first = addr32(owner);
    for (void* r = heap_first(heap); r < heap_end(heap); r = heap_next(r)) {
        const auto* c = static_cast<const HatchshipCoreRecord*>(r);
        // Records of every type share this heap. Only the common header is read until the type
        // matches; the entering field means nothing in other records.
        if (!c->header.state || c->header.type_id != core_type) continue;
        // Skips pointers outside the record of the given size. A ship's entering byte is at offset
        // 127 of 188, so a core that still points to it is caught, while one detached by stop_core
        // passes.
        if (c->entering.addr < first || c->entering.addr - first >= bytes) continue;
        std::fprintf(stderr, "a hatch-ship core outlives the ship at %#x it points into\n", first);
        std::abort();
    }
#endif
}

// ---- Ship ---------------------------------------------------------------------------------------

i32 enemy_hatchship_init(void* record, HatchshipCopy) {
    HatchshipRecord& s = ship_of(record);
    EnemyRecord& e = s.header;
    const u32 set = e.parameter & 7;
    // Sets 6 and 7 have no path: the ship ends before anything is built,
    // spawned or counted.
    if (set >= kHatchshipPathSets) {
        e.state = nullptr;
        return 0;
    }
    ModelData* model = model_at(kHatchshipModelFile, mirrored(e) ? kHatchshipEntryMirrored : kHatchshipEntry);
    if (!model || !model_instance_build(&s.model, model, 0)) {
        e.state = enemy_hatchship_end;
        return 1;
    }
    // Only the start point is applied here; the ship is drawn standing there until its start
    // frame.
    path_start(s, g_hatchship_paths[set][kHatchshipShipPath].data());
    for (auto& offset : s.pod_offsets)
        for (i32& v : offset) v = 0;
    s.core_destroyed = 0;
    // Must be 1 before the core exists, since the core reads this byte to learn whether it may
    // die.
    s.entering = 1;
    s.timer = 0;
    s.burst_counter = 0;
    s.random = i16(library_rand());
    for (u32 i = 0; i < 2; ++i) {
        EnemyRecord* door = spawn_enemy(kind_type_id(kHatchshipDoorRows[kHatchshipStage2]));
        s.doors[i] = kNone;
        if (!door) continue;
        enemy_handle_store(&s.doors[i], door);
        // Bit 3 selects the door and the low bits carry set and mirror over: for a ship of set 1,
        // the second door gets 8 | 1 = 9.
        door->parameter = i << 3 | (e.parameter & 15);
    }
    // The wait state fills these when the glide begins; until then the ship has neither pods nor
    // core.
    s.pods[0] = s.pods[1] = s.core = kNone;
    e.state = enemy_hatchship_state_wait;
    return 0;
}

i32 enemy_hatchship_state_wait(void* record) {
    HatchshipRecord& s = ship_of(record);
    draw(s.header, &s.model, false);
    // The pods and core are spawned in the same run that sets the target, so they exist before the
    // first easing step.
    if (!path_next(s)) return 0;
    s.header.state = enemy_hatchship_state_move;
    enemy_hatchship_spawn_pods(&s);
    enemy_hatchship_spawn_core(&s);
    return 0;
}

void enemy_hatchship_spawn_pods(HatchshipRecord* ship) {
    HatchshipRecord& s = *ship;
    EnemyRecord& e = s.header;
    const Matrix m = object_matrix(e);
    // Any nonzero value in bits 16-19 gives the same single flag: 0x10001 and 0x30001 both yield
    // 0x1000000.
    const u32 style = (e.parameter & kPodStyleBits) ? kPodSecondStyle : 0;
    for (int i = 0; i < 2; ++i) {
        // The mirror is applied once here; follow later uses the stored offsets as they are and
        // adds only the rotation.
        s.pod_offsets[i][0] = mirror_x(e, kPodOffsets[i][0]);
        s.pod_offsets[i][1] = kPodOffsets[i][1];
        s.pod_offsets[i][2] = kPodOffsets[i][2];
        EnemyRecord* pod = spawn_enemy(stage_type_id(kHatchshipPodRow));
        s.pods[i] = kNone;
        if (!pod) continue;
        enemy_handle_store(&s.pods[i], pod);
        rotated_from_ship(e, m, s.pod_offsets[i], pod->position);
        pod->parameter = style;
    }
}

void enemy_hatchship_spawn_core(HatchshipRecord* ship) {
    HatchshipRecord& s = *ship;
    auto* core = reinterpret_cast<HatchshipCoreRecord*>(spawn_enemy(kind_type_id(kHatchshipCoreRows[kHatchshipStage2])));
    s.core = kNone;
    // Without a core nothing can set core_destroyed, so the ship holds its place until it leaves
    // the view.
    if (!core) return;
    enemy_handle_store(&s.core, &core->header);
    // The core's init registers its target at this position, so it has to be written before that
    // runs. The destroyed byte is cleared here too, because the init doesn't touch it.
    core_offset_from_ship(s.header, core->header.position);
    core->header.parameter = 0;
    core->destroyed = 0;
    core->entering = &s.entering;
}

i32 enemy_hatchship_state_move(void* record) {
    HatchshipRecord& s = ship_of(record);
    EnemyRecord& e = s.header;
    ease_toward_noresult(&e.position[0], &e.velocity[0], s.target[0], kShipEase, kEaseMinStep, kShipEase);
    // Comes after the easing so that pods and core are placed from this frame's ship position, not
    // the last one.
    follow(s, true);
    draw(e, &s.model, false);
    if (s.waypoint_frame <= g_stage_clock) {
        // From here on the core can be destroyed. The ship keeps whatever position the easing
        // reached; the hold state doesn't move it.
        s.entering = 0;
        e.state = enemy_hatchship_state_hold;
    }
    return 0;
}

i32 enemy_hatchship_state_hold(void* record) {
    HatchshipRecord& s = ship_of(record);
    EnemyRecord& e = s.header;
    follow(s, true);
    draw(e, &s.model, false);
    // Tested before the view, so a ship whose core was destroyed sinks even if it has just left
    // the screen.
    if (s.core_destroyed) {
        e.state = enemy_hatchship_start_sink;
        return 0;
    }
    // The view test is left out on one frame in four.
    if (g_frame_mod4 == 0) return 0;
    const Matrix m = object_matrix(e);
    if (object_on_screen(&m, kShipBoxes[mirrored(e) ? 1 : 0])) return 0;
    stop_core(s);
    e.state = enemy_hatchship_end;
    return 0;
}

// Velocities carry 11 fraction bits: 0x200000 is 1024 world units a frame along x and 0x20000 is
// 64 along z.
i32 enemy_hatchship_start_sink(void* record) {
    EnemyRecord& e = ship_of(record).header;
    e.velocity[0] = 0x200000;
    e.velocity[1] = 0;
    e.velocity[2] = 0x20000;
    e.state = enemy_hatchship_state_sink;
    return 1;
}

i32 enemy_hatchship_state_sink(void* record) {
    HatchshipRecord& s = ship_of(record);
    EnemyRecord& e = s.header;
    // Moves on timer values 11 to 75, which makes 65 turns of 0x100, or 0x4100 in all: just over a
    // quarter turn.
    if (s.timer > kSinkMoveAfter) {
        e.angles[1] = u16(e.angles[1] + (mirrored(e) ? -0x100 : 0x100));
        e.position[0] += mirror_x(e, e.velocity[0] >> 11);
        e.position[1] += e.velocity[1] >> 11;
        e.position[2] -= e.velocity[2] >> 11;
        // The x speed loses a sixteenth each frame, from 1024 to 960 and so on, but never drops
        // under 0x800, one unit a frame. The z speed grows by a sixteenth, from 64 to 68, so the
        // path bends from sideways to falling z.
        e.velocity[0] = std::max(e.velocity[0] - (e.velocity[0] >> 4), 0x800);
        e.velocity[2] += e.velocity[2] >> 4;
    }
    // The core is already ending at this point, so only the pods are carried along; their release
    // is also timed in here.
    follow(s, false);
    draw(e, &s.model, false);
    if (s.timer > kSinkLast) {
        vibration_request(128, 8);
        e.state = enemy_hatchship_end;
        return 0;
    }
    // Bursts need a timer of at least 46 with bit 3 set: 46-47, 56-63 and 72-74, 13 frames in all.
    // On the other frames only timer 5 does anything, a single explosion on a circle of radius 64
    // around x -160.
    if (s.timer < kSinkBurstsFrom || (s.timer & 8) == 0) {
        if (s.timer == kSinkFirstExplosion) {
            const i32 r = s.random & 0xFFF;
            explode_at(s, mirror_x(e, ((fixed_cos(r) * 64) >> 12) - 160), (fixed_sin(r) * 64) >> 12, 0, kExplosion,
                       0x3000);
            vibration_request(128, 4);
        }
    } else {
        // One random value picks row, angle and scale. It is drawn anew except on every fourth
        // burst, starting with the first, which halves the value left from before. If 1000 remains
        // after the shift, the row is 1000 % 9 = 1, the angle 1000 and the scale 1000 + 8192 +
        // 2048 = 11240.
        const u16 old = s.burst_counter++;
        if (old & 3) s.random = i16(library_rand());
        s.random = i16(s.random >> 1);
        const BurstRow& row = kBurstRows[s.random % 9];
        const i32 a = s.random & 0xFFF;
        const i32 x = ((fixed_cos(a) * row.radius) >> 12) + row.x;
        const i32 y = ((fixed_sin(a) * row.radius) >> 12) + row.y;
        const u16 scale = u16((s.random & 0x7FF) + row.scale_add + 0x800);
        // The counter has already been raised: bursts 1 to 3 use kExplosionSilent, 4 to 7
        // kExplosion, and so on in fours.
        explode_at(s, mirror_x(e, x), y, row.z, (s.burst_counter & 4) ? kExplosion : kExplosionSilent, scale);
    }
    ++s.timer;
    return 0;
}

// Failed model builds, leaving the view and the finished sinking all come through here, so the
// core is detached before the ship's model and record go.
i32 enemy_hatchship_end(void* record) {
    HatchshipRecord& s = ship_of(record);
    stop_core(s);
    s.header.state = object_end_free_model;
    return 1;
}

// ---- Doors --------------------------------------------------------------------------------------

i32 enemy_hatchship_door_init(void* record, HatchshipCopy) {
    HatchshipDoorRecord& d = door_of(record);
    EnemyRecord& e = d.header;
    // The door repeats the ship's range test because it indexes the path table with its own
    // parameter.
    const u32 set = e.parameter & 7;
    if (set >= kHatchshipPathSets) {
        e.state = nullptr;
        return 0;
    }
    const bool door_b = (e.parameter & kHatchshipDoorB) != 0;
    const u32 entry = door_b ? (mirrored(e) ? kHatchshipDoorBEntryMirrored : kHatchshipDoorBEntry)
                             : (mirrored(e) ? kHatchshipDoorAEntryMirrored : kHatchshipDoorAEntry);
    ModelData* model = model_at(kHatchshipModelFile, entry);
    if (!model || !model_instance_build(&d.model, model, 0)) {
        e.state = enemy_hatchship_door_end;
        return 1;
    }
    path_start(d, g_hatchship_paths[set][door_b ? kHatchshipDoorBPath : kHatchshipDoorAPath].data());
    e.state = enemy_hatchship_door_state_wait;
    return 0;
}

namespace {
// Only door A is drawn with the bias; door B uses the plain draw.
void draw_door(HatchshipDoorRecord& d) { draw(d.header, &d.model, (d.header.parameter & kHatchshipDoorB) == 0); }
}  // namespace

i32 enemy_hatchship_door_state_wait(void* record) {
    HatchshipDoorRecord& d = door_of(record);
    draw_door(d);
    if (!path_next(d)) return 0;
    d.header.state = enemy_hatchship_door_state_move;
    // Played on the state change, so it is requested once per door, on the frame it starts to
    // open.
    se_play(kDoorSoundBank, kDoorSoundProgram);
    return 0;
}

i32 enemy_hatchship_door_state_move(void* record) {
    HatchshipDoorRecord& d = door_of(record);
    EnemyRecord& e = d.header;
    // Only z is eased, as both points of a door's path share x and y.
    ease_toward_noresult(&e.position[2], &e.velocity[2], d.target[2], kDoorEase, kEaseMinStep, kDoorEase);
    draw_door(d);
    if (d.waypoint_frame <= g_stage_clock) e.state = enemy_hatchship_door_state_hold;
    return 0;
}

i32 enemy_hatchship_door_state_hold(void* record) {
    HatchshipDoorRecord& d = door_of(record);
    EnemyRecord& e = d.header;
    draw_door(d);
    // Doors watch the view for themselves and get no word from the ship, so they stay in place
    // while it sinks.
    if (g_frame_mod4 == 0) return 0;
    const Matrix m = object_matrix(e);
    const auto& boxes = (e.parameter & kHatchshipDoorB) ? kDoorBBoxes : kDoorABoxes;
    if (object_on_screen(&m, boxes[mirrored(e) ? 1 : 0])) return 0;
    // Drawn this frame: the instance is freed on the next run, once the
    // frame's tables no longer hold its packets.
    e.state = enemy_hatchship_door_end;
    return 0;
}

i32 enemy_hatchship_door_end(void* record) {
    door_of(record).header.state = object_end_free_model;
    return 1;
}

// ---- Core ---------------------------------------------------------------------------------------

i32 enemy_hatchship_core_init(void* record, HatchshipCopy) {
    HatchshipCoreRecord& c = core_of(record);
    EnemyRecord& e = c.header;
    ModelData* model = model_at(kHatchshipCoreModelFile, kHatchshipCoreEntry);
    if (!model || !model_instance_build(&c.model, model, 0)) {
        // Ends at once instead of through enemy_hatchship_core_end, since the target isn't set up
        // yet and has no locks to release.
        model_instance_free(&c.model);
        e.state = nullptr;
        return 0;
    }
    for (int k = 0; k < 3; ++k) e.angles[k] = 0, e.velocity[k] = 0;
    target_init(&c.target, reinterpret_cast<const LongVector*>(e.position), kHatchshipCoreHitPoints, 32);
    c.target.flags |= kTargetCameraRelative;
    c.targetable = 1;
    c.flash_state = -1;
    e.state = enemy_hatchship_core_state_run;
    return 0;
}

i32 enemy_hatchship_core_state_run(void* record) {
    HatchshipCoreRecord& c = core_of(record);
    EnemyRecord& e = c.header;
    LockTarget& t = c.target;
    if (t.frame_flags & kTargetKillerMask) {
        t.hit_points -= t.damage;
        // Death needs a value below zero: with 1535 points, damage of exactly 1535 leaves 0 and
        // the core lives.
        if (t.hit_points < 0) {
            // A null pointer means the ship has gone and counts as not entering. While the byte is
            // set, overkill is held at 0, so once the ship has stopped the next hit with damage of
            // 1 or more destroys the core.
            if (c.entering && *c.entering) {
                t.hit_points = 0;  // the ship is still gliding in
            } else {
                target_award_score(&t, kHatchshipCoreScore);
                c.targetable = 0;
                spawn_destruction_effect(&t, kExplosion, reinterpret_cast<const LongVector*>(e.position),
                                         reinterpret_cast<const LongVector*>(e.velocity), 0x2000, -64);
                vibration_request(128, 4);
                // Read by the ship in follow. Clearing targetable above also stops the target
                // update at the end of this same run, while the core is still drawn one last time.
                c.destroyed = 1;
                e.state = enemy_hatchship_core_end;
            }
        }
    }
    model_parts_flash(&c.flash_state, &c.model, t.damage, kCoreFlashClut, kCoreFlashParts);
    draw(e, &c.model, false);
    if (c.targetable) target_update(&t);
    return 0;
}

i32 enemy_hatchship_core_end(void* record) {
    HatchshipCoreRecord& c = core_of(record);
    // The target is part of this record, so locks on it are released before the record is given
    // up. Both a destroyed core and one stopped by the ship pass through here.
    target_release_locks(&c.target);
    c.header.state = object_end_free_model;
    return 1;
}
