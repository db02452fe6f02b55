/*
 * Brings the two player records from game start to flight and keeps their power, score and item
 * bonuses. The order is game reset, life reset, ship set-up, then play reset, which hands the
 * record to the entry state. ship_models_load has to run before the ship set-up, because the model
 * instance is built from the pointers it stores. The power additions share one level routine fed
 * by the ship type's row, and the item effects pay out through player_add_score, so its conditions
 * and cap apply to them too.
 */
#include "game/play/player/player.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include "game/play/effects/score_popups.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/lock/lock_markers.h"
#include "game/play/play_hooks.h"
#include "game/play/player/player_control.h"
#include "game/play/player/player_task.h"
#include "game/render/palette.h"
#include "game/runtime/data_files.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/records.h"
#include "game/runtime/sound_effects.h"

namespace {

constexpr i32 kStartX = 7680;
constexpr i32 kBodyHeight = 2048;
constexpr i32 kSegmentHeight = 1920;
constexpr i16 kSightClosed = 32767;
constexpr u8 kSightReset = 9;

// Special-mode items.
constexpr u8 kItemBonusMax = 100;
constexpr i32 kItemBonusStep = 20000;
constexpr i32 kItemGaugeChange = -655360;  // -10 %
constexpr i8 kLivesMax = 9;
constexpr u8 kExtraLifeBonusMax = 10;
constexpr i32 kExtraLifeStep = 100000;
// Pop-up flags: opens in the next frame; kind in bits 8-9.
constexpr u32 kPopupValue = 0x101;
constexpr u32 kPopupExtraLife = 0x201;
constexpr u32 kPopupDouble = 0x301;

// Player 2's ship colours: the CLUT rows of player 1's ship and their
// player-2 rows, per display buffer.
constexpr u32 kPlayer2ShipCluts[] = {0x48F5u | 0x48F6u << 16, 0x4935u | 0x4936u << 16, 0};

// The type is clamped before it indexes the table, so a type of 3 reads row 2 and a negative one
// row 0.
const ShipPowerRow& power_row(const PlayerRecord* p) { return g_ship_power_rows[std::clamp<i32>(p->ship_type, 0, 2)]; }

void clear_sight_rect(PlayerRecord* p) {
    p->sight_right = p->sight_lower = kSightClosed;
    p->sight_width = p->sight_height = 0;
}

void gauge_full(PlayerRecord* p) {
    p->special_gauge = kSpecialGaugeFull;
    p->gauge_announced = 1;
}

LongVector position_of(const PlayerRecord* p) { return {p->x, p->y, p->z}; }

// The model of the ship's set and type (type 2 always set 0's), built into
// the record's packet area when it fits there.
void build_ship_model(PlayerRecord* p, i32 set) {
    ModelData* data = g_ship_models[p->ship_type == 2 ? 0 : set & 1][p->ship_type].get();
    ModelInstance* m = &p->model_instance;
    // The pointer is set before the model is checked, so p->model is non-null even without a
    // usable model; the instance is then empty.
    p->model = m;
    if (!data || !model_object_ready(data, 0)) {
        *m = ModelInstance{};
        return;
    }
    if (model_buffer_words(data, 0) <= i32(kShipPacketWords))
        model_instance_build_into(m, data, p->model_packets, 0);
    else
        model_instance_build(m, data, 0);
}

// slot_last addresses the final slot itself, not one past it: with 8 slots it is first + 7.
// slot_stride counts bytes, not slots.
void slot_area(PlayerRecord* p, LockSlot* first, u32 count) {
    for (u32 i = 0; i < count; ++i) first[i] = LockSlot{};
    p->slot_first = first;
    p->slot_last = first + count - 1;
    p->slot_stride = i16(sizeof(LockSlot));
}

// Experience toward the next level; at the maximum the overflowing
// experience goes to the surplus (and is the result).
u16 power_add(u8& level, u8& exp, u16& surplus, u8 max, u8 step, u8 amount, bool& rose) {
    const u8 old_level = level;
    u16 result = 0;
    exp = u8(exp + amount);
    // One call can gain several levels; a step of 0 would never end the loop, hence the first
    // test. With max 6 and step 30, level 2 with 25 experience plus 10 becomes level 3 with 5
    // left. At level 6 the same 35 goes to the surplus and is returned, and the experience
    // restarts at 0.
    while (step != 0 && exp >= step) {
        const u8 before = exp;
        exp = u8(exp - step);
        level = u8(level + 1);
        if (level > max) {
            level = max;
            surplus = u16(surplus + before);
            exp = 0;
            result = before;
            break;
        }
    }
    rose = level > old_level;
    return result;
}

}  // namespace

PlayerRecord g_players[2] = {};
u8 g_players_targetable = 0;
u8 g_player_hold_mask = 0;
PlayerBounds g_player_bounds = {};
Ptr32<ModelData> g_ship_models[2][3] = {};
const u16 g_ship_model_entries[kShipIndexes] = {4434, 7397, 10157, 2, 2269};

namespace {

// The ship file's kept words, read once (the models outlast every heap and
// resource set), and its models by ship index.
constexpr u32 kShipFileWords = 32768;
struct ShipModelFile {
    u32 words[kShipFileWords];
    u32 bytes;
    Ptr32<ModelData> models[kShipIndexes];
};
ShipModelFile g_ship_file;

}  // namespace

void ship_models_load() {
    ShipModelFile& f = g_ship_file;
    // A byte count of 0 means nothing is kept yet. A failed load leaves it 0 and g_ship_models
    // unchanged; after a success, later calls skip the file and only set the pointers again.
    if (f.bytes == 0) {
        u32* block = resource_load_textured(kShipModelFile);
        if (!block) return;
        // The size is asked for while the file still counts as loaded. Clearing its entry after
        // the block is freed keeps the resource system from holding a stale pointer.
        const u32 bytes = resource_loaded_bytes(kShipModelFile);
        f.bytes = std::min<u32>(bytes, sizeof f.words);
        std::memcpy(f.words, block, f.bytes);
        mem_free(block);
        resource_file_set_loaded(kShipModelFile, nullptr, 0);
        for (u32 ship = 0; ship < kShipIndexes; ++ship) {
            // Entry n is word n + 1 of the file.
            const u32 at = (u32(g_ship_model_entries[ship]) + 1) * 4;
            // Entry 2, for example, starts at byte 12. The offset is tested against the bytes kept
            // before a pointer is formed, and an entry that fails either check becomes a null
            // model.
            auto* model = at < f.bytes ? reinterpret_cast<ModelData*>(f.words + at / 4) : nullptr;
            f.models[ship] = model && model_data_valid(model, f.bytes - at) ? model : nullptr;
        }
    }
    // Indexes 3 and 4 become types 0 and 1 of set 1. Cell [1][2] is not written; build_ship_model
    // takes type 2 from set 0.
    for (u32 ship = 0; ship < kShipIndexes; ++ship) g_ship_models[ship / 3][ship % 3] = f.models[ship];
}

const ShipPowerRow g_ship_power_rows[3] = {{6, 30, 8, 5}, {6, 30, 16, 5}, {4, 30, 24, 5}};
const u8 g_initial_lock_limits[3] = {5, 8, 8};

const PlayerStateRow g_player_state_table[2] = {{nullptr}, {player_state_resume}};

// Ordered by direction bits: 1 up, 2 down, 4 left, 8 right. Diagonals take about 0.707 of the axis
// speeds (720 to 509, 672 to 474), so a diagonal is no faster. Two opposite directions give no
// movement, even with a third one added.
const ShipMove g_ship_move_table[16] = {
    {0, 0},      {0, 672},  {0, -672},  {0, 0},     // -, up, down, up+down
    {-720, 0},   {-509, 474}, {-509, -474}, {0, 0},  // left, up-left, down-left
    {720, 0},    {509, 474},  {509, -474},  {0, 0},  // right, up-right, down-right
    {0, 0},      {0, 0},      {0, 0},       {0, 0},  // left + right
};

// Only player 1's record is reset. It is left inactive and without a state, and player_ship_init
// does nothing until active is set.
void player_game_reset() {
    g_players_targetable = 0;
    g_input_freeze = 0;
    g_special_owner = 0;
    g_lock_dummy_mode = 0;
    g_launch_view = 0;
    g_player_hold_mask = 0;
    PlayerRecord& p = g_players[0];
    p.state = nullptr;
    p.vz = 0;
    p.active = p.body_hit = p.hit_flags = 0;
    p.lives = 0;
    p.present = p.continuing = p.continues_used = p.flow_flag = 0;
    p.index = 0;
    p.game_best = 0;
    p.full_lock_count = 0;
    p.item_bonus = p.extra_life_bonus = 0;
    p.shot_level = p.shot_exp = p.shot_level_up = p.lock_count = 0;
    p.lock_limit = p.lock_exp = p.initial_lock_limit = p.gauge_announced = 0;
    p.shot_surplus = p.lock_surplus = 0;
    p.lock_disabled = 0;
    g_chain2_counter = 0;
    p.hold_bit = 1;
    p.pad = &g_pad_state[0];
    player_start_x(&p);
    gauge_full(&p);
}

void player_start_x(PlayerRecord* player) { player->x = player->index == 0 ? -kStartX : kStartX; }

void player_life_reset(i32 index) {
    PlayerRecord& p = g_players[index & 1];
    // lives counts what is left after the current life, so a setting of 3 stores 2. Other modes
    // give no spare life.
    p.lives = g_game_mode == kGameModeOriginal ? i8(g_settings.lives - 1) : 0;
    p.shot_level = p.shot_exp = p.shot_level_up = p.lock_count = 0;
    p.lock_limit = p.lock_exp = p.initial_lock_limit = 0;
    p.shot_surplus = p.lock_surplus = 0;
    gauge_full(&p);
}

void player_ship_init(i32 index) {
    PlayerRecord& p = g_players[index & 1];
    if (!p.active) return;
    p.shot_level = p.shot_exp = p.shot_level_up = p.lock_count = 0;
    p.shot_surplus = p.lock_surplus = 0;
    p.lock_limit = p.initial_lock_limit = g_initial_lock_limits[std::clamp<i32>(p.ship_type, 0, 2)];
    p.lock_exp = 0;
    gauge_full(&p);
    full_lock_beams_build(&p);
    sight_packets_init(&p);
    p.body_height = kBodyHeight;
    p.segment_height = kSegmentHeight;
    // The weapon area's layout is the ship type's: nothing of another
    // type's records may stay behind.
    std::memset(static_cast<void*>(&p.ship0), 0, sizeof(PlayerRecord) - offsetof(PlayerRecord, ship0));
    // The set-ups write lock slots and weapon packets into the area just cleared, so they must
    // come after the clearing.
    switch (p.ship_type) {
        case 0: player_ship0_setup(&p); break;
        case 1: player_ship1_setup(&p); break;
        case 2: player_ship2_setup(&p); break;
        default: break;  // no weapons for an unknown type
    }
    lock_markers_init(&p);
    player_burst_particles_init(&p);
    // The colours are patched into the built instance, so this must follow the set-up, once for
    // each display buffer.
    if (p.index == 1 && p.model) {
        model_patch_clut(p.model.get(), kPlayer2ShipCluts, 0);
        model_patch_clut(p.model.get(), kPlayer2ShipCluts, 1);
    }
}

void player_ship0_setup(PlayerRecord* player) {
    build_ship_model(player, player->ship_set);
    slot_area(player, player->ship0.slots, kShip0Slots);
    ship0_weapon_packets_init(player);
}

void player_ship1_setup(PlayerRecord* player) {
    build_ship_model(player, player->ship_set);
    slot_area(player, player->ship1.slots, kShip1Slots);
    ship1_weapon_packets_init(player);
}

void player_ship2_setup(PlayerRecord* player) {
    build_ship_model(player, 0);
    slot_area(player, player->ship2.slots, kShip2Slots);
    ship2_weapon_packets_init(player);
}

void player_reset_ship0_weapons(PlayerRecord* player) {
    wide_shots_clear(player);
    lasers_reset(player);
    player->ship0.shot_timer = 0;
    player->ship0.burst_counter = 0;
}

void player_reset_ship1_weapons(PlayerRecord* player) {
    beam_reset(player);
    chain_laser_reset(player);
}

void player_reset_ship2_weapons(PlayerRecord* player) {
    homing_shots_clear(player);
    missiles_reset(player);
    player->ship2.pattern_step = 0;
    player->ship2.refire_timer = 0;
}

void player_play_reset(i32 index) {
    PlayerRecord& p = g_players[index & 1];
    p.z = 0;
    p.sight_frame = kSightReset;
    clear_sight_rect(&p);
    p.launch_counter = 0;
    p.body_hit = 0;
    p.lock_disabled = 0;
    p.attack.running = 0;
    p.attack.beam_running = 0;
    play_profile_count_launch();
    full_lock_beams_clear(&p);
    p.lock_count = 0;
    p.bank = p.pitch = 0;
    p.roll = 0;
    switch (p.ship_type) {
        case 0: player_reset_ship0_weapons(&p); break;
        case 1: player_reset_ship1_weapons(&p); break;
        case 2: player_reset_ship2_weapons(&p); break;
        default: break;
    }
    lock_slots_clear(&p);
    p.state = player_state_enter;
    // Special mode begins at full power: ship type 1 gets shot level 6 and lock limit 16 in place
    // of its initial 8.
    if (g_game_mode == kGameModeSpecial) {
        const ShipPowerRow& row = power_row(&p);
        p.shot_level = row.shot_max;
        p.lock_limit = row.lock_max;
    }
}

void player_locks_reset(i32 index) {
    PlayerRecord& p = g_players[index & 1];
    lock_slots_clear(&p);
    p.lock_disabled = 0;
}

void player_set_state(i32 index, i32 row) { g_players[index & 1].state = g_player_state_table[row & 1].state; }

// The mask bit and the target are stored even for an inactive ship; only the lock release depends
// on active. The hold lasts until player_release clears the bit.
i32 player_hold(PlayerRecord* player, i32 x, i32 y) {
    g_player_hold_mask = u8(g_player_hold_mask | player->hold_bit);
    player->hold_x = x;
    player->hold_y = y;
    if (player->active) player_release_all_locks(player);
    return player->active;
}

i32 player_release(PlayerRecord* player) {
    g_player_hold_mask = u8(g_player_hold_mask & ~player->hold_bit);
    return player->active;
}

u16 shot_power_add(PlayerRecord* player, u8 amount) {
    const ShipPowerRow& row = power_row(player);
    bool rose = false;
    const u16 r = power_add(player->shot_level, player->shot_exp, player->shot_surplus, row.shot_max, row.shot_step,
                            amount, rose);
    if (rose) {
        player->shot_level_up = 1;
        se_play(2, 0);
    }
    return r;
}

u16 lock_power_add(PlayerRecord* player, u8 amount) {
    const ShipPowerRow& row = power_row(player);
    bool rose = false;
    const u16 r = power_add(player->lock_limit, player->lock_exp, player->lock_surplus, row.lock_max, row.lock_step,
                            amount, rose);
    if (rose) se_play(2, 1);
    return r;
}

i32 player_add_score(PlayerRecord* player, i32 points) {
    if (g_phase >= 0 || !player->active) return 0;
    const u32 old = player->score;
    if (points < 0) {
        const i64 sum = i64(old) + points;
        player->score = sum < 0 ? 0 : u32(sum);
    } else {
        const u64 sum = u64(old) + u32(points);
        // The cap keeps the last digit, which counts continues: 999,999,993 plus 20,000 is stored
        // as 1,000,000,003, and the result is the 10 points really gained.
        player->score = sum > kScoreMax ? u32(kScoreMax + sum % 10) : u32(sum);
    }
    return i32(player->score - old);
}

// Each item of a run pays 20,000 more than the one before, from 20,000 up to 2,000,000 at the
// hundredth. An extra-life or score-doubling item restarts the run, and this item restarts the
// extra-life bonus.
void item_chain_bonus() {
    PlayerRecord& p = g_players[0];
    p.extra_life_bonus = 0;
    p.item_bonus = u8(std::min<i32>(p.item_bonus + 1, kItemBonusMax));
    const i32 points = p.item_bonus * kItemBonusStep;
    const LongVector at = position_of(&p);
    score_popup_add(p.index, points, &at, kPopupValue);
    player_add_score(&p, points);
    encroachment_add_direct(kItemGaugeChange);
}

void item_extra_life() {
    PlayerRecord& p = g_players[0];
    p.item_bonus = 0;
    const LongVector at = position_of(&p);
    // Below nine lives the item gives a life and no points. At nine it pays 100,000, then 100,000
    // more each time up to 1,000,000, until one of the other two item effects clears the count.
    if (p.lives + 1 <= kLivesMax) {
        p.lives = i8(p.lives + 1);
        score_popup_add(p.index, 0, &at, kPopupExtraLife);
        return;
    }
    p.lives = kLivesMax;
    p.extra_life_bonus = u8(std::min<i32>(p.extra_life_bonus + 1, kExtraLifeBonusMax));
    const i32 points = p.extra_life_bonus * kExtraLifeStep;
    score_popup_add(p.index, points, &at, kPopupValue);
    player_add_score(&p, points);
}

void item_score_double() {
    PlayerRecord& p = g_players[0];
    p.item_bonus = p.extra_life_bonus = 0;
    const LongVector at = position_of(&p);
    score_popup_add(p.index, 0, &at, kPopupDouble);
    // Doubling by adding keeps the cap in force. A score capped there is at most 1,000,000,009, so
    // the cast to i32 stays positive.
    player_add_score(&p, i32(p.score));
}

i32 camera_follow_player1(i32* x) {
    *x = g_players[0].x;
    return g_players[0].active;
}

PlayerStanding player1_standing() {
    const PlayerRecord& p = g_players[0];
    return {.ship_type = p.ship_type,
            .second_ship_set = p.ship_set,
            .active = p.active,
            .continues_used = p.continues_used,
            .score = p.score,
            .game_best = p.game_best};
}

void player1_set_game_best(u32 score) { g_players[0].game_best = score; }

// Reads the ship 2 member of the weapon union, so the value has meaning only for ship type 2.
u32 player_homing_tally(const PlayerRecord* player) { return player->ship2.kill_tally; }

i32 player_weapons_alive(const PlayerRecord* player) {
    const PlayerRecord& p = *player;
    auto live = [](const auto& records) {
        return std::any_of(std::begin(records), std::end(records), [](const auto& r) { return bool(r.state); });
    };
    // Only the current type's union member may be read, and each type has its own sign of life: a
    // shot in the heap or a laser in use, a flying chain laser or a beam with width, a record with
    // a state.
    switch (p.ship_type) {
        case 0: {
            i32 cursor = -1;
            void* heap = const_cast<u8*>(p.ship0.shot_heap);
            return wide_shot_heap_next(heap, &cursor) || lasers_in_use(&p) ? 1 : 0;
        }
        case 1: return chain_laser_flying(p.ship1.chain) || p.ship1.beam.half_width != 0 ? 1 : 0;
        case 2: return live(p.ship2.shots) || live(p.ship2.missiles) ? 1 : 0;
        default: return 0;
    }
}
