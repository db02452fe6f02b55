// Shared set-up of the in-play front-end tests (entry controller, HUD,
// pop-ups, ship window, after-stage screens): the display framework's
// tables, player 1's record, the pads and the game words they read, saved
// and restored around each test; readers of the sprites linked into a
// front-table entry.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/frontend/entry.h"
#include "game/frontend/hud.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/pads.h"
#include "game/runtime/task.h"
#include "host/ptr32.h"
#include "tests/game/frontend/records_fixture.h"

namespace frontend_test {

// The sprites linked at a front-table entry, head first.
inline std::vector<const PacketSprite*> linked_sprites(u32 entry) {
    std::vector<const PacketSprite*> out;
    for (u32 a = g_front_ot[entry]; !is_end_tag(a) && !ot_is_table_entry(a) && out.size() < 4096;
         a = *from32<u32>(a)) {
        const u8 code = from32<u8>(a)[7];
        if ((code & 0xFC) == 0x64) out.push_back(from32<const PacketSprite>(a));
    }
    return out;
}

// The texture page a linked packet is drawn with: that of the nearest draw
// mode ahead of it in its entry's chain (-1 none, or the packet not linked).
inline i32 page_for(u32 entry, const void* packet) {
    i32 page = -1;
    for (u32 a = g_front_ot[entry], n = 0; !is_end_tag(a) && !ot_is_table_entry(a) && n < 4096;
         a = *from32<u32>(a), ++n) {
        if (from32<const void>(a) == packet) return page;
        const u32 word1 = from32<u32>(a)[1];
        if (word1 >> 24 == 0xE1) page = i32(word1 & 0x9FF);
    }
    return -1;
}

// A sprite's colour word (r | g << 8 | b << 16).
inline u32 rgb_of(const PacketSprite* s) {
    u32 w;
    std::memcpy(&w, reinterpret_cast<const u8*>(s) + 4, 4);
    return w & 0xFFFFFF;
}

// The sprite linked at (x, y), or null.
inline const PacketSprite* sprite_at(const std::vector<const PacketSprite*>& s, i32 x, i32 y) {
    for (const PacketSprite* p : s)
        if (p->xy.x == x && p->xy.y == y) return p;
    return nullptr;
}

// The digit a sprite shows in a digit cell table (-1 none).
inline i32 digit_of(const PacketSprite* s, const HudDigitCell (&cells)[10]) {
    if (!s) return -1;
    for (i32 d = 0; d < 10; ++d)
        if (cells[d].u == s->uv.u && cells[d].v == s->uv.v) return d;
    return -1;
}

// The character of the HUD font a sprite shows (0 none).
inline char glyph_of(const PacketSprite* s) {
    if (!s) return 0;
    for (u32 i = 1; i < 64; ++i)
        if (g_hud_font[i].u == s->uv.u && g_hud_font[i].v == s->uv.v) return char(0x20 + i);
    return ' ';
}

class PlayScreenTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        saved_player_ = std::make_unique<u8[]>(sizeof(PlayerRecord));
        std::memcpy(saved_player_.get(), static_cast<const void*>(&g_players[0]), sizeof(PlayerRecord));
        std::memcpy(saved_pads_, g_pad_state, sizeof saved_pads_);
        saved_phase_ = g_phase;
        saved_encroachment_ = g_encroachment;
        saved_percent_ = g_encroachment_percent;
        saved_tier_ = g_encroachment_tier;
        // A new record, as at the program's start: an earlier screen (the
        // selection screen starts a game with a full, announced gauge) leaves
        // fields that the HUD reads.
        std::memset(static_cast<void*>(&g_players[0]), 0, sizeof(PlayerRecord));
        display_init_320();
        display_reset_frame_state();
        std::memset(g_pad_state, 0, sizeof g_pad_state);
        g_phase = -1;
        g_pause_request = 0;
        g_entry_lock = 0;
        g_demo_play = 0;
        g_launch_hold = 0;
        g_continue_active = 0;
        g_special_owner = 0;
        g_player_hold_mask = 0;
        g_stage_end_state = 0;
        g_frame_counter = 0;
        g_chain2_counter = 0;
        g_players[0].index = 0;
        g_players[0].present = g_players[0].active = g_players[0].continuing = 0;
        g_players[0].pad = &g_pad_state[0];
        set_gauge(0);
        hud_init();
        tables();
    }
    void TearDown() override {
        task_system_init();
        std::memcpy(static_cast<void*>(&g_players[0]), saved_player_.get(), sizeof(PlayerRecord));
        std::memcpy(g_pad_state, saved_pads_, sizeof saved_pads_);
        g_phase = saved_phase_;
        g_encroachment = saved_encroachment_;
        g_encroachment_percent = saved_percent_;
        g_encroachment_tier = saved_tier_;
        g_special_owner = 0;
        g_chain2_counter = 0;
        g_stage_end_state = -1;
        display_reset_frame_state();
        RecordsTest::TearDown();
    }
    // The next frame's tables: swapped and cleared.
    static void tables() {
        swap_frame_buffers();
        clear_ordering_tables();
    }
    static void set_gauge(i32 value) {
        g_encroachment = value;
        g_encroachment_percent = u16(value / kGaugeOnePercent);
    }
    // One frame of the HUD: fresh tables, the counters, hud_draw.
    static void hud_frame() {
        tables();
        hud_draw();
        ++g_frame_counter;
        g_vblank_total = u16(g_vblank_total + 2);
    }
    // New presses for one frame.
    static void press(u16 pad, u8 actions) {
        g_pad_state[0].pressed = pad;
        g_pad_state[0].new_actions = actions;
    }
    static void release() { press(0, 0); }

private:
    std::unique_ptr<u8[]> saved_player_;
    PadState saved_pads_[2]{};
    i16 saved_phase_ = 0;
    i32 saved_encroachment_ = 0;
    u16 saved_percent_ = 0;
    u8 saved_tier_ = 0;
};

}  // namespace frontend_test
