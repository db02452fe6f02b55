#include "game/frontend/mode_menu.h"

#include "game/frontend/screens/screen_sprite.h"
#include "game/runtime/display.h"
#include "game/draw2d/transition.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/pads.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"

ModeMenu g_mode_menu;

namespace {

constexpr u16 kMenuPage = 29;
constexpr u32 kMenuEntry = 1;
constexpr u32 kBright = grey(128), kDim = grey(64);
constexpr u8 kConfirmActions = action::A | action::B | action::C;

struct MenuSprite {
    u16 clut;
    u8 u, v;
    u16 width, height;
    i16 x, y;
};
constexpr MenuSprite kMenuSpritesTable[kMenuSprites] = {
    {0x44F7, 0, 208, 240, 24, -140, -24}, {0x4537, 0, 232, 240, 24, -104, -24},
    {0x44F7, 0, 208, 240, 24, -140, 8},   {0x4537, 0, 232, 240, 24, -104, 8},
    {0x44F7, 0, 208, 240, 24, -140, 40},  {0x4537, 0, 232, 240, 24, -104, 40},
    {0x44F6, 0, 184, 96, 24, -80, -24},   {0x44F6, 0, 160, 64, 24, 16, -24},  // built as 0x45B6
    {0x4536, 96, 184, 80, 24, -72, 8},    {0x45B6, 0, 160, 64, 24, 8, 8},
    {0x4576, 176, 184, 80, 24, -72, 40},  {0x45B6, 0, 160, 64, 24, 8, 40},
};

void menu_build(ModeMenu& m) {
    for (u32 b = 0; b < 2; ++b)
        for (i32 i = 0; i < kMenuSprites; ++i) {
            const MenuSprite& s = kMenuSpritesTable[i];
            const SpriteImage image = {s.u, s.v, s.width, s.height, s.clut, kMenuPage};
            screen_sprite_set(&m.sprites[b][i], image, kSemiTransparent | kBright);
        }
}

void menu_reset(ModeMenu& m) {
    m.cursor = 0;
    m.level[0] = 4;
    m.level[1] = m.level[2] = 0;
}

// Draws for n frames without reading input.
void draw_frames(ModeMenu& m, i32 n) {
    for (i32 i = 0; i < n; ++i) {
        mode_menu_draw(&m, 0);
        task_wait(1);
    }
}

}  // namespace

// Mended: the menu's sprites are kept by the front tables' buffer, as every
// front-end screen's are, so they are linked into a front table (over the
// scene and the title backdrop, as entry 1 of the scene's table would draw
// them). The scene's tables go by their own buffer index, which a frozen
// scene holds and a restarted one flips once more, and a pair written for
// one buffer must go into a table of the same buffer.
void mode_menu_draw(ModeMenu* menu, i32) {
    ModeMenu& m = *menu;
    SpriteEntry* s = m.sprites[screen_buffer()];
    PacketTag* entry = &g_front_ot[kMenuEntry];
    for (i32 k = 0; k < kMenuItems; ++k) {
        if (k == m.cursor) {
            if (m.level[k] < 4) ++m.level[k];
        } else if (m.level[k] > 0) {
            --m.level[k];
        }
        const u32 colour = k == m.cursor && m.level[k] == 4 ? kBright : kDim;
        screen_sprite_colour(&s[6 + 2 * k], colour);
        screen_sprite_colour(&s[7 + 2 * k], colour);
    }
    // Linked at the head of the entry: the words first, so that they are
    // drawn after the bars.
    for (i32 i = kMenuSprites - 1; i >= 6; --i)
        screen_sprite_link(&s[i], entry, kMenuSpritesTable[i].x, kMenuSpritesTable[i].y);
    for (i32 i = 5; i >= 0; --i) {
        const i32 level = m.level[i / 2];
        const i32 slide = i % 2 == 0 ? 2 * level : -2 * level;
        screen_sprite_link(&s[i], entry, kMenuSpritesTable[i].x + slide, kMenuSpritesTable[i].y);
    }
}

i32 mode_menu() {
    ModeMenu& m = g_mode_menu;
    menu_reset(m);
    m.open = 1;
    g_title_backdrop_show = 1;
    g_title_backdrop_level = 64;
    bgm_play(1);
    menu_build(m);

    transition_start(4, 16, 0);
    draw_frames(m, 16);

    i32 result = kMenuTimeout;
    for (i32 idle = kMenuIdleFrames;;) {
        if (--idle < 0) break;
        const PadState& pad = g_pad_state[0];
        if ((pad.pressed & padbit::Triangle) || (pad.new_actions & kConfirmActions)) {
            se_play(4, 4);
            result = m.cursor;
            break;
        }
        if (pad.pressed & padbit::Down) {
            m.cursor = i8(m.cursor == kMenuItems - 1 ? 0 : m.cursor + 1);
            idle = kMenuIdleFrames;
            se_play(4, 2);
        }
        if (pad.pressed & padbit::Up) {
            m.cursor = i8(m.cursor == 0 ? kMenuItems - 1 : m.cursor - 1);
            idle = kMenuIdleFrames;
            se_play(4, 2);
        }
        mode_menu_draw(&m, 0);
        task_wait(1);
    }

    transition_start(5, 16, 0);
    bgm_fade(16, 0);
    draw_frames(m, 16);
    g_title_backdrop_show = 0;
    g_title_backdrop_level = 0;
    task_wait(1);
    m.open = 0;
    return result;
}
