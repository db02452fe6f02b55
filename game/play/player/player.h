// The player ships: the player record, its resets and set-up, lives, power
// levels and score. The ship control's state machine, movement and firing
// are in player_control.h; the player task (ship drawing and the lock-on
// sight) and the demo input in player_task.h.
//
// Each of the two players owns one large fixed record in g_players; the game
// drives player 1 (index 0), but every routine takes the record or the
// index. Units: positions are world units with 5 fraction bits (32 = one
// geometry unit), y growing toward the top of the screen; angles 4,096 a
// turn; time in frames.
//
// The frame's order: task 6 empties the shape buffer and runs
// player_control_frame (the state machine, player_move); task 9
// (player_task) draws the ship and places the sight; task 12 runs the
// objects, the lock slots, the lock weapons and the collision pass.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/weapons/ship0_weapons.h"
#include "game/play/weapons/ship1_weapons.h"
#include "game/play/weapons/ship2_weapons.h"
#include "game/render/model.h"
#include "game/runtime/pads.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;

// A control state: nonzero = call the (new) state again at once.
using PlayerState = i32(PlayerRecord* player);

// ShipPowerRow: per ship type the shot and lock power limits and steps.
struct ShipPowerRow {
    u8 shot_max;
    u8 shot_step;
    u8 lock_max;
    u8 lock_step;
};
static_assert(sizeof(ShipPowerRow) == 4);
extern const ShipPowerRow g_ship_power_rows[3];
// The lock limit each life starts with, and the floor a death cannot pass.
extern const u8 g_initial_lock_limits[3];

// One of the 50 particles of the player's death burst and entry swirl.
struct BurstParticle {
    PacketLF2 lines[2];  // per display buffer
    i16 z_offset, z_velocity;
    u16 reach;           // the explosion's reach, or the swirl's radius
    u16 spin, tilt, heading;
};
static_assert(sizeof(BurstParticle) == 44 && offsetof(BurstParticle, z_offset) == 32);
inline constexpr u32 kBurstParticles = 50;

// Room for the ship model's packets inside the record; a larger model gets
// its packets from the allocator instead.
inline constexpr u32 kShipPacketWords = 4096;

// PlayerRecord::display.
enum PlayerDisplay : u8 { kDisplayHidden = 0, kDisplayShown = 1, kDisplayBlinking = 2 };
// PlayerRecord::hit_flags: any bit kills the ship.
inline constexpr u8 kPlayerBodyTouched = 0x01;  // the collision pass
// (kPlayerHitBody = 0x02 of collision_shapes.h: the point and segment tests)

// The special gauge's full value.
inline constexpr i32 kSpecialGaugeFull = 1048576;

struct PlayerRecord {
    Fn32<PlayerState> state;  // 0 = the ship is not run
    i16 index;                // 0 or 1
    i16 pad0;
    i32 x, y, z;              // z is 0 in play
    i32 vx, vy, vz;           // movement of the current frame (enemies lead their aim by it)
    i16 roll;                 // from the bank, up to +-512
    i16 ship_type;            // 0, 1, 2
    Ptr32<PadState> pad;      // player 1: pad port 1
    Ptr32<ModelInstance> model;
    Ptr32<ModelInstance> parts;  // read only by the launch drawing
    Ptr32<LockSlot> slot_first, slot_last;  // the ship type's slot area
    Ptr32<LockSlot> lock_head, lock_tail;   // the lock list, in lock order
    Ptr32<const MarkerCell> marker_frames;  // nine cells of the ship type
    BurstParticle bursts[kBurstParticles];
    PacketFT4 sight[2];       // per display buffer
    PacketDrawMode marker_modes[2];
    // Body rectangle {x + 1024, y + 717, 2048, 2048}: a point (px, py) is
    // inside when 0 <= right - px < width and 0 <= top - py < height.
    i32 body_right, body_top, body_width, body_height;
    // Segment box {x - 512, y - 461, 1536, 1920}: corner and size.
    i32 segment_x, segment_y, segment_width, segment_height;
    i32 hold_x, hold_y;       // where a script wants the ship
    i32 glide_x, glide_y;     // start position minus hold target
    i16 wobble_x, wobble_y;   // model offsets in dummy-target mode
    u32 score;                // the last decimal digit counts continues
    u32 game_best;            // best final score of the game (front end)
    i32 special_gauge;        // 0..kSpecialGaugeFull
    u32 full_lock_count;      // full lock-ons fired
    i16 screen_x, screen_y, screen_z;  // position >> 5, refreshed by the player task
    i16 state_timer;
    i16 glide_length;
    i16 pad1;
    i32 sight_world_y;
    // Sight rectangle in screen pixels: 32,767, 32,767, 0, 0 = nothing locks.
    i16 sight_right, sight_lower, sight_width, sight_height;
    u8 sight_frame;           // 0 open .. 8 closed; 9 after a reset
    u8 sight_blink;
    i16 slot_stride;          // bytes from one slot of the area to the next
    FullLockBeam beams[kFullLockBeams];
    FullLockAttack attack;
    // (The working profile, the medals and the ship of the top score are
    // the front end's record keeping, game/frontend/records.h.)
    u8 flying_weapons;        // weapons still flying at released targets
    u8 display;               // PlayerDisplay
    u8 item_bonus, extra_life_bonus;  // special mode
    u8 active;                // the ship takes part in the stage
    u8 body_hit;              // body-hit enabled (the ship is collidable)
    u8 hit_flags;             // this frame's hits; nonzero kills the ship
    i8 lives;                 // lives left after the current one
    // Front end; flow_flag marks the player in the game for the flow (set
    // when it joins and at each stage's start, cleared once it is gone).
    u8 present, continuing, continues_used, flow_flag;
    u8 shot_level, shot_exp, shot_level_up;
    u8 lock_count;            // slots in use plus flying weapons
    u8 lock_limit, lock_exp, initial_lock_limit, gauge_announced;
    u16 shot_surplus, lock_surplus;  // experience gathered at the maximum level
    i8 bank;                  // -64..64
    i8 pitch;                 // -42..0
    u16 pad3;
    u8 ship_set;              // 0 or 1
    u8 lock_disabled;
    u8 hold_bit;              // 1 for player 1, 2 for player 2
    u8 colour;                // 0..3
    u8 launch_counter;        // the lasers' launch index
    u8 special_running;       // the player's special attack runs
    u8 pad2[2];
    ModelInstance model_instance;
    u32 model_packets[kShipPacketWords];
    // The weapon area of the ship type.
    union {
        Ship0Weapons ship0;
        Ship1Weapons ship1;
        Ship2Weapons ship2;
    };
};
static_assert(offsetof(PlayerRecord, x) == 8 && offsetof(PlayerRecord, vx) == 20 &&
              offsetof(PlayerRecord, ship_type) == 34 && offsetof(PlayerRecord, pad) == 36);

extern PlayerRecord g_players[2];

// Rebuilt every frame by the ship control: bit 1 << n while player n can be
// hit, 4 << n while it enters, 0x10 when player 1 is gone. Enemies read it
// before they aim or spawn.
extern u8 g_players_targetable;
inline constexpr u8 kPlayer1Gone = 0x10;
// Hold bits of the players under script control.
extern u8 g_player_hold_mask;
// (g_launch_view, the launch cut-scene's ship display mode, is in
// game/runtime/game_state.h.)

struct PlayerBounds {
    i32 min_x, max_x;    // the ship's x range
    i32 sight_row;       // the sight's highest row (geometry units)
};
extern PlayerBounds g_player_bounds;

// The ship models by ship set and ship type (type 2 uses set 0's).
extern Ptr32<ModelData> g_ship_models[2][3];

// The ship models live in com/delpl.bin, the file of the player's ship that
// the launch and the ending also draw from: by ship index (type, plus 3 for
// the second set) at its model entries. ship_models_load reads the file
// once (images to video memory, as a set would) and keeps its words for
// the program's life, so the models outlast the heaps and the resource sets
// of the stages; it points g_ship_models at the entries that hold a valid
// model. The game's reset per credit (a new game, a demo play) calls it
// before the ship is chosen; a file that could not be read is tried again
// at the next call.
inline constexpr i32 kShipModelFile = 10;
inline constexpr u32 kShipIndexes = 5;
extern const u16 g_ship_model_entries[kShipIndexes];
void ship_models_load();

struct PlayerStateRow {
    Fn32<PlayerState> state;
};
extern const PlayerStateRow g_player_state_table[2];

struct ShipMove {
    i16 vx, vy;
};
extern const ShipMove g_ship_move_table[16];

// ---- Resets and set-up -------------------------------------------------------

void player_game_reset();
void player_start_x(PlayerRecord* player);
void player_life_reset(i32 index);
void player_ship_init(i32 index);
void player_play_reset(i32 index);
void player_locks_reset(i32 index);
void player_set_state(i32 index, i32 row);
// Flies the ship to (x, y) under script control (releasing its locks);
// returns the active flag.
i32 player_hold(PlayerRecord* player, i32 x, i32 y);
i32 player_release(PlayerRecord* player);
// The per-type set-up and weapon resets.
void player_ship0_setup(PlayerRecord* player);
void player_ship1_setup(PlayerRecord* player);
void player_ship2_setup(PlayerRecord* player);
void player_reset_ship0_weapons(PlayerRecord* player);
void player_reset_ship1_weapons(PlayerRecord* player);
void player_reset_ship2_weapons(PlayerRecord* player);
// The 50 burst particles of effect types 35 and 36.
void player_burst_particles_init(PlayerRecord* player);

// ---- Power and score ---------------------------------------------------------

// Power experience: the surplus gathered at the maximum level (0 if none).
u16 shot_power_add(PlayerRecord* player, u8 amount);
u16 lock_power_add(PlayerRecord* player, u8 amount);

// Adds points to the player's score (nothing outside a game or while the
// player is not active); the points actually added.
i32 player_add_score(PlayerRecord* player, i32 points);
inline constexpr u32 kScoreMax = 1000000000;

// Special-mode item effects on player 1.
void item_chain_bonus();
void item_extra_life();
void item_score_double();

// ---- What other layers read --------------------------------------------------

// Player 1's x (world units) into *x; returns its active flag. The camera's
// horizontal follow reads these two fields of player 1's record.
i32 camera_follow_player1(i32* x);

// What the front end's records read of player 1 (its record keeping lives
// with the records, game/frontend/records.h).
struct PlayerStanding {
    i16 ship_type;        // 0..2
    u8 second_ship_set;   // the profile ship index is ship type + 3 when set
    u8 active;            // player 1 takes part in the stage
    u8 continues_used;
    u32 score;
    u32 game_best;        // the best score of this game
};
// Nonzero while the player's lock targets are being updated or a weapon of
// its ship type is still alive (the flow waits for it between stages).
i32 player_weapons_alive(const PlayerRecord* player);
// Ship type 2's score tally of the homing volley in flight.
u32 player_homing_tally(const PlayerRecord* player);
// (g_chain2_counter of ship2_weapons.h, the chain number from which ship
// type 2's missiles continue, is nonzero while one of its volleys runs.)
PlayerStanding player1_standing();
// Stores player 1's best score of this game.
void player1_set_game_best(u32 score);
