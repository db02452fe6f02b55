// The settings screens of the option mode: key configuration, game options
// and sound.
#include <algorithm>
#include <cstdio>
#include "game/frontend/screens/menu_tables.h"
#include "game/frontend/screens/option_screens.h"
#include "game/runtime/display.h"
#include "game/runtime/music.h"
#include "game/runtime/pads.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"

namespace {

using namespace option_parts;

// Numbers drawn as text are linked here afresh on each input frame, unlike the part lists, whose
// parts are only shown or hidden.
PacketTag* text_entry() { return &g_front_ot[4]; }

// ---- Key configuration -----------------------------------------------------------

// The slots in screen order and the pad button bit of each.
constexpr u8 kSlotBits[8] = {5, 6, 4, 7, 2, 0, 3, 1};
// Values as held in KeyConfig::slot: 0 is none, and a value a stands for game action a + 3, so 3,
// 2 and 1 mean actions 6, 5 and 4.
constexpr u8 kSlotDefaults[8] = {3, 2, 0, 1, 0, 0, 0, 0};  // circle, cross and square
constexpr u8 kSlotValues = 4;                             // none, then game actions 4-6
constexpr i32 kFirstConfigurableAction = 4;

// A working copy of the assignment. Presses change only slot; g_settings is written when Start is
// pressed.
struct KeyConfig {
    ScreenBase base;
    u8 slot[8];
};

const u8 kKeyConfigGroups[] = {kGrpKeyHeading, kGrpKeyButtons, kGrpKeyValues, kGrpKeyHelp, kPartListEnd};

// Each slot owns four consecutive value parts, of which one is left visible. Slot 2 with value 1
// shows part kKeyValues + 9.
void key_config_show(KeyConfig* k) {
    PartList* list = k->base.parts.get();
    for (i32 s = 0; s < 8; ++s)
        for (i32 v = 0; v < kSlotValues; ++v) parts_set_hidden(list, kKeyValues + kSlotValues * s + v, 1, v != k->slot[s]);
}

i32 key_config_input(MenuObject* o);
i32 key_config_closing(MenuObject* o);

// Rebuilds the slots by asking which buttons trigger each action, not by decoding key_config.
// Several slots may hold the same action; if one button appeared in more than one mask, the
// highest action would win.
i32 key_config_start(MenuObject* o) {
    auto* k = reinterpret_cast<KeyConfig*>(o);
    for (i32 s = 0; s < 8; ++s) {
        k->slot[s] = 0;
        for (i32 a = 1; a < kSlotValues; ++a) {
            u16 mask = 0;
            pad_action_bits(kFirstConfigurableAction + a - 1, &mask);
            if (mask & (1u << kSlotBits[s])) k->slot[s] = u8(a);
        }
    }
    screen_begin(&k->base, kKeyConfigGroups, 1, kKeyHelp, 2);
    key_config_show(k);
    o->update = key_config_input;
    return 0;
}

i32 key_config_input(MenuObject* o) {
    auto* k = reinterpret_cast<KeyConfig*>(o);
    if (!screen_opening(&k->base)) return 0;
    const u16 keys = menu_pad_read(kMenuOption, 0xFFFF);
    if (keys & padbit::Start) {
        for (i32 s = 0; s < 8; ++s) {
            const u8 bit = kSlotBits[s], a = k->slot[s] % kSlotValues;
            // Stores bit + 16 minus the action number, which is a + 3. Button bit 5 with a = 3
            // (action 6) gives 15, and bit 7 with a = 1 (action 4) gives 19. Assigned buttons thus
            // lie between 10 and 19 and cannot collide with 32, the value for none.
            g_settings.key_config[bit] = a ? u8(bit + 13 - a) : 32;
        }
        screen_close(&k->base);
        o->update = key_config_closing;
        return 0;
    }
    bool changed = false;
    // The defaults are applied before the slot buttons are looked at, so a slot button pressed in
    // the same frame advances its default by one.
    if (keys & padbit::Select) {
        std::copy(kSlotDefaults, kSlotDefaults + 8, k->slot);
        changed = true;
    }
    for (i32 s = 0; s < 8; ++s)
        if (keys & (1u << kSlotBits[s])) {
            // Each press of a button steps its own slot through 0, 1, 2, 3 and back to 0.
            k->slot[s] = u8((k->slot[s] + 1) % kSlotValues);
            changed = true;
        }
    if (changed) se_play(4, 2);
    key_config_show(k);
    return 0;
}

i32 key_config_closing(MenuObject* o) {
    auto* k = reinterpret_cast<KeyConfig*>(o);
    if (!screen_closed(&k->base)) return 0;
    g_option_mode.request = kRequestMainMenu;
    o->update = nullptr;
    return 0;
}

// ---- Game options ----------------------------------------------------------------

enum GameRow : i8 { kRowLives, kRowDifficulty, kRowVibration, kRowPika, kRowMedals, kRowAssist, kGameRows };
// Inclusive limits, used for clamping, for wrapping and for numbering the value parts. The medals
// row has the single value 0, so Left and Right leave it as it is.
constexpr u8 kRowLow[kGameRows] = {1, 0, 0, 0, 0, 0};
constexpr u8 kRowHigh[kGameRows] = {9, 4, 2, 1, 0, 1};
// First value part of each row (lives are digits).
constexpr i32 kRowValueParts[kGameRows] = {-1, kGameDifficulty, kGameVibration, kGamePika, -1, kGameAssist};

// Values being edited, one byte per row. They return to g_settings on Triangle, except vibration,
// which is written at once.
struct GameOptions {
    ScreenBase base;
    u8 value[kGameRows];
    u8 medals_shown;
};

const u8 kGameOptionsGroups[] = {kGrpGameHeading, kGrpGameLabels, kGrpGameValues, kPartListEnd};

// Needs every bit of the mask: a profile with only some of these medals does not get the row.
bool selected_profile_has_medals() {
    const i8 p = g_settings.profile;
    return p >= 0 && p < i8(kProfileCount) && (g_profiles[p].medals & kMedalShipMask) == kMedalShipMask;
}

// Value parts are numbered from the row's low limit, so the part for value v is first + v - low.
// Rows marked -1 have no such parts and are skipped.
void game_options_show(GameOptions* g) {
    PartList* list = g->base.parts.get();
    for (i32 r = 0; r < kGameRows; ++r) {
        const i32 first = kRowValueParts[r];
        if (first < 0) continue;
        for (i32 v = kRowLow[r]; v <= kRowHigh[r]; ++v) parts_set_hidden(list, first + v - kRowLow[r], 1, v != g->value[r]);
    }
    if (!g->medals_shown) parts_set_hidden(list, kGameMedals, 1, true);
    blink_move(g->base.blink.get(), kGameLabels + g_option_mode.game_row, 1, kClutItem);
}

i32 game_options_input(MenuObject* o);
i32 game_options_closing(MenuObject* o);

i32 game_options_start(MenuObject* o) {
    auto* g = reinterpret_cast<GameOptions*>(o);
    const SettingsBlock& s = g_settings;
    g->value[kRowLives] = s.lives;
    g->value[kRowDifficulty] = s.difficulty;
    g->value[kRowVibration] = s.vibration;
    g->value[kRowPika] = (s.flags & kSettingsAltPacks) ? 1 : 0;
    g->value[kRowMedals] = 0;
    g->value[kRowAssist] = (s.flags & kSettingsGaugeAssist) ? 1 : 0;
    // A stored value outside its limits would match no value part and leave the row blank, so it
    // is brought into range first.
    for (i32 r = 0; r < kGameRows; ++r) g->value[r] = u8(std::clamp<i32>(g->value[r], kRowLow[r], kRowHigh[r]));
    // Entering the screen acknowledges the unlocks.
    const i8 p = g_settings.profile;
    // This alters the records themselves, so opening the screen can already make
    // option_records_changed return true.
    if (p >= 0 && p < i8(kProfileCount)) g_profiles[p].medals = u16(g_profiles[p].medals & ~kMedalNewUnlock);
    g_settings.flags = u8(g_settings.flags & ~kSettingsUnlockNew);
    g->medals_shown = selected_profile_has_medals();
    i8& row = g_option_mode.game_row;
    row = i8(std::clamp<i32>(row, 0, kGameRows - 1));
    // The remembered row may point at medals from a visit with another profile; the cursor must
    // not rest on a hidden row.
    if (!g->medals_shown && row == kRowMedals) row = kRowAssist;
    screen_begin(&g->base, kGameOptionsGroups, 1, kGameLabels + row, 1);
    PartList* list = g->base.parts.get();
    if (!g->medals_shown) parts_set_hidden(list, kGameLabels + kRowMedals, 1, true);
    game_options_show(g);
    o->update = game_options_input;
    return 0;
}

// Triangle is handled first and returns, so other keys of that frame are ignored and the lives
// number is no longer linked during the closing.
i32 game_options_input(MenuObject* o) {
    auto* g = reinterpret_cast<GameOptions*>(o);
    if (!screen_opening(&g->base)) return 0;
    i8& row = g_option_mode.game_row;
    const u16 keys = menu_pad_read(kMenuOption, row == kRowVibration ? padbit::Left | padbit::Right : 0);
    if (keys & padbit::Triangle) {
        SettingsBlock& s = g_settings;
        s.lives = g->value[kRowLives];
        s.difficulty = g->value[kRowDifficulty];
        // Replaces just the two flags edited here and keeps the other bits of the settings.
        s.flags = u8((s.flags & ~(kSettingsAltPacks | kSettingsGaugeAssist)) |
                     (g->value[kRowPika] ? kSettingsAltPacks : 0) | (g->value[kRowAssist] ? kSettingsGaugeAssist : 0));
        screen_close(&g->base);
        o->update = game_options_closing;
        return 0;
    }
    const i32 step = (keys & padbit::Up) ? -1 : (keys & padbit::Down) ? 1 : 0;
    if (step) {
        // Steps past the medals row while it is hidden: Up from row 5 lands on 4, then goes on to
        // 3. One row at most is skipped, so the loop ends.
        do row = i8((row + step + kGameRows) % kGameRows);
        while (row == kRowMedals && !g->medals_shown);
    }
    const i32 change = (keys & padbit::Left) ? -1 : (keys & padbit::Right) ? 1 : 0;
    if (change) {
        const i32 low = kRowLow[row], span = kRowHigh[row] - low + 1;
        u8& v = g->value[row];
        // Wraps inside the row's limits. Lives has low 1 and span 9: Right on 9 gives 1 + (8 + 1 +
        // 9) % 9 = 1, and Left on 1 gives 9. Adding span keeps the remainder from going negative.
        v = u8(low + (v - low + change + span) % span);
        if (span > 1) se_play(4, 2);
        if (row == kRowVibration) {
            // Stored immediately, unlike the other rows, so the Triangle branch does not need to
            // write it.
            g_settings.vibration = v;
            if (v != 0) {
                // The earlier pulse is ended first so that quick changes do not run two at once. A
                // pulse is an option object too, so screen_closed waits for it.
                option_objects_end_class(kClassVibrationPulse);
                vibration_pulse_start(v);
            }
        }
    }
    game_options_show(g);
    char digits[4];
    std::snprintf(digits, sizeof digits, "%u", g->value[kRowLives]);
    text_line_link(g->base.text.get(), 0, 40, -62, digits, row == kRowLives ? kFontClutYellow : kFontClutWhite,
                   text_entry());
    return 0;
}

i32 game_options_closing(MenuObject* o) {
    auto* g = reinterpret_cast<GameOptions*>(o);
    if (!screen_closed(&g->base)) return 0;
    g_option_mode.request = kRequestMainMenu;
    o->update = nullptr;
    return 0;
}

// ---- Sound -----------------------------------------------------------------------

enum SoundRow : i8 { kRowVoice, kRowBgm, kRowSeVolume, kRowBgmVolume, kSoundRowCount };
// Inclusive upper limits; every row starts at 0, so the number of values is one more.
constexpr u8 kSoundHigh[kSoundRowCount] = {202, 52, 100, 100};

struct SoundScreen {
    ScreenBase base;
    u8 se_volume, bgm_volume;
    u8 releasing;
};

// The sound test's voices load their banks on demand, which takes frames:
// they play in a task of their own, which clears the busy byte when done.
u8 s_voice_task_busy = 0;

void voice_play_task(void* params, u32) {
    const u32 voice = *static_cast<u32*>(params);
    // The reset happens only before the first voice since the screen was opened. The same flag
    // later tells sound_input that there is something to release.
    if (!g_option_mode.voice_loaded) sound_test_reset();
    g_option_mode.voice_loaded = 1;
    sound_test_play(i32(voice));
    // Cleared last, because sound_input takes keys again and sound_closing may finish as soon as
    // it is 0.
    s_voice_task_busy = 0;
}

void voice_release_task(void*, u32) {
    sound_test_release();
    s_voice_task_busy = 0;
}

bool voice_task_start(TaskEntry* body, u32 voice) {
    // Set before the task exists, so the screen is blocked from this frame on. If creation fails
    // no task would clear it, hence the reset below.
    s_voice_task_busy = 1;
    auto* params = static_cast<u32*>(task_create(kTaskCallOverlay, fn_addr32(body), 0));
    if (!params) {
        s_voice_task_busy = 0;
        return false;
    }
    // Filled in after task_create returns, so this relies on the new task not running until the
    // caller gives up control.
    params[0] = voice;
    return true;
}

const u8 kSoundGroups[] = {kGrpSoundHeading, kGrpSoundRows, kPartListEnd};

i32 sound_input(MenuObject* o);
i32 sound_closing(MenuObject* o);

i32 sound_start(MenuObject* o) {
    auto* s = reinterpret_cast<SoundScreen*>(o);
    s->se_volume = u8(std::min<u32>(g_settings.se_volume, 100));
    s->bgm_volume = u8(std::min<u32>(g_settings.bgm_volume, 100));
    g_option_mode.voice_loaded = 0;
    i8& row = g_option_mode.sound_row;
    row = i8(std::clamp<i32>(row, 0, kSoundRowCount - 1));
    screen_begin(&s->base, kSoundGroups, 1, kSoundRows + row, 1);
    o->update = sound_input;
    return 0;
}

// Returns a reference so that drawing and changing share one path. The test numbers live in
// g_option_mode and survive leaving the screen; the volumes belong to the screen object until
// sound_closing stores them.
u8& sound_value(SoundScreen* s, i32 row) {
    OptionModeState& m = g_option_mode;
    return row == kRowVoice ? m.voice_test : row == kRowBgm ? m.bgm_test : row == kRowSeVolume ? s->se_volume : s->bgm_volume;
}

i32 sound_input(MenuObject* o) {
    auto* s = reinterpret_cast<SoundScreen*>(o);
    if (!screen_opening(&s->base)) return 0;
    i8& row = g_option_mode.sound_row;
    // Keys are dropped while a voice task works, so no second one can start, but the rows are
    // still drawn.
    const u16 keys = s_voice_task_busy ? 0 : menu_pad_read(kMenuOption, 0);
    if (keys & padbit::Triangle) {
        bgm_stop();
        // The release runs as a task as well; its busy byte holds back sound_closing, so the main
        // menu is not requested before it is done.
        if (g_option_mode.voice_loaded) voice_task_start(voice_release_task, 0);
        screen_close(&s->base);
        o->update = sound_closing;
        return 0;
    }
    const i32 step = (keys & padbit::Up) ? -1 : (keys & padbit::Down) ? 1 : 0;
    if (step) {
        // A test sound stops when the cursor leaves its row.
        if (row == kRowVoice) sound_test_stop();
        if (row == kRowBgm) bgm_stop();
        row = i8((row + step + kSoundRowCount) % kSoundRowCount);
    }
    const i32 change = (keys & padbit::Left) ? -1 : (keys & padbit::Right) ? 1 : 0;
    if (change) {
        u8& v = sound_value(s, row);
        const i32 span = kSoundHigh[row] + 1;
        // Volume has span 101: Right on 100 gives 202 % 101 = 0, and Left on 0 gives 100.
        v = u8((v + change + span) % span);
        se_play(4, 2);
        // Volumes are applied at once so the change can be heard, but are stored only in
        // sound_closing.
        if (row == kRowSeVolume) se_set_master_volume(v);
        if (row == kRowBgmVolume) bgm_set_volume(v);
    }
    if (keys & padbit::Cross) {
        // The voice number passed on is one above the number shown: 0 on screen plays 1, and 202
        // plays 203.
        if (row == kRowVoice) voice_task_start(voice_play_task, u32(g_option_mode.voice_test) + 1);
        if (row == kRowBgm) bgm_play(g_option_mode.bgm_test);
    }
    blink_move(s->base.blink.get(), kSoundRows + row, 1, kClutItem);
    for (i32 r = 0; r < kSoundRowCount; ++r) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%u", sound_value(s, r));
        text_line_link(s->base.text.get(), r, 60, -46 + 20 * r, digits, r == row ? kFontClutYellow : kFontClutWhite,
                       text_entry());
    }
    return 0;
}

i32 sound_closing(MenuObject* o) {
    auto* s = reinterpret_cast<SoundScreen*>(o);
    // The busy test must come first. screen_closed frees the list and text when it returns true,
    // so it may only be asked once the result will be acted on.
    if (s_voice_task_busy || !screen_closed(&s->base)) return 0;
    SettingsBlock& st = g_settings;
    st.se_volume = s->se_volume;
    st.bgm_volume = s->bgm_volume;
    sound_set_mono(st.flags & kSettingsMono);
    se_set_master_volume(st.se_volume);
    bgm_set_volume(st.bgm_volume);
    g_option_mode.request = kRequestMainMenu;
    o->update = nullptr;
    return 0;
}

}  // namespace

// Each size must be that of the structure the start function casts its object to, since the fields
// behind the ScreenBase are written straight away.
const MenuClassRow g_key_config_class = {key_config_start, sizeof(KeyConfig)};
const MenuClassRow g_game_options_class = {game_options_start, sizeof(GameOptions)};
const MenuClassRow g_sound_screen_class = {sound_start, sizeof(SoundScreen)};
