// The particle burst: a stage-local effect of three stages (one code, a
// copy per stage): a flickering core of textured quads, up to twelve sparks
// and twelve streaks that converge on the burst's centre, placed each frame
// by its owner's matrix. The owner spawns it by the stage's effect id and
// calls its set operation every frame it wants the burst to continue; the
// burst ends two frames after the last call.
//
//   copy  stage id  effect id  set operation               core grid
//   1     19        4101       particle_burst_set          4 x 4 opaque, page 46
//   2     6         4096       particle_burst_set_copy2    2 x 2 semi-transparent, page 41
//   3     9         4098       particle_burst_set_copy3    4 x 4 opaque, page 46
#pragma once
#include <cstddef>
#include <iterator>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/pools/effect_pool.h"
#include "game/runtime/stage_ids.h"
#include "host/types.h"

enum ParticleBurstCopy : u8 { kBurstStage19, kBurstStage6, kBurstStage9, kBurstCopyCount };

struct ParticleBurstRow {
    i16 stage_id;
    u16 effect_id;
    u8 grid;            // cells across and down
    u8 semi;
    u16 tpage, clut;
    u8 bases[12][2];    // core frames' texture origins
    i16 vertices[5];    // grid coordinates (grid + 1 of them)
};
inline constexpr ParticleBurstRow kParticleBurstRows[] = {
    {.stage_id = kStage19, .effect_id = 4101, .grid = 4, .semi = 0, .tpage = 46, .clut = 0x47B0,
     .bases = {{0, 0}, {64, 0}, {128, 0}, {192, 0}, {0, 64}, {64, 64}, {128, 64}, {192, 64}, {0, 128}, {64, 128},
               {128, 128}, {192, 128}},
     .vertices = {-81, -41, -1, 39, 79}},
    {.stage_id = kStage6, .effect_id = 4096, .grid = 2, .semi = 1, .tpage = 41, .clut = 0x4535,
     .bases = {{0, 144}, {32, 144}, {64, 144}, {96, 144}, {0, 176}, {32, 176}, {64, 176}, {96, 176}, {0, 208},
               {32, 208}, {64, 208}, {96, 208}},
     .vertices = {-81, 0, 81, 0, 0}},
    {.stage_id = kStage9, .effect_id = 4098, .grid = 4, .semi = 0, .tpage = 46, .clut = 0x47B0,
     .bases = {{0, 0}, {64, 0}, {128, 0}, {192, 0}, {0, 64}, {64, 64}, {128, 64}, {192, 64}, {0, 128}, {64, 128},
               {128, 128}, {192, 128}},
     .vertices = {-81, -41, -1, 39, 79}},
};
static_assert(std::size(kParticleBurstRows) == kBurstCopyCount);

struct BurstSpark {
    i32 position[3];   // 8 fraction bits over geometry units
    i32 acceleration[3];
    i32 velocity[3];
    i16 life;
    u8 active;
    u8 colour[3];
    i8 change[3];
    u8 pad;
    PacketTile1 dot[2];
};
static_assert(sizeof(BurstSpark) == 72);

struct BurstStreakEnd {
    i32 position[3];
    i32 acceleration[3];
    i32 velocity[3];
    i16 life;
    i16 delay;
};
struct BurstStreak {
    BurstStreakEnd head, tail;
    PacketLG2 line[2];
};
static_assert(sizeof(BurstStreak) == 120);

inline constexpr u32 kBurstSlots = 12;
struct ParticleBurstEffect {
    EffectRecord header;
    u32 flags;          // bit 0: started
    i16 scale;
    i16 depth_bias;
    Matrix placement;   // geometry units
    u16 counter;
    u16 core_frame;     // 0..11
    u16 sparks_active;
    u16 streaks_active;
    u8 refreshed;
    u8 copy;            // ParticleBurstCopy
    u8 pad[2];
    PacketFT4 core[2][16];
    BurstSpark sparks[kBurstSlots];
    BurstStreak streaks[kBurstSlots];
};
static_assert(offsetof(ParticleBurstEffect, placement) == 60 && sizeof(ParticleBurstEffect) == 3688);

i32 particle_burst_init(ParticleBurstEffect* burst, const ParticleBurstRow& row);

template <ParticleBurstCopy C>
i32 particle_burst_entry_n(void* record) {
    auto* e = static_cast<ParticleBurstEffect*>(record);
    e->copy = C;
    return particle_burst_init(e, kParticleBurstRows[C]);
}
// The stage-local type rows' entries.
inline constexpr auto& particle_burst_entry = particle_burst_entry_n<kBurstStage19>;
inline constexpr auto& particle_burst_entry_copy2 = particle_burst_entry_n<kBurstStage6>;
inline constexpr auto& particle_burst_entry_copy3 = particle_burst_entry_n<kBurstStage9>;

// Keeps the burst for this frame with the placement, scale and depth bias:
// 1, or 0 when the handle is stale. The copies' set operations touch no
// data of their own: one body serves all three names.
i32 particle_burst_set(ObjectHandle* burst, const Matrix* placement, i16 scale, i16 depth_bias);
inline constexpr auto& particle_burst_set_copy2 = particle_burst_set;
inline constexpr auto& particle_burst_set_copy3 = particle_burst_set;
// The names under which bosses feed their bursts.
inline constexpr auto& spawn_particle_burst = particle_burst_set;
inline constexpr auto& spawn_particle_burst_copy2 = particle_burst_set_copy2;
inline constexpr auto& spawn_particle_burst_copy3 = particle_burst_set_copy3;
