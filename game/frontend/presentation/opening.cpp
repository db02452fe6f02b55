/*
 * Plays the opening film as a run of phases and supplies parts for them: the deferred-release
 * queue, the percentage counter, television noise, palette bands and the title's tile grid.
 * opening_sequence allocates one work area, lays each record of g_opening_phases over it and runs
 * that phase once a frame until its state pointer is cleared. The counter is such a phase, with a
 * set-up state that hands over to a run state. g_opening records what is held, so that
 * opening_release_leftovers can free it after an interrupted film.
 */
#include "game/frontend/presentation/opening.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/presentation.h"
#include "game/frontend/presentation/lzss_picture.h"
#include "game/frontend/presentation/noise_random.h"
#include "game/frontend/presentation/opening_camera.h"
#include "game/frontend/presentation/opening_phases.h"
#include "game/render/palette.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/music.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"
#include "game/scene/particle_overlay.h"

OpeningHoldings g_opening;

// ---- The deferred-release queue ---------------------------------------------------

DeferredFree g_deferred_free[kDeferredSlots];

namespace {

void release(DeferredFree& s) {
    if (s.kind == kDeferredBlock)
        mem_free(from32<void>(s.pointer));
    else if (s.kind == kDeferredModels)
        model_instances_free(from32<ModelInstance>(s.pointer), s.count);
    // Clearing the record also sets its kind to 0, which marks the slot as free again.
    s = {};
}

}  // namespace

// Forgets the entries without freeing them, so it has to come after a flush; opening_sequence gets
// one from opening_release_leftovers.
void deferred_free_clear() { std::fill(std::begin(g_deferred_free), std::end(g_deferred_free), DeferredFree{}); }

void deferred_free_queue(void* pointer, u8 kind, u8 count) {
    for (DeferredFree& s : g_deferred_free) {
        if (s.kind != kDeferredFree) continue;
        s.kind = kind;
        s.frames_left = kDeferredFrames;
        s.count = count;
        s.pointer = addr32(pointer);
        return;
    }
}

// For an entry queued by a phase, the step in that same frame already counts: 3 becomes 2 at once,
// and the release comes at the third step.
void deferred_free_step() {
    for (DeferredFree& s : g_deferred_free)
        if (s.kind != kDeferredFree && --s.frames_left == 0) release(s);
}

void deferred_free_flush() {
    for (DeferredFree& s : g_deferred_free)
        if (s.kind != kDeferredFree) release(s);
}

// ---- Phases ---------------------------------------------------------------------

bool opening_phase_frame(OpeningPhase* phase) {
    // A nonzero return means the state now installed is called in the same frame:
    // opening_counter_setup installs the run state and returns 1, so the counter draws at once.
    // The pointer is tested before each call because a state ends its phase by clearing it.
    while (phase->state && phase->state(phase) != 0) {
    }
    return bool(phase->state);
}

// ---- Pictures ---------------------------------------------------------------------

bool opening_picture_load(u32 n) {
    if (!g_resource_files[kOpeningPictureFile].data) return false;
    const u32* table = resource_entry(kOpeningPictureFile, 1);
    u32 bytes = 0;
    if (!table || resource_file_holding(table, &bytes) != kOpeningPictureFile) return false;
    const u32 words = bytes / 4;
    // Entries are offsets in words from the table itself; 0 marks a picture that is not there.
    if (n >= words || table[n] == 0 || table[n] >= words) return false;
    // No entry gives a size, so the span runs to the end of the data: 1000 words and an offset of
    // 40 leave 960 words, or 3840 bytes. The decoder stops by the picture's own length word.
    lzss_picture_load(CompressedPicture(reinterpret_cast<const u8*>(table + table[n]), (words - table[n]) * 4));
    return true;
}

// ---- The percentage counter ----------------------------------------------------------

const i32 g_counter_start[kCounterVariants] = {131196, 1153440, 2207311, 3450483, 4675010, 6127543};
const i16 g_counter_length[kCounterVariants] = {65, 65, 65, 65, 65, 90};

namespace {

inline constexpr i32 kCounterIncrease = 1058884;  // about 16.16 % over a phase
inline constexpr u16 kDigitClutFull = 0x423A;
inline constexpr u16 kDigitClutAlt = 0x423B;

// Image rows of the digits.
i32 big_digit(i32 d) { return d == 0 ? 64 : 54 + d; }
// Zero is stored after nine: 1 to 9 are rows 66 to 74 and 0 is row 75. The big digits are ordered
// the same way in rows 55 to 64.
i32 small_digit(i32 d) { return d == 0 ? 75 : 65 + d; }
inline constexpr i32 kPointRow = 76;
inline constexpr i32 kPercentRow = 65;

}  // namespace

i32 opening_counter_setup(OpeningPhase* phase) {
    auto* c = reinterpret_cast<OpeningCounter*>(phase);
    const u32 v = std::min<u32>(phase->variant, kCounterVariants - 1);
    for (u32 i = 0; i < 2; ++i) {
        opening_sprite_init(&c->labels[i], &g_counter_descriptors[i], g_opening_images);
        c->labels[i].b.script = v == 0 ? g_script_counter_label_first : g_script_counter_label;
    }
    for (OpeningSprite& d : c->digits) opening_sprite_init(&d, &g_counter_descriptors[2], g_opening_images);
    c->value = g_counter_start[v];
    c->length = g_counter_length[v];
    // The division drops the remainder: 65 frames give a step of 16290 and 90 frames one of 11765,
    // and either way the phase adds 1058850.
    c->step = kCounterIncrease / c->length;
    c->full = 0;
    phase->frame = 0;
    phase->state = &opening_counter_run;
    return 1;
}

// Splits the 16.16 value into digits and draws one sprite for each. The first variant's first
// frame has 131196 + 16290 = 147486: the whole part is 2 and the fraction 16414 * 10000 / 65536 =
// 2504, shown as 02.2504 and a percent sign.
void opening_counter_digits(OpeningCounter* c) {
    const u32 b = g_ot_buffer_index & 1;
    const i32 whole = c->value >> 16;
    const i32 fraction = i32(i64(c->value & 0xFFFF) * 10000 / 65536);
    struct Place {
        i32 row;
        i16 x, y;
    } places[kCounterDigits];
    u32 n = 0;
    // With the hundreds digit all nine sprites are used, otherwise eight. Its arrival shifts the
    // others by one sprite, which works because image and position are set anew on each call.
    if (whole >= 100) places[n++] = {big_digit(1), -130, -56};
    places[n++] = {big_digit(whole / 10 % 10), -108, -56};
    places[n++] = {big_digit(whole % 10), -76, -56};
    places[n++] = {kPointRow, -44, -36};
    static constexpr i16 kFractionX[4] = {-32, -4, 24, 52};
    static constexpr i32 kPowers[4] = {1000, 100, 10, 1};
    for (u32 k = 0; k < 4; ++k) places[n++] = {small_digit(fraction / kPowers[k] % 10), kFractionX[k], -36};
    places[n++] = {kPercentRow, 80, -56};
    for (u32 i = 0; i < n; ++i) {
        OpeningSprite& s = c->digits[i];
        const OpeningImageRow& row = g_opening_images[places[i].row];
        // Below 100 the CLUT changes with the buffer, so the digits flicker as the buffers
        // alternate; at 100 the colour is steady.
        const u16 clut = whole >= 100 ? kDigitClutFull : b == 1 ? kDigitClutAlt : row.clut;
        sprite_pair_set_image(&s.pair, &row, b, clut);
        s.x = places[i].x;
        s.y = places[i].y;
        opening_sprite_step(&s);
    }
}

i32 opening_counter_run(OpeningPhase* phase) {
    auto* c = reinterpret_cast<OpeningCounter*>(phase);
    // A length of 65 gives 65 drawn frames. The next call only clears the state, and the following
    // phase sets up without a wait in between.
    if (++phase->frame > c->length) {
        phase->state = nullptr;
        return 0;
    }
    c->value += c->step;
    // Only the last variant gets this far: 6127543 plus 37 steps of 11765 passes 6553600, so it
    // reaches 100 in frame 37 of 90.
    if (c->value > kCounterFull) {
        c->value = kCounterFull;
        c->full = 1;
    }
    for (OpeningSprite& l : c->labels) opening_sprite_step(&l);
    // Once full, bit 2 of the frame number shows the digits for four frames and hides them for
    // four.
    if (!c->full || (phase->frame & 4)) opening_counter_digits(c);
    return 0;
}

// ---- The television noise -------------------------------------------------------------

namespace {
inline constexpr u32 kNoiseDotCode = 0x6A;  // one-pixel tile, semi-transparent
inline constexpr i32 kOverlayEntry = 4;
}  // namespace

bool noise_dots_init(NoiseDots* n, i32 count, i32 x, i32 y, i32 w, i32 h) {
    n->dots = static_cast<NoiseDot*>(mem_alloc(u32(std::max(count, 1)) * sizeof(NoiseDot)));
    n->count = n->dots ? std::max(count, 1) : 0;
    n->x = i16(x), n->y = i16(y), n->w = i16(w), n->h = i16(h);
    for (u32 b = 0; b < 2; ++b) {
        init_draw_mode_packet(&n->mode[b][0], 0, 0, 32);
        init_draw_mode_packet(&n->mode[b][1], 0, 0, 64);
    }
    if (!n->dots) return false;
    NoiseDot* d = n->dots.get();
    for (i32 i = 0; i < n->count; ++i) {
        for (u32 b = 0; b < 2; ++b) {
            init_tile1_packet(&d[i].dot[b]);
            // Each half is one chain: a dot links to the next one.
            if (i + 1 < n->count && i + 1 != n->count / 2) set_link_word(&d[i].dot[b].tag, addr32(&d[i + 1].dot[b]));
        }
        // seed[0] sets the dot's brightness and seed[1] is what noise_dots_draw takes off it each
        // frame.
        d[i].seed[0] = u32(noise_random());
        d[i].seed[1] = u32(noise_random());
    }
    return true;
}

void noise_dots_draw(NoiseDots* n) {
    // With a single dot the first half would be empty and its run would end before the array.
    if (!n->dots || n->count < 2) return;
    const u32 b = g_ot_buffer_index & 1;
    NoiseDot* d = n->dots.get();
    const i32 half = n->count / 2;
    for (i32 i = 0; i < n->count; ++i) {
        PacketTile1& p = d[i].dot[b];
        p.xy.x = i16(n->x + library_rand() * n->w / 32768);
        p.xy.y = i16(n->y + library_rand() * n->h / 32768);
        // The first half gets levels 64..95 and is added to the picture; the second gets 16..47
        // and is subtracted.
        const u32 level = (d[i].seed[0] & 31) + (i < half ? 64 : 16);
        set_word1(&p, kNoiseDotCode << 24 | grey(level));
        d[i].seed[0] -= d[i].seed[1];
    }
    PacketTag* entry = &g_front_ot[kOverlayEntry];
    // Later additions are drawn first, so each half is linked before the draw mode that must take
    // effect ahead of it.
    ot_add_packet_run(entry, &d[half].dot[b], &d[n->count - 1].dot[b]);
    ot_add_packet(entry, &n->mode[b][1]);
    ot_add_packet_run(entry, &d[0].dot[b], &d[half - 1].dot[b]);
    ot_add_packet(entry, &n->mode[b][0]);
}

// ---- The title's palette and tile grid --------------------------------------------------

void opening_palette_band(u16* row257, u16* row270, const u16 (*saved)[kPaletteRowColours], i32 k, i32 weight) {
    for (i32 i = 32 * k; i < 32 * k + 32 && i < i32(kPaletteRowColours); ++i) {
        row257[i] = color15_lerp(saved[kSaved271][i], saved[kSaved273][i], i16(weight));
        row270[i] = color15_lerp(saved[kSaved272][i], saved[kSaved274][i], i16(weight));
    }
}

namespace {
inline constexpr i32 kGrowFrames = 24;
}

void opening_tile_grid_init(TileGrid* g) {
    for (u32 i = 0; i < kTitleTiles; ++i) {
        OpeningSprite& t = g->tiles[i];
        opening_sprite_init(&t, &g_tile_descriptor, g_opening_images);
        // Four columns 80 apart and thirteen rows 18 apart, starting at (-121, -109).
        t.x = i16(80 * i32(i % 4) - 121);
        t.y = i16(18 * i32(i / 4) - 109);
        t.active = 0;
    }
    g->state = 0;
    g->count = 0;
    g->w = g->h = g->vw = g->vh = 0;
}

void opening_tile_grid_start(TileGrid* g) { g->state = 1; }

void opening_tile_grid_step(TileGrid* g) {
    switch (g->state) {
    case 0:
        return;
    case 1:
        for (OpeningSprite& t : g->tiles) t.active = 1;
        g->w = g->h = 0;
        g->vw = 6958;
        g->vh = 5218;
        g->count = 0;
        g->state = 2;
        [[fallthrough]];
    case 2:
        // The speed drops before it is added, so growth slows to a halt: the width gains 6674 /
        // 256, about 26 pixels, in the first frame and under one in the last. After 24 frames the
        // size is 319 by 239 whole pixels.
        g->vw -= 284;
        g->vh -= 213;
        g->w += g->vw;
        g->h += g->vh;
        if (++g->count >= kGrowFrames) g->state = 4;
        break;
    case 4:
        for (OpeningSprite& t : g->tiles) {
            t.a = {};
            t.a.script = g_script_tile_close;
        }
        g->state = 5;
        break;
    default:
        break;
    }
    // State 4 counts as well because the last growing frame has already moved on to it; the
    // closing step sets 5 before this test and links no window.
    const bool window = g->state == 2 || g->state == 4;
    const u32 b = g_ot_buffer_index & 1;
    PacketTag* entry = &g_front_ot[kOverlayEntry];
    if (window) {
        const VramRect& clip = g_draw_envs[g_draw_buffer & 1].clip;
        // The offsets cancel out, so the window keeps its corner at the clip origin and grows
        // right and down.
        const VramRect win = {i16(clip.x + 160 - 160), i16(clip.y + 120 - 120), i16(g->w >> 8), i16(g->h >> 8)};
        init_depth_clear_packet(&g->whole[b], &clip);
        init_depth_clear_packet(&g->window[b], &win);
        // Linked first, drawn last: the whole area after the tiles.
        ot_add_packet(entry, &g->whole[b]);
    }
    for (OpeningSprite& t : g->tiles) opening_sprite_step(&t);
    // Linked last, so it is drawn ahead of the tiles.
    if (window) ot_add_packet(entry, &g->window[b]);
}

// ---- The film ---------------------------------------------------------------------

namespace {

// Fills the area from the standard generator, one value per byte.
void fill_random(u8* p, u32 n) {
    for (u32 i = 0; i < n; ++i) p[i] = u8(library_rand());
}

inline constexpr i16 kPaletteX = 768;
inline constexpr i16 kSavedRowY[kSavedRows] = {257, 271, 273, 270, 272, 274};

}  // namespace

void opening_sequence() {
    opening_release_leftovers();
    auto* w = static_cast<OpeningWork*>(mem_alloc(sizeof(OpeningWork)));
    if (!w) return;
    // The work area starts with random bytes, not zeros, so a phase's set-up must write each field
    // it later reads. The fill also advances the generator that noise_dots_draw uses.
    fill_random(reinterpret_cast<u8*>(w), sizeof(OpeningWork));
    g_opening = {};
    // Recorded before the first wait, so the block can be found again if the task is killed.
    g_opening.work = reinterpret_cast<u8*>(w);
    std::memset(g_clear_colour, 0, sizeof g_clear_colour);
    for (u32 k = 0; k < kSavedRows; ++k) {
        const VramRect row = {kPaletteX, kSavedRowY[k], i16(kPaletteRowColours), 1};
        // The rows are saved before any phase runs; the order of kSavedRowY must match the kSaved
        // indexes that opening_palette_band uses.
        copy_vram_to_memory(&row, w->saved[k]);
    }
    particle_overlay_init();
    deferred_free_clear();
    w->frame = 0;
    bgm_play(0);

    for (const OpeningPhaseRow& row : g_opening_phases) {
        OpeningPhase* phase = reinterpret_cast<OpeningPhase*>(reinterpret_cast<u8*>(w) + row.offset);
        phase->state = row.setup;
        phase->flags = 0;
        phase->variant = row.variant;
        phase->frame = 0;
        // A phase that has ended leaves the loop without a wait, so the next one starts in the
        // same frame.
        while (opening_phase_frame(phase)) {
            deferred_free_step();
            task_wait(1);
            ++w->frame;
        }
    }
    task_wait(60);
    task_wait(2);
    // The waits let the last frames finish drawing before the queued memory is released.
    deferred_free_flush();
    mem_free(w);
    // Cleared after the free, so that the next opening_release_leftovers does not free the work
    // area again.
    g_opening = {};
}

void opening_release_leftovers() {
    if (g_opening.models) model_instances_free(g_opening.models.get(), g_opening.model_count);
    g_opening.models = nullptr;
    deferred_free_flush();
    if (g_opening.lattice) {
        g_lattice_stop = 1;
        lattice_release_leftovers();
    }
    if (g_opening.work) mem_free(g_opening.work.get());
    g_opening = {};
}
