// Flashes, rings and the effects their owners drive through a handle: the
// four-way flashes (types 1, 2), the muzzle crown (19), the shock ring
// (23), the light cone (5), ribbon trail (6), beam quad (7), energy ring
// (25) and charge glow (27), and the glow sprites 33 and 37.
//
// Handle-driven effects live exactly as long as their owner calls the set
// operation once a frame: the run clears the refreshed flag after drawing
// and ends the effect in a frame in which it finds the flag clear (the
// ribbon trail shrinks away first; an energy ring of mode 0 also ends by
// itself after its shrink phase). Each spawner stores the handle, or slot
// -1 when the pool is full; each set operation returns 1 when it stored, 0
// when the handle is stale or the effect was already set this frame.
//
// Timed effects: the flashes by life (7 and 16 frames), the crown after 16
// frames, the shock ring after 24, glow 33 after 25 and glow 37 after 24.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/effects/effects.h"
#include "game/play/pools/effect_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

struct FourWayFlashEffect {
    EffectRecord header;
    PacketFT4 quads[2][4];
    i16 life;
    u16 pad;
};
static_assert(sizeof(FourWayFlashEffect) == 376);

struct MuzzleCrownEffect {
    EffectRecord header;
    PacketFT3 tris[2][6];
    u16 frame;         // 0..15
    u16 pad;
};
static_assert(sizeof(MuzzleCrownEffect) == 440);

struct ShockRingEffect {
    EffectRecord header;
    PacketFT4 quads[2][16];
    u16 counter;
    u16 pad;
};
static_assert(sizeof(ShockRingEffect) == 1336);

struct LightConeEffect {
    EffectRecord header;  // position in geometry units
    struct {
        PacketG3 tri;
        PacketDrawMode mode;
    } buffers[2];
    u16 angle;
    i16 length;
    i16 width;
    u16 frames;
    u16 refreshed;
    u16 pad;
};
static_assert(sizeof(LightConeEffect) == 144);

inline constexpr u32 kRibbonTrailMax = 16;
// The ribbon trail's states: ended, shrinking, waiting (entry done, no new
// pair), a new pair waits for the run.
inline constexpr u8 kRibbonEnded = 0, kRibbonShrinking = 1, kRibbonWaiting = 2, kRibbonNewPair = 3;
struct RibbonTrailEffect {
    EffectRecord header;
    PacketG4 quads[2][kRibbonTrailMax];
    ScreenXY pairs[kRibbonTrailMax][2];
    PacketDrawMode modes[2];
    u32 colour_a, colour_b;
    i32 depth[2];
    ScreenXY pending[2];
    i32 pending_depth;
    u16 head;
    i16 count;         // -1 at the start
    u16 n;             // 1..16 segments
    u8 state;
    u8 invisible;
};
static_assert(sizeof(RibbonTrailEffect) == 1392);

struct BeamQuadEffect {
    EffectRecord header;  // position in geometry units, scale 4.12
    PacketG4 quads[2];
    PacketDrawMode modes[2];
    Matrix orientation;
    Ptr32<const u8> colour;
    u16 growth;        // 0..25
    u16 sizes[4];      // s0, s1, s2, s0 / 6
    u16 cycle;         // 0..5
    u8 refreshed;
    u8 pad[3];
};
static_assert(sizeof(BeamQuadEffect) == 200);

struct EnergyRingEffect {
    EffectRecord header;  // position in geometry units, scale 4.12
    struct {
        PacketG4 quad;
        PacketDrawMode mode;
    } quads[2][8];
    Matrix orientation;
    Ptr32<const u8> colour;
    u16 t;
    u8 mode;
    u8 phase;
    u8 refreshed;
    u8 pad[3];
};
static_assert(sizeof(EnergyRingEffect) == 864);

// The glow sprites (27, 33, 37): a sprite effect with a counter.
struct GlowSpriteEffect {
    SpriteEffect base;
    u16 counter;
    u8 style;          // 27: kind << 4 | palette; 33: variant; 37: style
    u8 refreshed;
};
static_assert(sizeof(GlowSpriteEffect) == 156);

i32 effect_four_way_flash_init(void* record);
i32 effect_muzzle_crown_init(void* record);
i32 effect_shock_ring_init(void* record);
i32 effect_light_cone_init(void* record);
i32 effect_ribbon_trail_init(void* record);
i32 effect_beam_quad_init(void* record);
i32 effect_energy_ring_init(void* record);
i32 effect_charge_glow_init(void* record);
i32 effect_glow_sprite_init(void* record);
i32 effect_glow_sprite_styled_init(void* record);

// Light cone: position in world units, on-screen angle, apex colour,
// length and width (0: 512), scale (below 1 or 32,767: 4,096).
void spawn_effect_type5(ObjectHandle* out);
i32 effect5_set(ObjectHandle* handle, const LongVector* position, u16 angle, const u8 colour[3], const i16 size[2],
                i16 scale, i16 depth_bias);
// Ribbon trail of 1..16 segments; points in playfield geometry units.
void spawn_effect_type6(ObjectHandle* out, u16 segments);
i32 effect6_set(ObjectHandle* handle, const i32 point_a[4], const u8 colour_a[4], const i32 point_b[4],
                const u8 colour_b[4], i16 depth_bias);
// Beam quad: the colour stays the caller's (three bytes); scale outside
// 0..32,767 is 4,096, a size of 0 is 240.
void spawn_effect_type7(ObjectHandle* out, const u8* colour, i32 scale, u16 size0, u16 size1, u16 size2);
i32 effect7_set(ObjectHandle* handle, const LongVector* position, const Matrix* orientation, i16 depth_bias);
// Energy ring: scale kept when 1 or more and not 32,767 (else 4,096); mode
// 0 shrinks away by itself, others pulse until the owner stops.
void spawn_effect_type25(ObjectHandle* out, const u8* colour, i16 scale, u8 mode);
i32 effect25_set(ObjectHandle* handle, const LongVector* position, const Matrix* orientation, i16 depth_bias);
// Charge glow: style = kind << 4 | palette; kind 0 is refused while no
// player is targetable. Kind bit 3: the charge sound is left alone.
void spawn_effect_type27(ObjectHandle* out, u8 style);
i32 effect27_set(ObjectHandle* handle, const LongVector* position, i16 scale, i16 depth_bias);
// Glow sprites without a handle.
void spawn_effect_type33(const LongVector* position, u16 scale, i16 depth_bias, u8 variant);
void spawn_effect_type37(const LongVector* position, u16 scale, i16 depth_bias, u8 style);
