// The special attack: the gauge, the start, the hooks of the stage update,
// the nova with its shock rings, blast ring and boss convergence, and the
// bonus. The laser volley of ship set 1 is in laser_volley.cpp.
#include "game/play/gauges/gauge_attack.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/gauges/feedback.h"
#include "game/play/gauges/gauge_attack_draw.h"
#include "game/play/lock/lock_on.h"
#include "game/play/play_hooks.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

u8 g_special_owner = 0;
i32 g_special_score = 0;
SpecialState g_special_state = {};

namespace {

// Indexed by the counter after its decrement, so the flash runs through the list backwards: 64,
// 96, 192, then 64 pixels.
constexpr i32 kFlashRadii[4] = {16384, 49152, 24576, 16384};
constexpr i32 kBlastRingStart = 24576;
constexpr i32 kShockRingEnd = 49152;
constexpr u32 kDiscMode = 32;
constexpr u32 kBossShotType = kStageTypeBase;

// Valid only while an attack has an owner: 1 gives player 0 and 2 gives player 1, but 0 would also
// give player 1.
PlayerRecord& owner() { return g_players[(g_special_owner - 1) & 1]; }
u8 owner_index() { return u8((g_special_owner - 1) & 1); }

i32 nova_flash(SpecialState* s, SpecialWork* w);
i32 nova_expand_setup(SpecialState* s, SpecialWork* w);
i32 nova_expand(SpecialState* s, SpecialWork* w);
i32 nova_wait(SpecialState* s, SpecialWork* w);
i32 nova_fade(SpecialState* s, SpecialWork* w);
i32 nova_finish(SpecialState* s, SpecialWork* w);
i32 nova_converge(SpecialState* s, SpecialWork* w);

// ---- The flash disc ----------------------------------------------------------------

void disc_colours(SpecialState* s, u8 centre, u8 rim) {
    // Corner 1 of each quad is the disc's centre, the other three lie on the rim. Both buffers are
    // coloured, and the packet code follows semi_transparent, so that flag must be set before this
    // call.
    for (auto& buffer : s->disc)
        for (PacketG4& q : buffer) {
            q.r = q.g = q.b = rim;
            q.code = s->semi_transparent ? 0x3A : 0x38;
            const u8 c[3] = {centre, centre, centre}, r[3] = {rim, rim, rim};
            set_rgb_bytes(&q.rgb1, c);
            set_rgb_bytes(&q.rgb2, r);
            set_rgb_bytes(&q.rgb3, r);
        }
}

// Lays the disc around the centre, links it and registers its blast.
void disc_draw(SpecialState* s) {
    const u32 buffer = g_packet_buffer_index & 1;
    fan8_prims_set(s->disc[buffer], s->radius, s->screen_x, s->screen_y);
    PacketTag* entry = &g_current_ot[1];
    for (PacketG4& q : s->disc[buffer]) ot_add_packet(entry, &q);
    // Linked after the quads so that it takes effect ahead of them in the same entry. The opaque
    // flash needs no mode.
    if (s->semi_transparent) ot_add_packet(entry, s->disc_mode[buffer]);
    const i16 centre[2] = {s->screen_x, s->screen_y};
    // From 1/256 pixel to pixels; the blast takes the squared radius, so 16384 becomes 64 and is
    // passed as 4096. The strength is 1 during the flash and 64 once the disc is semi-transparent.
    const i32 r = s->radius >> 8;
    special_blast_add_circle(centre, r * r, s->semi_transparent ? 64 : 1, owner_index());
}

// Whether any of the disc's 16 rim points lies on the screen.
bool disc_on_screen(const SpecialState* s) {
    // Reads the corners that disc_draw has just laid in this buffer, so it must be called after
    // it. Corner 1, the centre, is left out: a disc that covers the whole screen counts as gone
    // once its rim has passed the edges.
    const PacketG4* quads = s->disc[g_packet_buffer_index & 1];
    for (u32 k = 0; k < kFlashQuads; ++k)
        for (const PacketXY* xy : {&quads[k].xy0, &quads[k].xy2, &quads[k].xy3})
            if (xy->x >= -223 && xy->x <= 224 && xy->y >= -183 && xy->y <= 184) return true;
    return false;
}

// ---- Shock rings and the blast ring -------------------------------------------------

i32 ring_expanding(SpecialSubHook* h, SpecialWork* w);
i32 ring_converging(SpecialSubHook* h, SpecialWork* w);
i32 blast_ring(SpecialSubHook* h, SpecialWork* w);

// Also fit for an idle hook, where it frees nothing. Clearing the state is what stops the hook's
// loop in special_hook_run.
void hook_end(SpecialSubHook* h) {
    if (h->geometry) mem_free(h->geometry.get());
    h->geometry = nullptr;
    h->state = nullptr;
}

bool hook_geometry(SpecialSubHook* h) {
    // The size is given in words, hence the division by 4. On failure the hook stays idle and the
    // attack goes on without this ring, since the nova only waits for hooks that have a state.
    auto* g = static_cast<RingGeometry*>(mem_alloc_words(sizeof(RingGeometry) / 4));
    if (!g) return false;
    ring_geometry_init(g);
    h->geometry = g;
    return true;
}

// A shock ring: expanding at angle >= 0, converging below.
void ring_start(SpecialSubHook* h, i32 angle) {
    // A ring still running is ended first; otherwise its geometry would be lost when the new block
    // is stored.
    if (h->state) hook_end(h);
    if (!hook_geometry(h)) return;
    const u16 r = rand_next();
    h->radius = 2048;
    h->angle_x = h->angle_y = u16(angle);
    // A full turn is 65536, so the ring tumbles by 1024 to 1535 per frame, about 6 to 8 degrees.
    // Both axes share the speed, but each takes its direction from its own random bit.
    const i16 rate = i16(1024 + (r & 511));
    h->rate_x = (r & 0x8000) ? i16(-rate) : rate;
    h->rate_y = (r & 0x4000) ? i16(-rate) : rate;
    h->counter = 32;
    h->state = angle >= 0 ? ring_expanding : ring_converging;
}

// The ring's plane, tumbling about x and y, centred on the work area's point.
void ring_draw_3d(SpecialSubHook* h, SpecialWork* w, i32 r, i32 width, i32 g) {
    h->angle_x = u16(h->angle_x + h->rate_x);
    h->angle_y = u16(h->angle_y + h->rate_y);
    Matrix turn{}, m{};
    rot_matrix_xy(h->angle_x >> 4, h->angle_y >> 4, &turn);
    multiply_matrix(&g_eye_matrix, &turn, &m);
    // World units are 32 times the units of the eye matrix. The point is rotated by the eye matrix
    // and its translation added by hand, so the tumbling turn spins the ring about its own centre.
    const LongVector at{w->world[0] >> 5, w->world[1] >> 5, w->world[2] >> 5};
    LongVector t{};
    apply_matrix_long(&g_eye_matrix, &at, &t);
    m.t[0] = t.x + g_eye_matrix.t[0];
    m.t[1] = t.y + g_eye_matrix.t[1];
    m.t[2] = t.z + g_eye_matrix.t[2];
    set_rotation(&m);
    set_translation(&m);
    RingPoints pts{};
    for (i32 c = 0; c < 4; ++c) {
        // Four circles at r - width, r, r + width and r + 2 * width bound the three bands; the
        // solid one lies between r and r + width.
        const i32 radius = r + (c - 1) * width;
        for (u32 k = 0; k < kRingPoints; ++k) {
            const i32 a = i32(k) * 4096 / i32(kRingPoints);
            const ShortVector v{i16(fixed_cos(a) * radius >> 12), i16(fixed_sin(a) * radius >> 12), 0, 0};
            i32 cue = 0;
            u32 flag = 0;
            project_vertex(&v, &pts.xy[c][k], &cue, &flag);
            // Must be read before the next vertex is projected, which overwrites it.
            pts.depth[c][k] = g_depth_queue.SZ3;
            pts.clipped[c][k] = (flag & 0x6000) != 0;
        }
    }
    // The mask leaves only the levels 0, 32, 128 and 160: 100 becomes 32 and 255 becomes 160. The
    // clamp comes first because the callers' formulas can reach 256.
    const u8 grey = u8(std::clamp(g, 0, 255) & 0xA0);
    const u8 colour[3] = {grey, grey, grey};
    ring_bands_link(&h->geometry.get()->buffers[g_packet_buffer_index & 1], pts, colour,
                    nullptr);
}

i32 ring_expanding(SpecialSubHook* h, SpecialWork* w) {
    // The step shrinks as the ring grows, from 1013 at radius 2048 towards 768 at the end.
    h->radius += (kShockRingEnd - h->radius) / 192 + 768;
    if (h->radius > kShockRingEnd) {
        hook_end(h);
        return 0;
    }
    const i32 rad = h->radius;
    // Fades in up to 10240 and out from 40960. Both slopes meet the middle at 255, which
    // ring_draw_3d masks to 160, so the brightness does not jump there.
    const i32 g = rad <= 10240 ? (rad - 2048) * 255 / 8192 : rad < 40960 ? 160 : (kShockRingEnd - rad) * 255 / 8192;
    if (h->geometry) ring_draw_3d(h, w, rad / 32, rad / 384 + 64, g);
    return 0;
}

i32 ring_converging(SpecialSubHook* h, SpecialWork* w) {
    // The work area is zeroed on each run, so the ring lives only as long as nova_converge sets a
    // radius in the same run.
    if (w->ring_radius == 0) {
        hook_end(h);
        return 0;
    }
    i32 g;
    if (h->counter > 0) {
        --h->counter;
        g = (32 - h->counter) * 8;
    } else {
        // Follows the shrinking radius: 20480 gives 256, clamped and masked to 160, and 4096 gives
        // 0.
        g = w->ring_radius > 20480 ? 160 : (w->ring_radius - 4096) / 64;
    }
    if (h->geometry) ring_draw_3d(h, w, w->ring_radius / 32, 66, g);
    return 0;
}

void blast_start(SpecialSubHook* h) {
    if (h->state) hook_end(h);
    if (!hook_geometry(h)) return;
    h->radius = 2048;
    h->rate_x = 1024;  // the speed
    h->counter = 7;
    h->state = blast_ring;
}

// Laid on the screen around the disc's centre; deals 512 between its radii.
i32 blast_ring(SpecialSubHook* h, SpecialWork*) {
    const SpecialState& s = g_special_state;
    // The ring may reach 3072 per frame while the disc stops at 2048, so it catches up with the
    // disc's rim, and that ends it.
    h->rate_x = i16(std::min(h->rate_x + 64, 3072));
    h->radius += h->rate_x;
    if (h->radius > s.radius) {
        hook_end(h);
        return 0;
    }
    const i32 big_r = h->radius / 256, w = h->radius / 3072 + 8;
    RingPoints pts{};
    for (i32 c = 0; c < 4; ++c) {
        const i32 radius = big_r + (c - 1) * w;
        for (u32 k = 0; k < kRingPoints; ++k) {
            const i32 a = i32(k) * 4096 / i32(kRingPoints);
            pts.xy[c][k] = {i16(s.screen_x + (fixed_cos(a) * radius >> 12)), i16(s.screen_y + (fixed_sin(a) * radius >> 12))};
            // A nonzero depth is needed, as ring_bands_link drops quads whose depths add up to 0.
            pts.depth[c][k] = 1;
        }
    }
    i32 b = 255;
    // Brightens over seven frames from 32 to 224, then stays at 255. The mask below makes the rise
    // uneven: 64 becomes 0 and 192 becomes 128.
    if (h->counter > 0) b = (8 - h->counter--) * 32;
    const u8 c = u8(b & 0xA0);
    const u8 colour[3] = {u8(owner_index() == 0 ? c : 0), 0, u8(owner_index() == 0 ? 0 : c)};
    ring_bands_link(&h->geometry.get()->buffers[g_packet_buffer_index & 1], pts, colour,
                    &g_current_ot[1]);
    const i16 centre[2] = {s.screen_x, s.screen_y};
    // The blast covers less than the picture. At radius 3136, big_r is 12 and w is 9: hits count
    // from 8 to 21 pixels, while the bands are drawn from 3 to 30.
    const i32 inner = big_r - w / 2, outer = big_r + w;
    special_blast_add_ring(centre, inner * inner, outer * outer, 512, owner_index());
    vibration_request(0, 1);
    return 0;
}

// ---- The nova ---------------------------------------------------------------------

i32 nova_enter(SpecialState* s, SpecialWork*) {
    const PlayerRecord& p = owner();
    load_eye_matrix();
    const ShortVector v{p.screen_x, p.screen_y, 0, 0};
    ScreenXY xy{};
    i32 cue = 0;
    u32 flag = 0;
    project_vertex(&v, &xy, &cue, &flag);
    s->screen_x = xy.x;
    s->screen_y = xy.y;
    s->centre_x = xy.x * 256;
    s->centre_y = xy.y * 256;
    s->semi_transparent = 0;
    disc_colours(s, 160, 160);
    s->radius = 0;
    s->speed = 0;
    s->counter = 4;
    ring_start(&s->rings[0], 0);
    s->main = nova_flash;
    // Nonzero, so the first flash disc appears in the same frame.
    return 1;
}

i32 nova_flash(SpecialState* s, SpecialWork*) {
    --s->counter;
    s->radius = kFlashRadii[s->counter];
    disc_draw(s);
    if (s->counter == 0) s->main = nova_expand_setup;
    return 0;
}

i32 nova_expand_setup(SpecialState* s, SpecialWork*) {
    s->radius = 2048;
    s->counter = 12;
    s->semi_transparent = 1;
    s->main = nova_expand;
    return 1;
}

i32 nova_expand(SpecialState* s, SpecialWork*) {
    // The speed grows by 32 per frame from 0. The radius first reaches kBlastRingStart in the 38th
    // frame, which starts the blast ring.
    s->speed = i16(std::min(s->speed + 32, 2048));
    s->radius += s->speed;
    if (s->counter > 0) {
        --s->counter;
        if (s->counter == 0) ring_start(&s->rings[1], 2048);
        disc_colours(s, u8((12 - s->counter) * 255 / 12), 0);
        vibration_request(0, 1);
    } else if (s->counter == 0) {
        // Holds the centre at full brightness until the disc is large enough for the blast ring;
        // the counter of -1 then marks the last phase.
        disc_colours(s, 255, 0);
        if (s->radius >= kBlastRingStart) {
            blast_start(&s->blast);
            s->counter = -1;
        }
    } else {
        // The brightness moves from centre to rim: at -2 the centre is 192 and the rim 63, at -8
        // they are 0 and 255. The rim then falls to 64 at -16 and stays there.
        if (s->counter > -16) --s->counter;
        if (s->counter >= -8) disc_colours(s, u8((s->counter + 8) * 32), u8(32 * -s->counter - 1));
        else disc_colours(s, 0, u8(24 * s->counter + 448));
    }
    disc_draw(s);
    if (!disc_on_screen(s)) s->main = nova_wait;
    return 0;
}

i32 nova_wait(SpecialState* s, SpecialWork*) {
    // The disc keeps its radius here but goes on dealing its blast until the blast ring has caught
    // up with it.
    if (s->blast.state) {
        disc_draw(s);
        return 0;
    }
    s->speed = 0;
    if (g_special_boss_flag && g_stage_end_state == 0) {
        s->counter = 0;
        s->boss_shot.slot = -1;
        s->centre_x = s->screen_x * 256;
        s->centre_y = s->screen_y * 256;
        ring_start(&s->rings[0], -2048);
        ring_start(&s->rings[1], -4096);
        s->main = nova_converge;
        // Must be nonzero: nova_converge has to set ring_radius in this same run, or the two rings
        // just started would end at once.
        return 1;
    }
    // Divided by 64 in nova_fade, this carries on from the rim brightness of 64 that nova_expand
    // ends with.
    s->counter = 4096;
    s->main = nova_fade;
    return 1;
}

i32 nova_fade(SpecialState* s, SpecialWork*) {
    // Here the speed lowers the brightness counter, not the radius. The disc is drawn for 30
    // frames and the 31st goes straight on to nova_finish.
    s->speed = i16(std::min(s->speed + 10, 192));
    s->counter = i16(s->counter - s->speed);
    if (s->counter > 0) {
        disc_colours(s, 0, u8(s->counter / 64));
        disc_draw(s);
        return 0;
    }
    s->main = nova_finish;
    return 1;
}

i32 nova_converge(SpecialState* s, SpecialWork* w) {
    ScreenPoint sp{};
    const i32* boss = play_boss_position();
    const i32 at[3] = {boss[0], boss[1], boss[2]};
    // The disc's own centre is the fallback target: if the boss cannot be projected the distance
    // is 0 and the disc stays where it is.
    i32 bx = s->centre_x >> 8, by = s->centre_y >> 8;
    if (project_point(&sp, 1, at, 0) == 0) {
        bx = std::clamp<i32>(sp.x, -160, 159);
        by = std::clamp<i32>(sp.y, -120, 119);
    }
    const i32 dx = bx - (s->centre_x >> 8), dy = by - (s->centre_y >> 8);
    const i32 distance = fixed_sqrt(dx * dx + dy * dy);
    const i32 step = std::min(distance, 128);
    const i32 a = fixed_atan2(dy, dx);
    // The cosine has 12 fraction bits, so dividing by 16 leaves 1/256 pixel: 4096 * 40 / 16 =
    // 10240, or 40 pixels. A frame covers at most 128 pixels and does not pass the target.
    s->centre_x += fixed_cos(a) * step / 16;
    s->centre_y += fixed_sin(a) * step / 16;
    s->screen_x = i16(s->centre_x >> 8);
    s->screen_y = i16(s->centre_y >> 8);
    s->speed = i16(std::min(s->speed + 32, 1024));
    s->radius -= s->speed;
    // The added 4096 keeps the value above 0 while the disc still has a radius, because 0 tells
    // the rings to end.
    w->ring_radius = s->radius + 4096;
    if (s->radius < 16384 && s->counter == 0 && g_stage_end_state == 0) {
        // Set before the spawn, so the shot is tried only once, even if none can be had.
        s->counter = 1;
        ShotRecord* shot = spawn_shot(kBossShotType, &g_zero_vector, u8(g_special_owner + 10), nullptr, 0, 0, 0);
        if (shot) shot_handle_store(&s->boss_shot, shot);
        else s->boss_shot.slot = -1;
    }
    if (s->boss_shot.slot >= 0) {
        // The handle is looked up anew each frame because the shot may have ended; -1 then stops
        // the search for good.
        if (ShotRecord* shot = shot_from_handle(&s->boss_shot)) {
            std::memcpy(shot->position, w->world, sizeof w->world);
        } else {
            s->boss_shot.slot = -1;
        }
    }
    if (s->radius < 0) {
        w->ring_radius = 0;
        s->main = nova_finish;
        return 0;
    }
    disc_draw(s);
    return 0;
}

i32 nova_finish(SpecialState* s, SpecialWork* w) {
    // special_hook_run does nothing without a main state, so the attack must stay alive until its
    // rings have ended and freed their geometry.
    if (s->rings[0].state || s->rings[1].state || s->blast.state) return 0;
    return special_bonus_pay(s, w);
}

}  // namespace

// ---- The bonus ---------------------------------------------------------------------

i32 special_bonus(u16 tally, i32 score) {
    // The root of tally * 256 is 16 times the root of the tally, so adding 16 and shifting by 4
    // gives the whole root plus 1. A tally of 10 and a score of 1230 give (50 + 16) >> 4 = 4, then
    // 4920, paid as 4900.
    const i64 m = (fixed_sqrt(i32(tally) * 256) + 16) >> 4;
    const i64 total = std::clamp<i64>(m * score, 0, 0x7FFFFFFF);
    return i32(total - total % 100);
}

i32 special_bonus_pay(SpecialState* s, SpecialWork*) {
    // Fetched before g_special_owner is cleared, since owner() depends on it.
    PlayerRecord& p = owner();
    g_special_score = special_bonus(g_special_tally, g_special_score);
    player_add_score(&p, g_special_score);
    play_hud_popup_volley_bonus(p.index);
    p.special_running = 0;
    g_special_owner = 0;
    s->main = nullptr;
    return 0;
}

// ---- Gauge and start ---------------------------------------------------------------

void special_gauge_add(PlayerRecord* p, i32 amount) {
    // Added in 64 bits so that a large amount cannot overflow before the cap.
    p->special_gauge = i32(std::min<i64>(i64(p->special_gauge) + amount, kSpecialGaugeFull));
    // A gauge that fills during an attack is announced by the first call after the attack, as the
    // flag is still clear then.
    if (p->special_gauge == kSpecialGaugeFull && !p->gauge_announced && !g_special_owner) {
        p->gauge_announced = 1;
        se_play(2, 2);
    }
}

void special_attack_start(PlayerRecord* p) {
    // Set before the main hook can run, since nova_enter finds its player through it.
    g_special_owner = u8(p->index + 1);
    p->special_running = 1;
    p->gauge_announced = 0;
    p->special_gauge = 0;
    g_special_score = 0;
    g_special_tally = 0;
    se_play(1, 1);
    vibration_request(0, 16);
    if (p->ship_set == 1) {
        laser_volley_start();
        g_special_state.main = laser_volley_update;
    } else {
        g_special_state.main = nova_enter;
    }
}

// ---- Hooks ------------------------------------------------------------------------

void special_hooks_init() {
    SpecialState& s = g_special_state;
    for (u32 b = 0; b < 2; ++b) {
        for (PacketG4& q : s.disc[b]) init_gouraud_quad_packet(&q);
        set_draw_mode_prim(s.disc_mode[b], kDiscMode);
    }
    s.semi_transparent = 0;
    disc_colours(&s, 160, 160);
}

void special_hooks_clear() {
    SpecialState& s = g_special_state;
    s.main = nullptr;
    for (SpecialSubHook* h : {&s.rings[0], &s.rings[1], &s.blast}) hook_end(h);
    g_special_boss_flag = 0;
}

void special_hook_run() {
    SpecialState& s = g_special_state;
    if (!s.main) return;
    // The work area is given back at the end by resetting the scratch pointer to this mark, so
    // nothing may keep a pointer to it.
    u8* mark = g_scratch_ptr.get();
    auto* w = static_cast<SpecialWork*>(scratch_alloc(sizeof(SpecialWork)));
    *w = {};
    i32 at[3] = {};
    // Uses the disc's centre as it stood before this frame's state moves it. If the point misses
    // the playfield, world stays 0.
    if (screen_point_to_playfield(s.screen_x, s.screen_y, 0, g_camera_state.eye_offset_x_gu, at))
        for (i32 k = 0; k < 3; ++k) w->world[k] = at[k] * 32;
    // The pointer is tested again on each pass because a state may clear it. A state that returns
    // nonzero should have changed the main state, or it would run again without end.
    while (s.main && s.main(&s, w)) {
    }
    w->colours[0] = w->colours[1] = 0x3A000000u;
    w->flag = 1;
    // Runs after the main state, so rings started in this frame are drawn at once and ring_radius
    // is already set.
    for (SpecialSubHook* h : {&s.rings[0], &s.rings[1], &s.blast})
        while (h->state && h->state(h, w)) {
        }
    scratch_set(mark);
}
