// Wave scripts and enemy groups.
//
// A wave script says which enemy type comes when and where. Each runs in a
// task of its own (kTaskWave, the argument its address) and feeds a
// look-ahead of 12 pending commands; commands are matched to their frame
// exactly. Enemies spawned together can form an enemy group: when every
// member has been issued and every member that appeared has been destroyed
// (none escaped, within the group's time limit), the group starts a
// follow-up script as a new wave task.
//
// Stored format (32-bit aligned, little-endian), bytes from a command's start:
//   0 opcode (kWave*); 1 heap kind of a spawn (0 stage heap, 1 generator
//   heap), or the tier mask of opcode 6; 2 flags (bit 0: no position words,
//   the enemy starts at g_zero_vector); 3 length in 32-bit words, header
//   included; then by opcode:
//   1 spawn       4 i16 time, 6 u16 type id, 8 u32 parameter, 12 i32 x, y, z
//   2 rank spawn  4 i16 time, 6 u16 type id, 8 u16 rank threshold, 12 u32
//                 parameter, 16 i32 x, y, z
//   3 open group  (its members follow, then an opcode 4)
//   4 group end   4 i16 time limit, 8 u32 follow-up script address
//   5 end of script
//   6 tier block  byte 1 the mask of encroachment tiers; mask 0 closes a block
//   7 wait        4 i16 time
// A time of 0 or more counts the wave task's own frames (0 in its first
// frame); a negative time -t means g_stage_clock equal to t.
#pragma once
#include <cstddef>
#include "host/ptr32.h"
#include "host/types.h"

enum WaveOpcode : u8 {
    kWaveSpawn = 1,
    kWaveSpawnRank = 2,
    kWaveGroupOpen = 3,
    kWaveGroupEnd = 4,
    kWaveEnd = 5,
    kWaveTierBlock = 6,
    kWaveWait = 7,
};
inline constexpr u8 kWaveNoPosition = 0x01;

inline constexpr u32 kWavePendingSlots = 12;
inline constexpr u32 kWaveOpenGroups = 8;
inline constexpr u32 kWaveGroupMembers = 16;

struct WaveOpenGroup {
    Ptr32<const u8> members[kWaveGroupMembers];
    u16 group_id;
    u8 in_use;
    u8 pad;
};

// One per wave task, in the task's own memory.
struct WaveState {
    Ptr32<const u8> pending[kWavePendingSlots];
    WaveOpenGroup groups[kWaveOpenGroups];
    Ptr32<const u8> fetch;
    u32 frame;
    u8 tier_mask;
    u8 fetch_allowed;  // 0 while a wait is pending
};

// Task entry (kTaskWave): runs the wave script at the argument's address.
void wave_task(void* params, u32 arg);
// The interpreter: set-up and one fetch, then every frame fetch, pending
// spawns and group spawns, until nothing is left (then it returns).
void wave_run(const u8* script);
void wave_init(WaveState* state, const u8* script);
// Each returns whether more is to come.
i32 wave_fetch(WaveState* state);
i32 wave_update_pending(WaveState* state);
i32 wave_update_groups(WaveState* state);

// Checks the wave scripts of one stored section before any of them runs:
// `scripts` holds them (the schedule at offset 0), `links` the section's
// list of link_count u32 offsets of the words that hold follow-up addresses
// (each word still holding its script's offset into `scripts`). Every
// script (the schedule and each follow-up) is followed along every path the
// interpreter can take, both ways through each tier block: every command
// read lies inside the section with the operands its opcode reads, and
// every path ends inside it. A listed word must be a group end's follow-up
// word and point at a script in the section; a group's end whose word is
// not listed must hold 0 (no follow-up). Null when the scripts are sound,
// else what is wrong.
const char* wave_scripts_check(const u8* scripts, u32 bytes, const u8* links, u32 link_count);

struct EnemyRecord;
// Hands a spawn command to the pool in the frame of its time (frame: the
// wave task's frame counter): 1 when the
// command is used up (out = the record, or null when the pool was full or the
// rank was below the threshold), 0 while it waits (also while the game is
// ending or spawning has stopped).
i32 wave_spawn_command(const u8* command, u32 frame, EnemyRecord** out);

// ---- Enemy groups ------------------------------------------------------------

struct EnemyGroup {
    u16 id;          // group serial x 256 + index
    u8 in_use;
    u8 size;         // member commands
    u8 issued;       // generator members that have finished issuing
    u8 spawned;      // members spawned by the wave interpreter
    u8 destroyed;
    u8 escaped;
    u8 appeared;
    u8 added;        // records added (0..255)
    i16 time_limit;  // frames
    u32 script;      // the follow-up wave script
};
static_assert(sizeof(EnemyGroup) == 16 && offsetof(EnemyGroup, time_limit) == 10 && offsetof(EnemyGroup, script) == 12);

inline constexpr u32 kEnemyGroupCount = 16;
extern EnemyGroup g_enemy_groups[kEnemyGroupCount];
extern u8 g_enemy_group_serial;

// Frees the 16 groups; the serial restarts at 1.
void enemy_groups_reset();
// A free group, searched from the last down: its id, or 0 when all are taken.
u16 enemy_group_alloc();
void enemy_group_configure(u16 id, i16 time_limit, u32 script, u8 size);
// Null for id 0, an index past the groups, a free group or another serial.
EnemyGroup* enemy_group_find(u16 id);
// Adds a record that is in no group yet (at most 255 a group).
void enemy_group_add(u16 id, EnemyRecord* enemy);
void enemy_group_count_issued(u16 id);
void enemy_group_count_spawned(u16 id);
void enemy_group_count_appeared(u16 id);
void enemy_group_count_destroyed(u16 id);
void enemy_group_count_escaped(u16 id);
// Per frame, after the enemy pool: time limits, escapes and completed groups
// (a completed group starts its follow-up script in the following frame).
void enemy_groups_update();
