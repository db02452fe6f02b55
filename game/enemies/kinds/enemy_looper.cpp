/*
 * Runs an enemy that keeps a position in its header and a second one, view_pos, from which it is
 * drawn, hit and fired. In the loop state the header position is in world space and
 * enemy_looper_move_draw projects it; the other states work in camera space directly. Init picks a
 * route by variant: loop, descend, weave and leave, or the sweep alone. A state that hands over
 * prepares the fields of the next one, and sweep and timer change meaning on the way. The
 * generator spawns its children one by one, then watches their states to know when to stop the
 * looping sound.
 */
#include "game/enemies/kinds/enemy_looper.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

constexpr i32 kModelFile = 171;
constexpr u16 kFlashClut = 0x413F, kCarrierClut = 0x41BF;
constexpr u32 kCarrierPairs[2] = {clut_pair(kFlashClut, kCarrierClut), 0};
constexpr u32 kDebris[2] = {debris_rgb(120, 136, 216), debris_rgb(200, 64, 48)};  // ordinary, carrier
constexpr i8 kFlashParts[] = {0, -1};
constexpr i32 kStationX[kLooperStations] = {-24576, -12288, 0, 12288, 24576};  // beside the pan
// Three sides of each box sit at the limits of i16, so a single edge decides: a leaving looper may
// drift far sideways and still goes on until it is above row -144.
constexpr ScreenBounds kTopBound{-32768, 32767, -144, 32767};
constexpr ScreenBounds kBottomBound{-32768, 32767, -32768, 144};

LooperRecord& rec(void* record) { return *static_cast<LooperRecord*>(record); }
u16& roll(LooperRecord& l) { return l.header.angles[0]; }
u16& pitch(LooperRecord& l) { return l.header.angles[1]; }
u16& heading(LooperRecord& l) { return l.header.angles[2]; }
// The mask wraps negative angles and whole turns into the table: 5120 reads entry 1024 and -1
// reads 4095, so callers can pass running sums.
const SinCos& trig(i32 a) { return g_sincos_table[a & 0xFFF]; }  // 4096 a turn

}  // namespace

const std::array<EnemyKindRows, kLooperCopyCount> g_enemy_looper_rows =
    kind_copy_rows<LooperRecord, LooperGeneratorRecord, 0x10000, kLooperRows, enemy_looper_init,
                   enemy_looper_generator_init>();

i32 enemy_looper_init(void* record, LooperCopy) {
    LooperRecord& l = rec(record);
    EnemyRecord& e = l.header;
    const u32 p = e.parameter;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kModelFile, 2));
    if (!kind_model_init(kind_parts_unshaded(l), model, 0, is_item_carrier(p) ? kCarrierPairs : nullptr)) return 0;
    // Shape and target get the address of view_pos, not of the header position, which is not in
    // camera space during the loops.
    shape_init_sphere(&l.shape, &l.view_pos, 3072);
    target_init(&l.target, &l.view_pos, kLooperHitPoints, 12);
    l.variant = u16(p & 0xFF);
    l.direction = (p & 0xFF00) == 0 ? 1 : -1;
    const bool loops = l.variant < kLooperStations;
    if (loops) world_to_camera(&l.view_pos.x, e.position);
    else l.view_pos = {e.position[0], e.position[1], e.position[2]};
    l.anchor_x = e.position[0];
    l.anchor_z = e.position[2];
    roll(l) = pitch(l) = 0;
    heading(l) = 0x4000;
    e.velocity[0] = 0;
    if (loops) {
        l.sweep = 0;
        l.timer = 0;
        // The climb speeds balance the two lengths of the loop state: 512 frames at 1024 rise
        // 524288, 448 frames at 1152 rise 516096.
        e.velocity[1] = l.direction > 0 ? 1024 : 1152;
        e.state = enemy_looper_state_loop;
    } else {
        // Positions carry five fraction bits, hence the shift down and the factor 32. If the row
        // cannot be converted, the spawn height stays.
        i32 y = e.position[1] >> 5;
        if (screen_row_to_playfield(-96, e.position[2] >> 5, &y)) e.position[1] = y * 32;
        e.velocity[1] = -256;
        // Here sweep is the period of one circle in frames: 192 at rank 0, 160 at rank 128. The
        // sweep state divides by it, so it must not reach 0. The timer starts at 1 because 0
        // counts as a multiple of the period and would fire at once.
        l.sweep = 192 - g_rank / 4;
        l.timer = 1;
        e.state = enemy_looper_state_sweep;
    }
    e.velocity[2] = 0;
    l.flash_state = -1;
    l.roll_approach = {roll(l), 0, 0, 256};
    l.pitch_approach = {pitch(l), 0xE000, 0, 128};
    // Rank 0 gives 60 to 69 frames, stretched to 240 to 276, which leaves room for one shot in the
    // weave. Rank 64 gives 52 to 61, not stretched.
    l.shot_interval = i16(library_rand() % 10 - g_rank / 8 + 60);
    if (g_rank <= 63) l.shot_interval = i16(l.shot_interval * 4);
    l.shot_count = 0;
    l.course = 0x4000;
    l.side = (p & 0xFF0000) ? 1 : -1;
    enemy_appeared(&e);
    return 0;
}

// Computes x and z afresh from the timer as a circle round the anchor, while move_draw adds the
// steady climb in y. Direction +1 stays for 512 frames, two whole turns; -1 stays for 448, one and
// three quarters.
i32 enemy_looper_state_loop(void* record) {
    LooperRecord& l = rec(record);
    EnemyRecord& e = l.header;
    if (!kind_hit_check<kLooperTail>(l)) return kind_start_explode<kLooperTail>(l);
    const i32 limit = l.direction > 0 ? 512 : 448;
    if (l.timer >= limit) {
        // Out of the loops: on in camera space.
        e.position[0] = l.view_pos.x;
        // The header position has to be replaced by view_pos together with the state change,
        // because move_draw stops projecting as soon as the state is no longer the loop.
        e.position[1] = l.view_pos.y;
        e.position[2] = l.view_pos.z;
        // sweep still holds the last x step, stored as old minus new, and must be read before it
        // is reused below as the descent speed.
        e.velocity[0] = l.sweep;
        e.velocity[1] /= 2;
        e.velocity[2] = 512;
        l.timer = 0;
        l.roll_approach.current = roll(l);
        l.sweep = 1280;
        if (l.direction > 0) {
            spawn_effect_type37(reinterpret_cast<LongVector*>(e.position), 12288, -128, 4);
            se_play(8, 0);
        }
        e.state = enemy_looper_state_descend;
        return 1;
    }
    ++l.timer;
    const i32 a = l.timer * 16;  // one turn in 256 frames
    // Header angles have 65536 units a turn against 4096 in the table, hence the factor 16. The
    // 1024 keeps the roll a quarter turn ahead of the place on the circle.
    roll(l) = u16((a + 1024) * l.direction * 16);
    const i32 x = l.anchor_x + l.direction * 24 * trig(a).cos;
    l.sweep = e.position[0] - x;
    e.position[0] = x;
    e.position[2] = l.anchor_z - 24 * trig(a).sin;
    if ((l.timer & 3) == 0)
        spawn_effect_at(kEffectSmallSprite12 | kEffectIdWorld, reinterpret_cast<LongVector*>(e.position), &g_zero_vector,
                        8192, -384);
    enemy_looper_move_draw(&l);
    return 0;
}

i32 enemy_looper_state_descend(void* record) {
    LooperRecord& l = rec(record);
    EnemyRecord& e = l.header;
    i32& vz = e.velocity[2];
    if (!kind_hit_check<kLooperTail>(l)) return kind_start_explode<kLooperTail>(l);
    if (e.position[2] >= 0) {
        l.anchor_x = e.position[0];
        l.roll_approach.target = 0;
        e.position[2] = 0;
        vz = 0;
        l.timer = 1;
        e.velocity[0] /= 2;
        e.state = enemy_looper_state_weave;
        return 1;
    }
    // Far out, vz gains 16 a frame, from 512 to 1024 in 32 frames. Within 12288 of the plane it
    // loses an eighth a frame, but only while above 128, so the braking leaves at least 113 and z
    // still reaches 0.
    if (e.position[2] >= -12288) {
        if (vz > 128) vz -= vz >> 3;
        if (l.sweep > 128) l.sweep -= l.sweep >> 5;
    } else if (vz < 1024) {
        vz += 16;
    }
    // Rebuilt each frame because the station moves with the pan. The variant indexes the table
    // unchecked; init keeps it to 0-4 by sending higher ones to the sweep. Heights run from 20480
    // for variant 0 down to 16384 for variant 4.
    const i32 station[2] = {kStationX[l.variant] + g_camera_state.follow_value, (20 - l.variant) * 1024};
    aim_lead_at_player(reinterpret_cast<LongVector*>(e.position), e.velocity, station, 5, &l.course, 256, 3,
                       i16(l.sweep));
    if (l.timer == 30) l.pitch_approach.target = 0;
    approach_angle(&l.pitch_approach);
    pitch(l) = l.pitch_approach.current;
    approach_angle(&l.roll_approach);
    roll(l) = l.roll_approach.current;
    ++l.timer;
    enemy_looper_move_draw(&l);
    return 0;
}

i32 enemy_looper_state_weave(void* record) {
    LooperRecord& l = rec(record);
    EnemyRecord& e = l.header;
    if (!kind_hit_check<kLooperTail>(l)) return kind_start_explode<kLooperTail>(l);
    // 360 frames are one and a half turns of the wave, so the handover falls at a zero crossing,
    // where the x step is largest. That step, held in sweep, becomes the leaving velocity.
    if (l.timer >= 360) {
        l.timer = 0;
        e.velocity[1] = 0;
        l.pitch_approach.target = 4096;
        e.velocity[0] = l.sweep;
        e.state = enemy_looper_state_leave;
        return 1;
    }
    // The count advances only in this state, so the first beam comes a whole interval after
    // arrival.
    if (l.shot_count >= l.shot_interval) {
        const AnglePair back{u16(heading(l) + 0x8000), 0};
        spawn_shot_ex(kShotStretchingBeam, nullptr, &l.view_pos, 0, &back, 3, 0, u16(-32), 0);
        l.shot_count = 0;
    }
    const i32 a = l.timer * 6144 / 360;  // one turn in 240 frames
    const i32 s = trig(a).sin;
    // x is rebuilt from the point of arrival, up to 12288 to either side, so velocity[0] does not
    // add up from frame to frame.
    const i32 x = l.anchor_x + 3 * s * l.side;
    l.sweep = x - e.position[0];
    e.position[0] = x;
    roll(l) = u16(s * l.side);
    // Wears off the climb left from the descent. A positive speed under 32 stays as it is, since
    // its shift gives 0; a negative one shrinks to 0.
    e.velocity[1] -= e.velocity[1] >> 5;
    ++l.timer;
    ++l.shot_count;
    enemy_looper_move_draw(&l);
    return 0;
}

i32 enemy_looper_state_leave(void* record) {
    LooperRecord& l = rec(record);
    EnemyRecord& e = l.header;
    if (!kind_hit_check<kLooperTail>(l)) return kind_start_explode<kLooperTail>(l);
    if (!kind_bounds_check<kLooperTail>(l, kTopBound)) return 1;
    // The weave left this speed at 0, so 1280 is reached after 40 frames.
    if (e.velocity[1] < 1280) e.velocity[1] += 32;
    e.velocity[0] -= e.velocity[0] >> 4;
    approach_angle(&l.pitch_approach);
    pitch(l) = l.pitch_approach.current;
    enemy_looper_move_draw(&l);
    return 0;
}

i32 enemy_looper_state_sweep(void* record) {
    LooperRecord& l = rec(record);
    EnemyRecord& e = l.header;
    if (!kind_hit_check<kLooperTail>(l)) return kind_start_explode<kLooperTail>(l);
    if (!kind_bounds_check<kLooperTail>(l, kBottomBound)) return 1;
    // The circle has the spawn depth as its radius. With the added 1024 it starts on the plane: at
    // a = 0 the sine is 4096 and z is anchor_z - anchor_z = 0; half a turn later z is twice
    // anchor_z. The products are 64-bit because 4096 times a large depth overflows 32 bits.
    const i32 a = l.timer * 4096 / l.sweep;
    const SinCos& sc = trig(a + 1024);
    e.position[0] = l.anchor_x + l.direction * i32(i64(sc.cos) * l.anchor_z / 4096);
    e.position[2] = l.anchor_z - i32(i64(sc.sin) * l.anchor_z / 4096);
    roll(l) = u16(a * 16 * l.direction);
    // A multiple of the period is the moment z is back at 0, so the shot leaves from the plane.
    // From row 60 down it no longer fires.
    if (l.timer % l.sweep == 0 && l.target.screen_y < 60) {
        const AnglePair aimed{0, 0};
        spawn_shot_ex(kShotStretchingBeam, nullptr, &l.view_pos, 3, &aimed, i16(g_rank / 64 + 2), u16(g_rank / 2 + 48),
                      u16(-32), 0);
    }
    if (l.timer % 5 == 0) spawn_effect_at(kEffectSmallSprite12, &l.view_pos, &g_zero_vector, 4096, -384);
    ++l.timer;
    enemy_looper_move_draw(&l);
    return 0;
}

void enemy_looper_move_draw(LooperRecord* l) {
    EnemyRecord& e = l->header;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    // view_pos has to be refreshed after the move and before the submit, since shape and target
    // point at it.
    if (e.state == enemy_looper_state_loop) world_to_camera(&l->view_pos.x, e.position);
    else l->view_pos = {e.position[0], e.position[1], e.position[2]};
    const KindParts k = kind_parts_unshaded(*l);
    kind_submit(k);
    Matrix m{};
    kind_matrix(e, &m);
    // Replaces the translation, because the header position is in the wrong space during the
    // loops.
    m.t[0] = l->view_pos.x >> 5;
    m.t[1] = l->view_pos.y >> 5;
    m.t[2] = l->view_pos.z >> 5;
    kind_draw(k, m, -512);
}

// The death effects and the debris where the looper is drawn.
KindLook enemy_looper_look(const LooperRecord& l) {
    const u32 p = l.header.parameter;
    return {.base_score = 200, .max_hit_points = kLooperHitPoints,
            .flash_clut = is_item_carrier(p) ? kCarrierClut : kFlashClut, .flash_pairs = nullptr,
            .flash_parts = kFlashParts, .effects_at = &l.view_pos, .debris = debris_of(kDebris, p)};
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_looper_generator_init(void* record, LooperCopy) {
    auto& g = *static_cast<LooperGeneratorRecord*>(record);
    const u32 p = g.header.parameter;
    g.wait = 0;
    g.remaining = i16((p >> 8) & 0xFF);
    // The test below keeps index inside children for the whole run. A count of 0 still sends one
    // child, as the run spawns before it counts down, so first index 5 with count 0 needs the
    // second condition: 0 > 5 - 5 is false.
    g.index = i16((p >> 24) & 0xF);
    // More children than handle slots left, or a first slot past them:
    // nothing spawned, nothing reported.
    if (g.remaining > kLooperMaxChildren - g.index || g.index >= kLooperMaxChildren) {
        g.header.state = nullptr;
        return 0;
    }
    g.side = g_camera_state.follow_value <= 0 ? 1 : 0;
    se_play(kLooperSoundBank, kLooperSoundProgram);
    g.header.state = enemy_looper_generator_run;
    return 0;
}

i32 enemy_looper_generator_run(void* record) {
    auto& g = *static_cast<LooperGeneratorRecord*>(record);
    const u32 p = g.header.parameter;
    if (g.wait != 0) {
        --g.wait;
        return 0;
    }
    // The wait runs down to 0 before the next spawn, so an interval of 20 puts spawns 21 calls
    // apart. The first comes without a wait.
    g.wait = i16(p & 0xFF);
    const u32 mode = (p >> 16) & 0xFF;
    // Mode 1 with index 2 gives 0x102: station 2, direction -1. Mode 3 gives 0x105: the first
    // sweeping variant, direction -1.
    u32 child = mode >= 2 ? kLooperStations | (mode - 2) << 8 : u32(g.index) | mode << 8;
    child |= u32(g.side) << 16;
    if (g.remaining == 1) child |= p & kItemBitsMask;
    if (EnemyRecord* c = spawn_enemy_at(kind_type_id(kLooperRows[kLooperStage5]),
                                        reinterpret_cast<LongVector*>(g.header.position), child, 0)) {
        enemy_group_add(g.header.group_id, c);
        load_second_word(reinterpret_cast<u32*>(&g.children[g.index]), reinterpret_cast<const u32*>(c));
    }
    // Index and count advance even when the spawn failed, so a lost child is not retried and its
    // handle slot is passed over.
    ++g.index;
    if (--g.remaining <= 0) {
        g.header.state = enemy_looper_generator_watch;
        enemy_group_count_issued(g.header.group_id);
    }
    return 0;
}

// One child in the loop state keeps the sound going; dead, descending and sweeping ones do not
// count. The test compares the state function itself, so a further looping state would have to be
// added here.
i32 enemy_looper_generator_watch(void* record) {
    auto& g = *static_cast<LooperGeneratorRecord*>(record);
    for (const ObjectHandle& h : g.children) {
        const EnemyRecord* c = enemy_from_handle(&h);
        if (c && c->state == enemy_looper_state_loop) return 0;  // an empty slot never resolves
    }
    se_stop(kLooperSoundBank, kLooperSoundProgram);
    g.header.state = nullptr;
    return 0;
}
