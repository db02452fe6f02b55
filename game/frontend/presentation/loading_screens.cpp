/*
 * Runs the two interstitial screens shown ahead of the next stage, one for loading and one that
 * announces a boss. A Screen record holds what differs between them, and screen_task drives it:
 * set-up fills a plate block and three text rows in the screen work area, then each pass steps the
 * blocks, draws the panels and repeats a sound. The loop is steered by g_interstitial_state: a
 * value of 2 makes the showing blocks fade out, and a finished block sets it to 0, which ends the
 * loop. The screen task then starts an exit task that fades its sound, and kills itself.
 */
#include "game/frontend/loading_screens.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/runtime/display.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/sprite_pair.h"
#include "game/runtime/game_state.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "host/ptr32.h"

namespace {

// The work record is laid over the screen work area, so one that outgrows it has to fail the
// build.
static_assert(sizeof(InterstitialWork) <= kScreenWorkAreaSize);

constexpr u16 kPlatePage = 26;
constexpr u16 kPlateShimmer = 32564;
constexpr u16 kSmallRowClut = 32436;
constexpr u16 kLargeRowClut = 32308;
constexpr i32 kSoundBank = 1;

// A row of fixed width in the program's data and the width stored with it.
struct Row {
    const char* text;
    i32 width;
};

struct StageName {
    i32 stage;
    Row row;
};
constexpr StageName kLoadingNames[] = {{2, {"INTELLIGENCE", 108}}, {3, {"MEMORY", 65}},    {4, {"EMOTION", 68}},
                                       {5, {"CONSCIOUSNESS", 126}}, {6, {"JUDGMENT", 82}}, {8, {"AWARENESS", 92}}};
constexpr StageName kBossNames[] = {{9, {"\"ant-maxim\"", 162}}, {12, {"\"Pro-tor\"", 130}}, {13, {"\"Sem-fray\"", 152}},
                                    {14, {"\"Sem-slut\"", 138}},  {15, {"\"Sem-loke\"", 152}}, {16, {"\"Pro-tor\"", 130}},
                                    {19, {"\"infinity\"", 112}}};

// The rows of the ids without a name: "ERROR n" in the loading table
// (never shown), "ERROR n" in the boss table.
char g_error_row[16];
// The text lives in one shared buffer, so it holds only until the next call. The clamp keeps the
// number in 0..19: stage 25 reads "ERROR 19".
const char* error_row(i32 stage) {
    std::snprintf(g_error_row, sizeof g_error_row, "ERROR %d", std::clamp(stage, 0, 19));
    return g_error_row;
}

Row loading_row(i32 stage) {
    for (const StageName& n : kLoadingNames)
        if (n.stage == stage) return n.row;
    // The width is the same for one and two digits, so an error row is centred only roughly.
    return {error_row(stage), 116};
}

Row boss_row(i32 stage) {
    for (const StageName& n : kBossNames)
        if (n.stage == stage) return n.row;
    return {error_row(stage), 116};
}

// sound_period counts passes of the screen loop. Both step functions run once a pass, the title's
// on block 0 and the rows' on the blocks after it.
struct Screen {
    bool generating;
    u16 plate_clut;
    u8 plate_u, plate_v;
    i32 sound_period;
    i32 sound;
    TaskEntry* exit;
    void (*setup)(InterstitialWork* work);
    void (*title_step)(InterstitialBlock* title, WindowPanel* panel);
    void (*rows_step)(InterstitialBlock* rows, WindowPanel* panels, i32 count);
};
constexpr Screen kLoading = {false, 0x7F35, 0, 0, 180, 63, loading_screen_exit,
                             loading_screen_setup, loading_title_step, loading_rows_step};
constexpr Screen kGenerating = {true, 0x7F34, 0, 220, 90, 62, generating_screen_exit,
                                generating_screen_setup, generating_title_step, generating_rows_step};

// The strips of the screens' shimmers: source CLUT -> strip.
constexpr ClutFadePair kLoadingFades[3] = {{0x5035, kPlateShimmer}, {0x5032, kSmallRowClut}, {0x50B2, 0x7E34}};
constexpr ClutFadePair kGeneratingFades[4] = {
    {0x5034, kPlateShimmer}, {0x5032, kSmallRowClut}, {0x50B2, kLargeRowClut}, {0x5033, 0x7DB4}};

void block_init(InterstitialBlock& b, i32 counter, u16 page, i32 x, i32 y, u16 clut) {
    std::memset(&b, 0, sizeof b);
    b.counter = counter;
    b.page = page;
    b.x = i16(x);
    b.y = i16(y);
    b.clut = clut;
    b.state = kBlockShowing;
}

// last is the final sprite written, so the difference plus one is the count; a null last gives an
// empty run, which block_link skips. The run is copied because each pass edits and links only the
// list of its own buffer.
void run_finish(InterstitialBlock& b, PacketSprite* last) {
    b.count = last ? i32(last - b.glyphs[0]) + 1 : 0;
    if (b.count) sprite_list_copy(b.glyphs[1], b.glyphs[0], b.count);
}

void text_block(InterstitialBlock& b, i32 counter, const Row& row, i32 x, i32 y, bool large, u16 clut) {
    block_init(b, counter, large ? kLargeFontPage : kFontPage, x, y, clut);
    PacketSprite* last = large ? text_sprites_large(x, y, row.text, clut, 0x808080u, b.glyphs[0])
                               : text_sprites_small(x, y, row.text, clut, 0x808080u, b.glyphs[0]);
    run_finish(b, last);
}

// Block 0 becomes the plate and blocks 1 to 3 the text rows. Their counters start at 0, -10, -20
// and -30, and block_step opens a panel when its counter reaches 0, so the blocks appear ten
// passes apart.
void setup(InterstitialWork& w, const Screen& s) {
    InterstitialBlock& plate = w.blocks[0];
    block_init(plate, 0, kPlatePage, -96, -64, kPlateShimmer);
    plate.plate = 1;
    PacketSprite& p = plate.glyphs[0][0];
    init_sprite_packet(&p);
    set_word1(&p, 0x64808080u);
    p.xy = {-96, -64};
    p.uv = {s.plate_u, s.plate_v};
    p.clut = s.plate_clut;
    p.wh = {192, 36};
    p.tag = kEndTag;
    // The plate is built by hand and does not go through run_finish, so its copy for the other
    // buffer is made here.
    plate.glyphs[1][0] = p;
    plate.count = 1;

    const i32 next = interstitial_next_stage();
    if (!s.generating) {
        const Row r1 = {"LOADING FUNCTION DATA", 194};
        const Row r2 = next == 8 ? Row{"FOR FINAL SENTIENCE LEVEL:", 234} : Row{"FOR NEXT SENTIENCE LEVEL:", 230};
        const Row r3 = loading_row(next);
        // Starting half the stored width left of 0 centres a row: width 194 gives x = -97.
        text_block(w.blocks[1], -10, r1, -r1.width / 2, 28, false, kSmallRowClut);
        text_block(w.blocks[2], -20, r2, -r2.width / 2, 44, false, kSmallRowClut);
        text_block(w.blocks[3], -30, r3, -r3.width / 2, 60, false, kSmallRowClut);
    } else {
        const Row r1 = {"GENERATING", 94}, r2 = {"HUGE ANTIBODY", 122};
        const Row r3 = boss_row(next);
        text_block(w.blocks[1], -10, r1, -r1.width / 2, 8, false, kSmallRowClut);
        text_block(w.blocks[2], -20, r2, -r2.width / 2, 24, false, kSmallRowClut);
        // Boss names centre on x = -12 instead: width 112 gives (296 - 112) / 2 - 160 = -68, and
        // half the width further right is -12.
        text_block(w.blocks[3], -30, r3, (296 - r3.width) / 2 - 160, 56, true, kLargeRowClut);
    }
    window_panels_init(w.panels, kInterstitialBlocks);
}

// The panel of a block: the plate's above it, the rows' beside them.
void panel_open(InterstitialBlock& b, WindowPanel& panel, bool generating) {
    if (b.plate)
        window_panel_open(&panel, b.x + 2, b.y - 46, 196);
    else if (generating)
        window_panel_open(&panel, b.x + 20, b.y + 8, 196);
    else
        window_panel_open(&panel, b.x - 58, b.y + 28, 196);
}

void block_link(InterstitialBlock& b, WindowPanel& panel) {
    if (!b.count) return;
    const u32 buf = g_ot_buffer_index & 1;
    PacketTag* entry = &g_front_ot[4];
    WindowPanelBlock& pb = panel.block[buf];
    // Packets added later to an entry are drawn earlier, so these calls run backwards: on screen
    // p3 comes first, then the draw mode, the glyphs and p4. The mode must precede the glyphs
    // because it carries their texture page.
    if (panel.state == 1) ot_add_packet(entry, &pb.p4);
    ot_add_packet_run(entry, b.glyphs[buf], &b.glyphs[buf][b.count - 1]);
    // Adding 32 to the page selects additive blending.
    set_draw_mode_prim(b.mode[buf], u32(b.page | 32));
    ot_add_packet(entry, b.mode[buf]);
    if (panel.state == 1) ot_add_packet(entry, &pb.p3);
}

// Moves one block on by a pass. A block whose counter is still negative only counts up; after that
// it is shown until the screen closes, then faded. Only the current buffer's glyphs are touched.
void block_step(InterstitialBlock& b, WindowPanel& panel, bool generating) {
    const u32 buf = g_ot_buffer_index & 1;
    switch (b.state) {
        case kBlockShowing:
            if (b.counter == 0) {
                panel_open(b, panel, generating);
                b.shimmer_on = 1;
            }
            // The shimmer starts 14 passes after the panel opens, and b.shimmer counts its steps,
            // so it reaches 10 when the counter is 23.
            if (b.counter >= 14 && b.shimmer_on) prims_fade_in_shimmer(b.shimmer++, b.clut, b.count, b.glyphs[buf]);
            if (b.plate) {
                // The plate's grey pulses once its shimmer has lit it.
                b.phase += 728;
                const i32 g = std::min(128, 97 + (fixed_cos(b.phase >> 4) >> 7));
                // Written after the shimmer so that the pulse overrides the colour set there. The
                // two clamps keep the grey within 0..128.
                if (b.shimmer >= 10) set_word1(&b.glyphs[buf][0], 0x64000000u | grey(u32(std::max(g, 0))));
            }
            if (b.counter >= 0 && panel.state != 0) block_link(b, panel);
            // The blocks are stepped with no wait in between, so they all see the 2 in the same
            // pass and fade together.
            if (g_interstitial_state == 2) b.state = kBlockClose;
            break;
        case kBlockClose:
            b.shimmer_on = 0;
            b.shimmer = 0;
            b.fade = 0;
            b.state = kBlockFading;
            // The first fade step belongs to this pass; otherwise the block would go undrawn for
            // one.
            [[fallthrough]];
        case kBlockFading: {
            const i32 t = b.fade++;
            interstitial_row_fade(b.glyphs[buf], t, b.count);
            if (b.counter >= 0 && panel.state != 0) block_link(b, panel);
            if (t == 61) b.state = kBlockDone;
            break;
        }
        // The blocks arrive here in the same pass, so the first one to clear the state cuts no
        // other fade short.
        case kBlockDone: g_interstitial_state = 0; break;
        default: break;
    }
    ++b.counter;
}

void screen_task(const Screen& s) {
    auto& w = *static_cast<InterstitialWork*>(screen_work_area_take());
    s.setup(&w);
    if (s.generating)
        clut_fade_build_list(kGeneratingFades, 4);
    else
        clut_fade_build_list(kLoadingFades, 3);
    task_wait(2);
    for (i32 frame = 0; g_interstitial_state != 0; ++frame) {
        s.title_step(&w.blocks[0], &w.panels[0]);
        s.rows_step(&w.blocks[1], &w.panels[1], kInterstitialBlocks - 1);
        const DrawEnvironment& env = g_draw_envs[g_draw_buffer & 1];
        const VramRect clip = env.clip;
        const i16 offset[2] = {env.offset_x, env.offset_y};
        window_panel_draw(w.panels, kInterstitialBlocks, &clip, offset);
        // Pass 0 satisfies the test, so the sound plays at once and then every 180 or 90 passes.
        if (frame % s.sound_period == 0) se_play(kSoundBank, s.sound);
        task_wait(1);
    }
    // The sound outlasts the screen: its fade needs waits of its own, so it runs in a separate
    // task and this one can end now.
    task_create(kTaskCallScript, fn_addr32(s.exit), 0);
    task_kill(kTaskSelSelf);
}

void sound_exit(i32 program) {
    // v falls from 39 * 4096 to 4096, which makes 39 steps with volumes from 3993 down to 102
    // before the stop.
    for (i32 v = 159744; v >= 4096; v -= 4096) {
        se_set_volume(kSoundBank, program, v / 40);
        task_wait(1);
    }
    se_stop(kSoundBank, program);
    task_kill(kTaskSelSelf);
}

}  // namespace

const char* loading_stage_name(i32 stage) { return loading_row(stage).text; }
const char* generating_boss_name(i32 stage) { return boss_row(stage).text; }

// Past the end of the sequence the result is 0, which neither name table holds, so the row then
// reads "ERROR 0".
i32 interstitial_next_stage() {
    const u32 next = u32(g_stage_index) + 1;
    return next < kStageSequenceLength ? g_stage_sequence[next] : 0;
}

void loading_screen_setup(InterstitialWork* work) { setup(*work, kLoading); }
void generating_screen_setup(InterstitialWork* work) { setup(*work, kGenerating); }

void loading_title_step(InterstitialBlock* title, WindowPanel* panel) { block_step(*title, *panel, false); }
void generating_title_step(InterstitialBlock* title, WindowPanel* panel) { block_step(*title, *panel, true); }

void loading_rows_step(InterstitialBlock* rows, WindowPanel* panels, i32 count) {
    for (i32 i = 0; i < count; ++i) block_step(rows[i], panels[i], false);
}
void generating_rows_step(InterstitialBlock* rows, WindowPanel* panels, i32 count) {
    for (i32 i = 0; i < count; ++i) block_step(rows[i], panels[i], true);
}

void interstitial_row_fade(PacketSprite* run, i32 step, i32 count) {
    // Falls evenly from 96 to 0: step 30 gives 30 * 96 / 60 = 48. Step 61, the last that
    // block_step asks for, would go negative, hence the test.
    const u32 g = step > 60 ? 0 : u32((60 - step) * 96 / 60);
    prims_set_colour(0x64000000u | grey(g), count, run);
}

void loading_screen_task(void*, u32) { screen_task(kLoading); }
void generating_screen_task(void*, u32) { screen_task(kGenerating); }
void loading_screen_exit(void*, u32) { sound_exit(kLoading.sound); }
// The generating screen's own recurring sound is the one it fades.
void generating_screen_exit(void*, u32) { sound_exit(kGenerating.sound); }
