/*
 * Runs the epilogue and the two final pictures, each a frame loop over one zeroed work block. In
 * the epilogue, epilogue_events starts effects at fixed clock values and epilogue_frame steps
 * them: a growing glow, pairs of pictures, a palette cross-fade behind moving backgrounds and at
 * last a tile mosaic with shuffled colours. The two palette effects save their colours from video
 * memory when they are set up and later write over the same place, so the init calls must come
 * before any step.
 */
#include "game/frontend/presentation/ending_epilogue.h"

#include <cstring>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/presentation/ending.h"
#include "game/frontend/presentation/noise_random.h"
#include "game/render/camera.h"
#include "game/render/palette.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/music.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/scene/background.h"

namespace {

inline constexpr i32 kFrontEntry = 4;

void clear_colour(u8 v) { g_clear_colour[0] = g_clear_colour[1] = g_clear_colour[2] = v; }

}  // namespace

// ---- The glow overlay ---------------------------------------------------------------

namespace {
inline constexpr i16 kGlowHalfWidth = 160, kGlowHalfHeight = 104;
}  // namespace

void glow_overlay_init(GlowOverlay* g) {
    std::memset(static_cast<void*>(g), 0, sizeof *g);
    // One set of packets per display buffer: the step rewrites only the set chosen by
    // g_ot_buffer_index. The quad is 320 by 208 around the origin.
    for (u32 b = 0; b < 2; ++b) {
        init_draw_mode_packet(&g->mode[b], 0, 0, kFadeAdditive);
        PacketG4& q = g->quad[b];
        init_gouraud_quad_packet(&q);
        q.xy0 = {-kGlowHalfWidth, -kGlowHalfHeight};
        q.xy1 = {kGlowHalfWidth, -kGlowHalfHeight};
        q.xy2 = {-kGlowHalfWidth, kGlowHalfHeight};
        q.xy3 = {kGlowHalfWidth, kGlowHalfHeight};
    }
}

void glow_overlay_start(GlowOverlay* g) {
    g->state = 1;
    g->grey[0] = g->grey[1] = 0;
}

void glow_overlay_step(GlowOverlay* g) {
    if (g->state == 0) return;
    // Tested before state 2 can be set below, so the second grey begins to rise one frame after
    // the first reaches kGlowSecondDelay. Both stop at 255.
    if (g->state == 2 && g->grey[1] < 255) ++g->grey[1];
    if (g->grey[0] < 255) ++g->grey[0];
    if (g->state == 1 && g->grey[0] == kGlowSecondDelay) g->state = 2;
    const u32 b = g_ot_buffer_index & 1;
    PacketG4& q = g->quad[b];
    const u32 first = grey(g->grey[0]), second = grey(g->grey[1]);
    // The first grey goes to the top-left and bottom-right corners, the second to the other two,
    // so the glow spreads along a diagonal before it evens out.
    set_word1(&q, kFadeQuadCode << 24 | first);
    set_rgb(&q.rgb1, second);
    set_rgb(&q.rgb2, second);
    set_rgb(&q.rgb3, first);
    ot_add_packet(&g_front_ot[kFrontEntry], &q);
    // Linked after the quad in the same entry and therefore drawn before it, which puts the
    // additive mode in force for the quad.
    ot_add_packet(&g_front_ot[kFrontEntry], &g->mode[b]);
}

// ---- The palette cross-fade ---------------------------------------------------------

namespace {
inline constexpr i16 kPaletteX = 768;

void backgrounds_stop() {
    // The backgrounds free their buffers as they end, two frames on.
    bg_layers_stop();
    bg_particle_cloud_stop();
}
}  // namespace

// Saves two neighbouring palette rows, the start and the goal of the fade. The first is also the
// row that palette_fade_step overwrites, so it has to be read before the fade runs.
void palette_fade_init(PaletteFade* p) {
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    for (i16 r = 0; r < 2; ++r) {
        const VramRect rect{kPaletteX, i16(kPaletteFadeRow + r), 256, 1};
        copy_vram_to_memory(&rect, p->saved[r]);
    }
    camera_lights_reset();
}

void palette_fade_start(PaletteFade* p) {
    bg_layers_start_a(0);
    bg_particle_cloud_start(0);
    for (i32 i = 0; i < 3; ++i) g_camera_state.angles[i] = kPaletteFadeAngles[i];
    camera_update();
    p->frame = 0;
    p->state = 1;
}

void palette_fade_step(PaletteFade* p) {
    if (p->state != 1) return;
    if (p->frame < kPaletteFadeFrames) {
        // The weight is 4096-based: 0 on the first frame gives the saved first row, and halfway
        // through it is 2048, an even mix. It stays below 4096.
        const i16 w = i16(p->frame * 4096 / kPaletteFadeFrames);
        for (i32 i = 0; i < 256; ++i) p->row[i] = color15_lerp(p->saved[0][i], p->saved[1][i], w);
        load_clut256(p->row, kPaletteX, kPaletteFadeRow);
        ++p->frame;
        return;
    }
    backgrounds_stop();
    // State 2 records that the fade ran to its end and has already asked the backgrounds to stop.
    p->state = 2;
}

// Can be called whether the fade is running or finished. The task kill is limited to state 2,
// because in state 1 the backgrounds have only now been told to stop and still need their frames
// to free their buffers.
void palette_fade_stop(PaletteFade* p) {
    backgrounds_stop();
    // Whatever else still runs under the backgrounds' id ends here.
    if (p->state == 2) task_kill(kTaskCallScene);
    p->state = 0;
}

// ---- The tile mosaic ---------------------------------------------------------------

namespace {

inline constexpr i16 kMosaicX = 800, kMosaicY = 308;
inline constexpr i32 kMosaicTileSize = 64;

// The tiles: top-left placed, full brightness, no scripts.
constexpr EndingSpriteRow kMosaicRow = {kSpriteTopLeft, 128, 255, kEndingMosaicImage, 0, 256, {}, {}};

}  // namespace

u32 g_mosaic_random_state;

i32 mosaic_random() { return noise_random_next(&g_mosaic_random_state); }

// Writes a random permutation of the 16 saved colours: each one is used exactly once, so the
// mosaic changes which pixels have which colour but not the set of colours.
void tile_mosaic_shuffle(const u16 saved[16], u16 out[16]) {
    bool taken[16] = {};
    for (i32 e = 0; e < 16; ++e) {
        i32 chosen = -1;
        for (i32 k = 0; k < kMosaicTries && chosen < 0; ++k) {
            // Needs a random value of 0 to 32767, which the shift turns into an index of 0 to 15.
            const i32 c = mosaic_random() >> 11;
            if (!taken[c]) chosen = c;
        }
        // If every try hit a taken colour, the lowest free one is used. This ends in range, as at
        // most 15 are taken when a slot is being filled.
        for (i32 c = 0; chosen < 0; ++c)
            if (!taken[c]) chosen = c;
        taken[chosen] = true;
        out[e] = saved[chosen];
    }
}

void tile_mosaic_init(TileMosaic* m) {
    std::memset(static_cast<void*>(m), 0, sizeof *m);
    for (i32 k = 0; k < kMosaicTiles; ++k) {
        EndingSprite& s = m->tiles[k];
        ending_sprite_init_from(&s, &kMosaicRow, g_ending_images_b);
        // Tiles are laid out row by row from the top-left corner at (-160, -120), the origin being
        // the centre of the screen; the second row starts at y = -56.
        s.x = i16(kMosaicTileSize * (k % kMosaicColumns) - 160);
        s.y = i16(kMosaicTileSize * (k / kMosaicColumns) - 120);
        // Marked as shown from the start, but nothing is drawn until tile_mosaic_on, because the
        // step returns early before that.
        ending_sprite_show(&s);
    }
    const VramRect rect{kMosaicX, kMosaicY, 16, 1};
    copy_vram_to_memory(&rect, m->saved);
}

void tile_mosaic_on(TileMosaic* m) {
    m->on = 1;
    se_play(23, 1);
}

void tile_mosaic_off(TileMosaic* m) { m->on = 0; }

void tile_mosaic_step(TileMosaic* m) {
    if (!m->on) return;
    // Shuffles the saved colours afresh on every frame and loads them over the palette in video
    // memory, so the tiles flicker without any change to their image.
    tile_mosaic_shuffle(m->saved, m->loading);
    load_clut16(m->loading, kMosaicX, kMosaicY);
    for (EndingSprite& s : m->tiles) ending_sprite_step(&s);
}

// ---- The epilogue ------------------------------------------------------------------

namespace {

// The work's sprites: table B rows 8, 9 (the final pictures, not shown
// here), then the three pairs.
constexpr u8 kEpilogueRows[kEpilogueSprites] = {8, 9, 0, 1, 2, 3, 4, 5};
struct PairShow {
    i32 t;
    i32 sprite;  // the pair's first sprite in the work
};
// The pairs appear in reverse order of the work: sprites 6 and 7 first, then 4 and 5, then 2 and
// 3.
constexpr PairShow kPairShows[] = {{60, 6}, {150, 4}, {240, 2}};
inline constexpr i32 kGlowFrom = -20, kLetterboxFrom = 60, kFadeFrom = 330, kMosaicFrom = 450;

void epilogue_events(EpilogueWork* w) {
    const i32 t = w->t;
    // Until this point the white clear colour and the held white fade cover the start; now the
    // clear colour turns black and the fade begins to lift. The first glow grey is 1 on this frame
    // and reaches 255 at t = 234.
    if (t == kGlowFrom) {
        clear_colour(0);
        ending_fade_from_white(&w->fade);
        glow_overlay_start(&w->glow);
    }
    if (t == kLetterboxFrom) letterbox_fix(&w->letterbox);
    for (const PairShow& p : kPairShows) {
        if (t != p.t) continue;
        ending_sprite_show(&w->sprites[p.sprite]);
        ending_sprite_show(&w->sprites[p.sprite + 1]);
    }
    if (t == kFadeFrom) palette_fade_start(&w->palette);
    // The fade has had 120 frames since t = 330. It is stopped in the same frame that the mosaic
    // takes over the screen.
    if (t == kMosaicFrom) {
        palette_fade_stop(&w->palette);
        tile_mosaic_on(&w->mosaic);
    }
}

// Later links draw first: the mosaic, over the whole screen, lies on top;
// the pictures lie under the letterbox, the fade panel and the glow, which
// by t = 285 has turned the picture area white.
void epilogue_frame(EpilogueWork* w) {
    tile_mosaic_step(&w->mosaic);
    letterbox_step(&w->letterbox);
    ending_fade_step(&w->fade);
    glow_overlay_step(&w->glow);
    palette_fade_step(&w->palette);
    for (EndingSprite& s : w->sprites) ending_sprite_step(&s);
}

}  // namespace

void ending_epilogue() {
    clear_colour(255);
    auto* w = static_cast<EpilogueWork*>(mem_alloc(sizeof(EpilogueWork)));
    if (!w) return;
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    ending_screen_begin(w, nullptr);
    letterbox_init(&w->letterbox);
    ending_fade_init(&w->fade);
    ending_fade_hold(&w->fade);  // opaque white
    glow_overlay_init(&w->glow);
    for (i32 k = 0; k < kEpilogueSprites; ++k) ending_sprite_init_b(&w->sprites[k], kEpilogueRows[k]);
    // These two inits read palettes back from video memory, so the ending's palettes must have
    // been loaded before the epilogue starts.
    palette_fade_init(&w->palette);
    tile_mosaic_init(&w->mosaic);
    for (w->t = kEpilogueStart; w->t != kEpilogueEnd; ++w->t) {
        epilogue_events(w);
        epilogue_frame(w);
        task_wait(1);
    }
    tile_mosaic_off(&w->mosaic);
    // The epilogue starts no music of its own; this ends whatever track is still playing.
    bgm_stop();
    ending_screen_end();
    mem_free(w);
}

// ---- The final pictures ---------------------------------------------------------------

void ending_final_pictures() {
    auto* w = static_cast<FinalPicturesWork*>(mem_alloc(sizeof(FinalPicturesWork)));
    if (!w) return;
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    ending_screen_begin(w, nullptr);
    ending_sprite_init_b(&w->pictures[0], 8);
    ending_sprite_init_b(&w->pictures[1], 9);
    ending_fade_init(&w->fade);
    // Each fade-out ends where the next step begins: 410 + 50 = 460, when the pictures are
    // swapped, and 720 + 90 = 810 for the second.
    for (w->t = 0; w->t != kFinalPicturesFrames; ++w->t) {
        switch (w->t) {
        case 0:
            ending_sprite_show(&w->pictures[0]);
            ending_fade_start_in(&w->fade, 50);
            break;
        case 410:
            ending_fade_start_out(&w->fade, 50);
            break;
        case 460:
            ending_sprite_hide(&w->pictures[0]);
            ending_sprite_show(&w->pictures[1]);
            ending_fade_start_in(&w->fade, 20);
            break;
        case 720:
            ending_fade_start_out(&w->fade, 90);
            break;
        default:
            break;
        }
        // The events of a frame come before its steps, so a fade begun at 460 moves on that same
        // frame, together with the newly shown picture.
        ending_fade_step(&w->fade);
        for (EndingSprite& s : w->pictures) ending_sprite_step(&s);
        task_wait(1);
    }
    ending_screen_end();
    mem_free(w);
}
