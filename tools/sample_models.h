// The models of the sample data folder: the project's own plain shapes
// (boxes, wedges and pyramids of flat-coloured faces, shaded by a fixed
// light so they read as solids under any stage lighting), and the files
// that carry them at the entries the game reads.
//
// Every model uses the unlit flat kinds (flat triangles and quads), so it
// looks the same whichever set-up draws it. Model units are geometry units;
// x points forward for the enemy craft, y up the screen for the ships, z up
// toward the camera.
#pragma once
#include <utility>
#include <vector>
#include "host/types.h"
#include "tools/model_writer.h"
#include "tools/tim_writer.h"

namespace tools {

namespace sample_models_layout {

// A texture-bearing file whose kept words hold models: one kept block from
// the file's first word, so entry n (word n + 1 of the loaded data) is the
// same word whether the file is loaded on its own or squeezed in a set.
inline constexpr u32 kKeptTagWords = 2;

// The player's ships: com/delpl.bin, by ship index (type, plus 3 for the
// second set).
inline constexpr u32 kShipFile = 10;
inline constexpr u32 kShipCount = 5;
inline constexpr u32 kShipEntries[kShipCount] = {4434, 7397, 10157, 2, 2269};
inline constexpr u32 kShipParts[kShipCount] = {2, 2, 2, 1, 1};

// The stage-12 and stage-16 boss file, com/boss2.bin: the boss's model at
// entry 2, the escort bit's three-part model and its morph table, and the
// boss missile's model, each at its word of the loaded data.
inline constexpr u32 kBossFile = 9;
inline constexpr u32 kBossModelObjects = 45;
inline constexpr u32 kBitModelWord = 11585;
inline constexpr u32 kBitMorphWord = 12607;
inline constexpr u32 kBossMissileWord = 12861;

// The stage-15 boss file, r15/boss1.bin: the drone's model at entry 2, the
// boss's ten objects at entry 295 and its missile at entry 5245.
inline constexpr u32 kBoss15File = 92;
inline constexpr u32 kBoss15DroneEntry = 2;
inline constexpr u32 kBoss15Entry = 295;
inline constexpr u32 kBoss15MissileEntry = 5245;
inline constexpr u32 kBoss15Objects = 10;
// Its faces are textured (the shaded drawing draws only textured kinds):
// the stage's texture packs r15/zz15*.bin carry a strip of 16 x 16 cells,
// one per colour, in 4-bit page 0x19 at video memory (576, 384), and the
// cells' four colour tables at (576, 400) to (576, 403): the boss's own,
// the flash (one row down), the regrown pods' and their flash.
inline constexpr u32 kBoss15PackFiles[4] = {95, 96, 97, 98};
inline constexpr u16 kBoss15Page = 0x19;
inline constexpr u16 kBoss15TextureX = 576, kBoss15TextureY = 384;
inline constexpr u16 kBoss15ClutX = 576, kBoss15ClutY = 400;
inline constexpr u32 kBoss15Cells = 6;
inline constexpr u8 kBoss15CellSize = 16;

// The stage-13 boss file, r13/boss3.bin: the body's eight objects, the two
// arms' eleven (the second mirroring the first) and the two beam frames.
inline constexpr u32 kBoss13File = 78;
inline constexpr u32 kBoss13BodyEntry = 2000;
inline constexpr u32 kBoss13ArmEntries[2] = {6000, 10000};
inline constexpr u32 kBoss13BeamFrameEntries[2] = {14000, 14100};
inline constexpr u32 kBoss13BodyObjects = 8;
inline constexpr u32 kBoss13ArmObjects = 11;

}  // namespace sample_models_layout

// A growing model object of flat faces.
class MeshBuilder {
public:
    struct Vec {
        i32 x = 0, y = 0, z = 0;
    };
    // An axis-aligned box around `centre` with half sizes `half`.
    MeshBuilder& box(Vec centre, Vec half, u32 colour);
    // A box whose top (+z) face is shrunk by `taper` (0..1 of each half size
    // as a 1/16 fraction) toward its centre: a plinth, a tower.
    MeshBuilder& tapered_box(Vec centre, Vec half, i32 taper16, u32 colour);
    // A four-sided pyramid on a rectangle (base at z0, apex at z1).
    MeshBuilder& pyramid(Vec base_centre, i32 half_x, i32 half_y, i32 apex_z, u32 colour);
    // A flat polygon given as a loop of points seen from its front (a
    // triangle or a quad); both faces when two_sided.
    MeshBuilder& face(const std::vector<Vec>& loop, u32 colour, bool two_sided = false);
    // A closed wedge-shaped hull: a top outline (a convex loop of points in
    // the x-y plane, counter-clockwise from above) at z top, the same
    // outline scaled by bottom16 / 16 at z bottom.
    MeshBuilder& hull(const std::vector<Vec>& outline, i32 top, i32 bottom, i32 bottom16, u32 colour);

    // From here on faces are textured and lit (kinds 4 and 10, which the
    // faded drawer draws too): each maps the square texture cell of `size`
    // texels at (u, v) of `page` through the colour table `clut`, under the
    // light of its own normal; the colour arguments are then ignored.
    struct TextureCell {
        u16 page, clut;
        u8 u, v, size;
    };
    MeshBuilder& textured(TextureCell cell);

    const ModelObjectDesc& object() const { return object_; }

private:
    u8 vertex(Vec v);
    u8 normal(Vec n);
    ModelObjectDesc object_;
    bool textured_ = false;
    TextureCell cell_{};
};

// A colour word r | g << 8 | b << 16.
constexpr u32 rgb(u32 r, u32 g, u32 b) { return r | g << 8 | b << 16; }

// The player's ship of a ship index (its parts, body first).
std::vector<ModelObjectDesc> sample_ship_model(u32 ship);
// The enemy craft: F1's fighter by variant, F4's craft, F7's body and its
// two side parts.
std::vector<ModelObjectDesc> sample_fighter_model(u32 variant);
std::vector<ModelObjectDesc> sample_hover_model();
std::vector<ModelObjectDesc> sample_sweeper_model();
// The other playfield craft: a one-object dart in a colour (F2, F5, F9 and
// F10, the looper, the rocker, the swooping fighter, the warning flyer's
// body), a body with a moving part (F6 and the lander, the rotor gunship;
// the carrier with its pod and without), F11's four parts, the drum
// gunship's six (body, drum, four fins) and the warning flyer's wing.
std::vector<ModelObjectDesc> sample_dart_model(u32 body, u32 trim);
std::vector<ModelObjectDesc> sample_body_and_part_model(u32 body, u32 part);
std::vector<ModelObjectDesc> sample_f11_model();
std::vector<ModelObjectDesc> sample_drum_gunship_model();
// A hull and `parts` - 1 blocks for its moving parts (turrets, rotor pods,
// unfolding wings, a hub's core and arms): the multi-part kinds.
std::vector<ModelObjectDesc> sample_hull_and_parts_model(u32 body, u32 part, u32 parts);
// The twin-arm gunship: body, shoulder, forearm, rotor. The chain
// carrier: head and two segments. The volley gunship: body and four gun
// arms.
std::vector<ModelObjectDesc> sample_twin_arm_gunship_model();
std::vector<ModelObjectDesc> sample_chain_carrier_model();
std::vector<ModelObjectDesc> sample_volley_gunship_model();
// The armoured gunship: body, first side part, rotor, second side part.
std::vector<ModelObjectDesc> sample_armoured_gunship_model();
// The folding gunship: body and six pods.
std::vector<ModelObjectDesc> sample_folding_gunship_model();
std::vector<ModelObjectDesc> sample_wing_model();
std::vector<ModelObjectDesc> sample_pod_model();
std::vector<ModelObjectDesc> sample_path_fighter_model();
std::vector<ModelObjectDesc> sample_spinner_model();
// The twin-claw enemy's eleven parts: turret, body, two arms, the first
// and the second jaw of each claw, three tail segments.
std::vector<ModelObjectDesc> sample_twin_claw_model();
std::vector<ModelObjectDesc> sample_serpent_model();
std::vector<ModelObjectDesc> sample_launch_carrier_model();
std::vector<ModelObjectDesc> sample_carrier_drone_model();
// An item the carrier drops: a small double pyramid in the item's colour
// (small enough to sit between the item files' entries).
std::vector<ModelObjectDesc> sample_item_model(u32 colour);
// Stage 2's hatch ship (by mirror), its doors (A or B, by mirror; small
// enough to sit between the file's entries) and its core.
std::vector<ModelObjectDesc> sample_hatchship_model(bool mirrored);
std::vector<ModelObjectDesc> sample_hatchship_door_model(bool door_b, bool mirrored);
std::vector<ModelObjectDesc> sample_hatchship_core_model();
// Scenery props: a square plate of a half size with a low rim block
// under it, and a beacon image, one small triangle (the beacon's images
// stand 26 words apart).
std::vector<ModelObjectDesc> sample_plate_model(i32 half, u32 colour);
std::vector<ModelObjectDesc> sample_beacon_image(u32 colour);
// The stage-14 boss's 40 objects (r14/boss4.bin, entry 2), each placed in
// the body's frame.
std::vector<ModelObjectDesc> sample_boss14_model();
// The final boss's 38 objects (r9/boss9.bin, entry 1000), each in its own
// node's frame.
std::vector<ModelObjectDesc> sample_final_boss_model();
// The stage-12 boss's 45 objects, the bit's three parts and the missile.
std::vector<ModelObjectDesc> sample_boss_model();
std::vector<ModelObjectDesc> sample_bit_model();
std::vector<ModelObjectDesc> sample_missile_model();
// The stage-15 boss's ten objects (hull, spine, head, crest, the two side
// units, the two pods, the two side arms) and its drone.
std::vector<ModelObjectDesc> sample_boss15_model();
// Its texture cells and colour tables (see kBoss15PackFiles).
std::vector<TimImage> sample_boss15_images();
std::vector<ModelObjectDesc> sample_boss15_drone_model();
// The stage-13 boss: the body (hull, core, nose, the side guns in two
// colours, the jaw plates, a fin), an arm by side (0 the first, 1 the
// second, mirrored in y) and a beam frame (a small stud: never drawn).
std::vector<ModelObjectDesc> sample_boss13_body_model();
std::vector<ModelObjectDesc> sample_boss13_arm_model(u32 side);
std::vector<ModelObjectDesc> sample_boss13_beam_frame_model();
// The stage-13 boss's pictures (an image list after the models of
// r13/boss3.bin): the beam strip (page 0x39, colour table 0x4038), the web
// mesh (page 0x2F, the sixteen tables 0x46FD + 64 (k mod 8) + k div 8 of
// its palette animation) and the colour table 0x44F1 of the beam tips' and
// web's glow dots on the sprite page 0x2D.
std::vector<TimImage> sample_boss13_images();
// The beam of stages 19, 9 and 6: one long bar along +x, the length of a
// beam section.
std::vector<ModelObjectDesc> sample_beam_model();

// The morph flyer of stage 3: its body, its two wings (the morphing
// parts) and their morph table, which spreads each wing to twice its span
// as the flyer morphs.
// The stage-19 boss (r19/boss19.bin entry 1742): its two halves, each
// reaching out along the root's x from the core as the halves part; the
// ring turret it throws (entry 6302); the satellite unit's base, plus and
// minus forms (lit boxes of 8 corners and 6 normals, entries 6518, 7006,
// 7692) and the two morph tables from the base form to the others (7494,
// 8180).
std::vector<ModelObjectDesc> sample_boss19_model();
std::vector<ModelObjectDesc> sample_ring_turret_model();
std::vector<ModelObjectDesc> sample_satellite_form(i32 form);  // 0 base, 1 plus, -1 minus
std::vector<u8> sample_satellite_morph(bool plus);
// Stage 13's drone (r13/boss3.bin, entry 1098) and its morph entries: 1 the
// first unfolding (834), 2 the second stage's start shape (926), 3 the
// second unfolding (372).
std::vector<ModelObjectDesc> sample_drone_model();
std::vector<u8> sample_drone_morph(i32 stage);
std::vector<ModelObjectDesc> sample_morph_flyer_body_model();
std::vector<ModelObjectDesc> sample_morph_flyer_wings_model();
std::vector<u8> sample_morph_flyer_table();

// The words of a texture-bearing file holding blocks at words of its loaded
// data ({word, bytes}, in word order): one kept block from word 0, then the
// end tag.
std::vector<u8> kept_words_file(const std::vector<std::pair<u32, std::vector<u8>>>& blocks);
// The same with models at entries (entry n at word n + 1).
std::vector<u8> model_entries_file(const std::vector<std::pair<u32, std::vector<ModelObjectDesc>>>& models);

// com/delpl.bin and com/boss2.bin as the sample folder has them.
std::vector<u8> sample_ship_file();
std::vector<u8> sample_boss_file();

// The ending scene's craft (part 0 its hull, 1 its fin) and cradle (part 0
// its body, 1 and 2 the arms, 3 and 4 the forearms), in end2/scr10.bin.
std::vector<ModelObjectDesc> sample_ending_craft_model(int part);
std::vector<ModelObjectDesc> sample_ending_cradle_model(int part);

}  // namespace tools
