// The option mode's coroutine, the screens' common opening and closing, and
// the main menu.
#include "game/frontend/option_mode.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/frontend/screens/gallery.h"
#include "game/frontend/screens/menu_pictures.h"
#include "game/frontend/screens/menu_tables.h"
#include "game/frontend/screens/option_screens.h"
#include "game/render/ot_links.h"
#include "game/runtime/display.h"
#include "game/draw2d/transition.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pads.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"

// Runs the option mode as a loop around one request byte. option_mode creates a screen object,
// then calls frame once per display frame to run the object pool and link the background. The main
// menu slides in, takes keys, closes, and only after its cleanup raises a request, which the loop
// turns into the next screen. Selection, request and card result all live in g_option_mode, so
// they outlast the individual screen objects. On exit the records are compared with the copy taken
// at the start, which decides whether the save prompt runs.
OptionModeState g_option_mode = {};

// Profiles first, settings directly behind them: option_records_changed compares at the same
// offsets, so the two must change together.
void option_saved_copy_take() {
    std::memcpy(g_option_mode.saved_copy, g_profiles, sizeof g_profiles);
    std::memcpy(g_option_mode.saved_copy + sizeof g_profiles, &g_settings, sizeof g_settings);
}

// Compares bytes, not a dirty flag, so a setting that was changed and then put back counts as
// unchanged.
bool option_records_changed() {
    return std::memcmp(g_option_mode.saved_copy, g_profiles, sizeof g_profiles) != 0 ||
           std::memcmp(g_option_mode.saved_copy + sizeof g_profiles, &g_settings, sizeof g_settings) != 0;
}

// ---- Screen opening and closing ----------------------------------------------------

namespace {

constexpr i32 kSlideFrames = 32;
constexpr i32 kHeadingSlide = 512;
constexpr i32 kItemsSlide = -240;
constexpr i32 kItemFadePeriod = 4;
constexpr i32 kItemFadeFrames = 8;
constexpr i32 kPanelWidth = 320;

// (4096 - cos(k x 2048 / 32)) / 8192 of a distance, k from 32 down to 0.
i32 slide_offset(i32 distance, i32 k) { return distance * (4096 - fixed_cos(k * 2048 / kSlideFrames)) / 8192; }

}  // namespace

// Parts before heading_parts get the horizontal offset, the remaining ones the vertical offset and
// level 0, so the items stay dark until screen_opening starts their fade. Callers adjust hidden
// parts and colours only afterwards, because the list and the blink exist from here on.
void screen_begin(ScreenBase* s, const u8* groups, i32 heading_parts, i32 blink_first, i32 blink_n) {
    PartList* list = part_list_build(groups, g_option_groups);
    s->parts = list;
    s->heading_parts = u8(heading_parts);
    s->t = kSlideFrames;
    s->phase = kScreenOpening;
    s->text = text_lines_create();
    const i32 n = list ? list->count : 0;
    parts_place(list, 0, heading_parts, kHeadingSlide, 0);
    parts_place(list, heading_parts, n - heading_parts, 0, kItemsSlide);
    parts_set_level(list, heading_parts, n - heading_parts, 0);
    window_panel_start(list, 0, 0, kPanelWidth);
    s->blink = blink_start(list, blink_first, blink_n);
}

// Called every frame by a screen's input function. While t counts from 32 down to 0 it restarts
// the placers with a smaller offset, and the call with t = 0 also starts the item fades. After
// that t stays at -1 and the phase changes once the helper objects are gone. A closing screen gets
// false.
bool screen_opening(ScreenBase* s) {
    if (s->phase != kScreenOpening) return s->phase == kScreenInput;
    PartList* list = s->parts.get();
    const i32 n = list ? list->count : 0;
    if (s->t >= 0) {
        part_placer_start(list, 0, s->heading_parts, slide_offset(kHeadingSlide, s->t), 0);
        part_placer_start(list, s->heading_parts, n - s->heading_parts, 0, slide_offset(kItemsSlide, s->t));
        if (s->t == 0)
            staggered_fade_start(list, s->heading_parts, 1, n - s->heading_parts, kItemFadePeriod, kItemFadeFrames);
        --s->t;
        return false;
    }
    // The opening's placers and fades have run out: only the screen, its
    // panel and its highlight are left.
    if (option_object_count() > 3) return false;
    s->phase = kScreenInput;
    return true;
}

// The cast holds because the MenuObject head is the first member of ScreenBase; class_id must name
// a class whose object begins with a ScreenBase.
bool option_screen_ready(u32 class_id) {
    const MenuObject* o = menu_object_find(kMenuOption, class_id);
    const auto* s = reinterpret_cast<const ScreenBase*>(o);
    return s && s->phase == kScreenInput && !s->busy;
}

void screen_close(ScreenBase* s) {
    option_objects_end_class(kClassWindowPanel);
    option_objects_end_class(kClassBlink);
    // The blink object has just been ended, so the pointer to it must not be kept.
    s->blink = nullptr;
    s->phase = kScreenClosing;
}

// The part list was handed to the panel, blink, placers and fades, so it is freed only when no
// object but the screen remains. Each closing function stops calling this after the first true,
// since the pointers are then null.
bool screen_closed(ScreenBase* s) {
    if (option_object_count() > 1) return false;
    part_list_free(s->parts.get());
    text_lines_free(s->text.get());
    s->parts = nullptr;
    s->text = nullptr;
    return true;
}

// ---- Main menu ---------------------------------------------------------------------

namespace {

struct MainMenu {
    ScreenBase base;
};

const u8 kMainMenuGroups[] = {kGrpMainHeading, kGrpMainItems, kGrpMainMarks, kPartListEnd};

// The settings flag counts even with no profile selected; the profile's own flag is looked at only
// when the index is in range. Opening the game options clears both.
bool unlock_mark() {
    if (g_settings.flags & kSettingsUnlockNew) return true;
    const i8 p = g_settings.profile;
    return p >= 0 && p < i8(kProfileCount) && (g_profiles[p].medals & kMedalNewUnlock);
}

i32 main_menu_input(MenuObject* o);
i32 main_menu_closing(MenuObject* o);

// Recolours all the items instead of just the old and new one, so it needs no memory of the
// previous selection.
void main_menu_show(MainMenu* m) {
    using namespace option_parts;
    PartList* list = m->base.parts.get();
    for (i32 i = 0; i < kMainItemCount; ++i)
        parts_set_clut(list, kMainItems + i, 1, i == g_option_mode.main_item ? kClutCurrent : kClutItem);
    blink_move(m->base.blink.get(), kMainItems + g_option_mode.main_item, 1, kClutItem);
}

i32 main_menu_start(MenuObject* o) {
    using namespace option_parts;
    auto* m = reinterpret_cast<MainMenu*>(o);
    screen_begin(&m->base, kMainMenuGroups, 1, kMainItems + g_option_mode.main_item, 1);
    PartList* list = m->base.parts.get();
    // The marks are evaluated once per menu object. That is enough, because returning from a
    // screen creates a new main menu, which reads the flags again.
    parts_set_hidden(list, kMainMarks, 1, !unlock_mark());
    parts_set_hidden(list, kMainMarks + 1, 1, !gallery_has_unviewed());
    main_menu_show(m);
    o->update = main_menu_input;
    return 0;
}

// The cursor moves before the confirm keys are tested, so Down and Cross in the same frame choose
// the new item. Up on item 0 wraps to the last one, and Down on the last wraps to 0.
i32 main_menu_input(MenuObject* o) {
    auto* m = reinterpret_cast<MainMenu*>(o);
    if (!screen_opening(&m->base)) return 0;
    i8& item = g_option_mode.main_item;
    const u16 keys = menu_pad_read(kMenuOption, 0);
    if (keys & padbit::Up) item = i8(item == 0 ? kMainItemCount - 1 : item - 1);
    else if (keys & padbit::Down) item = i8(item == kMainItemCount - 1 ? 0 : item + 1);
    if (keys & (padbit::Cross | padbit::Triangle)) {
        // Triangle alone acts as choosing Exit; if Cross is pressed as well, the item under the
        // cursor wins.
        if (!(keys & padbit::Cross)) item = kItemExit;
        screen_close(&m->base);
        o->update = main_menu_closing;
    }
    main_menu_show(m);
    return 0;
}

// The request is raised only after the list and text are freed, so the next screen is not created
// while this one still holds them. The choice itself travels in main_item.
i32 main_menu_closing(MenuObject* o) {
    auto* m = reinterpret_cast<MainMenu*>(o);
    if (!screen_closed(&m->base)) return 0;
    g_option_mode.request = kRequestItemChosen;
    o->update = nullptr;
    return 0;
}

// Ends itself on its first call and raises no request.
i32 unused_screen(MenuObject* o) {
    o->update = nullptr;
    return 0;
}

}  // namespace

const MenuClassRow g_main_menu_class = {main_menu_start, sizeof(MainMenu)};
const MenuClassRow g_unused_screen_class = {unused_screen, sizeof(MenuObject)};

// ---- The mode ----------------------------------------------------------------------

namespace {

constexpr i32 kFadeFrames = 16;
constexpr u8 kBackdropLevel = 64;
// Indexed by main_item, so the order must match the first four values of MainItem.
constexpr i32 kSettingsScreens[4] = {kClassKeyConfig, kClassGameOptions, kClassData, kClassSound};

// The background: the pattern stretched over each half of the screen,
// half-transparent over the title backdrop.
struct Background {
    PacketFT4 half[2][2];
};
Background s_background;

// Built once for both display buffers; afterwards only the linking is repeated. The two quads
// cover x from -256 to 0 and from 0 to 256. The first quad's tag points at the second, whose tag
// ends the chain, so background_link can insert the pair as one piece.
void background_build() {
    const PictureCell& c = g_option_pictures[kPicPattern];
    for (auto& buffer : s_background.half)
        for (i32 k = 0; k < 2; ++k) {
            PacketFT4* p = init_textured_quad_packet(&buffer[k]);
            p->r = p->g = p->b = kPartNeutral;
            p->code |= kCodeSemiTransparent;
            p->clut = kClutPattern;
            p->tpage = c.page;
            const i16 x0 = i16(-256 + 256 * k), x1 = i16(x0 + 256);
            p->xy0 = {x0, -120};
            p->xy1 = {x1, -120};
            p->xy2 = {x0, 120};
            p->xy3 = {x1, 120};
            p->uv0 = {c.u, c.v};
            // The last texel is inclusive: a cell at u = 0 with w = 256 gives 255, which still
            // fits the byte.
            p->uv1 = {u8(c.u + c.w - 1), c.v};
            p->uv2 = {c.u, u8(c.v + c.h - 1)};
            p->uv3 = {u8(c.u + c.w - 1), u8(c.v + c.h - 1)};
            p->tag = k == 0 ? addr32(&buffer[1]) : kEndTag;
        }
}

void background_link() {
    PacketFT4* b = s_background.half[g_ot_buffer_index & 1];
    ot_link_value(&g_front_ot[5], &b[0], &b[1]);
}

// One display frame. The pool runs before the wait, so whatever the objects link belongs to the
// same frame as the background.
void frame(bool run_pool = true) {
    if (run_pool) option_pool_run();
    background_link();
    task_wait(1);
}

void open_main_menu() { option_object_create(kClassMainMenu); }

// The exit prompt: the save flow again and again until it finishes.
void exit_prompt() {
    OptionModeState& m = g_option_mode;
    m.exit_prompt = 1;
    m.card_result = kCardFlowRunning;
    m.zoom_start = kExitPromptZoom;
    m.data_row = 1;
    bool unasked = false;
    for (;;) {
        m.card_result = kCardFlowRunning;
        // If the flow cannot be started, nothing would ever set a result, so it is treated as
        // finished and the mode can still be left.
        if (!card_operation_start(kFlowSave, unasked)) m.card_result = kCardFlowFinished;
        while (m.card_result == kCardFlowRunning) frame();
        if (m.card_result == kCardFlowFinished) break;
        // Decides whether the next round skips the save question; a plain kCardFlowAgain asks it
        // again.
        unasked = m.card_result == kCardFlowAgainUnasked;
    }
    m.exit_prompt = 0;
}

}  // namespace

void option_mode() {
    OptionModeState& m = g_option_mode;
    // Must come before option_saved_copy_take, because the saved copy is part of this structure
    // and would be wiped.
    m = OptionModeState{};
    g_title_backdrop_show = 1;
    option_saved_copy_take();
    option_pool_init();
    background_build();
    m.request = kRequestMainMenu;
    transition_start(4, kFadeFrames, 0);
    g_title_backdrop_level = kBackdropLevel;
    // No screen exists yet during the fade-in, so the pool is not run.
    for (i32 i = 0; i < kFadeFrames; ++i) frame(false);

    for (;;) {
        if (const u8 r = m.request) {
            se_play_raw(4, 4);
            // Tested before the other requests, so Exit never reaches the settings table below.
            if (r == kRequestItemChosen && m.main_item == kItemExit) break;
            if (r == kRequestMainMenu) {
                open_main_menu();
            } else if (r == kRequestItemChosen) {
                if (m.main_item == kItemGallery) {
                    // The gallery is called directly instead of being created as an object, so the
                    // main menu is reopened here and not through a request.
                    gallery_view();
                    se_play_raw(4, 4);
                    open_main_menu();
                } else {
                    option_object_create(u32(kSettingsScreens[std::clamp<i32>(m.main_item, 0, 3)]));
                }
            }
            m.request = kRequestNone;
        }
        frame();
    }

    // Runs before the fade-out, while the pool and the background are still being served by frame.
    if ((g_settings.flags & kSettingsAutoSave) && option_records_changed()) exit_prompt();
    transition_start(5, kFadeFrames, 0);
    for (i32 i = 0; i < kFadeFrames; ++i) frame();
    g_title_backdrop_level = 0;
}
