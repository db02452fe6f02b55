// The sprite screen of the stage-19 ending (mode 2), after the credits:
// 2,580 frames of table A's picture sprites over a letterboxed 3D backdrop.
// First a starfield under a held camera (task 20), then an arc of six
// models that the camera flies past on a looping spline, then three passes
// of the stage-10 scene's camera path while its script's objects run as
// task 15. The music fades out over the last 120 frames.
//
// A frame counter t runs from 0 to 2,580; each frame the events of t come
// first, then the letterbox, the sprites, the fade panels, the model arc,
// the camera-path player and the camera hold are stepped in a fixed order.
#pragma once
#include "game/frontend/presentation/ending_kit.h"
#include "game/play/motion/motion.h"
#include "game/render/model.h"
#include "host/types.h"

// What the screen needs of the stage code above it (the top floor fills it
// in): the stage-10 scene's set-up, which starts its objects as task 15;
// its three camera tracks (path, eye, third) by slot; and the ending's pair
// of saved colour-table sets.
struct SpriteScreenHooks {
    void (*scene_start)();
    const SplineTrack* (*scene_track)(u32 slot);
    void (*clut_store)(i32 set);
    void (*clut_restore)();
};
extern SpriteScreenHooks g_sprite_screen_hooks;

inline constexpr i32 kSpriteScreenFrames = 2580;
inline constexpr i32 kSpriteScreenMusicFade = 2460;
inline constexpr i32 kSpriteScreenSprites = 18;

// The backdrop (rows 40 and 41): a 320 x 240 8-bit picture with its 256
// colours at palette row 308 (kEndingClutBackdrop), compressed in the
// ending's file, decoded over the credits' loaded picture.

// ---- The starfield (task 20) --------------------------------------------------------

inline constexpr i32 kStarDots = 512;
inline constexpr i32 kStarGroups = 7;
inline constexpr i32 kStarSpacing = 16384;
inline constexpr i32 kStarBox = 8 * kStarSpacing;  // 131,072: the field repeats around the camera
inline constexpr i32 kStarNear = 175;
inline constexpr i32 kStarOtEntry = 2;

struct StarfieldParameters {
    u32 colours[2];  // 0xBBGGRR
    i16 spread[3];
    i16 offset[3];
};
extern const StarfieldParameters g_starfield_parameters;

// The copies the running field reads, and its appear flag: set, dots that
// wrap round the far boundary show at once; clear, they stay hidden.
extern StarfieldParameters g_starfield;
extern u8 g_starfield_appear;

void starfield_start(const StarfieldParameters* parameters);
void starfield_start_flagged(const StarfieldParameters* parameters);
void starfield_appear();
void starfield_task(void* params, u32 arg);
// A dot at a field position (relative to the camera, any range) wrapped
// into -65,536 .. 65,535 on each axis.
i32 starfield_wrap(i32 v);

// ---- The camera hold -----------------------------------------------------------------

struct CameraHold {
    i16 counter;  // frames since the set-up
    i16 held;     // frames held
    u8 state;     // 0 off, 1 on, 2 on with the appear flag set again
    u8 pad[3];
};

inline constexpr u16 kHoldAngles[3] = {704, 0, 0};
inline constexpr u16 kHoldEyePitch = 448;

void camera_hold_init(CameraHold* hold);
void camera_hold_on(CameraHold* hold);
// Kills task 20 (the starfield) and turns the hold off.
void camera_hold_off(CameraHold* hold);
void camera_hold_step(CameraHold* hold);

// ---- The model arc -----------------------------------------------------------------------

inline constexpr i32 kArcObjects = 6;
inline constexpr i32 kArcStartParameter = 6144;
inline constexpr i32 kArcParameterStep = 17;
inline constexpr i32 kArcFrames = 361;
inline constexpr i32 kArcAngle = 11264;

struct ArcObject {
    u8 state;  // 0 ended, 1 to be built, 2 running
    u8 pad;
    i16 index;
    i32 position[3];
    i32 velocity[3];
    i32 angles[3];  // 65,536 a turn
    ModelInstance model;
};

struct ModelArc {
    ArcObject objects[kArcObjects];
    u8 state;  // 0 off, 1 running, 2 and 3 closing
    u8 pad;
    i16 counter;
    i32 parameter;  // along the spline, 4,096 a segment
    i32 points[6];  // the camera point, then the look-at point
    FadePanel fade;
};

void model_arc_init(ModelArc* arc);
void model_arc_start(ModelArc* arc);
void model_arc_step(ModelArc* arc);
// Frees the instances at once (the arc's work is going away).
void model_arc_free(ModelArc* arc);

// ---- The camera-path player ------------------------------------------------------------

inline constexpr u16 kPathNoFade = 65535;

struct CameraPathPlayer {
    u8 state;  // 0 off, 1 starting, 2 running
    u8 pad;
    i16 frames_left;
    i16 fade_in;
    u16 fade_out;  // kPathNoFade: none
    FadePanel fade;
};

// The scene's path-running word: 1 while a camera path plays.
extern u8 g_ending_path_running;

void camera_path_init(CameraPathPlayer* player);
// Values below 1 mean no fade.
void ending_camera_path_start(CameraPathPlayer* player, i32 frames, i32 fade_in, i32 fade_out);
void camera_path_step(CameraPathPlayer* player);

// ---- The screen ----------------------------------------------------------------------------

struct SpriteScreenWork {
    Letterbox letterbox;
    EndingSprite sprites[kSpriteScreenSprites];
    FadePanel fades[2];
    ModelArc arc;
    CameraHold hold;
    CameraPathPlayer path;
    i32 t;
};

// The table-A rows of the sprites, in the work's order.
extern const u8 g_sprite_screen_rows[kSpriteScreenSprites];

void ending_sprite_screen();
