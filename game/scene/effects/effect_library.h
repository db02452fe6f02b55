// The effect-primitive library of the boss stages: the large effects (shock
// rings, glows, beams, flares, screen flashes) that boss-stage objects and
// bosses draw with small primitives they own.
//
// A type is {init, draw, term} with a zero-filled work area of fixed size.
// Every owner keeps to this order:
//   1. instance = its stage's create(type number); null: it gives the
//      effect up (and as a rule ends itself);
//   2. it fills the work area: pointers into its own record (position,
//      shape, colour slots, textures, rotation, flags), counts and kinds, as
//      the type's header says; fields it leaves stay 0;
//   3. ok = init(work); when 0: term(work), mem_free(work),
//      mem_free(instance), and it ends (the term frees what init got);
//   4. once a frame, after updating what the work points at: draw(work);
//   5. at the end: term(work), mem_free(work), mem_free(instance).
// The library keeps no list and no state outside the work areas and the
// packets they own; the owner holds the only pointer. Everything runs on the
// main thread inside the owners' steps.
//
// Packets are double-buffered: a draw writes and links only the packets of
// g_packet_buffer_index into g_current_ot, so the other buffer's packets,
// which may still be drawn, are never touched. Init presets both buffers
// (codes, texture words, draw-mode words, colours); a draw writes positions,
// colours when asked, and links. No allocation happens per frame.
//
// Per-stage copies (the pattern of host/copies.h). The game keeps the
// library once per boss stage (stage ids 12, 13, 14, 15, 16, 19 and 9); the
// copies differ only in their type tables, which list the types in
// different orders. Here each type exists once; each copy is a constexpr row
// of g_effect_library_tables naming the types it lists, in type-number
// order, and each copy's create is a thin entry over one body. The copies'
// kind and colour-setter tables had the same contents, so one of each
// serves them all. No entry here is told apart by its address.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/runtime/stage_ids.h"
#include "host/ptr32.h"
#include "host/types.h"

// ---- Instances and types ---------------------------------------------------

// init: non-zero when the instance is ready, 0 when an allocation failed.
using FxInitOp = u32(void* work);
// draw and term.
using FxOp = void(void* work);

struct EffectInstance {
    Fn32<FxInitOp> init;
    Fn32<FxOp> draw;
    Fn32<FxOp> term;
    Ptr32<u8> work;
};
static_assert(sizeof(EffectInstance) == 16);

// The library's types; each copy lists some of them.
enum FxType : u8 {
    kFxPlaneRing,
    kFxTieredRing,
    kFxGlowRing,
    kFxBeam,
    kFxTile,
    kFxFlare,
    kFxStreak,
    kFxWedge,
    kFxPlate,
    kFxHalo,
    kFxBillboard,
    kFxBillboardFog,
    kFxTypeCount
};

// One type's operations and work size in bytes (a multiple of 4).
struct EffectInstanceType {
    FxType type;
    FxInitOp* init;
    FxOp* draw;
    FxOp* term;
    u32 work_size;
};
// Indexed by FxType (filled in effect_library.cpp).
extern const EffectInstanceType g_fx_types[kFxTypeCount];

// ---- The seven copies ------------------------------------------------------

enum FxCopy : u8 { kFxStage12, kFxStage13, kFxStage14, kFxStage15, kFxStage16, kFxStage19, kFxStage9, kFxCopyCount };

inline constexpr u32 kFxMaxRows = 9;

// A copy's type table: the type number an owner passes is the index into
// `rows`; numbers from row_count on select nothing.
struct EffectLibraryTable {
    FxCopy copy;
    i16 stage;
    u8 row_count;
    FxType rows[kFxMaxRows];
};

inline constexpr EffectLibraryTable g_effect_library_tables[] = {
    {.copy = kFxStage12, .stage = kStage12, .row_count = 9,
     .rows = {kFxPlaneRing, kFxTieredRing, kFxGlowRing, kFxBeam, kFxTile, kFxFlare, kFxStreak, kFxWedge, kFxPlate}},
    {.copy = kFxStage13, .stage = kStage13, .row_count = 7,
     .rows = {kFxGlowRing, kFxTile, kFxFlare, kFxStreak, kFxWedge, kFxTieredRing, kFxPlaneRing}},
    {.copy = kFxStage14, .stage = kStage14, .row_count = 7,
     .rows = {kFxGlowRing, kFxTile, kFxFlare, kFxStreak, kFxWedge, kFxTieredRing, kFxPlaneRing}},
    {.copy = kFxStage15, .stage = kStage15, .row_count = 9,
     .rows = {kFxHalo, kFxGlowRing, kFxTile, kFxFlare, kFxStreak, kFxWedge, kFxTieredRing, kFxPlaneRing, kFxPlate}},
    {.copy = kFxStage16, .stage = kStage16, .row_count = 9,
     .rows = {kFxPlaneRing, kFxTieredRing, kFxGlowRing, kFxBeam, kFxTile, kFxFlare, kFxStreak, kFxWedge, kFxPlate}},
    {.copy = kFxStage19, .stage = kStage19, .row_count = 8,
     .rows = {kFxPlaneRing, kFxGlowRing, kFxBeam, kFxTile, kFxFlare, kFxStreak, kFxWedge, kFxTieredRing}},
    {.copy = kFxStage9, .stage = kStage9, .row_count = 9,
     .rows = {kFxBillboard, kFxBillboardFog, kFxGlowRing, kFxTile, kFxFlare, kFxStreak, kFxWedge, kFxTieredRing,
              kFxPlaneRing}},
};
static_assert(std::size(g_effect_library_tables) == kFxCopyCount);
static_assert([] {
    for (u32 c = 0; c < kFxCopyCount; ++c)
        if (g_effect_library_tables[c].copy != c || g_effect_library_tables[c].row_count > kFxMaxRows) return false;
    return true;
}());

// The type number of `type` in a copy's table; the copy's row count when the
// copy does not list it. Owners name their rows with it.
constexpr u32 fx_type_number(FxCopy copy, FxType type) {
    const EffectLibraryTable& t = g_effect_library_tables[copy];
    for (u32 i = 0; i < t.row_count; ++i)
        if (t.rows[i] == type) return i;
    return t.row_count;
}

// The body of every copy's create: null for a type number at or beyond the
// table's row count (compared unsigned; nothing is allocated then), or when
// the instance or its work area cannot be allocated (nothing stays
// allocated). Otherwise the instance with the row's operations and a
// zero-filled work area of the row's size.
EffectInstance* effect_instance_create_in(u32 type, const EffectLibraryTable& table);

template <FxCopy C>
EffectInstance* effect_instance_create_n(u32 type) {
    return effect_instance_create_in(type, g_effect_library_tables[C]);
}
inline constexpr auto& effect_instance_create = effect_instance_create_n<kFxStage12>;
inline constexpr auto& effect_instance_create_copy2 = effect_instance_create_n<kFxStage13>;
inline constexpr auto& effect_instance_create_copy3 = effect_instance_create_n<kFxStage14>;
inline constexpr auto& effect_instance_create_copy4 = effect_instance_create_n<kFxStage15>;
inline constexpr auto& effect_instance_create_copy5 = effect_instance_create_n<kFxStage16>;
inline constexpr auto& effect_instance_create_copy6 = effect_instance_create_n<kFxStage19>;
inline constexpr auto& effect_instance_create_copy7 = effect_instance_create_n<kFxStage9>;

// ---- An owner's instance ----------------------------------------------------

// Step 5: term, then the work area and the instance freed; the slot cleared.
// Nothing for an empty slot.
void effect_instance_release(Ptr32<EffectInstance>& slot);
// Steps 2 and 3 for an instance just created (null: false, nothing kept):
// fill(work) points the work at the owner's record, then init; when init
// fails the instance is released. True with the instance in the slot.
template <class Work, class Fill>
bool effect_instance_start(Ptr32<EffectInstance>& slot, EffectInstance* fx, Fill fill) {
    if (!fx) return false;
    slot = fx;
    fill(*reinterpret_cast<Work*>(fx->work.get()));
    if (!fx->init.get()(fx->work.get())) {
        effect_instance_release(slot);
        return false;
    }
    return true;
}
// Step 4, for an owner whose slot may be empty.
inline void effect_instance_draw(const Ptr32<EffectInstance>& slot) {
    if (EffectInstance* fx = slot.get()) fx->draw.get()(fx->work.get());
}

// ---- Terms -------------------------------------------------------------------
// Terms free what init allocated; they do not clear the pointers they free.

// Frees the block whose pointer is the work area's first word, if not 0.
void fx_term_free_block(void* work);
// Frees the blocks of the work area's first three words, in order, each if
// not 0.
void fx_term_free_blocks3(void* work);
// The term of types whose work holds no allocation: do_nothing, taking the
// work pointer that the term column passes.
void fx_term_none(void* work);

// ---- What the mesh families share (tiered, glow and plane rings, beam) ------

// Selects the packet layout of one band of a mesh effect. Only the odd kinds
// are set up and have colour setters; a mesh init refuses any other.
//   FX_KIND_FT4      40 bytes: +0 tag; +4 r, g, b, code 0x2E; +8 xy0; +12
//                    u0 v0; +14 CLUT; +16 xy1; +20 u1 v1; +22 page; +24 xy2;
//                    +28 u2 v2; +32 xy3; +36 u3 v3
//   FX_KIND_GT4      52 bytes: +4 colour 0 and code 0x3E; +8 xy0; +12 uv0;
//                    +14 CLUT; +16 colour 1; +20 xy1; +24 uv1; +26 page; +28
//                    colour 2; +32 xy2; +36 uv2; +40 colour 3; +44 xy3; +48 uv3
//   FX_KIND_MODE_F4  32 bytes: +0 tag; +4 draw-mode word 0xE1000420; +8 tag
//                    of the quad; +12 r, g, b, code 0x2A; +16..+28 xy0..xy3
//   FX_KIND_MODE_G4  44 bytes: as MODE_F4 with colour 0 (code 0x3A) at +12
//                    and colours 1..3 before xy1..xy3 (+20, +28, +36)
// All four are semi-transparent. The draw-mode word selects page 0 and the
// additive mode (background plus primitive); the textured kinds take their
// mode from the texture-page word.
enum FxPacketKind : u8 { FX_KIND_FT4 = 1, FX_KIND_GT4 = 3, FX_KIND_MODE_F4 = 5, FX_KIND_MODE_G4 = 7 };
inline constexpr u32 kFxKindCount = 8;
inline constexpr u32 kFxModeWord = 0xE1000420u;

// By kind: packet bytes, words after the first tag, and the byte offsets of
// xy0..xy3 (xy0 in the low byte). The even kinds have sizes and lengths only.
inline constexpr i16 g_fx_kind_sizes[kFxKindCount] = {32, 40, 40, 52, 28, 32, 36, 44};
inline constexpr u32 g_fx_kind_lengths[kFxKindCount] = {7, 9, 9, 12, 6, 7, 8, 10};
inline constexpr u32 g_fx_kind_vertex_offsets[kFxKindCount] = {
    0, 8 | 16 << 8 | 24 << 16 | 32u << 24, 0, 8 | 20 << 8 | 32 << 16 | 44u << 24,
    0, 16 | 20 << 8 | 24 << 16 | 28u << 24, 0, 16 | 24 << 8 | 32 << 16 | 40u << 24};

// A texture rectangle of the owner. Only the low byte of each coordinate
// reaches a packet. A quad built from it maps (u0, v0) at xy0, (u0, v1) at
// xy1, (u1, v0) at xy2 and (u1, v1) at xy3.
struct TextureRect {
    u16 page;
    u16 clut;
    u16 u0, v0, u1, v1;
};
static_assert(sizeof(TextureRect) == 12);

// Colour slots (owner data): packet colour words, r in the low byte, then g,
// b and the GPU code in the top byte (the whole word is written, so the top
// byte becomes the packet's code). Every colour takes two words, for packet
// buffers 0 and 1. A band of a flat kind takes one colour, a band of a
// gouraud kind two (the inner colour, on xy0 and xy2, then the outer one on
// xy1 and xy3); an effect's bands take theirs in band order.
//
// A setter writes a band's colour into one packet; `slot` addresses the
// band's first word for the buffer concerned: slot[0] is the inner colour,
// slot[2] the outer one.
using FxColorSetter = void(void* packet, const u32* slot);
void fx_set_color_ft4(void* packet, const u32* slot);       // +4 = slot[0]
void fx_set_colors_gt4(void* packet, const u32* slot);      // +4, +28 = slot[0]; +16, +40 = slot[2]
void fx_set_color_mode_f4(void* packet, const u32* slot);   // +12 = slot[0]
void fx_set_colors_mode_g4(void* packet, const u32* slot);  // +12, +28 = slot[0]; +20, +36 = slot[2]
inline constexpr FxColorSetter* g_fx_color_setters[kFxKindCount] = {
    nullptr, fx_set_color_ft4, nullptr, fx_set_colors_gt4, nullptr, fx_set_color_mode_f4, nullptr,
    fx_set_colors_mode_g4};

// True for the kinds that have a colour setter (1, 3, 5 and 7).
constexpr bool fx_kind_valid(u32 kind) { return kind < kFxKindCount && g_fx_color_setters[kind] != nullptr; }
constexpr bool fx_kind_textured(u32 kind) { return kind == FX_KIND_FT4 || kind == FX_KIND_GT4; }
// Colour words a band of the kind takes: 2 (flat) or 4 (gouraud).
constexpr u32 fx_kind_color_words(u32 kind) { return kind == FX_KIND_GT4 || kind == FX_KIND_MODE_G4 ? 4 : 2; }

// Draw flags (owner data, reached through a pointer in the work area).
// FX_FLAG_WORLD: position and rotation are world coordinates, placed through
// g_world_eye_matrix; clear: playfield coordinates through g_eye_matrix.
// FX_FLAG_COLORS: every draw copies the colour slots of the buffer being
// written into that buffer's packets; clear: the colours preset at init stay.
// FX_FLAG_DEPTH_SCALE: the glow ring's radii shrink with depth.
inline constexpr u32 FX_FLAG_WORLD = 0x80000000u;
inline constexpr u32 FX_FLAG_COLORS = 0x1u;
inline constexpr u32 FX_FLAG_DEPTH_SCALE = 0x8u;
