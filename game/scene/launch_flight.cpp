/*
 * Plays the launch as one loop inside a task, with the values that last between frames held in
 * Flight. Each pass moves the camera, then draws the lattice, which needs the new eye matrix, then
 * from frame 35 the corridor and ship; after a one-frame wait it handles skipping and the fades.
 * g_launch_state steers the loop: it becomes 1 when the lattice is done, 3 when the corridor nears
 * its far bound, and -1 on a skip. The loop ends on a skip, or once the tile fade is over and the
 * camera has settled.
 */
#include "game/scene/launch_flight.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/draw2d/pulse_overlay.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/render/model.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/pads.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/scene/launch.h"
#include "game/scene/scene_player.h"

Ptr32<LaunchLattice> g_launch_lattice;
i32 g_launch_frame = -1;

namespace {

constexpr u32 kAdditivePage = 0x20;
constexpr u8 kLatticeLineCode = 0x5E;    // four-point gouraud poly-line, semi-transparent
constexpr u8 kLatticeEndCode = 0x5A;     // three-point
constexpr u8 kTileCode = 0x62;
// Lattice sizes are 16.16 fixed point: the edge grows from 64 toward 4096.
constexpr i32 kLatticeStart = 0x400000;
constexpr i32 kLatticeEnd = 0x10000000;
constexpr i32 kLatticeLastDrawn = 94;
// The block holds packets that the ordering table points into, so it is freed three frames after
// the last one that linked them.
constexpr i32 kLatticeFreed = 97;
constexpr i32 kSceneFrom = 35;
constexpr i32 kPaletteFades = 30;
constexpr i32 kTileFades = 60;
constexpr i32 kSceneFades = 40;
constexpr i32 kSceneFadeFrom = 251;
constexpr i32 kPaletteFadeAfter = 233;
constexpr i32 kFarBoundFrom = 200;
constexpr i32 kFarCell = 0x6000;
constexpr u16 kStartButton = 0x0800;
constexpr i32 kEyeDistanceStart = 0xB000;

// ---- The camera path ---------------------------------------------------------------

struct Ease {
    i32 divisor, minimum, smoothing;
};

// Eases block word w toward the target, with its velocity in word w + 6.
i32 ease_word(i32* block, u32 w, i32 target, const Ease& e) {
    return ease_toward(&block[w], &block[w + kCameraWords], target, e.divisor, e.minimum, e.smoothing);
}

// The flight's own values between frames.
struct Flight {
    LaunchContext* context;
    i32 t = 0;
    i32 pitch = 0, pitch_velocity = 0;
    i32 yaw = 0, yaw_velocity = 0;
    i32 distance_velocity = 0;
    i32 x_offset = 0, y_offset = 0, y_offset_velocity = 0;
    bool settled = false;
    LaunchLattice* lattice = nullptr;
    i32 lattice_size = kLatticeStart, lattice_velocity = 0;
    // scroll counts 32 to one unit of corridor distance.
    i32 scroll = 0, scroll_speed = 0, scroll_velocity = 0;
    i32 handover = 0;
    bool overlay_started = false;
    // Each fade level starts at steps x 4096 and loses 4096 a step; divided by the number of steps
    // it runs from 4096 downward, so 30 palette steps give 4096, 3959 and so on.
    i32 palette_count = kPaletteFades, palette_level = kPaletteFades * 4096;
    i32 tile_count = kTileFades, tile_level = kTileFades * 4096;
    i32 scene_fade = 0;
};

// The camera is driven in two ways. Before frame 118 the angles and distance are eased and the eye
// and look-at points are derived from them; from 118 on the points are eased, with targets that
// change at 140 and 180, and the camera is derived from the points.
void camera_step(Flight& f) {
    CameraState& cam = g_camera_state;
    i32* block = f.context->camera;
    const i32 t = f.t;
    if (t < 118) {
        ease_toward(&f.pitch, &f.pitch_velocity, 0x5000000, 16, 0x8000, 32);
        ease_toward(&f.yaw, &f.yaw_velocity, -0x7000000, 16, 0x8000, 32);
        cam.eye_pitch = u16(f.pitch >> 16);
        cam.eye_angles[1] = u16(f.yaw >> 16);
        if (t >= 36) ease_toward(&cam.eye_distance, &f.distance_velocity, 0x1600, 24, 64, 48);
        i32 before[kCameraWords];
        std::memcpy(before, block, sizeof before);
        camera_to_points(block);
        // The last movement of each word is stored as its velocity, so the easing that takes over
        // at frame 118 starts at the speed the orbit had, without a jerk.
        for (u32 w = 0; w < kCameraWords; ++w) block[w + kCameraWords] = block[w] - before[w];
    } else if (t < 140) {
        const Ease e{8, 0x8000, 16};
        ease_word(block, kLookY, f.y_offset - 0xE00000, e);
        ease_word(block, kEyeX, f.x_offset - 0xA00000, e);
        ease_word(block, kEyeY, f.y_offset - 0x1800000, e);
        ease_word(block, kEyeZ, 0x400000, e);
    } else if (t < 180) {
        const Ease e{48, 0x8000, 32};
        ease_word(block, kLookY, f.y_offset, e);
        ease_word(block, kEyeX, f.x_offset - 0xA00000, e);
        ease_word(block, kEyeY, f.y_offset - 0x1000000, e);
        ease_word(block, kEyeZ, 0x400000, e);
    } else {
        const u32 stage = u32(g_stage_id);
        LongVector v;
        stage_view_vector(stage < kStageIdCount ? g_stage_view_angles[stage] : 0, &v);
        // The block's words are 16.16, so the whole-number vector is shifted up to match.
        v.x = i32(u32(v.x) << 16);
        v.y = i32(u32(v.y) << 16);
        v.z = i32(u32(v.z) << 16);
        // The smoothing shrinks as frames pass: 780 at frame 180, 28 at frame 274, and the floor
        // of 24 from 275 on.
        const Ease e{8, 0x20000, std::max(2220 - 8 * t, 24)};
        i32 arrived = ease_toward(&f.y_offset, &f.y_offset_velocity, 0, e.divisor, e.minimum, 16);
        arrived += ease_word(block, kLookY, f.y_offset, e);
        arrived += ease_word(block, kEyeX, v.x, e);
        arrived += ease_word(block, kEyeY, v.y + f.y_offset, e);
        arrived += ease_word(block, kEyeZ, v.z, e);
        arrived += ease_word(block, kLookX, 0, e);
        // All six eased values, the y offset and five camera words, have to arrive in the same
        // frame. Input is then released even though the loop may still be running its fade.
        if (arrived == 6) {
            g_input_freeze = 0;
            f.settled = true;
        }
    }
    if (t >= 118) camera_from_points(block);
    // camera_update must see input frozen here even after the camera has settled and released it,
    // so the flag is forced to 1 for the call and then restored.
    const u8 scripted = g_input_freeze;
    g_input_freeze = 1;
    camera_update();
    g_input_freeze = scripted;
}

// ---- The lattice -----------------------------------------------------------------------

void lattice_free(Flight& f) {
    if (!f.lattice) return;
    mem_free(f.lattice);
    f.lattice = nullptr;
    g_launch_lattice = nullptr;
}

void lattice_step(Flight& f) {
    LaunchLattice* l = f.lattice;
    if (l && f.t <= kLatticeLastDrawn) {
        ease_toward(&f.lattice_size, &f.lattice_velocity, kLatticeEnd, 16, 0x8000, 32);
        l->size = f.lattice_size >> 16;
        // Half the edge until the edge reaches 3200, then fixed at 1600.
        l->fade_radius = std::min(l->size / 2, 1600);
        // Centred on the look-at point.
        const CameraState& cam = g_camera_state;
        const LongVector offset{cam.eye_offset[0] >> 5, cam.eye_offset[1] >> 5, cam.eye_offset[2] >> 5};
        LongVector centre;
        // The matrix translation is in eye space, so the offset is rotated into that space before
        // being added.
        apply_matrix_long(&g_eye_matrix, &offset, &centre);
        Matrix view = g_eye_matrix;
        view.t[0] = centre.x + g_eye_matrix.t[0];
        view.t[1] = centre.y + g_eye_matrix.t[1];
        view.t[2] = centre.z + g_eye_matrix.t[2];
        set_rotation(&view);
        set_translation(&view);
        const i32 cell = l->size / 8;
        l->phase[0] = 0;
        // Only the remainder within a cell matters, because shifting a regular lattice by a whole
        // cell gives the same picture. The corridor distance makes it appear to stream past.
        l->phase[1] = launch_lattice_phase(g_scene_b.distance, cell);
        // Negating around the shift rounds up instead of down: an offset of 33 gives 2, where a
        // plain shift gives 1.
        l->phase[2] = launch_lattice_phase(-((-cam.eye_offset[2]) >> 5), cell);
        const i32 b = launch_lattice_brightness(f.t);
        l->colour = u32(16 * b / 4096) | u32(176 * b / 4096) << 8 | u32(40 * b / 4096) << 16;
        PacketTag* const saved = g_current_ot;
        g_current_ot = g_second_ot;
        launch_lattice_draw(l, &g_second_ot[1]);
        g_current_ot = saved;
    }
    // This stands outside the drawing test so that the state still becomes 1 when the lattice
    // could not be allocated.
    if (f.t == kLatticeFreed) {
        lattice_free(f);
        g_launch_state = 1;
    }
}

// ---- The scene and the ship ------------------------------------------------------------

void scene_step(Flight& f) {
    LaunchContext* c = f.context;
    scene_player_draw_copy2();
    // The subtracted grey is 255 at frame 35, 128 at frame 110 and 0 at frame 185, from where the
    // tile is no longer linked.
    const i32 k = 255 + ((kSceneFrom - f.t) * 255) / 150;
    if (k > 0) {
        u32* tile = c->fade_tiles[g_packet_buffer_index & 1];
        tile[3] = u32(k) | u32(k) << 8 | u32(k) << 16 | u32(kTileCode) << 24;
        ot_link_pair(&g_second_ot[2], tile);
    }
    // Keep pace with the ship: the scroll speeds up while the ship is ahead.
    i32 d = g_scene_b.distance;
    const i64 ahead = i64(d) - c->ship_position / 32;
    // With ship and corridor level the target is 32 x 680, a scroll of 680 units a frame. The
    // variable ahead is the corridor's lead over the ship, so it is negative while the ship leads,
    // which raises the target.
    const i32 target = i32(32 * (680 - ahead * 680 / kSceneTop));
    ease_toward(&f.scroll_speed, &f.scroll_velocity, target, 24, 128, 30);
    f.scroll = i32(u32(f.scroll) + u32(f.scroll_speed));
    d = f.scroll >> 5;
    g_scene_b.distance = d;
    if (f.t >= kFarBoundFrom) {
        // Set once, to the start of the current far cell plus two cells. A distance of 100000
        // rounds down to 98304 and gives 147456; the state then becomes 3 at distance 144384.
        if (g_scene_b.far == kSceneNoFar) g_scene_b.far = d - d % kFarCell + 2 * kFarCell;
        if (g_launch_state < 3 && i64(d) >= i64(g_scene_b.far) - 3072) {
            g_launch_state = 3;
            g_ot_layer_mode = 1;
        }
    }
    c->ship_position = i32(u32(c->ship_position) + u32(c->ship_speed));
    // Counts frames from the hand-over: the launch ship is drawn on 1 and 2, ship_model_draw is
    // switched to the player's own model from 3, and the launch instances are freed on 4, after
    // their last packets were linked.
    if (g_launch_state == 3) ++f.handover;
    PlayerRecord& p = g_players[0];
    if (f.handover <= 2) {
        const i32 y = p.y;
        // launch_ship_draw reads the player record, so the ship's lead over the scroll is added to
        // y for that call only, and the real position is put back afterwards.
        p.y = i32(u32(p.y) + u32(c->ship_position) - u32(d) * 32);
        launch_ship_draw(c, g_ot_layer_mode == 1 ? 1 : 0);
        p.y = y;
    } else {
        g_launch_view = 2;
        if (f.handover == 4) launch_ship_free(c);
    }
}

bool skip_requested() {
    const PlayerRecord& p = g_players[0];
    if (!p.present) return false;
    const PadState* pad = p.pad.get();
    const bool pressed = pad_port_buttons(1) != 0 || (pad && (pad->buttons & kStartButton));
    const bool waiting = g_launch_hooks.entry_waiting && g_launch_hooks.entry_waiting(0) == 1;
    // A press counts only if the player is already in play or the entry screen is waiting for a
    // start; without the hook, waiting is false.
    return pressed && (p.flow_flag || waiting);
}

void skip(Flight& f) {
    if (f.overlay_started) pulse_overlay_fade_out();
    // The sound task goes first so that it cannot start another voice after they are stopped.
    task_kill(kTaskCallScene);
    se_stop_voices_1_23();
    // Packets already linked may still be in use, so two frames pass before the lattice and the
    // ship are freed.
    task_wait(2);
    lattice_free(f);
    launch_ship_free(f.context);
    g_launch_state = -1;
    // Mended: the skip hands the ship and the camera back to the player as
    // the settled camera does; left set, no pad would move the ship again.
    g_input_freeze = 0;
}

}  // namespace

// ---- Camera helpers ------------------------------------------------------------------------

void stage_view_vector(i32 angle, LongVector* out) {
    Matrix m{};
    rot_matrix_x(angle, &m);
    const LongVector v{0, 0, 1408};
    apply_matrix_long(&m, &v, out);
}

// ---- The lattice ---------------------------------------------------------------------------

i32 launch_lattice_brightness(i32 t) { return std::clamp(4096 + ((kSceneFrom - t) * 4096) / 60, 0, 4096); }

// Reduces travel to within half a cell either side of 0. With cell 100, travel 130 gives 30, 170
// gives -30 and -70 gives 30. The remainder keeps the sign of its left operand, so travel beyond
// half a cell comes out one cell too high and is corrected.
i16 launch_lattice_phase(i32 travel, i32 cell) {
    if (cell <= 0) return 0;
    const i64 half = cell / 2;
    i64 phase = half - (half - i64(travel)) % cell;
    if (travel > half) phase -= cell;
    return i16(phase);
}

// Links each buffer's packets into one chain, starting with the draw mode, so that a draw only
// fills in vertices and inserts the whole chain at once. The final packet gets no link here, as
// launch_lattice_draw passes it on as the chain's end.
void launch_lattice_init(LaunchLattice* l) {
    for (u32 b = 0; b < 2; ++b) {
        LatticeLine* lines = l->lines[b];
        for (u32 n = 0; n < kLatticeLines; ++n) {
            LatticeLine& line = lines[n];
            init_gouraud_polyline4_packet(&line.first);
            init_gouraud_polyline4_packet(&line.second);
            init_gouraud_polyline3_packet(&line.last);
            set_link_word_copy2(&line.first.tag, addr32(&line.second));
            set_link_word_copy2(&line.second.tag, addr32(&line.last));
            if (n + 1 < kLatticeLines) set_link_word_copy2(&line.last.tag, addr32(&lines[n + 1].first));
        }
        set_draw_mode_prim(l->modes[b], kAdditivePage);
        set_link_word_copy2(reinterpret_cast<PacketTag*>(&l->modes[b][0]), addr32(&lines[0].first));
    }
}

void launch_lattice_points(LaunchLattice* l) {
    // Points fade toward black, which adds nothing under additive blending. The far colour is
    // shared state, so the fog colour is put back at the end.
    set_far_color(0, 0, 0);
    std::memcpy(&g_geometry_registers.RGBC, &l->colour, 3);
    const i32 cell = l->size / 8;
    // Nine positions per axis: at size 4096 and phase 0 they run from -2048 to 2048 in steps of
    // 512.
    i16 at[3][kLatticeSide];
    for (u32 axis = 0; axis < 3; ++axis)
        for (u32 i = 0; i < kLatticeSide; ++i) at[axis][i] = i16(-l->size / 2 - l->phase[axis] + i32(i) * cell);
    const i32 radius = l->fade_radius;
    for (u32 i = 0; i < kLatticeSide; ++i)
        for (u32 j = 0; j < kLatticeSide; ++j) {
            ShortVector v[kLatticeSide];
            for (u32 k = 0; k < kLatticeSide; ++k) v[k] = {at[0][k], at[1][j], at[2][i], 0};
            ScreenXY xy[kLatticeSide];
            i32 cue;
            u32 flag;
            // Points are projected three at a time, which needs kLatticeSide to be a multiple of
            // 3.
            for (u32 k = 0; k < kLatticeSide; k += 3)
                project_three(&v[k], &v[k + 1], &v[k + 2], &xy[k], &xy[k + 1], &xy[k + 2], &cue, &flag);
            // Points are stored with x varying fastest, then y, then z; lattice_point relies on
            // this order.
            LatticePoint* out = &l->points[81 * i + 9 * j];
            for (u32 k = 0; k < kLatticeSide; ++k) {
                out[k].xy = xy[k];
                depth_cue_colour(&v[k], v[k].x, v[k].y * v[k].y + v[k].z * v[k].z, radius, &out[k].colour);
            }
        }
    set_far_color(i32(g_fog_colour & 0xFF), i32(g_fog_colour >> 8 & 0xFF), i32(g_fog_colour >> 16 & 0xFF));
}

namespace {

// Point p (0..8) of line n: 81 along x, then 81 along y, then 81 along z.
u32 lattice_point(u32 n, u32 p) {
    const u32 axis = n / 81, m = n % 81;
    const u32 a = m / 9, b = m % 9;
    if (axis == 0) return 81 * a + 9 * b + p;
    if (axis == 1) return 81 * a + b + 9 * p;
    return m + 81 * p;
}

template <typename Packet>
void set_vertex(Packet& packet, u32 k, const LatticePoint& point) {
    PacketRGB c;
    std::memcpy(&c, &point.colour, 3);
    c.unused = 0;
    const PacketXY xy{point.xy.x, point.xy.y};
    switch (k) {
        case 0:
            packet.r = c.r;
            packet.g = c.g;
            packet.b = c.b;
            packet.xy0 = xy;
            break;
        case 1:
            packet.rgb1 = c;
            packet.xy1 = xy;
            break;
        case 2:
            packet.rgb2 = c;
            packet.xy2 = xy;
            break;
        default:
            // The three-point packet has no fourth vertex, so this branch is compiled only for
            // packets that do.
            if constexpr (requires { packet.xy3; }) {
                packet.rgb3 = c;
                packet.xy3 = xy;
            }
    }
}

}  // namespace

void launch_lattice_draw(LaunchLattice* l, PacketTag* entry) {
    launch_lattice_points(l);
    LatticeLine* lines = l->lines[g_packet_buffer_index & 1];
    for (u32 n = 0; n < kLatticeLines; ++n) {
        LatticeLine& line = lines[n];
        // A line's nine points are split as 0 to 3, 3 to 6 and 6 to 8. Points 3 and 6 appear in
        // two packets each so that the pieces join without a gap.
        for (u32 k = 0; k < 4; ++k) {
            set_vertex(line.first, k, l->points[lattice_point(n, k)]);
            set_vertex(line.second, k, l->points[lattice_point(n, 3 + k)]);
        }
        for (u32 k = 0; k < 3; ++k) set_vertex(line.last, k, l->points[lattice_point(n, 6 + k)]);
        line.first.code = line.second.code = kLatticeLineCode;
        line.last.code = kLatticeEndCode;
    }
    ot_link_value(entry, l->modes[g_packet_buffer_index & 1], &lines[kLatticeLines - 1].last);
}

// ---- Fades -----------------------------------------------------------------------------------

void launch_palette_fade(LaunchContext* c, i32 level) {
    // A green tint in the first half of the fade only: 0 at level 4096, 128 at 3072, and 0 again
    // at 2048.
    const i32 g = level < 2048 ? 0 : -128 * fixed_sin(level & 0xFFF) / 4096;
    const u8 colour[4] = {0, u8(g), 0, 0};
    // Each step starts from the saved rows, not the last faded ones, so rounding does not build
    // up.
    fog_colour_pass_with(&c->saved_palettes[0][0], &c->faded_palettes[0][0], i32(kLaunchPalettes * 16),
                         u16(4096 - level), colour);
    for (u32 i = 0; i < kLaunchPalettes; ++i) load_vram_rect(&g_launch_palette_rects[i], c->faded_palettes[i], 0);
}

u32 launch_tile_colour(i32 level) {
    // 255 x cos / 4096 rounded up (cos is not negative here).
    auto part = [](i32 angle) { return (255 * fixed_cos(angle & 0xFFF) + 4095) / 4096; };
    // Red and blue follow a quarter cosine: level 0 gives 0, and level 2048 gives 255 - 181 = 74.
    const u32 rb = u32(255 - part(level / 4));
    const u32 g = level < 2048 ? 0 : u32(256 - part((2 * level - 4096) / 4)) & 0xFF;
    return rb | g << 8 | rb << 16;
}

void launch_tile_fade(LaunchContext* c, i32 level) {
    // scene_step fills this same packet for its opening fade. The two uses do not overlap: that
    // fade last links it at frame 184, and state 3 is not set here before frame 200.
    u32* tile = c->fade_tiles[g_packet_buffer_index & 1];
    tile[3] = launch_tile_colour(level) | u32(kTileCode) << 24;
    ot_link_pair(&g_second_ot[4095], tile);
}

// ---- The ship ----------------------------------------------------------------------------------

namespace {

i32 ship_index(const PlayerRecord& p) {
    const i32 type = std::clamp<i32>(p.ship_type, 0, 2);
    // Type 2 has no second-set entry: type 1 of the second set gives 4, but type 2 gives 2 for
    // either set.
    return type + (type != 2 && p.ship_set ? 3 : 0);
}

}  // namespace

void launch_ship_load(LaunchContext* c) {
    PlayerRecord& p = g_players[0];
    c->ship_shown = p.present && p.flow_flag;
    if (c->ship_shown) {
        const i32 index = ship_index(p);
        ModelData* model = g_ship_models[index / 3][index % 3].get();
        if (model) {
            // At most the context's three instances.
            for (u32 i = 0; i < std::min<u32>(model->object_count, 3); ++i)
                model_instance_build(&c->ships[i], model, i);
        }
        if (g_launch_hooks.ship_palette_load) g_launch_hooks.ship_palette_load(index, p.colour);
    }
    // The position is reset even when no ship is shown, since scene_step works from this record in
    // either case.
    p.x = 0;
    p.y = -12288;
    p.z = 0;
    p.vx = p.vy = p.vz = 0;
    c->ship_position = kLaunchShipStart;
    c->ship_speed = kLaunchShipSpeed;
}

void launch_ship_draw(LaunchContext* c, i32 flag) {
    if (!c->ship_shown) return;
    const PlayerRecord& p = g_players[0];
    const i32 count = g_launch_ship_instances[ship_index(p)];
    for (i32 i = 0; i < count; ++i)
        if (!c->ships[i].packets) return;  // a failed build leaves the ship undrawn
    // An unrotated matrix in 4.12; positions are kept in 1/32 units, so y -12288 becomes -384
    // before the 16 is added.
    Matrix m{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {p.x >> 5, (p.y >> 5) + 16, p.z >> 5}};
    scene_models_draw_lit_copy2(&m, c->ships, count, flag);
}

// The flight's end calls this again after the hand-over or a skip has already done so, so a
// repeated free has to remain harmless.
void launch_ship_free(LaunchContext* c) { model_instances_free(c->ships, 3); }

// ---- The flight -----------------------------------------------------------------------------------

void launch_cutscene_flight(LaunchContext* context) {
    Flight f;
    f.context = context;
    CameraState& cam = g_camera_state;
    fog_reset();
    camera_lights_reset();
    g_input_freeze = 1;
    g_ot_layer_mode = 2;
    g_launch_frame = -1;
    task_wait(2);

    cam.eye_distance = kEyeDistanceStart;
    g_scene_b.near = i32(0x90000000u);
    launch_ship_load(context);
    if (context->ship_shown && context->ships[2].packets) {
        // The same offset in two scales: -320 in 16.16 here, and -320 x 32 = -10240 in the camera
        // state. The y offset below is -384 in both.
        f.x_offset = -0x1400000;
        cam.eye_offset[0] = -10240;
    }
    f.y_offset = -0x1800000;
    cam.eye_offset[1] = -12288;

    // Without its block the flight goes on without the lattice.
    f.lattice = static_cast<LaunchLattice*>(mem_alloc(sizeof(LaunchLattice)));
    if (f.lattice) launch_lattice_init(f.lattice);
    g_launch_lattice = f.lattice;

    if (g_stage_id == kStage1 && g_launch_hooks.startup_task)
        task_create(kTaskCallOverlay, fn_addr32(g_launch_hooks.startup_task), 0);
    task_create(kTaskCallScene, fn_addr32(&launch_sound_task), 0);

    for (;;) {
        g_launch_frame = f.t;
        camera_step(f);
        lattice_step(f);
        if (f.t >= kSceneFrom) scene_step(f);
        task_wait(1);
        // The frame number advances after the wait, so the checks below already see the next
        // frame's number.
        ++f.t;
        if (g_launch_state < 3) {
            if (!f.overlay_started) {
                pulse_overlay_start();
                f.overlay_started = true;
            }
            if (skip_requested()) {
                skip(f);
                break;
            }
        }
        if (g_launch_state == 3) {
            if (f.overlay_started) pulse_overlay_fade_out();
            if (f.tile_count > 0) {
                launch_tile_fade(context, f.tile_level / kTileFades);
                f.tile_level -= 4096;
                --f.tile_count;
            }
            // Either condition may be met last; leaving before the camera settles would end the
            // flight with input still frozen.
            if (f.tile_count == 0 && f.settled) break;
        }
        if (g_launch_state <= 2 && f.t > kPaletteFadeAfter && f.palette_count > 0) {
            launch_palette_fade(context, f.palette_level / kPaletteFades);
            f.palette_level -= 4096;
            --f.palette_count;
        }
        if (f.t >= kSceneFadeFrom && f.scene_fade < kSceneFades * 4096) {
            // Forty steps raise the fade from 102 to 4096.
            f.scene_fade += 4096;
            scene_slots_set_fade(f.scene_fade / kSceneFades);
        }
    }
    lattice_free(f);
    launch_ship_free(context);
    // View 0 makes ship_model_draw draw nothing until another view is set.
    g_launch_view = 0;
    g_launch_frame = -1;
}
