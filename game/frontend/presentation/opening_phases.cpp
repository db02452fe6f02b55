// The eighteen phases of the opening film (the counter phase is in
// opening.cpp). Frames count from 1 in each phase; a run state past its
// phase's length releases what it holds and ends the phase.
#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/presentation/opening_camera.h"
#include "game/frontend/presentation/opening_phases.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/scene/particle_overlay.h"
#include "game/scene/scene_player.h"

namespace {

inline constexpr i32 kOverlayEntry = 4;

// Frame count of the running state; false once the phase's length is past.
bool next_frame(OpeningPhase* p, i32 length) { return ++p->frame <= length; }

// Run functions return 0 whether or not the phase goes on, so the null state is what marks it as
// over.
i32 end_phase(OpeningPhase* p) {
    p->state = nullptr;
    return 0;
}

template <typename Record>
Record* as(OpeningPhase* p) {
    // The cast moves no pointer, so it holds only for records that begin with their OpeningPhase.
    return reinterpret_cast<Record*>(p);
}

void sprites_init(OpeningSprite* s, const OpeningSpriteDescriptor* d, u32 n) {
    for (u32 i = 0; i < n; ++i) opening_sprite_init(&s[i], &d[i], g_opening_images);
}

// Steps the sprites in the order given.
void sprites_step(OpeningSprite* s, std::initializer_list<u32> order) {
    // The order is part of the picture: the intro and the title step their lettering before the
    // plate or backdrop behind it.
    for (u32 i : order) opening_sprite_step(&s[i]);
}

// Buffer 1 of the sprite shows the other colour table.
void alternate_clut(OpeningSprite& s, u32 image, u16 clut) {
    // Buffer 0 keeps the table from the image row, so the picture changes tables each time the
    // display buffers swap. Both setups call this after sprites_init.
    sprite_pair_set_image(&s.pair, &g_opening_images[image], 1, clut);
}

void pictures_load(u32 first, u32 n) {
    for (u32 i = 0; i < n; ++i) opening_picture_load(first + i);
}

// ---- Models ---------------------------------------------------------------------

// Builds every object of the model (at most kModelParts) and puts the set on
// record, so that a killed film can free it.
void models_build(ModelSet& m, i32 entry) {
    // The set is emptied first, so when ship_model_at returns null the count stays 0; drawing and
    // release then do nothing and the phase runs without its ship.
    m.count = 0;
    for (ModelInstance& part : m.parts) part = ModelInstance{};
    ModelData* model = ship_model_at(entry);
    if (model) {
        // A model of more parts than the set holds draws its first ones.
        const u32 n = std::min<u32>(model->object_count, kModelParts);
        for (u32 i = 0; i < n; ++i) model_instance_build(&m.parts[i], model, i);
        m.count = u8(n);
    }
    g_opening.models = m.parts;
    g_opening.model_count = m.count;
}

void models_release(ModelSet& m) {
    // The parts are queued for a later free instead of being freed here. Zeroing the count and the
    // record in g_opening afterwards keeps the same parts from being queued a second time.
    if (m.count) deferred_free_queue(m.parts, kDeferredModels, m.count);
    m.count = 0;
    g_opening.models = nullptr;
    g_opening.model_count = 0;
}

void models_draw(ModelSet& m, u16 angle, bool relight) {
    Matrix r{};
    // Phase angles carry four fraction bits: 65536 is a full turn of 4096, so u16 wrap-around is
    // seamless. The model phase starts at 57344 >> 4 = 3584, and its 145 per frame is about 9
    // units.
    rot_matrix_zxy(angle >> 4, 0, 0, &r);
    setup_object_play_lit(&r);
    for (u32 i = 0; i < m.count; ++i) {
        if (!m.parts[i].packets) continue;
        if (relight) m.parts[i].refresh_flags |= 0x80;
        model_draw(&m.parts[i]);
    }
}

// Drawn at (0, y, 0) >> 5 in the corridor's lights (its first two parts).
void models_draw_in_scene(ModelSet& m, i32 y) {
    // 4096 is 1.0, so the matrix is the identity. The height keeps five fraction bits: -327680
    // becomes -10240.
    const Matrix place{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, y >> 5, 0}};
    const i32 n = std::min<i32>(m.count, 2);
    // One part without packets drops the whole ship here, because the parts are handed over as one
    // array; models_draw skips just the part concerned.
    for (i32 i = 0; i < n; ++i)
        if (!m.parts[i].packets) return;
    if (n > 0) scene_models_draw_lit(&place, m.parts, n, 0);
}

// ---- The camera -------------------------------------------------------------------

struct Spline {
    // The index of the last point, not the number of points: 7 goes with eight points, 5 with six.
    // bspline_point reads the struct as a PointList, so count and points must keep this layout.
    i32 count;
    LongVector points[8];
};

constexpr Spline kApproachPath = {7,
                                  {{-2624, 10816, 165984},
                                   {-2624, 10816, 125024},
                                   {-2624, 10816, 100448},
                                   {9616, 8256, 3088},
                                   {-2640, 5648, -2368},
                                   {-256, 1024, 512},
                                   {-64, 256, 128},
                                   {-64, 256, 128}}};
constexpr Spline kFinalPaths[kFinalSegments] = {
    {5, {{-2624, 10816, 100448}, {9616, 8256, 3088}, {-2640, 5648, -2368}, {-256, 1024, 512}, {-64, 256, 128}, {-64, 256, 128}}},
    {5, {{1024, 1408, 256}, {1024, 1408, 256}, {1024, 1280, -640}, {640, 1152, -768}, {640, 1152, -768}, {640, 1152, -768}}},
    {5, {{256, 128, 1024}, {256, 128, 1024}, {384, 0, 1024}, {256, -256, 1024}, {256, 0, 1024}, {256, 0, 1024}}},
    {5, {{-832, -961, 1344}, {-832, -961, 1344}, {-576, -1217, 704}, {-704, -2369, 320}, {-704, -2369, 320}, {-704, -2369, 320}}},
};

// The camera point (words 0..2) at t on the path, x 16.
void path_point(i32* points, const Spline& path, i32 t) {
    LongVector v;
    bspline_point(t, reinterpret_cast<const PointList*>(&path), &v, 0);
    // The shift is done on u32 because left-shifting a negative signed value was undefined before
    // C++20; -2624 becomes -41984. Words 3 to 5, the look-at point from set_points, stay
    // untouched.
    points[0] = i32(u32(v.x) << 4);
    points[1] = i32(u32(v.y) << 4);
    points[2] = i32(u32(v.z) << 4);
}

void set_points(i32* points, i32 px, i32 py, i32 pz, i32 lx = 0, i32 ly = 0, i32 lz = 0) {
    const i32 v[6] = {px, py, pz, lx, ly, lz};
    std::copy(v, v + 6, points);
}

void lattice_start(TaskEntry* body) {
    task_create(kTaskCallScene, fn_addr32(body), 0);
    g_opening.lattice = 1;
}

void lattice_end() {
    // Raises a stop flag and does not delete the task, then takes back the mark that lattice_start
    // left in g_opening.
    g_lattice_stop = 1;
    g_opening.lattice = 0;
}

}  // namespace

// The ship model at an entry of com/delpl.bin, when a set (the attract
// set, the first ending's) loaded it whole.
ModelData* ship_model_at(i32 entry) {
    if (!g_resource_files[kShipModelFile].data) return nullptr;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kShipModelFile, entry));
    u32 bytes = 0;
    // The entry's address must lie inside the ship file itself. The same call fills in bytes,
    // which bounds the validity check below.
    if (!model || resource_file_holding(model, &bytes) != kShipModelFile) return nullptr;
    // An earlier phase's build has relocated it already.
    if (model->relocated == kModelRelocated) return model;
    return model_data_valid(model, bytes) ? model : nullptr;
}

// Start, end and frame count, row for row with kFinalPaths. The frames add up to 90 + 30 + 30 + 60
// = 210, the length of the final phase, so a change here needs one there.
const CameraSegment g_final_segments[kFinalSegments] = {
    {6144, 12287, 90}, {4096, 8192, 30}, {4096, 6144, 30}, {4096, 12287, 60}};

// ---- 1: the logo ---------------------------------------------------------------------

i32 opening_logo_setup(OpeningPhase* p) {
    sprites_init(as<LogoPhase>(p)->sprites, g_logo_descriptors, 2);
    p->frame = 0;
    p->state = &opening_logo_run;
    return 1;
}

i32 opening_logo_run(OpeningPhase* p) {
    // The count is raised before the test: calls 1 to 60 draw, and the 61st ends the phase without
    // drawing.
    if (!next_frame(p, 60)) return end_phase(p);
    sprites_step(as<LogoPhase>(p)->sprites, {0, 1});
    return 0;
}

// ---- 2: the intro -------------------------------------------------------------------

i32 opening_intro_setup(OpeningPhase* p) {
    OpeningSprite* s = as<IntroPhase>(p)->sprites;
    sprites_init(s, g_intro_descriptors, 4);
    // By the layout y << 6 | x >> 4 this is the table at (960, 264). The plate alternates between
    // it and its own table.
    alternate_clut(s[0], 42, 0x423C);
    alternate_clut(s[1], 43, 0x423C);
    p->frame = 0;
    p->state = &opening_intro_run;
    return 1;
}

i32 opening_intro_run(OpeningPhase* p) {
    if (!next_frame(p, 150)) return end_phase(p);
    sprites_step(as<IntroPhase>(p)->sprites, {2, 3, 0, 1});
    return 0;
}

// ---- 3: the noise -------------------------------------------------------------------

i32 opening_noise_setup(OpeningPhase* p) {
    NoisePhase* n = as<NoisePhase>(p);
    sprites_init(n->sprites, g_noise_descriptors, 4);
    noise_dots_init(&n->noise, 2000, -160, -120, 320, 240);
    p->frame = 0;
    p->state = &opening_noise_run;
    return 1;
}

i32 opening_noise_run(OpeningPhase* p) {
    NoisePhase* n = as<NoisePhase>(p);
    if (!next_frame(p, 30)) {
        // The dots are a separate block that outlives the sprites' record unless it is queued
        // here. It can be null, and clearing the pointer keeps it from being queued twice.
        if (n->noise.dots) deferred_free_queue(n->noise.dots.get(), kDeferredBlock, 0);
        n->noise.dots = nullptr;
        return end_phase(p);
    }
    sprites_step(n->sprites, {0, 1});
    noise_dots_draw(&n->noise);
    sprites_step(n->sprites, {2, 3});
    return 0;
}

// ---- 5: the approach ------------------------------------------------------------------

i32 opening_approach_setup(OpeningPhase* p) {
    ApproachPhase* a = as<ApproachPhase>(p);
    pictures_load(kPicApproach, 1);
    pictures_load(kPicCellSet1, 9);
    opening_sprite_init(&a->sprite, &g_approach_descriptor, g_opening_images);
    models_build(a->model, g_ship_model_entries[0]);
    camera_lights_reset();
    g_light_mode = 1;
    // A fixed starting view for the scene setup; the run function replaces P from the spline on
    // its first frame, while L stays at the origin.
    set_points(a->points, 4096, 4096, 32768);
    opening_camera_look(a->points);
    camera_update();
    scene_player_setup();
    fade_panel_init(&a->fade);
    fade_panel_start_in(&a->fade, 10);
    particle_overlay_reset();
    a->model_y = -327680;
    p->frame = 0;
    p->state = &opening_approach_run;
    return 1;
}

i32 opening_approach_run(OpeningPhase* p) {
    ApproachPhase* a = as<ApproachPhase>(p);
    if (!next_frame(p, 240)) {
        models_release(a->model);
        return end_phase(p);
    }
    // 4096 is one span of the spline. The phase goes from t = 4096 in frame 1 to 4096 + 64 * 239 =
    // 19392 in frame 240, about 4.7 spans.
    path_point(a->points, kApproachPath, 4096 + 64 * (p->frame - 1));
    opening_camera_look(a->points);
    camera_update();
    scene_player_frame();
    if (p->frame >= 100) {
        // Each frame covers a thirtieth of the way left: the first step is (4096 + 327680) / 30 =
        // 11059. Division rounds toward zero, so the ship slows down, cannot overshoot and halts
        // once less than 30 remains.
        a->model_y += (4096 - a->model_y) / 30;
        models_draw_in_scene(a->model, a->model_y);
    }
    fade_panel_step(&a->fade);
    opening_sprite_step(&a->sprite);
    return 0;
}

// ---- 7 and 11: a ship under the lattice ---------------------------------------------------

i32 opening_model_setup(OpeningPhase* p) {
    ModelPhase* m = as<ModelPhase>(p);
    // The mask keeps the index inside the two-row descriptor table.
    const u32 v = p->variant & 1;
    // Variant 0 loads nothing, so its pictures must still be in video memory from an earlier
    // phase; the approach loads a cell set.
    if (v == 1) {
        pictures_load(kPicExtraA, 2);
        pictures_load(kPicCellSet3, 9);
    }
    sprites_init(m->sprites, g_model_descriptors[v], 3);
    models_build(m->model, g_ship_model_entries[v]);
    lattice_start(&lattice_task_green);
    camera_lights_reset();
    set_points(m->points, 0, -8192, 14336);
    m->angle = 57344;
    p->frame = 0;
    p->state = &opening_model_run;
    return 1;
}

i32 opening_model_run(OpeningPhase* p) {
    ModelPhase* m = as<ModelPhase>(p);
    if (!next_frame(p, 225)) {
        lattice_end();
        models_release(m->model);
        return end_phase(p);
    }
    CameraState& cam = g_camera_state;
    opening_camera_look(m->points);
    // These changes belong between the look, which sets the eye offset anew from the same points,
    // and camera_update, which the look's declaration asks for afterwards. The u16 cast lets the
    // angle wrap below zero.
    cam.position[2] -= 1024;
    cam.angles[2] = u16(cam.angles[2] - 5);
    camera_update();
    m->angle = u16(m->angle + 145);
    models_draw(m->model, m->angle, false);
    sprites_step(m->sprites, {0, 1, 2});
    return 0;
}

// ---- 9: the fly-by --------------------------------------------------------------------

i32 opening_flyby_setup(OpeningPhase* p) {
    FlybyPhase* f = as<FlybyPhase>(p);
    pictures_load(kPicFlyby, 1);
    sprites_init(f->sprites, g_flyby_descriptors, 4);
    camera_lights_reset();
    set_points(f->points, 0, -8192, 14336);
    p->frame = 0;
    p->state = &opening_flyby_run;
    return 1;
}

i32 opening_flyby_run(OpeningPhase* p) {
    FlybyPhase* f = as<FlybyPhase>(p);
    if (!next_frame(p, 120)) return end_phase(p);
    CameraState& cam = g_camera_state;
    opening_camera_look(f->points);
    cam.position[2] += 1024;
    cam.angles[2] = 512;
    camera_update();
    sprites_step(f->sprites, {2, 3, 0, 1});
    return 0;
}

// ---- 13: red -----------------------------------------------------------------------

i32 opening_red_setup(OpeningPhase* p) {
    RedPhase* r = as<RedPhase>(p);
    pictures_load(kPicRed, 1);
    sprites_init(r->sprites, g_red_descriptors, 3);
    // There is one quad per display buffer, so colours can be rewritten for the new frame while
    // the other buffer's packet is still in use. Corners go left to right, top row first, as the
    // GPU expects of a quad.
    for (PacketG4& q : r->quad) {
        init_gouraud_quad_packet(&q);
        q.xy0 = {-160, -120};
        q.xy1 = {160, -120};
        q.xy2 = {-160, 120};
        q.xy3 = {160, 120};
    }
    p->frame = 0;
    p->state = &opening_red_run;
    return 1;
}

i32 opening_red_run(OpeningPhase* p) {
    RedPhase* r = as<RedPhase>(p);
    if (!next_frame(p, 135)) return end_phase(p);
    sprites_step(r->sprites, {2, 0, 1});
    if (p->frame >= 60) {
        // Frame 60 gives 19, frame 69 gives 190, and the cap holds it there. Red is the low byte
        // of the colour word, so the value serves as the whole colour.
        const u32 red = u32(std::min(19 * (p->frame - 59), 190));
        PacketG4& q = r->quad[g_ot_buffer_index & 1];
        // The first colour shares its word with the command byte, so 0x38, a shaded four-corner
        // polygon, has to be written again with it.
        set_word1(&q, 0x38u << 24 | red);
        set_rgb(&q.rgb1, red);
        set_rgb(&q.rgb2, red);
        set_rgb(&q.rgb3, red);
        ot_add_packet(&g_front_ot[kOverlayEntry], &q);
    }
    return 0;
}

// ---- 14: the title ---------------------------------------------------------------------

namespace {
constexpr VramRect kRow257 = {768, 257, 256, 1};
constexpr VramRect kRow270 = {768, 270, 256, 1};
constexpr u16 kRow270Clut = 0x43B0;
}  // namespace

i32 opening_title_setup(OpeningPhase* p) {
    TitlePhase* t = as<TitlePhase>(p);
    pictures_load(kPicBackdrop, 2);
    sprites_init(t->sprites, g_title_descriptors, 4);
    // 0x43B0 is 270 << 6 | 768 >> 4, the start of kRow270. Since the backdrop alternates between
    // rows 257 and 270, the palette fade has to work on both.
    alternate_clut(t->sprites[2], 48, kRow270Clut);
    alternate_clut(t->sprites[3], 49, kRow270Clut);
    opening_tile_grid_init(&t->grid);
    // Negative values are delays in steps: band 0 starts on the first call, band 1 on the fourth,
    // each later one three calls after.
    static constexpr i16 kBandStart[6] = {-1, -4, -7, -10, -13, -16};
    std::copy(kBandStart, kBandStart + 6, t->bands);
    t->low = 0;
    // Read back after pictures_load, so the fade starts from the tables in place once the backdrop
    // is loaded. The first 32 colours are kept apart because the lerp needs their unchanged
    // starting values.
    copy_vram_to_memory(&kRow257, t->row257);
    copy_vram_to_memory(&kRow270, t->row270);
    std::copy(t->row257, t->row257 + 32, t->low257);
    std::copy(t->row270, t->row270 + 32, t->low270);
    p->frame = 0;
    p->state = &opening_title_run;
    return 1;
}

namespace {

void title_palette_step(TitlePhase* t, const u16 (*saved)[kPaletteRowColours]) {
    for (i32 k = 0; k < 6; ++k) {
        // A band that reaches 0 in this call falls through and is drawn at weight 0. It then rises
        // to 60, weight 4096, and stays there; the sixth band starts on call 16 and is full on
        // call 76.
        if (t->bands[k] < 0) {
            ++t->bands[k];
            if (t->bands[k] < 0) continue;
        } else if (t->bands[k] < 60) {
            ++t->bands[k];
        }
        opening_palette_band(t->row257, t->row270, saved, k + 1, t->bands[k] * 4096 / 60);
    }
    // The counter rises once for each row, so it is full after 40 calls and row 270 runs one step
    // ahead. The first call gives 4096 / 80 = 51 for row 257 and 8192 / 80 = 102 for row 270.
    t->low = i16(std::min(t->low + 1, 80));
    for (u32 i = 0; i < 32; ++i) t->row257[i] = color15_lerp(t->low257[i], saved[kSaved273][i], i16(t->low * 4096 / 80));
    t->low = i16(std::min(t->low + 1, 80));
    for (u32 i = 0; i < 32; ++i) t->row270[i] = color15_lerp(t->low270[i], saved[kSaved274][i], i16(t->low * 4096 / 80));
    load_vram_rect(&kRow257, t->row257, 1);
    load_vram_rect(&kRow270, t->row270, 1);
}

}  // namespace

i32 opening_title_run(OpeningPhase* p) {
    TitlePhase* t = as<TitlePhase>(p);
    if (!next_frame(p, 180)) return end_phase(p);
    auto* w = reinterpret_cast<OpeningWork*>(g_opening.work.get());
    // The target colours lie in the film's work block, so without it the palette is left as it is.
    // Starting at frame 11 leaves the loaded tables unchanged for ten frames.
    if (p->frame >= 11 && w) title_palette_step(t, w->saved);
    if (p->frame == 60) opening_tile_grid_start(&t->grid);
    if (p->frame == 120) se_play(21, 5);
    sprites_step(t->sprites, {0, 1});
    if (p->frame < 150) opening_tile_grid_step(&t->grid);
    sprites_step(t->sprites, {2, 3});
    return 0;
}

// ---- 15: the dive ---------------------------------------------------------------------

i32 opening_dive_setup(OpeningPhase* p) {
    DivePhase* d = as<DivePhase>(p);
    pictures_load(kPicCellSet2, 8);
    models_build(d->model, g_ship_model_entries[2]);
    lattice_start(&lattice_task_dim);
    camera_lights_reset();
    set_points(d->points, 0, -14336, 10240, 0, 0, -2048);
    fade_panel_init(&d->fade);
    fade_panel_start_in(&d->fade, 16);
    d->angle = 24576;
    p->frame = 0;
    p->state = &opening_dive_run;
    return 1;
}

i32 opening_dive_run(OpeningPhase* p) {
    DivePhase* d = as<DivePhase>(p);
    if (!next_frame(p, 30)) {
        lattice_end();
        models_release(d->model);
        return end_phase(p);
    }
    static constexpr i16 kDirection[3] = {0, 4096, -4096};
    static constexpr i16 kColour[3] = {1638, 1638, 1638};
    CameraState& cam = g_camera_state;
    opening_camera_look(d->points);
    // Light direction and colour are set every frame, and the true passed to models_draw flags
    // each part for refresh.
    set_light_direction_play(kDirection, 1638, 0);
    set_light_colour_n(kColour, 0);
    cam.position[2] -= 256;
    cam.angles[2] = 256;
    camera_update();
    d->angle = u16(d->angle + 30);
    models_draw(d->model, d->angle, true);
    // Started at frame 20 for 10 frames, the fade-out fills the rest of the 30-frame phase.
    if (p->frame == 20) fade_panel_start_out(&d->fade, 10);
    fade_panel_step(&d->fade);
    return 0;
}

// ---- 16: the flash --------------------------------------------------------------------

i32 opening_flash_setup(OpeningPhase* p) {
    sprites_init(as<FlashPhase>(p)->sprites, g_flash_descriptors, 4);
    p->frame = 0;
    p->state = &opening_flash_run;
    return 1;
}

i32 opening_flash_run(OpeningPhase* p) {
    if (!next_frame(p, 45)) return end_phase(p);
    if (p->frame == 2) se_play(21, 0);
    sprites_step(as<FlashPhase>(p)->sprites, {2, 3, 0, 1});
    return 0;
}

// ---- 18: the final approach --------------------------------------------------------------

i32 opening_final_setup(OpeningPhase* p) {
    FinalPhase* f = as<FinalPhase>(p);
    // The model and dive phases have loaded other cell sets since the approach, so the first set
    // is loaded again for ship entry 0.
    pictures_load(kPicCellSet1, 9);
    models_build(f->model, g_ship_model_entries[0]);
    f->model_y = -196608;
    camera_lights_reset();
    set_points(f->points, 4096, 4096, 32768);
    opening_camera_look(f->points);
    camera_update();
    scene_player_setup();
    fade_panel_init(&f->fade);
    f->segment = -1;
    f->segment_frame = 0;
    f->t = f->step = 0;
    p->frame = 0;
    p->state = &opening_final_run;
    return 1;
}

i32 opening_final_run(OpeningPhase* p) {
    FinalPhase* f = as<FinalPhase>(p);
    if (!next_frame(p, 210)) {
        // The white fade starts at 150 and takes 60 frames, ending with the phase; a white clear
        // colour keeps the screen white once the panel is no longer stepped.
        std::memset(g_clear_colour, 255, 3);
        models_release(f->model);
        return end_phase(p);
    }
    // The next segment starts in the frame after the last one of its
    // predecessor; after the fourth the point stays.
    if (f->segment < i16(kFinalSegments) &&
        (f->segment < 0 || f->segment_frame >= g_final_segments[f->segment].frames)) {
        ++f->segment;
        if (f->segment < i16(kFinalSegments)) {
            const CameraSegment& s = g_final_segments[f->segment];
            f->t = s.start;
            // Whole steps fall a little short of the end: 6143 / 90 is 68, so the first segment
            // stops at 6144 + 90 * 68 = 12264 instead of 12287.
            f->step = (s.end - s.start) / s.frames;
            f->segment_frame = 0;
        }
    }
    if (f->segment < i16(kFinalSegments)) {
        // Advanced before sampling, so the start value itself is not shown; the first frame uses
        // 6144 + 68 = 6212.
        f->t += f->step;
        ++f->segment_frame;
        path_point(f->points, kFinalPaths[f->segment], f->t);
    }
    opening_camera_look(f->points);
    camera_update();
    scene_player_advance();
    if (p->frame == 150) fade_panel_start_white(&f->fade, 60);
    // Takes off a tenth each frame, first -196608 / 10 = -19660, so the ship eases toward 0 and
    // stops moving when fewer than 10 units are left.
    f->model_y -= f->model_y / 10;
    models_draw_in_scene(f->model, f->model_y);
    fade_panel_step(&f->fade);
    return 0;
}
