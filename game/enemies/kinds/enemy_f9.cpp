/*
 * Steers a flyer through a glide and an attack, and runs the generator that sends it in. Init
 * chooses the side and a random final heading; the glide bends the course slightly while speed
 * builds, then the attack steers onto that heading, banks with the turn and fires its pair once.
 * The course lives in the record's z angle, and the velocity is rebuilt from it. The generator
 * moves its own position to the start point before each spawn and packs side and heading into the
 * child's parameter.
 */
#include "game/enemies/kinds/enemy_f9.h"

#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"

namespace {

constexpr u32 kDebris[2] = {debris_rgb(104, 176, 224), debris_rgb(224, 112, 96)};  // ordinary, carrier
constexpr i8 kFlashParts[] = {0, -1};

// The start rows of patterns 4 and 5: playfield point and start heading.
struct StartRow {
    i16 x, y;
    u16 heading;
};
// Rows come in left and right pairs whose headings mirror as 0x8000 minus the other: row 2 has
// 0xF800, row 3 has 0x8800. Rows 6 to 9 lie nearest the middle of the upper edge.
constexpr StartRow kStartRows[10] = {{-192, -64, 0x0000},  {192, -64, 0x8000},  {-192, -96, 0xF800},
                                     {192, -96, 0x8800},   {-144, -136, 0xF000}, {144, -136, 0x9000},
                                     {-96, -136, 0xE800},  {96, -136, 0x9800},   {-48, -136, 0xE000},
                                     {48, -136, 0xA000}};

F9Record& rec(void* record) { return *static_cast<F9Record*>(record); }
u16& bank(F9Record& f) { return f.header.angles[0]; }
u16& course(F9Record& f) { return f.header.angles[2]; }

// From the 512 set at init, 64 calls reach 1024, so the rise is complete before the 76 frames of
// the glide are over.
void speed_up(F9Record& f) {
    if (f.speed < 1024) f.speed += 8;
}

constexpr GeneratorStart kGenerator{kF9MaxChildren, 0xFF, enemy_f9_generator_run};

}  // namespace

const std::array<EnemyKindRows, kF9CopyCount> g_enemy_f9_rows =
    kind_copy_rows<F9Record, GeneratorRecord, 0x10000, kF9Rows, enemy_f9_init, kind_generator_init<kGenerator>>();

i32 enemy_f9_init(void* record, F9Copy copy) {
    F9Record& f = rec(record);
    EnemyRecord& e = f.header;
    const u32 p = e.parameter;
    f.copy = u8(copy);
    const F9Row& row = kF9Rows[copy];
    if (!kind_sphere_init(f, row, 3584, kF9HitPoints)) return 0;
    if (e.position[0] == 0) {
        e.position[1] = (library_rand() & 0x3FFF) + 40960;
        e.position[2] = 0;
        i16 s = -176;
        if ((p & 0xFF) == 2) s = 176;
        else if ((p & 0xFF) == 0 && (library_rand() & 1)) s = 176;
        // The helper takes units 32 times coarser than positions, hence the shift by 5 going in
        // and the factor 32 coming back: a y of 40960 goes in as 1280.
        e.position[0] = playfield_unproject_x(s, e.position[1] >> 5, e.position[2] >> 5,
                                              g_camera_state.eye_offset_x_gu) * 32;
    }
    f.side = u16(p & 0xFF);
    if (f.side == 0) f.side = e.position[0] > 0 ? 1 : 0;
    course(f) = u16(p >> 8);
    bank(f) = e.angles[1] = 0;
    e.velocity[0] = f.side != 0 ? -512 : 512;
    e.velocity[1] = e.velocity[2] = 0;
    f.speed = 512;
    f.flash_state = -1;
    f.unused = 0;
    f.roll = {0, 0, 0, 512};
    // Entries from the left get a final heading of 0xC000 to 0xCFFF, those from the right 0xB000
    // to 0xBFFF. Straight down is 0xC000, so the random part leans the dive away from the side of
    // entry.
    const i32 h = (e.position[0] < 1 ? -16384 : -20480) + (library_rand() & 0xFFF);
    f.heading = {0, u16(h), 0, 512};
    f.timer = 0;
    f.shot_done = g_rank < 64 ? 1 : 0;
    enemy_appeared(&e);
    e.state = enemy_f9_state_glide;
    return 0;
}

// No bounds are tested while gliding: start rows 0 and 1 lie at x -192 and 192, outside the limit
// of 184 that the attack checks.
i32 enemy_f9_state_glide(void* record) {
    F9Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF9Tail>(f)) return kind_start_explode<kF9Tail>(f);
    // The switching frame neither moves nor draws here; returning 1 lets the attack run within the
    // same frame.
    if (f.timer > 75) {
        f.timer = 0;
        e.state = enemy_f9_state_attack;
        return 1;
    }
    // Over 76 frames the steps of 4 add up to 304 units, under 2 degrees where 65536 is a full
    // turn.
    course(f) = u16(course(f) + (f.side != 0 ? 4 : -4));
    velocity_along(e.velocity, course(f), f.speed);
    speed_up(f);
    ++f.timer;
    kind_move_draw(kind_parts_unshaded(f), 0);
    return 0;
}

i32 enemy_f9_state_attack(void* record) {
    F9Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF9Tail>(f)) return kind_start_explode<kF9Tail>(f);
    if (!kind_bounds_check<kF9Tail>(f)) return 1;
    // heading.current is still 0 from init and the target is never 0, so the first attack frame
    // enters here and loads the course the glide left. Once the two agree, the velocity stays as
    // last computed.
    if (f.heading.current != f.heading.target) {
        f.heading.current = course(f);
        approach_angle(&f.heading);
        course(f) = f.heading.current;
        velocity_along(e.velocity, course(f), f.speed);
    }
    if (f.timer > 30 && f.shot_done == 0) {
        AimPoint from{e.position[0], e.position[1], e.position[2], 0};
        const i32 a = aim_at_player(3, &from) * 16;
        for (i32 sign : {1, -1}) {
            // Each shot draws its own spread of 512 to 1535 units, about 3 to 8 degrees to its
            // side of the aim.
            const i32 d = sign * ((library_rand() & 0x3FF) + 512);
            const AnglePair pair{u16(a + d), 0};
            spawn_shot(kShotSpinningBullet, reinterpret_cast<LongVector*>(e.position), 0, &pair, 1, u16(-32), 0);
        }
        f.shot_done = 1;
    }
    // The roll follows the turning speed, not the heading: a speed of 512 asks for -4096, a
    // sixteenth of a turn.
    f.roll.target = u16(-8 * f.heading.speed);
    approach_angle(&f.roll);
    bank(f) = f.roll.current;
    speed_up(f);
    ++f.timer;
    kind_move_draw(kind_parts_unshaded(f), 0);
    return 0;
}

KindLook enemy_f9_look(const F9Record& f) {
    const u32 p = f.header.parameter;
    return {.base_score = 100, .max_hit_points = kF9HitPoints, .flash_clut = flash_clut_of(kF9Rows[f.copy], p),
            .flash_pairs = nullptr, .flash_parts = kFlashParts, .debris = debris_of(kDebris, p)};
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_f9_generator_run(void* record) {
    auto& g = *static_cast<GeneratorRecord*>(record);
    if (!generator_turn(&g)) return 0;
    i32 x = 0, y = 0;
    u32 heading = 0, side = 0;
    if (g.pattern == 4 || g.pattern == 5) {
        const StartRow& s = kStartRows[g.pattern == 4 ? library_rand() % 10 : 6 + library_rand() % 4];
        x = s.x;
        y = s.y;
        heading = s.heading;
    } else {
        y = -72 - (library_rand() & 31);
        switch (g.pattern) {
        case 0: x = -176; break;
        case 1: x = 176; break;
        case 2: x = (library_rand() & 1) ? -176 : 176; break;
        case 3: x = g_players[0].x - g_camera_state.follow_value <= 0 ? 176 : -176; break;
        default: break;
        }
        if (g.pattern <= 3) {
            heading = x > 0 ? 0x8000 : 0;
            side = 2;
        }
    }
    i32 at[3] = {};
    // A point that does not convert leaves the generator's position as it was.
    if (screen_point_to_playfield(i16(x), i16(y), 0, g_camera_state.eye_offset_x_gu, at)) {
        geometry_to_world_units(at);
        for (int i = 0; i < 3; ++i) g.header.position[i] = at[i];
    }
    // Pattern 1, for example, gives 0x800002: heading 0x8000 above side 2. Only the last child
    // also gets the item bits, so a group has one carrier at most.
    u32 child = side | heading << 8;
    if (g.remaining == 1) child |= g.header.parameter & kItemBitsMask;
    generator_spawn(&g, kind_type_id(kF9Rows[generator_copy(g)]), child);
    return 0;
}
