// The stage-13 boss's devices: the spray, fan and stream commands and the
// aimed volleys, the six pods that break off, the two beams with their dot
// tips and sparks, the web with its shield, the jaw, the wound fires and
// the exhaust flames.
#include <algorithm>
#include <iterator>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/bosses/boss_defeat.h"
#include "game/bosses/stage13/boss13.h"
#include "game/enemies/shots/light_streak.h"
#include "game/enemies/shots/part_blast.h"
#include "game/play/effects/effects.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

// boss13_aimed_volley fires from all four of these. The commands are handed their points by the
// caller and index them 0..3, so another table passed to them needs four entries too.
const ShortVector g_boss13_emission_points[4] = {
    {-416, 96, 0, 0}, {-416, -96, 0, 0}, {-320, 96, 0, 0}, {-320, -96, 0, 0}};
// In shot angle units, 65536 to a turn, so 2048 is 11.25 degrees. boss13_cmd_fan_start picks one
// row for the whole fan, which sets the order in which the four shots swing about the player.
const i16 g_boss13_fan_offsets[4][4] = {
    {0, 2048, -4096, 6144}, {-2048, 2048, -6144, 4096}, {-4096, 2048, 4096, 6144}, {-4096, -2048, 0, 4096}};

namespace {

i32 rnd() { return library_rand(); }

// A point of a node in playfield coordinates (world units).
LongVector node_point(const CoordNode& node, const ShortVector& offset) { return boss13_node_point(&node, offset); }

LongVector emission(Boss13Work* b, i32 node, const ShortVector& point) {
    LongVector p = node_point(b->nodes[node], point);
    project_to_playfield_screen(&p, &p);
    return p;
}

// Claims a free command slot and returns null if there is none, with *out then left unset, so
// callers must test the slot before they touch the fields. The data is zeroed first: the spray's
// shot count and the stream's accumulator rely on starting at 0.
template <class F>
CommandSlot* take(Boss13Work* b, CommandHandler* handler, const ShortVector* points, F** out) {
    CommandSlot* slot = command_slot_find(b->commands.array());
    if (!slot) return nullptr;
    std::fill(std::begin(slot->data), std::end(slot->data), u8(0));
    slot->handler = handler;
    slot->stop = nullptr;
    F* f = command_fields<F>(slot);
    f->head.boss = b;
    f->head.frame = 0;
    f->head.points = points;
    *out = f;
    return slot;
}

}  // namespace

i32 boss13_direction_to_player(const LongVector& from) {
    return fixed_atan2(g_players[0].y - from.y, g_players[0].x - from.x);
}

// ---- Commands ------------------------------------------------------------------

CommandSlot* boss13_cmd_spray_start(Boss13Work* b, const ShortVector* points) {
    Boss13Spray* s;
    return take(b, boss13_cmd_spray, points, &s);
}

i32 boss13_cmd_spray(CommandSlot* slot) {
    Boss13Spray& s = *command_fields<Boss13Spray>(slot);
    Boss13Work* b = s.head.boss.get();
    // The quota grows with rank: 6 shots at 0, 12 at 128 and 18 at 256, one on each fifth frame.
    // When it is used up the command goes on counting frames without firing and does not clear its
    // handler.
    if (s.shots < 6 + (12 * g_rank) / 256 && s.head.frame % 5 == 0) {
        const LongVector at = emission(b, 0, s.head.points.get()[rnd() * 4 / 32768]);
        // The random part is 0..1023, so the shot strays up to an eighth of a turn, 512 of 4096,
        // to either side. The factor 16 turns 4096 per turn into the 65536 of the shot angle.
        const i32 angle = (boss13_direction_to_player(at) - 512 + rnd() * 1024 / 32768) * 16;
        const AnglePair pair{u16(angle), 0};
        spawn_shot_ex(2, nullptr, &at, 5, &pair, 1, 95, 0, 0);
        ++s.shots;
    }
    ++s.head.frame;
    return 1;
}

CommandSlot* boss13_cmd_fan_start(Boss13Work* b, const ShortVector* points, i32 n) {
    Boss13Fan* f;
    CommandSlot* slot = take(b, boss13_cmd_fan, points, &f);
    if (!slot) return nullptr;
    const i16* row = g_boss13_fan_offsets[rnd() * 4 / 32768];
    for (i32 k = 0; k < 4; ++k) {
        // Spreads the shots over the first part of the run: for n = 50 they fall on frames 0, 10,
        // 20 and 30. For n under 5 some share a frame, which works because the handler tests each
        // shot by itself.
        f->fire_frames[k] = i16(k * n / 5);
        f->offsets[k] = row[k];
    }
    f->length = n;
    return slot;
}

i32 boss13_cmd_fan(CommandSlot* slot) {
    Boss13Fan& f = *command_fields<Boss13Fan>(slot);
    Boss13Work* b = f.head.boss.get();
    for (i32 k = 0; k < 4; ++k) {
        if (f.fire_frames[k] != f.head.frame) continue;
        const LongVector at = emission(b, 0, f.head.points.get()[k]);
        const ShortVector v = {i16(at.x >> 5), i16(at.y >> 5), i16(at.z >> 5), 0};
        load_eye_matrix();
        ScreenXY screen{};
        i32 cue = 0;
        u32 flag = 0;
        project_vertex(&v, &screen, &cue, &flag);
        // Fires only while the muzzle's screen y is less than -31. A shot refused here is lost,
        // since its frame does not come again.
        if (screen.y >= -31) continue;
        const AnglePair pair{u16(boss13_direction_to_player(at) * 16 + f.offsets[k]), 0};
        spawn_shot_ex(2, nullptr, &at, 0, &pair, i16(3 + (3 * g_rank) / 256), 255, 0, 0);
    }
    if (f.head.frame > f.length) {
        slot->handler = nullptr;
        return 1;
    }
    ++f.head.frame;
    return 1;
}

CommandSlot* boss13_cmd_stream_start(Boss13Work* b, const ShortVector* points, i32 rate) {
    Boss13Stream* s;
    CommandSlot* slot = take(b, boss13_cmd_stream, points, &s);
    if (!slot) return nullptr;
    s->target = &g_players[0];
    s->rate = i16(std::min(rate, 32767));
    s->speed = 768;
    return slot;
}

// Each twentieth shot goes straight at the player. The others lean about a quarter of the way from
// the player's direction towards the boss's facing, plus a stray of -512..511: with the player at
// 1048 and a facing of 2048, d is 500 and the lean 250, giving 1298 before the stray.
i32 boss13_stream_angle(i32 to_player, i32 roll, i32 shot, i32 r) {
    if (shot % 20 == 0) return to_player;
    // The roll has eight fraction bits, and half a turn is added because the jaw looks along -x.
    const i32 facing = (roll >> 8) + 2048;
    // Shifting up and back by 20 keeps 12 bits with their sign, so the difference takes the short
    // way round: 4000 - 100 = 3900 becomes -196.
    const i32 d = (i32(u32(facing - to_player) << 20) >> 20) / 2;
    return to_player + d - d / 2 + (r * 1024 / 32768) - 512;
}

i32 boss13_cmd_stream(CommandSlot* slot) {
    Boss13Stream& s = *command_fields<Boss13Stream>(slot);
    Boss13Work* b = s.head.boss.get();
    // One shot costs 4096, and the rate is added after the loop. A rate of 2048 fires on alternate
    // frames, 8192 fires two a frame, and the first call fires nothing.
    i32 accumulator = s.accumulator;
    while (accumulator >= 4096) {
        const LongVector at = emission(b, kBoss13Root, s.head.points.get()[rnd() * 4 / 32768]);
        const i32 angle = boss13_stream_angle(boss13_direction_to_player(at), b->roll.value, s.shots, rnd());
        const AnglePair pair{u16(angle * 16), 0};
        spawn_shot(0, &at, 0, &pair, s.speed, 0, 0);
        accumulator -= 4096;
        ++s.shots;
    }
    s.accumulator = i16(accumulator + s.rate);
    ++s.head.frame;
    return 1;
}

// Fires one shot from each point at once, each with its own stray of up to an eighth of a turn.
// The speed argument rises from 2 at rank 0 to 4 at rank 256.
void boss13_aimed_volley(Boss13Work* b) {
    for (const ShortVector& point : g_boss13_emission_points) {
        const LongVector at = emission(b, kBoss13Root, point);
        const i32 angle = (boss13_direction_to_player(at) + rnd() * 1024 / 32768 - 512) * 16;
        const AnglePair pair{u16(angle), 0};
        spawn_shot(0, &at, 0, &pair, i16(2 + (2 * g_rank) / 256), 0, 0);
    }
}

void boss13_web_sweep_shot(Boss13Work* b) {
    LongVector at = node_point(b->nodes[kBoss13Root], ShortVector{402, 0, 0, 0});
    project_to_playfield_screen(&at, &at);
    // The shot may fail to spawn; the direction is then skipped while the sound still plays. The
    // direction takes the roll with its eight fraction bits.
    auto* streak = reinterpret_cast<LightStreakRecord*>(spawn_shot(i32(kBoss13StreakShot), &at, 5, nullptr, 0, 0, 0));
    if (streak) streak->direction = b->roll.value;
    se_play(1, 53);
}

// ---- Pods ------------------------------------------------------------------------

namespace {

// The attach node and offset give the pivot about which the fallen pod turns. The parts list
// begins with the key part, and a 0 fills a short list.
struct PodRow {
    u8 attach;
    ShortVector offset;
    u8 parts[3];
};
constexpr PodRow kPods[kBoss13Pods] = {
    {19, {-200, 0, 0, 0}, {18, 19, 20}}, {22, {-300, 102, 0, 0}, {21, 22, 0}}, {24, {96, 0, 0, 0}, {23, 24, 25}},
    {28, {-200, 0, 0, 0}, {27, 28, 29}}, {31, {-300, 102, 0, 0}, {30, 31, 0}}, {33, {96, 0, 0, 0}, {32, 33, 34}},
};

// Turning by minus the direction, spinning about y and turning forward again sets the spin axis to
// suit the pod's outward direction. At spin 0 the two turns cancel and the matrix is a plain
// shift, which boss13_pod_detach counts on.
void pod_root_matrix(Boss13Work* b, i32 k) {
    Boss13Pod& pod = b->pods[k];
    Matrix& m = b->nodes[kBoss13PodRoot0 + k].local;
    rot_matrix_z(-pod.direction >> 8, &m);
    rotate_matrix_y(pod.spin >> 8, &m);
    rotate_matrix_z(pod.direction >> 8, &m);
    for (int i = 0; i < 3; ++i) m.t[i] = pod.position[i];
}

}  // namespace

// Needs the world matrices of the parts to be up to date. The pivot is taken from them, and the
// parts leave the arm chain to hang straight from the pod root.
void boss13_pod_detach(Boss13Work* b, i32 k, bool smoke) {
    const PodRow& row = kPods[k];
    Boss13Pod& pod = b->pods[k];
    const LongVector p = node_point(b->nodes[row.attach], row.offset);
    const i32 at[3] = {p.x >> 5, p.y >> 5, p.z >> 5};
    pod.direction = fixed_atan2(at[1] - (b->head.position[1] >> 5), at[0] - (b->head.position[0] >> 5)) * 256;
    pod.spin = 0;
    pod.fall_velocity = 0;
    for (int i = 0; i < 3; ++i) pod.position[i] = at[i], pod.offset[i] = 0;
    CoordNode& root = b->nodes[kBoss13PodRoot0 + k];
    pod_root_matrix(b, k);
    root.world = root.local;
    for (u8 part : row.parts) {
        if (!part) continue;
        Boss13Part& p = b->parts[part];
        CoordNode& node = b->nodes[part];
        // The old local matrix holds the joint on the arm, where boss13_pods_step later puts the
        // blast.
        p.saved_local = node.local;
        // The world matrix less the pivot equals the new local matrix, because the pod root is an
        // unturned shift to that pivot. A part at world x = 300 with the pivot at 250 gets 50, and
        // so stays in place as it changes parent.
        node.local = node.world;
        for (int i = 0; i < 3; ++i) node.local.t[i] -= at[i];
        node.parent = &root;
        p.detached = 1;
        p.lockable = 0;
        p.hittable = 0;
        target_release_locks(&p.target);
    }
    pod.active = 1;
    pod.frame = 0;
    pod.smoke = smoke ? 1 : 0;
}

void boss13_pods_step(Boss13Work* b) {
    for (i32 k = 0; k < kBoss13Pods; ++k) {
        Boss13Pod& pod = b->pods[k];
        if (!pod.active) continue;
        // Runs on the first step alone. The blast is tied to the arm root, 17 or 26, since the key
        // part's saved matrix is relative to it. It is handed a pointer to the offset, so the
        // value has to live in the pod and not in a local.
        if (pod.frame == 0 && pod.smoke) {
            auto* blast = reinterpret_cast<PartBlastRecord*>(spawn_effect(kBoss13PartBlast));
            if (blast) {
                const Matrix& key = b->parts[kBoss13KeyParts[k]].saved_local;
                pod.blast_offset = {i16(key.t[0]), i16(key.t[1]), i16(key.t[2]), 0};
                blast->part = &b->nodes[k < 3 ? 17 : 26].world;
                blast->offset = &pod.blast_offset;
            }
        }
        // Built before the movement below, so the first step shows the pod exactly where it broke
        // off.
        pod_root_matrix(b, k);
        pod.spin += 4096;
        pod.position[2] -= 8;
        // The fall gains 2 units a frame and stops at 64, since 16384 / 256 = 64, which it reaches
        // after 32 frames.
        pod.fall_velocity = std::max(pod.fall_velocity - 512, -16384);
        pod.position[1] += pod.fall_velocity >> 8;
        ++pod.frame;
    }
}

void boss13_pods_check(Boss13Work* b) {
    for (i32 k = 0; k < kBoss13Pods; ++k) {
        const Boss13Part& key = b->parts[kBoss13KeyParts[k]];
        if (key.life < 0 && !key.detached) boss13_pod_detach(b, k, true);
    }
}

void boss13_pods_clear(Boss13Work* b) {
    for (Boss13Pod& pod : b->pods) pod = {};
}

// ---- Beams --------------------------------------------------------------------------

namespace {

// The first beam runs along -y from its node, the second along +y; two
// layers, segments 0-3 at z = 10 and 4-7 at z = 0 with mirrored u.
constexpr i16 kNear[2][4] = {{-1101, -698, -332, -10}, {1100, 700, 332, 10}};
constexpr i16 kFar[2][4] = {{-1501, -1101, -698, -332}, {1500, 1100, 700, 332}};
constexpr u8 kVNear[4] = {96, 64, 32, 0};
constexpr u8 kVFar[4] = {127, 96, 64, 32};
// Position along the beam, 0 at the node and 4096 at the tip. The rows run from the tip inwards:
// row 0 starts at 3072 and row 3, next to the node, at 0.
constexpr i16 kStart[4] = {3072, 2048, 1024, 0};

// Corners 0 and 1 are the near edge and 2 and 3 the far edge; draw_segment depends on that order
// when it cuts. Segment 3 of the first beam runs from y = -10 to -332 and covers 0..1024.
constexpr Boss13BeamSegment segment(i32 beam, i32 s) {
    const i32 r = s & 3;
    const i16 z = s < 4 ? 10 : 0;
    const u8 u0 = s < 4 ? 0 : 31, u1 = s < 4 ? 31 : 0;
    const i16 xa = -198, xb = beam == 0 && r == 0 ? 199 : 202;
    return {{{xa, kNear[beam][r], z, 0}, {xb, kNear[beam][r], z, 0}, {xa, kFar[beam][r], z, 0}, {xb, kFar[beam][r], z, 0}},
            {{u0, kVNear[r]}, {u1, kVNear[r]}, {u0, kVFar[r]}, {u1, kVFar[r]}},
            57,
            0x4038,
            kStart[r],
            i16(kStart[r] + 1024)};
}

}  // namespace

const Boss13BeamSegment g_boss13_beam_segments[2][kBoss13BeamSegments] = {
    {segment(0, 0), segment(0, 1), segment(0, 2), segment(0, 3), segment(0, 4), segment(0, 5), segment(0, 6),
     segment(0, 7)},
    {segment(1, 0), segment(1, 1), segment(1, 2), segment(1, 3), segment(1, 4), segment(1, 5), segment(1, 6),
     segment(1, 7)},
};

namespace {

void textured_quad(PacketFT4& q, bool raw, u16 tpage, u16 clut) {
    init_textured_quad_packet(&q);
    set_packet_semi_transparent(&q, 1);
    if (raw) set_packet_raw_texture(&q, 1);
    q.tpage = tpage;
    q.clut = clut;
    q.r = q.g = q.b = 128;
}

}  // namespace

// May run again: packet memory already held is kept and its packets are refilled. If an allocation
// fails the beam stays not ready and boss13_beams_step skips it.
void boss13_beams_init(Boss13Work* b) {
    Boss13Beams& c = b->beams;
    c.command = 0;
    c.head_moving = c.head_done = c.tail_moving = c.tail_done = 0;
    c.head_progress = c.tail_progress = 0;
    c.tail_window = c.head_window = -1;
    c.head_grey = c.tail_grey = 128;
    for (i32 k = 0; k < 2; ++k) {
        Boss13Beam& beam = c.beams[k];
        beam.segments = g_boss13_beam_segments[k];
        beam.segment_count = kBoss13BeamSegments;
        beam.node = &b->nodes[k == 0 ? kBoss13BeamA : kBoss13BeamB];
        beam.tail_window = beam.head_window = -1;
        beam.ready = 0;
        if (!beam.quads) beam.quads = static_cast<PacketFT4*>(mem_alloc_words(kBoss13BeamSegments * 2 * sizeof(PacketFT4) / 4));
        for (i32 r = 0; r < 2; ++r) {
            if (!beam.dots[r]) beam.dots[r] = static_cast<PacketFT4*>(mem_alloc_words(kBoss13BeamDots * 2 * sizeof(PacketFT4) / 4));
            beam.dot_count[r] = kBoss13BeamDots;
        }
        if (!beam.quads || !beam.dots[0] || !beam.dots[1]) continue;
        for (i32 s = 0; s < kBoss13BeamSegments * 2; ++s) {
            const Boss13BeamSegment& seg = g_boss13_beam_segments[k][s / 2];
            textured_quad(beam.quads.get()[s], true, seg.tpage, seg.clut);
        }
        for (i32 r = 0; r < 2; ++r)
            for (i32 d = 0; d < kBoss13BeamDots * 2; ++d) {
                PacketFT4& q = beam.dots[r].get()[d];
                textured_quad(q, false, 45, 0x44F1);
                q.uv0 = {128, 0}, q.uv1 = {255, 0}, q.uv2 = {128, 127}, q.uv3 = {255, 127};
            }
        beam.ready = 1;
    }
}

void boss13_beams_reset(Boss13Work* b) {
    Boss13Beams& c = b->beams;
    c.command = 0;
    c.head_moving = c.head_done = c.tail_moving = c.tail_done = 0;
    c.head_progress = c.tail_progress = 0;
}

u8 boss13_beam_grey(i32 progress) {
    if (progress < 256) return u8(progress * 128 / 256);
    if (progress <= 3584) return 128;
    // The result is negative and the cast to u8 brings it back into range: 3585 gives -128, stored
    // as 128, 3840 gives -192, stored as 64, and 4096 gives -256, stored as 0. The grey thus falls
    // smoothly to black.
    return u8((3584 - progress) * 128 / 512 - 128);
}

// -1 stands for not started. The edge has crossed the beam by 3584 and then waits at 4096 while
// its grey fades. 4097 lies past the last segment, so a finished head cuts nothing and a finished
// tail hides the whole beam.
i16 boss13_beam_window(i32 progress) {
    if (progress == 0) return -1;
    if (progress < 3584) return i16(progress * 4096 / 3584);
    return progress == 4096 ? 4097 : 4096;
}

namespace {

struct Edge {
    bool set = false;
    ShortVector a, b;
};

ShortVector lerp(const ShortVector& from, const ShortVector& to, i32 num, i32 den) {
    return {i16(from.x + (to.x - from.x) * num / den), i16(from.y + (to.y - from.y) * num / den),
            i16(from.z + (to.z - from.z) * num / den), 0};
}
u8 lerp_u8(u8 from, u8 to, i32 num, i32 den) { return u8(from + (to - from) * num / den); }

void draw_segment(const Boss13Beam& beam, i32 s, i16 tail, i16 head, Edge* tail_edge, Edge* head_edge) {
    const Boss13BeamSegment& seg = beam.segments.get()[s];
    if (seg.end < tail || seg.start > head) return;
    ShortVector c[4] = {seg.corners[0], seg.corners[1], seg.corners[2], seg.corners[3]};
    PacketUV uv[4] = {seg.uv[0], seg.uv[1], seg.uv[2], seg.uv[3]};
    const i32 span = seg.end - seg.start;
    // The cut is worked from the stored corners, not from c, so head and tail can fall in the same
    // segment. A tail of 512 in segment 0..1024 moves the near edge halfway, and its texture with
    // it.
    if (tail >= seg.start && tail <= seg.end) {
        const i32 n = tail - seg.start;
        for (int i = 0; i < 2; ++i) {
            c[i] = lerp(seg.corners[i], seg.corners[i + 2], n, span);
            uv[i] = {lerp_u8(seg.uv[i].u, seg.uv[i + 2].u, n, span), lerp_u8(seg.uv[i].v, seg.uv[i + 2].v, n, span)};
        }
        if (!tail_edge->set) *tail_edge = {true, c[0], c[1]};
    }
    if (head >= seg.start && head <= seg.end) {
        const i32 n = seg.end - head;
        for (int i = 2; i < 4; ++i) {
            c[i] = lerp(seg.corners[i], seg.corners[i - 2], n, span);
            uv[i] = {lerp_u8(seg.uv[i].u, seg.uv[i - 2].u, n, span), lerp_u8(seg.uv[i].v, seg.uv[i - 2].v, n, span)};
        }
        if (!head_edge->set) *head_edge = {true, c[2], c[3]};
    }
    PacketFT4& q = beam.quads.get()[s * 2 + (g_packet_buffer_index & 1)];
    q.uv0 = uv[0], q.uv1 = uv[1], q.uv2 = uv[2], q.uv3 = uv[3];
    i32 cue = 0;
    u32 flag = 0;
    const i32 depth =
        project_four_average_depth(&c[0], &c[1], &c[2], &c[3], &q.xy0, &q.xy1, &q.xy2, &q.xy3, &cue, &flag);
    if (i32(flag) >= 0 && depth > 21 && depth < 16383) ot_add_packet(&g_current_ot[depth >> 2], &q);
}

// The row of dots along a cut edge and three sparks between its points.
void draw_tip(Boss13Beam& beam, i32 row, const Edge& e, u8 grey) {
    auto world = [&](const ShortVector& v) { return boss13_node_point(beam.node.get(), v); };
    const LongVector a = world(e.a), bpt = world(e.b);
    load_eye_matrix();
    for (i32 d = 0; d < kBoss13BeamDots; ++d) {
        const ShortVector v = {i16((a.x + (bpt.x - a.x) * d / (kBoss13BeamDots - 1)) >> 5),
                               i16((a.y + (bpt.y - a.y) * d / (kBoss13BeamDots - 1)) >> 5),
                               i16((a.z + (bpt.z - a.z) * d / (kBoss13BeamDots - 1)) >> 5), 0};
        ScreenXY s{};
        i32 cue = 0;
        u32 flag = 0;
        // Taking 100 off the depth sorts the dots in front of the beam. The test below also guards
        // the division for h, which gives a half width of 22 at depth 512.
        const i32 depth = project_vertex(&v, &s, &cue, &flag) - 100;
        if (i32(flag) < 0 || depth <= 0 || depth >= 16383) continue;
        const i16 h = i16(11264 / depth);
        PacketFT4& q = beam.dots[row].get()[d * 2 + (g_packet_buffer_index & 1)];
        q.xy0 = {i16(s.x - h), i16(s.y - h)}, q.xy1 = {i16(s.x + h), i16(s.y - h)};
        q.xy2 = {i16(s.x - h), i16(s.y + h)}, q.xy3 = {i16(s.x + h), i16(s.y + h)};
        q.r = q.g = q.b = grey;
        ot_add_packet(&g_current_ot[depth >> 2], &q);
    }
    for (i32 k = 0; k < 3; ++k) {
        auto* spark = reinterpret_cast<BossDefeatSpark*>(spawn_effect(0x1004));
        if (!spark) continue;
        const i32 fa[3] = {a.x, a.y, a.z}, fb[3] = {bpt.x, bpt.y, bpt.z};
        for (int i = 0; i < 3; ++i) {
            spark->position[i] = fa[i] + i32(i64(fb[i] - fa[i]) * rnd() / 32768);
            spark->velocity[i] = rnd() * 384 / 32768;
        }
        spark->position[3] = 0;
        spark->fade = 8;
    }
}

}  // namespace

void boss13_beams_step(Boss13Work* b) {
    Boss13Beams& c = b->beams;
    const i32 command = c.command;
    // A command lasts one step whether or not it is taken, so a tail command sent before the head
    // has started is dropped.
    c.command = 0;
    if (command == 1 && !c.head_moving && !c.head_done) {
        c.head_moving = 1;
        se_play(15, 0);
    }
    if (command == 2 && !c.tail_moving && !c.tail_done && (c.head_moving || c.head_done)) {
        c.tail_moving = 1;
        se_play(15, 0);
    }
    auto advance = [](u8& moving, u8& done, i16& progress, i32 step) {
        if (!moving) return;
        // The clamp lands exactly on 4096, which the next test needs. At 25 a step the head takes
        // 164 steps, and at 37 the tail takes 111.
        progress = i16(std::min(progress + step, 4096));
        if (progress == 4096) moving = 0, done = 1;
    };
    advance(c.head_moving, c.head_done, c.head_progress, 25);
    advance(c.tail_moving, c.tail_done, c.tail_progress, 37);
    c.head_grey = boss13_beam_grey(c.head_progress);
    c.tail_grey = boss13_beam_grey(c.tail_progress);
    c.head_window = boss13_beam_window(c.head_progress);
    c.tail_window = boss13_beam_window(c.tail_progress);
    if (c.head_done && c.tail_done) {
        boss13_beams_reset(b);
        c.head_window = c.tail_window = -1;
    }
    if (c.head_window < 0) return;
    for (Boss13Beam& beam : c.beams) {
        if (!beam.ready) continue;
        beam.tail_window = c.tail_window, beam.head_window = c.head_window;
        setup_object_play(&beam.node->world);
        Edge tail, head;
        for (i32 s = 0; s < beam.segment_count; ++s) draw_segment(beam, s, beam.tail_window, beam.head_window, &tail, &head);
        if (tail.set && c.tail_window >= 0) draw_tip(beam, 0, tail, c.tail_grey);
        if (head.set) draw_tip(beam, 1, head, c.head_grey);
        // The tip rows load the eye matrix: the next beam loads its own.
    }
}

// ---- Web --------------------------------------------------------------------------------

namespace {

struct StrandRow {
    u8 node;
    ShortVector offset;
    u8 part;
};
// The order runs round the web, along the first arm and back along the second, because neighbours
// i and i + 1 share a panel. The nodes belong to the arm animation, not the parts, so a strand
// keeps its place after its part has come off.
constexpr StrandRow kStrands[kBoss13Strands] = {
    {52, {-1000, 0, 54, 0}, 20}, {54, {-690, -99, 0, 0}, 22}, {57, {-700, 106, 13, 0}, 25},
    {66, {-700, -106, 13, 0}, 34}, {63, {-690, 99, 0, 0}, 31}, {61, {-1000, 0, 54, 0}, 29},
};
constexpr ShortVector kStrandOffsets[kBoss13Strands] = {
    {-1000, 0, 54, 0}, {-690, -99, 0, 0}, {-700, 106, 13, 0}, {-700, -106, 13, 0}, {-690, 99, 0, 0}, {-1000, 0, 54, 0}};

}  // namespace

void boss13_web_init(Boss13Work* b) {
    Boss13Web& w = b->web;
    w.command = 0;
    w.charging = w.charged = w.releasing = w.released = 0;
    w.shield_up = 0;
    w.charge_progress = w.release_progress = 0;
    w.strand_count = kBoss13Strands;
    w.colour_counter = 0;
    w.full_length = 4096;
    w.colour[0] = w.colour[1] = w.colour[2] = 128;
    w.grow = w.length = 0;
    for (i32 i = 0; i < kBoss13Strands; ++i) {
        Boss13Strand& s = w.strands[i];
        s.node = &b->nodes[kStrands[i].node];
        s.offset = &kStrandOffsets[i];
        s.part = kStrands[i].part;
        s.strength = 4096;
        for (i32 buf = 0; buf < 2; ++buf) {
            textured_quad(s.glow[buf], false, 45, 0x44F1);
            s.glow[buf].uv0 = {128, 0}, s.glow[buf].uv1 = {255, 0}, s.glow[buf].uv2 = {128, 127},
            s.glow[buf].uv3 = {255, 127};
            for (PacketGT3& t : s.triangles[buf]) {
                init_gouraud_textured_triangle_packet(&t);
                set_packet_semi_transparent(&t, 1);
                t.tpage = 47;
                t.uv0 = {0, 0}, t.uv1 = {63, 0}, t.uv2 = {0, 63};
            }
            for (PacketGT4& q : s.quads[buf]) {
                init_gouraud_textured_quad_packet(&q);
                set_packet_semi_transparent(&q, 1);
                q.tpage = 47;
                q.uv0 = {0, 0}, q.uv1 = {63, 0}, q.uv2 = {0, 63}, q.uv3 = {63, 63};
            }
        }
    }
    shape_init_matrix_points(&w.shield, &b->nodes[kBoss13Root].local, boss13_shield_points());
    w.shield.flags |= kShapeArmoured | kShapeNoBodyTest | kShapeNoHoming;
    w.shield.result = 0;
}

namespace {

struct WebPoint {
    ScreenXY xy;
    i32 depth;  // -1: failed
    i32 s;      // strength scaled by S
};

// Coordinates are clamped to 16 bits instead of wrapping round to the other side, and a depth of
// -1 tells the drawing functions to skip a shape that has this point as a corner.
WebPoint project(const LongVector& gu, i32 s) {
    const ShortVector v = {i16(std::clamp(gu.x, -32768, 32767)), i16(std::clamp(gu.y, -32768, 32767)),
                           i16(std::clamp(gu.z, -32768, 32767)), 0};
    WebPoint p{};
    i32 cue = 0;
    u32 flag = 0;
    p.depth = project_vertex(&v, &p.xy, &cue, &flag);
    if (i32(flag) < 0) p.depth = -1;
    p.s = s;
    return p;
}

WebPoint mid(const WebPoint& a, const WebPoint& c) {
    return {{i16((a.xy.x + c.xy.x) / 2), i16((a.xy.y + c.xy.y) / 2)}, (a.depth + c.depth) / 2, (a.s + c.s) / 2};
}

void colour(u8* rgb, i32 s) {
    rgb[0] = rgb[1] = u8(std::clamp(64 * s / 4096, 0, 255));
    rgb[2] = u8(std::clamp(96 * s / 4096, 0, 255));
}

template <class P>
void link_average(P& packet, i32 depth_sum, i32 n) {
    const i32 d = depth_sum / n;
    if (d > 0 && d < 16383) ot_add_packet(&g_current_ot[d >> 2], &packet);
}

void web_triangle(PacketGT3& t, const WebPoint& a, const WebPoint& b, const WebPoint& c, u16 clut) {
    if (a.depth < 0 || b.depth < 0 || c.depth < 0) return;
    t.xy0 = a.xy, t.xy1 = b.xy, t.xy2 = c.xy;
    colour(&t.r, a.s), colour(&t.rgb1.r, b.s), colour(&t.rgb2.r, c.s);
    t.clut = clut;
    link_average(t, a.depth + b.depth + c.depth, 3);
}

void web_quad(PacketGT4& q, const WebPoint& a, const WebPoint& b, const WebPoint& c, const WebPoint& d, u16 clut) {
    if (a.depth < 0 || b.depth < 0 || c.depth < 0 || d.depth < 0) return;
    q.xy0 = a.xy, q.xy1 = b.xy, q.xy2 = c.xy, q.xy3 = d.xy;
    colour(&q.r, a.s), colour(&q.rgb1.r, b.s), colour(&q.rgb2.r, c.s), colour(&q.rgb3.r, d.s);
    q.clut = clut;
    link_average(q, a.depth + b.depth + c.depth + d.depth, 4);
}

}  // namespace

void boss13_web_step(Boss13Work* b) {
    Boss13Web& w = b->web;
    // A command 1 that comes while the web is charging or charged stays set, and is taken up once
    // the cycle has ended.
    if (w.command == 1 && !w.charging && !w.charged) {
        w.charging = 1;
        w.command = 0;
        se_play(15, 2);
    } else if (w.command == 2) {
        w.command = 0;
        if (w.charging && !w.releasing && !w.released) {
            w.charged = 1;
            // Letting go early starts the release part-way: charged to 1000, it begins at 3096 and
            // has 1000 left to run.
            w.release_progress = i16(4096 - w.charge_progress);
            w.charge_progress = 4096;
        }
        w.charging = 0;
        w.releasing = 1;
    }
    if (w.charging) {
        w.charge_progress = i16(std::min(w.charge_progress + 34, 4096));
        if (w.charge_progress == 4096) w.charging = 0, w.charged = 1;
    }
    if (w.releasing) {
        w.release_progress = i16(std::min(w.release_progress + 136, 4096));
        if (w.release_progress == 4096) {
            w.releasing = 0;
            w.released = 1;
            se_stop(15, 2);
        }
    }
    // The glow grows first and is full at a charge of 1024; the web's length starts from there and
    // reaches 2048 at a charge of 2560. Once the web is charged and waiting, neither branch here
    // runs and grow keeps its last value.
    if (w.charging)
        w.grow = std::min(4 * w.charge_progress, 4096);
    else if (w.releasing)
        w.grow = 4096 - w.release_progress;
    if (w.charging)
        w.length = w.charge_progress < 1024 ? 0 : (w.charge_progress - 1024) * 4096 / 3072;
    else if (w.charged)
        w.length = w.full_length;
    if (w.charged && w.released) {
        w.charging = w.charged = w.releasing = w.released = 0;
        w.charge_progress = w.release_progress = 0;
        w.grow = w.length = 0;
    }
    // A strand whose part has come off fades over 128 steps, 4096 / 32, instead of vanishing at
    // once.
    for (Boss13Strand& s : w.strands)
        if (b->parts[s.part].detached) s.strength = std::max(s.strength - 32, 0);
    const i32 S = w.grow * w.length / 4096;
    // While grow is above 0 the strand glows are drawn, even with S still at 0 in the first
    // quarter of the charge.
    if (S <= 0 && w.grow <= 0) return;
    // The strand points and the centre.
    load_eye_matrix();
    LongVector centre{};
    WebPoint points[kBoss13Strands];
    for (i32 i = 0; i < kBoss13Strands; ++i) {
        Boss13Strand& s = w.strands[i];
        const LongVector p = boss13_node_point(s.node.get(), *s.offset);
        s.world = {p.x >> 5, p.y >> 5, p.z >> 5};
        centre.x += s.world.x, centre.y += s.world.y, centre.z += s.world.z;
        points[i] = project(s.world, s.strength * S / 4096);
        s.screen = points[i].xy;
        s.depth = points[i].depth;
    }
    centre = {centre.x / kBoss13Strands, centre.y / kBoss13Strands, centre.z / kBoss13Strands};
    // The centre gets at most 128, a 32nd of full strength, so the web is almost black in the
    // middle and bright at the arms.
    const WebPoint c = project(centre, S * 128 / 4096);
    w.centre = c.xy;
    w.centre_depth = c.depth;
    const u32 buf = g_packet_buffer_index & 1;
    const i32 k = w.colour_counter;
    // Steps through 16 palettes: 64 is one row down and 1 is one column across, so k = 9 gives
    // 0x46FD + 64 + 1.
    const u16 clut = u16(0x46FD + 64 * (k % 8) + k / 8);
    for (i32 i = 0; i < kBoss13Strands; ++i) {
        Boss13Strand& s = w.strands[i];
        const WebPoint& pi = points[i];
        const WebPoint& pj = points[(i + 1) % kBoss13Strands];
        if (pi.depth - 40 > 0 && pi.depth < 16383) {
            PacketFT4& g = s.glow[buf];
            // The size changes with the display buffer, which makes the glow shimmer: at a reduced
            // depth of 200, h is 31 or 28.
            const i16 h = i16((buf ? 32 : 36) * 176 / (pi.depth - 40));
            g.xy0 = {i16(pi.xy.x - h), i16(pi.xy.y - h)}, g.xy1 = {i16(pi.xy.x + h), i16(pi.xy.y - h)};
            g.xy2 = {i16(pi.xy.x - h), i16(pi.xy.y + h)}, g.xy3 = {i16(pi.xy.x + h), i16(pi.xy.y + h)};
            g.r = g.b = 0;
            g.g = u8(std::clamp((w.grow * 128 / 4096) * s.strength / 4096, 0, 255));
            ot_add_packet(&g_current_ot[(pi.depth - 40) >> 2], &g);
        }
        const WebPoint mij = mid(pi, pj), mic = mid(pi, c), mjc = mid(pj, c);
        // The two triangles and the first quad together fill the panel between two strands and the
        // centre. The second quad lies over its outer three quarters, so the web is doubled there
        // and thinner by the centre.
        web_triangle(s.triangles[buf][0], pi, mij, mic, clut);
        web_triangle(s.triangles[buf][1], pj, mjc, mij, clut);
        web_quad(s.quads[buf][0], mic, mij, c, mjc, clut);
        web_quad(s.quads[buf][1], pi, pj, mic, mjc, clut);
    }
    w.colour_counter = (w.colour_counter + 1) % 16;
}

// ---- Jaw -----------------------------------------------------------------------------------

void boss13_jaw_reset(Boss13Work* b) { b->jaw = {}; }

void boss13_jaw_step(Boss13Work* b) {
    Boss13Jaw& j = b->jaw;
    if (j.command == 1 && !j.opening && !j.open) j.opening = 1;
    // Closing is accepted only when the jaw is fully open; a close sent during the opening is
    // dropped.
    if (j.command == 2 && j.open && !j.closing && !j.closed) j.closing = 1;
    j.command = 0;
    i32 o = 0;
    if (j.opening) {
        j.opening_progress = i16(std::min(j.opening_progress + 102, 4096));
        if (j.opening_progress == 4096) j.opening = 0, j.open = 1;
    }
    if (j.closing) {
        j.closing_progress = i16(std::min(j.closing_progress + 204, 4096));
        if (j.closing_progress == 4096) j.closing = 0, j.closed = 1;
    }
    // The offset runs from 0 to -60 and back: halfway through either move, at 2048, it is -30. The
    // upper part then sits at -164 and the lower at 164.
    if (j.opening)
        o = -60 * j.opening_progress / 4096;
    else if (j.closing)
        o = (j.closing_progress - 4096) * 60 / 4096;
    else if (j.open && !j.closed)
        o = -60;
    b->nodes[kBoss13JawUpper].local.t[1] = o - 134;
    b->nodes[kBoss13JawLower].local.t[1] = 134 - o;
    // A completed open and close clears the record, so the jaw can be opened again.
    if (j.open && j.closed) j = {};
}

// ---- Wound fires and exhaust flames ------------------------------------------------------------

namespace {

struct FireRow {
    ShortVector offset;
    i16 rotation;
};
// The angles lie 128 to either side of 2048, half a turn, so the two fires mirror each other as
// their offsets do.
constexpr FireRow kFires[2] = {{{260, -400, 0, 0}, 1920}, {{260, 400, 0, 0}, 2176}};
constexpr ShortVector kFlames[2] = {{0, 260, 0, 0}, {0, -260, 0, 0}};

}  // namespace

void boss13_fires_reset(Boss13Work* b) {
    for (Boss13Fire& f : b->fires) f = {0, 0, {kNoSlot, 0}};
}

void boss13_fires_set(Boss13Work* b, i16 strength) {
    for (Boss13Fire& f : b->fires) f.strength = strength;
}

void boss13_fires_step(Boss13Work* b) {
    const CoordNode& root = b->nodes[kBoss13Root];
    for (i32 k = 0; k < 2; ++k) {
        Boss13Fire& f = b->fires[k];
        // Clearing previous lets the same strength light the fire again later. Otherwise a new
        // explosion is spawned just when the strength changes, and the steps in between only move
        // it with the body.
        if (f.strength == 0) {
            f.previous = 0;
            continue;
        }
        if (f.strength != f.previous) spawn_explosion(u16(f.strength), &f.explosion);
        if (f.explosion.slot >= 0) {
            Matrix turn{};
            rot_matrix_z(kFires[k].rotation, &turn);
            Matrix m{};
            compose_matrix_precise(&root.world, &turn, &m);
            for (int i = 0; i < 3; ++i) m.t[i] = root.world.t[i];
            const LongVector at = boss13_node_point(&root, kFires[k].offset);
            explosion_set_params(&at, &m, 0, 0, &f.explosion);
        }
        f.previous = f.strength;
    }
}

void boss13_flames_reset(Boss13Work* b) { b->flames[0] = b->flames[1] = 0; }

void boss13_flames_step(Boss13Work* b) {
    // Flames are spawned on one frame in three, and their velocity is the camera's motion
    // reversed.
    if (g_frame_mod3 != 0) return;
    for (i32 k = 0; k < 2; ++k) {
        if (!b->flames[k]) continue;
        const LongVector at = boss13_node_point(&b->nodes[kBoss13Root], kFlames[k]);
        const LongVector velocity = {-g_camera_state.motion[0], -g_camera_state.motion[1], -g_camera_state.motion[2]};
        static constexpr u16 kAngles[3] = {0, 0, 0xFC00};
        spawn_effect_at_rotated(18 | 0x8000u << 16, &at, &velocity, kAngles, u16(8192 - 256 * g_frame_mod4), 0);
    }
}
