// The ranking display task.
#include "game/frontend/ranking_display.h"

#include <cstdio>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/frontend/hud.h"
#include "game/frontend/records.h"
#include "game/frontend/screens/screen_sprite.h"
#include "game/play/player.h"
#include "game/runtime/display.h"
#include "game/runtime/draw2d/glyph_text.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/pads.h"
#include "game/runtime/task.h"

u8 g_ranking_display_done = 0;
u8 g_ranking_cycle = 0;
RankingDisplayWork* g_ranking_display = nullptr;

namespace {

constexpr i32 kTables = 10;
constexpr i32 kLife = 1200;
constexpr i32 kLastChange = 1020;
constexpr i32 kPageFrames = 600;
constexpr i32 kBusyFrames = 30;
constexpr i32 kFadeOut = 18;

bool busy(const RankingElement& e) { return e.c < kBusyFrames; }
void restart(RankingElement& e, i32 delay) { e.c = -(kFadeOut + delay); }

struct RowPackets {
    u32 mode[2][2];
    PacketSprite text[2][kRankingRowsPerPage][16];
};
RowPackets g_rows;

void rows_draw(const RankingDisplayWork& w) {
    const RankingTable& table = g_ranking_tables[w.special][w.ship];
    const u32 b = screen_buffer();
    PacketTag* entry = &g_front_ot[4];
    for (i32 i = 0; i < kRankingRowsPerPage; ++i) {
        if (w.rows[i].c < 0) continue;
        const i32 n = kRankingRowsPerPage * w.page + i;
        char name[4], score[11], line[40];
        ranking_row_texts(table[n], name, score);
        std::snprintf(line, sizeof line, "%2d %s %10s", n + 1, name, score);
        const u16 clut = ranking_row_highlighted(w, i) ? 0x4A78 : 0x49F8;
        const i32 level = w.rows[i].c < 8 ? w.rows[i].c * 96 / 8 : 128;
        PacketSprite* last = text_sprites_small(4 * i - 138, 16 * i - 64, line, u16(clut + (b ? 64 : 0)),
                                                grey(u32(level)), g_rows.text[b][i]);
        if (last) ot_add_packet_run(entry, g_rows.text[b][i], last);
    }
    set_draw_mode_prim(g_rows.mode[b], kFontPage);
    ot_add_packet(entry, g_rows.mode[b]);
}

void elements_start(RankingDisplayWork& w) {
    w.title.c = 0;
    w.line.c = -30;
    for (i32 i = 0; i < kRankingRowsPerPage; ++i) w.rows[i].c = -(26 + 3 * i);
    w.ship_name.c = -54;
    w.ranking.c = -74;
    w.designation.c = -90;
    w.bar.c = -104;
}

void elements_step(RankingDisplayWork& w) {
    for (RankingElement* e : {&w.title, &w.line, &w.ship_name, &w.ranking, &w.designation, &w.bar}) ++e->c;
    for (RankingElement& e : w.rows) ++e.c;
}

bool any_busy(const RankingDisplayWork& w) {
    for (const RankingElement* e : {&w.title, &w.line, &w.ship_name, &w.ranking, &w.designation, &w.bar})
        if (busy(*e)) return true;
    for (const RankingElement& e : w.rows)
        if (busy(e)) return true;
    return false;
}

}  // namespace

void ranking_row_texts(const RankingEntry& entry, char name[4], char score[11]) {
    if (ranking_name_allowed(entry.name)) {
        for (i32 i = 0; i < 3; ++i) name[i] = char(entry.name[i] < 0x20 || entry.name[i] > 0x5F ? ' ' : entry.name[i]);
    } else {
        name[0] = name[1] = name[2] = '*';
    }
    name[3] = 0;
    std::snprintf(score, 11, "%u", entry.score);
}

i32 ranking_row_highlighted(const RankingDisplayWork& w, i32 row) {
    if (!w.entry_mode || w.place < 0) return 0;
    const i32 table = w.place_ship + (w.played_special ? 5 : 0);
    return w.table == table && w.page == w.place / kRankingRowsPerPage &&
           row == w.place % kRankingRowsPerPage;
}

void ranking_display_open(RankingDisplayWork* work, u32 flags) {
    RankingDisplayWork& w = *work;
    w.place = -1;
    if (flags & 1) {
        w.played_special = g_game_mode == kGameModeSpecial;
        u8 best = kNoPlace;
        for (u32 s = 0; s < kProfileShips; ++s)
            if (g_record_keeping.ranking_place[s] < best) {
                best = g_record_keeping.ranking_place[s];
                w.place_ship = u8(s);
            }
        const PlayerRecord& p = g_players[0];
        if (best == kNoPlace || best >= kRankingPlaces) {
            g_ranking_cycle = u8((w.played_special ? 5 : 0) + (p.ship_set ? 3 : 0) + p.ship_type);
        } else {
            w.place = i8(best);
            w.entry_mode = 1;
            g_ranking_cycle = u8(w.place_ship + (w.played_special ? 5 : 0));
            if (w.place > 6) {
                w.page = 1;
                w.first_page_done = 1;
            }
        }
    }
    w.table = u8(g_ranking_cycle % kTables);
    g_ranking_cycle = u8((w.table + 1) % kTables);
    if (w.entry_mode) {
        w.ship = w.place_ship;
        w.special = w.played_special;
    } else {
        w.page = 0;
        w.ship = u8(w.table % 5);
        w.special = w.table > 4;
    }
}

i32 ranking_page_change(RankingDisplayWork* work) {
    RankingDisplayWork& w = *work;
    if (any_busy(w)) return 0;
    if (w.entry_mode && !w.first_page_done) {
        w.page = 1;
        w.first_page_done = 1;
    } else if (++w.page > 1) {
        w.page = 0;
        w.table = u8((w.table + 1) % kTables);
        w.ship = u8(w.table % 5);
        const u8 special = w.table > 4;
        if (special != w.special) restart(w.title, 0);
        w.special = special;
        restart(w.ship_name, 40);
        restart(w.designation, 3 + 50);
    }
    for (i32 i = 0; i < kRankingRowsPerPage; ++i) restart(w.rows[i], 3 + 3 * i);
    ++w.changes;
    return 1;
}

void ranking_display_task(void*, u32 arg) {
    auto* w = static_cast<RankingDisplayWork*>(mem_alloc(sizeof(RankingDisplayWork)));
    if (!w) {
        // Without its memory the display is over at once: the attract loop
        // waits for it.
        g_ranking_display_done = 1;
        return;
    }
    *w = {};
    // A display ends when the attract loop kills its task: its block is
    // given back when the next one starts.
    if (g_ranking_display) mem_free(g_ranking_display);
    g_ranking_display = w;
    g_ranking_display_done = 0;
    ranking_display_open(w, arg);
    hud_gauge_hide();
    hud_popup_disable();
    elements_start(*w);
    for (;;) {
        if (w->frame < kLastChange) {
            bool force = false;
            if (pad_port_buttons(1) != 0) {
                w->frame = 0;
                force = true;
            }
            if (w->page_timer > kPageFrames || force) {
                ranking_page_change(w);
                w->page_timer = 0;
            }
        }
        elements_step(*w);
        rows_draw(*w);
        ++w->frame;
        ++w->page_timer;
        task_wait(1);
        if (w->frame > kLife - 1) g_ranking_display_done = 1;
    }
}
