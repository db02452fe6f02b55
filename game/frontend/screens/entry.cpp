/*
 * Steps player 1 through entry into the game with a small state machine, run once a frame by the
 * task at the end. A join marks the player present with no state set; the task then starts ship
 * selection, which ends by applying the choice and making the player active. An absent player
 * still flagged as continuing gets the continue countdown, then the game over column, then an idle
 * state until the next join. The record's present, active and continuing flags decide which chain
 * starts, while the block keeps the cursor, timers and message kind between frames.
 */
#include "game/frontend/entry.h"

#include <cstdio>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/frontend/hud.h"
#include "game/frontend/records.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/pads.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"

// The accessors mask the player number to one bit, so both elements can be reached, but the task
// steps the machine for element 0 alone.
EntryBlock g_entry_blocks[2];

namespace {

constexpr char kSelectText[] = "SELECT ZIDO VEVIV    ";
constexpr char kWaitText[] = "PLEASE WAIT    ";
constexpr u16 kConfirmButtons = padbit::Start | padbit::Triangle | padbit::Circle | padbit::Cross | padbit::Square;
constexpr u8 kContinueActions = action::A | action::B | action::C;
constexpr u16 kColumnClut = 0x5032;

PadState& pad_of(const PlayerRecord* p) { return g_pad_state[p->index & 1]; }
EntryBlock& block_of(i32 n) { return g_entry_blocks[n & 1]; }
PlayerRecord& player_of(i32 n) { return g_players[n & 1]; }

// The 0 makes entry_machine_run call the new state in the same frame. A state that assigns
// b->state itself and returns 1 puts its successor off to the next frame.
i32 set_state(EntryBlock* b, EntryState* s) {
    b->state = s;
    return 0;
}

void message_clear(EntryBlock* b, PlayerRecord* p) {
    if (b->message_kind == kMessageNone) return;
    b->message_kind = kMessageNone;
    hud_message_clear(p->index, kMessageReplace);
}

// The remembered present and continuing flags of player 1 (0x80 at the
// task's start, so that the first frame always refreshes the prompt).
struct EntryTask {
    u8 seen_present = 0x80;
    u8 seen_continuing = 0x80;
};
EntryTask g_entry_task;

}  // namespace

// ---- Joining and the ship ------------------------------------------------------

void entry_player_join(i32 n) {
    PlayerRecord& p = player_of(n);
    EntryBlock& b = block_of(n);
    // Read before the flag is set to 1 below: a first join sees 0, and a later one sees 1 and
    // counts as a continue unless the countdown has expired in between.
    const bool continuing = p.continuing != 0;
    if (continuing) {
        p.continues_used = u8(p.continues_used + 1);
        // From 127 the next continue gives 128, which drops to 112, so a long run of continues
        // cycles through 112 to 127 instead of wrapping the byte to 0.
        if (p.continues_used >= 128) p.continues_used = u8(p.continues_used - 16);
    }
    p.present = 1;
    p.flow_flag = 1;  // joined
    b.continuing = continuing ? 1 : 0;
    if (g_phase < 0) {
        // A fresh start clears the score, while a continue adds 1 to its last digit and stops at
        // 9: 12340 becomes 12341, but 12349 stays, so no carry reaches the higher digits.
        if (!continuing) p.score = 0;
        else if (p.score % 10 < 9) p.score += 1;
    }
    player_life_reset(n);
    p.continuing = 1;
    // With no state left over, the task opens ship selection for a present player who is not
    // active.
    b.state = nullptr;
}

void entry_check_join(i32 n) {
    const PlayerRecord& p = player_of(n);
    if (!p.present && (g_pad_state[n & 1].pressed & padbit::Start)) entry_player_join(n);
}

void entry_apply_ship_choice(i32 n, i32 choice, i32 variant) {
    EntryBlock& b = block_of(n);
    PlayerRecord& p = player_of(n);
    b.variant = i8(variant);
    b.ship_choice = i8(choice);
    p.colour = u8(variant);
    p.active = 1;  // ship confirmed
    // Choices 0 to 2 are the three types of set 0 and higher ones belong to set 1: choice 4 gives
    // type 1, set 1. A negative choice plays as ship 0, though the block keeps the negative value.
    const i32 c = choice < 0 ? 0 : choice;
    p.ship_type = i16(c % 3);
    p.ship_set = c >= 3 ? 1 : 0;
    player_ship_init(n);
    player_play_reset(n);
}

i8 entry_ship_choice(i32 n) { return block_of(n).ship_choice; }
i8 entry_ship_variant(i32 n) { return block_of(n).variant; }
u8 entry_waiting(i32 n) { return block_of(n).waiting; }

void entry_show_press_start(i32 n) {
    EntryBlock& b = block_of(n);
    PlayerRecord& p = player_of(n);
    if (p.present) {
        // A present player who is not yet active keeps the message, because ship selection is
        // showing its own text through the same message kind.
        if (b.message_kind != kMessageNone && p.active) message_clear(&b, &p);
        return;
    }
    const u8 wanted = p.continuing ? kMessageContinue : kMessageStart;
    if (b.message_kind == wanted) return;
    b.message_kind = wanted;
    // The six glyph codes spell BUTTON in the HUD font.
    static constexpr char kButton[] = {0x21, 0x22, 0x23, 0x23, 0x24, 0x25, 0};
    std::snprintf(b.message_text, sizeof b.message_text, "PRESS START %s TO %s    ", kButton,
                  wanted == kMessageContinue ? "CONTINUE" : "START");
    hud_message_set(n, b.message_text, kMessageReplace | kMessageRepeat);
}

// ---- States -------------------------------------------------------------------

i32 entry_state_open_ship_select(EntryBlock* b, PlayerRecord* p) {
    b->message_kind = kMessageStateText;
    hud_message_set(p->index, kSelectText, kMessageReplace | kMessageRepeat);
    // A choice of -1 means none was made before, so the cursors start at 0. A player who continues
    // starts on the last ship and variant, the latter masked to the four values the shoulder
    // buttons can select.
    b->ship_cursor = b->ship_choice >= 0 ? b->ship_choice : 0;
    b->variant_cursor = b->ship_choice >= 0 ? u8(b->variant & 3) : 0;
    return set_state(b, entry_state_open_ship_window);
}

i32 entry_state_open_ship_window(EntryBlock* b, PlayerRecord* p) {
    ship_window_open(p, b->ship_cursor);
    b->timer = kShipChoiceFrames;
    return set_state(b, entry_state_choose_ship);
}

i32 entry_state_choose_ship(EntryBlock* b, PlayerRecord* p) {
    // The timer also runs in frames where the window step returns early and input is not read. It
    // stops at -1, the value that confirms the ship under the cursor without a button.
    if (b->timer >= 0) --b->timer;
    if (ship_window_step(p, b->ship_cursor, b->variant_cursor)) return 1;
    const PadState& pad = pad_of(p);
    // Confirming is tested before the cursor moves, so a direction pressed in the same frame is
    // ignored.
    if ((pad.pressed & kConfirmButtons) || b->timer < 0) {
        se_play(0, 0);
        b->message_kind = kMessageNone;
        b->ship_choice = b->ship_cursor;
        hud_message_clear(p->index, kMessageReplace);
        b->state = entry_state_close_ship_window;
        return 1;
    }
    // The cursor wraps at both ends: with 3 ships, Right from 2 gives 0 and Left from 0 gives 2.
    const i32 ships = g_record_keeping.all_medals ? 5 : 3;
    if (pad.new_actions & action::Right) b->ship_cursor = i8(b->ship_cursor + 1 >= ships ? 0 : b->ship_cursor + 1);
    if (pad.new_actions & action::Left) b->ship_cursor = i8(b->ship_cursor <= 0 ? ships - 1 : b->ship_cursor - 1);
    if (pad.pressed & padbit::L1) b->variant_cursor = 0;
    if (pad.pressed & padbit::R1) b->variant_cursor = 1;
    if (pad.pressed & padbit::L2) b->variant_cursor = 2;
    if (pad.pressed & padbit::R2) b->variant_cursor = 3;
    return 1;
}

i32 entry_state_close_ship_window(EntryBlock* b, PlayerRecord* p) {
    if (ship_window_close(p)) return 1;
    return set_state(b, entry_state_wait_for_play);
}

i32 entry_state_wait_for_play(EntryBlock* b, PlayerRecord* p) {
    if (g_launch_hold == 1) {
        // The message kind doubles as a "text already set" mark, so the text is set on the first
        // held frame and not again.
        if (b->message_kind == kMessageNone) {
            b->message_kind = kMessageStateText;
            hud_message_set(p->index, kWaitText, kMessageReplace | kMessageRepeat);
        }
        // Set again in every held frame, because the task clears the flag at the start of each
        // pass.
        b->waiting = 1;
        return 1;
    }
    // This makes the player active, and from then on the task no longer runs the machine for them.
    entry_apply_ship_choice(p->index, b->ship_cursor, b->variant_cursor);
    message_clear(b, p);
    b->state = nullptr;
    return 1;
}

i32 entry_state_start_continue(EntryBlock* b, PlayerRecord*) {
    b->timer = kEntryContinueSteps;
    b->counter_stamp = g_vblank_total;
    return set_state(b, entry_state_continue_timer);
}

// Giving up the continue turns the next join into a fresh start, and the -1 values make its ship
// selection open on ship 0.
void entry_continue_expired(EntryBlock* b, PlayerRecord* p) {
    p->continuing = 0;
    p->continues_used = 0;
    b->ship_choice = -1;
    b->variant = -1;
}

i32 entry_state_continue_timer(EntryBlock* b, PlayerRecord* p) {
    // While the shared countdown is active its count and stamp are copied, so if it stops, this
    // countdown carries on from the same step and moment.
    if (g_continue_active == 1) {
        b->timer = g_continue_count;
        b->counter_stamp = g_continue_stamp;
    } else {
        const PadState& pad = pad_of(p);
        // A button skips a step by moving the stamp back one whole step, which makes the test
        // below pass at once. The first step cannot be skipped.
        if (b->timer < kEntryContinueSteps && ((pad.new_actions & kContinueActions) || (pad.pressed & padbit::Cross)))
            b->counter_stamp = u16(g_vblank_total - kEntryStepCounts);
        // The difference is cut to 16 bits so that it survives a wrap of the counter: stamp 65530
        // and a total of 4 give 10.
        if (u16(g_vblank_total - b->counter_stamp) >= kEntryStepCounts) {
            --b->timer;
            b->counter_stamp = g_vblank_total;
        }
    }
    // Expiry is below zero, not at zero, so the count 0 also lasts its full step.
    if (b->timer < 0) {
        entry_continue_expired(b, p);
        b->state = entry_state_start_game_over;
    }
    return 1;
}

i32 entry_state_start_game_over(EntryBlock* b, PlayerRecord*) {
    b->counter_stamp = g_vblank_total;
    return set_state(b, entry_state_game_over);
}

i32 entry_state_game_over(EntryBlock* b, PlayerRecord* p) {
    if (u16(g_vblank_total - b->counter_stamp) < kGameOverCounts)
        draw_text_column(b, p, "GAME OVER", 4);
    else
        b->state = entry_state_idle;
    return 1;
}

i32 entry_state_idle(EntryBlock*, PlayerRecord*) { return 1; }

void entry_machine_run(EntryBlock* b, PlayerRecord* p) {
    // A state that keeps storing successors without finishing would hang the
    // task: the machine has at most a handful of immediate steps.
    for (int guard = 0; b->state && guard < 16; ++guard)
        if (b->state.get()(b, p) != 0) break;
}

// ---- "GAME OVER" column --------------------------------------------------------

void draw_text_column(EntryBlock* b, PlayerRecord*, const char* text, i32 y) {
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    i32 extent = 0;
    // The glyphs climb the screen from y + extent / 2, so the height is summed first to centre
    // them about y. A digit takes 8 pixels, another glyph its advance less 2: an advance of 12
    // takes 10.
    for (const char* c = text; *c; ++c) extent += is_digit(*c) ? 8 : hud_glyph(u8(*c)).advance - 2;
    const u32 buf = g_ot_buffer_index & 1;
    PacketTag* entry = &g_front_ot[1];
    i32 at = y + extent / 2;
    u32 n = 0;
    for (const char* c = text; *c; ++c) {
        const HudGlyph& g = hud_glyph(u8(*c));
        if (*c == ' ') {
            at += 1 - g.advance;
            continue;
        }
        if (n >= kEntryColumnGlyphs) break;
        i32 draw_y;
        if (is_digit(*c)) {
            at -= 8;
            draw_y = at + (7 - g.advance) / 2;
        } else {
            at += 2 - g.advance;
            draw_y = at;
        }
        PacketSprite& s = b->column[buf][n++];
        hud_sprite_set(&s, g.u, g.v, g.width, g.advance, u16(kColumnClut + (buf ? kHudSecondBuffer : 0)), 127, draw_y);
        set_word1(&s, 0x65000000u | grey(128));
        ot_add_packet(entry, &s);
    }
    set_draw_mode_prim(b->column_mode[buf], kHudPage);
    // A packet added to an ordering table entry is drawn before those added earlier, so the draw
    // mode is linked last to take effect ahead of the glyphs.
    ot_add_packet(entry, b->column_mode[buf]);
}

// ---- The task ------------------------------------------------------------------

void player_entry_task(void*, u32) {
    for (EntryBlock& b : g_entry_blocks) {
        b.ship_choice = -1;
        b.message_kind = kMessageNone;
        b.message_text[0] = 0;
        b.continuing = 0;
        b.waiting = 0;
        b.state = nullptr;
    }
    hud_init();
    while (g_demo_play) task_wait(1);
    g_entry_task = EntryTask{};
    EntryBlock& b = g_entry_blocks[0];
    PlayerRecord& p = g_players[0];
    for (;;) {
        task_wait(1);
        b.waiting = 0;
        if (!g_entry_lock) {
            // Joining, ship selection and the countdown need a negative phase here; the prompt
            // check below runs in any phase.
            if (g_phase < 0) {
                entry_check_join(0);
                if (p.present && !p.active) {
                    if (!b.state) b.state = entry_state_open_ship_select;
                    entry_machine_run(&b, &p);
                } else if (!p.present) {
                    if (!b.state && p.continuing) b.state = entry_state_start_continue;
                    if (b.state) entry_machine_run(&b, &p);
                }
            }
            if (p.present != g_entry_task.seen_present || p.continuing != g_entry_task.seen_continuing)
                entry_show_press_start(0);
            g_entry_task.seen_present = p.present;
            g_entry_task.seen_continuing = p.continuing;
        } else if (p.present && !p.active) {
            // The entry lock stops joins and the countdown, but a player who is already present
            // can still finish choosing a ship.
            if (!b.state) b.state = entry_state_open_ship_select;
            entry_machine_run(&b, &p);
        } else if (b.message_kind != kMessageNone) {
            b.message_kind = kMessageNone;
            hud_message_clear(0, kMessageReplace);
        }
        hud_draw();
    }
}
