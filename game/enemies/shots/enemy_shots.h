// The eleven global enemy shot types (shot ids 0-10) and the operations
// they share. Enemies and bosses fire them with spawn_shot / spawn_shot_ex
// (game/play/pools/shots.h).
//
// Each follows the contract of every shot type (shot_type.h: its entry,
// cancel mode, spawn parameter), and beyond it:
// - the start sound is a firing sound of bank 1, and the entry returns 1,
//   so the shot moves in the frame it was fired;
// - every shot tests itself against the player each frame: any nonzero
//   result is counted for the special attack (special_tally_add) and ends
//   the shot unless stated otherwise (bits 4-5 are the special attack's
//   blast, bit 2 + n player n's body);
// - leaving the screen window ends a shot silently; the cancel states
//   spawn explosion effects or break the shot along its trail;
// - shots the player can destroy give score and lower the encroachment
//   target: the destructible bullet and the spread shell 10 points and 655,
//   the missiles and the mine 50 points and 819; lockable shots release
//   their locks before they end, model shots free their model and ribbon.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/anim_sprite.h"
#include "game/draw2d/ribbon.h"
#include "game/draw2d/trail.h"
#include "game/enemies/shots/shot_type.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/render/model.h"
#include "host/ptr32.h"
#include "host/types.h"

// ---- Shared operations -------------------------------------------------------

// Off screen: the centre of the quad's corners lies beyond the window by
// more than the first corner's distance from it.
i32 shot_off_screen(const PacketFT4* quad);
void vec_from_short3(LongVector* out, const i16 v[3]);
// A smoke puff (scale 3,072, depth bias the extra word) and sound 50; ends
// the shot.
i32 shot_explode_small(void* shot);
// A shot burst (effect 22, silent, scale 4,096, depth bias -16); ends it.
i32 shot_explode_large(void* shot);
// shot_explode_small at scale 4,096 (the spread shell's end).
i32 shot_explode_puff(void* shot);

// ---- Records -----------------------------------------------------------------

struct SpinningBulletShot {  // 0
    ShotRecord shot;
    AnimSprite sprite;
    u16 counter;
    u16 grace;
};
static_assert(sizeof(SpinningBulletShot) == 156);

struct DepthBulletShot {  // 1
    ShotRecord shot;
    AnimSprite sprite;
    u16 counter;
    u16 perspective;  // 4,096 = full size
};

// The stretching beam keeps its length in the extension's extra2 word and
// its grace frames in the aim-kind word.
struct StretchingBeamShot {  // 2
    ShotRecordEx ex;
    AnimSprite sprite;
    ShortVector corners[4];
    u16 growth;
    i16 extension;
    u16 widening;      // 0..12
    u8 anchored;
    u8 phase;          // kBeamGrowing, kBeamWidening, kBeamFree
};
inline constexpr u8 kBeamFree = 0, kBeamGrowing = 1, kBeamWidening = 2;

inline constexpr i32 kHomingTrailSegments = 10;  // 11 points
// The homing trail shot keeps its homing time in extra2 and its player
// selector in the aim-kind word.
struct HomingTrailShot {  // 3
    ShotRecordEx ex;
    Trail trail;
    ShortVector points[kHomingTrailSegments + 1];
    PacketFT4 quads[2 * kHomingTrailSegments];
    AnimSprite heads[3];
    Ptr32<PlayerRecord> target;
    u16 turn_limit;
    u16 heading;       // 4,096 per turn
    u16 sprite_frame;
    u16 counter;
    u8 interval;
    u8 phase;
    u8 pad[2];
};

struct DestructibleBulletShot {  // 4
    ShotRecord shot;
    AnimSprite sprite;
    CollisionShape box;
    u16 counter;
    u16 pad;
};

struct MissileBody {
    ModelInstance model;
    Matrix matrix;
    CollisionShape box;
    LockTarget target;
    i16 flash;         // model_parts_flash state
    u16 counter;
    u16 final_speed;
};
struct MissileShot {  // 5
    ShotRecord shot;
    MissileBody body;
    u8 slow_frames;
    u8 accelerating;
    u8 turn_flag;
    u8 pad;
};

struct HomingMissileShot {  // 6
    ShotRecord shot;
    MissileBody body;
    Ptr32<PlayerRecord> target_player;
    Ptr32<Ribbon> ribbon;  // none in stage id 5
    AnimSprite glow;
    u16 turn_rate;
    u16 heading;       // 4,096 per turn
    u8 selector;
    u8 phase;
    u8 pad[2];
};

inline constexpr i32 kAccelTrailSegments = 8;  // 9 points
struct AcceleratingTrailShot {  // 7
    ShotRecord shot;
    Trail trail;
    ShortVector points[kAccelTrailSegments + 1];
    PacketFT4 quads[2 * kAccelTrailSegments];
    u16 acceleration;
    u16 counter;       // 0..7
    u16 mode;
    u16 pad;
};

struct MineShot {  // 8
    ShotRecord shot;
    AnimSprite sprite;
    CollisionShape box;
    LockTarget target;
    u16 counter;
    u16 mask;          // bit 0 proximity, bit 1 height, bit 2 timer, 8 and up: a kill bursts too
    u16 timer;
    i16 trigger_height;
};

struct BurstShot {  // 9
    ShotRecord shot;
    AnimSprite core;
    AnimSprite rings[3];
    CollisionShape sphere;
    u16 counter;
    u16 peak;
    u16 radius;
    u16 phase;
    u16 ping_pong[2];
};

struct SpreadShellShot {  // 10
    ShotRecord shot;
    AnimSprite sprite;
    CollisionShape box;
    u16 counter;
    u16 step;          // angle step, 65,536 per turn
    u8 count;
    u8 fuse;
    u16 pad;
};

// ---- Entry states --------------------------------------------------------------

i32 shot_spinning_bullet_init(void* shot);
i32 shot_depth_bullet_init(void* shot);
i32 shot_stretching_beam_init(void* shot);
i32 shot_homing_trail_init(void* shot);
i32 shot_destructible_bullet_init(void* shot);
i32 shot_missile_init(void* shot);
i32 shot_homing_missile_init(void* shot);
i32 shot_accelerating_trail_init(void* shot);
i32 shot_mine_init(void* shot);
i32 shot_burst_init(void* shot);
i32 shot_spread_shell_init(void* shot);

// The resource file and entry of the missiles' model.
inline constexpr i32 kMissileModelFile = 21;
inline constexpr i32 kMissileModelEntry = 2;
