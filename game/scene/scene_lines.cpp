/*
 * Turns shared line lists into per-instance packet buffers and draws them. Building copies the
 * entries and lays out, for each record, one packet per display buffer and an index word; drawing
 * walks that buffer, transforms each entry's vertices and passes its groups to a function chosen
 * by kind. Box depths against the fog range decide whether the walk also recomputes colours from
 * the list's source stream. That stream and the packet area share the same group order, so code
 * that reads both must advance them together.
 */
#include "game/scene/scene_lines.h"

#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/fog.h"
#include "game/render/model.h"
#include "game/render/model_draw.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"

namespace {

constexpr SceneLineTables kTables{&g_scene_plain_table, &g_scene_relit_table};

u32* list_words(SceneLineList* list) { return reinterpret_cast<u32*>(list); }
// Two-word entries follow a three-word header: an info word, then the vertices' offset, which
// relocation turns into an address.
u32* entries_of(SceneLineList* list) { return list_words(list) + 3; }

// Buffer words: n, packet area, then the entries.
u32 buffer_entry_count(const u32* buffer) { return buffer[0]; }
u32* packet_area(const u32* buffer) { return from32<u32>(buffer[1]); }
u32 entry_info(const u32* buffer, u32 e) { return buffer[2 + 2 * e]; }
const ShortVector* entry_vertices(const u32* buffer, u32 e) { return from32<const ShortVector>(buffer[3 + 2 * e]); }

u32 header_kind(u32 header) { return header >> 16; }
u32 header_count(u32 header) { return header & 0xFFFF; }

// One buffer's packet of a record from its source words.
void build_packet(u32* packet, u32 kind, const u32* source) {
    const SceneKindRow& k = g_scene_kinds[kind];
    u32* line = packet;
    // Semi-transparent kinds carry a two-word draw-mode packet in front, so the line itself starts
    // two words in. Its mode comes from the top byte of a source word.
    if (scene_kind_semi(kind)) {
        line = packet + 2;
        packet[0] = addr32(line);
        packet[1] = kSceneDrawModeWord | (source[k.mode_word] >> 24);
    }
    // The length counts neither the tag nor the draw-mode packet. A six-word semi-transparent
    // two-point line gives 6 - 3 = 3: a colour and two positions.
    line[0] = u32(k.packet_words - (scene_kind_semi(kind) ? 3 : 1)) << 24;
    for (u32 p = 0; p < (k.gouraud ? k.points : 1u); ++p)
        line[scene_colour_word(k, p)] = source[k.colours == SceneColours::kOwnPerPoint ? p : 0];
    // Lines of three and four points end with the end word.
    const u32 last = k.packet_words - (scene_kind_semi(kind) ? 2 : 0) - 1;
    if (k.points > 2) line[last] = kPolylineEndWord;
}

// The index word of a record's source words.
u32 source_index(u32 kind, const u32* source) {
    const SceneKindRow& k = g_scene_kinds[kind];
    // The index word follows the colours: after one per point when each point has its own,
    // otherwise after a single one.
    return source[k.colours == SceneColours::kOwnPerPoint ? k.points : 1];
}

}  // namespace

void scene_line_object_assign_phase(SceneLineInstance* instance) {
    // Successive instances take phase bits 1, 2, 4 and 8 in turn, which spreads their fog tests
    // over different refresh phases.
    g_instance_phase_counter = u8((g_instance_phase_counter + 1) & 3);
    instance->refresh_flags = u8((1u << g_instance_phase_counter) | kRefreshNow);
}

void scene_line_list_relocate(SceneLineList* list) {
    // The flag stops the base from being added twice. Once relocated, the list holds absolute
    // addresses and must not be moved or copied elsewhere.
    if (list->relocated) return;
    const u32 base = addr32(list);
    list->stream += base;
    u32* entries = entries_of(list);
    for (u32 e = 0; e < list->entry_count; ++e) entries[2 * e + 1] += base;
    list->relocated = 1;
}

u32 scene_line_list_buffer_words(SceneLineList* list) {
    scene_line_list_relocate(list);
    // The two extra words are the entry count and the packet area's address. A list with one entry
    // and 229 packet words needs 229 + 2 + 2 = 233.
    return list->packet_words + 2 * list->entry_count + 2;
}

// Needs room for scene_line_list_buffer_words(list) words and returns the first word after those
// used. The buffer keeps pointers into the list, so the list must outlive the instance. Phase and
// fog state are left alone; scene_line_object_init sets those.
u32* scene_line_object_build(SceneLineInstance* instance, SceneLineList* list, u32* memory) {
    scene_line_list_relocate(list);
    instance->list = list;
    instance->buffer = memory;
    const u32 n = list->entry_count;
    memory[0] = n;
    u32* out = memory + 2 * n + 2;
    memory[1] = addr32(out);
    const u32* entries = entries_of(list);
    for (u32 e = 0; e < 2 * n; ++e) memory[2 + e] = entries[e];

    // All entries read on through one continuous stream; only their vertices are addressed
    // separately.
    const u32* source = from32<const u32>(list->stream);
    for (u32 e = 0; e < n; ++e) {
        for (u32 g = 0; g < scene_info_groups(entries[2 * e]); ++g) {
            const u32 header = *source++;
            *out++ = header;
            const u32 kind = header_kind(header);
            // An unknown kind keeps its header but gets no records. The walk and the fade skip it
            // in the same way, which holds packets and source in step.
            if (kind >= kSceneLineKinds) continue;
            const SceneKindRow& k = g_scene_kinds[kind];
            for (u32 r = 0; r < header_count(header); ++r) {
                build_packet(out, kind, source);
                build_packet(out + k.packet_words, kind, source);
                // The last word of the record, behind both packets, serves either display buffer.
                out[k.record_words - 1] = source_index(kind, source);
                out += k.record_words;
                source += k.source_words;
            }
        }
    }
    return out;
}

u32* scene_line_object_init(SceneLineInstance* instance, SceneLineList* list, u32* memory) {
    scene_line_object_assign_phase(instance);
    instance->fog_state = 0;
    return scene_line_object_build(instance, list, memory);
}

i32 scene_line_object_build_lazy(SceneLineInstance* instance, SceneLineList* list) {
    auto* memory = static_cast<u32*>(mem_alloc_words(scene_line_list_buffer_words(list)));
    if (!memory) {
        // Keeping the list with a null buffer lets scene_line_object_draw_with try the allocation
        // again on a later draw.
        instance->buffer = nullptr;
        instance->list = list;
        return 0;
    }
    scene_line_object_build(instance, list, memory);
    return 1;
}

// The buffer must already be built, as nothing here checks it or builds it lazily.
void scene_line_object_walk(SceneLineInstance* instance, const ScenePrimitiveTable& table, bool relit) {
    SceneDrawContext& c = g_scene_context;
    c.ot = g_current_ot;
    c.depth_shift = 2;
    c.buffer_index = u16(g_packet_buffer_index);
    if (relit) c.source = from32<const u32>(instance->list->stream);
    const u32* buffer = instance->buffer.get();
    u32* p = packet_area(buffer);
    for (u32 e = 0; e < buffer_entry_count(buffer); ++e) {
        const u32 info = entry_info(buffer, e);
        scene_vertices_transform(entry_vertices(buffer, e), scene_info_vertices(info), c.vertices);
        for (u32 g = 0; g < scene_info_groups(info); ++g) {
            const u32 header = *p;
            const u32 kind = header_kind(header);
            if (kind >= kSceneLineKinds) {
                ++p;
                // The walk moves the source only past unknown headers. For known kinds a relit
                // table function has to advance it itself, over the header and the records.
                if (relit) c.source = c.source.get() + 1;
                continue;
            }
            // The function receives the first record and must return the word after the group,
            // where the next header is read.
            p = table.entries[kind](&c, p + 1, header_count(header));
        }
    }
}

void scene_line_object_draw_with(SceneLineInstance* instance, const SceneBox* box, const SceneLineTables& tables) {
    if (!instance->buffer && !scene_line_object_build_lazy(instance, instance->list)) return;
    // Outside its refresh phase the instance skips the depth test and is drawn with the colours
    // already in its packets.
    if ((instance->refresh_flags & g_refresh_mask) == 0) {
        scene_line_object_walk(instance, *tables.plain, false);
        return;
    }
    // Cleared at the first test, so the forced refresh happens once and the phase bit governs from
    // then on.
    instance->refresh_flags &= u8(~kRefreshNow);
    i32 nearest, farthest;
    scene_box_depths(box, &nearest, &farthest);
    bool relit = true;
    // State -1 means the whole box is nearer than the fog, 1 wholly beyond it, 0 in between.
    // Entering -1 or 1 relights once, after which the colours stay constant and the plain walk is
    // enough. A box touching either limit relights at every refresh.
    if (farthest < g_fog_near) {
        if (instance->fog_state < 0)
            relit = false;
        else
            instance->fog_state = -1;
    } else if (nearest > g_fog_far) {
        if (instance->fog_state > 0)
            relit = false;
        else
            instance->fog_state = 1;
    } else {
        instance->fog_state = 0;
    }
    if (relit)
        scene_line_object_walk(instance, *tables.relit, true);
    else
        scene_line_object_walk(instance, *tables.plain, false);
}

void scene_line_object_draw(SceneLineInstance* instance, const SceneBox* box) {
    scene_line_object_draw_with(instance, box, kTables);
}
void scene_line_object_draw_plain(SceneLineInstance* instance) {
    scene_line_object_walk(instance, *kTables.plain, false);
}
void scene_line_object_draw_relit(SceneLineInstance* instance) {
    scene_line_object_walk(instance, *kTables.relit, true);
}

// Recolours only the packets of the given display buffer, so a fade has to be applied to each
// buffer in turn.
void scene_line_object_fade(SceneLineInstance* instance, u32 buffer_index, const u8* colour, i16 factor) {
    const u32* buffer = instance->buffer.get();
    if (!buffer) return;
    set_far_color(colour[0], colour[1], colour[2]);
    g_geometry_registers.IR0 = factor;
    u32* p = packet_area(buffer);
    const u32* source = from32<const u32>(instance->list->stream);
    for (u32 e = 0; e < buffer_entry_count(buffer); ++e) {
        for (u32 g = 0; g < scene_info_groups(entry_info(buffer, e)); ++g) {
            const u32 header = *p++;
            ++source;
            const u32 kind = header_kind(header);
            if (kind >= kSceneLineKinds) continue;
            const SceneKindRow& k = g_scene_kinds[kind];
            for (u32 r = 0; r < header_count(header); ++r, p += k.record_words, source += k.source_words) {
                // For a six-word semi-transparent packet and buffer 1, the line starts at p + 6 +
                // 2 = p + 8.
                u32* line = p + (buffer_index & 1) * k.packet_words + (scene_kind_semi(kind) ? 2 : 0);
                const u32 colours = k.gouraud ? k.points : 1u;
                for (u32 c = 0; c < colours; ++c) {
                    const u32 from = source[k.colours == SceneColours::kOwnPerPoint ? c : 0];
                    // Blending starts from the list's colour and not the packet's, so repeated
                    // fades do not build up.
                    line[scene_colour_word(k, c)] = fog_blend(from, factor);
                }
            }
        }
    }
    // Puts back the fog's far colour, which this fade replaced for its own blending.
    set_far_color(i32(g_fog_colour & 0xFF), i32(g_fog_colour >> 8 & 0xFF), i32(g_fog_colour >> 16 & 0xFF));
}

// ---- The second copy -------------------------------------------------------------

u32* scene_line_object_init_copy2(SceneLineInstance* instance, SceneLineList* list, u32* memory) {
    // The second set forwards to the first, so a change to the shared functions affects both.
    return scene_line_object_init(instance, list, memory);
}
u32* scene_line_object_build_copy2(SceneLineInstance* instance, SceneLineList* list, u32* memory) {
    return scene_line_object_build(instance, list, memory);
}
i32 scene_line_object_build_lazy_copy2(SceneLineInstance* instance, SceneLineList* list) {
    return scene_line_object_build_lazy(instance, list);
}
u32 scene_line_list_buffer_words_copy2(SceneLineList* list) { return scene_line_list_buffer_words(list); }
void scene_line_object_draw_copy2(SceneLineInstance* instance, const SceneBox* box) {
    scene_line_object_draw_with(instance, box, kTables);
}
void scene_line_object_draw_plain_copy2(SceneLineInstance* instance) { scene_line_object_draw_plain(instance); }
void scene_line_object_draw_relit_copy2(SceneLineInstance* instance) { scene_line_object_draw_relit(instance); }
void scene_line_object_fade_copy2(SceneLineInstance* instance, u32 buffer_index, const u8* colour, i16 factor) {
    scene_line_object_fade(instance, buffer_index, colour, factor);
}
