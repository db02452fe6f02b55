// The HUD's bonus pop-ups: the laser volley's and the single-target
// attack's bonus, and ship type 2's chain counter with its chain bonus.
#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/frontend/hud.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/player/player.h"
#include "game/play/weapons/ship2_weapons.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/packet_words.h"

// Runs one pop-up at a time as a state machine held in g_hud_popup. hud_popup_run calls the
// current state function, which moves the digits and labels and links their packets; a null state
// ends the pop-up. A bonus passes through bonus_start, bonus_setup, bonus_show and bonus_exit, the
// chain counter through chain_start, chain_setup, chain_run and chain_result. A bonus request
// takes over from a running pop-up of a lower level, and the level is released on the run after
// the state became null. hud_popup_init has to come first, since it enables the runner.
HudPopup g_hud_popup;

namespace {

constexpr u16 kDigitPage = 58;
constexpr u16 kDigitClut = 0x5034;

struct LabelRow {
    u8 u, v, width, height;
    i16 x, y;
    u16 page, clut;
};
static_assert(sizeof(LabelRow) == 12);
enum LabelRowId : u32 { kRowVolley, kRowAttack, kRowUnused, kRowChain, kRowChainTail, kRowChainMark, kLabelRows };
// The rows stand in the order of LabelRowId, because label_put uses the id as the index.
constexpr LabelRow kLabelRows_[kLabelRows] = {
    {0, 32, 104, 13, -158, -107, 26, 0x507C},  {0, 48, 104, 13, -158, -107, 26, 0x507C},
    {104, 32, 104, 13, -158, -107, 26, 0x507C}, {112, 240, 48, 13, -158, -107, 27, 0x5030},
    {160, 246, 20, 7, -38, -101, 27, 0x5030},  {196, 241, 12, 12, -18, -106, 27, 0x5030},
};

PlayerRecord& player1() { return g_players[0]; }
bool confirmed() { return player1().active != 0; }
bool paused() { return g_pause_request != 0; }
u16 clut_of(u16 clut, u32 buffer) { return u16(clut + (buffer ? kHudSecondBuffer : 0)); }

// Fills the copies of both buffers, but the texture page is kept once per pop-up. Labels shown
// together must therefore share a page, as the three chain rows do with 27.
void label_put(HudPopup* p, u32 sprite, LabelRowId id) {
    const LabelRow& r = kLabelRows_[id];
    for (u32 b = 0; b < 2; ++b) hud_sprite_set(&p->labels[b][sprite], r.u, r.v, r.width, r.height, clut_of(r.clut, b), r.x, r.y);
    p->label_page = r.page;
}

PacketTag* entry_of(const HudPopup* p) { return &g_front_ot[std::min<u32>(p->entry, 5)]; }

// The draw mode is linked after the sprites because a packet linked later into an entry is drawn
// earlier. For the same reason, calling this before link_labels puts the digits on top of the
// labels.
void link_digits(HudPopup* p) {
    PacketTag* e = entry_of(p);
    for (u32 i = 0; i < p->digit_count; ++i) ot_add_packet(e, &p->digits[p->buffer][i]);
    set_draw_mode_prim(p->digit_mode[p->buffer], kDigitPage);
    ot_add_packet(e, p->digit_mode[p->buffer]);
}

void link_labels(HudPopup* p, u32 n) {
    PacketTag* e = entry_of(p);
    for (u32 i = 0; i < n; ++i) ot_add_packet(e, &p->labels[p->buffer][i]);
    set_draw_mode_prim(p->label_mode[p->buffer], p->label_page);
    ot_add_packet(e, p->label_mode[p->buffer]);
}

// ---- Bonus pop-ups (levels 3 and 4) -------------------------------------------

i32 bonus_exit(HudPopup* p);

// Motion a drives the label's x and motion b the digits' y, at 4096 units per pixel. Just the
// current buffer's copy is written, so a paused pop-up still has to pass through here.
void bonus_draw(HudPopup* p) {
    PacketSprite& label = p->labels[p->buffer][0];
    label.xy.x = i16(p->a.position / 4096);
    for (u32 i = 0; i < p->digit_count; ++i) p->digits[p->buffer][i].xy.y = i16(p->b.position / 4096);
    link_digits(p);
    link_labels(p, 1);
}

i32 bonus_show(HudPopup* p) {
    if (!confirmed()) {
        p->state = nullptr;
        return 0;
    }
    if (!paused()) {
        --p->timer;
        popup_motion_step(&p->a);
        popup_motion_step(&p->b);
    }
    // Counting down from 120, the timer passes zero on the 121st unpaused run.
    if (p->timer < 0) {
        // The start value 0 is ignored, as the last argument makes the motion begin where it
        // stands. Both motions, 10 and 6 steps long, finish within the 20 runs set below.
        popup_motion_set(&p->a, 0, -264, 10, 0, 1);
        popup_motion_set(&p->b, 0, -130, 6, 0, 1);
        p->timer = 20;
        p->state = bonus_exit;
    }
    bonus_draw(p);
    return 0;
}

i32 bonus_exit(HudPopup* p) {
    if (!confirmed()) {
        p->state = nullptr;
        return 0;
    }
    if (!paused()) {
        --p->timer;
        popup_motion_step(&p->a);
        popup_motion_step(&p->b);
    }
    if (p->timer < 0) {
        p->state = nullptr;
        return 0;
    }
    bonus_draw(p);
    return 0;
}

// The second frame: the value is read now, not at the request.
i32 bonus_setup(HudPopup* p) {
    const bool volley = p->kind == kPopupVolley;
    // A negative score is raised to 0; converted to unsigned it would show as 9999999.
    const u32 value = volley ? u32(std::max(g_special_score, 0)) : player1().attack.collected;
    for (u32 b = 0; b < 2; ++b) p->digit_count = u8(popup_digits_set(value, volley ? -72 : -84, -99, p->digits[b], b));
    popup_motion_set(&p->b, -130, -99, 6, 4, 0);
    label_put(p, 0, volley ? kRowVolley : kRowAttack);
    popup_motion_set(&p->a, volley ? -264 : -280, -160, 10, 0, 0);
    p->timer = 120;
    p->flags |= kPopupSetUp;
    p->state = bonus_show;
    return 0;
}

i32 bonus_start(HudPopup* p) {
    p->flags |= kPopupStarted;
    p->state = bonus_setup;
    return 0;
}

// ---- Chain counter (level 1) ----------------------------------------------------

i32 chain_result(HudPopup* p) {
    if (!confirmed() || player1().ship_type != 2) {
        p->state = nullptr;
        return 0;
    }
    // The two runs must come with alternating buffers, or one copy would keep the counter's
    // layout.
    if (p->result_frames < 2) {
        // Written once per buffer: small digits, re-laid most significant
        // first from x -107 upward.
        const u32 b = p->buffer;
        const i32 n = popup_digits_set(p->chain_bonus, 0, -103, p->digits[b], b);
        for (i32 i = 0; i < n; ++i) {
            // Packet 0 holds the units, so the index is reversed: a bonus of 250 puts 2 at x -107,
            // 5 at -96 and 0 at -85.
            PacketSprite& d = p->digits[b][n - 1 - i];
            d.xy.x = i16(-107 + 11 * i);
            d.clut = clut_of(0x507C, b);
        }
        p->digit_count = u8(n);
        PacketSprite& mark = p->labels[b][1];
        mark.xy.x = i16(-107 + 11 * (n - 1) + kSmallDigitW + 4);
        mark.uv = {196, 241};
        mark.wh.w = 12;
        p->labels[b][0].clut = p->labels[b][1].clut = clut_of(0x50BC, b);
        ++p->result_frames;
    }
    if (!paused()) --p->timer;
    if (p->timer < 0) {
        p->state = nullptr;
        return 0;
    }
    link_digits(p);
    // Two labels leave out the tail, label 2, which belongs to the running counter.
    link_labels(p, 2);
    return 0;
}

void chain_digits(HudPopup* p, i32 value) {
    const i32 v = std::clamp(value, 0, 999);
    for (u32 b = 0; b < 2; ++b) {
        i32 start, width;
        if (v < 50) {
            start = -96;
            width = kSmallDigitW;
            p->digit_count = u8(popup_digits_set(u32(v), start, -103, p->digits[b], b));
        } else {
            // This is the x of the units digit, chosen so that the leading large digit lands at
            // -108: 75 uses -88 and -108, 137 uses -68, -88 and -108.
            start = v >= 100 ? -68 : -88;
            width = kLargeDigitW;
            i32 n = 0;
            i32 rest = v;
            do {
                const HudDigitCell& c = g_hud_large_digits[rest % 10];
                hud_sprite_set(&p->digits[b][n], c.u, c.v, kLargeDigitW, kLargeDigitH, clut_of(kDigitClut, b),
                               start - 20 * n, -107);
                ++n;
                rest /= 10;
            } while (rest && n < i32(kPopupDigits));
            p->digit_count = u8(n);
        }
        p->labels[b][2].xy.x = i16(start + width + 1);
        p->labels[b][1].xy.x = i16(start + width + 1 + 11);
    }
}

i32 chain_run(HudPopup* p) {
    if (!confirmed()) {
        p->state = nullptr;
        return 0;
    }
    const i32 chain = g_chain2_counter;
    const bool changed = p->chain_shown != chain;
    if (p->timer == 0) {
        if (chain == 0) {
            // The last count stays on screen while this timer runs. A chain that restarts
            // meanwhile is not picked up, since the timer is no longer 0.
            p->timer = 30;
        } else {
            p->chain_shown = i16(chain);
            p->chain_bonus = player_homing_tally(&player1());
        }
    } else {
        if (!paused()) --p->timer;
        if (p->timer == 0) {
            if (player1().ship_type != 2) p->chain_bonus = 0;
            p->timer = 120;
            p->result_frames = 0;
            p->state = chain_result;
            // A nonzero result makes hud_popup_run call chain_result at once, so no frame goes
            // undrawn in between.
            return 1;
        }
    }
    if (changed || p->chain_redraw_last) chain_digits(p, p->chain_shown);
    p->chain_redraw_last = changed ? 1 : 0;
    p->redraw = changed ? 1 : 0;
    link_digits(p);
    link_labels(p, 3);
    return 0;
}

i32 chain_setup(HudPopup* p) {
    label_put(p, 0, kRowChain);
    label_put(p, 1, kRowChainMark);
    label_put(p, 2, kRowChainTail);
    p->timer = 0;
    // One more than the counter makes the first chain_run see a change and take over the real
    // count.
    p->chain_shown = i16(g_chain2_counter + 1);
    p->chain_redraw_last = 1;
    p->redraw = 1;
    p->flags |= kPopupSetUp;
    p->state = chain_run;
    return 0;
}

i32 chain_start(HudPopup* p) {
    p->flags |= kPopupStarted;
    p->state = chain_setup;
    return 0;
}

}  // namespace

// Sets up a slowing motion whose steps add up to the distance. From -130 to -99 in 6 steps gives
// acceleration -7054 and velocity 45851; the steps sum to 126972, against 31 * 4096 = 126976,
// which still reads as -99 after the division. The 64-bit product avoids overflow, and zero steps
// divide by 1 and never move.
void popup_motion_set(PopupMotion* m, i32 from, i32 to, i32 steps, i32 delay, i32 from_current) {
    const i32 start = from_current ? m->position / 4096 : from;
    const i32 n = std::max(steps, 1);
    m->acceleration = i32(i64(start - to) * 8192 / (n * n));
    m->velocity = -m->acceleration * n - m->acceleration / 2;
    m->position = start * 4096;
    m->steps = i16(steps);
    m->delay = i16(delay);
}

void popup_motion_step(PopupMotion* m) {
    if (m->delay) {
        --m->delay;
        return;
    }
    if (m->steps > 0) {
        --m->steps;
        m->velocity += m->acceleration;
        m->position += m->velocity;
    }
}

// Writes the units into packet 0 and goes left by 11 pixels per digit: 250 at x -72 gives 0 at
// -72, 5 at -83 and 2 at -94. Zero still yields one digit. Packets past the returned count keep
// their old contents, so callers must link no more than that.
i32 popup_digits_set(u32 value, i32 x, i32 y, PacketSprite* packets, u32 buffer) {
    u32 v = std::min<u32>(value, 9999999);
    i32 n = 0;
    do {
        const HudDigitCell& c = g_hud_small_digits[v % 10];
        hud_sprite_set(&packets[n], c.u, c.v, kSmallDigitW, kSmallDigitH, clut_of(kDigitClut, buffer), x - 11 * n, y);
        ++n;
        v /= 10;
    } while (v && n < i32(kPopupDigits));
    return n;
}

void hud_popup_volley_bonus(i32) {
    HudPopup& p = g_hud_popup;
    if (p.level >= kPopupVolley) return;
    p.level = kPopupVolley;
    p.kind = kPopupVolley;
    p.flags = 0;
    p.player = 0;
    p.state = bonus_start;
}

// Requests the kPopupAttack bonus, whose value bonus_setup reads from attack.collected; the chain
// counter shows its own bonus through chain_result.
void hud_popup_chain_bonus() {
    HudPopup& p = g_hud_popup;
    if (p.level >= kPopupAttack) return;
    p.level = kPopupAttack;
    p.kind = kPopupAttack;
    p.flags = 0;
    p.player = 0;
    p.state = bonus_start;
}

// Requests are still recorded while disabled; hud_popup_init drops them when it enables the runner
// again.
void hud_popup_disable() { g_hud_popup.enabled = 0; }

void hud_popup_init() {
    HudPopup& p = g_hud_popup;
    for (u32 b = 0; b < 2; ++b) {
        for (PacketSprite& d : p.digits[b]) hud_sprite_set(&d, 0, 0, 0, 0, 0, 0, 0);
        for (PacketSprite& l : p.labels[b]) hud_sprite_set(&l, 0, 0, 0, 0, 0, 0, 0);
    }
    p.enabled = 1;
    p.level = 0;
    p.flags = 0;
    p.digit_count = 0;
    p.state = nullptr;
}

void hud_popup_run(u32 entry, u32 buffer) {
    HudPopup& p = g_hud_popup;
    if (!p.enabled) return;
    p.buffer = u8(buffer & 1);
    p.entry = entry;
    const PlayerRecord& pl = player1();
    if (p.level == 0 && pl.active && pl.ship_type == 2 && g_chain2_counter != 0) {
        p.level = kPopupChain;
        p.flags = 0;
        p.state = chain_start;
    }
    // The level is freed one run after the pop-up ended, so a chain counter can start on the run
    // after this one at the earliest.
    if (!p.state) {
        p.level = 0;
        return;
    }
    // A state returning nonzero hands over to its successor within the same run; the guard stops
    // this after nine calls.
    for (int guard = 0; p.state && p.state.get()(&p) && guard < 8; ++guard) {
    }
}
