/*
 * Builds the GPU packets of the continue countdown, the full-screen tints and the title backdrop,
 * and links them into the ordering tables frame by frame. Packets exist in two sets, and the
 * drawing code picks one by the low bit of a buffer index: g_ot_buffer_index for the panel and
 * tints, g_packet_buffer_index for the backdrop. continue_screen runs the countdown as a blocking
 * loop inside a task and builds its panel itself. The tints and the backdrop need their init
 * functions run before anything links them. Linking lasts for one frame's table, so whatever
 * should stay visible is linked again every frame.
 */
#include "game/flow/overlays.h"

#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/draw2d/glyph_text.h"
#include "game/flow/stage_tasks.h"
#include "game/play/player/player.h"
#include "game/render/ot_links.h"
#include "game/runtime/debug_text.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/pads.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"

ContinuePanel g_continue_panels[2] = {};
ScreenTint g_screen_tints[2] = {};
u8 g_screen_tint_kind = kTintNone;
TitleBackdropSet g_title_backdrop[2] = {};

// The glyphs lie side by side in one strip in the order 1 to 9, then 0: the 1 covers u 0 to 7, the
// 2 starts at 8, and the 0 comes last at 182. Widths run from 8 to 24, which is why digit_set
// centres each glyph.
const DigitGlyph g_continue_digits[10] = {
    {182, 229, 24, 24}, {0, 229, 8, 24},   {8, 229, 22, 24},  {30, 229, 20, 24},  {50, 229, 22, 24},
    {72, 229, 22, 24},  {94, 229, 22, 24}, {116, 229, 22, 24}, {138, 229, 22, 24}, {160, 229, 22, 24},
};

namespace {

// Command 0x64 is a textured sprite of free size, and 0x80 in each colour channel leaves the
// texture's brightness as it is.
constexpr u32 kNeutralSprite = 0x64808080u;
constexpr u16 kPanelClut = 0x5035;
constexpr u16 kTimerClut = 0x5030;
// A CLUT word holds the palette's x in its low six bits and the line above them, so 192, or 3 *
// 64, means the same x three lines further down.
constexpr i32 kSecondBufferClut = 192;
constexpr u32 kDigitPage = 28;
constexpr i32 kTickSound = 59;  // bank 1

// ---- Continue screen --------------------------------------------------------

void panel_draw_frame() {
    continue_panel_draw(g_continue_count);
    // The tint has to be linked again with each panel frame, or the picture behind would return to
    // full brightness.
    screen_tint_link(kTintDark);
    debug_text_set_colour(5);
    g_debug_text_y = -9;
    debug_text_centred("PRESS START `abbcd TO CONTINUE");
    g_debug_text_y = 12;
    debug_text_centred("BEFORE TIMER REACHES\"0\"");
}

// Fills p completely and then derives the copy from it, so the order matters: the copy needs the
// finished sprites and their last pointers. The digits get just colour, y and CLUT here; digit_set
// supplies x, texture position and size at each draw.
void panel_packets_init(ContinuePanel& p, ContinuePanel& copy) {
    const char* title = "Continue?";
    p.title_last = text_sprites_large(-text_width_large(title) / 2, -38, title, kPanelClut, kNeutralSprite, p.title);
    p.timer_last = text_sprites_fixed7(-42, 45, "TIMER", kTimerClut, kNeutralSprite, p.timer);
    for (PacketSprite& d : p.digits) {
        init_sprite_packet(&d);
        set_word1(&d, kNeutralSprite);
        d.xy.y = 29;
        d.clut = kPanelClut;
    }
    // The last pointers are inclusive, hence the + 1: a last sprite at index 8 means nine sprites.
    // The copy's own last pointers are then worked out from its own arrays, since p's would end
    // its chain inside the other buffer's set.
    const i32 titles = i32(p.title_last - p.title) + 1, timers = i32(p.timer_last - p.timer) + 1;
    sprite_list_copy_clut_offset(copy.title, p.title, titles, kSecondBufferClut);
    sprite_list_copy_clut_offset(copy.timer, p.timer, timers, kSecondBufferClut);
    copy.title_last = copy.title + titles - 1;
    copy.timer_last = copy.timer + timers - 1;
    for (int i = 0; i < 2; ++i) {
        copy.digits[i] = p.digits[i];
        copy.digits[i].clut = u16(kPanelClut + kSecondBufferClut);
    }
    for (ContinuePanel* q : {&p, &copy}) {
        // Title and timer each become one chain starting at their draw mode, so a single link call
        // with the first and last packet inserts them whole. The digits are linked one at a time,
        // so their draw mode stays unchained.
        set_draw_mode_prim_linked(q->title_mode, kLargeFontPage, addr32(q->title));
        set_draw_mode_prim_linked(q->timer_mode, kFontPage, addr32(q->timer));
        set_draw_mode_prim(q->digit_mode, kDigitPage);
    }
}

// Centres the glyph in a cell 24 wide whose left edge is x_offset. A 1, 8 wide, at offset -4 lands
// at (24 - 8) / 2 - 4 = 4, while a 0 fills its cell from -4. The digit indexes the table unchecked
// and must be 0 to 9.
void digit_set(PacketSprite& s, i32 digit, i32 x_offset) {
    const DigitGlyph& g = g_continue_digits[digit];
    s.xy.x = i16((24 - g.width) / 2 + x_offset);
    s.uv = {g.u, g.v};
    s.wh = {g.width, g.height};
}

// Ends the countdown screen: the picture moves on again.
void continue_leave() {
    // Takes back the freeze and the task suspension made at the start of continue_screen; both of
    // its ways out end here.
    stage_tasks_resume();
    g_scene_freeze = 0;
    frame_restart_scene_buffers();
}

// ---- Title backdrop ---------------------------------------------------------

void backdrop_sprite_init(PacketSprite& s, i16 x) {
    init_sprite_packet(&s);
    set_word1(&s, kNeutralSprite);
    s.xy = {x, -120};
    s.uv = {0, 0};
    s.clut = kTitleBackdropClut;
    s.wh = {256, 240};
}

}  // namespace

void continue_panel_init() {
    panel_packets_init(g_continue_panels[0], g_continue_panels[1]);
}

// Shows the last two decimal digits, so 20 gives 2 and 0, and 7 gives 0 and 7 with the leading
// zero drawn. The count must not be negative: -1 % 10 is -1, which would index before the glyph
// table.
void continue_panel_draw(i32 count) {
    ContinuePanel& p = g_continue_panels[g_ot_buffer_index & 1];
    PacketTag* entry = &g_top_ot[5];
    ot_link_value(entry, p.title_mode, p.title_last);
    digit_set(p.digits[0], (count / 10) % 10, -4);
    digit_set(p.digits[1], count % 10, 20);
    ot_link_if_drawable(entry, &p.digits[0]);
    ot_link_if_drawable(entry, &p.digits[1]);
    // Packets added to an entry later are drawn earlier, so the digits' draw mode goes in after
    // them to take effect before they are drawn.
    ot_add_packet(entry, p.digit_mode);
    ot_link_value(entry, p.timer_mode, p.timer_last);
}

// Must run in a task, since it yields through task_wait. The music is saved before bgm_play
// replaces it. Only the path that returns 1 restores that music, resumes the voices and clears
// g_overlay_screen_on.
i32 continue_screen() {
    PlayerRecord& player = g_players[0];
    g_overlay_screen_on = 1;
    u32 music[3] = {};
    bgm_save(music);
    bgm_play(3);
    g_scene_freeze = 1;
    task_wait(1);
    stage_tasks_suspend();
    // The voices are held before the first tick is started, so the tick isn't among those held.
    se_pause_voices(1024);
    se_play(1, kTickSound);

    continue_panel_init();
    g_continue_count = kContinueCount;
    g_continue_stamp = g_vblank_total;
    g_continue_active = 1;
    panel_draw_frame();
    task_wait(1);

    while (!player.present) {
        // Winding the stamp back by a whole step makes the test below succeed in this same pass.
        // With the stamp at 1000 and the clock at 1030, it becomes 850, the elapsed count becomes
        // 180, and the step is taken. The stamp is then set to the current clock, so the next
        // number gets its full time.
        if (g_continue_count < kContinueCount && player.continuing && pad_confirm_buttons(1))
            g_continue_stamp = u16(g_continue_stamp - kContinueStepCounts);
        // The u16 cast keeps the difference right when the counter wraps: a stamp of 65500 and a
        // clock of 114 give 150.
        if (u16(g_vblank_total - g_continue_stamp) >= kContinueStepCounts) {
            --g_continue_count;
            g_continue_stamp = g_vblank_total;
            // Zero stays up for a full step of its own, and the step from 0 to -1 makes no tick.
            // Left alone, 20 down to 0 is 21 steps, or 3150 blank counts.
            if (g_continue_count >= 0) se_play(1, kTickSound);
        }
        // This has to come before panel_draw_frame, which can't show a negative count.
        if (g_continue_count < 0) {
            g_continue_active = 0;
            bgm_stop();
            continue_leave();
            return 0;
        }
        panel_draw_frame();
        task_wait(1);
    }

    g_continue_active = 0;
    // The panel is gone once the player is present, but the dark tint is kept up until the player
    // is active too. Neither flag is set in this function, so both loops depend on other tasks
    // running during task_wait.
    while (!player.active) {
        screen_tint_link(kTintDark);
        task_wait(1);
    }
    se_resume_voices();
    bgm_restore(music);
    bgm_fade(30, 1);
    screen_tint_clear();
    g_overlay_screen_on = 0;
    continue_leave();
    g_stage_running = 1;
    // The START press that continued the game may also have raised a pause request; dropping it
    // keeps the game from pausing at once.
    g_pause_request = 0;
    return 1;
}

// The tile spans x -160 to 160 and y -120 to 120 around the centred origin. An untextured tile
// takes its blending from the draw mode before it, and page value 0 selects half background plus
// half tile, so black halves the brightness. The colour is left to screen_tint_link.
void screen_tint_init() {
    for (ScreenTint& t : g_screen_tints) {
        init_tile_packet(&t.tile);
        t.tile.xy = {-160, -120};
        t.tile.wh = {320, 240};
        set_draw_mode_prim_linked(t.mode, 0, addr32(&t.tile));
    }
    g_screen_tint_kind = kTintNone;
}

// Both kinds share the buffer's one tile, so only one can be linked per frame: a second call would
// recolour the tile already linked. An unknown kind returns before g_screen_tint_kind is changed.
void screen_tint_link(u8 kind) {
    ScreenTint& t = g_screen_tints[g_ot_buffer_index & 1];
    PacketTag* entry;
    if (kind == kTintDark) {
        set_word1(&t.tile, 0x62000000u);
        entry = &g_front_ot[5];
    } else if (kind == kTintWhite) {
        set_word1(&t.tile, 0x60FFFFFFu);
        entry = &g_top_ot[5];
    } else {
        return;
    }
    g_screen_tint_kind = kind;
    ot_link_value(entry, t.mode, &t.tile);
}

// Resets the record alone; the tint itself disappears once nobody links it for a new frame.
void screen_tint_clear() { g_screen_tint_kind = kTintNone; }

// Each half needs its own draw mode, because texture coordinates reach only 255 and a sprite
// carries no page. At 8 bits, 256 texels span two pages, hence 152 and then 154. The halves meet
// at x 0, and the tags chain left mode, left, right mode, right.
void title_backdrop_init() {
    for (TitleBackdropSet& s : g_title_backdrop) {
        backdrop_sprite_init(s.left, -256);
        backdrop_sprite_init(s.right, 0);
        set_draw_mode_prim_linked(s.left_mode, 152, addr32(&s.left));
        s.left.tag = addr32(s.right_mode);
        set_draw_mode_prim_linked(s.right_mode, 154, addr32(&s.right));
    }
}

void title_backdrop_link() {
    TitleBackdropSet& s = g_title_backdrop[g_packet_buffer_index & 1];
    ot_link_value(&g_current_ot[100], s.left_mode, &s.right);
}

// Never returns. The wait stands outside the test so that the task also yields while the backdrop
// is hidden. Both halves get the same grey, or a seam would show at the middle, and the colour is
// rewritten each frame because the two buffers hold separate sprites.
void title_backdrop_task(void*, u32) {
    for (;;) {
        if (g_title_backdrop_show) {
            TitleBackdropSet& s = g_title_backdrop[g_packet_buffer_index & 1];
            const u32 colour = 0x64000000u | grey(g_title_backdrop_level);
            set_word1(&s.left, colour);
            set_word1(&s.right, colour);
            title_backdrop_link();
        }
        task_wait(1);
    }
}
