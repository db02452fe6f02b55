// Ribbons: trail effects of the effect pool (one type of stage 13's effect
// list) that keep a ring of recent points and draw them as a strip of
// gouraud quads fading from the head colour to the tail colour.
//
// The owner keeps an ObjectHandle and must call trail_effect_set every
// frame the ribbon lives: a ribbon not set since its last run ends at once.
// trail_effect_stop lets it shrink from the tail or fade from the head
// instead. The point ring and the packets are allocated by the ribbon's
// first state and freed when it ends.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/object_pool.h"
#include "game/play/weapons/ship0_weapons.h"
#include "host/ptr32.h"
#include "host/types.h"

// Row 1 of stage 13's effect list.
inline constexpr u32 kEffectRibbon = kStageTypeBase + 1;
inline constexpr i32 kRibbonStage = 13;

struct RibbonPoint {
    LongVector position;   // world units
    LongVector geometry;   // position >> 5
    ShortVector edges[2];  // the orientation's (0, +-half width, 0)
    u16 brightness;        // 255 when new
    u16 pad;
};

// RibbonEffect::flags.
inline constexpr u32 kRibbonEmitting = 0x02;
inline constexpr u32 kRibbonEnding = 0x04;
// RibbonEffect::stop_mode.
enum RibbonStop : u8 { kRibbonRunning = 0, kRibbonShrink = 1, kRibbonFade = 2 };

// The header's work word: bit 0 = world space (else playfield); position =
// the head point; second vector = the drift added to every point a frame.
struct RibbonEffect {
    EffectRecord effect;
    u32 flags;               // kRibbon*
    Matrix orientation;      // its translation is not used
    Ptr32<RibbonPoint> points;   // max_points of them
    Ptr32<LaserQuad> packets;    // per point, one per display buffer
    i16 count;               // points in use
    i16 head;
    i16 fade_counter;
    i16 fade_index;
    i16 frame;
    u16 max_points;
    u16 length;
    u16 half_width;          // world units >> 5
    u16 head_colour[3], tail_colour[3];  // 8.8
    u8 set;                  // trail_effect_set was called since the last run
    u8 semi_transparent;
    u8 blend;                // 0..3
    u8 stop_mode;            // RibbonStop
};

i32 ribbon_effect_init(void* effect);

// Spawns a ribbon of at most max_points points (3 or more); flags bit 0 =
// semi-transparent, bits 4-5 = blend mode. 0 (and slot -1) when the pool is
// full.
i32 trail_effect_create(ObjectHandle* out, u16 max_points, u16 length, u8 flags);
// The frame's refresh: head point, drift, orientation, colours as 0x00BBGGRR
// words, width (world units) and the mode bits (bit 0 = world space). A dead
// handle gets slot -1 and 0.
i32 trail_effect_set(ObjectHandle* handle, const LongVector* head, const LongVector* drift, const Matrix* orientation,
                     u32 head_colour, u32 tail_colour, u16 width, u32 mode_bits);
// Bit 0 of mode set: fade from the head; clear: shrink from the tail.
i32 trail_effect_stop(ObjectHandle* handle, i32 mode);
