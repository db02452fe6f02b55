/*
 * Runs a craft and its attachments as linked enemy objects, each driven by a state function that
 * installs the next one. The starter spawns the carrier, whose init spawns pods, payload and
 * turrets and keeps handles to them. In flight the carrier evaluates its spline at the stage
 * clock, builds one matrix and writes it, offset where needed, into those children. Control comes
 * back through one byte: a killed pod sets the carrier's pod_destroyed, and the carrier, the other
 * pod and the starter react to it. Matrix translations count 32 world units each, hence the many x
 * 32 and >> 5.
 */
#include "game/enemies/sections/stage4_carrier.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/enemies/kinds/payload_gunship.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/section_burst.h"
#include "game/enemies/kit/section_tracks.h"
#include "game/enemies/sections/salvo_turret.h"
#include "game/enemies/sections/stage4_ground_targets.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

// Both record types end through stage4_carrier_end, and the freeing state it installs gets only an
// untyped record. So each must keep its single instance directly after the header.
static_assert(ends_through<ModelsAfterHeader<1>>(offsetof(Stage4CarrierRecord, model)) &&
                  ends_through<ModelsAfterHeader<1>>(offsetof(Stage4CarrierPodRecord, model)),
              "object_end_free_model frees the carrier's and the pods' instance");

namespace {

// The body table: the carrier (variant 0) and its pods (1 left, 2 right).
constexpr i16 kBodyModels[3] = {12768, 13208, 13834};
// The pods' offsets are added to the carrier's finished matrix, which already holds the carrier's
// own 1920. With no rotation the left pod therefore sits at y 1920 + 640 = 2560 from the track
// point.
constexpr i32 kBodyOffsets[3][3] = {{0, 1920, 0}, {-1360, 640, 0}, {1360, 640, 0}};

// A row is a position in matrix units, three angles of 4096 a turn, and a frame on the stage
// clock. From key 3180 to key 4080 x and y stay fixed, the last angle runs from -1024 to 4096, a
// turn and a quarter, and z ends at 15068, which is 482,176 world units.
constexpr SectionKey kTrackKeys[] = {
    {4408, 74816, 3000, 0, 0, -1024, 0},     {4408, 74699, 3000, 0, 0, -1024, 2940},
    {4408, 77888, 3000, 0, 0, -1024, 3060},  {4408, 77888, 3000, 0, 0, -1024, 3180},
    {4408, 77888, 2880, 0, 0, -365, 3300},   {4408, 77888, 3000, 0, 0, 0, 3360},
    {4408, 77888, 3872, 0, 0, 281, 3420},    {4408, 77888, 9159, 0, 0, 2048, 3720},
    {4408, 77888, 14400, 0, 0, 3836, 4020},  {4408, 77888, 15068, 0, 0, 4096, 4080},
};
constexpr auto kTrackBytes = section_key_bytes(kTrackKeys);
// The 4080 has to agree with the last key's frame: both end_frame fields are taken from the track,
// and the approach hands over to the hold at that clock.
const SplineTrack kTrack = section_track(kTrackBytes, 4080);

// Offsets from the carrier's matrix, turned with it before they are added, so the attachments
// follow every roll of the hull.
constexpr i32 kHanging[3] = {0, -320, 320};
// Indexed like the turret handles. A single pair stands at y -900; two pairs stand 300 to either
// side of that, with both left mounts first, so handles 0 and 1 change sides between the two
// layouts.
constexpr i32 kMounts1[2][3] = {{-1320, -900, 80}, {1320, -900, 80}};
constexpr i32 kMounts2[4][3] = {{-1320, -600, 80}, {-1320, -1200, 80}, {1320, -600, 80}, {1320, -1200, 80}};
constexpr i32 kMaxPairs = 2;

constexpr u32 kSmokeRamp[8] = {
    debris_rgb(0x38, 0x38, 0x40), debris_rgb(0x40, 0x40, 0x48), debris_rgb(0x48, 0x48, 0x50), debris_rgb(0x50, 0x50, 0x58),
    debris_rgb(0x58, 0x58, 0x68), debris_rgb(0x60, 0x60, 0x70), debris_rgb(0x68, 0x68, 0x78), debris_rgb(0x80, 0x80, 0x90)};

// Burst rows: x, y, z, scale base, radius.
struct CrashRow {
    i16 x, y, z, base, radius;
};
// The burst code picks a row with % 9 here and % 15 for the pods, written as plain numbers, so a
// row added or removed needs that divisor changed too.
constexpr CrashRow kCrashRows[9] = {
    {0, 0, 440, 6144, 512},      {-858, 1196, 440, 6144, 512}, {858, 1196, 440, 6144, 512},
    {-858, -1664, 440, 6144, 512}, {858, -1664, 440, 6144, 512}, {-858, 0, 440, 6144, 512},
    {858, 0, 440, 6144, 512},    {0, 1196, 440, 6144, 512},    {0, -1664, 440, 6144, 512},
};
constexpr CrashRow kPodRows[15] = {
    {0, 0, 440, 6144, 0},          {-145, 524, 440, 6144, 256},   {145, 524, 440, 6144, 256},
    {-145, -746, 440, 6144, 256},  {145, -746, 440, 6144, 256},   {-145, -1491, 220, 6144, 256},
    {145, -1491, 220, 6144, 256},  {-145, -2238, 440, 6144, 256}, {145, -2238, 440, 6144, 256},
    {0, 268, 440, 6144, 256},      {-145, -2470, 220, 6144, 256}, {145, -2470, 220, 6144, 256},
    {0, -1119, 440, 6144, 256},    {0, -1864, 220, 6144, 256},    {0, -2611, 440, 6144, 256},
};

constexpr u32 kExplosion = 21, kExplosionQuiet = 0x80000015, kDust = 0x1001C;
// Carrier and pods count the crash separately but share this length, so their explosions run over
// about the same span.
constexpr i32 kCrashFrames = 180, kTurretCrashFrame = 30;
constexpr i32 kPayloadDustZ = 45568, kPayloadLandedZ = 32768;
constexpr i32 kReinforcerWait = 10;

// The pulsed palette row and its two sources in video memory.
constexpr VramRect kPaletteA{960, 306, 16, 1};
constexpr VramRect kPaletteB{976, 306, 16, 1};
constexpr VramRect kPaletteOut{928, 307, 16, 1};
// The sources as read at the carrier's init, and the working palette (the
// carrier is one of a kind).
u16 g_palette_a[16], g_palette_b[16];
// Carries the fade from frame to frame: each upload moves these entries on from where they stand,
// so changing the target never makes the colours jump.
ColourFadeState g_palette_work[16];

Stage4CarrierRecord& rec(void* record) { return *static_cast<Stage4CarrierRecord*>(record); }
Stage4CarrierPodRecord& pod(void* record) { return *static_cast<Stage4CarrierPodRecord*>(record); }

void set_translation(Matrix* m, const LongVector& t) {
    m->t[0] = t.x;
    m->t[1] = t.y;
    m->t[2] = t.z;
}
// Applies the rotation only; callers that want a place rather than a direction add the translation
// themselves.
LongVector rotate(const Matrix& m, const i32 v[3]) {
    const LongVector in{v[0], v[1], v[2]};
    LongVector out{};
    apply_matrix_long(&m, &in, &out);
    return out;
}

// The matrix with its translation moved by m x v.
Matrix offset_by(const Matrix& m, const i32 v[3]) {
    Matrix out = m;
    const LongVector d = rotate(m, v);
    out.t[0] += d.x;
    out.t[1] += d.y;
    out.t[2] += d.z;
    return out;
}

// A point of a burst: (x + cos(a) r >> 12, y + sin(a) r >> 12, z) turned by
// m, x 32, plus the origin, into camera space.
LongVector burst_point(const Matrix& m, const CrashRow& row, u16 angle, const i32 origin[3], LongVector* world) {
    const i32 a = angle & 0xFFF;
    const i32 v[3] = {row.x + ((fixed_cos(a) * row.radius) >> 12), row.y + ((fixed_sin(a) * row.radius) >> 12), row.z};
    const LongVector d = rotate(m, v);
    const i32 w[3] = {d.x * 32 + origin[0], d.y * 32 + origin[1], d.z * 32 + origin[2]};
    // Callers that also leave smoke need the world point, because smoke is spawned from world
    // coordinates while the explosions take the camera-space result.
    if (world != nullptr) *world = {w[0], w[1], w[2]};
    i32 c[3];
    world_to_camera(c, w);
    return {c[0], c[1], c[2]};
}

// The burst angle's next value: redrawn when the old step has bit 2, then
// halved. The halving is unsigned, so the row index it picks is never
// negative.
u16 next_burst_angle(u16 angle, u16 old_step) {
    if (old_step & 4) angle = u16(library_rand());
    return u16(angle >> 1);
}

void smoke(const LongVector& at, u16 colour_index, u16 scale1, u16 scale2) {
    const LongVector zero{};
    spawn_sprite_effect_sized_moving(&at, &zero, 16, &kSmokeRamp[colour_index & 7], scale1, scale2, kSmokeFlags);
}

// ---- Feeding ----

void feed_pods(Stage4CarrierRecord& c, const Matrix& m) {
    for (ObjectHandle& h : c.pods)
        if (EnemyRecord* e = enemy_from_handle(&h)) reinterpret_cast<Stage4CarrierPodRecord*>(e)->carrier_matrix = m;
}

void feed_turrets(Stage4CarrierRecord& c, const Matrix& m) {
    // With no pairs the loop does not run at all, and turrets that failed to spawn or are gone are
    // skipped, so the others keep their own mounts.
    for (i32 k = 0; k < 2 * c.turret_pairs; ++k) {
        EnemyRecord* e = enemy_from_handle(&c.turrets[k]);
        if (e == nullptr) continue;
        auto* t = reinterpret_cast<SalvoTurretRecord*>(e);
        const i32* mount = c.turret_pairs == 1 ? kMounts1[k] : kMounts2[k];
        t->mount_matrix = offset_by(m, mount);
        for (int i = 0; i < 3; ++i) t->header.position[i] = t->mount_matrix.t[i] * 32;
    }
}

// The payload: always the payload gunship, spawned from its row.
PayloadGunshipRecord* payload_of(EnemyRecord* p) { return reinterpret_cast<PayloadGunshipRecord*>(p); }

void feed_payload(Stage4CarrierRecord& c, const Matrix& m) {
    EnemyRecord* p = enemy_from_handle(&c.payload);
    if (p == nullptr) return;
    const Matrix hung = offset_by(m, kHanging);
    // The position is kept in the carrier's record as well, since crash_payload starts the drop
    // from the last value stored here.
    for (int i = 0; i < 3; ++i) c.payload_position[i] = hung.t[i] * 32;
    payload_gunship_carry(payload_of(p), hung, c.payload_position);
}

// ---- The palette pulse ----

void palette_upload(const u16* targets, i32 until) {
    u16 out[16];
    for (int n = 0; n < 16; ++n) out[n] = colour_fade_step(&g_palette_work[n], targets[n], g_stage_clock, until);
    load_vram_rect(&kPaletteOut, out, 1);
}

void palette_pulse() {
    // The target alternates every 60 clock frames and the deadline is the end of the current 60.
    // At clock 130 q is 2, so the row fades to palette B until 180; at 190 q is 3 and it fades to
    // A until 240.
    const i32 q = g_stage_clock / 60;
    palette_upload((q & 1) ? g_palette_a : g_palette_b, (q + 1) * 60);
}

// Steps 1-2 and 4-6 of the approach and the hold, with the track at the
// frame; nonzero when the crash began.
i32 fly(Stage4CarrierRecord& c, i32 at_frame, bool biased) {
    // Returns 1 after installing the crash state, and the callers then return at once; going on
    // could replace that state with their own hold or end state. The children are fed before the
    // flag is tested, so they hold this frame's place when the crash starts.
    EnemyRecord& e = c.header;
    i32 r[6];
    keyframe_spline_eval(c.track.get(), i16(at_frame), r);
    Matrix t{}, own{}, m{};
    rot_matrix_zyx(-r[5], r[4], r[3], &t);
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &own);
    multiply_matrix(&t, &own, &m);
    // The body offset is turned by the track's rotation alone, not by the craft's own angles.
    // Those turn the hull about its own place instead of swinging it around the track point.
    const LongVector offset = rotate(t, c.offset.get());
    set_translation(&m, {r[0] + offset.x, r[1] + offset.y, r[2] + offset.z});
    setup_object_world_lit(&m);
    if (biased)
        model_draw_biased(&c.model, -64);
    else
        model_draw(&c.model);
    feed_pods(c, m);
    feed_payload(c, m);
    feed_turrets(c, m);

    // The crash goes on from here without the track. crash_position keeps the bare track point,
    // because the crash state adds the body offset again, while e.position gets the full place.
    // The velocity is this frame's point less the last one, so previous_position must not be
    // updated before this.
    if (c.pod_destroyed) {
        for (int i = 0; i < 3; ++i) {
            e.position[i] = m.t[i] * 32;
            c.crash_position[i] = r[i] * 32;
            c.frozen_angles[i] = u16(r[3 + i] * 16);
            c.crash_velocity[i] = c.crash_position[i] - c.previous_position[i];
            c.payload_angles[i] = e.angles[i];
        }
        // Both speeds grow by a sixteenth with the remainder dropped, so the start has to be at
        // least 16 or they would never change; 32 becomes 34, then 36.
        c.payload_sideways = c.payload_fall = 32;
        if (EnemyRecord* p = enemy_from_handle(&c.payload)) payload_gunship_crash(payload_of(p));
        shot_pool_cancel_all();
        e.state = stage4_carrier_crash;
        return 1;
    }
    for (int i = 0; i < 3; ++i) {
        c.previous_position[i] = r[i] * 32;
        c.previous_angles[i] = u16(r[3 + i] * 16);
    }
    return 0;
}

// Takes the place of feed_payload once the crash runs: the payload no longer follows the hull but
// falls from its last fed position. Two matrices are built, one for the direction of the fall and
// one for the drawn attitude.
void crash_payload(Stage4CarrierRecord& c) {
    EnemyRecord* p = enemy_from_handle(&c.payload);
    if (p == nullptr) return;
    const u16* f = c.frozen_angles;
    Matrix base{}, turn{}, drop_matrix{};
    rot_matrix_zyx(u16(32768 - f[2]) >> 4, f[1] >> 4, f[0] >> 4, &base);
    u16* a = c.payload_angles;
    // Tips the payload by 64 a frame, at most to 16,384, a quarter turn of 65,536; from zero that
    // would take 256 frames.
    a[0] = u16(std::min<i32>(a[0] + 64, 16384));
    // The tilt a[0] is left out here, so the tipping payload does not steer its own fall; it
    // enters only in the drawn matrix below.
    rot_matrix_zyx(a[2] >> 4, a[1] >> 4, 0, &turn);
    multiply_matrix(&base, &turn, &drop_matrix);
    c.payload_sideways += c.payload_sideways >> 4;
    c.payload_fall += c.payload_fall >> 4;
    // Speeds are held in eighths: 34 moves the payload 4 units this frame. Only the sideways part
    // is capped, at 512.
    const i32 v[3] = {0, std::min(c.payload_sideways >> 3, 512), c.payload_fall >> 3};
    const LongVector drop = rotate(drop_matrix, v);
    c.payload_position[0] += drop.x;
    c.payload_position[1] += drop.y;
    c.payload_position[2] -= drop.z;
    Matrix tilt{}, m{};
    rot_matrix_zyx(u16(a[2] + 32768) >> 4, a[1] >> 4, a[0] >> 4, &tilt);
    multiply_matrix(&base, &tilt, &m);
    for (int i = 0; i < 3; ++i) m.t[i] = c.payload_position[i] >> 5;
    payload_gunship_carry(payload_of(p), m, c.payload_position);
    // Runs on every frame below this height while the handle still finds the payload, so dust and
    // vibration go on until it is gone or the crash ends.
    if (c.payload_position[2] < kPayloadDustZ) {
        const LongVector at{c.payload_position[0], c.payload_position[1], c.payload_position[2]};
        const LongVector zero{};
        spawn_effect_at(kDust, &at, &zero, 16384, 0);
        vibration_request(144, 12);
    }
    if (c.payload_position[2] < kPayloadLandedZ) payload_gunship_land(payload_of(p), kPayloadLanded);
}

// One blast with smoke at crash frame 5, a pause, then one blast on each frame from 60 to 179. The
// burst angle serves three purposes: it picks the row, the direction around that row's point, and
// up to 2047 of extra scale.
void crash_explosions(Stage4CarrierRecord& c, const Matrix& m) {
    const i32 frame = c.crash_frame;
    const LongVector zero{};
    const i32 origin[3] = {m.t[0] * 32, m.t[1] * 32, m.t[2] * 32};
    if (frame == 5) {
        LongVector world{};
        const LongVector at = burst_point(m, {0, 0, 440, 0, 0}, 0, origin, &world);
        spawn_effect_at(kExplosion, &at, &zero, 8192, 0);
        vibration_request(128, 4);
        c.burst_angle = u16(c.burst_angle + 1);
        smoke(world, c.burst_angle, 32768, 16384);
    } else if (frame >= 60 && frame < kCrashFrames) {
        const u16 old_step = c.burst_step;
        c.burst_step = u16(c.burst_step + 1);
        c.burst_angle = next_burst_angle(c.burst_angle, old_step);
        const CrashRow& row = kCrashRows[c.burst_angle % 9];
        const LongVector at = burst_point(m, row, c.burst_angle, origin, nullptr);
        // The step is raised first, so steps 1 to 15 use the quiet id, 16 to 31 the other one, and
        // so on in blocks of sixteen.
        spawn_effect_at((c.burst_step & 16) ? kExplosion : kExplosionQuiet, &at, &zero,
                        u16(row.base + (c.burst_angle & 0x7FF)), 0);
        vibration_request(96, 1);
    }
}

// ---- Pods ----

// The fed matrix moved onto the pod's place, and the position with it.
void pod_move(Stage4CarrierPodRecord& p) {
    Matrix& m = p.carrier_matrix;
    // The pod's offset is turned by the carrier's complete rotation, including its crash roll, so
    // a pod stays fixed to the hull.
    const LongVector d = rotate(m, p.offset.get());
    m.t[0] += d.x;
    m.t[1] += d.y;
    m.t[2] += d.z;
    for (int i = 0; i < 3; ++i) p.header.position[i] = m.t[i] * 32;
}

}  // namespace

const SplineTrack* stage4_carrier_track() { return &kTrack; }

const std::array<EnemyKindRows, 3> g_stage4_carrier_rows = {{
    {kStage4, kCarrierRow, stage4_carrier_init, 276, 0, nullptr, 0},
    {kStage4, kCarrierPodRow, stage4_carrier_pod_init, sizeof(Stage4CarrierPodRecord), 0, nullptr, 0},
    {kStage4, kCarrierStarterRow, stage4_carrier_starter, sizeof(Stage4CarrierStarterRecord), 0, nullptr, 0},
}};

EnemyRecord* stage4_carrier_spawn_payload() {
    EnemyRecord* p = spawn_enemy(stage_type_id(kCarrierPayloadRow));
    if (p != nullptr) p->parameter = 0;
    return p;
}

// ---- Starter ----

i32 stage4_carrier_starter(void* record) {
    auto& s = *static_cast<Stage4CarrierStarterRecord*>(record);
    s.carrier.slot = kNoSlot;
    EnemyRecord* e = spawn_enemy(stage_type_id(kCarrierRow));
    if (e == nullptr) return 0;  // again next frame
    enemy_handle_store(&s.carrier, e);
    e->parameter = 0;
    // Cleared here as well as in the carrier's init, because the waiting starter reads this flag
    // and that init may not have completed by then.
    rec(e).pod_destroyed = 0;
    s.counter = 0;
    s.header.state = stage4_carrier_starter_wait;
    return 0;
}

// The starter's states end from clock 3900 on: true then.
bool starter_ended(Stage4CarrierStarterRecord& s) {
    if (g_stage_clock < kCarrierStarterEndClock) return false;
    s.header.state = nullptr;
    return true;
}

// The clock is tested before the flag, so a pod destroyed from clock 3900 on brings no
// reinforcements. Otherwise the first wave comes from a generator with parameter 7, the later ones
// from parameter 1.
i32 stage4_carrier_starter_wait(void* record) {
    auto& s = *static_cast<Stage4CarrierStarterRecord*>(record);
    if (starter_ended(s)) return 0;
    EnemyRecord* carrier = enemy_from_handle(&s.carrier);
    if (carrier != nullptr && rec(carrier).pod_destroyed) {
        if (EnemyRecord* g = spawn_enemy_generator(stage_type_id(kReinforcementGeneratorRow))) g->parameter = 7;
        s.header.state = stage4_carrier_reinforcer;
    }
    return 0;
}

i32 stage4_carrier_reinforcer(void* record) {
    auto& s = *static_cast<Stage4CarrierStarterRecord*>(record);
    if (starter_ended(s)) return 0;
    bool any = false;
    i32 cursor = -1;
    // A record counts only while it has a state, so ended objects of the same type do not hold
    // back the next wave.
    while (EnemyRecord* e = enemy_iterate(&cursor))
        if (e->state && e->type_id == stage_type_id(kReinforcementRow)) any = true;
    if (any) {
        s.counter = 0;
        return 0;
    }
    // Fires on the eleventh frame in a row without a reinforcement. The counter restarts even if
    // no generator could be spawned, so the next try comes eleven frames later.
    if (++s.counter > kReinforcerWait) {
        if (EnemyRecord* g = spawn_enemy_generator(stage_type_id(kReinforcementGeneratorRow))) g->parameter = 1;
        s.counter = 0;
    }
    return 0;
}

// ---- Carrier ----

i32 stage4_carrier_init(void* record) {
    Stage4CarrierRecord& c = rec(record);
    EnemyRecord& e = c.header;
    // The model comes before every spawn: if the build fails, init returns with nothing created
    // and its state unchanged, so a repeated call cannot leave a second set of children.
    if (!section_models_build(&e, &c.model, &kBodyModels[0], 1, kStage4SceneFile)) return 0;
    c.offset = kBodyOffsets[0];
    c.track = &kTrack;
    i32 first[6];
    keyframe_spline_eval(&kTrack, 0, first);
    for (int i = 0; i < 3; ++i) {
        e.position[i] = first[i] * 32;
        e.velocity[i] = 0;
        e.angles[i] = 0;
        c.previous_position[i] = first[i] * 32;
    }
    c.end_frame = u16(kTrack.last_frame);
    c.roll_speed = 0;
    c.pod_destroyed = 0;
    // Tier 3 would ask for a third pair, which the mounts have no room for.
    c.turret_pairs = u8(std::min<i32>(g_encroachment_tier & 3, kMaxPairs));
    c.burst_step = 0;
    c.burst_angle = u16(library_rand());
    c.crash_frame = 0;
    for (int k = 0; k < 2; ++k) {
        c.pods[k].slot = kNoSlot;
        if (EnemyRecord* p = spawn_enemy(stage_type_id(kCarrierPodRow))) {
            p->parameter = u32(k + 1);
            // The pod gets the address of the carrier's flag, not a copy. The pod's init leaves
            // this pointer alone, so it may be set here, directly after the spawn.
            pod(p).pod_destroyed = &c.pod_destroyed;
            enemy_handle_store(&c.pods[k], p);
        }
    }
    c.payload.slot = kNoSlot;
    if (EnemyRecord* p = stage4_carrier_spawn_payload()) enemy_handle_store(&c.payload, p);
    const u32 turret_type = kind_type_id(kSalvoTurretRows[kSalvoTurretStage4]);
    // All four handles are emptied first, since fewer turrets may be mounted or a spawn may fail.
    for (ObjectHandle& h : c.turrets) h.slot = kNoSlot;
    for (i32 k = 1; k <= 2 * c.turret_pairs; ++k)
        if (EnemyRecord* t = spawn_enemy(turret_type)) {
            // The turret number, 1 to 4, goes into the upper half of the parameter; the handle
            // index is one less.
            t->parameter = u32(k) << 16;
            enemy_handle_store(&c.turrets[k - 1], t);
        }
    // Both reads have to come before the loop below, which seeds the working palette from A.
    copy_vram_to_memory(&kPaletteA, g_palette_a);
    copy_vram_to_memory(&kPaletteB, g_palette_b);
    for (int n = 0; n < 16; ++n) {
        const u16 a = g_palette_a[n];
        // Each 5-bit channel loses its lowest bit and moves up by 8, so a full 31 starts as 15 <<
        // 8 = 3840. Bit 15 is carried along separately.
        g_palette_work[n] = {{i16(((a >> 1) & 15) << 8), i16(((a >> 6) & 15) << 8), i16(((a >> 11) & 15) << 8)}, u8(a >> 15)};
    }
    e.state = stage4_carrier_approach;
    return 0;
}

i32 stage4_carrier_approach(void* record) {
    Stage4CarrierRecord& c = rec(record);
    // The stage clock itself is the track frame, so the carrier's place depends on the clock and
    // not on how long ago it was spawned.
    if (fly(c, g_stage_clock, true)) return 0;
    if (g_stage_clock >= i32(c.end_frame)) {
        se_play(3, 2);
        c.header.state = stage4_carrier_hold;
    }
    palette_pulse();
    return 0;
}

i32 stage4_carrier_hold(void* record) {
    Stage4CarrierRecord& c = rec(record);
    if (fly(c, c.end_frame, false)) return 0;
    palette_pulse();
    // From the track's end at 4080 this leaves a hold of 160 frames. The payload is told before
    // the carrier goes, while its handle is still at hand.
    if (g_stage_clock >= kCarrierLeaveClock) {
        if (EnemyRecord* p = enemy_from_handle(&c.payload)) payload_gunship_land(payload_of(p), kPayloadCarrierLeft);
        c.header.state = stage4_carrier_end;
    }
    return 0;
}

i32 stage4_carrier_crash(void* record) {
    Stage4CarrierRecord& c = rec(record);
    EnemyRecord& e = c.header;
    i32& fall = c.crash_velocity[2];
    // The z velocity begins as the track's last change in height and grows by a thirty-second a
    // frame, and a thirty-second of it comes off the height: 640 becomes 660 and the craft drops
    // 20 world units. x and y stay where the crash began.
    fall += fall >> 5;
    c.crash_position[2] -= fall >> 5;
    // The speed rises by 8 and the angle by an eighth of it, so the roll adds 1, 2, 3 and so on:
    // 16,290 after 180 frames, just short of a quarter turn.
    c.roll_speed = u16(c.roll_speed + 8);
    e.angles[0] = u16(e.angles[0] + (c.roll_speed >> 3));

    const u16* f = c.frozen_angles;
    Matrix t{}, own{}, m{};
    rot_matrix_zyx(u16(-f[2]) >> 4, f[1] >> 4, f[0] >> 4, &t);
    for (int i = 0; i < 3; ++i) t.t[i] = c.crash_position[i] >> 5;
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &own);
    multiply_matrix(&t, &own, &m);
    // As in flight, the offset follows the frozen track rotation only, so the growing roll turns
    // the hull about its own place.
    const LongVector offset = rotate(t, c.offset.get());
    set_translation(&m, {t.t[0] + offset.x, t.t[1] + offset.y, t.t[2] + offset.z});
    for (int i = 0; i < 3; ++i) e.position[i] = m.t[i] * 32;
    setup_object_world_lit(&m);
    model_draw(&c.model);
    feed_pods(c, m);
    crash_payload(c);
    feed_turrets(c, m);

    crash_explosions(c, m);
    // The frame counter passes this value once, so the flag is raised a single time on each turret
    // that is still there.
    if (c.crash_frame == kTurretCrashFrame)
        for (i32 k = 0; k < 2 * c.turret_pairs; ++k)
            if (EnemyRecord* t = enemy_from_handle(&c.turrets[k])) reinterpret_cast<SalvoTurretRecord*>(t)->crash_flag = 1;
    if (c.crash_frame >= kCrashFrames)
        e.state = stage4_carrier_end;
    else
        ++c.crash_frame;

    // Now palette B is the only target, with one deadline for an odd 60-frame block and the even
    // one after it: at clock 190 and at 250 alike it is 300. A crash during a fade towards A thus
    // gets up to 120 frames to return.
    const i32 q = g_stage_clock / 60;
    palette_upload(g_palette_b, ((q & 1) ? q + 2 : q + 1) * 60);
    return 0;
}

i32 stage4_carrier_end(void* record) {
    static_cast<EnemyRecord*>(record)->state = object_end_free_model;
    return 0;
}

// ---- Pods ----

i32 stage4_carrier_pod_init(void* record) {
    Stage4CarrierPodRecord& p = pod(record);
    EnemyRecord& e = p.header;
    const i32 v = section_variant(&e, 1, 3);  // pods are variants 1 and 2
    if (v < 0) return 0;
    if (!section_models_build(&e, &p.model, &kBodyModels[v], 1, kStage4SceneFile)) return 0;
    p.track = &kTrack;
    p.unused = 0;
    p.end_frame = u16(kTrack.last_frame);
    p.offset = kBodyOffsets[v];
    i32 first[6];
    keyframe_spline_eval(&kTrack, 0, first);
    for (int i = 0; i < 3; ++i) {
        e.position[i] = first[i] * 32;
        e.velocity[i] = 0;
        e.angles[i] = 0;
    }
    // Gives the pod a valid place at the track's start in case it runs before the carrier has fed
    // it.
    p.carrier_matrix = g_identity_matrix;
    for (int i = 0; i < 3; ++i) p.carrier_matrix.t[i] = first[i];
    target_init(&p.target, reinterpret_cast<LongVector*>(e.position), 4095, 32);
    p.target.flags |= kTargetCameraRelative;
    p.target_active = 1;
    p.burst_step = 0;
    p.burst_angle = u16(library_rand());
    p.burst_frame = 0;
    e.state = stage4_carrier_pod_run;
    return 0;
}

// Moves the pod, settles hits, draws, then chooses the next state. Only the pod that was shot down
// awards score; the other one sees the shared flag and goes to the same burst state.
i32 stage4_carrier_pod_run(void* record) {
    Stage4CarrierPodRecord& p = pod(record);
    EnemyRecord& e = p.header;
    pod_move(p);
    LockTarget& t = p.target;
    if (t.frame_flags & kTargetKillerMask) {
        t.hit_points -= t.damage;
        // Exactly zero still counts as alive, which is why the reset to 0 below keeps the pod
        // going. Damage dealt before clock 3400 is not lost: afterwards the next hit of 1 or more
        // destroys a pod held at zero.
        if (t.hit_points < 0) {
            if (g_stage_clock >= kCarrierPodsVulnerableClock) {
                target_award_score(&t, 500);
                target_release_locks(&t);
                p.target_active = 0;
                spawn_destruction_effect(&t, kBurstBlast, reinterpret_cast<LongVector*>(e.position),
                                         reinterpret_cast<LongVector*>(e.velocity), 8192, -64);
                vibration_request(128, 4);
                if (p.pod_destroyed) *p.pod_destroyed.get() = 1;
                e.state = stage4_carrier_pod_burst;
            } else {
                t.hit_points = 0;  // proof before the carrier hangs
            }
        }
    }
    setup_object_world_lit(&p.carrier_matrix);
    model_draw_biased(&p.model, -64);
    if (p.target_active) target_update(&t);
    // Tested after the hit, so at the leave clock the end state replaces a burst state set above.
    // Both branches release the locks, as the target is not updated in either of the states that
    // follow.
    if (g_stage_clock >= kCarrierLeaveClock) {
        target_release_locks(&t);
        e.state = stage4_carrier_end;
    } else if (p.pod_destroyed && *p.pod_destroyed.get()) {
        target_release_locks(&t);
        p.target_active = 0;
        e.state = stage4_carrier_pod_burst;
    }
    return 0;
}

// The pod keeps riding on the crashing carrier's matrix while it bursts, so pod_move has to run
// before the burst origin is read from the position.
i32 stage4_carrier_pod_burst(void* record) {
    Stage4CarrierPodRecord& p = pod(record);
    pod_move(p);
    setup_object_world_lit(&p.carrier_matrix);
    model_draw(&p.model);
    const i32 f = p.burst_frame;
    if (f >= kCrashFrames) {
        p.header.state = stage4_carrier_end;
        return 0;
    }
    const Matrix& m = p.carrier_matrix;
    const i32 origin[3] = {p.header.position[0], p.header.position[1], p.header.position[2]};
    const LongVector zero{};
    if (f == 5) {
        const LongVector at = burst_point(m, {0, 0, 440, 0, 0}, 0, origin, nullptr);
        spawn_effect_at(kExplosion, &at, &zero, 8192, 0);
        // Only odd frames count, giving 60 bursts between 61 and 179. The louder id is used for
        // steps 8 to 15 of each sixteen.
        vibration_request(128, 4);
    } else if (f >= 60 && (f & 1)) {
        const u16 old_step = p.burst_step;
        p.burst_step = u16(p.burst_step + 1);
        p.burst_angle = next_burst_angle(p.burst_angle, old_step);
        const CrashRow& row = kPodRows[p.burst_angle % 15];
        LongVector world{};
        const LongVector at = burst_point(m, row, p.burst_angle, origin, &world);
        spawn_effect_at((p.burst_step & 8) ? kExplosion : kExplosionQuiet, &at, &zero,
                        u16(row.base + (p.burst_angle & 0x7FF)), 0);
        // Every eighth burst also leaves smoke, first at step 8, which is frame 75. Adding 1 to
        // the angle changes the shade taken from the ramp.
        if ((p.burst_step & 7) == 0) {
            p.burst_angle = u16(p.burst_angle + 1);
            smoke(world, p.burst_angle, 16384, 16384);
        }
    }
    p.burst_frame = u16(f + 1);
    return 0;
}
