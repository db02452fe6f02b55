/*
 * Brings a flyer down to depth 0, weaves it from side to side and sends it off, with one state
 * function for each stage. The side, the sideways speed and the timer carry over from the descent
 * into the weave, so the motion does not break at the change. Each state sets the velocity first,
 * then the bank that follows from it, and moves and draws last. The generator only chooses a side
 * for each child and leaves the placing to init.
 */
#include "game/enemies/kinds/enemy_f10.h"

#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"

namespace {

constexpr u32 kDebris[2] = {debris_rgb(104, 176, 224), debris_rgb(224, 112, 96)};  // ordinary, carrier
constexpr i8 kFlashParts[] = {0, -1};
// By pattern, child by child: 0 left, 1 right.
constexpr u8 kSidePatterns[kF10MaxPattern + 1][kF10MaxChildren] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 0, 1, 0, 1, 0, 1}, {1, 0, 1, 0, 1, 0, 1, 0}};

F10Record& rec(void* record) { return *static_cast<F10Record*>(record); }

// Gives 64 to 191 frames, drawn anew for each pass so that the weave does not repeat evenly.
i16 new_half_period() { return i16((library_rand() & 127) + 64); }

// A side pattern past the table ends the generator quietly, as too many
// children do.
constexpr GeneratorStart kGenerator{kF10MaxChildren, kF10MaxPattern, enemy_f10_generator_run};

}  // namespace

const std::array<EnemyKindRows, kF10CopyCount> g_enemy_f10_rows =
    kind_copy_rows<F10Record, GeneratorRecord, 0x10000, kF10Rows, enemy_f10_init, kind_generator_init<kGenerator>>();

i32 enemy_f10_init(void* record, F10Copy copy) {
    F10Record& f = rec(record);
    EnemyRecord& e = f.header;
    const u32 p = e.parameter;
    f.copy = u8(copy);
    const F10Row& row = kF10Rows[copy];
    if (!kind_sphere_init(f, row, 3584, kF10HitPoints)) return 0;
    f.variant = i16(p & 0xFF);
    // An x of 0 means that the spawner gave no place; the generator clears the position for this
    // reason.
    if (e.position[0] == 0) {
        e.position[1] = -20480;
        e.position[2] = 49152;
        e.position[0] =
            playfield_unproject_x(f.variant == 1 ? 288 : -288, -640, 1536, g_camera_state.eye_offset_x_gu) * 32;
    }
    // Points towards the middle: a flyer at or left of the camera's follow value moves in +x, one
    // on the right in -x.
    f.side = e.position[0] - g_camera_state.follow_value <= 0 ? 1 : -1;
    e.angles[2] = 0x4000;
    e.angles[0] = u16(f.side * 8192);
    e.angles[1] = 0x3000;
    f.speed = 0;
    e.velocity[0] = 0;
    e.velocity[1] = 448;
    e.velocity[2] = -768;
    f.flash_state = -1;
    // Starts from the angle set above, an eighth of a turn, so the first approach step does not
    // jump.
    f.bank = {e.angles[0], 0, 0, 512};
    f.pitch_turn = {0x3000, 0, 0, 192};
    f.timer = 0;
    f.passes = i16((p >> 8) & 0xFF);
    if (f.passes == 0) f.passes = 3;
    f.half_period = 0;
    f.shot_timer = 0;
    // At rank 64 this gives 57 to 72 frames; a higher rank shortens it.
    f.shot_interval = i16((library_rand() & 15) - ((i32(g_rank) - 1) >> 3) + 64);
    enemy_appeared(&e);
    e.state = enemy_f10_state_descend;
    return 0;
}

// Eight angle units per unit of velocity, so the full 768 leans 6144. The cast to u16 wraps a
// negative lean into the same angle counted from a full turn.
void enemy_f10_bank(F10Record* f) {
    f->bank.target = u16(f->header.velocity[0] * 8);
    approach_angle(&f->bank);
    f->header.angles[0] = f->bank.current;
}

i32 enemy_f10_state_descend(void* record) {
    F10Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF10Tail>(f)) return kind_start_explode<kF10Tail>(f);
    // Tested before moving, so the depth is set to exactly 0 and the weave never starts beyond the
    // plane.
    if (e.position[2] < 1) {
        e.position[2] = 0;
        e.velocity[2] = 0;
        f.half_period = new_half_period();
        f.timer = i16(f.half_period >> 1);  // the first pass starts at its midpoint
        e.state = enemy_f10_state_weave;
        return 1;
    }
    // Reaches the full 768 after 96 frames.
    if (f.speed < 768) f.speed += 8;
    e.velocity[0] = f.side * f.speed;
    enemy_f10_bank(&f);
    // Brakes over the last stretch by a sixteenth a frame, the first step going from -768 to -720.
    if (e.position[2] < 10240) e.velocity[2] -= e.velocity[2] >> 4;
    if (e.velocity[1] > 224) e.velocity[1] -= e.velocity[1] >> 5;
    approach_angle(&f.pitch_turn);
    e.angles[1] = f.pitch_turn.current;
    ++f.timer;
    kind_move_draw(kind_parts_unshaded(f), 0);
    return 0;
}

i32 enemy_f10_state_weave(void* record) {
    F10Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF10Tail>(f)) return kind_start_explode<kF10Tail>(f);
    // Tested before the turn below. The frame that uses up the last pass still moves, with speed
    // 8, and the next call switches to leave.
    if (f.passes == 0) {
        f.timer = 0;
        e.state = enemy_f10_state_leave;
        return 1;
    }
    // Each reversal restarts from speed 0 and costs one pass. The first pass is only a half one,
    // so three passes are two and a half in length.
    if (f.timer > f.half_period) {
        f.side = i16(-f.side);
        f.timer = 0;
        --f.passes;
        f.speed = 0;
        f.half_period = new_half_period();
    }
    // Speeds up in the first half of the pass and loses a thirty-second a frame in the second, 768
    // going to 744, so the turn comes at a lower speed.
    if (f.timer < f.half_period >> 1) {
        if (f.speed < 768) f.speed += 8;
    } else {
        f.speed -= f.speed >> 5;
    }
    if (f.shot_timer > f.shot_interval && g_rank >= 64) {
        const AnglePair a{0, 0};
        spawn_shot(kShotSpinningBullet, reinterpret_cast<LongVector*>(e.position), 3, &a, 2, u16(-32), 0);
        f.shot_timer = 0;
    }
    e.velocity[0] = f.side * f.speed;
    enemy_f10_bank(&f);
    ++f.timer;
    ++f.shot_timer;
    kind_move_draw(kind_parts_unshaded(f), 0);
    return 0;
}

i32 enemy_f10_state_leave(void* record) {
    F10Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF10Tail>(f)) return kind_start_explode<kF10Tail>(f);
    if (!kind_bounds_check<kF10Tail>(f)) return 1;
    // The weave has left the y velocity as the descent ended it; it grows from there, while the
    // last sideways velocity is kept.
    if (e.velocity[1] < 1536) e.velocity[1] += 16;
    enemy_f10_bank(&f);
    ++f.timer;
    kind_move_draw(kind_parts_unshaded(f), 0);
    return 0;
}

KindLook enemy_f10_look(const F10Record& f) {
    const u32 p = f.header.parameter;
    return {.base_score = 100, .max_hit_points = kF10HitPoints, .flash_clut = flash_clut_of(kF10Rows[f.copy], p),
            .flash_pairs = nullptr, .flash_parts = kFlashParts, .debris = debris_of(kDebris, p)};
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_f10_generator_run(void* record) {
    auto& g = *static_cast<GeneratorRecord*>(record);
    if (!generator_turn(&g)) return 0;
    for (i32& p : g.header.position) p = 0;  // the children place themselves
    // Only the variant is filled in. The passes stay 0, which init reads as three.
    u32 child = kSidePatterns[g.pattern][g.index];
    // The item bits go to the last child alone.
    if (g.remaining == 1) child |= g.header.parameter & kItemBitsMask;
    generator_spawn(&g, kind_type_id(kF10Rows[generator_copy(g)]), child);
    return 0;
}
