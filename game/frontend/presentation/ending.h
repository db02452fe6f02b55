// The ending presentation (task 19): one of three endings by the task's
// argument, the mode. Modes 1 and 2 play the credits (variant 1 or 2) and
// then the slideshow (mode 1) or the sprite screen (mode 2); mode 0 plays
// the white palette row, the camera sequence, the epilogue and the two
// final pictures. When the screens have returned the task sets
// g_presentation_done and waits to be killed; ending_start ends it early on
// a button once g_presentation_skip_enable is set.
//
// Each screen allocates its own work area, returns at once when it gets
// none, and frees it when it ends by itself; while it runs it names the area
// (ending_screen_begin) so that a skip frees it too.
//
// The credits: a frame counter t from -180 (variant 1) or -120 (variant 2)
// to 3,825 or 2,895, its first value run twice (the music starts in that
// first frame): 4,006 or 3,016 frames. Over it the staff roll scrolls, four
// picture pairs show with a story passage each, a letterbox closes in and
// opens again for the debris field, and the fade panel fades in and out.
// The slideshow: three pictures over 1,300 frames.
#pragma once
#include <cstdint>
#include "game/draw2d/text_window.h"
#include "game/frontend/presentation/ending_kit.h"
#include "game/frontend/presentation/staff_roll.h"
#include "game/render/model.h"
#include "host/types.h"

// ---- Story windows -------------------------------------------------------------------

inline constexpr i32 kStoryPassages = 4;
inline constexpr u8 kStoryIdle = 0, kStoryTyping = 1, kStoryClosing = 2;
inline constexpr i32 kStoryCloseDelay = 30;

struct StoryWindow {
    TextWindow window;
    u8 index;  // 0 .. 3
    u8 state;  // 0 idle, 1 typing, 2 closing, 3 and 4 closing steps
    u8 pad[2];
};

// The passages: upper-case lines separated by line feeds, colour bytes 1
// (normal), 2 (years and numbers) and 3 (the hostile system's name).
extern const char* const g_story_passages[kStoryPassages];
extern const TextWindowRect g_story_rects[kStoryPassages];

// The glyph slots of a passage (bytes other than blanks, line feeds and
// colour bytes, the closing zero included) and its lines.
i32 story_glyph_slots(const char* text);
i32 story_lines(const char* text);
void story_window_select(StoryWindow* window, i32 index);
void story_window_open(StoryWindow* window);
void story_window_step(StoryWindow* window);
void story_window_close(StoryWindow* window);
// Frees the glyphs of a window still open (a skip).
void story_window_release(StoryWindow* window);

// ---- The debris field ---------------------------------------------------------------

// 33 fragments of the five fragment models orbiting a camera at the origin
// whose look swings round while the credits end; their numbers come from a
// private copy of the opening's xorshift generator, seeded 3,536,660.
inline constexpr i32 kDebrisObjects = 33;
inline constexpr i32 kDebrisModels = 5;
inline constexpr u32 kDebrisSeed = 3536660;

struct DebrisObject {
    u8 state;  // 0 ended, 1 running, 2 released (frees its model next run)
    u8 pad;
    i16 index;
    i32 position[3];
    i32 velocity[3];
    i32 angles[3];  // 65,536 a turn
    i32 spins[3];
    ModelInstance model;
};

struct DebrisField {
    DebrisObject objects[kDebrisObjects];
    i32 frame;     // from the start
    i32 angle[2];  // the camera's look, 65,536 a turn with 16 more fraction bits
    i32 speed[2];
    u32 seed;
    u8 active;
    u8 pad[3];
};

// The generator: a zero state becomes 5,406,720; x ^= x << 17, x ^= x >> 15
// (arithmetic); the low 15 bits.
i32 debris_random(u32* state);
void debris_init(DebrisField* field);
// Builds the fragments and starts the look's swing.
void debris_start(DebrisField* field);
void debris_step(DebrisField* field);
// The fragments free their models on their next run, then end.
void debris_release(DebrisField* field);
// Frees every model at once (the field's work is going away).
void debris_free(DebrisField* field);
void debris_object_init(DebrisObject* object, i32 index, u32* seed);
void debris_object_run(DebrisObject* object);
// Draws a model lit at a world position (world units) turned by three
// angles (65,536 a turn), as the debris and the sprite screen's arc do.
void ending_object_draw(const i32 angles[3], const i32 position[3], ModelInstance* model);

// ---- The credits -----------------------------------------------------------------------

inline constexpr i32 kCreditsSprites = 11;
// A time the credits' frame counter never reaches (it runs from -180 or
// -120): an event that does not happen in a variant.
inline constexpr i32 kCreditsNever = INT32_MIN;

struct CreditsTimes {
    i32 start;
    i32 track;
    i32 roll_frames;
    i32 letterbox;
    i32 closes[4];  // the passages close
    i32 opens[4];   // the pairs show and the passages open (the first at 0)
    i32 single;
    i32 picture;    // the 8-bit picture and its palette load
    i32 open_full;  // the letterbox opens, the debris field starts
    i32 closing;    // kCreditsNever: no closing pair
    i32 release;
    i32 release_fade;
    i32 end;
    u8 rows[kCreditsSprites];  // pairs 1-3, the single, pair 4, the closing pair
};
extern const CreditsTimes g_credits_times[2];  // variants 1 and 2

struct CreditsWork {
    StaffRoll roll;
    Letterbox letterbox;
    EndingSprite sprites[kCreditsSprites];
    FadePanel fade;
    DebrisField debris;
    StoryWindow windows[kStoryPassages];
    i32 t;
    u8 variant;
    u8 pad[3];
};

// The frames the credits of a variant take (4,006 or 3,016).
i32 credits_length(i32 variant);
void ending_credits(i32 variant);

// ---- The slideshow ---------------------------------------------------------------------

inline constexpr i32 kSlides = 3;
inline constexpr i32 kSlideshowFrames = 1300;

struct SlideshowWork {
    EndingSprite sprites[kSlides];
    FadePanel fade;
    i32 slide;
    i32 frame;
};
void ending_slideshow();

// ---- The ending's file ------------------------------------------------------------------

// The kept words of end2/end2.bin begin with an offset table (word offsets
// from the table): the five fragment models of the debris field, the
// credits' 8-bit picture (a console image, stored plainly), its palette and
// the slideshow's three pictures (compressed console images).
inline constexpr i32 kEndingFile = 32;
enum EndingFileEntry : u32 {
    kEndingFragmentModels = 0,
    kEndingCreditsPicture = 5,
    kEndingCreditsPalette = 6,
    kEndingSlides = 7,
    kEndingArcModel = 10,
    kEndingBackdrop = 11,
    kEndingFileEntries = 12,
};
// The address of entry n with the bytes left from there to the end of the
// file; null when the file is not loaded, the entry is 0 or out of the file.
const u32* ending_file_entry(u32 n, u32* bytes_left);
// The model at entry n; null as above.
ModelData* ending_file_model(u32 n);

// ---- The task and the screens of the other modes ------------------------------------------

void ending_presentation_task(void* params, u32 mode);
void ending_sprite_screen();
void ending_white_palette();
void ending_camera_sequence();
void ending_epilogue();
void ending_final_pictures();
