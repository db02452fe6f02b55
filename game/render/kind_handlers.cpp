// One body for the per-kind handlers of the re-light and fog tables and the
// indexed re-light handlers (relight_handlers.h, fog_handlers.h), with thin
// named entries: a kind's row says where its colours come from, its form
// and normals come from the model tables, and the route (copied re-light,
// indexed re-light, fog) picks the link routine and the colour arithmetic.
#include "game/render/fog_handlers.h"
#include "game/render/relight_handlers.h"

#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/gte_arith.h"
#include "game/render/draw_context.h"
#include "game/render/fog.h"
#include "game/render/light_words.h"
#include "game/render/model.h"
#include "game/render/ot_links.h"
#include "game/render/prim_link.h"

namespace {

// Relight and Fog work on slots that carry vertex copies; RelightIndexed works on the shorter
// slots whose vertices are looked up in the context's vertex block.
enum class Route { Relight, RelightIndexed, Fog };

// The colour input of a kind's vertices: w1 for every vertex, w(1 + v) for
// vertex v, or the grey base of the textured lit kinds.
enum class Source : u8 { First, PerVertex, Grey };

// What the handler cannot learn from the model tables about a kind. The two flags are tuning for
// certain routes and are ignored on the others.
struct KindRow {
    Source source;
    // Looked at on the copied re-light route only; indexed re-lighting and fog of the same kind go
    // through a link routine.
    bool inline_link = false;  // copied re-light projects and links itself
    // Looked at on both re-light routes. Fog needs a factor for each primitive or vertex, so it
    // takes these kinds one at a time.
    bool threes = false;       // re-light lights three primitives per call
};
// Indexed by kind number, so the order of the rows matters. The form in each row's comment is for
// the reader; the code takes it from g_model_kind_forms.
constexpr KindRow kKindRows[kModelKindCount] = {
    /* 0  F3  */ {Source::First, true},
    /* 1  G3  */ {Source::PerVertex},
    /* 2  G3  */ {Source::First},
    /* 3  G3  */ {Source::PerVertex},
    /* 4  FT3 */ {Source::Grey, true},
    /* 5  GT3 */ {Source::Grey, true},
    /* 6  F4  */ {Source::First, true},
    /* 7  G4  */ {Source::PerVertex},
    /* 8  G4  */ {Source::First},
    /* 9  G4  */ {Source::PerVertex},
    /* 10 FT4 */ {Source::Grey, true},
    /* 11 GT4 */ {Source::Grey, true},
    /* 12 G3  */ {Source::First},
    /* 13 GT3 */ {Source::Grey, false, true},
    /* 14 G4  */ {Source::First},
    /* 15 GT4 */ {Source::Grey, false, true},
    /* 16 F3  */ {Source::First},
    /* 17 G3  */ {Source::PerVertex},
    /* 18 FT3 */ {Source::First},
    /* 19 GT3 */ {Source::PerVertex},
    /* 20 F4  */ {Source::First},
    /* 21 G4  */ {Source::PerVertex},
    /* 22 FT4 */ {Source::First},
    /* 23 GT4 */ {Source::PerVertex},
    /* 24 G3  */ {Source::First},
    /* 25 GT3 */ {Source::First},
    /* 26 G4  */ {Source::First},
    /* 27 GT4 */ {Source::First},
};

// The link routine of a form on a route: the depth-keeping ones for fog
// (their depths pick the factors), the plain ones for re-lighting.
constexpr PrimLinkRoutine* link_routine(Route route, u32 form) {
    // Both tables follow the form order FT3, FT4, GT3, GT4, F3, F4, G3, G4. A swapped entry would
    // send one form's slots through another form's routine.
    if (route == Route::Fog) {
        constexpr PrimLinkRoutine* fog[kFormCount] = {prim_link_ft3, prim_link_ft4, prim_link_gt3, prim_link_gt4,
                                                      prim_link_f3,  prim_link_f4,  prim_link_g3,  prim_link_g4_fog};
        return fog[form];
    }
    constexpr PrimLinkRoutine* plain[kFormCount] = {
        tri_spaced_transform_link, prim_link_ft4_relight, prim_link_gt3_relight, prim_link_gt4_relight,
        tri_transform_link,        quad_transform_link,   prim_link_g3_relight,  prim_link_g4};
    return plain[form];
}

// The intensity route: the normal lit once (its intensity kept in the
// context as 16-bit values), then per channel the lit level
// clamp((light-colour row . I) >> 12 + back colour, 0, 32767).
struct LitLevels {
    // One level per channel, where 4096 leaves a colour as it is, less darkens it and more
    // brightens it.
    i32 k[3];
};
LitLevels lit_levels(DrawContext* ctx, const ShortVector* n) {
    LongVector v;
    light_intensity_vector(n, &v);
    // Leaves the intensities as 32-bit values; only their low 16 bits go on into the context and
    // the colour step.
    const i32 in[3] = {gte::low16(v.x), gte::low16(v.y), gte::low16(v.z)};
    for (int k = 0; k < 3; ++k) ctx->light_intensity[k] = in[k];
    const GeometryRegisters& r = g_geometry_registers;
    const i32 back[3] = {r.RBK, r.GBK, r.BBK};
    LitLevels l;
    for (int k = 0; k < 3; ++k) {
        // A light-colour row of (4096, 0, 0) with intensity 2048 and a back colour of 512 gives
        // the level 2048 + 512 = 2560.
        const i32 dot = gte::dot3(r.LC[k][0], r.LC[k][1], r.LC[k][2], in[0], in[1], in[2]);
        const i32 v = gte::add(dot >> 12, back[k]);
        // With the level held to 0..32767, its product with a colour byte is never negative and
        // fits easily in 32 bits.
        l.k[k] = v < 0 ? 0 : v > 32767 ? 32767 : v;
    }
    return l;
}

// A colour on the lit levels: (c x lit) >> 12 per channel, at most 255.
u32 level_colour(const LitLevels& l, u32 colour) {
    // The top byte is the packet's code and passes through unlit; only the three colour channels
    // are scaled.
    u32 out = colour & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
        // t is the lit component times 16: component 128 at level 6144 gives 3072, which is stored
        // as 192. From 4096 on the byte is held to 255.
        const i32 t = (i32(colour >> (8 * k) & 0xFF) * l.k[k]) >> 8;
        out |= u32(t > 4095 ? 255 : t >> 4) << (8 * k);
    }
    return out;
}

// The same colour moved toward the far colour by the factor.
u32 level_colour_fogged(const LitLevels& l, u32 colour, u16 factor) {
    const GeometryRegisters& r = g_geometry_registers;
    const i32 far16[3] = {r.RFC, r.GFC, r.BFC};
    u32 out = colour & 0xFF000000u;
    for (u32 k = 0; k < 3; ++k) {
        // Kept at 16 times the component, as fog_blend_level expects, and not held to 4095 first.
        // Component 255 at level 8192 gives 8160; halfway to black that is 4080 and still shows as
        // 255, while holding it first would give 127.
        const i32 level = (i32(colour >> (8 * k) & 0xFF) * l.k[k]) >> 8;
        out |= u32(fog_blend_level(level, far16[k], factor, k)) << (8 * k);
    }
    return out;
}

// The record names its normal by a single byte at the given offset, so a kind can reach only the
// first 256 normals from the context's pointer.
const ShortVector* normal_at(const DrawContext* ctx, const u32* record, u32 byte) {
    return ctx->normals.get() + reinterpret_cast<const u8*>(record)[byte];
}

// The colours of one primitive of a kind on a route, in the order of the
// form's colour words.
template <u32 Kind, Route R>
void colour_primitive(DrawContext* ctx, const u32* rec, u32 grey, u32 out[4]) {
    // On the fog route this reads the depths the link routine has just left in the context, so the
    // primitive must have been linked first. The re-light routes use no depths. Every choice of
    // branch depends on the kind and route alone and is settled at compile time.
    constexpr u32 form = g_model_kind_forms[Kind];
    constexpr u32 count = form_colour_count(form);
    constexpr Source source = kKindRows[Kind].source;
    // Gives vertex v's unlit colour word. For Grey the record is not read for a colour at all, and
    // for First every vertex gets the same word, so any difference between vertices then comes
    // from the normals or the fog.
    auto in = [rec, grey](u32 v) { return source == Source::Grey ? grey : source == Source::First ? rec[1] : rec[1 + v]; };
    auto vertex_factor = [ctx](u32 v) { return fog_factor_vertex(ctx->vertex_depths[v]); };
    if constexpr (Kind >= kFirstUnlitKind) {
        // Unlit kinds have nothing to re-light, so naming a re-light entry for one of them stops
        // the build here.
        static_assert(R == Route::Fog);
        // A flat form has a single colour word, so one factor from the average depth serves the
        // whole primitive.
        if constexpr (count == 1)
            out[0] = fog_blend(rec[1], fog_factor_flat(ctx->last_average_depth));
        else
            for (u32 v = 0; v < count; ++v) out[v] = fog_blend(in(v), vertex_factor(v));
    } else {
        constexpr KindNormals normals = g_model_kind_normals[Kind];
        auto n = [ctx, rec](u32 j) { return normal_at(ctx, rec, g_model_kind_normals[Kind].bytes[j]); };
        if constexpr (R == Route::Fog) {
            if constexpr (count == 1) {
                // Lighting and fog are done together by the depth-cued call, with the flat factor
                // taken from the average depth.
                out[0] = lit_cued_word(n(0), in(0), fog_factor_flat(ctx->last_average_depth));
            } else if constexpr (normals.count == 1) {
                // One normal for several vertices: the lighting is worked once, and each vertex
                // then needs only its own colour and its own factor.
                const LitLevels l = lit_levels(ctx, n(0));
                for (u32 v = 0; v < count; ++v) out[v] = level_colour_fogged(l, in(v), vertex_factor(v));
            } else {
                for (u32 v = 0; v < count; ++v) out[v] = lit_cued_word(n(v), in(v), vertex_factor(v));
            }
        } else if constexpr (normals.count == 1 && source == Source::PerVertex) {
            // The vertices share a normal but not a colour, so the lit levels are worked once and
            // applied to each colour in turn.
            const LitLevels l = lit_levels(ctx, n(0));
            for (u32 v = 0; v < count; ++v) out[v] = level_colour(l, in(v));
        } else if constexpr (normals.count == 1) {
            // Same normal and same colour for every vertex, so one lit word is copied to all of
            // them.
            const u32 c = lit_word(n(0), in(0));
            for (u32 v = 0; v < count; ++v) out[v] = c;
        } else if constexpr (source == Source::PerVertex) {
            for (u32 v = 0; v < count; ++v) out[v] = lit_word(n(v), in(v));
        } else {
            // The vertices share a colour but have their own normals: three are lit in one call,
            // and a quadrilateral's fourth is lit alone.
            lit3_words(n(0), n(1), n(2), in(0), out);
            if constexpr (count == 4) out[3] = lit_word(n(3), in(0));
        }
    }
}

// The colour words of both packets of a slot.
template <u32 Form>
void store_colours(u32* slot, const u32* colours) {
    constexpr u32 pw = form_packet_words(Form);
    // The packets lie pw words apart. Both are filled so that the other buffer's packet holds the
    // same colours if it is later drawn without being lit again.
    for (u32 b = 0; b < 2; ++b)
        for (u32 j = 0; j < form_colour_count(Form); ++j) slot[b * pw + kFormColourWords[Form][j]] = colours[j];
}

// The inline projection of the copied re-light kinds: dropped on FLAG bit
// 31 (any projection error, also saturated view coordinates) or a cross
// product <= 0; a quadrilateral's fourth vertex only after the first three
// passed. A kept primitive has its points written and its average depth in
// the context.
template <u32 Form>
bool inline_project(DrawContext* ctx, const u32* slot, u32* packet) {
    const ShortVector* v[4];
    for (u32 k = 0; k < form_vertex_count(Form); ++k) v[k] = slot_vertex(slot, Form, false, nullptr, k);
    // Projected into locals, so a primitive that fails the error or facing test leaves its
    // packet's points as they were.
    ScreenXY s0, s1, s2;
    i32 cue;
    u32 flag;
    project_three(v[0], v[1], v[2], &s0, &s1, &s2, &cue, &flag);
    if (flag & GeoFlag::kError) return false;
    if (normal_clip_packed(s0.packed(), s1.packed(), s2.packed()) <= 0) return false;
    *form_xy(packet, Form, 0) = s0;
    *form_xy(packet, Form, 1) = s1;
    *form_xy(packet, Form, 2) = s2;
    // Held by reference, so it shows the state after any later projection. Three vertices leave
    // their depths in SZ1 to SZ3; a fourth pushes the queue and the four then stand in SZ0 to SZ3.
    const DepthQueue& q = g_depth_queue;
    if constexpr (form_vertex_count(Form) == 4) {
        ScreenXY s3;
        project_vertex(v[3], &s3, &cue, &flag);
        // By now the first three points are already in the packet. That does no harm to the
        // drawing, because a false result keeps the packet from being linked.
        if (flag & GeoFlag::kError) return false;
        *form_xy(packet, Form, 3) = s3;
        ctx->last_average_depth = u32(average_depth4(q.SZ0, q.SZ1, q.SZ2, q.SZ3));
    } else {
        ctx->last_average_depth = u32(average_depth3(q.SZ1, q.SZ2, q.SZ3));
    }
    return true;
}

// Handles one whole group: for each slot it projects and links the current buffer's packet, works
// out the colours from the matching record and stores them in both packets. Slots and records
// advance in step, and the return value is where the next group's records begin.
template <u32 Kind, Route R>
u32* kind_handler(DrawContext* ctx, u32* group, u32* records) {
    constexpr u32 form = g_model_kind_forms[Kind];
    // The size table counts bytes, while records are stepped over in 32-bit words.
    constexpr u32 rw = g_model_record_sizes[Kind] / 4;
    constexpr bool indexed = R == Route::RelightIndexed;
    constexpr u32 slot_words = indexed ? form_indexed_slot_words(form) : form_slot_words(form);
    constexpr u32 pw = form_packet_words(form);
    constexpr PrimLinkRoutine* link = link_routine(R, form);
    const u32 n = group_count(*group);
    // Returns before the first record is read for its code, since an empty group has no record of
    // its own.
    if (n == 0) return records;
    // The code byte comes from the group's first record and is used for the whole group, so all
    // records of a textured lit group are taken to share it.
    const u32 grey = u32(record_code(records)) << 24 | 0x808080u;
    const u32 buffer = ctx->buffer_index & 1;
    // The index counts slots from the given base, so several can be linked without moving the
    // pointer; the packet passed is that of the current buffer in the base slot.
    auto link_at = [ctx](u32 index, u32* slots) {
        link(index, 0, indexed, ctx->vertices.get(), ctx, slots, slots + (ctx->buffer_index & 1) * pw, ctx->ot.get(),
             i32(ctx->depth_shift));
    };
    u32* slot = group + 1;
    const u32* rec = records;
    u32 i = 0;
    u32 out[4];
    // Kinds lit with one normal per primitive can share a three-normal lighting call between three
    // neighbouring primitives.
    if constexpr (kKindRows[Kind].threes && R != Route::Fog) {
        constexpr u32 nb = g_model_kind_normals[Kind].bytes[0];
        // i never passes n, so the unsigned difference cannot wrap. A group of 8 takes two rounds
        // here, for primitives 0 to 5, and leaves 6 and 7 to the loop below.
        for (; n - i >= 3; i += 3, slot += 3 * slot_words, rec += 3 * rw) {
            for (u32 j = 0; j < 3; ++j) link_at(j, slot);
            u32 c[3];
            // One normal from each of three successive records, all with the same grey; c[j] is
            // then the colour of every vertex of primitive j.
            lit3_words(normal_at(ctx, rec, nb), normal_at(ctx, rec + rw, nb), normal_at(ctx, rec + 2 * rw, nb), grey, c);
            for (u32 j = 0; j < 3; ++j) {
                for (u32 v = 0; v < form_colour_count(form); ++v) out[v] = c[j];
                store_colours<form>(slot + j * slot_words, out);
            }
        }
    }
    // Carries on where the loop of threes stopped, with at most two primitives left, or runs
    // through the whole group for the other kinds.
    for (; i < n; ++i, slot += slot_words, rec += rw) {
        if constexpr (R == Route::Relight && kKindRows[Kind].inline_link) {
            u32* packet = slot + buffer * pw;
            // The result is kept because the colours are worked out and stored even for a dropped
            // primitive; its packets then hold current light if a later frame draws it without
            // lighting.
            const bool linked = inline_project<form>(ctx, slot, packet);
            colour_primitive<Kind, R>(ctx, rec, grey, out);
            store_colours<form>(slot, out);
            // The context's average depth belongs to this primitive only when it was kept, as a
            // dropped one leaves an earlier value there. Linking comes last, after the packet has
            // its points and colours.
            if (linked) ot_link_if_drawable(ot_entry(ctx->ot.get(), ctx->last_average_depth >> ctx->depth_shift), packet);
        } else {
            // Linking comes before colouring because the fog factors are looked up from the depths
            // it leaves in the context.
            link_at(0, slot);
            colour_primitive<Kind, R>(ctx, rec, grey, out);
            store_colours<form>(slot, out);
        }
    }
    // Counted from the untouched start pointer, so the result is the same whichever loops ran.
    return records + n * rw;
}

}  // namespace

// Plain functions with fixed names, so that handler tables can point at them. Each is a separate
// instance of the template, with its kind's branches already chosen.
u32* model_relight_kind0(DrawContext* c, u32* g, u32* r) { return kind_handler<0, Route::Relight>(c, g, r); }
u32* model_relight_kind1(DrawContext* c, u32* g, u32* r) { return kind_handler<1, Route::Relight>(c, g, r); }
u32* model_relight_kind2(DrawContext* c, u32* g, u32* r) { return kind_handler<2, Route::Relight>(c, g, r); }
u32* model_relight_kind3(DrawContext* c, u32* g, u32* r) { return kind_handler<3, Route::Relight>(c, g, r); }
u32* model_relight_kind4(DrawContext* c, u32* g, u32* r) { return kind_handler<4, Route::Relight>(c, g, r); }
u32* model_relight_kind5(DrawContext* c, u32* g, u32* r) { return kind_handler<5, Route::Relight>(c, g, r); }
u32* model_relight_kind6(DrawContext* c, u32* g, u32* r) { return kind_handler<6, Route::Relight>(c, g, r); }
u32* model_relight_kind7(DrawContext* c, u32* g, u32* r) { return kind_handler<7, Route::Relight>(c, g, r); }
u32* model_relight_kind8(DrawContext* c, u32* g, u32* r) { return kind_handler<8, Route::Relight>(c, g, r); }
u32* model_relight_kind9(DrawContext* c, u32* g, u32* r) { return kind_handler<9, Route::Relight>(c, g, r); }
u32* model_relight_kind10(DrawContext* c, u32* g, u32* r) { return kind_handler<10, Route::Relight>(c, g, r); }
u32* model_relight_kind11(DrawContext* c, u32* g, u32* r) { return kind_handler<11, Route::Relight>(c, g, r); }
u32* model_relight_kind12(DrawContext* c, u32* g, u32* r) { return kind_handler<12, Route::Relight>(c, g, r); }
u32* model_relight_kind13(DrawContext* c, u32* g, u32* r) { return kind_handler<13, Route::Relight>(c, g, r); }
u32* model_relight_kind14(DrawContext* c, u32* g, u32* r) { return kind_handler<14, Route::Relight>(c, g, r); }
u32* model_relight_kind15(DrawContext* c, u32* g, u32* r) { return kind_handler<15, Route::Relight>(c, g, r); }

// The same bodies for indexed slots, for kinds 0 to 15 except 11. The inline projection is not
// used here, so kinds marked for it are linked by their form's routine.
u32* model_relight_indexed_kind0(DrawContext* c, u32* g, u32* r) {
    return kind_handler<0, Route::RelightIndexed>(c, g, r);
}
u32* model_relight_indexed_kind1(DrawContext* c, u32* g, u32* r) {
    return kind_handler<1, Route::RelightIndexed>(c, g, r);
}
u32* model_relight_indexed_kind2(DrawContext* c, u32* g, u32* r) {
    return kind_handler<2, Route::RelightIndexed>(c, g, r);
}
u32* model_relight_indexed_kind3(DrawContext* c, u32* g, u32* r) {
    return kind_handler<3, Route::RelightIndexed>(c, g, r);
}
u32* model_relight_indexed_kind4(DrawContext* c, u32* g, u32* r) {
    return kind_handler<4, Route::RelightIndexed>(c, g, r);
}
u32* model_relight_indexed_kind5(DrawContext* c, u32* g, u32* r) {
    return kind_handler<5, Route::RelightIndexed>(c, g, r);
}
u32* model_relight_indexed_kind6(DrawContext* c, u32* g, u32* r) {
    return kind_handler<6, Route::RelightIndexed>(c, g, r);
}
u32* model_relight_indexed_kind7(DrawContext* c, u32* g, u32* r) {
    return kind_handler<7, Route::RelightIndexed>(c, g, r);
}
u32* model_relight_indexed_kind8(DrawContext* c, u32* g, u32* r) {
    return kind_handler<8, Route::RelightIndexed>(c, g, r);
}
u32* model_relight_indexed_kind9(DrawContext* c, u32* g, u32* r) {
    return kind_handler<9, Route::RelightIndexed>(c, g, r);
}
u32* model_relight_indexed_kind10(DrawContext* c, u32* g, u32* r) {
    return kind_handler<10, Route::RelightIndexed>(c, g, r);
}
u32* model_relight_indexed_kind12(DrawContext* c, u32* g, u32* r) {
    return kind_handler<12, Route::RelightIndexed>(c, g, r);
}
u32* model_relight_indexed_kind13(DrawContext* c, u32* g, u32* r) {
    return kind_handler<13, Route::RelightIndexed>(c, g, r);
}
u32* model_relight_indexed_kind14(DrawContext* c, u32* g, u32* r) {
    return kind_handler<14, Route::RelightIndexed>(c, g, r);
}
u32* model_relight_indexed_kind15(DrawContext* c, u32* g, u32* r) {
    return kind_handler<15, Route::RelightIndexed>(c, g, r);
}

// Fog covers the lit and the unlit kinds alike. Kinds from kFirstUnlitKind on skip the normals and
// blend the colours stored in their records.
u32* model_fog_kind0(DrawContext* c, u32* g, u32* r) { return kind_handler<0, Route::Fog>(c, g, r); }
u32* model_fog_kind1(DrawContext* c, u32* g, u32* r) { return kind_handler<1, Route::Fog>(c, g, r); }
u32* model_fog_kind2(DrawContext* c, u32* g, u32* r) { return kind_handler<2, Route::Fog>(c, g, r); }
u32* model_fog_kind3(DrawContext* c, u32* g, u32* r) { return kind_handler<3, Route::Fog>(c, g, r); }
u32* model_fog_kind4(DrawContext* c, u32* g, u32* r) { return kind_handler<4, Route::Fog>(c, g, r); }
u32* model_fog_kind5(DrawContext* c, u32* g, u32* r) { return kind_handler<5, Route::Fog>(c, g, r); }
u32* model_fog_kind6(DrawContext* c, u32* g, u32* r) { return kind_handler<6, Route::Fog>(c, g, r); }
u32* model_fog_kind7(DrawContext* c, u32* g, u32* r) { return kind_handler<7, Route::Fog>(c, g, r); }
u32* model_fog_kind8(DrawContext* c, u32* g, u32* r) { return kind_handler<8, Route::Fog>(c, g, r); }
u32* model_fog_kind9(DrawContext* c, u32* g, u32* r) { return kind_handler<9, Route::Fog>(c, g, r); }
u32* model_fog_kind10(DrawContext* c, u32* g, u32* r) { return kind_handler<10, Route::Fog>(c, g, r); }
u32* model_fog_kind11(DrawContext* c, u32* g, u32* r) { return kind_handler<11, Route::Fog>(c, g, r); }
u32* model_fog_kind12(DrawContext* c, u32* g, u32* r) { return kind_handler<12, Route::Fog>(c, g, r); }
u32* model_fog_kind13(DrawContext* c, u32* g, u32* r) { return kind_handler<13, Route::Fog>(c, g, r); }
u32* model_fog_kind14(DrawContext* c, u32* g, u32* r) { return kind_handler<14, Route::Fog>(c, g, r); }
u32* model_fog_kind15(DrawContext* c, u32* g, u32* r) { return kind_handler<15, Route::Fog>(c, g, r); }
u32* model_fog_kind16(DrawContext* c, u32* g, u32* r) { return kind_handler<16, Route::Fog>(c, g, r); }
u32* model_fog_kind17(DrawContext* c, u32* g, u32* r) { return kind_handler<17, Route::Fog>(c, g, r); }
u32* model_fog_kind18(DrawContext* c, u32* g, u32* r) { return kind_handler<18, Route::Fog>(c, g, r); }
u32* model_fog_kind19(DrawContext* c, u32* g, u32* r) { return kind_handler<19, Route::Fog>(c, g, r); }
u32* model_fog_kind20(DrawContext* c, u32* g, u32* r) { return kind_handler<20, Route::Fog>(c, g, r); }
u32* model_fog_kind21(DrawContext* c, u32* g, u32* r) { return kind_handler<21, Route::Fog>(c, g, r); }
u32* model_fog_kind22(DrawContext* c, u32* g, u32* r) { return kind_handler<22, Route::Fog>(c, g, r); }
u32* model_fog_kind23(DrawContext* c, u32* g, u32* r) { return kind_handler<23, Route::Fog>(c, g, r); }
u32* model_fog_kind24(DrawContext* c, u32* g, u32* r) { return kind_handler<24, Route::Fog>(c, g, r); }
u32* model_fog_kind25(DrawContext* c, u32* g, u32* r) { return kind_handler<25, Route::Fog>(c, g, r); }
u32* model_fog_kind26(DrawContext* c, u32* g, u32* r) { return kind_handler<26, Route::Fog>(c, g, r); }
u32* model_fog_kind27(DrawContext* c, u32* g, u32* r) { return kind_handler<27, Route::Fog>(c, g, r); }
