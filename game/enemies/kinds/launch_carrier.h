// The launch carrier of stage 5: a large ship that crosses the world (not
// the playfield) on a straight course and plays a timed programme of weapon
// events chosen by its course index and the encroachment tier: it unfolds
// two wing pods, launches drones from them (the carrier drone), lights
// charge flames on its pods and lashes out lash beams from them. It has
// seven lockable parts and no hit shape; destroying the core destroys the
// ship, which then runs on as a wreck until it leaves the screen.
//
// The pods' lash beams keep a pointer to their pod's anchor and share the
// looping pod sound (g_loop_sound_countdown: the number of beams that keep
// it, 255 while idle): a part that dies, the core's death and the ship's
// departure end their beams' hold; the ship's end ends them outright.
//
// Spawn parameter: bits 0-3 the course index (0-10; 11-15 end the ship at
// once, unseen and uncounted, as does encroachment tier 3). No generator
// row.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/enemy_kind.h"
#include "game/play/pools/object_pool.h"

inline constexpr StageId kLaunchCarrierStage = kStage5;
inline constexpr u16 kLaunchCarrierRow = 22;
inline constexpr u32 kLaunchCarrierRecordSize = 1196;
inline constexpr u32 kLaunchCarrierWeight = 0x50000;
inline constexpr i32 kLaunchCarrierModelFile = 181;
inline constexpr i32 kLaunchCarrierModels = 13;
inline constexpr i32 kLaunchCarrierCourses = 11;
inline constexpr i32 kLaunchCarrierTiers = 3;
inline constexpr i32 kUnfoldFrames = 59;
// The looping pod sound.
inline constexpr i32 kPodSoundBank = 8, kPodSoundProgram = 4;

enum CarrierPartIndex : u8 {
    kPod0 = 0, kPod1 = 1, kWing2 = 2, kWing3 = 3, kCore = 4, kPod4 = 5, kPod5 = 6, kCarrierParts = 7,
};

// Timeline events.
enum CarrierEvent : u8 {
    kEventNone = 0,
    kEventUnfold = 1,
    kEventDrone = 2,      // from wing 2, or wing 3 for a negative parameter
    kEventFireFront = 3,  // pod 4, or pod 5
    kEventFireRear = 4,   // pod 0, or pod 1
    kEventSpare = 5,
    kEventChargeFront = 6,
    kEventChargeRear = 7,
};
// One timeline entry: the frame, the event and its parameter (a shot's
// angle in bits 0-15 and its hold frames in bits 16-27; bit 31 picks the
// right-hand part of a pair). A negative frame ends the timeline.
struct CarrierTimelineEntry {
    i16 frame;
    u8 event;
    u8 spare;
    u32 parameter;
};
static_assert(sizeof(CarrierTimelineEntry) == 8);
inline constexpr u32 kRightPart = 0x80000000u;

struct CarrierPart {
    LockTarget target;        // at the position (pods 0 and 1: the second), turned through the camera
    ObjectHandle shot;        // the part's lash beam
    ObjectHandle flame;       // its charge flame; slot -1: none
    i32 position[3];          // world
    i32 anchor[3];            // playfield: where its flame and beam sit
    i32 second[3];            // pods 0 and 1: the target's point
    u16 burst_counter;
    u16 burst_spin;
    u16 burst_frames;
    i16 flash_state;
    ShortVector offset;       // in the ship's model space
    ShortVector second_offset;
    u8 bursting;
    u8 alive;
    u8 sound_loop;            // its beam keeps the pod sound
    u8 pad[21];
};
static_assert(sizeof(CarrierPart) == 128);

struct LaunchCarrierRecord {
    EnemyRecord header;  // world; velocity x the course speed; angles -32,768, 0, the heading
    CarrierPart parts[kCarrierParts];
    Ptr32<const CarrierTimelineEntry> timeline;
    ModelInstance models[kLaunchCarrierModels];
    u32 event_flags;
    i16 draw_bias;
    i16 clock;
    i16 unfold_countdown;
    u8 tier;
    u8 unfold_step;
    u16 course;
    u8 visible[kLaunchCarrierModels];
};
static_assert(offsetof(LaunchCarrierRecord, parts) == 48 && sizeof(LaunchCarrierRecord) <= kLaunchCarrierRecordSize);

i32 launch_carrier_init(void* record);
i32 launch_carrier_run(void* record);
i32 launch_carrier_end(void* record);
i32 launch_carrier_end_next_frame(void* record);

// What launch_carrier_run does each frame, in its order: the parts' lock
// damage, the timeline's events (with the clock), the course and the
// parts' places, the wings' unfolding, the drawing (false when the ship
// left the screen, its end installed), the bursts of destroyed parts and
// the live parts' targets.
void launch_carrier_damage(LaunchCarrierRecord& c);
void launch_carrier_timeline(LaunchCarrierRecord& c);
void launch_carrier_move(LaunchCarrierRecord& c);
void launch_carrier_unfold(LaunchCarrierRecord& c);
void launch_carrier_unfold_step(LaunchCarrierRecord& c);
bool launch_carrier_draw(LaunchCarrierRecord& c);
void launch_carrier_bursts(LaunchCarrierRecord& c);
void launch_carrier_targets(LaunchCarrierRecord& c);
// The timeline's events: a lash beam from a pod, a charge flame on a pod,
// a drone from a wing (the parameter's sign picks the right-hand part).
void launch_carrier_fire(LaunchCarrierRecord& c, u32 first_pod, u32 parameter);
void launch_carrier_charge(LaunchCarrierRecord& c, u32 first_pod, u32 parameter);
void launch_carrier_launch_drone(LaunchCarrierRecord& c, u32 parameter);

// Its tail (enemy_kind.h): the end-next-frame state.
inline constexpr KindTail<LaunchCarrierRecord> kLaunchCarrierTail{.free = launch_carrier_end};

// The timeline of a tier (0-2) and course index (0-10).
const CarrierTimelineEntry* launch_carrier_timeline_of(u32 tier, u32 course);

extern const std::array<EnemyKindRows, 1> g_launch_carrier_rows;
