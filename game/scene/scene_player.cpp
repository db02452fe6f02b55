/*
 * Draws an endless corridor for two independent copies, both run by the same bodies, which take a
 * SceneCopyRow naming the state, packet area and content to use. Set-up packs the packets of the
 * twelve slots into the copy's area and resets the travel state, so it has to come before any
 * draw. A draw swaps in the copy's fog and walks the ring, which derives each cell's slot and
 * position from the distance alone, then either draws the slot or only marks it for re-lighting.
 * Lit objects take their lighting from the same distance and bounds, blended with the playfield
 * lights outside them.
 */
#include "game/scene/scene_player.h"

#include <algorithm>
#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/render/model_draw.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"

ScenePlayerState g_scene_a;
ScenePlayerState g_scene_b;

namespace {

alignas(16) u32 s_packet_area_a[kScenePacketAreaWords];
alignas(16) u32 s_packet_area_b[kScenePacketAreaWords];

constexpr i32 kFogNear = 14745;
constexpr i32 kFogFar = 29491;

// Both copies: black fog and fade, lights 0 and 1 white, light 2 black.
constexpr SceneCopyRow copy_row(ScenePlayerState* state, u32* packet_area, SceneContentRow* models) {
    // Both rows share the boxes and the draw tables; only the state, the packet area and the
    // models differ.
    return {.state = state,
            .packet_area = packet_area,
            .models = models,
            .boxes = g_scene_boxes,
            .tables = {&g_scene_plain_table, &g_scene_relit_table},
            .cell_box = {{-9461, 9461, -4096, 4096, -9461, 9461}},
            .fog_near = kFogNear,
            .fog_far = kFogFar,
            .fog_colour = {0, 0, 0, 0},
            .fade_colour = {0, 0, 0, 0},
            .light_colours = {{4096, 4096, 0}, {4096, 4096, 0}, {4096, 4096, 0}}};
}

}  // namespace

// The rows stand in the order of enum SceneCopy, whose values index them.
const SceneCopyRow g_scene_copies[kSceneCopyCount] = {
    copy_row(&g_scene_a, s_packet_area_a, g_scene_a_models),
    copy_row(&g_scene_b, s_packet_area_b, g_scene_b_models),
};

// ---- Set-up ------------------------------------------------------------------------

void scene_slots_setup_in(const SceneCopyRow& copy) {
    ScenePlayerState* state = copy.state;
    u32* p = copy.packet_area;
    // p only moves forward, so earlier slots get the space first. An item that does not fit leaves
    // p where it was, and a later, smaller one may still fit.
    u32* const end = copy.packet_area + kScenePacketAreaWords;
    // What does not fit the area stays unbuilt: a part is then absent, a
    // line object is built on its first draw.
    auto fits = [&](u32 words) { return u32(end - p) >= words; };
    for (u32 s = 0; s < kSceneSlots; ++s) {
        SceneSlot& slot = state->slots[s];
        const SceneContentRow& content = copy.models[s];
        const SceneBoxRow& boxes = copy.boxes[s];
        slot.visible = 0;
        // This lies far from every position the walk can produce, so the slot's first visible cell
        // counts as new and is marked before it is drawn.
        slot.last_position = kSceneNewSlotPosition;
        for (u32 j = 0; j < kSceneParts; ++j) {
            slot.parts[j] = ModelInstance{};
            ModelData* model = content.parts[j];
            // The size is asked for with the same final 0 that the build receives, so the check
            // matches what is written. A part left without packets is passed over by
            // mark_for_relight and draw_cell.
            if (model && fits(u32(model_buffer_words(model, 0))))
                p = model_instance_build_into(&slot.parts[j], model, p, 0);
            slot.part_box[j] = boxes.parts[j];
        }
        slot.line = SceneLineInstance{};
        if (SceneLineList* list = content.line) {
            if (fits(scene_line_list_buffer_words(list))) {
                p = scene_line_object_init(&slot.line, list, p);
            } else {
                // The list must be set even without a buffer, because draw_cell tests the list to
                // decide whether the slot has a line object at all.
                scene_line_object_assign_phase(&slot.line);
                slot.line.list = list;
            }
        }
        // Set-up clears the fade, so scene_slots_set_fade has to be called after it.
        slot.fade = 0;
        slot.fade_factor = 0;
        slot.line_box = boxes.line;
    }
    state->distance = 0;
    state->angle1 = kSceneAngle1Start;
    state->angle2 = kSceneAngle2Start;
    state->angle3 = kSceneAngle3Start;
    // Drawn cells lie below 36864, so with this bound no part appears until the distance exceeds
    // 12288; until then only line objects show.
    state->near = kSceneSetupNear;
    state->far = kSceneNoFar;
}

void scene_slots_setup() { scene_slots_setup_in(g_scene_copies[kSceneOpening]); }
void scene_slots_setup_copy2() { scene_slots_setup_in(g_scene_copies[kSceneLaunch]); }

void scene_player_setup() {
    scene_slots_setup();
    // Has to follow the slot set-up, which would otherwise overwrite it with the 49152 bound.
    g_scene_a.near = kSceneNoNear;
}

void scene_player_start() { scene_player_setup(); }

// ---- The ring walk -------------------------------------------------------------------

void scene_ring_first_cell(i32 distance, u32* slot, i32* position) {
    // Distance 5000 gives position 53248 - 904 = 52344 and slot 11 - 1 = 10. The sum, 57344, is 14
    // cells, and -14 mod 12 is 10, so a cell keeps its slot while it approaches.
    if (distance > 0) {
        *position = 53248 - distance % kSceneCellLength;
        *slot = 11 - u32(distance / kSceneCellLength) % kSceneSlots;
    } else {
        // Negated as unsigned, so the lowest i32 is handled too. Distance -5000 gives position
        // 50056 and slot 1; distance 0 gives 49152 and slot 0.
        const u32 e = 0u - u32(distance);
        *position = 49152 + i32(e % kSceneCellLength);
        *slot = (e / kSceneCellLength) % kSceneSlots;
    }
}

namespace {

void mark_for_relight(SceneSlot& slot) {
    for (ModelInstance& part : slot.parts)
        if (part.packets) part.refresh_flags |= kRefreshNow;
    slot.line.refresh_flags |= kRefreshNow;
}

// Adds as unsigned because signed overflow is undefined, while distance and angles may run past
// the i32 range.
i32 wrapping_add(i32 a, i32 b) { return i32(u32(a) + u32(b)); }

// The parts within the bounds, then the line object, of a cell at
// relative position p whose cell box passed.
void draw_cell(const SceneCopyRow& copy, const ScenePlayerState& state, SceneSlot& slot, i32 p, const Matrix (&r)[3]) {
    const i32 q = wrapping_add(state.distance, p);
    // Outside the bounds the part loop runs zero times, but the line object below is still
    // considered.
    const u32 n = state.near <= q && q <= state.far ? kSceneParts : 0;
    for (u32 j = 0; j < n; ++j) {
        ModelInstance& part = slot.parts[j];
        const SceneBox* box = slot.part_box[j];
        if (!part.packets || !box || !scene_box_on_screen(box, 65535, 0)) continue;
        Matrix m;
        // Only the rotation changes from part to part; the translation was loaded by the walk for
        // the whole cell. The min gives parts 2 and 3 the same third angle.
        multiply_matrix(&g_eye_matrix, &r[std::min(j, 2u)], &m);
        set_rotation(&m);
        model_draw_fog_ranged(&part, box->v);
    }
    const SceneBox* box = slot.line_box;
    if (!slot.line.list || !box || !scene_box_on_screen(box, 65535, 0)) return;
    scene_line_object_draw_with(&slot.line, box, copy.tables);
    // The fade comes after the draw, which may itself write fresh colours into the packets, and
    // touches only the buffer of the current frame.
    if (slot.fade) scene_line_object_fade(&slot.line, g_packet_buffer_index, copy.fade_colour, slot.fade_factor);
}

}  // namespace

void scene_ring_walk_in(const SceneCopyRow& copy, ScenePlayerState* state) {
    PacketTag* const saved_ot = g_current_ot;
    g_current_ot = g_second_ot;
    Matrix r[3]{};
    rot_matrix_y(state->angle1 >> 16, &r[0]);
    rot_matrix_y(state->angle2 >> 16, &r[1]);
    rot_matrix_y(state->angle3 >> 16, &r[2]);

    u32 s;
    i32 p;
    scene_ring_first_cell(state->distance, &s, &p);
    u32 counted = 0;
    bool drawn_any = false;
    // Slot and position step together even for cells that are skipped; otherwise the slots would
    // no longer match the cells.
    for (; p > -kSceneTop; p -= kSceneCellLength, s = (s + 1) % kSceneSlots) {
        SceneSlot& slot = state->slots[s];
        if (p < kSceneTop) {
            const LongVector at{0, p, 0};
            LongVector t;
            apply_matrix_long(&g_eye_matrix, &at, &t);
            // The cell's offset along y, turned by the eye matrix and added to the eye
            // translation, serves the cell box test and everything draw_cell draws.
            set_translation_vector({t.x + g_eye_matrix.t[0], t.y + g_eye_matrix.t[1], t.z + g_eye_matrix.t[2]});
            if (!scene_box_on_screen(&copy.cell_box, 65535, 0)) {
                slot.visible = 0;
            } else {
                // A slot coming back on screen may hold colours from an earlier depth, so they are
                // renewed.
                if (!slot.visible) mark_for_relight(slot);
                // At 680 a frame a cell that stays moves by 680, well under 4096, while a slot
                // passed on to the cell twelve places up jumps by 49152 - 680 = 48472. The
                // difference is taken in 64 bits because of the extreme starting value.
                if (std::abs(i64(slot.last_position) - p) >= kSceneCellLength)
                    mark_for_relight(slot);  // a new cell: drawn from the next frame on
                else
                    draw_cell(copy, *state, slot, p, r);
                slot.last_position = p;
                slot.visible = 1;
                drawn_any = true;
            }
        }
        // The range spans eighteen cells but there are twelve slots. Counting from the first
        // visible cell, off-screen ones included, stops a drawn slot from being used for a second
        // cell in the same walk.
        if (drawn_any && ++counted == kSceneSlots) break;
    }
    // Overflow does no harm: 2^32 is sixteen whole turns in 16.16. The first two angles take about
    // 480 frames a turn, the third about 1440.
    state->angle1 = wrapping_add(state->angle1, kSceneAngle1Step);
    state->angle2 = wrapping_add(state->angle2, -kSceneAngle1Step);
    state->angle3 = wrapping_add(state->angle3, kSceneAngle3Step);
    g_current_ot = saved_ot;
}

void scene_ring_walk(ScenePlayerState* state) { scene_ring_walk_in(g_scene_copies[kSceneOpening], state); }
void scene_ring_walk_copy2(ScenePlayerState* state) { scene_ring_walk_in(g_scene_copies[kSceneLaunch], state); }

// ---- The fog bracket ------------------------------------------------------------------

void scene_player_draw_in(const SceneCopyRow& copy) {
    // Read before fog_set puts the copy's values in their place.
    const i32 near = g_fog_near, far = g_fog_far;
    const u32 colour = g_fog_colour;
    const u8 enabled = g_fog_enabled;
    fog_set(copy.fog_near, copy.fog_far, copy.fog_colour);
    scene_ring_walk_in(copy, copy.state);
    if (enabled) {
        // The packed colour is split lowest byte first, into the byte array that fog_set takes.
        const u8 bytes[4] = {u8(colour), u8(colour >> 8), u8(colour >> 16), u8(colour >> 24)};
        fog_set(near, far, bytes);
    } else {
        fog_reset();
    }
}

void scene_player_draw() { scene_player_draw_in(g_scene_copies[kSceneOpening]); }
void scene_player_draw_copy2() { scene_player_draw_in(g_scene_copies[kSceneLaunch]); }

void scene_slots_set_fade(i32 level) {
    for (SceneSlot& slot : g_scene_b.slots) {
        // The flag stays set even at level 0; only set-up clears it.
        slot.fade = 1;
        slot.fade_factor = i16(level);
    }
}

void scene_player_advance() {
    // Drawn before the step, so the first frame after set-up shows distance 0.
    scene_player_draw();
    g_scene_a.distance = wrapping_add(g_scene_a.distance, kSceneStep);
}

void scene_player_frame() { scene_player_advance(); }

// ---- The corridor's lights ----------------------------------------------------------------

i32 scene_light_blend_factor(i32 q, i32 near, i32 far) {
    // Formed in 64 bits: a point farther than 524288 units beyond a bound
    // gets factor 0 like any point past the ramp.
    i64 f = 4096;
    // With near 49152, q 36864 is 12288 short and gives 4096 - 2048 = 2048. This ramp lies outside
    // the bounds, whereas the one at far lies inside them and reaches 0 at far itself.
    if (q < near)
        f = 4096 + (i64(q) - near) * 4096 / kSceneLightRamp;
    else if (q > i64(far) - kSceneLightRamp)
        f = 4096 + (i64(far) - kSceneLightRamp - q) * 4096 / kSceneLightRamp;
    return i32(std::max<i64>(f, 0));
}

void scene_models_draw_lit_in(const SceneCopyRow& copy, const Matrix* matrix, ModelInstance* instances, i32 count,
                              i32 use_second_ot) {
    const ScenePlayerState& state = *copy.state;
    PacketTag* const saved_ot = g_current_ot;
    if (use_second_ot) g_current_ot = g_second_ot;
    const i32 q = wrapping_add(matrix->t[1], state.distance);
    const i32 f = scene_light_blend_factor(q, state.near, state.far);

    // The pulse: lights 0 and 1 along y in opposite senses, cross-fading
    // once every 24576 units; the back colour dips with them.
    const i32 t = (q % kSceneLightRamp) * 4096 / kSceneLightRamp;
    // For q 6144, a is 1024 and u is 1024: light 0 gets 1280, light 1 gets -3840, and the back
    // colour is 2304, 2816, 2304. At a = 2048 the lights are equal and opposite and the back
    // colour is lowest, 1024 throughout.
    const i32 a = std::abs(t);
    const i32 u = std::abs(a - 2048);
    Matrix lights{};
    lights.m[0][1] = i16(5 * a / 4);
    lights.m[1][1] = i16((5 * a - 20480) / 4);
    lights.m[2][0] = lights.m[2][1] = lights.m[2][2] = 1;
    ShortVector back{i16(1024 + 5120 * u / 4096), i16(1024 + 7168 * u / 4096), i16(1024 + 5120 * u / 4096), 0};
    Matrix colours{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) colours.m[r][c] = copy.light_colours[r][c];

    if (f != 4096) {
        // Each product is truncated on its own, so the 1s in light 2's row become 0 as soon as f
        // drops below 4096.
        auto blend = [f](i16 play, i16 own) { return i16(play * (4096 - f) / 4096 + own * f / 4096); };
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                lights.m[r][c] = blend(g_light_matrix_play.m[r][c], lights.m[r][c]);
                colours.m[r][c] = blend(g_light_colour_matrix.m[r][c], colours.m[r][c]);
            }
        for (int l = 0; l < 3; ++l) {
            // A direction that blended to all zeros is replaced by a unit vector along x, and its
            // colour column is cleared so that it adds no light.
            if (lights.m[l][0] || lights.m[l][1] || lights.m[l][2]) continue;
            lights.m[l][0] = 4096;
            for (int c = 0; c < 3; ++c) colours.m[c][l] = 0;
        }
        const ShortVector play{g_back_colour_play[0], g_back_colour_play[1], g_back_colour_play[2], 0};
        vector_blend_saturated(&back, &play, i16(f), i16(4096 - f), &back);
    }

    set_light_color_matrix(&colours);
    const i16 b[3] = {back.x, back.y, back.z};
    load_back_colour(b);
    Matrix carried;
    // Multiplying by the object's matrix carries the light directions into the object's own space,
    // where its normals are.
    multiply_matrix(&lights, matrix, &carried);
    set_light_matrix(&carried);
    setup_object_play(matrix);
    for (i32 i = 0; i < count; ++i) {
        // Set before the draw to force the corridor's lighting, and again after it so that the
        // next draw, by whatever path, does not keep these colours.
        instances[i].refresh_flags |= kRefreshNow;
        model_draw(&instances[i]);
        instances[i].refresh_flags |= kRefreshNow;
    }
    set_light_color_matrix(&g_light_colour_matrix);
    g_current_ot = saved_ot;
}

void scene_models_draw_lit(const Matrix* matrix, ModelInstance* instances, i32 count, i32 use_second_ot) {
    scene_models_draw_lit_in(g_scene_copies[kSceneOpening], matrix, instances, count, use_second_ot);
}
void scene_models_draw_lit_copy2(const Matrix* matrix, ModelInstance* instances, i32 count, i32 use_second_ot) {
    scene_models_draw_lit_in(g_scene_copies[kSceneLaunch], matrix, instances, count, use_second_ot);
}
