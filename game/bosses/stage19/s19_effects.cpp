// Stage 19's effect types of the boss fight: flash, charge, spark, pod ray
// and muzzle flash.
#include "game/bosses/stage19/s19_effects.h"

#include <algorithm>
#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/bosses/stage19/boss19.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/group_draw.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

// Runs the short-lived effects of the boss fight as small state machines: an init fills the record
// and installs a step, the step runs once a frame, and an end state gives back the library
// instance. The instances hold pointers into their records, so a step changes the picture by
// writing record fields before it draws. A charge flies to the playfield and bursts into sparks,
// and each spark fires a shot on its last frame. A ray starts a muzzle flash that reads the ray's
// start and angle, is cut short by the boss's pods and is then tested against the player. Charges
// share the counter below, which hands out their palette rows, and colours and packets come in
// twos, picked by the current packet buffer.
u8 g_s19_charge_counter = 0;

namespace {

// The stage copy's library types.
constexpr u32 kTexturedQuad = 0, kFlare = 1, kRayMesh = 2;

constexpr u32 kFlashColours[10] = {0x2A000000, 0x2A000000, 0x3A000000, 0x3A000000, 0x3A0000FF,
                                   0x3A0000FF, 0x3A00007F, 0x3A00007F, 0x3A000000, 0x3A000000};
// The colours lie in pairs, one word for each packet buffer, so the step adds the buffer bit to
// this index. The pair's low byte, 0x7F, is the 127 from which the fade is scaled.
constexpr u32 kFlashFaderPair = 6;  // the 0x3A00007F pair
constexpr u32 kQuadColour = 0x2E808080;
constexpr u32 kRayColour = 0x2E6FDFFF, kRayHitColour = 0x2EFFFFFF;
// The bytes of kRayColour from the lowest up; they must change together or the ray jumps in colour
// when it starts to fade.
constexpr u8 kRayBases[3] = {0xFF, 0xDF, 0x6F};
constexpr i32 kRayFadeFrames = 120;
// The shot frame is the last one a spark lives through, so raising it to kSparkFrames would leave
// no shots.
constexpr i32 kSparkFrames = 20, kSparkShotFrame = 19;
constexpr i32 kSparkRing = 24;
// Both count frames after arrival, so the burst comes while the charge is still drawn, two frames
// before it ends.
constexpr i32 kChargeBurst = 30, kChargeEnd = 32;
// The muzzle flash's stage data words.
constexpr i32 kMuzzleGrowth = 512, kMuzzleFrames = 25, kMuzzleFadeFrom = 2, kMuzzleSpin = 48;

// Art data: the charge's texture rows (page, CLUT from its palette row,
// UV window), its two 32-colour tables, the ray's three shape rows, the
// muzzle flash's and the sparks' windows.
TextureRect charge_entry(i32 slot) {
    // A CLUT number counts 64 to a row and x in steps of 16: 18163 is 283 * 64 + 816 / 16. It
    // therefore names the row that the charge uploads at 816, 283 + slot, and the two must agree.
    return {47, u16(18163 + 64 * slot), 160, 255, 207, 208};
}
const u16 kChargeColours[2][32] = {
    {0x0000, 0x0C63, 0x18C6, 0x2529, 0x318C, 0x3DEF, 0x4A52, 0x56B5, 0x6318, 0x6F7B, 0x7BDE,
     0x7FFF, 0x7FFF, 0x7BDE, 0x6F7B, 0x6318, 0x7E1F, 0x7DDF, 0x7D9F, 0x7D5F, 0x7D1F, 0x7CDF,
     0x6C9F, 0x5C5F, 0x4C1F, 0x3C1F, 0x2C1F, 0x1C1F, 0x0C1F, 0x0C18, 0x0C10, 0x0C08},
    {0x0000, 0x0843, 0x10A6, 0x1909, 0x216C, 0x29CF, 0x3232, 0x3A95, 0x42F8, 0x4B5B, 0x53BE,
     0x7FFF, 0x7FFF, 0x53BE, 0x4B5B, 0x42F8, 0x7FE0, 0x7BC0, 0x77A0, 0x7380, 0x6F60, 0x6B40,
     0x6720, 0x6300, 0x5EE0, 0x5AC0, 0x56A0, 0x5280, 0x4E60, 0x4A40, 0x4620, 0x4200},
};
constexpr TextureRect kRayRows[3] = {{46, 0x47B0, 0, 192, 31, 223}, {46, 0x47B0, 32, 192, 63, 223},
                                     {46, 0x47B0, 64, 192, 95, 223}};
constexpr TextureRect kMuzzleRow{46, 0x47B0, 96, 192, 127, 223};
constexpr u16 kSparkPage = 46, kSparkClut = 0x47B0;
constexpr u8 kHitSparkUv[3][2] = {{128, 192}, {152, 192}, {176, 192}};

template <class R>
R& rec(void* record) {
    return *static_cast<R*>(record);
}

// For records that hold no library instance; one that does must go through free_instance_end, or
// the instance is not released.
i32 end_now(EffectRecord& h) {
    h.state = nullptr;
    return 0;
}

void release(Ptr32<EffectInstance>& slot) { effect_instance_release(slot); }

// The stage copy's instance of a type, its work pointed at the record by
// `fill`; false (nothing kept) when there is none or its init fails.
template <class Work, class Fill>
bool start(Ptr32<EffectInstance>& slot, u32 type, Fill fill) {
    return effect_instance_start<Work>(slot, effect_instance_create_copy6(type), fill);
}

void draw(const Ptr32<EffectInstance>& slot) { effect_instance_draw(slot); }

// The end state of a record whose instance pointer sits at `Offset`.
template <u32 Offset>
i32 free_instance_end(void* record) {
    // A state function gets a bare pointer, so the instance is found by its byte offset, and one
    // function serves each record type that keeps it at the same place.
    auto& slot = *reinterpret_cast<Ptr32<EffectInstance>*>(static_cast<u8*>(record) + Offset);
    release(slot);
    return end_now(*static_cast<EffectRecord*>(record));
}
i32 ray_end(void* record) { return free_instance_end<offsetof(S19RayEffect, instance)>(record); }

// 16 colours of a 32-colour table from colour 16 - u rounded up to even.
const u16* palette_window(const u16 (&tables)[2][32], u32 step) {
    const u32 u = std::min<u32>(step & 15, 16);
    // Odd steps read the second table and even steps the first, while the start slides down: step
    // 2 reads table 0 from colour 14. The start stays between 2 and 16, so 16 colours are there to
    // read.
    return &tables[step & 1][(16 - u + 1) & ~1u];
}

// A textured quad about a screen point: corners +-c turned by the angle.
void quad_about(PacketFT4& q, const ScreenXY& at, i32 c, i32 angle) {
    Matrix turn{};
    rot_matrix_z(angle, &turn);
    // This replaces the current rotation, which is why project_world loads the eye matrix afresh
    // on each call.
    set_rotation(&turn);
    // The limit is 32767 on both sides so that the negated corner also fits in 16 bits.
    const i16 cc = i16(std::clamp(c, -32767, 32767));
    const ShortVector corners[4] = {{i16(-cc), i16(-cc), 0, 0}, {i16(-cc), cc, 0, 0}, {cc, i16(-cc), 0, 0}, {cc, cc, 0, 0}};
    // The corners run down the left side and then the right, the same order in which quad_texture
    // sets its UVs; changing one alone would twist the picture.
    PacketXY* xy[4] = {&q.xy0, &q.xy1, &q.xy2, &q.xy3};
    for (i32 k = 0; k < 4; ++k) {
        i16 r[3];
        rotate_vector_current(&corners[k], r);
        xy[k]->x = i16(at.x + r[0]);
        xy[k]->y = i16(at.y + r[1]);
    }
}

void quad_texture(PacketFT4& q, u16 page, u16 clut, u8 u, u8 v, u8 w) {
    // 128 leaves the texture's brightness unchanged.
    q.r = q.g = q.b = 128;
    q.code = 0x2E;  // textured, semi-transparent
    q.tpage = page;
    q.clut = clut;
    q.uv0 = {u, v};
    q.uv1 = {u, u8(v + w - 1)};
    q.uv2 = {u8(u + w - 1), v};
    q.uv3 = {u8(u + w - 1), u8(v + w - 1)};
}

// Projects a world point through the eye matrix: its view depth (geometry
// units), or 0 when the projection fails.
i32 project_world(const LongVector& p, ScreenXY* xy) {
    load_eye_matrix();
    // 32 world units make one geometry unit.
    const ShortVector v{i16(p.x >> 5), i16(p.y >> 5), i16(p.z >> 5), 0};
    i32 cue = 0;
    u32 flag = 0;
    project_vertex(&v, xy, &cue, &flag);
    const i32 depth = g_depth_queue.SZ3;
    // The top bit of the flag reports a projection error. A result is either 0, which callers take
    // as nothing to draw, or at least 4, so it can be divided by.
    return i32(flag) < 0 || depth < 4 ? 0 : depth;
}

// Sprite sizes are 8.8 fixed point: a corner offset comes out in 1/256
// pixel and is shifted down to whole pixels.
constexpr i32 kSizeFraction = 8;
// The ordering-table entry of a view depth, as the effect library links.
PacketTag* ot_entry(i32 depth) { return g_current_ot + std::clamp(depth / 16, 1, 4095); }

}  // namespace

const std::array<S19EffectRow, 5> g_s19_effect_rows = {{
    {kS19Flash, s19_flash_init, sizeof(S19FlashEffect)},
    {kS19Charge, s19_charge_init, sizeof(S19ChargeEffect)},
    {kS19Spark, s19_spark_init, sizeof(S19SparkEffect)},
    {kS19Ray, s19_ray_init, sizeof(S19RayEffect)},
    {kS19Muzzle, s19_muzzle_init, sizeof(S19MuzzleEffect)},
}};

i32 object_end_free_effect_instance(void* record) { return free_instance_end<sizeof(EffectRecord)>(record); }
// The shared end state looks for the instance directly behind the header. Moving the member in one
// of these records breaks the build here instead of releasing a wrong pointer.
static_assert(offsetof(S19FlashEffect, instance) == sizeof(EffectRecord) &&
              offsetof(S19ChargeEffect, instance) == sizeof(EffectRecord) &&
              offsetof(S19MuzzleEffect, instance) == sizeof(EffectRecord));

// ---- Flash ------------------------------------------------------------------------------

i32 s19_flash_init(void* record) {
    // The brightness, size and follow pointer are read here, so whoever spawns the flash must have
    // stored them before this state runs.
    S19FlashEffect& r = rec<S19FlashEffect>(record);
    for (u32 i = 0; i < 10; ++i) r.colours[i] = kFlashColours[i];
    r.flags = FX_FLAG_DEPTH_SCALE | FX_FLAG_COLORS;
    r.depth_bias = 0;
    r.growth = 0;
    r.frame = 0;
    r.shape = {0, r.brightness, 0, r.size};
    if (r.follow) r.position = *r.follow.get();
    const bool ok = start<FxGlowRingWork>(r.instance, kFlare, [&r](FxGlowRingWork& w) {
        w.kinds[0] = 5, w.kinds[1] = 7, w.kinds[2] = 7;
        w.count = 24;
        w.position = &r.position;
        w.shape = &r.shape;
        w.colors = r.colours;
        w.flags = &r.flags;
        w.depth_bias = &r.depth_bias;
    });
    if (!ok) return end_now(r.header);
    r.header.state = s19_flash_step;
    return 0;
}

i32 s19_flash_step(void* record) {
    S19FlashEffect& r = rec<S19FlashEffect>(record);
    r.brightness = i16(r.brightness - 8);
    r.growth = i16(r.growth + 24);
    // The brightness falls by 8 a frame and 0 is still drawn: a start of 64 gives eight drawn
    // frames and ends on the ninth.
    if (r.brightness < 0) {
        r.header.state = object_end_free_effect_instance;
        return 1;
    }
    const u32 b = g_packet_buffer_index & 1;
    // Scales the brightness left to 0-127: 32 of an initial 64 gives 63. An initial value of 0
    // gives 0 instead of a division by zero.
    const i32 fade = r.initial_brightness > 0 ? r.brightness * 127 / r.initial_brightness : 0;
    r.colours[kFlashFaderPair + b] = (r.colours[kFlashFaderPair + b] & ~0xFFu) | u32(fade & 0xFF);
    r.shape = {r.growth, r.brightness, 0, r.size};
    if (r.follow) r.position = *r.follow.get();
    draw(r.instance);
    ++r.frame;
    return 0;
}

// ---- Charge -------------------------------------------------------------------------------

i32 s19_charge_init(void* record) {
    S19ChargeEffect& r = rec<S19ChargeEffect>(record);
    // Eight palette rows are handed out in turn, so a ninth charge shares the row of the first.
    // The byte counter wraps at 256, a multiple of 8, which keeps the order.
    r.colour_slot = u8(g_s19_charge_counter & 7);
    ++g_s19_charge_counter;
    r.palette_entry = charge_entry(r.colour_slot);
    r.texture = &r.palette_entry;
    r.colours[0] = r.colours[1] = kQuadColour;
    r.shape = {256, 0, 144, 0};
    matrix_identity3(&r.rotation);
    r.flags = 0;
    const bool ok = start<FxPlaneRingWork>(r.instance, kTexturedQuad, [&r](FxPlaneRingWork& w) {
        w.position = reinterpret_cast<const LongVector*>(r.header.position);
        w.shape = &r.shape;
        w.colors = r.colours;
        w.texture = &r.texture;
        w.kind = 1;
        w.count = 24;
        w.rotation = &r.rotation;
        w.flags = &r.flags;
    });
    if (!ok) return end_now(r.header);
    // A random point of the playfield at height 0.
    const i32 x = (library_rand() * 240 >> 15) - 120, y = (library_rand() * 180 >> 15) - 90;
    i32 p[3];
    // The instance exists by now, so this failure has to pass through the end state that releases
    // it, unlike the one above.
    if (!screen_point_to_playfield(i16(x), i16(y), 0, g_camera_state.eye_offset_x_gu, p)) {
        r.header.state = object_end_free_effect_instance;
        return 1;
    }
    r.target = {p[0] * 32, p[1] * 32, p[2] * 32};
    r.start = {r.header.position[0], r.header.position[1], r.header.position[2]};
    // The flight time follows from the start height: z -16384 gives 32 frames. The minimum of 1
    // covers a start at or above 0 and keeps the step's division valid.
    r.duration = std::max(1, -(r.start.z / 512));
    const i32 z = r.start.z;
    // Angles carry 8 fraction bits, so the charge turns half a turn about x and a full turn about
    // y, plus a share of its height. For z -16384 that makes 2304 and 4608 angle units, the latter
    // in a random direction.
    r.angle_x_end = 524288 - z * 4;
    r.angle_y_end = (library_rand() & 1 ? -1 : 1) * (1048576 - z * 8);
    r.angle_x = r.angle_y = 0;
    const VramRect row{816, i16(283 + r.colour_slot), 16, 1};
    load_vram_rect(&row, palette_window(kChargeColours, 0), 1);
    r.arrived = 0;
    r.timer = 0;
    // No real half-count is -1, so the first frame after arrival uploads its palette.
    r.last_half = -1;
    r.header.state = s19_charge_step;
    return 0;
}

i32 s19_charge_step(void* record) {
    S19ChargeEffect& r = rec<S19ChargeEffect>(record);
    const i32 t = r.timer;
    if (!r.arrived) {
        // The cosine goes from 1.0 to -1.0 over the flight. Through mid this gives the start at t
        // 0, the midpoint halfway and the target at the end, slow at both ends and fastest
        // between.
        const i32 c = fixed_cos(t * 2048 / r.duration);
        const auto mid = [c](i32 from, i32 to) {
            const i32 m = (from + to) / 2, h = (from - to) / 2;
            return m + i32(i64(c) * h >> 12);
        };
        r.header.position[0] = mid(r.start.x, r.target.x);
        r.header.position[1] = mid(r.start.y, r.target.y);
        r.header.position[2] = mid(r.start.z, r.target.z);
        r.angle_x = mid(0, r.angle_x_end);
        r.angle_y = mid(0, r.angle_y_end);
        if (r.header.position[2] == 0 || t >= r.duration) {
            r.header.position[2] = 0;
            r.arrived = 1;
            // From here the timer counts frames since arrival, and the block below already runs on
            // this frame with 0.
            r.timer = 0;
        }
    }
    rot_matrix_xy(r.angle_x >> 8, r.angle_y >> 8, &r.rotation);
    if (r.arrived) {
        const i32 a = r.timer;
        if (a == kChargeEnd) {
            r.header.state = object_end_free_effect_instance;
            return 1;
        }
        // The palette moves on every second frame, so the row is uploaded only when the halved
        // count changes.
        if (a / 2 != r.last_half) {
            r.last_half = i16(a / 2);
            const VramRect row{816, i16(283 + r.colour_slot), 16, 1};
            load_vram_rect(&row, palette_window(kChargeColours, u32(a / 2)), 1);
        }
        if (a == kChargeBurst) {
            const LongVector at{r.header.position[0], r.header.position[1], r.header.position[2]};
            for (i32 k = 0; k < kSparkRing; ++k) {
                Matrix turn{}, m{};
                // The sparks stand about 170 units apart, and 85 shifts them by half a step.
                // Multiplying by the charge's rotation puts them in its tilted plane.
                rot_matrix_z(k * 4096 / kSparkRing + 85, &turn);
                multiply_matrix(&r.rotation, &turn, &m);
                // 328 is the shape's 256 plus half of its 144.
                const ShortVector out{144 / 2 + 256, 0, 0, 0};
                LongVector o;
                apply_matrix(&m, &out, &o);
                auto* s = reinterpret_cast<S19SparkEffect*>(spawn_effect(stage_type_id(kS19Spark)));
                // A failed spawn costs just this one spark; the rest of the ring is still made.
                if (!s) continue;
                s->header.position[0] = o.x * 32 + at.x;
                s->header.position[1] = o.y * 32 + at.y;
                s->header.position[2] = o.z * 32 + at.z;
                // The arctangent points from the spark to the centre, and half a turn makes it
                // point outwards: a spark straight out along +x gets heading 0.
                s->heading = i16((fixed_atan2(at.y - s->header.position[1], at.x - s->header.position[0]) + 2048) & 4095);
                s->size = (144 / 2) * 256;
                s->parity = u8(k & 1);
            }
            se_play(18, 11);
        }
    }
    draw(r.instance);
    ++r.timer;
    return 0;
}

// ---- Spark ---------------------------------------------------------------------------------

i32 s19_spark_init(void* record) {
    S19SparkEffect& r = rec<S19SparkEffect>(record);
    r.frame = 0;
    r.header.state = s19_spark_step;
    return 1;
}

i32 s19_spark_step(void* record) {
    S19SparkEffect& r = rec<S19SparkEffect>(record);
    const i32 f = r.frame;
    // A spark builds its own packets and holds no library instance, so it can end at once.
    if (f >= kSparkFrames) return end_now(r.header);
    const LongVector at{r.header.position[0], r.header.position[1], r.header.position[2]};
    if (f == kSparkShotFrame) {
        // Sixteen to an angle unit makes 4096 units fill 16 bits, so the subtraction wraps
        // correctly: heading 0 becomes 0x8000, half a turn away.
        const AnglePair pair{u16((r.heading - 2048) * 16), 0};
        spawn_shot(r.parity ? 0 : 4, &at, 10, &pair, 3, 0, 0x40000000);
    }
    ScreenXY xy{};
    if (const i32 d = project_world(at, &xy)) {
        PacketFT4& q = r.quads[g_packet_buffer_index & 1];
        // Size 18432 at depth 1024 gives 18432 * 88 / 256 = 6336, which is 24 pixels from the
        // centre to a side.
        const i32 c = (r.size * 88 / std::max(1, d / 4)) >> kSizeFraction;
        // The UV window moves by 24 texels every second frame from frame 6.
        const u8 u = u8(f < 6 ? 0 : 24 * ((f - 6) / 2 + 1));
        quad_texture(q, kSparkPage, kSparkClut, u8(u % 240), 224, 24);
        quad_about(q, xy, c, r.heading);
        ot_add_packet(ot_entry(d), &q);
    }
    ++r.frame;
    return 0;
}

// ---- Ray ------------------------------------------------------------------------------------

i32 s19_ray_init(void* record) {
    S19RayEffect& r = rec<S19RayEffect>(record);
    for (i32 i = 0; i < 3; ++i) r.textures[i] = &kRayRows[i];
    r.colours[0] = r.colours[1] = kRayColour;
    r.flags = FX_FLAG_COLORS;
    r.span = {0x2000, 0, 63};
    const bool ok = start<FxBeamWork>(r.instance, kRayMesh, [&r](FxBeamWork& w) {
        w.count = 64;
        w.ends = &r.ends;
        w.span = &r.span;
        w.colors = r.colours;
        w.textures = r.textures;
        w.flags = &r.flags;
    });
    if (!ok) {
        // The one notice the owner gets that no ray came up; it must be written before the record
        // ends.
        if (r.link.done) *r.link.done.get() = 1;
        return end_now(r.link.header);
    }
    r.angle = 0;
    if (auto* m = reinterpret_cast<S19MuzzleEffect*>(spawn_effect(stage_type_id(kS19Muzzle)))) {
        // These point into the ray's record. The flash draws for 26 frames, while a ray fades for
        // over 120 even when stopped at once, so the ray outlasts it; a much shorter fade would
        // break that.
        m->follow = &r.ends.start;
        m->ray_angle = &r.angle;
    }
    r.fading = 0;
    r.frame = r.fade = 0;
    r.link.header.state = s19_ray_step;
    return 0;
}

i32 s19_ray_step(void* record) {
    S19RayEffect& r = rec<S19RayEffect>(record);
    // Fading latches: clearing the stop flag later does not bring the ray back.
    if (r.link.stop) r.fading = 1;
    if (r.fading && r.fade > kRayFadeFrames) {
        r.link.header.state = ray_end;
        return 1;
    }
    const LongVector& p = *r.link.position.get();
    const i32 pod_angle = *r.link.angle.get();
    const i32 a = (pod_angle >> 8) + r.link.offset;
    r.angle = u32(r.link.offset * 256 + pod_angle);
    const i32 c = fixed_cos(a), s = fixed_sin(a);
    // The start lies up to 1536 units out from the given position and the end up to 131072, both
    // in multiples of 256.
    r.ends.start = {p.x + ((c * 6 >> 4) & ~255), p.y + ((s * 6 >> 4) & ~255), p.z};
    r.ends.end = {p.x + ((c * 512) >> 12) * 256, p.y + ((s * 512) >> 12) * 256, p.z};
    if (!r.fading) {
        // The order matters: the pods shorten the ray first, so the player is tested only against
        // what is left and can shelter behind a pod. A fading ray does neither test and is drawn
        // at full length.
        s19_ray_block(&r);
        segment_hits_player(&r.ends.start, &r.ends.end);
        boss19_loop_sound_request(1);
    } else {
        const u32 b = g_packet_buffer_index & 1;
        u32 colour = r.colours[b] & 0xFF000000u;
        for (i32 k = 0; k < 3; ++k) {
            const i32 base = kRayBases[k];  // r, g, b from the low byte
            // Each channel falls along a cosine: red starts at 254, is 127 at fade 60 and reaches
            // 0 at 120.
            const i32 v = base / 2 + (fixed_cos(r.fade * 2048 / kRayFadeFrames) * (base / 2) >> 12);
            colour |= u32(std::clamp(v, 0, 255)) << (8 * k);
        }
        r.colours[b] = colour;
    }
    draw(r.instance);
    ++r.frame;
    if (r.fading) ++r.fade;
    return 0;
}

// Clips the segment from a to b against a turned box, in x and y only. It returns 0 on a miss and
// leaves entry and exit as they were; on a hit an end inside the box is itself the entry or exit
// point.
i32 path_segment_step(PathSegmentContext* context) {
    const SatelliteBox& box = *context->box;
    // Both ends into the box's frame (its rotation about z and offset).
    const auto to_box = [&box](const LongVector& w, i64* x, i64* y) {
        const i64 dx = i64(w.x) + box.back.t[0], dy = i64(w.y) + box.back.t[1];
        *x = (i64(box.back.m[0][0]) * dx + i64(box.back.m[0][1]) * dy) >> 12;
        *y = (i64(box.back.m[1][0]) * dx + i64(box.back.m[1][1]) * dy) >> 12;
    };
    i64 ax, ay, bx, by;
    to_box(context->a, &ax, &ay);
    to_box(context->b, &bx, &by);
    const i64 x0 = box.x0, x1 = box.x1, y0 = box.y0, y1 = box.y1;
    // Liang-Barsky, t in 1/2^30 of the segment; the points rounded.
    constexpr i32 kBits = 30;
    i64 t0 = 0, t1 = i64(1) << kBits;
    const i64 dx = bx - ax, dy = by - ay;
    const i64 p[4] = {-dx, dx, -dy, dy};
    const i64 q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (i32 i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            // The segment runs parallel to this side: outside it there can be no hit, inside it
            // the side sets no limit.
            if (q[i] < 0) return 0;
            continue;
        }
        const i64 t = q[i] * (i64(1) << kBits) / p[i];
        // A negative p means the segment is coming in through this side, a positive one that it is
        // leaving. For x from 0 to 1000 and a box from 250 to 750, t0 becomes a quarter and t1
        // three quarters.
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return 0;
    }
    const LongVector& a = context->a;
    const LongVector& b = context->b;
    const auto along = [](i32 from, i32 to, i64 t) {
        // Works on the original ends, so z is carried along though the clipping ignores it. The
        // added half rounds to the nearest unit.
        return i32(from + (((i64(to) - from) * t + (i64(1) << (kBits - 1))) >> kBits));
    };
    const auto at = [&](i64 t) { return LongVector{along(a.x, b.x, t), along(a.y, b.y, t), along(a.z, b.z, t)}; };
    context->entry = at(t0);
    context->exit = at(t1);
    return 1;
}

void s19_ray_block(S19RayEffect* ray) {
    S19RayEffect& r = *ray;
    const u32 b = g_packet_buffer_index & 1;
    const LongVector origin = r.ends.start;
    const auto dist = [&origin](const LongVector& v) {
        const i64 dx = i64(v.x) - origin.x, dy = i64(v.y) - origin.y, dz = i64(v.z) - origin.z;
        return dx * dx + dy * dy + dz * dz;
    };
    SatelliteSlot* blocker = nullptr;
    for (i32 n = 0; n < kBoss19Pods; ++n) {
        SatelliteSlot* pod = boss19_pod_record(n);
        if (!pod || !pod->active || !pod->unit) continue;
        auto* unit = reinterpret_cast<SatelliteUnitRecord*>(pod->unit.get());
        // The context takes the end as already shortened, so later pods are tested against the
        // remaining ray and the nearest one wins whatever their order.
        PathSegmentContext context{&unit->box_out, r.ends.start, r.ends.end, {}, {}};
        if (!path_segment_step(&context)) continue;
        for (const LongVector& v : {context.entry, context.exit}) {
            // Squared distances are enough for a comparison; they need 64 bits, as 131072 squared
            // is already past 32.
            if (dist(v) < dist(r.ends.end)) {
                r.ends.end = v;
                blocker = pod;
            }
        }
    }
    r.hit = blocker ? 1 : 0;
    // Written on each unfaded frame, so the ray returns to its plain colour as soon as the path is
    // clear.
    r.colours[b] = blocker ? kRayHitColour : kRayColour;
    if (!blocker) return;
    blocker->shake = 1;
    boss19_loop_sound_request(2);
    ScreenXY xy{};
    if (const i32 d = project_world(r.ends.end, &xy)) {
        PacketFT4& q = r.spark[b];
        const u8* uv = kHitSparkUv[r.frame % 3];
        quad_texture(q, kSparkPage, kSparkClut, uv[0], uv[1], 24);
        quad_about(q, xy, (16384 * 176 / d) >> kSizeFraction, i32(r.angle >> 8));
        ot_add_packet(ot_entry(d), &q);
    }
    vibration_request(104, 1);
}

// ---- Muzzle flash ---------------------------------------------------------------------------

i32 s19_muzzle_init(void* record) {
    S19MuzzleEffect& r = rec<S19MuzzleEffect>(record);
    // The instance is given the address of this field, so the texture row is reached through the
    // record.
    r.texture = &kMuzzleRow;
    r.colours[0] = r.colours[1] = kQuadColour;
    r.flags = FX_FLAG_COLORS;
    matrix_identity3(&r.rotation);
    r.size = 1;
    r.growth = kMuzzleGrowth;
    r.angle = 0;
    r.shape = {0, 0, i16(r.size), 0};
    if (r.follow) r.position = *r.follow.get();
    const bool ok = start<FxPlaneRingWork>(r.instance, kTexturedQuad, [&r](FxPlaneRingWork& w) {
        w.position = &r.position;
        w.shape = &r.shape;
        w.colors = r.colours;
        w.texture = &r.texture;
        w.kind = 1;
        w.count = 12;
        w.rotation = &r.rotation;
        w.flags = &r.flags;
    });
    if (!ok) return end_now(r.header);
    r.frame = 0;
    r.header.state = s19_muzzle_step;
    return 0;
}

i32 s19_muzzle_step(void* record) {
    S19MuzzleEffect& r = rec<S19MuzzleEffect>(record);
    const i32 f = r.frame;
    // Frames 0 to 25 are drawn, 26 in all.
    if (f > kMuzzleFrames) {
        r.header.state = object_end_free_effect_instance;
        return 1;
    }
    r.angle += kMuzzleSpin;
    // The growth has 8 fraction bits, so 512 adds 2 a frame: the size is 3 on the first drawn
    // frame and 53 on the last.
    r.size += r.growth >> 8;
    r.shape = {0, 0, i16(std::min(r.size, 32767)), 0};
    // -1024 is a quarter turn about y. Without a ray angle the flash is aimed at angle 0.
    rot_matrix_zy(i32(r.ray_angle ? *r.ray_angle.get() : 0) >> 8, -1024, &r.rotation);
    rotate_matrix_z(r.angle, &r.rotation);
    if (f >= kMuzzleFadeFrom) {
        // 23 is the distance from kMuzzleFadeFrom to kMuzzleFrames and must follow them. Frame 2
        // gives 128, the level of kQuadColour, so the fade begins without a jump, and frame 25
        // gives 0.
        const u32 v = u32((kMuzzleFrames - f) * 128 / 23) & 0xFF;
        r.colours[g_packet_buffer_index & 1] = (kQuadColour & 0xFF000000u) | v | v << 8 | v << 16;
    }
    if (r.follow) r.position = *r.follow.get();
    draw(r.instance);
    ++r.frame;
    return 0;
}
