// 2D sprites of the front-end, results and interstitial screens and the HUD:
// the double-buffered SpritePair with its fade-in and subtractive shadow
// copy, setters and the entrance shimmer of sprite runs, the grade lookups
// and the shared screen work area.
//
// Double buffering follows the display framework: g_ot_buffer_index picks
// the copy linked into the front table, g_packet_buffer_index the copy of
// packets that go into the main table.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

// One row of the program's sprite and glyph tables.
struct SpriteImage {
    u8 u, v;  // top-left texel
    u16 width, height;
    u16 clut;
    u16 tpage;
};
static_assert(sizeof(SpriteImage) == 10);

// A texture-page prim followed by the sprite it governs (ot_link_pair).
struct SpriteEntry {
    u32 mode[2];
    PacketSprite sprite;
};
static_assert(sizeof(SpriteEntry) == 28 && offsetof(SpriteEntry, sprite) == 8);

// SpritePair flags.
inline constexpr u16 kSpriteBlend = 0x01;        // semi-transparent with a shadow unless brightness 128
inline constexpr u16 kSpriteFading = 0x02;
inline constexpr u16 kSpriteClutShift = 0x04;    // buffer 1 uses the CLUT 0xC0 higher
inline constexpr u16 kSpriteHidden = 0x08;
inline constexpr u16 kSpriteTopLeft = 0x10;      // x, y is the top-left corner (else the centre)
inline constexpr u16 kSpriteWorldLayer = 0x20;   // main table entry 4094 (else front table entry 4)

inline constexpr u16 kShadowClut = 0x4BB0;       // the white CLUT row

struct SpritePair {
    u16 flags;
    u8 brightness;  // 128 = neutral
    u8 shadow_factor;
    i16 x, y;
    u8 fade_steps, fade_counter, fade_target;
    u8 pad;
    SpriteEntry entry[2][2];  // [buffer][0 main, 1 shadow]
};
static_assert(sizeof(SpritePair) == 124 && offsetof(SpritePair, entry) == 12);

void sprite_pair_init(SpritePair* pair, const SpriteImage* image, u16 flags, u8 brightness, u8 shadow_factor);
// Both entries of one buffer from the image; clut 0 takes the image's.
void sprite_pair_set_image(SpritePair* pair, const SpriteImage* image, u32 buffer, u16 clut);
void sprite_pair_fade_start(SpritePair* pair, u8 start, u8 target, u8 steps, u8 shadow_factor);
void sprite_pair_fade_step(SpritePair* pair);
// Once per frame while visible.
void sprite_pair_draw(SpritePair* pair);

// The colour-and-code word (CLUT field) of n consecutive sprite prims.
void prims_set_colour(u32 colour, i32 n, PacketSprite* sprites);
void prims_set_clut(u16 clut, i32 n, PacketSprite* sprites);
// Step t (0 .. 69) of a sprite run's entrance over a CLUT strip of
// clut_fade_build: grey fade-in, then a shimmer through the brightness steps.
void prims_fade_in_shimmer(i32 t, u16 base_clut, i32 n, PacketSprite* sprites);

// Grades of the results screens; percent in 16.16.
struct GradeRow {
    const char* text;
    i32 points;
};
extern const GradeRow g_grade_table[14];
extern const u8 g_grade_map[20];
const char* grade_text(i32 percent);
i32 grade_points(i32 percent);

// One static block that the START prompt, the interstitial screens and the
// area results use in turn (each lays out its own records over it).
inline constexpr u32 kScreenWorkAreaSize = 64 * 1024;
void* screen_work_area();
// The work area for an after-stage screen's task (tasks only): an earlier
// screen of the same task id still running ends here, and when there was
// one the area is handed over a frame later, once the packets that screen
// linked into this frame's tables are no longer drawn (overwriting them
// would cut the frame's chain).
void* screen_work_area_take();
