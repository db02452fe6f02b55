/*
 * Draws player 1 and its sight each frame, and in a demo feeds recorded buttons to the pad states.
 * player_task updates the camera, refreshes the rectangles and screen position from the ship's
 * position, draws the ship and then the sight, which uses that screen position, and last runs the
 * shots of ship types 0 and 2. demo_input_task first puts the random generators and frame counters
 * into a fixed state, so that a recording meets the same conditions each time.
 */
#include "game/play/player/player_task.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/lock/lock_textures.h"
#include "game/play/play_hooks.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"

namespace {

constexpr i32 kBodyDx = 1024, kBodyDy = 717, kBodyWidth = 2048;
constexpr i32 kSegmentDx = 512, kSegmentDy = 461, kSegmentWidth = 1536;
constexpr i32 kShipBias = -64;
constexpr i32 kSightAhead = 20480, kSightLead = 4096;
constexpr i32 kSightHalfWidth = 22528, kSightHalfHeight = 16896;
constexpr u8 kSightLast = 8;
constexpr u32 kSightEntry = 1;
constexpr u16 kLaunchStage = 1;

// Demo start values: the frame random value and the library generator's
// seed.
constexpr u32 kDemoRandomValue = 5267472;
constexpr u32 kDemoLibrarySeed = 739;

void refresh_rects(PlayerRecord& p) {
    // Stored as right edge and full width: x + 1024 with 2048 reaches 1024 to either side of the
    // ship.
    p.body_right = p.x + kBodyDx;
    p.body_top = p.y + kBodyDy;
    p.body_width = kBodyWidth;
    p.segment_x = p.x - kSegmentDx;
    p.segment_y = p.y - kSegmentDy;
    p.segment_width = kSegmentWidth;
    p.screen_x = i16(p.x >> 5);
    p.screen_y = i16(p.y >> 5);
    p.screen_z = i16(p.z >> 5);
}

void draw_ship(PlayerRecord& p) {
    Matrix m{};
    rot_matrix_y(p.roll, &m);
    const bool dummy = g_lock_dummy_mode != 0;
    m.t[0] = (p.x + (dummy ? p.wobble_x : 0)) >> 5;
    m.t[1] = (p.y + (dummy ? p.wobble_y : 0)) >> 5;
    m.t[2] = p.z >> 5;
    ModelInstance* model = p.model.get();
    // Bit 1 of the frame counter shows a blinking ship for two frames and hides it for the next
    // two.
    const bool shown = p.display == kDisplayShown || (p.display == kDisplayBlinking && (g_frame_counter & 2));
    if (!shown) {
        if (p.display == kDisplayBlinking && model) model->refresh_flags |= kRefreshNow;
        return;
    }
    if (g_launch_view && g_stage_id == kLaunchStage) {
        play_ship_model_draw(&p, &m);
        return;
    }
    if (!model || !model->packets) return;
    // The ship is drawn with g_second_ot as the current table; without the restore below, later
    // drawing would go there too.
    PacketTag* saved = g_current_ot;
    g_current_ot = g_second_ot;
    setup_object_play_lit_due_b(&m, model);
    model_draw_biased(model, kShipBias);
    g_current_ot = saved;
}

void clear_sight(PlayerRecord& p) {
    p.sight_right = p.sight_lower = 32767;
    p.sight_width = p.sight_height = 0;
}

}  // namespace

DemoStreams g_demo_streams = {};
u32 g_demo_random_value = 0;
u32 g_demo_seed = 0;

void sight_packets_init(PlayerRecord* p) {
    for (PacketFT4& q : p->sight) {
        init_textured_quad_packet(&q);
        q.r = q.g = q.b = 128;
        q.code |= kCodeSemiTransparent;
        q.tpage = kLockSpritePage;
        q.clut = kSightCluts[p->index & 1][0];
    }
}

void sight_frame_draw(PlayerRecord* p) {
    i32 x = p->screen_x;
    i32 world_y = p->y + kSightAhead;
    if (p->ship_set == 0) {
        // Only with ship set 0 does the sight follow the ship's attitude: a pitch of -42 pulls it
        // back by 42 * 336 = 14112 units.
        x += p->bank * 4;
        world_y += p->pitch * 672 / 2 + kSightLead;
    }
    i32 y = world_y >> 5;
    // The height is stretched by two fifths, 768 becoming 768 + 307 = 1075, and then capped at the
    // row that player_control_frame found.
    y += y * 2 / 5;
    y = std::min(y, g_player_bounds.sight_row);
    const ShortVector point{i16(x), i16(y), p->screen_z, 0};
    load_eye_matrix();
    ScreenXY c{};
    i32 cue = 0;
    u32 flag = 0;
    project_vertex(&point, &c, &cue, &flag);
    p->sight_world_y = y << 5;
    if (flag & kProjectionFailMask) {
        clear_sight(*p);
        return;
    }
    // A point that passed lies at least half the projection distance away.
    const i32 d = std::max<i32>(g_depth_queue.SZ3, 1);

    // One quad for each packet buffer, so the one handed over for drawing in the last frame is not
    // rewritten.
    PacketFT4& q = p->sight[g_packet_buffer_index & 1];
    if (!p->lock_disabled) {
        // The cell runs down to 0 while locks are to be had and up to 8 when the limit is reached
        // or an attack runs, one step a frame.
        if (p->lock_count < p->lock_limit && !p->attack.running) p->sight_frame = u8(std::max(p->sight_frame - 1, 0));
        else p->sight_frame = u8(std::min<i32>(p->sight_frame + 1, kSightLast));
        const SightCell cell = kSightCells[std::min<u32>(p->sight_frame, kSightLast)];
        q.uv0 = {cell.u, cell.v};
        q.uv1 = {u8(cell.u + kSightCellWidth), cell.v};
        q.uv2 = {cell.u, u8(cell.v + kSightCellHeight)};
        q.uv3 = {u8(cell.u + kSightCellWidth), u8(cell.v + kSightCellHeight)};
        ++p->sight_blink;
        q.clut = kSightCluts[p->index & 1][(p->sight_blink >> 2) & 3];
    }
    // The size falls with depth: at d = 512 the halves are 44 and 33. The rectangle stored for
    // locking is half as large again, 66 and 49.
    const i32 hw = kSightHalfWidth / d, hh = kSightHalfHeight / d;
    q.xy0 = {i16(c.x - hw), i16(c.y - hh)};
    q.xy1 = {i16(c.x + hw), i16(c.y - hh)};
    q.xy2 = {i16(c.x - hw), i16(c.y + hh)};
    q.xy3 = {i16(c.x + hw), i16(c.y + hh)};
    const i32 rw = 3 * hw / 2, rh = 3 * hh / 2;
    p->sight_right = i16(c.x + rw);
    p->sight_lower = i16(c.y + rh);
    p->sight_width = i16(2 * rw);
    p->sight_height = i16(2 * rh);
    ot_add_packet(&g_second_ot[kSightEntry], &q);
}

void player_task(void*, u32) {
    for (;;) {
        camera_update();
        PlayerRecord& p = g_players[0];
        if (p.active) {
            refresh_rects(p);
            draw_ship(p);
            if (p.display != kDisplayHidden && g_stage_end_state == 0 && !g_lock_dummy_mode) sight_frame_draw(&p);
            // Not tied to the display state, so shots already fired go on while the ship is hidden
            // after a death.
            if (p.ship_type == 0) wide_shots_run(&p);
            else if (p.ship_type == 2) homing_shots_run(&p);
        }
        task_wait(1);
    }
}

void demo_input_task(void*, u32) {
    for (PadState& s : g_pad_state) s.actions = s.new_actions = s.previous_new_actions = 0;
    // Both values have to be taken before the fixed ones replace them below, or the flow could not
    // restore the randomness of normal play.
    g_demo_random_value = g_random_value;
    g_demo_seed = u32(library_rand());
    g_random_value = kDemoRandomValue;
    library_srand(kDemoLibrarySeed);
    rand_seed(0);
    g_frame_counter = g_frame_parity = g_frame_mod3 = g_frame_mod4 = 0;
    // The pad update rewrites the port states before the tasks run: the
    // bytes of the last frame are kept here.
    const DemoPair* pair[2] = {nullptr, nullptr};
    u8 left[2] = {0, 0};
    u8 held[2] = {0, 0}, pressed[2] = {0, 0};
    for (;;) {
        for (i32 i = 0; i < 2; ++i) {
            const DemoPair* stream = g_demo_streams.stream[i].get();
            if (!stream) continue;
            if (!pair[i]) {
                pair[i] = stream;
                left[i] = pair[i]->repeat;
            } else if (left[i] == 0) {
                ++pair[i];
                left[i] = pair[i]->repeat;
            } else {
                --left[i];
            }
            PadState& s = g_pad_state[i];
            // pressed still holds the last frame's value here, so this line must precede the next.
            // Only newly set bits count as pressed: 0x10 followed by 0x30 gives 0x20.
            s.previous_new_actions = pressed[i];
            pressed[i] = u8(pair[i]->buttons & ~held[i]);
            held[i] = pair[i]->buttons;
            s.new_actions = pressed[i];
            s.actions = held[i];
        }
        task_wait(1);
    }
}
