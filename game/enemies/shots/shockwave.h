// The shockwave rings: a large explosion effect of three concentric rings of
// textured semi-transparent quads around a point. Each ring is a band
// between an inner and an outer radius whose inner edge can rise out of the
// plane, so the rings bulge up as cones, then spread flat and wide; each
// follows its own keyframe path of (inner radius, outer radius, height), and
// the effect ends on the first run on which all three paths have ended.
// With bit 0 of the flags (spawned from the world) the rings are drawn
// around the world point, else around the playfield point.
//
// One source kept in two stages with identical tables: stage 14's effect
// row 2 (also its shot row 7) and stage 4's effect row 2.
#pragma once
#include <array>
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/pools/effect_pool.h"
#include "host/types.h"

// A keyframe of a ring's path: mode 0 ends the path, 1 linear, 2 cosine ease
// in and out, 3 sine ease out; frames is the segment's length (it lasts
// frames + 1 runs).
struct ShockwaveKey {
    i16 inner, outer, height;
    i16 mode;
    i16 frames;
};
static_assert(sizeof(ShockwaveKey) == 10);
inline constexpr i16 kShockwaveKeyEnd = 0, kShockwaveKeyLinear = 1, kShockwaveKeyEase = 2,
                     kShockwaveKeyEaseOut = 3;

// A texture frame: palette, page, the first corner's (u, v) and the
// opposite corner's as low and high bytes, hold (the frame shows hold + 1
// runs). An entry whose page word is -2 jumps by its first word's count of
// entries, -1 ends the table.
struct ShockwaveTexture {
    i16 clut, tpage, uv0, uv1, hold;
};
static_assert(sizeof(ShockwaveTexture) == 10);
inline constexpr i16 kShockwaveTexJump = -2, kShockwaveTexEnd = -1;
inline constexpr i32 kShockwaveTextureFrames = 12;

inline constexpr i32 kShockwaveSpokes = 16;
struct ShockwaveRing {
    i16 texture_step;   // runs shown of the current texture entry
    i16 texture_index;
    Ptr32<const ShockwaveTexture> textures;
    i16 path_step;      // runs into the current segment
    i16 path_index;     // the keyframe the segment moves to (from 1)
    Ptr32<const ShockwaveKey> path;
    PacketFT4 quads[2][kShockwaveSpokes];  // per packet buffer
    i16 inner, outer;                      // geometry units at scale 4,096
    i16 previous_inner, previous_outer;    // at the segment's start
    i16 height;                            // the inner edge's rise
    i16 previous_height;
};
static_assert(offsetof(ShockwaveRing, quads) == 16 && offsetof(ShockwaveRing, inner) == 1296 &&
              sizeof(ShockwaveRing) == 1308);

inline constexpr i32 kShockwaveRings = 3;
struct ShockwaveRecord {
    EffectRecord header;  // position, velocity, depth bias, scale, flags
    u32 spare;
    ShockwaveRing rings[kShockwaveRings];
};
static_assert(offsetof(ShockwaveRecord, rings) == 56 && sizeof(ShockwaveRecord) == 3980);

// The three paths and the texture table, shared by both copies.
extern const ShockwaveKey g_shockwave_paths[kShockwaveRings][6];
extern const ShockwaveTexture g_shockwave_textures[kShockwaveTextureFrames + 1];

enum ShockwaveCopy { kShockwaveStage14, kShockwaveStage4, kShockwaveCopyCount };
struct ShockwaveRow {
    StageId stage;
    u16 effect_row;
};
inline constexpr ShockwaveRow kShockwaveRows[] = {
    {.stage = kStage14, .effect_row = kS14Shockwave - kS14EffectTail},
    {.stage = kStage4, .effect_row = kS4Shockwave},
};
static_assert(std::size(kShockwaveRows) == kShockwaveCopyCount);

i32 shockwave_init(void* record, ShockwaveCopy copy);
// Shared by both copies.
i32 shockwave_run(void* record);
void shockwave_ring_prepare(ShockwaveRing* ring, const ShockwaveKey* path, const ShockwaveTexture* textures);
void shockwave_ring_texture_step(ShockwaveRing* ring);
// -1 once the path has ended, else 0.
i32 shockwave_ring_path_step(ShockwaveRing* ring);
void shockwave_ring_draw(ShockwaveRing* ring, const i32 position[3], i32 scale, i32 bias, bool world);

// Each copy's row entry (the stages' effect rows and stage 14's shot row 7).
inline constexpr auto& shockwave_entry = kind_copy_entry<shockwave_init, kShockwaveStage14>;
inline constexpr auto& shockwave_entry_copy2 = kind_copy_entry<shockwave_init, kShockwaveStage4>;
