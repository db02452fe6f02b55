// The stage-15 boss's attack commands: fan sweeps and streams from the side
// units, missile volleys from the head, the drone summon, the lightning
// volley with its bolts on B-spline curves, the pod ring, and the aura that
// shows while the boss is hidden.
#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/stage15/boss15.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

i32 rnd() { return library_rand(); }

template <class F>
F& fields(CommandSlot* slot) {
    // The slot carries no type tag, so each handler must ask for the same struct its start
    // function passed to take().
    return *command_fields<F>(slot);
}

// A free slot with its fields cleared and the owner stored; null when none.
template <class F>
CommandSlot* take(Boss15Work* b, CommandHandler* handler, F** out) {
    // The search comes first, so a full command array leaves *out unset; callers must test the
    // returned slot before touching the fields.
    CommandSlot* slot = command_slot_find(b->commands.array());
    if (!slot) return nullptr;
    // Clearing the data gives each command a zero frame counter, which the step functions rely on
    // and the start functions mostly don't set.
    std::fill(std::begin(slot->data), std::end(slot->data), u8(0));
    slot->handler = handler;
    // A command that needs cleanup sets its stop after take() returns, once the thing to clean up
    // exists.
    slot->stop = nullptr;
    *out = command_fields<F>(slot);
    (*out)->owner = b;
    return slot;
}

// A draw-mode packet and its primitive at the projected point's depth.
void link_pair(const effect_draw::Projected& at, void* pair) {
    // The table index is the projected depth divided by 16 in two stages. A depth that is negative
    // after clamping means nothing is linked for this packet.
    i32 depth = at.sz >> 2;
    clamp_ot_depth(&depth, i32(at.flag));
    if (depth >= 0) ot_link_pair(&g_current_ot[depth / 4], pair);
}

// This doesn't call stop, so a command that owns memory or has lent out a pointer into its slot
// must clean up before freeing.
void free_slot(CommandSlot* slot) {
    slot->handler = nullptr;
    slot->stop = nullptr;
}

// A world point's depth in view space (world units), the eye's
// translation left out: only differences of depths are taken.
i32 view_depth(const LongVector& p) {
    const Matrix& m = g_eye_matrix;
    // The matrix has 12 fraction bits, and the 64-bit products keep large world coordinates from
    // overflowing before the shift.
    return i32((i64(m.m[2][0]) * p.x + i64(m.m[2][1]) * p.y + i64(m.m[2][2]) * p.z) >> 12);
}

// The muzzle's projection onto the play plane and the depth offset the
// shot is drawn with (how far the muzzle lies before or behind the point
// the shot starts from, in ordering-table steps); false when the muzzle
// lies below the floor.
bool shot_start(Boss15Work* b, i32 node, const ShortVector& offset, LongVector* at, u16* depth_offset) {
    LongVector muzzle;
    // On false neither at nor depth_offset is written, so callers may use them only when the
    // result is true.
    if (!boss15_muzzle(b, node, offset, &muzzle)) return false;
    LongVector point = muzzle;
    // The shot starts on the play plane where the muzzle appears on screen. The depth offset then
    // makes up for the distance between the two points: a view depth difference of 256 gives 256
    // >> 5 = 8, and 8 / 4 = 2 steps.
    project_to_playfield_screen(at, &point);
    *depth_offset = u16(i16(((view_depth(muzzle) - view_depth(*at)) >> 5) / 4));
    return true;
}

}  // namespace

bool boss15_muzzle(Boss15Work* b, i32 node, const ShortVector& offset, LongVector* out) {
    *out = boss15_node_point(&b->nodes[node], offset);
    // The point is stored even when the result is false, and a point exactly at floor height still
    // counts as usable.
    return out->z >= b->floor;
}

// ---- Sweep and stream -----------------------------------------------------------

CommandSlot* boss15_sweep_start(Boss15Work* b, i32 node, i32 start, i32 sweep, i32 count, i32 interval, u16 speed) {
    Boss15Sweep* s;
    CommandSlot* slot = take(b, boss15_sweep_step, &s);
    if (!slot) return nullptr;
    // Both lower limits protect divisions: interval is a divisor here and in the step function,
    // and count - 1 would be zero for a single shot.
    interval = std::max(interval, 1);
    count = std::max(count, 2);
    s->node = i16(node);
    s->offset = start;
    // Angles here use 1048576 units for a full turn, and the sweep is spread over the frames
    // between first and last shot. A quarter turn of 262144 with count 5 and interval 4 gives
    // 262144 / 16 = 16384 per frame, so shots lie 65536 units, a sixteenth of a turn, apart.
    s->step = sweep / ((count - 1) * interval);
    s->count = i16(count);
    s->interval = i16(interval);
    s->speed = speed;
    return slot;
}

// Fires on frame 0 and then at each interval, while the offset moves on every frame. With count 5
// and interval 4 the shots fall on frames 0, 4, 8, 12 and 16, and the slot is freed on frame 16.
i32 boss15_sweep_step(CommandSlot* slot) {
    Boss15Sweep& s = fields<Boss15Sweep>(slot);
    Boss15Work* b = s.owner.get();
    if (s.frame % s.interval == 0) {
        const ShortVector& muzzle = s.node == kBoss15SideA ? kBoss15MuzzleSideA : kBoss15MuzzleSideB;
        LongVector at;
        u16 depth;
        // A shot whose muzzle is below the floor is skipped, not postponed; the sweep keeps its
        // timing and angles.
        if (shot_start(b, s.node, muzzle, &at, &depth)) {
            // Shifting by 4 turns the boss's angle units into 65536 per turn, and the u16 cast
            // wraps sums beyond a full turn.
            const AnglePair pair{u16((b->angles[2] + s.offset) >> 4), 0};
            spawn_shot(0, &at, 0, &pair, i16(s.speed), depth, 0);
        }
        if (s.frame >= (s.count - 1) * s.interval) {
            free_slot(slot);
            return 1;
        }
    }
    s.offset += s.step;
    ++s.frame;
    return 1;
}

// The stream has no shot count and its step never frees the slot, so it runs until something
// outside the step ends it.
CommandSlot* boss15_stream_start(Boss15Work* b, i32 node) {
    Boss15Stream* s;
    CommandSlot* slot = take(b, boss15_stream_step, &s);
    if (slot) s->node = i16(node);
    return slot;
}

i32 boss15_stream_step(CommandSlot* slot) {
    Boss15Stream& s = fields<Boss15Stream>(slot);
    Boss15Work* b = s.owner.get();
    // The interval is worked out anew each frame, so a change of rank takes effect during a
    // stream. Rank 0 gives 23 frames, rank 128 gives 23 - 7 = 16. The counter is tested before it
    // is raised, so the first call fires.
    if (s.frame++ % (23 - g_rank * 15 / 256) != 0) return 1;
    const ShortVector& muzzle = s.node == kBoss15SideA ? kBoss15MuzzleSideA : kBoss15MuzzleSideB;
    LongVector at;
    u16 depth;
    if (shot_start(b, s.node, muzzle, &at, &depth)) {
        const AnglePair pair{1, 1};
        // Speed rises with rank in whole steps: rank 0 gives 2, and rank 86 is the first to give 3
        // (258 / 256 = 1).
        spawn_shot(0, &at, 4, &pair, i16(g_rank * 3 / 256 + 2), depth, 0);
    }
    return 1;
}

// ---- Missile volley -------------------------------------------------------------

CommandSlot* boss15_missiles_start(Boss15Work* b, i32 interval, i32 count, u16 speed, u16 sharp, u16 spread) {
    Boss15Missiles* m;
    CommandSlot* slot = take(b, boss15_missiles_step, &m);
    if (!slot) return nullptr;
    // An interval of zero would divide by zero in the step. A count of 1 is allowed, since the end
    // test is then already met on frame 0.
    m->interval = i16(std::max(interval, 1));
    m->count = i16(std::max(count, 1));
    m->speed = speed;
    m->sharp = sharp;
    m->spread = spread;
    return slot;
}

i32 boss15_missiles_step(CommandSlot* slot) {
    Boss15Missiles& m = fields<Boss15Missiles>(slot);
    Boss15Work* b = m.owner.get();
    if (m.frame % m.interval == 0) {
        LongVector at;
        u16 depth;
        if (shot_start(b, kBoss15Head, kBoss15MuzzleHead, &at, &depth)) {
            // The sum is brought to 4096 units per turn, the scale the missile's heading uses; the
            // shift by 4 below turns it into the shot's 65536 units.
            i32 angle = (b->angles[2] + b->head_aim) >> 8;
            // spread is a switch, not a width. With rnd() from 0 to 32767 the scatter runs from
            // -384 to 383, about 34 degrees to either side.
            if (m.spread) angle += ((rnd() * 768) >> 15) - 384;
            const AnglePair pair{u16(angle << 4), 0};
            auto* missile = reinterpret_cast<Boss15Missile*>(
                spawn_shot(i32(kBoss15ShotMissile), &at, 0, &pair, 0, depth, 0));
            // The spawn can fail. That missile is then lost but still counts, because the end test
            // below depends only on the frame.
            if (missile) {
                // The mask keeps the heading within one turn, as the boss's angle, the aim and the
                // scatter can add up to a negative or larger value.
                missile->heading = u16(angle & 4095);
                missile->speed = i16(m.speed);
                missile->depth_bias = i16(depth);
                missile->sharp = m.sharp;
            }
        }
        if (m.frame >= (m.count - 1) * m.interval) {
            free_slot(slot);
            return 1;
        }
    }
    ++m.frame;
    return 1;
}

// ---- Drone summon -----------------------------------------------------------------

namespace {

// Signed extents of the four spawn areas: X is measured from the camera's eye, Y from the world
// origin. Even indices lie on the negative X side, and 0 and 1 on the negative Y side.
constexpr i32 kQuadrantX[4] = {-32768, 32768, -32768, 32768};
constexpr i32 kQuadrantY[4] = {-16384, -16384, 49152, 49152};
// Indexed by the quadrant that would repeat. The entries never equal their own index, so two
// drones in a row can't share a quadrant.
constexpr i16 kQuadrantReplacement[4] = {2, 3, 3, 2};

// A stopped summon: its last drone forgets the signal in this slot, which
// the next command may take.
void summon_stop(CommandSlot* slot) {
    Boss15Summon& s = fields<Boss15Summon>(slot);
    // Until the last drone has spawned the handle is the empty one set at the start, so stopping a
    // summon earlier changes nothing.
    if (auto* drone = reinterpret_cast<Boss15Drone*>(enemy_from_handle(&s.last_drone))) drone->signal = nullptr;
}

}  // namespace

// *done is only written when the summon ends. Unlike the lightning volley, this start doesn't
// clear it, so the caller must.
CommandSlot* boss15_summon_start(Boss15Work* b, u16* done) {
    Boss15Summon* s;
    CommandSlot* slot = take(b, boss15_summon_step, &s);
    if (!slot) return nullptr;
    slot->stop = summon_stop;
    s->last_drone = {kNoSlot, 0};
    s->done = done;
    // -1 matches no quadrant, so the first drone gets its preferred one.
    s->quadrant = -1;
    // Rank raises the number of drones and shortens the gap: rank 0 gives 3 drones 60 frames
    // apart, rank 128 gives 4 drones 40 frames apart.
    s->to_come = i16(g_rank * 3 / 256 + 3);
    s->interval = i16(60 - g_rank * 40 / 256);
    return slot;
}

i32 boss15_summon_step(CommandSlot* slot) {
    Boss15Summon& s = fields<Boss15Summon>(slot);
    if (s.frame++ % s.interval != 0) return 1;
    const PlayerRecord& p1 = g_players[0];
    const i32 eye = g_camera_state.eye_offset[0];
    // Picks the quadrant opposite player 1 on both axes. A player left of the eye with y >= 0
    // gives 2 + 1 - 2 = 1, positive X and negative Y. If that player stays put, the next drones
    // alternate between 3 and 1.
    i16 q = i16(2 + (p1.x < eye ? 1 : 0) - (p1.y >= 0 ? 2 : 0));
    if (q == s.quadrant) q = kQuadrantReplacement[q];
    s.quadrant = q;
    const i32 xr = kQuadrantX[q], yr = kQuadrantY[q];
    // Drones appear in the outer half of the quadrant: for an extent of 32768 and a random part of
    // 0 to 127, the distance runs from 16384 to 16384 + 16256 = 32640.
    const LongVector at{eye + xr / 2 + ((rnd() >> 8) * xr) / 256, yr / 2 + ((rnd() >> 8) * yr) / 256, -65536};
    auto* drone = reinterpret_cast<Boss15Drone*>(spawn_enemy_at(kind_type_id(kBoss15DroneRow), &at, 0, 0));
    // The count drops even if the spawn failed, so a full enemy pool shortens the summon instead
    // of stalling it.
    const bool last = --s.to_come <= 0;
    if (!last) {
        if (drone) drone->signal = nullptr;
        return 1;
    }
    // With no last drone there is nothing to wait for, so the summon reports done at once.
    if (!drone) {
        *s.done.get() = 1;
        free_slot(slot);
        return 1;
    }
    s.signal = 0;
    // The drone now holds a pointer into this slot's data, so the slot must not be freed before
    // summon_stop has cut that link.
    drone->signal = &s.signal;
    enemy_handle_store(&s.last_drone, &drone->header);
    slot->handler = boss15_summon_wait;
    return 1;
}

i32 boss15_summon_wait(CommandSlot* slot) {
    Boss15Summon& s = fields<Boss15Summon>(slot);
    // The wait ends when the signal is set or when the drone's handle no longer resolves, so
    // losing the drone can't leave the boss waiting.
    if (enemy_from_handle(&s.last_drone) && !s.signal) return 1;
    *s.done.get() = 1;
    // A drone that signalled may still be alive; its pointer has to be cleared before the slot can
    // go to another command.
    summon_stop(slot);
    free_slot(slot);
    return 1;
}

// ---- Lightning volley ---------------------------------------------------------------

namespace {

constexpr Boss15LightningEntry e(i16 node, i32 bend, i16 angle) { return {9, node, bend, angle, 0}; }
// The negative node marks the end of a script; its delay of 25 is the pause between the last bolt
// and the release.
constexpr Boss15LightningEntry kEnd = {25, -1, 0, 0, 0};

}  // namespace

// Each script uses nodes 8 to 15 once, in its own order. Nodes 8 to 11 leave a quarter turn to one
// side (-1024) and 12 to 15 to the other (1024).
const Boss15LightningEntry g_boss15_lightning_scripts[3][9] = {
    {e(8, -12288, -1024), e(11, 36864, -1024), e(14, -20480, 1024), e(9, 4096, -1024), e(12, 12288, 1024),
     e(13, -4096, 1024), e(10, 20480, -1024), e(15, -36864, 1024), kEnd},
    {e(15, 36864, 1024), e(14, 16384, 1024), e(13, -4096, 1024), e(12, -24576, 1024), e(11, -36864, -1024),
     e(10, -16384, -1024), e(9, 4096, -1024), e(8, 24576, -1024), kEnd},
    {e(12, 36864, 1024), e(8, -36864, -1024), e(13, 16384, 1024), e(9, -16384, -1024), e(14, -4096, 1024),
     e(10, 4096, -1024), e(15, -24576, 1024), e(11, 24576, -1024), kEnd},
};

namespace {

// Eight equally likely draws give the first script half the volleys and the other two a quarter
// each.
constexpr u8 kScriptOfSlot[8] = {0, 0, 0, 0, 1, 1, 2, 2};

}  // namespace

CommandSlot* boss15_lightning_start(Boss15Work* b, u16* done) {
    Boss15Lightning* l;
    CommandSlot* slot = take(b, boss15_lightning_step, &l);
    if (!slot) return nullptr;
    auto* list = static_cast<Ptr32<CommandSlot>*>(mem_alloc(kBoss15Bolts * sizeof(Ptr32<CommandSlot>)));
    // stop is still null here, so the plain free is enough. *done hasn't been touched either, so a
    // caller must check for a null return and not wait on it.
    if (!list) {
        free_slot(slot);
        return nullptr;
    }
    for (i32 i = 0; i < kBoss15Bolts; ++i) list[i] = nullptr;
    l->bolts = list;
    // Curves are handed out again from the first, so bolts of an earlier volley must have finished
    // drawing by now.
    boss15_bolt_pool_reset(b);
    // One random bend from -8192 to 8191 is shared by the whole volley; each bolt adds its own
    // smaller one later.
    l->bend = (rnd() & 0x3FFF) - 8192;
    l->done = done;
    *done = 0;
    // The target is taken once, so the volley's bolts head for where player 1 stood when it began.
    l->target = {g_players[0].x, g_players[0].y, g_players[0].z};
    l->entry = g_boss15_lightning_scripts[kScriptOfSlot[(rnd() >> 12) & 7]];
    slot->stop = boss15_lightning_stop;
    return slot;
}

void boss15_lightning_stop(CommandSlot* slot) {
    Boss15Lightning& l = fields<Boss15Lightning>(slot);
    if (l.bolts) mem_free(l.bolts.get());
    // Nulling the pointer makes a second call harmless. Only the list is released; the bolts' own
    // slots are left as they are.
    l.bolts = nullptr;
}

i32 boss15_lightning_step(CommandSlot* slot) {
    Boss15Lightning& l = fields<Boss15Lightning>(slot);
    Boss15Work* b = l.owner.get();
    if (l.frame++ == 0) l.delay = i16(l.entry->delay);
    // The first delay of 9 is counted down on frames 0 to 8, so the first bolt starts on frame 9.
    if (l.delay > 0) {
        --l.delay;
        return 1;
    }
    const Boss15LightningEntry& entry = *l.entry.get();
    if (entry.node < 0) {
        // Releasing the bolts in one loop makes them strike together. The stored slots are still
        // theirs, because a bolt waits in boss15_bolt_hold until released is set; failed starts
        // are null entries and are skipped.
        for (i32 i = 0; i < l.started; ++i)
            if (CommandSlot* bolt = l.bolts.get()[i].get()) command_fields<Boss15Bolt>(bolt)->released = 1;
        se_play(10, 9);
        *l.done.get() = 1;
        // The list must go before free_slot, which drops the stop handler without calling it.
        boss15_lightning_stop(slot);
        free_slot(slot);
        return 1;
    }
    const LongVector muzzle = boss15_node_point(&b->nodes[entry.node], ShortVector{0, 0, 0, 0});
    // The three parts are a jitter of -4096 to 4095, the script's bend and the volley's shared
    // bend.
    const i32 bend = (rnd() & 0x1FFF) - 4096 + entry.bend + l.bend;
    CommandSlot* bolt = boss15_bolt_start(b, muzzle, l.target, (b->angles[2] >> 8) + entry.angle, 16384, bend);
    if (l.started < kBoss15Bolts) l.bolts.get()[l.started++] = bolt;
    se_play(10, 8);
    l.entry = &entry + 1;
    // The frame that fires counts as part of the next delay, hence the -1: bolts come on frames 9,
    // 18, 27 and so on, exactly 9 apart.
    l.delay = i16(l.entry->delay - 1);
    return 1;
}

// ---- Bolts ------------------------------------------------------------------------------

void boss15_bolt_pool_reset(Boss15Work* b) {
    b->bolts.laid = 0;
    b->bolts.cursor = 0;
}

namespace {

// Maps an angle difference to -2048 to 2047, the shorter way round: 3072 becomes -1024.
i32 wrap_half(i32 a) { return ((a + 2048) & 4095) - 2048; }

}  // namespace

// Builds a path that leaves the muzzle along angle, curves toward an aim point beside the target
// and then runs on straight past it. From the fourth point on, the height is 0, the play plane.
void boss15_bolt_controls(const LongVector& muzzle, const LongVector& target, i32 angle, i32 length, i32 bend,
                          LongVector out[8]) {
    const i32 tx = target.x, ty = std::min(target.y, 8192);
    const i32 theta = fixed_atan2(ty - muzzle.y, tx - muzzle.x);
    const i32 side = (bend >> 5) * 32;
    // The aim point is the target moved sideways by the bend, at right angles to the line from the
    // muzzle; the sign of the bend picks the side.
    const i32 ax = tx + i32((i64(side) * -fixed_sin(theta)) >> 12), ay = ty + i32((i64(side) * fixed_cos(theta)) >> 12);
    // Doubling the first control point pulls the start of the spline toward the muzzle.
    out[0] = out[1] = muzzle;
    out[2] = {muzzle.x + length * fixed_cos(angle) / 4096, muzzle.y + length * fixed_sin(angle) / 4096, muzzle.z / 2};
    const i32 to_aim = fixed_atan2(ay - out[2].y, ax - out[2].x);
    // Halfway between the starting direction and the bearing to the aim point. For 1024 and 3584
    // the difference 2560 wraps to -1536, so phi is 1024 - 768 = 256.
    const i32 phi = angle + wrap_half(to_aim - angle) / 2;
    out[3] = {(out[1].x + out[2].x) / 2 + length * fixed_cos(phi) / 4096,
              (out[1].y + out[2].y) / 2 + length * fixed_sin(phi) / 4096, 0};
    // The step from the fourth point to the aim point is repeated three times, so the last five
    // points are evenly spaced on one line.
    const i32 dx = ax - out[3].x, dy = ay - out[3].y;
    out[4] = {ax, ay, 0};
    out[5] = {ax + dx, ay + dy, 0};
    out[6] = {ax + 2 * dx, ay + 2 * dy, 0};
    out[7] = {ax + 3 * dx, ay + 3 * dy, 0};
}

CommandSlot* boss15_bolt_start(Boss15Work* b, const LongVector& muzzle, const LongVector& target, i32 angle,
                               i32 length, i32 bend) {
    // The curve limit is tested before a slot is taken, and the cursor moves only after the slot
    // is secured, so a failed start uses up neither.
    if (b->bolts.cursor >= kBoss15Bolts) return nullptr;
    Boss15Bolt* bolt;
    CommandSlot* slot = take(b, boss15_bolt_grow, &bolt);
    if (!slot) return nullptr;
    Boss15BoltCurve& curve = b->bolts.curves[b->bolts.cursor++];
    ++b->bolts.laid;
    // Passed to bspline_point as a PointList through a cast, so the count must stay directly in
    // front of the points.
    struct {
        i32 count;
        LongVector points[8];
    } controls;
    controls.count = 8;
    boss15_bolt_controls(muzzle, target, angle, length, bend, controls.points);
    curve.muzzle = muzzle;
    // The curve is sampled once here; later frames only project the stored points. k starts at 1
    // because the muzzle is kept separately.
    for (i32 k = 1; k <= kBoss15BoltPoints; ++k)
        bspline_point(boss15_bolt_t(k), reinterpret_cast<const PointList*>(&controls), &curve.points[k - 1], 0);
    curve.count = kBoss15BoltPoints;
    // Both display buffers' packets get their fixed parts now, so drawing only has to fill in
    // colour and corners.
    for (auto& pair : curve.packets)
        for (Boss15BoltQuad& q : pair) {
            set_draw_mode_prim(&q.mode.tag, 0x20);
            init_flat_quad_packet(&q.quad);
            set_packet_semi_transparent(&q.quad, 1);
        }
    bolt->curve = &curve;
    bolt->released = 0;
    bolt->frame = 0;
    return slot;
}

i32 boss15_bolt_grow(CommandSlot* slot) {
    Boss15Bolt& bolt = fields<Boss15Bolt>(slot);
    // A release cuts the preview short. The frame counter restarts because boss15_bolt_hold uses
    // it to count from the release.
    if (bolt.frame > 24 || bolt.released) {
        bolt.frame = 0;
        slot->handler = boss15_bolt_hold;
        return 0;
    }
    const i32 f = bolt.frame;
    // The preview brightens by 16 a frame to 128 on frame 8, then dims by 8 a frame to 0 on frame
    // 24. It shows the whole curve and hits nobody.
    const u8 c = u8(f <= 8 ? 16 * f : 128 - 8 * (f - 8));
    const u8 colour[3] = {c, c, c};
    boss15_bolt_draw(slot, kBoss15BoltPoints, colour, false, 256);
    ++bolt.frame;
    return 1;
}

i32 boss15_bolt_hold(CommandSlot* slot) {
    Boss15Bolt& bolt = fields<Boss15Bolt>(slot);
    // Until the release the bolt keeps its slot and curve but draws nothing.
    if (!bolt.released) return 1;
    const i32 c = bolt.frame;
    if (c > 136) {
        free_slot(slot);
        return 1;
    }
    if (c == 0) bolt.shown = 0, bolt.strength = 256, bolt.colour[0] = bolt.colour[1] = bolt.colour[2] = 128;
    if (c >= 120) {
        // Half a cosine wave fades the bolt over 16 frames: frame 120 gives colour 128 and
        // strength 256, frame 128 gives 64 and 128, frame 136 gives 0 and 0.
        const i32 k = fixed_cos((c - 120) * 128);
        const u8 v = u8((k >> 6) + 64);
        bolt.colour[0] = bolt.colour[1] = bolt.colour[2] = v;
        bolt.strength = u16((k >> 5) + 128);
    }
    // Only full strength tests for hits, so the bolt stops hurting as soon as the fade lowers it,
    // on frame 121.
    boss15_bolt_draw(slot, bolt.shown, bolt.colour, bolt.strength == 256, bolt.strength);
    // Raised after drawing, so the bolt extends by one curve point per frame until the whole curve
    // shows.
    bolt.shown = i16(std::min(bolt.shown + 1, kBoss15BoltPoints));
    ++bolt.frame;
    return 1;
}

void boss15_bolt_draw(CommandSlot* slot, i32 last, const u8* colour, bool hit_test, i32 strength) {
    Boss15Bolt& bolt = fields<Boss15Bolt>(slot);
    Boss15BoltCurve& curve = *bolt.curve.get();
    static constexpr u8 kWhite[3] = {128, 128, 128};
    if (!colour) colour = kWhite;
    last = std::clamp(last, 0, kBoss15BoltPoints);
    // Packets alternate between two buffers, so this frame's writes don't touch those built for
    // the previous one.
    const u32 buffer = g_packet_buffer_index & 1;
    i32 px = 0, py = 0, pdepth = 0, dx_prev = 0, dy_prev = 0;
    bool have_previous = false;
    LongVector previous = curve.muzzle;
    for (i32 i = 0; i < last; ++i) {
        LongVector point = curve.points[i];
        if (i == last - 1 && i > 0) {
            // The last point shown sits a sixth of the way from the one before.
            point.x = previous.x + (point.x - previous.x) / 6;
            point.y = previous.y + (point.y - previous.y) / 6;
            point.z = previous.z + (point.z - previous.z) / 6;
        }
        const i32 p[3] = {point.x, point.y, point.z};
        const effect_draw::Projected s = effect_draw::project_position(p, false);
        if (!s.ok()) {
            // A point that can't be projected breaks the strip; the next good point only starts a
            // new one, so no quad spans the gap.
            have_previous = false;
            previous = point;
            continue;
        }
        // The first usable point has no segment behind it, and a depth of zero would divide by
        // zero in the width below.
        if (have_previous && pdepth > 0) {
            const i32 dx = s.xy.x - px, dy = s.xy.y - py;
            // Adding the previous segment's direction turns the quad's edges toward the average of
            // both, which softens the joints at bends.
            const i32 mx = dx + dx_prev, my = dy + dy_prev;
            // The minimum of 1 covers directions that add up to zero, as when neighbouring points
            // land on the same pixel.
            const i32 len = std::max(1, i32(fixed_sqrt_12_call((mx * mx + my * my) << 12) >> 6));
            // Width shrinks with distance and with strength: at strength 256 a depth of 32 gives
            // 110 and a depth of 64 gives 55, before the division by len.
            const i32 half = strength * 3520 / pdepth / 256;
            const i32 nx = -my * half / len, ny = mx * half / len;
            Boss15BoltQuad& q = curve.packets[i][buffer];
            q.quad.r = colour[0], q.quad.g = colour[1], q.quad.b = colour[2];
            q.quad.xy0 = {i16(px - nx), i16(py - ny)};
            q.quad.xy1 = {i16(px + nx), i16(py + ny)};
            q.quad.xy2 = {i16(s.xy.x - nx), i16(s.xy.y - ny)};
            q.quad.xy3 = {i16(s.xy.x + nx), i16(s.xy.y + ny)};
            link_pair(s, &q);
            dx_prev = dx, dy_prev = dy;
            // Only segments ending within 0 to 31 of the play plane can hit, so the part coming
            // down from the muzzle is harmless.
            if (hit_test && point.z >= 0 && point.z <= 31) segment_hits_player_near(&previous, &point);
        }
        px = s.xy.x, py = s.xy.y, pdepth = s.sz;
        have_previous = true;
        previous = point;
    }
}

// ---- Pod ring ---------------------------------------------------------------------------

const Boss15RingRow g_boss15_ring_rows[8] = {
    {8, -16384, 0},  {9, -16384, 60},  {10, -16384, 120}, {11, -16384, 180},
    {12, 16384, 30}, {13, 16384, 90}, {14, 16384, 150},   {15, 16384, 210},
};

CommandSlot* boss15_ring_start(Boss15Work* b) {
    Boss15Ring* r;
    return take(b, boss15_ring_step, &r);
}

i32 boss15_ring_step(CommandSlot* slot) {
    Boss15Ring& r = fields<Boss15Ring>(slot);
    Boss15Work* b = r.owner.get();
    // The rows are 30 frames apart in time, alternating between pods 8 to 11 and 12 to 15, from
    // frame 0 to frame 210. The slot isn't freed here after the last one.
    for (const Boss15RingRow& row : g_boss15_ring_rows) {
        // A pod that is hidden on its frame loses its turn; the row isn't tried again later.
        if (row.frame != r.frame || b->parts[row.pod].hidden) continue;
        LongVector at;
        if (!boss15_muzzle(b, row.pod, ShortVector{0, 0, 0, 0}, &at)) continue;
        LongVector point = at;
        project_to_playfield_screen(&at, &point);
        // Row angles are in 65536 units per turn, so 16384 is a quarter turn from the boss's own
        // angle.
        const AnglePair pair{u16((b->angles[2] >> 4) + row.angle), 0};
        spawn_shot_ex(3, nullptr, &at, 0, &pair, 640, 20, 0, 0x30002);
    }
    ++r.frame;
    return 1;
}

// ---- Aura ---------------------------------------------------------------------------------

void boss15_aura_init(Boss15Work* b) {
    // The centre is copied once, so the aura stays in place even if the head moves afterwards.
    b->aura_centre = {b->head.position[0], b->head.position[1], b->head.position[2]};
    for (i32 k = 0; k < kBoss15AuraSlices; ++k) {
        Boss15AuraSlice& s = b->aura[k];
        s.home_x = 0;
        // Slices are two pixels high, so their centres lie two apart around zero: slice 29 rests
        // at -1 and slice 30 at 1.
        s.home_y = i16(2 * k - 59);
        s.wobble_target = s.wobble = s.wobble_velocity = 0;
        s.angle = k < 30 ? 0 : 2048;
        s.growth = 0;
        // The middle slices start first and the rest follow outward: slices 29 and 30 wait 0
        // frames, slices 0 and 59 wait 29.
        s.delay = i16(k < 30 ? 29 - k : (2 * k - 59) / 2);
        for (auto& pair : s.packets) {
            set_draw_mode_prim(&pair.mode.tag, 0x20);
            init_textured_quad_packet(&pair.prim);
            set_packet_semi_transparent(&pair.prim, 1);
            pair.prim.tpage = 0x38;
            pair.prim.clut = 0x4078;
            // Each slice shows its own two texture rows, so the slices form the full picture once
            // they are in their home rows.
            const u8 v0 = u8(2 * k + 128), v1 = u8(2 * k + 130);
            pair.prim.uv0 = {0, v0}, pair.prim.uv1 = {255, v0};
            pair.prim.uv2 = {0, v1}, pair.prim.uv3 = {255, v1};
        }
    }
}

void boss15_aura_draw(Boss15Work* b) {
    const i32 c3[3] = {b->aura_centre.x, b->aura_centre.y, b->aura_centre.z};
    const effect_draw::Projected centre = effect_draw::project_position(c3, false);
    const u32 buffer = g_packet_buffer_index & 1;
    for (i32 k = 0; k < kBoss15AuraSlices; ++k) {
        Boss15AuraSlice& s = b->aura[k];
        // Adding k staggers the slices, so only a quarter of them pick a new wobble target, from
        // -16 to 16, on a given frame.
        if ((b->clock + u32(k)) % 4 == 0) {
            s.wobble_target = (fixed_sin(rnd() & 4095) * 16) >> 12;
        } else {
            // The velocity moves halfway toward a third of the remaining distance. From rest with
            // a target of 12 it becomes (4 - 0) / 2 = 2.
            s.wobble_velocity += ((s.wobble_target - s.wobble) / 3 - s.wobble_velocity) / 2;
            s.wobble += s.wobble_velocity;
        }
        if (s.delay > 0) {
            --s.delay;
            // A waiting slice already circles, at 8 units a frame instead of 21, so slices set off
            // from different places on the ring.
            s.angle = u16(s.angle + 8);
            continue;
        }
        // Growth 0 gives 4096 and growth 128 gives cos(2048) = -4096; the nested sine makes the
        // move start and end gently.
        const i32 c = fixed_cos(fixed_sin(8 * s.growth) / 2);
        const i32 ring_x = 256 * fixed_cos(s.angle) / 4096, ring_y = 240 * fixed_sin(s.angle) / 4096;
        const i32 home_x = s.wobble, home_y = s.home_y;
        // A blend steered by c: 4096 gives the point on the ring, -4096 the home position, and 0
        // the middle between them.
        const i32 cx = (ring_x + home_x) / 2 + (ring_x - home_x) / 2 * c / 4096;
        const i32 cy = (ring_y + home_y) / 2 + (ring_y - home_y) / 2 * c / 4096;
        const u8 grey = u8(s.growth);
        s.angle = u16(s.angle + 21);
        s.growth = i16(std::min(s.growth + 1, 128));
        // Skipping only here lets the animation advance even while the centre can't be projected.
        if (!centre.ok()) continue;
        // The slice makes half a turn on its way in: c = 4096 gives 2048, and c = -4096 gives
        // 4096, a full turn, so it ends level.
        const i32 turn = 3072 - c / 4;
        const i32 co = fixed_cos(turn), si = fixed_sin(turn);
        auto corner = [&](i32 ox, i32 oy) {
            return PacketXY{i16(centre.xy.x + cx + ((ox * co - oy * si) >> 12)),
                            i16(centre.xy.y + cy + ((ox * si + oy * co) >> 12))};
        };
        auto& pair = s.packets[buffer];
        pair.prim.xy0 = corner(-128, -1), pair.prim.xy1 = corner(128, -1);
        pair.prim.xy2 = corner(-128, 1), pair.prim.xy3 = corner(128, 1);
        pair.prim.r = pair.prim.g = pair.prim.b = grey;
        link_pair(centre, &pair);
    }
}
