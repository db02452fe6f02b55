// The final boss's commands: the flare that charges and fires a lightning
// bolt, the beam grown and shrunk by its two curves, the net anchored on
// four points of the body, and the delayed launch of a homing object. Each
// lives in one slot of the boss's command slots and frees it at its end;
// none outlives the boss record.
#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/final/final_boss.h"
#include "game/bosses/final/final_boss_homing.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/enemies/shots/tethered_orb.h"
#include "game/play/effects/particle_burst.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/heap.h"
#include "game/runtime/sound_effects.h"
#include "game/scene/effects/effect_library.h"
#include "game/scene/effects/fx_sprites.h"

// The four rows share x and z size and run through the sign pairs of y and z, so they form a
// rectangle mirrored about the node's axes.
const ShortVector g_final_boss_flare_rows[4] = {
    {-393, 912, 92, 0}, {-393, -912, 92, 0}, {-393, 912, -92, 0}, {-393, -912, -92, 0}};
// Nodes 47 to 50 with the same offset. launch_point masks its index with 3, so the table has to
// keep four rows, or that mask has to change with it.
const FinalBossLaunchRow g_final_boss_launch_rows[4] = {
    {-120, 0, 0, 47, 0}, {-120, 0, 0, 48, 0}, {-120, 0, 0, 49, 0}, {-120, 0, 0, 50, 0}};
// Row k gives the place written to net_anchors[k], so the order here fixes which body node holds
// which corner of the net.
const FinalBossLaunchRow g_final_boss_net_rows[4] = {
    {-300, 0, 0, 41, 0}, {-300, 0, 0, 42, 0}, {-200, 0, 0, 43, 0}, {-200, 0, 0, 44, 0}};

// The beam's length while it charges: 100 for 30 frames, a rise to 14,543
// at frame 62, then settling at 6,817 by frame 100.
const u16 g_final_boss_beam_charge[103] = {
    100,   100,   100,   100,   100,   100,   100,   100,   100,   100,   100,   100,   100,   100,   100,
    100,   100,   100,   100,   100,   100,   100,   100,   100,   100,   100,   100,   100,   100,   100,
    548,   992,   1432,  1868,  2300,  2728,  3152,  3572,  3988,  4400,  4808,  5212,  5612,  6008,  6400,
    6788,  7172,  7552,  7928,  8300,  8668,  9032,  9392,  9748,  10100, 10448, 10792, 11132, 11468, 11800,
    12128, 12452, 14543, 14154, 13780, 13420, 13074, 12742, 12424, 12120, 11829, 11551, 11287, 11035, 10796,
    10569, 10355, 10152, 9961,  9781,  9612,  9454,  9306,  9168,  9040,  8921,  8811,  8709,  8616,  8530,
    8451,  8379,  8314,  8255,  8201,  8152,  8108,  8068,  6817,  6817,  6817,  6817,  6817,
};
// The stop: 6,802 down to 0 over 27 frames.
const u16 g_final_boss_beam_stop[28] = {
    6802, 6540, 6278, 6017, 5755, 5494, 5232, 4971, 4709, 4448, 4186, 3925, 3663, 3402,
    3140, 2879, 2617, 2356, 2094, 1833, 1571, 1310, 1048, 787,  525,  264,  2,    0,
};

namespace {

// ---- Flare -------------------------------------------------------------------------

struct FlareBlock {
    // Owned by the flare. It goes through fx_free before the block is released.
    Ptr32<EffectInstance> fx;
    u32 colors[2];
    i32 size;
    // Points at rect just below. The sprite's work holds the address of this pointer, so the block
    // must stay where it is while the effect lives.
    Ptr32<const TextureRect> cell;
    TextureRect rect;
    i32 depth;
};
// 11 is the word count asked for in final_boss_flare_start. A field added here that breaks this
// bound means raising both numbers.
static_assert(sizeof(FlareBlock) <= 11 * 4);

// Laid over the slot's own storage. The effect's work points at position in here, so the effect
// has to be freed before the slot is given up.
struct FlareFields {
    Ptr32<FinalBossWork> boss;
    Ptr32<FlareBlock> block;
    // Kept as a pointer and read again at each placing, so the caller's vector has to outlive the
    // flare.
    Ptr32<const ShortVector> offset;
    u8 node;
    // The low bit ends up as bit 31 of the bolt's parameter.
    u8 lightning;
    u16 pad;
    LongVector position;
    // 0 to 200 draw the flare, 201 releases the memory and 202 releases the slot.
    i32 counter;
};

constexpr u32 kFlareType = fx_type_number(kFxStage9, kFxBillboard);
constexpr u16 kSpritePage = 46 | 1 << 5;
constexpr u16 kSpriteClut = 0x47B0;

// The instance's own term call needs its work, so the work is freed after it and the instance
// last. A null instance is accepted.
void fx_free(EffectInstance* fx) {
    if (!fx) return;
    fx->term.get()(fx->work.get());
    mem_free(fx->work.get());
    mem_free(fx);
}

// Recomputed from the node on each drawn frame, which keeps the flare on the moving body.
void flare_place(FlareFields* f) {
    f->position = final_boss_node_playfield(f->boss.get(), f->node, *f->offset);
}

// ---- Beam --------------------------------------------------------------------------

struct BeamFields {
    Ptr32<FinalBossWork> boss;
    // Both stop flags belong to the caller and are polled through these pointers while the command
    // runs. Setting either one ends the beam.
    Ptr32<const u8> pod_stop;
    Ptr32<const u8> phase_stop;
    Ptr32<u8> sounds;  // charge users, beam users
    Ptr32<const ShortVector> offset;
    ObjectHandle beam;
    ObjectHandle particles;
    u8 source;
    u8 aim;
    // While this is set the charge curve runs to its end; a stop request that arrives meanwhile
    // waits in stopping.
    u8 charging;
    u8 stopping;
    // Frames spent in the current curve. It goes back to 0 when the charge ends, so that the stop
    // curve starts from its beginning.
    u16 state_counter;
    u16 length;
    // Counts the wait before the beam is spawned and then rests at 11.
    u16 frame;
    u16 pad;
};

// Ends a beam command: its sound counters, its beam, its slot.
void beam_end(CommandSlot* slot, BeamFields* f, bool charge_held) {
    u8* sounds = f->sounds.get();
    // The counters are shared by the beams that were given the same bytes: the sound is cut when
    // the last user leaves. charge_held tells which of the two this command still counts in, and a
    // counter already at 0 is left alone so it can't wrap to 255.
    if (charge_held && sounds[0] && --sounds[0] == 0) se_stop(18, 5);
    if (!charge_held && sounds[1] && --sounds[1] == 0) se_stop(18, 6);
    boss_beam_stop_copy2(&f->beam);
    slot->handler = nullptr;
}

// ---- Net ---------------------------------------------------------------------------

// The net's anchor points live in the boss record, not in this block: the
// net and its chains go on reading them while they fade, after the command
// has ended and freed its block.
struct NetBlock {
    ObjectHandle shot;
};
// result is the caller's byte. The step writes 1 into it at the end if it is still 0, and a 2
// found there makes the net collapse; a value other than 0 is left as it is.
struct NetFields {
    Ptr32<FinalBossWork> boss;
    Ptr32<u8> result;
    Ptr32<NetBlock> block;
    i32 frame;
    i32 countdown;
    // The lock dummy mode of the frame before, needed to notice the change from 1 to 0.
    u8 previous_dummy;
};

// ---- Homing launch -------------------------------------------------------------------

struct HomingLaunchFields {
    Ptr32<FinalBossWork> boss;
    i16 index;
    // Number of steps to wait. With 3, three calls count up and the fourth launches; with 0 the
    // first call launches.
    i16 delay;
    i32 counter;
};

// The mask maps any index onto a row: 5 gives row 1, node 48.
LongVector launch_point(const FinalBossWork* b, i32 index) {
    const FinalBossLaunchRow& r = g_final_boss_launch_rows[index & 3];
    return final_boss_node_playfield(b, r.node, ShortVector{r.x, r.y, r.z, 0});
}

}  // namespace

// ---- Flare -------------------------------------------------------------------------

CommandSlot* final_boss_flare_start(FinalBossWork* boss, i32 node, const ShortVector* offset, u8 lightning) {
    // The slot is taken by the handler written at the end, so the failures on the way have just
    // their memory to give back.
    CommandSlot* slot = command_slot_find(boss->commands.array());
    if (!slot) return nullptr;
    auto* block = static_cast<FlareBlock*>(mem_alloc_words(11));
    if (!block) return nullptr;
    EffectInstance* fx = effect_instance_create_copy7(kFlareType);
    if (!fx) {
        mem_free(block);
        return nullptr;
    }
    FlareFields* f = command_fields<FlareFields>(slot);
    *f = {};
    f->boss = boss;
    f->block = block;
    f->offset = offset;
    f->node = u8(node);
    f->lightning = lightning;
    // Gives position a real value before the effect is pointed at it and initialised.
    flare_place(f);
    block->fx = fx;
    block->rect = {kSpritePage, kSpriteClut, 0, 192, 31, 223};
    block->cell = &block->rect;
    auto* w = reinterpret_cast<FxBillboardWork*>(fx->work.get());
    // The work receives addresses, not values. What the step later writes to the slot and the
    // block therefore reaches the sprite without another call.
    w->position = &f->position;
    w->size = &block->size;
    w->colors = block->colors;
    w->texture = &block->cell;
    w->scale_by_depth = 1;
    w->depth_bias = &block->depth;
    // A failed init still goes through term in fx_free. The handler has not been set, so the slot
    // stays free.
    if (!fx->init.get()(w)) {
        fx_free(fx);
        mem_free(block);
        return nullptr;
    }
    block->colors[0] = block->colors[1] = 0x2E010101;
    block->depth = -40;
    f->counter = 0;
    slot->handler = final_boss_flare_step;
    return slot;
}

// Frames 0 to 49 swell, 50 fires the bolt, 50 to 149 hold colour 128 and size 48, and 150 to 199
// fade while growing. The release then takes two calls, memory first and slot second.
i32 final_boss_flare_step(CommandSlot* slot) {
    FlareFields* f = command_fields<FlareFields>(slot);
    FlareBlock* block = f->block.get();
    const i32 c = f->counter;
    if (c == 202) {
        slot->handler = nullptr;
        return 1;
    }
    // Must come before flare_place and the drawing below, which use the block and its effect.
    // Clearing the pointer leaves nothing to free again on the next call.
    if (c == 201) {
        fx_free(block->fx.get());
        mem_free(block);
        f->block = nullptr;
        f->counter = 202;
        return 1;
    }
    flare_place(f);
    i32 colour = 128, size = 48;
    if (c < 50) {
        // Half a cosine wave, as 2048 is half a turn. At c = 0 k is 4096, giving colour 0 and size
        // 0; at c = 25 k is 0, giving colour 64 and size 24; towards c = 50 they near 128 and 48.
        const i32 k = fixed_cos(c * 2048 / 50);
        colour = 64 - 64 * k / 4096;
        size = (6144 - 6144 * k / 4096) / 256;
    } else if (c >= 150 && c < 200) {
        // The same half wave downwards, from 128 at c = 150 to about 0, while the size climbs
        // linearly from 48 to 142 at c = 199.
        colour = 64 + 64 * fixed_cos((c - 150) * 2048 / 50) / 4096;
        size = ((c - 150) * 24576 / 50 + 12288) / 256;
    }
    // The value is copied into three bytes by the multiplication below, so one outside 0 to 255
    // would spill into its neighbours.
    colour = std::clamp(colour, 0, 255);
    block->colors[0] = block->colors[1] = 0x2E000000u | u32(colour) * 0x010101u;
    block->size = size;
    // Four cells of 32 texels, two frames each. For c = 5 the cell is 2 and u runs from 64 to 95.
    static constexpr u8 kCells[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    const u16 u = u16(kCells[c & 7] * 32);
    block->rect.u0 = u;
    block->rect.u1 = u16(u + 31);
    // Drawn after the colours, size and cell are written, because the sprite reads them through
    // its pointers.
    block->fx->draw.get()(block->fx->work.get());
    if (c == 50) {
        // Bit 0 carries the low bit of the player's index, bit 31 the lightning flag.
        const u32 parameter = (u32(g_players[0].index) & 1) | u32(f->lightning) << 31;
        spawn_shot(kFbShotBolt, &f->position, 10, nullptr, 0, 0, parameter);
        vibration_request(128, 4);
    }
    f->counter = c == 200 ? 201 : c + 1;
    return 1;
}

// ---- Beam --------------------------------------------------------------------------

i32 final_boss_beam_heading(const FinalBossWork* b, i32 source_node, const ShortVector& offset, i32 aim_node) {
    // The angle is taken between the two points as they appear on screen. The aim is a point 4096
    // back along the aim node's x axis.
    const LongVector source = final_boss_node_point(b, source_node, offset);
    const LongVector aim = final_boss_node_point(b, aim_node, ShortVector{-4096, 0, 0, 0});
    const i32 s[3] = {source.x, source.y, source.z}, a[3] = {aim.x, aim.y, aim.z};
    ScreenPoint from{}, to{};
    // Both ends have to project. If either fails, both are taken from the playfield, so the two
    // spaces are not mixed in one angle.
    if (project_point(&from, 1, s, 0) != 0 || project_point(&to, 1, a, 0) != 0) {
        // A point the eye cannot show: the way in the playfield itself.
        const LongVector p = final_boss_node_playfield(b, source_node, offset);
        const LongVector q = final_boss_node_playfield(b, aim_node, ShortVector{-4096, 0, 0, 0});
        return fixed_atan2(q.y - p.y, q.x - p.x);
    }
    // The screen's y runs down, the playfield's up.
    return fixed_atan2(from.y - to.y, to.x - from.x);
}

CommandSlot* final_boss_beam_start(FinalBossWork* boss, i32 source_node, const ShortVector* offset, i32 aim_node,
                                   const u8* pod_stop, const u8* phase_stop, u8* sounds) {
    // Tested before a slot or a sound counter is touched, so a refused start leaves no trace.
    if (*pod_stop) return nullptr;
    CommandSlot* slot = command_slot_find(boss->commands.array());
    if (!slot) return nullptr;
    BeamFields* f = command_fields<BeamFields>(slot);
    *f = {};
    f->boss = boss;
    f->pod_stop = pod_stop;
    f->phase_stop = phase_stop;
    f->sounds = sounds;
    f->offset = offset;
    f->source = u8(source_node);
    f->aim = u8(aim_node);
    // The first charging beam starts the sound and later ones just add to the count. The step
    // gives this count back at charge frame 42, or earlier if the beam is lost.
    if (sounds[0] == 0) se_play(18, 5);
    ++sounds[0];
    f->charging = 1;
    slot->handler = final_boss_beam_step;
    return slot;
}

// Ten calls wait, the eleventh spawns the beam and already runs charge frame 1. After 103 charge
// frames the length holds at 6,817 until a stop is seen, and the stop curve then takes 28 calls,
// the last of which ends the command.
i32 final_boss_beam_step(CommandSlot* slot) {
    BeamFields* f = command_fields<BeamFields>(slot);
    const FinalBossWork* b = f->boss.get();
    u8* sounds = f->sounds.get();
    const LongVector source = final_boss_node_playfield(b, f->source, *f->offset);
    if (f->frame < 10) {
        ++f->frame;
        return 1;
    }
    if (f->frame == 10) {
        ++f->frame;
        // Spawned once; the frame counter has already moved on to 11, so a later call can't come
        // back here.
        ShotRecord* beam = spawn_shot(kFbShotBeam, &source, 10, nullptr, 0, u16(-64), 0);
        if (!beam) {
            // The charge it holds goes with it.
            if (sounds[0] && --sounds[0] == 0) se_stop(18, 5);
            slot->handler = nullptr;
            return 1;
        }
        shot_handle_store(&f->beam, beam);
        vibration_request(128, 60);
        if (EffectRecord* p = spawn_effect_at(kFbEffectBeamParticles, &source, nullptr, 0, 0))
            effect_handle_store(&f->particles, p);
    }
    Matrix m{};
    rot_matrix_z(final_boss_beam_heading(b, f->source, *f->offset, f->aim), &m);
    // The translation is the playfield position divided by 32.
    m.t[0] = source.x >> 5, m.t[1] = source.y >> 5, m.t[2] = source.z >> 5;
    // Latched, so a flag that is raised briefly still ends the beam once the charge is done.
    if (*f->pod_stop || *f->phase_stop) f->stopping = 1;
    i32 scale = 12288;
    if (f->charging) {
        // Incremented before use, so the table is read from entry 1. At c = 103 no entry is left
        // and length keeps entry 102.
        const u16 c = ++f->state_counter;
        if (c < 103) f->length = g_final_boss_beam_charge[c];
        // The particles reach full scale in 31 frames: c = 10 gives 3,963 and c = 31 gives 12,288.
        scale = std::min<i32>(c, 31) * 12288 / 31;
        // The charge sound's count is given back here and the beam sound's is taken one frame
        // later. At frame 42 the command therefore holds neither, and the ending below has to know
        // it.
        if (c == 42 && sounds[0] && --sounds[0] == 0) se_stop(18, 5);
        if (c == 43) {
            if (sounds[1] == 0) se_play(18, 6);
            ++sounds[1];
        }
        if (c >= 103) f->charging = 0, f->state_counter = 0;
    } else if (f->stopping) {
        const u16 c = ++f->state_counter;
        // Entry 27, length 0, is the last one used, so call 28 ends the command instead of reading
        // past the table. The scale falls evenly with it: c = 9 gives 8,192.
        if (c > 27) {
            beam_end(slot, f, false);
            return 1;
        }
        f->length = g_final_boss_beam_stop[c];
        scale = 12288 * (27 - c) / 27;
    }
    // Both curves stay below 32,768, so the narrowing to i16 keeps the length. The last argument
    // is 1 while the length is under 1,024: charge frames 1 to 31 and stop frames 23 to 27.
    if (!boss_beam_set_copy2(&f->beam, &m, i16(f->length), f->length < 1024 ? 1 : 0)) {
        // The beam was ended from outside (a stage end): the command goes.
        if (f->charging && f->state_counter < 42) {
            beam_end(slot, f, true);
        } else if (f->charging && f->state_counter < 43) {
            slot->handler = nullptr;
        } else {
            beam_end(slot, f, false);
        }
        return 1;
    }
    spawn_particle_burst_copy3(&f->particles, &m, i16(scale), -64);
    return 1;
}

// ---- Net ---------------------------------------------------------------------------

CommandSlot* final_boss_net_start(FinalBossWork* boss, u8* result) {
    CommandSlot* slot = command_slot_find(boss->commands.array());
    if (!slot) return nullptr;
    // Rounded up to whole words, since the allocator counts in words.
    auto* block = static_cast<NetBlock*>(mem_alloc_words((sizeof(NetBlock) + 3) / 4));
    if (!block) return nullptr;
    *block = {};
    NetFields* f = command_fields<NetFields>(slot);
    *f = {};
    f->boss = boss;
    f->result = result;
    f->block = block;
    // Starts from the current mode, so a change made before the net began is not taken for one
    // during it.
    f->previous_dummy = g_lock_dummy_mode;
    slot->handler = final_boss_net_step;
    return slot;
}

// Ten calls wait, the eleventh spawns the net, and later ones move its anchors and watch for its
// end. Once countdown is set, four further calls pass: 3, 2, 1, then 0 with the result written and
// the block and slot freed.
i32 final_boss_net_step(CommandSlot* slot) {
    NetFields* f = command_fields<NetFields>(slot);
    NetBlock* block = f->block.get();
    u8* result = f->result.get();
    if (f->countdown > 0) {
        if (--f->countdown == 0) {
            if (*result == 0) *result = 1;
            mem_free(block);
            slot->handler = nullptr;
        }
        return 1;
    }
    // Looked up again on each call, because the net can disappear while the command still runs.
    auto* net = reinterpret_cast<TetheredOrbRecord*>(shot_from_handle(&block->shot));
    const bool dummy_off = f->previous_dummy == 1 && g_lock_dummy_mode == 0;
    // Frames up to 10 are excluded: the net doesn't exist before its spawn, and its absence would
    // otherwise count as an end.
    if (f->frame > 10 && ((net && *result == 2) || dummy_off || !net)) {
        // It collapses; a net that is gone already ends the same way.
        if (net) net->chain_mask &= u16(~0xF);
        f->countdown = 4;
    }
    if (f->frame == 10) {
        const LongVector at = {f->boss->screen[0], f->boss->screen[1], f->boss->screen[2]};
        ShotRecord* shot = spawn_shot(kFbShotNet, &at, 10, nullptr, 0, 0, 0x7FFF000F);
        // Without a net there is nothing to fade, so the command reports and ends at once instead
        // of counting down.
        if (!shot) {
            if (*result == 0) *result = 1;
            mem_free(block);
            slot->handler = nullptr;
            return 1;
        }
        shot_handle_store(&block->shot, shot);
        net = reinterpret_cast<TetheredOrbRecord*>(shot);
        // The net gets pointers into the boss record, not positions. The loop below fills them in
        // the same call, and its later writes move the net's corners with the body.
        for (i32 k = 0; k < 4; ++k) net->anchors[k] = f->boss->net_anchors[k];
    }
    if (f->frame >= 10 && net) {
        for (i32 k = 0; k < 4; ++k) {
            const FinalBossLaunchRow& r = g_final_boss_net_rows[k];
            const LongVector p = final_boss_node_playfield(f->boss.get(), r.node, ShortVector{r.x, r.y, r.z, 0});
            i32* anchor = f->boss->net_anchors[k];
            anchor[0] = p.x, anchor[1] = p.y, anchor[2] = p.z;
        }
    }
    f->previous_dummy = g_lock_dummy_mode;
    ++f->frame;
    return 1;
}

// ---- Homing launch -------------------------------------------------------------------

LongVector final_boss_launch_point_screen(const FinalBossWork* boss, i32 index) { return launch_point(boss, index); }

CommandSlot* final_boss_homing_start(FinalBossWork* boss, i32 launch, i32 delay) {
    CommandSlot* slot = command_slot_find(boss->commands.array());
    if (!slot) return nullptr;
    HomingLaunchFields* f = command_fields<HomingLaunchFields>(slot);
    *f = {};
    f->boss = boss;
    // Launch row and delay are stored in 16 bits, so a delay above 32,767 would not survive.
    f->index = i16(launch);
    f->delay = i16(delay);
    slot->handler = final_boss_homing_step;
    return slot;
}

i32 final_boss_homing_step(CommandSlot* slot) {
    HomingLaunchFields* f = command_fields<HomingLaunchFields>(slot);
    if (f->counter >= f->delay) {
        // Taken at the moment of launch, so the object leaves from where the node is then, not
        // from where it was when the command started.
        const LongVector at = launch_point(f->boss.get(), f->index);
        // The spawn's result isn't read: the slot is freed whether or not an object appeared, and
        // there is no second try.
        spawn_shot(kFbShotHomingObject, &at, 10, nullptr, 0, 0, kHomingObjectLaunchParameter);
        slot->handler = nullptr;
        return 1;
    }
    ++f->counter;
    return 1;
}
