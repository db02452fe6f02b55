// The opening film's phase records, their work area and their data (the
// film's own; opening.h is what the rest of the program sees).
#pragma once
#include "game/frontend/presentation/opening.h"

// ---- Data ---------------------------------------------------------------------------

// The counter's descriptors: the two labels, then the digits.
extern const OpeningSpriteDescriptor g_counter_descriptors[3];
extern const OpeningSpriteDescriptor g_tile_descriptor;
extern const OpeningSpriteDescriptor g_logo_descriptors[2];
extern const OpeningSpriteDescriptor g_intro_descriptors[4];
extern const OpeningSpriteDescriptor g_noise_descriptors[4];
extern const OpeningSpriteDescriptor g_approach_descriptor;
extern const OpeningSpriteDescriptor g_model_descriptors[2][3];
extern const OpeningSpriteDescriptor g_flyby_descriptors[4];
extern const OpeningSpriteDescriptor g_red_descriptors[3];
extern const OpeningSpriteDescriptor g_title_descriptors[4];
extern const OpeningSpriteDescriptor g_flash_descriptors[4];
// Script B of the counter's labels: variant 0, the others.
extern const Ptr32<const u32> g_script_counter_label_first;
extern const Ptr32<const u32> g_script_counter_label;
// The grid's closing script A.
extern const Ptr32<const u32> g_script_tile_close;

// The saved palette rows (x 768), in the order they are kept.
enum SavedRow : u32 { kSaved257, kSaved271, kSaved273, kSaved270, kSaved272, kSaved274, kSavedRows };

// ---- Phase records ---------------------------------------------------------------------

// The ship model at an entry of com/delpl.bin while a resource set holds
// the file whole; null when none is there or the model is damaged.
ModelData* ship_model_at(i32 entry);

struct ModelSet {
    ModelInstance parts[kModelParts];
    u8 count;
    u8 pad[3];
};

struct LogoPhase {
    OpeningPhase head;
    OpeningSprite sprites[2];
};
struct IntroPhase {
    OpeningPhase head;
    OpeningSprite sprites[4];
};
struct NoisePhase {
    OpeningPhase head;
    OpeningSprite sprites[4];
    NoiseDots noise;
};
struct ApproachPhase {
    OpeningPhase head;
    OpeningSprite sprite;
    ModelSet model;
    FadePanel fade;
    i32 points[6];
    i32 model_y;
};
struct ModelPhase {
    OpeningPhase head;
    OpeningSprite sprites[3];
    ModelSet model;
    i32 points[6];
    u16 angle;
    u16 pad;
};
struct FlybyPhase {
    OpeningPhase head;
    OpeningSprite sprites[4];
    i32 points[6];
};
struct RedPhase {
    OpeningPhase head;
    OpeningSprite sprites[3];
    PacketG4 quad[2];
};
struct TitlePhase {
    OpeningPhase head;
    OpeningSprite sprites[4];
    TileGrid grid;
    i16 bands[6];
    i16 low;  // colours 0..31, capped at 80
    i16 pad;
    u16 row257[kPaletteRowColours], row270[kPaletteRowColours];
    u16 low257[32], low270[32];  // colours 0..31 at the phase start
};
struct DivePhase {
    OpeningPhase head;
    ModelSet model;
    FadePanel fade;
    i32 points[6];
    u16 angle;
    u16 pad;
};
struct FlashPhase {
    OpeningPhase head;
    OpeningSprite sprites[4];
};
struct FinalPhase {
    OpeningPhase head;
    ModelSet model;
    FadePanel fade;
    i32 points[6];
    i32 model_y;
    i32 t, step;
    i16 segment, segment_frame;
};

struct OpeningWork {
    u32 frame;  // frames of the film
    LogoPhase logo;
    IntroPhase intro;
    NoisePhase noise;
    OpeningCounter counter;
    ApproachPhase approach;
    ModelPhase model;
    FlybyPhase flyby;
    RedPhase red;
    TitlePhase title;
    DivePhase dive;
    FlashPhase flash;
    FinalPhase final;
    u16 saved[kSavedRows][kPaletteRowColours];
};

// The phases in order: the record's place in the work area, its set-up
// state and its variant.
struct OpeningPhaseRow {
    u32 offset;
    OpeningPhaseState* setup;
    u8 variant;
};
inline constexpr u32 kOpeningPhases = 18;
extern const OpeningPhaseRow g_opening_phases[kOpeningPhases];

// Phase states.
i32 opening_logo_setup(OpeningPhase* p);
i32 opening_logo_run(OpeningPhase* p);
i32 opening_intro_setup(OpeningPhase* p);
i32 opening_intro_run(OpeningPhase* p);
i32 opening_noise_setup(OpeningPhase* p);
i32 opening_noise_run(OpeningPhase* p);
i32 opening_approach_setup(OpeningPhase* p);
i32 opening_approach_run(OpeningPhase* p);
i32 opening_model_setup(OpeningPhase* p);
i32 opening_model_run(OpeningPhase* p);
i32 opening_flyby_setup(OpeningPhase* p);
i32 opening_flyby_run(OpeningPhase* p);
i32 opening_red_setup(OpeningPhase* p);
i32 opening_red_run(OpeningPhase* p);
i32 opening_title_setup(OpeningPhase* p);
i32 opening_title_run(OpeningPhase* p);
i32 opening_dive_setup(OpeningPhase* p);
i32 opening_dive_run(OpeningPhase* p);
i32 opening_flash_setup(OpeningPhase* p);
i32 opening_flash_run(OpeningPhase* p);
i32 opening_final_setup(OpeningPhase* p);
i32 opening_final_run(OpeningPhase* p);
