// The first ending's white palette row and its camera sequence: the ship,
// the looping camera, the lattice, the tile grid, the transitions.
#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/draw2d/transition.h"
#include "game/frontend/entry.h"
#include "game/frontend/presentation/ending.h"
#include "game/frontend/presentation/ending_camera.h"
#include "game/frontend/presentation/ending_kit.h"
#include "game/frontend/presentation/noise_random.h"
#include "game/frontend/presentation/opening_phases.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/rotation.h"
#include "game/render/step_script_words.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/music.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/scene/camera_look.h"
#include "game/scene/particle_overlay.h"

// ---- The white palette row --------------------------------------------------------

namespace {
inline constexpr VramRect kWhiteRow = {768, 309, 256, 1};
// The array fills itself at compile time. Its 256 entries have to cover the width of kWhiteRow,
// because the upload takes 256 x 1 words from it.
struct WhiteRow {
    u16 colours[256] = {};
    constexpr WhiteRow() {
        for (u16& c : colours) c = 0xFFFF;
    }
};
constexpr WhiteRow kAllWhite;
}  // namespace

// Yields for a frame after the upload, so it must be called from inside a task.
void ending_white_palette() {
    load_vram_rect(&kWhiteRow, kAllWhite.colours, 0);
    task_wait(1);
}

// ---- The tile grid ------------------------------------------------------------------

namespace {

// Bit 0 of a sprite's flags hides it: the mask 0xFE clears that bit here, and hide() sets it.
constexpr ScriptStep show() { return script_step(ending_step_and_flags, 0xFE); }
constexpr ScriptStep hide() { return script_step(ending_step_or_flags, 1); }
constexpr ScriptStep wait(i32 n) { return script_step(script_step_wait, n); }

constexpr ScriptStep kTileReveal[] = {show(), script_step(ending_step_ramp, 128, 2)};
// Four rounds of 20 hidden and 40 visible steps, 240 in all. The list closes on show() and a wait,
// so the tiles are left visible.
constexpr ScriptStep kTileBlink[] = {hide(), wait(20), show(), wait(40), hide(), wait(20), show(), wait(40),
                                     hide(), wait(20), show(), wait(40), hide(), wait(20), show(), wait(40)};
StepScriptWords<kTileReveal> g_tile_reveal;
StepScriptWords<kTileBlink> g_tile_blink;

inline constexpr i32 kRevealEvery = 4;
inline constexpr i32 kBlinkAfter = 4;
inline constexpr i16 kTileScale = 248;
inline constexpr i32 kTileSoundBank = 23;

}  // namespace

// Tiles are numbered row by row: k = 43 is row 10, column 3, at x = 240 - 121 = 119 and y = 180 -
// 93 = 87. The second script starts as null; the blink is put there later.
void ending_tile_grid_init(EndingTileGrid* g) {
    const EndingSpriteRow row = {kSpriteBlend, 0, 128, kEndingGridTileImage, 0, kTileScale, g_tile_reveal.start(),
                                 nullptr};
    for (i32 k = 0; k < kGridTiles; ++k) {
        EndingSprite& tile = g->tiles[k];
        ending_sprite_init_from(&tile, &row, g_ending_images_b);
        const i32 row_index = k / kGridTileColumns, column = k % kGridTileColumns;
        tile.x = i16(80 * column - 121);
        tile.y = i16(18 * row_index - 93);
    }
    g->state = kTileGridOff;
    g->count = 0;
    g->seed = kGridTileSeed;
    g->shown = 0;
}

// Relies on ending_tile_grid_init having zeroed shown and set the seed, which stay untouched here.
// The zero count makes the next step start the sound.
void ending_tile_grid_start(EndingTileGrid* g) {
    g->state = kTileGridRevealing;
    g->count = 0;
}

i32 ending_tile_grid_pick(const EndingTileGrid* g, u32 seed) {
    // Scales the low byte to 0..43: 200 gives 2,200 / 64 = 34, and the largest, 255, gives 43, so
    // the start index needs no bounds check.
    const i32 first = i32(seed & 255) * 11 / 64;
    for (i32 k = 0; k < kGridTiles; ++k) {
        const i32 i = (first + k) % kGridTiles;
        if (!g->tiles[i].active) return i;
    }
    return -1;
}

// The states run off, revealing, shown, blinking; the enum's numbers do not follow that order.
// While off, neither the tiles nor the seed move. Blinking has no branch of its own: it is the
// last state, and only the tiles' scripts go on.
void ending_tile_grid_step(EndingTileGrid* g) {
    if (g->state == kTileGridOff) return;
    if (g->state == kTileGridRevealing) {
        if (g->count == 0) se_play(kTileSoundBank, 0);
        // The count is raised before the test, so the first tile comes in the fourth step and the
        // 44th in step 176.
        if (g->shown < kGridTiles && ++g->count % kRevealEvery == 0) {
            const i32 i = ending_tile_grid_pick(g, g->seed);
            if (i >= 0) ending_sprite_show(&g->tiles[i]);
            // Counts the reveal even when no free tile was found, so the phase ends after 44
            // reveals in any case.
            if (++g->shown == kGridTiles) {
                g->state = kTileGridShown;
                g->count = 0;
            }
        }
    } else if (g->state == kTileGridShown) {
        if (g->count == 0) se_stop(kTileSoundBank, 0);
        // Counts 0 to 4 pass in this state, so the blink begins in the fifth step after the last
        // reveal. Clearing b first drops whatever the second script's state held.
        if (g->count == kBlinkAfter) {
            for (EndingSprite& tile : g->tiles) {
                tile.b = {};
                tile.b.cursor.script = g_tile_blink.start();
            }
            g->state = kTileGridBlinking;
        }
        ++g->count;
    }
    for (EndingSprite& tile : g->tiles) ending_sprite_step(&tile);
    // The seed advances in every step, not only on a reveal, so successive picks use every fourth
    // value of the generator.
    g->seed = noise_xorshift(g->seed);
}

// ---- The ship and its palettes --------------------------------------------------------

namespace {

// Model entries of com/delpl.bin by ship index (type, plus 3 for the second
// set; the second set's third type flies the first set's ship).
constexpr u16 kEndingShipEntries[6] = {4434, 7397, 10157, 2, 2269, 10157};
// The palette rows of each ship index.
constexpr u8 kShipPaletteRows[6] = {3, 2, 3, 1, 1, 3};

// The clamp keeps the result within 0..5, the range of the six-entry ship tables.
i32 player1_ship_index() {
    const PlayerRecord& p = g_players[0];
    const i32 type = std::clamp<i32>(p.ship_type, 0, 2);
    return type + (p.ship_set ? 3 : 0);
}

// The part count is zeroed first and set only after the build, so without a model both drawing and
// freeing loop over nothing. Objects beyond the eighth are left out.
void ship_build(EndingCameraWork* w, i32 index) {
    w->ship_parts = 0;
    ModelData* model = ship_model_at(kEndingShipEntries[index]);
    if (!model) return;  // no ship file: the flight goes on without it
    const u32 n = std::min<u32>(model->object_count, kEndingShipParts);
    for (u32 i = 0; i < n; ++i) model_instance_build(&w->ship[i], model, i);
    w->ship_parts = u8(n);
}

void ship_draw(EndingCameraWork* w) {
    Matrix r{};
    rot_matrix_zyx(0, 0, 1024, &r);
    setup_object_play_lit(&r);
    for (i32 i = 0; i < w->ship_parts; ++i)
        if (w->ship[i].packets) model_draw(&w->ship[i]);
}

}  // namespace

void ship_palettes_load(i32 ship, i32 variant) {
    // Index 5 borrows the palette of ship 2, matching the model table, where both have entry
    // 10157.
    const i32 index = std::clamp(ship, 0, 5);
    // Row 0 is the ship's colour variant as the ship window loads it; the
    // rows below it darker by halves.
    const ShipPaletteRow base = ship_palette_row(index == 5 ? 2 : index, variant);
    for (i32 k = 0; k < kShipPaletteRows[index]; ++k) {
        u16 colours[16];
        for (i32 c = 0; c < 16; ++c) {
            const u16 v = base.colours[c];
            // Each channel is split off before the shift so that no bit slips into its neighbour:
            // 0x7FFF becomes 0x3DEF in row 1 and 0x1CE7 in row 2. Bit 15 is carried over
            // unchanged.
            const u16 r = u16((v & 31) >> k), g = u16((v >> 5 & 31) >> k), b = u16((v >> 10 & 31) >> k);
            colours[c] = u16((v & 0x8000) | r | g << 5 | b << 10);
        }
        const VramRect rect = {base.x, i16(base.y + k), 16, 1};
        load_vram_rect(&rect, colours, 0);
    }
}

// ---- The camera ----------------------------------------------------------------------

namespace {

// Shifts of 11, 14 and 3 bits: the / 2,048, / 16,384 and x 8 of ending_look_copy2.
inline constexpr CameraLookShifts kEndingLookShifts{11, 14, 3};

// Read through a cast to PointList, so the count must stay first, directly followed by the points,
// and must equal their number.
struct LoopPath {
    i32 count;
    LongVector points[14];
};
constexpr LoopPath kFlightPath = {14,
                                  {{-8704, 15074, 16384},
                                   {-8704, 15074, -7168},
                                   {-15075, -15075, 2560},
                                   {10049, -5803, 9216},
                                   {-8704, 15074, -7168},
                                   {-1024, -8192, -15360},
                                   {512, -4096, -15360},
                                   {0, -2048, -15360},
                                   {0, -4096, -15360},
                                   {0, -4096, -15360},
                                   {0, -4096, -15360},
                                   {0, -4096, -15360},
                                   {0, -4096, -15360},
                                   {0, -4096, -15360}}};

// The limit is tested before the step is added, so the speed settles just above it: 214 steps from
// frame 420 give 2,048 + 2,568 = 4,616.
inline constexpr i32 kSpeedStart = 2048, kSpeedMax = 4608, kSpeedStep = 12, kSpeedFrom = 420;
inline constexpr i32 kGridFrom = 540, kOverlayFrom = 900;
inline constexpr i32 kMusicTrack = 34;

// The screen transitions of the flight's end.
struct Flash {
    i32 frame, type, frames, layer;
};
constexpr Flash kFlashes[] = {{900, 3, 4, 1}, {910, 3, 2, 1}, {917, 3, 2, 1}, {980, 3, 4, 1}};

void clear_colour(u8 v) { g_clear_colour[0] = g_clear_colour[1] = g_clear_colour[2] = v; }

}  // namespace

void ending_look_copy2(const i32 points[6]) {
    camera_look_from_points(points, kEndingLookShifts);
    // Undoes the x 2,048 of ending_camera_point and divides by 32 more, rounding down: a
    // coordinate of -8,704 arrives as -272.
    for (u32 i = 0; i < 3; ++i) g_lattice_eye[i] = points[kEyeX + i] >> 16;
}

void ending_camera_point(i32 f, i32 out[3]) {
    LongVector v;
    bspline_point(19 * f, reinterpret_cast<const PointList*>(&kFlightPath), &v, 1);
    out[0] = v.x * 2048;
    out[1] = v.y * 2048;
    out[2] = v.z * 2048;
}

void ending_camera_setup(EndingCameraWork* w) {
    camera_lights_reset();
    const i32 index = player1_ship_index();
    ship_build(w, index);
    ship_palettes_load(index, g_players[0].colour);
    g_camera_state.eye_angles[0] = 32;
    g_picture_area = {-120, 120, 240};
    ending_fade_init(&w->fade);
    // The fade is stepped only by ending_camera_run, so its 120 frames begin at flight frame 0,
    // not during the lead-in.
    ending_fade_start_white_in(&w->fade, 120);
    ending_tile_grid_init(&w->grid);
    particle_overlay_init();
    particle_overlay_reset();
    w->speed = kSpeedStart;
    w->f = 0;
}

// Handles one flight frame; f rises by one per call, so each equality test on it fires once.
// Frames 0 to 1,199 are drawn, and the call at 1,200 only kills the lattice task, turns the clear
// colour white and reports the end.
i32 ending_camera_run(EndingCameraWork* w) {
    const i32 f = w->f;
    if (f == kGridFrom) ending_tile_grid_start(&w->grid);
    for (const Flash& flash : kFlashes)
        if (f == flash.frame) transition_start(flash.type, flash.frames, flash.layer);
    if (f >= kOverlayFrom && f < kEndingFlightFrames) particle_overlay_step();
    if (f >= kEndingFlightFrames) {
        task_kill(kTaskCallScene);
        clear_colour(255);
        return 1;
    }
    CameraState& cam = g_camera_state;
    // Moves before gaining speed, so frame 420 still advances by 2,048.
    cam.position[2] += w->speed;
    if (f >= kSpeedFrom && w->speed < kSpeedMax) w->speed += kSpeedStep;
    ending_camera_point(f, w->points);
    // The look-at point is the origin, where the ship is drawn, so the ship stays in view while
    // the camera circles.
    w->points[kLookX] = w->points[kLookY] = w->points[kLookZ] = 0;
    ending_look_copy2(w->points);
    camera_update();
    ship_draw(w);
    ending_fade_step(&w->fade);
    ending_tile_grid_step(&w->grid);
    ++w->f;
    return 0;
}

namespace {

// Serves both the normal end and a skip, through ending_screen_begin. Resetting ship_parts keeps a
// repeated call from freeing the models again. The work block itself is not freed here.
void camera_release(void* work) {
    auto* w = static_cast<EndingCameraWork*>(work);
    model_instances_free(w->ship, w->ship_parts);
    w->ship_parts = 0;
    // The lattice's task is gone with the ending's: its work is freed here.
    lattice_release_leftovers();
}

}  // namespace

void ending_camera_sequence() {
    clear_colour(255);
    auto* w = static_cast<EndingCameraWork*>(mem_alloc(sizeof(EndingCameraWork)));
    if (!w) return;
    // Must precede ending_screen_begin: from then on camera_release may be run on the block, and
    // it reads ship_parts.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    ending_screen_begin(w, camera_release);
    ending_camera_setup(w);
    bool first = true;
    // The first pass leaves t at -120, so 121 frames go by before t = 0. From there t and the
    // flight's f stay equal, and the loop breaks at 1,200 without another wait.
    for (w->t = kEndingCameraStart;;) {
        if (first) bgm_play(kMusicTrack);
        if (w->t == 0) {
            clear_colour(0);
            task_create(kTaskCallScene, fn_addr32(&ending_lattice_task), 0);
        }
        if (w->t == kEndingCameraSkipFrom) g_presentation_skip_enable = 1;
        if (w->t >= 0 && ending_camera_run(w)) break;
        task_wait(1);
        if (first)
            first = false;
        else
            ++w->t;
    }
    // Ends the registration before the block is released and freed, so a skip is not left with a
    // block that is already gone.
    ending_screen_end();
    camera_release(w);
    mem_free(w);
}
