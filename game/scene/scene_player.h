// The scene player: an endless corridor the viewer travels through, drawn
// into g_second_ot under a depth-cue fog bracket.
//
// A ring of twelve cell slots, each cell 4096 world units long along the
// world y axis, is re-used cell after cell as the travel distance grows by
// 680 a frame. A slot holds up to four model parts, turned about the y axis
// by three running angles (part 0 by the first, part 1 by the second, parts
// 2 and 3 by the third), and one line object (scene_lines.h). Cells are
// walked from the highest position down: cells at 36864 and above are
// skipped, at most twelve are handled from the first one found on screen,
// and a slot that shows a new cell is only marked for re-lighting on that
// frame and drawn from the next one on. Parts are drawn only while the
// cell's track position (distance + position) lies within [near, far]; the
// line object always.
//
// Two copies of the player exist, built from this code with statics of
// their own (host/copies.h): the opening's (copy A, g_scene_a) and the
// launch cut-scene's (copy B, g_scene_b, launch.h). Each copy is a row of
// g_scene_copies naming its state, packet area, content and constants; the
// _copy2 entries are thin wrappers that hand the body copy B's row.
//
// Calling order for an owner: start (after the camera is set up: the walk
// reads g_eye_matrix), then once a frame the camera update, the frame and
// any scene_models_draw_lit of objects flying through the corridor.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/render/model.h"
#include "game/scene/scene_lines.h"
#include "game/scene/scene_prims.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr u32 kSceneSlots = 12;
inline constexpr u32 kSceneParts = 4;
inline constexpr i32 kSceneCellLength = 4096;
inline constexpr i32 kSceneStep = 680;              // travel per frame
inline constexpr i32 kSceneTop = 36864;             // cells at this position or above are skipped
inline constexpr i32 kSceneSetupNear = 49152;
inline constexpr i32 kSceneNoNear = i32(0x80000001u);
inline constexpr i32 kSceneNoFar = 0x7FFFFFFF;
inline constexpr i32 kSceneNewSlotPosition = i32(0xC0000000u);
inline constexpr i32 kSceneLightRamp = 24576;       // the light blend's and the pulse's length

struct SceneSlot {
    u8 visible;             // 1 after its cell was handled as visible, 0 when it failed the screen test
    u8 fade;                // non-zero: the line object is faded after it is drawn
    i16 fade_factor;        // 4.12
    i32 last_position;      // relative position of the cell this slot last showed
    Ptr32<const SceneBox> part_box[kSceneParts];
    Ptr32<const SceneBox> line_box;
    ModelInstance parts[kSceneParts];  // an absent part has no packet buffer
    SceneLineInstance line;
};
static_assert(offsetof(SceneSlot, last_position) == 4 && offsetof(SceneSlot, part_box) == 8 &&
              offsetof(SceneSlot, line_box) == 24 && offsetof(SceneSlot, parts) == 28 &&
              offsetof(SceneSlot, line) == 92 && sizeof(SceneSlot) == 104);

struct ScenePlayerState {
    i32 distance;                 // travel in world units
    i32 angle1, angle2, angle3;   // 16.16: the high half is the angle (4096 a turn)
    i32 near;                     // bound of the parts' track positions and of the light blend
    i32 far;
    SceneSlot slots[kSceneSlots];
};
static_assert(offsetof(ScenePlayerState, near) == 16 && offsetof(ScenePlayerState, slots) == 24);

inline constexpr i32 kSceneAngle1Start = 0;
inline constexpr i32 kSceneAngle2Start = i32(0xFE492493u);
inline constexpr i32 kSceneAngle3Start = 0x02DB6DB6;
inline constexpr i32 kSceneAngle1Step = 0x88888;    // angle2 turns back by the same
inline constexpr i32 kSceneAngle3Step = 0x2D82D;

// A row of a copy's content: the models of parts 0..3 (null: no part) and
// the line list; and the boxes of the same.
struct SceneContentRow {
    Ptr32<ModelData> parts[kSceneParts];
    Ptr32<SceneLineList> line;
};
struct SceneBoxRow {
    Ptr32<const SceneBox> parts[kSceneParts];
    Ptr32<const SceneBox> line;
};

// The copies.
enum SceneCopy : u8 { kSceneOpening, kSceneLaunch, kSceneCopyCount };

inline constexpr u32 kScenePacketAreaWords = 65536;

struct SceneCopyRow {
    ScenePlayerState* state;
    u32* packet_area;             // kScenePacketAreaWords words
    SceneContentRow* models;      // kSceneSlots rows
    const SceneBoxRow* boxes;     // kSceneSlots rows
    SceneLineTables tables;
    SceneBox cell_box;
    i32 fog_near, fog_far;
    u8 fog_colour[4];
    u8 fade_colour[4];
    i16 light_colours[3][3];      // column i = light i's colour
};

extern ScenePlayerState g_scene_a;
extern ScenePlayerState g_scene_b;
// The content of the two copies (rows 6..11 repeat rows 0..5). The line
// lists are built in; the corridor models are the game data's: a part whose
// model is null is absent.
extern SceneContentRow g_scene_a_models[kSceneSlots];
extern SceneContentRow g_scene_b_models[kSceneSlots];
extern const SceneBoxRow g_scene_boxes[kSceneSlots];
extern const SceneCopyRow g_scene_copies[kSceneCopyCount];

// The fourteen corridor models M1..M14 and the parts that show them: part
// j of slot s (and s + 6) shows model g_scene_model_numbers[s][j] (0 none).
inline constexpr u32 kSceneModelCount = 14;
inline constexpr u8 g_scene_model_numbers[6][kSceneParts] = {
    {0, 0, 0, 14}, {5, 13, 0, 10}, {4, 0, 0, 9}, {3, 12, 0, 8}, {2, 0, 0, 7}, {1, 11, 0, 6},
};
// Puts the models (models[n - 1] is Mn; null leaves the part absent) into
// a copy's content; the next set-up builds them.
void scene_content_install(SceneCopy copy, ModelData* const (&models)[kSceneModelCount]);

// ---- Copy A --------------------------------------------------------------------

// scene_player_setup: scene_slots_setup, then near = no bound.
void scene_player_start();
void scene_player_setup();
// Builds the twelve slots into the copy's packet area and resets the state:
// distance 0, the start angles, near 49152, far no bound.
void scene_slots_setup();
// One draw, then distance += 680.
void scene_player_frame();
void scene_player_advance();
// The fog bracket (fog near 14745, far 29491, the copy's fog colour) around
// the ring walk; the fog state is restored after it.
void scene_player_draw();
void scene_ring_walk(ScenePlayerState* state);
// Draws count consecutive instances placed by the object matrix in the
// corridor's lights (into g_second_ot when use_second_ot is non-zero); each
// is re-lit on every call.
void scene_models_draw_lit(const Matrix* matrix, ModelInstance* instances, i32 count, i32 use_second_ot);

// ---- Copy B ----------------------------------------------------------------------

void scene_slots_setup_copy2();
void scene_player_draw_copy2();
void scene_ring_walk_copy2(ScenePlayerState* state);
void scene_models_draw_lit_copy2(const Matrix* matrix, ModelInstance* instances, i32 count, i32 use_second_ot);
// Every slot of copy B fades its line object toward the fade colour by the
// level (4.12) from the next draw on.
void scene_slots_set_fade(i32 level);

// ---- The bodies and their steps ----------------------------------------------------

void scene_slots_setup_in(const SceneCopyRow& copy);
void scene_player_draw_in(const SceneCopyRow& copy);
void scene_ring_walk_in(const SceneCopyRow& copy, ScenePlayerState* state);
void scene_models_draw_lit_in(const SceneCopyRow& copy, const Matrix* matrix, ModelInstance* instances, i32 count,
                              i32 use_second_ot);

// The first cell of a walk at the distance: its slot and relative position
// (the cell at track position 4096 n uses slot (-n) mod 12).
void scene_ring_first_cell(i32 distance, u32* slot, i32* position);
// The 4.12 factor by which the corridor's lights give way to the playfield
// lights at track position q: 4096 between near and far - 24576, falling to
// 0 over the 24576 units below near and before far; 0 farther out.
i32 scene_light_blend_factor(i32 q, i32 near, i32 far);
