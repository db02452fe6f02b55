// The selection screen task, its map page and its ship page.
#include "game/frontend/select_screen.h"

#include <algorithm>
#include <cstdio>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/transition.h"
#include "game/frontend/entry.h"
#include "game/frontend/records.h"
#include "game/frontend/screens/screen_sprite.h"
#include "game/frontend/screens/select_draw.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/pads.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"

// The one instance both pages, the ticker and the title work on. select_screen_task clears it on
// entry, so two of these tasks must not run at once.
SelectScreen g_select_screen;

// Sprite row by [info panel][ship]. Ships 3 and 4 reuse the rows of ships 0 and 1 except in panel
// 1, where they have rows 50 and 51 of their own.
const u8 g_ship_panel_rows[4][kShipCount] = {
    {36, 37, 38, 36, 37},
    {39, 40, 41, 50, 51},
    {33, 34, 35, 33, 34},
    {30, 31, 32, 30, 31},
};

namespace {

constexpr u16 kMapConfirm = 0x08FF;   // START, the shape and the shoulder buttons
constexpr u16 kShipConfirm = 0x08F0;  // START and the shape buttons
constexpr i32 kSuggestedRoutes = 42;
constexpr i32 kMarkerFrames = 14;
constexpr i32 kTurnFrames = 10;
constexpr i32 kPictureStart = -354;
// Rises to entry 8 and falls back through the same values, so the wrap from entry 15 to 0 shows no
// jump.
constexpr u16 kPulse[16] = {0x8001, 0x8421, 0x8C61, 0x9081, 0x98C1, 0xA101, 0xA521, 0xAD61,
                            0xB9C1, 0xAD61, 0xA521, 0xA101, 0x98C1, 0x9081, 0x8C61, 0x8421};
constexpr i32 kPictureRows[2] = {kSelRoutePicture, kSelRouteBack};
// The shared view: no turn, 1408 deep.
constexpr Matrix kViewStart = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 1408}};

bool anim_busy(const SelectAnim& a) { return a.t < a.length; }
// A delay is stored as negative t: the animation waits while t < 0, plays from 0 and rests at t ==
// length. The wait therefore counts as busy too, and {0, 0} is an animation at rest.
void anim_start(SelectAnim& a, i32 delay, i32 length) { a = {-delay, length}; }
void anim_step(SelectAnim& a) {
    if (a.t < a.length) ++a.t;
}

// ---- Ticker and title -----------------------------------------------------------

constexpr const char* kTickerTexts[2] = {
    "Select map with directional button and confirm by pressing button.      ",
    "Select player ships with directional button and confirm by pressing button.      ",
};
constexpr const char* kTitles[2] = {"MAP SELECT", "PLAYER SELECT"};
constexpr i32 kTickerLeft = -167, kTickerRight = 167;

// One set of packets per display buffer, so that building a frame does not overwrite the packets
// of the other one. The longer title, PLAYER SELECT, takes 13 of the 16 sprites.
struct SelectPackets {
    u32 mode[2][2];  // [buffer]: the title's
    PacketSprite title[2][16];
};
SelectPackets g_packets;

// Moves and draws the ticker, once a frame. A null text switches it off, and a negative delay
// counts up to 0 with nothing drawn.
void ticker_step(SelectScreen& s) {
    if (!s.ticker_text) return;
    if (s.ticker_delay < 0) {
        ++s.ticker_delay;
        return;
    }
    s.ticker_x -= 2;
    // The first glyph left the band: the text moves on past it.
    i32 bytes;
    const i32 first = select_glyph_advance(s.ticker_text + s.ticker_start, &bytes);
    // Adding the dropped glyph's advance to x keeps the rest of the text in place. With an advance
    // of 8 and x at -176, the glyph ends at -168, left of -167, so the next glyph becomes the
    // first, at x -168.
    if (s.ticker_x + first < kTickerLeft) {
        s.ticker_x += first;
        s.ticker_start += bytes;
        // At the end the text starts over without touching x, so it runs on behind its own
        // trailing blanks, which form the gap.
        if (s.ticker_text[s.ticker_start] == 0) s.ticker_start = 0;
    }
    select_ticker_draw(&s);
}

void title_step(SelectScreen& s) {
    if (s.title_t < 30) ++s.title_t;
    // Nothing shows for the first 10 frames, then the grey level climbs over 20: title_t 15 gives
    // 128 * 5 / 20 = 32, title_t 30 the full 128.
    const i32 t = s.title_t - 10;
    if (t <= 0) return;
    const u32 level = u32(128 * std::min(t, 20) / 20);
    const u32 b = screen_buffer();
    PacketSprite* last = text_sprites_large(-240, -89, kTitles[s.title_page], u16(0x5035 + (b ? 0xC0 : 0)),
                                            grey(level), g_packets.title[b]);
    if (!last) return;
    ot_add_packet_run(&g_current_ot[kSceneOtSize - 1], g_packets.title[b], last);
    // Sprite packets carry no texture page of their own, so the font's page has to be set by a
    // draw-mode packet in the same ordering table entry.
    set_draw_mode_prim(g_packets.mode[b], kLargeFontPage);
    ot_add_packet(&g_current_ot[kSceneOtSize - 1], g_packets.mode[b]);
}

// ---- Map page ----------------------------------------------------------------------

void marker_restart(MapSelect& m, i32 step) { anim_start(m.markers[step], 0, kMarkerFrames); }

// Both delays count from the frame that also starts the 22-frame picture turn, so the first panel
// begins to move as the turn ends and the second follows 3 frames later.
void panels_open(MapSelect& m) {
    anim_start(m.panels[0], 21, kPanelOpenFrames);
    anim_start(m.panels[1], 24, kPanelOpenFrames);
    m.panels_open = 1;
}

void panels_close(MapSelect& m) {
    anim_start(m.panels[0], 0, kPanelOpenFrames);
    anim_start(m.panels[1], 3, kPanelOpenFrames);
    m.panels_open = 0;
}

// Replaces whatever the picture was doing. The new row is only noted here; picture_step puts it in
// place halfway through the turn.
void picture_turn(MapSelect& m, i32 to_row) {
    m.picture_state = 3;
    m.picture_t = 0;
    m.picture_turn_row = to_row;
}

// Enters after 30 frames from x -354 by 4 a frame while left of -156, then
// glides 17 frames by cos(k/64 turn) x 4; turns over in 10 + 2 + 10 frames;
// slides out with a speed growing by 1 a frame until left of -357.
void picture_step(MapSelect& m) {
    // State 0 is rest. map_select_step waits for it before it asks the question and before it ends
    // the page, so every moving state has to lead back to 0.
    switch (m.picture_state) {
        case 1:
            if (++m.picture_t <= 30) break;
            // From -354 this takes 50 steps of 4 and stops at -154, the first value not left of
            // -156.
            if (m.picture_x < -156) {
                m.picture_x += 4;
            } else {
                m.picture_state = 2;
                m.picture_t = 0;
            }
            break;
        case 2:
            // The division drops fractions, so the 17 steps are 4, seven 3s, three 2s, three 1s
            // and three 0s: 34 in all, which brings the picture from -154 to rest at -120.
            m.picture_x += fixed_cos(m.picture_t * 64) * 4 / 4096;
            if (++m.picture_t > 16) m.picture_state = 0;
            break;
        case 3:
            ++m.picture_t;
            if (m.picture_t == kTurnFrames + 1) m.picture_row = m.picture_turn_row;
            if (m.picture_t >= 2 * kTurnFrames + 2) m.picture_state = 0;
            break;
        case 4:
            // From -120 with a starting speed of -3 the picture goes to -123, -127, -132 and so
            // on, and passes -357 on the 20th frame.
            m.picture_x += m.picture_speed;
            --m.picture_speed;
            if (m.picture_x < -357) m.picture_state = 0;
            break;
        default: break;
    }
}

// Covers the markers and the two answer panels but not the picture, which is why the waiting
// states also test picture_state.
bool map_moving(const MapSelect& m) {
    for (const SelectAnim& a : m.markers)
        if (anim_busy(a)) return true;
    return anim_busy(m.panels[0]) || anim_busy(m.panels[1]);
}

void map_choose(MapSelect& m) {
    u8& entry = m.route[m.step];
    // On the first frame of a step the suggested position is filled in and its marker started;
    // input for the step is read from the next frame on.
    if (entry == kRouteUnset) {
        entry = m.suggestion[m.step];
        marker_restart(m, m.step);
        return;
    }
    // A button pressed while something still moves is dropped, not kept for later, because pressed
    // holds for one frame only.
    if (map_moving(m)) return;
    if (m.keys.pressed & kMapConfirm) {
        se_play(4, 4);
        // Steps 1 to 3 are the player's to choose. Leaving kMapChoosing as step becomes 4 keeps
        // route from being read past its last entry.
        if (++m.step > 3) m.state = kMapAsk;
        return;
    }
    if (m.keys.repeated & padbit::Left) {
        se_play(4, 7);
        // Position 0 is the fixed start, so the choice wraps within 1..5: left of 1 is 5, right of
        // 5 is 1.
        entry = u8(entry == 1 ? 5 : entry - 1);
        marker_restart(m, m.step);
    } else if (m.keys.repeated & padbit::Right) {
        se_play(4, 7);
        entry = u8(entry == 5 ? 1 : entry + 1);
        marker_restart(m, m.step);
    }
}

// Answer 0 accepts the route and 1 asks for a new one. The cursor sound plays only when the answer
// really changes.
void map_question(MapSelect& m) {
    if (m.keys.pressed & kMapConfirm) {
        m.state = m.answer == 0 ? kMapAccepted : kMapRetry;
    } else if (m.keys.repeated & padbit::Left) {
        if (m.answer != 0) se_play(4, 7);
        m.answer = 0;
    } else if (m.keys.repeated & padbit::Right) {
        if (m.answer != 1) se_play(4, 7);
        m.answer = 1;
    }
    // Each colour lasts 2 frames, so a full pulse takes 32.
    m.pulse_colour = kPulse[(m.frame_counter / 2) % 16];
    ++m.frame_counter;
}

}  // namespace

// pressed holds the buttons that went down this frame; repeated adds all held buttons whenever the
// delay runs out. Any change, a release included, restarts the delay. With delays 15 and 10, a
// button held from frame 0 shows in repeated on frames 0, 15, 25, 35. Call it once a frame, as the
// delays count calls.
void key_repeat_update(KeyRepeat* k, u16 held, u16 first_delay, u16 next_delay) {
    k->pressed = u16(~k->previous & held);
    k->repeated = k->pressed;
    if (held != k->previous) {
        k->delay = first_delay;
    } else if (k->delay > 0 && --k->delay == 0) {
        k->delay = next_delay;
        k->repeated = u16(k->repeated | held);
    }
    k->previous = held;
    k->held = held;
}

// Clears the route to its fixed start and draws a suggestion for the other steps. Because the
// entries become kRouteUnset, map_choose takes up each suggestion as its step is reached.
void map_route_suggest(MapSelect* map) {
    map->step = 1;
    map->route[0] = 0;
    map->route[1] = map->route[2] = map->route[3] = kRouteUnset;
    // Scales a 15-bit random number to 0..41: 0x4000 gives 21, and the largest, 0x7FFF, still
    // gives 41.
    const i32 r = ((library_rand() & 0x7FFF) * kSuggestedRoutes) >> 15;
    RouteRow row;
    route_row_get(&row, r);
    // Map positions 1..5 stand for areas 2..6.
    for (i32 i = 0; i < kRouteSteps; ++i) map->suggestion[i] = u8(row.stages[i] - 1);
}

void map_select_init(SelectScreen* screen, i32 player) {
    MapSelect& m = screen->map;
    m = {};
    m.state = kMapChoosing;
    m.player = u8(player);
    map_route_suggest(&m);
    for (SelectAnim& a : m.markers) a = {0, 0};
    m.panels[0] = m.panels[1] = {0, 0};
    m.cursor_shown = 1;
    m.picture_x = kPictureStart;
    m.picture_row = kPictureRows[0];
    m.picture_state = 1;
    select_title_set(screen, 0);
    // The two delays run one after the other: 10 calls with nothing at all, then 40 in which
    // title, ticker and picture move but no choice is taken.
    m.start_delay = -10;
    m.input_delay = -40;
    select_ticker_set(screen, 0);
}

// One frame of the map page; returns 0 once the closing animations are over and 1 until then.
i32 map_select_step(SelectScreen* screen) {
    MapSelect& m = screen->map;
    if (m.start_delay < 0) {
        ++m.start_delay;
        return 1;
    }
    // Runs during the input delay as well, so a button held since before the page opened is not
    // taken for a new press.
    key_repeat_update(&m.keys, g_pad_state[m.player].buttons, 15, 25);
    title_step(*screen);
    ticker_step(*screen);
    picture_step(m);
    if (m.input_delay < 0) {
        ++m.input_delay;
        return 1;
    }
    // Stepped ahead of the state machine, so an animation started below takes its first step on
    // the next frame.
    for (SelectAnim& a : m.markers) anim_step(a);
    anim_step(m.panels[0]);
    anim_step(m.panels[1]);

    switch (m.state) {
        case kMapChoosing: map_choose(m); break;
        case kMapAsk:
            panels_open(m);
            m.cursor_shown = 0;
            picture_turn(m, kPictureRows[1]);
            m.state = kMapAskWait;
            break;
        case kMapAskWait:
            if (m.picture_state == 0 && !map_moving(m)) m.state = kMapQuestion;
            break;
        case kMapQuestion: map_question(m); break;
        case kMapAccepted: m.state = kMapClose; break;
        case kMapClose:
            panels_close(m);
            se_play(0, 0);
            // The markers leave in reverse order, 4 frames apart: marker 3 at once, marker 0 after
            // 12 frames.
            for (i32 i = 0; i < kRouteSteps; ++i) anim_start(m.markers[i], 12 - 4 * i, kMarkerFrames);
            m.cursor_shown = 0;
            m.picture_state = 4;
            m.picture_speed = -3;
            select_ticker_set(screen, -1);
            m.state = kMapCloseWait;
            break;
        case kMapCloseWait:
            if (m.picture_state == 0 && !map_moving(m)) return 0;
            break;
        case kMapRetry:
            // Empties the route at once while the panels close. kMapRetryWait draws again 21
            // frames later, and that second suggestion is the one the player gets.
            map_route_suggest(&m);
            picture_turn(m, kPictureRows[0]);
            panels_close(m);
            m.frame_counter = 0;
            m.state = kMapRetryWait;
            break;
        case kMapRetryWait:
            if (++m.frame_counter >= 21) {
                map_route_suggest(&m);
                m.cursor_shown = 1;
                m.state = kMapChoosing;
            }
            break;
        default: break;
    }
    return 1;
}

// ---- Ship page ------------------------------------------------------------------------

namespace {

// Steps one info panel and tells whether it was busy. State 20 waits and 22 fades in when the page
// opens; a change runs 10 (fade out), 12 (swap), 13 (fade in); 0 is rest.
bool panel_step(InfoPanel& p) {
    switch (p.state) {
        case 20:
            if (++p.t >= p.delay) {
                p.state = 22;
                p.t = 0;
            }
            return true;
        case 22:
            p.brightness = u8(std::min(8 * p.t, 128));
            if (++p.t > 16) p.state = 0;
            return true;
        case 10:
            p.brightness = u8(128 - 128 * p.t / 12);
            if (++p.t > 12) p.state = 12;
            return true;
        case 12:
            // The ship is swapped in a frame of its own between the fades, while brightness is 0,
            // so the exchange is not seen.
            p.ship = p.next;
            p.state = 13;
            p.t = 0;
            return true;
        case 13:
            p.brightness = u8(128 * p.t / 12);
            if (++p.t > 12) p.state = 0;
            return true;
        default: return false;
    }
}

// Only a resting panel starts to fade; one already fading out simply takes the newer ship when it
// reaches the swap.
void panel_change(InfoPanel& p, i32 ship) {
    p.next = i8(ship);
    if (p.state == 0) {
        p.state = 10;
        p.t = 0;
    }
}

// 1 while busy.
bool view_step(ShipView& v) {
    // Runs in every state, because models replaced by ship_view_put are freed only after their
    // countdown.
    ship_view_slots_step(&v);
    v.globe_b -= 109;
    switch (v.state) {
        case kViewIntro:
            if (++v.timer >= 0) {
                v.current = v.target;
                v.state = kViewIdle;
            }
            return true;
        case kViewIdle:
            v.b += 218;
            v.a = 0x8AAB;
            return false;
        case kViewChange:
            se_play(4, 5);
            // The ship being left shows its changing model for 20 frames; then the target's normal
            // model replaces it, and current follows 2 frames later.
            ship_view_put(&v, v.current, 1);
            v.timer = 20;
            v.state = kViewChanging;
            return true;
        case kViewChanging:
            v.b += 218;
            if (--v.timer <= 0) {
                se_play(4, 6);
                se_stop(4, 5);
                ship_view_put(&v, v.target, 0);
                v.timer = 2;
                v.state = kViewArriving;
            }
            return true;
        case kViewArriving:
            v.b += 218;
            if (--v.timer <= 0) {
                v.state = kViewIdle;
                v.current = v.target;
            }
            return true;
        case kViewConfirm:
            v.timer = 0;
            se_play(0, 0);
            v.state = kViewConfirming;
            return true;
        case kViewConfirming:
            v.b += 218;
            // Busy for 30 frames, then false for good: the state never returns to idle, so
            // ship_logic can finish while the model keeps turning.
            return ++v.timer <= 30;
        default: return false;
    }
}

// One bit per ship: ships 0 to 2 are always there, 3 and 4 only with the second set.
i32 allowed_mask(const ShipSelect& s) { return 0b00111 | (s.second_set ? 0b11000 : 0); }

i32 ship_logic(SelectScreen& screen) {
    ShipSelect& s = screen.ship;
    key_repeat_update(&s.keys, g_pad_state[s.player].buttons, 15, 10);
    bool busy = false;
    // The |= calls panel_step for every panel; a short-circuiting || would stop the later panels
    // while an earlier one is busy.
    for (InfoPanel& p : s.panels) busy |= panel_step(p);
    busy |= view_step(s.view);
    if (s.arrows_out) {
        if (s.arrows_level > 0) s.arrows_level = u8(std::max(0, s.arrows_level - 6));
    } else if (s.arrows_level < 120) {
        s.arrows_level = u8(std::min(120, s.arrows_level + 6));
    }

    switch (s.state) {
        case kShipChoosing: {
            // Input waits until panels and view are at rest, so a ship change always runs to its
            // end before the next begins.
            if (busy) break;
            const u16 p = s.keys.pressed;
            if (p & padbit::L1) s.variant = 0;
            if (p & padbit::R1) s.variant = 1;
            if (p & padbit::L2) s.variant = 2;
            if (p & padbit::R2) s.variant = 3;
            if (p & kShipConfirm) {
                s.state = kShipConfirmed;
                break;
            }
            const i32 mask = allowed_mask(s);
            i32 step = 0;
            if (s.keys.repeated & padbit::Left) step = -1;
            else if (s.keys.repeated & padbit::Right) step = 1;
            if (step == 0) break;
            i32 c = s.cursor;
            // Skips ships the mask leaves out: without the second set, right from 2 passes 3 and 4
            // and lands on 0. Adding kShipCount keeps the remainder from going negative on a left
            // step, and the loop ends because bits 0 to 2 are always set.
            do c = (c + step + kShipCount) % kShipCount;
            while (!(mask & (1 << c)));
            s.cursor = i8(c);
            s.view.target = s.cursor;
            // view_step has already run this frame, so the change starts on the next one, with
            // target set by then.
            s.view.state = kViewChange;
            for (InfoPanel& panel : s.panels) panel_change(panel, c);
            break;
        }
        case kShipConfirmed:
            s.arrows_out = 1;
            s.view.state = kViewConfirm;
            select_ticker_set(&screen, -1);
            s.sign_t = 0;
            entry_apply_ship_choice(s.player, s.cursor, s.variant);
            s.state = kShipClosing;
            break;
        case kShipClosing:
            if (s.sign_t >= 0 && s.sign_t < kSignFrames) ++s.sign_t;
            // Ends the page only when both the sign and the view's confirm frames are over.
            if (s.sign_t >= kSignFrames && !busy) return 0;
            break;
        default: break;
    }
    ship_preview_palettes(s.cursor, s.variant);
    return 1;
}

}  // namespace

void ship_select_init(SelectScreen* screen) {
    ShipSelect& s = screen->ship;
    s = {};
    s.player = screen->player;
    s.second_set = g_record_keeping.all_medals;
    s.third_allowed = 1;
    screen->view_matrix = kViewStart;
    s.view.player = s.player;
    s.view.state = kViewIntro;
    s.view.timer = -15;
    s.view.current = s.view.target = 0;
    // No model is held yet. This has to be set before ship_view_put, since the cleared value 0
    // would name a slot to release.
    s.view.slot = -1;
    ship_view_put(&s.view, 0, 0);
    static constexpr i32 kPanelDelays[4] = {5, 0, 5, 10};
    // The panels start to fade in after 35, 30, 35 and 40 frames, so panel 1 comes first.
    for (i32 p = 0; p < 4; ++p) s.panels[p] = {20, 0, 30 + kPanelDelays[p], 0, 0, 0};
    s.sign_t = -1;
    select_title_set(screen, 1);
    select_ticker_set(screen, 1);
    // Must follow select_ticker_set, which resets the delay to 0.
    screen->ticker_delay = screen->map_wanted ? 0 : -10;
    se_play(5, 5);
}

i32 ship_select_step(SelectScreen* screen) {
    ShipSelect& s = screen->ship;
    if (s.start_delay < 0) {
        ++s.start_delay;
        return 1;
    }
    const i32 running = ship_logic(*screen);
    ticker_step(*screen);
    title_step(*screen);
    return running;
}

// A negative page turns the ticker off; otherwise the text starts over from the right edge.
void select_ticker_set(SelectScreen* screen, i32 page) {
    if (page < 0) {
        screen->ticker_text = nullptr;
        return;
    }
    screen->ticker_text = kTickerTexts[page & 1];
    screen->ticker_x = kTickerRight;
    screen->ticker_start = 0;
    screen->ticker_delay = 0;
}

void select_title_set(SelectScreen* screen, i32 page) {
    screen->title_page = page & 1;
    screen->title_t = 0;
}

void select_screen_task(void*, u32) {
    SelectScreen& s = g_select_screen;
    s = {};
    s.view_matrix = kViewStart;
    s.ship.view.slot = -1;
    display_set_512();
    task_wait(1);
    camera_lights_reset();
    select_palettes_save(&s);
    s.player = 0;
    while (!g_players[0].present) task_wait(1);
    profile_load();
    s.map_wanted = g_game_mode != kGameModeSpecial;
    bgm_play(2);

    if (s.map_wanted) {
        se_play(5, 3);
        map_select_init(&s, s.player);
        while (map_select_step(&s)) {
            select_screen_draw(&s);
            task_wait(1);
        }
    }

    select_ship_pictures_load();
    ship_select_init(&s);
    for (;;) {
        select_colour_cycle_step();
        const i32 running = ship_select_step(&s);
        // The last frame is drawn before the loop ends, and the fade-out loop below begins with
        // the wait for it.
        select_screen_draw(&s);
        if (!running) break;
        task_wait(1);
    }

    s.leaving = 1;
    s.leave_countdown = 30;
    transition_start(1, 31, 1);
    bgm_fade(33, 0);
    // Runs 29 frames. The title is still drawn so that it stays up during the transition, and the
    // slot countdowns go on.
    while (--s.leave_countdown > 0) {
        task_wait(1);
        ship_view_slots_step(&s.ship.view);
        ticker_step(s);
        title_step(s);
        select_screen_draw(&s);
    }
    if (s.map_wanted) {
        const MapSelect& m = s.map;
        // Turns map positions back into area numbers, the reverse of map_route_suggest: route 0,
        // 2, 4, 1 becomes 1, 3, 5, 2, followed by the fixed 9.
        const RouteRow record = {{u8(m.route[0] + 1), u8(m.route[1] + 1), u8(m.route[2] + 1), u8(m.route[3] + 1), 9}};
        const i32 row = route_find(&record);
        route_set_last(row);
        // A negative row means no such route was found; g_route then keeps its contents.
        if (row >= 0) route_row_get(&g_route, row);
    }
    bgm_stop();
    task_wait(1);
    ship_view_release(&s.ship.view);
    // Cleared last, when the route is stored and the models are freed.
    g_select_running = 0;
}
