// The stage-19 boss's commands (the two beams and the turret rings), its
// spline, its looping sounds, its palette cycle and its tables.
#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/bosses/stage19/boss19.h"
#include "game/enemies/boss_parts/ring_turret.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/play/effects/particle_burst.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/heap.h"
#include "game/runtime/sound_effects.h"

// ---- Tables -----------------------------------------------------------------------------

const u8 g_boss19_patterns[8][7] = {
    {0, 1, 2, 3, 0, 1, 2}, {1, 2, 1, 2, 1, 3, 2}, {1, 3, 2, 0, 3, 2, 1}, {2, 0, 0, 1, 2, 2, 3},
    {0, 4, 2, 3, 0, 1, 4}, {1, 2, 4, 2, 4, 3, 2}, {1, 3, 2, 4, 3, 2, 1}, {4, 0, 0, 1, 2, 4, 3},
};

// The core's pulse: 4,096 rising smoothly to 8,192 at entry 47, 2,048 for
// entries 48-59 (the flash), rising back to 4,096 at entry 88.
const i16 g_boss19_pulse[kBoss19PulseLength] = {
    4096, 4101, 4114, 4137, 4169, 4209, 4259, 4316, 4382, 4456, 4537, 4625, 4720, 4822,
    4929, 5042, 5160, 5282, 5408, 5537, 5669, 5803, 5939, 6076, 6212, 6349, 6485, 6619,
    6751, 6880, 7006, 7128, 7246, 7359, 7466, 7568, 7663, 7751, 7832, 7906, 7972, 8029,
    8079, 8119, 8151, 8174, 8187, 8192, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048,
    2048, 2048, 2048, 2048, 2054, 2072, 2102, 2143, 2195, 2257, 2329, 2409, 2497, 2592,
    2693, 2798, 2906, 3017, 3127, 3238, 3346, 3451, 3552, 3647, 3735, 3815, 3887, 3949,
    4001, 4042, 4072, 4090, 4096,
};

// The beam's width profile while it grows: 100 for entries 0-17, rising to
// 14,543 at entry 50, easing back to 6,816 at entry 92.
const i16 g_boss19_growth[kBoss19GrowthLength] = {
    100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
    100, 100, 100, 100, 133, 231, 393, 617, 903, 1246, 1645, 2095, 2592, 3133,
    3711, 4322, 4960, 5619, 6294, 6978, 7665, 8349, 9024, 9683, 10321, 10932, 11510, 12051,
    12548, 12998, 13397, 13740, 14026, 14250, 14412, 14510, 14543, 14532, 14500, 14446, 14371, 14276,
    14160, 14025, 13872, 13700, 13512, 13307, 13088, 12856, 12611, 12356, 12091, 11818, 11539, 11255,
    10968, 10680, 10391, 10104, 9820, 9541, 9268, 9003, 8748, 8503, 8271, 8052, 7847, 7659,
    7487, 7334, 7199, 7083, 6988, 6913, 6859, 6827, 6816,
};

// The beam's width profile while it stops: 6,802 falling to 0 at entry 27.
const i16 g_boss19_stop[kBoss19StopLength] = {
    6802, 6779, 6710, 6597, 6440, 6242, 6006, 5735, 5432, 5102, 4748, 4376, 3992, 3599,
    3203, 2810, 2426, 2054, 1701, 1370, 1067, 796, 560, 362, 205, 92, 23, 0,
};

// The boss's two 32-colour tables: a bright band running through a dark
// field, the second a step further on.
const u16 g_boss19_palettes[2][32] = {
    {0x0000, 0x0421, 0x0842, 0x0C63, 0x1084, 0x14A5, 0x18C6, 0x1CE7, 0x2108, 0x2529, 0x294A,
     0x2D6B, 0x318C, 0x35AD, 0x39CE, 0x3DEF, 0x7FFF, 0x7BDE, 0x77BD, 0x739C, 0x6F7B, 0x6B5A,
     0x6739, 0x6318, 0x5EF7, 0x5AD6, 0x56B5, 0x5294, 0x4E73, 0x4A52, 0x4631, 0x4210},
    {0x0000, 0x0401, 0x0802, 0x0C03, 0x1004, 0x1405, 0x1806, 0x1C07, 0x2008, 0x2409, 0x280A,
     0x2C0B, 0x300C, 0x340D, 0x380E, 0x3C0F, 0x7E1F, 0x7A1E, 0x761D, 0x721C, 0x6E1B, 0x6A1A,
     0x6619, 0x6218, 0x5E17, 0x5A16, 0x5615, 0x5214, 0x4E13, 0x4A12, 0x4611, 0x4210},
};

namespace {

// The row is 16 colours wide, so each upload puts one 16-colour window of a 32-colour table there;
// boss19_palette_cycle picks the window.
constexpr VramRect kPaletteRect{896, 256, 16, 1};
constexpr i32 kParticleFull = 12288;
// The last index of the 28-entry stop profile: the stop phase reads entries 1 to 27 and ends the
// beam on the count after.
constexpr i32 kStopFrames = 27;
// The number of entries in the growth profile, so the growth timer may index the table only while
// it is below this.
constexpr i32 kGrowFrames = 93;

// ---- Spline ------------------------------------------------------------------------------

void basis_weights(i32 t, i32 basis, i32* w) {
    // 4096 stands for 1.0 and t runs from 0 to 4096. These are cubic B-spline weights: basis 0
    // starts a clamped curve exactly on its first point (t 0 gives 4096, 0, 0, 0), basis 1 is the
    // segment after it and basis 2 the uniform middle.
    const i32 u = 4096 - t;
    // Each product is shifted back by 12 before the next multiply; a plain cube of 4096 would not
    // fit in 32 bits.
    const i32 t2 = t * t >> 12, t3 = t2 * t >> 12;
    const i32 u2 = u * u >> 12, u3 = u2 * u >> 12;
    switch (basis) {
        case 0:
            w[0] = u3;
            // At t 4096 this case gives 0, 1024, 2390, 682. Basis 1 at t 0 gives 1024, 2389, 682,
            // 0 for points one further on, so the two segments join to within rounding.
            w[1] = 21 * t3 / 12 - 9 * t2 / 2 + 3 * t;
            w[2] = 3 * t2 / 2 - 11 * t3 / 12;
            w[3] = t3 / 6;
            break;
        case 1:
            w[0] = u3 / 4;
            w[1] = t / 4 + 2389 + 7 * t3 / 12 - 5 * t2 / 4;
            w[2] = t2 / 2 - t3 / 2 + 682 + t / 2;
            w[3] = t3 / 6;
            break;
        default:
            w[0] = u3 / 6;
            // 2730 and 682 are two thirds and one sixth of 4096, cut to whole numbers, so the
            // weights add up to 4094 at t 0, slightly under 1.0.
            w[1] = t3 / 2 - t2 + 2730;
            w[2] = t2 / 2 + t / 2 - t3 / 2 + 682;
            w[3] = t3 / 6;
            break;
    }
}

// ---- Beams ---------------------------------------------------------------------------------

Boss19BeamCommand& beam_of(CommandSlot* slot) { return *command_fields<Boss19BeamCommand>(slot); }

// Gives back the charging and firing counts this beam still holds, each
// sound stopped when its count reaches 0: a beam that ends early (its
// object could not be made or was lost) leaves no sound running.
void beam_release(Boss19BeamCommand& c) {
    Boss19Work* b = c.boss.get();
    if ((c.held & kBeamHoldsCharging) && b->beam_charging > 0 && --b->beam_charging == 0) se_stop(18, 5);
    if ((c.held & kBeamHoldsFiring) && b->beam_firing > 0 && --b->beam_firing == 0) se_stop(18, 6);
    // Cleared so that a second release takes nothing more: the step releases the charging count at
    // timer 42 and calls this again when the beam ends.
    c.held = 0;
}

// The null handler is what marks the command as finished. The return value does not, since a beam
// that goes on returns 1 as well.
i32 beam_end(CommandSlot* slot) {
    slot->handler = nullptr;
    return 1;
}

// The origin and the end of the beam on the playfield (world units).
void beam_ends(const Boss19BeamCommand& c, LongVector* origin, LongVector* end) {
    const Matrix& frame = *c.origin_frame.get();
    const Matrix& half = *c.half.get();
    // The mount point is the half's translation plus the offset, in the origin frame's local
    // units; each sum has to fit in 16 bits.
    const ShortVector v{i16(half.t[0] + c.offset.x), i16(half.t[1] + c.offset.y), i16(half.t[2] + c.offset.z), 0};
    LongVector o;
    apply_matrix(&frame, &v, &o);
    o = {o.x + frame.t[0], o.y + frame.t[1], o.z + frame.t[2]};
    Matrix turn{}, dir{};
    rot_matrix_z(c.angle, &turn);
    multiply_matrix(c.direction_frame.get(), &turn, &dir);
    // A vector of length 1.0 along local x, turned first by the beam's angle and then by the
    // direction frame. The end point therefore gives a heading, not the beam's real reach.
    const ShortVector x{4096, 0, 0, 0};
    LongVector d;
    apply_matrix(&dir, &x, &d);
    *origin = {o.x * 32, o.y * 32, o.z * 32};
    *end = {(o.x + d.x) * 32, (o.y + d.y) * 32, (o.z + d.z) * 32};
    project_to_playfield(origin, origin, 0);
    project_to_playfield(end, end, 0);
}

}  // namespace

// Bases 3 and 4 are bases 1 and 0 run backwards: time is mirrored and the four weights are swapped
// end for end. Basis 4 at t 4096 thus gives 0, 0, 0, 4096 and ends the curve on its fourth point.
void boss19_spline_weights(i32 t, i32* weights, i32 basis) {
    if (basis == 3 || basis == 4) {
        i32 w[4];
        basis_weights(4096 - t, basis == 3 ? 1 : 0, w);
        for (i32 i = 0; i < 4; ++i) weights[i] = w[3 - i];
        return;
    }
    basis_weights(t, std::clamp(basis, 0, 2), weights);
}

i32 boss19_spline_eval(const i32* column, const i32* weights) {
    i32 sum = 0;
    // Reads one coordinate from packed x, y, z triples, hence the stride of 3. The shifts by 8 and
    // 4 together undo the 4096 scale: four values of 0x10000 with weights totalling 4096 give 256
    // * 4096 >> 4 = 0x10000. The low 8 bits of each coordinate are dropped to leave room for the
    // product.
    for (i32 i = 0; i < 4; ++i) sum += (column[3 * i] >> 8) * weights[i];
    return sum >> 4;
}

void boss19_loop_sound_step(Boss19Work* b) {
    // Requests 2 and 3 share one sound, so going from one to the other does not restart it.
    const auto sound = [](u8 r) { return r == 1 ? 14 : (r == 2 || r == 3) ? 15 : 0; };
    const i32 now = sound(b->loop_sound_now), last = sound(b->loop_sound_last);
    if (now != last) {
        if (last) se_stop(18, last);
        if (now) se_play(18, now);
    }
    b->loop_sound_last = b->loop_sound_now;
    // The request is used up here, so a loop keeps sounding only if it is requested again before
    // the next call.
    b->loop_sound_now = 0;
}

void boss19_palette_cycle(Boss19Work* b) {
    const u32 step = b->clock / 3;
    // Uploads only when the three-tick step has changed: clock 3 uploads, 4 and 5 return. Clock 0
    // has no earlier tick to compare with and uploads unconditionally.
    if (b->clock != 0 && (step & 15) == (((b->clock - 1) / 3) & 15)) return;
    const u32 u = step & 15;
    // The start moves down two colours every second step, from 16 at u 0 and 1 to 2 at u 15, so
    // the 16 colours read stay within the 32 of the table.
    const u32 first = (16 - u + 1) & ~1u;
    load_vram_rect(&kPaletteRect, &g_boss19_palettes[step & 1][first], 1);
}

// Returns null when no command slot is found. The three matrices and the stop flag are kept as
// pointers and read on later frames, so they must outlive the command; the offset is copied. The
// stop flag may be null.
CommandSlot* boss19_beam_command(Boss19Work* b, const Matrix* origin_frame, const ShortVector* offset,
                                 const Matrix* direction_frame, const Matrix* half, const u8* stop_flag, i32 angle,
                                 i32 first_pod) {
    CommandSlot* slot = command_slot_find(b->commands.array());
    if (!slot) return nullptr;
    // The count is tested before it is raised, so the first charging beam starts the sound and
    // later ones join it.
    if (b->beam_charging == 0) se_play(18, 5);
    ++b->beam_charging;
    Boss19BeamCommand& c = beam_of(slot);
    c = {};
    c.boss = b;
    c.origin_frame = origin_frame;
    c.offset = *offset;
    c.direction_frame = direction_frame;
    c.half = half;
    c.stop_flag = stop_flag;
    c.angle = angle;
    c.first_pod = u8(first_pod);
    c.width = c.width_target = 0x100000;
    c.beam = c.burst = {kNoSlot, 0};
    c.timer = 0;
    c.growing = 1;
    c.stopping = 0;
    c.frame = 0;
    c.held = kBeamHoldsCharging;
    slot->stop = nullptr;
    slot->handler = boss19_beam_step;
    return slot;
}

// Runs one frame of the beam: ten frames of charging, then the shot is made and the profile grows,
// holds and at last shrinks. Each early end goes through beam_release, because the sound counts
// are shared by all the boss's beams.
i32 boss19_beam_step(CommandSlot* slot) {
    Boss19BeamCommand& c = beam_of(slot);
    Boss19Work* b = c.boss.get();
    if (c.frame == 10) {
        ShotRecord* s = spawn_shot(i32(stage_type_id(kBoss19BeamShotRow)), &g_zero_vector, 10, nullptr, 0, u16(-64), 0);
        if (!s) {
            beam_release(c);
            return beam_end(slot);
        }
        shot_handle_store(&c.beam, s);
        vibration_request(128, 60);
        if (EffectRecord* e = spawn_effect(stage_type_id(kS19BeamParticles))) effect_handle_store(&c.burst, e);
    }
    if (c.beam.slot < 0) {
        ++c.frame;
        return 1;
    }
    LongVector origin, end;
    beam_ends(c, &origin, &end);
    Matrix m{};
    // The heading is taken between the two projected points, so the beam lies in the playfield
    // however the boss is tilted.
    rot_matrix_z(fixed_atan2(end.y - origin.y, end.x - origin.x), &m);
    m.t[0] = origin.x / 32;
    m.t[1] = origin.y / 32;
    m.t[2] = origin.z / 32;
    c.matrix = m;

    i32 pods = 0;
    // Three consecutive pods feed a beam and each is worth a third of the full width: two of them
    // give 2 * 0x100000 / 3 = 699050. With none the target is 0, and the beam stops once the eased
    // width gets there.
    for (i32 n = c.first_pod; n < c.first_pod + 3 && n < kBoss19Pods; ++n) pods += boss19_pod_in_play(b, n);
    c.width_target = pods * 0x100000 / 3;
    ease_toward_target(c.width_target, &c.width, &c.width_rate, 256, 16, 32);
    // This is never taken back, but growth is tested first below, so a beam told to stop early
    // still finishes growing.
    if (c.width == 0 || (c.stop_flag && *c.stop_flag.get())) c.stopping = 1;

    if (c.growing) {
        ++c.timer;
        if (c.timer < kGrowFrames) {
            c.profile = g_boss19_growth[c.timer];
            // Timer 1 gives size 0, timer 16 gives 15 * 12288 / 30 = 6144, and from timer 31 the
            // size is full.
            c.particle_size = i16(c.timer <= 30 ? (c.timer * kParticleFull - kParticleFull) / 30 : kParticleFull);
            if (c.timer == 42) {
                c.held = kBeamHoldsCharging;
                beam_release(c);
            }
            // Firing is counted one frame after charging is given back, and the first beam to fire
            // starts the shared sound.
            if (c.timer == 43) {
                if (b->beam_firing == 0) se_play(18, 6);
                ++b->beam_firing;
                c.held |= kBeamHoldsFiring;
            }
        } else {
            c.growing = 0;
            // The stop phase reuses this timer and needs it at 0. Until then the profile rests at
            // the last growth entry, 6816, close to the 6779 with which stopping begins.
            c.timer = 0;
        }
    } else if (c.stopping) {
        ++c.timer;
        if (c.timer > kStopFrames) {
            boss_beam_stop(&c.beam);
            beam_release(c);
            return beam_end(slot);
        }
        c.profile = g_boss19_stop[c.timer];
        // Shrinks from 12288 at timer 1 to 878 at timer 27; the size does not reach 0 before the
        // beam ends.
        c.particle_size = i16(kParticleFull - (c.timer * kParticleFull - kParticleFull) / 28);
    }
    // At full width 0x100000 >> 8 is 4096, so the result equals the profile. With one pod's width
    // it is 1365 * 6816 >> 12 = 2271.
    const i32 length = (c.width >> 8) * c.profile >> 12;
    if (!boss_beam_set(&c.beam, &c.matrix, i16(length), c.profile < 2048 ? 1 : 0)) {
        beam_release(c);
        return beam_end(slot);
    }
    spawn_particle_burst(&c.burst, &c.matrix, c.particle_size, 0);
    ++c.frame;
    return 1;
}

// ---- Rings ---------------------------------------------------------------------------------

namespace {
// A ring stopped early (its boss freed): the members break off at once, so
// none reads the ring again, and the block goes.
void ring_stop(CommandSlot* slot) {
    Boss19RingCommand& c = *command_fields<Boss19RingCommand>(slot);
    Boss19RingBlock* r = c.block.get();
    if (!r) return;
    for (ObjectHandle& h : r->members)
        if (auto* m = reinterpret_cast<RingTurretRecord*>(enemy_from_handle(&h))) m->mode = kRingBreakOffNow;
    mem_free(r);
    c.block = nullptr;
}
}  // namespace

// The slot's handler is set last, so each early return leaves the slot as it was found. On success
// the command owns the block, into which the eight turrets keep pointers.
CommandSlot* boss19_ring_command(Boss19Work* b, i16 parameter) {
    CommandSlot* slot = command_slot_find(b->commands.array());
    if (!slot) return nullptr;
    auto* block = static_cast<Boss19RingBlock*>(mem_alloc_words(sizeof(Boss19RingBlock) / 4));
    if (!block) return nullptr;
    *block = {};
    for (i32 k = 0; k < 8; ++k) {
        auto* t = reinterpret_cast<RingTurretRecord*>(spawn_enemy(stage_type_id(kBoss19RingMemberRow)));
        if (!t) {
            for (i32 j = 0; j < k; ++j)
                if (auto* m = reinterpret_cast<RingTurretRecord*>(enemy_from_handle(&block->members[j])))
                    m->mode = kRingBreakOffFacingShip;
            mem_free(block);
            return nullptr;
        }
        t->mode = kRingFollow;
        // Eight members at 512 apart fill the full turn of 4096.
        t->ring_angle = i16(k * 512);
        t->ring = &block->matrix;
        t->ring_radius = &block->scale;
        t->hold_fire = 1;
        t->spread = parameter;
        enemy_handle_store(&block->members[k], &t->header);
    }
    matrix_identity3(&block->matrix);
    block->scale = 4096;
    Boss19RingCommand& c = *command_fields<Boss19RingCommand>(slot);
    c.boss = b;
    c.block = block;
    c.timer = 0;
    slot->stop = ring_stop;
    slot->handler = boss19_ring_step;
    return slot;
}


// Plays a fixed timeline by frame count: the ring tilts and spins up at 10, fires from 50 to 180,
// breaks off at 210, and any member left is forced off at 490.
i32 boss19_ring_step(CommandSlot* slot) {
    Boss19RingCommand& c = *command_fields<Boss19RingCommand>(slot);
    Boss19RingBlock& r = *c.block.get();
    const i32 t = c.timer;
    const auto members = [&r](auto&& f) {
        for (ObjectHandle& h : r.members)
            if (auto* m = reinterpret_cast<RingTurretRecord*>(enemy_from_handle(&h))) f(*m);
    };
    if (t == 10) r.tilt.target = 0x30000, r.roll.target = -5120, r.spin.target = -32768;
    if (t == 50) members([](RingTurretRecord& m) { m.hold_fire = 0; });
    if (t == 150) r.spin.target = -16384, r.tilt.target = 0;
    if (t == 180) members([](RingTurretRecord& m) { m.hold_fire = 1; });
    if (t == 210) members([](RingTurretRecord& m) { m.mode = kRingBreakOffFacingShip; });
    if (t == 490) members([](RingTurretRecord& m) { m.mode = kRingBreakOffNow; });
    // For spin and roll the target is a speed, which is eased and then added to the angle; for
    // tilt it is the angle itself. A spin rate of -32768 is -128 angle units a frame, one turn in
    // 32 frames.
    ease_toward_target(r.spin.target, &r.spin.rate, &r.spin.rate2, 256, 32, 64);
    r.spin.value += r.spin.rate;
    if (t < 150) ease_toward_target(r.tilt.target, &r.tilt.value, &r.tilt.rate, 256, 32, 64);
    else ease_toward_target(r.tilt.target, &r.tilt.value, &r.tilt.rate, 256, 8, 16);
    ease_toward_target(r.roll.target, &r.roll.rate, &r.roll.rate2, 256, 32, 64);
    r.roll.value += r.roll.rate;
    rot_matrix_yz(r.tilt.value >> 8, r.spin.value >> 8, &r.matrix);
    rotate_matrix_z(r.roll.value >> 8, &r.matrix);
    const Matrix& root = c.boss->nodes[kB19Root].world;
    Matrix at{};
    matrix_identity3(&at);
    // Only the root's translation is taken, so the ring travels with the boss but does not turn
    // with it.
    for (i32 i = 0; i < 3; ++i) at.t[i] = root.t[i];
    Matrix ring = r.matrix;
    ring.t[0] = ring.t[1] = ring.t[2] = 0;
    compose_matrix_precise(&at, &ring, &r.matrix);
    if (t >= 510) {
        // The block goes once no member still hangs on the ring.
        bool attached = false;
        members([&attached](RingTurretRecord& m) { attached |= m.detached == 0; });
        if (!attached) {
            mem_free(&r);
            c.block = nullptr;
            // The stop hook goes with the block, so ring_stop cannot be called for memory that has
            // been given back.
            slot->stop = nullptr;
            return beam_end(slot);
        }
    }
    ++c.timer;
    return 1;
}
