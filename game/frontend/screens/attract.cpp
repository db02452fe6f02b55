// The attract loop, its picture screens, the START prompt and the demo plays.
#include "game/frontend/attract.h"

#include <algorithm>
#include <array>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/sprite_pair.h"
#include "game/draw2d/transition.h"
#include "game/frontend/entry.h"
#include "game/frontend/presentation.h"
#include "game/frontend/ranking_display.h"
#include "game/frontend/screens/screen_sprite.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/player/player_task.h"
#include "game/render/camera.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/pads.h"
#include "game/runtime/records.h"
#include "game/runtime/resource_sets.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"

namespace {

// ---- The built-in demo stream ---------------------------------------------------

// One sweep of the demo ship: across the screen and back with the shot held,
// the sight gathering targets, and a release now and then that fires the
// lock-on weapons.
constexpr DemoPair kSweep[] = {
    {action::A, 59},
    {action::A | action::Left, 44},
    {action::A | action::Up, 19},
    {0, 7},
    {action::A | action::Right, 89},
    {action::A | action::Down, 19},
    {0, 7},
    {action::A | action::Left, 44},
    {action::A, 29},
    {0, 11},
};
// One sweep lasts 338 frames and six last 2028. Left and right are held for 90 frames each and up
// and down for 20 each, so a sweep's inputs balance out.
constexpr u32 kSweeps = 6;

constexpr u32 frames_of(const DemoPair* pairs, u32 n) {
    u32 f = 0;
    // A pair is played once plus its repeats, so a repeat of 59 holds the input for 60 frames.
    for (u32 i = 0; i < n; ++i) f += 1u + pairs[i].repeat;
    return f;
}

constexpr auto kBuiltin = [] {
    std::array<DemoPair, std::size(kSweep) * kSweeps> s{};
    for (u32 i = 0; i < s.size(); ++i) s[i] = kSweep[i % std::size(kSweep)];
    return s;
}();
// Asks for 1560 frames, 60 more than a demo uses. The 25 is written out here, so a longer time in
// g_demo_records has to be matched by hand.
static_assert(frames_of(kBuiltin.data(), kBuiltin.size()) >= 25 * 60 + 60, "the stream outlasts a 25-second demo");

// ---- Pictures -------------------------------------------------------------------

constexpr u16 kTitlePalette = 0x4730;
// Two 256-wide sprites side by side from -256 to 256 fill the 512-wide display, so the title rows
// go with display_set_512. The ranking rows below add up to 256 + 64 = 320 instead.
constexpr AttractPictureRow kTitleRows[2] = {
    {-256, -120, 0, 0, kTitlePalette, 256, 240, 0x98},
    {0, -120, 0, 0, kTitlePalette, 256, 240, 0x9A},
};
constexpr AttractPictureRow kRankingRows[2] = {
    {-160, -120, 0, 0, 0, 256, 240, 0x10B},
    {96, -120, 0, 0, 0, 64, 240, 0x10F},
};
constexpr u16 kFontPack = 28;
constexpr i32 kPictureEntry = 1;

// One picture shared by the screens in turn; each calls picture_build before linking it.
AttractPicture g_picture;

// Fills both packet buffers once, so the per-turn work is just linking the pair for the current
// buffer.
void picture_build(AttractPicture* p, const AttractPictureRow (&rows)[2]) {
    for (u32 b = 0; b < 2; ++b) {
        for (u32 i = 0; i < 2; ++i) {
            const AttractPictureRow& r = rows[i];
            PacketSprite& s = p->sprite[b][i];
            init_sprite_packet(&s);
            set_word1(&s, 0x64000000u | grey(128));
            s.xy = {r.x, r.y};
            s.uv = {r.u, r.v};
            s.clut = r.palette;
            s.wh = {i16(r.width), i16(r.height)};
            set_draw_mode_prim(p->mode[b][i], r.page);
        }
    }
}

void clear_colour_black() { std::memset(g_clear_colour, 0, sizeof g_clear_colour); }

void sounds_off() {
    se_stop_voices_1_23();
    se_banks_close_keep0();
}

// A null hook is skipped, and g_attract_hooks starts with all of them null, so a demo can run
// without any being set.
template <typename F>
void hook(F* f, auto... args) {
    if (f) f(args...);
}

// ---- The START prompt -------------------------------------------------------------

constexpr u16 kPromptCounts = 60;  // blank counts a text lasts (30 frames)
// The small font's page, subtractive for the shadow and additive for the
// light copy.
constexpr u32 kShadowPage = kFontPage | 0x40, kLightPage = kFontPage | 0x20;
constexpr u16 kShadowPalette = 0x4BB0, kLightPalette[2] = {0x5032, 0x50F2};
constexpr i32 kPromptEntry = 5;
// prompt_layout passes no limit to the text function, so a text must fit this many sprites; the
// longest here has 18 characters.
constexpr i32 kPromptGlyphs = 24;

// "PRESS START BUTTON" and "PRESS START KEY": the small font spells RESS
// and BUTTON with codes of its own.
constexpr char kPromptPad[] = "\x50\x60\x61\x62\x62 START \x63\x64\x65\x65\x66\x67";
constexpr char kPromptKey[] = " \x50\x60\x61\x62\x62 START KEY";
constexpr char kGameOver[] = "GAME OVER";

struct PromptWork {
    u32 mode[2][2][2];  // [buffer][shadow, light]
    PacketSprite glyphs[2][2][kPromptGlyphs];
    i32 count[2];
};
static_assert(sizeof(PromptWork) <= kScreenWorkAreaSize);

// Lays the same text out twice at the same centred position, once per copy, so the shadow's count
// serves for both. Only the light copy's palette differs between the buffers.
void prompt_layout(PromptWork& w, u32 b, const char* text) {
    const i32 x = -text_width_small(text) / 2;
    PacketSprite* first = w.glyphs[b][0];
    const PacketSprite* last = text_sprites_small(x, 0, text, kShadowPalette, 0x66000000u, first);
    w.count[b] = last ? i32(last - first) + 1 : 0;
    text_sprites_small(x, 0, text, kLightPalette[b], 0x66000000u, w.glyphs[b][1]);
    set_draw_mode_prim(w.mode[b][0], kShadowPage);
    set_draw_mode_prim(w.mode[b][1], kLightPage);
}

void prompt_link(PromptWork& w, u32 b, i32 brightness) {
    const i32 n = w.count[b];
    if (!n) return;
    PacketTag* entry = &g_top_ot[kPromptEntry];
    // The shadow gets half the light copy's brightness, so the two fade together.
    const u32 shade[2] = {grey(u32(brightness / 2)), grey(u32(brightness))};
    for (u32 k = 0; k < 2; ++k) {
        PacketSprite* run = w.glyphs[b][k];
        prims_set_colour(0x66000000u | shade[k], n, run);
        ot_add_packet_run(entry, run, &run[n - 1]);
        ot_add_packet(entry, w.mode[b][k]);
    }
}

}  // namespace


// Both demos last 25 seconds and read the same input stream, so they differ only in the other
// fields.
DemoRecord g_demo_records[kDemoRecords] = {
    {25, 2, 2, 0, Ptr32<const DemoPair>(kBuiltin.data())},
    {25, 3, 3, 1, Ptr32<const DemoPair>(kBuiltin.data())},
};
AttractState g_attract = {kAttractIdle, -1, -1};
AttractHooks g_attract_hooks = {};

// Links the sprites for the current buffer for this turn alone, so the screens call it again
// before each wait. A count above 2 is cut to the two sprites that exist.
void attract_picture_link(AttractPicture* p, i32 entry, i32 count) {
    const u32 b = g_packet_buffer_index & 1;
    for (i32 i = 0; i < std::min(count, 2); ++i) {
        ot_add_packet(&g_current_ot[entry], &p->sprite[b][i]);
        ot_add_packet(&g_current_ot[entry], p->mode[b][i]);
    }
}

void attract_ranking_screen(u32 arg) {
    g_attract.screen = kAttractRanking;
    display_set_320();
    resource_set_load(g_resource_set_ranking);
    picture_build(&g_picture, kRankingRows);
    task_create(kTaskTransition, 0, 0);
    task_wait(1);
    transition_start(0, 60, 2);
    // Cleared before the display task is created, so a flag left from an earlier showing cannot
    // end this one at once.
    g_ranking_display_done = 0;
    task_create(kTaskRankingDisplay, arg, 0);
    i32 closing = -1;
    while (closing != 0) {
        attract_picture_link(&g_picture, kPictureEntry, 2);
        if (closing < 0 && g_ranking_display_done) {
            transition_start(1, 16, 1);
            // The turn that starts the transition waits too, so 15 more turns give 16 waits in
            // all, matching its length.
            closing = 15;
        } else if (closing > 0) {
            --closing;
        }
        task_wait(1);
    }
    task_kill(kTaskRankingDisplay);
    task_kill(kTaskTransition);
    task_wait(3);
    resource_area_reset();
}

void attract_opening_screen() {
    g_attract.screen = kAttractOpening;
    display_set_320();
    sounds_off();
    resource_set_load(g_resource_set_attract);
    opening_sequence();
    resource_area_reset();

    display_set_512();
    texture_pack_load(kTitlePicturePack);
    g_attract.picture_pack = kTitlePicturePack;
    picture_build(&g_picture, kTitleRows);
    task_create(kTaskTransition, 0, 0);
    task_wait(1);
    transition_start(2, 50, 2);
    clear_colour_black();
    for (i32 f = 0; f < kAttractPictureFrames; ++f) {
        if (f == 40) se_play(21, 9);
        // Starts 16 turns before the end, so the closing transition and the loop finish together.
        if (f == kAttractPictureFrames - 16) transition_start(1, 16, 2);
        attract_picture_link(&g_picture, kPictureEntry, 2);
        task_wait(1);
    }
    task_kill(kTaskTransition);
    clear_colour_black();
    sounds_off();
    texture_pack_load(kFontPack);
    task_wait(3);
}

void attract_picture_screen() {
    g_attract.screen = kAttractPicture;
    display_set_512();
    // The cycle is 1 or 2 when attract_task calls this, which picks the two packs after the title
    // picture's.
    const i16 pack = i16(kTitlePicturePack + g_attract_cycle);
    texture_pack_load(pack);
    g_attract.picture_pack = pack;
    picture_build(&g_picture, kTitleRows);
    task_create(kTaskTransition, 0, 0);
    task_wait(1);
    transition_start(0, 16, 2);
    for (i32 f = 0; f < kAttractPictureFrames; ++f) {
        if (f == kAttractPictureFrames - 16) transition_start(1, 16, 2);
        attract_picture_link(&g_picture, kPictureEntry, 2);
        task_wait(1);
    }
    task_kill(kTaskTransition);
    texture_pack_load(kFontPack);
    task_wait(3);
}

void attract_demo_play(i32 record, i32 in_layer, i32 out_layer) {
    const DemoRecord& r = g_demo_records[std::clamp<i32>(record, 0, kDemoRecords - 1)];
    g_attract.screen = kAttractDemo;
    g_attract.demo = i8(record);
    g_area_level = 1;
    g_stage_id = r.stage;
    se_stop_voices_1_23();
    se_banks_close_keep_common();
    hook(g_attract_hooks.stage_resources_load, i32(r.stage));

    PlayerRecord& p = g_players[0];
    p.continues_used = p.continuing = p.active = p.flow_flag = p.present = 0;
    hook(g_attract_hooks.game_reset_per_credit);
    encroachment_reset();

    g_demo_play = 1;
    g_entry_lock = 0;
    task_create(kTaskPlayerEntry, 0, 0);
    task_create(kTaskTransition, 0, 0);
    clear_colour_black();
    task_wait(2);

    // The stream is set before the demo input task is created, and cleared after that task has
    // been killed.
    g_demo_streams.stream[0] = r.stream;
    p.lives = i8(g_settings.lives - 1);
    entry_player_join(0);
    entry_apply_ship_choice(0, r.ship, 0);
    player_set_state(0, 1);
    p.x = -8192;
    p.y = -12288;
    p.z = 0;
    // The demo ship flies at full power.
    const ShipPowerRow& power = g_ship_power_rows[std::clamp<i32>(p.ship_type, 0, 2)];
    p.shot_level = power.shot_max;
    p.shot_exp = power.shot_step;
    p.lock_limit = power.lock_max;
    p.lock_exp = power.lock_step;

    camera_lights_reset();
    hook(g_attract_hooks.stage_reset);
    hook(g_attract_hooks.stage_pools_setup);
    hook(g_attract_hooks.stage_tasks_start, i32(r.stage), u32(r.variant));
    g_stage_end_state = 0;

    task_create(kTaskDemoInput, 0, 0);
    g_demo_play = 0;
    transition_start(4, 60, in_layer);
    // The closing transition takes the last 40 frames: 25 seconds are 1500 frames, 1460 here and
    // 40 below. The maximum keeps very short records from waiting a negative time.
    task_wait(std::max(i32(r.seconds) * 60 - 40, 0));
    transition_start(5, 40, out_layer);
    task_wait(40);

    hook(g_attract_hooks.stage_tasks_stop);
    task_kill(kTaskPlayerEntry);
    task_kill(kTaskTransition);
    task_kill(kTaskDemoInput);
    // Layer 0 marks the last demo before the ranking, so the START prompt, which runs as the
    // overlay, ends here and does not carry on over it.
    if (out_layer == 0) task_kill(kTaskCallOverlay);
    g_demo_streams.stream[0] = nullptr;
    se_stop_voices_1_23();
    clear_colour_black();
    task_wait(2);
    resource_area_reset();
}

// Loops until the task is killed, switching between the prompt and GAME OVER. The prompt's wording
// is chosen once, at the start.
void attract_start_prompt_task(void*, u32) {
    PromptWork& w = *static_cast<PromptWork*>(screen_work_area());
    const char* texts[2] = {vibration_device_ready() ? kPromptPad : kPromptKey, kGameOver};
    for (u32 k = 0;; k ^= 1) {
        const u16 start = g_vblank_total;
        for (i32 f = 0;; ++f) {
            // The difference is cut to 16 bits, so it survives a wrap: start 65530 and a count of
            // 10 give 16. Timing by vertical blanks keeps a text's length the same when turns run
            // slow.
            const u16 t = u16(g_vblank_total - start);
            if (t >= kPromptCounts) break;
            const u32 b = screen_buffer();
            // Laid out on a text's first two turns so that each of the two buffers gets its
            // glyphs; later turns just recolour and link them.
            if (f < 2) prompt_layout(w, b, texts[k]);
            // Half a sine wave over the text's life, scaled past the clamp of 128: t = 7 gives
            // about 125 and t = 30 gives 352, so the text rises quickly, holds at full brightness
            // and fades at the end.
            const i32 level = 352 * fixed_sin(i32(t) * 2048 / kPromptCounts) / 4096;
            prompt_link(w, b, std::clamp(level, 0, 128));
            task_wait(1);
        }
    }
}

// Shows the ranking once with the given argument, then repeats: opening or picture, two demos
// under the START prompt, ranking. The loop has no exit of its own.
void attract_task(void*, u32 arg) {
    attract_ranking_screen(arg);
    g_se_in_attract = 1;
    g_game_mode = kGameModeOriginal;
    for (;;) {
        if (g_attract_cycle == 0) attract_opening_screen();
        else attract_picture_screen();
        display_set_320();
        resource_area_reset();
        task_create(kTaskCallOverlay, fn_addr32(&attract_start_prompt_task), 0);
        sounds_off();
        se_bank_load_common();
        hook(g_attract_hooks.common_textures_load);
        attract_demo_play(1, 1, 1);
        attract_demo_play(0, 1, 0);
        attract_ranking_screen(0);
        task_kill(kTaskCallOverlay);
        sounds_off();
        // Cycle 0 plays the opening and 1 and 2 show a picture, so the opening returns every third
        // round.
        g_attract_cycle = u16((g_attract_cycle + 1) % 3);
    }
}
